#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <QWidget>

// Chooses a file in an open file dialog and accepts it, as a user would.
// A dialog takes a file chosen from code into its name field only while the user is not typing
// there, and newer Qt focuses that field as soon as the dialog shows; so the focus goes first.
// QDialog::accept, not QFileDialog's: that one checks the name against the dialog's folder model,
// which Qt fills on a thread of its own, too late for a dialog answered at once.
inline void choose_file_in(QFileDialog* dialog, const QString& path) {
    if (QWidget* focused = dialog->focusWidget())
        focused->clearFocus();
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
}
