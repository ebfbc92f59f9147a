#include "data/uDataHooks.h"

#include "data/uActivityLog.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/Guard.h"

TvqDataSeam &DataSeam()
{
    static TvqDataSeam seam;
    return seam;
}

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
}
