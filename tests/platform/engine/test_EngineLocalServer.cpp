// The private server of a database folder: first use, reuse, wrong password, crash and restart, a new
// folder prepared before it is put in place, an early start, and that no server outlives the last
// program using it.
#include "platform/engine/EngineLocalServer.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

// Holds an accented letter and both kinds of quote, so every connection made with it also
// exercises encoding and quoting of the password.
const QString Password = QStringLiteral("Sécret'\"pw");

// Gives each test its own temporary folder. The database folder inside it does not exist yet, so a
// test's first successful connection is also the first use that creates the server files.
class LocalServer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // buffer, and the final name is read back from it.
        QByteArray templ = "/tmp/halden-local-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        Folder = QString::fromLocal8Bit(templ);
        Options = {Folder + QStringLiteral("/Database"),
                   Password,
                   {QStringLiteral("Data"), QStringLiteral("SystemDB")}};
    }
    void TearDown() override
    {
        // The order matters: this program first gives up its hold on the server, then waits up to
        // 30 seconds for it to stop, and only then deletes the files the server was using. The
        // connections are locals of the test bodies, so they are already closed here.
        TLocalServer::Release(Options.DatabaseFolder);
        EXPECT_TRUE(TLocalServer::WaitStopped(Options.DatabaseFolder, 30000)) << "server left running";
        QDir(Folder).removeRecursively();
    }

    // Runs this test program again as a second program that connects to the folder.
    QProcess *StartClient(bool waitUntilKilled)
    {
        // Owner deletes the process object together with the fixture, so callers must not delete
        // the pointer they get.
        auto *p = new QProcess(&Owner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HALDEN_CLIENT_FOLDER", Options.DatabaseFolder);
        env.insert("HALDEN_CLIENT_WAIT", waitUntilKilled ? "1" : "0");
        p->setProcessEnvironment(env);
        // The client is a disabled test, so ordinary runs skip it; it takes both the flag and the
        // exact filter to run it alone. start() does not wait for the client, so the caller has to
        // wait for its exit or its output.
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=LocalServerClient.DISABLED_Connect"});
        return p;
    }

    QString Folder;
    TLocalServerOptions Options;
    QObject Owner;
};

std::unique_ptr<TEngineConnection> Connect(const TLocalServerOptions &options, const QString &db = "Data")
{
    return TEngineConnection::ConnectLocal(options, db);
}

} // namespace

// The second program of the tests below: connects, reports the server's process ID, and either ends or
// waits to be killed.
TEST(LocalServerClient, DISABLED_Connect)
{
    const QString folder = qEnvironmentVariable("HALDEN_CLIENT_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    std::unique_ptr<TEngineConnection> c;
    // The password needs no passing over, since both programs are the same executable with the
    // same constant.
    ASSERT_ENGINE(c = Connect({folder, Password, {"Data"}}));
    // std::endl flushes the pipe. Without that, the parent could not read the line while this
    // program is still sleeping.
    std::cout << "SERVER " << TLocalServer::ServerProcessID(folder) << std::endl;
    // The connection stays open during the sleep, so a kill hits a program that is still using the
    // server. If nobody kills it, it ends normally after 60 seconds.
    if (qEnvironmentVariable("HALDEN_CLIENT_WAIT") == "1")
        QThread::sleep(60);
}

TEST_F(LocalServer, FirstUseCreatesServerUserAndDatabasesThenIsReused)
{
    std::unique_ptr<TEngineConnection> a, b;
    ASSERT_ENGINE(a = Connect(Options));
    EXPECT_TRUE(a->IsLocal());
    EXPECT_TRUE(TLocalServer::IsRunning(Options.DatabaseFolder));
    EXPECT_TRUE(QFileInfo::exists(Options.DatabaseFolder + "/mariadb/mysql"));
    EXPECT_FALSE(QFileInfo::exists(Options.DatabaseFolder + "/install.sql")); // no password hash left behind
    TEngineResult r;
    ASSERT_ENGINE(
        r = a->Query("SELECT SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                     "WHERE SCHEMA_NAME IN ('Data', 'SystemDB') ORDER BY 1"));
    // Fatal on a mismatch, because the next line indexes the rows. ORDER BY 1 puts Data before
    // SystemDB, so row 0 is Data.
    ASSERT_EQ(r.Rows.size(), 2);
    EXPECT_EQ(r.Rows[0][1].toString(), "utf8mb4");
    ASSERT_ENGINE(
        r = a->Query(
            "SELECT CURRENT_USER(), @@skip_networking, @@GLOBAL.sql_mode, @@lower_case_table_names"));
    EXPECT_EQ(r.Rows[0][0].toString(), "Administrator@localhost");
    // With networking skipped the server accepts no TCP connections, only local ones through its
    // socket.
    EXPECT_EQ(r.Rows[0][1].toInt(), 1);
    // ANSI_QUOTES makes double quotes delimit identifiers; statements such as CREATE TABLE
    // "Data"."Ready" further down depend on it.
    EXPECT_TRUE(r.Rows[0][2].toString().contains("ANSI_QUOTES"));
    EXPECT_EQ(r.Rows[0][3].toInt(), 0);
    ASSERT_ENGINE(r = a->Query("SHOW GRANTS"));
    EXPECT_TRUE(r.Rows[0][0].toString().contains("ALL PRIVILEGES ON *.*"));
    EXPECT_TRUE(r.Rows[0][0].toString().contains("WITH GRANT OPTION"));
    // Statements reach no file outside the server's own folder for them.
    ASSERT_ENGINE(r = a->Query("SELECT @@secure_file_priv, LOAD_FILE(" +
                               TEngineConnection::QuoteString(Options.DatabaseFolder + "/mariadb.cnf") +
                               ")"));
    EXPECT_TRUE(r.Rows[0][0].toString().startsWith(Options.DatabaseFolder + "/server-files"));
    // LOAD_FILE answers NULL rather than an error for a file it may not read, whereas INTO OUTFILE
    // below fails with an error, hence the two kinds of check.
    EXPECT_TRUE(r.Rows[0][1].isNull());
    const QString outside = Options.DatabaseFolder + "/written-by-a-statement";
    EXPECT_THROW(a->Exec("SELECT 1 INTO OUTFILE " + TEngineConnection::QuoteString(outside)), EEngineError);
    EXPECT_FALSE(QFileInfo::exists(outside));

    const qint64 pid = TLocalServer::ServerProcessID(Options.DatabaseFolder);
    ASSERT_ENGINE(b = Connect(Options, "SystemDB"));
    EXPECT_EQ(TLocalServer::ServerProcessID(Options.DatabaseFolder), pid);
    // The same process ID with different connection IDs shows one server carrying two separate
    // sessions.
    EXPECT_NE(a->ConnectionID(), b->ConnectionID());

    // A second program on the same folder shares the server and leaves it running for us.
    QProcess *client = StartClient(false);
    ASSERT_TRUE(client->waitForFinished(60000));
    EXPECT_EQ(client->exitCode(), 0) << client->readAllStandardError().toStdString();
    EXPECT_TRUE(client->readAllStandardOutput().contains("SERVER " + QByteArray::number(pid)));
    // The client has exited by now, so a successful ping shows that its leaving did not stop the
    // server under the connection still open here.
    EXPECT_TRUE(a->Ping());
}

TEST_F(LocalServer, StartingOnExistingFolderIsQuick)
{
    ASSERT_ENGINE(Connect(Options));
    // Without a full stop here, the first time measured below would be that of joining a running
    // server.
    TLocalServer::Release(Options.DatabaseFolder);
    ASSERT_TRUE(TLocalServer::WaitStopped(Options.DatabaseFolder, 30000));

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = Connect(Options));
    // restart() returns the elapsed time and sets the timer back to zero, so the second figure
    // covers only the second connection. Both are printed without being compared to a limit.
    const qint64 startMs = timer.restart();
    std::unique_ptr<TEngineConnection> d;
    ASSERT_ENGINE(d = Connect(Options));
    const qint64 reuseMs = timer.elapsed();
    std::cout << "[ TIMING   ] start of a stopped server on an existing folder: " << startMs
              << " ms; connecting to the running server: " << reuseMs << " ms" << std::endl;
}

TEST_F(LocalServer, WrongPasswordIsRefusedAndCreatesNothing)
{
    // The folder must first be created with the right password, or the wrong one would simply
    // become the password of a new server.
    ASSERT_ENGINE(Connect(Options));
    TLocalServerOptions wrong = Options;
    wrong.Password = "not the password";
    // A database name found nowhere else, so its absence later shows that the refused logon
    // created nothing.
    wrong.Databases = {"Other"};
    try {
        Connect(wrong, QString());
        FAIL() << "logged on with a wrong password";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.ErrorClass(), TEngineErrorClass::AccessDenied) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("Access denied for user 'Administrator'"))
            << e.Message().toStdString();
    }
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = Connect(Options));
    TEngineResult r;
    ASSERT_ENGINE(r = c->Query("SHOW DATABASES LIKE 'Other'"));
    EXPECT_TRUE(r.Rows.isEmpty());
}

TEST_F(LocalServer, CrashedServerIsReportedAndRestartedOnNextConnect)
{
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = Connect(Options));
    const qint64 pid = TLocalServer::ServerProcessID(Options.DatabaseFolder);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    // Signal 0 delivers nothing and only tests whether the process exists. The loop waits at most
    // 500 times 10 ms, or 5 seconds.
    for (int i = 0; i < 500 && ::kill(pid_t(pid), 0) == 0; ++i)
        QThread::msleep(10);

    EXPECT_ENGINE_ERROR(TEngineErrorClass::LostConnection, c->Query("SELECT 1"));
    EXPECT_FALSE(c->IsConnected());
    EXPECT_ENGINE_ERROR(TEngineErrorClass::LostConnection,
                        c->Query("SELECT 1")); // stays lost, no silent reconnect

    ASSERT_ENGINE(c = Connect(Options));
    EXPECT_NE(TLocalServer::ServerProcessID(Options.DatabaseFolder), pid);
    TEngineResult r;
    ASSERT_ENGINE(r = c->Query("SELECT 1"));
    EXPECT_EQ(r.Rows[0][0].toInt(), 1);
}

TEST_F(LocalServer, LastProgramEndingStopsTheServerEvenWhenKilled)
{
    // Started by another program that ends normally.
    QProcess *client = StartClient(false);
    ASSERT_TRUE(client->waitForFinished(60000));
    ASSERT_EQ(client->exitCode(), 0) << client->readAllStandardOutput().toStdString();
    // No Release is needed before this wait, since this program has not connected to the folder
    // itself.
    EXPECT_TRUE(TLocalServer::WaitStopped(Options.DatabaseFolder, 20000));

    // Started by another program that is killed while connected.
    client = StartClient(true);
    QByteArray out;
    // Output may arrive in pieces, so it is collected until the marker is complete, for at most
    // 600 waits of 100 ms, or about 60 seconds.
    for (int i = 0; i < 600 && !out.contains("SERVER "); ++i) {
        client->waitForReadyRead(100);
        out += client->readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("SERVER ")) << out.toStdString();
    EXPECT_TRUE(TLocalServer::IsRunning(Options.DatabaseFolder));
    // On Unix this sends SIGKILL, so the client runs no cleanup; the server has to stop without
    // being told by it.
    client->kill();
    client->waitForFinished(10000);
    EXPECT_TRUE(TLocalServer::WaitStopped(Options.DatabaseFolder, 20000));
}

TEST_F(LocalServer, ServerWithoutSupervisorIsAdopted)
{
    ASSERT_ENGINE(Connect(Options));
    const qint64 pid = TLocalServer::ServerProcessID(Options.DatabaseFolder);
    // Find and kill the supervising script; the server goes on without it.
    const QString script = TLocalServer::PathsFor(Options.DatabaseFolder).Watchdog;
    bool killed = false;
    // Process folders in /proc have numeric names; others, such as "self", convert to 0 and are
    // skipped. A process matches when its command line contains the script's path, and killed
    // stays true once one kill has succeeded.
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile f("/proc/" + entry + "/cmdline");
        if (entry.toLongLong() > 0 && f.open(QIODevice::ReadOnly) &&
            f.readAll().contains(script.toLocal8Bit()))
            killed = ::kill(pid_t(entry.toLongLong()), SIGKILL) == 0 || killed;
    }
    ASSERT_TRUE(killed);
    for (int i = 0; i < 500 && TLocalServer::IsRunning(Options.DatabaseFolder); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(TLocalServer::IsRunning(Options.DatabaseFolder)); // listening, but unsupervised

    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = TEngineConnection::ConnectLocal(Options, "Data"));
    EXPECT_TRUE(TLocalServer::IsRunning(Options.DatabaseFolder));
    EXPECT_EQ(TLocalServer::ServerProcessID(Options.DatabaseFolder), pid); // the same server, adopted
    // TearDown checks that the adopting supervisor stops it.
}

TEST_F(LocalServer, LongFolderPathGetsShortSocket)
{
    // The two 60-character parts bring the folder path to 155 characters, too long to hold a
    // socket.
    Options.DatabaseFolder = Folder + "/" + QString(60, u'a') + "/" + QString(60, u'b') + "/Database";
    const TLocalServer::TPaths paths = TLocalServer::PathsFor(Options.DatabaseFolder);
    // A Unix socket address on Linux has 108 bytes for the path, which leaves 107 beside the
    // closing zero byte.
    EXPECT_LE(paths.Socket.toLocal8Bit().size(), 107);
    EXPECT_FALSE(paths.Socket.startsWith(Folder));
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = Connect(Options));
    EXPECT_TRUE(c->Ping());
}

TEST_F(LocalServer, NewFolderIsPreparedBeforeItIsInPlaceAndARefusedOneLeavesNothing)
{
    const TLocalServer::TPaths paths = TLocalServer::PathsFor(Options.DatabaseFolder);
    int prepared = 0, waits = 0;
    TLocalServerOptions refused = Options;
    refused.PrepareNewFolder = [&](TEngineConnection &c) {
        ++prepared;
        // Leaves a real table behind before failing, so the checks below cover a folder that was
        // already partly filled.
        c.Exec("CREATE TABLE \"Data\".\"Half\" (\"ID\" INT PRIMARY KEY)");
        throw std::runtime_error("the schema failed half-way");
    };
    try {
        Connect(refused);
        // Reaching this line means Connect swallowed the exception; the handler below expects the
        // callback's own exception with its text unchanged.
        FAIL() << "a refused folder was taken into use";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "the schema failed half-way");
    }
    EXPECT_EQ(prepared, 1);
    // Neither the final data folder nor the ".new" one may remain, so that the next attempt starts
    // as a first use.
    EXPECT_FALSE(QFileInfo::exists(paths.DataDir));
    EXPECT_FALSE(QFileInfo::exists(paths.DataDir + ".new"));
    EXPECT_FALSE(QFileInfo::exists(paths.Socket + ".new"));
    EXPECT_FALSE(TLocalServer::IsRunning(Options.DatabaseFolder));
    EXPECT_FALSE(TLocalServer::Prestart(Options.DatabaseFolder)); // still no server files to start

    TLocalServerOptions good = Options;
    good.PrepareNewFolder = [&](TEngineConnection &c) {
        ++prepared;
        c.Exec("CREATE TABLE \"Data\".\"Ready\" (\"ID\" INT PRIMARY KEY)");
        c.Exec("INSERT INTO \"Data\".\"Ready\" VALUES (7)");
    };
    good.WhileWaiting = [&] { ++waits; };
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = Connect(good));
    // One call from the refused attempt and one from this one; the counter is shared by both
    // callbacks.
    EXPECT_EQ(prepared, 2);
    EXPECT_GT(waits, 0);
    TEngineResult r;
    ASSERT_ENGINE(r = c->Query("SELECT \"ID\" FROM \"Data\".\"Ready\""));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toInt(), 7);
    // The table from the refused attempt must be missing, which shows that the second attempt did
    // not build on its remains.
    ASSERT_ENGINE(r = c->Query("SHOW TABLES FROM \"Data\" LIKE 'Half'"));
    EXPECT_TRUE(r.Rows.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(paths.Folder + "/mariadb.new.pid"));

    // An existing folder is never prepared again; started early, the next connection waits for it.
    c.reset();
    TLocalServer::Release(Options.DatabaseFolder);
    ASSERT_TRUE(TLocalServer::WaitStopped(Options.DatabaseFolder, 30000));
    // Returns true now that server files exist, unlike the same call after the refused attempt.
    EXPECT_TRUE(TLocalServer::Prestart(Options.DatabaseFolder));
    ASSERT_ENGINE(c = Connect(good));
    // The options still carry the callback, so an unchanged count shows that it is skipped for an
    // existing folder.
    EXPECT_EQ(prepared, 2);
    ASSERT_ENGINE(r = c->Query("SELECT COUNT(*) FROM \"Data\".\"Ready\""));
    EXPECT_EQ(r.Rows[0][0].toInt(), 1);
}
