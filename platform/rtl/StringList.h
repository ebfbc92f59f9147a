// A list of strings, each with an optional object (a QVariant), as the rest of the program
// expects of its string lists: Name=Value lines, sorting with a duplicates rule, and the
// Text / CommaText / DelimitedText forms with their quoting rules. A value type.
#pragma once

#include "platform/rtl/Exception.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Index out of bounds, duplicate refused, change not allowed on a sorted list.
class EStringListError : public Exception
{
  public:
    using Exception::Exception;
};

class TStringList
{
  public:
    TStringList() = default;
    explicit TStringList(const QStringList &strings);
    QStringList ToStringList() const;

    // Add answers the index the string landed at; on a sorted list with dupIgnore a
    // duplicate is not added and the existing index is answered, with dupError it raises.
    int Add(const QString &s);
    int AddObject(const QString &s, const QVariant &object);
    void AddStrings(const QStringList &strings);
    // Raise on a sorted list (the position would break the order).
    void Insert(int index, const QString &s);
    void InsertObject(int index, const QString &s, const QVariant &object);
    void Delete(int index);
    void Clear();
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }

    QString operator[](int index) const { return Strings(index); }
    QString Strings(int index) const;
    void SetStrings(int index, const QString &s);
    QVariant Objects(int index) const;
    void SetObjects(int index, const QVariant &object);

    // Case-insensitive unless CaseSensitive is set; -1 when absent.
    int IndexOf(const QString &s) const;
    int IndexOfName(const QString &name) const;

    // Name=Value lines. Names(i) is '' for a line without the separator.
    QString Names(int index) const;
    QString Values(const QString &name) const;
    // An empty value deletes the line; an unknown name adds one.
    void SetValue(const QString &name, const QString &value);
    QString ValueFromIndex(int index) const;
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar c) { m_nameValueSeparator = c; }

    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }
    // Stable; ordinal comparison, folded for case unless CaseSensitive.
    void Sort();
    // Binary search on a sorted list (the first of equal strings); a linear search otherwise.
    // index is the match, or where s would be inserted (Count() on an unsorted list).
    bool Find(const QString &s, int &index) const;

    // Every line followed by "\n". SetText splits on "\r\n", "\n" or "\r"; a final line
    // break does not make an empty last line.
    QString Text() const;
    void SetText(const QString &text);

    // DelimitedText with ',' and '"' whatever Delimiter and QuoteChar are.
    QString CommaText() const;
    void SetCommaText(const QString &text);
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar c) { m_delimiter = c; }
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar c) { m_quoteChar = c; }
    // When set, only the delimiter separates items (blanks are data).
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool on) { m_strictDelimiter = on; }
    // Output quotes an item holding a control character, the delimiter, the quote
    // character, or (unless StrictDelimiter) a blank; inner quote characters are doubled.
    // A list of one empty item is written as two quote characters.
    QString DelimitedText() const;
    // Replaces the contents. A quoted item keeps blanks and delimiters, a doubled quote inside
    // is one quote; unquoted blanks separate items unless StrictDelimiter.
    void SetDelimitedText(const QString &text);

  private:
    struct Item
    {
        QString string;
        QVariant object;
    };
    int Compare(const QString &a, const QString &b) const;
    void CheckIndex(int index) const;
    void CheckNotSorted() const;
    QString NameOf(const QString &line) const;

    QList<Item> m_items;
    bool m_caseSensitive = false;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
    bool m_strictDelimiter = false;
    QChar m_delimiter = u',';
    QChar m_quoteChar = u'"';
    QChar m_nameValueSeparator = u'=';
};
