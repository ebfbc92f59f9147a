/*
 * Checks number formatting by pattern and reading numbers back from text. The fixture pins en-GB
 * so that the expected separators and pound sign don't depend on the machine, and one test
 * switches to German to show that both directions follow the default locale.
 */
#include "platform/rtl/FormatFloat.h"

#include "rtl_fixture.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

class Numbers : public ::testing::Test
{
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// The value is rounded before sign, section and grouping are settled: 999.6 becomes 1000 and gains
// a comma, and 0.001 becomes 0.00 and so picks the third section, 'nil'. A # writes nothing for a
// missing digit, so "#,###" turns 0 into an empty string.
TEST_F(Numbers, Patterns)
{
    const struct
    {
        const char *Pattern;
        double Value;
        const char *Expected;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -0.001, "0.00"}, // rounds to zero: no sign
        {"#,##0.00", -12.5, "-12.50"},
        {"#,##0.##", 1234.5, "1,234.5"},
        {"#,##0.##", 7, "7"},
        {"#,###", 0, ""},
        {"#,###", 1234567, "1,234,567"},
        {"#,###", 999.6, "1,000"},
        {"0.0000", 0.12345678, "0.1235"},
        {"000", 7, "007"},
        {"'£'#,##0.00", 1500, "£1,500.00"},
        {"0.00;(0.00);'nil'", -3.5, "(3.50)"},
        {"0.00;(0.00);'nil'", 0.001, "nil"},
        {"0%", 45, "45%"},
        {"#,##0", 9007199254740992.0, "9,007,199,254,740,992"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.Pattern), c.Value), QString::fromUtf8(c.Expected))
            << c.Pattern << " " << c.Value;
}

TEST_F(Numbers, ReadingBack)
{
    const struct
    {
        const char *Text;
        bool Ok;
        double Value;
    } cases[] = {
        {"1,234.56", true, 1234.56}, {" -0.01 ", true, -0.01}, {"(3.50)", true, -3.5},
        {"£1,500.00", true, 1500},   {"", false, 0},           {"abc", false, 0},
        {"1.2.3", false, 0},         {"--1", false, 0},        {"inf", false, 0},
    };
    for (const auto &c : cases) {
        double v = 0;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.Text), v), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
        }
    }
    qint64 i = 0;
    // A double can't hold this limit exactly, so the digits have to be read as an integer. One
    // more is refused, not wrapped. A fraction of zero, as in 12.00, is accepted, but 1.5 is not.
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("9,223,372,036,854,775,807"), i));
    EXPECT_EQ(i, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), i));
    EXPECT_EQ(i, std::numeric_limits<qint64>::min());
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), i));
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("1.5"), i));
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("12.00"), i));
    EXPECT_EQ(i, 12);
}

TEST_F(Numbers, FollowTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // In the pattern , and . mark grouping and decimals; the locale supplies the characters
    // written.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1.234,50"));
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1.234,5"), v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
}

} // namespace
