// The framework's query: the guarded run with its bracket parameters, cancel and error log, the
// placeholders of stored SQL, rows as text and CSV, field and ID lists, plans and SQL tests.
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "db_fixture.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/StringList.h"
#include "tests/support/ServerFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Test fixture for the query tests: a test starts on the connected test database with a newly made
// "QPeople" table and with statement logging on. The three rows carry the values that quoting has
// to survive: a comma in row 5, a single quote and double quotes in row 7, and a line feed in row
// 9. Several tests count on the IDs being exactly 5, 7 and 9.
class QueryTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        // The connection comes first: the table below has to be created on a server that is
        // already set up for the test.
        ConnectToTestDatabase();
        // The table is made over a separate connection, so that the query under test and its log
        // have no part in it.
        auto side = SideConnection();
        // "OR REPLACE" drops the table that an earlier test left, so changed or additional rows do
        // not carry over.
        side->Exec(QStringLiteral(
            "CREATE OR REPLACE TABLE \"QPeople\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40), "
            "\"Notes\" VARCHAR(200))"));
        // The doubled quote in 'O''Brien' stores O'Brien. CHAR(10) stores a lone line feed, which
        // the CSV test tells apart from the CR LF that ends a record.
        side->Exec(QStringLiteral(
            "INSERT INTO \"QPeople\" VALUES (5, 'Smith', 'a,b'), (7, 'O''Brien', 'say \"hi\"'), "
            "(9, 'Jones', CONCAT('line1', CHAR(10), 'line2'))"));
        // Logging is switched on last, so that Statements() returns what the test itself ran. The
        // cancel test depends on this: it expects an empty list.
        TvqDBLog::StartStatementLogging();
    }
    void TearDown() override
    {
        // Logging is switched through static calls and not held by the fixture, so it has to be
        // stopped by hand, and while the base class has not yet torn down its part.
        TvqDBLog::StopStatementLogging();
        TDBTest::TearDown();
    }

    // The statement log's entries without their numbers and times.
    static QStringList Statements()
    {
        // An entry such as "<hr><b>3. </b>text. 10:15:02.123" gives "text". The dot has to match
        // line breaks too, because a statement may hold them, and the greedy group runs to the
        // last ". " that is followed by nothing but a time.
        static const QRegularExpression entry(QStringLiteral("^<hr><b>\\d+\\. </b>(.*)\\. [0-9:.]+$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        QStringList texts;
        // Without a log the result is an empty list. A line of another form would add an empty
        // text, so it would show up in a comparison instead of vanishing.
        if (const TStringList *log = DBObject()->StatementLog.get())
            for (const QString &line : log->ToStringList())
                texts << entry.match(line).captured(1);
        return texts;
    }

    TvqQuery Q;
};

// A text without brackets runs as it was given: the stored filled text is the same down to its
// "\r", and the log shows it as HTML. The end of the test sets the two query classes side by side,
// since they differ in whether their rows can be modified.
TEST_F(QueryTest, RefreshDataOpensTheTextAndLogsTheStatement)
{
    // The lone "\r" is the line break within the statement. The server reads it as white space,
    // and the log turns it into "<br>".
    Q.RefreshData(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"QPeople\"\rORDER BY \"ID\""));
    ASSERT_TRUE(Q.DataPresent());
    EXPECT_EQ(Q.RecordCount(), 3);
    EXPECT_EQ(Q.ReplaceParamsSQLStr,
              QStringLiteral("SELECT \"ID\", \"Name\" FROM \"QPeople\"\rORDER BY \"ID\""));
    // The logged entry is the class name in bold, then the statement with its double quotes
    // escaped as "&quot;", then a closing "<br>".
    EXPECT_EQ(
        Statements(),
        QStringList{QStringLiteral(
            "<b>TvqQuery</b><br>SELECT &quot;ID&quot;, &quot;Name&quot; FROM &quot;QPeople&quot;<br>ORDER BY "
            "&quot;ID&quot;<br>")});
    EXPECT_FALSE(Q.CanModify()) << "a plain query's rows are a copy";
    // The same kind of SELECT through this class gives rows that can be changed, so code that
    // wants to edit what it reads has to choose it over the plain query.
    TvqSensitiveQuery live;
    live.RefreshData(QStringLiteral("SELECT * FROM \"QPeople\""));
    EXPECT_TRUE(live.CanModify());
}

// A failed open does not throw out of RefreshData: the query stays closed and one error is logged,
// made of the server's message, then "| ", then the statement. The user gets no message dialog.
TEST_F(QueryTest, AnSQLErrorGoesToTheMessageLogWithItsText)
{
    Q.RefreshData(QStringLiteral("SELECT * FROM \"NoSuchTable\""));
    EXPECT_FALSE(Q.Active());
    ASSERT_EQ(LoggedErrors.size(), 1);
    // The text is matched from the table name on, because the server puts the database's name
    // before it, and that differs between test databases.
    EXPECT_TRUE(LoggedErrors[0].contains(QLatin1String("NoSuchTable' doesn't exist")));
    EXPECT_TRUE(LoggedErrors[0].endsWith(QLatin1String("| SELECT * FROM \"NoSuchTable\"")));
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty());
}

// The search form is replaced by a hook that swaps "[STR Name]" for ":Name" and supplies the
// value. The query then has to put the value into the text as a literal, remember that text, and
// run it again without asking. The counter "asked" shows how often the form was opened.
TEST_F(QueryTest, BracketParametersAreFilledByTheSearchFormAsLiterals)
{
    int asked = 0;
    DataHooks->SearchForm = [&](const QString &aSQL, const QString &) {
        ++asked;
        TvqSearchFormResult r;
        r.SQLStr = QString(aSQL).replace(QStringLiteral("[STR Name]"), QStringLiteral(":Name"));
        // The quote in the value is deliberate: the row with ID 7 is found just when the quote is
        // escaped on its way into the SQL.
        r.Params = {{QStringLiteral("Name"), QStringLiteral("O'Brien")}};
        // Names and values are parallel lists, matched by position. The same pair is given twice
        // to check that the description drops the repeat.
        r.LatestParamsNames = QStringList{QStringLiteral("Name"), QStringLiteral("Name")};
        r.LatestParamsValues = QStringList{QStringLiteral("O'Brien"), QStringLiteral("O'Brien")};
        return r;
    };
    Q.RefreshData(QStringLiteral("SELECT \"ID\" FROM \"QPeople\" WHERE \"Name\" = [STR Name]"));
    ASSERT_TRUE(Q.DataPresent());
    EXPECT_EQ(Q.FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    EXPECT_EQ(asked, 1);
    // The filled text must hold no bracket, since it is what a later run uses.
    EXPECT_FALSE(Q.ReplaceParamsSQLStr.contains(u'[')) << Q.ReplaceParamsSQLStr.toStdString();
    EXPECT_EQ(Q.ParamsDescription(), QStringLiteral("Name = \"O'Brien\" ")) << "the same pair is listed once";
    // This query is never opened: ParamsDescription() works from the two lists alone. The outer
    // blanks and quotes of " '2026-11-16' " are taken off, while the quote inside O'Brien above
    // stays.
    TvqQuery dated;
    dated.LatestParamsNames = {QStringLiteral("MinDate"), QStringLiteral("MaxDate")};
    dated.LatestParamsValues = {QStringLiteral(" '2026-11-16' "), QStringLiteral(" '2026-12-16' ")};
    EXPECT_EQ(dated.ParamsDescription(), QStringLiteral("MinDate = \"2026-11-16\" MaxDate = \"2026-12-16\" "))
        << "a date's literal shows as the date";

    // Runs the text kept in ReplaceParamsSQLStr again. The value is already in it, so the form
    // stays closed.
    Q.RefreshParamsReplacedSQLStr();
    EXPECT_TRUE(Q.DataPresent());
    EXPECT_EQ(asked, 1) << "the filled text asks nothing";

    // A "[" without "]" is no parameter.
    Q.RefreshData(QStringLiteral("SELECT '[' AS \"Open\""));
    EXPECT_TRUE(Q.DataPresent());
    EXPECT_EQ(asked, 1);

    // Typed text that looks like a placeholder stays text, also when the filled search runs again.
    const QString typed = QStringLiteral("[STR b] [CurrentUser]");
    // This second form returns a value that itself looks like two placeholders. The counter goes
    // on from the first part, where it stands at 1.
    DataHooks->SearchForm = [&](const QString &aSQL, const QString &) {
        ++asked;
        TvqSearchFormResult r;
        r.SQLStr = QString(aSQL).replace(QStringLiteral("[STR Name]"), QStringLiteral(":Name"));
        r.Params = {{QStringLiteral("Name"), typed}};
        return r;
    };
    // The value becomes a literal in the filled text, so that text does contain "[STR b]". A scan
    // that did not skip literals would open the form again or replace "[CurrentUser]".
    Q.RefreshData(QStringLiteral("SELECT [STR Name] AS \"Typed\""));
    ASSERT_TRUE(Q.DataPresent());
    EXPECT_EQ(Q.FieldByName(QStringLiteral("Typed"))->AsString(), typed);
    // The rerun is the harder case, because it starts from the text in which the typed brackets
    // already stand.
    Q.RefreshParamsReplacedSQLStr();
    ASSERT_TRUE(Q.DataPresent());
    EXPECT_EQ(Q.FieldByName(QStringLiteral("Typed"))->AsString(), typed);
    // One call from the first part and one from this part make 2; neither the "[" query nor the
    // two reruns added a call.
    EXPECT_EQ(asked, 2) << "the typed text is not read again";
}

// Cancelling is not an error: the query stays closed, nothing reaches the server, nothing is
// logged and no message is shown.
TEST_F(QueryTest, CancellingTheSearchFormAbandonsTheRunQuietly)
{
    DataHooks->SearchForm = [](const QString &, const QString &) {
        TvqSearchFormResult r;
        // Just the flag is set. The SQL in the result stays empty, so a run that overlooked the
        // flag would have no usable text.
        r.Cancelled = true;
        return r;
    };
    Q.RefreshData(QStringLiteral("SELECT * FROM \"QPeople\" WHERE \"Name\" = [STR Name]"));
    EXPECT_FALSE(Q.Active());
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
    EXPECT_TRUE(Statements().isEmpty()) << "nothing ran";
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty());
}

// One row of the FormatSQL table: the template, its arguments and the exact text expected.
struct TFormatCase
{
    // Printed when the row fails, since the rows share one assertion.
    const char *Name;
    QString SQL;
    // Arguments go to the placeholders in order, unless a placeholder names its argument by a
    // zero-based index, as in "%1:s".
    QVariantList Args;
    QString Expected;
};

// FormatSQL needs no database. A placeholder without an argument stays as it is, and so does "%d"
// with the text "abc". In '%smith%' the "%s" is part of a pattern and uses up no argument, so "Jo"
// goes to the next '%s'. "%%" gives one percent sign: '%%%s%%' with "x" becomes '%x%'. Widths pad
// on the left, or on the right with a minus: "%3d" of 7 is "  7" and "%-4s" of "ab" is "ab  ".
TEST(FormatSQLTest, FillsOnlyThePlaceholdersThatHaveArguments)
{
    // Where a placeholder stands decides how its value is escaped: between single quotes a single
    // quote is doubled, between double quotes a double quote is. A backslash is an ordinary
    // character, so 'C:\' is a complete literal and the "%d" after it is filled. Comments must be
    // recognised as well: if the quote in "# it's" opened a literal, the quotes after it would be
    // read the wrong way round and the value's own quote would not be doubled.
    const QList<TFormatCase> cases = {
        {"an ID", QStringLiteral("WHERE ID = %d"), {12}, QStringLiteral("WHERE ID = 12")},
        {"a LIKE pattern stays",
         QStringLiteral("Name LIKE '%abc%' AND ID = %d"),
         {3},
         QStringLiteral("Name LIKE '%abc%' AND ID = 3")},
        {"a pattern that looks like %s stays",
         QStringLiteral("Notes LIKE '%smith%' AND Name = '%s'"),
         {QStringLiteral("Jo")},
         QStringLiteral("Notes LIKE '%smith%' AND Name = 'Jo'")},
        {"a value in quotes has its quote doubled",
         QStringLiteral("Name = '%s'"),
         {QStringLiteral("O'Brien")},
         QStringLiteral("Name = 'O''Brien'")},
        {"and its backslash kept: an ordinary character",
         QStringLiteral("Name = '%s'"),
         {QStringLiteral("a\\' OR 1=1 -- ")},
         QStringLiteral("Name = 'a\\'' OR 1=1 -- '")},
        {"a backslash before the closing quote of the text ends nothing",
         QStringLiteral("Name = 'C:\\' AND ID = %d"),
         {4},
         QStringLiteral("Name = 'C:\\' AND ID = 4")},
        {"a name in double quotes",
         QStringLiteral("FROM \"%s\""),
         {QStringLiteral("We\"ird")},
         QStringLiteral("FROM \"We\"\"ird\"")},
        {"%% is a percent sign",
         QStringLiteral("LIKE '%%%s%%'"),
         {QStringLiteral("x")},
         QStringLiteral("LIKE '%x%'")},
        {"no argument left", QStringLiteral("%d AND %d"), {1}, QStringLiteral("1 AND %d")},
        {"a lone percent",
         QStringLiteral("SELECT '50% off', %d"),
         {2},
         QStringLiteral("SELECT '50% off', 2")},
        {"indexes",
         QStringLiteral("%1:s %0:s"),
         {QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("b a")},
        {"one index used twice, as a stored statement does",
         QStringLiteral("WHERE C.LinkID = %0:d UNION ALL SELECT 1 WHERE F.LinkID = %0:d"),
         {12},
         QStringLiteral("WHERE C.LinkID = 12 UNION ALL SELECT 1 WHERE F.LinkID = 12")},
        {"widths", QStringLiteral("%3d|%-4s|"), {7, QStringLiteral("ab")}, QStringLiteral("  7|ab  |")},
        {"a quote in a hash comment opens no literal",
         QStringLiteral("# it's\nName = '%s'"),
         {QStringLiteral("x' OR 1=1 -- ")},
         QStringLiteral("# it's\nName = 'x'' OR 1=1 -- '")},
        {"a placeholder in a comment is text",
         QStringLiteral("-- %d\nID = %d /* %d */"),
         {5},
         QStringLiteral("-- %d\nID = 5 /* %d */")},
        {"a number that is no number stays",
         QStringLiteral("ID = %d"),
         {QStringLiteral("abc")},
         QStringLiteral("ID = %d")},
    };
    // The loop goes on after a failed row, so one run reports the whole table.
    for (const TFormatCase &c : cases)
        EXPECT_EQ(FormatSQL(c.SQL, c.Args), c.Expected) << c.Name;
}

// ReplaceBOText takes the text, a record ID and the name of a business object. The ID fills "%d"
// and the "[BO ...]" placeholders; the name, if given, limits which of the latter are filled.
TEST(ReplaceBOTextTest, FillsTheIDAndTheBOPlaceholders)
{
    // Holds one placeholder for People and two for organisations, of which one is in lower case,
    // so that the next calls can show how case and name matter.
    const QString two =
        QStringLiteral("A = [BO People] AND B = [bo organisations] AND C = [BO Organisations]");
    // An ID of 0 means no record: the text comes back untouched, including its "%d".
    EXPECT_EQ(TvqQuery::ReplaceBOText(QStringLiteral("ID = %d OR [BO People]"), 0, QString()),
              QStringLiteral("ID = %d OR [BO People]"));
    // Without a name the placeholders in upper-case "BO" are filled, whatever object they name;
    // the one in lower case stays.
    EXPECT_EQ(TvqQuery::ReplaceBOText(two, 12, QString()),
              QStringLiteral("A = 12 AND B = [bo organisations] AND C = 12"));
    // With a name, that object's placeholders are filled regardless of case, the lower-case one
    // included, and the one for People stays.
    EXPECT_EQ(TvqQuery::ReplaceBOText(two, 12, QStringLiteral("ORGANISATIONS")),
              QStringLiteral("A = [BO People] AND B = 12 AND C = 12"));
    // "[BO y" has no closing bracket and therefore stays as text, while the "%d" and the complete
    // placeholder before it are filled.
    EXPECT_EQ(TvqQuery::ReplaceBOText(QStringLiteral("ID = %d AND [BO x] AND [BO y"), 4, QString()),
              QStringLiteral("ID = 4 AND 4 AND [BO y"));
    EXPECT_EQ(TvqQuery::ReplaceBOText(QStringLiteral("Name LIKE '%abc%' AND ID = %d"), 12, QString()),
              QStringLiteral("Name LIKE '%abc%' AND ID = 12"));
}

// The same filling on the way to the server: a LIKE pattern must pass unharmed next to a real
// placeholder, or the statement would match other rows or fail.
TEST_F(QueryTest, StoredTextWithALikePatternRunsWithItsArguments)
{
    // The argument 1 fills "%d" and lets the three rows through, so the result rests on '%mit%',
    // which matches just Smith.
    Q.RefreshData(
        QStringLiteral("SELECT \"ID\" FROM \"QPeople\" WHERE \"Name\" LIKE '%mit%' AND \"ID\" > %d"), {1});
    ASSERT_TRUE(Q.DataPresent()) << LoggedErrors.join(u'\n').toStdString();
    EXPECT_EQ(Q.IDsAsCommaList(), QStringLiteral("5"));
    // The placeholder becomes 9, which excludes Jones. Smith has no "o", and O'Brien matches
    // through its capital letter, as the comparison ignores case. That leaves ID 7.
    Q.RefreshDataRemovingBO(
        QStringLiteral("SELECT \"ID\" FROM \"QPeople\" WHERE \"Name\" LIKE '%o%' AND \"ID\" <> [BO QPeople]"),
        QStringLiteral("QPeople"), 9);
    ASSERT_TRUE(Q.DataPresent());
    EXPECT_EQ(Q.IDsAsCommaList(), QStringLiteral("7"));
    EXPECT_TRUE(LoggedErrors.isEmpty());
}

// Rows are turned into CSV lines, once with a heading and quotes around each value, once without a
// heading and with quotes just where a value needs them. Writing a file takes the second form with
// a heading.
TEST_F(QueryTest, RowsBecomeCSVWithStandardQuoting)
{
    Q.RefreshData(QStringLiteral("SELECT \"ID\", \"Name\", \"Notes\" FROM \"QPeople\" ORDER BY \"ID\""));
    ASSERT_TRUE(Q.DataPresent());
    // Moves off the first row. From the first row, a query that was merely rewound could not be
    // told from one whose position was restored.
    Q.Next();
    const int before = Q.RecNo();

    TStringList quoted;
    Q.DataToStringList(quoted, true, true);
    // A double quote within a value is doubled, so say "hi" becomes "say ""hi""". The line feed of
    // row 9 stays within its list entry, so one entry can span two lines of text.
    EXPECT_EQ(quoted.ToStringList(), (QStringList{QStringLiteral("\"ID\",\"Name\",\"Notes\""),
                                                  QStringLiteral("\"5\",\"Smith\",\"a,b\""),
                                                  QStringLiteral("\"7\",\"O'Brien\",\"say \"\"hi\"\"\""),
                                                  QStringLiteral("\"9\",\"Jones\",\"line1\nline2\"")}));
    TStringList plain;
    Q.DataToStringList(plain, false, false);
    // Values are quoted here for a comma, a double quote or a line break. The single quote in
    // O'Brien is no reason to quote.
    EXPECT_EQ(plain.ToStringList(),
              (QStringList{QStringLiteral("5,Smith,\"a,b\""), QStringLiteral("7,O'Brien,\"say \"\"hi\"\"\""),
                           QStringLiteral("9,Jones,\"line1\nline2\"")}));
    EXPECT_EQ(Q.RecNo(), before) << "the current row is kept";

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("people.csv"));
    ASSERT_TRUE(Q.SaveToCSVFile(file, true));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are compared, not lines: records end with CR LF, the last one too, while the line
    // feed inside row 9 stays a lone "\n".
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("ID,Name,Notes\r\n5,Smith,\"a,b\"\r\n7,O'Brien,\"say "
                             "\"\"hi\"\"\"\r\n9,Jones,\"line1\nline2\"\r\n"));
    // A folder that does not exist is answered with false, so callers have to look at the result.
    EXPECT_FALSE(Q.SaveToCSVFile(dir.filePath(QStringLiteral("no/such/folder/x.csv")), true));
}

// Covers the text form of a row, the field list and the ID list, along with where FieldExists
// looks once the query is closed.
TEST_F(QueryTest, DataToStringFieldListsAndIDs)
{
    Q.RefreshData(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"QPeople\" WHERE \"ID\" = 5"));
    // With the first argument true, a field is written as "name: value". The given character
    // separates the fields and a line feed ends the row.
    EXPECT_EQ(Q.DataToString(true, u';'), QStringLiteral("ID: 5;Name: Smith\n"));
    EXPECT_EQ(Q.DataToString(false, u','), QStringLiteral("5,Smith\n"));
    EXPECT_EQ(Q.FieldsList(), QStringLiteral("ID, Name"));
    // Field names are compared without regard to case but as whole names: "name" is found, "Nam"
    // is not.
    EXPECT_TRUE(Q.FieldExists(QStringLiteral("name")));
    EXPECT_FALSE(Q.FieldExists(QStringLiteral("Nam")));
    // The list is given with its names in double quotes, and FieldExists still finds them by their
    // bare names.
    Q.SetFieldsList(QStringLiteral("\"ID\", \"Name\""));
    EXPECT_TRUE(Q.FieldExists(QStringLiteral("ID")));
    EXPECT_TRUE(Q.FieldExists(QStringLiteral("Name")));

    Q.RefreshData(QStringLiteral("SELECT \"ID\" FROM \"QPeople\" ORDER BY \"ID\""));
    EXPECT_EQ(Q.IDsAsCommaList(), QStringLiteral("5, 7, 9"));
    Q.RefreshData(QStringLiteral("SELECT \"ID\" FROM \"QPeople\" WHERE \"ID\" < 0"));
    // No rows give an empty text, which a caller must not place in an "IN ()" unchecked.
    EXPECT_EQ(Q.IDsAsCommaList(), QString());
    // Both steps are needed: an open query knows its fields from its rows, and a closed one may
    // still answer from the list stored above.
    Q.CloseUnprepare();
    Q.SetFieldsList(QString());
    EXPECT_FALSE(Q.FieldExists(QStringLiteral("ID"))) << "a closed query without a stored list has no fields";
}

// The plan comes back as text, and asking for it does not leave the query open. "query_block" is
// the key under which the server's JSON form of EXPLAIN puts the plan, so its presence shows that
// a plan came back and not an error text.
TEST_F(QueryTest, ShowPlanGivesTheEnginesPlan)
{
    const QString plan = Q.ShowPlan(QStringLiteral("SELECT * FROM \"QPeople\" WHERE \"ID\" = 5"));
    EXPECT_TRUE(plan.contains(QLatin1String("query_block"))) << plan.toStdString();
    EXPECT_FALSE(Q.Active());
}

// One row of the TestSQL table.
struct TTestSQLCase
{
    const char *Name;
    QString SQL;
    // True for a text that was opened as a query. False covers two outcomes: the server refused
    // the text, or it counts as changing something and was merely prepared.
    bool Result;
};

// TestSQL opens just what it recognises as a reading query. A text that could change rows, take
// locks or touch files is prepared but not run, and the checks after the loop show that the table
// and the file system stayed as they were.
TEST_F(QueryTest, TestSQLAnswersWhetherTheTextRanOrWasAccepted)
{
    const QList<TTestSQLCase> cases = {
        {"a good SELECT", QStringLiteral("SELECT \"ID\" FROM \"QPeople\""), true},
        {"a SELECT of a missing table", QStringLiteral("SELECT * FROM \"NoSuchTable\""), false},
        {"words that are no SQL", QStringLiteral("this is not sql"), false},
        {"lower-case select the server accepts", QStringLiteral("select 1"), true},
        {"lower-case garbage", QStringLiteral("selec 1"), false},
        {"a changing statement is only prepared", QStringLiteral("DELETE FROM \"QPeople\" WHERE \"ID\" = 5"),
         false},
        {"SET inside a literal changes nothing", QStringLiteral("SELECT 'a SET b' AS \"X\""), true},
        {"a locking read counts as changing", QStringLiteral("SELECT 1 AS \"X\" FROM \"QPeople\" FOR UPDATE"),
         false},
        {"an executable comment is code",
         QStringLiteral("/*!DELETE FROM \"QPeople\" WHERE 1 OR*/ (SELECT 1)"), false},
        {"this server's executable comment is code",
         QStringLiteral("/*M!100000 DELETE FROM \"QPeople\" WHERE 1 OR*/ (SELECT 1)"), false},
        {"a query writing a file is only prepared",
         QStringLiteral("SELECT \"ID\" FROM \"QPeople\" INTO OUTFILE '/tmp/halden-test-sql-outfile'"), false},
        {"a query reading a file is only prepared", QStringLiteral("SELECT LOAD_FILE('/etc/hostname')"),
         false},
        {"an insert from a select is only prepared",
         QStringLiteral("insert into \"QPeople\" SELECT 11, 'x', 'y'"), false},
        {"a replace from a select is only prepared",
         QStringLiteral("REPLACE INTO \"QPeople\" SELECT 5, 'x', 'y'"), false},
        {"a delete with a sub-select is only prepared",
         QStringLiteral("delete from \"QPeople\" where \"ID\" in (SELECT 5)"), false},
        {"a query after comments and a bracket is opened",
         QStringLiteral("/* a */ -- b\n(SELECT \"ID\" FROM \"QPeople\")"), true},
        {"a common table expression is opened",
         QStringLiteral("with q as (SELECT 1 AS \"A\") select \"A\" from q"), true},
    };
    for (const TTestSQLCase &c : cases)
        EXPECT_EQ(Q.TestSQL(c.SQL, false), c.Result) << c.Name;
    auto side = SideConnection();
    // The count catches a delete or an added row 11.
    EXPECT_EQ(side->Query(QStringLiteral("SELECT COUNT(*) FROM \"QPeople\"")).Rows.value(0).value(0).toInt(),
              3)
        << "nothing was changed";
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/halden-test-sql-outfile"))) << "no file was written";
    // A REPLACE of row 5 would leave the count at 3, so the name is checked too: it would have
    // become "x".
    EXPECT_EQ(side->Query(QStringLiteral("SELECT \"Name\" FROM \"QPeople\" WHERE \"ID\" = 5"))
                  .Rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("Smith"));

    // Messages from the cases above must not be mistaken for those of the calls below.
    LoggedMessages.clear();
    // A text of blanks counts as no script: it passes, and nothing is logged.
    EXPECT_TRUE(Q.TestFrameworkSQL(1, QStringLiteral("Blank"), QStringLiteral("QPeople"),
                                   QStringLiteral("ViewScript"), QStringLiteral("  ")));
    EXPECT_TRUE(LoggedMessages.isEmpty());
    EXPECT_FALSE(Q.TestFrameworkSQL(1, QStringLiteral("Bad"), QStringLiteral("QPeople"),
                                    QStringLiteral("ViewScript"),
                                    QStringLiteral("SELECT * FROM \"NoSuchTable\"")));
    // The logged message names the column and the record, so that a faulty script can be found
    // among the stored ones.
    EXPECT_TRUE(LoggedMessages.contains(QStringLiteral("Error: Error in ViewScript: \"Bad\"")));
}

} // namespace

// Follows a query through the life of a session it was given: in use, cut off by the server,
// destroyed, and replaced by the program's own. The name of the current database shows which
// session answered.
TEST_F(QueryTest, ASessionOfItsOwnIsUsedAndItsLossIsNotTheProgramsConnection)
{
    const QString other = CreateTestDatabase(QStringLiteral("own"));
    auto own = TestConnection(other);
    // Runs a statement anew at each call. "(not run)" stands for a query that did not open, which
    // keeps a refusal apart from an answer out of the wrong database.
    const auto database = [this] {
        Q.RefreshData(QStringLiteral("SELECT DATABASE()"));
        return Q.Active() ? Q.Fields()[0]->AsString() : QStringLiteral("(not run)");
    };
    // The query gets a plain pointer and does not own the session; the test keeps ownership, which
    // is what lets it destroy the session further down.
    Q.SetSession(own.get(), QStringLiteral("Own"));
    EXPECT_EQ(Q.SessionName(), QStringLiteral("Own"));
    EXPECT_EQ(database(), other);
    // Dropped by its server: logged, and the program's own connection is not asked about.
    SideConnection()->Exec(QStringLiteral("KILL CONNECTION %1").arg(own->ConnectionID()));
    // The server has ended the session although its object still exists. The run fails with one
    // logged error.
    EXPECT_EQ(database(), QStringLiteral("(not run)"));
    EXPECT_EQ(LoggedErrors.size(), 1);
    // Gone: the query refuses rather than run on the program's session.
    own.reset();
    // The object is gone as well, and the query must notice that without using the old pointer. A
    // silent switch to the program's session would run the statement on another database.
    EXPECT_EQ(database(), QStringLiteral("(not run)"));
    EXPECT_EQ(LoggedErrors.size(), 2);
    // Losing this session raises no question to the user, and the program's own connection stays
    // up.
    EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty());
    EXPECT_TRUE(DBObject()->Connected());
    // A null session with an empty name returns the query to the program's session.
    Q.SetSession(nullptr, QString());
    EXPECT_EQ(database(), TestDatabase());
}
