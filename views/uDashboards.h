// Dashboards: the Resources rows that share one name, each a child view (grid, data viewer, and the
// chart, cube and kanban kinds that register themselves) arranged in a layout the user can
// customise, colour and save as one shared settings value; the process-wide list of dashboards by
// name; and the "System Entities" page, a dashboard of the business objects' tile bars.
#pragma once

#include "controls/uLayoutControl.h"
#include "data/uMemIni.h"
#include "data/uSystemSettings.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class TvqBOTileBar;
class TvqDashboard;
class TvqDataGrid;
class TvqDataviewer;
class TvqHelpContext;
class TvqPopupMenu;
class TvqQuery;
class TvqResource;

// ---------------------------------------------------------------------------------------------
// Children by component

// One Resources row of a dashboard, as a child maker gets it.
struct TvqDashboardChildRequest
{
    TvqDashboard *Dashboard = nullptr;
    TvqResource *Resource = nullptr; // the row's resource, when the resources cache has it
    int ID = 0;
    QString SQLStr;      // the row's raw text, kept for refreshes
    QString ReplacedSQL; // with the record's ID in place (the raw text for a table's dashboard)
    QString Description;
    bool UseSaveID = true;
};

// What a child maker gives back; an empty Control adds nothing.
struct TvqDashboardChild
{
    QWidget *Control = nullptr;
    // Runs again with the dashboard (its StoredSQLStr holds the raw text).
    TvqQuery *Query = nullptr;
    // The child placed itself (a board filling the dashboard): no layout item is made for it.
    bool Placed = false;
    // Told the record on every refresh (boards that take an ID rather than a statement).
    std::function<void(int aVariableID)> SetID;
};

using TvqDashboardChildMaker = std::function<TvqDashboardChild(const TvqDashboardChildRequest &aRequest)>;

// The makers by component name ("Grid", "Dataviewer", "Chart", "Cube", "Kanban Board"), filled by
// StartViews(); a component without a maker adds nothing to a dashboard.
struct TvqDashboardChildMakers
{
    QHash<QString, TvqDashboardChildMaker> Makers;
};
TvqDashboardChildMakers &DashboardChildMakers();

// ---------------------------------------------------------------------------------------------
// Base dashboard

class TvqBaseDashboard : public TvqLayoutControl, public IvqHelpContext, public ISaveableParent
{
    Q_OBJECT
    Q_INTERFACES(IvqHelpContext ISaveable ISaveableParent)
  public:
    explicit TvqBaseDashboard(QWidget *aOwner);
    ~TvqBaseDashboard() override;

    TvqHelpContext *GetHelpContext() override;
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() const { return FIni.get(); }

    virtual void AddControl(QWidget *aControl);
    TvqLayoutSplitter *AddSplitter(bool aHorizontal);
    void ControlsLoadSettings() override;
    void ControlsSaveSettings() override;
    void LoadSettings() override;
    void SaveSettings() override;
    // Why the last save stored nothing ('' when it stored the value).
    QString LastSaveError() const { return FLastSaveError; }

    // The popup's commands.
    void Customize();
    void PickColour();
    void SaveDashboardSettingsClick();
    void LayoutClick();

    QColor DashboardColor() const;
    void SetDashboardColor(const QColor &aColour);
    // The settings section: the component name.
    QString SettingsSection() const { return objectName(); }
    // Layout operations stop short on a layout this large.
    static constexpr int MaxItems = 1000;
    bool TooManyItems() const;

    TvqPopupMenu *PopupMenu = nullptr;
    QAction *miSaveThisLook = nullptr;

  protected:
    TvqLayoutLookAndFeel FLook;
    std::unique_ptr<TvqMemIni> FIni;
    QPointer<TvqHelpContext> FHelpContext;
    QPointer<QWidget> FCustomizeForm;
    QString FLastSaveError;
};

// ---------------------------------------------------------------------------------------------
// Dashboard of Resources rows

class TvqDashboard : public TvqBaseDashboard
{
    Q_OBJECT
  public:
    explicit TvqDashboard(QWidget *aOwner);
    ~TvqDashboard() override;

    // Logs the use, builds on the first call and refreshes on later ones, and shows itself.
    void Execute();
    void Refresh();

    QString LinkTable() const { return FLinkTable; }
    // Also takes the table's icon.
    void SetLinkTable(const QString &aLinkTable);

    QWidget *AddChart(int aResourceID, const QString &aSQLStr, const QString &aTitle, bool aUseSaveID);
    TvqDataGrid *AddGrid(int aSaveID, const QString &aSQLStr, const QString &aTitle);
    QWidget *AddCube(int aSaveID, const QString &aSQLStr, const QString &aDescription);
    void AddKanbanBoard(TvqResource &aResource);
    void AddDataviewer(int aSaveID, const QString &aSQLStr);

    QString DashboardName;
    int VariableID = 0;
    int ImageIndex = -1;
    QPointer<QWidget> CreationParent;
    // The queries of the charts, grids, cubes and board, and the data viewers (not owned).
    QList<QPointer<TvqQuery>> QueryList;
    QList<QPointer<TvqDataviewer>> DVList;
    QPointer<QWidget> KanbanBoard;
    TvqQuery *LocalQ = nullptr;
    // How many times the children were built (once for the dashboard's life).
    int BuildCount = 0;

  protected:
    // A kanban board without other children fills the dashboard.
    void resizeEvent(QResizeEvent *event) override;

  private:
    QWidget *AddChild(const QString &aComponent, int aID, TvqResource *aResource, const QString &aSQLStr,
                      const QString &aDescription, bool aUseSaveID);
    void Build();
    void Show();

    QString FLinkTable;
    QList<std::function<void(int)>> FIDTakers;
    // Children laid out as items; a board beside any of them is laid out too, alone it fills.
    int FLaidOut = 0;
    bool FBoardLaidOut = false;
};

// ---------------------------------------------------------------------------------------------
// Dashboards by name

class TvqDashboardList : public QObject
{
    Q_OBJECT
  public:
    explicit TvqDashboardList(QObject *aOwner = nullptr);
    ~TvqDashboardList() override;

    // Found whatever the letter case of the name; made when absent.
    TvqDashboard *DashboardByName(const QString &aName);
    TvqDashboard *AddDashboard(const QString &aName);
    bool IsDashboardPresent(const QString &aName) const;
    int Count() const { return int(List.size()); }

    QList<std::pair<QString, QPointer<TvqDashboard>>> List;
};

// The one list, made on first use (owned by the main window when there is one).
TvqDashboardList *DashboardList();

// The dashboard of that name run for a table's record (0: the table) inside aParent (none: the
// application window's pages).
void RunDashboardByName(const QString &aName, const QString &aLinkTable, int aVariableID, QWidget *aParent);
