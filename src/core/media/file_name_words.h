#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace quillane {

struct Language;

// One word of a file name: a run between separators ('.', '_', '-', white space, brackets,
// ',' and '+').
struct NameWord {
    QString text;
    qsizetype start = 0; // in the text it was cut from
    QChar before;        // the separator before it; null at the start
};

QList<NameWord> name_words(QStringView text);

bool is_ascii_letters(QStringView word);

// Whether a word can never name the language, whatever letters it has: a flag word ("sdh", "cc",
// "forced", "foreign", "default", and "hi" after a language), a release word ("web", "hdtv",
// "x264", "720p" ...), a release group (the word after '-' that follows a release word, as in
// "x264-FOO") or the region or script of a language tag ("BR" of "pt-BR").
bool is_never_a_language(const QList<NameWord>& words, qsizetype index);

// The last word (not of two or three ASCII letters, which are codes) that is a language's full
// name, in English ("English") or in the language itself ("Français", "Deutsch"), any letter case;
// nullptr when none is.
const Language* language_from_full_name(const QList<NameWord>& words);

// The flags a subtitle file's name carries, read from its words without the extension:
// "sdh", "cc", or "hi" after a language ("Show.en.sdh.srt", "Show.eng.hi.srt"); "default".
bool hearing_impaired_from_file_name(const QString& name);
bool default_from_file_name(const QString& name);

} // namespace quillane
