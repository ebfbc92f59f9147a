/*
 * Tests logging on to the program's database, from making the first administrator to the name,
 * level, e-mail address and history row that follow. A test stores people through Side, a second
 * connection, sets Outcome or queues dialog answers, then calls LogOn() and compares the identity
 * functions, the told messages and the tables with what it expects. Side still answers when a
 * refused log-on has closed the program's own connection. SetUp() leaves nobody able to log on, so
 * a test that adds no current person takes the first administrator path, and one that does gets
 * the replaced dialog.
 */
#include "db_fixture.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uPasswordHash.h"
#include "data/uQuery.h"
#include "platform/engine/Engine.h"
#include "tests/support/ServerFixture.h"

namespace {

// The log-on dialog is replaced by a fixed outcome; the first administrator is asked for
// through the dialog service.
class TDBLogOnTest : public TDBTest
{
  protected:
    // The two variables are cleared first, since values inherited from the calling shell would
    // answer for the first administrator. Removing everyone but person 1 and that person's
    // password leaves nobody who can log on. History and addresses are emptied so that tests can
    // count rows without filtering out older ones.
    void SetUp() override
    {
        TDBTest::SetUp();
        qunsetenv(AdminNameVariable);
        qunsetenv(AdminPasswordVariable);
        ConnectToTestDatabase();
        Side = SideConnection();
        Side->Exec(QStringLiteral("DELETE FROM People WHERE ID <> 1"));
        Side->Exec(QStringLiteral("UPDATE People SET Password = NULL WHERE ID = 1"));
        Side->Exec(QStringLiteral("DELETE FROM EditHistory"));
        Side->Exec(QStringLiteral("DELETE FROM EmailAddresses"));
        // Outcome is read when the dialog is asked for, not when the hook is set, so a test can
        // change it between two log-ons.
        DataHooks->LogOnForm = [this](TvqDBObject &) {
            ++DialogShown;
            return Outcome;
        };
        // A fresh responder drops whatever was asked and told while connecting, so Told() holds
        // only what the test itself causes.
        Responder = TvqScriptedResponder();
    }
    void TearDown() override
    {
        qunsetenv(AdminNameVariable);
        qunsetenv(AdminPasswordVariable);
        Side.reset();
        TDBTest::TearDown();
        // The name is held by the object behind DBObject(), not by the fixture, so it would
        // outlast the test if it were not cleared here.
        DBObject()->FAuthorName.clear();
    }

    // Stores a person with a password and returns the ID the server gave through RETURNING. Having
    // a password and being current is what makes someone count as able to log on; with the dialog
    // replaced, the password itself is not typed.
    int AddPerson(const QString &aFirst, const QString &aLast, int aLevel, bool aCurrent = true)
    {
        return Side
            ->Query(QStringLiteral(
                        "INSERT INTO People (FirstName, LastName, Password, SecurityLevelID, \"Current\") "
                        "VALUES (:F, :L, :P, :S, :C) RETURNING ID"),
                    {{QStringLiteral("F"), aFirst},
                     {QStringLiteral("L"), aLast},
                     {QStringLiteral("P"), HashPassword(QStringLiteral("Secret#1"), 1000)},
                     {QStringLiteral("S"), aLevel},
                     {QStringLiteral("C"), aCurrent}})
            .Rows[0][0]
            .toInt();
    }
    // The address belongs to the person through the pair LinkTable and LinkID. A second call for
    // the same person gives two current addresses, as the doubled address test needs.
    void AddEmail(int aPersonID, const QString &aEmail)
    {
        Side->Exec(QStringLiteral("INSERT INTO EmailAddresses (LinkTable, LinkID, Email, \"Current\") "
                                  "VALUES ('People', :L, :E, 1)"),
                   {{QStringLiteral("L"), aPersonID}, {QStringLiteral("E"), aEmail}});
    }
    // Reads the first column of the first row as a number, so it also serves for MIN(ID) or a
    // single ID. The query must return a row; COUNT(*) does so even on an empty table.
    int Count(const QString &aSQL) { return Side->Query(aSQL).Rows[0][0].toInt(); }
    // The shared test server is reached as a remote server, where the program asks before it
    // makes a first administrator; the private one is the program's own and is not asked about.
    void AgreeToAFirstAdministrator()
    {
        if (TestServer().Shared())
            Responder.AnswerFor(TvqDialogKind::Check, true);
    }

    std::unique_ptr<TEngineConnection> Side;
    // Left at its default it stands for a refused dialog, and LogOn() then returns false.
    TvqLogOnResult Outcome;
    int DialogShown = 0;
};

} // namespace

TEST_F(TDBLogOnTest, FirstAdministratorIsAskedForUntilTheAnswersHold)
{
    AgreeToAFirstAdministrator();
    // A person who is not current does not count as one who can log on.
    AddPerson(QStringLiteral("Old"), QStringLiteral("Hand"), 90, false);
    // First round: the name is accepted but the two passwords differ, which gives the first of the
    // two expected messages and starts again at the name.
    Responder.Answer(QStringLiteral("Anna Smith"))
        .Answer(QStringLiteral("Secret#1"))
        .Answer(QStringLiteral("Secret#2"));
    // Second round: the passwords agree, but "abcde" has 5 characters and more than 5 are
    // required.
    Responder.Answer(QStringLiteral("Anna Smith"))
        .Answer(QStringLiteral("abcde"))
        .Answer(QStringLiteral("abcde"));
    // Third round: the 8 characters of "Secret#1" pass, and the stray blanks in the name are gone
    // from the stored one, which reads "Anna Smith".
    Responder.Answer(QStringLiteral(" Anna  Smith "))
        .Answer(QStringLiteral("Secret#1"))
        .Answer(QStringLiteral("Secret#1"));
    ASSERT_TRUE(LogOn());
    // The new administrator is logged on directly, without having to give the password again in
    // the dialog.
    EXPECT_EQ(DialogShown, 0);
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        (QStringList{QStringLiteral("The two new passwords you have entered do not match, please retry"),
                     QStringLiteral("Password must be more than 5 characters long")}));

    // Leaving out person 1 and those not current removes "Old Hand" as well, so the one row left
    // must be the new administrator.
    const TEngineResult r = Side->Query(QStringLiteral(
        "SELECT ID, FullName, Password, SecurityLevelID, \"Current\" FROM People WHERE ID <> 1 "
        "AND \"Current\" = 1"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][1].toString(), QStringLiteral("Anna Smith"));
    EXPECT_TRUE(IsPasswordHash(r.Rows[0][2].toString()));
    EXPECT_TRUE(VerifyPasswordHash(QStringLiteral("Secret#1"), r.Rows[0][2].toString()));
    EXPECT_EQ(r.Rows[0][3].toInt(), HighestSecurityLevel);
    EXPECT_EQ(AuthorID(), r.Rows[0][0].toInt());
    EXPECT_EQ(SecurityLevel(), HighestSecurityLevel);
    EXPECT_EQ(AuthorName(), QStringLiteral("Anna Smith"));
    // One row although three rounds were asked: the two refused rounds leave no history. LIKE is
    // used because the program's version follows "Log On ".
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM EditHistory WHERE LinkTable = 'People' AND StatusID = 200 "
                             "AND ChangeType LIKE 'Log On %'")),
        1);
}

TEST_F(TDBLogOnTest, CancellingTheFirstAdministratorEndsTheLogOn)
{
    AgreeToAFirstAdministrator();
    // The cancel comes at the password question, after a name was given, so the count below shows
    // that a name alone stores nobody.
    Responder.Answer(QStringLiteral("Anna Smith")).Cancel();
    EXPECT_FALSE(LogOn());
    EXPECT_TRUE(Told(TvqDialogKind::Message).contains(QStringLiteral("Could not log on, terminating.")));
    EXPECT_FALSE(DBConnected);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM People WHERE ID <> 1")), 0);
}

TEST_F(TDBLogOnTest, OnARemoteDatabaseTheFirstAdministratorIsMadeOnlyAfterAYes)
{
    SKIP_WITHOUT_REMOTE_SERVER();
    const TRemoteTestServer server = RemoteTestServer();
    std::unique_ptr<TEngineConnection> side = RemoteTestConnection();
    const QString name = CreateTestDatabase(*side, QStringLiteral("firstadmin"));
    // The fixture has already connected the program to its usual test database; that connection is
    // given up before the remote one is made.
    DBObject()->Disconnect();
    // The lambda returns nothing because ASSERT_TRUE needs a void function; a failure there leaves
    // the lambda only.
    const auto connect = [&] {
        Responder.AnswerFor(TvqDialogKind::Check, true); // the framework's tables
        DBObject()->Connect(server.Host, name, name, server.Password, QString(), server.Port, server.User,
                            QStringLiteral("test-signature"));
        ASSERT_TRUE(DBObject()->Connected()) << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    };
    // Counts people with a password, not all rows, so that a person without one in a new database
    // does not matter. The table is qualified with the database's name because side was opened
    // before that database existed.
    const auto people = [&] {
        return side
            ->Query(QStringLiteral("SELECT COUNT(*) FROM %1.People WHERE NOT Password IS NULL")
                        .arg(TEngineConnection::QuoteIdentifier(name)))
            .Rows[0][0]
            .toInt();
    };
    // Environment values are no consent on a server others share.
    qputenv(AdminNameVariable, "Ole Admin");
    qputenv(AdminPasswordVariable, "Unattended#7");
    connect();
    // Set after connecting, so that the yes for the framework's tables does not also answer the
    // question about the administrator.
    Responder.AnswerFor(TvqDialogKind::Check, false);
    EXPECT_FALSE(LogOn());
    EXPECT_TRUE(
        Told(TvqDialogKind::Check).join(u'\n').contains(QLatin1String("Nobody can log on to the database")));
    EXPECT_EQ(people(), 0);

    // The refused log-on ended in a disconnection, hence the second connect. Its yes still stands
    // when LogOn() asks, and the name and password come from the variables, which are still set.
    connect();
    EXPECT_TRUE(LogOn());
    EXPECT_EQ(people(), 1);
    DBObject()->Disconnect();
    side->Exec(QStringLiteral("DROP DATABASE ") + TEngineConnection::QuoteIdentifier(name));
}

TEST_F(TDBLogOnTest, FirstAdministratorFromTheEnvironment)
{
    AgreeToAFirstAdministrator();
    qputenv(AdminNameVariable, "Ole Admin");
    qputenv(AdminPasswordVariable, "Unattended#7");
    ASSERT_TRUE(LogOn());
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::StringInput).isEmpty());
    EXPECT_EQ(AuthorName(), QStringLiteral("Ole Admin"));
    EXPECT_EQ(SecurityLevel(), HighestSecurityLevel);

    // A second log-on finds someone who can log on, and shows the dialog.
    LogOffButKeepDB();
    // Outcome is still the default, so the dialog is shown and refused. A count of 1 also proves
    // that the first log-on did not show it.
    EXPECT_FALSE(LogOn());
    EXPECT_EQ(DialogShown, 1);
}

TEST_F(TDBLogOnTest, AnUnusableAdministratorFromTheEnvironmentIsRefused)
{
    AgreeToAFirstAdministrator();
    qputenv(AdminNameVariable, "Ole Admin");
    qputenv(AdminPasswordVariable, "short");
    // "short" has 5 characters, one too few. No question is asked again, as nobody may be there to
    // answer: the log-on fails.
    EXPECT_FALSE(LogOn());
    ASSERT_FALSE(Told(TvqDialogKind::Message).isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .first()
                    .endsWith(QStringLiteral("Password must be more than 5 characters long")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM People WHERE ID <> 1")), 0);
}

TEST_F(TDBLogOnTest, TheDialogsOutcomeSetsIdentityAndHistory)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), 90);
    Outcome = {true, id, 90};
    ASSERT_TRUE(LogOn());
    EXPECT_EQ(DialogShown, 1);
    EXPECT_EQ(AuthorID(), id);
    EXPECT_TRUE(SecurityValid());
    EXPECT_EQ(SecurityLevel(), 90);
    // No WHERE is needed: SetUp() emptied the table, so the one row is from this log-on. Its
    // StatusID carries the level, 90, and both LinkID and AuthorID the person.
    const TEngineResult h = Side->Query(
        QStringLiteral("SELECT LinkTable, LinkID, StatusID, AuthorID, ChangeType FROM EditHistory"));
    ASSERT_EQ(h.Rows.size(), 1);
    EXPECT_EQ(h.Rows[0][0].toString(), QStringLiteral("People"));
    EXPECT_EQ(h.Rows[0][1].toInt(), id);
    EXPECT_EQ(h.Rows[0][2].toInt(), 90);
    EXPECT_EQ(h.Rows[0][3].toInt(), id);
    EXPECT_EQ(h.Rows[0][4].toString(), QStringLiteral("Log On ") + ProgramFileVersion());

    LogOffButKeepDB();
    EXPECT_EQ(AuthorID(), 0);
    EXPECT_FALSE(SecurityValid());
    // A refused dialog ends in the message and a disconnection.
    Outcome = {};
    EXPECT_FALSE(LogOn());
    EXPECT_TRUE(Told(TvqDialogKind::Message).contains(QStringLiteral("Could not log on, terminating.")));
    EXPECT_FALSE(DBConnected);
}

TEST_F(TDBLogOnTest, ALevelOfZeroAsksForALogOnOnlyWhileNobodyIsLoggedOn)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), 0);
    Outcome = {true, id, 0};
    ASSERT_TRUE(LogOn());
    // Zero is a real level here and must not be taken for "nobody logged on". It is read twice,
    // and DialogShown staying at 1 shows that neither read asked for a new log-on.
    EXPECT_EQ(SecurityLevel(), 0);
    EXPECT_EQ(SecurityLevel(), 0);
    EXPECT_EQ(DialogShown, 1);

    DBObject()->Disconnect();
    EXPECT_EQ(SecurityLevel(), 0);
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("Database is not yet connected, cannot access Security Level")));
}

TEST_F(TDBLogOnTest, EveryLogOnForgetsThePreviousPersonsNameAndAddress)
{
    const int anna = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), 90);
    const int bo = AddPerson(QStringLiteral("Bo"), QStringLiteral("Berg"), 50);
    AddEmail(anna, QStringLiteral("anna@example.com"));
    AddEmail(bo, QStringLiteral("bo@example.com"));
    Outcome = {true, anna, 90};
    ASSERT_TRUE(LogOn());
    // Name and address are read before the log-off on purpose: a value kept from this first
    // reading would show up as Anna's in the checks for Bo.
    EXPECT_EQ(AuthorName(), QStringLiteral("Anna Smith"));
    EXPECT_EQ(AuthorEmailAddress(), QStringLiteral("anna@example.com"));

    LogOffButKeepDB();
    Outcome = {true, bo, 50};
    ASSERT_TRUE(LogOn());
    EXPECT_EQ(AuthorName(), QStringLiteral("Bo Berg"));
    EXPECT_EQ(AuthorEmailAddress(), QStringLiteral("bo@example.com"));
    EXPECT_EQ(SecurityLevel(), 50);
}

TEST_F(TDBLogOnTest, AfterALogOffAndOnTheDatasetsOfTheFirstLogOnStillReachTheServer)
{
    const int anna = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), 90);
    Outcome = {true, anna, 90};
    ASSERT_TRUE(LogOn());
    // One dataset opened before (as a form's), one bound once and kept (as the settings store's).
    TvqQuery opened;
    opened.SetSQL(QStringLiteral("SELECT ID, LastName FROM People WHERE ID = %1").arg(anna));
    opened.Open();
    TEngineQuery kept;
    kept.SetConnection(DBObject()->Connection());

    LogOffButKeepDB();
    ASSERT_TRUE(LogOn());
    ASSERT_NE(DBObject()->Connection(), nullptr);
    // Nothing binds kept again after the log-off, so it must have followed the program's
    // connection or that connection must have stayed the same object.
    EXPECT_EQ(kept.Connection(), DBObject()->Connection());
    kept.SetSQL(QStringLiteral("SELECT COUNT(*) FROM People"));
    EXPECT_NO_THROW(kept.Open());
    opened.Close();
    EXPECT_NO_THROW(opened.Open());
    EXPECT_EQ(opened.FieldByName(QStringLiteral("LastName"))->AsString(), QStringLiteral("Smith"));
}

TEST_F(TDBLogOnTest, MissingOrDoubledAddressesAreToldOnce)
{
    const int anna = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), 90);
    Outcome = {true, anna, 90};
    ASSERT_TRUE(LogOn());
    // Read twice, while the list below must hold exactly one message: the second call stays
    // silent.
    EXPECT_EQ(AuthorEmailAddress(), QString());
    EXPECT_EQ(AuthorEmailAddress(), QString());
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        QStringList{QStringLiteral("User: Anna Smith currently has no EmailAddress set in the system, please "
                                   "add an email address, so the system can provide email functionality for "
                                   "this user.")});

    AddEmail(anna, QStringLiteral("a1@example.com"));
    AddEmail(anna, QStringLiteral("a2@example.com"));
    LogOffButKeepDB();
    // Drops the message about the missing address, so that the size of 1 below counts only the one
    // about two addresses.
    Responder = TvqScriptedResponder();
    ASSERT_TRUE(LogOn());
    // Either address will do, since both begin with "a"; which of the two is taken is left open.
    EXPECT_TRUE(AuthorEmailAddress().startsWith(QStringLiteral("a")));
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(
        Told(TvqDialogKind::Message).first().contains(QStringLiteral("currently has 2 EmailAddresses")));
}

TEST_F(TDBLogOnTest, WithoutAnEditHistoryTableTheLogOnStillSucceeds)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), 90);
    Side->Exec(QStringLiteral("RENAME TABLE EditHistory TO EditHistoryAway"));
    Outcome = {true, id, 90};
    const bool ok = LogOn();
    // The table gets its name back before anything is checked, and the result waits in ok, so that
    // a failed check cannot leave later tests without the table.
    Side->Exec(QStringLiteral("RENAME TABLE EditHistoryAway TO EditHistory"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EditHistory")), 0);
}

TEST_F(TDBLogOnTest, TheSystemCompanyIsFoundOrAddedOnce)
{
    const QString name = QStringLiteral("O'Brien & Sons Ltd");
    // The quote is doubled by hand for the SQL literal, while the program gets the plain name and
    // has to handle the quote itself.
    const QString rows =
        QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE Name = 'O''Brien & Sons Ltd'");
    // The company is set once per process: a repeated run finds it set by the first, whose row must
    // still be the only one.
    if (SystemCompanyName().isEmpty()) {
        ASSERT_EQ(Count(rows), 0);
    }
    SetSystemCompanyName(name);
    ASSERT_EQ(SystemCompanyName(), name);
    const int id = SystemCompanyID();
    EXPECT_GT(id, 0);
    EXPECT_EQ(Count(rows), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT ID FROM Organisations WHERE Name = 'O''Brien & Sons Ltd'")), id);
    // A second name is ignored: name and ID stay as they were, and no row is added for it.
    SetSystemCompanyName(QStringLiteral("Someone Else"));
    EXPECT_EQ(SystemCompanyName(), name);
    EXPECT_EQ(SystemCompanyID(), id);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE Name = 'Someone Else'")), 0);
    EXPECT_EQ(MinOrgID(), Count(QStringLiteral("SELECT MIN(ID) FROM Organisations")));
}
