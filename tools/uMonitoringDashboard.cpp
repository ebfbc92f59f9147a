/*
 * Queries the server's session, lock and log tables and shows the results in three charts and one
 * grid. The constructor makes them and has Arrange place them in two columns. The charts and the
 * grid's query keep their statement in StoredSQLStr, from which Refresh runs it again, and their
 * queries join QueryList. With no connection the constructor stops early, leaving the chart list
 * empty and the grid null, and Refresh then does nothing.
 */
#include "tools/uMonitoringDashboard.h"

#include "controls/uLayoutControl.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "forms/uGrids.h"
#include "foundation/uToolbars.h"
#include "views/uCharts.h"

namespace {

// The left join keeps a session without statistics, but its SUM is NULL, which fails MemoryUse >
// 0, so it isn't listed. Sessions with the same Process add up to one row.
const QString MemoryPerUserSQL = QStringLiteral(
    " SELECT \r   SS.Process AS \"User\", \r   SUM(SSS.CurrentBufferSize) AS MemoryUse, \r   SUM(SSS.Writes) "
    "AS "
    "Writes \r FROM Configuration.ServerSessions SS \r LEFT JOIN Configuration.ServerSessionStatistics SSS "
    "ON SS.ID "
    "= SSS.SessionID \r GROUP BY SS.Process \r HAVING MemoryUse > 0 \r ORDER BY MemoryUse DESC ");
// Sums over all sessions: a table with 3000 in one session's buffers and 2000 in another's gives
// one row of 5000.
const QString MemoryPerTableSQL =
    QStringLiteral(" SELECT \r   SSS.TableName, \r   SUM(SSS.CurrentBufferSize) AS MemoryUse, \r   "
                   "SUM(SSS.Writes) AS Writes \r "
                   "FROM Configuration.ServerSessionStatistics SSS  \r GROUP BY SSS.TableName \r HAVING "
                   "MemoryUse > 0 \r ORDER BY "
                   "MemoryUse DESC ");
// Database-level locks are never counted; an object needs more than two locks to be listed.
const QString LocksSQL = QStringLiteral(" SELECT \r   CONCAT(ObjectName, ' (', ObjectType, ')') AS "
                                        "\"Object\", \r   COUNT(*) AS \"Count\" \r FROM "
                                        "Configuration.ServerSessionLocks \r WHERE NOT ObjectType = "
                                        "'Database' \r GROUP BY ObjectName, ObjectType \r "
                                        "HAVING \"Count\" > 2 \r ORDER BY \"Count\" DESC, \"Object\" ");
const QString ErrorLogSQL =
    QStringLiteral(" SELECT \r   \"Function\", \r   \"ErrorCode\", \r   \"Description\", \r   "
                   "\"LogTimeStamp\" AS DateCreated \r "
                   "FROM Configuration.LogEvents \r WHERE Category = 'Error' \r ORDER BY LogTimeStamp DESC ");

// The first arg call fills %1 to %3 together; the three calls after it each fill the lowest number
// left, so type, series title and colour must stay in that order. aX and aY are column names or
// aliases of the chart's statement, such as MemoryUse, and have to change with it.
QString ChartSettings(const QString &aTitle, const QString &aX, const QString &aY, int aType,
                      const QString &aSeriesTitle, int aColour)
{
    return QStringLiteral(
               "[General]\r\nDateSaved=17/08/2020\r\nSeriesCount=1\r\nTitle=%1\r\nFooterText=\r\n"
               "View3D=0\r\nLegendVisible=0\r\nAxisVisible=1\r\n[Series0]\r\nArrowAxisFieldName=\r\n"
               "XAxisFieldName=%2\r\nYAxisFieldName=%3\r\nCalcOption=0\r\nSeriesType=%4\r\nTitle=%5\r\n"
               "Color=%6\r\nShowDataPoints=0\r\n")
        .arg(aTitle, aX, aY)
        .arg(aType)
        .arg(aSeriesTitle)
        .arg(aColour);
}

} // namespace

TMonitoringDashboard::TMonitoringDashboard(QWidget *aOwner) : TvqDashboard(aOwner)
{
    TvqDBObject *db = DBObject();
    // Leaves before BeginUpdate, so the early return doesn't leave an update open.
    if (!db || !db->Connected())
        return;
    setObjectName(QStringLiteral("MonitoringDashboard"));
    DashboardName = objectName();
    BeginUpdate();
    TvqChart *users = AddMonitoringChart(1, MemoryPerUserSQL, QStringLiteral("Memory Use Per User"),
                                         ChartSettings(QStringLiteral("Memory Use Per User"),
                                                       QStringLiteral("User"), QStringLiteral("MemoryUse"), 6,
                                                       QStringLiteral("User Mem Use"), 32768));
    TvqChart *tables = AddMonitoringChart(
        2, MemoryPerTableSQL, QStringLiteral("Memory Use Per Data-table"),
        ChartSettings(QStringLiteral("Table Memory Use"), QStringLiteral("TableName"),
                      QStringLiteral("MemoryUse"), 3, QStringLiteral("Table Mem Use"), 32768));
    TvqChart *locks =
        AddMonitoringChart(3, LocksSQL, QStringLiteral("Active Server Locks for database objects"),
                           ChartSettings(QStringLiteral(" Server Session Locks"), QStringLiteral("Object"),
                                         QStringLiteral("Count"), 3, QStringLiteral("-unnamed-"), 8388608));
    ErrorGrid = new TvqDataGrid(this);
    ErrorGrid->setObjectName(QStringLiteral("Grid4"));
    if (ErrorGrid->Toolbar())
        ErrorGrid->Toolbar()->SetTitle(QStringLiteral("Error Log: Statements which have generated errors"));
    if (ErrorGrid->GroupPanel())
        ErrorGrid->GroupPanel()->hide();
    ErrorGrid->SetSQLStr(ErrorLogSQL);
    // SetSQLStr gives the grid its statement now; this copy is the one Refresh reads later.
    ErrorGrid->Q()->StoredSQLStr = ErrorLogSQL;
    QueryList.append(ErrorGrid->Q());
    // Arrange goes by position: left column top and bottom, then right column top and bottom. For
    // the charts it gets their parent widgets.
    Arrange(ErrorGrid, locks->parentWidget(), users->parentWidget(), tables->parentWidget());
    EndUpdate();
}

TvqChart *TMonitoringDashboard::AddMonitoringChart(int aID, const QString &aSQL, const QString &aTitle,
                                                   const QString &aSettings)
{
    auto *panel = new TvqChartPanel(this);
    panel->setObjectName(QStringLiteral("Chart") + QString::number(aID));
    panel->SetTitle(aTitle);
    TvqChart *chart = panel->Chart;
    // The settings, which name the axis fields, are in place before the statement is set.
    chart->ChartSeriesList->SetObjectProperties(aSettings);
    chart->SetSQLStr(aSQL);
    chart->StoredSQLStr = aSQL;
    QueryList.append(chart->Q);
    Charts.append(chart);
    return chart;
}

void TMonitoringDashboard::Arrange(QWidget *aErrors, QWidget *aLocks, QWidget *aUsers, QWidget *aTables)
{
    // Two columns side by side: the error log above the locks, the memory per user above the memory
    // per table.
    Root()->SetDirection(TvqLayoutDirection::Horizontal);
    const auto column = [this](const QString &aName, QWidget *aTop, QWidget *aBottom) {
        // The item names come from the widgets' object names, so the error grid's item is
        // "ItemGrid4"; the object names must be set before Arrange runs.
        TvqLayoutGroup *group = AddGroup(Root(), aName, QString());
        group->SetShowCaption(false);
        group->SetShowBorder(false);
        group->FillHeight = true;
        for (QWidget *w : {aTop, aBottom}) {
            TvqLayoutItem *item =
                AddItem(group, QStringLiteral("Item") + w->objectName(), w, QString(), false);
            item->FillWidth = true;
            item->FillHeight = true;
            // The loop adds the top widget first, so the splitter lands between the two items.
            if (w == aTop)
                TvqLayoutControl::AddSplitter(group, QStringLiteral("Splitter"), true)->FillWidth = true;
        }
    };
    column(QStringLiteral("LeftColumn"), aErrors, aLocks);
    TvqLayoutControl::AddSplitter(Root(), QStringLiteral("Splitter"), false)->FillHeight = true;
    column(QStringLiteral("RightColumn"), aUsers, aTables);
}

void TMonitoringDashboard::Refresh()
{
    // The list holds QPointers, which turn null when a chart is destroyed, so such a chart is
    // passed over.
    for (const QPointer<TvqChart> &chart : std::as_const(Charts))
        if (chart)
            chart->SetSQLStr(chart->StoredSQLStr);
    if (ErrorGrid)
        ErrorGrid->Q()->RefreshData(ErrorGrid->Q()->StoredSQLStr);
}
