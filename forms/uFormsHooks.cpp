#include "forms/uFormsHooks.h"

#include "data/uDataHooks.h"
#include "forms/uApplicationForm.h"
#include "forms/uIniSettingsForm.h"
#include "foundation/uFrameworkHooks.h"

namespace {

void ShowApplicationHint(const QString &aHint)
{
    if (MainApplicationForm)
        MainApplicationForm->UpdateStatusBar(aHint);
}

} // namespace

void StartForms()
{
    DataSeam().IniSettingsEditor = TvqIniSettingsForm::Execute;
    FoundationSeam().ApplicationHint = ShowApplicationHint;
}
