// The messages between a second start and the running window: whole ones are read whatever
// pieces they come in; anything else is refused as soon as it shows, before more of it is kept.
#include "instance/instance_message.h"

#include <QTest>
#include <QtEndian>

using namespace quillane;

using Messages = QList<QStringList>;

namespace {
// Four bytes of magic, then the body's length with the highest byte first: a body of 6 bytes gives
// QLN1 00 00 00 06. The magic must be four bytes long, as the length is written at offset 4.
QByteArray header(QByteArrayView magic, quint32 length) {
    QByteArray bytes = magic.toByteArray();
    bytes.resize(8);
    qToBigEndian(length, bytes.data() + 4);
    return bytes;
}

// Magic and length are right here, so a refusal of such a message can come only from its body.
QByteArray frame(const QByteArray& body) {
    return header("QLN1", quint32(body.size())) + body;
}

struct Fed {
    Messages messages;
    // Stays Incomplete when no bytes are fed at all, as with a cut at 0.
    MessageReader::Read last = MessageReader::Read::Incomplete;
    qsizetype broken_after = -1; // bytes given when Broken first came
};

// Feeds `bytes` in pieces of `piece` bytes, as reads from a socket would bring them.
Fed feed(const QByteArray& bytes, qsizetype piece) {
    MessageReader reader;
    Fed fed;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype size = std::min(piece, bytes.size() - at);
        QByteArrayView rest = QByteArrayView(bytes).sliced(at, size);
        // take() moves the view past what it has used, so a piece that holds the end of one
        // message and the start of the next goes round again. The files are fetched right after
        // Complete, before the next take().
        while (!rest.isEmpty()) {
            fed.last = reader.take(rest);
            if (fed.last == MessageReader::Read::Complete)
                fed.messages.append(reader.files());
            if (fed.last == MessageReader::Read::Broken) {
                // Counts what the reader has used and not what was offered: a piece of 3 bytes at
                // offset 6 with 1 byte left over gives 6 + 3 - 1 = 8.
                fed.broken_after = at + size - rest.size();
                return fed;
            }
        }
    }
    return fed;
}
} // namespace

class TestInstanceMessage : public QObject {
    Q_OBJECT
private slots:
    void whole_messages_in_any_pieces_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Messages>("expected");
        const QStringList unicode{QString::fromUtf8("/m/ü ñ.srt"),
                                  QString::fromUtf8("/m/日本.ass")};
        QTest::newRow("one file") << files_messages({"/m/a.mp4"}).join() << Messages{{"/m/a.mp4"}};
        // One message with an empty list of files, which is not the same as no message.
        QTest::newRow("no files: come forward") << files_messages({}).join() << Messages{{}};
        QTest::newRow("names beyond ASCII") << files_messages(unicode).join() << Messages{unicode};
        QTest::newRow("two messages back to back")
            << files_messages({"/a"}).join() + files_messages({}).join() << Messages{{"/a"}, {}};
    }

    // Cut at every byte, each cut fed in pieces of every size: nothing is read before the
    // message is whole, and all of it once it is.
    void whole_messages_in_any_pieces() {
        QFETCH(QByteArray, bytes);
        QFETCH(Messages, expected);
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            const QByteArray given = bytes.left(cut);
            // At least one round runs even for a cut at 0, where there is nothing to feed.
            for (qsizetype piece = 1; piece <= std::max<qsizetype>(1, cut); ++piece) {
                const Fed fed = feed(given, piece);
                QCOMPARE(fed.broken_after, -1);
                if (cut == bytes.size()) {
                    QCOMPARE(fed.messages, expected);
                    QCOMPARE(fed.last, MessageReader::Read::Complete);
                } else {
                    // A cut inside the second of two messages still gives the first, so what has
                    // been read must be the start of what is expected, and shorter.
                    QVERIFY(fed.messages.size() < expected.size());
                    QCOMPARE(fed.messages, expected.first(fed.messages.size()));
                }
            }
        }
    }

    void refused_as_soon_as_it_shows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("refused_by"); // bytes read at most before the refusal
        QTest::addColumn<int>("messages_before");
        // The length is given because the text holds NULs, at which a plain C string would end;
        // every name in a body ends with one.
        const QByteArray two_names = frame(QByteArray("/a\0/b\0", 6));
        QTest::newRow("another format") << header("QLN2", 0) << qsizetype(8) << 0;
        QTest::newRow("junk") << QByteArray("GET / HTTP/1.1\r\n\r\n") << qsizetype(8) << 0;
        // Only two bytes of the body are there, so the refusal at 8 must come from the length in
        // the header, without waiting for the rest.
        QTest::newRow("a huge length") << header("QLN1", 0xFFFFFFF0) + "/a" << qsizetype(8) << 0;
        QTest::newRow("one byte over the limit")
            << header("QLN1", quint32(MAX_MESSAGE_BYTES) + 1) << qsizetype(8) << 0;
        // The limits in these rows are the 8 header bytes plus the body: 8 + 6 = 14 here, 8 + 4 =
        // 12 for the empty name and 8 + 8 = 16 for the bad UTF-8.
        QTest::newRow("a name not ended") << frame("/a.mp4") << qsizetype(14) << 0;
        QTest::newRow("an empty name") << frame(QByteArray("/a\0\0", 4)) << qsizetype(12) << 0;
        QTest::newRow("a name not in UTF-8")
            << frame(QByteArray("/\xff\xfe.srt\0", 8)) << qsizetype(16) << 0;
        QTest::newRow("one name over the limit")
            << frame(QByteArray("a\0", 2).repeated(MAX_MESSAGE_FILES + 1))
            << qsizetype(8 + 2 * (MAX_MESSAGE_FILES + 1)) << 0;
        // The first message takes 8 + 6 = 14 bytes and is still delivered; the junk has to be
        // refused within the next header, by byte 22.
        QTest::newRow("junk after a message")
            << two_names + "junk and more" << two_names.size() + 8 << 1;
    }

    void refused_as_soon_as_it_shows() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, refused_by);
        QFETCH(int, messages_before);
        // Pieces of 3 do not divide the 8 header bytes evenly, so one piece straddles header and
        // body.
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), bytes.size()}) {
            const Fed fed = feed(bytes, piece);
            QCOMPARE(fed.last, MessageReader::Read::Broken);
            QVERIFY2(fed.broken_after <= refused_by, qPrintable(QString::number(fed.broken_after)));
            QCOMPARE(fed.messages.size(), messages_before);
        }
        // Once refused, always.
        MessageReader reader;
        QByteArrayView all(bytes);
        while (!all.isEmpty() && reader.take(all) != MessageReader::Read::Broken) {
        }
        QByteArrayView good(files_messages({"/a"}).first());
        QCOMPARE(reader.take(good), MessageReader::Read::Broken);
    }

    void files_split_by_the_limits_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("messages");
        QStringList many;
        // Two full messages and one name over, hence three messages in that row.
        for (int i = 0; i < 2 * MAX_MESSAGE_FILES + 1; ++i)
            many.append(QStringLiteral("/m/%1.srt").arg(i));
        QTest::newRow("as many names as a message takes")
            << many.first(MAX_MESSAGE_FILES) << many.first(MAX_MESSAGE_FILES) << 1;
        QTest::newRow("more names than a message takes") << many << many << 3;
        QStringList long_names;
        // With its number and closing NUL each name takes 4003 to 4005 bytes, about 2.4 million
        // for all 600, which has to be spread over three messages.
        const QString long_name = QLatin1Char('/') + QString(4000, QLatin1Char('x'));
        for (int i = 0; i < 600; ++i)
            long_names.append(long_name + QString::number(i));
        QTest::newRow("more bytes than a message takes") << long_names << long_names << 3;
        // A name ends at a NUL, so neither an empty name nor one with a NUL inside could be
        // carried. The given length of 4 keeps the NUL in the test string.
        QTest::newRow("names no message carries are left out")
            << QStringList{"/a", "", QString::fromUtf8("/b\0c", 4), "/d"} << QStringList{"/a", "/d"}
            << 1;
    }

    // A second start given more files than one message takes sends them all, in order.
    void files_split_by_the_limits() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QFETCH(int, messages);
        const QList<QByteArray> sent = files_messages(files);
        QCOMPARE(sent.size(), messages);
        QStringList read;
        for (const QByteArray& message : sent) {
            QVERIFY(message.size() <= 8 + MAX_MESSAGE_BYTES);
            // A new reader for each message shows that every one can be read without those before
            // it, and the empty view below that its length covers it exactly.
            MessageReader reader;
            QByteArrayView bytes(message);
            QCOMPARE(reader.take(bytes), MessageReader::Read::Complete);
            QVERIFY(bytes.isEmpty());
            read += reader.files();
        }
        QCOMPARE(read, expected);
    }
};

// No application object is made, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestInstanceMessage)
#include "test_instance_message.moc"
