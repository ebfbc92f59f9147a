/*
 * Connects the tools layer's windows to function slots that the data and forms layers call, so
 * those layers need not know the tools' types. StartTools only stores functions; a window is made
 * or looked up when a slot is called. The slots must be filled before a lower layer uses them.
 */
#include "tools/uToolsHooks.h"

#include "controls/uInputForms.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDataHooks.h"
#include "data/uSystemTables.h"
#include "forms/uApplicationForm.h"
#include "forms/uFormsHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "tools/frmCSVImportUtility.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uDBModeller.h"
#include "tools/uDBTester.h"
#include "tools/uDataUpdateSystemForm.h"
#include "tools/uSysRegSettingsForm.h"

namespace {

// Generated scripts go to the utility's editor on the application window.
void AddSQLToUtilityEditor(const QString &aSQL)
{
    // The application window comes first, then the latest utility; with neither, the script is
    // dropped without a message.
    if (MainApplicationForm)
        MainApplicationForm->AddSQLToEditor(aSQL);
    else if (TfrmDBManagementUtility *utility = LatestDBManagementUtility())
        utility->AddToSQLEdit(aSQL);
}

} // namespace

void StartTools()
{
    DataSeam().SysRegSettingsForm = ShowSysRegSettingsForm;
    DataSeam().Scripts.AddSQLToEditor = AddSQLToUtilityEditor;
    DataSeam().DBServices.ShowTestSelection = [] {
        TvqFrameworkTestSelectionForm *form = DBTester()->TestingSelectionForm();
        form->show();
        form->raise();
    };
    DataSeam().SystemTables.TestSearches = [](const QString &aTableName, const QString &aViewScript) {
        DBTester()->TestSearches(aTableName, aViewScript);
    };
    DataSeam().SystemTables.TestAllSearches = [] { DBTester()->TestSearches(true); };
    DataSeam().SystemTables.TestAllResources = [] { DBTester()->TestAllResources(true); };
    FormsSeam().MakeDataUpdateForm = MakeDataUpdateSystemForm;
    // Handed out as a plain QWidget, which is why the two slots below cast it back.
    FormsSeam().MakeDBManagementUtility = [](QWidget *aParent) -> QWidget * {
        return new TfrmDBManagementUtility(aParent);
    };
    FormsSeam().UtilitySQLText = [](QWidget *aUtility) {
        // The cast gives null for a null pointer or another kind of widget, and the caller then
        // gets empty text.
        auto *utility = qobject_cast<TfrmDBManagementUtility *>(aUtility);
        return utility ? QString(utility->SQLEdit->text()) : QString();
    };
    FormsSeam().ShowUtilitySQL = [](QWidget *aUtility, const QString &aText) {
        if (auto *utility = qobject_cast<TfrmDBManagementUtility *>(aUtility)) {
            // The text goes in before its page is brought forward.
            utility->SQLEdit->setText(aText);
            utility->PageControl->ShowPage(QStringLiteral("SQL Editor"), true);
        }
    };
    FormsSeam().MakeDBModeller = MakeDBModeller;
    FormsSeam().MakeCSVImportUtility = MakeCSVImportUtility;
}
