#include "data/uDBBackup.h"

#include "data/uDB.h"
#include "data/uFileStores.h"
#include "platform/engine/EngineLocalServer.h"
#include "platform/rtl/Exception.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A value of an option file: quoted, with backslashes and quotes escaped.
QString OptionValue(const QString &aValue)
{
    QString v = aValue;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + v + u'"';
}

// A private folder with the option file of the login; both go when it ends.
class TClientOptions
{
  public:
    explicit TClientOptions(const TvqClientLogin &aLogin)
    {
        if (!FFolder.isValid())
            throw Exception(
                QStringLiteral("No temporary folder for the backup: %1").arg(FFolder.errorString()));
        QFile::setPermissions(FFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(OptionsFile());
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Cannot write the client options: %1").arg(file.errorString()));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QString text = QStringLiteral("[client]\nuser=%1\npassword=%2\n")
                           .arg(OptionValue(aLogin.User), OptionValue(aLogin.Password));
        if (!aLogin.Socket.isEmpty())
            text += QStringLiteral("socket=%1\nprotocol=socket\n").arg(OptionValue(aLogin.Socket));
        else
            text += QStringLiteral("host=%1\nport=%2\nprotocol=tcp\n")
                        .arg(OptionValue(aLogin.Host))
                        .arg(aLogin.Port);
        text += QStringLiteral("default-character-set=utf8mb4\n");
        if (file.write(text.toUtf8()) < 0 || !file.flush())
            throw Exception(QStringLiteral("Cannot write the client options: %1").arg(file.errorString()));
    }
    QString OptionsFile() const { return FFolder.filePath(QStringLiteral("client.cnf")); }
    QString Path(const QString &aName) const { return FFolder.filePath(aName); }

  private:
    QTemporaryDir FFolder;
};

QString Tool(const QString &aName)
{
    const QString path = QStandardPaths::findExecutable(aName);
    if (path.isEmpty())
        throw Exception(QStringLiteral("The MariaDB client tool \"%1\" is not installed").arg(aName));
    return path;
}

void Run(QProcess &aProcess, const QString &aWhat)
{
    aProcess.start();
    if (!aProcess.waitForStarted())
        throw Exception(QStringLiteral("%1 did not start: %2").arg(aWhat, aProcess.errorString()));
    aProcess.waitForFinished(-1);
    if (aProcess.exitStatus() != QProcess::NormalExit || aProcess.exitCode() != 0)
        throw Exception(QStringLiteral("%1 failed: %2")
                            .arg(aWhat, QString::fromUtf8(aProcess.readAllStandardError()).trimmed()));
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
    process.setArguments({QStringLiteral("--defaults-file=") + options.OptionsFile(),
                          QStringLiteral("--single-transaction"), QStringLiteral("--routines"),
                          QStringLiteral("--triggers"), QStringLiteral("--events"),
                          QStringLiteral("--hex-blob"), QStringLiteral("--result-file=") + dump,
                          QStringLiteral("--"), aDatabase});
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
    db->Connection()->Exec(
        QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
            .arg(TEngineConnection::QuoteIdentifier(aDatabase)));
    QProcess process;
    process.setProgram(Tool(QStringLiteral("mariadb")));
    process.setArguments({QStringLiteral("--defaults-file=") + options.OptionsFile(),
                          QStringLiteral("--database=") + aDatabase});
    process.setStandardInputFile(dump);
    Run(process, QStringLiteral("The restore of \"%1\"").arg(aFileName));
}
