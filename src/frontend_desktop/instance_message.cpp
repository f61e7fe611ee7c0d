/*
 * Writes a file list as a QDataStream string list and reads it back, turning the stream's status
 * into complete, cut short or corrupt.
 */
#include "frontend_desktop/instance_message.h"

#include <QDataStream>
#include <QIODevice>

namespace quillane {

QByteArray files_message(const QStringList& files) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << files;
    return message;
}

// An empty `received` counts as Incomplete.
MessageRead read_files_message(const QByteArray& received, QStringList& files) {
    QDataStream in(received);
    in >> files;
    switch (in.status()) {
    case QDataStream::Ok:
        return MessageRead::Complete;
    case QDataStream::ReadPastEnd:
        return MessageRead::Incomplete;
    default:
        return MessageRead::Corrupt;
    }
}

} // namespace quillane
