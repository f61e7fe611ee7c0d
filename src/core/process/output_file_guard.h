#pragma once

#include <QDateTime>
#include <QString>

namespace quillane {

// What the output file looked like before MP4Box started, so that a cancelled run removes
// what it wrote, and never a file it did not touch (an existing output whose overwrite was
// confirmed, when MP4Box was stopped before it wrote anything).
class OutputFileGuard {
public:
    // Takes the snapshot now: call it just before MP4Box starts.
    explicit OutputFileGuard(const QString& path);

    // Removes the file if the run created or changed it; true when a file was removed.
    bool remove_if_written() const;

private:
    struct State {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QDateTime metadata_changed;
        bool operator==(const State&) const = default;
    };
    static State state_of(const QString& path);

    QString _path;
    State _before;
};

} // namespace quillane
