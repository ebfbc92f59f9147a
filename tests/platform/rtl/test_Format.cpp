/*
 * Checks Format, which fills %-specifiers from a list of QVariants. One table pairs formats and
 * arguments with the exact text expected, run with the default locale pinned to en-GB; a second
 * holds calls that must raise EConvertError with an exact message. The last test checks that such
 * an error, caught as std::exception, carries its text as UTF-8.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exception.h"
#include "rtl_fixture.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    QString fmt;
    // The type inside the QVariant matters as well as its value: %u prints -1 as 4294967295 from
    // an int but as 18446744073709551615 from a qint64.
    QVariantList args;
    QString expected;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class FormatTest : public ::testing::TestWithParam<Case>
{
  protected:
    // %n and %m follow the default locale; pin it so the rows are exact.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Undoes SetUp, since the default locale is shared by the whole process.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(FormatTest, Formats)
{
    const Case &c = GetParam();
    EXPECT_EQ(Format(c.fmt, c.args), c.expected);
}

// A specifier without an index takes the argument after the one used last: in "%1:s %0:s %s" the
// last %s follows index 0 and so takes argument 1, giving "b a b". A * takes its number from the
// arguments first, so "%.*f" with {1, 2.25} uses 1 as the precision and prints 2.3, as halves
// round away from zero. For %e the precision counts significant digits, so %.3e gives 1.23 and not
// 1.235.
const Case Cases[] = {
    {"text_and_integer", "%s has %d", {QStringLiteral("Ann"), 3}, "Ann has 3"},
    {"percent", "100%%", {}, "100%"},
    {"width_right", "[%5s]", {QStringLiteral("ab")}, "[   ab]"},
    {"width_left", "[%-5s]", {QStringLiteral("ab")}, "[ab   ]"},
    {"width_smaller_than_text", "[%1s]", {QStringLiteral("abc")}, "[abc]"},
    {"precision_truncates_text", "%.2s", {QStringLiteral("abcdef")}, "ab"},
    {"star_width", "[%*d]", {4, 7}, "[   7]"},
    {"negative_star_width_left_justifies", "[%*d]", {-4, 7}, "[7   ]"},
    {"star_precision", "%.*f", {1, 2.25}, "2.3"},
    {"index_then_sequence", "%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
    {"index_with_width", "[%0:-3s]", {QStringLiteral("a")}, "[a  ]"},
    {"upper_case_types", "%S=%D", {QStringLiteral("a"), 1}, "a=1"},
    {"integer_precision_pads", "%.4d", {-5}, "-0005"},
    {"integer_64_bit", "%d", {qint64(1) << 40}, "1099511627776"},
    {"unsigned_of_negative_int", "%u", {-1}, "4294967295"},
    {"unsigned_of_negative_int64", "%u", {qint64(-1)}, "18446744073709551615"},
    {"hex_upper", "%x", {255}, "FF"},
    {"hex_precision", "%.4x", {255}, "00FF"},
    {"hex_negative_int", "%x", {-1}, "FFFFFFFF"},
    {"fixed_default_two_decimals", "%f", {3.14159}, "3.14"},
    {"fixed_half_rounds_away", "%.2f", {0.125}, "0.13"},
    {"fixed_negative_half_rounds_away", "%.2f", {-0.125}, "-0.13"},
    {"fixed_no_negative_zero", "%.2f", {-0.001}, "0.00"},
    {"fixed_from_integer", "%.1f", {2}, "2.0"},
    {"fixed_width", "%8.2f", {3.14159}, "    3.14"},
    {"fixed_zero_decimals", "%.0f", {2.5}, "3"},
    {"fixed_uses_point", "%.3f", {1234.5}, "1234.500"},
    {"exponent_default", "%e", {1234.5}, "1.23450000000000E+003"},
    {"exponent_precision", "%.3e", {-0.000123456}, "-1.23E-004"},
    {"general_fixed", "%g", {1234.5}, "1234.5"},
    {"general_fraction", "%g", {0.5}, "0.5"},
    {"general_large", "%g", {1e20}, "1E20"},
    {"general_small_fixed", "%g", {0.00001234}, "0.00001234"},
    {"general_smaller_exponent", "%g", {0.000001234}, "1.234E-6"},
    {"general_precision_forces_exponent", "%.3g", {1234.5}, "1.23E3"},
    {"general_zero", "%g", {0.0}, "0"},
    {"number_thousands", "%n", {1234567.891}, "1,234,567.89"},
    {"number_no_decimals", "%.0n", {-1234.5}, "-1,235"},
    {"number_no_negative_zero", "%n", {-0.001}, "0.00"},
    {"money", "%m", {1234.5}, QStringLiteral("\u00a31,234.50")},
    {"money_negative", "%m", {-1234.5}, QStringLiteral("-\u00a31,234.50")},
    {"money_negative_small", "%m", {-3.0}, QStringLiteral("-\u00a33.00")},
    {"money_precision", "%.0m", {12.4}, QStringLiteral("\u00a312")},
    {"infinite", "%f", {std::numeric_limits<double>::infinity()}, "INF"},
    {"pointer",
     "%p",
     {QVariant::fromValue(reinterpret_cast<void *>(0x1234))},
     QString("1234").rightJustified(int(sizeof(void *) * 2), u'0')},
    {"text_of_number", "%s", {42}, "42"},
    {"text_of_invalid_is_empty", "[%s]", {QVariant()}, "[]"},
    {"extra_arguments_ignored", "%s", {QStringLiteral("a"), QStringLiteral("b")}, "a"},
};

INSTANTIATE_TEST_SUITE_P(Rows, FormatTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ErrorCase
{
    const char *name;
    QString fmt;
    QVariantList args;
    // The full message, which quotes the whole format string and not just the specifier that
    // failed.
    QString message;
};

void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class FormatErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(FormatErrorTest, RaisesConvertError)
{
    const ErrorCase &c = GetParam();
    try {
        Format(c.fmt, c.args);
        // Reached only when Format returned normally; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), c.message);
    }
}

// The %1 is QString::arg's own placeholder. Text put in its place is not scanned again, so a
// format such as "%5:s" arrives in the message unchanged.
const QString Bad = QStringLiteral("Format '%1' invalid or incompatible with argument");
const QString NoArg = QStringLiteral("No argument for format '%1'");

// Running out of arguments gives NoArg, whether by sequence or by an index past the end; a wrong
// type, an unknown letter or a trailing % gives Bad. In "%*d" the first argument is the width, so
// the text "a" is what fails.
const ErrorCase ErrorCases[] = {
    {"missing_argument", "%s %s", {QStringLiteral("a")}, NoArg.arg("%s %s")},
    {"index_out_of_range", "%5:s", {QStringLiteral("a")}, NoArg.arg("%5:s")},
    {"integer_from_text", "%d", {QStringLiteral("12")}, Bad.arg("%d")},
    {"integer_from_float", "%d", {1.5}, Bad.arg("%d")},
    {"integer_from_bool", "%d", {true}, Bad.arg("%d")},
    {"float_from_text", "%f", {QStringLiteral("1.5")}, Bad.arg("%f")},
    {"hex_from_float", "%x", {1.5}, Bad.arg("%x")},
    {"unknown_type", "%q", {1}, Bad.arg("%q")},
    {"percent_at_end", "abc%", {}, Bad.arg("abc%")},
    {"star_from_text", "%*d", {QStringLiteral("a"), 1}, Bad.arg("%*d")},
    {"text_from_list", "%s", {QVariant(QVariantList{1, 2})}, Bad.arg("%s")},
};

INSTANTIATE_TEST_SUITE_P(Rows, FormatErrorTest, ::testing::ValuesIn(ErrorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FormatException, WhatIsUtf8OfMessage)
{
    try {
        // The pound sign takes two bytes in UTF-8, so what() in another encoding would not decode
        // to the same text. The empty list makes %d fail for want of an argument.
        Format(QStringLiteral("\u00a3%d"), {});
        FAIL() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), NoArg.arg(QStringLiteral("\u00a3%d")));
    }
}

} // namespace
