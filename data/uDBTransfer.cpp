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

#include <QDate>

namespace {

const QString BackupStore = QStringLiteral("BackUp");

// The names of a comma list, each without the quotes it may carry.
QStringList FieldNames(const QString &aCommaFieldList)
{
    QStringList names;
    for (QString name : aCommaFieldList.split(u',', Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QString QuotedList(const QStringList &aNames)
{
    QStringList quoted;
    for (const QString &n : aNames)
        quoted << TEngineConnection::QuoteIdentifier(n);
    return quoted.join(QStringLiteral(", "));
}

TFormatSettings DateSettings(const QString &aDateFormat)
{
    TFormatSettings fs = FormatSettingsEnGB();
    if (!aDateFormat.trimmed().isEmpty())
        fs.ShortDateFormat = aDateFormat;
    return fs;
}

// A cell of the export: nothing for NULL, "" for an empty text.
QString CsvCell(const QVariant &aValue, const TEngineColumn &aColumn, const QString &aDateFormat)
{
    if (aValue.isNull())
        return QString();
    QString text;
    switch (aColumn.Type) {
    case TEngineType::Boolean:
        text = aValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case TEngineType::Date:
        text = FormatDateTime(aDateFormat, QDateTime(aValue.toDate(), QTime(0, 0)));
        break;
    case TEngineType::DateTime:
        text = FormatDateTime(aDateFormat + QStringLiteral(" hh:nn:ss.zzz"), aValue.toDateTime());
        break;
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
    return text.isEmpty() ? QStringLiteral("\"\"") : CsvQuote(text);
}

// The value of an import cell for a column of the catalog's type.
QVariant ImportValue(const TCsvCell &aCell, const QString &aType, const TFormatSettings &aDates)
{
    if (aCell.Text.isEmpty() && !aCell.Quoted)
        return QVariant();
    const QString &t = aCell.Text;
    if (aType == QLatin1String("Boolean")) {
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        return t;
    }
    if (aType == QLatin1String("BLOB") || aType == QLatin1String("VarByte") || aType == QLatin1String("Byte"))
        return QByteArray::fromHex(t.toLatin1());
    if (aType == QLatin1String("Date") || aType == QLatin1String("Timestamp")) {
        QDateTime value;
        if (TryStrToDateTime(t, value, aDates))
            return aType == QLatin1String("Date") ? QVariant(value.date()) : QVariant(value);
        // A date in the file's format followed by its time.
        const int blank = int(t.indexOf(u' '));
        if (blank > 0 && TryStrToDateTime(t.left(blank), value, aDates)) {
            const QString timeText = t.mid(blank + 1).trimmed();
            QTime time = QTime::fromString(timeText, QStringLiteral("HH:mm:ss.zzz"));
            if (!time.isValid())
                time = QTime::fromString(timeText, QStringLiteral("HH:mm:ss"));
            if (time.isValid())
                return QDateTime(value.date(), time);
        }
        return t;
    }
    return t;
}

// A line of the file that holds nothing.
bool IsBlankRecord(const QList<TCsvCell> &aRecord)
{
    return aRecord.size() == 1 && aRecord[0].Text.isEmpty() && !aRecord[0].Quoted;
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
    } catch (const std::exception &e) {
        result += QStringLiteral("\rERROR: ") + ExceptionMessage(e);
    }
    result += QStringLiteral("\rProcess Complete");
    ShowTimedMessage(QStringLiteral("Done"));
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
        const QStringList fields = FieldNames(aCommaFieldList);
        if (!aUseHeaders && fields.isEmpty())
            throw Exception(QStringLiteral("No fields are given for the export without headers"));
        const TEngineResult r = c.Query(QStringLiteral("SELECT %1 FROM %2")
                                            .arg(aUseHeaders ? QStringLiteral("*") : QuotedList(fields),
                                                 QuotedTableIdentifier(aTableFileName)));
        QString text;
        if (aUseHeaders) {
            QStringList names;
            for (const TEngineColumn &column : r.Columns)
                names << CsvQuote(column.Name);
            text += names.join(u',') + QStringLiteral("\r\n");
        }
        const QString dateFormat = aDateFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd") : aDateFormat;
        for (const auto &row : r.Rows) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << CsvCell(row[i], r.Columns[i], dateFormat);
            text += cells.join(u',') + QStringLiteral("\r\n");
        }
        TvqFileStores(c, SystemDBName).PutData(aStoreName, aFileName, text.toUtf8());
        return int(r.Rows.size());
    });
}

QString TvqDBObject::ImportToTableFromCSV(const QString &aTableFileName, const QString &aFileName,
                                          const QString &aStoreName, const QString &aCommaFieldList,
                                          const QString &aDateFormat, bool aUseHeaders)
{
    DebugLogFmt(QStringLiteral("Import: %s"),
                {TransferStatement(QStringLiteral("IMPORT TABLE \"%s\" FROM"), aTableFileName, aFileName,
                                   aStoreName, aCommaFieldList, aDateFormat, aUseHeaders)});
    return RunTransfer(*this, QStringLiteral("Import Table started "), [&](TEngineConnection &c) {
        QString text = QString::fromUtf8(TvqFileStores(c, SystemDBName).GetData(aStoreName, aFileName));
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QList<QList<TCsvCell>> records = CsvRecords(text);
        QStringList fields;
        if (aUseHeaders) {
            if (records.isEmpty())
                throw Exception(QStringLiteral("The file \"%1\" has no header line").arg(aFileName));
            for (const TCsvCell &cell : records.takeFirst())
                fields << cell.Text.trimmed();
        } else {
            fields = FieldNames(aCommaFieldList);
        }
        if (fields.isEmpty())
            throw Exception(QStringLiteral("No fields to import into"));
        QHash<QString, QString> types;
        if (!aTableFileName.contains(u'.'))
            for (const TCatalogColumn &column : TCatalog(c).Columns(aTableFileName))
                types.insert(column.Name.toUpper(), column.Type);
        QStringList params;
        for (int i = 0; i < fields.size(); ++i)
            params << QStringLiteral(":p%1").arg(i);
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(QuotedTableIdentifier(aTableFileName), QuotedList(fields),
                                        params.join(QStringLiteral(", ")));
        const TFormatSettings dates = DateSettings(aDateFormat);
        int count = 0;
        c.Begin();
        try {
            for (int r = 0; r < records.size(); ++r) {
                const QList<TCsvCell> &record = records[r];
                if (IsBlankRecord(record))
                    continue;
                if (record.size() != fields.size())
                    throw Exception(QStringLiteral("Line %1 has %2 values for %3 fields")
                                        .arg(r + (aUseHeaders ? 2 : 1))
                                        .arg(record.size())
                                        .arg(fields.size()));
                TEngineParams values;
                for (int i = 0; i < fields.size(); ++i)
                    values.insert(QStringLiteral("p%1").arg(i),
                                  ImportValue(record[i], types.value(fields[i].toUpper()), dates));
                c.Exec(insert, values);
                ++count;
            }
            c.Commit();
        } catch (...) {
            c.Rollback();
            throw;
        }
        return count;
    });
}
