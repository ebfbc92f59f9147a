#include "platform/rtl/Csv.h"

#include "rtl_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Csv, QuoteOnlyWhatNeedsIt)
{
    struct Row
    {
        const char *name;
        QString cell;
        QChar delimiter;
        QString expected;
    };
    const Row rows[] = {
        {"plain", "plain", u',', "plain"},
        {"empty", "", u',', ""},
        {"comma", "a,b", u',', "\"a,b\""},
        {"quote_doubled", "say \"hi\"", u',', "\"say \"\"hi\"\"\""},
        {"line_feed", "line\nbreak", u',', "\"line\nbreak\""},
        {"carriage_return", "cr\r", u',', "\"cr\r\""},
        {"blanks_left_alone", " lead ", u',', " lead "},
        {"other_delimiter", "a;b", u';', "\"a;b\""},
        {"comma_under_other_delimiter", "a,b", u';', "a,b"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CsvQuote(r.cell, r.delimiter), r.expected);
    }
    EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",");
    EXPECT_EQ(CsvLine({"x;y", "z"}, u';'), "\"x;y\";z");
}

TEST(Csv, WriterWritesUtf8WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    TCsvWriter w;
    ASSERT_TRUE(w.Open(path)) << w.ErrorText().toStdString();
    EXPECT_TRUE(w.WriteLine({"Name", "Amount"}));
    EXPECT_TRUE(w.WriteLine({QStringLiteral("\u00a3 \"x\""), "1,5"}));
    ASSERT_TRUE(w.Close()) << w.ErrorText().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Name,Amount\r\n\"\xC2\xA3 \"\"x\"\"\",\"1,5\"\r\n"));
}

TEST(Csv, WriterReportsFailure)
{
    QTemporaryDir dir;
    TCsvWriter w;
    EXPECT_FALSE(w.Open(dir.filePath("no/such/folder/out.csv")));
    EXPECT_FALSE(w.ErrorText().isEmpty());
    EXPECT_FALSE(w.WriteLine({"a"}));
    EXPECT_FALSE(w.Close());

    TCsvWriter unopened;
    EXPECT_FALSE(unopened.WriteLine({"a"}));
    EXPECT_FALSE(unopened.ErrorText().isEmpty());
}

TEST(Csv, UnclosedWriterLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    {
        TCsvWriter w;
        ASSERT_TRUE(w.Open(path));
        w.WriteLine({"new"});
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old\r\n"));
}

} // namespace
