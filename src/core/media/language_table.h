#pragma once

// The generated parts of the language table; only language.cpp and the generated file use it.

#include "core/media/language.h"

#include <span>

namespace quillane {

// A lookup key and the index of its entry in ALL_LANGUAGES.
struct LanguageKey {
    LanguageText key;
    int index;
};

// Every code of every entry, sorted by key in byte order; a key that several entries share
// lists the one whose part3 it is first.
extern const std::span<const LanguageKey> LANGUAGE_CODE_INDEX;
// Every reference name, lower-cased (QString::toLower) as UTF-8, sorted in byte order.
extern const std::span<const LanguageKey> LANGUAGE_NAME_INDEX;

} // namespace quillane
