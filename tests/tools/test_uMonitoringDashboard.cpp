// The monitoring page against the test server: the locks of another session, the empty page of a
// disconnected program, and a refused statement in the error grid.
#include "tools_fixture.h"

#include "controls/uLayoutControl.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "forms/uGrids.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uMonitoringDashboard.h"
#include "views/uCharts.h"

namespace {

class TMonitoringTest : public TToolsDBTest
{
  protected:
    // Gives each row as "first column=second column", in the query's order. A query that is not
    // active gives an empty list, the same as one without rows.
    QStringList Rows(TvqQuery &aQ)
    {
        QStringList out;
        if (aQ.Active())
            for (aQ.First(); !aQ.Eof(); aQ.Next())
                out << aQ.Fields()[0]->AsString() + u'=' + aQ.Fields()[1]->AsString();
        return out;
    }
};

TEST_F(TMonitoringTest, ObjectsWithMoreThanTwoLocksOfAnotherSessionAreListed)
{
    // The lock list comes from a table that the server may lack; without it there is nothing to
    // chart, so the test is skipped.
    if (Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                  "'information_schema' AND TABLE_NAME = 'METADATA_LOCK_INFO'"))
            .Rows[0][0]
            .toInt() == 0)
        GTEST_SKIP() << "the server lists no named locks";
    // Named locks belong to the session that took them, so another connection holds them and must
    // stay open until they are released.
    const auto holder = TestConnection(TestDatabase());
    // A lock is named database.table.ID, and the 0 means that GET_LOCK does not wait.
    const auto lock = [&](const QString &aTable, int aID) {
        holder->Query(
            QStringLiteral("SELECT GET_LOCK(:N, 0)"),
            {{QStringLiteral("N"), QStringLiteral("%1.%2.%3").arg(TestDatabase(), aTable).arg(aID)}});
    };
    // Three locks on People and two on Status stand on either side of the limit: only more than
    // two are listed, so People shows with 3 and Status does not.
    for (int id : {1, 2, 3})
        lock(QStringLiteral("People"), id);
    for (int id : {1, 2})
        lock(QStringLiteral("Status"), id);
    TMonitoringDashboard dashboard(nullptr);
    ASSERT_EQ(dashboard.Charts.size(), 3);
    EXPECT_EQ(Rows(*dashboard.Charts[2]->Q), QStringList{QStringLiteral("People (Table)=3")});
    // The holder lets go of everything, and Refresh must ask the server again: the row has to
    // vanish from the same chart.
    holder->Query(QStringLiteral("SELECT RELEASE_ALL_LOCKS()"));
    dashboard.Refresh();
    EXPECT_EQ(Rows(*dashboard.Charts[2]->Q), QStringList());
    // Two columns, each of two views.
    EXPECT_NE(dashboard.FindGroup(QStringLiteral("LeftColumn")), nullptr);
    EXPECT_NE(dashboard.FindGroup(QStringLiteral("RightColumn")), nullptr);
}

TEST_F(TMonitoringTest, RefusedStatementShowsInTheErrorGridAndADisconnectedPageIsEmpty)
{
    const QString marker = QStringLiteral("SELECT * FROM \"NoSuchMonitoringProbe\"");
    // The table does not exist, so the server refuses the statement; its name is the mark to look
    // for in the grid.
    ExecQRows(marker);
    TMonitoringDashboard dashboard(nullptr);
    ASSERT_TRUE(dashboard.ErrorGrid);
    TvqQuery &q = *dashboard.ErrorGrid->Q();
    bool found = false;
    // There is no break, so each row that names the probe must carry 1146, the server's code for
    // an unknown table.
    if (q.Active())
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName(QStringLiteral("Function"))
                    ->AsString()
                    .contains(QStringLiteral("NoSuchMonitoringProbe"))) {
                found = true;
                EXPECT_EQ(q.FieldByName(QStringLiteral("ErrorCode"))->AsInteger(), 1146);
            }
    EXPECT_TRUE(found);

    // The first page is still alive when the connection goes; the second is built without one and
    // must come up with no charts, grid or items.
    DBObject()->Disconnect();
    TMonitoringDashboard empty(nullptr);
    EXPECT_TRUE(empty.Charts.isEmpty());
    EXPECT_EQ(empty.ErrorGrid, nullptr);
    EXPECT_TRUE(empty.AbsoluteItems().isEmpty());
    // Refreshing a page that has nothing on it must pass without harm.
    empty.Refresh();
}

TEST_F(TMonitoringTest, UtilityMakesOneMonitoringPageSecondAndRefreshesIt)
{
    TfrmDBManagementUtility utility(nullptr);
    // The second call must find the page made by the first and not add another.
    utility.ShowMonitoringChartsClick();
    utility.ShowMonitoringChartsClick();
    int pages = 0;
    for (TvqTabSheet *sheet : utility.PageControl->Pages())
        if (utility.PageControl->tabText(utility.PageControl->indexOf(sheet)) == QLatin1String("Monitoring"))
            ++pages;
    EXPECT_EQ(pages, 1);
    // Index 1 is the second tab, as tabs count from 0.
    EXPECT_EQ(utility.PageControl->tabText(1), QStringLiteral("Monitoring"));
    ASSERT_TRUE(utility.MonitoringDashboard);
    EXPECT_EQ(utility.MonitoringDashboard->Charts.size(), 3);
}

} // namespace
