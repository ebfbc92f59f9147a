// The database object's backups into the "BackUp" store and its CSV transfer between tables and
// the files of a store.
#include "data/uDB.h"

#include "data/uActivityLog.h"
#include "data/uDBBackup.h"
#include "data/uFileStores.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/rtl/Csv.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlLexer.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

#include <algorithm>

namespace {

const QString BackupStore = QStringLiteral("BackUp");

// The names of a comma list, each without the quotes it may carry.
QStringList FieldNames(const QString &aCommaFieldList)
{
    // Split where the SQL reader sees a comma: a quoted name may hold one.
    QStringList names;
    qsizetype start = 0;
    const auto add = [&](qsizetype aEnd) {
        QString name = aCommaFieldList.mid(start, aEnd - start).trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        if (!name.isEmpty())
            names << name;
    };
    for (const TSqlToken &t : SqlTokens(aCommaFieldList))
        if (t.Kind == TSqlTokenKind::Symbol && aCommaFieldList.at(t.Start) == u',') {
            add(t.Start);
            start = t.End();
        }
    add(aCommaFieldList.size());
    return names;
}

// A table's columns as the server describes them, in order, with what an imported value must fit.
struct TTransferColumn
{
    QString Name;
    QString DataType;   // lower case: "time", "bit", "varchar", ...
    QString ColumnType; // as declared, lower case: "tinyint(1)", "int(10) unsigned"
    bool Generated = false;
    bool Nullable = true;
    bool HasDefault = false;
    qint64 MaxChars = 0, MaxBytes = 0;
    int Precision = 0, Scale = 0;
};

QList<TTransferColumn> TransferColumns(TEngineConnection &aConnection, const QString &aTableFileName)
{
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
    return aDateFormat.trimmed().isEmpty() ? QStringLiteral("YYYY-MM-DD") : aDateFormat.trimmed().toUpper();
}

QString FormatTransferDate(const QDate &aDate, const QString &aDateFormat)
{
    QString text;
    const QString f = aDateFormat.toUpper();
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
    if (p != aText.size())
        return QDate();
    return QDate(year, month, day);
}

// A time as the server writes it: [-]H:MM[:SS[.fraction]], hours beyond 24 allowed for TIME.
bool IsTransferTime(QStringView aText, bool aWithinDay)
{
    qsizetype p = 0;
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
    const qsizetype hourDigits = digits(3);
    if (hourDigits == 0 || p >= aText.size() || aText[p] != u':')
        return false;
    const int hours = aText.mid(hourStart, hourDigits).toInt();
    ++p;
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
            const qsizetype fraction = digits(6);
            if (fraction == 0 || p != aText.size())
                return false;
        }
    }
    return !aWithinDay || (!negative && hours < 24);
}

// A cell of the export: nothing for NULL, "" for an empty text.
TCsvCell ExportCell(const QVariant &aValue, const TEngineColumn &aColumn, const QString &aDateFormat)
{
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
        text = FormatTransferDate(value.date(), aDateFormat) + u' ' +
               value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
        break;
    }
    case TEngineType::Time:
        text = aValue.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        break;
    case TEngineType::Blob:
    case TEngineType::Bytes:
        text = QString::fromLatin1(aValue.toByteArray().toHex());
        break;
    case TEngineType::Float:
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
    qsizetype n = aText.size();
    for (const QChar c : aText)
        if (c.isLowSurrogate())
            --n;
    return n;
}

// Checks an imported cell against its column and appends its SQL literal; the reason it does not
// fit otherwise.
QString AppendImportValue(QByteArray &aSQL, const TCsvCell &aCell, const TTransferColumn &aColumn,
                          const QString &aDateFormat, const TEngineConnection &aConnection)
{
    if (aCell.Text.isEmpty() && !aCell.Quoted) {
        if (aColumn.Nullable) {
            aSQL += "NULL";
        } else if (aColumn.HasDefault) {
            aSQL += "DEFAULT";
        } else {
            return QStringLiteral("a value is required");
        }
        return QString();
    }
    const QString &t = aCell.Text;
    const QString &type = aColumn.DataType;
    const bool unsignedType = aColumn.ColumnType.contains(QLatin1String("unsigned"));
    if (aColumn.ColumnType.startsWith(QLatin1String("tinyint(1)"))) {
        const QString v = t.trimmed();
        if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            aSQL += '1';
        else if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            aSQL += '0';
        else
            return QStringLiteral("\"%1\" is not a yes/no value (1, 0, true or false)").arg(t);
        return QString();
    }
    static const QHash<QString, int> integerBits{
        {QStringLiteral("tinyint"), 8}, {QStringLiteral("smallint"), 16}, {QStringLiteral("mediumint"), 24},
        {QStringLiteral("int"), 32},    {QStringLiteral("bigint"), 64},   {QStringLiteral("year"), 16}};
    if (const auto bits = integerBits.constFind(type);
        bits != integerBits.constEnd() || type == QLatin1String("bit")) {
        const QString v = t.trimmed();
        bool ok = false;
        const int width = type == QLatin1String("bit") ? qMax(1, aColumn.Precision) : *bits;
        if (unsignedType || type == QLatin1String("bit")) {
            const qulonglong n = v.startsWith(u'-') ? 0 : v.toULongLong(&ok);
            ok = ok && (width >= 64 || n < (qulonglong(1) << width));
        } else {
            const qlonglong n = v.toLongLong(&ok);
            ok = ok &&
                 (width >= 64 || (n >= -(qlonglong(1) << (width - 1)) && n < (qlonglong(1) << (width - 1))));
            if (ok && type == QLatin1String("year"))
                ok = n == 0 || (n >= 1901 && n <= 2155);
        }
        if (!ok)
            return QStringLiteral("\"%1\" is not a whole number that fits the column (%2)")
                .arg(t, aColumn.ColumnType);
        aSQL += v.toLatin1();
        return QString();
    }
    if (type == QLatin1String("decimal")) {
        const QString v = t.trimmed();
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
        const bool digitsGiven = whole > 0 || fraction > 0 || v.contains(u'0');
        if (p != v.size() || !digitsGiven || whole > aColumn.Precision - aColumn.Scale ||
            fraction > aColumn.Scale)
            return QStringLiteral("\"%1\" is not a number that fits the column (%2)")
                .arg(t, aColumn.ColumnType);
        aSQL += v.toLatin1();
        return QString();
    }
    if (type == QLatin1String("double") || type == QLatin1String("float")) {
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QStringLiteral("\"%1\" is not a number").arg(t);
        aSQL += QByteArray::number(d, 'g', 17);
        return QString();
    }
    if (type == QLatin1String("date") || type == QLatin1String("datetime") ||
        type == QLatin1String("timestamp")) {
        const QString v = t.trimmed();
        const qsizetype blank = type == QLatin1String("date") ? -1 : v.indexOf(u' ');
        const QDate date = ParseTransferDate(QStringView(v).left(blank < 0 ? v.size() : blank), aDateFormat);
        const QStringView time = blank < 0 ? QStringView() : QStringView(v).mid(blank + 1).trimmed();
        if (!date.isValid() || (blank >= 0 && !IsTransferTime(time, true)))
            return QStringLiteral("\"%1\" is not a date in the form %2%3")
                .arg(t, aDateFormat,
                     type == QLatin1String("date") ? QString() : QStringLiteral(" (and a time)"));
        aSQL += '\'' + date.toString(Qt::ISODate).toLatin1();
        if (!time.isEmpty())
            aSQL += ' ' + time.toLatin1();
        aSQL += '\'';
        return QString();
    }
    if (type == QLatin1String("time")) {
        if (!IsTransferTime(QStringView(t).trimmed(), false))
            return QStringLiteral("\"%1\" is not a time").arg(t);
        aSQL += '\'' + t.trimmed().toLatin1() + '\'';
        return QString();
    }
    if (type.contains(QLatin1String("blob")) || type.contains(QLatin1String("binary"))) {
        static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
        if (!hex.match(t).hasMatch())
            return QStringLiteral("the value is not bytes written as hexadecimal digits");
        if (aColumn.MaxBytes > 0 && t.size() / 2 > aColumn.MaxBytes)
            return QStringLiteral("%1 bytes do not fit the column (%2)")
                .arg(t.size() / 2)
                .arg(aColumn.ColumnType);
        aSQL += "X'" + t.toLatin1() + '\'';
        return QString();
    }
    if (aColumn.DataType.contains(QLatin1String("char"))) {
        if (aColumn.MaxChars > 0 && CharacterCount(t) > aColumn.MaxChars)
            return QStringLiteral("%1 characters do not fit the column (%2)")
                .arg(CharacterCount(t))
                .arg(aColumn.ColumnType);
    } else if (aColumn.MaxBytes > 0 && t.toUtf8().size() > aColumn.MaxBytes) {
        return QStringLiteral("%1 bytes do not fit the column (%2)")
            .arg(t.toUtf8().size())
            .arg(aColumn.ColumnType);
    }
    aConnection.AppendLiteralUtf8(aSQL, t);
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
    QString result = aStarted;
    try {
        aDB.AutoOpen();
        TEngineConnection *c = aDB.Connected() ? aDB.Connection() : nullptr;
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
    const QString suggestion =
        DatabaseName() + QStringLiteral("-BU-") + QDate::currentDate().toString(Qt::ISODate);
    const std::optional<QString> typed =
        dialogs->GetStringInputOrCancel(suggestion, QStringLiteral("Name for Backup file"));
    if (!typed)
        return TvqTaskState::Cancelled;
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
        if (fields.isEmpty())
            for (const TTransferColumn &column : columns)
                if (!column.Generated)
                    fields << column.Name;
        QStringList selected;
        for (const QString &field : fields) {
            const auto it =
                std::find_if(columns.cbegin(), columns.cend(), [&](const TTransferColumn &aColumn) {
                    return aColumn.Name.compare(field, Qt::CaseInsensitive) == 0;
                });
            if (it == columns.cend())
                throw Exception(
                    QStringLiteral("\"%1\" is not a column of \"%2\"").arg(field, aTableFileName));
            const QString quoted = TEngineConnection::QuoteIdentifier(it->Name);
            selected << (it->DataType == QLatin1String("time")
                             ? QStringLiteral("CAST(%1 AS CHAR) AS %1").arg(quoted)
                             : quoted);
        }
        const TEngineResult r =
            c.Query(QStringLiteral("SELECT %1 FROM %2")
                        .arg(selected.join(QStringLiteral(", ")), QuotedTableIdentifier(aTableFileName)));
        // Written to a file of our own first, so the store's file is replaced only by a whole one.
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("export.csv"));
        TCsvWriter writer;
        writer.Open(local);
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

// The rows of the file into the table in INSERTs of many rows, each kept within the server's packet
// limit; the caller holds the transaction.
class TImportBatches
{
  public:
    TImportBatches(TEngineConnection &aConnection, const QByteArray &aHead)
        : FConnection(aConnection), FHead(aHead)
    {
        const qint64 packet = aConnection.Query(QStringLiteral("SELECT @@max_allowed_packet"))
                                  .Rows.value(0)
                                  .value(0)
                                  .toLongLong();
        // Room is kept for the protocol; a few megabytes gain nothing more in speed.
        FLimit = qBound(qint64(64 * 1024), packet - 64 * 1024, qint64(8 * 1024 * 1024));
        FSQL.reserve(int(FLimit));
    }
    // The row's values, "(...)" as built by the caller, and the line of the file it starts on.
    void Add(const QByteArray &aRow, qint64 aLine)
    {
        if (FRows > 0 && FSQL.size() + 1 + aRow.size() > FLimit)
            Flush();
        if (FRows == 0) {
            FSQL = FHead;
            FFirstLine = aLine;
        } else {
            FSQL += ',';
        }
        if (FSQL.size() + aRow.size() > FLimit)
            throw Exception(
                QStringLiteral("A row of %1 bytes does not fit the server's packet limit").arg(aRow.size()));
        FSQL += aRow;
        ++FRows;
        FLastLine = aLine;
    }
    void Flush()
    {
        if (FRows == 0)
            return;
        try {
            FInserted += FConnection.QueryUtf8(FSQL).RowsAffected;
        } catch (const std::exception &e) {
            throw Exception(
                QStringLiteral("Lines %1 to %2: %3").arg(FFirstLine).arg(FLastLine).arg(ExceptionMessage(e)));
        }
        FRows = 0;
        FSQL.clear();
    }
    qint64 Inserted() const { return FInserted; }

  private:
    TEngineConnection &FConnection;
    QByteArray FHead, FSQL;
    qint64 FLimit = 0;
    int FRows = 0;
    qint64 FInserted = 0, FFirstLine = 0, FLastLine = 0;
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
        QStringList fields = aUseHeaders ? QStringList() : FieldNames(aCommaFieldList);
        if (!aUseHeaders && fields.isEmpty())
            throw Exception(QStringLiteral("No fields to import into"));
        // Each field of the file: its column, or none for a generated column, which takes no value.
        QList<const TTransferColumn *> targets;
        QStringList insertFields;
        const auto setFields = [&] {
            for (const QString &field : fields) {
                const auto it =
                    std::find_if(columns.cbegin(), columns.cend(), [&](const TTransferColumn &aColumn) {
                        return aColumn.Name.compare(field, Qt::CaseInsensitive) == 0;
                    });
                if (it == columns.cend())
                    throw Exception(
                        QStringLiteral("\"%1\" is not a column of \"%2\"").arg(field, aTableFileName));
                targets << (it->Generated ? nullptr : &*it);
                if (!it->Generated)
                    insertFields << it->Name;
            }
            if (insertFields.isEmpty())
                throw Exception(QStringLiteral("No fields to import into"));
        };
        if (!aUseHeaders)
            setFields();
        std::optional<TImportBatches> batches;
        const auto startBatches = [&] {
            batches.emplace(c, QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                   .arg(QuotedTableIdentifier(aTableFileName), QuotedList(insertFields))
                                   .toUtf8());
        };
        if (!aUseHeaders)
            startBatches();
        TCsvReader reader;
        QList<TCsvRecord> records;
        QByteArray row;
        bool headerRead = !aUseHeaders;
        const auto insertRecords = [&] {
            for (const TCsvRecord &record : records) {
                if (!headerRead) {
                    for (const TCsvCell &cell : record.Cells)
                        fields << cell.Text.trimmed();
                    setFields();
                    startBatches();
                    headerRead = true;
                    continue;
                }
                // A line that holds nothing.
                if (record.Cells.size() == 1 && record.Cells[0].Text.isEmpty() && !record.Cells[0].Quoted)
                    continue;
                if (record.Cells.size() != fields.size())
                    throw Exception(AtLine(record.Line, int(qMin(record.Cells.size(), fields.size())) + 1,
                                           QString(),
                                           QStringLiteral("%1 fields where %2 are expected")
                                               .arg(record.Cells.size())
                                               .arg(fields.size())));
                row = "(";
                bool first = true;
                for (int i = 0; i < fields.size(); ++i) {
                    if (!targets[i])
                        continue;
                    if (!first)
                        row += ',';
                    first = false;
                    const QString why = AppendImportValue(row, record.Cells[i], *targets[i], dateFormat, c);
                    if (!why.isEmpty())
                        throw Exception(AtLine(record.Line, i + 1, targets[i]->Name, why));
                }
                row += ')';
                batches->Add(row, record.Line);
            }
            records.clear();
        };
        const auto refused = [&] {
            const TCsvProblem &p = reader.Problem();
            return Exception(AtLine(p.Line, p.Field, QString(), p.Reason));
        };
        c.Begin();
        try {
            TvqFileStores(c, SystemDBName).Read(aStoreName, aFileName, [&](const QByteArray &aPiece) {
                if (!reader.Feed(aPiece, records))
                    throw refused();
                insertRecords();
            });
            if (!reader.Finish(records))
                throw refused();
            insertRecords();
            if (!headerRead)
                throw Exception(QStringLiteral("The file \"%1\" has no header line").arg(aFileName));
            batches->Flush();
            c.Commit();
        } catch (...) {
            try {
                c.Rollback();
            } catch (...) {
                // The first error is the one that says what happened (a lost session fails both).
            }
            throw;
        }
        return int(batches->Inserted());
    });
}
