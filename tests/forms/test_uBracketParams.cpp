// The bracket-placeholder language as one table of (text, inputs) -> (statement, bound values,
// names and values), each statement then run against the server over rows that hold quotes,
// backslashes and other scripts; and the search form's protocol (cancel, no window, refusals).
#include "data/db_fixture.h"
#include "tests/support/ServerFixture.h"

#include "controls/uBaseInputForm.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "data/uQuery.h"
#include "forms/uBracketParams.h"
#include "forms/uWHERESQLParsingForm.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/engine/Engine.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

const QString Today = QDate::currentDate().toString(Qt::ISODate);

// One row of the language table: the text with its placeholders, the answers a user would give,
// and what the fill must return for them.
struct TCase
{
    const char *Name;
    QString Text;
    QMap<QString, QString> Typed; // key -> text (dates: ISO, lists: ID)
    QString SQL;                  // expected statement ("{today}" stands for today's date)
    // Holds only values that are bound. It stays empty where the typed text is written into the
    // statement, as inside a literal or for numbers and dates.
    QVariantMap Params;
    // Parallel lists with one entry per replaced placeholder, in the order of replacing and not of
    // the text. [CurrentUser] is the exception: it is listed once however often it occurs.
    QStringList Names, Values;
    // True when the fill must report an error; such a statement is incomplete and is not run.
    bool Refused = false;
    int RowsFound = -1; // rows of BPeople the statement finds; -1: not run
};

// Plays the part of the search form. One typed string supplies every form of the answer, and the
// fill takes the one its placeholder needs: "7" gives the text 7, the ID 7 and the shown text
// "shown 7".
std::optional<TvqBracketValue> Lookup(const QMap<QString, QString> &aTyped, const TvqBracketInput &aIn)
{
    // No value at all means that the control was left alone, which is different from an empty
    // text. The fill then uses its defaults, such as -1 for an ID list or 1000-01-01 for MinDate.
    if (!aTyped.contains(aIn.Key))
        return std::nullopt;
    TvqBracketValue v;
    const QString t = aTyped.value(aIn.Key);
    v.Text = t;
    v.ID = t.toInt();
    v.Shown = QStringLiteral("shown ") + t;
    // Text that is no ISO date gives an invalid QDate, which does not matter for placeholders that
    // do not read the date.
    v.Date = QDate::fromString(t, Qt::ISODate);
    // Anything but the exact word "false" counts as true.
    v.Bool = t != QLatin1String("false");
    return v;
}

const QString Select = QStringLiteral("SELECT \"ID\" FROM \"BPeople\" WHERE ");

// The rows follow the field order of TCase, and a row may stop early and take the defaults. Two of
// them leave out RowsFound because the server could not run their statements: the refused number
// ends in a bare comparison, and MinDateX leaves a closing bracket behind.
QList<TCase> Cases()
{
    // A bound name comes with a blank on either side, so "= [STR Who]" becomes "=  :BracketParam1
    // " with two blanks before the colon. A typed "[CurrentUser]" inside a literal is split into
    // '[' 'CurrentUser]': the server joins adjacent literals, while a later replacing step no
    // longer sees a placeholder. In the row with four ID lists, only LU and BO look under the key
    // People and get 7; the status and types lists have other keys and get -1.
    return {
        {"text outside a literal becomes a bound value",
         Select + "\"Name\" = [STR Customer Name]",
         {{"CustomerName", "O'Brien"}},
         Select + "\"Name\" =  :BracketParam1 ",
         {{"BracketParam1", "O'Brien"}},
         {"Text Search"},
         {"O'Brien"},
         false,
         1},
        {"text inside a literal has its quotes doubled",
         Select + "\"Name\" LIKE '%[STR Name]%'",
         {{"Name", "O'B"}},
         Select + "\"Name\" LIKE '%O''B%'",
         {},
         {"Text Search"},
         {"O'B"},
         false,
         1},
        {"two placeholders with one key share the value",
         Select + "\"Name\" = [STR Who] OR \"Notes\" = [STR Who]",
         {{"Who", "Jones"}},
         Select + "\"Name\" =  :BracketParam1  OR \"Notes\" =  :BracketParam2 ",
         {{"BracketParam1", "Jones"}, {"BracketParam2", "Jones"}},
         {"Text Search", "Text Search"},
         {"Jones", "Jones"},
         false,
         1},
        {"an injection attempt stays a value",
         Select + "\"Name\" = [STR Name]",
         {{"Name", "x' OR '1'='1"}},
         Select + "\"Name\" =  :BracketParam1 ",
         {{"BracketParam1", "x' OR '1'='1"}},
         {"Text Search"},
         {"x' OR '1'='1"},
         false,
         0},
        {"backslashes and other scripts inside a literal stay as typed",
         Select + "\"Notes\" = '[STR Notes]'",
         {{"Notes", "C:\\tmp\\ \u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c"}},
         Select + "\"Notes\" = 'C:\\tmp\\ \u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c'",
         {},
         {"Text Search"},
         {"C:\\tmp\\ \u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c"},
         false,
         1},
        {"a typed placeholder is not read as one",
         Select + "\"Name\" = '[STR Name]' AND \"ID\" <> [CurrentUser]",
         {{"Name", "[CurrentUser]"}},
         Select + "\"Name\" = '[' 'CurrentUser]' AND \"ID\" <> 7",
         {},
         {"Text Search", "for Current User"},
         {"[CurrentUser]", ""},
         false,
         0},
        {"a number is inserted as typed",
         Select + "\"Amount\" > [NUM Least]",
         {{"Least", "12.5"}},
         Select + "\"Amount\" > 12.5",
         {},
         {"Number Search"},
         {"12.5"},
         false,
         2},
        {"12a is no number and is refused",
         Select + "\"Amount\" > [NUM Least]",
         {{"Least", "12a"}},
         Select + "\"Amount\" > ",
         {},
         {"Number Search"},
         {"12a"},
         true},
        {"a date outside a literal gets its quotes",
         Select + "\"Born\" <= [MaxDate]",
         {{"MaxDate", "2020-06-30"}},
         Select + "\"Born\" <=  '2020-06-30' ",
         {},
         {"MaxDate"},
         {" '2020-06-30' "},
         false,
         2},
        {"MinDateX keeps what follows the nine characters",
         Select + "\"Born\" >= [MinDateX]",
         {{"MinDate", "2001-02-03"}},
         Select + "\"Born\" >=  '2001-02-03' ]",
         {},
         {"MinDate"},
         {" '2001-02-03' "}},
        {"an empty date picker sets no bound",
         Select + "\"Born\" >= [MinDate] AND \"Born\" <= [MaxDate]",
         {},
         Select + "\"Born\" >=  '1000-01-01'  AND \"Born\" <=  '9999-12-31' ",
         {},
         {"MinDate", "MaxDate"},
         {" '1000-01-01' ", " '9999-12-31' "},
         false,
         3},
        {"the current user once in the names however often it occurs",
         Select + "\"ID\" = [CurrentUser] OR \"ID\" = [CurrentUser]",
         {},
         Select + "\"ID\" = 7 OR \"ID\" = 7",
         {},
         {"for Current User"},
         {""},
         false,
         1},
        {"true or false",
         Select + "\"Active\" = [BOOL Is Active]",
         {{"IsActive", "false"}},
         Select + "\"Active\" = false",
         {},
         {"True / False"},
         {"false"},
         false,
         1},
        {"ID lists insert the picked ID, -1 when nothing was picked",
         Select + "\"ID\" IN ([LU People], [BO People], [LUStatus People], [LUTypes Kind, People])",
         {{"People", "7"}},
         Select + "\"ID\" IN (7, 7, -1, -1)",
         {},
         {"Status Search", "Types Search", "Pick People", "Lookup People"},
         {"", "", "shown 7", "shown 7"},
         false,
         1},
        {"a text list inside a literal",
         Select + "\"Name\" = '[LUSTR Names]'",
         {{"Names", "O'Brien"}},
         Select + "\"Name\" = 'O''Brien'",
         {},
         {"Lookup String"},
         {"O'Brien"},
         false,
         1},
        {"a quote in a line comment opens no literal",
         "SELECT \"ID\" FROM \"BPeople\" -- the customer's name\nWHERE \"Name\" = [STR Name]",
         {{"Name", "1 OR 1=1"}},
         "SELECT \"ID\" FROM \"BPeople\" -- the customer's name\nWHERE \"Name\" =  :BracketParam1 ",
         {{"BracketParam1", "1 OR 1=1"}},
         {"Text Search"},
         {"1 OR 1=1"},
         false,
         0},
        {"a quote in a hash comment opens no literal",
         "SELECT \"ID\" FROM \"BPeople\" # it's\nWHERE \"Name\" = [STR Name]",
         {{"Name", "O'Brien"}},
         "SELECT \"ID\" FROM \"BPeople\" # it's\nWHERE \"Name\" =  :BracketParam1 ",
         {{"BracketParam1", "O'Brien"}},
         {"Text Search"},
         {"O'Brien"},
         false,
         1},
        {"a carriage return alone ends a line comment before a placeholder",
         "SELECT \"ID\" FROM \"BPeople\" -- the customer's name\rWHERE \"Name\" = [STR Name]",
         {{"Name", "Smith"}},
         "SELECT \"ID\" FROM \"BPeople\" -- the customer's name\rWHERE \"Name\" =  :BracketParam1 ",
         {{"BracketParam1", "Smith"}},
         {"Text Search"},
         {"Smith"},
         false,
         1},
        {"a carriage return alone ends a hash comment before a placeholder",
         "SELECT \"ID\" FROM \"BPeople\"\r# it's\rWHERE \"Name\" = [STR Name]\r",
         {{"Name", "Smith"}},
         "SELECT \"ID\" FROM \"BPeople\"\r# it's\rWHERE \"Name\" =  :BracketParam1 \r",
         {{"BracketParam1", "Smith"}},
         {"Text Search"},
         {"Smith"},
         false,
         1},
        {"a quote in a block comment opens no literal",
         "SELECT \"ID\" /* it's */ FROM \"BPeople\" WHERE \"Name\" = [STR Name]",
         {{"Name", "0 UNION SELECT 1 FROM \"Other\""}},
         "SELECT \"ID\" /* it's */ FROM \"BPeople\" WHERE \"Name\" =  :BracketParam1 ",
         {{"BracketParam1", "0 UNION SELECT 1 FROM \"Other\""}},
         {"Text Search"},
         {"0 UNION SELECT 1 FROM \"Other\""},
         false,
         0},
        {"a placeholder in a comment is not read",
         Select + "\"ID\" = 7 -- [STR Name] \u00c3\u0178 Gr\u00fc\u00dfe",
         {},
         Select + "\"ID\" = 7 -- [STR Name] \u00c3\u0178 Gr\u00fc\u00dfe",
         {},
         {},
         {},
         false,
         1},
        {"brackets that are no placeholder stay as written",
         Select + "\"Notes\" <> '[Other]' AND \"Name\" <> '[str x]'",
         {},
         Select + "\"Notes\" <> '[Other]' AND \"Name\" <> '[str x]'",
         {},
         {},
         {},
         false,
         2},
    };
}

// Fixture with a server connection, a current user and the BPeople table, whose three rows are
// chosen so that the row counts in the table of cases tell right from wrong statements.
class BracketTest : public TDBTest
{
  protected:
    TScopedSeam<TvqFoundationSeam> Foundation{FoundationSeam()};
    void SetUp() override
    {
        TDBTest::SetUp();
        ConnectToTestDatabase();
        // The current user is 7, which is also the ID of the O'Brien row, so [CurrentUser] finds
        // exactly that row.
        SetAuthorID(7);
        // The lists' rows through the database object.
        FoundationSeam().RowSource = [](const QString &aSQL) {
            // The database object is asked for at each call and not captured, so the function does
            // not hold on to a connection.
            QList<QVariantList> rows;
            for (const QVector<QVariant> &r : DBObject()->Connection()->Query(aSQL).Rows)
                rows << QVariantList(r.begin(), r.end());
            return rows;
        };
        auto side = SideConnection();
        // The table is made anew for each test, so neither old rows nor an old column layout can
        // carry over.
        side->Exec(
            QStringLiteral("CREATE OR REPLACE TABLE \"BPeople\" (\"ID\" INT PRIMARY KEY, \"Name\" "
                           "VARCHAR(40), \"Notes\" VARCHAR(200), \"Amount\" DECIMAL(10,2), \"Born\" DATE, "
                           "\"Active\" TINYINT(1))"));
        // The values sit on both sides of the limits used in the cases: of 20.00, 12.75 and 1.00
        // two are above 12.5, and of the three birth dates two are not after 2020-06-30. The note
        // with backslashes is bound, so it is stored exactly as the case types it.
        side->Exec(
            QStringLiteral("INSERT INTO \"BPeople\" VALUES (7, 'O''Brien', 'Jones', 20.00, '1990-01-01', 1), "
                           "(8, 'Smith', :Notes, 12.75, '2000-05-05', 1), (9, 'x', '[Other]', 1.00, "
                           "'2021-01-01', 0)"),
            {{QStringLiteral("Notes"),
              QStringLiteral("C:\\tmp\\ \u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c")}});
    }
    void TearDown() override
    {
        // The runners capture the test object or its locals, which are gone after the test, so
        // none may stay installed.
        InputFormModalRunner() = nullptr;
        TDBTest::TearDown();
    }
    // Runs the statement and returns only the number of rows. The values are first written into
    // the text by the connection's own binding; with no parameters the text has to be complete
    // already.
    int RowsOf(const QString &aSQL, const TEngineParams &aParams)
    {
        const QString bound = DBObject()->Connection()->BindParams(aSQL, aParams);
        return int(DBObject()->Connection()->Query(bound).Rows.size());
    }
};

// Each case is checked twice: the returned parts against the table, and then both forms of the
// statement, with bound values and with literals, against the server.
TEST_F(BracketTest, TheLanguageFillsEveryCaseAndTheServerRunsTheResult)
{
    for (const TCase &c : Cases()) {
        SCOPED_TRACE(c.Name);
        // The last argument is the ID that [CurrentUser] stands for, passed in directly and equal
        // to the fixture's user.
        const TvqBracketFill fill = FillBracketPlaceholders(
            c.Text, FormReplaceOrder, [&c](const TvqBracketInput &aIn) { return Lookup(c.Typed, aIn); }, 7);
        EXPECT_EQ(fill.SQLStr, c.SQL) << fill.SQLStr.toStdString();
        EXPECT_EQ(fill.Params, c.Params);
        EXPECT_EQ(fill.Names, c.Names);
        EXPECT_EQ(fill.Values, c.Values);
        EXPECT_EQ(!fill.Error.isEmpty(), c.Refused) << fill.Error.toStdString();
        // A filled statement may be read for placeholders again, so nothing a user typed may still
        // look like one. A refused fill is left out because its statement is not finished.
        if (!c.Refused) {
            EXPECT_TRUE(FindBracketPlaceholders(fill.SQLStrWithLiterals).isEmpty())
                << "typed text never reads as a placeholder again: " << fill.SQLStrWithLiterals.toStdString();
        }
        if (c.RowsFound >= 0) {
            EXPECT_EQ(RowsOf(fill.SQLStr, fill.Params), c.RowsFound);
            // The text-only form finds the same rows.
            EXPECT_EQ(RowsOf(fill.SQLStrWithLiterals, {}), c.RowsFound)
                << fill.SQLStrWithLiterals.toStdString();
        }
    }
}

// Only parses text, so it needs no fixture and no server. Ten placeholders come down to seven
// inputs: one repeats a key, one has no resource, and one follows a refused Types list.
TEST(BracketInputs, OnePerPoolAndKeyInTheBuildOrderAndTypesNeedFieldAndTable)
{
    // "Customer Name" and "Customer, Name." both give the key CustomerName, since blanks and
    // punctuation drop out, and so they share one input.
    const QList<TvqBracketInput> in = BracketInputs(
        QStringLiteral(
            "[STR Customer Name] [STR Customer, Name.] [NUM Qty] [MaxDate] [MinDate] [BOOL] [LUSTR] "
            "[LUTypes Kind] [LUTypes Kind, People] [LUStatus Sales]"),
        FormBuildOrder);
    QStringList keys;
    // The exclamation mark makes an input with an error visible in the list of keys.
    for (const TvqBracketInput &i : in)
        keys << i.Key + (i.Error.isEmpty() ? QString() : QStringLiteral("!"));
    // The Types list without a table is refused and no further Types list is built; a text list
    // without a resource gets no control.
    EXPECT_EQ(keys, (QStringList{"SalesStatus", "Kind!", "MinDate", "MaxDate", "CustomerName", "Qty",
                                 "TrueOrFalse"}));
    EXPECT_EQ(in[1].Error, TypesFormatMessage);
}

// Adds the search form itself. The tests put a runner in place of the modal loop and act on the
// form's controls from inside it.
class SearchFormTest : public BracketTest
{
  protected:
    // There is one form for the whole process, and its inputs remain after Execute until the next
    // statement that builds its own.
    TvqWHERESQLParsingForm *Form() { return TvqWHERESQLParsingForm::Global(); }
    // Counts how often the runner was called, which is how often the window would have opened.
    // Each test starts at zero because it gets a new fixture object.
    int Shown = 0;
};

TEST_F(SearchFormTest, RunSearchFillsTheStatementAndTheQueryRunsIt)
{
    // Connects the query to the form: with this set, RefreshData asks for the values of a
    // statement with placeholders. Tests that call Execute on the form directly do not need it.
    DataSeam().SearchForm = ShowSearchForm;
    InputFormModalRunner() = [this](QDialog &aDialog) {
        ++Shown;
        EXPECT_EQ(aDialog.windowTitle(), QStringLiteral("Database Search Form"));
        auto *edit = qobject_cast<QLineEdit *>(Form()->InputByKey(QStringLiteral("CustomerName")));
        EXPECT_NE(edit, nullptr);
        // The check above does not stop the runner, so a missing control is skipped here instead
        // of crashing.
        if (edit)
            edit->setText(QStringLiteral("O'Brien"));
        Form()->SearchButton->click();
        return aDialog.result();
    };
    TvqQuery q;
    // Only the customer name needs a control, as the current user is filled in without asking.
    // Both conditions meet in row 7, so one record is expected.
    q.RefreshData(Select + "\"Name\" = [STR Customer Name] AND \"ID\" = [CurrentUser]");
    EXPECT_EQ(Shown, 1);
    ASSERT_TRUE(q.Active()) << LoggedErrors.join(u'\n').toStdString();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.LatestParamsNames, (QStringList{"Text Search", "for Current User"}));
    EXPECT_TRUE(LoggedErrors.isEmpty());
}

// Cancelling leaves the query closed but is not a failure: nothing is logged and no message
// appears.
TEST_F(SearchFormTest, ACancelIsAQuietCancel)
{
    DataSeam().SearchForm = ShowSearchForm;
    InputFormModalRunner() = [this](QDialog &aDialog) {
        ++Shown;
        aDialog.reject(); // the window's close button
        return int(QDialog::Rejected);
    };
    TvqQuery q;
    q.RefreshData(Select + "\"Name\" = [STR Name]");
    EXPECT_EQ(Shown, 1);
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty());
    // Called directly, the form reports a cancel as an empty statement. The count of windows is
    // checked before this, since this call opens the form once more.
    EXPECT_EQ(Form()->Execute(Select + "\"Name\" = [STR Name]", QStringLiteral("t")), QString());
}

// The window opens only if there is something to enter, and a new statement clears away the inputs
// of the one before.
TEST_F(SearchFormTest, NoWindowWithoutInputsAndNoOldInputsLeftOver)
{
    InputFormModalRunner() = [this](QDialog &aDialog) {
        ++Shown;
        Form()->SearchButton->click();
        return aDialog.result();
    };
    // Execute returns the statement with three blanks added, which is why the expected texts end
    // in them.
    EXPECT_EQ(Form()->Execute(QStringLiteral("SELECT [CurrentUser]"), QString()),
              QStringLiteral("SELECT 7   "));
    EXPECT_EQ(Form()->Execute(QStringLiteral("SELECT '[Other]'"), QString()),
              QStringLiteral("SELECT '[Other]'   "));
    EXPECT_EQ(Shown, 0);

    // The runner clicks without choosing, so this also fixes the preset of a True/False choice as
    // true.
    EXPECT_EQ(Form()->Execute(QStringLiteral("SELECT [BOOL Paid]"), QString()),
              QStringLiteral("SELECT true   "));
    EXPECT_NE(Form()->InputByKey(QStringLiteral("Paid")), nullptr);
    // An empty text outside a literal becomes '' with a blank on either side. Execute returns
    // plain text without parameters, so the value appears as a literal and not as a bound name.
    EXPECT_EQ(Form()->Execute(QStringLiteral("SELECT [STR Who]"), QString()),
              QStringLiteral("SELECT  ''    "));
    EXPECT_EQ(Form()->InputByKey(QStringLiteral("Paid")), nullptr)
        << "the True/False choice of the last statement";
    EXPECT_EQ(Form()->ControlsHeight, 180);
    // Only the BOOL and STR statements opened the window; the two before them were filled without
    // it.
    EXPECT_EQ(Shown, 2);
}

// A refused number must leave the dialog open with its controls intact, so that the user can
// correct the entry and search again.
TEST_F(SearchFormTest, ANumberThatIsNoneIsRefusedAndTheWindowStays)
{
    int clicks = 0;
    InputFormModalRunner() = [&](QDialog &aDialog) {
        auto *edit = qobject_cast<QLineEdit *>(Form()->InputByKey(QStringLiteral("Qty")));
        edit->setText(QStringLiteral("12a"));
        // This click is refused: the message appears at once, and SearchCompleted stays false.
        Form()->SearchButton->click();
        ++clicks;
        EXPECT_FALSE(Form()->SearchCompleted);
        // The same control is used again, which works only because a refusal does not rebuild the
        // inputs.
        edit->setText(QStringLiteral("3"));
        Form()->SearchButton->click();
        ++clicks;
        return aDialog.result();
    };
    EXPECT_EQ(Form()->Execute(QStringLiteral("SELECT [NUM Qty]"), QString()), QStringLiteral("SELECT 3   "));
    // Two clicks in all show that the runner ran once, so the correction happened in the same
    // window.
    EXPECT_EQ(clicks, 2);
    // One message for two clicks: the corrected number raised none.
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message).first().contains(QLatin1String("\"12a\" is not a number")));
}

// The name after LUStatus chooses the rows of the Status table that the list offers. It is passed
// to the list's statement as a value, so its characters have no effect on the statement.
TEST_F(SearchFormTest, StatusAndTypesListsBindTheirArguments)
{
    auto side = SideConnection();
    // The IDs are fixed, so rows left by an aborted run would make the insert below fail.
    side->Exec(QStringLiteral("DELETE FROM \"Status\" WHERE \"ID\" IN (9101, 9102)"));
    side->Exec(QStringLiteral("INSERT INTO \"Status\" (\"ID\", \"Name\", \"LinkTable\") VALUES "
                              "(9101, 'Open', 'O''Brien'), (9102, 'Shut', 'Other')"));
    InputFormModalRunner() = [this](QDialog &aDialog) {
        // Nothing is picked in the list here, so the 9101 expected below comes from the list's own
        // preselection.
        Form()->SearchButton->click();
        return aDialog.result();
    };
    // A quote in the table name neither breaks the list's statement nor widens it.
    EXPECT_EQ(Form()->Execute(QStringLiteral("SELECT [LUStatus O'Brien]"), QString()),
              QStringLiteral("SELECT 9101   "));
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
    // Everything after LUStatus is taken as a table name, and no row has that one, so the list is
    // empty and gives -1. If the text became part of the condition, its OR would match other rows
    // and an ID such as 9101 could come back.
    EXPECT_EQ(Form()->Execute(QStringLiteral("SELECT [LUStatus x') OR ('1'='1]"), QString()),
              QStringLiteral("SELECT -1   "));
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
    side->Exec(QStringLiteral("DELETE FROM \"Status\" WHERE \"ID\" IN (9101, 9102)"));
}

} // namespace
