// Hostile texts through every routine that builds an SQL literal, against the server: each text
// comes back unchanged, is found literally where it is searched for, and no other statement runs.
#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSchemaProperties.h"
#include "db_fixture.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/rtl/StringList.h"
#include "tests/support/ServerFixture.h"

#include <functional>

namespace {

struct THostileText
{
    const char *Name;
    QString Text;
};

QList<THostileText> HostileTexts()
{
    // Each text breaks a different kind of quoting. Doubling the quote alone is not enough for the
    // texts with a backslash before it: \' becomes \'', and where the backslash escapes, the first
    // quote is data and the second closes the literal, so the rest would run as SQL. The last text
    // puts the same pair behind 100,000 characters, where a routine that cuts or splits long text
    // would show.
    return {
        {"quote", QStringLiteral("O'Brien's")},
        {"backslash at the end", QStringLiteral("C:\\path\\")},
        {"backslash quote", QStringLiteral("a\\'b")},
        {"backslash quote closing the literal", QStringLiteral("\\');DROP TABLE \"Canary\";#")},
        {"second statement after a comment", QStringLiteral("\\'); DELETE FROM \"Canary\"; -- ")},
        {"doubled quotes", QStringLiteral("'' OR 1=1 -- ''")},
        {"percent", QStringLiteral("100% sure")},
        {"underscore", QStringLiteral("a_b")},
        {"nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"unicode", QStringLiteral("Grüße – 日本 😀")},
        {"100k characters", QString(100000, u'x') + QStringLiteral("\\'")},
    };
}

// Side is a session apart from the database object's, so what a builder stored is checked without
// using that builder's own path. Canary holds a single row that no test changes on purpose, which
// makes any stray statement visible.
class LiteralsTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        // The base class comes first because connecting and the side session rely on what it sets
        // up.
        TDBTest::SetUp();
        ConnectToTestDatabase();
        Side = SideConnection();
        // Both tables are made afresh for each test, so every test can number its rows from 1 and
        // expect one row in Canary.
        ASSERT_ENGINE(
            Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"Canary\" (\"ID\" INT PRIMARY KEY)")));
        ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"Canary\" VALUES (1)")));
        ASSERT_ENGINE(Side->Exec(QStringLiteral(
            "CREATE OR REPLACE TABLE \"Hostile\" (\"ID\" INT PRIMARY KEY, \"Txt\" LONGTEXT)")));
    }

    // The text stored in the row, read back through a bound parameter.
    QString Stored(int aID)
    {
        const TEngineResult r =
            Side->Query(QStringLiteral("SELECT \"Txt\" FROM \"Hostile\" WHERE \"ID\" = :ID"),
                        {{QStringLiteral("ID"), aID}});
        // The marker equals none of the hostile texts, so an insert that did not happen fails the
        // comparison instead of passing for an empty text.
        return r.Rows.isEmpty() ? QStringLiteral("<no row>") : r.Rows.first().value(0).toString();
    }
    void ExpectCanaryAlive(const char *aCase)
    {
        TEngineResult r;
        // A dropped Canary makes this query fail and a deleted row makes the count 0, so both
        // kinds of damage are noticed.
        ASSERT_ENGINE(r = Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"Canary\"")));
        EXPECT_EQ(r.Rows.value(0).value(0).toInt(), 1) << aCase;
    }

    std::unique_ptr<TEngineConnection> Side;
};

} // namespace

TEST_F(LiteralsTest, EveryLiteralBuilderKeepsTheTextWhole)
{
    TEngineConnection *c = DBObject()->Connection();
    ASSERT_NE(c, nullptr);
    // The ID fills %1 first and the text goes in with the last arg call, so a percent sign inside
    // the text is not searched for placeholders again.
    const QString insert = QStringLiteral("INSERT INTO \"Hostile\" VALUES (%1, %2)");
    // Each builder stores the text in the row of the given ID.
    const QList<std::pair<const char *, std::function<void(int, const QString &)>>> builders = {
        {"engine literal",
         [&](int id, const QString &t) { c->Exec(insert.arg(id).arg(c->QuoteLiteral(t))); }},
        {"engine string",
         [&](int id, const QString &t) { c->Exec(insert.arg(id).arg(TEngineConnection::QuoteString(t))); }},
        {"bound parameter",
         [&](int id, const QString &t) {
             c->Exec(insert.arg(id).arg(QStringLiteral(":T")), {{QStringLiteral("T"), t}});
         }},
        {"bound into a text",
         [&](int id, const QString &t) {
             // BindParams puts the value into the SQL text itself, so Exec gets a finished
             // statement without parameters, unlike the entry above.
             c->Exec(c->BindParams(insert.arg(id).arg(QStringLiteral(":T")), {{QStringLiteral("T"), t}}));
         }},
        {"quoted SQL string",
         [&](int id, const QString &t) { c->Exec(insert.arg(id).arg(QuotedSQLString(t))); }},
        {"schema property text",
         [&](int id, const QString &t) { c->Exec(insert.arg(id).arg(TvqDBProperties::QuotedSQLText(t))); }},
        {"formatted stored SQL",
         [&](int id, const QString &t) {
             // The quotes already stand in the format here, so the formatter has to escape the
             // text for the inside of a literal and add no quotes of its own.
             const QString result =
                 ExecSQLFmt(QStringLiteral("INSERT INTO \"Hostile\" VALUES (%d, '%s')"), {id, t});
             // This routine answers with a result text, so a failure is looked for there. Only the
             // start is compared because a row count may follow, and the cut keeps the 100,000
             // character text out of the report.
             EXPECT_TRUE(result.startsWith(QLatin1String("SQL Executed OK")))
                 << result.left(300).toStdString();
         }},
    };
    // The number runs on across the builders: 7 builders with 11 texts each give the rows 1 to 77,
    // and the final count would show a row too many or too few.
    int id = 0;
    for (const auto &[builder, store] : builders)
        for (const THostileText &h : HostileTexts()) {
            SCOPED_TRACE(std::string(builder) + ": " + h.Name);
            ++id;
            EXPECT_ENGINE(store(id, h.Text));
            EXPECT_EQ(Stored(id), h.Text);
            ExpectCanaryAlive(h.Name);
        }
    TEngineResult r;
    ASSERT_ENGINE(r = Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"Hostile\"")));
    EXPECT_EQ(r.Rows.value(0).value(0).toInt(), id);
}

TEST_F(LiteralsTest, SearchTermsAreFoundLiterally)
{
    int id = 0;
    for (const THostileText &h : HostileTexts())
        ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"Hostile\" VALUES (:ID, :T)"),
                                 {{QStringLiteral("ID"), ++id}, {QStringLiteral("T"), h.Text}}));
    // A row that holds every term's letters but none of the hostile characters.
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"Hostile\" VALUES (999, 'OBriens Cpath ab 100 sure aXb')")));
    for (const THostileText &h : HostileTexts()) {
        SCOPED_TRACE(h.Name);
        TStringList term;
        term.Add(h.Text);
        // CommaText quotes the term where needed, so blanks, commas and quotes in it do not split
        // it. One term must give exactly one fragment.
        const QStringList fragments =
            GlobalDialogs()->ParseSearchString(term.CommaText(), QStringLiteral("\"Txt\""));
        ASSERT_EQ(fragments.size(), 1);
        TEngineResult r;
        // The fragment is appended directly to the table name, so it has to bring its own WHERE.
        ASSERT_ENGINE(r = Side->Query(QStringLiteral("SELECT \"Txt\" FROM \"Hostile\"") + fragments.first()));
        // Without this check an empty result would pass, since the loop below would have nothing
        // to compare.
        ASSERT_FALSE(r.Rows.isEmpty());
        // Row 999 is the trap: with the underscore as a wildcard, a_b would also find aXb, and
        // that row does not contain a_b. Both sides are upper-cased because the search may ignore
        // case.
        for (const auto &row : r.Rows)
            EXPECT_TRUE(row.value(0).toString().toUpper().contains(h.Text.toUpper()))
                << row.value(0).toString().left(80).toStdString();
        ExpectCanaryAlive(h.Name);
    }
}

TEST_F(LiteralsTest, ListLookupByResourceNameRunsNothingElse)
{
    // The lookup asks the data layer's resource source that StartData() filled.
    ASSERT_TRUE(FoundationSeam().ResourceSQL);
    for (const THostileText &h : HostileTexts()) {
        SCOPED_TRACE(h.Name);
        // Dialogs of the previous text are dropped, so a message found below belongs to this one.
        Responder.Asked.clear();
        // The answer for a name without a resource is -1, and it has to come without an error
        // message, which a statement broken by the text would cause.
        EXPECT_EQ(GlobalDialogs()->GetIDFromList(h.Text), QStringLiteral("-1"));
        EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty())
            << Told(TvqDialogKind::Message).join(u'\n').left(300).toStdString();
        ExpectCanaryAlive(h.Name);
    }
}
