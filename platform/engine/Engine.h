// The database engine: one MariaDB session (local private server or remote server) with named
// parameters bound client-side, typed results, procedures, named row locks and classified errors.
// Everything above the platform reaches the database through this unit.
#pragma once

#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

struct st_mysql;
struct st_mysql_res;

// What kind of failure an engine error is; later layers decide by class, not by text.
enum class TEngineErrorClass {
    None,
    DuplicateKey,
    RowLocked,
    LostConnection,
    AccessDenied,
    UnknownObject,
    Syntax,
    Other
};

// An error reported by the server or the client library. Message() is the server's text with the
// error number in front ("MariaDB Error #1062: Duplicate entry ..."); ServerText() is the bare text.
class EEngineError : public Exception
{
  public:
    EEngineError(int number, const QString &serverText, const QString &sqlState = QString(),
                 const QString &sql = QString());
    // An error of the engine layer itself (not from the server), e.g. a refused row lock.
    EEngineError(TEngineErrorClass errorClass, const QString &message, const QString &sql = QString());

    int Number() const { return m_number; }
    QString SqlState() const { return m_sqlState; }
    TEngineErrorClass ErrorClass() const { return m_class; }
    QString Sql() const { return m_sql; }
    QString ServerText() const { return m_serverText; }

    // The class a MariaDB server or client error number belongs to.
    static TEngineErrorClass ClassOf(int number);
    // "DuplicateKey", "RowLocked", ... for traces and test output.
    static QString ClassText(TEngineErrorClass errorClass);

  private:
    int m_number = 0;
    QString m_serverText;
    QString m_sqlState;
    TEngineErrorClass m_class = TEngineErrorClass::Other;
    QString m_sql;
};

// Column types as the dataset layer sees them. The engine never produces Currency: every DECIMAL is
// BCD and its value is the exact decimal text (a QString such as "-12.3400"), never a double.
enum class TEngineType {
    Unknown,
    String,
    FixedChar,
    Memo,
    SmallInt,
    Integer,
    LargeInt,
    AutoInc,
    Float,
    Currency,
    BCD,
    Boolean,
    Date,
    Time,
    DateTime,
    Blob,
    Bytes
};

// Values per type in TEngineResult::Rows (SQL NULL is a null QVariant of the column's type):
//   String/FixedChar/Memo QString; SmallInt/Integer int; LargeInt/AutoInc qlonglong (BIGINT UNSIGNED
//   qulonglong); Float double; BCD QString (exact); Boolean bool (TINYINT(1)); Date QDate; Time QTime
//   (a TIME outside 00:00..23:59:59 stays its text); DateTime QDateTime of the local clock, carrying the
//   day's UTC offset when the day has one offset throughout (a local QDateTime would have the zone
//   looked up again whenever it is read), else in local time; Blob/Bytes QByteArray.
// A local QDateTime costs the C library a stat() of /etc/localtime per value unless TZ is set, so the
// program should start with TZ=":/etc/localtime" when TZ is empty (same zone, read once).
struct TEngineColumn
{
    QString Name, OriginDatabase, OriginTable, OriginColumn;
    TEngineType Type = TEngineType::Unknown;
    int Size = 0;      // characters of a string column, bytes of a Bytes column
    int Precision = 0; // digits of a decimal
    int Scale = 0;     // decimals of a decimal
    bool PrimaryKey = false, AutoIncrement = false, NotNull = false, Generated = false, Unsigned = false;
};

struct TEngineResultLayout;

// The rows of a result as the server sent them: each row's cells side by side in chunks of bytes
// (with their ends and null flags), made into values (as TEngineResult::Rows holds them) only when a
// row is read. A result most of whose rows are never looked at costs little more than the bytes.
class TEngineFetchedRows
{
  public:
    TEngineFetchedRows();
    ~TEngineFetchedRows();
    TEngineFetchedRows(TEngineFetchedRows &&) noexcept;
    TEngineFetchedRows &operator=(TEngineFetchedRows &&) noexcept;

    int Count() const { return m_count; }
    // The values of one row, in the zone of the time it is read.
    QVector<QVariant> Row(int index) const;
    // One value of a row, as Row would give it.
    QVariant Value(int index, int column) const;
    // Keeps one row of a fetch (cells null where a pointer is null).
    void Append(const char *const *cells, const unsigned long *lengths);

  private:
    friend class TEngineConnection;
    static constexpr qsizetype ChunkBytes = 256 * 1024;
    static constexpr int StartsBlock = 4096; // row starts a block; blocks are never copied

    char *Room(qsizetype size);
    void Keep(const char *row); // as the next row
    const char *AppendSpan(const char *const *cells, const unsigned long *lengths);
    const char *AppendPacked(const char *const *cells, const unsigned long *lengths);

    std::shared_ptr<const TEngineResultLayout> m_layout;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    qsizetype m_chunkUsed = ChunkBytes; // of the last chunk
    std::vector<std::unique_ptr<const char *[]>> m_rowStarts;
    int m_count = 0;
    // The zone's offsets by day, for the date-times of rows read later.
    mutable QHash<qint64, int> m_dayOffsets;
    mutable QByteArray m_dayOffsetsZone;
};

struct TEngineResult
{
    QVector<TEngineColumn> Columns; // empty for a statement that returns no rows
    QVector<QVector<QVariant>> Rows;
    // Instead of Rows when asked for (TEngineConnection::QueryFetched).
    std::shared_ptr<TEngineFetchedRows> Fetched;
    // Rows matched by UPDATE (not only those changed), inserted or deleted; for a result set its row count.
    qint64 RowsAffected = 0;
    qint64 LastInsertID = 0;
    bool HasRows() const { return !Columns.isEmpty(); }
    int ColumnIndex(const QString &name) const; // case-insensitive; -1 when absent
};

// Parameter values by name, without ':'; names are matched case-insensitively. A ":Name" in the text
// whose name is not in the map stays as written (so "label:LOOP" in a routine body is untouched).
using TEngineParams = QVariantMap;

enum class TEngineParamMode { In, Out, InOut };

// One parameter of a stored procedure as the server declares it.
struct TEngineProcParam
{
    QString Name;
    TEngineParamMode Mode = TEngineParamMode::In;
    QString DataType; // as declared, e.g. "int(11)", "varchar(50)"
};

struct TEngineProcResult
{
    QList<TEngineResult> Results; // the result sets the procedure returned, in order
    QVariantMap OutParams;        // OUT and INOUT parameters by their declared name
};

class TEngineConnection;

struct TLocalServerOptions
{
    QString DatabaseFolder; // the server's files live inside it
    QString Password;       // of the engine user "Administrator"
    QStringList Databases;  // created with the server files on first use
    // Fills a new folder's databases before the folder is put in place, on a session of the engine
    // user; raising refuses the folder, which is then not made. Unset: the folder is made empty.
    std::function<void(TEngineConnection &)> PrepareNewFolder = {};
    // Called now and then while the start waits on the server (a program keeps its windows drawn).
    std::function<void()> WhileWaiting = {};
    // Also taken on the loopback address at this TCP port, over TLS only, with this certificate and
    // its key (PEM files); the engine user logs on there too. 0: the folder's socket alone.
    int LoopbackPort = 0;
    QString CertificateFile = {}, KeyFile = {};
};

// TLS of a remote session: when required, the session is encrypted and the server's certificate
// must be signed by the authority and name the address the session was opened to.
struct TEngineTls
{
    bool Required = false;
    QString CAFile = {}; // the authority's certificate (PEM); '': the system's trusted authorities
};

// One MariaDB session. Not thread-safe: use one connection per thread.
class TEngineConnection : public QObject
{
    Q_OBJECT
  public:
    static constexpr int DefaultPort = 12010;
    static inline const QString EngineUser = QStringLiteral("Administrator");

    ~TEngineConnection() override;

    // Starts (or reuses) the private server of the folder and logs on as "Administrator". This program
    // counts as a user of that server until it ends or calls TLocalServer::Release.
    static std::unique_ptr<TEngineConnection> ConnectLocal(const TLocalServerOptions &options,
                                                           const QString &database);
    static std::unique_ptr<TEngineConnection> ConnectRemote(const QString &host, int port,
                                                            const QString &user, const QString &password,
                                                            const QString &database,
                                                            const TEngineTls &tls = {});

    // Runs one statement (a CALL may give several results). A text of several statements is refused
    // by the server, so a value pasted into a statement can never start a second one. A CR alone ends
    // a line (and so a line comment) as it does in the stored texts that end their lines so.
    QList<TEngineResult> Execute(const QString &sql, const TEngineParams &params = {});
    // Runs a script of several statements separated by ";" and returns one result per statement.
    QList<TEngineResult> ExecuteScript(const QString &sql, const TEngineParams &params = {});
    // The first result that has rows (or the first result when none has).
    TEngineResult Query(const QString &sql, const TEngineParams &params = {});
    // The same for a text already in UTF-8 that has no parameters and changes no schema, such as a
    // statement built from AppendLiteralUtf8 literals (a dataset's write-back).
    TEngineResult QueryUtf8(const QByteArray &sql);
    // Query with the rows kept as fetched (TEngineResult::Fetched), for a reader that looks at few.
    TEngineResult QueryFetched(const QString &sql, const TEngineParams &params = {});
    // Rows affected: the count of the last statement that reported one (a CALL's closing status with no
    // count does not hide the count before it); 0 when none did.
    qint64 Exec(const QString &sql, const TEngineParams &params = {});

    qint64 LastInsertID() const;
    void Begin(); // raises when a transaction is already active
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // The procedure's parameters in declaration order (empty when it has none or does not exist).
    QList<TEngineProcParam> ProcedureParams(const QString &name);
    // inArgs are the values of the IN and INOUT parameters, in declaration order.
    TEngineProcResult CallProcedure(const QString &name, const QVariantList &inArgs);
    // Values of IN and INOUT parameters by name; missing ones are NULL.
    TEngineProcResult CallProcedure(const QString &name, const TEngineParams &args);

    // Named locks (GET_LOCK): true when taken within timeoutSeconds. The server frees them when the
    // session ends; ReleaseAllLocks frees every one this session holds. With a lock table they are
    // its rows instead (a cluster replicates and certifies them, where it keeps GET_LOCK per node),
    // each held for the table's expiry unless renewed, so a hung holder's lock goes by itself.
    bool GetLock(const QString &name, int timeoutSeconds = 0);
    // The table (qualified, quoted) of columns LockName, Session, Holder and Expires that holds the
    // session's named locks from now on, each for expirySeconds; '' for the server's own.
    void UseLockTable(const QString &qualifiedTable, int expirySeconds);
    bool LocksInTable() const { return !m_lockTable.isEmpty(); }
    // The text kept with the session's locks for those who find them taken.
    void SetLockHolder(const QString &holder);
    // Keeps the session's locks for another expiry.
    void RenewLocks();
    // Who holds a lock of the table: its holder's text; '' when nobody holds it.
    QString LockHolder(const QString &name);
    void ReleaseLock(const QString &name);
    void ReleaseAllLocks();
    QSet<QString> HeldLocks() const { return m_locks; }
    // The lock name of one row: unique per database, table and ID, at most 64 characters.
    QString RowLockName(const QString &database, const QString &table, qint64 id) const;

    qint64 ConnectionID() const;
    bool Ping();
    bool IsConnected() const;
    void Close();
    bool IsLocal() const { return m_local; }
    QString Host() const { return m_host; }
    int Port() const { return m_port; }
    QString LocalFolder() const { return m_folder; }
    QString ServerVersion() const;

    QString Database() const;
    void SetDatabase(const QString &database);

    // A literal of the value for SQL text: NULL, numbers bare, booleans 1/0, dates ISO in quotes,
    // byte arrays X'..', anything else a quoted string with its quotes doubled (a backslash is an
    // ordinary character in the session's mode).
    QString QuoteLiteral(const QVariant &value) const;
    // The same literal in UTF-8, appended to a statement being built.
    void AppendLiteralUtf8(QByteArray &sql, const QVariant &value) const;
    // 'text' with inner single quotes doubled: the one rule for a string literal in the program's
    // mode, which every statement leaves the session in (see EngineMode.h).
    static QString QuoteString(const QString &text);
    // "name" with inner double quotes doubled (ANSI_QUOTES is always on).
    static QString QuoteIdentifier(const QString &name);

    // The text with every :Name of params replaced by its literal; text in quotes, identifiers in
    // quotes and comments is left alone, and so are "::" and ":=".
    QString BindParams(const QString &sql, const TEngineParams &params) const;
    // The distinct parameter names of a text, in order of first use.
    static QStringList ParamNames(const QString &sql);

    // Generated-column facts are cached per session; DDL through this session clears the cache.
    void ClearMetadataCache();

  private:
    friend class TLocalServer;        // opens sessions on a new folder's server before it is in place
    friend class TEngineSessionScope; // puts the session's locks back as the program holds them
    using TResultLayout = TEngineResultLayout;

    TEngineConnection();
    void Open(const QString &host, int port, const QString &socket, const QString &user,
              const QString &password, const QString &database, const TEngineTls &tls = {});
    [[noreturn]] void Fail(const QString &sql);
    [[noreturn]] void Fail(const QByteArray &sql);
    QByteArray QuoteLiteralUtf8(const QVariant &value) const;
    std::shared_ptr<const TResultLayout> LayoutOf(st_mysql_res *res);
    QByteArray BindUtf8(const QString &sql, const TEngineParams &params) const;
    void FillGenerated(QList<TEngineResult> &results,
                       const QVector<std::shared_ptr<const TResultLayout>> &layouts);
    QList<TEngineResult> Run(const QString &sql) { return Run(sql.toUtf8()); }
    // layouts, when given, gets the layout of each result (null for one without rows).
    QList<TEngineResult> Run(const QByteArray &sql,
                             QVector<std::shared_ptr<const TResultLayout>> *layouts = nullptr);

    st_mysql *m_mysql = nullptr;
    bool m_lost = false;
    bool m_local = false;
    QString m_host;
    int m_port = 0;
    QString m_folder;
    QString m_database;
    qint64 m_lastInsertID = 0;
    QSet<QString> m_locks;
    QString m_lockTable, m_lockHolder, m_lockSession;
    int m_lockExpiry = 0;
    bool TakeTableLock(const QString &name);
    QHash<QString, QSet<QString>> m_generated; // "db\ntable" -> lower-case generated column names
    quint64 m_generatedEpoch = 1;              // counts the times m_generated was cleared
    QHash<QString, QList<TEngineProcParam>> m_procParams;
    QHash<QByteArray, std::shared_ptr<const TResultLayout>> m_layouts; // by column metadata
    QHash<qint64, int> m_dayOffsets; // local UTC offset by Julian day; see TLocalStamps
    QByteArray m_dayOffsetsZone;     // the TZ those offsets were taken under
    bool m_keepFetched = false;      // during QueryFetched
    // The session variables the server reported changed since Execute began (session tracking), so a
    // changed mode is seen however the statement spelt it.
    QSet<QByteArray> m_changedVariables;
    void NoteChangedVariables();
};
