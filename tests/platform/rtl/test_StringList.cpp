/*
 * Checks TStringList through its public calls: lookups, name=value lines, sorted insertion under
 * each duplicate rule, index errors, sorting, and conversion to and from plain, delimited and
 * comma text. Expected lists come from the helper L and are compared whole through ToStringList,
 * so a wrong order fails as surely as a wrong item. The delimited formats are driven by tables of
 * DelimitedCase rows, one table for reading and one for writing, where the written text is also
 * read back. Every test builds its own list, so no state passes between them.
 */
#include "platform/rtl/StringList.h"

#include "rtl_fixture.h"

#include <gtest/gtest.h>

namespace {

QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

TEST(StringList, IndexOfIgnoresCaseUnlessTold)
{
    TStringList sl(L({"Alpha", "beta"}));
    EXPECT_EQ(sl.IndexOf("ALPHA"), 0);
    EXPECT_EQ(sl.IndexOf("Beta"), 1);
    EXPECT_EQ(sl.IndexOf("gamma"), -1);
    // The switch acts on a list already filled: "ALPHA" matched item 0 above and now matches
    // nothing, while the exact spelling is still found.
    sl.SetCaseSensitive(true);
    EXPECT_EQ(sl.IndexOf("ALPHA"), -1);
    EXPECT_EQ(sl.IndexOf("Alpha"), 0);
}

TEST(StringList, NameValueLines)
{
    TStringList sl(L({"Host=db.local", "Port=12010", "plain", "Filter=a=b"}));
    EXPECT_EQ(sl.Values("host"), "db.local");
    EXPECT_EQ(sl.Values("filter"), "a=b"); // a value keeps its '='
    EXPECT_EQ(sl.Values("missing"), "");
    EXPECT_EQ(sl.Names(1), "Port");
    EXPECT_EQ(sl.Names(2), ""); // no separator, no name
    EXPECT_EQ(sl.ValueFromIndex(2), "");
    EXPECT_EQ(sl.ValueFromIndex(3), "a=b");
    EXPECT_EQ(sl.IndexOfName("PORT"), 1);

    sl.SetValue("port", "3306"); // replaces in place, keeps the written name
    EXPECT_EQ(sl[1], "port=3306");
    sl.SetValue("User", "admin"); // unknown name: added
    // The four starting lines hold indexes 0 to 3 and replacing the port added none, so the new
    // line lands at 4.
    EXPECT_EQ(sl[4], "User=admin");
    sl.SetValue("Host", ""); // empty value: line removed
    EXPECT_EQ(sl.IndexOfName("Host"), -1);
    EXPECT_EQ(sl.Count(), 4);

    sl.SetNameValueSeparator(u':');
    sl.Add("Mode:fast");
    EXPECT_EQ(sl.Values("mode"), "fast");
}

TEST(StringList, SortedDuplicates)
{
    // count is the length after "FIG" has been offered to a list of three, so only dupAccept
    // reaches 4.
    struct Row
    {
        const char *name;
        TDuplicates rule;
        int count;
        bool raises;
    };
    const Row rows[] = {
        {"ignore", dupIgnore, 3, false}, {"accept", dupAccept, 4, false}, {"error", dupError, 3, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TStringList sl;
        sl.SetDuplicates(r.rule);
        // Sorting is switched on while the list is empty, so AddStrings itself has to put pear,
        // apple, fig in order.
        sl.SetSorted(true);
        sl.AddStrings(L({"pear", "apple", "fig"}));
        EXPECT_EQ(sl.ToStringList(), L({"apple", "fig", "pear"}));
        if (r.raises) {
            EXPECT_THROW(sl.Add("FIG"), EStringListError);
        } else {
            // Under dupIgnore the result is the index of the "fig" already there; under dupAccept
            // it is that of the new "FIG", which pushes "fig" to 2. Both are 1.
            const int at = sl.Add("FIG");
            EXPECT_EQ(sl.IndexOf("fig"), 1);
            EXPECT_EQ(at, 1); // an accepted duplicate goes before its equals, where Find points
            if (r.rule == dupAccept) {
                EXPECT_EQ(sl.ToStringList(), L({"apple", "FIG", "fig", "pear"}));
            }
        }
        // Also holds after the exception: a refused Add leaves the three items as they were.
        EXPECT_EQ(sl.Count(), r.count);
    }
}

TEST(StringList, SortedListGuardsItsOrder)
{
    TStringList sl;
    sl.SetSorted(true);
    sl.AddObject("b", 2);
    sl.AddObject("a", 1);
    EXPECT_EQ(sl.Objects(0), QVariant(1)); // objects travel with their strings
    // Insert and SetStrings let the caller choose the place, and "z" at 0 would stand ahead of
    // "a", so a sorted list refuses both.
    EXPECT_THROW(sl.Insert(0, "z"), EStringListError);
    EXPECT_THROW(sl.SetStrings(0, "z"), EStringListError);

    int index = -1;
    EXPECT_TRUE(sl.Find("B", index));
    EXPECT_EQ(index, 1);
    // "ab" belongs between "a" at 0 and "b" at 1. The index is 1 for this miss and for the hit
    // above, so only the returned bool tells them apart.
    EXPECT_FALSE(sl.Find("ab", index));
    EXPECT_EQ(index, 1); // where it would go

    sl.Clear();
    sl.AddObject("k=1", 7);
    sl.AddObject("m=2", 8);
    sl.SetValue("k", "9"); // allowed on a sorted list, object kept
    EXPECT_EQ(sl.ToStringList(), L({"k=9", "m=2"}));
    EXPECT_EQ(sl.Objects(0), QVariant(7));
}

TEST(StringList, FindOnUnsortedListSearchesAll)
{
    TStringList sl(L({"c", "a", "b"}));
    int index = -1;
    // The items are out of order, so a search that relied on order could miss "b". A miss reports
    // the count, 3, which is the place for appending.
    EXPECT_TRUE(sl.Find("b", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(sl.Find("x", index));
    EXPECT_EQ(index, 3);
}

TEST(StringList, BadIndexRaises)
{
    TStringList sl(L({"a"}));
    EXPECT_THROW(sl.Strings(1), EStringListError);
    EXPECT_THROW(sl.Objects(-1), EStringListError);
    EXPECT_THROW(sl.Delete(1), EStringListError);
    EXPECT_THROW(sl.Insert(2, "x"), EStringListError);
    // With one item, reading and deleting accept only index 0, but Insert also accepts the count,
    // 1, and appends.
    sl.Insert(1, "b");
    EXPECT_EQ(sl.ToStringList(), L({"a", "b"}));
}

TEST(StringList, SortIsStableAndFoldsCase)
{
    TStringList sl(L({"b", "B", "a", "A"}));
    sl.Sort();
    // "b" and "B" compare equal without case, so they keep the order they were given in; the same
    // goes for "a" and "A".
    EXPECT_EQ(sl.ToStringList(), L({"a", "A", "b", "B"}));
    sl.SetCaseSensitive(true);
    sl.Sort();
    EXPECT_EQ(sl.ToStringList(), L({"A", "B", "a", "b"}));
}

struct TextCase
{
    const char *name;
    QString text;
    QStringList lines;
};

TEST(StringList, SetTextSplitsEveryLineBreak)
{
    // "a\r\n\r\nb" holds two breaks and so one blank line; counting CR and LF apart would give
    // three.
    const TextCase rows[] = {
        {"mixed_breaks", "a\r\nb\nc\rd", L({"a", "b", "c", "d"})},
        {"final_break_adds_no_line", "a\n", L({"a"})},
        {"blank_line_kept", "a\n\nb", L({"a", "", "b"})},
        {"cr_lf_pair_is_one_break", "a\r\n\r\nb", L({"a", "", "b"})},
        {"empty", "", QStringList()},
        {"lone_break", "\n", L({""})},
    };
    for (const TextCase &r : rows) {
        SCOPED_TRACE(r.name);
        TStringList sl;
        sl.SetText(r.text);
        EXPECT_EQ(sl.ToStringList(), r.lines);
    }
    // Text ends the last line with a break too, which SetText does not turn into an extra line.
    EXPECT_EQ(TStringList(L({"a", "b"})).Text(), "a\nb\n");
    EXPECT_EQ(TStringList().Text(), "");
}

// Serves both directions: text is the input when reading and the expected output when writing. The
// members with defaults come last so that rows can leave them out.
struct DelimitedCase
{
    const char *name;
    QString text;
    QStringList items;
    bool strict = false;
    QChar delimiter = u',';
};

class DelimitedRead : public ::testing::TestWithParam<DelimitedCase>
{
};

TEST_P(DelimitedRead, Splits)
{
    const DelimitedCase &c = GetParam();
    // The old item must be gone afterwards, which shows that the text replaces the contents, even
    // when it is empty.
    TStringList sl(L({"old"}));
    sl.SetStrictDelimiter(c.strict);
    sl.SetDelimiter(c.delimiter);
    sl.SetDelimitedText(c.text);
    EXPECT_EQ(sl.ToStringList(), c.items);
}

const DelimitedCase ReadCases[] = {
    {"plain", "a,b,c", L({"a", "b", "c"})},
    {"quoted_keeps_blanks", "\"a b\",c", L({"a b", "c"})},
    {"quoted_keeps_delimiter", "\"a,b\",c", L({"a,b", "c"})},
    {"doubled_quote_is_one", "\"say \"\"hi\"\"\",x", L({"say \"hi\"", "x"})},
    {"unquoted_blank_separates", "a b,c", L({"a", "b", "c"})},
    {"blanks_round_delimiter_skipped", "  a , b  ", L({"a", "b"})},
    {"empty_between_delimiters", "a,,b", L({"a", "", "b"})},
    {"leading_delimiter", ",a", L({"", "a"})},
    {"trailing_delimiter", "a,", L({"a", ""})},
    {"two_quotes_is_one_empty_item", "\"\"", L({""})},
    {"empty_text_is_empty_list", "", QStringList()},
    {"unterminated_quote_takes_rest", "\"abc, d", L({"abc, d"})},
    {"text_after_closing_quote_starts_an_item", "\"a,b\"c,d", L({"a,b", "c", "d"})},
    {"quoted_line_break", "\"a\nb\",c", L({"a\nb", "c"})},
    {"strict_keeps_blanks", "a b, c ", L({"a b", " c "}), true},
    {"strict_still_unquotes", "\"x,y\",z", L({"x,y", "z"}), true},
    {"other_delimiter", "a;b c;\"d;e\"", L({"a", "b", "c", "d;e"}), false, u';'},
};

// The row name becomes part of the test name, so it must be unique in its table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, DelimitedRead, ::testing::ValuesIn(ReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

class DelimitedWrite : public ::testing::TestWithParam<DelimitedCase>
{
};

TEST_P(DelimitedWrite, QuotesWhatNeedsIt)
{
    const DelimitedCase &c = GetParam();
    TStringList sl(c.items);
    sl.SetStrictDelimiter(c.strict);
    sl.SetDelimiter(c.delimiter);
    // Reading is more lenient than writing, so rows here hold the exact form that is written, with
    // quotes only where they are needed.
    EXPECT_EQ(sl.DelimitedText(), c.text);
    // What is written reads back the same.
    TStringList back;
    back.SetStrictDelimiter(c.strict);
    back.SetDelimiter(c.delimiter);
    back.SetDelimitedText(sl.DelimitedText());
    EXPECT_EQ(back.ToStringList(), c.items);
}

// A single empty item is written as two quotes because empty text already means an empty list;
// between two delimiters it needs none. With ';' as delimiter, "d,e" stays bare.
const DelimitedCase WriteCases[] = {
    {"plain", "a,b", L({"a", "b"})},
    {"blank_quoted", "\"a b\",c", L({"a b", "c"})},
    {"delimiter_quoted", "\"a,b\"", L({"a,b"})},
    {"quote_doubled", "\"say \"\"hi\"\"\"", L({"say \"hi\""})},
    {"control_char_quoted", "\"a\nb\",\"t\tx\"", L({"a\nb", "t\tx"})},
    {"single_empty_item", "\"\"", L({""})},
    {"empty_item_in_middle", "a,,b", L({"a", "", "b"})},
    {"leading_blank_kept", "\" a\"", L({" a"})},
    {"empty_list", "", QStringList()},
    {"strict_leaves_blanks", "a b,c", L({"a b", "c"}), true},
    {"other_delimiter", "a;\"b;c\";d,e", L({"a", "b;c", "d,e"}), false, u';'},
};

INSTANTIATE_TEST_SUITE_P(Rows, DelimitedWrite, ::testing::ValuesIn(WriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StringList, CommaTextAlwaysUsesCommaAndDoubleQuote)
{
    TStringList sl(L({"a b", "c;d"}));
    // If CommaText followed these settings, "c;d" would be quoted, and with single quotes.
    sl.SetDelimiter(u';');
    sl.SetQuoteChar(u'\'');
    EXPECT_EQ(sl.CommaText(), "\"a b\",c;d");
    sl.SetCommaText("x,\"y z\"");
    EXPECT_EQ(sl.ToStringList(), L({"x", "y z"}));
    EXPECT_EQ(sl.Delimiter(), u';'); // settings are left as they were
    EXPECT_EQ(sl.QuoteChar(), u'\'');
}

} // namespace
