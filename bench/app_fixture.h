// The firm's benchmarks' start: every layer up to the application's classes, then the
// administrator's session on a new test database.
#pragma once

#include "app/uAppHooks.h"
#include "app/uEditForms.h"
#include "app/uObjects.h"
#include "bench/bench_fixture.h"
#include "views/uViewsHooks.h"

#include <QString>

// The application's layer with its business-object and edit-form classes.
inline void StartAppClasses()
{
    StartApp();
    RegisterObjectsClasses();
    RegisterEditFormsClasses();
}

// The new database's name, or '' (and said on stderr) when the session did not connect. aViews
// also starts the views layer, for benchmarks that make reports. The session writes as person 1.
inline QString StartAppBench(const QString &aDatabaseName, bool aViews)
{
    QString db = aViews ? StartBench(aDatabaseName, {StartViews, StartAppClasses})
                        : StartBench(aDatabaseName, {StartAppClasses});
    if (!db.isEmpty())
        DBObject()->FAuthorID = 1;
    return db;
}
