#include "tests/support/ServerFixture.h"
#include "platform/engine/EngineLocalServer.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QRandomGenerator>

#include <cstdlib>
#include <unistd.h>

namespace {

// Removes the private server and its folder when the test program ends.
class TTestServer
{
  public:
    TLocalServerOptions Options;

    TTestServer()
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
    ~TTestServer()
    {
        TLocalServer::Release(Options.DatabaseFolder);
        TLocalServer::WaitStopped(Options.DatabaseFolder, 30000);
        QDir(Options.DatabaseFolder).removeRecursively();
    }
};

TTestServer &Server()
{
    static TTestServer server;
    return server;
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
    return Server().Options;
}

std::unique_ptr<TEngineConnection> TestConnection(const QString &database)
{
    return TEngineConnection::ConnectLocal(TestServerOptions(), database);
}

QString CreateTestDatabase(TEngineConnection &connection, const QString &prefix)
{
    const QString name = UniqueName(prefix);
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
