#include "platform/rtl/Csv.h"

#include <QRegularExpression>

#include <cstring>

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

void TCsvReader::EndRecord(QList<TCsvRecord> &aRecords)
{
    aRecords.append(std::move(m_record));
    m_record = TCsvRecord();
}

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
        m_tail = head.right(4);
        m_bytes = head.size();
        return Decode(head, aRecords);
    }
    m_bytes += aBytes.size();
    m_tail = aBytes.size() >= 4 ? aBytes.last(4).toByteArray()
                                : (m_tail + QByteArray(aBytes.data(), aBytes.size())).right(4);
    return Decode(aBytes, aRecords);
}

bool TCsvReader::Decode(QByteArrayView aBytes, QList<TCsvRecord> &aRecords)
{
    const bool hadError = m_decoder->hasError();
    const QString text = m_decoder->decode(aBytes);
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

bool TCsvReader::Parse(QStringView aText, QList<TCsvRecord> &aRecords)
{
    const QChar *p = aText.data();
    const QChar *const end = p + aText.size();
    while (p < end) {
        // A run of characters the cell takes as they stand goes in at once.
        if (!m_quoteSeen) {
            const QChar *run = p;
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
                if ((c == u'\n' && !lfOfCRLF) || c == u'\r')
                    ++m_line;
                continue;
            }
        }
        if (c == u'"' && !m_cellStarted) {
            m_inQuotes = true;
            m_cell.Quoted = true;
            m_cellStarted = true;
            m_quoteLine = m_line;
        } else if (c == m_delimiter) {
            EndCell();
        } else if (c == u'\r' || c == u'\n') {
            EndCell();
            EndRecord(aRecords);
            ++m_line;
            m_record.Line = m_line;
        } else {
            m_cell.Text += c;
            m_cellStarted = true;
        }
    }
    return true;
}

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
        const QByteArray body =
            head.size() == 2 && EncodingName() == QLatin1String("UTF-16") ? QByteArray() : head;
        m_tail = body.right(4);
        m_bytes = body.size();
        if (!Decode(body, aRecords))
            return false;
    }
    const bool utf16 = EncodingName() == QLatin1String("UTF-16");
    if (utf16 ? (m_bytes % 2 != 0) : EndsInsideUtf8Sequence(m_tail))
        return Refuse(QStringLiteral("bytes that are not %1").arg(EncodingName()));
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
    if (!reader.Feed(aBytes, content.Records) || !reader.Finish(content.Records))
        content.Problem = reader.Problem();
    return content;
}

namespace {

// Finds the records of UTF-8 text with TCsvReader's rules (quotes, CR, LF or CR LF); false at a NUL or
// a quote left open, which the reader refuses.
bool IndexRecords(TCsvIndex &aIndex)
{
    const char *const text = aIndex.Text.constData();
    const qsizetype n = aIndex.Text.size();
    const char delimiter = char(aIndex.Delimiter.unicode());
    // The bytes that may end a run of plain ones.
    bool special[256] = {};
    for (const char c : {'\0', '"', '\r', '\n', delimiter})
        special[uchar(c)] = true;
    aIndex.Starts.reserve(n / 64 + 2);
    bool inQuotes = false, cellStarted = false;
    int cells = 0;
    qsizetype start = 0;
    const auto endRecord = [&](qsizetype aNext) {
        aIndex.MostCells = qMax(aIndex.MostCells, cells + 1);
        aIndex.Starts.append(start);
        start = aNext;
        cells = 0;
        cellStarted = false;
    };
    for (qsizetype i = 0; i < n;) {
        const char c = text[i];
        if (c == '\0')
            return false;
        if (inQuotes) {
            const void *quote = std::memchr(text + i, '"', size_t(n - i));
            if (!quote)
                return false;
            const qsizetype q = static_cast<const char *>(quote) - text;
            if (std::memchr(text + i, '\0', size_t(q - i)))
                return false;
            if (q + 1 < n && text[q + 1] == '"') {
                i = q + 2; // a doubled quote
                continue;
            }
            inQuotes = false;
            i = q + 1;
            continue;
        }
        if (!special[uchar(c)]) {
            cellStarted = true;
            while (++i < n && !special[uchar(text[i])]) {
            }
            continue;
        }
        if (c == '"' && !cellStarted) {
            inQuotes = cellStarted = true;
        } else if (c == delimiter) {
            ++cells;
            cellStarted = false;
        } else if (c == '\r' || c == '\n') {
            endRecord(c == '\r' && i + 1 < n && text[i + 1] == '\n' ? i + 2 : i + 1);
            i = start;
            continue;
        } else {
            cellStarted = true;
        }
        ++i;
    }
    if (inQuotes)
        return false;
    if (start < n)
        endRecord(n);
    aIndex.Starts.append(n);
    return true;
}

} // namespace

TCsvIndex CsvIndexBytes(const QByteArray &aBytes, QChar delimiter)
{
    Q_ASSERT(delimiter.unicode() < 0x80);
    TCsvIndex index;
    index.Delimiter = delimiter;
    const auto refused = [&] {
        index.Problem = CsvReadBytes(aBytes, delimiter).Problem;
        if (!index.Refused()) // the reader and the index disagree: take nothing rather than half
            index.Problem = {1, 1, QStringLiteral("a text the reader could not index")};
        index.Text.clear();
        index.Starts.clear();
        return index;
    };
    if (aBytes.startsWith("\xFF\xFE") || aBytes.startsWith("\xFE\xFF")) {
        // Rare enough to be read whole first: the reader says whether it is UTF-16 at all.
        const TCsvFileContent read = CsvReadBytes(aBytes, delimiter);
        if (read.Refused())
            return refused();
        QStringDecoder decoder(aBytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                              : QStringConverter::Utf16BE);
        index.Text = QString(decoder(QByteArrayView(aBytes).sliced(2))).toUtf8();
    } else {
        index.Text = aBytes.startsWith("\xEF\xBB\xBF") ? aBytes.sliced(3) : aBytes;
        if (!index.Text.isValidUtf8())
            return refused();
    }
    if (!IndexRecords(index))
        return refused();
    index.MostCells = qMax(index.MostCells, 1);
    return index;
}

QList<TCsvCell> TCsvIndex::Record(qsizetype aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        return {};
    const qsizetype from = Starts[aIndex];
    return CsvRecords(QString::fromUtf8(Text.constData() + from, Starts[aIndex + 1] - from), Delimiter)
        .value(0, QList<TCsvCell>{TCsvCell()});
}

TCsvWriter::TCsvWriter(QChar delimiter, TCsvFor aFor) : m_delimiter(delimiter), m_for(aFor) {}

TCsvWriter::~TCsvWriter()
{
    if (m_file)
        m_file->cancelWriting();
}

bool TCsvWriter::Fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    if (m_file)
        m_file->cancelWriting();
    return false;
}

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
    if (!m_error.isEmpty())
        return false;
    if (!m_file || !m_file->isOpen())
        return Fail(QStringLiteral("The CSV file is not open"));
    const QByteArray bytes = (CsvLine(cells, m_delimiter, m_for) + QLatin1String("\r\n")).toUtf8();
    if (m_file->write(bytes) != bytes.size())
        return Fail(QStringLiteral("Cannot write '%1': %2").arg(m_fileName, m_file->errorString()));
    return true;
}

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

bool TCsvWriter::Close()
{
    if (!m_file)
        return Fail(QStringLiteral("The CSV file is not open"));
    if (!m_error.isEmpty()) {
        m_file.reset();
        return false;
    }
    const bool ok = m_file->commit();
    const QString why = m_file->errorString();
    m_file.reset();
    if (!ok)
        return Fail(QStringLiteral("Cannot write '%1': %2").arg(m_fileName, why));
    return true;
}
