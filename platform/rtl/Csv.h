// CSV writing with the standard quoting: a cell holding the delimiter, the quote, CR or LF is
// quoted and its quotes doubled. TCsvWriter writes UTF-8 lines ending "\r\n" and says when it
// failed rather than leaving a short file behind. A file meant for a spreadsheet also has its
// formula-like texts written so the spreadsheet shows them as text.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <optional>

// Who reads the file: a program takes every cell as it stands; a spreadsheet would run a text
// starting with =, +, -, @, TAB or CR as a formula, so there such a text (not a number) is written
// quoted after an apostrophe, which the spreadsheet shows as text.
enum class TCsvFor { Program, Spreadsheet };

// A text a spreadsheet would read as a formula: its first character is one of =, +, -, @, TAB, CR
// and it is not a plain number ("-19.49" is left alone).
bool CsvFormulaLike(const QString &cell);
QString CsvQuote(const QString &cell, QChar delimiter = u',', TCsvFor aFor = TCsvFor::Program);
// A line of one empty cell is written "", as an empty line would read as a record of no cells.
QString CsvLine(const QStringList &cells, QChar delimiter = u',', TCsvFor aFor = TCsvFor::Program);

// One cell as read: Quoted tells "" (an empty text) from nothing at all.
struct TCsvCell
{
    QString Text;
    bool Quoted = false;
};
// The records of a CSV text: lines end in CR LF, LF or CR; a quoted cell may hold the delimiter,
// doubled quotes and line breaks. A final line break adds no record.
QList<QList<TCsvCell>> CsvRecords(const QString &text, QChar delimiter = u',');

// A record as read, with the line of the text it starts on (from 1).
struct TCsvRecord
{
    QList<TCsvCell> Cells;
    qint64 Line = 0;
};

// Why a text was refused: the line (from 1) and field (from 1) where the reading stopped.
struct TCsvProblem
{
    qint64 Line = 0;
    int Field = 0;
    QString Reason;
};

// The records of a CSV file read as its bytes arrive, so a file of any size is read in pieces. The
// bytes are UTF-8 (a BOM skipped), or UTF-16 when a BOM says so; bytes of any other encoding, a NUL
// or a quote left open at the end refuse the text. Quoting and line ends as CsvRecords.
class TCsvReader
{
  public:
    explicit TCsvReader(QChar delimiter = u',');
    // Complete records are appended to aRecords; false once the text is refused (see Problem()).
    bool Feed(QByteArrayView aBytes, QList<TCsvRecord> &aRecords);
    // The end of the text: its last record needs no line end.
    bool Finish(QList<TCsvRecord> &aRecords);
    bool Refused() const { return !m_problem.Reason.isEmpty(); }
    const TCsvProblem &Problem() const { return m_problem; }

  private:
    bool Decode(QByteArrayView aBytes, QList<TCsvRecord> &aRecords);
    bool Parse(QStringView aText, QList<TCsvRecord> &aRecords);
    QString EncodingName() const;
    bool Refuse(const QString &aReason);
    void EndCell();
    void EndRecord(QList<TCsvRecord> &aRecords);

    QChar m_delimiter;
    QByteArray m_head; // the first bytes, until the encoding is known
    std::optional<QStringDecoder> m_decoder;
    TCsvRecord m_record;
    TCsvCell m_cell;
    bool m_inQuotes = false, m_quoteSeen = false, m_cellStarted = false, m_afterCR = false;
    QByteArray m_tail; // the last bytes read, to tell a sequence cut off at the end
    qint64 m_bytes = 0;
    qint64 m_line = 1, m_quoteLine = 1;
    TCsvProblem m_problem;
};

// The records of a whole file's bytes, or the problem that refused them.
struct TCsvFileContent
{
    QList<TCsvRecord> Records;
    TCsvProblem Problem;
    bool Refused() const { return !Problem.Reason.isEmpty(); }
};
TCsvFileContent CsvReadBytes(QByteArrayView aBytes, QChar delimiter = u',');

// Where each record of a CSV file starts, found without making its cells, so that a grid of a large
// file makes only the records it shows. Text is the file as UTF-8 (a BOM left out, UTF-16 written
// again as UTF-8); a file TCsvReader refuses is refused with the same problem. The delimiter is ASCII.
struct TCsvIndex
{
    QByteArray Text;
    QList<qsizetype> Starts; // each whole record's first byte in Text
    qsizetype End = 0;       // where the last whole record ends
    int MostCells = 1;
    QChar Delimiter = u',';
    TCsvProblem Problem;
    bool Refused() const { return !Problem.Reason.isEmpty(); }
    qsizetype Count() const { return Starts.size(); }
    // The cells of a record as TCsvReader reads them.
    QList<TCsvCell> Record(qsizetype aIndex) const;
};

// The index made as the file's bytes arrive: the records found so far can be shown while the rest
// is read.
class TCsvIndexer
{
  public:
    explicit TCsvIndexer(QChar delimiter = u',');
    // False once the text is refused (Index().Problem says why).
    bool Feed(QByteArrayView aBytes);
    bool Finish();
    const TCsvIndex &Index() const { return m_index; }

  private:
    bool Scan(qsizetype aEnd);
    bool Refuse();

    TCsvIndex m_index;
    QByteArray m_head;     // the first bytes, until the encoding is known; all of a UTF-16 file
    int m_encoding = 0;    // 0 not known yet, 8 UTF-8, 16 UTF-16
    qsizetype m_valid = 0; // bytes of Text known to be UTF-8
    qsizetype m_scanned = 0;
    qsizetype m_start = 0; // of the record being read
    int m_cells = 0;
    bool m_inQuotes = false, m_quoteSeen = false, m_cellStarted = false, m_afterCR = false;
};
TCsvIndex CsvIndexBytes(const QByteArray &aBytes, QChar delimiter = u',');

class TCsvWriter
{
  public:
    explicit TCsvWriter(QChar delimiter = u',', TCsvFor aFor = TCsvFor::Program);
    ~TCsvWriter(); // without a successful Close() the target file is left as it was
    TCsvWriter(const TCsvWriter &) = delete;
    TCsvWriter &operator=(const TCsvWriter &) = delete;

    bool Open(const QString &fileName);
    bool WriteLine(const QStringList &cells);
    // Cells as read: a quoted empty cell, or the one cell of a record, is written "" so it stays an
    // empty text, not nothing.
    bool WriteRecord(const QList<TCsvCell> &cells);
    // Commits the file; false if opening, any write or the commit failed.
    bool Close();
    QString ErrorText() const { return m_error; }

  private:
    bool Fail(const QString &text);

    QChar m_delimiter;
    TCsvFor m_for;
    std::unique_ptr<QSaveFile> m_file;
    QString m_fileName;
    QString m_error;
};
