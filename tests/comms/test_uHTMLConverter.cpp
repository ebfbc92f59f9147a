// The HTML converter against the real server: pages of result sets with awkward values (quotes,
// "<", "&", Unicode, NULLs, money and floats), headings, link targets carried from row to row,
// record links, pictures, and the entity stripper. Pages are compared with golden files.
#include "comms/uHTMLConverter.h"
#include "data/uQuery.h"
#include "tests/controls/editors_fixture.h"
#include "tests/testmain/TestPaths.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Every test reads the same three "Stock" rows (IDs 12, 13 and 14) and picture 901. The tests only
// read them, so an expected text or count may rely on these exact values; changing a row means
// checking the golden files again.
class HTMLConverter : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        // The flag outlives the single test, so the table and rows are made once per run and must
        // survive from one test to the next. It is set before the statements, so a failed CREATE
        // is not tried again by the next test.
        static bool made = false;
        if (!made) {
            made = true;
            Side().Exec(QStringLiteral(
                "CREATE TABLE \"Stock\" (\"ID\" INT NOT NULL, \"Heading\" VARCHAR(40) NULL, \"Name\" "
                "VARCHAR(100) NULL, "
                "\"Amount\" DOUBLE NULL, \"Price\" DECIMAL(19,4) NULL, \"Flag\" TINYINT(1) NULL, "
                "\"FileName\" VARCHAR(200) NULL, \"Note\" LONGTEXT NULL, PRIMARY KEY (\"ID\"))"));
            // Row 12 fills every column and mixes an apostrophe, quotes, "&" and tags. Row 13 is
            // NULL after its Unicode name. Row 14 has a zero flag, an empty file name and a note
            // that already holds "&amp;", which must be treated as plain text like the rest.
            Side().Exec(QStringLiteral("INSERT INTO \"Stock\" VALUES "
                                       "(12, 'Fruit', 'O''Brien & <Sons>', 1234.5, 1234.5, 1, '/tmp/a "
                                       "b.pdf', 'say \"hi\" <b>x</b>'), "
                                       "(13, 'Fruit', 'Åse Ærø 日本', NULL, NULL, NULL, NULL, NULL), "
                                       "(14, 'Veg', 'Plain', 0.25, 3, 0, '', 'a&amp;b')"));
            // Four bytes are enough: Pictures compares them one by one and does not decode them.
            Side().Exec(
                QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"LinkTable\", \"LinkID\", \"Image\") "
                               "VALUES (901, 'Stock', 12, x'FFD8FFE0')"));
        }
        TvqHTMLConverter::ReleaseQuery();
    }

    static QString Golden(const QString &aName)
    {
        return TestSourceFolder(__FILE__) + QStringLiteral("/data/") + aName;
    }

    // Compares with the golden file; a missing one is written for a person to check.
    static void ExpectGolden(const QString &aName, const QString &aPage)
    {
        // Neither open asks for QIODevice::Text, so the carriage returns in a page are written and
        // compared unchanged. To accept an intended change of a page, delete its golden file and
        // run twice: the first run writes it and fails, the second compares. ASSERT and FAIL leave
        // only this helper, so the calling test goes on.
        QFile f(Golden(aName));
        if (!f.exists()) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(aPage.toUtf8());
            FAIL() << "golden file written, check it: " << aName.toStdString();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(aPage.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << aName.toStdString();
    }
};

// The golden pages need a fixed row order, hence the ORDER BY. The constant 'Products' gives each
// row a link table that differs from the table it is read from.
const QString RowsSQL = QStringLiteral("SELECT \"ID\", \"Heading\", 'Products' AS \"LinkTable\", \"Name\", "
                                       "\"Amount\", \"Price\", \"Flag\", \"FileName\", "
                                       "\"Note\" FROM \"Stock\" ORDER BY \"ID\"");

TEST_F(HTMLConverter, RowsPageEscapesEveryValueAndLinksEachRow)
{
    // The title holds "<", "&", ">" and quotes as well, so the golden page covers the escaping of
    // the title along with that of the values.
    ExpectGolden(QStringLiteral("rows.html"),
                 TvqHTMLConverter::DatasetToHTMLWithLinks(RowsSQL, QStringLiteral("Stock <&> \"list\"")));
}

TEST_F(HTMLConverter, LinePerFieldPage)
{
    ExpectGolden(QStringLiteral("lineperfield.html"),
                 TvqHTMLConverter::DatasetToHTMLWithLinksLinePerField(RowsSQL, QString()));
}

TEST_F(HTMLConverter, TargetIsCarriedToRowsWithoutTheirOwnAndResourcesWin)
{
    // The second row has no ID of its own: it keeps the first row's target. The second field is
    // the link text when there is neither Title nor Name.
    const QString page = TvqHTMLConverter::DatasetToHTMLWithLinks(
        QStringLiteral("SELECT 12 AS \"ID\", 'first' AS \"Label\", 'Products' AS \"TableName\" "
                       "UNION ALL SELECT 7, 'second', NULL"),
        QString());
    // The target is the ID, a comma, a space and the table: 12 and 'Products' give "12, Products".
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"12, Products\">first</a>")));
    // Row two has its own ID, 7, and a NULL table, so its target is the bare number with no comma
    // after it.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"7\">second</a>")));
    const QString res = TvqHTMLConverter::DatasetToHTMLWithLinks(
        QStringLiteral("SELECT 99 AS \"ID\", 7 AS \"ResourcesID\", 'Stock report' AS \"Title\""), QString());
    // With both IDs in the row, ResourcesID decides the target: 7 is used and 99 is not.
    EXPECT_TRUE(res.contains(QStringLiteral("<a href=\"ResourcesID=7\">Stock report</a>")))
        << res.toStdString();
    // ResourceName gives a target by name instead of by number. The name lands inside an
    // attribute, so its "<" and ">" must come out as entities there too.
    const QString dash = TvqHTMLConverter::DatasetToHTMLWithLinks(
        QStringLiteral("SELECT 'Sales <board>' AS \"ResourceName\", 'Open it' AS \"Name\""), QString());
    EXPECT_TRUE(dash.contains(QStringLiteral("<a href=\"Resource=Sales &lt;board&gt;\">Open it</a>")))
        << dash.toStdString();
}

TEST_F(HTMLConverter, HeadingsOnlyWhenTheyChange)
{
    // The ORDER BY sorts the whole union, so the headings arrive as Fruit, Fruit, Veg and blank.
    // The second Fruit repeats the first and the blank one writes nothing, which leaves two <h1>
    // tags for four rows.
    const QString page = TvqHTMLConverter::DatasetToHTMLWithLinks(
        QStringLiteral("SELECT \"ID\", \"Heading\", \"Name\" FROM \"Stock\" UNION ALL SELECT 15, '', 'Blank' "
                       "ORDER BY \"ID\""),
        QString());
    EXPECT_EQ(page.count(QStringLiteral("<h1>Fruit</h1>")), 1);
    EXPECT_EQ(page.count(QStringLiteral("<h1>Veg</h1>")), 1);
    EXPECT_EQ(page.count(QStringLiteral("<h1>")), 2);
}

TEST_F(HTMLConverter, NoRowsAndBadSQL)
{
    // An empty result and a failed statement give the same page, so the page alone cannot tell
    // them apart; the logged error does.
    const QString none = QStringLiteral("<html><body>\r<b> no records ... </b></body></html>\r");
    EXPECT_EQ(TvqHTMLConverter::DatasetToHTMLWithLinks(
                  QStringLiteral("SELECT * FROM \"Stock\" WHERE \"ID\" < 0"), QString()),
              none);
    EXPECT_EQ(
        TvqHTMLConverter::DatasetToHTMLWithLinks(QStringLiteral("SELECT nonsense FROM nowhere"), QString()),
        none);
    EXPECT_FALSE(LoggedErrors.isEmpty()); // the failure went to the message log
}

TEST_F(HTMLConverter, FieldValueTexts)
{
    TvqQuery q;
    q.RefreshData(QStringLiteral("SELECT \"Amount\", \"Price\", \"Flag\" FROM \"Stock\" WHERE \"ID\" = 12"));
    ASSERT_TRUE(q.DataPresent());
    // The column type picks the format: the same 1234.5 is "1,234.5" as a DOUBLE and "£1,234.50"
    // as a DECIMAL(19,4), while a TINYINT(1) of 1 reads "Yes".
    EXPECT_EQ(TvqHTMLConverter::FieldValueText(*q.FieldByName(QStringLiteral("Amount"))),
              QStringLiteral("1,234.5"));
    EXPECT_EQ(TvqHTMLConverter::FieldValueText(*q.FieldByName(QStringLiteral("Price"))),
              QStringLiteral("£1,234.50"));
    EXPECT_EQ(TvqHTMLConverter::FieldValueText(*q.FieldByName(QStringLiteral("Flag"))),
              QStringLiteral("Yes"));
    // NULL must give an empty text for each of the three types, not "0", "£0.00" or "No".
    q.RefreshData(QStringLiteral("SELECT \"Amount\", \"Price\", \"Flag\" FROM \"Stock\" WHERE \"ID\" = 13"));
    for (const char *name : {"Amount", "Price", "Flag"})
        EXPECT_EQ(TvqHTMLConverter::FieldValueText(*q.FieldByName(QLatin1String(name))), QString()) << name;
}

TEST_F(HTMLConverter, ListDatasetsAndLinksBlock)
{
    TvqQuery q;
    q.RefreshData(
        QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Stock\" WHERE \"ID\" IN (12, 14) ORDER BY \"ID\""));
    // These two functions take a query that is already open. Each name is followed by a comma, the
    // last one too, and the apostrophe is written as &#39;.
    EXPECT_EQ(TvqHTMLConverter::BOListDatasetToHTMLWithLinks(q),
              QStringLiteral(
                  "<html><body> <a HREF = \"12\"> O&#39;Brien &amp; &lt;Sons&gt;,</a>  <a HREF = \"14\"> "
                  "Plain,</a> </body></html>"));
    q.RefreshData(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Stock\" WHERE \"ID\" = 14"));
    EXPECT_EQ(TvqHTMLConverter::DatasetToHTMLWithLinks(q),
              QStringLiteral("<html><body> <a HREF = \"14\"> Plain,</a> </body></html>"));
    // A closed query counts as one without records. This page has no carriage returns, unlike the
    // one made from an SQL text.
    q.Close();
    EXPECT_EQ(TvqHTMLConverter::DatasetToHTMLWithLinks(q),
              QStringLiteral("<html><body><b> no records ... </b></body></html>"));

    // The first row fills every column; the second has empty texts and a NULL icon, so the golden
    // page shows both a full link and one with its parts absent.
    ExpectGolden(
        QStringLiteral("links.html"),
        TvqHTMLConverter::LinksSQLToHTML(
            QStringLiteral("SELECT 'Stock' AS \"LinkTable\", 12 AS \"ID\", 'Supplier' AS \"LinkType\", "
                           "'strong & <sure>' AS \"Strength\", 501 AS \"LinkID\", 33 AS \"Icon\", "
                           "'O''Brien' AS \"Name\" "
                           "UNION ALL SELECT '', 13, 'Other', '', 502, NULL, ''"),
            QStringLiteral("Links of <Stock>")));
}

TEST_F(HTMLConverter, Pictures)
{
    EXPECT_EQ(TvqHTMLConverter::ReturnImageData(901, QStringLiteral("Image"), QStringLiteral("Images")),
              QByteArray::fromHex("FFD8FFE0"));
    EXPECT_TRUE(TvqHTMLConverter::ReturnImageData(999999, QStringLiteral("Image"), QStringLiteral("Images"))
                    .isEmpty());
    // A hostile name stays a name.
    EXPECT_TRUE(TvqHTMLConverter::ReturnImageData(901, QStringLiteral("Image\" FROM Images; --"),
                                                  QStringLiteral("Images"))
                    .isEmpty());
    // FF D8 are the bytes that open a JPEG. Only these are checked, so the rest of the picture may
    // change.
    EXPECT_TRUE(TvqHTMLConverter::ReturnIconData(144).startsWith("\xFF\xD8"));
    EXPECT_TRUE(TvqHTMLConverter::ReturnIconData(-5).isEmpty());
}

// Plain text work, so this test does without the fixture and its server.
TEST(HTMLConverterText, StripHTMLControlChars)
{
    struct TCase
    {
        const char *In;
        const char *Out;
    };
    const TCase cases[] = {
        {"Fish &AMP; Chips", "Fish & Chips"},
        {"&Eacute;cole &eacute;t&eacute;", "Ecole ete"},
        {"caf&EACUTE;", "caf&EACUTE;"}, // accented entities keep their case
        {"a&nbsp;b", "a\n\rb"},
        {"x=20y &pound;5 &euro; &deg;C", "xy \u00A35 EURO  degreesC"},
        {"&lt;b&gt; &nblt", "<b> <"},
        {"it&8217;s &8211;q&8211;", "it's \"q\""},
        {"&szlig; &AElig;&aelig;", "SS AEae"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TvqHTMLConverter::StripHTMLControlChars(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out))
            << c.In;
}

} // namespace
