// The session's quoting mode. The program reads and writes literals and names in one mode (ANSI
// quotes, no backslash escapes); a statement that changes the mode (a script's first line, a pasted
// dump) is followed at once by that mode again, unless a piece of work of the caller's own holds
// the session in a mode of its own.
//
// A run of text a user or a stored row wrote is kept in a TEngineSessionScope, which puts the rest of
// the session's state back after it.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

class TEngineConnection;

// The program's mode: the one its sessions read literals and names in, and its routines keep.
QString ProgramSessionMode();
// Whether the session reads a backslash in a string as an escape (the server's status says so).
bool SessionBackslashEscapes(const TEngineConnection &connection);
// Starts a piece of work whose statements may set modes of their own.
void HoldSessionMode(TEngineConnection &connection);
bool SessionModeHeld(const TEngineConnection &connection);
// Starts such a piece in the given mode.
void SetSessionMode(TEngineConnection &connection, const QString &mode);
// Ends it: the program's mode again.
void RestoreProgramMode(TEngineConnection &connection);

// Keeps the session as the program left it across a run of text the program did not write: its
// database, every session variable, its role and its next transaction's characteristics; no
// transaction that the text began (an XA one too), no table locks, and no named locks but the
// program's own. Scopes nest on one connection: only the
// outermost puts the session back, so a run of several statements keeps its transaction between them.
class TEngineSessionScope
{
  public:
    explicit TEngineSessionScope(TEngineConnection &connection);
    // Puts the session back when Restore was not called; errors are swallowed (a lost session takes
    // its state with it).
    ~TEngineSessionScope();
    TEngineSessionScope(const TEngineSessionScope &) = delete;
    TEngineSessionScope &operator=(const TEngineSessionScope &) = delete;

    // Puts the session back now. Answers what a person should be told (a transaction the text left
    // open was rolled back), empty when nothing; raises when the session cannot be put back.
    QString Restore();
    TEngineConnection &Connection() const { return m_connection; }

    // One session variable as it was read.
    struct TSetting
    {
        QString Value;
        bool Null = false;
        QString Type;
        bool operator==(const TSetting &other) const { return Null == other.Null && Value == other.Value; }
    };

  private:
    // Ends an XA transaction the text began; true when the session had to be reset for it.
    bool EndXaTransaction();

    TEngineConnection &m_connection;
    bool m_outer = false;
    bool m_done = false;
    bool m_inTransaction = false;
    QString m_database;
    QHash<QString, TSetting> m_settings;
    QSet<QString> m_locks;
};

// One transaction that the statements run inside it cannot end: the server refuses COMMIT, ROLLBACK,
// a second START TRANSACTION and every statement that would commit on its own (DDL, LOCK TABLES,
// TRUNCATE), however they are spelt or called. Rolled back unless committed; a lost session takes
// it whole.
class TEngineSealedTransaction
{
  public:
    // Raises when a transaction is already active.
    explicit TEngineSealedTransaction(TEngineConnection &connection);
    ~TEngineSealedTransaction();
    TEngineSealedTransaction(const TEngineSealedTransaction &) = delete;
    TEngineSealedTransaction &operator=(const TEngineSealedTransaction &) = delete;

    void Commit();
    void Rollback();

  private:
    TEngineConnection &m_connection;
    QString m_xid;
    bool m_open = false;
};
