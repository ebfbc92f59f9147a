#include "platform/mail/MailMessage.h"

#include "platform/mail/MailTransport.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <vmime/bodyPartAttachment.hpp>
#include <vmime/vmime.hpp>

namespace {

std::string Utf8(const QString &aText)
{
    return aText.toUtf8().toStdString();
}

QString FromUtf8(const std::string &aText)
{
    return QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size()));
}

// A header value on one line: a line break must never start a header of its own, and no other
// control character (a NUL ends the header for many readers) goes into one.
QString OneLine(const QString &aText)
{
    QString out = aText;
    out.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
    out.remove(QRegularExpression(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]")));
    return out;
}

// Every line break as CR LF: a lone CR or LF would reach the SMTP conversation as it stands, where
// "\n.\n" may end the data for one server and not another; the other control characters the
// text part's quoted-printable encoding writes as "=XX".
QString WithCrLfBreaks(const QString &aText)
{
    QString out = aText;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

QString Converted(const vmime::text &aText)
{
    return FromUtf8(aText.getConvertedText(vmime::charsets::UTF_8));
}

vmime::text Utf8Text(const QString &aText)
{
    return vmime::text(vmime::word(Utf8(aText), vmime::charset(vmime::charsets::UTF_8)));
}

// The text of a display name: its quoted parts without their quotes, and inside them a backslash
// and the character after it standing for that character (a quoted pair, RFC 5322 3.2.4).
QString DisplayNameText(const QString &aName)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < aName.size(); ++i) {
        const QChar c = aName[i];
        if (quoted && c == u'\\' && i + 1 < aName.size())
            out += aName[++i];
        else if (c == u'"')
            quoted = !quoted;
        else
            out += c;
    }
    return out.trimmed();
}

// Where the unquoted "<" of "Name <a@b>" stands, -1 when there is none; -2 when an angle bracket
// stands anywhere else outside quotes (an entry naming more than one address).
qsizetype AddressBracket(const QString &aEntry)
{
    qsizetype lt = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < aEntry.size(); ++i) {
        const QChar c = aEntry[i];
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<' && lt < 0)
            lt = i;
        else if (!quoted && (c == u'<' || c == u'>') && (lt < 0 || i != aEntry.size() - 1))
            return -2;
    }
    if (lt >= 0 && !aEntry.endsWith(u'>'))
        return -2;
    return lt;
}

// The name and bare address of "Name <a@b>", "\"Name\" <a@b>" or "a@b". An entry is refused, never
// cleaned: a line break or other control character in it, or a second address around it, would
// otherwise become a recipient of its own in the SMTP envelope.
std::pair<QString, QString> NameAndAddress(const QString &aEntry)
{
    const QString entry = aEntry.trimmed();
    const auto refused = [&entry] {
        return TMailError(QStringLiteral("\"%1\" is not an e-mail address").arg(OneLine(entry)));
    };
    if (entry.contains(QRegularExpression(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]"))))
        throw refused();
    QString name, address = entry;
    const qsizetype lt = AddressBracket(entry);
    if (lt == -2)
        throw refused();
    if (lt >= 0) {
        address = entry.mid(lt + 1, entry.size() - lt - 2).trimmed();
        name = DisplayNameText(entry.left(lt));
    }
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || at == address.size() - 1 ||
        address.contains(QRegularExpression(QStringLiteral("[\\s<>,;\"]"))))
        throw refused();
    return {name, address};
}

vmime::mailbox Mailbox(const QString &aEntry)
{
    const auto [name, address] = NameAndAddress(aEntry);
    const qsizetype at = address.indexOf(u'@');
    vmime::emailAddress email(Utf8(address.left(at)), Utf8(address.mid(at + 1)));
    return name.isEmpty() ? vmime::mailbox(email) : vmime::mailbox(Utf8Text(name), email);
}

QString BareAddress(const vmime::mailbox &aMailbox)
{
    return FromUtf8(aMailbox.getEmail().toString());
}

QStringList Addresses(const vmime::shared_ptr<const vmime::header> &aHeader, const char *aField)
{
    QStringList out;
    const auto field = aHeader->findField(aField);
    if (!field)
        return out;
    if (const auto list = vmime::dynamicCast<const vmime::addressList>(field->getValue())) {
        const auto mailboxes = list->toMailboxList();
        for (size_t i = 0; i < mailboxes->getMailboxCount(); ++i)
            out << BareAddress(*mailboxes->getMailboxAt(i));
    } else if (const auto one = vmime::dynamicCast<const vmime::mailbox>(field->getValue())) {
        out << BareAddress(*one);
    }
    out.removeAll(QString());
    return out;
}

QByteArray Decoded(const vmime::shared_ptr<const vmime::contentHandler> &aContents)
{
    std::string data;
    vmime::utility::outputStreamStringAdapter out(data);
    aContents->extract(out);
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

QString TextOf(const vmime::shared_ptr<const vmime::body> &aBody)
{
    const QByteArray raw = Decoded(aBody->getContents());
    vmime::charset cs = aBody->getCharset();
    std::string converted;
    try {
        vmime::charset::convert(raw.toStdString(), converted, cs, vmime::charset(vmime::charsets::UTF_8));
    } catch (const vmime::exception &) {
        return QString::fromLatin1(raw);
    }
    return FromUtf8(converted);
}

QString ContentTypeOf(const vmime::shared_ptr<const vmime::header> &aHeader)
{
    const auto field = aHeader->findField(vmime::fields::CONTENT_TYPE);
    if (!field)
        return QStringLiteral("text/plain");
    if (const auto type = vmime::dynamicCast<const vmime::mediaType>(field->getValue()))
        return FromUtf8(type->generate()).toLower();
    return QStringLiteral("text/plain");
}

void CollectParts(const vmime::shared_ptr<const vmime::bodyPart> &aPart, QList<TMailPart> &aParts, int aDepth)
{
    const auto body = aPart->getBody();
    if (body->getPartCount() > 0) {
        // Deeper nesting than any mailer writes is left unread rather than followed.
        if (aDepth > 20)
            return;
        for (size_t i = 0; i < body->getPartCount(); ++i)
            CollectParts(body->getPartAt(i), aParts, aDepth + 1);
        return;
    }
    TMailPart part;
    part.ContentType = ContentTypeOf(aPart->getHeader());
    if (vmime::attachmentHelper::isBodyPartAnAttachment(aPart)) {
        part.IsAttachment = true;
        const vmime::bodyPartAttachment attachment(aPart);
        part.FileName = FromUtf8(attachment.getName().getConvertedText(vmime::charsets::UTF_8));
        part.Data = Decoded(body->getContents());
    } else {
        part.Text = TextOf(body);
    }
    aParts << part;
}

} // namespace

QString BareAddressOf(const QString &aEntry)
{
    return NameAndAddress(aEntry).second;
}

QStringList SplitAddressList(const QString &aList)
{
    QStringList out;
    QString current;
    bool quoted = false, escaped = false;
    int angle = 0;
    for (const QChar c : aList) {
        // Inside quotes a backslash takes the next character as it stands, a quote too.
        if (escaped)
            escaped = false;
        else if (quoted && c == u'\\')
            escaped = true;
        else if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            ++angle;
        else if (!quoted && c == u'>' && angle > 0)
            --angle;
        if (!quoted && angle == 0 && (c == u',' || c == u';')) {
            out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    out << current.trimmed();
    out.removeAll(QString());
    return out;
}

QByteArray BuildMail(const TOutgoingMail &aMail)
{
    try {
        vmime::messageBuilder builder;
        builder.setExpeditor(Mailbox(aMail.From));
        for (const QString &to : aMail.To)
            builder.getRecipients().appendAddress(vmime::make_shared<vmime::mailbox>(Mailbox(to)));
        for (const QString &cc : aMail.Cc)
            builder.getCopyRecipients().appendAddress(vmime::make_shared<vmime::mailbox>(Mailbox(cc)));
        builder.setSubject(Utf8Text(OneLine(aMail.Subject)));
        builder.getTextPart()->setCharset(vmime::charset(vmime::charsets::UTF_8));
        builder.getTextPart()->setText(
            vmime::make_shared<vmime::stringContentHandler>(Utf8(WithCrLfBreaks(aMail.Body))));
        for (const TMailAttachment &a : aMail.Attachments) {
            auto data = vmime::make_shared<vmime::stringContentHandler>(a.Data.toStdString());
            builder.appendAttachment(vmime::make_shared<vmime::defaultAttachment>(
                data, vmime::encoding(vmime::encodingTypes::BASE64),
                vmime::mediaType(vmime::mediaTypes::APPLICATION, vmime::mediaTypes::APPLICATION_OCTET_STREAM),
                vmime::text(), vmime::word(Utf8(OneLine(a.Name)), vmime::charset(vmime::charsets::UTF_8))));
        }
        const auto message = builder.construct();
        message->getHeader()->MessageId()->setValue(aMail.MessageId.isEmpty()
                                                        ? vmime::messageId::generateId()
                                                        : vmime::messageId(Utf8(OneLine(aMail.MessageId))));
        const std::string text = message->generate();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const vmime::exception &e) {
        throw TMailError(QString::fromUtf8(e.what()));
    }
}

QString NewMessageId()
{
    return FromUtf8(vmime::messageId::generateId().getId());
}

TReceivedMail ReadMail(const QByteArray &aRaw)
{
    TReceivedMail out;
    try {
        auto message = vmime::make_shared<vmime::message>();
        message->parse(aRaw.toStdString());
        const auto header = message->getHeader();
        if (const auto f = header->findField(vmime::fields::SUBJECT))
            if (const auto t = vmime::dynamicCast<const vmime::text>(f->getValue()))
                out.Subject = OneLine(Converted(*t)).trimmed();
        const QStringList from = Addresses(header, vmime::fields::FROM);
        out.From = from.value(0);
        out.To = Addresses(header, vmime::fields::TO);
        out.Cc = Addresses(header, vmime::fields::CC);
        out.Bcc = Addresses(header, vmime::fields::BCC);
        if (const auto f = header->findField(vmime::fields::MESSAGE_ID))
            if (const auto id = vmime::dynamicCast<const vmime::messageId>(f->getValue()))
                out.MessageId = FromUtf8(id->getId());
        if (const auto f = header->findField(vmime::fields::DATE))
            if (const auto d = vmime::dynamicCast<const vmime::datetime>(f->getValue())) {
                const QDate date(d->getYear(), d->getMonth(), d->getDay());
                const QTime time(d->getHour(), d->getMinute(), d->getSecond());
                if (date.isValid() && time.isValid())
                    out.Date = QDateTime(date, time, Qt::OffsetFromUTC, d->getZone() * 60).toLocalTime();
            }
        out.Multipart = message->getBody()->getPartCount() > 0;
        if (out.Multipart)
            CollectParts(message, out.Parts, 0);
        else if (vmime::attachmentHelper::isBodyPartAnAttachment(message))
            CollectParts(message, out.Parts, 0);
        else
            out.Body = TextOf(message->getBody());
    } catch (const std::exception &) {
        // A broken message gives what was read before the fault.
    }
    return out;
}
