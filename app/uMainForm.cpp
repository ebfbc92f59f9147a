/*
 * Builds the program's main window and ties the firm's commands to the framework. FormCreate does
 * the work in a fixed order: it registers the edit-form and dataset classes, puts the application
 * window in as central widget, then hangs actions on business objects found by name, whose lambdas
 * call back into the handlers below. FirstOpen links start-up to the first activation: it is set
 * at the end of FormCreate and cleared once the focus has gone to the start page. Closing runs the
 * other way, through a question, the orderly close of the edit windows, and then the end of the
 * process.
 */
#include "app/uMainForm.h"

#include "app/uAppGrids.h"
#include "app/uEditForms.h"
#include "app/uObjects.h"

#include "comms/uEmailFunctions.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uInputForms.h"
#include "data/uActivityLog.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uPasswordHash.h"
#include "data/uQuery.h"
#include "forms/uApplicationForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Param.h"
#include "platform/rtl/Format.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Without a dialogs object the caption is dropped and start-up goes on, so callers need no check
// of their own.
void Splash(const QString &aCaption)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowSplashNoClose(aCaption, QStringLiteral("Marrick Trading Logo.jpg"));
}

} // namespace

// A name in this list registers nothing. FormCreate compares the names with the class registry as
// plain text, so renaming a class means changing its string here too, or it is reported as
// missing.
const QStringList &TMainForm::ApplicationClassNames()
{
    // Built on the first call and kept, so the reference handed out stays valid for later callers.
    static const QStringList names{"TCISFF",
                                   "TCommunicationsFF",
                                   "TProductsFF",
                                   "TSalesInvoicesFF",
                                   "TStockPurchasesFF",
                                   "TStockPurchasesFF",
                                   "TStockPurchaseItemsFF",
                                   "TCISQ",
                                   "TCommunicationsQ",
                                   "TCustomerProductsQ",
                                   "TEventsQ",
                                   "TExportDetailsQ",
                                   "TProductInputsQ",
                                   "TSalesInvoiceItemsQ",
                                   "TSalesInvoicesQ",
                                   "TStockAdjustmentsQ",
                                   "TStockCountsQ",
                                   "TStockPurchaseItemsQ",
                                   "TStockPurchasesQ",
                                   "TStockUsedQ",
                                   "TProductionQ",
                                   "TQualityTestsQ",
                                   "TMaintenanceQ",
                                   "TOrganisationsQ"};
    return names;
}

TMainForm::TMainForm(QWidget *aParent) : QMainWindow(aParent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Marrick Trading Brevan Business Management System"));
}

TMainForm::~TMainForm() = default;

// To be called once after construction, as the constructor sets just the name and title. Until it
// has run, MainApp is null and FormActivate does nothing.
void TMainForm::FormCreate()
{
    // Both registrations come ahead of the check below, which looks the names up in the same
    // registry, and ahead of the application window.
    RegisterEditFormsClasses();
    RegisterObjectsClasses();
    // The list shows which of the firm's classes are not here yet.
    QStringList missing;
    // The contains test keeps a class that stands twice in the list from being named twice in the
    // log.
    for (const QString &name : ApplicationClassNames())
        if (!RegisteredClasses().FindClass(name) && !missing.contains(name))
            missing << name;
    // A missing class is written to the log and does not stop the start.
    if (!missing.isEmpty())
        DebugLog(QStringLiteral("Application classes not yet in this version: ") +
                 missing.join(QStringLiteral(", ")));

    Splash(QStringLiteral("welcome to the Brevan database system"));
    DebugLog(QStringLiteral("Main Form Create"));
    // The main window is the parent. MainApp is a QPointer, so it reads as null once the
    // application window is gone, which is what the checks on it elsewhere in this class rely on.
    MainApp = new TvqApplicationForm(this, QStringLiteral("BrevanMainForm"));
    // Part of this window, not a dialog of its own.
    MainApp->setWindowFlags(Qt::Widget);
    setCentralWidget(MainApp);
    MainApp->show();
    Splash(QStringLiteral("forms and application components created"));
    // Has to follow the creation of MainApp, since the diary is added to that window and the call
    // does nothing without it.
    AddDiaryIfScripted();

    AddGivePasswordAction();
    // A business object that is not found is passed over, so the window still comes up, without
    // that object's actions.
    if (TvqBusinessObject *comms =
            BusinessObjectList()->BusinessObjectByName(QStringLiteral("Communications"))) {
        comms->AddAction(
            QStringLiteral("Show Email Settings"), [this](TvqAction *) { ShowEmailSettingsClick(); },
            atAction, atEntity, 0, 44);
        comms->AddAction(
            QStringLiteral("Send Emails"), [this](TvqAction *) { SendEmails(); }, atAction, atEntity, 0, 35);
        comms->AddAction(
            QStringLiteral("Download Emails"), [this](TvqAction *) { DownloadEmails(); }, atAction, atEntity,
            0, 35);
    }
    if (TvqBusinessObject *invoices =
            BusinessObjectList()->BusinessObjectByName(QStringLiteral("SalesInvoices")))
        invoices->AddAction(
            QStringLiteral("Generate Drennick CSV Files"),
            [this](TvqAction *) { ShowOrdersForDrennickGrid(); }, atAction, atEntity, 0, 26);

    DebugLog(QStringLiteral("Adding Images Viewer. "));
    Splash(QStringLiteral("adding Images Viewer"));
    MainApp->AddItemsToExtrasMenu();
    // The whole screen also where no window manager maximises it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    DebugLog(QStringLiteral("Through to beyond the App-Show event."));
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->CloseSplash();
    // Set last, so that activations arriving while the window is being built find it false and
    // leave the focus alone.
    FirstOpen = true;
}

// One business object whose DiaryScript contains SELECT is enough to bring in the diary; a null or
// empty script does not match the pattern.
void TMainForm::AddDiaryIfScripted()
{
    TvqQuery *q = DBObject()->ExecQ();
    q->RefreshData(QStringLiteral(" SELECT ID FROM BusinessObjects WHERE DiaryScript LIKE '%SELECT%' "));
    const bool any = q->DataPresent();
    // The answer has been copied into a local by now, so the shared query is free again before the
    // diary is built.
    q->CloseUnprepare();
    if (any && MainApp)
        MainApp->AddDiaryScheduler();
}

// The action goes on Staff where that business object exists, else on People, and null comes back
// when neither does. Both variants end in GivePasswordClick, which takes its record ID from
// People.
TvqAction *TMainForm::AddGivePasswordAction()
{
    TvqBusinessObjectList *list = BusinessObjectList();
    if (TvqBusinessObject *staff = list->BusinessObjectByName(QStringLiteral("Staff")))
        return staff->AddAction(
            QStringLiteral("Give this staff member a \"Password\" and \"SecurityLevel\" so they can log-on "
                           "to the system"),
            [this](TvqAction *) { GivePasswordClick(); }, atAction, atRecord, 100, 208);
    if (TvqBusinessObject *people = list->BusinessObjectByName(QStringLiteral("People")))
        return people->AddAction(
            QStringLiteral(
                "Give this person a Password and \"SecurityLevel\" so they can log-on to the system"),
            [this](TvqAction *) { GivePasswordClick(); }, atAction, atRecord, 100, 208);
    return nullptr;
}

// Collects the answers first and writes to People once, at the end, so a cancel at one of the
// prompts leaves the person's row as it was.
void TMainForm::GivePasswordClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    if (!d || !people)
        return;
    if (!d->SimpleCheck(
            QStringLiteral("The selected person will be given the default log-on password, which they "
                           "can change later. Continue?"))) {
        ShowTimedMessage(QStringLiteral("Cancelled ..."));
        return;
    }
    QString defaultPassword = DefaultLogOnPassword();
    // An installation made without one gets it from the administrator now.
    if (defaultPassword.isEmpty())
        defaultPassword = AskDefaultLogOnPassword();
    if (defaultPassword.isEmpty()) {
        ShowTimedMessage(QStringLiteral("Cancelled ..."));
        return;
    }
    // Held in a local for both the SELECT and the UPDATE, so the row that was read is the row
    // written, even if the selection moves while a prompt is open.
    const int id = people->ID();
    TvqQuery *q = DBObject()->ExecQ();
    q->RefreshData(QStringLiteral(" SELECT Password, SecurityLevelID FROM People WHERE ID = %d "), {id});
    const bool found = q->DataPresent();
    const QString stored = found ? q->Fields()[0]->AsString() : QString();
    // A reset password leaves her level where it was unless it is changed here.
    const int levelNow = found && !q->Fields()[1]->IsNull() ? q->Fields()[1]->AsInteger() : 5;
    // Password and level are already copied, so the shared query is not kept open behind the
    // prompts that follow.
    q->CloseUnprepare();
    // With no row for this ID, for instance a record not stored yet, there is nothing to update.
    if (!found)
        return;
    if (!stored.isEmpty() &&
        !d->SimpleCheck(
            QStringLiteral("User already has a password, this will be reset to the default. Continue?"))) {
        ShowTimedMessage(QStringLiteral("Cancelled, user will be left unchanged."));
        return;
    }
    const int level =
        d->GetIntegerFromUser(QStringLiteral("SET Security Level for this person"), levelNow, 100, 0);
    // Asked separately because the number returned does not by itself tell a cancelled input from
    // an accepted one.
    if (d->LastInputCancelled()) {
        ShowTimedMessage(QStringLiteral("Cancelled, user will be left unchanged."));
        return;
    }
    // Stored only as a hash, like every password; the log-on recognises the default when it is typed.
    const QString sql =
        QStringLiteral("UPDATE People SET Password = :Password, SecurityLevelID = :Level WHERE ID = :ID");
    // The values are bound as parameters, so the hash reaches the statement as data, not as part
    // of its text.
    q->SetSQL(sql);
    q->Params().ParamByName(QStringLiteral("Password"))->SetAsString(HashPassword(defaultPassword));
    q->Params().ParamByName(QStringLiteral("Level"))->SetAsInteger(level);
    q->Params().ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->ExecSQL();
    q->CloseUnprepare();
    ShowTimedMessage(
        QStringLiteral("Data updated, the new user should update their password next time they log on"));
}

// A Communications record still being edited is posted before the send, so that the mail engine
// finds it in the table as the user sees it.
void TMainForm::SendEmails()
{
    if (!GlobalDialogs()->SimpleCheck(QStringLiteral("Send pending emails now?")))
        return;
    if (TvqBusinessObject *comms =
            BusinessObjectList()->BusinessObjectByName(QStringLiteral("Communications")))
        comms->Post();
    TvqEmailFunction::Global()->SendSystemEmails(this);
    ShowTimedMessage(QStringLiteral("Done"));
    TvqDBLog::LogActivity(aatActions, QStringLiteral("Send Emails Now"), QStringLiteral("Communications"), -1,
                          1);
}

void TMainForm::DownloadEmails()
{
    TvqEmailFunction::Global()->ConnectRetrieveMessagesAndShowDownloadGrid(this);
}

void TMainForm::ShowEmailSettingsClick()
{
    TvqEmailSettingsForm::Execute();
    // The next send or download uses what was saved, without a restart.
    TvqEmailFunction::Global()->LoadEmailSettings();
}

// The grid window is kept between calls. An existing one is refreshed before it is shown, while a
// new one needs no refresh; the QPointer turns null if the window was destroyed, and then a new
// one is made.
void TMainForm::ShowOrdersForDrennickGrid()
{
    if (!OrdersForDrennickGrid)
        OrdersForDrennickGrid = new TOrdersForDrennickGrid(this);
    else
        OrdersForDrennickGrid->tbRefreshClick();
    OrdersForDrennickGrid->show();
    OrdersForDrennickGrid->raise();
}

// Runs at each activation of the window but acts on the first one after FormCreate: clearing
// FirstOpen keeps later returns to the window from pulling the focus away from the user's page.
void TMainForm::FormActivate()
{
    if (!FirstOpen || !MainApp)
        return;
    MainApp->PageControl->SendFocusToPage(QStringLiteral("System Entities"));
    FirstOpen = false;
}

// The event still goes to the base class afterwards, so Qt does its own activation work as well.
bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

// When the Windows session is ending, both the question and the orderly close are skipped, so the
// shutdown is not held up by prompts; the settings are still saved through MainApp. When the user
// leaves, either step can refuse, and an ignored event keeps the window open.
void TMainForm::closeEvent(QCloseEvent *event)
{
    const bool userExit = !WindowsSessionEnding();
    if (userExit && !GlobalDialogs()->SimpleCheck(QStringLiteral("Exit Halden?"))) {
        event->ignore();
        return;
    }
    // The edit windows and tools go with the main window, each asking about its changes; one
    // that stays open keeps the program running.
    if (userExit && MainApp && !MainApp->OrderlyClose()) {
        event->ignore();
        return;
    }
    if (MainApp)
        MainApp->close(); // saves the settings
    event->accept();
    // A window hidden behind the others, or one made later, does not keep the process running.
    if (userExit)
        QCoreApplication::quit();
}
