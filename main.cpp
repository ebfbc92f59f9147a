// Program entry: the application object and the layers' services, then the start-up (connect, the
// first start's local database, log-on, the main window); a start that fails ends quietly with its
// message and exit code.
#include "app/uProgramMain.h"
#include "controls/uBaseSyntaxEdit.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uLinkTableLinkFieldList.h"
#include "controls/uSQLToolButton.h"
#include "forms/uFormsHooks.h"
#include "foundation/uImageResources.h"
#include "platform/dataset/Guard.h"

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
    InstallLogOnForms();
    InstallSaveableExchange();
    InstallSyntaxEditSearchTargets();
    InstallToolbarServices();
    StartForms();
    InstallTerminationHandler();
    return ProgramMainBlock();
}
