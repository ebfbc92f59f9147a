// The firm's automated e-mails in the running program, as a person starts them from a record's
// "Actions" menu and a tile: each document written for a record is a file of its own that its mail
// keeps, the sender comes from the e-mail settings, a mail that cannot go as queued is said so when
// it is queued, and the distributor's orders move on only once their mail is queued.
#include "tests/app/program_fixture.h"

#include "app/uAppGrids.h"
#include "app/uMainForm.h"
#include "controls/uInputDialogs.h"
#include "controls/uInputForms.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uSystemDB.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/MailPeers.h"
#include "views/uMessageLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace {

constexpr int InternetCustomer = 540444;
constexpr int Distributor = 13207;
constexpr int NewOrder = 10779, Picking = 10780;

QString PdfText(const QString &aPath)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aPath, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray Bytes(const QString &aPath)
{
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProgramMailTest : public TProgramTest
{
  protected:
    // In the titles of this run's mails: the peer's mailbox keeps those of earlier runs.
    const QString Token = QUuid::createUuid().toString(QUuid::Id128).left(10);

    int Order(int aID, int aCustomer, int aOID, const QString &aBuyer, int aSource = 0)
    {
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"OID\", \"FMID\", \"CustomersID\", "
                           "\"StatusID\", \"SourceRef\", \"DespatchRef\", \"SourceID\") VALUES (:ID, :O, "
                           ":F, :C, :S, :B, :R, :Src)"),
            {{QStringLiteral("ID"), aID},
             {QStringLiteral("O"), aOID},
             {QStringLiteral("F"), aOID},
             {QStringLiteral("C"), aCustomer},
             {QStringLiteral("S"), NewOrder},
             {QStringLiteral("B"), aBuyer},
             {QStringLiteral("R"), QStringLiteral("R%1-%2").arg(aOID).arg(Token)},
             {QStringLiteral("Src"), aSource > 0 ? QVariant(aSource) : QVariant()}});
        Side().Exec(QStringLiteral("INSERT IGNORE INTO \"Products\" (\"ID\", \"Name\", \"ProdCode\") VALUES "
                                   "(8300001, 'Mail oats', 'MO-1')"));
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                           "\"QtyOrdered\", \"QtySent\", \"SalePrice\") VALUES (:ID, 8300001, 2, 2, 3)"),
            {{QStringLiteral("ID"), aID}});
        return aID;
    }
    TvqBusObjForm *Open(const QString &aTable, int aID)
    {
        TvqBusinessObject *bo = BusinessObjectByName(aTable);
        if (!bo)
            return nullptr;
        bo->SetID(aID);
        Settle();
        return EditForm(aTable);
    }
    // The e-mail settings typed into their own window, from the "Communications" tile.
    void SetUpMail(const TMailPeers &aPeers, const QString &aAddress, const QString &aAuth)
    {
        Drivers << [&aPeers, aAddress, aAuth](QDialog &aDialog) {
            auto *form = qobject_cast<TvqEmailSettingsForm *>(&aDialog);
            EXPECT_TRUE(form) << aDialog.metaObject()->className();
            if (!form)
                return int(QDialog::Rejected);
            form->pcSetup->setCurrentWidget(form->tsSMTP);
            Type(form->edtSMTPServerName, aPeers.SmtpHost);
            Type(form->edtSMTPServerPort, QString::number(aPeers.SmtpPlainPort));
            form->SetSMTPAuthType(aAuth);
            Type(form->edtEmailAddress, aAddress);
            Type(form->edtPWD, aPeers.Password);
            form->btnOK->click();
            return int(QDialog::Accepted);
        };
        TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                        {QStringLiteral("Show Email Settings")});
    }
    QList<QVariantList> Queued(const QString &aWhere)
    {
        QList<QVariantList> out;
        const TEngineResult r =
            Side().Query(QStringLiteral("SELECT \"ID\", \"WhoToList\", \"WhoFrom\", \"FileAttachments\" FROM "
                                        "\"Communications\" WHERE %1 ORDER BY \"ID\"")
                             .arg(aWhere));
        for (const auto &row : r.Rows)
            out << QVariantList(row.begin(), row.end());
        return out;
    }
    TOrdersForDrennickGrid *DistributorWindow()
    {
        TriggerTileItem(QStringLiteral("SalesInvoices"), QStringLiteral("Actions"),
                        {QStringLiteral("Generate Drennick CSV Files")});
        return Main ? Main->OrdersForDrennickGrid.data() : nullptr;
    }
    // The order's tick set in the window's grid, as a click in its tick column sets it.
    static bool Tick(TOrdersForDrennickGrid *aWindow, int aID)
    {
        TClientDataSet *cds = aWindow->Grid->CDS;
        bool found = false;
        for (cds->First(); !cds->Eof(); cds->Next())
            if (cds->FieldByName(QStringLiteral("ID"))->AsInteger() == aID) {
                cds->Edit();
                cds->FieldByName(QStringLiteral("SendCSVToDrennickNow"))->SetAsBoolean(true);
                cds->Post();
                found = true;
            }
        cds->First();
        return found;
    }
};

} // namespace

// Two buyers' internet orders confirmed from their records: each mail has a PDF of its own order,
// a second confirmation of the first order is a new file and leaves the first one as it was, and
// "Send Emails" gives each buyer the PDF of their own order, from the address of the e-mail
// settings.
TEST_F(ProgramMailTest, EachOrderConfirmationIsAFileOfItsOwnThatItsMailKeeps)
{
    const TMailPeers peers = TMailPeers::FromEnvironment();
    SKIP_WITHOUT_MAIL_PEERS(peers);
    const QString sender = QStringLiteral("orders@marrick.example");
    SetUpMail(peers, sender, QStringLiteral("Simple Login"));
    const struct
    {
        int ID, OID;
        QString Buyer;
    } orders[] = {{8300101, 930001, QStringLiteral("first.buyer@shop.example")},
                  {8300102, 930002, QStringLiteral("second.buyer@shop.example")},
                  {8300101, 930001, QStringLiteral("first.buyer@shop.example")}};
    Order(orders[0].ID, InternetCustomer, orders[0].OID, orders[0].Buyer);
    Order(orders[1].ID, InternetCustomer, orders[1].OID, orders[1].Buyer);
    QStringList files;
    QByteArray firstFile;
    for (const auto &o : orders) {
        SCOPED_TRACE(o.OID);
        TvqBusObjForm *form = Open(QStringLiteral("SalesInvoices"), o.ID);
        ASSERT_TRUE(form);
        Responder.AnswerFor(TvqDialogKind::Check, true);
        TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Internet Order Confirmation")}, form);
        Responder.ClearAnswers();
        const QList<QVariantList> queued = Queued(QStringLiteral("\"LinkID\" = %1").arg(o.ID));
        ASSERT_FALSE(queued.isEmpty()) << Said().join(u'|').toStdString();
        EXPECT_EQ(queued.last().value(1).toString(), o.Buyer);
        EXPECT_TRUE(queued.last().value(2).toString().contains(u'@')) << "a mail without a sender";
        const QString file = queued.last().value(3).toString().remove(u'"');
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_FALSE(files.contains(file)) << "a file was written over: " << file.toStdString();
        EXPECT_TRUE(PdfText(file).contains(QStringLiteral("Order confirmation: %1").arg(o.OID)))
            << file.toStdString();
        if (files.isEmpty())
            firstFile = Bytes(file);
        files << file;
    }
    EXPECT_EQ(Bytes(files[0]), firstFile) << "the first mail's file changed";

    Drivers << [&peers](QDialog &aDialog) {
        auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
        if (!form)
            return int(QDialog::Rejected);
        Type(form->edtEmailAddress, peers.User);
        Type(form->edtPassword, peers.Password);
        form->btnOK->click();
        return int(QDialog::Accepted);
    };
    Responder.AnswerFor(TvqDialogKind::Check, true);
    TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                    {QStringLiteral("Send Emails")});
    Responder.ClearAnswers();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QList<QByteArray> got = peers.Delivered(Token.toUtf8());
        got.removeIf(
            [&](const QByteArray &m) { return !m.contains(QFileInfo(files[i]).fileName().toUtf8()); });
        ASSERT_EQ(got.size(), 1) << Said().join(u'|').toStdString();
        EXPECT_TRUE(TMailPeers::HeadOf(got[0]).contains("X-Envelope-To: " + orders[i].Buyer.toUtf8()));
        QByteArray body = got[0];
        body.replace("\r\n", "").replace("\n", "");
        EXPECT_TRUE(body.contains(Bytes(files[i]).toBase64())) << "not the order's own PDF";
    }
}

// The distributor's orders from their tile's window: with no address to send to, nothing moves and
// the user is told; with the distributor's address but no sender, the mail is queued and the user is
// told what to set; with the e-mail settings' address, it goes from there without a word.
TEST_F(ProgramMailTest, TheDistributorsOrdersMoveOnOnlyOnceTheirMailIsQueuedAndASenderlessOneIsTold)
{
    const auto status = [this](int aID) {
        return Value(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                     {{"ID", aID}})
            .toInt();
    };
    const auto distributorMails = [this] {
        return Queued(QStringLiteral("\"OrganisationsID\" = %1").arg(Distributor));
    };
    // The user's own address is kept per user beyond this database: none yet, as for a newcomer.
    SysIni()->WriteString(QString::fromLatin1(UserDetailsSection), QString::fromLatin1(EmailAddressKey),
                          QString(), true);
    const int first = Order(8300201, InternetCustomer, 930101, QStringLiteral("b@shop.example"), Distributor);
    TOrdersForDrennickGrid *window = DistributorWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Tick(window, first));
    ClickButton(QStringLiteral("Export CSV"), window);
    EXPECT_EQ(status(first), NewOrder) << "moved on without its mail";
    EXPECT_TRUE(distributorMails().isEmpty());
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("the orders' status was not changed")))
        << Said().join(u'|').toStdString();

    Side().Exec(
        QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\", \"Current\") "
                       "VALUES ('Organisations', :D, 'orders@distributor.example', 1)"),
        {{QStringLiteral("D"), Distributor}});
    // Its tick is still there: the refresh asks before it drops it.
    Responder.AnswerFor(TvqDialogKind::Check, true);
    window->tbRefreshClick();
    Responder.ClearAnswers();
    ASSERT_TRUE(Tick(window, first));
    ClickButton(QStringLiteral("Export CSV"), window);
    EXPECT_EQ(status(first), Picking);
    ASSERT_EQ(distributorMails().size(), 1);
    EXPECT_FALSE(distributorMails()[0].value(2).toString().contains(u'@'));
    const QString told = Said().join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("it has no sender address")) &&
                told.contains(QStringLiteral("642623")) &&
                told.contains(QStringLiteral("Show Email Settings")))
        << told.toStdString();

    const TMailPeers peers = TMailPeers::FromEnvironment();
    SetUpMail(peers, QStringLiteral("office@marrick.example"), QStringLiteral("Simple Login"));
    const int second =
        Order(8300202, InternetCustomer, 930102, QStringLiteral("b@shop.example"), Distributor);
    EXPECT_TRUE(window->EmptyHint->isVisible()) << "the exported order left the list";
    window->tbRefreshClick();
    EXPECT_FALSE(window->EmptyHint->isVisible());
    ASSERT_TRUE(Tick(window, second));
    Responder.Asked.clear();
    ClickButton(QStringLiteral("Export CSV"), window);
    EXPECT_EQ(status(second), Picking);
    ASSERT_EQ(distributorMails().size(), 2);
    EXPECT_EQ(distributorMails()[1].value(2).toString(), QStringLiteral("office@marrick.example"));
    EXPECT_FALSE(Said().join(u'|').contains(QStringLiteral("no sender address")));
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("The distributor file was written to")));
}

// A newcomer's one pass: the e-mail settings, then "Email Invoice" on a completed invoice (opened
// again at the user's word, and queued at once), then "Send Emails"; every message says what
// happened.
TEST_F(ProgramMailTest, ANewcomerSetsUpMailAndSendsACompletedInvoiceInOnePass)
{
    const TMailPeers peers = TMailPeers::FromEnvironment();
    SKIP_WITHOUT_MAIL_PEERS(peers);
    const int customer = 8300301, invoice = 8300311;
    Side().Exec(
        QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Newcomer Foods')"),
        {{QStringLiteral("ID"), customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"),
                {{QStringLiteral("ID"), customer}});
    const QString buyer = QStringLiteral("accounts-%1@newcomer.example").arg(Token);
    Side().Exec(
        QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\", \"Current\") "
                       "VALUES ('Organisations', :ID, :E, 1)"),
        {{QStringLiteral("ID"), customer}, {QStringLiteral("E"), buyer}});
    Order(invoice, customer, 930301, QString());
    Side().Exec(QStringLiteral(
                    "UPDATE \"SalesInvoices\" SET \"StatusID\" = 10783, \"Complete\" = 1 WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), invoice}});
    SetUpMail(peers, QStringLiteral("newcomer@marrick.example"), QStringLiteral("Simple Login"));

    TvqBusObjForm *form = Open(QStringLiteral("SalesInvoices"), invoice);
    ASSERT_TRUE(form);
    Responder.AnswerFor(TvqDialogKind::Check, true)
        .AnswerFor(TvqDialogKind::PickOne, QStringLiteral("Sales Invoice"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Invoice")}, form);
    Responder.ClearAnswers();
    const QList<QVariantList> queued = Queued(QStringLiteral("\"LinkID\" = %1").arg(invoice));
    ASSERT_EQ(queued.size(), 1) << "the invoice opened again was not e-mailed: "
                                << Said().join(u'|').toStdString();
    EXPECT_TRUE(queued[0].value(1).toString().contains(buyer)) << queued[0].value(1).toString().toStdString();
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("queued to be e-mailed")));
    EXPECT_FALSE(Said().join(u'|').contains(QStringLiteral("No \"System Resource\" record")))
        << Said().join(u'|').toStdString();

    // The log-in, where the program asks for it.
    Drivers << [&peers](QDialog &aDialog) {
        auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        Type(form->edtEmailAddress, peers.User);
        Type(form->edtPassword, peers.Password);
        form->btnOK->click();
        return form->result();
    };
    Responder.AnswerFor(TvqDialogKind::Check, true);
    TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                    {QStringLiteral("Send Emails")});
    Responder.ClearAnswers();
    QList<QByteArray> got = peers.Delivered(buyer.toUtf8());
    ASSERT_EQ(got.size(), 1) << MessageLogText().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Sent\" FROM \"Communications\" WHERE \"ID\" = :ID"),
                    {{"ID", queued[0].value(0)}})
                  .toInt(),
              1);
}

// The log-in asked of a server that wants one: Cancel sends nothing and leaves the mail queued;
// Enter in the password box is OK, and the mail goes.
TEST_F(ProgramMailTest, TheLogInIsCancelledWithCancelAndGivenWithEnter)
{
    const TMailPeers peers = TMailPeers::FromEnvironment();
    SKIP_WITHOUT_MAIL_PEERS(peers);
    const QString buyer = QStringLiteral("login-%1@shop.example").arg(Token);
    Side().Exec(
        QStringLiteral("INSERT INTO \"Communications\" (\"StatusID\", \"Outgoing\", \"Sent\", \"StaffID\", "
                       "\"WhoFrom\", \"WhoToList\", \"Title\", \"PlainContent\") VALUES (\"StatusID\"('Ready "
                       "To Send'), 1, 0, :S, 'sales@marrick.example', :T, 'Log-in', 'Dear buyer')"),
        {{QStringLiteral("S"), DBObject()->FAuthorID}, {QStringLiteral("T"), buyer}});
    const auto send = [this] {
        Responder.AnswerFor(TvqDialogKind::Check, true);
        TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                        {QStringLiteral("Send Emails")});
        Responder.ClearAnswers();
    };
    // A server taken without a log-in: nothing is asked (a window without a driver fails the test);
    // this one wants a log-in after all, so the mail stays behind and the user is told.
    SetUpMail(peers, peers.User, QStringLiteral("None"));
    send();
    EXPECT_TRUE(peers.Delivered(buyer.toUtf8()).isEmpty());
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("0 of 1 e-mails sent")))
        << Said().join(u'|').toStdString();

    SetUpMail(peers, peers.User, QStringLiteral("Simple Login"));
    Drivers << [](QDialog &aDialog) {
        auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
        EXPECT_TRUE(form && form->btnCancel) << aDialog.metaObject()->className();
        if (!form || !form->btnCancel)
            return int(QDialog::Rejected);
        form->btnCancel->click();
        return form->result();
    };
    send();
    EXPECT_TRUE(peers.Delivered(buyer.toUtf8()).isEmpty()) << "sent without the log-in";
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("No e-mail was sent")))
        << Said().join(u'|').toStdString();
    Drivers << [&peers](QDialog &aDialog) {
        auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        Type(form->edtEmailAddress, peers.User);
        // On screen, as the modal window it is: Enter presses the shown default button.
        form->show();
        form->edtPassword->setFocus();
        form->edtPassword->setText(peers.Password);
        QTest::keyClick(form->edtPassword, Qt::Key_Return);
        return form->result();
    };
    send();
    EXPECT_EQ(peers.Delivered(buyer.toUtf8()).size(), 1) << MessageLogText().toStdString();
}

// "Email Stock Purchase" for a supplier without an address: nothing is queued, the purchase is not
// marked sent, and the user is told both.
TEST_F(ProgramMailTest, APurchaseWhoseMailCannotBeQueuedIsNotMarkedSent)
{
    const int supplier = 8300401, purchase = 8300411;
    Side().Exec(
        QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Addressless Mills')"),
        {{QStringLiteral("ID"), supplier}});
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"StockPurchases\" (\"ID\", \"OID\", \"FMID\", \"SourceID\") VALUES (:ID, "
                    ":ID2, :ID3, :S)"),
                {{QStringLiteral("ID"), purchase},
                 {QStringLiteral("ID2"), purchase},
                 {QStringLiteral("ID3"), purchase},
                 {QStringLiteral("S"), supplier}});
    const int before = Value(QStringLiteral("SELECT \"StatusID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                             {{"ID", purchase}})
                           .toInt();
    TvqBusObjForm *form = Open(QStringLiteral("StockPurchases"), purchase);
    ASSERT_TRUE(form);
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("UK Purchase Order"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Stock Purchase")}, form);
    Responder.ClearAnswers();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                    {{"ID", purchase}})
                  .toInt(),
              before);
    EXPECT_TRUE(Queued(QStringLiteral("\"LinkID\" = %1").arg(purchase)).isEmpty());
    const QString told = Said().join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("No email address has been entered")) &&
                told.contains(QStringLiteral("not marked \"Sent\"")))
        << told.toStdString();
}

// The server took a mail and the connection dropped before its answer: the mail may have arrived,
// so a second "Send Emails" leaves it alone and the log says why; once the user sets it ready to
// send on its own record, the next "Send Emails" sends it again.
TEST_F(ProgramMailTest, AMailTheServerMayHaveTakenGoesAgainOnlyAtTheUsersWord)
{
    const TMailPeers peers = TMailPeers::FromEnvironment();
    SKIP_WITHOUT_MAIL_PEERS(peers);
    const QString buyer = QStringLiteral("vanish-%1@shop.example").arg(Token);
    Side().Exec(
        QStringLiteral("INSERT INTO \"Communications\" (\"StatusID\", \"Outgoing\", \"Sent\", \"StaffID\", "
                       "\"WhoFrom\", \"WhoToList\", \"Title\", \"PlainContent\") VALUES (\"StatusID\"('Ready "
                       "To Send'), 1, 0, :S, 'sales@marrick.example', :T, 'Dropped', 'Dear buyer')"),
        {{QStringLiteral("S"), DBObject()->FAuthorID}, {QStringLiteral("T"), buyer}});
    const QVariant id = Value(
        QStringLiteral("SELECT \"ID\" FROM \"Communications\" WHERE \"WhoToList\" = :T"), {{"T", buyer}});
    SetUpMail(peers, peers.User, QStringLiteral("Simple Login"));
    const auto send = [this, &peers] {
        // The log-in, where the program asks for it again.
        Drivers << [&peers](QDialog &aDialog) {
            auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
            EXPECT_TRUE(form) << aDialog.metaObject()->className();
            if (!form)
                return int(QDialog::Rejected);
            Type(form->edtEmailAddress, peers.User);
            Type(form->edtPassword, peers.Password);
            form->btnOK->click();
            return form->result();
        };
        Responder.AnswerFor(TvqDialogKind::Check, true);
        TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                        {QStringLiteral("Send Emails")});
        Responder.ClearAnswers();
        Drivers.clear();
    };
    send();
    ASSERT_EQ(peers.Delivered(buyer.toUtf8()).size(), 1) << MessageLogText().toStdString();
    EXPECT_EQ(
        Value(QStringLiteral("SELECT \"Sent\" FROM \"Communications\" WHERE \"ID\" = :ID"), {{"ID", id}})
            .toInt(),
        0);
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("may have been delivered")))
        << MessageLogText().toStdString();

    send();
    EXPECT_EQ(peers.Delivered(buyer.toUtf8()).size(), 1) << "sent again without the user's word";
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("Set Ready to Send")))
        << MessageLogText().toStdString();

    TvqBusObjForm *form = Open(QStringLiteral("Communications"), id.toInt());
    ASSERT_TRUE(form);
    TriggerOpened({QStringLiteral("Send"), QStringLiteral("Set ready to send")}, form);
    send();
    EXPECT_EQ(peers.Delivered(buyer.toUtf8()).size(), 2) << MessageLogText().toStdString();
}
