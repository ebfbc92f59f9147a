// The database object's server data update: the waiting update files of the download store are
// applied by the database's own procedure, reported in the message log; and the check for a newer
// program file waiting in the download store.
#include "data/uDB.h"

#include "data/uDBBackup.h"
#include "data/uFileStores.h"
#include "data/uQuery.h"
#include "data/uThreads.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "platform/rtl/SqlLexer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

namespace {

void LogUpdate(const QString &aClass, const QString &aText)
{
    MessageLogEntry(aClass, aText, QString(), QString(), true, true);
}

// Handles the events waiting in Qt's queue, so the window repaints and log lines show between long
// steps. User input is handled here too, so other code can run in the middle of an update.
// UpdatesExecute therefore sets the update-in-progress flag before its first call.
void LetTheWindowLive()
{
    QCoreApplication::processEvents();
}

QString DateText()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

QString TimeText()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// Runs a store statement; raises with its result text when it did not run.
void ChooseStore(TvqDBObject &aDB, const QString &aStatement)
{
    // ExecData gives its outcome as text, so a failed statement would pass unnoticed without this
    // test. Only the start is compared: whatever follows "SQL Executed OK" is accepted, and any
    // other text becomes the exception's message.
    const QString result = aDB.ExecData(aStatement);
    if (!result.startsWith(QLatin1String("SQL Executed OK")))
        throw Exception(result);
}

} // namespace

namespace {

// The reading rules of the update procedure: "!" separates, a line may end in CR alone, "--" at a
// line's start is a comment.
TSqlLexOptions UpdateFileOptions()
{
    TSqlLexOptions options;
    options.CarriageReturnEndsLine = true;
    options.BannerComments = true;
    options.Separator = u'!';
    return options;
}

// The tables a statement names where rows are read or written, each with the database it names
// (empty: the session's own), and those it writes. A name of a database other than aOwn anywhere in
// it is returned as aForeign.
struct TNamedTables
{
    // Pairs of database and table. As sets they hold a table once however often a statement names
    // it, and every pair in Written is also in All.
    QSet<std::pair<QString, QString>> All, Written;
    QString Foreign;
};

// Works on tokens, not on a full parse: a table is the name that follows one of the table words.
// Blanks and comments are dropped first, so neighbours in the list are neighbours in the code, and
// a table word inside a comment is not mistaken for one.
TNamedTables NamedTables(const QString &aStatement, const TSqlLexOptions &aOptions, const QString &aOwn,
                         const QStringList &aDatabases)
{
    static const QStringList tableWords{"INTO", "UPDATE", "FROM", "JOIN", "STRAIGHT_JOIN"};
    QList<TSqlToken> code;
    for (const TSqlToken &t : SqlTokens(aStatement, aOptions))
        if (t.Kind != TSqlTokenKind::Blank && !t.IsComment())
            code.append(t);
    // Gives a bare word in upper case, and empty text for quoted names, symbols and positions
    // outside the list. A table quoted as "From" is thus not taken for the keyword, and callers
    // can look ahead or behind without checking bounds.
    const auto word = [&](qsizetype i) {
        return i >= 0 && i < code.size() && code[i].Kind == TSqlTokenKind::Word
                   ? aStatement.mid(code[i].Start, code[i].Length).toUpper()
                   : QString();
    };
    const auto isName = [&](qsizetype i) {
        return i >= 0 && i < code.size() &&
               (code[i].Kind == TSqlTokenKind::Word || code[i].Kind == TSqlTokenKind::QuotedName ||
                code[i].Kind == TSqlTokenKind::BackQuotedName);
    };
    const auto dot = [&](qsizetype i) {
        return i >= 0 && i < code.size() && code[i].Kind == TSqlTokenKind::Symbol &&
               aStatement.at(code[i].Start) == u'.';
    };
    TNamedTables named;
    // Only the first FROM of a DELETE names what is written. In DELETE FROM a WHERE x IN (SELECT y
    // FROM b), a goes into Written and the flag is then cleared, so b counts as read only.
    bool deleteFrom = word(0) == QLatin1String("DELETE");
    for (qsizetype i = 0; i < code.size(); ++i) {
        // A qualified name whose qualifier is a database other than the file's.
        if (isName(i) && dot(i + 1) && isName(i + 2) && !dot(i - 1) && named.Foreign.isEmpty()) {
            // A qualifier may also be a table or an alias, as in o.Name, so a two-part name counts
            // as foreign only if its qualifier is one of the known databases. In a three-part name
            // such as x.t.c the first part can only be a database, so x is foreign even if it is
            // not listed. The test for a dot before the name keeps t.c from being judged as a name
            // of its own. The first foreign name found is kept.
            const QString qualifier = SqlNameText(aStatement, code[i]);
            const bool database = std::any_of(aDatabases.cbegin(), aDatabases.cend(), [&](const QString &d) {
                return d.compare(qualifier, Qt::CaseInsensitive) == 0;
            });
            if ((database || (dot(i + 3) && isName(i + 4))) &&
                qualifier.compare(aOwn, Qt::CaseInsensitive) != 0)
                named.Foreign = qualifier;
        }
        // A table word followed by a bracket, as in FROM (SELECT ...), names no table itself; the
        // FROM inside the bracket is met later in the same loop. In ON DUPLICATE KEY UPDATE Qty =
        // 1 the column Qty is collected as if it were a table; the callers pass over names for
        // which the server knows no table.
        if (!tableWords.contains(word(i)) || !isName(i + 1) || word(i + 1) == QLatin1String("SELECT"))
            continue;
        // With a dot after the first name, the pair is database and table: INTO d.t gives (d, t).
        // INTO t gives an empty database and t, which later lookups read as the session's own
        // database.
        const std::pair<QString, QString> table =
            dot(i + 2) && isName(i + 3)
                ? std::pair{SqlNameText(aStatement, code[i + 1]), SqlNameText(aStatement, code[i + 3])}
                : std::pair{QString(), SqlNameText(aStatement, code[i + 1])};
        named.All.insert(table);
        const QString w = word(i);
        if (w == QLatin1String("INTO") || w == QLatin1String("UPDATE") ||
            (w == QLatin1String("FROM") && deleteFrom))
            named.Written.insert(table);
        if (w == QLatin1String("FROM"))
            deleteFrom = false;
    }
    return named;
}

} // namespace

// Returns the names of the waiting update files in name order, or raises at the first one that
// could not be rolled back as a whole. It only reads, so a refusal leaves the data untouched. Each
// file is judged in steps: its statements, the tables they name, then the triggers on the tables
// they write. UpdatesExecute must call it before the procedure runs, because its message promises
// that nothing was applied.
QStringList CheckDataUpdateFiles(TEngineConnection &aConnection)
{
    const QString system = TEngineConnection::QuoteIdentifier(SystemDBName);
    // The ServerDownloads store is preferred when it exists, else CloudDownloads. UpdatesExecute
    // makes the same choice for its count, so the two must be changed together.
    const QString store =
        aConnection
                .Query(QStringLiteral("SELECT 1 FROM %1.\"Stores\" WHERE \"Name\" = 'ServerDownloads'")
                           .arg(system))
                .Rows.isEmpty()
            ? QStringLiteral("CloudDownloads")
            : QStringLiteral("ServerDownloads");
    // The files the procedure would apply, as it chooses them.
    const TEngineResult files = aConnection.Query(
        QStringLiteral(
            "SELECT f.\"Name\" FROM %1.\"StoreFiles\" f WHERE f.\"StoreName\" = :Store AND "
            "f.\"Complete\" = 1 AND UPPER(f.\"Name\") LIKE '%.EDBUPD' AND NOT EXISTS (SELECT 1 FROM "
            "%1.\"UpdatesApplied\" a WHERE a.\"StoreName\" = f.\"StoreName\" AND a.\"Name\" = f.\"Name\") "
            "ORDER BY f.\"Name\"")
            .arg(system),
        {{QStringLiteral("Store"), store}});
    // The text must be split by the same rules the procedure uses, or the statements judged here
    // would not be the ones that run.
    const TSqlLexOptions options = UpdateFileOptions();
    const QString own = aConnection.Database();
    QStringList databases;
    for (const auto &row :
         aConnection.Query(QStringLiteral("SELECT \"SCHEMA_NAME\" FROM information_schema.\"SCHEMATA\""))
             .Rows)
        databases << row.value(0).toString();
    // Only statements that change rows are let through. On a MySQL server, statements such as
    // ALTER or CREATE TABLE commit the open transaction, so a later failure in the file could no
    // longer undo what came before them.
    static const QStringList data{"INSERT", "UPDATE", "DELETE", "REPLACE"};
    TvqFileStores stores(aConnection, SystemDBName);
    QStringList names;
    for (const auto &row : files.Rows) {
        const QString name = row.value(0).toString();
        names << name;
        // Raises, so it does not return: the code after a call to it runs only when the test did
        // not refuse. The file's name is captured by reference and belongs to this round of the
        // loop.
        const auto refuse = [&name](const QString &aWhy) {
            throw Exception(QStringLiteral("The update file \"%1\" cannot be applied all-or-nothing: %2. "
                                           "Nothing was applied.")
                                .arg(name, aWhy));
        };
        const QString text = QString::fromUtf8(stores.GetData(store, name));
        const QStringList statements = SqlSplit(text, options);
        QSet<std::pair<QString, QString>> tables, written;
        // The index also counts pieces that hold nothing but blanks or comments, though they are
        // skipped. If the second piece is only a comment, the piece after it is still reported as
        // statement 3, its place in the split text.
        for (int n = 0; n < statements.size(); ++n) {
            const QString &statement = statements.at(n);
            if (SqlWithoutComments(statement, false, options).trimmed().isEmpty())
                continue;
            const QString first = SqlCodeWords(statement, options).value(0);
            if (!data.contains(first))
                refuse(QStringLiteral("its statement %1 is not a data statement (%2)")
                           .arg(n + 1)
                           .arg(statement.simplified().left(60)));
            const TNamedTables named = NamedTables(statement, options, own, databases);
            if (!named.Foreign.isEmpty())
                refuse(QStringLiteral("its statement %1 reaches the database \"%2\"")
                           .arg(n + 1)
                           .arg(named.Foreign));
            tables.unite(named.All);
            written.unite(named.Written);
        }
        // Gives the table's type and engine as two values, or an empty row when the server knows
        // no such table. An empty schema is sent as NULL, so COALESCE falls back to the session's
        // current database.
        const auto engineOf = [&](const QString &aSchema, const QString &aTable) {
            return aConnection
                .Query(QStringLiteral("SELECT \"TABLE_TYPE\", \"ENGINE\" FROM information_schema.\"TABLES\" "
                                      "WHERE \"TABLE_SCHEMA\" = COALESCE(:Schema, DATABASE()) AND "
                                      "\"TABLE_NAME\" = :Table"),
                       {{QStringLiteral("Schema"), aSchema.isEmpty() ? QVariant() : QVariant(aSchema)},
                        {QStringLiteral("Table"), aTable}})
                .Rows.value(0);
        };
        for (const auto &[schema, table] : std::as_const(tables)) {
            const QVector<QVariant> kind = engineOf(schema, table);
            if (kind.isEmpty())
                continue; // the server refuses it when the file runs
            // A view has no engine of its own, so it must be sorted out before the engine test.
            // Reading through one is accepted; writing through one is refused, since the tables
            // behind it are not looked up here.
            if (kind.value(0).toString() != QLatin1String("BASE TABLE")) {
                if (written.contains({schema, table}))
                    refuse(QStringLiteral("it writes through the view \"%1\", whose tables it cannot see")
                               .arg(table));
                continue;
            }
            // InnoDB supports transactions; in an engine such as MyISAM, changed rows stay changed
            // after a rollback. The test covers the tables a file reads as well as those it
            // writes.
            if (kind.value(1).toString().compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
                refuse(QStringLiteral("the table \"%1\" is kept without transactions (%2)")
                           .arg(table, kind.value(1).toString()));
        }
        // What a written table's triggers write is written by the file too.
        for (const auto &[schema, table] : std::as_const(written)) {
            const TEngineResult triggers = aConnection.Query(
                QStringLiteral(
                    "SELECT \"TRIGGER_NAME\", \"ACTION_STATEMENT\" FROM information_schema.\"TRIGGERS\" "
                    "WHERE \"EVENT_OBJECT_SCHEMA\" = COALESCE(:Schema, DATABASE()) AND "
                    "\"EVENT_OBJECT_TABLE\" = :Table"),
                {{QStringLiteral("Schema"), schema.isEmpty() ? QVariant() : QVariant(schema)},
                 {QStringLiteral("Table"), table}});
            // A trigger's body is held by the server and is not update file text, so it is read
            // with options of its own: a lone CR does not end a line there, and "!" is not set as
            // separator.
            TSqlLexOptions server;
            server.CarriageReturnEndsLine = false;
            for (const QVector<QVariant> &trigger : triggers.Rows) {
                const QString triggerName = trigger.value(0).toString();
                // An unqualified name in a trigger belongs to the trigger's database. Files that
                // reach a foreign database have been refused by now, so that is the session's own,
                // and engineOf's fallback for an empty schema fits here too.
                const TNamedTables named = NamedTables(trigger.value(1).toString(), server, own, databases);
                if (!named.Foreign.isEmpty())
                    refuse(QStringLiteral("the trigger \"%1\" reaches the database \"%2\"")
                               .arg(triggerName, named.Foreign));
                for (const auto &[s2, t2] : named.Written) {
                    const QVector<QVariant> kind = engineOf(s2, t2);
                    // Views and tables without transactions share one refusal here. A name without
                    // a row is passed over, which also covers columns collected after ON DUPLICATE
                    // KEY UPDATE.
                    if (!kind.isEmpty() &&
                        (kind.value(0).toString() != QLatin1String("BASE TABLE") ||
                         kind.value(1).toString().compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0))
                        refuse(QStringLiteral("the trigger \"%1\" writes \"%2\", which is kept without "
                                              "transactions")
                                   .arg(triggerName, t2));
                }
            }
        }
    }
    return names;
}

// Asks for each name whether the procedure has recorded it as applied, and keeps the order of the
// given list. An empty list gives an empty result without any query. After a failed run this tells
// how far the procedure got.
QStringList AppliedUpdateFiles(TEngineConnection &aConnection, const QStringList &aFiles)
{
    QStringList applied;
    for (const QString &name : aFiles)
        if (!aConnection
                 .Query(QStringLiteral("SELECT 1 FROM %1.\"UpdatesApplied\" WHERE \"Name\" = :Name")
                            .arg(TEngineConnection::QuoteIdentifier(SystemDBName)),
                        {{QStringLiteral("Name"), name}})
                 .Rows.isEmpty())
            applied << name;
    return applied;
}

// Runs in a fixed order: note the newest upload, choose and count the downloads, check the waiting
// files, call the procedure, then count the uploads that arrived meanwhile. The newest upload must
// be read first, since it is the mark the last count starts from. Failures are shown or logged
// here and end the run early.
void TvqDBObject::UpdatesExecute()
{
    if (!Sess || Sess->RemoteAddress != QLatin1String("127.0.0.1")) {
        ShowMessageOrTrace(
            QStringLiteral("You are already connected to the server machine. You should not update, "
                           "your data is already on the server."));
        return;
    }
    SetUpdateInProgress(true);
    TvqBusyCursor cursor;
    // Clears the flag on every way out, the early returns and exceptions included. Without it one
    // failed run would leave the object marked as updating.
    const auto done = qScopeGuard([this] { SetUpdateInProgress(false); });
    LogUpdate(
        QStringLiteral("SectionStart"),
        Format(QStringLiteral("Starting data update with server: %s %s</h3>"), {DateText(), TimeText()}));
    LetTheWindowLive();

    // Stays null when the Uploads store has no files; the count at the end then takes every file
    // as new.
    QVariant latestUpload;
    ExecData(QStringLiteral(" SET FILES STORE TO \"Uploads\" "));
    TvqQuery *q = ExecQ();
    q->RefreshData(QStringLiteral(" SELECT   MAX(CreatedOn) as CreatedOn  FROM Configuration.Files  "));
    if (q->DataPresent() && !q->Fields()[0]->IsNull())
        latestUpload = q->Fields()[0]->Value();
    q->CloseUnprepare();

    q->RefreshData(QStringLiteral(
        " SELECT Name FROM Configuration.Stores WHERE UPPER(Name) = UPPER('ServerDownloads') "));
    const QString prefix = q->DataPresent() ? QStringLiteral("Server") : QStringLiteral("Cloud");
    q->CloseUnprepare();

    // Tells a true count of zero from a count that was never made. Zero files do not end the run:
    // the check and the procedure are still called.
    bool counted = false;
    int count = 0;
    double megabytes = 0;
    try {
        ChooseStore(*this, Format(QStringLiteral(" SET FILES STORE TO \"%sDownloads\" "), {prefix}));
        // COALESCE turns the NULL sum of an empty store into 0. Megabytes are decimal: 2,345,678
        // bytes give 2.35. The columns are read by position below, so their order matters.
        q->RefreshData(
            QStringLiteral(" SELECT COUNT(*) AS Files, ROUND(COALESCE(SUM(Size), 0) / 1000000, 2) AS "
                           "Megabytes FROM Configuration.Files WHERE UPPER(Name) LIKE '%.EDBUPD' "));
        if (q->Active()) {
            counted = true;
            count = q->Fields()[0]->AsInteger();
            megabytes = q->Fields()[1]->AsFloat();
        } else {
            ShowMessageOrTrace(QStringLiteral("Attempt to connect to server/cloud to download updates has "
                                              "not returned update files.\rThis may be "
                                              "because there are no new updates. Or there may be some "
                                              "network failure between this computer and "
                                              "the server, or the server may be unavailable.\rUnable to "
                                              "continue, please retry later.\rExiting."));
            return;
        }
    } catch (const std::exception &e) {
        ShowMessageOrTrace(
            Format(QStringLiteral("Unable to connect to the \"%sDownloads\" Store to access\rupdate "
                                  "files. Please check your internet connection and check\rthe Server "
                                  "is running correctly.FULL ERROR MESSAGE: \r%s"),
                   {prefix, ExceptionMessage(e)}));
    }
    q->CloseUnprepare();
    LetTheWindowLive();
    LogUpdate(QStringLiteral("Trying"),
              count == 0 ? QStringLiteral("No downloads to process, no new data ... uploads still to come")
                         : Format(QStringLiteral(
                                      "%d download(s) totalling %f megabyte(s) to process ... uploads still "
                                      "to come"),
                                  {count, megabytes}));
    // False here means the store could not be chosen or the count raised; the user has been told,
    // and the procedure must not run.
    if (!counted)
        return;

    LetTheWindowLive();
    ShowTimedMessage(QStringLiteral("Running updates"));
    // Declared outside the try so that the handler can use it. If the check itself raises, the
    // list is still empty, and the message rightly says that no file was applied.
    QStringList waiting;
    try {
        // A file that could leave half of itself behind is refused before anything runs.
        waiting = CheckDataUpdateFiles(*Connection());
        TvqScript *script = Script();
        script->Close();
        script->UnPrepare();
        // The number goes in as quoted text: for an FAuthorID of 12 the script calls
        // Updates_Execute('12').
        script->SQL = Format(QStringLiteral("SCRIPT BEGIN CALL Updates_Execute('%d'); END "), {FAuthorID});
        script->ExecScript();
        script->UnPrepare();
    } catch (const std::exception &e) {
        q->CloseUnprepare();
        // The files before a failing one stay applied: the message names them.
        QStringList applied;
        // A try of its own, because after a lost connection this query fails as well. Its
        // exception would otherwise leave the method and the first error, the one that matters,
        // would not be shown.
        try {
            applied = AppliedUpdateFiles(*Connection(), waiting);
        } catch (const std::exception &) {
            // A lost session: what was applied is read at the next update.
        }
        const QString kept =
            applied.isEmpty()
                ? QStringLiteral("No update file was applied.")
                : QStringLiteral("Applied before the failure: %1.").arg(applied.join(QStringLiteral(", ")));
        ShowMessageOrTrace(QStringLiteral("Update failed: \r") + ExceptionMessage(e) + u'\r' + kept);
        // The log text is HTML, so the error and the file names are escaped and <br> breaks the
        // lines, where the dialog above takes plain text with CR.
        LogUpdate(QStringLiteral("MajorError"), QStringLiteral("Update Failed: <br>") +
                                                    HtmlEscape(ExceptionMessage(e)) + QStringLiteral("<br>") +
                                                    HtmlEscape(kept));
        return;
    }
    LetTheWindowLive();
    // The updates are in; the uploads are only counted for the message.
    QString uploaded;
    // The data is already updated at this point, so a failure here must not be reported as a
    // failed update. Its text only takes the place of the upload count in the success line.
    try {
        ChooseStore(*this, QStringLiteral(" SET FILES STORE TO \"Uploads\" "));
        q->CloseUnprepare();
        // The comparison is strict: with a newest upload of 10:00:00, that file itself is left out
        // and one created at 10:00:01 is counted.
        q->SetSQL(QStringLiteral(
            " SELECT COUNT(*) AS Files, ROUND(COALESCE(SUM(Size), 0) / 1000000, 2) AS Megabytes "
            "FROM Configuration.Files WHERE :Latest IS NULL OR CreatedOn > :Latest "));
        q->ParamByName(QStringLiteral("Latest"))->SetValue(latestUpload);
        q->Open();
        const int uploads = q->Fields()[0]->AsInteger();
        const double uploadMegabytes = q->Fields()[1]->AsFloat();
        uploaded = uploads == 0 ? QStringLiteral("no uploads processed, no new data.")
                                : Format(QStringLiteral("%d upload(s) totalling %f megabyte(s) processed"),
                                         {uploads, uploadMegabytes});
    } catch (const std::exception &e) {
        uploaded = QStringLiteral("the uploads could not be counted: ") + HtmlEscape(ExceptionMessage(e));
    }
    q->CloseUnprepare();
    LogUpdate(QStringLiteral("Success"),
              Format(QStringLiteral("Finished data updates: %s %s<br>  %d update file(s) applied; %s"),
                     {DateText(), TimeText(), int(waiting.size()), uploaded}));
    ShowTimedMessage(QStringLiteral("Updates Complete"));
    LogUpdate(QStringLiteral("SectionEnd"), QStringLiteral("Updates Complete"));
}

// Looks once per object for a program file in the ServerDownloads store that is newer than the
// running one, and only tells the user; nothing is fetched or replaced.
void TvqDBObject::TestForUpgrades()
{
    if (HaveTestedForUpgrades || !DBConnected)
        return;
    // Set before the work starts, so a failed check is not repeated and a call made while AutoOpen
    // runs returns at once. Without a connection the flag stays clear, and a later call can still
    // do the check.
    HaveTestedForUpgrades = true;
    AutoOpen();
    if (!FLocalQ || !Connected())
        return;
    try {
        FLocalQ->CloseUnprepare();
        FLocalQ->SetSQL(QStringLiteral(
            " SELECT Name FROM Configuration.Stores WHERE UPPER(Name) = UPPER('ServerDownloads') "));
        FLocalQ->Open();
        const bool hasStore = !FLocalQ->IsEmpty();
        FLocalQ->CloseUnprepare();
        if (!hasStore)
            return;
        // Must come before the next query, because Configuration.Files lists the files of the
        // store that is currently set.
        TvqFileStores(*Connection(), SystemDBName).SetFilesStore(QStringLiteral("ServerDownloads"));
        FLocalQ->SetSQL(
            QStringLiteral(" SELECT Name, ModifiedOn FROM Configuration.Files WHERE UPPER(Name) = "
                           "UPPER(:Name) "));
        FLocalQ->ParamByName(QStringLiteral("Name"))
            ->SetAsString(QCoreApplication::applicationName() + QStringLiteral(".EXE"));
        FLocalQ->Open();
        if (!FLocalQ->IsEmpty()) {
            const QDateTime waiting = FLocalQ->Fields()[1]->AsDateTime();
            const QDateTime running = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
            // The one-day margin keeps small differences between the two file times from raising
            // the message. With a running file of 1 March 10:00, a waiting file of 2 March 10:00
            // stays silent and one of 10:01 is told. If either time cannot be read, the user is
            // told as well.
            if (!waiting.isValid() || !running.isValid() || waiting > running.addDays(1))
                ShowMessageOrTrace(QStringLiteral(
                    "A check of your Cloud Download Store shows there is a new version of your App.\rPlease "
                    "run the "
                    "\"Brevan Upgrader\" program, and follow the instructions for downloading this new "
                    "version.\rYou will have to fully exit from this program before you do this."));
        }
    } catch (const std::exception &e) {
        // The error goes to the log and no further, so a failed check does not stop the caller.
        MessageLogSQLError(FLocalQ->SQL(), ExceptionMessage(e));
    }
    FLocalQ->CloseUnprepare();
}

// Starts the update through a caller object that is given this one. The call's outcome is not
// returned, and the object is not deleted here.
void TvqDBObject::RunThreadedDataUpdate()
{
    auto *caller = new TvqThreadCaller(this);
    caller->ExecuteDataUpdates();
}
