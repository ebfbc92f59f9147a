// The database object against real servers: connecting locally and remotely, a wrong password,
// the result texts of the execution routines and their routing, the column cache, the release
// of shared objects, a server killed mid-session, busy rows and remote time-outs.
#include "data/uDB.h"
#include "data/uLiveQuery.h"
#include "data/uNewDatabase.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "db_fixture.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Guard.h"
#include "platform/engine/EngineLocalServer.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>

#include <csignal>

namespace {

// Side is a session of its own beside the database object's. The tests use it to prepare data, to
// check results from outside, to hold a row lock and to remove the other session.
class DBTest : public TDBTest
{
  protected:
    // A scratch table of the test database with rows 1, 2 and 3.
    void MakeScratchTable()
    {
        // Replacing the table brings it back to three known rows, so a test can call this again
        // before each of its cases.
        ASSERT_ENGINE(Side->Exec(QStringLiteral(
            "CREATE OR REPLACE TABLE \"Scratch\" (\"ID\" INT PRIMARY KEY, \"Name\" VARCHAR(40))")));
        ASSERT_ENGINE(
            Side->Exec(QStringLiteral("INSERT INTO \"Scratch\" VALUES (1, 'a'), (2, 'b'), (3, 'c')")));
    }
    // The condition goes into the SQL as it stands, so quotes in it have to be doubled by the
    // caller; the default counts all rows.
    int ScratchCount(const QString &aWhere = QStringLiteral("1 = 1"))
    {
        return Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"Scratch\" WHERE ") + aWhere)
            .Rows.value(0)
            .value(0)
            .toInt();
    }

    // Connects the database object locally to the program's private server (made there if missing).
    void ConnectLocally(const QString &aDatabase)
    {
        const TLocalServerOptions server = TestServerOptions();
        // The empty address makes this a local session, for which the database folder matters and
        // the port is 0.
        DBObject()->Connect(QString(), aDatabase, aDatabase, server.Password, server.DatabaseFolder, 0,
                            QStringLiteral("Administrator"), QStringLiteral("test-signature"));
        ASSERT_TRUE(DBObject()->Connected()) << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    }

    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

TEST_F(DBTest, LocalConnectionDescribesItsFolderAndFillsTheColumnCache)
{
    ConnectLocally(TestDatabase());
    EXPECT_TRUE(DBConnected);
    EXPECT_EQ(DBObject()->DatabaseName(), TestDatabase());
    // A local connection is described by its folder, where the remote test below expects address,
    // port and database name.
    EXPECT_EQ(DBObject()->ConnectionDetails(), TestServerOptions().DatabaseFolder);
    const QStringList told = Told(TvqDialogKind::TimedMessage);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("\"Halden\":\rConnecting to LOCAL database ") +
                                        TestDatabase()));
    EXPECT_TRUE(told.contains(QStringLiteral("Connected")));
    // The cache gives a table's columns as quoted names with commas between them, ready for a
    // SELECT list. A table it does not know gives an empty text and no error.
    EXPECT_TRUE(DBObject()
                    ->TableFields(QStringLiteral("Comments"))
                    .startsWith(QStringLiteral("\"ID\", \"LinkTable\", ")));
    EXPECT_EQ(DBObject()->TableFields(QStringLiteral("NoSuchTable")), QString());
}

TEST_F(DBTest, ConnectWhileConnectedEndsOnTheNewDatabase)
{
    ConnectToTestDatabase();
    // A new local database is made for the name, however odd: names are quoted identifiers.
    const QString other = QStringLiteral("odd \"data\"-%1").arg(QCoreApplication::applicationPid());
    const TLocalServerOptions server = TestServerOptions();
    // Connect is called without a Disconnect before it, so it has to leave the first database by
    // itself.
    DBObject()->Connect(QStringLiteral("   "), other, other, server.Password, server.DatabaseFolder, 0,
                        QStringLiteral("Administrator"), QString());
    ASSERT_TRUE(DBObject()->Connected());
    EXPECT_EQ(DBObject()->DatabaseName(), other);
    EXPECT_EQ(DBObject()->Connection()->Database(), other);
    EXPECT_EQ(DBObject()->Sess->SessionType, stLocal) << "an address of blanks is a local session";
    // This second connection is needed to look at the new database and to drop it after the
    // database object has let go of it.
    const auto local = PrivateTestConnection();
    // Nothing missing means that connecting also made the framework's objects in the new database.
    EXPECT_TRUE(TvqNewDatabase(*local, other, SystemDBName).MissingObjects().isEmpty());
    EXPECT_FALSE(DBObject()->TableFields(QStringLiteral("Resources")).isEmpty());
    // The object disconnects first, so that it is not left on a database that no longer exists.
    DBObject()->Disconnect();
    local->Exec(QStringLiteral("DROP DATABASE ") + TEngineConnection::QuoteIdentifier(other));
}

TEST_F(DBTest, RemoteConnectionDescribesAddressPortAndDatabase)
{
    SKIP_WITHOUT_REMOTE_SERVER();
    const TRemoteTestServer server = RemoteTestServer();
    std::unique_ptr<TEngineConnection> side = RemoteTestConnection();
    // The database is made through the side connection beforehand; the test then connects to an
    // existing, empty one and answers no to the question that follows.
    const QString name = CreateTestDatabase(*side, QStringLiteral("remote"));
    Responder.AnswerFor(TvqDialogKind::Check, false); // no framework tables wanted here
    DBObject()->Connect(server.Host, name, name, server.Password, QString(), server.Port, server.User,
                        QString());
    ASSERT_TRUE(DBObject()->Connected()) << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    EXPECT_EQ(DBObject()->ConnectionDetails(),
              QStringLiteral("IP: %1 Port: %2 DBName: %3").arg(server.Host).arg(server.Port).arg(name));
    // A remote session has its ping switched on, with the interval set to 20.
    EXPECT_TRUE(DBObject()->Sess->RemotePing);
    EXPECT_EQ(DBObject()->Sess->RemotePingInterval, 20);
    EXPECT_TRUE(
        Told(TvqDialogKind::TimedMessage).first().contains(QLatin1String("Connecting to REMOTE database")));
    // A statement that changes no rows gives the plain text without a count, over a remote session
    // as well.
    EXPECT_EQ(DBObject()->ExecData(QStringLiteral("CREATE TABLE \"T\" (\"ID\" INT)")),
              QStringLiteral("SQL Executed OK"));
    DBObject()->Disconnect();
    side->Exec(QStringLiteral("DROP DATABASE ") + TEngineConnection::QuoteIdentifier(name));
}

TEST_F(DBTest, WrongPasswordShowsTheFirstStageErrorsAndLeavesItDisconnected)
{
    const TLocalServerOptions server = TestServerOptions();
    const QString wrong = QStringLiteral("not-the-password-42");
    DBObject()->Connect(QString(), TestDatabase(), TestDatabase(), wrong, server.DatabaseFolder, 0,
                        QStringLiteral("Administrator"), QString());
    EXPECT_FALSE(DBObject()->Connected());
    EXPECT_FALSE(DBConnected);
    const QStringList shown = Told(TvqDialogKind::Message);
    // The failure shows exactly two messages in this order: the session's, which carries the
    // server's reason, and then the one of the database connection that depends on it.
    ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral(
        "\"Halden\" First stage Database Connection Error: \rSession Connection Failed LINE: uDB3784\r")));
    EXPECT_TRUE(shown[0].contains(QLatin1String("Access denied")));
    EXPECT_EQ(
        shown[1],
        QStringLiteral("\"Halden\" First Stage Database Connection Error: \rDB-Singleton Connection Failed "
                       "LINE: uDB3809\r"));
    // Messages and trace are searched together. The password is an unusual text, so it cannot turn
    // up in them by chance.
    EXPECT_FALSE((shown.join(u' ') + Trace.join(u' ')).contains(wrong))
        << "the password is never shown or traced";
    // After the failed attempt a statement is refused with a result text; nothing is raised and
    // nothing reaches the server.
    EXPECT_EQ(ExecSQLText(QStringLiteral("SELECT 1")),
              QStringLiteral("Not connected to database, unable to run query"));
}

TEST_F(DBTest, AccessorsRefuseWithoutAConnection)
{
    // Runs the call and returns the text of the exception it raised. An empty text means that
    // nothing was raised, which fails the comparisons below.
    const auto message = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    // This test does not connect at all. The three accessors raise an exception, since they have
    // no object to hand out, while ExecResourceSQL reports the same state in its result text.
    EXPECT_EQ(message([] { DBObject()->ExecQ(); }),
              QStringLiteral("Cannot access \"Execution Query\" Object as the database is not connected"));
    EXPECT_EQ(message([] { DBObject()->Script(); }),
              QStringLiteral("Database is not yet connected, cannot access SQL Script object."));
    EXPECT_EQ(message([] { DBObject()->StoredProc(); }),
              QStringLiteral("Database is not yet connected, cannot access Stored Procedure Object."));
    EXPECT_EQ(ExecResourceSQL(QStringLiteral("Anything")),
              QStringLiteral("Not connected to database, unable to run query"));
}

// The routing of ExecSQLText and the result texts; each row starts from rows 1, 2, 3.
struct TExecCase
{
    const char *Name;
    QString SQL;
    QString Result; // the whole result, or its start when StartsOnly
    // Set for failures, whose result goes on with the server's own error text after the fixed
    // start.
    bool StartsOnly = false;
    // The default 3 means that nothing was deleted, which is what a refused or failing statement
    // has to show.
    int RowsAfter = 3; // rows of Scratch afterwards
};

TEST_F(DBTest, ExecSQLTextRoutesAndAnswersWithTheResultTexts)
{
    const QString failed = QStringLiteral("\"ExecData\" SQL execution raised an error: ");
    // The row counts can be checked by hand. In the case with the not operator, ID <= 2 holds for
    // rows 1 and 2, so its opposite picks row 3 alone and no name is a!; one row goes and two
    // stay. In the != case rows 1 and 2 go and one stays. The script case deletes the same two
    // rows but reports no count.
    const QList<TExecCase> cases = {
        {"a statement that changes no row",
         QStringLiteral("UPDATE \"Scratch\" SET \"Name\" = 'x' WHERE \"ID\" = 99"),
         QStringLiteral("SQL Executed OK")},
        {"a statement that changes three rows", QStringLiteral("UPDATE \"Scratch\" SET \"Name\" = 'x'"),
         QStringLiteral("SQL Executed OK, 3 rows affected.")},
        {"a failing statement", QStringLiteral("UPDATE \"NoSuchTable\" SET a = 1"), failed, true},
        {"SCRIPT in front runs a script",
         QStringLiteral("SCRIPT\nBEGIN\n  DELETE FROM \"Scratch\" WHERE \"ID\" = 1;\n  DELETE FROM "
                        "\"Scratch\" WHERE \"ID\" = 2;\nEND"),
         QStringLiteral("Script executed ok"), false, 1},
        {"a blank before SCRIPT is a plain statement",
         QStringLiteral(" SCRIPT BEGIN DELETE FROM \"Scratch\"; END"), failed, true},
        {"lower-case script is a plain statement",
         QStringLiteral("script begin delete from \"Scratch\"; end"), failed, true},
        {"a failing script", QStringLiteral("SCRIPT BEGIN DELETE FROM \"NoSuchTable\"; END"),
         QStringLiteral("Script generated error: "), true},
        {"! is the not operator, never a separator",
         QStringLiteral("DELETE FROM \"Scratch\" WHERE !(\"ID\" <= 2) OR \"Name\" = 'a!'"),
         QStringLiteral("SQL Executed OK, 1 rows affected."), false, 2},
        {"a second statement after ; is refused, the first does not run",
         QStringLiteral("DELETE FROM \"Scratch\" WHERE \"ID\" = 1; DELETE FROM \"Scratch\""), failed, true},
        {"!= is no separator", QStringLiteral("DELETE FROM \"Scratch\" WHERE \"ID\" != 3"),
         QStringLiteral("SQL Executed OK, 2 rows affected."), false, 1},
    };
    ConnectToTestDatabase();
    for (const TExecCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases change the table, so each one starts from a new one and their order does not
        // matter.
        MakeScratchTable();
        const QString result = ExecSQLText(c.SQL);
        if (c.StartsOnly)
            EXPECT_TRUE(result.startsWith(c.Result)) << result.toStdString();
        else
            EXPECT_EQ(result, c.Result);
        EXPECT_EQ(ScratchCount(), c.RowsAfter);
    }
    // The messages are joined and only the start is compared, so the script's error must be the
    // very first message. The plain statements that fail before it in the list therefore showed
    // none.
    EXPECT_TRUE(
        Told(TvqDialogKind::Message).join(u'\n').startsWith(QLatin1String("Exec Script caused error: ")))
        << "a failing script is shown";
}

TEST_F(DBTest, FormattedAndResourceTextsFillOnlyTheirPlaceholders)
{
    ConnectToTestDatabase();
    MakeScratchTable();
    // Only %s and %d are filled; the %a% of the LIKE pattern has to stay as it is. The pattern
    // finds row 1, named a, and the number finds row 3, which makes 2 rows, and the quote in
    // O'Brien is doubled on the way in.
    EXPECT_EQ(
        ExecSQLFmt(
            QStringLiteral("UPDATE \"Scratch\" SET \"Name\" = '%s' WHERE \"Name\" LIKE '%a%' OR \"ID\" = %d"),
            {QStringLiteral("O'Brien"), 3}),
        QStringLiteral("SQL Executed OK, 2 rows affected."));
    EXPECT_EQ(ScratchCount(QStringLiteral("\"Name\" = 'O''Brien'")), 2);

    // Rows that an earlier run left under these names would get in the way of the insert.
    Side->Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'TestRes%'"));
    Side->Exec(QStringLiteral(
        "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\") VALUES "
        "('TestResBlank', '  '), "
        "('TestResUpdate', 'DELETE FROM \"Scratch\" WHERE \"Name\" LIKE ''%%Bri%%'' AND \"ID\" = %d')"));
    // A resource whose SQL is only blanks is treated like one that is not there.
    EXPECT_EQ(ExecResourceSQL(QStringLiteral("TestResBlank")),
              QStringLiteral("No data-record found in the \"Resources\" table for the value \"\", unable to "
                             "return SQL resource."));
    // Rows 1 and 3 are both named O'Brien by now and match the pattern, but %d becomes 3, so one
    // row is deleted and two are left.
    EXPECT_EQ(ExecResourceSQL(QStringLiteral("TestResUpdate"), {3}),
              QStringLiteral("SQL Executed OK, 1 rows affected."));
    EXPECT_EQ(ScratchCount(), 2);
}

TEST_F(DBTest, FullDisconnectReleasesTheSharedObjectsAndClearsTheUser)
{
    int released = 0;
    RegisterSharedObjectRelease(QStringLiteral("test object"), [&] { ++released; });
    ConnectToTestDatabase();
    // A QPointer turns null when its object is destroyed, which is how the test sees below that
    // the system database is gone without touching it.
    const QPointer<TvqSystemDB> systemDB = SystemDatabase();
    ASSERT_TRUE(systemDB);
    // Values other than 0 are set first, so that the zeros after Disconnect prove they were
    // cleared.
    DBObject()->FAuthorID = 7;
    DBObject()->FSecurityLevel = 5;
    DBObject()->Disconnect();
    EXPECT_FALSE(DBConnected);
    EXPECT_EQ(DBObject()->Connection(), nullptr);
    EXPECT_EQ(DBObject()->FAuthorID, 0);
    EXPECT_EQ(DBObject()->FSecurityLevel, 0);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(systemDB.isNull()) << "the settings are torn down after the shared objects";
    // The callback holds a reference to the local counter, so it must not be called after this
    // test; the name is registered again with an empty function.
    RegisterSharedObjectRelease(QStringLiteral("test object"), {});
}

TEST_F(DBTest, SessionClosedOnPurposeOpensAgainOnItsNextUse)
{
    ConnectToTestDatabase();
    // What logging off while keeping the objects leaves behind.
    DBObject()->DB->SetConnected(false);
    DBObject()->Sess->SetConnected(false);
    // The two answers differ here: DBConnected still says that the program is logged on, while
    // Connected() looks at the session, which is closed. ExecSQLText goes on in this state and
    // opens the session again instead of refusing.
    EXPECT_TRUE(DBConnected);
    EXPECT_FALSE(DBObject()->Connected());
    EXPECT_EQ(ExecSQLText(QStringLiteral("DO 1")), QStringLiteral("SQL Executed OK"));
    EXPECT_TRUE(DBObject()->Connected());
    // The reopened session has to stand on the same database, or later statements would run
    // against the wrong tables.
    EXPECT_EQ(DBObject()->Connection()->Database(), TestDatabase());
}

TEST_F(DBTest, BusyRowIsToldAsBusyAndNotLoggedAsAnError)
{
    ConnectToTestDatabase();
    MakeScratchTable();
    // The open transaction keeps the row locked until Rollback. NOWAIT makes the server refuse at
    // once, so the test does not sit through a lock time-out.
    Side->Begin();
    Side->Query(QStringLiteral("SELECT * FROM \"Scratch\" WHERE \"ID\" = 1 FOR UPDATE"));
    ExecQ()->RefreshData(QStringLiteral("SELECT * FROM \"Scratch\" WHERE \"ID\" = 1 FOR UPDATE NOWAIT"));
    // The lock is given up before the checks, so that a failing one does not leave it behind.
    Side->Rollback();
    EXPECT_FALSE(ExecQ()->Active());
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage)
                    .contains(QStringLiteral(
                        "Cannot lock the database session: The database is busy, please wait and retry "
                        "in a minute. \rIf you are in the middle of a slow process please wait")));
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
    // No question is asked, because a busy row says nothing about the session; only a lost one
    // leads to an offer to exit or reconnect.
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());
}

TEST_F(DBTest, ServerKilledMidSessionAsksToExitAndIsNotShown)
{
    ConnectLocally(TestDatabase());
    // The query is fetched while the session is alive, since ExecQ() raises an exception without a
    // connection.
    TvqQuery *q = ExecQ();
    const qint64 pid = TLocalServer::ServerProcessID(TestServerOptions().DatabaseFolder);
    // The process ID has to be positive, because kill treats 0 and negative numbers as whole
    // groups of processes.
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be caught, so the server ends without closing its sessions and the client
    // learns of it only at its next statement.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    TLocalServer::WaitStopped(TestServerOptions().DatabaseFolder, 100); // the kill needs a moment

    Responder.AnswerFor(TvqDialogKind::Check, false);
    q->RefreshData(QStringLiteral("SELECT 1 AS \"One\""));
    // RefreshData handles the loss itself: the call returns and the query is simply left closed.
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(DBObject()->Connected());
    ASSERT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral("Database Connection Lost. \rExit Application now?")});
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty()) << "the lost session is not shown";
    ASSERT_EQ(LoggedMessages.size(), 1);
    EXPECT_TRUE(
        LoggedMessages[0].startsWith(QStringLiteral("MajorError: SERVER SESSION HAS BEEN LOST OR REMOVED. "
                                                    "Cannot retrieve data.<br> RESTART REQUIRED <br>")));
    EXPECT_FALSE(AppExiting) << "answering no changes nothing";
    // Every later statement says so again; none opens nothing in silence.
    q->RefreshData(QStringLiteral("SELECT 1 AS \"One\""));
    EXPECT_FALSE(q->Active());
    // Each further attempt adds one question, so the count goes from 1 to 2 here and to 3 in the
    // guarded call below.
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 2);

    // The same through the application's guard, answered yes this time.
    bool terminated = false;
    *Terminate = [&] { terminated = true; };
    // Yes ends the program: the exit flag is set, DBConnected goes off and the terminate hook is
    // called, which here only sets a variable so that the test program runs on.
    Responder.AnswerFor(TvqDialogKind::Check, true);
    // The guard returns false because the query raised an error; the error goes to the same
    // question and is not shown as a message.
    EXPECT_FALSE(GuardedCall([] { DBObject()->Connection()->Query(QStringLiteral("SELECT 1")); }));
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 3);
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty());
    EXPECT_TRUE(AppExiting);
    EXPECT_FALSE(DBConnected);
    EXPECT_TRUE(terminated);
}

TEST_F(DBTest, SessionRemovedByTheServerOffersToReconnectAndIsShownAllTheSame)
{
    ConnectToTestDatabase();
    TvqQuery *q = ExecQ();
    // The server keeps running and drops just this one session, so a new logon can succeed. That
    // is why the question offers to reconnect and not to exit.
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("KILL CONNECTION %1").arg(DBObject()->Connection()->ConnectionID())));
    Responder.AnswerFor(TvqDialogKind::Check, true);
    // The statement that met the dead session is not expected to succeed; its error is shown even
    // though the connection is back, which accounts for the one message below.
    q->RefreshData(QStringLiteral("SELECT 1 AS \"One\""));
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral("Database Connection temporarily lost, try to reconnect?")});
    ASSERT_TRUE(DBObject()->Connected());
    EXPECT_EQ(DBObject()->DatabaseName(), TestDatabase());
    // Callers may keep their pointer to the query across such a reconnect, because it is still the
    // same object.
    EXPECT_EQ(ExecQ(), q) << "a session that is gone is logged on again with everything kept";
    EXPECT_EQ(DBObject()->ExecData(QStringLiteral("DO 1")), QStringLiteral("SQL Executed OK"));
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message).first().startsWith(QLatin1String("MariaDB Error #")));

    // Answered no, the program ends and the error is still shown.
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("KILL CONNECTION %1").arg(DBObject()->Connection()->ConnectionID())));
    // The reconnect gave the session a new connection ID, so the kill above had to ask for it
    // again. This time the answer is no.
    Responder.AnswerFor(TvqDialogKind::Check, false);
    q->RefreshData(QStringLiteral("SELECT 1 AS \"One\""));
    EXPECT_TRUE(AppExiting);
    EXPECT_FALSE(DBConnected);
    // One message from each of the two lost statements: the answer decides about the session, not
    // about showing the error.
    EXPECT_EQ(Told(TvqDialogKind::Message).size(), 2);
}

TEST_F(DBTest, TheEngineNumberShownIsTheServers)
{
    ConnectToTestDatabase();
    const QString server = DBObject()->Connection()->ServerVersion();
    EXPECT_TRUE(server.contains(QLatin1String("MariaDB"))) << server.toStdString();
    // Both sets of facts must repeat what the server reports about itself, so the version shown
    // cannot drift from the one in use.
    EXPECT_EQ(ConnectionFactsOfDBObject().EngineVersion, server);
    EXPECT_EQ(DatabaseFactsOfDBObject().EngineVersion, server);
}

TEST_F(DBTest, ASessionRemovedDuringAPostOffersToReconnectAndTheRecordStaysInEdit)
{
    ConnectToTestDatabase();
    MakeScratchTable();
    TvqLiveQuery q(nullptr, QStringLiteral("Scratch"));
    // Setting the ID opens the query on row 2 of Scratch.
    q.SetID(2);
    ASSERT_TRUE(q.Active());
    ASSERT_TRUE(GuardedCall([&] {
        q.Edit();
        q.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("changed"));
    }));
    ASSERT_ENGINE(
        Side->Exec(QStringLiteral("KILL CONNECTION %1").arg(DBObject()->Connection()->ConnectionID())));
    Responder.AnswerFor(TvqDialogKind::Check, true);
    // The result is false although the session was restored: the guard reports that this Post
    // failed and does not repeat it.
    EXPECT_FALSE(GuardedCall([&] { q.Post(); }));
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral("Database Connection temporarily lost, try to reconnect?")});
    EXPECT_TRUE(DBObject()->Connected());
    EXPECT_EQ(q.State(), dsEdit) << "the change is still there to post again";
    // Read through the side session, the table still has no changed row, so the edit lives only in
    // the query until it is posted again.
    EXPECT_EQ(ScratchCount(QStringLiteral("\"Name\" = 'changed'")), 0);
}

TEST_F(DBTest, OtherEngineErrorsReachTheStandardDisplay)
{
    ConnectToTestDatabase();
    // The table is missing but the session is intact, so the guard shows the error as a message
    // and asks nothing about the connection.
    EXPECT_FALSE(GuardedCall(
        [] { DBObject()->Connection()->Query(QStringLiteral("SELECT * FROM \"NoSuchTable\"")); }));
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message).first().contains(QLatin1String("NoSuchTable")));
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());
}

TEST_F(DBTest, TheTenthRemoteTimeOutAsksWhetherToStayConnected)
{
    ConnectToTestDatabase();
    // The counter is kept on the shared database object, so it is set to 0 to make the tenth call
    // below really the tenth.
    DBObject()->TimeoutErrors = 0;
    // True means keep waiting. The first nine time-outs each tell the user with a timed message
    // and ask nothing.
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(DBObject()->Sess->NotifyRemoteTimeout()) << i;
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage)
                  .count(QStringLiteral("Sorry the database process is taking longer than expected")),
              9);
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());

    // The answers are used in turn: yes for the tenth time-out, which leaves the session open, and
    // no for the eleventh, which closes it and returns false.
    Responder.AnswerFor(TvqDialogKind::Check, true).AnswerFor(TvqDialogKind::Check, false);
    EXPECT_TRUE(DBObject()->Sess->NotifyRemoteTimeout());
    EXPECT_TRUE(DBObject()->Sess->Connected());
    EXPECT_FALSE(DBObject()->Sess->NotifyRemoteTimeout()) << "every later time-out asks again";
    EXPECT_EQ(
        Told(TvqDialogKind::Check).count(QStringLiteral("Database process is very slow. Stay Connected?")),
        2);
    EXPECT_FALSE(DBObject()->Sess->Connected()) << "no: the session gives up";
}

} // namespace
