/*
 * Queues outgoing e-mails as rows of the Communications table, saves reports as PDF files noted in
 * FileNotes, and does smaller jobs such as listing double bookings. For an automated e-mail the
 * recipients are picked first, then the PDF is made, then the body is read from Resources, and the
 * longer CreateAutomatedEmail inserts the row; the other e-mail methods end in that same insert.
 * PickEmailsForOrganisation leaves in FNoAddressesFor why it found no recipient, and the caller
 * has to read it before the next pick. The queueing methods return the new row's ID, or 0 when
 * nothing was queued.
 */
#include "app/uHDDataFunctions.h"

#include "controls/uComboBoxes.h"
#include "controls/uInputDialogs.h"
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
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "views/uDataviewers.h"
#include "views/uReports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Without a dialogs object the message is dropped, so callers also report a failure through their
// return value.
void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(aMessage);
}

// The caller's name as a file name of the folder, without its ".pdf": no way out of the folder.
QString SafePDFBase(QString aName)
{
    // The separators go before the dots, because removing one can bring two dots together: "a./.b"
    // becomes "a..b" and then "ab".
    aName.remove(u'/').remove(u'\\').remove(QStringLiteral(".."));
    // Trimmed before the test, so that "Spec.PDF " is still seen to end in the extension.
    aName = aName.trimmed();
    if (aName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        aName.chop(4);
    // Trimmed again, since "Spec .pdf" leaves a blank at its end once the extension is cut.
    return aName.trimmed();
}

} // namespace

THDDataFunctions::THDDataFunctions(QObject *aOwner) : TvqDataFunctions(aOwner) {}

THDDataFunctions::~THDDataFunctions() = default;

QString THDDataFunctions::EmailSetting(const QString &aKey)
{
    return SysIni()->ReadString(QStringLiteral("HDEmails"), aKey, QString(), false);
}

void THDDataFunctions::DateInRange(TField &aField)
{
    DateInSensibleRange(aField);
}

void THDDataFunctions::CheckForDoubleBooking(int aStaffID, const QDateTime &aStartDate,
                                             const QDateTime &aEndDate)
{
    // The query text is read from the resource once and kept; while it is blank, each call looks
    // for it again.
    if (FCheckDoubleBooking.trimmed().isEmpty())
        if (TvqResource *res = ResourceByName(QStringLiteral("CheckForDoubleBooking")))
            FCheckDoubleBooking = res->SQLStr;
    // Zero or less names no member of staff, so no list is shown.
    if (aStaffID <= 0)
        return;
    // The window is made at the first use and kept for later calls, with the main form as its
    // owner.
    if (!FItemsListForm) {
        FItemsListForm = new TvqDataviewerForm(ApplicationMainForm());
        FItemsListForm->setWindowFlag(Qt::WindowStaysOnTopHint);
        FItemsListForm->SetTitle(QStringLiteral("Data Listing Form"));
    }
    FItemsListForm->SetTitle(QStringLiteral("Possible double bookings in that time-range"));
    // The values go in by position, so the resource's SQL has to take the staff ID, the start and
    // the end in that order.
    FItemsListForm->Execute(FCheckDoubleBooking, {aStaffID, aStartDate, aEndDate});
    FItemsListForm->ShowModal();
}

// Sets one address in aTo and the others, joined by commas, in aCC. Both are cleared first, so a
// caller finds them empty when there is no address or none was ticked.
void THDDataFunctions::PickEmailsForOrganisation(int aOrganisationsID, QString &aTo, QString &aCC)
{
    aTo.clear();
    aCC.clear();
    if (!FPickEmailsForm)
        FPickEmailsForm =
            new TvqSearchableCheckListForm(ApplicationMainForm(), QStringLiteral("PickEmailsForm"), true);
    // A variable of its own, because the line that sets FNoAddressesFor uses the value it holds
    // after the lookup.
    int organisation = aOrganisationsID;
    const std::optional<QStringList> found = EmailsForOrganisation(organisation);
    // Zero or more means that no address was found, -1 that there were some to offer. The lower
    // limit of 0 keeps a negative ID from being read as -1: ID 37 without addresses leaves 37, ID
    // -5 leaves 0.
    FNoAddressesFor = !found || found->isEmpty() ? std::max(organisation, 0) : -1;
    if (!found || found->isEmpty())
        return;
    QStringList list = *found;
    // A single address is taken without asking.
    if (list.size() == 1) {
        aTo = list.first();
        return;
    }
    // CommaText quotes an entry that holds blanks, so a name with its address stays one entry in
    // the list.
    TStringList offered;
    offered.AddStrings(list);
    FPickEmailsForm->SetCommaText(offered.CommaText());
    FPickEmailsForm->ShowModal();
    // The ticked entries as a list: an entry holds blanks, so its joined text cannot be split again.
    list = FPickEmailsForm->SearchListItems();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list[i].size() <= 4 || !list[i].contains(u'@'))
            list.removeAt(i);
    // Nothing usable was ticked: both results stay empty while FNoAddressesFor is -1, which tells
    // the caller that addresses did exist.
    if (list.isEmpty())
        return;
    // The first entry becomes the recipient and the rest are copied in: of three ticked, the
    // second and third go to aCC.
    aTo = list.takeFirst();
    aCC = list.join(QStringLiteral(", "));
}

// Returns the path of the file written, or an empty string after any failure it handles, so
// callers test the result before they attach it.
QString THDDataFunctions::SavePDF(const QString &aTableName, const QString &aReportName,
                                  const QString &aReportFileName, int aID)
{
    // Without a name of the caller's the record's ID names the file: one name for every record would
    // have each record's file overwrite the last one, which a queued mail may still be waiting to send.
    const QString base = SafePDFBase(aReportFileName.isEmpty()
                                         ? Format(QStringLiteral("%s_%s_%d"), {aTableName, aReportName, aID})
                                         : aReportFileName);
    TvqReportsList *list = ReportsList();
    // The file name is appended to this directly below, so the path has to end with a separator.
    const QString folder = list->PDFPath(aTableName, true);
    if (!QDir().mkpath(folder)) {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->Beep();
        Tell(Format(QStringLiteral("Unable to create folder / directory \"%s\", please create this folder "
                                   "manually and try again"),
                    {folder}));
        return QString();
    }
    TvqReport *report = list->ReportByName(aReportName);
    // The base can be empty although the caller gave a name: ".pdf" or ".." leaves nothing after
    // the clean-up.
    if (!report || base.isEmpty()) {
        Tell(Format(QStringLiteral("No report \"%s\" to save as PDF."), {aReportName}));
        return QString();
    }
    // The report comes from the list and may have served another record, so both values are set
    // before it runs.
    report->VariableID = aID;
    report->LinkTable = aTableName;
    QString saved;
    try {
        // The preview shows the file when the window has one (a test's program has none).
        // Never over an earlier file: each document written for a record is a file of its own, so a
        // mail keeps the file it was queued with.
        saved = report->ExecutePDF(
            TvqFrameworkFunctions::EnsureFileNameUnique(folder + base, QStringLiteral(".pdf")),
            list->ReportPreview != nullptr);
    } catch (const std::exception &e) {
        Tell(ExceptionMessage(e));
        return QString();
    }
    // A name alone is not enough: the file has to be on disk before a note of it is written.
    if (saved.isEmpty() || !QFileInfo::exists(saved))
        return QString();
    // The report's own record of the name is what goes into the note and back to the caller.
    saved = report->SaveFileName;

    TvqQuery *q = DBObject()->ExecQ();
    // Closes the query on each way out, also when the insert throws.
    const auto release = qScopeGuard([q] { q->CloseUnprepare(); });
    q->CloseUnprepare();
    q->SetSQL(QStringLiteral(" INSERT INTO FileNotes (LinkTable, LinkID, DateDone, FileName, Memo, AuthorID) "
                             " VALUES (:LinkTable, :LinkID, :DateDone, :FileName, :Memo, :AuthorID) "));
    q->ParamByName(QStringLiteral("LinkTable"))->SetAsString(aTableName);
    q->ParamByName(QStringLiteral("LinkID"))->SetAsInteger(aID);
    // Midnight of today: the note carries the day, not the hour.
    q->ParamByName(QStringLiteral("DateDone"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    q->ParamByName(QStringLiteral("FileName"))->SetAsString(saved);
    q->ParamByName(QStringLiteral("Memo"))
        ->SetAsString(Format(QStringLiteral("Auto generated PDF from report \"%s\", linked record-ID %d."),
                             {aReportName, aID}));
    q->ParamByName(QStringLiteral("AuthorID"))->SetAsInteger(CurrentAuthorID());
    q->ExecSQL();
    ShowTimedMessage(Format(
        QStringLiteral("PDF Saved to %s and record added in the \"File Notes\" link-table."), {saved}));
    return saved;
}

void THDDataFunctions::OfferToAddEmailAddress(int aOrganisationsID)
{
    // PickEmailsForOrganisation gives 0 when there is no organisation to name, and then there is
    // no record to offer.
    if (aOrganisationsID <= 0)
        return;
    const TEngineResult row = DBObject()->Connection()->Query(
        QStringLiteral("SELECT \"FullName\" FROM \"Organisations\" WHERE \"ID\" = :ID"),
        {{QStringLiteral("ID"), aOrganisationsID}});
    // The ID may belong to no record; the question needs the name, so it is not asked.
    if (row.Rows.isEmpty())
        return;
    // The organisation's own record is where its addresses are added.
    if (GlobalDialogs() &&
        GlobalDialogs()->SimpleCheck(Format(QStringLiteral("Open \"%s\" to add an e-mail address now?"),
                                            {row.Rows.first().value(0).toString()})))
        ShowBusinessObjectRecord(QStringLiteral("Organisations"), aOrganisationsID);
}

int THDDataFunctions::CreateAutomatedEmail(int aOrganisationsID, int aRecordID, const QString &aTableName,
                                           const QString &aReportName, const QString &aResourceName, int aOID)
{
    // The recipients first: without one nothing is made (no PDF, no file note), and the user is told
    // where to add one.
    QString to, cc;
    PickEmailsForOrganisation(aOrganisationsID, to, cc);
    // Two cases end here. With no address on record, FNoAddressesFor is 0 or more and the user is
    // offered the organisation. With -1 the picker closed without a usable choice, and the longer
    // overload is called just for its message: it refuses the address before it uses the blank
    // title and body.
    if (!to.contains(u'@')) {
        if (FNoAddressesFor >= 0)
            OfferToAddEmailAddress(FNoAddressesFor);
        else
            CreateAutomatedEmail(aOrganisationsID, to, cc, QString(), QString(), aTableName, QString(),
                                 aRecordID);
        return 0;
    }
    // The record's ID is part of the name, so the files of different records can be told apart.
    const QString file = SavePDF(aTableName, aReportName,
                                 Format(QStringLiteral("HD %s %d"), {aReportName, aRecordID}), aRecordID);
    // The body says a file is attached: without one there is nothing to send.
    if (file.isEmpty()) {
        Tell(QStringLiteral("No PDF file was made, so no e-mail has been queued."));
        return 0;
    }
    QString body;
    {
        const auto release = qScopeGuard([this] { Q->CloseUnprepare(); });
        // The named resource is tried first, then one called after the table, such as
        // "SalesInvoicesEmailStatement" for SalesInvoices. The first text that is not blank wins;
        // if neither has one, the body stays empty and the insert below supplies a standard text.
        for (const QString &name : {aResourceName, aTableName + QStringLiteral("EmailStatement")}) {
            if (name.trimmed().isEmpty())
                continue;
            // The query is used again in the second round, so it is closed before its SQL is
            // replaced.
            Q->CloseUnprepare();
            Q->SetSQL(QStringLiteral(" SELECT SQLStr FROM Resources WHERE Name = :Name "));
            Q->ParamByName(QStringLiteral("Name"))->SetAsString(name);
            Q->Open();
            body = Q->IsEmpty() ? QString() : Q->Fields()[0]->AsString();
            if (!body.trimmed().isEmpty())
                break;
        }
    }
    // A nonzero aOID replaces the record's ID in the title only: record 12 with aOID 7 is titled
    // ID7 but stays linked to 12.
    const QString title = Format(QStringLiteral("Marrick Trading automated email: %s ID%d"),
                                 {aReportName, aOID != 0 ? aOID : aRecordID});
    return CreateAutomatedEmail(aOrganisationsID, to, cc, title, body, aTableName, file, aRecordID);
}

int THDDataFunctions::CreateAutomatedEmail(int aOrganisationsID, const QString &aToAddresses,
                                           const QString &aCCList, const QString &aTitle,
                                           const QString &aEmailContent, const QString &aTableName,
                                           const QString &aFileNames, int aID)
{
    // The one test made of the address here is for an "@", which also stops the empty text left by
    // a cancelled pick.
    if (!aToAddresses.contains(u'@')) {
        Tell(QStringLiteral("The email address picked does not appear to be valid, cannot continue"));
        return 0;
    }
    QString body = aEmailContent;
    if (body.trimmed().isEmpty())
        body = QStringLiteral(
                   "Dear Sir / Madam,\r\nPlease accept this automated Email from Marrick Trading data "
                   "system, a file has been added as an attachment for your attention.\r") +
               Format(QStringLiteral("This action was generated by: %s"), {AuthorName()});
    // A positive ID ties the e-mail to a record. It decides both whether the link columns are
    // written and which sender address is tried first.
    const bool linked = aID > 0;
    // Values are bound as parameters, so quotes in a title or body cannot break the statement. The
    // attachment's name is put in double quotes, and without a file the column gets null.
    TEngineParams params{{QStringLiteral("OrganisationsID"), aOrganisationsID},
                         {QStringLiteral("DateSent"), QDateTime::currentDateTime()},
                         {QStringLiteral("Title"), aTitle},
                         {QStringLiteral("PlainContent"), body},
                         {QStringLiteral("WhoToList"), aToAddresses},
                         {QStringLiteral("WhoFrom"), SenderAddress(linked)},
                         {QStringLiteral("EmailCCList"), aCCList},
                         {QStringLiteral("StaffID"), CurrentAuthorID()},
                         {QStringLiteral("FileAttachments"),
                          aFileNames.isEmpty() ? QVariant() : QVariant(u'"' + aFileNames + u'"')}};
    QString columns =
        QStringLiteral("\"OrganisationsID\", \"DateSent\", \"Title\", \"PlainContent\", "
                       "\"WhoToList\", \"WhoFrom\", \"EmailCCList\", \"StaffID\", \"StatusID\", "
                       "\"Outgoing\", \"Sent\", \"FileAttachments\"");
    // Has to keep the order of the column list above. The status, Outgoing and Sent are written
    // into the SQL itself, so each row starts as ready to send and unsent.
    QString values =
        QStringLiteral(":OrganisationsID, :DateSent, :Title, :PlainContent, :WhoToList, :WhoFrom, "
                       ":EmailCCList, :StaffID, \"StatusID\"('Ready To Send'), true, false, "
                       ":FileAttachments");
    // Column, placeholder and value are added together; without a link, both columns are left out
    // of the insert.
    if (linked) {
        columns += QStringLiteral(", \"LinkID\", \"LinkTable\"");
        values += QStringLiteral(", :LinkID, :LinkTable");
        params.insert(QStringLiteral("LinkID"), aID);
        params.insert(QStringLiteral("LinkTable"), aTableName);
    }
    int id = 0;
    try {
        const TEngineResult r = DBObject()->Connection()->Query(
            QStringLiteral("INSERT INTO \"Communications\" (%1) VALUES (%2) RETURNING \"ID\"")
                .arg(columns, values),
            params);
        // The insert hands back the new row's ID; 0 stands for no row and skips the steps below.
        id = r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toInt();
    } catch (const std::exception &e) {
        // Too long a title or address list is refused by its column, never cut.
        Tell(Format(QStringLiteral("The e-mail \"%s\" could not be queued:\r%s"),
                    {aTitle.left(100), ExceptionMessage(e)}));
        return 0;
    }
    // Said now, while the user knows which e-mail it is: the send run passes a mail without a sender
    // over in silence.
    if (id != 0 && !params.value(QStringLiteral("WhoFrom")).toString().contains(u'@'))
        Tell(
            Format(QStringLiteral("\"%s\" is queued to be e-mailed to %s, but it has no sender address: "
                                  "\"Send Emails\" passes it over until it has one.\rEnter the sender in its "
                                  "\"WhoFrom\" field, or set %s, or your own address in \"Show Email "
                                  "Settings\"."),
                   {aTitle.left(100), aToAddresses,
                    linked ? QStringLiteral("the firm's sales address (the \"SalesEmailAddress\" setting of "
                                            "the \"HDEmails\" section)")
                           : QStringLiteral("the firm's own address (the \"Email\" of the EmailAddresses "
                                            "record 642623)")}));
    // Passes the new ID to the Communications business object, if there is one.
    if (id != 0)
        if (TvqBusinessObject *comms = BusinessObjectByName(QStringLiteral("Communications")))
            comms->SetID(id);
    return id;
}

int THDDataFunctions::CreateAutomatedEmailWithFileName(int aOrganisationsID, const QString &aTitle,
                                                       const QString &aFileName, const QString &aTableName,
                                                       int aID, const QString &aEmailContent)
{
    // Tested before the picker opens, so the user is not asked for recipients of an e-mail that
    // has no file.
    if (aFileName.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("No filename provided to send ... cancelled."));
        return 0;
    }
    QString to, cc;
    PickEmailsForOrganisation(aOrganisationsID, to, cc);
    // A cancelled pick leaves the recipient empty, and the call then refuses it with a message and
    // returns 0.
    return CreateAutomatedEmail(aOrganisationsID, to, cc, aTitle, aEmailContent, aTableName, aFileName, aID);
}

int THDDataFunctions::CreateInternalEmail(const QString &aTitle, const QString &aEmailContent,
                                          const QString &aFileName, const QString &aToList,
                                          const QString &aLinkTable, int aID)
{
    Q_UNUSED(aFileName);
    // Recipients given by the caller are used as they are, with no copies; the picker opens only
    // for a blank list.
    QString to = aToList, cc;
    if (aToList.trimmed().isEmpty())
        PickEmailsForOrganisation(11004, to, cc);
    // The prefix marks the title: "Stock low" is queued as "AUTO-EMAIL Stock low".
    return CreateAutomatedEmail(11004, to, cc, QStringLiteral("AUTO-EMAIL ") + aTitle, aEmailContent,
                                aLinkTable, QString(), aID);
}

QString THDDataFunctions::ServerEmailAddress()
{
    // Read from the database once and then kept, so a later change of the record is not seen by
    // this object. An empty result is not kept, and the next call asks again.
    if (FServerEmailAddress.isEmpty()) {
        TvqQuery *q = DBObject()->ExecQ();
        const auto release = qScopeGuard([q] { q->CloseUnprepare(); });
        q->RefreshData(QStringLiteral(" SELECT Email FROM EmailAddresses WHERE ID = 642623 "));
        if (q->DataPresent())
            FServerEmailAddress = q->Fields()[0]->AsString();
    }
    return FServerEmailAddress;
}

// Tries the firm's address first: the sales setting for an e-mail tied to a record, the server's
// address for others. Without an "@" in it the user's own address is tried, and an empty result
// means there is no sender.
QString THDDataFunctions::SenderAddress(bool aLinked)
{
    const QString firm = aLinked ? EmailSetting(QStringLiteral("SalesEmailAddress")) : ServerEmailAddress();
    if (firm.contains(u'@'))
        return firm.trimmed();
    // The address the user gave in the e-mail settings: the one the mail server knows.
    TvqSysIni *ini = SysIni();
    if (!ini)
        return QString();
    const QString section = QString::fromLatin1(UserDetailsSection),
                  key = QString::fromLatin1(EmailAddressKey);
    // The inner read supplies the default of the outer one, so its value counts only where the
    // outer read finds none.
    const QString own = ini->ReadString(section, key, ini->ReadString(section, key, QString(), false), true);
    return own.contains(u'@') ? own.trimmed() : QString();
}

// Takes out each comma, not just the first: "Smith, Jones, Ltd" becomes "Smith Jones Ltd".
void THDDataFunctions::RemoveProblematicComma(TDataSet &aDataset, const QString &aFieldName)
{
    TField *f = aDataset.FieldByName(aFieldName);
    QString value = f->AsString();
    // A value without a comma is not written back, so the field stays untouched and no message
    // appears.
    if (!value.contains(u','))
        return;
    f->SetAsString(value.remove(u','));
    ShowTimedMessage(Format(
        QStringLiteral("Problematic comma removed from %s field, would have caused problems sending emails"),
        {aFieldName}));
}

THDDataFunctions *HDDataFunctions()
{
    // The application object owns the instance, so callers must not delete it. The pointer clears
    // itself when the instance is destroyed, and a later call then makes a new one.
    static QPointer<THDDataFunctions> instance;
    if (!instance)
        instance = new THDDataFunctions(QCoreApplication::instance());
    return instance;
}
