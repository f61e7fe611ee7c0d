/*
 * Decides whether a drag may land and hands the dropped content on. _handle_drag_enter() accepts
 * or ignores the drag by its first URL or its text, and _handle_drop() then turns the content into
 * local paths or text for the widget's own signals, without judging the files again.
 */
#include "frontend_desktop/widgets/dnd_widgets.h"

#include "core/media/accepted_suffixes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace quillane {

bool DNDMixin::_accepts_file(const QString& file_name) const {
    if (!_supported_extensions || _supported_extensions->isEmpty())
        return false;
    if (_supported_extensions->contains(QStringLiteral("*")))
        return true;
    return has_accepted_suffix(file_name, *_supported_extensions);
}

void DNDMixin::_handle_drag_enter(QDragEnterEvent* event) const {
    const QMimeData* data = event->mimeData();
    const QList<QUrl> urls = data->urls();
    if (!urls.isEmpty()) {
        // Only the first URL decides; the others ride along.
        const QFileInfo first(urls.first().toLocalFile());
        // A URL that is not local has no local path, so it is neither file nor folder and the drag
        // stays unaccepted.
        if (first.isFile()) {
            if (_accepts_file(first.fileName()))
                event->acceptProposedAction();
        } else if (first.isDir() && _accept_dir) {
            event->acceptProposedAction();
        }
        // URLs take precedence: a refused file is not offered as text instead.
        return;
    }
    if (data->hasText() && _accept_text)
        event->acceptProposedAction();
}

void DNDMixin::_handle_drop(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    const QList<QUrl> urls = data->urls();
    if (!urls.isEmpty()) {
        QStringList paths;
        paths.reserve(urls.size());
        for (const QUrl& url : urls)
            paths.append(url.toLocalFile());
        event->acceptProposedAction();
        _emit_dropped(paths);
    } else if (data->hasText() && _accept_text) {
        event->acceptProposedAction();
        _emit_text_dropped(data->text());
    }
}

} // namespace quillane
