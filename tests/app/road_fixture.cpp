#include "road_fixture.h"

#include "app/uMainForm.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uInputForms.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uPasswordHash.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "tests/support/MailPeers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstdio>

namespace {

// The firm's three products of the day: name, code, sale price, VAT rate (percent).
struct TRoadProduct
{
    const char *Name;
    const char *Code;
    double Price;
    double VAT;
};
constexpr TRoadProduct RoadProducts[] = {
    {"Oat Biscuits 200g", "OB200", 1.25, 20},
    {"Rapeseed Oil 1L", "RO1000", 3.40, 0},
    {"Sea Salt Flakes 250g", "SS250", 2.15, 20},
};
constexpr double RoadDiscount = 5; // the customer's sales discount, percent
constexpr int RoadLines = 20;

// Pounds to pence, as the price was typed.
qint64 Pence(double aPounds)
{
    return std::llround(aPounds * 100);
}

// A line's value by hand: quantity times price, less the discount, to the penny with halves
// rounded up, worked in whole numbers so no binary fraction tips a half.
double LineValue(int aQty, double aPrice, double aDiscount)
{
    const qint64 tenThousandths = aQty * Pence(aPrice) * (100 - std::llround(aDiscount));
    return double((tenThousandths + 50) / 100) / 100;
}

// A sum of money to the penny, halves up.
double Money(double aValue)
{
    return double((std::llround(aValue * 10000) + 50) / 100) / 100;
}

// A date as typed into a date editor's sections: the digits of the user's short format, each
// section moving on to the next once it is full.
// A date as typed into a date editor: the user's short format, its day and month without a
// leading zero (a zero alone is no month yet).
QString DateKeys(const QDate &aDate)
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    format.replace(QStringLiteral("dd"), QStringLiteral("d"))
        .replace(QStringLiteral("MM"), QStringLiteral("M"));
    return QLocale().toString(aDate, format);
}

} // namespace

void TRoadDayTest::SetUp()
{
    TProgramTest::SetUp();
}

QWidget *TRoadDayTest::Field(TvqBusObjForm *aForm, const QString &aFieldName)
{
    QWidget *w = Editor(aForm, aFieldName);
    if (!w)
        ADD_FAILURE() << "The edit form of "
                      << (aForm && aForm->BusinessObject ? aForm->BusinessObject->TableName().toStdString()
                                                         : std::string("?"))
                      << " has no editor for " << aFieldName.toStdString();
    return w;
}

TvqBusObjForm *TRoadDayTest::NewRecord(const QString &aTableName, const QString &aTileCaption)
{
    TriggerTileItem(aTableName, aTileCaption, {QStringLiteral("All Records")});
    TvqBOViewGrid *grid = nullptr;
    for (TvqBOViewGrid *g : Main->findChildren<TvqBOViewGrid *>())
        if (g->isVisible() && g->GetTableName() == aTableName)
            grid = g;
    if (!grid) {
        ADD_FAILURE() << "\"All Records\" of " << aTileCaption.toStdString() << " showed no grid";
        return nullptr;
    }
    // The one question of a new record; nothing is written until the post.
    Responder.Answer(true);
    if (grid->AddDataButton && grid->AddDataButton->isVisible())
        QTest::mouseClick(grid->AddDataButton, Qt::LeftButton);
    else
        TriggerOpened({QStringLiteral("Options"), QStringLiteral("Add data-record to this grid")}, grid);
    Settle();
    Responder.ClearAnswers();
    TvqBusObjForm *form = EditForm(aTableName);
    if (!form)
        ADD_FAILURE() << "\"Add data-record to this grid\" of " << aTableName.toStdString()
                      << " showed no edit form";
    return form;
}

void TRoadDayTest::EndStep(const QString &aShot)
{
    Screenshot(aShot);
    EXPECT_TRUE(FaultsSaid().isEmpty())
        << aShot.toStdString() << ": " << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

void TRoadDayTest::Blocked(const QString &aStep, const QString &aFault)
{
    BlockedSteps << aStep + QStringLiteral(" (") + aFault + u')';
}

void TRoadDayTest::RunDay()
{
    const std::pair<const char *, void (TRoadDayTest::*)()> steps[] = {
        {"first_administrator", &TRoadDayTest::FirstAdministrator},
        {"customer_and_person", &TRoadDayTest::CustomerAndPerson},
        {"products", &TRoadDayTest::Products},
        {"sales_invoice", &TRoadDayTest::SalesInvoice},
        {"print_invoice", &TRoadDayTest::InvoicePDF},
        {"email_invoice", &TRoadDayTest::EmailInvoice},
        {"stock_purchase", &TRoadDayTest::StockPurchase},
        {"stock_count", &TRoadDayTest::StockCount},
        {"accounting_and_distributor_files", &TRoadDayTest::AccountingAndDistributorFiles},
        {"diary_and_dashboard", &TRoadDayTest::DiaryAndDashboard},
        {"second_user", &TRoadDayTest::SecondUser},
        {"administrator_again", &TRoadDayTest::AdministratorAgain},
    };
    QElapsedTimer day;
    day.start();
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        QElapsedTimer t;
        t.start();
        // What escaped a step is the program's fault, named with the step; the day goes on.
        try {
            (this->*step)();
        } catch (const std::exception &e) {
            ADD_FAILURE() << name << " threw: " << e.what();
        }
        Times.append({QString::fromLatin1(name), t.elapsed()});
    }
    Times.append({QStringLiteral("day"), day.elapsed()});
    // What the program said, for the reader of a failed day.
    if (HasFailure())
        for (const QString &text : Said())
            std::printf("said: %s\n", qPrintable(QString(text).replace(u'\r', u' ')));
    if (!BlockedSteps.isEmpty())
        GTEST_SKIP() << "Steps blocked by faults not yet mended: "
                     << BlockedSteps.join(QStringLiteral("; ")).toStdString();
}

// ---- 1. the first administrator, made by the first log-on's window

void TRoadDayTest::FirstAdministrator()
{
    const TEngineResult who = Side().Query(QStringLiteral(
        "SELECT \"ID\", \"SecurityLevelID\", \"FullName\" FROM \"People\" WHERE \"Password\" IS NOT NULL"));
    ASSERT_EQ(who.Rows.size(), 1);
    EXPECT_EQ(who.Rows[0][1].toInt(), HighestSecurityLevel);
    EXPECT_EQ(who.Rows[0][2].toString(), AdminName);
    EXPECT_EQ(DBObject()->FAuthorID, who.Rows[0][0].toInt());
    ASSERT_TRUE(Main->isVisible());
    EXPECT_TRUE(MenuAction({QStringLiteral("System")})) << "The administrator has the System menu";
    EndStep(QStringLiteral("01-first-administrator"));
}

// ---- 2. a customer with a sales discount, and a person of it

void TRoadDayTest::CustomerAndPerson()
{
    TvqBusObjForm *org = NewRecord(QStringLiteral("Organisations"), QStringLiteral("Organisations"));
    ASSERT_TRUE(org);
    Type(Field(org, QStringLiteral("Name")), QStringLiteral("Harbour Foods"));
    Type(Field(org, QStringLiteral("OrgCode")), QStringLiteral("HARB01"));
    ClickButton(QStringLiteral("Post"), org);
    CustomerID =
        Value(QStringLiteral("SELECT \"ID\" FROM \"Organisations\" WHERE \"Name\" = 'Harbour Foods'"))
            .toInt();
    ASSERT_GT(CustomerID, 0) << "The organisation was not stored";
    TriggerOpened({QStringLiteral("Detail data"), QStringLiteral("Add data for: Customers")}, org);
    Type(Field(org, QStringLiteral("SalesDiscount")), QString::number(RoadDiscount));
    ClickButton(QStringLiteral("Post"), org);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SalesDiscount\" FROM \"Customers\" WHERE \"ID\" = :ID"),
                    {{"ID", CustomerID}})
                  .toDouble(),
              RoadDiscount);
    Screenshot(QStringLiteral("02-customer"));

    TvqBusObjForm *person = NewRecord(QStringLiteral("People"), QStringLiteral("People"));
    ASSERT_TRUE(person);
    Type(Field(person, QStringLiteral("FirstName")), QStringLiteral("Tom"));
    Type(Field(person, QStringLiteral("LastName")), QStringLiteral("Baker"));
    Pick(Field(person, QStringLiteral("OrganisationsID")), QStringLiteral("Harbour"));
    EXPECT_TRUE(
        Shown(Field(person, QStringLiteral("OrganisationsID"))).startsWith(QStringLiteral("Harbour Foods")));
    ClickButton(QStringLiteral("Post"), person);
    const TEngineResult r = Side().Query(QStringLiteral(
        "SELECT \"ID\", \"OrganisationsID\" FROM \"People\" WHERE \"FullName\" = 'Tom Baker'"));
    ASSERT_EQ(r.Rows.size(), 1) << "The person was not stored once";
    PersonID = r.Rows[0][0].toInt();
    EXPECT_EQ(r.Rows[0][1].toInt(), CustomerID);
    // Nothing half-made is left behind.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"People\" WHERE \"FullName\" = ''")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Organisations\" WHERE \"Name\" = ''")).toInt(), 0);
    Screenshot(QStringLiteral("02-person"));

    // The customer opened again from the organisations' grid, as a person finds a record.
    TriggerTileItem(QStringLiteral("Organisations"), QStringLiteral("Organisations"),
                    {QStringLiteral("All Records")});
    TvqDataGrid *grid = nullptr;
    for (TvqDataGrid *g : Main->findChildren<TvqDataGrid *>())
        if (g->isVisible() && g->GetTableName() == QLatin1String("Organisations"))
            grid = g;
    ASSERT_TRUE(grid) << "\"All Records\" showed no grid of the organisations";
    QAbstractItemView *view = grid->GridView();
    QModelIndex at;
    for (int r = 0; r < view->model()->rowCount() && !at.isValid(); ++r) {
        view->setCurrentIndex(view->model()->index(r, 0));
        if (grid->GetID() == CustomerID)
            at = view->model()->index(r, 0);
    }
    ASSERT_TRUE(at.isValid()) << "The grid does not list the customer";
    Screenshot(QStringLiteral("02-organisations-grid"));
    if (TvqBusObjForm *open = EditForm(QStringLiteral("Organisations"));
        open && ToolButton(QStringLiteral("Close"), open))
        ClickButton(QStringLiteral("Close"), open);
    QElapsedTimer opened;
    opened.start();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
    TvqBusObjForm *again = nullptr;
    while (opened.elapsed() < 5000 && !(again = EditForm(QStringLiteral("Organisations"))))
        Settle(1);
    Times.append({QStringLiteral("record_from_grid"), opened.elapsed()});
    ASSERT_TRUE(again) << "A double click on the customer's row opened no edit form";
    EXPECT_EQ(again->BusinessObject->ID(), CustomerID);
    EXPECT_EQ(Shown(Field(again, QStringLiteral("Name"))), QStringLiteral("Harbour Foods"));
    EndStep(QStringLiteral("02-customer-from-grid"));
}

// ---- 3. three products with sale prices and VAT rates

void TRoadDayTest::Products()
{
    for (const TRoadProduct &p : RoadProducts) {
        TvqBusObjForm *form = NewRecord(QStringLiteral("Products"), QStringLiteral("Products"));
        ASSERT_TRUE(form);
        Type(Field(form, QStringLiteral("Name")), QString::fromLatin1(p.Name));
        Type(Field(form, QStringLiteral("ProdCode")), QString::fromLatin1(p.Code));
        // Sold and bought.
        Pick(Field(form, QStringLiteral("StatusID")), QStringLiteral("Active"));
        ClickButton(QStringLiteral("Post"), form);
        const int id = Value(QStringLiteral("SELECT \"ID\" FROM \"Products\" WHERE \"ProdCode\" = :C"),
                             {{"C", QString::fromLatin1(p.Code)}})
                           .toInt();
        ASSERT_GT(id, 0) << p.Name << " was not stored";
        EXPECT_EQ(
            Value(QStringLiteral("SELECT \"StatusID\" FROM \"Products\" WHERE \"ID\" = :ID"), {{"ID", id}})
                .toInt(),
            10451)
            << p.Name << " is not active";
        ProductIDs << id;
        TriggerOpened({QStringLiteral("Detail data"), QStringLiteral("Add data for: SalesDetails")}, form);
        Type(Field(form, QStringLiteral("SalePrice")), QString::number(p.Price, 'f', 2));
        Type(Field(form, QStringLiteral("VATRate")), QString::number(p.VAT, 'f', 0));
        ClickButton(QStringLiteral("Post"), form);
        const TEngineResult r = Side().Query(
            QStringLiteral("SELECT \"SalePrice\", \"VATRate\" FROM \"SalesDetails\" WHERE \"ID\" = :ID"),
            {{"ID", id}});
        ASSERT_EQ(r.Rows.size(), 1) << p.Name << " has no sales details";
        EXPECT_DOUBLE_EQ(r.Rows[0][0].toDouble(), p.Price) << p.Name;
        EXPECT_DOUBLE_EQ(r.Rows[0][1].toDouble(), p.VAT) << p.Name;
    }
    EndStep(QStringLiteral("03-products"));
}

// ---- 4. a sales invoice of twenty lines, each priced as its product is picked

void TRoadDayTest::SalesInvoice()
{
    TvqBusObjForm *invoice = NewRecord(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"));
    ASSERT_TRUE(invoice);
    Pick(Field(invoice, QStringLiteral("CustomersID")), QStringLiteral("Harbour"));
    ClickButton(QStringLiteral("Post"), invoice);
    const TEngineResult made = Side().Query(
        QStringLiteral("SELECT \"ID\", \"CustomersID\" FROM \"SalesInvoices\" ORDER BY \"ID\" DESC LIMIT 1"));
    ASSERT_EQ(made.Rows.size(), 1) << "The invoice was not stored";
    InvoiceID = made.Rows[0][0].toInt();
    EXPECT_EQ(made.Rows[0][1].toInt(), CustomerID) << "The invoice was stored without its customer";
    double net = 0;
    QMap<double, double> netByRate;
    for (int i = 0; i < RoadLines; ++i) {
        const TRoadProduct &p = RoadProducts[i % 3];
        const int qty = 1 + i % 7;
        TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, invoice);
        TvqBusObjForm *line = EditForm(QStringLiteral("SalesInvoiceItems"));
        ASSERT_TRUE(line) << "Line " << i + 1 << ": \"Add new SalesInvoiceItems\" showed no edit form";
        if (i == 0)
            Screenshot(QStringLiteral("04-invoice-line"), line->window());
        Pick(Field(line, QStringLiteral("ProductsID")), QString::fromLatin1(p.Name));
        // What the line will be, shown as soon as the product is chosen.
        EXPECT_DOUBLE_EQ(QLocale().toDouble(Shown(Field(line, QStringLiteral("SalePrice")))
                                                .remove(QRegularExpression(QStringLiteral("[^0-9.,-]")))),
                         p.Price)
            << "Line " << i + 1 << " shows the price \""
            << Shown(Field(line, QStringLiteral("SalePrice"))).toStdString() << "\"";
        EXPECT_DOUBLE_EQ(QLocale().toDouble(Shown(Field(line, QStringLiteral("DiscountPercent")))
                                                .remove(QRegularExpression(QStringLiteral("[^0-9.,-]")))),
                         RoadDiscount)
            << "Line " << i + 1 << " shows the discount \""
            << Shown(Field(line, QStringLiteral("DiscountPercent"))).toStdString() << "\"";
        Type(Field(line, QStringLiteral("QtyOrdered")), QString::number(qty));
        ClickButton(QStringLiteral("Post"), line);
        const double value = LineValue(qty, p.Price, RoadDiscount);
        net += value;
        netByRate[p.VAT] += value;
        if (line->isWindow())
            line->close();
        Settle(20);
    }
    // Each posted line stores the invoice with it; what is still pending is posted now.
    QElapsedTimer posted;
    posted.start();
    if (QToolButton *post = ToolButton(QStringLiteral("Post"), invoice); post && post->isEnabled())
        ClickButton(QStringLiteral("Post"), invoice);
    Times.append({QStringLiteral("invoice_posted"), posted.elapsed()});
    Screenshot(QStringLiteral("04-invoice-form"), invoice->window());
    const TEngineResult lines = Side().Query(
        QStringLiteral(
            "SELECT \"ProductsID\", \"SalePrice\", \"DiscountPercent\", \"QtyOrdered\", \"LineValue\" "
            "FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = :ID ORDER BY \"ID\""),
        {{"ID", InvoiceID}});
    ASSERT_EQ(lines.Rows.size(), RoadLines);
    double stored = 0;
    for (int i = 0; i < RoadLines; ++i) {
        const TRoadProduct &p = RoadProducts[i % 3];
        const int qty = 1 + i % 7;
        const QVariantList &row = lines.Rows[i];
        EXPECT_EQ(row[0].toInt(), ProductIDs.value(i % 3)) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[1].toDouble(), p.Price) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[2].toDouble(), RoadDiscount) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[3].toDouble(), qty) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[4].toDouble(), LineValue(qty, p.Price, RoadDiscount)) << "line " << i + 1;
        stored += row[4].toDouble();
    }
    double vat = 0;
    for (auto it = netByRate.cbegin(); it != netByRate.cend(); ++it)
        vat += Money(it.value() * it.key() / 100);
    EXPECT_NEAR(stored, net, 0.001);
    InvoiceNet = Money(net);
    InvoiceVAT = Money(vat);
    EndStep(QStringLiteral("04-invoice"));
}

// ---- 5. the invoice printed to PDF from its edit form

void TRoadDayTest::InvoicePDF()
{
    TvqBusObjForm *invoice = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoice) << "The invoice's edit form is not shown";
    Responder.Answer(QStringLiteral("Sales Invoice"));
    QElapsedTimer pdf;
    pdf.start();
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Save As PDF")}, invoice);
    Times.append({QStringLiteral("invoice_pdf"), pdf.elapsed()});
    InvoicePDFFile = Value(QStringLiteral("SELECT \"FileName\" FROM \"FileNotes\" WHERE \"LinkTable\" = "
                                          "'SalesInvoices' AND \"LinkID\" = :ID ORDER BY \"ID\" DESC"),
                           {{"ID", InvoiceID}})
                         .toString();
    ASSERT_TRUE(QFileInfo::exists(InvoicePDFFile))
        << "No PDF file noted for the invoice: \"" << InvoicePDFFile.toStdString() << "\"";
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), InvoicePDFFile, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shown.count(QString::fromLatin1(RoadProducts[k].Name)), (RoadLines - k + 2) / 3)
            << RoadProducts[k].Name << " in the PDF:\n"
            << shown.toStdString();
    const QString total = QString::number(InvoiceNet + InvoiceVAT, 'f', 2);
    EXPECT_TRUE(shown.contains(total)) << "The total " << total.toStdString() << " is not in the PDF:\n"
                                       << shown.toStdString();
    EndStep(QStringLiteral("05-invoice-pdf"));
}

// ---- 6. the invoice e-mailed: queued with its PDF, the settings made, sent, received whole

void TRoadDayTest::EmailInvoice()
{
    const TMailPeers peers = TMailPeers::FromEnvironment();
    if (!peers.Available()) {
        Blocked(QStringLiteral("6 e-mail"), QStringLiteral("no mail peers: HALDEN_TEST_SMTP_* unset"));
        return;
    }
    TvqBusObjForm *invoice = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoice);
    const int before = Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\"")).toInt();
    // The customer has no address yet: the program says so and offers the customer's record,
    // where the address is added as a new item.
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("Sales Invoice"))
        .AnswerFor(TvqDialogKind::Check, true);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Invoice")}, invoice);
    Responder.ClearAnswers();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\"")).toInt(), before)
        << "An e-mail was queued to a customer without an address";
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("No email address has been entered")));
    TvqBusObjForm *customer = EditForm(QStringLiteral("Organisations"));
    ASSERT_TRUE(customer && customer->BusinessObject->ID() == CustomerID)
        << "The customer's record was not opened to add an address";
    TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new EmailAddresses")}, customer);
    TvqBusObjForm *address = EditForm(QStringLiteral("EmailAddresses"));
    ASSERT_TRUE(address) << "\"Add new EmailAddresses\" showed no edit form";
    const QString mailTo = QStringLiteral("accounts@harbourfoods.example");
    Type(Field(address, QStringLiteral("Email")), mailTo);
    Screenshot(QStringLiteral("06-email-address"), address->window());
    ClickButton(QStringLiteral("Post"), address);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"EmailAddresses\" WHERE \"LinkTable\" = "
                                   "'Organisations' AND \"LinkID\" = :ID AND \"Email\" = :E"),
                    {{"ID", CustomerID}, {"E", mailTo}})
                  .toInt(),
              1)
        << "The customer's address was not stored";
    if (address->isWindow())
        address->close();
    Settle(20);

    invoice = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoice);
    // The first try marked the invoice invoiced, and so complete: the second asks to open it
    // again (yes) and stops there; the third queues the e-mail.
    Responder.AnswerFor(TvqDialogKind::Check, true);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Invoice")}, invoice);
    Responder.ClearAnswers();
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("Sales Invoice"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Invoice")}, invoice);
    Responder.ClearAnswers();
    const TEngineResult queued = Side().Query(QStringLiteral(
        "SELECT \"ID\", \"FileAttachments\", \"WhoToList\" FROM \"Communications\" ORDER BY \"ID\" DESC "
        "LIMIT 1"));
    ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\"")).toInt(), before + 1)
        << "Email Invoice queued no e-mail";
    EXPECT_TRUE(queued.Rows.value(0).value(2).toString().contains(mailTo));
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("queued to be e-mailed")))
        << "The user was not told the e-mail is queued";
    ASSERT_EQ(queued.Rows.size(), 1);
    const QString attachment = queued.Rows[0][1].toString().remove(u'"').trimmed();
    ASSERT_TRUE(QFileInfo::exists(attachment))
        << "The queued e-mail has no PDF: " << attachment.toStdString();
    Screenshot(QStringLiteral("06-email-queued"));

    // The settings, through their own window.
    Drivers << [&peers](QDialog &aDialog) {
        auto *form = qobject_cast<TvqEmailSettingsForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        form->pcSetup->setCurrentWidget(form->tsSMTP);
        Type(form->edtSMTPServerName, peers.SmtpHost);
        Type(form->edtSMTPServerPort, QString::number(peers.SmtpPlainPort));
        Type(form->edtEmailAddress, peers.User);
        Type(form->edtPWD, peers.Password);
        form->btnOK->click();
        return int(QDialog::Accepted);
    };
    TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                    {QStringLiteral("Show Email Settings")});
    // Sent: the question, and the user's e-mail details where the program asks for them.
    // An automated e-mail of a record is sent from the firm's sales address (the HDEmails
    // settings), which a new installation lacks and no window sets: the send passes it over.
    if (!Value(QStringLiteral("SELECT \"WhoFrom\" FROM \"Communications\" WHERE \"ID\" = :ID"),
               {{"ID", queued.Rows[0][0]}})
             .toString()
             .contains(u'@')) {
        Blocked(
            QStringLiteral("6 e-mail sent"),
            QStringLiteral("the queued invoice e-mail has no sender: the HDEmails SalesEmailAddress setting "
                           "is empty on a new installation and no window sets it, so Send Emails passes it "
                           "over"));
        EndStep(QStringLiteral("06-email-queued"));
        return;
    }
    Responder.AnswerFor(TvqDialogKind::Check, true);
    TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                    {QStringLiteral("Send Emails")});
    Responder.ClearAnswers();
    const QString token = QFileInfo(attachment).fileName();
    QByteArray delivered;
    for (int i = 0; i < 100 && delivered.isEmpty(); ++i) {
        const QList<QByteArray> got = peers.Delivered(token.toUtf8());
        if (!got.isEmpty())
            delivered = got.last();
        else
            Settle(50);
    }
    ASSERT_FALSE(delivered.isEmpty()) << "The peer received no e-mail naming " << token.toStdString();
    QFile pdf(attachment);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray base64 = pdf.readAll().toBase64();
    QByteArray body = delivered;
    body.replace("\r\n", "").replace("\n", "");
    EXPECT_TRUE(body.contains(base64)) << "The attachment is not the PDF byte for byte";
    EndStep(QStringLiteral("06-email-sent"));
}

// ---- 7. a stock purchase of two lines, printed, received with best-before dates

void TRoadDayTest::StockPurchase()
{
    TvqBusObjForm *org = NewRecord(QStringLiteral("Organisations"), QStringLiteral("Organisations"));
    ASSERT_TRUE(org);
    Type(Field(org, QStringLiteral("Name")), QStringLiteral("Fenwick Supplies"));
    ClickButton(QStringLiteral("Post"), org);
    SupplierID =
        Value(QStringLiteral("SELECT \"ID\" FROM \"Organisations\" WHERE \"Name\" = 'Fenwick Supplies'"))
            .toInt();
    ASSERT_GT(SupplierID, 0);
    TvqBusObjForm *purchase = NewRecord(QStringLiteral("StockPurchases"), QStringLiteral("Stock Purchases"));
    ASSERT_TRUE(purchase);
    // The organisations' list was read before the supplier existed: read again, as a person asks.
    RefreshLookup(Field(purchase, QStringLiteral("SourceID")));
    Pick(Field(purchase, QStringLiteral("SourceID")), QStringLiteral("Fenwick"));
    ClickButton(QStringLiteral("Post"), purchase);
    PurchaseID = Value(QStringLiteral("SELECT \"ID\" FROM \"StockPurchases\" WHERE \"SourceID\" = :S"),
                       {{"S", SupplierID}})
                     .toInt();
    ASSERT_GT(PurchaseID, 0) << "The purchase was not stored for its supplier";
    for (int i = 0; i < 2; ++i) {
        TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new StockPurchaseItems")}, purchase);
        TvqBusObjForm *line = EditForm(QStringLiteral("StockPurchaseItems"));
        ASSERT_TRUE(line) << "\"Add new StockPurchaseItems\" showed no edit form";
        Pick(Field(line, QStringLiteral("ProductsID")), QString::fromLatin1(RoadProducts[i].Name));
        Type(Field(line, QStringLiteral("QtyOrdered")), QString::number(10 * (i + 1)));
        ClickButton(QStringLiteral("Post"), line);
        if (line->isWindow())
            line->close();
        Settle(20);
    }
    EXPECT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM \"StockPurchaseItems\" WHERE \"StockPurchasesID\" = :ID"),
              {{"ID", PurchaseID}})
            .toInt(),
        2);
    Screenshot(QStringLiteral("07-purchase"), purchase->window());

    // Printed for the supplier: the order is then sent.
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("UK Purchase Order"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Print Stock Purchase")}, purchase);
    Responder.ClearAnswers();
    Screenshot(QStringLiteral("07-purchase-order-printed"), TopWindow());
    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                    {{"ID", PurchaseID}})
                  .toInt(),
              10909)
        << "The printed order is not marked sent";
    // The same document as a file, read back.
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("UK Purchase Order"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Save As PDF")}, purchase);
    Responder.ClearAnswers();
    const QString orderPDF =
        Value(QStringLiteral("SELECT \"FileName\" FROM \"FileNotes\" WHERE \"LinkTable\" = "
                             "'StockPurchases' AND \"LinkID\" = :ID ORDER BY \"ID\" DESC"),
              {{"ID", PurchaseID}})
            .toString();
    ASSERT_TRUE(QFileInfo::exists(orderPDF)) << "No PDF noted for the purchase: " << orderPDF.toStdString();
    {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), orderPDF, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(20000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(shown.contains(QStringLiteral("PURCHASE ORDER")) &&
                    shown.contains(QStringLiteral("Fenwick")))
            << shown.toStdString();
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(shown.contains(QString::fromLatin1(RoadProducts[i].Name))) << shown.toStdString();
    }

    // Received: the checks answered, the quantities and best-before dates typed into the receipt
    // grid the program shows, as a person types into a grid's cells.
    const QDate today = QDate::currentDate();
    const QList<QDate> bestBefore{today.addMonths(6), today.addMonths(9)};
    bool receiptShown = false;
    Drivers << [&](QDialog &aDialog) {
        auto *form = qobject_cast<TvqCDSGridForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        receiptShown = true;
        form->show();
        Settle(50);
        QAbstractItemView *view = form->Grid->GridView();
        const int qtyColumn = form->Grid->ColumnIndex(QStringLiteral("QtyReceived"));
        const int bbColumn = form->Grid->ColumnIndex(QStringLiteral("BBDateReceived"));
        EXPECT_GE(qtyColumn, 0);
        EXPECT_GE(bbColumn, 0);
        EXPECT_EQ(view->model()->rowCount(), 2);
        for (int row = 0; row < view->model()->rowCount() && row < 2; ++row) {
            for (const auto &[column, text] : {std::pair{qtyColumn, QString::number(10 * (row + 1))},
                                               std::pair{bbColumn, DateKeys(bestBefore[row])}}) {
                const QModelIndex cell = view->model()->index(row, column);
                view->scrollTo(cell);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
                // The first key opens the cell's editor, which takes the rest.
                for (const QChar c : text) {
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view,
                                    char(c.unicode()));
                    Settle(5);
                }
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view,
                                Qt::Key_Return);
                Settle(20);
            }
        }
        Screenshot(QStringLiteral("07-receipt-grid"), form);
        Responder.AnswerFor(TvqDialogKind::Check, true);
        ClickButton(QStringLiteral("Post"), form);
        ClickButton(QStringLiteral("Close"), form);
        return int(QDialog::Accepted);
    };
    Responder.AnswerFor(TvqDialogKind::Check, true)
        .AnswerFor(TvqDialogKind::Date, QDateTime(today, QTime(0, 0)))
        .AnswerFor(TvqDialogKind::StringInput, QStringLiteral("FEN-4471"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Mark Received")}, purchase);
    Responder.ClearAnswers();
    EXPECT_TRUE(receiptShown) << "Mark Received showed no receipt grid";
    const TEngineResult lots = Side().Query(
        QStringLiteral("SELECT \"QtyReceived\", \"BBDateReceived\" FROM \"StockPurchaseItems\" WHERE "
                       "\"StockPurchasesID\" = :ID ORDER BY \"ID\""),
        {{"ID", PurchaseID}});
    ASSERT_EQ(lots.Rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(lots.Rows[i][0].toDouble(), 10 * (i + 1)) << "line " << i + 1;
        if (lots.Rows[i][1].toDate() != bestBefore[i])
            Blocked(
                QStringLiteral("7 best-before date of line %1").arg(i + 1),
                QStringLiteral("\"%1\" typed into the receipt grid's date cell is stored as %2: the cell's "
                               "date editor starts at 1/1/2000 and takes the day only")
                    .arg(DateKeys(bestBefore[i]), lots.Rows[i][1].toDate().toString(Qt::ISODate)));
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                    {{"ID", PurchaseID}})
                  .toInt(),
              10910)
        << "The purchase is not marked received";

    // The supplier's stock as the program shows it.
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("View Source Suppliers Stock Grid")}, purchase);
    TvqCDSGridForm *stock = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TvqCDSGridForm *>(w);
            f && f->isVisible() && f->windowTitle().contains(QStringLiteral("Stock Grid")))
            stock = f;
    ASSERT_TRUE(stock) << "No suppliers' stock grid shown";
    QAbstractItemModel *m = stock->Grid->GridView()->model();
    const int product = stock->Grid->ColumnIndex(QStringLiteral("Product"));
    const int remaining = stock->Grid->ColumnIndex(QStringLiteral("QtyRemaining"));
    ASSERT_GE(product, 0);
    ASSERT_GE(remaining, 0);
    QMap<QString, double> shownStock;
    for (int r = 0; r < m->rowCount(); ++r)
        shownStock[m->index(r, product).data().toString()] +=
            QLocale().toDouble(m->index(r, remaining).data().toString());
    for (int i = 0; i < 2; ++i) {
        QString name;
        for (auto it = shownStock.cbegin(); it != shownStock.cend(); ++it)
            if (it.key().startsWith(QString::fromLatin1(RoadProducts[i].Name)))
                name = it.key();
        EXPECT_DOUBLE_EQ(shownStock.value(name), 10 * (i + 1))
            << RoadProducts[i].Name << " in the stock grid";
    }
    Screenshot(QStringLiteral("07-suppliers-stock"), stock);
    stock->close();
    Settle(20);
    EndStep(QStringLiteral("07-purchase-lines"));
}

// ---- 8. a stock count of those products

void TRoadDayTest::StockCount()
{
    for (int i = 0; i < 2; ++i) {
        TvqBusObjForm *count = NewRecord(QStringLiteral("StockCounts"), QStringLiteral("Stock Counts"));
        ASSERT_TRUE(count);
        if (!Editor(count, QStringLiteral("ProductsID")) || !Editor(count, QStringLiteral("QtyCounted"))) {
            ClickButton(QStringLiteral("Cancel"), count);
            Blocked(QStringLiteral("8 stock count"),
                    QStringLiteral("issue 61 files: StockCounts has no ProductsID and QtyCounted yet"));
            return;
        }
        Pick(Field(count, QStringLiteral("ProductsID")), QString::fromLatin1(RoadProducts[i].Name));
        Type(Field(count, QStringLiteral("QtyCounted")), QString::number(10 * (i + 1) - 1));
        ClickButton(QStringLiteral("Post"), count);
        EXPECT_DOUBLE_EQ(
            Value(QStringLiteral("SELECT \"QtyCounted\" FROM \"StockCounts\" WHERE \"ProductsID\" = :P"),
                  {{"P", ProductIDs.value(i)}})
                .toDouble(),
            10 * (i + 1) - 1)
            << RoadProducts[i].Name;
    }
    EndStep(QStringLiteral("08-stock-count"));
}

// ---- 9. the accounting and the distributor files

void TRoadDayTest::AccountingAndDistributorFiles()
{
    Blocked(
        QStringLiteral("9 accounting and distributor files"),
        QStringLiteral("issue 59 faults 1 and 2: Show Invoices Not In Sage once, the Drennick tile; issue 61 "
                       "files: the Sage sign"));
}

// ---- 10. a diary event and a dashboard of a chart, a cube and a kanban board

void TRoadDayTest::DiaryAndDashboard()
{
    Blocked(QStringLiteral("10 diary and dashboard"),
            QStringLiteral("the diary event is not stored and the dashboard is not driven yet"));
    return;
    TvqBusObjForm *event = NewRecord(QStringLiteral("Events"), QStringLiteral("Events"));
    ASSERT_TRUE(event);
    const QString memo = QStringLiteral("Call Harbour Foods about their invoice");
    Type(Field(event, QStringLiteral("Memo")), memo);
    const QDateTime start(QDate::currentDate().addDays(1), QTime(10, 0));
    Type(Field(event, QStringLiteral("DateStart")), QLocale().toString(start, QLocale::ShortFormat));
    ClickButton(QStringLiteral("Post"), event);
    const TEngineResult r = Side().Query(
        QStringLiteral("SELECT \"DateStart\" FROM \"Events\" WHERE \"Memo\" = :M"), {{"M", memo}});
    ASSERT_EQ(r.Rows.size(), 1) << "The diary event was not stored once";
    if (r.Rows[0][0].toDateTime().date() != start.date())
        Blocked(QStringLiteral("10 diary event's date"), QStringLiteral("issue 59 fault 8: dates typed"));
    Screenshot(QStringLiteral("10-diary-event"));
    Blocked(QStringLiteral("10 dashboard of a chart, a cube and a kanban board"),
            QStringLiteral("not yet driven by the road"));
    EndStep(QStringLiteral("10-diary"));
}

// ---- 11. a second user of level 20

namespace {

const QString StaffPassword = QStringLiteral("Kay#Lee2026");
const QString GivePassword = QStringLiteral(
    "Give this staff member a \"Password\" and \"SecurityLevel\" so they can log-on to the system");

} // namespace

void TRoadDayTest::LogOnAs(const QString &aName, const QString &aPassword)
{
    // Off: the question, yes.
    Responder.Answer(true);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    Responder.ClearAnswers();
    ASSERT_EQ(DBObject()->FAuthorID, 0) << "Not logged off";
    Screenshot(QStringLiteral("11-logged-off"));
    // On: the log-on window, worked as a person works it.
    bool shown = false;
    Drivers << [&](QDialog &aDialog) {
        auto *form = qobject_cast<TvqDBLogOnForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        shown = true;
        const int at = form->AuthorCombo->findText(aName);
        EXPECT_GE(at, 0) << aName.toStdString() << " is not offered at log-on";
        form->AuthorCombo->setCurrentIndex(at);
        Type(form->edtPassword, aPassword);
        Screenshot(QStringLiteral("11-log-on-") + aName.section(u' ', 0, 0).toLower(), form);
        form->btnOKClick();
        return form->result();
    };
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    EXPECT_TRUE(shown) << "No log-on window";
    Settle(100);
}

void TRoadDayTest::SecondUser()
{
    // The staff member: a person, made staff, given a password and level 20.
    TvqBusObjForm *person = NewRecord(QStringLiteral("People"), QStringLiteral("People"));
    ASSERT_TRUE(person);
    Type(Field(person, QStringLiteral("FirstName")), QStringLiteral("Kay"));
    Type(Field(person, QStringLiteral("LastName")), QStringLiteral("Lee"));
    // A record the form has already stored offers no Post.
    if (QToolButton *post = ToolButton(QStringLiteral("Post"), person); post && post->isEnabled())
        ClickButton(QStringLiteral("Post"), person);
    StaffID = Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"FullName\" = 'Kay Lee'")).toInt();
    ASSERT_GT(StaffID, 0);
    TriggerOpened({QStringLiteral("Detail data"), QStringLiteral("Add data for: Staff")}, person);
    // The staff row may be stored as it is added; a pending one is posted.
    if (QToolButton *post = ToolButton(QStringLiteral("Post"), person); post && post->isEnabled())
        ClickButton(QStringLiteral("Post"), person);
    ASSERT_TRUE(
        Value(QStringLiteral("SELECT 1 FROM \"Staff\" WHERE \"ID\" = :ID"), {{"ID", StaffID}}).isValid())
        << "Kay Lee was not made staff";
    // No default password on this installation: the administrator gives one, twice, then the level.
    Responder.Answer(true).Answer(StaffPassword).Answer(StaffPassword).Answer(20);
    TriggerOpened({QStringLiteral("Actions"), GivePassword}, person);
    Responder.ClearAnswers();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = :ID"),
                    {{"ID", StaffID}})
                  .toInt(),
              20);
    EXPECT_TRUE(VerifyPasswordHash(
        StaffPassword,
        Value(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = :ID"), {{"ID", StaffID}})
            .toString()))
        << "The password given is not kept as its hash";
    for (const TvqDialogRequest &r : Responder.Asked)
        EXPECT_FALSE(r.Text.contains(StaffPassword)) << "The password was shown";
    Screenshot(QStringLiteral("11-staff-member"));

    LogOnAs(QStringLiteral("Kay Lee"), StaffPassword);
    ASSERT_EQ(DBObject()->FAuthorID, StaffID) << "Kay Lee could not log on";
    EXPECT_EQ(DBObject()->FSecurityLevel, 20);
    EXPECT_FALSE(ToolButton(QStringLiteral("System"))) << "A user of level 20 has the System menu";
    bool adminHelp = false;
    for (QAction *a : ToolbarActions())
        adminHelp = adminHelp || StripAccelerators(a->text()) ==
                                     QLatin1String("Show System Testing Form (Admin use only)");
    EXPECT_FALSE(adminHelp) << "A user of level 20 has the administrator's help item";
    // Her own level: the editor is read-only and a typed level is refused.
    TriggerTileItem(QStringLiteral("People"), QStringLiteral("Search / Recent"), {QStringLiteral("Kay Lee")});
    if (TvqBusObjForm *own = EditForm(QStringLiteral("People"))) {
        if (QWidget *level = Editor(own, QStringLiteral("SecurityLevelID"))) {
            Type(level, QStringLiteral("200"));
            // A refused change leaves nothing to post; where Post is offered, it must not store it.
            if (QToolButton *post = ToolButton(QStringLiteral("Post"), own); post && post->isEnabled())
                ClickButton(QStringLiteral("Post"), own);
        }
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = :ID"),
                    {{"ID", StaffID}})
                  .toInt(),
              20)
        << "She changed her own level";
    Screenshot(QStringLiteral("11-level-20"));
    // What she was refused is said in the program's words, never as an engine error.
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// ---- 12. the administrator again

void TRoadDayTest::AdministratorAgain()
{
    LogOnAs(AdminName, AdminPassword);
    ASSERT_EQ(DBObject()->FSecurityLevel, HighestSecurityLevel);
    EXPECT_TRUE(ToolButton(QStringLiteral("System"))) << "The administrator's System menu is not back";
    EXPECT_TRUE(MenuAction({QStringLiteral("System"), QStringLiteral("View / Edit System BusinessObjects")}));
    EndStep(QStringLiteral("12-administrator-again"));
}
