// The e-mail record's dataset against the server with the scripted responder: address lists
// cleaned as one table, new mail from the official template, replies by organisation type,
// forwards of long bodies, the size question, saved addresses, automated mail, the sender's
// domain with quote and wildcard characters, the send-now action through the SMTP peer, and the
// browser view's private file.
#include "comms/uCommunicationsDatasetBase.h"

#include "comms/uCommsHooks.h"
#include "comms/uEmailFunctions.h"

#include "controls/uInputDialogs.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "forms/uForms.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Seam.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/MailPeers.h"
#include "tests/support/ServerFixture.h"
#include "views/uViewsHooks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Values for StatusID, which are IDs in the Status table. 1102 has to be the row named "Email
// Ready To Send": the automated mail test renames that row and then puts this name back.
constexpr int NewID = 1101, ReadyID = 1102, ViewedID = 1103, SentID = 1105;
// Organisation types whose replies use the personal template; an organisation without a type gets
// the official one.
constexpr int FriendType = 1042, SocialType = 1041;
// SetUp makes this the author's address, so it is the one CleanAddressList takes for the user's
// own.
const QString Me = QStringLiteral("ase@firm.example");

// Takes the URLs the desktop would open.
class TOpened : public QObject
{
    Q_OBJECT
  public:
    QList<QUrl> Urls;
  public slots:
    // Has to stay a slot, because QDesktopServices::setUrlHandler is given its name as text and
    // finds it at run time.
    void Open(const QUrl &aUrl) { Urls << aUrl; }
};

// Gives each test a new dataset over emptied mail tables. Rows are put in and checked with plain
// SQL through Side(), so most checks see what was stored and not what the dataset holds in memory.
// Questions the code would put to the user are answered by Responder, which needs its answers
// queued before the call that asks.
class CommunicationsDataset : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartViews();
        StartComms();
        DBObject()->FAuthorEmailAddress = Me;
        // Both tables are emptied because some tests count all their rows, as MailCount does.
        for (const char *table : {"Communications", "EmailAddresses"})
            Side().Exec(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
        // IDs 7000 to 7999 are set aside for these tests. AddOrganisation inserts fixed IDs from
        // that range, so rows left from before must not be in the way.
        Side().Exec(QStringLiteral("DELETE FROM \"Organisations\" WHERE \"ID\" BETWEEN 7000 AND 7999"));
        for (const char *bo : {"Organisations", "EmailAddresses", "Communications"})
            if (!BusinessObjectByName(QLatin1String(bo)))
                BusinessObjectList()->CreateNormalBO(QLatin1String(bo));
        C = std::make_unique<TBaseCommunicationsQ>(nullptr, QStringLiteral("Communications"));
    }
    void TearDown() override
    {
        // The dataset is destroyed before the base fixture is taken down, so it does not outlive
        // what that call ends.
        C.reset();
        TEditorsTest::TearDown();
    }

    // Returns the ID it was given, so a call can stand inside the field list of AddMail. A
    // QVariant left unset means no type or no main contact.
    int AddOrganisation(int aID, const QString &aName, const QVariant &aType = QVariant(),
                        const QVariant &aMainContact = QVariant())
    {
        // The three texts go in through one arg call, which fills its markers in a single pass. A
        // name that holds something like %4 is therefore not filled in again.
        Side().Exec(
            QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\", \"OrganisationsTypeID\", "
                           "\"MainContactID\") VALUES (%1, %2, %3, %4)")
                .arg(aID)
                .arg(Side().QuoteLiteral(aName), Side().QuoteLiteral(aType),
                     Side().QuoteLiteral(aMainContact)));
        return aID;
    }
    void AddAddress(const QString &aLinkTable, int aLinkID, const QString &aEmail)
    {
        // The e-mail is filled in last, so a percent sign in it, as in sales@o'brien%_co.example,
        // meets no further arg call.
        Side().Exec(
            QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\") VALUES "
                           "(%1, %2, %3)")
                .arg(Side().QuoteLiteral(aLinkTable))
                .arg(aLinkID)
                .arg(Side().QuoteLiteral(aEmail)));
    }
    // Writes only the columns in the map and leaves the others to the server. Names and values are
    // added in the same pass over the map, so they stay matched by position.
    int AddMail(const QVariantMap &aValues)
    {
        // The counter is static, so it runs on from test to test: the first mail of a run is 9001
        // and no ID is given out twice in one process.
        static int next = 9000;
        const int id = ++next;
        QStringList columns{QStringLiteral("\"ID\"")}, values{QString::number(id)};
        for (auto it = aValues.begin(); it != aValues.end(); ++it) {
            columns << TEngineConnection::QuoteIdentifier(it.key());
            values << Side().QuoteLiteral(it.value());
        }
        // Both lists go into one arg call, so a percent sign and a digit in a mail's text are not
        // taken for a marker.
        Side().Exec(QStringLiteral("INSERT INTO \"Communications\" (%1) VALUES (%2)")
                        .arg(columns.join(u','), values.join(u',')));
        return id;
    }
    // Reads a single stored value. When no row has the ID, value(0) gives an invalid QVariant, so
    // isNull is true both for a missing row and for a null column.
    QVariant Mail(int aID, const QString &aColumn)
    {
        const TEngineResult r =
            Side().Query(QStringLiteral("SELECT %1 FROM \"Communications\" WHERE \"ID\" = %2")
                             .arg(TEngineConnection::QuoteIdentifier(aColumn))
                             .arg(aID));
        return r.Rows.value(0).value(0);
    }
    int MailCount()
    {
        return Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"Communications\""))
            .Rows.value(0)
            .value(0)
            .toInt();
    }
    // The value as the open dataset holds it, also before a post, whereas Mail reads the table.
    QString Field(const QString &aName) { return C->FieldByName(aName)->AsString(); }
    // The ID is compared because SetID can leave the former record open, as it does when the size
    // question is answered with no. An ASSERT that fails here ends this helper only, and the
    // calling test runs on.
    void Open(int aID)
    {
        C->SetID(aID);
        ASSERT_TRUE(C->Active());
        ASSERT_EQ(C->ID(), aID);
    }

    std::unique_ptr<TBaseCommunicationsQ> C;
};

// SetUp asks for the business object by name alone, so the dataset class it gets must come from
// what is registered for "Communications".
TEST_F(CommunicationsDataset, TheBusinessObjectOpensWithTheDatasetClass)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Communications"));
    ASSERT_NE(bo, nullptr);
    EXPECT_NE(qobject_cast<TBaseCommunicationsQ *>(bo->Dataset()), nullptr);
    EXPECT_NE(RegisteredClasses().FindClass(QStringLiteral("TBaseCommunicationsQ")), nullptr);
}

TEST_F(CommunicationsDataset, AddressListsAreCleanedAsTheTableSays)
{
    // WhoFrom, WhoToList and Status go into the stored mail, List is the argument and Expected the
    // return value.
    struct TCase
    {
        const char *Name;
        QString WhoFrom, WhoToList;
        int Status;
        QString List, Expected;
        QString Warning; // a part of the one message expected, empty for none
    };
    const QString other = QStringLiteral("boss@other.example");
    const QList<TCase> cases{
        {"own address dropped",
         Me,
         QStringLiteral("a@x.example, ") + Me + QStringLiteral(", b@y.example"),
         NewID,
         QStringLiteral("a@x.example, ") + Me + QStringLiteral(", b@y.example"),
         QStringLiteral("a@x.example, b@y.example"),
         {}},
        {"addresses that hold the user's are other people's",
         Me,
         QStringLiteral("chase@firm.example, ") + Me,
         NewID,
         QStringLiteral("chase@firm.example, Ase <ASE@firm.example>, ase@firm.example.org"),
         QStringLiteral("chase@firm.example, ase@firm.example.org"),
         {}},
        {"a mail to someone whose address holds the user's is not the user's",
         other,
         QStringLiteral("chase@firm.example"),
         NewID,
         QStringLiteral("chase@firm.example, x@y.example"),
         QStringLiteral("chase@firm.example, x@y.example"),
         {}},
        {"own address on the list of a mail to the user",
         other,
         QStringLiteral("x@x.example, ") + Me,
         NewID,
         Me + QStringLiteral(",c@z.example ,"),
         QStringLiteral("c@z.example"),
         {}},
        {"not the user's mail: kept as it is",
         other,
         QStringLiteral("x@x.example"),
         NewID,
         QStringLiteral("a@x.example, ") + Me,
         QStringLiteral("a@x.example, ") + Me,
         {}},
        {"quotes and Unicode in names kept",
         Me,
         QStringLiteral("x"),
         NewID,
         QStringLiteral("\"Åse O'Neill\" <a@x.example>, ") + Me + QStringLiteral(", Jürgen <j@y.example>,"),
         QStringLiteral("\"Åse O'Neill\" <a@x.example>, Jürgen <j@y.example>"),
         {}},
        {"a quoted name with an escaped quote and a comma is one entry",
         Me,
         QStringLiteral("x"),
         NewID,
         QStringLiteral("\"O\\\"Brien, Pat\" <p@x.example>, ") + Me + QStringLiteral(", b@y.example"),
         QStringLiteral("\"O\\\"Brien, Pat\" <p@x.example>, b@y.example"),
         {}},
        {"one more > than <", other, QStringLiteral("x"), NewID, QStringLiteral("Bo <bo@x.example>>"),
         QStringLiteral("Bo <bo@x.example>>"), QStringLiteral("Either a \"<\" or a \">\" is missing")},
        {"no @ when ready to send", other, QStringLiteral("x"), ReadyID, QStringLiteral("nobody"),
         QStringLiteral("nobody"), QStringLiteral("Email Address supplied: \"nobody\" does not contain")},
        {"no @ in several when ready to send", other, QStringLiteral("x"), ReadyID,
         QStringLiteral("one, two"), QStringLiteral("one, two"),
         QStringLiteral("Email Addresses supplied: \r\"one, two\" \rDo not contain")},
        {"no @ while not ready: no warning",
         other,
         QStringLiteral("x"),
         NewID,
         QStringLiteral("nobody"),
         QStringLiteral("nobody"),
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new responder forgets the questions of the case before, so the counts below belong to
        // this case alone.
        Responder = TvqScriptedResponder();
        Open(AddMail({{QStringLiteral("WhoFrom"), c.WhoFrom},
                      {QStringLiteral("WhoToList"), c.WhoToList},
                      {QStringLiteral("StatusID"), c.Status},
                      {QStringLiteral("Title"), QStringLiteral("t")}}));
        EXPECT_EQ(C->CleanAddressList(c.List), c.Expected);
        const QStringList told = Messages();
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        } else {
            // A warning is one message and one beep, also when several entries are wrong, as with
            // "one, two".
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(c.Warning)) << told[0].toStdString();
            EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Beep).size(), 1);
        }
    }
}

TEST_F(CommunicationsDataset, APostTrimsTheListsAndAWarningDoesNotStopIt)
{
    const int id =
        AddMail({{QStringLiteral("WhoFrom"), Me},
                 {QStringLiteral("Outgoing"), 1},
                 {QStringLiteral("OrganisationsID"), AddOrganisation(7001, QStringLiteral("Firm"))},
                 {QStringLiteral("Title"), QStringLiteral("t")}});
    Open(id);
    C->StartEditing();
    C->FieldByName(QStringLiteral("WhoToList"))
        ->SetAsString(QStringLiteral(" ,\r a@x.example, Bo <b@y.example>>, ,\r"));
    C->FieldByName(QStringLiteral("EmailCCList"))->SetAsString(QStringLiteral(", c@z.example ,"));
    C->StopEditing();
    EXPECT_EQ(Mail(id, QStringLiteral("WhoToList")).toString(),
              QStringLiteral("a@x.example, Bo <b@y.example>>"));
    EXPECT_EQ(Mail(id, QStringLiteral("EmailCCList")).toString(), QStringLiteral("c@z.example"));
    // Two lists were posted, but only the To list has an unmatched bracket, so one message is
    // right.
    EXPECT_EQ(Messages().size(), 1);
}

// ID 0 stands for no record, and the yes queued first turns the call into an insert. The official
// template has places for the recipient's name and the author's. A new mail has no recipient yet,
// so the first is filled with an empty text.
TEST_F(CommunicationsDataset, ANewEmailIsTheOfficialTemplateWithNoRecipientName)
{
    Responder.Answer(true); // "No record selected, insert new record?"
    C->SetID(0);
    ASSERT_EQ(C->State(), dsInsert);
    EXPECT_EQ(Field(QStringLiteral("WhoFrom")), Me);
    EXPECT_EQ(C->FieldByName(QStringLiteral("StaffID"))->AsInteger(), Author);
    const QString official = ResourceSQLByName(QStringLiteral("EmailOfficialContentTemplate"));
    // Without a placeholder Format would have nowhere to put the names, and the comparison below
    // would say nothing about them.
    ASSERT_TRUE(official.contains(QStringLiteral("%s")));
    EXPECT_EQ(Field(QStringLiteral("PlainContent")), Format(official, {QString(), AuthorName()}));
    EXPECT_TRUE(Field(QStringLiteral("PlainContent")).contains(QStringLiteral("Åse O'Neill")));
}

// The reply goes to the sender alone. The other recipients move to the copy list without the
// user's own address: To "ase, kim" and copy "lee" become copy "kim, lee". The type of the
// organisation decides only which template stands above the quoted text.
TEST_F(CommunicationsDataset, AReplyTakesTheTemplateOfTheOrganisationsType)
{
    const QString official = ResourceSQLByName(QStringLiteral("EmailOfficialContentTemplate"));
    const QString personal = ResourceSQLByName(QStringLiteral("EmailPersonalContentTemplate"));
    const QString heading = ResourceSQLByName(QStringLiteral("EmailReplyTemplate"));
    struct TCase
    {
        const char *Name;
        QVariant Type;
        QString Template;
    };
    const QList<TCase> cases{{"Friend", FriendType, personal},
                             {"Social", SocialType, personal},
                             {"no type", QVariant(), official}};
    // Raised before each use, so the three cases get 7101, 7102 and 7103, within the range that
    // SetUp clears.
    int org = 7100;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ++org;
        AddOrganisation(org, QStringLiteral("Org %1").arg(org), c.Type);
        const int answered = AddMail({{QStringLiteral("WhoFrom"), QStringLiteral("pat@org.example")},
                                      {QStringLiteral("WhoToList"), Me + QStringLiteral(", kim@org.example")},
                                      {QStringLiteral("EmailCCList"), QStringLiteral("lee@org.example")},
                                      {QStringLiteral("OrganisationsID"), org},
                                      {QStringLiteral("LinkTable"), QStringLiteral("Samples")},
                                      {QStringLiteral("LinkID"), 55},
                                      {QStringLiteral("StatusID"), ViewedID},
                                      {QStringLiteral("Title"), QStringLiteral("Prices")},
                                      {QStringLiteral("PlainContent"), QStringLiteral("Old text")}});
        Open(answered);
        C->SendReply();
        // SendReply leaves the dataset on the new reply, so its ID must differ from that of the
        // mail answered.
        const int reply = C->ID();
        ASSERT_NE(reply, answered);
        // Posts the reply, because the checks below read the table and not the dataset.
        C->StopEditing();
        EXPECT_EQ(Mail(reply, QStringLiteral("ReplyToID")).toInt(), answered);
        EXPECT_EQ(Mail(reply, QStringLiteral("StatusID")).toInt(), TBaseCommunicationsQ::ReplyMadeStatusID);
        EXPECT_EQ(Mail(reply, QStringLiteral("Title")).toString(), QStringLiteral("RE: Prices"));
        EXPECT_EQ(Mail(reply, QStringLiteral("WhoToList")).toString(), QStringLiteral("pat@org.example"));
        EXPECT_EQ(Mail(reply, QStringLiteral("EmailCCList")).toString(),
                  QStringLiteral("kim@org.example, lee@org.example"));
        EXPECT_EQ(Mail(reply, QStringLiteral("OrganisationsID")).toInt(), org);
        EXPECT_EQ(Mail(reply, QStringLiteral("LinkID")).toInt(), 55);
        // The body is the filled template, the reply heading and the old text, with nothing
        // between them.
        EXPECT_EQ(Mail(reply, QStringLiteral("PlainContent")).toString(),
                  Format(c.Template, {QString(), AuthorName()}) + heading + QStringLiteral("Old text"));
        // Replying also closes the mail answered: it goes from the viewed to the sent status and
        // is marked complete.
        EXPECT_EQ(Mail(answered, QStringLiteral("StatusID")).toInt(), SentID);
        EXPECT_EQ(Mail(answered, QStringLiteral("Complete")).toInt(), 1);
    }
}

// The recipient is found in steps: the organisation picked in the dialog gives its main contact,
// person 7, and the address stored for that person goes into WhoToList. The forward keeps the
// attachments and starts in the new status, not the ready one.
TEST_F(CommunicationsDataset, AForwardQuotesTheFirst4999CharactersAndTheNote)
{
    // Only this number joins the address to the organisation; no row is added to People here.
    const int contact = 7;
    AddAddress(QStringLiteral("People"), contact, QStringLiteral("ase.home@mail.example"));
    const int org = AddOrganisation(7201, QStringLiteral("Forward Ltd"), QVariant(), contact);
    QString body;
    // 6000 characters are well over the 4999 that are quoted, so the text must be cut.
    for (int i = 0; i < 6000; ++i)
        body += QChar(u'a' + i % 26);
    const int id = AddMail({{QStringLiteral("WhoFrom"), QStringLiteral("pat@org.example")},
                            {QStringLiteral("StatusID"), ViewedID},
                            {QStringLiteral("Title"), QStringLiteral("Long")},
                            {QStringLiteral("FileAttachments"), QStringLiteral("\"/tmp/a.pdf\"")},
                            {QStringLiteral("PlainContent"), body}});
    Open(id);
    // The answers have to be queued before ForwardEmail runs: a yes, and the organisation for the
    // dialog that picks an ID.
    Responder.Answer(true).AnswerFor(TvqDialogKind::PickID, org);
    C->ForwardEmail();
    const int forward = C->ID();
    ASSERT_NE(forward, id);
    const QString text = Mail(forward, QStringLiteral("PlainContent")).toString();
    const QString quoted = body.left(4999) + QStringLiteral("\rContent beyond this point deleted ... ");
    EXPECT_TRUE(text.endsWith(quoted));
    // Together with the check above this fixes the cut exactly: 4999 characters are there, and the
    // first 5000 in a row are not.
    EXPECT_FALSE(text.contains(body.left(5000)));
    EXPECT_TRUE(text.contains(QStringLiteral("(Originally sent by: ") + Me));
    EXPECT_EQ(Mail(forward, QStringLiteral("Title")).toString(), QStringLiteral("FWD: Long"));
    EXPECT_EQ(Mail(forward, QStringLiteral("WhoToList")).toString(), QStringLiteral("ase.home@mail.example"));
    EXPECT_EQ(Mail(forward, QStringLiteral("StatusID")).toInt(), NewID);
    EXPECT_EQ(Mail(forward, QStringLiteral("FileAttachments")).toString(), QStringLiteral("\"/tmp/a.pdf\""));
    // The mail that was forwarded is moved on to the sent status, as a mail is when it is
    // answered.
    EXPECT_EQ(Mail(id, QStringLiteral("StatusID")).toInt(), SentID);
    // The reminder to pick addresses comes although the contact's address was already filled in.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Remember to pick some email addresses")));
}

// The two sizes lie on either side of the limit: 419999 opens without a question and 420000 asks
// first. The 21 seconds in the question come to 20000 of FileSize a second.
TEST_F(CommunicationsDataset, AVeryLargeMessageAsksBeforeItOpens)
{
    const int small =
        AddMail({{QStringLiteral("FileSize"), 419999}, {QStringLiteral("Title"), QStringLiteral("s")}});
    const int large =
        AddMail({{QStringLiteral("FileSize"), 420000}, {QStringLiteral("Title"), QStringLiteral("l")}});
    C->SetID(small);
    EXPECT_EQ(C->ID(), small);
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());

    Responder.Answer(false);
    C->SetID(large);
    EXPECT_EQ(C->ID(), small); // nothing loaded
    const auto asked = Responder.AskedOf(TvqDialogKind::Check);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].Text.contains(QStringLiteral("about 21 seconds. Continue?")));
    // With no message, value(0) gives an empty text, so the check fails and does not read past the
    // end of the list.
    EXPECT_EQ(TimedMessages().value(0), QStringLiteral("Opening slow communication cancelled"));

    // A refusal is not final: the same record opens when the next question gets a yes.
    Responder.Answer(true);
    C->SetID(large);
    EXPECT_EQ(C->ID(), large);
}

// The copy list is stored whole, as one row with both addresses in Email, linked to the mail's
// organisation and carrying the author's ID. The empty To list adds no row of its own.
TEST_F(CommunicationsDataset, SavingAddressesWithAnEmptyToListStoresTheCopyListOnly)
{
    const int org = AddOrganisation(7301, QStringLiteral("Savers"));
    Open(AddMail({{QStringLiteral("OrganisationsID"), org},
                  {QStringLiteral("WhoToList"), QString()},
                  {QStringLiteral("EmailCCList"), QStringLiteral("a@x.example, b@y.example")},
                  {QStringLiteral("Title"), QStringLiteral("t")}}));
    // Taken in this order: yes to the question that names "Savers", "Buyers" as the text for Memo,
    // and a no.
    Responder.Answer(true).Answer(QStringLiteral("Buyers")).Answer(false);
    C->SaveEmailAddresses();
    const TEngineResult r = Side().Query(QStringLiteral(
        "SELECT \"Email\", \"Memo\", \"LinkTable\", \"LinkID\", \"AuthorID\" FROM \"EmailAddresses\""));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0], (QVariantList{QStringLiteral("a@x.example, b@y.example"), QStringLiteral("Buyers"),
                                       QStringLiteral("Organisations"), org, Author}));
    EXPECT_TRUE(Responder.Asked[0].Text.contains(QStringLiteral("associated with \"Savers\"?")));
}

// CreateEmail is static and works without an open record. It returns the new mail's ID, or -1 when
// it cannot queue the mail. The ready status is looked up by its name, so renaming row 1102 is
// enough to make the call fail although the ID is still there.
TEST_F(CommunicationsDataset, AnAutomatedEmailIsQueuedOrRefusedWithoutTheReadyState)
{
    // The path has a comma in it. FileAttachments holds it in double quotes, which keep it a
    // single entry.
    const int id = TBaseCommunicationsQ::CreateEmail(
        QStringLiteral("Stock low"), QStringLiteral("Body"), 55, 0, QStringLiteral("Samples"),
        QStringLiteral("a@x.example"), Me, QStringLiteral("/tmp/report, 1.pdf"));
    ASSERT_GT(id, 0) << LoggedErrors.join(u'\n').toStdString() << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Mail(id, QStringLiteral("Title")).toString(), QStringLiteral("AUTO-EMAIL Stock low"));
    EXPECT_EQ(Mail(id, QStringLiteral("StatusID")).toInt(), ReadyID);
    EXPECT_EQ(Mail(id, QStringLiteral("Outgoing")).toInt(), 1);
    EXPECT_EQ(Mail(id, QStringLiteral("StaffID")).toInt(), Author);
    EXPECT_EQ(Mail(id, QStringLiteral("FileAttachments")).toString(),
              QStringLiteral("\"/tmp/report, 1.pdf\""));
    // A path of blanks only is stored as null and not as a quoted blank.
    EXPECT_TRUE(Mail(TBaseCommunicationsQ::CreateEmail(QStringLiteral("x"), {}, 0, 0, {}, {}, Me,
                                                       QStringLiteral(" ")),
                     QStringLiteral("FileAttachments"))
                    .isNull());

    Side().Exec(
        QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Ready (renamed)' WHERE \"ID\" = %1").arg(ReadyID));
    // Declared outside the block so that the status has its name back before the result is
    // checked.
    int refused = 0;
    {
        // Runs at the end of the block, even if the call throws, so the changed name does not
        // reach other tests.
        const auto restore = qScopeGuard([this] {
            Side().Exec(
                QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Email Ready To Send' WHERE \"ID\" = %1")
                    .arg(ReadyID));
        });
        refused = TBaseCommunicationsQ::CreateEmail(QStringLiteral("x"), {}, 0, 0, {}, {}, Me, {});
    }
    EXPECT_EQ(refused, -1);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Automated internal email call failed")));
    // The two accepted mails are in the table, and the refused call left no row behind.
    EXPECT_EQ(MailCount(), 2);
}

// The domain is part of an SQL search, so its quote must not end the literal and its % and _ must
// stand for themselves. Read as a pattern, "o'brien%_co" would also fit "o'brien-xco", with %
// taking the hyphen and _ the x.
TEST_F(CommunicationsDataset, ASenderDomainWithQuoteAndWildcardsFindsOnlyItsOwnOrganisation)
{
    // The wildcard look-alike is older, so a pattern read as wildcards would find it first.
    const int lookalike = AddOrganisation(7401, QStringLiteral("Look-alike"));
    const int own = AddOrganisation(7402, QStringLiteral("O'Brien"));
    AddAddress(QStringLiteral("Organisations"), lookalike, QStringLiteral("sales@o'brien-xco.example"));
    AddAddress(QStringLiteral("Organisations"), own, QStringLiteral("sales@o'brien%_co.example"));
    EXPECT_EQ(C->FindOrganisationIDFromEmail(QStringLiteral("@o'brien%_co.example")), own);
    // For an unknown domain the answer is MinOrgID() and not 0 or -1.
    EXPECT_EQ(C->FindOrganisationIDFromEmail(QStringLiteral("@nobody.example")), MinOrgID());
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();

    // A post of incoming mail without an organisation files it there; webmail stays unfiled.
    const int mail = AddMail({{QStringLiteral("WhoFrom"), QStringLiteral("sales@o'brien%_co.example")},
                              {QStringLiteral("Title"), QStringLiteral("t")}});
    const int webmail = AddMail({{QStringLiteral("WhoFrom"), QStringLiteral("pat@gmail.com")},
                                 {QStringLiteral("Title"), QStringLiteral("t")}});
    // The organisation is looked up during the post, so each record needs a change to save.
    // Important serves only as that change.
    for (int id : {mail, webmail}) {
        Open(id);
        C->StartEditing();
        C->FieldByName(QStringLiteral("Important"))->SetAsBoolean(true);
        C->StopEditing();
    }
    EXPECT_EQ(Mail(mail, QStringLiteral("OrganisationsID")).toInt(), own);
    EXPECT_TRUE(Mail(webmail, QStringLiteral("OrganisationsID")).isNull());
}

// The page has to be written to a file of its own that holds the HTML unchanged and that only its
// owner can read and write. Opening it also marks the mail as read.
TEST_F(CommunicationsDataset, TheBrowserViewIsAPrivateFileOfTheHtml)
{
    const QString html =
        QStringLiteral("<html><body><p>Åse's <a href=\"https://example.com\">offer</a></p></body></html>");
    const int id = AddMail({{QStringLiteral("HTMLContent"), html},
                            {QStringLiteral("OrganisationsID"), AddOrganisation(7501, QStringLiteral("Web"))},
                            {QStringLiteral("Title"), QStringLiteral("Offer")}});
    Open(id);
    TOpened opened;
    // File URLs now go to this object, so no browser starts and the path can be read from Urls.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    Responder.Answer(true);
    C->OpenInBrowser();
    // Taken off before the first check that can end the test, so that file URLs opened later do
    // not come here.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.Urls.size(), 1);
    const QString file = opened.Urls[0].toLocalFile();
    const QFileInfo info(file);
    ASSERT_TRUE(info.exists());
    // The file must not be put in the program's own folder.
    EXPECT_NE(info.absolutePath(), QFileInfo(QCoreApplication::applicationDirPath()).absoluteFilePath());
    // The User bits tell what the current user may do and can be set beside the Owner bits, so
    // they are masked out. What is left must be exactly read and write for the owner, with nothing
    // for the group or others.
    EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), html);
    // Read from the open dataset, which must show the new status without being opened again.
    EXPECT_EQ(C->FieldByName(QStringLiteral("StatusID"))->AsInteger(), ViewedID);
    EXPECT_TRUE(C->FieldByName(QStringLiteral("Complete"))->AsBoolean());
    EXPECT_EQ(TimedMessages().value(0), QStringLiteral("Offer from :  marked as read"));
}

// Sends real mail to an SMTP peer whose details come from the environment. A test here first skips
// itself when there are no peers, then calls UseSmtpPeer, and only after that sends.
class SendingNow : public CommunicationsDataset
{
  protected:
    void SetUp() override
    {
        CommunicationsDataset::SetUp();
        Peers = TMailPeers::FromEnvironment();
        Main = std::make_unique<QMainWindow>();
        Main->setCentralWidget(new QWidget);
        SetApplicationMainForm(Main.get());
        // Eight characters of a new UUID. They go into the titles, so Peers.Delivered can pick out
        // this test's mail from other mail the peer has taken.
        Token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    }
    void TearDown() override
    {
        // The application lets go of the form before it is destroyed, so it is not left with a
        // pointer to a dead window.
        SetApplicationMainForm(nullptr);
        Main.reset(); // the engine with it
        CommunicationsDataset::TearDown();
    }
    // Puts the peer's server, port, login type and CA bundle into the settings, then adds a driver
    // that fills in the login form when it is shown. Has to run before anything is sent.
    void UseSmtpPeer()
    {
        TvqSysIni *ini = SysIni();
        ini->WriteString(QStringLiteral("Smtp"), QStringLiteral("ServerName"), Peers.SmtpHost, true);
        ini->WriteInteger(QStringLiteral("Smtp"), QStringLiteral("ServerPort"), Peers.SmtpTlsPort, true);
        ini->WriteString(QStringLiteral("Smtp"), QStringLiteral("SMTPAuthenticationType"),
                         QStringLiteral("Simple Login"), true);
        ini->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailCABundle"), Peers.CA,
                         true);
        const int port = Peers.SmtpTlsPort;
        // The peer listens on a port of its own, so it is reported as 465, the standard port for
        // SMTP over TLS, wherever the port decides how to connect. Other ports pass through
        // unchanged.
        MailSeam->SmtpRulePort = [port](int p) { return p == port ? 465 : p; };
        Drivers << [this](QDialog &aDialog) {
            auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
            // ASSERT_NE cannot stand here, since it returns without a value and this lambda must
            // return an int. The null case is therefore also handled by hand and rejects the
            // dialog.
            EXPECT_NE(form, nullptr);
            if (!form)
                return int(QDialog::Rejected);
            form->edtEmailAddress->setText(Peers.User);
            form->edtPassword->setText(Peers.Password);
            form->btnOK->click();
            return int(QDialog::Accepted);
        };
    }

    TMailPeers Peers;
    // The leading :: is needed because the member has the same name as the function and hides it
    // inside the class.
    TScopedSeam<TMailSeam> MailSeam{::MailSeam()};
    std::unique_ptr<QMainWindow> Main;
    QString Token;
};

// The record is still being inserted when SendAllEmailsNow is called, and nothing here posts it.
// The call itself has to save it, put it in the queue and send it.
TEST_F(SendingNow, ANewRecordIsQueuedAndSent)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    UseSmtpPeer();
    Responder.Answer(true); // insert a new record
    C->SetID(0);
    ASSERT_EQ(C->State(), dsInsert);
    // The ID is there before the post, so it can be kept now to find the row afterwards.
    const int id = C->ID();
    C->FieldByName(QStringLiteral("WhoToList"))->SetAsString(QStringLiteral("buyer@example.com"));
    C->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Order %1").arg(Token));
    C->FieldByName(QStringLiteral("Outgoing"))->SetAsBoolean(true);
    Responder.Answer(true); // send pending mail now
    C->SendAllEmailsNow();
    ASSERT_EQ(Peers.Delivered(Token.toUtf8()).size(), 1);
    EXPECT_EQ(Mail(id, QStringLiteral("StatusID")).toInt(), SentID);
    EXPECT_EQ(Mail(id, QStringLiteral("Sent")).toInt(), 1);
    EXPECT_TRUE(TimedMessages().contains(QStringLiteral("Done")));
}

// The open record was sent before and only the other one waits in the queue. Sending must not
// queue the open one again, change it or leave it in edit mode.
TEST_F(SendingNow, ABrowsedSentRecordStaysAsItIsWhileTheQueueGoes)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    UseSmtpPeer();
    const int sent = AddMail({{QStringLiteral("StatusID"), SentID},
                              {QStringLiteral("Outgoing"), 1},
                              {QStringLiteral("Sent"), 1},
                              {QStringLiteral("StaffID"), Author},
                              {QStringLiteral("WhoFrom"), Me},
                              {QStringLiteral("WhoToList"), QStringLiteral("old@example.com")},
                              {QStringLiteral("Title"), QStringLiteral("Old %1").arg(Token)}});
    const int queued = AddMail({{QStringLiteral("StatusID"), ReadyID},
                                {QStringLiteral("Outgoing"), 1},
                                {QStringLiteral("StaffID"), Author},
                                {QStringLiteral("WhoFrom"), Me},
                                {QStringLiteral("WhoToList"), QStringLiteral("new@example.com")},
                                {QStringLiteral("Title"), QStringLiteral("New %1").arg(Token)}});
    Open(sent);
    // Read before sending, to be compared with the value afterwards.
    const QVariant sentDate = Mail(sent, QStringLiteral("DateSent"));
    Responder.Answer(true);
    C->SendAllEmailsNow();
    const QList<QByteArray> delivered = Peers.Delivered(Token.toUtf8());
    // Both titles carry the token, so a second sending of the old mail would make this two.
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_TRUE(delivered[0].contains("New " + Token.toUtf8()));
    EXPECT_EQ(Mail(queued, QStringLiteral("StatusID")).toInt(), SentID);
    EXPECT_EQ(Mail(sent, QStringLiteral("Title")).toString(), QStringLiteral("Old %1").arg(Token));
    EXPECT_EQ(Mail(sent, QStringLiteral("DateSent")), sentDate);
    EXPECT_EQ(C->State(), dsBrowse);
}

} // namespace

#include "test_uCommunicationsDatasetBase.moc"
