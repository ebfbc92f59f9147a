#include "forms/uFormsHooks.h"

#include "data/uQuery.h"
#include "forms/uWHERESQLParsingForm.h"

void StartForms()
{
    SearchFormHook() = ShowSearchForm;
}
