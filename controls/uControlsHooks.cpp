/*
 * Plugs the forms and helpers of the controls layer into the callback slots of the data,
 * foundation and controls seams. StartControls does all the wiring in one pass and has to run
 * before code that relies on those slots. A later call through a slot lands in a form function, or
 * in one of the two local helpers that show a picture or edit a memo.
 */
#include "controls/uControlsHooks.h"

#include "controls/uBaseSyntaxEdit.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uDBSettingsForm.h"
#include "controls/uEditControls.h"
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
#include "foundation/uToolbars.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace {

// The shared viewer on a record's picture, fitted to the picture when asked.
void ShowImageInViewer(const QString &aTableName, const QString &aField, int aID, bool aFitToPicture)
{
    // The fit comes after ShowImage because it is the picture just loaded that sets the size.
    TvqImageViewerForm *viewer = TvqImageViewerForm::Global();
    viewer->ShowImage(aField, aID, aTableName);
    if (aFitToPicture)
        viewer->SizeFormToImageSize();
}

void EditMemoInDialog(TDataSet &aDataSet, const QString &aField, bool aEditable)
{
    TField *field = aDataSet.FindField(aField);
    if (!field)
        return;
    const std::optional<QString> text =
        GlobalDialogs()->GetStringInputOrCancel(field->AsString(), aField, true);
    // The dialog opens for a read-only memo as well, but its text is then dropped. Cancelled or
    // unchanged text also ends here, so neither puts the dataset into editing nor posts.
    if (!text || !aEditable || *text == field->AsString())
        return;
    aDataSet.Edit();
    field->SetAsString(*text);
    aDataSet.Post();
}

} // namespace

TvqControlsSeam &ControlsSeam()
{
    // Built on the first call and the same object afterwards, so a slot set through one reference
    // is seen by every caller.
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
    // The database object's procedure rows: a window of each run's own, gone when it is closed.
    data.ProcDataGrid = [](const QString &aTitle, const TEngineResult &aResult,
                           std::function<void()> aOnClose) {
        // The window gets no parent that would delete it, so it is freed on closing, or at
        // application quit when still open. Being the receiver of the quit signal, a window closed
        // earlier drops its connection by itself.
        QWidget *window = ShowProcGridWindow(nullptr, aTitle, aResult, std::move(aOnClose));
        window->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    };
    data.DBServices.QueryBuilder = ShowQueryBuilder;
    data.SystemTables.OrderList = ShowOrderList;
    data.Scripts.BusObjExportForm = ShowBusObjExportForm;
    data.SystemTables.ScriptEditor = ShowScriptEditorForm;
    TvqFoundationSeam &foundation = FoundationSeam();
    foundation.SaveableExchange = ExchangeSaveableSettings;
    foundation.Toolbar.PickCommentsLinkedToTable = PickCommentsLinkedToTable;
    foundation.Toolbar.TagSearchMenu = [](QWidget *aMemo) -> QMenu * {
        auto *clob = qobject_cast<TvqDBCLOBEditor *>(aMemo);
        // Null for an editor of another class or one without tag searching, so the caller gets a
        // menu only where tags can be searched.
        return clob && clob->TagSearching() ? clob->BuildMenu() : nullptr;
    };
    TvqControlsSeam &controls = ControlsSeam();
    controls.OpenUrl = [](const QUrl &aUrl) { return QDesktopServices::openUrl(aUrl); };
    // The map of an address opens where every other web address of the program opens.
    data.SystemTables.OpenUrl = [](const QUrl &aUrl) {
        // The slot is read at each call, not copied now, so an opener assigned later is used for
        // maps too; an empty slot falls back to the desktop's handler.
        const auto &open = ControlsSeam().OpenUrl;
        return open ? open(aUrl) : QDesktopServices::openUrl(aUrl);
    };
    controls.ShowImageViewer = [](const TvqImageViewerRequest &aRequest) {
        // This request leaves the viewer's size alone, while the two picture slots below fit it to
        // the picture.
        ShowImageInViewer(aRequest.TableName, aRequest.ImageField, aRequest.ID, false);
    };
    data.SystemTables.ImageViewer = [](const QString &aTableName, const QString &aField, int aID) {
        ShowImageInViewer(aTableName, aField, aID, true);
    };
    foundation.ShortcutLinkServices.ShowImage = [](int aImageID) {
        ShowImageInViewer(QStringLiteral("Images"), QStringLiteral("Image"), aImageID, true);
    };
    controls.ShowMemoForm = EditMemoInDialog;
    foundation.SearchTargets = SyntaxEditSearchTargets();
    KeepWheelForFocusedEditors();
}
