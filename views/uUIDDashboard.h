// The identifier dashboard: per user the EditHistory IDs used in the last year, the published updates
// waiting, the identifier generator's row, the thousand-blocks of IDs in use, the weekly edits, and a
// window to inspect and remove server sessions.
#pragma once

#include "views/uDashboards.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class TvqCDSGrid;
class TvqChartPanel;
class TvqDBLayout;
class TvqForm;
class TvqIDUsageChart;
class TvqSensitiveQuery;
class TvqToolbar;

// A dashboard like any other: its layout popup arranges the parts, and the arrangement is kept.
class TvqUIDDashboard : public TvqBaseDashboard
{
    Q_OBJECT
  public:
    explicit TvqUIDDashboard(QWidget *aOwner);
    ~TvqUIDDashboard() override;

    // Why the dashboard cannot be shown (one line per missing procedure); empty when it can.
    static QStringList MissingProcedures();
    // The identifier blocks' query, the weekly edits' and the user ranges'.
    static QString IDBlocksSQL();
    static QString WeeklyEditsSQL();
    static QString UserRangesSQL();
    static QString ServerSessionsSQL();

    void ShowPendingUpdatesClick();
    void ShowServerSessionsClick();
    // Removes the session selected in the sessions window after asking.
    void RemoveSelectedSessionClick();
    // Removes a session by its ID; refuses the program's own. Answers whether it was removed.
    bool RemoveServerSession(int aID);

    bool Built() const { return FBuilt; }
    int MaxUID = 0;
    TvqCDSGrid *UserRangesGrid = nullptr;
    TvqCDSGrid *PublishedUpdatesGrid = nullptr;
    TvqSensitiveQuery *Q = nullptr;
    TvqDBLayout *UIDGeneratorDataLayout = nullptr;
    TvqToolbar *Toolbar = nullptr;
    TvqIDUsageChart *IDUsageChart = nullptr;
    TvqChartPanel *EHUsageChart = nullptr;
    QPointer<TvqForm> SavedUpdatesGridForm;
    QPointer<TvqForm> ServerSessionGrid;
    TvqCDSGrid *ServerSessions = nullptr;

  private:
    void Build();
    bool FBuilt = false;
};
