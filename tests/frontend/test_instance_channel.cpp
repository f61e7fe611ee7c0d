// The single-instance channel. Built twice: against the application's own channel and against
// the one on Qt's local sockets (used where the own one is not), which also shows that the two
// speak the same message.

#include "instance/instance_channel.h"
#include "instance/instance_message.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <future>
#include <sys/stat.h>

using namespace quillane;

namespace {
// A second start's hand-over, on a thread of its own while this one runs the server's loop.
std::future<bool> hand_over_in_background(const QString& socket, const QStringList& files) {
    return std::async(std::launch::async,
                      [socket, files] { return hand_over_to_running_instance(socket, files); });
}
} // namespace

class TestInstanceChannel : public QObject {
    Q_OBJECT

    // A peer that sends `bytes` as they are, in two pieces with the event loop between them.
    static void send_raw(QLocalSocket& peer, const QString& socket, const QByteArray& bytes) {
        peer.connectToServer(socket);
        QVERIFY(peer.waitForConnected(1000));
        const qsizetype half = bytes.size() / 2;
        peer.write(bytes.left(half));
        QVERIFY(peer.waitForBytesWritten(1000));
        QTest::qWait(20);
        peer.write(bytes.mid(half));
        QVERIFY(peer.waitForBytesWritten(1000));
    }

private slots:
    void second_start_hands_files_over() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        QVERIFY(!hand_over_to_running_instance(socket, {"/m/a.mp4"}, 200));

        InstanceServer running;
        QVERIFY(running.listen(socket));
        InstanceServer second;
        QVERIFY(!second.listen(socket)); // one window per user
        QSignalSpy received(&running, &InstanceServer::files_received);
        const QStringList files{"/m/a b.mp4", QString::fromUtf8("/m/ü.srt")};
        // The second start waits for the answer; the running one answers from its event loop.
        auto handed = hand_over_in_background(socket, files);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), files);
        QVERIFY(handed.get());
    }

    void socket_left_behind_is_replaced() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        {
            QFile stale(socket); // what an instance that was killed leaves in the folder
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        InstanceServer running;
        QVERIFY(running.listen(socket));
        QSignalSpy received(&running, &InstanceServer::files_received);
        auto handed = hand_over_in_background(socket, {"/m/a.srt"});
        QTRY_COMPARE(received.size(), 1);
        QVERIFY(handed.get());
    }

    // Only the user may reach the socket; it goes with the instance.
    void socket_is_the_users_own_and_goes_with_the_instance() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        {
            InstanceServer running;
            QVERIFY(running.listen(socket));
            struct stat file;
            QCOMPARE(::stat(QFile::encodeName(socket).constData(), &file), 0);
            QVERIFY(S_ISSOCK(file.st_mode));
            QCOMPARE(file.st_mode & (S_IRWXG | S_IRWXO), 0u);
        }
        QVERIFY(!QFileInfo::exists(socket));
        InstanceServer next;
        QVERIFY(next.listen(socket));
    }

    // A message in pieces is taken whole; a broken one is dropped and the channel goes on.
    void messages_in_pieces_and_broken_ones() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        InstanceServer running;
        QVERIFY(running.listen(socket));
        QSignalSpy received(&running, &InstanceServer::files_received);

        QLocalSocket pieces;
        const QStringList files{"/m/long " + QString(300, QLatin1Char('x')) + ".mkv", "/m/b.ac3"};
        send_raw(pieces, socket, files_messages(files).join() + HAND_OVER_CONFIRMED);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), files);
        QTRY_VERIFY(pieces.bytesAvailable() > 0);
        QCOMPARE(pieces.read(1), QByteArray(1, FILES_TAKEN));

        QLocalSocket broken;
        // No message of any kind.
        send_raw(broken, socket, QByteArray::fromHex("00000001000000031234"));
        QTRY_COMPARE(broken.state(), QLocalSocket::UnconnectedState); // dropped
        QCOMPARE(received.size(), 1);
        auto handed = hand_over_in_background(socket, {"/m/c.srt"});
        QTRY_COMPARE(received.size(), 2);
        QVERIFY(handed.get());
    }

    // A start without files asks the running window to come forward: an empty list arrives.
    void second_start_without_files_is_heard() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        InstanceServer running;
        QVERIFY(running.listen(socket));
        QSignalSpy received(&running, &InstanceServer::files_received);
        auto handed = hand_over_in_background(socket, QStringList());
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList());
        QVERIFY(handed.get());
    }

    // More files than one message takes all arrive, in order.
    void many_files_are_handed_over_whole() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        InstanceServer running;
        QVERIFY(running.listen(socket));
        QSignalSpy received(&running, &InstanceServer::files_received);
        QStringList files;
        for (int i = 0; i < 3 * MAX_MESSAGE_FILES; ++i)
            files.append(QStringLiteral("/m/track %1.srt").arg(i));
        auto handed = hand_over_in_background(socket, files);
        QTRY_COMPARE(received.size(), 3);
        QStringList arrived;
        for (const QList<QVariant>& signal : received)
            arrived += signal.first().toStringList();
        QCOMPARE(arrived, files);
        QVERIFY(handed.get());
    }

    // A second start that gave up waiting (the running window was busy past its time) opens
    // its own window: what it had sent must not open there as well once the running one reads
    // it. Only a hand-over the sender confirmed in time opens files.
    void what_a_sender_gave_up_on_is_dropped() {
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        InstanceServer running;
        QVERIFY(running.listen(socket));
        QSignalSpy received(&running, &InstanceServer::files_received);
        // This thread runs no events while the sender waits: the running window is busy.
        auto gave_up = std::async(std::launch::async, [socket] {
            return hand_over_to_running_instance(socket, {"/m/twice.mp4"}, 300);
        });
        QVERIFY(!gave_up.get());
        auto handed = hand_over_in_background(socket, {"/m/once.mp4"});
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList{"/m/once.mp4"});
        QVERIFY(handed.get());
        QTest::qWait(50);
        QCOMPARE(received.size(), 1);
    }

    void what_is_no_message_is_dropped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("taken"); // messages taken before the connection is dropped
        auto header = [](QByteArrayView magic, quint32 length) {
            QByteArray bytes = magic.toByteArray();
            bytes.resize(8);
            qToBigEndian(length, bytes.data() + 4);
            return bytes;
        };
        QTest::newRow("a huge length") << header("QLN1", 0xFFFFFFF0) + "/m/a.mp4" << 0;
        QTest::newRow("longer than a message may be")
            << header("QLN1", quint32(MAX_MESSAGE_BYTES) + 1) + QByteArray(4096, 'x') << 0;
        QTest::newRow("too many names") << header("QLN1", 2 * (MAX_MESSAGE_FILES + 1)) +
                                               QByteArray("a\0", 2).repeated(MAX_MESSAGE_FILES + 1)
                                        << 0;
        QTest::newRow("junk") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << 0;
        QTest::newRow("junk after a confirmed message")
            << files_messages({"/m/a.mp4"}).first() + HAND_OVER_CONFIRMED + "junk!!!!" << 1;
        QTest::newRow("junk after a message")
            << files_messages({"/m/a.mp4"}).first() + "junk!!!!" << 0;
    }

    // Whatever arrives, the running window takes whole messages only, drops the connection
    // at the first thing that is none, raises nothing, and goes on listening.
    void what_is_no_message_is_dropped() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, taken);
        QTemporaryDir tmp;
        const QString socket = tmp.filePath("quillane.socket");
        InstanceServer running;
        QVERIFY(running.listen(socket));
        QSignalSpy received(&running, &InstanceServer::files_received);
        QLocalSocket peer;
        peer.connectToServer(socket);
        QVERIFY(peer.waitForConnected(1000));
        peer.write(bytes);
        peer.waitForBytesWritten(1000); // may be dropped before all is written
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QTest::qWait(20);
        QCOMPARE(received.size(), taken);
        auto handed = hand_over_in_background(socket, {"/m/next.srt"});
        QTRY_COMPARE(received.size(), taken + 1);
        QVERIFY(handed.get());
    }
};

QTEST_MAIN(TestInstanceChannel)
#include "test_instance_channel.moc"
