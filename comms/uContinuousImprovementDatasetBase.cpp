/*
 * Raises, amends, completes and reports on CI records, each tied to a record of another table by
 * LinkTable and LinkID. Both AddCI forms first look for CIs already tied to that record and leave
 * their count and the chosen ID in CountPriorCISLinkedToSameRecord and PriorCISID, which the later
 * steps read. The validators added on opening watch the fields: a change of the responsible person
 * sets a flag that OnAfterPost spends on a reminder, and a completed status or tick leads into
 * Mark_Complete. MarkingComplete is set while that method writes those same fields, so that the
 * validators do not call it again.
 */
#include "comms/uContinuousImprovementDatasetBase.h"

#include "comms/uCommunicationsDatasetBase.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataFunctions.h"
#include "data/uEntities.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "views/uReports.h"

#include <QScopeGuard>

namespace {

const QString Table = QStringLiteral("CIS");

// Throws when the service is gone, so callers can use the result without a null test.
TvqGlobalDialogs &Dialogs()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        throw Exception(QStringLiteral("The dialog service has gone (the program is closing)."));
    return *d;
}

} // namespace

TBaseCISQ::TBaseCISQ(QObject *aOwner, const QString &aTableName) : TvqLinkTableQ(aOwner, aTableName) {}

TBaseCISQ::~TBaseCISQ() = default;

// ---- states -------------------------------------------------------------------------------

int TBaseCISQ::CICompleteStatus()
{
    // The ID is kept in the member after the first lookup, and a missing state is made for the CIS
    // table.
    return StatusOnDemand(FCIComplete, QStringLiteral("CI Complete"), 0, Table);
}

int TBaseCISQ::InvestigateStatus()
{
    return StatusOnDemand(FCIInvestigate, QStringLiteral("Investigate"), 0, Table);
}

int TBaseCISQ::InProcessStatus()
{
    // Unlike the two states above, this one is made without a link table if it is missing.
    return StatusOnDemand(FInProcess, QStringLiteral("In Process"), 0, QString());
}

// ---- raising and amending -----------------------------------------------------------------

TBaseCISQ::TPriorCIChoice TBaseCISQ::AskAboutPriorCIs(const QString &aLinkTable, int aLinkID)
{
    // Both results outlive the call, so they are cleared first; otherwise an earlier record's ID
    // could be taken for this one's.
    PriorCISID = 0;
    CountPriorCISLinkedToSameRecord = 0;
    // The table name is compared in upper case on both sides, so its case does not matter. The
    // aggregates give one row even when no CI matches, with a count of 0.
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT COUNT(*), MIN(\"ID\") FROM \"CIS\" WHERE UPPER(\"LinkTable\") = "
                                 "UPPER(:LinkTable) AND \"LinkID\" = :LinkID"),
                  {{QStringLiteral("LinkTable"), aLinkTable}, {QStringLiteral("LinkID"), aLinkID}});
    if (rows->Active() && !rows->IsEmpty())
        CountPriorCISLinkedToSameRecord = rows->Fields()[0]->AsInteger();
    // With a count of one, MIN is the ID of that single CI and AddCI needs no picker. With two or
    // more PriorCISID stays 0, which makes AddCI ask which one is meant.
    if (CountPriorCISLinkedToSameRecord == 1)
        PriorCISID = rows->Fields()[1]->AsInteger();
    if (CountPriorCISLinkedToSameRecord == 0)
        return pcNew;
    const QString first =
        CountPriorCISLinkedToSameRecord == 1
            ? Format(
                  QStringLiteral("One or more CIs already exist for this \"%s\" record, AMEND one of them?"),
                  {aLinkTable})
            : Format(
                  QStringLiteral("%d CI(s) already exist for this \"%s\" record, pick on of these to add an "
                                 "AMENDMENT?"),
                  {CountPriorCISLinkedToSameRecord, aLinkTable});
    const int picked = Dialogs().SelectItemFromList(
        {first, QStringLiteral("Create NEW CI?"), QStringLiteral("Exit without creating CI")}, 0,
        QStringLiteral("Please pick one of the following"));
    // The index follows the list above: 0 amends, 1 creates, and every other answer leaves without
    // doing anything.
    if (picked == 0)
        return pcAmend;
    if (picked == 1)
        return pcNew;
    return pcExit;
}

void TBaseCISQ::ShowUndocked(int aID)
{
    TvqBusinessObject *bo = BusinessObjectByName(Table);
    if (bo) {
        bo->SetID(aID);
        bo->SetParent(nullptr);
    }
    // When the business object is missing or works on another dataset, this one is moved to the
    // record too. AddCI relies on that when it amends the memo through this dataset.
    if (!bo || bo->DatasetIfCreated() != this)
        SetID(aID);
}

// The old text is kept and the new goes below it: a memo "Leak" becomes "Leak", then a line with
// the author and today's date, then aMemo, parted by carriage returns. The dataset is left in edit
// state, not posted.
void TBaseCISQ::AmendInitialMemo(TvqLiveQuery *aDataSet, const QString &aMemo)
{
    if (!aDataSet || !aDataSet->Active() || aDataSet->IsEmpty())
        return;
    aDataSet->StartEditing();
    if (TField *memo = aDataSet->FindField(QStringLiteral("InitialMemo")))
        memo->SetAsString(memo->AsString() + u'\r' +
                          Format(QStringLiteral("AMENDED /EDITED by %s. %s"),
                                 {AuthorName(), DateToStr(QDate::currentDate())}) +
                          u'\r' + aMemo);
}

// The picker takes finished SQL and no parameters, so the table name is quoted as a literal and
// the ID is formatted as a number. Callers take a result of 0 or less as nothing picked.
int TBaseCISQ::PickPriorCI(const QString &aLinkTable, int aLinkID)
{
    return Dialogs().GetIDFromList(
        QStringLiteral("CIs TO PICK FROM: "),
        Format(QStringLiteral(
                   " SELECT FullName, ID FROM CIS WHERE UPPER(LinkTable) = UPPER(%s) AND LinkID = %d "),
               {QuotedSQLString(aLinkTable), aLinkID}));
}

void TBaseCISQ::NewCI(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo)
{
    // RETURNING hands back the new row's ID in the same statement, with no second query to find
    // it. The one Staff value fills both the notifying and the responsible person, so a new CI
    // starts with the current user in both roles.
    const std::unique_ptr<TMemDataSet> made = ExecQRows(
        QStringLiteral("INSERT INTO \"CIS\" (\"LinkID\", \"LinkTable\", \"Name\", \"InitialMemo\", "
                       "\"StaffNotifyingID\", \"StaffResponsibleID\", \"StatusID\") VALUES (:LinkID, "
                       ":LinkTable, :Name, :InitialMemo, :Staff, :Staff, :Status) RETURNING \"ID\""),
        // Made by statement, not by the dataset's insert: it starts as 'Investigate' all the same.
        {{QStringLiteral("Status"), InvestigateStatus()},
         {QStringLiteral("LinkID"), aLinkID},
         {QStringLiteral("LinkTable"), aLinkTable},
         {QStringLiteral("Name"), aName},
         {QStringLiteral("InitialMemo"), aMemo},
         {QStringLiteral("Staff"), CurrentAuthorID()}});
    if (!made->Active() || made->IsEmpty())
        return;
    PriorCISID = made->Fields()[0]->AsInteger();
    // The row was not inserted through the dataset, so its history entry is written here.
    TvqDBLog::LogEditHistory(Table, QStringLiteral("Ins"), -1, PriorCISID);
    ShowUndocked(PriorCISID);
}

// This form asks the user before it amends or creates, as soon as an earlier CI exists for the
// record.
void TBaseCISQ::AddCI(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo,
                      int aOID)
{
    Q_UNUSED(aOID);
    QString name = aName;
    // A blank name is replaced by the linked record's full name; it stays blank when that table
    // has no business object.
    if (name.isEmpty())
        if (TvqBusinessObject *linked = BusinessObjectByName(aLinkTable))
            name = linked->FullNameFromID(aLinkID);
    switch (AskAboutPriorCIs(aLinkTable, aLinkID)) {
    case pcNew: {
        ShowTimedMessage(QStringLiteral("Adding new CI records ..."));
        NewCI(aLinkTable, aLinkID, name, aMemo);
        return;
    }
    case pcExit:
        ShowTimedMessage(QStringLiteral("Cancelled ..."));
        return;
    case pcAmend:
        // One earlier CI has already set its ID. With several the user picks, and leaving the
        // picker without a choice ends the call with nothing changed.
        if (PriorCISID <= 0)
            PriorCISID = PickPriorCI(aLinkTable, aLinkID);
        if (PriorCISID <= 0)
            return;
        // The record must be current before the memo is amended, because AmendInitialMemo writes
        // to whatever row the dataset stands on.
        ShowUndocked(PriorCISID);
        AmendInitialMemo(this, aMemo);
        return;
    }
}

// This form puts no new-or-amend question. With no earlier CI it creates one, with a single one it
// just opens it, leaving the memo alone, and with several it lets the user pick one and adds aMemo
// to that.
void TBaseCISQ::AddCI(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo,
                      int aRefID, int aOID)
{
    Q_UNUSED(aRefID);
    Q_UNUSED(aOID);
    PriorCISID = 0;
    CountPriorCISLinkedToSameRecord = 0;
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT \"FullName\", \"ID\" FROM \"CIS\" WHERE UPPER(\"LinkTable\") = "
                                 "UPPER(:LinkTable) AND \"LinkID\" = :LinkID"),
                  {{QStringLiteral("LinkTable"), aLinkTable}, {QStringLiteral("LinkID"), aLinkID}});
    if (rows->Active())
        CountPriorCISLinkedToSameRecord = rows->RecordCount();
    // The query returns one row per CI, so with a single row the second column of the current row
    // is the ID wanted.
    if (CountPriorCISLinkedToSameRecord == 1)
        PriorCISID = rows->Fields()[1]->AsInteger();
    if (CountPriorCISLinkedToSameRecord == 0) {
        NewCI(aLinkTable, aLinkID, aName, aMemo);
        return;
    }
    if (PriorCISID > 0) {
        ShowUndocked(PriorCISID);
        return;
    }
    PriorCISID = PickPriorCI(aLinkTable, aLinkID);
    if (PriorCISID <= 0)
        return;
    ShowUndocked(PriorCISID);
    TvqBusinessObject *bo = BusinessObjectByName(Table);
    // The memo goes to the business object's dataset, which ShowUndocked has just moved to the
    // picked record; this dataset serves only when there is no such object.
    AmendInitialMemo(bo ? bo->Dataset() : this, aMemo);
}

// ---- the dataset's events -----------------------------------------------------------------

void TBaseCISQ::OnAfterInsert()
{
    // A change of person noted on an earlier record that was not posted must not send a reminder
    // for the new one.
    EmailToStaffResponsible = false;
    if (TField *f = FindField(QStringLiteral("StatusID")))
        f->SetAsInteger(InvestigateStatus());
    TvqLinkTableQ::OnAfterInsert();
}

void TBaseCISQ::OnAfterOpen()
{
    TvqLinkTableQ::OnAfterOpen();
    // The validators below run when their field changes, not at the post, so a status or tick that
    // completes the CI acts at once.
    AddValidation(QStringLiteral("StaffResponsibleID"),
                  [this](TField &aField) { StaffResponsibleIDChange(aField); });
    AddValidation(QStringLiteral("StatusID"), [this](TField &aField) { StatusIDChange(aField); });
    for (const QString &name : {QStringLiteral("DateDone"), QStringLiteral("DateComplete")})
        AddValidation(name, [](TField &aField) {
            if (TvqDataFunctions *functions = DataFunctions())
                functions->DateNotInFuture(aField);
        });
    AddValidation(QStringLiteral("Complete"), [this](TField &aField) { CompleteChange(aField); });
}

void TBaseCISQ::OnBeforePost()
{
    const TField *memo = FindField(QStringLiteral("InitialMemo"));
    // A memo of nothing but spaces counts as blank. The exception leaves the record unposted; a
    // dataset without the field skips the check.
    if (memo && memo->AsString().trimmed().isEmpty())
        throw EvqDBError(
            QStringLiteral("Cannot post, please complete the \"Initial Memo\" field, if this is a new CI "
                           "and it is not needed you can delete it."));
    const TField *response = FindField(QStringLiteral("ResponseMemo"));
    TField *status = FindField(QStringLiteral("StatusID"));
    // A CI still at 'Investigate' with no response moves on when it is posted, so a new one
    // entered through the dataset is stored as 'In Process'. One made by NewCI keeps 'Investigate'
    // until its first post here.
    if (response && status && response->AsString().trimmed().isEmpty() &&
        status->AsInteger() == InvestigateStatus()) {
        status->SetAsInteger(InProcessStatus());
        ShowTimedMessage(QStringLiteral("\"StatusID\" for this CI set to \"In Process\""));
    }
    TvqLinkTableQ::OnBeforePost();
}

void TBaseCISQ::OnAfterPost()
{
    TvqLinkTableQ::OnAfterPost();
    SetLinkTable(QString());
    LinkID = 0;
    const TField *responsible = FindField(QStringLiteral("StaffResponsibleID"));
    const int person = responsible ? responsible->AsInteger() : 0;
    // People who made themselves responsible get no reminder.
    if (EmailToStaffResponsible && person > 0 && person != CurrentAuthorID())
        RemindStaffResponsible();
    // A change made for this post is spent, so a later post of another record sends nothing.
    EmailToStaffResponsible = false;
}

// ---- validators ---------------------------------------------------------------------------

void TBaseCISQ::StaffResponsibleIDChange(TField &aField)
{
    const QVariant old = aField.OldValue();
    const int before = old.isNull() ? 0 : old.toInt();
    const int now = aField.AsInteger();
    // Only a change from one person to another counts: 5 to 7 sets the flag, while 0 to 7, a first
    // choice, does not. The old value is the one before the edit, so going from 5 to 7 and back to
    // 5 clears the flag again.
    EmailToStaffResponsible = before > 0 && now > 0 && before != now;
}

void TBaseCISQ::StatusIDChange(TField &aField)
{
    // Mark_Complete writes this status itself, and without the flag test that write would start it
    // again.
    if (!MarkingComplete && !aField.IsNull() && aField.AsInteger() == CICompleteStatus())
        Mark_Complete();
}

void TBaseCISQ::CompleteChange(TField &aField)
{
    const QVariant old = aField.OldValue();
    // Acts on the step from unticked to ticked. A missing old value, as in a new record, counts as
    // unticked.
    if (!MarkingComplete && aField.AsBoolean() && !(old.isValid() && old.toBool()))
        Mark_Complete();
}

// ---- actions ------------------------------------------------------------------------------

void TBaseCISQ::RemindStaffResponsible()
{
    // Cleared at the start so that a reminder asked for directly also uses up a pending one.
    EmailToStaffResponsible = false;
    const TField *responsible = FindField(QStringLiteral("StaffResponsibleID"));
    const int person = responsible ? responsible->AsInteger() : 0;
    // The address condition belongs to the join: a person without one is still named.
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral("SELECT P.\"FullName\", E.\"Email\" FROM \"People\" P LEFT JOIN \"EmailAddresses\" E "
                       "ON P.\"ID\" = E.\"LinkID\" AND E.\"LinkTable\" = 'People' WHERE P.\"ID\" = :ID "
                       "ORDER BY E.\"ID\""),
        {{QStringLiteral("ID"), person}});
    // The rows are sorted by address ID, so the first holds the person's earliest stored address.
    // Someone without an address still gives one row, whose null address reads as an empty string.
    const bool found = rows->Active() && !rows->IsEmpty();
    const QString name = found ? rows->Fields()[0]->AsString() : QString();
    const QString email = found ? rows->Fields()[1]->AsString().trimmed() : QString();
    // The question comes before the address is tested, so a missing address is reported only to a
    // user who wanted the mail sent.
    if (!Dialogs().SimpleCheck(Format(QStringLiteral("Email %s to remind them about this CI?"), {name})))
        return;
    if (!email.isEmpty()) {
        // A dataset without the FMID field gives 0, and the name and date below fall back to empty
        // text in the same way.
        const int number =
            FindField(QStringLiteral("FMID")) ? FieldByName(QStringLiteral("FMID"))->AsInteger() : 0;
        const QString title =
            FindField(QStringLiteral("Name")) ? FieldByName(QStringLiteral("Name"))->AsString() : QString();
        const TField *done = FindField(QStringLiteral("DateDone"));
        const QString doneText = done && !done->IsNull() ? DateToStr(done->AsDateTime().date()) : QString();
        const QString body = Format(
            QStringLiteral(
                "Dear %s, \r\n%s has added or updated a CI, marking you as responsible for completion. Can "
                "you please review this CI soon.\r\nCI Number: %d\r\nDateDone: %s\r\nName: \"%s\" \rNote "
                "this CI may have been updated since this email was created, but please check it "
                "anyway.\rTo find it, please go to the \"CI\" Entity and Quick Search for the CI Number."),
            {name, AuthorName(), number, doneText, title});
        // This only queues the mail, tied to this CI through its ID and the CIS table, with the
        // current user's address as the sender.
        TBaseCommunicationsQ::CreateEmail(Format(QStringLiteral("CI email %d. %s"), {number, title}), body,
                                          ID(), SystemCompanyID(), Table, email, AuthorEmailAddress(),
                                          QString());
        LogEditHistory(QStringLiteral("EmailCreated"), 0);
    } else {
        Dialogs().ShowMessage(
            Format(QStringLiteral(
                       "Trying to send email to \"%s\" to inform them about this CI, but no Email Address "
                       "has been entered for them on the system. \r\nPlease add one."),
                   {name}));
    }
    ShowTimedMessage(QStringLiteral("Done: Email will be sent shortly"));
}

void TBaseCISQ::Mark_Complete()
{
    if (!Active() || IsEmpty())
        return;
    // Called from a field's change handler the record is posted but not read again: the field
    // that called must outlive the handler.
    const bool fromHandler = State() == dsEdit || State() == dsInsert;
    const TField *response = FindField(QStringLiteral("ResponseMemo"));
    if (response && response->AsString().trimmed().isEmpty() &&
        !Dialogs().SimpleCheck(
            QStringLiteral("No Response memo has been completed for this CIS,  do you want to continue?"))) {
        // Declining puts the status back to 'In Process' and leaves the record in edit state,
        // unposted. MarkingComplete is not set yet, but the status validator acts on 'CI Complete'
        // alone, so this write does not come back here.
        StartEditing();
        FieldByName(QStringLiteral("StatusID"))->SetAsInteger(InProcessStatus());
        return;
    }
    MarkingComplete = true;
    // The guard clears the flag on every way out, including an exception from the post. A flag
    // left set would make both validators ignore later completions.
    const auto done = qScopeGuard([this] { MarkingComplete = false; });
    StartEditing();
    const TField *responsible = FindField(QStringLiteral("StaffResponsibleID"));
    if (responsible && responsible->AsInteger() > 0) {
        // Whether the user changed the status or the tick, both are written here, so the two agree
        // when the record is posted.
        FieldByName(QStringLiteral("StatusID"))->SetAsInteger(CICompleteStatus());
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
        // A completion date entered by hand is kept. Otherwise today is stored, and the empty time
        // makes it midnight.
        if (TField *date = FindField(QStringLiteral("DateComplete")); date && date->IsNull())
            date->SetAsDateTime(QDateTime(QDate::currentDate(), QTime()));
        if (fromHandler)
            Post();
        else
            StopEditing();
    } else {
        Dialogs().ShowMessage(
            QStringLiteral("No \"Staff Responsible\" has yet been selected, please pick one."));
        // Without a responsible person the tick is taken back and nothing is posted, so the user
        // can choose someone in the same edit and try again.
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(false);
    }
}

void TBaseCISQ::Save_As_PDF()
{
    if (!Dialogs().SimpleCheck(QStringLiteral("Convert record into PDF and save to server folder?")))
        return;
    TvqReportsList *list = ReportsList();
    TvqReport *report = list ? list->ReportByName(QStringLiteral("Print CI")) : nullptr;
    // A missing report list or a list without "Print CI" ends the call with no message.
    if (!report)
        return;
    // The report is pointed at this record before it runs, by ID and table together.
    report->VariableID = ID();
    report->LinkTable = Table;
    report->ExecutePDF(QString(), true);
}
