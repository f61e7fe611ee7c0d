/*
 * Makes sure an MP4Box program can be run before the queue starts, asking the user for one when
 * the configured program cannot be found. The check passes straight through when the lookup
 * succeeds; otherwise a message box leads to a file dialog, the settings page or nothing. A picked
 * file goes through a check of the program itself before it reaches the configuration, so a
 * refused file leaves the stored path as it was.
 */
#include "frontend_desktop/utils/mp4box_locator.h"

#include "core/config.h"
#include "core/logger.h"
#include "core/process/mp4box_check.h"
#include "frontend_desktop/error_hooks.h"
#include "frontend_desktop/global_signals.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quillane {

namespace {
#ifdef Q_OS_WIN
const QString MP4BOX_FILTER = QStringLiteral("Mp4Box (mp4box*.exe);;All Files (*)");
#else
const QString MP4BOX_FILTER = QStringLiteral("Mp4Box (mp4box*);;All Files (*)");
#endif
constexpr int LOCATED_TIP_MS = 5000;

// Closing the box with Escape counts as CANCEL, since neither of the other two buttons was
// clicked.
enum class Choice { LOCATE, SETTINGS, CANCEL };

// Where MP4Box was looked for: the stored path, then the PATH.
QString places_looked() {
    // The stored value is a variant that may be absent or of another type; both cases are treated
    // like an empty path instead of raising an error.
    const std::optional<TomlValue> value =
        Conf().get(QStringLiteral("general"), QStringLiteral("mp4box_path"));
    const QString stored = value && std::holds_alternative<QString>(*value)
                               ? std::get<QString>(*value).trimmed()
                               : QString();
    const QString path_search = QStringLiteral("Neither \"mp4box\" nor \"MP4Box\" is on the PATH.");
    // A bare "mp4box", in any letter case, names no location of its own, so the sentence about the
    // PATH is the whole answer. A stored value such as "/opt/x/mp4box" gets its own reason first.
    if (stored.isEmpty() || stored.compare(QLatin1String("mp4box"), Qt::CaseInsensitive) == 0)
        return path_search;
    return not_found_reason(stored) + QLatin1Char(' ') + path_search;
}

Choice ask_what_to_do(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("MP4Box Not Found"),
                    QStringLiteral("The queue needs MP4Box, and MP4Box cannot be found."),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(places_looked() +
                           QStringLiteral("\n\nLocate the MP4Box program of GPAC, or set its path "
                                          "on the Settings page. The queue was not started."));
    QPushButton* locate = box.addButton(QStringLiteral("Locate MP4Box..."), QMessageBox::AcceptRole);
    QPushButton* settings = box.addButton(QStringLiteral("Settings"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(locate);
    box.exec();
    if (box.clickedButton() == locate)
        return Choice::LOCATE;
    return box.clickedButton() == settings ? Choice::SETTINGS : Choice::CANCEL;
}

// The chosen program once `-version` shows it is MP4Box; empty, with the refusal shown, if not.
QString checked_choice(QWidget* parent) {
    const QString chosen = choose_mp4box_file(parent, QStringLiteral("Locate MP4Box"));
    if (chosen.isEmpty())
        return QString();
    // The check runs on the interface thread and holds it up, hence the wait cursor. It is
    // restored before the warning below, which would otherwise open under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Mp4boxCheck check = check_mp4box(chosen);
    QApplication::restoreOverrideCursor();
    if (!check.is_mp4box()) {
        QMessageBox::warning(parent, QStringLiteral("Not MP4Box"),
                             check.reason + QStringLiteral("\n\nThe queue was not started. Choose "
                                                           "the MP4Box program of GPAC."));
        // The caller gets the same empty result as for a cancelled dialog, so it needs one test
        // for both.
        return QString();
    }
    LOG().info(QStringLiteral("MP4Box located: %1 (%2)").arg(chosen, check.version),
               LogSource::FE);
    emit GSigs().main_window_update_status_tip(QStringLiteral("Using ") + check.version,
                                               LOCATED_TIP_MS);
    return chosen;
}
} // namespace

QString choose_mp4box_file(QWidget* parent, const QString& caption) {
    return QFileDialog::getOpenFileName(parent, caption, QString(), MP4BOX_FILTER);
}

bool mp4box_found_or_located(QWidget* parent) {
    if (!find_program(Conf().mp4box_path()).isEmpty())
        return true;
    switch (ask_what_to_do(parent)) {
    case Choice::SETTINGS:
        emit GSigs().switch_to_settings();
        return false;
    case Choice::CANCEL:
        return false;
    case Choice::LOCATE:
        break;
    }
    const QString located = checked_choice(parent);
    if (located.isEmpty())
        return false;
    Config& conf = Conf();
    // Set before saving, so the path is already in force for this run if writing the configuration
    // fails.
    conf.set_mp4box_path(located);
    try {
        conf.save();
    } catch (...) {
        // This run still uses it; only remembering it for the next start failed.
        report_unhandled_exception(QStringLiteral("Raised while saving the located MP4Box."));
    }
    // Sent after a failed save too, because the path in use has changed either way.
    emit GSigs().mp4box_path_changed(located);
    return true;
}

} // namespace quillane
