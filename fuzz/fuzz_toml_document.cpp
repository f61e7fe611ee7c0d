// The TOML edit layer: parse, apply one edit, parse again. The edited key reads the new value,
// every other key keeps its value, and the edit replaces only the old value's characters (or
// only inserts), so comments and layout elsewhere stay byte for byte.
#include "fuzz_check.h"

#include "core/settings/toml_document.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <toml++/toml.h>

#include <cmath>
#include <vector>

using namespace quillane;

namespace {

// One key with its value, used both for what the document held before the edit and for the edit
// itself.
struct Entry {
    QString section;
    QString key;
    TomlValue value;
};

QString text_of(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool same(const TomlValue& a, const TomlValue& b) {
    if (std::holds_alternative<double>(a) && std::holds_alternative<double>(b) &&
        std::isnan(std::get<double>(a)) && std::isnan(std::get<double>(b)))
        return true;
    return a == b;
}

// Every (section, key) that get() reads, with its value.
std::vector<Entry> readable_entries(const TomlDocument& doc, const toml::table& root) {
    // The names come from the toml++ tree and the values from get(). Top-level keys that are not
    // tables are passed over, as are keys for which get() returns nothing.
    std::vector<Entry> entries;
    for (const auto& [section, node] : root) {
        const toml::table* table = node.as_table();
        if (!table)
            continue;
        for (const auto& [key, value] : *table) {
            const QString s = text_of(section.str()), k = text_of(key.str());
            if (auto v = doc.get(s, k))
                entries.push_back({s, k, *v});
        }
    }
    return entries;
}

QString random_text(FuzzedDataProvider& fdp) {
    const std::string bytes = fdp.ConsumeRandomLengthString(24);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

TomlValue random_value(FuzzedDataProvider& fdp) {
    switch (fdp.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return fdp.ConsumeBool();
    case 1:
        return qint64(fdp.ConsumeIntegral<int64_t>());
    case 2:
        // Drawn between the lowest and highest double, so it is finite. A NaN can enter through
        // the document text.
        return fdp.ConsumeFloatingPoint<double>();
    case 3:
        return random_text(fdp);
    default: {
        QStringList list;
        for (int n = fdp.ConsumeIntegralInRange(0, 3); n > 0; --n)
            list << random_text(fdp);
        return list;
    }
    }
}

// Byte offset of a toml++ position: lines and columns count from 1, columns in code points.
qsizetype offset_of(const QByteArray& text, const toml::source_position& pos) {
    qsizetype at = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (uint32_t line = 1; line < pos.line && at < text.size(); ++at)
        if (text[at] == '\n')
            ++line;
    for (uint32_t column = 1; column < pos.column && at < text.size(); ++column) {
        ++at;
        // Skips UTF-8 continuation bytes, so a two-byte letter such as é moves the offset by two
        // for one column.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // The edit has up to 64 bytes of its own, and the rest is the document.
    const std::string edit_bytes = fdp.ConsumeBytesAsString(fdp.ConsumeIntegralInRange(0, 64));
    const std::string text_bytes = fdp.ConsumeRemainingBytesAsString();
    const QByteArray text(text_bytes.data(), qsizetype(text_bytes.size()));

    std::optional<TomlDocument> doc;
    try {
        doc.emplace(text);
    } catch (const TomlParseError&) {
        return 0;
    }
    fuzz_check(doc->text() == text, "reading keeps the text");
    // A second, independent parse of the same bytes, which supplies the key names and the source
    // positions that TomlDocument is checked against.
    const toml::table root = toml::parse(std::string_view(text_bytes));
    const std::vector<Entry> before = readable_entries(*doc, root);

    FuzzedDataProvider edit(reinterpret_cast<const uint8_t*>(edit_bytes.data()), edit_bytes.size());
    Entry change;
    // Aims at a section known to exist when it can, with either its existing key or a random one.
    // Purely random names would seldom meet a key that is there.
    if (!before.empty() && edit.ConsumeBool()) {
        const Entry& existing = before[edit.ConsumeIntegralInRange<size_t>(0, before.size() - 1)];
        change.section = existing.section;
        change.key = edit.ConsumeBool() ? existing.key : random_text(edit);
    } else {
        change.section = random_text(edit);
        change.key = random_text(edit);
    }
    change.value = random_value(edit);

    // Where the old value sits, when the key exists.
    std::optional<std::pair<qsizetype, qsizetype>> old_span;
    // Looked up in the tree, not in the list of readable entries, so a key whose value get() does
    // not read still has a span.
    if (const toml::table* t = root[change.section.toStdString()].as_table())
        if (const toml::node* n = t->get(change.key.toStdString()))
            old_span = {offset_of(text, n->source().begin), offset_of(text, n->source().end)};

    try {
        doc->set(change.section, change.key, change.value);
    } catch (const TomlEditError&) {
        fuzz_check(doc->text() == text, "a refused edit leaves the text alone");
        return 0;
    }

    const QByteArray& edited = doc->text();
    const QString where = change.section + QLatin1Char('.') + change.key;
    // Reads the edited bytes afresh, so the checks test the text itself and not what doc holds in
    // memory. If the edit broke the syntax, the exception is not caught here and ends the run as a
    // failure.
    TomlDocument again(edited);
    const auto read = again.get(change.section, change.key);
    fuzz_check(read && same(*read, change.value), "the edited key has the new value", where);
    for (const Entry& e : before)
        if (e.section != change.section || e.key != change.key) {
            const auto v = again.get(e.section, e.key);
            fuzz_check(v && same(*v, e.value), "every other key keeps its value",
                       e.section + QLatin1Char('.') + e.key);
        }

    if (old_span) {
        // The end offset is exclusive. In "[s]\nn = 5 # x" the span is 8 to 9, so "[s]\nn = " and
        // " # x" must both survive around the new value.
        const QByteArray expected = text.left(old_span->first) +
                                    TomlDocument::format_value(change.value) +
                                    text.mid(old_span->second);
        fuzz_check(edited == expected, "an edit replaces only the old value", where);
    } else {
        // Finds where the texts first differ; the rest of the old text must then end the new one.
        // For "ab" turned into "aXb" the prefix is 1 and the rest is "b". The size test rejects an
        // unchanged text and keeps the two matched pieces from overlapping.
        qsizetype prefix = 0;
        while (prefix < text.size() && prefix < edited.size() && text[prefix] == edited[prefix])
            ++prefix;
        fuzz_check(edited.size() > text.size() &&
                       edited.endsWith(QByteArray::fromRawData(text.constData() + prefix,
                                                               text.size() - prefix)),
                   "a new key only inserts", where);
    }
    return 0;
}
