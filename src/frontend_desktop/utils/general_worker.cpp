#include "frontend_desktop/utils/general_worker.h"

#include "core/utils/thread_handoff.h"

#include <exception>

namespace quillane {

QString worker_failure_text(const QString& error) {
    return QStringLiteral("Error: Please check logs for more details (%1)").arg(error);
}

GeneralWorker::~GeneralWorker() {
    wait();
    handoff_received(this); // run() marked its end with the result's hand-over
}

// The worker object lives on the user interface thread, so these queued hops land there; the
// hand-over marks let the thread sanitizer see the result pass from one thread to the other.
void GeneralWorker::_relay_outcome() {
    connect(
        this, &GeneralWorker::_result_ready, this,
        [this] {
            handoff_received(this);
            emit job_finished(_result);
        },
        Qt::QueuedConnection);
    connect(
        this, &GeneralWorker::_failure_ready, this,
        [this] {
            handoff_received(this);
            emit job_failed(_failure);
        },
        Qt::QueuedConnection);
}

void GeneralWorker::run() {
    try {
        _result = _call();
    } catch (const std::exception& e) {
        _failure = worker_failure_text(QString::fromUtf8(e.what()));
    } catch (...) {
        _failure = worker_failure_text(QStringLiteral("unknown error"));
    }
    const bool failed = !_failure.isNull();
    handoff_sent(this);
    if (failed)
        emit _failure_ready(QPrivateSignal());
    else
        emit _result_ready(QPrivateSignal());
}

} // namespace quillane
