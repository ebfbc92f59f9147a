#include "forms/uFormsHooks.h"

#include "data/uQuery.h"
#include "data/uSystemSettings.h"
#include "forms/uIniSettingsForm.h"
#include "forms/uWHERESQLParsingForm.h"

void StartForms()
{
    IniSettingsEditor() = TvqIniSettingsForm::Execute;
    SearchFormHook() = ShowSearchForm;
}
