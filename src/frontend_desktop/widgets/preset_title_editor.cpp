/*
 * Shows the titles in a list widget, which is also their only storage: get_titles() reads them
 * back from its rows. The buttons act on the current row, and each completed user action ends in
 * _changed_by_user(), which refreshes the buttons and emits the whole list. set_titles() refreshes
 * the buttons but skips the signal, so loading a list is not reported as an edit. Cancelled or
 * rejected input returns before anything is changed.
 */
#include "frontend_desktop/widgets/preset_title_editor.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

namespace {
constexpr int BUTTON_GROUP_SPACING = 10;
}

PresetTitleEditor::PresetTitleEditor(QWidget* parent) : QWidget(parent) {
    _title_list = new QListWidget(this);
    _title_list->setSelectionMode(QAbstractItemView::SingleSelection);

    _add_button = new QPushButton(QStringLiteral("Add"), this);
    _edit_button = new QPushButton(QStringLiteral("Edit"), this);
    _remove_button = new QPushButton(QStringLiteral("Remove"), this);
    _move_up_button = new QPushButton(QStringLiteral("↑ Move Up"), this);
    _move_down_button = new QPushButton(QStringLiteral("↓ Move Down"), this);
    _clear_all_button = new QPushButton(QStringLiteral("Clear All"), this);
    // Read without the arrows.
    _move_up_button->setAccessibleName(QStringLiteral("Move Up"));
    _move_down_button->setAccessibleName(QStringLiteral("Move Down"));

    auto* buttons = new QVBoxLayout();
    buttons->addWidget(_add_button);
    buttons->addWidget(_edit_button);
    buttons->addWidget(_remove_button);
    buttons->addSpacing(BUTTON_GROUP_SPACING);
    buttons->addWidget(_move_up_button);
    buttons->addWidget(_move_down_button);
    buttons->addSpacing(BUTTON_GROUP_SPACING);
    buttons->addWidget(_clear_all_button);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_title_list);
    layout->addLayout(buttons);

    connect(_add_button, &QPushButton::clicked, this, &PresetTitleEditor::_add_title);
    connect(_edit_button, &QPushButton::clicked, this, &PresetTitleEditor::_edit_title);
    connect(_title_list, &QListWidget::itemDoubleClicked, this, &PresetTitleEditor::_edit_title);
    connect(_remove_button, &QPushButton::clicked, this, &PresetTitleEditor::_remove_title);
    connect(_move_up_button, &QPushButton::clicked, this, [this] { _move_title(-1); });
    connect(_move_down_button, &QPushButton::clicked, this, [this] { _move_title(1); });
    connect(_clear_all_button, &QPushButton::clicked, this, &PresetTitleEditor::_clear_all);
    // The selection and the current row can change independently, so both signals refresh the
    // buttons.
    connect(_title_list, &QListWidget::itemSelectionChanged, this,
            &PresetTitleEditor::_update_button_states);
    connect(_title_list, &QListWidget::currentRowChanged, this,
            &PresetTitleEditor::_update_button_states);
    // The list starts empty, which leaves only Add enabled.
    _update_button_states();
}

void PresetTitleEditor::set_titles(const QStringList& titles) {
    _title_list->clear();
    for (const QString& title : titles) {
        const QString trimmed = title.trimmed();
        if (!trimmed.isEmpty())
            _title_list->addItem(trimmed);
    }
    // Adding items need not change the current row, so Clear All, which depends on the count, is
    // refreshed explicitly.
    _update_button_states();
}

void PresetTitleEditor::set_list_name(const QString& name) {
    _title_list->setAccessibleName(name);
    for (QPushButton* button : {_add_button, _edit_button, _remove_button, _move_up_button,
                                _move_down_button, _clear_all_button})
        button->setAccessibleDescription(name);
}

QStringList PresetTitleEditor::get_titles() const {
    QStringList titles;
    titles.reserve(_title_list->count());
    for (int row = 0; row < _title_list->count(); ++row)
        titles.append(_title_list->item(row)->text());
    return titles;
}

// Returns true when the title is already listed, after telling the user; the caller then only has
// to stop. Case counts, so "Main" and "main" can stand side by side.
bool PresetTitleEditor::_reject_duplicate(const QString& title) {
    if (_title_list->findItems(title, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        return false;
    QMessageBox::warning(this, QStringLiteral("Duplicate Title"),
                         QStringLiteral("Title '%1' already exists.").arg(title));
    return true;
}

void PresetTitleEditor::_add_title() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Add Title"),
                                               QStringLiteral("Enter title preset:"),
                                               QLineEdit::Normal, QString(), &ok);
    const QString title = text.trimmed();
    // The duplicate check comes last because it opens a message box: cancelled or blank input ends
    // silently.
    if (!ok || title.isEmpty() || _reject_duplicate(title))
        return;
    _title_list->addItem(title);
    _changed_by_user();
}

void PresetTitleEditor::_edit_title() {
    // Both the Edit button and a double click arrive here, so the current item is used and the
    // clicked one is not passed along.
    QListWidgetItem* item = _title_list->currentItem();
    if (!item)
        return;
    const QString old_title = item->text();
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Edit Title"),
                                               QStringLiteral("Edit title preset:"),
                                               QLineEdit::Normal, old_title, &ok);
    const QString title = text.trimmed();
    if (!ok || title.isEmpty())
        return;
    // An unchanged title would find itself in the list and be rejected as its own duplicate.
    // Confirming it unchanged still emits titles_changed.
    if (title != old_title && _reject_duplicate(title))
        return;
    item->setText(title);
    _changed_by_user();
}

void PresetTitleEditor::_remove_title() {
    const int row = _title_list->currentRow();
    if (row < 0)
        return;
    // takeItem() hands ownership to the caller, so the item has to be deleted here.
    delete _title_list->takeItem(row);
    _changed_by_user();
}

void PresetTitleEditor::_move_title(int offset) {
    const int row = _title_list->currentRow();
    const int target = row + offset;
    // The row needs its own test: with no current row it is -1, and an offset of 1 gives target 0,
    // which would pass the range check.
    if (row < 0 || target < 0 || target >= _title_list->count())
        return;
    QListWidgetItem* item = _title_list->takeItem(row);
    // The target needs no correction for the removed row. Moving A down in A, B, C leaves B, C,
    // and inserting at 1 gives B, A, C.
    _title_list->insertItem(target, item);
    // Taking the item out moved the current row elsewhere; setting it again lets repeated clicks
    // carry the same title further.
    _title_list->setCurrentRow(target);
    _changed_by_user();
}

void PresetTitleEditor::_clear_all() {
    // An empty list asks no question and emits nothing.
    if (_title_list->count() == 0)
        return;
    // No is the default button, so pressing Enter keeps the titles.
    const auto answer =
        QMessageBox::question(this, QStringLiteral("Clear All Titles"),
                              QStringLiteral("Are you sure you want to remove all preset titles?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    _title_list->clear();
    _changed_by_user();
}

void PresetTitleEditor::_changed_by_user() {
    // Rows may have been added or removed without a change of current row, so the buttons are
    // brought up to date before listeners get the new list.
    _update_button_states();
    emit titles_changed(get_titles());
}

// Derives the buttons' states from the current row and the count alone, so it can be called at any
// time. In a list of three, row 0 disables Move Up and row 2 disables Move Down; with no current
// row (-1) only Add and, if there are titles, Clear All remain.
void PresetTitleEditor::_update_button_states() {
    const int row = _title_list->currentRow();
    const int count = _title_list->count();
    const bool has_current = row >= 0;
    _edit_button->setEnabled(has_current);
    _remove_button->setEnabled(has_current);
    _move_up_button->setEnabled(has_current && row > 0);
    _move_down_button->setEnabled(has_current && row < count - 1);
    _clear_all_button->setEnabled(count > 0);
}

} // namespace quillane
