#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Points PATH at one folder for the lifetime of the object.
class ScopedPath {
public:
    explicit ScopedPath(const QString& dir) : _old(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(dir));
    }
    ~ScopedPath() { qputenv("PATH", _old); }

private:
    QByteArray _old;
};
