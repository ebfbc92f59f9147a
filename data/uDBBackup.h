// Backups of whole databases with the MariaDB client tools: a database dumped into a file of a
// store, and such a file loaded into a database. The password reaches the tools only through a
// pipe they inherit, never on a command line or in a file.
#pragma once

#include <QString>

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
// Loads a dump kept in the store into the database, creating it when it is missing.
void RestoreDatabaseFromStore(const TvqClientLogin &aLogin, const QString &aStore, const QString &aFileName,
                              const QString &aDatabase);
