// The mail peers test.sh starts on loopback (tests/support/mail_peers.sh), from the
// HALDEN_TEST_SMTP_* and HALDEN_TEST_POP3_* variables, and what the tests read back from them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

struct TMailPeers
{
    QString SmtpHost;
    int SmtpPlainPort = 0, SmtpStartTlsPort = 0, SmtpTlsPort = 0;
    QString User, Password;
    QString SmtpMaildir;
    QString Pop3Host;
    int Pop3Port = 0, Pop3sPort = 0;
    QString Pop3Maildir;
    QString CA, OtherCA;

    bool Available() const { return SmtpPlainPort > 0 && Pop3Port > 0; }

    static TMailPeers FromEnvironment()
    {
        TMailPeers p;
        p.SmtpHost = qEnvironmentVariable("HALDEN_TEST_SMTP_HOST");
        p.SmtpPlainPort = qEnvironmentVariableIntValue("HALDEN_TEST_SMTP_PLAIN_PORT");
        p.SmtpStartTlsPort = qEnvironmentVariableIntValue("HALDEN_TEST_SMTP_STARTTLS_PORT");
        p.SmtpTlsPort = qEnvironmentVariableIntValue("HALDEN_TEST_SMTP_TLS_PORT");
        p.User = qEnvironmentVariable("HALDEN_TEST_SMTP_USER");
        p.Password = qEnvironmentVariable("HALDEN_TEST_SMTP_PASSWORD");
        p.SmtpMaildir = qEnvironmentVariable("HALDEN_TEST_SMTP_MAILDIR");
        p.Pop3Host = qEnvironmentVariable("HALDEN_TEST_POP3_HOST");
        p.Pop3Port = qEnvironmentVariableIntValue("HALDEN_TEST_POP3_PORT");
        p.Pop3sPort = qEnvironmentVariableIntValue("HALDEN_TEST_POP3S_PORT");
        p.Pop3Maildir = qEnvironmentVariable("HALDEN_TEST_POP3_MAILDIR");
        p.CA = qEnvironmentVariable("HALDEN_TEST_MAIL_CA");
        p.OtherCA = qEnvironmentVariable("HALDEN_TEST_MAIL_OTHER_CA");
        return p;
    }

    // The messages the SMTP peer delivered whose text holds aToken, oldest first.
    QList<QByteArray> Delivered(const QByteArray &aToken) const
    {
        QList<QByteArray> out;
        for (const char *sub : {"new", "cur"}) {
            QDir dir(SmtpMaildir + u'/' + QString::fromLatin1(sub));
            for (const QFileInfo &f : dir.entryInfoList(QDir::Files, QDir::Time | QDir::Reversed)) {
                QFile file(f.absoluteFilePath());
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray text = file.readAll();
                    if (text.contains(aToken))
                        out << text;
                }
            }
        }
        return out;
    }

    // The header block of a delivered message.
    static QByteArray HeadOf(const QByteArray &aMessage)
    {
        const qsizetype crlf = aMessage.indexOf("\r\n\r\n");
        return aMessage.left(crlf >= 0 ? crlf : aMessage.indexOf("\n\n"));
    }

    // Empties the POP3 mailbox and drops the messages in, in order. Every filling takes names of its
    // own: the server keeps the UID of a name it has seen, which would put a reused name out of order.
    void FillMailbox(const QList<QByteArray> &aMessages) const
    {
        for (const char *sub : {"new", "cur", "tmp"}) {
            QDir dir(Pop3Maildir + u'/' + QString::fromLatin1(sub));
            for (const QString &f : dir.entryList(QDir::Files))
                dir.remove(f);
        }
        int n = 0;
        const QString filling = QUuid::createUuid().toString(QUuid::Id128).left(12);
        for (const QByteArray &m : aMessages) {
            // Maildir names sort by their time part, so the mailbox order is the list's.
            const QString name = QStringLiteral("%1/new/%2.M%3R%4.halden")
                                     .arg(Pop3Maildir)
                                     .arg(1700000000 + n)
                                     .arg(n)
                                     .arg(filling);
            QFile file(name);
            if (file.open(QIODevice::WriteOnly))
                file.write(m);
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
            ++n;
        }
    }

    // How many messages the POP3 mailbox still holds.
    int MailboxCount() const
    {
        int n = 0;
        for (const char *sub : {"new", "cur"})
            n += int(QDir(Pop3Maildir + u'/' + QString::fromLatin1(sub)).entryList(QDir::Files).size());
        return n;
    }
};

// Skips naming the peers when they are not there; under CI a missing peer fails.
#define SKIP_WITHOUT_MAIL_PEERS(peers)                                                                       \
    do {                                                                                                     \
        if (!(peers).Available()) {                                                                          \
            const QByteArray ci = qgetenv("CI").toLower();                                                   \
            if (ci == "1" || ci == "true" || ci == "yes")                                                    \
                FAIL() << "The mail peers are not running (HALDEN_TEST_SMTP_*, HALDEN_TEST_POP3_*)";         \
            GTEST_SKIP() << "No mail peers: python3-aiosmtpd and Dovecot, started by ./test.sh "             \
                            "(HALDEN_TEST_SMTP_*, HALDEN_TEST_POP3_* unset)";                                \
        }                                                                                                    \
    } while (0)
