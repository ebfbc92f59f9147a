/*
 * Holds the behaviour of the Communications dataset: what happens to an email or letter record
 * when it is opened, filled, posted, answered, forwarded, queued, read or printed. Most actions
 * put the current record into editing, change its StatusID and flags through FindField(), and
 * leave later posting to the dataset, whose OnBeforePost() then tidies address lists and looks for
 * an organisation. Status IDs are looked up by name and remembered. CreateEmail() and
 * ForwardEmail() write their new rows by SQL, so those rows do not pass through the posting rules.
 * Queued mail leaves through the send run that SendAllEmailsNow() starts.
 */
#include "comms/uCommunicationsDatasetBase.h"

#include "comms/uEmailFunctions.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "forms/uForms.h"
#include "forms/uListForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/mail/MailMessage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlLexer.h"
#include "platform/rtl/StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

namespace {

const QString Table = QStringLiteral("Communications");

// Turns a missing dialog service into an exception, so Ask(), Tell() and the beeps can use the
// reference without testing for null.
TvqGlobalDialogs &Dialogs()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        throw Exception(QStringLiteral("The dialog service has gone (the program is closing)."));
    return *d;
}

bool Ask(const QString &aQuestion)
{
    return Dialogs().SimpleCheck(aQuestion);
}

void Tell(const QString &aMessage)
{
    Dialogs().ShowMessage(aMessage);
}

// A stored template with its two texts; a template that does not take them is used as it stands.
QString FormatTemplate(const QString &aTemplate, const QString &aName, const QString &aSender)
{
    try {
        return Format(aTemplate, {aName, aSender});
    } catch (const std::exception &) {
        return aTemplate;
    }
}

// Blanks, commas and line ends at either end of an address list.
QString TrimList(const QString &aList)
{
    const auto junk = [](QChar c) {
        return c == u' ' || c == u',' || c == u'\r' || c == u'\n' || c == u'\t';
    };
    qsizetype from = 0, to = aList.size();
    while (from < to && junk(aList[from]))
        ++from;
    while (to > from && junk(aList[to - 1]))
        --to;
    return aList.mid(from, to - from);
}

// A LIKE pattern that finds the text anywhere, its own "%" and "_" matching themselves.
QString ContainsPattern(const QString &aText)
{
    QString escaped = aText;
    // "!" has to be doubled first: done later, it would also double the marks just put before "%"
    // and "_". "50%_a!" becomes "50!%!_a!!", and with the outer wildcards "%50!%!_a!!%".
    escaped.replace(u'!', QStringLiteral("!!"))
        .replace(u'%', QStringLiteral("!%"))
        .replace(u'_', QStringLiteral("!_"));
    return u'%' + escaped + u'%';
}

// The stored query with its '%s' literal made the parameter :Pattern (escaped by "!" after LIKE);
// none when the text has no such literal.
std::optional<QString> PatternQuery(const QString &aSQL)
{
    // The text is read as SQL tokens, so a '%s' inside a comment or a longer literal is not taken
    // for the placeholder. Only the first matching literal is replaced, and lastWord tells which
    // word stood before it.
    const QList<TSqlToken> tokens = SqlTokens(aSQL);
    QString lastWord;
    for (const TSqlToken &t : tokens) {
        if (t.Kind == TSqlTokenKind::Word)
            lastWord = aSQL.mid(t.Start, t.Length).toUpper();
        if (t.Kind != TSqlTokenKind::String || aSQL.mid(t.Start, t.Length) != QLatin1String("'%s'"))
            continue;
        // ESCAPE belongs to LIKE and would be a syntax error elsewhere. "Email LIKE '%s'" becomes
        // "Email LIKE :Pattern ESCAPE '!'", while a '%s' after another word becomes the bare
        // :Pattern.
        const QString parameter = lastWord == QLatin1String("LIKE") ? QStringLiteral(":Pattern ESCAPE '!'")
                                                                    : QStringLiteral(":Pattern");
        return aSQL.left(t.Start) + parameter + aSQL.mid(t.End());
    }
    return std::nullopt;
}

// The bare address of one list entry ("Name <a@b>", "a@b,"), in lower case.
QString EntryAddress(const QString &aEntry)
{
    QString entry = aEntry.trimmed();
    while (entry.endsWith(u',') || entry.endsWith(u';'))
        entry.chop(1);
    const qsizetype lt = entry.lastIndexOf(u'<');
    const qsizetype gt = entry.lastIndexOf(u'>');
    if (lt >= 0 && gt > lt)
        entry = entry.mid(lt + 1, gt - lt - 1);
    return entry.trimmed().toLower();
}

// Whether a comma list holds the address aOwn as one whole entry.
bool ListHolds(const QString &aList, const QString &aOwn)
{
    // Both sides go through EntryAddress(), so case and display names play no part. An empty aOwn
    // could match an entry that reduces to nothing, which is why CleanAddressList() rules out an
    // empty own address first.
    const QString own = EntryAddress(aOwn);
    for (const QString &entry : SplitAddressList(aList))
        if (EntryAddress(entry) == own)
            return true;
    return false;
}

} // namespace

TBaseCommunicationsQ::TBaseCommunicationsQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

TBaseCommunicationsQ::~TBaseCommunicationsQ() = default;

// ---- fields and states --------------------------------------------------------------------

QString TBaseCommunicationsQ::Text(const QString &aFieldName) const
{
    // A closed dataset, an absent field and an empty value all give an empty string. Callers that
    // must tell them apart have to use FindField() themselves.
    const TField *f = Active() ? FindField(aFieldName) : nullptr;
    return f ? f->AsString() : QString();
}

// Does nothing when the record has no StatusID field. It does not start editing itself, so callers
// do that first.
void TBaseCommunicationsQ::SetStatus(int aStatusID)
{
    if (TField *f = FindField(QStringLiteral("StatusID")))
        f->SetAsInteger(aStatusID);
}

// One query is shared by the methods of this object and is closed on each call. Rows from an
// earlier Local() are gone after the next one, so values must be copied out before another method
// may use it.
TvqQuery *TBaseCommunicationsQ::Local()
{
    if (!LocalQ)
        LocalQ = std::make_unique<TvqQuery>();
    LocalQ->CloseUnprepare();
    return LocalQ.get();
}

// Destroys the shared query; pointers obtained from Local() are invalid afterwards, and the next
// Local() makes a new one.
void TBaseCommunicationsQ::ReleaseLocal()
{
    LocalQ.reset();
}

// Gives the ID of a status by name, in three steps: the remembered value, the Status table, then a
// new row. Only IDs above 0 count as remembered, so a failed attempt is repeated on the next call.
// A remembered ID is not checked again, so a row deleted or renamed meanwhile goes unnoticed.
int StatusOnDemand(int &aCache, const QString &aName, int aLogicalOrder, const QString &aLinkTable)
{
    if (aCache > 0)
        return aCache;
    // The search is by name alone; link table and order matter only when the row is made. With
    // duplicate names the lowest ID wins, which keeps the choice stable.
    const std::unique_ptr<TMemDataSet> found =
        ExecQRows(QStringLiteral("SELECT \"ID\" FROM \"Status\" WHERE \"Name\" = :Name ORDER BY \"ID\""),
                  {{QStringLiteral("Name"), aName}});
    if (found->Active() && !found->IsEmpty()) {
        aCache = found->Fields()[0]->AsInteger();
        return aCache;
    }
    // An order of 0 and an empty link table are stored as null. RETURNING hands back the new ID in
    // the same statement.
    const std::unique_ptr<TMemDataSet> made = ExecQRows(
        QStringLiteral("INSERT INTO \"Status\" (\"Name\", \"LogicalOrder\", \"LinkTable\") VALUES (:Name, "
                       ":LogicalOrder, :LinkTable) RETURNING \"ID\""),
        {{QStringLiteral("Name"), aName},
         {QStringLiteral("LogicalOrder"), aLogicalOrder > 0 ? QVariant(aLogicalOrder) : QVariant()},
         {QStringLiteral("LinkTable"), aLinkTable.isEmpty() ? QVariant() : QVariant(aLinkTable)}});
    // If the insert returns no row, aCache keeps its value of 0 or less, and callers must be ready
    // for that.
    if (made->Active() && !made->IsEmpty())
        aCache = made->Fields()[0]->AsInteger();
    return aCache;
}

// The mail states are made with the Communications table, where the send run and the tree look for
// them.
int TBaseCommunicationsQ::NewCommunication()
{
    return StatusOnDemand(FNewCommunication, QStringLiteral("New Communication"), 1, Table);
}

int TBaseCommunicationsQ::ReadyToSendStatus()
{
    return StatusOnDemand(FReadyToSend, QStringLiteral("Email Ready To Send"), 2, Table);
}

int TBaseCommunicationsQ::EmailViewedStatus()
{
    return StatusOnDemand(FEmailViewed, QStringLiteral("Email Viewed"), 3, Table);
}

int TBaseCommunicationsQ::LetterPrintedStatus()
{
    return StatusOnDemand(FLetterPrinted, QStringLiteral("Letter Printed"), 4, Table);
}

int TBaseCommunicationsQ::EmailSentStatus()
{
    return StatusOnDemand(FEmailSent, QStringLiteral("Email Sent"), 0, Table);
}

// Shares its name with NewCommunication(), so both find the same row although each remembers it
// separately. They differ only if the row is missing: NewCommunication() would make it with order
// 1, this one with no order.
int TBaseCommunicationsQ::NewEmailStatus()
{
    return StatusOnDemand(FEmailNew, QStringLiteral("New Communication"), 0, Table);
}

// Unlike EmailSentStatus() this never makes the row, and it accepts only one tied to
// Communications. The answer "none" is remembered as 0 too; only a query that failed to open is
// tried again.
int TBaseCommunicationsQ::EmailSentStatusID()
{
    if (!FEmailSentStatusRead) {
        const std::unique_ptr<TMemDataSet> rows =
            ExecQRows(QStringLiteral("SELECT \"ID\" FROM \"Status\" WHERE \"Name\" = 'Email Sent' AND "
                                     "\"LinkTable\" = 'Communications'"));
        if (rows->Active()) {
            FEmailSentStatusRead = true;
            FEmailSentStatusID = rows->IsEmpty() ? 0 : rows->Fields()[0]->AsInteger();
        }
    }
    return FEmailSentStatusID;
}

QStringList TBaseCommunicationsQ::PublicWebmailFragments()
{
    static const QString defaults =
        QStringLiteral("@gmail.,@googlemail.,@hotmail.,@outlook.,@live.,@msn.,@yahoo.,@aol.,@icloud.");
    QString text = defaults;
    if (DBConnected)
        if (TvqSysIni *ini = SysIni())
            text = ini->ReadString(Table, QStringLiteral("PublicWebmailDomains"), defaults, false);
    QStringList fragments;
    // Blank entries must go: every text contains the empty string, so a setting such as "@gmail.,
    // ,@aol." would otherwise make each sender look like webmail.
    for (const QString &f : text.split(u',', Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            fragments << f.trimmed();
    return fragments;
}

// The form is made at the first request and then reused. This object keeps ownership, so callers
// must not delete the pointer.
TvqEmailAddressesListForm *TBaseCommunicationsQ::EmailPickerForm()
{
    if (!FEmailPickerForm) {
        FEmailPickerForm = std::make_unique<TvqEmailAddressesListForm>();
        FEmailPickerForm->resize(650, FEmailPickerForm->height());
    }
    return FEmailPickerForm.get();
}

// ---- the dataset's events -----------------------------------------------------------------

void TBaseCommunicationsQ::AfterCreate()
{
    // The base class is set up first. The templates are read once here and kept, so later changes
    // to the resources do not reach an object that already exists.
    TvqLiveQuery::AfterCreate();
    OfficialContentTemplate = ResourceSQLByName(QStringLiteral("EmailOfficialContentTemplate"));
    PersonalContentTemplate = ResourceSQLByName(QStringLiteral("EmailPersonalContentTemplate"));
    ReplyHeadingTemplate = ResourceSQLByName(QStringLiteral("EmailReplyTemplate"));
    ForwardTemplate = ResourceSQLByName(QStringLiteral("EmailForwardTemplate"));
    // This application gets a reduced column list. HTMLContent is not in it, and OpenInBrowser()
    // reads that column with a query of its own. Field access elsewhere has to allow for
    // FindField() returning null.
    if (QCoreApplication::applicationName() == QLatin1String("BrevanBilling"))
        SetFieldsList(
            QStringLiteral(" ID, DateSent, OrganisationsID, StaffID, Title, PlainContent, WhoToList,   "
                           "EmailCCList, WhoFrom, StatusID, Outgoing, Important, Sent, DateCreated,  "
                           "Complete, FullName, LinkTable, LinkID, FileAttachments,  FileSize, "
                           "ReplyToID "));
}

// Checks the stored size before the record is opened and lets the user back out of a slow one.
// Callers get no result: after a refusal the base SetID() has not run, so they cannot assume that
// the requested record is current.
void TBaseCommunicationsQ::SetID(int aValue)
{
    if (aValue > 0 && DBObject()->FieldExists(Table, QStringLiteral("FileSize"))) {
        const std::unique_ptr<TMemDataSet> rows =
            ExecQRows(QStringLiteral("SELECT \"FileSize\" FROM \"Communications\" WHERE \"ID\" = :ID"),
                      {{QStringLiteral("ID"), aValue}});
        // A missing row, or a query that does not open, counts as size 0, so the record opens
        // without a question.
        const int size = rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsInteger() : 0;
        // Whole division sets the threshold: a size of 419999 gives 20 and opens at once, 420000
        // gives 21 and asks.
        const int seconds = size / 20000;
        if (seconds > 20 &&
            !Ask(Format(
                QStringLiteral("This is a very large message, it will be very slow to open, it is likely "
                               "to take about %d seconds. Continue?"),
                {seconds}))) {
            ShowTimedMessage(QStringLiteral("Opening slow communication cancelled"));
            return;
        }
    }
    TvqLiveQuery::SetID(aValue);
}

// Gives a new record the user's address, ID and the official template with an empty name. The base
// handler runs last and so sees the filled fields. SendReply() writes WhoFrom and PlainContent
// again after its Insert().
void TBaseCommunicationsQ::OnAfterInsert()
{
    if (TField *f = FindField(QStringLiteral("WhoFrom")))
        f->SetAsString(AuthorEmailAddress());
    if (TField *f = FindField(QStringLiteral("PlainContent")))
        f->SetAsString(FormatTemplate(OfficialContentTemplate, QString(), AuthorName()));
    if (TField *f = FindField(QStringLiteral("StaffID")))
        f->SetAsInteger(CurrentAuthorID());
    TvqLiveQuery::OnAfterInsert();
}

// Ties the rules to the fields once the dataset is open: Title may not be empty, and changes to
// the status and the organisation go to their handlers. The handlers capture this object, so they
// must not outlive it.
void TBaseCommunicationsQ::OnAfterOpen()
{
    if (TField *f = FindField(QStringLiteral("Title")))
        Constraints()->AddValidation(f, vNotEmptyStr);
    AddValidation(QStringLiteral("StatusID"), [this](TField &aField) { StatusIDChange(aField); });
    AddValidation(QStringLiteral("OrganisationsID"),
                  [this](TField &aField) { OrganisationsIDChange(aField); });
    TvqLiveQuery::OnAfterOpen();
}

// Brings the record into its stored form: trim both lists, clean them if the mail is outgoing,
// then look for a missing organisation. The base handler comes last so that it works on the final
// values.
void TBaseCommunicationsQ::OnBeforePost()
{
    TField *to = FindField(QStringLiteral("WhoToList"));
    TField *cc = FindField(QStringLiteral("EmailCCList"));
    if (to)
        to->SetAsString(TrimList(to->AsString()));
    if (cc)
        cc->SetAsString(TrimList(cc->AsString()));
    const TField *outgoing = FindField(QStringLiteral("Outgoing"));
    // Only outgoing mail is cleaned. The lists of incoming mail keep the user's own address, which
    // CleanAddressList() later relies on to see that the user was a recipient.
    if (outgoing && outgoing->AsBoolean()) {
        if (to)
            to->SetAsString(CleanAddressList(to->AsString()));
        // An empty copy list is normal and is skipped, because CleanAddressList() would complain
        // about the missing "@" on a record that is ready to send. An empty WhoToList is passed on
        // and does bring that warning.
        if (cc && !cc->AsString().isEmpty())
            cc->SetAsString(CleanAddressList(cc->AsString()));
    }
    TField *org = FindField(QStringLiteral("OrganisationsID"));
    const QString from = Text(QStringLiteral("WhoFrom"));
    // An organisation already chosen is never replaced here; only null or a value below 1 counts
    // as missing.
    if (org && (org->IsNull() || org->AsInteger() < 1) && from.contains(u'@')) {
        bool webmail = false;
        for (const QString &fragment : PublicWebmailFragments())
            webmail = webmail || from.contains(fragment, Qt::CaseInsensitive);
        if (!webmail)
            org->SetAsInteger(FindOrganisationIDFromEmail(from.mid(from.indexOf(u'@'))));
    }
    TvqLiveQuery::OnBeforePost();
}

// Ticks Complete when the status becomes viewed or sent; it never clears it for another status.
// The test for a value above 0 matters because a failed status lookup can return 0, which would
// then equal an unset status.
void TBaseCommunicationsQ::StatusIDChange(TField &aField)
{
    const int status = aField.AsInteger();
    if (status > 0 && (status == EmailViewedStatus() || status == EmailSentStatus()))
        if (TField *f = FindField(QStringLiteral("Complete")))
            f->SetAsBoolean(true);
}

// When an existing incoming message gets its first organisation, its sender is filed under that
// organisation without a question. New records and outgoing mail are left out.
void TBaseCommunicationsQ::OrganisationsIDChange(TField &aField)
{
    const TField *outgoing = FindField(QStringLiteral("Outgoing"));
    if (State() == dsInsert || (outgoing && outgoing->AsBoolean()))
        return;
    // The old value decides whether this is the first link: from null to 57 files the sender, from
    // 12 to 57 does not. New values of 10 or less are ignored.
    const QVariant old = aField.OldValue();
    if ((old.isNull() || old.toInt() < 1) && aField.AsInteger() > 10)
        AddSenderAddress(false);
}

// ---- addresses ----------------------------------------------------------------------------

QString TBaseCommunicationsQ::CleanAddressList(const QString &aList)
{
    // Takes the user's own address out of a list, then warns about malformed entries. The warnings
    // neither change the list nor stop the caller: the result is returned in any case. Besides the
    // argument, the method reads WhoFrom, WhoToList and StatusID of the current record.
    const QString own = AuthorEmailAddress();
    QString result = aList;
    // A user without an address of their own has nothing to take out.
    // Whole addresses are compared: "chase@firm.example" is not the user "ase@firm.example".
    const bool involved =
        !own.isEmpty() && (EntryAddress(Text(QStringLiteral("WhoFrom"))) == EntryAddress(own) ||
                           ListHolds(Text(QStringLiteral("WhoToList")), own));
    if (involved && ListHolds(aList, own)) {
        // Entries as the mail standard splits them: a comma inside a quoted name is no separator.
        QStringList kept;
        for (const QString &part : SplitAddressList(aList))
            if (part.contains(u'@') && EntryAddress(part) != EntryAddress(own))
                kept << part;
        result = kept.join(QStringLiteral(", "));
    }
    if ((result.contains(u'<') || result.contains(u'>')) && result.count(u'>') != result.count(u'<')) {
        Dialogs().Beep();
        Tell(Format(
            QStringLiteral("Email Address(es) supplied contains a value: \"%s\" \rwhich appears to be "
                           "poorly formatted.\rEither a \"<\" or a \">\" is missing.\rPLEASE CHECK AND "
                           "RE-TYPE."),
            {result}));
    }
    const TField *status = FindField(QStringLiteral("StatusID"));
    // A draft may still lack an address, so this is checked only when the record is ready to send.
    // An empty list counts as lacking "@". The comma merely chooses between the singular and the
    // plural wording.
    if (!result.contains(u'@') && status && !status->IsNull() && status->AsInteger() == ReadyToSendStatus()) {
        Dialogs().Beep();
        if (!result.contains(u','))
            Tell(Format(QStringLiteral("Email Address supplied: \"%s\" does not contain a \"@\" character "
                                       ".\rPLEASE CHECK AND RE-TYPE."),
                        {result}));
        else
            Tell(
                Format(QStringLiteral("Email Addresses supplied: \r\"%s\" \rDo not contain a \"@\" character "
                                      ".\rPLEASE CHECK AND RE-TYPE."),
                       {result}));
    }
    return result;
}

// Supplies the old text for replies and forwards and limits its length: up to 4998 characters pass
// whole, while a text of 6000 is cut to its first 4999 and followed by the note.
QString TBaseCommunicationsQ::QuotedContent()
{
    QString content = Text(QStringLiteral("PlainContent"));
    if (content.size() > 4998)
        return content.left(4999) + u'\r' + QStringLiteral("Content beyond this point deleted ... ");
    return content;
}

// Looks up an organisation by part of an address. The result starts as MinOrgID() and stays so
// when the stored query has no pattern, fails, finds nothing or returns null. If several rows
// match, the first one is taken, so the order in the stored query decides.
int TBaseCommunicationsQ::FindOrganisationIDFromEmail(const QString &aText)
{
    int result = MinOrgID();
    const std::optional<QString> sql =
        PatternQuery(ResourceSQLByName(QStringLiteral("FindOrganisationIDFromEmailBasic")));
    if (!sql) {
        DebugLog(QStringLiteral("The query \"FindOrganisationIDFromEmailBasic\" has no '%s' pattern"));
        return result;
    }
    // The text is bound as a value, so a quote in an address cannot end the SQL literal, and its
    // "%" and "_" match only themselves.
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(*sql, {{QStringLiteral("Pattern"), ContainsPattern(aText)}});
    if (rows->Active() && !rows->IsEmpty() && rows->FieldCount() > 0 && !rows->Fields()[0]->IsNull())
        result = rows->Fields()[0]->AsInteger();
    return result;
}

// Files the sender's address under the record's organisation unless it is known already. With aAsk
// false it shows no dialog, which lets OrganisationsIDChange() use it in the middle of a field
// change.
void TBaseCommunicationsQ::AddSenderAddress(bool aAsk)
{
    const QString from = Text(QStringLiteral("WhoFrom"));
    const std::unique_ptr<TMemDataSet> known =
        ExecQRows(QStringLiteral("SELECT \"ID\" FROM \"EmailAddresses\" WHERE \"Email\" = :Email"),
                  {{QStringLiteral("Email"), from}});
    // A lookup that failed to open also ends here: without knowing whether the address exists,
    // inserting it could make a duplicate.
    if (!known->Active() || !known->IsEmpty())
        return;
    const TField *org = FindField(QStringLiteral("OrganisationsID"));
    const std::unique_ptr<TMemDataSet> made = ExecQRows(
        QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\", \"AuthorID\") "
                       "VALUES ('Organisations', :LinkID, :Email, :AuthorID) RETURNING \"ID\""),
        {{QStringLiteral("LinkID"), org ? org->AsInteger() : 0},
         {QStringLiteral("Email"), from},
         {QStringLiteral("AuthorID"), CurrentAuthorID()}});
    const int id = made->Active() && !made->IsEmpty() ? made->Fields()[0]->AsInteger() : 0;
    if (aAsk && id > 0 &&
        Ask(Format(QStringLiteral("\"%s\" email added to the database ... Edit this now?"), {from})))
        if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("EmailAddresses")))
            bo->SetID(id);
}

void TBaseCommunicationsQ::Add_Sender_Email_Address_to_this_Organisation()
{
    AddSenderAddress(true);
}

// Stores all recipients of the message as a single EmailAddresses row, with the whole list in
// Email and the group's name in Memo. It needs an organisation, a confirmation and a name; leaving
// at any of these points writes nothing.
void TBaseCommunicationsQ::SaveEmailAddresses(QObject *)
{
    const TField *org = FindField(QStringLiteral("OrganisationsID"));
    const int orgID = org ? org->AsInteger() : 0;
    if (orgID <= 0) {
        Tell(QStringLiteral("Please link this email to one Organisation before saving emails"));
        return;
    }
    // The name is wanted only for the question below; if it cannot be read, the question shows
    // empty quotes and the save can still go on.
    const std::unique_ptr<TMemDataSet> names =
        ExecQRows(QStringLiteral("SELECT \"FullName\" FROM \"Organisations\" WHERE \"ID\" = :ID"),
                  {{QStringLiteral("ID"), orgID}});
    const QString name = names->Active() && !names->IsEmpty() ? names->Fields()[0]->AsString() : QString();
    if (!Ask(
            Format(QStringLiteral("Save email addresses used on this email to the email database, associated "
                                  "with \"%s\"?"),
                   {name})))
        return;
    const std::optional<QString> group = Dialogs().GetStringInputOrCancel(
        QStringLiteral("Please enter a NAME / DESCRIPTION for this email group"),
        QStringLiteral("SAVE EMAIL ADDRESSES"));
    // No value means the input was cancelled. An empty name is not tested for.
    if (!group)
        return;
    const QString to = Text(QStringLiteral("WhoToList"));
    // The separator is added only after a filled WhoToList, so a message with copies alone does
    // not start with a comma.
    const QString addresses =
        (to.isEmpty() ? QString() : to + QStringLiteral(", ")) + Text(QStringLiteral("EmailCCList"));
    const std::unique_ptr<TMemDataSet> made = ExecQRows(
        QStringLiteral(
            "INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\", \"Memo\", \"AuthorID\") "
            "VALUES ('Organisations', :LinkID, :Email, :Memo, :AuthorID) RETURNING \"ID\""),
        {{QStringLiteral("LinkID"), orgID},
         {QStringLiteral("Email"), addresses},
         {QStringLiteral("Memo"), *group},
         {QStringLiteral("AuthorID"), CurrentAuthorID()}});
    const int id = made->Active() && !made->IsEmpty() ? made->Fields()[0]->AsInteger() : 0;
    if (id > 0 && Ask(QStringLiteral("Done: Edit these EmailAddress records now? ")))
        if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("EmailAddresses")))
            bo->SetID(id);
}

// Shows the picker and spreads the chosen entries over both lists. The caller must have loaded the
// picker and put the record into editing.
void TBaseCommunicationsQ::PickAddressesIntoLists()
{
    TvqEmailAddressesListForm *picker = EmailPickerForm();
    if (!picker->ShowModal())
        return;
    TField *to = FindField(QStringLiteral("WhoToList"));
    TField *cc = FindField(QStringLiteral("EmailCCList"));
    if (!to || !cc)
        return;
    for (const QString &entry : picker->SelectedEmails()) {
        if (!entry.contains(u'@'))
            continue;
        // The first pick fills an empty WhoToList, and the rest go to the copy list. With both
        // empty, picks a, b and c (full addresses) give To "a" and CC "b, c"; with To already
        // filled, all three become copies.
        if (to->AsString().trimmed().isEmpty())
            to->SetAsString(entry);
        else if (cc->AsString().trimmed().isEmpty())
            cc->SetAsString(entry);
        else
            cc->SetAsString(cc->AsString() + QStringLiteral(", ") + entry);
    }
    // Cleaning waits until all picks are in, since the picker may have offered the user's own
    // address.
    to->SetAsString(CleanAddressList(to->AsString()));
    cc->SetAsString(CleanAddressList(cc->AsString()));
}

void TBaseCommunicationsQ::AddEmailAddresses(QObject *)
{
    if (!Active())
        return;
    // Ending the edit can leave another record current, so the ID is noted beforehand and the
    // record fetched again. Without this the picked addresses could land in a different message.
    const int id = ID();
    StopEditing();
    if (ID() != id)
        SetID(id);
    StartEditing();
    EmailPickerForm()->LoadAllEmails();
    PickAddressesIntoLists();
}

void TBaseCommunicationsQ::AddLinkedEmailAddresses(QObject *)
{
    if (!Active())
        return;
    // The same return to the noted record as in AddEmailAddresses(), needed before WhoToList is
    // read below.
    const int id = ID();
    StopEditing();
    if (ID() != id)
        SetID(id);
    StartEditing();
    const QString to = Text(QStringLiteral("WhoToList"));
    // The linked addresses are searched from the recipients, so an empty list gives nothing to
    // start from. The record stays in editing after this message.
    if (to.trimmed().isEmpty()) {
        Tell(QStringLiteral(
            "No email address added in the \"WhoToList\", cannot generate list of linked emails"));
        return;
    }
    EmailPickerForm()->LoadLinkedEmails(to);
    PickAddressesIntoLists();
}

// ---- sending ------------------------------------------------------------------------------

void TBaseCommunicationsQ::SendEmailLater(QObject *)
{
    // Ending the edit first runs the posting rules, so the test below sees the addresses as they
    // were trimmed and cleaned, not as typed.
    StopEditing();
    if (!Text(QStringLiteral("WhoToList")).contains(u'@') ||
        !Text(QStringLiteral("WhoFrom")).contains(u'@')) {
        ShowTimedMessage(
            QStringLiteral("\"WhoToList\" or \"WhoFrom\" field do not contain a valid email address, "
                           "please reformat"),
            3000);
        return;
    }
    StartEditing();
    // Sent has to be read before it is cleared below; it is what tells a repeat from a first send
    // and adds " (resending)" to the title.
    if (TField *sent = FindField(QStringLiteral("Sent")); sent && sent->AsBoolean())
        if (TField *title = FindField(QStringLiteral("Title")))
            title->SetAsString(title->AsString() + QStringLiteral(" (resending)"));
    SetStatus(ReadyToSendStatus());
    if (TField *f = FindField(QStringLiteral("Outgoing")))
        f->SetAsBoolean(true);
    if (TField *f = FindField(QStringLiteral("Sent")))
        f->SetAsBoolean(false);
    // Asked to send it (again): the mark of an earlier send no longer holds it back.
    if (TField *f = FindField(QStringLiteral("MessageID")))
        f->Clear();
    ShowTimedMessage(Format(
        QStringLiteral("This message will be emailed to: %s. Next time the server runs"),
        {Text(QStringLiteral("WhoToList")) + QStringLiteral(", ") + Text(QStringLiteral("EmailCCList"))}));
}

void TBaseCommunicationsQ::SendAllEmailsNow(QObject *)
{
    if (!Ask(QStringLiteral("Send pending emails now, including the current record?")))
        return;
    // Only a current record that is still new is made ready. A record being inserted counts as new
    // whatever its status; a saved one must have the New Communication status. Other records keep
    // their status, but their pending edits are posted as well.
    if (Active() && (State() == dsInsert || !IsEmpty())) {
        const TField *status = FindField(QStringLiteral("StatusID"));
        const bool isNew =
            State() == dsInsert || (status && !status->IsNull() && status->AsInteger() == NewCommunication());
        if (isNew) {
            StartEditing();
            SetStatus(ReadyToSendStatus());
        }
        // The post has to come before the send run, otherwise the new status would exist only in
        // this dataset's edit buffer.
        StopEditing();
    }
    TvqEmailFunction::Global()->SendSystemEmails(ApplicationMainForm());
    ShowTimedMessage(QStringLiteral("Done"));
    TvqDBLog::LogActivity(aatActions, QStringLiteral("Send Emails Now"), Table, -1, 1);
}

// Queues an email with one INSERT and leaves the open dataset alone. The posting rules do not run,
// so the caller must pass finished address lists. Returns the new ID, or -1 when the status is
// missing or no row comes back.
int TBaseCommunicationsQ::CreateEmail(const QString &aTitle, const QString &aEmailContent, int aLinkID,
                                      int aOrganisationsID, const QString &aLinkTable, const QString &aToList,
                                      const QString &aFromEmail, const QString &aFileNames)
{
    // Unlike ReadyToSendStatus() this does not make a missing status; it tells the user which
    // records to add.
    const std::unique_ptr<TMemDataSet> status = ExecQRows(QStringLiteral(
        "SELECT \"ID\" FROM \"Status\" WHERE \"Name\" = 'Email Ready To Send' ORDER BY \"ID\""));
    if (!status->Active() || status->IsEmpty()) {
        Tell(QStringLiteral(
            "Automated internal email call failed because the \"Status\" system table does notyet "
            "include fields required to set the \"Status\" of email communications.\rPlease add: "
            "\"Email Ready To Send\" and \"Email Sent\" records to the \"Status system table"));
        return -1;
    }
    const bool files = !aFileNames.trimmed().isEmpty();
    // No organisation is stored as none: the column refers to Organisations.
    TEngineParams params{
        {QStringLiteral("OrganisationsID"), aOrganisationsID > 0 ? QVariant(aOrganisationsID) : QVariant()},
        {QStringLiteral("DateSent"), QDateTime::currentDateTime()},
        {QStringLiteral("Title"), QStringLiteral("AUTO-EMAIL ") + aTitle},
        {QStringLiteral("PlainContent"), aEmailContent},
        {QStringLiteral("WhoToList"), aToList},
        {QStringLiteral("WhoFrom"), aFromEmail},
        {QStringLiteral("StaffID"), CurrentAuthorID()},
        {QStringLiteral("StatusID"), status->Fields()[0]->AsInteger()},
        {QStringLiteral("LinkID"), aLinkID},
        {QStringLiteral("LinkTable"), aLinkTable}};
    // The parameter is added only together with its column and placeholder in the statement below.
    // The quotes keep a single file name with a comma in it as one entry when FileAttachments is
    // read as comma text.
    if (files)
        params.insert(QStringLiteral("FileAttachments"), u'"' + aFileNames + u'"');
    const std::unique_ptr<TMemDataSet> made = ExecQRows(
        QStringLiteral(
            "INSERT INTO \"Communications\" (\"OrganisationsID\", \"DateSent\", \"Title\", "
            "\"PlainContent\", \"WhoToList\", \"WhoFrom\", \"StaffID\", \"StatusID\", \"Outgoing\", "
            "\"Sent\", \"LinkID\", \"LinkTable\"%1) VALUES (:OrganisationsID, :DateSent, :Title, "
            ":PlainContent, :WhoToList, :WhoFrom, :StaffID, :StatusID, TRUE, FALSE, :LinkID, :LinkTable%2) "
            "RETURNING \"ID\"")
            .arg(files ? QStringLiteral(", \"FileAttachments\"") : QString(),
                 files ? QStringLiteral(", :FileAttachments") : QString()),
        params);
    return made->Active() && !made->IsEmpty() ? made->Fields()[0]->AsInteger() : -1;
}

// ---- replies and forwards -----------------------------------------------------------------

void TBaseCommunicationsQ::ForwardEmail(QObject *)
{
    if (!Ask(QStringLiteral("Forward email? Please pick who to send it to ...")))
        return;
    if (!Active() || IsEmpty())
        return;
    // The original is marked as sent and complete, and the StopEditing() further down stores that
    // before the new row is made. A record that already has the status is not touched.
    const TField *status = FindField(QStringLiteral("StatusID"));
    if (!status || status->AsInteger() != EmailSentStatus()) {
        StartEditing();
        SetStatus(EmailSentStatus());
        if (TField *f = FindField(QStringLiteral("Complete")))
            f->SetAsBoolean(true);
    }
    TvqBusinessObject *orgs = BusinessObjectByName(QStringLiteral("Organisations"));
    // Without an organisation the ID is -1, the contact query finds no row, and the forward starts
    // with no name and no recipient.
    const int orgID = orgs ? orgs->PickID() : -1;
    QString contactName, contactEmail;
    const std::unique_ptr<TMemDataSet> contact = ExecQRows(
        QStringLiteral(
            " SELECT P.FullName, COALESCE(E.Email, '')  FROM People P  LEFT JOIN EmailAddresses E ON "
            "(E.LinkID = P.ID and E.LinkTable = 'People')  WHERE P.ID = (SELECT MainContactID FROM "
            "Organisations WHERE ID = :ID) "),
        {{QStringLiteral("ID"), orgID}});
    if (contact->Active() && !contact->IsEmpty()) {
        contactName = contact->Fields()[0]->AsString();
        contactEmail = contact->Fields()[1]->AsString();
    }
    StopEditing();
    // The body must be put together while the original is still the current record; after SetID()
    // below, QuotedContent() would read the forward instead.
    const QString body =
        FormatTemplate(OfficialContentTemplate, contactName, AuthorName()) + ForwardTemplate +
        Format(QStringLiteral("(Originally sent by: %s)\n\r"), {AuthorEmailAddress()}) + QuotedContent();
    TvqQuery *q = Local();
    q->SetSQL(QStringLiteral(
        "INSERT INTO \"Communications\" (\"StatusID\", \"Outgoing\", \"Sent\", \"OrganisationsID\", "
        "\"Title\", "
        "\"StaffID\", \"WhoFrom\", \"WhoToList\", \"LinkID\", \"LinkTable\", \"FileAttachments\", "
        "\"PlainContent\") "
        "VALUES (:StatusID, TRUE, FALSE, :OrganisationsID, :Title, :StaffID, :WhoFrom, :WhoToList, :LinkID, "
        ":LinkTable, :FileAttachments, :PlainContent) RETURNING \"ID\""));
    // The forward starts as a new communication, not as ready to send, which leaves time to choose
    // recipients. SendAllEmailsNow() makes it ready if it is the current record then.
    q->ParamByName(QStringLiteral("StatusID"))->SetAsInteger(NewEmailStatus());
    q->ParamByName(QStringLiteral("OrganisationsID"))->SetValue(orgID > 0 ? QVariant(orgID) : QVariant());
    q->ParamByName(QStringLiteral("Title"))
        ->SetAsString(QStringLiteral("FWD: ") + Text(QStringLiteral("Title")));
    q->ParamByName(QStringLiteral("StaffID"))->SetAsInteger(CurrentAuthorID());
    q->ParamByName(QStringLiteral("WhoFrom"))->SetAsString(AuthorEmailAddress());
    q->ParamByName(QStringLiteral("WhoToList"))->SetAsString(contactEmail);
    const TField *linkID = FindField(QStringLiteral("LinkID"));
    // The raw value is passed on so that a null link stays null; AsInteger() would lose that
    // difference.
    q->ParamByName(QStringLiteral("LinkID"))->SetValue(linkID ? linkID->Value() : QVariant());
    q->ParamByName(QStringLiteral("LinkTable"))
        ->SetValue(FindField(QStringLiteral("LinkTable")) ? FindField(QStringLiteral("LinkTable"))->Value()
                                                          : QVariant());
    q->ParamByName(QStringLiteral("FileAttachments"))->SetAsMemo(Text(QStringLiteral("FileAttachments")));
    q->ParamByName(QStringLiteral("PlainContent"))->SetAsMemo(body);
    // The INSERT is opened like a query because RETURNING delivers the new ID as a row.
    q->Open();
    const int id = q->IsEmpty() ? 0 : q->Fields()[0]->AsInteger();
    q->CloseUnprepare();
    if (id <= 0)
        return;
    SetID(id);
    Tell(QStringLiteral(
        "Remember to pick some email addresses for this email. It will be sent automatically the "
        "next time you \"Send waiting emails now\""));
}

// Marks the current message as answered, posts it and builds the reply as a new record in the same
// dataset. The reply ends up saved and open for editing.
void TBaseCommunicationsQ::SendReply(QObject *)
{
    if (!Active() || IsEmpty())
        return;
    StartEditing();
    // Everything needed from the answered message is copied now, because after Insert() the same
    // fields belong to the reply.
    const int answeredID = ID();
    const QString to = CleanAddressList(Text(QStringLiteral("WhoFrom")));
    // The reply goes to all: the old recipients and copies become the new copies, without the
    // user. If Bob wrote to Ann and Carl with a copy to Dora, Ann's reply goes to Bob with copies
    // to Carl and Dora.
    const QString cc = CleanAddressList(Text(QStringLiteral("WhoToList")) + QStringLiteral(", ") +
                                        Text(QStringLiteral("EmailCCList")));
    const QString title = Text(QStringLiteral("Title"));
    const TField *orgField = FindField(QStringLiteral("OrganisationsID"));
    const int orgID = orgField ? orgField->AsInteger() : 0;
    const TField *linkTableField = FindField(QStringLiteral("LinkTable"));
    const TField *linkIDField = FindField(QStringLiteral("LinkID"));
    const QString linkTable = linkTableField ? linkTableField->AsString() : QString();
    const int linkID = linkIDField ? linkIDField->AsInteger() : 0;
    const QString quoted = QuotedContent();

    SetStatus(EmailSentStatusID());
    if (TField *f = FindField(QStringLiteral("Complete")))
        f->SetAsBoolean(true);
    Post();
    Insert();

    QString body = OfficialContentTemplate;
    if (orgID >= 1) {
        const std::unique_ptr<TMemDataSet> type = ExecQRows(
            QStringLiteral("SELECT T.\"Name\" FROM \"Organisations\" O JOIN \"Types\" T ON T.\"ID\" = "
                           "O.\"OrganisationsTypeID\" WHERE O.\"ID\" = :ID"),
            {{QStringLiteral("ID"), orgID}});
        const QString typeName =
            type->Active() && !type->IsEmpty() ? type->Fields()[0]->AsString() : QString();
        // Organisation types with "Social" or "Friend" in their name, in exactly this case, get
        // the personal template. If that template is blank, the official one is used after all.
        if (typeName.contains(QLatin1String("Social")) || typeName.contains(QLatin1String("Friend")))
            body = PersonalContentTemplate;
        if (body.trimmed().isEmpty())
            body = OfficialContentTemplate;
    }
    if (TField *f = FindField(QStringLiteral("ReplyToID")))
        f->SetAsInteger(answeredID);
    // The link is copied only when it points to a record, so a reply to an unlinked message does
    // not get a link ID of 0.
    if (linkID >= 1) {
        if (TField *f = FindField(QStringLiteral("LinkID")))
            f->SetAsInteger(linkID);
        if (TField *f = FindField(QStringLiteral("LinkTable")))
            f->SetAsString(linkTable);
    }
    SetStatus(ReplyMadeStatusID);
    if (TField *f = FindField(QStringLiteral("Outgoing")))
        f->SetAsBoolean(true);
    if (TField *f = FindField(QStringLiteral("Sent")))
        f->SetAsBoolean(false);
    if (TField *f = FindField(QStringLiteral("Title")))
        f->SetAsString(QStringLiteral("RE: ") + title);
    if (TField *f = FindField(QStringLiteral("PlainContent")))
        f->SetAsString(FormatTemplate(body, QString(), AuthorName()) + ReplyHeadingTemplate + quoted);
    if (TField *f = FindField(QStringLiteral("WhoFrom")))
        f->SetAsString(AuthorEmailAddress());
    if (TField *f = FindField(QStringLiteral("WhoToList")))
        f->SetAsString(to);
    if (TField *f = FindField(QStringLiteral("EmailCCList")))
        f->SetAsString(cc);
    // Posting comes first so that the reply has an ID; SetID() then loads the stored record by it.
    Post();
    const int replyID = ID();
    SetID(replyID);
    StartEditing();
    // The first Post() ran before the organisation was set, so OnBeforePost() may have filled in
    // one derived from the user's own address. The answered message's organisation replaces it
    // here; this last change is still unposted when the method ends.
    if (orgID >= 1)
        if (TField *f = FindField(QStringLiteral("OrganisationsID")))
            f->SetAsInteger(orgID);
}

// ---- reading and printing -----------------------------------------------------------------

void TBaseCommunicationsQ::MarkAsRead(QObject *)
{
    // Sets the viewed status and Complete but does not post; the change is stored when the record
    // is next posted. The message adds a hint when no organisation is set.
    if (!Active() || IsEmpty())
        return;
    StartEditing();
    SetStatus(EmailViewedStatus());
    if (TField *f = FindField(QStringLiteral("Complete")))
        f->SetAsBoolean(true);
    const TField *org = FindField(QStringLiteral("OrganisationsID"));
    const QString title = Text(QStringLiteral("Title")), from = Text(QStringLiteral("WhoFrom"));
    if (!org || org->AsInteger() <= 0)
        ShowTimedMessage(
            Format(QStringLiteral("%s from %s:  marked as read, NOTE: this communication has no "
                                  "\"Organisation\" set so it may be hard to locate in the future.  "),
                   {title, from}));
    else
        ShowTimedMessage(Format(QStringLiteral("%s from %s:  marked as read"), {title, from}));
}

// Writes the HTML part of the current message to a temporary file and opens that after a
// confirmation. Exceptions from any step are shown as a message and do not reach the caller.
void TBaseCommunicationsQ::OpenInBrowser(QObject *)
{
    try {
        TvqQuery *q = Local();
        q->SetSQL(QStringLiteral("SELECT \"HTMLContent\" FROM \"Communications\" WHERE \"ID\" = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetAsInteger(ID());
        q->Open();
        if (q->IsEmpty()) {
            ShowTimedMessage(
                QStringLiteral("Unable to find \"HTMLContent / Web-version\" of this email, sorry"));
        } else {
            // The text is copied before the query is closed, since the field's row is gone
            // afterwards. Up to 4 characters count as no content.
            const QString html = q->Fields()[0]->AsString();
            q->CloseUnprepare();
            if (html.size() <= 4) {
                Tell(QStringLiteral("No content present to show in browser, sorry."));
            } else if (Ask(QStringLiteral(
                           "Open the HTML portion of this email in a Browser so you can navigate to "
                           "links safely?"))) {
                // This status is set before the file is written. If writing fails it remains,
                // while after a successful opening MarkAsRead() replaces it with the viewed
                // status.
                StartEditing();
                SetStatus(OpenedInBrowserStatusID);
                if (TField *f = FindField(QStringLiteral("Complete")))
                    f->SetAsBoolean(true);
                // A private file of this run: mail from outside is nobody else's to read, and the
                // program folder is not ours to write.
                auto *file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/ViewEmail-XXXXXX.html"),
                                                QCoreApplication::instance());
                if (!file->open()) {
                    const QString error = file->errorString();
                    // The file object belongs to the application, so without this delete a failed
                    // one would stay until the program ends. The error text is taken out first
                    // because it comes from the object.
                    delete file;
                    throw Exception(error);
                }
                file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                file->write(html.toUtf8());
                // Closing writes out buffered data, so the browser finds the complete page. The
                // temporary file itself remains, and its name stays valid.
                file->close();
                // The browser may read the file after this method has returned. A QTemporaryFile
                // removes its file when destroyed, so it must not be a local object; as a child of
                // the application it lasts until the program ends.
                TvqFrameworkFunctions::OpenFile(file->fileName());
                MarkAsRead();
            }
        }
    } catch (const std::exception &e) {
        Tell(QStringLiteral("Sorry, file has failed to save or load\rTechnical Error Message: \r") +
             ExceptionMessage(e));
    }
    // Stands after the try block so that the query is freed on the failure path as well.
    ReleaseLocal();
}

void TBaseCommunicationsQ::View_Web_Version_Of_This_Email()
{
    OpenInBrowser();
}

// Printing comes first: if Print() throws, the record is not marked. Its result is not checked
// otherwise, and the status and Sent flag are left in editing, not posted.
void TBaseCommunicationsQ::PrintLetter(QObject *)
{
    Print(QStringLiteral("Print Letter"), ID());
    StartEditing();
    SetStatus(LetterPrintedStatus());
    if (TField *f = FindField(QStringLiteral("Sent")))
        f->SetAsBoolean(true);
}

void TBaseCommunicationsQ::AddAttachedEventInvitationToDiary(QObject *)
{
    TStringList files;
    // Reading the attachments as comma text keeps a quoted file name with a comma in it as one
    // entry.
    files.SetCommaText(Text(QStringLiteral("FileAttachments")));
    for (int i = 0; i < files.Count(); ++i) {
        const QString file = files[i];
        // The name is compared in upper case and ".ICS" may stand anywhere in it, so "invite.ics"
        // and "Invite.ICS" are both loaded into the diary.
        if (file.toUpper().contains(QLatin1String(".ICS")))
            DBObject()->InsertExternalCalendarEventToDatabase(file, false);
        else
            Tell(QStringLiteral(
                "\"Calendar\" file with filename \".ics\" not found, cannot load event invitation to "
                "diary"));
    }
}
