// What every benchmark of the program's layers starts with: an offscreen application whose
// questions a scripted responder answers, the layers it measures started, and the administrator's
// session on a new database of the tests' server; and how it ends.
#pragma once

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QString>
#include <cstdio>
#include <initializer_list>

// The platform is chosen before the application starts.
struct TBenchOffscreen
{
    TBenchOffscreen() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
};

// The benchmark's process: no window reaches a screen and no question waits for a person.
class TBenchProcess : private TBenchOffscreen
{
  public:
    TBenchProcess(int &aArgc, char **aArgv) : App(aArgc, aArgv), FScope(Responder) {}

    QApplication App;
    // Answers what the measured windows ask, and keeps what they asked.
    TvqScriptedResponder Responder;

  private:
    TvqScopedResponder FScope;
};

// A layer's start-up function (StartViews(), StartComms(), ...).
using TBenchLayerStart = void (*)();

// Starts the foundation, data, controls and forms layers, then aHigher in order; makes a new
// database on the tests' server and connects the administrator's session to it at aSecurityLevel
// (0: the level the session has, which a log-on asks for when it is first wanted). The database's
// name, or '' (said on stderr) when the session did not connect.
inline QString StartBench(const QString &aDatabaseName, std::initializer_list<TBenchLayerStart> aHigher = {},
                          int aSecurityLevel = 100)
{
    StartFoundation();
    StartData();
    StartControls();
    StartForms();
    for (const TBenchLayerStart start : aHigher)
        start();
    QString db = CreateTestDatabase(aDatabaseName);
    ConnectDBObjectToTestServer(db, QStringLiteral("Administrator"), QStringLiteral("bench-signature"));
    if (!DBObject()->Connected()) {
        std::fprintf(stderr, "not connected\n");
        return QString();
    }
    if (aSecurityLevel > 0)
        DBObject()->FSecurityLevel = aSecurityLevel;
    return db;
}

// The session once more, at the benchmarks' level: the columns of tables made since it connected are
// read at connection.
inline void ReconnectBench(const QString &aDatabaseName)
{
    DBObject()->Disconnect();
    ConnectDBObjectToTestServer(aDatabaseName, QStringLiteral("Administrator"),
                                QStringLiteral("bench-signature"));
    DBObject()->FSecurityLevel = 100;
}

// The program's way out: what closes knows the program is ending, then the session goes.
inline void EndBench()
{
    AppExiting = true;
    DBObject()->Disconnect();
}
