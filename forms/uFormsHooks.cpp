#include "forms/uFormsHooks.h"

#include "controls/uControlsHooks.h"
#include "controls/uSpecialEditors.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDataHooks.h"
#include "data/uSystemSettings.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "forms/uDBProcedureForm.h"
#include "forms/uFilterDialog.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGridForms.h"
#include "forms/uHolderForms.h"
#include "forms/uIniSettingsForm.h"
#include "forms/uListForms.h"
#include "forms/uWHERESQLParsingForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"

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

} // namespace

TvqFormsSeam &FormsSeam()
{
    static TvqFormsSeam seam;
    return seam;
}

void StartForms()
{
    DataSeam().IniSettingsEditor = TvqIniSettingsForm::Execute;
    DataSeam().SearchForm = ShowSearchForm;
    DataSeam().LoggedOff = [] {
        if (MainApplicationForm)
            MainApplicationForm->CloseGridsAtLogOff();
    };
    DataSeam().LoggedOn = [] {
        if (MainApplicationForm)
            MainApplicationForm->UserChanged();
    };
    DataSeam().BusinessObjectWindows.CreateEditForm = CreateBusinessObjectEditForm;
    FoundationSeam().SheetPopOut = PopOutSheet;
    FoundationSeam().ListPicker = ListFormsPicker;
    FoundationSeam().ApplicationHint = ShowApplicationHint;
    FoundationSeam().Toolbar.MemoTableName = MemoTableName;
    ControlsSeam().ShowMemoForm = [](TDataSet &aDataSet, const QString &aField, bool aEditable) {
        TvqMemoForm::Global()->ShowMemo(&aDataSet, aField, !aEditable);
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
}
