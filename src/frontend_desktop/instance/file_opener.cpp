/*
 * Sorts incoming paths into a waiting list and a refused list, then feeds the waiting ones to
 * their pages while the window is free. Two things resume a stopped run: the signal that the
 * window is enabled again, and a timer that polls while a modal dialog is open. Refused names are
 * reported once nothing is waiting.
 */
#include "frontend_desktop/instance/file_opener.h"

#include "core/batch/folder_sidecars.h"
#include "core/logger.h"
#include "core/media/accepted_suffixes.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/main_window.h"
#include "frontend_desktop/navigation/navigation_tabs.h"
#include "frontend_desktop/navigation/tabs/audio_tab.h"
#include "frontend_desktop/navigation/tabs/subtitle_tab.h"
#include "frontend_desktop/navigation/tabs/video_tab.h"
#include "frontend_desktop/widgets/multi_tabbed_tab_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QTimer>

namespace quillane {

namespace {
constexpr int REFUSAL_MS = 3000;
constexpr int DIALOG_WAIT_MS = 200;

Tabs page_of(FileKind kind) {
    switch (kind) {
    case FileKind::Video:
        return Tabs::Video;
    case FileKind::Audio:
        return Tabs::Audio;
    case FileKind::Subtitle:
        return Tabs::Subtitles;
    default:
        return Tabs::Chapters;
    }
}

// The track page a new file goes to: the last one while it is still empty, else a new one.
BaseTab* free_track_page(QWidget* kind_page) {
    // The page publishes its track container through a dynamic property; without one the result is
    // null.
    auto* container =
        qobject_cast<MultiTabbedTabWidget*>(kind_page->property("multi_track").value<QObject*>());
    if (!container)
        return nullptr;
    // last() needs at least one track page in the container. Only the last page is tested, so an
    // empty page before it is not reused.
    auto* last = qobject_cast<BaseTab*>(container->get_all_tab_widgets().last());
    if (last && last->input_entry->toPlainText().isEmpty()) {
        container->tabs->setCurrentWidget(last);
        return last;
    }
    return qobject_cast<BaseTab*>(container->add_new_tab(true));
}
} // namespace

// The first matching list wins, so a suffix present in two lists goes to the earlier kind. Only
// the file name is tested, never the folders.
FileKind file_kind(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (has_accepted_suffix(name, VideoTab::DND_EXTENSIONS))
        return FileKind::Video;
    if (has_accepted_suffix(name, AudioTab::DND_EXTENSIONS))
        return FileKind::Audio;
    if (has_accepted_suffix(name, SubtitleTab::DND_EXTENSIONS))
        return FileKind::Subtitle;
    if (has_accepted_suffix(name, CHAPTER_SUFFIXES))
        return FileKind::Chapters;
    return FileKind::Unknown;
}

// The window is the parent, so it owns this object and the reference stays valid for its lifetime.
FileOpener::FileOpener(MainWindow& window)
    : QObject(&window), _window(window), _dialog_wait(new QTimer(this)) {
    _dialog_wait->setInterval(DIALOG_WAIT_MS);
    _dialog_wait->setSingleShot(true);
    connect(_dialog_wait, &QTimer::timeout, this, &FileOpener::_take_next);
    connect(&GSigs(), &GlobalSignals::main_window_set_disabled, this, [this](bool disabled) {
        // After the page that ended its inspection has finished its own work.
        if (!disabled)
            QTimer::singleShot(0, this, &FileOpener::_take_next);
    });
}

void FileOpener::open(const QStringList& paths) {
    // A batch is handed over whole: none of its paths enter the lists below, and files already
    // waiting stay there.
    if (is_batch_drop(paths)) {
        LOG().info(QStringLiteral("Opening %1 paths from outside as a batch").arg(paths.size()),
                   LogSource::FE);
        emit GSigs().batch_requested(paths);
        return;
    }
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const FileKind kind = file_kind(path);
        if (!QFileInfo(path).isFile()) {
            _refused.append(QStringLiteral("%1 (not found)").arg(name));
        } else if (kind == FileKind::Unknown) {
            _refused.append(QStringLiteral("%1 (unknown kind)").arg(name));
        } else if (kind == FileKind::Video) {
            // The video's import may reset the track pages: it goes before every other file.
            _pending.prepend(path);
        } else {
            _pending.append(path);
        }
    }
    // Lets the first file taken after this call switch the visible page; the ones after it load
    // without moving the user.
    _page_shown = false;
    _take_next();
}

bool FileOpener::_window_free() const {
    // A modal question's own event loop leaves the window enabled.
    return _window.isEnabled() && !QApplication::activeModalWidget();
}

// Safe to call at any time: with nothing to do, or a busy window, it changes nothing. Taking a
// file may disable the window, which ends the loop until the enabling signal calls this again.
void FileOpener::_take_next() {
    while (!_pending.isEmpty() && _window_free()) {
        // Removed from the list before it is handled, so a nested call from an event loop started
        // by _take cannot take the same file twice.
        const QString path = _pending.takeFirst();
        _take(path, file_kind(path));
    }
    // Refused names alone also keep the timer going, since the report waits for the dialog too. A
    // window that is merely disabled needs no timer.
    if (QApplication::activeModalWidget() && (!_pending.isEmpty() || !_refused.isEmpty())) {
        _dialog_wait->start();
        return;
    }
    if (_pending.isEmpty() && _window_free())
        _report_refused();
}

void FileOpener::_take(const QString& path, FileKind kind) {
    LOG().info(QStringLiteral("Opening %1 from outside").arg(path), LogSource::FE);
    const Tabs tab = page_of(kind);
    _window.build_remaining_pages(); // a file may hand tracks to pages not opened yet
    QWidget* page = _window.tabs.at(tab);
    BaseTab* target = (kind == FileKind::Audio || kind == FileKind::Subtitle)
                          ? free_track_page(page)
                          : qobject_cast<BaseTab*>(page);
    if (!target)
        return;
    // Sent before the file is loaded, so listeners have reacted to the old input's end by the time
    // the new one arrives.
    emit GSigs().pages_input_replaced();
    if (!_page_shown) {
        _page_shown = true;
        _show_page(tab_index(tab));
    }
    // From here the file follows the same path as one dropped on the page.
    target->_handle_dropped_file({path});
}

void FileOpener::_report_refused() {
    if (_refused.isEmpty())
        return;
    const QString message =
        QStringLiteral("Not opened: %1").arg(_refused.join(QStringLiteral(", ")));
    // Cleared so that the next run does not name the same files again.
    _refused.clear();
    LOG().warning(message, LogSource::FE);
    emit GSigs().main_window_update_status_tip(message, REFUSAL_MS);
}

void FileOpener::_show_page(int index) {
    // A click runs whatever the navigation button does for the user; an index without a button
    // leaves the page as it is.
    if (QAbstractButton* button = _window.nav->tab_button_group->button(index))
        button->click();
}

} // namespace quillane
