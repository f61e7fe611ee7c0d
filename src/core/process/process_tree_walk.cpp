/*
 * Finds the processes below a root, nearest generation first and without the root itself.
 * descendants_in_table turns a process list into lookups and hands walk_descendants a function
 * that names one parent's children.
 */
#include "core/process/process_tree.h"

#include <QHash>
#include <QSet>

namespace quillane {

std::vector<qint64>
walk_descendants(qint64 root, const std::function<std::vector<qint64>(qint64)>& children_of) {
    // The visited set guards against stale parent ids, which Windows keeps after a parent ends.
    QSet<qint64> seen{root};
    std::vector<qint64> found;
    // Each pass asks for the children of one generation; the walk ends when a generation brings no
    // pid that is new.
    std::vector<qint64> parents{root};
    while (!parents.empty()) {
        std::vector<qint64> next;
        for (qint64 parent : parents) {
            for (qint64 child : children_of(parent)) {
                if (seen.contains(child))
                    continue;
                seen.insert(child);
                found.push_back(child);
                next.push_back(child);
            }
        }
        parents = std::move(next);
    }
    return found;
}

std::vector<qint64> descendants_in_table(qint64 root, const std::vector<ProcessRow>& rows) {
    QHash<qint64, quint64> start_of;
    QHash<qint64, std::vector<const ProcessRow*>> children;
    for (const ProcessRow& row : rows) {
        start_of.insert(row.pid, row.start_time);
        children[row.parent_pid].push_back(&row);
    }
    return walk_descendants(root, [&](qint64 parent) {
        std::vector<qint64> found;
        // A parent with no row or no known time counts as 0, which lets all its children through.
        // With a parent started at 500, a child from 700 is kept and one from 300 belonged to an
        // earlier holder of the id.
        const quint64 parent_start = start_of.value(parent, 0);
        for (const ProcessRow* row : children.value(parent))
            if (row->start_time >= parent_start)
                found.push_back(row->pid);
        return found;
    });
}

} // namespace quillane
