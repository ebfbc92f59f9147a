/*
 * Opens, watches over and closes the application's database connection, and runs SQL text, scripts
 * and stored procedures over it. One TvqDBObject, made at first use as a child of the application
 * object, holds the engine settings, a session that owns the real connection, and a database that
 * selects a schema on that session. Connect fills the three and opens session before database;
 * Disconnect closes them in the reverse order and deletes them, so pointers to them must not be
 * kept across it. The shared flags DBConnected and AppExiting decide whether statements run at
 * all. The free functions at the end wrap the shared query and turn errors into log entries or
 * result texts.
 */
#include "data/uDB.h"
#include "data/uDBBackup.h"

#include "data/uDataHooks.h"
#include "data/uFileStores.h"
#include "data/uNewDatabase.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSysRegSettings.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Guard.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/EngineLocalServer.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtDebug>

// Says that the program means to be connected, while TvqDBObject::Connected asks the session
// itself. AutoOpen relies on the difference: it reopens when this is true but the database is
// closed.
bool DBConnected = false;

namespace {

// A weak pointer, so it turns null by itself when the application object deletes the instance.
// Reading it here does not create one; DBObject does that.
QPointer<TvqDBObject> &Instance()
{
    static QPointer<TvqDBObject> instance;
    return instance;
}

struct TSharedRelease
{
    QString Name;
    std::function<void()> Release;
};

QList<TSharedRelease> &SharedReleases()
{
    // Built at first use, so another unit can register a release even during its own static
    // initialisation.
    static QList<TSharedRelease> releases;
    return releases;
}

bool AskUser(const QString &aQuestion)
{
    // Without a dialogs object the answer is No, so an action that needs the user's consent does
    // not go ahead when there is nobody to ask.
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    return dialogs && dialogs->SimpleCheck(aQuestion);
}

void WaitMs(int aMilliseconds)
{
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->Wait(aMilliseconds);
}

// The platform's standard display of an exception.
void ShowException(const std::exception &E)
{
    // An EAbort is a silent stop, so it gets no message.
    if (dynamic_cast<const EAbort *>(&E))
        return;
    ShowMessageOrTrace(ExceptionMessage(E));
}

// The text starts with the upper-case word "SCRIPT".
bool IsScriptText(const QString &aSQL)
{
    // The blank put in front ties the match to the very start: "SCRIPT BEGIN" gives index 0, "
    // SCRIPT" gives 1 and "script" gives -1, so only the first counts as a script.
    return (u' ' + aSQL).indexOf(QLatin1String(" SCRIPT")) == 0;
}

// A script, or one statement: a "!" is the SQL operator here, never a separator. The text is the
// caller's, so the session is put back after it.
QString RunStatementText(TvqDBObject &aDB, const QString &aSQL)
{
    // The scope stays empty while nothing is connected. The text is still handed on then, because
    // ExecScript and ExecData try to reopen the database themselves and report a failure as text.
    std::optional<TEngineSessionScope> scope;
    if (TEngineConnection *c = aDB.Connected() ? aDB.Connection() : nullptr)
        scope.emplace(*c);
    const QString result = IsScriptText(aSQL) ? aDB.ExecScript(aSQL) : aDB.ExecData(aSQL);
    return result + RestoreSessionTold(scope);
}

void UnitFinalization()
{
    // Qt calls this while the application object is being destroyed but before its children are
    // deleted, so the instance can still be there to close its connection properly.
    if (TvqDBObject *db = Instance(); db && DBConnected)
        db->Disconnect();
    DebugLog(QStringLiteral("uDB Finalization"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Seams

void MessageLogEntry(const QString &aClass, const QString &aText, const QString &aLink,
                     const QString &aHidden, bool aAppend, bool aAutoClose)
{
    // Without a handler the class decides the log: one containing "Error", such as "MajorError",
    // goes to the error log and others to the debug log. The link, the hidden text and both flags
    // are dropped in that case.
    if (const auto &log = DataSeam().MessageLog.LogMessage)
        log(aClass, aText, aLink, aHidden, aAppend, aAutoClose);
    else if (aClass.contains(QLatin1String("Error")))
        ErrorLog(aClass + QStringLiteral(": ") + aText);
    else
        DebugLog((aClass.isEmpty() ? QStringLiteral("Standard") : aClass) + QStringLiteral(": ") + aText);
}

namespace {

// A statement the server refused is kept for the monitoring page; keeping it never fails the caller.
void RecordRefusedStatement(const QString &aSQL, const QString &aError)
{
    // Guards against re-entry, should the insert below lead back to this routine.
    static bool recording = false;
    static const QRegularExpression serverError(QStringLiteral("MariaDB Error #(\\d+)"));
    const QRegularExpressionMatch m = serverError.match(aError);
    TvqDBObject *db = Instance();
    TEngineConnection *c = db && db->Connected() ? db->Connection() : nullptr;
    // Only an error text with the server's number is kept: "MariaDB Error #1064" gives the code
    // 1064. Errors raised by the program itself have no such number and are skipped.
    if (recording || !m.hasMatch() || !c)
        return;
    recording = true;
    try {
        // Runs straight on the connection and leaves the shared ExecQ alone. The texts go in as
        // parameters, since a refused statement often holds quotes that would break the insert.
        c->Exec(QStringLiteral(
                    "INSERT INTO %1.\"RefusedStatements\" (\"Function\", \"ErrorCode\", \"Description\", "
                    "\"SessionID\") VALUES (:F, :C, :D, CONNECTION_ID())")
                    .arg(TEngineConnection::QuoteIdentifier(SystemDBName)),
                {{QStringLiteral("F"), aSQL},
                 {QStringLiteral("C"), m.captured(1).toInt()},
                 {QStringLiteral("D"), aError}});
    } catch (...) {
        // A database without the table (made by an older program) keeps no record.
    }
    recording = false;
}

} // namespace

void MessageLogSQLError(const QString &aSQL, const QString &aError, bool aAppend, bool aAutoClose)
{
    // Recorded before anything is logged, and whichever log is used. An empty error marks a plain
    // note, which has no server number and so is not recorded.
    RecordRefusedStatement(aSQL, aError);
    if (const auto &log = DataSeam().MessageLog.LogSQLError)
        log(aSQL, aError, aAppend, aAutoClose);
    else if (aError.isEmpty())
        DebugLog(QStringLiteral("SQL: ") + aSQL);
    else
        ErrorLog(aError + QStringLiteral("\rSQL: ") + aSQL);
}

void RegisterSharedObjectRelease(const QString &aName, std::function<void()> aRelease)
{
    QList<TSharedRelease> &releases = SharedReleases();
    // A name registered again keeps its place and takes the new function, so ReleaseSharedObjects
    // calls one function for each name.
    for (TSharedRelease &r : releases)
        if (r.Name == aName) {
            r.Release = std::move(aRelease);
            return;
        }
    releases.append({aName, std::move(aRelease)});
}

QList<QVariantList> RowsThroughDBObject(const QString &aSQL)
{
    // Uses an existing instance only and throws when there is no connection, unlike ExecQRows,
    // which returns an empty set. The rows are copied into plain values and do not depend on the
    // connection afterwards.
    TvqDBObject *db = Instance();
    if (db)
        db->AutoOpen();
    if (!db || !db->Connected())
        throw Exception(QStringLiteral("Not connected to database, unable to run query"));
    const TEngineResult r = db->Connection()->Query(aSQL);
    QList<QVariantList> rows;
    rows.reserve(r.Rows.size());
    for (const auto &row : r.Rows)
        rows.append(QVariantList(row.begin(), row.end()));
    return rows;
}

namespace {

// The version the connected server reports; the engine component's own text while there is none.
QString EngineVersionOf(TvqDBObject &aDB)
{
    // Both the database and the connection are asked, as the server's version is only known on a
    // live connection. Before the first Connect and after a full Disconnect there is no engine
    // object either, and the text is empty.
    if (aDB.Connected())
        if (const TEngineConnection *c = aDB.Connection(); c && c->IsConnected())
            return c->ServerVersion();
    return aDB.FEngine ? aDB.FEngine->EngineVersion() : QString();
}

} // namespace

TvqDatabaseFacts DatabaseFactsOfDBObject()
{
    TvqDatabaseFacts facts;
    // Without an instance the facts keep their default values; asking for them does not create
    // one.
    if (TvqDBObject *db = Instance()) {
        facts.Connected = db->Connected();
        facts.EngineVersion = EngineVersionOf(*db);
        facts.DatabaseName = db->DatabaseName();
    }
    return facts;
}

std::function<void()> &TerminateApplicationRunner()
{
    // Returned by reference so that the application can assign its own way of closing. While it is
    // empty, TerminateApplication quits the Qt application instead.
    static std::function<void()> runner;
    return runner;
}

void TerminateApplication()
{
    // The fallback queues the quit, so it takes effect once control is back in the event loop and
    // the error handling that asked for it can finish first.
    if (const auto &terminate = TerminateApplicationRunner())
        terminate();
    else if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

TvqConnectionFacts ConnectionFactsOfDBObject()
{
    TvqConnectionFacts facts;
    if (TvqDBObject *db = Instance()) {
        facts.DatabaseName = db->DatabaseName();
        facts.EngineVersion = EngineVersionOf(*db);
        facts.ConnectionDetails = db->ConnectionDetails();
        facts.AuthorName = db->FAuthorName;
        facts.ConfigFolder = db->ConfigFolder();
        // The session is missing before the first Connect and after a full Disconnect; address and
        // port then keep their defaults.
        if (db->Sess) {
            facts.RemoteAddress = db->Sess->RemoteAddress;
            facts.RemotePort = db->Sess->RemotePort;
        }
    }
    return facts;
}

bool TriageEngineError(const EEngineError &aError)
{
    TvqDBObject *db = Instance();
    if (!db)
        return false;
    // True means that the user has already been told of the lost connection, so the caller need
    // not show the error again. A session that was merely removed gives false and is still shown.
    if (db->TriageDisconnected(aError))
        return true;
    db->LogExceptionToCloud(aError);
    return false;
}

TvqLostSession LostSessionKind(const std::exception &E)
{
    // Anything but an engine error of the lost-connection class is None. Within that class the two
    // numbers below prove that the server ended the session; another number only says that the
    // connection is gone, and TriageDisconnected then probes the server.
    const auto *e = dynamic_cast<const EEngineError *>(&E);
    if (!e || e->ErrorClass() != TEngineErrorClass::LostConnection)
        return TvqLostSession::None;
    switch (e->Number()) {
    case 1927: // the connection was killed on the server
    case 4031: // disconnected by the server after its idle time-out
        return TvqLostSession::Removed;
    default:
        return TvqLostSession::Lost;
    }
}

// ---------------------------------------------------------------------------------------------
// TvqBrvServerEngine

TvqBrvServerEngine::TvqBrvServerEngine(QObject *aOwner) : QObject(aOwner)
{
    TempTablesPath = QDir::tempPath();
}

QString TvqBrvServerEngine::EngineVersion()
{
    if (FEngineVersion.isEmpty()) {
        QStringList numbers = QCoreApplication::applicationVersion().split(u'.', Qt::SkipEmptyParts);
        while (numbers.size() < 4)
            numbers.append(QStringLiteral("0"));
        FEngineVersion =
            Format(QStringLiteral("%s (%s)"),
                   {numbers.mid(0, 4).join(u'.'),
                    sizeof(void *) == 8 ? QStringLiteral("64bit-Exe") : QStringLiteral("32bit-Exe")});
    }
    return FEngineVersion;
}

QString TvqBrvServerEngine::IniString() const
{
    // The values are matched to the twelve placeholders by position, so both lists must change
    // together. Lines end in a carriage return alone, and a true ServerRunJobs is written as -1.
    return QStringLiteral("[Server Properties]\r") +
           Format(QStringLiteral(
                      "Character Set=%d\rCatalog File Folder=%s\rTemp Tables Path=%s\rAddress=%s\r"
                      "Port=%d\rSession Timeout=%d\rMax Dead Sessions=%d\rDead Session Interval=%d\r"
                      "Dead Session Expiration=%d\rJob Category=%s\rRun Jobs=%s\rThread Cache Size=%d"),
                  {CharacterSet, ConfigPath, TempTablesPath, ServerAddress, ServerPort, ServerSessionTimeout,
                   ServerMaxDeadSessions, ServerDeadSessionInterval, ServerDeadSessionExpiration,
                   ServerJobCategory, ServerRunJobs ? QStringLiteral("-1") : QStringLiteral("0"),
                   ServerThreadCacheSize});
}

// ---------------------------------------------------------------------------------------------
// TvqSession

TvqSession::TvqSession(QObject *aOwner) : QObject(aOwner)
{
    RemoteTimeout = 7200;
    KeepTablesOpen = false;
    // The timer is connected once here, but it only runs after SetConnected has opened a remote
    // session with pinging switched on.
    connect(&FPingTimer, &QTimer::timeout, this, &TvqSession::Ping);
}

TvqSession::~TvqSession() = default;

bool TvqSession::Connected() const
{
    return FConnection && FConnection->IsConnected();
}

void TvqSession::SetConnected(bool aConnected)
{
    // The timer stops before the connection goes, so no ping is due on a closed session.
    if (!aConnected) {
        FPingTimer.stop();
        FConnection.reset();
        return;
    }
    if (Connected())
        return;
    // A dead connection can still be held here. It is dropped before the new one is made, so if
    // Connect throws, the session is left with none instead of the dead one.
    FConnection.reset();
    FConnection = Connect(true);
    // The interval is in seconds and the timer takes milliseconds: 20 becomes 20000. A local
    // session is not pinged.
    if (SessionType == stRemote && RemotePing && RemotePingInterval > 0)
        FPingTimer.start(RemotePingInterval * 1000);
}

std::unique_ptr<TEngineConnection> TvqSession::Connect(bool aKeepScreenDrawn) const
{
    // Builds a connection from the session's properties without storing it, so SetConnected and
    // NewConnection can share it. An address or password changed later has no effect on a
    // connection that is already open.
    if (SessionType == stLocal) {
        TLocalServerOptions options;
        options.DatabaseFolder = LocalConfigPath;
        options.Password = LoginPassword;
        options.PrepareNewFolder = PrepareNewFolder;
        // The splash and the messages stay drawn while the server starts.
        if (aKeepScreenDrawn)
            options.WhileWaiting = [] {
                // User input is left out, so that no click or key can start a command while the
                // connection is only half made.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            };
        return TEngineConnection::ConnectLocal(options, QString());
    }
    return TEngineConnection::ConnectRemote(RemoteAddress, RemotePort, LoginUser, LoginPassword, QString());
}

std::unique_ptr<TEngineConnection> TvqSession::NewConnection() const
{
    // The caller owns this connection: the session neither pings it nor closes it in
    // SetConnected(false). No events are processed while it is being made.
    return Connect(false);
}

void TvqSession::DropConnections()
{
    SetConnected(false);
}

bool TvqSession::NotifyRemoteTimeout()
{
    // Without a handler the session stays connected; the handler has to clear the flag to have it
    // closed.
    bool stayConnected = true;
    if (OnRemoteTimeout)
        OnRemoteTimeout(*this, stayConnected);
    if (!stayConnected)
        SetConnected(false);
    return stayConnected;
}

void TvqSession::Ping()
{
    // Keeps an idle remote session alive; a failure shows at the next statement.
    if (FConnection && FConnection->IsConnected())
        FConnection->Ping();
}

QString RestoreSessionTold(std::optional<TEngineSessionScope> &aScope)
{
    // Puts back what a caller's SQL changed on the session, and returns a remark only when there
    // is something to tell. An empty scope, from a statement started without a connection, has
    // nothing to restore.
    if (!aScope)
        return QString();
    QString told;
    // A failing restore becomes text instead of an exception, so the result of the statement that
    // has already run is not lost.
    try {
        told = aScope->Restore();
    } catch (const std::exception &e) {
        told = QStringLiteral("The session could not be put back: ") + ExceptionMessage(e);
    }
    // Emptied here, so a second call with the same scope returns nothing and restores nothing.
    aScope.reset();
    if (told.isEmpty())
        return QString();
    MessageLogSQLError(told, QString());
    // The line break and the blank let RunStatementText append the remark directly to a result;
    // callers that show it alone trim it.
    return QStringLiteral("\r ") + told;
}

// ---------------------------------------------------------------------------------------------
// TvqDatabase

TvqDatabase::TvqDatabase(QObject *aOwner, TvqSession *aSession) : QObject(aOwner), FSession(aSession) {}

bool TvqDatabase::Connected() const
{
    // The own flag is not enough: when the session's connection dies the flag is still set, and
    // only the question to the session makes this false.
    return FConnected && FSession && FSession->Connected();
}

void TvqDatabase::SetConnected(bool aConnected)
{
    if (!aConnected) {
        FConnected = false;
        return;
    }
    if (!FSession || !FSession->Connected()) {
        FConnected = false;
        return;
    }
    // The session was opened without regard to this schema, so it is selected now. The flag is
    // raised only afterwards, so a newly made database whose schema cannot be selected is not
    // marked as connected.
    FSession->Connection()->SetDatabase(Database);
    FConnected = true;
}

qint64 TvqDatabase::Execute(const QString &aSQLString)
{
    // The result is the number that ExecData reports as affected rows: 0 for a file store
    // statement, 1 for a created store and the server's own count for the rest.
    if (!Connected())
        throw Exception(QStringLiteral("The database \"%1\" is not connected").arg(DatabaseName));
    // The file stores are the program's own, so their statements are answered here.
    if (const auto store = TvqFileStores::ParseStoreStatement(aSQLString)) {
        TvqFileStores(*FSession->Connection(), SystemDBName).RunStoreStatement(*store);
        return 0;
    }
    // Store statements are the program's own syntax, which the server does not know, so both forms
    // must be tried before the text goes to Exec.
    if (const auto create = TvqFileStores::ParseCreateStoreStatement(aSQLString)) {
        TvqFileStores stores(*FSession->Connection(), SystemDBName);
        if (stores.StoreExists(create->Store))
            throw Exception(QStringLiteral("The store \"%1\" already exists").arg(create->Store));
        stores.CreateStore(create->Store, create->LocalPath);
        return 1;
    }
    return FSession->Connection()->Exec(aSQLString);
}

TEngineConnection *TvqDatabase::Connection() const
{
    return FSession ? FSession->Connection() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TvqScript and TvqStoredProc

TvqScript::TvqScript(QObject *aOwner) : QObject(aOwner) {}

QString TvqScript::EngineText(const QString &aSQL)
{
    // Turns the program's script form into one the server takes: "SCRIPT BEGIN ... END" becomes
    // "BEGIN NOT ATOMIC ... END", MariaDB's form of a block outside a stored routine. The text is
    // trimmed before each test because both look at its very start.
    QString text = aSQL.trimmed();
    if (text.startsWith(QLatin1String("SCRIPT")))
        text = text.mid(6).trimmed();
    // The lookahead leaves a block that already says NOT ATOMIC unchanged, and the word boundary
    // keeps a longer word that begins with BEGIN from matching. Inner blocks are not touched, as
    // only the start of the text is tested.
    static const QRegularExpression begin(QStringLiteral("^BEGIN\\b(?!\\s+NOT\\s+ATOMIC\\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = begin.match(text);
    if (m.hasMatch())
        text.insert(m.capturedEnd(), QLatin1String(" NOT ATOMIC"));
    return text;
}

void TvqScript::ExecScript()
{
    TvqDBObject *db = Instance();
    TEngineConnection *c = db && db->Connected() ? db->Connection() : nullptr;
    if (!c)
        throw Exception(QStringLiteral("Database is not yet connected, cannot access SQL Script object."));
    FPrepared = true;
    // A script's text is a stored row's or a user's: nothing it sets stays on the session.
    std::optional<TEngineSessionScope> scope(std::in_place, *c);
    c->ExecuteScript(EngineText(SQL));
    if (const QString told = RestoreSessionTold(scope); !told.isEmpty())
        ShowMessageOrTrace(told.trimmed());
}

TvqStoredProc::TvqStoredProc(QObject *aOwner) : QObject(aOwner) {}

void TvqStoredProc::Prepare()
{
    TvqDBObject *db = Instance();
    TEngineConnection *c = db && db->Connected() ? db->Connection() : nullptr;
    if (!c)
        throw Exception(
            QStringLiteral("Database is not yet connected, cannot access Stored Procedure Object."));
    // The definitions belong to the procedure named at this moment. ExecProc does not read them
    // again until UnPrepare has cleared the flag.
    FParamDefs = c->ProcedureParams(StoredProcName);
    FPrepared = true;
}

void TvqStoredProc::ExecProc()
{
    if (!FPrepared)
        Prepare();
    TEngineConnection *c = Instance()->Connection();
    // The procedure is a user's: what it sets on the session is put back after it.
    std::optional<TEngineSessionScope> scope(std::in_place, *c);
    TEngineProcResult r = c->CallProcedure(StoredProcName, Params);
    if (const QString told = RestoreSessionTold(scope); !told.isEmpty())
        ShowMessageOrTrace(told.trimmed());
    Results = r.Results;
    // Output values are written into the same Params under their names, so an in-out parameter's
    // input is replaced and the next call sends the returned value unless the caller sets it
    // again.
    for (auto it = r.OutParams.cbegin(); it != r.OutParams.cend(); ++it)
        Params.insert(it.key(), it.value());
}

void TvqStoredProc::Close()
{
    Results.clear();
}

void TvqStoredProc::UnPrepare()
{
    FPrepared = false;
    FParamDefs.clear();
}

// ---------------------------------------------------------------------------------------------
// TvqDBObject

TvqDBObject::TvqDBObject(QObject *aOwner) : QObject(aOwner)
{
    // Below zero means not yet determined; CharacterSet turns it into 0 at the first request.
    FCharacterSetInt = -1;
    FStringStore = std::make_unique<TvqStringStore>();
    FStringStore->SetSorted(true);
    FTablesList = std::make_unique<QStringList>();
    FTablesFieldsList = std::make_unique<TvqStringStore>();
}

TvqDBObject::~TvqDBObject()
{
    // Set before Disconnect, which then only clears the flag and the table names and returns. The
    // session, the database and the engine are child objects and are deleted by the QObject
    // destructor.
    FDestroying = true;
    if (DBConnected)
        Disconnect();
    StatementLog.reset();
    FTablesFieldsList.reset();
    FStringStore.reset();
    FTablesList.reset();
}

QString TvqDBObject::ApplicationTitle() const
{
    return QCoreApplication::applicationName();
}

TvqLocalDatabaseStart StartLocalDatabaseEarly(const QString &aApplicationTitle)
{
    // Lets an existing local server begin starting before Connect needs it. A remote address ends
    // this with NotLocal, and a folder that is not yet set up gives NewFolder and is left to
    // Connect; only Existing means that a start was made.
    const QString title =
        aApplicationTitle.trimmed().isEmpty() ? QCoreApplication::applicationName() : aApplicationTitle;
    // Read only: the settings are made by Connect on a fresh computer, for the default folder.
    TvqRegistry reg;
    QString folder;
    if (reg.OpenKey(QStringLiteral("\\SOFTWARE\\Brevan\\") + title, false)) {
        if (!reg.ReadString(QStringLiteral("RemoteIP")).trimmed().isEmpty())
            return TvqLocalDatabaseStart::NotLocal;
        folder = reg.ReadString(QStringLiteral("DatabasePath"));
    }
    if (folder.trimmed().isEmpty())
        folder = DefaultDatabasePath();
    // The server keeps its own system tables in the "mysql" folder, so its absence shows that the
    // data folder was never set up.
    if (!QFileInfo::exists(TLocalServer::PathsFor(folder).DataDir + QStringLiteral("/mysql")))
        return TvqLocalDatabaseStart::NewFolder;
    TLocalServer::Prestart(folder);
    return TvqLocalDatabaseStart::Existing;
}

void TvqDBObject::Connect(const QString &aApplicationTitle)
{
    DebugLog(QStringLiteral("Create Registry Reg object, and load basic settings. "));
    const QString title = aApplicationTitle.trimmed().isEmpty() ? ApplicationTitle() : aApplicationTitle;
    std::unique_ptr<TvqSysRegSettings> reg = std::make_unique<TvqSysRegSettings>(nullptr, title);
    // A local database keeps its engine password in its folder; a remote server's is in the settings.
    const auto password = [&reg]() {
        // Worked out anew at each call, because ConfirmSettings can change the address, the folder
        // and the password between two calls.
        if (reg->RemoteIP.trimmed().isEmpty())
            if (QString kept = TLocalServer::StoredPassword(reg->DatabasePath()); !kept.isEmpty())
                return kept;
        return reg->DatabasePassword;
    };
    // A No does not end the routine: the connection is then tried with the settings as they are,
    // and the other Connect reports the failure.
    if (reg->DatabaseName.isEmpty() || password().isEmpty()) {
        if (AskUser(
                Format(QStringLiteral(
                           "Unable to find Registry settings for App \"%s\", do you want to set these now?"),
                       {title})))
            reg->ConfirmSettings();
    }
    DebugLogFmt(QStringLiteral("Registry settings: IP: \"%s\" Port: %d DBName: \"%s\""),
                {reg->RemoteIP, reg->Port, reg->DatabaseName});
    const bool local = reg->RemoteIP.trimmed().isEmpty();
    // Looked up before connecting, to know afterwards whether the password still has to be stored.
    // Storing waits for a connection, so a password that did not open the database does not get
    // into the folder.
    const bool kept = local && !TLocalServer::StoredPassword(reg->DatabasePath()).isEmpty();
    Connect(reg->RemoteIP, reg->DatabaseName, reg->DatabaseName, password(), reg->DatabasePath(), reg->Port,
            QStringLiteral("Administrator"), reg->Signature);
    // The folder keeps the password that opened it, for every account and for fresh settings.
    if (local && !kept && Connected() && !TLocalServer::StorePassword(reg->DatabasePath(), password()))
        DebugLog(QStringLiteral("The database password could not be kept in the folder ") +
                 reg->DatabasePath());
    DebugLog(QStringLiteral("Connecting to DB done."));
}

void TvqDBObject::Connect(const QString &aIPAddress, const QString &aDBName, const QString &aSessionName,
                          const QString &aPassword, const QString &aConfigPath, int aPort,
                          const QString &aUserName, const QString &aSignature)
{
    // Failures in this routine are shown and not thrown, so callers must look at Connected()
    // afterwards. Disconnect deletes the three objects only if the session was still live; after a
    // failed or lost connection they are still here and are used again.
    if (DBConnected)
        Disconnect();
    if (!FEngine) {
        FEngine = new TvqBrvServerEngine(this);
        FEngine->Signature = aSignature;
        Sess = new TvqSession(this);
        DB = new TvqDatabase(this, Sess);
        Sess->OnRemoteTimeout = [this](TvqSession &session, bool &stay) {
            SessionRemoteTimeout(session, stay);
        };
        Sess->SQLStmtCacheSize = 250;
        Sess->FuncProcCacheSize = 250;
        // Counting starts afresh with the new objects; SessionRemoteTimeout uses the count to
        // decide when to ask the user.
        TimeoutErrors = 0;
    }
    // Set at every connection and not only on creation, since objects left by a failed attempt may
    // hold another database's values.
    FEngine->ConfigPath = aConfigPath;
    FEngine->setObjectName(QStringLiteral("EDBEngine"));
    FEngine->ServerSessionTimeout = 3000;
    FEngine->ServerDeadSessionExpiration = 60;
    FEngine->CharacterSet = CharacterSet();
    Sess->CharacterSet = CharacterSet();
    DB->DatabaseName = aDBName;
    DB->Database = aDBName;

    const QString title = ApplicationTitle();
    // The address alone chooses the kind of session: an empty or blank one means a local database
    // in the configuration folder.
    if (aIPAddress.trimmed().isEmpty()) {
        ShowTimedMessageFmt(QStringLiteral("\"%s\":\rConnecting to LOCAL database %s \rPath: %s "),
                            {title, aDBName, aConfigPath});
        Sess->SessionType = stLocal;
    } else {
        ShowTimedMessageFmt(
            QStringLiteral("\"%s\":\rConnecting to REMOTE database %s \rIP Address: %s Port: %d"),
            {title, aDBName, aIPAddress, aPort});
        Sess->SessionType = stRemote;
        Sess->RemoteAddress = aIPAddress.trimmed();
        Sess->RemotePort = aPort;
        Sess->RemotePing = true;
        Sess->RemotePingInterval = 20;
        FEngine->ServerAddress = aIPAddress.trimmed();
        FEngine->ServerPort = aPort;
    }

    // A new local folder gets the framework's tables before it is put in place, so a start that
    // fails half-way leaves no folder without them.
    Sess->PrepareNewFolder = [this, aDBName](TEngineConnection &aConnection) {
        // The database name is captured as a copy because the session keeps this function and may
        // call it at a later opening, when Connect's argument is gone.
        ShowTimedMessageFmt(QStringLiteral("Creating the framework's tables in the database \"%s\""),
                            {aDBName});
        TvqNewDatabase(aConnection, aDBName, SystemDBName).Create();
        DebugLogFmt(QStringLiteral("Framework tables created in \"%s\""), {aDBName});
    };
    // A failure here is shown and control goes on. The second block then finds the session closed,
    // so the database stays closed, a second message follows and DBConnected becomes false.
    try {
        Sess->LocalConfigPath = aConfigPath;
        Sess->LoginUser = aUserName;
        Sess->RemoteSignature = aSignature;
        Sess->LocalSignature = aSignature;
        Sess->SessionName = aSessionName;
        Sess->LoginPassword = aPassword;
        // The session reads its properties during this call, so the lines above must come before
        // it.
        Sess->SetConnected(true);
        ShowTimedMessage(QStringLiteral("Connected"));
        DebugLogFmt(QStringLiteral("\"%s\" Completed Session Connect"),
                    {QString::fromLatin1(metaObject()->className())});
    } catch (const std::exception &e) {
        ShowMessageOrTrace(
            Format(QStringLiteral("\"%s\" First stage Database Connection Error: \r%s\r%s"),
                   {title, QStringLiteral("Session Connection Failed LINE: uDB3784"), ExceptionMessage(e)}));
    }
    DB->SessionName = Sess->SessionName;

    try {
        WaitMs(200);
        DebugLog(QStringLiteral("Directly before DB.Connect"));
        if (Sess->Connected()) {
            RemoveLeftBackupFolders();
            // A half-restored database is never taken for a whole one.
            if (const QString mark = IncompleteRestoreMark(*Sess->Connection(), aDBName); !mark.isEmpty()) {
                // Only the first 48 characters of the name are used, so with "_restore" added it
                // has at most 56, which fits the server's limit of 64 for a database name.
                ShowMessageOrTrace(Format(
                    QStringLiteral("The database \"%s\" is not opened: %s.\rRestore it again from its "
                                   "backup; a complete copy may be kept in the database \"%s_restore\"."),
                    {aDBName, mark, aDBName.left(48)}));
                DBConnected = false;
                return;
            }
            // Must come before the database is connected, because that selects the schema and a
            // new one may not exist until now.
            PrepareNewDatabase(aDBName);
        }
        // With a closed session this does not throw but leaves the database unconnected, which the
        // next test reports.
        DB->SetConnected(true);
        if (DB->Connected()) {
            DebugLog(QStringLiteral("Directly after DB.Connect"));
            DBConnected = true;
            CreateQueryComponents();
        } else {
            ShowMessageOrTrace(
                Format(QStringLiteral("\"%s\" First Stage Database Connection Error: \r%s\r%s"),
                       {title, QStringLiteral("DB-Singleton Connection Failed LINE: uDB3809"), QString()}));
            DBConnected = false;
        }
    } catch (const std::exception &e) {
        ShowMessageOrTrace(Format(
            QStringLiteral("\"%s\" First stage Database Connection Error: \r%s\r%s"),
            {title, QStringLiteral("DB-Singleton Connection Failed LINE: uDB3405"), ExceptionMessage(e)}));
        // CreateQueryComponents can throw when the database is already open, so the flag follows
        // the real state; failing to read the field names does not count as a failed connection.
        DBConnected = DB->Connected();
    }
}

void TvqDBObject::PrepareNewDatabase(const QString &aDBName)
{
    TEngineConnection *c = Sess->Connection();
    const bool local = Sess->SessionType == stLocal;
    try {
        TvqNewDatabase creator(*c, aDBName, SystemDBName);
        // A local server is the program's own: its databases are made without asking.
        if (local)
            creator.CreateDatabases();
        // Also reached on each ordinary start, where nothing is missing and the routine ends
        // without a message.
        const QStringList missing = creator.MissingObjects();
        if (missing.isEmpty())
            return;
        // A remote server may serve others too, so nothing is created there without consent. The
        // question names at most five objects: with seven missing it lists the first five followed
        // by ", ...".
        if (!local &&
            !AskUser(
                Format(QStringLiteral("The database \"%s\" on the server %s:%d lacks the framework's tables "
                                      "(%s).\rCreate them now?"),
                       {aDBName, Sess->RemoteAddress, Sess->RemotePort,
                        missing.mid(0, 5).join(QStringLiteral(", ")) +
                            (missing.size() > 5 ? QStringLiteral(", ...") : QString())})))
            return;
        ShowTimedMessageFmt(QStringLiteral("Creating the framework's tables in the database \"%s\""),
                            {aDBName});
        creator.Create();
        DebugLogFmt(QStringLiteral("Framework tables created in \"%s\""), {aDBName});
    } catch (const std::exception &e) {
        // Shown and not thrown, so Connect still goes on to open the database.
        ShowMessageOrTrace(Format(
            QStringLiteral("\"%s\" could not create the framework's tables in the database \"%s\": \r%s"),
            {ApplicationTitle(), aDBName, ExceptionMessage(e)}));
    }
}

void TvqDBObject::CreateQueryComponents()
{
    // Deleted later and not at once, as a caller further up may still be using it.
    if (FLocalQ)
        FLocalQ->deleteLater();
    FLocalQ = new TvqQuery(this);
    FLocalQ->setObjectName(QStringLiteral("LocalQ"));
    FTablesFieldsList = std::make_unique<TvqStringStore>();
    TvqQuery *q = ExecQ();
    // Collects one text for each table: a table with the columns ID and Name, in that order, gives
    // "ID", "Name" with the quotes included, ready to be put into a SELECT. TableFields answers
    // from this list without a query.
    q->RefreshData(QStringLiteral("SELECT \"TableName\", GROUP_CONCAT(CONCAT('\"', \"Name\", '\"') ORDER BY "
                                  "\"OrdinalPos\" SEPARATOR ', ') "
                                  "AS \"FieldNames\" FROM \"Information\".\"TableColumns\" GROUP BY "
                                  "\"TableName\" ORDER BY \"TableName\""));
    if (q->DataPresent()) {
        for (q->First(); !q->Eof(); q->Next())
            FTablesFieldsList->AddStringPair(q->Fields()[0]->AsString(), q->Fields()[1]->AsString());
    }
    // ExecQ is shared by the whole program, so it is released as soon as the rows have been
    // copied.
    q->CloseUnprepare();
    DebugLogFmt(QStringLiteral("\"%s\" Completed \"CreateQueryComponents\""),
                {QString::fromLatin1(metaObject()->className())});
}

void TvqDBObject::Disconnect()
{
    // Cleared first, so that AutoOpen cannot reopen the connection while the rest is being closed.
    DBConnected = false;
    // The names are the data database's: the next connection, perhaps to another one, reads its own.
    if (FTablesList)
        FTablesList->clear();
    // Without a live session the routine ends here and keeps the three objects, so that the next
    // Connect can use them again.
    if (FDestroying || !Sess || !Sess->Connected())
        return;
    for (TvqQuery *q : {FLocalQ.data(), FExecQ.data(), FEHQ.data()})
        if (q)
            q->CloseUnprepare();
    // The connection is destroyed with the session below, so each registered dataset that still
    // exists is closed and made to forget it. The pointers are weak: a dataset deleted in the
    // meantime is skipped.
    for (const QPointer<TDataSet> &d : std::as_const(FDataSets)) {
        if (!d)
            continue;
        d->Close();
        if (auto *q = qobject_cast<TvqQuery *>(d.data()))
            q->ClearDatabaseNames();
        if (auto *e = qobject_cast<TEngineQuery *>(d.data()))
            e->SetConnection(nullptr);
    }
    // The database goes before the session whose connection it uses.
    DB->SetConnected(false);
    DB->Close();
    DB->SessionName.clear();
    DB->Database.clear();
    DB->DatabaseName.clear();
    // The author's identity and rights came with this connection and must not carry over to the
    // next one.
    FAuthorID = 0;
    FSecurityLevel = 0;
    FAuthorEmailAddress.clear();
    Sess->SetConnected(false);
    Sess->DropConnections();
    Sess->SessionName.clear();
    if (FDestroying)
        return;
    // A caller up the stack may still be inside one of the queries: they go when it returns.
    for (QPointer<TvqQuery> *q : {&FLocalQ, &FEHQ, &FExecQ})
        if (*q) {
            (*q)->deleteLater();
            *q = nullptr;
        }
    delete Sess;
    Sess = nullptr;
    delete DB;
    DB = nullptr;
    delete FEngine;
    FEngine = nullptr;
    // Comes last, when the queries and the connection are gone.
    ReleaseSharedObjects();
}

void TvqDBObject::ReleaseSharedObjects()
{
    // Each release has its own try, so one that fails does not keep the others from running. The
    // list is kept, so the same functions run again at the next full disconnection.
    for (const TSharedRelease &r : std::as_const(SharedReleases())) {
        try {
            if (r.Release)
                r.Release();
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Releasing \"%1\" failed: %2").arg(r.Name, ExceptionMessage(e)));
        }
    }
    SettingsTeardown();
}

bool TvqDBObject::Connected() const
{
    // Also false as soon as the program is leaving, even with the database still open, so that
    // late calls start no new work.
    return DB && !AppExiting && !QCoreApplication::closingDown() && DB->Connected();
}

void TvqDBObject::SetConnected(bool aConnected)
{
    if (DB)
        DB->SetConnected(aConnected);
}

QString TvqDBObject::DatabaseName() const
{
    return DB ? DB->DatabaseName : QString();
}

QString TvqDBObject::SessionName() const
{
    return DB ? DB->SessionName : QString();
}

QString TvqDBObject::ConfigFolder() const
{
    return Sess ? Sess->LocalConfigPath : QString();
}

QString TvqDBObject::IPAddress() const
{
    return Sess ? Sess->RemoteAddress : QString();
}

QString TvqDBObject::ConnectionDetails() const
{
    if (!Sess)
        return QString();
    // A remote session is described by address, port and database name, a local one by its folder.
    if (Sess->SessionType == stRemote)
        return Format(QStringLiteral("IP: %s Port: %d DBName: %s"),
                      {Sess->RemoteAddress, Sess->RemotePort, DatabaseName()});
    return Sess->LocalConfigPath;
}

int TvqDBObject::CharacterSet()
{
    if (FCharacterSetInt < 0)
        FCharacterSetInt = 0;
    return FCharacterSetInt;
}

void TvqDBObject::SetUpdateInProgress(bool aUpdateInProgress)
{
    // The value is stored before the handler is called, and the handler is told each time, even
    // when nothing has changed.
    FUpdateInProgress = aUpdateInProgress;
    if (FOnNotifyUpdateEvent)
        FOnNotifyUpdateEvent(aUpdateInProgress);
}

TvqQuery *TvqDBObject::ExecQ()
{
    // There is one such query for the whole program: the next user closes it and replaces its
    // text. Rows must therefore be copied before other code can run, as ExecQRows does. Throws
    // when the database cannot be reopened.
    AutoOpen();
    if (!Connected())
        throw Exception(
            QStringLiteral("Cannot access \"Execution Query\" Object as the database is not connected"));
    if (!FExecQ) {
        FExecQ = new TvqQuery(this);
        FExecQ->setObjectName(QStringLiteral("ExecQ"));
    }
    return FExecQ;
}

TvqScript *TvqDBObject::Script()
{
    AutoOpen();
    if (!Connected())
        throw Exception(QStringLiteral("Database is not yet connected, cannot access SQL Script object."));
    // Made at first use and shared from then on, so ExecScript closes and unprepares it before
    // giving it a new text.
    if (!FScript) {
        FScript = new TvqScript(this);
        FScript->SessionName = SessionName();
        FScript->DatabaseName = DatabaseName();
    }
    return FScript;
}

TvqStoredProc *TvqDBObject::StoredProc()
{
    AutoOpen();
    if (!Connected())
        throw Exception(
            QStringLiteral("Database is not yet connected, cannot access Stored Procedure Object."));
    if (!FStoredProc) {
        FStoredProc = new TvqStoredProc(this);
        FStoredProc->SessionName = SessionName();
        FStoredProc->DatabaseName = DatabaseName();
    }
    return FStoredProc;
}

TEngineConnection *TvqDBObject::Connection() const
{
    return Sess ? Sess->Connection() : nullptr;
}

void TvqDBObject::AutoOpen()
{
    // Acts only when the program counts as connected but the database is closed; in all other
    // states it does nothing.
    if (!DBConnected || AppExiting || !Sess || !DB || DB->Connected())
        return;
    // A session whose connection died keeps it (dead) until the user decides; LogOff clears the names.
    if ((Sess->Connection() && !Sess->Connected()) || Sess->SessionName.isEmpty() ||
        DB->DatabaseName.isEmpty() || (Sess->SessionType == stLocal && Sess->LocalConfigPath.isEmpty()))
        return;
    // A failure is only written to the debug log, so callers test Connected() afterwards.
    try {
        Sess->SetConnected(true);
        DB->SetConnected(true);
    } catch (const std::exception &e) {
        DebugLog(ExceptionMessage(e));
    }
}

QString TvqDBObject::ExecData(const QString &aSQLString)
{
    // While the program is leaving the result is an empty text, which ExecSQLChecked does not
    // count as success.
    if (AppExiting)
        return QString();
    AutoOpen();
    try {
        if (!DB)
            throw Exception(QStringLiteral("The database is not connected"));
        const qint64 count = DB->Execute(aSQLString);
        // ExecSQLChecked recognises success by the start of this text, so the wording must stay as
        // it is. A count of 3 gives "SQL Executed OK, 3 rows affected."; a count of 0 gives only
        // "SQL Executed OK".
        return count > 0 ? Format(QStringLiteral("SQL Executed OK, %d rows affected."), {count})
                         : QStringLiteral("SQL Executed OK");
    } catch (const std::exception &e) {
        return QStringLiteral("\"ExecData\" SQL execution raised an error: ") + ExceptionMessage(e);
    }
}

QString TvqDBObject::ExecData(const QString &aSQLString, const QVariantList &Args)
{
    return ExecData(FormatSQL(aSQLString, Args));
}

QString TvqDBObject::ExecScript(const QString &aSQLString)
{
    if (AppExiting)
        return QString();
    AutoOpen();
    if (!Connected()) {
        ShowMessageOrTrace(QStringLiteral("Not connected to the database, cannot run script."));
        return QString();
    }
    TvqScript *script = Script();
    // The script object is shared, so the state of its last run is cleared before the text
    // changes, and again at the end whether or not the run failed.
    script->Close();
    script->UnPrepare();
    script->SQL = aSQLString;
    QString result;
    try {
        script->ExecScript();
        // Another text that ExecSQLChecked compares. An error is shown here and also returned as
        // text, so no exception of the run reaches the caller.
        result = QStringLiteral("Script executed ok");
    } catch (const std::exception &e) {
        ShowMessageOrTrace(Format(QStringLiteral("Exec Script caused error: %s \rRunning SQL: \r%s"),
                                  {ExceptionMessage(e), aSQLString}));
        result = QStringLiteral("Script generated error: ") + ExceptionMessage(e);
    }
    script->Close();
    script->UnPrepare();
    return result;
}

QString TvqDBObject::ExecScript(const QString &aSQLString, const QVariantList &Args)
{
    return ExecScript(FormatSQL(aSQLString, Args));
}

bool TvqDBObject::ServerReachable() const
{
    if (!Sess)
        return false;
    if (Sess->SessionType == stLocal)
        return TLocalServer::IsRunning(Sess->LocalConfigPath);
    // The probe only shows that something accepts connections on the port, not that a login would
    // work. It blocks the caller for up to three seconds.
    QTcpSocket probe;
    probe.connectToHost(Sess->RemoteAddress, quint16(Sess->RemotePort));
    return probe.waitForConnected(3000);
}

bool TvqDBObject::TriageDisconnected(const std::exception &E)
{
    // True is returned only for a connection that is really lost, after the user has been told.
    // Error 1927 counts as Removed at once; another lost-connection number starts as Lost and
    // becomes Removed if the server still answers, so that reconnecting is offered.
    TvqLostSession kind = LostSessionKind(E);
    // The client only sees its connection gone; a server that still answers dropped the session.
    if (kind == TvqLostSession::Lost && ServerReachable())
        kind = TvqLostSession::Removed;
    switch (kind) {
    case TvqLostSession::None:
        return false;
    case TvqLostSession::Removed:
        if (AskUser(QStringLiteral("Database Connection temporarily lost, try to reconnect?"))) {
            if (Sess && DB) {
                // Copies: a full disconnection frees the session and the database first.
                const QString address = Sess->SessionType == stRemote ? Sess->RemoteAddress : QString();
                const QString dbName = DB->DatabaseName, sessionName = Sess->SessionName;
                const QString password = Sess->LoginPassword, configPath = Sess->LocalConfigPath;
                const QString user = Sess->LoginUser, signature = Sess->RemoteSignature;
                const int port = Sess->RemotePort;
                // For a local session the address is empty, which makes Connect take its local
                // branch, so the same kind of session is opened again.
                Connect(address, dbName, sessionName, password, configPath, port, user, signature);
            }
        } else {
            // A refused reconnection ends the program. The quit may only be queued, so the two
            // flags stop statements from running until then.
            DBConnected = false;
            AppExiting = true;
            TerminateApplication();
        }
        return false; // shown all the same
    case TvqLostSession::Lost:
        MessageLogEntry(
            QStringLiteral("MajorError"),
            QStringLiteral("SERVER SESSION HAS BEEN LOST OR REMOVED. Cannot retrieve data.<br> RESTART "
                           "REQUIRED <br>") +
                HtmlEscapeLines(ExceptionMessage(E)));
        // After a No the program stays open with the dead connection, which AutoOpen leaves alone,
        // so statements keep failing until a restart.
        if (AskUser(QStringLiteral("Database Connection Lost. \rExit Application now?"))) {
            DBConnected = false;
            AppExiting = true;
            TerminateApplication();
        }
        return true;
    }
    return false;
}

void TvqDBObject::AppExceptionCatchDisconnected(QObject *Sender, const std::exception &E)
{
    Q_UNUSED(Sender);
    // When this is true the loss has been reported, and showing the exception as well would only
    // repeat it.
    if (TriageDisconnected(E))
        return;
    LogExceptionToCloud(E);
    ShowException(E);
}

void TvqDBObject::LogExceptionToCloud(const std::exception &E)
{
    Q_UNUSED(E);
}

void TvqDBObject::SessionRemoteTimeout(TvqSession &Sender, bool &StayConnected)
{
    Q_UNUSED(Sender);
    // The first nine time-outs only show a message and keep the session; from the tenth on the
    // user is asked each time. A No makes NotifyRemoteTimeout close the session.
    ++TimeoutErrors;
    if (TimeoutErrors <= 9) {
        ShowTimedMessage(QStringLiteral("Sorry the database process is taking longer than expected"));
        StayConnected = true;
    } else {
        StayConnected = AskUser(QStringLiteral("Database process is very slow. Stay Connected?"));
    }
}

QString TvqDBObject::TableFields(const QString &aTableName) const
{
    // Empty for an unknown table and before the first connection has filled the list.
    return FTablesFieldsList ? FTablesFieldsList->ReturnContent(aTableName) : QString();
}

void TvqDBObject::RegisterDataSet(TDataSet *aDataSet)
{
    // Entries whose dataset has been deleted are dropped first, so the list does not grow without
    // end. It does not own its datasets; Disconnect uses it to detach them from the connection.
    FDataSets.removeAll(QPointer<TDataSet>());
    if (aDataSet && !FDataSets.contains(aDataSet))
        FDataSets.append(aDataSet);
}

// ---------------------------------------------------------------------------------------------
// Unit routines

TvqDBObject *DBObject()
{
    QPointer<TvqDBObject> &instance = Instance();
    // Without an application object, or once it is closing down, no new instance is made and the
    // result can be null.
    if (!instance && QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        static bool initialised = false;
        // The instance can be made again after an earlier one was deleted, but the closing routine
        // must be registered only once.
        if (!initialised) {
            initialised = true;
            DebugLog(QStringLiteral("uDB Initialization"));
            qAddPostRoutine(UnitFinalization);
        }
        instance = new TvqDBObject(QCoreApplication::instance());
    }
    return instance;
}

TvqQuery *ExecQ()
{
    return DBObject()->ExecQ();
}

namespace {

void BindExecQParams(TvqQuery &aQuery, const QString &aSQL, const TEngineParams &aParams)
{
    // The previous use is closed before the text changes, and the values come last because they
    // are matched to the parameters found in the new text. A value whose name does not occur there
    // is ignored without a message.
    aQuery.CloseUnprepare();
    aQuery.SetSQL(aSQL);
    for (auto it = aParams.begin(); it != aParams.end(); ++it)
        if (TParam *p = aQuery.Params().FindParam(it.key()))
            p->SetValue(it.value());
}

void ReportExecQFailure(TvqQuery &aQuery, const QString &aSQL, const EEngineError &aError)
{
    // Handling a lost session can reconnect and so replace the shared query. The old one is
    // deleted later and not at once, so the caller may still close it after this returns.
    if (LostSessionKind(aError) != TvqLostSession::None)
        DBObject()->AppExceptionCatchDisconnected(&aQuery, aError);
    else
        MessageLogSQLError(aSQL, aError.Message(), true, true);
}

} // namespace

std::unique_ptr<TMemDataSet> ExecQRows(const QString &aSQL, const TEngineParams &aParams)
{
    // The result is never null. It is empty when there is no connection, when the statement fails
    // and when there are no rows, so a caller cannot tell these cases apart.
    auto rows = std::make_unique<TMemDataSet>();
    if (!DBConnected || AppExiting)
        return rows;
    TvqQuery *q = ExecQ();
    BindExecQParams(*q, aSQL, aParams);
    try {
        q->Open();
        // Copies the rows into memory, so that the shared query is free for the next statement
        // while the caller works with them.
        rows->LoadFromDataSet(*q);
    } catch (const EAbort &) {
    } catch (const EEngineError &e) {
        ReportExecQFailure(*q, aSQL, e);
    } catch (const std::exception &e) {
        MessageLogSQLError(aSQL, ExceptionMessage(e), true, true);
    }
    q->CloseUnprepare();
    return rows;
}

bool ExecQStatement(const QString &aSQL, const TEngineParams &aParams)
{
    if (!DBConnected || AppExiting)
        return false;
    TvqQuery *q = ExecQ();
    bool done = false;
    try {
        BindExecQParams(*q, aSQL, aParams);
        q->ExecSQL();
        // Reached only without an exception. True therefore means that the statement ran, not that
        // it changed a row.
        done = true;
    } catch (const EEngineError &e) {
        ReportExecQFailure(*q, aSQL, e);
    } catch (const std::exception &e) {
        MessageLogSQLError(aSQL, ExceptionMessage(e), true, true);
    }
    q->CloseUnprepare();
    return done;
}

QString ExecSQLText(const QString &SQL)
{
    // Returns a text in place of throwing, so callers that need a yes or no go through
    // ExecSQLChecked.
    if (!DBConnected)
        return QStringLiteral("Not connected to database, unable to run query");
    return RunStatementText(*DBObject(), SQL);
}

QString ExecSQLFmt(const QString &aFormat, const QVariantList &Args)
{
    return ExecSQLText(FormatSQL(aFormat, Args));
}

bool ExecSQLChecked(const QString &SQL)
{
    const QString result = ExecSQLText(SQL);
    // Only the start is compared, because a row count or a remark about the session can follow.
    // Everything else counts as failure, including the text for a missing connection.
    if (result.startsWith(QLatin1String("SQL Executed OK")) ||
        result.startsWith(QLatin1String("Script executed ok")))
        return true;
    MessageLogSQLError(SQL, result);
    ShowMessageOrTrace(result);
    return false;
}

QString ExecResourceSQL(const QString &aResourceName, const QVariantList &Args)
{
    if (!DBConnected)
        return QStringLiteral("Not connected to database, unable to run query");
    const QString sql = ResourceSQLByName(aResourceName);
    if (sql.trimmed().isEmpty())
        return QStringLiteral("No data-record found in the \"Resources\" table for the value \"\", unable to "
                              "return SQL resource.");
    // The arguments are put in before the text is examined, so a resource can hold a single
    // statement or a whole script.
    return RunStatementText(*DBObject(), FormatSQL(sql, Args));
}
