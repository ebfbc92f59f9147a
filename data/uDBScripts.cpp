// The SQL the database object writes for the developer tools and for record duplication: the copy
// of one record, row-transfer scripts, business objects and resources as scripts that run again in
// another database, table definitions, and test values for stored SQL. Statements end with "!".
#include "data/uDB.h"
#include "data/uDataHooks.h"

#include "data/uActivityLog.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// Engine texts of the server's creation statements made to run again in any database: no
// definer, and routines and triggers replaced when they exist.
QString PortableCreateSQL(const QString &aCreateSQL)
{
    // The user and the optional host may be in backticks, double or single quotes, or bare.
    // "CREATE DEFINER=`a`@`b` FUNCTION f" becomes "CREATE OR REPLACE FUNCTION f". The pattern is
    // anchored at the start, so a similar phrase in a routine's body is left alone, and a text
    // without the clause is only trimmed.
    static const QRegularExpression definer(
        QStringLiteral("^CREATE\\s+(?:OR\\s+REPLACE\\s+)?DEFINER\\s*=\\s*(?:`[^`]*`|\"[^\"]*\"|'[^']*'|\\S+)("
                       "?:@(?:`[^`]*`|\"[^\"]*\"|'[^']*'|\\S+))?\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = aCreateSQL.trimmed();
    text.replace(definer, QStringLiteral("CREATE OR REPLACE "));
    return text;
}

// Long literals are split into pieces of at most 8192 characters, each break after the last
// blank, comma, hyphen or line end of its stretch when there is one.
QStringList LiteralPieces(const QString &aText)
{
    // The length must stay even. SplitHexLiteral passes hex digits, which offer no blank or comma
    // to break at, so each full piece is exactly 8192 digits or 4096 whole bytes; an odd length
    // would cut a byte in two.
    constexpr int PieceLength = 8192;
    QStringList pieces;
    int start = 0;
    // A text of 20000 characters with no place to break gives pieces of 8192, 8192 and 3616.
    while (aText.size() - start > PieceLength) {
        int cut = start + PieceLength;
        // The search runs backwards from the limit and stops before the first character of the
        // piece, so each cut moves the start forward and the loop ends. The break character stays
        // with the piece before it, so the pieces joined together give the text unchanged.
        for (int i = cut - 1; i > start; --i) {
            const QChar c = aText[i];
            if (c == u' ' || c == u',' || c == u'-' || c == u'\r' || c == u'\n') {
                cut = i + 1;
                break;
            }
        }
        pieces << aText.mid(start, cut - start);
        start = cut;
    }
    // The rest is added even when it is empty, so an empty text gives one empty piece and its
    // literal is still written.
    pieces << aText.mid(start);
    return pieces;
}

// The text is cut first and each piece quoted afterwards, so a cut cannot fall inside an escaped
// quote. The pieces are joined with the SQL concatenation operator into one expression.
QString SplitQuotedLiteral(const QString &aText)
{
    QStringList quoted;
    for (const QString &piece : LiteralPieces(aText))
        quoted << QuotedSQLString(piece);
    return quoted.join(QStringLiteral(" ||\r\n                  "));
}

// The bytes become upper-case hex digits before the cut, and each piece is a complete X'...'
// literal of its own.
QString SplitHexLiteral(const QByteArray &aBytes)
{
    QStringList quoted;
    for (const QString &piece : LiteralPieces(QString::fromLatin1(aBytes.toHex().toUpper())))
        quoted << QStringLiteral("X'") + piece + u'\'';
    return quoted.join(QStringLiteral(" ||\r\n                  "));
}

// A null value becomes the bare keyword NULL, while an empty text stays a quoted literal, so the
// two remain distinct in the target database.
QString SplitQuotedLiteralOrNull(const QVariant &aValue)
{
    return aValue.isNull() ? QStringLiteral("NULL") : SplitQuotedLiteral(aValue.toString());
}

QString SqlText(const QVariant &aValue)
{
    return aValue.isNull() ? QStringLiteral("NULL") : QuotedSQLString(aValue.toString());
}

// The value is written without quotes, so this is for numeric columns only; text belongs in
// SqlText.
QString SqlNumber(const QVariant &aValue)
{
    return aValue.isNull() ? QStringLiteral("NULL") : aValue.toString();
}

// Null is tested before toBool, which would turn it into FALSE.
QString SqlBoolean(const QVariant &aValue)
{
    return aValue.isNull()   ? QStringLiteral("NULL")
           : aValue.toBool() ? QStringLiteral("TRUE")
                             : QStringLiteral("FALSE");
}

// The value of one field of the row-transfer script, by the catalog's type of its column.
QString RowValue(const QString &aTable, TField &aField, const TCatalogColumn *aColumn, bool aSubstituteUID)
{
    // The tests depend on their order. The columns replaced by name come first, so they get their
    // expression even where the stored value is null; then computed columns, then nulls, and only
    // a real value reaches the choice by type.
    const QString name = aField.FieldName();
    if (name == QLatin1String("OID"))
        return Format(QStringLiteral("OID(%s)"), {QuotedSQLString(aTable)});
    // With substitution the target database hands out a new ID for each row; without it the
    // original number is written.
    if (name == QLatin1String("ID") && aSubstituteUID)
        return QStringLiteral("UID()");
    if (name == QLatin1String("DateCreated"))
        return QStringLiteral("Current_Timestamp");
    // A computed column takes no value of its own.
    if (aColumn && aColumn->Computed)
        return QStringLiteral("DEFAULT");
    if (aField.IsNull())
        return QStringLiteral("NULL");
    // A field the catalog does not know has an empty type, matches none of the cases below and
    // ends as quoted text.
    const QString type = aColumn ? aColumn->Type : QString();
    const QVariant value = aField.Value();
    if (type == QLatin1String("Char") || type == QLatin1String("VarChar") || type == QLatin1String("GUID"))
        return QuotedSQLString(value.toString());
    if (type == QLatin1String("Byte") || type == QLatin1String("VarByte"))
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex().toUpper()) + u'\'';
    // CLOB and BLOB values can be long, so they go through the splitting functions; the shorter
    // text and byte types above are written as one literal.
    if (type == QLatin1String("CLOB"))
        return SplitQuotedLiteral(value.toString());
    if (type == QLatin1String("BLOB"))
        return SplitHexLiteral(value.toByteArray());
    if (type == QLatin1String("Boolean"))
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Seventeen significant digits are enough for a double to be read back as the same value; 0.1
    // is written as 0.10000000000000001.
    if (type == QLatin1String("Float"))
        return QString::number(value.toDouble(), 'g', 17);
    if (type == QLatin1String("Decimal") || type == QLatin1String("SmallInt") ||
        type == QLatin1String("Integer") || type == QLatin1String("BigInt"))
        return value.toString();
    if (type == QLatin1String("Date"))
        return QStringLiteral("DATE '") + value.toDate().toString(Qt::ISODate) + u'\'';
    // Milliseconds are written out for times and timestamps, so the copied value is not cut to
    // whole seconds.
    if (type == QLatin1String("Time"))
        return QStringLiteral("TIME '") + value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")) + u'\'';
    if (type == QLatin1String("Timestamp"))
        return QStringLiteral("TIMESTAMP '") +
               value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'\'';
    return QuotedSQLString(value.toString());
}

// The rows of a query as lists of values; none when it fails (the runner has logged why).
QList<QVariantList> Rows(TvqQuery &aQuery, const QString &aSQL, const TEngineParams &aParams = {})
{
    QList<QVariantList> rows;
    try {
        // One query object serves several calls in a row, so the previous statement is released
        // first. Parameters are set after the SQL, because they are looked up by the names in it.
        aQuery.CloseUnprepare();
        aQuery.SetSQL(aSQL);
        for (auto it = aParams.cbegin(); it != aParams.cend(); ++it)
            aQuery.ParamByName(it.key())->SetValue(it.value());
        aQuery.Open();
        for (aQuery.First(); !aQuery.Eof(); aQuery.Next()) {
            // The values are copied out of the fields, so the caller keeps the rows while the
            // query is closed and used for the next statement.
            QVariantList row;
            for (TField *f : aQuery.Fields())
                row << f->Value();
            rows << row;
        }
    } catch (const std::exception &e) {
        MessageLogSQLError(aSQL, ExceptionMessage(e));
    }
    aQuery.CloseUnprepare();
    return rows;
}

// The settings rows of a section as statements, with their segment banners.
QString SettingsSegments(TvqQuery &aQuery, const QString &aSection)
{
    QString text;
    // Blanks are removed from the section name before the lookup: "Sales Orders" is searched as
    // "SalesOrders". The rows come in "ID" order, so the script repeats the order in which they
    // are numbered.
    const QList<QVariantList> rows =
        Rows(aQuery,
             QStringLiteral(
                 "SELECT \"SectionName\", \"ElementName\", \"Value\" FROM %1.\"ConfigurationSettings\" WHERE "
                 "\"SectionName\" = :Section ORDER BY \"ID\"")
                 .arg(TEngineConnection::QuoteIdentifier(SystemDBName)),
             {{QStringLiteral("Section"), QString(aSection).remove(u' ')}});
    for (int k = 0; k < rows.size(); ++k) {
        // The banner counts from 1, so two rows give "SEGMENT 1 of 2" and "SEGMENT 2 of 2". Each
        // statement ends with "!", which lets the multi-part runner take the segments one by one.
        text += Format(QStringLiteral("-- SYSTEMDB CONFIG-SETTINGS SEGMENT %d of %d --"),
                       {k + 1, int(rows.size())}) +
                u'\r';
        text += QStringLiteral(
                    " INSERT INTO SystemDB.ConfigurationSettings \r (SectionName, ElementName, \"Value\") \r "
                    "VALUES \r (") +
                SqlText(rows[k][0]) + QStringLiteral(", ") + SqlText(rows[k][1]) + QStringLiteral(", ") +
                SplitQuotedLiteralOrNull(rows[k][2]) + QStringLiteral(")!\r");
    }
    return text;
}

} // namespace

// Builds an INSERT with one named parameter for each copied column. SetQueryParams later fills
// those parameters from fields of the same name. An empty result means that there is no connection
// or that no column was found to copy.
QString TvqDBObject::GenerateInsertSQLFromTableName(const QString &aTableName, bool aIncludeID)
{
    AutoOpen();
    TEngineConnection *c = Connected() ? Connection() : nullptr;
    if (!c)
        return QString();
    // These columns are not copied from the original record. "ID" joins them unless the caller
    // wants to supply it.
    QStringList excluded{QStringLiteral("DateCreated"), QStringLiteral("OID"), QStringLiteral("FMID")};
    if (!aIncludeID)
        excluded << QStringLiteral("ID");
    QStringList names, params;
    try {
        TCatalog catalog(*c);
        QStringList unique;
        // The primary index is left out of this list because aIncludeID decides about "ID". For an
        // index over several columns, all of its columns are collected.
        for (const TCatalogIndex &index : catalog.Indexes(aTableName))
            if (index.Unique && !index.Primary)
                unique << index.Columns;
        // The message names the first such column, but the loop below leaves out every column in
        // the list.
        if (!unique.isEmpty())
            ShowMessageOrTrace(Format(
                QStringLiteral(
                    "Table being duplicated contains a \"UNIQUE\" value constraint. \rThe Column \"%s\" must "
                    "have a unique value.\rAs the system cannot guess a value that is unique, this column "
                    "will be left blank.\rPlease add a value to \"%s\" once it is created."),
                {unique.first(), unique.first()}));
        for (const TCatalogColumn &column : catalog.Columns(aTableName)) {
            // Auto-increment and computed columns get their values from the server. Names are
            // compared without regard to case, since SQL column names do not depend on it.
            if (column.AutoIncrement || column.Computed ||
                excluded.contains(column.Name, Qt::CaseInsensitive) ||
                unique.contains(column.Name, Qt::CaseInsensitive))
                continue;
            // Both lists grow together, so the column at one position matches the parameter at the
            // same position. The parameter keeps the plain column name, because fields are looked
            // up by it.
            names << TEngineConnection::QuoteIdentifier(column.Name);
            params << u':' + column.Name;
        }
    } catch (const std::exception &e) {
        MessageLogSQLError(aTableName, ExceptionMessage(e));
    }
    // A failure while reading the catalog also leads here: it is logged above and leaves the list
    // empty.
    if (names.isEmpty()) {
        ShowMessageOrTrace(
            Format(QStringLiteral("Failed to find fields in the table: \"%s\", cannot create Insert SQL"),
                   {aTableName}));
        return QString();
    }
    return QStringLiteral(" INSERT INTO ") + QuotedTableIdentifier(aTableName) + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           params.join(QStringLiteral(", ")) + QStringLiteral(") ");
}

// Copies the values of the dataset's current record into the parameters of the same name. A null
// field leaves its parameter as it was, and so does a field type that is not listed.
void TvqDBObject::SetQueryParams(TvqQuery *aQuery, TDataSet *aDataset, bool aIncludeID)
{
    if (!aQuery || !aDataset)
        return;
    TParams &params = aQuery->Params();
    for (int i = aIncludeID ? 0 : 1; i < params.Count(); ++i) {
        TParam *p = params[i];
        TField *field = aDataset->FindField(p->Name());
        // A parameter without a matching field is reported and passed over; the others are still
        // filled.
        if (!field) {
            ShowTimedMessage(Format(QStringLiteral("Field: \"%s\" could not be duplicated"), {p->Name()}));
            continue;
        }
        // A value that is already set wins over the record's own, so a caller can preset what
        // should differ in the copy.
        if (p->ParamType() == ptOutput || !p->IsNull())
            continue;
        switch (field->DataType()) {
        case ftString:
        case ftFixedChar:
            // The suffix marks the duplicate where users recognise it: a "Name" of "Invoice"
            // becomes "Invoice - copy". Other text columns are copied unchanged.
            if (!field->IsNull())
                p->SetAsString(field->AsString() +
                               ((p->Name() == QLatin1String("Name") || p->Name() == QLatin1String("Title"))
                                    ? QStringLiteral(" - copy")
                                    : QString()));
            break;
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftAutoInc:
            // All integer types go through the 64-bit setter, so a large value is not shortened.
            if (!field->IsNull())
                p->SetAsLargeInt(field->AsLargeInt());
            break;
        case ftBoolean:
            if (!field->IsNull())
                p->SetAsBoolean(field->AsBoolean());
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            // A number that was not there stays not there.
            if (!field->IsNull())
                p->SetValue(field->Value());
            break;
        case ftDate:
        case ftDateTime:
        case ftTime:
            if (!field->IsNull())
                p->SetValue(field->Value());
            break;
        case ftBlob:
        case ftBytes:
            if (!field->IsNull())
                p->SetAsBlob(field->Value().toByteArray());
            break;
        case ftMemo:
            if (!field->IsNull())
                p->SetAsMemo(field->AsString());
            break;
        default:
            break;
        }
    }
}

// Writes one INSERT for each row of the table that passes the filter. The heading comes back even
// without a connection or rows, so a non-empty result does not mean that rows were found.
QString TvqDBObject::GenerateInsertRowSQLFromTableName(const QString &aTableName, const QString &aFilterStr,
                                                       bool aSubstituteUID)
{
    ShowTimedMessage(
        Format(QStringLiteral("Generating insert SQL for \"%s\" ... may take some time"), {aTableName}));
    QString result = Format(QStringLiteral("--FRAMEWORK GENERATED INSERT-SQL FOR TABLE \"%s\" %s --"),
                            {aTableName, DateToStr(QDate::currentDate())}) +
                     QStringLiteral("\r\r");
    AutoOpen();
    TEngineConnection *c = Connected() ? Connection() : nullptr;
    if (!c)
        return result;
    TvqQuery table;
    int count = 0;
    try {
        table.SetSQL(QStringLiteral("SELECT * FROM ") + QuotedTableIdentifier(aTableName));
        table.Open();
        if (!aFilterStr.isEmpty()) {
            // The filter is a dataset filter, set after the query is open, and not a WHERE clause
            // added to the SQL.
            table.SetFilter(aFilterStr);
            table.SetFiltered(true);
        }
        // Keyed by upper-case name, so a field finds its catalog entry even when the two spellings
        // differ in case.
        QHash<QString, TCatalogColumn> columns;
        if (!table.IsEmpty())
            for (const TCatalogColumn &column : TCatalog(*c).Columns(aTableName))
                columns.insert(column.Name.toUpper(), column);
        if (!table.IsEmpty() && !columns.isEmpty()) {
            for (table.First(); !table.Eof(); table.Next()) {
                QStringList values;
                // The statement has no column list, so each field must give exactly one value, in
                // the order of SELECT *. The target table therefore needs the same columns in the
                // same order; this is why computed columns give DEFAULT and are not skipped.
                for (TField *field : table.Fields()) {
                    const auto it = columns.constFind(field->FieldName().toUpper());
                    values << RowValue(aTableName, *field, it == columns.cend() ? nullptr : &*it,
                                       aSubstituteUID);
                }
                // Each row ends with "!", so ExecuteMultipartSQLStatementOrScript can run the
                // result as separate statements.
                result += QStringLiteral("INSERT INTO ") + QuotedTableIdentifier(aTableName) +
                          QStringLiteral(" VALUES (") + values.join(QStringLiteral(",\r    ")) +
                          QStringLiteral(")!\r\r");
                ++count;
            }
            ShowTimedMessage(Format(QStringLiteral("Completed for %d records"), {count}));
        }
    } catch (const std::exception &e) {
        // The text is built up row by row, so rows written before an error stay in the result.
        MessageLogSQLError(table.SQL(), ExceptionMessage(e));
    }
    table.Close();
    return result;
}

// Builds one script out of the parts the user chose, in the order functions, table, triggers, data
// rows, resources, settings. The catalog parts and the queries log their own failures, so one that
// cannot be read leaves a gap and the rest is still written.
QString TvqDBObject::ReverseEngineerBusinessObjectToSQL(const QString &aName)
{
    if (aName.trimmed().isEmpty()) {
        ShowMessageOrTrace(
            QStringLiteral("No BusinessObject \"Name\" has been passed to this routing, exiting"));
        return QString();
    }
    TvqBusObjExportChoice choice;
    if (const auto &exportForm = DataSeam().Scripts.BusObjExportForm) {
        choice = exportForm(aName);
    } else {
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        // Without the form only the confirmation is asked; the flags for the single parts keep the
        // defaults of the choice type.
        choice.Confirmed =
            dialogs && dialogs->SimpleCheck(Format(
                           QStringLiteral("Export every part of the business object \"%s\"?"), {aName}));
    }
    if (!choice.Confirmed)
        return QString();
    AutoOpen();
    TEngineConnection *c = Connected() ? Connection() : nullptr;
    if (!c)
        return QString();
    TCatalog catalog(*c);
    TvqQuery q;
    QString result;

    if (choice.Functions) {
        result = QStringLiteral("-- BREVAN AUTOMATED SQL FOR BUSINESS OBJECT --\r") +
                 Format(QStringLiteral("-- \"%s\" --"), {aName}) + u'\r';
        QStringList functions;
        try {
            // A function counts when the object is its direct parent or the parent one level
            // above. The same function may appear in several dependencies, so it is added once.
            // UID is left out of the export.
            for (const TCatalogDependency &d : catalog.Dependencies())
                if (d.Type == QLatin1String("Function") && d.Name != QLatin1String("UID") &&
                    (d.ParentName == aName || d.DependentParentName == aName) && !functions.contains(d.Name))
                    functions << d.Name;
        } catch (const std::exception &e) {
            MessageLogSQLError(QStringLiteral("Information.Dependencies"), ExceptionMessage(e));
        }
        QString created;
        for (const QString &f : std::as_const(functions)) {
            // Each function has its own try block, so one whose text cannot be read does not keep
            // the others out of the script.
            try {
                created += PortableCreateSQL(catalog.CreateSQL(TCatalogObjectType::Function, f)) +
                           QStringLiteral("!\r");
            } catch (const std::exception &e) {
                MessageLogSQLError(f, ExceptionMessage(e));
            }
        }
        // The heading is written only when at least one function text was produced.
        if (!created.isEmpty())
            result +=
                Format(QStringLiteral("-- FUNCTIONS WHICH ARE CALLED BY %s --"), {aName}) + u'\r' + created;
    }

    if (choice.CreateScript) {
        try {
            QString table;
            // The given name may differ in case from the table's, so the catalog's own spelling is
            // looked up and used from here on. When no table matches, this part adds nothing.
            for (const TCatalogTable &t : catalog.Tables())
                if (t.Name.compare(aName, Qt::CaseInsensitive) == 0)
                    table = t.Name;
            if (!table.isEmpty()) {
                QString create =
                    TCatalog::DoubledQuoteLiterals(catalog.CreateSQL(TCatalogObjectType::Table, table));
                // Anchored to the start of the text, so only the head of the statement changes. IF
                // NOT EXISTS lets the script run where the table is already present and leaves
                // that table as it is.
                create.replace(QRegularExpression(QStringLiteral("^CREATE TABLE ")),
                               QStringLiteral("CREATE TABLE IF NOT EXISTS "));
                // The indexes are part of the table's own statement.
                result += Format(QStringLiteral("-- MAIN CREATE SCRIPT FOR %s --"), {aName}) + u'\r' +
                          create + QStringLiteral("!\r");
                QStringList triggers;
                // Triggers follow the table because they cannot be created without it. The "!"
                // stands on a line of its own, so a trigger body that ends in a line comment does
                // not take the separator into the comment.
                for (const TCatalogTrigger &t : catalog.Triggers(table))
                    triggers << PortableCreateSQL(
                                    catalog.CreateSQL(TCatalogObjectType::Trigger, t.EngineName)) +
                                    QStringLiteral("\r!");
                if (!triggers.isEmpty())
                    result += u'\r' + triggers.join(u'\r') + QStringLiteral("\r\r");
            }
        } catch (const std::exception &e) {
            MessageLogSQLError(aName, ExceptionMessage(e));
        }
    }

    if (choice.BusinessObjectRow) {
        // The column order here fixes the indexes used below: 0 to 9 are the plain values, 10 to
        // 14 the five scripts and 15 the settings. A column added or moved must be changed in the
        // INSERT text and in these indexes as well.
        const QList<QVariantList> rows = Rows(
            q,
            QStringLiteral("SELECT \"Name\", \"Color\", \"BusObjType\", \"AddNewButton\", \"LinkToImages\", "
                           "\"LinkToComments\", \"LinkToAddresses\", \"LinkToPhones\", \"SecurityLevel\", "
                           "\"Icon\", \"DisplayScript\", \"ListScript\", \"ViewScript\", \"DiaryScript\", "
                           "\"SummaryScript\", \"Settings\" FROM \"BusinessObjects\" WHERE UPPER(\"Name\") = "
                           "UPPER(:Name)"),
            {{QStringLiteral("Name"), aName}});
        if (!rows.isEmpty()) {
            const QVariantList &r = rows.first();
            QStringList scripts;
            // The scripts can hold format specifiers of their own. They are turned into markers
            // while the statement is put together, and the finished statement is converted back,
            // so "%d" in a script is "##d" in between and "%d" again in the output.
            for (int i = 10; i <= 14; ++i)
                scripts << (r[i].isNull() ? QStringLiteral("NULL")
                                          : SplitQuotedLiteral(FormatSpecifiersToMarkers(r[i].toString())));
            const QString statement =
                QStringLiteral(
                    " INSERT INTO \"BusinessObjects\" \r (Name, Color, BusObjType, \r AddNewButton, "
                    "LinkToImages, LinkToComments, LinkToAddresses, \r LinkToPhones, SecurityLevel, Icon, "
                    "\r DisplayScript, ListScript, ViewScript, DiaryScript, \r SummaryScript, Settings) \r "
                    "VALUES \r (") +
                QStringList{SqlText(r[0]),    SqlNumber(r[1]),  SqlText(r[2]),    SqlBoolean(r[3]),
                            SqlBoolean(r[4]), SqlBoolean(r[5]), SqlBoolean(r[6]), SqlBoolean(r[7]),
                            SqlNumber(r[8]),  SqlNumber(r[9])}
                    .join(QStringLiteral(", ")) +
                QStringLiteral(", \r ") + scripts.join(QStringLiteral(", ")) + QStringLiteral(", \r ") +
                SplitQuotedLiteralOrNull(r[15]) + QStringLiteral(" )\r");
            // The conversion runs over the whole statement, after all the values are in place.
            result += Format(QStringLiteral("-- INSERT BUSINESS OBJECTS DATA RECORD %s --"), {aName}) +
                      u'\r' + MarkersToFormatSpecifiers(statement) + QStringLiteral("!\r");
        }
    }

    if (choice.Searches) {
        const QList<QVariantList> rows = Rows(
            q,
            QStringLiteral(
                "SELECT \"Name\", \"SQLStr\" FROM \"Searches\" WHERE UPPER(\"LinkTable\") = UPPER(:Name) "
                "ORDER BY \"ID\""),
            {{QStringLiteral("Name"), aName}});
        // Shared by the default search and the stored ones. The link table is written as the name
        // the caller passed, not as the spelling stored in the row.
        const auto search = [&](const QVariant &aSearch, const QVariant &aSQL) {
            return QStringLiteral("-- INSERT SEARCHES DATA RECORDS --\rINSERT INTO Searches\r(LinkTable, "
                                  "Name, SQLStr)\r "
                                  "VALUES\r(") +
                   QuotedSQLString(aName) + QStringLiteral(", ") + SqlText(aSearch) + QStringLiteral(", ") +
                   SplitQuotedLiteralOrNull(aSQL) + QStringLiteral(")!\r");
        };
        // An object without stored searches still gets one, named "All Records"; the loop below
        // then has nothing to add.
        if (rows.isEmpty())
            result += search(QStringLiteral("All Records"), QString());
        for (const QVariantList &r : rows)
            result += search(r[0], r[1]);
    }

    if (choice.Types) {
        // The foreign keys that point to "Types" tell which columns of the table take their values
        // from there, and only rows for those columns are exported.
        QStringList columns;
        try {
            for (const TCatalogForeignKey &fk : catalog.ForeignKeys(aName))
                if (fk.TargetTable == QLatin1String("Types"))
                    columns << fk.Columns;
        } catch (const std::exception &e) {
            MessageLogSQLError(aName, ExceptionMessage(e));
        }
        QList<QVariantList> rows;
        // Without such a column the query is not run, since an empty IN list is not valid SQL.
        if (!columns.isEmpty()) {
            QStringList quoted;
            // The number of columns varies, so they are written into the IN list as quoted
            // literals, while the table name remains a parameter.
            for (const QString &col : std::as_const(columns))
                quoted << QuotedSQLString(col);
            rows = Rows(
                q,
                QStringLiteral(" SELECT Name, LinkField, LinkTable \r FROM Types WHERE UPPER(LinkTable) = "
                               "UPPER(:Name) \r AND LinkField IN (%1) ORDER BY ID")
                    .arg(quoted.join(QStringLiteral(", "))),
                {{QStringLiteral("Name"), aName}});
        }
        if (!rows.isEmpty()) {
            result += QStringLiteral("-- INSERT TYPES DATA RECORDS --\r");
            for (const QVariantList &r : rows)
                result += QStringLiteral("INSERT INTO Types\r(Name, LinkField, LinkTable)\r VALUES\r(") +
                          SqlText(r[0]) + QStringLiteral(", ") + SqlText(r[1]) + QStringLiteral(", ") +
                          SqlText(r[2]) + QStringLiteral(")!\r");
        }
    }

    if (choice.Status) {
        // The rows are chosen by table alone, without a look at foreign keys as for the types.
        // LogicalOrder goes through SqlNumber and is written without quotes.
        const QList<QVariantList> rows = Rows(
            q,
            QStringLiteral(" SELECT Name, LogicalOrder, LinkTable \r FROM Status WHERE UPPER(LinkTable) = "
                           "UPPER(:Name) ORDER BY ID"),
            {{QStringLiteral("Name"), aName}});
        if (!rows.isEmpty()) {
            result += QStringLiteral("-- INSERT STATUS DATA RECORDS --\r");
            for (const QVariantList &r : rows)
                result += QStringLiteral("INSERT INTO Status\r(Name, LogicalOrder, LinkTable)\r VALUES\r(") +
                          SqlText(r[0]) + QStringLiteral(", ") + SqlNumber(r[1]) + QStringLiteral(", ") +
                          SqlText(r[2]) + QStringLiteral(")!\r");
        }
    }

    if (choice.Resources) {
        try {
            TvqResourcesQ *resources = ResourcesQ();
            // Walks the shared resources dataset from its first row to its end and so moves its
            // current position. The link table must match the name exactly, including case, unlike
            // the queries above, which compare in upper case.
            for (resources->First(); !resources->Eof(); resources->Next())
                if (resources->Resource && resources->Resource->LinkTable == aName)
                    result += Format(QStringLiteral("-- RESOURCES DATA RECORD \"%s\" --"), {aName}) + u'\r' +
                              resources->Resource->ReverseEngineerSQL();
        } catch (const std::exception &e) {
            MessageLogSQLError(QStringLiteral("Resources"), ExceptionMessage(e));
        }
        // Outside the try block, so the settings are still written when the resources could not be
        // read.
        result += SettingsSegments(q, aName);
    }
    return result;
}

// Exports the resource rows of one name together with their settings, after a confirmation. The
// text goes to the SQL editor when one is installed and is shown as a message otherwise; it is
// also returned.
QString TvqDBObject::ReverseEngineerResourceToSQL(const QString &aName)
{
    TvqResourcesQ *resources = ResourcesQ();
    // Reopened so that the export starts from the rows as they are stored now.
    resources->Reopen();
    resources->ClearList();
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    QString result;
    if (dialogs &&
        dialogs->SimpleCheck(Format(
            QStringLiteral(
                "Export \"%s\" resource to a SQL file which can be used in another database system.\rIf this "
                "record is part of a multi-record dashboard, all the records will be exported.\rResult will "
                "be shown in the DB Utility, where it can be edited and saved.\r\rAre You sure?"),
            {aName}))) {
        result = QStringLiteral(
                     "-- BREVAN AUTOMATED RESOURCE TEMPLATE SCRIPT    --\r-- SQL TO CREATE RESOURCE / REPORT "
                     "/ DASHBOARD RECORD   --\r") +
                 Format(QStringLiteral("-- \"%s\" --"), {aName}) + u'\r';
        // The walk does not stop at the first match, because a dashboard may consist of several
        // rows with the same name.
        for (resources->First(); !resources->Eof(); resources->Next())
            if (resources->Resource && resources->Resource->ResName == aName)
                result += resources->Resource->ReverseEngineerSQL();
        TvqQuery q;
        result += SettingsSegments(q, aName);
    }
    // A confirmed export holds at least its heading, so an empty text here means that the user
    // declined or that there were no dialogs to ask with.
    if (result.isEmpty()) {
        ShowTimedMessage(QStringLiteral("Process cancelled"));
        return result;
    }
    if (const auto &addToEditor = DataSeam().Scripts.AddSQLToEditor)
        addToEditor(result);
    else
        ShowMessageOrTrace(result);
    return result;
}

// Replaces placeholders with test values so that a stored SQL text can be tried out. The passes
// depend on their order: bracket placeholders first, then format specifiers in a recognisable
// context, and last the bare specifiers that remain.
QString TvqDBObject::ReplaceParamsInSQLStr(const QString &aSQLStrWithWildcards)
{
    QString s = aSQLStrWithWildcards;
    const auto dateLiteral = [](const QDate &aDate) {
        return QStringLiteral(" '") + aDate.toString(Qt::ISODate) + QStringLiteral("' ");
    };
    // The length of 9 covers "[MinDate]" or "[MaxDate]" with both brackets. Each search resumes
    // behind the inserted text, so that text is not examined again.
    const auto replaceFixed = [&s](const QString &aStart, int aLength, const QString &aWith) {
        for (qsizetype at = s.indexOf(aStart); at >= 0; at = s.indexOf(aStart, at + aWith.size()))
            s.replace(at, aLength, aWith);
    };
    // The lower date is 365 days before today and the upper one is today, so a range built from
    // both covers the past year.
    if (s.contains(QLatin1String("[MinDate")))
        replaceFixed(QStringLiteral("[Min"), 9, dateLiteral(QDate::currentDate().addDays(-365)));
    if (s.contains(QLatin1String("[MaxDate")))
        replaceFixed(QStringLiteral("[Max"), 9, dateLiteral(QDate::currentDate()));
    // Every bracket of a kind, up to and including its "]".
    const auto replaceBrackets = [&s](const QString &aStart, const QString &aWith) {
        for (qsizetype at = s.indexOf(aStart); at >= 0; at = s.indexOf(aStart, at + aWith.size())) {
            // A bracket that is never closed ends the pass and stays in the text as it is.
            const qsizetype end = s.indexOf(u']', at);
            if (end < 0)
                break;
            s.replace(at, end - at + 1, aWith);
        }
    };
    // Both values go in without quotes, so a text value needs them around the placeholder in the
    // SQL itself.
    replaceBrackets(QStringLiteral("[STR"), QStringLiteral("2001-01-01"));
    replaceBrackets(QStringLiteral("[NUM"), QStringLiteral("1"));
    s.replace(QLatin1String("[CurrentUser]"), QLatin1String(" 1 "));
    // The blank at the end of each kind keeps similar names apart: "[LU " matches neither
    // "[LUStatus " nor "[LUSTR". These stand for numbers, so "[BO Clients]" becomes " 1 ".
    for (const QString &kind : {QStringLiteral("[BO "), QStringLiteral("[EO "), QStringLiteral("[LUStatus "),
                                QStringLiteral("[LUTypes "), QStringLiteral("[LU ")})
        replaceBrackets(kind, QStringLiteral(" 1 "));
    replaceBrackets(QStringLiteral("[LUSTR"), QStringLiteral("test"));

    const QStringList indexes{QStringLiteral("%s"), QStringLiteral("%0:s"), QStringLiteral("%1:s"),
                              QStringLiteral("%2:s"), QStringLiteral("%3:s")};
    // Dates and timestamps come before the bare specifiers. "CAST('%s' AS Date)" becomes
    // "CAST('2014-01-01' AS DATE)" here; the later pass would put a blank between the quotes,
    // which is not a date.
    for (const QString &i : indexes) {
        s.replace(u'\'' + i + QStringLiteral("' AS Date"), QStringLiteral("'2014-01-01' AS DATE"),
                  Qt::CaseInsensitive);
        s.replace(u'\'' + i + QStringLiteral("' AS Timestamp"),
                  QStringLiteral("'2014-01-01 00:00' AS TIMESTAMP"), Qt::CaseInsensitive);
        s.replace(QStringLiteral("Date '") + i + u'\'', QStringLiteral("DATE '2014-01-01' "),
                  Qt::CaseInsensitive);
        s.replace(QStringLiteral("Timestamp '") + i + u'\'', QStringLiteral("TIMESTAMP '2014-01-01 00:00' "),
                  Qt::CaseInsensitive);
    }
    s.replace(QLatin1String("= '%s'"), QLatin1String("= '2014-01-01' "));
    s.replace(QLatin1String("= %s"), QLatin1String("= '2014-01-01' "));
    // The numeric list has to come before the general one, which would match the same place and
    // put texts there. "LinkID IN (%s)" also ends in "ID IN (%s)" and so gets the numbers 1, 2, 3.
    s.replace(QLatin1String("ID IN (%s)"), QLatin1String("ID IN (1, 2, 3) "));
    s.replace(QLatin1String(" IN (%s)"), QLatin1String(" IN ('test', 'something') "));
    // Any text specifier still left becomes a blank, and the numeric ones become 1.
    s.replace(QLatin1String("%s"), QLatin1String(" "));
    s.replace(QLatin1String("%d"), QLatin1String("1"));
    s.replace(QLatin1String("%f"), QLatin1String("1"));
    for (int n = 0; n <= 4; ++n) {
        // The first percent sign is literal and "%1" is replaced by the number, so n = 2 gives the
        // search text "%2:s".
        s.replace(QStringLiteral("%%1:s").arg(n), QStringLiteral(" "));
        s.replace(QStringLiteral("%%1:d").arg(n), QStringLiteral("1"));
        s.replace(QStringLiteral("%%1:f").arg(n), QStringLiteral("1"));
    }
    return s;
}

// Gives the SQL type name for a dataset field type. The length is used for the text types only,
// and a type that is not listed gives an empty string, which the caller has to expect.
QString TvqDBObject::ReturnFieldTypeAsString(TFieldType aFieldType, int aLength)
{
    switch (aFieldType) {
    case ftString:
    case ftFixedChar:
        return Format(QStringLiteral("VARCHAR(%d)"), {aLength});
    case ftSmallint:
    case ftInteger:
        return QStringLiteral("INTEGER");
    case ftBoolean:
        return QStringLiteral("BOOLEAN");
    case ftFloat:
        return QStringLiteral("FLOAT");
    case ftCurrency:
    case ftBCD:
        // Nineteen digits in all with four after the point leave fifteen before it.
        return QStringLiteral("DECIMAL(19, 4)");
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
    case ftDateTime:
        return QStringLiteral("TIMESTAMP");
    case ftBlob:
        return QStringLiteral("BLOB");
    case ftMemo:
        return QStringLiteral("CLOB");
    default:
        return QString();
    }
}

// Describes a table in four sections: fields, indexes, constraints and triggers, as HTML or as
// plain text. Without a connection, or when the view with the field texts is missing, the result
// is empty.
QString TvqDBObject::TableDefinition(const QString &aTableName, bool asHTML)
{
    // In plain text the headings are wrapped as SQL block comments and lines end with CR.
    const QString boldOn = asHTML ? QStringLiteral("<b>") : QStringLiteral(" /* ");
    const QString boldOff = asHTML ? QStringLiteral("</b>") : QStringLiteral(" */ ");
    const QString lineEnd = asHTML ? QStringLiteral("<br>") : QStringLiteral("\r");
    const QString separator = asHTML ? QStringLiteral("<hr>") : QStringLiteral("\r");
    AutoOpen();
    TEngineConnection *c = Connected() ? Connection() : nullptr;
    if (!c)
        return QString();
    QStringList columns;
    try {
        // The field texts come ready-made from a view, in a form such as "Name (VARCHAR<40>) [NN]"
        // for a required column.
        const TEngineResult r =
            c->Query(QStringLiteral(
                         "SELECT \"FieldDefinition\" FROM \"System_TableColumns\" WHERE \"TableName\" = :T"),
                     {{QStringLiteral("T"), aTableName}});
        for (const auto &row : r.Rows)
            columns << row.value(0).toString();
    } catch (const EEngineError &e) {
        // Only a missing view is handled here; any other engine error goes on to the caller.
        if (e.ErrorClass() != TEngineErrorClass::UnknownObject)
            throw;
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        // The view covers the current database and runs with the rights of whoever queries it. The
        // definition is not read again after the view is created, so the caller has to ask a
        // second time to get it.
        if (dialogs &&
            dialogs->SimpleCheck(QStringLiteral("Unable to return table definition, \"System_TableColumns\" "
                                                "View does not exist, create it now?")))
            ExecData(QStringLiteral(
                "CREATE OR REPLACE SQL SECURITY INVOKER VIEW \"System_TableColumns\" AS SELECT c.TABLE_NAME "
                "AS "
                "\"TableName\", CONCAT(c.COLUMN_NAME, ' (', UPPER(c.DATA_TYPE), "
                "CASE WHEN c.CHARACTER_MAXIMUM_LENGTH IS NOT NULL AND c.DATA_TYPE IN ('char', 'varchar', "
                "'binary', "
                "'varbinary') THEN CONCAT('<', c.CHARACTER_MAXIMUM_LENGTH, '>') "
                "WHEN c.NUMERIC_PRECISION IS NOT NULL AND c.DATA_TYPE = 'decimal' THEN CONCAT('<', "
                "c.NUMERIC_PRECISION, ', ', COALESCE(c.NUMERIC_SCALE, 0), '>') ELSE '' END, ')', "
                "IF(c.IS_NULLABLE = 'NO', ' [NN]', ''), "
                "IF(c.EXTRA LIKE '%auto_increment%', ' [Generated AUTO_INCREMENT]', ''), "
                "IF(c.IS_GENERATED = 'ALWAYS', CONCAT(' [Computed ', c.GENERATION_EXPRESSION, ']'), ''), "
                "IF(c.COLUMN_DEFAULT IS NULL OR c.COLUMN_DEFAULT = 'NULL', '', CONCAT(' DEFAULT ', "
                "c.COLUMN_DEFAULT)), "
                "IF(c.COLUMN_COMMENT = '', '', CONCAT(' DESCRIPTION ''', REPLACE(c.COLUMN_COMMENT, '''', "
                "''''''), "
                "''''))) AS \"FieldDefinition\" FROM information_schema.COLUMNS c WHERE c.TABLE_SCHEMA = "
                "DATABASE() "
                "ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION"));
        return QString();
    }
    // Definitions hold "<40>" lengths and the columns' own comments: text, never markup.
    const auto text = [asHTML](const QString &aText) { return asHTML ? HtmlEscape(aText) : aText; };
    // The markup is added around the escaped text and never passed through the escaping itself, or
    // the tags would show up as characters.
    QString result = boldOn + QStringLiteral("FIELD DEFINITIONS") + boldOff + lineEnd;
    for (const QString &column : std::as_const(columns))
        result += text(column) + lineEnd;

    TCatalog catalog(*c);
    result += separator + boldOn + QStringLiteral("INDEX DEFINITIONS") + boldOff + lineEnd;
    QString indexes;
    for (const TCatalogIndex &index : catalog.Indexes(aTableName)) {
        // The primary index is not listed, so a table with no other index is reported as having
        // none defined.
        if (index.Primary)
            continue;
        QStringList quoted;
        for (const QString &col : index.Columns)
            quoted << TEngineConnection::QuoteIdentifier(col);
        indexes += boldOn + text(index.Name) + boldOff + u' ' +
                   (index.Unique ? QStringLiteral("UNIQUE ") : QString()) + u'(' +
                   text(quoted.join(QStringLiteral(", "))) + u')' + lineEnd;
    }
    result += indexes.isEmpty() ? QStringLiteral("NO INDEXES DEFINED ") + lineEnd : indexes;

    result += separator + boldOn + QStringLiteral("CONSTRAINT DEFINITIONS") + boldOff + lineEnd;
    QString constraints;
    // The whole constraint text is escaped as one piece, and the line end is added after it.
    for (const TCatalogForeignKey &fk : catalog.ForeignKeys(aTableName))
        constraints +=
            text(QStringLiteral("CONSTRAINT ") + fk.Name + QStringLiteral(" FOREIGN KEY (") +
                 TEngineConnection::QuoteIdentifier(fk.EnforcingIndex) + u')' +
                 (fk.TargetTable.isEmpty() ? QString() : QStringLiteral(" REFERENCES ") + fk.TargetTable) +
                 QStringLiteral(" (\"ID\")")) +
            lineEnd;
    result += constraints.isEmpty() ? QStringLiteral("NO CONSTRAINTS DEFINED ") + lineEnd : constraints;

    result += separator + boldOn + QStringLiteral("TRIGGER DEFINITIONS") + boldOff + lineEnd;
    QString triggers;
    // The trigger body is escaped first and its line breaks are replaced afterwards, so the "<br>"
    // stays markup. CR LF is replaced before the single characters; otherwise one line break would
    // give two.
    for (const TCatalogTrigger &t : catalog.Triggers(aTableName))
        triggers += text(QStringLiteral("TRIGGER ") + TEngineConnection::QuoteIdentifier(t.Name) +
                         QStringLiteral(" (") + t.ActionTime.toUpper() + u' ' + t.ActionType.toUpper() +
                         QStringLiteral(") ON ") + t.TableName) +
                    lineEnd +
                    text(t.Definition)
                        .replace(QLatin1String("\r\n"), lineEnd)
                        .replace(u'\r', lineEnd)
                        .replace(u'\n', lineEnd) +
                    lineEnd;
    result += triggers.isEmpty() ? QStringLiteral("NO TRIGGERS DEFINED ") + lineEnd : triggers;
    return result;
}

// Keeps the old text of a record before it is overwritten. Nothing is reported to the caller: a
// missing "ChangeLog" table, a refusal and missing dialogs simply leave the log as it is.
void TvqDBObject::SavePriorVersionToChangeLog(const QString &aTextToSave, const QString &aLinkTable,
                                              int aLinkID)
{
    if (!TableExists(QStringLiteral("ChangeLog")))
        return;
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs || !dialogs->SimpleCheck(QStringLiteral("Save Prior version to System \"ChangeLog\"?")))
        return;
    TEngineConnection *c = Connection();
    try {
        // The row goes in with 0 as its "ID", and RETURNING gives back the number it is stored
        // under. The text is passed as a parameter, so quotes in it need no treatment.
        const TEngineResult r = c->Query(
            QStringLiteral(
                "INSERT INTO \"ChangeLog\" (\"ID\", \"LinkID\", \"LinkTable\", \"ObjectProperties\", "
                "\"AuthorID\") VALUES (0, :LinkID, :LinkTable, :ObjectProperties, :AuthorID) RETURNING "
                "\"ID\""),
            {{QStringLiteral("LinkID"), aLinkID},
             {QStringLiteral("LinkTable"), aLinkTable},
             {QStringLiteral("ObjectProperties"), aTextToSave},
             {QStringLiteral("AuthorID"), FAuthorID}});
        // The edit history refers to the new row by the returned number and names the table and ID
        // it belongs to: "Clients" and 12 give "Clients 12".
        TvqDBLog::LogEditHistory(QStringLiteral("ChangeLog"), aLinkTable + u' ' + QString::number(aLinkID),
                                 -1, r.Rows.value(0).value(0).toInt());
        ShowTimedMessage(QStringLiteral("Prior version backed up ... "));
    } catch (const std::exception &e) {
        // A failure is logged and not passed on, so the caller's own save can continue without the
        // backup.
        MessageLogSQLError(QStringLiteral("ChangeLog"), ExceptionMessage(e));
    }
}
