// The catalog views answer the catalog statements as the program writes them, for the session's
// current database only, and their creation texts rebuild the schema they describe.
#include "catalog_fixture.h"

#include "platform/catalog/CatalogViews.h"
#include "platform/engine/EngineMode.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <thread>

namespace {

// Takes its argument by value, so the caller's list keeps its order. Repeated rows are kept, which
// means a comparison of two sorted lists still notices a duplicate.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// One statement with the rows it must return, each in the "|" form that Rows produces.
struct TViewCase
{
    const char *Name;
    const char *Sql; // "%1" stands for the fixture database's name
    QStringList Expected;
    // When false, both lists are sorted before comparing; set it only where the statement has an
    // ORDER BY.
    bool Ordered = false;
    int Keep = 0; // leading columns compared, 0 = all
};

// The odd spacing and the bare \r line ends are part of what is tested and should not be tidied.
// Expected rows write NULL and 0/1 as Rows does. ColumnsThatNeedAValue shows how a case filters:
// ID is excluded by name, FullName as computed, and Title, Amount, Done and DateCreated by their
// defaults, which leaves Rate, Memo and StatusID. It selects every column but compares two, so a
// column added at the end of the view does not break it.
const TViewCase ViewCases[] = {
    {"TableNames", "SELECT Name FROM Information.Tables", {"Orders", "Status"}},
    {"TableDescriptionByName",
     " SELECT \r  Name, Description \r FROM Information.Tables \r WHERE UPPER(Name) = UPPER('orders') \r AND "
     "Description <> '' ",
     {"Orders|[Properties]\r\nAddDataExport=1"}},
    {"ColumnsThatNeedAValue",
     "  SELECT * FROM Information.TableColumns \r    WHERE TableName = 'Orders' \r    AND NOT Name = 'ID' \r"
     "    AND Generated IS NULL \r    AND Computed IS NULL \r    AND DefaultExpr IS NULL ",
     {"Orders|Rate", "Orders|Memo", "Orders|StatusID"},
     false,
     2},
    {"GeneratedAndComputedColumns",
     " SELECT Name FROM Information.TableColumns \r WHERE UPPER(TableName) = UPPER('Orders') \r"
     " AND (Generated = true OR Computed = true) ",
     {"ID", "FullName"}},
    {"ColumnTypesAndDefaults",
     "SELECT Name, Type, \"Length\", \"Precision\", Scale, Nullable, DefaultExpr, GenerateExpr, Description "
     "FROM Information.TableColumns WHERE TableName = 'Orders' ORDER BY OrdinalPos",
     {"ID|Integer|NULL|NULL|NULL|0|NULL|AUTO_INCREMENT|",
      "Title|VarChar|80|NULL|NULL|0|'It''s new'|NULL|Order title", "Amount|Decimal|NULL|19|4|0|0.0000|NULL|",
      "Rate|Float|NULL|NULL|NULL|1|NULL|NULL|", "Done|Boolean|NULL|NULL|NULL|0|0|NULL|",
      "Memo|CLOB|NULL|NULL|NULL|1|NULL|NULL|", "StatusID|Integer|NULL|NULL|NULL|1|NULL|NULL|",
      "DateCreated|Timestamp|NULL|NULL|NULL|0|current_timestamp()|NULL|",
      "FullName|VarChar|120|NULL|NULL|1|NULL|NULL|"},
     true},
    {"ComputeExpression",
     "SELECT ComputeExpr FROM Information.TableColumns WHERE TableName = 'Orders' AND Name = 'FullName'",
     {"concat('Order ',\"Title\")"}},
    {"ParentAndDefaultLinks",
     " SELECT Name, TargetTable  FROM Information.Constraints  WHERE (Description LIKE '%Parent%'  OR "
     "Description "
     "LIKE '%Default%')  AND TableName = 'Orders' ",
     {"StatusID|Status"}},
    {"ChildTablesOfAParent",
     " SELECT TableName, EnforcingIndex  FROM Information.Constraints  WHERE TargetTable = 'Status'  AND "
     "Description "
     "LIKE '%Parent%' ",
     {"Orders|StatusID"}},
    {"ConstraintKinds",
     "SELECT Name, \"Type\", EnforcingIndex, UpdateAction FROM Information.Constraints WHERE TableName = "
     "'Orders'",
     {"PrimaryKey|Primary Key|PrimaryKey|NULL", "StatusID|Foreign Key|StatusID|NO ACTION",
      "UniqueTitle|Unique|UniqueTitle|NULL", "Rate|Check|NULL|NULL", "PositiveAmount|Check|NULL|NULL"}},
    {"ForeignKeysToATable",
     " SELECT Name  FROM Information.Constraints WHERE TableName = 'Orders' and  TargetTable = 'Status'  ",
     {"StatusID"}},
    {"Indexes",
     "SELECT Name, Type, OwnerConstraint, CreateSQL FROM Information.Indexes WHERE TableName = 'Orders'",
     {"PrimaryKey|Primary Key|PrimaryKey|",
      "StatusID|Foreign Key|StatusID|CREATE INDEX \"StatusID\" ON \"Orders\" (\"StatusID\") COMMENT 'Parent'",
      "siDateCreated|NULL|NULL|CREATE INDEX \"siDateCreated\" ON \"Orders\" (\"DateCreated\")",
      "UniqueTitle|Unique|UniqueTitle|CREATE UNIQUE INDEX \"UniqueTitle\" ON \"Orders\" (\"Title\")"}},
    {"TriggerByShortName",
     " SELECT Name FROM Information.Triggers WHERE Name = 'Stamp'  AND TableName = 'Orders' ",
     {"Stamp"}},
    {"TriggerFacts",
     "SELECT Name, TableName, ActionTime, ActionType, Enabled FROM Information.Triggers",
     {"Stamp|Orders|BEFORE|INSERT|1"}},
    {"SystemProcedures",
     " SELECT Name, Description  FROM Information.Procedures WHERE Description LIKE '%Type=System%'  AND NOT "
     "Name LIKE '% %' ",
     {"CountOrders|Type=System"}},
    {"ProcedureFacts", "SELECT Name, Implementation FROM Information.Procedures", {"CountOrders|SQL"}},
    {"Functions",
     "SELECT Name, Type, \"Length\", ModuleName, Description, Definition FROM Information.Functions",
     {"Twice|Integer|NULL|NULL|Doubles|RETURN x * 2"}},
    {"TablesAndViews",
     " SELECT Name, 'Tables' as SchemaElement FROM Information.Tables  UNION ALL SELECT Name, 'Views' as "
     "SchemaElement FROM Information.Views  ORDER BY SchemaElement, Name ",
     {"Orders|Tables", "Status|Tables", "OrderTitles|Views"},
     true},
    {"ViewColumns",
     " SELECT    \"Name\", \"Origin\", \"Type\", \"Length\"  FROM Information.ViewColumns  WHERE ViewName = "
     "'OrderTitles' ",
     {"ID|NULL|Integer|NULL", "Title|NULL|VarChar|80", "Doubled|NULL|Integer|NULL"}},
    {"DateColumns",
     " SELECT Name FROM Information.TableColumns WHERE TableName = 'Orders'  AND Type IN ('Date', "
     "'Timestamp') ",
     {"DateCreated"}},
    {"NoLinkTableColumns",
     " SELECT COUNT(*)  FROM Information.TableColumns  WHERE TableName = 'Orders'  AND (Name = 'LinkTable' "
     "OR Name = 'LinkID') ",
     {"0"}},
    {"FunctionsATableUses",
     "SELECT Name, DependentName FROM Information.Dependencies WHERE Type = 'Function' AND (ParentName = "
     "'Orders' "
     "OR DependentParentName = 'Orders') AND NOT Name = 'UID'",
     {"Twice|Stamp"}},
    {"ColumnsThatReferToATable",
     "SELECT DependentName FROM Information.Dependencies WHERE Type = 'Table' AND Name = 'Status' "
     "AND (ParentName = 'Orders' OR DependentParentName = 'Orders')",
     {"StatusID"}},
    {"WhatAViewUses",
     "SELECT Name, Type FROM Information.Dependencies WHERE DependentName = 'OrderTitles'",
     {"Orders|Table", "Twice|Function"}},
    {"WhatAProcedureUses",
     "SELECT Name, Type FROM Information.Dependencies WHERE DependentName = 'CountOrders'",
     {"Orders|Table"}},
    {"UniqueConstraintColumns",
     "SELECT DISTINCT Name FROM Information.Dependencies WHERE ParentName = 'Orders' AND DependentName LIKE "
     "'%Uniqu%'",
     {"Title"}},
    {"SchemaObjectKinds",
     "SELECT Type, Name, DropSQL FROM Information.SchemaObjects",
     {"Table|Status|DROP TABLE \"Status\"", "Table|Orders|DROP TABLE \"Orders\"",
      "View|OrderTitles|DROP VIEW \"OrderTitles\"", "Function|Twice|DROP FUNCTION \"Twice\"",
      "Procedure|CountOrders|DROP PROCEDURE \"CountOrders\"",
      "Trigger|Orders_Stamp|DROP TRIGGER \"Orders_Stamp\""}},
    {"DatabasesWithoutSystemOnes",
     "SELECT Name FROM Configuration.Databases WHERE Name IN ('%1', 'mysql', 'information_schema', "
     "'Information', "
     "'Configuration')",
     {"%1"}},
    {"OwnSession",
     "SELECT COUNT(*) FROM Configuration.ServerSessions WHERE ID = CONNECTION_ID() AND Connected = true",
     {"1"}},
    {"OwnSessionMemory",
     "SELECT COUNT(*) FROM Configuration.ServerSessionStatistics WHERE SessionID = CONNECTION_ID() AND "
     "CurrentBufferSize > 0",
     {"1"}},
    {"Jobs",
     "SELECT Name, Type, \"Interval\", StartDate, StartTime, NextRun IS NULL, Enabled FROM "
     "Configuration.Jobs",
     {"Nightly|Daily|1 DAY|2026-01-01|03:00:00.000|1|0"}},
    {"ServerFactsAndEmptyConfigurationViews",
     "SELECT 'Collations', COUNT(*) FROM Configuration.Collations WHERE Name = 'utf8mb4_unicode_ci' AND "
     "CharacterSet = 'utf8mb4' UNION ALL SELECT 'Modules', COUNT(*) > 0 FROM Configuration.Modules WHERE "
     "Name = "
     "'InnoDB' UNION ALL SELECT 'SessionStatistics', COUNT(*) FROM Configuration.SessionStatistics WHERE "
     "Name = "
     "'QUESTIONS' UNION ALL SELECT 'Empty', (SELECT COUNT(*) FROM Configuration.DataTypes) + (SELECT "
     "COUNT(*) FROM "
     "Configuration.FileIOStatistics) + (SELECT COUNT(*) FROM Configuration.LoggedStatements)",
     {"Collations|1", "Modules|1", "SessionStatistics|1", "Empty|0"}},
    // The log view is server-wide and a data database's install points it at its own record of
    // refused statements, so other programs on the server may fill it: only its shape is checked.
    {"LogEventsStatementRuns",
     "SELECT COUNT(*) >= 0 FROM ( SELECT \r   \"Function\", \r   \"ErrorCode\", \r   \"Description\", "
     "\r   \"LogTimeStamp\" as DateCreated \r FROM Configuration.LogEvents \r WHERE Category = 'Error' "
     "\r ORDER BY LogTimeStamp DESC ) t",
     {"1"}},
};

// Runs on the suite's shared database, so the statements in the table above should only read.
class CatalogViewStatement : public CatalogFixture, public ::testing::WithParamInterface<TViewCase>
{
};

// Runs one statement, trims the rows if asked, and compares them with the expected rows in order
// or as a sorted list.
TEST_P(CatalogViewStatement, AnswersForTheFixture)
{
    const TViewCase &c = GetParam();
    QStringList rows;
    // Only the exact marker %1 is replaced; LIKE patterns such as '%Parent%' contain no %1 and
    // stay as written.
    ASSERT_ENGINE(rows = Rows(*C, QString::fromUtf8(c.Sql).replace(QLatin1String("%1"), Db)));
    // With Keep = 2 the fields 0 to 1 remain, so "Orders|Rate|..." becomes "Orders|Rate". This
    // counts "|" characters, so the kept values must not contain one themselves.
    if (c.Keep > 0)
        for (QString &r : rows)
            r = r.section(u'|', 0, c.Keep - 1);
    // The parameter is const, so the database name is put into copies of the expected rows.
    QStringList expected;
    for (const QString &e : c.Expected)
        expected.append(QString(e).replace(QLatin1String("%1"), Db));
    if (c.Ordered)
        EXPECT_EQ(rows, expected);
    else
        EXPECT_EQ(Sorted(rows), Sorted(expected));
}

// The Name of each case becomes part of a test name, so it must be unique and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Catalog, CatalogViewStatement, ::testing::ValuesIn(ViewCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Views whose rows depend on the session's current database. The fixture must supply at least one
// row for each, because the test below first expects a count other than 0. Server-wide views such
// as Configuration.Databases do not belong here.
const char *const DatabaseViews[] = {
    "Information.Tables",      "Information.TableColumns", "Information.Constraints",   "Information.Indexes",
    "Information.Triggers",    "Information.Functions",    "Information.Procedures",    "Information.Views",
    "Information.ViewColumns", "Information.Dependencies", "Information.SchemaObjects", "Configuration.Jobs",
};

using CatalogViews = CatalogFixture;

// The views live in schemas of their own and must find out at query time which database is meant.
// Each is tried with the fixture, with an empty database and with none selected.
TEST_F(CatalogViews, AnswerForTheCurrentDatabaseOnly)
{
    const QString empty = CreateTestDatabase(QStringLiteral("empty"));
    // Connected without naming a database, so the session has no current one.
    const auto none = TestConnection();
    for (const char *view : DatabaseViews) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(view));
        // Comes first so that the zeros below mean something: a view that is always empty would
        // pass those checks.
        EXPECT_NE(Rows(*C, sql), QStringList{QStringLiteral("0")}) << view;
        // Switches the same session rather than opening another, so an answer remembered from the
        // previous database would show up.
        C->SetDatabase(empty);
        EXPECT_EQ(Rows(*C, sql), QStringList{QStringLiteral("0")}) << view << " in an empty database";
        // Has to happen before the next round, which expects the fixture's rows again.
        C->SetDatabase(Db);
        EXPECT_EQ(Rows(*none, sql), QStringList{QStringLiteral("0")})
            << view << " without a current database";
    }
}

// Compares names and not just counts, and changes the database in two ways: by a plain USE
// statement and by SetDatabase.
TEST_F(CatalogViews, FollowTheSessionWhenItSwitchesDatabase)
{
    const QString other = CreateTestDatabase(QStringLiteral("other"));
    // The second database gets one table whose name does not occur in the fixture, so the two
    // answers cannot be confused.
    ASSERT_ENGINE(
        TestConnection(other)->Exec(QStringLiteral("CREATE TABLE \"Beta\" (\"ID\" INT PRIMARY KEY)")));
    const QString sql = QStringLiteral("SELECT Name FROM Information.Tables ORDER BY Name");
    EXPECT_EQ(Rows(*C, sql), (QStringList{QStringLiteral("Orders"), QStringLiteral("Status")}));
    // Sent as an ordinary statement, so the views have to follow the server's current database and
    // not a name handed to them.
    C->Exec(QStringLiteral("USE ") + TEngineConnection::QuoteIdentifier(other));
    EXPECT_EQ(Rows(*C, sql), QStringList{QStringLiteral("Beta")});
    // SetDatabase has to bring the session back even though a USE statement moved it away.
    C->SetDatabase(Db);
    EXPECT_EQ(Rows(*C, sql), (QStringList{QStringLiteral("Orders"), QStringLiteral("Status")}));
}

// SetUpTestSuite has already installed the views, so this call meets existing objects and must
// replace or keep them without an error.
TEST_F(CatalogViews, InstallingAgainKeepsThemWorking)
{
    ASSERT_ENGINE(InstallCatalogViews(*C));
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT COUNT(*) FROM Information.Tables")),
              QStringList{QStringLiteral("2")});
    // The installer works in other schemas; had it left one of them selected, this would return
    // its name and not Db.
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT DATABASE()")), QStringList{Db})
        << "the installer leaves the session as it was";
}

// SHOW CREATE TABLE as a set of lines: key order and trailing commas are not part of the definition.
QStringList TableLines(TEngineConnection &c, const QString &table)
{
    // ANSI_QUOTES makes the server write names in double quotes. Both databases are read in this
    // same mode, so differences in quoting style cannot arise.
    SetSessionMode(c, QStringLiteral("ANSI_QUOTES"));
    // The result is one row: column 0 holds the table's name and column 1 the statement. Only the
    // statement is kept, split into its lines.
    QStringList lines =
        c.Query(QStringLiteral("SHOW CREATE TABLE ") + TEngineConnection::QuoteIdentifier(table))
            .Rows.value(0)
            .value(1)
            .toString()
            .split(u'\n');
    // The connection belongs to the caller, whose next statements expect the program's mode.
    RestoreProgramMode(c);
    // The server puts a comma after each definition but the last, so the same key has one or not
    // depending on its place. Without this step, two tables with the same keys in another order
    // would differ in two lines.
    for (QString &l : lines)
        if (l.endsWith(u','))
            l.chop(1);
    lines.sort();
    return lines;
}

// These views are compared with SELECT *, so each column must be independent of the database. A
// column that contained the database's name would differ between the original and the copy.
const char *const ComparedViews[] = {
    "Information.Tables",      "Information.TableColumns", "Information.Constraints",   "Information.Indexes",
    "Information.Triggers",    "Information.Functions",    "Information.Procedures",    "Information.Views",
    "Information.ViewColumns", "Information.Dependencies", "Information.SchemaObjects", "Configuration.Jobs",
};

// The reverse-engineering path: every object's script from Information.SchemaObjects (tables without
// their foreign keys, which follow once all tables exist), run in an empty database, gives a database
// the catalog cannot tell apart from the original.
TEST_F(CatalogViews, SchemaObjectScriptsRebuildTheSchema)
{
    // Empty at first; the scripts are read from the original through C and run through k, so
    // nothing is copied directly.
    const QString copy = CreateTestDatabase(QStringLiteral("copy"));
    const auto k = TestConnection(copy);
    // Runs one column of scripts for the objects that meet the condition. The first argument fills
    // %2 and the second %1: run("Type = 'Table'", "PostCreateSQL") selects PostCreateSQL for
    // tables. An object without such a script comes back as the text NULL from Rows and is
    // skipped.
    const auto run = [&](const QString &condition, const QString &column) {
        for (const QString &sql :
             Rows(*C, QStringLiteral("SELECT %1 FROM Information.SchemaObjects WHERE %2 ORDER BY Name")
                          .arg(column, condition)))
            if (sql != QLatin1String("NULL")) {
                // A fatal assertion only leaves the lambda; the ASSERT_NO_FATAL_FAILURE around
                // each call is what ends the test.
                ASSERT_ENGINE(k->Exec(sql));
            }
    };
    // Functions go first, as the view and the trigger call Twice, and this one needs no table.
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("Type = 'Function'"), QStringLiteral("CreateSQL")));
    // By name, Orders is created before Status, which works only because these scripts leave the
    // foreign keys out.
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("Type = 'Table'"), QStringLiteral("CreateSQL")));
    // With both tables in place, the keys between them can be added in either order.
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("Type = 'Table'"), QStringLiteral("PostCreateSQL")));
    // These refer to tables and functions, so they come last among the schema objects.
    ASSERT_NO_FATAL_FAILURE(
        run(QStringLiteral("Type IN ('View', 'Procedure', 'Trigger')"), QStringLiteral("CreateSQL")));
    // Events are not among the schema objects; their scripts come from the view of jobs.
    for (const QString &sql : Rows(*C, QStringLiteral("SELECT CreateSQL FROM Configuration.Jobs")))
        ASSERT_ENGINE(k->Exec(sql));

    // Rows are sorted on both sides, as the views are read without ORDER BY and may return them in
    // another order.
    for (const char *view : ComparedViews) {
        const QString sql = QStringLiteral("SELECT * FROM %1").arg(QLatin1String(view));
        EXPECT_EQ(Sorted(Rows(*k, sql)), Sorted(Rows(*C, sql))) << view;
    }
    // A second opinion from the server itself: a fact that the catalog views fail to show would be
    // missing on both sides above, but appears in SHOW CREATE TABLE.
    for (const QString &table : {QStringLiteral("Status"), QStringLiteral("Orders")})
        EXPECT_EQ(TableLines(*k, table), TableLines(*C, table)) << table.toStdString();
}

// The single-table path: the catalog's CREATE TABLE (with the keys its constraints own) followed by
// the CREATE INDEX of each index no constraint owns.
TEST_F(CatalogViews, TableCreateSqlWithItsPlainIndexesRebuildsTheTable)
{
    const QString copy = CreateTestDatabase(QStringLiteral("copy"));
    const auto k = TestConnection(copy);
    // Status must come first here, because the statement for Orders already contains its foreign
    // key.
    for (const QString &table : {QStringLiteral("Status"), QStringLiteral("Orders")}) {
        const QStringList create =
            Rows(*C, QStringLiteral("SELECT CreateSQL FROM Information.Tables WHERE Name = '%1'").arg(table));
        // Fatal, since the single row is used as the script right below.
        ASSERT_EQ(create.size(), 1);
        EXPECT_FALSE(create.first().contains(QLatin1String("siDateCreated")))
            << "plain indexes come separately";
        ASSERT_ENGINE(k->Exec(create.first()));
        // Of the indexes of Orders, only siDateCreated has no owner. Those for the primary key,
        // the foreign key and the unique constraint are already in the CREATE TABLE, and creating
        // them again would fail on a duplicate name.
        for (const QString &sql :
             Rows(*C, QStringLiteral("SELECT CreateSQL FROM Information.Indexes WHERE TableName = '%1' "
                                     "AND OwnerConstraint IS NULL")
                          .arg(table)))
            ASSERT_ENGINE(k->Exec(sql));
        // Key order may differ, as the plain index is added afterwards; TableLines sorts the lines
        // to allow for that.
        EXPECT_EQ(TableLines(*k, table), TableLines(*C, table)) << table.toStdString();
    }
}

// Runs body while another session waits for a row this session has locked.
class CatalogLocks : public CatalogFixture
{
  protected:
    // Lists the row locks of one session as "object|type|lock type|number". It asks through C,
    // which takes no part in the locking, so it can be called while other sessions wait.
    QStringList LocksOf(qint64 session)
    {
        return Rows(
            *C, QStringLiteral(
                    "SELECT ObjectName, ObjectType, LockType, Number FROM Configuration.ServerSessionLocks "
                    "WHERE SessionID = %1 AND LockType = 'Row'")
                    .arg(session));
    }
};

// One session holds an uncommitted update and a second one tries to change the same row. The
// second is needed because InnoDB's lock tables show a held row lock only while another
// transaction waits for it.
TEST_F(CatalogLocks, RowLockThatBlocksAnotherSessionIsListed)
{
    const auto holder = TestConnection(Db);
    // The update below stays uncommitted, which keeps row 1 of Status locked until the rollback.
    holder->Begin();
    holder->Exec(QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Held' WHERE \"ID\" = 1"));
    // Read before the other thread starts; the polling looks for locks of this session and not of
    // the waiting one.
    const qint64 holderID = holder->ConnectionID();
    // Connected here: only the waiting statement runs on the other thread.
    const auto waiting = TestConnection(Db);
    // Longer than the 4 seconds of polling below, so that the waiting statement does not give up
    // while the lock is still being looked for.
    waiting->Exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 5"));
    // The catch is required: an exception that left the thread's function would end the whole
    // process. Whether the update succeeds does not matter, only that it waits.
    std::thread waiter([&waiting] {
        try {
            waiting->Exec(QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Waiting' WHERE \"ID\" = 1"));
        } catch (const std::exception &) {
        }
    });
    // The server refreshes its lock tables only after 100 ms without a reader, so poll slower than that.
    QElapsedTimer t;
    t.start();
    QStringList locks;
    // Stops at the first answer that is not empty, or after 4 seconds. The assignment inside the
    // condition keeps that answer for the check further down.
    while (t.elapsed() < 4000 && (locks = LocksOf(holderID)).isEmpty())
        QThread::msleep(150);
    // Must come before join: the other thread is waiting for this lock, so joining first would
    // block until its lock timeout.
    holder->Rollback();
    waiter.join();
    // Checked after the thread has ended. The last field is the ID of the locked row, 1.
    EXPECT_EQ(locks, QStringList{QStringLiteral("Status|Table|Row|1")});
    // The lock may stay visible for a moment after the rollback, so the list gets up to 2 seconds
    // to become empty.
    t.restart();
    while (t.elapsed() < 2000 && !LocksOf(holderID).isEmpty())
        QThread::msleep(150);
    EXPECT_EQ(LocksOf(holderID), QStringList()) << "released with the transaction";
}

// Tests locks taken by name rather than by a transaction. They hold no table row, so the catalog
// has to work out the table and the ID from the lock's name.
TEST_F(CatalogLocks, EditLockOfARowIsListedWithTheMetadataLockPlugin)
{
    // The plugin is optional on the server. If it is already there the test goes on; with another
    // error it is skipped and not failed.
    try {
        C->Exec(QStringLiteral("INSTALL SONAME 'metadata_lock_info'"));
    } catch (const EEngineError &e) {
        if (e.Number() != 1968) // already installed
            GTEST_SKIP() << "metadata_lock_info is not available: " << e.Message().toStdString();
    }
    // The suite installed the views before the plugin was certain to be present, so they are
    // installed again now that it is loaded.
    ASSERT_ENGINE(InstallCatalogViews(*C));
    // Long enough that database, table and ID exceed a lock name's 64 characters.
    const QString longTable = QStringLiteral("Order") + QString(55, u'x');
    // The name has 5 + 55 = 60 characters: still a valid table name, but too long to fit into a
    // lock name together with the database and the ID.
    ASSERT_ENGINE(C->Exec(QStringLiteral("CREATE TABLE %1 (\"ID\" INT PRIMARY KEY)")
                              .arg(TEngineConnection::QuoteIdentifier(longTable))));
    const auto editor = TestConnection(Db);
    // One session holds three named locks at once. The last is for a table that does not exist.
    ASSERT_TRUE(editor->GetLock(editor->RowLockName(Db, QStringLiteral("Orders"), 12)));
    ASSERT_TRUE(editor->GetLock(editor->RowLockName(Db, longTable, 13)));
    ASSERT_TRUE(editor->GetLock(editor->RowLockName(Db, QStringLiteral("NoSuchTable"), 14)));
    // Two rows for three locks: the one for NoSuchTable must not be listed. The long table has to
    // appear with its full name, although that does not fit into the lock's name.
    EXPECT_EQ(Sorted(LocksOf(editor->ConnectionID())),
              Sorted({QStringLiteral("Orders|Table|Row|12"), longTable + QStringLiteral("|Table|Row|13")}));
    // The database is shared by the suite, so the additional table has to go. The lock on row 13
    // is only a name and does not block the DROP.
    C->Exec(QStringLiteral("DROP TABLE %1").arg(TEngineConnection::QuoteIdentifier(longTable)));
    editor->ReleaseAllLocks();
    EXPECT_TRUE(LocksOf(editor->ConnectionID()).isEmpty());
}

} // namespace

// A routine runs in the mode it was made in: the catalog's read a backslash as the program does.
TEST_F(CatalogViews, RoutinesAreMadeInTheProgramsMode)
{
    // Installed by this test's own session, whose mode is the one compared with below.
    ASSERT_ENGINE(InstallCatalogViews(*C));
    const QStringList modes = Rows(
        *C, QStringLiteral("SELECT CONCAT(ROUTINE_NAME, '|', SQL_MODE) FROM information_schema.ROUTINES "
                           "WHERE ROUTINE_SCHEMA IN ('Information', 'Configuration') ORDER BY ROUTINE_NAME"));
    // A lower bound, so that the loop below cannot pass by having nothing to look at; more
    // routines may be added freely.
    EXPECT_GE(modes.size(), 14);
    const QString programMode = Rows(*C, QStringLiteral("SELECT @@SESSION.sql_mode")).value(0);
    EXPECT_TRUE(programMode.contains(QLatin1String("NO_BACKSLASH_ESCAPES")));
    // section from field 1 on gives everything after the first "|", which is the mode without the
    // routine's name.
    for (const QString &row : modes)
        EXPECT_EQ(row.section(u'|', 1), programMode) << row.toStdString();
    // A text with a backslash is quoted for the program's sessions and reads back as it was.
    const QString text = QStringLiteral("C:\\new\\'s");
    // The text is passed as a bound value, so only QuoteText is responsible for the quoting.
    const QString literal =
        C->Query(QStringLiteral("SELECT \"Information\".\"QuoteText\"(:T)"), {{QStringLiteral("T"), text}})
            .Rows.value(0)
            .value(0)
            .toString();
    // The quote is doubled and the backslashes stay single, as the program's mode requires.
    EXPECT_EQ(literal, QStringLiteral("'C:\\new\\''s'"));
    // Runs the produced literal as SQL: the server must read back exactly the text that went in.
    EXPECT_EQ(C->Query(QStringLiteral("SELECT ") + literal).Rows.value(0).value(0).toString(), text);
    // The patterns of Mentions (with their escaped dot, brackets and quoting) still find a call and
    // pass over a longer word.
    EXPECT_EQ(
        Rows(*C, QStringLiteral("SELECT \"Information\".\"Mentions\"('SET x = Total (1)', 'Total', "
                                "'Function'), \"Information\".\"Mentions\"('SET x = Total', 'Total', "
                                "'Function'), \"Information\".\"Mentions\"('SET x = d.Totals', 'Total', "
                                "'Word'), \"Information\".\"Mentions\"('SET x = d.Total', 'Total', 'Word')")),
        QStringList{QStringLiteral("1|0|0|1")});
    // Line breaks in the texts the routines write are line breaks, not a backslash and an "n".
    const QString create =
        C->Query(QStringLiteral("SELECT \"Information\".\"TableSQL\"(DATABASE(), 'Orders', 0)"))
            .Rows.value(0)
            .value(0)
            .toString();
    // A real line break must be present, and the next check looks for the two characters backslash
    // and n. Both are needed, since a text on one line would pass the second check alone.
    EXPECT_TRUE(create.contains(u'\n')) << create.toStdString();
    EXPECT_FALSE(create.contains(QLatin1String("\\n"))) << create.toStdString();
}
