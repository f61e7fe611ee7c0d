/*
 * Redraws registered buttons in one icon colour per colour scheme. Registration draws a button
 * once; after that ColorScheme::changed runs update_icon, which picks the colour and has
 * swap_all_icons walk the registry. Buttons are held as raw pointers, so an entry must leave the
 * registry when its button is destroyed.
 */
#include "frontend_desktop/widgets/icon_theme_swapper.h"

#include <QAbstractButton>

namespace quillane {

IconThemeSwapper::IconThemeSwapper() {
    connect(&color_scheme(), &ColorScheme::changed, this, &IconThemeSwapper::update_icon);
    update_icon(color_scheme().current());
}

void IconThemeSwapper::register_widget(QAbstractButton* widget, const QString& icon_name,
                                       std::optional<QSize> icon_size, const IconOptions& options) {
    _registry.append({widget, icon_name, options});
    // Pages are built after the theme was applied, and a dark desktop may never announce a
    // change: draw in the scheme in effect now.
    IconOptions first = options;
    if (!first.color)
        first.color = color_for(color_scheme().current());
    widget->setIcon(IconProvider::icon(icon_name, first));
    if (icon_size)
        widget->setIconSize(*icon_size);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { deregister(gone); });
}

void IconThemeSwapper::deregister(QObject* widget) {
    // Only addresses are compared, because destroyed() comes when just the QObject part of the
    // button is left. A button registered twice loses both entries.
    _registry.removeIf([widget](const Entry& e) { return e.widget == widget; });
}

QColor IconThemeSwapper::color_for(ColorScheme::Scheme scheme) {
    return scheme == ColorScheme::Scheme::Dark ? DARK_COLOR : LIGHT_COLOR;
}

void IconThemeSwapper::update_icon(ColorScheme::Scheme scheme) {
    swap_all_icons(color_for(scheme));
}

void IconThemeSwapper::swap_all_icons(const QColor& color) {
    for (const Entry& entry : std::as_const(_registry)) {
        IconOptions options = entry.options;
        // Replaces even a colour given at registration, which therefore lasts only until the first
        // swap.
        options.color = color;
        entry.widget->setIcon(IconProvider::icon(entry.icon_name, options));
    }
}

IconThemeSwapper& IconThemeSwap() {
    static IconThemeSwapper instance;
    return instance;
}

} // namespace quillane
