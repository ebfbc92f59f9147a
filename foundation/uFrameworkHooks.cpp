/*
 * Keeps the program's one foundation seam and points the platform's error display at
 * ShowMessageOrTrace.
 */
#include "foundation/uFrameworkHooks.h"

#include "foundation/uFrameworkDialogs.h"
#include "platform/dataset/Guard.h"

TvqFoundationSeam &FoundationSeam()
{
    static TvqFoundationSeam seam;
    return seam;
}

void StartFoundation()
{
    PlatformSeam().ShowError = [](const QString &message) { ShowMessageOrTrace(message); };
}
