#pragma once

namespace tavelmark {

// NAMED: real names ("Opening Scene"); NUMBERED: generic names ("Chapter 1", "Kapitel 3", "7");
// TAGGED: names that carry a language tag ("en:Chapter 1").
enum class ChapterType { NAMED, NUMBERED, TAGGED };

} // namespace tavelmark
