#pragma once

#include <QByteArray>
#include <QStringList>

namespace quillane {

// What a second start sends to the running instance (its files, as a QDataStream string list)
// and the byte the running one answers with once it has taken them.
inline constexpr char FILES_TAKEN = '1';

QByteArray files_message(const QStringList& files);

enum class MessageRead { Complete, Incomplete, Corrupt };
// Reads a whole message from the start of `received`; Incomplete while more is on its way.
MessageRead read_files_message(const QByteArray& received, QStringList& files);

} // namespace quillane
