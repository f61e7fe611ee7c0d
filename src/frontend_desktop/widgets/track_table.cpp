/*
 * Provides what the track dialogs share: an empty table with fixed behaviour, its cells, shortened
 * titles and the common layout. A dialog builds the table, sets its row count, fills it with
 * track_cell items and finally passes it to lay_out_track_dialog.
 */
#include "frontend_desktop/widgets/track_table.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillane {

namespace {
constexpr int SCROLL_STEP_PX = 20;
}

QTableWidget* build_track_table(const QStringList& headers, QWidget* parent) {
    // The table starts without rows; the caller sets their number before adding cells.
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalScrollBar()->setSingleStep(SCROLL_STEP_PX);
    table->verticalScrollBar()->setSingleStep(SCROLL_STEP_PX);
    return table;
}

QTableWidgetItem* track_cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString shortened_title(const QString& title, int max_length) {
    // Counted in characters, not UTF-16 units, so a cut never splits a surrogate pair.
    const QList<uint> characters = title.toUcs4();
    // With a max_length of 5, "abcde" stays whole and "abcdefg" becomes "abcde...", so a cut title
    // is three characters longer than the limit.
    if (characters.size() <= max_length)
        return title;
    // The cast is needed because toUcs4() delivers uint values while fromUcs4() takes char32_t;
    // both are 32 bits wide here.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()),
                             max_length) +
           QStringLiteral("...");
}

QDialogButtonBox* lay_out_track_dialog(QDialog* dialog, QLabel* label, QTableWidget* table) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The layout installs itself on the dialog, which therefore must not have one yet, and makes
    // the label and the table its children.
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(table);
    layout->addWidget(buttons);
    return buttons;
}

} // namespace quillane
