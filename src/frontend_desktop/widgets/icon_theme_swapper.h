#pragma once

#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/icon_provider.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

class QAbstractButton;

namespace quillane {

// Keeps the buttons that show monochrome icons and redraws them black on a light colour scheme
// and white on a dark one, whenever the scheme changes.
class IconThemeSwapper : public QObject {
    Q_OBJECT
public:
    static inline const QColor LIGHT_COLOR{0x00, 0x00, 0x00};
    static inline const QColor DARK_COLOR{0xFF, 0xFF, 0xFF};

    // The icon colour for a scheme: white on dark, black on light or undetermined.
    static QColor color_for(ColorScheme::Scheme scheme);

    // Sets the button's icon at once, in the options' colour or else the current scheme's; later
    // scheme changes redraw it. The button is forgotten when it is destroyed.
    void register_widget(QAbstractButton* widget, const QString& icon_name,
                         std::optional<QSize> icon_size = std::nullopt,
                         const IconOptions& options = {});
    void deregister(QObject* widget);
    int registered_count() const { return int(_registry.size()); }

public slots:
    void update_icon(quillane::ColorScheme::Scheme scheme);
    void swap_all_icons(const QColor& color);

private:
    friend IconThemeSwapper& IconThemeSwap();
    IconThemeSwapper();

    struct Entry {
        QAbstractButton* widget;
        QString icon_name;
        IconOptions options;
    };
    QList<Entry> _registry;
};

// The process-wide instance; needs the Qt application object to exist.
IconThemeSwapper& IconThemeSwap();

} // namespace quillane
