/*
 * Checks a database and the application built on it by running the SQL kept in its metadata
 * tables, opening forms and grids, and writing each outcome to the message log. DBTester hands out
 * one shared tester, whose selection form starts RunSystemTests; that method builds the list
 * slBOsToTest, calls the ticked test groups one after another, then drops the list and clears the
 * TestingUnderway flag. Several groups read that list, and TestRoutines overwrites it with routine
 * names, so the groups that need business object names run before it. Most statements go through
 * the helper Testing, whose false result the callers add to an error count. TestSearches,
 * TestAllResources, ShowAllResources and TestAllViews can ask before they start, which
 * RunSystemTests switches off by passing false.
 */
#include "tools/uDBTester.h"

#include "controls/uInputForms.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "forms/uApplicationForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "platform/rtl/SqlLexer.h"
#include "tools/frmDBManagementUtility.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QSet>
#include <QTime>

namespace {

// aLink is a "Table,ID" text such as "Resources,12" that names the record behind the message.
// aHidden carries extra detail, as in ShowAllResources, which passes the failing statement there.
// Both texts go into HTML, so callers escape names and error texts before they build aText.
void Log(const QString &aClass, const QString &aText, const QString &aLink = QString(),
         const QString &aHidden = QString())
{
    MessageLogEntry(aClass, aText, aLink, aHidden);
}
void LogText(const QString &aText)
{
    MessageLogEntry(QString(), aText);
}

// With no dialogs object the answer is no, so a caller that asks first gives up instead of running
// unasked.
bool Ask(const QString &aQuestion)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d && d->SimpleCheck(aQuestion);
}

// A field the row set lacks gives an empty text, the same result as an empty value, so a misspelt
// field name shows up as missing data and not as an error.
QString Str(const TDataSet &aRows, const QString &aField)
{
    const TField *f = aRows.FindField(aField);
    return f ? f->AsString() : QString();
}
// A missing field gives 0, which callers cannot tell from a stored 0.
int Int(const TDataSet &aRows, const QString &aField)
{
    const TField *f = aRows.FindField(aField);
    return f ? f->AsInteger() : 0;
}

// The first column of every row.
QStringList FirstColumn(const QString &aSQL, const TEngineParams &aParams = {})
{
    // A result that is not active or has no columns gives an empty list. Callers such as
    // TestDataLinkages take an empty list as "nothing found", so a query that returned no result
    // set reads the same as one without rows.
    QStringList out;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(aSQL, aParams);
    if (rows->Active() && rows->FieldCount() > 0)
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->Fields()[0]->AsString();
    return out;
}

// A list of names as the paragraphs show them.
QString Listed(const QStringList &aNames)
{
    return aNames.join(QStringLiteral(", <br>"));
}

// Takes the table first, while TestFrameworkSQL takes the ID first, so mind the order when calling
// either directly. True means the statement passed; callers count an error on false. An ID of 0 is
// passed for items that have no record of their own, such as views and internal texts.
bool Testing(const QString &aTable, int aID, const QString &aName, const QString &aType, const QString &aSQL)
{
    return ExecQ()->TestFrameworkSQL(aID, aName, aTable, aType, aSQL);
}

// A resource row may keep a text that is no statement (an e-mail body, a heading); such a text is
// never sent to the server.
bool IsStatement(const QString &aText)
{
    static const QSet<QString> starts = {QStringLiteral("SELECT"), QStringLiteral("WITH"),
                                         QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                         QStringLiteral("DELETE"), QStringLiteral("REPLACE"),
                                         QStringLiteral("CALL")};
    // Only the first code word decides. An empty text has no first word, value(0) then gives an
    // empty string, and the result is false. The set lookup is case-sensitive, so it relies on
    // SqlCodeWords handing back words in capitals.
    return starts.contains(SqlCodeWords(aText).value(0));
}

// A resource's statement with its placeholders ("%d", "%0:d", "%s") filled, as a run fills them; a
// placeholder left in the text would reach the server as a parameter marker.
QString FilledForTest(const QString &aSQL)
{
    // Ten zeros cover a text with up to ten arguments. For example "WHERE ID = %d" is tested as
    // "WHERE ID = 0", which checks that the statement runs, not that it finds rows.
    return FormatSQL(aSQL, QVariantList(10, 0));
}

// Tests a resource's statement; a text that is no statement is noted and not run.
bool TestResourceText(const TvqResource &aRes)
{
    // A skipped text returns true, so ShowAllResources does not count it among its errors.
    if (!IsStatement(aRes.SQLStr)) {
        Log(QString(),
            Format(QStringLiteral("No SQL statement present in %s \"SQLStr\", not tested"),
                   {HtmlEscape(aRes.ResName)}),
            Format(QStringLiteral("Resources,%d"), {aRes.ID}));
        return true;
    }
    return Testing(QStringLiteral("Resources"), aRes.ID, aRes.ResName, QStringLiteral("SQLStr"),
                   FilledForTest(aRes.SQLStr));
}

QString Now()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// The searches rows: by the quoted names of their link tables, or all current ones.
std::unique_ptr<TMemDataSet> SearchRows(const QStringList &aTables)
{
    // The base text already has a WHERE, so the optional table filter can simply be added with
    // AND. Current is quoted because it is used here as a column name.
    QString sql =
        QStringLiteral(" SELECT ID, LinkTable, SQLStr, Name FROM Searches WHERE \"Current\" = true ");
    TEngineParams params;
    if (!aTables.isEmpty()) {
        // Each table name gets its own named parameter and travels as a bound value, so quotes
        // inside a name need no escaping. Two tables give "AND LinkTable IN (:T0,:T1)" with T0 and
        // T1 set to the names. An empty list adds no filter at all, since "IN ()" is not valid
        // SQL.
        QStringList marks;
        for (int i = 0; i < aTables.size(); ++i) {
            marks << QStringLiteral(":T%1").arg(i);
            params.insert(QStringLiteral("T%1").arg(i), aTables.at(i));
        }
        sql += QStringLiteral(" AND LinkTable IN (") + marks.join(u',') + u')';
    }
    // Sorting by table first keeps the log entries of one table together.
    return ExecQRows(sql + QStringLiteral(" ORDER BY LinkTable, Name "), params);
}

} // namespace

TvqDBTester::TvqDBTester(QObject *aOwner)
    : QObject(aOwner), FInternalSQLStore(std::make_unique<TvqStringStore>())
{
    LocalQ = new TvqQuery(this);
    // The store has to exist before this call fills it; the initialiser list above has already
    // made it.
    CreateInternalSQLStore();
}

// The selection form is a window of its own, so the tester frees it.
TvqDBTester::~TvqDBTester()
{
    // When there is a main application form, it is the Qt parent of the selection form and may
    // delete it first. The member has to read as null by then, and deleting null does nothing.
    delete FTestingSelectionForm.data();
}

void TvqDBTester::AddInternalSQLForTesting(const QString &aName, const QString &aSQLStr)
{
    FInternalSQLStore->AddStringPair(aName, aSQLStr);
}

// Fills the store with name and text pairs. TestAllInternalSQL walks them by index, while
// TestDataLinkages fetches two of them by exact name, "Test BusObj Linkages SQL" and "Test
// Searches Present SQL"; renaming either here means changing the lookup there. The texts hold
// placeholders such as %d and '%s' where a caller's values go.
void TvqDBTester::CreateInternalSQLStore()
{
    const auto add = [this](const char *aKey, const char *aSQL) {
        AddInternalSQLForTesting(QString::fromUtf8(aKey), QString::fromUtf8(aSQL));
    };
    add("BusOBj Accepts Links SQL",
        " SELECT Name FROM BusinessObjects WHERE AcceptsLinks = true ORDER BY Name ");
    // The %s sits inside IN (...), so it takes a comma-separated list of names that are already
    // quoted. The left joins keep a history row whose author or status record is gone.
    add("Edit History SQL",
        " SELECT EH.ID, EH.LinkTable, EH.LinkID, EH.ChangeType, EH.DateCreated, P.FullName AS Author, "
        "S.Name AS Status FROM EditHistory EH LEFT JOIN People P ON P.ID = EH.AuthorID "
        "LEFT JOIN Status S ON S.ID = EH.StatusID WHERE EH.LinkTable IN (%s) AND EH.LinkID = %d "
        "ORDER BY EH.DateCreated DESC ");
    add("Emails Address SQL", " SELECT ID FROM EmailAddresses WHERE Email = '%s' ");
    add("Emails SQL", " SELECT Email, ID FROM EmailAddresses WHERE LinkID = %d AND \"Current\" = true ");
    // The inner join means an organisation without a main contact gives no row at all. A contact
    // without a current e-mail address still gives a row, with a null Email, because that
    // condition stands in the ON part; moved to the WHERE it would drop such contacts.
    add("ForwardEmailSQL",
        " SELECT P.FullName, E.Email FROM Organisations O JOIN People P ON P.ID = O.MainContactID "
        "LEFT JOIN EmailAddresses E ON E.LinkID = P.ID AND E.\"Current\" = true WHERE O.ID = %d ");
    add("System Database Structure SQL",
        " SELECT * FROM \"System_FrameworkSchema\" ORDER BY \"Name\", \"Resource\" ");
    add("Help Class Names SQL",
        " SELECT DISTINCT CodeClassName FROM HelpItems WHERE NOT CodeClassName IS NULL ");
    // Here %s stands where a whole WHERE clause goes, unlike the entries in which it is a value
    // between quotes. An empty text there lists every image.
    add("Image SQL",
        " SELECT ID, Name, ThumbImage, LinkTable, LinkID, Description, DateTaken, AuthorID, Preferred "
        "FROM Images %s ORDER BY DateTaken DESC ");
    add("Image Query SQL", " SELECT ID, Name, ThumbImage, MediumImage, Image FROM Images WHERE ID = %d ");
    // Finds the other images of one record that are marked as preferred, leaving out the image
    // whose ID is given last.
    add("Images Update PreferredS QL", " SELECT ID FROM Images WHERE LinkTable = '%s' AND LinkID = %d AND "
                                       "Preferred = true AND NOT ID = %d ");
    add("Large Image SQL", " SELECT ID, Name, ThumbImage, MediumImage, Image FROM Images %s ");
    add("People Email SQL",
        " SELECT P.FullName, E.Email FROM People P LEFT JOIN EmailAddresses E ON E.LinkID = P.ID "
        "AND E.\"Current\" = true WHERE P.ID = %d ");
    // CONCAT gives NULL as soon as one argument is NULL, so the columns from the left joins and
    // the optional texts pass through COALESCE. Without it, one resource with no author would lose
    // its whole description.
    add("Resources Treeview Photo Description Panel SQL",
        " SELECT CONCAT('<h2>', R.Name, '</h2><p>', COALESCE(L.Name, ''), ' / ', COALESCE(C.Name, ''), "
        "'</p><p>', COALESCE(R.LinkTable, ''), '</p><p>', COALESCE(P.FullName, ''), '</p><p class=\"SQL\">', "
        "COALESCE(R.SQLStr, ''), '</p><p>', IF(COALESCE(R.ObjectProperties, '') = '', 'Not designed', "
        "'Designed'), '</p>') AS Description FROM Resources R LEFT JOIN Types L ON L.ID = R.LocationID "
        "LEFT JOIN Types C ON C.ID = R.ComponentID LEFT JOIN People P ON P.ID = R.AuthorID WHERE R.ID = %d ");
    add("Resources \"gRes\" SQL",
        " SELECT R.ID, R.Name, L.Name AS Location, C.Name AS Component FROM Resources R "
        "LEFT JOIN Types L ON L.ID = R.LocationID LEFT JOIN Types C ON C.ID = R.ComponentID "
        "WHERE R.SecurityLevel <= %d AND R.\"Current\" = true ORDER BY R.Name ");
    // Builds a two-level tree from two tables: the location types come first as roots with parent
    // 0, then the resources with their LocationID as parent. The ORDER BY applies to the whole
    // union, so levels are mixed in the rows and have to be told apart by ParentID.
    add("Resources Tree SQL",
        " SELECT ID, 0 AS ParentID, Name FROM Types WHERE LinkTable = 'Resources' AND LinkField = "
        "'LocationID' \r"
        " UNION ALL SELECT ID, LocationID, Name FROM Resources WHERE \"Current\" = true \r"
        " ORDER BY Name ");
    add("Single Large Image SQL", " SELECT Image FROM Images WHERE ID = %d ");
    add("Searches SQL", " SELECT Name, SQLStr FROM Searches WHERE LinkTable = '%s' AND \"Current\" = true ");
    // SearchRows builds a query with the same columns, filter and order and does not read this
    // entry, so a change of columns has to be made in both places.
    add("Test All Searches SQL", " SELECT ID, LinkTable, SQLStr, Name FROM Searches WHERE \"Current\" = true "
                                 "ORDER BY LinkTable, Name ");
    add("Test Searches SQL",
        " SELECT ID, LinkTable, SQLStr, Name FROM Searches WHERE \"Current\" = true AND LinkTable IN (%s) "
        "ORDER BY LinkTable, Name ");
    // An aggregate without GROUP BY returns exactly one row, also when no table lacks searches;
    // its single value is then NULL. TestDataLinkages therefore looks at whether the text is blank
    // and not at the number of rows. Objects of type H and U are left out, so they may lack
    // searches without a report.
    add("Test Searches Present SQL",
        " SELECT GROUP_CONCAT(B.Name ORDER BY B.Name SEPARATOR ', ') FROM BusinessObjects B "
        "WHERE NOT B.BusObjType IN ('H', 'U') AND NOT EXISTS (SELECT 1 FROM Searches S WHERE S.LinkTable = "
        "B.Name) ");
    add("Table Description SQL",
        " SELECT Name, Description FROM Information.Tables WHERE UPPER(Name) = UPPER('%s') ");
    add("Reverse Engineer Types SQL", " SELECT Name, LinkField, LinkTable FROM Types WHERE UPPER(LinkTable) "
                                      "= UPPER('%s') AND LinkField IN (%s) ");
    add("Reverse Engineer Status SQL",
        " SELECT Name, LogicalOrder, LinkTable FROM Status WHERE UPPER(LinkTable) = UPPER('%s') ");
    // The doubled backslash reaches the server as the two characters \r, which MySQL reads as a
    // carriage return, so each line end of the stored script becomes an HTML break.
    add("Show BusOBj View Script SQL", " SELECT CONCAT('<p class=\"SQL\">', REPLACE(ViewScript, '\\r', "
                                       "'<br>'), '</p>') FROM BusinessObjects "
                                       "WHERE Name = '%s' ");
    // [CurrentUser] is a token and not SQL, so it has to be replaced by an ID before the server
    // sees the text. Both limits apply: comments of the past month, and no more than the 26 newest
    // of them.
    add("Show Comments In Message Log SQL",
        " SELECT C.ID, C.LinkTable, C.LinkID, C.Memo, C.DateCreated, IF(C.AuthorID = [CurrentUser], 'I ', "
        "P.FullName) AS Author FROM Comments C LEFT JOIN People P ON P.ID = C.AuthorID "
        "WHERE C.DateCreated > CURRENT_DATE - INTERVAL 1 MONTH ORDER BY C.DateCreated DESC LIMIT 26 ");
    // Gives one row for each of Types, Status and Searches. The first half lists the link tables
    // that match no business object of the accepted types; the second half adds a row with an
    // empty text for a meta table that has none. If only Status refers to an unknown table Foo,
    // the rows are Status with "Foo", and Types and Searches with "". The type list stands in both
    // halves, and the two have to stay equal or a meta table could appear twice or not at all.
    add("Test BusObj Linkages SQL",
        " SELECT M.MetaTable, GROUP_CONCAT(DISTINCT M.LinkTable ORDER BY M.LinkTable SEPARATOR ', ') AS "
        "Missing "
        "FROM (SELECT 'Types' AS MetaTable, LinkTable FROM Types UNION ALL SELECT 'Status', LinkTable FROM "
        "Status "
        "UNION ALL SELECT 'Searches', LinkTable FROM Searches) M WHERE NOT M.LinkTable IN (SELECT Name FROM "
        "BusinessObjects WHERE BusObjType IN ('N', 'M', 'E', 'C', 'H')) GROUP BY M.MetaTable "
        "UNION ALL SELECT T.MetaTable, '' FROM (SELECT 'Types' AS MetaTable UNION ALL SELECT 'Status' UNION "
        "ALL "
        "SELECT 'Searches') T WHERE NOT EXISTS (SELECT 1 FROM (SELECT 'Types' AS MetaTable, LinkTable FROM "
        "Types "
        "UNION ALL SELECT 'Status', LinkTable FROM Status UNION ALL SELECT 'Searches', LinkTable FROM "
        "Searches) X "
        "WHERE X.MetaTable = T.MetaTable AND NOT X.LinkTable IN (SELECT Name FROM BusinessObjects WHERE "
        "BusObjType "
        "IN ('N', 'M', 'E', 'C', 'H'))) ");
    add("Test Table Searches SQL", " SELECT ID, LinkTable, SQLStr FROM Searches WHERE \"Current\" = true AND "
                                   "UPPER(LinkTable) = UPPER('%s') "
                                   "ORDER BY ID ");
    add("Addresses Link SQL",
        " SELECT CONCAT('<p>', COALESCE(StreetDetails, ''), '<br>', COALESCE(TownCity, ''), ' ', "
        "COALESCE(PostCode, ''), '</p>') AS Address FROM Addresses WHERE LinkID = %d AND \"Current\" = "
        "true ");
    add("Phones Link SQL", " SELECT PhoneNumber, Memo FROM Phones WHERE LinkID = %d AND \"Current\" = true ");
    add("EmailAddresses Link SQL",
        " SELECT CONCAT('<a href=\"mailto:', Email, '\">', Email, '</a>') AS Email FROM EmailAddresses "
        "WHERE LinkID = %d AND \"Current\" = true ");
    // Takes the same record ID twice, once for each half of the union. The column names come from
    // the first SELECT, so the file notes' "FileName=..." text arrives as FileLink, which is empty
    // for plain comments.
    add("Comments FileNotes SQL",
        " SELECT ID, Memo, DateCreated, '' AS FileLink FROM Comments WHERE LinkID = %d UNION ALL "
        "SELECT ID, Memo, DateCreated, CONCAT('FileName=', FileName) FROM FileNotes WHERE LinkID = %d "
        "ORDER BY DateCreated DESC ");
    add("App Viewer SQL",
        " SELECT IconIndex, ApplicationActivitiesTypeID, LinkTable, RecordID, Name FROM "
        "SystemDB.ApplicationActivities WHERE AuthorID = [CurrentUser] AND ApplicationActivitiesTypeID = %d "
        "ORDER BY EditCount DESC LIMIT 13 ");
}

// Made on first use and kept, so the list of business objects is read once; objects added to the
// table later do not show until a new form is made. RunSystemTests calls this too and so gets the
// form the user ticked.
TvqFrameworkTestSelectionForm *TvqDBTester::TestingSelectionForm()
{
    if (!FTestingSelectionForm) {
        FTestingSelectionForm = new TvqFrameworkTestSelectionForm(nullptr);
        // The Qt::Window flag keeps the form a separate window although it has a parent; without
        // it the form would be drawn inside the main form. If there is no main form the parent is
        // null and the form stands alone.
        FTestingSelectionForm->setParent(qobject_cast<QWidget *>(MainApplicationForm.data()), Qt::Window);
        // Captures the tester itself, so the form must not outlive it; the destructor deletes the
        // form for that reason.
        FTestingSelectionForm->OnExecute = [this](QObject *) { RunSystemTests(); };
        // The names travel as one comma-separated text, and RunSystemTests splits BOList() at the
        // commas again. The two excluded names are removed there a second time, which covers a
        // list that was changed in the form.
        FTestingSelectionForm->SetBOList(
            FirstColumn(QStringLiteral(" SELECT Name FROM BusinessObjects WHERE NOT Name IN ('EditHistory', "
                                       "'SystemDB.ConfigurationSettings') ORDER BY Name "))
                .join(u','));
    }
    return FTestingSelectionForm;
}

// Checks the shape of a DisplayScript's result: two fields, one of them ID and the other Name or
// FullName. All findings go into one log entry, and the count of errors is returned for the
// caller's total. A blank script counts as nothing to check and returns 0.
int TvqDBTester::CheckDisplayScript(const QString &aScript)
{
    if (aScript.trimmed().isEmpty())
        return 0;
    QString report;
    // The search is case-sensitive and needs the blank after the word, so "where" in small letters
    // or a WHERE followed by a line break is reported. This finding goes to the log without
    // raising the returned count.
    if (!aScript.contains(QLatin1String("WHERE ")))
        report += HtmlEscape(aScript) + QStringLiteral(" DisplayScript lacks \"WHERE\" clause.<br/>");
    QString fields;
    int count = 0;
    {
        // The script's placeholder is filled with record ID 1. The fields are there even when no
        // such record exists, so an empty result can still be checked. The inner block frees the
        // rows before the findings are put together.
        std::unique_ptr<TMemDataSet> rows = ExecQRows(FormatSQL(aScript, {1}));
        count = rows->FieldCount();
        for (int i = 0; i < count; ++i)
            fields += rows->Fields()[i]->FieldName() + QStringLiteral(", ");
    }
    int errors = 0;
    // A script whose result has no fields fails all three checks and so returns 3.
    if (count != 2) {
        report +=
            Format(QStringLiteral("DisplayScript returns %d fields, it should return 2.<br/>"), {count});
        ++errors;
    }
    // The engine reads field names without case, so the check does too.
    const QString padded = (u' ' + fields).toUpper();
    // The blank in front and the comma behind make this match a whole field name. Fields "ID,
    // Name, " become " ID, NAME, " and pass, while "PersonID, Name, " becomes " PERSONID, NAME, ",
    // where " ID, " is not found.
    if (!padded.contains(QLatin1String(" ID, "))) {
        report +=
            Format(QStringLiteral("DisplayScript does not seem to contain an \"ID\" field, actual fields "
                                  "returned are \"%s\".<br/>"),
                   {HtmlEscape(fields)});
        ++errors;
    }
    // Two tests are needed because of the leading blank: " FULLNAME, " does not contain " NAME, ".
    if (!padded.contains(QLatin1String(" NAME, ")) && !padded.contains(QLatin1String(" FULLNAME, "))) {
        report += Format(QStringLiteral("DisplayScript does not seem to contain an \"Name\" or \"FullName\" "
                                        "field, actual fields returned are \"%s\".<br/>"),
                         {HtmlEscape(fields)});
        ++errors;
    }
    if (!report.isEmpty())
        Log(QStringLiteral("Error"), report);
    return errors;
}

// Runs the stored statement of each resource directly, without opening the resource as
// ShowAllResources does. The query is reopened first so that the count and the rows reflect what
// is in the table now. Declining the question leaves before anything is logged or run.
void TvqDBTester::TestAllResources(bool aAskFirst)
{
    TvqResourcesQ *q = ResourcesQ();
    q->Reopen();
    const int total = q->RecordCount();
    if (aAskFirst && !Ask(Format(QStringLiteral("Test All the SQLStr in Resources. Total of %d ... may take "
                                                "some time! Do you want to proceed?"),
                                 {total})))
        return;
    LogText(Format(QStringLiteral("Testing All Resource-SQL statements. Total of %d records <br>"), {total}));
    int errors = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        const int id = Int(*q, QStringLiteral("ID"));
        const QString name = Str(*q, QStringLiteral("Name"));
        const QString sql = Str(*q, QStringLiteral("SQLStr"));
        // Stricter than TestResourceText: the text must start like a statement and also contain
        // SELECT in capitals. A plain UPDATE or DELETE is therefore noted in the log and not run.
        // Such rows still belong to the total shown at the end.
        if ((u' ' + sql).contains(QLatin1String("SELECT")) && IsStatement(sql)) {
            if (!Testing(QStringLiteral("Resources"), id, name, QStringLiteral("SQLStr"), FilledForTest(sql)))
                ++errors;
        } else {
            Log(QString(),
                Format(QStringLiteral("No SELECT Statement present in %s \"SQLStr\", not tested"),
                       {HtmlEscape(name)}),
                Format(QStringLiteral("Resources,%d"), {id}));
        }
    }
    ShowTimedMessage(QStringLiteral("Process complete"));
    if (errors > 0)
        Log(QStringLiteral("SectionEnd"),
            Format(QStringLiteral("Process Complete: %d Resource-SQL statements tested, with %d error(s)."),
                   {total, errors}));
    else
        Log(QStringLiteral("MajorSuccess"),
            Format(QStringLiteral(
                       "Well Done! Process Complete: %d Resource-SQL statements tested, with no errors."),
                   {total}));
}

// Goes further than TestAllResources: resources with a visual component are executed as a user
// would open them, with a sample record and dates filled in, and the rest have their statement
// tested by TestResourceText. A failure is logged with a link to the resource, and the loop goes
// on.
void TvqDBTester::ShowAllResources(bool aAskFirst)
{
    TvqResourcesQ *q = ResourcesQ();
    q->Reopen();
    const int total = q->RecordCount();
    if (aAskFirst && !Ask(Format(QStringLiteral("Test All the SQLStr in Resources. Total of %d ... may take "
                                                "some time! Do you want to proceed?"),
                                 {total})))
        return;
    LogText(Format(QStringLiteral("Testing All Resource-SQL statements. Total of %d records <br>"), {total}));
    // The blank in front and the comma after each name let the test below look for a component
    // with its borders. "Grid" is looked up as " Grid," and found; "Kanban" as " Kanban," is not,
    // because the list has "Kanban Board,". A new component has to be added in the same form.
    static const QString viewed = QStringLiteral(" Chart, Cube, Dataviewer, Grid, Kanban Board, ");
    QList<int> ids;
    // The IDs are gathered before anything runs, so the second loop does not depend on where the
    // shared query's cursor stands while resources execute.
    for (q->First(); !q->Eof(); q->Next())
        ids << Int(*q, QStringLiteral("ID"));
    int errors = 0;
    const QString dateForm = QStringLiteral("yyyy-MM-dd");
    for (int id : ids) {
        TvqResource *r = q->ResByID(id);
        if (!r)
            continue;
        // Resources outside the visual list need no record or dates, since FilledForTest puts
        // zeros into their placeholders.
        if (!viewed.contains(u' ' + r->Component + u',')) {
            if (!TestResourceText(*r))
                ++errors;
            continue;
        }
        // Resources aimed at an entity or a record need a record ID to run. The highest ID of the
        // target table is used as the sample.
        if (r->ActionTarget == atEntity || r->ActionTarget == atRecord) {
            if (!r->TargetTable.trimmed().isEmpty()) {
                r->SetVariableID(DBObject()->MaxID(r->TargetTable));
            } else {
                LogText(Format(
                    QStringLiteral("Possible Error. \"Record\" Resource <a href=\"Resources,%d\">%s</a> "
                                   "does not have a \"TargetTable\" set, so it will not be accessed by "
                                   "any BusinessObject."),
                    {r->ID, HtmlEscape(r->ResName)}));
                ++errors;
                // Without a target table there is nowhere to take an ID from. The fixed number
                // lets the resource run all the same, so faults in its statement are found in the
                // same pass; the missing table has already been counted as an error.
                r->SetVariableID(1234);
            }
        }
        const QDate today = QDate::currentDate();
        // Numbered placeholders 0 and 1 together mean a date range, a single %s means one date.
        // Run on the 20th of a month, the range goes from the 6th to the 20th, while the single
        // date is the 20th and MaxDate stays as it was. The format puts the year first, as SQL
        // date literals need it.
        if (r->SQLStr.contains(QLatin1String("%0:s")) && r->SQLStr.contains(QLatin1String("%1:s"))) {
            // A range runs from two weeks back to today.
            r->MinDate = today.addDays(-14).toString(dateForm);
            r->MaxDate = today.toString(dateForm);
        } else if (r->SQLStr.contains(QLatin1String("%s"))) {
            r->MinDate = today.toString(dateForm);
        }
        try {
            // Caught for each resource on its own, so one failing report neither ends the loop nor
            // hides the later ones. The statement goes along as hidden detail, with its line ends
            // kept by HtmlEscapeLines.
            r->Execute();
        } catch (const std::exception &e) {
            Log(QStringLiteral("Error"),
                Format(QStringLiteral("Error in %s: \"%s\"<br>%s"),
                       {QStringLiteral("SQLStr"), HtmlEscape(r->ResName), HtmlEscape(ExceptionMessage(e))}),
                Format(QStringLiteral("Resources,%d"), {r->ID}), HtmlEscapeLines(r->SQLStr));
            ++errors;
        }
    }
    ShowTimedMessage(QStringLiteral("Process complete"));
    if (errors > 0)
        Log(QStringLiteral("Error"),
            Format(QStringLiteral("Process Complete: %d Resource-SQL statements tested, with %d error(s)"),
                   {total, errors}));
    else
        Log(QStringLiteral("MajorSuccess"),
            Format(QStringLiteral(
                       "Well done, process complete: %d Resource-SQL statements tested, with NO ERRORS."),
                   {total}));
}

// The unnamed flag is ignored; it gives this method the same call form as the other group tests,
// and no question is asked for either value.
void TvqDBTester::TestAllInternalSQL(bool)
{
    // The internal texts have no question of their own: they are quick to try.
    const int total = FInternalSQLStore->Count();
    Log(QStringLiteral("Trying"),
        Format(QStringLiteral("Testing All Internal Framework-SQL statements. Total of %d records"),
               {total}));
    LogText(
        QStringLiteral("Note that some may fail if your system does not implement certain features.<br>If an "
                       "error displays check as it may refer to a data-table not used in your system."));
    int errors = 0;
    // Strings(i) is the name and GetContent(i) the text of the same entry, so both have to be read
    // with the same index.
    for (int i = 0; i < total; ++i)
        if (!Testing(QStringLiteral("System Tests"), 0, FInternalSQLStore->Strings(i),
                     QStringLiteral("Internal Resources"), FInternalSQLStore->GetContent(i)))
            ++errors;
    ShowTimedMessage(QStringLiteral("Process complete"));
    if (errors > 0)
        Log(QStringLiteral("Error"),
            Format(QStringLiteral("Process Complete: %d Resource-SQL statements tested, with %d error(s)."),
                   {total, errors}));
    else
        Log(QStringLiteral("MajorSuccess"),
            Format(
                QStringLiteral("Good. Process Complete: %d Resource-SQL statements tested, with no errors."),
                {total}));
}

// Runs the definition of each view as a statement of its own, so a view that refers to a dropped
// table or column is found. A result that is not active counts as 0 views, and the closing entry
// is still written.
void TvqDBTester::TestAllViews(bool aAskFirst)
{
    std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT Name, Definition FROM Information.Views ORDER BY Name "));
    const int total = rows->Active() ? rows->RecordCount() : 0;
    if (aAskFirst &&
        !Ask(Format(QStringLiteral("Test All the views in the database. Total of %d views ... may "
                                   "take some time! Do you want to proceed?"),
                    {total}))) {
        ShowTimedMessage(QStringLiteral("Cancelled"));
        return;
    }
    LogText(Format(QStringLiteral("Testing All Database Views. Total of %d records <br>"), {total}));
    int errors = 0;
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next())
            if (!Testing(QStringLiteral("View"), 0, Str(*rows, QStringLiteral("Name")),
                         QStringLiteral("View"), Str(*rows, QStringLiteral("Definition"))))
                ++errors;
    ShowTimedMessage(Format(QStringLiteral("Views Test Process complete. %d error(s)"), {errors}), 1000);
    Log(QStringLiteral("SectionEnd"),
        Format(QStringLiteral("Views Test: Process complete. %d error(s)"), {errors}));
}

void TvqDBTester::TestSearches(bool aAskFirst)
{
    // During RunSystemTests the list limits the test to the chosen business objects. Outside a run
    // the pointer is null and all current searches are tested; an empty list has the same effect,
    // because SearchRows adds no filter for it.
    std::unique_ptr<TMemDataSet> rows = SearchRows(slBOsToTest ? *slBOsToTest : QStringList());
    const int total = rows->Active() ? rows->RecordCount() : 0;
    if (aAskFirst &&
        !Ask(Format(QStringLiteral("TEST ALL SEARCHES This may take some time as it involves actually "
                                   "running SQL for %d records. Do you want to continue?"),
                    {total})))
        return;
    Log(QStringLiteral("SectionStart"),
        Format(QStringLiteral("Testing All Searches-SQL statements. Total of %d records"), {total}));
    // The view script is looked up afresh for each row by its LinkTable. Returning no value, as
    // opposed to an empty text, tells TestSearchRows that the table has no business object.
    TestSearchRows(*rows, [](const QString &aTable) -> std::optional<QString> {
        if (TvqBusinessObject *bo = BusinessObjectByName(aTable))
            return bo->ViewScript();
        return std::nullopt;
    });
    ShowTimedMessage(QStringLiteral("Process complete. "));
    Log(QStringLiteral("SectionEnd"), QStringLiteral("Searches testing complete."));
}

// Tests the searches of one table against the view script passed in, not the one its business
// object holds, so a changed script can be tried before it is in use. It asks no question and does
// not touch slBOsToTest.
void TvqDBTester::TestSearches(const QString &aTableName, const QString &aViewScript)
{
    std::unique_ptr<TMemDataSet> rows = SearchRows({aTableName});
    const int total = rows->Active() ? rows->RecordCount() : 0;
    Log(QStringLiteral("SectionStart"),
        Format(QStringLiteral("Testing Searches-SQL statements for \"%s\". Total of %d records"),
               {HtmlEscape(aTableName), total}));
    const bool registered = BusinessObjectByName(aTableName) != nullptr;
    // The lambda refers to local variables, which is sound because TestSearchRows calls it before
    // returning and does not keep it. An unregistered table gives no value for any row, so each of
    // its searches is logged as an error.
    TestSearchRows(
        *rows,
        [&](const QString &) -> std::optional<QString> {
            return registered ? std::optional<QString>(aViewScript) : std::nullopt;
        },
        aTableName);
    Log(QStringLiteral("SectionEnd"), QStringLiteral("Searches testing complete."));
}

// Combines each search's condition with the view script of its table and runs the result.
// aViewScript supplies the script, or no value if the table has no business object. An empty
// aTableName means each row names its own table in LinkTable. It writes its own summary to the
// log, so the callers ignore the returned count.
int TvqDBTester::TestSearchRows(TMemDataSet &aRows,
                                const std::function<std::optional<QString>(const QString &)> &aViewScript,
                                const QString &aTableName)
{
    int errors = 0;
    if (aRows.Active())
        for (aRows.First(); !aRows.Eof(); aRows.Next()) {
            const int id = Int(aRows, QStringLiteral("ID"));
            const QString table = aTableName.isEmpty() ? Str(aRows, QStringLiteral("LinkTable")) : aTableName;
            const std::optional<QString> view = aViewScript(table);
            // There is no script to put the condition into, so the search is counted as an error
            // and skipped. An empty script is a different case and does go on to be tested.
            if (!view) {
                Log(QStringLiteral("Error"),
                    Format(QStringLiteral("Error for RecordID: %d <br>"), {id}) +
                        Format(QStringLiteral(
                                   "Searches test error: Table \"%s\" has no BusinessObject, its record "
                                   "in the BusinessObjects table must be marked \"Unused\"."),
                               {HtmlEscape(table)}),
                    Format(QStringLiteral("Searches, %d"), {id}));
                ++errors;
                continue;
            }
            // The search's text replaces the placeholder in the view script. With the script
            // "SELECT ID FROM T %s" and the search "WHERE ID > 5", the statement tested is "SELECT
            // ID FROM T WHERE ID > 5".
            if (!Testing(QStringLiteral("Searches"), id, Str(aRows, QStringLiteral("Name")),
                         u'"' + table + QStringLiteral("\" Search WHERE Script "),
                         FormatSQL(*view, {Str(aRows, QStringLiteral("SQLStr"))})))
                ++errors;
        }
    if (errors > 0)
        Log(QStringLiteral("Error"),
            Format(QStringLiteral("Searches-SQL testing complete. %d error(s) detected."), {errors}));
    else
        Log(QStringLiteral("MajorSuccess"), QStringLiteral("Well done no errors"));
    return errors;
}

// Compares the BusinessObjects table with the real tables of the database, in both directions, and
// then checks parent constraints and the link tables of the metadata. Each check logs either its
// finding or a success line, so a full run shows every check. Nothing is counted or returned.
void TvqDBTester::TestDataLinkages()
{
    Log(QStringLiteral("SectionStart"), QStringLiteral("Testing data linkages, and other framework items"));
    const QStringList unlisted =
        FirstColumn(QStringLiteral(" SELECT Name FROM Information.Tables WHERE NOT Name IN (SELECT Name FROM "
                                   "BusinessObjects) ORDER BY Name "));
    // Listed joins the names with HTML breaks, and HtmlEscape then turns these into visible text
    // along with anything else. The replace brings back just the breaks, so the names stay escaped
    // and the list still shows one name per line.
    if (!unlisted.isEmpty())
        Log(QStringLiteral("Note"),
            Format(QStringLiteral(
                       "The following data-table(s) are not included in the BusinessObjects table.<br>%s"
                       "Please review and check whether any item listed above needs to be added to the "
                       "BusinessObjects table."),
                   {HtmlEscape(Listed(unlisted))
                        .replace(QStringLiteral("&lt;br&gt;"), QStringLiteral("<br>"))}));
    else
        Log(QStringLiteral("Success"),
            QStringLiteral("Good: All database tables are included in the BusinessObjects table."));

    // Tables a statement lists are an error naming them; none is the good news.
    const auto checkNames = [this](const QString &aSQL, const QString &aError, const QString &aGood) {
        // aError needs one %s, which takes the names joined by commas; aGood is logged as it
        // stands.
        const QStringList names = FirstColumn(aSQL);
        if (!names.isEmpty())
            Log(QStringLiteral("Error"), Format(aError, {HtmlEscape(names.join(QStringLiteral(", ")))}));
        else
            Log(QStringLiteral("Success"), aGood);
    };
    // The reverse of the first check: business objects without a table.
    // SystemDB.ConfigurationSettings is left out because it has a check of its own further down.
    checkNames(
        QStringLiteral(
            " SELECT Name FROM BusinessObjects WHERE NOT Name IN (SELECT Name FROM Information.Tables) "
            " AND NOT Name = 'SystemDB.ConfigurationSettings' ORDER BY Name "),
        QStringLiteral("The table(s): \"%s\" are in the BusinessObjects table, but not present in the "
                       "database, these records should be removed."),
        QStringLiteral("Good: All BusinessObjects exist as tables in the database."));

    // A child's constraint to its parent is named with "Parent" in its description.
    const QString parentConstraint =
        QStringLiteral("SELECT TableName FROM Information.Constraints WHERE Description LIKE '%Parent%'");
    // The first of two opposite checks: tables that have a parent constraint but are not marked as
    // type C. The LIKE pattern contains percent signs, so the statement is joined with + and not
    // passed through Format, which would read them as placeholders.
    checkNames(
        QStringLiteral(" SELECT Name FROM BusinessObjects WHERE NOT BusObjType = 'C' AND Name IN (") +
            parentConstraint + QStringLiteral(") ORDER BY Name "),
        QStringLiteral("The table(s): \"%s\" are NOT marked in the BusinessObjects table as \"BusObjType "
                       "= C\", but have \"Parent\" constraints. This may not be an error, if you want them "
                       "to appear as their own Entities in the System Entities Screen."),
        QStringLiteral(
            "Good: All \"child\" BusinessObjects have the correctly named \"parent\" constraints."));
    // The other direction: objects marked as type C whose table has no parent constraint.
    checkNames(
        QStringLiteral(" SELECT Name FROM BusinessObjects WHERE BusObjType = 'C' AND NOT Name IN (") +
            parentConstraint + QStringLiteral(") ORDER BY Name "),
        QStringLiteral("The table(s): \"%s\" are marked in the BusinessObjects table as \"BusObjType = "
                       "C\" , but DO NOT have \"Parent\" constraints."),
        QStringLiteral(
            "Good: All \"parent\" constraints\" have correctly named \"child\" BusinessObjects ."));

    {
        // The name is compared in capitals on both sides, so its spelling in the table may differ
        // in case. The success line means the record exists; whether its view script runs is
        // reported separately by Testing, whose result is not used here.
        std::unique_ptr<TMemDataSet> rows =
            ExecQRows(QStringLiteral(" SELECT ID, Name, ViewScript FROM BusinessObjects WHERE UPPER(Name) = "
                                     "UPPER('SystemDB.ConfigurationSettings') "));
        if (rows->Active() && !rows->IsEmpty() && !Str(*rows, QStringLiteral("Name")).isEmpty()) {
            Testing(QString(), Int(*rows, QStringLiteral("ID")), Str(*rows, QStringLiteral("Name")),
                    QStringLiteral("ViewScript"), Str(*rows, QStringLiteral("ViewScript")));
            Log(QStringLiteral("Success"),
                QStringLiteral("Good: SystemDB.ConfigurationSettings table is present in BusinessObjects."));
        } else {
            Log(QStringLiteral("Error"),
                QStringLiteral(
                    "Error: The \"SystemDB.ConfigurationSettings\" Business object has not been created."));
        }
    }
    {
        std::unique_ptr<TMemDataSet> rows =
            ExecQRows(FInternalSQLStore->ReturnContent(QStringLiteral("Test BusObj Linkages SQL")));
        // Relies on the shape of the stored query: the meta table in the first column and its
        // orphan tables in the second, where a blank text means there are none.
        if (rows->Active() && rows->FieldCount() >= 2)
            for (rows->First(); !rows->Eof(); rows->Next()) {
                const QString meta = rows->Fields()[0]->AsString();
                const QString tables = rows->Fields()[1]->AsString();
                if (!tables.trimmed().isEmpty())
                    Log(QStringLiteral("Error"),
                        Format(QStringLiteral(
                                   "\"%s\" meta table has some orphan records.  The tables: \"%s\" do NOT "
                                   "have LinkTables which are \"Normal\",  \"Master\", \"Extension\", "
                                   "\"Child\" or \"Hidden\" BusinessObjects.\r"),
                               {HtmlEscape(meta), HtmlEscape(tables)}));
                else
                    Log(QStringLiteral("Success"),
                        Format(
                            QStringLiteral("Good: All \"%s\" records have LinkTables which are \"Normal\", "
                                           "\"Master\", \"Extension\", \"Child\" or \"Hidden\" "
                                           "BusinessObjects.</p><br>\r"),
                            {HtmlEscape(meta)}));
            }
    }
    // value(0) gives an empty text if the query returned no row, which is treated like the NULL of
    // a complete set.
    const QString noSearches =
        FirstColumn(FInternalSQLStore->ReturnContent(QStringLiteral("Test Searches Present SQL"))).value(0);
    if (!noSearches.trimmed().isEmpty())
        Log(QStringLiteral("Error"),
            Format(QStringLiteral(
                       "Not all BusinessObject records have \"Searches\" records, please add searches for "
                       "the following tables: %s"),
                   {HtmlEscape(noSearches)}));
    else
        Log(QStringLiteral("Success"),
            QStringLiteral("Good: All BusinessObject records have \"Searches\" records"));
    Log(QStringLiteral("SectionEnd"), QStringLiteral("End of data linkage tests"));
}

// Prepares a call to each stored function or procedure without executing it, so no data changes.
// It replaces the contents of slBOsToTest with the routine names, so that list must already exist,
// and tests that need business objects cannot follow in the same run. Returns the number of
// routines that failed.
int TvqDBTester::TestRoutines(bool aFunctions)
{
    const QString kind = aFunctions ? QStringLiteral("FUNCTION") : QStringLiteral("PROCEDURE");
    *slBOsToTest =
        FirstColumn(aFunctions ? QStringLiteral(" SELECT Name FROM Information.Functions ORDER BY Name ")
                               : QStringLiteral(" SELECT Name FROM Information.Procedures ORDER BY Name "));
    Log(QStringLiteral("Trying"),
        Format(aFunctions ? QStringLiteral("Testing %d database functions, \"PREPARE\" only")
                          : QStringLiteral("Testing %d database Procedures, \"PREPARE\" only"),
               {int(slBOsToTest->size())}));
    int errors = 0;
    TvqDBObject *db = DBObject();
    for (const QString &name : std::as_const(*slBOsToTest)) {
        try {
            // Fetched anew for each routine and checked inside the try, so a lost connection is
            // logged and counted for every routine it affects and does not end the loop.
            TEngineConnection *c = db->Connection();
            if (!c)
                throw Exception(QStringLiteral("Database is not connected"));
            // In MySQL a function's return value is listed among its parameters at position 0, so
            // counting from position 1 leaves the real arguments. The routine type is compared as
            // well, because a function and a procedure may share a name.
            const TEngineResult n = c->Query(
                QStringLiteral(
                    "SELECT COUNT(*) FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = DATABASE() "
                    "AND SPECIFIC_NAME = :N AND ROUTINE_TYPE = :K AND ORDINAL_POSITION > 0"),
                {{QStringLiteral("N"), name}, {QStringLiteral("K"), kind}});
            // One marker for each argument: a procedure with three parameters gives CALL
            // `name`(?,?,?), and one without any gives CALL `name`(). value(0) turns a missing row
            // into a count of 0.
            QStringList marks;
            for (int i = n.Rows.value(0).value(0).toInt(); i > 0; --i)
                marks << QStringLiteral("?");
            // Preparing finds a missing routine or a wrong number of arguments, not faults in the body.
            const QString call = (aFunctions ? QStringLiteral("SELECT ") : QStringLiteral("CALL ")) +
                                 TEngineConnection::QuoteIdentifier(name) + u'(' + marks.join(u',') + u')';
            // PREPARE takes its text from a literal or a user variable, so the call is first
            // stored in one through a bound value. User variables and prepared statements belong
            // to one session, so all three commands have to go through the same connection, in
            // this order.
            c->Exec(QStringLiteral("SET @halden_routine_test = :S"), {{QStringLiteral("S"), call}});
            c->Exec(QStringLiteral("PREPARE halden_routine_test FROM @halden_routine_test"));
            // Frees the statement on the server at once; otherwise it would stay until the name is
            // prepared again or the session ends.
            c->Exec(QStringLiteral("DEALLOCATE PREPARE halden_routine_test"));
            LogText(Format(aFunctions ? QStringLiteral("Function <b>\"%s\"</b> tested OK")
                                      : QStringLiteral("Procedure <b>\"%s\"</b> tested OK"),
                           {HtmlEscape(name)}));
        } catch (const std::exception &e) {
            Log(QStringLiteral("Error"),
                Format(aFunctions ? QStringLiteral("Function \"%s\" failed with error: <br>%s.")
                                  : QStringLiteral("Procedure \"%s\" failed with error:<br>%s."),
                       {HtmlEscape(name), HtmlEscape(ExceptionMessage(e))}));
            ++errors;
        }
        // Lets the windows repaint and the log show progress between routines.
        QCoreApplication::processEvents();
    }
    Log(QStringLiteral("SectionEnd"),
        Format(aFunctions ? QStringLiteral("Testing database functions completed %d error(s)")
                          : QStringLiteral("Testing database Procedures completed %d error(s) </h2>"),
               {errors}));
    return errors;
}

// Tests the ticked kinds of script for each listed business object. Names without a registered
// object are passed over without an error. The closing entry is left out if the list is empty.
void TvqDBTester::TestBusinessObjectScripts(const TvqFrameworkTestSelectionForm &aChoices)
{
    int errors = 0;
    for (const QString &name : std::as_const(*slBOsToTest)) {
        TvqBusinessObject *bo = BusinessObjectByName(name);
        if (!bo)
            continue;
        // The tick is tested inside the lambda, but the script argument is evaluated before the
        // call, so the object's script methods run even for a kind that is not ticked.
        const auto test = [&](bool aTicked, const QString &aType, const QString &aSQL) {
            if (aTicked && !Testing(QStringLiteral("BusinessObjects"), bo->BOID, name, aType, aSQL))
                ++errors;
        };
        // The display script gets two checks, one for the fields it returns and one that it runs
        // as a statement. Both add to the same count, so one broken script can raise it by more
        // than 1.
        if (aChoices.TestDisplayScripts()) {
            errors += CheckDisplayScript(bo->DisplayScript());
            test(true, QStringLiteral("Business Objects \"DisplayScript\" for"), bo->DisplayScript());
        }
        test(aChoices.TestListScripts(), QStringLiteral("Business Objects \"ListScript\" for"),
             bo->ListScript());
        test(aChoices.TestViewScripts(), QStringLiteral("Business Objects \"ViewScript\" for"),
             bo->ViewScript());
        test(aChoices.TestSummaryScripts(), QStringLiteral("Business Objects \"SummaryScript\" for"),
             bo->SummaryScript());
        test(aChoices.TestDiaryScripts(), QStringLiteral("Business Objects \"DiaryScript\" for"),
             bo->DiaryScript());
    }
    if (!slBOsToTest->isEmpty())
        Log(QStringLiteral("SectionEnd"),
            Format(QStringLiteral("Tested Business Object Scripts with %d Errors</b></p>"), {errors}));
}

// Works in two passes, first opening forms and showing reports and dashboards, then editing,
// inserting and running actions, which may change data. Each pass runs when at least one of its
// ticks is set. TestOpen, TestEdit and TestInsert answer true or false, while TestActions returns
// a number of errors, so it is added and not tested.
void TvqDBTester::TestEditForms(const TvqFrameworkTestSelectionForm &aChoices)
{
    const int count = int(slBOsToTest->size());
    if (aChoices.TestEditFormsOpen() || aChoices.TestEditformsReports() ||
        aChoices.TestEditformsDashboards()) {
        Log(QStringLiteral("SectionStart"),
            QStringLiteral("Testing Edit-Forms code to Open Edit Window and show Reports/Dashboards"));
        // Separate counters, because each kind has its own line in the log and is reported only if
        // it was ticked.
        int opening = 0, reports = 0, dashboards = 0;
        for (const QString &name : std::as_const(*slBOsToTest))
            if (TvqBusinessObject *bo = BusinessObjectByName(name)) {
                if (aChoices.TestEditFormsOpen() && !bo->TestOpen())
                    ++opening;
                if (aChoices.TestEditformsDashboards())
                    dashboards += bo->TestActions(atDashboard);
                if (aChoices.TestEditformsReports())
                    reports += bo->TestActions(atReport);
            }
        if (aChoices.TestEditFormsOpen())
            LogText(
                Format(QStringLiteral("Testing %d Framework Forms. %d errors Opening."), {count, opening}));
        if (aChoices.TestEditformsReports())
            LogText(Format(QStringLiteral("Testing %d Framework Forms. %d errors Running Reports."),
                           {count, reports}));
        if (aChoices.TestEditformsDashboards())
            LogText(Format(QStringLiteral("Testing %d Framework Forms. %d errors showing Dashboards."),
                           {count, dashboards}));
    }
    if (aChoices.TestEditFormsEdit() || aChoices.TestEditFormsInsert() || aChoices.TestEditFormsActions()) {
        Log(QStringLiteral("SectionStart"), QStringLiteral("Testing EditForm Edit/Insert/Actions"));
        int errors = 0;
        for (const QString &name : std::as_const(*slBOsToTest))
            if (TvqBusinessObject *bo = BusinessObjectByName(name)) {
                if (aChoices.TestEditFormsOpen() && !bo->TestOpen())
                    ++errors;
                if (aChoices.TestEditFormsEdit() && !bo->TestEdit())
                    ++errors;
                if (aChoices.TestEditFormsInsert() && !bo->TestInsert())
                    ++errors;
                if (aChoices.TestEditFormsActions())
                    errors += bo->TestActions(atAction);
            }
        Log(QStringLiteral("SectionEnd"),
            Format(QStringLiteral("EditForm Edit/Insert/Actions showed %d Errors</b></p>"), {errors}));
    }
}

// Opens a grid for the first ten names of the list, which RunSystemTests has sorted. A shorter
// list is used whole, since mid stops at its end.
void TvqDBTester::TestAppGrids()
{
    Log(QStringLiteral("Trying"), QStringLiteral("Opening Test Grid-views for up to 10 business objects"));
    const QStringList names = slBOsToTest->mid(0, 10);
    for (const QString &name : names) {
        TvqBusinessObject *bo = BusinessObjectByName(name);
        if (!bo)
            continue;
        try {
            const int maxID = DBObject()->MaxID(bo->TableName());
            const QString view = bo->ViewScript();
            if (!(u' ' + view).contains(QLatin1String("SELECT"))) {
                Log(QStringLiteral("Error"),
                    Format(QStringLiteral("No View-script found to test grid for \"%s\""),
                           {HtmlEscape(name)}));
                continue;
            }
            // A view script with its own WHERE gets no second one, which would be invalid SQL.
            // Otherwise the grid is limited to the latest records: with a highest ID of 5200 the
            // condition is "WHERE ID > (5200 - 1000)", so it shows IDs from 4201 up. The server
            // does the subtraction.
            const QString where = view.contains(QLatin1String("WHERE"))
                                      ? QString()
                                      : Format(QStringLiteral("WHERE ID > (%d - 1000) "), {maxID});
            bo->ShowGrid(QStringLiteral("All Records"), where, QString(), bo->BOID);
        } catch (const std::exception &e) {
            Log(QStringLiteral("Error"),
                Format(QStringLiteral("Opening Test Grid-view \"%s\" failed with error: %s."),
                       {HtmlEscape(name), HtmlEscape(ExceptionMessage(e))}));
        }
    }
}

// Opens the ticked windows of the main application from a table with one row per tool. A new tool
// needs just a new row; the loop below handles logging, a missing main form and errors in the same
// way for all of them.
void TvqDBTester::TestToolWindows(const TvqFrameworkTestSelectionForm &aChoices)
{
    TvqApplicationForm *app = MainApplicationForm;
    // Shown is logged before opening, Failed must contain one %s for the error text, and Missing
    // is logged if there is no main form, as an error or as a plain line depending on
    // MissingIsError.
    struct TTool
    {
        bool Ticked;
        QString Shown, Failed, Missing;
        bool MissingIsError;
        std::function<void()> Open;
    };
    const QList<TTool> tools{
        {aChoices.TestImagesGrid(), QStringLiteral("Showing the Main Application \"Images Grid\""),
         QStringLiteral("Main Application \"Images Grid\" failed with error:<br>%s"),
         QStringLiteral("\"MainApp\" not found in this system."), false,
         [app] {
             // An application without image management has no Images table, so that case is logged
             // as a plain line and the grid is not opened.
             if (FirstColumn(QStringLiteral(" SELECT Name FROM Information.Tables WHERE Name = 'Images' "))
                     .isEmpty())
                 LogText(
                     QStringLiteral("\"Images\" table not found in the database, this may be expected if no "
                                    "Images management has been added to this App."));
             else
                 app->ShowImagesGrid();
         }},
        {aChoices.TestUIDDashboard(),
         QStringLiteral("Showing the Main Application \"UID Management Dashboard\""),
         QStringLiteral("Cannot open UID Management Dashboard, error: <br>%s."),
         QStringLiteral("\"MainApp\" not found in the current system, cannot open UID Management Dashboard."),
         false, [app] { app->ShowUIDManagementDashboard(); }},
        {aChoices.TestCSVImportUtil(), QStringLiteral("Showing the Main Application \"CSV Import Utility\""),
         QStringLiteral("Cannot open CSV Import Utility, error: <br>%s"),
         QStringLiteral(
             "\"MainApp\" variable not found in the current system, cannot open CSV Import Utility."),
         false, [app] { app->ShowCSVImportUtility(); }},
        {aChoices.TestDBMgtUtil(), QStringLiteral("Showing the Main Application \"DB Management Utility\""),
         QStringLiteral("Cannot open DB Management Utility, error: <br>%s"),
         QStringLiteral(
             "\"MainApp\" variable not found in the current system, cannot open DB Management Utility."),
         true, [app] { app->ShowDBManagementUtility(); }},
        {aChoices.TestDBModeller(), QStringLiteral("Showing the Main Application \"Database Modeller\""),
         QStringLiteral("Cannot open Database Modeller, error: <br>%s"),
         QStringLiteral(
             "\"MainApp\" variable not found in the current system, cannot open Database Modeller."),
         true, [app] { app->ShowDBModeller(); }},
        {aChoices.TestResourcesTree(), QStringLiteral("Showing the Main Application \"Resources Treeview\""),
         QStringLiteral("Cannot open Resources Treeview, error: <br>%s"),
         QStringLiteral("\"MainApp\" variable not found in the current system, cannot open Report Treeview."),
         true, [app] { app->ShowResourcesTree(); }},
        {aChoices.TestDataUpdateForm(),
         QStringLiteral("Showing the Main Application \"Data Update / System Information Form\""),
         QStringLiteral("Cannot open Data Update / System Information Form, error: <br>%s"),
         QStringLiteral(
             "\"MainApp\" variable not found in the current system, cannot open Data Update / System "
             "Information Form."),
         true, [app] { app->ShowDataUpdateForm(); }},
    };
    for (const TTool &tool : tools) {
        if (!tool.Ticked)
            continue;
        LogText(tool.Shown);
        // This test has to come before Open, because the lambdas use the main form's pointer
        // without checking it.
        if (!app) {
            if (tool.MissingIsError)
                Log(QStringLiteral("Error"), tool.Missing);
            else
                LogText(tool.Missing);
            continue;
        }
        try {
            tool.Open();
        } catch (const std::exception &e) {
            Log(QStringLiteral("Error"), Format(tool.Failed, {HtmlEscape(ExceptionMessage(e))}));
        }
        QCoreApplication::processEvents();
    }
}

// Runs the groups ticked on the selection form as one sequence. An exception that escapes a group
// ends the remaining groups and is logged, and the closing steps follow in either case. The order
// matters: the list is built first, and the routine tests that overwrite it come after the groups
// that read it.
void TvqDBTester::RunSystemTests()
{
    TvqFrameworkTestSelectionForm *form = TestingSelectionForm();
    TvqDBObject *db = DBObject();
    // Set before the first test and cleared after the last, so that other code can tell a test run
    // from normal use.
    db->TestingUnderway = true;
    try {
        // Answering no goes on with the tests without a backup; it does not cancel the run. A
        // backup that throws does end the run before any test, because the call stands inside the
        // try.
        if ((form->TestEditFormsEdit() || form->TestEditFormsInsert() || form->TestEditFormsActions()) &&
            Ask(QStringLiteral(
                "Tests involve \"Actions\" Edits and Inserts which will change data, backup the "
                "database first?")))
            db->BackupDatabase();
        // Empty parts are dropped, so an empty selection gives an empty list. The loops over
        // business objects then do nothing, while TestSearches takes an empty list as all
        // searches.
        QStringList names = form->BOList().split(u',', Qt::SkipEmptyParts);
        names.removeAll(QStringLiteral("EditHistory"));
        names.removeAll(QStringLiteral("SystemDB.ConfigurationSettings"));
        names.sort();
        // Has to happen before the groups below, which use the list without checking the pointer.
        slBOsToTest = std::make_unique<QStringList>(names);
        Log(QStringLiteral("SectionStart"),
            Format(QStringLiteral("STARTING MAJOR SYSTEM TESTS %s"), {Now()}));
        Log(QStringLiteral("Note"),
            Format(QStringLiteral("Starting System Tests for %d Business Objects."), {int(names.size())}));
        TestBusinessObjectScripts(*form);
        TestEditForms(*form);
        if (form->TestAppGrids())
            TestAppGrids();
        if (form->TestSearches())
            TestSearches(false);
        if (form->TestResources())
            TestAllResources(false);
        if (form->ShowResources())
            ShowAllResources(false);
        if (form->TestDatabaseViews())
            TestAllViews(false);
        // Replaces the list with function names, and the procedure test after it does the same
        // again. The groups that follow do not read the list.
        if (form->TestDatabaseFunctions())
            TestRoutines(true);
        if (form->TestDatabaseProcedures())
            TestRoutines(false);
        if (form->TestInternalSQL())
            TestAllInternalSQL(false);
        if (form->TestRelationships())
            TestDataLinkages();
        TestToolWindows(*form);
    } catch (const std::exception &e) {
        Log(QStringLiteral("Error"), HtmlEscape(ExceptionMessage(e)));
    }
    // The closing step runs whatever happened above.
    slBOsToTest.reset();
    // By now the list is gone, so a later TestSearches call outside a run covers all current
    // searches again.
    db->TestingUnderway = false;
    // The form may have been closed and deleted while the tests let events through, so the member
    // is tested again here and once more at the end.
    if (FTestingSelectionForm) {
        FTestingSelectionForm->raise();
        FTestingSelectionForm->activateWindow();
    }
    Log(QStringLiteral("SectionEnd"), Format(QStringLiteral("System Tests Completed %s"), {Now()}));
    // Shows the second tab, index 1, which exists only if the control has more than one.
    if (MainApplicationForm && MainApplicationForm->PageControl &&
        MainApplicationForm->PageControl->count() > 1)
        MainApplicationForm->PageControl->setCurrentIndex(1);
    if (FTestingSelectionForm)
        FTestingSelectionForm->SetExecuteEnabled(true);
}

// Makes the shared tester on first call and returns the same one until it is released. Callers
// should ask for it each time and not keep the pointer, because it changes with the database
// connection. The application object is its parent and deletes it at shutdown if it is still
// there.
TvqDBTester *DBTester()
{
    static QPointer<TvqDBTester> tester;
    if (!tester) {
        tester = new TvqDBTester(QCoreApplication::instance());
        // The selection lists the business objects of one database: the next connection gets a new
        // tester. The old one goes once the event loop runs, as a run in progress may still use it.
        RegisterSharedObjectRelease(QStringLiteral("DBTester"), [] {
            // The pointer is cleared at once although the object lives on until the event loop
            // runs, so the next DBTester call already makes a new tester and registers its release
            // in turn.
            if (tester)
                tester->deleteLater();
            tester = nullptr;
        });
    }
    return tester;
}
