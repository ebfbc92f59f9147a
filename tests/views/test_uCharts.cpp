// Charts: the saved definition, the palettes, the series built from a query's rows, the click-through
// from a point to its record or grid, saving the definition, and the identifier-block bar chart.
#include "controls/uSyntaxEdit.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Colors.h"
#include "tests/controls/editors_fixture.h"
#include "views/uCharts.h"
#include "views/uViewsHooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(ChartDefinition, RoundTripIgnoresUnknownKeys)
{
    TvqChartSeriesList list;
    list.Title = {QStringLiteral("Sales \"2026\"")};
    list.FooterText = {QStringLiteral("by month")};
    list.View3D = true;
    list.LegendVisible = false;
    list.AxisVisible = false;
    TvqChartSeries *s = list.AddChartSeries();
    s->SeriesType = cstXY;
    s->CalcOption = stAVGSeries;
    s->XAxisFieldName = QStringLiteral("Month");
    s->YAxisFieldName = QStringLiteral("Total");
    s->ArrowAxisFieldName = QStringLiteral("Who");
    // This is a marker for "take the next palette colour", not a colour. It must be saved and read
    // back as the marker, so that the colour is still chosen when the chart is drawn.
    s->Color = NextPaletteColor;
    s->ShowMarks = true;
    s->Title = QStringLiteral("Totals");
    list.AddChartSeries()->SeriesType = cstVertMultibar;

    QString text = list.ObjectProperties();
    // Slips a key the reader does not know in under the section heading. Reading must pass over
    // it, and writing the list again must give the text without it.
    text.replace(QStringLiteral("[General]"), QStringLiteral("[General]\r\nColourScheme=7"));
    TvqChartSeriesList back;
    back.SetObjectProperties(text);
    // Comparing the two written texts covers each saved property at once, including those without
    // a check of their own below.
    EXPECT_EQ(back.ObjectProperties(), list.ObjectProperties());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Name(0), QStringLiteral("Totals"));
    EXPECT_EQ(back.GetChartSeries(0)->Color, NextPaletteColor);
    EXPECT_EQ(back.GetChartSeries(1)->SeriesType, cstVertMultibar);
    EXPECT_EQ(back.Title, list.Title);

    // Missing keys take their defaults: the look on, the series colour sky blue, the title the chart's.
    back.SetObjectProperties(
        QStringLiteral("[General]\r\nSeriesCount=1\r\nTitle=T\r\n[Series0]\r\nYAxisFieldName=Y"));
    // The read before this one left LegendVisible and AxisVisible false in the same object. True
    // here shows that a missing key goes back to its default and does not keep the old value.
    EXPECT_TRUE(back.View3D && back.LegendVisible && back.AxisVisible);
    EXPECT_EQ(back.GetChartSeries(0)->Color, 0xF0CAA6);
    EXPECT_EQ(back.GetChartSeries(0)->Title, QStringLiteral("T"));

    back.SetObjectProperties(QStringLiteral("[General]\r\nSeriesCount=0\r\nView3D=0"));
    EXPECT_EQ(back.Count(), 0);
    EXPECT_FALSE(back.View3D);
    // White space alone reads as an empty definition: no series, and the axes shown.
    back.SetObjectProperties(QStringLiteral("  \r\n "));
    EXPECT_EQ(back.Count(), 0);
    EXPECT_TRUE(back.AxisVisible);
}

// ---------------------------------------------------------------------------------------------

class Charts : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartViews();
        Chart = std::make_unique<TvqChart>(Window.get());
        Chart->resize(500, 350);
    }
    // The chart is built with Window as its parent but owned by the pointer, so it goes before the
    // base class tears down.
    void TearDown() override
    {
        Chart.reset();
        TEditorsTest::TearDown();
    }
    // One series of that kind over the fields, then the rows of the SQL.
    void Run(TChartSeriesType aType, const QString &aSQL, const QString &aX = QStringLiteral("X"),
             const QString &aY = QStringLiteral("Y"), TChartCalcOption aCalc = stSeries,
             qint32 aColour = 0x112233)
    {
        // Starts from an empty definition, so a test can call Run repeatedly and find its series
        // at index 0 each time.
        Chart->ChartSeriesList->Clear();
        TvqChartSeries *s = Chart->ChartSeriesList->AddChartSeries();
        s->SeriesType = aType;
        s->XAxisFieldName = aX;
        s->YAxisFieldName = aY;
        // Set for each kind of chart, though some of the queries have no L column. The name of a
        // missing label field must therefore do no harm.
        s->ArrowAxisFieldName = QStringLiteral("L");
        s->CalcOption = aCalc;
        s->Color = aColour;
        // Comes last because setting the SQL builds the drawn series from the definition, which
        // must be complete by then.
        Chart->SetSQLStr(aSQL);
    }
    // Rows(2) gives r1, 10, lab1 and r2, 20, lab2. The first arg replaces both places marked %1,
    // and the second then fills %2 with ten times the row number.
    static QString Rows(int aCount)
    {
        QStringList rows;
        for (int i = 1; i <= aCount; ++i)
            rows << QStringLiteral("SELECT 'r%1' AS X, %2 AS Y, 'lab%1' AS L").arg(i).arg(i * 10);
        return rows.join(QStringLiteral(" UNION ALL "));
    }
    std::unique_ptr<TvqChart> Chart;
};

TEST_F(Charts, PalettesStartAtPositionOneAndWrap)
{
    EXPECT_EQ(Chart->NextNiceColor(), NiceColor(1));
    // The first call gave position 1, and these 22 calls take positions 2 to 23. The next one
    // wraps to position 0, which is why the palette's first entry comes out last.
    for (int i = 2; i <= 23; ++i)
        Chart->NextNiceColor();
    EXPECT_EQ(Chart->NextNiceColor(), 0xF1D5C6); // position 0, after 23
    EXPECT_EQ(Chart->NextStrongColor(), 0x008000);
    // Seven more calls take the strong palette from position 1 to 8, and the one after them wraps
    // to 0.
    for (int i = 2; i <= 8; ++i)
        Chart->NextStrongColor();
    EXPECT_EQ(Chart->NextStrongColor(), 0x004477);

    // A line takes the strong palette, a bubble and an arrow the nice one.
    Chart->NiceColorNumber = Chart->StrongColorNumber = 0;
    // The series carries the palette marker and no fixed colour. With both counters back at 0 the
    // first colour handed out is the one at position 1.
    Run(cstLine, Rows(2), QStringLiteral("X"), QStringLiteral("Y"), stSeries, NextPaletteColor);
    auto *line = qobject_cast<QLineSeries *>(Chart->Series(0));
    ASSERT_TRUE(line);
    EXPECT_EQ(TColorFromColor(line->pen().color()), 0x008000);
    EXPECT_EQ(line->pen().width(), 4);
    Run(cstBubble, Rows(2), QStringLiteral("X"), QStringLiteral("Y"), stSeries, NextPaletteColor);
    auto *bubble = qobject_cast<QScatterSeries *>(Chart->Series(0));
    ASSERT_TRUE(bubble);
    // The nice palette is still at its start here, since the line took its colour from the strong
    // one.
    EXPECT_EQ(TColorFromColor(bubble->color()), NiceColor(1));
}

TEST_F(Charts, RollingAverageOfSevenRowsGivesThreePoints)
{
    Run(cstVertBar, Rows(7), QStringLiteral("X"), QStringLiteral("Y"), stAVGSeries);
    auto *bars = qobject_cast<QAbstractBarSeries *>(Chart->Series(0));
    ASSERT_TRUE(bars);
    QBarSet *set = bars->barSets().value(0);
    ASSERT_TRUE(set);
    QList<double> shown;
    for (int i = 0; i < set->count(); ++i)
        shown << set->at(i);
    // The average runs over five rows. The values are 10 to 70, so the fifth row gives
    // (10+20+30+40+50)/5 = 30, the sixth 40 and the seventh 50. A bar set needs a value for each
    // category, so the first four rows hold 0.
    EXPECT_EQ(shown, (QList<double>{0, 0, 0, 0, 30, 40, 50}));

    Run(cstLine, Rows(7), QStringLiteral("X"), QStringLiteral("Y"), stAVGSeries);
    auto *line = qobject_cast<QLineSeries *>(Chart->Series(0));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->count(), 3);
    // A line leaves the first four rows out and does not draw them as 0. The X value is the row's
    // position counted from 0, so the fifth row stands at 4.
    EXPECT_EQ(line->at(0), QPointF(4, 30));
    EXPECT_EQ(line->at(2), QPointF(6, 50));
    auto *axis = qobject_cast<QBarCategoryAxis *>(Chart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    // The categories still count all seven rows. Otherwise the points at 4 to 6 would stand over
    // the wrong labels.
    EXPECT_EQ(axis->categories().mid(4), (QStringList{"r5", "r6", "r7"}));

    // Four rows never fill the window of five. The series must still exist, but without points.
    Run(cstLine, Rows(4), QStringLiteral("X"), QStringLiteral("Y"), stAVGSeries);
    EXPECT_EQ(qobject_cast<QLineSeries *>(Chart->Series(0))->count(), 0);
}

// The value axis of counts ticks and labels whole numbers only; one of amounts keeps its decimals.
TEST_F(Charts, WholeCountsShowNoDecimalOnTheAxis)
{
    struct TCase
    {
        const char *SQL;
        // Whether both the ticks and the label format should be free of decimals.
        bool Whole;
    };
    // The single row and the falling values check that whole numbers are recognised without a
    // rising range to work from. The last case has decimals that the axis must not hide.
    const TCase cases[] = {
        {"SELECT 'a' AS X, 1 AS Y UNION ALL SELECT 'b', 2 UNION ALL SELECT 'c', 3", true},
        {"SELECT 'a' AS X, 1 AS Y", true},
        {"SELECT 'a' AS X, 40 AS Y UNION ALL SELECT 'b', 7", true},
        {"SELECT 'a' AS X, 1.5 AS Y UNION ALL SELECT 'b', 2.25", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.SQL);
        Run(cstVertBar, QString::fromLatin1(c.SQL));
        auto *axis = qobject_cast<QValueAxis *>(Chart->chart()->axes(Qt::Vertical).value(0));
        ASSERT_TRUE(axis);
        // The ticks where Qt draws them.
        QList<double> ticks;
        // Dynamic ticks stand at the anchor plus multiples of the interval, and only those between
        // min and max are drawn. The 1e-9 absorbs the rounding of the repeated addition, which
        // could otherwise lose the last tick.
        if (axis->tickType() == QValueAxis::TicksDynamic) {
            for (double t = axis->tickAnchor(); t <= axis->max() + 1e-9; t += axis->tickInterval())
                if (t >= axis->min() - 1e-9)
                    ticks << t;
        } else {
            // Fixed ticks divide the range evenly, both ends included: four ticks from 0 to 3
            // stand at 0, 1, 2 and 3.
            for (int i = 0; i < axis->tickCount(); ++i)
                ticks << axis->min() + i * (axis->max() - axis->min()) / (axis->tickCount() - 1);
        }
        // all_of is true for an empty list, so without this check an axis with no ticks would
        // count as whole.
        ASSERT_GE(ticks.size(), 2);
        const bool allWhole = std::all_of(ticks.cbegin(), ticks.cend(),
                                          [](double t) { return std::abs(t - std::round(t)) < 1e-9; });
        // Tries the axis's printf-style label format on 1.25. A format such as "%.0f" gives "1",
        // while "%.2f" gives "1.25" and so shows decimals.
        const bool noDecimals = QString::asprintf(axis->labelFormat().toLatin1().constData(), 1.25) == u"1";
        // A chart of counts needs both conditions. For the amounts it is enough that one of them
        // fails.
        EXPECT_EQ(allWhole && noDecimals, c.Whole)
            << axis->labelFormat().toStdString() << " ticks " << ticks.size();
    }
}

TEST_F(Charts, BubblesAndPointsPlaceTheirRows)
{
    Run(cstBubble, QStringLiteral("SELECT 3 AS X, 40 AS Y, 'a' AS L UNION ALL SELECT 5, 100, 'b'"));
    auto *bubble = qobject_cast<QScatterSeries *>(Chart->Series(0));
    ASSERT_TRUE(bubble);
    ASSERT_EQ(bubble->count(), 2);
    EXPECT_EQ(bubble->at(1), QPointF(100, 5)); // X from the Y field, Y from the X field
    // The radius is the Y field's value divided by 20, so 40 gives 2 and 100 gives 5. The list
    // runs parallel to the points.
    EXPECT_EQ(bubble->property("BubbleRadii").toList(), (QVariantList{40 / 20.0, 100 / 20.0}));

    // Text X values number their categories, counting up where the text changes.
    Run(cstXY,
        QStringLiteral("SELECT 'May' AS X, 1 AS Y UNION ALL SELECT 'May', 2 UNION ALL SELECT 'June', 3 "
                       "UNION ALL SELECT 'May', 4"));
    auto *xy = qobject_cast<QScatterSeries *>(Chart->Series(0));
    ASSERT_TRUE(xy);
    QList<double> xs;
    for (int i = 0; i < xy->count(); ++i)
        xs << xy->at(i).x();
    // Each row is compared only with the one before it. The second May keeps number 1, June gets
    // 2, and the last May gets 3 because the text has changed again, though May was seen before.
    EXPECT_EQ(xs, (QList<double>{1, 1, 2, 3}));
    // These rows have no L column, and the labels are the X texts. They keep the wording that the
    // numbered X values have lost.
    EXPECT_EQ(xy->property("PointLabels").toStringList(), (QStringList{"May", "May", "June", "May"}));
    // A numeric X is used as it stands and is not numbered as a category.
    Run(cstXY, QStringLiteral("SELECT 2.5 AS X, 1 AS Y, 'p' AS L"));
    EXPECT_EQ(qobject_cast<QScatterSeries *>(Chart->Series(0))->at(0), QPointF(2.5, 1));
}

TEST_F(Charts, EveryKindDrawsFromTheSameRows)
{
    // Walks the enumeration by value from cstArea to cstXY, so a new kind is covered only if it is
    // placed between those two.
    for (int type = cstArea; type <= cstXY; ++type) {
        Run(TChartSeriesType(type), Rows(3));
        EXPECT_GE(Chart->SeriesCount(), 1) << type;
        // These rows have neither a table nor a resource column, so there is nothing for a click
        // to open, whatever the kind.
        EXPECT_EQ(Chart->LinkStoreKinds(), QStringList{QStringLiteral("Unknown")}) << type;
    }
    // Two areas stack: the second stands on the first.
    Chart->ChartSeriesList->Clear();
    // The series type is left at its default, which must be the area kind for the cast below to
    // succeed.
    for (int i = 0; i < 2; ++i) {
        TvqChartSeries *s = Chart->ChartSeriesList->AddChartSeries();
        s->XAxisFieldName = QStringLiteral("X");
        s->YAxisFieldName = QStringLiteral("Y");
    }
    Chart->SetSQLStr(Rows(2));
    auto *top = qobject_cast<QAreaSeries *>(Chart->Series(1));
    ASSERT_TRUE(top);
    // Both series read the same Y, 20 in the second row. The upper area therefore runs from 20,
    // the top of the lower one, to 20 + 20 = 40.
    EXPECT_EQ(top->upperSeries()->at(1).y(), 40);
    EXPECT_EQ(top->lowerSeries()->at(1).y(), 20);
}

struct TClickCase
{
    const char *Name;
    QString SQL;
    // The kind of link store the chart should derive from the columns of the query.
    QString Kind;
    QString Expect; // "record", "grid" or "message"
};

class ChartClicks : public Charts, public ::testing::WithParamInterface<TClickCase>
{
};

// Runs a bar chart over the case's SQL, clicks its second point and checks which of three things
// happened: the business object moved to the record, a grid opened, or a message said there is
// nothing to show.
TEST_P(ChartClicks, OpenWhatThePointCarries)
{
    const TClickCase &c = GetParam();
    AddBusinessObject(QStringLiteral("Customers"), QString());
    // Removes a row left by an earlier case or run, so that the insert below leaves a single
    // CustomerOrders.
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" = 'CustomerOrders'"));
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Resources\" (\"Name\", \"SecurityLevel\", \"SQLStr\") VALUES "
        "('CustomerOrders', 0, 'SELECT \"ID\", \"Name\" FROM \"Customers\" WHERE \"ID\" = %d')"));
    // The rows were changed through the side connection, so the resources query has to be read
    // again before the chart can find the new one.
    ResourcesQ()->Reopen();
    Run(cstVertBar, c.SQL);
    EXPECT_EQ(Chart->LinkStoreKinds().value(0), c.Kind);
    // Series and point both count from 0, so this is the second row, the one with ID 57. The first
    // row's ID is 1, so opening the wrong row would show.
    Chart->PointClicked(0, 1);
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Customers"));
    if (QLatin1String(c.Expect.toLatin1()) == QLatin1String("record")) {
        EXPECT_EQ(bo->ID(), 57);
        EXPECT_TRUE(TimedMessages().isEmpty());
    } else if (c.Expect == QLatin1String("grid")) {
        auto *grid = qobject_cast<TvqRawDataGridWindow *>(Chart->GridForm.data());
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->windowTitle(), QStringLiteral("Data grid view of \"Customers\": Customer Orders"));
        ASSERT_TRUE(grid->Query()->Active());
        // The clicked row's ID takes the place of %d in the resource's SQL, so the grid holds
        // customer 57.
        EXPECT_EQ(grid->Query()->FieldByName(QStringLiteral("Name"))->AsString(),
                  QStringLiteral("Fifty-Seven & Sons"));
        grid->close();
    } else {
        // Reached by any Expect other than "record" and "grid".
        EXPECT_EQ(TimedMessages().value(0),
                  QStringLiteral(
                      "No Resource associated with this Chart, nothing to show when you click on a value"));
    }
}

// A TableName column gives the BusinessObject kind, ResourceName gives Resource, and neither gives
// Unknown. The kind alone opens nothing: without an ID column, or with a resource name that has no
// SQL behind it, the click ends in the message.
INSTANTIATE_TEST_SUITE_P(
    Points, ChartClicks,
    ::testing::Values(
        TClickCase{"no_id_column",
                   "SELECT 'a' AS X, 1 AS Y, 'Customers' AS TableName UNION ALL SELECT 'b', 2, 'Customers'",
                   "BusinessObject", "message"},
        TClickCase{"record_by_table_column",
                   "SELECT 1 AS ID, 'a' AS X, 1 AS Y, 'Customers' AS TableName UNION ALL SELECT 57, 'b', 2, "
                   "'Customers'",
                   "BusinessObject", "record"},
        TClickCase{
            "resource_grid_with_id",
            "SELECT 1 AS ID, 'a' AS X, 1 AS Y, 'Customers' AS LinkTable, 'CustomerOrders' AS ResourceName "
            "UNION ALL SELECT 57, 'b', 2, 'Customers', 'CustomerOrders'",
            "Resource", "grid"},
        TClickCase{"resource_without_sql",
                   "SELECT 1 AS ID, 'a' AS X, 1 AS Y, 'Nothing' AS ResourceName UNION ALL SELECT 57, 'b', 2, "
                   "'Nothing'",
                   "Resource", "message"},
        TClickCase{"unknown_store", "SELECT 1 AS ID, 'a' AS X, 1 AS Y UNION ALL SELECT 57, 'b', 2", "Unknown",
                   "message"}),
    [](const ::testing::TestParamInfo<TClickCase> &i) { return std::string(i.param.Name); });

TEST_F(Charts, SavingSaysWhetherTheRowWasWritten)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" = 'Chart Save'"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SecurityLevel\") VALUES ('Chart Save', 0)"));
    // The row was inserted through the side connection and its ID is looked up in the resources
    // query, which must therefore be reopened first.
    ResourcesQ()->Reopen();
    const int id = ResourceByName(QStringLiteral("Chart Save"))->ID;
    Chart->SetSaveID(id);
    Chart->ChartSeriesList->AddChartSeries()->YAxisFieldName = QStringLiteral("Total");
    // The apostrophe also delimits text in SQL, so it shows whether the title survives being
    // written to the database.
    Chart->SetTitleLines({QStringLiteral("It's ours")});
    Chart->SaveChartClick();
    EXPECT_EQ(TimedMessages().value(0), QStringLiteral("Chart settings saved."));
    EXPECT_FALSE(Chart->NeedToSave);
    // Reads the row through the other connection, so the check is on what the database holds and
    // not on what the chart remembers.
    const TEngineResult r = Side().Query(
        QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = %1").arg(id));
    TvqChartSeriesList stored;
    stored.SetObjectProperties(r.Rows.value(0).value(0).toString());
    EXPECT_EQ(stored.Title, QStringList{QStringLiteral("It's ours")});
    EXPECT_EQ(stored.GetChartSeries(0)->YAxisFieldName, QStringLiteral("Total"));

    // No row of that ID: told it failed, still to be saved.
    Chart->SetSaveID(id + 100000);
    Chart->SaveChartClick();
    // Still the one message from the first save. A save that reaches no row must not add a second
    // "saved".
    EXPECT_EQ(TimedMessages().size(), 1);
    EXPECT_TRUE(Messages().value(0).startsWith(QStringLiteral("Chart settings were not saved")));
    EXPECT_TRUE(Chart->NeedToSave);
}

TEST_F(Charts, ChartMenuWritesIntoTheDefinition)
{
    Run(cstLine, Rows(3));
    ASSERT_EQ(ChartDefinitionOf(Chart.get()), Chart->ChartSeriesList.get());
    // Building the chart may have set the flag, so it is cleared to make sure that the menu click
    // is what sets it.
    Chart->NeedToSave = false;
    Chart->ChartMenu->ShowHideMarksClick();
    EXPECT_TRUE(Chart->NeedToSave);
    EXPECT_TRUE(Chart->ChartSeriesList->GetChartSeries(0)->ShowMarks);
    TChart plain;
    // A plain chart has no saved definition and gives null, so a caller has to check before
    // writing to it.
    EXPECT_EQ(ChartDefinitionOf(&plain), nullptr);
}

TEST_F(Charts, PanelTitleAndDataMenu)
{
    TvqChartPanel panel(Window.get());
    // "TitleLabel" counts as no title at all, so the toolbar stays empty.
    panel.SetTitle(QStringLiteral("TitleLabel"));
    EXPECT_EQ(panel.Toolbar->Title(), QString());
    panel.SetTitle(QStringLiteral("Two\rLines"));
    // The carriage return is removed without a space in its place.
    EXPECT_EQ(panel.Toolbar->Title(), QStringLiteral("TwoLines"));
    panel.Chart->SetSQLStr(Rows(3));
    panel.UpdateDataMenu();
    EXPECT_EQ(panel.miRecordCount->text(), QStringLiteral("Chart dataset showing: 3 records. "));
    EXPECT_TRUE(panel.miEditSQL->isEnabled()); // level 100
    // The menu item is enabled, yet the click must refuse: this chart has no ID that ties it to a
    // resource row, so there is nowhere to save edited SQL.
    panel.EditSQLClick();
    EXPECT_EQ(Messages().value(0),
              QStringLiteral("No \"ID\" set linking this chart to System-Resources, cannot edit SQL"));
}

TEST_F(Charts, DesignerNeedsRowsAndStartsWithTheFirstFields)
{
    // No SQL has been set yet. The designer must end with a message and not open its window, for
    // which no runner is in place at this point.
    Chart->ShowChartDesigner();
    EXPECT_EQ(Messages().value(0), QStringLiteral("No data, or data not opened, cannot continue"));
    Chart->SetSQLStr(QStringLiteral("SELECT 'a' AS Month, 5 AS Total, 'z' AS L"));
    *ModalRunner = [](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqChartSeriesDesignForm &>(aDialog);
        // The boxes start on the first and second field of the query, in the order of its columns.
        EXPECT_EQ(form.cmbXSeries->currentText(), QStringLiteral("Month"));
        EXPECT_EQ(form.cmbYSeries->currentText(), QStringLiteral("Total"));
        // A pie takes no series colour, calculation or arrow field, so those controls are switched
        // off. Choosing the XY kind below must switch the arrow field on again.
        form.cmbSeriesType->setCurrentIndex(int(cstPie));
        EXPECT_FALSE(form.cbColor->isEnabled());
        EXPECT_FALSE(form.rgSeriesCalc->isEnabled());
        EXPECT_FALSE(form.cmbArrowData->isEnabled());
        form.cmbSeriesType->setCurrentIndex(int(cstXY));
        EXPECT_TRUE(form.cmbArrowData->isEnabled());
        form.AddSeriesClick();
        form.DeleteSeriesClick();
        // One series was added, so this second delete meets an empty list and must do nothing.
        form.DeleteSeriesClick();
        EXPECT_FALSE(form.tbDeleteSeries->isEnabled());
        // Chosen again just before the add, so that the only series left when the window closes is
        // an XY one.
        form.cmbSeriesType->setCurrentIndex(int(cstXY));
        form.AddSeriesClick();
        form.CloseClick();
        return int(QDialog::Accepted);
    };
    Chart->ShowChartDesigner();
    ASSERT_EQ(Chart->ChartSeriesList->Count(), 1);
    EXPECT_EQ(Chart->ChartSeriesList->GetChartSeries(0)->SeriesType, cstXY);
    EXPECT_TRUE(Chart->NeedToSave);
    // Closing the designer must also redraw: the chart now has a drawn series as well as a defined
    // one.
    EXPECT_EQ(Chart->SeriesCount(), 1);
}

// The series editor as it opens: every control at least as tall as it needs, inside the window,
// and none lying over another.
TEST_F(Charts, TheSeriesEditorShowsEveryControlWholeAndApart)
{
    Chart->SetSQLStr(QStringLiteral("SELECT 'a' AS Month, 5 AS Total, 'z' AS L"));
    // Faults are gathered and not checked one by one, so a single run names each control that is
    // out of place.
    QStringList faults;
    *ModalRunner = [&](QDialog &aDialog) {
        // The window must be shown and its events handled before anything is measured. Until then
        // the layout has not settled and isVisible is false for the controls.
        aDialog.show();
        QApplication::processEvents();
        const QRect window = aDialog.rect();
        QList<QWidget *> controls;
        for (QWidget *w : aDialog.findChildren<QWidget *>())
            if (w->isVisible() && (qobject_cast<QLabel *>(w) || qobject_cast<QComboBox *>(w) ||
                                   qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                                   qobject_cast<QListWidget *>(w) || qobject_cast<QGroupBox *>(w)))
                controls << w;
        // A control's own position is relative to its parent, for example a group box. Mapping to
        // the dialog puts all rectangles in one system, so they can be compared.
        const auto at = [&](QWidget *w) { return QRect(w->mapTo(&aDialog, QPoint(0, 0)), w->size()); };
        for (QWidget *w : std::as_const(controls)) {
            const QString name =
                w->metaObject()->className() + QStringLiteral(" \"") +
                (qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text() : w->objectName()) + u'"';
            // minimumSizeHint is the least the control asks for with its current font and text.
            // Anything lower cuts its content.
            if (w->height() < w->minimumSizeHint().height())
                faults << name + QStringLiteral(" is cut: %1 of %2")
                                     .arg(w->height())
                                     .arg(w->minimumSizeHint().height());
            if (!window.contains(at(w)))
                faults << name + QStringLiteral(" lies outside the window");
            // A control inside another, such as a button in a group box, overlaps it rightly and
            // is skipped. Comparing the pointers with w < o reports each pair once and not from
            // both sides.
            for (QWidget *o : std::as_const(controls))
                if (o != w && !w->isAncestorOf(o) && !o->isAncestorOf(w) && at(w).intersects(at(o)) && w < o)
                    faults << name + QStringLiteral(" lies over ") + o->metaObject()->className();
        }
        return int(QDialog::Rejected);
    };
    Chart->ShowChartDesigner();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST(IDUsageChart, BlocksUpToTheMaximum)
{
    TMemDataSet rows;
    rows.AddFieldDef(QStringLiteral("Range"), ftInteger);
    rows.AddFieldDef(QStringLiteral("Value"), ftInteger);
    rows.Open();
    // Only blocks 0 and 2 have a row. Blocks 1 and 3 are left out on purpose, to see how the chart
    // fills the gaps.
    for (const auto &[range, value] : {std::pair{0, 1}, std::pair{2, 0}}) {
        rows.Append();
        rows.FieldByName(QStringLiteral("Range"))->SetAsInteger(range);
        rows.FieldByName(QStringLiteral("Value"))->SetAsInteger(value);
        rows.Post();
    }
    TvqIDUsageChart chart(nullptr);
    // The maximum is the last block and is included, so 3 gives four bars, 0 to 3.
    chart.Execute(rows, 3);
    EXPECT_EQ(chart.Captions(), (QStringList{"0", "1", "2", "3"}));
    // Block 0 has value 1 and counts as full, block 2 has value 0 and counts as part full, and the
    // blocks without a row are white.
    EXPECT_EQ(chart.BarColors(), (QList<qint32>{chart.FullColor, 0xFFFFFF, chart.PartFullColor, 0xFFFFFF}));
    // Integer division makes this 2, so there are three bars. They must replace the four from the
    // first call and not be added to them.
    chart.Execute(rows, 2500 / 1000);
    EXPECT_EQ(chart.Captions(), (QStringList{"0", "1", "2"}));
    // A maximum below 0 means there are no blocks. The earlier bars must be gone as well.
    chart.Execute(rows, -1);
    EXPECT_TRUE(chart.Captions().isEmpty());
}

} // namespace
