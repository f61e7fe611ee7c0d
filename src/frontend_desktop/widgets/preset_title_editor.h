#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

namespace quillane {

// Edits one ordered list of preset track titles. Titles added or edited by the user are trimmed
// and unique (case-sensitive); knows nothing of where the list is stored.
class PresetTitleEditor : public QWidget {
    Q_OBJECT
public:
    explicit PresetTitleEditor(QWidget* parent = nullptr);

    // Replaces the list with the titles trimmed, skipping blank ones; duplicates stay. Does not
    // emit titles_changed.
    void set_titles(const QStringList& titles);
    QStringList get_titles() const;
    // Names the list for assistive technology and tells its buttons which list they act on.
    void set_list_name(const QString& name);

signals:
    // The whole list after each change the user made.
    void titles_changed(const QStringList& titles);

private:
    void _add_title();
    void _edit_title();
    void _remove_title();
    void _move_title(int offset);
    void _clear_all();
    void _changed_by_user();
    void _update_button_states();
    bool _reject_duplicate(const QString& title);

    QListWidget* _title_list;
    QPushButton* _add_button;
    QPushButton* _edit_button;
    QPushButton* _remove_button;
    QPushButton* _move_up_button;
    QPushButton* _move_down_button;
    QPushButton* _clear_all_button;
};

} // namespace quillane
