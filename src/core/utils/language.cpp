#include "core/utils/language.h"

#include <array>

namespace quillane {

namespace {
// A few entries until the generated ISO 639-3 table is built in.
const std::array<Language, 4> kLanguages = {{
    {"German", "de", "ger", "deu", "deu"},
    {"English", "en", "eng", "eng", "eng"},
    {"French", "fr", "fre", "fra", "fra"},
    {"Japanese", "ja", "jpn", "jpn", "jpn"},
}};
} // namespace

const Language& Language::from_part3(const QString& code) {
    for (const Language& l : kLanguages) {
        if (code == QLatin1String(l.part3))
            return l;
    }
    throw LanguageNotFoundError(QStringLiteral("Language not found: %1").arg(code));
}

} // namespace quillane
