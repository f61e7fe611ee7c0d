#include "frontend_desktop/widgets/language_combo_box.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace quillane {

namespace {

constexpr int LANGUAGE_BOX_VISIBLE_ITEMS = 15;
// Width of the box in characters: measuring every one of the ~7,900 names for the size hint
// would cost more than building the box.
constexpr int LANGUAGE_BOX_WIDTH_CHARS = 20;

std::vector<LanguageEntry> build_language_entries() {
    std::vector<const Language*> common;
    for (const QString& code : COMMON_LANGUAGES) {
        try {
            const Language& language = Language::from_part3(code);
            if (*language.name != '\0')
                common.push_back(&language);
        } catch (const LanguageNotFoundError&) {
            // An edition of the table without this code: the box lists one common language less.
        }
    }
    std::vector<LanguageEntry> entries;
    entries.reserve(LANGUAGES_BY_NAME.size() + 1);
    for (const Language* language : common)
        entries.push_back({language});
    entries.push_back({nullptr});
    // Already in name order: sorting ~7,900 names here cost several milliseconds of start-up.
    for (const std::uint16_t index : LANGUAGES_BY_NAME) {
        const Language* language = &ALL_LANGUAGES[index];
        if (std::find(common.begin(), common.end(), language) == common.end())
            entries.push_back({language});
    }
    return entries;
}

// The empty entry, then language_entries(), read straight from the shared list: a model over
// ~7,900 entries without an item object for each.
class LanguageListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(language_entries().size()) + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const LanguageEntry* entry = entry_at(index);
        if (!entry)
            return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(QString())
                                                                   : QVariant();
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entry_texts()[size_t(index.row() - 1)];
        if (role == Qt::UserRole && entry->language)
            return QVariant::fromValue(entry->language);
        return {};
    }

    // The separator can be neither selected nor enabled.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const LanguageEntry* entry = entry_at(index);
        if (entry && !entry->language)
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }

private:
    // Made when a box first shows or searches its entries, not when it is built: converting
    // ~7,900 names cost about 4 % of the start-up work. Shared by every box, like the entries.
    static const std::vector<QString>& entry_texts() {
        static const std::vector<QString> texts = [] {
            std::vector<QString> all;
            all.reserve(language_entries().size());
            for (const LanguageEntry& entry : language_entries())
                all.push_back(entry.text());
            return all;
        }();
        return texts;
    }

    // nullptr for the empty entry (row 0) and for invalid indexes.
    static const LanguageEntry* entry_at(const QModelIndex& index) {
        if (!index.isValid() || index.row() == 0)
            return nullptr;
        return &language_entries()[size_t(index.row() - 1)];
    }
};

QAbstractItemModel* shared_language_model() {
    // Owned by the application object, so it goes before Qt does; no box owns it.
    static QPointer<LanguageListModel> model;
    if (!model)
        model = new LanguageListModel(QCoreApplication::instance());
    return model;
}

} // namespace

const std::vector<LanguageEntry>& language_entries() {
    static const std::vector<LanguageEntry> entries = build_language_entries();
    return entries;
}

CustomComboBox* get_language_combo_box(QWidget* parent) {
    auto* box = new CustomComboBox({.completer = true,
                                    .completer_strict = true,
                                    .max_items = LANGUAGE_BOX_VISIBLE_ITEMS,
                                    .disable_mouse_wheel = true},
                                   parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(LANGUAGE_BOX_WIDTH_CHARS);
    box->setModel(shared_language_model());
    return box;
}

const Language* current_language(const QComboBox& box) {
    return box.currentData(Qt::UserRole).value<const Language*>();
}

void select_language(QComboBox& box, const Language* language) {
    const std::vector<LanguageEntry>& entries = language_entries();
    int index = 0;
    for (size_t i = 0; language && i < entries.size(); ++i) {
        if (entries[i].language == language) {
            index = int(i) + 1;
            break;
        }
    }
    box.setCurrentIndex(index);
}

} // namespace quillane
