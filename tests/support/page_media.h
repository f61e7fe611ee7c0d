#pragma once

#include "frontend_desktop/global_signals.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QString>

// A file of tests/data/media as the pages keep it: absolute, links resolved.
inline QString test_media(const char* name) {
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}

// Counts the page inspections that ended: each one enables the main window again.
struct Inspections {
    QSignalSpy enabled{&quillane::GSigs(), &quillane::GlobalSignals::main_window_set_disabled};
    int done() const {
        int count = 0;
        for (const QList<QVariant>& call : enabled)
            count += call.first().toBool() ? 0 : 1;
        return count;
    }
};
