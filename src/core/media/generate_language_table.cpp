// Build-time tool: turns the iso-codes ISO 639-3 and 639-2 data into a compiled-in table, so
// that the program parses no JSON at start.
//
//   generate_language_table <iso_639-3.json> <iso_639-2.json> <output.cpp>
//
// part3 = alpha_3; part1 = alpha_2; part2t = alpha_3 when ISO 639-2 lists it; part2b = the
// bibliographic code, else part2t.

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Entry {
    QString name, part1, part2b, part2t, part3;
};

struct Key {
    QByteArray key;
    int kind; // equal keys: part3 first, then part2t, part2b, part1
    int index;
};

QJsonArray read_list(const QString& path, const QString& list_name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    const QJsonArray list =
        QJsonDocument::fromJson(file.readAll()).object().value(list_name).toArray();
    if (list.isEmpty()) {
        std::fprintf(stderr, "no \"%s\" list in %s\n", qPrintable(list_name), qPrintable(path));
        std::exit(1);
    }
    return list;
}

// Every text of the table once, one after another, each ending in '\0'; entries refer to them by
// offset, so that the table holds no pointers for the loader to relocate.
class TextPool {
public:
    // The text's offset in the pool, adding it when new.
    std::uint32_t add(const QByteArray& text) {
        const auto found = _offsets.constFind(text);
        if (found != _offsets.constEnd())
            return *found;
        const auto offset = std::uint32_t(_bytes.size());
        _bytes += text;
        _bytes += '\0';
        _offsets.insert(text, offset);
        return offset;
    }
    std::uint32_t add(const QString& text) { return add(text.toUtf8()); }
    // As a list of numbers rather than one string literal, which some compilers cap at 64 KB.
    void write(QTextStream& out) const {
        out << "constinit const char LANGUAGE_TEXTS[] = {";
        for (qsizetype i = 0; i < _bytes.size(); ++i)
            out << (i % 16 == 0 ? "\n    " : " ") << character(_bytes[i]) << ',';
        out << "\n};\n\n";
    }

private:
    // A character literal; other bytes than printable ASCII in octal.
    static QByteArray character(char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\'' && c != '\\')
            return QByteArray("'") + c + '\'';
        return "'\\" + QByteArray::number(byte, 8).rightJustified(3, '0') + '\'';
    }

    QByteArray _bytes;
    QHash<QByteArray, std::uint32_t> _offsets;
};

void write_index(QTextStream& out, TextPool& pool, const char* name, std::vector<Key> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        const int c = std::strcmp(a.key.constData(), b.key.constData());
        return c != 0 ? c < 0 : a.kind < b.kind;
    });
    out << "constinit const LanguageKey " << name << "_DATA[] = {\n";
    for (const Key& k : keys)
        out << "    {{" << pool.add(k.key) << "}, " << k.index << "},\n";
    out << "};\n";
    out << "constinit const std::span<const LanguageKey> " << name << "{" << name << "_DATA};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s iso_639-3.json iso_639-2.json output.cpp\n", argv[0]);
        return 2;
    }
    QSet<QString> in_part2;
    for (const auto& v : read_list(QString::fromLocal8Bit(argv[2]), QStringLiteral("639-2")))
        in_part2.insert(v.toObject().value(QStringLiteral("alpha_3")).toString());

    std::vector<Entry> entries;
    for (const auto& v : read_list(QString::fromLocal8Bit(argv[1]), QStringLiteral("639-3"))) {
        const QJsonObject o = v.toObject();
        Entry e;
        e.name = o.value(QStringLiteral("name")).toString();
        e.part3 = o.value(QStringLiteral("alpha_3")).toString();
        e.part1 = o.value(QStringLiteral("alpha_2")).toString();
        e.part2t = in_part2.contains(e.part3) ? e.part3 : QString();
        e.part2b = o.value(QStringLiteral("bibliographic")).toString();
        if (e.part2b.isEmpty())
            e.part2b = e.part2t;
        entries.push_back(e);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.part3 < b.part3; });

    std::vector<Key> codes, names;
    for (int i = 0; i < int(entries.size()); ++i) {
        const Entry& e = entries[i];
        const QString kinds[] = {e.part3, e.part2t, e.part2b, e.part1};
        QSet<QString> seen;
        for (int kind = 0; kind < 4; ++kind) {
            if (!kinds[kind].isEmpty() && !seen.contains(kinds[kind])) {
                seen.insert(kinds[kind]);
                codes.push_back({kinds[kind].toUtf8(), kind, i});
            }
        }
        names.push_back({e.name.toLower().toUtf8(), 0, i});
    }

    QSaveFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    // The table and its indexes are made first, so that every text is in the pool before the
    // pool is written ahead of them.
    TextPool pool;
    QString body;
    QTextStream out(&body);
    out << "namespace {\n"
        << "constinit const Language TABLE[] = {\n";
    for (const Entry& e : entries) {
        out << "    {{" << pool.add(e.name) << "}, {" << pool.add(e.part1) << "}, {"
            << pool.add(e.part2b) << "}, {" << pool.add(e.part2t) << "}, {" << pool.add(e.part3)
            << "}},\n";
    }
    out << "};\n} // namespace\n\n"
        << "constinit const std::span<const Language> ALL_LANGUAGES{TABLE};\n\n";
    write_index(out, pool, "LANGUAGE_CODE_INDEX", codes);
    write_index(out, pool, "LANGUAGE_NAME_INDEX", names);
    // The named entries by exact name in byte order (equal names in table order), so that the
    // language boxes need not sort several thousand names when the program starts.
    std::vector<int> by_name;
    for (int i = 0; i < int(entries.size()); ++i) {
        if (!entries[i].name.isEmpty())
            by_name.push_back(i);
    }
    std::stable_sort(by_name.begin(), by_name.end(), [&](int a, int b) {
        return entries[a].name.toUtf8() < entries[b].name.toUtf8();
    });
    out << "constinit const std::uint16_t NAME_ORDER[] = {\n";
    for (int i : by_name)
        out << "    " << i << ",\n";
    out << "};\n";
    out << "constinit const std::span<const std::uint16_t> LANGUAGES_BY_NAME{NAME_ORDER};\n\n";
    out.flush();

    QTextStream file_out(&file);
    file_out << "// Generated by generate_language_table from the iso-codes data. Do not edit.\n"
             << "#include \"core/media/language_table.h\"\n\n"
             << "namespace quillane {\n\n";
    pool.write(file_out);
    file_out << body << "} // namespace quillane\n";
    file_out.flush();
    return file.commit() ? 0 : 1;
}
