#include "data/uDataHooks.h"

#include "data/uActivityLog.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/Guard.h"

TvqDataSeam &DataSeam()
{
    static TvqDataSeam seam;
    return seam;
}

namespace {

// A business object that is loaded; none otherwise (the registry is not made for the question).
TvqBusinessObject *LoadedBusinessObject(const QString &aName)
{
    return BusinessObjectExists(aName) ? BusinessObjectByName(aName) : nullptr;
}

// A script action works on the edit form and the dataset of the business object of its table.
TvqScriptTarget ScriptTargetOf(TvqResource &aResource)
{
    TvqBusinessObject *bo = LoadedBusinessObject(aResource.LinkTable);
    if (!bo)
        return {};
    return {bo->HolderForm(), bo->Dataset()};
}

// A link of the edit form's shortcut bar opens its record in a window of its own, or closes it
// when that record shows already.
void FillShortcutLinkServices(TvqShortcutLinkServices &aLinks)
{
    aLinks.Exists = [](const QString &aName) { return LoadedBusinessObject(aName) != nullptr; };
    aLinks.Showing = [](const QString &aName, int aID) {
        const TvqBusinessObject *bo = LoadedBusinessObject(aName);
        return bo && bo->Visible() && bo->ID() == aID;
    };
    aLinks.Close = [](const QString &aName) {
        if (TvqBusinessObject *bo = LoadedBusinessObject(aName))
            bo->Close();
    };
    aLinks.OpenUndocked = [](const QString &aName, int aID) {
        if (TvqBusinessObject *bo = LoadedBusinessObject(aName)) {
            bo->SetID(aID);
            bo->SetParent(nullptr);
        }
    };
}

} // namespace

void StartData()
{
    PlatformSeam().EngineErrorTriage = TriageEngineError;
    TvqFoundationSeam &foundation = FoundationSeam();
    foundation.RowSource = RowsThroughDBObject;
    foundation.DatabaseFacts = DatabaseFactsOfDBObject;
    foundation.ConnectionFacts = ConnectionFactsOfDBObject;
    foundation.ResourceSQL = ResourceSQLByName;
    foundation.InterfaceSettings = LoadedInterfaceSettings;
    FillBusinessObjectSeam(BusinessObjectSeam());
    FillShortcutLinkServices(foundation.ShortcutLinkServices);
    DataSeam().ScriptTarget = ScriptTargetOf;
}
