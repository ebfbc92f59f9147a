/*
 * Reads and writes delimited text. CsvRecords parses a string leniently, TCsvReader takes bytes in
 * pieces and refuses bad input with line, field and reason, and TCsvIndexer notes where records
 * start so that TCsvIndex::Record can parse one later. Both piecewise classes take Feed calls and
 * then Finish, and keep their state in members because a quote pair, a CRLF or a character may be
 * split between pieces. The indexer gets its problem from the reader and its cells from
 * CsvRecords, so all three must follow the same grammar. TCsvWriter runs from Open through the
 * write calls to Close, which puts the file in place.
 */
#include "platform/rtl/Csv.h"

#include <QRegularExpression>

#include <cstring>
#include <utility>

// Tells whether a spreadsheet might take the cell for a formula, going by its first character.
// Signed numbers are let through, so -12.5 and +1e3 give false while -1+2 and =A1 give true.
bool CsvFormulaLike(const QString &cell)
{
    if (cell.isEmpty())
        return false;
    const QChar first = cell.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@' && first != u'\t' && first != u'\r')
        return false;
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    return !number.match(cell).hasMatch();
}

// For a spreadsheet, a formula-like cell gets an apostrophe and is quoted whatever it holds: =A1
// becomes "'=A1". Other cells are quoted just when they contain the delimiter, a quote or a line
// break, since those would otherwise split the cell or be misread.
QString CsvQuote(const QString &cell, QChar delimiter, TCsvFor aFor)
{
    if (aFor == TCsvFor::Spreadsheet && CsvFormulaLike(cell)) {
        QString inner = cell;
        inner.replace(u'"', QLatin1String("\"\""));
        return QStringLiteral("\"'") + inner + u'"';
    }
    bool quote = false;
    for (QChar c : cell) {
        if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return cell;
    QString inner = cell;
    inner.replace(u'"', QLatin1String("\"\""));
    return u'"' + inner + u'"';
}

QString CsvLine(const QStringList &cells, QChar delimiter, TCsvFor aFor)
{
    // A lone empty cell would give an empty line, the same as no cells at all; the pair of quotes
    // keeps it visible as a cell.
    if (cells.size() == 1 && cells.front().isEmpty())
        return QStringLiteral("\"\"");
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += delimiter;
        line += CsvQuote(cells[i], delimiter, aFor);
    }
    return line;
}

// Lenient parser that refuses nothing. A quote opens a quoted cell only as its first character, so
// ab"c is kept as it stands; text after a closing quote joins the cell, so "ab"c gives abc; and a
// quote left open takes the rest of the text. A blank line is a record with one empty cell.
QList<QList<TCsvCell>> CsvRecords(const QString &text, QChar delimiter)
{
    QList<QList<TCsvCell>> records;
    QList<TCsvCell> record;
    TCsvCell cell;
    bool inQuotes = false;
    bool cellStarted = false;
    const qsizetype n = text.size();
    const auto endCell = [&] {
        record.append(cell);
        cell = TCsvCell();
        cellStarted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != u'"')
                cell.Text += c;
            else if (i + 1 < n && text[i + 1] == u'"')
                cell.Text += text[++i];
            else
                inQuotes = false;
            continue;
        }
        if (c == u'"' && !cellStarted) {
            inQuotes = true;
            cell.Quoted = true;
            cellStarted = true;
        } else if (c == delimiter) {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as one line break; without the skip the LF would add a blank record.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endCell();
            records.append(record);
            record.clear();
        } else {
            cell.Text += c;
            cellStarted = true;
        }
    }
    // Adds a last record that has no line break. After "a," the record is not empty, so the empty
    // second cell is kept; after "a" and a line break nothing is pending and no extra record
    // appears.
    if (cellStarted || !record.isEmpty()) {
        endCell();
        records.append(record);
    }
    return records;
}

namespace {

// Bytes at the end that begin a UTF-8 sequence the text does not finish.
bool EndsInsideUtf8Sequence(QByteArrayView aTail)
{
    // Looks back for the lead byte, at most four bytes since no UTF-8 sequence is longer. For a
    // tail of E2 82 the lead is found at back 2 and asks for 3 bytes, so the sequence is
    // unfinished.
    for (qsizetype back = 1; back <= qMin<qsizetype>(4, aTail.size()); ++back) {
        const uchar b = uchar(aTail[aTail.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back;
    }
    return false;
}

} // namespace

TCsvReader::TCsvReader(QChar delimiter) : m_delimiter(delimiter)
{
    m_record.Line = 1;
}

// Records the problem at the current line and at the cell being read, which is one past the
// finished cells. Returns false so that callers can pass the result straight on.
bool TCsvReader::Refuse(const QString &aReason)
{
    m_problem.Line = m_line;
    m_problem.Field = int(m_record.Cells.size()) + 1;
    m_problem.Reason = aReason;
    return false;
}

void TCsvReader::EndCell()
{
    m_record.Cells.append(std::move(m_cell));
    m_cell = TCsvCell();
    m_cellStarted = false;
}

// Expects EndCell to have stored the last cell. The new record has no line number yet; Parse sets
// it once it has counted the line break.
void TCsvReader::EndRecord(QList<TCsvRecord> &aRecords)
{
    aRecords.append(std::move(m_record));
    m_record = TCsvRecord();
}

// Holds bytes back until there are three, enough to recognise each byte order mark, then creates
// the decoder and drops the mark. Finished records are appended to aRecords, and a cell still open
// waits in the members for the next piece.
bool TCsvReader::Feed(QByteArrayView aBytes, QList<TCsvRecord> &aRecords)
{
    if (Refused())
        return false;
    if (!m_decoder) {
        // The encoding is known from the first bytes: UTF-16 only by its BOM.
        m_head.append(aBytes.data(), aBytes.size());
        if (m_head.size() < 3)
            return true;
        QStringConverter::Encoding encoding = QStringConverter::Utf8;
        qsizetype skip = 0;
        if (m_head.startsWith("\xEF\xBB\xBF")) {
            skip = 3;
        } else if (m_head.startsWith("\xFF\xFE")) {
            encoding = QStringConverter::Utf16LE;
            skip = 2;
        } else if (m_head.startsWith("\xFE\xFF")) {
            encoding = QStringConverter::Utf16BE;
            skip = 2;
        }
        m_decoder.emplace(encoding);
        const QByteArray head = m_head.mid(skip);
        m_head.clear();
        // The last four bytes and the byte count, both without the mark, let Finish detect a
        // character cut off at the end.
        m_tail = head.right(4);
        m_bytes = head.size();
        return Decode(head, aRecords);
    }
    m_bytes += aBytes.size();
    // A short piece is joined to the old tail, so the last four bytes are right even when input
    // comes byte by byte.
    m_tail = aBytes.size() >= 4 ? aBytes.last(4).toByteArray()
                                : (m_tail + QByteArray(aBytes.data(), aBytes.size())).right(4);
    return Decode(aBytes, aRecords);
}

bool TCsvReader::Decode(QByteArrayView aBytes, QList<TCsvRecord> &aRecords)
{
    const bool hadError = m_decoder->hasError();
    const QString text = m_decoder->decode(aBytes);
    // Parses the good text before the first replacement character, so that the line and field
    // counters stand at the bad bytes when Refuse reads them. If that text is itself refused, the
    // earlier problem stands.
    if (!hadError && m_decoder->hasError()) {
        const qsizetype bad = text.indexOf(QChar::ReplacementCharacter);
        if (!Parse(QStringView(text).left(bad < 0 ? text.size() : bad), aRecords))
            return false;
        return Refuse(QStringLiteral("bytes that are not %1").arg(EncodingName()));
    }
    return Parse(text, aRecords);
}

QString TCsvReader::EncodingName() const
{
    return m_decoder && QString::fromLatin1(m_decoder->name()).startsWith(QLatin1String("UTF-16"))
               ? QStringLiteral("UTF-16")
               : QStringLiteral("UTF-8");
}

// State machine over decoded text that can stop and resume between any two characters. m_quoteSeen
// means a quote was met inside a quoted cell and the next character, perhaps in the next piece,
// decides whether it was doubled or closing.
bool TCsvReader::Parse(QStringView aText, QList<TCsvRecord> &aRecords)
{
    const QChar *p = aText.data();
    const QChar *const end = p + aText.size();
    while (p < end) {
        // A run of characters the cell takes as they stand goes in at once.
        if (!m_quoteSeen) {
            const QChar *run = p;
            // Inside quotes the delimiter is plain text, but CR and LF still stop the run because
            // lines have to be counted.
            if (m_inQuotes)
                while (run < end && *run != u'"' && *run != u'\r' && *run != u'\n' && run->unicode() != 0)
                    ++run;
            else
                while (run < end && *run != u'"' && *run != m_delimiter && *run != u'\r' && *run != u'\n' &&
                       run->unicode() != 0)
                    ++run;
            if (run > p) {
                m_cell.Text.append(p, run - p);
                m_cellStarted = m_cellStarted || !m_inQuotes;
                m_afterCR = false;
                p = run;
                continue;
            }
        }
        const QChar c = *p++;
        if (c.unicode() == 0)
            return Refuse(QStringLiteral("a NUL character (a UTF-16 file without its byte order mark?)"));
        // Must be worked out before m_afterCR is overwritten with the current character.
        const bool lfOfCRLF = m_afterCR && c == u'\n';
        m_afterCR = c == u'\r';
        if (lfOfCRLF && !m_inQuotes)
            continue; // the record already ended at the CR
        if (m_inQuotes) {
            if (m_quoteSeen) {
                m_quoteSeen = false;
                if (c == u'"') {
                    m_cell.Text += c;
                    continue;
                }
                m_inQuotes = false; // that quote closed the cell; c is read as outside quotes
            } else {
                if (c == u'"')
                    m_quoteSeen = true;
                else
                    m_cell.Text += c;
                // Counts a line break inside a quoted cell once: for CRLF the CR raises m_line and
                // the LF is only added to the text.
                if ((c == u'\n' && !lfOfCRLF) || c == u'\r')
                    ++m_line;
                continue;
            }
        }
        if (c == u'"' && !m_cellStarted) {
            m_inQuotes = true;
            m_cell.Quoted = true;
            m_cellStarted = true;
            // Remembered so that a quote left open is reported where it began and not at the end
            // of the input.
            m_quoteLine = m_line;
        } else if (c == m_delimiter) {
            EndCell();
        } else if (c == u'\r' || c == u'\n') {
            EndCell();
            EndRecord(aRecords);
            ++m_line;
            m_record.Line = m_line;
        } else {
            // Reached by a quote inside a cell already started and by a character right after a
            // closing quote; both are kept as text.
            m_cell.Text += c;
            m_cellStarted = true;
        }
    }
    return true;
}

// Ends the input: decodes what was too short for Feed, checks for a cut-off character, settles a
// pending quote and stores the last record. Empty input gives no records and succeeds.
bool TCsvReader::Finish(QList<TCsvRecord> &aRecords)
{
    if (Refused())
        return false;
    if (!m_decoder) {
        const QByteArray head = m_head;
        m_head.clear();
        // Too short for a BOM of three bytes: read what is there.
        m_decoder.emplace(head.startsWith("\xFF\xFE")   ? QStringConverter::Utf16LE
                          : head.startsWith("\xFE\xFF") ? QStringConverter::Utf16BE
                                                        : QStringConverter::Utf8);
        // Two bytes that are a UTF-16 mark form an empty text, so the mark itself must not be
        // decoded as content.
        const QByteArray body =
            head.size() == 2 && EncodingName() == QLatin1String("UTF-16") ? QByteArray() : head;
        m_tail = body.right(4);
        m_bytes = body.size();
        if (!Decode(body, aRecords))
            return false;
    }
    const bool utf16 = EncodingName() == QLatin1String("UTF-16");
    // UTF-16 comes in two-byte units, so an odd count means half a unit is left over; for UTF-8
    // the saved tail tells.
    if (utf16 ? (m_bytes % 2 != 0) : EndsInsideUtf8Sequence(m_tail))
        return Refuse(QStringLiteral("bytes that are not %1").arg(EncodingName()));
    // With no character to follow, a pending quote can only be the closing one.
    if (m_inQuotes && m_quoteSeen) {
        m_inQuotes = m_quoteSeen = false;
    } else if (m_inQuotes) {
        m_line = m_quoteLine;
        return Refuse(QStringLiteral("a quote that is not closed"));
    }
    if (m_cellStarted || !m_record.Cells.isEmpty()) {
        EndCell();
        EndRecord(aRecords);
    }
    return true;
}

TCsvFileContent CsvReadBytes(QByteArrayView aBytes, QChar delimiter)
{
    TCsvFileContent content;
    TCsvReader reader(delimiter);
    // If Feed refuses, Finish is skipped. Records completed before the problem stay in the content
    // beside it.
    if (!reader.Feed(aBytes, content.Records) || !reader.Finish(content.Records))
        content.Problem = reader.Problem();
    return content;
}

TCsvIndexer::TCsvIndexer(QChar delimiter)
{
    // Scan compares single bytes of UTF-8, where a byte below 0x80 is always a whole character;
    // any other delimiter could not be found that way.
    Q_ASSERT(delimiter.unicode() < 0x80);
    m_index.Delimiter = delimiter;
}

bool TCsvIndexer::Refuse()
{
    // The reader finds the problem; the index only knows there is one.
    m_index.Problem = CsvReadBytes(m_encoding == 16 ? m_head : m_index.Text, m_index.Delimiter).Problem;
    if (!m_index.Refused()) // the reader and the index disagree: take nothing rather than half
        m_index.Problem = {1, 1, QStringLiteral("a text the reader could not index")};
    // Text and offsets are dropped together, so a refused index has no records to offer.
    m_index.Text.clear();
    m_index.Starts.clear();
    m_index.End = 0;
    return false;
}

// Collects the text in the index, checks its UTF-8 and scans it as it arrives. UTF-16 is held in
// m_head and left to Finish.
bool TCsvIndexer::Feed(QByteArrayView aBytes)
{
    if (m_index.Refused())
        return false;
    if (m_encoding != 8) {
        m_head.append(aBytes.data(), aBytes.size());
        if (m_encoding == 16 || m_head.size() < 3)
            return true;
        if (m_head.startsWith("\xFF\xFE") || m_head.startsWith("\xFE\xFF")) {
            m_encoding = 16; // rare enough to be read whole first
            return true;
        }
        m_encoding = 8;
        m_index.Text = m_head.startsWith("\xEF\xBB\xBF") ? m_head.sliced(3) : m_head;
        m_head.clear();
    } else {
        m_index.Text.append(aBytes.data(), aBytes.size());
    }
    // Only whole UTF-8 sequences are checked: the last may go on in the next piece.
    const QByteArray &text = m_index.Text;
    // Finds where the last complete character ends: if the text ends in E2 82, whole is two less
    // than its size, and those bytes wait for the next piece.
    qsizetype whole = text.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(4, text.size()); ++back) {
        const uchar b = uchar(text[text.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > back)
            whole = text.size() - back;
        break;
    }
    // Starts at m_valid, so text checked in earlier calls is not checked again.
    if (!QByteArrayView(text).sliced(m_valid, whole - m_valid).isValidUtf8())
        return Refuse();
    m_valid = whole;
    return Scan(whole) || Refuse();
}

// Follows the same quote and line-break rules as TCsvReader::Parse but stores offsets instead of
// cells. It resumes at m_scanned and returns false on a NUL; aEnd must lie on a character
// boundary.
bool TCsvIndexer::Scan(qsizetype aEnd)
{
    const char *const text = m_index.Text.constData();
    const char delimiter = char(m_index.Delimiter.unicode());
    // The bytes that may end a run of plain ones.
    bool special[256] = {};
    for (const char c : {'\0', '"', '\r', '\n', delimiter})
        special[uchar(c)] = true;
    qsizetype i = m_scanned;
    const auto endRecord = [&](qsizetype aNext) {
        // m_cells counts delimiters, so a record has one cell more: a,b,c has two delimiters and
        // three cells.
        m_index.MostCells = qMax(m_index.MostCells, m_cells + 1);
        m_index.Starts.append(m_start);
        m_start = m_index.End = aNext;
        m_cells = 0;
        m_cellStarted = false;
    };
    while (i < aEnd) {
        const char c = text[i];
        if (c == '\0')
            return false;
        if (m_inQuotes) {
            if (m_quoteSeen) {
                m_quoteSeen = false;
                if (c == '"') { // a doubled quote
                    ++i;
                    continue;
                }
                m_inQuotes = false; // that quote closed the cell; c is read as outside quotes
            } else {
                // Jumps to the next quote in one step. The bytes skipped are searched for a NUL,
                // because the test at the top of the loop does not see them.
                const void *quote = std::memchr(text + i, '"', size_t(aEnd - i));
                const qsizetype q = quote ? static_cast<const char *>(quote) - text : aEnd;
                if (std::memchr(text + i, '\0', size_t(q - i)))
                    return false;
                m_quoteSeen = quote != nullptr;
                i = quote ? q + 1 : aEnd;
                continue;
            }
        }
        // Moves the start of the next record past the LF. For a CRLF b, the CR at offset 1 sets
        // the start to 2 and the LF moves it to 3, even if the LF comes in a later piece.
        if (std::exchange(m_afterCR, false) && c == '\n') {
            m_start = m_index.End = ++i; // the record ended at the CR
            continue;
        }
        if (!special[uchar(c)]) {
            m_cellStarted = true;
            while (++i < aEnd && !special[uchar(text[i])]) {
            }
            continue;
        }
        if (c == '"' && !m_cellStarted) {
            m_inQuotes = m_cellStarted = true;
        } else if (c == delimiter) {
            ++m_cells;
            m_cellStarted = false;
        } else if (c == '\r' || c == '\n') {
            endRecord(i + 1);
            m_afterCR = c == '\r';
        } else {
            m_cellStarted = true;
        }
        ++i;
    }
    m_scanned = i;
    return true;
}

// Handles input Feed left undecided or held as UTF-16, then makes the same end checks as the
// reader and adds a last record without a line break.
bool TCsvIndexer::Finish()
{
    if (m_index.Refused())
        return false;
    if (m_encoding != 8) {
        const bool utf16 = m_head.startsWith("\xFF\xFE") || m_head.startsWith("\xFE\xFF");
        if (utf16) {
            // The reader says whether it is UTF-16 at all.
            if (CsvReadBytes(m_head, m_index.Delimiter).Refused())
                return Refuse();
            QStringDecoder decoder(m_head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE);
            // Converted to UTF-8 without its mark, so that Scan and the stored offsets work on one
            // encoding.
            m_index.Text = QString(decoder(QByteArrayView(m_head).sliced(2))).toUtf8();
        } else {
            m_index.Text = m_head; // shorter than a BOM
        }
        m_head.clear();
        m_encoding = 8;
        if (!m_index.Text.isValidUtf8() || !Scan(m_index.Text.size()))
            return Refuse();
        m_valid = m_index.Text.size();
    }
    if (m_valid != m_index.Text.size() || (m_inQuotes && !m_quoteSeen))
        return Refuse(); // a sequence cut off at the end, or a quote left open
    if (m_start < m_index.Text.size()) {
        m_index.MostCells = qMax(m_index.MostCells, m_cells + 1);
        m_index.Starts.append(m_start);
        m_start = m_index.End = m_index.Text.size();
    }
    return true;
}

TCsvIndex CsvIndexBytes(const QByteArray &aBytes, QChar delimiter)
{
    TCsvIndexer indexer(delimiter);
    if (indexer.Feed(aBytes))
        indexer.Finish();
    return indexer.Index();
}

// Parses one record on demand from its byte range, which runs to the start of the next record and
// so includes its own line break. An index out of range gives an empty list.
QList<TCsvCell> TCsvIndex::Record(qsizetype aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        return {};
    const qsizetype from = Starts[aIndex], to = aIndex + 1 < Count() ? Starts[aIndex + 1] : End;
    return CsvRecords(QString::fromUtf8(Text.constData() + from, to - from), Delimiter)
        .value(0, QList<TCsvCell>{TCsvCell()});
}

TCsvWriter::TCsvWriter(QChar delimiter, TCsvFor aFor) : m_delimiter(delimiter), m_for(aFor) {}

// A writer destroyed before Close discards what was written and leaves an existing target file as
// it was.
TCsvWriter::~TCsvWriter()
{
    if (m_file)
        m_file->cancelWriting();
}

// Keeps the first error, since later ones tend to follow from it, and cancels the save so that a
// partial file cannot replace the target.
bool TCsvWriter::Fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    if (m_file)
        m_file->cancelWriting();
    return false;
}

// Clears an earlier error, so a writer can be used again. QSaveFile writes to a temporary file
// until commit.
bool TCsvWriter::Open(const QString &fileName)
{
    m_error.clear();
    m_fileName = fileName;
    m_file = std::make_unique<QSaveFile>(fileName);
    if (!m_file->open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("Cannot write '%1': %2").arg(fileName, m_file->errorString()));
    return true;
}

bool TCsvWriter::WriteLine(const QStringList &cells)
{
    // After a failure each further write returns false at once, so a caller may write all lines
    // and look at the result of Close.
    if (!m_error.isEmpty())
        return false;
    if (!m_file || !m_file->isOpen())
        return Fail(QStringLiteral("The CSV file is not open"));
    const QByteArray bytes = (CsvLine(cells, m_delimiter, m_for) + QLatin1String("\r\n")).toUtf8();
    if (m_file->write(bytes) != bytes.size())
        return Fail(QStringLiteral("Cannot write '%1': %2").arg(m_fileName, m_file->errorString()));
    return true;
}

// Unlike WriteLine, keeps the difference between a quoted empty cell and a bare one: a, a quoted
// empty and a bare empty give a,"", with nothing after the last delimiter. Quotes around other
// cells are written only where CsvQuote needs them.
bool TCsvWriter::WriteRecord(const QList<TCsvCell> &cells)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_file || !m_file->isOpen())
        return Fail(QStringLiteral("The CSV file is not open"));
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += m_delimiter;
        line += cells[i].Text.isEmpty() && (cells[i].Quoted || cells.size() == 1)
                    ? QStringLiteral("\"\"")
                    : CsvQuote(cells[i].Text, m_delimiter, m_for);
    }
    const QByteArray bytes = (line + QLatin1String("\r\n")).toUtf8();
    if (m_file->write(bytes) != bytes.size())
        return Fail(QStringLiteral("Cannot write '%1': %2").arg(m_fileName, m_file->errorString()));
    return true;
}

// Commits the temporary file to the target name. After an earlier failure it commits nothing, lets
// the file go and returns false with the first error kept.
bool TCsvWriter::Close()
{
    if (!m_file)
        return Fail(QStringLiteral("The CSV file is not open"));
    if (!m_error.isEmpty()) {
        m_file.reset();
        return false;
    }
    const bool ok = m_file->commit();
    // Copied before the reset, which destroys the object that holds the message.
    const QString why = m_file->errorString();
    m_file.reset();
    if (!ok)
        return Fail(QStringLiteral("Cannot write '%1': %2").arg(m_fileName, why));
    return true;
}
