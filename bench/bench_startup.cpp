// The program's own start, timed from process start to its first window that asks something: on a
// new local database folder (the first start: the private server's folder made, the schema loaded,
// then the first-administrator window) and again on the same folder (a warm start: the private server
// starts on what is there). Each run is a child process of this program running the program's start
// (RunProgram); the first window it shows is answered "cancel", so the start ends there. Goals: warm
// at most 800 ms, first start at most 4 s.
// Printed as "RATIO first_start_ms <ms>" and "RATIO warm_start_ms <ms>".
#include "app/uProgramMain.h"
#include "controls/uBaseInputForm.h"
#include "platform/engine/EngineLocalServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

// The child: the program's start, up to its first window.
int Child(int argc, char **argv)
{
    InputFormModalRunner() = [](QDialog &aDialog) {
        std::printf("FIRST-WINDOW %s\n", aDialog.metaObject()->className());
        std::fflush(stdout);
        return int(QDialog::Rejected);
    };
    return RunProgram(argc, argv);
}

// Milliseconds from starting the child to the line that says its first window is up.
qint64 TimeStart(const QString &aHome, QString &aWindow)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), aHome);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("HALDEN_ADMIN_NAME"));
    env.remove(QStringLiteral("HALDEN_ADMIN_PASSWORD"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    qint64 shown = -1;
    QByteArray out;
    // A start that hangs (a window nobody answers) is a failed run, not a wait without end.
    while (shown < 0 && child.state() != QProcess::NotRunning && t.elapsed() < 120000) {
        child.waitForReadyRead(50);
        out += child.readAllStandardOutput();
        const int at = int(out.indexOf("FIRST-WINDOW "));
        if (at >= 0 && out.indexOf('\n', at) > at) {
            shown = t.elapsed();
            aWindow = QString::fromUtf8(out.mid(at + 13, out.indexOf('\n', at) - at - 13));
        }
    }
    // The start ends at that window once told to stop, and gives the folder's server back.
    child.terminate();
    if (!child.waitForFinished(20000))
        child.kill();
    child.waitForFinished(5000);
    return shown;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QString first, warm;
    const QString folder = home.path() + QStringLiteral("/.local/share/Brevan/Halden/Database");
    const qint64 firstMs = TimeStart(home.path(), first);
    // A warm start finds the folder's server stopped, not still stopping after the first run.
    TLocalServer::WaitStopped(folder, 20000);
    const qint64 warmMs = TimeStart(home.path(), warm);
    std::printf("first start reached %s, warm start reached %s\n", qPrintable(first), qPrintable(warm));
    std::printf("RATIO first_start_ms %lld\n", static_cast<long long>(firstMs));
    std::printf("RATIO warm_start_ms %lld\n", static_cast<long long>(warmMs));
    TLocalServer::WaitStopped(folder, 20000);
    // The database folder keeps some files read-only.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), home.path()});
    return firstMs < 0 || warmMs < 0 ? 1 : 0;
}
