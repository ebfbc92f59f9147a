/*
 * Sends mail over SMTP and reads or deletes mail over POP3, both through vmime, whose failures
 * reach the caller as TMailError. On Connect both clients take the same path: the port selects the
 * TLS mode, MakeSession writes it into the session properties, SetUpService adds the certificate
 * check and the timeout handler, and the service is stored in the client only after it has
 * connected. Later calls work on that stored service and raise TMailError when there is none. POP3
 * deletions are only marks until Disconnect. The port rules can be remapped through one object
 * shared by the whole process.
 */
#include "platform/mail/MailTransport.h"

#include <QElapsedTimer>
#include <QFile>
#include <vmime/vmime.hpp>

namespace {

// GnuTLS priorities: TLS 1.2 and 1.3 only.
constexpr const char *TlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
// Seconds of silence from the server before an operation is given up.
constexpr int NetworkTimeoutSeconds = 60;

std::string Utf8(const QString &aText)
{
    return aText.toUtf8().toStdString();
}

QString Message(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Calls the keep-alive while the client waits, and gives up after a minute of silence.
class TKeepAliveTimeout : public vmime::net::timeoutHandler
{
  public:
    explicit TKeepAliveTimeout(std::function<void()> aKeepAlive) : m_keepAlive(std::move(aKeepAlive))
    {
        m_timer.start();
    }
    // vmime polls this while it waits on the socket, so the keep-alive runs on each poll, before
    // the time is checked. The limit is 60 * 1000 = 60000 ms since the last restart, not since the
    // operation began: a slow transfer that keeps moving does not run into it.
    bool isTimeOut() override
    {
        if (m_keepAlive)
            m_keepAlive();
        return m_timer.elapsed() > NetworkTimeoutSeconds * 1000;
    }
    void resetTimeOut() override { m_timer.restart(); }
    // False tells vmime not to go on waiting; it then raises its time-out exception, which the
    // clients' catch blocks turn into an error for the caller.
    bool handleTimeOut() override { return false; }

  private:
    std::function<void()> m_keepAlive;
    QElapsedTimer m_timer;
};

class TKeepAliveTimeoutFactory : public vmime::net::timeoutHandlerFactory
{
  public:
    explicit TKeepAliveTimeoutFactory(std::function<void()> aKeepAlive) : m_keepAlive(std::move(aKeepAlive))
    {
    }
    // Each handler gets its own copy of the callback and its own timer, started in its
    // constructor.
    vmime::shared_ptr<vmime::net::timeoutHandler> create() override
    {
        return vmime::make_shared<TKeepAliveTimeout>(m_keepAlive);
    }

  private:
    std::function<void()> m_keepAlive;
};

// Told when the whole message has been handed to the connection (after the server's go-ahead for
// the data, before its answer to the data).
class TDataSent : public vmime::utility::progressListener
{
  public:
    void start(const size_t) override {}
    void progress(const size_t, const size_t) override {}
    void stop(const size_t) override { Done = true; }
    // Read by Send after an exception, to tell a message that was surely not handed over from one
    // the server may have accepted.
    bool Done = false;
};

// SASL with the LOGIN mechanism only.
class TLoginAuthenticator : public vmime::security::sasl::defaultSASLAuthenticator
{
  public:
    // Filters what the server offers, and ignores the mechanism vmime suggests (the unnamed
    // parameter). When LOGIN is not on offer the list is empty, and since Connect switches the
    // SASL fallback off, no other way of logging in is tried.
    const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> getAcceptableMechanisms(
        const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> &available,
        vmime::shared_ptr<vmime::security::sasl::SASLMechanism>) const override
    {
        std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> out;
        for (const auto &m : available)
            if (m->getName() == "LOGIN")
                out.push_back(m);
        return out;
    }
};

// The trusted roots of a PEM bundle, one certificate at a time.
std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> RootsFrom(const QString &aBundle)
{
    QFile file(aBundle);
    // An empty path is refused here too, so a server entry without a bundle fails before any
    // connection is made, even where TLS is only optional.
    if (aBundle.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw TMailError(QStringLiteral("The trusted certificates \"%1\" cannot be read").arg(aBundle));
    const QByteArray pem = file.readAll();
    static const QByteArray begin("-----BEGIN CERTIFICATE-----");
    static const QByteArray end("-----END CERTIFICATE-----");
    std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> roots;
    // The search resumes one byte after the current BEGIN, which is enough to find the next one. A
    // BEGIN without an END after it stops the loop, keeping the roots read so far.
    for (qsizetype from = pem.indexOf(begin); from >= 0; from = pem.indexOf(begin, from + 1)) {
        const qsizetype to = pem.indexOf(end, from);
        if (to < 0)
            break;
        // The END marker itself belongs to the block: with BEGIN at 100 and the 25-byte END marker
        // at 1300, the length is 1300 + 25 - 100 = 1225.
        const QByteArray one = pem.mid(from, to + end.size() - from);
        try {
            if (auto cert = vmime::security::cert::X509Certificate::import(
                    reinterpret_cast<const vmime::byte_t *>(one.constData()),
                    static_cast<size_t>(one.size())))
                roots.push_back(cert);
        } catch (const vmime::exception &) {
            // An unreadable entry of the bundle is no root.
        }
    }
    // Single bad entries are skipped, but a bundle that yields no root at all is an error of its
    // own, reported here rather than later as a failed certificate check.
    if (roots.empty())
        throw TMailError(QStringLiteral("No trusted certificates in \"%1\"").arg(aBundle));
    return roots;
}

// An empty map leaves the port as it is. Only the choice of the TLS mode sees the mapped port; the
// connection still goes to the port of the server entry.
int RulePort(const std::function<int(int)> &aMap, int aPort)
{
    return aMap ? aMap(aPort) : aPort;
}

// One vmime session and service with the common settings of both clients.
struct TServiceSetup
{
    vmime::shared_ptr<vmime::net::session> Session;
    // Start of the property names for this protocol, with the closing dot, e.g. "transport.smtps."
    // or "store.pop3.". vmime looks properties up under the protocol's own name, so the callers
    // must add their options under this prefix.
    std::string Prefix;
};

TServiceSetup MakeSession(const std::string &aProtocol, const TMailServer &aServer, TMailSecurity aSecurity)
{
    TServiceSetup s;
    s.Session = vmime::net::session::create();
    auto tls = vmime::make_shared<vmime::net::tls::TLSProperties>();
    tls->setCipherSuite(TlsPriorities);
    s.Session->setTLSProperties(tls);
    s.Prefix = (aProtocol == "smtp" || aProtocol == "smtps" ? "transport." : "store.") + aProtocol + ".";
    vmime::propertySet &p = s.Session->getProperties();
    p[s.Prefix + "server.address"] = Utf8(aServer.Host);
    p[s.Prefix + "server.port"] = aServer.Port;
    // This property means the upgrade of a plain connection (STARTTLS, or STLS in POP3). It is off
    // for Implicit, where the "smtps" or "pop3s" protocol speaks TLS from the first byte. With
    // StartTlsIfOffered it is on but not required, so a server that does not offer the upgrade is
    // used without TLS.
    p[s.Prefix + "connection.tls"] = aSecurity != TMailSecurity::Implicit;
    p[s.Prefix + "connection.tls.required"] = aSecurity == TMailSecurity::StartTlsRequired;
    p[s.Prefix + "auth.username"] = Utf8(aServer.User);
    p[s.Prefix + "auth.password"] = Utf8(aServer.Password);
    return s;
}

// Must run before connect(), which uses both the verifier and the timeout handlers. Raises
// TMailError when the bundle gives no roots.
template <class TService>
void SetUpService(const vmime::shared_ptr<TService> &aService, const TMailServer &aServer,
                  const std::function<void()> &aKeepAlive)
{
    auto verifier = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
    verifier->setX509RootCAs(RootsFrom(aServer.CABundle));
    aService->setCertificateVerifier(verifier);
    aService->setTimeoutHandlerFactory(vmime::make_shared<TKeepAliveTimeoutFactory>(aKeepAlive));
}

// The envelope takes the bare address only, so a display name is dropped: "Name <a@b>" gives "a"
// and "b". BareAddressOf has already refused an entry without text on both sides of the "@".
vmime::mailbox EnvelopeMailbox(const QString &aEntry)
{
    const QString address = BareAddressOf(aEntry);
    const qsizetype at = address.indexOf(u'@');
    return vmime::mailbox(vmime::emailAddress(Utf8(address.left(at)), Utf8(address.mid(at + 1))));
}

} // namespace

// With a SmtpRulePort that maps 2587 to 587, a server on port 2587 is still reached there but must
// offer STARTTLS, as on 587.
TMailSecurity SmtpSecurityForPort(int aPort)
{
    switch (RulePort(MailSeam().SmtpRulePort, aPort)) {
    case 587:
        return TMailSecurity::StartTlsRequired;
    case 465:
        return TMailSecurity::Implicit;
    default:
        return TMailSecurity::StartTlsIfOffered;
    }
}

TMailSecurity Pop3SecurityForPort(int aPort)
{
    return RulePort(MailSeam().Pop3RulePort, aPort) == 995 ? TMailSecurity::Implicit
                                                           : TMailSecurity::StartTlsIfOffered;
}

// Created on the first call and handed out by reference, so a change counts for every later
// Connect in the process; a connection already open keeps its mode.
TMailSeam &MailSeam()
{
    static TMailSeam seam;
    return seam;
}

// ---------------------------------------------------------------------------------------------
// SMTP

struct TSmtpClient::TPrivate
{
    // Kept apart from the connection: Disconnect leaves it alone, so the same client can connect
    // again with the same callback.
    std::function<void()> KeepAlive;
    vmime::shared_ptr<vmime::net::session> Session;
    vmime::shared_ptr<vmime::net::transport> Transport;
};

TSmtpClient::TSmtpClient(std::function<void()> aKeepAlive) : d(std::make_unique<TPrivate>())
{
    d->KeepAlive = std::move(aKeepAlive);
}

TSmtpClient::~TSmtpClient()
{
    Disconnect();
}

void TSmtpClient::Connect(const TMailServer &aServer)
{
    // An old connection is closed first. If the new one then fails, the client is left
    // disconnected, because the members are set only after connect() has succeeded.
    Disconnect();
    const TMailSecurity security = SmtpSecurityForPort(aServer.Port);
    const std::string protocol = security == TMailSecurity::Implicit ? "smtps" : "smtp";
    try {
        TServiceSetup s = MakeSession(protocol, aServer, security);
        vmime::propertySet &p = s.Session->getProperties();
        p[s.Prefix + "options.need-authentication"] = aServer.Authenticate;
        p[s.Prefix + "options.sasl"] = true;
        p[s.Prefix + "options.sasl.fallback"] = false;
        p[s.Prefix + "options.pipelining"] = false;
        vmime::shared_ptr<vmime::security::authenticator> auth;
        // Without authentication the authenticator stays null, matching the "need-authentication"
        // option above.
        if (aServer.Authenticate)
            auth = vmime::make_shared<TLoginAuthenticator>();
        auto transport = s.Session->getTransport(protocol, auth);
        SetUpService(transport, aServer, d->KeepAlive);
        transport->connect();
        d->Session = s.Session;
        d->Transport = transport;
    } catch (const TMailError &) {
        throw;
    } catch (const std::exception &e) {
        throw TMailError(Message(e));
    }
}

bool TSmtpClient::Connected() const
{
    return d->Transport && d->Transport->isConnected();
}

bool TSmtpClient::Secured() const
{
    return Connected() && d->Transport->isSecuredConnection();
}

void TSmtpClient::Send(const TOutgoingMail &aMail)
{
    if (!Connected())
        throw TMailError(QStringLiteral("Not connected to the mail server"));
    // Built before anything goes to the server, so an unreadable To, Cc or From address stops the
    // send with nothing transmitted.
    const QByteArray text = BuildMail(aMail);
    // Declared outside the try block so that the handler below can still read it.
    TDataSent dataSent;
    try {
        const vmime::mailbox from = EnvelopeMailbox(aMail.From);
        vmime::mailboxList recipients;
        // Bcc recipients appear here and nowhere else, as BuildMail leaves them out of the
        // headers.
        for (const QStringList *list : {&aMail.To, &aMail.Cc, &aMail.Bcc})
            for (const QString &entry : *list)
                recipients.appendMailbox(vmime::make_shared<vmime::mailbox>(EnvelopeMailbox(entry)));
        if (recipients.isEmpty())
            throw TMailError(QStringLiteral("The message has no recipient"));
        vmime::utility::inputStreamStringAdapter is(text.toStdString());
        d->Transport->send(from, recipients, is, static_cast<size_t>(text.size()), &dataSent);
    } catch (const TMailError &) {
        throw;
    } catch (const std::exception &e) {
        // Once the data is handed over, a failure no longer proves that the mail was not
        // delivered, and sending again could deliver it twice. The separate exception type lets
        // the caller tell this case apart.
        if (dataSent.Done)
            throw TMailMaybeSent(
                QStringLiteral("the message went to the server but its answer never came: %1")
                    .arg(Message(e)));
        throw TMailError(Message(e));
    }
}

// May be called at any time, also twice or before Connect. Errors from the server are swallowed,
// which the destructor depends on: an exception leaving it would end the program.
void TSmtpClient::Disconnect()
{
    if (d->Transport) {
        try {
            if (d->Transport->isConnected())
                d->Transport->disconnect();
        } catch (const std::exception &) {
            // A connection the server already dropped is gone either way.
        }
    }
    d->Transport.reset();
    d->Session.reset();
}

// ---------------------------------------------------------------------------------------------
// POP3

struct TPop3Client::TPrivate
{
    std::function<void()> KeepAlive;
    vmime::shared_ptr<vmime::net::session> Session;
    vmime::shared_ptr<vmime::net::store> Store;
    vmime::shared_ptr<vmime::net::folder> Inbox;

    // Common entry of the calls that take a message number. Numbers run from 1 to the message
    // count, so with 3 messages 0 and 4 are refused. aAttributes names what to fetch at once; 0
    // fetches nothing and gives just the handle.
    vmime::shared_ptr<vmime::net::message> MessageAt(int aNumber, int aAttributes)
    {
        if (!Inbox)
            throw TMailError(QStringLiteral("Not connected to the mail server"));
        if (aNumber < 1 || aNumber > static_cast<int>(Inbox->getMessageCount()))
            throw TMailError(QStringLiteral("There is no message %1 on the server").arg(aNumber));
        auto message = Inbox->getMessage(static_cast<size_t>(aNumber));
        if (aAttributes)
            Inbox->fetchMessage(message, vmime::net::fetchAttributes(aAttributes));
        return message;
    }
};

TPop3Client::TPop3Client(std::function<void()> aKeepAlive) : d(std::make_unique<TPrivate>())
{
    d->KeepAlive = std::move(aKeepAlive);
}

TPop3Client::~TPop3Client()
{
    // Without Disconnect the connection is dropped, not closed: nothing marked is removed.
    d->Inbox.reset();
    d->Store.reset();
}

void TPop3Client::Connect(const TMailServer &aServer)
{
    // On a client that is still connected this also carries out the deletions marked in the old
    // session.
    Disconnect();
    const TMailSecurity security = Pop3SecurityForPort(aServer.Port);
    const std::string protocol = security == TMailSecurity::Implicit ? "pop3s" : "pop3";
    try {
        TServiceSetup s = MakeSession(protocol, aServer, security);
        vmime::propertySet &p = s.Session->getProperties();
        // With SASL and APOP both off, the login is the plain USER and PASS exchange.
        p[s.Prefix + "options.sasl"] = false;
        p[s.Prefix + "options.apop"] = false;
        auto store =
            s.Session->getStore(protocol, vmime::make_shared<vmime::security::defaultAuthenticator>());
        SetUpService(store, aServer, d->KeepAlive);
        store->connect();
        auto inbox = store->getDefaultFolder();
        // Read-write mode is needed for MarkDeleted; vmime refuses deletions in a folder opened
        // read-only.
        inbox->open(vmime::net::folder::MODE_READ_WRITE);
        d->Session = s.Session;
        d->Store = store;
        d->Inbox = inbox;
    } catch (const TMailError &) {
        throw;
    } catch (const std::exception &e) {
        throw TMailError(Message(e));
    }
}

bool TPop3Client::Connected() const
{
    return d->Store && d->Store->isConnected();
}

bool TPop3Client::Secured() const
{
    return Connected() && d->Store->isSecuredConnection();
}

int TPop3Client::MessageCount()
{
    if (!d->Inbox)
        throw TMailError(QStringLiteral("Not connected to the mail server"));
    try {
        return static_cast<int>(d->Inbox->getMessageCount());
    } catch (const std::exception &e) {
        throw TMailError(Message(e));
    }
}

TMailHeaderInfo TPop3Client::Header(int aNumber)
{
    try {
        // Fetches the header, identifier and size in one go, without retrieving the whole message.
        auto message =
            d->MessageAt(aNumber, vmime::net::fetchAttributes::FULL_HEADER |
                                      vmime::net::fetchAttributes::UID | vmime::net::fetchAttributes::SIZE);
        TMailHeaderInfo info;
        info.Number = aNumber;
        info.Uid = QString::fromStdString(message->getUID());
        info.Size = static_cast<qint64>(message->getSize());
        const std::string header = message->getHeader()->generate();
        // The added line break forms the empty line that ends a header block, so ReadMail parses
        // the fields and finds an empty body.
        info.Header = ReadMail(QByteArray(header.data(), static_cast<qsizetype>(header.size())) + "\r\n");
        return info;
    } catch (const TMailError &) {
        throw;
    } catch (const std::exception &e) {
        throw TMailError(Message(e));
    }
}

QString TPop3Client::Uid(int aNumber)
{
    try {
        return QString::fromStdString(d->MessageAt(aNumber, vmime::net::fetchAttributes::UID)->getUID());
    } catch (const TMailError &) {
        throw;
    } catch (const std::exception &e) {
        throw TMailError(Message(e));
    }
}

QByteArray TPop3Client::Retrieve(int aNumber)
{
    try {
        // No attributes are needed, since extract reads the whole message from the server itself,
        // undecoded; ReadMail can parse the result.
        auto message = d->MessageAt(aNumber, 0);
        std::string data;
        vmime::utility::outputStreamStringAdapter out(data);
        message->extract(out);
        return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
    } catch (const TMailError &) {
        throw;
    } catch (const std::exception &e) {
        throw TMailError(Message(e));
    }
}

void TPop3Client::MarkDeleted(int aNumber)
{
    try {
        // Called for its checks alone: it raises TMailError when not connected or when the number
        // is out of range.
        d->MessageAt(aNumber, 0);
        d->Inbox->deleteMessages(vmime::net::messageSet::byNumber(static_cast<size_t>(aNumber)));
    } catch (const TMailError &) {
        throw;
    } catch (const std::exception &e) {
        throw TMailError(Message(e));
    }
}

// The folder must be closed before the store disconnects, as the marks have to be settled while
// the session lives. An error in either step still leads to the resets below, so the client ends
// up disconnected.
void TPop3Client::Disconnect()
{
    try {
        // Closing with expunge keeps the marks (without it the folder resets them); the QUIT of the
        // disconnection makes the server remove the messages.
        if (d->Inbox && d->Inbox->isOpen())
            d->Inbox->close(true);
        if (d->Store && d->Store->isConnected())
            d->Store->disconnect();
    } catch (const std::exception &) {
        // A connection the server already dropped is gone either way.
    }
    d->Inbox.reset();
    d->Store.reset();
    d->Session.reset();
}
