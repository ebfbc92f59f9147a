/*
 * Assigns four SQL file names to the data seam, replacing the list held there.
 */
#include "app/uAppHooks.h"

#include "data/uDataHooks.h"

void StartApp()
{
    DataSeam().ApplicationCreationFiles = {
        QStringLiteral("60-app-tables.sql"), QStringLiteral("65-app-triggers.sql"),
        QStringLiteral("70-app-routines.sql"), QStringLiteral("80-app-seed.sql")};
}
