#include "data/uDBBackup.h"

#include "data/uDB.h"
#include "data/uFileStores.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/EngineLocalServer.h"
#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// A value of an option file: quoted, with backslashes and quotes escaped.
QString OptionValue(const QString &aValue)
{
    QString v = aValue;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + v + u'"';
}

const QString WorkFolderPrefix = QStringLiteral("halden-backup-");

// The work folders of runs that were killed: a folder is named after its program's process, so one
// whose process is gone is left over.
void RemoveLeftWorkFolders()
{
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &info :
         temp.entryInfoList({WorkFolderPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 pid = info.fileName().mid(WorkFolderPrefix.size()).section(u'-', 0, 0).toLongLong();
        if (pid <= 0 || pid == QCoreApplication::applicationPid() || info.ownerId() != ::geteuid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(info.filePath()).removeRecursively();
    }
}

// The login's options reach the tool through a pipe it inherits, so the password is never in a file.
class TClientOptions
{
  public:
    explicit TClientOptions(const TvqClientLogin &aLogin)
        : FFolder(QDir::tempPath() + u'/' + WorkFolderPrefix +
                  QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"))
    {
        RemoveLeftWorkFolders();
        if (!FFolder.isValid())
            throw Exception(
                QStringLiteral("No temporary folder for the backup: %1").arg(FFolder.errorString()));
        QFile::setPermissions(FFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString text = QStringLiteral("[client]\nuser=%1\npassword=%2\n")
                           .arg(OptionValue(aLogin.User), OptionValue(aLogin.Password));
        if (!aLogin.Socket.isEmpty())
            text += QStringLiteral("socket=%1\nprotocol=socket\n").arg(OptionValue(aLogin.Socket));
        else
            text += QStringLiteral("host=%1\nport=%2\nprotocol=tcp\n")
                        .arg(OptionValue(aLogin.Host))
                        .arg(aLogin.Port);
        text += QStringLiteral("default-character-set=utf8mb4\n");
        const QByteArray bytes = text.toUtf8();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw Exception(QStringLiteral("Cannot pass the client options: %1")
                                .arg(QString::fromLocal8Bit(strerror(errno))));
        FRead = fds[0];
        // A few hundred bytes fit the pipe's buffer: the write never waits for the reader.
        const bool written = ::write(fds[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fds[1]);
        if (!written)
            throw Exception(QStringLiteral("Cannot pass the client options"));
    }
    ~TClientOptions()
    {
        if (FRead >= 0)
            ::close(FRead);
    }
    TClientOptions(const TClientOptions &) = delete;
    TClientOptions &operator=(const TClientOptions &) = delete;

    // The tool's first argument; the process must be started with Inherit().
    QString OptionsArgument() const { return QStringLiteral("--defaults-file=/dev/fd/%1").arg(FRead); }
    // Lets the tool (and only the tool) inherit the pipe.
    void Inherit(QProcess &aProcess) const
    {
        const int fd = FRead;
        aProcess.setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
    }
    QString Path(const QString &aName) const { return FFolder.filePath(aName); }

  private:
    QTemporaryDir FFolder;
    int FRead = -1;
};

QString Tool(const QString &aName)
{
    QString path = QStandardPaths::findExecutable(aName);
    if (path.isEmpty())
        throw Exception(QStringLiteral("The MariaDB client tool \"%1\" is not installed").arg(aName));
    return path;
}

// Empty when the tool ran to its end, else what stopped it in a line a person can read.
QString RunTool(QProcess &aProcess)
{
    aProcess.start();
    if (!aProcess.waitForStarted())
        return QStringLiteral("the program did not start: ") + aProcess.errorString();
    aProcess.waitForFinished(-1);
    if (aProcess.exitStatus() == QProcess::NormalExit && aProcess.exitCode() == 0)
        return QString();
    if (aProcess.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the program was ended before it finished");
    // The tool's first line says what failed; a statement it quotes after that is cut short.
    QString reason = QString::fromUtf8(aProcess.readAllStandardError()).trimmed().section(u'\n', 0, 0);
    if (reason.size() > 300)
        reason = reason.left(300) + QStringLiteral("...");
    return reason.isEmpty() ? QStringLiteral("the program stopped with code %1").arg(aProcess.exitCode())
                            : reason;
}

void Run(QProcess &aProcess, const QString &aWhat)
{
    if (const QString failed = RunTool(aProcess); !failed.isEmpty())
        throw Exception(QStringLiteral("%1 failed: %2").arg(aWhat, failed));
}

// A dump names its own database in the head of each trigger; into another database the names go.
void RenameDumpDatabase(const QString &aDumpFile, const QString &aDatabase)
{
    QFile in(aDumpFile);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the backup: %1").arg(in.errorString()));
    QString source;
    for (int i = 0; i < 10 && !in.atEnd() && source.isEmpty(); ++i) {
        const QString line = QString::fromUtf8(in.readLine());
        const qsizetype at = line.indexOf(QLatin1String("Database: "));
        if (line.startsWith(QLatin1String("-- Host: ")) && at > 0)
            source = line.mid(at + 10).trimmed();
    }
    if (source.isEmpty() || source == aDatabase)
        return;
    in.seek(0);
    QSaveFile out(aDumpFile + QStringLiteral(".renamed"));
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the backup: %1").arg(out.errorString()));
    const QByteArray quoted = TEngineConnection::QuoteIdentifier(source).toUtf8() + '.';
    const QByteArray ticked = '`' + QByteArray(source.toUtf8()).replace("`", "``") + "`.";
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.startsWith("/*!50003 CREATE*/"))
            line.replace(quoted, QByteArray()).replace(ticked, QByteArray());
        out.write(line);
    }
    if (!out.commit())
        throw Exception(QStringLiteral("Cannot write the backup: %1").arg(out.errorString()));
    in.close();
    QFile::remove(aDumpFile);
    QFile::rename(aDumpFile + QStringLiteral(".renamed"), aDumpFile);
}

} // namespace

TvqClientLogin ClientLoginOf(const TvqDBObject &aDB)
{
    TvqClientLogin login;
    if (!aDB.Sess)
        throw Exception(QStringLiteral("The database is not connected"));
    login.User = aDB.Sess->LoginUser.isEmpty() ? TEngineConnection::EngineUser : aDB.Sess->LoginUser;
    login.Password = aDB.Sess->LoginPassword;
    if (aDB.Sess->SessionType == stLocal) {
        login.Socket = TLocalServer::PathsFor(aDB.Sess->LocalConfigPath).Socket;
    } else {
        login.Host = aDB.Sess->RemoteAddress;
        login.Port = aDB.Sess->RemotePort;
    }
    return login;
}

void BackupDatabaseToStore(const TvqClientLogin &aLogin, const QString &aDatabase, const QString &aStore,
                           const QString &aFileName)
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Connection())
        throw Exception(QStringLiteral("The database is not connected"));
    TClientOptions options(aLogin);
    const QString dump = options.Path(QStringLiteral("backup.sql"));
    QProcess process;
    process.setProgram(Tool(QStringLiteral("mariadb-dump")));
    QStringList args = {options.OptionsArgument(),
                        QStringLiteral("--single-transaction"),
                        QStringLiteral("--routines"),
                        QStringLiteral("--triggers"),
                        QStringLiteral("--events"),
                        QStringLiteral("--hex-blob"),
                        QStringLiteral("--result-file=") + dump};
    // The system database's backup goes into its own store: the stores' files (the earlier backups
    // among them) stay out of it, and a restore leaves them as they are.
    if (aDatabase == SystemDBName)
        for (const char *table : {"StoreFiles", "StoreFileParts"})
            args << QStringLiteral("--ignore-table=%1.%2").arg(aDatabase, QLatin1String(table));
    args << QStringLiteral("--") << aDatabase;
    process.setArguments(args);
    options.Inherit(process);
    Run(process, QStringLiteral("The backup of \"%1\"").arg(aDatabase));
    TvqFileStores stores(*db->Connection(), SystemDBName);
    stores.CreateStore(aStore);
    stores.PutFile(aStore, aFileName, dump);
}

void RestoreDatabaseFromStore(const TvqClientLogin &aLogin, const QString &aStore, const QString &aFileName,
                              const QString &aDatabase)
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Connection())
        throw Exception(QStringLiteral("The database is not connected"));
    TClientOptions options(aLogin);
    const QString dump = options.Path(QStringLiteral("restore.sql"));
    TvqFileStores(*db->Connection(), SystemDBName).GetFile(aStore, aFileName, dump);
    RenameDumpDatabase(dump, aDatabase);
    TEngineConnection &c = *db->Connection();
    const bool existed =
        !c.Query(QStringLiteral("SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = :Name"),
                 {{QStringLiteral("Name"), aDatabase}})
             .Rows.isEmpty();
    const QString name = TEngineConnection::QuoteIdentifier(aDatabase);
    c.Exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
               .arg(name));
    QProcess process;
    process.setProgram(Tool(QStringLiteral("mariadb")));
    // The sandbox refuses the client's own commands (shell, files) that a dump could hold.
    process.setArguments({options.OptionsArgument(), QStringLiteral("--sandbox"), QStringLiteral("--batch"),
                          QStringLiteral("--database=") + aDatabase});
    process.setStandardInputFile(dump);
    options.Inherit(process);
    const QString failed = RunTool(process);
    if (failed.isEmpty())
        return;
    // A database the restore made is removed again; one that was there is marked as incomplete.
    QString state;
    try {
        if (!existed) {
            c.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            state = QStringLiteral("The half-restored database was removed.");
        } else {
            c.Exec(QStringLiteral("ALTER DATABASE %1 COMMENT = %2")
                       .arg(name, c.QuoteLiteral(
                                      QStringLiteral("Incomplete: the restore of \"%1\" stopped part-way")
                                          .arg(aFileName))));
            state = QStringLiteral("The database \"%1\" is incomplete and is marked so.").arg(aDatabase);
        }
    } catch (const std::exception &e) {
        state = QStringLiteral("The database \"%1\" is incomplete: %2").arg(aDatabase, ExceptionMessage(e));
    }
    throw Exception(QStringLiteral("The restore of \"%1\" into \"%2\" stopped part-way: %3. %4")
                        .arg(aFileName, aDatabase, failed, state));
}
