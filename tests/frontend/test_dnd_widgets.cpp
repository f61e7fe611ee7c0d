/*
 * Feeds hand-made drag and drop events to the drop-target widgets and checks which drags they take
 * on entry and what they report after a drop. drag_data builds the payload from names in a
 * temporary folder that initTestCase fills first, and Probe opens up the protected handlers of the
 * widget under test. The rules for entry are a table of cases run on the plain text field, while
 * check_whole_drop repeats one drop on several widget types. Signals are caught with QSignalSpy.
 */
#include "frontend_desktop/widgets/dnd_widgets.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace quillane;

namespace {

// A drag carrying these entries of the fixture folder as file URLs, and text when given.
std::unique_ptr<QMimeData> drag_data(const QDir& dir, const QStringList& names,
                                     const QString& text = {}) {
    // The events made from this data keep only a plain pointer to it, so the caller must hold the
    // result until the handler has returned.
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    // Paths are joined without looking at the disk, which lets a case name a file that does not
    // exist.
    for (const QString& name : names)
        urls.append(QUrl::fromLocalFile(dir.filePath(name)));
    // An empty list is left out altogether, so a text case carries no URL format at all.
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

// A drop target whose drag handlers the test calls directly, as Qt's drag manager would.
template <class Target> class Probe : public Target {
public:
    using Target::Target;

    bool drag_enter_accepted(const QMimeData* data) {
        // A drag event starts out ignored, so a true result means that the handler accepted it.
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // The base class is a template parameter, so its members are found only through this->.
        this->dragEnterEvent(&event);
        return event.isAccepted();
    }
    // The event starts accepted, as Qt hands it on after an accepted entry.
    bool drag_move_accepted(const QMimeData* data) {
        QDragMoveEvent event(QPoint(8, 8), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(true);
        this->dragMoveEvent(&event);
        return event.isAccepted();
    }
    // No entry is played first; a test that wants one calls drag_enter_accepted itself.
    void drop(const QMimeData* data) {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        this->dropEvent(&event);
    }
};

} // namespace

class TestDndWidgets : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;
    // Points at the temporary folder once initTestCase has run; before that it is the current
    // directory.
    QDir _dir;

    // The first file decides; the drop then reports every path, refused kinds included.
    template <class Target, class... Args> void check_whole_drop(Args&&... args) {
        Probe<Target> target(std::forward<Args>(args)...);
        QVERIFY(target.acceptDrops());
        // In a scroll area the viewport lies under the pointer and receives the drag, so it has to
        // accept drops too. The compile-time test keeps viewport() away from types that lack it.
        if constexpr (std::is_base_of_v<QAbstractScrollArea, Target>)
            QVERIFY(target.viewport()->acceptDrops());
        target.set_extensions(QStringList{".mkv"});
        QSignalSpy dropped(&target, &Target::dropped);
        const auto data = drag_data(_dir, {"movie.mkv", "clip.mp4", "folder.mkv"});
        // Probe has no Q_OBJECT, so the class name in the message is that of the real widget,
        // which tells the instantiations apart.
        QVERIFY2(target.drag_enter_accepted(data.get()), target.metaObject()->className());
        target.drop(data.get());
        QCOMPARE(dropped.count(), 1);
        // First emission, first argument. clip.mp4 has another suffix and folder.mkv is a folder
        // without accept_dir, yet both are listed, so receivers must sort the paths themselves.
        QCOMPARE(dropped.at(0).at(0).toStringList(),
                 QStringList({_dir.filePath("movie.mkv"), _dir.filePath("clip.mp4"),
                              _dir.filePath("folder.mkv")}));
    }

private slots:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        _dir = QDir(_tmp.path());
        // Opening for writing creates empty files; only names and existence matter here. gone.mkv
        // is left out on purpose for the vanished-file case.
        for (const char* name : {"movie.mkv", "MOVIE.MKV", "archive.tar.gz", "noext", "clip.mp4"}) {
            QFile file(_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The folder's name ends in a wanted suffix, so only its being a folder can get it
        // refused.
        QVERIFY(_dir.mkdir(QStringLiteral("folder.mkv")));
    }

    void drag_entry_decision_data() {
        QTest::addColumn<bool>("extensions_set");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<bool>("accept_dir");
        QTest::addColumn<bool>("accept_text");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");

        const QStringList mkv{".mkv"};
        const QStringList any{"*"};
        // Without a call to set_extensions the target refuses files, just as it does with an empty
        // list in the next row.
        QTest::newRow("extensions never set")
            << false << QStringList() << false << false << QStringList{"movie.mkv"} << "" << false;
        QTest::newRow("empty extensions")
            << true << QStringList() << false << false << QStringList{"movie.mkv"} << "" << false;
        QTest::newRow("suffix taken")
            << true << mkv << false << false << QStringList{"movie.mkv"} << "" << true;
        QTest::newRow("suffix in capitals taken")
            << true << mkv << false << false << QStringList{"MOVIE.MKV"} << "" << true;
        QTest::newRow("last suffix only") << true << QStringList{".gz"} << false << false
                                          << QStringList{"archive.tar.gz"} << "" << true;
        // The suffix runs from the last dot: archive.tar.gz yields ".gz", which matches ".gz"
        // above but never ".tar.gz".
        QTest::newRow("double suffix no match") << true << QStringList{".tar.gz"} << false << false
                                                << QStringList{"archive.tar.gz"} << "" << false;
        QTest::newRow("no suffix refused")
            << true << mkv << false << false << QStringList{"noext"} << "" << false;
        QTest::newRow("star takes any file")
            << true << any << false << false << QStringList{"noext"} << "" << true;
        QTest::newRow("first decides: taken")
            << true << mkv << false << false << QStringList{"movie.mkv", "clip.mp4"} << "" << true;
        QTest::newRow("first decides: refused")
            << true << mkv << false << false << QStringList{"clip.mp4", "movie.mkv"} << "" << false;
        // The star drops the suffix test only; the path must still exist as a file.
        QTest::newRow("vanished file")
            << true << any << false << false << QStringList{"gone.mkv"} << "" << false;
        QTest::newRow("folder refused")
            << true << any << false << false << QStringList{"folder.mkv"} << "" << false;
        // Folders depend on accept_dir alone: the extension list is empty here and the folder is
        // still taken.
        QTest::newRow("folder with accept_dir")
            << true << QStringList() << true << false << QStringList{"folder.mkv"} << "" << true;
        QTest::newRow("text refused")
            << true << any << false << false << QStringList() << "some text" << false;
        QTest::newRow("text with accept_text")
            << true << any << false << true << QStringList() << "some text" << true;
        // The text would be accepted by itself, but once URLs are present they decide, and
        // clip.mp4 is refused.
        QTest::newRow("URLs never fall back to text")
            << true << mkv << false << true << QStringList{"clip.mp4"} << "some text" << false;
    }
    void drag_entry_decision() {
        QFETCH(bool, extensions_set);
        QFETCH(QStringList, extensions);
        QFETCH(bool, accept_dir);
        QFETCH(bool, accept_text);
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        QFETCH(bool, accepted);

        // The read-only path field of the input pages: its own handling would refuse drops.
        Probe<DNDPlainTextEdit> target;
        target.setReadOnly(true);
        // Skipping the call, rather than passing an empty list, is what tests the widget's initial
        // state.
        if (extensions_set)
            target.set_extensions(extensions);
        target.set_accept_dir(accept_dir);
        target.set_accept_text(accept_text);
        const auto data = drag_data(_dir, files, text);
        QCOMPARE(target.drag_enter_accepted(data.get()), accepted);
    }

    // Every member of the family takes a drop the same way and reports all its paths.
    void every_target_reports_the_whole_drop() {
        check_whole_drop<DNDLineEdit>();
        check_whole_drop<DNDButton>(QStringLiteral("Open"));
        check_whole_drop<DNDToolButton>();
        check_whole_drop<DNDPushButton>(QStringLiteral("Open"));
        check_whole_drop<DNDPlainTextEdit>();
    }

    void text_drop_reported_not_inserted() {
        Probe<DNDPlainTextEdit> target;
        // A plain text field would normally insert dropped text; the unchanged "kept" at the end
        // shows that it is only reported.
        target.setPlainText(QStringLiteral("kept"));
        QSignalSpy text_dropped(&target, &DNDPlainTextEdit::text_dropped);
        QSignalSpy dropped(&target, &DNDPlainTextEdit::dropped);
        const auto data = drag_data(_dir, {}, QStringLiteral("dragged words"));

        target.drop(data.get());
        QCOMPARE(text_dropped.count(), 0); // text is off by default

        target.set_accept_text(true);
        target.drop(data.get());
        QCOMPARE(text_dropped.count(), 1);
        QCOMPARE(text_dropped.at(0).at(0).toString(), QStringLiteral("dragged words"));
        // A text drop emits text_dropped alone, so a receiver of dropped sees nothing of it.
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(target.toPlainText(), QStringLiteral("kept"));
    }

    // The decision on entry holds while the drag moves over a read-only field.
    void drag_move_keeps_entry_decision() {
        Probe<DNDPlainTextEdit> target;
        target.setReadOnly(true);
        target.set_extensions(QStringList{".mkv"});
        const auto data = drag_data(_dir, {"movie.mkv"});
        QVERIFY(target.drag_enter_accepted(data.get()));
        // The event arrives accepted, so a failure here means that the handler took the acceptance
        // back.
        QVERIFY(target.drag_move_accepted(data.get()));
    }

    void extensions_replaced_not_merged() {
        Probe<DNDPushButton> target;
        target.set_extensions(QStringList{".mkv"});
        target.set_extensions(QStringList{".mp4"});
        // The temporary data lives until the end of the full statement, so the pointer is valid
        // throughout the call.
        QVERIFY(!target.drag_enter_accepted(drag_data(_dir, {"movie.mkv"}).get()));
        QVERIFY(target.drag_enter_accepted(drag_data(_dir, {"clip.mp4"}).get()));
        // nullopt returns the target to the unset state: the clip.mp4 it took a line earlier is
        // now refused.
        target.set_extensions(std::nullopt);
        QVERIFY(!target.drag_enter_accepted(drag_data(_dir, {"clip.mp4"}).get()));
    }
};

QTEST_MAIN(TestDndWidgets)
#include "test_dnd_widgets.moc"
