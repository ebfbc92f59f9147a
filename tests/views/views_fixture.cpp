/*
 * Prepares the database, the user and the settings that the view tests run against, and gives the
 * tests helpers for making and reading rows. SetUp builds tables and business objects on its first
 * run in the process and then, before each test, takes on the test user and clears what that user
 * left behind. AddResource notes the ID of each row it inserts and TearDown deletes those rows, so
 * a test need not remove its own resources. Activities and StoredSetting read back what a test
 * made the program write.
 */
#include "views_fixture.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "tests/support/ServerFixture.h"

namespace {

// The shared sections the tests write, and the tile bars' section of the tests' user.
const QString Settings =
    QStringLiteral("DELETE FROM \"ConfigurationSettings\" WHERE \"SectionName\" IN "
                   "('VwSalesBoard', 'VwCaseBoard', 'ViewEntitiesVw') OR (\"SectionName\" = "
                   "'MainTileBar' AND \"StaffID\" = %1)");

} // namespace

void TViewsTest::SetUp()
{
    TEditorsTest::SetUp();
    // The flag lives as long as the process, so the tables and rows are made by the first test
    // only. It is set before the statements run, so after a failure partway the next test does not
    // try to create the same tables again.
    static bool schema = false;
    if (!schema) {
        schema = true;
        // Order matters: VwMasterExt has a foreign key to VwMaster, so VwMaster must exist first.
        // The ID of VwMasterExt is both its primary key and that foreign key, so an extension row
        // shares the ID of its master row.
        const QStringList tables = {
            QStringLiteral("CREATE TABLE \"VwMaster\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, "
                           "PRIMARY KEY (\"ID\"))"),
            QStringLiteral("CREATE TABLE \"VwMasterExt\" (\"ID\" INT NOT NULL, \"Note\" VARCHAR(50) NULL, "
                           "PRIMARY KEY (\"ID\"), CONSTRAINT \"FK_VwMasterExt_ID\" FOREIGN KEY (\"ID\") "
                           "REFERENCES \"VwMaster\" (\"ID\"))"),
            QStringLiteral("CREATE TABLE \"VwBig\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, "
                           "PRIMARY KEY (\"ID\"))"),
            QStringLiteral("CREATE TABLE \"VwSmall\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, "
                           "PRIMARY KEY (\"ID\"))"),
            QStringLiteral("CREATE TABLE \"VwLone\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, "
                           "PRIMARY KEY (\"ID\"))"),
            QStringLiteral("CREATE TABLE \"VwSolo\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, "
                           "PRIMARY KEY (\"ID\"))"),
            QStringLiteral("CREATE TABLE \"VwSecret\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, "
                           "PRIMARY KEY (\"ID\"))"),
        };
        for (const QString &t : tables)
            Side().Exec(t);
        // Children: a key described "Parent" to their parent.
        const QList<std::pair<QString, QString>> children = {
            {QStringLiteral("VwMasterLine"), QStringLiteral("VwMaster")},
            {QStringLiteral("VwMasterExtLine"), QStringLiteral("VwMasterExt")},
            {QStringLiteral("VwBigA"), QStringLiteral("VwBig")},
            {QStringLiteral("VwBigB"), QStringLiteral("VwBig")},
            {QStringLiteral("VwSmallLine"), QStringLiteral("VwSmall")},
        };
        // One call of arg puts in the child as %1 and the parent as %2. For VwMasterLine and
        // VwMaster this gives a column "VwMasterID", a key of the same name and a constraint
        // "FK_VwMasterLine_VwMasterID".
        for (const auto &[child, parent] : children)
            Side().Exec(
                QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INT NOT NULL, \"%2ID\" INT NULL, \"Name\" "
                               "VARCHAR(100) NULL, PRIMARY KEY (\"ID\"), KEY \"%2ID\" (\"%2ID\") COMMENT "
                               "'Parent', CONSTRAINT \"FK_%1_%2ID\" FOREIGN KEY (\"%2ID\") REFERENCES "
                               "\"%2\" (\"ID\"))")
                    .arg(child, parent));
        // ListScript may be null, as for VwLone, and is then stored as NULL. Level 0 lies below
        // the test user's 50, and VwSecret's 90 above it.
        struct TRow
        {
            const char *Name, *Kind;
            int Level, Icon;
            const char *ListScript;
        };
        const TRow rows[] = {
            {"VwMaster", "M", 0, 11, "SELECT \"Name\", \"ID\" FROM \"VwMaster\""},
            {"VwMasterExt", "E", 0, 12, "SELECT \"Note\" AS \"Name\", \"ID\" FROM \"VwMasterExt\""},
            {"VwMasterLine", "C", 0, 13, "SELECT \"Name\", \"ID\" FROM \"VwMasterLine\""},
            {"VwMasterExtLine", "C", 0, 14, "SELECT \"Name\", \"ID\" FROM \"VwMasterExtLine\""},
            {"VwBig", "N", 0, 15, "SELECT \"Name\", \"ID\" FROM \"VwBig\""},
            {"VwBigA", "C", 0, 16, "SELECT \"Name\", \"ID\" FROM \"VwBigA\""},
            {"VwBigB", "C", 0, 17, "SELECT \"Name\", \"ID\" FROM \"VwBigB\""},
            {"VwSmall", "N", 0, 18, "SELECT \"Name\", \"ID\" FROM \"VwSmall\""},
            {"VwSmallLine", "C", 0, 19, "SELECT \"Name\", \"ID\" FROM \"VwSmallLine\""},
            {"VwLone", "N", 0, 20, nullptr},
            {"VwSolo", "M", 0, 22, "SELECT \"Name\", \"ID\" FROM \"VwSolo\""},
            {"VwSecret", "N", 90, 21, "SELECT \"Name\", \"ID\" FROM \"VwSecret\""},
        };
        // In the view script arg fills only %1. The %s is no marker for arg and stays in the
        // stored text.
        for (const TRow &r : rows)
            Side().Exec(QStringLiteral(
                            "INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"SecurityLevel\", "
                            "\"Icon\", \"ListScript\", \"ViewScript\") VALUES (:N, :K, :L, :I, :S, :V)"),
                        {{QStringLiteral("N"), QString::fromLatin1(r.Name)},
                         {QStringLiteral("K"), QString::fromLatin1(r.Kind)},
                         {QStringLiteral("L"), r.Level},
                         {QStringLiteral("I"), r.Icon},
                         {QStringLiteral("S"),
                          r.ListScript ? QVariant(QString::fromLatin1(r.ListScript)) : QVariant()},
                         {QStringLiteral("V"),
                          QStringLiteral(" SELECT T.* FROM \"%1\" T %s ").arg(QString::fromLatin1(r.Name))}});
        Side().Exec(QStringLiteral(
            "INSERT INTO \"VwMaster\" (\"ID\", \"Name\") VALUES (501, 'First'), (502, 'Second')"));
        Side().Exec(QStringLiteral("INSERT INTO \"Searches\" (\"Name\", \"LinkTable\", \"SQLStr\") VALUES "
                                   "('All Masters', 'VwMaster', '')"));
    }
    // Set again for each test, so a test that changes the user or the level does not affect the
    // next one.
    DBObject()->FAuthorID = User;
    DBObject()->FSecurityLevel = UserLevel;
    SettingsTeardown();
    const auto system = TestConnection(QStringLiteral("SystemDB"));
    system->Exec(QStringLiteral("DELETE FROM \"ApplicationActivities\" WHERE \"AuthorID\" = %1").arg(User));
    system->Exec(Settings.arg(User));
    // Logging is turned on last, after this user's old rows are gone, so a test starts with an
    // empty log.
    DBObject()->LogApplicationActivities = true;
}

void TViewsTest::TearDown()
{
    // Logging goes off first, so that the deletes and the base class's tear-down run without it.
    DBObject()->LogApplicationActivities = false;
    for (int id : FResources)
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = %1").arg(id));
    FResources.clear();
    TEditorsTest::TearDown();
}

int TViewsTest::AddResource(const QString &aName, const QString &aComponent, const QString &aLinkTable,
                            const QString &aSQLStr, const QString &aDescription, const QString &aLocation)
{
    // The counter also outlives the single test, so no ID is handed out twice in a run: the first
    // row gets 93601, the next 93602.
    static int next = 93600;
    const int id = ++next;
    // The row is inserted from a select that looks up both Types rows by name and LinkField. Both
    // names must exist there, since without a match the select yields no row to insert.
    Side().Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"SQLStr\", \"LinkTable\", "
                       "\"Description\", \"LocationID\", \"ComponentID\") SELECT :ID, :Name, :SQL, :Link, "
                       ":Description, L.\"ID\", C.\"ID\" FROM \"Types\" L, \"Types\" C WHERE L.\"Name\" = "
                       ":Location AND L.\"LinkField\" = 'LocationID' AND C.\"Name\" = :Component AND "
                       "C.\"LinkField\" = 'ComponentID'"),
        {{QStringLiteral("ID"), id},
         {QStringLiteral("Name"), aName},
         {QStringLiteral("SQL"), aSQLStr},
         {QStringLiteral("Link"), aLinkTable},
         {QStringLiteral("Description"), aDescription},
         {QStringLiteral("Location"), aLocation},
         {QStringLiteral("Component"), aComponent}});
    FResources << id;
    // The insert went straight to the table, so the resources query is opened again to take in the
    // new row.
    ResourcesQ()->Reopen();
    return id;
}

void TViewsTest::LoadEntities()
{
    BusinessObjectList()->CreateBOsFromDB();
}

QStringList TViewsTest::Activities()
{
    const auto system = TestConnection(QStringLiteral("SystemDB"));
    const TEngineResult r = system->Query(
        QStringLiteral("SELECT \"ApplicationActivitiesTypeID\", \"LinkTable\", \"RecordID\", \"Name\" FROM "
                       "\"ApplicationActivities\" WHERE \"AuthorID\" = %1 ORDER BY \"ID\"")
            .arg(User));
    QStringList out;
    // A NULL number becomes 0 and a NULL text becomes empty, so an expected line still has all
    // four parts.
    for (const auto &row : r.Rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toInt())
                   .arg(row[1].toString())
                   .arg(row[2].toInt())
                   .arg(row[3].toString());
    return out;
}

QString TViewsTest::StoredSetting(const QString &aSection, const QString &aKey, bool aForUser)
{
    return SysIni()->ReadString(aSection, aKey, QString(), aForUser);
}
