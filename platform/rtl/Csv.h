// CSV writing with the standard quoting: a cell holding the delimiter, the quote, CR or LF is
// quoted and its quotes doubled. TCsvWriter writes UTF-8 lines ending "\r\n" and says when it
// failed rather than leaving a short file behind.
#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

QString CsvQuote(const QString &cell, QChar delimiter = u',');
QString CsvLine(const QStringList &cells, QChar delimiter = u',');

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
