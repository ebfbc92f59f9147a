/*
 * Connects the shared database object when a test first finds it unconnected and gives each test
 * an emptied ConfigurationSettings table. SetUp starts the trace before the layers, so the lines
 * they write while starting are collected too, and it installs the test's own responder last, so
 * the dialogs of connecting are not among those a test looks at. The row helpers read the table
 * through the database object's own session, while TOffline changes just the global DBConnected
 * flag and leaves that session open.
 */
#include "systemdb_fixture.h"

#include "data/uDB.h"
#include "data/uHelpContext.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkHooks.h"
#include "frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

namespace {

void ConnectOnce(TvqDialogResponder &aResponder)
{
    if (DBConnected)
        return;
    TvqScopedResponder scope(aResponder);
    ConnectDBObjectToTestServer(SystemTestDatabase(), TEngineConnection::EngineUser);
}

} // namespace

void TSystemDBTest::SetUp()
{
    FTraceCollector.Start(Trace);
    StartFoundation();
    StartData();
    TvqScriptedResponder connecting;
    ConnectOnce(connecting);
    // The assertion leaves SetUp at once, so the lines below, which use the session, do not run
    // without a connection.
    ASSERT_TRUE(DBConnected) << "The test database did not connect: "
                             << (connecting.Asked.isEmpty() ? std::string("no message")
                                                            : connecting.Asked.last().Text.toStdString());
    DBObject()->FAuthorID = TestUserID;
    Connection().Exec(QStringLiteral("DELETE FROM \"SystemDB\".\"ConfigurationSettings\""));
    DataHooks->MessageLog.LogMessage = [this](const QString &aClass, const QString &aText, const QString &,
                                              const QString &, bool,
                                              bool) { MessageLog << aClass + ": " + aText; };
    FScope = std::make_unique<TvqScopedResponder>(Responder);
}

void TSystemDBTest::TearDown()
{
    FScope.reset();
    // The next test meets a store built afresh, as after a log-off.
    SettingsTeardown();
    FTraceCollector.Stop();
}

TEngineConnection &TSystemDBTest::Connection()
{
    return *DBObject()->Connection();
}

QStringList TSystemDBTest::SettingRows(const QString &aSection, const QString &aKey)
{
    const TEngineResult r = Connection().Query(
        QStringLiteral("SELECT \"StaffID\", \"Value\" FROM \"SystemDB\".\"ConfigurationSettings\" WHERE "
                       "\"SectionName\" = :S AND \"ElementName\" = :K ORDER BY \"StaffID\", ID"),
        {{QStringLiteral("S"), aSection}, {QStringLiteral("K"), aKey}});
    // ID breaks the tie between rows of one owner, so duplicates come back in a fixed order;
    // StaffID 7 with the value on reads 7=on.
    QStringList rows;
    for (const QVector<QVariant> &row : r.Rows)
        rows << row.value(0).toString() + u'=' + row.value(1).toString();
    return rows;
}

int TSystemDBTest::SettingRowCount()
{
    return Connection()
        .Query(QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"ConfigurationSettings\""))
        .Rows.value(0)
        .value(0)
        .toInt();
}

TOffline::TOffline() : FWas(DBConnected)
{
    DBConnected = false;
}

TOffline::~TOffline()
{
    DBConnected = FWas;
}
