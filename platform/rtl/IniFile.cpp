/*
 * Keeps an INI text in memory as lines that can be read, changed and written back with comments
 * and blank lines in place. SetText() splits the text into a preamble and sections, Text() joins
 * them again, and the typed Read and Write methods go through ReadString() and WriteString(). Two
 * indexes, m_sectionIndex and the keys of each Section, map folded names to list positions, so
 * whatever inserts or removes entries must leave those positions right. Reading never adds a
 * section; writing to an unknown one does.
 */
#include "platform/rtl/IniFile.h"

#include "platform/rtl/DateFormats.h"

#include <QLocale>

namespace {

// Takes decimal, or hexadecimal after $ or 0x: "$1F" gives 31. value may be overwritten even on
// failure, so callers must go by the result.
bool ParseInteger(const QString &text, int &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(u'$') || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(t.startsWith(u'$') ? 1 : 2);
        if (digits.isEmpty() || digits.startsWith(u'-') || digits.startsWith(u'+'))
            return false;
        const uint u = digits.toUInt(&ok, 16);
        value = int(u); // 32-bit, so $FFFFFFFF is -1
        return ok;
    }
    value = t.toInt(&ok);
    return ok;
}

} // namespace

void TMemIniFile::Clear()
{
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    m_lineBreak = QStringLiteral("\n");
    m_finalBreak = true;
}

void TMemIniFile::SetText(const QString &text)
{
    Clear();
    if (text.isEmpty())
        return;
    const qsizetype n = text.size();
    QStringList lines;
    bool breakSeen = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        const bool crlf = c == u'\r' && i + 1 < n && text[i + 1] == u'\n';
        // The first break decides for the whole text, so Text() writes mixed breaks back as one
        // kind.
        if (!breakSeen) {
            m_lineBreak = crlf ? QStringLiteral("\r\n") : QString(c);
            breakSeen = true;
        }
        if (crlf)
            ++i;
        start = i + 1;
    }
    // start equals n only when the text ends in a break; Text() then adds one again, and otherwise
    // leaves the last line open.
    m_finalBreak = start == n;
    if (start < n)
        lines << text.mid(start);

    Section *current = nullptr;
    qsizetype insertAt = -1; // where a repeated section's lines go; -1 appends
    for (const QString &raw : lines) {
        const QString t = raw.trimmed();
        if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']')) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            const auto it = m_sectionIndex.constFind(Fold(name));
            if (it != m_sectionIndex.constEnd()) {
                // A repeated section joins the first, before the blank lines that end it.
                current = &m_sections[*it];
                insertAt = current->lines.size();
                // Lines from insertAt on are blank and hold no keys, so inserting before them
                // leaves the stored key positions right.
                while (insertAt > 0 && current->lines[insertAt - 1].raw.trimmed().isEmpty())
                    --insertAt;
            } else {
                m_sections.append(Section{name, raw, {}, {}});
                m_sectionIndex.insert(Fold(name), int(m_sections.size() - 1));
                // Taken anew after the append, which may have moved the sections in memory.
                current = &m_sections.last();
                insertAt = -1;
            }
            continue;
        }
        Line line;
        line.raw = raw;
        // Only the first = splits, so "a=b=c" is key a with value b=c.
        const qsizetype eq = t.indexOf(u'=');
        // Only a ";" line is a comment: "#name=value" is a key.
        if (current && eq >= 0 && !t.startsWith(u';')) {
            line.isKey = true;
            line.key = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
        // Lines before the first header are kept for Text() alone; a key=value there cannot be
        // read.
        if (!current) {
            m_preamble.append(line);
            continue;
        }
        qsizetype at = current->lines.size();
        if (insertAt >= 0)
            at = insertAt++;
        current->lines.insert(at, line);
        // Reads and writes find the first line of a repeated key; later ones just stay in the
        // text.
        if (line.isKey && !current->keys.contains(Fold(line.key)))
            current->keys.insert(Fold(line.key), int(at));
    }
}

QString TMemIniFile::Text() const
{
    QStringList out;
    // An untouched line goes out as it came, spacing included; a changed one is rebuilt without
    // its old spacing.
    auto put = [&](const Line &line) { out << (line.changed ? line.key + u'=' + line.value : line.raw); };
    for (const Line &line : m_preamble)
        put(line);
    for (const Section &s : m_sections) {
        out << (s.header.isEmpty() ? u'[' + s.name + u']' : s.header);
        for (const Line &line : s.lines)
            put(line);
    }
    if (out.isEmpty())
        return QString();
    QString text = out.join(m_lineBreak);
    if (m_finalBreak)
        text += m_lineBreak;
    return text;
}

const TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(Fold(name.trimmed()));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

// Finds the section or appends it. The reference points into m_sections, so it must not be used
// after that list changes.
TMemIniFile::Section &TMemIniFile::SectionFor(const QString &name)
{
    const QString trimmed = name.trimmed();
    const auto it = m_sectionIndex.constFind(Fold(trimmed));
    if (it != m_sectionIndex.constEnd())
        return m_sections[*it];
    // Keep a blank line between the last section and the new one.
    if (!m_sections.isEmpty() || !m_preamble.isEmpty()) {
        QList<Line> &tail = m_sections.isEmpty() ? m_preamble : m_sections.last().lines;
        // A line added by WriteString() has an empty raw as well, so changed is tested before a
        // line counts as blank. A last section with no lines also gets a blank line after its
        // header.
        const bool blank = tail.isEmpty() ? m_sections.isEmpty()
                                          : !tail.last().changed && tail.last().raw.trimmed().isEmpty();
        if (!blank)
            tail.append(Line{});
    }
    m_sections.append(Section{trimmed, QString(), {}, {}});
    m_sectionIndex.insert(Fold(trimmed), int(m_sections.size() - 1));
    return m_sections.last();
}

const TMemIniFile::Line *TMemIniFile::FindLine(const QString &section, const QString &ident) const
{
    const Section *s = FindSection(section);
    if (!s)
        return nullptr;
    const auto it = s->keys.constFind(Fold(ident.trimmed()));
    return it == s->keys.constEnd() ? nullptr : &s->lines[*it];
}

// Rebuilds the key positions after lines were removed; as in SetText(), the first of repeated keys
// wins.
void TMemIniFile::Reindex(Section &section)
{
    section.keys.clear();
    for (int i = 0; i < section.lines.size(); ++i) {
        const Line &line = section.lines[i];
        if (line.isKey && !section.keys.contains(Fold(line.key)))
            section.keys.insert(Fold(line.key), i);
    }
}

void TMemIniFile::ReindexSections()
{
    m_sectionIndex.clear();
    for (int i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(Fold(m_sections[i].name), i);
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident,
                                const QString &defaultValue) const
{
    const Line *line = FindLine(section, ident);
    return line ? line->value : defaultValue;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    int value = 0;
    // A missing key reads as empty text, which does not parse, so it gives the default just as a
    // malformed value does.
    return ParseInteger(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    int value = 0;
    // Any number but 0 is true; a word such as "true" does not parse and gives the default.
    return ParseInteger(ReadString(section, ident, QString()), value) ? value != 0 : defaultValue;
}

double TMemIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString()).trimmed();
    bool ok = false;
    // The form with '.' that WriteFloat() produces is tried first, whatever the locale. Only if
    // that fails is the text read by the default locale, where 1,5 may be valid.
    double value = text.toDouble(&ok);
    if (!ok)
        value = QLocale().toDouble(text, &ok);
    return ok ? value : defaultValue;
}

QDateTime TMemIniFile::ReadDateTime(const QString &section, const QString &ident,
                                    const QDateTime &defaultValue) const
{
    QDateTime value;
    return TryStrToDateTime(ReadString(section, ident, QString()), value, FormatSettings()) ? value
                                                                                            : defaultValue;
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    Section &s = SectionFor(section);
    const QString key = ident.trimmed();
    const QString v = value.trimmed();
    const auto it = s.keys.constFind(Fold(key));
    if (it != s.keys.constEnd()) {
        Line &line = s.lines[*it];
        // An equal value leaves the line unmarked, so Text() keeps its original spacing.
        if (line.value != v) {
            line.value = v;
            line.changed = true;
        }
        return;
    }
    // After the last line with text, so blank lines before the next section stay there.
    qsizetype pos = s.lines.size();
    // Lines added earlier have an empty raw, hence the test of changed: without it a new key would
    // go in before them and their stored positions would be wrong. From pos on there are only
    // blank lines, so the insert moves no key.
    while (pos > 0 && !s.lines[pos - 1].changed && s.lines[pos - 1].raw.trimmed().isEmpty())
        --pos;
    Line line;
    line.isKey = true;
    line.changed = true;
    line.key = key;
    line.value = v;
    s.lines.insert(pos, line);
    s.keys.insert(Fold(key), int(pos));
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    // Writes the fewest digits that read back as the same double.
    WriteString(section, ident, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void TMemIniFile::WriteDateTime(const QString &section, const QString &ident, const QDateTime &value)
{
    QString text;
    // An invalid date writes an empty value but keeps the key; milliseconds appear only when they
    // are not zero.
    if (value.isValid())
        text = value.toString(value.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    WriteString(section, ident, text);
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList out;
    // The index test skips repeats, so a key is listed once, at the line ReadString() uses.
    if (const Section *s = FindSection(section))
        for (int i = 0; i < s->lines.size(); ++i)
            if (s->lines[i].isKey && s->keys.value(Fold(s->lines[i].key), -1) == i)
                out << s->lines[i].key;
    return out;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList TMemIniFile::ReadSectionValues(const QString &section) const
{
    QStringList out;
    // Filters as ReadSection() does, so both give the same keys in the same order.
    if (const Section *s = FindSection(section))
        for (int i = 0; i < s->lines.size(); ++i)
            if (s->lines[i].isKey && s->keys.value(Fold(s->lines[i].key), -1) == i)
                out << s->lines[i].key + u'=' + s->lines[i].value;
    return out;
}

void TMemIniFile::EraseSection(const QString &section)
{
    const auto it = m_sectionIndex.constFind(Fold(section.trimmed()));
    if (it == m_sectionIndex.constEnd())
        return;
    m_sections.removeAt(*it);
    // The removal shifted the sections after it, so their stored positions must be rebuilt.
    ReindexSections();
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    const auto it = m_sectionIndex.constFind(Fold(section.trimmed()));
    if (it == m_sectionIndex.constEnd())
        return;
    Section &s = m_sections[*it];
    const QString key = Fold(ident.trimmed());
    // Every line of the key goes, so a repeated key does not come back into view.
    s.lines.removeIf([&](const Line &line) { return line.isKey && Fold(line.key) == key; });
    // Lines after a removed one have moved up; without this their keys would point at the wrong
    // lines. The section itself stays, even when nothing is left in it.
    Reindex(s);
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    // A key with an empty value counts as existing, though ReadInteger() gives the default for it
    // as for a missing one.
    return FindLine(section, ident) != nullptr;
}
