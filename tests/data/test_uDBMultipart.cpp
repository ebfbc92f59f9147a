// Texts of several statements, prepare-only tests, procedures by name with their outputs and
// result rows, the format markers, and the IDs of the generator, against the test server.
#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "db_fixture.h"
#include "tests/support/ServerFixture.h"

namespace {

// The program runs the texts on its own connection while Side prepares the table and reads it
// back. Being another session, Side sees only rows that the program has committed.
class DBMultipartTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        ConnectToTestDatabase();
        // Replacing the table gives each test an empty one, whatever an earlier test left. The
        // double quotes around names rely on a session in which they mark identifiers, not
        // strings.
        ASSERT_ENGINE(Side->Exec(QStringLiteral(
            "CREATE OR REPLACE TABLE \"MultiScratch\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(60))")));
    }
    // Sorted by ID, so that the list can be compared directly with the order in which a test
    // numbers its rows.
    QStringList Names()
    {
        QStringList names;
        for (const auto &row :
             Side->Query(QStringLiteral("SELECT \"Name\" FROM \"MultiScratch\" ORDER BY \"ID\"")).Rows)
            names << row.value(0).toString();
        return names;
    }

    // Opened when the fixture is constructed, which is before SetUp() runs, and released only
    // after TearDown().
    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

TEST_F(DBMultipartTest, TextsRunAsScriptSimpleOrMultipart)
{
    struct Case
    {
        const char *Name;
        QString Text;
        // Only the start is compared, as a multipart result continues with a line for each part.
        QString ResultStart;
        QStringList Rows;
        int Parts; // result lines after the heading
    };
    // An exclamation mark ends a part unless it stands in a literal, in a comment or before an
    // equals sign, and a text starting with SCRIPT is not split at all. In the last case the mark
    // after 'n') splits and the one in != does not, which makes 2 parts; the DELETE then spares
    // row 1. In the arithmetic case 5--3 is 5 minus -3, so '8' is stored; read as a comment, the
    // rest of the statement would be lost.
    const QList<Case> cases{
        {"script with separators runs whole",
         QStringLiteral("SCRIPT BEGIN INSERT INTO \"MultiScratch\" VALUES (1, 'a!b'); "
                        "INSERT INTO \"MultiScratch\" VALUES (2, 'c'); END"),
         QStringLiteral("Running Script.\r Script executed ok"),
         {QStringLiteral("a!b"), QStringLiteral("c")},
         1},
        {"separator only in a literal is one statement",
         QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (1, 'Hello! World')"),
         QStringLiteral("Running simple SQL Statement.\r SQL Executed OK, 1 rows affected."),
         {QStringLiteral("Hello! World")},
         1},
        {"two parts, literal and comment keep their separators",
         QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (1, 'x!y') /* not ! here */!\r"
                        "-- nor ! here\rINSERT INTO \"MultiScratch\" VALUES (2, CONCAT('!', 'z'))"),
         QStringLiteral("Running multipart SQL Statement."),
         {QStringLiteral("x!y"), QStringLiteral("!z")},
         2},
        {"comment banners without a blank, lines ended by CR alone",
         QStringLiteral("--BANNER \"x\" --\rINSERT INTO \"MultiScratch\" VALUES (1, 'a\rb')!\r--NEXT--\r"
                        "INSERT INTO \"MultiScratch\" VALUES (2, '--c')"),
         QStringLiteral("Running multipart SQL Statement."),
         {QStringLiteral("a\rb"), QStringLiteral("--c")},
         2},
        {"a quote in a comment opens no literal",
         QStringLiteral("-- don't forget\rINSERT INTO \"MultiScratch\" VALUES (1, 'a')!\r"
                        "INSERT INTO \"MultiScratch\" VALUES (2, 'b')"),
         QStringLiteral("Running multipart SQL Statement."),
         {QStringLiteral("a"), QStringLiteral("b")},
         2},
        {"a double minus before a digit is arithmetic",
         QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (1, CAST(5--3 AS CHAR))"),
         QStringLiteral("Running simple SQL Statement.\r SQL Executed OK, 1 rows affected."),
         {QStringLiteral("8")},
         1},
        {"not-equal operator does not split",
         QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (1, 'n')!"
                        "DELETE FROM \"MultiScratch\" WHERE \"ID\" != 1"),
         QStringLiteral("Running multipart SQL Statement."),
         {QStringLiteral("n")},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases use the IDs 1 and 2 again, which would clash on the primary key without this.
        ASSERT_ENGINE(Side->Exec(QStringLiteral("DELETE FROM \"MultiScratch\"")));
        const QString result = DBObject()->ExecuteMultipartSQLStatementOrScript(c.Text);
        EXPECT_TRUE(result.startsWith(c.ResultStart)) << result.toStdString();
        // Each result line begins with a CR and a blank, and the heading does not, so the count
        // equals the number of parts.
        EXPECT_EQ(result.count(QStringLiteral("\r ")), c.Parts) << result.toStdString();
        // A failed part leaves the heading unchanged, so the comparison of the start would not
        // notice it; this one does.
        EXPECT_FALSE(result.contains(QStringLiteral("error"))) << result.toStdString();
        EXPECT_EQ(Names(), c.Rows);
    }
}

TEST_F(DBMultipartTest, FailingPartDoesNotStopTheOthersAndAnEmptyLastPartReports)
{
    // Two marks make three parts: a failing insert, a good one and a blank. With the heading that
    // gives the 4 lines below, and the blank part is reported as an error, not skipped.
    const QString result = DBObject()->ExecuteMultipartSQLStatementOrScript(QStringLiteral(
        "INSERT INTO \"NoSuchTable\" VALUES (1)!INSERT INTO \"MultiScratch\" VALUES (5, 'e')! "));
    const QStringList lines = result.split(QStringLiteral("\r "));
    ASSERT_EQ(lines.size(), 4) << result.toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("raised an error"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("SQL Executed OK, 1 rows affected."));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("raised an error"))) << lines[3].toStdString();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("e")});
}

TEST_F(DBMultipartTest, PrepareOnlyNumbersFromZeroAndRunsNothing)
{
    // Answers the question whether to prepare the 3 statements; the refusal at the end of the test
    // gives an empty result instead.
    Responder.Answer(true);
    const QString result = DBObject()->TestPrepareMultipartSQLStatement(
        QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (1, 'a')!SELEC nonsense!"
                       "DELETE FROM \"MultiScratch\""));
    EXPECT_EQ(Told(TvqDialogKind::Check), QStringList{QStringLiteral("Prepare 3 statements")});
    const QStringList lines = result.split(u'\r');
    // At least 5, not exactly: the server's error text may hold line breaks of its own. For the
    // same reason part 2 is looked for in the last line and not at a fixed place.
    ASSERT_GE(lines.size(), 5) << result.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Testing multipart SQL Statement"));
    EXPECT_EQ(lines[1], QStringLiteral("Part 0, prepared OK."));
    EXPECT_EQ(lines[2], QStringLiteral("Part 1, RAISED ERROR."));
    // 1064 is the server's number for a syntax error, so the text really went to the server to be
    // prepared.
    EXPECT_TRUE(lines[3].contains(QStringLiteral("1064"))) << lines[3].toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Part 2, prepared OK."));
    EXPECT_TRUE(Names().isEmpty()) << "nothing runs";

    Responder.Answer(false);
    EXPECT_EQ(DBObject()->TestPrepareMultipartSQLStatement(QStringLiteral("SELECT 1!SELECT 2")), QString());
}

// The conversions are static and work on text alone, so this test needs neither the fixture nor a
// database.
TEST(DBMarkers, EverySpecifierRoundTripsThroughItsMarker)
{
    QString all;
    for (const QString &prefix :
         {QString(), QStringLiteral(":0"), QStringLiteral(":1"), QStringLiteral(":2"), QStringLiteral(":3")})
        for (QChar letter : QStringLiteral("sdfeix"))
            all += QStringLiteral(" WHERE x = '%1' ").arg(u'%' + prefix + letter);
    const QString markers = TvqDBObject::FormatSpecifiersToMarkers(all);
    EXPECT_FALSE(markers.contains(u'%')) << markers.toStdString();
    // Five prefixes, the empty one included, times six letters make 30 specifiers, and each must
    // have become one marker.
    EXPECT_EQ(markers.count(QStringLiteral("##")), 30);
    EXPECT_TRUE(markers.contains(QStringLiteral("'##:3x'")));
    EXPECT_EQ(TvqDBObject::MarkersToFormatSpecifiers(markers), all);
    // A doubled percent sign next to a marker must come through unchanged: ##s%% becomes %s%%, not
    // something with one sign fewer.
    EXPECT_EQ(TvqDBObject::MarkersToFormatSpecifiers(QStringLiteral("LIKE '##s%%' AND ID = ##d")),
              QStringLiteral("LIKE '%s%%' AND ID = %d"));
}

TEST_F(DBMultipartTest, ProcedureReportsBothOutputsInParameterOrderAndShowsItsRows)
{
    // The outputs are declared with UserMessage before Result, and the report must keep that
    // order. The SELECT adds one result row, which goes to the grid and not into the returned
    // text.
    ASSERT_ENGINE(Side->Exec(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE \"MultiBoth\"(OUT \"UserMessage\" VARCHAR(60), OUT \"Result\" INT) "
        "BEGIN SET \"UserMessage\" = 'It''s done'; SET \"Result\" = 42; "
        "SELECT 'row' AS \"Name\", 7 AS \"Count\"; END")));
    QString shownTitle;
    int shownRows = -1;
    std::function<void()> close;
    // Stands in for the grid window. It keeps the closing callback instead of calling it, so that
    // the test can decide when the user closes the window.
    DataHooks->ProcDataGrid = [&](const QString &aTitle, const TEngineResult &aResult,
                                  std::function<void()> aOnClose) {
        shownTitle = aTitle;
        shownRows = int(aResult.Rows.size());
        close = std::move(aOnClose);
    };
    Responder.Answer(true);
    const QString result =
        DBObject()->ExecuteProcByName(QStringLiteral("MultiBoth"), QStringLiteral("  "), true, QString());
    // The hook refers to local variables of this test, so it must not stay set after they are
    // gone.
    DataHooks->ProcDataGrid = nullptr;
    // Each output gives its name in capitals and then its value, both ended by CR.
    EXPECT_EQ(result, QStringLiteral("USERMESSAGE\rIt's done\rRESULT\r42\r"));
    EXPECT_EQ(Told(TvqDialogKind::Check), QStringList{QStringLiteral("Execute Procedure: \"MultiBoth\"?")});
    const QStringList told = Told(TvqDialogKind::Message);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Procedure \"MultiBoth\" Completed: ")));
    EXPECT_TRUE(told[0].endsWith(QStringLiteral(".\rUSERMESSAGE\rIt's done\rRESULT\r42\r")));
    EXPECT_EQ(shownTitle, QStringLiteral("Running Procedure: MultiBoth"));
    EXPECT_EQ(shownRows, 1);
    // Calling an empty std::function would throw, so the test stops here if the grid was never
    // shown.
    ASSERT_TRUE(close);
    close();
    // Closing the grid is what releases the procedure, which must no longer be prepared
    // afterwards.
    EXPECT_FALSE(DBObject()->StoredProc()->Prepared());
}

TEST_F(DBMultipartTest, ProcedureDeclinedOrCancelledRunsNothing)
{
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("CREATE OR REPLACE PROCEDURE \"MultiAdd\"(IN \"aName\" VARCHAR(60)) "
                                  "BEGIN INSERT INTO \"MultiScratch\" VALUES (9, \"aName\"); END")));
    // The third argument true brings the question whether to run, and it is answered with no. The
    // calls below pass false, so their first dialog is the one for the parameter's value.
    Responder.Answer(false);
    EXPECT_EQ(DBObject()->ExecuteProcByName(QStringLiteral("MultiAdd"), QString(), true, QString()),
              QString());
    Responder.Cancel();
    EXPECT_EQ(DBObject()->ExecuteProcByName(QStringLiteral("MultiAdd"), QString(), false, QString()),
              QString());
    // Looks at the last timed message. With none told, the index is -1, for which value() returns
    // an empty string, so the check fails without a crash.
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage).value(Told(TvqDialogKind::TimedMessage).size() - 1),
              QStringLiteral("Procedure cancelled"));
    EXPECT_TRUE(Names().isEmpty());

    // A value typed for the parameter goes in as a value, quotes and all; no rows: no grid.
    Responder.Answer(QStringLiteral("O'Neil \\"));
    // The result is empty although the procedure ran, because it has no outputs to report. The row
    // read below proves that it did run.
    EXPECT_EQ(DBObject()->ExecuteProcByName(QStringLiteral("MultiAdd"), QString(), false, QString()),
              QString());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("O'Neil \\")});
    // Without a grid there is no closing to wait for, so the procedure is released by the time the
    // call returns.
    EXPECT_FALSE(DBObject()->StoredProc()->Prepared());
}

// A procedure run by name leaves no setting of its own on the program's session.
TEST_F(DBMultipartTest, AProcedureRunByNameLeavesTheSessionAsItWas)
{
    // Session variables set inside a procedure keep their values after it ends, so both settings
    // would reach the program's later statements if nothing put them back.
    ASSERT_ENGINE(Side->Exec(
        QStringLiteral("CREATE OR REPLACE PROCEDURE \"MultiLimit\"() BEGIN SET SESSION sql_select_limit = 1; "
                       "SET SESSION foreign_key_checks = 0; SELECT 1 AS \"One\"; END")));
    DataHooks->ProcDataGrid = nullptr;
    DBObject()->ExecuteProcByName(QStringLiteral("MultiLimit"), QString(), false, QString());
    TEngineResult rows;
    // Asked on the program's own connection, since Side would not show its settings. The table
    // seq_1_to_3 gives the numbers 1 to 3, so a limit still at 1 would return one row instead of
    // 3.
    ASSERT_ENGINE(rows = DBObject()->Connection()->Query(
                      QStringLiteral("SELECT \"seq\", @@foreign_key_checks FROM seq_1_to_3")));
    EXPECT_EQ(rows.Rows.size(), 3);
    EXPECT_EQ(rows.Rows.value(0).value(1).toInt(), 1);
}

TEST_F(DBMultipartTest, GeneratorIDsMaxIDAndCurrentUID)
{
    const int lowest = Side->Query(QStringLiteral("SELECT MIN(\"UID\") FROM \"SystemDB\".\"UIDGenerator\""))
                           .Rows[0][0]
                           .toInt();
    // The current ID is the last one below the lowest in the generator's table: if that is 1000,
    // CurrentUID() is 999.
    EXPECT_EQ(DBObject()->CurrentUID(), lowest - 1);
    const int first = DBObject()->UID();
    const int second = DBObject()->UID();
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);

    EXPECT_EQ(DBObject()->MaxID(QStringLiteral("MultiScratch")), 0) << "empty table";
    // Widened to 64 bits before the addition, so that the sum cannot overflow an int.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (:A, 'above')"),
                             {{QStringLiteral("A"), qlonglong(lowest) + 5000000}}));
    EXPECT_EQ(DBObject()->MaxID(QStringLiteral("MultiScratch")), 0) << "rows above the lowest UID only";
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (17, 'low'), (3, 'lower')")));
    // Of 3, 17 and the row far above the generator's lowest ID, the highest below that limit is
    // 17.
    EXPECT_EQ(DBObject()->MaxID(QStringLiteral("MultiScratch")), 17);
    EXPECT_TRUE(DBObject()->RecordExists(QStringLiteral("MultiScratch"), 3));
    EXPECT_FALSE(DBObject()->RecordExists(QStringLiteral("MultiScratch"), 4));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Texts a user or a stored row wrote leave the program's session as it was

namespace {

// One row per way a text can reach the server. Run is a plain function pointer, so the three small
// functions below give the different calls one signature.
struct TLeftSessionCase
{
    const char *Name;
    QString (*Run)(const QString &aText);
    const char *Text;
    bool RolledBack; // a transaction was left open: rolled back, and the result says so
};

QString RunMultipart(const QString &aText)
{
    return DBObject()->ExecuteMultipartSQLStatementOrScript(aText);
}

QString RunSQLText(const QString &aText)
{
    return ExecSQLText(aText);
}

QString RunScriptText(const QString &aText)
{
    return DBObject()->ExecScript(aText);
}

// Takes only the parameter interface, as the fixture already derives from the test base class and
// TestWithParam would bring in a second one.
class DBSessionLeftTest : public DBMultipartTest, public ::testing::WithParamInterface<TLeftSessionCase>
{
};

} // namespace

TEST_P(DBSessionLeftTest, TheProgramsNextEditIsKeptAndReadAsWritten)
{
    const TLeftSessionCase &row = GetParam();
    TEngineConnection &c = *DBObject()->Connection();
    // Puts the settings into one string, so that a single comparison before and after covers
    // database, character sets, autocommit, mode and open transaction. It has to run on the
    // program's connection, because these values belong to a session.
    const QString settings =
        QStringLiteral("SELECT CONCAT_WS('|', DATABASE(), @@character_set_client, @@character_set_results, "
                       "@@collation_connection, @@autocommit, @@sql_mode, @@in_transaction)");
    const QString before = c.Query(settings).Rows.value(0).value(0).toString();
    const QString result = row.Run(QString::fromUtf8(row.Text));
    EXPECT_EQ(c.Query(settings).Rows.value(0).value(0).toString(), before) << result.toStdString();
    EXPECT_EQ(result.contains(QLatin1String("rolled back")), row.RolledBack) << result.toStdString();
    EXPECT_EQ(
        Side->Query(QStringLiteral("SELECT IS_FREE_LOCK('halden-left')")).Rows.value(0).value(0).toInt(), 1)
        << "a named lock the text took is let go";

    // Letters outside ASCII are needed here: a session left on another character set would still
    // store plain letters correctly and hide the mistake.
    const QString text = QStringLiteral("Gr\u00fc\u00dfe \u20ac");
    ASSERT_TRUE(ExecQStatement(QStringLiteral("INSERT INTO \"MultiScratch\" VALUES (9, :Name)"),
                               {{QStringLiteral("Name"), text}}));
    // Read through Side, so row 9 appears only if it was committed, which a session left with
    // autocommit off would not have done. A surviving 'lost' row has ID 1 and would come first in
    // the list.
    EXPECT_EQ(Names(), QStringList{text})
        << "the edit is committed and stored as written, the text's row is not";
}

// The mode case builds its statement with CONCAT, so sql_mode does not appear as a word in the
// text and a search for it would find nothing. The same text leaves the table locked for reading,
// which would make the next insert fail. Switching autocommit off alone opens no transaction, so
// that case expects no rollback. Name becomes part of the test's name, so it must be unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Paths, DBSessionLeftTest,
    ::testing::Values(
        TLeftSessionCase{"MultipartAutocommitOff", RunMultipart,
                         "SET autocommit = 0 ! INSERT INTO \"MultiScratch\" VALUES (1, 'lost') ! "
                         "SET NAMES latin1 ! USE information_schema ! SELECT GET_LOCK('halden-left', 0)",
                         true},
        TLeftSessionCase{"MultipartModeBuilt", RunMultipart,
                         "EXECUTE IMMEDIATE CONCAT('SET SESSION sql', '_mode = ''NO_BACKSLASH_ESCAPES''') ! "
                         "LOCK TABLES \"MultiScratch\" READ",
                         false},
        TLeftSessionCase{"ScriptTransactionOpen", RunMultipart,
                         "SCRIPT BEGIN START TRANSACTION; INSERT INTO \"MultiScratch\" VALUES (1, 'lost'); "
                         "SET NAMES latin1; DO GET_LOCK('halden-left', 0); END",
                         true},
        TLeftSessionCase{"RunSQLAutocommitOff", RunSQLText, "SET autocommit = 0", false},
        TLeftSessionCase{"RunSQLNames", RunSQLText, "SET NAMES latin1", false},
        TLeftSessionCase{"RunSQLUse", RunSQLText, "USE information_schema", false},
        TLeftSessionCase{"RunSQLLock", RunSQLText, "SELECT GET_LOCK('halden-left', 0)", false},
        TLeftSessionCase{"ExecSQLTextStart", RunSQLText, "START TRANSACTION", true},
        TLeftSessionCase{
            "ScriptObject", RunScriptText,
            "SCRIPT BEGIN SET autocommit = 0; INSERT INTO \"MultiScratch\" VALUES (1, 'lost'); END", false}),
    [](const ::testing::TestParamInfo<TLeftSessionCase> &info) { return std::string(info.param.Name); });
