/*
 * Creates a uniquely named text file, fills it and closes it, then removes it with the object.
 */
#include "core/process/temp_text_file.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace quillane {

TempTextFile::TempTextFile(const QString& prefix, const QString& text) {
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("XXXXXX.txt")));
    // Otherwise the local QTemporaryFile would delete the file when the constructor returns.
    file.setAutoRemove(false);
    if (!file.open())
        throw QuillaneError(
            QStringLiteral("Cannot create a temporary file: %1").arg(file.errorString()));
    _path = QFileInfo(file.fileName()).absoluteFilePath();
    const QByteArray bytes = text.toUtf8();
    // Buffered data may fail to reach the disk only at the flush, so both results count.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        // The destructor does not run for a constructor that throws, so the partial file is
        // removed here.
        QFile::remove(_path);
        throw QuillaneError(QStringLiteral("Cannot write the temporary file %1: %2")
                                .arg(_path, file.errorString()));
    }
}

TempTextFile::~TempTextFile() {
    QFile::remove(_path);
}

} // namespace quillane
