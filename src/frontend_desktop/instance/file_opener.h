#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace quillane {

class MainWindow;

// The page a file fits, by the suffixes the pages take on a drop (compared as a drop compares
// them): a video suffix first, then audio, subtitles, and ".txt" for chapters.
enum class FileKind { Video, Audio, Subtitle, Chapters, Unknown };
FileKind file_kind(const QString& path);

// Puts files from outside (the command line, a second start) on their pages as if each had been
// dropped there: the video on the video page (with its import), each audio and subtitle
// file on a new track page, a ".txt" on the chapters page. Files are taken one after another,
// each once the window is no longer busy with the one before, so that the video's import
// comes first and cannot sweep away the track pages made for later files. While a dialog is
// open (a question in the middle of adding a job, say) files wait for it to close, so that they
// never slip into what that dialog is deciding about. Files that are missing or of no known kind
// are named in the status bar at the end. Several videos or a folder open the batch dialog
// instead.
class FileOpener : public QObject {
    Q_OBJECT
public:
    explicit FileOpener(MainWindow& window);

    void open(const QStringList& paths);

private:
    void _take_next();
    // The window is neither busy nor behind a dialog.
    bool _window_free() const;
    void _take(const QString& path, FileKind kind);
    void _report_refused();
    void _show_page(int index);

    MainWindow& _window;
    QStringList _pending;
    QStringList _refused;
    bool _page_shown = false;
    // Looks again while a dialog keeps files waiting: a dialog's end sends no signal of its own.
    QTimer* _dialog_wait;
};

} // namespace quillane
