/*
 * Fills a tab container with subtitle pages and reads their states back. Detected text tracks
 * arrive by signal and go into the container, which also gets a callback that trims a new page's
 * controls. The export reads the container itself, so edits made in the pages are included.
 */
#include "frontend_desktop/navigation/tabs/multi_subtitle_tab.h"

#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/subtitle_tab.h"

#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillane {

MultiSubtitleTab::MultiSubtitleTab(QWidget* parent) : QWidget(parent) {
    multi_track = new MultiTabbedTabWidget(this, MultiTabbedTabWidget::page_class<SubtitleTab>(),
                                           QStringLiteral("Track"), 1,
                                           &MultiSubtitleTab::_on_new_subtitle_widget_added);
    multi_track->set_track_noun(QStringLiteral("subtitle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(multi_track);
    connect(&GSigs(), &GlobalSignals::video_subtitle_tracks_detected, this,
            &MultiSubtitleTab::_handle_video_subtitle_tracks);
}

void MultiSubtitleTab::_on_new_subtitle_widget_added(QWidget* widget) {
    auto* page = qobject_cast<SubtitleTab*>(widget);
    // The cast gives null for a widget that is not a SubtitleTab, which then keeps its layout as
    // it is.
    if (!page)
        return;
    // Hidden, not deleted: the page's pointers to these widgets stay valid.
    page->delay_lbl->hide();
    page->delay_spinbox->hide();
    page->media_info_tree_lbl->hide();
    page->media_info_tree->hide();
    // Takes up the room the hidden widgets leave, so the remaining controls stay together. Another
    // call for the same page would add a second stretch.
    page->content_layout->addStretch();
}

std::vector<SubtitleState> MultiSubtitleTab::export_all_subtitle_states() const {
    return export_all_track_states<SubtitleState>(*multi_track);
}

void MultiSubtitleTab::_handle_video_subtitle_tracks(const MediaInfoReport& media_info,
                                                     const QString& file_path,
                                                     const QList<int>& selected_track_ids) {
    import_video_tracks<SubtitleState>(*multi_track, media_info.text_tracks, file_path,
                                       selected_track_ids);
}

} // namespace quillane
