#include "forms/uFormsHooks.h"

#include "controls/uControlsHooks.h"
#include "controls/uLayoutControllers.h"
#include "controls/uSpecialEditors.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDataHooks.h"
#include "data/uSystemSettings.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "forms/uDBProcedureForm.h"
#include "forms/uFilterDialog.h"
#include "forms/uForms.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "forms/uHolderForms.h"
#include "forms/uIniSettingsForm.h"
#include "forms/uListForms.h"
#include "forms/uTreeForms.h"
#include "forms/uTrees.h"
#include "forms/uWHERESQLParsingForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <optional>

namespace {

// One holder per page control, made on its first pop-out.
bool PopOutSheet(TvqPageControl *aFrom, TvqTabSheet *aSheet, int aPageIndex)
{
    const QString name = QStringLiteral("PageControlPopOutForm");
    auto *holder = aFrom->findChild<TvqTabSheetHolderForm *>(name, Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new TvqTabSheetHolderForm(aFrom, name);
    holder->Add(aSheet, aPageIndex);
    holder->show();
    holder->raise();
    return true;
}

bool ApplicationPageVisible(const QString &aCaption)
{
    return MainApplicationForm && MainApplicationForm->PageControl &&
           MainApplicationForm->PageControl->PageExists(aCaption);
}

void ShowApplicationHint(const QString &aHint)
{
    if (MainApplicationForm && MainApplicationForm->HintsToStatusBar)
        MainApplicationForm->UpdateStatusBar(aHint);
}

// The memo window's table, for the toolbar's template texts; '' for any other memo.
QString MemoTableName(QWidget *aMemo)
{
    auto *form = aMemo ? qobject_cast<TvqMemoForm *>(aMemo->window()) : nullptr;
    return form && form->Memo == aMemo ? form->TableName : QString();
}

QWidget *MakeDBSyntaxMemoForm(QWidget *aOwner, TvqSyntaxType aType, TDataSource *aSource,
                              const QString &aField)
{
    auto *form = new TvqDBSyntaxMemoForm(aOwner, aType);
    form->setWindowTitle(aField);
    form->SyntaxMemo->SetDataSource(aSource);
    form->SyntaxMemo->SetDataField(aField);
    return form;
}

// A generated script, in an SQL editor of its own that closes with its window.
void ShowScriptWindow(const QString &aCaption, const QString &aSQL)
{
    auto *form = new TvqSyntaxMemoForm(ApplicationMainForm(), stSQL);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowFlag(Qt::Window);
    form->setWindowTitle(aCaption.trimmed().isEmpty() ? QStringLiteral("Generated Script") : aCaption);
    form->SyntaxMemo->setText(aSQL);
    form->show();
    form->raise();
}

// The Status or Types editor of one table, not modal.
void ShowTableEditor(const QString &aSystemTable, const QString &aTableName)
{
    TvqLinkTableListForm *form = nullptr;
    if (aSystemTable == QLatin1String("Status")) {
        auto *status = new TvqStatusEditForm(ApplicationMainForm());
        status->SetLinkTableName(aTableName);
        form = status;
    } else {
        auto *types = new TvqTypesEditForm(ApplicationMainForm());
        types->SetLinkTableName(aTableName);
        form = types;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->raise();
}

// The static-node editor, modal: the text of its last save, none when nothing was saved.
std::optional<QString> EditStaticTree(const QString &aIniText)
{
    TvqStaticTableCreationForm form(ApplicationMainForm());
    form.SetIniStr(aIniText);
    std::optional<QString> saved;
    form.OnSaveClick = [&saved, &form](QObject *) { saved = form.IniStr(); };
    form.ShowModal();
    return saved;
}

// A Types row of the table and field: its ID, none when nothing was picked.
std::optional<int> PickType(const QString &aCaption, const QString &aLinkTable, const QString &aLinkField)
{
    TvqAddTextFromTypesForm picker(ApplicationMainForm());
    picker.setWindowTitle(aCaption);
    if (picker.Execute(aLinkTable, aLinkField).isEmpty() || picker.SelectedID() <= 0)
        return std::nullopt;
    return picker.SelectedID();
}

std::optional<QString> PickTypesText(const QString &aTableName, const QString &aFieldName)
{
    TvqAddTextFromTypesForm picker(ApplicationMainForm());
    const QString text = picker.Execute(aTableName, aFieldName);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A resource's ObjectProperties in a syntax editor, modal: the text when "&Save" closed it.
std::optional<QString> EditObjectProperties(const QString &aCaption, const QString &aText)
{
    TvqSyntaxMemoForm form(ApplicationMainForm(), stXML);
    form.setWindowTitle(aCaption);
    form.SyntaxMemo->setText(aText);
    bool saved = false;
    form.MainToolbar->AddButton(
        QStringLiteral("&Save"), 60,
        [&](QObject *) {
            saved = true;
            form.accept();
        },
        QStringLiteral("Save the text and close"));
    form.ShowModal();
    if (!saved)
        return std::nullopt;
    return form.SyntaxMemo->text();
}

// The menu that takes a form's help item: an edit form's data layout menu, else the form's own.
QMenu *HelpMenuOf(QObject *aForm)
{
    if (auto *edit = qobject_cast<TvqBusObjDBLayoutForm *>(aForm); edit && edit->DataLayout)
        return edit->DataLayout->PopupMenu();
    if (auto *form = qobject_cast<TvqForm *>(aForm))
        return form->PopupMenu;
    return nullptr;
}

std::optional<QString> PickComment(const QString &aCaption, const QString &aTableName)
{
    TvqAddTextFromCommentsForm picker(ApplicationMainForm());
    picker.setWindowTitle(aCaption);
    const QString text = picker.Execute(aTableName);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

TvqFormsSeam &FormsSeam()
{
    static TvqFormsSeam seam;
    return seam;
}

namespace {

// The fonts and toolbar pictures the first edit form draws with are loaded when the event loop is
// next idle, not while the user waits for the form.
void WarmFormFontsSoon()
{
    if (qGuiApp)
        QTimer::singleShot(0, qGuiApp, [] {
            WarmLayoutFonts();
            WarmEditFormPictures();
        });
}

} // namespace

void StartForms()
{
    DataSeam().IniSettingsEditor = TvqIniSettingsForm::Execute;
    DataSeam().SearchForm = ShowSearchForm;
    DataSeam().LoggedOff = [] {
        if (!MainApplicationForm)
            return;
        MainApplicationForm->CloseAllEditWindows();
        MainApplicationForm->CloseGridsAtLogOff();
        // Nobody is logged on: the menus and pages follow the level of none.
        MainApplicationForm->UserChanged();
    };
    DataSeam().LoggedOn = [] {
        if (MainApplicationForm)
            MainApplicationForm->UserChanged();
        // The settings just read may name another font for the forms.
        WarmFormFontsSoon();
    };
    DataSeam().SystemTables.ResourcesChanged = [] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *tree = qobject_cast<TvqResourcesTreeForm *>(w); tree && tree->Tree)
                tree->Tree->Refresh();
    };
    DataSeam().DiaryScriptsChanged = [] {
        if (MainApplicationForm)
            MainApplicationForm->DiaryScriptsChanged();
    };
    WarmFormFontsSoon();
    DataSeam().BusinessObjectWindows.CreateEditForm = CreateBusinessObjectEditForm;
    DataSeam().BusinessObjectWindows.CreateSearchForm = MakeBOSearchForm;
    DataSeam().DBServices.PickComment = PickComment;
    DataSeam().SystemTables.ScriptViewer = ShowScriptWindow;
    DataSeam().SystemTables.TableEditor = ShowTableEditor;
    DataSeam().SystemTables.StaticTreeEditor = EditStaticTree;
    DataSeam().SystemTables.ObjectPropertiesEditor = EditObjectProperties;
    DataSeam().DBServices.PickType = PickType;
    DataSeam().LiveQuery.AddTextFromTypes = PickTypesText;
    DataSeam().HelpMenuOfForm = HelpMenuOf;
    FoundationSeam().Toolbar.IsFrameworkForm = [](const QWidget *aWindow) {
        return qobject_cast<const TvqForm *>(aWindow) != nullptr;
    };
    FoundationSeam().SheetPopOut = PopOutSheet;
    FoundationSeam().ListPicker = ListFormsPicker;
    FoundationSeam().ApplicationHint = ShowApplicationHint;
    FoundationSeam().Toolbar.MemoTableName = MemoTableName;
    ControlsSeam().ShowMemoForm = [](TDataSet &aDataSet, const QString &aField, bool aEditable) {
        TvqMemoForm::Global()->ShowMemo(&aDataSet, aField, !aEditable);
    };
    // A grid's memo cell opens in the memo window, read-only: the grid is no editor of its rows.
    TvqDataGrid::MemoViewer() = [](TDataSet *aDataSet, const QString &aField) {
        if (aDataSet)
            TvqMemoForm::Global()->ShowMemo(aDataSet, aField, true);
    };
    ControlsSeam().SyntaxEditWindows.MakeDBSyntaxMemoForm = MakeDBSyntaxMemoForm;
    ControlsSeam().CheckListPicker = ListFormsCheckListPicker;
    DataSeam().BusinessObjectWindows.Grid = BusinessObjectViewGrid;
    DataSeam().BusinessObjectWindows.GridVisible = ApplicationPageVisible;
    DataSeam().BusinessObjectWindows.ForecastsEntryGrid = ShowForecastsEntryGrid;
    DataSeam().ResourceViews.insert(QStringLiteral("Grid"), ShowGridResource);
    DataSeam().ResourceViews.insert(QStringLiteral("Rapid Entry Grid"), ShowRapidEntryGridResource);
    DataSeam().DBServices.FilterDialog = ShowFilterDialog;
    DataSeam().ProcedureParamsForm = AskStoredProcParams;
    ControlsSeam().RawDataGrid = ShowRawDataGrid;
    ControlsSeam().SyntaxEditWindows.MakeDataGrid = MakeListGridWindow;
    ControlsSeam().MakeDataGrid = [](QWidget *aOwner, TvqQuery *aQuery) -> QWidget * {
        auto *grid = new TvqDataGrid(aOwner);
        grid->SetQ(aQuery);
        return grid;
    };
}
