// The data grid over a real result: columns by type, footer and group summaries, the colour
// column, the current row kept in step both ways, the stored layout (round trip, a renamed
// column, a failed save), the quick filter, hostile cells and the exports read back.
#include "data/db_fixture.h"
#include "tests/support/ServerFixture.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "forms/uForms.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sorted by ID, so an ungrouped, unsorted grid shows ID n at row n - 1, which the row numbers in
// the tests rely on. Nine columns come back; Amount is the fourth, hence column D in the
// spreadsheet test.
const QString Rows = QStringLiteral("SELECT \"ID\", \"Customer\", \"Code\", \"Amount\", \"Qty\", \"Made\", "
                                    "\"Notes\", \"ColourID\", \"SQLStr\" "
                                    "FROM \"GRows\" ORDER BY \"ID\"");

// Fixture for the tests that need the database: a four-row table, an empty layout row 9001 and a
// shown grid. Tests written with plain TEST use OutsideRows or no data at all.
class GridTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        ConnectToTestDatabase();
        auto side = SideConnection();
        // Replacing the table gives each test the same rows, even after a test that updates one of
        // them.
        side->Exec(QStringLiteral(
            "CREATE OR REPLACE TABLE \"GRows\" (\"ID\" INT PRIMARY KEY, \"Customer\" VARCHAR(40), \"Code\" "
            "VARCHAR(10), \"Amount\" DECIMAL(12,2), \"Qty\" DOUBLE, \"Made\" DATETIME, \"Notes\" LONGTEXT, "
            "\"ColourID\" INT, \"SQLStr\" LONGTEXT)"));
        // The values are picked for the sums and edge cases checked later. Amount adds up to 10.50
        // + 20.25 + 5.00 = 35.75 with one NULL, and Qty to 8. ColourID covers above zero, zero and
        // NULL. The very long note and the customer made of markup, quotes, a backslash and a
        // non-Latin letter are bound as parameters, so they reach the table unchanged.
        side->Exec(
            QStringLiteral("INSERT INTO \"GRows\" VALUES "
                           "(1, 'O''Brien', 'A1', 10.50, 1.5, '2024-01-02 10:00:00', 'first', 3, NULL), "
                           "(2, 'O''Brien', 'A2', 20.25, 2, '2024-01-03 00:00:00', 'second', 0, 'SELECT 1'), "
                           "(3, 'Smith', 'B1', 5.00, 0.5, NULL, :Long, NULL, NULL), "
                           "(4, :Hostile, 'C1', NULL, 4, NULL, 'x', 2, NULL)"),
            {{QStringLiteral("Long"), QString(100000, u'w')},
             {QStringLiteral("Hostile"), QStringLiteral("<b>&\"\u65e5\\'</b>")}});
        // Deleted and inserted anew, because a test may have stored a layout in this row and the
        // next grid using it would start from that.
        side->Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9001"));
        side->Exec(
            QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\") VALUES (9001, 'GridLayout')"));
        // Taken after connecting and before the grid exists, so Timed() returns just the messages
        // that come from here on.
        TimedBefore = int(Told(TvqDialogKind::TimedMessage).size());
        Grid = std::make_unique<TvqDataGrid>(nullptr);
        Grid->resize(900, 500);
        Grid->show();
    }
    void TearDown() override
    {
        // The grid goes before the base class tears down what it set up, since the grid may still
        // use it.
        Grid.reset();
        TDBTest::TearDown();
    }
    // Reads the layout through the side connection, so it shows what really reached the table and
    // not what the grid holds in memory. If the row is gone, value(0) falls back to an empty value
    // and the result is an empty string.
    QString Stored()
    {
        return SideConnection()
            ->Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = 9001"))
            .Rows.value(0)
            .value(0)
            .toString();
    }
    // aRow counts rows as shown, after sorting and filtering, and with group headers and footers
    // included. The column is looked up by field name, so it does not depend on where the column
    // stands.
    QString Display(int aRow, const QString &aField)
    {
        return Grid->ViewModel()->index(aRow, Grid->ColumnIndex(aField)).data().toString();
    }

    // The timed messages since the connection's own.
    QStringList Timed() const { return Told(TvqDialogKind::TimedMessage).mid(TimedBefore); }

    std::unique_ptr<TvqDataGrid> Grid;
    // How many timed messages had been told by the end of the set-up; Timed() skips that many.
    int TimedBefore = 0;
};

TEST(GridColumns, EachFieldTypeGetsItsColumn)
{
    struct TRow
    {
        const char *Field;
        TFieldType Type;
        int Size;
        TvqColumnKind Kind;
        int Width;
        bool Hidden;
        TvqSummaryKind Summary;
    };
    // Neighbouring rows differ in one thing to pin down a rule. Text of size 24 gets width 75,
    // while size 25 gets 150. "ID" becomes the counted ID column but "id" does not, so the name is
    // matched by case. Notes and ViewScript share type and size, so only the name can make the
    // second an SQL memo.
    const TRow rows[] = {
        {"Name", ftString, 40, TvqColumnKind::Text, 150, false, TvqSummaryKind::None},
        {"Code", ftString, 24, TvqColumnKind::Text, 75, false, TvqSummaryKind::None},
        {"Code25", ftFixedChar, 25, TvqColumnKind::Text, 150, false, TvqSummaryKind::None},
        {"ID", ftInteger, 0, TvqColumnKind::ID, 55, false, TvqSummaryKind::Count},
        {"id", ftInteger, 0, TvqColumnKind::Other, 75, false, TvqSummaryKind::None},
        {"ColourID", ftInteger, 0, TvqColumnKind::Colour, 55, true, TvqSummaryKind::None},
        {"Color", ftInteger, 0, TvqColumnKind::Colour, 55, true, TvqSummaryKind::None},
        {"Qty", ftFloat, 0, TvqColumnKind::Float, 90, false, TvqSummaryKind::Sum},
        {"Amount", ftBCD, 0, TvqColumnKind::Money, 90, false, TvqSummaryKind::Sum},
        {"Made", ftDateTime, 0, TvqColumnKind::DateTime, 85, false, TvqSummaryKind::None},
        {"Notes", ftMemo, 0, TvqColumnKind::Memo, 200, false, TvqSummaryKind::None},
        {"ViewScript", ftMemo, 0, TvqColumnKind::SQLMemo, 200, false, TvqSummaryKind::None},
    };
    for (const TRow &r : rows) {
        // Names the field in the failure message, as the checks below are the same for every row
        // of the table.
        SCOPED_TRACE(r.Field);
        const TvqGridColumn c = ColumnForField(QString::fromLatin1(r.Field), r.Type, r.Size,
                                               QStringLiteral("#,##0.##"), QStringLiteral("#,##0.00"));
        EXPECT_EQ(c.Kind, r.Kind);
        EXPECT_EQ(c.Width, r.Width);
        EXPECT_EQ(c.Hidden, r.Hidden);
        EXPECT_EQ(c.Summary, r.Summary);
    }
}

// Rows of an ID and a money column (kept as decimal text, as the server sends it) in a dataset the
// grid did not open.
std::unique_ptr<TMemDataSet> OutsideRows(const QStringList &aAmounts)
{
    TEngineResult r;
    r.Columns.resize(2);
    r.Columns[0].Name = QStringLiteral("ID");
    r.Columns[0].Type = TEngineType::Integer;
    r.Columns[1].Name = QStringLiteral("Amount");
    r.Columns[1].Type = TEngineType::BCD;
    // IDs run from 1. A null string becomes a null value, whereas an empty string that is not null
    // stays a value, so callers can test the two apart.
    for (int i = 0; i < aAmounts.size(); ++i)
        r.Rows.append({i + 1, aAmounts[i].isNull() ? QVariant() : QVariant(aAmounts[i])});
    auto data = std::make_unique<TMemDataSet>();
    data->LoadFromResult(std::move(r));
    // The caller owns the dataset and the grid gets only a bare pointer. The tests therefore
    // declare it before the grid, so that it is destroyed after it.
    return data;
}

TEST(GridFooter, SumsDecimalTextAsTheGeneralReadingDoes)
{
    // Plain decimals take a quick way; whatever else the text holds takes the general one.
    const QStringList amounts = {QStringLiteral("10.50"),
                                 QStringLiteral("-0.10"),
                                 QString(),
                                 QString(QStringLiteral("")),
                                 QStringLiteral("12345678901234.56"),
                                 QStringLiteral("0.1"),
                                 QStringLiteral("1e3"),
                                 QStringLiteral(" 7"),
                                 QStringLiteral("+3"),
                                 QStringLiteral("abc"),
                                 QStringLiteral("1.2.3"),
                                 QStringLiteral("-"),
                                 QString(60, u'9') + QStringLiteral(".5")};
    double expected = 0;
    for (const QString &a : amounts)
        expected += a.toDouble();
    const auto data = OutsideRows(amounts);
    TvqDataGrid grid(nullptr);
    grid.Model()->SetDataSet(data.get());
    grid.CreateColumns();
    const int amount = grid.ColumnIndex(QStringLiteral("Amount"));
    EXPECT_EQ(grid.ViewModel()->FooterValue(amount), expected);
    // The count covers every row, also those whose amount is null or unreadable: 13 for this list.
    EXPECT_EQ(grid.ViewModel()->FooterText(grid.ColumnIndex(QStringLiteral("ID"))),
              QString::number(amounts.size()));
}

TEST(GridOutsideDataSet, TheNavigatorAndTheCurrentRowFollowIt)
{
    const auto data = OutsideRows({QStringLiteral("1.00"), QStringLiteral("2.00"), QStringLiteral("3.00")});
    TvqDataGrid grid(nullptr);
    grid.SetCaption(QStringLiteral("Orders"));
    grid.Model()->SetDataSet(data.get());
    grid.CreateColumns();
    auto *info = grid.Navigator()->findChild<QLabel *>(QStringLiteral("NavigatorInfo"));
    // Fatal for this test, since the label is dereferenced in the lines that follow.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text(), QStringLiteral("Orders 1 of 3"));
    // From the view to the dataset: view rows count from 0 and RecNo from 1, so row 2 is record 3.
    grid.GridView()->setCurrentIndex(grid.ViewModel()->index(2, 0));
    EXPECT_EQ(data->RecNo(), 3);
    EXPECT_EQ(info->text(), QStringLiteral("Orders 3 of 3"));
    EXPECT_EQ(grid.GetID(), 3);
    // The other way round: moving the dataset must move the view's current row and the navigator
    // text.
    data->First();
    EXPECT_EQ(grid.GridView()->currentIndex().row(), 0);
    EXPECT_EQ(info->text(), QStringLiteral("Orders 1 of 3"));
}

TEST(GridOutsideDataSet, ColumnsFittedWhileEmptyGrowForTheRowsAddedSince)
{
    // As a grid opened empty shows the records then made in their edit windows.
    const auto data = OutsideRows({});
    TvqDataGrid grid(nullptr);
    grid.resize(600, 300);
    grid.show();
    grid.Model()->SetDataSet(data.get());
    grid.CreateColumns();
    const int id = grid.ColumnIndex(QStringLiteral("ID"));
    const int amount = grid.ColumnIndex(QStringLiteral("Amount"));
    // Set before any row is added, so a later refit that ignored the user's choice would show up
    // in the last check.
    grid.GridView()->setColumnWidth(amount, 222); // the user's width stays the user's
    // Ten-digit IDs, chosen to need far more room than a column fitted to no rows. Amount is left
    // unset in both records.
    for (const int value : {1234567890, 1234567891}) {
        data->Append();
        data->FieldByName(QStringLiteral("ID"))->SetAsInteger(value);
        data->Post();
    }
    ASSERT_EQ(grid.ViewModel()->rowCount(), 2);
    // Measured in the grid's own font and on the text it displays, so the check holds whatever
    // font the machine has.
    const QFontMetrics shown(grid.GridView()->font());
    EXPECT_GT(grid.GridView()->columnWidth(id),
              shown.horizontalAdvance(grid.ViewModel()->index(0, id).data().toString()))
        << "an ID added after the grid opened shows whole";
    EXPECT_EQ(grid.GridView()->columnWidth(amount), 222);
}

TEST(GridLooks, TheFontIsTheMainWindowsOneSizeUpOnceThereIsOne)
{
    QWidget main;
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPointSize(11);
    main.setFont(f);
    // The main form is set only while the grid is constructed, which shows that the font is picked
    // up in the constructor. It is cleared straight away because it points at a widget on this
    // function's stack.
    SetApplicationMainForm(&main);
    TvqDataGrid grid(nullptr);
    SetApplicationMainForm(nullptr);
    // One point above the main window's 11.
    EXPECT_EQ(grid.GridStyles()->FontSize, 12);
    EXPECT_EQ(grid.GridStyles()->FontName, main.font().family());
}

TEST(GridFooter, ABigResultShowsItsSumsJustAfterItsRows)
{
    QStringList amounts;
    // 0.25 is exact in binary, so 30000 of them add up to exactly 7500 with no rounding to allow
    // for.
    for (int i = 0; i < 30000; ++i)
        amounts << QStringLiteral("0.25");
    const auto data = OutsideRows(amounts);
    TvqDataGrid grid(nullptr);
    grid.resize(600, 300);
    grid.show();
    grid.Model()->SetDataSet(data.get());
    grid.CreateColumns();
    // Painting the strip asks for the sums, which for a result this big may not be ready when the
    // paint returns.
    grid.FooterStrip()->grab();
    // Runs the event loop until the sums are ready, for five seconds at most. Reading the text
    // without this wait could catch it unfinished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.ViewModel()->FooterReady(); }, 5000));
    EXPECT_EQ(grid.ViewModel()->FooterText(grid.ColumnIndex(QStringLiteral("Amount"))),
              QStringLiteral("7,500.00"));
}

TEST_F(GridTest, ShowsTheResultWithFootersGroupsAndTheColourColumn)
{
    // Attached before the statement is opened, so both models are watched through loading,
    // grouping, expanding and sorting. In fatal mode a broken model rule stops the run at the step
    // that caused it.
    QAbstractItemModelTester t1(Grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(Grid->ViewModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Grid->SetSQLStr(Rows);
    // The logged errors are printed on failure, as a statement that did not open would otherwise
    // show only as a wrong row count.
    ASSERT_EQ(Grid->ViewModel()->rowCount(), 4) << LoggedErrors.join(u'\n').toStdString();
    EXPECT_EQ(Grid->FieldList.size(), 9);
    EXPECT_EQ(Grid->ColorColumnName, QStringLiteral("ColourID"));
    EXPECT_FALSE(Grid->ColumnVisible(QStringLiteral("ColourID")));
    EXPECT_EQ(Grid->GridView()->columnWidth(Grid->ColumnIndex(QStringLiteral("Customer"))), 150);
    EXPECT_EQ(Display(0, QStringLiteral("Amount")), QStringLiteral("10.50"));
    EXPECT_EQ(Display(0, QStringLiteral("Made")), QStringLiteral("02/01/2024 10:00"));
    // Values and captions show whole: a column is never narrower than what it shows.
    const QFontMetrics shown(Grid->GridView()->font());
    EXPECT_GT(Grid->GridView()->columnWidth(Grid->ColumnIndex(QStringLiteral("Made"))),
              shown.horizontalAdvance(QStringLiteral("02/01/2024 10:00")));

    // Footer: a count under ID, sums under the numbers.
    TvqGridViewModel *vm = Grid->ViewModel();
    EXPECT_EQ(vm->FooterText(Grid->ColumnIndex(QStringLiteral("ID"))), QStringLiteral("4"));
    // 10.50 + 20.25 + 5.00; the NULL amount of row 4 adds nothing.
    EXPECT_EQ(vm->FooterText(Grid->ColumnIndex(QStringLiteral("Amount"))), QStringLiteral("35.75"));
    EXPECT_EQ(vm->FooterText(Grid->ColumnIndex(QStringLiteral("Qty"))), QStringLiteral("8"));
    // A column without a summary has an empty footer.
    EXPECT_EQ(vm->FooterText(Grid->ColumnIndex(QStringLiteral("Customer"))), QString());

    // Rows coloured from the hidden column, where it is above 0.
    const int amount = Grid->ColumnIndex(QStringLiteral("Amount"));
    // The colour is read on the Amount cell, which shows that the hidden column colours cells
    // other than its own.
    EXPECT_EQ(vm->index(0, amount).data(Qt::BackgroundRole).value<QColor>(),
              TvqFrameworkFunctions::FrameworkColor(3));
    // ColourID is 0 here, so the row keeps the colour it would have without a colour column.
    EXPECT_EQ(vm->index(1, amount).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xDC, 0xC0));

    // Grouped: one header per customer with its sums, rows and a footer when expanded.
    Grid->GroupBy({QStringLiteral("Customer")});
    ASSERT_EQ(vm->rowCount(), 3) << "groups start collapsed";
    // The groups are sorted by customer: '<' comes before 'O' and 'O' before 'S', which puts
    // O'Brien at row 1. The number in brackets is the group's row count.
    EXPECT_EQ(vm->index(1, 0).data(TvqGridViewModel::GroupCaptionRole).toString(),
              QStringLiteral("Customer: O'Brien  (2)"));
    // A collapsed header carries the group's own sums under their columns: 10.50 + 20.25.
    EXPECT_EQ(vm->index(1, amount).data().toString(), QStringLiteral("30.75"));
    EXPECT_EQ(vm->index(1, Grid->ColumnIndex(QStringLiteral("ID"))).data().toString(), QStringLiteral("2"));
    Grid->ExpandCollapseClick();
    // Three groups with a header and a footer each, plus the four data rows, make ten.
    ASSERT_EQ(vm->rowCount(), 3 * 2 + 4);
    // '<' sorts first: its group is rows 0-2, O'Brien's header 3, rows 4-5, footer 6.
    EXPECT_EQ(vm->RowKind(0), TvqGridViewModel::rkGroupHeader);
    EXPECT_EQ(vm->RowKind(6), TvqGridViewModel::rkGroupFooter);
    EXPECT_EQ(vm->index(6, amount).data().toString(), QStringLiteral("30.75"));
    Grid->ShowHideFootersClick();
    // Only the group footers go, leaving three headers and four rows. The grid's own footer still
    // gives the full sum.
    EXPECT_EQ(vm->rowCount(), 3 + 4);
    EXPECT_EQ(vm->FooterText(amount), QStringLiteral("35.75"));

    // Sorting inside groups, and back.
    Grid->SortBy(QStringLiteral("Amount"), Qt::DescendingOrder);
    // With group footers hidden, the first group takes rows 0 and 1 and O'Brien's header row 2.
    // Row 3 is then his largest amount, 20.25, which is ID 2.
    EXPECT_EQ(Display(3, QStringLiteral("ID")), QStringLiteral("2"));
    // An empty list removes the grouping, so the row numbers below count plain data rows again.
    Grid->GroupBy({});
    Grid->SortBy(QStringLiteral("Customer"), Qt::AscendingOrder);
    EXPECT_EQ(Display(0, QStringLiteral("ID")), QStringLiteral("4")) << "'<' sorts before letters";
}

TEST_F(GridTest, TheCurrentRowFollowsBothWaysAndTheSameStatementOnlyRereads)
{
    Grid->SetSQLStr(Rows);
    Grid->SortBy(QStringLiteral("ID"), Qt::DescendingOrder);
    // Sorted downwards the view shows IDs 4, 3, 2, 1, so row 0 is ID 4. GetID must follow the row
    // shown and not the dataset's first record.
    Grid->GridView()->setCurrentIndex(Grid->ViewModel()->index(0, 1));
    EXPECT_EQ(Grid->GetID(), 4);
    Grid->SetID(2);
    EXPECT_EQ(Grid->GridView()->currentIndex().row(), 2);
    // The dataset keeps its own order, by ID upwards. Its first record is ID 1, which the view
    // shows last, at row 3.
    Grid->Q()->First();
    EXPECT_EQ(Grid->GridView()->currentIndex().row(), 3);

    // Hidden by hand so that a rebuild of the columns would be noticed: it would bring Code back.
    Grid->SetColumnVisible(QStringLiteral("Code"), false);
    Grid->SetSQLStr(Rows);
    EXPECT_FALSE(Grid->ColumnVisible(QStringLiteral("Code"))) << "the same statement keeps the columns";
    // This text is not taken as a statement: the grid is left with an empty SQLStr and a closed
    // dataset, not with the earlier rows.
    Grid->SetSQLStr(QStringLiteral("select 1"));
    EXPECT_TRUE(Grid->SQLStr().isEmpty());
    EXPECT_FALSE(Grid->Q()->Active());
}

TEST_F(GridTest, TheLayoutRoundTripsThroughItsRow)
{
    // The save ID is given before the statement, here and in the second grid, so that it is known
    // by the time the columns are made.
    Grid->SetSaveID(9001);
    Grid->SetSQLStr(Rows);
    QHeaderView *h = Grid->GridView()->horizontalHeader();
    // moveSection takes positions on screen, while ColumnIndex gives the model's column, so the
    // column is translated first.
    h->moveSection(h->visualIndex(Grid->ColumnIndex(QStringLiteral("Amount"))), 0);
    Grid->GridView()->setColumnWidth(Grid->ColumnIndex(QStringLiteral("Customer")), 222);
    Grid->SetColumnVisible(QStringLiteral("Notes"), false);
    Grid->SortBy(QStringLiteral("Qty"), Qt::DescendingOrder);
    Grid->GroupBy({QStringLiteral("Customer")});
    QFont f = Grid->GridStyles()->Font();
    f.setPointSize(13);
    Grid->ApplyFont(f);
    Grid->SaveSettings();
    // Exactly one message, so nothing before the save may have complained either.
    EXPECT_EQ(Timed(), QStringList{QStringLiteral("Done")});
    const QString text = Stored();
    // Pins the stored form of the font block, whose lines end in a bare carriage return. A change
    // to it would affect layouts already saved.
    EXPECT_TRUE(text.contains(QStringLiteral("\r[FontProperties] \rName=") + f.family() +
                              QStringLiteral("\rSize=13\r\r")))
        << text.toStdString();

    // A fresh grid shares nothing with the first one in memory, so what it shows below must have
    // come from the stored row.
    auto again = std::make_unique<TvqDataGrid>(nullptr);
    again->SetSaveID(9001);
    again->SetSQLStr(Rows);
    QHeaderView *h2 = again->GridView()->horizontalHeader();
    EXPECT_EQ(h2->logicalIndex(0), again->ColumnIndex(QStringLiteral("Amount")));
    EXPECT_EQ(again->GridView()->columnWidth(again->ColumnIndex(QStringLiteral("Customer"))), 222);
    EXPECT_FALSE(again->ColumnVisible(QStringLiteral("Notes")));
    // value(0) gives a default pair if no sort was restored, so a failure shows as a wrong value
    // and not as a crash.
    EXPECT_EQ(again->ViewModel()->Sort().value(0).first, again->ColumnIndex(QStringLiteral("Qty")));
    EXPECT_EQ(again->ViewModel()->Sort().value(0).second, Qt::DescendingOrder);
    EXPECT_EQ(again->GroupedBy(), QStringList{QStringLiteral("Customer")});
    EXPECT_EQ(again->GridStyles()->FontSize, 13);
}

TEST_F(GridTest, ALayoutNamingAGoneColumnKeepsTheRestAndTheStoredText)
{
    // "Renamed" is not a column of the result, and it stands first among the columns and the
    // groups and alone in the sort. The loader has to skip it in each list and still apply what
    // follows. The font has a size but no name.
    const QString layout = QStringLiteral(
        "[GridView]\r\nColumnCount=3\r\nColumn0=Renamed\r\nWidth0=300\r\nVisible0=1\r\nColumn1=Qty\r\nWidth1="
        "123\r\nVisible1=1\r\nColumn2=Code\r\nWidth2=10\r\nVisible2=0\r\nSortCount=1\r\nSort0=Renamed\r\n"
        "GroupCount=2\r\nGroup0=Renamed\r\nGroup1=Code\r\n\r[FontProperties] \rName=\rSize=11\r\r");
    SideConnection()->Exec(
        QStringLiteral("UPDATE \"Resources\" SET \"ObjectProperties\" = :T WHERE \"ID\" = 9001"),
        {{QStringLiteral("T"), layout}});
    Grid->SetSaveID(9001);
    Grid->SetSQLStr(Rows);
    // Counted on the underlying model, because the layout groups by Code and the view would count
    // group headers.
    ASSERT_EQ(Grid->Model()->rowCount(), 4);
    // Qty is stored second but moves to the front, as the unknown column before it takes up no
    // place.
    EXPECT_EQ(Grid->GridView()->horizontalHeader()->logicalIndex(0),
              Grid->ColumnIndex(QStringLiteral("Qty")));
    EXPECT_EQ(Grid->GridView()->columnWidth(Grid->ColumnIndex(QStringLiteral("Qty"))), 123);
    EXPECT_FALSE(Grid->ColumnVisible(QStringLiteral("Code")));
    // The only stored sort column is unknown, so nothing is sorted. The grouping below loses its
    // first name and keeps Code.
    EXPECT_TRUE(Grid->ViewModel()->Sort().isEmpty());
    EXPECT_EQ(Grid->GroupedBy(), QStringList{QStringLiteral("Code")});
    EXPECT_EQ(Grid->GridStyles()->FontSize, 11);
    // Compared in full: opening a grid with a partly unusable layout must not write the reduced
    // one back.
    EXPECT_EQ(Stored(), layout) << "the user's layout is not destroyed";
}

TEST_F(GridTest, ASaveThatFailsSaysWhatFailedAndAGridWithoutRowSavesNothing)
{
    Grid->SetSQLStr(Rows);
    Grid->SaveSettings();
    EXPECT_TRUE(Timed().isEmpty()) << "SaveID 0 saves nothing";
    // No Resources row has this ID, so the save has nothing to update and must say so, naming the
    // ID.
    Grid->SetSaveID(987654);
    Grid->SaveSettings();
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(Timed().size(), 1);
    EXPECT_EQ(Timed().first(),
              QStringLiteral("The grid settings were not saved: there is no Resources row 987654"));
}

TEST_F(GridTest, TheQuickFilterTakesQuotesAndWildcardsAsText)
{
    Grid->SetSQLStr(Rows);
    TvqGridFilterPanel *p = Grid->FilterEditPanel();
    ASSERT_NE(p, nullptr);
    // Each typed text is paired with the rows expected. "o'b" finds both O'Brien rows whatever the
    // case. "%" finds none, since no cell holds that character; as a wildcard it would match them
    // all. The letter with a backslash and a quote finds row 4, and the empty text brings all four
    // back.
    for (const auto &[typed, rows] : QList<QPair<QString, int>>{{QStringLiteral("o'b"), 2},
                                                                {QStringLiteral("%"), 0},
                                                                {QStringLiteral("\u65e5\\'"), 1},
                                                                {QString(), 4}}) {
        SCOPED_TRACE(typed.toStdString());
        p->SearchEdit->setText(typed);
        p->RunFilter();
        EXPECT_EQ(Grid->ViewModel()->rowCount(), rows);
    }
    p->SearchEdit->setText(QStringLiteral("smith"));
    p->RunFilter();
    // Escape has to clear both the text and the filter, so it is pressed while "smith" is
    // narrowing the rows.
    QTest::keyClick(p->SearchEdit, Qt::Key_Escape);
    EXPECT_EQ(Grid->ViewModel()->rowCount(), 4);
    EXPECT_TRUE(p->SearchEdit->text().isEmpty());
    // A filter that failed to run could leave a plausible row count, so the absence of messages is
    // checked as well.
    EXPECT_TRUE(Timed().isEmpty()) << Timed().join(u'\n').toStdString();
}

TEST_F(GridTest, TheQuickFilterTakesColumnNamesWithPercentAndFindsAnEmoji)
{
    // The emoji takes two UTF-16 units and four UTF-8 bytes, so it tests the path from table to
    // filter for characters beyond the basic range. It must be stored before the grid reads the
    // rows.
    SideConnection()->Exec(QStringLiteral("UPDATE \"GRows\" SET \"Code\" = 'B\U0001F600' WHERE \"ID\" = 3"));
    // Percent signs in column names, one of them looking like a format placeholder, must pass
    // through the filter as plain names.
    Grid->SetSQLStr(QStringLiteral("SELECT \"ID\", \"Customer\" AS \"Rate %\", \"Code\" AS \"100%d\" FROM "
                                   "\"GRows\" ORDER BY \"ID\""));
    TvqGridFilterPanel *p = Grid->FilterEditPanel();
    ASSERT_NE(p, nullptr);
    for (const auto &[typed, rows] : QList<QPair<QString, int>>{
             {QStringLiteral("\U0001F600"), 1}, {QStringLiteral("smith"), 1}, {QStringLiteral("o'b"), 2}}) {
        SCOPED_TRACE(typed.toStdString());
        p->SearchEdit->setText(typed);
        p->RunFilter();
        EXPECT_EQ(Grid->ViewModel()->rowCount(), rows);
    }
    EXPECT_TRUE(Timed().isEmpty()) << Timed().join(u'\n').toStdString();
}

TEST_F(GridTest, LongAndHostileCellsStayWholeWhereTheyAreCopiedAndExported)
{
    Grid->SetSQLStr(Rows);
    // The cell shows a shortened text. The copy and the HTML below must still hold all 100000
    // characters, so they cannot be built from what is displayed.
    EXPECT_EQ(Display(2, QStringLiteral("Notes")).size(), MaxCellTextLength);
    Grid->GridView()->selectRow(2);
    EXPECT_TRUE(Grid->Selected().contains(QString(100000, u'w')));
    const QString html = Grid->HTMLText();
    // The customer of row 4 with its markup characters and double quote turned into entities; the
    // backslash and the apostrophe stay as they are.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;&amp;&quot;\u65e5\\'&lt;/b&gt;"))) << "escaped";
    EXPECT_FALSE(html.contains(QStringLiteral("<b>&")));
    EXPECT_TRUE(html.contains(QString(100000, u'w')));
    Grid->grab(); // paints without trouble
}

// Reads one member of a zip file by having unzip write it to standard output. A missing member, or
// a wait beyond 20 seconds, gives an empty or partial text and no error, so the callers'
// contains() checks are what fails.
QString Unzipped(const QString &aFile, const QString &aMember)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), aFile, aMember});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(GridTest, TheSpreadsheetHoldsValuesAndSumFormulasWhenAsked)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is needed to read the spreadsheet back";
    Grid->SetSQLStr(Rows);
    // The groups are left collapsed, and the export must write their rows all the same.
    Grid->GroupBy({QStringLiteral("Customer")});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.xlsx"));
    QString error;
    // With true the sums are written as formulas together with their computed values.
    ASSERT_TRUE(Grid->WriteExcel(file, true, &error)) << error.toStdString();
    const QString sheet = Unzipped(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString strings = Unzipped(file, QStringLiteral("xl/sharedStrings.xml"));
    // An apostrophe may be written either way in XML, so both spellings pass.
    EXPECT_TRUE(strings.contains(QStringLiteral("Customer: O&apos;Brien  (2)")) ||
                strings.contains(QStringLiteral("Customer: O'Brien  (2)")))
        << strings.toStdString();
    // Row 1 headers; the "<b>" group in rows 2-4 (one row); O'Brien's header 5, rows 6-7, footer 8.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<f>SUBTOTAL(9,D6:D7)</f><v>30.75</v>")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>20.25</v>")));
    // The grand total spans all rows from 2 on, group footers included. SUBTOTAL leaves out other
    // SUBTOTAL cells in its range, so the group sums are not counted twice.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<f>SUBTOTAL(9,D2:D")));

    // Writes over the same file, this time with plain values, so no formula may be left in the
    // sheet.
    ASSERT_TRUE(Grid->WriteExcel(file, false, &error));
    EXPECT_FALSE(Unzipped(file, QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("<f>")));
    // The folder does not exist: the call must return false and put the reason in error.
    EXPECT_FALSE(Grid->WriteExcel(dir.filePath(QStringLiteral("no/such/folder/x.xlsx")), false, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not write"))) << error.toStdString();
}

TEST_F(GridTest, ThePDFHoldsTheRowsGroupsAndFooters)
{
    Grid->SetSQLStr(Rows);
    Grid->GroupBy({QStringLiteral("Customer")});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    QString error;
    // Written before looking for a reading tool, so the export itself is tried even where the rest
    // is skipped.
    ASSERT_TRUE(Grid->WritePDF(file, &error)) << error.toStdString();
    QProcess p;
    // Either tool sends the text to standard output; Ghostscript is the fallback when pdftotext is
    // not installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    else if (!QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        p.start(QStringLiteral("gs"),
                {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                 QStringLiteral("-sDEVICE=txtwrite"), QStringLiteral("-sOutputFile=-"), file});
    else
        GTEST_SKIP() << "pdftotext or gs is needed to read the PDF back";
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Customer: O'Brien"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Smith")));
    // O'Brien's group sum, followed by the sum of the whole grid.
    EXPECT_TRUE(text.contains(QStringLiteral("30.75")));
    EXPECT_TRUE(text.contains(QStringLiteral("35.75")));
}

// The print preview draws at the printer's resolution: a right-aligned ID and the left-aligned name
// beside it still read as two words there.
TEST_F(GridTest, ThePrintedIDAndNameReadApart)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the page back";
    Grid->SetSQLStr(QStringLiteral("SELECT \"ID\", \"Customer\" AS \"Name\" FROM \"GRows\" ORDER BY \"ID\""));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preview.pdf"));
    {
        // The inner block ends the painter first and the writer after it, so the file is complete
        // before pdftotext opens it.
        QPdfWriter printer(file);
        // At 1200 dots per inch a gap given in screen pixels would shrink to almost nothing, which
        // is how the two words could run together.
        printer.setResolution(1200);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&printer);
        // The paint rectangle is measured from the paper's corner, but the painter's origin
        // already lies inside the margins. Moving the rectangle to 0,0 keeps the margins from
        // being applied twice.
        Grid->PaintReport(
            painter,
            printer.pageLayout()
                .paintRectPixels(printer.resolution())
                .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
            [&printer] { printer.newPage(); });
    }
    QProcess p;
    // The layout option keeps the horizontal spacing of the page, on which the check for a gap
    // depends.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // At least one space must stand between ID 3 and its name.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b3 +Smith\\b")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("3Smith"))) << text.toStdString();
}

TEST_F(GridTest, OpeningARowWithoutTableOrIDSaysSo)
{
    // One row whose only column is neither an ID nor tied to a table, so there is nothing to open
    // a record by.
    Grid->SetSQLStr(QStringLiteral("SELECT 'x' AS \"Name\""));
    Grid->GridView()->setCurrentIndex(Grid->ViewModel()->index(0, 0));
    // Return and a double click both ask to open the row; the first message told is the one
    // compared, and value(0) reads as empty if there was none.
    QTest::keyClick(Grid->GridView(), Qt::Key_Return);
    Grid->DblClick();
    EXPECT_EQ(Timed().value(0),
              QStringLiteral(
                  "Unable to locate a Record-ID and / or Table-Name in this Grid, cannot open an individual "
                  "record."));
}

} // namespace
