/*
 * Provides the tests with database servers, connections and throwaway databases. TestServer and
 * TestConnection use the remote server described by environment variables when it is available,
 * and otherwise a private local one. The private server and the TLS server are function-local
 * statics: each starts on first use and is stopped, with its folder removed, when the program
 * ends. Databases made through CreateTestDatabase are recorded by name and dropped from the remote
 * server at exit. The rest is a lock between programs sharing that server, and helpers that turn
 * engine exceptions into test results.
 */
#include "tests/support/ServerFixture.h"
#include "platform/engine/EngineLocalServer.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Removes the private server and its folder when the test program ends.
class TPrivateServer
{
  public:
    TLocalServerOptions Options;

    TPrivateServer()
    {
        // Short and in /tmp, so the socket lives in the folder itself.
        QByteArray templ = "/tmp/halden-test-XXXXXX";
        // mkdtemp creates the folder for this user alone and writes its final name over the X's in
        // the buffer, which is why templ is read only afterwards.
        if (!mkdtemp(templ.data()))
            throw EEngineError(TEngineErrorClass::Other,
                               QStringLiteral("Cannot create a test server folder"));
        Options.DatabaseFolder = QString::fromLocal8Bit(templ);
        Options.Password = QStringLiteral("test-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        try {
            TLocalServer::Acquire(Options);
        } catch (...) {
            // A constructor that throws gets no destructor call, so the cleanup has to be done
            // here before the error goes on.
            TLocalServer::Release(Options.DatabaseFolder);
            QDir(Options.DatabaseFolder).removeRecursively();
            throw;
        }
    }
    ~TPrivateServer()
    {
        TLocalServer::Release(Options.DatabaseFolder);
        // Waits up to 30 seconds so that the folder is not deleted under a server that is still
        // shutting down.
        TLocalServer::WaitStopped(Options.DatabaseFolder, 30000);
        QDir(Options.DatabaseFolder).removeRecursively();
    }
};

TPrivateServer &PrivateServer()
{
    // Built on the first call, so a run that uses only the remote server never starts it. If the
    // constructor throws, the next call tries again.
    static TPrivateServer server;
    return server;
}

// Runs openssl with the arguments in the folder; raises with its output when it fails.
void RunOpenSsl(const QString &aFolder, const QStringList &aArguments)
{
    QProcess p;
    p.setWorkingDirectory(aFolder);
    // openssl reports errors on stderr; merging the channels lets readAll put them in the
    // exception text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), aArguments);
    // waitForFinished is also false when openssl cannot be started, and the exit code means
    // something only after a normal exit.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw EEngineError(TEngineErrorClass::Other,
                           QStringLiteral("openssl %1 failed: %2")
                               .arg(aArguments.join(u' '), QString::fromLocal8Bit(p.readAll())));
}

// An authority (its certificate and key) by that name, in the folder.
void MakeAuthority(const QString &aFolder, const QString &aName)
{
    // The certificate is self-signed and lasts two days. With -nodes the key is stored without a
    // passphrase, so openssl never stops to ask for one.
    RunOpenSsl(aFolder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                         QStringLiteral("-keyout"), aName + QStringLiteral(".key"), QStringLiteral("-out"),
                         aName + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=Halden test ") + aName});
}

class TTlsServer
{
  public:
    TTlsTestServer Server;

    TTlsServer()
    {
        QByteArray templ = "/tmp/halden-tls-XXXXXX";
        if (!mkdtemp(templ.data()))
            throw EEngineError(TEngineErrorClass::Other,
                               QStringLiteral("Cannot create a test server folder"));
        FRoot = QString::fromLocal8Bit(templ);
        try {
            Start();
        } catch (...) {
            // Stop copes with a start that broke off at any step, so the constructor and the
            // destructor can share it.
            Stop();
            throw;
        }
    }
    ~TTlsServer() { Stop(); }
    // A copy would stop the same server and remove the same folder a second time.
    TTlsServer(const TTlsServer &) = delete;
    TTlsServer &operator=(const TTlsServer &) = delete;

  private:
    void Start()
    {
        const QString certs = FRoot + QStringLiteral("/certs");
        QDir().mkpath(certs);
        MakeAuthority(certs, QStringLiteral("authority"));
        // Signs nothing here. It gives tests a valid authority file that does not vouch for the
        // server's certificate.
        MakeAuthority(certs, QStringLiteral("other"));
        RunOpenSsl(certs, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                           QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                           QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=127.0.0.1")});
        QFile ext(certs + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
            throw EEngineError(TEngineErrorClass::Other, QStringLiteral("Cannot write server.ext"));
        ext.close();
        // -CAcreateserial makes the serial number file that a new authority does not have yet.
        RunOpenSsl(certs, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                           QStringLiteral("server.csr"), QStringLiteral("-CA"),
                           QStringLiteral("authority.pem"), QStringLiteral("-CAkey"),
                           QStringLiteral("authority.key"), QStringLiteral("-CAcreateserial"),
                           QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
        Server.CAFile = certs + QStringLiteral("/authority.pem");
        Server.OtherCAFile = certs + QStringLiteral("/other.pem");
        TLocalServerOptions &o = Server.Options;
        // From here on the folder is set, which tells Stop that there may be a server to release.
        // Until then only files need removing.
        o.DatabaseFolder = FRoot + QStringLiteral("/db");
        o.Password = QStringLiteral("tls-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        o.CertificateFile = certs + QStringLiteral("/server.pem");
        o.KeyFile = certs + QStringLiteral("/server.key");
        o.LoopbackPort = FreeLoopbackPort();
        TLocalServer::Acquire(o);
    }
    void Stop()
    {
        // An empty folder means that Start failed while making certificates, before any server was
        // acquired.
        if (!Server.Options.DatabaseFolder.isEmpty()) {
            TLocalServer::Release(Server.Options.DatabaseFolder);
            TLocalServer::WaitStopped(Server.Options.DatabaseFolder, 30000);
        }
        QDir(FRoot).removeRecursively();
    }
    QString FRoot;
};

// The databases this program made on the shared server, dropped when it ends.
class TMadeDatabases
{
  public:
    void Add(const QString &name)
    {
        // Lets tests register names from several threads.
        const QMutexLocker lock(&FMutex);
        FNames.append(name);
    }
    ~TMadeDatabases()
    {
        // Databases on the private server disappear with its folder, so only the remote server
        // needs dropping.
        if (FNames.isEmpty() || !RemoteTestServer().Available())
            return;
        // An exception leaving a destructor would terminate the program, so a server that cannot
        // be reached must not raise past this point.
        try {
            const auto c = RemoteTestConnection();
            // Names are recorded before the database is created, so one of them may not exist; IF
            // EXISTS lets the loop pass over it.
            for (const QString &name : std::as_const(FNames))
                c->Exec(QStringLiteral("DROP DATABASE IF EXISTS ") +
                        TEngineConnection::QuoteIdentifier(name));
        } catch (const std::exception &) {
            // The server goes with the run; what is left here goes with it.
        }
    }

  private:
    QMutex FMutex;
    QStringList FNames;
};

TMadeDatabases &MadeDatabases()
{
    static TMadeDatabases made;
    return made;
}

// The process id keeps programs running at once apart, the counter separates calls within one
// program, and the random part covers a process id used again later. Prefix "t" in process 4242
// could give t_4242_1_517 first and t_4242_2_88064 next.
QString UniqueName(const QString &prefix)
{
    static QAtomicInt counter;
    return QStringLiteral("%1_%2_%3_%4")
        .arg(prefix)
        .arg(::getpid())
        .arg(counter.fetchAndAddRelaxed(1) + 1)
        .arg(QRandomGenerator::global()->bounded(100000));
}

} // namespace

const TTlsTestServer &TlsTestServer()
{
    // The returned reference stays valid until the program ends, since the static owns the server.
    static TTlsServer server;
    return server.Server;
}

std::unique_ptr<TEngineConnection> TlsTestConnection(const QString &database)
{
    const TTlsTestServer &s = TlsTestServer();
    return TEngineConnection::ConnectRemote(QStringLiteral("127.0.0.1"), s.Options.LoopbackPort,
                                            TEngineConnection::EngineUser, s.Options.Password, database,
                                            {true, s.CAFile});
}

// Binds to port 0, which makes the system pick an unused port, and reads the choice back with
// getsockname. The socket is closed before returning so that the caller's server can bind the port
// itself. Returns 0 when any step fails.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

TLocalServerOptions TestServerOptions()
{
    return PrivateServer().Options;
}

std::unique_ptr<TEngineConnection> PrivateTestConnection(const QString &database)
{
    return TEngineConnection::ConnectLocal(TestServerOptions(), database);
}

// Fills either Host and Port or Folder, never both, so a caller can tell from them which kind of
// server it got. The private server is started only when there is no remote one.
TTestServer TestServer()
{
    TTestServer s;
    const TRemoteTestServer remote = RemoteTestServer();
    if (remote.Available()) {
        s.Host = remote.Host;
        s.Port = remote.Port;
        s.User = remote.User;
        s.Password = remote.Password;
    } else {
        // TestServerOptions returns by value; binding the result to a const reference keeps that
        // copy alive to the end of the block.
        const TLocalServerOptions &options = TestServerOptions();
        s.Folder = options.DatabaseFolder;
        s.User = TEngineConnection::EngineUser;
        s.Password = options.Password;
    }
    return s;
}

std::unique_ptr<TEngineConnection> TestConnection(const QString &database)
{
    if (RemoteTestServer().Available())
        return RemoteTestConnection(database);
    return PrivateTestConnection(database);
}

QString CreateTestDatabase(TEngineConnection &connection, const QString &prefix)
{
    QString name = UniqueName(prefix);
    // Registered first, so a database is dropped even when the test fails right after making it.
    // Names are unique to this program, so dropping one that lives elsewhere does no harm.
    MadeDatabases().Add(name);
    // The name is quoted only inside the SQL; callers get it back plain and must quote it in
    // statements of their own.
    connection.Exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                        .arg(TEngineConnection::QuoteIdentifier(name)));
    return name;
}

QString CreateTestDatabase(const QString &prefix)
{
    // This connection closes on return, but the database stays until the program ends.
    const auto c = TestConnection();
    return CreateTestDatabase(*c, prefix);
}

TRemoteTestServer RemoteTestServer()
{
    TRemoteTestServer s;
    // Gives 0 when the variable is unset or not a number. The environment is read again on every
    // call, so nothing is cached between tests.
    s.Port = qEnvironmentVariableIntValue("HALDEN_TEST_REMOTE_PORT");
    s.Host = qEnvironmentVariable("HALDEN_TEST_REMOTE_HOST", QStringLiteral("127.0.0.1"));
    s.User = qEnvironmentVariable("HALDEN_TEST_REMOTE_USER", TEngineConnection::EngineUser);
    s.Password = qEnvironmentVariable("HALDEN_TEST_REMOTE_PASSWORD");
    return s;
}

std::unique_ptr<TEngineConnection> RemoteTestConnection(const QString &database)
{
    const TRemoteTestServer s = RemoteTestServer();
    return TEngineConnection::ConnectRemote(s.Host, s.Port, s.User, s.Password, database);
}

TSharedServerLock::TSharedServerLock()
{
    const TRemoteTestServer s = RemoteTestServer();
    if (!s.Available())
        return;
    // The port is part of the file name, so programs using servers on different ports do not wait
    // for each other.
    FLock = std::make_unique<QLockFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("halden-test-server-%1.lock").arg(s.Port)));
    // Zero turns off expiry by age. With the default of 30 seconds, a long test could have its
    // lock taken over by another program while still running.
    FLock->setStaleLockTime(0);
    // Blocks until the lock is free; false means a real error, such as a folder that cannot be
    // written.
    if (!FLock->lock())
        throw EEngineError(TEngineErrorClass::Other,
                           QStringLiteral("Cannot lock the shared test server: %1").arg(FLock->fileName()));
}

TSharedServerLock::~TSharedServerLock()
{
    // Empty when there was no remote server to share, and then nothing was locked.
    if (FLock)
        FLock->unlock();
}

static std::string Describe(const std::exception &e)
{
    // Engine errors also carry a class and perhaps the SQL, cut to 500 characters to keep the
    // failure message readable. Other exceptions give only their text.
    if (const auto *ee = dynamic_cast<const EEngineError *>(&e))
        return QStringLiteral("%1 [class %2]%3")
            .arg(ee->Message(), EEngineError::ClassText(ee->ErrorClass()),
                 ee->Sql().isEmpty() ? QString() : QStringLiteral("\n  SQL: ") + ee->Sql().left(500))
            .toStdString();
    return e.what();
}

::testing::AssertionResult EngineSucceeds(const std::function<void()> &body)
{
    // Only exceptions derived from std::exception become a failure result; others pass on to the
    // test framework.
    try {
        body();
        return ::testing::AssertionSuccess();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << Describe(e);
    }
}

::testing::AssertionResult EngineFailsWith(TEngineErrorClass expected, const std::function<void()> &body)
{
    // Engine errors are caught first, since the std::exception handler would take them too. The
    // statement after the handlers is reached only when the body raised nothing, which also counts
    // as a failure.
    try {
        body();
    } catch (const EEngineError &e) {
        if (e.ErrorClass() == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected class " << EEngineError::ClassText(expected).toStdString() << ", got "
               << Describe(e);
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << "expected an engine error, got " << Describe(e);
    }
    return ::testing::AssertionFailure()
           << "expected an engine error of class " << EEngineError::ClassText(expected).toStdString()
           << ", none was raised";
}

// Found by GoogleTest through the namespace of the type, so it must stay outside the anonymous
// one.
void PrintTo(TEngineErrorClass c, std::ostream *os)
{
    *os << EEngineError::ClassText(c).toStdString();
}

void PrintTo(TEngineType t, std::ostream *os)
{
    // Indexed by the enum's value, so the names must follow its order: value 6 prints LargeInt.
    // The 17 names cover 0 to 16, and a new type needs its name added here.
    static const char *const names[] = {"Unknown",  "String",  "FixedChar", "Memo",     "SmallInt", "Integer",
                                        "LargeInt", "AutoInc", "Float",     "Currency", "BCD",      "Boolean",
                                        "Date",     "Time",    "DateTime",  "Blob",     "Bytes"};
    *os << names[int(t)];
}
