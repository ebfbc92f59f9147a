// The database management utility: the connected databases and their schema objects in a tree, the
// objects of the chosen node in a list, a details page, SQL editor pages and table pages, and the
// developer's actions on them (open, drop, repair, optimise, generated scripts, backup, restore,
// comparison of two databases, change scripts, the self-test and the monitoring charts).
#pragma once

#include "platform/engine/Engine.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDatabaseLayout;
class TFunctionsLayout;
class TTableDetailsLayout;
class TvqDataGrid;
class TCreateBusinessObjectForm;
class TvqDisconnSyntaxEditForm;
class TvqPageControl;
class TMonitoringDashboard;
class TfrmReverseEngineer;
class TvqPopupMenu;
class TvqQuery;
class TvqSyntaxEdit;
class TvqTabSheet;
class TvqToolbar;

enum TDBUtilTreeNodeType {
    trtRoot,
    trtDatabase,
    trtBusObj,
    trtOtherTable,
    trtFrameworkTable,
    trtTable,
    trtFuncProc,
    trtView
};

class TDBSchemaElement : public QObject
{
    Q_OBJECT
  public:
    TDBSchemaElement(QObject *aOwner, const QString &aName, const QString &aDatabaseName,
                     TDBUtilTreeNodeType aType);
    QString Name;
    QString DatabaseName;
    TDBUtilTreeNodeType TreeNodeType;
};

// The framework tables of the business-object catalog query.
const QStringList &FrameworkTableNames();
// The configuration tables under "SystemDB", "Configuration-Tables".
const QStringList &ConfigurationTableNames();

class TvqCompareDatabasesForm;
class TfrmDBManagementUtility : public QWidget
{
    Q_OBJECT
  public:
    explicit TfrmDBManagementUtility(QWidget *aOwner);
    ~TfrmDBManagementUtility() override;

    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &aName);
    QString SessionName() const { return FSessionName; }
    void SetSessionName(const QString &aName);
    QString SessionTitle() const { return FSessionTitle; }
    void SetMenuItemsActive(bool aActive);
    TDBSchemaElement *SelectedDBSchemaElement() const { return FSelectedDBSchemaElement; }
    void SetSelectedDBSchemaElement(TDBSchemaElement *aElement);

    void AddToSQLEdit(const QString &aSQLStr);
    QString SelectedTableName() const;
    // A result's rows on a page of their own (a procedure's rows).
    void ShowResultRows(const QString &aCaption, const TEngineResult &aResult);

    // ---- the tree and the details
    void FormShow();
    void FillTree();
    void DBTreeChange();
    void ShowDetails();
    void lbDBItemsClick();
    void ListPopup();
    // The fixed node at a position (0 to 12).
    QTreeWidgetItem *FixedNode(int aPosition) const;
    TDBSchemaElement *ElementOf(QTreeWidgetItem *aNode) const;
    int StateIndexOf(QTreeWidgetItem *aNode) const;
    QList<TDBSchemaElement *> DBObjectDetails;
    int OtherDatabaseCount = 0;

    // ---- pages
    void OpenTableClick();
    void NewSQLEditPage();
    void CloseTabClick();
    void CloseOpenTablesClick();
    void RefreshTreeClick();

    // ---- the actions on the database
    void DropClick();
    void RepairClick();
    void OptimizeClick();
    void OpenBusinessObjectsClick();
    void ReverseEngineerClick();
    void GenerateInsertSQLClick();
    void LoadSQLFileClick();
    void ShowRegistrySettingsClick();
    void ShowServerSettingsClick();
    void DisconnectAllClick();
    void BackupClick();
    void RestoreClick();
    void RunSystemTestsClick();
    // The new business object window (kept), its script appended to the SQL editor.
    void CreateBusinessObjectClick();
    // Makes the page "Monitoring" on first use; refreshes it every time.
    void ShowMonitoringChartsClick();
    // The change-script runner: false when other sessions stop it.
    bool RunChangeScript(bool aAsk);
    void CloseAndReconnect();
    // The dialog of the two databases (made once); its "Create Script" writes the comparison script.
    void CompareDatabasesClick();
    // Shows the reverse-engineering dialog (made once and kept) and puts its script in the editor.
    void ReverseEngineerDatabaseClick();
    void CreateCompareAlterSQL(const QString &aSourceDBName, const QString &aTargetDBName);
    void HelpIndexClick();
    void HelpSearchClick();
    void AboutClick();

    // ---- parts
    QTreeWidget *DBTree = nullptr;
    QListWidget *lbDBItems = nullptr;
    QWidget *pnlTree = nullptr;
    TvqPageControl *PageControl = nullptr;
    TvqSyntaxEdit *SQLEdit = nullptr;
    TvqToolbar *Toolbar = nullptr;
    TvqPopupMenu *pMenuTree = nullptr, *pMenuTabs = nullptr, *pMenuList = nullptr, *pmActions = nullptr,
                 *pmFiles = nullptr, *pmHelp = nullptr;
    TFunctionsLayout *FunctionsLayout = nullptr;
    TTableDetailsLayout *TableDetailsLayout = nullptr;
    TDatabaseLayout *DatabaseLayout = nullptr;
    TvqQuery *LocalQ = nullptr;
    QPointer<TvqDisconnSyntaxEditForm> SQLChangeForm;
    QPointer<TMonitoringDashboard> MonitoringDashboard;
    QPointer<TvqCompareDatabasesForm> CompareDBForm;
    QPointer<TCreateBusinessObjectForm> FCreateBusObjForm;
    QPointer<TfrmReverseEngineer> ReverseEngineerForm;
    TDBSchemaElement *FirstSchemaElement = nullptr;
    QString SelectedSession;
    int CurrentlbIndex = -2;
    bool FirstOpenDone = false;
    bool CanShowTabMenu = false;

  protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    void BuildMenus();
    void LoadElements(const QString &aDatabase, const QString &aSQL);
    QString BusinessObjectCatalogSQL() const;
    // The database of the selected node's element (the root's without a node).
    QString SelectedNodeDatabase() const;
    QString SelectedNodeCaption() const;
    void RemoveFilledNodes();
    // Runs a maintenance statement on the selected node's database.
    bool RunMaintenance(const QString &aSQL);
    // Every other session of the server, one line each; none when this account cannot see them all.
    std::optional<QStringList> OtherSessions(QString &aWhyNot) const;

    QString FDatabaseName;
    QString FSessionName;
    QString FSessionTitle;
    TDBSchemaElement *FSelectedDBSchemaElement = nullptr;
    QList<TDBSchemaElement *> FFixedElements;
    QList<QTreeWidgetItem *> FFixedNodes;
    bool FFilledOnce = false;
};

// The most recently made utility, none before the first.
TfrmDBManagementUtility *LatestDBManagementUtility();
