#include "frontend_desktop/widgets/language_combo_box.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardItemModel>

#include <algorithm>
#include <cstring>

namespace quillane {

namespace {

constexpr int LANGUAGE_BOX_VISIBLE_ITEMS = 15;
// Width of the box in characters: measuring every one of the ~7,900 names for the size hint
// would cost more than building the box.
constexpr int LANGUAGE_BOX_WIDTH_CHARS = 20;

std::vector<LanguageEntry> build_language_entries() {
    std::vector<const Language*> common(COMMON_LANGUAGES.size(), nullptr);
    std::vector<const Language*> rest;
    for (const Language& language : ALL_LANGUAGES) {
        if (*language.name == '\0')
            continue;
        const qsizetype position = COMMON_LANGUAGES.indexOf(language.part3_text());
        if (position < 0)
            rest.push_back(&language);
        else if (!common[position])
            common[position] = &language;
    }
    // UTF-8 byte order is code-point order; stable, so equal names keep table order.
    std::stable_sort(rest.begin(), rest.end(), [](const Language* a, const Language* b) {
        return std::strcmp(a->name, b->name) < 0;
    });

    std::vector<LanguageEntry> entries;
    entries.reserve(common.size() + 1 + rest.size());
    for (const Language* language : common) {
        if (language)
            entries.push_back({language, language->name_text()});
    }
    entries.push_back({nullptr, LANGUAGE_SEPARATOR});
    for (const Language* language : rest)
        entries.push_back({language, language->name_text()});
    return entries;
}

QStandardItemModel* build_language_model() {
    // Owned by the application object, so it goes before Qt does; no box owns it.
    auto* model = new QStandardItemModel(QCoreApplication::instance());
    QList<QStandardItem*> items;
    items.reserve(qsizetype(language_entries().size()) + 1);
    items.append(new QStandardItem());
    for (const LanguageEntry& entry : language_entries()) {
        auto* item = new QStandardItem(entry.text);
        if (entry.language)
            item->setData(QVariant::fromValue(entry.language), Qt::UserRole);
        else
            item->setFlags(Qt::NoItemFlags);
        items.append(item);
    }
    model->appendColumn(items);
    return model;
}

QStandardItemModel* shared_language_model() {
    static QPointer<QStandardItemModel> model;
    if (!model)
        model = build_language_model();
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

} // namespace quillane
