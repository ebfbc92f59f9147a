#include "db_fixture.h"

#include "data/uDB.h"
#include "data/uPasswordHash.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

void TDBTest::SetUp()
{
    TSettingsTest::SetUp();
    AppExiting = false;
    // Log-ons of tests need no real cost.
    SetPasswordHashCostForTests(2000);
    Scope = std::make_unique<TvqScopedResponder>(Responder);
    StartFoundation();
    StartData();
    DataHooks->MessageLog.LogMessage = [this](const QString &aClass, const QString &aText, const QString &,
                                              const QString &, bool, bool) {
        LoggedMessages << aClass + QStringLiteral(": ") + aText;
    };
    DataHooks->MessageLog.LogSQLError = [this](const QString &aSQL, const QString &aError, bool, bool) {
        LoggedErrors << aError + QStringLiteral(" | ") + aSQL;
    };
    DataHooks->ApplicationTerminate = [] {};
}

void TDBTest::TearDown()
{
    AppExiting = false;
    if (DBConnected)
        DBObject()->Disconnect();
    Scope.reset();
    TSettingsTest::TearDown();
}

QString TDBTest::TestDatabase()
{
    static const QString name = CreateTestDatabase(QStringLiteral("data"));
    return name;
}

void TDBTest::ConnectToTestDatabase()
{
    ConnectDBObjectToTestServer(TestDatabase(), QStringLiteral("Administrator"),
                                QStringLiteral("test-signature"));
    ASSERT_TRUE(DBObject()->Connected()) << Told(TvqDialogKind::Message).join(u'\n').toStdString();
}

std::unique_ptr<TEngineConnection> TDBTest::SideConnection()
{
    return TestConnection(TestDatabase());
}

QStringList TDBTest::Told(TvqDialogKind aKind) const
{
    QStringList texts;
    for (const auto &r : Responder.AskedOf(aKind))
        texts << r.Text;
    return texts;
}
