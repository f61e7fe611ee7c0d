#pragma once

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include <optional>
#include <type_traits>
#include <utility>

class QDragEnterEvent;
class QDropEvent;

namespace quillane {

// The drop behaviour shared by every drop target: the decision on drag entry (an existing file
// with an accepted suffix, optionally a folder or plain text) and the report on the drop.
class DNDMixin {
public:
    virtual ~DNDMixin() = default;

    // Accepted suffixes with their leading "." (".mp4"); "*" accepts every file. Absent or empty
    // refuses every file.
    void set_extensions(std::optional<QStringList> supported_extensions) {
        _supported_extensions = std::move(supported_extensions);
    }
    void set_accept_dir(bool drop_accepted) { _accept_dir = drop_accepted; }
    void set_accept_text(bool accept) { _accept_text = accept; }

protected:
    void _handle_drag_enter(QDragEnterEvent* event) const;
    void _handle_drop(QDropEvent* event);

    // The widget's own signals, emitted by the drop handling.
    virtual void _emit_dropped(const QStringList& paths) = 0;
    virtual void _emit_text_dropped(const QString& text) = 0;

private:
    bool _accepts_file(const QString& file_name) const;

    std::optional<QStringList> _supported_extensions;
    bool _accept_dir = false;
    bool _accept_text = false;
};

// A Qt widget with the shared drop behaviour. The widget's own drag-move and drop handling (cursor
// tracking and text insertion in text fields) is replaced, so the decision taken on entry holds
// for the whole drag, also over a read-only field.
template <class QtBase> class DNDWidget : public QtBase, public DNDMixin {
public:
    // Forwards everything to the Qt base (parent, text, ...).
    template <class... Args>
    requires std::is_constructible_v<QtBase, Args...>
    explicit DNDWidget(Args&&... args) : QtBase(std::forward<Args>(args)...) {
        this->setAcceptDrops(true);
        // Drags over a text field arrive at its viewport, not at the field.
        if constexpr (std::is_base_of_v<QAbstractScrollArea, QtBase>)
            this->viewport()->setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { _handle_drag_enter(event); }
    void dragMoveEvent(QDragMoveEvent*) override {}
    void dropEvent(QDropEvent* event) override { _handle_drop(event); }
};

// The concrete targets differ only in their Qt base; each declares the signals, since Qt's
// meta-object compiler cannot put signals on a template.

class DNDLineEdit : public DNDWidget<QLineEdit> {
    Q_OBJECT
public:
    using DNDWidget::DNDWidget;
signals:
    void dropped(const QStringList& paths);
    void text_dropped(const QString& text);

private:
    void _emit_dropped(const QStringList& paths) override { emit dropped(paths); }
    void _emit_text_dropped(const QString& text) override { emit text_dropped(text); }
};

class DNDButton : public DNDWidget<QPushButton> {
    Q_OBJECT
public:
    using DNDWidget::DNDWidget;
signals:
    void dropped(const QStringList& paths);
    void text_dropped(const QString& text);

private:
    void _emit_dropped(const QStringList& paths) override { emit dropped(paths); }
    void _emit_text_dropped(const QString& text) override { emit text_dropped(text); }
};

class DNDToolButton : public DNDWidget<QToolButton> {
    Q_OBJECT
public:
    using DNDWidget::DNDWidget;
signals:
    void dropped(const QStringList& paths);
    void text_dropped(const QString& text);

private:
    void _emit_dropped(const QStringList& paths) override { emit dropped(paths); }
    void _emit_text_dropped(const QString& text) override { emit text_dropped(text); }
};

class DNDPushButton : public DNDWidget<QPushButton> {
    Q_OBJECT
public:
    using DNDWidget::DNDWidget;
signals:
    void dropped(const QStringList& paths);
    void text_dropped(const QString& text);

private:
    void _emit_dropped(const QStringList& paths) override { emit dropped(paths); }
    void _emit_text_dropped(const QString& text) override { emit text_dropped(text); }
};

class DNDPlainTextEdit : public DNDWidget<QPlainTextEdit> {
    Q_OBJECT
public:
    using DNDWidget::DNDWidget;
signals:
    void dropped(const QStringList& paths);
    void text_dropped(const QString& text);

private:
    void _emit_dropped(const QStringList& paths) override { emit dropped(paths); }
    void _emit_text_dropped(const QString& text) override { emit text_dropped(text); }
};

} // namespace quillane
