/*
 * Sends the mail queued in the Communications table over SMTP, and keeps the server settings,
 * log-in details and status IDs that sending needs, along with the POP3 connection. One engine
 * object, reached through Global(), holds all of this; its settings are read at construction and
 * turned into a server description for each connection. SendSystemEmails is the main path: it
 * selects the current author's queued rows, connects afresh, then marks, sends and records them
 * one by one. The Message-ID written to a row before its send carries the state from one run to
 * the next, so the order of mark, send and record matters. Events are processed while mail work is
 * under way, so other actions can start in the middle of a run.
 */
#include "comms/uEmailFunctions.h"

#include "comms/uEmailFunctions_p.h"
#include "controls/uInputDialogs.h"
#include "controls/uInputForms.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uSystemDB.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/StringList.h"
#include "views/uMessageLog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

namespace {

// A QPointer becomes null when the owner deletes the engine, so Global() never returns a dangling
// pointer and a later call builds a new engine.
QPointer<TvqEmailFunction> GlobalEngine;

// The single static instance ties the two log lines to static initialization and destruction, so
// DebugLog is called here at times when there may be no application object.
struct TUnitLog
{
    TUnitLog() { DebugLog(QStringLiteral("uEmailFunctions Initialization")); }
    ~TUnitLog() { DebugLog(QStringLiteral("uEmailFunctions Finalization")); }
} UnitLog;

const QString PopSection = QStringLiteral("Pop3");
const QString SmtpSection = QStringLiteral("Smtp");

} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers shared with the download half

QString EmailApplicationSection()
{
    // The application name doubles as the section name for settings, so renaming the application
    // makes it look for its e-mail settings under another section.
    return QCoreApplication::applicationName();
}

// Reads a setting in layers: the value read with true wins, then the one read with false, then
// aDefault. Each result is the default of the next read. With neither stored, the SMTP ServerPort
// comes out as the built-in 587; without a settings store, aDefault is returned directly.
QString EmailSetting(const QString &aSection, const QString &aKey, const QString &aDefault)
{
    TvqSysIni *ini = SysIni();
    if (!ini)
        return aDefault;
    // The firm's own default (the shared row) before the built-in one.
    const QString shared = ini->ReadString(aSection, aKey, aDefault, false);
    return ini->ReadString(aSection, aKey, shared, true);
}

QString NiceNow()
{
    // With no dialogs object the time falls back to Qt's default text format, so callers get a
    // time either way, but not in one fixed format. Use it for display, not for parsing.
    TvqGlobalDialogs *d = GlobalDialogs();
    return d ? d->GetNicelyFormattedDateTime() : QDateTime::currentDateTime().toString();
}

// Runs whatever events are waiting, user clicks included, before it returns. A caller must
// therefore expect its own object to be called again from inside this call.
void ProcessPendingMessages()
{
    QCoreApplication::processEvents();
}

void EmailBeep()
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->Beep();
}

// Waits only when the dialogs object exists; without it the call returns at once, so no caller may
// depend on the delay.
void EmailWait(int aMilliseconds)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->Wait(aMilliseconds);
}

TvqHourglass::TvqHourglass()
{
    // Override cursors need a QApplication. Under a plain QCoreApplication the cast gives null and
    // the cursor is left alone; Restore makes the same test, so the two stay paired.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

TvqHourglass::~TvqHourglass()
{
    Restore();
}

// Can be called early, before a message or a refresh, and again by the destructor. Qt keeps
// override cursors on a stack, so a second pop would remove a cursor set by someone else; clearing
// FOn prevents that.
void TvqHourglass::Restore()
{
    if (FOn && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
    FOn = false;
}

// ---------------------------------------------------------------------------------------------
// The engine

TvqEmailFunction *TvqEmailFunction::Global()
{
    // GlobalEngine is assigned only after the constructor has returned. Nothing the constructor
    // calls may use Global(), or it would start building another engine.
    if (!GlobalEngine) {
        QObject *owner = ApplicationMainForm();
        // The main form is preferred as owner because the dialogs use parent() as their parent
        // widget; owned by the application object instead, they open without a parent.
        GlobalEngine = new TvqEmailFunction(owner ? owner : QCoreApplication::instance());
    }
    return GlobalEngine;
}

TvqEmailFunction::TvqEmailFunction(QObject *aOwner) : QObject(aOwner)
{
    setObjectName(QStringLiteral("EmailFunction"));
    LoadEmailSettings();
    CreateMailClients();
    CreateEmailHeaderDataset();
    LogMessage(QStringLiteral("SectionHeading"), QStringLiteral("Email Systems Set Up"));
    ShowTimedMessage(QStringLiteral("Email Send + Receive Function Systems created"));
}

TvqEmailFunction::~TvqEmailFunction()
{
    DebugLog(QStringLiteral("Into EmailFunction.Destroy"));
    // Both clients hold a callback into this object, so they are destroyed here while the engine
    // is still whole, not later with the other members.
    IdSMTP.reset();
    IdPOP.reset();
    DebugLog(QStringLiteral("Out of EmailFunction.Destroy"));
}

void TvqEmailFunction::LoadEmailSettings()
{
    FPopHost = EmailSetting(PopSection, QStringLiteral("ServerName"), QStringLiteral("pop.example.com"));
    // toInt gives 0 for text that is not a number, so a badly stored port shows up as port 0 and
    // not as the default 110.
    FPopPort = EmailSetting(PopSection, QStringLiteral("ServerPort"), QStringLiteral("110")).toInt();
    FSMTPHost = EmailSetting(SmtpSection, QStringLiteral("ServerName"), QStringLiteral("smtp.example.com"));
    FSMTPPort = EmailSetting(SmtpSection, QStringLiteral("ServerPort"), QStringLiteral("587")).toInt();
    const QString auth =
        EmailSetting(SmtpSection, QStringLiteral("SMTPAuthenticationType"), QStringLiteral("Simple Login"));
    // Kinds are 0 for None, 1 for Simple Login and 2 for SASL. Starting at 1 means an unknown text
    // still logs in. The numbers must match the order of the list in ResetEmailSettings.
    FSmtpAuthType = 1;
    if (auth.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0)
        FSmtpAuthType = 0;
    else if (auth.compare(QStringLiteral("SASL"), Qt::CaseInsensitive) == 0)
        FSmtpAuthType = 2;
    const QString backups =
        EmailSetting(EmailApplicationSection(), QStringLiteral("MakeEmergencyBackups"), QStringLiteral("0"));
    // Only "1" or "true" in any letter case turns this on; other texts, "yes" for example, count
    // as off.
    FMakeEmergencyBackups =
        backups == QStringLiteral("1") || backups.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    FCABundle = EmailSetting(EmailApplicationSection(), QStringLiteral("EmailCABundle"),
                             QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
}

void TvqEmailFunction::CreateMailClients()
{
    // TLS, log-in kind and mechanism follow the port and FSmtpAuthType when each connection is made.
    IdSMTP = std::make_unique<TSmtpClient>([this] { KeepAlive(); });
    IdPOP = std::make_unique<TPop3Client>([this] { KeepAlive(); });
}

// The callback given to both mail clients. It processes events so that the window can respond
// during mail work, which also lets a second send request arrive; FSending in SendSystemEmails is
// there to turn that away.
void TvqEmailFunction::KeepAlive()
{
    ProcessPendingMessages();
}

// Built anew from the current fields for each connection, so changed settings take effect at the
// next connect and leave an open connection as it is. The POP user and password serve for SMTP
// too; there is no separate SMTP log-in.
TMailServer TvqEmailFunction::SmtpServer() const
{
    TMailServer s;
    s.Host = FSMTPHost;
    s.Port = FSMTPPort;
    s.Authenticate = FSmtpAuthType != 0;
    s.User = FPopUserID;
    s.Password = FPOPPassword;
    s.CABundle = FCABundle;
    return s;
}

TMailServer TvqEmailFunction::Pop3Server() const
{
    // Starts from the SMTP description to share user, password and CA bundle, then replaces what
    // differs. Authenticate is forced to true because FSmtpAuthType may be 0, which concerns SMTP
    // only.
    TMailServer s = SmtpServer();
    s.Host = FPopHost;
    s.Port = FPopPort;
    s.Authenticate = true;
    return s;
}

// Fills the prompt from the stored details, shows it, and takes the log-in from it for both
// servers. The form is created once and reused, so its fields are set again on each call.
void TvqEmailFunction::GetUserEmailDetails()
{
    if (!FUserDetailsForm)
        FUserDetailsForm = new TvqUserEmailDetailsForm(qobject_cast<QWidget *>(parent()));
    FUserDetailsForm->SetPassword(EmailPasswordFromStore(
        SysIni() ? SysIni()->ReadString(QString::fromLatin1(UserDetailsSection),
                                        QString::fromLatin1(EmailPasswordKey), QString(), true)
                 : QString()));
    FUserDetailsForm->SetEmailAddress(EmailSetting(QString::fromLatin1(UserDetailsSection),
                                                   QString::fromLatin1(EmailAddressKey), QString()));
    FUserDetailsForm->ShowModal();
    // Reads the host again after the prompt has closed, with the host in use as the default, so
    // nothing changes when no host is stored.
    FPopHost = EmailSetting(PopSection, QStringLiteral("ServerName"), FPopHost);
    FPOPPassword = FUserDetailsForm->Password();
    FPopUserID = FUserDetailsForm->EmailAddress();
    // The password is held here only; the prompt does not keep it.
    FUserDetailsForm->SetPassword(QString());
}

// Asks for the log-in details first when no password is held. Exceptions are caught and logged
// here, and the caller learns the outcome only from the result, which is what Connected() reports
// after the attempt.
bool TvqEmailFunction::ConnectPOP()
{
    if (FPOPPassword.isEmpty())
        GetUserEmailDetails();
    LogMessage(QStringLiteral("Trying"), QStringLiteral("Attempting POP connection"));
    bool connected = false;
    try {
        IdPOP->Connect(Pop3Server());
        connected = IdPOP->Connected();
        if (connected && !IdPOP->Secured())
            LogMessage(QStringLiteral("Note"),
                       QStringLiteral("The POP3 server %1 offers no TLS: the connection is not encrypted")
                           .arg(FPopHost));
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("Error"),
                   QStringLiteral("UNABLE TO CONNECT:<br>%1").arg(ExceptionMessage(e)));
    }
    if (!connected)
        LogMessage(QStringLiteral("Error"),
                   QStringLiteral("UNABLE TO CONNECT:<br>No error message provided"));
    return connected;
}

// Connects and logs in as one step, prompting first if the password is empty or only blanks.
// Failure is signalled by an exception from Connect, which is logged and becomes false, so callers
// need only test the result.
bool TvqEmailFunction::ConnectSMTP()
{
    if (FPOPPassword.trimmed().isEmpty())
        GetUserEmailDetails();
    LogMessage(QStringLiteral("Trying"), QStringLiteral("Attempting SMTP connection"));
    try {
        IdSMTP->Connect(SmtpServer());
        if (!IdSMTP->Secured())
            LogMessage(QStringLiteral("Note"),
                       QStringLiteral("The SMTP server %1 offers no TLS: the connection is not encrypted")
                           .arg(FSMTPHost));
        LogMessage(QStringLiteral("Success"), QStringLiteral("Connected"), QString(),
                   QStringLiteral("Host: %1 <br>User: %2").arg(FSMTPHost, FPopUserID));
        return true;
    } catch (const std::exception &e) {
        EmailBeep();
        LogMessage(QStringLiteral("Error"),
                   QStringLiteral("UNABLE TO CONNECT: <br> %1").arg(ExceptionMessage(e)));
        return false;
    }
}

void TvqEmailFunction::ConnectDisconnectEmail(QObject *)
{
    // The POP connection alone decides the direction: if it is open both are closed, otherwise
    // both are attempted. A failed POP attempt does not stop the SMTP one.
    if (IdPOP->Connected()) {
        IdPOP->Disconnect();
        IdSMTP->Disconnect();
        LogMessage(QStringLiteral("SectionEnd"),
                   QStringLiteral("POP Mail Disconnected</br> SMTP Mail Disconnected<br>"));
    } else {
        LogMessage(QStringLiteral("SectionStart"), QStringLiteral("Connecting"));
        // A password entered for POP is kept in FPOPPassword, so ConnectSMTP does not ask again;
        // left empty, it brings the prompt up a second time.
        ConnectPOP();
        ConnectSMTP();
    }
}

void TvqEmailFunction::ResetEmailSettings(QObject *)
{
    if (!FEmailSettingsForm)
        FEmailSettingsForm = new TvqEmailSettingsForm(qobject_cast<QWidget *>(parent()));
    TvqEmailSettingsForm *form = FEmailSettingsForm;
    // The stored settings are loaded first, then overwritten by the values the engine is using, so
    // the dialog shows what is in force even where the store differs.
    form->LoadSettings();
    form->SetPOPServerName(FPopHost);
    form->SetPOPServerPort(FPopPort);
    form->SetSMTPServerName(FSMTPHost);
    form->SetSMTPServerPort(FSMTPPort);
    // The position in this list is the FSmtpAuthType number, so reordering it would change what
    // the engine's 0, 1 and 2 mean.
    static const QStringList kinds{QStringLiteral("None"), QStringLiteral("Simple Login"),
                                   QStringLiteral("SASL")};
    form->SetSMTPAuthType(kinds.value(FSmtpAuthType, kinds[1]));
    // The dialog stores everything when it is saved; the engine takes the servers at once.
    if (form->ShowModal() != QDialog::Accepted)
        return;
    FPopHost = form->POPServerName();
    FSMTPHost = form->SMTPServerName();
    try {
        FPopPort = form->POPServerPort();
        FSMTPPort = form->SMTPServerPort();
    } catch (const std::exception &) {
        // The dialog refuses a port that is not a number, so this keeps the ports in use.
    }
    // indexOf gives -1 for a text not in the list, and that falls back to 1, Simple Login, as in
    // LoadEmailSettings.
    const int kind = static_cast<int>(kinds.indexOf(form->SMTPAuthType()));
    FSmtpAuthType = kind < 0 ? 1 : kind;
    FMakeEmergencyBackups = form->MakeEmergencyBackups();
}

// ---------------------------------------------------------------------------------------------
// Status IDs

int TvqEmailFunction::LookUpStatus(int &aCache, const QString &aName)
{
    if (aCache != 0)
        return aCache;
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT \"ID\" FROM \"Status\" WHERE \"Name\" = :Name"),
                  {{QStringLiteral("Name"), aName}});
    const int id = rows && rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsInteger() : 0;
    // IDs below 2 count as missing: a row with ID 1 brings up the message and returns 0, just as
    // no row does. Callers must treat 0 as no status.
    if (id < 2) {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->ShowMessage(QStringLiteral("The System needs a \"StatusID\" to be created for \"%1\"\n"
                                          "Please add this, or ask the IT manager to add it.")
                               .arg(aName));
        return 0;
    }
    aCache = id;
    return id;
}

int TvqEmailFunction::EmailSentStatusID()
{
    return LookUpStatus(FEmailSentStatusID, QStringLiteral("Email Sent"));
}

int TvqEmailFunction::EmailReadyToSendStatusID()
{
    return LookUpStatus(FEmailReadyToSendStatusID, QStringLiteral("Email Ready To Send"));
}

int TvqEmailFunction::NewEmailMessageStatusID()
{
    // Unlike LookUpStatus this stays quiet when nothing is found. "New Communication" is tried
    // before "New Email", and a result of 0 is not kept, so the search is repeated on the next
    // call.
    if (FNewEmailMessageStatusID == 0 && DBObject()->Connected()) {
        FNewEmailMessageStatusID = DBObject()->FindStatusIDByName(QStringLiteral("New Communication"));
        if (FNewEmailMessageStatusID == 0)
            FNewEmailMessageStatusID = DBObject()->FindStatusIDByName(QStringLiteral("New Email"));
    }
    return FNewEmailMessageStatusID;
}

// ---------------------------------------------------------------------------------------------
// Sending

QString TvqEmailFunction::SendEmailsSQL()
{
    // BCCList and MessageID are named only if the table has them, since naming a missing column
    // would fail the whole query. Each optional piece brings its own comma, so the column list
    // stays valid with both, one or neither.
    const bool bcc = DBObject()->FieldExists(QStringLiteral("Communications"), QStringLiteral("BCCList"));
    const bool marks = DBObject()->FieldExists(QStringLiteral("Communications"), QStringLiteral("MessageID"));
    return QStringLiteral(
               "SELECT C.\"ID\", C.\"DateCreated\", C.\"WhoToList\", C.\"WhoFrom\", C.\"EmailCCList\", %1%2"
               "C.\"Title\", C.\"PlainContent\", C.\"FileAttachments\" FROM \"Communications\" C "
               "WHERE C.\"StatusID\" = :ReadyID AND C.\"WhoToList\" LIKE '%@%' AND C.\"WhoFrom\" LIKE '%@%' "
               "AND C.\"Outgoing\" = TRUE AND C.\"Sent\" = FALSE AND C.\"StaffID\" = :StaffID "
               "ORDER BY C.\"DateCreated\", C.\"ID\"")
        .arg(bcc ? QStringLiteral("C.\"BCCList\", ") : QString(),
             marks ? QStringLiteral("C.\"MessageID\", ") : QString());
}

void TvqEmailFunction::RefreshCommsTree()
{
    // Refresh is called by name through the meta-object system, so it must be a slot or invokable.
    // Renaming it there still compiles, but the tree would no longer be refreshed.
    if (FCommsTree)
        QMetaObject::invokeMethod(FCommsTree, "Refresh");
}

void TvqEmailFunction::SendSystemEmails(QObject *)
{
    // Events are processed during a run, so the user can ask for another one before the first has
    // ended. A nested run would replace FSendEmailQ while the outer loop still walks through it.
    if (FSending) {
        EmailBeep();
        ShowTimedMessage(
            QStringLiteral("Emails are being sent already, please wait until this has finished"));
        return;
    }
    FSending = true;
    // Clears the flag on each way out of the method, the early returns and exceptions included.
    // Without it one failed run would block sending until the program is restarted.
    const struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{FSending};

    DebugLog(QStringLiteral("Into TvqEmailFunction SendSystemEmails method."));
    LogMessage(QStringLiteral("SectionStart"),
               QStringLiteral("Sending Emails for %1 at %2.").arg(EmailApplicationSection(), NiceNow()));
    const int ready = EmailReadyToSendStatusID();
    FSendEmailQ = ExecQRows(SendEmailsSQL(), {{QStringLiteral("ReadyID"), ready},
                                              {QStringLiteral("StaffID"), DBObject()->FAuthorID}});
    // A missing or inactive result counts as 0 rows and ends the run below, so from there on
    // FSendEmailQ is known to be set and can be dereferenced.
    const int count = FSendEmailQ && FSendEmailQ->Active() ? FSendEmailQ->RecordCount() : 0;
    DebugLog(QStringLiteral("%1 records to send.").arg(count));
    if (count == 0) {
        LogMessage(QStringLiteral("SectionEnd"), QStringLiteral("There are no messages to send."));
        return;
    }
    TvqHourglass hourglass;
    ShowTimedMessage(QStringLiteral("Sending emails now ... "));
    // An open connection is dropped so that the run starts with the current servers and log-in,
    // which are applied only on connecting.
    if (IdSMTP->Connected())
        IdSMTP->Disconnect();
    DebugLog(QStringLiteral("Into Connect SMTP."));
    // The log-in is part of the connection, so a failed ConnectSMTP ends the run here.
    if (!ConnectSMTP()) {
        DebugLog(QStringLiteral("SMTP connection CAUSED AN ERROR. %1").arg(QStringLiteral("not connected")));
        LogMessage(QStringLiteral("Error"), QStringLiteral("Email Server is not connected"), QString(),
                   QStringLiteral("The connection or the log-in failed"));
        hourglass.Restore();
        RefreshCommsTree();
        return;
    }
    LogMessage(QString(), QStringLiteral("%1 messages to send.</p>").arg(count));
    LogMessage(QStringLiteral("Trying"), QStringLiteral("Sending Emails : %1").arg(NiceNow()));
    DebugLog(QStringLiteral("SMTP connection complete."));

    TMemDataSet &q = *FSendEmailQ;
    // Tests the rows actually read, as SendEmailsSQL may have left these columns out. Without
    // MessageID the run still sends, but it has no mark to tell an interrupted send by.
    const bool hasBcc = q.FindField(QStringLiteral("BCCList")) != nullptr;
    const bool marks = q.FindField(QStringLiteral("MessageID")) != nullptr;
    int i = 0;
    // The step to the next row is in the loop header so that the continue statements below move on
    // as well.
    for (q.First(); !q.Eof(); q.Next(), ++i) {
        ProcessPendingMessages();
        const int id = q.FieldByName(QStringLiteral("ID"))->AsInteger();
        const QString title = q.FieldByName(QStringLiteral("Title"))->AsString();
        const QString to = q.FieldByName(QStringLiteral("WhoToList"))->AsString();
        const QString cc = q.FieldByName(QStringLiteral("EmailCCList"))->AsString();
        bool sent = false;
        // A Message-ID on a row still queued: an earlier run stopped between the send and the
        // "sent" mark, so the server may have taken it. It is never sent twice.
        if (marks && !q.FieldByName(QStringLiteral("MessageID"))->AsString().isEmpty()) {
            LogMessage(QStringLiteral("Error"),
                       QStringLiteral("EML%1, %2: an earlier run stopped while it was being sent (Message-ID "
                                      "&lt;%3&gt;), so it may have gone already. It is not sent again.")
                           .arg(id)
                           .arg(title.toHtmlEscaped(),
                                q.FieldByName(QStringLiteral("MessageID"))->AsString().toHtmlEscaped()),
                       QStringLiteral("Communications,%1").arg(id));
            // Goes past RecordAttempt too, so the row keeps its mark and its queued state, and
            // later runs report it again until the mark is cleared.
            continue;
        }
        // The same ID goes into the row and into the mail, so the mark on a row can be matched
        // with a message that was delivered.
        const QString messageId = NewMessageId();
        try {
            // Marked as being sent before the send: a run stopped after the server took the mail
            // leaves the mark, which the next run tells by.
            if (marks && !MarkBeingSent(id, messageId)) {
                LogMessage(QStringLiteral("Error"),
                           QStringLiteral("EML%1, %2: not sent, the row could not be marked as being sent")
                               .arg(id)
                               .arg(title.toHtmlEscaped()),
                           QStringLiteral("Communications,%1").arg(id));
                // Must not reach the clearing step below: the row may have been marked by another
                // run since it was read, and that mark would be wiped.
                continue;
            }
            sent =
                SendSingleMessage(to, q.FieldByName(QStringLiteral("WhoFrom"))->AsString(), title,
                                  q.FieldByName(QStringLiteral("PlainContent"))->AsString(), cc,
                                  hasBcc ? q.FieldByName(QStringLiteral("BCCList"))->AsString() : QString(),
                                  q.FieldByName(QStringLiteral("FileAttachments"))->AsString(), messageId);
            DebugLog(QStringLiteral("Sending message %1. ").arg(i));
        } catch (const std::exception &e) {
            LogMessage(QStringLiteral("Error"),
                       QStringLiteral("EML%1, %2. Sending Failed").arg(id).arg(title) +
                           TvqFrameworkFunctions::StripAngledTags(to) + QStringLiteral(", ") +
                           TvqFrameworkFunctions::StripAngledTags(cc),
                       QStringLiteral("Communications,%1").arg(id), ExceptionMessage(e));
        }
        // A failed send takes its mark off again, otherwise the next run would think the mail
        // might have gone and refuse it. The test on Sent keeps the mark of a row already recorded
        // as sent.
        if (!sent && marks)
            ExecQStatement(
                QStringLiteral("UPDATE \"Communications\" SET \"MessageID\" = NULL WHERE \"ID\" = :ID "
                               "AND \"Sent\" = FALSE"),
                {{QStringLiteral("ID"), id}});
        // Called for failures too: these go back to the ready state with Sent false, so the next
        // run tries them again.
        RecordAttempt(id, sent);
        // The order matters: cutting to 249 characters first keeps an escaped character from being
        // cut in half, and escaping before the line breaks go in keeps those as markup.
        QString hidden = q.FieldByName(QStringLiteral("PlainContent"))->AsString().left(249).toHtmlEscaped();
        hidden.replace(u'\r', QStringLiteral("<br>"));
        LogMessage(QString(),
                   QStringLiteral("<a href=\"Communications,%1\">EML%1, %2</a><br>")
                           .arg(id)
                           .arg(title.toHtmlEscaped()) +
                       TvqFrameworkFunctions::StripAngledTags(to).toHtmlEscaped() + QStringLiteral(", ") +
                       TvqFrameworkFunctions::StripAngledTags(cc).toHtmlEscaped(),
                   QString(), hidden);
        DebugLog(QStringLiteral("Email sending complete for that record."));
    }
    LogMessage(QStringLiteral("SectionEnd"), QStringLiteral("Disconnected %1 <br> Complete").arg(NiceNow()));
    IdSMTP->Disconnect();
    ShowTimedMessage(QStringLiteral("Done"));
    DebugLog(QStringLiteral("All emails done."));
    hourglass.Restore();
    RefreshCommsTree();
    DebugLog(QStringLiteral("Out of TvqEmailFunction SendSystemEmails method."));
}

// Claims a row for this run by writing its Message-ID, and reports whether that worked. Without a
// database connection the answer is false and the mail is not sent.
bool TvqEmailFunction::MarkBeingSent(int aID, const QString &aMessageId)
{
    TEngineConnection *c = DBObject()->Connected() ? DBObject()->Connection() : nullptr;
    if (!c)
        return false;
    // The test for a null MessageID makes this a claim and not a plain write. If two runs hold the
    // same row, the first update changes 1 row and the second changes 0, so only the first one
    // sends.
    const QList<TEngineResult> r =
        c->Execute(QStringLiteral("UPDATE \"Communications\" SET \"MessageID\" = :MessageID "
                                  "WHERE \"ID\" = :ID AND \"Sent\" = FALSE AND \"MessageID\" IS NULL"),
                   {{QStringLiteral("MessageID"), aMessageId}, {QStringLiteral("ID"), aID}});
    return !r.isEmpty() && r.back().RowsAffected == 1;
}

// Writes the outcome of one attempt to the edit history and then to the row. Sent and StatusID
// change in one statement, so the row cannot be left with only one of them updated.
void TvqEmailFunction::RecordAttempt(int aID, bool aSent)
{
    const int status = aSent ? EmailSentStatusID() : EmailReadyToSendStatusID();
    // If the mail did go but "Email Sent" is missing, the row still looks queued; where the table
    // has MessageID, the mark left on it keeps the next run from sending it again.
    if (status < 1) {
        // Without the state the row would point at no status at all: it stays as it was.
        LogMessage(QStringLiteral("Error"),
                   QStringLiteral("EML%1 left as it was: the \"%2\" state is missing")
                       .arg(aID)
                       .arg(aSent ? QStringLiteral("Email Sent") : QStringLiteral("Email Ready To Send")),
                   QStringLiteral("Communications,%1").arg(aID));
        return;
    }
    TvqDBLog::LogEditHistory(QStringLiteral("Communications"),
                             aSent ? QStringLiteral("Email Sent") : QStringLiteral("Email Failed"), status,
                             aID);
    DebugLog(QStringLiteral("Updating Comms data-table ID %1 as \"SENT\". ").arg(aID));
    ExecQStatement(
        QStringLiteral("UPDATE \"Communications\" SET \"StatusID\" = :StatusID, \"Sent\" = :Sent, "
                       "\"DateSent\" = CURRENT_TIMESTAMP WHERE \"ID\" = :ID"),
        {{QStringLiteral("StatusID"), status}, {QStringLiteral("Sent"), aSent}, {QStringLiteral("ID"), aID}});
}

// Builds the mail from the text fields of a row and sends it. True means Send returned without an
// exception; a failed connection, an unreadable attachment or a failed send gives false, and the
// caller then keeps the row queued.
bool TvqEmailFunction::SendSingleMessage(const QString &aTo, const QString &aFrom, const QString &aSubject,
                                         const QString &aBody, const QString &aCCList,
                                         const QString &aBCCList, const QString &aAttachmentList,
                                         const QString &aMessageId)
{
    // Connects when needed, so a connection lost between two mails of a run is made again for the
    // next one.
    if (!IdSMTP->Connected() && !ConnectSMTP())
        return false;
    TOutgoingMail mail;
    mail.To = SplitAddressList(aTo);
    mail.From = aFrom.trimmed();
    mail.Subject = aSubject;
    mail.Body = aBody;
    mail.Cc = SplitAddressList(aCCList);
    mail.Bcc = SplitAddressList(aBCCList);
    mail.MessageId = aMessageId;
    bool missing = false;
    if (!aAttachmentList.trimmed().isEmpty()) {
        TStringList files;
        files.SetCommaText(aAttachmentList);
        LogMessage(QStringLiteral("Trying"),
                   QStringLiteral("Adding %1 Attachment(s) please be patient.").arg(files.Count()));
        for (int k = 0; k < files.Count(); ++k) {
            const QString path = files[k].trimmed();
            // Blank entries, such as one left by a stray comma, are passed over and do not count
            // as missing files.
            if (path.isEmpty())
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                LogMessage(QStringLiteral("Error"),
                           QStringLiteral("NOT SENT (Unable to Locate Attachment: \"%1\")")
                               .arg(path.toHtmlEscaped()));
                missing = true;
                // Carries on with the other files so that one attempt logs every attachment that
                // cannot be opened, not just the first.
                continue;
            }
            mail.Attachments.append({QFileInfo(path).fileName(), file.readAll()});
            // Only the text for the log has its spaces replaced; the file was opened under its
            // real path, and the mail carries its real name.
            QString link = path;
            link.replace(u' ', u'_');
            LogMessage(QStringLiteral("FileName"), QFileInfo(path).fileName().toHtmlEscaped(),
                       QStringLiteral("Filename=\"%1\"").arg(link));
            // Reading large files can take a while, so events are processed after each one to keep
            // the window responding.
            ProcessPendingMessages();
        }
        LogMessage(QString(), QStringLiteral("Email includes attachment(s):"));
    }
    // A mail that would go without a file it names stays queued until the file is there.
    if (missing)
        return false;
    try {
        IdSMTP->Send(mail);
        return true;
    } catch (const std::exception &e) {
        // The exception ends here as false, so one refused mail does not stop the run and the
        // caller goes on to the next row.
        LogMessage(
            QStringLiteral("Error"),
            QStringLiteral("Error Sending Email: %1 <br> %2 <br>Please note you may need to reformat this "
                           "email and try again to get it to send successfully.")
                .arg(aSubject.toHtmlEscaped(), ExceptionMessage(e).toHtmlEscaped()));
        return false;
    }
}
