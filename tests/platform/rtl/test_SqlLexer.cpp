/*
 * Checks the SQL tokenizer and the helpers that must agree with it. Reading turns a token list
 * into a short string of letters, which a table compares with the expected one under different
 * options for separator, backslashes, quotes and line ends. The helper tests split, strip and
 * escape SQL, where quotes and comments decide whether a character counts. A last test feeds in a
 * long text to show up a reader whose time grows quadratically.
 */
#include "platform/rtl/SqlLexer.h"

#include "rtl_fixture.h"

#include <gtest/gtest.h>

namespace {

// One letter per token kind, so a whole text's reading fits in one string.
char Letter(TSqlTokenKind k)
{
    // No default label, so a compiler can warn when a new kind is added; the '?' after the switch
    // would then show up in readings.
    switch (k) {
    case TSqlTokenKind::Word:
        return 'w';
    case TSqlTokenKind::Blank:
        return '_';
    case TSqlTokenKind::Symbol:
        return 'o';
    case TSqlTokenKind::String:
        return 's';
    case TSqlTokenKind::QuotedName:
        return 'n';
    case TSqlTokenKind::BackQuotedName:
        return 'b';
    case TSqlTokenKind::LineComment:
        return 'l';
    case TSqlTokenKind::BlockComment:
        return 'c';
    case TSqlTokenKind::ExecutableOpen:
        return '<';
    case TSqlTokenKind::ExecutableClose:
        return '>';
    case TSqlTokenKind::Separator:
        return '!';
    }
    return '?';
}

std::string Reading(const QString &text, const TSqlLexOptions &options)
{
    std::string out;
    qsizetype at = 0;
    for (const TSqlToken &t : SqlTokens(text, options)) {
        EXPECT_EQ(t.Start, at) << "tokens cover the text without gaps";
        at = t.End();
        out += Letter(t.Kind);
        if (t.Unterminated)
            out += '~';
    }
    EXPECT_EQ(at, text.size());
    return out;
}

TEST(SqlLexer, ReadsTextAsTheServerDoes)
{
    TSqlLexOptions plain;
    TSqlLexOptions bang;
    bang.Separator = u'!';
    TSqlLexOptions escapes;
    escapes.BackslashEscapes = true;
    TSqlLexOptions noAnsi;
    noAnsi.AnsiQuotes = false;
    TSqlLexOptions crLines;
    crLines.CarriageReturnEndsLine = true;
    TSqlLexOptions serverLines;
    serverLines.CarriageReturnEndsLine = false;
    struct Row
    {
        const char *name;
        QString text;
        TSqlLexOptions options;
        std::string reading;
    };
    const Row rows[] = {
        {"double dash before a blank is a comment", "a -- x\nb", plain, "w_l_w"},
        {"double dash before a tab or at the end", "a --\tx\n--", plain, "w_l_l"},
        {"double dash before a digit is two minus signs", "5--1", plain, "woow"},
        {"hash runs to the line feed", "a # it's\nb", plain, "w_l_w"},
        {"a lone carriage return does not end the server's line comment", "-- x\rb", serverLines, "l"},
        {"a lone carriage return ends the program's line comment", "-- x\rb", plain, "l_w"},
        {"a lone carriage return ends the program's hash comment", "# x\rb", plain, "l_w"},
        {"a carriage return ends a line comment when asked", "-- x\rb", crLines, "l_w"},
        {"block comment", "a/* it's */b", plain, "wcw"},
        {"unterminated block comment", "a /* x", plain, "w_c~"},
        {"executable comment is code", "/*!DELETE FROM t*/", plain, "<w_w_w>"},
        {"versioned executable comment", "/*!50100 SELECT*/", plain, "<_w>"},
        {"executable comment of this server", "/*M!100100 SELECT 1 */", plain, "<_w_w_>"},
        {"quote in a comment opens nothing", "-- O'Brien\n'x'", plain, "l_s"},
        {"doubled quote stays inside", "'O''Brien' x", plain, "s_w"},
        {"backslash is ordinary by default", "'a\\' OR 1", plain, "s_w_w"},
        {"backslash escapes when the session says so", "'a\\' OR 1'", escapes, "s"},
        {"double quotes name under ANSI quotes", "\"a\"\"b\" x", plain, "n_w"},
        {"double quotes are strings without ANSI quotes", "\"a\"\" b\"", noAnsi, "s"},
        {"back quotes name", "`it's` x", plain, "b_w"},
        {"unterminated string", "'abc", plain, "s~"},
        {"comment markers inside a literal", "'-- # /*'", plain, "s"},
        {"separator", "a!b", bang, "w!w"},
        {"not-equal is no separator", "a!=b", bang, "woow"},
        {"separator inside a literal or comment", "'!' -- !\n/*!*/", bang, "s_l_<>"},
        {"unicode words", "Grüße 😀", plain, "w_o"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Reading(r.text, r.options), r.reading) << r.name;
}

TEST(SqlLexer, HelpersFollowTheTokens)
{
    TSqlLexOptions bang;
    bang.Separator = u'!';
    // The ! in the string and in the comment don't split, the line break stays in the second
    // piece, and the last ! adds no empty piece.
    EXPECT_EQ(SqlSplit("a!'b!c' -- d!\n!e!", bang), QStringList({"a", "'b!c' -- d!\n", "e"}));
    EXPECT_EQ(SqlSplit("x != 1", bang), QStringList({"x != 1"}));
    EXPECT_TRUE(SqlHasSeparator("a ! b", bang));
    EXPECT_FALSE(SqlHasSeparator("'!' # !", bang));

    EXPECT_EQ(SqlWithoutComments("SET x = 5--1 WHERE y -- c\nz"), "SET x = 5--1 WHERE y \nz");
    EXPECT_EQ(SqlWithoutComments("a -- c\nb", true), "a b");
    // The block comment leaves a blank behind, otherwise a and b would join into one word.
    EXPECT_EQ(SqlWithoutComments("a/*c*/b # x"), "a b ");
    EXPECT_EQ(SqlWithoutComments("/*!DELETE*/ x"), " DELETE  x");

    EXPECT_EQ(SqlCodeWords("/* SELECT */ /*!DELETE*/ select 'UPDATE' \"INTO\""),
              QStringList({"DELETE", "SELECT"}));

    // A lone CR that ends a line becomes LF, but the one inside the string is data and stays, as
    // does the CR LF pair.
    EXPECT_EQ(SqlServerLineEnds("-- don't\r'a\rb'\r\nc\r"), "-- don't\n'a\rb'\r\nc\n");

    EXPECT_EQ(SqlStringBody("O'Brien \\", false), "O''Brien \\");
    // When backslashes escape, a single one at the end would swallow the closing quote, so it is
    // doubled.
    EXPECT_EQ(SqlStringBody("O'Brien \\", true), "O''Brien \\\\");
}

TEST(SqlLexer, LongTextIsReadInOnePass)
{
    // A quadratic reader takes seconds here.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("INSERT INTO \"T\" VALUES ('it''s', 5--1) -- c\n!");
    TSqlLexOptions bang;
    bang.Separator = u'!';
    // Each repeat ends in a separator, and the last one opens no further piece, so the count is
    // 4000 and not 4001.
    EXPECT_EQ(SqlSplit(text, bang).size(), 4000);
}

} // namespace
