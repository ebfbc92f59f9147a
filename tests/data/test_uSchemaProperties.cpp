// Schema property texts: decoding with the fixed key sets and defaults, typed values, and the
// write-back of procedure and column descriptions on the real server, read again unchanged.
#include "data/uSchemaProperties.h"

#include "platform/catalog/Catalog.h"
#include "tests/support/ServerFixture.h"

#include <QDate>
#include <QSize>
#include <gtest/gtest.h>

namespace {

// Builds a description text as the decoder expects it: the section header, then one key=value per
// line, joined with CRLF and with no line break after the last. Props({"Type=Record"}) gives
// "[Properties]", CRLF, "Type=Record".
QString Props(const QStringList &aLines)
{
    return QStringLiteral("[Properties]\r\n") + aLines.join(QStringLiteral("\r\n"));
}

// name=value of every property, for comparing two decodings.
QStringList Values(const TvqDBProperties &aProperties)
{
    QStringList out;
    // Walks by index, so the order of the properties counts in a comparison as well as their
    // values. Values come through AsString, which turns a boolean into True or False; a null and
    // an empty text may therefore look alike here.
    for (int i = 0; i < aProperties.Count(); ++i)
        out << aProperties.Items(i)->PropertyName + u'=' + aProperties.Items(i)->AsString();
    return out;
}

} // namespace

TEST(TvqDBPropertiesTest, AnEmptyProcedureTextGivesEveryKeyWithItsDefault)
{
    TvqDBProperties p;
    // The second argument is the stored description, empty here, so every value below is a
    // default. The third is the header that ALTERStatement puts after ALTER.
    p.EncodeProcedure(QStringLiteral("MakeInvoice"), QString(), QStringLiteral("PROCEDURE \"MakeInvoice\""));
    EXPECT_EQ(p.DBPropertiesType, dptProcedure);
    // Entries come in a fixed order and each ends in a lone CR, the last one included. Title falls
    // back to the procedure name, and the boolean appears as 1 here although the property's own
    // AsString gives True.
    EXPECT_EQ(
        p.AsString().toStdString(),
        "Type=\rTitle=MakeInvoice\rLinkTable=\rUserMessage=\rCheckFirst=1\rSecurityLevel=0\rImageIndex=-1\r");
    EXPECT_EQ(p.PropertyByName(QStringLiteral("UserMessage"))->DataType(), ftMemo);
    EXPECT_EQ(p.PropertyByName(QStringLiteral("CheckFirst"))->DataType(), ftBoolean);
    EXPECT_FALSE(p.PropertyByName(QStringLiteral("Type"))->Value().isNull()); // an empty text, not null
}

TEST(TvqDBPropertiesTest, KeysAreReadByTheINIRules)
{
    // Each row decodes one text and looks at one key. Expected is in AsString form, so
    // CheckFirst=0 is expected as False and $10 as decimal 16. The rows marked default expect the
    // same values that the empty text gave above: CheckFirst on, ImageIndex -1.
    const struct
    {
        const char *Case;
        QString Text;
        const char *Key;
        QString Expected;
    } cases[] = {
        {"text key", Props({"Type=Record"}), "Type", "Record"},
        {"boolean 0", Props({"CheckFirst=0"}), "CheckFirst", "False"},
        {"boolean True is not a number: default", Props({"CheckFirst=True"}), "CheckFirst", "True"},
        {"hexadecimal integer", Props({"SecurityLevel=$10"}), "SecurityLevel", "16"},
        {"bad integer: default", Props({"ImageIndex=seven"}), "ImageIndex", "-1"},
        {"section and key in another case", "[PROPERTIES]\r\ntitle=Raise invoice", "Title", "Raise invoice"},
        {"no title: the name", Props({"Type=Entity"}), "Title", "MakeInvoice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TvqDBProperties p;
        p.EncodeProcedure(QStringLiteral("MakeInvoice"), c.Text, QString());
        EXPECT_EQ(p.PropertyByName(QString::fromLatin1(c.Key))->AsString(), c.Expected);
    }
}

TEST(TvqDBPropertiesTest, ColumnTextsAndLookupByName)
{
    TvqDBProperties p;
    p.EncodeField(QStringLiteral("OrgName"), QStringLiteral("Orders"),
                  Props({"ReadOnly=1", "LookupType=Combo"}));
    EXPECT_EQ(p.DBPropertiesType, dptField);
    // A column has its own key set of eight, in this order. Only ReadOnly and LookupType were in
    // the text; Title comes from the column name and the rest from defaults.
    EXPECT_EQ(Values(p),
              QStringList({"Default=", "Title=OrgName", "LinkTable=", "LinkField=", "ReadOnly=True",
                           "SecurityLevel=0", "LookupType=Combo", "LookupResource="}));
    // Lookup ignores case: the keys are spelled LookupType and ReadOnly in the text.
    EXPECT_TRUE(p.PropertyExists(QStringLiteral("lookuptype")));
    EXPECT_EQ(p.PropertyByName(QStringLiteral("READONLY"))->AsBoolean(), true);
    EXPECT_FALSE(p.PropertyExists(QStringLiteral("Nope")));
    // Caught by hand because the message is checked too, including the name as the caller spelled
    // it. FAIL runs only if the lookup returns, and it ends the test.
    try {
        p.PropertyByName(QStringLiteral("Nope"));
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("DB Property: \"Nope\" not found"));
    }
}

TEST(TvqDBPropertyTest, ValuesGiveTheirTypeOnlyWhileTheTypeIsUnknown)
{
    const struct
    {
        const char *Case;
        QVariant Value;
        TFieldType Type;
    } cases[] = {
        {"16-bit", QVariant::fromValue<short>(3), ftSmallint},
        {"32-bit", 3, ftInteger},
        {"64-bit", QVariant::fromValue<qlonglong>(3), ftLargeint},
        {"32-bit unsigned", QVariant::fromValue<uint>(3), ftLargeint},
        {"single", QVariant::fromValue<float>(1.5f), ftFloat},
        {"double", 1.5, ftFloat},
        {"date", QDate(2024, 1, 2), ftDateTime},
        {"text", QStringLiteral("x"), ftString},
        {"8-bit text", QByteArray("x"), ftString},
        {"boolean", true, ftBoolean},
        {"anything else", QSize(1, 2), ftUnknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // A new property for each row, since the first value fixes the type and a reused one would
        // keep the type of the row before.
        TvqDBProperty p(QStringLiteral("P"));
        EXPECT_TRUE(p.IsNull());
        p.SetValue(c.Value);
        EXPECT_EQ(p.DataType(), c.Type);
        EXPECT_FALSE(p.IsNull());
    }
    TvqDBProperty p(QStringLiteral("P"));
    p.SetAsInteger(4);
    // The type is already ftInteger, so the text is taken as a value of that type: "5" reads back
    // as the integer 5 and the property does not become ftString.
    p.SetValue(QStringLiteral("5"));
    EXPECT_EQ(p.DataType(), ftInteger);
    EXPECT_EQ(p.AsInteger(), 5);
    // A null QString makes the property null, and a null property reads as 0 through AsInteger.
    p.SetValue(QString());
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.AsInteger(), 0);
    p.SetAsBoolean(false);
    EXPECT_EQ(p.AsString(), QStringLiteral("False"));
    // A type set explicitly to another text type survives both SetAsString and SetText, even when
    // the text looks like a number. SetAsBCD below does replace it.
    p.SetDataType(ftFixedChar);
    p.SetAsString(QStringLiteral("AB"));
    EXPECT_EQ(p.DataType(), ftFixedChar);
    p.SetText(QStringLiteral("12"));
    EXPECT_EQ(p.DataType(), ftFixedChar);
    p.SetAsBCD(1.25);
    EXPECT_EQ(p.DataType(), ftBCD);
    p.Clear();
    EXPECT_TRUE(p.IsNull());
}

TEST(TvqDBPropertiesTest, StatementDoublesQuotesInsideTheText)
{
    TvqDBProperties p;
    p.EncodeProcedure(QStringLiteral("MakeInvoice"), Props({"Title=O'Brien's run"}),
                      QStringLiteral("PROCEDURE \"MakeInvoice\""));
    const QString sql = p.ALTERStatement();
    // Header and COMMENT are separated by a lone CR, and the literal opens directly with the
    // section header.
    EXPECT_TRUE(sql.startsWith(QStringLiteral("ALTER PROCEDURE \"MakeInvoice\"\rCOMMENT '[Properties]")))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("Title=O''Brien''s run"))) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(u'\''));
}

// Gives each test its own connection, owned by the fixture, and a database selected on it before
// the body runs, so the unqualified names in the CREATE statements resolve there.
class TPropertyWriteBackTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Connection = TestConnection();
        Connection->SetDatabase(CreateTestDatabase(*Connection, QStringLiteral("props")));
    }
    std::unique_ptr<TEngineConnection> Connection;
};

TEST_F(TPropertyWriteBackTest, ProcedureTextIsWrittenBackAndReadAgainUnchanged)
{
    Connection->Exec(
        QStringLiteral("CREATE PROCEDURE \"MakeInvoice\"() COMMENT %1 BEGIN SELECT 1; END")
            .arg(Connection->QuoteLiteral(Props({"Type=Record", "LinkTable=Orders", "CheckFirst=True"}))));
    TCatalog catalog(*Connection);
    TvqDBProperties p;
    p.EncodeProcedure(QStringLiteral("MakeInvoice"),
                      catalog.Procedure(QStringLiteral("MakeInvoice"))->Description,
                      QStringLiteral("PROCEDURE \"MakeInvoice\""));
    // A quote and a backslash in one value exercise the escaping of the SQL literal; the
    // comparison after reading back would show a lost or doubled character.
    p.PropertyByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("O'Brien's \\ invoice"));
    // The stored format has one key per line, so a line break inside a value must be encoded on
    // writing and restored on reading, or the second line would be cut off.
    p.PropertyByName(QStringLiteral("UserMessage"))->SetText(QStringLiteral("First line\r\nSecond line"));
    p.PropertyByName(QStringLiteral("CheckFirst"))->SetAsBoolean(false);
    p.PropertyByName(QStringLiteral("SecurityLevel"))->SetAsInteger(40);
    Connection->Exec(p.ALTERStatement());

    // The same catalog object is asked again after a direct Exec, so it has to return the new text
    // and not the description it gave before.
    const QString stored = catalog.Procedure(QStringLiteral("MakeInvoice"))->Description;
    EXPECT_TRUE(stored.contains(QStringLiteral("CheckFirst=0")))
        << stored.toStdString(); // the readers take 1 and 0 only
    TvqDBProperties again;
    again.EncodeProcedure(QStringLiteral("MakeInvoice"), stored, QString());
    EXPECT_EQ(Values(again), Values(p));
    EXPECT_EQ(again.PropertyByName(QStringLiteral("UserMessage"))->AsString(),
              QStringLiteral("First line\r\nSecond line"));

    // Through the catalog's writer the same text comes back.
    again.PropertyByName(QStringLiteral("CheckFirst"))->SetAsBoolean(true);
    // This object was encoded with an empty header, so WriteBack has to manage without one, unlike
    // the ALTERStatement route above.
    again.WriteBack(catalog);
    TvqDBProperties third;
    third.EncodeProcedure(QStringLiteral("MakeInvoice"),
                          catalog.Procedure(QStringLiteral("MakeInvoice"))->Description, QString());
    EXPECT_EQ(Values(third), Values(again));
}

TEST_F(TPropertyWriteBackTest, ColumnTextKeepsItsOtherTagsAndKeys)
{
    // Holds two things outside the column key set: a line of tags before the section, and the key
    // SoftUniqueCheck. Neither shows up as a property, yet both must survive the write.
    const QString original =
        QStringLiteral("IDList, Types, TypeID\r\n") + Props({"Title=Customer", "SoftUniqueCheck=1"});
    Connection->Exec(
        QStringLiteral("CREATE TABLE \"Orders\" (\"ID\" INT NOT NULL, \"OrgName\" VARCHAR(80) NOT NULL "
                       "DEFAULT 'none' COMMENT %1, PRIMARY KEY (\"ID\"))")
            .arg(Connection->QuoteLiteral(original)));
    TCatalog catalog(*Connection);
    TvqDBProperties p;
    p.EncodeField(QStringLiteral("OrgName"), QStringLiteral("Orders"),
                  catalog.Column(QStringLiteral("Orders"), QStringLiteral("OrgName"))->Description);
    EXPECT_EQ(p.PropertyByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Customer"));
    p.PropertyByName(QStringLiteral("ReadOnly"))->SetAsBoolean(true);
    p.WriteBack(catalog);

    // Read after WriteBack and copied. Besides the description, the type and NOT NULL are checked,
    // because changing a column's comment must leave its definition as created.
    const TCatalogColumn column = *catalog.Column(QStringLiteral("Orders"), QStringLiteral("OrgName"));
    EXPECT_TRUE(column.Description.startsWith(QStringLiteral("IDList, Types, TypeID")))
        << column.Description.toStdString();
    EXPECT_TRUE(column.Description.contains(QStringLiteral("SoftUniqueCheck=1")));
    EXPECT_TRUE(column.Description.contains(QStringLiteral("ReadOnly=1")));
    EXPECT_EQ(column.DataType, QStringLiteral("varchar(80)"));
    EXPECT_FALSE(column.Nullable);
    TvqDBProperties again;
    again.EncodeField(QStringLiteral("OrgName"), QStringLiteral("Orders"), column.Description);
    // Values covers only the known keys, which is why the tags and SoftUniqueCheck are looked for
    // in the raw description above.
    EXPECT_EQ(Values(again), Values(p));
}
