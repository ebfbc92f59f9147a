#include "app/uProgramMain.h"
#include "app/uAppHooks.h"

#include "app/uMainForm.h"
#include "comms/uCommsHooks.h"
#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "data/uSystemTables.h"
#include "forms/uApplicationForm.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Format.h"
#include "platform/ui/GuardedApplication.h"
#include "tools/uToolsHooks.h"
#include "views/uViewsHooks.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int TerminationPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(TerminationPipe[0], &byte, 1);
}

// The main window while it exists, for the session's end.
QPointer<TMainForm> &MainFormOfProgram()
{
    static QPointer<TMainForm> form;
    return form;
}

// Set once the desktop session ends or the program is told to stop.
bool TerminationRequested = false;

void EndOfSession()
{
    WindowsSessionEnding() = true;
    TerminationRequested = true;
    if (TMainForm *form = MainFormOfProgram())
        form->close();
    // Before the message loop runs (a start-up window is up) quit() does nothing: every loop is
    // left, and the start ends at its next step.
    QCoreApplication::exit(ExitTerminated);
}

// The start's waits and timed messages do not hold it; given back before the message loop.
class TStartWithoutWaits
{
  public:
    TStartWithoutWaits()
    {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->SetHoldWaits(false);
    }
    ~TStartWithoutWaits()
    {
        if (TvqGlobalDialogs *d = AppExiting ? nullptr : GlobalDialogs())
            d->SetHoldWaits(true);
    }
    TStartWithoutWaits(const TStartWithoutWaits &) = delete;
    TStartWithoutWaits &operator=(const TStartWithoutWaits &) = delete;
};

// The wait cursor for one step of the start; given back before any window asks something.
class TStartCursor
{
  public:
    TStartCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TStartCursor() { QApplication::restoreOverrideCursor(); }
    TStartCursor(const TStartCursor &) = delete;
    TStartCursor &operator=(const TStartCursor &) = delete;
};

} // namespace

void InstallTerminationHandler()
{
    if (TerminationPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, TerminationPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(TerminationPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(TerminationPipe[1], &byte, 1);
        EndOfSession();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &) {
        WindowsSessionEnding() = true;
        if (TMainForm *form = MainFormOfProgram(); form && form->MainApp)
            form->MainApp->SaveSettings();
    });
}

TMainForm *OpenProgramMainForm(int &aExitCode)
{
    TvqDBObject *db = DBObject();
    aExitCode = 0;
    try {
        // Started already by the program's entry, or now; a new folder is made by the connection.
        const TvqLocalDatabaseStart localStart = StartLocalDatabaseEarly();
        DebugLog(QStringLiteral("First Message from Project Source Initialization"));
        TStartWithoutWaits noWaits;
        {
            TStartCursor cursor;
            // A new folder takes seconds to make: the splash says what is going on meanwhile.
            if (localStart == TvqLocalDatabaseStart::NewFolder)
                GlobalDialogs()->ShowSplashNoClose(
                    QStringLiteral("Connecting the Marrick Trading database system"),
                    QStringLiteral("Marrick Trading Logo.jpg"));
            db->Connect(QString());
            // The windows that ask something next are not to be hidden behind it.
            GlobalDialogs()->CloseSplash();
        }
        if (TerminationRequested) {
            aExitCode = ExitTerminated;
            return nullptr;
        }
        if (!db->Connected()) {
            GlobalDialogs()->ShowMessage(
                Format(QStringLiteral("Connection Failed for \"%s\" Database"), {db->DatabaseName()}));
            aExitCode = ExitConnectionFailed;
            return nullptr;
        }
        const bool loggedOn = LogOn(db);
        if (TerminationRequested) {
            aExitCode = ExitTerminated;
            return nullptr;
        }
        if (!loggedOn) {
            // LogOn has said "Could not log on, terminating." and disconnected.
            DebugLog(QStringLiteral("Log on failed. "));
            aExitCode = ExitLogOnFailed;
            return nullptr;
        }
        {
            TStartCursor cursor;
            GlobalDialogs()->ShowSplashNoClose(
                QStringLiteral("Connecting the Marrick Trading database system"),
                QStringLiteral("Marrick Trading Logo.jpg"));
            SetSystemCompanyName(QStringLiteral("HD Wholesale (UK) Ltd"), db);
            auto *form = new TMainForm;
            form->setAttribute(Qt::WA_DeleteOnClose);
            MainFormOfProgram() = form;
            form->FormCreate();
            form->showMaximized();
            form->activateWindow();
        }
        if (TerminationRequested) {
            delete MainFormOfProgram().data();
            aExitCode = ExitTerminated;
            return nullptr;
        }
        return MainFormOfProgram();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("The start failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("The start failed."));
    }
    delete MainFormOfProgram().data();
    aExitCode = ExitStartFailed;
    return nullptr;
}

int ProgramMainBlock()
{
    int exitCode = 0;
    if (!OpenProgramMainForm(exitCode)) {
        AppExiting = true;
        return exitCode;
    }
    int result = ExitStartFailed;
    try {
        DebugLog(QStringLiteral("Last Message from Project Source Initialization, into Main code."));
        result = QApplication::exec();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("The start failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("The start failed."));
    }
    delete MainFormOfProgram().data();
    AppExiting = true;
    return result;
}

void StartProgramLayers()
{
    // Each layer fills the seams of the layers below it, lowest first.
    StartFoundation();
    StartData();
    StartControls();
    StartForms();
    StartViews();
    StartComms();
    StartTools();
    StartApp();
    // The system tables' dataset classes, by their names.
    RegisterSystemDataSetClasses();
}

int RunProgram(int argc, char **argv)
{
    // The system zone named once, so date-time conversions do not look up /etc/localtime per value.
    if (qgetenv("TZ").isEmpty())
        qputenv("TZ", ":/etc/localtime");
    QApplication::setApplicationName(QStringLiteral("Halden"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    QApplication::setApplicationVersion(QStringLiteral(HALDEN_VERSION));
    // The settings need only the names: the local server starts before the rest of the start.
    StartLocalDatabaseEarly();
    TGuardedApplication app(argc, argv);
    // The program's own icon theme from the first window on, whatever the desktop uses.
    UseProgramIconTheme();
    StartProgramLayers();
    InstallTerminationHandler();
    return ProgramMainBlock();
}
