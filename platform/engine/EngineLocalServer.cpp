// Starting, sharing, supervising and stopping the private server of a database folder.
#include "platform/engine/EngineLocalServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Supervises the server: started by the program through "sh -c ... &" so that it outlives it.
// $1 server program, $2 its options file, $3 clients lock, $4 supervisor lock, $5 pid to adopt.
const char *const WatchdogScript =
    R"(# Supervises this folder's private database server; written by the program, do not edit.
alive() {
  # A zombie (an adopted server whose parent does not reap) counts as ended.
  read -r st < "/proc/$srv/stat" 2>/dev/null || return 1
  case "$st" in *") Z "*|*") X "*) return 1 ;; esac
  return 0
}
exec 8>>"$4"
flock -x 8 || exit 1
if [ -n "$5" ]; then
  srv="$5"
else
  "$1" --defaults-file="$2" 3>&- 8>&- </dev/null >/dev/null 2>&1 &
  srv=$!
fi
echo started >&3
exec 3>&-
exec 9>>"$3"
while alive; do
  if flock -x -w 1 9; then
    kill -TERM "$srv" 2>/dev/null
    n=0
    while alive; do
      sleep 0.1
      n=$((n + 1))
      [ "$n" -eq 600 ] && kill -KILL "$srv" 2>/dev/null
    done
    exit 0
  fi
done
)";

// The server tells its service manager when it takes connections ("READY=1"); a datagram socket of
// our own stands in for one, so the start is seen the moment it is done rather than at the next look.
class TReadyNotice
{
  public:
    TReadyNotice()
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0)
            return;
        // An abstract name: nothing on the disk, and gone with the socket.
        m_name = "halden-ready-" + QByteArray::number(::getpid()) + '-' +
                 QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::copy(m_name.cbegin(), m_name.cend(), addr.sun_path + 1); // abstract: no terminating zero
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(m_name.size()));
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), length) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~TReadyNotice()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TReadyNotice(const TReadyNotice &) = delete;
    TReadyNotice &operator=(const TReadyNotice &) = delete;

    // "NOTIFY_SOCKET=..." for the server's environment; empty without a socket.
    QByteArray Environment() const { return m_fd < 0 ? QByteArray() : "NOTIFY_SOCKET=@" + m_name; }
    // Waits up to ms for the server's next notice.
    void Wait(int ms)
    {
        if (m_fd < 0) {
            QThread::msleep(ulong(ms));
            return;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, ms) <= 0)
            return;
        char buffer[512];
        while (::recv(m_fd, buffer, sizeof buffer, 0) > 0) {
        }
    }

  private:
    int m_fd = -1;
    QByteArray m_name;
};

// A server started early (Prestart) that the next Acquire waits for; it holds the start lock until then.
struct TPendingStart
{
    int StartLock = -1;
    std::shared_ptr<TReadyNotice> Notice;
};

struct TRegistry
{
    QMutex Mutex;
    QHash<QString, int> ClientLocks; // folder -> descriptor holding the shared lock
    QHash<QString, TPendingStart> Pending;
};

TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

[[noreturn]] void Refuse(const QString &message, TEngineErrorClass errorClass = TEngineErrorClass::Other)
{
    throw EEngineError(errorClass, message);
}

int OpenLock(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        Refuse(QStringLiteral("Cannot open the lock file %1: %2")
                   .arg(path, QString::fromLocal8Bit(strerror(errno))));
    return fd;
}

bool TryLock(int fd, int op)
{
    while (::flock(fd, op | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool LockWithin(int fd, int op, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!TryLock(fd, op)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// True when some process holds the lock file (it cannot be taken exclusively).
bool IsHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool free = TryLock(fd, LOCK_EX);
    ::close(fd); // drops the lock when we took it
    return !free;
}

bool ProcessAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool SocketListening(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un addr{};
    if (size_t(name.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

// Until the socket listens (true), the server is gone (gone() says so) or the time is out.
bool WaitUntilListening(const QString &socket, TReadyNotice &notice, const std::function<bool()> &gone,
                        const TLocalServerOptions &options, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!SocketListening(socket)) {
        if (gone())
            return SocketListening(socket);
        if (timer.elapsed() > timeoutMs)
            return false;
        if (options.WhileWaiting)
            options.WhileWaiting();
        notice.Wait(10);
    }
    return true;
}

QString FindProgram(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name,
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                               QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
    if (path.isEmpty())
        Refuse(QStringLiteral("The database server program \"%1\" is not installed").arg(name));
    return path;
}

// mariadbd refuses to run as root unless told so.
QString RootUser()
{
    if (::geteuid() != 0)
        return QString();
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

QString OptionValue(const QString &value)
{
    QString v = value;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + v + u'"';
}

QString BacktickName(const QString &name)
{
    QString n = name;
    n.replace(u'`', QLatin1String("``"));
    return u'`' + n + u'`';
}

QString SqlString(const QString &text)
{
    return TEngineConnection::QuoteString(text);
}

void WriteFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        Refuse(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
    f.setPermissions(permissions);
}

void WriteConfig(const TLocalServerOptions &options, const TLocalServer::TPaths &p)
{
    // Statements may read and write files only in a folder of the server's own that nothing else
    // uses, so no stored text can reach the program's or the user's files.
    const QString files = p.Folder + QStringLiteral("/server-files");
    QDir().mkpath(files);
    QFile::setPermissions(files, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList lines = {
        QStringLiteral("[mariadbd]"),
        QStringLiteral("datadir=") + OptionValue(p.DataDir),
        QStringLiteral("socket=") + OptionValue(p.Socket),
        QStringLiteral("pid-file=") + OptionValue(p.PidFile),
        QStringLiteral("log-error=") + OptionValue(p.ErrorLog),
        QStringLiteral("tmpdir=") + OptionValue(p.TempDir),
        QStringLiteral("secure-file-priv=") + OptionValue(files),
        QStringLiteral("skip-name-resolve"),
        QStringLiteral("character-set-server=utf8mb4"),
        QStringLiteral("collation-server=utf8mb4_unicode_ci"),
        QStringLiteral("sql-mode=ANSI,STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES"),
        QStringLiteral("lower-case-table-names=0"),
        QStringLiteral("max-allowed-packet=64M"),
        QStringLiteral("log-bin-trust-function-creators=1"),
        QStringLiteral("event-scheduler=ON"),
        QStringLiteral("innodb-buffer-pool-size=32M"),
        QStringLiteral("innodb-log-file-size=16M"),
        QStringLiteral("innodb-temp-data-file-path=ibtmp1:1M:autoextend"), // not 12 MB written at every start
        QStringLiteral("innodb-buffer-pool-dump-at-shutdown=OFF"),
        QStringLiteral("innodb-buffer-pool-load-at-startup=OFF"),
        QStringLiteral("key-buffer-size=1M"),
        QStringLiteral("aria-pagecache-buffer-size=8M"),
        QStringLiteral("performance-schema=OFF"),
        QStringLiteral(
            "plugin-load-add=metadata_lock_info"), // named edit locks show in the session lock list
        QStringLiteral("log-warnings=1"),
    };
    if (options.LoopbackPort > 0) {
        // Never a plain connection over the network.
        lines << QStringLiteral("bind-address=127.0.0.1")
              << QStringLiteral("port=") + QString::number(options.LoopbackPort)
              << QStringLiteral("ssl-cert=") + OptionValue(options.CertificateFile)
              << QStringLiteral("ssl-key=") + OptionValue(options.KeyFile)
              << QStringLiteral("require-secure-transport=ON");
    } else {
        lines << QStringLiteral("skip-networking");
    }
    const QString user = RootUser();
    if (!user.isEmpty())
        lines.append(QStringLiteral("user=") + user);
    WriteFile(p.Config, (lines.join(u'\n') + u'\n').toUtf8(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString ErrorLogTail(const QString &path, qint64 from)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    if (from > 0 && from <= f.size())
        f.seek(from);
    QStringList errors;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &l : lines)
        if (l.contains(QLatin1String("ERROR")))
            errors.append(l.trimmed());
    if (errors.isEmpty())
        errors = lines.mid(std::max<qsizetype>(0, lines.size() - 5));
    return errors.mid(std::max<qsizetype>(0, errors.size() - 8)).join(u'\n');
}

// The server's own scripts that make its system tables, as its installer runs them, less the help
// texts and the "sys" schema (neither is used here, and the latter is most of the installer's time).
// Empty when the server's script folder is not where it is looked for.
QByteArray SystemTablesScript()
{
    const QStringList folders = {QStringLiteral("/usr/share/mysql"), QStringLiteral("/usr/share/mariadb"),
                                 QStringLiteral("/usr/local/share/mysql")};
    const QStringList files = {
        QStringLiteral("mysql_system_tables.sql"), QStringLiteral("mysql_performance_tables.sql"),
        QStringLiteral("mysql_system_tables_data.sql"), QStringLiteral("maria_add_gis_sp_bootstrap.sql")};
    for (const QString &folder : folders) {
        QByteArray script;
        bool complete = true;
        for (const QString &name : files) {
            QFile f(folder + u'/' + name);
            if (!f.open(QIODevice::ReadOnly)) {
                complete = false;
                break;
            }
            script += f.readAll() + '\n';
        }
        if (complete)
            return script;
    }
    return QByteArray();
}

// The file or folder (its entries) reaches the disk.
bool SyncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Everything written below the folder reaches the disk (the bootstrap itself skips every sync). File
// by file, not the whole file system, which on a busy computer holds much that is not ours.
void SyncFolder(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    bool synced = true;
    while (synced && it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink())
            synced = SyncPath(info.filePath(), info.isDir());
    }
    if (!synced || !SyncPath(folder, true))
        Refuse(QStringLiteral("Cannot write the new server files in %1 to the disk").arg(folder));
}

// Fills the staging folder's databases on a server of its own (private socket, no syncs: the
// folder is synced once it is complete), stopped cleanly before the folder is put in place.
void PrepareStaging(const TLocalServerOptions &options, const TLocalServer::TPaths &p, const QString &staging)
{
    const QString socket = p.Socket + QStringLiteral(".new");
    const QString pidFile = p.Folder + QStringLiteral("/mariadb.new.pid");
    QFile::remove(socket);
    QStringList args = {QStringLiteral("--defaults-file=") + p.Config,
                        QStringLiteral("--datadir=") + staging,
                        QStringLiteral("--socket=") + socket,
                        QStringLiteral("--pid-file=") + pidFile,
                        QStringLiteral("--skip-networking"), // the port is the finished folder's
                        QStringLiteral("--debug-no-sync"),
                        QStringLiteral("--innodb-flush-log-at-trx-commit=0"),
                        QStringLiteral("--innodb-flush-method=fsync"),
                        QStringLiteral("--innodb-log-file-buffering=ON"),
                        QStringLiteral("--innodb-doublewrite=OFF"),
                        QStringLiteral("--event-scheduler=OFF")};
    if (const QString user = RootUser(); !user.isEmpty())
        args.append(QStringLiteral("--user=") + user);
    TReadyNotice notice;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NOTIFY_SOCKET"));
    if (const QByteArray entry = notice.Environment(); !entry.isEmpty())
        env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLatin1(entry.mid(14)));
    QProcess server;
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Ends with this program, whatever ends it: nothing keeps running on a folder that is not in place.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const qint64 logStart = QFileInfo(p.ErrorLog).size();
    const auto cleanUp = [&] {
        server.kill();
        server.waitForFinished(10000);
        QFile::remove(socket);
        QFile::remove(pidFile);
    };
    try {
        server.start(FindProgram(QStringLiteral("mariadbd")), args);
        if (!server.waitForStarted(10000))
            Refuse(QStringLiteral("The database server did not start: %1").arg(server.errorString()));
        const bool up = WaitUntilListening(
            socket, notice,
            [&] { return server.waitForFinished(0) || server.state() == QProcess::NotRunning; }, options,
            120000);
        if (!up)
            Refuse(QStringLiteral("The database server for the new folder %1 did not start:\n%2")
                       .arg(p.Folder, ErrorLogTail(p.ErrorLog, logStart)),
                   TEngineErrorClass::LostConnection);
        {
            const std::unique_ptr<TEngineConnection> c =
                TLocalServer::ConnectSocket(p.Folder, socket, options.Password);
            options.PrepareNewFolder(*c);
        }
        server.terminate();
        if (!server.waitForFinished(120000) || server.exitStatus() != QProcess::NormalExit ||
            server.exitCode() != 0)
            Refuse(QStringLiteral("The database server for the new folder %1 did not stop cleanly:\n%2")
                       .arg(p.Folder, ErrorLogTail(p.ErrorLog, logStart)));
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void Install(const TLocalServerOptions &options, const TLocalServer::TPaths &p)
{
    const QString staging = p.DataDir + QStringLiteral(".new");
    QDir(staging).removeRecursively();
    // The engine user and the databases; only the password's hash is written down.
    QStringList sql = {
        QStringLiteral("FLUSH PRIVILEGES;")}; // account statements need the grant tables loaded
    const QString hash = TLocalServer::NativePasswordHash(options.Password);
    sql.append(
        QStringLiteral("CREATE USER `%1`@`localhost`%2;")
            .arg(TEngineConnection::EngineUser,
                 hash.isEmpty() ? QString() : QStringLiteral(" IDENTIFIED BY PASSWORD ") + SqlString(hash)));
    sql.append(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `%1`@`localhost` WITH GRANT OPTION;")
                   .arg(TEngineConnection::EngineUser));
    if (options.LoopbackPort > 0) {
        // A connection over TCP is from 127.0.0.1, never "localhost", as names are not resolved.
        sql.append(QStringLiteral("CREATE USER `%1`@`127.0.0.1`%2 REQUIRE SSL;")
                       .arg(TEngineConnection::EngineUser,
                            hash.isEmpty() ? QString()
                                           : QStringLiteral(" IDENTIFIED BY PASSWORD ") + SqlString(hash)));
        sql.append(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `%1`@`127.0.0.1` WITH GRANT OPTION;")
                       .arg(TEngineConnection::EngineUser));
    }
    for (const QString &db : options.Databases)
        if (!db.trimmed().isEmpty())
            sql.append(
                QStringLiteral(
                    "CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;")
                    .arg(BacktickName(db.trimmed())));
    const QString user = RootUser();
    const qint64 logStart = QFileInfo(p.ErrorLog).size();
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    const QByteArray systemTables = SystemTablesScript();
    QString initFile;
    if (!systemTables.isEmpty()) {
        // The server's bootstrap, fed the system tables and then ours, without a sync per statement.
        QDir().mkpath(staging);
        QStringList args = {
            QStringLiteral("--defaults-file=") + p.Config, QStringLiteral("--bootstrap"),
            QStringLiteral("--datadir=") + staging,        QStringLiteral("--log-warnings=0"),
            QStringLiteral("--enforce-storage-engine="),   QStringLiteral("--max-allowed-packet=8M"),
            QStringLiteral("--net-buffer-length=16K"),     QStringLiteral("--debug-no-sync")};
        if (!user.isEmpty())
            args.append(QStringLiteral("--user=") + user);
        const QString socketUser = user.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : user;
        QByteArray script = "CREATE DATABASE IF NOT EXISTS mysql;\nUSE mysql;\n";
        script += "SET @auth_root_socket=" +
                  SqlString(socketUser.isEmpty() ? QStringLiteral("root") : socketUser).toUtf8() + ";\n";
        script += systemTables + (sql.join(u'\n') + u'\n').toUtf8();
        install.start(FindProgram(QStringLiteral("mariadbd")), args);
        if (install.waitForStarted(10000)) {
            install.write(script);
            install.closeWriteChannel();
        }
    } else {
        initFile = p.Folder + QStringLiteral("/install.sql");
        WriteFile(initFile, (sql.join(u'\n') + u'\n').toUtf8(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QStringList args = {QStringLiteral("--defaults-file=") + p.Config,
                            QStringLiteral("--datadir=") + staging,
                            QStringLiteral("--auth-root-authentication-method=socket"),
                            QStringLiteral("--skip-test-db"), QStringLiteral("--extra-file=") + initFile};
        if (!user.isEmpty())
            args.append(QStringLiteral("--user=") + user);
        install.start(FindProgram(QStringLiteral("mariadb-install-db")), args);
    }
    const bool finished = install.waitForStarted(10000) && install.waitForFinished(180000);
    if (!initFile.isEmpty())
        QFile::remove(initFile);
    if (!finished || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(install.readAll()).trimmed();
        const QString log = ErrorLogTail(p.ErrorLog, logStart);
        QDir(staging).removeRecursively();
        Refuse(QStringLiteral("Creating the database server files in %1 failed:\n%2")
                   .arg(p.Folder, !log.isEmpty()     ? log
                                  : output.isEmpty() ? install.errorString()
                                                     : output.right(2000)));
    }
    try {
        if (options.PrepareNewFolder)
            PrepareStaging(options, p, staging);
        SyncFolder(staging);
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    if (!QDir().rename(staging, p.DataDir))
        Refuse(QStringLiteral("Cannot move the new server files to %1").arg(p.DataDir));
    if (!SyncPath(p.Folder, true))
        Refuse(QStringLiteral("Cannot write the new server files in %1 to the disk").arg(p.Folder));
}

// Starts the supervising script detached from this program; it holds the supervisor lock on return.
void SpawnWatchdog(const TLocalServer::TPaths &p, qint64 adoptPid,
                   const QByteArray &notifyEntry = QByteArray())
{
    WriteFile(p.Watchdog, QByteArray(WatchdogScript), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        Refuse(QStringLiteral("Cannot start the database server supervisor"));
    if (fds[1] == 3) { // keep the write end away from the descriptor it is copied to
        const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        ::close(fds[1]);
        fds[1] = moved;
    }
    const QByteArrayList args = {
        "/bin/sh",
        "-c",
        "/bin/sh \"$0\" \"$@\" &",
        QFile::encodeName(p.Watchdog),
        QFile::encodeName(adoptPid > 0 ? QString() : FindProgram(QStringLiteral("mariadbd"))),
        QFile::encodeName(p.Config),
        QFile::encodeName(p.ClientsLock),
        QFile::encodeName(p.WatchdogLock),
        adoptPid > 0 ? QByteArray::number(adoptPid) : QByteArray()};
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    // The server reports its start to us only, never to a service manager this program runs under.
    QByteArray notify = notifyEntry;
    std::vector<char *> envp;
    for (char **e = environ; *e; ++e)
        if (strncmp(*e, "NOTIFY_SOCKET=", 14) != 0)
            envp.push_back(*e);
    if (!notify.isEmpty())
        envp.push_back(notify.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        Refuse(QStringLiteral("Cannot start the database server supervisor: %1")
                   .arg(QString::fromLocal8Bit(strerror(rc))));
    }
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The supervisor answers once it holds its lock (an older one may still be finishing).
    char buffer[16];
    pollfd pfd{fds[0], POLLIN, 0};
    const bool answered = ::poll(&pfd, 1, 30000) > 0 && ::read(fds[0], buffer, sizeof buffer) > 0;
    ::close(fds[0]);
    if (!answered)
        Refuse(QStringLiteral("The database server supervisor did not start"));
}

qint64 ReadPid(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toLongLong();
}

// Only a server started for this folder may be killed.
bool IsOurServer(qint64 pid, const TLocalServer::TPaths &p)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().contains(QFile::encodeName(QStringLiteral("--defaults-file=") + p.Config));
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Under the start lock: whatever state the folder is in, leave a supervised server listening.
void StartOrAdopt(const TLocalServerOptions &options, const TLocalServer::TPaths &p)
{
    const bool listening = SocketListening(p.Socket);
    const bool supervised = IsHeld(p.WatchdogLock);
    qint64 pid = ReadPid(p.PidFile);
    if (listening && supervised)
        return;
    if (listening) {
        if (!ProcessAlive(pid) || !IsOurServer(pid, p))
            Refuse(QStringLiteral("Another program is listening on %1").arg(p.Socket));
        SpawnWatchdog(p, pid);
        return;
    }
    if (ProcessAlive(pid) && IsOurServer(pid, p)) {
        // Still starting (crash recovery) or hung: give it time, then replace it.
        if (WaitFor([&] { return SocketListening(p.Socket) || !ProcessAlive(pid); }, 20000) &&
            SocketListening(p.Socket)) {
            if (!IsHeld(p.WatchdogLock))
                SpawnWatchdog(p, pid);
            return;
        }
        ::kill(pid_t(pid), SIGKILL);
        WaitFor([&] { return !ProcessAlive(pid); }, 10000);
    }
    QDir().mkpath(p.TempDir);
    WriteConfig(options, p);
    if (!QFileInfo::exists(p.DataDir + QStringLiteral("/mysql")))
        Install(options, p);
    const qint64 logStart = QFileInfo(p.ErrorLog).size();
    TReadyNotice notice;
    SpawnWatchdog(p, 0, notice.Environment());
    const bool up = WaitUntilListening(
        p.Socket, notice, [&] { return !IsHeld(p.WatchdogLock); }, options, 120000);
    if (!up)
        Refuse(QStringLiteral("The database server for %1 did not start:\n%2")
                   .arg(p.Folder, ErrorLogTail(p.ErrorLog, logStart)),
               TEngineErrorClass::LostConnection);
}

} // namespace

TLocalServer::TPaths TLocalServer::PathsFor(const QString &folder)
{
    TPaths p;
    const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    p.Folder = QDir::cleanPath(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    p.DataDir = p.Folder + QStringLiteral("/mariadb");
    p.TempDir = p.Folder + QStringLiteral("/tmp");
    p.PidFile = p.Folder + QStringLiteral("/mariadb.pid");
    p.ErrorLog = p.Folder + QStringLiteral("/mariadb.err");
    p.Config = p.Folder + QStringLiteral("/mariadb.cnf");
    p.Watchdog = p.Folder + QStringLiteral("/watchdog.sh");
    p.ClientsLock = p.Folder + QStringLiteral("/clients.lock");
    p.StartLock = p.Folder + QStringLiteral("/start.lock");
    p.WatchdogLock = p.Folder + QStringLiteral("/watchdog.lock");
    p.Socket = p.Folder + QStringLiteral("/mariadb.sock");
    if (QFile::encodeName(p.Socket).size() > 100) {
        // Unix socket paths are limited to 107 bytes.
        QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (base.isEmpty() || !QFileInfo(base).isWritable() || QFile::encodeName(base).size() > 60)
            base = QStringLiteral("/tmp");
        const QByteArray hash =
            QCryptographicHash::hash(QFile::encodeName(p.Folder), QCryptographicHash::Sha1);
        p.Socket = base + QStringLiteral("/halden-") + QString::fromLatin1(hash.toHex().left(16)) +
                   QStringLiteral(".sock");
    }
    return p;
}

bool TLocalServer::Prestart(const QString &folder)
{
    const TPaths p = PathsFor(folder);
    if (folder.trimmed().isEmpty() || !QFileInfo::exists(p.DataDir + QStringLiteral("/mysql")))
        return false;
    TRegistry &registry = Registry();
    QMutexLocker guard(&registry.Mutex);
    if (registry.Pending.contains(p.Folder))
        return true;
    int startFd = -1;
    try {
        if (!registry.ClientLocks.contains(p.Folder)) {
            const int fd = OpenLock(p.ClientsLock);
            // A server that is stopping is left to Acquire.
            if (!TryLock(fd, LOCK_SH)) {
                ::close(fd);
                return false;
            }
            registry.ClientLocks.insert(p.Folder, fd);
        }
        // Only the plain case, nothing running and nobody else starting; Acquire sorts out the rest.
        if (IsHeld(p.WatchdogLock))
            return false;
        startFd = OpenLock(p.StartLock);
        const qint64 pid = ReadPid(p.PidFile);
        if (!TryLock(startFd, LOCK_EX) || IsHeld(p.WatchdogLock) || SocketListening(p.Socket) ||
            (ProcessAlive(pid) && IsOurServer(pid, p))) {
            ::close(startFd);
            return false;
        }
        QDir().mkpath(p.TempDir);
        WriteConfig(TLocalServerOptions{}, p);
        TPendingStart pending;
        pending.StartLock = startFd;
        pending.Notice = std::make_shared<TReadyNotice>();
        SpawnWatchdog(p, 0, pending.Notice->Environment());
        registry.Pending.insert(p.Folder, pending);
        return true;
    } catch (const EEngineError &) {
        // Acquire starts it again and reports what fails.
        if (startFd >= 0)
            ::close(startFd);
        return false;
    }
}

QString TLocalServer::Acquire(const TLocalServerOptions &options, bool verify)
{
    if (options.DatabaseFolder.trimmed().isEmpty())
        Refuse(QStringLiteral("No database folder given for the local database"));
    if (!QDir().mkpath(options.DatabaseFolder))
        Refuse(QStringLiteral("Cannot create the database folder %1").arg(options.DatabaseFolder));
    const TPaths p = PathsFor(options.DatabaseFolder);

    TRegistry &registry = Registry();
    QMutexLocker guard(&registry.Mutex);
    if (!registry.ClientLocks.contains(p.Folder)) {
        const int fd = OpenLock(p.ClientsLock);
        // The supervisor holds it exclusively only while it stops the server.
        if (!LockWithin(fd, LOCK_SH, 120000)) {
            ::close(fd);
            Refuse(QStringLiteral("The database server for %1 does not stop").arg(p.Folder));
        }
        registry.ClientLocks.insert(p.Folder, fd);
    }
    if (registry.Pending.contains(p.Folder)) {
        const TPendingStart pending = registry.Pending.take(p.Folder);
        const bool up = WaitUntilListening(
            p.Socket, *pending.Notice, [&] { return !IsHeld(p.WatchdogLock); }, options, 120000);
        ::close(pending.StartLock);
        if (up)
            return p.Socket;
        // Started again below under the start lock, which reports what fails.
    }
    if (!verify && IsHeld(p.WatchdogLock) && ProcessAlive(ReadPid(p.PidFile)))
        return p.Socket;

    const int startFd = OpenLock(p.StartLock);
    if (!LockWithin(startFd, LOCK_EX, 180000)) {
        ::close(startFd);
        Refuse(QStringLiteral("Another program is still starting the database server for %1").arg(p.Folder));
    }
    try {
        StartOrAdopt(options, p);
    } catch (...) {
        ::close(startFd);
        throw;
    }
    ::close(startFd);
    return p.Socket;
}

std::unique_ptr<TEngineConnection> TLocalServer::ConnectSocket(const QString &folder, const QString &socket,
                                                               const QString &password)
{
    std::unique_ptr<TEngineConnection> c(new TEngineConnection);
    c->m_local = true;
    c->m_folder = folder;
    c->Open(QString(), 0, socket, TEngineConnection::EngineUser, password, QString());
    return c;
}

void TLocalServer::Release(const QString &folder)
{
    const TPaths p = PathsFor(folder);
    TRegistry &registry = Registry();
    QMutexLocker guard(&registry.Mutex);
    if (const auto pending = registry.Pending.constFind(p.Folder); pending != registry.Pending.cend()) {
        ::close(pending.value().StartLock);
        registry.Pending.erase(pending);
    }
    const auto it = registry.ClientLocks.find(p.Folder);
    if (it == registry.ClientLocks.end())
        return;
    ::close(it.value());
    registry.ClientLocks.erase(it);
}

bool TLocalServer::WaitStopped(const QString &folder, int timeoutMs)
{
    const TPaths p = PathsFor(folder);
    return WaitFor(
        [&] {
            const qint64 pid = ReadPid(p.PidFile);
            return !IsHeld(p.WatchdogLock) && !(ProcessAlive(pid) && IsOurServer(pid, p));
        },
        timeoutMs);
}

bool TLocalServer::IsRunning(const QString &folder)
{
    const TPaths p = PathsFor(folder);
    return IsHeld(p.WatchdogLock) && SocketListening(p.Socket);
}

qint64 TLocalServer::ServerProcessID(const QString &folder)
{
    return ReadPid(PathsFor(folder).PidFile);
}

QString TLocalServer::NativePasswordHash(const QString &password)
{
    if (password.isEmpty())
        return QString();
    const QByteArray once = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    const QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha1);
    return u'*' + QString::fromLatin1(twice.toHex().toUpper());
}

QString TLocalServer::PasswordFileName(const QString &folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("engine-password"));
}

QString TLocalServer::StoredPassword(const QString &folder)
{
    QFile f(PasswordFileName(folder));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

bool TLocalServer::StorePassword(const QString &folder, const QString &password)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString name = PasswordFileName(folder);
    // Created with the owner's rights only, before anything is written to it.
    const int fd =
        ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QFile f;
    if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray bytes = password.toUtf8() + '\n';
    const bool written = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    return written && QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
