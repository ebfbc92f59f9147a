// The database object's backups into the "BackUp" store and its CSV transfer between tables and
// the files of a store.
#include "data/uDB.h"

#include "data/uActivityLog.h"
#include "data/uDBBackup.h"
#include "data/uFileStores.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/engine/EngineLiteral.h"
#include "platform/rtl/Csv.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlLexer.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <algorithm>

namespace {

const QString BackupStore = QStringLiteral("BackUp");

// The names of a comma list, each without the quotes it may carry.
QStringList FieldNames(const QString &aCommaFieldList)
{
    // Split where the SQL reader sees a comma: a quoted name may hold one.
    QStringList names;
    // Marks where the current piece begins. The list ID, "Last, First", "a""b" gives three names:
    // ID, then Last, First with its comma, then a"b with a single quote.
    qsizetype start = 0;
    const auto add = [&](qsizetype aEnd) {
        QString name = aCommaFieldList.mid(start, aEnd - start).trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        // Empty pieces, as after a trailing comma, are dropped. A list of nothing but commas
        // therefore comes back empty, which both transfers refuse when the file has no headers.
        if (!name.isEmpty())
            names << name;
    };
    for (const TSqlToken &t : SqlTokens(aCommaFieldList))
        if (t.Kind == TSqlTokenKind::Symbol && aCommaFieldList.at(t.Start) == u',') {
            add(t.Start);
            start = t.End();
        }
    // The last name has no comma behind it to trigger the add in the loop.
    add(aCommaFieldList.size());
    return names;
}

// A table's columns as the server describes them, in order, with what an imported value must fit.
struct TTransferColumn
{
    QString Name;
    QString DataType;   // lower case: "time", "bit", "varchar", ...
    QString ColumnType; // as declared, lower case: "tinyint(1)", "int(10) unsigned"
    // The server works out the value of such a column itself: an export with headers leaves it
    // out, and an import reads past its field.
    bool Generated = false;
    // Nullable and HasDefault together decide what an empty, unquoted cell becomes in
    // AppendImportValue.
    bool Nullable = true;
    bool HasDefault = false;
    // 0 when the server gives no length for the type, and then the length is not checked.
    qint64 MaxChars = 0, MaxBytes = 0;
    // Precision counts all digits and Scale those after the point, so decimal(10,2) has room for 8
    // digits before it. For a bit column Precision is the width in bits.
    int Precision = 0, Scale = 0;
};

QList<TTransferColumn> TransferColumns(TEngineConnection &aConnection, const QString &aTableFileName)
{
    // Archive.Orders is looked up as table Orders in schema Archive. A name without a dot leaves
    // the Schema parameter null, and COALESCE then takes the session's current database.
    const qsizetype dot = aTableFileName.indexOf(u'.');
    const TEngineResult r = aConnection.Query(
        QStringLiteral(
            "SELECT COLUMN_NAME, LOWER(DATA_TYPE), LOWER(COLUMN_TYPE), IS_GENERATED <> 'NEVER', "
            "IS_NULLABLE = 'YES', COLUMN_DEFAULT IS NOT NULL, CHARACTER_MAXIMUM_LENGTH, "
            "CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE FROM information_schema.COLUMNS "
            "WHERE TABLE_SCHEMA = COALESCE(:Schema, DATABASE()) AND TABLE_NAME = :Table "
            "ORDER BY ORDINAL_POSITION"),
        {{QStringLiteral("Schema"), dot < 0 ? QVariant() : QVariant(aTableFileName.left(dot))},
         {QStringLiteral("Table"), dot < 0 ? aTableFileName : aTableFileName.mid(dot + 1)}});
    // The positions below follow the order of the SELECT list and have to change with it. An
    // unknown table yields no rows and so an empty list, which both transfers turn into an error.
    QList<TTransferColumn> columns;
    for (const auto &row : r.Rows) {
        TTransferColumn c;
        c.Name = row.value(0).toString();
        c.DataType = row.value(1).toString();
        c.ColumnType = row.value(2).toString();
        c.Generated = row.value(3).toBool();
        c.Nullable = row.value(4).toBool();
        c.HasDefault = row.value(5).toBool();
        c.MaxChars = row.value(6).toLongLong();
        c.MaxBytes = row.value(7).toLongLong();
        c.Precision = row.value(8).toInt();
        c.Scale = row.value(9).toInt();
        columns.append(c);
    }
    return columns;
}

QString QuotedList(const QStringList &aNames)
{
    QStringList quoted;
    for (const QString &n : aNames)
        quoted << TEngineConnection::QuoteIdentifier(n);
    return quoted.join(QStringLiteral(", "));
}

// The date formats of the transfer ("YYYY-MM-DD", "DD/MM/YYYY", ...): the letters Y, M and D in any
// case, the year of four digits, anything else a separator as written.
QString DateFormatOrDefault(const QString &aDateFormat)
{
    // ParseTransferDate counts on the upper case given here, since it looks for Y, M and D only.
    return aDateFormat.trimmed().isEmpty() ? QStringLiteral("YYYY-MM-DD") : aDateFormat.trimmed().toUpper();
}

QString FormatTransferDate(const QDate &aDate, const QString &aDateFormat)
{
    QString text;
    const QString f = aDateFormat.toUpper();
    // The format is walked in runs of the same character. The length of a run is the least number
    // of digits, filled up with zeros: 7 March 2024 is 07/03/2024 in DD/MM/YYYY and 7/3/2024 in
    // D/M/YYYY. A year run shorter than four still gives four digits, because the parser accepts
    // no fewer.
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n] == c)
            ++n;
        if (c == u'Y')
            text += QStringLiteral("%1").arg(aDate.year(), int(qMax<qsizetype>(n, 4)), 10, QChar(u'0'));
        else if (c == u'M')
            text += QStringLiteral("%1").arg(aDate.month(), int(n), 10, QChar(u'0'));
        else if (c == u'D')
            text += QStringLiteral("%1").arg(aDate.day(), int(n), 10, QChar(u'0'));
        else
            text += QString(n, aDateFormat[i]);
        i += n;
    }
    return text;
}

// A date written in the format (upper case, as DateFormatOrDefault gives it), or an invalid date.
QDate ParseTransferDate(QStringView aText, const QString &aDateFormat)
{
    const QString &f = aDateFormat;
    int year = -1, month = -1, day = -1;
    qsizetype p = 0;
    // Format and text are walked together, i in the one and p in the other. Day and month take one
    // or two digits whatever the length of their run, so 7/3/2024 and 07/03/2024 both fit
    // DD/MM/YYYY. 20240307 fits YYYYMMDD, because each part stops at its greatest length.
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n] == c)
            ++n;
        if (c == u'Y' || c == u'M' || c == u'D') {
            const qsizetype most = c == u'Y' ? 4 : 2;
            qsizetype digits = 0;
            while (p + digits < aText.size() && digits < most && aText[p + digits].isDigit())
                ++digits;
            // A year of two digits is refused and not guessed at: 07/03/24 is no date in
            // DD/MM/YYYY.
            if (digits == 0 || (c == u'Y' && digits != 4))
                return QDate();
            const int value = aText.mid(p, digits).toInt();
            (c == u'Y' ? year : c == u'M' ? month : day) = value;
            p += digits;
        } else {
            if (aText.mid(p, n) != QStringView(aDateFormat).mid(i, n))
                return QDate();
            p += n;
        }
        i += n;
    }
    // Text left over after the format is used up makes the whole invalid. A day that does not
    // exist, such as 31/02/2024, is left to QDate, which gives an invalid date for it.
    if (p != aText.size())
        return QDate();
    return QDate(year, month, day);
}

// A time as the server writes it: [-]H:MM[:SS[.fraction]], hours beyond 24 allowed for TIME.
bool IsTransferTime(QStringView aText, bool aWithinDay)
{
    qsizetype p = 0;
    // Moves p past at most aMost digits and returns how many there were; the callers compare that
    // count with what they need.
    const auto digits = [&](qsizetype aMost) {
        qsizetype n = 0;
        while (p < aText.size() && n < aMost && aText[p].isDigit()) {
            ++p;
            ++n;
        }
        return n;
    };
    const bool negative = p < aText.size() && aText[p] == u'-';
    if (negative)
        ++p;
    const qsizetype hourStart = p;
    // Up to three digits, since a TIME can be a span longer than a day: 100:30 is accepted here.
    const qsizetype hourDigits = digits(3);
    if (hourDigits == 0 || p >= aText.size() || aText[p] != u':')
        return false;
    const int hours = aText.mid(hourStart, hourDigits).toInt();
    ++p;
    // Minutes and seconds need exactly two digits, the first below 6, so 59 passes while 60 and a
    // lone 5 do not. The first digit is looked at only after the count has shown that it is there.
    const auto sixty = [&] {
        const qsizetype start = p;
        return digits(2) == 2 && aText[start] < u'6';
    };
    if (!sixty())
        return false;
    if (p < aText.size()) {
        if (aText[p] != u':')
            return false;
        ++p;
        if (!sixty())
            return false;
        if (p < aText.size()) {
            if (aText[p] != u'.')
                return false;
            ++p;
            // A point must be followed by one to six digits and then the end of the text; six is
            // the server's finest fraction of a second.
            const qsizetype fraction = digits(6);
            if (fraction == 0 || p != aText.size())
                return false;
        }
    }
    // aWithinDay is set for the time part of a DATETIME. 26:00 and -01:00 then fail, although a
    // TIME column takes them.
    return !aWithinDay || (!negative && hours < 24);
}

// A cell of the export: nothing for NULL, "" for an empty text.
TCsvCell ExportCell(const QVariant &aValue, const TEngineColumn &aColumn, const QString &aDateFormat)
{
    // NULL becomes an empty cell without the quoted mark, an empty text one with it (see the
    // return at the end). AppendImportValue reads the same mark, so the difference survives the
    // way out and back.
    if (aValue.isNull())
        return {};
    QString text;
    switch (aColumn.Type) {
    case TEngineType::Boolean:
        text = aValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case TEngineType::Date:
        text = FormatTransferDate(aValue.toDate(), aDateFormat);
        break;
    case TEngineType::DateTime: {
        const QDateTime value = aValue.toDateTime();
        // The blank between date and time is where the import splits the cell again.
        text = FormatTransferDate(value.date(), aDateFormat) + u' ' +
               value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
        break;
    }
    case TEngineType::Time:
        text = aValue.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        break;
    case TEngineType::Blob:
    case TEngineType::Bytes:
        // Two hexadecimal digits for each byte, the form that the import's ikBytes branch expects.
        text = QString::fromLatin1(aValue.toByteArray().toHex());
        break;
    case TEngineType::Float:
        // Seventeen significant digits are enough for a double to be read back as exactly the same
        // value.
        text = QString::number(aValue.toDouble(), 'g', 17);
        break;
    default:
        text = aValue.toString();
    }
    return {text, text.isEmpty()};
}

// Characters of a text as the server counts them (a pair of surrogates is one).
qsizetype CharacterCount(const QString &aText)
{
    // A character beyond the basic plane takes two QChars, a high and a low surrogate, and taking
    // off the low ones leaves it counted once. Ten such characters have a size() of 20 and still
    // fit a varchar(10).
    qsizetype n = aText.size();
    for (const QChar c : aText)
        if (c.isLowSurrogate())
            --n;
    return n;
}

// How a cell of a column is checked and written, found once for the column.
struct TImportTarget
{
    enum TKind {
        ikYesNo,
        ikInteger,
        ikDecimal,
        ikFloat,
        ikDate,
        ikDateTime,
        ikTime,
        ikBytes,
        ikChars,
        ikText
    };
    // Points into the list of columns, which must stay in place and unchanged for as long as the
    // target is used.
    const TTransferColumn *Column = nullptr;
    // ikText also serves the types that ImportTarget does not name, such as enum: they get the
    // byte check only and are written as text literals.
    TKind Kind = ikText;
    int Bits = 0;          // of an integer
    bool Unsigned = false; // an unsigned integer or a bit
    bool Year = false;
};

TImportTarget ImportTarget(const TTransferColumn &aColumn)
{
    static const QHash<QString, int> integerBits{
        {QStringLiteral("tinyint"), 8}, {QStringLiteral("smallint"), 16}, {QStringLiteral("mediumint"), 24},
        {QStringLiteral("int"), 32},    {QStringLiteral("bigint"), 64},   {QStringLiteral("year"), 16}};
    TImportTarget t;
    t.Column = &aColumn;
    const QString &type = aColumn.DataType;
    // This test has to come before the integer one, because the data type of such a column is
    // plain tinyint, which integerBits would claim.
    if (aColumn.ColumnType.startsWith(QLatin1String("tinyint(1)"))) {
        t.Kind = TImportTarget::ikYesNo;
    } else if (const auto bits = integerBits.constFind(type);
               bits != integerBits.constEnd() || type == QLatin1String("bit")) {
        t.Kind = TImportTarget::ikInteger;
        const bool bit = type == QLatin1String("bit");
        // For a bit column the iterator is at the end and must not be read. Its width comes from
        // Precision instead, so bit(3) takes 0 to 7.
        t.Bits = bit ? qMax(1, aColumn.Precision) : *bits;
        t.Unsigned = bit || aColumn.ColumnType.contains(QLatin1String("unsigned"));
        t.Year = type == QLatin1String("year");
    } else if (type == QLatin1String("decimal")) {
        t.Kind = TImportTarget::ikDecimal;
    } else if (type == QLatin1String("double") || type == QLatin1String("float")) {
        t.Kind = TImportTarget::ikFloat;
    } else if (type == QLatin1String("date")) {
        t.Kind = TImportTarget::ikDate;
    } else if (type == QLatin1String("datetime") || type == QLatin1String("timestamp")) {
        t.Kind = TImportTarget::ikDateTime;
    } else if (type == QLatin1String("time")) {
        t.Kind = TImportTarget::ikTime;
    } else if (type.contains(QLatin1String("blob")) || type.contains(QLatin1String("binary"))) {
        // Searching within the name covers whole families: tinyblob and longblob, binary and
        // varbinary, and below them char and varchar. The text types match neither test and keep
        // the ikText default.
        t.Kind = TImportTarget::ikBytes;
    } else if (type.contains(QLatin1String("char"))) {
        t.Kind = TImportTarget::ikChars;
    }
    return t;
}

// Checks an imported cell against its column and appends its SQL literal; the reason it does not
// fit otherwise.
QString AppendImportValue(QByteArray &aSQL, const TCsvCell &aCell, const TImportTarget &aTarget,
                          const QString &aDateFormat, bool aBackslashEscapes)
{
    const TTransferColumn &column = *aTarget.Column;
    // An empty cell without quotes is a missing value: NULL where the column allows it, else its
    // default, else a refusal. A nullable column with a default therefore gets NULL. A quoted
    // empty cell goes on to the switch, where a text column stores an empty text and a number
    // column refuses it.
    if (aCell.Text.isEmpty() && !aCell.Quoted) {
        if (column.Nullable) {
            aSQL += "NULL";
        } else if (column.HasDefault) {
            aSQL += "DEFAULT";
        } else {
            return QStringLiteral("a value is required");
        }
        return QString();
    }
    const QString &t = aCell.Text;
    // Each branch checks first and appends last, so a refused value leaves aSQL as it was.
    switch (aTarget.Kind) {
    case TImportTarget::ikYesNo: {
        const QString v = t.trimmed();
        if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            aSQL += '1';
        else if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            aSQL += '0';
        else
            return QStringLiteral("\"%1\" is not a yes/no value (1, 0, true or false)").arg(t);
        return QString();
    }
    case TImportTarget::ikInteger: {
        const QString v = t.trimmed();
        bool ok = false;
        const int width = aTarget.Bits;
        if (aTarget.Unsigned) {
            // A leading minus skips the parse and leaves ok false, which refuses the value.
            const qulonglong n = v.startsWith(u'-') ? 0 : v.toULongLong(&ok);
            // The width of 64 is tested first because a shift by the full width is undefined.
            // Eight bits unsigned end at 255; signed, in the branch below, they run from -128 to
            // 127.
            ok = ok && (width >= 64 || n < (qulonglong(1) << width));
        } else {
            const qlonglong n = v.toLongLong(&ok);
            ok = ok &&
                 (width >= 64 || (n >= -(qlonglong(1) << (width - 1)) && n < (qlonglong(1) << (width - 1))));
            // The sixteen bits alone would let through years that the server does not store; a
            // YEAR is 0 or 1901 to 2155.
            if (ok && aTarget.Year)
                ok = n == 0 || (n >= 1901 && n <= 2155);
        }
        if (!ok)
            return QStringLiteral("\"%1\" is not a whole number that fits the column (%2)")
                .arg(t, column.ColumnType);
        // The cell's own text is written, without quotes: having passed the parse, it holds no
        // more than a sign and digits.
        aSQL += v.toLatin1();
        return QString();
    }
    case TImportTarget::ikDecimal: {
        const QString v = t.trimmed();
        // The digits are counted in the text and not read through a double, which would round long
        // values. For decimal(5,2), 00123.45 has three whole digits and two after the point and
        // fits. 1234.5 has four whole digits where three are allowed and is refused; 1.234 is
        // refused too, not rounded.
        qsizetype p = v.startsWith(u'+') || v.startsWith(u'-') ? 1 : 0;
        qsizetype whole = 0, fraction = 0;
        bool significant = false;
        for (; p < v.size() && v[p].isDigit(); ++p) {
            significant = significant || v[p] != u'0'; // leading zeros take no place
            if (significant)
                ++whole;
        }
        const bool point = p < v.size() && v[p] == u'.';
        if (point)
            for (++p; p < v.size() && v[p].isDigit(); ++p)
                ++fraction;
        // Leading zeros are not counted, so the value 0 has no whole digits at all. The search for
        // a 0 lets it pass, while a lone sign or point is refused.
        const bool digitsGiven = whole > 0 || fraction > 0 || v.contains(u'0');
        // p stops short of the end when anything else follows the digits, such as the exponent in
        // 1e3.
        if (p != v.size() || !digitsGiven || whole > column.Precision - column.Scale ||
            fraction > column.Scale)
            return QStringLiteral("\"%1\" is not a number that fits the column (%2)")
                .arg(t, column.ColumnType);
        aSQL += v.toLatin1();
        return QString();
    }
    case TImportTarget::ikFloat: {
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QStringLiteral("\"%1\" is not a number").arg(t);
        aSQL += QByteArray::number(d, 'g', 17);
        return QString();
    }
    case TImportTarget::ikDate:
    case TImportTarget::ikDateTime: {
        const bool dateOnly = aTarget.Kind == TImportTarget::ikDate;
        const QString v = t.trimmed();
        // In a DATETIME cell the first blank ends the date; -1 means that the whole text is the
        // date. The time may be missing, and then the literal holds the date alone.
        const qsizetype blank = dateOnly ? -1 : v.indexOf(u' ');
        const QDate date = ParseTransferDate(QStringView(v).left(blank < 0 ? v.size() : blank), aDateFormat);
        const QStringView time = blank < 0 ? QStringView() : QStringView(v).mid(blank + 1).trimmed();
        if (!date.isValid() || (blank >= 0 && !IsTransferTime(time, true)))
            return QStringLiteral("\"%1\" is not a date in the form %2%3")
                .arg(t, aDateFormat, dateOnly ? QString() : QStringLiteral(" (and a time)"));
        // Whatever the format of the file, the literal is in ISO order: 07/03/2024 14:30 read as
        // DD/MM/YYYY becomes '2024-03-07 14:30'.
        aSQL += '\'' + date.toString(Qt::ISODate).toLatin1();
        if (!time.isEmpty())
            aSQL += ' ' + time.toLatin1();
        aSQL += '\'';
        return QString();
    }
    case TImportTarget::ikTime:
        if (!IsTransferTime(QStringView(t).trimmed(), false))
            return QStringLiteral("\"%1\" is not a time").arg(t);
        aSQL += '\'' + t.trimmed().toLatin1() + '\'';
        return QString();
    case TImportTarget::ikBytes: {
        static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
        if (!hex.match(t).hasMatch())
            return QStringLiteral("the value is not bytes written as hexadecimal digits");
        // Two digits make one byte, so 0AFF counts as 2 against the column's length.
        if (column.MaxBytes > 0 && t.size() / 2 > column.MaxBytes)
            return QStringLiteral("%1 bytes do not fit the column (%2)")
                .arg(t.size() / 2)
                .arg(column.ColumnType);
        aSQL += "X'" + t.toLatin1() + '\'';
        return QString();
    }
    case TImportTarget::ikChars:
        // The length of the char types is counted in characters, that of the text types below in
        // UTF-8 bytes. Both then leave the switch for the text literal they share.
        if (column.MaxChars > 0 && CharacterCount(t) > column.MaxChars)
            return QStringLiteral("%1 characters do not fit the column (%2)")
                .arg(CharacterCount(t))
                .arg(column.ColumnType);
        break;
    case TImportTarget::ikText:
        if (column.MaxBytes > 0 && t.toUtf8().size() > column.MaxBytes)
            return QStringLiteral("%1 bytes do not fit the column (%2)")
                .arg(t.toUtf8().size())
                .arg(column.ColumnType);
        break;
    }
    // aBackslashEscapes has to be that of the session that runs the statement: where the server
    // reads a backslash as an escape, the literal must be written differently from where it is a
    // plain character.
    AppendTextLiteralUtf8(aSQL, t, aBackslashEscapes);
    return QString();
}

// The statement a transfer stands for, for the trace: aHead is "EXPORT TABLE \"%s\" TO" or
// "IMPORT TABLE \"%s\" FROM".
QString TransferStatement(const QString &aHead, const QString &aTableFileName, const QString &aFileName,
                          const QString &aStoreName, const QString &aCommaFieldList,
                          const QString &aDateFormat, bool aUseHeaders)
{
    const QString head = u' ' + Format(aHead, {aTableFileName}) +
                         Format(QStringLiteral(" \"%s\" IN STORE \"%s\" "), {aFileName, aStoreName});
    return aUseHeaders ? head + Format(QStringLiteral("FORMAT DELIMITED  DATE FORMAT '%s' INCLUDE HEADERS "),
                                       {aDateFormat})
                       : head + Format(QStringLiteral("(%s) FORMAT DELIMITED  DATE FORMAT '%s' "),
                                       {aCommaFieldList, aDateFormat});
}

// Runs a transfer on the database object's session and tells it as every transfer does: the rows the
// body moved, or the error that stopped it.
QString RunTransfer(TvqDBObject &aDB, const QString &aStarted,
                    const std::function<int(TEngineConnection &aConnection)> &aBody)
{
    TvqBusyCursor cursor;
    // After 3 rows the text is the opening words, "SQL Executed OK, 3 rows affected." and "Process
    // Complete", parted by carriage returns. An error takes the place of the middle part, while
    // the closing words are added either way, so it is "ERROR:" that marks a failure.
    QString result = aStarted;
    try {
        aDB.AutoOpen();
        TEngineConnection *c = aDB.Connected() ? aDB.Connection() : nullptr;
        // Thrown inside the try, so a missing connection is told in the same way as a failed
        // transfer.
        if (!c)
            throw Exception(QStringLiteral("The database is not connected"));
        const int rows = aBody(*c);
        result += u'\r' + Format(QStringLiteral("SQL Executed OK, %d rows affected."), {rows});
        ShowTimedMessage(QStringLiteral("Done"));
    } catch (const std::exception &e) {
        result += QStringLiteral("\rERROR: ") + ExceptionMessage(e);
    }
    result += QStringLiteral("\rProcess Complete");
    return result;
}

} // namespace

TvqTaskState TvqDBObject::BackupDatabase()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs || !dialogs->SimpleCheck(QStringLiteral("Backup database now? May take some time!")))
        return TvqTaskState::Cancelled;
    // For a database called Sales the name offered on 7 March 2024 is Sales-BU-2024-03-07.
    const QString suggestion =
        DatabaseName() + QStringLiteral("-BU-") + QDate::currentDate().toString(Qt::ISODate);
    const std::optional<QString> typed =
        dialogs->GetStringInputOrCancel(suggestion, QStringLiteral("Name for Backup file"));
    if (!typed)
        return TvqTaskState::Cancelled;
    // The name is tested alone and with its longest ending, as a name just within the length limit
    // can go beyond it with the ending added. A refused name gives Cancelled, since nothing has
    // been started yet.
    const QString name = typed->trimmed();
    // The name becomes the names of store files.
    if (!TvqFileStores::ValidFileName(name) ||
        !TvqFileStores::ValidFileName(name + QStringLiteral("-SysDB.EDBBkp"))) {
        dialogs->ShowMessage(
            Format(QStringLiteral("The backup name \"%s\" cannot be used: a name may hold only "
                                  "letters, digits, blanks, \"_\", \"-\" and \".\" (not \"..\" "
                                  "nor a leading \".\"), at most 180 characters."),
                   {name}));
        return TvqTaskState::Cancelled;
    }
    TvqBusyCursor cursor;
    // The two backups run one after the other, SystemDB first. If the first throws, the second is
    // not begun; if the second throws, the first is not taken back here. Done means that both went
    // through.
    try {
        const TvqClientLogin login = ClientLoginOf(*this);
        ShowTimedMessage(Format(
            QStringLiteral(
                "Part 1 of 2: Back up of \"SystemDB\" Database to Store \"Backup\" with the name: \"%s\""),
            {name + QStringLiteral("-SysDB")}));
        BackupDatabaseToStore(login, SystemDBName, BackupStore, name + QStringLiteral("-SysDB.EDBBkp"));
        ShowTimedMessage(
            Format(QStringLiteral("Part 2 of 2: Back up of \"%s\" Database to Store \"Backup\" with the "
                                  "name: \"%s\"\rIf the database is large this may take some time."),
                   {DatabaseName(), name}));
        BackupDatabaseToStore(login, DatabaseName(), BackupStore, name + QStringLiteral(".EDBBkp"));
        ShowTimedMessage(
            Format(QStringLiteral("DONE: Database \"%s\" and \"SystemDB\" backed up to the Database Store "
                                  "\"Backup\" with the names: \"%s\" and \"%s-SysDB\" ..."),
                   {DatabaseName(), name, name}));
        MessageLogEntry(
            QStringLiteral("SectionHeading"),
            Format(QStringLiteral("DATABASE BACKUP COMPLETE: <br>Database \"%s\" and \"SystemDB\" backed "
                                  "up. to the Database Store \"Backup\" with the names: \"%s.EDBBkp\" and "
                                  "\"%s-SysDB.EDBBkp\""),
                   {DatabaseName(), name, name}));
        return TvqTaskState::Done;
    } catch (const std::exception &e) {
        dialogs->ShowMessage(ExceptionMessage(e));
        return TvqTaskState::Failed;
    }
}

QString TvqDBObject::ExportToTableToCSV(const QString &aTableFileName, const QString &aFileName,
                                        const QString &aStoreName, const QString &aCommaFieldList,
                                        const QString &aDateFormat, bool aUseHeaders)
{
    DebugLogFmt(QStringLiteral("Export: %s"),
                {TransferStatement(QStringLiteral("EXPORT TABLE \"%s\" TO"), aTableFileName, aFileName,
                                   aStoreName, aCommaFieldList, aDateFormat, aUseHeaders)});
    // The body runs inside RunTransfer, so an Exception thrown in it becomes the ERROR line of the
    // returned text.
    return RunTransfer(*this, QStringLiteral("Export Table started "), [&](TEngineConnection &c) {
        // With headers the file names every column; the field list is for files without them.
        QStringList fields = aUseHeaders ? QStringList() : FieldNames(aCommaFieldList);
        if (!aUseHeaders && fields.isEmpty())
            throw Exception(QStringLiteral("No fields are given for the export without headers"));
        // The columns are named: generated ones cannot be imported again, and a TIME goes as the
        // server writes it (beyond 24 hours, negative).
        const QList<TTransferColumn> columns = TransferColumns(c, aTableFileName);
        if (columns.isEmpty())
            throw Exception(QStringLiteral("\"%1\" is not a table of the database").arg(aTableFileName));
        // The list is empty here only for an export with headers, which takes each column that is
        // not generated. Fields given by the caller are exported as they are, generated ones
        // included.
        if (fields.isEmpty())
            for (const TTransferColumn &column : columns)
                if (!column.Generated)
                    fields << column.Name;
        QStringList selected;
        for (const QString &field : fields) {
            // Names are matched in any letter case, and the server's own spelling goes into the
            // statement.
            const auto it =
                std::find_if(columns.cbegin(), columns.cend(), [&](const TTransferColumn &aColumn) {
                    return aColumn.Name.compare(field, Qt::CaseInsensitive) == 0;
                });
            if (it == columns.cend())
                throw Exception(
                    QStringLiteral("\"%1\" is not a column of \"%2\"").arg(field, aTableFileName));
            const QString quoted = TEngineConnection::QuoteIdentifier(it->Name);
            // The alias gives the cast column its own name back.
            selected << (it->DataType == QLatin1String("time")
                             ? QStringLiteral("CAST(%1 AS CHAR) AS %1").arg(quoted)
                             : quoted);
        }
        const TEngineResult r =
            c.Query(QStringLiteral("SELECT %1 FROM %2")
                        .arg(selected.join(QStringLiteral(", ")), QuotedTableIdentifier(aTableFileName)));
        // Written to a file of our own first, so the store's file is replaced only by a whole one.
        QTemporaryDir dir;
        // The directory is deleted with its contents when the body is left, after an error too, so
        // PutFile has to be done with the file before that.
        const QString local = dir.filePath(QStringLiteral("export.csv"));
        TCsvWriter writer;
        writer.Open(local);
        // The header takes its names from the result, so they stand in the same order as the
        // cells; the import finds the columns by these names.
        if (aUseHeaders) {
            QStringList names;
            for (const TEngineColumn &column : r.Columns)
                names << column.Name;
            writer.WriteLine(names);
        }
        const QString dateFormat = DateFormatOrDefault(aDateFormat);
        QList<TCsvCell> cells;
        for (const auto &row : r.Rows) {
            cells.clear();
            for (int i = 0; i < row.size(); ++i)
                cells << ExportCell(row[i], r.Columns[i], dateFormat);
            writer.WriteRecord(cells);
        }
        // A failed write may show only at closing, so the file goes to the store only after Close
        // has succeeded.
        if (!writer.Close())
            throw Exception(writer.ErrorText());
        TvqFileStores(c, SystemDBName).PutFile(aStoreName, aFileName, local);
        return int(r.Rows.size());
    });
}

namespace {

// A refusal of the import that names where in the file it stopped.
QString AtLine(qint64 aLine, int aField, const QString &aFieldName, const QString &aReason)
{
    return aFieldName.isEmpty() ? QStringLiteral("Line %1, field %2: %3").arg(aLine).arg(aField).arg(aReason)
                                : QStringLiteral("Line %1, field %2 (\"%3\"): %4")
                                      .arg(aLine)
                                      .arg(aField)
                                      .arg(aFieldName, aReason);
}

// The import's rows made into INSERTs of many rows, each kept within the server's packet limit, on a
// thread of their own while the session sends the statements made before: the file's pieces go in,
// the statements come out in the file's order, the last one saying why the making stopped, if it did.
class TImportPipe
{
  public:
    // One INSERT and the lines of the file it covers, which the sender puts into its error text.
    // The batch with End set comes last and carries no SQL.
    struct TBatch
    {
        QByteArray SQL;
        qint64 FirstLine = 0, LastLine = 0;
        bool End = false;
        std::exception_ptr Failed; // with End: the making stopped here
    };

    // Pieces read ahead and statements made ahead: enough to keep both sides busy.
    static constexpr qsizetype MostPieces = 4, MostBatches = 2;

    // Puts a piece for the maker; false once the maker has ended or the sending side has given up
    // (then the caller stops reading). While the pieces are many, hands the statements made meanwhile
    // to aSend, when the caller sends them too.
    template <typename TSend> bool PutPiece(QByteArray aPiece, const TSend *aSend)
    {
        std::unique_lock lock(FMutex);
        // Each pass looks at the whole state anew, because both the waiting and the sending let go
        // of the lock, and the maker may have moved on meanwhile.
        for (;;) {
            if (FStopped)
                return false;
            // With a single session the caller is reader and sender at once. If it only waited for
            // room, the maker could stand before a full queue of statements, and neither would go
            // on. The End batch is left in place for TakeBatch.
            if (aSend && !FBatches.empty() && !FBatches.front().End) {
                TBatch b = std::move(FBatches.front());
                FBatches.pop_front();
                FChanged.notify_all();
                // The statement is sent without the lock, so the maker can go on while the server
                // is busy.
                lock.unlock();
                (*aSend)(b);
                lock.lock();
                continue;
            }
            // End is put in last. A caller that sends has emptied the queue up to it and finds it
            // in front. One that only reads looks at the back, since statements that the other
            // thread has yet to send may stand before it.
            if (!FBatches.empty() && (aSend ? FBatches.front() : FBatches.back()).End)
                return false;
            if (FPieces.size() < MostPieces)
                break;
            FChanged.wait(lock);
        }
        FPieces.push_back(std::move(aPiece));
        FChanged.notify_all();
        return true;
    }
    // The end of the file, or the fault that stopped its reading (which the maker then stops at).
    void EndPieces(std::exception_ptr aFailed = nullptr)
    {
        const std::lock_guard lock(FMutex);
        // EndPieces has to follow the reading even when that stopped early, or the maker could
        // wait in TakePiece for a piece that does not come.
        FPiecesDone = true;
        FReadFailed = std::move(aFailed);
        FChanged.notify_all();
    }
    // The next statement, waiting for it.
    TBatch TakeBatch()
    {
        std::unique_lock lock(FMutex);
        // FStopped is not looked at, because it is the sending side itself that calls Stop, after
        // its last TakeBatch. The wait ends because a maker that has not been stopped closes with
        // an End batch, after a fault as well.
        FChanged.wait(lock, [&] { return !FBatches.empty(); });
        TBatch b = std::move(FBatches.front());
        FBatches.pop_front();
        FChanged.notify_all();
        return b;
    }
    // The maker's side: the next piece, or none at the end of the file. Throws TStopped once the
    // sending side has given up.
    std::optional<QByteArray> TakePiece()
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FStopped || !FPieces.empty() || FPiecesDone; });
        if (FStopped)
            throw TStopped();
        // A reading fault is raised only when the pieces read before it are used up, so a fault in
        // the rows of those pieces is reported first.
        if (FPieces.empty() && FReadFailed)
            std::rethrow_exception(FReadFailed);
        if (FPieces.empty())
            return std::nullopt;
        QByteArray piece = std::move(FPieces.front());
        FPieces.pop_front();
        FChanged.notify_all();
        return piece;
    }
    void PutBatch(TBatch aBatch)
    {
        std::unique_lock lock(FMutex);
        // The End batch goes in even when the queue is full, so the maker's thread can finish
        // without waiting for room.
        FChanged.wait(lock, [&] { return FStopped || FBatches.size() < MostBatches || aBatch.End; });
        if (FStopped)
            throw TStopped();
        FBatches.push_back(std::move(aBatch));
        FChanged.notify_all();
    }
    // The sending side gives up: the maker stops at its next piece or statement.
    void Stop()
    {
        const std::lock_guard lock(FMutex);
        FStopped = true;
        FChanged.notify_all();
    }
    // Not derived from std::exception, so the handlers that turn errors into messages, such as
    // those in send and RunTransfer, let it pass.
    struct TStopped
    {
    };

  private:
    // Guards all the members below. One condition serves every wait, for room and for content
    // alike, which is why each change wakes all the waiters.
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<QByteArray> FPieces;
    std::deque<TBatch> FBatches;
    bool FPiecesDone = false, FStopped = false;
    std::exception_ptr FReadFailed;
};

// The rows of the file as statements: each row's values checked and written as literals, rows joined
// into INSERTs of about aSize bytes, none beyond aLimit.
class TImportMaker
{
  public:
    // Only references to aPipe and aColumns are kept, and the targets point into aColumns, so both
    // must outlive the maker. FSize is the smaller of aSize and aLimit, so a small packet limit
    // also shrinks the usual statement.
    TImportMaker(TImportPipe &aPipe, const QList<TTransferColumn> &aColumns, const QString &aTableFileName,
                 const QString &aFileName, const QStringList &aFields, const QString &aDateFormat,
                 bool aUseHeaders, bool aBackslashEscapes, qint64 aSize, qint64 aLimit)
        : FPipe(aPipe), FColumns(aColumns), FTable(aTableFileName), FFileName(aFileName), FFields(aFields),
          FDateFormat(aDateFormat), FHeaderRead(!aUseHeaders), FBackslashEscapes(aBackslashEscapes),
          FSize(qMin(aSize, aLimit)), FLimit(aLimit)
    {
        // Without a header line the fields are known at once, and a wrong name throws here, on the
        // caller's thread. Otherwise AddRecords calls SetFields when it meets the first record.
        if (!aUseHeaders)
            SetFields();
    }
    // The whole file, piece by piece, until its end or the first fault.
    void Run()
    {
        TCsvReader reader;
        const auto refused = [&] {
            const TCsvProblem &p = reader.Problem();
            return Exception(AtLine(p.Line, p.Field, QString(), p.Reason));
        };
        FSQL.reserve(qsizetype(FSize));
        while (const std::optional<QByteArray> piece = FPipe.TakePiece()) {
            if (!reader.Feed(*piece, FRecords))
                throw refused();
            AddRecords();
        }
        // Finish can still add records once the pieces are used up, hence the second AddRecords.
        if (!reader.Finish(FRecords))
            throw refused();
        AddRecords();
        if (!FHeaderRead)
            throw Exception(QStringLiteral("The file \"%1\" has no header line").arg(FFileName));
        // The last rows seldom fill a statement to FSize, and without this call they would never
        // be sent.
        Flush();
    }

  private:
    // Each field of the file: its column, or none for a generated column, which takes no value.
    void SetFields()
    {
        QStringList insertFields;
        for (const QString &field : std::as_const(FFields)) {
            const auto it =
                std::find_if(FColumns.cbegin(), FColumns.cend(), [&](const TTransferColumn &aColumn) {
                    return aColumn.Name.compare(field, Qt::CaseInsensitive) == 0;
                });
            if (it == FColumns.cend())
                throw Exception(QStringLiteral("\"%1\" is not a column of \"%2\"").arg(field, FTable));
            // One entry is kept for each field of the file, so the index of a target is also that
            // of its cell. For the fields ID, Total and Name with Total generated, the statement
            // names ID and Name, entry 1 is empty, and AddRecords passes over the second cell.
            // Values and column names thus stay in step.
            FTargets << (it->Generated ? std::optional<TImportTarget>() : ImportTarget(*it));
            if (!it->Generated)
                insertFields << it->Name;
        }
        if (insertFields.isEmpty())
            throw Exception(QStringLiteral("No fields to import into"));
        FHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                    .arg(QuotedTableIdentifier(FTable), QuotedList(insertFields))
                    .toUtf8();
    }
    void AddRecords()
    {
        for (const TCsvRecord &record : std::as_const(FRecords)) {
            if (!FHeaderRead) {
                for (const TCsvCell &cell : record.Cells)
                    FFields << cell.Text.trimmed();
                SetFields();
                FHeaderRead = true;
                continue;
            }
            // A line that holds nothing.
            if (record.Cells.size() == 1 && record.Cells[0].Text.isEmpty() && !record.Cells[0].Quoted)
                continue;
            // The field reported is the first one missing or too many: 3 cells where 5 are
            // expected give field 4, and 7 cells give field 6.
            if (record.Cells.size() != FFields.size())
                throw Exception(AtLine(record.Line, int(qMin(record.Cells.size(), FFields.size())) + 1,
                                       QString(),
                                       QStringLiteral("%1 fields where %2 are expected")
                                           .arg(record.Cells.size())
                                           .arg(FFields.size())));
            // The row is built apart from the statement, because Add must know its size before it
            // decides which statement the row goes into.
            FRow = "(";
            bool first = true;
            for (int i = 0; i < FFields.size(); ++i) {
                if (!FTargets[i])
                    continue;
                if (!first)
                    FRow += ',';
                first = false;
                const QString why =
                    AppendImportValue(FRow, record.Cells[i], *FTargets[i], FDateFormat, FBackslashEscapes);
                if (!why.isEmpty())
                    throw Exception(AtLine(record.Line, i + 1, FTargets[i]->Column->Name, why));
            }
            FRow += ')';
            Add(record.Line);
        }
        // The same list is handed to the reader again, so the records already used must be gone by
        // then.
        FRecords.clear();
    }
    void Add(qint64 aLine)
    {
        // The 1 is for the comma. A row that would take the statement past FSize starts a new one;
        // a single row larger than FSize still goes out, alone in its statement.
        if (FRows > 0 && FSQL.size() + 1 + FRow.size() > FSize)
            Flush();
        if (FRows == 0) {
            FSQL = FHead;
            FFirstLine = aLine;
        } else {
            FSQL += ',';
        }
        // This can fail only for the first row of a statement, since rows joined to others are
        // kept within FSize, which is at most FLimit. The INSERT head counts as well.
        if (FSQL.size() + FRow.size() > FLimit)
            throw Exception(
                QStringLiteral("A row of %1 bytes does not fit the server's packet limit").arg(FRow.size()));
        FSQL += FRow;
        ++FRows;
        FLastLine = aLine;
    }
    void Flush()
    {
        if (FRows == 0)
            return;
        TImportPipe::TBatch b;
        b.SQL = std::move(FSQL);
        b.FirstLine = FFirstLine;
        b.LastLine = FLastLine;
        // Waits while the queue is full, which holds the maker to the pace of the server, and
        // throws TStopped once the sending side has given up.
        FPipe.PutBatch(std::move(b));
        FRows = 0;
        FSQL = QByteArray();
        FSQL.reserve(qsizetype(FSize));
    }

    TImportPipe &FPipe;
    const QList<TTransferColumn> &FColumns;
    const QString FTable, FFileName;
    QStringList FFields;
    const QString FDateFormat;
    bool FHeaderRead;
    const bool FBackslashEscapes;
    const qint64 FSize, FLimit;
    QList<std::optional<TImportTarget>> FTargets;
    QByteArray FHead, FSQL, FRow;
    QList<TCsvRecord> FRecords;
    int FRows = 0;
    qint64 FFirstLine = 0, FLastLine = 0;
};

} // namespace

QString TvqDBObject::ImportToTableFromCSV(const QString &aTableFileName, const QString &aFileName,
                                          const QString &aStoreName, const QString &aCommaFieldList,
                                          const QString &aDateFormat, bool aUseHeaders)
{
    DebugLogFmt(QStringLiteral("Import: %s"),
                {TransferStatement(QStringLiteral("IMPORT TABLE \"%s\" FROM"), aTableFileName, aFileName,
                                   aStoreName, aCommaFieldList, aDateFormat, aUseHeaders)});
    return RunTransfer(*this, QStringLiteral("Import Table started "), [&](TEngineConnection &c) {
        const QList<TTransferColumn> columns = TransferColumns(c, aTableFileName);
        if (columns.isEmpty())
            throw Exception(QStringLiteral("\"%1\" is not a table of the database").arg(aTableFileName));
        const QString dateFormat = DateFormatOrDefault(aDateFormat);
        const QStringList fields = aUseHeaders ? QStringList() : FieldNames(aCommaFieldList);
        if (!aUseHeaders && fields.isEmpty())
            throw Exception(QStringLiteral("No fields to import into"));
        // Asked on the connection that will send the statements, because the literals and their
        // size have to suit that session.
        const TEngineResult facts = c.Query(
            QStringLiteral("SELECT @@max_allowed_packet, @@SESSION.sql_mode LIKE '%NO_BACKSLASH_ESCAPES%'"));
        // A packet limit of 1 MB leaves 960 KB for a statement, and the maker then uses that as
        // its usual size too. With 16 MB the ceiling of 8 MB applies, which matters only for a
        // single large row, as rows are joined up to 1 MB.
        const qint64 packet = facts.Rows.value(0).value(0).toLongLong();
        const bool backslashEscapes = !facts.Rows.value(0).value(1).toBool();
        // Room is kept for the protocol. A statement of about a megabyte (some ten thousand rows) is
        // the server's quickest: one of 8 MB took it three times as long a row.
        const qint64 limit = qBound(qint64(64 * 1024), packet - 64 * 1024, qint64(8 * 1024 * 1024));
        // The file is read on a session of its own where the server allows one, so the server reads
        // it while it inserts the rows made before; without one, this session reads between sends.
        std::unique_ptr<TEngineConnection> reader;
        // A second session is a gain in speed and not a condition. If it cannot be had, the error
        // is dropped, reader stays null and the session c does the reading too.
        try {
            if (Sess)
                reader = Sess->NewConnection();
        } catch (const std::exception &) {
        }
        // Declared before the maker, the threads and the guard. Locals are destroyed in reverse
        // order, so the guard joins the threads while the pipe and the maker still exist.
        TImportPipe pipe;
        // Fields given are checked before anything is read.
        TImportMaker maker(pipe, columns, aTableFileName, aFileName, fields, dateFormat, aUseHeaders,
                           backslashEscapes, 1024 * 1024, limit);
        // An exception that left a thread's function would end the program, so a fault travels in
        // the End batch and is thrown again on the session's thread. After a stop nobody waits for
        // that batch, and none is put in.
        std::thread making([&] {
            TImportPipe::TBatch last;
            last.End = true;
            try {
                maker.Run();
            } catch (const TImportPipe::TStopped &) {
                return;
            } catch (...) {
                last.Failed = std::current_exception();
            }
            try {
                pipe.PutBatch(std::move(last));
            } catch (const TImportPipe::TStopped &) {
            }
        });
        qint64 inserted = 0;
        const auto send = [&](const TImportPipe::TBatch &aBatch) {
            try {
                inserted += c.QueryUtf8(aBatch.SQL).RowsAffected;
            } catch (const std::exception &e) {
                throw Exception(QStringLiteral("Lines %1 to %2: %3")
                                    .arg(aBatch.FirstLine)
                                    .arg(aBatch.LastLine)
                                    .arg(ExceptionMessage(e)));
            }
        };
        // Shared by both ways of reading: aSend is null on the reader's own thread and points to
        // send when the session c reads.
        const auto read = [&](TEngineConnection &aConnection, const auto *aSend) {
            TvqFileStores(aConnection, SystemDBName)
                .Read(aStoreName, aFileName, [&](const QByteArray &aPiece) {
                    if (!pipe.PutPiece(aPiece, aSend))
                        throw TImportPipe::TStopped(); // the maker has ended: the rest is not read
                });
        };
        std::thread reading;
        // However the sending ends, the maker and the reader are stopped and waited for.
        const auto joined = qScopeGuard([&] {
            // Stop comes before the joins, since a thread still waiting for room or for a piece
            // would otherwise never return.
            pipe.Stop();
            making.join();
            if (reading.joinable())
                reading.join();
        });
        if (reader)
            reading = std::thread([&] {
                try {
                    // With a null sender PutPiece only waits for room and leaves the statements to
                    // the session's thread.
                    read(*reader, static_cast<const decltype(send) *>(nullptr));
                    pipe.EndPieces();
                } catch (const TImportPipe::TStopped &) {
                    // Being stopped is not a fault of the reading, so the pieces end without an
                    // error to report.
                    pipe.EndPieces();
                } catch (...) {
                    pipe.EndPieces(std::current_exception());
                }
            });
        // All the statements belong to one transaction, so a fault late in the file also rolls
        // back those sent before it.
        c.Begin();
        try {
            if (!reader) {
                try {
                    // Reads and sends by turns on c, already within the transaction. TStopped here
                    // means that the maker has put in its End batch; the loop below takes it, with
                    // the fault it may carry.
                    read(c, &send);
                } catch (const TImportPipe::TStopped &) {
                }
                // Without this a maker still at work would go on waiting for pieces, and TakeBatch
                // below for its End batch.
                pipe.EndPieces();
            }
            // Takes the statements in the order of the file. Where c did the reading, these are
            // the ones still queued or made after the last piece.
            TImportPipe::TBatch b = pipe.TakeBatch();
            for (; !b.End; b = pipe.TakeBatch())
                send(b);
            // The statements before a fault were sent first: a fault of the server in them comes first.
            if (b.Failed)
                std::rethrow_exception(b.Failed);
            // Reached only when each statement went through and End came without a fault.
            c.Commit();
        } catch (...) {
            try {
                c.Rollback();
            } catch (...) {
                // The first error is the one that says what happened (a lost session fails both).
            }
            throw;
        }
        return int(inserted);
    });
}
