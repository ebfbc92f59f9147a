/*
 * Turns numbers into text by a pattern and reads typed numbers back. For writing, Sections()
 * splits the pattern, ParsePattern() reduces a section to counts and literal text, and Render()
 * builds the result from those; FormatFloat() picks the section by sign and rounded size. For
 * reading, CleanNumber() strips the text to a plain form with '.', which the two TryStrTo
 * functions parse with the C locale.
 */
#include "platform/rtl/FormatFloat.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {

// Splits only at semicolons outside quotes and keeps the quotes, which ParsePattern() needs to
// tell literals from placeholders. The list is never empty, so sections[0] exists for any pattern.
QStringList Sections(const QString &pattern)
{
    QStringList sections(QString{});
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << QString();
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// A section in counts: "#,##0.00" gives IntZeros 1, DecZeros 2, DecHashes 0 and Thousands. A #
// before the point is not counted.
struct TNumberPattern
{
    QString Prefix;
    QString Suffix;
    int IntZeros = 0;
    int DecZeros = 0;
    int DecHashes = 0;
    bool Thousands = false;
    bool Placeholders = false;
};

TNumberPattern ParsePattern(const QString &section)
{
    TNumberPattern p;
    bool point = false;
    QString literal; // text since the last placeholder
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            // Prefix is fixed at the first placeholder; what literal holds at the end is the text
            // after the last one.
            if (!p.Placeholders)
                p.Prefix = literal;
            literal.clear();
            p.Placeholders = true;
            if (point)
                ++(c == u'0' ? p.DecZeros : p.DecHashes);
            else if (c == u'0')
                ++p.IntZeros;
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c == u',' && !point) {
            p.Thousands = true;
        } else {
            literal += c;
        }
    }
    if (p.Placeholders)
        p.Suffix = literal;
    else
        p.Prefix = literal;
    return p;
}

QString Render(const TNumberPattern &p, double magnitude, bool negative)
{
    if (!p.Placeholders)
        return p.Prefix;
    const QLocale locale;
    // Rounds to the most decimals the section allows; the loop below drops trailing zeros down to
    // DecZeros. With "0.0#", 2.5 becomes 2.50 and then 2.5.
    const QString fixed = QString::number(magnitude, 'f', p.DecZeros + p.DecHashes);
    const qsizetype dot = fixed.indexOf(u'.');
    QString whole = dot < 0 ? fixed : fixed.left(dot);
    QString fraction = dot < 0 ? QString() : fixed.mid(dot + 1);
    while (fraction.size() > p.DecZeros && fraction.endsWith(u'0'))
        fraction.chop(1);
    // With no 0 before the point, a zero whole part vanishes: "#.00" shows 0.5 as .50.
    if (whole == QLatin1String("0") && p.IntZeros == 0)
        whole.clear();
    // Zeros are added before grouping, so "0,000" turns 5 into 0005 and then, with a comma as
    // separator, 0,005.
    while (whole.size() < p.IntZeros)
        whole.prepend(u'0');
    if (p.Thousands && whole.size() > 3) {
        const QString group = locale.groupSeparator();
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, group);
    }
    const auto allZero = [](const QString &s) {
        for (const QChar c : s)
            if (c.isDigit() && c != u'0')
                return false;
        return true;
    };
    const bool zero = allZero(whole) && allZero(fraction);
    QString out;
    if (negative && !zero)
        out += u'-';
    out += p.Prefix + whole;
    if (!fraction.isEmpty())
        out += locale.decimalPoint() + fraction;
    return out + p.Suffix;
}

// True when the value shows as zero at the section's decimals: with two, 0.004 scales to 0.4 and
// rounds to 0, while 0.006 rounds to 1.
bool Rounded(const TNumberPattern &p, double magnitude)
{
    const double scale = std::pow(10.0, p.DecZeros + p.DecHashes);
    return std::round(magnitude * scale) == 0;
}

// The text with blanks, separators and currency symbol dropped and the decimal point made '.';
// false when brackets or signs do not pair up.
bool CleanNumber(const QString &text, QString &clean, bool &negative)
{
    const QLocale locale;
    QString t = text.trimmed();
    negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    const QString currency = locale.currencySymbol();
    // Removed before the scan, as a symbol such as "kr." can itself contain a separator character.
    if (!currency.isEmpty())
        t.remove(currency);
    const QString group = locale.groupSeparator();
    const QString decimal = locale.decimalPoint();
    clean.clear();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F))
            continue;
        if (!group.isEmpty() && t.mid(i, group.size()) == group && group != decimal) {
            i += group.size() - 1;
            continue;
        }
        if (t.mid(i, decimal.size()) == decimal) {
            clean += u'.';
            i += decimal.size() - 1;
            continue;
        }
        clean += c;
    }
    if (clean.startsWith(u'-') || clean.startsWith(u'+')) {
        // Brackets and a minus together, as in "(-5)", are refused instead of cancelling out.
        if (negative && clean.startsWith(u'-'))
            return false;
        negative = negative || clean.startsWith(u'-');
        clean.remove(0, 1);
    }
    if (clean.isEmpty())
        return false;
    // Only filters characters: e and inner signs pass for exponents such as 1e-5, and the caller's
    // parser judges their order. Words such as "inf" stop here.
    for (const QChar c : clean)
        if (!c.isDigit() && c != u'.' && c != u'e' && c != u'E' && c != u'-' && c != u'+')
            return false;
    return clean[0].isDigit() || clean[0] == u'.';
}

} // namespace

QString FormatFloat(const QString &pattern, double value)
{
    const QStringList sections = Sections(pattern);
    const TNumberPattern first = ParsePattern(sections[0]);
    const double magnitude = std::fabs(value);
    // Zero is tested before the sign, so with "0.00;(0.00);-" the value -0.004 shows as - and not
    // as (0.00).
    if (sections.size() >= 3 && !sections[2].isEmpty() && Rounded(first, magnitude))
        return Render(ParsePattern(sections[2]), 0, false);
    // This section brings its own sign, so none is added: -3 becomes (3.00). An empty one falls
    // back to the first section with a minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return Render(ParsePattern(sections[1]), magnitude, false);
    return Render(first, magnitude, value < 0);
}

bool TryStrToFloat(const QString &text, double &value)
{
    QString clean;
    bool negative = false;
    if (!CleanNumber(text, clean, negative))
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(clean, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}

bool TryStrToInt64(const QString &text, qint64 &value)
{
    QString clean;
    bool negative = false;
    if (!CleanNumber(text, clean, negative))
        return false;
    const qsizetype dot = clean.indexOf(u'.');
    if (dot >= 0) {
        // A fraction of zeros alone passes: 5.00 reads as 5, while 5.50 fails.
        for (qsizetype i = dot + 1; i < clean.size(); ++i)
            if (clean[i] != u'0')
                return false;
        clean.truncate(dot);
    }
    bool ok = false;
    // The minus goes back on before parsing, as the magnitude of the lowest 64-bit value does not
    // fit as a positive number.
    const qint64 v = QLocale::c().toLongLong(negative ? u'-' + clean : clean, &ok);
    if (!ok)
        return false;
    value = v;
    return true;
}
