/*
 * Checks the helpers that the desktop pages share: two process-wide objects, a worker that runs a
 * call on its own thread, a stacked widget, dialog placement and opening a folder. Results from
 * worker threads and from other processes arrive later, so the tests poll for them while events
 * run instead of comparing at once. The signal hub, the context and the PATH variable outlive a
 * single test, so the tests that change them put them back at the end.
 */
#include "core/errors.h"
#include "frontend_desktop/context.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/utils/general_worker.h"
#include "frontend_desktop/utils/open_explorer.h"
#include "frontend_desktop/widgets/resizable_stacked_widget.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillane;

namespace {
class SizedPage : public QWidget {
public:
    SizedPage(QSize hint, QSize minimum) : _hint(hint), _minimum(minimum) {}
    QSize sizeHint() const override { return _hint; }
    QSize minimumSizeHint() const override { return _minimum; }

private:
    QSize _hint;
    QSize _minimum;
};
} // namespace

class TestShellHelpers : public QObject {
    Q_OBJECT
private slots:
    void hub_is_one_instance_and_keeps_receivers() {
        QStringList heard;
        connect(&GSigs(), &GlobalSignals::chapters_updated, this,
                [&heard](const QString& text) { heard << text; });
        QCOMPARE(&GSigs(), &GSigs());
        emit GSigs().chapters_updated(QStringLiteral("CHAPTER01=00:00:00.000"));
        QCOMPARE(heard, QStringList{QStringLiteral("CHAPTER01=00:00:00.000")});
        // The hub outlives this test, while the lambda refers to the local list; a connection left
        // in place would write to a dead list on the next signal.
        GSigs().disconnect(this);
    }

    void context_starts_without_a_folder() {
        QVERIFY(!context().last_used_path.has_value());
        context().last_used_path = QStringLiteral("/media/in");
        QCOMPARE(&context(), &context());
        QCOMPARE(context().last_used_path, std::optional<QString>(QStringLiteral("/media/in")));
        context().last_used_path.reset();
    }

    void worker_reports_result_on_ui_thread() {
        QObject owner;
        auto* worker = new GeneralWorker(
            &owner, [](int a, int b) { return a * b; }, 6, 7);
        QVariant result;
        QThread* receiving_thread = nullptr;
        // Passing this as the context object makes the lambda run on the thread this object lives
        // in, so the captured locals are written on the test's own thread.
        connect(worker, &GeneralWorker::job_finished, this, [&](const QVariant& r) {
            result = r;
            receiving_thread = QThread::currentThread();
        });
        QSignalSpy failed(worker, &GeneralWorker::job_failed);
        worker->start();
        QTRY_COMPARE(result, QVariant(42));
        QCOMPARE(receiving_thread, thread());
        QVERIFY(worker->wait(5000));
        QCOMPARE(failed.count(), 0);
    }

    void worker_call_without_result_finishes_empty() {
        QObject owner;
        int calls = 0;
        auto* worker = new GeneralWorker(&owner, [&calls] { ++calls; });
        QSignalSpy finished(worker, &GeneralWorker::job_finished);
        worker->start();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(calls, 1);
        // A call that returns nothing still finishes; it carries an invalid QVariant in place of a
        // value.
        QVERIFY(!finished.at(0).at(0).value<QVariant>().isValid());
    }

    void worker_failure_becomes_failure_text_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("project error")
            << 0 << QStringLiteral("Error: Please check logs for more details (disk is full)");
        QTest::newRow("standard error")
            << 1 << QStringLiteral("Error: Please check logs for more details (bad index)");
        QTest::newRow("not an exception class")
            << 2 << QStringLiteral("Error: Please check logs for more details (unknown error)");
    }
    void worker_failure_becomes_failure_text() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QObject owner;
        // The return type is spelled out because the body only throws; without it the type would
        // be deduced as void.
        auto* worker = new GeneralWorker(&owner, [kind]() -> QString {
            if (kind == 0)
                throw QuillaneError(QStringLiteral("disk is full"));
            if (kind == 1)
                throw std::out_of_range("bad index");
            // An int carries no message, so the expected text falls back to "unknown error".
            throw 7;
        });
        QSignalSpy finished(worker, &GeneralWorker::job_finished);
        QSignalSpy failed(worker, &GeneralWorker::job_failed);
        worker->start();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), expected);
        QVERIFY(worker->wait(5000));
        // The thread has ended and pending events are run first, so the zero count is taken after
        // anything the worker could still deliver.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
    }

    void destroying_the_owner_waits_for_the_call() {
        // Lives outside the inner scope because the worker writes to it while the owner is being
        // destroyed; atomic because two threads touch it.
        std::atomic<bool> done = false;
        {
            QObject owner;
            auto* worker = new GeneralWorker(&owner, [&done] {
                QThread::msleep(50);
                done = true;
            });
            worker->start();
        }
        // The scope normally ends during the 50 ms sleep, so done is true here because destroying
        // the owner waited for the call.
        QVERIFY(done);
    }

    void stack_takes_the_size_of_its_current_page() {
        ResizableStackedWidget stack;
        // Taken before a page is added, as the value that an empty stack must report.
        const QSize own_hint = stack.sizeHint();
        auto* small = new SizedPage({120, 80}, {60, 40});
        auto* large = new SizedPage({900, 700}, {800, 600});
        stack.addWidget(small);
        stack.addWidget(large);
        stack.setCurrentWidget(small);
        QCOMPARE(stack.sizeHint(), QSize(120, 80));
        QCOMPARE(stack.minimumSizeHint(), QSize(60, 40));
        stack.setCurrentWidget(large);
        QCOMPARE(stack.sizeHint(), QSize(900, 700));
        QCOMPARE(stack.minimumSizeHint(), QSize(800, 600));

        ResizableStackedWidget empty;
        QCOMPARE(empty.sizeHint(), own_hint);
    }

    void dialog_takes_the_top_windows_geometry() {
        QWidget top;
        top.setGeometry(40, 50, 640, 480);
        auto* middle = new QWidget(&top);
        // The dialog sits two levels below the window, so copying the geometry of its direct
        // parent would not pass.
        auto* dialog = new QDialog(middle);
        dialog->setGeometry(0, 0, 100, 100);
        set_top_parent_geometry(dialog);
        QTRY_COMPARE(dialog->geometry(), QRect(40, 50, 640, 480));

        QDialog alone;
        alone.setGeometry(10, 10, 200, 150);
        set_top_parent_geometry(&alone, 0);
        // With no parent there is nothing to copy. The wait keeps events running, so a change
        // applied with a delay would show before the comparison.
        QTest::qWait(20);
        QCOMPARE(alone.geometry(), QRect(10, 10, 200, 150));
    }

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    void open_explorer_opens_folders_only() {
        QTemporaryDir bin;
        QTemporaryDir target;
        const QString marker = bin.filePath(QStringLiteral("opened.txt"));
        const QString release = bin.filePath(QStringLiteral("release"));
        const QString ended = bin.filePath(QStringLiteral("ended"));
        // Like a file manager that keeps its opener until it is closed (here: until released).
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script appends its argument to the marker, waits up to 100 times 0.1 s, about 10
        // seconds, for the release file, then creates the ended file. It calls seq and sleep by
        // full path because PATH will hold just the script's folder.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" >> '%1'\n"
                                    "for i in $(/usr/bin/seq 100); do [ -f '%2' ] && break; "
                                    "/bin/sleep 0.1; done\n: > '%3'\n")
                         .arg(marker, release, ended)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QByteArray old_path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        const QString file = target.filePath(QStringLiteral("clip.mkv"));
        QFile(file).open(QIODevice::WriteOnly);
        open_explorer(file);
        open_explorer(target.filePath(QStringLiteral("missing")));
        QVERIFY(!QFile::exists(marker));

        open_explorer(target.path());
        QVERIFY(!QFile::exists(ended)); // returned while the opener still runs
        // Gives an empty string until the script has written, so the comparison below can be
        // polled.
        const auto opened = [&marker] {
            QFile file(marker);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_COMPARE(opened(), target.path());
        QFile(release).open(QIODevice::WriteOnly);
        // Wait for the script to finish before its folder is removed with the test.
        QTRY_VERIFY(QFile::exists(ended));

        QTemporaryDir empty_bin;
        // No xdg-open can be found in an empty folder, so the helper must throw.
        qputenv("PATH", empty_bin.path().toLocal8Bit());
        QVERIFY_THROWS_EXCEPTION(QuillaneError, open_explorer(target.path()));
        qputenv("PATH", old_path);
    }
#endif
};

// Builds the application object that widgets need, then runs the private slots. The moc include
// comes after the class because Q_OBJECT is used in a source file.
QTEST_MAIN(TestShellHelpers)
#include "test_shell_helpers.moc"
