/*
 * Checks that CSV text survives writing and reading, and that input which cannot be read is
 * refused with its line and field. CsvQuote and CsvLine form the text, TCsvWriter puts it into a
 * file that takes effect only on Close, and CsvReadBytes or TCsvReader turns bytes back into
 * records. One table of inputs drives both the reader and the index, each fed whole and byte by
 * byte, so the four ways must agree. A writer for spreadsheets also marks texts that would run as
 * formulas.
 */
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
    // Quotes are added for the delimiter in use, a quote, a CR or an LF. Blanks alone do not call
    // for them, and a comma is plain text when the delimiter is a semicolon.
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
    // The empty last cell still has its comma before it, so the line reads back as three cells.
    EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",");
    EXPECT_EQ(CsvLine({"x;y", "z"}, u';'), "\"x;y\";z");
}

// Written is the cell as a spreadsheet file holds it. A text that starts with =, +, -, @, a tab or
// a CR gets an apostrophe in front and is quoted, unless the whole text is a number: -19.49 stays
// as it is, while -2+3 becomes "'-2+3". The mark counts only in first place, so a=b and a text
// with a leading blank are left alone.
struct TSpreadsheetCase
{
    const char *Name;
    QString Cell;
    QString Written; // in a file for a spreadsheet
};

// A text a spreadsheet would run is written as text; numbers and other texts as before.
const TSpreadsheetCase SpreadsheetCases[] = {
    {"formula", "=HYPERLINK(\"http://x.example\",\"Pay\")",
     "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"Pay\"\")\""},
    {"plus", "+44 20 7946 0000", "\"'+44 20 7946 0000\""},
    {"minus text", "-2+3", "\"'-2+3\""},
    {"at", "@SUM(A1:A2)", "\"'@SUM(A1:A2)\""},
    {"tab", "\tcmd", "\"'\tcmd\""},
    {"carriage return", "\r=1+1", "\"'\r=1+1\""},
    {"comma after the mark", "=1,2", "\"'=1,2\""},
    {"lone minus", "-", "\"'-\""},
    {"negative number", "-19.49", "-19.49"},
    {"signed number", "+3", "+3"},
    {"exponent", "-1e5", "-1e5"},
    {"number", "19.49", "19.49"},
    {"mark inside", "a=b", "a=b"},
    {"blank first", " =x", " =x"},
    {"empty", "", ""},
    {"quoted as before", "Smith, Jones", "\"Smith, Jones\""},
};

void PrintTo(const TSpreadsheetCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class CsvSpreadsheet : public ::testing::TestWithParam<TSpreadsheetCase>
{
};

// The same cell is written in both ways: marked for a spreadsheet, and unmarked for a program,
// where it must read back exactly.
TEST_P(CsvSpreadsheet, FormulaTextsAreWrittenAsText)
{
    const TSpreadsheetCase &c = GetParam();
    EXPECT_EQ(CsvQuote(c.Cell, u',', TCsvFor::Spreadsheet), c.Written);
    // A file for a program keeps every text as it stands.
    const TCsvFileContent read = CsvReadBytes((CsvLine({c.Cell, "x"}) + "\r\n").toUtf8());
    ASSERT_EQ(read.Records.size(), 1);
    EXPECT_EQ(read.Records[0].Cells[0].Text, c.Cell);
}

INSTANTIATE_TEST_SUITE_P(Cells, CsvSpreadsheet, ::testing::ValuesIn(SpreadsheetCases),
                         [](const ::testing::TestParamInfo<TSpreadsheetCase> &aInfo) {
                             QString name = QString::fromLatin1(aInfo.param.Name);
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

// A lone empty cell written as nothing would look like an empty line, so it is written as two
// quotes; a row without cells gives an empty text.
TEST(Csv, ARowOfOneEmptyCellIsTwoQuotes)
{
    EXPECT_EQ(CsvLine({""}), "\"\"");
    EXPECT_EQ(CsvLine({}), "");
    QTemporaryDir dir;
    const QString path = dir.filePath("one.csv");
    TCsvWriter w(u',', TCsvFor::Spreadsheet);
    ASSERT_TRUE(w.Open(path));
    EXPECT_TRUE(w.WriteLine({"a"}));
    EXPECT_TRUE(w.WriteLine({""}));
    // An empty cell that is not flagged as quoted still gets its quotes when it is the only one in
    // the record.
    EXPECT_TRUE(w.WriteRecord({{"", false}}));
    // The writer applies the spreadsheet rule given to its constructor: =1 is marked, and -1
    // passes as a number.
    EXPECT_TRUE(w.WriteLine({"=1", "-1"}));
    // The file is read only after Close, since nothing reaches the path before it.
    ASSERT_TRUE(w.Close());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\n\"\"\r\n\"\"\r\n\"'=1\",-1\r\n"));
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
    // The pound sign is the two bytes C2 A3, the file has no byte order mark, and the last line
    // has its CR LF too.
    EXPECT_EQ(f.readAll(), QByteArray("Name,Amount\r\n\"\xC2\xA3 \"\"x\"\"\",\"1,5\"\r\n"));
}

TEST(Csv, WriterReportsFailure)
{
    QTemporaryDir dir;
    TCsvWriter w;
    EXPECT_FALSE(w.Open(dir.filePath("no/such/folder/out.csv")));
    EXPECT_FALSE(w.ErrorText().isEmpty());
    // After a failed Open the writer refuses lines and Close as well, so a caller that checks only
    // Close still learns of the failure.
    EXPECT_FALSE(w.WriteLine({"a"}));
    EXPECT_FALSE(w.Close());

    // A writer that was never opened must report an error text too, not just return false.
    TCsvWriter unopened;
    EXPECT_FALSE(unopened.WriteLine({"a"}));
    EXPECT_FALSE(unopened.ErrorText().isEmpty());
}

// The inner blocks matter: the first closes the old file before the writer starts, the second
// destroys the writer without Close, which must drop the new content and keep the old.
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

namespace {

// The cells of every record, each cell's text in brackets ("[a][b]"), a quoted empty cell as "[\"\"]".
QStringList Shown(const QList<TCsvRecord> &aRecords)
{
    QStringList rows;
    for (const TCsvRecord &record : aRecords) {
        // The line on which the record starts comes first, as in "4:[next][y]".
        QString row = QString::number(record.Line) + u':';
        for (const TCsvCell &cell : record.Cells)
            row += u'[' + (cell.Text.isEmpty() && cell.Quoted ? QStringLiteral("\"\"") : cell.Text) + u']';
        rows << row;
    }
    return rows;
}

// Either Records or Refusal is filled; the empty file leaves both empty, as it is accepted and has
// no records.
struct TReadCase
{
    const char *Name;
    QByteArray Bytes;
    QStringList Records; // "line:[cell][cell]"
    QString Refusal;     // "line,field: reason" when refused
};

QString RefusalText(const TCsvProblem &aProblem)
{
    return QStringLiteral("%1,%2: %3").arg(aProblem.Line).arg(aProblem.Field).arg(aProblem.Reason);
}

const TReadCase ReadCases[] = {
    {"quotes and doubled quotes", "\"say \"\"hi\"\"\",x\r\n", {"1:[say \"hi\"][x]"}, {}},
    {"a quoted b,c is one cell", "a,\"b,c\",d\r\n", {"1:[a][b,c][d]"}, {}},
    {"line breaks inside quotes",
     "\"one\r\ntwo\nthree\",x\r\nnext,y\r\n",
     {"1:[one\r\ntwo\nthree][x]", "4:[next][y]"},
     {}},
    {"CR line ends", "a,b\rc,d\r", {"1:[a][b]", "2:[c][d]"}, {}},
    {"LF line ends", "a,b\nc,d\n", {"1:[a][b]", "2:[c][d]"}, {}},
    {"CR LF line ends", "a,b\r\nc,d\r\n", {"1:[a][b]", "2:[c][d]"}, {}},
    {"a last line without its end", "a,b\r\nc,d", {"1:[a][b]", "2:[c][d]"}, {}},
    {"UTF-8 BOM skipped, every character kept",
     "\xEF\xBB\xBF\xC3\xA9,$&\t^`{}~,\"\"\n",
     {"1:[é][$&\t^`{}~][\"\"]"},
     {}},
    {"UTF-16 known by its BOM",
     QByteArray("\xFF\xFE"
                "a\0,\0\xE9\0\n\0",
                10),
     {"1:[a][é]"},
     {}},
    {"UTF-16 big endian", QByteArray("\xFE\xFF\0a\0,\0b", 8), {"1:[a][b]"}, {}},
    {"four fields under three", "a,b,c\n1,2,3,4\n", {"1:[a][b][c]", "2:[1][2][3][4]"}, {}},
    {"empty file", "", {}, {}},
    {"a quote inside a cell, text after a closing quote, an empty line",
     "a\"b,\"c\"d\n\n",
     {"1:[a\"b][cd]", "2:[]"},
     {}},
    {"Latin-1 bytes refused", "ok,1\ncaf\xE9,2\n", {}, "2,1: bytes that are not UTF-8"},
    {"a sequence cut off at the end", "ok,\xC3", {}, "1,2: bytes that are not UTF-8"},
    {"an unclosed quote refused at its line", "a,b\nc,\"open\nmore\n", {}, "2,2: a quote that is not closed"},
    {"UTF-16 without a BOM refused",
     QByteArray("a\0,\0b\0", 6),
     {},
     "1,1: a NUL character (a UTF-16 file without its byte order mark?)"},
};

TEST(Csv, ReaderGivesEveryCellOrRefusesWithLineAndField)
{
    for (const TReadCase &c : ReadCases) {
        SCOPED_TRACE(c.Name);
        const TCsvFileContent whole = CsvReadBytes(c.Bytes);
        EXPECT_EQ(whole.Refused() ? RefusalText(whole.Problem) : QString(), c.Refusal);
        // Records are compared only for accepted input; what a refused result may still hold is
        // left open.
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(Shown(whole.Records), c.Records);
        }
        // Pieces cut anywhere, even inside a character or between CR and LF, read the same.
        TCsvReader reader;
        QList<TCsvRecord> records;
        bool ok = true;
        // One byte per call is the hardest split, as the reader must carry half a character, a CR
        // or an open quote over to the next call. Feeding stops at the first refusal, so that its
        // problem is the one compared.
        for (qsizetype i = 0; i < c.Bytes.size() && ok; ++i)
            ok = reader.Feed(QByteArrayView(c.Bytes).sliced(i, 1), records);
        // Finish delivers a last line without its end. Only here can an unclosed quote or a
        // character cut off at the end be noticed, since more bytes might have followed.
        ok = ok && reader.Finish(records);
        EXPECT_EQ(ok ? QString() : RefusalText(reader.Problem()), c.Refusal);
        if (ok) {
            EXPECT_EQ(Shown(records), c.Records);
        }
    }
}

// The index finds the records the reader reads, cell for cell, and refuses what it refuses, whether
// the bytes come at once or one at a time.
TEST(Csv, IndexFindsTheReadersRecordsOrItsRefusal)
{
    const auto check = [](const TReadCase &c, const TCsvIndex &index) {
        EXPECT_EQ(index.Refused() ? RefusalText(index.Problem) : QString(), c.Refusal);
        if (!c.Refusal.isEmpty())
            return;
        QList<TCsvRecord> records;
        // Starts at 1 because MostCells is expected to be 1 even when the file has no records.
        int most = 1;
        for (qsizetype i = 0; i < index.Count(); ++i) {
            // The index gives cells but no line numbers, so the line is set to 0.
            records.append({index.Record(i), 0});
            most = qMax(most, int(records.last().Cells.size()));
        }
        // Takes the line number off the table's text to match: "4:[next][y]" becomes
        // "0:[next][y]". The first colon is always the one after the number.
        QStringList expected;
        for (const QString &record : c.Records)
            expected << QStringLiteral("0:") + record.mid(record.indexOf(u':') + 1);
        EXPECT_EQ(Shown(records), expected);
        EXPECT_EQ(index.MostCells, most);
    };
    for (const TReadCase &c : ReadCases) {
        SCOPED_TRACE(c.Name);
        check(c, CsvIndexBytes(c.Bytes));
        TCsvIndexer indexer;
        bool ok = true;
        for (qsizetype i = 0; i < c.Bytes.size() && ok; ++i)
            ok = indexer.Feed(QByteArrayView(c.Bytes).sliced(i, 1));
        // Finish is skipped after a refusal; Index() then still carries the problem that check
        // compares.
        if (ok)
            indexer.Finish();
        check(c, indexer.Index());
    }
}

TEST(Csv, RecordsWrittenReadBackAsTheyWere)
{
    // The first record holds an empty cell that was quoted and one that was not. The two must stay
    // different in the file, "" against nothing between the commas.
    const QList<QList<TCsvCell>> records{{{"a,b", false}, {"", true}, {"", false}},
                                         {{"line\nbreak \"q\"", false}, {"é", false}}};
    QTemporaryDir dir;
    const QString file = dir.filePath("records.csv");
    TCsvWriter writer;
    ASSERT_TRUE(writer.Open(file));
    for (const auto &record : records)
        ASSERT_TRUE(writer.WriteRecord(record));
    ASSERT_TRUE(writer.Close());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const TCsvFileContent read = CsvReadBytes(f.readAll());
    ASSERT_FALSE(read.Refused());
    ASSERT_EQ(read.Records.size(), records.size());
    for (qsizetype r = 0; r < records.size(); ++r)
        for (qsizetype i = 0; i < records[r].size(); ++i) {
            EXPECT_EQ(read.Records[r].Cells[i].Text, records[r][i].Text);
            // The quoted flag is compared only for empty cells. A cell such as a,b is quoted
            // because its text needs it, so its flag may come back different from the one written.
            EXPECT_EQ(read.Records[r].Cells[i].Text.isEmpty() && read.Records[r].Cells[i].Quoted,
                      records[r][i].Text.isEmpty() && records[r][i].Quoted);
        }
}

} // namespace
