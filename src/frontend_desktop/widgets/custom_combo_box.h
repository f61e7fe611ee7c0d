#pragma once

#include <QComboBox>

namespace quillane {

struct CustomComboBoxOptions {
    // Typing with a completion pop-up; off makes a pick-only list.
    bool completer = false;
    // With completer: a typed text that is no entry is refused on leaving (entry 0 comes back).
    bool completer_strict = true;
    // Entries visible in the drop-down list.
    int max_items = 10;
    // The wheel never changes the value, so a surrounding page scrolls instead.
    bool disable_mouse_wheel = false;
};

// The combo box of the whole application: always editable, either a pick-only list or a typing
// box with popup completion that never inserts typed text as an entry.
class CustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CustomComboBox(const CustomComboBoxOptions& options = {}, QWidget* parent = nullptr);

public slots:
    // Run when editing of the typed text finished: a strict box returns to entry 0 when the text
    // is no entry's text (exact comparison, letter case included).
    void checkEnteredText();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool _completer_strict;
    bool _disable_mouse_wheel;
};

} // namespace quillane
