#include "forms/uFormsHooks.h"

#include "data/uSystemSettings.h"
#include "forms/uIniSettingsForm.h"

void StartForms()
{
    IniSettingsEditor() = TvqIniSettingsForm::Execute;
}
