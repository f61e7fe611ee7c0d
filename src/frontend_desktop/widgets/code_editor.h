#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QRect>
#include <QVariantMap>

#include <optional>
#include <utility>

class QPushButton;

namespace quillane {

class LineNumberArea;

struct CodeEditorOptions {
    bool line_numbers = true; // line-number strip and current-line highlight
    bool wrap_text = false;
    bool mono_font = true;
    bool pop_out_expansion = false; // a button that opens the text in a large dialog
    QString pop_out_name = QStringLiteral("Editor");
    std::optional<QRect> pop_out_geometry;
    // Further Qt properties, set on this editor and on its pop-out editor.
    QVariantMap properties;
};

// The application's plain-text editor: line numbers, a current-line highlight in colours of the
// colour scheme, a monospace font, whole-line indentation with Tab and Shift+Tab, and an optional
// pop-out editor.
class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int TAB_WIDTH = 4;
    static constexpr int LINE_AREA_STARTING_DIGIT_WIDTH = 2;

    struct ThemeColors {
        QColor box_color;
        QColor font_color;
    };
    static inline const ThemeColors DARK_THEME{QColor(0x62, 0x62, 0x62), QColor(0xa5, 0xa5, 0xa5)};
    static inline const ThemeColors LIGHT_THEME{QColor(0xe6, 0xe6, 0xe6), QColor(0xA9, 0xA9, 0xA9)};

    explicit CodeEditor(const CodeEditorOptions& options = {}, QWidget* parent = nullptr);

    int line_number_area_width() const;
    static ThemeColors get_theme_colors();
    // Indents (amount > 0) or dedents (amount < 0) every line under the selection, as one edit.
    void modify_indentation(int amount);
    void expand_editor_popup();
    void set_monospace_font();

    // Called by the strip to paint itself.
    void line_number_area_paint_event(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_line_number_area_width();
    void update_line_number_area(const QRect& rect, int dy);
    void highlight_current_line();
    void build_pop_out_button();

    CodeEditorOptions _options;
    ThemeColors _colors;
    LineNumberArea* _line_number_area = nullptr;
    QPushButton* _pop_out_button = nullptr;
};

} // namespace quillane
