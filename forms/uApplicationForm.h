// The framework's tabbed application window: a page control filling it, the drop-down menus
// ("&Resources", "&Extras", "&Help", and for senior users "&System" and "&Actions"), the recent
// records, the exit button and the status bar; the business objects loaded on construction; and its
// services: log off and on, the one-time update reminder, hints in the status bar, the exit
// question, what is saved at close, and the end of the desktop session.
#pragma once

#include "forms/uForms.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QTimer;
class TvqPageControl;
class TvqPopupMenu;
class TvqResourcesTreeForm;
class TvqStatusBar;
class TvqTabSheet;
class TvqToolButton;

// Whether the stored program version should be replaced by the running one: the running version is
// the newer, compared number by number ("10.0.0.1" is newer than "2.0.0.5").
bool ProgramVersionIsNewer(const QString &aRunning, const QString &aStored);
// The update reminder runs only for a remote session to this machine whose server keeps uploads.
bool UpdateReminderWanted(bool aRemote, const QString &aAddress, bool aServerHasUploads);
// The record a "SHOW <BusinessObject> <ID>" command line opens; -1 for any other command line.
int CommandLineRecordID(const QStringList &aArguments, QString &aBusinessObject);
// The procedures of the "&Actions" menu: those whose description holds "Type=System", never a name
// with a blank.
QString SystemProceduresSQL();
// The month's 25 newest comments, the user's own marked "I " (parameter CurrentUser).
QString RecentCommentsSQL();
// Says which setting of the [Help] group a feature needs and where it is kept, when it is not set.
void TellHelpSettingNeeded(const QString &aFeature, const QString &aKey);

// The reports list of the views layer, filled by StartViews().
struct TvqReportsHooks
{
    // The printer set-up dialog ("Printer &Settings").
    std::function<void()> SelectPrinter;
    // Takes the application window's page control for the shared report preview. Unset: no page.
    std::function<void(TvqPageControl *aPageControl)> AttachPageControl;
};
TvqReportsHooks &ReportsHooks();

class TBaseApplicationForm : public TvqForm
{
    Q_OBJECT
  public:
    TBaseApplicationForm(QWidget *aOwner, const QString &aIniName);
    ~TBaseApplicationForm() override;

    void LogOffOnClick();
    // After a log-off nothing of the last person's rows stays on screen: the windows that hold grids
    // close (asking, as their close does, about edits not posted), the pages that are a grid go
    // (their menu items make them again), and the other grids of the pages are emptied.
    void CloseGridsAtLogOff();
    void ShowDataUpdateForm();
    void ShowResourcesTree();
    void UpdateStatusBar(const QString &aText);
    void tbCloseClick(QObject *Sender) override;
    void SaveSettings() override;
    QString ProgramVersion() const;
    // The reminder's work when its hour is up: asks once about the updates waiting on the server.
    void ReminderTimerTimer();

    TvqPageControl *PageControl = nullptr;
    TvqStatusBar *MainStatusBar = nullptr;
    TvqPopupMenu *pmExtras = nullptr, *pmResources = nullptr;
    QTimer *ReminderTimer = nullptr;
    QPointer<TvqResourcesTreeForm> ResourcesTreeForm;
    // The about and data update window, made on first use.
    QPointer<QWidget> DataUpdateForm;
    // The window that shows the statement log, made on first use.
    QPointer<QWidget> MessagesForm;
    // The program's hints go to the status bar from the first activation until the close button.
    bool HintsToStatusBar = false;

  protected:
    virtual void FormActivate();
    bool event(QEvent *event) override;

  private:
    void StartUpdateReminder();
};

class TvqApplicationForm : public TBaseApplicationForm
{
    Q_OBJECT
  public:
    TvqApplicationForm(QWidget *aOwner, const QString &aIniName);
    ~TvqApplicationForm() override;

    void AddItemsToExtrasMenu();
    void AddDiaryScheduler();
    // A business object's diary script changed: the diary page is made again from the scripts now
    // held (made when there was none), with the sources it had ticked.
    void DiaryScriptsChanged();
    // Opens the database utility when needed and puts the text into its SQL editor: the text alone
    // in an empty editor, else after the old text and a carriage return.
    void AddSQLToEditor(const QString &aSQLText);
    void SetColor(const QColor &aColour);
    void SaveSettings() override;
    void LoadSettings() override;

    // Every tool's page: the page of that caption is brought forward (and shown when its close
    // button hid it); else aMake's control, owned by the window, goes onto a new page. None when
    // aMake made none.
    TvqTabSheet *ShowToolPage(const QString &aCaption, int aImageIndex,
                              const std::function<QWidget *(QWidget *aParent)> &aMake,
                              const QColor &aColour = QColor(Qt::white), bool aCloseable = true);
    // The self-test runs: the tools open without their questions.
    static bool TestingUnderway();

    // The menus as built for the user's level (tests read them).
    void AddSystemMenu();
    // A log-on: what depends on the user is made again for the one logged on now (the author in the
    // status bar, the Help menu's administrator item, the System menu and the pages of its tools,
    // the Actions menu's levels, the "System Entities" tiles).
    void UserChanged();
    void AddProcedureActions();
    void AddCalendarUpdaterItem();
    // The System menu's UID dashboard item: a session to this machine's server that has the
    // update procedures.
    static bool UIDDashboardWanted();
    // A System menu item "View / Edit [System ]<Table>": that table's grid ("Recently Added"
    // between two dates asked for EditHistory, else "All Records").
    void SystemTableItemClick(QObject *Sender);
    // A "SYSTEM VIEWS" item "View <Kind> Grid": the grid of the view "System_<Kind>".
    void SystemViewGridClick(QObject *Sender);
    // The grid of every framework object beside the resources and scripts that use it.
    void ShowDatabaseStructureListing();
    void StartStopLoggingClick();
    void ShowStatementLogClick();
    void ShowDBManagementUtility();
    void ShowDBModeller();
    void ShowCSVImportUtility();
    // The "UID Management" page with the identifier dashboard, made once (after a question).
    void ShowUIDManagementDashboard();
    // Opens the record a "SHOW <BusinessObject> <ID>" command line names.
    void HandleCommandLine(const QStringList &aArguments);
    // The timed messages' history into the message log.
    void ShowRecentPopupMessagesClick();
    // The month's 25 newest comments into the message log, each a link to its record.
    void ShowRecentCommentsClick();
    // The "Images Grid" page with every picture of the database, made once (after a question).
    void ShowImagesGrid();
    // The self-test's selection (administrators only, after a question).
    void ShowSystemTestingClick();
    // The one help window of the program, made (hidden) on first use; none without the
    // communications layer.
    QWidget *HelpSystemForm();
    // "Show Application Help System".
    void ShowHelpSystemClick();
    // Closes the edit forms of the business objects, then every edit window still open.
    void CloseAllEditWindows();
    // Closes every window but the main one as the program ends, each edit form with typed changes
    // asking whether they are kept; false when one stays open (its post failed).
    bool OrderlyClose();

    // An item of the "Data &Trees" menu (made with its first item) that opens the tree of that name.
    void AddTreeMenuItem(const QString &aCaption, int aImageIndex);
    void ShowTreeview(const QString &aCaption, int aImageIndex);
    virtual void AddTreeview(const QString &aCaption, int aImageIndex);
    // A "Work Surfaces" menu of the "System" work surfaces (made with its first item).
    void AddWorkSurfacesMenu();
    virtual void LoadWorkSurface(QObject *Sender);
    // The "Communications TreeView" page.
    void AddCommunicationsTreeview();
    // The "Daily Activity" page of the calendar work surface of that name.
    void AddDailyActivityWorkSurface();
    // The "Daily Activity" page, once there, moves to the day the diary selects.
    void FollowDiaryDay();

    // The class names the window registers for the system tables, in order.
    static const QStringList &SystemClassNames();

    bool ActivationItemsAdded = false;
    TvqPopupMenu *pmSystem = nullptr, *pmActions = nullptr, *pmHelp = nullptr;
    TvqPopupMenu *pmWorkSurfaces = nullptr, *pmTreeView = nullptr;
    QAction *miLogging = nullptr, *miShowDatabaseStructureListing = nullptr;
    // The "System Entities" page (the views layer's, else an empty one).
    QWidget *ViewEntities = nullptr;
    bool SchedulerAdded = false;
    // The diary page's widget, once added.
    QPointer<QWidget> Scheduler;
    // The tools, each made on first use and owned by the window.
    QPointer<QWidget> ViewAllImagesGrid, UIDDashboard, CSVImportUtility, DBModeller, DBManagementUtility,
        CommunicationsTree, DailyActivityWorkSurface;

  protected:
    void FormActivate() override;
    virtual void AddLateBindingActions();
    virtual void RegisterSystemClasses();

  private:
    void CreateActionsMenu();
    // The Help menu's "Show System Testing Form (Admin use only)", there for levels 100 and up.
    void FollowLevelInHelpMenu();
    void RemoveSystemMenu();
    QPointer<QAction> FSystemTestingItem, FSystemTestingSpacer;
    // Where the System menu's button stands on the toolbar, -1 before it was first made.
    int FSystemMenuIndex = -1;
    // The pages the System menu's tools opened.
    QList<QPointer<QWidget>> FSystemPages;
    void AddViewEntities();
    // A control on the "System Entities" page beside the tiles.
    void AddToViewEntities(QWidget *aControl);
    // One data viewer per resource of the "System" location and the "Dataviewer" component, beside
    // the tiles of the "System Entities" page.
    void AddDataViewers();
    void AddProcedureItems(bool aSystemDB);
    void OpenVintrel();
};

// The one application window, set by its constructor.
extern QPointer<TvqApplicationForm> MainApplicationForm;
