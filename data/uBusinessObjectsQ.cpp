/*
 * Writes default SQL scripts for the table named in the current row, and handles the editing,
 * posting and testing of the scripts stored in that row. The generators read columns and foreign
 * keys from the Information tables and return text without changing anything; the record actions
 * further down put that text into the row's fields or show it to the user. Placeholders such as
 * %d, %s and %0:s are left in the generated scripts on purpose, to be filled when a script runs.
 * Opening the query attaches a change flag to the ViewScript field, and a post made while the flag
 * is set first offers to test the script.
 */
#include "data/uBusinessObjectsQ.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uSystemTables.h"
#include "data/uSystemTablesQ.h"
#include "data/uSystemTables_p.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QCryptographicHash>

using namespace SystemTablesDetail;

namespace {

// MariaDB's limit for the name of a table or view.
constexpr int MaxIdentifierLength = 64;

QString Ident(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// A view name within the server's limit; a longer one keeps its start and gets a short digest of
// the whole name, so two long names stay apart.
QString ViewName(const QString &aName)
{
    if (aName.size() <= MaxIdentifierLength)
        return aName;
    // The digest depends on nothing but the name, so generating the scripts again gives the same
    // view name again.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(aName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    // A name of 70 characters keeps its first 55, then come "_" and 8 hex digits, which makes
    // exactly 64.
    return aName.left(MaxIdentifierLength - 9) + u'_' + digest;
}

// "PeopleID" gives "People", a name without the ending comes back unchanged, and a bare "ID" gives
// an empty string. The test is case-sensitive.
QString StripID(const QString &aName)
{
    return aName.endsWith(QLatin1String("ID")) ? aName.left(aName.size() - 2) : aName;
}

TvqGlobalDialogs &Dialogs()
{
    return *GlobalDialogs();
}

// The ordinal order matters: the generated SELECT lists follow it, and so do the searches that
// take the first matching column.
const QString TableColumnsSQL =
    QStringLiteral(" SELECT Name FROM Information.TableColumns WHERE TableName = :TableName "
                   "ORDER BY OrdinalPos ");

} // namespace

TBusinessObjectsQ::TBusinessObjectsQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

// The table the generators work on. It is empty while the query is closed, when there is no Name
// field, or when the name is blank, so callers have to cope with an empty name.
QString TBusinessObjectsQ::RowName() const
{
    const TField *f = Active() ? FindField(QStringLiteral("Name")) : nullptr;
    return f ? f->AsString().trimmed() : QString();
}

// Worked out on the first call and then kept in FFirstLetter. A row without a name gets "T", so
// that an alias or a view name can still be formed.
QString TBusinessObjectsQ::FirstLetter()
{
    if (FFirstLetter.isEmpty()) {
        const QString name = RowName();
        FFirstLetter = name.isEmpty() ? QStringLiteral("T") : name.left(1);
    }
    return FFirstLetter;
}

// Asks the database on each call, which is why the generators keep the list in a local variable
// when they test several columns.
QStringList TBusinessObjectsQ::Columns(const QString &aTable)
{
    return FirstColumn(TableColumnsSQL, {{QStringLiteral("TableName"), aTable}});
}

// Picks the expression that stands for a record's name: FullName before Title before Name,
// whatever their order in the table. The result has a space on both sides so it can be joined into
// a statement; DefaultDiaryScript() trims it and recognises the ID fallback by its leading
// "CAST(".
QString TBusinessObjectsQ::NameColumn(const QString &aTable, const QString &aAlias)
{
    const QStringList columns = Columns(aTable);
    const QString prefix = aAlias.isEmpty() ? QString() : Ident(aAlias) + u'.';
    for (const QString &name : {QStringLiteral("FullName"), QStringLiteral("Title"), QStringLiteral("Name")})
        if (columns.contains(name))
            return name == QLatin1String("FullName") && aAlias.isEmpty() ? QStringLiteral(" FullName ")
                                                                         : u' ' + prefix + Ident(name) + u' ';
    // Every table has an ID; the cast gives it as text like the name columns.
    return QStringLiteral(" CAST(") + prefix + Ident(QStringLiteral("ID")) + QStringLiteral(" AS CHAR) ");
}

// The common head of the display and list scripts. It stops after the FROM clause, so the caller
// adds its own WHERE or ORDER BY.
QString TBusinessObjectsQ::ListBase(const QString &aTable)
{
    return QStringLiteral(" SELECT \r   ") + NameColumn(aTable) + QStringLiteral(" as \"Name\", ID ") +
           u'\r' + QStringLiteral(" FROM ") + QuotedTableIdentifier(aTable) + u' ' + u'\r';
}

QString TBusinessObjectsQ::DefaultDisplayScript()
{
    // The %d remains in the stored script and takes the ID of the record to display.
    return ListBase(RowName()) + QStringLiteral(" WHERE ID = %d ");
}

QString TBusinessObjectsQ::DefaultListScript()
{
    // Name here is the alias given by ListBase(), so the order also works for a table whose name
    // column is FullName or Title.
    return ListBase(RowName()) + QStringLiteral(" ORDER BY Name ");
}

// Selects the table's own columns and joins each table that a foreign key points to, so a
// condition added later can also use the joined tables. The text ends in %s, the place for that
// condition.
QString TBusinessObjectsQ::DefaultViewScript()
{
    const QString table = RowName();
    // Collects the aliases already given out. The table's own alias is taken first, so the joins
    // have to work around it and not the other way round.
    QStringList used;
    const QString alias = UniqueAlias(FirstLetter(), used);
    const QString a = Ident(alias);
    const QStringList columns = Columns(table);
    QString select;
    // The comma is left out after the last column: three columns get two commas.
    for (int i = 0; i < columns.size(); ++i)
        select += QStringLiteral("    ") + a + u'.' + Ident(columns[i]) +
                  (i < columns.size() - 1 ? QStringLiteral(", \r") : QStringLiteral("\r"));
    QString joins;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT Name, TargetTable  FROM Information.Constraints WHERE TableName = :TableName "
                       " AND NOT TargetTable is NULL ORDER BY Name "),
        {{QStringLiteral("TableName"), table}});
    // When the constraints could not be opened, the script is simply made without joins.
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString target = rows->FieldByName(QStringLiteral("TargetTable"))->AsString();
            // Two keys to one table, or tables that start alike, each get an alias of their own.
            const QString j = Ident(UniqueAlias(target.left(2), used));
            // A left join keeps records whose key is empty; an inner join would drop them from the
            // view.
            joins += QStringLiteral("  LEFT JOIN ") + QuotedTableIdentifier(target) + u' ' + j +
                     QStringLiteral(" ON ") + j + QStringLiteral(".ID = ") + a + u'.' +
                     Ident(rows->FieldByName(QStringLiteral("Name"))->AsString()) + QStringLiteral(" \r");
        }
    return QStringLiteral(" SELECT \r") + select + QStringLiteral(" \r  FROM ") +
           QuotedTableIdentifier(table) + u' ' + a + u'\r' + joins + u'\r' + QStringLiteral("%s");
}

// Builds a SELECT with a fixed set of result columns, such as Tablename, Title, DateStart and
// DateEnd, whatever the table itself offers. Missing columns are replaced by constants or by other
// columns, so diary scripts of different tables have the same shape.
QString TBusinessObjectsQ::DefaultDiaryScript()
{
    const QString table = RowName();
    const QStringList columns = Columns(table);
    QStringList used;
    const QString l = Ident(UniqueAlias(FirstLetter(), used));
    const auto column = [&](const QString &aName) { return l + u'.' + Ident(aName); };
    // The script is made from the columns the table has: a start, an end when there is one, the
    // memo and the completed flag where they exist.
    QString start = QStringLiteral("DateCreated");
    // The first name in this list that the table has is used: with both DateDone and DateDue
    // present it is DateDone. With none of them, DateCreated stays.
    for (const QString &name : {QStringLiteral("DateStart"), QStringLiteral("DateDone"),
                                QStringLiteral("DateDue"), QStringLiteral("DateWanted")})
        if (columns.contains(name)) {
            start = name;
            break;
        }
    // Without a DateEnd column the event starts and ends at the same moment.
    const QString end = columns.contains(QStringLiteral("DateEnd")) ? QStringLiteral("DateEnd") : start;
    const bool memo = columns.contains(QStringLiteral("Memo"));
    QString title = NameColumn(table, FirstLetter()).trimmed();
    // A table without a name column is titled by its memo rather than by its ID.
    if (title.startsWith(QLatin1String("CAST(")) && memo)
        title = QStringLiteral("LEFT(") + column(QStringLiteral("Memo")) + QStringLiteral(", 80)");
    QString script = QStringLiteral("SELECT \r  ") + l + QStringLiteral(".ID, \r  CAST(") +
                     QuotedSQLString(table) + QStringLiteral(" AS CHAR(40)) as Tablename, \r  ") + title +
                     QStringLiteral(" as Title, \r  ");
    // An empty memo and a table without a memo column give the same text, so the Memo column of
    // the result is never NULL.
    script += memo ? QStringLiteral("COALESCE(") + column(QStringLiteral("Memo")) +
                         QStringLiteral(", '--no subject--') as Memo, \r")
                   : QStringLiteral("'--no subject--' as Memo, \r");
    // The Complete flag becomes ReadOnly, so a finished record is reported as read-only; a table
    // without that column always reports False.
    script +=
        QStringLiteral("  CAST(") + column(start) + QStringLiteral(" as DATETIME) as DateStart, \r  CAST(") +
        column(end) + QStringLiteral(" as DATETIME) as DateEnd, \r  True as ExecData, \r '' as Hint, \r") +
        QStringLiteral("  1 as StateID, \r  ") +
        (columns.contains(QStringLiteral("Complete")) ? column(QStringLiteral("Complete"))
                                                      : QStringLiteral("False")) +
        QStringLiteral(" as ReadOnly \r\rFROM ") + QuotedTableIdentifier(table) + u' ' + l + u' ' + u'\r';
    // The join is added only for a table that has a PeopleID, and being a left join it keeps
    // events that have no person.
    if (columns.contains(QStringLiteral("PeopleID"))) {
        // The people joined need an alias the table's own does not take ("People P" beside "P...").
        const QString p = Ident(UniqueAlias(QStringLiteral("P"), used));
        script += QStringLiteral("  LEFT JOIN People ") + p + QStringLiteral(" ON ") + p +
                  QStringLiteral(".ID = ") + l + QStringLiteral(".PeopleID \r");
    }
    // The diary's first date comes first (%0:s), its last second (%1:s); an event that started
    // before the first day and has not yet ended shows too.
    return script + QStringLiteral("\rWHERE ") + column(start) +
           QStringLiteral(" < CAST('%1:s' AS DATETIME)\rAND  COALESCE(") + column(end) +
           QStringLiteral(", ") + column(start) + QStringLiteral(") >= CAST('%0:s' AS DATETIME)");
}

// Returns a script of INSERT statements for the Searches table and runs none of them. Which
// searches appear depends on the columns and foreign keys of the table aName. Bracketed parts such
// as [MinDate] or [BO People] are stored as they stand, as places for the values of a search.
QString TBusinessObjectsQ::DefaultSearchesScript(const QString &aName)
{
    QString script = Format(QStringLiteral("    /**** DEFAULT SEARCHES FOR %s ****/\r\r"), {aName});
    const auto add = [&](const QString &aTitle, const QString &aWhere) {
        // The condition is stored as a string literal, so its own quotes, as in '%[STR ]%', must
        // go through QuotedSQLString(). Each statement ends in "!", as in the view script.
        script += QStringLiteral(
                      " INSERT INTO Searches (Name, SQLStr, Application, LinkTable, AuthorID) \r VALUES (") +
                  QuotedSQLString(aTitle) + QStringLiteral(", ") + QuotedSQLString(aWhere) +
                  QStringLiteral(", 'General', ") + QuotedSQLString(aName) + QStringLiteral(", 1)! ") +
                  u'\r' + u'\r';
    };
    const TEngineParams table{{QStringLiteral("TableName"), aName}};
    const QStringList columns = FirstColumn(TableColumnsSQL, table);

    // An empty condition leaves the view unfiltered.
    add(QStringLiteral("All Records"), QString());
    // Finds records through EditHistory, where LogEditHistory() stores the record's ID as LinkID
    // and its table as LinkTable; the table itself needs no date column for this.
    add(QStringLiteral("Search Date Edited"),
        QStringLiteral(
            "WHERE ID IN \r  ( SELECT LinkID FROM EditHistory \r   WHERE DateCreated >= DATE [MinDate] "
            "\r   AND DATE(DateCreated) <= DATE [MaxDate] \r   AND UPPER(LinkTable) = UPPER(") +
            QuotedSQLString(aName) + QStringLiteral(") ) "));
    // Asks for the columns by type and not by name, in table order; just the first one gets a
    // search.
    const QStringList dates =
        FirstColumn(QStringLiteral(" SELECT Name FROM Information.TableColumns WHERE TableName = :TableName "
                                   " AND Type IN ('Date', 'Timestamp') ORDER BY OrdinalPos "),
                    table);
    // A time of day on the last date is still within the range (the last date is compared as a date:
    // the day after the empty picker's 9999-12-31 is out of range).
    if (!dates.isEmpty())
        add(QStringLiteral("Search \"") + dates.first() + u'"',
            QStringLiteral("WHERE ") + Ident(dates.first()) +
                QStringLiteral(" >= DATE [MinDate] \r AND DATE(") + Ident(dates.first()) +
                QStringLiteral(") <= DATE [MaxDate] "));
    if (columns.contains(QStringLiteral("Current")))
        add(QStringLiteral("Current Only"), QStringLiteral("WHERE \"Current\" = true "));
    if (columns.contains(QStringLiteral("Complete")))
        add(QStringLiteral("Not Complete"), QStringLiteral("WHERE Complete = false "));
    // One name search is enough: whichever of FullName and Name comes first in the table is taken
    // and the loop ends.
    for (const QString &c : columns)
        if (c == QLatin1String("FullName") || c == QLatin1String("Name")) {
            add(QStringLiteral("Search ") + c,
                QStringLiteral("WHERE UPPER(") + Ident(c) + QStringLiteral(") LIKE UPPER('%[STR ]%') "));
            break;
        }
    // Each remaining key gets a search that picks a record: PeopleID gives "Pick People" with the
    // condition PeopleID = [BO People]. The table's own ID is no key to another table, StatusID
    // has its own search below, and names ending in TypeID are left to the lookup of types.
    for (const QString &c : columns)
        if (c.endsWith(QLatin1String("ID")) && c != QLatin1String("ID") && c != QLatin1String("StatusID") &&
            !c.endsWith(QLatin1String("TypeID"))) {
            const QString t = StripID(c);
            add(QStringLiteral("Pick ") + t,
                QStringLiteral("WHERE ") + Ident(c) + QStringLiteral(" = [BO ") + t + QStringLiteral("] "));
        }
    if (columns.contains(QStringLiteral("StatusID")))
        add(QStringLiteral("Pick Record StatusID"),
            QStringLiteral("WHERE StatusID = [LUStatus ") + aName + QStringLiteral("] "));
    // Type columns are found by the table their foreign key points to. For a table Orders, a
    // column OrderTypeID gives "Pick OrderType" with [LUTypes OrderType Orders].
    const QStringList typed =
        FirstColumn(QStringLiteral(" SELECT Name FROM Information.Constraints WHERE TableName = :TableName "
                                   " AND TargetTable = 'Types' ORDER BY Name "),
                    table);
    for (const QString &c : typed) {
        const QString n = StripID(c);
        add(QStringLiteral("Pick ") + n, QStringLiteral("WHERE ") + Ident(c) +
                                             QStringLiteral(" = [LUTypes ") + n + u' ' + aName +
                                             QStringLiteral("] "));
    }
    return script;
}

// Returns a script of CREATE VIEW statements that total the table's Decimal and Float columns,
// grouped by each key and by the week and month of each date. Nothing is created here.
QString TBusinessObjectsQ::DefaultViewsScript()
{
    const QString table = RowName();
    QString script =
        Format(QStringLiteral("    /*****  VIEW SCRIPTS FOR : %s   *****/"), {table}) + u'\r' + u'\r';
    const TEngineParams params{{QStringLiteral("TableName"), table}};
    const QStringList sums =
        FirstColumn(QStringLiteral(" SELECT Name FROM Information.TableColumns WHERE TableName = :TableName "
                                   " AND Type IN ('Decimal', 'Float') ORDER BY OrdinalPos "),
                    params);
    // With nothing to add up there can be no views, so the script is just its heading. The return
    // also guarantees that sumLines is not empty when it is shortened below.
    if (sums.isEmpty())
        return script;
    QString sumLines;
    for (const QString &c : sums)
        sumLines += QStringLiteral("  SUM(") + Ident(c) + QStringLiteral(") as ") +
                    Ident(QStringLiteral("Sum") + c) + QStringLiteral(",\r");
    // Each line ends in a comma and a carriage return; these two characters must go after the last
    // sum, because FROM follows it.
    sumLines.chop(2);
    // Makes one view from a name, the selected group column and the GROUP BY expression. The last
    // two are passed separately because the week and month views give their expression an alias,
    // which GROUP BY must not contain.
    const auto view = [&](const QString &aName, const QString &aGroupColumn, const QString &aGroupBy) {
        return QStringLiteral("CREATE VIEW ") + Ident(ViewName(FirstLetter() + u'_' + aName)) +
               QStringLiteral(" AS SELECT \r  ") + aGroupColumn + QStringLiteral(",\r") + sumLines + u'\r' +
               QStringLiteral("FROM ") + QuotedTableIdentifier(table) + u'\r' + QStringLiteral("GROUP BY ") +
               aGroupBy + u'!' + u'\r' + u'\r';
    };
    const QStringList columns = Columns(table);
    // One view for each key other than the table's own ID, where each group would be a single
    // record. In a table Orders, PeopleID gives the view O_People.
    for (const QString &k : columns)
        if (k.endsWith(QLatin1String("ID")) && k != QLatin1String("ID"))
            script += view(StripID(k), Ident(k), Ident(k));
    // Two views for each date column: DateStart in a table Orders gives O_WeekSumDateStart and
    // O_MonthSumDateStart.
    for (const QString &d : columns)
        if (d.startsWith(QLatin1String("Date")) && d != QLatin1String("DateCreated")) {
            const QString week = QStringLiteral("YearWeek(") + Ident(d) + u')';
            const QString month = QStringLiteral("YearMonth(") + Ident(d) + u')';
            script += view(QStringLiteral("WeekSum") + d, week + QStringLiteral(" as YearWeek"), week);
            script += view(QStringLiteral("MonthSum") + d, month + QStringLiteral(" as YearMonth"), month);
        }
    return script;
}

// ---- handlers

void TBusinessObjectsQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    // Attached on each opening, since the field is looked up in the result just opened. The
    // handler does no more than note the change; the questions wait until the post.
    if (TField *f = FindField(QStringLiteral("ViewScript")))
        f->OnChange = [this](TField &) { ViewScriptChanged = true; };
    // Set after the base class has finished opening, so nothing done during loading counts as an
    // edit by the user.
    ViewScriptChanged = false;
}

void TBusinessObjectsQ::OnBeforeEdit()
{
    TvqLiveQuery::OnBeforeEdit();
    // Runs after the base handler, so the model is not told when that handler refuses the edit by
    // throwing.
    if (OnEditSyncModel)
        OnEditSyncModel(*this);
}

void TBusinessObjectsQ::OnAfterPost()
{
    TvqLiveQuery::OnAfterPost();
    // The registry's object keeps the script it read at the start; a posted change is taken now.
    if (TvqBusinessObject *bo = BusinessObjectByName(RowName()))
        if (const TField *f = FindField(QStringLiteral("DiaryScript"));
            f && bo->OwnDiaryScript() != f->AsString()) {
            // Reached only when the posted script differs from the one held in memory, so posting
            // another field does not make the diaries refresh.
            bo->SetDiaryScript(f->AsString());
            if (DataSeam().DiaryScriptsChanged)
                DataSeam().DiaryScriptsChanged();
        }
    // Told after the registry's object has been updated, so the receiver already finds the new
    // diary script there.
    if (OnPostSyncModel)
        OnPostSyncModel(*this);
}

// Offers follow-up work when the view script was edited: clearing what the searches have stored
// about its fields, and a trial run. A script that fails the single test is reported in the
// message log and the post still goes on, so a half-finished script can be saved.
void TBusinessObjectsQ::OnBeforePost()
{
    TvqLiveQuery::OnBeforePost();
    if (!ViewScriptChanged)
        return;
    const QString table = RowName();
    const QString view = FieldByName(QStringLiteral("ViewScript"))->AsString();
    if (Dialogs().SimpleCheck(QStringLiteral("ViewScript changed, ObjectProperties of \"Searches\" for this "
                                             "entity be invalid if field-names are added, "
                                             "or changd. \rUpdate ObjectProperties of Searches?"))) {
        ExecSQLFmt(QStringLiteral(" UPDATE Searches SET ObjectProperties = ''  WHERE LinkTable = '%s' "),
                   {table});
        ShowTimedMessage(QStringLiteral("Searches ObjectProperties updated"));
    }
    const QStringList choices{QStringLiteral("Exit with no action"), QStringLiteral("Just test once"),
                              QStringLiteral("Test ALL Searches")};
    switch (Dialogs().SelectItemFromList(choices, 1, QStringLiteral("Please pick one of the following"))) {
    case 1: {
        // Fills the script's %s with a blank, so the test runs without any condition.
        const QString sql = FormatSQL(view, {QStringLiteral(" ")});
        TvqQuery *q = ExecQ();
        bool opened = false;
        try {
            // The query is closed before it gets new SQL, and again after the test whether that
            // succeeded or failed.
            q->CloseUnprepare();
            q->SetSQL(sql);
            q->Open();
            // Remembered now, because the query is closed before the result is reported.
            opened = q->Active();
        } catch (const std::exception &e) {
            MessageLogSQLError(sql, ExceptionMessage(e), true, true);
        }
        q->CloseUnprepare();
        if (opened) {
            ShowTimedMessage(QStringLiteral("ViewScript run once, successfully"));
            MessageLogEntry(QStringLiteral("Success"), QStringLiteral("ViewScript run once, successfully"),
                            QString(), view);
        }
        break;
    }
    // A handler set in the seam takes the place of TestSearchesOfTable().
    case 2:
        if (DataSeam().SystemTables.TestSearches)
            DataSeam().SystemTables.TestSearches(table, view);
        else
            TestSearchesOfTable(table, view);
        break;
    // Takes the first entry of the list and any answer outside it.
    default:
        ShowTimedMessage(QStringLiteral("View Script not Tested"));
        break;
    }
}

// ---- record actions

void TBusinessObjectsQ::EnsureEditing()
{
    // A newly inserted row can already be written to and stays in its insert state.
    if (State() != dsEdit && State() != dsInsert)
        StartEditing();
}

// Writes the script when the field is blank or the user agrees to lose its content; the order of
// the test means a blank field raises no question. The row must already be in edit or insert
// state, so callers run EnsureEditing() first.
void TBusinessObjectsQ::SetScript(const QString &aFieldName, const QString &aScript,
                                  const QString &aOverwriteQuestion)
{
    TField *f = FieldByName(aFieldName);
    if (f->AsString().trimmed().isEmpty() || Dialogs().SimpleCheck(aOverwriteQuestion))
        f->SetAsString(aScript);
}

void TBusinessObjectsQ::Add_Status_Records()
{
    const QString table = RowName();
    TvqBusinessObject *bo = BusinessObjectByName(table);
    // The field list comes from the loaded business object, so a table whose object is not loaded
    // gets this message too.
    if (!bo || !bo->FieldsList().contains(QLatin1String("StatusID"))) {
        Tell(Format(QStringLiteral("Table \"%s\" does not have a \"StatusID\" field, cannot add records"),
                    {table}));
        return;
    }
    if (DataSeam().SystemTables.TableEditor)
        DataSeam().SystemTables.TableEditor(QStringLiteral("Status"), table);
    else
        Tell(QStringLiteral("The Status editor is not available"));
}

void TBusinessObjectsQ::Add_Types_Records()
{
    if (DataSeam().SystemTables.TableEditor)
        DataSeam().SystemTables.TableEditor(QStringLiteral("Types"), RowName());
    else
        Tell(QStringLiteral("The Types editor is not available"));
}

// Fills the row's script fields and leaves the posting to the user. A changed ViewScript therefore
// brings up the questions of OnBeforePost() later, at the post.
void TBusinessObjectsQ::Generate_Default_Scripts()
{
    if (!Active() ||
        !Dialogs().SimpleCheck(QStringLiteral(
            "System will auto-generate View, List and Display Scripts for this object, Continue?")))
        return;
    // Comes after the confirmation, so a refusal leaves the row untouched, and before the first
    // SetScript(), which writes to a field.
    EnsureEditing();
    SetScript(QStringLiteral("DisplayScript"), DefaultDisplayScript(),
              QStringLiteral("DisplayScript has been edited, overwrite?"));
    SetScript(QStringLiteral("ListScript"), DefaultListScript(),
              QStringLiteral("ListScript has been edited, overwrite?"));
    SetScript(QStringLiteral("ViewScript"), DefaultViewScript(),
              QStringLiteral("ViewScript has been edited, overwrite?"));
    // This one question covers both cases: a yes replaces an existing diary script without asking
    // again, unlike Generate_Default_Diary_Script().
    if (Dialogs().SimpleCheck(QStringLiteral("Add Default Diary Script?")))
        FieldByName(QStringLiteral("DiaryScript"))->SetAsString(DefaultDiaryScript());
    SetModified(true);
}

// Shows the INSERT statements without running them, so the Searches table does not change here.
void TBusinessObjectsQ::Generate_Default_Searches()
{
    ShowScript(QStringLiteral("Default Searches"), DefaultSearchesScript(RowName()));
}

void TBusinessObjectsQ::Generate_Default_Database_Views()
{
    ShowScript(QStringLiteral("Default Database Views"), DefaultViewsScript());
}

// Follows the same steps as Generate_Default_Scripts() for the diary script alone, and asks a
// second time when the field already has text.
void TBusinessObjectsQ::Generate_Default_Diary_Script()
{
    if (!Active() || !Dialogs().SimpleCheck(
                         QStringLiteral("System will auto-generate Diary Script for this object, Continue?")))
        return;
    EnsureEditing();
    SetScript(QStringLiteral("DiaryScript"), DefaultDiaryScript(),
              QStringLiteral("DiaryScript has been edited, overwrite?"));
    SetModified(true);
}

void TBusinessObjectsQ::List_Business_Object_Contents()
{
    TvqBusinessObject *bo = BusinessObjectByName(RowName());
    Tell(bo ? bo->ListContents() : QString());
}

void TBusinessObjectsQ::Reverse_Engineer_Business_Object_To_SQL()
{
    if (!ConfirmExport())
        return;
    const QString sql = DBObject()->ReverseEngineerBusinessObjectToSQL(RowName());
    if (!sql.isEmpty())
        AddSQLToEditor(sql);
}

// Opens the business object on the record with the highest ID. When there is none, it offers to
// start a new one, and a refusal leaves everything as it was.
void TBusinessObjectsQ::Show_Edit_Form()
{
    const QString table = RowName();
    TvqBusinessObject *bo = BusinessObjectByName(table);
    if (!bo) {
        Tell(Format(QStringLiteral("Business Object \"%s\" is not loaded"), {table}));
        return;
    }
    // A table whose only record has the ID 1 has a record to show too.
    const int maxID = DBObject()->MaxID(table);
    if (maxID > 0)
        bo->SetID(maxID);
    else if (Dialogs().SimpleCheck(
                 QStringLiteral("No records have yet been added to this data-table, add one now?")))
        bo->Insert();
}

// Puts the scripts of the loaded business object into one text, followed by the definition taken
// from the database. Without a loaded object the headings still appear with nothing under them,
// and the definition is still asked for.
void TBusinessObjectsQ::Show_All_SQL_Scripts()
{
    const QString table = RowName();
    TvqBusinessObject *bo = BusinessObjectByName(table);
    const auto block = [](const QString &aHeading, const QString &aScript) {
        return aHeading + u'\r' + aScript + u'\r';
    };
    QString text = QStringLiteral("---------------- CREATE SCRIPT --------------------------\r") + u'\r' +
                   (bo ? bo->CreateScript() : QString()) + u'\r';
    text += block(QStringLiteral("---------------- VIEW SCRIPT ----------------------------"),
                  bo ? bo->ViewScript() : QString());
    text += block(QStringLiteral("---------------- LIST SCRIPT --------------------------"),
                  bo ? bo->ListScript() : QString());
    text += block(QStringLiteral("---------------- DISPLAY SCRIPT -------------------------"),
                  bo ? bo->DisplayScript() : QString());
    text += block(QStringLiteral("---------------- DIARY SCRIPT ---------------------------"),
                  bo ? bo->DiaryScript() : QString());
    text += block(QStringLiteral("---------------- SUMMARY SCRIPT -------------------------"),
                  bo ? bo->SummaryScript() : QString());
    text += block(QStringLiteral("---------------- DB DEFINITION --------------------------"),
                  DBObject()->TableDefinition(table, false));
    ShowScript(table, text);
}

// Runs the scripts stored in the current row one after another and writes the results to the
// message log. A failing script does not stop the run; it is counted, and the last entry gives the
// totals.
void TBusinessObjectsQ::Test_All_SQL_Scripts()
{
    const QString name = RowName();
    if (name.isEmpty()) {
        Tell(QStringLiteral("Business Object does not yet have a \"name\" field, cannot run tests"));
        return;
    }
    const int id = GetID();
    struct TScript
    {
        // Missing is the note logged when the script is absent. It is left empty for the view
        // script to mark that its absence is logged as an error.
        QString Field, Missing;
    };
    const QList<TScript> scripts{
        {QStringLiteral("DisplayScript"), QStringLiteral("No Display script present for %s")},
        {QStringLiteral("ListScript"), QStringLiteral("No List script present for %s")},
        {QStringLiteral("ViewScript"), QString()},
        {QStringLiteral("SummaryScript"), QStringLiteral("No Summary script present for %s")},
        {QStringLiteral("DiaryScript"), QStringLiteral("No Diary script present for %s")}};
    int tested = 0;
    int errors = 0;
    for (const TScript &s : scripts) {
        const TField *f = FindField(s.Field);
        const QString script = f ? f->AsString() : QString();
        // A field counts as holding a script when it contains "SELECT" in capitals; anything else
        // is treated as absent and is not run.
        if ((u' ' + script).contains(QLatin1String("SELECT"))) {
            ++tested;
            if (!ExecQ()->TestFrameworkSQL(
                    id, name, QStringLiteral("BusinessObjects"),
                    QStringLiteral("Business Objects \"") + s.Field + QStringLiteral("\" for"), script))
                ++errors;
        } else if (s.Missing.isEmpty()) {
            // Logged as an error, but it adds to neither total, because no script was run.
            MessageLogEntry(QStringLiteral("Error"),
                            Format(QStringLiteral("No View script present for %s."), {name}), QString(),
                            QStringLiteral("Framework cannot function without a View Script."));
        } else {
            MessageLogEntry(QString(), Format(s.Missing, {name}));
        }
    }
    const QStringList searches = FirstColumn(
        QStringLiteral(
            " SELECT Name FROM Searches WHERE UPPER(LinkTable) = UPPER(:TableName) ORDER BY Name "),
        {{QStringLiteral("TableName"), name}});
    if (!searches.isEmpty()) {
        // The message is HTML, so a name such as "A<B" must become "A&lt;B". The line breaks are
        // added after the escaping and so keep working as tags.
        QStringList escaped;
        for (const QString &s : searches)
            escaped << HtmlEscape(s);
        MessageLogEntry(QStringLiteral("Success"),
                        Format(QStringLiteral("Searches present for Business Object: <br>\"%s\""),
                               {escaped.join(QStringLiteral("<br>"))}));
    } else {
        MessageLogEntry(
            QStringLiteral("Error"),
            QStringLiteral("NO \"SEARCHES\" found, please add at least one, so users can view data for this "
                           "Business Object."));
    }
    // The list holds five scripts, so more than four errors means that each of them was present
    // and failed; one to four are logged as an ordinary error.
    if (errors > 4)
        MessageLogEntry(
            QStringLiteral("MajorError"),
            Format(QStringLiteral("Tested %d Business Object Scripts with %d Errors"), {tested, errors}));
    else if (errors > 0)
        MessageLogEntry(
            QStringLiteral("Error"),
            Format(QStringLiteral("Tested %d Business Object Scripts with %d Errors"), {tested, errors}));
    else
        MessageLogEntry(QStringLiteral("Success"),
                        Format(QStringLiteral("Tested %d Business Object Scripts with no Errors"), {tested}));
}
