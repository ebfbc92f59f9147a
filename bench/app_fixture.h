// The firm's benchmarks' start: every layer up to the application's classes, then the
// administrator's session on a new test database.
#pragma once

#include "app/uAppHooks.h"
#include "app/uEditForms.h"
#include "app/uObjects.h"
#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkHooks.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uViewsHooks.h"

#include <QString>
#include <cstdio>

// The new database's name, or '' (and said on stderr) when the session did not connect. aViews
// also starts the views layer, for benchmarks that make reports.
inline QString StartAppBench(const QString &aDatabaseName, bool aViews)
{
    StartFoundation();
    StartData();
    StartControls();
    StartForms();
    if (aViews)
        StartViews();
    StartApp();
    RegisterObjectsClasses();
    RegisterEditFormsClasses();
    QString db = CreateTestDatabase(aDatabaseName);
    ConnectDBObjectToTestServer(db, QStringLiteral("Administrator"), QStringLiteral("bench-signature"));
    if (!DBObject()->Connected()) {
        std::fprintf(stderr, "not connected\n");
        return QString();
    }
    DBObject()->FAuthorID = 1;
    DBObject()->FSecurityLevel = 100;
    return db;
}
