/*
 * Converts between stored 32-bit colour values, their text form and QColor. Text is looked up in a
 * table of names first and parsed as a number if no name fits; either way the value then goes
 * through ColorFromTColor, which swaps a system colour for its fixed RGB. The way back writes
 * plain RGB, so a system colour read from text is written as the hex value it resolved to, not
 * under its name.
 */
#include "platform/rtl/Colors.h"

#include "platform/rtl/Exception.h"

#include <array>
#include <limits>

namespace {

constexpr qint32 clNone = 0x1FFFFFFF;
constexpr qint32 clDefault = 0x20000000;
constexpr qint32 SystemFlag = qint32(0xFF000000);

struct NamedColor
{
    const char *name;
    qint32 value;
};

// Fixed stand-ins for the system colours, as a light desktop theme shows them ($00BBGGRR).
struct SystemColor
{
    int index;
    qint32 value;
};

constexpr std::array<SystemColor, 25> SystemColors{{
    {0, 0xC8C8C8},  // scroll bar
    {1, 0x000000},  // background
    {2, 0xD1B499},  // active caption
    {3, 0xDBCDBF},  // inactive caption
    {4, 0xF0F0F0},  // menu
    {5, 0xFFFFFF},  // window
    {6, 0x646464},  // window frame
    {7, 0x000000},  // menu text
    {8, 0x000000},  // window text
    {9, 0x000000},  // caption text
    {10, 0xB4B4B4}, // active border
    {11, 0xFCF7F4}, // inactive border
    {12, 0xABABAB}, // application work space
    {13, 0xD77800}, // highlight
    {14, 0xFFFFFF}, // highlight text
    {15, 0xF0F0F0}, // button face
    {16, 0xA0A0A0}, // button shadow
    {17, 0x6D6D6D}, // grey text
    {18, 0x000000}, // button text
    {19, 0x000000}, // inactive caption text
    {20, 0xFFFFFF}, // button highlight
    {21, 0x696969}, // 3D dark shadow
    {22, 0xE3E3E3}, // 3D light
    {23, 0x000000}, // info text
    {24, 0xE1FFFF}, // info background
}};

// Sets the whole top byte, which makes the result negative: Sys(15) is $FF00000F, or -16777201 in
// decimal.
constexpr qint32 Sys(int index)
{
    return SystemFlag | index;
}

// Two names may share a value, as clSilver and clLtGray do, because the table is searched by name
// and not by value.
constexpr NamedColor Names[] = {
    {"clBlack", 0x000000},        {"clMaroon", 0x000080},
    {"clGreen", 0x008000},        {"clOlive", 0x008080},
    {"clNavy", 0x800000},         {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},       {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},         {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},         {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},       {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0},   {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},        {"clMedGray", 0xA4A0A0},
    {"clNone", clNone},           {"clDefault", clDefault},
    {"clScrollBar", Sys(0)},      {"clBackground", Sys(1)},
    {"clActiveCaption", Sys(2)},  {"clInactiveCaption", Sys(3)},
    {"clMenu", Sys(4)},           {"clWindow", Sys(5)},
    {"clWindowFrame", Sys(6)},    {"clMenuText", Sys(7)},
    {"clWindowText", Sys(8)},     {"clCaptionText", Sys(9)},
    {"clActiveBorder", Sys(10)},  {"clInactiveBorder", Sys(11)},
    {"clAppWorkSpace", Sys(12)},  {"clHighlight", Sys(13)},
    {"clHighlightText", Sys(14)}, {"clBtnFace", Sys(15)},
    {"clBtnShadow", Sys(16)},     {"clGrayText", Sys(17)},
    {"clBtnText", Sys(18)},       {"clInactiveCaptionText", Sys(19)},
    {"clBtnHighlight", Sys(20)},  {"cl3DDkShadow", Sys(21)},
    {"cl3DLight", Sys(22)},       {"clInfoText", Sys(23)},
    {"clInfoBk", Sys(24)},
};

// The result has 64 bits so that $FF00000F, which is 4278190095, can pass its range check before
// the caller cuts it to 32 bits.
bool ParseInteger(const QString &text, qint64 &value)
{
    bool ok = false;
    if (text.startsWith(u'$'))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    // A hex value keeps its 32 bits ($FF00000F); a decimal one must fit a signed 32-bit value.
    if (!ok)
        return false;
    // The lower bound matters because a sign may follow the prefix: "$-1" parses as -1 and is
    // refused here.
    if (text.startsWith(u'$') || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return text.size() > 1 && value >= 0 && value <= 0xFFFFFFFFLL;
    return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
}

} // namespace

QColor ColorFromTColor(qint32 value)
{
    // Without this test the code below would drop the top byte and turn clNone into white and
    // clDefault into black.
    if (value == clNone || value == clDefault)
        return QColor();
    if ((value & SystemFlag) == SystemFlag) {
        const int index = value & 0xFF;
        // An index that has no entry in the table stays black.
        qint32 rgb = 0x000000;
        for (const SystemColor &s : SystemColors)
            if (s.index == index)
                rgb = s.value;
        value = rgb;
    }
    // A top byte other than $FF is ignored: $02FF0000 gives the same blue as $00FF0000.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint32 TColorFromColor(const QColor &color)
{
    if (!color.isValid())
        return clNone;
    const QColor c = color.toRgb();
    return (c.blue() << 16) | (c.green() << 8) | c.red();
}

QString ColorToString(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("clNone");
    // Padded to eight digits, so red, whose value is $FF, becomes "$000000FF".
    return u'$' + QString::number(TColorFromColor(color), 16).toUpper().rightJustified(8, u'0');
}

QColor StringToColor(const QString &text)
{
    const QString t = text.trimmed();
    for (const NamedColor &n : Names)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return ColorFromTColor(n.value);
    qint64 value = 0;
    if (!ParseInteger(t, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(text));
    // The step through quint32 keeps the bit pattern: 4278190095 becomes -16777201, which
    // ColorFromTColor sees as system colour 15.
    return ColorFromTColor(qint32(quint32(value)));
}
