#pragma once

#include <QThread>
#include <QVariant>

#include <functional>
#include <type_traits>
#include <utility>

namespace quillane {

// Runs one call on a thread of its own and reports its result (job_finished) or, when it throws,
// the failure text (job_failed). No exception ever leaves the thread. Both signals reach
// receivers on the user interface thread as queued calls.
class GeneralWorker : public QThread {
    Q_OBJECT
public:
    // The call and its arguments are bound now; parent owns the worker. A call that returns
    // nothing reports an empty QVariant; any other result is wrapped with QVariant::fromValue.
    template <typename F, typename... Args>
    GeneralWorker(QObject* parent, F&& func, Args&&... args)
        : QThread(parent), _call(bind(std::forward<F>(func), std::forward<Args>(args)...)) {
        _relay_outcome();
    }

    // Waits for a running call, so that destroying the owner never leaves a thread behind.
    ~GeneralWorker() override;

signals:
    void job_finished(const QVariant& result);
    void job_failed(const QString& message);
    // Emitted on the worker's thread and relayed from the user interface thread as the two above.
    void _result_ready(QPrivateSignal);
    void _failure_ready(QPrivateSignal);

protected:
    void run() override;

private:
    void _relay_outcome();

    template <typename F, typename... Args>
    static std::function<QVariant()> bind(F&& func, Args&&... args) {
        return [func = std::forward<F>(func),
                ... args = std::forward<Args>(args)]() mutable -> QVariant {
            using Result = std::invoke_result_t<F&, Args&...>;
            if constexpr (std::is_void_v<Result>) {
                std::invoke(func, args...);
                return {};
            } else if constexpr (std::is_same_v<std::decay_t<Result>, QVariant>) {
                return std::invoke(func, args...);
            } else {
                return QVariant::fromValue(std::invoke(func, args...));
            }
        };
    }

    std::function<QVariant()> _call;
    // Written by run() before it signals, read and freed on the user interface thread only: a
    // copy the thread kept after signalling could be the last one and free the result there
    // while the interface thread still reads it.
    QVariant _result;
    QString _failure;
};

// "Error: Please check logs for more details (<error>)"
QString worker_failure_text(const QString& error);

} // namespace quillane
