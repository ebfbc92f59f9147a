// Filter expressions over a query of the test table, and how a filtered dataset moves and edits.
#include "dataset_fixture.h"

namespace {

class Filters : public ::testing::Test
{
  protected:
    // Runs once per suite. The parameterized suites below inherit it, so each of them sets up the
    // database and connection again; they can share the static members because suites run one
    // after another.
    static void SetUpTestSuite()
    {
        ASSERT_ENGINE(Db = CreateTestDatabase(QStringLiteral("filter")));
        // release hands the connection over to the raw pointer, which makes TearDownTestSuite
        // responsible for deleting it.
        ASSERT_ENGINE(Conn = TestConnection(Db).release());
        ASSERT_ENGINE(Conn->ExecuteScript(QString::fromUtf8(PeopleSchema)));
    }
    static void TearDownTestSuite()
    {
        delete Conn;
        Conn = nullptr;
    }
    void SetUp() override
    {
        Q.SetConnection(Conn);
        // The fixed order matters: the tests compare lists of IDs in sequence and check record
        // numbers.
        Q.SetSQL(QStringLiteral("SELECT * FROM \"People\" ORDER BY \"ID\""));
        ASSERT_ENGINE(Q.Open());
    }
    // Walks the dataset from the first row and collects what the filter lets through. It moves the
    // cursor and leaves it at the end, so callers must not count on the earlier position.
    QList<int> VisibleIDs()
    {
        QList<int> ids;
        for (Q.First(); !Q.Eof(); Q.Next())
            ids << Q.FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }

    static inline QString Db;
    static inline TEngineConnection *Conn = nullptr;
    // A new query for each test, destroyed with it and therefore before the shared connection is
    // deleted.
    TEngineQuery Q;
};

struct TFilterCase
{
    const char *Name;
    // Filter text, passed on as UTF-8. Some rows are chosen so that a wrong grouping changes the
    // result: "City = 'Oslo' AND Qty = 1 OR Qty = 4" gives 1 and 4, but would give just 1 if OR
    // bound tighter. In "Qty NOT BETWEEN 2 AND 4 AND City = 'Oslo'" the first AND belongs to
    // BETWEEN, which leaves 1 and 5, and the second narrows that to 1.
    const char *Expression;
    // The IDs expected to stay visible, in ascending order as the query sorts them.
    QList<int> IDs;
};

class FilterExpressions : public Filters, public ::testing::WithParamInterface<TFilterCase>
{
};

TEST_P(FilterExpressions, ShowTheMatchingRows)
{
    const TFilterCase &c = GetParam();
    ASSERT_ENGINE(Q.SetFilter(QString::fromUtf8(c.Expression)));
    Q.SetFiltered(true);
    // A row is shown when the condition is true; unknown counts as hidden. For "NOT Amount > 0"
    // Bjorn's null amount makes the comparison unknown, and NOT leaves it unknown, so 4 and 5
    // appear without 2.
    EXPECT_EQ(VisibleIDs(), c.IDs);
    // RecordCount has to agree with the walk, so it counts the visible rows and not the five
    // fetched ones.
    EXPECT_EQ(Q.RecordCount(), c.IDs.size());
}

// Anna Oslo 10.50 active 1980-01-02 qty 1; Bjorn Bergen NULL inactive 1975-06-30 qty 2;
// Cecilie Oslo 99.99 active NULL qty 3; Dag Halden 0 active 2001-12-31 qty 4; Eva Tromsø -5.25 inactive
// 1990-07-15 qty 5.
const TFilterCase FilterCases[] = {
    {"Empty", "", {1, 2, 3, 4, 5}},
    {"Equal", "Name = 'Anna'", {1}},
    {"EqualIgnoresCase", "name = 'ANNA'", {1}},
    {"NotEqual", "City <> 'Oslo'", {2, 4, 5}},
    {"NotEqualBang", "Qty <> 2 AND Qty != 4", {1, 3, 5}},
    {"Greater", "Qty > 3", {4, 5}},
    {"GreaterOrEqual", "Qty >= 3", {3, 4, 5}},
    {"Less", "Qty < 2", {1}},
    {"LessOrEqual", "Qty <= 2", {1, 2}},
    {"DecimalComparesAsNumber", "Amount > 10", {1, 3}},
    {"DecimalEqualsShorterText", "Amount = 10.5", {1}},
    {"NegativeNumber", "Amount = -5.25", {5}},
    {"LikePercent", "Name LIKE 'C%'", {3}},
    {"LikeUnderscore", "Name LIKE '_ag'", {4}},
    {"LikeEnd", "Name LIKE '%A'", {1, 5}},
    {"NotLike", "Name NOT LIKE '%a%'", {2, 3}},
    {"LikeEscapedPercentIsAPercent", "Name LIKE '%=%%' ESCAPE '='", {}},
    {"LikeEscapedLettersAndEscape", "Name LIKE '=C%' ESCAPE '=' OR City LIKE '%==%' ESCAPE '='", {3}},
    {"NumberLike", "Qty LIKE '%4%'", {4}},
    {"Unicode", "City = 'Tromsø'", {5}},
    {"QuoteDoubled", "Name = 'O''Brien' OR Name = 'Dag'", {4}},
    {"IsNull", "Amount IS NULL", {2}},
    {"IsNotNull", "Amount IS NOT NULL", {1, 3, 4, 5}},
    {"NullDateIsNull", "Born IS NULL", {3}},
    {"ComparisonWithNullIsNotTrue", "NOT Amount > 0", {4, 5}},
    {"Or", "Amount > 0 OR Amount IS NULL", {1, 2, 3}},
    {"NotWithParentheses", "NOT (City = 'Oslo')", {2, 4, 5}},
    {"AndBindsTighterThanOr", "City = 'Oslo' AND Qty = 1 OR Qty = 4", {1, 4}},
    {"Parentheses", "City = 'Oslo' AND (Qty = 1 OR Qty = 3)", {1, 3}},
    {"BooleanAlone", "Active", {1, 3, 4}},
    {"BooleanTrue", "Active = TRUE", {1, 3, 4}},
    {"BooleanAsNumber", "Active = 0", {2, 5}},
    {"DateFromText", "Born > '1985-01-01'", {4, 5}},
    {"BracketedName", "[Name] = 'Dag'", {4}},
    {"QuotedName", "\"Name\" = 'Dag'", {4}},
    {"FieldAgainstField", "Twice > Qty", {1, 2, 3, 4, 5}},
    {"KeywordsInAnyCase", "name like 'a%' or NAME like 'b%'", {1, 2}},
    {"Between", "Qty BETWEEN 2 AND 4", {2, 3, 4}},
    {"NotBetweenThenAnd", "Qty NOT BETWEEN 2 AND 4 AND City = 'Oslo'", {1}},
    {"BetweenNegativeBounds", "Amount BETWEEN -6 AND 0", {4, 5}},
    {"BetweenCastDates",
     "\"Born\" BETWEEN CAST('1975-06-30' AS DATE) AND CAST('1990-07-15' AS DATE)",
     {1, 2, 5}},
    {"UpperOnBothSides", "UPPER(\"City\") = UPPER('oslo')", {1, 3}},
    {"UpperLike", "NOT UPPER(Name) LIKE UPPER('%a%')", {2, 3}},
    {"BinaryIsCaseSensitive", "BINARY Name = 'anna' OR BINARY Name = 'Dag'", {4}},
    {"BinaryLikeIsCaseSensitive", "BINARY Name LIKE '%a' OR BINARY Name LIKE 'd%'", {1, 5}},
    {"CastOfAField", "CAST(Created AS DATE) >= '2000-01-01' AND Qty < 3", {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Expressions, FilterExpressions, ::testing::ValuesIn(FilterCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The parameter is a pair of the case name and an expression that must be refused.
class BadFilter : public Filters, public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(BadFilter, IsRefusedAndThePreviousFilterStays)
{
    // A working filter is put in place first, so there is something that the refused one could
    // damage.
    Q.SetFilter(QStringLiteral("City = 'Oslo'"));
    Q.SetFiltered(true);
    // The refusal has to come from SetFilter itself, not later when rows are tested. The catch
    // also checks the prefix that tells the user where the message belongs.
    try {
        Q.SetFilter(QString::fromUtf8(GetParam().second));
        FAIL() << "accepted";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Filter expression: ")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(Q.Filter(), QStringLiteral("City = 'Oslo'"));
    // Checks the effect as well as the text: the old condition is still applied and still shows
    // the two Oslo rows.
    EXPECT_EQ(VisibleIDs(), (QList<int>{1, 3}));
}

// Covers faults of grammar, such as a missing parenthesis, as well as an unknown field name and
// texts that are no date. The last two need the field list and a conversion, so SetFilter has to
// check more than the syntax.
INSTANTIATE_TEST_SUITE_P(
    Expressions, BadFilter,
    ::testing::Values(std::pair{"UnexpectedEnd", "Name ="}, std::pair{"UnknownField", "Missing = 1"},
                      std::pair{"UnterminatedString", "Name = 'x"},
                      std::pair{"MissingParenthesis", "(Qty = 1"}, std::pair{"NotADate", "Born = 'someday'"},
                      std::pair{"TrailingWords", "Qty = 1 Qty"}, std::pair{"IsWithoutNull", "Qty IS 1"},
                      std::pair{"BetweenWithoutAnd", "Qty BETWEEN 1 OR 2"},
                      std::pair{"CastToAnotherType", "CAST(Qty AS CHAR) = '1'"},
                      std::pair{"CastOfNoDate", "Born = CAST('someday' AS DATE)"},
                      std::pair{"UpperUnclosed", "UPPER(Name = 'x'"}),
    [](const auto &info) { return std::string(info.param.first); });

TEST_F(Filters, SwitchingFilterKeepsAVisibleRow)
{
    Q.SetFilter(QStringLiteral("City = 'Oslo'"));
    // The filter text is set but not switched on, so Locate searches all rows; this is also why
    // row 2 from Bergen can be found further down.
    ASSERT_TRUE(Q.Locate(QStringLiteral("ID"), 3));
    Q.SetFiltered(true);
    EXPECT_EQ(Q.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    // The same row has two record numbers: with the filter on, the visible rows are 1 and 3, so ID
    // 3 is number 2; with it off, it is number 3 again.
    EXPECT_EQ(Q.RecNo(), 2);
    Q.SetFiltered(false);
    EXPECT_EQ(Q.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_EQ(Q.RecNo(), 3);
    ASSERT_TRUE(Q.Locate(QStringLiteral("ID"), 2));
    Q.SetFiltered(true);
    EXPECT_EQ(Q.FieldByName(QStringLiteral("ID"))->AsInteger(), 1) << "a hidden row gives way to the first";
}

TEST_F(Filters, APostedRowThatNoLongerMatchesLeavesTheView)
{
    Conn->Begin(); // the shared table is left as it was
    Q.SetFilter(QStringLiteral("City = 'Oslo'"));
    Q.SetFiltered(true);
    // The cursor is on Anna, the first row from Oslo, so moving her to Bergen leaves Cecilie as
    // the one match.
    Q.Edit();
    Q.FieldByName(QStringLiteral("City"))->SetAsString(QStringLiteral("Bergen"));
    ASSERT_ENGINE(Q.Post());
    EXPECT_EQ(VisibleIDs(), (QList<int>{3}));
    Q.Append();
    Q.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Olga"));
    ASSERT_ENGINE(Q.Post()); // City takes the default, Halden: not shown
    EXPECT_EQ(VisibleIDs(), (QList<int>{3}));
    Q.SetFiltered(false);
    // Five original rows and the appended one: rows that the filter hides after a post remain in
    // the dataset.
    EXPECT_EQ(Q.RecordCount(), 6);
    Conn->Rollback();
}

} // namespace
