// A new database that works: first use on a fresh computer creates the local server, the two
// databases and every framework object, and the creation script's own checks all pass; a remote
// database is changed only after the user agreed.
#include "data/uDB.h"
#include "data/uLiveQuery.h"
#include "data/uNewDatabase.h"
#include "data/uSecrets.h"
#include "db_fixture.h"
#include "platform/engine/EngineLocalServer.h"
#include "platform/engine/EngineMode.h"
#include "tests/support/ServerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace {

// Gives each test its own installation file, with a known signature and database password, and
// leads the program to it through an environment variable.
class NewDatabaseTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        const QString file = Dir.path() + QStringLiteral("/Installation.ini");
        QSettings installation(file, QSettings::IniFormat);
        installation.setValue(QStringLiteral("Installation/Signature"), QStringLiteral("test-signature"));
        installation.setValue(QStringLiteral("Installation/DefaultDatabasePassword"), Password);
        // Writes the values to disk at once, so whoever opens the file by its name finds them.
        installation.sync();
        qputenv("HALDEN_INSTALLATION_FILE", file.toUtf8());
    }

    // Every check of a file, each failing with its own text.
    static void ExpectAllChecksPass(TEngineConnection &aConnection, const QString &aDatabase,
                                    const QString &aFile)
    {
        // The number of checks is compared with the number of AS "what" columns in the script's
        // own text. A check that returns no row would otherwise go unnoticed, since the loop below
        // only sees rows that came back.
        TvqNewDatabase database(aConnection, aDatabase, SystemDBName);
        QList<TvqSchemaCheck> checks;
        ASSERT_ENGINE(checks = database.RunChecks(aFile));
        // Every check gives its one row.
        EXPECT_EQ(checks.size(), TvqNewDatabase::ScriptFile(aFile).count(QLatin1String("AS \"what\"")))
            << aFile.toStdString();
        for (const TvqSchemaCheck &c : checks)
            EXPECT_TRUE(c.OK) << aFile.toStdString() << ": " << c.What.toStdString() << " ("
                              << c.Detail.toStdString() << ")";
    }

    // Counts the creation notices shown so far, each comparison adding 0 or 1. Told gathers
    // messages over the whole test, so the count stays at 1 after a second connect that creates
    // nothing.
    int CreationsTold() const
    {
        int n = 0;
        for (const QString &t : Told(TvqDialogKind::TimedMessage))
            n += t.startsWith(QLatin1String("Creating the framework's tables"));
        return n;
    }

    // SetUp writes it to the installation file. The first-use test then looks for it in the trace,
    // where it must not appear, and in the server's folder, where it must.
    const QString Password = QStringLiteral("1a2b3c4d5e");
};

TEST_F(NewDatabaseTest, FirstUseCreatesServerDatabasesAndTablesThatPassTheirChecks)
{
    // Short and in /tmp, so the server's socket fits in its folder.
    QByteArray templ = "/tmp/halden-first-XXXXXX";
    // mkdtemp replaces the X characters in the buffer itself, so templ holds the real folder name
    // afterwards.
    ASSERT_TRUE(mkdtemp(templ.data()));
    // Only the parent folder exists at this point. The Database folder inside it is left for the
    // first connect to make.
    const QString folder = QString::fromLocal8Bit(templ) + QStringLiteral("/Database");
    // The path must be stored before Connect, which takes the server's folder from this setting.
    QSettings(QStringLiteral("Brevan"), QStringLiteral("Halden"))
        .setValue(QStringLiteral("DatabasePath"), folder);

    DBObject()->Connect(QString());
    // An ASSERT, because everything after it needs the connection. The messages shown to the user
    // are printed to explain a failure.
    ASSERT_TRUE(DBObject()->Connected()) << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty())
        << "a local database is made without asking";
    EXPECT_EQ(DBObject()->DatabaseName(), QStringLiteral("Data"));
    EXPECT_EQ(DBObject()->ConnectionDetails(), folder);
    EXPECT_TRUE(QFileInfo(TLocalServer::PathsFor(folder).DataDir).isDir());
    EXPECT_EQ(CreationsTold(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty())
        << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    EXPECT_FALSE(Trace.join(u'\n').contains(Password)) << "the password is never traced";

    TEngineConnection *c = DBObject()->Connection();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(TvqNewDatabase(*c, QStringLiteral("Data"), SystemDBName).MissingObjects().isEmpty());
    EXPECT_FALSE(DBObject()->TableFields(QStringLiteral("BusinessObjects")).isEmpty())
        << "the column cache is filled";
    ExpectAllChecksPass(*c, QStringLiteral("Data"), QStringLiteral("checks.sql"));
    ExpectAllChecksPass(*c, QStringLiteral("Data"), QStringLiteral("checks-write.sql"));
    // Routines and triggers run in the program's mode: a backslash in a text they handle stays one.
    const TEngineResult modes = c->Query(QStringLiteral(
        "SELECT CONCAT(ROUTINE_SCHEMA, '.', ROUTINE_NAME), SQL_MODE FROM information_schema.ROUTINES WHERE "
        "ROUTINE_SCHEMA IN ('Data', 'SystemDB') UNION ALL SELECT CONCAT(TRIGGER_SCHEMA, '.', TRIGGER_NAME), "
        "SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA IN ('Data', 'SystemDB')"));
    // The server stores with each routine and trigger the SQL mode of the session that created it.
    // The mode of this session is therefore the value each of them must carry.
    const QString programMode =
        c->Query(QStringLiteral("SELECT @@SESSION.sql_mode")).Rows.value(0).value(0).toString();
    EXPECT_TRUE(programMode.contains(QLatin1String("NO_BACKSLASH_ESCAPES")))
        << "the creation left the program's mode";
    // Without this, an empty result would let the loop below pass having compared nothing.
    EXPECT_FALSE(modes.Rows.isEmpty());
    for (const auto &row : modes.Rows)
        EXPECT_EQ(row.value(1).toString(), programMode) << row.value(0).toString().toStdString();

    // No grid of people nor their edit form reads the password hash.
    const QString peopleGrid =
        c->Query(QStringLiteral("SELECT \"ViewScript\" FROM \"Data\".\"BusinessObjects\" "
                                "WHERE \"Name\" = 'People'"))
            .Rows.value(0)
            .value(0)
            .toString();
    ASSERT_FALSE(peopleGrid.isEmpty());
    TEngineResult grid;
    // The script holds a %s placeholder, which is not valid SQL, so it is replaced with nothing
    // before the query runs. The replacement works on a copy because replace changes the string it
    // is called on.
    ASSERT_ENGINE(grid = c->Query(QString(peopleGrid).replace(QStringLiteral("%s"), QString())));
    // Guards the loop: a result without columns would otherwise pass as one without a password.
    EXPECT_FALSE(grid.Columns.isEmpty());
    for (const auto &column : grid.Columns)
        EXPECT_NE(column.Name, QStringLiteral("Password"));
    TvqLiveQuery person(nullptr, QStringLiteral("People"));
    person.SetID(1);
    // Finding FullName proves that the fields were loaded, so the missing Password below means it
    // was left out and not that nothing was read.
    EXPECT_TRUE(person.FindField(QStringLiteral("FullName")));
    EXPECT_FALSE(person.FindField(QStringLiteral("Password")));
    // A new user has genders and person types to pick from.
    for (const char *field : {"GenderID", "PersonTypeID"})
        EXPECT_GE(c->Query(QStringLiteral("SELECT COUNT(*) FROM \"Data\".\"Types\" WHERE \"LinkTable\" = "
                                          "'People' AND \"LinkField\" = '%1'")
                               .arg(QLatin1String(field)))
                      .Rows.value(0)
                      .value(0)
                      .toInt(),
                  2)
            << field;

    // The next start reuses the server and the tables.
    DBObject()->Disconnect();
    EXPECT_FALSE(DBObject()->Connected());
    // The second connect finds the folder already filled. The creation count must stay at 1, and
    // the same checks must pass again on the reopened data.
    DBObject()->Connect(QString());
    EXPECT_TRUE(DBObject()->Connected());
    EXPECT_EQ(CreationsTold(), 1) << "nothing is created twice";
    ExpectAllChecksPass(*DBObject()->Connection(), QStringLiteral("Data"), QStringLiteral("checks.sql"));

    // The folder keeps the engine password, readable by its owner only ...
    EXPECT_EQ(TLocalServer::StoredPassword(folder), Password);
    // Collects every permission bit of group and others. A single one set on the password file
    // makes the masked value non-zero and fails the check.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(TLocalServer::PasswordFileName(folder)) & others);
    // ... so settings made afresh (another account, or these reset), with another generated
    // password and no key, still open the data.
    DBObject()->Disconnect();
    // Clearing drops every stored setting, so the path has to be written again or the next connect
    // would not be led to this folder.
    QSettings(QStringLiteral("Brevan"), QStringLiteral("Halden")).clear();
    QSettings(QStringLiteral("Brevan"), QStringLiteral("Halden"))
        .setValue(QStringLiteral("DatabasePath"), folder);
    QFile::remove(SecretKeyFileName());
    // The installation file now offers a password that differs from the one the server was created
    // with. The connect below can therefore succeed only by using the password kept in the folder.
    QSettings(qEnvironmentVariable("HALDEN_INSTALLATION_FILE"), QSettings::IniFormat)
        .setValue(QStringLiteral("Installation/DefaultDatabasePassword"), QStringLiteral("another-9"));
    DBObject()->Connect(QString());
    EXPECT_TRUE(DBObject()->Connected()) << Told(TvqDialogKind::Message).join(u'\n').toStdString();

    // The order matters: the connection closes first, then the server is released, and its folder
    // is removed only after a wait of up to 30 seconds for it to stop, since a running server
    // still uses those files.
    DBObject()->Disconnect();
    TLocalServer::Release(folder);
    EXPECT_TRUE(TLocalServer::WaitStopped(folder, 30000));
    QDir(QString::fromLocal8Bit(templ)).removeRecursively();
}

TEST_F(NewDatabaseTest, RemoteDatabaseIsChangedOnlyAfterTheUserAgreed)
{
    SKIP_WITHOUT_REMOTE_SERVER();
    const TRemoteTestServer server = RemoteTestServer();
    // A second connection, separate from the one in DBObject, inspects the database independently
    // and stays open while DBObject reconnects.
    std::unique_ptr<TEngineConnection> side = RemoteTestConnection();
    const QString name = CreateTestDatabase(*side, QStringLiteral("newremote"));
    // Both attempts use identical arguments, so the user's answer is the only thing that differs
    // between them.
    const auto connect = [&] {
        DBObject()->Connect(server.Host, name, name, server.Password, QString(), server.Port, server.User,
                            QStringLiteral("test-signature"));
    };

    Responder.AnswerFor(TvqDialogKind::Check, false);
    connect();
    // Declining does not refuse the connection: the user is connected to a database that still
    // lacks its tables.
    ASSERT_TRUE(DBObject()->Connected());
    ASSERT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 1);
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check)
                    .first()
                    .Text.contains(QLatin1String("lacks the framework's tables")));
    EXPECT_FALSE(TvqNewDatabase(*side, name, SystemDBName).MissingObjects().isEmpty())
        << "declined: nothing made";

    // The earlier refusal is not final. The same connect, made without a Disconnect in between,
    // creates the missing objects once the answer is yes.
    Responder.AnswerFor(TvqDialogKind::Check, true);
    connect();
    ASSERT_TRUE(DBObject()->Connected());
    EXPECT_TRUE(TvqNewDatabase(*side, name, SystemDBName).MissingObjects().isEmpty())
        << Told(TvqDialogKind::Message).join(u'\n').toStdString();
    ExpectAllChecksPass(*side, name, QStringLiteral("checks.sql"));

    // A routine made in a mode that reads backslashes as escapes is found by the checks.
    ASSERT_ENGINE(SetSessionMode(*side, QStringLiteral("ANSI,STRICT_TRANS_TABLES")));
    ASSERT_ENGINE(side->Exec(QStringLiteral("CREATE FUNCTION %1.\"Escaping\"() RETURNS INT RETURN 1")
                                 .arg(TEngineConnection::QuoteIdentifier(name))));
    // The function keeps the mode it was created in, so the session can return to the program's
    // mode before the checks run.
    ASSERT_ENGINE(RestoreProgramMode(*side));
    QList<TvqSchemaCheck> checks;
    ASSERT_ENGINE(checks = TvqNewDatabase(*side, name, SystemDBName).RunChecks());
    const auto found = std::find_if(checks.cbegin(), checks.cend(), [](const TvqSchemaCheck &c) {
        return c.What.contains(QLatin1String("NO_BACKSLASH_ESCAPES"));
    });
    // The iterator is read below, so the test must stop here if no check mentions the mode.
    ASSERT_NE(found, checks.cend());
    EXPECT_FALSE(found->OK);
    EXPECT_EQ(found->Detail, name + QStringLiteral(".Escaping"));

    // DBObject lets go of the database before the side connection drops it.
    DBObject()->Disconnect();
    side->Exec(QStringLiteral("DROP DATABASE ") + TEngineConnection::QuoteIdentifier(name));
}

TEST(NewDatabaseScript, StatementsSplitAtDollarLinesWithQuotedNames)
{
    // The separator is a line holding only $$, with trailing blanks or a carriage return allowed.
    // The text has four pieces, and the two made only of comments are dropped, which leaves two
    // statements. The semicolon inside 'a;b' does not split anything.
    const QStringList statements = TvqNewDatabase::ScriptStatements(
        QStringLiteral("-- heading\n$$\nSELECT 1 FROM {DATA}.\"T\"\r\n$$  \r\n-- only a comment\n$$\n"
                       "INSERT INTO {SYSTEMDB}.\"U\" VALUES ('a;b')\n"),
        QStringLiteral("Da\"ta"), QStringLiteral("SystemDB"));
    ASSERT_EQ(statements.size(), 2);
    // The placeholder becomes a quoted identifier with inner quotes doubled, so Da"ta turns into
    // "Da""ta". The line break before the separator is cut off, while the last statement, with no
    // separator after it, keeps its own.
    EXPECT_EQ(statements[0], QStringLiteral("SELECT 1 FROM \"Da\"\"ta\".\"T\""));
    EXPECT_EQ(statements[1], QStringLiteral("INSERT INTO \"SystemDB\".\"U\" VALUES ('a;b')\n"));
    EXPECT_TRUE(TvqNewDatabase::ValidName(QStringLiteral("Data_2")));
    // ValidName is stricter than the script splitter: a quote in a name is refused here although
    // the splitter can quote it.
    EXPECT_FALSE(TvqNewDatabase::ValidName(QStringLiteral("Da\"ta")));
}

} // namespace
