/*
 * Runs the server data update in a worker thread and reports its outcome to the message log. The
 * thread's constructor copies the connection settings while still in the creating thread, and
 * run() reaches the server through those copies alone. During the run the report gathers in
 * MessageLog and a failure in ErrorMessage; the caller reads both once the queued finished signal
 * has brought control back to its own thread. The database object's update-in-progress flag goes
 * up before the start and comes down after the report.
 */
#include "data/uThreads.h"

#include "data/uDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

QString NowText()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(Qt::ISODate) + u' ' + now.time().toString(QStringLiteral("HH:mm:ss"));
}

// Traced when the application object goes, as the other units do: a static's destructor would run
// after the main thread's own objects (the date formats the trace uses) are gone.
void UnitFinalization()
{
    DebugLog(QStringLiteral("uThreads Finalization"));
}

} // namespace

TvqDataUpdateThread::TvqDataUpdateThread(QObject *aOwner) : QThread(aOwner)
{
    // Copied here so that run() need not touch the shared session from another thread. Without a
    // session FPassword stays empty, and run() stops at its first check.
    TvqDBObject *db = DBObject();
    if (db && db->Sess) {
        FRemote = db->Sess->SessionType == stRemote;
        FAddress = db->Sess->RemoteAddress;
        FPort = db->Sess->RemotePort;
        FUser = TEngineConnection::EngineUser;
        FPassword = db->Sess->LoginPassword;
    }
    if (db)
        FDatabase = db->DatabaseName();
}

void TvqDataUpdateThread::run()
{
    // An AuthorID left at 0 is replaced by 1000 before it goes into the Updates_Execute call.
    if (AuthorID == 0)
        AuthorID = 1000;
    if (FDatabase.isEmpty() || FPassword.isEmpty()) {
        MessageLog +=
            QStringLiteral("<p class=\"Error\">ERROR:<br> Unable to find system database settings.</p>");
        return;
    }
    if (!FRemote) {
        MessageLog +=
            QStringLiteral("<p class=\"Error\">ERROR:<br> System is not connected to a remote database "
                           "server, updates cannot be run.</p>");
        return;
    }
    MessageLog += QStringLiteral("<p class=\"Trying\">Data Update Thread Created, </p>");
    std::unique_ptr<TEngineConnection> connection;
    try {
        // The connection belongs to this run alone; the unique_ptr releases it on whichever way
        // run() ends.
        connection = TEngineConnection::ConnectRemote(FAddress, FPort, FUser, FPassword, FDatabase);
    } catch (const std::exception &) {
        MessageLog +=
            QStringLiteral("<p class=\"Error\">ERROR: System thread failed to connect to the database "
                           "session.</p>");
        return;
    }
    MessageLog += QStringLiteral("<p class=\"Success\">Data-Connection Created. </p>");
    if (FAddress != QLatin1String("127.0.0.1"))
        return;
    // Kept apart from MessageLog so that the order can be chosen at the end: on success the
    // completion line goes on top of everything, on failure the error line goes last.
    QString collected;
    try {
        const TEngineResult stores = connection->Query(
            QStringLiteral("SELECT \"Name\" FROM \"Configuration\".\"Stores\" WHERE UPPER(\"Name\") IN "
                           "('SERVERDOWNLOADS', 'CLOUDDOWNLOADS')"));
        if (stores.Rows.isEmpty())
            throw Exception(QStringLiteral("The server has no download store"));
        collected += QStringLiteral("<p>Remote Store verified, starting updates ") + NowText() +
                     QStringLiteral("</p>");
        // The files come before the procedure call. An exception here goes to the handler below,
        // so Updates_Execute is not called after a failed check.
        CheckDataUpdateFiles(*connection);
        connection->Execute(QStringLiteral("CALL \"Updates_Execute\"(%1)").arg(AuthorID));
        MessageLog = QStringLiteral("<p class=\"SectionEnd\">Update process completed ") + NowText() +
                     QStringLiteral("</p>") + MessageLog + collected;
    } catch (const std::exception &e) {
        // ErrorMessage keeps the plain text, because the caller shows it in a message and escapes
        // it itself for the log; just the copy put into MessageLog is escaped here.
        ErrorMessage = ExceptionMessage(e);
        MessageLog += collected + QStringLiteral("<p class=\"MajorError\">Error during update process ") +
                      NowText() + QStringLiteral("<br>") + HtmlEscapeLines(ErrorMessage) +
                      QStringLiteral("</p>");
    }
}

TvqThreadCaller::TvqThreadCaller(QObject *aOwner) : QObject(aOwner)
{
    // The static flag registers the exit trace once, however many callers are created.
    static bool initialised = false;
    if (!initialised) {
        initialised = true;
        qAddPostRoutine(UnitFinalization);
    }
}

TvqThreadCaller::~TvqThreadCaller()
{
    // The running thread is a child of this caller: it must end before the children go.
    if (UpdateThread)
        UpdateThread->wait();
}

void TvqThreadCaller::ExecuteDataUpdates()
{
    MessageLogEntry(QStringLiteral("SectionStart"),
                    Format(QStringLiteral("Starting data update with server: %s %s"),
                           {QDate::currentDate().toString(Qt::ISODate),
                            QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))}));
    TvqDBObject *db = DBObject();
    // With pointers of 4 bytes, a 32-bit build, the update is handed to the database object and no
    // thread is made.
    if (sizeof(void *) < 8) {
        db->UpdatesExecute();
        return;
    }
    UpdateThread = new TvqDataUpdateThread(this);
    UpdateThread->AuthorID = db->FAuthorID;
    // Queued, so the handler runs in this object's thread, where windows and the log may be used,
    // and not in the worker that emits the signal.
    connect(UpdateThread, &QThread::finished, this, &TvqThreadCaller::UpdateThreadTerminated,
            Qt::QueuedConnection);
    db->SetUpdateInProgress(true);
    UpdateThread->start();
}

void TvqThreadCaller::UpdateThreadTerminated()
{
    TvqDataUpdateThread *thread = UpdateThread;
    if (!thread)
        return;
    // Cleared before the report, so a further call finds null and returns.
    UpdateThread = nullptr;
    if (thread->ErrorMessage.isEmpty()) {
        MessageLogEntry(QStringLiteral("SectionEnd"),
                        Format(QStringLiteral("UPDATES COMPLETE: %s %s: Hover over to see full details"),
                               {QDate::currentDate().toString(Qt::ISODate),
                                QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))}),
                        QString(), thread->MessageLog);
    } else {
        MessageLogEntry(
            QStringLiteral("MajorError"),
            QStringLiteral("Update caused an error: Hover over this message to see the full details."),
            QString(), HtmlEscapeLines(thread->ErrorMessage));
        ShowMessageOrTrace(thread->ErrorMessage);
    }
    thread->deleteLater();
    DBObject()->SetUpdateInProgress(false);
}
