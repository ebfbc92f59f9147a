#include "controls/uControlsHooks.h"

#include "controls/uDBLogOnForm.h"
#include "controls/uDBSettingsForm.h"
#include "controls/uProcGridWindow.h"
#include "controls/uSysRegSettingsDialog.h"
#include "data/uDataHooks.h"

void StartControls()
{
    TvqDataSeam &data = DataSeam();
    data.LogOnForm = ShowLogOnForm;
    data.FirstAdministratorForm = ShowFirstAdministratorForm;
    data.DBSettingsForm = ShowDBSettingsForm;
    data.SysRegSettingsForm = ShowSysRegSettingsDialog;
    data.ProcedureResultWindow = ShowProcGridWindow;
}
