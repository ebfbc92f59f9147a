// MariaDB sessions over Connector/C: text protocol, client-side parameter binding, typed results.
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLiteral.h"
#include "platform/engine/EngineLocalServer.h"
#include "platform/engine/EngineMode.h"
#include "platform/rtl/SqlLexer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QThread>
#include <QTimeZone>
#include <QVarLengthArray>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>

namespace {

// Session settings every connection starts with, local or remote. A backslash is an ordinary
// character in literals: quotes are doubled, nothing else is escaped.
#define HALDEN_PROGRAM_MODE "ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES"
// The server reports a change of these variables with the statement that made it.
const char *const SessionInit = "SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci, "
                                "sql_mode = '" HALDEN_PROGRAM_MODE "', "
                                "session_track_system_variables = 'autocommit,character_set_client,"
                                "character_set_connection,character_set_results,collation_connection,"
                                "sql_mode,time_zone'";
const char *const ProgramModeStatement = "SET SESSION sql_mode = '" HALDEN_PROGRAM_MODE "'";
// A piece of work that holds the session in a mode of its own (EngineMode.h), kept as a property of
// the connection object.
const char *const ModeHeldProperty = "haldenSessionModeHeld";

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Walks a SQL text and offers each ":Name" outside literals, quoted identifiers and comments to
// onParam(name, textBefore); when it takes the parameter (returns true) the name is consumed, else it
// stays in the text. onText gets the text after the last parameter taken.
template <typename TextFn, typename ParamFn>
void ScanParams(const QString &sql, const TSqlLexOptions &options, TextFn onText, ParamFn onParam)
{
    const int n = int(sql.size());
    int copied = 0;
    for (const TSqlToken &t : SqlTokens(sql, options)) {
        if (t.Kind != TSqlTokenKind::Symbol || sql.at(t.Start) != u':')
            continue;
        const int i = int(t.Start);
        // "::" and ":=" are operators.
        if ((i + 1 < n && (sql.at(i + 1) == u':' || sql.at(i + 1) == u'=')) ||
            (i > 0 && sql.at(i - 1) == u':'))
            continue;
        int j = i + 1;
        while (j < n && IsNameChar(sql.at(j)))
            ++j;
        if (j == i + 1 || i < copied)
            continue;
        if (onParam(sql.mid(i + 1, j - i - 1), QStringView(sql).mid(copied, i - copied)))
            copied = j;
    }
    onText(QStringView(sql).mid(copied));
}

// The body of a string literal: quotes doubled, every other character as it is.
QByteArray DoubledQuotesUtf8(QStringView s)
{
    QByteArray utf8 = s.toUtf8();
    // 0x27 never occurs inside a multi-byte UTF-8 sequence.
    if (utf8.contains('\''))
        utf8.replace("'", "''");
    return utf8;
}

bool IsAsciiWordChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// Whether the text holds ALTER, CREATE, DROP or RENAME as a whole word (any case). Scanned by hand:
// it runs for every statement, and a regular expression cost more than a short insert itself.
bool IsDdl(const QString &sql)
{
    static constexpr auto firstLetters = [] {
        std::array<bool, 128> t{};
        for (char c : {'A', 'C', 'D', 'R', 'a', 'c', 'd', 'r'})
            t[size_t(static_cast<unsigned char>(c))] = true;
        return t;
    }();
    static const QLatin1String words[] = {QLatin1String("ALTER"), QLatin1String("CREATE"),
                                          QLatin1String("DROP"), QLatin1String("RENAME")};
    const char16_t *p = reinterpret_cast<const char16_t *>(sql.constData());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 128 || !firstLetters[p[i]] || (i > 0 && IsAsciiWordChar(p[i - 1])))
            continue;
        const char upper = char(p[i] & ~0x20);
        for (const QLatin1String &w : words) {
            const qsizetype len = w.size();
            if (w.front() != upper || i + len > n || (i + len < n && IsAsciiWordChar(p[i + len])))
                continue;
            if (QStringView(p + i, len).compare(w, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

template <typename T> bool ParseNumber(const char *p, unsigned long len, T &out)
{
    const auto r = std::from_chars(p, p + len, out);
    return r.ec == std::errc();
}

int Digits(const char *p, int count)
{
    int v = 0;
    for (int k = 0; k < count; ++k)
        v = v * 10 + (p[k] - '0');
    return v;
}

// "HH:MM:SS[.ffffff]" into a QTime; false for a time outside one day.
bool ParseTime(const char *p, unsigned long len, QTime &out)
{
    if (len < 8 || p[2] != ':' || p[5] != ':')
        return false;
    const int h = Digits(p, 2), m = Digits(p + 3, 2), s = Digits(p + 6, 2);
    int ms = 0;
    if (len > 9 && p[8] == '.') {
        const int frac = int(std::min<unsigned long>(len - 9, 3));
        ms = Digits(p + 9, frac);
        for (int k = frac; k < 3; ++k)
            ms *= 10;
    }
    out = QTime(h, m, s, ms);
    return out.isValid();
}

// "YYYY-MM-DD" as a QDate; invalid for a zero or impossible date. The day number is computed here:
// QDate's own constructor checks the parts through the calendar system, which costs more per cell.
QDate ParseDate(const char *p)
{
    const int y = Digits(p, 4), m = Digits(p + 5, 2), d = Digits(p + 8, 2);
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return QDate();
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > monthDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return QDate();
    const int a = (14 - m) / 12;
    const qint64 yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return QDate::fromJulianDay(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

// Local date-times of DATETIME cells. Built from date and time, each one has the C library resolve
// the zone (mktime, several conversions). On a day without a zone transition the offset is fixed, so
// a cell is built from its instant instead, with the zone looked up once per day and session; days
// with a transition (or a gap at midnight) keep the exact way. The days are forgotten when TZ changes.
class TLocalStamps
{
  public:
    TLocalStamps(QHash<qint64, int> &offsets, QByteArray &zone) : m_offsets(offsets), m_zone(zone) {}

    QDateTime Make(QDate date, QTime time)
    {
        const qint64 day = date.toJulianDay();
        if (day != m_day) {
            if (!m_zoneChecked) {
                m_zoneChecked = true;
                const char *tz = std::getenv("TZ");
                const QByteArray zone = tz ? QByteArray("=") + tz : QByteArray();
                if (zone != m_zone) {
                    m_offsets.clear();
                    m_zone = zone;
                }
            }
            m_day = day;
            const auto it = m_offsets.constFind(day);
            m_offset = it != m_offsets.constEnd() ? *it : *m_offsets.insert(day, DayOffset(date));
        }
        if (m_offset == NoFixedOffset)
            return QDateTime(date, time);
        const qint64 local = (day - UnixEpochDay) * MSecsPerDay + time.msecsSinceStartOfDay();
        return QDateTime::fromMSecsSinceEpoch(local - qint64(m_offset) * 1000, Qt::OffsetFromUTC, m_offset);
    }

  private:
    static constexpr int NoFixedOffset = std::numeric_limits<int>::min();
    static constexpr qint64 UnixEpochDay = 2440588;
    static constexpr qint64 MSecsPerDay = 86400000;

    static int DayOffset(QDate date)
    {
        const QDateTime start(date, QTime(0, 0)), noon(date, QTime(12, 0)), end(date.addDays(1), QTime(0, 0));
        if (!start.isValid() || !noon.isValid() || !end.isValid())
            return NoFixedOffset;
        const int offset = start.offsetFromUtc();
        return noon.offsetFromUtc() == offset && end.offsetFromUtc() == offset ? offset : NoFixedOffset;
    }

    QHash<qint64, int> &m_offsets;
    QByteArray &m_zone;
    bool m_zoneChecked = false;
    qint64 m_day = std::numeric_limits<qint64>::min();
    int m_offset = NoFixedOffset;
};

void PutDigits(char *p, int value, int width)
{
    for (int k = width - 1; k >= 0; --k) {
        p[k] = char('0' + value % 10);
        value /= 10;
    }
}

// 'yyyy-MM-dd', 'HH:mm:ss.zzz' or 'yyyy-MM-dd HH:mm:ss.zzz' (time when given, date when valid) at p
// (32 bytes), written by hand: QDate::toString goes through the locale's formatter, which costs more
// than the rest of an insert's text. Returns the end, or null for a year of other than four digits,
// which keeps Qt's text.
char *PutDateTimeLiteral(char *p, QDate date, const QTime *time)
{
    *p++ = '\'';
    if (date.isValid()) {
        int y = 0, m = 0, d = 0;
        date.getDate(&y, &m, &d);
        if (y < 1 || y > 9999)
            return nullptr;
        PutDigits(p, y, 4);
        p[4] = '-';
        PutDigits(p + 5, m, 2);
        p[7] = '-';
        PutDigits(p + 8, d, 2);
        p += 10;
        if (time)
            *p++ = ' ';
    }
    if (time) {
        PutDigits(p, time->hour(), 2);
        p[2] = ':';
        PutDigits(p + 3, time->minute(), 2);
        p[5] = ':';
        PutDigits(p + 6, time->second(), 2);
        p[8] = '.';
        PutDigits(p + 9, time->msec(), 3);
        p += 12;
    }
    *p++ = '\'';
    return p;
}

enum class TConv { Text, Bytes, Bool, Int, LongLong, ULongLong, Double, Decimal, Date, Time, DateTime, Bits };

struct TColumnReader
{
    TConv Conv = TConv::Text;
    QVariant Null;
};

// Appends one cell's value as its reader says (p not null).
void AppendCell(const TColumnReader &rd, const char *p, unsigned long len, TLocalStamps &stamps,
                QVector<QVariant> &values)
{
    switch (rd.Conv) {
    case TConv::Text:
        values.emplaceBack(QString::fromUtf8(p, qsizetype(len)));
        break;
    case TConv::Decimal:
        values.emplaceBack(QString::fromLatin1(p, qsizetype(len)));
        break;
    case TConv::Bytes:
        values.emplaceBack(QByteArray(p, qsizetype(len)));
        break;
    case TConv::Bool:
        values.emplaceBack(!(len == 1 && p[0] == '0'));
        break;
    case TConv::Int: {
        int v = 0;
        if (ParseNumber(p, len, v))
            values.emplaceBack(v);
        else
            values.append(rd.Null);
        break;
    }
    case TConv::LongLong: {
        qlonglong v = 0;
        if (ParseNumber(p, len, v))
            values.emplaceBack(v);
        else
            values.append(rd.Null);
        break;
    }
    case TConv::ULongLong: {
        qulonglong v = 0;
        if (ParseNumber(p, len, v))
            values.emplaceBack(v);
        else
            values.append(rd.Null);
        break;
    }
    case TConv::Bits: {
        qulonglong v = 0;
        for (unsigned long k = 0; k < len; ++k)
            v = (v << 8) | static_cast<unsigned char>(p[k]);
        values.emplaceBack(v);
        break;
    }
    case TConv::Double: {
        double v = 0;
        if (ParseNumber(p, len, v))
            values.emplaceBack(v);
        else
            values.append(rd.Null);
        break;
    }
    case TConv::Date: {
        const QDate d = len >= 10 ? ParseDate(p) : QDate();
        if (d.isValid())
            values.emplaceBack(d);
        else
            values.append(rd.Null);
        break;
    }
    case TConv::Time: {
        QTime t;
        if (ParseTime(p, len, t))
            values.emplaceBack(t);
        else
            values.emplaceBack(QString::fromLatin1(p, qsizetype(len)));
        break;
    }
    case TConv::DateTime: {
        QTime t;
        const QDate d = len >= 19 ? ParseDate(p) : QDate();
        if (d.isValid() && ParseTime(p + 11, len - 11, t))
            values.emplaceBack(stamps.Make(d, t));
        else
            values.append(rd.Null);
        break;
    }
    }
}

// Converts the rows of a result as the readers say, appending to rows.
void ReadRows(MYSQL_RES *res, const QVector<TColumnReader> &readers, TLocalStamps &stamps,
              QVector<QVector<QVariant>> &rows)
{
    const int count = int(readers.size());
    const TColumnReader *rd = readers.constData();
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        QVector<QVariant> &values = rows.emplaceBack();
        values.reserve(count);
        for (int c = 0; c < count; ++c) {
            if (const char *p = row[c])
                AppendCell(rd[c], p, lengths[c], stamps, values);
            else
                values.append(rd[c].Null);
        }
    }
}

// The columns of a result as the session's metadata describes them.
void ReadColumns(MYSQL_RES *res, QVector<TEngineColumn> &columns)
{
    const unsigned int count = mysql_num_fields(res);
    columns.resize(int(count));
    for (unsigned int i = 0; i < count; ++i) {
        const MYSQL_FIELD *f = mysql_fetch_field_direct(res, i);
        TEngineColumn &c = columns[int(i)];
        c.Name = QString::fromUtf8(f->name, f->name_length);
        c.OriginDatabase = QString::fromUtf8(f->db, f->db_length);
        c.OriginTable = QString::fromUtf8(f->org_table, f->org_table_length);
        c.OriginColumn = QString::fromUtf8(f->org_name, f->org_name_length);
        c.PrimaryKey = f->flags & PRI_KEY_FLAG;
        c.AutoIncrement = f->flags & AUTO_INCREMENT_FLAG;
        c.NotNull = f->flags & NOT_NULL_FLAG;
        c.Unsigned = f->flags & UNSIGNED_FLAG;
        const bool binary = f->charsetnr == 63;
        int maxLen = 1;
        if (!binary) {
            const MARIADB_CHARSET_INFO *cs = mariadb_get_charset_by_nr(f->charsetnr);
            maxLen = cs && cs->char_maxlen > 0 ? int(cs->char_maxlen) : 4;
        }
        switch (f->type) {
        case MYSQL_TYPE_TINY:
            c.Type = f->length == 1 ? TEngineType::Boolean : TEngineType::SmallInt;
            break;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:
            c.Type = TEngineType::SmallInt;
            break;
        case MYSQL_TYPE_INT24:
            c.Type = TEngineType::Integer;
            break;
        case MYSQL_TYPE_LONG:
            c.Type = c.Unsigned ? TEngineType::LargeInt : TEngineType::Integer;
            break;
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_BIT:
            c.Type = TEngineType::LargeInt;
            break;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            c.Type = TEngineType::Float;
            break;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            c.Type = TEngineType::BCD;
            c.Scale = int(f->decimals);
            c.Precision = int(f->length) - (f->decimals > 0 ? 1 : 0) - (c.Unsigned ? 0 : 1);
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            c.Type = TEngineType::Date;
            break;
        case MYSQL_TYPE_TIME:
            c.Type = TEngineType::Time;
            break;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            c.Type = TEngineType::DateTime;
            break;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_GEOMETRY:
            c.Type = binary ? TEngineType::Blob : TEngineType::Memo;
            break;
        case MYSQL_TYPE_STRING:
            if (binary)
                c.Type = TEngineType::Bytes;
            else
                c.Type = (f->flags & (ENUM_FLAG | SET_FLAG)) ? TEngineType::String : TEngineType::FixedChar;
            c.Size = int(f->length) / maxLen;
            break;
        default: // VARCHAR, VAR_STRING, ENUM, SET, JSON, NULL
            c.Type = binary && f->type != MYSQL_TYPE_NULL ? TEngineType::Bytes : TEngineType::String;
            c.Size = int(f->length) / maxLen;
            break;
        }
        if (c.AutoIncrement && (c.Type == TEngineType::SmallInt || c.Type == TEngineType::Integer ||
                                c.Type == TEngineType::LargeInt))
            c.Type = TEngineType::AutoInc;
    }
}

} // namespace

// What a result's columns are and how its cells are read. Decoding the metadata costs more than a
// short statement itself, and a session sees the same few layouts again and again, so they are kept
// by everything the columns are made of.
struct TEngineResultLayout
{
    QVector<TEngineColumn> Columns;
    QVector<TColumnReader> Readers;
    // The columns with their generated flags, as of the session's catalog facts of ResolvedEpoch.
    mutable QVector<TEngineColumn> Resolved;
    mutable quint64 ResolvedEpoch = 0;
};

// ---------------------------------------------------------------------------------------------------------
// TEngineFetchedRows
//
// A row in a chunk: a byte giving the width of the cell ends (1, 2 or 4, with 0x80 for a spanned row),
// the end of each cell's bytes counted from the row's start, the null flags a bit a cell, then the
// cells' bytes: packed, or spanned as they came (each cell after its length's bytes, a null one byte),
// so a cell's start follows from its end and the end before it.

TEngineFetchedRows::TEngineFetchedRows() = default;
TEngineFetchedRows::~TEngineFetchedRows() = default;
TEngineFetchedRows::TEngineFetchedRows(TEngineFetchedRows &&) noexcept = default;
TEngineFetchedRows &TEngineFetchedRows::operator=(TEngineFetchedRows &&) noexcept = default;

namespace {

// The bytes a cell's length takes before it in a text result row (a null takes one).
constexpr quint32 LengthPrefix(quint64 length)
{
    return length < 251 ? 1 : length < 0x10000 ? 3 : length < 0x1000000 ? 4 : 9;
}

// A cell's length from the distance between its end and the one before, that prefix included.
constexpr quint32 LengthFromGap(quint32 gap)
{
    return gap <= 251 ? gap - 1 : gap <= 0x10002 ? gap - 3 : gap <= 0x1000003 ? gap - 4 : gap - 9;
}

// Where the cells of a kept row are.
struct TKeptRow
{
    int Width = 1;
    bool Spanned = false; // the cells as they came, each after its length, or packed
    const char *Ends = nullptr;
    const unsigned char *Nulls = nullptr;
    const char *Data = nullptr;

    TKeptRow(const char *p, int count)
    {
        Width = static_cast<unsigned char>(*p) & 0x7F;
        Spanned = static_cast<unsigned char>(*p) & 0x80;
        Ends = p + 1;
        Nulls = reinterpret_cast<const unsigned char *>(Ends + qsizetype(Width) * count);
        Data = p + 1 + qsizetype(Width) * count + (count + 7) / 8;
    }
    bool IsNull(int c) const { return Nulls[c / 8] & (1u << (c % 8)); }
    quint32 End(int c) const
    {
        if (Width == 1)
            return quint8(Ends[c]);
        if (Width == 2) {
            quint16 e = 0;
            std::memcpy(&e, Ends + 2 * c, 2);
            return e;
        }
        quint32 e = 0;
        std::memcpy(&e, Ends + 4 * c, 4);
        return e;
    }
    // The start of cell c, which is not null, given the end of the one before.
    quint32 Start(int c, quint32 previousEnd) const
    {
        if (!Spanned)
            return previousEnd;
        const quint32 end = End(c);
        return end - LengthFromGap(end - previousEnd);
    }
};

} // namespace

char *TEngineFetchedRows::Room(qsizetype size)
{
    if (size > ChunkBytes) {
        // A row larger than a chunk gets one of its own; the next row starts a new chunk.
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        m_chunkUsed = ChunkBytes;
        return m_chunks.back().get();
    }
    if (ChunkBytes - m_chunkUsed < size) {
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(ChunkBytes)));
        m_chunkUsed = 0;
    }
    char *p = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += size;
    return p;
}

void TEngineFetchedRows::Keep(const char *row)
{
    if (m_count % StartsBlock == 0)
        m_rowStarts.push_back(std::make_unique_for_overwrite<const char *[]>(StartsBlock));
    m_rowStarts.back()[m_count % StartsBlock] = row;
    ++m_count;
}

void TEngineFetchedRows::Append(const char *const *cells, const unsigned long *lengths)
{
    const char *row = AppendSpan(cells, lengths);
    Keep(row ? row : AppendPacked(cells, lengths));
}

namespace {

// Writes a spanned row's cell ends and null flags; false when a cell is not where its length says.
template <typename TEnd>
bool WriteSpanEnds(const char *const *cells, const unsigned long *lengths, int count, quintptr base,
                   char *ends, unsigned char *nulls)
{
    quint32 previous = 0;
    unsigned bits = 0;
    for (int c = 0; c < count; ++c) {
        quint32 end = previous + 1;
        if (const char *cell = cells[c]) {
            const quintptr start = quintptr(cell) - base;
            if (start != previous + LengthPrefix(lengths[c]))
                return false;
            end = quint32(start + lengths[c]);
        } else {
            bits |= 1u << (c % 8);
        }
        const TEnd e = TEnd(end);
        std::memcpy(ends + sizeof(TEnd) * size_t(c), &e, sizeof e);
        previous = end;
        if (c % 8 == 7) {
            nulls[c / 8] = static_cast<unsigned char>(bits);
            bits = 0;
        }
    }
    if (count % 8)
        nulls[count / 8] = static_cast<unsigned char>(bits);
    return true;
}

} // namespace

// The client library leaves a row's cells where they arrived, one after another, each after its
// length: when they are so, the row is kept with one copy from the row's start, its ends counted
// over the lengths too. Null when the cells lie otherwise.
const char *TEngineFetchedRows::AppendSpan(const char *const *cells, const unsigned long *lengths)
{
    const int count = int(m_layout->Readers.size());
    int first = 0, last = count - 1;
    while (first < count && !cells[first])
        ++first;
    if (first == count)
        return nullptr;
    while (!cells[last])
        --last;
    // The row starts before its first cell by the cell's length and the nulls before it.
    const quintptr base = quintptr(cells[first]) - LengthPrefix(lengths[first]) - quintptr(first);
    const quintptr total = quintptr(cells[last]) + lengths[last] - base + quintptr(count - 1 - last);
    if (quintptr(cells[last]) < base || total > 0xFFFFFFF0u)
        return nullptr;
    const int width = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : 4;
    const qsizetype head = 1 + qsizetype(width) * count + (count + 7) / 8;
    char *p = Room(head + qsizetype(total));
    *p = char(width | 0x80);
    char *ends = p + 1;
    unsigned char *nulls = reinterpret_cast<unsigned char *>(ends + qsizetype(width) * count);
    const bool placed = width == 1   ? WriteSpanEnds<quint8>(cells, lengths, count, base, ends, nulls)
                        : width == 2 ? WriteSpanEnds<quint16>(cells, lengths, count, base, ends, nulls)
                                     : WriteSpanEnds<quint32>(cells, lengths, count, base, ends, nulls);
    if (!placed)
        return nullptr; // the room is left unused
    std::memcpy(p + head, reinterpret_cast<const char *>(base), size_t(total));
    return p;
}

const char *TEngineFetchedRows::AppendPacked(const char *const *cells, const unsigned long *lengths)
{
    const int count = int(m_layout->Readers.size());
    quint64 bytes = 0;
    for (int c = 0; c < count; ++c)
        bytes += cells[c] ? lengths[c] : 0;
    const int width = bytes <= 0xFF ? 1 : bytes <= 0xFFFF ? 2 : 4;
    if (bytes > 0xFFFFFFFFu)
        throw EEngineError(CR_OUT_OF_MEMORY, QStringLiteral("A row of the result is too large to keep"));
    const qsizetype head = 1 + qsizetype(width) * count + (count + 7) / 8;
    char *p = Room(head + qsizetype(bytes));
    *p = char(width);
    char *ends = p + 1;
    unsigned char *nulls = reinterpret_cast<unsigned char *>(ends + qsizetype(width) * count);
    std::memset(nulls, 0, size_t((count + 7) / 8));
    char *data = p + head;
    quint32 end = 0;
    for (int c = 0; c < count; ++c) {
        if (cells[c]) {
            std::memcpy(data + end, cells[c], lengths[c]);
            end += quint32(lengths[c]);
        } else {
            nulls[c / 8] |= (1u << (c % 8));
        }
        if (width == 1)
            ends[c] = char(end);
        else if (width == 2) {
            const quint16 e = quint16(end);
            std::memcpy(ends + 2 * c, &e, 2);
        } else
            std::memcpy(ends + 4 * c, &end, 4);
    }
    return p;
}

QVector<QVariant> TEngineFetchedRows::Row(int index) const
{
    const int count = int(m_layout->Readers.size());
    const TColumnReader *rd = m_layout->Readers.constData();
    const TKeptRow row(m_rowStarts[size_t(index / StartsBlock)][index % StartsBlock], count);
    TLocalStamps stamps(m_dayOffsets, m_dayOffsetsZone);
    QVector<QVariant> values;
    values.reserve(count);
    quint32 previous = 0;
    for (int c = 0; c < count; ++c) {
        const quint32 end = row.End(c);
        if (row.IsNull(c)) {
            values.append(rd[c].Null);
        } else {
            const quint32 start = row.Start(c, previous);
            AppendCell(rd[c], row.Data + start, end - start, stamps, values);
        }
        previous = end;
    }
    return values;
}

QVariant TEngineFetchedRows::Value(int index, int column) const
{
    const int count = int(m_layout->Readers.size());
    const TColumnReader &rd = m_layout->Readers[column];
    const TKeptRow row(m_rowStarts[size_t(index / StartsBlock)][index % StartsBlock], count);
    if (row.IsNull(column))
        return rd.Null;
    const quint32 start = row.Start(column, column > 0 ? row.End(column - 1) : 0);
    TLocalStamps stamps(m_dayOffsets, m_dayOffsetsZone);
    QVector<QVariant> value;
    value.reserve(1);
    AppendCell(rd, row.Data + start, row.End(column) - start, stamps, value);
    return value.first();
}

// ---------------------------------------------------------------------------------------------------------
// EEngineError

QString EEngineError::ClassText(TEngineErrorClass c)
{
    switch (c) {
    case TEngineErrorClass::None:
        return QStringLiteral("None");
    case TEngineErrorClass::DuplicateKey:
        return QStringLiteral("DuplicateKey");
    case TEngineErrorClass::RowLocked:
        return QStringLiteral("RowLocked");
    case TEngineErrorClass::LostConnection:
        return QStringLiteral("LostConnection");
    case TEngineErrorClass::AccessDenied:
        return QStringLiteral("AccessDenied");
    case TEngineErrorClass::UnknownObject:
        return QStringLiteral("UnknownObject");
    case TEngineErrorClass::Syntax:
        return QStringLiteral("Syntax");
    case TEngineErrorClass::Other:
        return QStringLiteral("Other");
    }
    return QString();
}

EEngineError::EEngineError(int number, const QString &serverText, const QString &sqlState, const QString &sql)
    : Exception(QStringLiteral("MariaDB Error #%1: %2").arg(number).arg(serverText)), m_number(number),
      m_serverText(serverText), m_sqlState(sqlState), m_class(ClassOf(number)), m_sql(sql)
{
}

EEngineError::EEngineError(TEngineErrorClass errorClass, const QString &message, const QString &sql)
    : Exception(message), m_serverText(message), m_class(errorClass), m_sql(sql)
{
}

TEngineErrorClass EEngineError::ClassOf(int number)
{
    switch (number) {
    case 0:
        return TEngineErrorClass::None;
    case ER_DUP_ENTRY:               // 1062
    case ER_DUP_ENTRY_WITH_KEY_NAME: // 1586
    case ER_DUP_KEY:                 // 1022
        return TEngineErrorClass::DuplicateKey;
    case ER_LOCK_WAIT_TIMEOUT: // 1205
    case ER_LOCK_DEADLOCK:     // 1213
    case 3572:                 // NOWAIT refused
        return TEngineErrorClass::RowLocked;
    case CR_CONNECTION_ERROR:     // 2002
    case CR_CONN_HOST_ERROR:      // 2003
    case CR_SERVER_GONE_ERROR:    // 2006
    case CR_SERVER_LOST:          // 2013
    case CR_SERVER_LOST_EXTENDED: // 2055
    case ER_CONNECTION_KILLED:    // 1927
    case ER_SERVER_SHUTDOWN:      // 1053
    case 4031:                    // disconnected after idle time-out
        return TEngineErrorClass::LostConnection;
    case ER_DBACCESS_DENIED_ERROR:        // 1044
    case ER_ACCESS_DENIED_ERROR:          // 1045
    case ER_TABLEACCESS_DENIED_ERROR:     // 1142
    case ER_COLUMNACCESS_DENIED_ERROR:    // 1143
    case ER_SPECIFIC_ACCESS_DENIED_ERROR: // 1227
    case ER_PROCACCESS_DENIED_ERROR:      // 1370
    case 1698:                            // access denied without password
        return TEngineErrorClass::AccessDenied;
    case ER_NO_SUCH_TABLE:          // 1146
    case ER_BAD_FIELD_ERROR:        // 1054
    case ER_BAD_DB_ERROR:           // 1049
    case ER_SP_DOES_NOT_EXIST:      // 1305
    case ER_BAD_TABLE_ERROR:        // 1051
    case ER_UNKNOWN_TABLE:          // 1109
    case ER_TRG_DOES_NOT_EXIST:     // 1360
    case ER_CANT_DROP_FIELD_OR_KEY: // 1091
        return TEngineErrorClass::UnknownObject;
    case ER_PARSE_ERROR:  // 1064
    case ER_SYNTAX_ERROR: // 1149
        return TEngineErrorClass::Syntax;
    default:
        return TEngineErrorClass::Other;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TEngineResult

int TEngineResult::ColumnIndex(const QString &name) const
{
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// TEngineConnection

TEngineConnection::TEngineConnection() = default;

TEngineConnection::~TEngineConnection()
{
    Close();
}

std::unique_ptr<TEngineConnection> TEngineConnection::ConnectLocal(const TLocalServerOptions &options,
                                                                   const QString &database)
{
    std::unique_ptr<TEngineConnection> c(new TEngineConnection);
    c->m_local = true;
    c->m_folder = TLocalServer::PathsFor(options.DatabaseFolder).Folder;
    const QString socket = TLocalServer::Acquire(options);
    try {
        c->Open(QString(), 0, socket, EngineUser, options.Password, database);
    } catch (const EEngineError &e) {
        if (e.ErrorClass() != TEngineErrorClass::LostConnection)
            throw;
        // The server went away between the check and the log-in: start it again once.
        c->Open(QString(), 0, TLocalServer::Acquire(options, true), EngineUser, options.Password, database);
    }
    return c;
}

std::unique_ptr<TEngineConnection>
TEngineConnection::ConnectRemote(const QString &host, int port, const QString &user, const QString &password,
                                 const QString &database, const TEngineTls &tls)
{
    std::unique_ptr<TEngineConnection> c(new TEngineConnection);
    c->Open(host.trimmed(), port > 0 ? port : DefaultPort, QString(), user.isEmpty() ? EngineUser : user,
            password, database, tls);
    return c;
}

void TEngineConnection::Open(const QString &host, int port, const QString &socket, const QString &user,
                             const QString &password, const QString &database, const TEngineTls &tls)
{
    Close();
    // The library's first initialisation is not thread-safe.
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mysql_library_init(0, nullptr, nullptr); });
    m_mysql = mysql_init(nullptr);
    if (!m_mysql)
        throw EEngineError(TEngineErrorClass::Other,
                           QStringLiteral("Out of memory creating a database session"));
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(m_mysql, MYSQL_INIT_COMMAND, SessionInit);
    const unsigned int timeout = 10;
    mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const unsigned int noInfile = 0;
    mysql_optionsv(m_mysql, MYSQL_OPT_LOCAL_INFILE, &noInfile);
    const unsigned int protocol = socket.isEmpty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m_mysql, MYSQL_OPT_PROTOCOL, &protocol);
    const QByteArray ca = QFile::encodeName(tls.CAFile);
    if (tls.Required) {
        // No falling back to a plain session, and no server whose certificate does not check out.
        const my_bool yes = 1;
        mysql_optionsv(m_mysql, MYSQL_OPT_SSL_ENFORCE, &yes);
        mysql_optionsv(m_mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &yes);
        if (!ca.isEmpty())
            mysql_optionsv(m_mysql, MYSQL_OPT_SSL_CA, ca.constData());
    }

    const QByteArray h = host.toUtf8(), u = user.toUtf8(), p = password.toUtf8(), d = database.toUtf8(),
                     s = QFile::encodeName(socket);
    // Matched rather than changed rows, so an UPDATE that writes the same values still counts its row.
    // Several statements in one text only through ExecuteScript; a procedure's result sets always.
    const unsigned long flags = CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS;
    if (!mysql_real_connect(m_mysql, socket.isEmpty() ? h.constData() : "localhost", u.constData(),
                            p.constData(), d.isEmpty() ? nullptr : d.constData(),
                            socket.isEmpty() ? unsigned(port) : 0, socket.isEmpty() ? nullptr : s.constData(),
                            flags)) {
        const EEngineError e(int(mysql_errno(m_mysql)), QString::fromUtf8(mysql_error(m_mysql)),
                             QString::fromLatin1(mysql_sqlstate(m_mysql)));
        mysql_close(m_mysql);
        m_mysql = nullptr;
        throw e;
    }
    // Programs started later (QProcess) must not inherit the session, or its locks outlive us.
    int fd = -1;
    if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SOCKET, &fd) == 0 && fd >= 0)
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    m_lost = false;
    setProperty(ModeHeldProperty, false);
    m_host = socket.isEmpty() ? host : QString();
    m_port = socket.isEmpty() ? port : 0;
    m_database = database;
    m_locks.clear();
    m_lockSession.clear();
    ClearMetadataCache();
}

void TEngineConnection::Close()
{
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
    m_locks.clear();
}

bool TEngineConnection::IsConnected() const
{
    return m_mysql && !m_lost;
}

bool TEngineConnection::Ping()
{
    if (!m_mysql)
        return false;
    if (mysql_ping(m_mysql) != 0) {
        if (EEngineError::ClassOf(int(mysql_errno(m_mysql))) == TEngineErrorClass::LostConnection)
            m_lost = true;
        return false;
    }
    m_lost = false;
    return true;
}

qint64 TEngineConnection::ConnectionID() const
{
    return m_mysql ? qint64(mysql_thread_id(m_mysql)) : 0;
}

QString TEngineConnection::ServerVersion() const
{
    return m_mysql ? QString::fromLatin1(mysql_get_server_info(m_mysql)) : QString();
}

QString TEngineConnection::Database() const
{
    if (m_mysql) {
        // The server reports USE statements through session tracking.
        const char *schema = nullptr;
        if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SCHEMA, &schema) == 0 && schema)
            return QString::fromUtf8(schema);
    }
    return m_database;
}

void TEngineConnection::SetDatabase(const QString &database)
{
    if (!IsConnected())
        throw EEngineError(CR_SERVER_GONE_ERROR, QStringLiteral("Not connected to the database server"));
    if (mysql_select_db(m_mysql, database.toUtf8().constData()) != 0)
        Fail(QStringLiteral("USE ") + QuoteIdentifier(database));
    m_database = database;
}

void TEngineConnection::Fail(const QByteArray &sql)
{
    // The text stays readable in the error even when it carries megabytes of literals.
    constexpr qsizetype keep = 65536;
    Fail(sql.size() > keep ? QString::fromUtf8(sql.left(keep)) + QStringLiteral("...")
                           : QString::fromUtf8(sql));
}

void TEngineConnection::Fail(const QString &sql)
{
    const int number = int(mysql_errno(m_mysql));
    const EEngineError e(number ? number : CR_UNKNOWN_ERROR,
                         number ? QString::fromUtf8(mysql_error(m_mysql)) : QStringLiteral("Unknown error"),
                         QString::fromLatin1(mysql_sqlstate(m_mysql)), sql);
    if (e.ErrorClass() == TEngineErrorClass::LostConnection)
        m_lost = true;
    // Leave the session ready for the next statement.
    if (!m_lost) {
        while (mysql_more_results(m_mysql) && mysql_next_result(m_mysql) == 0)
            if (MYSQL_RES *res = mysql_use_result(m_mysql))
                mysql_free_result(res);
    }
    throw e;
}

void TEngineConnection::ClearMetadataCache()
{
    ++m_generatedEpoch;
    m_generated.clear();
    m_procParams.clear();
}

QList<TEngineResult> TEngineConnection::Execute(const QString &written, const TEngineParams &params)
{
    // Stored texts end their lines with CR alone; the server ends a line comment only at a line feed,
    // so such a comment would swallow the rest of the statement (a search's WHERE).
    QString lineEnded;
    if (written.contains(u'\r')) {
        TSqlLexOptions options;
        options.CarriageReturnEndsLine = true;
        unsigned int status = 0;
        options.BackslashEscapes =
            m_mysql && mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
            !(status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
        lineEnded = SqlServerLineEnds(written, options);
    }
    const QString &sql = lineEnded.isNull() ? written : lineEnded;
    // Parameters only add literals, so the text as written tells whether it changes the schema.
    if (IsDdl(sql))
        ClearMetadataCache();
    // The server says when the mode changed, however the text spelt it (EXECUTE IMMEDIATE, PREPARE, a
    // routine); a session left reading backslash escapes is put back too.
    m_changedVariables.clear();
    const auto keepProgramMode = [this] {
        const bool changed = m_changedVariables.contains(QByteArrayLiteral("sql_mode"));
        m_changedVariables.clear();
        if (m_lost || !IsConnected() || property(ModeHeldProperty).toBool())
            return;
        unsigned int status = 0;
        const bool escapes = mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
                             !(status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
        if (changed || escapes) {
            Run(QByteArray(ProgramModeStatement));
            m_changedVariables.clear();
        }
    };
    QVector<std::shared_ptr<const TResultLayout>> layouts;
    QList<TEngineResult> results;
    try {
        results = Run(BindUtf8(sql, params), &layouts);
    } catch (...) {
        try {
            keepProgramMode();
        } catch (...) {
            // The statement's own error is the one to report.
        }
        throw;
    }
    keepProgramMode();
    FillGenerated(results, layouts);
    return results;
}

void TEngineConnection::NoteChangedVariables()
{
    // Names and values alternate; only the names are kept.
    const char *data = nullptr;
    size_t length = 0;
    if (mysql_session_track_get_first(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length) != 0)
        return;
    bool name = true;
    do {
        if (name)
            m_changedVariables.insert(QByteArray(data, qsizetype(length)).toLower());
        name = !name;
    } while (mysql_session_track_get_next(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length) == 0);
}

QString ProgramSessionMode()
{
    return QStringLiteral(HALDEN_PROGRAM_MODE);
}

bool SessionBackslashEscapes(const TEngineConnection &connection)
{
    // The literal of one backslash follows the mode the server reports.
    return connection.QuoteLiteral(QString(u'\\')).size() > 3;
}

void HoldSessionMode(TEngineConnection &connection)
{
    connection.setProperty(ModeHeldProperty, true);
}

bool SessionModeHeld(const TEngineConnection &connection)
{
    return connection.property(ModeHeldProperty).toBool();
}

void SetSessionMode(TEngineConnection &connection, const QString &mode)
{
    HoldSessionMode(connection);
    connection.Exec(QStringLiteral("SET SESSION sql_mode = ") + connection.QuoteLiteral(mode));
}

void RestoreProgramMode(TEngineConnection &connection)
{
    // Still held while the mode is set, so the statement is not followed by a second one.
    HoldSessionMode(connection);
    try {
        connection.Exec(QString::fromLatin1(ProgramModeStatement));
    } catch (...) {
        connection.setProperty(ModeHeldProperty, false);
        throw;
    }
    connection.setProperty(ModeHeldProperty, false);
}

namespace {

// The nesting of session scopes, kept as a property of the connection object.
const char *const ScopeDepthProperty = "haldenSessionScopes";

// Every session variable a statement can set, by name, with its type, so a list of kept settings
// cannot miss one. Left out are the values that move by themselves with each statement. The clock
// is read as pinned (a SET timestamp) or not, and the active role goes with the settings.
const char *const SessionStateQuery =
    "SELECT \"VARIABLE_NAME\", \"SESSION_VALUE\", \"VARIABLE_TYPE\" "
    "FROM information_schema.\"SYSTEM_VARIABLES\" "
    "WHERE \"VARIABLE_SCOPE\" <> 'GLOBAL' AND \"READ_ONLY\" = 'NO' AND \"VARIABLE_NAME\" NOT IN "
    "('TIMESTAMP', 'RAND_SEED1', 'RAND_SEED2', 'LAST_INSERT_ID', 'IDENTITY', 'INSERT_ID') "
    "UNION ALL SELECT 'TIMESTAMP', IF(ABS(@@timestamp - UNIX_TIMESTAMP(SYSDATE(6))) < 1, NULL, "
    "@@timestamp), 'CLOCK' "
    "UNION ALL SELECT 'ROLE', CURRENT_ROLE(), 'ROLE'";

QHash<QString, TEngineSessionScope::TSetting> SessionSettings(TEngineConnection &connection)
{
    QHash<QString, TEngineSessionScope::TSetting> settings;
    for (const QVector<QVariant> &row : connection.Query(QString::fromLatin1(SessionStateQuery)).Rows)
        settings.insert(row.value(0).toString().toLower(),
                        {row.value(1).isNull() ? QString() : row.value(1).toString(), row.value(1).isNull(),
                         row.value(2).toString()});
    return settings;
}

bool IsNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// The assignment that gives a variable its value again, as its type is written.
QString SettingAssignment(const TEngineConnection &c, const QString &name,
                          const TEngineSessionScope::TSetting &setting)
{
    const QString value =
        setting.Null ? QStringLiteral("NULL")
        : setting.Type.contains(QLatin1String("INT")) || setting.Type == u"DOUBLE" || setting.Type == u"CLOCK"
            ? (IsNumberText(setting.Value) ? setting.Value : c.QuoteLiteral(setting.Value))
            : c.QuoteLiteral(setting.Value);
    return name + QStringLiteral(" = ") + value;
}

// XA transactions are not ended by ROLLBACK.
bool IsXaStateError(const EEngineError &e)
{
    return e.Number() == ER_XAER_RMFAIL || e.Number() == ER_XAER_OUTSIDE;
}

} // namespace

TEngineSessionScope::TEngineSessionScope(TEngineConnection &connection) : m_connection(connection)
{
    const int depth = connection.property(ScopeDepthProperty).toInt();
    connection.setProperty(ScopeDepthProperty, depth + 1);
    m_outer = depth == 0;
    if (!m_outer || !connection.IsConnected())
        return;
    try {
        m_database = connection.Database();
        m_inTransaction = connection.InTransaction();
        m_locks = connection.m_locks;
        m_settings = SessionSettings(connection);
    } catch (...) {
        connection.setProperty(ScopeDepthProperty, depth);
        throw;
    }
}

TEngineSessionScope::~TEngineSessionScope()
{
    try {
        Restore();
    } catch (...) {
        // A lost session takes its state with it; a live one is put back at the next scope.
    }
}

QString TEngineSessionScope::Restore()
{
    if (m_done)
        return QString();
    m_done = true;
    m_connection.setProperty(ScopeDepthProperty,
                             std::max(0, m_connection.property(ScopeDepthProperty).toInt() - 1));
    if (!m_outer || !m_connection.IsConnected() || m_settings.isEmpty())
        return QString();
    TEngineConnection &c = m_connection;
    QString told;
    bool lostLocks = false;
    if (c.InTransaction() && !m_inTransaction) {
        try {
            c.Rollback();
        } catch (const EEngineError &e) {
            if (!IsXaStateError(e))
                throw;
            lostLocks = EndXaTransaction();
        }
        told = QStringLiteral("The statements left a transaction open: it was rolled back, none of its "
                              "changes were kept.");
    }
    c.Run(QByteArrayLiteral("UNLOCK TABLES"));
    // Limits a text may have set cannot cut the read short; they are compared as set here.
    c.Run(QByteArrayLiteral("SET SESSION max_statement_time = 0, sql_select_limit = 18446744073709551615, "
                            "sql_big_selects = 1"));
    const QHash<QString, TSetting> now = SessionSettings(c);
    QStringList names;
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it)
        if (const TSetting was = it.value(); now.value(it.key()) != was)
            names << it.key();
    // A character set before the collation that goes with it.
    names.sort();
    QStringList sets;
    QString role;
    for (const QString &name : std::as_const(names)) {
        const TSetting &was = m_settings[name];
        if (name == u"timestamp")
            sets << (was.Null ? QStringLiteral("timestamp = DEFAULT") : SettingAssignment(c, name, was));
        else if (name == u"role")
            role = was.Null ? QStringLiteral("NONE") : TEngineConnection::QuoteIdentifier(was.Value);
        else
            sets << SettingAssignment(c, name, was);
    }
    if (!sets.isEmpty())
        c.Exec(QStringLiteral("SET SESSION ") + sets.join(QStringLiteral(", ")));
    if (!role.isEmpty())
        c.Exec(QStringLiteral("SET ROLE ") + role);
    // A SET TRANSACTION without SESSION holds for the next transaction and is not a variable: the
    // session's own characteristics are set over it.
    if (!c.InTransaction()) {
        const TSetting isolation = m_settings.value(QStringLiteral("tx_isolation"));
        const TSetting readOnly = m_settings.value(QStringLiteral("tx_read_only"));
        if (!isolation.Value.isEmpty())
            c.Exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL %1, %2")
                       .arg(QString(isolation.Value).replace(u'-', u' '),
                            readOnly.Value == u"ON" ? QStringLiteral("READ ONLY")
                                                    : QStringLiteral("READ WRITE")));
    }
    if (!m_database.isEmpty() && c.Database() != m_database)
        c.SetDatabase(m_database);

    // Named locks the text took are let go; the program's own stay held.
    QStringList foreign;
    bool listed = true;
    try {
        const TEngineResult held =
            c.Query(QStringLiteral("SELECT \"TABLE_SCHEMA\" FROM information_schema.\"METADATA_LOCK_INFO\" "
                                   "WHERE \"THREAD_ID\" = CONNECTION_ID() AND \"LOCK_TYPE\" = 'User lock'"));
        for (const QVector<QVariant> &row : held.Rows)
            if (const QString name = row.value(0).toString(); !m_locks.contains(name))
                foreign << name;
    } catch (const EEngineError &) {
        listed = false; // the server has no lock list
    }
    if (lostLocks) {
        for (const QString &name : std::as_const(m_locks))
            if (!c.GetLock(name, 0))
                c.m_locks.remove(name);
    } else if (listed) {
        for (const QString &name : foreign)
            // A lock taken several times is let go as often.
            while (c.Query(QStringLiteral("SELECT RELEASE_LOCK(:Name)"), {{QStringLiteral("Name"), name}})
                       .Rows.value(0)
                       .value(0)
                       .toLongLong() == 1) {
            }
    } else {
        c.Run(QByteArrayLiteral("SELECT RELEASE_ALL_LOCKS()"));
        for (const QString &name : std::as_const(m_locks))
            if (!c.GetLock(name, 0))
                c.m_locks.remove(name);
    }
    c.m_locks.intersect(m_locks);
    return told;
}

bool TEngineSessionScope::EndXaTransaction()
{
    TEngineConnection &c = m_connection;
    // A prepared branch is named in the server's list; only the session's own may be ended from it.
    static const QRegularExpression xid(
        QStringLiteral("^(X'[0-9A-F]*'|'[^'\\\\]*')(,(X'[0-9A-F]*'|'[^'\\\\]*'))?(,[0-9]+)?$"));
    for (const QVector<QVariant> &row : c.Query(QStringLiteral("XA RECOVER FORMAT = 'SQL'")).Rows) {
        const QString name = row.value(3).toString();
        if (!xid.match(name).hasMatch())
            continue;
        try {
            c.Exec(QStringLiteral("XA ROLLBACK ") + name);
            return false;
        } catch (const EEngineError &e) {
            if (!IsXaStateError(e))
                throw;
        }
    }
    // An active branch has no name the session can read: the server's reset rolls it back and takes
    // every setting and lock with it, which the scope then puts back.
    if (mysql_reset_connection(c.m_mysql) != 0)
        c.Fail(QByteArrayLiteral("XA END"));
    // The server's defaults now: the program's own settings first, so its statements read as written.
    c.Run(QByteArray(SessionInit));
    return true;
}

TEngineSealedTransaction::TEngineSealedTransaction(TEngineConnection &connection) : m_connection(connection)
{
    if (connection.InTransaction())
        throw EEngineError(TEngineErrorClass::Other, QStringLiteral("A transaction is already active"));
    // Named by the session, so two sessions' transactions never share a name.
    m_xid = TEngineConnection::QuoteString(QStringLiteral("halden-%1").arg(connection.ConnectionID()));
    connection.Exec(QStringLiteral("XA START ") + m_xid);
    m_open = true;
}

TEngineSealedTransaction::~TEngineSealedTransaction()
{
    try {
        Rollback();
    } catch (...) {
        // A lost session has rolled it back already.
    }
}

void TEngineSealedTransaction::Commit()
{
    if (!m_open)
        throw EEngineError(TEngineErrorClass::Other, QStringLiteral("The transaction has ended"));
    m_connection.Exec(QStringLiteral("XA END ") + m_xid);
    m_open = false;
    try {
        m_connection.Exec(QStringLiteral("XA COMMIT ") + m_xid + QStringLiteral(" ONE PHASE"));
    } catch (...) {
        try {
            m_connection.Exec(QStringLiteral("XA ROLLBACK ") + m_xid);
        } catch (...) {
            // Gone with the session, or never begun.
        }
        throw;
    }
}

void TEngineSealedTransaction::Rollback()
{
    if (!m_open)
        return;
    m_open = false;
    if (!m_connection.IsConnected())
        return;
    try {
        m_connection.Exec(QStringLiteral("XA END ") + m_xid);
    } catch (const EEngineError &) {
        // Already ended, or marked for rollback by the server (a deadlock).
    }
    m_connection.Exec(QStringLiteral("XA ROLLBACK ") + m_xid);
}

QList<TEngineResult> TEngineConnection::ExecuteScript(const QString &sql, const TEngineParams &params)
{
    if (!IsConnected())
        throw EEngineError(CR_SERVER_GONE_ERROR, QStringLiteral("Not connected to the database server"),
                           QStringLiteral("HY000"), sql.left(65536));
    if (mysql_set_server_option(m_mysql, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0)
        Fail(sql);
    struct TSingleAgain
    {
        st_mysql *Mysql;
        const bool &Lost;
        ~TSingleAgain()
        {
            if (!Lost)
                mysql_set_server_option(Mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF);
        }
    } singleAgain{m_mysql, m_lost};
    return Execute(sql, params);
}

static TEngineResult FirstWithRows(QList<TEngineResult> &results)
{
    for (TEngineResult &r : results)
        if (r.HasRows())
            return std::move(r);
    return results.isEmpty() ? TEngineResult() : results.first();
}

TEngineResult TEngineConnection::Query(const QString &sql, const TEngineParams &params)
{
    QList<TEngineResult> results = Execute(sql, params);
    return FirstWithRows(results);
}

TEngineResult TEngineConnection::QueryUtf8(const QByteArray &sql)
{
    QVector<std::shared_ptr<const TResultLayout>> layouts;
    QList<TEngineResult> results = Run(sql, &layouts);
    FillGenerated(results, layouts);
    return FirstWithRows(results);
}

TEngineResult TEngineConnection::QueryFetched(const QString &sql, const TEngineParams &params)
{
    struct TKeep
    {
        bool &Flag;
        ~TKeep() { Flag = false; }
    } keep{m_keepFetched = true};
    return Query(sql, params);
}

qint64 TEngineConnection::Exec(const QString &sql, const TEngineParams &params)
{
    const QList<TEngineResult> results = Execute(sql, params);
    // A CALL ends with a status result; report the last result that counted rows.
    for (auto it = results.crbegin(); it != results.crend(); ++it)
        if (!it->HasRows() && it->RowsAffected != 0)
            return it->RowsAffected;
    return results.isEmpty() ? 0 : results.last().RowsAffected;
}

qint64 TEngineConnection::LastInsertID() const
{
    return m_lastInsertID;
}

QList<TEngineResult> TEngineConnection::Run(const QByteArray &sql,
                                            QVector<std::shared_ptr<const TResultLayout>> *layouts)
{
    if (!IsConnected())
        throw EEngineError(CR_SERVER_GONE_ERROR, QStringLiteral("Not connected to the database server"),
                           QStringLiteral("HY000"), QString::fromUtf8(sql.left(65536)));
    // Only the statement QueryFetched was asked for: what runs on its behalf later (the catalog's
    // generated columns) reads its rows as values.
    const bool keepFetched = std::exchange(m_keepFetched, false);
    if (mysql_real_query(m_mysql, sql.constData(), sql.size()) != 0)
        Fail(sql);
    QList<TEngineResult> results;
    int status = 0;
    do {
        TEngineResult r;
        if (MYSQL_RES *res = mysql_use_result(m_mysql)) {
            const std::shared_ptr<const TResultLayout> layout = LayoutOf(res);
            r.Columns = layout->Columns;
            if (layouts)
                layouts->append(layout);
            if (keepFetched) {
                r.Fetched = std::make_shared<TEngineFetchedRows>();
                r.Fetched->m_layout = layout;
                while (MYSQL_ROW row = mysql_fetch_row(res))
                    r.Fetched->Append(row, mysql_fetch_lengths(res));
            } else {
                TLocalStamps stamps(m_dayOffsets, m_dayOffsetsZone);
                ReadRows(res, layout->Readers, stamps, r.Rows);
            }
            const bool failed = mysql_errno(m_mysql) != 0;
            mysql_free_result(res);
            if (failed)
                Fail(sql);
            r.RowsAffected = r.Fetched ? r.Fetched->Count() : r.Rows.size();
        } else if (mysql_field_count(m_mysql) == 0) {
            if (layouts)
                layouts->append(nullptr);
            const my_ulonglong affected = mysql_affected_rows(m_mysql);
            r.RowsAffected = affected == my_ulonglong(-1) ? 0 : qint64(affected);
            r.LastInsertID = qint64(mysql_insert_id(m_mysql));
            if (r.LastInsertID != 0)
                m_lastInsertID = r.LastInsertID;
        } else {
            Fail(sql);
        }
        results.append(std::move(r));
        NoteChangedVariables();
        status = mysql_next_result(m_mysql);
        if (status > 0)
            Fail(sql);
    } while (status == 0);
    return results;
}

std::shared_ptr<const TEngineConnection::TResultLayout> TEngineConnection::LayoutOf(st_mysql_res *res)
{
    const unsigned int count = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    struct TFacts
    {
        unsigned long long Type, Flags, Length, Decimals, Charset;
        unsigned int Lengths[4];
    };
    qsizetype size = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = fields[i];
        size +=
            qsizetype(sizeof(TFacts)) + f.name_length + f.db_length + f.org_table_length + f.org_name_length;
    }
    QByteArray key(size, Qt::Uninitialized);
    char *out = key.data();
    auto put = [&out](const void *data, size_t length) {
        if (length)
            std::memcpy(out, data, length);
        out += length;
    };
    for (unsigned int i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = fields[i];
        TFacts facts{f.type, f.flags, f.length, f.decimals, f.charsetnr, {}};
        facts.Lengths[0] = f.name_length;
        facts.Lengths[1] = f.db_length;
        facts.Lengths[2] = f.org_table_length;
        facts.Lengths[3] = f.org_name_length;
        put(&facts, sizeof facts);
        put(f.name, f.name_length);
        put(f.db, f.db_length);
        put(f.org_table, f.org_table_length);
        put(f.org_name, f.org_name_length);
    }
    const auto cached = m_layouts.constFind(key);
    if (cached != m_layouts.constEnd())
        return *cached;

    auto layout = std::make_shared<TResultLayout>();
    ReadColumns(res, layout->Columns);
    layout->Readers.resize(int(count));
    for (int c = 0; c < int(count); ++c) {
        const TEngineColumn &col = layout->Columns.at(c);
        const MYSQL_FIELD &f = fields[c];
        TColumnReader &rd = layout->Readers[c];
        QMetaType type;
        switch (col.Type) {
        case TEngineType::Boolean:
            rd.Conv = TConv::Bool;
            type = QMetaType::fromType<bool>();
            break;
        case TEngineType::SmallInt:
        case TEngineType::Integer:
            rd.Conv = TConv::Int;
            type = QMetaType::fromType<int>();
            break;
        case TEngineType::LargeInt:
        case TEngineType::AutoInc:
            if (f.type == MYSQL_TYPE_BIT) {
                rd.Conv = TConv::Bits;
                type = QMetaType::fromType<qulonglong>();
            } else if (col.Unsigned && f.type == MYSQL_TYPE_LONGLONG) {
                rd.Conv = TConv::ULongLong;
                type = QMetaType::fromType<qulonglong>();
            } else {
                rd.Conv = TConv::LongLong;
                type = QMetaType::fromType<qlonglong>();
            }
            break;
        case TEngineType::Float:
            rd.Conv = TConv::Double;
            type = QMetaType::fromType<double>();
            break;
        case TEngineType::BCD:
        case TEngineType::Currency:
            rd.Conv = TConv::Decimal;
            type = QMetaType::fromType<QString>();
            break;
        case TEngineType::Date:
            rd.Conv = TConv::Date;
            type = QMetaType::fromType<QDate>();
            break;
        case TEngineType::Time:
            rd.Conv = TConv::Time;
            type = QMetaType::fromType<QTime>();
            break;
        case TEngineType::DateTime:
            rd.Conv = TConv::DateTime;
            type = QMetaType::fromType<QDateTime>();
            break;
        case TEngineType::Blob:
        case TEngineType::Bytes:
            rd.Conv = TConv::Bytes;
            type = QMetaType::fromType<QByteArray>();
            break;
        default:
            rd.Conv = TConv::Text;
            type = QMetaType::fromType<QString>();
            break;
        }
        rd.Null = QVariant(type);
    }
    // Statements with ever new column names (aliases built from data) must not grow it without end.
    if (m_layouts.size() >= 256)
        m_layouts.clear();
    m_layouts.insert(key, layout);
    return layout;
}

void TEngineConnection::FillGenerated(QList<TEngineResult> &results,
                                      const QVector<std::shared_ptr<const TResultLayout>> &layouts)
{
    // A layout seen before under the same catalog facts has its answer already.
    bool resolved = true;
    for (int i = 0; i < results.size(); ++i) {
        const TResultLayout *layout = i < layouts.size() ? layouts.at(i).get() : nullptr;
        if (layout && layout->ResolvedEpoch == m_generatedEpoch)
            results[i].Columns = layout->Resolved;
        else if (results.at(i).HasRows())
            resolved = false;
    }
    if (resolved)
        return;
    auto key = [](const TEngineColumn &c) { return c.OriginDatabase + u'\n' + c.OriginTable; };
    // Neighbouring columns mostly come from one table: each run of them is looked at once.
    auto sameTable = [](const TEngineColumn &c, const QString &db, const QString &table) {
        return c.OriginTable == table && c.OriginDatabase == db;
    };
    QStringList missing;
    bool lookupFailed = false;
    for (const TEngineResult &r : results) {
        QString lastDb, lastTable;
        bool first = true;
        for (const TEngineColumn &c : r.Columns) {
            if (!first && sameTable(c, lastDb, lastTable))
                continue;
            first = false;
            lastDb = c.OriginDatabase;
            lastTable = c.OriginTable;
            if (c.OriginTable.isEmpty() || c.OriginDatabase.isEmpty() ||
                c.OriginDatabase.compare(QLatin1String("information_schema"), Qt::CaseInsensitive) == 0 ||
                c.OriginDatabase.compare(QLatin1String("performance_schema"), Qt::CaseInsensitive) == 0)
                continue;
            const QString k = key(c);
            if (!m_generated.contains(k) && !missing.contains(k))
                missing.append(k);
        }
    }
    if (!missing.isEmpty()) {
        QStringList pairs;
        for (const QString &k : missing) {
            const QStringList parts = k.split(u'\n');
            pairs.append(
                QStringLiteral("(%1, %2)").arg(QuoteLiteral(parts.at(0)), QuoteLiteral(parts.at(1))));
            m_generated.insert(k, {});
        }
        try {
            const QList<TEngineResult> info = Run(
                QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                               "WHERE IS_GENERATED = 'ALWAYS' AND (TABLE_SCHEMA, TABLE_NAME) IN (%1)")
                    .arg(pairs.join(QStringLiteral(", "))));
            for (const QVector<QVariant> &row : info.first().Rows)
                m_generated[row.at(0).toString() + u'\n' + row.at(1).toString()].insert(
                    row.at(2).toString().toLower());
        } catch (const EEngineError &) {
            // The rows are already read; without the catalog the columns just stay marked as not generated.
            for (const QString &k : missing)
                m_generated.remove(k);
            lookupFailed = true;
        }
    }
    // Columns are written only where a table has generated ones, so shared column lists stay shared.
    for (TEngineResult &r : results) {
        QString lastDb, lastTable;
        const QSet<QString> *generated = nullptr;
        for (int i = 0; i < r.Columns.size(); ++i) {
            const TEngineColumn &c = std::as_const(r.Columns)[i];
            if (i == 0 || !sameTable(c, lastDb, lastTable)) {
                lastDb = c.OriginDatabase;
                lastTable = c.OriginTable;
                const auto it = m_generated.constFind(key(c));
                generated = it != m_generated.constEnd() && !it->isEmpty() ? &*it : nullptr;
            }
            if (generated) {
                const bool isGenerated = generated->contains(c.OriginColumn.toLower());
                if (c.Generated != isGenerated)
                    r.Columns[i].Generated = isGenerated;
            }
        }
    }
    if (lookupFailed)
        return; // asked again next time
    for (int i = 0; i < results.size() && i < layouts.size(); ++i)
        if (const TResultLayout *layout = layouts.at(i).get()) {
            layout->Resolved = results.at(i).Columns;
            layout->ResolvedEpoch = m_generatedEpoch;
        }
}

// ---------------------------------------------------------------------------------------------------------
// Transactions

void TEngineConnection::Begin()
{
    if (InTransaction())
        throw EEngineError(TEngineErrorClass::Other, QStringLiteral("A transaction is already active"));
    Run(QStringLiteral("START TRANSACTION"));
}

void TEngineConnection::Commit()
{
    Run(QStringLiteral("COMMIT"));
}

void TEngineConnection::Rollback()
{
    Run(QStringLiteral("ROLLBACK"));
}

bool TEngineConnection::InTransaction() const
{
    if (!IsConnected())
        return false;
    unsigned int status = 0;
    if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0)
        return false;
    return status & SERVER_STATUS_IN_TRANS;
}

// ---------------------------------------------------------------------------------------------------------
// Procedures

static QString QualifiedName(const QString &name)
{
    QStringList parts;
    for (const QString &p : name.split(u'.'))
        parts.append(TEngineConnection::QuoteIdentifier(p.trimmed()));
    return parts.join(u'.');
}

QList<TEngineProcParam> TEngineConnection::ProcedureParams(const QString &name)
{
    const int dot = int(name.indexOf(u'.'));
    const QString schema = dot < 0 ? QString() : name.left(dot).trimmed();
    const QString routine = dot < 0 ? name.trimmed() : name.mid(dot + 1).trimmed();
    const QString key = (schema.isEmpty() ? Database() : schema) + u'\n' + routine.toLower();
    const auto cached = m_procParams.constFind(key);
    if (cached != m_procParams.constEnd())
        return *cached;
    const QList<TEngineResult> rows =
        Run(QStringLiteral(
                "SELECT PARAMETER_NAME, PARAMETER_MODE, DTD_IDENTIFIER FROM information_schema.PARAMETERS "
                "WHERE SPECIFIC_SCHEMA = %1 AND SPECIFIC_NAME = %2 AND ROUTINE_TYPE = 'PROCEDURE' "
                "ORDER BY ORDINAL_POSITION")
                .arg(schema.isEmpty() ? QStringLiteral("DATABASE()") : QuoteLiteral(schema),
                     QuoteLiteral(routine)));
    QList<TEngineProcParam> params;
    for (const QVector<QVariant> &row : rows.first().Rows) {
        TEngineProcParam p;
        p.Name = row.at(0).toString();
        const QString mode = row.at(1).toString().toUpper();
        p.Mode = mode == QLatin1String("OUT")     ? TEngineParamMode::Out
                 : mode == QLatin1String("INOUT") ? TEngineParamMode::InOut
                                                  : TEngineParamMode::In;
        p.DataType = row.at(2).toString();
        params.append(p);
    }
    m_procParams.insert(key, params);
    return params;
}

TEngineProcResult TEngineConnection::CallProcedure(const QString &name, const QVariantList &inArgs)
{
    const QList<TEngineProcParam> declared = ProcedureParams(name);
    TEngineParams args;
    int next = 0;
    for (const TEngineProcParam &p : declared)
        if (p.Mode != TEngineParamMode::Out && next < inArgs.size())
            args.insert(p.Name, inArgs.at(next++));
    if (declared.isEmpty() && !inArgs.isEmpty()) {
        // Unknown to the catalog: pass the values as they are and let the server answer.
        QStringList literals;
        for (const QVariant &v : inArgs)
            literals.append(QuoteLiteral(v));
        TEngineProcResult out;
        for (TEngineResult &r :
             Execute(QStringLiteral("CALL %1(%2)").arg(QualifiedName(name), literals.join(u','))))
            if (r.HasRows())
                out.Results.append(std::move(r));
        return out;
    }
    return CallProcedure(name, args);
}

TEngineProcResult TEngineConnection::CallProcedure(const QString &name, const TEngineParams &args)
{
    const QList<TEngineProcParam> declared = ProcedureParams(name);
    QHash<QString, QVariant> byName;
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        byName.insert(it.key().toLower(), it.value());

    QStringList callArgs, declares, outNames;
    int outs = 0;
    for (const TEngineProcParam &p : declared) {
        const QVariant value = byName.value(p.Name.toLower());
        if (p.Mode == TEngineParamMode::In) {
            callArgs.append(QuoteLiteral(value));
            continue;
        }
        // OUT values come back through local variables of their declared type.
        const QString var = QStringLiteral("halden_out_%1").arg(++outs);
        declares.append(QStringLiteral("DECLARE %1 %2%3;")
                            .arg(var, p.DataType,
                                 p.Mode == TEngineParamMode::InOut
                                     ? QStringLiteral(" DEFAULT ") + QuoteLiteral(value)
                                     : QString()));
        callArgs.append(var);
        outNames.append(p.Name);
    }
    QString sql = QStringLiteral("CALL %1(%2)").arg(QualifiedName(name), callArgs.join(QStringLiteral(", ")));
    if (outs > 0) {
        QStringList vars;
        for (int i = 1; i <= outs; ++i)
            vars.append(QStringLiteral("halden_out_%1").arg(i));
        sql = QStringLiteral("BEGIN NOT ATOMIC %1 %2; SELECT %3; END")
                  .arg(declares.join(u' '), sql, vars.join(QStringLiteral(", ")));
    }
    QList<TEngineResult> results = Execute(sql);
    TEngineProcResult out;
    int lastRows = -1;
    for (int i = 0; i < results.size(); ++i)
        if (results.at(i).HasRows())
            lastRows = i;
    for (int i = 0; i < results.size(); ++i) {
        if (!results.at(i).HasRows())
            continue;
        if (outs > 0 && i == lastRows) {
            const TEngineResult &r = results.at(i);
            for (int k = 0; k < outNames.size() && k < r.Columns.size(); ++k)
                out.OutParams.insert(outNames.at(k), r.Rows.isEmpty() ? QVariant() : r.Rows.first().at(k));
        } else {
            out.Results.append(std::move(results[i]));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Named locks

bool TEngineConnection::GetLock(const QString &name, int timeoutSeconds)
{
    // A lock row written inside a transaction would go with its rollback.
    if (!m_lockTable.isEmpty() && !InTransaction()) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (TakeTableLock(name)) {
                m_locks.insert(name);
                return true;
            }
            if (waited.elapsed() >= qint64(std::max(0, timeoutSeconds)) * 1000)
                return false;
            QThread::msleep(100);
        }
    }
    const TEngineResult r = Run(QStringLiteral("SELECT GET_LOCK(%1, %2)")
                                    .arg(QuoteLiteral(name))
                                    .arg(std::max(0, timeoutSeconds)))
                                .first();
    const bool taken = !r.Rows.isEmpty() && r.Rows.first().first().toLongLong() == 1;
    if (taken)
        m_locks.insert(name);
    return taken;
}

bool TEngineConnection::TakeTableLock(const QString &name)
{
    if (m_lockSession.isEmpty())
        m_lockSession = Run(QStringLiteral("SELECT CONCAT(@@hostname, ':', @@port, '#', CONNECTION_ID())"))
                            .first()
                            .Rows.value(0)
                            .value(0)
                            .toString();
    const QString n = QuoteLiteral(name), me = QuoteLiteral(m_lockSession);
    try {
        // A lock whose holder stopped renewing it is nobody's.
        Run(QStringLiteral("DELETE FROM %1 WHERE \"LockName\" = %2 AND \"Expires\" < NOW(3)")
                .arg(m_lockTable, n));
        Run(QStringLiteral(
                "INSERT IGNORE INTO %1 (\"LockName\", \"Session\", \"Holder\", \"Expires\") VALUES "
                "(%2, %3, %4, NOW(3) + INTERVAL %5 SECOND)")
                .arg(m_lockTable, n, me, QuoteLiteral(m_lockHolder))
                .arg(m_lockExpiry));
    } catch (const EEngineError &e) {
        // Another node's session took it at the same moment: the cluster let one of them have it.
        if (e.ErrorClass() != TEngineErrorClass::RowLocked)
            throw;
    }
    return Run(QStringLiteral("SELECT \"Session\" = %3 FROM %1 WHERE \"LockName\" = %2")
                   .arg(m_lockTable, n, me))
               .first()
               .Rows.value(0)
               .value(0)
               .toLongLong() == 1;
}

void TEngineConnection::UseLockTable(const QString &qualifiedTable, int expirySeconds)
{
    m_lockTable = qualifiedTable;
    m_lockExpiry = std::max(1, expirySeconds);
}

void TEngineConnection::SetLockHolder(const QString &holder)
{
    m_lockHolder = holder;
    if (!m_lockTable.isEmpty() && !m_lockSession.isEmpty() && IsConnected())
        Run(QStringLiteral("UPDATE %1 SET \"Holder\" = %2 WHERE \"Session\" = %3")
                .arg(m_lockTable, QuoteLiteral(holder), QuoteLiteral(m_lockSession)));
}

void TEngineConnection::RenewLocks()
{
    if (m_lockTable.isEmpty() || m_lockSession.isEmpty() || !IsConnected())
        return;
    Run(QStringLiteral("UPDATE %1 SET \"Expires\" = NOW(3) + INTERVAL %2 SECOND WHERE \"Session\" = %3")
            .arg(m_lockTable)
            .arg(m_lockExpiry)
            .arg(QuoteLiteral(m_lockSession)));
}

QString TEngineConnection::LockHolder(const QString &name)
{
    if (m_lockTable.isEmpty())
        return QString();
    return Run(QStringLiteral("SELECT \"Holder\" FROM %1 WHERE \"LockName\" = %2 AND \"Expires\" >= NOW(3)")
                   .arg(m_lockTable, QuoteLiteral(name)))
        .first()
        .Rows.value(0)
        .value(0)
        .toString();
}

void TEngineConnection::ReleaseLock(const QString &name)
{
    const bool inTable = m_locks.remove(name) && !m_lockTable.isEmpty() && !m_lockSession.isEmpty();
    if (!IsConnected())
        return;
    if (inTable)
        Run(QStringLiteral("DELETE FROM %1 WHERE \"LockName\" = %2 AND \"Session\" = %3")
                .arg(m_lockTable, QuoteLiteral(name), QuoteLiteral(m_lockSession)));
    Run(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(QuoteLiteral(name)));
}

void TEngineConnection::ReleaseAllLocks()
{
    m_locks.clear();
    if (!IsConnected())
        return;
    if (!m_lockTable.isEmpty() && !m_lockSession.isEmpty())
        Run(QStringLiteral("DELETE FROM %1 WHERE \"Session\" = %2")
                .arg(m_lockTable, QuoteLiteral(m_lockSession)));
    Run(QStringLiteral("SELECT RELEASE_ALL_LOCKS()"));
}

QString TEngineConnection::RowLockName(const QString &database, const QString &table, qint64 id) const
{
    const QString db = database.isEmpty() ? Database() : database;
    QString name = QStringLiteral("%1.%2.%3").arg(db, table).arg(id);
    if (name.size() <= 64)
        return name;
    // Long names: the server refuses lock names over 64 characters.
    const QByteArray hash =
        QCryptographicHash::hash((db + u'.' + table).toUtf8(), QCryptographicHash::Md5).toHex();
    return QStringLiteral("row:%1.%2").arg(QString::fromLatin1(hash)).arg(id);
}

// ---------------------------------------------------------------------------------------------------------
// Literals and parameters

QString TEngineConnection::QuoteIdentifier(const QString &name)
{
    QString out = name;
    out.replace(u'"', QLatin1String("\"\""));
    return u'"' + out + u'"';
}

QString TEngineConnection::QuoteLiteral(const QVariant &value) const
{
    return QString::fromUtf8(QuoteLiteralUtf8(value));
}

QByteArray TEngineConnection::QuoteLiteralUtf8(const QVariant &value) const
{
    QByteArray out;
    AppendLiteralUtf8(out, value);
    return out;
}

// The common literals are written straight into the statement being built, without a string of
// their own each.
void TEngineConnection::AppendLiteralUtf8(QByteArray &out, const QVariant &value) const
{
    const qsizetype at = out.size();
    // Room for n bytes at the end; the caller cuts back to what it wrote.
    auto room = [&out, at](qsizetype n) {
        out.resize(at + n);
        return out.data() + at;
    };
    auto finish = [&out, at](const char *end) { out.truncate(end - out.constData()); };
    auto quoted = [&out](const QString &text) { out += '\'' + text.toUtf8() + '\''; };
    if (!value.isValid() || value.isNull()) {
        out += "NULL";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? '1' : '0';
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar: {
        char *p = room(24);
        finish(std::to_chars(p, p + 24, value.toLongLong()).ptr);
        return;
    }
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        char *p = room(24);
        finish(std::to_chars(p, p + 24, value.toULongLong()).ptr);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            out += "NULL";
        else
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return;
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            out += "NULL";
        else if (char *end = PutDateTimeLiteral(room(32), d, nullptr))
            finish(end);
        else {
            out.truncate(at);
            quoted(d.toString(QStringLiteral("yyyy-MM-dd")));
        }
        return;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            out += "NULL";
        else
            finish(PutDateTimeLiteral(room(32), QDate(), &t));
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) {
            out += "NULL";
            return;
        }
        const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
        const QTime t = local.time();
        if (char *end = PutDateTimeLiteral(room(32), local.date(), &t)) {
            finish(end);
        } else {
            out.truncate(at);
            quoted(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        }
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        out.reserve(out.size() + b.size() * 2 + 3);
        out += "X'";
        out += b.toHex();
        out += '\'';
        return;
    }
    default:
        break;
    }
    if (!value.canConvert<QString>())
        throw EEngineError(TEngineErrorClass::Other,
                           QStringLiteral("A value of type %1 cannot be passed to the database")
                               .arg(QString::fromLatin1(value.typeName())));
    // A script may have switched the session back to backslash escapes; the literal stays one.
    unsigned int status = 0;
    const bool backslashEscapes =
        m_mysql && mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
        !(status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    AppendTextLiteralUtf8(out, value.toString(), backslashEscapes);
}

void AppendTextLiteralUtf8(QByteArray &out, QStringView text, bool backslashEscapes)
{
    QByteArray body = DoubledQuotesUtf8(text);
    if (backslashEscapes && body.contains('\\'))
        body.replace("\\", "\\\\");
    out.reserve(out.size() + body.size() + 2);
    out += '\'';
    out += body;
    out += '\'';
}

QString TEngineConnection::QuoteString(const QString &text)
{
    QString out = text;
    out.replace(u'\'', QLatin1String("''"));
    return u'\'' + out + u'\'';
}

QString TEngineConnection::BindParams(const QString &sql, const TEngineParams &params) const
{
    return params.isEmpty() ? sql : QString::fromUtf8(BindUtf8(sql, params));
}

QByteArray TEngineConnection::BindUtf8(const QString &sql, const TEngineParams &params) const
{
    if (params.isEmpty())
        return sql.toUtf8();
    QHash<QString, QByteArray> literals;
    qsizetype size = sql.size();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString key = it.key();
        if (key.startsWith(u':'))
            key.remove(0, 1);
        const QByteArray literal = QuoteLiteralUtf8(it.value());
        size += literal.size();
        literals.insert(key.toLower(), literal);
    }
    QByteArray out;
    out.reserve(size + 16);
    TSqlLexOptions options;
    unsigned int status = 0;
    options.BackslashEscapes = m_mysql &&
                               mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 &&
                               !(status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    ScanParams(
        sql, options, [&](QStringView text) { out += text.toUtf8(); },
        [&](const QString &name, QStringView before) {
            const auto it = literals.constFind(name.toLower());
            if (it == literals.constEnd())
                return false;
            out += before.toUtf8();
            out += *it;
            return true;
        });
    return out;
}

QStringList TEngineConnection::ParamNames(const QString &sql)
{
    QStringList names;
    ScanParams(
        sql, TSqlLexOptions(), [](QStringView) {},
        [&](const QString &name, QStringView) {
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            return false;
        });
    return names;
}
