/*
 * Checks a mux job as plain data: the state a new one starts in, what copying and moving do to its
 * tags, and the texts it and its parts turn into. Exact strings are compared for the JSON form, so
 * a changed key order fails as surely as a changed value. The timestamp rows form a sequence,
 * because parsing a date may depend on the one parsed just before; keep their order when adding
 * rows.
 */
#include "core/payloads/mux_job.h"
#include "core/storage/timestamp.h"

#include <QTest>

using namespace quillane;

class TestJobModel : public QObject {
    Q_OBJECT
private slots:
    void fresh_job_defaults() {
        // Taken before the jobs are built, so a created_at earlier than this can't come from the
        // clock at construction. The test asks for "not earlier" because the clock may have moved
        // on.
        const LocalDateTime before = LocalDateTime::now();
        const MuxJob a;
        const MuxJob b;
        QCOMPARE(a.status, JobStatus::QUEUED);
        QCOMPARE(a.progress, 0.0);
        QVERIFY(!a.error_message);
        QVERIFY(!a.video && !a.chapters && a.audio_tracks.empty() && a.subtitle_tracks.empty());
        QVERIFY(!a.tags);
        QCOMPARE(a.output_file, QStringLiteral("output.mp4"));
        QVERIFY(!(a.created_at < before));
        QVERIFY(!a.started_at && !a.completed_at);
        QVERIFY(a.job_id != b.job_id);
        // The id is a random UUID written without braces: 32 hex digits and 4 hyphens make 36
        // characters, in lower case.
        QCOMPARE(a.job_id.version(), QUuid::Random);
        QCOMPARE(a.id_text().size(), 36);
        QCOMPARE(a.id_text(), a.id_text().toLower());
    }

    // The queue hands out copies of its jobs: a copy's tags, changed or dropped, leave the
    // original's alone (they are held apart from the job, not shared with it).
    void copied_tags_are_the_copys_own() {
        MuxJob original;
        original.tags = JobTags{.media_kind = MediaKind::Movie, .title = "Feature"};
        MuxJob copy = original;
        QVERIFY(copy.tags == original.tags);
        copy.tags->title = QStringLiteral("Changed");
        QCOMPARE(original.tags->title, QStringLiteral("Feature"));
        QVERIFY(!(copy.tags == original.tags));
        // Assigning a fresh job empties the copy's tags while the original keeps its own; the copy
        // is then filled again so that the move below has tags to carry.
        copy = MuxJob{};
        QVERIFY(!copy.tags && original.tags);
        copy = original;
        MuxJob moved = std::move(copy);
        QCOMPARE(moved.tags->title, QStringLiteral("Feature"));
        // The tags member also converts to a std::optional holding an equal value, for callers
        // that want that type.
        const std::optional<JobTags> as_optional = moved.tags;
        QVERIFY(as_optional && *as_optional == *original.tags);
    }

    void to_dict_key_order_and_values() {
        // The audio state holds a pointer to the language, so the address of the looked-up entry
        // is passed, not a copy.
        const Language& eng = Language::from_part3(u"eng");
        const AudioState audio{
            QStringLiteral("/m/a.aac"), &eng, QStringLiteral("Main"), -40, true, 2};
        QCOMPARE(QString::fromStdString(audio.to_dict().dump()),
                 QStringLiteral(R"({"input_file":"/m/a.aac","language":"eng","title":"Main",)"
                                R"("delay_ms":-40,"default":true,"track_id":2})"));
        // With just a file given, language and track_id are written as null, the title as an empty
        // string and the flags as false; no key is left out.
        const SubtitleState sub{QStringLiteral("s.srt")};
        QCOMPARE(QString::fromStdString(sub.to_dict().dump()),
                 QStringLiteral(R"({"input_file":"s.srt","language":null,"title":"",)"
                                R"("default":false,"forced":false,"track_id":null})"));
        // A video has no track_id or flags in its dictionary, unlike the audio and subtitle
        // states.
        const VideoState video{QStringLiteral("v.mp4")};
        QCOMPARE(
            QString::fromStdString(video.to_dict().dump()),
            QStringLiteral(R"({"input_file":"v.mp4","language":null,"title":"","delay_ms":0})"));
        QCOMPARE(QString::fromStdString(ChapterState{}.to_dict().dump()),
                 QStringLiteral(R"({"chapters":null})"));
    }

    void timestamp_text_round_trip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole seconds") << "2025-03-04T15:06:07" << true;
        QTest::newRow("microseconds") << "2025-03-04T15:06:07.000042" << true;
        QTest::newRow("no T") << "2025-03-04 15:06:07" << false;
        QTest::newRow("bad month") << "2025-13-04T15:06:07" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("half a second") << "2025-03-04T15:06:07.5" << true;
        // Six fraction digits, a microsecond, are the finest accepted; a seventh is refused, not
        // rounded.
        QTest::newRow("seven digits") << "2025-03-04T15:06:07.0000042" << false;
        // The last character is an Arabic-Indic seven, which Unicode counts as a digit, so a check
        // by Unicode class would let it through.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("2025-03-04T15:06:0٧") << false;
        // A date read just before is not converted again: these follow one.
        QTest::newRow("same date again") << "2025-03-04T23:59:59" << true;
        QTest::newRow("next day") << "2025-03-05T00:00:00" << true;
        // The date equals that of the row before, so a remembered date must not make the parser
        // skip checking the time: hour 24 is refused.
        QTest::newRow("same date, bad hour") << "2025-03-05T24:00:00" << false;
        QTest::newRow("leap second") << "2025-03-05T23:59:60" << false;
        QTest::newRow("bad minute") << "2025-03-05T23:60:00" << false;
        QTest::newRow("same date, bad digit") << "2025-03-05T1x:00:00" << false;
        QTest::newRow("leap day") << "2024-02-29T12:00:00" << true;
        // 2025 is not a leap year, so 29 February, valid for 2024 in the row above, is refused
        // here.
        QTest::newRow("no leap day") << "2025-02-29T12:00:00" << false;
        // QDate has no year 0, so the well-formed text still names no date.
        QTest::newRow("year zero") << "0000-01-01T00:00:00" << false;
    }
    void timestamp_text_round_trip() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto t = LocalDateTime::parse(text);
        QCOMPARE(bool(t), valid);
        // The stored bytes read the same, without a QString.
        QCOMPARE(LocalDateTime::parse(std::string_view(text.toStdString())), t);
        // A one-digit fraction is accepted on reading, but its text is not expected back
        // unchanged, so that row stops at the parse.
        if (t && !text.endsWith(QLatin1String(".5")))
            QCOMPARE(t->to_text(), text);
    }

    void text_form_lists_fields() {
        MuxJob job;
        job.video = VideoState{QStringLiteral("in.mkv")};
        const QString text = job.to_text();
        // Each key doubles as the failure message, so a failing run names the missing field. An
        // empty list is written as [] and an unset value as None.
        for (const char* key : {"job_id=", "video=", "audio_tracks=[]", "chapters=None",
                                "output_file=output.mp4", "status=QUEUED", "completed_at=None"})
            QVERIFY2(text.contains(QLatin1String(key)), key);
        QVERIFY(text.contains(QLatin1String("in.mkv")));
    }
};

QTEST_GUILESS_MAIN(TestJobModel)
#include "test_job_model.moc"
