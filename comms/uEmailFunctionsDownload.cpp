// The download half of the e-mail engine: the waiting POP3 messages listed in the "Download Emails"
// tab, then each ticked one filed as a Communications row with its attachments and invitations,
// and the ones ticked for deletion removed from the server once they are filed whole.
#include "comms/uEmailFunctions.h"

#include "comms/uEmailFunctions_p.h"
#include "comms/uICALConvertor.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "forms/uApplicationForm.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "views/uMessageLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <unistd.h>

namespace {

// The caption doubles as the key of the page: PageExists, AddTab and SendFocusToPage all look the
// tab up by it, so its text must stay the same in all three.
const QString DownloadCaption = QStringLiteral("Download Emails");

// The page control belongs to a TBaseApplicationForm, which is either the main form itself or a
// child of it, so both places are tried. Null when there is no such form, and callers must test
// for it.
TvqPageControl *MainPageControl()
{
    QWidget *main = ApplicationMainForm();
    if (!main)
        return nullptr;
    auto *app = qobject_cast<TBaseApplicationForm *>(main);
    if (!app)
        app = main->findChild<TBaseApplicationForm *>();
    return app ? app->PageControl : nullptr;
}

// Log entries are written as HTML, with <br> and <b> in them. Subjects, addresses and file names
// come from the mail, so they are escaped here first; a "<" in a subject then shows as a character
// and does not open a tag.
QString Esc(const QString &aText)
{
    return aText.toHtmlEscaped();
}

// A file that did not exist before, written whole and on the disk (a message may be deleted from
// the server once it is); false leaves no file behind.
bool WriteNewFile(const QString &aPath, const QByteArray &aData)
{
    QFile f(aPath);
    // NewOnly makes the open itself fail when the path exists, so looking and creating are one
    // step. This failure returns before the remove below, which would otherwise delete a file that
    // somebody else had written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // A short write, a failed flush and a failed fsync all count as not written. flush hands Qt's
    // buffer to the system and fsync then waits for the disk, so they must run in this order.
    if (f.write(aData) != aData.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        f.close();
        f.remove();
        return false;
    }
    return true;
}

// Whether the file at aPath holds exactly aData.
bool HoldsSame(const QString &aPath, const QByteArray &aData)
{
    QFile f(aPath);
    // The sizes are compared first, so a file of another length is turned down without being read.
    return f.size() == aData.size() && f.open(QIODevice::ReadOnly) && f.readAll() == aData;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqIDMessage

TvqIDMessage::TvqIDMessage(QObject *aOwner) : QObject(aOwner)
{
    const QString backups =
        EmailSetting(EmailApplicationSection(), QStringLiteral("MakeEmergencyBackups"), QStringLiteral("0"));
    // The setting counts as on when it is "1" or "true" in any case; anything else, a missing
    // setting included, leaves it off. DownloadEmail replaces this value with the engine's own.
    MakeEmergencyBackUps =
        backups == QStringLiteral("1") || backups.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    // Finds the organisation of a sender. A match through a person gets ordering 1 and a match on
    // the organisation's own address gets 2, so InsertIntoCommunications, which takes the first
    // row, prefers the person's organisation.
    SQLFindOrganisationsID =
        QStringLiteral("SELECT P.\"OrganisationsID\", 1 AS \"Ordering\" FROM \"EmailAddresses\" E "
                       "JOIN \"People\" P ON P.\"ID\" = E.\"LinkID\" "
                       "WHERE E.\"LinkTable\" = 'People' AND P.\"OrganisationsID\" IS NOT NULL "
                       "AND UPPER(E.\"Email\") LIKE UPPER(:Pattern) "
                       "UNION ALL "
                       "SELECT E.\"LinkID\", 2 FROM \"EmailAddresses\" E "
                       "WHERE E.\"LinkTable\" = 'Organisations' AND UPPER(E.\"Email\") LIKE UPPER(:Pattern) "
                       "ORDER BY 2");
    // The markers %1 and %2 take the optional mailbox columns and their parameters, or nothing,
    // when the row is inserted. The new row's number comes back through RETURNING, and the row is
    // fixed as incoming and sent.
    SQLInsertCommunications = QStringLiteral(
        " INSERT INTO \"Communications\"  (\"ID\", \"DateSent\", \"WhoToList\", \"WhoFrom\", "
        "\"OrganisationsID\",  \"EmailCCList\", \"StaffID\", \"Title\", \"PlainContent\", \"StatusID\",  "
        "\"HTMLContent\", \"FileAttachments\", \"FileSize\",  \"Outgoing\", \"Sent\"%1)  VALUES  (0, "
        ":DateSent, "
        ":WhoToList, :WhoFrom, :OrganisationsID,  :EmailCCList, :StaffID, :Title, :PlainContent, :StatusID,  "
        ":HTMLContent, :FileAttachments, :FileSize,   false, true%2) RETURNING \"ID\"");
}

void TvqIDMessage::LoadFromText(const QByteArray &aRaw)
{
    // The bytes are kept beside the parsed mail because the emergency backup and the .eml file of
    // a failed filing write them out unchanged.
    FRaw = aRaw;
    FMail = ReadMail(aRaw);
    FFrom = FMail.From;
    FTo = FMail.To.join(QStringLiteral(", "));
}

QString TvqIDMessage::SimpleFromAddress() const
{
    if (!FFrom.contains(u'>'))
        return FFrom;
    const qsizetype open = FFrom.indexOf(u'<');
    const qsizetype close = FFrom.indexOf(u'>');
    return FFrom.mid(open + 1, close - open - 1);
}

QString TvqIDMessage::AttachPath()
{
    // The folder is worked out once and then kept, so all files of one message land together even
    // when the month changes in between. It ends in "/", and callers append the file name
    // directly.
    if (FAttachPath.isEmpty()) {
        const QString dir = EmailSetting(EmailApplicationSection(), QStringLiteral("EmailDownloadDir"),
                                         QDir::homePath() + QStringLiteral("/EmailDownloads/"));
        FAttachPath = dir + u'/' + TvqFrameworkFunctions::YearMonth() + u'/';
    }
    return FAttachPath;
}

int TvqIDMessage::Size() const
{
    // A multipart message counts as 0, as does one with an empty body; the size covers the text of
    // a single-part message alone.
    if (FMail.Multipart || FMail.Body.isEmpty())
        return 0;
    // The body's lines as one comma text, in thousands of characters.
    QStringList lines = FMail.Body.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A line with a blank, comma or quote is wrapped in quotes and its own quotes doubled, which
    // adds to the count. The division below drops the rest: 2500 characters give 2, and 999 give
    // 0.
    for (QString &l : lines)
        if (l.contains(u' ') || l.contains(u',') || l.contains(u'"'))
            l = u'"' + QString(l).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return int(lines.join(u',').size() / 1000);
}

QString TvqIDMessage::FirstPartOfEmail() const
{
    QString s = NonHTMLBody;
    // Cuts out tags that open within the first 249 characters, so "<p>Hello</p>" becomes "Hello".
    // Each pass shortens the text, which is why the search starts again from the front; a "<" that
    // is never closed ends the loop and stays in the text.
    for (qsizetype open = s.indexOf(u'<'); open >= 0 && open < 249; open = s.indexOf(u'<')) {
        const qsizetype close = s.indexOf(u'>', open);
        if (close < 0)
            break;
        s.remove(open, close - open + 1);
    }
    return s.left(249);
}

QString TvqIDMessage::CleanFileName(const QString &aName)
{
    QString name = aName;
    // Both separators are looked for, since the sender may use either system's paths: "C:\docs\My
    // file.pdf" leaves "My file.pdf". With no separator both searches give -1, and the name is
    // taken from 0, that is, whole.
    name = name.mid(qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')) + 1);
    QString out;
    // Control characters and invisible format characters are dropped; the latter include the marks
    // that reverse the reading direction and can make a name look as if it had another extension.
    // Blanks become underscores.
    for (const QChar c : std::as_const(name))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Format)
            out += c == u' ' ? QChar(u'_') : c;
    // A name of dots alone, or one that starts with them, would leave the folder or hide the file.
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    out.replace(QStringLiteral(".."), QStringLiteral("."));
    return out;
}

QString TvqIDMessage::ShortenedName(const QString &aName, int aMaxBytes)
{
    if (aName.toUtf8().size() <= aMaxBytes)
        return aName;
    const qsizetype dot = aName.lastIndexOf(u'.');
    // An ending counts as an extension when its dot is not the first character and it has at most
    // 16 characters with the dot. A longer one is cut like the rest of the name.
    const QString extension = dot > 0 && aName.size() - dot <= 16 ? aName.mid(dot) : QString();
    QString base = aName.left(aName.size() - extension.size());
    // The limit is in bytes, so the extension's bytes are set aside first. With a limit of 240,
    // 250 letters "a" and ".pdf" leave room for 236, and the result is exactly 240 bytes long.
    const int room = aMaxBytes - int(extension.toUtf8().size());
    while (!base.isEmpty() && base.toUtf8().size() > room) {
        base.chop(1);
        // Never half of a surrogate pair.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + extension;
}

// Builds the stored name from the part and its number alone, so the same message fetched again
// gives the same names. CompleteFiling relies on that to find the files of an earlier filing.
QString TvqIDMessage::AttachmentName(const TMailPart &aPart, int aNumber)
{
    QString name = CleanFileName(aPart.FileName);
    name.replace(u' ', u'-');
    // The stored list holds each path in quotes, joined by commas. Commas and quotes are therefore
    // taken out of the name, or the list could not be split back into its paths.
    name.remove(u',');
    name.remove(u'\'');
    name.remove(u'"');
    // Needed again after CleanFileName: in a name that begins with a quote and then a dot, the dot
    // becomes the first character only once the quote is gone.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty()) {
        // No usable name of its own: one made from the message's part and its type.
        const QString suffix = QMimeDatabase()
                                   .mimeTypeForName(aPart.ContentType.section(u';', 0, 0).trimmed())
                                   .preferredSuffix();
        // Part 3 of type "application/pdf; name=x" becomes "attachment-3.pdf", as the type is cut
        // at the semicolon before it is looked up. A type that the MIME database does not know
        // gives plain "attachment-3".
        name = QStringLiteral("attachment-%1").arg(aNumber) + (suffix.isEmpty() ? QString() : u'.' + suffix);
    }
    // Room for the counter a taken name gets, under the 255 bytes a file name may hold.
    return ShortenedName(name, 240);
}

QString TvqIDMessage::AttachmentSuffix(int aCounter)
{
    // Three digits are the least width, not a limit: 999 gives "1000".
    return QStringLiteral("%1").arg(aCounter + 1, 3, 10, QChar(u'0'));
}

// Looks for a name but creates nothing, so the path is not reserved for the caller. The counter
// goes before the last dot: a taken "a.tar.gz" leads to "a.tar001.gz".
QString TvqIDMessage::FreeAttachmentPath(const QString &aFolder, const QString &aName)
{
    if (!QFileInfo::exists(aFolder + aName))
        return aFolder + aName;
    const qsizetype dot = aName.lastIndexOf(u'.');
    const QString base = dot > 0 ? aName.left(dot) : aName;
    const QString extension = dot > 0 ? aName.mid(dot) : QString();
    for (int c = 0;; ++c) {
        QString path = aFolder + base + AttachmentSuffix(c) + extension;
        if (!QFileInfo::exists(path))
            return path;
    }
}

// Finds a place for the part's bytes and writes them unless they are there already, which makes a
// second call for the same part harmless. Both SaveAttachment and CompleteFiling store their files
// through it.
QString TvqIDMessage::StoreAttachment(const TMailPart &aPart, const QString &aName)
{
    const QString folder = AttachPath();
    const qsizetype dot = aName.lastIndexOf(u'.');
    const QString base = dot > 0 ? aName.left(dot) : aName;
    const QString extension = dot > 0 ? aName.mid(dot) : QString();
    // The first free name, or one that holds these bytes already (stored by an earlier download of
    // the same message); another download may take a name between the look and the write.
    for (int c = -1; c < 100000; ++c) {
        QString path = c < 0 ? folder + aName : folder + base + AttachmentSuffix(c) + extension;
        if (QFileInfo::exists(path)) {
            // A file with the same bytes is taken as this attachment and shared; one with other
            // bytes is left alone and the next name is tried.
            if (HoldsSame(path, aPart.Data))
                return path;
            continue;
        }
        if (WriteNewFile(path, aPart.Data))
            return path;
        // Tells the two reasons for a failed write apart. If the file exists now, another download
        // took the name and the next counter is tried; if not, the folder cannot be written to and
        // further names would fail as well.
        if (!QFileInfo::exists(path))
            return QString();
    }
    return QString();
}

// Stores one attachment and adds its path to AttachmentList, which ends up in the row's
// FileAttachments. It must run before InsertIntoCommunications, since that reads both the list and
// NonHTMLBody, which is extended here for calendar files.
bool TvqIDMessage::SaveAttachment(const TMailPart &aPart, const QString &aCleanName)
{
    const QString &name = aCleanName;
    const QString path = StoreAttachment(aPart, name);
    if (path.isEmpty())
        return false;
    AttachmentList << u'"' + path + u'"';
    // The name is compared in upper case, so "Invite.ics" and "INVITE.ICS" are both imported as
    // calendar files. The text that the import returns becomes part of the message's plain
    // content.
    if (name.toUpper().contains(QStringLiteral(".ICS"))) {
        const QString added = DBObject()->InsertExternalCalendarEventToDatabase(path, true);
        NonHTMLBody += QStringLiteral("\r\rCalendar event added: \r") + added;
    }
    LogMessage(QStringLiteral("FileName"), Esc(QFileInfo(path).fileName()),
               QStringLiteral("FileName=%1").arg(QString(path).replace(u' ', QChar(20))));
    return true;
}

// Imports an invitation found in the text of the message, while SaveAttachment handles attached
// calendar files. The result is left in CalendarEvent, and ReadMessageParts adds it to the plain
// content when it is not empty.
void TvqIDMessage::ImportCalendarText(const QString &aText)
{
    if (!DBObject()->TableExists(QStringLiteral("Events")))
        return;
    // Emptied before the event is read, so text that turns out to hold no event leaves nothing for
    // the caller to add.
    CalendarEvent.clear();
    TiCalendarEventManager manager;
    manager.LoadRawData(aText);
    if (!manager.IsAnEvent())
        return;
    // Set before the insert, so the event's details still reach the filed message when the
    // database turns the event down. After a successful insert the text is built again with the
    // number of the new row.
    CalendarEvent = QStringLiteral("EMAIL INCLUDED AN EVENT NOTIFICATION: \r\n") + manager.ToString();
    try {
        TEngineConnection *c = DBObject()->Connected() ? DBObject()->Connection() : nullptr;
        // Caught at the end of this same function, where it is logged; a calendar event that
        // cannot be saved does not stop the message from being filed.
        if (!c)
            throw Exception(QStringLiteral("Not connected to database"));
        const TEngineResult r = c->Query(
            QStringLiteral("INSERT INTO \"Events\"(\"ID\", \"DateStart\", \"DateEnd\", \"Memo\", \"StaffID\")"
                           "VALUES(0, :DateStart, :DateEnd, :Memo, :StaffID) RETURNING \"ID\""),
            {{QStringLiteral("DateStart"), manager.StartDate()},
             {QStringLiteral("DateEnd"), manager.EndDate()},
             {QStringLiteral("Memo"), manager.LongDescription()},
             {QStringLiteral("StaffID"), DBObject()->FAuthorID}});
        const int id = r.Rows.value(0).value(0).toInt();
        LogMessage(QStringLiteral("Note"), QStringLiteral("EML%1, %2").arg(id).arg(Esc(manager.Summary())),
                   QStringLiteral("Events, %1").arg(id), Esc(manager.ToString()));
        CalendarEvent = QStringLiteral("EMAIL INCLUDED AN EVENT NOTIFICATION: \r") + manager.ToString() +
                        QStringLiteral("\rUID: ") + QString::number(id);
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("Error"),
                   QStringLiteral("SOME ERROR WHILE TRYING TO SAVE CALENDAR EVENT <br>") +
                       Esc(ExceptionMessage(e)));
    }
}

// Turns the parsed mail into the texts and attachment list that InsertIntoCommunications files,
// saving attachments on the way. The results are cleared first, because parts are added to them
// one by one.
void TvqIDMessage::ReadMessageParts()
{
    MessageBody.clear();
    NonHTMLBody.clear();
    HTMLBody.clear();
    AttachmentList.clear();
    ProcessPendingMessages();
    if (FMail.Parts.isEmpty())
        MessageBody = FMail.Body;
    // The texts as they came, for an invitation in them: the body's lines are joined with an
    // added blank, which would stay behind where a calendar line was folded.
    QString calendarText = MessageBody;
    bool attachments = false;
    // Parts count from 1, in the log texts as well as in made-up attachment names. CompleteFiling
    // counts the same way, text parts included; a different count there would give nameless
    // attachments new names and store them twice.
    for (int n = 1; n <= FMail.Parts.size(); ++n) {
        ProcessPendingMessages();
        const TMailPart &part = FMail.Parts[n - 1];
        if (!part.IsAttachment) {
            if (part.Text.isEmpty())
                continue;
            QString text = part.Text;
            // Text with a closing tag is taken as HTML and left alone. In other text every kind of
            // line end becomes a blank and CR LF, so the lines are uniform whatever the sender
            // used.
            if (!text.contains(QStringLiteral("</")))
                text = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))
                           .join(QStringLiteral(" \r\n"));
            if (part.ContentType.contains(QStringLiteral("text/plain")))
                NonHTMLBody += text + u'\r';
            else if (part.ContentType.contains(QStringLiteral("text/html")))
                HTMLBody += text + u'\r';
            // Text parts are put in front of what is there, so the later part comes first: part 2,
            // then part 1. Attachment notes are added at the end instead.
            MessageBody = QStringLiteral("\rPart %1:\r").arg(n) + text + MessageBody;
            calendarText = QStringLiteral("\rPart %1:\r").arg(n) + part.Text + calendarText;
            continue;
        }
        attachments = true;
        // Every attachment is kept, a nameless one under a name of its own.
        const QString clean = AttachmentName(part, n);
        MessageBody =
            MessageBody + QStringLiteral("\r part: %1 Attachment Downloaded: %2\n\r").arg(n).arg(clean);
        // A failed attachment does not stop the filing; the message is still stored with the
        // others. The flag makes DownloadEmail leave it on the server, and the next run tries the
        // missing file again through CompleteFiling.
        if (!SaveAttachment(part, clean)) {
            FAttachmentsSaved = false;
            LogMessage(QStringLiteral("Error"), QStringLiteral("Save Attachment Failed: %1").arg(Esc(clean)));
        }
        if (clean.contains(QStringLiteral(".ics")))
            NonHTMLBody += QStringLiteral("\r\rMESSAGE INCLUDES A CALENDAR EVENT\r\rSAVED AS:\r\r") + clean;
    }
    if (calendarText.contains(QStringLiteral("BEGIN:VCALENDAR"))) {
        ImportCalendarText(calendarText);
        if (!CalendarEvent.isEmpty())
            NonHTMLBody += QStringLiteral("\r\n") + CalendarEvent;
    }
    if (attachments)
        LogMessage(QString(), QStringLiteral("View Attachment(s):"));
    MessageBody += QStringLiteral("\rMessage was created with %1 parts.").arg(FMail.Parts.size());
    // A message with just one kind of text gets MessageBody, the collected text of all parts, for
    // the other kind, so both content columns are filled. This has to wait until every part has
    // been added.
    if (NonHTMLBody.isEmpty() || NonHTMLBody == QStringLiteral(" "))
        NonHTMLBody = MessageBody;
    if (HTMLBody.isEmpty() || HTMLBody == QStringLiteral(" "))
        HTMLBody = MessageBody;
    if (MakeEmergencyBackUps) {
        const std::unique_ptr<TMemDataSet> rows =
            ExecQRows(QStringLiteral("SELECT MAX(\"ID\") FROM \"Communications\""));
        // The new row does not exist yet, so the backup is named after the highest number so far,
        // or 0 without one. If 41.eml is taken, 41_1.eml follows, then 41_2.eml.
        const int max = rows && rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsInteger() : 0;
        const QString folder = AttachPath() + QStringLiteral("BackupEmails/");
        QString path = folder + QString::number(max) + QStringLiteral(".eml");
        for (int k = 1; QFileInfo::exists(path); ++k)
            path = folder + QStringLiteral("%1_%2.eml").arg(max).arg(k);
        // The result is not looked at: a backup that cannot be written does not keep the message
        // from being filed.
        WriteNewFile(path, FRaw);
    }
}

void TvqIDMessage::InsertIntoCommunications()
{
    TvqDBObject *db = DBObject();
    TEngineConnection *c = db->Connected() ? db->Connection() : nullptr;
    // SaveMessage catches this and writes the message to an .eml file instead, as it does for a
    // failing insert.
    if (!c)
        throw Exception(QStringLiteral("Not connected to database"));
    const QString from = SimpleFromAddress();
    const QString subject = FMail.Subject;
    int orgID = 0;
    if (!from.isEmpty()) {
        const TEngineResult r =
            c->Query(SQLFindOrganisationsID, {{QStringLiteral("Pattern"), u'%' + from + u'%'}});
        // A sender that matches no address is filed under the organisation that MinOrgID gives,
        // and so is a message without a sender. Otherwise the first row decides, the person's
        // organisation before a direct match.
        orgID = r.Rows.isEmpty() ? MinOrgID(db) : r.Rows[0].value(0).toInt();
    } else {
        orgID = MinOrgID(db);
    }
    const TEngineResult org =
        c->Query(QStringLiteral("SELECT \"ID\" FROM \"Organisations\" WHERE \"ID\" = :ID"),
                 {{QStringLiteral("ID"), orgID}});
    // The link in EmailAddresses may name an organisation that is no longer there. The number is
    // therefore checked against Organisations, and the default is used after a log line when it is
    // missing.
    if (org.Rows.isEmpty()) {
        LogMessage(
            QString(),
            QStringLiteral("Unable to find Organisation link for \"%1\" from \"%2\" on returned ID: %3")
                .arg(Esc(subject), Esc(from))
                .arg(orgID));
        orgID = MinOrgID(db);
    }
    QString copies = FMail.Cc.join(QStringLiteral(", "));
    const QString bcc = FMail.Bcc.join(QStringLiteral(", "));
    if (bcc.contains(u'@'))
        copies += QStringLiteral(", ") + bcc;
    QString title = subject;
    if (title.isEmpty())
        title = QStringLiteral("{No Title}");
    else if (title.size() > 98)
        title = title.left(97);
    // An invalid date and numbers of 0 or less are passed as null values, so the row says
    // "unknown" and does not point to a record 0.
    TEngineParams params = {
        {QStringLiteral("DateSent"), FMail.Date.isValid() ? QVariant(FMail.Date) : QVariant()},
        {QStringLiteral("WhoToList"), SimpleToAddress().left(497)},
        {QStringLiteral("WhoFrom"), from},
        {QStringLiteral("OrganisationsID"), orgID > 0 ? QVariant(orgID) : QVariant()},
        {QStringLiteral("EmailCCList"), copies},
        {QStringLiteral("StaffID"), db->FAuthorID},
        {QStringLiteral("Title"), title},
        {QStringLiteral("PlainContent"), NonHTMLBody},
        {QStringLiteral("StatusID"), NewStatusID > 0 ? QVariant(NewStatusID) : QVariant()},
        {QStringLiteral("HTMLContent"), HTMLBody},
        {QStringLiteral("FileAttachments"), AttachmentsText()},
        {QStringLiteral("FileSize"), Size()}};
    // The key the next download knows the message by goes in with the row: filed means remembered.
    const bool remembers = RemembersFiling();
    if (remembers) {
        params.insert(QStringLiteral("MailboxUID"), MailboxKey.isEmpty() ? QVariant() : QVariant(MailboxKey));
        params.insert(QStringLiteral("MessageID"),
                      FMail.MessageId.isEmpty() ? QVariant() : QVariant(FMail.MessageId.left(255)));
    }
    // The two texts fill the markers of the statement and must agree with the parameters added
    // above; both depend on the same flag, so columns and values always match in number.
    const TEngineResult r = c->Query(
        SQLInsertCommunications.arg(remembers ? QStringLiteral(", \"MailboxUID\", \"MessageID\"") : QString(),
                                    remembers ? QStringLiteral(", :MailboxUID, :MessageID") : QString()),
        params);
    FCommunicationsID = r.Rows.value(0).value(0).toInt();
    if (db->TableExists(QStringLiteral("EditHistory")))
        TvqDBLog::LogEditHistory(QStringLiteral("Communications"), QStringLiteral("Ins"), NewStatusID,
                                 FCommunicationsID);
    LogMessage(QString(),
               QStringLiteral("EML%1, %2 from %3").arg(FCommunicationsID).arg(Esc(subject), Esc(from)),
               QStringLiteral("Communications, %1").arg(FCommunicationsID), Esc(FirstPartOfEmail()));
}

// Older data may lack the column, so it is asked for before use. The insert writes MessageID on
// the strength of this same test, which means that both columns have to exist together.
bool TvqIDMessage::RemembersFiling()
{
    TvqDBObject *db = DBObject();
    return db->Connected() && db->FieldExists(QStringLiteral("Communications"), QStringLiteral("MailboxUID"));
}

// The answer 0 also covers an empty key and a database that keeps no keys; the message is then
// filed as new. Outgoing rows are left out, and among several matches the lowest number is taken.
int TvqIDMessage::FiledAs(const QString &aKey)
{
    if (aKey.isEmpty() || !RemembersFiling())
        return 0;
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT \"ID\" FROM \"Communications\" WHERE \"MailboxUID\" = :Key "
                                 "AND \"Outgoing\" = FALSE ORDER BY \"ID\" LIMIT 1"),
                  {{QStringLiteral("Key"), aKey}});
    return rows && rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsInteger() : 0;
}

// Works from the attachments alone: texts, calendar events and the row's other columns stay as the
// first filing left them. LoadFromText must have run before, since the parts come from there.
bool TvqIDMessage::CompleteFiling(int aID)
{
    FCommunicationsID = aID;
    AttachmentList.clear();
    bool whole = true;
    for (int n = 1; n <= FMail.Parts.size(); ++n) {
        const TMailPart &part = FMail.Parts[n - 1];
        if (!part.IsAttachment)
            continue;
        // A part stored by the earlier filing is found again, not written twice.
        const QString path = StoreAttachment(part, AttachmentName(part, n));
        if (path.isEmpty()) {
            whole = false;
            LogMessage(QStringLiteral("Error"),
                       QStringLiteral("Save Attachment Failed: %1").arg(Esc(AttachmentName(part, n))));
        } else {
            AttachmentList << u'"' + path + u'"';
        }
    }
    FAttachmentsSaved = whole;
    // The row's list is replaced only when it is complete. After a failure the old list stays, and
    // the message stays on the server for another try.
    if (whole && !AttachmentList.isEmpty())
        ExecQStatement(
            QStringLiteral("UPDATE \"Communications\" SET \"FileAttachments\" = :Files WHERE \"ID\" = :ID"),
            {{QStringLiteral("Files"), AttachmentsText()}, {QStringLiteral("ID"), aID}});
    LogMessage(
        QString(),
        QStringLiteral("EML%1, %2 was filed already: not filed again").arg(aID).arg(Esc(FMail.Subject)),
        QStringLiteral("Communications, %1").arg(aID));
    return whole;
}

QString TvqIDMessage::WriteWhole(const QString &aPath) const
{
    return WriteNewFile(aPath, FRaw) ? aPath : QString();
}

// Reads first and inserts second, since the insert uses the texts and the attachment list that the
// reading fills. An exception from either step leads to the .eml file, so the content is kept even
// when the database refuses it.
bool TvqIDMessage::SaveMessage()
{
    try {
        ReadMessageParts();
        InsertIntoCommunications();
        return true;
    } catch (const std::exception &e) {
        // Named against the folder, so no earlier run's file is overwritten.
        QString path;
        // Up to 1000 names are tried, and both a taken name and a failed write use up a try. If
        // none works, the path stays empty, which SavedAsFile passes on.
        for (int k = 0; k < 1000 && path.isEmpty(); ++k) {
            const QString candidate = AttachPath() + TvqFrameworkFunctions::MonthDay() +
                                      TvqFrameworkFunctions::GetUniqueName() + QStringLiteral(".eml");
            if (!QFileInfo::exists(candidate))
                path = WriteWhole(candidate);
        }
        FSavedAs = path;
        LogMessage(
            QStringLiteral("MajorError"), Esc(path), QStringLiteral("File=\"%1\"").arg(path),
            QStringLiteral("Problem Downloading: file in \"%1\" From %2 <br><b> ERROR MESSAGE: </b><br>")
                    .arg(Esc(FMail.Subject), Esc(SimpleFromAddress())) +
                QStringLiteral("<br>") + Esc(ExceptionMessage(e)));
        // False makes DownloadEmail leave the message on the server, even though an .eml file may
        // have been written.
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TvqDownLoadGrid

TvqDownLoadGrid::TvqDownLoadGrid(QWidget *aParent, const QString &aCaption) : TvqDataGrid(aParent)
{
    setObjectName(QStringLiteral("DownloadManager"));
    SetCaption(aCaption);
    SetUpDownloadToolbar();
}

TvqDownLoadGrid::~TvqDownLoadGrid()
{
    DebugLog(QStringLiteral("In DownloadManger.Destroy"));
    // The handlers are dropped first, so nothing they hold on to is kept through the rest of the
    // destruction.
    OnDownloadClick = {};
    OnCancelClick = {};
    FOnRefreshClick = {};
    DebugLog(QStringLiteral("Out DownloadManger.Destroy"));
}

void TvqDownLoadGrid::SetUpDownloadToolbar()
{
    GroupPanel()->setVisible(false);
    GridView()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridView()->setAlternatingRowColors(true);
    Model()->Editable = true;
    connect(GridView(), &QAbstractItemView::clicked, this, &TvqDownLoadGrid::CellClicked);
    // Has to come before the buttons are added: it hides every control on the toolbar at that
    // moment, and would hide the new buttons too.
    for (QWidget *w : Toolbar()->Controls())
        w->setVisible(false);
    Toolbar()->SetTextOptions(1);
    Toolbar()->AddButton(
        QStringLiteral("Toggle Delete"), 93, [this](QObject *) { ToggleDeleteClick(); },
        QStringLiteral("Click to Reset the tick in the \"Delete\" column"));
    Toolbar()->AddButton(
        QStringLiteral("Toggle Download"), 93, [this](QObject *) { ToggleDownloadClick(); },
        QStringLiteral("Click to Reset the tick in the \"Download\" column"));
    Toolbar()->AddButton(
        QStringLiteral("Download To &Server"), 6, [this](QObject *) { DownloadClick(); },
        QStringLiteral("Click here to download the messages you have selected to the main database"));
    // The handler is read when the button is clicked, not now, so OnCancelClick may be set after
    // the grid has been built; without one the click does nothing.
    btnCancel = Toolbar()->AddButton(
        QStringLiteral("Cancel Downloads"), 6,
        [this](QObject *aSender) {
            if (OnCancelClick)
                OnCancelClick(aSender);
        },
        QStringLiteral("Cancel download process once initiated"));
    // Stays off until DownloadClick starts a run.
    btnCancel->setEnabled(false);
}

void TvqDownLoadGrid::CreateColumns()
{
    // The base class builds the columns from the dataset, so the dataset must be set on the model
    // before this is called, and the widths can be set only afterwards.
    TvqDataGrid::CreateColumns();
    // The ticks as narrow as their captions, the subject taking the rest of the width.
    QHeaderView *h = GridView()->horizontalHeader();
    for (int c = 0; c < Model()->Columns().size(); ++c) {
        const QString &field = Model()->Columns()[c].FieldName;
        if (field == QStringLiteral("Delete") || field == QStringLiteral("DownLoad") ||
            field == QStringLiteral("Size"))
            h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        else if (field == QStringLiteral("Subject"))
            h->setSectionResizeMode(c, QHeaderView::Stretch);
        else
            GridView()->setColumnWidth(c, 220);
    }
    for (const TvqGridColumn &c : Model()->Columns())
        if (c.FieldName.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0) {
            // The ID column holds the Message-ID, which the user does not need to see.
            SetColumnVisible(c.FieldName, false);
            break;
        }
}

// The button is added on the first call alone. It reads the stored handler at each click, so a
// later call changes what it does without adding a second button.
void TvqDownLoadGrid::SetOnRefreshClick(const TvqNotifyEvent &aClick)
{
    FOnRefreshClick = aClick;
    if (!Toolbar()->ButtonByCaptionExists(QStringLiteral("Refresh emails from Server")))
        Toolbar()->AddButtonWithWideCaption(QStringLiteral("Refresh emails from Server"), 197,
                                            [this](QObject *aSender) {
                                                if (FOnRefreshClick)
                                                    FOnRefreshClick(aSender);
                                            });
}

void TvqDownLoadGrid::DownloadClick()
{
    btnCancel->setEnabled(true);
    if (OnDownloadClick)
        OnDownloadClick(this);
    else
        ShowTimedMessage(QStringLiteral("Download action not specified"));
    btnCancel->setEnabled(false);
}

// Gives every row the same tick and turns the value round for the next click. The value starts as
// false and a new list has all Delete ticks set, so the first click clears them and the second
// sets them again.
void TvqDownLoadGrid::Toggle(const QString &aField, bool &aValue)
{
    TDataSet *ds = Model()->DataSet();
    if (!ds || !ds->Active())
        return;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ds->Edit();
        ds->FieldByName(aField)->SetAsBoolean(aValue);
        ds->Post();
    }
    ds->First();
    aValue = !aValue;
}

void TvqDownLoadGrid::ToggleDeleteClick()
{
    Toggle(QStringLiteral("Delete"), FToggleDelete);
}

void TvqDownLoadGrid::ToggleDownloadClick()
{
    Toggle(QStringLiteral("DownLoad"), FToggleDownload);
}

void TvqDownLoadGrid::CellClicked(const QModelIndex &aIndex)
{
    // A tick changes with one click, as a check box does.
    if (!aIndex.isValid() || ViewModel()->RowKind(aIndex.row()) != TvqGridViewModel::rkData)
        return;
    // Rows in the view may be group rows or stand in another order than in the data, so the
    // clicked row is translated to its source row before the dataset is touched.
    const QModelIndex source = Model()->index(ViewModel()->SourceRow(aIndex.row()), aIndex.column());
    if (!source.isValid() || source.column() >= Model()->Columns().size())
        return;
    const QString field = Model()->Columns()[source.column()].FieldName;
    if (field != QStringLiteral("Delete") && field != QStringLiteral("DownLoad"))
        return;
    TDataSet *ds = Model()->DataSet();
    if (!ds || !ds->Active())
        return;
    // Record numbers start at 1 and model rows at 0: source row 0 is record 1. The record is made
    // current first, because the old value is read from the current record.
    ds->SetRecNo(source.row() + 1);
    const bool now = ds->FieldByName(field)->AsBoolean();
    Model()->setData(source, !now, Qt::EditRole);
}

// ---------------------------------------------------------------------------------------------
// The engine's download half

void TvqEmailFunction::CreateEmailHeaderDataset()
{
    DebugLog(QStringLiteral("Into Create Email Header Dataset"));
    FEmailHeaderDataset = new TMemDataSet(this);
    FEmailHeaderDataset->setObjectName(QStringLiteral("EmailHeaderDataset"));
    // The lengths given here, 250 for the ID and 100 for the text fields, are the ones
    // RetrieveMessageHeaders cuts its values to; change them together.
    FEmailHeaderDataset->AddFieldDef(QStringLiteral("ID"), ftString, 250);
    FEmailHeaderDataset->AddFieldDef(QStringLiteral("Delete"), ftBoolean);
    FEmailHeaderDataset->AddFieldDef(QStringLiteral("DownLoad"), ftBoolean);
    FEmailHeaderDataset->AddFieldDef(QStringLiteral("Subject"), ftString, 100);
    FEmailHeaderDataset->AddFieldDef(QStringLiteral("From"), ftString, 100);
    FEmailHeaderDataset->AddFieldDef(QStringLiteral("To"), ftString, 100);
    FEmailHeaderDataset->AddFieldDef(QStringLiteral("Size"), ftFloat);
    FEmailHeaderDataset->CreateDataSet();
    ExemptSenderAddress =
        EmailSetting(EmailApplicationSection(), QStringLiteral("DownloadExemptAddress"), QString());
    ExemptUserName = EmailSetting(EmailApplicationSection(), QStringLiteral("DownloadExemptUser"), QString());
    DebugLog(QStringLiteral("Out of Create Email Header Dataset"));
}

// A folder that cannot be made is reported but does not stop the listing. The path comes from a
// throwaway message object, so it is the same one that attachments will be stored under.
void TvqEmailFunction::PrepareDownloadFolders()
{
    TvqIDMessage probe;
    const QString folder = probe.AttachPath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        EmailBeep();
        LogMessage(
            QStringLiteral("MajorError"),
            QStringLiteral("Server Drive %1 not available or could not be created, please check & create "
                           "manually so downloaded attachments can be saved correctly.</p>")
                .arg(Esc(folder)));
    }
    if (FMakeEmergencyBackups) {
        const QString backups = folder + QStringLiteral("BackupEmails");
        if (!QDir(backups).exists() && !QDir().mkpath(backups)) {
            EmailBeep();
            LogMessage(
                QStringLiteral("MajorError"),
                QStringLiteral("Server Drive \"%1\\BackupEmails\\\" not available or could not be created, "
                               "please check & create manually so downloaded email files can be saved "
                               "correctly.")
                    .arg(Esc(folder)));
        }
    }
}

bool TvqEmailFunction::TestEmailGood(const QString &aAddress)
{
    // Both must match, the sender and the logged-in user. An empty exempt address switches the
    // exception off, so messages without a sender do not fall under it.
    if (!ExemptSenderAddress.isEmpty() && aAddress == ExemptSenderAddress &&
        DBObject()->FAuthorName == ExemptUserName)
        return false;
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral("SELECT \"ID\" FROM \"EmailAddresses\" WHERE UPPER(\"Email\") LIKE UPPER(:Pattern)"),
        {{QStringLiteral("Pattern"), u'%' + aAddress.left(20) + u'%'}});
    return rows && rows->Active() && !rows->IsEmpty();
}

void TvqEmailFunction::RetrieveMessageHeaders()
{
    TMemDataSet &ds = *FEmailHeaderDataset;
    ds.EmptyDataSet();
    FListedUids.clear();
    // POP3 numbers messages from 1, and one row is added per message in that order. Row k is thus
    // message k, with its UIDL at k - 1 in FListedUids; DownloadEmail depends on this match.
    for (int k = 1; k <= FMessageCount; ++k) {
        const TMailHeaderInfo info = IdPOP->Header(k);
        TvqIDMessage message;
        message.SetSimpleFromAddress(info.Header.From);
        message.SetSimpleToAddress(info.Header.To.join(QStringLiteral(", ")));
        FListedUids << info.Uid;
        ds.Append();
        ds.FieldByName(QStringLiteral("ID"))->SetAsString(info.Header.MessageId.left(250));
        ds.FieldByName(QStringLiteral("Subject"))->SetAsString(info.Header.Subject.left(100));
        ds.FieldByName(QStringLiteral("From"))->SetAsString(message.SimpleFromAddress().left(100));
        ds.FieldByName(QStringLiteral("To"))->SetAsString(message.SimpleToAddress().left(100));
        // A header list has no body lines, so its size is 0.
        ds.FieldByName(QStringLiteral("Size"))->SetAsFloat(0);
        ds.FieldByName(QStringLiteral("DownLoad"))->SetAsBoolean(TestEmailGood(message.SimpleFromAddress()));
        // Delete starts ticked on every row, known sender or not. DownloadEmail follows this tick
        // for messages that are not downloaded as well, so the user has to clear it to keep such a
        // message on the server.
        ds.FieldByName(QStringLiteral("Delete"))->SetAsBoolean(true);
        ds.Post();
    }
    ds.First();
}

void TvqEmailFunction::ConnectRetrieveMessagesAndShowDownloadGrid(QObject *)
{
    // A new listing empties the dataset and the UIDL list that a running download is walking
    // through, so it is refused until the run has ended.
    if (Downloading) {
        EmailBeep();
        ShowTimedMessage(
            QStringLiteral("Cannot download, already downloading, please wait until this has finished"));
        return;
    }
    PrepareDownloadFolders();
    TvqPageControl *pages = MainPageControl();
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!pages) {
        if (dialogs)
            dialogs->ShowMessage(
                QStringLiteral("ERROR: System has not assigned a Control to show the email list.\n"
                               "Sorry, exiting.\nPlease ask your system admin to \"Allocate a "
                               "gFastRepForm.PageControl\""));
        return;
    }
    if (!DBObject()->Connected()) {
        if (dialogs)
            dialogs->ShowMessage(QStringLiteral("Not connected to database, exiting."));
        return;
    }
    if (FPOPPassword.trimmed().isEmpty())
        GetUserEmailDetails();
    ShowTimedMessage(QStringLiteral("beeps will sound when all messages are ready & showing"));
    // A POP3 session sees the mailbox as it was at log-in, so an open one is closed first;
    // otherwise mail that has come since would be missing from the count.
    if (IdPOP->Connected())
        IdPOP->Disconnect();
    if (ConnectPOP()) {
        try {
            FMessageCount = IdPOP->MessageCount();
            LogMessage(QStringLiteral("Trying"),
                       QStringLiteral("%1 messages to download<br>Downloading at: %2")
                           .arg(FMessageCount)
                           .arg(NiceNow()));
            if (FMessageCount > 0) {
                RetrieveMessageHeaders();
                LogMessage(QStringLiteral("SectionHeading"),
                           QStringLiteral("Opening the download manager. Please sort through email  pick the "
                                          "messages you want to download."),
                           QString(), QString(), true, false);
                // FDownloadManager is a QPointer and becomes null when the grid is destroyed, so a
                // new one is built then. The dataset belongs to the engine and outlives the grid;
                // a grid that still exists simply shows the new rows.
                if (!FDownloadManager) {
                    FDownloadManager = new TvqDownLoadGrid(pages, DownloadCaption);
                    FDownloadManager->Model()->SetDataSet(FEmailHeaderDataset);
                    FDownloadManager->CreateColumns();
                    FDownloadManager->OnDownloadClick = [this](QObject *aSender) { DownloadEmail(aSender); };
                    FDownloadManager->SetOnRefreshClick(
                        [this](QObject *aSender) { ConnectRetrieveMessagesAndShowDownloadGrid(aSender); });
                }
                if (!pages->PageExists(DownloadCaption))
                    pages->AddTab(DownloadCaption, FDownloadManager, 35, Qt::white, true);
                pages->SendFocusToPage(DownloadCaption);
            }
        } catch (const std::exception &e) {
            LogMessage(QStringLiteral("Error"),
                       QStringLiteral("UNABLE TO LIST THE MESSAGES:<br>%1").arg(Esc(ExceptionMessage(e))));
        }
    }
    TvqDBLog::LogActivity(aatActions, DownloadCaption, QStringLiteral("Communications"), 0, 1);
    EmailBeep();
    EmailWait(400);
    EmailBeep();
    EmailWait(200);
    EmailBeep();
    EmailWait(200);
    EmailBeep();
}

// User "ann" on host "mail" with UIDL "17" gives "ann@mail 17". The fallback has its own prefix,
// which keeps it apart from such keys. Changing the form of either would make messages already
// filed look new.
QString TvqEmailFunction::FilingKey(const QString &aUid, const QString &aMessageId) const
{
    // A UIDL is unique within one mailbox only.
    if (!aUid.isEmpty())
        return (FPopUserID + u'@' + FPopHost + u' ' + aUid).left(255);
    if (!aMessageId.isEmpty())
        return (QStringLiteral("Message-ID ") + aMessageId).left(255);
    return QString();
}

bool TvqEmailFunction::StillListed(int aNumber, const QString &aSubject)
{
    QString now;
    try {
        now = IdPOP->Uid(aNumber);
    } catch (const std::exception &) {
        // A UIDL consists of printable characters, so this value matches none that the server
        // listed. A failed query is thus treated like a changed message: it is skipped and not
        // deleted.
        now = QStringLiteral("\x01");
    }
    if (now == FListedUids.value(aNumber - 1))
        return true;
    LogMessage(
        QStringLiteral("Error"),
        QStringLiteral("Skipped: \"%1\": the server's message %2 is no longer the one listed; it is left "
                       "on the server")
            .arg(Esc(aSubject))
            .arg(aNumber));
    return false;
}

void TvqEmailFunction::DownloadEmail(QObject *)
{
    TvqHourglass hourglass;
    TMemDataSet &ds = *FEmailHeaderDataset;
    ds.First();
    ds.DisableControls();
    Downloading = true;
    // Runs after a normal end and after an exception. Disconnecting ends the session and with it
    // lets the deletions take effect, and clearing Downloading allows the next listing; the list
    // is emptied because its numbers are worthless in a new session.
    const auto cleanUp = [&] {
        ds.EmptyDataSet();
        Downloading = false;
        hourglass.Restore();
        IdPOP->Disconnect();
        LogMessage(QStringLiteral("SectionEnd"), QStringLiteral("Complete<br>Disconnected"));
        ds.EnableControls();
        RefreshCommsTree();
        if (TvqPageControl *pages = MainPageControl())
            pages->SendFocusToPage(QStringLiteral("System Entities"));
        EmailBeep();
        EmailWait(300);
        EmailBeep();
        EmailWait(300);
        EmailBeep();
    };
    try {
        // A server drops a session left idle while the list was looked at; the listed UIDLs tell
        // whether the numbers still name the same messages.
        if (!IdPOP->Connected())
            ConnectPOP();
        const int status = NewEmailMessageStatusID();
        // The counter and the dataset move on together, so k stays the message number of the
        // current row. Every path through the loop must therefore reach Next, and the rows must
        // keep the order in which they were listed.
        for (int k = 1; !ds.Eof(); ++k) {
            const QString subject = ds.FieldByName(QStringLiteral("Subject"))->AsString();
            const QString from = ds.FieldByName(QStringLiteral("From"))->AsString();
            bool outcome = true;
            // The connection is tested first, as StillListed has to ask the server. When either
            // test fails the message is neither filed nor deleted, and the loop goes on with the
            // next row.
            if (!IdPOP->Connected() || !StillListed(k, subject)) {
                outcome = false;
            } else if (ds.FieldByName(QStringLiteral("DownLoad"))->AsBoolean()) {
                ProcessPendingMessages();
                TvqIDMessage message;
                message.NewStatusID = status;
                message.MakeEmergencyBackUps = FMakeEmergencyBackups;
                message.LoadFromText(IdPOP->Retrieve(k));
                // Deletions take effect only at the end of the session, so a run that was stopped
                // leaves messages it filed on the server: each is filed once, by its key.
                message.MailboxKey = FilingKey(FListedUids.value(k - 1), message.Mail().MessageId);
                const int filed = TvqIDMessage::FiledAs(message.MailboxKey);
                // A message with an attachment that was not saved stays on the server to be fetched again.
                if (filed > 0)
                    outcome = message.CompleteFiling(filed);
                else
                    outcome = message.SaveMessage() && message.AttachmentsSaved();
                ProcessPendingMessages();
            } else {
                // The outcome stays true here, so an ignored message that is ticked for deletion
                // is removed from the server without being filed.
                LogMessage(QString(),
                           QStringLiteral("Ignored: \"%1\" from %2.").arg(Esc(subject), Esc(from)));
                ProcessPendingMessages();
            }
            // Reached with true after a complete filing or for an ignored message. A failed save,
            // a missing attachment or a changed message number gives false, and the Delete tick
            // then has no effect.
            if (outcome && ds.FieldByName(QStringLiteral("Delete"))->AsBoolean())
                IdPOP->MarkDeleted(k);
            ds.Next();
            ProcessPendingMessages();
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}
