/*
 * Keeps the program's settings in a database table, one row per section, element and owner, and
 * its pictures in a second table. Callers normally go through SysIni, whose methods return
 * defaults or do nothing while the database is disconnected and otherwise pass the call to
 * SystemDatabase. Reads and writes first find the row's ID, then use a second prepared query on
 * it. Errors in reads reach the caller; errors in writes are caught and logged, and a lost session
 * disconnects. Both objects are created on demand and removed by SettingsTeardown, which defers
 * deletion while a write is running.
 */
#include "data/uSystemDB.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uHelpContext.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/EngineQuery.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A setting's names match ignoring case only: the column's collation would also make "Café" and
// "Cafe", or "Straße" and "Strasse", one name. The parameter is :<column>; the collation's own
// comparison first lets the index find the candidates.
QString SameName(const QString &aColumn)
{
    // For SectionName this gives the quoted column = :SectionName, then the same two sides in
    // upper case compared byte by byte. "Colors" therefore finds "COLORS", while "Cafe" does not
    // find "Café". The caller must bind a parameter named like the column.
    return QStringLiteral("%1 = :%2 AND CAST(UPPER(%1) AS BINARY) = CAST(UPPER(:%2) AS BINARY)")
        .arg(TEngineConnection::QuoteIdentifier(aColumn), aColumn);
}

// Deletions and picture names match exactly.
QString ExactName(const QString &aColumn)
{
    // The same scheme without UPPER, so "logo" does not match "Logo". Since reads ignore case and
    // deletions do not, pass a deletion the name as it was stored.
    return QStringLiteral("%1 = :%2 AND CAST(%1 AS BINARY) = CAST(:%2 AS BINARY)")
        .arg(TEngineConnection::QuoteIdentifier(aColumn), aColumn);
}

// Qualified with its database, so the statements work whichever database the session has selected.
const QString SettingsTable = QStringLiteral("\"SystemDB\".\"ConfigurationSettings\"");

// QPointer turns null when the object is destroyed elsewhere, for instance by its parent at
// program end, so a stale pointer is not returned.
QPointer<TvqSystemDB> &SystemDBInstance()
{
    static QPointer<TvqSystemDB> instance;
    return instance;
}

QPointer<TvqSysIni> &SysIniInstance()
{
    static QPointer<TvqSysIni> instance;
    return instance;
}

// While a call of the store runs, a lost session may disconnect (and so tear the store down)
// from inside it; the teardown then leaves the deletion to the event loop.
int &StoreCallDepth()
{
    // A count and not a flag, because one store call can run inside another and the inner one must
    // not end the outer one's protection.
    static int depth = 0;
    return depth;
}

// Counts a running store call for as long as it is in scope, also when an exception leaves it.
// Copying is forbidden because a copy would lower the count twice. A new method that can end in
// WriteFailed needs one too.
struct TStoreCall
{
    TStoreCall() { ++StoreCallDepth(); }
    ~TStoreCall() { --StoreCallDepth(); }
    TStoreCall(const TStoreCall &) = delete;
    TStoreCall &operator=(const TStoreCall &) = delete;
};

bool StoreActive()
{
    // Tests the program-wide flag, which WriteFailed clears before it disconnects. Store calls
    // made during the disconnection then return at once.
    return DBConnected;
}

void LogRead(const char *aFormat, const QString &aSection, const QString &aKey)
{
    // The log takes HTML, as the bold mark in one of the formats shows, so section and key are
    // escaped before they are inserted.
    TvqDBLog::SaveToStatementLog(
        Format(QString::fromLatin1(aFormat), {HtmlEscape(aSection), HtmlEscape(aKey)}));
}

// Blank text counts as 0, so " 42 " gives 42 and "" gives 0, while "4x" or a number beyond the int
// range raises EConvertError.
int ToInteger(const QString &aValue)
{
    const QString text = aValue.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw EConvertError(Format(QStringLiteral("'%s' is not a valid integer value"), {aValue}));
    return value;
}

QDateTime ToDateTime(const QString &aValue)
{
    const QString text = aValue.trimmed();
    // The fixed patterns come first, so a value written by this store means the same on every
    // workstation. The locale-dependent conversion further down serves just texts that fit none of
    // them. A date alone gives midnight.
    for (const char *pattern :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime value = QDateTime::fromString(text, QLatin1String(pattern));
        if (value.isValid())
            return value;
    }
    QDateTime value;
    if (TryStrToDateTime(text, value))
        return value;
    throw EConvertError(Format(QStringLiteral("'%s' is not a valid date and time"), {aValue}));
}

// A write that did not reach the store: a lost session disconnects, anything else is told in the
// message log and the program goes on.
void WriteFailed(const std::exception &E, const QString &aWhat)
{
    const QString text = QString::fromUtf8(E.what());
    // The two kinds of failure differ in effect: a lost session ends the connection for the whole
    // program, any other error costs just this one setting.
    if (LostSessionKind(E) != TvqLostSession::None) {
        ShowTimedMessage(QStringLiteral("SERVER SESSION HAS BEEN LOST. Cannot retrieve data\r") + text, 3000);
        MessageLogEntry(QStringLiteral("MajorError"),
                        QStringLiteral("SERVER SESSION HAS BEEN LOST. Cannot retrieve data"));
        // Cleared before Disconnect, so code that runs during the disconnection finds the store
        // inactive and does not query a dead session. Disconnecting may also tear down the store
        // whose method is still on the call stack, hence TStoreCall in the callers.
        DBConnected = false;
        DBObject()->Disconnect();
        return;
    }
    MessageLogEntry(QStringLiteral("Error"),
                    Format(QStringLiteral("The setting \"%s\" could not be saved: %s"),
                           {HtmlEscape(aWhat), HtmlEscapeLines(text)}));
}

// Closes and unprepares the shared execution query however the work ends.
struct TExecQUse
{
    TvqQuery *Q;
    // Also closed on entry, since the query is shared and an earlier user may have left it open
    // with other SQL.
    explicit TExecQUse(TvqQuery *aQ) : Q(aQ) { Q->CloseUnprepare(); }
    ~TExecQUse() { Q->CloseUnprepare(); }
    TExecQUse(const TExecQUse &) = delete;
    TExecQUse &operator=(const TExecQUse &) = delete;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqSystemDB

TvqSystemDB::TvqSystemDB(QObject *aOwner) : QObject(aOwner)
{
    // The check comes before any query is made. When it raises, SystemDatabase has stored no
    // instance, so a later call tries again.
    TEngineConnection *connection = DBConnected ? DBObject()->Connection() : nullptr;
    if (!connection || !DBObject()->Connected())
        throw Exception(
            QStringLiteral("Cannot open the system database \"SystemDB\", the database is not connected"));
    // Each statement is prepared once and then run with new parameters, which suits settings that
    // are read and written often.
    auto prepared = [connection](const QString &sql) {
        auto q = std::make_unique<TEngineQuery>();
        q->SetConnection(connection);
        q->SetLockRows(false);
        q->SetSQL(sql);
        q->Prepare();
        return q;
    };
    // The date of the change is not set here; the update statement is the one that sets
    // DateEdited.
    ConfigInsertQuery =
        prepared(QStringLiteral(" INSERT INTO %1  (\"SectionName\", \"ElementName\", \"Value\", "
                                "\"StaffID\")  VALUES ( :SectionName, :ElementName, :Value, :UserID )")
                     .arg(SettingsTable));
    ConfigUpdateQuery = prepared(
        QStringLiteral(
            " UPDATE %1 SET  \"Value\" = :Value, \"DateEdited\" = Current_TimeStamp  WHERE ID = :ID ")
            .arg(SettingsTable));
    // The whole value: a cut-down copy for numbers would fail on long texts.
    ConfigReadQuery =
        prepared(QStringLiteral(" SELECT \"Value\" FROM %1 WHERE ID = :ID ").arg(SettingsTable));
    // Should a setting have several rows, the lowest ID wins. Reads and updates both take their ID
    // from here, so they meet the same row.
    FindIDQ = prepared(
        QStringLiteral(" SELECT ID FROM %1 WHERE %2 AND %3 AND \"StaffID\" = :UserID ORDER BY ID LIMIT 1")
            .arg(SettingsTable, SameName(QStringLiteral("SectionName")),
                 SameName(QStringLiteral("ElementName"))));
    // The general query gets no SQL yet; RefreshData supplies it on each call.
    LocalQ = std::make_unique<TEngineQuery>();
    LocalQ->SetConnection(connection);
    LocalQ->SetLockRows(false);
    const QString dataName = DBObject()->DatabaseName();
    DebugLog(QStringLiteral("\"%1, %1\r%2, %2\r\". Count 2").arg(dataName, SystemDBName));
}

TvqSystemDB::~TvqSystemDB()
{
    for (auto *q : {ConfigInsertQuery.get(), ConfigUpdateQuery.get(), ConfigReadQuery.get(), FindIDQ.get()})
        if (q) {
            // Closed before being unprepared, and both while the query objects still exist.
            q->Close();
            q->Unprepare();
        }
}

int TvqSystemDB::AuthorID()
{
    // The user logged on now: a log-off keeps this object for whoever logs on next.
    if (DBConnected)
        FAuthorID = DBObject()->FAuthorID;
    // Without a connection this is the user seen at the last connected call.
    return FAuthorID;
}

// Returns 0 when there is no such setting or no connection, so callers test for an ID above 0.
// Owner turns the flag into the StaffID that the row must carry.
int TvqSystemDB::FindConfigID(const QString &aSectionName, const QString &aElementName, bool aForSpecificUser)
{
    if (!StoreActive())
        return 0;
    TEngineQuery &q = *FindIDQ;
    // Closed first, because an error during an earlier call may have left the query open.
    q.Close();
    q.ParamByName(QStringLiteral("SectionName"))->SetAsString(aSectionName);
    q.ParamByName(QStringLiteral("ElementName"))->SetAsString(aElementName);
    q.ParamByName(QStringLiteral("UserID"))->SetAsInteger(Owner(aForSpecificUser));
    q.Open();
    // The ID is taken while the query is still open; closing comes after it.
    const int id = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("ID"))->AsInteger();
    q.Close();
    return id;
}

bool TvqSystemDB::FindConfigElement(const QString &aSectionName, const QString &aElementName,
                                    bool aForSpecificUser)
{
    return FindConfigID(aSectionName, aElementName, aForSpecificUser) > 0;
}

bool TvqSystemDB::FindConfigSection(const QString &aSectionName, bool aForSpecificUser)
{
    if (!StoreActive())
        return false;
    TEngineConnection *connection = DBObject()->Connection();
    if (!connection)
        return false;
    // Run directly on the connection instead of through a prepared query; one row is enough to
    // prove that the section exists.
    const TEngineResult r = connection->Query(
        QStringLiteral("SELECT ID FROM %1 WHERE %2 AND \"StaffID\" = :UserID LIMIT 1")
            .arg(SettingsTable, SameName(QStringLiteral("SectionName"))),
        {{QStringLiteral("SectionName"), aSectionName}, {QStringLiteral("UserID"), Owner(aForSpecificUser)}});
    return !r.Rows.isEmpty();
}

// Gives no value when the setting is missing, which is different from a stored empty text. The
// typed readers rely on this to decide between their default and what is stored. Exceptions are
// not caught here.
std::optional<QString> TvqSystemDB::ReadValue(const QString &aSectionName, const QString &aElementName,
                                              bool aForSpecificUser, const char *aLogFormat)
{
    if (!StoreActive())
        return std::nullopt;
    const int id = FindConfigID(aSectionName, aElementName, aForSpecificUser);
    if (id <= 0)
        return std::nullopt;
    TEngineQuery &q = *ConfigReadQuery;
    q.Close();
    q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q.Open();
    // Logged after the lookup succeeded, so a setting that falls back to its default leaves no
    // entry.
    LogRead(aLogFormat, aSectionName, aElementName);
    // If the row vanished between the two queries the result is an empty text, not the caller's
    // default.
    QString value = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("Value"))->AsString();
    q.Close();
    return value;
}

QString TvqSystemDB::ReadConfigStr(const QString &aSectionName, const QString &aElementName,
                                   const QString &aDefault, bool aForSpecificUser)
{
    // The default replaces a missing setting; a stored empty text is returned as it is.
    return ReadValue(aSectionName, aElementName, aForSpecificUser, "String %s %s. ").value_or(aDefault);
}

bool TvqSystemDB::ReadConfigBoolean(const QString &aSectionName, const QString &aElementName, bool aDefault,
                                    bool aForSpecificUser)
{
    const std::optional<QString> value =
        ReadValue(aSectionName, aElementName, aForSpecificUser, "Boolean %s %s. ");
    // Just the number 1 means true. A stored "2" or a blank text gives false, even when the
    // default is true, and text that is no number raises.
    return value ? ToInteger(*value) == 1 : aDefault;
}

int TvqSystemDB::ReadConfigInteger(const QString &aSectionName, const QString &aElementName, int aDefault,
                                   bool aForSpecificUser)
{
    const std::optional<QString> value =
        ReadValue(aSectionName, aElementName, aForSpecificUser, "Integer %s %s. ");
    // A stored blank gives 0 and not the default, since ToInteger accepts it.
    return value ? ToInteger(*value) : aDefault;
}

QDate TvqSystemDB::ReadConfigDate(const QString &aSectionName, const QString &aElementName,
                                  const QDate &aDefault, bool aForSpecificUser)
{
    const std::optional<QString> value =
        ReadValue(aSectionName, aElementName, aForSpecificUser, "Date %s %s. ");
    // Unlike the number readers, a blank text counts as missing here. A date that was invalid when
    // written is stored blank and so comes back as the default.
    if (!value || value->trimmed().isEmpty())
        return aDefault;
    return ToDateTime(*value).date();
}

QDateTime TvqSystemDB::ReadConfigDateTime(const QString &aSectionName, const QString &aElementName,
                                          const QDateTime &aDefault, bool aForSpecificUser)
{
    const std::optional<QString> value =
        ReadValue(aSectionName, aElementName, aForSpecificUser, "DateTime %s %s. ");
    // Blank means no date, as in ReadConfigDate; any other text must be convertible or ToDateTime
    // raises.
    if (!value || value->trimmed().isEmpty())
        return aDefault;
    return ToDateTime(*value);
}

bool TvqSystemDB::ReadConfigCLOB(const QString &aSectionName, const QString &aElementName, QIODevice &aStream,
                                 bool aForSpecificUser)
{
    if (!StoreActive())
        return false;
    const std::optional<QString> value =
        ReadValue(aSectionName, aElementName, aForSpecificUser, "<b>CLOB</b> %s %s. ");
    // A missing setting is a success that leaves the stream untouched. False means no connection,
    // a stream that cannot be opened, or an incomplete write.
    if (!value)
        return true;
    if (!aStream.isOpen() && !aStream.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = value->toUtf8();
    // The text is appended behind what the stream already holds, and the position is left at the
    // end. A caller that wants to read it must seek back.
    if (!aStream.isSequential())
        aStream.seek(aStream.size());
    return aStream.write(bytes) == bytes.size();
}

// Gives a null pointer when disconnected, but an empty buffer when the setting is missing.
std::unique_ptr<QBuffer> TvqSystemDB::ReadConfigCLOB(const QString &aSectionName, const QString &aElementName,
                                                     bool aForSpecificUser)
{
    if (!StoreActive())
        return nullptr;
    auto stream = std::make_unique<QBuffer>();
    stream->open(QIODevice::ReadWrite);
    if (!ReadConfigCLOB(aSectionName, aElementName, *stream, aForSpecificUser))
        return nullptr;
    // Rewound, since writing left the position at the end and the caller expects to read from the
    // start.
    stream->seek(0);
    return stream;
}

// Updates the row when the setting exists, else inserts one. An update leaves the stored section
// and element names alone, so the letter case of the first write remains even if later callers
// spell them differently.
void TvqSystemDB::StoreValue(const QString &aSectionName, const QString &aElementName, const QString &aValue,
                             bool aForSpecificUser)
{
    if (!StoreActive())
        return;
    // Declared outside the try block, so the count is still raised while the handler runs.
    // WriteFailed can disconnect there, and an immediate deletion would destroy this object under
    // its own method.
    TStoreCall call;
    try {
        const int id = FindConfigID(aSectionName, aElementName, aForSpecificUser);
        if (id <= 0) {
            TEngineQuery &q = *ConfigInsertQuery;
            q.ParamByName(QStringLiteral("SectionName"))->SetAsString(aSectionName);
            q.ParamByName(QStringLiteral("ElementName"))->SetAsString(aElementName);
            q.ParamByName(QStringLiteral("Value"))->SetAsMemo(aValue);
            // The same Owner call as in FindConfigID, so the new row is found by the next lookup
            // with the same flag.
            q.ParamByName(QStringLiteral("UserID"))->SetAsInteger(Owner(aForSpecificUser));
            q.ExecSQL();
        } else {
            TEngineQuery &q = *ConfigUpdateQuery;
            q.ParamByName(QStringLiteral("Value"))->SetAsMemo(aValue);
            q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
            q.ExecSQL();
        }
    } catch (const std::exception &E) {
        WriteFailed(E, aSectionName + u'.' + aElementName);
    }
}

void TvqSystemDB::WriteConfigStr(const QString &aSectionName, const QString &aElementName,
                                 const QString &aValue, bool aForSpecificUser)
{
    StoreValue(aSectionName, aElementName, aValue, aForSpecificUser);
}

void TvqSystemDB::WriteConfigBoolean(const QString &aSectionName, const QString &aElementName, bool aValue,
                                     bool aForSpecificUser)
{
    // Stored as "1" or "0", the form that ReadConfigBoolean compares as a number.
    StoreValue(aSectionName, aElementName, aValue ? QStringLiteral("1") : QStringLiteral("0"),
               aForSpecificUser);
}

void TvqSystemDB::WriteConfigInteger(const QString &aSectionName, const QString &aElementName, int aValue,
                                     bool aForSpecificUser)
{
    StoreValue(aSectionName, aElementName, QString::number(aValue), aForSpecificUser);
}

void TvqSystemDB::WriteConfigCLOB(const QString &aSectionName, const QString &aElementName,
                                  QIODevice &aStream, bool aForSpecificUser)
{
    if (!StoreActive())
        return;
    // A stream that cannot be opened is logged like a failed write, so this method too lets the
    // program go on.
    if (!aStream.isOpen() && !aStream.open(QIODevice::ReadOnly)) {
        MessageLogEntry(
            QStringLiteral("Error"),
            Format(QStringLiteral("The setting \"%s\" could not be saved: %s"),
                   {HtmlEscape(aSectionName + u'.' + aElementName), HtmlEscape(aStream.errorString())}));
        return;
    }
    // The whole content is stored wherever the caller left the position. A sequential device
    // cannot go back and gives what is still unread.
    if (!aStream.isSequential())
        aStream.seek(0);
    // The bytes are decoded as UTF-8, so this is for text. Other binary data would be changed by
    // the decoding and belongs in WriteMemoryStream.
    StoreValue(aSectionName, aElementName, QString::fromUtf8(aStream.readAll()), aForSpecificUser);
}

// Runs one deletion with the same failure handling as StoreValue. The parameters should include
// SectionName, because the error message takes its name from there.
void TvqSystemDB::Delete(const QString &aSQL, const QVariantMap &aParams)
{
    if (!StoreActive())
        return;
    TStoreCall call;
    try {
        TEngineConnection *connection = DBObject()->Connection();
        if (!connection)
            throw Exception(QStringLiteral("Not connected to the database"));
        connection->Exec(aSQL, aParams);
    } catch (const std::exception &E) {
        WriteFailed(E, aParams.value(QStringLiteral("SectionName")).toString());
    }
}

void TvqSystemDB::DeleteEntireSection(const QString &aSectionName, bool aForSpecificUser)
{
    // The flag changes the reach, not just the owner: with it the current user's rows go, without
    // it the section is deleted for all owners.
    if (aForSpecificUser)
        Delete(QStringLiteral("DELETE FROM %1 WHERE %2 AND \"StaffID\" = :UserID")
                   .arg(SettingsTable, ExactName(QStringLiteral("SectionName"))),
               {{QStringLiteral("SectionName"), aSectionName}, {QStringLiteral("UserID"), AuthorID()}});
    else
        Delete(QStringLiteral("DELETE FROM %1 WHERE %2")
                   .arg(SettingsTable, ExactName(QStringLiteral("SectionName"))),
               {{QStringLiteral("SectionName"), aSectionName}});
}

void TvqSystemDB::DeleteSectionValue(const QString &aSectionName, const QString &aValue)
{
    // Removes each row of the current user's section that holds this value, whatever its element
    // name. This suits sections used as lists. The section name must match exactly, while the
    // value is compared by the column's own rules.
    Delete(QStringLiteral("DELETE FROM %1 WHERE %2 AND \"StaffID\" = :UserID AND \"Value\" = :Value")
               .arg(SettingsTable, ExactName(QStringLiteral("SectionName"))),
           {{QStringLiteral("SectionName"), aSectionName},
            {QStringLiteral("UserID"), AuthorID()},
            {QStringLiteral("Value"), aValue}});
}

void TvqSystemDB::DeleteConfigElement(const QString &aSectionName, const QString &aElementName,
                                      bool aForSpecificUser)
{
    // In contrast to DeleteEntireSection, a false flag here still limits the deletion to the rows
    // of one owner, the one Owner(false) gives.
    Delete(QStringLiteral("DELETE FROM %1 WHERE %2 AND %3 AND \"StaffID\" = :UserID")
               .arg(SettingsTable, ExactName(QStringLiteral("SectionName")),
                    ExactName(QStringLiteral("ElementName"))),
           {{QStringLiteral("SectionName"), aSectionName},
            {QStringLiteral("ElementName"), aElementName},
            {QStringLiteral("UserID"), Owner(aForSpecificUser)}});
}

// ---------------------------------------------------------------------------------------------
// Procedures

TvqStoredProc *TvqSystemDB::StoredProc()
{
    // Checked on each call, not just at creation, because the object may outlive the connection it
    // was made for.
    if (!DBConnected || !DBObject()->Connected())
        throw Exception(
            QStringLiteral("Database is not yet connected, cannot access Stored Procedure Object."));
    // Created on first use and shared by later calls, so one procedure's results must be finished
    // with before the next is run.
    if (!FStoredProc) {
        FStoredProc = new TvqStoredProc(this);
        FStoredProc->DatabaseName = SystemDBName;
        FStoredProc->SessionName = DBObject()->SessionName();
    }
    return FStoredProc;
}

QString TvqSystemDB::ExecuteProcByName(const QString &aProcName, const QString &aTitle, bool aConfirmFirst,
                                       const QString &aUserMessage)
{
    // A name containing a dot is taken as already qualified. Otherwise the system database is put
    // in front, so "Cleanup" runs as SystemDBName.Cleanup, while the name as given is passed along
    // separately. The callback shows the rows through this object's own grid window.
    return RunProcByName(*StoredProc(),
                         aProcName.contains(u'.') ? aProcName : SystemDBName + u'.' + aProcName, aProcName,
                         aTitle, aConfirmFirst, aUserMessage,
                         [this](const QString &aShownTitle) { ShowProcDataGrid(aShownTitle); });
}

void TvqSystemDB::ShowProcDataGrid(const QString &aTitle)
{
    TvqStoredProc *proc = FStoredProc;
    // The tests go from outside in, so Results.first() is reached just when there is at least one
    // result.
    if (!proc || !proc->Prepared() || proc->Results.isEmpty() || proc->Results.first().Rows.isEmpty()) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(QStringLiteral(
                "Procedure returned no record, or procedure is not active, cannot show data-grid"));
        // With nothing to show, the procedure is released here, as no window will do it.
        if (proc)
            proc->CloseUnprepare();
        return;
    }
    // The window is supplied by the user interface through the seam, so this layer works without
    // one and then writes a debug line instead.
    const TvqProcedureResultWindow &show = DataSeam().ProcedureResultWindow;
    if (!show) {
        DebugLog(QStringLiteral("No window for the rows of the procedure: ") + aTitle);
        return;
    }
    // The current window is passed in so that it can be reused. The callback closes the procedure
    // and leaves the moment to the window; it tests the pointer because it may run long after this
    // method has returned.
    QWidget *window = show(ProcGrid.get(), aTitle, proc->Results.first(), [this] {
        if (FStoredProc)
            FStoredProc->CloseUnprepare();
    });
    // The same pointer coming back means the window was reused, so the kept one is replaced just
    // when it differs.
    if (window != ProcGrid.get())
        ProcGrid.reset(window);
}

QWidget *TvqSystemDB::ProcGridWindow() const
{
    return ProcGrid.get();
}

// ---------------------------------------------------------------------------------------------
// The general query

void TvqSystemDB::RefreshData(const QString &aSQLStr)
{
    // The previous result is closed and unprepared before the new text is set.
    CloseQuery();
    LocalQ->SetSQL(aSQLStr);
    TEngineConnection *connection = DBConnected ? DBObject()->Connection() : nullptr;
    if (!connection)
        throw Exception(QStringLiteral("Not connected to database, unable to run query"));
    // Set anew each time, since the connection may have changed since this object was created.
    LocalQ->SetConnection(connection);
    // The rows are read at opening, so the session returns to the data database straight after.
    const QString previous = connection->Database();
    // The caller's SQL may use unqualified table names, which are to be found in the system
    // database.
    connection->SetDatabase(SystemDBName);
    try {
        LocalQ->Open();
    } catch (...) {
        // The database is put back after a failed opening as well, or later statements would run
        // against the system database. On a lost connection there is nothing to put back, and
        // trying could hide the original error.
        if (!previous.isEmpty() && connection->IsConnected())
            connection->SetDatabase(previous);
        throw;
    }
    if (!previous.isEmpty())
        connection->SetDatabase(previous);
}

void TvqSystemDB::RefreshData(const QString &aFormat, const QVariantList &Args)
{
    // The arguments are put into the text by FormatSQL, after which the plain overload does the
    // work.
    RefreshData(FormatSQL(aFormat, Args));
}

TField *TvqSystemDB::FieldByName(const QString &aFieldName) const
{
    // A closed query and an unknown field each raise their own message, so the pointer returned is
    // not null and callers can use it directly.
    if (!LocalQ->Active())
        throw Exception(QStringLiteral("SystemDB LocalQ not yet open"));
    TField *field = LocalQ->FindField(aFieldName);
    if (!field)
        throw Exception(
            Format(QStringLiteral("SystemDB LocalQ does not include the field: %s"), {aFieldName}));
    return field;
}

void TvqSystemDB::NextRecord()
{
    LocalQ->Next();
}

int TvqSystemDB::RecordCount() const
{
    // Both a closed query and an empty result give -1, not 0, so test for a count above 0.
    if (!LocalQ->Active() || LocalQ->IsEmpty())
        return -1;
    return LocalQ->RecordCount();
}

void TvqSystemDB::CloseQuery()
{
    LocalQ->Close();
    LocalQ->Unprepare();
}

// ---------------------------------------------------------------------------------------------
// TvqSysIni

TvqSysIni::TvqSysIni(QObject *aOwner) : QObject(aOwner) {}

// Checks the connection before asking for SystemDatabase, whose creation raises without one. The
// other methods of this class follow the same pattern, so settings can be read at any time and
// then give their defaults.
QString TvqSysIni::ReadString(const QString &aSection, const QString &aIdent, const QString &aDefault,
                              bool aForSpecificUser)
{
    return StoreActive() ? SystemDatabase()->ReadConfigStr(aSection, aIdent, aDefault, aForSpecificUser)
                         : aDefault;
}

void TvqSysIni::WriteString(const QString &aSection, const QString &aIdent, const QString &aValue,
                            bool aForSpecificUser)
{
    if (StoreActive())
        SystemDatabase()->WriteConfigStr(aSection, aIdent, aValue, aForSpecificUser);
}

int TvqSysIni::ReadInteger(const QString &aSection, const QString &aIdent, int aDefault,
                           bool aForSpecificUser)
{
    return StoreActive() ? SystemDatabase()->ReadConfigInteger(aSection, aIdent, aDefault, aForSpecificUser)
                         : aDefault;
}

void TvqSysIni::WriteInteger(const QString &aSection, const QString &aIdent, int aValue,
                             bool aForSpecificUser)
{
    if (StoreActive())
        SystemDatabase()->WriteConfigInteger(aSection, aIdent, aValue, aForSpecificUser);
}

bool TvqSysIni::ReadBool(const QString &aSection, const QString &aIdent, bool aDefault, bool aForSpecificUser)
{
    return StoreActive() ? SystemDatabase()->ReadConfigBoolean(aSection, aIdent, aDefault, aForSpecificUser)
                         : aDefault;
}

void TvqSysIni::WriteBool(const QString &aSection, const QString &aIdent, bool aValue, bool aForSpecificUser)
{
    if (StoreActive())
        SystemDatabase()->WriteConfigBoolean(aSection, aIdent, aValue, aForSpecificUser);
}

double TvqSysIni::ReadFloat(const QString &aSection, const QString &aIdent, double aDefault,
                            bool aForSpecificUser)
{
    if (!StoreActive())
        return aDefault;
    // The default makes the trip through text as well. The shortest exact form brings back the
    // same number, so 0.1 goes out as "0.1" and returns as 0.1.
    const QString text =
        ReadString(aSection, aIdent, QString::number(aDefault, 'g', QLocale::FloatingPointShortest),
                   aForSpecificUser)
            .trimmed();
    bool ok = false;
    // The C locale is tried first, as that is the form WriteFloat stores. The workstation's locale
    // comes second, so an "1,5" entered by hand is read as 1.5 where the comma is the decimal
    // sign. A stored blank fits neither and raises.
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale().toDouble(text, &ok);
    if (!ok)
        throw EConvertError(Format(QStringLiteral("'%s' is not a valid floating point value"), {text}));
    return value;
}

void TvqSysIni::WriteFloat(const QString &aSection, const QString &aIdent, double aValue,
                           bool aForSpecificUser)
{
    // One form for every workstation, whatever its locale.
    WriteString(aSection, aIdent, QString::number(aValue, 'g', QLocale::FloatingPointShortest),
                aForSpecificUser);
}

QDate TvqSysIni::ReadDate(const QString &aSection, const QString &aIdent, const QDate &aDefault,
                          bool aForSpecificUser)
{
    return StoreActive() ? SystemDatabase()->ReadConfigDate(aSection, aIdent, aDefault, aForSpecificUser)
                         : aDefault;
}

QDateTime TvqSysIni::ReadDateTime(const QString &aSection, const QString &aIdent, const QDateTime &aDefault,
                                  bool aForSpecificUser)
{
    return StoreActive() ? SystemDatabase()->ReadConfigDateTime(aSection, aIdent, aDefault, aForSpecificUser)
                         : aDefault;
}

void TvqSysIni::WriteDate(const QString &aSection, const QString &aIdent, const QDate &aValue,
                          bool aForSpecificUser)
{
    // The form does not depend on the locale and is one of the patterns ToDateTime knows. An
    // invalid date becomes an empty text, which ReadDate later answers with its default.
    WriteString(aSection, aIdent, aValue.toString(QStringLiteral("yyyy-MM-dd")), aForSpecificUser);
}

void TvqSysIni::WriteDateTime(const QString &aSection, const QString &aIdent, const QDateTime &aValue,
                              bool aForSpecificUser)
{
    // Milliseconds are written just when there are some. Both forms are among the patterns of
    // ToDateTime, so the value comes back unchanged.
    WriteString(aSection, aIdent,
                aValue.toString(aValue.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                aForSpecificUser);
}

bool TvqSysIni::ReadCLOB(const QString &aSection, const QString &aIdent, QIODevice &aStream,
                         bool aForSpecificUser)
{
    // False without a connection; with one, a missing setting still gives true and leaves the
    // stream as it was.
    return StoreActive() && SystemDatabase()->ReadConfigCLOB(aSection, aIdent, aStream, aForSpecificUser);
}

std::unique_ptr<QBuffer> TvqSysIni::ReadCLOB(const QString &aSection, const QString &aIdent,
                                             bool aForSpecificUser)
{
    return StoreActive() ? SystemDatabase()->ReadConfigCLOB(aSection, aIdent, aForSpecificUser) : nullptr;
}

void TvqSysIni::WriteCLOB(const QString &aSection, const QString &aIdent, QIODevice &aStream,
                          bool aForSpecificUser)
{
    if (StoreActive())
        SystemDatabase()->WriteConfigCLOB(aSection, aIdent, aStream, aForSpecificUser);
}

bool TvqSysIni::SectionExists(const QString &aSection, bool aForSpecificUser)
{
    return StoreActive() && SystemDatabase()->FindConfigSection(aSection, aForSpecificUser);
}

bool TvqSysIni::ElementExists(const QString &aSection, const QString &aIdent, bool aForSpecificUser)
{
    return StoreActive() && SystemDatabase()->FindConfigElement(aSection, aIdent, aForSpecificUser);
}

void TvqSysIni::EraseSection(const QString &aSection, bool aForSpecificUser)
{
    if (StoreActive())
        SystemDatabase()->DeleteEntireSection(aSection, aForSpecificUser);
}

void TvqSysIni::DeleteKey(const QString &aSection, const QString &aIdent, bool aForSpecificUser)
{
    if (StoreActive())
        SystemDatabase()->DeleteConfigElement(aSection, aIdent, aForSpecificUser);
}

QString TvqSysIni::FileName() const
{
    // Derived from the program's own path: Office.exe gives Office.ini, and a name without that
    // ending simply gets .ini added. The file is not opened or created here.
    QString name = QCoreApplication::applicationFilePath();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".ini");
}

QByteArray TvqSysIni::ReadImageBytes(const QString &aName)
{
    if (!StoreActive())
        return QByteArray();
    // The guard releases the shared query on return and on an exception. The bytes to be returned
    // are taken before it does so.
    TExecQUse use(ExecQ());
    TvqQuery &q = *use.Q;
    // The name must match exactly; among several rows the lowest ID is taken, the same one that
    // WriteImageBytes updates.
    q.SetSQL(QStringLiteral("SELECT \"Image\" FROM \"Images\" WHERE %1 ORDER BY ID LIMIT 1")
                 .arg(ExactName(QStringLiteral("Name"))));
    q.ParamByName(QStringLiteral("Name"))->SetAsString(aName);
    q.Open();
    return q.IsEmpty() ? QByteArray() : q.FieldByName(QStringLiteral("Image"))->AsBytes();
}

void TvqSysIni::WriteImageBytes(const QString &aName, const QByteArray &aData)
{
    if (!StoreActive())
        return;
    // Outside the try block, as in StoreValue, so it covers the handler. The query guard is inside
    // it, so the shared query is already released when WriteFailed disconnects.
    TStoreCall call;
    try {
        TExecQUse use(ExecQ());
        TvqQuery &q = *use.Q;
        q.SetSQL(QStringLiteral("SELECT ID FROM \"Images\" WHERE %1 ORDER BY ID LIMIT 1")
                     .arg(ExactName(QStringLiteral("Name"))));
        q.ParamByName(QStringLiteral("Name"))->SetAsString(aName);
        q.Open();
        const int id = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("ID"))->AsInteger();
        // The same query object is used again for the write, so the lookup has to be closed and
        // its SQL released first.
        q.CloseUnprepare();
        if (id > 0) {
            q.SetSQL(QStringLiteral("UPDATE \"Images\" SET \"Image\" = :Image WHERE ID = :ID"));
            q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        } else {
            q.SetSQL(QStringLiteral("INSERT INTO \"Images\" (\"Name\", \"Image\") VALUES (:Name, :Image)"));
            q.ParamByName(QStringLiteral("Name"))->SetAsString(aName);
        }
        // Both statements name this parameter, so it is set once after the choice between them.
        q.ParamByName(QStringLiteral("Image"))->SetAsBlob(aData);
        q.ExecSQL();
    } catch (const std::exception &E) {
        WriteFailed(E, aName);
    }
}

QImage TvqSysIni::ReadImage(const QString &aSection, const QString &aIdent, const QImage &aDefault,
                            bool aForSpecificUser)
{
    // Pictures have no owner: the flag is ignored and all users share them. The name is section
    // and identifier joined without a separator, so "Logo" and "Main" give "LogoMain", and pairs
    // that join to the same text share one picture.
    Q_UNUSED(aForSpecificUser)
    const QByteArray bytes = ReadImageBytes(aSection + aIdent);
    QImage image;
    // The default also covers stored bytes that are no readable picture, such as data written by
    // WriteMemoryStream.
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return aDefault;
    return image;
}

void TvqSysIni::WriteImage(const QString &aSection, const QString &aIdent, bool aForSpecificUser,
                           const QImage &aImage)
{
    Q_UNUSED(aForSpecificUser)
    QByteArray bytes;
    // The buffer writes into the byte array declared above it, which must therefore live at least
    // as long.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy and drops transparency; use WriteMemoryStream for bytes that must come back
    // unchanged. A null image leaves the array empty, and ReadImage then returns its default.
    aImage.save(&buffer, "JPG", 95);
    WriteImageBytes(aSection + aIdent, bytes);
}

QByteArray TvqSysIni::ReadMemoryStream(const QString &aSection, const QString &aIdent,
                                       const QByteArray &aDefault, bool aForSpecificUser)
{
    Q_UNUSED(aForSpecificUser)
    const QByteArray bytes = ReadImageBytes(aSection + aIdent);
    // Stored empty data cannot be told from a missing entry; both give the default. The rows are
    // the same ones ReadImage uses.
    return bytes.isEmpty() ? aDefault : bytes;
}

void TvqSysIni::WriteMemoryStream(const QString &aSection, const QString &aIdent, bool aForSpecificUser,
                                  const QByteArray &aData)
{
    Q_UNUSED(aForSpecificUser)
    WriteImageBytes(aSection + aIdent, aData);
}

// ---------------------------------------------------------------------------------------------

TvqSystemDB *SystemDatabase()
{
    // Creates the store on first use and again after a teardown, owned by the application object.
    // The constructor raises without a connection, so the result is not null, but callers that may
    // run disconnected must test first.
    QPointer<TvqSystemDB> &instance = SystemDBInstance();
    if (!instance) {
        instance = new TvqSystemDB(QCoreApplication::instance());
    }
    return instance.data();
}

TvqSysIni *SysIni()
{
    QPointer<TvqSysIni> &instance = SysIniInstance();
    if (!instance) {
        // The connection is required just for creating the object. Once it exists it is returned
        // even when disconnected, and its methods then fall back to their defaults.
        if (!DBConnected || !DBObject()->Connected())
            throw Exception(Format(QStringLiteral("Ini-file storage system created, but the database is not "
                                                  "connected. Called by: %s "),
                                   {QStringLiteral("QApplication")}));
        instance = new TvqSysIni(QCoreApplication::instance());
    }
    return instance.data();
}

void SettingsTeardown()
{
    // True when the teardown was reached from inside a write. Deleting at once would then destroy
    // an object whose method is still running further up the stack.
    const bool inCall = StoreCallDepth() > 0;
    if (TvqSystemDB *db = SystemDBInstance().data()) {
        // Cleared before the deletion, which may be deferred, so that no later call gets the
        // object that is about to go and a new connection starts with a fresh one.
        SystemDBInstance().clear();
        // With a deferred deletion the window would otherwise stay visible, showing rows of a
        // closed session, until the event loop runs.
        if (QWidget *grid = db->ProcGridWindow())
            grid->hide();
        if (inCall)
            db->deleteLater();
        else
            delete db;
    }
    // Handled after the store, in the same way: the pointer is cleared first, then the object goes
    // now or later.
    if (TvqSysIni *ini = SysIniInstance().data()) {
        SysIniInstance().clear();
        if (inCall)
            ini->deleteLater();
        else
            delete ini;
    }
    FreeHelpItemsIDStore();
}
