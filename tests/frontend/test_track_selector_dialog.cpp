/*
 * Checks how the track chooser turns media tracks into table rows and which track id it returns
 * once closed. A dialog is built either from a media path, so that a real sample is read, or from
 * a hand-made report, so that unusual field values can be set directly. The tests read cells
 * through table(), close the dialog with a button, and compare get_selected_track_id() with the id
 * of the selected row. The double-click case runs exec(); the others click buttons on a dialog
 * that was never opened.
 */
#include "frontend_desktop/widgets/track_selector_dialog.h"
#include "support/double_click.h"
#include "support/modal_answers.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace quillane;

namespace {

QString media(const char* name) {
    return QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name);
}

// No null check here: each cell of the row must hold an item, so a blank column has to be an item
// with empty text.
QStringList row_texts(const TrackSelectorDialog& dialog, int row) {
    QStringList texts;
    for (int column = 0; column < dialog.table()->columnCount(); ++column)
        texts.append(dialog.table()->item(row, column)->text());
    return texts;
}

// selectedRows() lists a row only when all its columns are selected, so a single selected cell
// would give an empty list.
QList<int> selected_rows(const TrackSelectorDialog& dialog) {
    QList<int> rows;
    for (const QModelIndex& index : dialog.table()->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

// The click is delivered before this returns, so callers can read result() on the next line.
void click(const TrackSelectorDialog& dialog, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

MediaInfoTrack track(const QString& type, const QList<QPair<QString, QString>>& fields) {
    MediaInfoTrack t(type);
    for (const auto& [key, value] : fields)
        t.add_rendering(key, value);
    return t;
}

} // namespace

class TestTrackSelectorDialog : public QObject {
    Q_OBJECT
private slots:
    // In video.mp4 the audio ids are 2 and 3, so a dialog that returned row + 1 would pass for
    // audio.m4a (ids 1 and 2) but fail here.
    void audio_tracks_of_real_files_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("first_row");
        QTest::addColumn<QString>("second_id");
        QTest::newRow("audio.m4a")
            << media("audio.m4a")
            << QStringList{"1", "AAC", "2", "32.2 kb/s", "48.0 kHz", "English", "", ""} << "2";
        QTest::newRow("video.mp4")
            << media("video.mp4")
            << QStringList{"2", "AAC", "2", "32.2 kb/s", "48.0 kHz", "English", "Stereo", ""}
            << "3";
    }
    void audio_tracks_of_real_files() {
        QFETCH(QString, file);
        QFETCH(QStringList, first_row);
        QFETCH(QString, second_id);
        TrackSelectorDialog dialog(file);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Audio Track"));
        QCOMPARE(dialog.table()->columnCount(), 8);
        QCOMPARE(dialog.table()->rowCount(), 2);
        QCOMPARE(row_texts(dialog, 0), first_row);
        QCOMPARE(dialog.table()->item(1, 0)->text(), second_id);
        // The first row is selected before the test touches the table, which is why OK alone is
        // enough to get an id.
        QCOMPARE(selected_rows(dialog), QList<int>{0});

        click(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.get_selected_track_id(), first_row[0].toInt());
    }

    void subtitle_tracks_of_real_file() {
        // The second argument picks the kind of track and with it the title and column layout; the
        // cases above leave it out and get audio.
        TrackSelectorDialog dialog(media("video.mp4"), QStringLiteral("text"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Subtitle Track"));
        QCOMPARE(dialog.table()->columnCount(), 5);
        QCOMPARE(dialog.table()->rowCount(), 1);
        QCOMPARE(row_texts(dialog, 0), QStringList({"4", "Timed Text", "French", "", "No"}));
        QVERIFY(dialog.findChild<QLabel*>()->text().contains(
            QStringLiteral("<b>video.mp4</b> contains multiple subtitle tracks")));
    }

    // Shown modally, as the audio page does; a double click on a row chooses it.
    void double_click_chooses_that_row() {
        QWidget window;
        window.setGeometry(40, 50, 900, 600);
        window.show();
        TrackSelectorDialog dialog(media("audio.m4a"), QStringLiteral("audio"), &window);
        ModalAnswers answers;
        // The answer must be queued before exec(), which blocks until the dialog is closed.
        answers.then([](QWidget* shown) {
            auto* modal = qobject_cast<TrackSelectorDialog*>(shown);
            QVERIFY(modal);
            QTableWidget* table = modal->table();
            // visualItemRect() gives viewport coordinates, so the double click goes to the
            // viewport and not to the table. Row 1 is not the preselected row, so id 2 can only
            // come from the click.
            const QPoint at = table->visualItemRect(table->item(1, 2)).center();
            double_click(table->viewport(), at);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(answers.left_open(), 0);
        QCOMPARE(dialog.get_selected_track_id(), 2);
        // The dialog opened over the window above it.
        QCOMPARE(dialog.geometry(), window.geometry());
    }

    // Cancel gives no id although row 0 is still selected, and OK gives none when the selection is
    // empty. An accepted dialog therefore does not guarantee an id.
    void cancel_or_no_selection_gives_nothing() {
        TrackSelectorDialog cancelled(media("audio.m4a"));
        click(cancelled, QDialogButtonBox::Cancel);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QCOMPARE(cancelled.get_selected_track_id(), std::nullopt);

        TrackSelectorDialog cleared(media("audio.m4a"));
        cleared.table()->clearSelection();
        click(cleared, QDialogButtonBox::Ok);
        QCOMPARE(cleared.result(), int(QDialog::Accepted));
        QCOMPARE(cleared.get_selected_track_id(), std::nullopt);
    }

    void cells_from_report_fields() {
        // Fifty characters is the longest title shown whole: the 51-character one is cut to its
        // first 50 plus "...". A delay of "0" leaves its cell blank, while "-120" is shown.
        const QString fifty(50, u't');
        MediaInfoReport report;
        report.audio_tracks.push_back(track("Audio", {{"title", fifty}, {"delay", "0"}}));
        report.audio_tracks.push_back(track("Audio", {{"title", fifty + "!"}, {"delay", "-120"}}));
        report.audio_tracks.push_back(track("Audio", {{"track_id", "9"}}));
        TrackSelectorDialog dialog(QStringLiteral("x.mp4"), report, QStringLiteral("audio"));
        // Without an ID in the report a track is numbered by its position.
        QCOMPARE(row_texts(dialog, 0), QStringList({"1", "", "", "", "", "", fifty, ""}));
        QCOMPARE(row_texts(dialog, 1),
                 QStringList({"2", "", "", "", "", "", fifty + "...", "-120"}));
        QCOMPARE(row_texts(dialog, 2), QStringList({"9", "", "", "", "", "", "", ""}));
        // The id is also kept as item data in column 0, here 2 for the track at index 1 that has
        // no id of its own.
        QCOMPARE(dialog.table()->item(1, 0)->data(Qt::UserRole).toInt(), 2);

        // This track is third in the list but reports id 9, so the result must be 9 and not 3.
        dialog.table()->selectRow(2);
        click(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.get_selected_track_id(), 9);
    }

    void empty_list_selects_nothing() {
        TrackSelectorDialog dialog(QStringLiteral("x.mp4"), MediaInfoReport{},
                                   QStringLiteral("text"));
        QCOMPARE(dialog.table()->rowCount(), 0);
        click(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.get_selected_track_id(), std::nullopt);
    }
};

QTEST_MAIN(TestTrackSelectorDialog)
#include "test_track_selector_dialog.moc"
