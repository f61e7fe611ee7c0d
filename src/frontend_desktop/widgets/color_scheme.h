#pragma once

#include <QObject>

namespace quillane {

// The one place that knows how the application's colour scheme is set, unset and read.
// Qt 6.8 and later keep it in the style hints when the platform takes the request; below that,
// or when the platform keeps its own scheme, the scheme is the application palette (a dark
// Fusion palette, or the style's standard one) and is read back from that palette.
class ColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Scheme { Unknown, Light, Dark };
    Q_ENUM(Scheme)

    // The effective scheme right now: what the user chose, or else what the system gives.
    Scheme current() const;
    void set(Scheme scheme);
    // Lets the system's scheme apply again.
    void unset();

signals:
    // Once per real change of the effective scheme.
    void changed(quillane::ColorScheme::Scheme scheme);

private:
    friend ColorScheme& color_scheme();
    ColorScheme();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void emit_if_changed();
    void drop_palette_override();

    Scheme _last_seen = Scheme::Unknown;
    // Whether set() put its own palette in place of the platform's scheme.
    bool _palette_override = false;
};

// The process-wide instance; needs the Qt application object to exist.
ColorScheme& color_scheme();

// Applies a theme as the settings name it, in any letter case: "Auto" lets the system's scheme
// apply, "Light" is light and anything else dark.
void apply_theme(const QString& theme);

} // namespace quillane
