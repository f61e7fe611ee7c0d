#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace quillane {

// The table of the track dialogs: the given columns, cells that cannot be edited, scrolling by
// pixel with a single step of 20 pixels in both directions.
QTableWidget* build_track_table(const QStringList& headers, QWidget* parent);

// Lays out the dialog as label, table, OK/Cancel; Cancel rejects, the caller connects OK.
QDialogButtonBox* lay_out_track_dialog(QDialog* dialog, QLabel* label, QTableWidget* table);

// A cell showing text that cannot be edited.
QTableWidgetItem* track_cell(const QString& text);

// A title longer than max_length characters shows its first max_length characters and "...".
QString shortened_title(const QString& title, int max_length);

} // namespace quillane
