// Sessions on a remote server: the one ./test.sh runs on 127.0.0.1:12010.
#include "tests/support/ServerFixture.h"

// The server's answers are checked beside the getters, because Host() and Port() could merely
// repeat the arguments, while the query shows what the session really got.
TEST(EngineRemote, ConnectsWithTheSessionSettingsOfALocalSession)
{
    SKIP_WITHOUT_REMOTE_SERVER();
    const TRemoteTestServer server = RemoteTestServer();
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = RemoteTestConnection());
    EXPECT_FALSE(c->IsLocal());
    EXPECT_EQ(c->Host(), server.Host);
    EXPECT_EQ(c->Port(), server.Port);
    const QString db = CreateTestDatabase(*c, "remote");
    ASSERT_ENGINE(c->SetDatabase(db));
    TEngineResult r;
    // The server's own defaults are not ours; the session still runs in ANSI mode and utf8mb4.
    ASSERT_ENGINE(
        r = c->Query("SELECT @@port, @@SESSION.sql_mode, @@character_set_connection, 'a' || 'b', :U",
                     {{"U", QString::fromUtf8("Grüße 😀")}}));
    // The server itself answers @@port, so this proves that the session reached the server asked
    // for.
    EXPECT_EQ(r.Rows[0][0].toInt(), server.Port);
    // sql_mode is a comma-separated list, so one mode is looked for in it instead of comparing the
    // whole text.
    EXPECT_TRUE(r.Rows[0][1].toString().contains("ANSI_QUOTES"));
    EXPECT_EQ(r.Rows[0][2].toString(), "utf8mb4");
    // Outside ANSI mode MySQL reads || as a logical OR and would give 0 here; "ab" needs
    // PIPES_AS_CONCAT, which ANSI mode includes.
    EXPECT_EQ(r.Rows[0][3].toString(), "ab");
    // The emoji takes four bytes in UTF-8, so it comes back whole only where utf8mb4 is in force
    // both ways; the older three-byte utf8 cannot hold it.
    EXPECT_EQ(r.Rows[0][4].toString(), QString::fromUtf8("Grüße 😀"));
    ASSERT_ENGINE(c->Exec("DROP DATABASE " + TEngineConnection::QuoteIdentifier(db)));
}

TEST(EngineRemote, WrongPasswordIsRefusedAndCreatesNothing)
{
    SKIP_WITHOUT_REMOTE_SERVER();
    const TRemoteTestServer s = RemoteTestServer();
    // Only the password differs from the call below, so the error class must come from the log-in.
    EXPECT_ENGINE_ERROR(
        TEngineErrorClass::AccessDenied,
        TEngineConnection::ConnectRemote(s.Host, s.Port, s.User, s.Password + "x", "NeverMade"));
    // The right password now asks for the same database: UnknownObject shows that neither the
    // refused attempt nor this one creates a missing database.
    EXPECT_ENGINE_ERROR(TEngineErrorClass::UnknownObject,
                        TEngineConnection::ConnectRemote(s.Host, s.Port, s.User, s.Password, "NeverMade"));
}

TEST(EngineRemote, NoServerListeningIsALostConnection)
{
    // Port 1 is privileged and never served here.
    EXPECT_ENGINE_ERROR(TEngineErrorClass::LostConnection,
                        TEngineConnection::ConnectRemote("127.0.0.1", 1, "Administrator", "x", QString()));
}

TEST(EngineRemote, ATlsSessionIsEncryptedAndOnlyToTheServerItsAuthoritySigned)
{
    const TTlsTestServer &s = TlsTestServer();
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = TlsTestConnection());
    TEngineResult r;
    // Ssl_cipher is empty in a session without TLS, so any text in the value column means that the
    // connection is encrypted.
    ASSERT_ENGINE(r = c->Query("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_FALSE(r.Rows[0][1].toString().isEmpty());

    // Each case changes only the TLS settings: a CA file that did not sign the server's
    // certificate, an empty path that stands for the system's authorities, and TLS switched off.
    struct TCase
    {
        const char *What;
        TEngineTls Tls;
    };
    const TCase refused[] = {
        {"another authority", {true, s.OtherCAFile}},
        {"the system's authorities", {true, QString()}},
        {"no TLS: the server takes none", {false, QString()}},
    };
    for (const TCase &t : refused) {
        SCOPED_TRACE(t.What);
        // The address, user and password stay the same in every pass, so a refusal can be laid to
        // t.Tls.
        EXPECT_THROW(TEngineConnection::ConnectRemote("127.0.0.1", s.Options.LoopbackPort, "Administrator",
                                                      s.Options.Password, QString(), t.Tls),
                     EEngineError);
    }
}
