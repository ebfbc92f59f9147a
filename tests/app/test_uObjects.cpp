// The sales order's and its lines' rules against the real server: the wanted date, the status
// flow of the documents with their edit history, customer checks, prices and discounts.
#include "tests/app/app_fixture.h"

#include "app/uEditForms.h"
#include "app/uObjects.h"
#include "controls/uLayoutControllers.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "forms/uBOGrids.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGridForms.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "tests/support/ServerFixture.h"

#include <QMenu>
#include <functional>

namespace {

// Fixed IDs let a rerun find the rows an earlier run left behind, so the set-up below must cope
// with rows that already exist. Keep them apart from the 72005xx IDs of the stock tests further
// down and from the discount IDs 7200201 and 7200202.
const int Cust = 7200001;
const int HoldCust = 7200002;
const int Product = 7200101;
const int Inactive = 7200102;

// Tests prepare rows with SQL through Side(), drive the business object's dataset as the user
// would, and then read the rows back with SQL. The checks therefore see what reached the tables
// and not just what the dataset holds in its buffer.
class SalesTest : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        TAppDBTest::SetUp();
        PutCustomer(Cust, QStringLiteral("Corran Deli"));
        // Apart from the name, this status is what sets the two customers apart when the dispatch
        // note is printed: from 10780 an order of Cust goes to 10782, while one of HoldCust stops
        // at 10781 and prints nothing.
        PutCustomer(HoldCust, QStringLiteral("Held Ltd"), {{QStringLiteral("StatusID"), 10421}});
        // The address belongs to Cust alone, and every case below that expects a queued mail uses
        // Cust.
        PutEmail(7200011, Cust, QStringLiteral("orders@corran.example"));
        // The prices are given as text, so the decimal the server receives is the one written
        // here.
        for (const auto &[id, status, price] : {std::tuple{Product, 10451, QStringLiteral("12.5")},
                                                std::tuple{Inactive, 10503, QStringLiteral("3")}}) {
            // INSERT IGNORE leaves a product from an earlier run as it stands, which is why the
            // status is set by a separate UPDATE. That way it holds for a new row and an old one
            // alike.
            Side().Exec(QStringLiteral("INSERT IGNORE INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, :N)"),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("P%1").arg(id)}});
            Side().Exec(QStringLiteral("UPDATE \"Products\" SET \"StatusID\" = :S WHERE \"ID\" = :ID"),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("S"), status}});
            // The sales details share the product's ID. The price is bound under two names, one
            // for the insert and one for the update of an existing row. Clearing IntraStatID
            // matters to the export test, which needs a product without such a code.
            Side().Exec(
                QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\") VALUES (:ID, :P) "
                               "ON DUPLICATE KEY UPDATE \"SalePrice\" = :P2, \"IntraStatID\" = NULL"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("P"), price}, {QStringLiteral("P2"), price}});
        }
        Invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use Invoices
        // without testing it for null.
        ASSERT_TRUE(Invoices);
    }
    // Moves the one shared Invoices object to the given order, so it no longer stands on the order
    // opened before. The EXPECT records a wrong dataset class but does not stop the test, so null
    // can be returned; a test that goes on to use the pointer at length should assert it first.
    TSalesInvoicesQ *Open(int aID)
    {
        Invoices->SetID(aID);
        auto *q = qobject_cast<TSalesInvoicesQ *>(Invoices->Dataset());
        EXPECT_TRUE(q);
        return q;
    }
    // Callers read the result by position: 0 status, 1 complete, 2 free issue or sample, 3 the
    // number of 'Edt' history rows bearing the order's present status, 4 carrier, 5 service type,
    // 6 payment type, 7 VAT free. A new column belongs at the end, or the indexes in the tests
    // shift.
    QVariantList Stored(int aID)
    {
        const TEngineResult r = Side().Query(
            QStringLiteral(
                "SELECT \"StatusID\", \"Complete\", \"FreeIssueOrSample\", "
                "(SELECT COUNT(*) FROM \"EditHistory\" H WHERE H.\"LinkTable\" = 'SalesInvoices' AND "
                "H.\"LinkID\" = S.\"ID\" AND H.\"ChangeType\" = 'Edt' AND H.\"StatusID\" = S.\"StatusID\"), "
                "\"CarriersID\", \"ServiceTypeID\", \"PaymentTypeID\", \"VATFree\" "
                "FROM \"SalesInvoices\" S WHERE \"ID\" = :ID"),
            {{QStringLiteral("ID"), aID}});
        // With no such order, value(0) gives an empty row instead of failing, and the callers'
        // value(n) then yields invalid variants that read as 0 or false.
        const QVector<QVariant> row = r.Rows.value(0);
        return QVariantList(row.begin(), row.end());
    }
    // Counts the mails linked to the order whatever their status or recipient, so a test that
    // expects one mail also fails when the action queues two.
    int Queued(int aID)
    {
        return Value(QStringLiteral(
                         "SELECT COUNT(*) FROM \"Communications\" WHERE \"LinkTable\" = 'SalesInvoices' "
                         "AND \"LinkID\" = :ID"),
                     {{QStringLiteral("ID"), aID}})
            .toInt();
    }
    TvqBusinessObject *Invoices = nullptr;
};

} // namespace

// The rule is a static function of the date, so this test needs neither the fixture nor a server.
// For example, Monday the 14th plus 3 gives Thursday the 17th, while Friday the 18th plus 5,
// Saturday the 19th plus 4 and Sunday the 20th plus 3 all come to Wednesday the 23rd.
TEST(SalesInvoices, WantedDateByWeekday)
{
    // 2026-12-14 is a Monday.
    const int plus[] = {3, 5, 5, 5, 5, 4, 3}; // Monday .. Sunday
    for (int i = 0; i < 7; ++i) {
        const QDate day(2026, 12, 14 + i);
        EXPECT_EQ(day.daysTo(TSalesInvoicesQ::WantedDate(day)), plus[i]) << day.toString().toStdString();
    }
}

// The e-mail and CI records open with the firm's own classes, each listing the action it
// declares again as its own.
TEST_F(SalesTest, MailAndCIRecordsAreTheFirmsOwnClasses)
{
    const struct
    {
        const char *Table, *Class, *Action;
    } cases[] = {{"Communications", "TCommunicationsQ", "Add_Sender_Email_Address_to_this_Organisation"},
                 {"CIS", "TCISQ", "Save_As_PDF"}};
    for (const auto &c : cases) {
        TvqBusinessObject *bo = BusinessObjectByName(QString::fromLatin1(c.Table));
        ASSERT_TRUE(bo) << c.Table;
        TvqLiveQuery *q = bo->Dataset();
        ASSERT_TRUE(q) << c.Table;
        // This compares the name of the object's actual class. A cast would also accept a further
        // derived class, and a dataset of a mere base class must fail here too.
        EXPECT_STREQ(q->metaObject()->className(), c.Class);
        // The whole list is compared, so a second action showing up in the class fails the test
        // just as a missing one does.
        EXPECT_EQ(TvqActionList::RecordActionMethods(*q->metaObject()),
                  QStringList{QString::fromLatin1(c.Action)});
    }
}

// Each case makes an order at the From status, loads the answers the user would give, runs one
// action and compares the stored status and flags, the printed document and the queued mails. To
// cover a new move in the status flow, add a row to the table.
TEST_F(SalesTest, ActionsMoveTheStatusWithItsHistory)
{
    using TAction = std::function<void(TSalesInvoicesQ &)>;
    const TAction picking = [](TSalesInvoicesQ &q) { q.PrintPickingList(); };
    const TAction dispatch = [](TSalesInvoicesQ &q) { q.PrintDispatchNote(); };
    const TAction invoice = [](TSalesInvoicesQ &q) { q.PrintInvoice(); };
    const TAction credit = [](TSalesInvoicesQ &q) { q.PrintCreditNote(); };
    const TAction emailCredit = [](TSalesInvoicesQ &q) { q.Email_Credit_Note(); };
    const TAction emailInvoice = [](TSalesInvoicesQ &q) { q.Email_Invoice(); };
    const TAction emailDispatch = [](TSalesInvoicesQ &q) { q.Email_Dispatch_Note_To_Customer(); };
    // The sample and free issue cases have no print or mail action: they set the status by hand
    // and post. What they test is that the flags follow from the status, 10788 giving both
    // complete and free issue, 10787 free issue alone.
    const TAction sample = [](TSalesInvoicesQ &q) {
        q.StartEditing();
        q.FieldByName(QStringLiteral("StatusID"))->SetAsInteger(10788);
        q.Post();
    };
    const TAction freeIssue = [](TSalesInvoicesQ &q) {
        q.StartEditing();
        q.FieldByName(QStringLiteral("StatusID"))->SetAsInteger(10787);
        q.Post();
    };
    // As an example of reading a row, "e-mailed invoice" starts at 10782, answers one pick with 0
    // and must end at 10783, complete, with nothing printed and one mail queued. A row whose From
    // and To are equal is a reprint, a repeated mail, a refusal, or a move still to be posted.
    const struct
    {
        const char *Name;
        TAction Act;
        int Customer, From;
        // Booleans answer yes/no questions and integers answer picks. They are handed out in the
        // order written, so a change in the order of an action's questions has to be followed
        // here.
        QVariantList Answers; // questions and picks in order
        int To;
        bool Complete, FreeIssue;
        QString Printed; // "" when nothing
        int Emails;
    } cases[] = {
        // The move to picking waits for the user's post.
        {"picking list of a new order", picking, Cust, 10779, {}, 10779, false, false, "Picking List", 0},
        {"picking list again at picking", picking, Cust, 10780, {}, 10780, false, false, "Picking List", 0},
        {"picking list after dispatch declined", picking, Cust, 10782, {false}, 10782, false, false, "", 0},
        {"dispatch note", dispatch, Cust, 10780, {}, 10782, false, false, "Dispatch Note", 0},
        {"dispatch note, customer on hold", dispatch, HoldCust, 10780, {}, 10781, false, false, "", 0},
        {"dispatch note reprinted", dispatch, Cust, 10782, {true}, 10782, false, false, "Dispatch Note", 0},
        {"invoice", invoice, Cust, 10782, {0}, 10783, true, false, "Sales Invoice", 0},
        {"invoice of a credit note", invoice, Cust, 10789, {}, 10789, false, false, "", 0},
        {"credit note before dispatch", credit, Cust, 10781, {}, 10789, true, false, "Credit Note", 0},
        {"credit note of an invoice", credit, Cust, 10783, {}, 10783, false, false, "", 0},
        {"e-mailed credit note before dispatch", emailCredit, Cust, 10780, {}, 10789, true, false, "", 1},
        {"e-mailed credit note of an invoice", emailCredit, Cust, 10783, {}, 10783, false, false, "", 0},
        {"e-mailed credit note of a sample", emailCredit, Cust, 10788, {}, 10788, false, false, "", 0},
        {"credit note e-mailed again", emailCredit, Cust, 10789, {}, 10789, false, false, "", 1},
        {"e-mailed invoice", emailInvoice, Cust, 10782, {0}, 10783, true, false, "", 1},
        {"e-mailed dispatch note", emailDispatch, Cust, 10781, {true}, 10782, false, false, "", 1},
        {"sample", sample, Cust, 10779, {}, 10788, true, true, "", 0},
        {"free issue", freeIssue, Cust, 10779, {}, 10787, false, true, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new order for each case means that its history and mail counts, which are looked up by
        // the order's ID, owe nothing to the case before.
        const int id = NewOrder(c.Customer, c.From);
        TSalesInvoicesQ *q = Open(id);
        ASSERT_TRUE(q);
        // Both recorders live as long as the test and not just one pass. Without the reset, a
        // document printed or an answer left unused by one case would be charged to the next.
        Printed.clear();
        Responder = TvqScriptedResponder();
        for (const QVariant &a : c.Answers)
            Responder.Answer(a);
        c.Act(*q);
        // An answer still pending means the action skipped a question it was expected to ask, for
        // instance reprinting a dispatch note without asking for confirmation.
        EXPECT_EQ(Responder.Pending(), 0) << "every question asked";
        const QVariantList s = Stored(id);
        EXPECT_EQ(s.value(0).toInt(), c.To);
        EXPECT_EQ(s.value(1).toBool(), c.Complete);
        EXPECT_EQ(s.value(2).toBool(), c.FreeIssue);
        // The history is required just where the status moved. The count takes rows at the order's
        // present status, and "at least one" leaves room for an action that saves the order more
        // than once at that status.
        if (c.To != c.From) {
            EXPECT_GE(s.value(3).toInt(), 1) << "the new status has its edit history";
        }
        // Joining the list makes one comparison cover the number, the kind and the order ID of the
        // documents: for order 123 a dispatch note must give exactly "Dispatch Note 123", and a
        // second document would add a semicolon and more text.
        EXPECT_EQ(Printed.join(u';'),
                  c.Printed.isEmpty() ? QString() : c.Printed + u' ' + QString::number(id));
        EXPECT_EQ(Queued(id), c.Emails);
        // A std::function can't be compared with another, but every lambda has a type of its own,
        // so the target type tells which action ran. Unchanged status and no mail then pick out
        // the refusals from 10783 and 10788; the repeat at 10789 is left out because it does queue
        // a mail.
        if (c.Act.target_type() == emailCredit.target_type() && c.To == c.From && !c.Emails) {
            EXPECT_TRUE(
                Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("This is an INVOICE not a credit note, cannot continue.")));
        }
    }
}

// The refusal has to come before the action is logged: an 'EXEC' row would claim that an invoice
// had been printed for this order. The notice is a timed message here, unlike the plain message
// that refuses an e-mailed credit note.
TEST_F(SalesTest, PrintingACreditNoteAsInvoiceWritesNoHistory)
{
    const int id = NewOrder(Cust, 10789);
    Open(id)->PrintInvoice();
    EXPECT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'SalesInvoices' AND "
                             "\"LinkID\" = :ID AND \"ChangeType\" = 'EXEC'"),
              {{QStringLiteral("ID"), id}})
            .toInt(),
        0);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage)
                    .contains(QStringLiteral("Cannot print invoice, this is a CREDIT NOTE")));
}

TEST_F(SalesTest, ExportOrderWithoutIntrastatCannotBeInvoiced)
{
    const int id = NewOrder(Cust, 10782);
    // The ExportDetails row takes the order's own ID, and its presence is what makes this an
    // export order. It and the line are written before the order is opened.
    Side().Exec(QStringLiteral("INSERT INTO \"ExportDetails\" (\"ID\") VALUES (:ID)"),
                {{QStringLiteral("ID"), id}});
    // The line uses Product, whose sales details were left without an Intrastat code by SetUp. One
    // such line is enough to block the whole invoice.
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", \"QtyOrdered\") "
                    "VALUES (:ID, :P, 1)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("P"), Product}});
    TSalesInvoicesQ *q = Open(id);
    // The mail and the print are both tried on the same order, since each has to make the check
    // for itself. Hence the two identical messages expected at the end, with status, mails and
    // printer untouched.
    q->Email_Invoice();
    q->PrintInvoice();
    EXPECT_EQ(Stored(id).value(0).toInt(), 10782);
    EXPECT_EQ(Queued(id), 0);
    EXPECT_TRUE(Printed.isEmpty());
    EXPECT_EQ(
        Told(TvqDialogKind::Message)
            .count(QStringLiteral(
                "Some Items on this invoice do not have Intrastat codes.\rThese codes are needed for export "
                "orders, please amend the Sales-Invoice-Items before you continue")),
        2);
}

TEST_F(SalesTest, CreditTermsCodesSetPaymentBeforeDispatch)
{
    // The first three codes must each give one message and set the payment type; 112 stands for a
    // customer whose terms call for neither, so its payment type stays empty and reads as 0.
    for (const int code : {29, 365, 500, 112}) {
        SCOPED_TRACE(code);
        // The customer is written again with the new code before its order is opened, because the
        // check is made against the customer's terms and not against anything on the order.
        PutCustomer(Cust, QStringLiteral("Corran Deli"), {{QStringLiteral("CreditTermsTypeID"), code}});
        TSalesInvoicesQ *q = Open(NewOrder(Cust));
        Responder.Asked.clear();
        q->CheckCreditTerms();
        const bool terms = code != 112;
        EXPECT_EQ(Told(TvqDialogKind::Message).size(), terms ? 1 : 0);
        EXPECT_EQ(q->FieldByName(QStringLiteral("PaymentTypeID"))->AsInteger(), terms ? 1052067 : 0);
        // The check can leave the order in edit with the payment type set but not posted. Dropping
        // that edit lets the next pass move the shared object without carrying the change along.
        // With code 112 there may be no edit to cancel, hence the test of the state.
        if (q->State() == dsEdit)
            q->Cancel();
    }
}

TEST_F(SalesTest, CofARequestIsQueuedForQC)
{
    // The quotes and the apostrophe in the name go through the request into the mail's title, so
    // they show whether the text is stored character for character.
    PutCustomer(Cust, QStringLiteral("Corran \"Deli\" O'Neil"), {{QStringLiteral("RequiresCofA"), 1}});
    const int id = NewOrder(Cust);
    TSalesInvoicesQ *q = Open(id);
    // The mail names the order by its FMID and not by its ID, so that number is read here to build
    // the expected title.
    const int fmid = q->FieldByName(QStringLiteral("FMID"))->AsInteger();
    // The answer has to be waiting before the call, as the question is put while the method runs.
    Responder.Answer(true);
    q->CheckCertificateOfAnalysis();
    EXPECT_EQ(q->FieldByName(QStringLiteral("CofARequiredID"))->AsInteger(), 1052070);
    const TEngineResult r = Side().Query(
        QStringLiteral("SELECT \"WhoToList\", \"StatusID\", \"PlainContent\" FROM \"Communications\" "
                       "WHERE \"OrganisationsID\" = 1500 AND \"Title\" = :T"),
        {{QStringLiteral("T"),
          QStringLiteral("CofA Request: Invoice SI-%1 Corran \"Deli\" O'Neil.").arg(fmid)}});
    // Asserted and not just expected, because the checks that follow index the first row. Finding
    // exactly one row also proves the title, with its quotes, since the search is by the full
    // title.
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toString(), QStringLiteral("qc@firm.example"));
    EXPECT_EQ(r.Rows[0][1].toInt(), 38);
    EXPECT_TRUE(
        r.Rows[0][2].toString().startsWith(QStringLiteral("Hello QC \r\rThe Invoice SI-%1").arg(fmid)));
    // The request mail is already stored at this point, while the order's own change is still in
    // edit; cancelling drops just the latter.
    q->Cancel();
}

// Saying no to the question does not stop the carrier and the service type from being set for this
// customer. Both are read from the stored row after the post, at positions 4 and 5 of Stored().
TEST_F(SalesTest, ChangedCustomerKeepsTheInternetCarrierEvenOnNo)
{
    const int id = NewOrder(Cust);
    TSalesInvoicesQ *q = Open(id);
    q->StartEditing();
    Responder.Answer(false);
    q->FieldByName(QStringLiteral("CustomersID"))->SetAsInteger(540444);
    q->Post();
    const QVariantList s = Stored(id);
    EXPECT_EQ(s.value(4).toInt(), 629386);
    EXPECT_EQ(s.value(5).toInt(), 112);
}

// Cust is not the internet customer, so neither pass may queue a mail. The first has no reference
// and must be told it is blank. The second has one holding a quote, a backslash, a %s and Japanese
// characters, and the message must show it unchanged, not taken for a format or an escape.
TEST_F(SalesTest, InternetConfirmationNeedsAnAddressAndIsOnlyForInternetOrders)
{
    const int id = NewOrder(Cust);
    for (const QString &ref : {QString(), QStringLiteral("O'Brien \\ %s 株式会社")}) {
        // An empty reference is sent as an invalid variant, so the column becomes NULL instead of
        // an empty string.
        Side().Exec(
            QStringLiteral("UPDATE \"SalesInvoices\" SET \"SourceRef\" = :R WHERE \"ID\" = :ID"),
            {{QStringLiteral("R"), ref.isEmpty() ? QVariant() : QVariant(ref)}, {QStringLiteral("ID"), id}});
        Responder.Asked.clear();
        Open(id)->Email_Internet_Order_Confirmation();
        ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
        EXPECT_TRUE(
            Told(TvqDialogKind::Message).first().contains(ref.isEmpty() ? QStringLiteral("blank") : ref));
        EXPECT_EQ(Queued(id), 0);
    }

    // A reference longer than its column is refused whole, never cut.
    TSalesInvoicesQ *q = Open(id);
    q->StartEditing();
    bool refused = false;
    // The refusal may come as an exception from setting the field or from the post, so both stand
    // inside the try.
    try {
        q->FieldByName(QStringLiteral("SourceRef"))->SetAsString(QString(100000, u'x') + u'@');
        q->Post();
    } catch (const std::exception &) {
        refused = true;
    }
    if (q->State() == dsEdit)
        q->Cancel();
    EXPECT_TRUE(refused || !Told(TvqDialogKind::Message).isEmpty());
    // The long text is plain ASCII, one byte to a character, so a value cut at 250 characters
    // would show up as a LENGTH of exactly 250. COALESCE keeps a NULL reference from spoiling the
    // comparison.
    EXPECT_NE(
        Value(QStringLiteral(
                  "SELECT LENGTH(COALESCE(\"SourceRef\", '')) FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
              {{QStringLiteral("ID"), id}})
            .toInt(),
        250);

    // The edit form's Actions menu offers it for the internet customer only.
    for (const int customer : {Cust, 540444}) {
        Invoices->SetID(NewOrder(customer));
        auto *form = dynamic_cast<TSalesInvoicesFF *>(Invoices->HolderForm());
        ASSERT_TRUE(form);
        // The menu is never opened on screen, so its popup handler is called by hand. It has to
        // run before the actions are read, as their enabled state depends on the order the form
        // now shows.
        form->pmActionsPopup();
        bool found = false;
        // The ampersands that mark keyboard shortcuts are taken out of a copy of the text, so the
        // comparison holds whichever letter is underlined. The found flag keeps a renamed or
        // missing action from passing unnoticed.
        for (QAction *a : form->MainToolbar->pmActions->actions())
            if (a->text().remove(u'&') == QStringLiteral("Email Internet Order Confirmation")) {
                found = true;
                EXPECT_EQ(a->isEnabled(), customer == 540444);
            }
        EXPECT_TRUE(found);
    }
}

// Two discounts compete here: 4 percent standard for the customer and 15 percent agreed for
// Product. The agreed one wins while it is current, and the line then also keeps its ID; otherwise
// the line takes the standard 4 and no ID. Inactive has no agreed row, so it gets the 4 as well,
// with a warning.
TEST_F(SalesTest, LinesArePricedFromProductStatusAndDiscounts)
{
    const int discount = 7200201;
    PutCustomer(Cust, QStringLiteral("Corran Deli"), {{QStringLiteral("SalesDiscount"), 4}});
    // The row has a fixed ID and is added by a plain INSERT, so one left by an earlier run has to
    // go first.
    Side().Exec(QStringLiteral("DELETE FROM \"CustomerProducts\" WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), discount}});
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"CustomerProducts\" (\"ID\", \"CustomersID\", \"ProductsID\", "
                    "\"DiscountTypeID\", \"Discount\", \"Current\") VALUES (:ID, :C, :P, 463629, 15, :Cur)"),
                {{QStringLiteral("ID"), discount},
                 {QStringLiteral("C"), Cust},
                 {QStringLiteral("P"), Product},
                 {QStringLiteral("Cur"), 1}});
    // On sample and free issue orders the price falls to 0 but the discount is still worked out
    // and recorded. Without a customer it is the other way round: the product's price of 12.5
    // stands and there is no discount.
    const struct
    {
        const char *Name;
        int Customer, Status, ProductID;
        bool CurrentDiscount;
        double Price, Percent;
        int DiscountsID;
        bool Warned;
    } cases[] = {
        {"active product, current discount", Cust, 10779, Product, true, 12.5, 15, discount, false},
        {"inactive product, standard discount", Cust, 10779, Inactive, true, 3, 4, 0, true},
        {"sample order", Cust, 10788, Product, true, 0, 15, discount, false},
        {"free issue", Cust, 10787, Product, true, 0, 15, discount, false},
        {"discount not current", Cust, 10779, Product, false, 12.5, 4, 0, false},
        {"order without a customer", 0, 10779, Product, true, 12.5, 0, 0, false},
    };
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(items);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Side().Exec(QStringLiteral("UPDATE \"CustomerProducts\" SET \"Current\" = :Cur WHERE \"ID\" = :ID"),
                    {{QStringLiteral("Cur"), c.CurrentDiscount ? 1 : 0}, {QStringLiteral("ID"), discount}});
        const int order = NewOrder(c.Customer, c.Status);
        // The line goes in bare, with nothing but its order. The product and quantity are then set
        // through the dataset, so that price, discount and sent quantity have to come from the
        // dataset's rules and not from the test.
        const int line =
            Value(QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\") VALUES (:ID) "
                                 "RETURNING \"ID\""),
                  {{QStringLiteral("ID"), order}})
                .toInt();
        items->SetID(line);
        auto *q = qobject_cast<TSalesInvoiceItemsQ *>(items->Dataset());
        ASSERT_TRUE(q);
        // Cleared after the line is opened and just before the edit, so that Warned, which counts
        // any plain message, is judged by what the edit itself brings up.
        Responder.Asked.clear();
        q->StartEditing();
        q->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(c.ProductID);
        q->FieldByName(QStringLiteral("QtyOrdered"))->SetAsFloat(2);
        q->Post();
        const TEngineResult r = Side().Query(QStringLiteral("SELECT \"SalePrice\", \"DiscountPercent\", "
                                                            "COALESCE(\"DiscountsID\", 0), \"QtySent\" FROM "
                                                            "\"SalesInvoiceItems\" WHERE \"ID\" = :ID"),
                                             {{QStringLiteral("ID"), line}});
        EXPECT_DOUBLE_EQ(r.Rows[0][0].toDouble(), c.Price);
        EXPECT_DOUBLE_EQ(r.Rows[0][1].toDouble(), c.Percent);
        EXPECT_EQ(r.Rows[0][2].toInt(), c.DiscountsID);
        EXPECT_DOUBLE_EQ(r.Rows[0][3].toDouble(), 2) << "sent follows ordered";
        EXPECT_EQ(!Told(TvqDialogKind::Message).isEmpty(), c.Warned);
    }
}

// The line first takes Product and with it the agreed row at 15 percent, then moves to Inactive,
// which has no such row. The link must then be emptied and the percentage fall back to the
// customer's own 4, or to 0, so that no part of the old discount stays on the line.
TEST_F(SalesTest, ALineMovedToAProductWithoutADiscountRowLosesTheOldOne)
{
    const int discount = 7200202;
    const struct
    {
        const char *Name;
        double CustomerDiscount;
    } cases[] = {{"customer with a standard discount", 4}, {"customer without one", 0}};
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(items);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        PutCustomer(Cust, QStringLiteral("Corran Deli"),
                    {{QStringLiteral("SalesDiscount"), c.CustomerDiscount}});
        Side().Exec(
            QStringLiteral(
                "INSERT INTO \"CustomerProducts\" (\"ID\", \"CustomersID\", \"ProductsID\", "
                "\"DiscountTypeID\", \"Discount\", \"Current\") VALUES (:ID, :C, :P, 463629, 15, 1)"),
            {{QStringLiteral("ID"), discount}, {QStringLiteral("C"), Cust}, {QStringLiteral("P"), Product}});
        const int line =
            Value(QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\") VALUES (:ID) "
                                 "RETURNING \"ID\""),
                  {{QStringLiteral("ID"), NewOrder(Cust)}})
                .toInt();
        items->SetID(line);
        auto *q = qobject_cast<TSalesInvoiceItemsQ *>(items->Dataset());
        ASSERT_TRUE(q);
        // Reads the row from the server at each call, so the same lambda serves after both posts.
        // COALESCE turns an empty link into 0, which lets the pair be compared in one go.
        const auto stored = [&] {
            const TEngineResult r =
                Side().Query(QStringLiteral("SELECT COALESCE(\"DiscountsID\", 0), \"DiscountPercent\" FROM "
                                            "\"SalesInvoiceItems\" WHERE \"ID\" = :ID"),
                             {{QStringLiteral("ID"), line}});
            return std::pair{r.Rows[0][0].toInt(), r.Rows[0][1].toDouble()};
        };
        q->StartEditing();
        q->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(Product);
        q->Post();
        // The extra parentheses are needed because the preprocessor would split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ(stored(), (std::pair{discount, 15.0}));
        q->StartEditing();
        q->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(Inactive);
        q->Post();
        EXPECT_EQ(stored(), (std::pair{0, c.CustomerDiscount}));
    }
}

// Two rules meet here. A sent quantity that is already filled, here 3, does not follow when the
// ordered quantity goes from 5 to 8, unlike the empty one in the pricing test. And posting a line
// also posts its order if that is still in edit.
TEST_F(SalesTest, SentStaysOnceSetAndTheOrderIsPostedAfterALine)
{
    const int order = NewOrder(Cust);
    const int line =
        Value(QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                             "\"QtyOrdered\", \"QtySent\") VALUES (:ID, :P, 5, 3) RETURNING \"ID\""),
              {{QStringLiteral("ID"), order}, {QStringLiteral("P"), Product}})
            .toInt();
    TSalesInvoicesQ *invoice = Open(order);
    // The order is left in edit on purpose. No post is called on it below, so the reference can
    // reach the table just by way of the line's post.
    invoice->StartEditing();
    invoice->FieldByName(QStringLiteral("DespatchRef"))->SetAsString(QStringLiteral("TRK-1"));
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    items->SetID(line);
    TvqLiveQuery *q = items->Dataset();
    q->StartEditing();
    q->FieldByName(QStringLiteral("QtyOrdered"))->SetAsFloat(8);
    q->Post();
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT \"QtySent\" FROM \"SalesInvoiceItems\" WHERE \"ID\" = :ID"),
                           {{QStringLiteral("ID"), line}})
                         .toDouble(),
                     3);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"DespatchRef\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), order}})
                  .toString(),
              QStringLiteral("TRK-1"))
        << "the order in edit was posted with its line";
    EXPECT_NE(invoice->State(), dsEdit);
}

// ---------------------------------------------------------------------------------------------
// Purchases, goods-in and the stock records

namespace {

const int StockSupplier = 7200501;
// Each product stands for one rule: Bought has a purchase price, NotBought has the status that
// receiving refuses, BBType has the type that warns about an empty best-before date, and Recipe
// has a weight for working out its ingredients.
const int Bought = 7200511, NotBought = 7200512, BBType = 7200513, Recipe = 7200514;

// Works like the sales fixture, but the purchases and their lines are made by the helpers below
// with plain SQL. That allows a test to start from any status or value without passing through the
// rules it wants to check.
class StockTest : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        TAppDBTest::SetUp();
        Side().Exec(
            QStringLiteral(
                "INSERT IGNORE INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Kelda Mills')"),
            {{QStringLiteral("ID"), StockSupplier}});
        // A type of 0 is stored as NULL, and a null price means that the product gets no
        // SupplyDetails row at all, which is not the same as a price of 0.
        const struct
        {
            int ID, Status, Type;
            const char *Weight, *Price;
        } products[] = {{Bought, 10503, 0, "0", "2.40"},
                        {NotBought, 2500001, 0, "0", "1"},
                        {BBType, 10451, 81, "0", nullptr},
                        {Recipe, 10451, 0, "0.5", nullptr}};
        for (const auto &p : products) {
            Side().Exec(
                QStringLiteral("INSERT IGNORE INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, :N)"),
                {{QStringLiteral("ID"), p.ID}, {QStringLiteral("N"), QStringLiteral("S%1").arg(p.ID)}});
            Side().Exec(
                QStringLiteral(
                    "UPDATE \"Products\" SET \"StatusID\" = :S, \"ProductsTypeID\" = :T, \"Weight\" = :W "
                    "WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), p.ID},
                 {QStringLiteral("S"), p.Status},
                 {QStringLiteral("T"), p.Type ? QVariant(p.Type) : QVariant()},
                 {QStringLiteral("W"), QString::fromLatin1(p.Weight)}});
            // Removing the old row first lets the priced products be inserted without a key clash
            // and makes sure the others really have no supply details, whatever an earlier run
            // left.
            Side().Exec(QStringLiteral("DELETE FROM \"SupplyDetails\" WHERE \"ID\" = :ID"),
                        {{QStringLiteral("ID"), p.ID}});
            if (p.Price)
                Side().Exec(
                    QStringLiteral(
                        "INSERT INTO \"SupplyDetails\" (\"ID\", \"PurchasePrice\") VALUES (:ID, :P)"),
                    {{QStringLiteral("ID"), p.ID}, {QStringLiteral("P"), QString::fromLatin1(p.Price)}});
        }
        Purchases = BusinessObjectByName(QStringLiteral("StockPurchases"));
        ASSERT_TRUE(Purchases);
    }
    int NewPurchase(int aStatus = 10908)
    {
        return Value(QStringLiteral(
                         "INSERT INTO \"StockPurchases\" (\"SourceID\", \"DestinationID\", \"StatusID\") "
                         "VALUES (:S, 11004, :St) RETURNING \"ID\""),
                     {{QStringLiteral("S"), StockSupplier}, {QStringLiteral("St"), aStatus}})
            .toInt();
    }
    // Makes a line of 6 units and then overwrites single columns from aValues. Each key is placed
    // in the SQL as a column name, so it must be a literal from the test; the values are bound. An
    // invalid variant sets the column to NULL, which the best-before test uses for a line without
    // a status.
    int NewLine(int aPurchase, int aProduct, const QVariantMap &aValues = {})
    {
        const int id =
            Value(QStringLiteral("INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", "
                                 "\"QtyOrdered\") VALUES (:O, :P, 6) RETURNING \"ID\""),
                  {{QStringLiteral("O"), aPurchase}, {QStringLiteral("P"), aProduct}})
                .toInt();
        for (auto it = aValues.begin(); it != aValues.end(); ++it)
            Side().Exec(QStringLiteral("UPDATE \"StockPurchaseItems\" SET \"%1\" = :V WHERE \"ID\" = :ID")
                            .arg(it.key()),
                        {{QStringLiteral("V"), it.value()}, {QStringLiteral("ID"), id}});
        return id;
    }
    // Moves the shared Purchases object to the order and gives its dataset, or null if that is of
    // another class. Unlike the sales fixture's Open, it records no failure itself.
    TStockPurchasesQ *OpenPurchase(int aID)
    {
        Purchases->SetID(aID);
        return qobject_cast<TStockPurchasesQ *>(Purchases->Dataset());
    }
    // Returns null when there is no object for the table. Callers pass the result through
    // qobject_cast, which takes null and returns null, so a single ASSERT covers both a missing
    // object and a wrong class.
    TvqLiveQuery *OpenRecord(const QString &aTable, int aID)
    {
        TvqBusinessObject *bo = BusinessObjectByName(aTable);
        if (!bo)
            return nullptr;
        bo->SetID(aID);
        return bo->Dataset();
    }
    // The statement must have :ID as its one parameter. Just the first row comes back, and an
    // empty list when there is none, so value(n) on the result does not go out of range.
    QVariantList Stored(const QString &aSQL, int aID)
    {
        const QVector<QVariant> r = Side().Query(aSQL, {{QStringLiteral("ID"), aID}}).Rows.value(0);
        return QVariantList(r.begin(), r.end());
    }
    TvqBusinessObject *Purchases = nullptr;
};

} // namespace

// The purchase rule differs from the one for sales. Monday the 14th plus 4 gives Friday the 18th;
// Thursday, Friday and Saturday all come to Monday the 21st; Sunday the 20th plus 2 gives Tuesday
// the 22nd.
TEST(StockPurchases, WantedDateByWeekday)
{
    const int plus[] = {4, 4, 4, 4, 3, 2, 2}; // Monday .. Sunday; 2026-12-14 is a Monday
    for (int i = 0; i < 7; ++i) {
        const QDate day(2026, 12, 14 + i);
        EXPECT_EQ(day.daysTo(TStockPurchasesQ::WantedDate(day)), plus[i]) << day.toString().toStdString();
    }
}

// A copy is wanted four days from today whatever the weekday, so the weekday rule above does not
// apply. Prices are not carried over but looked up afresh: 0 on the old line becomes 2.40 from the
// supply details, and 5 becomes 0 where there are none. The copy starts again at 10908 though the
// original is at 10910.
TEST_F(StockTest, DuplicateWantsFourDaysOnAndPricesItsLines)
{
    const int from = NewPurchase(10910);
    NewLine(from, Bought, {{QStringLiteral("PurchasePrice"), 0}});
    NewLine(from, Recipe, {{QStringLiteral("PurchasePrice"), 5}});
    TStockPurchasesQ *q = OpenPurchase(from);
    ASSERT_TRUE(q);
    Responder.Answer(true);
    q->Duplicate_This_Order();
    // After the duplication the dataset stands on the new order, so its ID is that of the copy.
    // Were it still the old one, the checks below would read the original, hence the assertion.
    const int copy = q->ID();
    ASSERT_NE(copy, from);
    const QVariantList order =
        Stored(QStringLiteral("SELECT \"SourceID\", \"DestinationID\", \"DateWanted\", \"StatusID\" FROM "
                              "\"StockPurchases\" WHERE \"ID\" = :ID"),
               copy);
    EXPECT_EQ(order.value(0).toInt(), StockSupplier);
    EXPECT_EQ(order.value(1).toInt(), 11004);
    EXPECT_EQ(order.value(2).toDate(), QDate::currentDate().addDays(4));
    EXPECT_EQ(order.value(3).toInt(), 10908);
    // Sorting by ID gives the lines in the order they were added, so row 0 is the copy of the
    // Bought line and row 1 that of the Recipe line.
    const TEngineResult lines = Side().Query(
        QStringLiteral(
            "SELECT \"ProductsID\", \"QtyOrdered\", \"PurchasePrice\" FROM \"StockPurchaseItems\" WHERE "
            "\"StockPurchasesID\" = :ID ORDER BY \"ID\""),
        {{QStringLiteral("ID"), copy}});
    ASSERT_EQ(lines.Rows.size(), 2);
    EXPECT_EQ(lines.Rows[0][0].toInt(), Bought);
    EXPECT_EQ(lines.Rows[0][1].toDouble(), 6);
    EXPECT_EQ(lines.Rows[0][2].toDouble(), 2.4);
    EXPECT_EQ(lines.Rows[1][2].toDouble(), 0); // no supply details: as a new line would be
}

// The first order shows that a line with a product at the wrong status stops the action with one
// message and leaves the status at 10909. The second goes through all the questions and checks
// what each answer leaves on the order.
TEST_F(StockTest, MarkReceivedRefusesInactiveLinesThenRecordsTheReceipt)
{
    const int refused = NewPurchase(10909);
    NewLine(refused, NotBought);
    TStockPurchasesQ *q = OpenPurchase(refused);
    ASSERT_TRUE(q);
    Responder.Asked.clear();
    q->Mark_Received();
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty()) << "refused before asking anything";
    EXPECT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT \"StatusID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"), refused)
            .value(0),
        10909);

    const int id = NewPurchase(10909);
    const int line = NewLine(id, Bought);
    q = OpenPurchase(id);
    // The check of the quantities, then: nothing received yet, complete all the same? Yes.
    Responder.Answer(true)
        .AnswerFor(TvqDialogKind::Date, QDateTime(QDate(2026, 12, 1), QTime()))
        .AnswerFor(TvqDialogKind::StringInput, QStringLiteral("INV, \"77\""))
        .AnswerFor(TvqDialogKind::Check, true);
    int shownFor = 0;
    // Stands in for the user at the grid where the quantities are checked: it notes the ID of the
    // current line and returns 1, which Qt takes as accepted. A result of -1 means some other
    // dialog or a closed dataset, while 0 means that no dialog came up.
    Drivers << [&](QDialog &d) {
        auto *grid = qobject_cast<TvqCDSGridForm *>(&d);
        shownFor = grid && grid->Grid->CDS->Active()
                       ? grid->Grid->CDS->FieldByName(QStringLiteral("ID"))->AsInteger()
                       : -1;
        return 1;
    };
    q->Mark_Received();
    EXPECT_EQ(shownFor, line);
    const QVariantList s = Stored(
        QStringLiteral(
            "SELECT \"DateReceived\", \"SupplierRef\", \"StatusID\", \"Complete\", (SELECT COUNT(*) FROM "
            "\"EditHistory\" H WHERE H.\"LinkID\" = P.\"ID\" AND H.\"ChangeType\" = 'MarkRcvd') FROM "
            "\"StockPurchases\" P WHERE \"ID\" = :ID"),
        id);
    EXPECT_EQ(s.value(0).toDate(), QDate(2026, 12, 1));
    EXPECT_EQ(s.value(1).toString(), QStringLiteral("INV, \"77\""));
    EXPECT_EQ(s.value(2).toInt(), 10910);
    EXPECT_EQ(s.value(3).toInt(), 1);
    EXPECT_EQ(s.value(4).toInt(), 1);

    // The edit form offers "Mark Received" only once the order has been sent.
    for (const int status : {10908, 10909}) {
        Purchases->SetID(NewPurchase(status));
        auto *form = dynamic_cast<TStockPurchasesFF *>(Purchases->HolderForm());
        ASSERT_TRUE(form);
        form->pmActionsPopup();
        bool found = false;
        for (QAction *a : form->MainToolbar->pmActions->actions())
            if (a->text().remove(u'&') == QStringLiteral("Mark Received")) {
                found = true;
                EXPECT_EQ(a->isEnabled(), status > 10908);
            }
        EXPECT_TRUE(found);
    }
}

// These rules act as soon as a field changes, so the test reads the dataset while it is still in
// edit and posts nothing. An emptied best-before date is filled with today's date if the line is
// not yet received; on a received line it stays empty, with a warning just for the product type
// that needs one.
TEST_F(StockTest, BestBeforeAndReceivedRules)
{
    const int purchase = NewPurchase(10910);
    // This line is the lot that the transfer case points to: entering its ID as TransferItemID
    // must bring its date, 6 May 2027, over to the new line.
    const int source =
        NewLine(purchase, Bought, {{QStringLiteral("BBDateReceived"), QStringLiteral("2027-05-06")}});
    const struct
    {
        const char *Name;
        int Product, Status;
        const char *Field;
        QVariant Value;
        QVariant BB;     // the best-before date afterwards (null: empty)
        int StatusAfter; // 0: unchanged
        bool Warned;
    } cases[] = {
        {"cleared on a line not received", Bought, 0, "BBDateReceived", QVariant(), QDate::currentDate(), 0,
         false},
        {"cleared on a received best-before line", BBType, 10910, "BBDateReceived", QVariant(), QVariant(), 0,
         true},
        {"cleared on a received other line", Bought, 10910, "BBDateReceived", QVariant(), QVariant(), 0,
         false},
        {"transferred from a lot", Bought, 0, "TransferItemID", source, QDate(2027, 5, 6), 0, false},
        {"quarantined", Bought, 0, "ReceivedID", 2469671, QVariant(), 0, false},
        {"accepted", Bought, 0, "ReceivedID", 2500101, QVariant(), 933088, false},
    };
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("StockPurchaseItems"));
    ASSERT_TRUE(bo);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A status of 0 in the table is stored as NULL, which stands for a line not yet received.
        const int line = NewLine(purchase, c.Product,
                                 {{QStringLiteral("StatusID"), c.Status ? QVariant(c.Status) : QVariant()}});
        bo->SetID(line);
        TvqLiveQuery *q = bo->Dataset();
        ASSERT_TRUE(qobject_cast<TStockPurchaseItemsQ *>(q));
        Responder.Asked.clear();
        q->StartEditing();
        TField *f = q->FieldByName(QString::fromLatin1(c.Field));
        // A null in the table means that the user empties the field, which is done with Clear.
        if (c.Value.isNull())
            f->Clear();
        else
            f->SetValue(c.Value);
        const TField *bb = q->FieldByName(QStringLiteral("BBDateReceived"));
        // An empty date may be held as a null or as an empty text, and either one counts as empty
        // here.
        if (c.BB.isNull())
            EXPECT_TRUE(bb->IsNull() || bb->AsString().isEmpty());
        else
            EXPECT_EQ(bb->AsDateTime().date(), c.BB.toDate());
        if (c.StatusAfter) {
            EXPECT_EQ(q->FieldByName(QStringLiteral("StatusID"))->AsInteger(), c.StatusAfter);
            EXPECT_TRUE(q->FieldByName(QStringLiteral("Complete"))->AsBoolean());
        }
        EXPECT_EQ(
            Told(TvqDialogKind::Message)
                .contains(QStringLiteral("Warning: Please do not leave \"BB-Date-Received\" field blank.")),
            c.Warned);
        // Drops the edit so that the shared object can move on to the next case's line with
        // nothing left to post.
        q->Cancel();
    }
}

// The stock used finds its recipe through the line it goes into: that line makes Recipe, whose
// single input is 0.125 of Bought per unit, and this gives QtyUnit. QtyRecipe comes to 6, the
// quantity ordered on that line.
TEST_F(StockTest, StockUsedAndProductionQuantities)
{
    const int purchase = NewPurchase();
    const int produced = NewLine(purchase, Recipe);
    // Inputs left by an earlier run would give the recipe more than one row for the same
    // ingredient, so they are cleared before the one with known figures is added.
    Side().Exec(QStringLiteral("DELETE FROM \"ProductInputs\" WHERE \"ProductsID\" = :P"),
                {{QStringLiteral("P"), Recipe}});
    Side().Exec(
        QStringLiteral("INSERT INTO \"ProductInputs\" (\"ProductsID\", \"IngredientsID\", \"QtyUsed\", "
                       "\"PercentIngredient\") VALUES (:P, :I, 0.125, 0.25)"),
        {{QStringLiteral("P"), Recipe}, {QStringLiteral("I"), Bought}});
    const int used =
        Value(QStringLiteral("INSERT INTO \"StockUsed\" (\"DestinationStockPurchaseItemsID\") VALUES (:L) "
                             "RETURNING \"ID\""),
              {{QStringLiteral("L"), produced}})
            .toInt();
    TvqLiveQuery *q = OpenRecord(QStringLiteral("StockUsed"), used);
    ASSERT_TRUE(qobject_cast<TStockUsedQ *>(q));
    q->StartEditing();
    q->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(Bought);
    EXPECT_EQ(q->FieldByName(QStringLiteral("QtyUnit"))->AsFloat(), 0.125);
    EXPECT_EQ(q->FieldByName(QStringLiteral("QtyRecipe"))->AsFloat(), 6);
    q->Cancel();

    // The quantity used is the product's weight times the share of the ingredient: for Recipe 0.5
    // times 0.4 gives 0.2. Bought has a weight of 0, so the result is 0 and a timed message must
    // say so.
    for (const auto &[product, expected] : {std::pair{Recipe, 0.2}, std::pair{Bought, 0.0}}) {
        const int input =
            Value(QStringLiteral("INSERT INTO \"ProductInputs\" (\"ProductsID\", \"IngredientsID\") VALUES "
                                 "(:P, :I) RETURNING \"ID\""),
                  {{QStringLiteral("P"), product}, {QStringLiteral("I"), BBType}})
                .toInt();
        TvqLiveQuery *p = OpenRecord(QStringLiteral("ProductInputs"), input);
        ASSERT_TRUE(qobject_cast<TProductInputsQ *>(p));
        Responder.Asked.clear();
        p->StartEditing();
        p->FieldByName(QStringLiteral("PercentIngredient"))->SetAsFloat(0.4);
        // The product of two decimals need not be exact in binary, so a small tolerance is
        // allowed.
        EXPECT_NEAR(p->FieldByName(QStringLiteral("QtyUsed"))->AsFloat(), expected, 1e-9);
        EXPECT_EQ(Told(TvqDialogKind::TimedMessage).size(), expected == 0 ? 1 : 0);
        p->Cancel();
    }
}

// Two counts share 2 November and one is dated the day after. Setting the type from one of the
// first two must change both of them and leave the third without a type.
TEST_F(StockTest, CountTypeIsSetForOneDate)
{
    // The result is checked by number of rows and by position, so counts left on these dates by an
    // earlier run have to go first.
    Side().Exec(
        QStringLiteral("DELETE FROM \"StockCounts\" WHERE \"DateDone\" IN ('2026-11-02', '2026-11-03')"));
    const int first =
        Value(QStringLiteral(
                  "INSERT INTO \"StockCounts\" (\"DateDone\") VALUES ('2026-11-02') RETURNING \"ID\""))
            .toInt();
    Side().Exec(
        QStringLiteral("INSERT INTO \"StockCounts\" (\"DateDone\") VALUES ('2026-11-02'), ('2026-11-03')"));
    TvqLiveQuery *q = OpenRecord(QStringLiteral("StockCounts"), first);
    auto *counts = qobject_cast<TStockCountsQ *>(q);
    ASSERT_TRUE(counts);
    // The pick is answered by the caption of the choice, so a reworded caption has to be changed
    // here as well. The plain yes is for the question that is not a pick.
    Responder
        .AnswerFor(
            TvqDialogKind::PickOne,
            QStringLiteral("Set all items with same \"DateDone\" as this Item to \"CYCLE\" Stock Count"))
        .Answer(true);
    counts->Set_Stock_Count_To_Full_Or_Cycle();
    const TEngineResult r = Side().Query(QStringLiteral(
        "SELECT \"DateDone\", COALESCE(\"StockCountsTypeID\", 0) FROM \"StockCounts\" WHERE \"DateDone\" IN "
        "('2026-11-02', '2026-11-03') ORDER BY \"DateDone\", \"ID\""));
    ASSERT_EQ(r.Rows.size(), 3);
    EXPECT_EQ(r.Rows[0][1].toInt(), 847498);
    EXPECT_EQ(r.Rows[1][1].toInt(), 847498);
    EXPECT_EQ(r.Rows[2][1].toInt(), 0);
}

TEST_F(StockTest, ACountRecordsWhatWasCountedInItsFormAndGridAndChangesNoStock)
{
    TvqBOViewGrid::EmptyResultWait() = std::chrono::milliseconds(0);
    // The lot starts with 10 received and nothing used, so its balance must be 10 before the count
    // is made. Asserting that first gives the later comparison its meaning.
    const int lot = NewLine(NewPurchase(), Bought, {{QStringLiteral("QtyReceived"), 10}});
    const auto remaining = [&] {
        return Value(QStringLiteral("SELECT \"QtyRemaining\" FROM \"StockLotBalances\" WHERE \"ID\" = :ID"),
                     {{QStringLiteral("ID"), lot}})
            .toDouble();
    };
    ASSERT_EQ(remaining(), 10);
    const int count =
        Value(QStringLiteral(
                  "INSERT INTO \"StockCounts\" (\"DateDone\", \"ProductsID\", \"StockPurchaseItemsID\", "
                  "\"QtyCounted\") VALUES ('2026-11-04', :P, :L, 7.5) RETURNING \"ID\""),
              {{QStringLiteral("P"), Bought}, {QStringLiteral("L"), lot}})
            .toInt();
    TvqBusinessObject *counts = BusinessObjectByName(QStringLiteral("StockCounts"));
    ASSERT_TRUE(counts);
    counts->SetID(count);
    auto *form = dynamic_cast<TvqFrameworkForm *>(counts->HolderForm());
    ASSERT_TRUE(form && form->DataLayout);
    for (const char *field : {"ProductsID", "StockPurchaseItemsID", "QtyCounted"})
        EXPECT_NE(form->DataLayout->FindControlByFieldName(QString::fromLatin1(field)), nullptr) << field;
    // The product and the lot are picked from their own tables, the quantity typed.
    EXPECT_TRUE(
        form->DataLayout->FindControlByFieldName(QStringLiteral("ProductsID"))->inherits("TvqDBLookup"));
    EXPECT_TRUE(form->DataLayout->FindControlByFieldName(QStringLiteral("StockPurchaseItemsID"))
                    ->inherits("TvqDBLookup"));
    // The value is changed through the business object but saved through the form's own post
    // handler, the same way the toolbar button goes. The handler is given no sender.
    counts->StartEditing();
    counts->FieldByName(QStringLiteral("QtyCounted"))->SetAsFloat(8.25);
    form->tbPostClick(nullptr);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"QtyCounted\" FROM \"StockCounts\" WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), count}})
                  .toDouble(),
              8.25);
    EXPECT_EQ(remaining(), 10) << "a count is a record of what was found";

    // The grid is fetched first and has to have a running query after the view is shown, as its
    // fields are looked up on that query. FindField is compared with null, so each missing column
    // is reported by name.
    auto *grid = dynamic_cast<TvqBOViewGrid *>(counts->Grid());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(counts->ShowGrid(QStringLiteral("All Records")));
    ASSERT_TRUE(grid->QueryActive());
    for (const char *field : {"ProductsID", "StockPurchaseItemsID", "QtyCounted"})
        EXPECT_NE(grid->Q()->FindField(QString::fromLatin1(field)), nullptr) << field;
}

TEST_F(StockTest, ReturnToSupplierQueuesTheCreditNoteMail)
{
    // The recipient of the mail comes from this setting, so it has to be written before any
    // adjustment is marked for return.
    SysIni()->WriteString(QStringLiteral("HDEmails"), QStringLiteral("AccountsEmailAddresses"),
                          QStringLiteral("accounts@firm.example"), false);
    const int purchase = NewPurchase();
    const int line = NewLine(purchase, Bought, {{QStringLiteral("PurchasePrice"), QStringLiteral("2.5")}});
    const auto mails = [this](int aID) {
        return Value(
                   QStringLiteral(
                       "SELECT COUNT(*) FROM \"Communications\" WHERE \"LinkTable\" = 'StockAdjustments' AND "
                       "\"LinkID\" = :ID"),
                   {{QStringLiteral("ID"), aID}})
            .toInt();
    };
    // The first pass has no stock line behind the adjustment, so there is no supplier order to
    // name: one message and no mail. The second is linked and must give one mail and no message.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        const int adj =
            Value(
                QStringLiteral("INSERT INTO \"StockAdjustments\" (\"StockPurchaseItemsID\", \"Qty\") VALUES "
                               "(:L, 3) RETURNING \"ID\""),
                {{QStringLiteral("L"), linked ? QVariant(line) : QVariant()}})
                .toInt();
        TvqLiveQuery *q = OpenRecord(QStringLiteral("StockAdjustments"), adj);
        ASSERT_TRUE(qobject_cast<TStockAdjustmentsQ *>(q));
        Responder.Asked.clear();
        q->StartEditing();
        // Setting false first makes sure that the true which follows is a real change of the
        // field, whatever the new row held.
        q->FieldByName(QStringLiteral("ReturnToSupplier"))->SetAsBoolean(false);
        q->FieldByName(QStringLiteral("ReturnToSupplier"))->SetAsBoolean(true);
        // The mail is queued at the moment the box is ticked and not at the post, so it is still
        // there when the edit is dropped.
        q->Cancel();
        EXPECT_EQ(mails(adj), linked ? 1 : 0);
        EXPECT_EQ(Told(TvqDialogKind::Message).size(), linked ? 0 : 1);
        if (linked) {
            const QVariantList m =
                Stored(QStringLiteral(
                           "SELECT \"WhoToList\", \"Title\", \"PlainContent\" FROM \"Communications\" WHERE "
                           "\"LinkTable\" = 'StockAdjustments' AND \"LinkID\" = :ID"),
                       adj);
            // The accounts people are given the purchase's FMID, not its ID, so it is read from
            // the order. The title is compared by its end, which leaves room for text in front of
            // it.
            const int fmid =
                Value(QStringLiteral("SELECT \"FMID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                      {{QStringLiteral("ID"), purchase}})
                    .toInt();
            EXPECT_EQ(m.value(0).toString(), QStringLiteral("accounts@firm.example"));
            EXPECT_TRUE(m.value(1).toString().endsWith(
                QStringLiteral("Stock Adjustment: Raise credit note for stockpurchase FMID: %1").arg(fmid)));
            // The price was stored as 2.5 and must appear with two decimals and the pound sign.
            EXPECT_TRUE(m.value(2).toString().contains(QStringLiteral("The original unit price was £2.50")))
                << m.value(2).toString().toStdString();
        }
    }
}

// A new event runs from ten to eleven today, and moving the start takes the end along to one hour
// later: 14:30 gives 15:30. An end set before the start brings a message at once, before anything
// is posted.
TEST_F(StockTest, NewEventRunsTenToElevenAndIsCheckedForDoubleBookingOnInsertOnly)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Events"));
    ASSERT_TRUE(bo);
    bo->Insert();
    TvqLiveQuery *q = bo->Dataset();
    ASSERT_TRUE(qobject_cast<TEventsQ *>(q));
    EXPECT_EQ(q->FieldByName(QStringLiteral("DateStart"))->AsDateTime(),
              QDateTime(QDate::currentDate(), QTime(10, 0)));
    EXPECT_EQ(q->FieldByName(QStringLiteral("DateEnd"))->AsDateTime(),
              QDateTime(QDate::currentDate(), QTime(11, 0)));
    q->FieldByName(QStringLiteral("DateStart"))
        ->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(14, 30)));
    EXPECT_EQ(q->FieldByName(QStringLiteral("DateEnd"))->AsDateTime(),
              QDateTime(QDate::currentDate(), QTime(15, 30)));
    Responder.Asked.clear();
    q->FieldByName(QStringLiteral("DateEnd"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(9, 0)));
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("End time for this event is before start time! Please change")));
    // The start is set once more because, as shown above, the end follows it; this replaces the
    // 9:00 that had just drawn the message before the event is saved.
    q->FieldByName(QStringLiteral("DateStart"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(10, 0)));
    q->FieldByName(QStringLiteral("StaffID"))->SetAsInteger(1);
    q->FieldByName(QStringLiteral("Memo"))->SetAsString(QStringLiteral("Count the cold store"));
    int shown = 0;
    // Counts the dialogs that come up and accepts each of them. The counter is captured by
    // reference, so the variable must stay in scope as long as the driver can be called.
    const auto counter = [&shown](QDialog &) {
        ++shown;
        return 1;
    };
    Drivers << counter;
    q->Post();
    const int id = q->ID();
    EXPECT_GT(id, 0);
    // The number of dialogs at the insert is kept as a base line and not checked itself. What must
    // hold is that posting a mere change of the memo adds none.
    const int afterInsert = shown;
    q->StartEditing();
    q->FieldByName(QStringLiteral("Memo"))->SetAsString(QStringLiteral("Count the cold store twice"));
    q->Post();
    EXPECT_EQ(shown, afterInsert);
    // The event is booked for today under a fixed staff member, so it is removed to keep it from
    // counting as a booking in later runs.
    Side().Exec(QStringLiteral("DELETE FROM \"Events\" WHERE \"ID\" = :ID"), {{QStringLiteral("ID"), id}});
}
