// What a language box costs once the process has built its first one: every audio and
// subtitle page has its own box over the ~7,900 languages. Twenty boxes are made one after
// another, as pages are; each box's cost includes its first size hint, which a layout asks for
// at once. The twentieth box and the ones after it are timed against an empty QComboBox made
// editable, as every box of the application is (Qt builds an editable box's drop-down list
// container at once, which a plain box puts off); the figure against a plain QComboBox is
// printed as well.
#include "frontend_desktop/widgets/language_combo_box.h"

#include "bench_timing.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

using namespace quillane;

namespace {
constexpr int kBoxesBefore = 19;
constexpr int kRounds = 21;
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion")); // the application's style
    QWidget pages;                                     // keeps every box alive, as the pages do

    QElapsedTimer first_timer;
    first_timer.start();
    get_language_combo_box(&pages)->sizeHint();
    const double first_ms = first_timer.nsecsElapsed() / 1e6;
    std::printf("  first language box %.3f ms (builds the entry list and the shared model)\n",
                first_ms);
    for (int i = 1; i < kBoxesBefore; ++i)
        get_language_combo_box(&pages)->sizeHint();

    auto language_box = [&] { get_language_combo_box(&pages)->sizeHint(); };
    std::printf("  against an empty plain QComboBox:\n");
    const double plain_ratio = bench::median_ratio(kRounds, language_box, [&] {
        (new QComboBox(&pages))->sizeHint();
    });
    std::printf("  ratio %.2f\n", plain_ratio);
    std::printf("  against an empty editable QComboBox:\n");
    const double ratio = bench::median_ratio(kRounds, language_box, [&] {
        auto* box = new QComboBox(&pages);
        box->setEditable(true);
        box->sizeHint();
    });
    bench::report("language_box_20th", ratio, 5.0);
    return 0;
}
