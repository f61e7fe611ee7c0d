#include "core/process/process_tree.h"

#include <QSet>

namespace quillane {

std::vector<qint64>
walk_descendants(qint64 root, const std::function<std::vector<qint64>(qint64)>& children_of) {
    // The visited set guards against stale parent ids, which Windows keeps after a parent ends.
    QSet<qint64> seen{root};
    std::vector<qint64> found;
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

} // namespace quillane
