// The utility's restore and comparison against the test server: only an exact backup name restores,
// a broken backup leaves the data and the connection, and a comparison script run on the target
// makes its schema the source's.
#include "tools_fixture.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uDBBackup.h"
#include "data/uFileStores.h"
#include "tests/support/ServerFixture.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uSchemaCompare.h"

#include <QAction>

namespace {

// Each test gets its own utility window with its tree already filled. A test queues the answers
// that the dialogs will ask for, calls the window's slot or triggers its action, then reads the
// outcome from the recorded messages and from the server itself. The window is built after the
// base fixture is up and released before the base fixture goes down, so it does not outlive what
// the fixture prepared for it.
class TActionsTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        Utility = std::make_unique<TfrmDBManagementUtility>(nullptr);
        Utility->FillTree();
    }
    void TearDown() override
    {
        Utility.reset();
        TToolsDBTest::TearDown();
    }
    // Counts through the connection of DBObject() and not a separate one, so a count also shows
    // that this connection still answers after a restore. An empty result reads as 0, because
    // value(0) falls back to a default instead of indexing past the end.
    int MarkerRows()
    {
        return DBObject()
            ->Connection()
            ->Query(QStringLiteral("SELECT COUNT(*) FROM \"UtilMarker\""))
            .Rows.value(0)
            .value(0)
            .toInt();
    }
    // Gives the newest message, or a null string when none was told; calling last() on an empty
    // list is not allowed.
    QString LastMessage() const
    {
        const QStringList told = Told(TvqDialogKind::Message);
        return told.isEmpty() ? QString() : told.last();
    }
    std::unique_ptr<TfrmDBManagementUtility> Utility;
};

// The order counts: T2's foreign key, the view and the trigger need T1 to exist first. The doubled
// quote in the default and the double quotes inside the column comment are there so that a
// comparison has to carry quoting through unharmed.
const char *const FixtureSchema[] = {
    "CREATE TABLE \"T1\" (\"ID\" INT NOT NULL PRIMARY KEY, \"Name\" VARCHAR(40) NOT NULL DEFAULT 'it''s' "
    "COMMENT "
    "'a \"name\"', \"Amount\" DECIMAL(10,2) NULL, KEY \"Name\" (\"Name\")) COMMENT 'first'",
    "CREATE TABLE \"T2\" (\"ID\" INT NOT NULL PRIMARY KEY, \"T1ID\" INT NULL, KEY \"T1ID\" (\"T1ID\"), "
    "CONSTRAINT "
    "\"FK_T2_T1\" FOREIGN KEY (\"T1ID\") REFERENCES \"T1\" (\"ID\") ON DELETE CASCADE)",
    "CREATE VIEW \"V\" AS SELECT \"ID\", \"Name\" FROM \"T1\"",
    "CREATE FUNCTION \"F\"(a INT) RETURNS INT RETURN a + 1",
    "CREATE PROCEDURE \"P\"() BEGIN SELECT 1; END",
    "CREATE TRIGGER \"T1_Amount\" BEFORE INSERT ON \"T1\" FOR EACH ROW SET NEW.\"Amount\" = "
    "COALESCE(NEW.\"Amount\", 0)",
};

} // namespace

TEST_F(TActionsTest, RestoreTakesTheExactNameOnlyAndABrokenBackupLeavesTheData)
{
    {
        const auto side = TestConnection(TestDatabase());
        side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"UtilMarker\" (\"ID\" INT PRIMARY KEY)"));
        side->Exec(QStringLiteral("INSERT INTO \"UtilMarker\" VALUES (1)"));
    }
    const TvqClientLogin login = ClientLoginOf(*DBObject());
    BackupDatabaseToStore(login, TestDatabase(), QStringLiteral("BackUp"), QStringLiteral("utilbk.EDBBkp"));
    // The first statement is valid and the second is not, so loading fails after part of the
    // backup has already run. That is the case where a half-made table could be left behind.
    TvqFileStores(*DBObject()->Connection(), SystemDBName)
        .PutData(QStringLiteral("BackUp"), QStringLiteral("utilbroken.EDBBkp"),
                 QByteArrayLiteral("CREATE TABLE \"Half\" (\"ID\" INT);\nTHIS IS NOT SQL;\n"));
    // This row is added after the backup was taken, which makes the count tell the two states
    // apart: 2 means the live data was not touched, 1 means the backup has replaced it.
    DBObject()->Connection()->Exec(QStringLiteral("INSERT INTO \"UtilMarker\" VALUES (2)"));
    OnlySession();

    // The answers are used in the order they are queued: yes to the question, then the backup's
    // name without its extension. This name differs from the stored one in case alone, and must
    // still not be found.
    Responder.Answer(true).Answer(QStringLiteral("UTILBK"));
    Utility->RestoreClick();
    EXPECT_EQ(LastMessage(),
              QStringLiteral("Unable to find backup file: \"UTILBK\", cannot restore database \"%1\".")
                  .arg(TestDatabase()));
    EXPECT_EQ(MarkerRows(), 2);

    Responder.Answer(true).Answer(QStringLiteral("utilbroken"));
    Utility->RestoreClick();
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("The backup \"utilbroken\" could not be loaded")));
    EXPECT_TRUE(DBObject()->Connected());
    EXPECT_EQ(MarkerRows(), 2) << "the data is as it was";
    // The scratch name is the first 48 characters of the database name plus the 8 of "_restore",
    // so 56 at most, within the server's limit of 64 for a name.
    EXPECT_TRUE(DBObject()
                    ->Connection()
                    ->Query(QStringLiteral("SELECT 1 FROM information_schema.SCHEMATA WHERE "
                                           "SCHEMA_NAME = :N"),
                            {{QStringLiteral("N"), TestDatabase().left(48) + QStringLiteral("_restore")}})
                    .Rows.isEmpty())
        << "the scratch database is gone";

    Responder.Answer(true).Answer(QStringLiteral("utilbk"));
    Utility->RestoreClick();
    // Success is told in a timed message, a different kind from the refusals, so LastMessage()
    // would not show it.
    EXPECT_TRUE(
        Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Complete, database restored ... ")));
    ASSERT_TRUE(DBObject()->Connected());
    // Back to 1: the row inserted after the backup is gone.
    EXPECT_EQ(MarkerRows(), 1);
    DBObject()->Connection()->Exec(QStringLiteral("DROP TABLE \"UtilMarker\""));
}

// The system tables' half of a backup is not offered in place of the database, and a dump of
// another database stored under a backup's name is refused: the data stays as it was.
TEST_F(TActionsTest, RestoreOffersOnlyThisDatabasesBackupsAndRefusesAnotherDatabasesDump)
{
    {
        const auto side = TestConnection(TestDatabase());
        side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"UtilMarker\" (\"ID\" INT PRIMARY KEY)"));
        side->Exec(QStringLiteral("INSERT INTO \"UtilMarker\" VALUES (1)"));
    }
    const TvqClientLogin login = ClientLoginOf(*DBObject());
    // Both files are dumps of the system database and differ in name alone. The first is turned
    // down by its "-SysDB" name before anything is loaded; the second has an ordinary name, so its
    // content has to give it away.
    BackupDatabaseToStore(login, SystemDBName, QStringLiteral("BackUp"),
                          QStringLiteral("utilhalf-SysDB.EDBBkp"));
    BackupDatabaseToStore(login, SystemDBName, QStringLiteral("BackUp"), QStringLiteral("utilother.EDBBkp"));
    OnlySession();
    QAction *restore = nullptr;
    for (QAction *a : Utility->findChildren<QAction *>())
        if (a->text() == QLatin1String("Restore Database"))
            restore = a;
    ASSERT_NE(restore, nullptr);

    // The second round shows that a refusal leaves the action, the connection and the data fit for
    // another attempt.
    for (int run = 0; run < 2; ++run) {
        Responder.Answer(true).Answer(QStringLiteral("utilhalf-SysDB"));
        restore->trigger();
        EXPECT_EQ(
            LastMessage(),
            QStringLiteral("Unable to find backup file: \"utilhalf-SysDB\", cannot restore database \"%1\".")
                .arg(TestDatabase()));
        EXPECT_EQ(MarkerRows(), 1);

        Responder.Answer(true).Answer(QStringLiteral("utilother"));
        restore->trigger();
        EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("The backup \"utilother\" could not be loaded")))
            << LastMessage().toStdString();
        EXPECT_TRUE(
            LastMessage().contains(QStringLiteral("is a backup of the database \"%1\"").arg(SystemDBName)))
            << LastMessage().toStdString();
        ASSERT_TRUE(DBObject()->Connected());
        EXPECT_EQ(MarkerRows(), 1) << "the data is as it was";
    }
    // These files were put in the store of the system database, not in the test database, so the
    // test removes them itself.
    TvqFileStores stores(*DBObject()->Connection(), SystemDBName);
    stores.Delete(QStringLiteral("BackUp"), QStringLiteral("utilhalf-SysDB.EDBBkp"));
    stores.Delete(QStringLiteral("BackUp"), QStringLiteral("utilother.EDBBkp"));
    DBObject()->Connection()->Exec(QStringLiteral("DROP TABLE \"UtilMarker\""));
}

TEST_F(TActionsTest, ComparisonScriptMakesTheTargetsSchemaTheSources)
{
    const QString source = CreateTestDatabase(QStringLiteral("cmpsrc"));
    const QString target = CreateTestDatabase(QStringLiteral("cmptgt"));
    // Both databases are built from the same statements, so the first comparison has to find
    // nothing, and the text already in the editor must survive it.
    for (const QString &db : {source, target}) {
        const auto c = TestConnection(db);
        for (const char *sql : FixtureSchema)
            c->Exec(QString::fromUtf8(sql));
    }
    Utility->SQLEdit->setText(QStringLiteral("KEEP"));
    Utility->CreateCompareAlterSQL(source, target);
    EXPECT_EQ(LastMessage(),
              QStringLiteral(
                  "Compare process between \"%1\" and \"%2\" databases has not generated a change script.")
                  .arg(source, target));
    EXPECT_EQ(Utility->SQLEdit->text(), QStringLiteral("KEEP"));
    {
        const auto c = TestConnection(target);
        // One statement covers several kinds of difference: a column the source has, a column it
        // lacks, a widened type (40 to 80), a lost index and a changed table comment. MODIFY
        // restates the whole column, so leaving out DEFAULT and COMMENT drops these from "Name" as
        // well.
        const QString alterT1 =
            QStringLiteral("ALTER TABLE \"T1\" DROP COLUMN \"Amount\", ADD COLUMN \"Extra\" INT, "
                           "MODIFY \"Name\" VARCHAR(80) NOT NULL, DROP INDEX \"Name\", "
                           "COMMENT 'changed'");
        // The trigger uses "Amount", so it goes before the column does. T3 exists in the target
        // alone, so the script has to remove it, while the view, the trigger and the foreign key
        // have to come back.
        const QStringList changes{
            QStringLiteral("DROP TRIGGER \"T1_Amount\""),
            QStringLiteral("ALTER TABLE \"T2\" DROP FOREIGN KEY \"FK_T2_T1\""),
            alterT1,
            QStringLiteral("CREATE TABLE \"T3\" (\"ID\" INT PRIMARY KEY)"),
            QStringLiteral("DROP VIEW \"V\""),
            QStringLiteral("CREATE OR REPLACE FUNCTION \"F\"(a INT) RETURNS INT RETURN a + 2")};
        for (const QString &sql : changes)
            c->Exec(sql);
    }
    Utility->SQLEdit->clear();
    Utility->CreateCompareAlterSQL(source, target);
    const QString script = Utility->SQLEdit->text();
    const QStringList lines = script.mid(script.indexOf(QStringLiteral("/*"))).split(u'\r');
    // Guards the fixed positions read below, the highest being 10.
    ASSERT_GT(lines.size(), 12);
    // Two characters and 71 dashes make 73, the same width as the 73 dashes that close the banner.
    EXPECT_EQ(lines.at(0), QStringLiteral("/*") + QString(71, u'-'));
    // The target is named first, because the script leads from the target's present schema to the
    // source's.
    EXPECT_EQ(lines.at(1),
              QStringLiteral("    BREVAN AUTOMATED \"ALTER SQL\" FROM DATABASE \"%1\" TO DATABASE \"%2\" ")
                  .arg(target, source));
    EXPECT_EQ(lines.at(10), QString(73, u'-') + QStringLiteral("*/   "));
    EXPECT_TRUE(script.contains(QStringLiteral("!\r\r")));

    const auto c = TestConnection(target);
    const QStringList statements = Utility->SQLEdit->Statements();
    ASSERT_FALSE(statements.isEmpty());
    for (const QString &s : statements) {
        // A blank piece is skipped, as the server rejects an empty query.
        if (s.trimmed().isEmpty())
            continue;
        // Stops at the first failure, since later statements may build on earlier ones.
        ASSERT_NO_THROW(c->Exec(s)) << s.toStdString();
    }
    EXPECT_EQ(SchemaDifference(*c, source, target), QStringList()) << "the catalogs agree";
}
