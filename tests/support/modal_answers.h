#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

// Answers the modal dialogs a test provokes, one answer per dialog, in the order they open.
// Polls the active modal widget, so it also serves dialogs opened from inside another's handler.
class ModalAnswers {
public:
    using Answer = std::function<void(QWidget* dialog)>;

    ModalAnswers() {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] { poll(); });
        _timer.start();
    }

    // Adds the answer for the next dialog that opens.
    void then(Answer answer) { _answers.push_back(std::move(answer)); }

    // Dialogs that opened without an answer waiting are closed (rejected) and counted here.
    int unexpected() const { return _unexpected; }
    // Dialogs still open after their answer ran (then closed here).
    int left_open() const { return _left_open; }
    bool all_used() const { return _answers.empty(); }

private:
    void poll() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        if (_answers.empty()) {
            ++_unexpected;
            dialog->close();
            return;
        }
        Answer answer = std::move(_answers.front());
        _answers.pop_front();
        answer(dialog);
        // An answer that failed to close its dialog must not leave the test waiting forever.
        if (dialog->isVisible()) {
            ++_left_open;
            dialog->close();
        }
    }

    QTimer _timer;
    std::deque<Answer> _answers;
    int _unexpected = 0;
    int _left_open = 0;
};
