/*
 * Checks an INI store held in memory. SetText loads text, the Read and Write calls find sections
 * and keys without regard to case, and Text gives the whole content back. Golden files and short
 * literals pin the exact output, so lines outside an edit or a section merge must come back
 * unchanged, line breaks included. The last tests cover how integers, booleans, floats and dates
 * are turned into text and back.
 */
#include "platform/rtl/IniFile.h"

#include "rtl_fixture.h"
#include "testmain/TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

QString ReadData(const QString &name)
{
    QFile f(TestSourceFolder(__FILE__) + QStringLiteral("/data/") + name);
    // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
    // Opening without QIODevice::Text keeps carriage returns, which a CR LF round trip depends on.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

TEST(MemIniFile, GoldenRoundTripIsLossFree)
{
    for (const char *name : {"ini_roundtrip.ini", "ini_crlf_no_final_break.ini"}) {
        SCOPED_TRACE(name);
        const QString text = ReadData(QString::fromLatin1(name));
        TMemIniFile ini;
        ini.SetText(text);
        EXPECT_EQ(ini.Text(), text);
    }
}

TEST(MemIniFile, RoundTripEdgeTexts)
{
    // Covers LF, CR LF and lone CR breaks, a last line without a break and a key ahead of the
    // first section; none may be normalised.
    const char *rows[] = {"",
                          ";only a comment\n",
                          "\n\n[A]\n\n",
                          "[A]\r\nk=v\r\n",
                          "[A]\rk=v",
                          "key=before any section\n[A]\n"};
    for (const char *row : rows) {
        SCOPED_TRACE(row);
        TMemIniFile ini;
        ini.SetText(QString::fromUtf8(row));
        EXPECT_EQ(ini.Text(), QString::fromUtf8(row));
    }
}

TEST(MemIniFile, ReadsWhatTheTextHolds)
{
    TMemIniFile ini;
    ini.SetText(ReadData(QStringLiteral("ini_roundtrip.ini")));
    EXPECT_EQ(ini.ReadString("DATABASE", "host", "?"), "db.local"); // trimmed, any case
    EXPECT_EQ(ini.ReadInteger("database", "PORT", 0), 12010);
    // Only the first = parts key from value, so the later ones stay in the value.
    EXPECT_EQ(ini.ReadString("Database", "Filter", "?"), "Status='Open' AND Kind=2");
    // A key with nothing after the = is present and gives an empty string; the default is for a
    // missing key.
    EXPECT_EQ(ini.ReadString("Layout", "Empty", "?"), "");
    EXPECT_EQ(ini.ReadString("Layout", "Missing", "?"), "?");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Database", "Layout"}));
    EXPECT_EQ(ini.ReadSection("database"), QStringList({"Host", "Port", "Filter"}));
    EXPECT_EQ(ini.ReadSectionValues("Layout"), QStringList({"Grid.Columns=Name,Amount;Date", "Empty="}));
    EXPECT_TRUE(ini.SectionExists("layout"));
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
    EXPECT_TRUE(ini.ValueExists("Layout", "EMPTY"));
    // Only ";" starts a comment line.
    TMemIniFile hashes;
    hashes.SetText(QStringLiteral("[S]\n#name=value\n;gone=1\n"));
    EXPECT_EQ(hashes.ReadString("S", "#name", "?"), "value");
    EXPECT_EQ(hashes.ReadSection("S"), QStringList({"#name"}));
    EXPECT_FALSE(ini.ValueExists("Database", "not a key line"));
    EXPECT_TRUE(ini.ReadSection("Nowhere").isEmpty());
}

TEST(MemIniFile, GoldenEdits)
{
    TMemIniFile ini;
    ini.SetText(ReadData(QStringLiteral("ini_edit.in.ini")));
    ini.WriteString("general", "username", "Bob"); // keeps the written key's case
    ini.WriteString("General", "Theme", "dark");   // unchanged value: line untouched
    ini.WriteString("General", "Language", "en");  // new key: before the blank line
    ini.DeleteKey("Window", "TOP");                // every line of the key
    ini.WriteBool("Window", "Maximised", true);
    ini.EraseSection("obsolete");
    ini.WriteInteger("Counters", "Runs", 42);
    ini.WriteFloat("Counters", "Ratio", 0.25);
    ini.WriteDateTime("Counters", "Stamp", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(ini.Text(), ReadData(QStringLiteral("ini_edit.out.ini")));
}

TEST(MemIniFile, GoldenDuplicateSectionsMerge)
{
    TMemIniFile ini;
    ini.SetText(ReadData(QStringLiteral("ini_merge.in.ini")));
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "b"}));
    EXPECT_EQ(ini.ReadString("a", "two", ""), "2");
    EXPECT_EQ(ini.ReadString("a", "one", ""), "1"); // the first of a repeated key wins
    // No edit happens before this comparison, so the merged layout has to come from loading and
    // reading alone.
    EXPECT_EQ(ini.Text(), ReadData(QStringLiteral("ini_merge.out.ini")));
}

TEST(MemIniFile, NewTextFromNothing)
{
    TMemIniFile ini;
    ini.WriteString("A", "k", "v");
    ini.WriteString("B", "x", "y");
    // Text built from nothing uses LF, puts one blank line between sections and ends with a break.
    EXPECT_EQ(ini.Text(), "[A]\nk=v\n\n[B]\nx=y\n");
    ini.Clear();
    EXPECT_EQ(ini.Text(), "");
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(MemIniFile, IntegerAndBoolValues)
{
    struct Row
    {
        const char *value;
        int integer;  // default 7 when not an integer
        bool boolean; // default true when not an integer
    };
    // Hex may start with $ or 0x. $FFFFFFFF fills all 32 bits and reads as -1, while 99999999999
    // doesn't fit and gives the default. An integer other than 0 counts as true, so -3 is true;
    // the word "true" is not an integer, so ReadInteger gives 7.
    const Row rows[] = {
        {"0", 0, false},   {"1", 1, true},     {"-3", -3, true},         {" 12 ", 12, true},
        {"$1F", 31, true}, {"0x10", 16, true}, {"$FFFFFFFF", -1, true},  {"true", 7, true},
        {"", 7, true},     {"1.5", 7, true},   {"99999999999", 7, true}, {"$", 7, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        TMemIniFile ini;
        ini.WriteString("S", "K", QString::fromLatin1(r.value));
        EXPECT_EQ(ini.ReadInteger("S", "K", 7), r.integer);
        EXPECT_EQ(ini.ReadBool("S", "K", true), r.boolean);
    }
    TMemIniFile ini;
    ini.SetText("[S]\nK=false\n");
    EXPECT_FALSE(ini.ReadBool("S", "K", false));
    ini.WriteBool("S", "K", false);
    EXPECT_EQ(ini.ReadString("S", "K", ""), "0");
}

TEST(MemIniFile, FloatsAndDatesAreInvariantAndReadTheLocaleForm)
{
    TMemIniFile ini;
    for (double v : {0.1, -2.5, 1e20, 1234567.125}) {
        ini.WriteFloat("S", "F", v);
        // The comparison is exact on purpose: the written digits must identify the same double,
        // yet stay short, as 0.1 is stored as "0.1".
        EXPECT_EQ(ini.ReadFloat("S", "F", 0), v);
    }
    ini.WriteFloat("S", "F", 0.1);
    EXPECT_EQ(ini.ReadString("S", "F", ""), "0.1");
    ini.WriteString("S", "F", "junk");
    EXPECT_EQ(ini.ReadFloat("S", "F", 4.5), 4.5);

    const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    ini.WriteDateTime("S", "D", stamp);
    // Stored in ISO order with milliseconds, so the value reads back whole.
    EXPECT_EQ(ini.ReadString("S", "D", ""), "2024-03-05 14:07:09.045");
    EXPECT_EQ(ini.ReadDateTime("S", "D", QDateTime()), stamp);

    // 1,5 and 05.03.2024 are not in the stored form, so reading them has to use the default
    // locale. This test has no fixture, so it puts the locale back itself.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ini.WriteString("S", "F", "1,5");
    EXPECT_EQ(ini.ReadFloat("S", "F", 0), 1.5);
    ini.WriteString("S", "D", "05.03.2024 14:07:09");
    EXPECT_EQ(ini.ReadDateTime("S", "D", QDateTime()), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QLocale::setDefault(QLocale::system());
    ini.WriteString("S", "D", "not a date");
    EXPECT_FALSE(ini.ReadDateTime("S", "D", QDateTime()).isValid());
}

} // namespace
