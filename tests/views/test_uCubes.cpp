// Pivot cubes: the slice's sums, counts and date splits against the server's own GROUP BY, the
// layout text, transposing, saving and loading the layout, the chart's stack types and the exports.
#include "data/uResources.h"
#include "tests/controls/editors_fixture.h"
#include "views/uCubes.h"
#include "views/uViewsHooks.h"

#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks a cube panel by running SQL through it, setting a layout of row dimensions, column
// dimensions and measures, and comparing the slice with figures queried separately from the same
// table. The Cubes fixture fills that table once and gives each test a new panel; At turns
// captions into a slice value, so tests need no line positions. Layouts are set after SetSQLStr,
// because SetSQLStr itself can bring back a stored one. The first test needs no panel and takes a
// layout to XML and back.
TEST(CubeLayout, XmlRoundTripAndMalformedTexts)
{
    TvqCubeLayout layout;
    // The quotes and angle brackets force escaping: written raw, they would break the XML and the
    // layout read back would not equal this one.
    layout.Rows = {QStringLiteral("Region \"<&>\""), QStringLiteral("Sold Year")};
    layout.Columns = {QStringLiteral("Sold Quarter")};
    layout.Measures = {{QStringLiteral("Amount"), caSum}, {QStringLiteral("Qty"), caMax}};
    layout.ChartType = cctLine;
    layout.StackType = cbs100Percent;
    EXPECT_EQ(TvqCubeLayout::FromXml(layout.ToXml()), layout);
    for (const char *bad :
         {"", "not xml at all", "<CubeLayout><Rows>", "<Other/>",
          "<CubeLayout><Measures><Measure name=\"A\" aggregate=\"median\"/></Measures></CubeLayout>"})
        EXPECT_FALSE(TvqCubeLayout::FromXml(QString::fromLatin1(bad))) << bad;
}

class Cubes : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartViews();
        // The flag lives as long as the process, so the first test to run creates and fills the
        // table for the rest. A second CREATE TABLE of the same name would fail, and tests must
        // leave the rows unchanged.
        static bool made = false;
        if (!made) {
            made = true;
            Side().Exec(
                QStringLiteral("CREATE TABLE \"CubeSales\" (\"ID\" INT NOT NULL, \"Region\" VARCHAR(40), "
                               "\"Product\" VARCHAR(40), \"Sold\" DATE, \"Qty\" INT, \"Amount\" DOUBLE, "
                               "PRIMARY KEY (\"ID\"))"));
            const QStringList regions{QStringLiteral("North"), QStringLiteral("South"),
                                      QStringLiteral("<West & Co>")};
            QStringList values;
            // Remainders pick the values, so results can be worked out by hand: i = 1 is South,
            // P1, 2024-01-14, Qty 1, Amount 1.25; i = 60 is North, P0, 2026-02-19, Qty 4, Amount
            // 75. Amounts are multiples of 0.25, which a double holds exactly, so sums do not
            // depend on the order of adding.
            for (int i = 1; i <= 60; ++i)
                values << QStringLiteral("(%1, '%2', 'P%3', '%4', %5, %6)")
                              .arg(i)
                              .arg(regions[i % 3])
                              .arg(i % 4)
                              .arg(QDate(2024, 1, 1).addDays(i * 13).toString(Qt::ISODate))
                              .arg(i % 7)
                              .arg(i * 1.25);
            Side().Exec(QStringLiteral("INSERT INTO \"CubeSales\" VALUES ") + values.join(u','));
        }
        Panel = std::make_unique<TvqCubePanel>(Window.get());
    }
    void TearDown() override
    {
        // Freed before the base teardown, because the panel was built on Window: a Qt parent
        // deletes its children, and the unique_ptr must not delete the panel a second time.
        Panel.reset();
        TEditorsTest::TearDown();
    }
    static TvqCubeLayout SalesLayout()
    {
        TvqCubeLayout l;
        l.Rows = {QStringLiteral("Region"), QStringLiteral("Sold Year")};
        l.Columns = {QStringLiteral("Sold Quarter")};
        l.Measures = {{QStringLiteral("Amount"), caSum}, {QStringLiteral("Qty"), caCount}};
        return l;
    }
    // The slice's value at the lines whose captions are given (empty for a total).
    std::optional<double> At(const QStringList &aRow, const QStringList &aColumn, int aMeasure)
    {
        const TvqPivot &p = Panel->Pivot();
        const auto find = [&p](const QList<TvqSliceLine> &aLines, const QStringList &aWanted, bool aRows) {
            for (const TvqSliceLine &l : aLines) {
                // A line's level is the number of captions that identify it: {} finds the total at
                // level 0, {North} a region subtotal, {North, 2024} a leaf row of SalesLayout.
                if (l.Level != aWanted.size())
                    continue;
                bool same = true;
                for (int k = 0; k < aWanted.size(); ++k)
                    same = same && p.LineCaption(l, k, aRows) == aWanted[k];
                if (same)
                    return &l;
            }
            // The cast gives both returns the same pointer type; a bare nullptr would leave the
            // lambda with two different return types.
            return static_cast<const TvqSliceLine *>(nullptr);
        };
        const TvqSliceLine *r = find(p.RowLines(), aRow, true);
        const TvqSliceLine *c = find(p.ColumnLines(), aColumn, false);
        // A caption that matches no line gives nullopt rather than 0. Callers turn it into -1,
        // which no sum, count or quantity in the table can equal, so a missing line fails the
        // comparison.
        if (!r || !c)
            return std::nullopt;
        return p.Value(*r, *c, aMeasure);
    }
    std::unique_ptr<TvqCubePanel> Panel;
};

TEST_F(Cubes, SlicesEqualTheServersGroupBy)
{
    Panel->SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    ASSERT_TRUE(Panel->Q()->Active());
    EXPECT_TRUE(TvqPivot::Dimensions(*Panel->Q()).contains(QStringLiteral("Sold Quarter")));
    Panel->SetLayout(SalesLayout());

    const TEngineResult leaves =
        Side().Query(QStringLiteral("SELECT \"Region\", YEAR(\"Sold\"), QUARTER(\"Sold\"), SUM(\"Amount\"), "
                                    "COUNT(\"Qty\") FROM \"CubeSales\" "
                                    "GROUP BY 1, 2, 3"));
    // Keeps the loop below from passing on an empty result. The dates touch nine quarters and each
    // holds all three regions, which makes 27 groups.
    ASSERT_GT(leaves.Rows.size(), 10);
    for (const QVariantList &row : leaves.Rows) {
        const QStringList r{row[0].toString(), row[1].toString()};
        const QStringList c{QStringLiteral("Q") + row[2].toString()};
        EXPECT_DOUBLE_EQ(At(r, c, 0).value_or(-1), row[3].toDouble()) << r.join(u'/').toStdString();
        EXPECT_DOUBLE_EQ(At(r, c, 1).value_or(-1), row[4].toDouble());
    }
    // Subtotals per region (all quarters) and the grand total.
    const TEngineResult regions =
        Side().Query(QStringLiteral("SELECT \"Region\", SUM(\"Amount\") FROM \"CubeSales\" GROUP BY 1"));
    for (const QVariantList &row : regions.Rows)
        EXPECT_DOUBLE_EQ(At({row[0].toString()}, {}, 0).value_or(-1), row[1].toDouble());
    // COUNT(*) can stand for the count of Qty because Qty is never null in these rows, so both
    // come to 60. The amounts add up to 1.25 * 1830 = 2287.5.
    const TEngineResult all =
        Side().Query(QStringLiteral("SELECT SUM(\"Amount\"), COUNT(*) FROM \"CubeSales\""));
    EXPECT_DOUBLE_EQ(Panel->Pivot().GrandTotal(0).value_or(-1), all.Rows[0][0].toDouble());
    EXPECT_DOUBLE_EQ(Panel->Pivot().GrandTotal(1).value_or(-1), all.Rows[0][1].toDouble());

    // The other aggregates on one leaf.
    TvqCubeLayout l;
    l.Rows = {QStringLiteral("Product")};
    l.Measures = {
        {QStringLiteral("Qty"), caAverage}, {QStringLiteral("Qty"), caMin}, {QStringLiteral("Qty"), caMax}};
    Panel->SetLayout(l);
    const TEngineResult p1 = Side().Query(QStringLiteral(
        "SELECT AVG(\"Qty\"), MIN(\"Qty\"), MAX(\"Qty\") FROM \"CubeSales\" WHERE \"Product\" = 'P1'"));
    // This layout has no column dimension, so the empty column list reads the row's total. Qty for
    // P1 averages 43 / 15 = 2.8666..., and the tolerance leaves room for a server that rounds its
    // average.
    for (int m = 0; m < 3; ++m)
        EXPECT_NEAR(At({QStringLiteral("P1")}, {}, m).value_or(-1), p1.Rows[0][m].toDouble(), 1e-3);
}

TEST_F(Cubes, DateTimeCaptionsShowTheLocalClock)
{
    Panel->SetSQLStr(QStringLiteral("SELECT TIMESTAMP(\"Sold\", '10:30:00') AS \"Stamp\", \"Amount\" FROM "
                                    "\"CubeSales\" WHERE \"ID\" = 1"));
    TvqCubeLayout l;
    l.Rows = {QStringLiteral("Stamp")};
    l.Measures = {{QStringLiteral("Amount"), caSum}};
    Panel->SetLayout(l);
    // A local QDateTime is written without a zone suffix: 2024-01-14T10:30:00.000. Were the pivot
    // to shift the stamp or mark it as UTC, no caption would match and At would give nothing.
    const QString local = QDateTime(QDate(2024, 1, 14), QTime(10, 30)).toString(Qt::ISODateWithMs);
    EXPECT_DOUBLE_EQ(At({local}, {}, 0).value_or(-1), 1.25);
}

TEST_F(Cubes, TransposeSwapsRowsAndColumns)
{
    Panel->SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    Panel->SetLayout(SalesLayout());
    const int rows = Panel->SliceModel->rowCount(), columns = Panel->SliceModel->columnCount();
    // The two fallbacks differ, -1 here and -2 below, so a total missing both times cannot pass as
    // unchanged.
    const double total = Panel->Pivot().GrandTotal(0).value_or(-1);
    Panel->Transpose();
    EXPECT_EQ(Panel->Layout().Rows, QStringList{QStringLiteral("Sold Quarter")});
    EXPECT_EQ(Panel->Layout().Columns, SalesLayout().Rows);
    EXPECT_NE(Panel->SliceModel->rowCount(), rows);
    EXPECT_NE(Panel->SliceModel->columnCount(), columns);
    EXPECT_DOUBLE_EQ(Panel->Pivot().GrandTotal(0).value_or(-2), total);
    // The top-left headers name the dimensions; the region captions span their years.
    EXPECT_EQ(Panel->SliceModel->index(0, 0).data().toString(), QStringLiteral("Region"));
    EXPECT_FALSE(Panel->SliceModel->Spans().isEmpty());
}

TEST_F(Cubes, SavedLayoutComesBackAfterEveryRun)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" = 'Cube Save'"));
    Side().Exec(QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SecurityLevel\", \"SQLStr\") VALUES "
                               "('Cube Save', 0, 'SELECT * FROM \"CubeSales\"')"));
    // The row was added through Side() and not through this query, so the query must be read again
    // before ResourceByName can find it.
    ResourcesQ()->Reopen();
    const int id = ResourceByName(QStringLiteral("Cube Save"))->ID;
    Panel->SetSaveID(id);
    ASSERT_TRUE(Panel->tbSave);
    Panel->SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    Panel->SetLayout(SalesLayout());
    Panel->SaveSettings();
    const TEngineResult stored = Side().Query(
        QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = %1").arg(id));
    EXPECT_EQ(TvqCubeLayout::FromXml(stored.Rows[0][0].toString()), SalesLayout());

    // Transposing without saving makes the shown layout differ from the stored one, so the next
    // equality holds only if SetSQLStr loads the stored layout again.
    Panel->Transpose();
    Panel->SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    EXPECT_EQ(Panel->Layout(), SalesLayout());

    // A malformed text keeps the layout.
    EXPECT_FALSE(Panel->LoadCubeSettings(QStringLiteral("<CubeLayout><Rows><Field name=")));
    EXPECT_EQ(Panel->Layout(), SalesLayout());
}

TEST_F(Cubes, SaveNeedsAnIDOrAName)
{
    Panel->SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    Panel->SetLayout(SalesLayout());
    // This panel has neither a SaveID nor a name, so there is nothing to file the layout under and
    // saving reports that instead.
    Panel->SaveSettings();
    EXPECT_EQ(Messages().value(0),
              QStringLiteral("No \"SaveID\" or \"Name\" property to use to save this data-cube, "
                             "cannot complete \"SaveSettings\", sorry. [ERR: uCubes444]"));
    // A named panel keeps its layout in the settings store.
    TvqCubePanel named(Window.get(), QStringLiteral("SalesCube"));
    named.SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    named.SetLayout(SalesLayout());
    named.SaveSettings();
    EXPECT_EQ(Messages().size(), 1);
    // Gets its layout from SetSQLStr alone. The first panel is still alive, so the store was
    // written by SaveSettings and not on destruction.
    TvqCubePanel again(Window.get(), QStringLiteral("SalesCube"));
    again.SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    EXPECT_EQ(again.Layout(), SalesLayout());
}

TEST_F(Cubes, StackTypeNeedsMoreThanOneBarSeries)
{
    Panel->SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    TvqCubeLayout l;
    l.Rows = {QStringLiteral("Region")};
    l.Measures = {{QStringLiteral("Amount"), caSum}};
    l.ChartType = cctBar;
    Panel->SetLayout(l);
    Panel->ToggleChart();
    EXPECT_TRUE(Panel->ChartShown());
    EXPECT_TRUE(Panel->tbChartType->isVisible() || !Panel->isVisible());
    Panel->SetChartType(cctBar);
    // One measure and no column dimension make a single series, which leaves nothing to stack.
    EXPECT_FALSE(Panel->tbStackType->isEnabled());
    l.Columns = {QStringLiteral("Product")};
    Panel->SetLayout(l);
    EXPECT_TRUE(Panel->tbStackType->isEnabled());
    Panel->SetStackType(cbs100Percent);
    // The class name tells which Qt Charts series was built, so it checks chart type and stack
    // type together. The 100 percent choice must survive the change to horizontal bars below.
    EXPECT_STREQ(Panel->CubeChart->Series(0)->metaObject()->className(), "QPercentBarSeries");
    Panel->SetChartType(cctHorizBar);
    EXPECT_STREQ(Panel->CubeChart->Series(0)->metaObject()->className(), "QHorizontalPercentBarSeries");
    Panel->SetChartType(cctLine);
    EXPECT_FALSE(Panel->tbStackType->isEnabled());
    EXPECT_EQ(Panel->CubeChart->SeriesCount(), 4); // one line per product
}

TEST_F(Cubes, ExportsCarryTheTotalsEscaped)
{
    Panel->SetSQLStr(QStringLiteral("SELECT * FROM \"CubeSales\""));
    TvqCubeLayout l;
    l.Rows = {QStringLiteral("Region")};
    l.Measures = {{QStringLiteral("Amount"), caSum}};
    Panel->SetLayout(l);
    const TEngineResult all = Side().Query(QStringLiteral("SELECT SUM(\"Amount\") FROM \"CubeSales\""));
    const double total = all.Rows[0][0].toDouble();

    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("cube.xlsx"));
    ASSERT_TRUE(Panel->ExportExcel(xlsx));
    QProcess unzip;
    // An xlsx file is a zip archive; -p writes the named entry to standard output. The unzip
    // program must be installed on the test machine.
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>%1</v>").arg(total))) << sheet.toStdString();

    const QString html = Panel->SliceHTML();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;West &amp; Co&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<West")));
    EXPECT_TRUE(html.contains(QStringLiteral("Grand Total")));
}

} // namespace
