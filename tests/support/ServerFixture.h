// Database servers for tests: one private server per test program (started on first use, shared by
// all its tests, stopped when the program ends) and the remote server that ./test.sh runs.
#pragma once

#include "platform/engine/Engine.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The options of this program's private test server; the first call starts it.
TLocalServerOptions TestServerOptions();
// A new session on the private test server; an empty name connects without a current database.
std::unique_ptr<TEngineConnection> TestConnection(const QString &database = QString());
// Creates a fresh, uniquely named database (utf8mb4) on the private test server and returns its name.
QString CreateTestDatabase(const QString &prefix = QStringLiteral("t"));
// The same on any session (e.g. a remote one).
QString CreateTestDatabase(TEngineConnection &connection, const QString &prefix = QStringLiteral("t"));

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
