// CSV writing with the standard quoting: a cell holding the delimiter, the quote, CR or LF is
// quoted and its quotes doubled. TCsvWriter writes UTF-8 lines ending "\r\n" and says when it
// failed rather than leaving a short file behind.
#pragma once

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

QString CsvQuote(const QString &cell, QChar delimiter = u',');
QString CsvLine(const QStringList &cells, QChar delimiter = u',');

// One cell as read: Quoted tells "" (an empty text) from nothing at all.
struct TCsvCell
{
    QString Text;
    bool Quoted = false;
};
// The records of a CSV text: lines end in CR LF, LF or CR; a quoted cell may hold the delimiter,
// doubled quotes and line breaks. A final line break adds no record.
QList<QList<TCsvCell>> CsvRecords(const QString &text, QChar delimiter = u',');

class TCsvWriter
{
  public:
    explicit TCsvWriter(QChar delimiter = u',');
    ~TCsvWriter(); // without a successful Close() the target file is left as it was
    TCsvWriter(const TCsvWriter &) = delete;
    TCsvWriter &operator=(const TCsvWriter &) = delete;

    bool Open(const QString &fileName);
    bool WriteLine(const QStringList &cells);
    // Commits the file; false if opening, any write or the commit failed.
    bool Close();
    QString ErrorText() const { return m_error; }

  private:
    bool Fail(const QString &text);

    QChar m_delimiter;
    std::unique_ptr<QSaveFile> m_file;
    QString m_fileName;
    QString m_error;
};
