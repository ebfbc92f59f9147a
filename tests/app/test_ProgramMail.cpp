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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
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
        EXPECT_TRUE(PdfText(file).contains(QStringLiteral("Order: %1").arg(o.OID))) << file.toStdString();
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
