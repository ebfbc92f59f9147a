// Mail messages on vmime: an outgoing message built as MIME text, and a received one read back into
// its headers and its leaf parts (texts and attachments) in the order they stand.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TMailAttachment
{
    QString Name; // the file name without folder
    QByteArray Data;
};

struct TOutgoingMail
{
    QString From;
    QStringList To, Cc, Bcc; // addresses, "Name <a@b>" or "a@b"
    QString Subject;
    QString Body; // plain text
    QList<TMailAttachment> Attachments;
    QString MessageId; // "left@right" without brackets; empty: a new one
};

// One leaf part of a received message.
struct TMailPart
{
    bool IsAttachment = false;
    QString ContentType; // "text/plain", "image/png", ... in lower case
    QString Text;        // a text part's text, decoded to Unicode
    QString FileName;    // an attachment's name as the message gives it (may be empty or hostile)
    QByteArray Data;     // an attachment's decoded bytes
};

struct TReceivedMail
{
    QString MessageId;
    QString Subject;
    QString From;            // the sender's bare address
    QStringList To, Cc, Bcc; // bare addresses
    QDateTime Date;          // invalid when the message has none
    bool Multipart = false;
    QString Body; // the decoded body of a message that has no parts
    QList<TMailPart> Parts;
};

// A list of addresses as typed ("a@b, Name <c@d>; e@f"), split on commas and semicolons outside
// quotes and angle brackets, blanks trimmed, empty entries dropped.
QStringList SplitAddressList(const QString &aList);

// The bare address of one entry ("Name <a@b>" -> "a@b"); raises TMailError when it holds none.
QString BareAddressOf(const QString &aEntry);

// The message as sent: MIME text with RFC 2047 headers in UTF-8; Bcc is left out of the headers
// (it belongs in the envelope only). Line breaks in the subject and addresses become blanks.
// Raises TMailError for an address that cannot be read.
QByteArray BuildMail(const TOutgoingMail &aMail);

// A new Message-ID, "left@right" without brackets.
QString NewMessageId();

// Reads a message (or only its header block); never raises: a broken message gives what could be read.
TReceivedMail ReadMail(const QByteArray &aRaw);
