// SMTP and POP3 clients on vmime, with TLS by the port rule, the server certificate checked against
// the roots of a CA bundle and the host name, TLS 1.2 and later only, and log-in by SASL LOGIN.
// While a client waits on the network it calls the caller's keep-alive (the window stays live).
#pragma once

#include "platform/mail/MailMessage.h"
#include "platform/rtl/Exception.h"

#include <QString>
#include <functional>
#include <memory>

// A failure of a mail client: connection, TLS, certificate, log-in or a refusal by the server.
class TMailError : public Exception
{
  public:
    using Exception::Exception;
};

// A send that failed after the whole message went out: the server may have taken it, so it must not
// be sent again without the user's word.
class TMailMaybeSent : public TMailError
{
  public:
    using TMailError::TMailError;
};

enum class TMailSecurity {
    StartTlsIfOffered, // STARTTLS/STLS when the server offers it, else plain
    StartTlsRequired,  // STARTTLS or fail
    Implicit           // TLS from the first byte
};

// The rule: SMTP 587 requires STARTTLS, 465 and POP3 995 are implicit TLS; every other port takes
// STARTTLS/STLS whenever the server offers it.
TMailSecurity SmtpSecurityForPort(int aPort);
TMailSecurity Pop3SecurityForPort(int aPort);

// Test-only: maps the port a test server listens on to the port whose rule applies to it. Unset,
// every port is its own.
struct TMailSeam
{
    std::function<int(int aPort)> SmtpRulePort;
    std::function<int(int aPort)> Pop3RulePort;
};
TMailSeam &MailSeam();

struct TMailServer
{
    QString Host;
    int Port = 0;
    bool Authenticate = true; // log in with User and Password (SASL LOGIN)
    QString User;
    QString Password;
    QString CABundle; // PEM file of the trusted roots
};

class TSmtpClient
{
  public:
    explicit TSmtpClient(std::function<void()> aKeepAlive = nullptr);
    ~TSmtpClient();
    TSmtpClient(const TSmtpClient &) = delete;
    TSmtpClient &operator=(const TSmtpClient &) = delete;

    // Connects, takes TLS by the rule and logs in; raises TMailError.
    void Connect(const TMailServer &aServer);
    bool Connected() const;
    // Whether the connection runs over TLS.
    bool Secured() const;
    // Sends one message: the headers' To and Cc, the envelope To, Cc and Bcc; raises TMailError
    // (a refused sender or recipient, a lost connection), TMailMaybeSent when the failure came once
    // the message's data had gone out.
    void Send(const TOutgoingMail &aMail);
    void Disconnect();

  private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};

// One waiting message as the list shows it.
struct TMailHeaderInfo
{
    int Number = 0;
    QString Uid;
    qint64 Size = 0;
    TReceivedMail Header; // the header fields only
};

class TPop3Client
{
  public:
    explicit TPop3Client(std::function<void()> aKeepAlive = nullptr);
    ~TPop3Client();
    TPop3Client(const TPop3Client &) = delete;
    TPop3Client &operator=(const TPop3Client &) = delete;

    void Connect(const TMailServer &aServer);
    bool Connected() const;
    bool Secured() const;
    int MessageCount();
    // Number is 1-based, in mailbox order.
    TMailHeaderInfo Header(int aNumber);
    QString Uid(int aNumber);
    QByteArray Retrieve(int aNumber);
    // Marked now, removed by the server when the connection is closed by Disconnect.
    void MarkDeleted(int aNumber);
    void Disconnect();

  private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};
