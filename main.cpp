// Program entry: connects the database object from the registry settings (the first start makes
// the local embedded database), logs the user on, then opens the main window; the program ends when it cannot
// connect or log on.
#include "comms/uCommsHooks.h"
#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "forms/uForms.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Format.h"
#include "platform/ui/GuardedApplication.h"
#include "views/uViewsHooks.h"

#include <QMainWindow>

int main(int argc, char **argv)
{
    // The system zone named once, so date-time conversions do not look up /etc/localtime per value.
    if (qgetenv("TZ").isEmpty())
        qputenv("TZ", ":/etc/localtime");
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halden"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    QApplication::setApplicationVersion(QStringLiteral(HALDEN_VERSION));
    // The program's own icon theme from the first window on, whatever the desktop uses.
    UseProgramIconTheme();
    // Each layer fills the seams of the layers below it, lowest first.
    StartFoundation();
    StartData();
    StartControls();
    StartForms();
    StartViews();
    StartComms();

    TvqDBObject *db = DBObject();
    db->Connect(QString());
    if (!db->Connected()) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("Connection Failed for \"%s\" Database"), {db->DatabaseName()}));
        AppExiting = true;
        return 1;
    }

    if (!LogOn(db)) {
        // LogOn has said "Could not log on, terminating." and disconnected.
        DebugLog(QStringLiteral("Log on failed. "));
        AppExiting = true;
        return 1;
    }
    SetSystemCompanyName(QStringLiteral("HD Wholesale (UK) Ltd"), db);

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Halden"));
    w.resize(1024, 700);
    SetApplicationMainForm(&w);
    w.show();
    // The activity log runs once the application window is up.
    db->LogApplicationActivities = true;
    const int result = QApplication::exec();
    SetApplicationMainForm(nullptr);
    AppExiting = true;
    return result;
}
