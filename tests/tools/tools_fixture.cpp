/*
 * Brings up the views, comms and tools layers, in that order, on top of the forms fixtures' own
 * set-up, and lets a database test wait until it has the test database to itself.
 */
#include "tools_fixture.h"

#include "comms/uCommsHooks.h"
#include "data/uDB.h"
#include "tests/support/ServerFixture.h"
#include "tools/uToolsHooks.h"
#include "views/uViewsHooks.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

void TToolsTest::SetUp()
{
    TFormsTest::SetUp();
    StartViews();
    StartComms();
    StartTools();
}

void TToolsDBTest::SetUp()
{
    TFormsDBTest::SetUp();
    StartViews();
    StartComms();
    StartTools();
}

void TToolsDBTest::OnlySession()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        const TEngineResult r = DBObject()->Connection()->Query(
            QStringLiteral("SELECT COUNT(*) FROM Configuration.ServerSessions WHERE \"Database\" = :D"),
            {{QStringLiteral("D"), TestDatabase()}});
        // One session is the database object's own. An empty result reads as 0 and also ends the
        // wait.
        if (r.Rows.value(0).value(0).toInt() <= 1)
            return;
        QThread::msleep(50);
    }
    ADD_FAILURE() << "another session stays on the test database";
}
