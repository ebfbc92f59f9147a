// The private MariaDB server of a database folder, shared by every program that opens the folder.
//
// Each program using the folder holds a shared flock on "clients.lock" for as long as it uses the server
// (the kernel drops it when the program ends, however it ends). A small supervising shell script holds
// "watchdog.lock", starts mariadbd as its child and stops it as soon as it can take "clients.lock"
// exclusively, i.e. when no program uses the server any more. "start.lock" serialises starting. A server
// left without its supervisor is adopted by a new one; a crashed server is started again on next use.
#pragma once

#include "platform/engine/Engine.h"

#include <QString>
#include <memory>

class TLocalServer
{
  public:
    struct TPaths
    {
        QString Folder;  // absolute database folder
        QString DataDir; // the server's data directory
        QString Socket; // in the folder, or a short path in the run-time folder when the folder's is too long
        QString TempDir; // the server's own, so no other server's start-up clean-up removes its files
        QString PidFile, ErrorLog, Config, Watchdog;
        QString ClientsLock, StartLock, WatchdogLock;
    };

    static TPaths PathsFor(const QString &folder);

    // Makes sure the folder's server runs (creating its files, the engine user and the databases on first
    // use) and registers this program as one of its users until Release or exit. Returns the socket path.
    // verify checks the socket itself instead of trusting a live supervisor and pid (after a failed log-in).
    static QString Acquire(const TLocalServerOptions &options, bool verify = false);
    // Starts the server of a folder that already holds one without waiting for it, so that it comes
    // up while the program does the rest of its start; the next Acquire waits for it. Registers this
    // program as a user as Acquire does. False when nothing was started (a new folder, a server that
    // runs or is being started or stopped, a failure): Acquire then does what is needed. It takes the
    // folder's socket alone (no loopback port).
    static bool Prestart(const QString &folder);
    // The engine user's session on a server's own socket (a new folder's server, before the folder
    // is in place); Acquire and TEngineConnection::ConnectLocal are the way to the folder's server.
    static std::unique_ptr<TEngineConnection> ConnectSocket(const QString &folder, const QString &socket,
                                                            const QString &password);
    // This program stops using the folder's server; it stops once no other program uses it.
    static void Release(const QString &folder);
    // Waits until the folder's server and its supervisor have ended; false on time-out.
    static bool WaitStopped(const QString &folder, int timeoutMs);
    // True while a supervised server of the folder is accepting connections.
    static bool IsRunning(const QString &folder);
    // Process ID from the server's pid file, 0 when none.
    static qint64 ServerProcessID(const QString &folder);
    // The hash the server stores for a password of the engine user.
    static QString NativePasswordHash(const QString &password);
    // The engine user's password kept inside the folder, readable by its owner only, so that the
    // folder alone opens its data (whoever's settings point at it); '' when the folder keeps none.
    static QString StoredPassword(const QString &folder);
    // Keeps the password in the folder (mode 0600); false when it cannot be written.
    static bool StorePassword(const QString &folder, const QString &password);
    static QString PasswordFileName(const QString &folder);
};
