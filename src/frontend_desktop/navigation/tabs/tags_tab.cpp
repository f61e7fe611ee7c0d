/*
 * Shows a job's tags as a form and moves values between its fields and JobTags. A new video,
 * stored tags and a reset all write the fields through _show, while _show_sources sets the hints
 * beside them; a user's edit hides the hint of that field. The cover is held in _cover_path rather
 * than in a widget, so a change to it must be followed by _show_cover. export_tags reads the form
 * back into a JobTags.
 */
#include "frontend_desktop/navigation/tabs/tags_tab.h"

#include "core/tags/artwork_finder.h"
#include "frontend_desktop/global_signals.h"
#include "frontend_desktop/widgets/widget_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

namespace {
constexpr int THUMBNAIL_SIZE = 120;
constexpr int LONG_DESCRIPTION_LINES = 5;
// Pixels a hint may take before _show_sources shortens it.
constexpr int HINT_MAX_WIDTH = 220;

// Pairs a media kind with its text in the combo box. The kind travels as item data, so rows can be
// reordered freely, except that _show falls back to the first one for a kind it does not find.
struct KindItem {
    MediaKind kind;
    const char* text;
};
constexpr KindItem KIND_ITEMS[] = {
    {MediaKind::HomeVideo, "None (home video)"},
    {MediaKind::Movie, "Movie"},
    {MediaKind::TvEpisode, "TV episode"},
    {MediaKind::MusicVideo, "Music video"},
};

// Keeps "no number" apart from zero: "0" gives 0, " 12 " gives 12, while an empty or non-numeric
// field gives nothing.
std::optional<int> number(const QLineEdit* entry) {
    bool ok = false;
    const int value = entry->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The reverse of number(): a missing value becomes empty text, which number() reads as missing
// again.
QString number_text(std::optional<int> value) {
    return value ? QString::number(*value) : QString();
}

// Hidden from the start, so a field shows no hint until _show_sources finds a source for it.
QLabel* build_hint() {
    auto* hint = new QLabel;
    hint->setForegroundRole(QPalette::PlaceholderText);
    hint->hide();
    return hint;
}
} // namespace

TagsTab::TagsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TagsTab"));
    media_kind_combo = new QComboBox;
    // A combo box without text entry is read by its current item; its name is the label's.
    media_kind_combo->setAccessibleName(QStringLiteral("Media kind"));
    // The enum value is stored with the text; export_tags and _show go by this data, not by the
    // row.
    for (const KindItem& item : KIND_ITEMS)
        media_kind_combo->addItem(QString::fromLatin1(item.text), int(item.kind));
    title_entry = new QLineEdit;
    show_entry = new QLineEdit;
    season_entry = new QLineEdit;
    episode_entry = new QLineEdit;
    // Limits typing to 0 to 9999. Empty text counts as unfinished rather than invalid, so a field
    // can be left blank and then exports as no number.
    for (QLineEdit* entry : {season_entry, episode_entry})
        entry->setValidator(new QIntValidator(0, 9999, entry));
    episode_id_entry = new QLineEdit;
    date_entry = new QLineEdit;
    date_entry->setPlaceholderText(QStringLiteral("year or YYYY-MM-DD"));
    genre_entry = new QLineEdit;
    network_entry = new QLineEdit;
    short_description_entry = new QLineEdit;
    long_description_edit = new QPlainTextEdit;
    // Tab moves on to the next field instead of typing a tab character, which keeps the tab order
    // set below usable from this box.
    long_description_edit->setTabChangesFocus(true);
    // Room for five lines plus 12 pixels: with a line spacing of 16 the box is 16 * 5 + 12 = 92
    // pixels high.
    long_description_edit->setFixedHeight(
        long_description_edit->fontMetrics().lineSpacing() * LONG_DESCRIPTION_LINES + 12);

    cover_thumbnail = new QLabel;
    cover_thumbnail->setFixedSize(THUMBNAIL_SIZE, THUMBNAIL_SIZE);
    cover_thumbnail->setAlignment(Qt::AlignCenter);
    cover_thumbnail->setFrameShape(QFrame::StyledPanel);
    cover_thumbnail->setAccessibleName(QStringLiteral("Cover picture"));
    cover_path_lbl = new QLabel;
    cover_path_lbl->setWordWrap(true);
    cover_path_lbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    choose_cover_btn = new QPushButton(QStringLiteral("Choose..."));
    choose_cover_btn->setAccessibleName(QStringLiteral("Choose cover"));
    remove_cover_btn = new QPushButton(QStringLiteral("Remove"));
    remove_cover_btn->setAccessibleName(QStringLiteral("Remove cover"));
    notes_lbl = new QLabel;
    notes_lbl->setWordWrap(true);
    notes_lbl->setForegroundRole(QPalette::PlaceholderText);
    notes_lbl->hide();

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Lays out label, field and hint as one grid row and files the hint under its tag. That entry
    // is required for a field connected to edited() below, which uses the looked-up label without
    // a null check.
    const auto add_row = [&](const QString& name, QWidget* field, TagField tag_field) {
        auto* label = new QLabel(name);
        label_field(label, field);
        QLabel* hint = build_hint();
        _hints.insert(tag_field, hint);
        // Beside a line, or at the top of the description's box.
        const Qt::Alignment align =
            field == long_description_edit ? Qt::AlignTop : Qt::AlignVCenter;
        grid->addWidget(label, row, 0, align);
        grid->addWidget(field, row, 1);
        grid->addWidget(hint, row, 2, align);
        ++row;
    };
    add_row(QStringLiteral("Media kind"), media_kind_combo, TagField::MediaKind);
    add_row(QStringLiteral("Title"), title_entry, TagField::Title);
    add_row(QStringLiteral("Show"), show_entry, TagField::Show);
    add_row(QStringLiteral("Season"), season_entry, TagField::Season);
    add_row(QStringLiteral("Episode"), episode_entry, TagField::Episode);
    add_row(QStringLiteral("Episode ID"), episode_id_entry, TagField::EpisodeId);
    add_row(QStringLiteral("Date"), date_entry, TagField::Date);
    add_row(QStringLiteral("Genre"), genre_entry, TagField::Genre);
    add_row(QStringLiteral("Network"), network_entry, TagField::Network);
    add_row(QStringLiteral("Short description"), short_description_entry,
            TagField::ShortDescription);
    add_row(QStringLiteral("Long description"), long_description_edit, TagField::LongDescription);

    // The cover is built by hand because its hint sits in the column beside the thumbnail; the
    // hint must still be put into _hints for set_cover, the Remove button and _show_sources.
    auto* cover_label = new QLabel(QStringLiteral("Cover"));
    auto* cover_side = new QVBoxLayout;
    cover_side->addWidget(cover_path_lbl);
    QLabel* cover_hint = build_hint();
    _hints.insert(TagField::Cover, cover_hint);
    cover_side->addWidget(cover_hint);
    auto* cover_buttons = new QHBoxLayout;
    cover_buttons->addWidget(choose_cover_btn);
    cover_buttons->addWidget(remove_cover_btn);
    cover_buttons->addStretch();
    cover_side->addLayout(cover_buttons);
    cover_side->addStretch();
    auto* cover_row = new QHBoxLayout;
    cover_row->addWidget(cover_thumbnail);
    cover_row->addLayout(cover_side, 1);
    grid->addWidget(cover_label, row, 0, Qt::AlignTop);
    // Spans two columns, taking the hint column as well, since no separate hint stands in this
    // row.
    grid->addLayout(cover_row, row, 1, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 9, 0);
    layout->addLayout(grid);
    layout->addWidget(notes_lbl);
    layout->addStretch();

    set_tab_order({media_kind_combo, title_entry, show_entry, season_entry, episode_entry,
                   episode_id_entry, date_entry, genre_entry, network_entry,
                   short_description_entry, long_description_edit, choose_cover_btn,
                   remove_cover_btn});

    // A value the user changes no longer comes from the file the hint names.
    const auto edited = [this](TagField field) {
        // The handler runs long after edited() has returned, so it copies the field; _filling is
        // tested when the signal comes, not when the handler is made.
        return [this, field] {
            if (!_filling)
                _hints.value(field)->hide();
        };
    };
    // activated is sent for a choice by the user only, not for setCurrentIndex in _show.
    connect(media_kind_combo, &QComboBox::activated, this, edited(TagField::MediaKind));
    const std::pair<QLineEdit*, TagField> entries[] = {
        {title_entry, TagField::Title},
        {show_entry, TagField::Show},
        {season_entry, TagField::Season},
        {episode_entry, TagField::Episode},
        {episode_id_entry, TagField::EpisodeId},
        {date_entry, TagField::Date},
        {genre_entry, TagField::Genre},
        {network_entry, TagField::Network},
        {short_description_entry, TagField::ShortDescription},
    };
    // textEdited is likewise silent when setText changes the line.
    for (const auto& [entry, field] : entries)
        connect(entry, &QLineEdit::textEdited, this, edited(field));
    // A QPlainTextEdit has no signal for user edits alone. textChanged also fires for
    // setPlainText, so this is the connection that needs _filling.
    connect(long_description_edit, &QPlainTextEdit::textChanged, this,
            edited(TagField::LongDescription));
    connect(choose_cover_btn, &QPushButton::clicked, this, &TagsTab::_choose_cover);
    connect(remove_cover_btn, &QPushButton::clicked, this, [this] {
        _cover_path.clear();
        _hints.value(TagField::Cover)->hide();
        _show_cover();
    });
    // With the page as receiver, the connection ends when the page is destroyed.
    connect(&GSigs(), &GlobalSignals::video_taken, this, &TagsTab::fill_from_video);
    // No path is set yet, so this shows "No cover" and disables Remove.
    _show_cover();
}

// Reads the form as it stands. Single-line fields are trimmed, while the long description keeps
// its spaces and line breaks as typed.
std::optional<JobTags> TagsTab::export_tags() const {
    JobTags tags;
    tags.media_kind = MediaKind(media_kind_combo->currentData().toInt());
    tags.title = title_entry->text().trimmed();
    tags.show = show_entry->text().trimmed();
    tags.season = number(season_entry);
    tags.episode = number(episode_entry);
    tags.episode_id = episode_id_entry->text().trimmed();
    tags.date = date_entry->text().trimmed();
    tags.genre = genre_entry->text().trimmed();
    tags.network = network_entry->text().trimmed();
    tags.short_description = short_description_entry->text().trimmed();
    tags.long_description = long_description_edit->toPlainText();
    tags.cover_path = _cover_path;
    if (tags.is_empty())
        return std::nullopt;
    return tags;
}

// The reset comes first because _show leaves hints and notes alone; those of an earlier video
// would otherwise stay beside the stored values. Without tags the form is left blank.
void TagsTab::load_tags(const std::optional<JobTags>& tags) {
    reset_tab();
    if (tags)
        _show(*tags);
}

void TagsTab::reset_tab() {
    _show(JobTags{});
    // With no sources at all, the loop in _show_sources blanks and hides the whole set of hints.
    _show_sources({});
    notes_lbl->clear();
    notes_lbl->hide();
}

// Tags, hints and notes are all replaced together, so values typed before the video was taken are
// overwritten too.
void TagsTab::fill_from_video(const QString& video_path, const MediaInfoReport& report) {
    const FilledTags filled = fill_tags(video_path, &report);
    _show(filled.tags);
    _show_sources(filled.sources);
    notes_lbl->setText(filled.notes.join(QLatin1Char('\n')));
    notes_lbl->setVisible(!filled.notes.isEmpty());
}

void TagsTab::set_cover(const QString& path) {
    // A refused picture leaves the previous cover and its hint as they were.
    if (const std::optional<QString> problem = cover_problem(path)) {
        QMessageBox::warning(
            this, QStringLiteral("Cannot Use Cover"),
            QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), *problem));
        return;
    }
    _cover_path = path;
    _hints.value(TagField::Cover)->hide();
    _show_cover();
}

// Writes the whole form from tags, blanking the fields that have no value. _filling has to stay
// set across all the setters, so that filling the long description does not count as an edit; keep
// early returns out of this method.
void TagsTab::_show(const JobTags& tags) {
    _filling = true;
    // findData gives -1 for a kind that is not listed; max turns this into row 0 instead of
    // leaving the box without a selection.
    media_kind_combo->setCurrentIndex(
        std::max(0, media_kind_combo->findData(int(tags.media_kind))));
    title_entry->setText(tags.title);
    show_entry->setText(tags.show);
    season_entry->setText(number_text(tags.season));
    episode_entry->setText(number_text(tags.episode));
    episode_id_entry->setText(tags.episode_id);
    date_entry->setText(tags.date);
    genre_entry->setText(tags.genre);
    network_entry->setText(tags.network);
    short_description_entry->setText(tags.short_description);
    long_description_edit->setPlainText(tags.long_description);
    // Assigned directly, without the check and message of set_cover; a picture that cannot be read
    // appears as "Cannot show".
    _cover_path = tags.cover_path;
    _show_cover();
    _filling = false;
}

void TagsTab::_show_sources(const QHash<TagField, QString>& sources) {
    // Goes through the hints rather than the sources, so a field without a source loses its old
    // hint.
    for (auto it = _hints.cbegin(); it != _hints.cend(); ++it) {
        const QString source = sources.value(it.key());
        const QString full = source.isEmpty() ? QString() : QStringLiteral("(from %1)").arg(source);
        // A long .nfo name would squeeze the fields: shortened in its middle, whole on hover.
        const QString shown =
            it.value()->fontMetrics().elidedText(full, Qt::ElideMiddle, HINT_MAX_WIDTH);
        it.value()->setText(shown);
        // The tooltip is set only when the text was cut: a hint that fits 220 pixels equals full
        // and needs none. The accessible name holds the full text either way.
        it.value()->setToolTip(shown == full ? QString() : full);
        it.value()->setAccessibleName(full);
        it.value()->setVisible(!source.isEmpty());
    }
}

void TagsTab::_show_cover() {
    remove_cover_btn->setEnabled(!_cover_path.isEmpty());
    if (_cover_path.isEmpty()) {
        cover_thumbnail->setPixmap({});
        cover_thumbnail->setText(QStringLiteral("No cover"));
        cover_path_lbl->clear();
        return;
    }
    cover_path_lbl->setText(QDir::toNativeSeparators(_cover_path));
    QImageReader reader(_cover_path);
    // Turns the picture as its metadata says. The size read below is the one before turning, but
    // the target box is square: 4000x3000 is scaled to 116x87 and, turned, still fits as 87x116.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(
            size.scaled(THUMBNAIL_SIZE - 4, THUMBNAIL_SIZE - 4, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    // The path stays on show and Remove stays enabled, so the user can see which file failed and
    // drop it.
    if (image.isNull()) {
        cover_thumbnail->setPixmap({});
        cover_thumbnail->setText(QStringLiteral("Cannot show"));
        return;
    }
    cover_thumbnail->setPixmap(QPixmap::fromImage(image));
}

void TagsTab::_choose_cover() {
    // The dialog opens in the folder of the current cover, if there is one.
    const QString start = _cover_path.isEmpty() ? QString() : QFileInfo(_cover_path).path();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Choose Cover"), start,
                                                        COVER_DIALOG_FILTER);
    // An empty name means the dialog was cancelled, and the cover stays.
    if (!chosen.isEmpty())
        set_cover(chosen);
}

} // namespace quillane
