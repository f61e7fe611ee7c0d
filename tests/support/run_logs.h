#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The log files of a logs folder, joined: what the programs that ran with it wrote.
inline QByteArray run_logs(const QString& logs_folder) {
    QByteArray all;
    const QDir logs(logs_folder);
    for (const QString& name : logs.entryList({"*.log"}, QDir::Files)) {
        QFile log(logs.filePath(name));
        if (log.open(QIODevice::ReadOnly))
            all += log.readAll();
    }
    return all;
}
