// The server's file stores and what rests on them: a large file in and out unchanged from a remote
// session and listed by another, the current store of a session and its catalog views, backups
// restored into a fresh database, and CSV files exported and imported again.
#include "data/uDB.h"
#include "data/uDBBackup.h"
#include "data/uFileStores.h"
#include "db_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <functional>
#include <signal.h>
#include <utility>

namespace {

// Builds a name from the prefix, this process's ID and a running number, so runs side by side on
// one server or temporary folder don't meet. In process 4711 a first call with "Csv" gives
// "Csv-4711-1" and a following one with "Backup" gives "Backup-4711-2". The dashes mean that such
// a name must be quoted when it is used as an SQL identifier.
QString Unique(const QString &aPrefix)
{
    // One counter serves all prefixes, so the number alone already tells two names of a run apart.
    static int counter = 0;
    return QStringLiteral("%1-%2-%3").arg(aPrefix).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Reads the catalog view through the given connection and returns "name:size" texts. The view
// shows the current store of that session, so the same call on two connections can give different
// lists.
QStringList ListedFiles(TEngineConnection &aConnection)
{
    QStringList names;
    for (const auto &row :
         aConnection
             .Query(QStringLiteral(
                 "SELECT \"Name\", \"Size\" FROM \"Configuration\".\"Files\" ORDER BY \"Name\""))
             .Rows)
        names << row.value(0).toString() + u':' + row.value(1).toString();
    return names;
}

class FileStoresTest : public TDBTest
{
  protected:
    // A second session, made with the fixture and so before the test body connects. The tests use
    // it to prepare data and to check results from outside the session that DBObject() works in.
    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

TEST(FileStoreNames, ValidFileNames)
{
    // The refused names are those that could leave a folder, hide a file or end a quoted text,
    // along with empty, blank, overlong and non-ASCII ones. Spaces, dashes, underscores and a
    // single dot inside a name are accepted.
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("Data-BU-2026-12-16"), true},
        {QStringLiteral("My backup_1.sql"), true},
        {QStringLiteral("../etc/passwd"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral(".hidden"), false},
        {QStringLiteral("a..b"), false},
        {QStringLiteral("x'; DROP TABLE t; --"), false},
        {QString(), false},
        {QStringLiteral("   "), false},
        {QString(201, u'a'), false},
        {QStringLiteral("Grüße"), false},
    };
    for (const auto &[name, valid] : cases)
        EXPECT_EQ(TvqFileStores::ValidFileName(name), valid) << name.toStdString();
}

TEST(FileStoreStatements, StoreStatementsAreRecognised)
{
    // A quoted name keeps its case, and its doubled quote stands for one: "Up""loads" in the
    // statement becomes Up"loads. The blanks around the statement are not part of it.
    const auto files =
        TvqFileStores::ParseStoreStatement(QStringLiteral(" SET FILES STORE TO \"Up\"\"loads\" "));
    ASSERT_TRUE(files);
    EXPECT_EQ(files->Store, QStringLiteral("Up\"loads"));
    EXPECT_FALSE(files->Updates);
    // The keywords are matched in any case, the name may stand without quotes, and the closing
    // semicolon does not become part of it.
    const auto updates =
        TvqFileStores::ParseStoreStatement(QStringLiteral("set updates store to ServerDownloads;"));
    ASSERT_TRUE(updates);
    EXPECT_EQ(updates->Store, QStringLiteral("ServerDownloads"));
    EXPECT_TRUE(updates->Updates);
    // Text after the semicolon makes this no store statement at all. Matching just its beginning
    // would drop the second statement silently.
    EXPECT_FALSE(TvqFileStores::ParseStoreStatement(QStringLiteral("SET FILES STORE TO x; DROP TABLE t")));
    EXPECT_FALSE(TvqFileStores::ParseStoreStatement(QStringLiteral("SELECT 1")));
}

// A source that runs something of its own when the writer has read it all.
class TLastReadDevice : public QBuffer
{
  public:
    // The buffer is attached here and not through the base class's constructor, because FData does
    // not exist yet when the base is built. setBuffer() has to come before open(), as QBuffer
    // ignores it on an open device.
    TLastReadDevice(const QByteArray &aData, std::function<void()> aAtEnd)
        : FData(aData), FAtEnd(std::move(aAtEnd))
    {
        setBuffer(&FData);
        open(QIODevice::ReadOnly);
    }

  protected:
    // Passes the data on unchanged and runs the hook on the first read that yields nothing. At
    // that moment the writer has taken in the whole source but has not returned from its Put()
    // yet, which is the gap the tests below need.
    qint64 readData(char *aData, qint64 aMax) override
    {
        const qint64 n = QBuffer::readData(aData, aMax);
        // The hook is taken out of the member before it is called, so further reads at the end, or
        // reads made from within the hook, don't run it a second time.
        if (n == 0 && FAtEnd)
            std::exchange(FAtEnd, nullptr)();
        return n;
    }

  private:
    // The device owns the bytes, because QBuffer keeps just a pointer to the array and the callers
    // pass temporaries.
    QByteArray FData;
    std::function<void()> FAtEnd;
};

// Interleaves two writers without threads: the second writes its file from within the last read of
// the first, so the order is the same in each run. The third writer loses its row in the same way
// and has to report it.
TEST_F(FileStoresTest, TwoWritersOfOneFileLeaveTheLastOnesFileAndAWriterWhoseRowIsGoneFails)
{
    ConnectToTestDatabase();
    TvqFileStores stores(*Side, SystemDBName);
    const QString store = Unique(QStringLiteral("Writers"));
    ASSERT_ENGINE(stores.CreateStore(store));
    const TEngineParams names{{QStringLiteral("Store"), store},
                              {QStringLiteral("Name"), QStringLiteral("f.txt")}};
    // Counts the rows of the file with the given Complete value: 1 for a finished file, 0 for one
    // still being written. COUNT(*) returns a row even when nothing matches, so Rows[0][0] can be
    // read without a check.
    const auto rows = [&](int aComplete) {
        return Side
            ->Query(QStringLiteral(
                        "SELECT COUNT(*) FROM \"SystemDB\".\"StoreFiles\" WHERE \"StoreName\" = :Store "
                        "AND \"Name\" = :Name AND \"Complete\" = :Complete"),
                    {{QStringLiteral("Store"), store},
                     {QStringLiteral("Name"), QStringLiteral("f.txt")},
                     {QStringLiteral("Complete"), aComplete}})
            .Rows[0][0]
            .toInt();
    };

    // A writer that finishes while another is still writing keeps the other's row.
    auto other = SideConnection();
    // The outer writer needs a session of its own, since the inner PutData() works on Side while
    // this Put() is still under way.
    TvqFileStores otherStores(*other, SystemDBName);
    // The order of events is: Put() reads "first" to its end, the hook stores "second" completely,
    // then Put() finishes. The writer that began first is thus the last to finish, and its content
    // must be the one that stays.
    TLastReadDevice first(QByteArray("first"),
                          [&] { ASSERT_ENGINE(stores.PutData(store, QStringLiteral("f.txt"), "second")); });
    ASSERT_ENGINE(otherStores.Put(store, QStringLiteral("f.txt"), first));
    // One finished row and no unfinished one: the later writer replaced the finished file, and
    // neither writer left its own working row behind.
    EXPECT_EQ(rows(1), 1);
    EXPECT_EQ(rows(0), 0);
    EXPECT_EQ(stores.GetData(store, QStringLiteral("f.txt")), QByteArray("first"))
        << "the last to finish wins";

    // A writer whose row was taken away says so.
    TLastReadDevice lost(QByteArray("lost"), [&] {
        // Deletes just the unfinished row, which exists by the time the source is read to its end.
        // The finished "first" has Complete = 1 and stays, so the check after the failed Put()
        // still finds it.
        Side->Exec(QStringLiteral(
                       "DELETE FROM \"SystemDB\".\"StoreFiles\" WHERE \"StoreName\" = :Store AND \"Name\" "
                       "= :Name AND \"Complete\" = 0"),
                   names);
    });
    // Without this error the caller would take the content for stored although no row holds it.
    EXPECT_THROW(otherStores.Put(store, QStringLiteral("f.txt"), lost), Exception);
    EXPECT_EQ(stores.GetData(store, QStringLiteral("f.txt")), QByteArray("first"));
    ASSERT_ENGINE(stores.DropStore(store));
}

TEST_F(FileStoresTest, CurrentStoreChoosesWhatTheCatalogLists)
{
    ConnectToTestDatabase();
    TvqFileStores stores(*Side, SystemDBName);
    // Two stores with different files, so a listing tells by its content which store is current.
    const QString first = Unique(QStringLiteral("StoreA")), second = Unique(QStringLiteral("StoreB"));
    stores.CreateStore(first);
    stores.CreateStore(second);
    stores.PutData(first, QStringLiteral("one.txt"), QByteArray("one"));
    stores.PutData(second, QStringLiteral("two.txt"), QByteArray("second"));
    stores.PutData(second, QStringLiteral("two.txt"), QByteArray("replaced")); // one file, new content

    // The statement goes in as ordinary SQL text with blanks around it, and the answer is the one
    // a successful statement gives.
    EXPECT_EQ(DBObject()->ExecData(QStringLiteral(" SET FILES STORE TO \"%1\" ").arg(second)),
              QStringLiteral("SQL Executed OK"));
    // The 8 is the length of "replaced"; "second" would have given 6. The single entry also shows
    // that writing a name again replaces the file and does not add another.
    EXPECT_EQ(ListedFiles(*DBObject()->Connection()), QStringList{QStringLiteral("two.txt:8")});
    // Side wrote the files itself but has chosen no store, so its catalog view is empty.
    EXPECT_TRUE(ListedFiles(*Side).isEmpty()) << "the current store belongs to its session";
    // A store that doesn't exist is reported in the returned text, not by an exception. The
    // listing that follows shows that the failed switch left the earlier choice in force.
    EXPECT_TRUE(DBObject()
                    ->ExecData(QStringLiteral("SET FILES STORE TO \"NoSuchStore-x\""))
                    .contains(QStringLiteral("does not exist")));
    EXPECT_EQ(ListedFiles(*DBObject()->Connection()), QStringList{QStringLiteral("two.txt:8")});
    EXPECT_EQ(stores.GetData(second, QStringLiteral("two.txt")), QByteArray("replaced"));

    const TEngineResult listed =
        Side->Query(QStringLiteral("SELECT \"Type\" FROM \"Configuration\".\"Stores\" WHERE \"Name\" = :N"),
                    {{QStringLiteral("N"), first}});
    ASSERT_EQ(listed.Rows.size(), 1);
    EXPECT_EQ(listed.Rows[0][0].toString(), QStringLiteral("Local"));
    // A missing file is an error and not an empty result, so a caller can tell it from a file of
    // zero bytes.
    EXPECT_ANY_THROW(stores.GetData(first, QStringLiteral("missing.txt")));
    stores.DropStore(first);
    stores.DropStore(second);
    // Dropping a store must take its file rows along; the count covers both stores, including the
    // one whose file was written twice.
    EXPECT_EQ(
        Side->Query(QStringLiteral(
                        "SELECT COUNT(*) FROM \"SystemDB\".\"StoreFiles\" WHERE \"StoreName\" IN (:A, :B)"),
                    {{QStringLiteral("A"), first}, {QStringLiteral("B"), second}})
            .Rows[0][0]
            .toInt(),
        0);
}

// Sends the file through one remote session and fetches it through another, comparing SHA-256
// sums, so that neither side can answer from what the other session still holds in memory.
TEST_F(FileStoresTest, HundredMegabyteFileFromARemoteSessionComesBackUnchanged)
{
    SKIP_WITHOUT_REMOTE_SERVER();
    ConnectToTestDatabase(); // the system database of the server has its stores then
    DBObject()->Disconnect();
    const QString data = TestDatabase();
    std::unique_ptr<TEngineConnection> writer = RemoteTestConnection(data);

    QTemporaryFile source;
    ASSERT_TRUE(source.open());
    QCryptographicHash sent(QCryptographicHash::Sha256);
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(17);
    // 104857600 + 12345 = 104869945 bytes: 25 full blocks of 4 MiB and a last piece of 12345
    // bytes. The uneven end covers the case where the last piece is shorter than the others.
    const qint64 size = 100LL * 1024 * 1024 + 12345; // not a whole number of pieces
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += block.size()) {
        // fillRange() counts in 32-bit words, hence the division by 4: one block is 1048576 words.
        // The block size must stay a multiple of 4, or its last bytes would not be filled.
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        // The counter moves on by whole blocks and passes the size in the last round, so the piece
        // is cut to what is left. At done = 104857600 that is 12345 bytes.
        const QByteArray piece = block.left(int(std::min<qint64>(block.size(), size - done)));
        // The sum is taken over the pieces as they are written, so it describes the source file
        // and owes nothing to reading it back.
        sent.addData(piece);
        ASSERT_EQ(source.write(piece), piece.size());
    }
    ASSERT_TRUE(source.flush());
    // After the writes the device stands at its end; a writer reading on from there would find
    // nothing.
    ASSERT_TRUE(source.seek(0));

    const QString store = Unique(QStringLiteral("Big"));
    TvqFileStores stores(*writer, SystemDBName);
    stores.CreateStore(store);
    ASSERT_ENGINE(stores.Put(store, QStringLiteral("big.bin"), source));

    std::unique_ptr<TEngineConnection> reader = RemoteTestConnection(data);
    TvqFileStores other(*reader, SystemDBName);
    // The choice of a store belongs to a session, so the reader has to make it before its catalog
    // view lists the file.
    other.SetFilesStore(store);
    EXPECT_EQ(ListedFiles(*reader), QStringList{QStringLiteral("big.bin:%1").arg(size)});
    QTemporaryFile target;
    ASSERT_TRUE(target.open());
    ASSERT_ENGINE(other.GetFile(store, QStringLiteral("big.bin"), target.fileName()));
    // The result is opened anew by its path, so the check covers what GetFile() left there and not
    // the state of the handle that target holds.
    QFile back(target.fileName());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.size(), size);
    QCryptographicHash received(QCryptographicHash::Sha256);
    // addData() on a device reads it to the end in pieces and reports whether it got there, so the
    // large file is not held in memory at once.
    ASSERT_TRUE(received.addData(&back));
    EXPECT_EQ(received.result().toHex(), sent.result().toHex());
    stores.DropStore(store);
}

// Row count and a checksum of the rows of every base table.
QStringList TableSums(TEngineConnection &aConnection, const QString &aDatabase)
{
    QStringList sums;
    // Views are left out because they hold no rows of their own. The order by name lets the lists
    // of two databases be compared entry by entry.
    const TEngineResult tables = aConnection.Query(
        QStringLiteral(
            "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = :D AND TABLE_TYPE = "
            "'BASE TABLE' ORDER BY TABLE_NAME"),
        {{QStringLiteral("D"), aDatabase}});
    for (const auto &row : tables.Rows) {
        const QString table = TEngineConnection::QuoteIdentifier(aDatabase) + u'.' +
                              TEngineConnection::QuoteIdentifier(row[0].toString());
        // The server may return rows in any order when none is asked for, and the sum depends on
        // the order, so the rows are sorted by their first column.
        const TEngineResult rows =
            aConnection.Query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"));
        QCryptographicHash sum(QCryptographicHash::Sha256);
        // Each value ends with a bar, so "ab", "c" (ab|c|) and "a", "bc" (a|bc|) give different
        // sums. NULL goes in as its own mark, which keeps it apart from an empty text that goes in
        // as a lone bar.
        for (const auto &values : rows.Rows)
            for (const QVariant &v : values)
                sum.addData((v.isNull() ? QStringLiteral("<null>") : v.toString() + u'|').toUtf8());
        // An entry reads "table count sum". The count is there for the person reading a failure:
        // it shows at once whether rows are missing or just differ.
        sums << row[0].toString() + u' ' + QString::number(rows.Rows.size()) + u' ' +
                    QString::fromLatin1(sum.result().toHex());
    }
    return sums;
}

TEST_F(FileStoresTest, BackupRestoresIntoAFreshDatabaseWithEqualRowsAndChecksums)
{
    ConnectToTestDatabase();
    // Gives the dump a row with a single quote, a backslash, letters outside ASCII and a CR LF,
    // the characters most easily changed when text is written as SQL and read back.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"Name\", \"Memo\") "
                                            "VALUES ('People', 'It''s \\ here', 'Grüße\r\nline')")));
    const QString name = Unique(QStringLiteral("Backup"));
    // The answers are used in the order the backup asks: first its yes or no question, then the
    // name.
    Responder.Answer(true).Answer(name);
    ASSERT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Done)
        << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    EXPECT_TRUE(LoggedMessages.last().startsWith(QStringLiteral("SectionHeading: DATABASE BACKUP COMPLETE")));
    TvqFileStores stores(*Side, SystemDBName);
    // One backup leaves two files under the chosen name, told apart by the "-SysDB" ending. Both
    // must be there, and both are deleted at the end of the test.
    ASSERT_TRUE(stores.File(QStringLiteral("BackUp"), name + QStringLiteral("-SysDB.EDBBkp")));
    ASSERT_TRUE(stores.File(QStringLiteral("BackUp"), name + QStringLiteral(".EDBBkp")));

    const QString fresh = Unique(QStringLiteral("restored"));
    // The restore goes into a database with a new name, so the original stays untouched and can be
    // compared with it.
    ASSERT_ENGINE(RestoreDatabaseFromStore(ClientLoginOf(*DBObject()), QStringLiteral("BackUp"),
                                           name + QStringLiteral(".EDBBkp"), fresh));
    const QStringList original = TableSums(*Side, TestDatabase());
    // Two empty lists would be equal too, so the comparison below means something only when the
    // original has tables.
    EXPECT_FALSE(original.isEmpty());
    EXPECT_EQ(TableSums(*Side, fresh), original);
    // Triggers don't show in the rows of the tables, so TableSums() would not notice their loss;
    // their number is compared separately.
    EXPECT_EQ(Side->Query(QStringLiteral(
                              "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = :D"),
                          {{QStringLiteral("D"), fresh}})
                  .Rows[0][0],
              Side->Query(QStringLiteral(
                              "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = :D"),
                          {{QStringLiteral("D"), TestDatabase()}})
                  .Rows[0][0]);
    Side->Exec(QStringLiteral("DROP DATABASE ") + TEngineConnection::QuoteIdentifier(fresh));
    stores.Delete(QStringLiteral("BackUp"), name + QStringLiteral(".EDBBkp"));
    stores.Delete(QStringLiteral("BackUp"), name + QStringLiteral("-SysDB.EDBBkp"));
}

TEST_F(FileStoresTest, ARestoreRunsNoClientCommandAndAFailedOneSaysWhatFailed)
{
    ConnectToTestDatabase();
    TvqFileStores stores(*Side, SystemDBName);
    ASSERT_ENGINE(stores.CreateStore(QStringLiteral("BackUp")));
    // The command in the first dump would create this file. Its name is new in each run, so
    // finding it can only mean that the command ran.
    const QString touched = QDir::tempPath() + u'/' + Unique(QStringLiteral("restore-ran-a-command"));
    // The first dump puts a shell escape of the command-line client between two valid statements.
    // The second is plain SQL whose third statement fails after a table and a row were already
    // made, so there is something to take away again.
    const struct
    {
        const char *Name;
        QString Dump;
    } cases[] = {
        {"a shell command", QStringLiteral("CREATE TABLE \"A\" (\"X\" INT);\n\\! touch ") + touched +
                                QStringLiteral("\nCREATE TABLE \"B\" (\"X\" INT);\n")},
        {"a statement that fails half-way",
         QStringLiteral(
             "CREATE TABLE \"A\" (\"X\" INT);\nINSERT INTO \"A\" VALUES (1);\nINSERT INTO \"NoSuchTable\" "
             "VALUES (1);\nCREATE TABLE \"B\" (\"X\" INT);\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(c.Dump.toUtf8());
        // Closing writes the buffered text to disk before PutFile() reads the file by its name.
        // The temporary file itself stays until the object goes out of scope.
        file.close();
        const QString name = Unique(QStringLiteral("Hostile")) + QStringLiteral(".EDBBkp");
        ASSERT_ENGINE(stores.PutFile(QStringLiteral("BackUp"), name, file.fileName()));
        const QString fresh = Unique(QStringLiteral("hostile"));
        // A restore that returns normally is a failure of the test; the error's text is then held
        // against the two accepted forms.
        try {
            RestoreDatabaseFromStore(ClientLoginOf(*DBObject()), QStringLiteral("BackUp"), name, fresh);
            ADD_FAILURE() << "the restore must fail";
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            // Refused before anything ran, or stopped and taken away again.
            const bool refused = message.startsWith(
                QStringLiteral("The restore of \"%1\" into \"%2\" was refused: ").arg(name, fresh));
            // Both forms name the file and the target database. The part-way form must also say
            // that the database was removed, because the user has to know whether something is
            // left to clear up.
            EXPECT_TRUE(refused || (message.startsWith(
                                        QStringLiteral("The restore of \"%1\" into \"%2\" stopped part-way: ")
                                            .arg(name, fresh)) &&
                                    message.contains(QStringLiteral("removed"))))
                << message.toStdString();
        }
        // The error alone does not prove this: a restore could run the command first and fail on a
        // later line.
        EXPECT_FALSE(QFileInfo::exists(touched)) << "the dump's command did not run";
        // Asks the server's own catalog whether the target exists, so the word "removed" in the
        // message is checked against the facts.
        EXPECT_TRUE(
            Side->Query(QStringLiteral("SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = :D"),
                        {{QStringLiteral("D"), fresh}})
                .Rows.isEmpty())
            << "no half-restored database is left";
        stores.Delete(QStringLiteral("BackUp"), name);
    }
}

TEST_F(FileStoresTest, TheSystemDatabasesBackupLeavesTheStoresFilesOutAndClearsWhatAKilledRunLeft)
{
    ConnectToTestDatabase();
    // What a killed run of a program that is gone left behind.
    QProcess gone;
    // Starts a short program just to obtain a process ID that belonged to something real and is
    // free again once the program has ended.
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    // Must be read before waitForFinished(), since QProcess gives 0 once the process is over.
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // The folder name carries the ID of the process that made it. That is how a later run can tell
    // what a dead program left from the folder of one still at work.
    const QString left = QDir::tempPath() + QStringLiteral("/halden-backup-%1-abcdef").arg(gonePid);
    ASSERT_TRUE(QDir().mkpath(left));
    QFile cnf(left + QStringLiteral("/client.cnf"));
    ASSERT_TRUE(cnf.open(QIODevice::WriteOnly));
    cnf.write("[client]\npassword=secret\n");
    cnf.close();

    const QString name = Unique(QStringLiteral("SysOnly")) + QStringLiteral(".EDBBkp");
    // Starting a backup is enough to clear the old folder; the test makes no separate call for it.
    ASSERT_ENGINE(
        BackupDatabaseToStore(ClientLoginOf(*DBObject()), SystemDBName, QStringLiteral("BackUp"), name));
    EXPECT_FALSE(QFileInfo::exists(left)) << "the earlier run's folder is gone";
    TvqFileStores stores(*Side, SystemDBName);
    QByteArray dump;
    ASSERT_ENGINE(dump = stores.GetData(QStringLiteral("BackUp"), name));
    // The dump program writes this line last, so its presence shows that the dump was not cut
    // short.
    EXPECT_TRUE(dump.contains("-- Dump completed")) << dump.left(2000).toStdString();
    // Backups are themselves kept in the system database's store tables. With these tables in the
    // dump, each backup would hold all the earlier ones and grow from run to run.
    EXPECT_FALSE(dump.contains("StoreFileParts")) << "the earlier backups are not in it";
    EXPECT_FALSE(dump.contains("`StoreFiles`"));
    stores.Delete(QStringLiteral("BackUp"), name);
    // Looks for folders with this process's own ID, which a backup has to remove itself when it is
    // done.
    const QStringList workFolders =
        QDir(QDir::tempPath())
            .entryList({QStringLiteral("halden-backup-%1-*").arg(QCoreApplication::applicationPid())},
                       QDir::Dirs);
    EXPECT_TRUE(workFolders.isEmpty()) << "nothing of this run stays behind";
}

TEST_F(FileStoresTest, BackupRefusesUnsafeNamesAndStopsWhenCancelled)
{
    ConnectToTestDatabase();
    // Counts the stored files whose name holds a step to the parent folder or begins like a
    // cancelled backup. The test expects none after its three attempts.
    const auto backupFiles = [this] {
        return Side
            ->Query(
                QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"StoreFiles\" WHERE \"Name\" LIKE '%../%' "
                               "OR \"Name\" LIKE 'CancelledBackup%'"))
            .Rows[0][0]
            .toInt();
    };
    // Agrees to the backup, then gives a name that leads out of the folder. The attempt ends as
    // cancelled, with exactly one message saying that the name cannot be used.
    Responder.Answer(true).Answer(QStringLiteral("../../etc/x"));
    EXPECT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Cancelled);
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message)[0].contains(QStringLiteral("cannot be used")));
    // Cancels at the prompt for the name, after the first question was agreed to.
    Responder.Answer(true).Cancel();
    EXPECT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Cancelled);
    // Declines the first question, so no name is asked for and one prepared answer is enough.
    Responder.Answer(false);
    EXPECT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Cancelled);
    EXPECT_EQ(backupFiles(), 0);
    // Five answers were prepared, two, two and one. None left over means that each attempt asked
    // just as far as expected.
    EXPECT_EQ(Responder.Pending(), 0);
}

TEST_F(FileStoresTest, CsvExportThenImportGivesTheSameRows)
{
    ConnectToTestDatabase();
    // Source and target are made from one template, so their columns match and a difference in the
    // rows can come only from the round trip. OR REPLACE also empties the target between rounds.
    const QString create = QStringLiteral(
        "CREATE OR REPLACE TABLE \"%1\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(100) NULL, \"Memo\" "
        "LONGTEXT NULL, "
        "\"Amount\" DOUBLE NULL, \"Price\" DECIMAL(19,4) NULL, \"Done\" TINYINT(1) NULL, \"Day\" DATE NULL, "
        "\"Stamp\" DATETIME(3) NULL)");
    ASSERT_ENGINE(Side->Exec(create.arg(QStringLiteral("CsvSource"))));
    // Row 1 has both kinds of quotes, a comma and two kinds of line break within fields. Row 2 has
    // NULLs beside an empty text. Row 3 has a backslash, a text that itself begins and ends with
    // quotes, negative numbers and a leap day.
    ASSERT_ENGINE(Side->Exec(QStringLiteral(
        "INSERT INTO \"CsvSource\" VALUES "
        "(1, 'Quote \" and ''single'', comma', 'line one\r\nline two\nthree', 1.5, 12.3400, 1, '2026-12-16', "
        "'2026-12-16 10:11:12.345'),"
        "(2, NULL, '', NULL, NULL, NULL, NULL, NULL),"
        "(3, 'Grüße 日本 \\ back', '\"quoted\"', -0.1, -1.0000, 0, '1999-01-31', '2000-02-29 00:00:00')")));
    const QString store = Unique(QStringLiteral("Csv"));
    TvqFileStores(*Side, SystemDBName).CreateStore(store);
    const QString read = QStringLiteral("SELECT \"ID\", \"Name\", \"Memo\", \"Amount\", \"Price\", \"Done\", "
                                        "\"Day\", \"Stamp\" FROM \"%1\" ORDER BY \"ID\"");

    struct Case
    {
        const char *Name;
        bool Headers;
        QString Fields;
    };
    // The first case names a field that doesn't exist: it passes only if the list is ignored once
    // headers are asked for. The second has no headers, so the list alone decides which column a
    // value belongs to; it mixes quoted and bare names.
    for (const Case &c : {Case{"with headers (field list ignored)", true, QStringLiteral("NoSuchField")},
                          Case{"with a field list", false,
                               QStringLiteral("ID, \"Name\", Memo, Amount, Price, Done, Day, Stamp")}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_ENGINE(Side->Exec(create.arg(QStringLiteral("CsvTarget"))));
        const QString exported =
            DBObject()->ExportToTableToCSV(QStringLiteral("CsvSource"), QStringLiteral("rows.csv"), store,
                                           c.Fields, QStringLiteral("yyyy-mm-dd"), c.Headers);
        // The whole text is compared, with its carriage returns between the parts and the blank
        // after "started". A change of wording in the export breaks this test and possibly callers
        // that read the text.
        EXPECT_EQ(
            exported,
            QStringLiteral("Export Table started \rSQL Executed OK, 3 rows affected.\rProcess Complete"));
        const QString imported =
            DBObject()->ImportToTableFromCSV(QStringLiteral("CsvTarget"), QStringLiteral("rows.csv"), store,
                                             c.Fields, QStringLiteral("yyyy-mm-dd"), c.Headers);
        EXPECT_EQ(
            imported,
            QStringLiteral("Import Table started \rSQL Executed OK, 3 rows affected.\rProcess Complete"));
        // The same SELECT runs on both tables with the columns named and the rows ordered by key,
        // so the results can be compared as they are.
        EXPECT_EQ(Side->Query(read.arg(QStringLiteral("CsvTarget"))).Rows,
                  Side->Query(read.arg(QStringLiteral("CsvSource"))).Rows);
    }
    // The target still holds the three rows of the last round when the file is imported once more,
    // and this import must fail.
    const QString failed =
        DBObject()->ImportToTableFromCSV(QStringLiteral("CsvTarget"), QStringLiteral("rows.csv"), store,
                                         QString(), QStringLiteral("yyyy-mm-dd"), true);
    EXPECT_TRUE(failed.contains(QStringLiteral("\rERROR: "))) << "duplicate keys: " << failed.toStdString();
    // The closing line comes after a failure as well, so a caller has to look for "ERROR: " and
    // cannot take "Process Complete" for success.
    EXPECT_TRUE(failed.endsWith(QStringLiteral("\rProcess Complete")));
    // Still the three rows from before: the failed import neither added rows nor removed the old
    // ones.
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"CsvTarget\"")).Rows[0][0].toInt(), 3)
        << "all or nothing";
    TvqFileStores(*Side, SystemDBName).DropStore(store);
}

TEST_F(FileStoresTest, CsvRoundTripKeepsLongTimesBitsAndCommaNamesAndLeavesGeneratedColumnsOut)
{
    ConnectToTestDatabase();
    // Each column is awkward in its own way: a TIME may exceed a day or be negative, a BIT is not
    // a plain number, "a,b" has the list separator in its name, and "Twice" is computed by the
    // server, which accepts no value for it.
    const QString create = QStringLiteral(
        "CREATE OR REPLACE TABLE \"%1\" (\"ID\" INT PRIMARY KEY, \"Took\" TIME NULL, \"Flag\" BIT(1) NULL, "
        "\"a,b\" VARCHAR(10) NULL, \"Twice\" INT AS (\"ID\" * 2) PERSISTENT)");
    ASSERT_ENGINE(Side->Exec(create.arg(QStringLiteral("CsvOdd"))));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("INSERT INTO \"CsvOdd\" (\"ID\", \"Took\", \"Flag\", \"a,b\") VALUES "
                                  "(1, '25:30:00', 1, 'x'), (2, '-01:15:00', 0, NULL)")));
    const QString store = Unique(QStringLiteral("CsvOdd"));
    TvqFileStores(*Side, SystemDBName).CreateStore(store);
    // The time is compared as text because QTime holds just 00:00 to 23:59:59.999, so neither
    // 25:30:00 nor -01:15:00 fits it. Adding 0 turns the BIT into a number.
    const QString read = QStringLiteral("SELECT \"ID\", CAST(\"Took\" AS CHAR), \"Flag\" + 0, \"a,b\", "
                                        "\"Twice\" FROM \"%1\" ORDER BY \"ID\"");
    for (const bool headers : {true, false}) {
        SCOPED_TRACE(headers ? "with headers" : "with a field list");
        ASSERT_ENGINE(Side->Exec(create.arg(QStringLiteral("CsvOddCopy"))));
        // With headers the list is empty and the export itself has to leave "Twice" out. Without
        // them the list leaves it out, and "a,b" must be quoted there or it would read as two
        // fields.
        const QString fields = headers ? QString() : QStringLiteral("ID, Took, \"Flag\", \"a,b\"");
        EXPECT_EQ(
            DBObject()->ExportToTableToCSV(QStringLiteral("CsvOdd"), QStringLiteral("odd.csv"), store, fields,
                                           QStringLiteral("yyyy-mm-dd"), headers),
            QStringLiteral("Export Table started \rSQL Executed OK, 2 rows affected.\rProcess Complete"));
        const QByteArray file = TvqFileStores(*Side, SystemDBName).GetData(store, QStringLiteral("odd.csv"));
        // Looks into the file too. A time damaged on the way out could otherwise be missed if the
        // import damaged or repaired it in turn.
        EXPECT_TRUE(file.contains("25:30:00") && file.contains("-01:15:00")) << file.toStdString();
        EXPECT_EQ(
            DBObject()->ImportToTableFromCSV(QStringLiteral("CsvOddCopy"), QStringLiteral("odd.csv"), store,
                                             fields, QStringLiteral("yyyy-mm-dd"), headers),
            QStringLiteral("Import Table started \rSQL Executed OK, 2 rows affected.\rProcess Complete"));
        // "Twice" is part of this comparison although it was not in the file: the server computes
        // it anew in the copy, 2 for ID 1 and 4 for ID 2.
        EXPECT_EQ(Side->Query(read.arg(QStringLiteral("CsvOddCopy"))).Rows,
                  Side->Query(read.arg(QStringLiteral("CsvOdd"))).Rows);
    }
    TvqFileStores(*Side, SystemDBName).DropStore(store);
}

TEST_F(FileStoresTest, HostileCsvImportsOrIsRefusedWithItsLineAndNothingWritten)
{
    ConnectToTestDatabase();
    // "ID" is not among the imported fields and so needs its default. The narrow columns are there
    // to be overrun: five characters, a SMALLINT, and a DECIMAL with two decimals.
    const QString create = QStringLiteral("CREATE OR REPLACE TABLE \"CsvHostile\" (\"ID\" INT NOT NULL "
                                          "DEFAULT 0, \"Name\" VARCHAR(5) NOT NULL, "
                                          "\"Qty\" SMALLINT NULL, \"Price\" DECIMAL(5,2) NULL, \"Day\" DATE "
                                          "NULL, \"Done\" TINYINT(1) NOT NULL DEFAULT 1, "
                                          "\"Note\" TEXT NULL)");
    // The files have no header line, so these six names in this order give each position its
    // column. The field numbers in the refusals count along this list from 1.
    const QString fields = QStringLiteral("\"Name\", \"Qty\", \"Price\", \"Day\", \"Done\", \"Note\"");
    const QString store = Unique(QStringLiteral("Hostile"));
    TvqFileStores files(*Side, SystemDBName);
    files.CreateStore(store);
    struct Case
    {
        const char *Name;
        // Kept as bytes and not as text, because several cases are about the encoding itself: a
        // byte order mark, UTF-16, or bytes that are not valid UTF-8.
        QByteArray File;
        QString DateFormat;
        QString Outcome; // the rows as "Name|Qty|Price|Day|Done|Note", or the refusal's text
    };
    // In the first case the byte order mark is skipped, "a,""b" becomes a,"b, 1.5 becomes 1.50 and
    // the empty Done takes its default 1. The UTF-16 literal is given its length, 2 + 4 + 8 + 4 =
    // 18 bytes, since its zero bytes would end a C string. It is split into pieces because \0
    // followed by the digit 2 would be read as one octal escape.
    const Case cases[] = {
        {"quotes, line breaks, BOM and every character",
         "\xEF\xBB\xBF\"a,\"\"b\",1,1.5,2026-12-16,,\"x\r\ny\"\r\nÉ$&\t,,,,0,\"\"",
         QStringLiteral("YYYY-MM-DD"), QStringLiteral("a,\"b|1|1.50|2026-12-16|1|x\r\ny;É$&\t||||0|")},
        {"UTF-16 with its BOM",
         QByteArray("\xFF\xFE"
                    "z\0,\0"
                    "2\0,\0,\0,\0"
                    "1\0,\0",
                    18),
         QStringLiteral("YYYY-MM-DD"), QStringLiteral("z|2|||1|")},
        {"the chosen date format", "d,,,16/12/2026,1,\n", QStringLiteral("DD/MM/YYYY"),
         QStringLiteral("d|||2026-12-16|1|")},
        {"Latin-1 bytes", "ok,,,,1,\ncaf\xE9,,,,1,\n", QStringLiteral("YYYY-MM-DD"),
         QStringLiteral("Line 2, field 1: bytes that are not UTF-8")},
        {"an unclosed quote", "ok,,,,1,\"open\n", QStringLiteral("YYYY-MM-DD"),
         QStringLiteral("Line 1, field 6: a quote that is not closed")},
        {"a wrong count of fields", "ok,,,,1,\nok,,,,1\n", QStringLiteral("YYYY-MM-DD"),
         QStringLiteral("Line 2, field 6: 5 fields where 6 are expected")},
        {"a text too long", "toolong,,,,1,\n", QStringLiteral("YYYY-MM-DD"),
         QStringLiteral("Line 1, field 1 (\"Name\"): 7 characters do not fit the column (varchar(5))")},
        {"a number too large", "ok,40000,,,1,\n", QStringLiteral("YYYY-MM-DD"),
         QStringLiteral("Line 1, field 2 (\"Qty\"): \"40000\" is not a whole number that fits the column "
                        "(smallint(6))")},
        {"too many decimals", "ok,,1.234,,1,\n", QStringLiteral("YYYY-MM-DD"),
         QStringLiteral(
             "Line 1, field 3 (\"Price\"): \"1.234\" is not a number that fits the column (decimal(5,2))")},
        {"a date not in the chosen format", "ok,,,2026-12-16,1,\n", QStringLiteral("DD-MM-YYYY"),
         QStringLiteral("Line 1, field 4 (\"Day\"): \"2026-12-16\" is not a date in the form DD-MM-YYYY")},
        {"no value for a column that needs one", ",,,,1,\n", QStringLiteral("YYYY-MM-DD"),
         QStringLiteral("Line 1, field 1 (\"Name\"): a value is required")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new, empty table for each case, so rows left by an accepted file can't hide that a
        // refused one wrote something.
        ASSERT_ENGINE(Side->Exec(create));
        ASSERT_ENGINE(files.PutData(store, QStringLiteral("in.csv"), c.File));
        const QString result = DBObject()->ImportToTableFromCSV(
            QStringLiteral("CsvHostile"), QStringLiteral("in.csv"), store, fields, c.DateFormat, false);
        // Brings the table into the form of Outcome: cells joined by bars, rows by semicolons.
        // Sorting by day in descending order puts NULL last, so in the first case the dated row
        // comes before the one without a date.
        QStringList rows;
        for (const auto &row :
             Side->Query(QStringLiteral(
                             "SELECT \"Name\", \"Qty\", CAST(\"Price\" AS CHAR), \"Day\", "
                             "\"Done\" + 0, \"Note\" FROM \"CsvHostile\" ORDER BY \"Day\" DESC, \"Name\""))
                 .Rows) {
            QStringList cells;
            // NULL and an empty text both become an empty cell here, so Outcome cannot tell them
            // apart. Dates are written in ISO form whatever format the file used: 16/12/2026 shows
            // as 2026-12-16.
            for (const QVariant &v : row)
                cells << (v.isNull()                       ? QString()
                          : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                           : v.toString());
            rows << cells.join(u'|');
        }
        // The beginning "Line " is what marks an expected refusal, so no row expected from an
        // accepted file may begin with it.
        if (c.Outcome.startsWith(QLatin1String("Line "))) {
            EXPECT_TRUE(result.contains(QStringLiteral("\rERROR: ") + c.Outcome)) << result.toStdString();
            EXPECT_TRUE(rows.isEmpty()) << rows.join(u';').toStdString();
        } else {
            EXPECT_FALSE(result.contains(QStringLiteral("ERROR"))) << result.toStdString();
            EXPECT_EQ(rows.join(u';'), c.Outcome);
        }
    }
    // The fields must be columns of the target.
    const QString wrongField =
        DBObject()->ImportToTableFromCSV(QStringLiteral("CsvHostile"), QStringLiteral("in.csv"), store,
                                         QStringLiteral("\"Nope\""), QString(), false);
    EXPECT_TRUE(wrongField.contains(QStringLiteral("\"Nope\" is not a column of \"CsvHostile\"")))
        << wrongField.toStdString();
    // The file is read on a session of its own: its fault still ends the import, and says so.
    const QString noFile = DBObject()->ImportToTableFromCSV(
        QStringLiteral("CsvHostile"), QStringLiteral("nowhere.csv"), store, fields, QString(), false);
    // The carriage return at the end of the expected text shows that the closing line still
    // follows the error.
    EXPECT_TRUE(
        noFile.contains(QStringLiteral("\rERROR: The store \"%1\" has no file \"nowhere.csv\"\r").arg(store)))
        << noFile.toStdString();
    files.DropStore(store);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// A restore file confined to its target

namespace {

// One restore file with the verdict expected for it.
struct TDumpCase
{
    // Becomes the last part of the test's name, so it must be unique within the list and hold no
    // blanks or punctuation.
    const char *Name;
    const char *Dump; // "main" stands for another database of the server
    // True when the check has to give a reason against the file, false when it has to let it pass.
    bool Refused;
};

class DumpCheck : public ::testing::TestWithParam<TDumpCase>
{
};

} // namespace

// DumpLeavesDatabase() returns the reason for a refusal, and an empty text means that the file
// stays inside. The reason is printed on failure, which shows why a harmless dump was turned away.
TEST_P(DumpCheck, EveryStatementStaysInsideTheTarget)
{
    QByteArray bytes(GetParam().Dump);
    QBuffer dump(&bytes);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    // "fresh" is the target, so a name qualified with it is allowed, as in fresh.a. The list holds
    // the server's other databases that a file may not reach.
    const QString why =
        DumpLeavesDatabase(dump, QStringLiteral("fresh"), {QStringLiteral("main"), QStringLiteral("mysql")});
    EXPECT_EQ(!why.isEmpty(), GetParam().Refused) << why.toStdString();
}

// The accepted cases matter as much as the refused ones. 'it\'s; USE main; ' is one literal in the
// default mode, so nothing in it is a statement. Under NO_BACKSLASH_ESCAPES the literal 'a\' is
// already closed, so the USE after it is real; the check must therefore follow sql_mode through
// the file. Bodies of routines, triggers, views and events are looked into as well, but a database
// named in a comment or a literal there does not count.
INSTANTIATE_TEST_SUITE_P(
    Files, DumpCheck,
    ::testing::Values(
        TDumpCase{"UseAnother", "CREATE TABLE `a` (`x` INT);\nUSE `main`;\nDELETE FROM `t`;\n", true},
        TDumpCase{"QualifiedInsert", "INSERT INTO `main`.`t` VALUES (1);\n", true},
        TDumpCase{"QualifiedInOtherCase", "INSERT INTO MAIN.t VALUES (1);\n", true},
        TDumpCase{"DropAnotherTable", "DROP TABLE IF EXISTS `a`, `main`.`t`;\n", true},
        TDumpCase{"InsertSelectFromAnother",
                  "CREATE TABLE a (x INT);\nINSERT INTO a SELECT x FROM nowhere.t;\n", true},
        TDumpCase{"UserAndGrant", "CREATE USER 'x'@'%' IDENTIFIED BY 'p';\nGRANT ALL ON *.* TO 'x'@'%';\n",
                  true},
        TDumpCase{"ConnectCommand", "connect main\nDROP TABLE t;\n", true},
        TDumpCase{"ShortClientCommand", "\\r main\nDROP TABLE t;\n", true},
        TDumpCase{"ShellCommand", "CREATE TABLE a (x INT);\n\\! touch /tmp/x\nCREATE TABLE b (x INT);\n",
                  true},
        TDumpCase{"ExecuteImmediate", "EXECUTE IMMEDIATE CONCAT('DROP TABLE ma', 'in.t');\n", true},
        TDumpCase{"ModeBuilt", "SET sql_mode = CONCAT('ANSI', '_QUOTES');\n", true},
        TDumpCase{"GlobalSetting", "SET GLOBAL event_scheduler = ON;\n", true},
        TDumpCase{"CharacterSetWithBackslashBytes", "SET NAMES gbk;\n", true},
        TDumpCase{"TriggerFiredByTheRestore",
                  "CREATE TABLE a (x INT);\nDELIMITER ;;\nCREATE TRIGGER t AFTER INSERT ON a FOR EACH ROW "
                  "DELETE FROM main.t;;\nDELIMITER ;\nINSERT INTO a VALUES (1);\n",
                  true},
        TDumpCase{"RowsThroughAView", "CREATE VIEW v AS SELECT * FROM main.t;\nINSERT INTO v VALUES (1);\n",
                  true},
        TDumpCase{"FunctionRunByRows",
                  "CREATE TABLE a (x INT);\nDELIMITER ;;\nCREATE FUNCTION f() RETURNS INT BEGIN DELETE FROM "
                  "main.t; "
                  "RETURN 1; END;;\nDELIMITER ;\nINSERT INTO a VALUES (f());\n",
                  true},
        TDumpCase{"EventReachingAnother",
                  "CREATE EVENT e ON SCHEDULE AT CURRENT_TIMESTAMP DO DELETE FROM main.t;\n", true},
        TDumpCase{"EventRunningText",
                  "CREATE EVENT e ON SCHEDULE AT CURRENT_TIMESTAMP DO EXECUTE IMMEDIATE 'x';\n", true},
        TDumpCase{"TableOfAnotherServer",
                  "CREATE TABLE f (x INT) ENGINE=FEDERATED CONNECTION='mysql://u@h/main/t';\n", true},
        TDumpCase{"ServerFile",
                  "CREATE TABLE a (x TEXT);\nINSERT INTO a VALUES (LOAD_FILE('/etc/passwd'));\n", true},
        TDumpCase{"ModeFollowed",
                  "SET sql_mode = 'NO_BACKSLASH_ESCAPES';\nCREATE TABLE a (x TEXT);\nINSERT INTO a VALUES "
                  "('a\\');\n"
                  "USE main;\n",
                  true},
        TDumpCase{"LiteralHoldsAStatement",
                  "CREATE TABLE a (x TEXT);\nINSERT INTO a VALUES ('x;\nUSE main;\n');\n", false},
        TDumpCase{"EscapedQuoteInTheDefaultMode",
                  "CREATE TABLE a (x TEXT);\nINSERT INTO a VALUES ('it\\'s; USE main; ');\n", false},
        TDumpCase{
            "RoutineBodyNamesAnother",
            "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN\n  -- reads the other\n  SELECT * FROM main.t;\nEND;;\n"
            "DELIMITER ;\n",
            true},
        TDumpCase{
            "RoutineBodyStaysInside",
            "CREATE TABLE a (x TEXT);\nDELIMITER ;;\nCREATE PROCEDURE p() BEGIN\n  -- main.t is not read\n"
            "  SELECT 'main.t', t.x FROM a t;\n  DELETE FROM fresh.a;\nEND;;\nDELIMITER ;\n",
            false},
        TDumpCase{"ProcedureEmptiesAnother",
                  "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN TRUNCATE main.t; END;;\nDELIMITER ;\n", true},
        TDumpCase{
            "ProcedureRunsText",
            "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN EXECUTE IMMEDIATE CONCAT('DELETE FROM ma', 'in.t'); "
            "END;;\nDELIMITER ;\n",
            true},
        TDumpCase{"FunctionReadsAnother",
                  "CREATE FUNCTION f() RETURNS INT RETURN (SELECT COUNT(*) FROM MAIN.t);\n", true},
        TDumpCase{"TriggerWritesAnother",
                  "CREATE TABLE a (x INT);\nDELIMITER ;;\nCREATE TRIGGER t AFTER INSERT ON a FOR EACH ROW "
                  "UPDATE `main`.`t` SET x = 1;;\nDELIMITER ;\n",
                  true},
        TDumpCase{"ViewReadsAnother", "CREATE VIEW v AS SELECT * FROM main.t;\n", true},
        TDumpCase{"ExecutableViewReadsAnother",
                  "/*!50001 CREATE ALGORITHM=UNDEFINED VIEW `v` AS SELECT `x` FROM `main`.`t` */;\n", true},
        TDumpCase{"RowsMadeByAQuery", "CREATE TABLE a (x INT);\nINSERT INTO a SELECT t.x FROM a t;\n", true},
        TDumpCase{"DecimalsAndViewPlaceholders",
                  "CREATE TABLE a (x DECIMAL(9,2) DEFAULT 0.00);\nINSERT INTO a VALUES (1.50),(2.25);\n"
                  "/*!50001 CREATE VIEW `v` AS SELECT\n 1 AS `x` */;\nINSERT INTO a VALUES (3.00);\n",
                  false},
        TDumpCase{"DumpHead",
                  "/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump\n/*!40101 SET "
                  "@OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n/*!40101 SET NAMES utf8mb4 */;\n"
                  "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
                  "/*!50003 SET @saved_sql_mode = @@sql_mode */ ;\n/*!50003 SET sql_mode = "
                  "'ANSI_QUOTES,NO_BACKSLASH_ESCAPES' */ ;\nINSERT INTO \"a\" VALUES ('b\\');\n"
                  "/*!50003 SET sql_mode = @saved_sql_mode */ ;\nINSERT INTO `a` VALUES ('it\\'s');\n"
                  "/*!40101 SET character_set_client = @OLD_CHARACTER_SET_CLIENT */;\n",
                  false}),
    [](const ::testing::TestParamInfo<TDumpCase> &info) { return std::string(info.param.Name); });

// A body the server already holds elsewhere is the program's own and may name the system database;
// the same body changed by a word is not.
TEST(DumpCheckOwnBodies, OnlyTheProgramsOwnBodyMayNameAnotherDatabase)
{
    const QString own = QStringLiteral("BEGIN UPDATE main.t SET x = x + 1; END");
    // Wraps a body in the same function definition each time, so the verdicts differ by the body
    // alone. Returns the reason, empty when the dump is accepted.
    const auto check = [&](const QString &aBody) {
        QByteArray bytes =
            (QStringLiteral("DELIMITER ;;\nCREATE FUNCTION f() RETURNS INT MODIFIES SQL DATA ") + aBody +
             QStringLiteral(";;\nDELIMITER ;\n"))
                .toUtf8();
        QBuffer dump(&bytes);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and can't be
        // used in a lambda that returns a text.
        EXPECT_TRUE(dump.open(QIODevice::ReadOnly));
        return DumpLeavesDatabase(dump, QStringLiteral("fresh"), {QStringLiteral("main")}, {own});
    };
    EXPECT_TRUE(check(own).isEmpty()) << check(own).toStdString();
    EXPECT_FALSE(check(QStringLiteral("BEGIN DELETE FROM main.t; END")).isEmpty());
    // mid(6) cuts off "BEGIN ", so the new body begins with its own DELETE and then goes on
    // exactly like the known one. A comparison of the endings would accept it; the body has to
    // match as a whole.
    EXPECT_FALSE(check(QStringLiteral("BEGIN DELETE FROM main.t; ") + own.mid(6)).isEmpty())
        << "a body that only ends as the program's does";
}

// The utility's restore reads the file first: a hostile one changes nothing anywhere.
TEST_F(FileStoresTest, AFileThatLeavesItsDatabaseIsRefusedWhole)
{
    ConnectToTestDatabase();
    TvqFileStores stores(*Side, SystemDBName);
    ASSERT_ENGINE(stores.CreateStore(QStringLiteral("BackUp")));
    // The table the dump tries to empty. Its single row is the evidence at the end of the test.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"Kept\" (\"ID\" INT PRIMARY KEY)")));
    ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"Kept\" VALUES (1)")));
    const QString main = TEngineConnection::QuoteIdentifier(TestDatabase());
    const QString name = Unique(QStringLiteral("Leaving")) + QStringLiteral(".EDBBkp");
    // The first statement is harmless and the second switches to the test database. Refusing the
    // file only on reaching USE would already have created "A", so the checks below ask for an
    // untouched server.
    ASSERT_ENGINE(stores.PutData(
        QStringLiteral("BackUp"), name,
        (QStringLiteral("CREATE TABLE \"A\" (\"X\" INT);\nUSE %1;\nDELETE FROM \"Kept\";\n").arg(main))
            .toUtf8()));
    const QString fresh = Unique(QStringLiteral("confined"));
    try {
        RestoreDatabaseFromStore(ClientLoginOf(*DBObject()), QStringLiteral("BackUp"), name, fresh);
        ADD_FAILURE() << "the restore must be refused";
    } catch (const std::exception &e) {
        // The text must say "was refused", the form for a file turned away before anything ran,
        // and not the one for a restore that stopped part-way.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("was refused"))) << e.what();
    }
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"Kept\"")).Rows.value(0).value(0).toInt(), 1);
    EXPECT_TRUE(
        Side->Query(QStringLiteral("SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = :D"),
                    {{QStringLiteral("D"), fresh}})
            .Rows.isEmpty())
        << "nothing was made";
    stores.Delete(QStringLiteral("BackUp"), name);
    Side->Exec(QStringLiteral("DROP TABLE \"Kept\""));
}

// A routine's comment lines come back with it.
TEST_F(FileStoresTest, RestoredRoutinesKeepTheirComments)
{
    ConnectToTestDatabase();
    // The comment stands inside the body, between BEGIN and the first statement, where the dump
    // and the client that loads it both have to pass it on.
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("CREATE OR REPLACE PROCEDURE \"Commented\"()\nBEGIN\n  -- the reason "
                                  "it is here\n  SELECT 1;\nEND")));
    TvqFileStores stores(*Side, SystemDBName);
    const QString name = Unique(QStringLiteral("Comments")) + QStringLiteral(".EDBBkp");
    ASSERT_ENGINE(
        BackupDatabaseToStore(ClientLoginOf(*DBObject()), TestDatabase(), QStringLiteral("BackUp"), name));
    const QString fresh = Unique(QStringLiteral("commented"));
    // The last argument names the database the dump is expected to come from. Here it matches; the
    // second restore below names another one and is refused for it.
    ASSERT_ENGINE(RestoreDatabaseFromStore(ClientLoginOf(*DBObject()), QStringLiteral("BackUp"), name, fresh,
                                           TestDatabase()));
    const QString body =
        Side->Query(QStringLiteral("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE "
                                   "ROUTINE_SCHEMA = :D AND ROUTINE_NAME = 'Commented'"),
                    {{QStringLiteral("D"), fresh}})
            .Rows.value(0)
            .value(0)
            .toString();
    // The body is read from the server's catalog of the restored database, so this covers the way
    // out and the way in together.
    EXPECT_TRUE(body.contains(QLatin1String("-- the reason it is here"))) << body.toStdString();
    EXPECT_TRUE(IncompleteRestoreMark(*Side, fresh).isEmpty()) << "a whole restore carries no mark";
    // A dump of another database is not loaded in its place.
    const QString other = Unique(QStringLiteral("otherdb"));
    try {
        // The same file as before, now expected to be a dump of the system database. The error has
        // to name the database it really came from.
        RestoreDatabaseFromStore(ClientLoginOf(*DBObject()), QStringLiteral("BackUp"), name, other,
                                 SystemDBName);
        ADD_FAILURE() << "a dump of another database must be refused";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("is a backup of the database \"%1\"").arg(TestDatabase())))
            << e.what();
    }
    Side->Exec(QStringLiteral("DROP DATABASE ") + TEngineConnection::QuoteIdentifier(fresh));
    Side->Exec(QStringLiteral("DROP PROCEDURE \"Commented\""));
    stores.Delete(QStringLiteral("BackUp"), name);
}

namespace {

// The processes whose command line holds the text, by their IDs.
QList<qint64> ProcessesWith(const QByteArray &aText)
{
    QList<qint64> pids;
    // Each running process has a directory under /proc named by its ID. The other entries there
    // are not numbers and are skipped.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // A process may end between the listing and this line; the file then cannot be opened and
        // the process is simply left out. The arguments are separated by zero bytes, so the text
        // looked for must lie within one argument.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(aText))
            pids << pid;
    }
    return pids;
}

// The names under which the parent hands the store file and the target database to its child. Both
// tests use these constants, so the two sides can't drift apart.
const char *const ChildFileVariable = "HALDEN_TEST_RESTORE_CHILD_FILE";
const char *const ChildDatabaseVariable = "HALDEN_TEST_RESTORE_CHILD_DB";

} // namespace

// The program of the kill scenario below: it restores until its parent kills it. Disabled, so a run
// of the suite never counts it as skipped: the parent asks for it by name.
TEST_F(FileStoresTest, DISABLED_ChildRestoresUntilKilled)
{
    // Someone may run all disabled tests by hand. Without the parent's variables there is nothing
    // to restore, so the test skips itself.
    if (qEnvironmentVariableIsEmpty(ChildFileVariable))
        GTEST_SKIP() << "run only as the program the kill scenario kills";
    ConnectToTestDatabase();
    RestoreDatabaseFromStore(ClientLoginOf(*DBObject()), QStringLiteral("BackUp"),
                             qEnvironmentVariable(ChildFileVariable),
                             qEnvironmentVariable(ChildDatabaseVariable));
}

// The program killed by its ID mid-restore: its client dies with it, the half-restored database
// says it is incomplete and is not opened, and the dump left in the temporary folder is removed.
TEST_F(FileStoresTest, AProgramKilledMidRestoreTakesItsClientAndLeavesTheDatabaseMarked)
{
    // The child is a separate process and connects on its own. With a server private to this
    // process it would not find the dump stored here.
    if (!TestServer().Shared())
        GTEST_SKIP() << "the killed program must reach the same server: needs the shared test server";
    ConnectToTestDatabase();
    TvqFileStores stores(*Side, SystemDBName);
    ASSERT_ENGINE(stores.CreateStore(QStringLiteral("BackUp")));
    // 80 statements of 1000 rows with 200 characters of padding make about 17 MB, meant to keep
    // the restore busy long enough to be killed in the middle.
    QByteArray dump = "CREATE TABLE `Big` (`ID` INT PRIMARY KEY, `Pad` VARCHAR(250));\n";
    const QByteArray pad(200, 'x');
    for (int s = 0; s < 80; ++s) {
        dump += "INSERT INTO `Big` VALUES ";
        // The key is s * 1000 + r, so it runs from 0 to 79999 without a repeat and no insert fails
        // on the primary key before the kill.
        for (int r = 0; r < 1000; ++r)
            dump += (r ? ",(" : "(") + QByteArray::number(s * 1000 + r) + ",'" + pad + "')";
        dump += ";\n";
    }
    const QString name = Unique(QStringLiteral("Killed")) + QStringLiteral(".EDBBkp");
    ASSERT_ENGINE(stores.PutData(QStringLiteral("BackUp"), name, dump));
    // The dashes are replaced, so the name consists of letters, digits and underscores, such as
    // killed_4711_9. The same text is looked for later in the client's command line.
    const QString fresh = Unique(QStringLiteral("killed")).replace(u'-', u'_');

    QProcess program;
    // Starts from this process's own environment, so that the child finds the same shared server
    // and libraries, and adds just the two variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(ChildFileVariable), name);
    env.insert(QLatin1String(ChildDatabaseVariable), fresh);
    program.setProcessEnvironment(env);
    program.setProgram(QCoreApplication::applicationFilePath());
    // The child is this same test program. The filter picks the one test, and the other switch is
    // needed because a disabled test does not run even when it is named.
    program.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=FileStoresTest.DISABLED_ChildRestoresUntilKilled")});
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    // Recognises the restore's client by its target database, which is unique to this run. The
    // child got that name through its environment, so its own command line does not match.
    const QByteArray clientArgument = "--database=" + fresh.toUtf8();
    QList<qint64> clients;
    QElapsedTimer waited;
    waited.start();
    // Looks every 20 ms until the client shows up, for at most a minute, and stops sooner when the
    // child is no longer reported as running.
    while (clients.isEmpty() && waited.elapsed() < 60000 && program.state() == QProcess::Running) {
        QThread::msleep(20);
        clients = ProcessesWith(clientArgument);
    }
    ASSERT_FALSE(clients.isEmpty()) << "the restore's client never started: "
                                    << program.readAllStandardOutput().toStdString();
    // Gives the client time to load some of the rows, so the kill falls into the restore and not
    // before its first statement.
    QThread::msleep(200);
    // Kept now because QProcess forgets the ID when the process ends, and the name of the left
    // folder is built from it.
    const qint64 programID = program.processId();
    // SIGKILL cannot be caught, so no destructor or handler of the child runs. What the checks
    // below find has to work without its help.
    ASSERT_EQ(::kill(pid_t(programID), SIGKILL), 0);
    // Also collects the ended child. Until then its ID would still exist as a zombie process.
    program.waitForFinished();
    waited.restart();
    // The client ends shortly after its parent and not at the same instant, so it gets up to five
    // seconds before the check.
    while (!ProcessesWith(clientArgument).isEmpty() && waited.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(ProcessesWith(clientArgument).isEmpty()) << "the client died with its program";

    EXPECT_FALSE(IncompleteRestoreMark(*Side, fresh).isEmpty()) << "the half-restored database says so";
    // Noted before the clean-up, just to show in a failure message what had been there.
    const QStringList left =
        QDir(QDir::tempPath()).entryList({QStringLiteral("halden-backup-%1-*").arg(programID)}, QDir::Dirs);
    // Called directly here, while the test of the system database's backup reaches the clean-up by
    // starting a backup.
    RemoveLeftBackupFolders();
    EXPECT_TRUE(QDir(QDir::tempPath())
                    .entryList({QStringLiteral("halden-backup-%1-*").arg(programID)}, QDir::Dirs)
                    .isEmpty())
        << "the killed program's dump is removed (" << left.join(u' ').toStdString() << ")";

    // Opening it is refused, and says why.
    DBObject()->Disconnect();
    const TTestServer server = TestServer();
    // Tries to open the half-restored database as the program would. The refusal comes as a
    // message to the user and a connection that stays closed, not as an exception.
    DBObject()->Connect(server.Host, fresh, fresh, server.Password, server.Folder, server.Port,
                        QStringLiteral("Administrator"), QStringLiteral("test-signature"));
    EXPECT_FALSE(DBObject()->Connected());
    const QStringList told = Told(TvqDialogKind::Message);
    // Other messages may be shown on the way, so one of them saying that the database "is not
    // opened" is enough.
    EXPECT_TRUE(std::any_of(told.cbegin(), told.cend(), [](const QString &t) {
        return t.contains(QLatin1String("is not opened"));
    })) << told.join(u'\n').toStdString();
    DBObject()->Disconnect();
    // The marked database outlives the killed child and nothing else here removes it, so the test
    // drops it itself.
    Side->Exec(QStringLiteral("DROP DATABASE ") + TEngineConnection::QuoteIdentifier(fresh));
    stores.Delete(QStringLiteral("BackUp"), name);
}
