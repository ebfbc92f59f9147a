// The server's file stores and what rests on them: a large file in and out unchanged from a remote
// session and listed by another, the current store of a session and its catalog views, backups
// restored into a fresh database, and CSV files exported and imported again.
#include "data/uDB.h"
#include "data/uDBBackup.h"
#include "data/uFileStores.h"
#include "db_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace {

QString Unique(const QString &aPrefix)
{
    static int counter = 0;
    return QStringLiteral("%1-%2-%3").arg(aPrefix).arg(QCoreApplication::applicationPid()).arg(++counter);
}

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
    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

TEST(FileStoreNames, ValidFileNames)
{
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
    const auto files =
        TvqFileStores::ParseStoreStatement(QStringLiteral(" SET FILES STORE TO \"Up\"\"loads\" "));
    ASSERT_TRUE(files);
    EXPECT_EQ(files->Store, QStringLiteral("Up\"loads"));
    EXPECT_FALSE(files->Updates);
    const auto updates =
        TvqFileStores::ParseStoreStatement(QStringLiteral("set updates store to ServerDownloads;"));
    ASSERT_TRUE(updates);
    EXPECT_EQ(updates->Store, QStringLiteral("ServerDownloads"));
    EXPECT_TRUE(updates->Updates);
    EXPECT_FALSE(TvqFileStores::ParseStoreStatement(QStringLiteral("SET FILES STORE TO x; DROP TABLE t")));
    EXPECT_FALSE(TvqFileStores::ParseStoreStatement(QStringLiteral("SELECT 1")));
}

TEST_F(FileStoresTest, CurrentStoreChoosesWhatTheCatalogLists)
{
    ConnectToTestDatabase();
    TvqFileStores stores(*Side, SystemDBName);
    const QString first = Unique(QStringLiteral("StoreA")), second = Unique(QStringLiteral("StoreB"));
    stores.CreateStore(first);
    stores.CreateStore(second);
    stores.PutData(first, QStringLiteral("one.txt"), QByteArray("one"));
    stores.PutData(second, QStringLiteral("two.txt"), QByteArray("second"));
    stores.PutData(second, QStringLiteral("two.txt"), QByteArray("replaced")); // one file, new content

    EXPECT_EQ(DBObject()->ExecData(QStringLiteral(" SET FILES STORE TO \"%1\" ").arg(second)),
              QStringLiteral("SQL Executed OK"));
    EXPECT_EQ(ListedFiles(*DBObject()->Connection()), QStringList{QStringLiteral("two.txt:8")});
    EXPECT_TRUE(ListedFiles(*Side).isEmpty()) << "the current store belongs to its session";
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
    EXPECT_ANY_THROW(stores.GetData(first, QStringLiteral("missing.txt")));
    stores.DropStore(first);
    stores.DropStore(second);
    EXPECT_EQ(
        Side->Query(QStringLiteral(
                        "SELECT COUNT(*) FROM \"SystemDB\".\"StoreFiles\" WHERE \"StoreName\" IN (:A, :B)"),
                    {{QStringLiteral("A"), first}, {QStringLiteral("B"), second}})
            .Rows[0][0]
            .toInt(),
        0);
}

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
    QRandomGenerator random(17);
    const qint64 size = 100LL * 1024 * 1024 + 12345; // not a whole number of pieces
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += block.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const QByteArray piece = block.left(int(std::min<qint64>(block.size(), size - done)));
        sent.addData(piece);
        ASSERT_EQ(source.write(piece), piece.size());
    }
    ASSERT_TRUE(source.flush());
    ASSERT_TRUE(source.seek(0));

    const QString store = Unique(QStringLiteral("Big"));
    TvqFileStores stores(*writer, SystemDBName);
    stores.CreateStore(store);
    ASSERT_ENGINE(stores.Put(store, QStringLiteral("big.bin"), source));

    std::unique_ptr<TEngineConnection> reader = RemoteTestConnection(data);
    TvqFileStores other(*reader, SystemDBName);
    other.SetFilesStore(store);
    EXPECT_EQ(ListedFiles(*reader), QStringList{QStringLiteral("big.bin:%1").arg(size)});
    QTemporaryFile target;
    ASSERT_TRUE(target.open());
    ASSERT_ENGINE(other.GetFile(store, QStringLiteral("big.bin"), target.fileName()));
    QFile back(target.fileName());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.size(), size);
    QCryptographicHash received(QCryptographicHash::Sha256);
    ASSERT_TRUE(received.addData(&back));
    EXPECT_EQ(received.result().toHex(), sent.result().toHex());
    stores.DropStore(store);
}

// Row count and a checksum of the rows of every base table.
QStringList TableSums(TEngineConnection &aConnection, const QString &aDatabase)
{
    QStringList sums;
    const TEngineResult tables = aConnection.Query(
        QStringLiteral(
            "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = :D AND TABLE_TYPE = "
            "'BASE TABLE' ORDER BY TABLE_NAME"),
        {{QStringLiteral("D"), aDatabase}});
    for (const auto &row : tables.Rows) {
        const QString table = TEngineConnection::QuoteIdentifier(aDatabase) + u'.' +
                              TEngineConnection::QuoteIdentifier(row[0].toString());
        const TEngineResult rows =
            aConnection.Query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"));
        QCryptographicHash sum(QCryptographicHash::Sha256);
        for (const auto &values : rows.Rows)
            for (const QVariant &v : values)
                sum.addData((v.isNull() ? QStringLiteral("<null>") : v.toString() + u'|').toUtf8());
        sums << row[0].toString() + u' ' + QString::number(rows.Rows.size()) + u' ' +
                    QString::fromLatin1(sum.result().toHex());
    }
    return sums;
}

TEST_F(FileStoresTest, BackupRestoresIntoAFreshDatabaseWithEqualRowsAndChecksums)
{
    ConnectToTestDatabase();
    ASSERT_ENGINE(Side->Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"Name\", \"Memo\") "
                                            "VALUES ('People', 'It''s \\ here', 'Grüße\r\nline')")));
    const QString name = Unique(QStringLiteral("Backup"));
    Responder.Answer(true).Answer(name);
    ASSERT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Done)
        << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    EXPECT_TRUE(LoggedMessages.last().startsWith(QStringLiteral("SectionHeading: DATABASE BACKUP COMPLETE")));
    TvqFileStores stores(*Side, SystemDBName);
    ASSERT_TRUE(stores.File(QStringLiteral("BackUp"), name + QStringLiteral("-SysDB.EDBBkp")));
    ASSERT_TRUE(stores.File(QStringLiteral("BackUp"), name + QStringLiteral(".EDBBkp")));

    const QString fresh = Unique(QStringLiteral("restored"));
    ASSERT_ENGINE(RestoreDatabaseFromStore(ClientLoginOf(*DBObject()), QStringLiteral("BackUp"),
                                           name + QStringLiteral(".EDBBkp"), fresh));
    const QStringList original = TableSums(*Side, TestDatabase());
    EXPECT_FALSE(original.isEmpty());
    EXPECT_EQ(TableSums(*Side, fresh), original);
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

TEST_F(FileStoresTest, BackupRefusesUnsafeNamesAndStopsWhenCancelled)
{
    ConnectToTestDatabase();
    const auto backupFiles = [this] {
        return Side
            ->Query(
                QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"StoreFiles\" WHERE \"Name\" LIKE '%../%' "
                               "OR \"Name\" LIKE 'CancelledBackup%'"))
            .Rows[0][0]
            .toInt();
    };
    Responder.Answer(true).Answer(QStringLiteral("../../etc/x"));
    EXPECT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Cancelled);
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message)[0].contains(QStringLiteral("cannot be used")));
    Responder.Answer(true).Cancel();
    EXPECT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Cancelled);
    Responder.Answer(false);
    EXPECT_EQ(DBObject()->BackupDatabase(), TvqTaskState::Cancelled);
    EXPECT_EQ(backupFiles(), 0);
    EXPECT_EQ(Responder.Pending(), 0);
}

TEST_F(FileStoresTest, CsvExportThenImportGivesTheSameRows)
{
    ConnectToTestDatabase();
    const QString create = QStringLiteral(
        "CREATE OR REPLACE TABLE \"%1\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(100) NULL, \"Memo\" "
        "LONGTEXT NULL, "
        "\"Amount\" DOUBLE NULL, \"Price\" DECIMAL(19,4) NULL, \"Done\" TINYINT(1) NULL, \"Day\" DATE NULL, "
        "\"Stamp\" DATETIME(3) NULL)");
    ASSERT_ENGINE(Side->Exec(create.arg(QStringLiteral("CsvSource"))));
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
    for (const Case &c : {Case{"with headers (field list ignored)", true, QStringLiteral("NoSuchField")},
                          Case{"with a field list", false,
                               QStringLiteral("ID, \"Name\", Memo, Amount, Price, Done, Day, Stamp")}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_ENGINE(Side->Exec(create.arg(QStringLiteral("CsvTarget"))));
        const QString exported =
            DBObject()->ExportToTableToCSV(QStringLiteral("CsvSource"), QStringLiteral("rows.csv"), store,
                                           c.Fields, QStringLiteral("yyyy-mm-dd"), c.Headers);
        EXPECT_EQ(
            exported,
            QStringLiteral("Export Table started \rSQL Executed OK, 3 rows affected.\rProcess Complete"));
        const QString imported =
            DBObject()->ImportToTableFromCSV(QStringLiteral("CsvTarget"), QStringLiteral("rows.csv"), store,
                                             c.Fields, QStringLiteral("yyyy-mm-dd"), c.Headers);
        EXPECT_EQ(
            imported,
            QStringLiteral("Import Table started \rSQL Executed OK, 3 rows affected.\rProcess Complete"));
        EXPECT_EQ(Side->Query(read.arg(QStringLiteral("CsvTarget"))).Rows,
                  Side->Query(read.arg(QStringLiteral("CsvSource"))).Rows);
    }
    const QString failed =
        DBObject()->ImportToTableFromCSV(QStringLiteral("CsvTarget"), QStringLiteral("rows.csv"), store,
                                         QString(), QStringLiteral("yyyy-mm-dd"), true);
    EXPECT_TRUE(failed.contains(QStringLiteral("\rERROR: "))) << "duplicate keys: " << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(QStringLiteral("\rProcess Complete")));
    EXPECT_EQ(Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"CsvTarget\"")).Rows[0][0].toInt(), 3)
        << "all or nothing";
    TvqFileStores(*Side, SystemDBName).DropStore(store);
}

} // namespace
