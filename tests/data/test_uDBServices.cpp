// The database object's catalog answers and small services against the test server: tables and
// whole column names, type and status lookups, the quick-search filter with hostile text, forced
// updates that leave DateCreated alone, links and calendar events.
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "db_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QScopeGuard>

namespace {

// Checks the lookups and small write operations of DBObject() by comparing their answers with data
// that Side, a separate connection, writes and reads. The tests connect DBObject() themselves
// instead of in SetUp, because the first one also needs its behaviour without a connection. Much
// of the test data contains apostrophes, so a value that isn't quoted properly breaks the
// statement or finds the wrong rows. Rows put into shared tables are deleted again, because the
// counts and fixed IDs would otherwise go wrong on a repeated run.
class DBServicesTest : public TDBTest
{
  protected:
    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

// Follows the list of table names through its life: absent without a connection, kept while
// connected, reread on request, and gone after Disconnect.
TEST_F(DBServicesTest, TableExistsOnlyWhenConnectedAndSeesNewTablesOnRefresh)
{
    EXPECT_FALSE(DBObject()->TableExists(QStringLiteral("Comments"))) << "before any connection";
    ConnectToTestDatabase();
    EXPECT_TRUE(DBObject()->TableExists(QStringLiteral("comments"))) << "case-insensitive";
    EXPECT_TRUE(DBObject()->TablesList().contains(QStringLiteral("BusinessObjects")));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"LateTable\" (\"ID\" INT PRIMARY KEY)")));
    // Gone also when the test stops early, so a repeated run starts without it.
    const auto dropped =
        qScopeGuard([this] { Side->Exec(QStringLiteral("DROP TABLE IF EXISTS \"LateTable\"")); });
    // The lookups above have already loaded the names, so a table created since then by another
    // connection isn't known yet. Passing true reads them again.
    EXPECT_FALSE(DBObject()->TableExists(QStringLiteral("LateTable")));
    EXPECT_TRUE(DBObject()->TableExists(QStringLiteral("LateTable"), true));
    // The refresh has updated the list that TableNames returns as well, so no second refresh is
    // needed.
    EXPECT_TRUE(DBObject()->TableNames().contains(QStringLiteral("LateTable")));
    // "Late" is only the beginning of a known name; a table has to match in full.
    EXPECT_FALSE(DBObject()->TableExists(QStringLiteral("Late")));
    DBObject()->Disconnect();
    EXPECT_FALSE(DBObject()->TableExists(QStringLiteral("Comments"))) << "after Disconnect";
    // The names are the connection's: the next one reads the tables afresh.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("DROP TABLE \"LateTable\"")));
    ConnectToTestDatabase();
    // No refresh is asked for here, so a name kept from the earlier connection would make this
    // fail.
    EXPECT_FALSE(DBObject()->TableExists(QStringLiteral("LateTable")));
}

// Column names are compared in their quoted form, which is what keeps "Name" from being found
// inside "FullName".
TEST_F(DBServicesTest, FieldExistsMatchesWholeQuotedNamesOnly)
{
    ASSERT_ENGINE(Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"FieldProbe\" (\"ID\" INT PRIMARY KEY, "
                                            "\"CustomerID\" INT, \"FullName\" VARCHAR(9))")));
    ConnectToTestDatabase();
    // Unlike table names, column names are case-sensitive here: "id" is not found. The last case
    // is found because, once quoted, it equals two neighbouring entries of the column list, so the
    // check looks for the quoted text in that list and not for a single entry.
    const QList<std::pair<QString, bool>> cases{{QStringLiteral("ID"), true},
                                                {QStringLiteral("CustomerID"), true},
                                                {QStringLiteral("FullName"), true},
                                                {QStringLiteral("Name"), false},
                                                {QStringLiteral("id"), false},
                                                {QStringLiteral("Customer"), false},
                                                {QStringLiteral("ID\", \"CustomerID"), true}};
    for (const auto &[field, exists] : cases)
        EXPECT_EQ(DBObject()->FieldExists(QStringLiteral("FieldProbe"), field), exists)
            << field.toStdString();
    EXPECT_EQ(DBObject()->TableFieldNamesList(QStringLiteral("FieldProbe")),
              QStringLiteral("\"ID\", \"CustomerID\", \"FullName\""));
}

// Looks up IDs by name with different case, including non-ASCII letters and apostrophes, and then
// a name that doesn't exist.
TEST_F(DBServicesTest, TypeAndStatusIDsByNameIgnoreCase)
{
    ConnectToTestDatabase();
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"Status\" (\"ID\", \"Name\", \"LinkTable\") VALUES (7770001, "
                                  "'It''s Ready', 'People')")));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"Types\" (\"ID\", \"Name\", \"LinkTable\", \"LinkField\") "
                                  "VALUES (7770002, 'Grüße Typ', 'People', 'X')")));
    // Forgets the dialogs recorded so far, so that the checks below count only those caused by the
    // lookups.
    Responder.Asked.clear();
    EXPECT_EQ(DBObject()->FindStatusIDByName(QStringLiteral("IT'S READY")), 7770001);
    EXPECT_EQ(DBObject()->FindTypeIDByName(QStringLiteral("grüße typ")), 7770002);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).isEmpty());
    // An unknown name gives 0 and one timed message instead of an error. The apostrophe makes sure
    // that this is a search without a result, not a broken statement.
    EXPECT_EQ(DBObject()->FindStatusIDByName(QStringLiteral("No such ' state")), 0);
    ASSERT_EQ(Told(TvqDialogKind::TimedMessage).size(), 1);
    EXPECT_EQ(
        Told(TvqDialogKind::TimedMessage)[0],
        QStringLiteral("Request for StatusID with the Name \"No such ' state\" failed to give a result this "
                       "\"Status record\" should be added to the database."));
    // The IDs are fixed, so rows left behind would be in the way of the same inserts in the next
    // run.
    Side->Exec(QStringLiteral("DELETE FROM \"Status\" WHERE \"ID\" = 7770001"));
    Side->Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" = 7770002"));
}

// The filter is a WHERE fragment built from the columns of an open query. The test first checks
// which columns take part and then runs the fragment to see which rows it finds.
TEST_F(DBServicesTest, QuickSearchFilterQuotesTheTextAndMatchesWildcardsLiterally)
{
    ConnectToTestDatabase();
    ASSERT_ENGINE(Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"QuickProbe\" (\"ID\" INT PRIMARY KEY, "
                                            "\"FullName\" VARCHAR(40), \"Notes\" LONGTEXT, "
                                            "\"Photo\" LONGBLOB)")));
    // The backslashes are escaped once for C++ and once for SQL, so row 1 stores a single one.
    // Rows 1 and 2 differ in the percent sign and rows 3 and 4 in the underscore, which exposes a
    // wildcard that isn't taken literally. ID 15 is there to be found by its digits.
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"QuickProbe\" VALUES (1, 'x', 'O''Neil \\\\ 50% off', NULL), "
                                  "(2, 'x', 'O''Neil 50 off', NULL), "
                                  "(3, 'x', 'a_b', NULL), (4, 'x', 'axb', NULL), (15, 'x', 'none', NULL)")));
    TvqQuery q;
    // The query must be open, because the filter takes its columns from it.
    q.RefreshData(QStringLiteral("SELECT * FROM \"QuickProbe\""));
    ASSERT_TRUE(q.Active());

    const QString fragment = DBObject()->WholeDatasetFilterString(&q, QString());
    // One OR means two conditions: the number is compared as text and Notes in upper case.
    // FullName and the binary Photo take no part.
    EXPECT_EQ(fragment.count(QStringLiteral(" OR ")), 1) << fragment.toStdString();
    EXPECT_TRUE(fragment.contains(QStringLiteral("CAST(\"ID\" AS CHAR)")));
    EXPECT_TRUE(fragment.contains(QStringLiteral("UPPER(\"Notes\")")));
    EXPECT_FALSE(fragment.contains(QStringLiteral("FullName")));
    EXPECT_FALSE(fragment.contains(QStringLiteral("Photo")));

    // Builds the filter for a text, runs it through Side and returns the IDs found as a sorted
    // list such as "1,2".
    const auto ids = [&](const QString &aText) {
        const QString where = DBObject()->WholeDatasetFilterString(&q, aText);
        QStringList found;
        for (const auto &row : Side->Query(QStringLiteral("SELECT \"ID\" FROM \"QuickProbe\" WHERE ") +
                                           where + QStringLiteral(" ORDER BY \"ID\""))
                                   .Rows)
            found << row[0].toString();
        return found.join(u',');
    };
    // "5" finds rows 1 and 2 through the 50 in Notes and row 15 through its ID. "50%" finds only
    // row 1, since the percent sign has to be there. The text with the closing brackets finds
    // nothing, because it remains a value to search for and doesn't become part of the condition.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("o'neil"), QStringLiteral("1,2")},
        {QStringLiteral("50%"), QStringLiteral("1")},
        {QStringLiteral("a_b"), QStringLiteral("3")},
        {QStringLiteral("\\"), QStringLiteral("1")},
        {QStringLiteral("5"), QStringLiteral("1,2,15")},
        {QStringLiteral("')) OR 1=1 -- "), QString()},
        {QStringLiteral("=%"), QString()},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ids(text), expected) << text.toStdString();
}

// Forcing an update is meant to set off the table's triggers without changing its data, so the
// test counts trigger runs and compares the creation date.
TEST_F(DBServicesTest, ForceRecordUpdateRunsTriggersAndLeavesDateCreatedAlone)
{
    ConnectToTestDatabase();
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"ForceProbe\" (\"ID\" INT PRIMARY KEY, "
                                  "\"DateCreated\" DATETIME NOT NULL, \"Touched\" INT NOT NULL DEFAULT 0)")));
    // Adds 1 for each update of the row, so Touched tells how often it was updated.
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("CREATE TRIGGER \"ForceProbe_Touch\" BEFORE UPDATE ON \"ForceProbe\" FOR "
                                  "EACH ROW SET NEW.\"Touched\" = OLD.\"Touched\" + 1")));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"ForceProbe\" VALUES (5, '2020-01-02 03:04:05', 0)")));
    // Without a business object for the table the call does nothing, and Touched stays 0.
    DBObject()->ForceRecordUpdate(QStringLiteral("ForceProbe"), 5);
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT \"Touched\" FROM \"ForceProbe\"")).Rows[0][0].toInt(), 0)
        << "no business object of that table";
    ASSERT_ENGINE(Side->Exec(QStringLiteral(
        "INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\") VALUES ('ForceProbe', 'N')")));
    // The row in BusinessObjects is inserted first, and the object is then created under the same
    // name. From here on the update finds it.
    BusinessObjectList()->CreateNormalBO(QStringLiteral("ForceProbe"));
    DBObject()->ForceRecordUpdate(QStringLiteral("ForceProbe"), 5);
    const TEngineResult r =
        Side->Query(QStringLiteral("SELECT \"DateCreated\", \"Touched\" FROM \"ForceProbe\""));
    // The list and the shared table are cleaned up before the checks, since a failing ASSERT would
    // leave the test at once.
    BusinessObjectList()->FreeBOs();
    Side->Exec(QStringLiteral("DELETE FROM \"BusinessObjects\" WHERE \"Name\" = 'ForceProbe'"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    // Exactly 1: the first call had no effect and the second updated the row once.
    EXPECT_EQ(r.Rows[0][1].toInt(), 1);
}

TEST_F(DBServicesTest, LinksAndCommentCounts)
{
    ConnectToTestDatabase();
    ASSERT_ENGINE(Side->Exec(QStringLiteral("DELETE FROM \"Comments\" WHERE \"LinkTable\" = 'O''Probe'")));
    ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"Current\") VALUES "
                                            "('O''Probe', 1), ('o''probe', 1), ('O''Probe', 0)")));
    // Of the three rows, two are current and one is not. The two differ in the case of the table
    // name, so a count of 2 shows that case is ignored and old comments are left out.
    EXPECT_EQ(DBObject()->CommentsCountForTable(QStringLiteral("O'Probe")), 2);
    // AddLinksBetween takes no author; it stores the one set here, so this has to come first.
    DBObject()->FAuthorID = 42;
    DBObject()->AddLinksBetween(11, 22, QStringLiteral("Pe'ople"), QStringLiteral("Orgs"));
    const TEngineResult r = Side->Query(QStringLiteral(
        "SELECT \"StartTable\", \"AuthorID\" FROM \"Links\" WHERE \"StartID\" = 11 AND \"EndID\" = 22"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toString(), QStringLiteral("Pe'ople"));
    EXPECT_EQ(r.Rows[0][1].toInt(), 42);
    Side->Exec(QStringLiteral("DELETE FROM \"Links\" WHERE \"StartID\" = 11 AND \"EndID\" = 22"));
}

// Takes an event file through its three outcomes: nothing to read, refused by the user, and
// inserted without a question.
TEST_F(DBServicesTest, CalendarEventGoesIntoTheDiaryAndAFileWithoutEventsInsertsNothing)
{
    ConnectToTestDatabase();
    // The reader stands in for the converter of the communications layer.
    const QString eventFile = QStringLiteral("/invitation.ics");
    DataHooks->DBServices.CalendarEvents = [eventFile](const QString &aFileName) {
        if (aFileName != eventFile)
            return QList<TvqCalendarEvent>();
        // The third and fourth values end up in Memo, joined by a line break, and the last is the
        // text that the call returns.
        return QList<TvqCalendarEvent>{{QDateTime(QDate(2026, 12, 16), QTime(9, 0)),
                                        QDateTime(QDate(2026, 12, 16), QTime(10, 0)),
                                        QStringLiteral("Visit O'Neil"), QStringLiteral("Class: PUBLIC"),
                                        QStringLiteral("SUMMARY:Visit O'Neil")}};
    };
    // A file that gives an empty list is reported as not loaded or without events, even with true
    // as the second argument.
    EXPECT_EQ(DBObject()->InsertExternalCalendarEventToDatabase(QStringLiteral("/empty.ics"), true),
              QStringLiteral("File did not load correctly, or did not include any event details"));

    Responder.Answer(false);
    EXPECT_EQ(DBObject()->InsertExternalCalendarEventToDatabase(eventFile, false),
              QStringLiteral("No events inserted."));
    DBObject()->FAuthorID = 7;
    // Responder still answers no, so the insert succeeds only because true skips the question.
    const QString text = DBObject()->InsertExternalCalendarEventToDatabase(eventFile, true);
    EXPECT_EQ(text, QStringLiteral("SUMMARY:Visit O'Neil"));
    const TEngineResult r = Side->Query(QStringLiteral(
        "SELECT \"StaffID\", \"DateStart\", \"Memo\" FROM \"Events\" WHERE \"Memo\" LIKE 'Visit O''Neil%'"));
    // Deleted before the checks, so a failure doesn't leave an event behind to be counted in the
    // next run.
    Side->Exec(QStringLiteral("DELETE FROM \"Events\" WHERE \"Memo\" LIKE 'Visit O''Neil%'"));
    // A single row also shows that the refused call above inserted nothing.
    ASSERT_EQ(r.Rows.size(), 1);
    // The event belongs to the current author: StaffID comes from FAuthorID.
    EXPECT_EQ(r.Rows[0][0].toInt(), 7);
    EXPECT_EQ(r.Rows[0][1].toDateTime(), QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    EXPECT_EQ(r.Rows[0][2].toString(), QStringLiteral("Visit O'Neil\r\nClass: PUBLIC"));
    ASSERT_FALSE(LoggedMessages.isEmpty());
    EXPECT_TRUE(LoggedMessages.last().startsWith(QStringLiteral("Success: Calendar Event Information")));
}

} // namespace
