/*
 * Keeps three logs: activity counts and edit history in the database, and a numbered statement log
 * in memory that can be saved as an HTML page. The database writers reach the server through
 * DBObject(), return quietly when it is not connected, and pass their values as bound parameters.
 * A failed activity write is noted in the debug log and swallowed, while a failed edit-history
 * write may be thrown on so that the surrounding transaction fails with it. The statement log's
 * list, next number and on/off switch live in the database object, and StartStatementLogging()
 * sets all three before lines can be collected.
 */
#include "data/uActivityLog.h"

#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QDateTime>
#include <QPointer>

namespace {

const int DefaultIconIndex = 29;
// Counted in UTF-16 units, as QString::size() counts them; CutChangeType() applies it.
const int MaxChangeTypeLength = 38;

// Closes and unprepares a query on every way out.
class TReleaseQuery
{
  public:
    explicit TReleaseQuery(TvqQuery *aQuery) : FQuery(aQuery) {}
    ~TReleaseQuery()
    {
        if (!FQuery)
            return;
        try {
            FQuery->CloseUnprepare();
        } catch (const std::exception &) {
            // The session may be gone; nothing is left to release then.
        }
    }
    TReleaseQuery(const TReleaseQuery &) = delete;
    TReleaseQuery &operator=(const TReleaseQuery &) = delete;

  private:
    QPointer<TvqQuery> FQuery;
};

// The one place that holds the shared insert query. A QPointer turns null by itself when the query
// is destroyed elsewhere, so EnsureEditHistoryQuery() then builds a new one instead of using a
// dead pointer. It is returned by reference because the release callback assigns to it.
QPointer<TvqQuery> &EditHistoryQuery()
{
    static QPointer<TvqQuery> query;
    return query;
}

// Builds the insert query on first use and again after a release; otherwise it returns the same
// object with its SQL already set, so the caller has just the five parameters to fill.
TvqQuery &EnsureEditHistoryQuery()
{
    QPointer<TvqQuery> &q = EditHistoryQuery();
    if (!q) {
        q = new TvqQuery(DBObject());
        q->setObjectName(QStringLiteral("EHQ"));
        q->SetSQL(
            QStringLiteral(" INSERT INTO EditHistory (LinkID, AuthorID, StatusID, LinkTable, ChangeType) "
                           "VALUES (:LinkID, :AuthorID, :StatusID, :LinkTable, :ChangeType) "));
        // It lives until the next full disconnection.
        RegisterSharedObjectRelease(QStringLiteral("EditHistoryQuery"), [] {
            // The callback looks the pointer up again when it runs, because the query may have
            // been destroyed since the registration; a null pointer leaves nothing to do.
            if (QPointer<TvqQuery> &eh = EditHistoryQuery()) {
                eh->deleteLater();
                // deleteLater() destroys the object later, from the event loop, and until then the
                // QPointer would still point to it. Clearing it here stops
                // EnsureEditHistoryQuery() from handing out a query that is about to go.
                eh = nullptr;
            }
        });
    }
    return *q;
}

// The time part of a file name: the system time format with ":" made "-".
QString NowFileStamp()
{
    QString s = TimeToStr(QTime::currentTime());
    // Windows does not allow a colon in a file name; 14:05:09 becomes 14-05-09.
    s.replace(u':', u'-');
    return s;
}

} // namespace

// The instance is made on the first call, with empty members until they are filled, so a caller
// has to test a member before calling it.
TvqBusinessObjectSeam &BusinessObjectSeam()
{
    static TvqBusinessObjectSeam seam;
    return seam;
}

bool BusinessObjectExists(const QString &aTableName)
{
    // Calling an empty std::function throws, so an unset member is answered with false here.
    const auto &exists = BusinessObjectSeam().Exists;
    return exists && exists(aTableName);
}

int CurrentAuthorID()
{
    return DBObject()->FAuthorID;
}

int CurrentSecurityLevel()
{
    return DBObject()->FSecurityLevel;
}

// Splits at the first dot and quotes each side on its own; quoted as a whole, "SystemDB.People"
// would mean one table with a dot in its name.
QString QuotedTableIdentifier(const QString &aTableName)
{
    const int dot = aTableName.indexOf(u'.');
    // Covers both no dot (-1) and a leading dot (0), where there is no database part to split off.
    if (dot <= 0)
        return TEngineConnection::QuoteIdentifier(aTableName);
    return TEngineConnection::QuoteIdentifier(aTableName.left(dot)) + u'.' +
           TEngineConnection::QuoteIdentifier(aTableName.mid(dot + 1));
}

// ---- activity log -------------------------------------------------------------------------

namespace {
// Counted in this process and not read from the database; LogActivity() and ClearActivityLog()
// raise it.
quint64 &ActivityChanges()
{
    static quint64 changes = 0;
    return changes;
}
} // namespace

quint64 TvqDBLog::ActivityLogChanges()
{
    return ActivityChanges();
}

// Keeps one running count per author, table, name and kind: a matching row has aActivityCount
// added to it, otherwise a new row starts with that count. The early returns drop calls that are
// not worth a row before the database is touched.
void TvqDBLog::LogActivity(TAppActivitiesType aActivityType, const QString &aName, const QString &aTableName,
                           int aRecordID, int aActivityCount)
{
    TvqDBObject *db = DBObject();
    if (!db->LogApplicationActivities)
        return;
    const TvqBusinessObjectSeam &bo = BusinessObjectSeam();
    // An action needs a table to belong to; the other kinds may be logged with an empty table
    // name.
    if (aActivityType == aatActions && aTableName.isEmpty())
        return;
    // A new record in an extension table is not counted, though other kinds of activity on such a
    // table are.
    if (aActivityType == aatInsertRecord && bo.IsExtension && bo.IsExtension(aTableName))
        return;
    if (aName.trimmed().isEmpty())
        return;
    if (!db->Connected())
        return;
    // The raw name is stored; it reaches the statements as a quoted literal.
    QString name = aName;
    // Case matters here: "Invoice.fr3" is logged as "Invoice", while "Invoice.FR3" keeps its
    // ending.
    name.remove(QStringLiteral(".fr3"), Qt::CaseSensitive);

    int icon = DefaultIconIndex;
    // Looked up into a variable of its own, so a lookup that fails cannot disturb the default
    // icon.
    int boIcon = 0;
    if (!aTableName.isEmpty() && bo.ImageIndex && bo.ImageIndex(aTableName, boIcon))
        icon = boIcon;

    // The values are bound, never formatted into the text (a name may hold "%1" or quotes); a name
    // longer than its column is logged cut to the column.
    const auto fitting = [](const QString &aText, int aLength) {
        // Cutting by code points counts a character outside the basic plane as one and never
        // splits its surrogate pair. A name of 255 such characters is 510 units long in a QString
        // and still passes whole.
        const QList<uint> points = aText.toUcs4();
        return points.size() <= aLength
                   ? aText
                   : QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), aLength);
    };
    // One set serves both the lookup and the insert, although the lookup names just four of the
    // seven. Both therefore see the same shortened texts, so a long name finds its own row again
    // the next time.
    const TEngineParams params{
        {QStringLiteral("Author"), CurrentAuthorID()}, {QStringLiteral("LinkTable"), fitting(aTableName, 60)},
        {QStringLiteral("Name"), fitting(name, 255)},  {QStringLiteral("Kind"), int(aActivityType)},
        {QStringLiteral("RecordID"), aRecordID},       {QStringLiteral("Icon"), icon},
        {QStringLiteral("Count"), aActivityCount}};
    try {
        TEngineConnection *c = db->Connection();
        if (!c)
            return;
        const TEngineResult found = c->Query(
            QStringLiteral(
                " SELECT ID, EditCount FROM \"SystemDB\".\"ApplicationActivities\" WHERE AuthorID = "
                ":Author AND UPPER(LinkTable) = UPPER(:LinkTable) AND UPPER(Name) = UPPER(:Name) AND "
                "ApplicationActivitiesTypeID = :Kind "),
            params);
        if (!found.Rows.isEmpty()) {
            // The addition is done by the server, so counts written by another session are kept.
            // The record ID and icon stay as they were when the row was inserted.
            c->Exec(
                QStringLiteral(" UPDATE \"SystemDB\".\"ApplicationActivities\" SET EditCount = EditCount + "
                               ":Count, DateEdited = Current_TimeStamp WHERE ID = :ID "),
                {{QStringLiteral("Count"), aActivityCount},
                 {QStringLiteral("ID"), found.Rows.first().value(0)}});
        } else {
            c->Exec(QStringLiteral(
                        " INSERT INTO \"SystemDB\".\"ApplicationActivities\" (AuthorID, LinkTable, Name, "
                        "ApplicationActivitiesTypeID, RecordID, IconIndex, EditCount) VALUES (:Author, "
                        ":LinkTable, :Name, :Kind, :RecordID, :Icon, :Count) "),
                    params);
        }
        // Reached only when the write succeeded; an exception jumps past it, so viewers are not
        // sent to read an unchanged log.
        ++ActivityChanges();
    } catch (const std::exception &e) {
        // The activity log never stops the work it records.
        DebugLog(QStringLiteral("LogActivity: ") + ExceptionMessage(e));
    }
}

// Removes the current author's entries for one record, whatever their name or kind; entries of
// other authors stay.
void TvqDBLog::ClearActivityLog(const QString &aLinkTable, int aID)
{
    TvqDBObject *db = DBObject();
    if (!db->Connected())
        return;
    try {
        if (TEngineConnection *c = db->Connection())
            c->Exec(QStringLiteral(
                        " DELETE FROM \"SystemDB\".\"ApplicationActivities\" WHERE AuthorID = :Author AND "
                        "UPPER(LinkTable) = UPPER(:LinkTable) AND RecordID = :ID "),
                    {{QStringLiteral("Author"), CurrentAuthorID()},
                     {QStringLiteral("LinkTable"), aLinkTable},
                     {QStringLiteral("ID"), aID}});
        // Raised without looking at how many rows were deleted; at worst a viewer reads the log
        // once more.
        ++ActivityChanges();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ClearActivityLog: ") + ExceptionMessage(e));
    }
}

// ---- edit history -------------------------------------------------------------------------

QString TvqDBLog::CutChangeType(const QString &aChangeType)
{
    // An empty text also returns here, so back() below always has a character to take.
    if (aChangeType.size() <= MaxChangeTypeLength)
        return aChangeType;
    // A text of 45 characters keeps numbers 1 to 37 and number 45, which makes 38.
    return aChangeType.left(MaxChangeTypeLength - 1) + aChangeType.back();
}

// Writes one history row through the shared query and unprepares it after success and failure
// alike. The caller must expect an exception when it works inside a transaction or when the server
// reports a locked row; other failures are shown to the user and end here.
void TvqDBLog::LogEditHistory(const QString &aLinkTable, const QString &aChangeType, int aStatusID,
                              int aLinkID)
{
    // A missing record is not an error: LogEditHistoryMaxID() passes 0 when MaxID() finds nothing,
    // and the call ends here.
    if (aLinkID <= 0 || aLinkTable.isEmpty())
        return;
    // Declared outside the try and null until the query exists, so the handler can tell whether
    // there is anything to unprepare.
    TvqQuery *q = nullptr;
    try {
        if (!DBObject()->Connected())
            return;
        q = &EnsureEditHistoryQuery();
        q->ParamByName(QStringLiteral("LinkID"))->SetAsInteger(aLinkID);
        q->ParamByName(QStringLiteral("AuthorID"))->SetAsInteger(CurrentAuthorID());
        q->ParamByName(QStringLiteral("StatusID"))->SetAsInteger(aStatusID);
        q->ParamByName(QStringLiteral("LinkTable"))->SetAsString(aLinkTable);
        q->ParamByName(QStringLiteral("ChangeType"))->SetAsString(CutChangeType(aChangeType));
        q->ExecSQL();
        DebugLog(QStringLiteral("Completed Log Edit History."));
    } catch (const std::exception &e) {
        if (q)
            q->Unprepare();
        // Inside a transaction the history belongs to the work being stored: without it nothing is.
        // A deadlock or lock wait may already have ended that transaction on the server.
        const auto *engineError = dynamic_cast<const EEngineError *>(&e);
        if (TEngineConnection *c = DBObject()->Connection();
            (c && c->IsConnected() && c->InTransaction()) ||
            (engineError && engineError->ErrorClass() == TEngineErrorClass::RowLocked))
            throw;
        ShowTimedMessage(QStringLiteral("Problem logging changes in EditHistory table"));
        DebugLogFmt(QStringLiteral("Problem with Log Edit History. \"%s\""), {QString::fromUtf8(e.what())});
        DebugLogFmt(QStringLiteral("Problem with Log Edit History. \"%s\""), {q ? q->SQL() : QString()});
        return;
    }
    if (q)
        q->Unprepare();
}

int TvqDBLog::MaxID(const QString &aTableName)
{
    TvqDBObject *db = DBObject();
    if (!db->Connected() || aTableName.isEmpty())
        return 0;
    TEngineConnection *c = db->Connection();
    if (!c)
        return 0;
    try {
        // An identifier cannot be a bound parameter, so the table name goes into the text in
        // quoted form.
        const TEngineResult r =
            c->Query(QStringLiteral("SELECT MAX(ID) FROM %1").arg(QuotedTableIdentifier(aTableName)));
        // MAX() over an empty table still returns one row, holding NULL, and toInt() turns that
        // into 0.
        return r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toInt();
    } catch (const std::exception &e) {
        DebugLogFmt(QStringLiteral("MaxID of \"%s\" failed: %s"), {aTableName, QString::fromUtf8(e.what())});
        return 0;
    }
}

// Has to follow the insert directly, because the row is found merely by having the highest ID at
// that moment.
void TvqDBLog::LogEditHistoryMaxID(const QString &aLinkTable, const QString &aChangeType, int aStatusID)
{
    LogEditHistory(aLinkTable, aChangeType, aStatusID, MaxID(aLinkTable));
}

// ---- statement log ------------------------------------------------------------------------

void TvqDBLog::StartStatementLogging()
{
    TvqDBObject *db = DBObject();
    // The list is created once and then reused; starting again while a log is running discards the
    // lines collected so far.
    if (!db->StatementLog)
        db->StatementLog = std::make_unique<TStringList>();
    db->StatementLog->Clear();
    // Holds the number of the next line, not the number of lines written.
    db->LogCount = 1;
    db->StatementLogging = true;
}

void TvqDBLog::SaveToStatementLog(const QString &aStr)
{
    TvqDBObject *db = DBObject();
    if (!db->StatementLog || !db->StatementLogging)
        return;
    // With LogCount at 3, the text "SELECT 1" is stored as "<hr><b>3. </b>SELECT 1. 14:05:09.123",
    // the time being that of this call.
    db->StatementLog->Add(
        Format(QStringLiteral("<hr><b>%d. </b>%s. %s"),
               {db->LogCount, aStr, QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))}));
    ++db->LogCount;
}

void TvqDBLog::SaveStatementLogToFile()
{
    TvqDBObject *db = DBObject();
    if (!db->StatementLog)
        return;
    const QString folder = TvqFrameworkFunctions::ApplicationPath();
    const QString proposed = folder + QStringLiteral("Test Log ") + NowFileStamp() + QStringLiteral(".html");
    const QString saved = TvqFrameworkFunctions::SaveTextFile(db->StatementLog->ToStringList().join(u'\n'),
                                                              QStringLiteral("html"), proposed, false);
    // A cancelled or failed save has already been told; nothing was written.
    if (saved.isEmpty())
        return;
    ShowTimedMessageFmt(QStringLiteral("Test Log Saved to : \"%s\""), {folder});
    GlobalDialogs()->Wait(1000);
    if (GlobalDialogs()->SimpleCheck(
            QStringLiteral("Test-log file saved successfully. Clear Test-log now?"))) {
        db->StatementLog->Clear();
        db->LogCount = 1;
    }
}

void TvqDBLog::StopStatementLogging()
{
    TvqDBObject *db = DBObject();
    if (db->StatementLog) {
        // Must come before the reset below, because saving reads the list.
        if (GlobalDialogs()->SimpleCheck(QStringLiteral("Save Results before stopping?")))
            SaveStatementLogToFile();
        // The lines are gone from here on, also when the user declined or cancelled the save.
        db->StatementLog.reset();
    }
    db->LogCount = 1;
    db->StatementLogging = false;
}

TvqStringStore &TvqDBLog::StringStore()
{
    static TvqStringStore store;
    // The initialiser of this second static runs exactly once, after the store is constructed, so
    // the sort flag is not set again on later calls.
    static const bool sorted = [] {
        store.SetSorted(true);
        return true;
    }();
    Q_UNUSED(sorted);
    return store;
}

void TvqDBLog::SaveStringStoreContents()
{
    const QStringList items = {QStringLiteral("Just Resource Names"),
                               QStringLiteral("Resource Names and SQL"),
                               QStringLiteral("Exit without saving")};
    const int choice =
        GlobalDialogs()->SelectItemFromList(items, 0, QStringLiteral("Please pick one of the following"));
    const QString folder = TvqFrameworkFunctions::ApplicationPath();
    // Any other answer, including the exit entry at index 2, goes to the branch that saves
    // nothing.
    if (choice == 0 || choice == 1) {
        TvqStringStore &store = StringStore();
        QString page;
        if (choice == 0) {
            QString names = store.CommaText();
            // The line break puts each name on a line of its own in the page: "A,B" becomes
            // "A,<br>B".
            names.replace(u',', QStringLiteral(",<br>"));
            page = QStringLiteral("<html><body><h1>Resources used by the system</h1>") + names +
                   QStringLiteral("</body></html>");
        } else {
            page = store.AllResources();
        }
        const QString fileName =
            folder + QStringLiteral("ResourcesStringStore ") + NowFileStamp() + QStringLiteral(".html");
        try {
            TvqFrameworkFunctions::SaveTextFile(page, QStringLiteral("html"), fileName, true);
            ShowTimedMessageFmt(QStringLiteral("\"ResourcesStringStore\" file saved to : \"%s\""), {folder});
        } catch (const std::exception &e) {
            ShowTimedMessage(QString::fromUtf8(e.what()));
        }
    } else {
        ShowTimedMessage(QStringLiteral("Exited without Saving"));
    }
    GlobalDialogs()->Wait(1000);
}
