// The program's start as a user meets it, each start a child process (startup_child.cpp) running
// the program's own entry against the tests' server: every way a start fails ends with its message
// and exit code and never shows the main window; a start that gets through shows it and opens the
// record its command line names.
#include "tests/forms/forms_fixture.h"

#include "app/uAppHooks.h"
#include "app/uProgramMain.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uNewDatabase.h"
#include "data/uPasswordHash.h"
#include "data/uSecrets.h"
#include "data/uSysRegSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <ostream>

namespace {

// What one start showed and how it ended.
struct TStartRun
{
    // Stays false when the deadline passed and the child had to be killed. Status and ExitCode
    // then come from the kill, so the tests assert Ended before they look at either.
    bool Ended = false;
    QProcess::ExitStatus Status = QProcess::CrashExit;
    int ExitCode = -1;
    // In the order the child reported them, which is what lets a test take the last entry of
    // Messages() as the final word of the start.
    QList<TvqDialogRequest> Asked;
    QStringList Windows, Shown;
    QString Trace; // the child's standard error
    // Only the end of the trace goes into a failure text, as that is where a start that went wrong
    // stops.
    std::string TraceTail() const { return Trace.right(4000).toStdString(); }
    QStringList Messages() const
    {
        QStringList texts;
        for (const TvqDialogRequest &r : Asked)
            if (r.Kind == TvqDialogKind::Message)
                texts << r.Text;
        return texts;
    }
    bool Asks(TvqDialogKind aKind) const
    {
        return std::any_of(Asked.begin(), Asked.end(), [aKind](const auto &r) { return r.Kind == aKind; });
    }
};

// Refused aims the child at a port nobody listens on. The other two reach the tests' server,
// WrongPassword with a password that cannot match.
enum class TServerUsed { Refused, WrongPassword, TestServer };
enum class TWhoCanLogOn { Nobody, Someone };

struct TFailedStartCase
{
    const char *Name;
    const char *Mode;        // what the child's log-on window does
    const char *LastMessage; // "%1" the database; empty: no message box at all
    TServerUsed Server;
    TWhoCanLogOn People;
    int ExitCode;
    // Makes Start() terminate the child at its first WINDOW line, instead of letting the mode end
    // the start.
    bool StopAtWindow;
    // Checked both ways: true requires TvqDBLogOnForm among the reported windows, false forbids
    // it.
    bool LogOnWindow;
};

// Holds what formatting, quoting or encoding could garble: percent signs, both kinds of quotes, a
// backslash and non-ASCII letters. The message has to show it unchanged. Neither "% " nor "%s" is
// a place marker to QString::arg, so the name passes through it intact.
const QString HostileName = QStringLiteral("50% \"D\u00e4t\u00e4\" %s \\ 'x'");
const char *const ConnectionFailed = "Connection Failed for \"%1\" Database";
const char *const LogOnFailed = "Could not log on, terminating.";

// The two log_on rows that differ only in People show the branch: with Someone the log-on window
// comes up and is cancelled, with Nobody it never appears, yet both end with LogOnFailed and
// ExitLogOnFailed.
const TFailedStartCase FailedStartCases[] = {
    {"no_server_on_the_port", "cancel", ConnectionFailed, TServerUsed::Refused, TWhoCanLogOn::Someone,
     ExitConnectionFailed, false, false},
    {"wrong_password", "cancel", ConnectionFailed, TServerUsed::WrongPassword, TWhoCanLogOn::Someone,
     ExitConnectionFailed, false, false},
    {"log_on_cancelled", "cancel", LogOnFailed, TServerUsed::TestServer, TWhoCanLogOn::Someone,
     ExitLogOnFailed, false, true},
    {"first_administrator_declined", "cancel", LogOnFailed, TServerUsed::TestServer, TWhoCanLogOn::Nobody,
     ExitLogOnFailed, false, false},
    {"stopped_at_the_log_on_window", "wait", LogOnFailed, TServerUsed::TestServer, TWhoCanLogOn::Someone,
     ExitTerminated, true, true},
    {"exception_at_the_log_on_window", "throw", "", TServerUsed::TestServer, TWhoCanLogOn::Someone,
     ExitStartFailed, false, true},
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TFailedStartCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class ProgramStart : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        // The program's database holds the firm's tables too, as the program makes them.
        StartApp();
        TvqNewDatabase creator(Side(), TestDatabase(), SystemDBName);
        // Creates only when something is missing, so a database that is already complete costs
        // neither the lock nor the work. The lock is held until the block ends, and so covers the
        // whole of Create().
        if (!creator.MissingObjects().isEmpty()) {
            const TSharedServerLock lock;
            creator.Create();
        }
        // Leaves nobody with a password, whatever an earlier test stored. A test that wants a
        // person who can log on calls SomeoneCanLogOn() after this. Removing Anna and Kay also
        // lets the last test count on finding exactly one Anna Smith.
        Side().Exec(QStringLiteral("UPDATE \"People\" SET \"Password\" = NULL"));
        Side().Exec(QStringLiteral(
            "DELETE FROM \"People\" WHERE \"FirstName\" IN ('Anna', 'Kay') AND \"LastName\" = 'Smith'"));
    }

    void SomeoneCanLogOn()
    {
        Side().Exec(QStringLiteral("INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"Password\", "
                                   "\"SecurityLevelID\", \"Current\") VALUES ('Kay', 'Smith', :P, 100, 1)"),
                    {{QStringLiteral("P"), HashPassword(QStringLiteral("Secret#1"), 1000)}});
    }

    // The program's connection settings, as the user's settings dialog stores them.
    void UseServer(const QString &aHost, int aPort, const QString &aPassword,
                   const QString &aDatabase = TestDatabase())
    {
        TvqRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Brevan\\Halden"), true));
        reg.WriteString(QStringLiteral("DatabasePath"), Dir.path() + QStringLiteral("/Database"));
        reg.WriteString(QStringLiteral("DatabaseName"), aDatabase);
        reg.WriteString(QStringLiteral("RemoteIP"), aHost);
        reg.WriteInteger(QStringLiteral("Port"), aPort);
        reg.WriteString(QStringLiteral("DBP"), ProtectSecret(aPassword));
        reg.WriteString(QStringLiteral("Signature"), ProtectSecret(QStringLiteral("test-signature")));
        // The child is a separate process that reads these settings for itself, so they must be
        // written out before Start() runs it.
        reg.Flush();
    }

    // Runs the child to its end; told to stop once it reports a line starting with aStopAt.
    TStartRun Start(const QStringList &aArguments, const QByteArray &aStopAt = QByteArray())
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The home and XDG folders point into the test's own directory, so the child neither reads
        // nor changes the settings of whoever runs the tests.
        env.insert(QStringLiteral("HOME"), Dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Dir.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("halden.trace.info=true"));
        // Inherited from the calling shell, these would make the outcome depend on who runs the
        // tests.
        for (const char *name : {AdminNameVariable, AdminPasswordVariable, "HALDEN_INSTALLATION_FILE"})
            env.remove(QString::fromLatin1(name));
        child.setProcessEnvironment(env);
        // Standard output carries the report lines parsed below and standard error the trace.
        // Merged, trace text could land in the middle of a report line.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/app_startup_child"),
                    aArguments);
        TStartRun run;
        // Generous: only a start that hangs waits this long.
        const QDeadlineTimer deadline(std::chrono::minutes(4));
        QByteArray out;
        // With no aStopAt this starts out true, so the child is never told to stop and has to end
        // by itself.
        bool stopped = aStopAt.isEmpty();
        while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // The short wait lets the loop look at the deadline again even while the child is
            // silent.
            child.waitForReadyRead(250);
            out += child.readAllStandardOutput();
            // Searches everything received so far, because a line may arrive in pieces, such as
            // "SHO" and then "WN TvqFrameworkForm". It must match at the start of the output or
            // right after a line break, so the same words inside a line do not count.
            if (!stopped && (out.startsWith(aStopAt) || out.contains('\n' + aStopAt))) {
                // A request the child can answer by closing down, unlike kill(). The tests expect
                // a normal exit with ExitTerminated after it. Setting the flag keeps it from being
                // sent twice.
                child.terminate();
                stopped = true;
            }
        }
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(30000);
        } else {
            run.Ended = true;
        }
        // Picks up what the child wrote between the last read in the loop and its end, often the
        // very message the test is after.
        out += child.readAllStandardOutput();
        run.Status = child.exitStatus();
        run.ExitCode = child.exitCode();
        run.Trace = QString::fromUtf8(child.readAllStandardError());
        for (const QByteArray &line : out.split('\n')) {
            const qsizetype blank = line.indexOf(' ');
            // Decoded only after the split into lines, so a line break inside a message, sent as
            // %0A, does not cut it in two. A line without a blank gives -1 and is taken whole, but
            // matches none of the prefixes below and is dropped.
            const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(blank + 1)));
            if (line.startsWith("ASKED ")) {
                TvqDialogRequest r;
                // The first word is the kind as a number and all the rest is the text: "3 Exit
                // Halden?" gives kind 3 and "Exit Halden?". Child and test must therefore agree on
                // the values of TvqDialogKind.
                r.Kind = static_cast<TvqDialogKind>(text.section(QLatin1Char(' '), 0, 0).toInt());
                r.Text = text.section(QLatin1Char(' '), 1);
                run.Asked << r;
            } else if (line.startsWith("WINDOW ")) {
                run.Windows << text;
            } else if (line.startsWith("SHOWN ")) {
                run.Shown << text;
            }
        }
        return run;
    }
};

class FailedStart : public ProgramStart, public ::testing::WithParamInterface<TFailedStartCase>
{
};

} // namespace

TEST_P(FailedStart, EndsWithItsMessageAndExitCode)
{
    const TFailedStartCase &c = GetParam();
    const TTestServer server = TestServer();
    // The Refused case is let through because its child only ever meets a closed port.
    if (c.Server != TServerUsed::Refused && !server.Shared())
        GTEST_SKIP() << "The start reaches the tests' server as a remote one (./test.sh runs it)";
    if (c.People == TWhoCanLogOn::Someone)
        SomeoneCanLogOn();
    if (c.Server == TServerUsed::Refused) {
        // Listening without naming a port makes the system pick a free one. The number is read
        // before close(), since a closed server reports port 0, and after it a connection to that
        // port is refused.
        QTcpServer free;
        ASSERT_TRUE(free.listen(QHostAddress::LocalHost));
        const int port = free.serverPort();
        free.close();
        // Nothing reaches a server, so the name may be any the user typed.
        UseServer(QStringLiteral("127.0.0.1"), port, QStringLiteral("any"), HostileName);
    } else {
        UseServer(server.Host, server.Port,
                  server.Password +
                      (c.Server == TServerUsed::WrongPassword ? QStringLiteral("-wrong") : QString()));
    }

    const TStartRun run =
        Start({QString::fromLatin1(c.Mode)}, c.StopAtWindow ? QByteArray("WINDOW ") : QByteArray());
    ASSERT_TRUE(run.Ended) << "The start did not end; its trace:\n" << run.TraceTail();
    EXPECT_EQ(run.Status, QProcess::NormalExit) << run.TraceTail();
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.TraceTail();
    const QStringList messages = run.Messages();
    // Only the ConnectionFailed text has a "%1" to fill; arg() returns the others unchanged.
    const QString last =
        QString::fromUtf8(c.LastMessage).arg(c.Server == TServerUsed::Refused ? HostileName : TestDatabase());
    // Earlier messages are allowed, only the last is compared. With no messages the index is -1,
    // for which value() returns an empty string, so the comparison fails instead of reading
    // outside the list.
    if (last.isEmpty())
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_EQ(messages.value(messages.size() - 1), last)
            << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.Windows.contains(QStringLiteral("TvqDBLogOnForm")), c.LogOnWindow)
        << run.Windows.join(' ').toStdString();
    EXPECT_FALSE(run.Shown.contains(QStringLiteral("TMainForm")));
    EXPECT_FALSE(run.Asks(TvqDialogKind::Splash));
}
// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ProgramMain, FailedStart, ::testing::ValuesIn(FailedStartCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The same watch sees the main window when the start gets through: here a new remote database's
// first administrator is made, the record named on the command line opens on the first
// activation, and the program is then told to stop.
TEST_F(ProgramStart, FirstAdministratorReachesTheMainWindowAndTheRecordOfTheCommandLine)
{
    const TTestServer server = TestServer();
    if (!server.Shared())
        GTEST_SKIP() << "The start reaches the tests' server as a remote one (./test.sh runs it)";
    UseServer(server.Host, server.Port, server.Password);
    // Kay gets no password, so there is still nobody who can log on and the child has to make the
    // first administrator. Her ID is needed before the start because the command line names it.
    const int kay =
        Side()
            .Query(QStringLiteral("INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"Current\") "
                                  "VALUES ('Kay', 'Smith', 1) RETURNING \"ID\""))
            .Rows[0][0]
            .toInt();
    const TStartRun run = Start(
        {QStringLiteral("admin"), QStringLiteral("SHOW"), QStringLiteral("People"), QString::number(kay)},
        "SHOWN TvqFrameworkForm");
    ASSERT_TRUE(run.Ended) << run.TraceTail();
    EXPECT_EQ(run.Status, QProcess::NormalExit) << run.TraceTail();
    EXPECT_EQ(run.ExitCode, ExitTerminated) << run.TraceTail();
    // Compares the whole list, so the order counts too: the main window first, then the record's
    // form, and nothing else shown.
    EXPECT_EQ(run.Shown, (QStringList{QStringLiteral("TMainForm"), QStringLiteral("TvqFrameworkForm")}));
    EXPECT_TRUE(run.Asks(TvqDialogKind::Splash));
    EXPECT_TRUE(run.Messages().isEmpty()) << run.Messages().join(QLatin1Char('\n')).toStdString();
    // Told to stop, the window closes without asking and saves what it saves at close.
    for (const TvqDialogRequest &r : run.Asked)
        EXPECT_NE(r.Text, QStringLiteral("Exit Halden?"));
    EXPECT_TRUE(run.Trace.contains(QStringLiteral("Out of TvqApplicationForm SaveSettings")))
        << run.TraceTail();
    const TEngineResult r = Side().Query(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE "
                                                        "\"FirstName\" = 'Anna' AND \"LastName\" = 'Smith'"));
    // Has to hold before Rows[0] is read. SetUp() removed any earlier Anna Smith, so this row was
    // made by the child.
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toInt(), HighestSecurityLevel);
}
