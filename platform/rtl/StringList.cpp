/*
 * Keeps a list of strings with attached objects, optionally in sorted order, and converts it to
 * and from line and delimited text. Compare is the one place where case sensitivity is decided,
 * and searching, sorting and name lookup go through it. Find serves both lookup and insertion, so
 * a sorted list must stay in Compare's order at all times: positional changes are refused and a
 * new case rule sorts again. The text readers clear the list and pass each item to Add, so sorting
 * and the duplicates rule apply to loaded text too.
 */
#include "platform/rtl/StringList.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// Wider than a space: control characters such as tab and line feed count too, but a no-break space
// does not.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// In strict mode a space is data to the reader, so it needs no quotes; control characters are
// quoted in both modes.
bool NeedsQuotes(const QString &s, QChar delimiter, QChar quote, bool strict)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || c == delimiter || c == quote || (!strict && u == u' '))
            return true;
    }
    return false;
}

} // namespace

TStringList::TStringList(const QStringList &strings)
{
    AddStrings(strings);
}

QStringList TStringList::ToStringList() const
{
    QStringList out;
    out.reserve(m_items.size());
    for (const Item &item : m_items)
        out << item.string;
    return out;
}

int TStringList::Compare(const QString &a, const QString &b) const
{
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::CheckNotSorted() const
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
}

int TStringList::Add(const QString &s)
{
    return AddObject(s, QVariant());
}

int TStringList::AddObject(const QString &s, const QVariant &object)
{
    if (!m_sorted) {
        m_items.append({s, object});
        return Count() - 1;
    }
    int index = 0;
    // Find sets index even on a miss, to the place that keeps the order: "b" goes in at 1 between
    // "a" and "c".
    if (Find(s, index)) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        // An accepted duplicate goes in before its equals, at the index Find answers.
    }
    m_items.insert(index, {s, object});
    return index;
}

void TStringList::AddStrings(const QStringList &strings)
{
    for (const QString &s : strings)
        Add(s);
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, QVariant());
}

void TStringList::InsertObject(int index, const QString &s, const QVariant &object)
{
    CheckNotSorted();
    // CheckIndex would refuse index == Count(), which is allowed here and appends.
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(index, {s, object});
}

// Allowed on a sorted list, as taking a line out cannot break the order.
void TStringList::Delete(int index)
{
    CheckIndex(index);
    m_items.removeAt(index);
}

void TStringList::Clear()
{
    m_items.clear();
}

QString TStringList::Strings(int index) const
{
    CheckIndex(index);
    return m_items[index].string;
}

void TStringList::SetStrings(int index, const QString &s)
{
    CheckNotSorted();
    CheckIndex(index);
    m_items[index].string = s;
}

QVariant TStringList::Objects(int index) const
{
    CheckIndex(index);
    return m_items[index].object;
}

// Objects play no part in the order, so a sorted list accepts this.
void TStringList::SetObjects(int index, const QVariant &object)
{
    CheckIndex(index);
    m_items[index].object = object;
}

int TStringList::IndexOf(const QString &s) const
{
    int index = 0;
    // On a miss, index holds an insertion place, not a match, so it must not be returned.
    return Find(s, index) ? index : -1;
}

QString TStringList::NameOf(const QString &line) const
{
    const qsizetype p = line.indexOf(m_nameValueSeparator);
    return p < 0 ? QString() : line.left(p);
}

// Goes through the lines one by one even when sorted, because the order is that of whole lines: "a
// b=1" sorts before "a=1", although "a" is the smaller name. A line without the separator has no
// name and is passed over.
int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &line = m_items[i].string;
        const qsizetype p = line.indexOf(m_nameValueSeparator);
        if (p >= 0 && Compare(line.left(p), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    return NameOf(Strings(index));
}

// An unknown name and a name with nothing after the separator both give an empty string; use
// IndexOfName to tell them apart.
QString TStringList::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValue(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + m_nameValueSeparator + value;
    if (i < 0) {
        Add(line);
    } else if (m_sorted) {
        // Re-add so the line keeps its place in the order (and its object).
        const QVariant object = m_items[i].object;
        m_items.removeAt(i);
        AddObject(line, object);
    } else {
        // Written in place, so the line keeps both its position and its object.
        m_items[i].string = line;
    }
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString line = Strings(index);
    const qsizetype p = line.indexOf(m_nameValueSeparator);
    // Splits at the first separator: "a=b=c" gives "b=c".
    return p < 0 ? QString() : line.mid(p + 1);
}

void TStringList::SetCaseSensitive(bool on)
{
    if (on == m_caseSensitive)
        return;
    m_caseSensitive = on;
    // Lines ordered under the old rule would mislead Find's binary search.
    if (m_sorted)
        Sort();
}

// Lines already equal are kept whatever the duplicates rule, which is applied when adding.
// Switching off leaves the lines in the order they have.
void TStringList::SetSorted(bool on)
{
    if (on && !m_sorted) {
        m_sorted = true;
        Sort();
    }
    m_sorted = on;
}

// Orders the list once; it does not turn on sorted mode, so later additions go to the end unless
// SetSorted was used.
void TStringList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item &a, const Item &b) { return Compare(a.string, b.string) < 0; });
}

bool TStringList::Find(const QString &s, int &index) const
{
    if (!m_sorted) {
        for (int i = 0; i < Count(); ++i) {
            if (Compare(m_items[i].string, s) == 0) {
                index = i;
                return true;
            }
        }
        index = Count();
        return false;
    }
    int lo = 0;
    int hi = Count();
    // Lines before lo are less than s and lines from hi on are not, so the loop ends on the first
    // equal line. Looking for "b" in a, b, b, c, hi goes 4, 2, 1, then lo becomes 1, and 1 is the
    // answer.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Compare(m_items[mid].string, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return lo < Count() && Compare(m_items[lo].string, s) == 0;
}

// The break after the last line lets a final empty line survive: "a" and "" give "a\n\n", which
// SetText reads back as two lines.
QString TStringList::Text() const
{
    QString out;
    for (const Item &item : m_items) {
        out += item.string;
        out += u'\n';
    }
    return out;
}

void TStringList::SetText(const QString &text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        Add(text.mid(start, i - start));
        // Skips the second half of a CR LF, which would otherwise add an empty line. "a\r\n\nb"
        // gives "a", "" and "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        Add(text.mid(start));
}

QString TStringList::DelimitedText() const
{
    // Plain output would be an empty text, which reads back as no items at all.
    if (Count() == 1 && m_items[0].string.isEmpty())
        return QString(2, m_quoteChar);
    QString out;
    const QString doubled(2, m_quoteChar);
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += m_delimiter;
        const QString &s = m_items[i].string;
        if (NeedsQuotes(s, m_delimiter, m_quoteChar, m_strictDelimiter)) {
            QString inner = s;
            inner.replace(m_quoteChar, doubled);
            out += m_quoteChar + inner + m_quoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

// Each pass uses up at least one character, be it a quote, item text or the delimiter, so the loop
// ends. An empty stretch between delimiters adds an empty item: "a,,b" gives three.
void TStringList::SetDelimitedText(const QString &text)
{
    Clear();
    const qsizetype n = text.size();
    const bool strict = m_strictDelimiter;
    qsizetype i = 0;
    auto skipBlanks = [&]() {
        if (!strict)
            while (i < n && IsBlank(text[i]))
                ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == m_quoteChar) {
            ++i;
            // A quote that is never closed takes the rest of the text as its item.
            while (i < n) {
                if (text[i] == m_quoteChar) {
                    if (i + 1 < n && text[i + 1] == m_quoteChar) {
                        item += m_quoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // Unquoted text up to the next separator; text straight after a closing quote is the
            // next item.
            while (i < n && text[i] != m_delimiter && (strict || !IsBlank(text[i])))
                item += text[i++];
        }
        Add(item);
        skipBlanks();
        if (i < n && text[i] == m_delimiter) {
            ++i;
            // A delimiter at the very end announces one more, empty item: "a," gives "a" and "".
            // The loop would stop without adding it.
            if (i >= n)
                Add(QString());
            skipBlanks();
        }
    }
}

QString TStringList::CommaText() const
{
    // Works on a copy because the method is const; the strict setting goes along with it.
    TStringList copy(*this);
    copy.m_delimiter = u',';
    copy.m_quoteChar = u'"';
    return copy.DelimitedText();
}

void TStringList::SetCommaText(const QString &text)
{
    const QChar delimiter = m_delimiter;
    const QChar quote = m_quoteChar;
    // A guard, since Add may raise on a duplicate halfway through and the list's own delimiter and
    // quote must come back then too.
    const auto restore = qScopeGuard([&] {
        m_delimiter = delimiter;
        m_quoteChar = quote;
    });
    m_delimiter = u',';
    m_quoteChar = u'"';
    SetDelimitedText(text);
}
