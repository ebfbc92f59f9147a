/*
 * Prepares each test by starting the program's layers, registering its classes, connecting the
 * database object and only then loading the business objects; teardown undoes the last steps in
 * reverse. Test data goes in and is read back through a second connection, separate from the
 * program's own, so rows change without its datasets knowing. The database name and that second
 * connection are made on first use and kept for the whole process, so nothing here clears rows
 * between tests.
 */
#include "app_fixture.h"

#include "app/uAppHooks.h"
#include "app/uEditForms.h"
#include "app/uObjects.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uReports.h"

namespace {
// Returns a reference so that Side() can fill the empty pointer on first use; later fixtures then
// find the same connection.
std::unique_ptr<TEngineConnection> &SideConnection()
{
    static std::unique_ptr<TEngineConnection> side;
    return side;
}
} // namespace

void TAppDBTest::SetUp()
{
    TFormsTest::SetUp();
    StartApp();
    RegisterEditFormsClasses();
    RegisterObjectsClasses();
    ConnectDBObjectToTestServer(TestDatabase(), QStringLiteral("Administrator"),
                                QStringLiteral("test-signature"));
    // A failure here leaves SetUp at once, with no hooks set and no business objects loaded, but
    // GoogleTest still runs TearDown.
    ASSERT_TRUE(DBObject()->Connected());
    DBObject()->FAuthorID = 1;
    DBObject()->FSecurityLevel = 100;
    ReportsList()->SetReportPath(Dir.path() + QStringLiteral("/Reports/"));
    SysIni()->WriteString(QStringLiteral("HDEmails"), QStringLiteral("SalesEmailAddress"),
                          QStringLiteral("sales@firm.example"), false);
    SysIni()->WriteString(QStringLiteral("HDEmails"), QStringLiteral("QCEmailAddress"),
                          QStringLiteral("qc@firm.example"), false);
    SysIni()->WriteString(QStringLiteral("HDEmails"), QStringLiteral("QCEmailGreeting"),
                          QStringLiteral("Hello QC"), false);
    // Both hooks record a print as name, space, ID, so report "Invoice" for ID 7 adds "Invoice 7".
    // They capture this fixture, and each SetUp replaces them with its own.
    DataHooks->LiveQuery.PrintRecordReport = [this](const QString &aReport, const QString &, int aID) {
        Printed << QStringLiteral("%1 %2").arg(aReport).arg(aID);
    };
    DataHooks->ResourceViews[QStringLiteral("Report")] = [this](TvqResource &aRes,
                                                                TvqResourceRun &) -> QWidget * {
        Printed << QStringLiteral("%1 %2").arg(aRes.ResName).arg(aRes.VariableID());
        return nullptr;
    };
    BusinessObjectList()->CreateBOsFromDB();
}

void TAppDBTest::TearDown()
{
    BusinessObjectList()->FreeBOs();
    // The check covers a SetUp that stopped because the connection failed, and a test that
    // disconnected by itself.
    if (DBObject()->Connected())
        DBObject()->Disconnect();
    TFormsTest::TearDown();
}

QString TAppDBTest::TestDatabase()
{
    // The static initializer creates the database once, and StartApp comes first so this also
    // works when called before SetUp.
    static const QString name = [] {
        StartApp();
        return CreateTestDatabase(QStringLiteral("app"));
    }();
    return name;
}

TEngineConnection &TAppDBTest::Side()
{
    if (!SideConnection())
        SideConnection() = TestConnection(TestDatabase());
    return *SideConnection();
}

// Gives the first column of the first row; a query without rows gives an invalid QVariant, which
// PutCustomer uses to detect a missing row.
QVariant TAppDBTest::Value(const QString &aSQL, const TEngineParams &aParams)
{
    return Side().Query(aSQL, aParams).Rows.value(0).value(0);
}

int TAppDBTest::NewOrder(int aCustomersID, int aStatusID)
{
    return Value(
               QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\", \"StatusID\") VALUES (:C, :S) "
                              "RETURNING \"ID\""),
               {{QStringLiteral("C"), aCustomersID > 0 ? QVariant(aCustomersID) : QVariant()},
                {QStringLiteral("S"), aStatusID}})
        .toInt();
}

void TAppDBTest::PutCustomer(int aID, const QString &aName, const QVariantMap &aCustomer)
{
    const TEngineParams id{{QStringLiteral("ID"), aID}};
    // Invoice lines let go of the customer's discounts first, since the next statement deletes the
    // rows they refer to.
    Side().Exec(
        QStringLiteral("UPDATE \"SalesInvoiceItems\" SET \"DiscountsID\" = NULL WHERE \"DiscountsID\" IN "
                       "(SELECT \"ID\" FROM \"CustomerProducts\" WHERE \"CustomersID\" = :ID)"),
        id);
    Side().Exec(QStringLiteral("DELETE FROM \"CustomerProducts\" WHERE \"CustomersID\" = :ID"), id);
    Side().Exec(QStringLiteral("DELETE FROM \"CustomerPromotions\" WHERE \"CustomersID\" = :ID"), id);
    Side().Exec(
        QStringLiteral(
            "DELETE FROM \"EmailAddresses\" WHERE \"LinkTable\" = 'Organisations' AND \"LinkID\" = :ID"),
        id);
    // An existing row is updated rather than replaced, so its ID stays in place for rows that
    // refer to it.
    if (!Value(QStringLiteral("SELECT 1 FROM \"Organisations\" WHERE \"ID\" = :ID"), id).isValid())
        Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, :Name)"),
                    {{QStringLiteral("ID"), aID}, {QStringLiteral("Name"), aName}});
    else
        Side().Exec(QStringLiteral("UPDATE \"Organisations\" SET \"Name\" = :Name WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), aID}, {QStringLiteral("Name"), aName}});
    if (!Value(QStringLiteral("SELECT 1 FROM \"Customers\" WHERE \"ID\" = :ID"), id).isValid())
        Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"), id);
    // Resets these columns so that values from an earlier call don't carry over. Columns outside
    // this list keep what an earlier call gave them.
    Side().Exec(QStringLiteral(
                    "UPDATE \"Customers\" SET \"VATExempt\" = 0, \"StatusID\" = NULL, \"SalesDiscount\" = 0, "
                    "\"RequiresCofA\" = 0, \"CreditTermsTypeID\" = NULL WHERE \"ID\" = :ID"),
                id);
    // Overrides come after the reset: VATExempt given as 1 goes to 0, then 1. Column names can't
    // be bound as parameters, so each key goes into the SQL text and must match the column's exact
    // case.
    for (auto it = aCustomer.begin(); it != aCustomer.end(); ++it)
        Side().Exec(QStringLiteral("UPDATE \"Customers\" SET \"%1\" = :V WHERE \"ID\" = :ID").arg(it.key()),
                    {{QStringLiteral("V"), it.value()}, {QStringLiteral("ID"), aID}});
}

// Deleting by ID first makes the call repeatable. Call it after PutCustomer, which removes all of
// that organisation's addresses.
void TAppDBTest::PutEmail(int aID, int aOrganisationsID, const QString &aEmail)
{
    Side().Exec(QStringLiteral("DELETE FROM \"EmailAddresses\" WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), aID}});
    Side().Exec(
        QStringLiteral("INSERT INTO \"EmailAddresses\" (\"ID\", \"LinkTable\", \"LinkID\", \"Email\") "
                       "VALUES (:ID, 'Organisations', :O, :E)"),
        {{QStringLiteral("ID"), aID},
         {QStringLiteral("O"), aOrganisationsID},
         {QStringLiteral("E"), aEmail}});
}
