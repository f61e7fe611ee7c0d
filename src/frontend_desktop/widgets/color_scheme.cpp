/*
 * Sets, reads and watches the application's light or dark scheme through two channels: Qt's style
 * hints and the application palette. set() tries the hints first where Qt has them and falls back
 * to a palette, and _palette_override records that fallback so that current() knows which channel
 * to read. Hint signals and palette events both lead to emit_if_changed(), which compares with
 * _last_seen and reports a change once. The application object must exist before the first use.
 */
#include "frontend_desktop/widgets/color_scheme.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>

namespace quillane {

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

ColorScheme::Scheme from_qt(Qt::ColorScheme scheme) {
    switch (scheme) {
    case Qt::ColorScheme::Dark:
        return ColorScheme::Scheme::Dark;
    case Qt::ColorScheme::Light:
        return ColorScheme::Scheme::Light;
    default:
        return ColorScheme::Scheme::Unknown;
    }
}

#endif

// The two-argument setColor() writes every colour group, so the Disabled entries have to come
// after the general ones or they would be overwritten.
QPalette dark_fusion_palette() {
    const QColor window(45, 45, 45);
    const QColor base(60, 60, 60);
    const QColor text(230, 230, 230);
    const QColor disabled_text(127, 127, 127);
    const QColor highlight(42, 130, 218);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled_text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(70, 70, 70));
    p.setColor(QPalette::Midlight, QColor(60, 60, 60));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(15, 15, 15));
    p.setColor(QPalette::Link, highlight.lighter(130));
    p.setColor(QPalette::LinkVisited, highlight.lighter(110));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled_text);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled_text);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled_text);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled_text);
    return p;
}

// Tells the scheme from contrast: a window lighter than its text is light. The dark palette above
// has lightness 45 against 230 and so reads back as Dark; equal values give Unknown.
ColorScheme::Scheme scheme_of(const QPalette& palette) {
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    if (window > text)
        return ColorScheme::Scheme::Light;
    if (window < text)
        return ColorScheme::Scheme::Dark;
    return ColorScheme::Scheme::Unknown;
}

} // namespace

ColorScheme::ColorScheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // A change may show up as a hint signal, a palette event or both, so each route ends in the
    // same comparison.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this] { emit_if_changed(); });
#endif
    qApp->installEventFilter(this);
    // Taken as the starting point, so the first signal marks a real change and not the scheme
    // found at start.
    _last_seen = current();
}

ColorScheme::Scheme ColorScheme::current() const {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // While the palette carries the choice, the hints still hold the platform's scheme and would
    // give the wrong answer.
    if (!_palette_override) {
        const Scheme reported = from_qt(QGuiApplication::styleHints()->colorScheme());
        if (reported != Scheme::Unknown)
            return reported;
    }
#endif
    return scheme_of(QGuiApplication::palette());
}

void ColorScheme::set(Scheme scheme) {
    if (scheme == Scheme::Unknown) {
        unset();
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    const Qt::ColorScheme wanted =
        scheme == Scheme::Dark ? Qt::ColorScheme::Dark : Qt::ColorScheme::Light;
    QGuiApplication::styleHints()->setColorScheme(wanted);
    // Reading the hint back shows whether the platform took the request. If it did, a palette left
    // by an earlier fallback has to go, or current() would go on reading it.
    if (QGuiApplication::styleHints()->colorScheme() == wanted) {
        drop_palette_override();
        return;
    }
    // The platform keeps its own scheme (plain X11 without a desktop theme, offscreen): the
    // palette carries the choice instead, as below Qt 6.8.
#endif
    // Raised before the palette changes, because the resulting palette event calls current(),
    // which must already look at the palette.
    _palette_override = true;
    QApplication::setPalette(scheme == Scheme::Dark ? dark_fusion_palette()
                                                    : QApplication::style()->standardPalette());
}

void ColorScheme::unset() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QGuiApplication::styleHints()->unsetColorScheme();
#endif
    _palette_override = true; // so that the reset below always happens
    drop_palette_override();
}

void ColorScheme::drop_palette_override() {
    if (!_palette_override)
        return;
    // Cleared before the reset for the same reason: the palette event should find current()
    // reading the hints again. An empty QPalette sets no colours of its own, so the default ones
    // return.
    _palette_override = false;
    QApplication::setPalette(QPalette());
}

// A filter on the application object sees the events of all its objects, hence the check that the
// application itself is the receiver.
bool ColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        emit_if_changed();
    return QObject::eventFilter(watched, event);
}

void ColorScheme::emit_if_changed() {
    const Scheme now = current();
    if (now == _last_seen)
        return;
    // Stored before the signal goes out, so a slot that changes the scheme again is compared with
    // the new value. When a switch to Dark arrives by both routes, the second finds Dark already
    // stored and stays silent.
    _last_seen = now;
    emit changed(now);
}

// Built on the first call, when the constructor already reaches for the application object.
ColorScheme& color_scheme() {
    static ColorScheme instance;
    return instance;
}

void apply_theme(const QString& theme) {
    // The settings file may be written by hand: "dark" is Dark.
    if (theme.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0)
        color_scheme().unset();
    else if (theme.compare(QLatin1String("Light"), Qt::CaseInsensitive) == 0)
        color_scheme().set(ColorScheme::Scheme::Light);
    else
        color_scheme().set(ColorScheme::Scheme::Dark);
}

} // namespace quillane
