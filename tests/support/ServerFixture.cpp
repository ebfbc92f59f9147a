#include "tests/support/ServerFixture.h"
#include "platform/engine/EngineLocalServer.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdlib>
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
        if (!mkdtemp(templ.data()))
            throw EEngineError(TEngineErrorClass::Other,
                               QStringLiteral("Cannot create a test server folder"));
        Options.DatabaseFolder = QString::fromLocal8Bit(templ);
        Options.Password = QStringLiteral("test-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        try {
            TLocalServer::Acquire(Options);
        } catch (...) {
            TLocalServer::Release(Options.DatabaseFolder);
            QDir(Options.DatabaseFolder).removeRecursively();
            throw;
        }
    }
    ~TPrivateServer()
    {
        TLocalServer::Release(Options.DatabaseFolder);
        TLocalServer::WaitStopped(Options.DatabaseFolder, 30000);
        QDir(Options.DatabaseFolder).removeRecursively();
    }
};

TPrivateServer &PrivateServer()
{
    static TPrivateServer server;
    return server;
}

// The databases this program made on the shared server, dropped when it ends.
class TMadeDatabases
{
  public:
    void Add(const QString &name)
    {
        const QMutexLocker lock(&FMutex);
        FNames.append(name);
    }
    ~TMadeDatabases()
    {
        if (FNames.isEmpty() || !RemoteTestServer().Available())
            return;
        try {
            const auto c = RemoteTestConnection();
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

TLocalServerOptions TestServerOptions()
{
    return PrivateServer().Options;
}

std::unique_ptr<TEngineConnection> PrivateTestConnection(const QString &database)
{
    return TEngineConnection::ConnectLocal(TestServerOptions(), database);
}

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
    connection.Exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                        .arg(TEngineConnection::QuoteIdentifier(name)));
    return name;
}

QString CreateTestDatabase(const QString &prefix)
{
    const auto c = TestConnection();
    return CreateTestDatabase(*c, prefix);
}

TRemoteTestServer RemoteTestServer()
{
    TRemoteTestServer s;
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
    FLock = std::make_unique<QLockFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("halden-test-server-%1.lock").arg(s.Port)));
    FLock->setStaleLockTime(0);
    if (!FLock->lock())
        throw EEngineError(TEngineErrorClass::Other,
                           QStringLiteral("Cannot lock the shared test server: %1").arg(FLock->fileName()));
}

TSharedServerLock::~TSharedServerLock()
{
    if (FLock)
        FLock->unlock();
}

static std::string Describe(const std::exception &e)
{
    if (const auto *ee = dynamic_cast<const EEngineError *>(&e))
        return QStringLiteral("%1 [class %2]%3")
            .arg(ee->Message(), EEngineError::ClassText(ee->ErrorClass()),
                 ee->Sql().isEmpty() ? QString() : QStringLiteral("\n  SQL: ") + ee->Sql().left(500))
            .toStdString();
    return e.what();
}

::testing::AssertionResult EngineSucceeds(const std::function<void()> &body)
{
    try {
        body();
        return ::testing::AssertionSuccess();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << Describe(e);
    }
}

::testing::AssertionResult EngineFailsWith(TEngineErrorClass expected, const std::function<void()> &body)
{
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

void PrintTo(TEngineErrorClass c, std::ostream *os)
{
    *os << EEngineError::ClassText(c).toStdString();
}

void PrintTo(TEngineType t, std::ostream *os)
{
    static const char *const names[] = {"Unknown",  "String",  "FixedChar", "Memo",     "SmallInt", "Integer",
                                        "LargeInt", "AutoInc", "Float",     "Currency", "BCD",      "Boolean",
                                        "Date",     "Time",    "DateTime",  "Blob",     "Bytes"};
    *os << names[int(t)];
}
