/*
 * Checks the conversions between QColor and the Windows colour number, and between both and their
 * text forms. The number holds blue, green and red from high to low, the reverse of the usual
 * RRGGBB, so most expected values are mirrored. Numbers with the top byte FF name a system colour
 * by index, and an invalid QColor stands for clNone in both directions. Text that is neither a
 * number nor a known name must raise EConvertError rather than give a default colour.
 */
#include "platform/rtl/Colors.h"

#include "platform/rtl/Exception.h"
#include "rtl_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(Colors, WindowsValueHasRedInTheLowByte)
{
    EXPECT_EQ(ColorFromTColor(0x0000FF), QColor(255, 0, 0));
    // The low byte 0x12 is red, 0x34 is green and 0x56 is blue, so the hex digits read backwards
    // against the QColor.
    EXPECT_EQ(ColorFromTColor(0x563412), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(TColorFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(TColorFromColor(QColor(0x12, 0x34, 0x56, 0x80)), 0x563412); // alpha dropped
    EXPECT_EQ(ColorToString(QColor(0x12, 0x34, 0x56)), "$00563412");
    EXPECT_EQ(ColorToString(QColor(255, 255, 255)), "$00FFFFFF");
    EXPECT_EQ(ColorToString(QColor()), "clNone");
    // The literal is unsigned because it does not fit a signed 32-bit integer, hence the cast.
    EXPECT_EQ(ColorFromTColor(qint32(0xFF00000F)), QColor(0xF0, 0xF0, 0xF0)); // button face
    EXPECT_FALSE(ColorFromTColor(0x1FFFFFFF).isValid());                      // clNone
}

TEST(Colors, StringToColorReadsEveryWrittenForm)
{
    struct Row
    {
        const char *text;
        QColor color;
    };
    // Decimal, $ and 0x forms share one number space: 16711680 is 0xFF0000 and so blue, and
    // -16777201 is 0xFF00000F as a signed value, the button face again. Names ignore case, and
    // blanks around a number are skipped.
    const Row rows[] = {
        {"$563412", QColor(0x12, 0x34, 0x56)},
        {"$00563412", QColor(0x12, 0x34, 0x56)},
        {"0xFF", QColor(255, 0, 0)},
        {"255", QColor(255, 0, 0)},
        {"16711680", QColor(0, 0, 255)},
        {"-16777201", QColor(0xF0, 0xF0, 0xF0)},
        {"$FF000005", QColor(255, 255, 255)},
        {" $ff ", QColor(255, 0, 0)},
        {"clRed", QColor(255, 0, 0)},
        {"CLRED", QColor(255, 0, 0)},
        {"clBlack", QColor(0, 0, 0)},
        {"clWhite", QColor(255, 255, 255)},
        {"clGreen", QColor(0, 128, 0)},
        {"clBlue", QColor(0, 0, 255)},
        {"clYellow", QColor(255, 255, 0)},
        {"clNavy", QColor(0, 0, 128)},
        {"clMaroon", QColor(128, 0, 0)},
        {"clGray", QColor(128, 128, 128)},
        {"clSilver", QColor(192, 192, 192)},
        {"clLime", QColor(0, 255, 0)},
        {"clAqua", QColor(0, 255, 255)},
        {"clFuchsia", QColor(255, 0, 255)},
        {"clTeal", QColor(0, 128, 128)},
        {"clOlive", QColor(128, 128, 0)},
        {"clPurple", QColor(128, 0, 128)},
        {"clWindow", QColor(255, 255, 255)},
        {"clBtnFace", QColor(0xF0, 0xF0, 0xF0)},
        {"clNone", QColor()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(StringToColor(QString::fromLatin1(r.text)), r.color);
    }
    const QColor c(1, 2, 3);
    EXPECT_EQ(StringToColor(ColorToString(c)), c);
}

TEST(Colors, GarbageRaises)
{
    // Among these are a prefix without digits, a number with letters after it, a sign after the $,
    // and values too long for 32 bits, which must raise instead of wrapping round.
    for (const char *text :
         {"", "red", "$", "$GG", "12abc", "$123456789", "$-5", "99999999999", "clReddish"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StringToColor(QString::fromLatin1(text)), EConvertError);
    }
}

} // namespace
