// The system-table datasets against the real server, on a fixture schema: a table with keys to a
// customer-like table (twice), to a table that starts alike, to People and to Types, with a
// StatusID, date and decimal columns, and a table with none of these. Every default script is
// generated and run; the searches' order and omissions, the views script without decimals,
// exported rows with hostile texts, the preferred picture, the search test, the help index, the
// picture export's file names, the data functions and the query builder's SELECT.
#include "data/uBusinessObjectsQ.h"
#include "data/uDB.h"
#include "data/uDataFunctions.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uQueryBuilder.h"
#include "data/uSystemTables.h"
#include "data/uSystemTablesQ.h"
#include "db_fixture.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The name has 59 characters: allowed for a column, but too long once a view's prefix is added.
// "P_WeekSum" and the column make 68, over the limit of 64.
const QString LongDate = QStringLiteral("DateOfTheLongestDescriptiveNameWeCouldThinkOfForThisColumnX");

// Gives the index and foreign key clauses of one column for a CREATE TABLE. The constraint's name
// joins table and column, so two keys to one target stay apart, as in "FK_Parcels_ClientsID" and
// "FK_Parcels_ReturnClientsID". The target must exist already and have an "ID" column.
QString FK(const QString &aTable, const QString &aColumn, const QString &aTarget)
{
    return QStringLiteral(
               "KEY \"%2\" (\"%2\"), CONSTRAINT \"FK_%1_%2\" FOREIGN KEY (\"%2\") REFERENCES \"%3\" "
               "(\"ID\")")
        .arg(aTable, aColumn, aTarget);
}

} // namespace

// Connects to the test database and adds four tables to it on the first run of SetUp. A test then
// usually inserts its rows, opens them in a dataset class with SetID, calls the method under test
// and looks at the result through Value or a side connection, so that what is checked is what
// reached the server. Questions to the user are answered by Responder in the order they are
// queued. Rows can outlive a run, which is why several tests delete their own leftovers first.
class SystemTablesTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        ConnectToTestDatabase();
        // True for the first test of the process only. The tables were then made on another
        // connection after this one was opened, so the application connects again to work with a
        // session begun when they exist.
        if (EnsureSchema()) {
            DBObject()->Disconnect();
            ConnectToTestDatabase();
        }
        // Comes after the possible reconnect, so that the user is set for the connection the test
        // will use.
        SetUser(12, 99);
        RegisterSystemDataSetClasses();
        // Drops what was asked while connecting, so that a test sees its own dialogs alone.
        Responder.Asked.clear();
    }

    void TearDown() override
    {
        // Business objects and registered classes go while the base fixture is still up; its own
        // teardown comes last.
        BusinessObjectList()->FreeBOs();
        RegisteredClasses().Clear();
        TDBTest::TearDown();
    }

    // The BusinessObjects row of a table (made once), opened in its dataset.
    std::unique_ptr<TBusinessObjectsQ> OpenRow(const QString &aTable, const QVariantMap &aValues = {})
    {
        // An absent row gives an invalid value and so 0, which is taken to mean that the row has
        // to be made.
        int id = Value(QStringLiteral("SELECT ID FROM BusinessObjects WHERE Name = :N"),
                       {{QStringLiteral("N"), aTable}})
                     .toInt();
        if (id == 0) {
            // The given values are used for a new row only. A row that exists keeps its contents,
            // so a test that depends on aValues must use a table of its own or delete the row
            // first.
            QVariantMap values = aValues;
            values[QStringLiteral("Name")] = aTable;
            values[QStringLiteral("BusObjType")] = QStringLiteral("N");
            id = InsertRow(QStringLiteral("BusinessObjects"), values);
        }
        auto q = std::make_unique<TBusinessObjectsQ>(nullptr, QStringLiteral("BusinessObjects"));
        // Setting the ID puts the dataset on the row; callers use its fields and scripts straight
        // away.
        q->SetID(id);
        return q;
    }

    // The parts of a multi-part script that did not run.
    static QStringList Failures(const QString &aScript)
    {
        QStringList failed;
        // The report of the run has one entry for each part, separated by a carriage return and a
        // space. The text before the first separator is no entry, so the loop starts at 1.
        const QStringList parts =
            DBObject()->ExecuteMultipartSQLStatementOrScript(aScript).split(QStringLiteral("\r "));
        for (int i = 1; i < parts.size(); ++i)
            if (!parts[i].startsWith(QLatin1String("SQL Executed OK")) &&
                !parts[i].contains(QLatin1String("Query was empty")))
                failed << parts[i];
        // An empty list means success. A part with no statement in it, reported as an empty query,
        // does not count as failed.
        return failed;
    }

    QStringList Messages() const { return Told(TvqDialogKind::Message); }

  private:
    // Creates the tables once in a process and returns true just for the call that did so, which
    // tells SetUp to reconnect.
    static bool EnsureSchema()
    {
        static bool done = false;
        if (done)
            return false;
        // Set before the work starts, so an error below is reported by one test and the creation
        // is not tried again.
        done = true;
        std::unique_ptr<TEngineConnection> c = SideConnection();
        // The order matters: "Parcels" has foreign keys to "Clients" and "Clinics", which must be
        // there first. "Status", "Types" and "People" are not made here and must already be in the
        // database.
        const QStringList statements = {
            QStringLiteral(
                "CREATE TABLE \"Clients\" (\"ID\" INT NOT NULL DEFAULT 0, \"FullName\" VARCHAR(100) NULL, "
                "\"Name\" VARCHAR(100) NULL, \"Current\" TINYINT(1) NOT NULL DEFAULT 1, PRIMARY KEY "
                "(\"ID\"))"),
            QStringLiteral(
                "CREATE TABLE \"Clinics\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
                "PRIMARY KEY (\"ID\"))"),
            QStringLiteral(
                "CREATE TABLE \"Parcels\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
                "\"Memo\" LONGTEXT NULL, \"DateDone\" DATE NULL, \"%1\" DATE NULL, "
                "\"Weight\" DECIMAL(19,4) NOT NULL DEFAULT 0, \"Price\" DOUBLE NOT NULL DEFAULT 0, "
                "\"Complete\" TINYINT(1) NOT NULL DEFAULT 0, \"Current\" TINYINT(1) NOT NULL DEFAULT 1, "
                "\"StatusID\" INT NULL, \"ClientsID\" INT NULL, \"ReturnClientsID\" INT NULL, "
                "\"ClinicsID\" INT NULL, \"ParcelsTypeID\" INT NULL, \"PeopleID\" INT NULL, "
                "\"DateCreated\" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (\"ID\"), "
                "%2, %3, %4, %5, %6, %7)")
                .arg(LongDate,
                     FK(QStringLiteral("Parcels"), QStringLiteral("StatusID"), QStringLiteral("Status")),
                     FK(QStringLiteral("Parcels"), QStringLiteral("ClientsID"), QStringLiteral("Clients")),
                     FK(QStringLiteral("Parcels"), QStringLiteral("ReturnClientsID"),
                        QStringLiteral("Clients")),
                     FK(QStringLiteral("Parcels"), QStringLiteral("ClinicsID"), QStringLiteral("Clinics")),
                     FK(QStringLiteral("Parcels"), QStringLiteral("ParcelsTypeID"), QStringLiteral("Types")),
                     FK(QStringLiteral("Parcels"), QStringLiteral("PeopleID"), QStringLiteral("People"))),
            QStringLiteral(
                "CREATE TABLE \"Jottings\" (\"ID\" INT NOT NULL DEFAULT 0, \"Title\" VARCHAR(100) NULL, "
                "\"Body\" LONGTEXT NULL, \"DateCreated\" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                "PRIMARY KEY (\"ID\"))"),
        };
        for (const QString &s : statements)
            c->Exec(s);
        // "Jottings" gets no trigger, so tests that insert into it give the ID themselves.
        for (const QString &t :
             {QStringLiteral("Clients"), QStringLiteral("Clinics"), QStringLiteral("Parcels")})
            c->Exec(UIDTrigger(t));
        return true;
    }
};

// ---- default scripts

TEST_F(SystemTablesTest, EveryDefaultScriptOfBothTablesRuns)
{
    // The views script creates its views: an earlier run's go first.
    std::unique_ptr<TEngineConnection> side = SideConnection();
    for (const QVariantList &row :
         side->Query(QStringLiteral("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
                                    "DATABASE() AND (TABLE_NAME LIKE 'P\\_%' OR TABLE_NAME LIKE 'J\\_%')"))
             .Rows)
        side->Exec(QStringLiteral("DROP VIEW ") +
                   TEngineConnection::QuoteIdentifier(row.value(0).toString()));
    for (const QString &table : {QStringLiteral("Parcels"), QStringLiteral("Jottings")}) {
        SCOPED_TRACE(table.toStdString());
        std::unique_ptr<TBusinessObjectsQ> q = OpenRow(table);
        // These three and the diary script are single statements, so TestSQL can run them. The
        // searches and views scripts have several parts and go through Failures.
        QStringList scripts{q->DefaultDisplayScript(), q->DefaultListScript(), q->DefaultViewScript()};
        // The diary script joins People on PeopleID, a column that "Jottings" does not have.
        if (table == QLatin1String("Parcels"))
            scripts << q->DefaultDiaryScript();
        for (const QString &s : scripts)
            EXPECT_TRUE(ExecQ()->TestSQL(s, false))
                << s.toStdString() << LoggedErrors.join(u'\n').toStdString();

        // Running the script also stores its searches, and the next line really creates the views
        // that are read at the end.
        EXPECT_EQ(Failures(q->DefaultSearchesScript(table)), QStringList());
        EXPECT_EQ(Failures(q->DefaultViewsScript()), QStringList());
    }
    // Every view the script made reads.
    for (const QString &view :
         {QStringLiteral("P_Clients"), QStringLiteral("P_ReturnClients"), QStringLiteral("P_Status"),
          QStringLiteral("P_WeekSumDateDone"), QStringLiteral("P_MonthSumDateDone")})
        EXPECT_ENGINE(SideConnection()->Query(QStringLiteral("SELECT * FROM \"%1\"").arg(view)));
}

TEST_F(SystemTablesTest, GeneratedAliasesAreUnique)
{
    std::unique_ptr<TBusinessObjectsQ> q = OpenRow(QStringLiteral("Parcels"));
    // An alias starts with the first two letters of the table, and a number is added when it is
    // taken. The numbers here run ClientsID, ClinicsID, ReturnClientsID, which is not the order in
    // which the columns were declared.
    const QString view = q->DefaultViewScript();
    // Two keys to Clients and Clinics, which starts alike, each have an alias of their own.
    for (const QString &join :
         {QStringLiteral("LEFT JOIN \"Clients\" \"Cl\" ON \"Cl\".ID = \"P\".\"ClientsID\""),
          QStringLiteral("LEFT JOIN \"Clinics\" \"Cl2\" ON \"Cl2\".ID = \"P\".\"ClinicsID\""),
          QStringLiteral("LEFT JOIN \"Clients\" \"Cl3\" ON \"Cl3\".ID = \"P\".\"ReturnClientsID\"")})
        EXPECT_TRUE(view.contains(join)) << view.toStdString();
    // The people of the diary do not take the table's own "P".
    EXPECT_TRUE(q->DefaultDiaryScript().contains(
        QStringLiteral("LEFT JOIN People \"P2\" ON \"P2\".ID = \"P\".PeopleID")));
}

TEST_F(SystemTablesTest, DefaultSearchesComeInOrderAndLeaveOutWhatIsMissing)
{
    struct TCase
    {
        QString Table;
        QStringList Titles;
    };
    // "Jottings" has no Name, Current or Complete column and no foreign keys, so those searches
    // drop out. Its date search falls to DateCreated, while "Parcels", which has that column too,
    // uses DateDone.
    const QList<TCase> cases{
        {QStringLiteral("Parcels"),
         {QStringLiteral("All Records"), QStringLiteral("Search Date Edited"),
          QStringLiteral("Search \"DateDone\""), QStringLiteral("Current Only"),
          QStringLiteral("Not Complete"), QStringLiteral("Search Name"), QStringLiteral("Pick Clients"),
          QStringLiteral("Pick ReturnClients"), QStringLiteral("Pick Clinics"), QStringLiteral("Pick People"),
          QStringLiteral("Pick Record StatusID"), QStringLiteral("Pick ParcelsType")}},
        {QStringLiteral("Jottings"),
         {QStringLiteral("All Records"), QStringLiteral("Search Date Edited"),
          QStringLiteral("Search \"DateCreated\"")}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Table.toStdString());
        std::unique_ptr<TBusinessObjectsQ> q = OpenRow(c.Table);
        const QString script = q->DefaultSearchesScript(c.Table);
        EXPECT_TRUE(
            script.startsWith(QStringLiteral("    /**** DEFAULT SEARCHES FOR %1 ****/\r\r").arg(c.Table)));
        QStringList titles;
        // Matches the first SQL text after VALUES. Inside it two quotes stand for one, so the
        // pattern passes over a pair and stops at a single quote.
        static const QRegularExpression title(QStringLiteral("VALUES \\('((?:[^']|'')*)'"));
        for (auto it = title.globalMatch(script); it.hasNext();)
            titles << it.next().captured(1);
        // Comparing whole lists checks the order and the omissions together.
        EXPECT_EQ(titles, c.Titles);
    }
}

TEST_F(SystemTablesTest, GeneratedSearchesRunOverTheGeneratedViewOfATableWithoutJoins)
{
    std::unique_ptr<TBusinessObjectsQ> q = OpenRow(QStringLiteral("Jottings"));
    // The view script has a place for a condition, which FormatSQL fills with the text of each
    // search.
    const QString view = q->DefaultViewScript();
    // Gives the next free ID, and 1 for an empty table, where MAX is null and COALESCE makes it 0.
    const auto nextID = [](const char *aTable) {
        return Value(QStringLiteral("SELECT COALESCE(MAX(\"ID\"), 0) + 1 FROM \"%1\"")
                         .arg(QLatin1String(aTable)))
            .toInt();
    };
    // The ID of the new row, not a date. DateCreated is left out, so the column's default sets it
    // to the present moment.
    const int today =
        InsertRow(QStringLiteral("Jottings"), {{QStringLiteral("ID"), nextID("Jottings")},
                                               {QStringLiteral("Title"), QStringLiteral("Now")}});
    // The search by date edited looks at the edit history, so the row needs an entry there to be
    // found.
    InsertRow(QStringLiteral("EditHistory"), {{QStringLiteral("ID"), nextID("EditHistory")},
                                              {QStringLiteral("LinkID"), today},
                                              {QStringLiteral("LinkTable"), QStringLiteral("Jottings")},
                                              {QStringLiteral("ChangeType"), QStringLiteral("Edit")}});
    // Takes the second SQL text after VALUES, which is the condition; the first is the title and
    // is passed over.
    static const QRegularExpression where(QStringLiteral("VALUES \\('(?:[^']|'')*', '((?:[^']|'')*)'"));
    int tested = 0;
    for (auto it = where.globalMatch(q->DefaultSearchesScript(QStringLiteral("Jottings"))); it.hasNext();
         ++tested) {
        // The condition was written inside quotes with its own quotes doubled. They have to be
        // single again before it can run as SQL.
        const QString text = it.next().captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
        EXPECT_TRUE(ExecQ()->TestSQL(FormatSQL(view, {text}), false)) << text.toStdString();
        // A row made and edited a moment ago is within a date range that ends today, and within one
        // that has no end (the empty date picker's last day).
        if (text.contains(QLatin1String("[MinDate]")))
            for (const QString &where :
                 {text, QString(text).replace(QStringLiteral("[MaxDate]"), QStringLiteral("'9999-12-31'"))}) {
                // The condition's date marks are filled in by ReplaceParamsInSQLStr, except where
                // the last day has been put in by hand. That day is the greatest a date can hold,
                // so an end worked out as the day after it would have no valid value. The count
                // must be exactly 1, so a join that repeated the row would fail as well.
                EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM (") +
                                    DBObject()->ReplaceParamsInSQLStr(FormatSQL(view, {where})) +
                                    QStringLiteral(") T WHERE T.ID = :ID"),
                                {{QStringLiteral("ID"), today}})
                              .toInt(),
                          1)
                    << where.toStdString();
            }
    }
    // One for each of the three searches of this table. It also guards against a pattern that
    // matches nothing, which would skip the checks in the loop.
    EXPECT_EQ(tested, 3);
}

TEST_F(SystemTablesTest, ViewsScriptOfATableWithoutDecimalsIsOnlyItsHeading)
{
    std::unique_ptr<TBusinessObjectsQ> q = OpenRow(QStringLiteral("Jottings"));
    // The table has a date column but no decimal one, so there is nothing to sum and no CREATE
    // VIEW follows the heading.
    EXPECT_EQ(q->DefaultViewsScript(),
              QStringLiteral("    /*****  VIEW SCRIPTS FOR : Jottings   *****/\r\r"));
}

TEST_F(SystemTablesTest, AViewNameTooLongForTheServerIsShortenedAndStillCreated)
{
    std::unique_ptr<TBusinessObjectsQ> q = OpenRow(QStringLiteral("Parcels"));
    static const QRegularExpression name(QStringLiteral("CREATE VIEW \"([^\"]+)\""));
    QStringList names;
    for (auto it = name.globalMatch(q->DefaultViewsScript()); it.hasNext();)
        names << it.next().captured(1);
    // Without a match the loop below would pass with nothing checked.
    ASSERT_FALSE(names.isEmpty());
    // The week and month views of the 59-character column would have 68 and 69 characters, so both
    // have to be cut.
    for (const QString &n : names)
        EXPECT_LE(n.size(), 64) << n.toStdString();
    // A set drops duplicates. Two long names cut at the same place could become equal, and the
    // second view could then not be created.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << "names stay apart";
}

TEST_F(SystemTablesTest, FirstLetterKeepsTheRowOfItsFirstUse)
{
    std::unique_ptr<TBusinessObjectsQ> q = OpenRow(QStringLiteral("Parcels"));
    EXPECT_EQ(q->FirstLetter(), QStringLiteral("P"));
    // Moves the same dataset to another row. The temporary dataset that supplies the ID lives to
    // the end of this statement.
    q->SetID(OpenRow(QStringLiteral("Jottings"))->GetID());
    EXPECT_EQ(q->RowName(), QStringLiteral("Jottings"));
    // The letter is worked out once and kept, although the row is now "Jottings". Scripts for
    // another table need a new dataset.
    EXPECT_EQ(q->FirstLetter(), QStringLiteral("P"));
}

TEST_F(SystemTablesTest, GenerateDefaultScriptsFillsEmptyScriptsAndAsksBeforeOverwriting)
{
    // The object's row and searches as a first run finds them: none.
    SideConnection()->Exec(QStringLiteral("DELETE FROM Searches WHERE LinkTable = 'Clinics'"));
    SideConnection()->Exec(QStringLiteral("DELETE FROM BusinessObjects WHERE Name = 'Clinics'"));
    // ListScript is filled and the other scripts are left empty, so the overwrite question is to
    // be expected for this one alone.
    std::unique_ptr<TBusinessObjectsQ> q =
        OpenRow(QStringLiteral("Clinics"), {{QStringLiteral("ListScript"), QStringLiteral("SELECT 'kept'")}});
    // Has a stored layout, which should be gone once the view script has changed.
    const int search = InsertRow(QStringLiteral("Searches"),
                                 {{QStringLiteral("Name"), QStringLiteral("All")},
                                  {QStringLiteral("LinkTable"), QStringLiteral("Clinics")},
                                  {QStringLiteral("ObjectProperties"), QStringLiteral("[Grid]")}});
    // The answers are used in the order of the questions: yes to generating, no to overwriting
    // ListScript, yes to the diary script, yes to the question about the layouts. A question added
    // or moved in the generator shifts all that follow.
    Responder.Answer(true).Answer(false).Answer(true).Answer(true).AnswerFor(TvqDialogKind::PickOne, 0);
    q->Generate_Default_Scripts();
    // Posting stores the scripts and raises the fourth question, so it belongs to what is tested.
    q->Post();
    const auto stored = [](const QString &aColumn) {
        return Value(QStringLiteral("SELECT %1 FROM BusinessObjects WHERE Name = 'Clinics'").arg(aColumn))
            .toString();
    };
    // The script keeps its %d, to be filled with a record's ID when it is used.
    EXPECT_TRUE(stored(QStringLiteral("DisplayScript")).endsWith(QStringLiteral(" WHERE ID = %d ")));
    EXPECT_EQ(stored(QStringLiteral("ListScript")), QStringLiteral("SELECT 'kept'"));
    EXPECT_TRUE(stored(QStringLiteral("DiaryScript")).startsWith(QStringLiteral("SELECT \r")))
        << stored(QStringLiteral("DiaryScript")).toStdString();
    // The new view script asks about the searches' layouts when it is posted.
    EXPECT_EQ(Told(TvqDialogKind::Check).mid(0, 3),
              (QStringList{
                  QStringLiteral("System will auto-generate View, List and Display Scripts for this object, "
                                 "Continue?"),
                  QStringLiteral("ListScript has been edited, overwrite?"),
                  QStringLiteral("Add Default Diary Script?")}));
    EXPECT_TRUE(Told(TvqDialogKind::Check).value(3).startsWith(QStringLiteral("ViewScript changed")));
    // The yes to the fourth question cleared the "[Grid]" stored above.
    EXPECT_EQ(
        Value(QStringLiteral("SELECT ObjectProperties FROM Searches WHERE ID = %1").arg(search)).toString(),
        QString());
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("View Script not Tested")));
}

TEST_F(SystemTablesTest, FiveFailingScriptsGiveAMajorErrorSummary)
{
    // The table does not exist, so each of the five scripts fails on the server and the summary
    // has to count 5 of 5.
    const QString bad = QStringLiteral("SELECT \"Nothing\" FROM \"NoSuchTable\"");
    std::unique_ptr<TBusinessObjectsQ> q =
        OpenRow(QStringLiteral("NoSuchTable"), {{QStringLiteral("DisplayScript"), bad},
                                                {QStringLiteral("ListScript"), bad},
                                                {QStringLiteral("ViewScript"), bad},
                                                {QStringLiteral("SummaryScript"), bad},
                                                {QStringLiteral("DiaryScript"), bad}});
    q->Test_All_SQL_Scripts();
    EXPECT_TRUE(
        LoggedMessages.contains(QStringLiteral("MajorError: Tested 5 Business Object Scripts with 5 Errors")))
        << LoggedMessages.join(u'\n').toStdString();
    // No search was added for this table. That is reported in a message of its own and is not part
    // of the count of 5.
    EXPECT_TRUE(
        LoggedMessages.contains(QStringLiteral("Error: NO \"SEARCHES\" found, please add at least one, so "
                                               "users can view data for this Business Object.")));
}

TEST_F(SystemTablesTest, ShowEditFormOpensATableWhoseOnlyRecordIsOne)
{
    OpenRow(QStringLiteral("Jottings"));
    // The test needs a table with exactly one record, and earlier tests may have added some.
    SideConnection()->Exec(QStringLiteral("DELETE FROM \"Jottings\""));
    // The ID is 1, the same number as the count of records, so the method must open the record and
    // not take the 1 for something else.
    SideConnection()->Exec(QStringLiteral("INSERT INTO \"Jottings\" (\"ID\", \"Title\") VALUES (1, 'One')"));
    // The form is opened through the business object of the table, which has to be in the list
    // beforehand. TearDown frees it.
    BusinessObjectList()->CreateNormalBO(QStringLiteral("Jottings"));
    std::unique_ptr<TBusinessObjectsQ> q = OpenRow(QStringLiteral("Jottings"));
    q->Show_Edit_Form();
    EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty()) << "nothing asked about adding a record";
    ASSERT_NE(BusinessObjectByName(QStringLiteral("Jottings")), nullptr);
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("Jottings"))->ID(), 1);
}

// ---- other datasets

TEST_F(SystemTablesTest, ExportedRowsWithHostileTextsRunBackWhole)
{
    // Holds what could end a text, a comment or a statement too early: both quotes, a backslash,
    // an exclamation mark, two dashes, a line end and a semicolon, followed by a statement that
    // would do visible harm if it ran.
    const QString hostile = QStringLiteral("O'Neil's \"best\" \\ ! -- x\r\nDROP TABLE \"Clients\"; ünï");
    // What an earlier run imported back stays until this one starts.
    SideConnection()->Exec(QStringLiteral("DELETE FROM Searches WHERE Description = :D"),
                           {{QStringLiteral("D"), hostile}});
    SideConnection()->Exec(QStringLiteral("DELETE FROM Types WHERE Name = :D"),
                           {{QStringLiteral("D"), hostile}});
    const int search = InsertRow(QStringLiteral("Searches"),
                                 {{QStringLiteral("Name"), hostile},
                                  {QStringLiteral("LinkTable"), QStringLiteral("Parcels")},
                                  {QStringLiteral("SQLStr"), QStringLiteral("WHERE Name = 'a!b'")},
                                  {QStringLiteral("Description"), hostile}});
    // The search is exported from its stored row, so the text has already been to the server and
    // back.
    TSearchesQ searches(nullptr, QStringLiteral("Searches"));
    searches.SetID(search);
    const QString script = searches.ExportScript();
    // The name is repeated in a comment line at the top of the script. Its line end must not carry
    // the rest of the name out of the comment.
    EXPECT_TRUE(script.startsWith(QStringLiteral("-- BREVAN AUTOMATED SQL FOR \"O'Neil's")));
    searches.Close();
    // The original has to go before the script runs, so that the one row found below is the
    // imported one.
    SideConnection()->Exec(QStringLiteral("DELETE FROM Searches WHERE ID = %1").arg(search));
    EXPECT_EQ(Failures(script), QStringList());
    const TEngineResult r = SideConnection()->Query(
        QStringLiteral("SELECT Name, SQLStr, Description FROM Searches WHERE LinkTable = 'Parcels' "
                       "AND Description = :D"),
        {{QStringLiteral("D"), hostile}});
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toString(), hostile);
    EXPECT_EQ(r.Rows[0][1].toString(), QStringLiteral("WHERE Name = 'a!b'"));
    // Fails if the DROP TABLE inside the name was run as a statement.
    EXPECT_ENGINE(SideConnection()->Query(QStringLiteral("SELECT 1 FROM \"Clients\"")));

    const int type =
        InsertRow(QStringLiteral("Types"), {{QStringLiteral("Name"), hostile},
                                            {QStringLiteral("LinkTable"), QStringLiteral("Parcels")},
                                            {QStringLiteral("LinkField"), QStringLiteral("ParcelsTypeID")},
                                            {QStringLiteral("Color"), 255}});
    TTypesQ types(nullptr, QStringLiteral("Types"));
    types.SetID(type);
    // With true the script keeps the row's ID, which is why the imported type is looked up by the
    // old ID below.
    const QString typeScript = types.ExportScript(true);
    types.Close();
    SideConnection()->Exec(QStringLiteral("DELETE FROM Types WHERE ID = %1").arg(type));
    EXPECT_EQ(Failures(typeScript), QStringList());
    EXPECT_EQ(Value(QStringLiteral("SELECT Name FROM Types WHERE ID = %1").arg(type)).toString(), hostile);
}

TEST_F(SystemTablesTest, APreferredPictureIsClearedOnlyWithinItsLink)
{
    // Inserts a picture with just its link and its mark and returns the new ID.
    const auto picture = [](const QString &aTable, int aLinkID, bool aPreferred) {
        return InsertRow(QStringLiteral("Images"), {{QStringLiteral("LinkTable"), aTable},
                                                    {QStringLiteral("LinkID"), aLinkID},
                                                    {QStringLiteral("Preferred"), aPreferred ? 1 : 0}});
    };
    // Besides the chosen picture there are three preferred ones: one of the same record, one of
    // another record of the same table, and one with the same record number in another table. A
    // match on LinkID or LinkTable alone would clear too much.
    const int sameLink = picture(QStringLiteral("People"), 7007, true);
    const int chosen = picture(QStringLiteral("People"), 7007, false);
    const int otherRecord = picture(QStringLiteral("People"), 7008, true);
    const int otherTable = picture(QStringLiteral("Organisations"), 7007, true);
    TImagesQ images(nullptr, QStringLiteral("Images"));
    images.SetID(chosen);
    images.StartEditing();
    images.FieldByName(QStringLiteral("Preferred"))->SetAsBoolean(true);
    // The mark of the other picture is cleared as part of posting, so setting the field is not
    // enough.
    images.Post();
    const auto preferred = [](int aID) {
        return Value(QStringLiteral("SELECT Preferred FROM Images WHERE ID = %1").arg(aID)).toInt();
    };
    EXPECT_EQ(preferred(chosen), 1);
    EXPECT_EQ(preferred(sameLink), 0);
    EXPECT_EQ(preferred(otherRecord), 1);
    EXPECT_EQ(preferred(otherTable), 1);
}

TEST_F(SystemTablesTest, ExportedPictureNamesStayInTheChosenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A temporary folder can be reached through a symbolic link. The resolved path is used for
    // building the name and for comparing it.
    const QString folder = QDir(dir.path()).canonicalPath();
    for (const QString &name :
         {QStringLiteral("../../etc/passwd"), QStringLiteral("..\\..\\boot.ini"), QStringLiteral(".."),
          QStringLiteral(""), QStringLiteral("/abs/path"), QStringLiteral("a:b*c?\"<>|"),
          QStringLiteral("x").repeated(100000), QStringLiteral("Café Ünï 1.5")}) {
        const QString file = TImagesQ::ExportFileName(folder, name, 42, QStringLiteral("-Thumb"));
        // A separator left in the name would change the folder part, so this one comparison covers
        // the relative and the absolute names.
        EXPECT_EQ(QFileInfo(file).absolutePath(), folder) << name.left(40).toStdString();
        // The ID comes after the name, so an empty or fully replaced name still gives a usable
        // file name, and equal names stay apart.
        EXPECT_TRUE(file.endsWith(QStringLiteral("-42-Thumb.jpg")));
        // The name of 100000 letters has to be cut, with the number, the suffix and the extension
        // still in place.
        EXPECT_LE(QFileInfo(file).fileName().size(), 120);
    }
    // Letters with accents, spaces and the dot in "1.5" are kept; the dot is not taken for the
    // start of an extension.
    EXPECT_TRUE(TImagesQ::ExportFileName(folder, QStringLiteral("Café Ünï 1.5"), 1, QString())
                    .endsWith(QStringLiteral("/Café Ünï 1.5-1.jpg")));

    const int id =
        InsertRow(QStringLiteral("Images"), {{QStringLiteral("Name"), QStringLiteral("../escape")},
                                             {QStringLiteral("ThumbImage"), QByteArray("thumb-bytes")}});
    TImagesQ images(nullptr, QStringLiteral("Images"));
    images.SetID(id);
    // The choice at index 2 exports the thumbnail, and the folder question is answered with the
    // temporary folder.
    Responder.AnswerFor(TvqDialogKind::PickOne, 2).AnswerFor(TvqDialogKind::Directory, folder);
    images.Export_Image();
    // The leading "../" of the name has become one underscore.
    QFile written(QDir(folder).filePath(QStringLiteral("_escape-%1-Thumb.jpg").arg(id)));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    // The stored bytes are no real picture, so they arrive unchanged only if the export copies
    // them without decoding.
    EXPECT_EQ(written.readAll(), QByteArray("thumb-bytes"));
}

TEST_F(SystemTablesTest, TheSearchTestOfATableWithoutABusinessObjectLogsOneErrorAndCountsNone)
{
    const int search =
        InsertRow(QStringLiteral("Searches"), {{QStringLiteral("Name"), QStringLiteral("Orphan")},
                                               {QStringLiteral("LinkTable"), QStringLiteral("NoObjectHere")},
                                               {QStringLiteral("SQLStr"), QString()}});
    TSearchesQ searches(nullptr, QStringLiteral("Searches"));
    searches.SetID(search);
    // Drops messages from the setup, because the whole log is compared below.
    LoggedMessages.clear();
    searches.Test_SQLStr_WHERE_Script();
    // A table without a business object is logged as an error but not counted, since no search was
    // run.
    EXPECT_EQ(searches.ErrorCount, 0);
    EXPECT_EQ(LoggedMessages,
              QStringList{QStringLiteral(
                  "Error: Searches test error: Table \"NoObjectHere\" not provided with a record "
                  "in the BusinessObjects table.")});
}

TEST_F(SystemTablesTest, TheViewScriptViewerShowsStoredTextAsText)
{
    // Called to make the row; the dataset it returns is dropped at once.
    OpenRow(QStringLiteral("Clients"),
            {{QStringLiteral("ViewScript"), QStringLiteral("SELECT '<b>x</b>' & 1\r%s")}});
    const int search =
        InsertRow(QStringLiteral("Searches"), {{QStringLiteral("Name"), QStringLiteral("All")},
                                               {QStringLiteral("LinkTable"), QStringLiteral("Clients")}});
    QString shown;
    // The hook catches the page that would be shown. It refers to a local, so it is good for the
    // length of this test.
    DataHooks->SystemTables.DataViewer = [&shown](const QString &, const QString &aHtml) { shown = aHtml; };
    TSearchesQ searches(nullptr, QStringLiteral("Searches"));
    searches.SetID(search);
    searches.Show_BusinessObjects_View_Script();
    // Markup characters of the script are escaped, and a carriage return starts a new paragraph.
    // The %s stays as it is, since the viewer shows the script and does not fill it.
    EXPECT_TRUE(shown.contains(
        QStringLiteral("SELECT &#39;&lt;b&gt;x&lt;/b&gt;&#39; &amp; 1</p><p class=\"SQL\">%s")))
        << shown.toStdString();
}

TEST_F(SystemTablesTest, TheSearchTestLogsTheSearchTextAsText)
{
    InsertRow(QStringLiteral("Searches"),
              {{QStringLiteral("Name"), QStringLiteral("Marked")},
               {QStringLiteral("LinkTable"), QStringLiteral("MarkedUp")},
               {QStringLiteral("SQLStr"), QStringLiteral("WHERE \"Name\" <> '<b>x</b>'\r&")}});
    QStringList hidden;
    // Keeps the fourth argument of each log call, the part that carries the search's text.
    DataHooks->MessageLog.LogMessage = [&hidden](const QString &, const QString &, const QString &,
                                                 const QString &aHidden, bool, bool) { hidden << aHidden; };
    // A view script with no query: the search's text goes into the log's hidden part.
    TestSearchesOfTable(QStringLiteral("MarkedUp"), QStringLiteral("none"));
    // Here a carriage return becomes a line break, while the viewer of the view script makes a new
    // paragraph of it.
    EXPECT_TRUE(hidden.contains(
        QStringLiteral("WHERE &quot;Name&quot; &lt;&gt; &#39;&lt;b&gt;x&lt;/b&gt;&#39;<br>&amp;")))
        << hidden.join(u'\n').toStdString();
}

TEST_F(SystemTablesTest, HelpIndexNumbersItemsByTheirLevels)
{
    // Two digits for each level: 3, 12 and 1 give 03, 12 and 01. The padding makes text order
    // equal to number order, as "12" would otherwise come before "3".
    EXPECT_EQ(THelpItemsQ::HelpPosition(3, 12, 1), QStringLiteral("031201"));
    // The three items form a chain by ParentID, and each Order supplies two digits of the
    // position. The title has markup characters for the check of the page further down.
    const int grand =
        InsertRow(QStringLiteral("HelpItems"),
                  {{QStringLiteral("Title"), QStringLiteral("Grand <&>")}, {QStringLiteral("Order"), 3}});
    const int parent =
        InsertRow(QStringLiteral("HelpItems"), {{QStringLiteral("Title"), QStringLiteral("Parent")},
                                                {QStringLiteral("Order"), 12},
                                                {QStringLiteral("ParentID"), grand}});
    const int item =
        InsertRow(QStringLiteral("HelpItems"), {{QStringLiteral("Title"), QStringLiteral("Item")},
                                                {QStringLiteral("Order"), 1},
                                                {QStringLiteral("ParentID"), parent}});
    // "hidden" is the second entry of the tag list, so the whole list has to be searched for it.
    InsertRow(QStringLiteral("HelpItems"), {{QStringLiteral("Title"), QStringLiteral("Secret")},
                                            {QStringLiteral("TagsList"), QStringLiteral("x, hidden")}});
    const QList<THelpIndexItem> items = THelpItemsQ::HelpIndexItems();
    // The index covers the whole table, which may hold items of other tests, so the new ones are
    // picked out by ID.
    QMap<int, THelpIndexItem> byID;
    for (const THelpIndexItem &i : items)
        byID[i.ID] = i;
    ASSERT_TRUE(byID.contains(item));
    EXPECT_EQ(byID[item].Position, QStringLiteral("031201"));
    // The indent grows by 2 for each level below the top: 0 for the first and 4 for the third.
    EXPECT_EQ(byID[item].Indent(), 4);
    EXPECT_EQ(byID[parent].Position, QStringLiteral("0312"));
    EXPECT_EQ(byID[grand].Indent(), 0);
    for (const THelpIndexItem &i : items)
        EXPECT_NE(i.Title, QStringLiteral("Secret"));
    const QString content = THelpItemsQ::HelpIndexContent(items);
    // The page shows the item's own number without padding, and its title escaped.
    EXPECT_TRUE(content.contains(QStringLiteral("<a href=\"%1\">3. Grand &lt;&amp;&gt;</a>").arg(grand)));
    // An indent of 4 gives five pairs of spaces in front of the link.
    EXPECT_TRUE(content.contains(QStringLiteral("<p>") + QStringLiteral("&nbsp;&nbsp;").repeated(5) +
                                 QStringLiteral("<a href=\"%1\">1. Item</a></p>").arg(item)));
    // An item must stand before its children, so the three links are looked for in that order.
    EXPECT_LT(content.indexOf(QStringLiteral(">3. Grand")), content.indexOf(QStringLiteral(">12. Parent")));
    EXPECT_LT(content.indexOf(QStringLiteral(">12. Parent")), content.indexOf(QStringLiteral(">1. Item")));
}

// ---- data functions and the query builder

TEST_F(SystemTablesTest, DataFunctionsWarnAndClean)
{
    // The date and comma functions work on a dataset held in memory, so no stored row is needed
    // for them.
    TMemDataSet row;
    row.AddFieldDef(QStringLiteral("When"), ftDateTime);
    row.AddFieldDef(QStringLiteral("Email"), ftString, 100);
    row.CreateDataSet();
    row.Append();
    // A reference into the dataset, good while the row exists. The Append above left a new record
    // whose fields can be set.
    TField &when = *row.FieldByName(QStringLiteral("When"));
    TvqDataFunctions functions;
    when.SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    functions.DateNotInFuture(when);
    EXPECT_TRUE(Messages().isEmpty()) << "today's date alone is not in the future";
    // Warns at whatever hour the test runs: the comparison is with the day at midnight, so 10:00
    // today already counts as later.
    when.SetAsDateTime(QDateTime(QDate::currentDate(), QTime(10, 0)));
    functions.DateNotInFuture(when);
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("This date should not be in the future, please change.")});
    Responder.Asked.clear();
    // Starts a week ahead and moves on to a Sunday, which gives a date 7 to 13 days away. That is
    // near enough for the range check to stay silent, so the weekend note is the one message.
    QDate sunday = QDate::currentDate().addDays(7);
    while (sunday.dayOfWeek() != Qt::Sunday)
        sunday = sunday.addDays(1);
    when.SetAsDateTime(QDateTime(sunday, QTime(0, 0)));
    functions.DateInRangeAndWorkingDay(when);
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("NOTE: You have requested a date which is Saturday or Sunday")});

    TField &email = *row.FieldByName(QStringLiteral("Email"));
    email.SetAsString(QStringLiteral("Smith, J. @ Home"));
    functions.RemoveProblematicCommaAtStopChars(row, QStringLiteral("Email"));
    // The comma, the stop and the at sign are removed and nothing is put in their place, so the
    // spaces around the at sign remain as two.
    EXPECT_EQ(email.AsString(), QStringLiteral("Smith J  Home"));
    ASSERT_EQ(Told(TvqDialogKind::TimedMessage).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage)[0].contains(QStringLiteral("removed from Email field")));
    functions.RemoveProblematicCommaAtStopChars(row, QStringLiteral("Email"));
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage).size(), 1) << "a clean value is left alone";

    Responder.Asked.clear();
    // Has a name but no email address, so the function gives no value and names the organisation
    // in its message.
    int organisation =
        InsertRow(QStringLiteral("Organisations"), {{QStringLiteral("Name"), QStringLiteral("Silent Ltd")}});
    EXPECT_FALSE(functions.EmailsForOrganisation(organisation).has_value());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "No email address has been entered on the system for Silent Ltd. \r\nPlease "
                              "add one and try again.")});
}

TEST_F(SystemTablesTest, QueryBuilderJoinsTwoTablesByTheirKeyAndTheSelectRuns)
{
    TfqbEDBEngine engine;
    // The engine has to know its database before the tables can be listed.
    engine.SetDatabase(DBObject()->DatabaseName());
    QStringList tables;
    engine.ReadTableList(tables);
    EXPECT_TRUE(tables.contains(QStringLiteral("Parcels")));

    QList<TfqbField> fields;
    engine.ReadFieldList(QStringLiteral("Clients"), fields);
    ASSERT_FALSE(fields.isEmpty());
    // The star for all columns comes first, before the real ones, so real columns start at index
    // 1.
    EXPECT_EQ(fields[0].Name, QStringLiteral("*"));
    EXPECT_EQ(fields[1].Name, QStringLiteral("ID"));

    QList<TfqbField> none;
    engine.ReadFieldList(QStringLiteral("NoSuchTable"), none);
    EXPECT_TRUE(none.isEmpty()) << "not even \"*\"";
    // The missing table is told to the user once, and no exception reaches the caller.
    EXPECT_EQ(Messages().size(), 1);

    // The tables and their chosen columns come in the order given, and the join is worked out from
    // the foreign keys of "Parcels".
    const QString sql =
        TfqbEDBEngine::BuildSQL({{QStringLiteral("Parcels"), {QStringLiteral("ID"), QStringLiteral("Name")}},
                                 {QStringLiteral("Clients"), {QStringLiteral("FullName")}}},
                                engine.ReadForeignKeys(QStringLiteral("Parcels")));
    // "Parcels" has two keys to "Clients"; the join uses ClientsID and leaves ReturnClientsID
    // alone. Each table is named by an alias of its first two letters.
    EXPECT_EQ(sql,
              QStringLiteral(
                  "SELECT \"Pa\".\"ID\", \"Pa\".\"Name\", \"Cl\".\"FullName\"\r FROM \"Parcels\" \"Pa\"\r "
                  "LEFT JOIN \"Clients\" \"Cl\" ON \"Cl\".\"ID\" = \"Pa\".\"ClientsID\""));
    engine.SetSQL(sql);
    // Opening the dataset runs the statement, which shows that the built text is valid for the
    // server.
    EXPECT_ENGINE(engine.ResultDataSet()->Open());
    EXPECT_TRUE(engine.ResultDataSet()->Active());
}

TEST_F(SystemTablesTest, AnAddressOpensOnTheMapOnlyWithItsCoordinates)
{
    QList<QUrl> opened;
    // Catches the address in place of a browser. Returning true reports that it was opened.
    DataHooks->SystemTables.OpenUrl = [&opened](const QUrl &aUrl) {
        opened << aUrl;
        return true;
    };
    const auto address = [](double aLatitude, double aLongitude) {
        return InsertRow(QStringLiteral("Addresses"),
                         {{QStringLiteral("LinkTable"), QStringLiteral("People")},
                          {QStringLiteral("LinkID"), 7},
                          {QStringLiteral("Latitude"), aLatitude},
                          {QStringLiteral("Longitude"), aLongitude}});
    };
    TAddressesQ addresses(nullptr, QStringLiteral("Addresses"));
    // A latitude of 0 counts as not entered, even though the longitude has a value.
    addresses.SetID(address(0, -3.25));
    addresses.Show_On_Map();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("No latitude / longitude entered for this address")));

    addresses.SetID(address(51.5, -0.125));
    addresses.Show_On_Map();
    ASSERT_EQ(opened.size(), 1);
    // Both numbers are written with seven decimals and a point, latitude first.
    EXPECT_EQ(opened[0].toString(),
              QStringLiteral("https://maps.google.com/maps?q=51.5000000,-0.1250000&z=16"));
}

TEST_F(SystemTablesTest, AStaticTreeSavesItsTextAndOffersOnlyMissingResources)
{
    // The count of new resources below must be exactly 1, so rows of an earlier run are removed
    // first. The doubled quote is one quote inside an SQL text.
    SideConnection()->Exec(
        QStringLiteral("DELETE FROM Resources WHERE Name IN ('Tree Known', 'My Tree', 'Tree O''New')"));
    InsertRow(QStringLiteral("Resources"), {{QStringLiteral("Name"), QStringLiteral("Tree Known")}});
    const int id =
        InsertRow(QStringLiteral("Resources"), {{QStringLiteral("Name"), QStringLiteral("My Tree")},
                                                {QStringLiteral("LinkTable"), QStringLiteral("Parcels")}});
    TResourcesQ resources(nullptr, QStringLiteral("Resources"));
    resources.SetID(id);
    // Nothing is missing here: the first node names a resource that exists, and the second has no
    // ResourceName. So no question may be asked.
    resources.SaveStaticTree(
        QStringLiteral("[Node1]\r\nResourceName=Tree Known\r\n[Node2]\r\nCaption=x\r\n"));
    EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty());
    EXPECT_TRUE(Messages().isEmpty());

    // Answers the question whether the missing resource should be added. It has to be queued
    // before the call that asks.
    Responder.Answer(true);
    resources.SaveStaticTree(
        QStringLiteral("[Node1]\r\nResourceName=Tree Known\r\n[Node2]\r\nResourceName=Tree O'New\r\n"));
    // The tree's text is a field of the current row and reaches the database with this call.
    resources.Post();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM Resources WHERE Name = 'Tree O''New'")).toInt(), 1);
    // Each added name is followed by a comma and a space, the last one too.
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("1 new resource-records added, add SQL to them when you have "
                                         "finished editing the tree.\rTree O'New, ")});
    EXPECT_TRUE(Value(QStringLiteral("SELECT SQLStr FROM Resources WHERE ID = %1").arg(id))
                    .toString()
                    .contains(QStringLiteral("Tree O'New")));
}

TEST_F(SystemTablesTest, ChildHelpItemsTakeTheOrderTheUserLeftThemIn)
{
    const int parent =
        InsertRow(QStringLiteral("HelpItems"), {{QStringLiteral("Title"), QStringLiteral("Chapter")}});
    // The IDs are kept in the order of creation, so that index i is the child whose Order was i +
    // 1.
    QList<int> children;
    for (int i = 1; i <= 3; ++i)
        children << InsertRow(QStringLiteral("HelpItems"),
                              {{QStringLiteral("Title"), QStringLiteral("Part %1").arg(i)},
                               {QStringLiteral("Order"), i},
                               {QStringLiteral("ParentID"), parent}});
    QList<TvqOrderItem> offered;
    // Plays the part of the user's sorting window: it notes what was offered and returns the IDs
    // in reverse.
    DataHooks->SystemTables.OrderList = [&offered](const QString &, const QList<TvqOrderItem> &aItems) {
        offered = aItems;
        QList<int> reversed;
        for (const TvqOrderItem &i : aItems)
            reversed.prepend(i.ID);
        return std::optional<QList<int>>(reversed);
    };
    THelpItemsQ help(nullptr, QStringLiteral("HelpItems"));
    help.SetID(parent);
    // Works on the children of the current row, so the dataset stands on the parent.
    help.ReOrder_Child_Items();
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0].Text, QStringLiteral("Part 1"));
    // The new numbers follow the returned list from 1 upwards. Reversed, the first child gets 3,
    // the second 2 and the third 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            Value(QStringLiteral("SELECT \"Order\" FROM HelpItems WHERE ID = %1").arg(children[i])).toInt(),
            3 - i);

    // A new child counts its siblings.
    help.Add_Child_Item();
    // After the call the dataset stands on the new child. Its parent is the row that was current
    // before, and its Order is the three siblings plus one.
    EXPECT_EQ(help.FieldByName(QStringLiteral("ParentID"))->AsInteger(), parent);
    EXPECT_EQ(help.FieldByName(QStringLiteral("Order"))->AsInteger(), 4);
}
