// The one database object of the process: it connects from the registry settings to the local
// embedded server or to a remote one, runs single statements and scripts for the whole program,
// keeps the column lists of every table, and triages database errors for the application.
#pragma once

#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineMode.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class TvqQuery;
class TvqStringStore;
class TvqSysRegSettings;
class TStringList;
class TDataSet;
class TMemDataSet;

// True between a successful Connect and the next Disconnect.
extern bool DBConnected;

// The system database beside every data database.
inline const QString SystemDBName = QStringLiteral("SystemDB");

// ---------------------------------------------------------------------------------------------
// Engine, session, database, script and stored procedure

// The engine's settings; the server itself is the MariaDB server the session reaches.
class TvqBrvServerEngine : public QObject
{
    Q_OBJECT
  public:
    explicit TvqBrvServerEngine(QObject *aOwner);

    // The program's version (four numbers) and build, computed once.
    QString EngineVersion();
    // The engine's server settings as INI text (for the database utility).
    QString IniString() const;

    QString Signature; // never logged or shown
    QString ServerName;
    QString ConfigPath;
    QString ServerAddress;
    int ServerPort = TEngineConnection::DefaultPort;
    QString TempTablesPath;
    int ServerSessionTimeout = 43200;
    int ServerMaxDeadSessions = 64;
    int ServerDeadSessionInterval = 30;
    int ServerDeadSessionExpiration = 43200;
    QString ServerJobCategory;
    bool ServerRunJobs = false;
    int ServerThreadCacheSize = 10;
    int CharacterSet = 0;

  private:
    QString FEngineVersion;
};

enum TvqSessionType { stLocal, stRemote };

// The one session of the database object: a local session runs on the private server of the
// catalog folder, a remote one on a server at an address and port.
class TvqSession : public QObject
{
    Q_OBJECT
  public:
    using TRemoteTimeoutEvent = std::function<void(TvqSession &aSession, bool &StayConnected)>;

    explicit TvqSession(QObject *aOwner);
    ~TvqSession() override;

    bool Connected() const;
    // Logs on (or off); raises the engine's error when the log-in fails.
    void SetConnected(bool aConnected);
    // Closes the connection of the session.
    void DropConnections();
    // The live connection, or none.
    TEngineConnection *Connection() const { return FConnection.get(); }
    // Another session on the server of this one with its log-in, for work on a thread of its own;
    // raises the engine's error when the log-in fails.
    std::unique_ptr<TEngineConnection> NewConnection() const;
    // Called each time the server has not answered within RemoteTimeout; answers whether to wait on.
    bool NotifyRemoteTimeout();

    QString SessionName;
    TvqSessionType SessionType = stLocal;
    QString LocalConfigPath;
    QString RemoteAddress;
    int RemotePort = TEngineConnection::DefaultPort;
    bool RemotePing = false;
    int RemotePingInterval = 60;
    int RemoteTimeout = 7200;
    bool KeepTablesOpen = false;
    QString LoginUser;
    QString LoginPassword; // never logged or shown
    QString RemoteSignature;
    QString LocalSignature;
    int SQLStmtCacheSize = 0;
    int FuncProcCacheSize = 0;
    int CharacterSet = 0;
    TRemoteTimeoutEvent OnRemoteTimeout;
    // Fills the databases of a new local folder before the folder is put in place (see
    // TLocalServerOptions); unset: the folder is made with empty databases.
    std::function<void(TEngineConnection &aConnection)> PrepareNewFolder;

  private:
    void Ping();
    // A new connection of the session's kind; the session's own keeps the screen drawn while a local
    // server starts.
    std::unique_ptr<TEngineConnection> Connect(bool aKeepScreenDrawn) const;

    std::unique_ptr<TEngineConnection> FConnection;
    QTimer FPingTimer;
};

// The data database of the session: opening it makes it the session's current database.
class TvqDatabase : public QObject
{
    Q_OBJECT
  public:
    TvqDatabase(QObject *aOwner, TvqSession *aSession);

    bool Connected() const;
    void SetConnected(bool aConnected);
    void Close() { SetConnected(false); }
    // Rows affected by the one statement of the text.
    qint64 Execute(const QString &aSQLString);
    TEngineConnection *Connection() const;

    QString DatabaseName;
    QString Database;
    QString SessionName;

  private:
    QPointer<TvqSession> FSession;
    bool FConnected = false;
};

// A script: a "BEGIN ... END" block, or several statements, run as one text.
class TvqScript : public QObject
{
    Q_OBJECT
  public:
    explicit TvqScript(QObject *aOwner);
    QString SQL;
    QString SessionName;
    QString DatabaseName;
    void Prepare() { FPrepared = true; }
    void ExecScript();
    void Close() {}
    void UnPrepare() { FPrepared = false; }
    bool Prepared() const { return FPrepared; }
    // The engine form of a text: a leading "SCRIPT" word is dropped and a BEGIN block made a
    // compound statement.
    static QString EngineText(const QString &aSQL);

  private:
    bool FPrepared = false;
};

// A stored procedure run by name with its parameters in declaration order.
class TvqStoredProc : public QObject
{
    Q_OBJECT
  public:
    explicit TvqStoredProc(QObject *aOwner);
    QString StoredProcName;
    QString SessionName;
    QString DatabaseName;
    // Reads the procedure's parameters (names and modes) from the server.
    void Prepare();
    void ExecProc();
    void Close();
    void UnPrepare();
    void CloseUnprepare()
    {
        Close();
        UnPrepare();
    }
    bool Prepared() const { return FPrepared; }
    QList<TEngineProcParam> ParamDefs() const { return FParamDefs; }
    // IN and INOUT values by name before ExecProc; OUT and INOUT values by name after it.
    QVariantMap Params;
    QList<TEngineResult> Results;

  private:
    bool FPrepared = false;
    QList<TEngineProcParam> FParamDefs;
};

// The procedure's IN values: the forms layer's window, else one input box each (offering the value
// already there); false when the user cancelled.
bool AskProcedureParams(TvqStoredProc &aProc, const QString &aTitle, const QString &aUserMessage);
// Runs a procedure by name as the database objects do: asks first when aConfirmFirst, asks for its IN
// values, runs it, tells how long it took and shows its rows with aShowRows (titled aTitle, else
// "Running Procedure: <name>"). The text of its "Result" and "UserMessage" outputs; '' when the user
// declined or cancelled. Without rows the procedure is closed. Raises what the server raises.
QString RunProcByName(TvqStoredProc &aProc, const QString &aProcName, const QString &aShownName,
                      const QString &aTitle, bool aConfirmFirst, const QString &aUserMessage,
                      const std::function<void(const QString &aTitle)> &aShowRows);

// Ends a run of text the program did not write (a stored script, a resource's statements): the
// session is put back as the program left it. Answers "\r " and what the user must hear of it (a
// transaction the text left open was rolled back), also written to the message log; '' when nothing.
QString RestoreSessionTold(std::optional<TEngineSessionScope> &aScope);

// Raises, naming the file and the statement, when a waiting update file of the download store
// cannot be applied all-or-nothing: a statement other than INSERT, UPDATE, DELETE or REPLACE (DDL
// or COMMIT would end the file's transaction), one that names another database (the record of the
// files applied is the system database's), one that reads or writes a table without transactions,
// writes through a view, or writes a table whose trigger writes such a table or another database.
// Read with the program's SQL lexer; nothing is applied. Answers the waiting files in the order
// they are applied.
QStringList CheckDataUpdateFiles(TEngineConnection &aConnection);
// Those of the files that the record of applied files holds.
QStringList AppliedUpdateFiles(TEngineConnection &aConnection, const QStringList &aFiles);

// ---------------------------------------------------------------------------------------------
// The message log and what the database object offers the lower layers' seams

// The message log of the main window (the data layer's seam, DataSeam().MessageLog).
struct TvqMessageLogHooks
{
    std::function<void(const QString &aClass, const QString &aText, const QString &aLink,
                       const QString &aHidden, bool aAppend, bool aAutoClose)>
        LogMessage;
    std::function<void(const QString &aSQL, const QString &aError, bool aAppend, bool aAutoClose)>
        LogSQLError;
};
void MessageLogEntry(const QString &aClass, const QString &aText, const QString &aLink = QString(),
                     const QString &aHidden = QString(), bool aAppend = true, bool aAutoClose = true);
void MessageLogSQLError(const QString &aSQL, const QString &aError, bool aAppend = true,
                        bool aAutoClose = true);

// Shared objects that a full disconnection frees; each is created again on its next use. Units
// that own such an object register its release once (a name registered again replaces it).
void RegisterSharedObjectRelease(const QString &aName, std::function<void()> aRelease);

// Runs a SELECT through the database object and answers every row; raises when not connected.
QList<QVariantList> RowsThroughDBObject(const QString &aSQL);
// The database object's facts for the version line (not connected when there is none).
TvqDatabaseFacts DatabaseFactsOfDBObject();
// The connection and the logged-on user as the status bar shows them.
TvqConnectionFacts ConnectionFactsOfDBObject();
// Ends the program after the user chose to (lost connection): the event loop quits.
void TerminateApplication();
// A test's stand-in for that end, taken with TScopedSeam (a test's event loop runs on); unset in
// the program.
std::function<void()> &TerminateApplicationRunner();
// The database object's triage of an engine error that reached a guard (lost connection, ...):
// true when it has dealt with it.
bool TriageEngineError(const EEngineError &aError);

// ---------------------------------------------------------------------------------------------
// The database object

// How an engine error stands to the session, as far as the error itself tells.
enum class TvqLostSession {
    None,
    Removed, // the server dropped this session; a new log-in may work
    Lost     // the connection is gone (whether the server still runs is not known from the error)
};
TvqLostSession LostSessionKind(const std::exception &E);

// How a task the user can cancel ended.
enum class TvqTaskState { Done, Failed, Cancelled };

class TvqDBObject : public QObject
{
    Q_OBJECT
  public:
    using TNotifyUpdateEvent = std::function<void(bool aUpdateState)>;

    explicit TvqDBObject(QObject *aOwner);
    ~TvqDBObject() override;

    void Connect(const QString &aApplicationTitle);
    void Connect(const QString &aIPAddress, const QString &aDBName, const QString &aSessionName,
                 const QString &aPassword, const QString &aConfigPath, int aPort, const QString &aUserName,
                 const QString &aSignature);
    void Disconnect();

    bool Connected() const;
    void SetConnected(bool aConnected);
    QString DatabaseName() const;
    QString SessionName() const;
    QString ConfigFolder() const;
    QString IPAddress() const;
    QString ConnectionDetails() const;
    int CharacterSet();
    void SetCharacterSet(int aCharacterSet) { FCharacterSetInt = aCharacterSet; }
    bool UpdateInProgress() const { return FUpdateInProgress; }
    void SetUpdateInProgress(bool aUpdateInProgress);
    TNotifyUpdateEvent OnNotifyUpdateEvent() const { return FOnNotifyUpdateEvent; }
    void SetOnNotifyUpdateEvent(TNotifyUpdateEvent aEvent) { FOnNotifyUpdateEvent = std::move(aEvent); }

    // The shared execution query; raises when not connected.
    TvqQuery *ExecQ();
    TvqScript *Script();
    TvqStoredProc *StoredProc();
    // The session's connection, or none.
    TEngineConnection *Connection() const;
    // The platform's automatic opening: a session and database closed on purpose while the objects
    // were kept (logged off) open again on their next use. A lost connection is not reopened.
    void AutoOpen();

    QString ExecData(const QString &aSQLString);
    QString ExecData(const QString &aSQLString, const QVariantList &Args);
    QString ExecScript(const QString &aSQLString);
    QString ExecScript(const QString &aSQLString, const QVariantList &Args);

    // The application-wide handler: reconnects or ends the program for a lost session, shows
    // anything else.
    void AppExceptionCatchDisconnected(QObject *Sender, const std::exception &E);
    // Its first steps: true when the error was a lost session and has been dealt with entirely
    // (it must not be shown), false when it is still to be shown.
    bool TriageDisconnected(const std::exception &E);
    void LogExceptionToCloud(const std::exception &E);
    void SessionRemoteTimeout(TvqSession &Sender, bool &StayConnected);

    // Table name -> its column names, each double-quoted, joined by ", ".
    QString TableFields(const QString &aTableName) const;
    TvqStringStore *TablesFieldsList() const { return FTablesFieldsList.get(); }

    // The datasets that run on the data database (closed at disconnection).
    void RegisterDataSet(TDataSet *aDataSet);

    // Texts of several statements ("!" between them), procedures by name, IDs, backups and CSV
    // transfer. The execution routines never raise: the result text says what happened.
    QString ExecuteMultipartSQLStatementOrScript(const QString &aSQLStatementOrScript);
    // Prepares each statement without running it; '' when the user declines.
    QString TestPrepareMultipartSQLStatement(const QString &Value);
    QString ConvertSQLToScript(const QString &aSQLStatement);
    // Format specifiers of SQL stored inside SQL are written "##s", "##:0d", ... so that formatting
    // the outer text leaves them alone.
    static QString MarkersToFormatSpecifiers(const QString &aText);
    static QString FormatSpecifiersToMarkers(const QString &aText);
    // The text of the procedure's "Result" and "UserMessage" outputs; raises what the server raises.
    QString ExecuteProcByName(const QString &aStoredProcName, const QString &aTitle, bool aConfirmFirst,
                              const QString &aUserMessage);
    void ShowProcDataGrid(const QString &aTitle);
    // A new unique ID from the generator.
    int UID();
    // The highest ID of the table not above the generator's lowest UID; 0 for an empty table.
    int MaxID(const QString &aTableName);
    int CurrentUID();
    bool RecordExists(const QString &aTableName, int aID);
    // Backs the data and system databases up into the "BackUp" store, under a name the user gives.
    TvqTaskState BackupDatabase();
    // CSV files of a store into a table and back: values as parameters, names as identifiers; an
    // empty cell is NULL and "" an empty text. With headers the first line names the columns and
    // the field list is not used.
    QString ImportToTableFromCSV(const QString &aTableFileName, const QString &aFileName,
                                 const QString &aStoreName, const QString &aCommaFieldList,
                                 const QString &aDateFormat, bool aUseHeaders);
    QString ExportToTableToCSV(const QString &aTableFileName, const QString &aFileName,
                               const QString &aStoreName, const QString &aCommaFieldList,
                               const QString &aDateFormat, bool aUseHeaders);

    // Catalog caches and small services.
    // The tables of the data database (sorted without regard to case), read on first use.
    QStringList TablesList();
    void RefreshTablesList();
    // Case-insensitive; false without a connection (the session is not touched then).
    bool TableExists(const QString &aTableName, bool aRefreshList = false);
    QString TableNames();
    QString TableFieldNamesList(const QString &aTableName) const { return TableFields(aTableName); }
    // A whole quoted column name, compared exactly.
    bool FieldExists(const QString &aTableName, const QString &aFieldName) const;
    int FindTypeIDByName(const QString &aName);
    int FindStatusIDByName(const QString &aName);
    int CommentsCountForTable(const QString &aTableName);
    QString BOsAcceptingLinksList();
    void AddLinksBetween(int aStartID, int aEndID, const QString &aStartTable, const QString &aEndTable);
    // Makes the row's update triggers run without changing any of its values.
    void ForceRecordUpdate(const QString &aTablename, int aID);
    // A WHERE fragment matching the text in every text, number and date column of the dataset. With
    // no text: a template whose "%0:s" takes QuickSearchPattern(text) and whose "%%" are percent signs.
    QString WholeDatasetFilterString(TDataSet *aDataset, const QString &aFilterStr);
    // The text for that template: quotes doubled, and "%", "_" and "=" to be matched as typed.
    static QString QuickSearchPattern(const QString &aText);
    void FilterData(TDataSet *aDataset, const QString &aDefaultField);
    QString GetSQLScript();
    QString PickCommentsLinkedToTable(const QString &aTableName);
    int PickTypesIDLinkedToTable(const QString &aLinkTable, const QString &aLinkField);
    QString InsertExternalCalendarEventToDatabase(const QString &aFileName, bool aDontConfirm);
    void DownloadImageFromURLAndSaveToImages(const QString &aURL, int aLinkID, const QString &aLinkTable);
    void ShowTestSelectionFormAndRunTests();

    // Generated SQL scripts ("!" ends each statement) and reverse engineering.
    // The INSERT that copies one record: every stored column but the key list and the unique ones.
    QString GenerateInsertSQLFromTableName(const QString &aTableName, bool aIncludeID);
    // The copy's parameters from the current record (a NULL stays NULL).
    void SetQueryParams(TvqQuery *aQuery, TDataSet *aDataset, bool aIncludeID);
    // One INSERT per row (the rows the dataset filter text keeps, when given).
    QString GenerateInsertRowSQLFromTableName(const QString &aTableName, const QString &aFilterStr,
                                              bool aSubstituteUID);
    // A script that recreates the business object in another database; '' when cancelled.
    QString ReverseEngineerBusinessObjectToSQL(const QString &aName);
    // A script that recreates the resource (all parts of a dashboard); '' when cancelled.
    QString ReverseEngineerResourceToSQL(const QString &aName);
    // Test values in place of bracket parameters and format placeholders.
    static QString ReplaceParamsInSQLStr(const QString &aSQLStrWithWildcards);
    static QString ReturnFieldTypeAsString(TFieldType aFieldType, int aLength);
    QString TableDefinition(const QString &aTableName, bool asHTML);
    void SavePriorVersionToChangeLog(const QString &aTextToSave, const QString &aLinkTable, int aLinkID);

    // Server data updates: the waiting update files of the download store applied by the
    // database's procedure (a server on this computer only), and the newer program file check.
    void UpdatesExecute();
    void TestForUpgrades();
    // The same update in a worker thread on a session of its own.
    void RunThreadedDataUpdate();
    bool HaveTestedForUpgrades = false;

    TvqBrvServerEngine *FEngine = nullptr;
    TvqDatabase *DB = nullptr;
    TvqSession *Sess = nullptr;
    bool LogApplicationActivities = false;
    std::unique_ptr<TStringList> StatementLog;
    bool TestingUnderway = false;
    bool StatementLogging = false;
    int TimeoutErrors = 0;
    int LogCount = 1;

    // Logged-on user (filled by the log-on).
    int FAuthorID = 0;
    QString FAuthorName;
    int FSecurityLevel = 0;
    bool FSecurityValid = false;
    QString FAuthorEmailAddress;

  private:
    void CreateQueryComponents();
    void ReleaseSharedObjects();
    // Creates the databases a local session needs and the framework's objects a new database
    // lacks (asking first on a remote server).
    void PrepareNewDatabase(const QString &aDBName);
    QString ApplicationTitle() const;
    // Whether the session's server still accepts connections.
    bool ServerReachable() const;
    // The first value of the one-row query as an integer; 0 without a row or when it fails (told on
    // the message log).
    int FirstInteger(const QString &aSQL);

    QPointer<TvqScript> FScript;
    QPointer<TvqStoredProc> FStoredProc;
    QPointer<TvqQuery> FExecQ;
    QPointer<TvqQuery> FLocalQ;
    QPointer<TvqQuery> FEHQ;
    std::unique_ptr<TvqStringStore> FStringStore;
    std::unique_ptr<TvqStringStore> FTablesFieldsList;
    std::unique_ptr<QStringList> FTablesList;
    QString FBOsAcceptingLinksList;
    bool TestedForLinks = false;
    QList<QPointer<TDataSet>> FDataSets;
    int FCharacterSetInt = -1;
    bool FUpdateInProgress = false;
    TNotifyUpdateEvent FOnNotifyUpdateEvent;
    bool FDestroying = false;
};

// The procedure result window of the forms layer (the stored procedure's first result, shown not
// modally; aOnClose is called when the user closes it); DataSeam().ProcDataGrid.
using TvqProcDataGridHook =
    std::function<void(const QString &aTitle, const TEngineResult &aResult, std::function<void()> aOnClose)>;

// One event of a calendar file.
struct TvqCalendarEvent
{
    QDateTime Start, End;
    QString Summary, Description;
    QString Text; // the event in the file's own text form
};

// The windows and readers of later layers that the database object's small services open
// (DataSeam().DBServices). Unset members have the least working stand-in: the filter and query dialogs and
// the test selection report that they are not available, the pickers ask through the dialog service, and a
// calendar file is read for its first event by a plain reader.
struct TvqDBServiceHooks
{
    std::function<void(TDataSet &aDataset)> FilterDialog;
    // The SQL the user built; none when cancelled.
    std::function<std::optional<QString>(const QString &aDatabaseName)> QueryBuilder;
    std::function<std::optional<QString>(const QString &aCaption, const QString &aTableName)> PickComment;
    // The Types ID chosen; none when cancelled.
    std::function<std::optional<int>(const QString &aCaption, const QString &aLinkTable,
                                     const QString &aLinkField)>
        PickType;
    // The events of a calendar file, in order.
    std::function<QList<TvqCalendarEvent>(const QString &aFileName)> CalendarEvents;
    std::function<void()> ShowTestSelection;
};

// The sections of a business object's script the user chose (the export choice dialog).
struct TvqBusObjExportChoice
{
    bool Confirmed = false;
    bool Functions = true;
    bool CreateScript = true;
    bool BusinessObjectRow = true;
    bool Searches = true;
    bool Types = true;
    bool Status = true;
    bool Resources = true;
};
// The windows the generated scripts open (DataSeam().Scripts). Unset: the export asks one question
// for every section, and a resource script is shown as a message.
struct TvqScriptHooks
{
    std::function<TvqBusObjExportChoice(const QString &aName)> BusObjExportForm;
    // The SQL editor of the database utility.
    std::function<void(const QString &aSQL)> AddSQLToEditor;
};

// What the start knows of the local database before it connects.
enum class TvqLocalDatabaseStart { NotLocal, Existing, NewFolder };
// Starts the private server of the local database folder that the settings name when the folder holds
// one already, so that it comes up while the program builds its first windows (Connect waits for it);
// says whether the folder is new, which the first connection makes (that takes a while).
TvqLocalDatabaseStart StartLocalDatabaseEarly(const QString &aApplicationTitle = QString());

// The database object, created on first call (owner: the application object).
TvqDBObject *DBObject();
TvqQuery *ExecQ();
// A SELECT on the shared execution query with its parameters bound; the rows are copied out and
// ExecQ is closed again. A lost session goes to the database object's handler, any other failure
// to the message log, and the copy stays closed (as it does when not connected or exiting).
std::unique_ptr<TMemDataSet> ExecQRows(const QString &aSQL, const TEngineParams &aParams = {});
// A changing statement on ExecQ likewise; false when it did not run.
bool ExecQStatement(const QString &aSQL, const TEngineParams &aParams = {});
// Never raise: the result text says what happened.
QString ExecSQLText(const QString &SQL);
QString ExecSQLFmt(const QString &aFormat, const QVariantList &Args);
// ExecSQLText for a change the caller depends on: true when it ran; otherwise its error goes to
// the message log with the SQL, the user is told, and the answer is false.
bool ExecSQLChecked(const QString &SQL);
QString ExecResourceSQL(const QString &aResourceName, const QVariantList &Args = {});
