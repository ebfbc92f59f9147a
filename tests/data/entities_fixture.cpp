/*
 * Builds the test tables and their BusinessObjects rows once per process, then gives each test a
 * connected database object with a user set on it. Tests fill the shared business-object list
 * through Load or LoadAll, and TearDown empties it while the connection is still open. The Cleanup
 * statements run last, on a side session.
 */
#include "entities_fixture.h"

#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "tests/support/ServerFixture.h"

#include <tuple>

namespace {

// Returns three quoted SQL literals with commas between them, so one placeholder in the INSERT of
// EnsureSchema fills DisplayScript, ListScript and ViewScript. QString::arg replaces only numbered
// markers, so %d and %s stay in the stored scripts.
QString Scripts(const QString &aTable)
{
    return QStringLiteral("' SELECT \"Name\", ID FROM \"%1\" WHERE ID = %d ', ' SELECT \"Name\", ID FROM "
                          "\"%1\" ORDER BY "
                          "Name ', ' SELECT T.* FROM \"%1\" T %s '")
        .arg(aTable);
}

} // namespace

void TEntitiesTest::SetUp()
{
    TDBTest::SetUp();
    ConnectToTestDatabase();
    // Runs after a first connection because EnsureSchema writes to BusinessObjects and Searches,
    // framework tables that the database must already have.
    if (EnsureSchema()) {
        // The column lists of the new tables are read at connection.
        DBObject()->Disconnect();
        ConnectToTestDatabase();
    }
    // Level 50 lies between the levels EnsureSchema stores: above the 0 of the plain test tables,
    // below the 90 of TstSecret and the 99 of Links and Types. Changing it changes which objects
    // LoadAll may show.
    SetUser(12, 50);
    // Drops the dialogs recorded during set-up, so Timed(), Messages() and Checks() report just
    // those of the test.
    Responder.Asked.clear();
}

void TEntitiesTest::TearDown()
{
    BusinessObjectList()->FreeBOs();
    RegisteredClasses().Clear();
    TDBTest::TearDown();
    if (!Cleanup.isEmpty()) {
        std::unique_ptr<TEngineConnection> c = SideConnection();
        // Runs in list order, so rows of a child or extension table must be deleted before the
        // master row their foreign key points to.
        for (const QString &sql : std::as_const(Cleanup))
            c->Exec(sql);
    }
}

TvqBusinessObject *TEntitiesTest::Load(const QString &aName)
{
    // The object is made in the shared list and then looked up by name. The list keeps it, so the
    // pointer must not be used after FreeBOs() in TearDown.
    BusinessObjectList()->CreateNormalBO(aName);
    return BusinessObjectByName(aName);
}

void TEntitiesTest::LoadAll()
{
    BusinessObjectList()->CreateBOsFromDB();
}

int TEntitiesTest::CountOf(const QString &aSQL, const TEngineParams &aParams)
{
    // A NULL or a query without rows also counts as 0.
    return Value(aSQL, aParams).toInt();
}

bool TEntitiesTest::EnsureSchema()
{
    // The CREATE statements have no IF NOT EXISTS and would fail on a second run, so this flag
    // lets them run once per process. Later calls return false, which spares SetUp the second
    // connection.
    static bool done = false;
    if (done)
        return false;
    done = true;
    std::unique_ptr<TEngineConnection> c = SideConnection();
    // The order matters: TstMaster must exist before its two extensions and TstLine, and TstSecret
    // before TstSecretExt, because their foreign keys refer to it. In an extension the ID is both
    // primary and foreign key, so a master row has at most one row in each extension, under the
    // same ID.
    const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE \"TstMaster\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
            "PRIMARY KEY (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstMasterExt\" (\"ID\" INT NOT NULL, \"Note\" VARCHAR(50) NULL, PRIMARY KEY "
            "(\"ID\"), CONSTRAINT \"FK_TstMasterExt_ID\" FOREIGN KEY (\"ID\") REFERENCES \"TstMaster\" "
            "(\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstMasterExt2\" (\"ID\" INT NOT NULL, \"Value\" VARCHAR(50) NULL, \"Current\" "
            "TINYINT(1) NULL, \"Order\" INT NULL, PRIMARY KEY (\"ID\"), CONSTRAINT \"FK_TstMasterExt2_ID\" "
            "FOREIGN KEY (\"ID\") REFERENCES \"TstMaster\" (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstLinked\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
            "\"Current\" TINYINT(1) NULL DEFAULT 1, \"DateCreated\" DATETIME NULL, PRIMARY KEY "
            "(\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstLine\" (\"ID\" INT NOT NULL DEFAULT 0, \"TstMasterID\" INT NULL, \"Name\" "
            "VARCHAR(100) NULL, PRIMARY KEY (\"ID\"), KEY \"TstMasterID\" (\"TstMasterID\") COMMENT "
            "'Parent', CONSTRAINT \"FK_TstLine_TstMasterID\" FOREIGN KEY (\"TstMasterID\") REFERENCES "
            "\"TstMaster\" (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstNormal\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
            "\"Code\" VARCHAR(20) NULL, \"Complete\" TINYINT(1) NULL DEFAULT 0, PRIMARY KEY (\"ID\"), "
            "UNIQUE KEY \"Code\" (\"Code\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstHidden\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
            "PRIMARY KEY (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstLinks\" (\"ID\" INT NOT NULL DEFAULT 0, \"LinkTable\" VARCHAR(60) NULL, "
            "\"LinkID\" INT NULL, \"Name\" VARCHAR(100) NULL, PRIMARY KEY (\"ID\"))"),
        QStringLiteral(
            "CREATE TABLE \"TstSecret\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(100) NULL, "
            "PRIMARY KEY (\"ID\"))"),
        QStringLiteral("CREATE TABLE \"TstSecretExt\" (\"ID\" INT NOT NULL, PRIMARY KEY (\"ID\"), CONSTRAINT "
                       "\"FK_TstSecretExt_ID\" FOREIGN KEY (\"ID\") REFERENCES \"TstSecret\" (\"ID\"))"),
    };
    for (const QString &s : statements)
        c->Exec(s);
    // The extension tables are left out: their ID must be that of an existing master row, and a
    // fresh UID() would break the foreign key.
    for (const QString &t :
         {QStringLiteral("TstMaster"), QStringLiteral("TstLine"), QStringLiteral("TstNormal"),
          QStringLiteral("TstHidden"), QStringLiteral("TstLinks"), QStringLiteral("TstSecret"),
          QStringLiteral("TstLinked")})
        c->Exec(UIDTrigger(t));
    // Only TstSecret has a level above the user's; its extension stays at 0. TstLower and TstBlank
    // get a row here although the list above creates no such tables.
    const QList<std::tuple<QString, QString, int>> rows = {
        {QStringLiteral("TstMaster"), QStringLiteral("M"), 0},
        {QStringLiteral("TstMasterExt"), QStringLiteral("E"), 0},
        {QStringLiteral("TstMasterExt2"), QStringLiteral("E"), 0},
        {QStringLiteral("TstLinked"), QStringLiteral("N"), 0},
        {QStringLiteral("TstLine"), QStringLiteral("C"), 0},
        {QStringLiteral("TstNormal"), QStringLiteral("N"), 0},
        {QStringLiteral("TstHidden"), QStringLiteral("H"), 0},
        {QStringLiteral("TstLinks"), QStringLiteral("N"), 0},
        {QStringLiteral("TstSecret"), QStringLiteral("M"), 90},
        {QStringLiteral("TstSecretExt"), QStringLiteral("E"), 0},
        {QStringLiteral("TstLower"), QStringLiteral("m"), 0},
        {QStringLiteral("TstBlank"), QString(), 0},
    };
    // Four markers fill six columns, as the last one takes all three scripts. It is replaced last,
    // so no later arg() call searches the script text for markers.
    for (const auto &[name, kind, level] : rows)
        c->Exec(
            QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"SecurityLevel\", "
                           "\"DisplayScript\", \"ListScript\", \"ViewScript\") VALUES (%1, %2, %3, %4)")
                .arg(c->QuoteLiteral(name), c->QuoteLiteral(kind))
                .arg(level)
                .arg(Scripts(name)));
    c->Exec(QStringLiteral(
        "INSERT INTO \"Searches\" (\"Name\", \"LinkTable\", \"SQLStr\", \"Description\") VALUES "
        "('Added lately', 'TstNormal', '', 'a search whose description runs on')"));
    // A base object is loaded whatever its level, a hidden system table only up to the user's.
    c->Exec(
        QStringLiteral("UPDATE \"BusinessObjects\" SET \"SecurityLevel\" = 99 WHERE \"Name\" IN ('Links', "
                       "'Types')"));
    // A table whose records take comments, file notes and images and both ends of links.
    c->Exec(QStringLiteral(
        "UPDATE \"BusinessObjects\" SET \"LinkToComments\" = 1, \"LinkToImages\" = 1, \"AcceptsLinks\" = "
        "1, \"CreatesLinks\" = 1, \"Icon\" = 77 WHERE \"Name\" = 'TstLinked'"));
    return true;
}
