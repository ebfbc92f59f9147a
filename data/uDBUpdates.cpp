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
    const QString result = aDB.ExecData(aStatement);
    if (!result.startsWith(QLatin1String("SQL Executed OK")))
        throw Exception(result);
}

} // namespace

void CheckDataUpdateFiles(TEngineConnection &aConnection)
{
    const QString system = TEngineConnection::QuoteIdentifier(SystemDBName);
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
    // The reading rules of the procedure: "!" separates, a line may end in CR alone, "--" at a line's
    // start is a comment.
    TSqlLexOptions options;
    options.CarriageReturnEndsLine = true;
    options.BannerComments = true;
    options.Separator = u'!';
    static const QStringList data{"INSERT", "UPDATE", "DELETE", "REPLACE"};
    static const QStringList tableWords{"INTO", "UPDATE", "FROM", "JOIN", "STRAIGHT_JOIN"};
    TvqFileStores stores(aConnection, SystemDBName);
    for (const auto &row : files.Rows) {
        const QString name = row.value(0).toString();
        const QString text = QString::fromUtf8(stores.GetData(store, name));
        const QStringList statements = SqlSplit(text, options);
        QSet<std::pair<QString, QString>> tables;
        for (int n = 0; n < statements.size(); ++n) {
            const QString &statement = statements.at(n);
            QList<TSqlToken> code;
            for (const TSqlToken &t : SqlTokens(statement, options))
                if (t.Kind != TSqlTokenKind::Blank && !t.IsComment())
                    code.append(t);
            if (code.isEmpty())
                continue;
            const auto word = [&](qsizetype i) {
                return i < code.size() && code[i].Kind == TSqlTokenKind::Word
                           ? statement.mid(code[i].Start, code[i].Length).toUpper()
                           : QString();
            };
            const auto isName = [&](qsizetype i) {
                return i < code.size() &&
                       (code[i].Kind == TSqlTokenKind::Word || code[i].Kind == TSqlTokenKind::QuotedName ||
                        code[i].Kind == TSqlTokenKind::BackQuotedName);
            };
            const auto dot = [&](qsizetype i) {
                return i < code.size() && code[i].Kind == TSqlTokenKind::Symbol &&
                       statement.at(code[i].Start) == u'.';
            };
            if (!data.contains(word(0)))
                throw Exception(
                    QStringLiteral("The update file \"%1\" cannot be applied all-or-nothing: its "
                                   "statement %2 is not a data statement (%3). Nothing was applied.")
                        .arg(name)
                        .arg(n + 1)
                        .arg(statement.simplified().left(60)));
            for (qsizetype i = 0; i + 1 < code.size(); ++i) {
                if (!tableWords.contains(word(i)) || !isName(i + 1) || word(i + 1) == QLatin1String("SELECT"))
                    continue;
                if (dot(i + 2) && isName(i + 3))
                    tables.insert({SqlNameText(statement, code[i + 1]), SqlNameText(statement, code[i + 3])});
                else
                    tables.insert({QString(), SqlNameText(statement, code[i + 1])});
            }
        }
        for (const auto &[schema, table] : std::as_const(tables)) {
            const TEngineResult engine = aConnection.Query(
                QStringLiteral(
                    "SELECT \"ENGINE\" FROM information_schema.\"TABLES\" WHERE \"TABLE_SCHEMA\" = "
                    "COALESCE(:Schema, DATABASE()) AND \"TABLE_NAME\" = :Table AND \"TABLE_TYPE\" = "
                    "'BASE TABLE'"),
                {{QStringLiteral("Schema"), schema.isEmpty() ? QVariant() : QVariant(schema)},
                 {QStringLiteral("Table"), table}});
            const QString kind = engine.Rows.value(0).value(0).toString();
            if (!engine.Rows.isEmpty() && kind.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
                throw Exception(QStringLiteral("The update file \"%1\" cannot be applied all-or-nothing: the "
                                               "table \"%2\" is kept without transactions (%3). Nothing was "
                                               "applied.")
                                    .arg(name, table, kind));
        }
    }
}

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
    const auto done = qScopeGuard([this] { SetUpdateInProgress(false); });
    LogUpdate(
        QStringLiteral("SectionStart"),
        Format(QStringLiteral("Starting data update with server: %s %s</h3>"), {DateText(), TimeText()}));
    LetTheWindowLive();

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

    bool counted = false;
    int count = 0;
    double megabytes = 0;
    try {
        ChooseStore(*this, Format(QStringLiteral(" SET FILES STORE TO \"%sDownloads\" "), {prefix}));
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
    if (!counted)
        return;

    LetTheWindowLive();
    ShowTimedMessage(QStringLiteral("Running updates"));
    try {
        // A file that could leave half of itself behind is refused before anything runs.
        CheckDataUpdateFiles(*Connection());
        TvqScript *script = Script();
        script->Close();
        script->UnPrepare();
        script->SQL = Format(QStringLiteral("SCRIPT BEGIN CALL Updates_Execute('%d'); END "), {FAuthorID});
        script->ExecScript();
        script->UnPrepare();
        LetTheWindowLive();
        ChooseStore(*this, QStringLiteral(" SET FILES STORE TO \"Uploads\" "));
        q->CloseUnprepare();
        q->SetSQL(QStringLiteral(
            " SELECT COUNT(*) AS Files, ROUND(COALESCE(SUM(Size), 0) / 1000000, 2) AS Megabytes "
            "FROM Configuration.Files WHERE :Latest IS NULL OR CreatedOn > :Latest "));
        q->ParamByName(QStringLiteral("Latest"))->SetValue(latestUpload);
        q->Open();
        const int uploads = q->Fields()[0]->AsInteger();
        const double uploadMegabytes = q->Fields()[1]->AsFloat();
        q->CloseUnprepare();
        LogUpdate(
            QStringLiteral("Success"),
            uploads == 0
                ? Format(QStringLiteral("Finished data updates: %s %s<br>  no uploads processed, no new "
                                        "data."),
                         {DateText(), TimeText()})
                : Format(QStringLiteral("Finished data updates: %s %s<br>  %d upload(s) totalling %f "
                                        "megabyte(s) processed"),
                         {DateText(), TimeText(), uploads, uploadMegabytes}));
        ShowTimedMessage(QStringLiteral("Updates Complete"));
        LogUpdate(QStringLiteral("SectionEnd"), QStringLiteral("Updates Complete"));
    } catch (const std::exception &e) {
        q->CloseUnprepare();
        ShowMessageOrTrace(QStringLiteral("Update failed: \r") + ExceptionMessage(e));
        LogUpdate(QStringLiteral("MajorError"),
                  QStringLiteral("Update Failed: <br>") + HtmlEscape(ExceptionMessage(e)));
    }
}

void TvqDBObject::TestForUpgrades()
{
    if (HaveTestedForUpgrades || !DBConnected)
        return;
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
            if (!waiting.isValid() || !running.isValid() || waiting > running.addDays(1))
                ShowMessageOrTrace(QStringLiteral(
                    "A check of your Cloud Download Store shows there is a new version of your App.\rPlease "
                    "run the "
                    "\"Brevan Upgrader\" program, and follow the instructions for downloading this new "
                    "version.\rYou will have to fully exit from this program before you do this."));
        }
    } catch (const std::exception &e) {
        MessageLogSQLError(FLocalQ->SQL(), ExceptionMessage(e));
    }
    FLocalQ->CloseUnprepare();
}

void TvqDBObject::RunThreadedDataUpdate()
{
    auto *caller = new TvqThreadCaller(this);
    caller->ExecuteDataUpdates();
}
