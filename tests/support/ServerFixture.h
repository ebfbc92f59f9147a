// Database servers for tests. The tests' server is the shared one ./test.sh runs (HALDEN_TEST_REMOTE_*);
// a test program run by hand without it starts a private server instead. Each program makes its own
// uniquely named databases there and drops them when it ends, so programs may run side by side.
// A private server (started on first use, stopped when the program ends) stays for the tests of the
// local server's own life and of local sessions.
#pragma once

#include "platform/engine/Engine.h"

#include <QLockFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Where the tests' databases live: the shared server (Host and Port) or, without it, the private one
// (Folder). User and Password log on as the engine user either way.
struct TTestServer
{
    QString Host;
    int Port = 0;
    QString Folder;
    QString User, Password;
    bool Shared() const { return Port > 0; }
};
TTestServer TestServer();

// A new session on the tests' server; an empty name connects without a current database.
std::unique_ptr<TEngineConnection> TestConnection(const QString &database = QString());
// Creates a fresh, uniquely named database (utf8mb4) on the tests' server and returns its name; it is
// dropped when the program ends.
QString CreateTestDatabase(const QString &prefix = QStringLiteral("t"));
// The same on any session (e.g. a remote one).
QString CreateTestDatabase(TEngineConnection &connection, const QString &prefix = QStringLiteral("t"));

// The options of this program's private test server; the first call starts it.
TLocalServerOptions TestServerOptions();
// A new local session on the private test server.
std::unique_ptr<TEngineConnection> PrivateTestConnection(const QString &database = QString());

// A private server of this program's own that is also taken over TLS, and over TLS only, on a free
// loopback port, with a certificate for 127.0.0.1 that openssl makes at its start and signs by an
// authority made with it. The first call starts it; it is stopped and removed when the program ends.
struct TTlsTestServer
{
    TLocalServerOptions Options; // Options.LoopbackPort is the port
    QString CAFile;              // the authority that signed the server's certificate
    QString OtherCAFile;         // an authority that did not
};
const TTlsTestServer &TlsTestServer();
// A session to it over TLS, checked against its authority.
std::unique_ptr<TEngineConnection> TlsTestConnection(const QString &database = QString());
// A loopback port that nothing listens on at the moment of asking.
int FreeLoopbackPort();

// Held while a program changes what every program shares on the shared server (its system database,
// the catalog views), so two programs never create them at the same moment. Nothing on a private server.
class TSharedServerLock
{
  public:
    TSharedServerLock();
    ~TSharedServerLock();
    TSharedServerLock(const TSharedServerLock &) = delete;
    TSharedServerLock &operator=(const TSharedServerLock &) = delete;

  private:
    std::unique_ptr<QLockFile> FLock;
};

// The remote test server, from HALDEN_TEST_REMOTE_HOST/_PORT/_USER/_PASSWORD.
struct TRemoteTestServer
{
    QString Host;
    int Port = 0;
    QString User, Password;
    bool Available() const { return Port > 0; }
};
TRemoteTestServer RemoteTestServer();
std::unique_ptr<TEngineConnection> RemoteTestConnection(const QString &database = QString());

#define SKIP_WITHOUT_REMOTE_SERVER()                                                                         \
    do {                                                                                                     \
        if (!RemoteTestServer().Available())                                                                 \
            GTEST_SKIP() << "No remote test server (HALDEN_TEST_REMOTE_PORT is not set; ./test.sh sets it)"; \
    } while (0)

// Success, or a failure that carries the exception's own text (and the engine error's number and class).
::testing::AssertionResult EngineSucceeds(const std::function<void()> &body);
// Success when body raises an EEngineError of the expected class.
::testing::AssertionResult EngineFailsWith(TEngineErrorClass expected, const std::function<void()> &body);

#define ASSERT_ENGINE(statement) ASSERT_TRUE(EngineSucceeds([&] { statement; }))
#define EXPECT_ENGINE(statement) EXPECT_TRUE(EngineSucceeds([&] { statement; }))
#define EXPECT_ENGINE_ERROR(errorClass, statement)                                                           \
    EXPECT_TRUE(EngineFailsWith(errorClass, [&] { statement; }))

void PrintTo(TEngineErrorClass c, std::ostream *os);
void PrintTo(TEngineType t, std::ostream *os);
