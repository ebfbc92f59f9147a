#include "controls/uControlsHooks.h"

#include "controls/uDBLogOnForm.h"
#include "controls/uDBSettingsForm.h"
#include "controls/uGUISubClasses.h"
#include "controls/uProcGridWindow.h"
#include "controls/uSysRegSettingsDialog.h"
#include "data/uDataHooks.h"
#include "foundation/uFrameworkHooks.h"

void StartControls()
{
    TvqDataSeam &data = DataSeam();
    data.LogOnForm = ShowLogOnForm;
    data.FirstAdministratorForm = ShowFirstAdministratorForm;
    data.DBSettingsForm = ShowDBSettingsForm;
    data.SysRegSettingsForm = ShowSysRegSettingsDialog;
    data.ProcedureResultWindow = ShowProcGridWindow;
    FoundationSeam().SaveableExchange = ExchangeSaveableSettings;
}
