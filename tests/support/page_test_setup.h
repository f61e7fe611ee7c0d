#pragma once

#include "core/media/media_info.h"
#include "core/settings/runtime_dirs.h"
#include "frontend_desktop/error_hooks.h"

#include <QDir>
#include <QTest>

// What a test that drives the pages needs before its first case: UTF-8 file names for MediaInfo,
// error reports written to the log instead of a modal box nobody answers, and a configuration
// folder of the test's own (never the user's).
inline void prepare_page_test() {
    quillane::ensure_utf8_ctype();
    quillane::set_error_presenter([](const QString& title, const QString& report, QWidget*) {
        qWarning("unexpected error report: %s: %s", qPrintable(title), qPrintable(report));
    });
    QVERIFY(quillane::CONFIG_DIR().startsWith(QDir::currentPath()));
}
