// Backups of whole databases with the MariaDB client tools: a database dumped into a file of a
// store, and such a file loaded into a database. The password reaches the tools only through a
// pipe they inherit, never on a command line or in a file.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QIODevice;
struct TSqlToken;
class TEngineConnection;
class TvqDBObject;

// Where the tools connect: the database object's session (its socket for a local session, its
// address and port for a remote one).
struct TvqClientLogin
{
    QString Host;
    int Port = 0;
    QString Socket;
    QString User;
    QString Password;
};
TvqClientLogin ClientLoginOf(const TvqDBObject &aDB);

// Dumps the database (tables, rows, routines, triggers, events) into the store file; raises with the
// tool's own message when it fails.
void BackupDatabaseToStore(const TvqClientLogin &aLogin, const QString &aDatabase, const QString &aStore,
                           const QString &aFileName);
// Loads a dump kept in the store into the database, creating it when it is missing. With aSource,
// only a dump of that database is loaded. The file is read with the program's SQL lexer first and
// refused whole when a statement would leave the database (DumpLeavesDatabase). The database is
// marked incomplete (its comment, IncompleteRestoreMark) until the load is whole; the client dies
// with the program.
void RestoreDatabaseFromStore(const TvqClientLogin &aLogin, const QString &aStore, const QString &aFileName,
                              const QString &aDatabase, const QString &aSource = QString());
// Why a restore file may not be loaded into aTarget: a statement that reaches another database (a
// qualified name, USE, a user or grant), a client command, a mode or character set the reading
// cannot follow, or rows written after the file's own routines or triggers could run; '' when every
// statement stays inside. Read statement by statement as the command-line client splits the file.
// aOwnBodies: the bodies of routines, triggers and views the server holds in the program's other
// databases (StoredBodies); a stored body of the file equal to one of them may name what they name.
QString DumpLeavesDatabase(QIODevice &aDump, const QString &aTarget, const QStringList &aOtherDatabases,
                           const QSet<QString> &aOwnBodies = {});
QSet<QString> StoredBodies(TEngineConnection &aConnection, const QString &aExcept);
// The mark of a database whose restore has not finished (its comment); '' for a whole one.
QString IncompleteRestoreMark(TEngineConnection &aConnection, const QString &aDatabase);
// Removes the work folders (dumps, options) that runs of killed programs left behind.
void RemoveLeftBackupFolders();
// The name a word or quoted name of the SQL lexer stands for: quotes taken off, doubled ones single.
QString SqlNameText(const QString &aText, const TSqlToken &aToken);
