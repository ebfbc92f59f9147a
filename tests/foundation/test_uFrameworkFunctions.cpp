/*
 * Calls the static text, date, file, system, colour and scrambling helpers of
 * TvqFrameworkFunctions with fixed input and compares each answer with a literal or a value worked
 * out beside it. Short cases run as tables through ExpectAll or a local array and loop, so one
 * wrong row doesn't hide the others. Tests of helpers that talk to the user create a
 * ScriptedPrompts first, which records messages and hints and supplies the file dialog's answer.
 * Several tests change state of the whole process, such as the default locale, an environment
 * variable, the message handler, the logging rules or AppExiting, and put it back before they end.
 */
#include "foundation/uFrameworkFunctions.h"
#include "frameworkprompts_fixture.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPalette>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using F = TvqFrameworkFunctions;

namespace {

// One row of a table. The call under test is made while the table is being built, so actual
// already holds its result when ExpectAll starts, and an exception from one call ends the test
// before any row is compared.
struct TextCase
{
    const char *name;
    QString actual;
    QString expected;
};

void ExpectAll(std::initializer_list<TextCase> cases)
{
    // EXPECT_EQ rather than ASSERT_EQ keeps the loop going after a mismatch, and the row's name in
    // the output tells which call was wrong.
    for (const TextCase &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

QStringList Items(const TStringList &list)
{
    return list.ToStringList();
}

QString ReadAll(const QString &path)
{
    QFile f(path);
    // A file that can't be opened answers "<missing>", so a comparison can tell it from a file
    // that exists but is empty.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Creates an empty file, or empties an existing one; QFile closes it on leaving. The ASSERT
// returns only from this helper, so after a failure the calling test still runs on.
void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Lines caught by CaptureTrace. It lives at namespace level because qInstallMessageHandler takes a
// plain function, which can't capture a local list.
QStringList trace;
void CaptureTrace(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Messages of other categories are swallowed while the handler is installed, so stray Qt
    // warnings can't upset the count of lines the trace test expects.
    if (QByteArray(context.category) == "halden.trace")
        trace << message;
}

} // namespace

TEST(FrameworkStrings, NamesCaptionsAndCleanUp)
{
    // Positions count from 1: StringDelete("Hello", 2, 2) takes out "el" and leaves "Hlo", while
    // position 0 or one beyond the length changes nothing. Some results are easy to misjudge.
    // ClassNameToTitle keeps a leading blank, StripAngledTags removes just the brackets and leaves
    // the tag letters, and RemoveSpacesCommasStops drops ordinary blanks but leaves one where a
    // line break stood.
    ExpectAll({
        {"spaces before capitals", F::AddSpacesToMultiCapWords("SalesInvoiceLines"), "Sales Invoice Lines"},
        {"first character kept as it is", F::AddSpacesToMultiCapWords("aBC"), "a BC"},
        {"an acronym stays one word", F::AddSpacesToMultiCapWords("CIS"), "CIS"},
        {"acronym inside a name", F::AddSpacesToMultiCapWords("SystemDB.ConfigurationSettings"),
         "System DB. Configuration Settings"},
        {"acronym before a word", F::AddSpacesToMultiCapWords("HTMLViewer"), "HTML Viewer"},
        {"ID at the end", F::AddSpacesToMultiCapWords("OrganisationsID"), "Organisations ID"},
        {"one character unchanged", F::AddSpacesToMultiCapWords("A"), "A"},
        {"class letter dropped", F::ClassNameToTitle("TForm"), " Form"},
        {"one-letter class name", F::ClassNameToTitle("T"), ""},
        {"framework prefix and T", F::NiceClassName("TvqFrameworkForm"), "Framework Form"},
        {"DB and frm removed", F::NiceClassName("TvqTDBGridfrm"), "Grid"},
        {"HTML then cx removed", F::NiceClassName("TcxHTMLViewer"), "Viewer"},
        {"delete inside", F::StringDelete("Hello", 2, 2), "Hlo"},
        {"delete past the end", F::StringDelete("Hello", 4, 10), "Hel"},
        {"delete at position 0", F::StringDelete("Hello", 0, 2), "Hello"},
        {"delete beyond length", F::StringDelete("Hello", 6, 1), "Hello"},
        {"safe name", F::GetSafeName("Sales (Net) £/€ 50% - A|B"), "SalesNet50AB"},
        {"caption to name", F::RemoveSpacesCommasStops("Sales Invoices"), "SalesInvoices"},
        {"line break becomes a blank", F::RemoveSpacesCommasStops("Line 1\r\nLine 2"), "Line1 Line2"},
        {"hyphens and underscores removed", F::RemoveSpacesCommasStops("Cost_Price-Net (£)"), "CostPriceNet"},
        {"hyphens kept", F::RemoveSpacesCommasStopsLeaveHyphens("Cost_Price-Net (£)"), "Cost_Price-Net"},
        {"every break kind", F::CharReturnsToSpaces("a\r\nb\nc\fd\re"), "a b c d e"},
        {"trailing commas blanks CRs", F::RemoveFinalSpaceComma("a, b, ,\r "), "a, b"},
        {"only commas and blanks", F::RemoveFinalSpaceComma(" ,, "), ""},
        {"leading commas blanks CRs", F::RemoveInitialSpaceComma("\r, a,"), "a,"},
        {"angle brackets removed", F::StripAngledTags("<b>x</b>"), "bx/b"},
        {"first letter", F::FirstLetter("Abc"), "A"},
        {"first letter of nothing", F::FirstLetter(""), ""},
        {"blank replaced", F::ReplaceSpaceChars("a b c", QChar(20)),
         QString("a") + QChar(20) + "b" + QChar(20) + "c"},
        {"comma text with spaces", F::CommaTextWithSpaces(QStringList{"a", "b c"}), "a, b c"},
        {"empty comma text", F::CommaTextWithSpaces(TStringList()), ""},
        {"simple HTML", F::StringListToSimpleHTML("T", {"a", "b"}),
         "<HTML><BODY><H1>T</H1><HR>a<br>b<br></BODY></HTML>"},
    });
    EXPECT_EQ(F::CountOccurrencesOfChar("a,b,,c", u','), 3);
    // The search goes on behind each match: "aa" is found at 1, and from position 3 only one "a"
    // is left, so the answer stays 1. Overlapping matches would give 2.
    EXPECT_EQ(F::LastPosEx("aa", "aaa"), 1) << "occurrences do not overlap";
    EXPECT_EQ(F::LastPosEx("b", "abcb"), 4);
    // Positions start at 1, which leaves 0 free to mean not found.
    EXPECT_EQ(F::LastPosEx("x", "abc"), 0);
}

TEST(FrameworkStrings, UniqueNamesCountAcrossCallers)
{
    const QString first = F::GetUniqueName();
    ASSERT_TRUE(first.startsWith(u'_'));
    // The counter belongs to the process and other tests may have moved it, so the test reads its
    // present value and checks only the steps from there. After "_5" the next two names must be
    // "_6" and "_7".
    const int n = first.mid(1).toInt();
    EXPECT_EQ(F::GetUniqueName(), "_" + QString::number(n + 1));
    // Every character of this input is one that GetSafeName removes. Its fallback draws on the
    // same counter as GetUniqueName, so a call added between these lines would shift the expected
    // number.
    EXPECT_EQ(F::GetSafeName("%. !"), "_" + QString::number(n + 2))
        << "nothing left gives the next unique name";
}

TEST(FrameworkStrings, IsInteger)
{
    // One pair of surrounding quotes, a sign and a leading blank are accepted; a blank between
    // digits, a lone sign and empty text are not. The last two rows lie on either side of the
    // largest signed 64-bit value, so a number that is all digits but too large is refused.
    const struct
    {
        const char *text;
        bool expected;
    } cases[] = {{"42", true},
                 {"'42'", true},
                 {"\"42\"", true},
                 {"-17", true},
                 {" 7", true},
                 {"", false},
                 {"   ", false},
                 {"4 2", false},
                 {"12a", false},
                 {"-", false},
                 {"9223372036854775807", true},
                 {"9223372036854775808", false}};
    for (const auto &c : cases)
        EXPECT_EQ(F::IsInteger(c.text), c.expected) << c.text;
}

TEST(FrameworkStrings, StringToStringListSplitsStatements)
{
    // With '!' the text is split as SQL statements, so a separator inside a literal, a quoted name
    // or a comment doesn't count, nor does the one in "!=". Empty parts in the middle are kept,
    // but a final separator adds none: "A!!B!" gives "A", "" and "B". Text of blanks alone gives
    // an empty list, though a blank part behind a separator stays. The comma follows comma text
    // rules instead, where quotes group a part and are then removed.
    const struct
    {
        const char *name;
        QChar separator;
        QString text;
        QStringList expected;
    } cases[] = {
        {"two parts", u'!', "A!B", {"A", "B"}},
        {"empty middle part, final separator", u'!', "A!!B!", {"A", "", "B"}},
        {"blank text", u'!', "   ", {}},
        {"trailing blank part kept", u'!', "A! ", {"A", " "}},
        {"inside single quotes", u'!', "SELECT 'a!b' FROM t!SELECT 2", {"SELECT 'a!b' FROM t", "SELECT 2"}},
        {"doubled quote inside literal", u'!', "SELECT 'it''s!'!x", {"SELECT 'it''s!'", "x"}},
        {"inside double quotes", u'!', "SELECT \"x!\" FROM t", {"SELECT \"x!\" FROM t"}},
        {"inside line comment",
         u'!',
         "SELECT 1 -- done!\nSELECT 2!SELECT 3",
         {"SELECT 1 -- done!\nSELECT 2", "SELECT 3"}},
        {"final separator in a comment", u'!', "SELECT 1 -- done!", {"SELECT 1 -- done!"}},
        {"a quote in a hash comment opens nothing",
         u'!',
         "SELECT 1 # it's!\nSELECT 2!x",
         {"SELECT 1 # it's!\nSELECT 2", "x"}},
        {"not-equal is no separator", u'!', "a != b!c", {"a != b", "c"}},
        {"inside block comment", u'!', "SELECT 1 /* a!b */!SELECT 2", {"SELECT 1 /* a!b */", "SELECT 2"}},
        {"comma text rules", u',', "a, \"b c\",d", {"a", "b c", "d"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Items(F::StringToStringList(c.text, c.separator)), c.expected) << c.name;
}

TEST(FrameworkDates, NamesOfDaysAndMonths)
{
    // Days run from 1 for Sunday to 7 for Saturday, unlike QDate::dayOfWeek, which starts with
    // Monday. Short names aren't cut to a fixed length, as "Thur", "June" and "Sept" show, and a
    // number outside the range is answered with a text rather than an exception.
    ExpectAll({
        {"Sunday short", F::DayOfWeekAlphabetic(1, dowShort), "Sun"},
        {"Thursday short", F::DayOfWeekAlphabetic(5, dowShort), "Thur"},
        {"Saturday long", F::DayOfWeekAlphabetic(7, dowLong), "Saturday"},
        {"day 0", F::DayOfWeekAlphabetic(0, dowLong), "Number out of range"},
        {"day 8", F::DayOfWeekAlphabetic(8, dowShort), "Number out of range"},
        {"May short", F::MonthAphabetic(5, dowShort), "May"},
        {"June short", F::MonthAphabetic(6, dowShort), "June"},
        {"September short", F::MonthAphabetic(9, dowShort), "Sept"},
        {"December long", F::MonthAphabetic(12, dowLong), "December"},
        {"month 13", F::MonthAphabetic(13, dowShort), "Number out of range"},
        {"today, padded", F::YearMonthDay(), QDate::currentDate().toString("yyyy-MM-dd")},
    });
}

TEST(FrameworkDates, ICSTimeIsWrittenInUTC)
{
    // Berlin is one hour ahead of UTC on this date, so 09:15:41 becomes 08:15. The seconds are
    // written as 00 and cut rather than rounded, since 41 would otherwise move the minute to 16.
    const QDateTime berlin(QDate(2023, 3, 7), QTime(9, 15, 41), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(F::DateToICSFormat(berlin), "20230307T081500Z");
    const QDateTime utc(QDate(2023, 3, 7), QTime(9, 15, 41), QTimeZone::utc());
    EXPECT_EQ(F::DateToICSFormat(utc), "20230307T091500Z");
    // The current time can't be compared with a literal, so only the zero seconds and the UTC mark
    // are checked for a value in local time.
    EXPECT_TRUE(F::DateToICSFormat(QDateTime::currentDateTime()).endsWith("00Z"));
}

TEST(FrameworkDates, Durations)
{
    // A start in UTC keeps clock changes out of the sums, so the milliseconds added are exactly
    // the duration measured.
    const QDateTime start(QDate(2023, 1, 1), QTime(8, 0), QTimeZone::utc());
    // Units that are zero are left out and fractions of a second are dropped: 59,900 ms gives "59
    // sec." and no time at all gives empty text. The long row is 2 * 24 + 3 = 51 hours, 4 minutes
    // and 5 seconds, which splits back into days and hours. Only the seconds part ends without a
    // blank.
    const struct
    {
        qint64 msecs;
        const char *expected;
    } plain[] = {{0, ""},
                 {59'900, "59 sec."},
                 {3'600'000, "1 hour "},
                 {((2 * 24 + 3) * 3600 + 4 * 60 + 5) * 1000LL, "2 days 3 hours 4 min 5 sec."},
                 {24 * 3'600'000LL, "1 days "}};
    for (const auto &c : plain)
        EXPECT_EQ(F::DurationIntervalMessage(start, start.addMSecs(c.msecs)), c.expected) << c.msecs;

    // The SQL messages write numbers by the default locale, as in "1,234.50", so it is fixed here
    // and restored below. The checks in between are EXPECTs, which don't leave the test before the
    // restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The limits of 10, 40 and 90 seconds must be exceeded: exactly 40,000 ms still reports more
    // than 10 seconds, and 40,010 ms is the first row to report more than 40. In the same way
    // 90,000 ms stays in the middle band and 90,500 ms reaches the last. Each band has its own
    // wording and, with html set, its own colour, while times up to 10 seconds carry no markup.
    const struct
    {
        qint64 msecs;
        bool html;
        QString expected;
    } sql[] = {
        {10'000, false, "10.00 seconds."},
        {10'000, true, "10.00 seconds"},
        {40'000, false, "Slow, operation has taken more than 10 seconds.\r40.00 seconds."},
        {40'000, true,
         "<p><b>Slow,</b> operation has taken more than 10 seconds.\r<font color = \"#550000\">40.00 seconds "
         "</p>"},
        {40'010, false, "Quite Slow, operation has taken more than 40 seconds.\r40.01"},
        {90'000, true,
         "<p font color = \"#990000\"><b>Quite Slow,</b> operation has taken more than 40 seconds.\r90.00 "
         "seconds </p>"},
        {90'500, true,
         "<p font color = \"#DD0000\"><b>Very Slow,</b> operation has taken more than 90 seconds.\r90.50 "
         "seconds </p>"},
        {1'234'500, false, "Very Slow, operation has taken more than 90 seconds.\r1,234.50"},
    };
    for (const auto &c : sql)
        EXPECT_EQ(F::SQLDurationIntervalMessage(start, start.addMSecs(c.msecs), c.html), c.expected)
            << c.msecs;
    QLocale::setDefault(saved);
}

TEST(FrameworkDates, WorkingDaysBetween)
{
    ScriptedPrompts prompts;
    const QDate monday(2023, 3, 6);
    // Both ends count, so Monday to Friday is 5 and a single Monday is 1. Adding 13 days covers
    // two full weeks, of which 10 days are working days.
    EXPECT_EQ(F::CountDaysOfWeekBetween(monday, monday.addDays(4)), 5);
    EXPECT_EQ(F::CountDaysOfWeekBetween(monday.addDays(5), monday.addDays(6)), 0) << "weekend";
    EXPECT_EQ(F::CountDaysOfWeekBetween(monday, monday), 1);
    EXPECT_EQ(F::CountDaysOfWeekBetween(monday, monday.addDays(13)), 10);
    // Checked before the reversed range below, to show that valid ranges, even one with no working
    // day in it, raise no message.
    EXPECT_TRUE(prompts.TimedMessages.isEmpty());
    EXPECT_EQ(F::CountDaysOfWeekBetween(monday.addDays(1), monday), 0);
    ASSERT_EQ(prompts.TimedMessages.size(), 1);
    EXPECT_EQ(prompts.TimedMessages[0], "Start date " + DateToStr(monday.addDays(1)) +
                                            " is later than end date " + DateToStr(monday) +
                                            " ... cannot calculate days between");
}

TEST(FrameworkFiles, FileNameParts)
{
    // Slash, backslash and the drive's colon all end the path part. The path keeps its last
    // separator, so path and name put together give the input again: "C:\\x\\" and "y.doc".
    ExpectAll({
        {"unix path", F::GetFileNamePath("/home/a/b.txt"), "/home/a/"},
        {"unix name", F::GetFileNameWithoutPath("/home/a/b.txt"), "b.txt"},
        {"windows path", F::GetFileNamePath("C:\\x\\y.doc"), "C:\\x\\"},
        {"windows name", F::GetFileNameWithoutPath("C:\\x\\y.doc"), "y.doc"},
        {"drive only", F::GetFileNamePath("C:y"), "C:"},
        {"no path", F::GetFileNamePath("plain"), ""},
        {"no path name", F::GetFileNameWithoutPath("plain"), "plain"},
        {"program folder", F::ApplicationPath(), QCoreApplication::applicationDirPath() + "/"},
        {"temp dir", F::GetTempDir(), ""},
    });
}

TEST(FrameworkFiles, EnsureFileNameUnique)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("Report");
    // The plain name comes first when it is free. The call only proposes a name and the test makes
    // the file itself, so the next call finds it taken.
    EXPECT_EQ(F::EnsureFileNameUnique(base, ".pdf"), base + ".pdf");
    Touch(base + ".pdf");
    Touch(base + "-001.pdf");
    EXPECT_EQ(F::EnsureFileNameUnique(base, ".pdf"), base + "-002.pdf");
    // Takes -002 to -009, so that the next free number has two digits. The answer -010 shows that
    // the number is padded to three places and not merely set behind "00".
    for (int i = 2; i <= 9; ++i)
        Touch(base + QStringLiteral("-00%1.pdf").arg(i));
    EXPECT_EQ(F::EnsureFileNameUnique(base, ".pdf"), base + "-010.pdf");
}

TEST(FrameworkFiles, FoldersAndDates)
{
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    EXPECT_TRUE(F::CreateDir(dir.filePath("one")));
    EXPECT_TRUE(QFileInfo(dir.filePath("one")).isDir());
    EXPECT_TRUE(F::CreateDir(dir.filePath("one"))) << "an existing folder is fine";
    EXPECT_TRUE(prompts.Messages.isEmpty());
    // The parent "a" doesn't exist. CreateDir makes only the last level of a path, so this fails
    // with a message instead of creating both folders.
    const QString twoLevels = dir.filePath("a/b");
    EXPECT_FALSE(F::CreateDir(twoLevels));
    ASSERT_EQ(prompts.Messages.size(), 1);
    EXPECT_EQ(prompts.Messages[0], "Unable to create folder / directory \"" + twoLevels +
                                       "\", please create this folder manually and try again.");

    const QString missing = dir.filePath("missing");
    F::OpenFolder(missing);
    // Messages pile up in order: 0 came from CreateDir, 1 is from OpenFolder and 2 will be from
    // OpenFile. value() gives empty text for an entry that isn't there, so a message that never
    // came fails the comparison instead of reading past the list.
    EXPECT_EQ(prompts.Messages.value(1), "Unable to find folder: \"" + missing + "\"");
    F::OpenFile(missing + ".txt");
    // Only the start is compared, because the system's own text follows it and differs between
    // platforms.
    EXPECT_TRUE(prompts.Messages.value(2).startsWith("Sorry, failed to Open: " + missing +
                                                     ".txt\n\rSYSTEM MESSAGE: \n\r"));

    Touch(dir.filePath("f.txt"));
    // A minute of tolerance in either direction allows for a slow machine and for file times that
    // are coarser than the clock.
    EXPECT_LE(qAbs(F::FileCreationDate(dir.filePath("f.txt")).secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_FALSE(F::FileCreationDate(missing).isValid());
    EXPECT_TRUE(F::FileCreationDate("").isValid()) << "blank means the program file";
}

TEST(FrameworkFiles, SaveTextFile)
{
    ScriptedPrompts prompts;
    QTemporaryDir dir;

    const QString silent = dir.filePath("silent.txt");
    // With the last argument true no dialog is asked: the given name is used and returned. The
    // text gets a final line break in the file even though the input has none.
    EXPECT_EQ(F::SaveTextFile("line 1\nline 2", "txt", silent, true), silent);
    EXPECT_EQ(ReadAll(silent), "line 1\nline 2\n");
    EXPECT_EQ(prompts.Hints.value(0), silent + " saved to disk ");
    // A silent save reports failure by an exception, while the same bad path chosen in the dialog,
    // at the end of this test, gives a message and an empty result. Callers of the silent form
    // must be ready to catch.
    EXPECT_THROW(F::SaveTextFile("x", "txt", dir.filePath("no/such/folder.txt"), true), Exception);

    // The dialog's answer without an extension takes the default one.
    prompts.SaveAnswer = dir.filePath("export");
    EXPECT_EQ(F::SaveTextFile("a,b", "csv", "", false), dir.filePath("export.csv"));
    EXPECT_EQ(ReadAll(dir.filePath("export.csv")), "a,b\n");
    EXPECT_EQ(prompts.SaveFilters.value(0), "CSV files|*.csv| All files (*.*)|*.*");
    EXPECT_EQ(prompts.SaveDefaultNames.value(0), "Text File Export");

    // An empty answer stands for a cancelled dialog. The result is then empty, and the user gets
    // both a message and a hint. The blank extension in this call also shows that the filter falls
    // back to text files.
    prompts.SaveAnswer.clear();
    EXPECT_EQ(F::SaveTextFile("a", "", "name", false), "");
    EXPECT_EQ(prompts.SaveFilters.value(1), "Text files|*.txt| All files (*.*)|*.*");
    EXPECT_EQ(prompts.Messages.value(0), "User cancelled, file not saved");
    EXPECT_EQ(prompts.Hints.last(), "Action cancelled, no file saved.");

    // A write that fails after the dialog is told to the user.
    prompts.SaveAnswer = dir.filePath("no/such/folder.txt");
    EXPECT_EQ(F::SaveTextFile("a", "txt", "", false), "");
    // One message from the cancelled dialog and one from this failure. The silent failure above
    // added none, or the cancel message would not have been at index 0.
    ASSERT_EQ(prompts.Messages.size(), 2);
    EXPECT_TRUE(prompts.Messages[1].startsWith("Unable to save file \"" + prompts.SaveAnswer + "\""))
        << prompts.Messages[1].toStdString();
}

TEST(FrameworkSystem, ProcessExists)
{
    const QString self = QCoreApplication::applicationFilePath();
    // The test's own program is the one process sure to be running. It is found by bare file name
    // as well as by full path.
    EXPECT_TRUE(F::ProcessExists(QFileInfo(self).fileName()));
    EXPECT_TRUE(F::ProcessExists(QFileInfo(self).fileName().toUpper())) << "case is ignored";
    EXPECT_TRUE(F::ProcessExists(self));
    EXPECT_FALSE(F::ProcessExists("no-such-program-halden-7f3a"));
    EXPECT_FALSE(F::ProcessExists(""));
}

TEST(FrameworkSystem, RunAtStartUpWritesAutostartEntry)
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // RunAtStartUp writes below this folder, so the test stops here rather than go on without a
    // configured one.
    ASSERT_FALSE(configHome.isEmpty());
    ASSERT_TRUE(F::RunAtStartUp("/opt/my apps", "Halden"));
    const QString entry = ReadAll(configHome + "/autostart/Halden.desktop");
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    // The command is put in quotes because the folder has a blank in it; unquoted, it would be
    // read as a program "/opt/my" with an argument.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/my apps/Halden\"\n")) << entry.toStdString();

    QTemporaryDir dir;
    Touch(dir.filePath("file"));
    // The variable now names a plain file, and no folder can be created below a file, so writing
    // the entry must fail. The old value is put back afterwards, since the environment is shared
    // by the whole process.
    qputenv("XDG_CONFIG_HOME", dir.filePath("file").toUtf8());
    EXPECT_FALSE(F::RunAtStartUp("/opt", "Halden")) << "a config folder that cannot hold autostart";
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
}

TEST(FrameworkColours, StateColours)
{
    // Known states map to fixed colours, and other numbers are taken as the colour itself. 31 and
    // 1179 stand next to the known 30 and 1178 to show that single codes are matched, not ranges.
    const struct
    {
        int state;
        qint32 expected;
    } cases[] = {{0, 0xffffff},        {5, 0xf0caa6},        {30, 0x808080},   {21, 0x0000ff},
                 {1178, 0x90ee90},     {1182, 0xc4e4ff},     {1184, 0x7aa0ff}, {20001400, 0xf0fff0},
                 {20003659, 0xc4e4ff}, {20004070, 0xdda0dd}, {31, 31},         {1179, 1179},
                 {0x123456, 0x123456}};
    for (const auto &c : cases)
        EXPECT_EQ(TColorFromColor(F::FrameworkColor(c.state)), c.expected) << c.state;
    // This state follows the palette in use, so it has no fixed number and can't stand in the
    // table.
    EXPECT_EQ(F::FrameworkColor(7), QGuiApplication::palette().color(QPalette::Highlight));

    EXPECT_EQ(TColorFromColor(F::NextColor(ColorFromTColor(0x000000), false)), 0x000080);
    EXPECT_EQ(TColorFromColor(F::NextColor(ColorFromTColor(0x0000ff), false)), 0x000000) << "last entry";
    EXPECT_EQ(TColorFromColor(F::NextColor(ColorFromTColor(0x123456), false)), 0x000000)
        << "not in the table";
    EXPECT_EQ(TColorFromColor(F::NextColor(ColorFromTColor(0x808080), true)), 0x7e7efe);
    // With pastels asked for, the step after the last one leads to 0xd6eef5 and not back to
    // 0x000000, as it does without them.
    EXPECT_EQ(TColorFromColor(F::NextColor(ColorFromTColor(0x7e7efe), true)), 0xd6eef5) << "last pastel";
}

TEST(FrameworkScrambler, RoundTripsAndRejectsBadText)
{
    const QString texts[] = {"", "secret", "Pässwörd €✓ 𝄞"};
    // Each text runs with the smallest, a middle and the largest 16-bit key, so arithmetic that
    // wraps at either end of the key's range is covered.
    for (const QString &text : texts)
        for (quint16 key : {quint16(0), quint16(12345), quint16(65535)}) {
            const QString scrambled = F::EncryptStr(text, key);
            // Two hex digits stand for each UTF-8 byte, not for each character: "secret" gives 12
            // digits, and the last text, with 22 bytes, gives 44.
            EXPECT_EQ(scrambled.size(), text.toUtf8().size() * 2);
            EXPECT_TRUE(QRegularExpression("^[0-9A-F]*$").match(scrambled).hasMatch())
                << scrambled.toStdString();
            EXPECT_EQ(F::DecryptStr(scrambled, key), text) << key;
            EXPECT_EQ(F::DecryptStr(scrambled.toLower() + "7", key), text)
                << "lower case, odd character ignored";
        }
    // Stored values depend on these exact bytes.
    EXPECT_EQ(F::EncryptStr("abc", 1234), "65B1A5");
    EXPECT_NE(F::EncryptStr("secret", 1), F::EncryptStr("secret", 2));
    EXPECT_EQ(F::DecryptStr("41G1", 1234), "");
    // The length is even, so it is the blank that spoils the text. One bad character empties the
    // whole result; no part of it is decoded.
    EXPECT_EQ(F::DecryptStr("4 41", 1234), "");
}

TEST(FrameworkTrace, DebugLogWritesOneLineOnlyWhenAskedAndErrorsAlways)
{
    trace.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureTrace);
    // Info messages of this category are still off here, so this line must leave nothing in trace.
    DebugLog("not asked for");
    ErrorLog("an error");
    QLoggingCategory::setFilterRules(QStringLiteral("halden.trace.info=true"));
    const QDateTime now = QDateTime::currentDateTime();
    DebugLog("hello there");
    DebugLogFmt("%d items in %s", {3, "list"});
    // Rules and handler are restored before the first ASSERT, which could otherwise leave the test
    // with CaptureTrace still installed for those that follow.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    ASSERT_EQ(trace.size(), 3);
    // Taking the error off the front leaves the two debug lines at 0 and 1.
    EXPECT_EQ(trace.takeFirst(), "Halden an error");
    const QString date = FormatDateTime(ShortDateFormat(), now);
    // The comparison ends with the date and a blank, because what follows depends on the moment of
    // the call.
    EXPECT_TRUE(trace[0].startsWith("Halden hello there " + date + " ")) << trace[0].toStdString();
    EXPECT_FALSE(trace[0].contains('\n'));
    EXPECT_TRUE(trace[1].startsWith("Halden 3 items in list " + date + " ")) << trace[1].toStdString();
}

TEST(FrameworkTrace, AccessorHonoursAppExiting)
{
    // Clears away an instance that an earlier test may have left. The accessor creates one on
    // demand, so there may be one made here just to be deleted.
    delete FrameworkFunctions();
    AppExiting = true;
    EXPECT_EQ(FrameworkFunctions(), nullptr) << "never created while exiting";
    AppExiting = false;
    TvqFrameworkFunctions *instance = FrameworkFunctions();
    ASSERT_NE(instance, nullptr);
    // The application object is the parent, so Qt frees the instance with it unless it is deleted
    // earlier, as below.
    EXPECT_EQ(instance->parent(), QCoreApplication::instance());
    EXPECT_EQ(FrameworkFunctions(), instance);
    AppExiting = true;
    EXPECT_EQ(FrameworkFunctions(), instance) << "the existing instance is still answered";
    delete instance;
    // The accessor must forget a deleted instance, or it would hand out a dangling pointer.
    // AppExiting is still true here, so it can't hide that by creating a new one.
    EXPECT_EQ(FrameworkFunctions(), nullptr) << "and none once it is freed";
    AppExiting = false;
}
