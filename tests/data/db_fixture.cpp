/*
 * Starts the framework and data layers for a test, catches their message log in the fixture's
 * lists, and gives helpers that reach the test database through separate engine sessions. SetUp
 * itself makes no connection; a test or a derived fixture calls ConnectToTestDatabase() once SetUp
 * has run. InsertRow and Value each open a side session of their own, so they work beside the
 * database object.
 */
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
    // Made before the layers start and reset only after the disconnect, so dialogs raised by
    // either step still go to Responder.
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
    *Terminate = [] {};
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
    // Created on the first call and kept for the whole process, so rows and tables left by one
    // test are there for the next.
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

void TDBTest::SetUser(int aAuthorID, int aSecurityLevel)
{
    DBObject()->FAuthorID = aAuthorID;
    DBObject()->FSecurityLevel = aSecurityLevel;
}

int TDBTest::InsertRow(const QString &aTable, const QVariantMap &aValues)
{
    std::unique_ptr<TEngineConnection> c = SideConnection();
    QStringList columns, values;
    // A QVariantMap runs in key order, so columns and values stay paired.
    for (auto it = aValues.begin(); it != aValues.end(); ++it) {
        columns << TEngineConnection::QuoteIdentifier(it.key());
        values << c->QuoteLiteral(it.value());
    }
    const TEngineResult r =
        c->Query(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING \"ID\"")
                     .arg(TEngineConnection::QuoteIdentifier(aTable), columns.join(u','), values.join(u',')));
    // No returned row gives 0.
    return r.Rows.value(0).value(0).toInt();
}

QVariant TDBTest::Value(const QString &aSQL, const TEngineParams &aParams)
{
    return SideConnection()->Query(aSQL, aParams).Rows.value(0).value(0);
}

QString TDBTest::UIDTrigger(const QString &aTable)
{
    // Must be BEFORE INSERT, since NEW can no longer be changed afterwards. For "Orders" it makes
    // "Orders_UID".
    return QStringLiteral("CREATE TRIGGER \"%1_UID\" BEFORE INSERT ON \"%1\" FOR EACH ROW BEGIN IF "
                          "NEW.\"ID\" IS NULL OR NEW.\"ID\" = 0 THEN SET NEW.\"ID\" = UID(); END IF; END")
        .arg(aTable);
}
