/*
 * Checks that HtmlEscape replaces five characters with entities, escapes the ampersand of an
 * existing entity again, and leaves other text unchanged.
 */
#include "platform/rtl/Html.h"

#include "rtl_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(Html, EscapesTheFiveSpecialCharacters)
{
    EXPECT_EQ(HtmlEscape("a & b < c > d \"e\" 'f'"), "a &amp; b &lt; c &gt; d &quot;e&quot; &#39;f&#39;");
    EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");
    EXPECT_EQ(HtmlEscape(QStringLiteral("plain \u00e9")), QStringLiteral("plain \u00e9"));
    EXPECT_EQ(HtmlEscape(""), "");
}

} // namespace
