#include "controls/uControlsHooks.h"

#include "controls/uBaseSyntaxEdit.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uDBSettingsForm.h"
#include "controls/uInputForms.h"
#include "controls/uLinkTableLinkFieldList.h"
#include "controls/uProcGridWindow.h"
#include "controls/uSQLToolButton.h"
#include "controls/uSysRegSettingsDialog.h"
#include "data/uDataHooks.h"
#include "foundation/uFrameworkHooks.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace {

void ShowPlainViewer(const TvqImageViewerRequest &aRequest)
{
    auto *view = new QLabel(aRequest.Owner, Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(QStringLiteral("%1 image %2").arg(aRequest.TableName).arg(aRequest.ID));
    view->setAlignment(Qt::AlignCenter);
    if (aRequest.Shown.isNull())
        view->setText(QStringLiteral("no image"));
    else
        view->setPixmap(aRequest.Shown);
    view->resize(aRequest.Shown.isNull() ? QSize(240, 160)
                                         : aRequest.Shown.size().boundedTo(QSize(1024, 768)));
    view->show();
}

} // namespace

TvqControlsSeam &ControlsSeam()
{
    static TvqControlsSeam seam;
    return seam;
}

void StartControls()
{
    TvqDataSeam &data = DataSeam();
    data.LogOnForm = ShowLogOnForm;
    data.FirstAdministratorForm = ShowFirstAdministratorForm;
    data.DBSettingsForm = ShowDBSettingsForm;
    data.SysRegSettingsForm = ShowSysRegSettingsDialog;
    data.ProcedureResultWindow = ShowProcGridWindow;
    data.Scripts.BusObjExportForm = ShowBusObjExportForm;
    TvqFoundationSeam &foundation = FoundationSeam();
    foundation.SaveableExchange = ExchangeSaveableSettings;
    foundation.Toolbar.PickCommentsLinkedToTable = PickCommentsLinkedToTable;
    TvqControlsSeam &controls = ControlsSeam();
    controls.OpenUrl = [](const QUrl &aUrl) { return QDesktopServices::openUrl(aUrl); };
    controls.ShowImageViewer = ShowPlainViewer;
    InstallSyntaxEditSearchTargets();
}
