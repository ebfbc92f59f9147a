// Tests of the database object: each runs with the layers started, a scripted responder, the
// message log caught, and the database object disconnected again afterwards; the data layer's
// seam and the business-object seam are put back as they were after each test. The test database
// of this program lives on the tests' server and gets the framework's tables once.
#pragma once

#include "data/uActivityLog.h"
#include "data/uDataHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Seam.h"
#include "settings_fixture.h"
#include "tests/support/ScriptedResponder.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class TDBTest : public TSettingsTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The database of this program on the tests' server, with the framework's tables.
    static QString TestDatabase();
    // Connects the database object to it; fails the test with the message shown when it cannot.
    void ConnectToTestDatabase();
    // A session of our own on the tests' server (for a second user, or to look behind).
    static std::unique_ptr<TEngineConnection> SideConnection();

    QStringList Told(TvqDialogKind aKind) const;

    // The logged-on user, set directly on the database object.
    static void SetUser(int aAuthorID, int aSecurityLevel);
    // A row inserted behind the program's back (a side session); its ID.
    static int InsertRow(const QString &aTable, const QVariantMap &aValues);
    // The first value of a query's first row, read on a side session.
    static QVariant Value(const QString &aSQL, const TEngineParams &aParams = {});
    // The trigger that gives a row inserted with no ID (or 0) a new UID().
    static QString UIDTrigger(const QString &aTable);

    TScopedSeam<TvqDataSeam> DataHooks{DataSeam()};
    TScopedSeam<TvqBusinessObjectSeam> BusinessObjects{BusinessObjectSeam()};
    // The program's end after a lost connection, kept from the test's event loop.
    TScopedSeam<std::function<void()>> Terminate{TerminateApplicationRunner()};
    TvqScriptedResponder Responder;
    std::unique_ptr<TvqScopedResponder> Scope;
    QStringList LoggedErrors;   // message log: SQL errors, as "error | sql"
    QStringList LoggedMessages; // message log: other entries, as "class: text"
};
