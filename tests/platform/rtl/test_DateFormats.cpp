/*
 * Checks conversions between dates and text in both directions. The pattern rows use fixed en-GB
 * settings, so they don't depend on the machine, while the SystemLocale tests change Qt's
 * process-wide default locale and put it back afterwards. Reading is tested with accepted forms,
 * rejected text and text that the writing functions produced. One test formats during thread exit,
 * while thread_local objects are being destroyed.
 */
#include "platform/rtl/DateFormats.h"

#include "platform/rtl/Exception.h"
#include "rtl_fixture.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Day, month, minute and second have one digit and the hour is past noon, so padded and unpadded
// fields, and 12-hour and 24-hour forms, give different text. The 45 ms separate z (45) from zzz
// (045).
const QDateTime Stamp(QDate(2024, 3, 5), QTime(14, 7, 9, 45)); // a Tuesday

struct PatternCase
{
    const char *name;
    QString pattern;
    QDateTime value;
    QString expected;
};

void PrintTo(const PatternCase &c, std::ostream *os)
{
    *os << c.name;
}

class FormatDateTimeTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(FormatDateTimeTest, EnGB)
{
    const PatternCase &c = GetParam();
    EXPECT_EQ(FormatDateTime(c.pattern, c.value, FormatSettingsEnGB()), c.expected);
}

// The letter m depends on what came before it: in "hh:mm" it follows the hour and gives the
// minutes, 07, but in "hh:nn mm" the minutes are already written, so it gives the month, 03. An
// invalid QDateTime gives an empty string, not an error.
const PatternCase PatternCases[] = {
    {"short_date", "dd/mm/yyyy", Stamp, "05/03/2024"},
    {"no_leading_zeros", "d/m/yy", Stamp, "5/3/24"},
    {"day_names", "ddd dddd", Stamp, "Tue Tuesday"},
    {"month_names", "mmm mmmm", Stamp, "Mar March"},
    {"long_time", "hh:nn:ss", Stamp, "14:07:09"},
    {"time_no_zeros", "h:n:s", Stamp, "14:7:9"},
    {"m_after_h_is_minutes", "hh:mm", Stamp, "14:07"},
    {"m_after_minutes_is_month", "hh:nn mm", Stamp, "14:07 03"},
    {"milliseconds", "z zzz", Stamp, "45 045"},
    {"am_pm_lower", "h:nn am/pm", Stamp, "2:07 pm"},
    {"am_pm_upper", "h:nn AM/PM", Stamp, "2:07 PM"},
    {"a_p", "h:nn a/p", Stamp, "2:07 p"},
    {"ampm_uses_settings", "hh ampm", Stamp, "02 PM"},
    {"midnight_is_twelve_am", "h:nn am/pm", QDateTime(QDate(2024, 3, 5), QTime(0, 30)), "12:30 am"},
    {"noon_is_twelve_pm", "h am/pm", QDateTime(QDate(2024, 3, 5), QTime(12, 0)), "12 pm"},
    {"single_quoted_literal", "'Today is' dddd", Stamp, "Today is Tuesday"},
    {"double_quoted_literal", "\"yy\" yy", Stamp, "yy 24"},
    {"c_with_time", "c", Stamp, "05/03/2024 14:07:09"},
    {"c_at_midnight_has_no_time", "c", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05/03/2024"},
    {"iso", "yyyy-mm-dd\"T\"hh:nn:ss", Stamp, "2024-03-05T14:07:09"},
    {"short_and_long_date", "ddddd|dddddd", Stamp, "05/03/2024|05 March 2024"},
    {"short_and_long_time", "t|tt", Stamp, "14:07|14:07:09"},
    {"upper_case_specifiers", "DD/MM/YYYY HH:NN", Stamp, "05/03/2024 14:07"},
    {"other_characters_literal", "dd.mm.yyyy, [hh]", Stamp, "05.03.2024, [14]"},
    {"invalid_value_is_empty", "dd/mm/yyyy", QDateTime(), ""},
};

// Row names become part of the test names, so they must be unique and hold just ASCII letters,
// digits and underscores, or GoogleTest refuses them.
INSTANTIATE_TEST_SUITE_P(Rows, FormatDateTimeTest, ::testing::ValuesIn(PatternCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DateFormats, SeparatorsComeFromTheSettings)
{
    // The / and : in a pattern stand for the separators in the settings, so a changed copy alters
    // the output of the same pattern.
    TFormatSettings fs = FormatSettingsEnGB();
    fs.DateSeparator = u'.';
    fs.TimeSeparator = u'-';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", Stamp, fs), "05.03.2024 14-07");
    EXPECT_EQ(DateToStr(Stamp.date(), fs), "05.03.2024");
    EXPECT_EQ(TimeToStr(Stamp.time(), fs), "14-07-09");
}

class SystemLocale : public ::testing::Test
{
  protected:
    // Without this reset the last locale set by a test would leak into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(SystemLocale, PatternsFollowTheLocale)
{
    struct Row
    {
        QLocale locale;
        QString shortDate;
        QString longTime;
        QString date;
    };
    const Row rows[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/mm/yyyy", "hh:nn:ss", "05/03/2024"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "m/d/yyyy", "h:nn:ss ampm", "3/5/2024"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.mm.yyyy", "hh:nn:ss", "05.03.2024"},
        {QLocale::c(), "dd/mm/yyyy", "hh:nn:ss", "05/03/2024"}, // no locale set: the en-GB forms
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.locale.name().toStdString());
        QLocale::setDefault(r.locale);
        EXPECT_EQ(ShortDateFormat(), r.shortDate);
        EXPECT_EQ(LongTimeFormat(), r.longTime);
        EXPECT_EQ(DateToStr(Stamp.date()), r.date);
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TimeToStr(QTime(14, 7, 9)), "2:07:09 PM");
    EXPECT_EQ(DateTimeToStr(Stamp), "3/5/2024 2:07:09 PM");
    // Under en-US the month comes first, so 3/5 is 5 March, and 2:07 PM without seconds reads as
    // 14:07:00.
    EXPECT_EQ(StrToDateTime("3/5/2024 2:07 PM", FormatSettings()),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
}

// A thread's last object formats after the thread's cache of formats is gone, as a trace written by
// a static's destructor does when the program exits.
TEST(DateFormats, FormatsAfterTheThreadsCacheIsGone)
{
    QString written;
    std::thread([&written] {
        struct TLastWords
        {
            QString *Out = nullptr;
            ~TLastWords() { *Out = ShortDateFormat(); }
        };
        // Construction happens when control first passes this line, and thread_local objects are
        // destroyed in reverse order, so this has to stay ahead of the first formatting call.
        thread_local TLastWords last;
        // Must be set before the thread ends, since the destructor writes through it.
        last.Out = &written;
        ShortDateFormat(); // the cache, made after `last`, is destroyed before it
    }).join();
    EXPECT_EQ(written, ShortDateFormat());
}

TEST(DateFormats, StrToDateTimeReadsEnGBAndIso)
{
    struct Row
    {
        const char *text;
        QDateTime value;
    };
    const QDate d(2024, 3, 5);
    const Row rows[] = {
        {"05/03/2024", QDateTime(d, QTime(0, 0))},
        {"5/3/2024 14:07", QDateTime(d, QTime(14, 7))},
        {" 05/03/2024 14:07:09 ", QDateTime(d, QTime(14, 7, 9))},
        {"05-03-2024", QDateTime(d, QTime(0, 0))},
        {"05.03.2024", QDateTime(d, QTime(0, 0))},
        {"05/03/24", QDateTime(d, QTime(0, 0))},
        {"5/3/2024 2:07 pm", QDateTime(d, QTime(14, 7))},
        {"5/3/2024 12:07 AM", QDateTime(d, QTime(0, 7))},
        {"2024-03-05", QDateTime(d, QTime(0, 0))},
        {"2024-03-05T14:07:09", QDateTime(d, QTime(14, 7, 9))},
        {"2024-03-05 14:07:09.045", Stamp},
        {"2024-03-05T14:07:09Z", QDateTime(d, QTime(14, 7, 9), Qt::UTC)},
        {"2024-03-05T14:07:09+01:00", QDateTime(d, QTime(13, 7, 9), Qt::UTC)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        const QDateTime v = StrToDateTime(QString::fromLatin1(r.text));
        // Rows mix local times with UTC ones, so both sides are turned into UTC first:
        // 14:07:09+01:00 is 13:07:09 UTC whatever the machine's time zone.
        EXPECT_EQ(v.toUTC(), r.value.toUTC());
    }
}

TEST(DateFormats, StrToDateTimeRaisesOnGarbage)
{
    // Some rows have the wrong shape, others a valid shape with impossible values: 31 February,
    // month 13, hour 25, or hour 13 together with pm.
    for (const char *text : {"", "hello", "31/02/2024", "2024-13-01", "05/03/2024 25:00", "5/3/2024 13:00 pm",
                             "05/03", "05/03/2024 xx"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToDateTime(QString::fromLatin1(text)), EConvertError);
        QDateTime v;
        EXPECT_FALSE(TryStrToDateTime(QString::fromLatin1(text), v));
    }
}

TEST(DateFormats, WrittenFormsReadBack)
{
    const TFormatSettings gb = FormatSettingsEnGB();
    // No milliseconds, because the written en-GB time stops at seconds and the value could not
    // compare equal after reading.
    const QDateTime v(QDate(1999, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v, gb)), v);
    EXPECT_EQ(StrToDateTime(DateToStr(v.date(), gb)), QDateTime(v.date(), QTime(0, 0)));
}

} // namespace
