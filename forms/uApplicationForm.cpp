/*
 * Builds the program's main window and runs what its menus offer, in three stages. The
 * constructors make the toolbar, pages and status bar, load the business objects and read the
 * menus kept in the database; the first activation adds the system menu and opens a record named
 * on the command line; UserChanged then fits menus and pages to whoever is logged on. Views and
 * tools of other layers are reached through the hooks of FormsSeam(), DataSeam() and
 * ReportsHooks(), which are tested before they are called. Tool pages go through ShowToolPage,
 * which keeps one page for each caption.
 */
#include "forms/uApplicationForm.h"

#include "data/uActivityLog.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uFileStores.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSchemaProperties.h"
#include "data/uSystemDB.h"
#include "forms/uBOGrids.h"
#include "forms/uFormsHooks.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGrids.h"
#include "forms/uTreeForms.h"
#include "forms/uTrees.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/dataset/Param.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVersionNumber>

// Null until the constructor of TvqApplicationForm sets it, and null again by itself once that
// form has been destroyed.
QPointer<TvqApplicationForm> MainApplicationForm;

namespace {

bool DatabaseConnected()
{
    // AppExiting is tested first, so the database object is not asked for while the program is
    // going down; the answer is then false.
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

int UserLevel()
{
    // Without a database object, or during exit, the level is 0, which lies below the 99 and 100
    // that the system items ask for.
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db ? db->FSecurityLevel : 0;
}

void Trace(const QString &aText)
{
    DebugLog(aText);
}

QString Now()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
}

// The installation's settings of this program (web addresses, the calendar updater).
QString ProgramSetting(const QString &aKey, const QString &aDefault)
{
    // The part of the key before the slash is the group: "Help/WebHelpURL" is the entry WebHelpURL
    // of the group Help, the form in which TellHelpSettingNeeded names it to the user.
    QSettings settings;
    return settings.value(aKey, aDefault).toString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rules

bool ProgramVersionIsNewer(const QString &aRunning, const QString &aStored)
{
    // Versions are compared number by number: 1.10.0 is newer than 1.9.0, where a comparison of
    // the texts would say the opposite.
    const QVersionNumber running = QVersionNumber::fromString(aRunning);
    const QVersionNumber stored = QVersionNumber::fromString(aStored);
    // A text that does not begin with a number, such as the "not yet assigned" of
    // ProgramVersion(), parses to null and counts as not newer, so SaveSettings does not store it.
    if (running.isNull())
        return false;
    return QVersionNumber::compare(running, stored) > 0;
}

bool UpdateReminderWanted(bool aRemote, const QString &aAddress, bool aServerHasUploads)
{
    return aRemote && aAddress.trimmed() == QLatin1String("127.0.0.1") && aServerHasUploads;
}

// The parameters "show People 42" set aBusinessObject to "People" and return 42; the first word is
// accepted in either case. The name is set as soon as it is there, so "show People" and "show
// People x7" fill it too but return -1. Callers therefore go by the returned number and not by the
// name.
int CommandLineRecordID(const QStringList &aArguments, QString &aBusinessObject)
{
    // aArguments are the parameters without the program's own name.
    if (aArguments.size() < 2 || aArguments[0].toUpper() != QLatin1String("SHOW"))
        return -1;
    aBusinessObject = aArguments[1];
    if (aArguments.size() < 3)
        return -1;
    // Digits alone are accepted. toInt by itself would also take a sign, as in "+5".
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString &id = aArguments[2];
    if (!digits.match(id).hasMatch())
        return -1;
    bool ok = false;
    const int value = id.toInt(&ok);
    // A number too large for an int, such as 3000000000, fails in toInt and gives -1, and so does
    // 0.
    return ok && value > 0 ? value : -1;
}

// A procedure gets into the menu by carrying "Type=System" in its description. Names that contain
// a space are left out. AddProcedureItems runs the same statement against both databases.
QString SystemProceduresSQL()
{
    return QStringLiteral(" SELECT Name, Description  FROM Information.Procedures WHERE Description LIKE "
                          "'%Type=System%'  AND NOT Name LIKE '% %' ");
}

TvqReportsHooks &ReportsHooks()
{
    // One set for the whole program, made at the first call. Callers test a hook before they use
    // it.
    static TvqReportsHooks hooks;
    return hooks;
}

void TellHelpSettingNeeded(const QString &aFeature, const QString &aKey)
{
    // The message gives the path of the settings file from QSettings itself, because its place
    // depends on the platform and on the program's registered names.
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(Format(QStringLiteral("%s needs the setting \"%s\" of the [Help] group, which is not "
                                             "set.\rSet it in the settings file \"%s\" while the program is "
                                             "not running."),
                              {aFeature, aKey, QSettings().fileName()}));
}

// ---------------------------------------------------------------------------------------------
// TBaseApplicationForm

TBaseApplicationForm::TBaseApplicationForm(QWidget *aOwner, const QString &aIniName)
    : TvqForm(aOwner, aIniName)
{
    PageControl = new TvqPageControl(this, Qt::Alignment(), pcsNiceColor);
    PageControl->setObjectName(QStringLiteral("MainAppPageControl"));
    layout()->addWidget(PageControl);

    pmResources = new TvqPopupMenu(this);
    pmResources->AddItem(
        QStringLiteral("Show &Resources Tree"), [this](QObject *) { ShowResourcesTree(); },
        QStringLiteral("Show Tree of System Resources, to view and run reports, charts, "
                       "view-grids for data etc."),
        56);
    pmResources->AddItem(
        QStringLiteral("Printer &Settings"),
        [](QObject *) {
            // The hook is looked up at the click and not when the menu is made, so it may be set
            // after this window exists.
            if (ReportsHooks().SelectPrinter)
                ReportsHooks().SelectPrinter();
        },
        QStringLiteral("Choose which printer to use, paper sizes etc."), 123);
    MainToolbar->AddDropButton(QStringLiteral("&Resources"), 317, pmResources);

    pmExtras = new TvqPopupMenu(this);
    pmExtras->AddItem(
        QStringLiteral("&Log Off / On Status"), [this](QObject *) { LogOffOnClick(); },
        QStringLiteral("Click here to change the \"Current User\" of the system"));
    TvqDBObject *db = DBConnected ? DBObject() : nullptr;
    // The update item and its reminder are for a remote session whose server is this same machine,
    // by its loopback address. Other sessions, local ones included, get neither.
    if (db && db->Sess && db->Sess->SessionType == stRemote &&
        db->Sess->RemoteAddress == QLatin1String("127.0.0.1")) {
        pmExtras->AddItem(
            QStringLiteral("Show Server / Cloud &Update Status "),
            [this](QObject *) { ShowDataUpdateForm(); },
            QStringLiteral("Show a window allowing updates to by synchronized with the server / cloud"), 32);
        StartUpdateReminder();
    }
    MainToolbar->AddDropButton(QStringLiteral("&Extras"), 54, pmExtras);
    MainToolbar->AddExit();

    MainToolbar->CreateRecentListButton();
    // The menu is filled each time it is about to open, so it shows the records opened up to that
    // moment.
    if (TvqPopupMenu *recent = MainToolbar->pmRecent)
        connect(recent, &QMenu::aboutToShow, this, [recent] {
            // Without this the list would be added again below the old entries at each opening.
            recent->clear();
            if (TvqActionList *list = BusinessObjectList()->RecentlyOpenedRecordsList)
                list->AssignActions(recent, atEntity, atAction, true);
            // An empty menu would not open at all, as if the button were broken.
            if (recent->actions().isEmpty())
                recent->addAction(QStringLiteral("No records opened yet"))->setEnabled(false);
        });

    MainStatusBar = new TvqStatusBar(this);
    layout()->addWidget(MainStatusBar);
    MainStatusBar->UpdateVersionInfo();
    if (DatabaseConnected())
        MainStatusBar->SetAuthor(AuthorName());
    if (DatabaseConnected() && ProgramVersion() == QLatin1String("1.0.0.0"))
        QApplication::beep();
}

TBaseApplicationForm::~TBaseApplicationForm() = default;

QString TBaseApplicationForm::ProgramVersion() const
{
    return MainStatusBar ? ProgramVersionText() : QStringLiteral("not yet assigned");
}

// Arms one question about waiting updates. It needs an open connection and a "ServerUploads"
// store; without either it leaves quietly and ReminderTimer is not made.
void TBaseApplicationForm::StartUpdateReminder()
{
    try {
        TvqDBObject *db = DBObject();
        TEngineConnection *c = db->Sess ? db->Sess->Connection() : nullptr;
        if (!c)
            return;
        TvqFileStores stores(*c, SystemDBName);
        // The first argument is simply true because the constructor calls this method for remote
        // sessions alone.
        if (!UpdateReminderWanted(true, db->Sess->RemoteAddress,
                                  stores.StoreExists(QStringLiteral("ServerUploads"))))
            return;
        ReminderTimer = new QTimer(this);
        ReminderTimer->setObjectName(QStringLiteral("ReminderTimer"));
        // 3600000 milliseconds are one hour. The timer fires a single time, so the question comes
        // at most once while the window lives.
        ReminderTimer->setInterval(3600000);
        ReminderTimer->setSingleShot(true);
        connect(ReminderTimer, &QTimer::timeout, this, [this] { ReminderTimerTimer(); });
        ReminderTimer->start();
    } catch (...) {
        // A reminder that cannot be set up is left out.
    }
}

void TBaseApplicationForm::ReminderTimerTimer()
{
    if (ReminderTimer)
        ReminderTimer->stop(); // once per run
    try {
        TvqDBObject *db = DBObject();
        TEngineConnection *c = db->Sess ? db->Sess->Connection() : nullptr;
        if (!c)
            return;
        TvqFileStores stores(*c, SystemDBName);
        int waiting = 0;
        // Counts the files with ".EDB" anywhere in their name, in upper or lower case: "items.edb"
        // counts, "items.txt" does not. With a count of 0 no question is asked.
        for (const TvqStoreFile &f : stores.Files(QStringLiteral("ServerDownloads")))
            if (f.Name.contains(QLatin1String(".EDB"), Qt::CaseInsensitive))
                ++waiting;
        if (waiting > 0 &&
            GlobalDialogs()->SimpleCheck(
                Format(QStringLiteral(
                           "You have %d updates waiting on the server ... do you want to update data now?"),
                       {waiting})))
            ShowDataUpdateForm();
    } catch (...) {
        // Reminder errors are ignored; no question is shown.
    }
}

// One menu item serves both directions: somebody logged on and connected is asked about logging
// off, and in the other cases the log-on is started.
void TBaseApplicationForm::LogOffOnClick()
{
    TvqDBObject *db = DBObject();
    if (AuthorID(db) > 0 && db->Connected()) {
        if (GlobalDialogs()->SimpleCheck(QStringLiteral("You are currently logged on, and connected to the "
                                                        "database. Do you want to Log Off?\rIf you do "
                                                        "this you will no longer be able to edit data."))) {
            LogOffButKeepDB(db);
            if (MainStatusBar)
                MainStatusBar->SetAuthor(QStringLiteral("No User Logged On"));
        }
        // Reached also when the question was answered with no, so a refused log-off does not lead
        // on to the log-on below.
        return;
    }
    // The name in the status bar changes after a successful log-on alone; a cancelled one leaves
    // the old text.
    if (LogOn(db) && MainStatusBar)
        MainStatusBar->SetAuthor(AuthorName());
}

// Removes what the last user had on screen, in three steps: visible windows that hold a grid are
// closed, pages whose first widget is a grid are taken out, and grids inside the remaining pages
// lose their rows. Edits still waiting in a cached grid are the exception and stay.
void TBaseApplicationForm::CloseGridsAtLogOff()
{
    const QWidget *main = window();
    // The windows are gathered first and closed afterwards, because closing changes the set of
    // top-level widgets that the loop above walks through.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() &&
            (qobject_cast<TvqDataGrid *>(w) || !w->findChildren<TvqDataGrid *>().isEmpty()))
            windows << w;
    // A window's close may take others with it.
    for (const QPointer<QWidget> &w : std::as_const(windows))
        if (w)
            w->close();
    if (!PageControl)
        return;
    for (TvqTabSheet *sheet : PageControl->Pages()) {
        QLayout *l = sheet->layout();
        // The page is judged by the first item of its layout. A sheet without a layout, or with an
        // empty one, gives null here and goes on to the search for grids deeper inside it.
        if (qobject_cast<TvqDataGrid *>(l && l->count() > 0 ? l->itemAt(0)->widget() : nullptr)) {
            PageControl->removeTab(PageControl->indexOf(sheet));
            // Whoever asked for the log-off may still be inside the page.
            sheet->deleteLater();
            continue;
        }
        for (TvqDataGrid *grid : sheet->findChildren<TvqDataGrid *>()) {
            // Cached edits not yet posted stay, as a grid window that is told no keeps them.
            if (const auto *cds = qobject_cast<TvqCDSGrid *>(grid); cds && cds->CDS->ChangeCount() > 0)
                continue;
            grid->ClearRows();
        }
    }
    // The next person starts where a fresh start does: what the last one opened is not shown.
    PageControl->SendFocusToPage(QStringLiteral("System Entities"));
    // The pages are hidden and not removed, so ShowToolPage can find one by its caption later and
    // make it visible again. The focus has moved to "System Entities" before this, so the page
    // being shown is not among those hidden.
    for (TvqTabSheet *sheet : PageControl->Pages())
        if (sheet->Caption() != QLatin1String("System Entities"))
            PageControl->SetTabVisibleOf(sheet, false);
}

void TBaseApplicationForm::ShowDataUpdateForm()
{
    // The form is made at the first request and used again afterwards. Without the hook there is
    // nothing to show and the method ends.
    if (!DataUpdateForm) {
        if (!FormsSeam().MakeDataUpdateForm)
            return;
        DataUpdateForm = FormsSeam().MakeDataUpdateForm(this);
    }
    // Runs at each opening, not just when the form is made, and comes before show().
    if (TvqDBObject *db = DBObject(); db && db->Connected())
        db->TestForUpgrades();
    DataUpdateForm->show();
    DataUpdateForm->raise();
}

void TvqApplicationForm::ShowSystemTestingClick()
{
    // The level is tested here as well as in the menus. The system menu offers its tests item from
    // level 99, so a user of level 99 can reach this point and is refused.
    if (UserLevel() < 100) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("You do not have adequate security to access this, sorry"));
        return;
    }
    if (GlobalDialogs()->SimpleCheck(QStringLiteral("Show System Testing Window\rAre you sure?")))
        DBObject()->ShowTestSelectionFormAndRunTests();
}

QWidget *TvqApplicationForm::HelpSystemForm()
{
    // One per program, whichever window asks first.
    static QPointer<QWidget> form;
    // The pointer turns null if the form is destroyed, and the next request then makes a new one.
    // Null is returned when the hook is not set or the program is exiting, and ShowHelpSystemClick
    // then does nothing.
    if (!form && FormsSeam().MakeHelpSystemForm && !AppExiting) {
        ShowTimedMessage(QStringLiteral("Creating help system, please wait"));
        // Owned by the program's main window where there is one, so that the form does not
        // disappear together with the window that happened to ask for it first.
        QWidget *owner = ApplicationMainForm() ? ApplicationMainForm() : window();
        form = FormsSeam().MakeHelpSystemForm(owner, QStringLiteral("HelpSystemForm"));
    }
    return form;
}

void TvqApplicationForm::ShowHelpSystemClick()
{
    QWidget *form = HelpSystemForm();
    if (!form)
        return;
    form->show();
    form->raise();
    form->activateWindow();
}

void TBaseApplicationForm::ShowResourcesTree()
{
    // Made at the first request; later requests bring the same form to the front.
    if (!ResourcesTreeForm)
        ResourcesTreeForm = new TvqResourcesTreeForm(this);
    ResourcesTreeForm->show();
    ResourcesTreeForm->raise();
}

void TBaseApplicationForm::UpdateStatusBar(const QString &aText)
{
    if (MainStatusBar)
        MainStatusBar->SetComment(aText);
}

void TBaseApplicationForm::FormActivate()
{
    HintsToStatusBar = true;
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->CloseSplash();
}

bool TBaseApplicationForm::event(QEvent *event)
{
    // Qt passes WindowActivate on to the visible children of a window, so this works as well when
    // the form is hosted inside another window. The event still goes on to TvqForm.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return TvqForm::event(event);
}

void TBaseApplicationForm::tbCloseClick(QObject *Sender)
{
    // Hints are turned off before the question. When the exit is declined, FormActivate turns them
    // on again at the next activation.
    HintsToStatusBar = false;
    // While the Windows session ends no question is asked, since waiting for an answer would hold
    // up the shutdown.
    if (WindowsSessionEnding()) {
        close();
        return;
    }
    if (GlobalDialogs()->SimpleCheck(
            Format(QStringLiteral("Exit %s Are you sure?"), {QCoreApplication::applicationName()})))
        close();
}

void TBaseApplicationForm::SaveSettings()
{
    // The version is recorded by a form that has loaded its settings and has an ini name, with the
    // database connected. The form's own settings below are saved whether or not this holds.
    if (DatabaseConnected() && SettingsLoaded && !IniName.isEmpty()) {
        const QString stored = FIni->ReadString(QStringLiteral("System Settings"),
                                                QStringLiteral("Program Version"), QStringLiteral("0"));
        // The stored version only rises. With 2.4 stored, a copy of version 2.3 leaves the entry
        // alone and version 2.5 replaces it; a missing entry is read as "0".
        if (ProgramVersionIsNewer(ProgramVersion(), stored))
            FIni->WriteString(QStringLiteral("System Settings"), QStringLiteral("Program Version"),
                              ProgramVersion());
    }
    TvqForm::SaveSettings();
}

// ---------------------------------------------------------------------------------------------
// TvqApplicationForm

const QStringList &TvqApplicationForm::SystemClassNames()
{
    // Used by RegisterSystemClasses to check the registry; no object is created from this list.
    static const QStringList names{"TAddressesQ",
                                   "TBusinessObjectsFF",
                                   "TBusinessObjectsQ",
                                   "TConfigurationSettingsFF",
                                   "TConfigurationSettingsQ",
                                   "TEditHistoryFF",
                                   "TEditHistoryQ",
                                   "TFileNotesFF",
                                   "THelpItemsFF",
                                   "THelpItemsQ",
                                   "TImagesFF",
                                   "TImagesQ",
                                   "TLinksFF",
                                   "TRegionsFF",
                                   "TResourcesFF",
                                   "TResourcesQ",
                                   "TSearchesFF",
                                   "TSearchesQ",
                                   "TSearchesQ",
                                   "TStatusFF",
                                   "TStatusQ",
                                   "TTypesFF",
                                   "TTypesQ"};
    return names;
}

TvqApplicationForm::TvqApplicationForm(QWidget *aOwner, const QString &aIniName)
    : TBaseApplicationForm(aOwner, aIniName)
{
    Trace(QStringLiteral("Into of AppForm.Create"));
    pmHelp = new TvqPopupMenu(this);
    pmHelp->AddItem(
        QStringLiteral("Show Application Help System"), [this](QObject *) { ShowHelpSystemClick(); },
        QStringLiteral("Open the Help System"), 46);
    pmHelp->AddSpacer();
    pmHelp->AddItem(
        QStringLiteral("Jump to Reporting Help PDF File"),
        [](QObject *) {
            // Read at the click, so an address missing from the settings leads to an explanation
            // and not to an item that does nothing.
            const QString url = ProgramSetting(QStringLiteral("Help/ReportingManualURL"), QString());
            if (url.isEmpty())
                TellHelpSettingNeeded(QStringLiteral("The reporting manual"),
                                      QStringLiteral("ReportingManualURL"));
            else
                QDesktopServices::openUrl(QUrl(url));
        },
        QStringLiteral("Open the website of the Reporting Help for user to read through & use"), 22);
    pmHelp->AddItem(
        QStringLiteral("Jump to the Brevan Website Help System"),
        [](QObject *) {
            const QString url = ProgramSetting(QStringLiteral("Help/WebHelpURL"), QString());
            if (url.isEmpty())
                TellHelpSettingNeeded(QStringLiteral("The web help"), QStringLiteral("WebHelpURL"));
            else
                QDesktopServices::openUrl(QUrl(url));
        },
        QString(), 46);
    // Adds the testing item when the present level allows it. UserChanged calls the same method
    // again later, so the rule is kept in one place.
    FollowLevelInHelpMenu();
    MainToolbar->AddDropButton(QStringLiteral("&Help"), 46, pmHelp);
    MainApplicationForm = this;
    // The program's main window when it hosts this one: the message log docks on it.
    SetApplicationMainForm(aOwner ? aOwner->window() : this);

    RegisterSystemClasses();
    if (DatabaseConnected()) {
        BusinessObjectList()->CreateBOsFromDB();
        Trace(QStringLiteral("Create BOs From DB completed ") + Now());
    }
    AddLateBindingActions();
    // Has to come before AddDataViewers, which places its views on the page made here and stops
    // with a message when that page is missing.
    AddViewEntities();
    if (ReportsHooks().AttachPageControl)
        ReportsHooks().AttachPageControl(PageControl);
    if (DBConnected)
        DBObject()->LogApplicationActivities = true;
    AddDataViewers();
    // This and AddCalendarUpdaterItem share the Actions menu. Whichever first has an item makes it
    // through CreateActionsMenu, and the other puts a spacer before its own items.
    AddProcedureActions();
    AddCalendarUpdaterItem();
    Trace(QStringLiteral("Out of AppForm.Create"));
}

TvqApplicationForm::~TvqApplicationForm()
{
    Trace(QStringLiteral("Out of TvqApplicationForm Destroy"));
}

void TvqApplicationForm::RegisterSystemClasses()
{
    // The datasets are the data layer's and registered at program start; the edit forms are ours.
    // The list is checked so a missing one shows in the trace.
    RegisterSystemEditFormClasses();
    QStringList missing;
    // The test on missing keeps a name that stands twice in the list from being reported twice. A
    // class that is not registered is traced and does not stop the start.
    for (const QString &name : SystemClassNames())
        if (!RegisteredClasses().FindClass(name) && !missing.contains(name))
            missing << name;
    if (!missing.isEmpty())
        Trace(QStringLiteral("Classes not yet in this version: ") + missing.join(QStringLiteral(", ")));
    Trace(QStringLiteral("ApplicationForm Classes registered. ") + Now());
}

void TvqApplicationForm::AddLateBindingActions()
{
    Trace(QStringLiteral("In TvqApplicationForm.AddLateBindingActions ") + Now());
}

void TvqApplicationForm::AddViewEntities()
{
    if (!PageControl) {
        GlobalDialogs()->ShowMessage(QStringLiteral(
            "Main application \"Page Control\" not yet assigned, cannot create Model Diagram"));
        return;
    }
    // A second call leaves the existing page as it is, so views already placed on it are kept.
    if (ViewEntities)
        return;
    if (FormsSeam().MakeViewEntitiesPage) {
        ViewEntities = FormsSeam().MakeViewEntitiesPage(PageControl);
    } else {
        // Without the views layer the page stays empty.
        ViewEntities = new QWidget(PageControl);
        ViewEntities->setObjectName(QStringLiteral("ViewEntities"));
        // The layout is what AddToViewEntities uses to place a control when no hook takes care of
        // it.
        new QVBoxLayout(ViewEntities);
    }
    // The caption also serves as the key of this page: FormActivate, CloseGridsAtLogOff and the
    // images grid find it by the text "System Entities", so a change here has to be made there
    // too.
    PageControl->AddTab(QStringLiteral("System Entities"), ViewEntities, 70, QColor(Qt::white), false);
    if (FormsSeam().AddActivityViewer)
        FormsSeam().AddActivityViewer(ViewEntities);
}

void TvqApplicationForm::AddToViewEntities(QWidget *aControl)
{
    if (!ViewEntities || !aControl)
        return;
    // The hook, when set, decides where the control goes; otherwise it is appended to the page's
    // own layout.
    if (FormsSeam().AddToViewEntities)
        FormsSeam().AddToViewEntities(ViewEntities, aControl);
    else if (ViewEntities->layout())
        ViewEntities->layout()->addWidget(aControl);
}

void TvqApplicationForm::AddDataViewers()
{
    if (!ViewEntities) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Method \"AddDataViewers\" trigggered too early, "
                                                    "\"System Entities\" object does not yet exist."));
        return;
    }
    // Without a connection or a registered "Dataviewer" maker there is nothing to build, so the
    // query is not run at all.
    if (!DatabaseConnected() || !DataSeam().ResourceViews.value(QStringLiteral("Dataviewer")))
        return;
    // The IDs are collected and the query closed before a view is made. Making a view may run
    // statements of its own, and those must not disturb a loop over the rows of ExecQ().
    QList<int> ids;
    {
        TvqQuery *q = DBObject()->ExecQ();
        q->RefreshData(
            QStringLiteral(" SELECT R.ID FROM Resources R JOIN Types L ON L.ID = R.LocationID JOIN "
                           "Types C ON C.ID = R.ComponentID WHERE L.Name = 'System' AND C.Name = "
                           "'Dataviewer' ORDER BY R.ID "));
        for (q->First(); q->Active() && !q->Eof(); q->Next())
            ids << q->Fields()[0]->AsInteger();
        q->CloseUnprepare();
    }
    for (int id : ids) {
        // The resources query holds only what the user's level may see.
        TvqResource *res = ResourceByID(id);
        // The ID is compared as well, because the resource handed back need not be the one asked
        // for. Resources aimed at anything but the system as a whole are passed over.
        if (!res || res->ID != id || res->ActionTarget != atSystem)
            continue;
        Trace(Format(QStringLiteral("Creating data-viewer for \"%s\" %s"), {res->LinkTable, Now()}));
        // The try stands inside the loop, so a viewer that fails is traced and the ones after it
        // are still made.
        try {
            // Made straight away, not run as the user's request: no history row, no hint.
            TvqResourceRun run;
            run.Parent = ViewEntities;
            run.SQL.SQLStr = res->SQLStr;
            if (QWidget *view = DataSeam().ResourceViews.value(QStringLiteral("Dataviewer"))(*res, run))
                AddToViewEntities(view);
        } catch (const std::exception &e) {
            Trace(QStringLiteral("The data viewer could not be made: ") + QString::fromUtf8(e.what()));
        }
    }
}

void TvqApplicationForm::CreateActionsMenu()
{
    // Callers come here once they have an item to add, so the toolbar does not get an Actions
    // button with an empty menu. Further calls keep the menu that exists.
    if (pmActions)
        return;
    pmActions = new TvqPopupMenu(this);
    pmActions->AutoHotkeys = false;
    MainToolbar->AddDropButton(QStringLiteral("&Actions"), 30, pmActions);
}

// Adds a menu item for each system procedure of one database: the system database when aSystemDB
// is true, else the program's own. Names and descriptions are copied into rows first, so the query
// is closed before the menu is built. A database without such procedures leaves the menu
// untouched.
void TvqApplicationForm::AddProcedureItems(bool aSystemDB)
{
    TvqDBObject *db = DBObject();
    QList<std::pair<QString, QString>> rows;
    if (aSystemDB) {
        TvqSystemDB *system = SystemDatabase();
        if (!system)
            return;
        system->RefreshData(SystemProceduresSQL());
        TEngineQuery *q = system->LocalQuery();
        for (q->First(); q && !q->Eof(); q->Next())
            rows.append({q->FieldByName(QStringLiteral("Name"))->AsString(),
                         q->FieldByName(QStringLiteral("Description"))->AsString()});
        system->CloseQuery();
    } else {
        TvqQuery *q = db->ExecQ();
        // Closes the shared query when the block is left, whether by the return below, by an
        // exception or in the normal way.
        struct TClose
        {
            TvqQuery *Q;
            ~TClose() { Q->CloseUnprepare(); }
        } close{q};
        q->RefreshData(SystemProceduresSQL());
        if (!q->Active())
            return;
        for (q->First(); !q->Eof(); q->Next())
            rows.append({q->FieldByName(QStringLiteral("Name"))->AsString(),
                         q->FieldByName(QStringLiteral("Description"))->AsString()});
    }
    if (rows.isEmpty())
        return;
    CreateActionsMenu();
    if (!pmActions->actions().isEmpty())
        pmActions->AddSpacer();
    for (const auto &row : rows) {
        const QString name = row.first;
        const QString description = row.second;
        TvqDBProperties properties;
        properties.EncodeProcedure(name, description, QString());
        // Gives the property's text, or the default when the description does not contain the
        // property; an empty property still counts as given.
        auto text = [&properties](const char *aKey, const QString &aDefault) {
            const QString key = QString::fromLatin1(aKey);
            return properties.PropertyExists(key) ? properties.PropertyByName(key)->AsString() : aDefault;
        };
        // The menu shows the title, while the procedure is run by its name. Without a title the
        // name serves as both.
        const QString title = text("Title", name);
        const QString message = text("UserMessage", QString());
        // The check counts as wanted unless the description says otherwise, so a procedure that is
        // silent about it is run with the check.
        const bool checkFirst = properties.PropertyExists(QStringLiteral("CheckFirst"))
                                    ? properties.PropertyByName(QStringLiteral("CheckFirst"))->AsBoolean()
                                    : true;
        const int level = properties.PropertyExists(QStringLiteral("SecurityLevel"))
                              ? properties.PropertyByName(QStringLiteral("SecurityLevel"))->AsInteger()
                              : 0;
        const int image = properties.PropertyExists(QStringLiteral("ImageIndex"))
                              ? properties.PropertyByName(QStringLiteral("ImageIndex"))->AsInteger()
                              : -1;
        // The item is enabled when its level is below the user's: a SecurityLevel of 50 admits a
        // user of level 51 but not one of level 50. A missing level is 0, which still shuts out
        // the level 0 of nobody logged on. UserChanged uses the same comparison.
        QAction *item = pmActions->AddItem(
            title,
            [name, title, checkFirst, message, aSystemDB](QObject *) {
                // The lambda holds copies of the texts and finds the database object at the click,
                // so it does not depend on the local properties object, which is gone by then.
                if (aSystemDB) {
                    if (TvqSystemDB *system = SystemDatabase())
                        system->ExecuteProcByName(name, title, checkFirst, message);
                } else {
                    DBObject()->ExecuteProcByName(name, title, checkFirst, message);
                }
            },
            message, image >= 0 ? image : -1, level < UserLevel());
        item->setObjectName(name);
        item->setProperty("Tag", checkFirst ? 1 : 0);
        // Judged again at each log-on.
        item->setProperty("SecurityLevel", level);
    }
}

void TvqApplicationForm::AddProcedureActions()
{
    if (!DatabaseConnected())
        return;
    // One try covers both databases. An error in the first skips the second, items added before it
    // stay, and the window still opens.
    try {
        AddProcedureItems(false);
        AddProcedureItems(true);
    } catch (const std::exception &e) {
        Trace(QStringLiteral("The procedure menus could not be read: ") + QString::fromUtf8(e.what()));
    }
}

void TvqApplicationForm::AddCalendarUpdaterItem()
{
    if (!DatabaseConnected() || !DBObject()->TableExists(QStringLiteral("GoogleDetails")))
        return;
    CreateActionsMenu();
    if (!pmActions->actions().isEmpty())
        pmActions->AddSpacer();
    pmActions->AddItem(
        QStringLiteral("Open Vintrel"), [this](QObject *) { OpenVintrel(); }, QString(), 366);
}

void TvqApplicationForm::OpenVintrel()
{
    const QString program =
        ProgramSetting(QStringLiteral("CalendarUpdater/Program"), QStringLiteral("Vintrel"));
    // The setting may hold a whole path while the search for a running process goes by file name:
    // "C:/Tools/Cal.exe" is looked for as "Cal.exe".
    const QString file = QFileInfo(program).fileName();
    if (TvqFrameworkFunctions::ProcessExists(file)) {
        GlobalDialogs()->ShowMessage(QStringLiteral(
            "The calendar updater is already running, please open it from its icon in the tray at the bottom "
            "right-hand corner of the task bar."));
        return;
    }
    // Started detached, so the other program keeps running after this one ends. It receives this
    // application's name as its argument, and false means that it could not be started.
    if (!QProcess::startDetached(program, {QCoreApplication::applicationName()}))
        GlobalDialogs()->ShowMessage(Format(QStringLiteral("Sorry, failed to Open: %s"), {program}));
}

void TvqApplicationForm::FollowLevelInHelpMenu()
{
    const bool wanted = UserLevel() >= 100;
    // FSystemTestingItem tells whether the item is in the menu. Calls that do not cross level 100
    // therefore change nothing, and neither the item nor its spacer is added twice.
    if (wanted && !FSystemTestingItem) {
        FSystemTestingSpacer = pmHelp->AddSpacer();
        FSystemTestingItem = pmHelp->AddItem(
            QStringLiteral("Show System Testing Form (Admin use only)"),
            [this](QObject *) { ShowSystemTestingClick(); }, QString(), 195);
    } else if (!wanted && FSystemTestingItem) {
        delete FSystemTestingItem;
        delete FSystemTestingSpacer;
    }
}

void TvqApplicationForm::RemoveSystemMenu()
{
    if (!pmSystem)
        return;
    // The position is taken before the button is deleted, so that AddSystemMenu can put the new
    // button back in the same place on the toolbar.
    FSystemMenuIndex = MainToolbar->IndexByCaption(QStringLiteral("&System"));
    delete MainToolbar->ControlByCaption(QStringLiteral("&System"));
    delete pmSystem;
    pmSystem = nullptr;
    // Both actions went with the menu. StartStopLoggingClick tests miLogging for null, so it must
    // not be left pointing at a deleted action.
    miLogging = miShowDatabaseStructureListing = nullptr;
}

// Fits the window to the user after a change: the name in the status bar, the testing item, the
// system menu, the pages opened from it, the Actions items and the entities page. It also serves a
// log-off, when the level has fallen and no author is set.
void TvqApplicationForm::UserChanged()
{
    const int level = UserLevel();
    if (MainStatusBar)
        MainStatusBar->SetAuthor(AuthorID() > 0 ? AuthorName() : QStringLiteral("No User Logged On"));
    FollowLevelInHelpMenu();
    // Made again, so each of its items follows the level too; before the first activation the
    // activation makes it.
    RemoveSystemMenu();
    if (ActivationItemsAdded)
        AddSystemMenu();
    if (level < 99) {
        // Entries whose page has been closed since are null and are skipped by the cast. The pages
        // still open are taken out of the tab bar at once but deleted later, as the change of user
        // may have been started from inside one of them.
        for (const QPointer<QWidget> &page : std::as_const(FSystemPages))
            if (auto *sheet = qobject_cast<TvqTabSheet *>(page.data())) {
                PageControl->removeTab(PageControl->indexOf(sheet));
                sheet->deleteLater();
            }
        FSystemPages.clear();
    }
    // Items without a SecurityLevel property, such as spacers and the calendar item, are left as
    // they are.
    if (pmActions)
        for (QAction *a : pmActions->actions())
            if (const QVariant needed = a->property("SecurityLevel"); needed.isValid())
                a->setEnabled(needed.toInt() < level);
    if (ViewEntities && FormsSeam().RebuildViewEntities)
        FormsSeam().RebuildViewEntities(ViewEntities);
}

void TvqApplicationForm::AddSystemMenu()
{
    // The menu exists from level 99 upwards. The test on pmSystem makes a repeated call harmless;
    // UserChanged removes the old menu before it calls this.
    if (pmSystem || UserLevel() < 99)
        return;
    pmSystem = new TvqPopupMenu(this);
    if (ImageResources())
        pmSystem->SetImages(ImageResources()->FrameworkImageList);
    auto systemTable = [this](const QString &aTable) {
        TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(aTable);
        // "Types" is shown as "View / Edit System Types", and "SystemDB.ConfigurationSettings" as
        // "View / Edit SystemDB.ConfigurationSettings", since its own prefix already says where it
        // belongs.
        QAction *item = pmSystem->AddItem(
            QStringLiteral("View / Edit ") +
                (aTable.startsWith(QLatin1String("SystemDB.")) ? QString() : QStringLiteral("System ")) +
                aTable,
            [this](QObject *aSender) { SystemTableItemClick(aSender); }, QString(), bo ? bo->ImageIndex : -1);
        // The handler finds the table by this, never by what the menu shows.
        item->setData(aTable);
    };
    for (const char *table : {"BusinessObjects", "Searches", "Types", "Status", "EditHistory", "Resources"})
        systemTable(QString::fromLatin1(table));
    // This table gets an item just when its business object exists. The six above are added in
    // either case, and SystemTableItemClick tells the user if one of them has no object.
    if (BusinessObjectList()->BusinessObjectByName(QStringLiteral("SystemDB.ConfigurationSettings")))
        systemTable(QStringLiteral("SystemDB.ConfigurationSettings"));
    pmSystem->AddSpacer();
    TvqImageList *toolbar = ImageResources() ? ImageResources()->ToolbarImages : nullptr;
    auto tool = [&](const QString &aCaption, int aImage, const std::function<void()> &aRun) {
        QAction *a = pmSystem->AddItem(
            aCaption,
            [this, aRun](QObject *) {
                // A later user below the menu's level keeps none of the pages its tools open.
                const QList<TvqTabSheet *> before = PageControl->Pages();
                // The pages before and after the run are compared, so a tool need not say what it
                // opened. The pages found are the ones UserChanged removes for a user below level
                // 99.
                aRun();
                for (TvqTabSheet *page : PageControl->Pages())
                    if (!before.contains(page))
                        FSystemPages << page;
            },
            QString(), -1);
        // The numbers index the toolbar's images and not the menu's own list. That is why AddItem
        // is given -1 and the icon is set here, after a check that the index exists.
        if (toolbar && toolbar->ValidIndex(aImage))
            a->setIcon(toolbar->Icon(aImage));
        return a;
    };
    tool(QStringLiteral("Save Text File of all Resources currently loaded into memory by the System"), 108,
         [] { TvqDBLog::SaveStringStoreContents(); });
    tool(QStringLiteral("Start/Stop Logging Database-calls made by the system"), 92,
         [this] { StartStopLoggingClick(); });
    miLogging =
        tool(QStringLiteral("Save Text File of Database Logging"), 108, [this] { ShowStatementLogClick(); });
    // Disabled until logging is started. StartStopLoggingClick reads this enabled state as its
    // record of whether logging is on.
    miLogging->setEnabled(false);
    pmSystem->AddSpacer();
    tool(QStringLiteral("Show DB Management Utility"), 123, [this] { ShowDBManagementUtility(); });
    tool(QStringLiteral("Show DB Modeller"), 90, [this] { ShowDBModeller(); });
    tool(QStringLiteral("Run system tests ..."), 195, [this] { ShowSystemTestingClick(); });
    pmSystem->AddSpacer();
    tool(QStringLiteral("Show CSV Data-Import Utility"), 127, [this] { ShowCSVImportUtility(); });
    if (UIDDashboardWanted())
        tool(QStringLiteral("Show UID Management Dashboard"), 115, [this] { ShowUIDManagementDashboard(); });
    tool(QStringLiteral("Show Scheduler Color Chart"), 120, [] {
        if (const auto &show = FormsSeam().ShowSchedulerColors)
            show();
    });
    miShowDatabaseStructureListing = tool(QStringLiteral("View Full Database Schema Listing"), 50,
                                          [this] { ShowDatabaseStructureListing(); });
    miShowDatabaseStructureListing->setToolTip(
        QStringLiteral("Allows review to be made of where field-names, index, constraint, function, "
                       "procedure, view, trigger and "
                       "table-names are used in all system resources"));
    // Visible from level 99 with the rest of the menu, but usable from level 100.
    miShowDatabaseStructureListing->setEnabled(UserLevel() >= 100);
    pmSystem->AddSpacer();
    QMenu *views = pmSystem->addMenu(QStringLiteral("SYSTEM VIEWS"));
    for (const char *grid : {"View Tables Grid", "View Views Grid", "View Functions Grid",
                             "View Procedures Grid", "View Triggers Grid", "View Constraints Grid"}) {
        QAction *a = views->addAction(QString::fromLatin1(grid));
        // SystemViewGridClick reads the page caption and the name of the view from this data, not
        // from the text shown in the menu.
        a->setData(QString::fromLatin1(grid));
        connect(a, &QAction::triggered, this, [this, a] { SystemViewGridClick(a); });
        if (toolbar)
            a->setIcon(toolbar->Icon(56));
    }
    MainToolbar->AddDropButton(QStringLiteral("&System"), 137, pmSystem);
    if (FSystemMenuIndex >= 0)
        MainToolbar->MoveTo(QStringLiteral("&System"), FSystemMenuIndex);
}

// The dashboard is offered when the server is reached by the loopback address and the database has
// the procedure Updates_LogUpdatesWaiting.
bool TvqApplicationForm::UIDDashboardWanted()
{
    TvqDBObject *db = DatabaseConnected() ? DBObject() : nullptr;
    if (!db || !db->Sess || db->Sess->RemoteAddress.trimmed() != QLatin1String("127.0.0.1"))
        return false;
    // An error in the lookup is traced and counts as no, so the rest of the system menu is still
    // built.
    try {
        TvqQuery *q = db->ExecQ();
        q->RefreshData(QStringLiteral(
            " SELECT Name FROM Information.Procedures WHERE Name = 'Updates_LogUpdatesWaiting' "));
        const bool found = q->DataPresent();
        q->CloseUnprepare();
        return found;
    } catch (const std::exception &e) {
        Trace(QStringLiteral("The update procedures could not be looked for: ") +
              QString::fromUtf8(e.what()));
        return false;
    }
}

void TvqApplicationForm::SystemTableItemClick(QObject *Sender)
{
    const auto *item = qobject_cast<QAction *>(Sender);
    if (!item)
        return;
    const QString name = item->data().toString();
    TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(name);
    // The object is looked up at the click, so an item whose table has no business object leads to
    // a message that names the table.
    if (!bo) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("Sorry, the \"%s\" System-Business-Object has not been created."), {name}));
        return;
    }
    if (!DataSeam().BusinessObjectWindows.Grid)
        return;
    // EditHistory opens on a range of dates under "Recently Added"; the other tables open with all
    // their records.
    if (name == QLatin1String("EditHistory"))
        bo->ShowGrid(
            QStringLiteral("Recently Added"),
            // Today's rows too: the last day is compared as a date.
            QStringLiteral(" WHERE DateCreated >= DATE [MinDate] AND DATE(DateCreated) <= DATE [MaxDate] "),
            QString(), 0);
    else
        bo->ShowGrid(QStringLiteral("All Records"));
}

void TvqApplicationForm::HandleCommandLine(const QStringList &aArguments)
{
    QString name;
    const int id = CommandLineRecordID(aArguments, name);
    // Covers a start without parameters as well as a bad ID. A name that has no business object is
    // passed over below without a message.
    if (id <= 0)
        return;
    if (TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(name))
        bo->SetID(id);
}

void TvqApplicationForm::FormActivate()
{
    TBaseApplicationForm::FormActivate();
    Trace(Format(QStringLiteral("App Activate: %s"), {DBConnected ? SystemCompanyName() : QString()}));
    if (!ActivationItemsAdded) {
        // Set before the items are added, so an activation caused by one of these steps does not
        // add them a second time. UserChanged also reads it, to know whether a system menu is due.
        ActivationItemsAdded = true;
        PageControl->SendFocusToPage(QStringLiteral("System Entities"));
        if (const auto &addItem = DataSeam().MessageLogWindow.AddMenuItem)
            addItem(QStringLiteral("Show recent comments by staff in the message log"), 38,
                    [this] { ShowRecentCommentsClick(); });
        pmExtras->AddItem(
            QStringLiteral("Show Application Message Log"),
            [](QObject *) {
                if (const auto &show = DataSeam().MessageLogWindow.Show)
                    show();
            },
            QStringLiteral("Show a window listing all error and update messages in the system"), 166);
        AddSystemMenu();
        // Comes last, when the menus and the first page are in place, because it may open a
        // record. mid(1) drops the program's own path, which CommandLineRecordID does not expect.
        HandleCommandLine(QCoreApplication::arguments().mid(1));
    }
    // Applies when the form sits inside another window: that window is maximised at each
    // activation if it is not so already. The flag is added to the present state, so other state
    // flags stay set.
    if (QWidget *top = window(); top && top != this && !(top->windowState() & Qt::WindowMaximized))
        top->setWindowState(top->windowState() | Qt::WindowMaximized);
}

void TvqApplicationForm::AddItemsToExtrasMenu()
{
    pmExtras->AddSpacer();
    TvqBusinessObjectList *list = BusinessObjectList();
    if (list->BusinessObjectByName(QStringLiteral("Images")))
        pmExtras->AddItem(
            QStringLiteral("View Database Images Grid"), [this](QObject *) { ShowImagesGrid(); }, QString(),
            56);
    // Adds a search item for one table, provided its business object exists and has a view script
    // that is not blank; otherwise the menu simply lacks the item.
    auto search = [&](const QString &aTable, const QString &aCaption, const QString &aPrompt, int aImage) {
        TvqBusinessObject *bo = list->BusinessObjectByName(aTable);
        if (!bo || bo->ViewScript().trimmed().isEmpty())
            return;
        pmExtras->AddItem(
            aCaption,
            [aTable, aPrompt](QObject *) {
                // No value means that the user cancelled. An empty text is a value, so it goes on
                // to the search.
                const std::optional<QString> text =
                    GlobalDialogs()->GetStringInputOrCancel(QString(), aPrompt);
                if (!text)
                    return;
                // Looked up again by name at the click, so the item does not hold a pointer to a
                // business object from the time the menu was made.
                if (TvqBusinessObject *target = BusinessObjectList()->BusinessObjectByName(aTable))
                    target->ExecuteIntelligentSearch(*text);
            },
            QString(), aImage);
    };
    search(QStringLiteral("EmailAddresses"), QStringLiteral("Search Emails Database"),
           QStringLiteral("Search the email addresses database"), 88);
    search(QStringLiteral("Addresses"), QStringLiteral("Search Addresses Database"),
           QStringLiteral("Search Addresses Database"), 95);
    pmExtras->AddItem(
        QStringLiteral("Show recent blue system \"pop up\" messages"),
        [this](QObject *) { ShowRecentPopupMessagesClick(); }, QString(), 166);
    pmExtras->AddSpacer();
    pmExtras->AddItem(
        QStringLiteral("Close all open \"Edit Windows\""), [this](QObject *) { CloseAllEditWindows(); },
        QString(), 0);
}

bool TvqApplicationForm::TestingUnderway()
{
    // While this is true, Confirmed answers yes by itself and ShowImagesGrid takes a fixed search
    // text, so a test run does not stop at their questions.
    const TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->TestingUnderway;
}

// Shows the page with this caption, or makes it with the control that aMake returns. aMake is not
// called when the page exists, so a question asked inside it comes up just for a new page. A null
// control means that the user declined or the tool could not be made; no page is added then and
// null is returned.
TvqTabSheet *TvqApplicationForm::ShowToolPage(const QString &aCaption, int aImageIndex,
                                              const std::function<QWidget *(QWidget *aParent)> &aMake,
                                              const QColor &aColour, bool aCloseable)
{
    if (TvqTabSheet *page = PageControl->PageByCaption(aCaption)) {
        // The page may have been hidden, by CloseGridsAtLogOff for example, and has to be visible
        // before it can become the active one.
        PageControl->SetTabVisibleOf(page, true);
        PageControl->SetActivePage(page);
        return page;
    }
    QWidget *control = aMake ? aMake(PageControl) : nullptr;
    if (!control)
        return nullptr;
    TvqTabSheet *page = PageControl->AddTab(aCaption, control, aImageIndex, aColour, aCloseable);
    PageControl->SetActivePage(page);
    return page;
}

namespace {

// The tools' questions, which the self-test answers by running.
bool Confirmed(const QString &aQuestion)
{
    return TvqApplicationForm::TestingUnderway() || GlobalDialogs()->SimpleCheck(aQuestion);
}

// A grid over one statement, its rows as high as their text.
QWidget *StatementGrid(QWidget *aParent, const QString &aTitle, const QString &aSQL)
{
    auto *grid = new TvqDataGrid(aParent);
    grid->SetCaption(aTitle);
    grid->GridView()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->SetSQLStr(aSQL);
    return grid;
}

} // namespace

void TvqApplicationForm::SystemViewGridClick(QObject *Sender)
{
    const auto *item = qobject_cast<QAction *>(Sender);
    if (!item)
        return;
    const QString caption = item->data().toString();
    // "View Tables Grid" becomes "Tables", and the grid reads "System_Tables". "View Views Grid"
    // becomes "Views": the second word has an "s" before its space, so it does not match the text
    // removed.
    const QString name = QString(caption).remove(QStringLiteral("View ")).remove(QStringLiteral(" Grid"));
    ShowToolPage(caption, 56, [&](QWidget *aParent) -> QWidget * {
        ShowTimedMessage(Format(QStringLiteral("Opening Grid using SystemView: \"System_%s\""), {name}));
        return StatementGrid(aParent, Format(QStringLiteral("\"%s\" View"), {name}),
                             Format(QStringLiteral(" SELECT * From \"System_%s\" "), {name}));
    });
}

void TvqApplicationForm::ShowDatabaseStructureListing()
{
    ShowToolPage(
        QStringLiteral("Full System Database Schema Listing"), 30, [](QWidget *aParent) -> QWidget * {
            // Asked inside the maker, so it comes up when the page is to be made and not when an
            // open page is shown again. A no returns null, and no page is added.
            if (!GlobalDialogs()->SimpleCheck(QStringLiteral(
                    "Open grid to show full contents of the System Framework.\r\nOnly open if you "
                    "wish to review the existence of different objects in the system")))
                return nullptr;
            return StatementGrid(
                aParent, QStringLiteral("\"System Database Schema\" View"),
                QStringLiteral(" SELECT * FROM \"System_FrameworkSchema\"  ORDER BY Name, Resource "));
        });
}

void TvqApplicationForm::StartStopLoggingClick()
{
    if (miLogging && miLogging->isEnabled()) {
        if (GlobalDialogs()->SimpleCheck(QStringLiteral("Stop Logging?"))) {
            TvqDBLog::StopStatementLogging();
            miLogging->setEnabled(false);
        }
        // Stands outside the question, so a declined stop does not run on into the question about
        // starting.
        return;
    }
    if (GlobalDialogs()->SimpleCheck(QStringLiteral(
            "Start Logging? All actions in the system which generate database activity will be "
            "saved to a log-file.\r\n(If already running, prior log-contents will be cleared)"))) {
        // Logging is started before the menu item is enabled. If starting raises, the item stays
        // disabled and the next click asks about starting again.
        TvqDBLog::StartStatementLogging();
        if (miLogging)
            miLogging->setEnabled(true);
    }
}

void TvqApplicationForm::ShowStatementLogClick()
{
    if (GlobalDialogs()->SimpleCheck(QStringLiteral("Show Database SQL Statements that have been logged?"))) {
        const auto &make = FormsSeam().MakeMessagesForm;
        const auto &show = FormsSeam().ShowInMessagesForm;
        if (make && show) {
            if (!MessagesForm)
                MessagesForm = make(this);
            const TvqDBObject *db = DBObject();
            // When there is no log yet the form is shown with an empty text.
            if (MessagesForm)
                show(MessagesForm, QStringLiteral("DB Statement Log"),
                     db && db->StatementLog ? db->StatementLog->ToStringList().join(u'\n') : QString());
        }
    }
    // Independent of the first question, so the log can be saved to a file without being shown.
    if (GlobalDialogs()->SimpleCheck(QStringLiteral("Save Result to File?")))
        TvqDBLog::SaveStatementLogToFile();
}

void TvqApplicationForm::ShowDBManagementUtility()
{
    const QString caption = QStringLiteral("DB Utility");
    // Without the hook nothing can be made, but a page that is already there can still be shown,
    // so both are tested.
    if (!FormsSeam().MakeDBManagementUtility && !PageControl->PageExists(caption))
        return;
    ShowToolPage(
        caption, 135,
        [this](QWidget *aParent) -> QWidget * {
            // The control is remembered in DBManagementUtility, through which AddSQLToEditor
            // reaches its text, and an existing one is used again when its page has to be added
            // anew.
            if (!DBManagementUtility)
                DBManagementUtility = FormsSeam().MakeDBManagementUtility(aParent);
            return DBManagementUtility;
        },
        QColor(0xC0, 0xDC, 0xC0));
}

void TvqApplicationForm::AddSQLToEditor(const QString &aSQLText)
{
    // The page is opened first, since the utility may not exist before. It can still be missing
    // afterwards, which is why it is tested on the next line.
    ShowDBManagementUtility();
    if (!DBManagementUtility || !FormsSeam().UtilitySQLText || !FormsSeam().ShowUtilitySQL)
        return;
    const QString old = FormsSeam().UtilitySQLText(DBManagementUtility);
    // Text already in the editor is kept: with "A" there and "B" added it becomes "A", a carriage
    // return, "B". An empty editor gets "B" without a leading break.
    FormsSeam().ShowUtilitySQL(DBManagementUtility, old.isEmpty() ? aSQLText : old + u'\r' + aSQLText);
}

void TvqApplicationForm::ShowDBModeller()
{
    const QString caption = QStringLiteral("DB Modeller");
    if (!FormsSeam().MakeDBModeller && !PageControl->PageExists(caption))
        return;
    ShowToolPage(caption, 90, [this](QWidget *aParent) -> QWidget * {
        // Comes up just when no modeller page exists, because ShowToolPage calls this maker for a
        // new page alone.
        if (!Confirmed(QStringLiteral("Load model showing all database table-objects, views, procedures, "
                                      "functions, indexes and triggers. Are you sure?")))
            return nullptr;
        DBModeller = FormsSeam().MakeDBModeller(aParent);
        return DBModeller;
    });
}

void TvqApplicationForm::ShowCSVImportUtility()
{
    if (!FormsSeam().MakeCSVImportUtility && !CSVImportUtility)
        return;
    // Asked outside the maker, so unlike the modeller's question it comes at each click, also when
    // the page is already open.
    if (!Confirmed(QStringLiteral(
            "Open utility allowing data to be imported into the database from CSV Files.\rAre you sure?")))
        return;
    ShowToolPage(QStringLiteral("CSV Import Utility"), 321, [this](QWidget *aParent) -> QWidget * {
        if (!CSVImportUtility)
            CSVImportUtility = FormsSeam().MakeCSVImportUtility(aParent);
        return CSVImportUtility;
    });
}

void TvqApplicationForm::ShowUIDManagementDashboard()
{
    const QString caption = QStringLiteral("UID Management");
    if (!FormsSeam().MakeUIDDashboard && !PageControl->PageExists(caption))
        return;
    ShowToolPage(caption, 115, [this](QWidget *aParent) -> QWidget * {
        // As long as a dashboard object exists no second one is made, and the question about the
        // slow loading is not asked.
        if (UIDDashboard ||
            !Confirmed(QStringLiteral("Load UID Management dashboard?\rThis will be slow to load. Please do "
                                      "not edit \"UID\" and \"MaxUID\" values unless you understand what you "
                                      "are doing.")))
            return nullptr;
        UIDDashboard = FormsSeam().MakeUIDDashboard(aParent);
        return UIDDashboard;
    });
}

void TvqApplicationForm::ShowImagesGrid()
{
    const QString caption = QStringLiteral("Images Grid");
    if (!FormsSeam().MakeAllImagesGrid && !PageControl->PageExists(caption))
        return;
    ShowToolPage(caption, 88, [this, caption](QWidget *aParent) -> QWidget * {
        // An existing grid ends the maker before a question is asked. The search text is asked for
        // after the confirmation, so there can be two dialogs before a grid is made.
        if (ViewAllImagesGrid ||
            !Confirmed(QStringLiteral("Load Grid showing all database images. Are you sure?")))
            return nullptr;
        // The text used during a test run, where the dialog below is skipped.
        QString search = QStringLiteral("s");
        if (!TestingUnderway()) {
            const std::optional<QString> typed =
                GlobalDialogs()->GetStringInputOrCancel(QString(), QStringLiteral("SYSTEM IMAGES SEARCH"));
            // Cancelling the search text adds no page. A blank text goes on, after a warning that
            // it returns all the images.
            if (!typed)
                return nullptr;
            search = *typed;
            if (search.trimmed().isEmpty())
                GlobalDialogs()->ShowMessage(QStringLiteral(
                    "A blank search will return all the images in the database, this may take some time"));
        }
        auto *holder = new QWidget(aParent);
        holder->setLayout(new QVBoxLayout);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        // The callback hides the page and keeps the grid, so the next request shows the same grid
        // again. The focus then goes to "System Entities", or to the first tab when that page is
        // not found.
        ViewAllImagesGrid = FormsSeam().MakeAllImagesGrid(holder, search, [this, caption] {
            PageControl->HidePage(caption);
            if (!PageControl->SendFocusToPage(QStringLiteral("System Entities")))
                PageControl->setCurrentIndex(0);
        });
        if (ViewAllImagesGrid)
            holder->layout()->addWidget(ViewAllImagesGrid);
        return holder;
    });
}

void TvqApplicationForm::CloseAllEditWindows()
{
    TvqBusinessObjectList *list = BusinessObjectList();
    for (TvqBusinessObject *bo : list->Objects()) {
        // The try stands inside the loop: an object that fails to close is traced with its table
        // name, and the others are still closed.
        try {
            const QWidget *form = bo->HolderFormIfCreated();
            // The form may be null, for an object that has not opened one. Closed are objects with
            // an ID above 1 whose form is visible.
            if (bo->ID() > 1 && form && form->isVisible())
                bo->Close();
        } catch (const std::exception &e) {
            Trace(Format(QStringLiteral("Close all BOs method \"%s\" failed with message : "),
                         {bo->TableName()}) +
                  ExceptionMessage(e));
        }
    }
    // The edit windows still open are the framework forms shown as windows of their own.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TvqBusObjForm *>(w); form && form->isVisible())
            form->close();
}

// Closes the edit forms first and the other windows after them, and returns false at the first one
// that refuses, leaving the rest open. The main window itself is not closed here. Both lists hold
// QPointers taken beforehand, because closing one window can delete others.
bool TvqApplicationForm::OrderlyClose()
{
    QWidget *main = window();
    // Every edit form, docked or floating: one with typed changes asks whether they are kept.
    QList<QPointer<TvqBusObjForm>> forms;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *f = qobject_cast<TvqBusObjForm *>(top))
            forms << f;
        // A form that is a window of its own but has another window as parent is listed twice.
        // Once closed it is no longer visible, so the second entry is skipped below.
        for (TvqBusObjForm *f : top->findChildren<TvqBusObjForm *>())
            forms << f;
    }
    for (const QPointer<TvqBusObjForm> &form : std::as_const(forms)) {
        if (!form || !form->isVisible() || !form->BusinessObject)
            continue;
        if (form->HasUnsavedChanges()) {
            // Brought to the front first, so the user sees the form the question is about.
            form->window()->raise();
            form->window()->activateWindow();
            // A yes needs no action here, as saving is left to the close() below. A no discards
            // the changes first, so that the same close() has nothing left to save.
            if (!GlobalDialogs()->SimpleCheck(
                    Format(QStringLiteral("Save the changes to \"%s\" before the program ends?"),
                           {form->windowTitle()})))
                form->DiscardChanges();
        }
        // A post that fails keeps the form open, and the program with it.
        if (form && !form->close())
            return false;
    }
    // The rest of the windows (tools, grids, boards), shown or hidden behind the main window.
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows << top;
    for (const QPointer<QWidget> &top : std::as_const(windows)) {
        // Popups and tooltips are passed over because they are not windows a user closes, and
        // hidden windows have nothing to ask.
        if (!top || top == main || !top->isVisible() || top->windowType() == Qt::Popup ||
            top->windowType() == Qt::ToolTip)
            continue;
        if (!top->close())
            return false;
    }
    return true;
}

void TvqApplicationForm::AddTreeMenuItem(const QString &aCaption, int aImageIndex)
{
    // The menu and its toolbar button are made with the first item, so a program without trees
    // shows no such button.
    if (!pmTreeView) {
        pmTreeView = new TvqPopupMenu(this);
        if (ImageResources())
            pmTreeView->SetImages(ImageResources()->ToolbarImages);
        MainToolbar->AddDropButton(QStringLiteral("Data &Trees"), 38, pmTreeView)
            ->setToolTip(QStringLiteral("Show database data in Tree format"));
    }
    QAction *item = pmTreeView->AddItem(
        aCaption,
        [this, aCaption](QObject *aSender) {
            const auto *a = qobject_cast<QAction *>(aSender);
            if (!a)
                return;
            // The image number travels in the Tag property. A value of 0 or below means that none
            // was given, and the page then gets image 48.
            const int tag = a->property("Tag").toInt();
            ShowTreeview(aCaption, tag > 0 ? tag : 48);
        },
        QString(), aImageIndex);
    item->setProperty("Tag", aImageIndex);
}

void TvqApplicationForm::ShowTreeview(const QString &aCaption, int aImageIndex)
{
    // A tree that is open already gets the focus and is not built again; the caption decides
    // whether it is the same one.
    if (!PageControl->SendFocusToPage(aCaption))
        AddTreeview(aCaption, aImageIndex);
}

void TvqApplicationForm::AddTreeview(const QString &aCaption, int aImageIndex)
{
    auto *tree = new TvqFrameworkTreeview(PageControl, aCaption);
    // The caption does double duty: it selects the tree's resources here and is also the title and
    // the page caption. Renaming a menu item therefore changes what the tree looks up.
    tree->AddSQLResources(aCaption);
    tree->SetTitle(aCaption);
    tree->AddCloseButton();
    // The page is added below as one that cannot be closed by its tab, so the tree's own button is
    // given the way back to the entities page.
    tree->OnClose = [this](QObject *) { PageControl->ReturnToViewEntities(this); };
    tree->LoadSettings();
    TvqTabSheet *page = PageControl->AddTab(aCaption, tree, aImageIndex, QColor(Qt::white), false);
    PageControl->SetActivePage(page);
    // Comes last, after the settings have been loaded and the page has been made active.
    tree->Refresh();
}

void TvqApplicationForm::AddWorkSurfacesMenu()
{
    if (!DatabaseConnected())
        return;
    // The rows are copied and the shared query closed before the menu is built from them.
    QList<std::pair<int, std::pair<QString, QString>>> rows;
    {
        TvqQuery *q = DBObject()->ExecQ();
        q->RefreshData(QStringLiteral(
            " SELECT R.ID, R.Name, R.TargetTable FROM Resources R JOIN Types L ON L.ID = R.LocationID JOIN "
            "Types C ON C.ID = R.ComponentID WHERE L.Name = 'System' AND C.Name IN ('WorkSurface', 'Calendar "
            "WorkSurface') ORDER BY R.ID "));
        for (q->First(); q->Active() && !q->Eof(); q->Next())
            rows.append(
                {q->Fields()[0]->AsInteger(), {q->Fields()[1]->AsString(), q->Fields()[2]->AsString()}});
        q->CloseUnprepare();
    }
    for (const auto &[id, row] : rows) {
        // Made with the first row, so a database without work surfaces gets no button.
        if (!pmWorkSurfaces) {
            pmWorkSurfaces = new TvqPopupMenu(this);
            if (ImageResources())
                pmWorkSurfaces->SetImages(ImageResources()->FrameworkImageList);
            MainToolbar->AddDropButton(QStringLiteral("Work Surfaces"), 24, pmWorkSurfaces);
        }
        const TvqBusinessObject *target = BusinessObjectList()->BusinessObjectByName(row.second);
        QAction *item = pmWorkSurfaces->AddItem(
            row.first, [this](QObject *aSender) { LoadWorkSurface(aSender); }, QString(),
            target ? target->ImageIndex : -1);
        // LoadWorkSurface reads these three values back: the resource's ID from Tag, the page's
        // image from ImageIndex and the page's caption from the data. The text of the menu item
        // itself is not used.
        item->setProperty("Tag", id);
        item->setProperty("ImageIndex", target ? target->ImageIndex : -1);
        item->setData(row.first);
    }
}

void TvqApplicationForm::LoadWorkSurface(QObject *Sender)
{
    const auto *item = qobject_cast<QAction *>(Sender);
    if (!item)
        return;
    const QString caption = item->data().toString();
    const int id = item->property("Tag").toInt();
    ShowToolPage(caption, item->property("ImageIndex").toInt(), [id](QWidget *aParent) -> QWidget * {
        // The resource is fetched at the click. If it is missing, or another one comes back, the
        // maker returns null and no page is added.
        TvqResource *res = ResourceByID(id);
        if (!res || res->ID != id)
            return nullptr;
        auto *holder = new QWidget(aParent);
        holder->setLayout(new QVBoxLayout);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        // Execute may have placed the view itself, or given it a parent other than the holder. It
        // is added to the layout just when it belongs to the holder and is not in the layout yet,
        // so it is neither added twice nor pulled out of its own window.
        if (QWidget *view = res->Execute(holder);
            view && view->parentWidget() == holder && holder->layout()->indexOf(view) < 0)
            holder->layout()->addWidget(view);
        return holder;
    });
}

void TvqApplicationForm::AddCommunicationsTreeview()
{
    const QString caption = QStringLiteral("Communications TreeView");
    if (!FormsSeam().MakeCommunicationsTree && !PageControl->PageExists(caption))
        return;
    ShowToolPage(
        caption, 38,
        [this](QWidget *aParent) -> QWidget * {
            // A tree that exists is used again; the last argument below makes its page one without
            // a close option.
            if (!CommunicationsTree)
                CommunicationsTree = FormsSeam().MakeCommunicationsTree(aParent);
            return CommunicationsTree;
        },
        QColor(Qt::white), false);
}

void TvqApplicationForm::AddDailyActivityWorkSurface()
{
    // Stays null without a connection, without a matching resource, or when the resource that
    // comes back has another ID. All of these lead to the same message below.
    TvqResource *found = nullptr;
    if (DatabaseConnected()) {
        int id = 0;
        TvqQuery *q = DBObject()->ExecQ();
        q->RefreshData(QStringLiteral(
            " SELECT R.ID FROM Resources R JOIN Types C ON C.ID = R.ComponentID WHERE C.Name = 'Calendar "
            "WorkSurface' AND R.Name = 'Daily Activity' ORDER BY R.ID "));
        // The last match wins.
        for (q->First(); q->Active() && !q->Eof(); q->Next())
            id = q->Fields()[0]->AsInteger();
        q->CloseUnprepare();
        if (id > 0)
            if (TvqResource *res = ResourceByID(id); res && res->ID == id)
                found = res;
    }
    if (!found) {
        GlobalDialogs()->ShowMessage(QStringLiteral("App includes a call to add a \"Daily Activity Calendar "
                                                    "WorkSurface\" \r but no records have been "
                                                    "added to the Resources data-table to enable this "
                                                    "feature.\r\rPlease ask your Developer to add the "
                                                    "necessary Resources"));
        return;
    }
    try {
        ShowToolPage(QStringLiteral("Daily Activity"), 180, [this, found](QWidget *aParent) -> QWidget * {
            auto *holder = new QWidget(aParent);
            holder->setLayout(new QVBoxLayout);
            holder->layout()->setContentsMargins(0, 0, 0, 0);
            // The view is kept in a member besides being placed on the page, because
            // FollowDiaryDay needs it to tie the work surface to the scheduler.
            DailyActivityWorkSurface = found->Execute(holder);
            if (DailyActivityWorkSurface && DailyActivityWorkSurface->parentWidget() == holder &&
                holder->layout()->indexOf(DailyActivityWorkSurface) < 0)
                holder->layout()->addWidget(DailyActivityWorkSurface);
            return holder;
        });
        // Also called from AddDiaryScheduler, since either of the two parts can be made first.
        FollowDiaryDay();
    } catch (const std::exception &e) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Creation of \"Daily Activity Work Surface\" failed.\r") +
                                     ExceptionMessage(e));
    }
}

void TvqApplicationForm::FollowDiaryDay()
{
    // Does nothing until both parts exist. The call made after the first part has no effect, and
    // the one after the second part links them.
    if (Scheduler && DailyActivityWorkSurface)
        if (const auto &follow = FormsSeam().FollowSchedulerDay)
            follow(Scheduler, DailyActivityWorkSurface);
}

void TvqApplicationForm::ShowRecentPopupMessagesClick()
{
    MessageLogEntry(QStringLiteral("SectionStart"), QStringLiteral("log of messages"));
    const TvqTimedMessage *timed = TimedMessageWindow();
    // Without a message window or a history list just the heading is logged, so the section
    // between start and end is not empty.
    MessageLogEntry(QString(), timed && timed->HistoryList
                                   ? timed->HistoryList->AsHTMLString()
                                   : QStringLiteral("<p> <b>Recent Messages (most recent first)</b> </p>"));
    MessageLogEntry(QStringLiteral("SectionEnd"), QStringLiteral("Recent \"blue\" popup   messages"));
}

// CONCAT gives null as soon as one part is null, so each part has its own COALESCE: a comment
// without a name begins with "-no name-" and one without text ends with "-no memo-". Memo is cut
// to 500 characters. The parameter CurrentUser makes the user's own comments read "I " in place of
// a full name.
QString RecentCommentsSQL()
{
    // The 25 newest, read oldest first: each appended paragraph goes on top, so the newest ends first.
    return QStringLiteral(
        " SELECT * FROM (SELECT C.ID, C.LinkID, C.LinkTable, CONCAT(COALESCE(CONCAT(C.Name, IF(C.Complete = "
        "1, "
        "' (COMPLETE)', ''), '\r\n'), '-no name-'), COALESCE(CAST(C.Memo AS CHAR(500)), '-no memo-')) AS "
        "Content, IF(C.AuthorID = :CurrentUser, 'I ', P.FullName) AS Author, C.DateCreated FROM Comments C "
        "LEFT JOIN People P ON P.ID = C.AuthorID WHERE C.DateCreated > CURRENT_DATE - INTERVAL 1 MONTH "
        "ORDER BY C.DateCreated DESC, C.ID DESC LIMIT 25) N ORDER BY N.DateCreated, N.ID ");
}

void TvqApplicationForm::ShowRecentCommentsClick()
{
    if (!DatabaseConnected())
        return;
    TvqQuery *q = DBObject()->ExecQ();
    // Closes the shared query however the method is left, also when Open() or the loop raises.
    struct TClose
    {
        TvqQuery *Q;
        ~TClose() { Q->CloseUnprepare(); }
    } close{q};
    q->SetSQL(RecentCommentsSQL());
    // Set between SetSQL and Open, because the parameter exists once the statement is there and
    // its value is needed when the statement runs.
    if (TParam *p = q->Params().FindParam(QStringLiteral("CurrentUser")))
        p->SetAsInteger(AuthorID());
    q->Open();
    // Comments are the staff's own text: escaped before they become part of the log's page.
    for (q->First(); !q->Eof(); q->Next()) {
        const QString table = q->FieldByName(QStringLiteral("LinkTable"))->AsString();
        // The third argument names the record by table and ID, such as "People, 42". The texts
        // taken from the row are escaped one by one in the last argument, so that the tags of the
        // format itself still work.
        MessageLogEntry(
            QString(), HtmlEscapeLines(q->FieldByName(QStringLiteral("Content"))->AsString()),
            table + QStringLiteral(", ") + q->FieldByName(QStringLiteral("LinkID"))->AsString(),
            Format(QStringLiteral("%s added a comment to <b>%s</b> %s.<hr>"),
                   {HtmlEscape(q->FieldByName(QStringLiteral("Author"))->AsString()), HtmlEscape(table),
                    HtmlEscape(q->FieldByName(QStringLiteral("DateCreated"))->AsString())}));
    }
    // The heading is logged last because new entries go on top, which places it above the
    // comments.
    MessageLogEntry(QStringLiteral("SectionHeading"), QStringLiteral("25 most recently added Comments"));
}

void TvqApplicationForm::AddDiaryScheduler()
{
    // Set once a scheduler has been tried. DiaryScriptsChanged clears it when the page has to be
    // made again.
    if (SchedulerAdded)
        return;
    TvqQuery *q = DBObject()->ExecQ();
    q->RefreshData(
        QStringLiteral(" SELECT ID FROM BusinessObjects WHERE DiaryScript LIKE '%SELECT%' AND BusObjType "
                       "IN ('M', 'N', 'C', 'E') "));
    // The answer is taken before the query is closed, since there are no rows to ask about
    // afterwards.
    const bool any = q->DataPresent();
    q->CloseUnprepare();
    if (!any) {
        Trace(QStringLiteral(
            "Call to Create Scheduler from Application Form, but no Business Objects include Diary Scripts"));
        return;
    }
    DebugLog(QStringLiteral("Create Scheduler called from Application Form"));
    // Set before the attempt, so a missing hook or a failure is not tried again at the next call.
    // When no business object has a diary script the method has already returned, the flag is
    // still false, and a later call can succeed.
    SchedulerAdded = true;
    const auto &make = FormsSeam().MakeScheduler;
    if (!make)
        return;
    try {
        Scheduler = make(PageControl);
        PageControl->AddTab(QStringLiteral("Scheduler"), Scheduler, 28, QColor(Qt::white), false);
        // Links the new scheduler to the daily work surface if that one was made earlier.
        FollowDiaryDay();
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QStringLiteral("Some problem creating the Scheduler, sorry \r") +
                           ExceptionMessage(e));
    }
}

void TvqApplicationForm::DiaryScriptsChanged()
{
    if (Scheduler) {
        // The diary keeps its choices (view, days, ticked sources) for the page made next.
        if (auto *diary = qobject_cast<ISaveable *>(Scheduler.data()); diary && DatabaseConnected())
            diary->SaveSettings();
        // Noted before the page is deleted, so that a user who was looking at the diary is
        // returned to it afterwards.
        const bool current = PageControl->ActivePage() && PageControl->ActivePage()->isAncestorOf(Scheduler);
        delete PageControl->PageByCaption(QStringLiteral("Scheduler"));
        // Without this AddDiaryScheduler would return at once and the diary would stay away. The
        // page must be gone before the new one is added, as both have the same caption.
        SchedulerAdded = false;
        AddDiaryScheduler();
        if (current)
            PageControl->ShowPage(QStringLiteral("Scheduler"), true);
        return;
    }
    // With no scheduler present this is a fresh attempt: scripts added since the last one can now
    // lead to a diary.
    SchedulerAdded = false;
    AddDiaryScheduler();
}

void TvqApplicationForm::SetColor(const QColor &aColour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, aColour);
    setPalette(p);
    // The status bar is given the palette directly, and just while it is visible.
    if (MainStatusBar && MainStatusBar->isVisible())
        MainStatusBar->setPalette(p);
}

void TvqApplicationForm::SaveSettings()
{
    // The business objects and the diary are saved while the database is connected; the message
    // log and the form's own settings are saved in either case. The call to the base form comes
    // last and also records the program version.
    if (DatabaseConnected())
        BusinessObjectList()->SaveSettings();
    if (const auto &save = DataSeam().MessageLogWindow.Save)
        save(20000);
    if (auto *diary = qobject_cast<ISaveable *>(Scheduler.data()); diary && DatabaseConnected())
        diary->SaveSettings();
    Trace(Format(QStringLiteral("Out of %s SaveSettings"), {QString::fromLatin1(metaObject()->className())}));
    TBaseApplicationForm::SaveSettings();
}

void TvqApplicationForm::LoadSettings()
{
    TvqForm::LoadSettings();
    // The page's layout is read here; only its own command saves it.
    if (ViewEntities && FormsSeam().LoadViewEntitiesSettings)
        FormsSeam().LoadViewEntitiesSettings(ViewEntities);
}
