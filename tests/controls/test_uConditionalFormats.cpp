// Conditional formats: the number rule on a calculator edit and the date rule on a date edit,
// one table of cases; equal values never count, unreadable text shows the normal look.
#include "controls/uConditionalFormats.h"

#include "controls/uEditControls.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

const QColor Emphasis(0xFF, 0x80, 0x00);
const QColor Normal(0xFF, 0xFF, 0xF0);

// One row of a table: the rule and its bounds, the text entered, and whether the emphasised look
// must follow.
struct TCase
{
    TConditionalFormatType Type;
    QVariant Low, High;
    const char *Text; // for dates: the day of March 2024, or '' for empty
    bool Emphasised;
};

// Both bounds are exclusive: between 10 and 20 emphasises 15 but neither 10 nor 20, and outside
// emphasises 5 and 25 but not 20. "1,000" must be read as one thousand to lie above 100.
const TCase NumberCases[] = {
    {cftBelow, 0, 0, "-0.01", true},   {cftBelow, 0, 0, "0", false},      {cftBelow, 0, 0, "5", false},
    {cftBelow, 0, 0, "", false},       {cftBelow, 0, 0, "abc", false},    {cftAbove, 0, 100, "100", false},
    {cftAbove, 0, 100, "100.5", true}, {cftAbove, 0, 100, "1,000", true}, {cftBetween, 10, 20, "5", false},
    {cftBetween, 10, 20, "10", false}, {cftBetween, 10, 20, "15", true},  {cftBetween, 10, 20, "20", false},
    {cftBetween, 10, 20, "25", false}, {cftOutside, 10, 20, "5", true},   {cftOutside, 10, 20, "15", false},
    {cftOutside, 10, 20, "20", false}, {cftOutside, 10, 20, "25", true},
};

// These rows tell which bound a rule uses. Day 10 is not below, though it lies before High (20),
// so below compares with Low; day 20 is not above, though it lies after Low (10), so above
// compares with High.
const TCase DateCases[] = {
    {cftBelow, QDate(2024, 3, 10), QDate(2024, 3, 20), "9", true},
    {cftBelow, QDate(2024, 3, 10), QDate(2024, 3, 20), "10", false},
    {cftAbove, QDate(2024, 3, 10), QDate(2024, 3, 20), "20", false},
    {cftAbove, QDate(2024, 3, 10), QDate(2024, 3, 20), "21", true},
    {cftBetween, QDate(2024, 3, 10), QDate(2024, 3, 20), "10", false},
    {cftBetween, QDate(2024, 3, 10), QDate(2024, 3, 20), "15", true},
    {cftBetween, QDate(2024, 3, 10), QDate(2024, 3, 20), "20", false},
    {cftBetween, QDate(2024, 3, 10), QDate(2024, 3, 20), "25", false},
    {cftOutside, QDate(2024, 3, 10), QDate(2024, 3, 20), "5", true},
    {cftOutside, QDate(2024, 3, 10), QDate(2024, 3, 20), "15", false},
    {cftOutside, QDate(2024, 3, 10), QDate(2024, 3, 20), "25", true},
    {cftOutside, QDate(2024, 3, 10), QDate(2024, 3, 20), "", false},
};

class ConditionalFormats : public ::testing::Test
{
  protected:
    // The comma in "1,000" is a group separator only in a suitable locale. The default is
    // process-wide, so TearDown puts the system's back.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Normal is slightly off white, so an editor whose background was left untouched fails here too.
void ExpectLook(QWidget *aEditor, bool aEmphasised, bool aItalicBefore, const std::string &aWhat)
{
    EXPECT_EQ(EditorBackground(aEditor), aEmphasised ? Emphasis : Normal) << aWhat;
    EXPECT_EQ(aEditor->font().bold(), aEmphasised) << aWhat;
    EXPECT_EQ(aEditor->font().italic(), aItalicBefore) << aWhat << ": the earlier style stays";
}

TEST_F(ConditionalFormats, NumberRule)
{
    for (const TCase &c : NumberCases) {
        TvqDBCalculatorEdit edit;
        // Italic is set beforehand to show that the format switches bold without replacing the
        // rest of the font.
        QFont italic = edit.font();
        italic.setItalic(true);
        edit.setFont(italic);
        // The constructor takes High before Low, the reverse of the order in TCase. The editor
        // owns the format, so nothing deletes it here.
        new TvqcxConditionalFormat(&edit, Emphasis, Normal, c.High, c.Low, c.Type);
        // The format acts only on a change, so an empty case needs some text before it. For the
        // outside rule 7 is itself emphasised (below 10), so the case "15" also shows the look
        // being taken away.
        edit.setText(QStringLiteral("7"));
        edit.setText(QString::fromLatin1(c.Text));
        ExpectLook(&edit, c.Emphasised, true,
                   std::string("type ") + std::to_string(c.Type) + " text " + c.Text);
    }
}

TEST_F(ConditionalFormats, DateRule)
{
    for (const TCase &c : DateCases) {
        TvqDBDateEdit edit(nullptr, nullptr, QString());
        new TvqcxConditionalFormat(&edit, Emphasis, Normal, c.High, c.Low, c.Type);
        // The first of March lies before Low, so the below and outside rules start emphasised and
        // their plain cases must remove that look. An empty text then becomes a null date.
        edit.SetValue(QDate(2024, 3, 1));
        edit.SetValue(*c.Text ? QDate(2024, 3, QString::fromLatin1(c.Text).toInt()) : QDate());
        ExpectLook(&edit, c.Emphasised, false,
                   std::string("type ") + std::to_string(c.Type) + " day " + c.Text);
    }
}

// With no colours, bounds or type given, the format marks values below zero in red and bold, and
// goes back to white.
TEST_F(ConditionalFormats, RedBelowZeroAndNothingBeforeTheFirstChange)
{
    TvqDBCalculatorEdit edit;
    edit.setText(QStringLiteral("-5"));
    auto *format = new TvqcxConditionalFormat(&edit);
    EXPECT_EQ(EditorBackground(&edit), QColor(Qt::white)) << "made after the text: nothing until it changes";
    EXPECT_FALSE(edit.font().bold());
    edit.setText(QStringLiteral("-0.01"));
    EXPECT_EQ(EditorBackground(&edit), QColor(0xFF, 0, 0));
    EXPECT_TRUE(edit.font().bold());
    edit.clear();
    EXPECT_EQ(EditorBackground(&edit), QColor(Qt::white));
    EXPECT_FALSE(edit.font().bold());
    EXPECT_EQ(format->parent(), &edit) << "the editor owns its format";
}

} // namespace
