#pragma once

#include "core/media/language.h"
#include "frontend_desktop/widgets/custom_combo_box.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <vector>

Q_DECLARE_METATYPE(const quillane::Language*)

namespace quillane {

// ISO 639-3 codes of the languages listed first, in this order.
inline const QStringList COMMON_LANGUAGES = {
    QStringLiteral("eng"), QStringLiteral("jpn"), QStringLiteral("spa"), QStringLiteral("fra"),
    QStringLiteral("deu"), QStringLiteral("ita"), QStringLiteral("por"), QStringLiteral("rus"),
    QStringLiteral("zho"), QStringLiteral("kor"), QStringLiteral("ara"), QStringLiteral("hin")};

// Nine box-drawing characters (U+2500) between the common languages and the rest.
inline const QString LANGUAGE_SEPARATOR = QString(9, QChar(0x2500));

// One entry after the empty one: a language, or the separator (no language).
struct LanguageEntry {
    const Language* language;
    // The language's name, or LANGUAGE_SEPARATOR.
    QString text() const { return language ? language->name_text() : LANGUAGE_SEPARATOR; }
};

// The common languages, the separator, then every other named language sorted by name in
// character-code order. Built on the first call, shared unchanged afterwards.
const std::vector<LanguageEntry>& language_entries();

// A new language box: the empty entry (no language), then language_entries(). Every box shares
// one item model built once per process, so a box costs about what an empty combo box costs.
CustomComboBox* get_language_combo_box(QWidget* parent = nullptr);

// The language of the box's current entry; nullptr for the empty entry and the separator.
const Language* current_language(const QComboBox& box);
// Makes `language` the box's current entry; nullptr (or a language not listed) the empty one.
void select_language(QComboBox& box, const Language* language);

} // namespace quillane
