#include "forms/uFormsHooks.h"

#include "data/uDataHooks.h"
#include "forms/uIniSettingsForm.h"

void StartForms()
{
    DataSeam().IniSettingsEditor = TvqIniSettingsForm::Execute;
}
