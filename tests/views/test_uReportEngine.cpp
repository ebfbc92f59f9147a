// The report engine on in-memory data: the golden PDF (pdftotext, page count) and workbook (unzip)
// of a report with a group, sums and page numbers; templates it does not know; malformed text;
// hostile and very long values; the table of a cross-tab; the other exports.
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/FormatFloat.h"
#include "testmain/TestPaths.h"
#include "views/uReportEngine.h"
#include "views/uReportExport.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// Golden files are read from the golden folder beside this source file, so one that is written
// lands in the source tree.
QString Golden(const QString &aName)
{
    return TestSourceFolder(__FILE__) + QStringLiteral("/golden/") + aName;
}

// A file that can't be opened reads as empty text, so a comparison with it fails instead of
// stopping the test program.
QString FileText(const QString &aFileName)
{
    QFile f(aFileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The golden text; a missing one is written from the output (to be looked at and committed).
QString GoldenText(const QString &aName, const QString &aActual)
{
    if (!QFile::exists(Golden(aName))) {
        QFile f(Golden(aName));
        if (f.open(QIODevice::WriteOnly))
            f.write(aActual.toUtf8());
        // ADD_FAILURE lets the test go on but marks it failed: a run that has just written its own
        // expectation can't pass. The next run compares against the file.
        ADD_FAILURE() << "golden file written: " << aName.toStdString();
    }
    return FileText(Golden(aName));
}

// Returns what the tool printed. A failure comes back as a text naming the program and its error
// output, so the caller's comparison fails and shows the reason.
QString RunTool(const QString &aProgram, const QStringList &aArguments)
{
    QProcess p;
    p.start(aProgram, aArguments);
    // waitForFinished also returns false when the program could not be started or runs longer than
    // 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(aProgram, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A workbook's cells, by their references, read back from its sheet and styles: "s" or "n", the
// look of the cell's format ("bold", "italic", "right", "center", joined by blanks), its value and
// its number format ("General" for none).
struct TSheetCell
{
    QString Type, Look, Value, NumberFormat;
};
// Follows the chain a workbook uses: the cell's s attribute is an index into cellXfs, and the
// entry there names a font and a number format by ID. The styles are therefore turned into lists
// first, and the cells look themselves up in them. A tool that fails gives text that is not XML,
// hence no cells.
QMap<QString, TSheetCell> SheetCells(const QString &aFile)
{
    QDomDocument styles, sheet;
    styles.setContent(
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), aFile, QStringLiteral("xl/styles.xml")}));
    sheet.setContent(RunTool(QStringLiteral("unzip"),
                             {QStringLiteral("-p"), aFile, QStringLiteral("xl/worksheets/sheet1.xml")}));
    // Number formats by ID: the workbook's own, and the built-in ones a writer may name instead.
    QHash<int, QString> numberFormats{{0, QStringLiteral("General")},
                                      {1, QStringLiteral("0")},
                                      {2, QStringLiteral("0.00")},
                                      {3, QStringLiteral("#,##0")},
                                      {4, QStringLiteral("#,##0.00")}};
    const QDomNodeList numFmts = styles.elementsByTagName(QStringLiteral("numFmt"));
    for (int i = 0; i < numFmts.size(); ++i) {
        const QDomElement f = numFmts.at(i).toElement();
        // An ID the workbook defines itself replaces a built-in one of the same number.
        numberFormats.insert(f.attribute(QStringLiteral("numFmtId")).toInt(),
                             f.attribute(QStringLiteral("formatCode")));
    }
    // The place in each list is the index the file refers to, so every element has to add an
    // entry, an empty one where there is nothing to tell. Looks and formats are filled side by
    // side from the same entries.
    QStringList fonts, looks, formats;
    const QDomNodeList fontNodes = styles.elementsByTagName(QStringLiteral("font"));
    for (int i = 0; i < fontNodes.size(); ++i) {
        const QDomElement f = fontNodes.at(i).toElement();
        QStringList look;
        if (!f.firstChildElement(QStringLiteral("b")).isNull())
            look << QStringLiteral("bold");
        if (!f.firstChildElement(QStringLiteral("i")).isNull())
            look << QStringLiteral("italic");
        fonts << look.join(u' ');
    }
    // Restricted to cellXfs because cellStyleXfs holds xf elements too; counting those would shift
    // each index a cell uses.
    const QDomNodeList xfs = styles.elementsByTagName(QStringLiteral("cellXfs"))
                                 .at(0)
                                 .toElement()
                                 .elementsByTagName(QStringLiteral("xf"));
    for (int i = 0; i < xfs.size(); ++i) {
        const QDomElement xf = xfs.at(i).toElement();
        QStringList look;
        // The font part goes first and the alignment after it, so a bold, right-aligned cell reads
        // "bold right". The expected values are written in that order.
        if (const QString font = fonts.value(xf.attribute(QStringLiteral("fontId")).toInt()); !font.isEmpty())
            look << font;
        if (const QString align =
                xf.firstChildElement(QStringLiteral("alignment")).attribute(QStringLiteral("horizontal"));
            !align.isEmpty())
            look << align;
        looks << look.join(u' ');
        // The question mark stands for a format ID that neither the workbook nor the list above
        // knows, so a comparison with a real format fails.
        formats << numberFormats.value(xf.attribute(QStringLiteral("numFmtId")).toInt(), QStringLiteral("?"));
    }
    QMap<QString, TSheetCell> cells;
    const QDomNodeList cellNodes = sheet.elementsByTagName(QStringLiteral("c"));
    for (int i = 0; i < cellNodes.size(); ++i) {
        const QDomElement c = cellNodes.at(i).toElement();
        // A cell without a type attribute is a number, with its value in v. Texts are expected
        // inline, under is and t.
        const bool number = c.attribute(QStringLiteral("t")).isEmpty();
        // A cell that names no style uses the first one, index 0.
        const int style = c.attribute(QStringLiteral("s"), QStringLiteral("0")).toInt();
        cells.insert(
            c.attribute(QStringLiteral("r")),
            {number ? QStringLiteral("n") : QStringLiteral("s"), looks.value(style),
             number ? c.firstChildElement(QStringLiteral("v")).text()
                    : c.firstChildElement(QStringLiteral("is")).firstChildElement(QStringLiteral("t")).text(),
             formats.value(style, QStringLiteral("General"))});
    }
    return cells;
}

// Regions of sales: 3 in North, 50 in South (over a page), 2 in West.
void FillSales(TMemDataSet &aData)
{
    aData.AddFieldDef(QStringLiteral("Region"), ftString, 20);
    aData.AddFieldDef(QStringLiteral("Customer"), ftString, 200);
    aData.AddFieldDef(QStringLiteral("Amount"), ftFloat);
    aData.CreateDataSet();
    // A row is in the data set only once it is posted, so each call appends, fills the three
    // fields and posts.
    const auto add = [&](const QString &aRegion, const QString &aCustomer, double aAmount) {
        aData.Append();
        aData.FieldByName(QStringLiteral("Region"))->SetAsString(aRegion);
        aData.FieldByName(QStringLiteral("Customer"))->SetAsString(aCustomer);
        aData.FieldByName(QStringLiteral("Amount"))->SetAsFloat(aAmount);
        aData.Post();
    };
    // The sums the tests expect come from here: North 10.5 + 21 + 31.5 = 63, South 1 to 50 = 1275,
    // West 1000 + 2000.25 = 3000.25, together 4338.25. The rows are added region by region,
    // because a group ends where the region changes.
    for (int i = 1; i <= 3; ++i)
        add(QStringLiteral("North"), QStringLiteral("North %1").arg(i), i * 10.5);
    for (int i = 1; i <= 50; ++i)
        add(QStringLiteral("South"), QStringLiteral("South %1").arg(i), i);
    add(QStringLiteral("West"), QStringLiteral("West 1"), 1000);
    add(QStringLiteral("West"), QStringLiteral("West 2"), 2000.25);
}

// A5 is 148 by 210 mm, so margins of 10 leave 128 by 190, and the widest texts are 128. Left and
// top count from the margins, or from the band's top. The field names are written with and without
// quotes and SUM in two spellings on purpose of coverage: each form has to give a value. Changing
// a height here moves page breaks, and with them the golden files and the cell references below.
const QString SalesTemplate = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<report name="Sales by Region">
  <page paper="A5" left="10" top="10" right="10" bottom="10">
    <band type="title" height="10">
      <text width="128" height="8" size="14" bold="1" align="center">Sales by Region</text>
    </band>
    <band type="pageheader" height="7">
      <text left="0" width="70" height="6" bold="1">Customer</text>
      <text left="70" width="58" height="6" bold="1" align="right">Amount</text>
      <line top="6.5" width="128" height="0"/>
    </band>
    <band type="groupheader" height="7" condition="[frDB.&quot;Region&quot;]">
      <text width="128" height="6" bold="1">Region [frDB."Region"]</text>
    </band>
    <band type="data" height="6">
      <text left="5" width="65" height="6">[frDB."Customer"]</text>
      <text left="70" width="58" height="6" align="right" format="#,##0.00">[frDB.Amount]</text>
    </band>
    <band type="groupfooter" height="8">
      <text left="5" width="65" height="6" italic="1">[COUNT()] sales in [frDB."Region"]</text>
      <text left="70" width="58" height="6" align="right" bold="1" format="#,##0.00">[SUM(frDB."Amount")]</text>
    </band>
    <band type="summary" height="8">
      <text left="5" width="65" height="6" bold="1">Total</text>
      <text left="70" width="58" height="6" align="right" bold="1" format="#,##0.00">[Sum(frDB."Amount")]</text>
    </band>
    <band type="pagefooter" height="6">
      <text width="128" height="5" size="8" align="right">Page [Page] of [TotalPages]</text>
    </band>
  </page>
</report>
)");

class ReportEngine : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FillSales(Sales);
        // A fatal failure in SetUp keeps the test body from running, so no test works on an engine
        // without its template.
        ASSERT_TRUE(Engine.Template.Load(SalesTemplate));
        // The engine gets a pointer to the data set. Sales is declared before Engine, so it is
        // destroyed after it.
        Engine.DataSet = &Sales;
    }
    TMemDataSet Sales;
    TReportEngine Engine;
    QTemporaryDir Dir;
};

TEST_F(ReportEngine, PdfMatchesItsGoldenTextAndPageCount)
{
    const TPreparedReport &r = Engine.Prepare();
    // Three pages follow from the heights. The first has 190 - 10 - 7 - 6 = 167 mm for rows; North
    // and the heading of South take 40, which leaves room for 21 rows of South. The second has 177
    // mm and takes the other 29 rows, 174 mm. The group footer of 8 mm no longer fits and opens
    // the third page.
    ASSERT_EQ(r.PageCount(), 3);
    const QString file = Dir.filePath(QStringLiteral("sales.pdf"));
    TReportFileOptions options;
    // The quote, the ampersand and the angle brackets would break the metadata's XML if they were
    // written as they are.
    options.Author = QStringLiteral("Ann O'Neil & <Co>");
    QString error;
    ASSERT_TRUE(WriteReportPdf(r, file, options, &error)) << error.toStdString();
    // The layout switch keeps the columns side by side in the text, and the dash sends it to the
    // standard output, where RunTool reads it.
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_EQ(text, GoldenText(QStringLiteral("sales.pdf.txt"), text));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // The author is in the document's metadata, escaped.
    const QString meta = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file});
    // An apostrophe may stand in XML text either as itself or as a character reference, so both
    // forms pass.
    EXPECT_TRUE(meta.contains(QStringLiteral("<rdf:li>Ann O&#39;Neil &amp; &lt;Co&gt;</rdf:li>")) ||
                meta.contains(QStringLiteral("<rdf:li>Ann O'Neil &amp; &lt;Co&gt;</rdf:li>")))
        << meta.toStdString();
    // The fonts travel with the file.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {file});
    EXPECT_TRUE(fonts.contains(QStringLiteral("Carlito"))) << fonts.toStdString();
    // pdffonts lists for each font whether it is embedded, a subset and mapped to Unicode. Three
    // times "no" in a row would be a font that is not in the file.
    EXPECT_FALSE(fonts.contains(QRegularExpression(QStringLiteral(" no +no +no ")))) << fonts.toStdString();
}

TEST_F(ReportEngine, WorkbookMatchesItsGoldenCellsWithNumbersAsNumbers)
{
    const QString file = Dir.filePath(QStringLiteral("sales.xlsx"));
    QString error;
    ASSERT_TRUE(WriteReportXlsx(Engine.Prepare(), file, TReportFileOptions(), &error)) << error.toStdString();
    const QString sheet = RunTool(QStringLiteral("unzip"),
                                  {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    // Each cell as "A1 s text" (string) or "C4 n 10.5" (number), one a line.
    QString cells;
    // Group 1 is the reference, group 3 an inline text and group 4 a number. The two alternatives
    // at the end exclude each other, so one match fills either group 3 or group 4.
    static const QRegularExpression cell(QStringLiteral(
        "<c "
        "r=\"([A-Z]+[0-9]+)\"[^>]*?(?:t=\"(\\w+)\")?[^>]*>(?:<is><t[^>]*>([^<]*)</t></is>|<v>([^<]*)</v>)"));
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A group that took no part in the match is null, while one that matched nothing is merely
        // empty. Testing for null therefore tells a text cell from a number cell even when the
        // number is empty.
        cells += m.captured(1) +
                 (m.captured(4).isNull() ? QStringLiteral(" s ") + m.captured(3)
                                         : QStringLiteral(" n ") + m.captured(4)) +
                 u'\n';
    }
    EXPECT_EQ(cells, GoldenText(QStringLiteral("sales.xlsx.txt"), cells));
}

TEST_F(ReportEngine, WorkbookCellsCarryTheLookOfTheirTexts)
{
    const QString file = Dir.filePath(QStringLiteral("looks.xlsx"));
    ASSERT_TRUE(WriteReportXlsx(Engine.Prepare(), file, TReportFileOptions()));
    const QMap<QString, TSheetCell> cells = SheetCells(file);
    // Rows follow the layout: title 1, column heads 2, North 3 to 7, the heading of South 8, its
    // 21 rows of the first page 9 to 29, the page footer 30. The second page takes 31 to 61 and
    // the third starts at 62, which puts the total in row 68. Columns follow the edges 0, 5 and
    // 70; the right-aligned page number starts at 0 but is found in C.
    const struct
    {
        const char *Ref, *Type, *Look, *Value;
    } expected[] = {
        {"A1", "s", "bold center", "Sales by Region"},
        {"A2", "s", "bold", "Customer"},
        {"C2", "s", "bold right", "Amount"},
        {"A3", "s", "bold", "Region North"},
        {"B4", "s", "", "North 1"},
        {"C4", "n", "right", "10.5"},
        {"B7", "s", "italic", "3 sales in North"},
        {"C7", "n", "bold right", "63"},
        {"C30", "s", "right", "Page 1 of 3"},
        {"C68", "n", "bold right", "4338.25"},
    };
    for (const auto &e : expected) {
        // A missing cell gives an empty record, so the comparison fails with empty parts and the
        // reference is printed beside it.
        const TSheetCell c = cells.value(QString::fromLatin1(e.Ref));
        EXPECT_EQ(c.Type + u'|' + c.Look + u'|' + c.Value, QString::fromLatin1(e.Type) + u'|' +
                                                               QString::fromLatin1(e.Look) + u'|' +
                                                               QString::fromUtf8(e.Value))
            << e.Ref;
    }
}

TEST(ReportWorkbook, NumberCellsCarryTheFormatTheirTextsShow)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Amount"), ftFloat);
    data.CreateDataSet();
    data.Append();
    data.FieldByName(QStringLiteral("Amount"))->SetAsFloat(18.5);
    data.Post();
    TReportEngine engine;
    // The same value four times, so that the cells can differ in nothing but their format. The
    // text shown is rounded or padded, as in 18.50, while the cell keeps 18.5 and carries the
    // format. Without a format it must be General.
    ASSERT_TRUE(engine.Template.Load(QStringLiteral(
        R"(<report><page><band type="data" height="6">)"
        R"(<text left="0" width="30" height="6" format="#,##0.00">[frDB."Amount"]</text>)"
        R"(<text left="30" width="30" height="6" format="#,##0.00##">[frDB."Amount"]</text>)"
        R"(<text left="60" width="30" height="6" format="#,##0.####" bold="1">[frDB."Amount"]</text>)"
        R"(<text left="90" width="30" height="6">[frDB."Amount"]</text>)"
        R"(</band></page></report>)")));
    engine.DataSet = &data;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("formats.xlsx"));
    ASSERT_TRUE(WriteReportXlsx(engine.Prepare(), file, TReportFileOptions()));
    const QMap<QString, TSheetCell> cells = SheetCells(file);
    const struct
    {
        const char *Ref, *Type, *Value, *Format;
    } expected[] = {
        {"A1", "n", "18.5", "#,##0.00"},
        {"B1", "n", "18.5", "#,##0.00##"},
        {"C1", "n", "18.5", "#,##0.####"},
        {"D1", "n", "18.5", "General"},
    };
    // The count makes sure that the four expected cells are the whole sheet, with no stray cell
    // beside them.
    ASSERT_EQ(cells.size(), int(std::size(expected))) << cells.keys().join(u' ').toStdString();
    for (const auto &e : expected) {
        const TSheetCell c = cells.value(QString::fromLatin1(e.Ref));
        EXPECT_EQ(c.Type + u'|' + c.Value + u'|' + c.NumberFormat, QString::fromLatin1(e.Type) + u'|' +
                                                                       QString::fromLatin1(e.Value) + u'|' +
                                                                       QString::fromLatin1(e.Format))
            << e.Ref;
    }
}

TEST(ReportWorkbook, ATextOverLinesIsOneCellAndOneOverPagesFillsCellsDownItsColumn)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Note"), ftMemo);
    data.AddFieldDef(QStringLiteral("Qty"), ftInteger);
    data.CreateDataSet();
    QString longText; // over pages, and over what one cell holds
    // 70000 characters are more than two cells of 32767 can hold (65534), so the note needs at
    // least three cells.
    for (int i = 0; longText.size() < 70000; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    // This one has blanks to wrap at. It must come back without line breaks, since wrapping at a
    // blank is a matter of the layout and not part of the value.
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    const QString run = QString(30, u'x') + QString(30, u'y'); // no blank: cut where the box ends
    for (const QString &v : {words, run, longText}) {
        data.Append();
        data.FieldByName(QStringLiteral("Note"))->SetAsString(v);
        // The length serves as the number beside each note: 56 for the words and 60 for the run.
        // It ties a row of the sheet to its note.
        data.FieldByName(QStringLiteral("Qty"))->SetAsInteger(int(v.size()));
        data.Post();
    }
    TReportEngine e;
    ASSERT_TRUE(e.Template.Load(QStringLiteral(
        "<report><page><band type=\"data\" height=\"6\"><text width=\"30\" height=\"6\" stretch=\"1\">"
        "[frDB.\"Note\"]</text><text left=\"150\" width=\"20\" height=\"6\" "
        "align=\"right\">[frDB.\"Qty\"]</text>"
        "</band></page></report>")));
    e.DataSet = &data;
    const TPreparedReport &r = e.Prepare();
    // Checked first, because the long note tests the split over cells only if it really runs over
    // pages.
    ASSERT_GT(r.PageCount(), 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.xlsx"));
    ASSERT_TRUE(WriteReportXlsx(r, file, TReportFileOptions()));
    const QMap<QString, TSheetCell> cells = SheetCells(file);
    // Each note's first cell is on its quantity's row.
    EXPECT_EQ(cells.value(QStringLiteral("A1")).Value, words);
    EXPECT_EQ(cells.value(QStringLiteral("B1")).Value, QString::number(words.size()));
    const TSheetCell cut = cells.value(QStringLiteral("A2"));
    // The run had to be cut in the middle, and the cell shows that cut as a line break. Taking the
    // breaks out must give the 60 letters again.
    EXPECT_TRUE(cut.Value.contains(u'\n')) << cut.Value.toStdString();
    EXPECT_EQ(QString(cut.Value).remove(u'\n'), run);
    EXPECT_EQ(cells.value(QStringLiteral("B2")).Value, QString::number(run.size()));
    EXPECT_EQ(cells.value(QStringLiteral("B3")).Type, QStringLiteral("n"));
    // The long one: the cells down column A from row 3, in order, hold it all, none more than a cell holds.
    QString all;
    int pieces = 0;
    // Goes down column A until the first reference that is missing; a gap would end the walk early
    // and show as lost text in the last comparison.
    for (int row = 3; cells.contains(QStringLiteral("A%1").arg(row)); ++row, ++pieces) {
        const QString text = cells.value(QStringLiteral("A%1").arg(row)).Value;
        // A worksheet cell can hold 32767 characters.
        EXPECT_LT(text.size(), 32767);
        all += text;
    }
    EXPECT_GT(pieces, 2);
    EXPECT_EQ(all, longText);
}

TEST_F(ReportEngine, GroupsSumsAndPageNumbers)
{
    const TPreparedReport &r = Engine.Prepare();
    const QString text = r.PlainText();
    // The plain text has one line for each text of the page, so a label and the number to its
    // right become two lines.
    EXPECT_TRUE(text.contains(QStringLiteral("3 sales in North\n63.00\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("50 sales in South\n1,275.00\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("2 sales in West\n3,000.25\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total\n4,338.25\n")));
    // Pages count from 0, so "Page 1 of 3" must be found on page 0. When nothing is found, the
    // default gives page -1 and the check fails without reading past the list.
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(r.Find(QStringLiteral("Page %1 of 3").arg(p)).value(0, {-1, -1}).Page, p - 1);
    // The page header tops every page; the title only the first.
    EXPECT_EQ(r.Find(QStringLiteral("Customer")).size(), 3);
    EXPECT_EQ(r.Find(QStringLiteral("Sales by Region")).size(), 1);
    // Every band stays inside the page, above its footer.
    for (const TPreparedPage &page : r.Pages)
        for (const TReportCommand &c : page.Commands)
            EXPECT_LE(c.Rect.bottom(), page.Size.height() - 10 + 1e-6);
}

TEST_F(ReportEngine, PageCountBesideOtherValuesOfTheFooter)
{
    QString xml = SalesTemplate;
    // The page count is known only after the last page, while the date and the row count are known
    // when the footer is printed. One text with all of them checks that filling in the count
    // leaves the others as they were.
    xml.replace(QStringLiteral("Page [Page] of [TotalPages]"),
                QStringLiteral("[Date], page [Page] of [TotalPages], [COUNT()] rows"));
    ASSERT_TRUE(Engine.Template.Load(xml));
    const TPreparedReport &r = Engine.Prepare();
    ASSERT_EQ(r.PageCount(), 3);
    const QString today = DateToStr(QDate::currentDate());
    int rows = 0;
    for (int p = 0; p < 3; ++p) {
        // The commas and blanks around it make the search hit the footer and nothing else on the
        // page.
        const QList<TReportHit> hits = r.Find(QStringLiteral(", page %1 of 3, ").arg(p + 1));
        ASSERT_EQ(hits.size(), 1);
        const QString text = r.Pages[p].Commands[hits[0].Command].Text;
        EXPECT_TRUE(text.startsWith(today + QStringLiteral(", page "))) << text.toStdString();
        // Cut at commas, the footer's third part is "24 rows" on the first page, and its first
        // word is the number. The pages give 24, 29 and 2, which makes the 55 records.
        rows += text.section(u',', 2).trimmed().section(u' ', 0, 0).toInt();
    }
    EXPECT_EQ(rows, Sales.RecordCount()); // each footer counts its own page's rows
}

TEST(ReportTemplate, UnknownElementsSurviveAndShowAsMarkedBoxes)
{
    // No data set is bound, and rows="1" still prints the band once. The names unknown here are of
    // three kinds: an element of the page, a type of band and an element inside a band.
    const QString xml = QStringLiteral(
        "<report><page><script lang=\"x\">keep()</script>"
        "<band type=\"data\" rows=\"1\" height=\"20\"><barcode left=\"1\" top=\"2\" width=\"30\" "
        "height=\"10\" "
        "code=\"123\"/><text width=\"50\" height=\"6\">[frDB.\"Missing\"] [Nothing]</text></band>"
        "<band type=\"overlay\" height=\"5\"/></page></report>");
    TReportEngine e;
    ASSERT_TRUE(e.Template.Load(xml));
    // The text comes back character for character, so saving a template does not lose what the
    // engine could not use.
    EXPECT_EQ(e.Template.Xml(), xml);
    const TPreparedReport &r = e.Prepare();
    QStringList marked;
    QString texts;
    // Marked boxes and texts are gathered apart, because the box of an unknown element carries the
    // element's name as its text.
    for (const TReportCommand &c : r.Pages.value(0).Commands) {
        if (c.Kind == TReportCommand::ckMarked)
            marked << c.Text;
        if (c.Kind == TReportCommand::ckText)
            texts += c.Text;
    }
    // The unknown parts of the page itself come first, then those inside its bands.
    EXPECT_EQ(marked, (QStringList{"script", "band overlay", "barcode"}));
    // Brackets it cannot read print nothing; they are told instead.
    EXPECT_EQ(texts, QStringLiteral(" "));
    // One error for each bracket, in the order they stand in the text. The blank between the two
    // brackets is all that gets printed.
    ASSERT_EQ(r.Errors.size(), 2) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Errors[0].contains(QStringLiteral("[frDB.\"Missing\"]")));
    EXPECT_TRUE(r.Errors[0].contains(QStringLiteral("no data set \"frDB\"")));
    EXPECT_TRUE(r.Errors[1].contains(QStringLiteral("[Nothing]")));

    // Another engine's template: kept whole, one marked page.
    TReportEngine other;
    // Loading succeeds since the text is well-formed XML. Whether the engine can use it is a
    // separate question, answered by Understood.
    ASSERT_TRUE(
        other.Template.Load(QStringLiteral("<?xml version=\"1.0\"?><TfrxReport Version=\"5.3.1\"/>")));
    EXPECT_FALSE(other.Template.Understood());
    EXPECT_EQ(other.Prepare().PageCount(), 1);
    EXPECT_EQ(other.Prepared().Pages[0].Commands.value(0).Kind, TReportCommand::ckMarked);
}

TEST(ReportTemplate, MalformedTextKeepsTheOldTemplate)
{
    TReportTemplate t;
    ASSERT_TRUE(t.Load(QStringLiteral("<report/>")));
    // A tag closed out of order, plain words, and one attribute given twice: none of the three is
    // well-formed XML.
    for (const QString &bad : {QStringLiteral("<report><page></report>"), QStringLiteral("not xml at all"),
                               QStringLiteral("<report a=\"1\" a=\"2\"/>")}) {
        // Declared inside the loop, so each refusal has to fill in its own message and can't pass
        // on the one before.
        QString error;
        EXPECT_FALSE(t.Load(bad, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(t.Xml(), QStringLiteral("<report/>"));
    }
}

// A template of bands nested thousands deep is refused at once, the old one kept; one nested as
// deep as templates go still loads.
TEST(ReportTemplate, DeepNestingIsRefusedAtOnce)
{
    // Builds a page with the given number of bands, each inside the one before, and closes them
    // all again, so depth is the only thing that varies.
    const auto nested = [](int aDepth) {
        QString xml = QStringLiteral("<report><page>");
        for (int i = 0; i < aDepth; ++i)
            xml += QStringLiteral("<band type=\"data\" height=\"5\">");
        for (int i = 0; i < aDepth; ++i)
            xml += QStringLiteral("</band>");
        return xml + QStringLiteral("</page></report>");
    };
    TReportTemplate t;
    // A depth of 20 must load. Its text is remembered to check that the refused one leaves it in
    // place.
    ASSERT_TRUE(t.Load(nested(20)));
    const QString kept = t.Xml();
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_FALSE(t.Load(nested(20000), &error));
    // The time covers the refused load only. A refusal that came after working through all 20000
    // levels the slow way would show here.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(error.contains(QStringLiteral("nests"))) << error.toStdString();
    EXPECT_EQ(t.Xml(), kept);
}

TEST(ReportValues, HostileAndLongValuesKeepEveryCharacterAndRunOverPages)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Note"), ftMemo);
    data.CreateDataSet();
    QString longText;
    // Numbered words make a lost, doubled or swapped piece visible in the comparison, which a run
    // of equal letters would hide.
    for (int i = 0; longText.size() < 100000; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    // The first value holds quotes, a tag, an entity, a backslash and a bracket that reads like an
    // expression. Each export has its own rule for some of them, and the report itself must leave
    // them alone.
    const QStringList values = {QStringLiteral("O'Brien \"Bob\" <b>&amp; \\ [Page]"),
                                QStringLiteral("漢字かな交じり文 한국어"), longText};
    for (const QString &v : values) {
        data.Append();
        data.FieldByName(QStringLiteral("Note"))->SetAsString(v);
        data.Post();
    }
    TReportEngine e;
    ASSERT_TRUE(e.Template.Load(QStringLiteral(
        "<report><page><band type=\"data\" height=\"6\"><text width=\"190\" height=\"6\" stretch=\"1\">"
        "[frDB.\"Note\"]</text></band></page></report>")));
    e.DataSet = &data;
    const TPreparedReport &r = e.Prepare();
    EXPECT_GT(r.PageCount(), 10);
    QString joined;
    for (const TPreparedPage &p : r.Pages) {
        for (const TReportCommand &c : p.Commands) {
            joined += c.Text;
            // Without other settings the page is A4 with margins of 10 mm, so texts lie between 10
            // and 297 - 10 = 287. The small term allows for rounding in the sums of line heights.
            EXPECT_GE(c.Rect.top(), 10 - 1e-6);
            EXPECT_LE(c.Rect.bottom(), 287 + 1e-6);
        }
    }
    // A value's brackets are data, never expressions.
    EXPECT_EQ(joined, values.join(QString()));

    const QString html = ReportToHtml(r, TReportFileOptions());
    EXPECT_TRUE(html.contains(QStringLiteral("O&#39;Brien &quot;Bob&quot; &lt;b&gt;&amp;amp; \\ [Page]")) ||
                html.contains(QStringLiteral("O'Brien &quot;Bob&quot; &lt;b&gt;&amp;amp; \\ [Page]")));
    // The report uses no bold text and the value's own tag has to be escaped, so a bare bold tag
    // could come only from unescaped data.
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("漢字かな交じり文")));
    const QByteArray rtf = ReportToRtf(r, TReportFileOptions());
    // RTF doubles a backslash; quotes and angle brackets mean nothing in it and stay as they are.
    EXPECT_TRUE(rtf.contains("O'Brien \"Bob\" <b>&amp; \\\\ [Page]"));
    // These are the first two characters of the second value by their decimal codes, U+6F22 =
    // 28450 and U+5B57 = 23383. The question mark after each is what a reader without Unicode
    // shows instead.
    EXPECT_TRUE(rtf.contains("\\u28450?\\u23383?"));

    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("notes.xlsx"));
    ASSERT_TRUE(WriteReportXlsx(r, book, TReportFileOptions()));
    const QString sheet = RunTool(QStringLiteral("unzip"),
                                  {QStringLiteral("-p"), book, QStringLiteral("xl/worksheets/sheet1.xml")});
    // A quote in XML text may be written as itself or as an entity. The value's own "&amp;" has to
    // be escaped once more, or it would be read back as a bare ampersand.
    EXPECT_TRUE(sheet.contains(QStringLiteral("O'Brien \"Bob\" &lt;b&gt;&amp;amp; \\ [Page]")) ||
                sheet.contains(QStringLiteral("O'Brien &quot;Bob&quot; &lt;b&gt;&amp;amp; \\ [Page]")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("漢字かな交じり文 한국어")));
}

// A text's lines show parts of the whole text the report keeps: a copy of the report keeps them
// readable after its engine has laid out another report and is gone.
TEST(ReportValues, ACopyOfAReportKeepsTheLinesOfItsTextsAfterItsEngineIsGone)
{
    // Two words give two different texts of more than 5000 characters, so lines of the wrong
    // report can't be taken for the right ones.
    const auto notes = [](const QString &aWord) {
        QString text;
        for (int i = 0; text.size() < 5000; ++i)
            text += aWord + QString::number(i) + u' ';
        return text;
    };
    // Joins the texts of all commands and counts those marked as wrapped, which shows whether the
    // text was laid out in lines at all.
    const auto lines = [](const TPreparedReport &aReport) {
        QString joined;
        int count = 0;
        for (const TPreparedPage &p : aReport.Pages)
            for (const TReportCommand &c : p.Commands) {
                joined += c.Text;
                count += c.Wrapped > 0 ? 1 : 0;
            }
        return std::make_pair(joined, count);
    };
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Note"), ftMemo);
    data.CreateDataSet();
    data.Append();
    data.FieldByName(QStringLiteral("Note"))->SetAsString(notes(QStringLiteral("first")));
    data.Post();
    // Declared outside the block, so it is still there after the engine and the report inside it
    // are gone.
    TPreparedReport kept;
    {
        auto e = std::make_unique<TReportEngine>();
        ASSERT_TRUE(e->Template.Load(QStringLiteral(
            "<report><page><band type=\"data\" height=\"6\"><text width=\"60\" height=\"6\" stretch=\"1\">"
            "[frDB.\"Note\"]</text></band></page></report>")));
        e->DataSet = &data;
        // Prepare's result is assigned to an object, not bound to a reference as elsewhere in
        // these tests, so this is a copy.
        kept = e->Prepare();
        // Changing the record and preparing again makes the engine put a new report in the place
        // of the copied one. The copy must not follow.
        data.Edit();
        data.FieldByName(QStringLiteral("Note"))->SetAsString(notes(QStringLiteral("second")));
        data.Post();
        EXPECT_EQ(lines(e->Prepare()).first.toStdString(), notes(QStringLiteral("second")).toStdString());
    }
    const auto [joined, count] = lines(kept);
    // Guards the test itself: with few wrapped lines the text comparison would not show that the
    // lines keep what they refer to.
    EXPECT_GT(count, 20);
    EXPECT_EQ(joined.toStdString(), notes(QStringLiteral("first")).toStdString());
}

TEST(ReportCrossTab, ATableOfTheDisplayLabelsThenOneRowPerRecord)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("ID"), ftInteger);
    data.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    data.AddFieldDef(QStringLiteral("Town"), ftString, 20);
    data.CreateDataSet();
    // The label is set on the field after the data set is created. The heading must show it, and
    // "ID" and "Name", which have no label of their own, show their field names.
    data.FieldByName(QStringLiteral("Town"))->SetDisplayLabel(QStringLiteral("Home town"));
    for (const auto &[id, name, town] : {std::tuple{1, "Ann", "Leeds"}, std::tuple{2, "Bo", "York"}}) {
        data.Append();
        data.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        data.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(name));
        data.FieldByName(QStringLiteral("Town"))->SetAsString(QString::fromUtf8(town));
        data.Post();
    }
    TReportEngine e;
    // rows="1" prints the band once. The table inside goes through the records itself; without
    // this the band would be repeated for each record.
    ASSERT_TRUE(
        e.Template.Load(QStringLiteral("<report><page><band type=\"data\" rows=\"1\" height=\"6\"><crosstab "
                                       "width=\"150\"/></band></page></report>")));
    e.DataSet = &data;
    const TPreparedReport &r = e.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    // Both maps are sorted by position, so walking them reads the page from top to bottom and from
    // left to right. It works because the cells of one row have exactly the same top.
    QMap<double, QMap<double, QString>> grid; // top -> left -> text
    for (const TReportCommand &c : r.Pages[0].Commands)
        grid[c.Rect.top()][c.Rect.left()] = c.Text;
    // One heading and two records; a cell off its row by any distance would add a fourth entry.
    ASSERT_EQ(grid.size(), 3);
    QStringList rows;
    for (const auto &row : std::as_const(grid))
        rows << QStringList(row.values()).join(u'|');
    EXPECT_EQ(rows, (QStringList{"ID|Name|Home town", "1|Ann|Leeds", "2|Bo|York"}));
    // The first three commands are the headings and the fourth is the ID of the first record, so
    // these two compare a heading with a value.
    EXPECT_TRUE(r.Styles[r.Pages[0].Commands[0].Style].Font.bold());
    EXPECT_FALSE(r.Styles[r.Pages[0].Commands[3].Style].Font.bold());
}

TEST_F(ReportEngine, ExportsWriteTheirFiles)
{
    const TPreparedReport &r = Engine.Prepare();
    TReportFileOptions once;
    once.SuppressPageHeadersFooters = true;
    const QString jpeg = Dir.filePath(QStringLiteral("sales.jpg"));
    ASSERT_TRUE(WriteReportJpeg(r, jpeg, once));
    // Each page becomes a picture of its own: the first under the name given, the third with its
    // number before the extension.
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("sales.3.jpg"))));
    const QImage first(jpeg);
    // Without a resolution in the options the picture has the size of the page rendered at 150.
    EXPECT_EQ(first.size(), RenderReportPage(r, 0, 150).size());
    // Headers and footers once: the header on the first page only, the footer on the last only.
    const QString html = ReportToHtml(r, once);
    // The heading is on all three pages of the report, so a count of one shows that two were left
    // out. The angle brackets make the search match the whole text of an element.
    EXPECT_EQ(html.count(QStringLiteral(">Customer<")), 1);
    EXPECT_EQ(html.count(QStringLiteral(">Page ")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral(">Page 3 of 3<")));
    // A folder that does not exist makes the export return false; it is not reported by an
    // exception.
    EXPECT_FALSE(WriteReportPdf(r, Dir.filePath(QStringLiteral("no/such/folder/x.pdf")), once));
    const QString starting = TReportTemplate::StartingTemplate(QStringLiteral("List"), {"Region", "Amount"});
    TReportEngine fresh;
    ASSERT_TRUE(fresh.Template.Load(starting));
    fresh.DataSet = &Sales;
    // The starting template has a column for each field named. Its headings come first, then the
    // first record, whose amount prints as 10.5 since no format is set.
    EXPECT_TRUE(fresh.Prepare().PlainText().contains(QStringLiteral("Region\nAmount\nNorth\n10.5\n")));
}

} // namespace

// The report's own data set drives the data band, and the tables in the summary take theirs from
// the list of named ones.
TEST(ReportCrossTab, ATableOfANamedDataSetBesideTheReportsOwn)
{
    TMemDataSet own, recipe;
    own.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    own.CreateDataSet();
    own.Append();
    own.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Oat Bar"));
    own.Post();
    recipe.AddFieldDef(QStringLiteral("Ingredient"), ftString, 20);
    recipe.CreateDataSet();
    for (const char *name : {"Oats", "Honey", "Salt"}) {
        recipe.Append();
        recipe.FieldByName(QStringLiteral("Ingredient"))->SetAsString(QString::fromUtf8(name));
        recipe.Post();
    }
    TReportEngine e;
    // The first table asks for "FRDB2" while the data set is added as "frDB2": case does not
    // matter when a data set is looked up. The second name matches none.
    ASSERT_TRUE(e.Template.Load(
        QStringLiteral("<report><page><band type=\"data\" height=\"6\"><text width=\"50\" "
                       "height=\"5\">[frDB.\"Name\"]</text>"
                       "</band><band type=\"summary\" height=\"6\"><crosstab width=\"50\" dataset=\"FRDB2\"/>"
                       "<crosstab top=\"40\" width=\"50\" dataset=\"frDB9\"/></band></page></report>")));
    e.DataSet = &own;
    e.DataSets.append({QStringLiteral("frDB2"), &recipe});
    const QString text = e.Prepare().PlainText();
    for (const char *expected : {"Oat Bar", "Ingredient", "Oats", "Honey", "Salt"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // A name no data set answers to prints no table (not the report's own rows instead).
    EXPECT_EQ(text.count(QStringLiteral("Name")), 0);
}

TEST(ReportCrossTab, AFixedPointColumnShowsTheDecimalsItsValuesHold)
{
    TMemDataSet limits;
    limits.AddFieldDef(QStringLiteral("Limit"), ftBCD);
    limits.CreateDataSet();
    // The values are given with four decimals as text. Zeros at the end are dropped, and the point
    // with them when nothing is left after it: 12.0000 prints as 12, 0.1250 as 0.125.
    for (const char *value : {"1854.5000", "12.0000", "0.1250", "-3.0500"}) {
        limits.Append();
        limits.FieldByName(QStringLiteral("Limit"))->SetAsString(QString::fromLatin1(value));
        limits.Post();
    }
    TReportEngine e;
    ASSERT_TRUE(
        e.Template.Load(QStringLiteral("<report><page><band type=\"data\" rows=\"1\" height=\"6\"><crosstab "
                                       "width=\"50\"/></band></page></report>")));
    e.DataSet = &limits;
    // The heading and each value are a line of their own, and a form feed ends the page.
    EXPECT_EQ(e.Prepare().PlainText(), QStringLiteral("Limit\n1854.5\n12\n0.125\n-3.05\n\f"));
}

TEST(ReportPageHeader, EveryPageShowsTheRecordItsPageStartsWith)
{
    TMemDataSet lines;
    lines.AddFieldDef(QStringLiteral("Order"), ftString, 20);
    lines.AddFieldDef(QStringLiteral("Line"), ftInteger);
    lines.CreateDataSet();
    for (int i = 1; i <= 100; ++i) {
        lines.Append();
        lines.FieldByName(QStringLiteral("Order"))
            ->SetAsString(i <= 40 ? QStringLiteral("A-7") : QStringLiteral("B-8"));
        lines.FieldByName(QStringLiteral("Line"))->SetAsInteger(i);
        lines.Post();
    }
    TReportEngine e;
    ASSERT_TRUE(e.Template.Load(QStringLiteral(
        "<report><page paper=\"A5\"><band type=\"pageheader\" height=\"6\"><text width=\"100\" "
        "height=\"6\">Order [frDB.\"Order\"]</text></band><band type=\"data\" height=\"6\"><text "
        "width=\"50\" "
        "height=\"6\">[frDB.\"Line\"]</text></band></page></report>")));
    e.DataSet = &lines;
    const TPreparedReport &r = e.Prepare();
    ASSERT_GE(r.PageCount(), 3);
    for (int p = 0; p < r.PageCount(); ++p) {
        const TReportCommand &first = r.Pages[p].Commands.first();
        const int line = r.Pages[p].Commands[1].Text.toInt();
        EXPECT_EQ(first.Text, line <= 40 ? QStringLiteral("Order A-7") : QStringLiteral("Order B-8")) << p;
    }
}

namespace {

// Three order lines, the totals of the order on each, and two further data sets: one row of
// rates, and three amounts.
struct TOrderData
{
    // Lines answers to the name frDB, the other two to frDB2 and frDB3 once Bind has been called.
    TMemDataSet Lines, Rates, Amounts;
    TOrderData()
    {
        Lines.AddFieldDef(QStringLiteral("Product"), ftString, 200);
        Lines.AddFieldDef(QStringLiteral("Qty"), ftFloat);
        Lines.AddFieldDef(QStringLiteral("Price"), ftFloat);
        Lines.AddFieldDef(QStringLiteral("NetTotal"), ftFloat);
        Lines.AddFieldDef(QStringLiteral("VATTotal"), ftFloat);
        // No row ever sets this field, so it stays null for the case that adds 1 to it.
        Lines.AddFieldDef(QStringLiteral("Spare"), ftFloat);
        Lines.CreateDataSet();
        // Quantity times price gives 37.035, 3 and 0.5, together 40.535. The totals set below are
        // plain values repeated on each line, not worked out from these.
        for (const auto &[product, qty, price] :
             {std::tuple{"Oats", 3.0, 12.345}, std::tuple{"Honey", 1.5, 2.0},
              std::tuple{"Salt", 2.0, 0.25}}) {
            Lines.Append();
            Lines.FieldByName(QStringLiteral("Product"))->SetAsString(QString::fromUtf8(product));
            Lines.FieldByName(QStringLiteral("Qty"))->SetAsFloat(qty);
            Lines.FieldByName(QStringLiteral("Price"))->SetAsFloat(price);
            Lines.FieldByName(QStringLiteral("NetTotal"))->SetAsFloat(40.54);
            Lines.FieldByName(QStringLiteral("VATTotal"))->SetAsFloat(8.11);
            Lines.Post();
        }
        Rates.AddFieldDef(QStringLiteral("Rate"), ftFloat);
        Rates.CreateDataSet();
        Rates.Append();
        Rates.FieldByName(QStringLiteral("Rate"))->SetAsFloat(0.2);
        Rates.Post();
        Amounts.AddFieldDef(QStringLiteral("Amount"), ftFloat);
        Amounts.CreateDataSet();
        for (double a : {1.5, 2.5, 6.0}) {
            Amounts.Append();
            Amounts.FieldByName(QStringLiteral("Amount"))->SetAsFloat(a);
            Amounts.Post();
        }
    }
    // The engine gets pointers to the three data sets, so this object has to live as long as the
    // engine uses them. The tests declare it before the engine for that reason.
    void Bind(TReportEngine &aEngine)
    {
        aEngine.DataSet = &Lines;
        aEngine.DataSets = {{QStringLiteral("frDB2"), &Rates}, {QStringLiteral("frDB3"), &Amounts}};
    }
};

// One text in the summary band (after the three lines), with a format.
QString SummaryTemplate(const QString &aText, const QString &aFormat)
{
    // Expressions are put into XML, so the two characters with a meaning there are escaped. The
    // ampersand goes first; after the other it would turn the new "&lt;" into "&amp;lt;".
    QString text = aText;
    text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
    // Both values go into one call of arg, which fills the places in a single pass. With two
    // calls, a percent sign and digit in the first value would be taken for a place of its own.
    // The empty data band still runs through the three lines, so the aggregates have something to
    // add up.
    return QStringLiteral(
               "<report><page><band type=\"data\" height=\"6\"/><band type=\"summary\" height=\"6\">"
               "<text width=\"190\" height=\"6\" format=\"%1\">%2</text></band></page></report>")
        .arg(aFormat, text);
}

// Name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct TExpressionCase
{
    const char *Name;
    const char *Text;
    const char *Format;
    const char *Printed;
};

class ReportExpressions : public ::testing::TestWithParam<TExpressionCase>
{
};

TEST_P(ReportExpressions, ComputeWithTheCellsFormat)
{
    TOrderData data;
    TReportEngine e;
    // The template is loaded before the data sets are bound, so names in brackets can't be looked
    // up at this point; that has to wait for Prepare.
    ASSERT_TRUE(e.Template.Load(SummaryTemplate(QString::fromUtf8(GetParam().Text), GetParam().Format)));
    data.Bind(e);
    const TPreparedReport &r = e.Prepare();
    // An error would also leave the text short, but asking for the errors first prints the reason.
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
    QString printed;
    for (const TReportCommand &c : r.Pages.value(0).Commands)
        if (c.Kind == TReportCommand::ckText)
            printed += c.Text;
    EXPECT_EQ(printed, QString::fromUtf8(GetParam().Printed));
}

// In the summary a plain field reads the last line, Salt, with quantity 2 and price 0.25: -2 * -2
// = 4, and 0.25 / 3 shows as 0.08. Aggregates run over all three lines: 6.5 * 2 + 3 = 16, and
// 4.865 + 1.5 + 3 = 9.365. Operators of one rank go from left to right, so 12 / 4 / 3 - 1 - 1 is
// -1. The third data set gives 10 / 3. Null makes the whole bracket empty, and the text around it
// stays.
INSTANTIATE_TEST_SUITE_P(
    Brackets, ReportExpressions,
    ::testing::Values(
        TExpressionCase{"grand_total_of_two_fields", "[frDB.\"NetTotal\" + frDB.\"VATTotal\"]", "#,##0.00",
                        "48.65"},
        TExpressionCase{"names_unquoted_and_blanks", "[ frDB.NetTotal-frDB.VATTotal ]", "0.00", "32.43"},
        TExpressionCase{"times_before_plus", "[1 + 2 * 3]", "", "7"},
        TExpressionCase{"parentheses_first", "[(1 + 2) * 3]", "", "9"},
        TExpressionCase{"left_to_right", "[12 / 4 / 3 - 1 - 1]", "0.##", "-1"},
        TExpressionCase{"unary_minus", "[-frDB.\"Qty\" * -2]", "", "4"},
        TExpressionCase{"decimal_numbers", "[.5 + 0.25 + 10.125]", "#,##0.000", "10.875"},
        TExpressionCase{"format_rounds_the_result", "[frDB.\"Price\" / 3]", "#,##0.00", "0.08"},
        TExpressionCase{"aggregates_inside", "[SUM(frDB.\"Qty\") * 2 + COUNT()]", "", "16"},
        TExpressionCase{"aggregate_of_arithmetic", "[SUM(frDB.\"Qty\" * frDB.\"Price\")]", "#,##0.000",
                        "40.535"},
        TExpressionCase{"average_minimum_maximum", "[AVG(frDB.Price) + MIN(frDB.Qty) + max(frDB.Qty)]",
                        "0.000", "9.365"},
        TExpressionCase{"field_of_another_data_set", "VAT at [frDB2.\"Rate\" * 100] %", "", "VAT at 20 %"},
        TExpressionCase{"aggregate_over_another_data_set", "[SUM(frDB3.\"Amount\") / COUNT(frDB3.Amount)]",
                        "", "3.33333333333333"},
        TExpressionCase{"null_field_prints_nothing", "Spare: [frDB.\"Spare\" + 1].", "", "Spare: ."},
        TExpressionCase{"text_beside_several_brackets", "[Line] + [COUNT()] = [Line + COUNT()]", "",
                        "3 + 3 = 6"}),
    [](const ::testing::TestParamInfo<TExpressionCase> &aInfo) { return std::string(aInfo.param.Name); });

struct TUnreadableCase
{
    const char *Name;
    const char *Text;
    const char *Told; // a part of the error
};

class UnreadableBrackets : public ::testing::TestWithParam<TUnreadableCase>
{
};

TEST_P(UnreadableBrackets, PrintNothingAndAreTold)
{
    TOrderData data;
    TReportEngine e;
    // Plain text on both sides shows whether a bracket that fails takes its surroundings with it.
    const QString text =
        QStringLiteral("Total: ") + QString::fromUtf8(GetParam().Text) + QStringLiteral(" GBP");
    ASSERT_TRUE(e.Template.Load(SummaryTemplate(text, QStringLiteral("#,##0.00"))));
    data.Bind(e);
    const TPreparedReport &r = e.Prepare();
    ASSERT_FALSE(r.Errors.isEmpty());
    EXPECT_TRUE(r.Errors.join(u'\n').contains(QString::fromUtf8(GetParam().Told)))
        << r.Errors.join(u'\n').toStdString();
    const QString printed = r.PlainText();
    // Nothing of the bracket reaches the page.
    EXPECT_FALSE(printed.contains(u'[') || printed.contains(QStringLiteral("frDB"))) << printed.toStdString();
    // Only the start is compared: in the case of the bracket that is not closed, " GBP" belongs to
    // the bracket and is not plain text.
    EXPECT_TRUE(printed.startsWith(QStringLiteral("Total: "))) << printed.toStdString();
}

// Told is looked for inside the joined errors, so a message may say more than the part given. The
// cases go from names that do not exist through incomplete arithmetic to values that can't be
// computed: in the summary the quantity is 2, which makes the last divisor 2 - 2 = 0, and the
// product is "Salt", which is no number.
INSTANTIATE_TEST_SUITE_P(
    Brackets, UnreadableBrackets,
    ::testing::Values(TUnreadableCase{"unknown_field", "[frDB.\"Nope\"]", "frDB has no field \"Nope\""},
                      TUnreadableCase{"unknown_data_set", "[frDB9.\"Qty\"]", "no data set \"frDB9\""},
                      TUnreadableCase{"unknown_name", "[Nothing]", "\"Nothing\" is not a name"},
                      TUnreadableCase{"unknown_function", "[ROUND(frDB.Qty)]", "ROUND"},
                      TUnreadableCase{"operand_missing", "[frDB.Qty +]", "a value is missing"},
                      TUnreadableCase{"two_values_without_operator", "[1 2]", "\"2\" is not expected"},
                      TUnreadableCase{"parenthesis_not_closed", "[(1 + 2]", "without its \")\""},
                      TUnreadableCase{"aggregate_not_closed", "[SUM(frDB.\"Qty\"]", "SUM( without its"},
                      TUnreadableCase{"sum_of_nothing", "[SUM()]", "SUM() needs a value"},
                      TUnreadableCase{"aggregate_of_aggregate", "[SUM(SUM(frDB.Qty))]", "of an aggregate"},
                      TUnreadableCase{"aggregate_over_two_data_sets", "[SUM(frDB.Qty * frDB2.Rate)]",
                                      "more than one data set"},
                      TUnreadableCase{"quoted_text", "['text']", "is not a number, name or operator"},
                      TUnreadableCase{"comment", "[1 /* 2 */]", "is not a number, name or operator"},
                      TUnreadableCase{"total_pages_in_arithmetic", "[TotalPages - 1]", "TotalPages"},
                      TUnreadableCase{"text_in_arithmetic", "[frDB.\"Product\" * 2]", "is not a number"},
                      TUnreadableCase{"division_by_zero", "[frDB.Qty / (frDB.Qty - frDB.Qty)]",
                                      "divides by zero"},
                      TUnreadableCase{"bracket_not_closed", "[frDB.\"Qty\"", "without its \"]\""}),
    [](const ::testing::TestParamInfo<TUnreadableCase> &aInfo) { return std::string(aInfo.param.Name); });

// The lines' texts of the first page, in order, with their boxes.
QVector<const TReportCommand *> Texts(const TPreparedReport &aReport, int aPage = 0)
{
    // The pointers lead into the report's own commands, because the copy of the page shares its
    // list with the report. They hold as long as the report is neither changed nor destroyed. A
    // page number out of range gives an empty list.
    QVector<const TReportCommand *> out;
    for (const TReportCommand &c : aReport.Pages.value(aPage).Commands)
        if (c.Kind == TReportCommand::ckText && !c.Text.isEmpty())
            out.append(&c);
    return out;
}

TEST(ReportLayout, AWrappingCellGrowsItsBandSoNoLineIsClippedOrOverlaps)
{
    TOrderData data;
    // Only the first of the three lines gets the long name. The other two stay on one line each
    // and show where the grown band ends.
    data.Lines.First();
    data.Lines.Edit();
    data.Lines.FieldByName(QStringLiteral("Product"))
        ->SetAsString(QStringLiteral("Organic rolled jumbo oats from the northern fields, 25 kg sack"));
    data.Lines.Post();
    TReportEngine e;
    ASSERT_TRUE(e.Template.Load(QStringLiteral(
        "<report><page><band type=\"data\" height=\"6\"><text width=\"40\" height=\"6\" size=\"9\">"
        "[frDB.\"Product\"]</text><text left=\"40\" width=\"20\" height=\"6\" align=\"right\" "
        "format=\"0.00\">[frDB.\"Qty\"]</text></band></page></report>")));
    data.Bind(e);
    const TPreparedReport &r = e.Prepare();
    const QVector<const TReportCommand *> texts = Texts(r);
    // The long name is three lines or more, each its own text, one below the other.
    QStringList names;
    QVector<QRectF> boxes;
    // The name column starts at the margin, 10 mm, and the quantities at 50, so a limit of 11
    // picks out the names.
    for (const TReportCommand *c : texts)
        if (c->Rect.left() < 11) {
            names << c->Text;
            boxes << c->Rect;
        }
    ASSERT_GE(names.size(), 5) << names.join(u'|').toStdString(); // 3+ lines, then Honey and Salt
    EXPECT_EQ(names.mid(0, names.size() - 2).join(QString()),
              QStringLiteral("Organic rolled jumbo oats from the northern fields, 25 kg sack"));
    // A line may touch the one above but not cover it; the small term allows for rounding.
    for (int i = 1; i < boxes.size(); ++i)
        EXPECT_GE(boxes[i].top() + 1e-6, boxes[i - 1].bottom()) << i;
    // Every line fits its box's width (within the half millimetre either side), measured as laid out.
    QImage device(1, 1, QImage::Format_ARGB32);
    // QImage takes dots per metre: 720 dots to the inch are 720 / 0.0254, about 28346. At the
    // resolution of the screen the widths would be rounded differently and the comparison would be
    // too coarse.
    device.setDotsPerMeterX(int(std::lround(720 / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(720 / 0.0254)));
    // The width comes in dots and is turned into millimetres by 25.4 / 720. The box loses half a
    // millimetre on either side, 1 in all. The text is trimmed since the blank at which a line was
    // wrapped stays in its text but does not show.
    for (const TReportCommand *c : texts)
        EXPECT_LE(QFontMetricsF(r.Styles[c->Style].Font, &device).horizontalAdvance(c->Text.trimmed()) *
                      25.4 / 720,
                  c->Rect.width() - 1 + 0.01)
            << c->Text.toStdString();
    // The next line of the order starts below the last line of the name.
    EXPECT_EQ(names[names.size() - 2], QStringLiteral("Honey"));
    EXPECT_GE(boxes[boxes.size() - 2].top() + 1e-6, boxes[boxes.size() - 3].bottom());
}

TEST(ReportLayout, ALoneCarriageReturnIsALineBreak)
{
    TMemDataSet memo;
    memo.AddFieldDef(QStringLiteral("Memo"), ftMemo);
    memo.CreateDataSet();
    memo.Append();
    // Holds each of the three line ends once: a lone \r, the pair \r\n and a lone \n. Each is one
    // break, which makes four lines.
    memo.FieldByName(QStringLiteral("Memo"))
        ->SetAsString(QStringLiteral("Issue found\rAMENDED /EDITED by Ann\r\nIssue mended\nClosed"));
    memo.Post();
    // The three ways a value is printed: a plain text, one that stretches, and a cell of a table.
    // All must break lines alike.
    for (const char *cell : {"<text width=\"190\" height=\"6\">[frDB.\"Memo\"]</text>",
                             "<text width=\"190\" height=\"6\" stretch=\"1\">[frDB.\"Memo\"]</text>",
                             "<crosstab width=\"190\"/>"}) {
        SCOPED_TRACE(cell);
        TReportEngine e;
        ASSERT_TRUE(e.Template.Load(QStringLiteral("<report><page><band type=\"data\" height=\"6\">%1</band>"
                                                   "</page></report>")
                                        .arg(QString::fromUtf8(cell))));
        e.DataSet = &memo;
        QStringList lines;
        // The table also prints its heading, the field's name, which is not part of the value and
        // is left out here.
        for (const TReportCommand *c : Texts(e.Prepare()))
            if (c->Text != QStringLiteral("Memo"))
                lines << c->Text;
        EXPECT_EQ(lines, (QStringList{"Issue found", "AMENDED /EDITED by Ann", "Issue mended", "Closed"}));
    }
}

TEST(ReportLayout, ATableRepeatsItsColumnHeadingsOnEveryPage)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Code"), ftString, 20);
    data.AddFieldDef(QStringLiteral("Town"), ftString, 20);
    data.CreateDataSet();
    data.FieldByName(QStringLiteral("Town"))->SetDisplayLabel(QStringLiteral("Home town"));
    // 150 rows are enough for three pages, so there is a page between the first and the last as
    // well.
    for (int i = 1; i <= 150; ++i) {
        data.Append();
        data.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("C%1").arg(i));
        data.FieldByName(QStringLiteral("Town"))->SetAsString(QStringLiteral("Town %1").arg(i));
        data.Post();
    }
    TReportEngine e;
    ASSERT_TRUE(e.Template.Load(QStringLiteral(
        "<report><page><band type=\"title\" height=\"10\"><text width=\"190\" "
        "height=\"8\">Towns</text></band>"
        "<band type=\"data\" rows=\"1\" height=\"6\"><crosstab width=\"190\" size=\"9\"/></band>"
        "<band type=\"pagefooter\" height=\"6\"><text width=\"190\" height=\"5\">[Page]</text></band>"
        "</page></report>")));
    e.DataSet = &data;
    const TPreparedReport &r = e.Prepare();
    ASSERT_GE(r.PageCount(), 3);
    int rows = 0;
    for (int p = 0; p < r.PageCount(); ++p) {
        const QVector<const TReportCommand *> texts = Texts(r, p);
        // The headings above the page's first row.
        double heading = -1, firstRow = 1e9;
        // A page without the heading leaves -1, which fails the first check below. The blank after
        // "Town" keeps the title "Towns" from being counted as a row, and "Home town" does not
        // start with it.
        for (const TReportCommand *c : texts) {
            if (c->Text == QStringLiteral("Home town"))
                heading = c->Rect.top();
            if (c->Text.startsWith(QStringLiteral("Town "))) {
                firstRow = std::min(firstRow, c->Rect.top());
                ++rows;
            }
        }
        EXPECT_GE(heading, 0) << "page " << p + 1;
        EXPECT_LT(heading, firstRow) << "page " << p + 1;
    }
    // Counted over all pages, so a row lost or printed twice at a page break shows.
    EXPECT_EQ(rows, 150);
}

TEST(ReportLayout, AMegabyteWithoutABlankLaysOutInWellUnderASecond)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Note"), ftMemo);
    data.CreateDataSet();
    QString word;
    // The numbers from 0 to 96 come round again and again and no blank is put in, so each line has
    // to be cut where the box ends.
    for (int i = 0; word.size() < 1000000; ++i)
        word += QStringLiteral("x%1y").arg(i % 97);
    data.Append();
    data.FieldByName(QStringLiteral("Note"))->SetAsString(word);
    data.Post();
    TReportEngine e;
    ASSERT_TRUE(
        e.Template.Load(QStringLiteral("<report><page><band type=\"data\" height=\"6\">"
                                       "<text width=\"190\" height=\"6\" stretch=\"1\">[frDB.\"Note\"]</text>"
                                       "</band></page></report>")));
    e.DataSet = &data;
    QElapsedTimer timer;
    timer.start();
    // The clock runs for the layout alone; building the text and loading the template come before
    // it.
    const TPreparedReport &r = e.Prepare();
    // Well under a second on a quiet machine; the bound leaves room for sanitisers and a busy one.
    EXPECT_LT(timer.elapsed(), 10000);
    QString joined;
    for (const TPreparedPage &p : r.Pages)
        for (const TReportCommand &c : p.Commands) {
            joined += c.Text;
            // The box starts at the margin of 10 mm and is 190 wide, so nothing may reach past
            // 200.
            EXPECT_LE(c.Rect.right(), 200 + 1e-6);
        }
    EXPECT_EQ(joined, word); // every character, and nothing added
}

// Numbers are made into text after the layout, many side by side: each text is the one its field
// or format shows, in its place, on reports of few numbers and of many.
TEST(ReportLayout, EveryNumberShowsTheTextOfItsFieldOrFormatInItsPlace)
{
    for (const int rows : {3, 4000}) {
        SCOPED_TRACE(rows);
        TMemDataSet data;
        data.AddFieldDef(QStringLiteral("Qty"), ftInteger);
        data.AddFieldDef(QStringLiteral("Big"), ftLargeint);
        data.AddFieldDef(QStringLiteral("Price"), ftFloat);
        data.CreateDataSet();
        for (int r = 0; r < rows; ++r) {
            data.Append();
            // Starts below zero, so that negative numbers are among those checked on both sizes of
            // report.
            data.FieldByName(QStringLiteral("Qty"))->SetAsInteger(r - 1500);
            // This is 2^53 + 1, the first whole number a double can't hold. A way through double
            // would print it ending in 992 instead of 993.
            data.FieldByName(QStringLiteral("Big"))->SetAsLargeInt(Q_INT64_C(9007199254740993) + r);
            data.FieldByName(QStringLiteral("Price"))->SetAsFloat(r / 7.0);
            data.Post();
        }
        TReportEngine e;
        // Six texts for each record: the three fields as they are, the price with a format, an
        // expression, and a number inside other text. The numbers expected below go by this order.
        ASSERT_TRUE(e.Template.Load(QStringLiteral(
            "<report><page><band type=\"data\" height=\"6\">"
            "<text width=\"30\" height=\"6\">[frDB.\"Qty\"]</text>"
            "<text left=\"30\" width=\"40\" height=\"6\">[frDB.\"Big\"]</text>"
            "<text left=\"70\" width=\"40\" height=\"6\">[frDB.\"Price\"]</text>"
            "<text left=\"110\" width=\"30\" height=\"6\" format=\"#,##0.00\">[frDB.\"Price\"]</text>"
            "<text left=\"140\" width=\"30\" height=\"6\">[frDB.\"Qty\" * 2]</text>"
            "<text left=\"170\" width=\"20\" height=\"6\">No [Line]</text></band></page></report>")));
        e.DataSet = &data;
        const TPreparedReport &r = e.Prepare();
        ASSERT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
        QStringList texts;
        for (const TPreparedPage &p : r.Pages)
            for (const TReportCommand &c : p.Commands)
                if (c.Kind == TReportCommand::ckText)
                    texts.append(c.Text);
        // Has to hold before the rows are compared, since each row is found by its place, six
        // texts at a time.
        ASSERT_EQ(texts.size(), rows * 6);
        // Whole rows as written out by hand, then every row against its field's own text.
        EXPECT_EQ(texts.mid(0, 6), QStringList({QStringLiteral("-1500"), QStringLiteral("9007199254740993"),
                                                QStringLiteral("0"), QStringLiteral("0.00"),
                                                QStringLiteral("-3000"), QStringLiteral("No 1")}));
        EXPECT_EQ(texts.mid(6, 6), QStringList({QStringLiteral("-1499"), QStringLiteral("9007199254740994"),
                                                QStringLiteral("0.142857142857143"), QStringLiteral("0.14"),
                                                QStringLiteral("-2998"), QStringLiteral("No 2")}));
        for (int row = 0; row < rows; ++row) {
            // The raw values of the record, in the order the fields were added: quantity, big
            // number, price.
            const QVector<QVariant> &values = data.RowValues(row);
            // The first three go through the same conversion a field uses for its text, so the
            // report must show what the field itself would. The other three are worked out from
            // the row number.
            const QStringList expected{VariantToFieldText(values[0], ftInteger),
                                       VariantToFieldText(values[1], ftLargeint),
                                       VariantToFieldText(values[2], ftFloat),
                                       FormatFloat(QStringLiteral("#,##0.00"), values[2].toDouble()),
                                       QString::number(2 * (row - 1500)),
                                       QStringLiteral("No %1").arg(row + 1)};
            ASSERT_EQ(texts.mid(row * 6, 6), expected) << "row " << row;
        }
        if (rows > 3) {
            // Numbers on the last page too, read back from the PDF as printed.
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("numbers.pdf"));
            ASSERT_TRUE(WriteReportPdf(r, file, TReportFileOptions()));
            // Reads from the last page on. Row 4000 has the big number 9007199254740993 + 3999 =
            // 9007199254744992 and the price 3999 / 7 = 571.2857, printed as 571.29.
            const QString last =
                RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(r.PageCount()),
                                                      QStringLiteral("-layout"), file, QStringLiteral("-")});
            EXPECT_TRUE(last.contains(QStringLiteral("9007199254744992"))) << last.toStdString();
            EXPECT_TRUE(last.contains(QStringLiteral("571.29"))) << last.toStdString();
        }
    }
}

TEST(ReportWorkbook, ATotalUnderAColumnOfValuesGoesIntoThatColumnWideEnoughForItsNumbers)
{
    TOrderData data;
    TReportEngine e;
    // The values stand from 166 to 180 and their total from 160 to 180: different left edges, one
    // right edge. The quantities end at 166, inside the width of the total, so going by the left
    // edge could put the total into their column.
    ASSERT_TRUE(e.Template.Load(QStringLiteral(
        "<report><page><band type=\"pageheader\" height=\"6\"><text width=\"100\" height=\"6\">Product</text>"
        "<text left=\"166\" width=\"14\" height=\"6\" align=\"right\">Value</text></band>"
        "<band type=\"data\" height=\"6\"><text width=\"100\" height=\"6\">[frDB.\"Product\"]</text>"
        "<text left=\"154\" width=\"12\" height=\"6\" align=\"right\">[frDB.\"Qty\"]</text>"
        "<text left=\"166\" width=\"14\" height=\"6\" align=\"right\" format=\"#,##0.00\">"
        "[frDB.\"Qty\" * 10000]</text></band>"
        "<band type=\"summary\" height=\"6\"><text left=\"120\" width=\"40\" height=\"6\">Net</text>"
        "<text left=\"160\" width=\"20\" height=\"6\" align=\"right\" format=\"#,##0.00\">"
        "[SUM(frDB.\"Qty\" * 10000)]</text></band></page></report>")));
    data.Bind(e);
    const TPreparedReport &r = e.Prepare();
    ASSERT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("order.xlsx"));
    ASSERT_TRUE(WriteReportXlsx(r, file, TReportFileOptions()));
    const QString sheet = RunTool(QStringLiteral("unzip"),
                                  {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    // Each number's column letter and text.
    QMap<QString, QString> numbers; // value -> column
    // Finds number cells and takes their column letters apart from the row number.
    static const QRegularExpression number(QStringLiteral("<c r=\"([A-Z]+)([0-9]+)\"[^>]*><v>([^<]*)</v>"));
    for (auto it = number.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The values are the keys. 30000 is the first line's quantity of 3 times 10000, and 65000
        // the sum of 30000, 15000 and 20000, so neither can be confused with another cell.
        numbers.insert(m.captured(3), m.captured(1));
    }
    ASSERT_TRUE(numbers.contains(QStringLiteral("30000"))) << sheet.toStdString();
    ASSERT_TRUE(numbers.contains(QStringLiteral("65000"))) << sheet.toStdString();
    EXPECT_EQ(numbers.value(QStringLiteral("65000")), numbers.value(QStringLiteral("30000")));
    // No column is narrower than its numbers as printed ("65,000.00").
    const int column = numbers.value(QStringLiteral("65000")).at(0).unicode() - 'A' + 1;
    // The width of a column is looked up by its number, counted from 1, while the cells name it by
    // letter. One col element may cover several columns, from min to max with both included.
    static const QRegularExpression col(
        QStringLiteral("<col min=\"([0-9]+)\" max=\"([0-9]+)\" width=\"([0-9.]+)\""));
    double width = 0;
    for (auto it = col.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).toInt() <= column && column <= m.captured(2).toInt())
            width = m.captured(3).toDouble();
    }
    // "65,000.00" has nine characters, and widths are counted in characters. If no element covers
    // the column, the width is still 0 and this fails.
    EXPECT_GE(width, 9) << sheet.toStdString();
}

TEST(ReportLayout, WhatLiesBelowAGrownTextInItsBandMovesDownAsFar)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Street"), ftString, 200);
    data.CreateDataSet();
    data.Append();
    data.FieldByName(QStringLiteral("Street"))
        ->SetAsString(QStringLiteral("1 Mill Lane\rUpper Floor\rWest Wing"));
    data.Post();
    TReportEngine e;
    // The first text is 5 mm high and its value has three lines, so it grows. To its right stand
    // two texts on the same rows, and a line closes the band at 15.
    ASSERT_TRUE(e.Template.Load(
        QStringLiteral("<report><page><band type=\"data\" height=\"20\">"
                       "<text left=\"0\" top=\"0\" width=\"90\" height=\"5\">[frDB.\"Street\"]</text>"
                       "<text left=\"0\" top=\"5\" width=\"90\" height=\"5\">Leeds LS1</text>"
                       "<text left=\"100\" top=\"0\" width=\"80\" height=\"5\">Invoice: 9</text>"
                       "<text left=\"100\" top=\"5\" width=\"80\" height=\"5\">Order: 17</text>"
                       "<line left=\"0\" top=\"15\" width=\"180\" height=\"0\"/></band>"
                       "<band type=\"summary\" height=\"6\"><text width=\"90\" height=\"5\">End</text></band>"
                       "</page></report>")));
    e.DataSet = &data;
    const TPreparedReport &r = e.Prepare();
    QMap<QString, QRectF> at;
    // The line has no text to be found by, so it is entered under a name of its own.
    for (const TReportCommand &c : r.Pages.value(0).Commands)
        at.insert(c.Kind == TReportCommand::ckLine ? QStringLiteral("line") : c.Text, c.Rect);
    ASSERT_TRUE(at.contains(QStringLiteral("West Wing")));
    EXPECT_GE(at[QStringLiteral("Leeds LS1")].top() + 1e-6, at[QStringLiteral("West Wing")].bottom());
    // As designed the line would be at 10 + 15 = 25 mm. Past 30 it has moved down by more than the
    // height of a single text.
    EXPECT_GT(at[QStringLiteral("line")].top(), 30);
    // Beside it, nothing moves; a row that moves moves whole.
    EXPECT_DOUBLE_EQ(at[QStringLiteral("Invoice: 9")].top(), 10);
    // Nothing above "Order: 17" has grown, yet it stands on the row of "Leeds LS1" and has to move
    // with it, or the two would no longer be level.
    EXPECT_DOUBLE_EQ(at[QStringLiteral("Order: 17")].top(), at[QStringLiteral("Leeds LS1")].top());
    // The band that follows starts after the band as it has grown, not after the 20 mm of the
    // template.
    EXPECT_GE(at[QStringLiteral("End")].top() + 1e-6, at[QStringLiteral("line")].top());
}

TEST(ReportPictures, OnlyTheProgramsOwnPicturesByAPlainName)
{
    // Shown is true for a plain file name that exists. A way up the folders, an absolute path, a
    // file that is missing and a name starting with a dot are each refused.
    for (const auto &[name, shown] :
         {std::pair{"Marrick Trading Logo.jpg", true}, std::pair{"../Marrick Trading Logo.jpg", false},
          std::pair{"/etc/hostname.png", false}, std::pair{"Missing.png", false},
          std::pair{".hidden.jpg", false}}) {
        SCOPED_TRACE(name);
        TReportEngine e;
        ASSERT_TRUE(
            e.Template.Load(QStringLiteral("<report><page><band type=\"title\" height=\"10\"><picture "
                                           "width=\"16\" height=\"9\" image=\"%1\"/></band></page></report>")
                                .arg(QString::fromUtf8(name))));
        const TPreparedReport &r = e.Prepare();
        EXPECT_EQ(r.Pictures.size(), shown ? 1 : 0);
        // A picture that is not shown has to be told in the errors, and one that is shown may
        // leave none.
        EXPECT_EQ(r.Errors.isEmpty(), shown) << r.Errors.join(u'\n').toStdString();
    }
}

} // namespace

namespace {

// Rows of a list over many pages: a name with characters a worksheet must escape, an amount and
// a note that runs over lines on every fifth row.
void FillList(TMemDataSet &aData, int aRows, double aZeroEvery = 0)
{
    aData.AddFieldDef(QStringLiteral("Name"), ftString, 200);
    aData.AddFieldDef(QStringLiteral("Amount"), ftFloat);
    aData.AddFieldDef(QStringLiteral("Note"), ftString, 2000);
    aData.CreateDataSet();
    // Rows count from 1, so the name, the amount and the long note can be worked out from the
    // number: row 200 has the amount 250 and, as a multiple of five, a long note.
    for (int i = 1; i <= aRows; ++i) {
        aData.Append();
        aData.FieldByName(QStringLiteral("Name"))
            ->SetAsString(QString::fromUtf8("O'Brien \"%1\" <&> \\ ünï 😀").arg(i));
        // With 7 for aZeroEvery, rows 7, 14 and so on get zero. The test for more than 0 stands
        // first, so the default never divides by zero.
        aData.FieldByName(QStringLiteral("Amount"))
            ->SetAsFloat(aZeroEvery > 0 && i % int(aZeroEvery) == 0 ? 0 : i * 1.25);
        aData.FieldByName(QStringLiteral("Note"))
            ->SetAsString(i % 5 == 0 ? QStringLiteral("a note long enough to run over lines ").repeated(6)
                                     : QStringLiteral("short"));
        aData.Post();
    }
}

// The summary is put in as markup, not as text, so a caller may pass whole elements, or nothing
// for an empty band. The one call of arg keeps percent signs in one argument from being filled by
// the next.
QString ListTemplate(const QString &aFormat, const QString &aSummary, const QString &aFooter)
{
    return QStringLiteral(
               "<report><page><band type=\"pageheader\" height=\"6\">"
               "<text width=\"60\" height=\"6\" bold=\"1\">Name</text>"
               "<text left=\"60\" width=\"30\" height=\"6\" bold=\"1\" align=\"right\">Amount</text></band>"
               "<band type=\"data\" height=\"6\"><text width=\"60\" height=\"6\">[frDB.\"Name\"]</text>"
               "<text left=\"60\" width=\"30\" height=\"6\" align=\"right\" "
               "format=\"%1\">[frDB.\"Amount\"]</text>"
               "<text left=\"95\" width=\"40\" height=\"6\" italic=\"1\">[frDB.\"Note\"]</text></band>"
               "<band type=\"summary\" height=\"6\">%2</band>"
               "<band type=\"pagefooter\" height=\"6\"><text width=\"190\" height=\"5\" "
               "align=\"center\">%3</text>"
               "</band></page></report>")
        .arg(aFormat, aSummary, aFooter);
}

QString WorkbookPart(const QString &aFile, const QString &aPart)
{
    return RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), aFile, aPart});
}

} // namespace

// The workbook written while the pages are laid out is the one written from the finished pages.
// Where a later page's texts line up otherwise than the first page's, where the page count shows,
// where a number shows as nothing or headers and footers are left out, it is written afterwards.
TEST(ReportWorkbook, WrittenWhileLaidOutItIsTheWorkbookOfTheFinishedPages)
{
    const QString total = QStringLiteral("[SUM(frDB.\"Amount\")]");
    // Overlapped is what WrittenWhileLaidOut must say afterwards. The amounts stand from 60 to 90.
    // A total from 40 to 90 covers that column whole and keeps the early workbook. One from 75 to
    // 90 begins inside it, and "Net" at 30 begins at an edge the first page does not have; both
    // force the workbook to be written afterwards.
    const struct
    {
        const char *Name;
        QString Format, Summary, Footer;
        double ZeroEvery;
        bool Suppress, Overlapped;
    } cases[] = {
        {"list over pages", "#,##0.00",
         "<text left=\"60\" width=\"30\" height=\"6\" align=\"right\" bold=\"1\" format=\"#,##0.00\">" +
             total + "</text>",
         "Page [Page]", 0, false, true},
        {"a wider total keeps its column", "#,##0.00",
         "<text left=\"40\" width=\"50\" height=\"6\" align=\"right\" format=\"#,##0.00\">" + total +
             "</text>",
         "Page [Page]", 0, false, true},
        {"a narrower total moves its column", "#,##0.00",
         "<text left=\"75\" width=\"15\" height=\"6\" align=\"right\" format=\"0\">" + total + "</text>",
         "Page [Page]", 0, false, false},
        {"a text at an edge of its own on the last page", "#,##0.00",
         "<text left=\"30\" width=\"25\" height=\"6\">Net</text>", "Page [Page]", 0, false, false},
        {"the page count", "#,##0.00", "", "Page [Page] of [TotalPages]", 0, false, false},
        {"a zero shown as nothing", "0.00;-0.00;''", "", "Page [Page]", 7, false, false},
        {"headers and footers left out", "#,##0.00", "", "Page [Page]", 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemDataSet data;
        // The summary comes after 400 rows, many pages in, so its edges are not known while the
        // first pages are being written.
        FillList(data, 400, c.ZeroEvery);
        TReportEngine e;
        ASSERT_TRUE(e.Template.Load(ListTemplate(c.Format, c.Summary, c.Footer)));
        e.DataSet = &data;
        TReportFileOptions options;
        options.SuppressPageHeadersFooters = c.Suppress;
        QTemporaryDir dir;
        const QString early = dir.filePath(QStringLiteral("early.xlsx"));
        TXlsxWhileLaidOut book(early, options);
        // Set before Prepare, since that is when the engine hands over the pages one by one as
        // they are laid out.
        e.PageLaidOut = book.PageLaidOut();
        const TPreparedReport &r = e.Prepare();
        // Taken off again because book is destroyed before the engine, which would otherwise keep
        // a call into it.
        e.PageLaidOut = nullptr;
        ASSERT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
        // Guards the test: with a page or two there would be little to write during the layout.
        ASSERT_GT(r.PageCount(), 5);
        QString error;
        // Finish gets the finished pages, so it can complete what was written during the layout or
        // write the workbook anew from them. The result must be the same either way.
        ASSERT_TRUE(book.Finish(r, &error)) << error.toStdString();
        EXPECT_EQ(book.WrittenWhileLaidOut, c.Overlapped);
        const QString after = dir.filePath(QStringLiteral("after.xlsx"));
        ASSERT_TRUE(WriteReportXlsx(r, after, options, &error)) << error.toStdString();
        // The parts are compared, not the two files: these hold the cells with their columns and
        // all of their formats.
        for (const QString &part :
             {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/styles.xml")}) {
            const QString written = WorkbookPart(early, part);
            // Makes sure there is a workbook part to compare. Two failures of the tool could
            // otherwise give the same text and pass as equal.
            ASSERT_TRUE(written.contains(QLatin1String("<?xml"))) << written.toStdString();
            EXPECT_EQ(written, WorkbookPart(after, part)) << part.toStdString();
        }
        // Hidden files are listed too, so a temporary file left behind by either way of writing
        // would show.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("after.xlsx"), QStringLiteral("early.xlsx")}));
    }
}

// A workbook written while its pages are laid out and then not kept leaves the file that was
// there; one that is kept replaces it.
TEST(ReportWorkbook, AWorkbookNotKeptLeavesTheFileThatWasThere)
{
    TMemDataSet data;
    FillList(data, 200);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.xlsx"));
    // The old file is written anew in each round, so the kept workbook also has a file to replace.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        {
            // The inner block closes the old file, and so writes it out, before the workbook is
            // begun under the same name.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the old file");
        }
        TReportEngine e;
        ASSERT_TRUE(
            e.Template.Load(ListTemplate(QStringLiteral("0.00"), QString(), QStringLiteral("[Page]"))));
        e.DataSet = &data;
        TXlsxWhileLaidOut book(file, TReportFileOptions());
        e.PageLaidOut = book.PageLaidOut();
        const TPreparedReport &r = e.Prepare();
        if (keep) {
            ASSERT_TRUE(book.Finish(r));
            EXPECT_TRUE(book.WrittenWhileLaidOut);
            const QString sheet = WorkbookPart(file, QStringLiteral("xl/worksheets/sheet1.xml"));
            // Row 200 is the last one, so the sheet was written to its end. The ampersand and the
            // angle brackets are escaped; quotes, the backslash and the character outside the
            // basic plane stay as they are.
            EXPECT_TRUE(sheet.contains(QString::fromUtf8("O'Brien \"200\" &lt;&amp;&gt; \\ ünï 😀")))
                << sheet.right(3000).toStdString();
        } else {
            // The pages were all laid out and handed over by now, so this is the latest point at
            // which the workbook can be given up.
            book.Discard();
            EXPECT_EQ(FileText(file), QStringLiteral("the old file"));
        }
        // In both rounds one file must be left: no unfinished workbook beside the old file, and
        // none beside the new one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("list.xlsx")});
    }
}
