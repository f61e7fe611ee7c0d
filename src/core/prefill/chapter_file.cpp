/*
 * Loads chapter text strictly: a failed open, a failed read or a decoding error throws, so a
 * caller never gets partial text from these.
 */
#include "core/prefill/chapter_file.h"

#include "core/errors.h"

#include <QFile>
#include <QStringDecoder>

namespace quillane {

QString read_chapter_text_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuillaneError(
            QStringLiteral("Cannot read chapter file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() has no error result of its own; it returns what it got.
    if (file.error() != QFileDevice::NoError)
        throw QuillaneError(
            QStringLiteral("Cannot read chapter file %1: %2").arg(path, file.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw QuillaneError(
            QStringLiteral("Cannot read chapter file %1: it is not valid UTF-8 text").arg(path));
    // Pairs go first: "a\r\nb" becomes "a\nb", while replacing lone "\r" first would give
    // "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool has_visible_text(const QString& text) {
    return !text.trimmed().isEmpty();
}

} // namespace quillane
