// The Tags page: filled from what lies beside a taken video, with where each value came from;
// the user's changes and cover choice are what the job gets.
#include "frontend_desktop/navigation/tabs/tags_tab.h"

#include "support/modal_answers.h"
#include "support/page_test_setup.h"
#include "support/test_files.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

class TestTagsTab : public QObject {
    Q_OBJECT
    QTemporaryDir _tmp;

    // Some Show/tvshow.nfo, Some Show/Season 01/poster.png and the episode's video beside it.
    QString season_with_show_nfo() {
        const QString show = _tmp.filePath(QStringLiteral("Some Show"));
        write_file(show + "/tvshow.nfo", "<tvshow><title>Some Show</title><genre>Drama</genre>"
                                         "<studio>Channel 9</studio></tvshow>");
        QImage poster(40, 60, QImage::Format_RGB32);
        poster.fill(Qt::darkBlue);
        QDir().mkpath(show + "/Season 01");
        // A PNG under a .jpg name: the content decides.
        poster.save(show + "/Season 01/poster.jpg", "PNG");
        const QString video = show + "/Season 01/Some Show - S01E03 - The Long Night.avi";
        write_file(video, "not read here");
        return video;
    }

private slots:
    void initTestCase() { prepare_page_test(); }

    void taken_video_fills_fields_with_their_sources() {
        const QString video = season_with_show_nfo();
        TagsTab page;
        page.fill_from_video(video, MediaInfoReport{});

        QCOMPARE(page.media_kind_combo->currentText(), QStringLiteral("TV episode"));
        QCOMPARE(page.title_entry->text(), QStringLiteral("The Long Night"));
        QCOMPARE(page.show_entry->text(), QStringLiteral("Some Show"));
        QCOMPARE(page.season_entry->text(), QStringLiteral("1"));
        QCOMPARE(page.episode_entry->text(), QStringLiteral("3"));
        QCOMPARE(page.genre_entry->text(), QStringLiteral("Drama"));
        QCOMPARE(page.network_entry->text(), QStringLiteral("Channel 9"));
        QVERIFY(page.cover_thumbnail->pixmap().width() > 0);
        QCOMPARE(page.hint(TagField::Genre)->text(), QStringLiteral("(from tvshow.nfo)"));
        QVERIFY(!page.hint(TagField::Genre)->isHidden());
        QVERIFY(page.hint(TagField::Title)->text().startsWith(QLatin1String("(from ")));
        QVERIFY(page.hint(TagField::Date)->isHidden());

        // The job gets what the fill gave, field by field.
        const std::optional<JobTags> exported = page.export_tags();
        QVERIFY(exported);
        QVERIFY(*exported == fill_tags(video, nullptr).tags);

        // A changed value is the user's: its hint goes, the job takes the new text.
        page.genre_entry->setFocus();
        page.genre_entry->selectAll();
        QTest::keyClicks(page.genre_entry, QStringLiteral("Crime"));
        QVERIFY(page.hint(TagField::Genre)->isHidden());
        QCOMPARE(page.export_tags()->genre, QStringLiteral("Crime"));
        QVERIFY(!page.hint(TagField::Network)->isHidden());

        page.remove_cover_btn->click();
        QVERIFY(page.export_tags()->cover_path.isEmpty());
        QVERIFY(!page.remove_cover_btn->isEnabled());

        page.reset_tab();
        QVERIFY(!page.export_tags());
        QVERIFY(page.hint(TagField::Network)->isHidden());
    }

    // A stored job's tags come back as they were, without hints; values with line breaks and
    // characters outside ASCII survive the fields.
    void loaded_tags_round_trip() {
        JobTags tags;
        tags.media_kind = MediaKind::Movie;
        tags.title = QString::fromUtf8("Amélie: Le Film");
        tags.season = 0;
        tags.date = QStringLiteral("2001");
        tags.long_description = QStringLiteral("First line.\nSecond = line: with colon.");
        TagsTab page;
        page.load_tags(tags);
        QVERIFY(page.export_tags() == tags);
        QVERIFY(page.hint(TagField::Title)->isHidden());
        page.load_tags(std::nullopt);
        QVERIFY(!page.export_tags());
    }

    // A file that is no picture is refused with its reason, and the cover stays.
    void cover_that_is_no_image_is_refused() {
        const QString picture = _tmp.filePath(QStringLiteral("good.png"));
        QImage(8, 8, QImage::Format_RGB32).save(picture, "PNG");
        const QString text = _tmp.filePath(QStringLiteral("fake.jpg"));
        write_file(text, "plain text, not a JPEG");
        TagsTab page;
        page.set_cover(picture);
        QCOMPARE(page.export_tags()->cover_path, picture);

        QString shown;
        ModalAnswers answers;
        answers.then([&shown](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        });
        page.set_cover(text);
        QVERIFY(shown.startsWith(QLatin1String("Cannot Use Cover|")));
        QVERIFY(shown.contains(QLatin1String("not a JPEG or PNG image")));
        QCOMPARE(page.export_tags()->cover_path, picture);
    }
};

QTEST_MAIN(TestTagsTab)
#include "test_tags_tab.moc"
