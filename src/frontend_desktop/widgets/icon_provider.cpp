/*
 * Turns an icon name into a QIcon drawn from an SVG resource in a single colour.
 * IconProvider::icon() finds or parses the renderer for the name and gives it to an SvgIconEngine,
 * which draws at whatever size Qt asks for. Finished pixmaps go through QPixmapCache, while parsed
 * renderers are kept in a static table and shared by the engines.
 */
#include "frontend_desktop/widgets/icon_provider.h"

#include "core/logger.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace quillane {

namespace {

constexpr qreal kDisabledOpacity = 0.4;

class SvgIconEngine : public QIconEngine {
public:
    SvgIconEngine(std::shared_ptr<QSvgRenderer> renderer, QString key, QColor color)
        : _renderer(std::move(renderer)), _key(std::move(key)), _color(color) {}

    QIconEngine* clone() const override { return new SvgIconEngine(_renderer, _key, _color); }
    QString key() const override { return QStringLiteral("quillane-svg"); }
    bool isNull() override { return !_renderer->isValid(); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Draws in device pixels to stay sharp: a 24 x 24 rect at ratio 2 renders 48 x 48 pixels
        // and paints them into the 24 x 24 area.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, render(rect.size() * scale, mode, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return render(size, mode, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        return render(size * scale, mode, scale);
#else
        // Before Qt 6.8 QIcon hands over the size already in device pixels.
        return render(size, mode, scale);
#endif
    }

private:
    // The key holds the name, the colour with its alpha, the pixel size and the mode. The scale is
    // left out because it does not alter the pixels; it is set afterwards on the local copy, so
    // the cached pixmap keeps its own ratio.
    QPixmap render(const QSize& device_size, QIcon::Mode mode, qreal scale) const {
        if (device_size.isEmpty())
            return {};
        const QString cache_key = QStringLiteral("%1|%2|%3x%4|%5")
                                      .arg(_key, _color.name(QColor::HexArgb))
                                      .arg(device_size.width())
                                      .arg(device_size.height())
                                      .arg(int(mode));
        QPixmap pixmap;
        if (!QPixmapCache::find(cache_key, &pixmap)) {
            pixmap = QPixmap::fromImage(draw(device_size, mode));
            QPixmapCache::insert(cache_key, pixmap);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // The glyph's shape from the SVG, then every covered pixel set to the colour.
    QImage draw(const QSize& device_size, QIcon::Mode mode) const {
        QImage image(device_size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fits the glyph inside the area and centres it: a 24 x 24 glyph in 48 x 32 becomes 32 x
        // 32 at x = 8, y = 0.
        QSizeF glyph = _renderer->defaultSize();
        glyph.scale(device_size, Qt::KeepAspectRatio);
        const QRectF target((device_size.width() - glyph.width()) / 2,
                            (device_size.height() - glyph.height()) / 2, glyph.width(),
                            glyph.height());
        _renderer->render(&painter, target);
        // SourceIn keeps the coverage already drawn and replaces its colour, so the SVG's own
        // colours do not matter and soft edges survive.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor color = _color;
        // Scales the colour's own alpha: 1.0 becomes 0.4 and 0.5 becomes 0.2.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * kDisabledOpacity);
        painter.fillRect(image.rect(), color);
        return image;
    }

    std::shared_ptr<QSvgRenderer> _renderer;
    QString _key;
    QColor _color;
};

} // namespace

// Splits at the first dot: "ph.arrows-out-light" gives ":/icons/ph/arrows-out-light.svg". A name
// with no dot, a leading dot or another set gives an empty path.
QString IconProvider::resource_path(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    const QString set = name.left(dot);
    if (set != QLatin1String("mdi") && set != QLatin1String("ph"))
        return {};
    return QStringLiteral(":/icons/%1/%2.svg").arg(set, name.mid(dot + 1));
}

QIcon IconProvider::icon(const QString& name, const IconOptions& options) {
    // Parsed once per name; icons are redrawn on every scheme change.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto found = renderers.find(name);
    if (found == renderers.end()) {
        const QString path = resource_path(name);
        // Unknown names are not stored, so each request for one logs again.
        if (path.isEmpty() || !QFile::exists(path)) {
            LOG().warning(QStringLiteral("Unknown icon: %1").arg(name), LogSource::FE);
            return {};
        }
        found = renderers.insert(name, std::make_shared<QSvgRenderer>(path));
    }
    // The QIcon takes ownership of the engine. Without a colour in the options the icon is black.
    return QIcon(new SvgIconEngine(*found, name, options.color.value_or(Qt::black)));
}

} // namespace quillane
