/*
 * Checks the dialog that lists the tracks of a video and returns the ones to import. Its table
 * holds the video, audio and subtitle tracks in that order, with a chapters row last when there
 * are chapters; OK turns the ticked rows into a selection, and Cancel leaves it empty. The tests
 * read the cells through small helpers and click the dialog's own buttons. They use either a
 * report read once from the sample MP4 or one built by hand to reach missing and odd fields.
 */
#include "core/media/media_info.h"
#include "frontend_desktop/widgets/track_import_dialog.h"
#include "support/modal_answers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace quillane;

namespace {

// QUILLANE_TEST_DATA must be a string literal supplied by the build, since it is joined to the
// path at compile time.
QString media(const char* name) {
    return QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name);
}

// The box is a child of the cell's holder widget, not the cell widget itself; a cell without a
// holder gives null.
QCheckBox* tick_box(const TrackImportDialog& dialog, int row) {
    QWidget* holder = dialog.table()->cellWidget(row, 0);
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

// Starts at column 1 because column 0 holds the tick box, so a row of the seven-column table gives
// six texts.
QStringList row_texts(const TrackImportDialog& dialog, int row) {
    QStringList texts;
    for (int column = 1; column < dialog.table()->columnCount(); ++column)
        texts.append(dialog.table()->item(row, column)->text());
    return texts;
}

void click(const TrackImportDialog& dialog, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

// Sets just the fields passed in, so a test can leave out an id or a format and see how the dialog
// shows the gap.
MediaInfoTrack track(const QString& type, const QList<QPair<QString, QString>>& fields) {
    MediaInfoTrack t(type);
    for (const auto& [key, value] : fields)
        t.add_rendering(key, value);
    return t;
}

// Braces, not Ids({1}): clang reads that as a list of one empty id (the size constructor).
using Ids = QList<std::optional<int>>;

} // namespace

class TestTrackImportDialog : public QObject {
    Q_OBJECT
    MediaInfoReport _video_mp4;

private slots:
    void initTestCase() { _video_mp4 = get_media_info(media("video.mp4")).report; }

    void real_file_rows() {
        TrackImportDialog dialog(media("video.mp4"), _video_mp4);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Tracks"));
        QVERIFY(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
        QTableWidget* table = dialog.table();
        QCOMPARE(table->columnCount(), 7);
        QCOMPARE(table->horizontalHeaderItem(6)->text(), QStringLiteral("Title"));
        // One video, two audio and one subtitle track, plus the chapters row.
        QCOMPARE(table->rowCount(), 5);

        QCOMPARE(row_texts(dialog, 0), QStringList({"Video", "1", "AVC (320x240)", "", "", ""}));
        QCOMPARE(row_texts(dialog, 1),
                 QStringList({"Audio", "2", "AAC (2ch)", "English", "Default", "Stereo"}));
        QCOMPARE(row_texts(dialog, 2),
                 QStringList({"Audio", "3", "AAC (2ch)", "Japanese", "", "Commentary"}));
        QCOMPARE(row_texts(dialog, 3),
                 QStringList({"Subtitle", "4", "Timed Text", "French", "Default", ""}));
        QCOMPARE(row_texts(dialog, 4), QStringList({"Chapters", "-", "Named", "", "", ""}));

        for (int row = 0; row < 5; ++row) {
            QVERIFY(tick_box(dialog, row)->isChecked());
            // Row 0 is the video: ticked like the rest, but with its box disabled, so it stays in
            // the import.
            QCOMPARE(tick_box(dialog, row)->isEnabled(), row != 0);
            QVERIFY(!(table->item(row, 1)->flags() & Qt::ItemIsEditable));
        }
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    }

    void ok_takes_every_ticked_row() {
        TrackImportDialog dialog(media("video.mp4"), _video_mp4);
        // The dialog is not shown here; a click on the button is enough to set the result and fill
        // the selection.
        click(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const TrackImportSelection& chosen = dialog.get_selected_tracks();
        QCOMPARE(chosen.video, Ids{1});
        QCOMPARE(chosen.audio, Ids({2, 3}));
        QCOMPARE(chosen.subtitle, Ids{4});
        QVERIFY(chosen.chapters);
        QCOMPARE(chosen.imported_track_count, 5);
    }

    // Shown modally, as the video page does, and answered from outside.
    void unticked_rows_stay_behind() {
        TrackImportDialog dialog(media("video.mp4"), _video_mp4);
        ModalAnswers answers;
        answers.then([](QWidget* shown) {
            auto* modal = qobject_cast<TrackImportDialog*>(shown);
            QVERIFY(modal);
            for (int row = 1; row < modal->table()->rowCount(); ++row)
                QTest::mouseClick(tick_box(*modal, row), Qt::LeftButton);
            // The video box cannot be unticked.
            QTest::mouseClick(tick_box(*modal, 0), Qt::LeftButton);
            click(*modal, QDialogButtonBox::Ok);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // Of the five rows just the video is left, so the count is 1; the fields not named keep
        // their defaults.
        QCOMPARE(
            dialog.get_selected_tracks(),
            (TrackImportSelection{.video = {1}, .chapters = false, .imported_track_count = 1}));
    }

    void cancel_leaves_the_result_empty() {
        TrackImportDialog dialog(media("video.mp4"), _video_mp4);
        click(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.get_selected_tracks(), TrackImportSelection{});
    }

    void cells_from_report_fields() {
        // A title of forty characters is shown whole; with a 41st, the first forty are kept and
        // three dots follow.
        const QString forty(40, u'x');
        MediaInfoReport report;
        report.video_tracks.push_back(
            track("Video",
                  {{"track_id", "1"}, {"format", "HEVC"}, {"default", "Yes"}, {"forced", "Yes"}}));
        // An id of 0 and a missing id both show as a question mark, but the selection below keeps
        // them apart as 0 and empty.
        report.audio_tracks.push_back(
            track("Audio", {{"track_id", "0"}, {"default", "YES"}, {"title", forty}}));
        report.audio_tracks.push_back(
            track("Audio", {{"format", "AC-3"}, {"default", "No"}, {"title", forty + "y"}}));
        // YES, yes, true and 1 count as a set flag here, while No leaves the cell empty.
        report.text_tracks.push_back(
            track("Text", {{"track_id", "7"}, {"default", "true"}, {"forced", "1"}}));
        report.text_tracks.push_back(track("Text", {{"track_id", "8"}, {"forced", "yes"}}));

        TrackImportDialog dialog(QStringLiteral("/media/a&b <1>.mp4"), report);
        QCOMPARE(dialog.table()->rowCount(), 5); // no chapters row
        // A video row shows no flags and no size without both dimensions.
        QCOMPARE(row_texts(dialog, 0), QStringList({"Video", "1", "HEVC", "", "", ""}));
        QCOMPARE(row_texts(dialog, 1), QStringList({"Audio", "?", "", "", "Default", forty}));
        QCOMPARE(row_texts(dialog, 2), QStringList({"Audio", "?", "AC-3", "", "", forty + "..."}));
        QCOMPARE(row_texts(dialog, 3),
                 QStringList({"Subtitle", "7", "", "", "Default, Forced", ""}));
        QCOMPARE(row_texts(dialog, 4), QStringList({"Subtitle", "8", "", "", "Forced", ""}));

        // The file name reaches the rich-text label as text.
        const auto* label = dialog.findChild<QLabel*>();
        // The label shows the name without its folder, with markup characters escaped so that the
        // angle brackets are not read as a tag.
        QCOMPARE(
            label->text(),
            QStringLiteral("Select which tracks to import from <b>a&amp;b &lt;1&gt;.mp4</b>:"));

        click(dialog, QDialogButtonBox::Ok);
        const TrackImportSelection& chosen = dialog.get_selected_tracks();
        QCOMPARE(chosen.audio, Ids({0, std::nullopt}));
        QCOMPARE(chosen.subtitle, Ids({7, 8}));
        QVERIFY(!chosen.chapters);
        // One video, two audio and two subtitle tracks; the audio track without an id counts as
        // well.
        QCOMPARE(chosen.imported_track_count, 5);
    }
};

QTEST_MAIN(TestTrackImportDialog)
#include "test_track_import_dialog.moc"
