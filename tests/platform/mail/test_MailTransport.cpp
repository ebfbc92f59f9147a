// The mail clients against the loopback peers: TLS as a table of (rule, offer, certificate) ->
// outcome, the log-in refused for a wrong password, a refused recipient, Bcc only in the envelope,
// and POP3 over STLS and POP3S with deletion kept until the connection closes.
#include "platform/mail/MailTransport.h"
#include "platform/rtl/Seam.h"
#include "tests/support/MailPeers.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Base of the tests that talk to the peers. GoogleTest builds a new object for each test, so the
// peers' settings are read anew and a rule set through Seam belongs to one test's object.
class MailTransport : public ::testing::Test
{
  protected:
    void SetUp() override { Peers = TMailPeers::FromEnvironment(); }

    // Gives the settings of a log-in that should work; a test that expects a refusal changes a
    // single field of the copy.
    TMailServer Smtp(int aPort) const
    {
        TMailServer s;
        s.Host = Peers.SmtpHost;
        s.Port = aPort;
        s.User = Peers.User;
        s.Password = Peers.Password;
        s.CABundle = Peers.CA;
        return s;
    }
    // User, password and CA bundle are shared with SMTP; only the host differs.
    TMailServer Pop3(int aPort) const
    {
        TMailServer s = Smtp(aPort);
        s.Host = Peers.Pop3Host;
        return s;
    }
    // The rule of aRulePort applies to aPort.
    void MapSmtp(int aPort, int aRulePort)
    {
        // The peers listen on ports of their own, so the rule of 587 or 465 must be lent to them.
        // The lambda copies both numbers because it outlives this call. It replaces the whole
        // function: a second call forgets the first mapping, and other ports keep their own rule.
        Seam->SmtpRulePort = [aPort, aRulePort](int p) { return p == aPort ? aRulePort : p; };
    }

    TMailPeers Peers;
    TScopedSeam<TMailSeam> Seam{MailSeam()};
};

// These are pure functions of the port number, so the test needs neither the fixture nor the
// peers.
TEST(MailPortRule, TheRulePortsAndTheRest)
{
    EXPECT_EQ(SmtpSecurityForPort(587), TMailSecurity::StartTlsRequired);
    EXPECT_EQ(SmtpSecurityForPort(465), TMailSecurity::Implicit);
    EXPECT_EQ(SmtpSecurityForPort(25), TMailSecurity::StartTlsIfOffered);
    EXPECT_EQ(Pop3SecurityForPort(995), TMailSecurity::Implicit);
    EXPECT_EQ(Pop3SecurityForPort(110), TMailSecurity::StartTlsIfOffered);
}

// Each row gives a listener, a rule and a certificate setting, and tells whether the client
// connects and whether the session is encrypted. A failing TLS row must not fall back to a plain
// session.
TEST_F(MailTransport, TlsFollowsTheRuleAndTheCertificateMustVerify)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    enum Listener { Plain, StartTls, Implicit };
    struct TCase
    {
        const char *Name;
        Listener Peer;
        // With 0 the peer's port is mapped to itself and so gets the rule of a port that is not in
        // the well-known list.
        int RulePort; // 0: the port's own rule
        QString Host;
        QString CA;
        bool Connects;
        bool Secured;
    };
    const QList<TCase> cases = {
        {"587 rule on a STARTTLS peer", StartTls, 587, Peers.SmtpHost, Peers.CA, true, true},
        {"465 rule on an implicit-TLS peer", Implicit, 465, Peers.SmtpHost, Peers.CA, true, true},
        {"another port takes STARTTLS when offered", StartTls, 0, Peers.SmtpHost, Peers.CA, true, true},
        {"another port stays plain when nothing is offered", Plain, 0, Peers.SmtpHost, Peers.CA, true, false},
        {"587 rule on a plain peer fails", Plain, 587, Peers.SmtpHost, Peers.CA, false, false},
        {"465 rule on a plain peer fails", Plain, 465, Peers.SmtpHost, Peers.CA, false, false},
        {"a certificate of another CA fails", StartTls, 587, Peers.SmtpHost, Peers.OtherCA, false, false},
        {"implicit TLS with another CA fails", Implicit, 465, Peers.SmtpHost, Peers.OtherCA, false, false},
        {"a host name the certificate does not name fails", StartTls, 587, QStringLiteral("127.0.0.1"),
         Peers.CA, false, false},
        {"an unreadable CA bundle fails", StartTls, 587, Peers.SmtpHost,
         QStringLiteral("/nonexistent/ca.pem"), false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int port = c.Peer == Plain      ? Peers.SmtpPlainPort
                         : c.Peer == StartTls ? Peers.SmtpStartTlsPort
                                              : Peers.SmtpTlsPort;
        // Set anew in each pass, since the same listener comes up under different rules.
        MapSmtp(port, c.RulePort ? c.RulePort : port);
        TMailServer server = Smtp(port);
        server.Host = c.Host;
        server.CABundle = c.CA;
        // A new client for each row, so that no state of an earlier connection reaches the next.
        TSmtpClient client;
        bool connected = false;
        // Only TMailError counts as a refused connection; any other exception ends the test as a
        // failure.
        try {
            client.Connect(server);
            connected = client.Connected();
        } catch (const TMailError &e) {
            // Error messages may be shown or logged, so they must not quote the password.
            EXPECT_FALSE(QString(e.Message()).contains(Peers.Password)) << "the password in an error";
        }
        EXPECT_EQ(connected, c.Connects);
        // Secured() is asked only of a connected client; a refused row counts as not secured.
        EXPECT_EQ(connected && client.Secured(), c.Secured);
    }
}

TEST_F(MailTransport, AWrongPasswordIsRefused)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // The plain listener is used, so no TLS or certificate check can be the reason for the
    // refusal.
    TMailServer server = Smtp(Peers.SmtpPlainPort);
    server.Password = QStringLiteral("wrong");
    TSmtpClient client;
    EXPECT_THROW(client.Connect(server), TMailError);
    // A failed log-in must not leave the client looking connected.
    EXPECT_FALSE(client.Connected());
}

TEST_F(MailTransport, TheEnvelopeCarriesBccAndTheHeadersDoNot)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    // A unique mark in the subject, by which this message is told from others the peer has kept.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    TSmtpClient client;
    client.Connect(Smtp(Peers.SmtpStartTlsPort));
    TOutgoingMail mail;
    mail.From = QStringLiteral("Sales <sales@example.com>");
    mail.To = {QStringLiteral("\"Åse O'Neill\" <ase@example.com>")};
    mail.Cc = {QStringLiteral("copy@example.com")};
    mail.Bcc = {QStringLiteral("hidden@example.com")};
    // The line break tries to start a Bcc header of its own; the subject must swallow it, as
    // checked further down.
    mail.Subject = QStringLiteral("Grüße %1\r\nBcc: injected@example.com").arg(token);
    mail.Body = QStringLiteral("Line one\r\nLine two ü");
    // The length is given because the data begins with a NUL, at which a plain C string would end:
    // three bytes and the seven of " binary" make 10.
    mail.Attachments = {{QStringLiteral("a.bin"), QByteArray("\x00\x01\xff binary", 10)}};
    client.Send(mail);
    client.Disconnect();

    const QList<QByteArray> delivered = Peers.Delivered(QByteArray("X-Envelope-From"));
    QByteArray found;
    for (const QByteArray &m : delivered)
        if (ReadMail(m).Subject.contains(token))
            found = m;
    ASSERT_FALSE(found.isEmpty());
    const QByteArray head = TMailPeers::HeadOf(found);
    // The hidden address must be among the envelope's recipients, or the Bcc copy would never be
    // delivered.
    EXPECT_TRUE(head.contains("X-Envelope-To: ase@example.com, copy@example.com, hidden@example.com"))
        << head.constData();
    // Header names ignore case, hence toLower. The leading line feed ties the match to the start
    // of a line, so "Bcc:" inside the subject does not count.
    EXPECT_FALSE(head.toLower().contains("\nbcc:")) << head.constData();
    EXPECT_TRUE(head.toLower().contains("\nmessage-id: <")) << head.constData();
    const TReceivedMail read = ReadMail(found);
    EXPECT_EQ(read.Subject, QStringLiteral("Grüße %1 Bcc: injected@example.com").arg(token));
    // Reading gives the bare address; the display name typed with it is not part of To.
    EXPECT_EQ(read.To, QStringList{QStringLiteral("ase@example.com")});
    EXPECT_TRUE(read.Bcc.isEmpty());
    ASSERT_EQ(read.Parts.size(), 2);
    // Trimmed, because a line break at the end of the body is not what is tested here.
    EXPECT_EQ(read.Parts[0].Text.trimmed(), QStringLiteral("Line one\r\nLine two ü"));
    EXPECT_EQ(read.Parts[1].FileName, QStringLiteral("a.bin"));
    EXPECT_EQ(read.Parts[1].Data, QByteArray("\x00\x01\xff binary", 10));
}

TEST_F(MailTransport, ARefusedRecipientFailsTheMessage)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    TSmtpClient client;
    // Connecting must succeed here, outside EXPECT_THROW, so that the refusal can come only from
    // Send.
    client.Connect(Smtp(Peers.SmtpPlainPort));
    TOutgoingMail mail{QStringLiteral("me@example.com"),
                       {QStringLiteral("refused@example.com")},
                       {},
                       {},
                       QStringLiteral("refused"),
                       QStringLiteral("body"),
                       {},
                       {}};
    EXPECT_THROW(client.Send(mail), TMailError);
}

TEST_F(MailTransport, Pop3OverStlsAndPop3sDeletesOnlyWhenClosed)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    Peers.FillMailbox(
        {QByteArray("From: a@example.com\r\nSubject: first\r\nMessage-ID: <1@x>\r\n\r\nbody one\r\n"),
         QByteArray("From: b@example.com\r\nSubject: second\r\n\r\nbody two\r\n")});
    // The order matters: the STLS pass marks nothing, so the POP3S pass still finds both messages;
    // deleting in the first pass would break the count of 2 in the second.
    for (const bool implicit : {false, true}) {
        SCOPED_TRACE(implicit ? "POP3S" : "STLS");
        // Lends the rule of port 995 to the peer's POP3S port, so the client starts TLS at once
        // there; the other port keeps its own rule and takes STLS because it is offered.
        Seam->Pop3RulePort = [this](int p) { return p == Peers.Pop3sPort ? 995 : p; };
        TPop3Client client;
        client.Connect(Pop3(implicit ? Peers.Pop3sPort : Peers.Pop3Port));
        ASSERT_TRUE(client.Connected());
        EXPECT_TRUE(client.Secured());
        // Asserted, because messages 1 and 2 are read by number below; POP3 numbers them from 1.
        ASSERT_EQ(client.MessageCount(), 2);
        const TMailHeaderInfo first = client.Header(1);
        EXPECT_EQ(first.Header.Subject, QStringLiteral("first"));
        EXPECT_EQ(first.Header.From, QStringLiteral("a@example.com"));
        // The angle brackets around the identifier are not part of the value: <1@x> reads 1@x.
        EXPECT_EQ(first.Header.MessageId, QStringLiteral("1@x"));
        EXPECT_FALSE(first.Uid.isEmpty());
        EXPECT_NE(first.Uid, client.Uid(2));
        EXPECT_TRUE(client.Retrieve(2).contains("body two"));
        if (implicit) {
            // Message 1 is only marked here; in POP3 the server removes it when the session ends
            // with QUIT.
            client.MarkDeleted(1);
            client.Disconnect();
        }
        // Without Disconnect nothing marked is removed.
    }
    // Of the two messages only the marked one is gone.
    EXPECT_EQ(Peers.MailboxCount(), 1);
}

TEST_F(MailTransport, APop3LogInWithAWrongPasswordFails)
{
    SKIP_WITHOUT_MAIL_PEERS(Peers);
    TMailServer server = Pop3(Peers.Pop3Port);
    server.Password = QStringLiteral("wrong");
    TPop3Client client;
    EXPECT_THROW(client.Connect(server), TMailError);
}

} // namespace
