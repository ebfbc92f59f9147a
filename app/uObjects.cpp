/*
 * Holds the business rules of the firm's tables as dataset classes on top of TvqLiveQuery. When a
 * dataset opens it attaches validations to its fields, which fill dependent fields or warn; the
 * insert and post hooks propose dates, compare stock or refresh the parent invoice. The public
 * commands work on the current record: they store a pending edit, ask the user, move the status,
 * then print a report or hand it to HDDataFunctions as PDF or e-mail. Small look-ups share
 * FirstRow and FirstRowBound. RegisterObjectsClasses makes the classes known by name at start-up.
 */
#include "app/uObjects.h"

#include "app/uAppGrids.h"
#include "app/uHDDataFunctions.h"
#include "comms/uRepeatedEvents.h"
#include "data/uActivityLog.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uTableRules.h"
#include "forms/uApplicationForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>

namespace {

// Status and type rows the rules name by ID.
enum : int {
    // The order statuses are compared by size as well as by equality, so their numbers must rise
    // with the order's progress. 10780, for example, counts as before dispatch because it is below
    // stDispatched, 10782. A new status needs an ID that falls on the right side of these
    // comparisons.
    stNewOrder = 10779,
    stPicking = 10780,
    stDispatchStarted = 10781,
    stDispatched = 10782,
    stInvoiced = 10783,
    stOther1 = 10784,
    stCompletes = 10786,
    stFreeIssue = 10787,
    stSample = 10788,
    stCreditNote = 10789,
    stAccountOnHold = 10421,
    tyPayBeforeDispatch = 1052067,
    tyCofARequired = 1052070,
    cuInternet = 540444,
    orInternetCarrier = 629386,
    tyInternetService = 112,
    orQC = 1500,
    stCofARequest = 38,
    tyCustomerDiscount = 463629
};

const QString SalesInvoices = QStringLiteral("SalesInvoices");

// With no dialogs object the message is dropped and the caller carries on.
void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(aMessage);
}

// No dialogs object counts as a No, so a step that needs the user's consent is not taken without
// it.
bool Ask(const QString &aQuestion)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d && d->SimpleCheck(aQuestion);
}

bool InEditState(const TvqLiveQuery &aQ)
{
    return aQ.State() == dsEdit || aQ.State() == dsInsert;
}

// Does nothing on a closed dataset or one that is just being browsed. The commands call it first
// so that reports, mails and SQL, which read the tables, see what is on the screen.
void PostIfEditing(TvqLiveQuery &aQ)
{
    if (aQ.Active() && InEditState(aQ))
        aQ.Post();
}

// The first row of a statement on the shared execution query, released afterwards.
QVariantList FirstRow(const QString &aSQL, const QVariantList &aArgs)
{
    TvqQuery *q = DBObject()->ExecQ();
    // The guard also runs when the statement throws, so the shared query is not left open for its
    // next user.
    const auto release = qScopeGuard([q] { q->CloseUnprepare(); });
    // Closed beforehand as well, in case an earlier user left a statement on it.
    q->CloseUnprepare();
    q->RefreshData(aSQL, aArgs);
    // The values are copied out, so the result outlives the query. An empty list means that no row
    // was found; a row holding NULL gives a list with a null value in it, and callers tell the two
    // apart by isEmpty and isNull.
    QVariantList row;
    if (q->DataPresent())
        for (int i = 0; i < q->Fields().Count(); ++i)
            row << q->Fields()[i]->Value();
    return row;
}

// Runs on the connection itself and leaves the shared query untouched. The parameters are named,
// so one value can stand at several places of a statement, and text is bound instead of being
// formatted in.
QVariantList FirstRowBound(const QString &aSQL, const TEngineParams &aParams)
{
    const TEngineResult r = DBObject()->Connection()->Query(aSQL, aParams);
    return r.Rows.isEmpty() ? QVariantList() : QVariantList(r.Rows.first().begin(), r.Rows.first().end());
}

// A quantity as it is held, without the column's trailing zeros ("2.125", "3").
QString QtyText(double aQty)
{
    // Four decimals are written first, so there is a decimal point to stop at: 2.125 becomes
    // "2.1250" and then "2.125", 3 becomes "3.0000" and then "3", and 10 keeps its own zero
    // because the match must run to the end of the text.
    return QString::number(aQty, 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSalesInvoicesQ

TSalesInvoicesQ::TSalesInvoicesQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

// Adds the print commands as reports of the SalesInvoices business object; without that object the
// dataset works but offers no such reports.
void TSalesInvoicesQ::AfterCreate()
{
    TvqLiveQuery::AfterCreate();
    TvqBusinessObject *bo = BusinessObjectByName(SalesInvoices);
    if (!bo)
        return;
    // The actions hang on the business object, not on this dataset. Should the dataset go first,
    // the pointer turns null and a click does nothing.
    const QPointer<TSalesInvoicesQ> self(this);
    bo->AddReport(
        QStringLiteral("Picking List"),
        [self](TvqAction *) {
            if (self)
                self->PrintPickingList();
        },
        true);
    bo->AddReport(
        QStringLiteral("Print Dispatch Note"),
        [self](TvqAction *) {
            if (self)
                self->PrintDispatchNote();
        },
        true);
    bo->AddReport(
        QStringLiteral("Print Invoice"),
        [self](TvqAction *) {
            if (self)
                self->PrintInvoice();
        },
        true);
    bo->AddReport(
        QStringLiteral("Print Credit Note"),
        [self](TvqAction *) {
            if (self)
                self->PrintCreditNote();
        },
        true);
}

// Adds days by weekday: an order made on Saturday or Sunday is wanted on Wednesday, one made on
// Monday on Thursday, one made on Friday on the Wednesday after. The day comes in as an argument,
// so the rule does not depend on the clock.
QDate TSalesInvoicesQ::WantedDate(const QDate &aToday)
{
    switch (aToday.dayOfWeek()) {
    case Qt::Sunday:
    case Qt::Monday:
        return aToday.addDays(3);
    case Qt::Saturday:
        return aToday.addDays(4);
    default:
        return aToday.addDays(5);
    }
}

// The proposed date goes in ahead of the base handler, which therefore already finds it in the
// record. It is a suggestion the user may overwrite.
void TSalesInvoicesQ::OnAfterInsert()
{
    FieldByName(QStringLiteral("DateWanted"))
        ->SetAsDateTime(QDateTime(WantedDate(QDate::currentDate()), QTime(0, 0)));
    TvqLiveQuery::OnAfterInsert();
}

// The base handler runs first, then the rules are attached to the fields of the opened dataset.
// DateWanted and DatePaid use the shared date checks, the other fields the handlers of this class.
void TSalesInvoicesQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    THDDataFunctions *hd = HDDataFunctions();
    // The functions object belongs to the application and not to this dataset, so the lambdas hold
    // it by a pointer that turns null and skip the check once it is gone.
    const QPointer<THDDataFunctions> functions(hd);
    AddValidation(QStringLiteral("DateWanted"), [functions](TField &f) {
        if (functions)
            functions->DateInRange(f);
    });
    AddValidation(QStringLiteral("DateSent"), [this](TField &f) { DateNotToFarInFuture(f); });
    AddValidation(QStringLiteral("DatePaid"), [functions](TField &f) {
        if (functions)
            functions->DateNotInFuture(f);
    });
    AddValidation(QStringLiteral("CustomersID"), [this](TField &f) { CustomersIDChange(f); });
    AddValidation(QStringLiteral("StatusID"), [this](TField &f) { StatusIDChange(f); });
    AddValidation(QStringLiteral("FreeIssueOrSample"), [this](TField &f) { FreeIssueOrSampleChange(f); });
}

// Answers 0 when the dataset has no StatusID field. As 0 lies below stNewOrder, such a record is
// treated like an order at its very start by the comparisons.
int TSalesInvoicesQ::Status() const
{
    const TField *f = FindField(QStringLiteral("StatusID"));
    return f ? f->AsInteger() : 0;
}

// Changes the field and leaves the record in edit. The status is stored by a following
// PostStatusMove or by the user's own Post.
void TSalesInvoicesQ::SetStatus(int aStatusID)
{
    StartEditing();
    FieldByName(QStringLiteral("StatusID"))->SetAsInteger(aStatusID);
}

// Stores a pending status change together with its edit-history row, or neither. True means
// stored, or that nothing was being edited; false means the change was undone and the user has
// been told. Callers print or queue mail after a true answer, so no paper goes out for a status
// that was not saved.
bool TSalesInvoicesQ::PostStatusMove()
{
    if (!Active() || !InEditState(*this))
        return true;
    TEngineConnection *c = DBObject()->Connection();
    // Remembered before the post, because the way back after a failure needs the record's ID.
    const int id = ID();
    // Counts the history rows of one invoice. A record not stored yet has no ID above 0 and so
    // counts as having none.
    const auto historyRows = [c](int aID) {
        if (aID <= 0)
            return 0;
        return c
            ->Query(
                QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'SalesInvoices' "
                               "AND \"LinkID\" = :ID"),
                {{QStringLiteral("ID"), aID}})
            .Rows.value(0)
            .value(0)
            .toInt();
    };
    // If a transaction is already open, the post joins it and leaves commit and rollback to
    // whoever began it.
    const bool own = !c->InTransaction();
    try {
        if (own)
            c->Begin();
        const int before = historyRows(id);
        Post();
        // The post itself is expected to add the history row. With 4 rows before, fewer than 5
        // afterwards raises the exception, and the post is rolled back with it. ID() is read again
        // here because an inserted record gets its ID during the post.
        if (historyRows(ID()) <= before)
            throw Exception(QStringLiteral("its edit history could not be written"));
        if (own)
            c->Commit();
        return true;
    } catch (const std::exception &e) {
        // An error in the rollback is swallowed, so that the steps below still put the record back
        // and the user still learns of the first failure.
        if (own && c->InTransaction()) {
            try {
                c->Rollback();
            } catch (const std::exception &) {
            }
        }
        // The rollback restores the database but not the dataset: Cancel drops the changed fields,
        // and SetID then brings the stored row, with its old status, back to the screen.
        if (InEditState(*this))
            Cancel();
        if (id > 0)
            SetID(id);
        Tell(Format(QStringLiteral("The order's status was not changed: %s"), {ExceptionMessage(e)}));
        return false;
    }
}

void TSalesInvoicesQ::PrintReport(const QString &aReportName)
{
    Print(aReportName, ID());
}

// An invoice is an export order when ExportDetails has a row under the invoice's own ID. The
// answer decides the report names and whether Intrastat codes are checked.
bool TSalesInvoicesQ::IsExportOrder()
{
    return !FirstRow(QStringLiteral(" SELECT ID FROM ExportDetails WHERE ID = %d "), {ID()}).isEmpty();
}

// On a new invoice the customer is taken without a question; on a stored one the look-ups run
// after a Yes. The carrier defaults for the internet customer at the end apply in both cases.
void TSalesInvoicesQ::CustomersIDChange(TField &aField)
{
    const int customer = aField.AsInteger();
    if (State() == dsInsert ||
        Ask(QStringLiteral(
            "Caution: do not change Customer for an invoice without good reason!\rAre you sure you "
            "want to change the Customer?"))) {
        if (customer > 0) {
            // An exempt customer ticks VATFree; for the others the field is left as it stands.
            const QVariantList exempt =
                FirstRow(QStringLiteral(" SELECT VATExempt FROM Customers WHERE ID = %d "), {customer});
            if (!exempt.isEmpty() && exempt.first().toBool())
                FieldByName(QStringLiteral("VATFree"))->SetAsBoolean(true);
        }
        CheckCreditTerms();
        CustomerOnHold();
        // One condition serves both the count and the grid, so the grid lists the very promotions
        // that were counted. Both ends are inclusive: a promotion that ends today is still
        // running.
        const QString running =
            Format(QStringLiteral(
                       "WHERE CustomersID = %d AND DateStart <= CURRENT_DATE AND DateEnd >= CURRENT_DATE "),
                   {customer});
        const QVariantList promotions =
            FirstRow(QStringLiteral(" SELECT COUNT(*) FROM CustomerPromotions ") + running, {});
        if (!promotions.isEmpty() && promotions.first().toInt() > 0)
            if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("CustomerPromotions")))
                bo->ShowGrid(QStringLiteral("Pick Customer, active promotions"), running, QString(), 0);
    }
    // Orders of the internet customer get a fixed carrier and service type, replacing what was in
    // the two fields.
    if (customer == cuInternet) {
        FieldByName(QStringLiteral("CarriersID"))->SetAsInteger(orInternetCarrier);
        FieldByName(QStringLiteral("ServiceTypeID"))->SetAsInteger(tyInternetService);
    }
}

// Warns about a customer whose terms ask for payment first and sets the invoice's payment type to
// match. It ends quietly when no customer is chosen or no terms are found.
void TSalesInvoicesQ::CheckCreditTerms()
{
    const TField *customer = FindField(QStringLiteral("CustomersID"));
    if (!customer || customer->AsInteger() <= 0)
        return;
    TvqQuery *q = DBObject()->ExecQ();
    q->CloseUnprepare();
    QString terms;
    int code = 0;
    {
        // The block ends the use of the shared query before the message and the edit below, since
        // other look-ups run on the same query. The early return inside it passes through the
        // guard too.
        const auto release = qScopeGuard([q] { q->CloseUnprepare(); });
        q->RefreshFromResource(QStringLiteral("CustomerCreditTerms"), {customer->AsInteger()});
        if (!q->DataPresent())
            return;
        code = q->Fields()[0]->AsInteger();
        terms = q->Fields().Count() > 1 ? q->Fields()[1]->AsString() : QString();
    }
    // Terms with other codes bring no message and leave PaymentTypeID as it is.
    if (code != 29 && code != 365 && code != 500)
        return;
    Tell(Format(
        QStringLiteral("CAUTION: THIS CUSTOMER HAS CREDIT TERMS: \r\"%s\"\rPlease check necessary payments "
                       "have been made before scheduling or dispatching goods.\rNote that the "
                       "\"PaymentTypeID\" of the invoice will be set to ensure payment is received before "
                       "goods are dispatched."),
        {terms}));
    // The payment type is left in the record being edited; the dispatch commands store it with the
    // post of their status move.
    StartEditing();
    FieldByName(QStringLiteral("PaymentTypeID"))->SetAsInteger(tyPayBeforeDispatch);
}

// Tells the user and answers true for a customer on hold. PrintDispatchNote holds the note back on
// that answer, while the change of customer just needs the message.
bool TSalesInvoicesQ::CustomerOnHold()
{
    const QVariantList row = FirstRow(QStringLiteral(" SELECT StatusID FROM Customers WHERE ID = %d "),
                                      {FieldByName(QStringLiteral("CustomersID"))->AsInteger()});
    if (row.isEmpty() || row.first().toInt() != stAccountOnHold)
        return false;
    Tell(
        QStringLiteral("Customer has Status \"Account On Hold\", please check before sending this Invoice."));
    return true;
}

// For a customer who requires a certificate it marks the invoice and, if the user agrees, writes a
// request to the QC department as a Communications row. A customer shares the ID of its
// organisation, which is how the join finds the name.
void TSalesInvoicesQ::CheckCertificateOfAnalysis()
{
    const QVariantList row = FirstRow(
        QStringLiteral(" SELECT C.RequiresCofA, O.Name FROM Customers C JOIN Organisations O ON O.ID = C.ID "
                       " WHERE C.ID = %d "),
        {FieldByName(QStringLiteral("CustomersID"))->AsInteger()});
    if (row.isEmpty() || !row.first().toBool())
        return;
    const QString customer = row.value(1).toString();
    // The mark is set before the question, so a No declines the e-mail but still leaves the
    // requirement on the invoice.
    StartEditing();
    FieldByName(QStringLiteral("CofARequiredID"))->SetAsInteger(tyCofARequired);
    if (!Ask(QStringLiteral(
            "CAUTION: THIS CUSTOMER REQUIRES A COA: \rShould the system create an email to send to "
            "QC Dept to provide one?")))
        return;
    TvqBusinessObject *comms = BusinessObjectByName(QStringLiteral("Communications"));
    if (!comms)
        return;
    comms->Insert();
    comms->StartEditing();
    // Read from the invoice, not from the new Communications record: the request names the invoice
    // by this number.
    const int fmid = FieldByName(QStringLiteral("FMID"))->AsInteger();
    // A field that the Communications dataset does not offer is skipped, and the rest of the row
    // is still filled.
    const auto set = [comms](const char *aName, const QVariant &aValue) {
        if (TField *f = comms->FieldByName(QString::fromLatin1(aName)))
            f->SetValue(aValue);
    };
    set("OrganisationsID", int(orQC));
    set("WhoToList", THDDataFunctions::EmailSetting(QStringLiteral("QCEmailAddress")));
    set("WhoFrom", AuthorEmailAddress());
    set("StaffID", CurrentAuthorID());
    set("StatusID", int(stCofARequest));
    set("Title", Format(QStringLiteral("CofA Request: Invoice SI-%d %s."), {fmid, customer}));
    set("PlainContent",
        THDDataFunctions::EmailSetting(QStringLiteral("QCEmailGreeting")) + QStringLiteral(" \r\r") +
            Format(QStringLiteral(
                       "The Invoice SI-%d for customer %s requires a COA. \rPlease can you organise one."
                       "\r\rThanks in advance.\r %s."),
                   {fmid, customer, AuthorName()}));
    // Stores the request at once; the user is not asked to complete it.
    comms->Post();
}

// Brings the dependent fields and the invoice's lines into step with the new status. The change
// itself stays in the edited record until it is posted.
void TSalesInvoicesQ::StatusIDChange(TField &aField)
{
    const int status = aField.AsInteger();
    if (status == stFreeIssue || status == stSample)
        FieldByName(QStringLiteral("FreeIssueOrSample"))->SetAsBoolean(true);
    // A line still being edited is posted first, because the UPDATE below writes to the same rows
    // directly in the database. DatasetIfCreated is used so that no lines dataset is made just for
    // this.
    if (TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems")))
        if (TvqLiveQuery *lines = items->DatasetIfCreated())
            PostIfEditing(*lines);
    if (ID() > 0)
        DBObject()->Connection()->Exec(
            QStringLiteral(
                "UPDATE \"SalesInvoiceItems\" SET \"DateCreated\" = \"DateCreated\" + INTERVAL '1' SECOND "
                "WHERE \"SalesInvoicesID\" = :ID"),
            {{QStringLiteral("ID"), ID()}});
    // These four statuses tick Complete; the others leave the field as it is.
    if (status == stInvoiced || status == stCompletes || status == stCreditNote || status == stSample)
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
}

void TSalesInvoicesQ::FreeIssueOrSampleChange(TField &aField)
{
    if (aField.AsBoolean())
        ShowTimedMessage(
            QStringLiteral("Ticking \"Free Issue Or Sample\" will result in an order with ZERO value.\r"
                           "Please take care."));
}

// Compares whole days with a limit of five: on the 10th, the 15th passes and the 16th brings the
// warning. The date stays as entered.
void TSalesInvoicesQ::DateNotToFarInFuture(TField &aField)
{
    if (aField.IsNull() || aField.AsString().trimmed().isEmpty())
        return;
    if (aField.AsDateTime().date() > QDate::currentDate().addDays(5))
        Tell(QStringLiteral("This date should not be more than a few days in the future, please change."));
}

QString TSalesInvoicesQ::DispatchNoteReportName()
{
    return IsExportOrder() ? QStringLiteral("Export Dispatch Note") : QStringLiteral("Dispatch Note");
}

// An empty answer means the user picked nothing, and callers stop on it. Without a dialogs object
// the first choice is taken, so an unattended run gets the ordinary invoice.
QString TSalesInvoicesQ::PickInvoiceReportName()
{
    const QStringList choices =
        IsExportOrder()
            ? QStringList{QStringLiteral("Export Sales Invoice"), QStringLiteral("Export Proforma Invoice")}
            : QStringList{QStringLiteral("Sales Invoice"), QStringLiteral("Proforma Invoice")};
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return choices.first();
    int index = 0;
    return d->SelectStringFromList(choices, index, QStringLiteral("Please pick one of the following"));
}

// An order that is not for export passes straight away. For an export order one line without a
// code is enough to refuse, and the user is told.
bool TSalesInvoicesQ::IntrastatCodesPresent()
{
    if (!IsExportOrder())
        return true;
    // The left joins keep lines whose product has no SalesDetails row or no IntraStat row, so
    // these count as lacking a code too. Three lines with one code missing give a count of 1.
    const QVariantList row = FirstRow(
        QStringLiteral(
            " SELECT COUNT(*) FROM SalesInvoiceItems I LEFT JOIN SalesDetails D ON D.ID = I.ProductsID "
            " LEFT JOIN IntraStat X ON X.ID = D.IntraStatID "
            " WHERE I.SalesInvoicesID = %d AND X.IntraStatCode IS NULL "),
        {ID()});
    if (row.isEmpty() || row.first().toInt() == 0)
        return true;
    Tell(QStringLiteral(
        "Some Items on this invoice do not have Intrastat codes.\rThese codes are needed for export "
        "orders, please amend the Sales-Invoice-Items before you continue"));
    return false;
}

// A reprint is confirmed from stDispatchStarted upwards. The status moves to stPicking from
// stNewOrder or below, so printing the list again later does not set an order back.
void TSalesInvoicesQ::PrintPickingList(QObject *)
{
    if (Status() >= stDispatchStarted &&
        !Ask(QStringLiteral("Picking list has already been printed, are you sure you want to reprint?")))
        return;
    // The resource is told the invoice and its table before it is executed, since it runs for the
    // record it was given.
    if (TvqResource *res = ResourceByName(QStringLiteral("Picking List"))) {
        res->SetVariableID(ID());
        res->LinkTable = SalesInvoices;
        res->Execute();
    }
    // Left in the record being edited: the user's Post stores it, her Cancel takes it back.
    if (Status() <= stNewOrder)
        SetStatus(stPicking);
}

// Before dispatch, the order is first set to started, then the certificate, credit and on-hold
// checks run, and the note is printed once the dispatched status is stored. From stDispatched
// upwards it is a reprint, which leaves the status alone.
void TSalesInvoicesQ::PrintDispatchNote(QObject *)
{
    if (Status() < stDispatched) {
        SetStatus(stDispatchStarted);
        CheckCertificateOfAnalysis();
        CheckCreditTerms();
        // A customer on hold stops the move to dispatched, so no note is printed.
        if (!CustomerOnHold()) {
            SetStatus(stDispatched);
            if (PostStatusMove())
                PrintReport(DispatchNoteReportName());
        }
        // Meant for the customer on hold: it stores the started status with the fields the checks
        // have set. After a move made above, the record is no longer being edited and the call
        // returns at once.
        PostStatusMove();
    } else if (Ask(QStringLiteral("Dispatch Note should have been printed, reprint?"))) {
        PrintReport(DispatchNoteReportName());
    }
    // Selecting the same ID again reads the record afresh, so the screen shows what is stored.
    if (Active() && ID() > 0)
        SetID(ID());
}

// Pending changes are stored first, so the report is made from them. A credit note is turned away
// before the invoice steps begin.
void TSalesInvoicesQ::PrintInvoice(QObject *)
{
    PostIfEditing(*this);
    if (Status() == stCreditNote) {
        ShowTimedMessage(QStringLiteral("Cannot print invoice, this is a CREDIT NOTE"));
        return;
    }
    LogEditHistory(QStringLiteral("EXEC"), 0);
    // A confirmed reprint runs without touching the status; the user picks the report again, and
    // an empty pick prints nothing.
    if (Status() > stDispatched &&
        Ask(QStringLiteral("Invoice should have already been printed, do you want to reprint?"))) {
        const QString report = PickInvoiceReportName();
        if (!report.isEmpty())
            PrintReport(report);
        return;
    }
    if (!IntrastatCodesPresent())
        return;
    const QString report = PickInvoiceReportName();
    if (report.isEmpty())
        return;
    // The report was chosen before this point, so backing out of the choice leaves the status
    // unmoved. The print waits for the stored status.
    SetStatus(stInvoiced);
    if (PostStatusMove())
        PrintReport(report);
}

// Three cases by number: 10779 to 10781 is an order before dispatch and becomes a credit note,
// 10782 to 10786 is refused with advice to make a new one, and a status outside both ranges, such
// as 10789, leads to the reprint question.
void TSalesInvoicesQ::PrintCreditNote(QObject *)
{
    const int status = Status();
    if (status >= stNewOrder && status <= stDispatchStarted) {
        SetStatus(stCreditNote);
        if (PostStatusMove())
            PrintReport(QStringLiteral("Credit Note"));
    } else if (status >= stDispatched && status <= stCompletes) {
        Tell(QStringLiteral(
            "You should not be printing a credit note, this is an INVOICE.\rIf you need to credit "
            "these goods, please create a new Credit Note with the same items in negative "
            "quantities."));
    } else if (Ask(QStringLiteral("Credit Note should have been printed, reprint?"))) {
        PrintReport(QStringLiteral("Credit Note"));
    }
}

// The Intrastat check comes first, so an export order that lacks codes is refused before its
// status is changed or a mail is queued.
void TSalesInvoicesQ::Email_Invoice()
{
    if (!IntrastatCodesPresent())
        return;
    PostIfEditing(*this);
    // Statuses below 10784 are moved to invoiced and must be stored before the mail is made. From
    // 10784 upwards the status is kept and the user is told that the invoice goes out as it is.
    if (Status() < stOther1) {
        StartEditing();
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(false);
        SetStatus(stInvoiced);
        if (!PostStatusMove())
            return;
    } else {
        Tell(QStringLiteral(
            "This invoice is marked with a status as a sample, credit note or other, will continue "
            "without confirming \"QtySent\"."));
    }
    const QString report = PickInvoiceReportName();
    if (report.isEmpty())
        return;
    const int queued = HDDataFunctions()->CreateAutomatedEmail(
        FieldByName(QStringLiteral("CustomersID"))->AsInteger(), ID(), SalesInvoices, report, QString(),
        FieldByName(QStringLiteral("OID"))->AsInteger());
    // No row was queued, so the confirmation below would be untrue and is skipped.
    if (queued <= 0)
        return;
    // Said in so many words: the e-mail window may open behind the invoice.
    const QVariantList row = FirstRowBound(
        QStringLiteral("SELECT \"WhoToList\", \"WhoFrom\" FROM \"Communications\" WHERE \"ID\" = :ID"),
        {{QStringLiteral("ID"), queued}});
    // Never told as on its way when the send will pass it over for want of a sender (the queuing
    // said so).
    if (!row.value(1).toString().contains(u'@'))
        return;
    Tell(
        Format(QStringLiteral("The %s is queued to be e-mailed to %s with its PDF attached.\r\"Send Emails\" "
                              "sends it."),
               {report, row.value(0).toString()}));
}

// Sends the note to the organisation in SourceID without changing the order's status. An
// organisation that is not found and one without a name are treated alike, as no warehouse to
// write to.
void TSalesInvoicesQ::Email_Dispatch_Note_To_Source_Warehouse()
{
    PostIfEditing(*this);
    const int source = FieldByName(QStringLiteral("SourceID"))->AsInteger();
    const QVariantList row =
        FirstRow(QStringLiteral(" SELECT FullName FROM Organisations WHERE ID = %d "), {source});
    if (row.isEmpty() || row.first().toString().isEmpty()) {
        Tell(QStringLiteral("Unknown Warehouse, \"SourceID\" not set"));
        return;
    }
    if (!Ask(Format(QStringLiteral("Email Dispatch Note to %s?"), {row.first().toString()})))
        return;
    HDDataFunctions()->CreateAutomatedEmail(source, ID(), SalesInvoices, DispatchNoteReportName(),
                                            QStringLiteral("DispatchNoteSourceEmailStatement"), 0);
}

// The credit check comes before the question, so the user decides knowing the customer's terms.
void TSalesInvoicesQ::Email_Dispatch_Note_To_Customer()
{
    PostIfEditing(*this);
    CheckCreditTerms();
    if (!Ask(QStringLiteral("Email Dispatch Note to Customer?")))
        return;
    // The post stores the dispatched status together with the payment type the credit check may
    // have set. If it fails, no mail is queued.
    SetStatus(stDispatched);
    if (!PostStatusMove())
        return;
    HDDataFunctions()->CreateAutomatedEmail(FieldByName(QStringLiteral("CustomersID"))->AsInteger(), ID(),
                                            SalesInvoices, DispatchNoteReportName(),
                                            QStringLiteral("DispatchNoteCustomerEmailStatement"), 0);
}

void TSalesInvoicesQ::Email_Credit_Note()
{
    PostIfEditing(*this);
    const int status = Status();
    // As the printed credit note: an order before dispatch becomes one, a credit note is sent again,
    // anything dispatched or invoiced is refused.
    if (status >= stNewOrder && status <= stDispatchStarted) {
        StartEditing();
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(false);
        SetStatus(stCreditNote);
        // Without the stored status the order would still be an ordinary one, so no credit note is
        // mailed for it.
        if (!PostStatusMove())
            return;
    } else if (status != stCreditNote) {
        Tell(QStringLiteral("This is an INVOICE not a credit note, cannot continue."));
        return;
    }
    HDDataFunctions()->CreateAutomatedEmail(FieldByName(QStringLiteral("CustomersID"))->AsInteger(), ID(),
                                            SalesInvoices, QStringLiteral("Credit Note"),
                                            QStringLiteral("CreditNoteEmailStatement"), 0);
}

// Writes to the address held in SourceRef, not to the organisation's addresses. A blank value and
// one without an @ are refused with separate messages before the user is asked to confirm.
void TSalesInvoicesQ::Email_Internet_Order_Confirmation()
{
    PostIfEditing(*this);
    const QString sourceRef = FieldByName(QStringLiteral("SourceRef"))->AsString();
    if (sourceRef.trimmed().isEmpty()) {
        Tell(QStringLiteral(
            "To Send the email, the \"SourceRef\" field should contain a valid Email Address.\rAt "
            "present it is blank, please amend"));
        return;
    }
    if (!sourceRef.contains(u'@')) {
        Tell(Format(QStringLiteral("To Send the email, the \"SourceRef\" field should contain a valid Email "
                                   "Address.\rAt present is shows: \"%s\". Please amend"),
                    {sourceRef}));
        return;
    }
    if (!Ask(QStringLiteral("Send customer email and PDF of their order?")))
        return;
    // The PDF is made before the mail, since the mail carries its path. An empty path means there
    // is no file, and the command ends without queuing.
    THDDataFunctions *hd = HDDataFunctions();
    const QString file =
        hd->SavePDF(SalesInvoices, QStringLiteral("Order Confirmation Report"), QString(), ID());
    if (file.isEmpty()) {
        Tell(QStringLiteral("No PDF file was made, so no e-mail has been queued."));
        return;
    }
    const QVariantList carrier = FirstRow(QStringLiteral(" SELECT Name FROM Organisations WHERE ID = %d "),
                                          {FieldByName(QStringLiteral("CarriersID"))->AsInteger()});
    const QString despatchRef = FieldByName(QStringLiteral("DespatchRef"))->AsString();
    const int oid = FieldByName(QStringLiteral("OID"))->AsInteger();
    const QVariantList content =
        FirstRowBound(QStringLiteral("SELECT \"SQLStr\" FROM \"Resources\" WHERE \"Name\" = :Name"),
                      {{QStringLiteral("Name"), QStringLiteral("Order Confirmation Email Content")}});
    // The stored text serves as the pattern: its placeholders take the carrier's name, the
    // despatch reference and the OID, in that order. A change to the resource has to keep to that
    // order and to those types. A carrier that is not found gives an empty name.
    const QString body = Format(content.value(0).toString(), {carrier.value(0).toString(), despatchRef, oid});
    const QString title = Format(
        QStringLiteral("Confirmation of Marrick Trading Internet Order. Ref: %s, ID%d"), {despatchRef, oid});
    hd->CreateAutomatedEmail(FieldByName(QStringLiteral("CustomersID"))->AsInteger(), sourceRef, QString(),
                             title, body, SalesInvoices, file, ID());
}

// The file is named after the report and the invoice ID: "Sales Invoice" for ID 1234 gives
// "Marrick_Trading_Sales Invoice_1234".
void TSalesInvoicesQ::Save_As_PDF()
{
    PostIfEditing(*this);
    const QString report = PickInvoiceReportName();
    if (report.isEmpty())
        return;
    HDDataFunctions()->SavePDF(
        SalesInvoices, report,
        Format(QStringLiteral("%s_%d"), {QStringLiteral("Marrick_Trading_") + report, ID()}), ID());
}

// The window is made on first use and kept; on later calls its grid is refreshed, so that it lists
// the invoices as they stand now.
void TSalesInvoicesQ::Show_Invoices_Not_In_Sage()
{
    if (!Ask(QStringLiteral("Mark invoices \"entered in Sage\"?")))
        return;
    StopEditing();
    // No parent widget: the dataset owns the window.
    if (!InvoiceNotInSageGrid)
        InvoiceNotInSageGrid = new TInvoiceNotInSageGrid(nullptr);
    else
        InvoiceNotInSageGrid->Grid->RefreshData();
    InvoiceNotInSageGrid->ShowModal();
    // The grid works on stored invoices, this one perhaps among them, so the current record is
    // read again once the window is closed.
    if (Active() && ID() > 0)
        SetID(ID());
}

// The form that records the issue is reached through a hook. Where none is set the command does
// nothing.
void TSalesInvoicesQ::AddCI(QObject *)
{
    if (!DataSeam().LiveQuery.AddCI)
        return;
    QString name;
    if (TvqBusinessObject *bo = BusinessObjectByName(SalesInvoices))
        name = bo->FullNameFromID(ID());
    const QString oid = FieldByName(QStringLiteral("OID"))->AsString();
    DataSeam().LiveQuery.AddCI(SalesInvoices, ID(), name, QStringLiteral("Issue with SalesInvoice ") + oid,
                               FieldByName(QStringLiteral("OID"))->AsInteger());
}

// ---------------------------------------------------------------------------------------------
// TSalesInvoiceItemsQ

TSalesInvoiceItemsQ::TSalesInvoiceItemsQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

void TSalesInvoiceItemsQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    ResetCustomer();
    AddValidation(QStringLiteral("ProductsID"), [this](TField &f) { ProductsIDChange(f); });
    AddValidation(QStringLiteral("DiscountsID"), [this](TField &f) { DiscountsIDChange(f); });
    AddValidation(QStringLiteral("QtyOrdered"), [this](TField &f) { QtyOrderedChange(f); });
}

// Looks the customer up once and keeps it. 0 stands for not known yet, so an invoice that has no
// customer is asked about again on the next call and picks one up as soon as it is stored.
int TSalesInvoiceItemsQ::InvoiceCustomerID()
{
    if (FCustomersID == 0) {
        const QVariantList row =
            FirstRow(QStringLiteral(" SELECT CustomersID FROM SalesInvoices WHERE ID = %d "),
                     {FieldByName(QStringLiteral("SalesInvoicesID"))->AsInteger()});
        if (!row.isEmpty())
            FCustomersID = row.first().toInt();
    }
    return FCustomersID;
}

namespace {

// The statuses of a product that may be sold.
bool ActiveProductStatus(int aStatusID)
{
    return aStatusID == 10451 || aStatusID == 1038065 || aStatusID == 1902545;
}

} // namespace

// A line without a product is not active. A product that is not found reads as status 0, which is
// not among the active ones either.
bool TSalesInvoiceItemsQ::ProductActive()
{
    const int product = FieldByName(QStringLiteral("ProductsID"))->AsInteger();
    if (product < 1)
        return false;
    const QVariantList row =
        FirstRow(QStringLiteral(" SELECT StatusID FROM Products WHERE ID = %d "), {product});
    return ActiveProductStatus(row.value(0).toInt());
}

// Columns of the row by position: 0 invoice status, 1 sale price, 2 the discount row for this
// customer and product, 3 customer ID, 4 the customer's general discount, 5 product status. The
// left joins keep the row when product or customer is missing, so it is empty just when the
// invoice is not found.
void TSalesInvoiceItemsQ::ProductsIDChange(TField &aField)
{
    const int product = aField.AsInteger();
    // One read for the product's status and price, the invoice's status and the customer's discounts.
    const QVariantList row = FirstRowBound(
        QStringLiteral(" SELECT S.StatusID, D.SalePrice, "
                       " (SELECT MIN(CP.ID) FROM CustomerProducts CP WHERE CP.CustomersID = S.CustomersID "
                       "   AND CP.ProductsID = :Product AND CP.DiscountTypeID = :DiscountType "
                       "   AND CP.\"Current\" = true), "
                       " C.ID, C.SalesDiscount, P.StatusID "
                       " FROM SalesInvoices S LEFT JOIN SalesDetails D ON D.ID = :Product "
                       " LEFT JOIN Products P ON P.ID = :Product "
                       " LEFT JOIN Customers C ON C.ID = S.CustomersID WHERE S.ID = :Invoice "),
        {{QStringLiteral("Product"), product},
         {QStringLiteral("DiscountType"), int(tyCustomerDiscount)},
         {QStringLiteral("Invoice"), FieldByName(QStringLiteral("SalesInvoicesID"))->AsInteger()}});
    // A line whose invoice is not found reads the product alone.
    const bool active =
        row.isEmpty() ? ProductActive() : product >= 1 && ActiveProductStatus(row.value(5).toInt());
    // A warning and no refusal: the line keeps the product, and its price is still filled in.
    if (!active)
        Tell(QStringLiteral(
            "Product is not marked \"Active\" at present\rInvoice can be created but product must "
            "become active prior to picking / shipping /invoicing"));
    const int status = row.value(0).toInt();
    // Samples and free issues are priced at zero on purpose, so the question about a zero price is
    // left out for them.
    if (status == stSample || status == stFreeIssue) {
        FieldByName(QStringLiteral("SalePrice"))->SetAsCurrency(0);
    } else {
        const double price = row.value(1).toDouble();
        FieldByName(QStringLiteral("SalePrice"))->SetAsCurrency(price);
        if (price == 0)
            Tell(QStringLiteral("Sale price marked as £0.00 in the system ... is this correct?"));
    }
    TField *discount = FieldByName(QStringLiteral("DiscountsID"));
    // A current discount row for this very product goes before the customer's general discount;
    // with several such rows the lowest ID is taken. The percentage belonging to it is filled by
    // DiscountsIDChange, hence the return.
    if (!row.value(2).isNull()) {
        discount->SetAsInteger(row.value(2).toInt());
        return;
    }
    // The new product has no discount row: the old product's goes, and the percentage it set.
    if (discount->AsInteger() > 0) {
        discount->Clear();
        FieldByName(QStringLiteral("DiscountPercent"))->SetAsFloat(0);
    }
    // With a customer on the invoice the general discount applies: 5 gives 5 percent, and an empty
    // one reads as 0. Without a customer the percentage is not set from here.
    if (!row.value(3).isNull())
        FieldByName(QStringLiteral("DiscountPercent"))->SetAsFloat(row.value(4).toDouble());
}

// Copies the percentage of the chosen discount row into the line. If the row is not found, the
// percentage already there stays.
void TSalesInvoiceItemsQ::DiscountsIDChange(TField &aField)
{
    const QVariantList row = FirstRow(QStringLiteral(" SELECT Discount FROM CustomerProducts WHERE ID = %d "),
                                      {aField.AsInteger()});
    if (!row.isEmpty())
        FieldByName(QStringLiteral("DiscountPercent"))->SetAsFloat(row.first().toDouble());
}

// The quantity sent follows the order while it is still 0. Ordering 12 sets it to 12; changing the
// order to 15 afterwards leaves 12, as that figure may by then be what was really sent.
void TSalesInvoiceItemsQ::QtyOrderedChange(TField &aField)
{
    TField *sent = FieldByName(QStringLiteral("QtySent"));
    if (sent->AsFloat() == 0)
        sent->SetAsFloat(aField.AsFloat());
}

void TSalesInvoiceItemsQ::OnAfterPost()
{
    TvqLiveQuery::OnAfterPost();
    // Stock is kept by lot: a line sold from no lot leaves every lot's stock as it was, which the
    // clerk is told together with all that is sold of the product from no lot.
    const int product = FieldByName(QStringLiteral("ProductsID"))->AsInteger();
    if (product > 0 && FieldByName(QStringLiteral("StockPurchaseItemsID"))->AsInteger() <= 0 &&
        FieldByName(QStringLiteral("QtySent"))->AsFloat() > 0) {
        // The line has been posted by now, so the sum includes it. NULL and 0 both stand for no
        // lot.
        const QVariantList row = FirstRowBound(
            QStringLiteral(
                "SELECT COALESCE(SUM(I.QtySent), 0), MAX(P.FullName) FROM SalesInvoiceItems I JOIN "
                "Products P ON P.ID = I.ProductsID WHERE I.ProductsID = :P AND (I.StockPurchaseItemsID "
                "IS NULL OR I.StockPurchaseItemsID = 0)"),
            {{QStringLiteral("P"), product}});
        if (row.size() == 2)
            ShowTimedMessage(
                Format(QStringLiteral(
                           "This line names no lot, so no stock was taken for it. %s of \"%s\" are sold "
                           "from no lot; pick the lot in \"StockPurchaseItemsID\" to take them from stock."),
                       {QtyText(row[0].toDouble()), row[1].toString()}));
    }
    TvqBusinessObject *invoices = BusinessObjectByName(SalesInvoices);
    TvqLiveQuery *parent = invoices ? invoices->DatasetIfCreated() : nullptr;
    // The invoice is re-read if it is the one this line belongs to. A parent dataset that was
    // never made, is closed or stands on another invoice is left alone.
    if (!parent || !parent->Active() ||
        parent->ID() != FieldByName(QStringLiteral("SalesInvoicesID"))->AsInteger())
        return;
    // A pending edit of the invoice is stored first, so that the refresh does not meet unsaved
    // changes.
    if (parent->State() == dsEdit)
        parent->Post();
    invoices->Refresh();
}

void TSalesInvoiceItemsQ::Add_New_Products_And_Discounts_For_This_Customer()
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("CustomerProducts"));
    if (!bo)
        return;
    const int customer = InvoiceCustomerID();
    // A discount row needs its customer (no customer 0 to point to).
    if (customer <= 0) {
        Tell(QStringLiteral(
            "Selected Item does not yet have a \"Customer\" selected, please amend the Sales-Invoice"));
        return;
    }
    // The row is written by the user's post once product and discount are given; an empty row is
    // never stored, and a row already being made is shown again.
    if (bo->ShowRecordBeingMade())
        return;
    bo->Insert();
    // If the insert did not start, the business object still stands on an existing row, and
    // writing the customer would change that one.
    if (bo->State() != dsInsert)
        return;
    if (TField *f = bo->FieldByName(QStringLiteral("CustomersID")))
        f->SetAsInteger(customer);
}

// Runs the product rule again for the product already chosen, which fetches today's price and
// discount over what the line holds. The line stays in edit, so the user can still cancel.
void TSalesInvoiceItemsQ::Force_Sale_Price_Update()
{
    StartEditing();
    ProductsIDChange(*FieldByName(QStringLiteral("ProductsID")));
}

// Shows the discount rows of the invoice's customer. Without a customer the filter would read
// "CustomersID = 0", so the user is told what is missing instead.
void TSalesInvoiceItemsQ::View_Products_And_Discounts_For_This_Customer()
{
    const int customer = InvoiceCustomerID();
    if (customer <= 0) {
        Tell(QStringLiteral(
            "Selected Item does not yet have a \"Customer\" selected, please amend the Sales-Invoice"));
        return;
    }
    if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("CustomerProducts")))
        bo->ShowGrid(QStringLiteral("Pick Customer"),
                     Format(QStringLiteral("WHERE CustomersID = %d "), {customer}), QString(), 0);
}

// ---------------------------------------------------------------------------------------------
// TCustomerProductsQ

TCustomerProductsQ::TCustomerProductsQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

void TCustomerProductsQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    AddValidation(QStringLiteral("CustomersID"), [this](TField &f) { CustomersIDChange(f); });
}

// Starts a product discount at the customer's general discount, as a figure to amend. Choosing
// another customer replaces it.
void TCustomerProductsQ::CustomersIDChange(TField &aField)
{
    if (aField.AsInteger() < 1)
        return;
    const QVariantList row =
        FirstRow(QStringLiteral(" SELECT SalesDiscount FROM Customers WHERE ID = %d "), {aField.AsInteger()});
    if (!row.isEmpty())
        FieldByName(QStringLiteral("Discount"))->SetAsFloat(row.first().toDouble());
}

// ---------------------------------------------------------------------------------------------
// TStockPurchasesQ

namespace {

enum : int {
    stPurchaseSent = 10909,
    stPurchaseReceived = 10910,
    stLineComplete = 933088,
    rcQuarantined = 2469671,
    tyFullCount = 847497,
    tyCycleCount = 847498
};

const QString StockPurchases = QStringLiteral("StockPurchases");
// Serves as a menu entry and as the answer for no choice made, so callers test for this one text.
const QString ExitNoAction = QStringLiteral("Exit with no action");

// Not the list used for sales: 10503 may be bought but is not in ActiveProductStatus, 1902545 is
// there but not here, and 10451 and 1038065 stand in both. A change to one list does not carry
// over to the other.
bool Buyable(int aStatusID)
{
    return aStatusID == 10451 || aStatusID == 10503 || aStatusID == 1038065;
}

// The product types for which a received line should not be left without its BBDateReceived. The
// list decides whether BBDateReceivedChange warns.
bool NeedsBBDate(int aTypeID)
{
    return aTypeID == 81 || aTypeID == 83 || aTypeID == 2275269 || aTypeID == 2257273 || aTypeID == 1043785;
}

// A missing field, a NULL and a text of spaces are all blank, so callers can pass the result of a
// field look-up unchecked.
bool BlankField(const TField *aField)
{
    return !aField || aField->IsNull() || aField->AsString().trimmed().isEmpty();
}

QString NotActiveRefusal(const QString &aWhat)
{
    return Format(QStringLiteral("Some items on this %s are NOT \"Active\". Cannot Continue.\r\nPlease get "
                                 "necessary paper-work to set all items \"Active\", then\r\ntry again."),
                  {aWhat});
}

// The name under which the CI's business object holds a record linked to this one, its ID.
int CIOfRecord(const QString &aLinkTable, int aLinkID)
{
    // The hook returns no ID, so the new CI is taken from where the CIS business object stands
    // afterwards.
    TvqBusinessObject *cis = BusinessObjectByName(QStringLiteral("CIS"));
    if (!cis || !cis->Active())
        return 0;
    const TField *link = cis->FindField(QStringLiteral("LinkID"));
    const TField *table = cis->FindField(QStringLiteral("LinkTable"));
    // The object may stand on some other CI, for instance when no new one was made. Its record
    // counts if it links back to this ID and, where the dataset has a LinkTable field, to this
    // table; otherwise the answer is 0.
    if (!link || link->AsInteger() != aLinkID || (table && table->AsString() != aLinkTable))
        return 0;
    return cis->ID();
}

void RunAddCI(const QString &aTable, int aID, const QString &aName)
{
    if (DataSeam().LiveQuery.AddCI)
        DataSeam().LiveQuery.AddCI(aTable, aID, aName, QStringLiteral(" "), 0);
}

// An unknown table or an ID of 0 gives an empty text, so the callers can append the result to a
// title without a check.
QString FullName(const QString &aTable, int aID)
{
    TvqBusinessObject *bo = BusinessObjectByName(aTable);
    return bo && aID > 0 ? bo->FullNameFromID(aID) : QString();
}

} // namespace

// The grid window was made without a parent widget, so it is deleted here. Its pointer is null if
// it was never opened or is already gone, and deleting null does nothing.
TSalesInvoicesQ::~TSalesInvoicesQ()
{
    delete InvoiceNotInSageGrid.data();
}

TStockPurchasesQ::TStockPurchasesQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

// The windows have no parent widget; the dataset is their owner.
TStockPurchasesQ::~TStockPurchasesQ()
{
    delete StockPurchaseQtySentGrid.data();
    delete StockPurchaseNotInSageGrid.data();
    delete SuppliersStockGrid.data();
}

// Its weekdays differ from those of the sales invoices: a purchase made on Friday or Saturday is
// wanted on Monday, one made on Sunday on Tuesday, and one made on Monday on Friday.
QDate TStockPurchasesQ::WantedDate(const QDate &aToday)
{
    switch (aToday.dayOfWeek()) {
    case Qt::Saturday:
    case Qt::Sunday:
        return aToday.addDays(2);
    case Qt::Friday:
        return aToday.addDays(3);
    default:
        return aToday.addDays(4);
    }
}

void TStockPurchasesQ::OnAfterInsert()
{
    FieldByName(QStringLiteral("DateWanted"))
        ->SetAsDateTime(QDateTime(WantedDate(QDate::currentDate()), QTime(0, 0)));
    TvqLiveQuery::OnAfterInsert();
}

void TStockPurchasesQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    const QPointer<THDDataFunctions> functions(HDDataFunctions());
    AddValidation(QStringLiteral("DateReceived"), [functions](TField &f) {
        if (functions)
            functions->DateNotInFuture(f);
    });
}

// The statement comes from the resource store and is run for this purchase. A row coming back
// means that an item is not active, and receiving, printing and e-mailing then refuse to go on.
bool TStockPurchasesQ::InactiveItemsPresent()
{
    TvqQuery *q = DBObject()->ExecQ();
    const auto release = qScopeGuard([q] { q->CloseUnprepare(); });
    q->CloseUnprepare();
    q->RefreshFromResource(QStringLiteral("StockPurchaseItemsStatusActive"), {ID()});
    return q->DataPresent();
}

// Cancelling, choosing the exit entry and having no dialogs object all give ExitNoAction, so the
// answer is never empty.
QString TStockPurchasesQ::PickPurchaseOrderReportName()
{
    const QStringList choices{QStringLiteral("UK Purchase Order"), QStringLiteral("Import Purchase Order"),
                              ExitNoAction};
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return ExitNoAction;
    int index = 0;
    const QString picked =
        d->SelectStringFromList(choices, index, QStringLiteral("Please pick one of the following"));
    return picked.isEmpty() ? ExitNoAction : picked;
}

// Changes the status and stores it at once. There is no check of the edit history as in the
// invoice's PostStatusMove, and an error in the post goes up to the caller.
void TStockPurchasesQ::SetStatusPosted(int aStatusID)
{
    StartEditing();
    FieldByName(QStringLiteral("StatusID"))->SetAsInteger(aStatusID);
    Post();
}

// Copies supplier, destination, products and ordered quantities into a new purchase. References,
// received quantities and status are not carried over. Header and lines are written in one
// transaction, so a failure leaves no order without its lines.
void TStockPurchasesQ::Duplicate_This_Order()
{
    if (!Ask(QStringLiteral(
            "Create a NEW Record, using the Supplier and Product(s) detailed on this record?")))
        return;
    PostIfEditing(*this);
    TEngineConnection *c = DBObject()->Connection();
    const int from = ID();
    // A blank or 0 organisation is stored as NULL, since there is no organisation 0 for the new
    // row to point to.
    const auto orNull = [this](const char *aName) {
        const TField *f = FieldByName(QString::fromLatin1(aName));
        return f->IsNull() || f->AsInteger() <= 0 ? QVariant() : QVariant(f->AsInteger());
    };
    int id = 0;
    try {
        c->Begin();
        // The row is written directly, so OnAfterInsert does not run for it and the wanted date is
        // given here. The ID that comes back ties the copied lines to their new order.
        id = c->Query(
                  QStringLiteral("INSERT INTO \"StockPurchases\" (\"SourceID\", \"DestinationID\", "
                                 "\"DateWanted\") VALUES (:S, :D, CURRENT_DATE + INTERVAL '4' DAY) "
                                 "RETURNING \"ID\""),
                  {{QStringLiteral("S"), orNull("SourceID")}, {QStringLiteral("D"), orNull("DestinationID")}})
                 .Rows.value(0)
                 .value(0)
                 .toInt();
        // Each copied line is priced as a new line is: from the product's supply details.
        c->Exec(QStringLiteral(
                    "INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", "
                    "\"QtyOrdered\", \"PurchasePrice\") SELECT :N, I.\"ProductsID\", I.\"QtyOrdered\", "
                    "COALESCE(D.\"PurchasePrice\", 0) FROM \"StockPurchaseItems\" I LEFT JOIN "
                    "\"SupplyDetails\" D ON D.\"ID\" = I.\"ProductsID\" WHERE I.\"StockPurchasesID\" = "
                    ":ID ORDER BY I.\"ID\""),
                {{QStringLiteral("N"), id}, {QStringLiteral("ID"), from}});
        c->Commit();
    } catch (const std::exception &e) {
        if (c->InTransaction())
            c->Rollback();
        Tell(QStringLiteral("The order was not copied: ") + ExceptionMessage(e));
        return;
    }
    ShowTimedMessage(QStringLiteral("Done"));
    // Moves to the copy, so what the user edits next is the new order and not the one it came
    // from.
    SetID(id);
}

// Works in stages: refuse inactive items, store date and reference, let the clerk enter the
// quantities, ask about short lines, and set the status last. The early stages are stored as they
// happen, so stopping later keeps what has been entered.
void TStockPurchasesQ::Mark_Received()
{
    if (InactiveItemsPresent()) {
        Tell(QStringLiteral(
            "Some items on this Goods-In-Note are NOT \"Active\". Cannot Continue.\r\nPlease get "
            "necessary paper-work to set all items \"Active\", then\r\ntry again."));
        return;
    }
    if (!Ask(QStringLiteral("Please check that quantities received match those  on the Stock Purchase and "
                            "Suppliers Delivery Note")))
        return;
    TvqGlobalDialogs *d = GlobalDialogs();
    StartEditing();
    TField *received = FieldByName(QStringLiteral("DateReceived"));
    const QDateTime start =
        BlankField(received) ? QDateTime(QDate::currentDate(), QTime(0, 0)) : received->AsDateTime();
    // The date picker opens on the date already recorded, or on today. If it hands back no valid
    // date, that starting date is used, so the field does not end up empty.
    const QDateTime date = d->GetDate(start, QStringLiteral("Please enter a \"Date Received\""));
    received->SetAsDateTime(date.isValid() ? date : start);
    // The clerk is asked for a reference when none is recorded; one already there is kept.
    TField *ref = FieldByName(QStringLiteral("SupplierRef"));
    if (ref->AsString().trimmed().isEmpty())
        ref->SetAsString(d->GetStringInput(
            QString(), QStringLiteral("Any Purchase Reference/Invoice Number from Supplier?")));
    // Stored before the quantity window opens, so the purchase is not left in edit while its lines
    // are being changed.
    Post();
    if (!StockPurchaseQtySentGrid)
        StockPurchaseQtySentGrid = new TStockPurchaseQtySentGrid(nullptr);
    StockPurchaseQtySentGrid->Grid->SetParamID(ID());
    StockPurchaseQtySentGrid->ShowModal();
    // A delivery short of the order is not taken as complete without the clerk's word.
    const TEngineResult shortLines = DBObject()->Connection()->Query(
        QStringLiteral(
            "SELECT COALESCE(P.FullName, ''), I.QtyOrdered, I.QtyReceived FROM StockPurchaseItems I "
            "LEFT JOIN Products P ON P.ID = I.ProductsID WHERE I.StockPurchasesID = :ID AND "
            "COALESCE(I.QtyReceived, 0) < I.QtyOrdered ORDER BY I.ID"),
        {{QStringLiteral("ID"), ID()}});
    // Over-deliveries and exact ones do not appear here, and a line without a received quantity
    // counts as 0. A line with 10 ordered and 8 received reads "8 received of 10 ordered".
    if (!shortLines.Rows.isEmpty()) {
        QStringList lines;
        for (const QVariantList &r : shortLines.Rows)
            lines << Format(QStringLiteral("%s: %s received of %s ordered"),
                            {r[0].toString(), QtyText(r[2].toDouble()), QtyText(r[1].toDouble())});
        if (!Ask(Format(QStringLiteral("%d line(s) of this purchase were received short of the order:\r%s\r\r"
                                       "Mark the purchase received and complete all the same?"),
                        {int(lines.size()), lines.join(u'\r')}))) {
            Tell(QStringLiteral("The purchase stays open with the quantities received so far; mark it "
                                "received when the rest has come."));
            // Ends before the status is touched. Date, reference and quantities are stored, and
            // the command can be run again when the rest arrives.
            return;
        }
    }
    TEngineConnection *c = DBObject()->Connection();
    try {
        // The history entry and the status are written together, so the log does not show a
        // receipt that failed to be stored.
        c->Begin();
        LogEditHistory(QStringLiteral("MarkRcvd"), stPurchaseReceived);
        StartEditing();
        FieldByName(QStringLiteral("StatusID"))->SetAsInteger(stPurchaseReceived);
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
        Post();
        c->Commit();
    } catch (const std::exception &e) {
        if (c->InTransaction())
            c->Rollback();
        // The rollback covers the database; Cancel drops the new status from the dataset as well,
        // or a later post would write it after all.
        if (InEditState(*this))
            Cancel();
        Tell(QStringLiteral("The purchase was not marked received: ") + ExceptionMessage(e));
    }
}

// Inactive items and a cancelled choice both end the command before the purchase is changed. It is
// then stored as sent, and the report prints from the stored row.
void TStockPurchasesQ::Print_Stock_Purchase()
{
    if (InactiveItemsPresent()) {
        Tell(NotActiveRefusal(QStringLiteral("Stock-Purchase")));
        return;
    }
    const QString report = PickPurchaseOrderReportName();
    if (report == ExitNoAction)
        return;
    PostIfEditing(*this);
    SetStatusPosted(stPurchaseSent);
    Print(report, ID());
    ShowTimedMessage(QStringLiteral("Done"));
}

// Takes the same checks as printing, but the status waits for the queued mail, whereas printing
// sets it first.
void TStockPurchasesQ::Email_Stock_Purchase()
{
    if (InactiveItemsPresent()) {
        Tell(NotActiveRefusal(QStringLiteral("Stock-Purchase")));
        return;
    }
    PostIfEditing(*this);
    const QString report = PickPurchaseOrderReportName();
    if (report == ExitNoAction) {
        ShowTimedMessage(QStringLiteral("Cancelled"));
        return;
    }
    // "Sent" only once its mail is queued: without a supplier address nothing goes.
    if (HDDataFunctions()->CreateAutomatedEmail(FieldByName(QStringLiteral("SourceID"))->AsInteger(), ID(),
                                                StockPurchases, report, QString(),
                                                FieldByName(QStringLiteral("OID"))->AsInteger()) <= 0) {
        Tell(QStringLiteral("The purchase order was not e-mailed, so the purchase is not marked \"Sent\"."));
        return;
    }
    SetStatusPosted(stPurchaseSent);
    ShowTimedMessage(QStringLiteral("Done"));
}

// The file name joins report and ID: "UK Purchase Order" for ID 57 gives "Marrick_Trading_UK
// Purchase Order_57".
void TStockPurchasesQ::Save_As_PDF()
{
    const QString report = PickPurchaseOrderReportName();
    if (report == ExitNoAction)
        return;
    HDDataFunctions()->SavePDF(StockPurchases, report,
                               Format(QStringLiteral("Marrick_Trading_%s_%d"), {report, ID()}), ID());
}

// Stores a pending edit before the window opens, so the grid reads current rows, and re-reads this
// purchase afterwards because the grid may have marked it.
void TStockPurchasesQ::Show_Not_In_Sage_Grid()
{
    if (!Ask(QStringLiteral("Mark purchases \"entered in Sage\"?")))
        return;
    PostIfEditing(*this);
    if (!StockPurchaseNotInSageGrid)
        StockPurchaseNotInSageGrid = new TStockPurchasesNotInSageGrid(nullptr);
    else
        StockPurchaseNotInSageGrid->Grid->RefreshData();
    StockPurchaseNotInSageGrid->ShowModal();
    if (Active() && ID() > 0)
        SetID(ID());
}

// One window serves both the source and the destination supplier. It is set up on first use; later
// calls give it another organisation, so the second command replaces what the first one showed.
void TStockPurchasesQ::ShowSuppliersStockGrid(int aOrganisationID)
{
    if (!SuppliersStockGrid) {
        SuppliersStockGrid = new TvqCDSGridForm(nullptr, QStringLiteral("Suppliers Stock Grid"),
                                                QStringLiteral("SuppliersStockGrid"));
        SuppliersStockGrid->Grid->SetResourceName(QStringLiteral("SuppliersStockGrid"));
        SuppliersStockGrid->resize(1500, SuppliersStockGrid->height());
    }
    SuppliersStockGrid->Grid->SetParamID(aOrganisationID);
    SuppliersStockGrid->show();
}

void TStockPurchasesQ::View_Source_Suppliers_Stock_Grid()
{
    ShowSuppliersStockGrid(FieldByName(QStringLiteral("SourceID"))->AsInteger());
}

void TStockPurchasesQ::View_Destination_Suppliers_Stock_Grid()
{
    ShowSuppliersStockGrid(FieldByName(QStringLiteral("DestinationID"))->AsInteger());
}

// ---------------------------------------------------------------------------------------------
// TStockPurchaseItemsQ

TStockPurchaseItemsQ::TStockPurchaseItemsQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

void TStockPurchaseItemsQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    AddValidation(QStringLiteral("BBDateReceived"), [this](TField &f) { BBDateReceivedChange(f); });
    AddValidation(QStringLiteral("TransferItemID"), [this](TField &f) { TransferItemIDChange(f); });
    AddValidation(QStringLiteral("ProductsID"), [this](TField &f) { ProductsIDChange(f); });
    AddValidation(QStringLiteral("ReceivedID"), [this](TField &f) { ReceivedIDChange(f); });
}

// The check comes after the post, so it warns and the line stays stored. A product that cannot be
// found reads as status 0 and is reported as well.
void TStockPurchaseItemsQ::OnAfterPost()
{
    TvqLiveQuery::OnAfterPost();
    const int product = FieldByName(QStringLiteral("ProductsID"))->AsInteger();
    if (product < 1)
        return;
    const QVariantList row =
        FirstRow(QStringLiteral(" SELECT StatusID FROM Products WHERE ID = %d "), {product});
    if (Buyable(row.value(0).toInt()))
        return;
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->Beep();
    Tell(QStringLiteral("This product does not have an \"Active\" status, so it cannot be purchased!"));
}

// A date that was entered is accepted as it is. A blank is treated by status: a received line gets
// a warning if its product type needs the date, other lines have it filled in.
void TStockPurchaseItemsQ::BBDateReceivedChange(TField &aField)
{
    if (!BlankField(&aField))
        return;
    if (FieldByName(QStringLiteral("StatusID"))->AsInteger() == stPurchaseReceived) {
        const QVariantList row =
            FirstRow(QStringLiteral(" SELECT ProductsTypeID FROM Products WHERE ID = %d "),
                     {FieldByName(QStringLiteral("ProductsID"))->AsInteger()});
        if (NeedsBBDate(row.value(0).toInt()))
            Tell(QStringLiteral("Warning: Please do not leave \"BB-Date-Received\" field blank."));
        return;
    }
    // Should this assignment bring the handler up again, the field is no longer blank and the
    // first test ends it.
    aField.SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

// A transferred item takes over the date of the line it came from. A date already on this line is
// not overwritten, and a source line without one leaves the field blank.
void TStockPurchaseItemsQ::TransferItemIDChange(TField &aField)
{
    TField *bb = FieldByName(QStringLiteral("BBDateReceived"));
    if (!BlankField(bb) || aField.AsInteger() <= 1)
        return;
    const QVariantList row =
        FirstRow(QStringLiteral(" SELECT BBDateReceived FROM StockPurchaseItems WHERE ID = %d "),
                 {aField.AsInteger()});
    if (!row.isEmpty() && !row.first().isNull())
        bb->SetAsDateTime(QDateTime(row.first().toDate(), QTime(0, 0)));
}

// SupplyDetails shares its ID with the product. A missing row gives a price of 0, which is written
// over the old price and then questioned, so the former product's price does not linger on the
// line.
void TStockPurchaseItemsQ::ProductsIDChange(TField &aField)
{
    const QVariantList row = FirstRow(
        QStringLiteral(" SELECT PurchasePrice FROM SupplyDetails WHERE ID = %d "), {aField.AsInteger()});
    const double price = row.value(0).toDouble();
    FieldByName(QStringLiteral("PurchasePrice"))->SetAsCurrency(price);
    if (price == 0)
        Tell(QStringLiteral(
            "Product purchase price showed as £0.00 in the system. Is this correct? If not please "
            "correct PurchasePrice."));
}

// Naming a receiver completes the line. The quarantined entry is the exception: it shows its
// notice and leaves status and Complete unchanged, so the line stays open.
void TStockPurchaseItemsQ::ReceivedIDChange(TField &aField)
{
    const int received = aField.AsInteger();
    if (received <= 0)
        return;
    if (received == rcQuarantined) {
        ShowTimedMessage(QStringLiteral("Quarantined"));
        return;
    }
    ShowTimedMessage(QStringLiteral("Updating StatusID and Complete fields ... "));
    FieldByName(QStringLiteral("StatusID"))->SetAsInteger(stLineComplete);
    FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
}

// The line is posted first, so the adjustment points to a stored row. A line without a product
// gives NULL there instead of 0. The new record is then opened for the user to complete.
void TStockPurchaseItemsQ::Create_Stock_Adjustment_From_This_Item()
{
    if (!Ask(QStringLiteral(
            "Add a \"StockAdjustments\" Record to dispose of this item?\r\rPlease remember to select "
            "a \"StockDisposalType\", and complete the resulting record with a CI etc!")))
        return;
    PostIfEditing(*this);
    const int product = FieldByName(QStringLiteral("ProductsID"))->AsInteger();
    const int id = DBObject()
                       ->Connection()
                       ->Query(QStringLiteral("INSERT INTO \"StockAdjustments\" (\"ProductsID\", "
                                              "\"StockPurchaseItemsID\") VALUES (:P, :L) RETURNING \"ID\""),
                               {{QStringLiteral("P"), product > 0 ? QVariant(product) : QVariant()},
                                {QStringLiteral("L"), ID()}})
                       .Rows.value(0)
                       .value(0)
                       .toInt();
    if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("StockAdjustments"))) {
        bo->SetID(id);
        bo->Show();
    }
}

// Takes the current supply price for the unchanged product over the one on the line, and leaves
// the line in edit for the user to store or cancel.
void TStockPurchaseItemsQ::Force_Purchase_Price_Update()
{
    StartEditing();
    ProductsIDChange(*FieldByName(QStringLiteral("ProductsID")));
}

// ---------------------------------------------------------------------------------------------
// TStockAdjustmentsQ

TStockAdjustmentsQ::TStockAdjustmentsQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

void TStockAdjustmentsQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    const QPointer<TvqDataFunctions> functions(DataFunctions());
    AddValidation(QStringLiteral("DateDone"), [functions](TField &f) {
        if (functions)
            functions->DateNotInFuture(f);
    });
    AddValidation(QStringLiteral("ReturnToSupplier"), [this](TField &f) { ReturnToSupplierChange(f); });
}

// Ticking the box queues an internal e-mail asking the accounts department for a credit note;
// clearing it does nothing. The supplier, the price and the purchase's numbers come from the
// purchase line the adjustment points to.
void TStockAdjustmentsQ::ReturnToSupplierChange(TField &aField)
{
    if (!aField.AsBoolean())
        return;
    const int line = FieldByName(QStringLiteral("StockPurchaseItemsID"))->AsInteger();
    // Without the purchase line neither supplier nor price can be traced, so the user is asked for
    // it and no mail is made.
    if (line <= 0) {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->Beep();
        Tell(QStringLiteral(
            "Please select a \"StockPurchaseItemsID\" for this StockAdjustment.\"StockPurchaseItemsID\" "
            "field is currently BLANK, but shouldcontain a link to the item that is being returned"));
        return;
    }
    TvqQuery *q = DBObject()->ExecQ();
    QString product, supplier;
    int oid = 0, fmid = 0;
    double price = 0;
    {
        // The block copies the values and frees the shared query before the mail is put together,
        // since queuing may run statements of its own.
        const auto release = qScopeGuard([q] { q->CloseUnprepare(); });
        q->CloseUnprepare();
        q->RefreshFromResource(QStringLiteral("SPIReturnToSupplier"), {line});
        if (!q->DataPresent())
            return;
        product = q->FieldByName(QStringLiteral("Product"))->AsString();
        supplier = q->FieldByName(QStringLiteral("Supplier"))->AsString();
        oid = q->FieldByName(QStringLiteral("OID"))->AsInteger();
        price = q->FieldByName(QStringLiteral("UnitPrice"))->AsFloat();
        fmid = q->FieldByName(QStringLiteral("FMID"))->AsInteger();
    }
    const QString title =
        Format(QStringLiteral("Stock Adjustment: Raise credit note for stockpurchase FMID: %d"), {fmid});
    const QString body = Format(
        QStringLiteral(
            "Dear Accounts, \r%s has created a stock adjustment for the Product: \"%s\" from Supplier: "
            "\"%s.\"\rThe original OID for the StockPurchase is: %d. The original unit price was "
            "£%f.\rThe StockAdjustment (OID: %d) shows that a total of %f units have been disposed / "
            "returned. \rCan you please raise a credit note for this item.\rPlease ignore if you have "
            "already actioned this.\rThanks, Halden."),
        {AuthorName(), product, supplier, oid, price, FieldByName(QStringLiteral("OID"))->AsInteger(),
         FieldByName(QStringLiteral("Qty"))->AsFloat()});
    HDDataFunctions()->CreateInternalEmail(
        title, body, QString(), THDDataFunctions::EmailSetting(QStringLiteral("AccountsEmailAddresses")),
        QStringLiteral("StockAdjustments"), ID());
}

// Opens a CI for this adjustment and then tries to link back to it. An adjustment that already
// names a CI keeps that link.
void TStockAdjustmentsQ::AddCIClick(QObject *)
{
    const QString name =
        QStringLiteral("StockAdjustments CI ") + FieldByName(QStringLiteral("OID"))->AsString() + u' ' +
        FullName(QStringLiteral("Products"), FieldByName(QStringLiteral("ProductsID"))->AsInteger());
    RunAddCI(QStringLiteral("StockAdjustments"), ID(), name);
    if (FieldByName(QStringLiteral("CISID"))->AsInteger() != 0)
        return;
    // 0 means that no CI for this record was found, and the field stays empty. A found one is
    // entered but not posted; it is stored with the record.
    if (const int ci = CIOfRecord(QStringLiteral("StockAdjustments"), ID())) {
        StartEditing();
        FieldByName(QStringLiteral("CISID"))->SetAsInteger(ci);
    }
}

// ---------------------------------------------------------------------------------------------
// TStockCountsQ

TStockCountsQ::TStockCountsQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

void TStockCountsQ::OnAfterPost()
{
    TvqLiveQuery::OnAfterPost();
    // The count against the stock the lots hold: the lot counted, else all the product's lots.
    const TField *counted = FieldByName(QStringLiteral("QtyCounted"));
    const int product = FieldByName(QStringLiteral("ProductsID"))->AsInteger();
    const int lot = FieldByName(QStringLiteral("StockPurchaseItemsID"))->AsInteger();
    // An empty count is different from a count of 0: the first is skipped, the second compared.
    // With neither product nor lot there is no stock to compare with.
    if (counted->IsNull() || (product <= 0 && lot <= 0))
        return;
    // A lot goes before the product. In the product query the balances are joined to the product,
    // so a product with no lots still gives its name and an expected stock of 0.
    const QVariantList row =
        lot > 0
            ? FirstRowBound(QStringLiteral("SELECT COALESCE(SUM(B.QtyRemaining), 0), MAX(P.FullName) FROM "
                                           "StockLotBalances B LEFT JOIN Products P ON P.ID = B.ProductsID "
                                           "WHERE B.ID = :L"),
                            {{QStringLiteral("L"), lot}})
            : FirstRowBound(QStringLiteral("SELECT COALESCE(SUM(B.QtyRemaining), 0), MAX(P.FullName) FROM "
                                           "Products P LEFT JOIN StockLotBalances B ON B.ProductsID = P.ID "
                                           "WHERE P.ID = :P"),
                            {{QStringLiteral("P"), product}});
    if (row.size() != 2)
        return;
    const double expected = row[0].toDouble();
    // Counted minus expected: 8 counted against 10 gives -2 and reads "2 short", while 12 would
    // read "2 over".
    const double difference = counted->AsFloat() - expected;
    const QString product_ = row[1].toString();
    // Half of the fourth decimal, the last one QtyText shows. Differences below it are rounding of
    // the floating-point sum and would print as 0.
    if (std::abs(difference) < 0.00005)
        ShowTimedMessage(Format(QStringLiteral("Counted %s of \"%s\", as the stock expects."),
                                {QtyText(expected), product_}));
    else
        ShowTimedMessage(
            Format(QStringLiteral("Counted %s of \"%s\" where the stock expects %s: %s %s. A stock "
                                  "adjustment writes the difference off or adds it."),
                   {QtyText(counted->AsFloat()), product_, QtyText(expected), QtyText(std::abs(difference)),
                    difference < 0 ? QStringLiteral("short") : QStringLiteral("over")}));
}

// Changes the type of the stock counts that share this record's DateDone, whatever their product,
// which is why the user is asked again with the date and the type spelled out.
void TStockCountsQ::Set_Stock_Count_To_Full_Or_Cycle()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    const QStringList choices{
        QStringLiteral(
            "Set all items with the same \"DateDone\" as this Item to \"FULL PHYSICAL\" Stock Count"),
        QStringLiteral("Set all items with same \"DateDone\" as this Item to \"CYCLE\" Stock Count")};
    int index = 0;
    const QString picked =
        d->SelectStringFromList(choices, index, QStringLiteral("Please pick one of the following"));
    if (picked.isEmpty())
        return;
    // The choice is recognised by its text, so the comparison uses the list itself and the wording
    // stands in one place.
    const bool full = picked == choices.first();
    const int type = full ? tyFullCount : tyCycleCount;
    const QString name = full ? QStringLiteral("FULL PHYSICAL") : QStringLiteral("CYCLE");
    // Stored first, so that a date just typed is also the one in the table and the UPDATE reaches
    // this record too.
    PostIfEditing(*this);
    const QDate date = FieldByName(QStringLiteral("DateDone"))->AsDateTime().date();
    if (!Ask(Format(
            QStringLiteral("Set all records in the StockCounts database with a \"DateDone\" of %s to \"%s\" "
                           "stock count.\rAre you sure?"),
            {DateToStr(date), name})))
        return;
    DBObject()->Connection()->Exec(
        QStringLiteral("UPDATE \"StockCounts\" SET \"StockCountsTypeID\" = :T WHERE \"DateDone\" = :D"),
        {{QStringLiteral("T"), type}, {QStringLiteral("D"), date}});
    // The UPDATE went past the dataset, so the record is read again to show its new type.
    if (Active() && ID() > 0)
        SetID(ID());
}

// ---------------------------------------------------------------------------------------------
// TStockUsedQ, TProductInputsQ

TStockUsedQ::TStockUsedQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

void TStockUsedQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    AddValidation(QStringLiteral("ProductsID"), [this](TField &f) { ProductsIDChange(f); });
}

// Fills in the recipe for an ingredient: the destination line names the product being made,
// ProductInputs gives the quantity per unit, and the line's ordered quantity goes into QtyRecipe.
// An ingredient that is not in the recipe gives 0 per unit, and a missing line gives 0 for both.
// If it is listed twice, the row with the lowest ID counts.
void TStockUsedQ::ProductsIDChange(TField &aField)
{
    const int ingredient = aField.AsInteger();
    if (ingredient < 1)
        return;
    const QVariantList row = FirstRowBound(
        QStringLiteral(
            "SELECT (SELECT PI.\"QtyUsed\" FROM \"ProductInputs\" PI WHERE PI.\"ProductsID\" = "
            "L.\"ProductsID\" AND PI.\"IngredientsID\" = :I ORDER BY PI.\"ID\" LIMIT 1), L.\"QtyOrdered\" "
            "FROM \"StockPurchaseItems\" L WHERE L.\"ID\" = :L"),
        {{QStringLiteral("I"), ingredient},
         {QStringLiteral("L"), FieldByName(QStringLiteral("DestinationStockPurchaseItemsID"))->AsInteger()}});
    FieldByName(QStringLiteral("QtyUnit"))->SetAsFloat(row.value(0).toDouble());
    FieldByName(QStringLiteral("QtyRecipe"))->SetAsFloat(row.value(1).toDouble());
}

TProductInputsQ::TProductInputsQ(QObject *aOwner, const QString &aTableName)
    : TvqLiveQuery(aOwner, aTableName)
{
}

void TProductInputsQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    AddValidation(QStringLiteral("PercentIngredient"), [this](TField &f) { PercentIngredientChange(f); });
}

void TProductInputsQ::PercentIngredientChange(TField &aField)
{
    const int product = FieldByName(QStringLiteral("ProductsID"))->AsInteger();
    if (product < 1)
        return;
    const double weight = FirstRow(QStringLiteral(" SELECT Weight FROM Products WHERE ID = %d "), {product})
                              .value(0)
                              .toDouble();
    if (weight > 0)
        FieldByName(QStringLiteral("QtyUsed"))->SetAsFloat(weight * aField.AsFloat());
    else
        ShowTimedMessage(QStringLiteral(
            "No UnitWeight field added in the \"Products\" table ... cannot calculate Values"));
}

// ---------------------------------------------------------------------------------------------
// TEventsQ

TEventsQ::TEventsQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

// Proposes ten o'clock today as the start, set before the base handler runs.
void TEventsQ::OnAfterInsert()
{
    FieldByName(QStringLiteral("DateStart"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(10, 0)));
    TvqLiveQuery::OnAfterInsert();
}

// Here the rules are attached ahead of the base handler, unlike in the other datasets. The Memo
// rule is added where the field exists and asks for a text that is not empty.
void TEventsQ::OnAfterOpen()
{
    AddValidation(QStringLiteral("DateStart"), [this](TField &f) { DateStartChange(f); });
    AddValidation(QStringLiteral("DateEnd"), [this](TField &f) { DateEndChange(f); });
    if (TField *memo = FindField(QStringLiteral("Memo")))
        Constraints()->AddValidation(memo, vNotEmptyStr);
    TvqLiveQuery::OnAfterOpen();
}

// Keeps an event one hour long by default: a start of 14:30 sets the end to 15:30. It also
// replaces an end entered earlier, so a longer event needs its end set after the start.
void TEventsQ::DateStartChange(TField &aField)
{
    if (BlankField(&aField))
        return;
    FieldByName(QStringLiteral("DateEnd"))->SetAsDateTime(aField.AsDateTime().addSecs(3600));
}

// Nothing is compared while one of the two times is blank, and an end equal to the start passes.
// The user is warned, but the value stays.
void TEventsQ::DateEndChange(TField &aField)
{
    const TField *start = FieldByName(QStringLiteral("DateStart"));
    if (BlankField(start) || BlankField(&aField) || start->AsDateTime() <= aField.AsDateTime())
        return;
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->Beep();
    Tell(QStringLiteral("End time for this event is before start time! Please change"));
}

// A new event is checked against the staff member's diary just before it is stored; changes to an
// existing event are not checked. The check warns and does not stop the post.
void TEventsQ::OnBeforePost()
{
    TvqLiveQuery::OnBeforePost();
    if (State() != dsInsert)
        return;
    HDDataFunctions()->CheckForDoubleBooking(FieldByName(QStringLiteral("StaffID"))->AsInteger(),
                                             FieldByName(QStringLiteral("DateStart"))->AsDateTime(),
                                             FieldByName(QStringLiteral("DateEnd"))->AsDateTime());
}

// The current event supplies the memo, staff member, type and start with which the repeat form
// opens.
void TEventsQ::Add_Repeated_Events()
{
    ShowRepeatedEventsForm(FieldByName(QStringLiteral("Memo"))->AsString(), TableName(),
                           FieldByName(QStringLiteral("StaffID"))->AsInteger(),
                           FieldByName(QStringLiteral("EventsTypeID"))->AsInteger(),
                           FieldByName(QStringLiteral("DateStart"))->AsDateTime());
}

// ---------------------------------------------------------------------------------------------
// TQualityTestsQ, TMaintenanceQ

TQualityTestsQ::TQualityTestsQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName)
{
}

// Hands over the test and a title made from the product's name. No link back to the CI is written
// into the test.
void TQualityTestsQ::AddCIClick(QObject *)
{
    RunAddCI(
        QStringLiteral("QualityTests"), ID(),
        QStringLiteral("QualityTests CI ") +
            FullName(QStringLiteral("Products"), FieldByName(QStringLiteral("ProductsID"))->AsInteger()));
}

TMaintenanceQ::TMaintenanceQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

// Works like the stock adjustment's command: the CI is titled with the task and its asset, and its
// ID goes into CISID if that field is still empty. The record then stays in edit until it is
// posted.
void TMaintenanceQ::AddCIClick(QObject *)
{
    const QString name =
        QStringLiteral("Maintenance CI ") + FieldByName(QStringLiteral("Name"))->AsString() + u' ' +
        FullName(QStringLiteral("Assets"), FieldByName(QStringLiteral("AssetsID"))->AsInteger());
    RunAddCI(QStringLiteral("Maintenance"), ID(), name);
    if (FieldByName(QStringLiteral("CISID"))->AsInteger() != 0)
        return;
    if (const int ci = CIOfRecord(QStringLiteral("Maintenance"), ID())) {
        StartEditing();
        FieldByName(QStringLiteral("CISID"))->SetAsInteger(ci);
    }
}

void TCommunicationsQ::Add_Sender_Email_Address_to_this_Organisation()
{
    TBaseCommunicationsQ::Add_Sender_Email_Address_to_this_Organisation();
}

void TCISQ::Save_As_PDF()
{
    TBaseCISQ::Save_As_PDF();
}

// Called at the start of TMainForm::FormCreate, before the application window is made. A dataset
// class added here should also be named in TMainForm::ApplicationClassNames, or the start-up check
// will not notice when it is missing.
void RegisterObjectsClasses()
{
    const QString unit = QStringLiteral("uObjects");
    // In place of the framework's stand-ins under these names.
    RegisteredClasses().RegisterDataSetClass<TCISQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TCommunicationsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TCustomerProductsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TSalesInvoiceItemsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TSalesInvoicesQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TEventsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TExportDetailsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TProductInputsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TStockAdjustmentsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TStockCountsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TStockPurchaseItemsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TStockPurchasesQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TStockUsedQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TProductionQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TQualityTestsQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TMaintenanceQ>(unit);
    RegisteredClasses().RegisterDataSetClass<TOrganisationsQ>(unit);
}
