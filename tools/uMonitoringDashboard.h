// The database server's state for the developer: memory per user and per table, the objects with
// many session locks, and the statements the server refused.
#pragma once

#include "views/uDashboards.h"

class TvqChart;

class TMonitoringDashboard : public TvqDashboard
{
    Q_OBJECT
  public:
    // Without a connected database the dashboard stays empty.
    explicit TMonitoringDashboard(QWidget *aOwner);

    // Runs every chart's and the grid's statement again.
    void Refresh();

    QList<QPointer<TvqChart>> Charts;
    QPointer<TvqDataGrid> ErrorGrid;

  private:
    TvqChart *AddMonitoringChart(int aID, const QString &aSQL, const QString &aTitle,
                                 const QString &aSettings);
    void Arrange(QWidget *aErrors, QWidget *aLocks, QWidget *aUsers, QWidget *aTables);
};
