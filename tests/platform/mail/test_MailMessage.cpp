// Address lists as typed, split and sent: quoted display names with quoted pairs and commas stay
// one entry, and the names in the written headers read back, by Python's e-mail parser, as typed.
// An entry hiding a control character or a second address is refused; the written text holds no
// control character but its line ends.
#include "platform/mail/MailMessage.h"
#include "platform/mail/MailTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// One list as typed and the entries expected from it; Entries keep their quotes and escapes,
// because splitting does not decode them.
struct TSplitCase
{
    const char *Name;
    QString List;
    QStringList Entries;
};

const TSplitCase SplitCases[] = {
    {"plain", "a@x.example; b@y.example, c@z.example", {"a@x.example", "b@y.example", "c@z.example"}},
    {"comma inside quotes",
     "\"Smith, Jones\" <s@x.example>, b@y.example",
     {"\"Smith, Jones\" <s@x.example>", "b@y.example"}},
    {"escaped quote then comma",
     "\"O\\\"Brien, Pat\" <pat@x.example>, b@y.example",
     {"\"O\\\"Brien, Pat\" <pat@x.example>", "b@y.example"}},
    {"escaped backslash closes",
     "\"Back\\\\\" <b@x.example>, c@y.example",
     {"\"Back\\\\\" <b@x.example>", "c@y.example"}},
    {"semicolon inside quotes", "\"A; B\" <ab@x.example>", {"\"A; B\" <ab@x.example>"}},
    {"empty entries dropped", " a@x.example ,, ;", {"a@x.example"}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of a dump of the object's bytes.
void PrintTo(const TSplitCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class SplitAddressListTest : public ::testing::TestWithParam<TSplitCase>
{
};

TEST_P(SplitAddressListTest, EntriesAreSplitOutsideQuotesAndAngles)
{
    EXPECT_EQ(SplitAddressList(GetParam().List), GetParam().Entries);
}

INSTANTIATE_TEST_SUITE_P(Lists, SplitAddressListTest, ::testing::ValuesIn(SplitCases),
                         [](const ::testing::TestParamInfo<TSplitCase> &aInfo) {
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, so "comma inside quotes" becomes comma_inside_quotes. The
                             // names must also stay unique within the table.
                             return QString::fromLatin1(aInfo.param.Name).replace(u' ', u'_').toStdString();
                         });

// The display names and addresses of the To header, as Python's e-mail parser reads them.
QList<QStringList> PythonRecipients(const QByteArray &aMail)
{
    // The mail goes in on standard input and the recipients come back as JSON, so no temporary
    // file is needed and non-ASCII names survive the trip.
    QProcess p;
    p.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import email, email.policy, json, sys\n"
                        "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
                        "print(json.dumps([[a.display_name, a.addr_spec] for a in m['To'].addresses]))\n")});
    p.write(aMail);
    // The script reads until the end of its input; without this close it would wait for more until
    // the timeout below.
    p.closeWriteChannel();
    // waitForFinished is also false when python3 could not be started. ADD_FAILURE is used because
    // the ASSERT macros return without a value and cannot stand in a function that returns a list.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    // Each row is a pair of display name and address. Output that is not a JSON array gives no
    // rows, which then fails the caller's comparison.
    QList<QStringList> out;
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    for (const QJsonValue row : rows)
        out << QStringList{row.toArray().at(0).toString(), row.toArray().at(1).toString()};
    return out;
}

TEST(MailMessage, DisplayNamesAreWrittenAsTyped)
{
    TOutgoingMail mail;
    mail.From = QStringLiteral("sales@firm.example");
    // Without the C++ escapes the names are "O\"Brien, Pat", "Back\\slash", Plain Name and "Zoë
    // \"Z\"": a comma, an escaped quote, an escaped backslash, no quotes at all, and a letter
    // outside ASCII.
    mail.To = SplitAddressList(QStringLiteral("\"O\\\"Brien, Pat\" <pat@x.example>, \"Back\\\\slash\" "
                                              "<b@y.example>, Plain Name <c@z.example>, \"Zoë \\\"Z\\\"\" "
                                              "<z@z.example>"));
    mail.Subject = QStringLiteral("Names");
    mail.Body = QStringLiteral("x");
    // Four entries mean that the comma in the first name did not split it; the test stops here
    // otherwise, as mail.To[0] is read below.
    ASSERT_EQ(mail.To.size(), 4);
    const QByteArray text = BuildMail(mail);
    // Decoded names are compared, not header bytes, so BuildMail may choose how it quotes, encodes
    // and folds the header.
    EXPECT_EQ(PythonRecipients(text),
              (QList<QStringList>{{QStringLiteral("O\"Brien, Pat"), QStringLiteral("pat@x.example")},
                                  {QStringLiteral("Back\\slash"), QStringLiteral("b@y.example")},
                                  {QStringLiteral("Plain Name"), QStringLiteral("c@z.example")},
                                  {QStringLiteral("Zoë \"Z\""), QStringLiteral("z@z.example")}}))
        << text.left(600).toStdString();
    // The address is found behind a quoted name that itself holds an escaped quote and a comma.
    EXPECT_EQ(BareAddressOf(mail.To[0]), QStringLiteral("pat@x.example"));
}

// Entries that hide a second address or a control character are refused whole, never cleaned into
// another address; the rest give their one bare address.
TEST(MailMessage, AnEntryWithAControlCharacterOrASecondAddressIsRefused)
{
    // The last four cases mark the limits of the rule: brackets inside a quoted name are no second
    // address, and a blank or line break at the very ends of the field is trimmed, while the same
    // line break between two parts is refused.
    const struct
    {
        const char *Name;
        QString Entry;
        QString Address; // empty: refused
    } cases[] = {
        {"line break and RCPT", QStringLiteral("<a@example.com>\r\nRCPT TO:<evil@example.com>"), QString()},
        {"blank and RCPT", QStringLiteral("<a@example.com> RCPT TO:<evil@example.com>"), QString()},
        {"line break and Bcc", QStringLiteral("a@example.com\r\nBcc: evil@example.com"), QString()},
        {"lone LF in name", QStringLiteral("Pat\nRCPT TO: <a@example.com>"), QString()},
        {"NUL in address", QStringLiteral("a@exa") + QChar(0) + QStringLiteral("mple.com"), QString()},
        {"tab in name", QStringLiteral("Pat\tSmith <a@example.com>"), QString()},
        {"text after the brackets", QStringLiteral("Pat <a@example.com> evil@example.com"), QString()},
        {"bracket before", QStringLiteral("evil@example.com> <a@example.com>"), QString()},
        {"unclosed bracket", QStringLiteral("Pat <a@example.com"), QString()},
        {"plain", QStringLiteral("a@example.com"), QStringLiteral("a@example.com")},
        {"named", QStringLiteral("Pat Smith <a@example.com>"), QStringLiteral("a@example.com")},
        {"brackets quoted in the name", QStringLiteral("\"Pat <x@y.example>\" <a@example.com>"),
         QStringLiteral("a@example.com")},
        {"line break at the end of the field", QStringLiteral(" a@example.com\r\n"),
         QStringLiteral("a@example.com")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty Address marks an entry that must be refused by BareAddressOf itself and by
        // BuildMail in either address field.
        if (c.Address.isEmpty()) {
            EXPECT_THROW(BareAddressOf(c.Entry), TMailError);
            TOutgoingMail mail;
            mail.From = QStringLiteral("sales@firm.example");
            mail.To = {c.Entry};
            EXPECT_THROW(BuildMail(mail), TMailError);
            // The recipient is now a good one, so only the sender can cause the second refusal.
            mail.To = {QStringLiteral("b@example.com")};
            mail.From = c.Entry;
            EXPECT_THROW(BuildMail(mail), TMailError);
        } else {
            EXPECT_EQ(BareAddressOf(c.Entry), c.Address);
        }
    }
}

// The message text holds no control character but its CR LF line ends: a lone CR or LF, a NUL or a
// line of one dot in the body never stands in it as typed.
TEST(MailMessage, TheWrittenMessageHoldsNoControlCharacterButItsLineEnds)
{
    TOutgoingMail mail;
    mail.From = QStringLiteral("sales@firm.example");
    mail.To = {QStringLiteral("b@example.com")};
    mail.Subject = QStringLiteral("Order\r\nBcc: evil@example.com\x01");
    // The body mixes a lone CR, a lone LF, a NUL, a bell and a proper CR LF, with a line of one
    // dot between each kind of line break.
    mail.Body = QStringLiteral("one\r.\rRCPT TO:<evil@example.com>\nlone\n.\nnul") + QChar(0) +
                QStringLiteral("bell\x07\r\n.\r\nend");
    mail.Attachments = {{QStringLiteral("a\r\nb.pdf"), QByteArray("\r\n.\r\n")}};
    const QByteArray text = BuildMail(mail);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast a byte from 0x80 up would be negative and
        // count as smaller than 0x20. A tab fails this check too, so the written text may not fold
        // its headers with tabs.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r')
            EXPECT_EQ(text.mid(i, 2), QByteArray("\r\n")) << "a lone CR at " << i;
        else if (c == '\n')
            EXPECT_EQ(text.mid(i - 1, 2), QByteArray("\r\n")) << "a lone LF at " << i;
        else
            EXPECT_FALSE(c < 0x20 || c == 0x7f) << "control character " << int(c) << " at " << i;
    }
    // In SMTP a line of one dot ends the message, so such a line in the body would cut it short
    // and have the rest read as commands.
    EXPECT_FALSE(text.contains("\r\n.\r\n")) << text.toStdString();
    const TReceivedMail back = ReadMail(text);
    // The line break in the subject becomes one blank and the 0x01 is dropped, so the Bcc text
    // stays inside the subject.
    EXPECT_EQ(back.Subject, QStringLiteral("Order Bcc: evil@example.com"));
    ASSERT_FALSE(back.Parts.isEmpty());
    // The lone LF typed before "lone" reads back as CR LF: line breaks are normalised, not
    // removed.
    EXPECT_TRUE(back.Parts[0].Text.contains(QStringLiteral("RCPT TO:<evil@example.com>\r\nlone")));
}

} // namespace
