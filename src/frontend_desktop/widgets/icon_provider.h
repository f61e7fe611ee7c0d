#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

namespace quillane {

// How a named icon is drawn. Without a colour it is drawn black.
struct IconOptions {
    std::optional<QColor> color;
};

// Draws the bundled monochrome icons by name: "mdi.<name>" (Material Design Icons) and
// "ph.<name>" (Phosphor, the weight being part of the name, e.g. "ph.arrows-out-light").
// The SVG is rendered at the exact device size asked for, so icons stay sharp on HiDPI screens.
class IconProvider {
public:
    static QIcon icon(const QString& name, const IconOptions& options = {});
    // The resource path of a name, or an empty text for a name of no known set.
    static QString resource_path(const QString& name);
};

} // namespace quillane
