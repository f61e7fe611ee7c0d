/*
 * Orders names as a reader expects, with digit runs compared as numbers and letters without regard
 * to case. natural_compare walks both texts in step, and natural_less settles its ties by plain
 * comparison.
 */
#include "core/batch/natural_order.h"

#include <QChar>

namespace quillane {

namespace {
bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The code point at i (a surrogate pair read as one), case-folded; advances i past it.
char32_t folded_code_point(QStringView text, qsizetype& i) {
    char32_t code = text[i].unicode();
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        // A surrogate without its partner is kept as its own code.
        code = QChar::surrogateToUcs4(text[i], text[i + 1]);
        ++i;
    }
    ++i;
    return QChar::toCaseFolded(code);
}

qsizetype digit_run_end(QStringView text, qsizetype i) {
    while (i < text.size() && is_ascii_digit(text[i]))
        ++i;
    return i;
}

// Compares two runs of digits by value without converting them, so any length works.
int compare_numbers(QStringView a, QStringView b) {
    // Stops at one digit, so "000" becomes "0" and not an empty run.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.sliced(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.sliced(1);
    // Without leading zeros the longer number is the larger: 10 beats 9. At equal length,
    // comparing digit by digit gives the numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int natural_compare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_ascii_digit(a[i]) && is_ascii_digit(b[j])) {
            const qsizetype a_end = digit_run_end(a, i);
            const qsizetype b_end = digit_run_end(b, j);
            if (const int order = compare_numbers(a.sliced(i, a_end - i), b.sliced(j, b_end - j)))
                return order;
            // The positions move separately, since equal numbers may differ in length, as in "e07"
            // and "e7".
            i = a_end;
            j = b_end;
            continue;
        }
        const char32_t x = folded_code_point(a, i);
        const char32_t y = folded_code_point(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One text is a prefix of the other here, and the shorter goes first.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}
} // namespace

bool natural_less(QStringView a, QStringView b) {
    if (const int order = natural_compare(a, b))
        return order < 0;
    // "A" and "a", or "07" and "7", tie above; this gives different texts a fixed order, whatever
    // order they came in.
    return a.compare(b) < 0;
}

} // namespace quillane
