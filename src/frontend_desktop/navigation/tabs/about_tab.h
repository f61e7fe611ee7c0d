#pragma once

#include <QWidget>

class QLabel;

namespace quillane {

// The "About" sub-page: the program's name, version, home page and issue tracker.
class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(QWidget* parent = nullptr);

    QLabel* about_label;

protected:
    void changeEvent(QEvent* event) override;

private:
    QString _text;
};

} // namespace quillane
