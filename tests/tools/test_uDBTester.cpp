// The framework self-test against the test server: the display-script check, searches without a
// business object, the resources run, the framework-table links, the internal texts and a run that
// breaks off half-way.
#include "tools_fixture.h"

#include "controls/uInputForms.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "tools/uDBTester.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <QPushButton>

namespace {

// One message as the log hook received it. The hook's fourth argument and its two flags are
// dropped, so the tests can judge a message only by class, text and link.
struct TLogged
{
    QString Class, Text, Link;
};

// Fixture for the tester's runs. SetUp puts a hook in place of the message log, so whatever a run
// reports lands in Logged; a test plants rows through Side(), runs one part of the tester and then
// picks its messages out with Matching. Statements in Cleanup take the planted rows away again,
// also when a failed ASSERT has ended the test early, since TearDown still runs.
class TTesterTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        // The lambda holds this fixture's pointer, so it may be called only while the fixture
        // lives.
        DataHooks->MessageLog.LogMessage = [this](const QString &aClass, const QString &aText,
                                                  const QString &aLink, const QString &, bool, bool) {
            // The check comes before the append, so a message that throws is missing from Logged.
            // Throw is compared as a prefix and stays set, so a later message with the same
            // beginning would throw again.
            if (Throw && aText.startsWith(*Throw))
                throw std::runtime_error("injected");
            Logged.append({aClass, aText, aLink});
        };
        BusinessObjectList()->CreateBOsFromDB();
        Tester = std::make_unique<TvqDBTester>();
    }
    void TearDown() override
    {
        // The tester goes first, while the planted rows and whatever the base fixture set up are
        // still there.
        Tester.reset();
        // The statements run in the order they were added, and before the base teardown.
        for (const QString &sql : Cleanup)
            Side().Exec(sql);
        TToolsDBTest::TearDown();
        // The windows the resources opened go with the resources, which the disconnection frees later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Searches the text only, not the class or link, with case counting. The result holds copies
    // in the order of logging, so it stays usable after Logged.clear().
    QList<TLogged> Matching(const QString &aText) const
    {
        QList<TLogged> out;
        for (const TLogged &l : Logged)
            if (l.Text.contains(aText))
                out << l;
        return out;
    }
    // Made for rows of Resources alone: the ID returned is the highest in that table, whatever
    // aSQL did. The statement must therefore add a resource, and the new row must get the largest
    // ID. Give an empty aCleanup when an earlier call's statement already covers the row, as the
    // second 'Probe %' insertion does.
    int Insert(const QString &aSQL, const QString &aCleanup)
    {
        Side().Exec(aSQL);
        if (!aCleanup.isEmpty())
            Cleanup << aCleanup;
        return Side().Query(QStringLiteral("SELECT MAX(\"ID\") FROM \"Resources\"")).Rows[0][0].toInt();
    }
    QList<TLogged> Logged;
    QStringList Cleanup;
    // Without a value the hook only records; with one, the first message that begins with it
    // breaks the run off.
    std::optional<QString> Throw;
    std::unique_ptr<TvqDBTester> Tester;
};

TEST_F(TTesterTest, DisplayScriptCheckCountsWhatTheFrameworkCannotRead)
{
    // The scripts differ from a good one by one point each. Three fields, no ID, or neither Name
    // nor FullName give one error. Lower-case "name" and mixed-case "Id" pass, so field names are
    // matched without regard to case, and their order does not matter.
    const struct
    {
        const char *Script;
        // What CheckDisplayScript returns, which is not the number of messages: the script without
        // WHERE returns 0 and still logs one message of class Error.
        int Errors;
        const char *Paragraph; // '' for none
    } cases[] = {
        {"SELECT FullName, ID FROM People WHERE ID = %d", 0, ""},
        {"SELECT ID, Name FROM Types WHERE ID = %d", 0, ""},
        {"SELECT ID, LastName, FullName FROM People WHERE ID = %d", 1, "DisplayScript returns 3 fields"},
        {"SELECT FirstName, FullName FROM People WHERE ID = %d", 1,
         "does not seem to contain an \"ID\" field"},
        {"SELECT ID, LastName FROM People WHERE ID = %d", 1, "an \"Name\" or \"FullName\" field"},
        {"SELECT FullName, ID FROM People", 0, "DisplayScript lacks \"WHERE\" clause."},
        {"SELECT ID AS \"Id\", FullName AS \"name\" FROM People WHERE ID = %d", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Script);
        // Each case expects either one message or none, so those of the case before must go.
        Logged.clear();
        EXPECT_EQ(Tester->CheckDisplayScript(QString::fromUtf8(c.Script)), c.Errors);
        // A Paragraph of '' points at a terminating zero, which makes this false and demands a
        // silent check.
        if (*c.Paragraph) {
            ASSERT_EQ(Logged.size(), 1);
            EXPECT_EQ(Logged[0].Class, QStringLiteral("Error"));
            EXPECT_TRUE(Logged[0].Text.contains(QString::fromUtf8(c.Paragraph)))
                << Logged[0].Text.toStdString();
        } else {
            EXPECT_TRUE(Logged.isEmpty());
        }
    }
}

TEST_F(TTesterTest, SearchOfATableWithoutBusinessObjectIsAnErrorWithItsLink)
{
    // The search names a table for which no business object exists, which is the one thing wrong
    // with it.
    Side().Exec(
        QStringLiteral("INSERT INTO \"Searches\" (\"Name\", \"LinkTable\", \"SQLStr\", \"Current\") VALUES "
                       "('Lost', 'NoSuchTable', 'WHERE ID > 0', true)"));
    Cleanup << QStringLiteral("DELETE FROM \"Searches\" WHERE \"LinkTable\" = 'NoSuchTable'");
    // The database gives the ID, so it is read back to build the expected link and the start of
    // the message.
    const int id =
        Side()
            .Query(QStringLiteral("SELECT \"ID\" FROM \"Searches\" WHERE \"LinkTable\" = 'NoSuchTable'"))
            .Rows[0][0]
            .toInt();
    // The answer has to be ready beforehand, because the run does not come back to the test before
    // it ends.
    Responder.Answer(true);
    Tester->TestSearches(true);
    const QList<TLogged> lost = Matching(QStringLiteral("\"NoSuchTable\" has no BusinessObject"));
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost[0].Class, QStringLiteral("Error"));
    EXPECT_EQ(lost[0].Link, QStringLiteral("Searches, %1").arg(id));
    EXPECT_TRUE(lost[0].Text.startsWith(QStringLiteral("Error for RecordID: %1 <br>").arg(id)));
    // Recounts the errors from the log to check the total the tester gives. The closing message is
    // left out because it may itself be of class Error: with the lost search as the only error,
    // counting it would give 2 where the text says 1.
    int failed = 0;
    for (const TLogged &l : Logged)
        if (l.Class == QLatin1String("Error") &&
            !l.Text.startsWith(QLatin1String("Searches-SQL testing complete")))
            ++failed;
    // value(0) gives an empty entry when the closing message is missing, so the comparison fails
    // instead of reading past the list.
    EXPECT_EQ(Matching(QStringLiteral("Searches-SQL testing complete.")).value(0).Text,
              QStringLiteral("Searches-SQL testing complete. %1 error(s) detected.").arg(failed));

    // One table's searches over a view script of the caller's.
    Logged.clear();
    // The same table is tested twice with scripts that differ in what they select from, so the
    // failure of the second run comes from the script and not from the stored search.
    Tester->TestSearches(QStringLiteral("BusinessObjects"),
                         QStringLiteral("SELECT ID, Name FROM BusinessObjects %s"));
    EXPECT_EQ(Matching(QStringLiteral("Well done no errors")).size(), 1);
    Logged.clear();
    Tester->TestSearches(QStringLiteral("BusinessObjects"), QStringLiteral("SELECT ID FROM NoSuchView %s"));
    EXPECT_EQ(Matching(QStringLiteral("Well done no errors")).size(), 0);
    // The message writes the quote after the table name as &quot; but those around the search's
    // name plainly, so the text looked for has to mix both.
    const QList<TLogged> bad =
        Matching(QStringLiteral("BusinessObjects&quot; Search WHERE Script : \"All Records\""));
    ASSERT_EQ(bad.size(), 1);
    EXPECT_EQ(bad[0].Class, QStringLiteral("Error"));
    EXPECT_EQ(Matching(QStringLiteral("testing complete. 1 error(s) detected.")).size(), 1);
}

TEST_F(TTesterTest, ShowAllResourcesOpensRecordChartsAndRangesFromTwoWeeksBack)
{
    // Location and component are picked from Types by name, so the row does not depend on their
    // IDs. The chart sits at 'Record' and its statement takes a %d, which the run has to fill
    // without a record being open.
    const int chart =
        Insert(QStringLiteral(
                   "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LinkTable\", \"TargetTable\", "
                   "\"LocationID\", \"ComponentID\", \"SecurityLevel\", \"Current\") SELECT 'Probe Chart', "
                   "'SELECT ID, LastName FROM People WHERE ID = %d', 'People', '', L.ID, C.ID, 0, true FROM "
                   "Types L, Types C WHERE L.LinkTable = 'Resources' AND L.Name = 'Record' AND "
                   "C.LinkTable = 'Resources' AND C.Name = 'Chart'"),
               QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'Probe %'"));
    // The doubled quotes sit inside an SQL string, so the stored statement has single ones around
    // %0:s and %1:s. No cleanup is given, as the pattern 'Probe %' above also matches this name.
    const int ranged =
        Insert(QStringLiteral(
                   "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LinkTable\", \"LocationID\", "
                   "\"ComponentID\", \"SecurityLevel\", \"Current\") SELECT 'Probe Range', 'SELECT ID FROM "
                   "People WHERE DateCreated BETWEEN ''%0:s'' AND ''%1:s''', 'People', L.ID, C.ID, 0, true "
                   "FROM Types L, Types C WHERE L.LinkTable = 'Resources' AND L.Name = 'System' AND "
                   "C.LinkTable = 'Resources' AND C.Name = 'Grid'"),
               QString());
    Tester->ShowAllResources(false);
    // Looked up after the run, by the ID from Insert, to read what the run left in the resource
    // object.
    TvqResource *c = ResourcesQ()->ResByID(chart);
    ASSERT_NE(c, nullptr);
    // The planted row holds no such number, so the run has to supply it.
    EXPECT_EQ(c->VariableID(), 1234);
    // The ID in the link ties the message to this chart, since other record resources may be
    // reported with the same words.
    EXPECT_EQ(
        Matching(QStringLiteral("Possible Error. \"Record\" Resource <a href=\"Resources,%1\">").arg(chart))
            .size(),
        1);
    TvqResource *r = ResourcesQ()->ResByID(ranged);
    ASSERT_NE(r, nullptr);
    // Both ends are text in year-month-day form, counted from today: on the 20th of a month the
    // range goes from the 6th to the 20th.
    EXPECT_EQ(r->MinDate, QDate::currentDate().addDays(-14).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(r->MaxDate, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TEST_F(TTesterTest, ResourceTextsThatAreNoStatementsAreNotRunAndIndexedPlaceholdersAreFilled)
{
    // %1 takes the name and %2 the text. Both are filled by one arg() call, which does not scan
    // the inserted text again, so placeholders inside a probe's own text reach the database as
    // written.
    const QString insert = QStringLiteral(
        "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LocationID\", \"ComponentID\", "
        "\"SecurityLevel\", "
        "\"Current\") SELECT '%1', '%2', L.ID, C.ID, 0, true FROM Types L, Types C WHERE L.LinkTable = "
        "'Resources' AND L.Name = 'System' AND C.LinkTable = 'Resources' AND C.Name = 'Custom Resource'");
    // A letter kept as a resource: it has a %s and a line starting with dashes, but it is no
    // statement, so running it would only give a false error.
    Insert(insert.arg(QStringLiteral("Probe Letter"),
                      QStringLiteral("Dear %s,\r\n\r\n----- Forwarded Message -----\r\n")),
           QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'Probe %'"));
    // The index 0 occurs twice, so both places must take the same single value; filling them one
    // after the other would ask for a second one.
    Insert(insert.arg(QStringLiteral("Probe Indexed"),
                      QStringLiteral("SELECT ID FROM People WHERE ID = %0:d OR ID = %0:d + 1")),
           QString());
    // Showing and testing are separate entries into the tester, and both must treat the two probes
    // alike.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "tested");
        Logged.clear();
        if (shown)
            Tester->ShowAllResources(false);
        else
            Tester->TestAllResources(false);
        for (const TLogged &l : Logged) {
            // Only messages about the probes are judged; what the run says of other resources does
            // not matter here.
            if (l.Text.contains(QLatin1String("Probe "))) {
                EXPECT_NE(l.Class, QStringLiteral("Error")) << l.Text.toStdString();
            }
        }
        EXPECT_EQ(Matching(QStringLiteral("Tested OK. \"Probe Indexed\"")).size(), 1);
        // The letter is mentioned once in each run, and by the loop above that mention is not an
        // error: it is passed over, not lost.
        EXPECT_EQ(Matching(QStringLiteral("Probe Letter")).size(), 1);
    }
}

TEST_F(TTesterTest, DataLinkagesGiveEachFindingOnceWithItsClass)
{
    // Each planted row causes one finding. LoneTable exists without a business object, which is
    // only a Note; GhostTable is a business object without a table, an Error; GhostChild is marked
    // 'C' without what that mark calls for; and the Types row points at a table that does not
    // exist.
    Side().Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"LoneTable\" (\"ID\" INT PRIMARY KEY)"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\") VALUES ('GhostTable', "
                       "'N'), ('GhostChild', 'C')"));
    Side().Exec(QStringLiteral("INSERT INTO \"Types\" (\"Name\", \"LinkTable\", \"LinkField\") VALUES "
                               "('Orphan Probe', 'NoSuchTable', 'X')"));
    // Registered before the run, so that the table and the rows go even if a check below stops the
    // test.
    Cleanup << QStringLiteral("DROP TABLE \"LoneTable\"")
            << QStringLiteral(
                   "DELETE FROM \"BusinessObjects\" WHERE \"Name\" IN ('GhostTable', 'GhostChild')")
            << QStringLiteral("DELETE FROM \"Types\" WHERE \"Name\" = 'Orphan Probe'");
    Tester->TestDataLinkages();
    // Pairs of expected class and a piece of text. The class matters as much as the words, since
    // it separates a Note from an Error.
    const struct
    {
        const char *Class, *Text;
    } findings[] = {
        {"SectionStart", "Testing data linkages, and other framework items"},
        {"Note", "are not included in the BusinessObjects table.<br>"},
        {"Error", "are in the BusinessObjects table, but not present in the database"},
        {"Error", "are marked in the BusinessObjects table as \"BusObjType = C\" , but DO NOT have"},
        {"Success", "Good: SystemDB.ConfigurationSettings table is present in BusinessObjects."},
        {"Error", "\"Types\" meta table has some orphan records."},
        {"Error", "please add searches for the following tables"},
        {"SectionEnd", "End of data linkage tests"},
    };
    for (const auto &f : findings) {
        SCOPED_TRACE(f.Text);
        const QList<TLogged> found = Matching(QString::fromUtf8(f.Text));
        // Exactly one message: none means a check was lost, two mean it reported twice. It also
        // keeps found[0] from being read on an empty list.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].Class, QString::fromUtf8(f.Class));
    }
    // The loop has shown that these messages exist, so [0] can be taken; now each must also name
    // the planted culprit.
    EXPECT_TRUE(Matching(QStringLiteral("not included"))[0].Text.contains(QStringLiteral("LoneTable")));
    EXPECT_TRUE(Matching(QStringLiteral("not present in the database"))[0].Text.contains(
        QStringLiteral("GhostTable")));
    EXPECT_TRUE(
        Matching(QStringLiteral("\"Types\" meta table"))[0].Text.contains(QStringLiteral("NoSuchTable")));
}

TEST_F(TTesterTest, InternalTextsRunOnTheSchemaAndABrokenOneFails)
{
    // The number of built-in texts. Whoever adds or removes one has to change this and the total
    // of 33 further down.
    EXPECT_EQ(Tester->InternalSQLStore().Count(), 32);
    Tester->TestAllInternalSQL(false);
    QStringList failed;
    // The prefix "Error in" picks the messages about single statements, so a failing text is shown
    // by its own message.
    for (const TLogged &l : Logged)
        if (l.Class == QLatin1String("Error") && l.Text.startsWith(QLatin1String("Error in")))
            failed << l.Text;
    // Every text runs on the schema, the framework-schema listing's view included.
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();

    TvqDBTester broken;
    // Of the two broken texts only one counts: the total becomes 32 + 1 = 33 and not 34, and only
    // "Broken Probe" gives an error. The text given here under the name "Emails SQL" is not run.
    broken.AddInternalSQLForTesting(QStringLiteral("Emails SQL"),
                                    QStringLiteral("SELECT nothing FROM nowhere"));
    broken.AddInternalSQLForTesting(QStringLiteral("Broken Probe"),
                                    QStringLiteral("SELECT nothing FROM nowhere"));
    Logged.clear();
    broken.TestAllInternalSQL(false);
    EXPECT_EQ(Matching(QStringLiteral("Error in Internal Resources: \"Broken Probe\"")).size(), 1);
    EXPECT_TRUE(Matching(QStringLiteral("Error in Internal Resources: \"Emails SQL\"")).isEmpty());
    EXPECT_EQ(
        Matching(QStringLiteral("Process Complete: 33 Resource-SQL statements tested, with 1 error(s)."))
            .size(),
        1);
}

TEST_F(TTesterTest, RunBrokenOffHalfWayStillClosesAndEnablesExecute)
{
    TvqFrameworkTestSelectionForm *form = Tester->TestingSelectionForm();
    // EditHistory is left off the list of business objects the form offers for testing.
    EXPECT_FALSE(form->BOList().split(u',').contains(QStringLiteral("EditHistory")));
    // Everything off first, so that the two boxes ticked next decide alone what runs.
    for (QCheckBox *box : form->findChildren<QCheckBox *>())
        box->setChecked(false);
    form->TestRelationshipsCheckBox->setChecked(true);
    form->TestDatabaseFunctionsCheckBox->setChecked(true);
    // This is the opening message of the linkage tests, so the run breaks off as they begin.
    Throw = QStringLiteral("Testing data linkages");
    // The exception thrown in the hook has to end inside this call; if it came out, the checks
    // below would not be reached.
    form->ExecuteButtonClick();
    // What a run switches on must be undone after a break as well: Execute is usable again, the
    // flag for a run under way is down and the list of objects to test is gone.
    EXPECT_TRUE(form->ExecuteEnabled());
    EXPECT_FALSE(DBObject()->TestingUnderway);
    EXPECT_EQ(Tester->slBOsToTest, nullptr);
    ASSERT_FALSE(Logged.isEmpty());
    // The closing message comes last even here, so a section opened in the log is also closed.
    EXPECT_EQ(Logged.last().Class, QStringLiteral("SectionEnd"));
    EXPECT_TRUE(Logged.last().Text.startsWith(QStringLiteral("System Tests Completed ")));
    // The database functions ran to their end, so the break took only the linkage tests and what
    // would have followed them.
    EXPECT_EQ(Matching(QStringLiteral("Testing database functions completed 0 error(s)")).size(), 1);
    EXPECT_FALSE(Matching(QStringLiteral("\"UID\"</b> tested OK")).isEmpty());
}

} // namespace

namespace {

// The database object's command reaches the tester's selection through the data layer's seam, as
// the utility's and the application window's menus do; Execute runs the chosen tests; and the next
// connection gets a tester of its own, whose list is that database's.
TEST_F(TTesterTest, TheDatabaseObjectsCommandShowsTheSelectionWhoseExecuteRunsTheTests)
{
    // This test uses DBTester(), not the fixture's Tester. Its messages still arrive in Logged,
    // because both report through the same hook.
    DBObject()->ShowTestSelectionFormAndRunTests();
    // A QPointer turns null when its object is deleted, which the last two checks rely on.
    QPointer<TvqFrameworkTestSelectionForm> form = DBTester()->TestingSelectionForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->BOList().split(u',').contains(QStringLiteral("People")));
    for (QCheckBox *box : form->findChildren<QCheckBox *>())
        box->setChecked(false);
    form->TestDatabaseFunctionsCheckBox->setChecked(true);
    // A real click, so the connection of the button is tested along with the run behind it.
    form->ExecuteButton->click();
    EXPECT_EQ(Matching(QStringLiteral("STARTING MAJOR SYSTEM TESTS")).size(), 1);
    EXPECT_EQ(Matching(QStringLiteral("Testing database functions completed 0 error(s)")).size(), 1);
    EXPECT_TRUE(form->ExecuteEnabled());

    const QPointer<TvqDBTester> first = DBTester();
    DBObject()->Disconnect();
    // No event loop runs in the test, so deletions put off with deleteLater() have to be delivered
    // by hand before the pointers are looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(form);
}

} // namespace
