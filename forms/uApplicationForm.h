// The framework's tabbed application window: a page control filling it, the drop-down menus
// ("&Resources", "&Extras", "&Help", and for senior users "&System" and "&Actions"), the recent
// records, the exit button and the status bar; the business objects loaded on construction; and its
// services: log off and on, the one-time update reminder, hints in the status bar, the exit
// question, what is saved at close, and the end of the desktop session.
#pragma once

#include "forms/uForms.h"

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
// Shown for a menu entry whose window is not in this version.
void NotInThisVersion(const QString &aFeature);

class TBaseApplicationForm : public TvqForm
{
    Q_OBJECT
  public:
    TBaseApplicationForm(QWidget *aOwner, const QString &aIniName);
    ~TBaseApplicationForm() override;

    void LogOffOnClick();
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
    void AddSQLToEditor(const QString &aSQLText);
    void SetColor(const QColor &aColour);
    void SaveSettings() override;
    void LoadSettings() override;

    // The menus as built for the user's level (tests read them).
    void AddSystemMenu();
    void AddProcedureActions();
    void AddCalendarUpdaterItem();
    // The System menu's UID dashboard item: a session to this machine's server that has the
    // update procedures.
    static bool UIDDashboardWanted();
    // A System menu item "View / Edit [System ]<Table>": that table's grid ("Recently Added"
    // between two dates asked for EditHistory, else "All Records").
    void SystemTableItemClick(QObject *Sender);
    // Opens the record a "SHOW <BusinessObject> <ID>" command line names.
    void HandleCommandLine(const QStringList &aArguments);
    // The timed messages' history into the message log.
    void ShowRecentPopupMessagesClick();
    // The month's 25 newest comments into the message log, each a link to its record.
    void ShowRecentCommentsClick();

    // The class names the window registers for the system tables, in order.
    static const QStringList &SystemClassNames();

    bool ActivationItemsAdded = false;
    TvqPopupMenu *pmSystem = nullptr, *pmActions = nullptr, *pmHelp = nullptr;
    QAction *miLogging = nullptr, *miShowDatabaseStructureListing = nullptr;
    QWidget *ViewEntities = nullptr;
    bool SchedulerAdded = false;

  protected:
    void FormActivate() override;
    virtual void AddLateBindingActions();
    virtual void RegisterSystemClasses();

  private:
    void CreateActionsMenu();
    void AddViewEntities();
    // One data viewer per resource of the "System" location and the "Dataviewer" component, beside
    // the tiles of the "System Entities" page.
    void AddDataViewers();
    void AddProcedureItems(bool aSystemDB);
    void OpenVintrel();
};

// The one application window, set by its constructor.
extern QPointer<TvqApplicationForm> MainApplicationForm;
