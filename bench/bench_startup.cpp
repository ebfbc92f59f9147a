// The program's own start, timed from process start to its first window that asks something. The
// first start is on a new local database folder (the private server's folder made, the schema
// loaded) and reaches the first administrator's window; a set-up run then makes that administrator
// (from the environment, untimed); the warm start is on that folder, which now has someone who can
// log on, and reaches the log-on window. Each run is a child process of this program running the
// program's start (RunProgram); the window it reaches is answered "cancel", so the start ends there.
// The child passes on the start's trace, and the warm start's time is split at its marks: the
// process up to its main(), the application object and the seams, the private server and the
// session, the database object's connection (its catalog reads), and the log-on window made.
// Goals: warm at most 800 ms, first start at most 1.5 s. Printed as "RATIO <name>_ms" lines, each
// with its goal where it has one.
#include "app/uProgramMain.h"
#include "controls/uBaseInputForm.h"
#include "platform/engine/EngineLocalServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

void Say(const char *aWhat, const QByteArray &aText)
{
    std::printf("%s %s\n", aWhat, aText.constData());
    std::fflush(stdout);
}

// The child: the program's start, up to its first window that asks something; a main window
// shown (the set-up run, whose administrator comes from the environment) ends it as well.
class TMainWindowWatch : public QObject
{
  public:
    using QObject::QObject;
    bool eventFilter(QObject *aObject, QEvent *aEvent) override
    {
        if (aEvent->type() == QEvent::Show && aObject->isWidgetType() &&
            qstrcmp(aObject->metaObject()->className(), "TMainForm") == 0)
            Say("FIRST-WINDOW", aObject->metaObject()->className());
        return false;
    }
};

void WatchForTheMainWindow()
{
    QCoreApplication::instance()->installEventFilter(new TMainWindowWatch(QCoreApplication::instance()));
}
Q_COREAPP_STARTUP_FUNCTION(WatchForTheMainWindow)

int Child(int argc, char **argv)
{
    Say("MAIN", "");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &aText) {
        Say("TRACE", aText.toUtf8().replace('\n', ' '));
    });
    InputFormModalRunner() = [](QDialog &aDialog) {
        Say("FIRST-WINDOW", aDialog.metaObject()->className());
        return int(QDialog::Rejected);
    };
    return RunProgram(argc, argv);
}

struct TRun
{
    qint64 Shown = -1; // ms from the child's start to its first window
    QString Window;
    QList<QPair<qint64, QByteArray>> Lines; // what the child said, with when it arrived
    // When the first line holding aText arrived; -1 when none did.
    qint64 At(const QByteArray &aText) const
    {
        for (const auto &[ms, line] : Lines)
            if (line.contains(aText))
                return ms;
        return -1;
    }
};

TRun TimeStart(const QString &aHome, bool aAdminFromEnvironment)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), aHome);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("HALDEN_ADMIN_NAME"));
    env.remove(QStringLiteral("HALDEN_ADMIN_PASSWORD"));
    if (aAdminFromEnvironment) {
        env.insert(QStringLiteral("HALDEN_ADMIN_NAME"), QStringLiteral("Bench Admin"));
        env.insert(QStringLiteral("HALDEN_ADMIN_PASSWORD"), QStringLiteral("Bench#Start1"));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("halden.trace.info=true"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    TRun run;
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    QByteArray pending;
    // A start that hangs (a window nobody answers) is a failed run, not a wait without end.
    while (run.Shown < 0 && child.state() != QProcess::NotRunning && t.elapsed() < 120000) {
        child.waitForReadyRead(20);
        pending += child.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            run.Lines.append({t.elapsed(), line});
            if (line.startsWith("FIRST-WINDOW ") && run.Shown < 0) {
                run.Shown = t.elapsed();
                run.Window = QString::fromUtf8(line.mid(13));
            }
        }
    }
    // The start ends at that window once told to stop, and gives the folder's server back.
    child.terminate();
    if (!child.waitForFinished(20000))
        child.kill();
    child.waitForFinished(5000);
    return run;
}

void Figure(const char *aName, qint64 aValue, qint64 aGoal = -1)
{
    std::printf("RATIO %s %lld\n", aName, static_cast<long long>(aValue));
    if (aGoal >= 0)
        std::printf("RATIO %s_goal %lld\n", aName, static_cast<long long>(aGoal));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.local/share/Brevan/Halden/Database");
    const TRun first = TimeStart(home.path(), false);
    // Each start finds the folder's server stopped, not still stopping after the run before.
    TLocalServer::WaitStopped(folder, 20000);
    const TRun setUp = TimeStart(home.path(), true);
    TLocalServer::WaitStopped(folder, 20000);
    const TRun warm = TimeStart(home.path(), false);
    TLocalServer::WaitStopped(folder, 20000);
    std::printf("first start reached %s, set-up run %s, warm start reached %s\n", qPrintable(first.Window),
                qPrintable(setUp.Window), qPrintable(warm.Window));
    Figure("first_start_ms", first.Shown, 1500);
    Figure("warm_start_ms", warm.Shown, 800);
    // The warm start's parts, between the marks of its trace.
    const qint64 marks[] = {0,
                            warm.At("MAIN"),
                            warm.At("Create Registry Reg object"),
                            warm.At("Completed Session Connect"),
                            warm.At("Connecting to DB done."),
                            warm.Shown};
    const char *const parts[] = {"warm_start_process_ms", "warm_start_application_ms", "warm_start_server_ms",
                                 "warm_start_catalog_ms", "warm_start_window_ms"};
    for (int i = 0; i < 5; ++i)
        if (marks[i] >= 0 && marks[i + 1] >= 0)
            Figure(parts[i], marks[i + 1] - marks[i]);
    // The database folder keeps some files read-only.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), home.path()});
    const bool reached = first.Window == QLatin1String("TvqFirstAdministratorForm") &&
                         warm.Window == QLatin1String("TvqDBLogOnForm");
    if (!reached)
        std::printf("the starts did not reach the windows they time\n");
    return reached ? 0 : 1;
}
