// The e-mail engine against the loopback peers. Sending: a queued row sent and read back from the
// SMTP peer's Maildir, the rows the queue takes as a table, failures that keep a row queued, TLS
// failures that end the run with no row changed, and a missing state that leaves the row.
// Downloading: fixtures dropped into the POP3 mailbox listed, filed as rows with their files and
// events, ticks as a table, and failures that keep the message on the server.
#include "comms/uCommsHooks.h"
#include "comms/uEmailFunctions.h"
#include "controls/uInputDialogs.h"
#include "data/uDB.h"
#include "data/uSystemDB.h"
#include "forms/uApplicationForm.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/mail/MailMessage.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/MailPeers.h"
#include "tests/support/ServerFixture.h"
#include "views/uMessageLog.h"
#include "views/uViewsHooks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Values of "StatusID" in "Communications". A queued mail starts as ReadyID and becomes SentID
// once the engine has sent it; the "Status" rows with these IDs must be there under the names the
// engine looks for.
constexpr int ReadyID = 1102;
constexpr int SentID = 1105;
constexpr int NewID = 1101;

// The fixture for sending, and through EmailDownloading the base for receiving. A test points the
// settings at one of the peer's listeners with UseSmtp(), queues the answer to the details prompt
// with ExpectPrompt(), inserts rows with Queue() and then lets a TvqEmailFunction run. Results are
// read from three places: the row and its history on the server, the peer's Maildir, and the
// message log, which is shared text and is cleared around each test.
class EmailSending : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        Peers = TMailPeers::FromEnvironment();
        StartViews();
        Main = std::make_unique<QMainWindow>();
        Main->setCentralWidget(new QWidget);
        SetApplicationMainForm(Main.get());
        MessageLogText().clear();
        Side().Exec(QStringLiteral("DELETE FROM \"Communications\""));
        Side().Exec(QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkTable\" = 'Communications'"));
        // Eight characters of a new UUID mark this test's mails. The token goes into the titles,
        // and Delivered() is asked for it, so mails of other tests in the peer's Maildir are not
        // counted.
        Token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        Files.reset(new QTemporaryDir);
    }
    void TearDown() override
    {
        // The application lets go of the window before the window is destroyed, so no pointer to a
        // dead main form stays behind.
        SetApplicationMainForm(nullptr);
        Main.reset();
        MessageLogText().clear();
        TEditorsTest::TearDown();
    }

    // The user's settings for the peer's listener aPort, whose rule is that of aRulePort.
    void UseSmtp(int aPort, int aRulePort, const QString &aAuth = QStringLiteral("Simple Login"))
    {
        TvqSysIni *ini = SysIni();
        ini->WriteString(QStringLiteral("Smtp"), QStringLiteral("ServerName"), Peers.SmtpHost, true);
        ini->WriteInteger(QStringLiteral("Smtp"), QStringLiteral("ServerPort"), aPort, true);
        ini->WriteString(QStringLiteral("Smtp"), QStringLiteral("SMTPAuthenticationType"), aAuth, true);
        ini->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailCABundle"), Peers.CA,
                         true);
        // The peer listens on ports of its own choosing, while the rules for TLS go by the port
        // number. The seam gives aPort the rule of aRulePort and leaves other numbers as they are:
        // UseSmtp(SmtpStartTlsPort, 587) makes the engine treat that listener like port 587. Both
        // numbers are captured by value because the function outlives this call.
        MailSeam->SmtpRulePort = [aPort, aRulePort](int p) { return p == aPort ? aRulePort : p; };
    }
    // The details prompt answered with the peer's user and password.
    void ExpectPrompt(const QString &aPassword = QString())
    {
        // Without an argument the peer's real password is typed; a test of a failed login passes
        // its own.
        const QString password = aPassword.isEmpty() ? Peers.Password : aPassword;
        // Each call queues one driver for one dialog and has to come before the step that opens
        // it, since the dialog blocks until it is answered. A dialog of another class is recorded
        // as a failure and rejected, so the run does not hang on it.
        Drivers << [this, password](QDialog &aDialog) {
            auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
            EXPECT_NE(form, nullptr);
            if (!form)
                return int(QDialog::Rejected);
            form->edtEmailAddress->setText(Peers.User);
            form->edtPassword->setText(password);
            form->btnOK->click();
            return int(QDialog::Accepted);
        };
    }

    // Inserts a mail the engine would send: ready, outgoing, unsent, of the current author, with
    // sender and recipient. Values passed in replace the defaults of the same name, so a case
    // states just what keeps its row from going. Returns the row's ID.
    int Queue(const QVariantMap &aValues)
    {
        QVariantMap v{{QStringLiteral("StatusID"), ReadyID},
                      {QStringLiteral("Outgoing"), 1},
                      {QStringLiteral("Sent"), 0},
                      {QStringLiteral("StaffID"), Author},
                      {QStringLiteral("WhoFrom"), QStringLiteral("sales@example.com")},
                      {QStringLiteral("WhoToList"), QStringLiteral("buyer@example.com")},
                      {QStringLiteral("Title"), QStringLiteral("Order %1").arg(Token)},
                      {QStringLiteral("PlainContent"), QStringLiteral("Dear buyer")}};
        for (auto it = aValues.begin(); it != aValues.end(); ++it)
            v[it.key()] = it.value();
        // Static and raised before use, so the first row is 5001 and IDs are not given twice
        // within one process. The log names a mail by this number, as in EML5001.
        static int next = 5000;
        const int id = ++next;
        QStringList columns{QStringLiteral("\"ID\"")}, values{QString::number(id)};
        for (auto it = v.begin(); it != v.end(); ++it) {
            columns << TEngineConnection::QuoteIdentifier(it.key());
            values << Side().QuoteLiteral(it.value());
        }
        Side().Exec(QStringLiteral("INSERT INTO \"Communications\" (%1) VALUES (%2)")
                        .arg(columns.join(u','), values.join(u',')));
        return id;
    }
    // Reads the columns the engine may change. Position 0 is "StatusID", 1 is "Sent" and 2 is
    // "DateSent"; the checks use these positions, so the order of the SELECT must stay. A missing
    // row gives an empty list.
    QVariantList Row(int aID)
    {
        const TEngineResult r = Side().Query(
            QStringLiteral(
                "SELECT \"StatusID\", \"Sent\", \"DateSent\" FROM \"Communications\" WHERE \"ID\" = %1")
                .arg(aID));
        return r.Rows.value(0);
    }
    // The kinds of history entries written for one mail, oldest first. An empty list means the
    // engine left no trace on it.
    QStringList History(int aID)
    {
        const TEngineResult r = Side().Query(
            QStringLiteral(
                "SELECT \"ChangeType\" FROM \"EditHistory\" WHERE \"LinkTable\" = 'Communications' "
                "AND \"LinkID\" = %1 ORDER BY \"ID\"")
                .arg(aID));
        QStringList out;
        for (const QVariantList &row : r.Rows)
            out << row.value(0).toString();
        return out;
    }
    // Writes a file into the test's temporary folder and returns its full path for
    // "FileAttachments". The folder goes with Files at the end of the test.
    QString File(const QString &aName, const QByteArray &aData)
    {
        QString path = Files->filePath(aName);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aData);
        return path;
    }
    QList<TReceivedMail> DeliveredMails()
    {
        QList<TReceivedMail> out;
        for (const QByteArray &m : Peers.Delivered(Token.toUtf8()))
            out << ReadMail(m);
        return out;
    }

    TMailPeers Peers;
    // The member hides the function of the same name, which is why its initializer has to write
    // ::MailSeam().
    TScopedSeam<TMailSeam> MailSeam{::MailSeam()};
    std::unique_ptr<QMainWindow> Main;
    std::unique_ptr<QTemporaryDir> Files;
    QString Token;
};

TEST_F(EmailSending, AQueuedRowIsSentWithBccInTheEnvelopeOnlyAndItsAttachmentsWhole)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    UseSmtp(Peers.SmtpStartTlsPort, 587);
    ExpectPrompt();
    // 70000 bytes with i * 7 cut to one byte. As 7 is odd, any 256 bytes in a row hold each byte
    // value once, zero, CR and LF among them, so a transfer that touches line ends or stops at a
    // zero byte would show.
    QByteArray binary(70000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    // The name contains a comma, which also separates the entries of "FileAttachments". The quotes
    // around each path in the row below are what keeps it one file.
    const QString a = File(QStringLiteral("price list, 2031.pdf"), binary);
    const QString b = File(QStringLiteral("notes.txt"), "plain\r\nnotes");
    // The title carries a line break followed by what would be a header of its own, and the
    // recipients mix a display name outside ASCII with a bare address. The blind copy is in its
    // own column.
    const int id =
        Queue({{QStringLiteral("Title"), QStringLiteral("Grüße %1\r\nBcc: evil@example.com").arg(Token)},
               {QStringLiteral("WhoToList"), QStringLiteral("Åse <buyer@example.com>, second@example.com")},
               {QStringLiteral("EmailCCList"), QStringLiteral("copy@example.com")},
               {QStringLiteral("BCCList"), QStringLiteral("blind@example.com")},
               {QStringLiteral("FileAttachments"), QStringLiteral("\"%1\", \"%2\"").arg(a, b)}});
    TvqEmailFunction engine(nullptr);
    engine.SendSystemEmails();

    const QList<QByteArray> raw = Peers.Delivered(Token.toUtf8());
    ASSERT_EQ(raw.size(), 1) << MessageLogText().toStdString();
    const QByteArray head = TMailPeers::HeadOf(raw[0]);
    // The peer notes the envelope's recipients in this line, so the blind copy has to appear here,
    // after the recipients and the open copy.
    EXPECT_TRUE(head.contains("X-Envelope-To: buyer@example.com, second@example.com, copy@example.com, "
                              "blind@example.com"))
        << head.constData();
    // The blind address does stand in the head, in the envelope line just checked. So the test
    // looks for the forms it would have in a mail header: closed by a bracket, or a line that
    // starts with Bcc in any case.
    EXPECT_FALSE(head.toLower().contains("blind@example.com>") || head.toLower().contains("\nbcc:"));
    EXPECT_FALSE(head.contains("\nBcc: evil"));
    const TReceivedMail mail = ReadMail(raw[0]);
    // The line break in the title has become one blank, so the rest of it is part of the subject
    // and not a header.
    EXPECT_EQ(mail.Subject, QStringLiteral("Grüße %1 Bcc: evil@example.com").arg(Token));
    EXPECT_EQ(mail.Cc, QStringList{QStringLiteral("copy@example.com")});
    // The text comes first, then the two files in the order of the column. Data is compared byte
    // for byte, and the CR LF in notes.txt must come through unchanged.
    ASSERT_EQ(mail.Parts.size(), 3);
    EXPECT_EQ(mail.Parts[0].Text.trimmed(), QStringLiteral("Dear buyer"));
    EXPECT_EQ(mail.Parts[1].FileName, QStringLiteral("price list, 2031.pdf"));
    EXPECT_EQ(mail.Parts[1].Data, binary);
    EXPECT_EQ(mail.Parts[2].Data, QByteArray("plain\r\nnotes"));

    const QVariantList row = Row(id);
    EXPECT_EQ(row.value(0).toInt(), SentID);
    EXPECT_EQ(row.value(1).toInt(), 1);
    // The date of sending is set together with the state and the sent mark.
    EXPECT_FALSE(row.value(2).isNull());
    EXPECT_EQ(History(id), QStringList{QStringLiteral("Email Sent")});
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("EML%1").arg(id)));
    // The password went to the store protected, and nowhere into the log.
    const QString stored =
        SysIni()->ReadString(QStringLiteral("UserDetails"), QStringLiteral("EmailPassword"), QString(), true);
    // An empty setting would also differ from the password, so the test first makes sure that
    // something was stored.
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, Peers.Password);
    EXPECT_FALSE(MessageLogText().contains(Peers.Password));
}

TEST_F(EmailSending, OnlyTheUsersReadyOutgoingRowsWithAddressesAreSentInOrderOverOneConnection)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    UseSmtp(Peers.SmtpTlsPort, 465);
    ExpectPrompt();
    // The first two rows are as Queue() makes them apart from their text; each of the others
    // breaks one condition, with the rest left in order. Sent says whether the row should go.
    struct TCase
    {
        const char *Name;
        QVariantMap Values;
        bool Sent;
    };
    const QList<TCase> cases = {
        {"first of the queue", {{QStringLiteral("PlainContent"), QStringLiteral("one")}}, true},
        {"second of the queue", {{QStringLiteral("PlainContent"), QStringLiteral("two")}}, true},
        {"blank sender", {{QStringLiteral("WhoFrom"), QString()}}, false},
        {"recipient without @", {{QStringLiteral("WhoToList"), QStringLiteral("buyer")}}, false},
        {"another user's", {{QStringLiteral("StaffID"), Author + 1}}, false},
        {"not ready", {{QStringLiteral("StatusID"), NewID}}, false},
        {"incoming", {{QStringLiteral("Outgoing"), 0}}, false},
        {"sent already", {{QStringLiteral("Sent"), 1}}, false},
    };
    QList<int> ids;
    for (const TCase &c : cases) {
        QVariantMap v = c.Values;
        // The creation time gets its seconds from the case's index, padded to two digits: 10:00:00
        // for the first row, 10:00:01 for the second. The queue order is thus fixed and does not
        // hang on how fast the rows were inserted.
        v[QStringLiteral("DateCreated")] =
            QStringLiteral("2031-01-01 10:00:%1").arg(ids.size(), 2, 10, QChar(u'0'));
        ids << Queue(v);
    }
    TvqEmailFunction engine(nullptr);
    engine.SendSystemEmails();

    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // The row that was marked sent beforehand still has ReadyID, so it counts as not taken by
        // this run, and it gets no history entry either.
        EXPECT_EQ(Row(ids[i]).value(0).toInt() == SentID, cases[i].Sent);
        EXPECT_EQ(History(ids[i]).isEmpty(), !cases[i].Sent);
    }
    const QList<TReceivedMail> mails = DeliveredMails();
    ASSERT_EQ(mails.size(), 2);
    // The text of a mail may be its body or its first part, depending on how it was built. Joining
    // both finds it in either place, as the other one is empty.
    EXPECT_EQ((mails[0].Parts.value(0).Text + mails[0].Body).trimmed(), QStringLiteral("one"));
    EXPECT_EQ((mails[1].Parts.value(0).Text + mails[1].Body).trimmed(), QStringLiteral("two"));
    // Two mails went out but the log shows a single connection attempt, so the connection is kept
    // from one mail to the next.
    EXPECT_EQ(MessageLogText().count(QStringLiteral("Attempting SMTP connection")), 1);

    // An empty queue connects to nothing.
    MessageLogText().clear();
    engine.SendSystemEmails();
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("There are no messages to send.")));
    EXPECT_FALSE(MessageLogText().contains(QStringLiteral("Attempting SMTP connection")));
}

TEST_F(EmailSending, ARefusedRecipientOrAMissingFileKeepsTheRowQueued)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // The port is given as its own rule, so none of the TLS rules for 587 or 465 applies and the
    // mails go over the plain connection.
    UseSmtp(Peers.SmtpPlainPort, Peers.SmtpPlainPort);
    ExpectPrompt();
    const int refused = Queue({{QStringLiteral("WhoToList"), QStringLiteral("refused@example.com")}});
    // The path lies in the test's folder, but the file is not created, so the attachment cannot be
    // found when the mail is built.
    const int missing = Queue({{QStringLiteral("FileAttachments"),
                                QStringLiteral("\"%1\"").arg(Files->filePath(QStringLiteral("gone.pdf")))}});
    // Queued after the two that fail, to show that the run goes on past them.
    const int good = Queue({});
    TvqEmailFunction engine(nullptr);
    engine.SendSystemEmails();

    for (const int id : {refused, missing}) {
        SCOPED_TRACE(id);
        const QVariantList row = Row(id);
        EXPECT_EQ(row.value(0).toInt(), ReadyID);
        EXPECT_EQ(row.value(1).toInt(), 0);
        // A failed attempt leaves status and sent mark alone, so the next run takes the mail
        // again, but the date and the entry "Email Failed" tell that it was tried.
        EXPECT_FALSE(row.value(2).isNull()) << "the attempt is recorded";
        EXPECT_EQ(History(id), QStringList{QStringLiteral("Email Failed")});
    }
    EXPECT_EQ(Row(good).value(0).toInt(), SentID);
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("NOT SENT (Unable to Locate Attachment")));
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("The SMTP server")))
        << "a plain connection is noted";
}

TEST_F(EmailSending, AConnectionThatFailsEndsTheRunWithNoRowChanged)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    struct TCase
    {
        const char *Name;
        int Port, RulePort;
        QString Auth;
        QString Password;
    };
    // Port is where the peer listens and RulePort the rule the engine applies to it. The first two
    // demand TLS of a listener that offers none, once by STARTTLS and once from the first byte;
    // the third has working TLS and fails at the login.
    const QList<TCase> cases = {
        {"STARTTLS required of a plain peer", Peers.SmtpPlainPort, 587, QStringLiteral("Simple Login"),
         QString()},
        {"implicit TLS to a plain peer", Peers.SmtpPlainPort, 465, QStringLiteral("SASL"), QString()},
        {"a wrong password", Peers.SmtpStartTlsPort, 587, QStringLiteral("SASL"), QStringLiteral("wrong")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        MessageLogText().clear();
        UseSmtp(c.Port, c.RulePort, c.Auth);
        ExpectPrompt(c.Password);
        const int id = Queue({});
        TvqEmailFunction engine(nullptr);
        engine.SendSystemEmails();
        const QVariantList row = Row(id);
        EXPECT_EQ(row.value(0).toInt(), ReadyID);
        // The date stays null here, unlike after a refused recipient: no mail was attempted, so
        // nothing is recorded on the row.
        EXPECT_TRUE(row.value(2).isNull());
        EXPECT_TRUE(History(id).isEmpty());
        EXPECT_TRUE(MessageLogText().contains(QStringLiteral("Email Server is not connected")));
        // The row is still queued after a failed connection, so it is removed before the next case
        // adds its own.
        Side().Exec(QStringLiteral("DELETE FROM \"Communications\""));
    }
}

TEST_F(EmailSending, AMissingSentStateIsToldAndTheRowLeftAsItWas)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    UseSmtp(Peers.SmtpStartTlsPort, 587);
    ExpectPrompt();
    const int id = Queue({});
    // The row of "Status" stays, but its name no longer matches, which is how the engine comes to
    // miss the state. The ID in SentID is thus not what it goes by.
    Side().Exec(QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Email Sent (renamed)' WHERE \"ID\" = %1")
                    .arg(SentID));
    TvqEmailFunction engine(nullptr);
    engine.SendSystemEmails();
    // The name is put back before anything is checked, so a failing check cannot leave the state
    // renamed for the tests that follow.
    Side().Exec(
        QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Email Sent' WHERE \"ID\" = %1").arg(SentID));
    const QVariantList row = Row(id);
    EXPECT_EQ(row.value(0).toInt(), ReadyID);
    EXPECT_TRUE(row.value(2).isNull());
    // The user is told which state is missing by name, and the log says what became of the mail.
    EXPECT_TRUE(Messages().join(u'\n').contains(QStringLiteral("\"Email Sent\"")));
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("left as it was")));
}

// A field that hides a line break, a second address or a line of one dot in the text never adds a
// recipient: the row whose address is refused stays queued, the mail whose text holds them goes to
// its own recipients alone.
TEST_F(EmailSending, NoFieldAddsARecipientOrACommandToTheConversation)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    UseSmtp(Peers.SmtpPlainPort, Peers.SmtpPlainPort);
    ExpectPrompt();
    // Written into the conversation as it stands, this text would end the command for the buyer
    // and start a second one naming another recipient.
    const QString rcpt = QStringLiteral("<buyer@example.com>\r\nRCPT TO:<evil@example.com>");
    // The same text is tried in the recipients, both kinds of copies and the sender, also with a
    // blank or a Bcc line in place of the RCPT line. These rows are to be refused. The last case
    // puts commands into the text and title, where they are legitimate content: a line holding one
    // dot would end the mail's data in SMTP unless it is escaped, and the variants with bare LF
    // and CR try the same with other line ends.
    const struct
    {
        const char *Name;
        QVariantMap Values;
        bool Sent;
    } cases[] = {
        {"recipient with RCPT", {{QStringLiteral("WhoToList"), rcpt}}, false},
        {"recipient with RCPT after a blank",
         {{QStringLiteral("WhoToList"), QStringLiteral("<buyer@example.com> RCPT TO:<evil@example.com>")}},
         false},
        {"copy with RCPT", {{QStringLiteral("EmailCCList"), rcpt}}, false},
        {"blind copy with RCPT", {{QStringLiteral("BCCList"), rcpt}}, false},
        {"sender with RCPT",
         {{QStringLiteral("WhoFrom"), QStringLiteral("<sales@example.com>\r\nRCPT TO:<evil@example.com>")}},
         false},
        {"recipient with Bcc",
         {{QStringLiteral("WhoToList"), QStringLiteral("buyer@example.com\r\nBcc: evil@example.com")}},
         false},
        {"text and title with commands",
         {{QStringLiteral("PlainContent"),
           QStringLiteral("Dear buyer\r\n.\r\nMAIL FROM:<sales@example.com>\r\nRCPT TO:<evil@example.com>\r\n"
                          "DATA\n.\nlone\r.\rend")},
          {QStringLiteral("Title"), QStringLiteral("Order %1\r\nRCPT TO:<evil@example.com>").arg(Token)}},
         true},
    };
    QList<int> ids;
    for (const auto &c : cases)
        ids << Queue(c.Values);
    TvqEmailFunction engine(nullptr);
    engine.SendSystemEmails();

    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(Row(ids[i]).value(0).toInt(), cases[i].Sent ? SentID : ReadyID);
    }
    const QList<QByteArray> raw = Peers.Delivered(Token.toUtf8());
    // Seven rows were queued and one may arrive. The tokens in the titles would also show a
    // refused row that had gone out after all.
    ASSERT_EQ(raw.size(), 1) << MessageLogText().toStdString();
    // The line end belongs to the comparison: it shows that nothing follows the buyer's address in
    // the envelope.
    EXPECT_TRUE(TMailPeers::HeadOf(raw[0]).contains("X-Envelope-To: buyer@example.com\r\n"))
        << TMailPeers::HeadOf(raw[0]).constData();
    const TReceivedMail mail = ReadMail(raw[0]);
    // The command is found in the received text, so it went through as data. Had the single dot
    // ended the mail early, the text after it would be missing.
    EXPECT_TRUE((mail.Parts.value(0).Text + mail.Body).contains(QStringLiteral("RCPT TO:<evil@example.com>")))
        << "the text arrives whole";
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("is not an e-mail address")));
}

// The server took the mail and the connection dropped before its answer: the mail keeps its mark and
// is not sent again by any later run until the user sets it ready to send again; the mails after it
// go as usual, and one refused before its data goes again at the next run.
TEST_F(EmailSending, AMailTheServerMayHaveTakenIsNeverSentAgainWithoutTheUsersWord)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    UseSmtp(Peers.SmtpPlainPort, Peers.SmtpPlainPort);
    ExpectPrompt();
    // The peer takes a mail to this address and drops the connection instead of confirming it. The
    // creation dates put it first, the refused mail second and the good one last.
    const int vanished = Queue({{QStringLiteral("WhoToList"), QStringLiteral("vanish@example.com")},
                                {QStringLiteral("DateCreated"), QStringLiteral("2031-01-01 10:00:00")}});
    const int refused = Queue({{QStringLiteral("WhoToList"), QStringLiteral("refused@example.com")},
                               {QStringLiteral("DateCreated"), QStringLiteral("2031-01-01 10:00:01")}});
    const int after = Queue({{QStringLiteral("DateCreated"), QStringLiteral("2031-01-01 10:00:02")}});
    // The mark is the "MessageID" of the row. The raw QVariant is returned so that a null column
    // can be told from an empty text.
    const auto mark = [this](int aID) {
        return Side()
            .Query(QStringLiteral("SELECT \"MessageID\" FROM \"Communications\" WHERE \"ID\" = %1").arg(aID))
            .Rows.value(0)
            .value(0);
    };
    // Counts this test's mails whose envelope begins with the given address. The token narrows the
    // search to this test and the envelope line to one recipient.
    const auto deliveredTo = [this](const QByteArray &aAddress) {
        int n = 0;
        for (const QByteArray &m : Peers.Delivered(Token.toUtf8()))
            n += TMailPeers::HeadOf(m).contains("X-Envelope-To: " + aAddress) ? 1 : 0;
        return n;
    };
    TvqEmailFunction engine(nullptr);
    engine.SendSystemEmails();
    ASSERT_EQ(deliveredTo("vanish@example.com"), 1) << MessageLogText().toStdString();
    // Not marked as sent, as there was no confirmation, but the mark stays so that a later run can
    // recognise the mail as doubtful.
    EXPECT_EQ(Row(vanished).value(1).toInt(), 0);
    EXPECT_FALSE(mark(vanished).toString().isEmpty()) << "the mark of a mail that may have gone stays";
    EXPECT_TRUE(mark(refused).isNull()) << "a mail refused before its data went keeps no mark";
    EXPECT_EQ(Row(after).value(0).toInt(), SentID) << MessageLogText().toStdString();
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("It may have been delivered")));
    EXPECT_FALSE(MessageLogText().contains(QStringLiteral("succesfully")));

    // Two more runs, since one that skipped the mail but cleared its mark would send it again only
    // in the run after. The log is cleared each time so the note must come from that run.
    for (int run = 1; run <= 2; ++run) {
        MessageLogText().clear();
        engine.SendSystemEmails();
        EXPECT_TRUE(MessageLogText().contains(QStringLiteral("It is not sent again"))) << run;
    }
    EXPECT_EQ(deliveredTo("vanish@example.com"), 1);
    // The later runs add no entry, so the history tells of the one real attempt.
    EXPECT_EQ(History(vanished), QStringList{QStringLiteral("Email Perhaps Sent")});
}

// ---------------------------------------------------------------------------------------------
// Downloading

TEST(EmailAttachmentNames, NamesAreCleanedAndNeverTakeAnExistingFile)
{
    struct TCase
    {
        QString Given, Clean;
    };
    // Folders are cut off at either kind of slash, blanks become underscores, and the null
    // character and line ends are dropped: a, NUL, b, CR, LF, .txt gives ab.txt. Leading dots go,
    // two dots in a row become one, and a name made of dots alone ends up empty, which a caller
    // has to replace by a name of its own.
    const QList<TCase> cases = {
        {QStringLiteral("C:\\Users\\ann\\my report.pdf"), QStringLiteral("my_report.pdf")},
        {QStringLiteral("../../x"), QStringLiteral("x")},
        {QStringLiteral("..\\..\\etc\\passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\r\n.txt"), QStringLiteral("ab.txt")},
        {QStringLiteral("...hidden"), QStringLiteral("hidden")},
        {QStringLiteral("a..b.pdf"), QStringLiteral("a.b.pdf")},
        {QStringLiteral(".."), QString()},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TvqIDMessage::CleanFileName(c.Given), c.Clean) << c.Given.toStdString();

    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // Creates an empty file, as FreeAttachmentPath() goes by what exists in the folder. The ASSERT
    // inside leaves the lambda, not the test.
    const auto touch = [&](const QString &aName) {
        QFile f(folder + aName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // A free name is taken as it is. Once it exists a number is put before the extension, and the
    // numbers are tried upwards until one is free: report.docx, report001.docx, report002.docx. A
    // name without an extension gets the number at its end.
    EXPECT_EQ(TvqIDMessage::FreeAttachmentPath(folder, QStringLiteral("report.docx")),
              folder + QStringLiteral("report.docx"));
    touch(QStringLiteral("report.docx"));
    EXPECT_EQ(TvqIDMessage::FreeAttachmentPath(folder, QStringLiteral("report.docx")),
              folder + QStringLiteral("report001.docx"));
    touch(QStringLiteral("report001.docx"));
    EXPECT_EQ(TvqIDMessage::FreeAttachmentPath(folder, QStringLiteral("report.docx")),
              folder + QStringLiteral("report002.docx"));
    touch(QStringLiteral("README"));
    EXPECT_EQ(TvqIDMessage::FreeAttachmentPath(folder, QStringLiteral("README")),
              folder + QStringLiteral("README001"));
    // The suffix is the argument plus one, padded to three digits, so 98 gives 099 and 99 gives
    // 100.
    EXPECT_EQ(TvqIDMessage::AttachmentSuffix(98), QStringLiteral("099"));
    EXPECT_EQ(TvqIDMessage::AttachmentSuffix(99), QStringLiteral("100"));
}

// Adds to the sending fixture what receiving needs: the application form whose page control shows
// the download tab, a temporary download folder and the POP3 settings. The usual order in a test
// is to fill the mailbox, call List(), set ticks with Tick() and start the download; Filed(),
// Saved() and the mailbox count then show what was stored and what is still on the server.
class EmailDownloading : public EmailSending
{
  protected:
    void SetUp() override
    {
        EmailSending::SetUp();
        StartComms();
        // Takes the place of the plain window the base class set as main form, because the list of
        // messages is shown as a page of this form.
        App = std::make_unique<TvqApplicationForm>(nullptr, QStringLiteral("BrevanMainForm"));
        SetApplicationMainForm(App.get());
        Downloads.reset(new QTemporaryDir);
        TvqSysIni *ini = SysIni();
        ini->WriteString(QStringLiteral("Pop3"), QStringLiteral("ServerName"), Peers.Pop3Host, true);
        ini->WriteInteger(QStringLiteral("Pop3"), QStringLiteral("ServerPort"), Peers.Pop3Port, true);
        ini->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailCABundle"), Peers.CA,
                         true);
        ini->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailDownloadDir"),
                         Downloads->path(), true);
        // Attachments go into a subfolder named after the year and month, so the expected paths
        // are built the same way. The slash at the end lets a file name be added directly.
        Folder = Downloads->path() + u'/' + TvqFrameworkFunctions::YearMonth() + u'/';
        Side().Exec(QStringLiteral("DELETE FROM \"Events\" WHERE \"StaffID\" = %1").arg(Author));
        // The two fixed rows are removed before they are inserted again, so a database used by an
        // earlier test does not stop the insert with a duplicate key.
        Side().Exec(QStringLiteral("DELETE FROM \"EmailAddresses\" WHERE \"ID\" = 88001"));
        Side().Exec(QStringLiteral("DELETE FROM \"Organisations\" WHERE \"ID\" = 88000"));
        Side().Exec(
            QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (88000, 'Known Ltd')"));
        Side().Exec(
            QStringLiteral("INSERT INTO \"EmailAddresses\" (\"ID\", \"LinkTable\", \"LinkID\", \"Email\") "
                           "VALUES (88001, 'Organisations', 88000, 'Orders <orders@known.example>')"));
    }
    void TearDown() override
    {
        // Dropped here and not at the end of the one test that creates it, so that a failing
        // assertion cannot leave behind a trigger that refuses rows in later tests.
        Side().Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"Communications_Refuse\""));
        SetApplicationMainForm(nullptr);
        App.reset();
        EmailSending::TearDown();
    }

    // Builds a message from its varying parts. aRest has to begin with the remaining headers and
    // bring the blank line and the body along. The static counter gives each message a Message-ID
    // of its own, <m1@test>, <m2@test> and so on, so two messages made from the same text are
    // still different messages.
    static QByteArray Mail(const QByteArray &aFrom, const QByteArray &aSubject, const QByteArray &aRest)
    {
        static int n = 0;
        return "From: " + aFrom +
               "\r\nTo: Sales <sales@firm.example>, buyer@firm.example\r\nSubject: " + aSubject +
               "\r\nMessage-ID: <m" + QByteArray::number(++n) +
               "@test>\r\nDate: Mon, 13 Mar 2023 09:05:00 +0000\r\n"
               "MIME-Version: 1.0\r\n" +
               aRest;
    }
    static QByteArray Plain(const QByteArray &aFrom, const QByteArray &aSubject, const QByteArray &aBody)
    {
        return Mail(aFrom, aSubject, "Content-Type: text/plain; charset=utf-8\r\n\r\n" + aBody + "\r\n");
    }
    // One part of a message with the boundary B. It opens with its own boundary line and has no
    // closing one; Mixed() adds "--B--" after the last part, so several parts can simply be
    // joined.
    static QByteArray Attachment(const QByteArray &aType, const QByteArray &aName, const QByteArray &aData)
    {
        return "--B\r\nContent-Type: " + aType + "\r\nContent-Disposition: attachment; filename=\"" + aName +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + aData.toBase64() + "\r\n";
    }
    // A text part comes before the attachments, so in a message built here the first attachment is
    // the second part.
    static QByteArray Mixed(const QByteArray &aFrom, const QByteArray &aSubject, const QByteArray &aParts)
    {
        return Mail(aFrom, aSubject,
                    "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain; "
                    "charset=utf-8\r\n\r\nSee the files.\r\n" +
                        aParts + "--B--\r\n");
    }

    // Lists the mailbox: the prompt answered, the header rows as the tab shows them.
    void List(TvqEmailFunction &aEngine)
    {
        // The driver is queued first, as connecting opens the prompt and waits for it.
        ExpectPrompt();
        aEngine.ConnectRetrieveMessagesAndShowDownloadGrid();
    }
    // aRow counts from 1, as record numbers do. Both fields are written each time, so the ticks
    // preset for a known sender have no influence on a test that calls this.
    void Tick(TvqEmailFunction &aEngine, int aRow, bool aDownload, bool aDelete)
    {
        TMemDataSet &ds = *aEngine.EmailHeaderDataset();
        ds.SetRecNo(aRow);
        ds.Edit();
        ds.FieldByName(QStringLiteral("DownLoad"))->SetAsBoolean(aDownload);
        ds.FieldByName(QStringLiteral("Delete"))->SetAsBoolean(aDelete);
        ds.Post();
    }
    // The filed messages in the order of their IDs, which is the order they were stored in.
    // Outgoing rows are left out. aColumns goes into the statement as it is and must come quoted.
    QList<QVariantList> Filed(const QString &aColumns = QStringLiteral("\"Title\""))
    {
        return Side()
            .Query(QStringLiteral("SELECT %1 FROM \"Communications\" WHERE \"Outgoing\" = 0 ORDER BY \"ID\"")
                       .arg(aColumns))
            .Rows;
    }
    QStringList FiledTitles()
    {
        QStringList out;
        for (const QVariantList &r : Filed())
            out << r.value(0).toString();
        return out;
    }
    // The substitute text tells a missing file from an empty one, which would otherwise both give
    // no bytes.
    QByteArray Saved(const QString &aName)
    {
        QFile f(Folder + aName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    std::unique_ptr<TvqApplicationForm> App;
    std::unique_ptr<QTemporaryDir> Downloads;
    QString Folder;
};

TEST_F(EmailDownloading, EveryKindOfMessageIsFiledWithItsFilesAndEventsAndRemovedFromTheServer)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    const QByteArray pdf1("%PDF-1 first"), pdf2("%PDF-1 second"), pdf3("%PDF-1 third");
    // Ten mebibytes of a pattern that mixes in higher bits of the index, so a block lost or
    // repeated would show. The product stays inside an int: 10485759 * 31 is 325058529.
    QByteArray big(10 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 31) >> 3);
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nUID:u1\r\n"
        "DTSTAMP:20230301T000000Z\r\nDTSTART:20230314T100000Z\r\nDTEND:20230314T110000Z\r\n"
        "SUMMARY:Tasting at 10:30\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // One subject of exactly 98 characters and one of 99, which ends in "zz" so that a cut is easy
    // to see. The first is filed whole, the second as its first 97 characters.
    const QByteArray s98(98, 'x'), s99 = QByteArray(97, 'y') + "zz";
    // Nine messages, each with its own difficulty: an encoded subject, two forms of one text,
    // several files with the same name, a calendar, a Latin-1 body, a multipart that has no
    // closing boundary, the two long subjects and a large file. The literal for "København" is
    // split after \xf8, because the letters "be" after it are hex digits and would be read as part
    // of the escape.
    Peers.FillMailbox({
        Plain("Orders <orders@known.example>",
              "=?UTF-8?B?" + QByteArray("Grüße").toBase64() + "?=", "Plain <b>body</b> with a < sign"),
        Mail("someone@unknown.example", "Alternative",
             "Content-Type: multipart/alternative; boundary=\"A\"\r\n\r\n--A\r\nContent-Type: "
             "text/plain\r\n\r\n"
             "plain side\r\n--A\r\nContent-Type: text/html\r\n\r\n<p>html side</p>\r\n--A--\r\n"),
        Mixed("a@b.example", "Files",
              Attachment("image/png", "image001.png", "PNG") + Attachment("application/pdf", "a.pdf", pdf1) +
                  Attachment("application/pdf", "a.pdf", pdf2) +
                  Attachment("application/pdf", "a.pdf", pdf3) +
                  Attachment("application/vnd.ms-excel", "price list.xlsx", "XLSX") +
                  Attachment("text/plain", "../../x", "escape " + Token.toLatin1()) +
                  Attachment("text/plain", "=?UTF-8?Q?n=00ul.txt?=", "nul")),
        Mixed("a@b.example", "Invitation", Attachment("text/calendar", "invite.ics", ics)),
        Mail("a@b.example", "Latin",
             "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nK\xf8"
             "benhavn\r\n"),
        Mail("a@b.example", "Broken",
             "Content-Type: multipart/mixed; boundary=\"Q\"\r\n\r\n--Q\r\n"
             "Content-Type: text/plain\r\n\r\nno end"),
        Plain("a@b.example", s98, "98"),
        Plain("a@b.example", s99, "99"),
        Mixed("a@b.example", "Big", Attachment("application/octet-stream", "big.bin", big)),
    });
    TvqEmailFunction engine(nullptr);
    List(engine);
    TMemDataSet &ds = *engine.EmailHeaderDataset();
    ASSERT_EQ(ds.RecordCount(), 9) << MessageLogText().toStdString();
    ASSERT_NE(engine.DownloadManager(), nullptr);
    ASSERT_TRUE(App->PageControl->PageExists(QStringLiteral("Download Emails")));
    EXPECT_EQ(App->PageControl->ActivePage()->Caption(), QStringLiteral("Download Emails"));
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Subject"))->AsString(), QStringLiteral("Grüße"));
    // The list shows the bare address for sender and recipients; the display names "Orders" and
    // "Sales" are gone.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("From"))->AsString(), QStringLiteral("orders@known.example"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("To"))->AsString(),
              QStringLiteral("sales@firm.example, buyer@firm.example"));
    // Only the known sender is preset for download; every row for deletion.
    QList<bool> download, remove;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        download << ds.FieldByName(QStringLiteral("DownLoad"))->AsBoolean();
        remove << ds.FieldByName(QStringLiteral("Delete"))->AsBoolean();
    }
    EXPECT_EQ(download, (QList<bool>{true, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(remove, QList<bool>(9, true));
    // The first press clears every tick of the column, the second sets them all.
    engine.DownloadManager()->ToggleDownloadClick();
    ds.First();
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("DownLoad"))->AsBoolean());
    engine.DownloadManager()->ToggleDownloadClick();
    for (ds.First(); !ds.Eof(); ds.Next())
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("DownLoad"))->AsBoolean());

    engine.DownloadManager()->DownloadClick();
    // Rows leave the list as their messages are dealt with, so an empty list means that none was
    // left over.
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(FiledTitles(),
              (QStringList{QStringLiteral("Grüße"), QStringLiteral("Alternative"), QStringLiteral("Files"),
                           QStringLiteral("Invitation"), QStringLiteral("Latin"), QStringLiteral("Broken"),
                           QString(s98), QString(s99.left(97)), QStringLiteral("Big")}))
        << MessageLogText().toStdString();
    // Each message was ticked for deletion and stored completely, so the mailbox is empty.
    EXPECT_EQ(Peers.MailboxCount(), 0);

    const QList<QVariantList> rows =
        Filed(QStringLiteral("\"WhoFrom\", \"OrganisationsID\", \"PlainContent\", \"HTMLContent\", "
                             "\"FileAttachments\", \"StatusID\", \"Sent\", \"WhoToList\", \"DateSent\""));
    EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("orders@known.example"));
    EXPECT_EQ(rows[0].value(1).toInt(), 88000);
    // A received mail is filed as new and with the sent mark set, so the queue for sending has no
    // claim on it.
    EXPECT_EQ(rows[0].value(5).toInt(), NewID);
    EXPECT_EQ(rows[0].value(6).toInt(), 1);
    EXPECT_EQ(rows[0].value(7).toString(), QStringLiteral("sales@firm.example, buyer@firm.example"));
    // The time is compared in UTC, since the value read from the server may come in local time.
    // 09:05 +0000 is the Date header written by Mail().
    EXPECT_EQ(rows[0].value(8).toDateTime().toUTC(), QDateTime(QDate(2023, 3, 13), QTime(9, 5), Qt::UTC));
    EXPECT_TRUE(rows[1].value(2).toString().contains(QStringLiteral("plain side")));
    EXPECT_TRUE(rows[1].value(3).toString().contains(QStringLiteral("<p>html side</p>")));
    // The single byte F8 of the Latin-1 body has become an ø, so the declared charset was used.
    EXPECT_TRUE(rows[4].value(2).toString().contains(QStringLiteral("København")));

    // image001.png is kept like any other file; the three a.pdf are numbered; no name leaves the folder.
    const QString files = rows[2].value(4).toString();
    EXPECT_TRUE(files.contains(QStringLiteral("image001.png")));
    EXPECT_EQ(Saved(QStringLiteral("image001.png")), QByteArray("PNG"));
    EXPECT_EQ(Saved(QStringLiteral("a.pdf")), pdf1);
    EXPECT_EQ(Saved(QStringLiteral("a001.pdf")), pdf2);
    EXPECT_EQ(Saved(QStringLiteral("a002.pdf")), pdf3);
    EXPECT_EQ(Saved(QStringLiteral("price_list.xlsx")), QByteArray("XLSX"));
    EXPECT_EQ(Saved(QStringLiteral("x")), "escape " + Token.toLatin1());
    // The name was sent encoded with a zero byte after the n; the byte is dropped and the rest
    // kept.
    EXPECT_EQ(Saved(QStringLiteral("nul.txt")), QByteArray("nul"));
    // Two places are checked for the file sent as "../../x": one level up from the month's folder,
    // and two levels up, where the path would really lead.
    EXPECT_FALSE(QFileInfo::exists(Downloads->path() + QStringLiteral("/x")));
    // This path is outside the test's own folder, where another program may have left a file
    // called x. So its existence proves nothing, and the content is searched for this test's
    // token.
    QFile outside(QDir::cleanPath(Folder + QStringLiteral("../../x")));
    EXPECT_FALSE(outside.open(QIODevice::ReadOnly) && outside.readAll().contains(Token.toLatin1()));
    EXPECT_TRUE(files.contains(u'"' + Folder + QStringLiteral("a002.pdf\"")));
    EXPECT_EQ(Saved(QStringLiteral("big.bin")), big);

    // The invitation is saved, imported as an event and noted in the plain body.
    EXPECT_EQ(Saved(QStringLiteral("invite.ics")), ics);
    EXPECT_TRUE(rows[3].value(2).toString().contains(QStringLiteral("Calendar event added: ")));
    EXPECT_TRUE(rows[3].value(2).toString().contains(QStringLiteral("MESSAGE INCLUDES A CALENDAR EVENT")));
    const TEngineResult events = Side().Query(
        QStringLiteral("SELECT \"DateStart\" FROM \"Events\" WHERE \"StaffID\" = %1").arg(Author));
    ASSERT_EQ(events.Rows.size(), 1);
    // The title of the event speaks of 10:30 while DTSTART says 10:00 UTC; the start must come
    // from DTSTART.
    EXPECT_EQ(events.Rows[0].value(0).toDateTime().toUTC(),
              QDateTime(QDate(2023, 3, 14), QTime(10, 0), Qt::UTC));

    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("9 messages to download")));
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("Complete<br>Disconnected")));
    // After the download another page is active again, so the user is not left on an emptied list.
    EXPECT_EQ(App->PageControl->ActivePage()->Caption(), QStringLiteral("System Entities"));
}

TEST_F(EmailDownloading, TheTicksDecideWhatIsFiledAndWhatLeavesTheServer)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    struct TCase
    {
        const char *Subject;
        bool Download, Delete;
        bool Filed, Kept;
    };
    // All four combinations of the two ticks. Filed and Kept are the expected results: the
    // download tick decides about the row and the delete tick about the server, independently of
    // each other. With the delete tick alone a message goes without being filed, and the log notes
    // it as ignored.
    const QList<TCase> cases = {
        {"both", true, true, true, false},
        {"download only", true, false, true, true},
        {"delete only", false, true, false, false},
        {"neither", false, false, false, true},
    };
    QList<QByteArray> mailbox;
    for (const TCase &c : cases)
        mailbox << Plain("a@b.example", c.Subject, c.Subject);
    Peers.FillMailbox(mailbox);
    TvqEmailFunction engine(nullptr);
    List(engine);
    ASSERT_EQ(engine.EmailHeaderDataset()->RecordCount(), int(cases.size()))
        << MessageLogText().toStdString();
    for (int i = 0; i < cases.size(); ++i)
        Tick(engine, i + 1, cases[i].Download, cases[i].Delete);
    engine.DownloadEmail();

    QStringList filed, kept;
    // The expected titles are derived from the table, so a new case needs no change here.
    for (const TCase &c : cases) {
        if (c.Filed)
            filed << QString::fromLatin1(c.Subject);
        if (c.Kept)
            kept << QString::fromLatin1(c.Subject);
    }
    EXPECT_EQ(FiledTitles(), filed);
    QStringList left;
    // A Maildir keeps unseen messages in new and seen ones in cur. Listing may have moved some, so
    // both folders are read.
    for (const char *sub : {"new", "cur"})
        for (const QFileInfo &f :
             QDir(Peers.Pop3Maildir + u'/' + QString::fromLatin1(sub)).entryInfoList(QDir::Files)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                left << ReadMail(file.readAll()).Subject;
        }
    // Files come in the order of their names on disk, not of the mailbox, so both lists are sorted
    // before they are compared.
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("Ignored: \"delete only\" from a@b.example.")));
}

TEST_F(EmailDownloading, AFailedFilingKeepsTheMessageOnTheServerAndWritesANewEmlFile)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // The trigger makes the server refuse one title, so the first message fails at its insert and
    // the second goes through in the same run.
    Side().Exec(QStringLiteral(
        "CREATE TRIGGER \"Communications_Refuse\" BEFORE INSERT ON \"Communications\" FOR EACH ROW "
        "IF NEW.\"Title\" = 'refused' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused here'; END "
        "IF"));
    Peers.FillMailbox({Plain("a@b.example", "refused", "body"), Plain("a@b.example", "accepted", "body")});
    // The next name the run would take is there already: it must not be overwritten.
    ASSERT_TRUE(QDir().mkpath(Folder));
    // Asking for a unique name uses up one number, and the download will take the one after it. If
    // the name has 41 after its first character, the file put in the way ends in _42.eml.
    const QString taken =
        Folder + TvqFrameworkFunctions::MonthDay() +
        QStringLiteral("_%1.eml").arg(TvqFrameworkFunctions::GetUniqueName().mid(1).toInt() + 1);
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    TvqEmailFunction engine(nullptr);
    List(engine);
    Tick(engine, 1, true, true);
    Tick(engine, 2, true, true);
    engine.DownloadEmail();

    EXPECT_EQ(FiledTitles(), QStringList{QStringLiteral("accepted")});
    EXPECT_EQ(Peers.MailboxCount(), 1);
    QFile earlier(taken);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    const QStringList emls = QDir(Folder).entryList({QStringLiteral("*.eml")}, QDir::Files);
    // The earlier file and one new one: the refused message was written out under the next free
    // name, and the accepted one left no .eml.
    ASSERT_EQ(emls.size(), 2) << emls.join(u' ').toStdString();
    for (const QString &name : emls)
        if (Folder + name != taken) {
            QFile f(Folder + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("Subject: refused\r\n"));
        }
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("refused here")));
}

TEST_F(EmailDownloading, AnInvitationInTheMessageTextIsUnfoldedAsTheCalendarStandardSays)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // Folded after "re" with a blank and after "Bring" with a tab: each fold goes whole.
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nUID:u2\r\n"
        "DTSTAMP:20230301T000000Z\r\nDTSTART:20230315T100000Z\r\nDTEND:20230315T110000Z\r\n"
        "SUMMARY:Sales visit to the northern re\r\n gion\r\n"
        "DESCRIPTION:Bring\r\n\t the samples\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The calendar is sent as a second part of type text/plain, not as text/calendar, so it has to
    // be recognised by its content.
    Peers.FillMailbox({Mail("a@b.example", "Visit",
                            "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: "
                            "text/plain; charset=utf-8\r\n\r\nSee below.\r\n--B\r\nContent-Type: text/plain; "
                            "charset=utf-8\r\n\r\n" +
                                ics + "--B--\r\n")});
    TvqEmailFunction engine(nullptr);
    List(engine);
    ASSERT_EQ(engine.EmailHeaderDataset()->RecordCount(), 1) << MessageLogText().toStdString();
    ASSERT_NE(engine.DownloadManager(), nullptr);
    Tick(engine, 1, true, true);
    // The button is looked up by its caption, with the & of the keyboard shortcut removed.
    // Clicking it covers the connection from button to download, which a direct call of the
    // handler would leave out.
    QAbstractButton *download = nullptr;
    for (QAbstractButton *b : engine.DownloadManager()->findChildren<QAbstractButton *>())
        if (b->text().remove(u'&') == QStringLiteral("Download To Server"))
            download = b;
    ASSERT_NE(download, nullptr);
    download->click();
    EXPECT_EQ(FiledTitles(), QStringList{QStringLiteral("Visit")}) << MessageLogText().toStdString();
    const QString plain = Filed(QStringLiteral("\"PlainContent\"")).value(0).value(0).toString();
    // A fold is the line break and exactly one blank or tab after it. "re" and "gion" join to
    // "region"; in the description the tab goes with the fold and the blank after it stays, which
    // gives "Bring the samples".
    EXPECT_TRUE(plain.contains(QStringLiteral("Sales visit to the northern region"))) << plain.toStdString();
    const TEngineResult events =
        Side().Query(QStringLiteral("SELECT \"Memo\" FROM \"Events\" WHERE \"StaffID\" = %1").arg(Author));
    ASSERT_EQ(events.Rows.size(), 1);
    EXPECT_TRUE(events.Rows[0].value(0).toString().endsWith(QStringLiteral("Description: Bring the samples")))
        << events.Rows[0].value(0).toString().toStdString();
    // A second press has nothing left to file.
    download->click();
    EXPECT_EQ(FiledTitles(), QStringList{QStringLiteral("Visit")});
}

TEST_F(EmailDownloading, AnUnsavedAttachmentOrAChangedMailboxLeavesTheMessageOnTheServer)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // The download folder is a file: no attachment can be saved, the message is still filed.
    QFile blocker(Downloads->path() + QStringLiteral("/blocked"));
    // Opening for writing creates the file. A file in the place of the folder makes it impossible
    // to create the month's folder below it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SysIni()->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailDownloadDir"),
                          blocker.fileName(), true);
    Peers.FillMailbox({Mixed("a@b.example", "with file", Attachment("application/pdf", "a.pdf", "pdf"))});
    {
        TvqEmailFunction engine(nullptr);
        List(engine);
        Tick(engine, 1, true, true);
        engine.DownloadEmail();
    }
    // The row is there without its file, and the message stays on the server in spite of its
    // delete tick, because its attachment exists nowhere else.
    EXPECT_EQ(FiledTitles(), QStringList{QStringLiteral("with file")});
    EXPECT_EQ(Peers.MailboxCount(), 1);
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("Save Attachment Failed: a.pdf")));

    // Between the listing and the download the connection went and the mailbox changed: the
    // numbers now name other messages, which are neither filed nor deleted.
    Side().Exec(QStringLiteral("DELETE FROM \"Communications\""));
    Peers.FillMailbox({Plain("a@b.example", "first", "1"), Plain("a@b.example", "second", "2")});
    TvqEmailFunction engine(nullptr);
    List(engine);
    ASSERT_EQ(engine.EmailHeaderDataset()->RecordCount(), 2);
    Tick(engine, 1, true, true);
    Tick(engine, 2, true, true);
    // Closes the connection after the ticks are set, so DownloadEmail() has to open a new session
    // in which message numbers are counted afresh.
    engine.ConnectDisconnectEmail();
    // Number 1 is now "newcomer" and number 2 "first again", both with new Message-IDs. Going by
    // the numbers would file and delete mails the user has not seen in the list.
    Peers.FillMailbox({Plain("a@b.example", "newcomer", "0"), Plain("a@b.example", "first again", "1")});
    engine.DownloadEmail();
    EXPECT_TRUE(FiledTitles().isEmpty()) << FiledTitles().join(u',').toStdString();
    EXPECT_EQ(Peers.MailboxCount(), 2);
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("no longer the one listed")));
}

TEST_F(EmailDownloading, AttachmentsWithoutAUsableNameAreKeptUnderNamesOfTheirOwn)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // Written out by hand, as Attachment() always gives a file name and this part must have none.
    const QByteArray nameless = "--B\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n" +
                                QByteArray("nameless").toBase64() + "\r\n";
    // 296 letters and the extension make 300 characters. The stored name keeps the extension and
    // 236 letters, 240 characters in all.
    const QByteArray longName = QByteArray(296, 'n') + ".pdf";
    // Names that are missing, made of dots or ending in a slash leave nothing to use after
    // cleaning. Each part has different content, so a file stored under another part's name would
    // be noticed.
    Peers.FillMailbox(
        {Mixed("a@b.example", "Odd names",
               nameless + Attachment("text/plain", "..", "dots") + Attachment("text/plain", "../", "up") +
                   Attachment("image/png", "/", "root") + Attachment("application/pdf", "dir/", "folder") +
                   Attachment("image/png", "image001.png", "signature") +
                   Attachment("application/pdf", longName, "long"))});
    TvqEmailFunction engine(nullptr);
    List(engine);
    Tick(engine, 1, true, true);
    engine.DownloadEmail();

    ASSERT_EQ(FiledTitles(), QStringList{QStringLiteral("Odd names")}) << MessageLogText().toStdString();
    const QString files = Filed(QStringLiteral("\"FileAttachments\"")).value(0).value(0).toString();
    QStringList stored;
    // The column holds quoted paths separated by a comma and a blank. Quotes and folders are
    // stripped, leaving the names in the order of the parts.
    for (QString f : files.split(QStringLiteral(", ")))
        stored << QFileInfo(f.remove(u'"')).fileName();
    const QString shortened = QString(236, u'n') + QStringLiteral(".pdf");
    // The replacement name uses the part's position, counting the text as 1, so the first
    // attachment is attachment-2. The extension follows the declared type: .pdf, .txt or .png.
    EXPECT_EQ(stored,
              (QStringList{QStringLiteral("attachment-2.pdf"), QStringLiteral("attachment-3.txt"),
                           QStringLiteral("attachment-4.txt"), QStringLiteral("attachment-5.png"),
                           QStringLiteral("attachment-6.pdf"), QStringLiteral("image001.png"), shortened}));
    EXPECT_EQ(Saved(QStringLiteral("attachment-2.pdf")), QByteArray("nameless"));
    EXPECT_EQ(Saved(QStringLiteral("attachment-3.txt")), QByteArray("dots"));
    EXPECT_EQ(Saved(QStringLiteral("attachment-4.txt")), QByteArray("up"));
    EXPECT_EQ(Saved(QStringLiteral("attachment-5.png")), QByteArray("root"));
    EXPECT_EQ(Saved(QStringLiteral("attachment-6.pdf")), QByteArray("folder"));
    EXPECT_EQ(Saved(QStringLiteral("image001.png")), QByteArray("signature"));
    EXPECT_EQ(Saved(shortened), QByteArray("long"));
    // Every part is stored, so the message may leave the server.
    EXPECT_EQ(Peers.MailboxCount(), 0);
    EXPECT_FALSE(MessageLogText().contains(QStringLiteral("Save Attachment Failed")));
}

TEST_F(EmailDownloading, AMessageFiledWithAnAttachmentMissingIsFiledOnceAndCompletedLater)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    QFile blocker(Downloads->path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SysIni()->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailDownloadDir"),
                          blocker.fileName(), true);
    Peers.FillMailbox({Mixed("a@b.example", "with file", Attachment("application/pdf", "a.pdf", "pdf"))});
    // The second run meets the row the first one filed and must neither add another nor delete the
    // message. A new engine each time means that it cannot rely on what an earlier one remembered.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        TvqEmailFunction engine(nullptr);
        List(engine);
        Tick(engine, 1, true, true);
        engine.DownloadEmail();
        EXPECT_EQ(FiledTitles(), QStringList{QStringLiteral("with file")});
        EXPECT_EQ(Peers.MailboxCount(), 1) << "a part not stored keeps the message on the server";
    }
    // The folder can be written again: the next download stores the file for the row it has.
    SysIni()->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailDownloadDir"),
                          Downloads->path(), true);
    TvqEmailFunction engine(nullptr);
    List(engine);
    Tick(engine, 1, true, true);
    engine.DownloadEmail();
    EXPECT_EQ(FiledTitles(), QStringList{QStringLiteral("with file")});
    EXPECT_EQ(Peers.MailboxCount(), 0);
    EXPECT_EQ(Saved(QStringLiteral("a.pdf")), QByteArray("pdf"));
    // The path was added to the row that had been filed without it, and the message could then
    // leave the server.
    EXPECT_EQ(Filed(QStringLiteral("\"FileAttachments\"")).value(0).value(0).toString(),
              u'"' + Folder + QStringLiteral("a.pdf\""));
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("was filed already: not filed again")));
}

// A run of this program's test aTest in a child process, in this test's database, killed by its PID.
class TChildRun
{
  public:
    // Starts this same executable with a filter for the one disabled test. The environment tells
    // the child which part to play, which database to work in and which token to put into its
    // titles.
    TChildRun(const QString &aTest, const QString &aDatabase, const QString &aToken, const QString &aTemp)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HALDEN_TEST_PARENT_DATABASE"), aDatabase);
        env.insert(QStringLiteral("HALDEN_TEST_CHILD"), aTest);
        env.insert(QStringLiteral("HALDEN_TEST_TOKEN"), aToken);
        // A killed program cannot remove its temporary folders. They are made below the parent's
        // own one and go with it.
        env.insert(QStringLiteral("TMPDIR"), aTemp);
        // A repeat count inherited from the parent would run the child's part more than once.
        env.remove(QStringLiteral("GTEST_REPEAT"));
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=EmailDownloading.DISABLED_ChildRun")});
        FProcess.waitForStarted(10000);
    }
    // Covers a test that leaves early on a failed assertion: the child must not go on working in
    // the database.
    ~TChildRun()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    bool Running() const { return FProcess.state() == QProcess::Running; }
    // SIGKILL cannot be caught, so no destructor and no orderly end of a connection runs in the
    // child. That is the state the tests want to recover from. Waiting afterwards makes sure that
    // it is gone before anything is checked.
    void KillByPid()
    {
        ASSERT_EQ(::kill(pid_t(FProcess.processId()), SIGKILL), 0);
        FProcess.waitForFinished(5000);
    }
    // Gives what the child has printed so far, after a short wait for more; it is meant for the
    // message of a failed assertion.
    QString Output()
    {
        FProcess.waitForReadyRead(200);
        return QString::fromUtf8(FProcess.readAll());
    }

  private:
    QProcess FProcess;
};

// The child's part: what a user does, until its parent kills it. Disabled, so a run of the suite
// never counts it as skipped: the parent asks for it by name.
TEST_F(EmailDownloading, DISABLED_ChildRun)
{
    const QString child = qEnvironmentVariable("HALDEN_TEST_CHILD");
    if (child.isEmpty())
        GTEST_SKIP() << "the part of a run that the kill tests start and kill";
    // No ticks are set: the parent fills the mailbox with mails of the known sender, which the
    // list presets for download and deletion.
    if (child == QStringLiteral("download")) {
        TvqEmailFunction engine(nullptr);
        List(engine);
        engine.DownloadEmail();
    } else if (child == QStringLiteral("send")) {
        UseSmtp(Peers.SmtpPlainPort, Peers.SmtpPlainPort);
        ExpectPrompt();
        // The child's own Token is different, so the title gets the parent's, by which the parent
        // looks for the delivered mail.
        Queue({{QStringLiteral("Title"),
                QStringLiteral("Order %1").arg(qEnvironmentVariable("HALDEN_TEST_TOKEN"))}});
        TvqEmailFunction engine(nullptr);
        engine.SendSystemEmails();
    }
    // A part that runs to its end means that the stall did not hold it up, so there was no moment
    // to kill it in.
    ADD_FAILURE() << "the parent did not kill this run";
}

// These tests stop a child program at a known point. A trigger makes one statement sleep on the
// server, WaitForStall() notices that, the child is killed, and EndStalledStatements() clears up
// on the server. After that the test's own engine carries on from what is left.
class EmailKilled : public EmailDownloading
{
  protected:
    void TearDown() override
    {
        Side().Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"Communications_Stall\""));
        EmailDownloading::TearDown();
    }
    // Until a statement of this database waits in the trigger's sleep (or the time is up).
    bool WaitForStall(TChildRun &aChild, const std::function<bool()> &aAlso = {})
    {
        // Gives up after 30 seconds, well inside the 60 the triggers sleep, or sooner when the
        // child ends by itself. The caller then prints the child's output.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && aChild.Running()) {
            // The server shows a connection inside SLEEP() with the state 'User sleep'. The query
            // keeps to this database and leaves out its own connection, so other users of a shared
            // server are not mistaken for the child.
            const TEngineResult r = Side().Query(QStringLiteral(
                "SELECT COUNT(*) FROM information_schema.\"PROCESSLIST\" WHERE \"DB\" = DATABASE() "
                "AND \"STATE\" = 'User sleep' AND \"ID\" <> CONNECTION_ID()"));
            // aAlso adds a condition of the test's own; without one the stalled statement is
            // enough.
            if (r.Rows.value(0).value(0).toInt() > 0 && (!aAlso || aAlso()))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // The killed program's statement ends with it.
    void EndStalledStatements()
    {
        // The server does not notice at once that the client has died, and the statement would
        // sleep on and then finish its work. It is ended by KILL so that the row it was writing is
        // not stored after all.
        const TEngineResult r = Side().Query(
            QStringLiteral("SELECT \"ID\" FROM information_schema.\"PROCESSLIST\" WHERE \"DB\" = DATABASE() "
                           "AND \"ID\" <> CONNECTION_ID() AND \"STATE\" = 'User sleep'"));
        for (const QVariantList &row : r.Rows)
            Side().Exec(QStringLiteral("KILL %1").arg(row.value(0).toLongLong()));
        // Dropping the trigger has to wait for statements that still use the table, so this comes
        // after they are ended. It must also be gone before the engine runs again, or that run
        // would stall too.
        Side().Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"Communications_Stall\""));
    }
};

TEST_F(EmailKilled, ADownloadKilledMidwayIsGoneOnWithoutFilingAnythingTwice)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // The child reaches the database as a second program, which works just when the server is
    // shared.
    if (!TestServer().Shared())
        GTEST_SKIP() << "the child run needs the shared test server";
    Peers.FillMailbox({Plain("orders@known.example", "first", "1"),
                       Plain("orders@known.example", "second", "2"),
                       Plain("orders@known.example", "third", "3")});
    // The third title alone stalls, so the child is killed with two messages filed and the third
    // in the middle of its insert.
    Side().Exec(QStringLiteral("CREATE TRIGGER \"Communications_Stall\" BEFORE INSERT ON \"Communications\" "
                               "FOR EACH ROW IF NEW.\"Title\" = 'third' THEN DO SLEEP(60); END IF"));
    {
        TChildRun child(QStringLiteral("download"), TestDatabase(), Token, Files->path());
        ASSERT_TRUE(WaitForStall(child)) << child.Output().toStdString();
        EXPECT_EQ(FiledTitles(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        child.KillByPid();
    }
    EndStalledStatements();
    // The child wrote the settings of its own folder.
    SysIni()->WriteString(QCoreApplication::applicationName(), QStringLiteral("EmailDownloadDir"),
                          Downloads->path(), true);
    // In POP3 messages marked for deletion are removed when the session ends with QUIT, which a
    // killed program does not send.
    EXPECT_EQ(Peers.MailboxCount(), 3) << "a killed session deletes nothing";

    TvqEmailFunction engine(nullptr);
    List(engine);
    ASSERT_EQ(engine.EmailHeaderDataset()->RecordCount(), 3);
    // All three are ticked again, the two filed ones included, so it is up to the engine to
    // recognise them.
    for (int row = 1; row <= 3; ++row)
        Tick(engine, row, true, true);
    engine.DownloadEmail();
    // Each title is there once. The first two were not filed again, and their messages could still
    // be deleted.
    EXPECT_EQ(FiledTitles(),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}))
        << MessageLogText().toStdString();
    EXPECT_EQ(Peers.MailboxCount(), 0);
}

TEST_F(EmailKilled, ASendKilledAfterTheServerTookTheMailIsNeverSentAgain)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    if (!TestServer().Shared())
        GTEST_SKIP() << "the child run needs the shared test server";
    // The update that sets the sent mark is the one held up. At that point the mail server has the
    // mail, while the row does not say so yet.
    Side().Exec(
        QStringLiteral("CREATE TRIGGER \"Communications_Stall\" BEFORE UPDATE ON \"Communications\" "
                       "FOR EACH ROW IF NEW.\"Sent\" = 1 AND OLD.\"Sent\" = 0 THEN DO SLEEP(60); END IF"));
    {
        TChildRun child(QStringLiteral("send"), TestDatabase(), Token, Files->path());
        // The sleeping statement alone is not enough: the mail must also be in the peer's Maildir,
        // so that the kill falls between delivery and the mark.
        ASSERT_TRUE(WaitForStall(child, [this] { return Peers.Delivered(Token.toUtf8()).size() == 1; }))
            << child.Output().toStdString();
        child.KillByPid();
    }
    EndStalledStatements();
    const TEngineResult row = Side().Query(QStringLiteral(
        "SELECT \"ID\", \"Sent\", \"MessageID\" FROM \"Communications\" WHERE \"Outgoing\" = 1"));
    ASSERT_EQ(row.Rows.size(), 1);
    EXPECT_EQ(row.Rows[0].value(1).toInt(), 0) << "the sent mark never came";
    const QList<TReceivedMail> first = DeliveredMails();
    ASSERT_EQ(first.size(), 1);
    // The row already carries the Message-ID of the delivered mail. That mark is what lets a later
    // run see that this mail may have gone.
    EXPECT_EQ(row.Rows[0].value(2).toString(), first[0].MessageId) << "the row was marked before the send";

    UseSmtp(Peers.SmtpPlainPort, Peers.SmtpPlainPort);
    for (int run = 1; run <= 2; ++run) {
        // Each run gets an answer for the prompt of its new engine. A second run shows that the
        // first did not make the mail sendable again.
        ExpectPrompt();
        TvqEmailFunction engine(nullptr);
        engine.SendSystemEmails();
    }
    EXPECT_EQ(DeliveredMails().size(), 1) << MessageLogText().toStdString();
    // The log names the mail by its row ID and title, so the user can find it and decide.
    EXPECT_TRUE(MessageLogText().contains(
        QStringLiteral("EML%1, Order %2: an earlier run stopped while it was being sent")
            .arg(row.Rows[0].value(0).toInt())
            .arg(Token)));
}

} // namespace
