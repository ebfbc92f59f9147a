// Header values of built and read messages: control characters never reach a header line.
#include "platform/mail/MailMessage.h"

#include <gtest/gtest.h>

namespace {

// The typed subject and attachment name, then what ReadMail must give for them; Name also serves
// as the test's name, so it holds letters only.
struct THeaderCase
{
    const char *Name;
    QString Subject, AttachmentName;
    QString ReadSubject, ReadName;
};

class MailHeaders : public ::testing::TestWithParam<THeaderCase>
{
};

// Each case is built, scanned byte by byte and read back, so a character must be gone from the
// written text and not merely hidden by the reader.
TEST_P(MailHeaders, ControlCharactersAreStrippedFromHeaders)
{
    const THeaderCase &c = GetParam();
    TOutgoingMail mail;
    mail.From = QStringLiteral("sales@firm.example");
    mail.To = {QStringLiteral("buyer@example.com")};
    mail.Subject = c.Subject;
    mail.Body = QStringLiteral("body");
    mail.Attachments.append({c.AttachmentName, QByteArray("data")});
    const QByteArray text = BuildMail(mail);
    // The first blank line ends the headers; a message without one would have no body to read.
    const qsizetype end = text.indexOf("\r\n\r\n");
    ASSERT_GT(end, 0);
    for (const char ch : text) {
        // The cast keeps UTF-8 bytes above 0x7F from turning negative and being taken for control
        // bytes.
        const auto u = static_cast<unsigned char>(ch);
        EXPECT_FALSE(u < 0x20 && u != '\r' && u != '\n' && u != '\t') << "control byte " << int(u);
    }
    const TReceivedMail read = ReadMail(text);
    EXPECT_EQ(read.Subject, c.ReadSubject);
    // The body is part 0 and the attachment part 1; the count is asserted before Parts[1] is used.
    ASSERT_EQ(read.Parts.size(), 2);
    EXPECT_EQ(read.Parts[1].FileName, c.ReadName);
}

// A NUL, an escape or a bell goes without a trace, so "Hello", NUL, "World" reads HelloWorld, but
// a CR LF leaves one blank. Only the escape byte itself is dropped: the "[31m" after it is
// ordinary text and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailHeaders,
    ::testing::Values(
        THeaderCase{"NulInSubject", QStringLiteral("Hello") + QChar(0) + QStringLiteral("World"),
                    QStringLiteral("a.pdf"), QStringLiteral("HelloWorld"), QStringLiteral("a.pdf")},
        THeaderCase{"EscapeAndBellInSubject", QStringLiteral("Grüße\x1b[31m\x07 red"),
                    QStringLiteral("a.pdf"), QStringLiteral("Grüße[31m red"), QStringLiteral("a.pdf")},
        THeaderCase{"NulInAttachmentName", QStringLiteral("Plain"),
                    QStringLiteral("in") + QChar(0) + QStringLiteral("voice.pdf"), QStringLiteral("Plain"),
                    QStringLiteral("invoice.pdf")},
        THeaderCase{"LineBreakInSubject", QStringLiteral("one\r\nBcc: evil@example.com"),
                    QStringLiteral("a.pdf"), QStringLiteral("one Bcc: evil@example.com"),
                    QStringLiteral("a.pdf")}),
    [](const ::testing::TestParamInfo<THeaderCase> &aInfo) { return std::string(aInfo.param.Name); });

TEST(MailHeadersRead, ANulInAReceivedSubjectIsDropped)
{
    // The NUL is hidden as =00 in an encoded word and appears only when the word is decoded, so
    // dropping control characters before decoding would miss it.
    const QByteArray raw("From: a@b.example\r\nSubject: =?UTF-8?Q?pay=00now?=\r\n\r\nbody\r\n");
    EXPECT_EQ(ReadMail(raw).Subject, QStringLiteral("paynow"));
}

} // namespace
