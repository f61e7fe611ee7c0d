/*
 * Checks that icons are drawn by name in one colour and that registered buttons are redrawn to
 * suit the light or dark scheme. Most checks render an icon to a pixmap and read the result back
 * from its pixels. The tests share the global color_scheme() and the registrations behind
 * IconThemeSwap(), so the scheme is reset before each test and registrations are counted from a
 * starting number. Colours are compared straight after set(), with no event loop in between, so
 * buttons must be redrawn before that call returns.
 */
#include "frontend_desktop/widgets/color_scheme.h"
#include "frontend_desktop/widgets/icon_provider.h"
#include "frontend_desktop/widgets/icon_theme_swapper.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace quillane;

namespace {
// Partly transparent edge pixels go into neither counter, so opaque plus transparent can be less
// than the image's area.
struct Coverage {
    QSet<QRgb> opaque_colors; // colours of the fully covered pixels
    int opaque = 0;
    int transparent = 0;
};

// Takes colours from pixels of alpha 255 alone: converting a half-covered edge pixel back from
// premultiplied storage can shift its colour by rounding and put stray entries in the set. A null
// pixmap gives an empty image, so both counts stay 0.
Coverage coverage(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) == 255) {
                ++c.opaque;
                c.opaque_colors.insert(px);
            } else if (qAlpha(px) == 0) {
                ++c.transparent;
            }
        }
    }
    return c;
}

// The one colour a monochrome icon is drawn in, or an invalid colour.
QColor icon_color(const QIcon& icon) {
    const Coverage c = coverage(icon.pixmap(QSize(24, 24)));
    // Refuses an icon with no opaque pixel, such as a null one, as well as one drawn in several
    // colours.
    if (c.opaque_colors.size() != 1)
        return {};
    return QColor::fromRgba(*c.opaque_colors.begin());
}
} // namespace

class TestIcons : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a scheme left dark or
    // unset by one does not reach the next.
    void init() { color_scheme().set(ColorScheme::Scheme::Light); }

    void every_named_icon_is_bundled_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"mdi.video-outline", "mdi.music-note", "mdi.card-text-outline",
              "mdi.bookmark-minus-outline", "mdi.page-next-outline", "mdi.cog-outline",
              "ph.file-arrow-up", "ph.trash", "ph.eye", "ph.arrows-out-light", "ph.plus-bold"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void every_named_icon_is_bundled() {
        QFETCH(QString, name);
        // A tint that is neither black nor white, so a drawing in a scheme's own colour cannot
        // pass.
        const QIcon icon = IconProvider::icon(name, {QColor(200, 30, 40)});
        QVERIFY(!icon.isNull());
        const Coverage c = coverage(icon.pixmap(QSize(32, 32)));
        QVERIFY(c.opaque > 0);
        // Some of the square must stay clear, or a plain filled block would count as an icon.
        QVERIFY(c.transparent > 0);
        QCOMPARE(c.opaque_colors, QSet<QRgb>{qRgb(200, 30, 40)});
    }

    void unknown_names_give_no_icon() {
        // Three ways to miss: a known prefix with an unknown icon, an unknown prefix, and no
        // prefix at all.
        QVERIFY(IconProvider::icon(QStringLiteral("mdi.no-such-icon")).isNull());
        QVERIFY(IconProvider::icon(QStringLiteral("fa.video")).isNull());
        QVERIFY(IconProvider::icon(QStringLiteral("video")).isNull());
    }

    void drawn_at_device_pixels_on_hidpi() {
        const QIcon icon = IconProvider::icon(QStringLiteral("mdi.cog-outline"));
        const QPixmap sharp = icon.pixmap(QSize(32, 32), 2.0);
        // 32 logical pixels at a ratio of 2.0 make 64 device pixels on each side.
        QCOMPARE(sharp.size(), QSize(64, 64));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        // Rendered at 64 px, not a 32 px image blown up: finer edges than the 1x drawing scaled.
        const QImage upscaled = icon.pixmap(QSize(32, 32), 1.0).toImage().scaled(64, 64);
        // Both sides need the same format, because QImage treats images of different formats as
        // unequal and the check would then pass without comparing pixels.
        QVERIFY(sharp.toImage().convertToFormat(upscaled.format()) != upscaled);
    }

    void disabled_icons_are_faded() {
        const QIcon icon = IconProvider::icon(QStringLiteral("ph.trash"));
        const QImage image = icon.pixmap(QSize(24, 24), QIcon::Disabled)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        // The highest alpha found anywhere. 0 would mean a blank drawing and 255 one that is not
        // faded; the exact strength between them is left open.
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        QVERIFY(strongest > 0);
        QVERIFY(strongest < 255);
    }

    void scheme_changes_are_announced_once() {
        // The spy starts after init() has set Light, so that call is not counted.
        QSignalSpy changed(&color_scheme(), &ColorScheme::changed);
        color_scheme().set(ColorScheme::Scheme::Dark);
        QCOMPARE(color_scheme().current(), ColorScheme::Scheme::Dark);
        // Repeats the current scheme and must stay silent: Light to Dark, Dark to Dark, Dark to
        // Light gives 2 signals, not 3.
        color_scheme().set(ColorScheme::Scheme::Dark);
        color_scheme().set(ColorScheme::Scheme::Light);
        QCOMPARE(color_scheme().current(), ColorScheme::Scheme::Light);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).value<ColorScheme::Scheme>(), ColorScheme::Scheme::Dark);
        QCOMPARE(changed.at(1).at(0).value<ColorScheme::Scheme>(), ColorScheme::Scheme::Light);
    }

    void unset_returns_to_the_system_scheme() {
        color_scheme().unset();
        const ColorScheme::Scheme system = color_scheme().current();
        // Overrides with the opposite of the system scheme; with the same one, the final
        // comparison would hold even if unset() did nothing.
        color_scheme().set(system == ColorScheme::Scheme::Dark ? ColorScheme::Scheme::Light
                                                               : ColorScheme::Scheme::Dark);
        QVERIFY(color_scheme().current() != system);
        color_scheme().unset();
        QCOMPARE(color_scheme().current(), system);
    }

    void registered_icons_follow_the_scheme() {
        QToolButton button;
        IconThemeSwap().register_widget(&button, QStringLiteral("mdi.video-outline"),
                                        QSize(32, 32));
        QCOMPARE(button.iconSize(), QSize(32, 32));
        QCOMPARE(icon_color(button.icon()), QColor(Qt::black));
        color_scheme().set(ColorScheme::Scheme::Dark);
        QCOMPARE(icon_color(button.icon()), QColor(Qt::white));
        color_scheme().set(ColorScheme::Scheme::Light);
        QCOMPARE(icon_color(button.icon()), QColor(Qt::black));
    }

    // Whatever the desktop started with, whichever theme the settings apply, and whether the
    // button was built before or after that: it shows the colour of the scheme in effect.
    void icons_match_the_scheme_in_effect_data() {
        QTest::addColumn<ColorScheme::Scheme>("start");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("registered_after");
        // 2 starting schemes, 3 themes and 2 registration orders make 12 rows.
        for (const auto start : {ColorScheme::Scheme::Light, ColorScheme::Scheme::Dark})
            for (const char* theme : {"Auto", "Light", "Dark"})
                for (const bool after : {false, true})
                    QTest::addRow("%s start, %s, registered %s",
                                  start == ColorScheme::Scheme::Dark ? "dark" : "light", theme,
                                  after ? "after" : "before")
                        << start << QString::fromLatin1(theme) << after;
    }
    void icons_match_the_scheme_in_effect() {
        QFETCH(ColorScheme::Scheme, start);
        QFETCH(QString, theme);
        QFETCH(bool, registered_after);
        // The system scheme has to be read before `start` overrides it, since it is the expected
        // result for "Auto".
        color_scheme().unset();
        const ColorScheme::Scheme system = color_scheme().current();
        color_scheme().set(start);
        QPushButton button;
        if (!registered_after)
            IconThemeSwap().register_widget(&button, QStringLiteral("ph.eye"));
        apply_theme(theme);
        if (registered_after)
            IconThemeSwap().register_widget(&button, QStringLiteral("ph.eye"));
        // `start` plays no part in the expected result. On a light system, a dark start with
        // "Auto" must end in Light and a black icon, and a dark start with "Dark" in a white one.
        const ColorScheme::Scheme effective = theme == "Light"  ? ColorScheme::Scheme::Light
                                              : theme == "Dark" ? ColorScheme::Scheme::Dark
                                                                : system;
        QCOMPARE(color_scheme().current(), effective);
        QCOMPARE(icon_color(button.icon()),
                 effective == ColorScheme::Scheme::Dark ? QColor(Qt::white) : QColor(Qt::black));
    }

    void a_registered_colour_lasts_until_the_next_change() {
        color_scheme().set(ColorScheme::Scheme::Dark);
        QPushButton tinted;
        // The nullopt stands in the icon size's place, to reach the colours after it. Green
        // differs from both scheme colours, so the next check shows the given colour was used.
        IconThemeSwap().register_widget(&tinted, QStringLiteral("ph.eye"), std::nullopt,
                                        {QColor(0, 128, 0)});
        QCOMPARE(icon_color(tinted.icon()), QColor(0, 128, 0));
        color_scheme().set(ColorScheme::Scheme::Light);
        QCOMPARE(icon_color(tinted.icon()), QColor(Qt::black));
    }

    void destroyed_buttons_are_dropped() {
        const int before = IconThemeSwap().registered_count();
        // Held by pointer so that it can be destroyed in mid-test, while `kept` lives on to show
        // that other registrations survive.
        auto button = std::make_unique<QPushButton>();
        QPushButton kept;
        IconThemeSwap().register_widget(button.get(), QStringLiteral("ph.trash"));
        IconThemeSwap().register_widget(button.get(), QStringLiteral("ph.eye"));
        IconThemeSwap().register_widget(&kept, QStringLiteral("ph.trash"));
        // Registering a button again adds an entry instead of replacing the first: two for
        // `button` and one for `kept`.
        QCOMPARE(IconThemeSwap().registered_count(), before + 3);
        button.reset();
        // Destroying the button removes both of its entries, leaving the one for `kept`.
        QCOMPARE(IconThemeSwap().registered_count(), before + 1);
        color_scheme().set(ColorScheme::Scheme::Dark); // must not touch the destroyed button
        QCOMPARE(icon_color(kept.icon()), QColor(Qt::white));
    }
};

// Creates the application object before the tests run; pixmaps and widgets cannot be used without
// it.
QTEST_MAIN(TestIcons)
#include "test_icons.moc"
