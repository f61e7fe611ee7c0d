/*
 * Checks the walk that finds the processes descending from MP4Box in one snapshot of the process
 * table. Each row of test data is a short text that table() turns into ProcessRow values, and
 * descendants_in_table() then searches them from pid 10. Nearer generations come first in the
 * result. Parent ids can be stale, so a process that started before its supposed parent is left
 * out together with everything below it.
 */
#include "core/process/process_tree.h"

#include <QTest>

using namespace quillane;

namespace {
// "pid:parent:start pid:parent:start ..." as a snapshot of the process table.
std::vector<ProcessRow> table(const QString& text) {
    std::vector<ProcessRow> rows;
    for (const QString& row : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char(':'));
        // The order is pid, parent, start time. All three must be present in each row, since they
        // are read without a check.
        rows.push_back({f[0].toLongLong(), f[1].toLongLong(), f[2].toULongLong()});
    }
    return rows;
}
} // namespace

class TestProcessTree : public QObject {
    Q_OBJECT
private slots:
    // MP4Box is pid 10, started at 100.
    void walk_over_a_process_table_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QList<qint64>>("expected");
        // 11 and 14 are children of 10, and 12 and 15 are their children. 13 belongs to pid 1.
        QTest::newRow("children before grandchildren; strangers left alone")
            << "1:0:1 10:1:100 11:10:110 12:11:120 13:1:50 14:10:130 15:14:140"
            << QList<qint64>{11, 14, 12, 15};
        // A process whose parent ended keeps the old parent id, which now names MP4Box.
        QTest::newRow("stale parent id: started before MP4Box")
            << "10:1:100 20:10:90 21:20:95 11:10:105" << QList<qint64>{11};
        // Only an earlier start rules a child out; an equal one does not, since clock ticks are
        // coarse.
        QTest::newRow("started in the same tick as its parent")
            << "10:1:100 11:10:100" << QList<qint64>{11};
        // An unreadable start time is 0, which lies before 100, so the process is left alone.
        QTest::newRow("start time unreadable under a known parent")
            << "10:1:100 11:10:0" << QList<qint64>{};
        // There is no start time to hold 11 against, so it is accepted on its parent id alone.
        QTest::newRow("MP4Box gone from the snapshot")
            << "11:10:5 12:11:6" << QList<qint64>{11, 12};
        // 10 and 11 name each other as parent. The walk must still end, and must not report 10
        // itself.
        QTest::newRow("stale ids forming a loop")
            << "10:11:100 11:10:110 12:11:120" << QList<qint64>{11, 12};
        QTest::newRow("no children") << "10:1:100 11:1:110" << QList<qint64>{};
    }
    void walk_over_a_process_table() {
        QFETCH(QString, rows);
        QFETCH(QList<qint64>, expected);
        const std::vector<qint64> found = descendants_in_table(10, table(rows));
        QCOMPARE(QList<qint64>(found.begin(), found.end()), expected);
    }
};

QTEST_GUILESS_MAIN(TestProcessTree)
#include "test_process_tree.moc"
