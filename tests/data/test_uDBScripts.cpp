// Generated SQL against the test server: a record copied with its unique columns left out and its
// NULLs kept, a row-transfer script and a business object's script run again into an empty table
// and a fresh database and compared, test values for stored SQL, and table definitions.
#include "data/uDB.h"
#include "data/uQuery.h"
#include "db_fixture.h"
#include "frameworkdb_fixture.h"
#include "platform/catalog/Catalog.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>

namespace {

// Runs SQL generated by DBObject() against real tables and checks what it leaves behind. Side, a
// second connection, builds the probe tables and reads the outcome, so the results don't rest on
// the object under test. A typical test goes from a table made through Side, to text generated by
// DBObject(), to running that text, to comparing rows or catalog entries. Questions and messages
// go through Responder and Told, so an answer has to be set before the call that asks. Probe
// tables are made with CREATE OR REPLACE, which lets a repeated run begin with empty ones.
class DBScriptsTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        // The tests of this fixture start with DBObject() connected and don't connect it
        // themselves; one later moves it to another database.
        ConnectToTestDatabase();
    }

    // Created with the fixture object, so it is open before SetUp connects DBObject(), and it
    // closes when the fixture is destroyed.
    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

// Copies row 1 to row 2 in three steps: generate an INSERT with named parameters, fill these from
// a query on the source row, and run it. Unique columns must drop out of the statement because
// their values can't be stored twice.
TEST_F(DBScriptsTest, DuplicateLeavesUniqueColumnsOutAndKeepsNulls)
{
    // Code and Ref are nullable, so a copy that leaves them out gets NULL, which a unique index
    // accepts repeatedly. DateCreated is NOT NULL but has a default, so it can also be missing
    // from the INSERT.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"DupProbe\" (\"ID\" INT NOT NULL "
                                            "PRIMARY KEY, \"Code\" VARCHAR(20) NULL UNIQUE, "
                                            "\"Ref\" VARCHAR(20) NULL UNIQUE, \"Name\" VARCHAR(60) NULL, "
                                            "\"Title\" VARCHAR(60) NULL, \"Amount\" DOUBLE NULL, "
                                            "\"Qty\" INT NULL, \"Price\" DECIMAL(19,4) NULL, \"DateCreated\" "
                                            "DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP)")));
    ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"DupProbe\" VALUES (1, 'C1', 'R1', 'O''Neil', "
                                            "'Boss', NULL, NULL, 2.5000, '2020-01-01')")));

    // With false as the second argument the key column is left out of the INSERT; with true, as
    // below, it becomes the parameter :ID, which the caller has to fill.
    EXPECT_FALSE(DBObject()
                     ->GenerateInsertSQLFromTableName(QStringLiteral("DupProbe"), false)
                     .contains(QStringLiteral("\"ID\"")));
    const QString insert = DBObject()->GenerateInsertSQLFromTableName(QStringLiteral("DupProbe"), true);
    // The whole text is compared, including the leading and trailing space and the columns in
    // table order. Code, Ref and DateCreated are absent from both lists.
    EXPECT_EQ(insert,
              QStringLiteral(" INSERT INTO \"DupProbe\" (\"ID\", \"Name\", \"Title\", \"Amount\", \"Qty\", "
                             "\"Price\") VALUES (:ID, :Name, :Title, :Amount, :Qty, :Price) "));
    // Read after both generator calls, so the two messages are the total for the pair and not for
    // the second call alone.
    const QStringList told = Told(TvqDialogKind::Message);
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].contains(QStringLiteral("The Column \"Code\" must have a unique value.")));

    TvqQuery source;
    source.RefreshData(QStringLiteral("SELECT * FROM \"DupProbe\" WHERE \"ID\" = 1"));
    TvqQuery copy;
    copy.SetSQL(insert);
    // The new key is set before the other parameters are filled. SetQueryParams has to leave it
    // alone: taking ID 1 from the source would break the primary key, and the row read below is
    // found by ID 2.
    copy.ParamByName(QStringLiteral("ID"))->SetAsInteger(2);
    DBObject()->SetQueryParams(&copy, &source, true);
    ASSERT_ENGINE(copy.ExecSQL());
    const TEngineResult r =
        Side->Query(QStringLiteral("SELECT \"Code\", \"Ref\", \"Name\", \"Title\", \"Amount\", \"Qty\", "
                                   "\"Price\" FROM \"DupProbe\" WHERE \"ID\" = 2"));
    ASSERT_EQ(r.Rows.size(), 1);
    // The source holds C1 and R1, so NULL here shows that the unique values were not carried over.
    EXPECT_TRUE(r.Rows[0][0].isNull());
    EXPECT_TRUE(r.Rows[0][1].isNull());
    // The text columns Name and Title gain " - copy" while the numbers are taken unchanged. The
    // apostrophe passes through as a parameter value, without being doubled.
    EXPECT_EQ(r.Rows[0][2].toString(), QStringLiteral("O'Neil - copy"));
    EXPECT_EQ(r.Rows[0][3].toString(), QStringLiteral("Boss - copy"));
    EXPECT_TRUE(r.Rows[0][4].isNull()) << "a NULL number stays NULL";
    EXPECT_TRUE(r.Rows[0][5].isNull());
    EXPECT_EQ(r.Rows[0][6].toString(), QStringLiteral("2.5000"));
}

// A round trip: read the rows, turn them into INSERT statements, empty the table, run the script
// and read again. Both reads use the same query, so a value that loses precision, bytes or its
// NULL on the way shows up as a difference.
TEST_F(DBScriptsTest, RowTransferScriptRunsAgainIntoTheEmptiedTable)
{
    // Has one column for each kind of value the script must write as a literal. Shown is computed
    // by the server and can't be given a value in an INSERT, so the script has to skip it.
    ASSERT_ENGINE(Side->Exec(QStringLiteral(
        "CREATE OR REPLACE TABLE \"RowProbe\" (\"ID\" INT NOT NULL PRIMARY KEY, \"Name\" VARCHAR(60) NULL, "
        "\"Memo\" "
        "LONGTEXT NULL, \"Pic\" LONGBLOB NULL, \"Amount\" DOUBLE NULL, \"Price\" DECIMAL(19,4) NULL, "
        "\"Done\" TINYINT(1) "
        "NULL, \"Day\" DATE NULL, \"Stamp\" DATETIME(3) NULL, \"At\" TIME NULL, \"Shown\" VARCHAR(80) AS "
        "(CONCAT('* ', "
        "\"Name\")) PERSISTENT, \"DateCreated\" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP)")));
    QString memo;
    // Builds about 350 numbered lines, enough to make the generator split the text. They contain
    // quotes, backslashes, line breaks and non-ASCII letters, and also "!", the character that
    // separates statements in a script.
    for (int i = 0; memo.size() < 20000; ++i)
        memo += QStringLiteral("It's line %1 — ünïcode, with 'quotes' and \\ and ! marks\r\n").arg(i);
    QByteArray pic;
    // Steps of 7 modulo 256 go through all 256 byte values before repeating (0, 7, 14, ... 252, 3,
    // ...), so the blob contains zero bytes, quotes and bytes that aren't valid text.
    for (int i = 0; i < 20000; ++i)
        pic += char(i * 7 % 256);
    // Memo and Pic are bound as parameters, so the starting data doesn't depend on the quoting
    // that is being tested. Row 2 is NULL in all columns given here except the key.
    ASSERT_ENGINE(Side->Exec(
        QStringLiteral("INSERT INTO \"RowProbe\" (\"ID\", \"Name\", \"Memo\", \"Pic\", \"Amount\", "
                       "\"Price\", \"Done\", \"Day\", \"Stamp\", \"At\") VALUES (1, 'O''Neil', :M, :P, "
                       "0.1, -12.3400, 1, '2026-12-16', '2026-12-16 10:11:12.345', '23:59:58'), "
                       "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
        {{QStringLiteral("M"), memo}, {QStringLiteral("P"), pic}}));
    // Includes the computed column Shown, to check that the server works it out again, but not
    // DateCreated. The sort order makes the two row lists comparable.
    const QString read = QStringLiteral("SELECT \"ID\", \"Name\", \"Memo\", \"Pic\", \"Amount\", \"Price\", "
                                        "\"Done\", \"Day\", \"Stamp\", \"At\", \"Shown\" "
                                        "FROM \"RowProbe\" ORDER BY \"ID\"");
    const auto before = Side->Query(read).Rows;
    const QString script =
        DBObject()->GenerateInsertRowSQLFromTableName(QStringLiteral("RowProbe"), QString(), false);
    EXPECT_TRUE(
        script.startsWith(QStringLiteral("--FRAMEWORK GENERATED INSERT-SQL FOR TABLE \"RowProbe\" ")));
    EXPECT_TRUE(script.contains(QStringLiteral("'O''Neil'")));
    // Long values are written as pieces joined with ||, text as quoted strings and binary data as
    // X'' hex literals. The server joins them only in an SQL mode where || means concatenation;
    // otherwise it is a logical OR.
    EXPECT_TRUE(script.contains(QStringLiteral("' ||\r\n                  '"))) << "the long text is split";
    EXPECT_TRUE(script.contains(QStringLiteral("' ||\r\n                  X'"))) << "the long blob is split";
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage).last(), QStringLiteral("Completed for 2 records"));

    // The rows have to go first, because the script inserts the same IDs 1 and 2 again.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("DELETE FROM \"RowProbe\"")));
    // The blank part after the last "!" runs too and reports that it was empty.
    const QStringList ran =
        DBObject()->ExecuteMultipartSQLStatementOrScript(script).split(QStringLiteral("\r "));
    // The report is split at "\r " into four elements: the first is not checked, the next two
    // belong to the two row inserts, and the last to the blank part.
    ASSERT_EQ(ran.size(), 4) << ran.join(u'\n').toStdString();
    EXPECT_EQ(ran[1], QStringLiteral("SQL Executed OK, 1 rows affected."));
    EXPECT_EQ(ran[2], QStringLiteral("SQL Executed OK, 1 rows affected."));
    EXPECT_TRUE(ran[3].contains(QStringLiteral("Query was empty")));
    // Equality also shows that a "!" inside the memo did not end a statement, as a cut there would
    // have lost the row or shortened its text.
    EXPECT_EQ(Side->Query(read).Rows, before);

    // The second argument limits the rows, here to one of two. The third, when true, writes UID()
    // in place of the stored ID, so the script makes new records instead of repeating the old
    // keys.
    const QString filtered = DBObject()->GenerateInsertRowSQLFromTableName(QStringLiteral("RowProbe"),
                                                                           QStringLiteral("ID = 2"), true);
    EXPECT_EQ(filtered.count(QStringLiteral("INSERT INTO")), 1);
    EXPECT_TRUE(filtered.contains(QStringLiteral("VALUES (UID(),")));
}

// Builds a business object with its table, function, trigger and settings rows, exports it as one
// script and runs that in a new database. The two databases are then compared through their
// catalogs and rows, and the new trigger is put to work.
TEST_F(DBScriptsTest, BusinessObjectScriptRecreatesItInAFreshDatabase)
{
    // Only the trigger below calls this function; the table definition doesn't mention it. The
    // script still has to bring it along, or inserts in the new database would fail.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"RevProbeLabel\"(\"aName\" "
                                            "VARCHAR(60)) RETURNS VARCHAR(80) DETERMINISTIC "
                                            "RETURN CONCAT('Rev! ', \"aName\")")));
    // The table collects what a script could lose: a column comment with a line break, plain
    // indexes, a foreign key to Types, and an ID that defaults to 0 so that the trigger can
    // replace it.
    ASSERT_ENGINE(Side->Exec(QStringLiteral(
        "CREATE OR REPLACE TABLE \"RevProbe\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(60) NULL, "
        "\"Label\" "
        "VARCHAR(80) NULL, \"RevProbeTypeID\" INT NULL, \"Notes\" LONGTEXT NULL COMMENT "
        "'[Properties]\r\nA=1', PRIMARY "
        "KEY (\"ID\"), KEY \"Name\" (\"Name\"), KEY \"RevProbeTypeID\" (\"RevProbeTypeID\"), CONSTRAINT "
        "\"FK_RevProbe_RevProbeTypeID\" FOREIGN KEY (\"RevProbeTypeID\") REFERENCES \"Types\" (\"ID\"))")));
    // The body contains semicolons of its own, so the script can't use them to separate
    // statements; its parts end with "!" instead.
    ASSERT_ENGINE(Side->Exec(QStringLiteral(
        "CREATE OR REPLACE TRIGGER \"RevProbe_UID\" BEFORE INSERT ON \"RevProbe\" FOR EACH ROW BEGIN IF "
        "NEW.\"ID\" = 0 "
        "THEN SET NEW.\"ID\" = UID(); END IF; IF NEW.\"Label\" IS NULL THEN SET NEW.\"Label\" = "
        "\"RevProbeLabel\"(NEW.\"Name\"); END IF; END")));
    // These tables are shared with other objects, so only rows of RevProbe left by an earlier run
    // are removed: by Name in BusinessObjects, by LinkTable in the others. RevProbe has just been
    // recreated empty, so none of its rows still refers to a Types row.
    for (const QString &table : {QStringLiteral("BusinessObjects"), QStringLiteral("Searches"),
                                 QStringLiteral("Types"), QStringLiteral("Status")})
        Side->Exec(QStringLiteral("DELETE FROM \"%1\" WHERE %2 = 'RevProbe'")
                       .arg(table, table == QLatin1String("BusinessObjects")
                                       ? QStringLiteral("\"Name\"")
                                       : QStringLiteral("\"LinkTable\"")));
    // The stored scripts contain placeholders such as %d, %0:s and %%, besides quotes. They have
    // to arrive in the new database as written, neither filled in nor shortened.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", "
                                            "\"Color\", \"LinkToImages\", \"SecurityLevel\", "
                                            "\"Icon\", \"DisplayScript\", \"ListScript\", \"ViewScript\") "
                                            "VALUES ('RevProbe', 'N', 16777215, 1, 3, 1, "
                                            "'SELECT \"Name\", ID FROM RevProbe WHERE ID = %d', 'SELECT "
                                            "Name, ID FROM RevProbe WHERE Name LIKE ''%0:s%%''', "
                                            "'SELECT * FROM RevProbe %s')")));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"Searches\" (\"LinkTable\", \"Name\", \"SQLStr\") VALUES "
                                  "('RevProbe', 'Named', 'WHERE Name = ''%s''')")));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"Types\" (\"Name\", \"LinkField\", \"LinkTable\") VALUES "
                                  "('Big one', 'RevProbeTypeID', 'RevProbe')")));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"Status\" (\"Name\", \"LogicalOrder\", \"LinkTable\") VALUES "
                                  "('Open', 2, 'RevProbe')")));

    // Replaces the export form. Only Confirmed is set, so the sections keep their default choices,
    // and the checks below expect functions, types and status rows among them.
    DataHooks->Scripts.BusObjExportForm = [](const QString &) {
        TvqBusObjExportChoice choice;
        choice.Confirmed = true;
        return choice;
    };
    const QString script = DBObject()->ReverseEngineerBusinessObjectToSQL(QStringLiteral("RevProbe"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("-- BREVAN AUTOMATED SQL FOR BUSINESS OBJECT --\r")));
    EXPECT_TRUE(script.contains(QStringLiteral("-- FUNCTIONS WHICH ARE CALLED BY RevProbe --")));
    EXPECT_TRUE(script.contains(QStringLiteral("-- MAIN CREATE SCRIPT FOR RevProbe --")));

    // The script was generated while DBObject() was connected to the source. Now it moves to the
    // empty database, while Side stays on the source for the comparisons.
    const QString fresh = CreateTestDatabase(QStringLiteral("rev"));
    ConnectDBObjectToTestServer(fresh, QStringLiteral("Administrator"));
    ASSERT_TRUE(DBObject()->Connected());
    QStringList ran = DBObject()->ExecuteMultipartSQLStatementOrScript(script).split(QStringLiteral("\r "));
    ASSERT_GE(ran.size(), 8);
    // Taking the last report off the list also keeps its text out of the search for "error" that
    // follows. The size check above makes sure there is one to take.
    EXPECT_TRUE(ran.takeLast().contains(QStringLiteral("Query was empty")))
        << "the blank part after the last \"!\"";
    EXPECT_FALSE(ran.join(u'\n').contains(QStringLiteral("error"), Qt::CaseInsensitive))
        << ran.join(u'\n').toStdString();

    std::unique_ptr<TEngineConnection> other = TestConnection(fresh);
    TCatalog source(*Side), target(*other);
    // Describes each column as one line of name, type and comment, with NN for NOT NULL. The list
    // isn't sorted, so the column order has to match too.
    const auto columns = [](TCatalog &c) {
        QStringList out;
        for (const TCatalogColumn &col : c.Columns(QStringLiteral("RevProbe")))
            out << col.Name + u' ' + col.DataType + u' ' + col.Description +
                       (col.Nullable ? QString() : QStringLiteral(" NN"));
        return out;
    };
    EXPECT_EQ(columns(target), columns(source));
    // Sorted, because the order in which indexes are listed doesn't matter; the order of columns
    // within an index does and is kept.
    const auto indexes = [](TCatalog &c) {
        QStringList out;
        for (const TCatalogIndex &i : c.Indexes(QStringLiteral("RevProbe")))
            out << i.Name + u' ' + i.Columns.join(u',');
        out.sort();
        return out;
    };
    EXPECT_EQ(indexes(target), indexes(source));
    const auto triggers = [](TCatalog &c) {
        QStringList out;
        for (const TCatalogTrigger &t : c.Triggers(QStringLiteral("RevProbe")))
            out << t.Name + u' ' + t.Definition;
        return out;
    };
    EXPECT_EQ(triggers(target), triggers(source));
    // The queries leave out the ID, so the recreated rows may have other keys than the originals.
    const QList<std::pair<QString, QString>> reads{
        {QStringLiteral("BusinessObjects"),
         QStringLiteral(
             "SELECT \"Name\", \"BusObjType\", \"Color\", \"LinkToImages\", \"SecurityLevel\", \"Icon\", "
             "\"DisplayScript\", \"ListScript\", \"ViewScript\" FROM \"BusinessObjects\" WHERE \"Name\" = "
             "'RevProbe'")},
        {QStringLiteral("Searches"),
         QStringLiteral("SELECT \"Name\", \"SQLStr\" FROM \"Searches\" WHERE \"LinkTable\" = 'RevProbe'")},
        {QStringLiteral("Types"),
         QStringLiteral("SELECT \"Name\", \"LinkField\" FROM \"Types\" WHERE \"LinkTable\" = 'RevProbe'")},
        {QStringLiteral("Status"),
         QStringLiteral(
             "SELECT \"Name\", \"LogicalOrder\" FROM \"Status\" WHERE \"LinkTable\" = 'RevProbe'")}};
    // The count of one is checked separately, since two empty results would also be equal.
    for (const auto &[table, read] : reads) {
        const auto rows = other->Query(read).Rows;
        EXPECT_EQ(rows.size(), 1) << table.toStdString();
        EXPECT_EQ(rows, Side->Query(read).Rows) << table.toStdString();
    }
    // The recreated trigger and function work.
    ASSERT_ENGINE(other->Exec(QStringLiteral("INSERT INTO \"RevProbe\" (\"Name\") VALUES ('x')")));
    // The insert gave only a Name. The ID therefore began as 0 and was replaced through UID(), and
    // Label was NULL until the trigger called RevProbeLabel, which put "Rev! " before "x".
    EXPECT_EQ(other->Query(QStringLiteral("SELECT \"Label\" FROM \"RevProbe\"")).Rows[0][0].toString(),
              QStringLiteral("Rev! x"));
    // Until here DBObject() was still connected to the new database rather than the usual one.
    DBObject()->Disconnect();
}

// Covers the ways an export gets smaller: refused, called with a blank name, or confirmed with the
// optional sections turned off.
TEST_F(DBScriptsTest, ExportChoiceDecidesTheSectionsAndABusinessObjectWithoutSearchesGetsAllRecords)
{
    // With the question refused the result is an empty string, not a partial script.
    Responder.Answer(false);
    EXPECT_EQ(DBObject()->ReverseEngineerBusinessObjectToSQL(QStringLiteral("People")), QString());
    EXPECT_EQ(DBObject()->ReverseEngineerBusinessObjectToSQL(QStringLiteral("  ")), QString());
    DataHooks->Scripts.BusObjExportForm = [](const QString &) {
        TvqBusObjExportChoice choice;
        choice.Confirmed = true;
        // Searches has no part in this list, so after the main create script the searches are
        // still written.
        choice.Functions = choice.BusinessObjectRow = choice.Types = choice.Status = choice.Resources = false;
        return choice;
    };
    // No search is inserted for this table, so the export has to supply one itself, named All
    // Records.
    Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"NoSearchProbe\" (\"ID\" INT PRIMARY KEY)"));
    const QString script = DBObject()->ReverseEngineerBusinessObjectToSQL(QStringLiteral("NoSearchProbe"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("-- MAIN CREATE SCRIPT FOR NoSearchProbe --\r")))
        << script.toStdString();
    EXPECT_TRUE(script.endsWith(
        QStringLiteral("(LinkTable, Name, SQLStr)\r VALUES\r('NoSearchProbe', 'All Records', '')!\r")))
        << script.toStdString();
}

// Needs neither fixture nor server: ReplaceParamsInSQLStr is static and works on the text alone.
TEST(DBTestValues, BracketParametersAndPlaceholdersGetTestValues)
{
    // Goes back 365 days, not one calendar year: from 2024-12-16 it gives 2023-12-17, because 2024
    // has a leap day.
    const QString yearAgo = QDate::currentDate().addDays(-365).toString(Qt::ISODate);
    // The replacement depends on the surroundings: %s after "ID IN" becomes numbers, after "T IN"
    // quoted words, and after Timestamp a date with a time. In the last case %d, %2:d and %f each
    // become 1, while %4:s adds no value. Extra spaces in the expected texts are part of the
    // result.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("WHERE D > [MinDate] AND N = [STR Name]"),
         QStringLiteral("WHERE D >  '%1'  AND N = 2001-01-01").arg(yearAgo)},
        {QStringLiteral("ID = %s"), QStringLiteral("ID = '2014-01-01' ")},
        {QStringLiteral("WHERE ID IN (%s) AND T IN (%s)"),
         QStringLiteral("WHERE ID IN (1, 2, 3)  AND T IN ('test', 'something') ")},
        {QStringLiteral("A = [NUM x] AND U = [CurrentUser] AND S = [LUStatus a] AND L = [LUSTR b]"),
         QStringLiteral("A = 1 AND U =  1  AND S =  1  AND L = test")},
        {QStringLiteral("CAST('%0:s' AS date) > Timestamp '%s'"),
         QStringLiteral("CAST('2014-01-01' AS DATE) > TIMESTAMP '2014-01-01 00:00' ")},
        {QStringLiteral("LIMIT %d OFFSET %2:d, %f%4:s"), QStringLiteral("LIMIT 1 OFFSET 1, 1 ")},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(TvqDBObject::ReplaceParamsInSQLStr(text), expected) << text.toStdString();
}

// The definition depends on a view in the database. The test removes it, agrees to have it
// created, and then checks the text and HTML forms.
TEST_F(DBScriptsTest, TableDefinitionMarksNotNullColumnsAndOffersToCreateItsView)
{
    Side->Exec(QStringLiteral("DROP VIEW IF EXISTS \"System_TableColumns\""));
    ASSERT_ENGINE(Side->Exec(
        QStringLiteral("CREATE OR REPLACE TABLE \"DefProbe\" (\"ID\" INT NOT NULL PRIMARY KEY, \"Name\" "
                       "VARCHAR(40) NULL COMMENT "
                       "'It''s', \"Price\" DECIMAL(19,4) NOT NULL DEFAULT 0, KEY \"Name\" (\"Name\"))")));
    Responder.Answer(true);
    // The first call only leads to the question and the new view and returns nothing, even though
    // the answer is yes. The definition comes from the second call.
    EXPECT_EQ(DBObject()->TableDefinition(QStringLiteral("DefProbe"), false), QString());
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 1);
    const QString text = DBObject()->TableDefinition(QStringLiteral("DefProbe"), false);
    // Lines end with a bare carriage return. The default was declared as 0 but appears as 0.0000,
    // with the four decimals of the column, and the quote in the description is doubled as in SQL.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral(" /* FIELD DEFINITIONS */ \rID (INT) [NN]\rName (VARCHAR<40>) DESCRIPTION "
                       "'It''s'\rPrice (DECIMAL<19, 4>) [NN] DEFAULT 0.0000\r")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" /* Name */  (\"Name\")\r")));
    // The table has a primary key and a plain index; neither counts as a constraint in this
    // section.
    EXPECT_TRUE(text.contains(QStringLiteral("NO CONSTRAINTS DEFINED \r")));
    EXPECT_TRUE(text.contains(QStringLiteral("NO TRIGGERS DEFINED \r")));
    const QString html = DBObject()->TableDefinition(QStringLiteral("DefProbe"), true);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<b>FIELD DEFINITIONS</b><br>")));
    // In the HTML form the angle brackets and quotes of the same line are escaped, so a browser
    // shows them as text.
    EXPECT_TRUE(
        html.contains(QStringLiteral("Name (VARCHAR&lt;40&gt;) DESCRIPTION &#39;It&#39;&#39;s&#39;<br>")))
        << html.toStdString();
}

} // namespace
