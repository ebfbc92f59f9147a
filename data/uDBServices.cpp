// The database object's answers about the catalog (tables, columns, type and status IDs, links)
// and its small services: the quick-search filter, record updates for triggers, pickers and
// calendar events taken into the diary.
#include "data/uDB.h"

#include "data/uActivityLog.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

namespace {

// WholeDatasetFilterString searches these types without regard to letter case. A type that neither
// this test nor the next accepts is left out of the filter.
bool IsTextField(TFieldType aType)
{
    return aType == ftString || aType == ftFixedChar || aType == ftMemo;
}

bool IsNumberOrDateField(TFieldType aType)
{
    return IsNumericFieldType(aType) || aType == ftDate || aType == ftDateTime;
}

} // namespace

// An empty list counts as not read yet, so the first call fills it, and a database without tables
// is asked again at each call. Without FTablesList the answer is an empty list.
QStringList TvqDBObject::TablesList()
{
    if (FTablesList && FTablesList->isEmpty())
        RefreshTablesList();
    return FTablesList ? *FTablesList : QStringList();
}

void TvqDBObject::RefreshTablesList()
{
    if (!FTablesList)
        return;
    AutoOpen();
    TEngineConnection *c = Connected() ? Connection() : nullptr;
    if (!c)
        return;
    try {
        // The names are gathered and sorted in a list of their own, and FTablesList takes them
        // only at the end. When the catalog query throws, the error is logged and the previous
        // names stay.
        QStringList names;
        for (const TCatalogTable &t : TCatalog(*c).Tables())
            names << t.Name;
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        *FTablesList = names;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Listing the tables failed: ") + ExceptionMessage(e));
    }
}

bool TvqDBObject::TableExists(const QString &aTableName, bool aRefreshList)
{
    // The connection is tested first, so asking about a table does not open a closed database,
    // which TablesList could do through AutoOpen. Without aRefreshList a table created since the
    // list was read may be missed.
    if (!Sess || !DBConnected)
        return false;
    if (aRefreshList)
        RefreshTablesList();
    return TablesList().contains(aTableName, Qt::CaseInsensitive);
}

QString TvqDBObject::TableNames()
{
    TStringList list(TablesList());
    return list.CommaText();
}

bool TvqDBObject::FieldExists(const QString &aTableName, const QString &aFieldName) const
{
    if (AppExiting)
        return false;
    // The blank in front and the comma behind give each name the same surroundings, so one search
    // covers the first, the middle and the last. In the list "ID", "TypeID" a search for ID finds
    // only the first name, as the ID inside TypeID has no quote before it. Letter case counts,
    // unlike in TableExists.
    return (u' ' + TableFields(aTableName) + u',')
        .contains(QStringLiteral(" \"") + aFieldName + QStringLiteral("\","));
}

namespace {

// Returns the ID of the first row whose name matches in any letter case. A null aQuery (no
// connection), a failed statement and an unknown name all give 0, and in each of these cases the
// user is shown aMessage with the name filled in.
int FindIDByName(TvqQuery *aQuery, const QString &aTable, const QString &aName, const QString &aMessage)
{
    int id = 0;
    bool found = false;
    if (aQuery) {
        try {
            aQuery->CloseUnprepare();
            aQuery->SetSQL(QStringLiteral("SELECT \"ID\" FROM %1 WHERE UPPER(\"Name\") = UPPER(:Name)")
                               .arg(TEngineConnection::QuoteIdentifier(aTable)));
            aQuery->ParamByName(QStringLiteral("Name"))->SetAsString(aName);
            aQuery->Open();
            if (!aQuery->IsEmpty()) {
                id = aQuery->Fields()[0]->AsInteger();
                found = true;
            }
        } catch (const std::exception &e) {
            MessageLogSQLError(aQuery->SQL(), ExceptionMessage(e));
        }
        aQuery->CloseUnprepare();
    }
    // The flag is kept apart from id, so a row whose ID is 0 brings no message.
    if (!found)
        ShowTimedMessage(Format(aMessage, {aName}));
    return id;
}

} // namespace

int TvqDBObject::FindTypeIDByName(const QString &aName)
{
    AutoOpen();
    return FindIDByName(
        Connected() ? FLocalQ.data() : nullptr, QStringLiteral("Types"), aName,
        QStringLiteral("Request for TypeID with the Name \"%s\" failed to give a result this \"Type "
                       "record\" should be added to the database."));
}

int TvqDBObject::FindStatusIDByName(const QString &aName)
{
    AutoOpen();
    return FindIDByName(
        Connected() ? FLocalQ.data() : nullptr, QStringLiteral("Status"), aName,
        QStringLiteral("Request for StatusID with the Name \"%s\" failed to give a result this "
                       "\"Status record\" should be added to the database."));
}

int TvqDBObject::CommentsCountForTable(const QString &aTableName)
{
    TvqQuery *q = ExecQ();
    q->CloseUnprepare();
    q->SetSQL(
        QStringLiteral("SELECT COUNT(*) FROM \"Comments\" WHERE UPPER(\"LinkTable\") = UPPER(:LinkTable) "
                       "AND \"Current\" = 1"));
    q->ParamByName(QStringLiteral("LinkTable"))->SetAsString(aTableName);
    try {
        q->Open();
    } catch (const std::exception &e) {
        MessageLogSQLError(q->SQL(), ExceptionMessage(e));
        return 0;
    }
    return q->DataPresent() ? q->Fields()[0]->AsInteger() : 0;
}

QString TvqDBObject::BOsAcceptingLinksList()
{
    if (TestedForLinks)
        return FBOsAcceptingLinksList;
    // Set before the question is asked, so an empty answer, or a database without the Links table,
    // is remembered too and not looked up again.
    TestedForLinks = true;
    FBOsAcceptingLinksList.clear();
    if (TableExists(QStringLiteral("Links"))) {
        TvqQuery *q = ExecQ();
        q->RefreshData(
            QStringLiteral(" SELECT GROUP_CONCAT(\"Name\" SEPARATOR ', ') FROM \"BusinessObjects\"\r "
                           "WHERE \"AcceptsLinks\" = true"));
        if (q->DataPresent())
            FBOsAcceptingLinksList = q->Fields()[0]->AsString();
        q->CloseUnprepare();
    }
    return FBOsAcceptingLinksList;
}

void TvqDBObject::AddLinksBetween(int aStartID, int aEndID, const QString &aStartTable,
                                  const QString &aEndTable)
{
    if (!TableExists(QStringLiteral("Links")))
        return;
    ExecData(QStringLiteral("INSERT INTO \"Links\" (\"StartID\", \"EndID\", \"StartTable\", \"EndTable\", "
                            "\"AuthorID\") VALUES (%1, %2, %3, %4, %5)")
                 .arg(aStartID)
                 .arg(aEndID)
                 .arg(QuotedSQLString(aStartTable), QuotedSQLString(aEndTable))
                 .arg(FAuthorID));
}

void TvqDBObject::ForceRecordUpdate(const QString &aTablename, int aID)
{
    // A name without a business object ends the call here, before the UPDATE as well, so the
    // triggers do not run for it.
    TvqBusinessObject *bo = BusinessObjectByName(aTablename);
    if (!bo)
        return;
    // Changes still open in the object's dataset for this very row are posted first, so the
    // triggers work on them and not on the older stored values. An edit of another row is left as
    // it is, and the UPDATE below runs in either case.
    if (TvqLiveQuery *q = bo->DatasetIfCreated();
        q && q->Active() && (q->State() == dsEdit || q->State() == dsInsert)) {
        TField *id = q->FindField(QStringLiteral("ID"));
        if (id && id->AsInteger() == aID)
            q->Post();
    }
    // An update that changes nothing still runs the row's update triggers; DateCreated stays as it was.
    ExecData(QStringLiteral("UPDATE %1 SET \"ID\" = \"ID\" WHERE \"ID\" = %2")
                 .arg(QuotedTableIdentifier(aTablename))
                 .arg(aID));
}

QString TvqDBObject::QuickSearchPattern(const QString &aText)
{
    QString pattern = aText;
    // The escape character itself is doubled first; done later, this would also double the = just
    // put before % and _. The text 5%_a=b becomes 5=%=_a==b, which LIKE with ESCAPE '=' matches
    // character for character.
    pattern.replace(u'=', QLatin1String("=="))
        .replace(u'%', QLatin1String("=%"))
        .replace(u'_', QLatin1String("=_"));
    // The text is quoted as an SQL literal and the outer quotes are cut off again, because the
    // result lands between the quotes of a LIKE pattern.
    const QString literal = QuotedSQLString(pattern);
    return literal.mid(1, literal.size() - 2);
}

QString TvqDBObject::WholeDatasetFilterString(TDataSet *aDataset, const QString &aFilterStr)
{
    // The conditions form a Format template in which %% becomes one percent sign and %0:s the
    // search text, the same argument for every column. For a text column and the filter 50% the
    // pattern comes out as '%50=%%', which finds 50% anywhere in the value.
    QString result;
    if (!aDataset)
        return result;
    for (TField *field : aDataset->Fields()) {
        if ((u' ' + field->FieldName()).contains(QLatin1String("FullName")))
            continue;
        // A "%" in a name is a character of the template, not a format marker.
        const QString name =
            TEngineConnection::QuoteIdentifier(field->FieldName()).replace(u'%', QLatin1String("%%"));
        // Numbers and dates are compared as the text the server casts them to, so 202 finds the
        // number 1202 as well as a date in 2024. Columns of other types add no condition.
        QString condition;
        if (IsTextField(field->DataType()))
            condition =
                QStringLiteral(" UPPER(") + name + QStringLiteral(")  LIKE UPPER('%%%0:s%%') ESCAPE '=' \r");
        else if (IsNumberOrDateField(field->DataType()))
            condition =
                QStringLiteral(" CAST(") + name + QStringLiteral(" AS CHAR) LIKE '%%%0:s%%' ESCAPE '=' \r");
        else
            continue;
        if (!result.isEmpty())
            result += QStringLiteral(" OR ");
        result += condition;
    }
    // Without a search text the template itself is returned, with its markers and doubled percent
    // signs, and must still go through Format before it is SQL.
    if (!aFilterStr.isEmpty())
        result = Format(result, {QuickSearchPattern(aFilterStr)});
    return result;
}

void TvqDBObject::FilterData(TDataSet *aDataset, const QString &aDefaultField)
{
    Q_UNUSED(aDefaultField);
    if (!aDataset)
        return;
    if (!DataSeam().DBServices.FilterDialog) {
        ShowMessageOrTrace(QStringLiteral("The filter dialog is not available"));
        return;
    }
    aDataset->DisableControls();
    try {
        DataSeam().DBServices.FilterDialog(*aDataset);
    } catch (...) {
        // DisableControls must be matched on the way out by an exception too, or the controls
        // bound to the dataset would stay frozen.
        aDataset->EnableControls();
        throw;
    }
    aDataset->EnableControls();
}

QString TvqDBObject::GetSQLScript()
{
    std::optional<QString> sql;
    if (DataSeam().DBServices.QueryBuilder)
        sql = DataSeam().DBServices.QueryBuilder(DatabaseName());
    else
        ShowMessageOrTrace(QStringLiteral("The query builder is not available"));
    if (!sql) {
        ShowTimedMessage(QStringLiteral("Nothing added"));
        return QString();
    }
    return *sql;
}

QString TvqDBObject::PickCommentsLinkedToTable(const QString &aTableName)
{
    const QString caption = Format(QStringLiteral("Select a \"Comment\" for the \"%s\" table"), {aTableName});
    if (DataSeam().DBServices.PickComment)
        return DataSeam().DBServices.PickComment(caption, aTableName).value_or(QString());
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return QString();
    // This picker offers only current comments of the table that are not linked to a record yet;
    // NULL and 0 both count as no link.
    const int id = dialogs->GetIDFromList(
        caption,
        QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Comments\" WHERE \"LinkTable\" = %1 AND "
                       "(\"LinkID\" IS NULL OR \"LinkID\" = 0) AND \"Current\" = 1 ORDER BY \"Name\"")
            .arg(QuotedSQLString(aTableName)));
    TEngineConnection *c = id > 0 && Connected() ? Connection() : nullptr;
    if (!c)
        return QString();
    // If the row has gone since the list was shown, value(0) gives an empty row and the result is
    // an empty string.
    return c
        ->Query(QStringLiteral("SELECT \"Memo\" FROM \"Comments\" WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), id}})
        .Rows.value(0)
        .value(0)
        .toString();
}

int TvqDBObject::PickTypesIDLinkedToTable(const QString &aLinkTable, const QString &aLinkField)
{
    const QString caption =
        Format(QStringLiteral("Select a \"%s\" for the \"%s\" table"), {aLinkField, aLinkTable});
    if (DataSeam().DBServices.PickType)
        return DataSeam().DBServices.PickType(caption, aLinkTable, aLinkField).value_or(0);
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return 0;
    // Both literals go in with one arg call, so a %2 inside the first one is not taken for a place
    // marker.
    const int id = dialogs->GetIDFromList(
        caption, QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Types\" WHERE \"LinkTable\" = %1 AND "
                                "\"LinkField\" = %2 ORDER BY \"Name\"")
                     .arg(QuotedSQLString(aLinkTable), QuotedSQLString(aLinkField)));
    return std::max(id, 0);
}

QString TvqDBObject::InsertExternalCalendarEventToDatabase(const QString &aFileName, bool aDontConfirm)
{
    // Without the communications layer's converter no calendar file can be read.
    const QList<TvqCalendarEvent> events = DataSeam().DBServices.CalendarEvents
                                               ? DataSeam().DBServices.CalendarEvents(aFileName)
                                               : QList<TvqCalendarEvent>();
    if (events.isEmpty())
        return QStringLiteral("File did not load correctly, or did not include any event details");
    // Only the first event of the file is taken. The reference points into events, which lives
    // until the method returns.
    const TvqCalendarEvent &event = events.first();
    if (!aDontConfirm) {
        // Where there are no dialogs nobody can agree, so nothing is inserted unless aDontConfirm
        // is set.
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        if (!dialogs ||
            !dialogs->SimpleCheck(Format(QStringLiteral("Add Event dated %s to %s to your diary?"),
                                         {DateTimeToStr(event.Start), DateTimeToStr(event.End)}))) {
            ShowTimedMessage(QStringLiteral("No events inserted ..."));
            return QStringLiteral("No events inserted.");
        }
    }
    AutoOpen();
    TEngineConnection *c = Connected() ? Connection() : nullptr;
    if (!c)
        return QStringLiteral("Not connected to database, unable to run query");
    // A failed insert throws out of this method, unlike the refusals above, which come back as
    // text in the result. RETURNING gives the new row's ID for the log entry below.
    const TEngineResult r = c->Query(
        QStringLiteral(
            " INSERT INTO \"Events\" (\"ID\", \"StaffID\", \"DateStart\", \"DateEnd\", \"Memo\") \r\n VALUES "
            "\r\n (0, :AuthorID, :ds, :de, :Memo) RETURNING \"ID\""),
        {{QStringLiteral("AuthorID"), FAuthorID},
         {QStringLiteral("ds"), event.Start},
         {QStringLiteral("de"), event.End},
         {QStringLiteral("Memo"), event.Summary + QStringLiteral("\r\n") + event.Description}});
    const int id = r.Rows.value(0).value(0).toInt();
    MessageLogEntry(
        QStringLiteral("Success"),
        Format(QStringLiteral("Calendar Event Information attached to this email has been added to your "
                              "Diary:<br>Date: %s."),
               {DateToStr(event.Start.date())}),
        Format(QStringLiteral("Events,%d"), {id}), HtmlEscapeLines(event.Summary));
    ShowTimedMessage(
        Format(QStringLiteral(
                   "Done: %d event(s) added to your calendar.\rDetails will be visible in your Message Log"),
               {1}));
    return event.Text;
}

void TvqDBObject::DownloadImageFromURLAndSaveToImages(const QString &aURL, int aLinkID,
                                                      const QString &aLinkTable)
{
    Q_UNUSED(aURL);
    Q_UNUSED(aLinkID);
    Q_UNUSED(aLinkTable);
    ShowMessageOrTrace(QStringLiteral("Not yet implemented"));
}

void TvqDBObject::ShowTestSelectionFormAndRunTests()
{
    if (DataSeam().DBServices.ShowTestSelection)
        DataSeam().DBServices.ShowTestSelection();
    else
        ShowMessageOrTrace(QStringLiteral("The framework self-test is not available"));
}
