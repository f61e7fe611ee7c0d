#include "frontend_desktop/utils/general_worker.h"

#include <exception>

namespace quillane {

QString worker_failure_text(const QString& error) {
    return QStringLiteral("Error: Please check logs for more details (%1)").arg(error);
}

GeneralWorker::~GeneralWorker() {
    wait();
}

void GeneralWorker::run() {
    QVariant result;
    try {
        result = _call();
    } catch (const std::exception& e) {
        emit job_failed(worker_failure_text(QString::fromUtf8(e.what())));
        return;
    } catch (...) {
        emit job_failed(worker_failure_text(QStringLiteral("unknown error")));
        return;
    }
    emit job_finished(result);
}

} // namespace quillane
