// Dashboards against the real server: built once and refreshed, record and table dashboards, names
// by letter case, grid titles, saving and restoring the arrangement and colour, the large-layout
// rule, and the component makers other views plug in.
#include "views_fixture.h"

#include "controls/uLayoutControl.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ServerFixture.h"
#include "views/uCharts.h"
#include "views/uCubes.h"
#include "views/uDashboards.h"
#include "views/uViewsHooks.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Takes dashboards from resource rows to built controls: a test adds rows with AddResource, Run
// opens or refreshes the dashboard of that name on Pages, and the checks read its layout items and
// their queries. The ID given to Run decides how placeholders are handled: 0 opens the dashboard
// for a whole table, a record's ID for that record. DashboardList keeps a dashboard under its
// name, so a second Run reaches the same object until Pages is reset and its tabs are destroyed.
// TSaveableProbe stands in for a control with settings of its own.
class Dashboards : public TViewsTest
{
  protected:
    void SetUp() override
    {
        TViewsTest::SetUp();
        StartViews();
        Pages = std::make_unique<TvqPageControl>(Window.get());
        // OpenedTwiceBuildsOnceAndRefreshes adds master 503; removing what lies above 502 lets the
        // record counts start again from masters 501 and 502.
        Side().Exec(QStringLiteral("DELETE FROM \"VwMaster\" WHERE \"ID\" > 502"));
    }
    void TearDown() override
    {
        Pages.reset(); // its tabs take the dashboards with them
        TViewsTest::TearDown();
    }
    TvqDashboard *Run(const QString &aName, const QString &aLinkTable, int aID)
    {
        RunDashboardByName(aName, aLinkTable, aID, Pages.get());
        return DashboardList()->DashboardByName(aName);
    }
    static QList<TvqDataGrid *> Grids(TvqDashboard *aDashboard)
    {
        QList<TvqDataGrid *> grids;
        // An item counts when its control casts to TvqDataGrid, so charts, cubes and boards drop
        // out. The grids keep the order of AbsoluteItems.
        for (TvqLayoutItem *item : aDashboard->AbsoluteItems())
            if (auto *grid = qobject_cast<TvqDataGrid *>(item->ItemControl()))
                grids << grid;
        return grids;
    }
    std::unique_ptr<TvqPageControl> Pages;
};

// A control that keeps settings and counts how often it is asked to.
class TSaveableProbe : public QLabel, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    using QLabel::QLabel;
    // Takes over the store and frees the one held before, so a pointer got earlier from GetIni is
    // dead after this call.
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override { FIni = std::move(aIni); }
    TvqMemIni *GetIni() override { return FIni.get(); }
    void LoadSettings() override { ++Loads; }
    void SaveSettings() override { ++Saves; }
    int Loads = 0, Saves = 0;

  private:
    // Starts with a store of its own, so GetIni gives a valid pointer before the first SetIni.
    std::unique_ptr<TvqMemIni> FIni = std::make_unique<TvqMemIni>();
};

} // namespace

TEST_F(Dashboards, OpenedTwiceBuildsOnceAndRefreshes)
{
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\", \"Name\" FROM \"VwMaster\" ORDER BY \"ID\""),
                QStringLiteral("Masters"));
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Chart"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT 1"));
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0);
    ASSERT_EQ(Grids(d).size(), 1); // the chart row adds a chart, not a grid
    EXPECT_EQ(d->objectName(), QStringLiteral("VwSalesBoard"));
    EXPECT_EQ(d->ImageIndex, 11);
    EXPECT_EQ(Grids(d)[0]->Q()->RecordCount(), 2);

    // Added between two runs of the same board: the count can go from 2 to 3 only if the second
    // run queries again, while the same pointer and a BuildCount of 1 show that the board was not
    // rebuilt.
    Side().Exec(QStringLiteral("INSERT INTO \"VwMaster\" (\"ID\", \"Name\") VALUES (503, 'Third')"));
    EXPECT_EQ(Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0), d);
    EXPECT_EQ(d->BuildCount, 1);
    ASSERT_EQ(Grids(d).size(), 1);
    EXPECT_EQ(Grids(d)[0]->Q()->RecordCount(), 3);
    int tabs = 0;
    for (TvqTabSheet *sheet : Pages->Pages())
        tabs += sheet->Caption() == QLatin1String("Vw Sales Board");
    EXPECT_EQ(tabs, 1);
    // One entry for two runs: the refresh is not logged as a second opening.
    EXPECT_EQ(Activities(), (QStringList{QStringLiteral("2|VwMaster|0|Vw Sales Board")}));
}

TEST_F(Dashboards, RecordDashboardRunsWithTheRecordsID)
{
    // The two rows write the placeholder differently, %d and [BO VwMaster]; for record 502 both
    // must become 502, so each grid shows the one master named Second.
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\", \"Name\" FROM \"VwMaster\" WHERE \"ID\" = %d"));
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\", \"Name\" FROM \"VwMaster\" WHERE \"ID\" = [BO VwMaster]"));
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 502);
    const QList<TvqDataGrid *> grids = Grids(d);
    ASSERT_EQ(grids.size(), 2);
    for (TvqDataGrid *grid : grids) {
        ASSERT_EQ(grid->Q()->RecordCount(), 1);
        EXPECT_EQ(grid->Q()->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Second"));
    }
    // A refresh for another record runs the kept texts again with its ID.
    RunDashboardByName(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 501, Pages.get());
    for (TvqDataGrid *grid : grids)
        EXPECT_EQ(grid->Q()->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("First"));
}

TEST_F(Dashboards, TableDashboardLeavesTheRecordPlaceholderToBeAskedFor)
{
    QStringList asked;
    // Plays the user who fills in the search form: it notes the text it was shown and answers 501
    // for the placeholder.
    DataHooks->SearchForm = [&asked](const QString &aSQL, const QString &) {
        asked << aSQL;
        TvqSearchFormResult r;
        r.SQLStr = QString(aSQL).replace(QStringLiteral("[BO VwMaster]"), QStringLiteral("501"));
        return r;
    };
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\", \"Name\" FROM \"VwMaster\" WHERE \"ID\" = [BO VwMaster]"));
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0);
    // With ID 0 there is no record to put in, so the text must reach the form with its placeholder
    // still in place, and just once.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("[BO VwMaster]")));
    ASSERT_EQ(Grids(d).size(), 1);
    EXPECT_EQ(Grids(d)[0]->Q()->RecordCount(), 1);
}

TEST_F(Dashboards, NameFoundInAnyCaseButRowsMatchedExactly)
{
    AddResource(QStringLiteral("Vw Case Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\" FROM \"VwMaster\""));
    AddResource(QStringLiteral("VW CASE BOARD"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\" FROM \"VwMaster\""));
    // Both rows name the same board but for letter case. Building takes rows by the exact name,
    // hence one grid and not two, while the lookups below ignore case.
    TvqDashboard *d = Run(QStringLiteral("Vw Case Board"), QStringLiteral("VwMaster"), 0);
    EXPECT_EQ(Grids(d).size(), 1);
    EXPECT_EQ(DashboardList()->DashboardByName(QStringLiteral("vw case BOARD")), d);
    EXPECT_TRUE(DashboardList()->IsDashboardPresent(QStringLiteral("VW CASE BOARD")));
}

TEST_F(Dashboards, GridTitleIsCutTo34AndItsHintKeepsTheWhole)
{
    const QString description = QStringLiteral("Masters by the month they were made in, newest first");
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\" FROM \"VwMaster\""), description);
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0);
    ASSERT_EQ(Grids(d).size(), 1);
    // The description has 52 characters; its first 34 are "Masters by the month they were mad",
    // cut inside a word.
    EXPECT_EQ(Grids(d)[0]->Toolbar()->Title(), description.left(34));
    EXPECT_EQ(Grids(d)[0]->toolTip(), description);
}

TEST_F(Dashboards, SavingWritesOneSharedValueAndAReopenRestoresArrangementAndColour)
{
    const int first =
        AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                    QStringLiteral("SELECT \"ID\" FROM \"VwMaster\""));
    const int second =
        AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                    QStringLiteral("SELECT \"Name\" FROM \"VwMaster\""));
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0);
    // A layout item is named after its kind and the ID of its resource row, so the name stays the
    // same when the board is built again and a saved position can find its item.
    const QString secondItem = QStringLiteral("ItemGrid") + QString::number(second);
    ASSERT_NE(d->FindItem(secondItem), nullptr);
    d->Customize();
    EXPECT_TRUE(d->miSaveThisLook->isEnabled());
    // Puts the second grid before the first, the reverse of the order the rows were added in; a
    // restored layout can then be told from a newly built one.
    ASSERT_TRUE(d->MoveElement(d->FindItem(secondItem), d->Root(), 0));
    d->SetDashboardColor(QColor(10, 120, 200));
    d->SaveDashboardSettingsClick();
    EXPECT_EQ(TimedMessages().last(), QStringLiteral("Done"));
    // Customize turned the command on and a successful save turns it off; the test without a
    // database expects it to stay on.
    EXPECT_FALSE(d->miSaveThisLook->isEnabled());

    const auto system = TestConnection(QStringLiteral("SystemDB"));
    const TEngineResult rows = system->Query(
        QStringLiteral("SELECT \"StaffID\", \"Value\" FROM \"ConfigurationSettings\" WHERE \"SectionName\" = "
                       "'VwSalesBoard' AND \"ElementName\" = 'DashboardSettings'"));
    ASSERT_EQ(rows.Rows.size(), 1);
    EXPECT_EQ(rows.Rows[0][0].toInt(), 0); // shared by all users
    EXPECT_TRUE(rows.Rows[0][1].toString().contains(QStringLiteral("DashboardColor=")));
    // The arrangement goes straight into the value: no scratch file on the way.
    EXPECT_FALSE(QFile::exists(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                   .filePath(QStringLiteral("dxDashSettings.ini"))));

    // The program again: a new dashboard of the name reads what was saved.
    Pages.reset();
    Pages = std::make_unique<TvqPageControl>(Window.get());
    TvqDashboard *again = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->BuildCount, 1);
    EXPECT_EQ(again->DashboardColor(), QColor(10, 120, 200));
    ASSERT_FALSE(again->Root()->Children().isEmpty());
    EXPECT_EQ(again->Root()->Children().first()->Name(), secondItem);
    EXPECT_NE(again->FindItem(QStringLiteral("ItemGrid") + QString::number(first)), nullptr);
}

TEST_F(Dashboards, SaveWithoutTheDatabaseSaysSoAndStaysEnabled)
{
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0);
    d->Customize();
    // Cut after the board is open and being customized, so that saving is the step that meets the
    // lost connection.
    DBObject()->Disconnect();
    d->SaveDashboardSettingsClick();
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("no database connection")));
    EXPECT_FALSE(TimedMessages().contains(QStringLiteral("Done")));
    EXPECT_TRUE(d->miSaveThisLook->isEnabled());
}

TEST_F(Dashboards, ChildSettingsStopShortOnALayoutOfAThousandItems)
{
    TvqBaseDashboard d(Window.get());
    d.setObjectName(QStringLiteral("VwCaseBoard"));
    auto *probe = new TSaveableProbe(QStringLiteral("probe"));
    probe->setObjectName(QStringLiteral("Probe"));
    d.AddControl(probe);
    // One save and one load on a small layout show that the probe is reached at all; otherwise the
    // unchanged counts at the end would prove nothing.
    d.ControlsSaveSettings();
    d.ControlsLoadSettings();
    EXPECT_EQ(probe->Saves, 1);
    EXPECT_EQ(probe->Loads, 1);
    d.BeginUpdate();
    // Runs until the count reaches MaxItems, so a layout of that size must already be treated as
    // too large. The calls after it then leave both counters at 1.
    while (d.ElementCount() < TvqBaseDashboard::MaxItems)
        d.AddItem(d.Root(), QStringLiteral("Filler"), new QLabel(), QString(), false);
    d.EndUpdate();
    d.ControlsSaveSettings();
    d.ControlsLoadSettings();
    EXPECT_EQ(probe->Saves, 1);
    EXPECT_EQ(probe->Loads, 1);
}

TEST_F(Dashboards, LinkTableIconIsReadWithTheNameBound)
{
    TvqDashboard d(Window.get());
    d.SetLinkTable(QStringLiteral("VwBig"));
    EXPECT_EQ(d.ImageIndex, 15);
    // Bound as a value, this is merely a name no table has, so the icon goes back to 0 and no
    // error is logged. Joined into the query text, its quotes would end the string and the OR
    // would match any row.
    d.SetLinkTable(QStringLiteral("VwBig' OR '1'='1"));
    EXPECT_EQ(d.ImageIndex, 0);
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

TEST_F(Dashboards, ChartAndCubeRowsAddTheRealViewsThatFollowTheRecord)
{
    const int chart =
        AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Chart"), QStringLiteral("VwMaster"),
                    QStringLiteral("SELECT \"ID\", \"Name\" FROM \"VwMaster\" WHERE \"ID\" = %d"));
    const int cube =
        AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Cube"), QStringLiteral("VwMaster"),
                    QStringLiteral("SELECT \"ID\", \"Name\" FROM \"VwMaster\" WHERE \"ID\" <= [BO VwMaster]"),
                    QStringLiteral("Masters so far"));
    // The chart selects the record itself and the cube everything up to it: for 501 both have one
    // row, for 502 the chart still has one and the cube two. The later checks rely on that
    // difference.
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 501);
    TvqLayoutItem *chartItem = d->FindItem(QStringLiteral("ItemChart") + QString::number(chart));
    TvqLayoutItem *cubeItem = d->FindItem(QStringLiteral("ItemCube") + QString::number(cube));
    ASSERT_NE(chartItem, nullptr);
    ASSERT_NE(cubeItem, nullptr);
    auto *chartPanel = qobject_cast<TvqChartPanel *>(chartItem->ItemControl());
    auto *cubePanel = qobject_cast<TvqCubePanel *>(cubeItem->ItemControl());
    ASSERT_NE(chartPanel, nullptr);
    ASSERT_NE(cubePanel, nullptr);
    EXPECT_EQ(chartPanel->Chart->SaveID(), chart);
    EXPECT_EQ(cubePanel->SaveID(), cube);
    EXPECT_EQ(cubePanel->toolTip(), QStringLiteral("Masters so far"));
    ASSERT_TRUE(chartPanel->Chart->Q->Active());
    EXPECT_EQ(chartPanel->Chart->Q->RecordCount(), 1);
    EXPECT_EQ(cubePanel->Q()->RecordCount(), 1);
    EXPECT_EQ(d->QueryList.size(), 2);
    // The same dashboard for another record runs the kept texts with its ID.
    EXPECT_EQ(Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 502), d);
    EXPECT_EQ(chartPanel->Chart->Q->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Second"));
    EXPECT_EQ(cubePanel->Q()->RecordCount(), 2);

    // "Show Grid" of each opens one grid window over the rows the view shows.
    chartPanel->UpdateDataMenu();
    ASSERT_TRUE(chartPanel->miShowGrid->isEnabled());
    ASSERT_TRUE(cubePanel->tbShowGrid->isEnabled());
    // Asked twice for each view; the count of one form below shows that the second request left no
    // second window.
    for (int i = 0; i < 2; ++i) {
        chartPanel->miShowGrid->trigger();
        cubePanel->tbShowGrid->click();
    }
    for (const QString &name : {QStringLiteral("ChartGridForm"), QStringLiteral("CubeDataGridForm")}) {
        QList<TvqListGridForm *> forms;
        // The test holds no pointer to the forms, so it finds them among the application's
        // top-level windows by class and object name.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TvqListGridForm *>(w); form && form->objectName() == name)
                forms << form;
        ASSERT_EQ(forms.size(), 1) << name.toStdString();
        EXPECT_TRUE(forms[0]->isVisible());
        EXPECT_FALSE(forms[0]->windowTitle().isEmpty());
        EXPECT_EQ(forms[0]->Grid->Q()->RecordCount(), name == QLatin1String("ChartGridForm") ? 1 : 2);
        // A top-level window could outlive this test; deleting it here also keeps it out of later
        // searches of topLevelWidgets.
        delete forms[0];
    }
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

TEST_F(Dashboards, RegisteredComponentMakersAddTheirChildren)
{
    TScopedSeam<TvqDashboardChildMakers> makers(DashboardChildMakers());
    QList<TvqDashboardChildRequest> asked;
    QList<int> boardIDs;
    makers->Makers.insert(QStringLiteral("Chart"), [&asked](const TvqDashboardChildRequest &aRequest) {
        asked << aRequest;
        auto *chart = new QLabel(QStringLiteral("chart"));
        chart->setObjectName(QStringLiteral("Chart") + QString::number(aRequest.ID));
        return TvqDashboardChild{chart, nullptr, false, {}};
    });
    makers->Makers.insert(
        QStringLiteral("Kanban Board"), [&boardIDs](const TvqDashboardChildRequest &aRequest) {
            auto *board = new QLabel(QStringLiteral("board"), aRequest.Dashboard);
            board->setObjectName(QStringLiteral("KanbanLayout") + QString::number(aRequest.ID));
            // The function in the last member is what a refresh calls with the record's ID; the
            // chart maker above passes an empty one.
            return TvqDashboardChild{board, nullptr, true, [&boardIDs](int aID) { boardIDs << aID; }};
        });
    const int chart =
        AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Chart"), QStringLiteral("VwMaster"),
                    QStringLiteral("SELECT \"ID\" FROM \"VwMaster\" WHERE \"ID\" = %d"));
    const int board = AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Kanban Board"),
                                  QStringLiteral("VwMaster"), QStringLiteral("SELECT 1"));
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Cube"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT 1"));
    TvqDashboard *d = Run(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 501);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].ID, chart);
    // The maker is handed both texts: the one with its placeholder, which can be filled again for
    // another record, and the one already filled in for 501.
    EXPECT_EQ(asked[0].SQLStr, QStringLiteral("SELECT \"ID\" FROM \"VwMaster\" WHERE \"ID\" = %d"));
    EXPECT_EQ(asked[0].ReplacedSQL, QStringLiteral("SELECT \"ID\" FROM \"VwMaster\" WHERE \"ID\" = 501"));
    EXPECT_NE(d->FindItem(QStringLiteral("ItemChart") + QString::number(chart)), nullptr);
    ASSERT_NE(d->KanbanBoard, nullptr);
    // Beside a chart the board has its own place, never laid over the chart.
    EXPECT_NE(d->FindItem(QStringLiteral("ItemKanbanLayout") + QString::number(board)), nullptr);
    RunDashboardByName(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 502, Pages.get());
    // Building for 501 does not call the board's function; the refresh for 502 does, so the list
    // holds 502 alone.
    EXPECT_EQ(boardIDs, QList<int>{502});
}

TEST_F(Dashboards, ABoardAloneIsNoLayoutItem)
{
    TScopedSeam<TvqDashboardChildMakers> makers(DashboardChildMakers());
    makers->Makers.insert(QStringLiteral("Kanban Board"), [](const TvqDashboardChildRequest &aRequest) {
        auto *board = new QLabel(QStringLiteral("board"), aRequest.Dashboard);
        board->setObjectName(QStringLiteral("KanbanLayout") + QString::number(aRequest.ID));
        return TvqDashboardChild{board, nullptr, true, {}};
    });
    const int board = AddResource(QStringLiteral("Vw Board Alone"), QStringLiteral("Kanban Board"),
                                  QStringLiteral("VwMaster"), QStringLiteral("SELECT 1"));
    TvqDashboard *d = Run(QStringLiteral("Vw Board Alone"), QStringLiteral("VwMaster"), 501);
    ASSERT_NE(d->KanbanBoard, nullptr);
    // A like maker and row beside a chart give an item in the test above; alone, the board is
    // reached through KanbanBoard and has no item to look up.
    EXPECT_EQ(d->FindItem(QStringLiteral("ItemKanbanLayout") + QString::number(board)), nullptr);
}

#include "test_uDashboards.moc"
