// Address lists as typed, split and sent: quoted display names with quoted pairs and commas stay
// one entry, and the names in the written headers read back, by Python's e-mail parser, as typed.
#include "platform/mail/MailMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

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
                             return QString::fromLatin1(aInfo.param.Name).replace(u' ', u'_').toStdString();
                         });

// The display names and addresses of the To header, as Python's e-mail parser reads them.
QList<QStringList> PythonRecipients(const QByteArray &aMail)
{
    QProcess p;
    p.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import email, email.policy, json, sys\n"
                        "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
                        "print(json.dumps([[a.display_name, a.addr_spec] for a in m['To'].addresses]))\n")});
    p.write(aMail);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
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
    mail.To = SplitAddressList(QStringLiteral("\"O\\\"Brien, Pat\" <pat@x.example>, \"Back\\\\slash\" "
                                              "<b@y.example>, Plain Name <c@z.example>, \"Zoë \\\"Z\\\"\" "
                                              "<z@z.example>"));
    mail.Subject = QStringLiteral("Names");
    mail.Body = QStringLiteral("x");
    ASSERT_EQ(mail.To.size(), 4);
    const QByteArray text = BuildMail(mail);
    EXPECT_EQ(PythonRecipients(text),
              (QList<QStringList>{{QStringLiteral("O\"Brien, Pat"), QStringLiteral("pat@x.example")},
                                  {QStringLiteral("Back\\slash"), QStringLiteral("b@y.example")},
                                  {QStringLiteral("Plain Name"), QStringLiteral("c@z.example")},
                                  {QStringLiteral("Zoë \"Z\""), QStringLiteral("z@z.example")}}))
        << text.left(600).toStdString();
    EXPECT_EQ(BareAddressOf(mail.To[0]), QStringLiteral("pat@x.example"));
}

} // namespace
