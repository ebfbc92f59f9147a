// Starting, sharing, supervising and stopping the private server of a database folder.
#include "platform/engine/EngineLocalServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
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

struct TRegistry
{
    QMutex Mutex;
    QHash<QString, int> ClientLocks; // folder -> descriptor holding the shared lock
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

void WriteConfig(const TLocalServer::TPaths &p)
{
    QStringList lines = {
        QStringLiteral("[mariadbd]"),
        QStringLiteral("datadir=") + OptionValue(p.DataDir),
        QStringLiteral("socket=") + OptionValue(p.Socket),
        QStringLiteral("pid-file=") + OptionValue(p.PidFile),
        QStringLiteral("log-error=") + OptionValue(p.ErrorLog),
        QStringLiteral("tmpdir=") + OptionValue(p.TempDir),
        QStringLiteral("skip-networking"),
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

// Everything written below the folder reaches the disk (the bootstrap itself skips every sync).
void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        Refuse(QStringLiteral("Cannot write the new server files in %1 to the disk").arg(folder));
    }
    ::close(fd);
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
    SyncFolder(staging);
    if (!QDir().rename(staging, p.DataDir))
        Refuse(QStringLiteral("Cannot move the new server files to %1").arg(p.DataDir));
    SyncFolder(p.Folder);
}

// Starts the supervising script detached from this program; it holds the supervisor lock on return.
void SpawnWatchdog(const TLocalServer::TPaths &p, qint64 adoptPid)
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
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv.data(), environ);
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
    WriteConfig(p);
    if (!QFileInfo::exists(p.DataDir + QStringLiteral("/mysql")))
        Install(options, p);
    const qint64 logStart = QFileInfo(p.ErrorLog).size();
    SpawnWatchdog(p, 0);
    const bool up = WaitFor([&] { return SocketListening(p.Socket) || !IsHeld(p.WatchdogLock); }, 120000) &&
                    SocketListening(p.Socket);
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

void TLocalServer::Release(const QString &folder)
{
    const TPaths p = PathsFor(folder);
    TRegistry &registry = Registry();
    QMutexLocker guard(&registry.Mutex);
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
