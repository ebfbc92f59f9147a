#include "platform/rtl/Csv.h"

QString CsvQuote(const QString &cell, QChar delimiter)
{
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

QString CsvLine(const QStringList &cells, QChar delimiter)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += delimiter;
        line += CsvQuote(cells[i], delimiter);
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

TCsvWriter::TCsvWriter(QChar delimiter) : m_delimiter(delimiter) {}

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
    const QByteArray bytes = (CsvLine(cells, m_delimiter) + QLatin1String("\r\n")).toUtf8();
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
