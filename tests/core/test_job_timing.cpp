// The times the queue table shows: durations, and a running job's time left from its progress.
#include "core/queue/job_timing.h"

#include <QTest>

using namespace quillane;

class TestJobTiming : public QObject {
    Q_OBJECT
private slots:
    void duration_text_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0:00";
        QTest::newRow("under a minute") << qint64(59) << "0:59";
        QTest::newRow("minutes") << qint64(605) << "10:05";
        QTest::newRow("an hour") << qint64(3600) << "1:00:00";
        QTest::newRow("hours") << qint64(3 * 3600 + 125) << "3:02:05";
        QTest::newRow("a clock turned back") << qint64(-5) << "0:00";
    }
    void duration_text() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(quillane::duration_text(seconds), text);
    }

    void seconds_between_counts_microseconds_and_days() {
        const LocalDateTime start{QDate(2026, 12, 14), QTime(23, 59, 58), 900000};
        QCOMPARE(seconds_between(start, {QDate(2026, 12, 15), QTime(0, 0, 1), 800000}), 2);
        QCOMPARE(seconds_between(start, {QDate(2026, 12, 15), QTime(0, 0, 1), 900000}), 3);
    }

    void time_left_follows_the_progress_rate() {
        ProgressRate rate;
        QVERIFY(!rate.seconds_left(0));
        rate.add(1000, 10.0);
        rate.add(3000, 30.0);
        QVERIFY(!rate.seconds_left(3000)); // two seconds of progress are too few
        rate.add(4000, 40.0);              // 10 % a second, 60 % to go
        QCOMPARE(*rate.seconds_left(4000), 6);
        QCOMPARE(*rate.seconds_left(6000), 4); // no news for two seconds: counts down
        QCOMPARE(*rate.seconds_left(60000), 0);
        rate.add(5000, 5.0); // a new pass: measured afresh
        QVERIFY(!rate.seconds_left(5000));
    }

    void no_time_left_while_the_progress_stands_still() {
        ProgressRate rate;
        rate.add(0, 50.0);
        rate.add(10000, 50.0);
        QVERIFY(!rate.seconds_left(10000));
    }
};

QTEST_GUILESS_MAIN(TestJobTiming)
#include "test_job_timing.moc"
