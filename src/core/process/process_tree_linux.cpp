#include "core/process/process_tree.h"

#include <QDir>
#include <QFile>

namespace quillane {

namespace {
// The fields after "pid (comm)" of /proc/<pid>/stat: state, ppid, ... The command name may
// itself hold ") ", so the last ')' ends it.
QList<QByteArray> stat_fields(const QString& pid_text) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid_text));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 1).simplified().split(' ');
}
} // namespace

std::vector<qint64> descendant_pids(qint64 pid) {
    // Field 22 of stat, the start time in clock ticks since boot, is the 20th after the name.
    constexpr int kStartTime = 19;
    std::vector<ProcessRow> rows;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 process = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QList<QByteArray> fields = stat_fields(entry);
        if (fields.size() > kStartTime)
            rows.push_back({process, fields[1].toLongLong(), fields[kStartTime].toULongLong()});
    }
    return descendants_in_table(pid, rows);
}

bool process_is_stopped(qint64 pid) {
    const QList<QByteArray> fields = stat_fields(QString::number(pid));
    return fields.isEmpty() || fields[0] == "T" || fields[0] == "t" || fields[0] == "Z" ||
           fields[0] == "X";
}

bool process_is_running(qint64 pid) {
    const QList<QByteArray> fields = stat_fields(QString::number(pid));
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

} // namespace quillane
