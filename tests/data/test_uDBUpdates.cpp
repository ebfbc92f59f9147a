// The server data update against the remote test server on 127.0.0.1: two waiting update files
// applied once each in name order, a failing file reported as a failure, sessions to other
// addresses refused, and the threaded variant.
#include "data/uDB.h"
#include "data/uFileStores.h"
#include "db_fixture.h"
#include "frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Two routes lead to the server here: DBObject() runs the update under test, while Side is a
// second connection that prepares tables and files and reads the outcome. Stores puts the update
// files where the update looks for them. Checks therefore rest on what another session can see,
// not on what the updating session believes it wrote.
class DBUpdatesTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first because the rest needs its DBObject(). GTEST_SKIP leaves
        // SetUp at once, so after a skip neither Side nor Stores has been made.
        TDBTest::SetUp();
        // The update runs only against a server on this computer at 127.0.0.1.
        if (!TestServer().Shared() || TestServer().Host != QLatin1String("127.0.0.1"))
            GTEST_SKIP() << "No shared test server on 127.0.0.1";
        Data = CreateTestDatabase(QStringLiteral("upd"));
        ConnectDBObjectToTestServer(Data, QStringLiteral("Administrator"));
        // A fatal failure in SetUp keeps the test body from running, and the dialog texts gathered
        // so far are printed to show why the connection failed.
        ASSERT_TRUE(DBObject()->Connected()) << Told(TvqDialogKind::Message).join(u'\n').toStdString();
        Side = TestConnection(Data);
        Stores = std::make_unique<TvqFileStores>(*Side, SystemDBName);
        // Stores left by a run that broke off are dropped first, so that old files cannot join
        // this run. CloudDownloads is dropped and not made again, so the tests work with the other
        // two stores.
        for (const QString &store :
             {QStringLiteral("ServerDownloads"), QStringLiteral("CloudDownloads"), QStringLiteral("Uploads")})
            Stores->DropStore(store);
        // The record of applied files is kept in "SystemDB" and not in the test's own database, so
        // a new database does not empty it. A name left there from an earlier test would make the
        // update pass over a file of the same name.
        Side->Exec(QStringLiteral("DELETE FROM \"SystemDB\".\"UpdatesApplied\""));
        Stores->CreateStore(QStringLiteral("ServerDownloads"));
        Stores->CreateStore(QStringLiteral("Uploads"));
        // The first test looks for this number in the "AuthorID" column of the record.
        DBObject()->FAuthorID = 77;
        // Connecting may itself have shown or logged something. Both lists start empty so that
        // checks by position, such as LoggedMessages[0], see the update's own messages.
        Responder.Asked.clear();
        LoggedMessages.clear();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped or failed SetUp too, and Side is then null.
        // When Side is set, Stores may be used as well, unless creating it threw.
        if (Side) {
            for (const QString &store : {QStringLiteral("ServerDownloads"), QStringLiteral("Uploads")})
                Stores->DropStore(store);
            Side->Exec(QStringLiteral("DELETE FROM \"SystemDB\".\"UpdatesApplied\""));
        }
        TDBTest::TearDown();
    }
    // Gives each row as "ID=Name", so the row (1, 'good') becomes "1=good". Sorting by ID makes
    // the lists comparable whatever order the rows were written in. The table must exist, so each
    // test creates "UpdProbe" before calling this.
    QStringList UpdRows()
    {
        QStringList rows;
        for (const auto &row :
             Side->Query(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"UpdProbe\" ORDER BY \"ID\"")).Rows)
            rows << row[0].toString() + u'=' + row[1].toString();
        return rows;
    }

    // Stores is built on *Side. Members are destroyed in reverse order of declaration, so Side has
    // to stay declared before Stores to outlive it.
    std::unique_ptr<TEngineConnection> Side;
    std::unique_ptr<TvqFileStores> Stores;
    QString Data;
};

// The expected rows prove the order as well as the effect. 001 inserts row 1 and the UPDATE in 002
// adds "+" to it; had 002 run first, row 1 would not have been there yet and would end as
// "1=Grüße" without the plus.
TEST_F(DBUpdatesTest, TwoUpdateFilesRunOnceEachInNameOrder)
{
    // Stored before 001 on purpose, so that the order of storing cannot pass for the order of
    // names. A "!" ends a statement, but not inside the quoted text, the block comment or the
    // operator "!=", which all occur here. Lines end with a bare carriage return, which also has
    // to end the "--" comment.
    Stores->PutData(
        QStringLiteral("ServerDownloads"), QStringLiteral("002-rows.EDBUPD"),
        QStringLiteral(
            "-- second file\rINSERT INTO \"UpdProbe\" VALUES (2, 'It''s ! here')!\r"
            "/* block ! */ UPDATE \"UpdProbe\" SET \"Name\" = CONCAT(\"Name\", '+') WHERE \"ID\" != 2!\r")
            .toUtf8());
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    // The lower-case ending counts as an update file just like the upper-case one of 002. The
    // umlauts check that the file is read as UTF-8.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-table.edbupd"),
                    QByteArray("INSERT INTO \"UpdProbe\" VALUES (1, 'Grüße')!"));
    // This name lacks the update ending, so the file must be neither run nor counted: the log
    // below speaks of 2 downloads although the store holds three files.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("readme.txt"),
                    QByteArray("DROP TABLE x"));

    DBObject()->UpdatesExecute();
    EXPECT_FALSE(DBObject()->UpdateInProgress());
    EXPECT_EQ(UpdRows(), (QStringList{QStringLiteral("1=Grüße+"), QStringLiteral("2=It's ! here")}));
    // Fatal, because the lines below read the entries 0 to 2 by index and would run past the end
    // of a shorter list.
    ASSERT_GE(LoggedMessages.size(), 4) << LoggedMessages.join(u'\n').toStdString();
    EXPECT_TRUE(
        LoggedMessages[0].startsWith(QStringLiteral("SectionStart: Starting data update with server: ")));
    EXPECT_EQ(LoggedMessages[1],
              QStringLiteral(
                  "Trying: 2 download(s) totalling 0.00 megabyte(s) to process ... uploads still to come"));
    EXPECT_TRUE(LoggedMessages[2].startsWith(QStringLiteral("Success: Finished data updates: ")));
    EXPECT_EQ(LoggedMessages.last(), QStringLiteral("SectionEnd: Updates Complete"));
    EXPECT_EQ(Side->Query(QStringLiteral(
                              "SELECT COUNT(*) FROM \"SystemDB\".\"UpdatesApplied\" WHERE \"AuthorID\" = 77"))
                  .Rows[0][0]
                  .toInt(),
              2);

    // Both files are still in the store, so it is the record of applied files that holds them
    // back. A second run of 002 would show as "1=Grüße++", and a second run of 001 would break the
    // primary key.
    LoggedMessages.clear();
    DBObject()->UpdatesExecute();
    EXPECT_EQ(UpdRows(), (QStringList{QStringLiteral("1=Grüße+"), QStringLiteral("2=It's ! here")}))
        << "each once";
    EXPECT_EQ(LoggedMessages.last(), QStringLiteral("SectionEnd: Updates Complete"));
}

// 001 fails on a table that does not exist, and 002 would succeed if it were tried. A count of 0
// in the record shows both that the failed file was not entered and that the update stopped there
// instead of going on to 002.
TEST_F(DBUpdatesTest, FailingUpdateIsReportedAsAFailureAndTheNextFileWaits)
{
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-bad.EDBUPD"),
                    QByteArray("INSERT INTO \"NoSuchTable\" VALUES (1)!"));
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("002-good.EDBUPD"),
                    QByteArray("INSERT INTO \"UpdProbe\" VALUES (1, 'waits')!"));
    DBObject()->UpdatesExecute();
    EXPECT_FALSE(DBObject()->UpdateInProgress());
    ASSERT_FALSE(LoggedMessages.isEmpty());
    // The same failure is told twice in different forms: the log line breaks with "<br>" and the
    // dialog with a carriage return.
    EXPECT_TRUE(LoggedMessages.last().startsWith(QStringLiteral("MajorError: Update Failed: <br>")))
        << LoggedMessages.last().toStdString();
    EXPECT_TRUE(Told(TvqDialogKind::Message).last().startsWith(QStringLiteral("Update failed: \r")));
    EXPECT_FALSE(LoggedMessages.join(u'\n').contains(QStringLiteral("Finished data updates")));
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"UpdatesApplied\""))
                  .Rows[0][0]
                  .toInt(),
              0);
}

// The two good inserts stand before the failing one, so the file has to be undone as a whole.
// Because a failed file is not recorded, a mended file under the same name is taken up by the next
// run.
TEST_F(DBUpdatesTest, AFileThatFailsHalfWayLeavesNoRowsAndRunsWholeOnceMended)
{
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    // Each piece is a trap for the splitting of statements. The apostrophe in the "#" comment must
    // not open a string. In 5--3 the dashes are no comment, so the result is 5 - (-3) = 8, while
    // "--BANNER" at the start of a line must be passed over. The backslashes must arrive
    // unchanged, not as a tab and a line feed.
    const QByteArray good = "# it's the first\rINSERT INTO \"UpdProbe\" VALUES (1, CAST(5--3 AS CHAR))!\r"
                            "--BANNER\rINSERT INTO \"UpdProbe\" VALUES (2, 'C:\\temp\\new')!\r";
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-rows.EDBUPD"),
                    good + "INSERT INTO \"NoSuchTable\" VALUES (1)!");
    DBObject()->UpdatesExecute();
    EXPECT_TRUE(UpdRows().isEmpty()) << "the file's rows went with its failure";
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"UpdatesApplied\""))
                  .Rows[0][0]
                  .toInt(),
              0);

    // The name stays the same and the content is now the good part alone. The record ends with one
    // entry, for the file and not for its two statements.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-rows.EDBUPD"), good);
    DBObject()->UpdatesExecute();
    EXPECT_EQ(UpdRows(), (QStringList{QStringLiteral("1=8"), QStringLiteral("2=C:\\temp\\new")}));
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"UpdatesApplied\""))
                  .Rows[0][0]
                  .toInt(),
              1);
}

// Guards the time taken to split a long file. The text is about 100,000 bytes of short statements,
// well over a thousand, each with a quoted dash, quote, "!" and "#" that the reader has to step
// over.
TEST_F(DBUpdatesTest, ALargeFileIsReadInTimeThatGrowsWithItsSize)
{
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    QByteArray text;
    // The size is counted in UTF-8 bytes. Every statement closes with a "--" comment whose
    // carriage return comes just before the "!", so the comment must end at the line end or it
    // would swallow the terminator.
    for (int i = 1; text.size() < 100000; ++i)
        text +=
            "INSERT INTO \"UpdProbe\" VALUES (" + QByteArray::number(i) + ", 'Grüße -- it''s ! #') -- row\r!";
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-large.EDBUPD"), text);
    QElapsedTimer took;
    took.start();
    DBObject()->UpdatesExecute();
    // The clock covers the whole update, running the inserts included, so the limit is generous.
    EXPECT_LT(took.elapsed(), 8000) << "a quadratic reading takes far longer";
    // Each statement holds two "!", one in the text and one as its end, so half the count is the
    // number of rows. Comparing "Name" with the full text also proves that no value was cut at an
    // inner mark.
    EXPECT_EQ(
        Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"UpdProbe\" WHERE \"Name\" = 'Grüße -- it''s ! #'"))
            .Rows[0][0]
            .toInt(),
        text.count('!') / 2);
}

// An empty store is no error: the run still goes through to its closing line. The second half
// changes the session's address alone, leaving the connection itself as it is.
TEST_F(DBUpdatesTest, NoDownloadsStillRunsAndOtherAddressesAreRefused)
{
    DBObject()->UpdatesExecute();
    EXPECT_TRUE(LoggedMessages.contains(
        QStringLiteral("Trying: No downloads to process, no new data ... uploads still to come")));
    EXPECT_EQ(LoggedMessages.last(), QStringLiteral("SectionEnd: Updates Complete"));

    // Emptied so that the last check can show the refusal came before anything was logged.
    LoggedMessages.clear();
    // The address as the session names it decides: "localhost" is not the same-computer server.
    DBObject()->Sess->RemoteAddress = QStringLiteral("localhost");
    DBObject()->UpdatesExecute();
    // Put back before the checks, so that the tear-down meets the address the session was opened
    // with, whatever the checks find.
    DBObject()->Sess->RemoteAddress = TestServer().Host;
    EXPECT_EQ(
        Told(TvqDialogKind::Message).last(),
        QStringLiteral("You are already connected to the server machine. You should not update, your data is "
                       "already on the server."));
    EXPECT_TRUE(LoggedMessages.isEmpty());
}

// RunThreadedDataUpdate returns before the work is done, so the result can be read only after
// UpdateInProgress() has turned false.
TEST_F(DBUpdatesTest, ThreadedUpdateReportsWhenItHasEnded)
{
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-table.EDBUPD"),
                    QByteArray("INSERT INTO \"UpdProbe\" VALUES (1, 'threaded')!"));
    DBObject()->RunThreadedDataUpdate();
    // The flag must already be set when the call returns. If the worker set it later, the waiting
    // loop could end before the update had begun.
    EXPECT_TRUE(DBObject()->UpdateInProgress());
    QElapsedTimer waited;
    waited.start();
    // Events are processed while waiting so that whatever is queued for this thread is delivered;
    // a plain sleep would hold it back. After 30 seconds the loop gives up, and the check behind
    // it fails instead of the test hanging.
    while (DBObject()->UpdateInProgress() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(DBObject()->UpdateInProgress());
    ASSERT_FALSE(LoggedMessages.isEmpty());
    // The threaded run closes with its own line in capitals, unlike the "Updates Complete" of a
    // direct call.
    EXPECT_TRUE(LoggedMessages.last().startsWith(QStringLiteral("SectionEnd: UPDATES COMPLETE: ")))
        << LoggedMessages.last().toStdString();
    EXPECT_EQ(UpdRows(), QStringList{QStringLiteral("1=threaded")});
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"UpdatesApplied\""))
                  .Rows[0][0]
                  .toInt(),
              1);
}

// A file that writes a table whose trigger writes a table without transactions is refused whole;
// one that touches the record of the files applied never runs an earlier file again.
TEST_F(DBUpdatesTest, WhatAFileWritesThroughTriggersAndTheRecordOfFilesAreKeptSafe)
{
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    // Aria tables take no part in a rollback, so a row written here would stay after the file had
    // failed.
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdAria\" (\"ID\" INT PRIMARY KEY) ENGINE=Aria"));
    // The update file names "UpdProbe" alone. The table without transactions is reached through
    // this trigger, so looking at the tables named in the file is not enough to refuse it.
    Side->Exec(QStringLiteral("CREATE TRIGGER \"UpdProbe_Aria\" AFTER INSERT ON \"UpdProbe\" FOR EACH ROW "
                              "INSERT INTO \"UpdAria\" VALUES (NEW.\"ID\")"));
    // Run again, the file would add a second row.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-first.EDBUPD"),
                    QByteArray("INSERT INTO \"UpdProbe\" SELECT COALESCE(MAX(\"ID\"), 0) + 1, 'first' FROM "
                               "\"UpdProbe\"!"));
    // The stored insert takes the highest ID plus one: 1 in the empty table, 2 if it were run
    // again. The primary key would not stop a repeat, which makes it visible as an extra row.
    DBObject()->UpdatesExecute();
    // value() gives an empty string when no message was shown, so the checks below fail plainly
    // instead of reading outside the list.
    const QString refused = Told(TvqDialogKind::Message).value(Told(TvqDialogKind::Message).size() - 1);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Update failed: \r"))) << refused.toStdString();
    // The message has to name the trigger, since the file's own text gives no hint of the table
    // behind it.
    EXPECT_TRUE(refused.contains(QStringLiteral("UpdProbe_Aria"))) << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(QStringLiteral("No update file was applied."))) << refused.toStdString();
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"UpdAria\"")).Rows[0][0].toInt(), 0);
    EXPECT_TRUE(UpdRows().isEmpty());

    // With the trigger gone the unchanged file is applied, so the refusal hung on the state of the
    // database and left no mark against the file.
    Side->Exec(QStringLiteral("DROP TRIGGER \"UpdProbe_Aria\""));
    DBObject()->UpdatesExecute();
    EXPECT_EQ(UpdRows(), QStringList{QStringLiteral("1=first")});
    // A later file that would empty the record, so that the first runs again.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("002-forget.EDBUPD"),
                    QByteArray("DELETE FROM `SystemDB`.`UpdatesApplied`!"));
    // Two runs are needed. If the DELETE were let through in the first, the second would find 001
    // unrecorded and add "2=first".
    for (int run = 0; run < 2; ++run) {
        DBObject()->UpdatesExecute();
        EXPECT_EQ(UpdRows(), QStringList{QStringLiteral("1=first")}) << "the first file ran once";
    }
    EXPECT_TRUE(Told(TvqDialogKind::Message).last().contains(QStringLiteral("\"SystemDB\"")))
        << Told(TvqDialogKind::Message).last().toStdString();
}

// The message says which files were applied before one failed, and an update whose uploads
// cannot be counted is still one that was applied.
TEST_F(DBUpdatesTest, TheMessageSaysWhatWasApplied)
{
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-good.EDBUPD"),
                    QByteArray("INSERT INTO \"UpdProbe\" VALUES (1, 'good')!"));
    // The same ID as in 001 breaks the primary key. So 001 must stay applied while 002 fails, and
    // the message has to tell the two apart.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("002-bad.EDBUPD"),
                    QByteArray("INSERT INTO \"UpdProbe\" VALUES (1, 'twice')!"));
    DBObject()->UpdatesExecute();
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .last()
                    .endsWith(QStringLiteral("Applied before the failure: 001-good.EDBUPD.")))
        << Told(TvqDialogKind::Message).last().toStdString();

    // The failing file is taken away so that the next run can reach 003. 001 stays in the store
    // but is already recorded.
    Stores->Delete(QStringLiteral("ServerDownloads"), QStringLiteral("002-bad.EDBUPD"));
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("003-more.EDBUPD"),
                    QByteArray("INSERT INTO \"UpdProbe\" VALUES (3, 'more')!"));
    // Without this store the uploads cannot be counted once the update files are done. That must
    // not turn an applied update into a failed one.
    Stores->DropStore(QStringLiteral("Uploads"));
    // The dialogs are not cleared, so their number is kept: an unchanged count afterwards shows
    // that the second run opened none.
    const qsizetype told = Told(TvqDialogKind::Message).size();
    LoggedMessages.clear();
    DBObject()->UpdatesExecute();
    EXPECT_EQ(UpdRows(), (QStringList{QStringLiteral("1=good"), QStringLiteral("3=more")}));
    EXPECT_EQ(Told(TvqDialogKind::Message).size(), told) << Told(TvqDialogKind::Message).last().toStdString();
    const QString success = LoggedMessages.filter(QStringLiteral("Success: ")).value(0);
    // The figure counts this run alone: 003 was applied now, and 001 in the run before is left
    // out.
    EXPECT_TRUE(success.contains(QStringLiteral("1 update file(s) applied")))
        << LoggedMessages.join(u'\n').toStdString();
    EXPECT_TRUE(success.contains(QStringLiteral("the uploads could not be counted")));
    EXPECT_FALSE(LoggedMessages.join(u'\n').contains(QStringLiteral("Update Failed")));
}

// ---------------------------------------------------------------------------------------------
// All or nothing: what would leave part of a file behind is refused before anything runs

namespace {

struct THalfFileCase
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *Name;
    const char *Bad;  // the file as it first came
    const char *Good; // the same file mended
};

class DBUpdatesAllOrNothing : public DBUpdatesTest, public ::testing::WithParamInterface<THalfFileCase>
{
};

} // namespace

// Every bad file holds something a rollback could not undo, or that touches the record of applied
// files, and ends with an insert that fails. The expected result is that none of it takes effect.
// The good files insert the rows a and b, so one check fits all the cases.
TEST_P(DBUpdatesAllOrNothing, TheFileLeavesNothingAndTheMendedOneAppliesOnce)
{
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdProbe\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))"));
    Side->Exec(QStringLiteral("CREATE TABLE \"UpdAria\" (\"ID\" INT PRIMARY KEY) ENGINE=Aria"));
    // The view hides which engine stands behind it, so a file that writes to the view has to be
    // traced to the table below.
    Side->Exec(QStringLiteral("CREATE VIEW \"UpdAriaView\" AS SELECT \"ID\" FROM \"UpdAria\""));
    const auto ariaRows = [this] {
        return Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"UpdAria\"")).Rows[0][0].toInt();
    };
    const auto applied = [this] {
        return Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"UpdatesApplied\""))
            .Rows[0][0]
            .toInt();
    };
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-half.EDBUPD"), GetParam().Bad);
    DBObject()->UpdatesExecute();
    EXPECT_TRUE(Told(TvqDialogKind::Message).last().startsWith(QStringLiteral("Update failed: \r")))
        << Told(TvqDialogKind::Message).last().toStdString();
    EXPECT_TRUE(UpdRows().isEmpty()) << "no rows after a failed update";
    EXPECT_EQ(ariaRows(), 0);
    EXPECT_EQ(applied(), 0);
    // The server's own procedure refuses it too, for any caller.
    EXPECT_ANY_THROW(Side->Exec(QStringLiteral("CALL \"Updates_Execute\"(0)")));
    // The bad file was still in the store when the procedure was called directly, so this shows
    // that the procedure left no rows either.
    EXPECT_TRUE(UpdRows().isEmpty());

    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001-half.EDBUPD"), GetParam().Good);
    // The second run must change nothing: the rows stay the same and the record still holds one
    // entry.
    for (int run = 0; run < 2; ++run) {
        DBObject()->UpdatesExecute();
        EXPECT_EQ(UpdRows(), (QStringList{QStringLiteral("1=a"), QStringLiteral("2=b")})) << "once";
        EXPECT_EQ(applied(), 1);
    }
}

// In MariaDB, ALTER TABLE commits the open transaction by itself, COMMIT does so openly, and
// autocommit = 1 would commit each later statement. After any of these, row 1 would outlive the
// failure at the end. The two Aria cases write where no rollback reaches, once by name and once
// through the view. The last kind deletes from the record, here with the schema name unquoted.
INSTANTIATE_TEST_SUITE_P(
    Files, DBUpdatesAllOrNothing,
    ::testing::Values(
        THalfFileCase{"DDL",
                      "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rALTER TABLE \"UpdProbe\" ADD \"X\" INT!\r"
                      "INSERT INTO \"UpdProbe\" VALUES (2, 'b')!\rINSERT INTO \"NoSuchTable\" VALUES (1)!",
                      "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdProbe\" VALUES (2, 'b')!"},
        THalfFileCase{
            "ExplicitCommit",
            "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rCOMMIT!\rINSERT INTO \"UpdProbe\" VALUES (2, 'b')!\r"
            "INSERT INTO \"NoSuchTable\" VALUES (1)!",
            "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdProbe\" VALUES (2, 'b')!"},
        THalfFileCase{"SessionSetting",
                      "SET autocommit = 1!\rINSERT INTO \"UpdProbe\" VALUES (1, 'a')!\r"
                      "INSERT INTO \"NoSuchTable\" VALUES (1)!",
                      "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdProbe\" VALUES (2, 'b')!"},
        THalfFileCase{"ViewOverATableWithoutTransactions",
                      "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdAriaView\" VALUES (1)!\r"
                      "INSERT INTO \"NoSuchTable\" VALUES (1)!",
                      "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdProbe\" VALUES (2, 'b')!"},
        THalfFileCase{"RecordOfTheAppliedFiles",
                      "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rDELETE FROM SystemDB.\"UpdatesApplied\"!\r"
                      "INSERT INTO \"NoSuchTable\" VALUES (1)!",
                      "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdProbe\" VALUES (2, 'b')!"},
        THalfFileCase{
            "TableWithoutTransactions",
            "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdAria\" VALUES (1)!\r"
            "INSERT INTO \"NoSuchTable\" VALUES (1)!",
            "INSERT INTO \"UpdProbe\" VALUES (1, 'a')!\rINSERT INTO \"UpdProbe\" VALUES (2, 'b')!"}),
    [](const ::testing::TestParamInfo<THalfFileCase> &info) { return std::string(info.param.Name); });

} // namespace
