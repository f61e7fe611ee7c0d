#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

// A temporary folder of copies of the files of tests/data/media under other names, as a season of
// episodes with their sidecars would lie on disk. Paths are canonical, as the pages take files.
class MediaFolder {
public:
    // (name in the folder, file of tests/data/media); a source starting with '=' is the text the
    // file holds instead.
    using Files = QList<std::pair<QString, QString>>;

    explicit MediaFolder(const Files& files = {}) {
        QVERIFY(_dir.isValid());
        for (const auto& [name, source] : files) {
            if (source.startsWith(QLatin1Char('=')))
                write(name, source.mid(1).toUtf8());
            else
                copy(source, name);
        }
    }
    QString folder() const { return QFileInfo(_dir.path()).canonicalFilePath(); }
    QString path(const QString& name) const { return QDir(folder()).filePath(name); }
    void copy(const QString& source, const QString& name) const {
        QDir().mkpath(QFileInfo(path(name)).path());
        QVERIFY2(QFile::copy(QStringLiteral(QUILLANE_TEST_DATA "/media/") + source, path(name)),
                 qPrintable(name));
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir _dir;
};
