/*
 * Gives each editor test a window, a live query on the "Samples" table and a data source joined to
 * that query, all working against a real test database. Two connections are in play: the
 * application's own, which the query uses, and a second one from Side(), through which rows are
 * planted and read back independently of the query. A test typically adds a row with AddSample,
 * opens it with OpenSample, works an editor, then checks the result with Stored. The database and
 * its tables outlive a single test, while the window, query, source and both connections are
 * rebuilt for each.
 */
#include "editors_fixture.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QTest>

void TEditorsTest::SetUp()
{
    TDialogTest::SetUp();
    // Failed SQL is collected as the error text, then " | ", then the statement.
    DataHooks->MessageLog.LogSQLError = [this](const QString &aSQL, const QString &aError, bool, bool) {
        LoggedErrors << aError + QStringLiteral(" | ") + aSQL;
    };
    ConnectDBObjectToTestServer(TestDatabase(), QStringLiteral("Administrator"),
                                QStringLiteral("test-signature"));
    // A failure here leaves SetUp at once, so TearDown must cope with a window, source and query
    // that were never made.
    ASSERT_TRUE(DBObject()->Connected());
    // A child run (a program a test kills on purpose) finds its parent's tables there already.
    static bool schema = qEnvironmentVariableIsSet("HALDEN_TEST_PARENT_DATABASE");
    // The flag is static, so the tables and the fixed customers and person are made once per
    // process and shared by later tests.
    if (!schema) {
        schema = true;
        Side().Exec(QStringLiteral(
            "CREATE TABLE \"Samples\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(200) NULL, "
            "\"Amount\" DOUBLE NULL, \"Price\" DECIMAL(14,4) NULL, \"Big\" BIGINT NULL, \"Born\" DATE NULL, "
            "\"Stamp\" DATETIME NULL, \"Flag\" TINYINT(1) NULL, \"Colour\" INT NULL, \"Progress\" INT NULL, "
            "\"Memo\" LONGTEXT NULL, \"FileName\" VARCHAR(255) NULL, \"Url\" VARCHAR(255) NULL, "
            "\"Picture\" LONGBLOB NULL, \"AuthorID\" INT NULL, \"OwnerTable\" VARCHAR(60) NULL, "
            "\"OwnerID\" INT NULL, PRIMARY KEY (\"ID\"))"));
        Side().Exec(QStringLiteral("CREATE TABLE \"Customers\" (\"ID\" INT NOT NULL DEFAULT 0, "
                                   "\"Name\" VARCHAR(100) NULL, PRIMARY KEY (\"ID\"))"));
        Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"Name\") VALUES (1, 'First Ltd'), "
                                   "(57, 'Fifty-Seven & Sons')"));
        Side().Exec(QStringLiteral("INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") "
                                   "VALUES (7, 'Åse', 'O''Neill')"));
    }
    // Only this table is emptied between tests; changes to the other tables carry over.
    Side().Exec(QStringLiteral("DELETE FROM \"Samples\""));
    DBObject()->FAuthorID = Author;
    DBObject()->FSecurityLevel = 100;
    Responder = TvqScriptedResponder();
    Window = std::make_unique<QWidget>();
    Window->resize(600, 400);
    Window->show();
    Q = std::make_unique<TvqLiveQuery>(nullptr, QStringLiteral("Samples"));
    Source = std::make_unique<TDataSource>();
    // The source gets a plain pointer while Q keeps ownership, hence the order in TearDown.
    Source->SetDataSet(Q.get());
}

void TEditorsTest::TearDown()
{
    Window.reset(); // editors first, then their source
    Source.reset();
    Q.reset();
    BusinessObjectList()->FreeBOs();
    if (DBConnected)
        DBObject()->Disconnect();
    FSide.reset();
    TDialogTest::TearDown();
}

bool TEditorsTest::ActivateWindow()
{
    Window->activateWindow();
    return QTest::qWaitForWindowActive(Window.get());
}

QString TEditorsTest::TestDatabase()
{
    static const QString name = qEnvironmentVariableIsSet("HALDEN_TEST_PARENT_DATABASE")
                                    ? qEnvironmentVariable("HALDEN_TEST_PARENT_DATABASE")
                                    : CreateTestDatabase(QStringLiteral("editors"));
    return name;
}

// Opened on first use and dropped in TearDown, so a later test gets a fresh connection.
TEngineConnection &TEditorsTest::Side()
{
    if (!FSide)
        FSide = TestConnection(TestDatabase());
    return *FSide;
}

int TEditorsTest::AddSample(const QVariantMap &aValues)
{
    static int next = 100;
    // The counter is never reset, so IDs start at 101 and do not repeat within a process. Leave
    // "ID" out of aValues, or the column would be listed twice.
    const int id = ++next;
    QStringList columns{QStringLiteral("\"ID\"")}, values{QString::number(id)};
    for (auto it = aValues.begin(); it != aValues.end(); ++it) {
        columns << TEngineConnection::QuoteIdentifier(it.key());
        values << Side().QuoteLiteral(it.value());
    }
    Side().Exec(QStringLiteral("INSERT INTO \"Samples\" (%1) VALUES (%2)")
                    .arg(columns.join(u','), values.join(u',')));
    return id;
}

QVariant TEditorsTest::Stored(int aID, const QString &aColumn)
{
    const TEngineResult r = Side().Query(QStringLiteral("SELECT %1 FROM \"Samples\" WHERE \"ID\" = %2")
                                             .arg(TEngineConnection::QuoteIdentifier(aColumn))
                                             .arg(aID));
    return r.Rows.value(0).value(0);
}

void TEditorsTest::OpenSample(int aID)
{
    Q->SetID(aID);
    // A failed assertion only returns from this helper; the calling test carries on.
    ASSERT_TRUE(Q->Active());
    ASSERT_EQ(Q->ID(), aID);
}

void TEditorsTest::AddBusinessObject(const QString &aName, const QString &aDisplayScript)
{
    // Clearing the name first lets several tests register the same object in the shared database.
    Side().Exec(QStringLiteral("DELETE FROM \"BusinessObjects\" WHERE \"Name\" = %1")
                    .arg(Side().QuoteLiteral(aName)));
    Side().Exec(
        QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"SecurityLevel\", "
                       "\"DisplayScript\", \"ListScript\") VALUES (%1, 'N', 0, %2, %3)")
            .arg(Side().QuoteLiteral(aName),
                 aDisplayScript.isEmpty() ? QStringLiteral("NULL") : Side().QuoteLiteral(aDisplayScript),
                 Side().QuoteLiteral(QStringLiteral("SELECT \"Name\", \"ID\" FROM ") +
                                     TEngineConnection::QuoteIdentifier(aName))));
    BusinessObjectList()->CreateNormalBO(aName);
    BusinessObjectList()->RefreshBOScripts();
}
