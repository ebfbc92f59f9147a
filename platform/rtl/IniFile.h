// The in-memory INI text engine: sections and keys are case-insensitive and keep the order and
// case they were first written with; a section that appears twice is merged into the first.
// Text() gives back what SetText() read without loss (comments starting with ';' or '#', blank
// lines, spacing and line breaks), with changed values written as Key=Value.
// Keys and values are trimmed when read; a value keeps any '=' it holds.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TMemIniFile
{
  public:
    TMemIniFile() = default;

    void SetText(const QString &text);
    QString Text() const;
    void Clear();

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    // Decimal, or hexadecimal written "$1F" / "0x1F"; anything else gives the default.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    // "0" is false, any other integer true, anything else the default.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    // Floats and date-times are written in one invariant form ('.' decimal point,
    // "yyyy-mm-dd hh:nn:ss[.zzz]"); the locale's own form is also read.
    double ReadFloat(const QString &section, const QString &ident, double defaultValue) const;
    QDateTime ReadDateTime(const QString &section, const QString &ident, const QDateTime &defaultValue) const;

    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Writes "1" or "0".
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFloat(const QString &section, const QString &ident, double value);
    void WriteDateTime(const QString &section, const QString &ident, const QDateTime &value);

    // The keys of a section, the section names, and a section's "Name=Value" lines.
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    QStringList ReadSectionValues(const QString &section) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

  private:
    struct Line
    {
        QString raw; // the text as read; empty once rewritten
        QString key; // empty for comments, blank lines and other text
        QString value;
        bool isKey = false;
        bool changed = false;
    };
    struct Section
    {
        QString name;
        QString header; // the "[Name]" line as read
        QList<Line> lines;
        QHash<QString, int> keys; // folded key -> first line holding it
    };
    static QString Fold(const QString &s) { return s.toCaseFolded(); }
    const Section *FindSection(const QString &name) const;
    Section &SectionFor(const QString &name);
    const Line *FindLine(const QString &section, const QString &ident) const;
    static void Reindex(Section &section);
    void ReindexSections();

    QList<Line> m_preamble; // lines before the first section
    QList<Section> m_sections;
    QHash<QString, int> m_sectionIndex;
    QString m_lineBreak = QStringLiteral("\n");
    bool m_finalBreak = true;
};
