#include "core/process/process_tree.h"

#include <QDir>
#include <QFile>
#include <QHash>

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
    QHash<qint64, std::vector<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 child = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QList<QByteArray> fields = stat_fields(entry);
        if (fields.size() >= 2)
            children[fields[1].toLongLong()].push_back(child);
    }
    return walk_descendants(pid, [&children](qint64 parent) { return children.value(parent); });
}

bool process_is_running(qint64 pid) {
    const QList<QByteArray> fields = stat_fields(QString::number(pid));
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

} // namespace quillane
