#include "controls/uControlsHooks.h"

#include "controls/uBaseSyntaxEdit.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uDBSettingsForm.h"
#include "controls/uInputForms.h"
#include "controls/uLinkTableLinkFieldList.h"
#include "controls/uProcGridWindow.h"
#include "controls/uQueryBuilderForm.h"
#include "controls/uSQLToolButton.h"
#include "controls/uSpecialEditors.h"
#include "controls/uSysRegSettingsDialog.h"
#include "data/uDataHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exception.h"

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

void EditMemoInDialog(TDataSet &aDataSet, const QString &aField, bool aEditable)
{
    TField *field = aDataSet.FindField(aField);
    if (!field)
        return;
    const std::optional<QString> text =
        GlobalDialogs()->GetStringInputOrCancel(field->AsString(), aField, true);
    if (!text || !aEditable || *text == field->AsString())
        return;
    aDataSet.Edit();
    field->SetAsString(*text);
    aDataSet.Post();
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
    data.DBServices.QueryBuilder = ShowQueryBuilder;
    data.SystemTables.OrderList = ShowOrderList;
    data.Scripts.BusObjExportForm = ShowBusObjExportForm;
    TvqFoundationSeam &foundation = FoundationSeam();
    foundation.SaveableExchange = ExchangeSaveableSettings;
    foundation.Toolbar.PickCommentsLinkedToTable = PickCommentsLinkedToTable;
    foundation.Toolbar.TagSearchMenu = [](QWidget *aMemo) -> QMenu * {
        auto *clob = qobject_cast<TvqDBCLOBEditor *>(aMemo);
        return clob && clob->TagSearching() ? clob->BuildMenu() : nullptr;
    };
    TvqControlsSeam &controls = ControlsSeam();
    controls.OpenUrl = [](const QUrl &aUrl) { return QDesktopServices::openUrl(aUrl); };
    controls.ShowImageViewer = ShowPlainViewer;
    controls.ShowMemoForm = EditMemoInDialog;
    InstallSyntaxEditSearchTargets();
}
