/*
 * Drives the chapter page through the ways chapter text reaches its editor: a text file, a media
 * file and the hub's chapters_updated signal. Text files are checked straight after the call,
 * while media files need the event loop to run until the busy state has gone on and off. EXISTING
 * is put in the editor first where a test must tell kept text from replaced text. Each test builds
 * its own page, but the temporary folder, context() and GSigs() are shared.
 */
#include "core/errors.h"
#include "core/media/media_info.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/navigation/tabs/chapter_tab.h"
#include "frontend_desktop/widgets/code_editor.h"
#include "frontend_desktop/widgets/dnd_widgets.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

using namespace quillane;

namespace {

// The canonical path is empty when the fixture does not exist.
QString media(const char* name) {
    return QFileInfo(QStringLiteral(QUILLANE_TEST_DATA "/media/") + QLatin1String(name))
        .canonicalFilePath();
}

// An empty path reports a failed open or a short write. The file closes when the function returns,
// which flushes the bytes before a test reads them.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return QFileInfo(file).canonicalFilePath();
}

const QString EXISTING = QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Kept\n");

} // namespace

class TestChapterTab : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void initTestCase() {
        ensure_utf8_ctype();
        QVERIFY(_dir.isValid());
    }

    void page_shape() {
        ChapterTab page;
        QCOMPARE(page.objectName(), QStringLiteral("ChapterTab"));
        // The casts give the braced list the single element type the loop needs. The page is never
        // shown, so isVisible() would be false for its children anyway; isHidden() singles out
        // widgets hidden in their own right.
        for (QWidget* hidden :
             {static_cast<QWidget*>(page.lang_combo), static_cast<QWidget*>(page.title_combo),
              static_cast<QWidget*>(page.delay_spinbox),
              static_cast<QWidget*>(page.default_checkbox),
              static_cast<QWidget*>(page.forced_checkbox),
              static_cast<QWidget*>(page.media_info_tree)})
            QVERIFY(hidden->isHidden());
        QCOMPARE(page.editor_lbl->text(), QStringLiteral("Editor"));
        QCOMPARE(page.chapter_editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(page.is_tab_ready());
    }

    // Text files are read at once: no inspection, no busy window, no last-used folder.
    void text_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("editor");
        const QString name = QStringLiteral("chapters.txt");
        QTest::newRow("blank lines keep the editor")
            << name << QByteArray("\n  \r\n\t\n") << EXISTING;
        QTest::newRow("line ends normalised")
            << name << QByteArray("CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\rEnd\n")
            << QStringLiteral("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nEnd\n");
        // The literal is split because a hex escape takes in all the hex digits that follow: \xBF
        // joined to CHAPTER would read as \xBFC. The mark decodes to U+FEFF and stays as the first
        // character.
        QTest::newRow("byte-order mark kept")
            << name
            << QByteArray("\xEF\xBB\xBF"
                          "CHAPTER01NAME=Caf\xC3\xA9")
            << QString(QChar(0xFEFF)) + QStringLiteral("CHAPTER01NAME=Caf") + QChar(0xE9);
        QTest::newRow("suffix in capitals")
            << QStringLiteral("Chapters.TXT") << QByteArray("CHAPTER01NAME=Intro\n")
            << QStringLiteral("CHAPTER01NAME=Intro\n");
    }

    void text_files() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, editor);
        const QString path = write_file(_dir, name, bytes);
        ChapterTab page;
        page.chapter_editor->setPlainText(EXISTING);
        // A marker value, so that a write to the folder by the text path would show below.
        context().last_used_path = QStringLiteral("/elsewhere");
        QSignalSpy busy(&GSigs(), &GlobalSignals::main_window_set_disabled);

        // Two files are dropped and the first is used. Inspecting the video would show up in the
        // busy count.
        page._handle_dropped_file({path, media("video.mp4")});
        QCOMPARE(page.input_entry->toPlainText(), path);
        QCOMPARE(page.input_entry->toolTip(), path);
        QCOMPARE(page.chapter_editor->toPlainText(), editor);
        QCOMPARE(busy.count(), 0);
        QCOMPARE(context().last_used_path, QStringLiteral("/elsewhere"));
    }

    void unreadable_text_file_names_file_and_reason_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // In UTF-8, 0xE9 opens a three-byte sequence, and the newline after it cannot continue
        // one.
        QTest::newRow("not UTF-8") << "latin1.txt"
                                   << "not valid UTF-8";
        QTest::newRow("missing") << "missing.txt"
                                 << "No such file";
    }

    void unreadable_text_file_names_file_and_reason() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // The other row needs its file absent, and the folder is shared, so no test here may write
        // missing.txt.
        if (name == QLatin1String("latin1.txt"))
            write_file(_dir, name, QByteArray("CHAPTER01NAME=Caf\xE9\n"));
        const QString path = _dir.filePath(name);
        ChapterTab page;
        page.chapter_editor->setPlainText(EXISTING);
        QString message;
        // If nothing is thrown, the message stays empty and the check below fails.
        try {
            page._handle_dropped_file({path});
        } catch (const QuillaneError& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(path) && message.contains(reason), qPrintable(message));
        // The path is shown even though reading failed, but the editor keeps its text.
        QCOMPARE(page.input_entry->toPlainText(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(page.chapter_editor->toPlainText(), EXISTING);
    }

    void media_files_only_through_the_dialog() {
        ChapterTab page;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(media("video_chapters.mkv"))});
        // The event holds only a pointer to the mime data, so data has to outlive it. Acceptance
        // is stored in the event, hence a second one for the text file.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.open_file_btn, &enter);
        QVERIFY(!enter.isAccepted());
        data.setUrls({QUrl::fromLocalFile(media("chapters.txt"))});
        QDragEnterEvent text_enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                   Qt::NoModifier);
        QApplication::sendEvent(page.open_file_btn, &text_enter);
        QVERIFY(text_enter.isAccepted());
    }

    void media_file_chapters_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("fills");
        QTest::newRow("chapter menu") << media("video_chapters.mkv") << true;
        QTest::newRow("no chapters") << media("audio.aac") << false;
    }

    // A media file chosen in the dialog is inspected; its chapter menu fills the editor.
    void media_file_chapters() {
        QFETCH(QString, file);
        QFETCH(bool, fills);
        ChapterTab page;
        page.chapter_editor->setPlainText(EXISTING);
        QSignalSpy busy(&GSigs(), &GlobalSignals::main_window_set_disabled);
        page._handle_dropped_file({file});
        QCOMPARE(context().last_used_path, QFileInfo(file).absolutePath());
        // Two signals make a full cycle, busy on and then off. QTRY_COMPARE runs the event loop
        // until both have come; reading the editor earlier could find the old text.
        QTRY_COMPARE(busy.count(), 2);
        QCOMPARE(busy.last().first().toBool(), false);
        const QString text = page.chapter_editor->toPlainText();
        if (fills)
            QVERIFY2(text.startsWith(QStringLiteral("CHAPTER01=00:00:00.000\n")), qPrintable(text));
        else
            QCOMPARE(text, EXISTING);
        QCOMPARE(page.input_entry->toPlainText(), file);
    }

    void chapters_from_the_hub() {
        ChapterTab page;
        page.chapter_editor->setPlainText(EXISTING);
        // The page hears the hub without being wired up here. Blank text is ignored, and other
        // text replaces the whole content instead of being appended.
        emit GSigs().chapters_updated(QStringLiteral(" \n\t"));
        QCOMPARE(page.chapter_editor->toPlainText(), EXISTING);
        emit GSigs().chapters_updated(QStringLiteral("CHAPTER01NAME=New"));
        QCOMPARE(page.chapter_editor->toPlainText(), QStringLiteral("CHAPTER01NAME=New"));
    }

    void export_and_reset() {
        ChapterTab page;
        QVERIFY(!page.export_state());
        // Export tests for emptiness, not blankness: three spaces are exported untrimmed, though
        // blank text coming from a file or the hub is dropped.
        page.chapter_editor->setPlainText(QStringLiteral("   "));
        const auto spaces = page.export_state();
        QVERIFY(spaces);
        QCOMPARE(spaces->chapters, QStringLiteral("   "));

        // Filled in by hand, so that the reset has both a path and a tooltip to clear.
        page.input_entry->setPlainText(QStringLiteral("/d/chapters.txt"));
        page.input_entry->setToolTip(QStringLiteral("/d/chapters.txt"));
        page.reset_tab();
        QCOMPARE(page.input_entry->toPlainText(), QString());
        QCOMPARE(page.input_entry->toolTip(), QStringLiteral("Open file..."));
        QCOMPARE(page.chapter_editor->toPlainText(), QString());
        QVERIFY(!page.export_state());
    }
};

QTEST_MAIN(TestChapterTab)
#include "test_chapter_tab.moc"
