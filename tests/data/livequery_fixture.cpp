/*
 * Prepares a small schema whose table and column comments hold the rules under test, and connects
 * the database object to it with a user set. The schema is made once per process on a side
 * session, while the connection and the user are new for each test. Value and History then read
 * what the server holds on sessions of their own, not what the database object has in memory.
 */
#include "livequery_fixture.h"

#include "data/uDB.h"
#include "data/uQuery.h"
#include "tests/support/ServerFixture.h"

namespace {

// "[Properties]" texts with the real line breaks the INI reader expects.
QString Props(const QStringList &aLines)
{
    // Lines are joined without a trailing break: A=1 and B=2 give "[Properties]\r\nA=1\r\nB=2".
    return QStringLiteral("[Properties]\r\n") + aLines.join(QStringLiteral("\r\n"));
}

} // namespace

void TLiveQueryTest::EnsureSchema()
{
    // One run per process: the tables outlive the single test, and creating them again would fail.
    static bool done = false;
    if (done)
        return;
    done = true;
    std::unique_ptr<TEngineConnection> c = SideConnection();
    // Returns the text with its quotes, so the COMMENT markers below stand without any. It uses c
    // by reference and must not outlive it.
    const auto lit = [&](const QString &s) { return c->QuoteLiteral(s); };
    // Customers comes first because Orders and Required refer to it. The comments differ in ways
    // tests can rely on: NoWord has a rule without the "[Properties]" heading, TrueText says True
    // instead of 1, NoAuthor has author rules but no AuthorID column, and BadSync names two tables
    // but one field. In GenDone the server computes Complete from Qty, so 10 gives 0 and 11 gives
    // 1, and a statement cannot store a value of its own there.
    const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE \"Customers\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
            "PRIMARY KEY (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"Orders\" (\"ID\" INT NOT NULL DEFAULT 0, "
            "\"Note\" VARCHAR(50) NULL COMMENT %1, \"Name\" VARCHAR(100) NULL COMMENT %2, "
            "\"Qty\" DOUBLE NULL COMMENT %3, \"OwnerID\" INT NULL COMMENT %4, \"AuthorID\" INT NULL, "
            "\"StatusID\" INT NULL, \"ParentID\" INT NULL, \"CustomerID\" INT NULL, "
            "\"Complete\" TINYINT(1) NULL DEFAULT 0, \"Current\" TINYINT(1) NULL DEFAULT 1, "
            "\"DateEdited\" DATETIME NULL, PRIMARY KEY (\"ID\"), "
            "KEY \"CustomerID\" (\"CustomerID\") COMMENT 'Parent', "
            "CONSTRAINT \"FK_Orders_CustomerID\" FOREIGN KEY (\"CustomerID\") REFERENCES \"Customers\" "
            "(\"ID\")) "
            "COMMENT %5")
            .arg(lit(Props({QStringLiteral("SecurityLevelEdit=80")})),
                 lit(Props({QStringLiteral("SoftUniqueCheck=1")})),
                 lit(Props({QStringLiteral("ReuseLast=1")})), lit(Props({QStringLiteral("CurrentUser=1")})),
                 lit(Props({QStringLiteral("LockIfCompleteSecurityLevel=90"),
                            QStringLiteral("CompleteCondition=Qty > 100"),
                            QStringLiteral("SyncCompleteTables=OrderLines"),
                            QStringLiteral("SyncCompleteFields=OrdersID"),
                            QStringLiteral("SyncCurrentTables=OrderLines"),
                            QStringLiteral("SyncCurrentFields=OrdersID")}))),
        QStringLiteral("CREATE TABLE \"OrderLines\" (\"ID\" INT NOT NULL DEFAULT 0, \"OrdersID\" INT NULL, "
                       "\"Complete\" TINYINT(1) NULL DEFAULT 0, \"Current\" TINYINT(1) NULL DEFAULT 1, "
                       "PRIMARY KEY (\"ID\"))"),
        QStringLiteral("CREATE TABLE \"Private\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
                       "\"AuthorID\" INT NULL, PRIMARY KEY (\"ID\")) COMMENT %1")
            .arg(lit(Props({QStringLiteral("OnlyAuthorEdits=1"), QStringLiteral("OnlyAuthorDeletes=1")}))),
        QStringLiteral("CREATE TABLE \"NoWord\" (\"ID\" INT NOT NULL DEFAULT 0, \"AuthorID\" INT NULL, "
                       "PRIMARY KEY (\"ID\")) COMMENT 'OnlyAuthorEdits=1'"),
        QStringLiteral("CREATE TABLE \"TrueText\" (\"ID\" INT NOT NULL DEFAULT 0, \"AuthorID\" INT NULL, "
                       "PRIMARY KEY (\"ID\")) COMMENT %1")
            .arg(lit(Props({QStringLiteral("OnlyAuthorEdits=True")}))),
        QStringLiteral(
            "CREATE TABLE \"NoAuthor\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
            "PRIMARY KEY (\"ID\")) COMMENT %1")
            .arg(lit(Props({QStringLiteral("OnlyAuthorEdits=1"), QStringLiteral("OnlyAuthorDeletes=1")}))),
        QStringLiteral(
            "CREATE TABLE \"BadSync\" (\"ID\" INT NOT NULL DEFAULT 0, \"Complete\" TINYINT(1) NULL, "
            "PRIMARY KEY (\"ID\")) COMMENT %1")
            .arg(lit(Props({QStringLiteral("SyncCompleteTables=OrderLines,Customers"),
                            QStringLiteral("SyncCompleteFields=OrdersID")}))),
        QStringLiteral("CREATE TABLE \"GenDone\" (\"ID\" INT NOT NULL DEFAULT 0, \"Qty\" DOUBLE NULL, "
                       "\"Complete\" TINYINT(1) AS (\"Qty\" > 10) PERSISTENT, PRIMARY KEY (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"Links\" (\"ID\" INT NOT NULL DEFAULT 0, \"LinkTable\" VARCHAR(60) NULL, "
            "\"LinkID\" INT NULL, \"Name\" VARCHAR(100) NULL, PRIMARY KEY (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"Required\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(6) NOT NULL, "
            "\"Amount\" DOUBLE NOT NULL, \"CustomerID\" INT NOT NULL, \"Memo\" LONGTEXT NOT NULL, "
            "\"Day\" DATE NOT NULL, \"LinkTable\" VARCHAR(60) NULL, \"Spare\" VARCHAR(20) NULL, "
            "PRIMARY KEY (\"ID\"), KEY \"CustomerID\" (\"CustomerID\"), "
            "CONSTRAINT \"FK_Required_CustomerID\" FOREIGN KEY (\"CustomerID\") REFERENCES \"Customers\" "
            "(\"ID\"))"),
    };
    for (const QString &s : statements)
        c->Exec(s);
    // A new table must be added here too. Its ID defaults to 0, so without the trigger a second
    // row inserted with no ID would repeat the primary key 0.
    for (const QString &t :
         {QStringLiteral("Customers"), QStringLiteral("Orders"), QStringLiteral("OrderLines"),
          QStringLiteral("Private"), QStringLiteral("NoWord"), QStringLiteral("TrueText"),
          QStringLiteral("NoAuthor"), QStringLiteral("BadSync"), QStringLiteral("GenDone"),
          QStringLiteral("Links"), QStringLiteral("Required")})
        c->Exec(UIDTrigger(t));
}

void TLiveQueryTest::SetUp()
{
    TDBTest::SetUp();
    // Comes before the connection, so the tables and their comments are already there when the
    // database object connects, and no second connection is needed as in TEntitiesTest.
    EnsureSchema();
    ConnectToTestDatabase();
    // Level 50 is below both limits in the Orders comments, 80 for editing Note and 90 for
    // completed records. A test that needs to pass them must set a higher level itself.
    SetUser(TestAuthor, 50);
    // Forgets dialogs from connecting, so a test sees only its own.
    Responder.Asked.clear();
}

void TLiveQueryTest::TearDown()
{
    TDBTest::TearDown();
}

// Value("Orders", 5, "Qty") runs SELECT "Qty" FROM "Orders" WHERE "ID" = 5. A missing record gives
// an invalid QVariant and no error, so a test that expects an empty value should also make sure
// the row exists.
QVariant TLiveQueryTest::Value(const QString &aTable, int aID, const QString &aColumn)
{
    std::unique_ptr<TEngineConnection> c = SideConnection();
    const TEngineResult r = c->Query(
        QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" = %3")
            .arg(TEngineConnection::QuoteIdentifier(aColumn), TEngineConnection::QuoteIdentifier(aTable))
            .arg(aID));
    return r.Rows.value(0).value(0);
}

QStringList TLiveQueryTest::History(const QString &aTable, int aID)
{
    std::unique_ptr<TEngineConnection> c = SideConnection();
    // Table name and ID are bound as parameters here because they are compared as values; in Value
    // the names are identifiers, which cannot be bound and are quoted instead. The order is that
    // of the history IDs, so it follows time as long as those grow. A record without history gives
    // an empty list.
    const TEngineResult r =
        c->Query(QStringLiteral("SELECT \"ChangeType\" FROM \"EditHistory\" WHERE \"LinkTable\" = "
                                ":T AND \"LinkID\" = :ID ORDER BY \"ID\""),
                 {{QStringLiteral("T"), aTable}, {QStringLiteral("ID"), aID}});
    QStringList out;
    for (const auto &row : r.Rows)
        out << row.value(0).toString();
    return out;
}
