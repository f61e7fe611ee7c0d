/*
 * Checks the JSON text kept for track states and tags: how the writer forms it, what JsonReader
 * accepts or rejects, and how the read_stored functions turn it into typed values. Low-level cases
 * go through title_of, which walks one object with the reader; later ones start from literal text
 * or from to_dict and to_stored_json and read the result back. Failures are expected as
 * QuillaneError, with part of the message compared where the wording matters. Several rows spell
 * the same content in different ways, because the readers have a quick path for the writer's own
 * key order and a general one for the rest.
 */
#include "core/queue/stored_track_states.h"
#include "core/storage/json_reader.h"
#include "core/storage/json_writer.h"
#include "core/tags/stored_tags.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace quillane;

namespace {
// Reads the "title" member of the text's one object.
QString title_of(const std::string& json) {
    // The reader is used as a forward cursor: each call consumes the next part of the text, so the
    // calls below must follow the order of the JSON.
    JsonReader r(json);
    QString title;
    r.begin_object();
    std::string_view key;
    while (r.next_key(key)) {
        if (key == "title")
            title = r.read_text();
        else
            r.skip_value();
    }
    // Nothing but white space may follow the object. Without this call the "trailing text" row
    // would be accepted, since the loop ends at the closing brace.
    r.finish();
    return title;
}
} // namespace

class TestStoredJson : public QObject {
    Q_OBJECT
private slots:
    void writer_spacing_and_escapes() {
        nlohmann::ordered_json obj;
        obj["title"] = "Café 😀\n";
        obj["ids"] = {1, nullptr, true};
        obj["empty"] = nlohmann::ordered_json::object();
        // The expected text fixes a space after each colon and comma, members in insertion order,
        // and no space inside an empty object. The quick path in the readers relies on this form.
        QCOMPARE(QString::fromStdString(to_stored_json(obj)),
                 QStringLiteral(
                     "{\"title\": \"Caf\\u00e9 \\ud83d\\ude00\\n\", \"ids\": [1, null, true], "
                     "\"empty\": {}}"));
    }

    void reader_accepts_any_valid_form_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::newRow("stored form") << "{\"title\": \"Main\", \"delay_ms\": 0}"
                                     << "Main";
        QTest::newRow("compact") << "{\"delay_ms\":-4,\"title\":\"Main\"}"
                                 << "Main";
        QTest::newRow("white space") << "\n { \"title\" :\t\"Main\" } \r\n"
                                     << "Main";
        QTest::newRow("escapes") << "{\"title\": \"a\\\"b\\\\c\\/d\\te\\u00e9\"}"
                                 << QString::fromUtf8("a\"b\\c/d\te\u00e9");
        // The two escapes must be joined into one character, not decoded one by one.
        QTest::newRow("surrogate pair")
            << "{\"title\": \"\\ud83d\\ude00!\"}" << QString::fromUtf8("😀!");
        // A high surrogate without its partner does not fail the read. It becomes U+FFFD, and the
        // full stop after it is kept.
        QTest::newRow("lone surrogate")
            << "{\"title\": \"\\ud83d.\"}" << QString::fromUtf8("\uFFFD.");
        QTest::newRow("raw UTF-8")
            << QString::fromUtf8("{\"title\": \"日本\"}") << QString::fromUtf8("日本");
        // The text "}" inside the skipped object must not be taken for its end; a skip that merely
        // counted braces would lose its place here.
        QTest::newRow("nested values skipped") << "{\"x\": {\"a\": [1, 2.5e3, {\"b\": null}], "
                                                  "\"c\": \"}\"}, \"title\": \"T\", \"y\": []}"
                                               << "T";
        QTest::newRow("escaped key") << "{\"ti\\u0074le\": \"T\"}"
                                     << "T";
        // Texts are scanned many bytes at a time: an escape or the closing quote may fall on
        // any byte of a block.
        for (int at = 0; at < 33; ++at) {
            // The two fillers add up to 32 letters, so the special character moves through a text
            // of constant size. At 5, for example, it follows 5 letters and precedes 27.
            const QString before(at, QLatin1Char('a'));
            const QString after(32 - at, QLatin1Char('b'));
            QTest::addRow("escape at byte %d", at)
                << "{\"title\": \"" + before + "\\\"" + after + "\"}" << before + '"' + after;
            // Here the closing quote is what moves: it comes right after the given number of
            // bytes, and 0 gives the empty text.
            QTest::addRow("text of %d bytes", at) << "{\"title\": \"" + before + "\"}" << before;
            // In UTF-8 é takes two bytes, so at 15 it fills bytes 15 and 16 of the text and would
            // straddle the edge of a 16-byte block.
            QTest::addRow("non-ASCII at byte %d", at)
                << "{\"title\": \"" + before + "\u00e9" + after + "\"}"
                << before + u'\u00e9' + after;
        }
        QTest::newRow("long raw UTF-8") << QString::fromUtf8("{\"title\": \"Épisode 12 – Café\"}")
                                        << QString::fromUtf8("Épisode 12 – Café");
    }
    void reader_accepts_any_valid_form() {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QCOMPARE(title_of(json.toStdString()), title);
    }

    void reader_rejects_malformed_json_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("empty") << "";
        QTest::newRow("truncated") << "{\"title\": \"Ma";
        QTest::newRow("no closing brace") << "{\"title\": \"Main\"";
        // The object itself is complete, so this row fails in finish() and not while the members
        // are read.
        QTest::newRow("trailing text") << "{\"title\": \"Main\"} x";
        QTest::newRow("missing comma") << "{\"title\": \"Main\" \"a\": 1}";
        QTest::newRow("trailing comma") << "{\"title\": \"Main\",}";
        QTest::newRow("bad escape") << "{\"title\": \"\\q\"}";
        QTest::newRow("short unicode escape") << "{\"title\": \"\\u12\"}";
        QTest::newRow("raw newline in text") << "{\"title\": \"a\nb\"}";
        // The tab sits after eleven letters, deep enough to show that a scan over many bytes still
        // notices a control character.
        QTest::newRow("raw tab in a long text") << "{\"title\": \"abcdefghijk\tlmnopqrstu\"}";
        QTest::newRow("unterminated long text") << "{\"title\": \"abcdefghijklmnopqrstu";
        // The key is not "title", so this value and the one in the next row reach skip_value;
        // skipping must reject bad tokens too.
        QTest::newRow("bare word") << "{\"a\": yes}";
        QTest::newRow("plus sign") << "{\"a\": +1}";
        QTest::newRow("array, not object") << "[\"title\"]";
    }
    void reader_rejects_malformed_json() {
        QFETCH(QString, json);
        // The conversion to std::string gives UTF-8. Any class derived from QuillaneError passes
        // as well.
        QVERIFY_THROWS_EXCEPTION(QuillaneError, title_of(json.toStdString()));
    }

    void numbers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative") << "-40" << -40.0;
        QTest::newRow("fraction") << "12.5" << 12.5;
        QTest::newRow("exponent") << "25e2" << 2500.0;
        QTest::newRow("negative exponent") << "-7E-1" << -0.7;
        QTest::newRow("fifteen digits") << "123456789012345" << 123456789012345.0;
        // This number is too large for a signed 64-bit integer, so digits cannot simply be
        // gathered in one. The expected value is the literal rounded to the nearest double.
        QTest::newRow("twenty digits") << "12345678901234567890" << 12345678901234567890.0;
        // One above the largest 32-bit int, and ended by a comma rather than by the end of the
        // text.
        QTest::newRow("followed by a comma") << "[2147483648, 1]" << 2147483648.0;
    }
    void numbers() {
        QFETCH(QString, json);
        QFETCH(double, value);
        const std::string text = json.toStdString();
        JsonReader r(text);
        // Most rows are a bare number. For an array the reader first steps to the first element,
        // and the rest is left unread, which is why finish() is not called.
        if (r.peek_kind() == JsonReader::Kind::Array) {
            r.begin_array();
            QVERIFY(r.next_element());
        }
        // QCOMPARE allows a tiny relative difference between doubles, so a value such as -0.7 need
        // not match to the last bit.
        QCOMPARE(r.read_number(), value);
    }
    // Has its own test because -0.0 equals 0.0 in a comparison; only the sign bit tells them
    // apart.
    void negative_zero_keeps_its_sign() {
        JsonReader r("-0");
        QVERIFY(std::signbit(r.read_number()));
        r.finish();
    }

    void states_from_stored_json() {
        // Key order is free and unknown keys are ignored.
        const auto video =
            read_stored_video_state("{\"delay_ms\": -40, \"extra\": [1], \"title\": \"Main\", "
                                    "\"language\": \"jpn\", \"input_file\": \"v.mp4\"}");
        QVERIFY(video);
        QCOMPARE(video->input_file, QStringLiteral("v.mp4"));
        // Languages are compared by address: from_part3 returns a reference, and the same code
        // must lead to the same object.
        QCOMPARE(video->language, &Language::from_part3(QStringLiteral("jpn")));
        QCOMPARE(video->delay_ms, -40);
        // For a single state an empty object means no track, just like null. Inside a list an
        // empty object is an error instead, see bad_states_data.
        QCOMPARE(read_stored_video_state("{}"), std::nullopt);
        QCOMPARE(read_stored_video_state("null"), std::nullopt);

        const auto audio = read_stored_audio_states(
            "[{\"input_file\": \"a\", \"language\": \"\", \"title\": \"\", \"delay_ms\": 0, "
            "\"default\": true, \"track_id\": 3},"
            " {\"input_file\": \"b\", \"language\": null, \"title\": \"\", \"delay_ms\": 5, "
            "\"default\": false, \"track_id\": null}]");
        QCOMPARE(audio.size(), 2u);
        // An empty language text is read as no language, not as an unknown code.
        QCOMPARE(audio[0].language, nullptr);
        QCOMPARE(audio[0].track_id, 3);
        QVERIFY(audio[0].default_);
        QCOMPARE(audio[1].track_id, std::nullopt);
        QVERIFY(read_stored_subtitle_states("[]").empty());

        const auto chapters =
            read_stored_chapter_state("{\"chapters\": \"CHAPTER01=00:00:00.000\\n\"}");
        QCOMPARE(chapters->chapters, QStringLiteral("CHAPTER01=00:00:00.000\n"));
        // The object is present, so there is a state; just its chapters are absent. This differs
        // from "{}" for a video, which gives no state at all.
        QCOMPARE(read_stored_chapter_state("{\"chapters\": null}")->chapters, std::nullopt);
    }

    // Rows written before the flag existed load as not hearing impaired; the key is written
    // only when set, and read back in place or anywhere in the object.
    void hearing_impaired_is_an_optional_key() {
        const std::string old_row = "[{\"input_file\": \"s.srt\", \"language\": \"eng\", "
                                    "\"title\": \"\", \"default\": false, \"forced\": false, "
                                    "\"track_id\": null}]";
        QVERIFY(!read_stored_subtitle_states(old_row).at(0).hearing_impaired);
        SubtitleState state{.input_file = QStringLiteral("s.srt"),
                            .language = &Language::from_part3(QStringLiteral("eng"))};
        // The flag is still false here, so the key must be missing from the text altogether, not
        // written as false.
        QCOMPARE(QString::fromStdString(to_stored_json(state.to_dict())).contains(u"hearing"),
                 false);
        state.hearing_impaired = true;
        // The subtitle reader takes a list, so the single object is wrapped in brackets.
        const std::string written = "[" + to_stored_json(state.to_dict()) + "]";
        // The key comes last, after track_id, so the keys before it keep the places they have in
        // older rows.
        QVERIFY(QString::fromStdString(written).endsWith(
            u"\"track_id\": null, \"hearing_impaired\": true}]"));
        QVERIFY(read_stored_subtitle_states(written).at(0).hearing_impaired);
        QVERIFY(read_stored_subtitle_states("[{\"hearing_impaired\": true, \"input_file\": "
                                            "\"s\", \"language\": null, \"title\": \"\", "
                                            "\"default\": false, \"forced\": false, "
                                            "\"track_id\": 2}]")
                    .at(0)
                    .hearing_impaired);
    }

    // Keys in the writer's order are matched in place; any other form takes the general path,
    // from the first key that differs.
    void video_state_forms_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("delay");
        QTest::newRow("stored order")
            << R"({"input_file": "v", "language": "jpn", "title": "T", "delay_ms": 5})"
            << "T" << 5;
        // input_file matches in place, then delay_ms appears where language was due. The general
        // path must carry on from there and keep what has already been read.
        QTest::newRow("order broken half-way")
            << R"({"input_file": "v", "delay_ms": 5, "language": "jpn", "title": "T"})"
            << "T" << 5;
        // "titles" begins like the expected "title", so a match on the prefix alone would store
        // "X". The whole key has to differ and be skipped as unknown.
        QTest::newRow("longer key with a known prefix")
            << R"({"input_file": "v", "language": "jpn", "titles": "X", "title": "T", "delay_ms": 5})"
            << "T" << 5;
        // All keys have been matched once when delay_ms turns up again; 7 must then replace 5.
        QTest::newRow("repeated key, the last wins")
            << R"({"input_file": "v", "language": "jpn", "title": "T", "delay_ms": 5, "delay_ms": 7})"
            << "T" << 7;
        QTest::newRow("no space after a colon")
            << R"({"input_file": "v", "language":"jpn", "title": "T", "delay_ms": 5})"
            << "T" << 5;
        QTest::newRow("escaped key in place")
            << R"({"input_file": "v", "language": "jpn", "titl\u0065": "T", "delay_ms": 5})"
            << "T" << 5;
    }
    void video_state_forms() {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(int, delay);
        const auto video = read_stored_video_state(json.toStdString());
        QVERIFY(video);
        QCOMPARE(video->input_file, QStringLiteral("v"));
        QCOMPARE(video->language, &Language::from_part3(QStringLiteral("jpn")));
        QCOMPARE(video->title, title);
        QCOMPARE(video->delay_ms, delay);
    }

    void whole_numbers_read_back_over_the_whole_int_range() {
        // Both ends count: the negative one has no positive counterpart in an int, so a reader
        // that parsed the digits first and negated afterwards could overflow.
        for (const int n : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
            // The number is used twice, as the delay and as the track id, since the one is a plain
            // int and the other may be absent.
            const AudioState written{QStringLiteral("a"), nullptr, QString(), n, false, n};
            const auto read = read_stored_audio_states(
                to_stored_json(nlohmann::ordered_json::array({written.to_dict()})));
            QCOMPARE(read.size(), 1u);
            QCOMPARE(read[0].delay_ms, n);
            QCOMPARE(read[0].track_id, n);
        }
    }

    // Titles read before are handed out again: each read still gets its own text, whether the
    // title was seen, forgotten since, or differs from one seen in a single byte.
    void repeated_titles_read_back_equal() {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 10; ++i) {
                // Because 7 and 10 share no factor, each round visits all ten titles once, and the
                // round shifts the start: 0, 7, 4, 1 and so on, then 1, 8, 5, 2. The titles differ
                // in their last digit alone.
                const QString title = QStringLiteral("Title %1").arg((i * 7 + round) % 10);
                const AudioState written{QStringLiteral("a"), nullptr, title, 0, false, {}};
                const auto read = read_stored_audio_states(
                    to_stored_json(nlohmann::ordered_json::array({written.to_dict()})));
                QCOMPARE(read[0].title, title);
            }
        }
        // The same title in two spellings, escaped and raw, must give equal text although the
        // stored bytes differ. The title also comes first here, out of the writer's order.
        for (const char* json : {R"({"title": "Caf\u00e9", "input_file": "", "language": null,
                                   "delay_ms": 0})",
                                 R"({"title": "Café", "input_file": "", "language": null,
                                   "delay_ms": 0})"})
            QCOMPARE(read_stored_video_state(json)->title, QString::fromUtf8("Café"));
    }

    void bad_states_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing key") << "[{\"input_file\": \"s\", \"language\": null, \"title\": "
                                        "\"\", \"default\": false, \"track_id\": null}]"
                                     << "missing the key 'forced'";
        QTest::newRow("text where a flag belongs")
            << "[{\"input_file\": \"s\", \"language\": null, \"title\": \"\", \"default\": \"no\", "
               "\"forced\": false, \"track_id\": null}]"
            << "'default' is not true or false";
        // A double could hold 1.5, so the reader has to check for a whole number rather than cut
        // the fraction off.
        QTest::newRow("fraction as track id")
            << "[{\"input_file\": \"s\", \"language\": null, \"title\": \"\", \"default\": false, "
               "\"forced\": false, \"track_id\": 1.5}]"
            << "'track_id' is not a whole number";
        // One above the int maximum of 2147483647, which still reads back in the range test. It
        // must be refused and not wrap to a negative id.
        QTest::newRow("track id beyond int")
            << "[{\"input_file\": \"s\", \"language\": null, \"title\": \"\", \"default\": false, "
               "\"forced\": false, \"track_id\": 2147483648}]"
            << "'track_id' is not a whole number";
        // The message has to contain the unknown code itself, so that the bad value can be found.
        QTest::newRow("unknown language")
            << "[{\"input_file\": \"s\", \"language\": \"zzq\", \"title\": \"\", \"default\": "
               "false, \"forced\": false, \"track_id\": null}]"
            << "zzq";
        // Which key is named first is left open, so the expected message stops before the name.
        QTest::newRow("empty object in a list") << "[{}]"
                                                << "missing the key";
    }
    void bad_states() {
        QFETCH(QString, json);
        QFETCH(QString, message);
        try {
            read_stored_subtitle_states(json.toStdString());
            // Reached when nothing was thrown. QFAIL records the failure and returns, so a reader
            // that accepts the text cannot pass.
            QFAIL("no error");
        } catch (const QuillaneError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // Tags are read leniently (a later version may add fields), but a value of the wrong kind
    // is an error like any other.
    void stored_tags_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title"); // "-" for absent tags
        QTest::addColumn<int>("season");    // -1 for none
        QTest::addColumn<QString>("error");
        // Both null and an empty object mean that no tags are stored, in contrast to an object
        // with at least one known key.
        QTest::newRow("null") << "null"
                              << "-" << -1 << "";
        QTest::newRow("empty") << "{}"
                               << "-" << -1 << "";
        QTest::newRow("round trip") << QString::fromStdString(to_stored_json(
                                           JobTags{.title = "T\u00e9", .season = 2}.to_dict()))
                                    << QString::fromUtf8("T\u00e9") << 2 << "";
        QTest::newRow("unknown keys, any order, missing ones")
            << R"({"later": [1, {"x": 2}], "season": 3, "title": "A"})"
            << "A" << 3 << "";
        // Only the title is present, so the season stays without a value and is shown as -1.
        QTest::newRow("escaped key") << R"({"titl\u0065": "E"})"
                                     << "E" << -1 << "";
        QTest::newRow("fraction") << R"({"season": 1.5})"
                                  << "" << -1 << "'season' is not a whole number";
        QTest::newRow("number as text") << R"({"title": 5})"
                                        << "" << -1 << "'title' is not text";
        QTest::newRow("unknown kind") << R"({"media_kind": "podcast"})"
                                      << "" << -1 << "Unknown stored media kind 'podcast'";
        // The closing brace is missing. The error column is empty because the wording is not fixed
        // here; stored_tags recognises the row by its name.
        QTest::newRow("malformed") << R"({"title": "A")"
                                   << "" << -1 << "";
    }
    void stored_tags() {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(int, season);
        QFETCH(QString, error);
        const bool malformed = QString(QTest::currentDataTag()) == "malformed";
        try {
            const std::optional<JobTags> tags = read_stored_tags(json.toStdString());
            // Getting here means that nothing was thrown, which is right just for rows that expect
            // no error.
            QVERIFY2(error.isEmpty() && !malformed, "no error");
            // "-" keeps absent tags apart from tags that are present with an empty title.
            QCOMPARE(tags ? tags->title : QStringLiteral("-"), title);
            QCOMPARE(tags && tags->season ? *tags->season : -1, season);
        } catch (const QuillaneError& e) {
            // Every text contains the empty text, so this check alone would let an unexpected
            // error pass on a good row. The next line catches that by demanding an expected
            // message.
            QVERIFY2(malformed || e.message().contains(error), qPrintable(e.message()));
            QVERIFY(malformed || !error.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestStoredJson)
#include "test_stored_json.moc"
