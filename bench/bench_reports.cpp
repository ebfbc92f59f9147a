// What the report engine costs, in one run. PDF: 5,000 rows of 6 columns with page numbers laid out
// and written by the engine, against the same rows as an HTML table in a QTextDocument printed to a
// QPdfWriter of the same page; goal: pages per second at least 0.8 of the document's. Workbook:
// 100,000 rows of 10 columns laid out and written by the engine, against raw libxlsxwriter writing
// the same cells, formats and column widths in constant-memory mode, the two run in turn five times;
// goal: the median pair's at most 1.2 times its time (the worst pair's printed beside it).
// The engine writes the workbook as the program does, while the pages are laid out; the time until
// the last page is laid out is printed beside it, and whether the writing overlapped. Peak
// memories of both sides of the workbook are printed as "PEAK <name>_kb <value>" (the kernel's high-water
// mark, reset before each side). The workbook's processor-time ratio is printed beside its wall-clock one. A
// text of a megabyte without a blank laid out in one stretching cell; goal: under a second.
#include "bench/bench_cpu.h"
#include "platform/dataset/MemDataSet.h"
#include "views/uReportEngine.h"
#include "views/uReportExport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

void Print(const char *aName, double aValue)
{
    std::printf("RATIO %s %.3f\n", aName, aValue);
    std::fflush(stdout);
}

// The process's peak resident size since the last reset, in kB.
long PeakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Pages of a PDF file, by its page objects.
int PdfPages(const QString &aFileName)
{
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.readAll();
    int pages = 0;
    for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
        if (bytes.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void FillRows(TMemDataSet &aData, int aRows, int aColumns)
{
    for (int c = 0; c < aColumns; ++c)
        aData.AddFieldDef(QStringLiteral("C%1").arg(c), c % 3 == 2 ? ftFloat : ftString, 40);
    aData.CreateDataSet();
    for (int r = 0; r < aRows; ++r) {
        aData.Append();
        for (int c = 0; c < aColumns; ++c) {
            TField *f = aData.Fields().Fields(c);
            if (c % 3 == 2)
                f->SetAsFloat(r * 1.25 + c);
            else
                f->SetAsString(QStringLiteral("Row %1 col %2").arg(r).arg(c));
        }
        aData.Post();
    }
}

QString Template(int aColumns)
{
    QString xml =
        QStringLiteral("<report name=\"Bench\"><page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" "
                       "bottom=\"10\"><band type=\"pageheader\" height=\"6\">");
    const double width = 190.0 / aColumns;
    for (int c = 0; c < aColumns; ++c)
        xml += QStringLiteral("<text left=\"%1\" width=\"%2\" height=\"5\" bold=\"1\">C%3</text>")
                   .arg(c * width)
                   .arg(width)
                   .arg(c);
    xml += QStringLiteral("</band><band type=\"data\" height=\"5\">");
    for (int c = 0; c < aColumns; ++c)
        xml += QStringLiteral("<text left=\"%1\" width=\"%2\" height=\"5\" size=\"9\">[frDB.\"C%3\"]</text>")
                   .arg(c * width)
                   .arg(width)
                   .arg(c);
    xml += QStringLiteral("</band><band type=\"pagefooter\" height=\"6\"><text width=\"190\" height=\"5\" "
                          "align=\"right\">Page [Page] of [TotalPages]</text></band></page></report>");
    return xml;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    // ---- PDF
    {
        constexpr int Rows = 5000, Columns = 6;
        TMemDataSet data;
        FillRows(data, Rows, Columns);
        QElapsedTimer t;
        t.start();
        TReportEngine engine;
        engine.Template.Load(Template(Columns));
        engine.DataSet = &data;
        const TPreparedReport &r = engine.Prepare();
        WriteReportPdf(r, dir.filePath(QStringLiteral("ours.pdf")), TReportFileOptions());
        const double oursMs = t.nsecsElapsed() / 1e6;
        const int oursPages = r.PageCount();

        t.restart();
        QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\"><thead><tr>");
        for (int c = 0; c < Columns; ++c)
            html += QStringLiteral("<th align=\"left\">C%1</th>").arg(c);
        html += QStringLiteral("</tr></thead>");
        for (int row = 0; row < Rows; ++row) {
            html += QStringLiteral("<tr>");
            const QVector<QVariant> &values = data.RowValues(row);
            for (int c = 0; c < Columns; ++c)
                html +=
                    QStringLiteral("<td>") + values[c].toString().toHtmlEscaped() + QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
        QTextDocument doc;
        QFont font(QStringLiteral("Carlito"));
        font.setPointSizeF(9);
        doc.setDefaultFont(font);
        doc.setHtml(html);
        QPdfWriter writer(dir.filePath(QStringLiteral("document.pdf")));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        doc.print(&writer); // numbers its pages at the foot, as ours does
        const double docMs = t.nsecsElapsed() / 1e6;
        const int docPages = PdfPages(dir.filePath(QStringLiteral("document.pdf")));
        Print("report_pdf_pages_per_s", (oursPages / oursMs) / (docPages / docMs));
        Print("report_pdf_pages_per_s_goal", 0.8);
        Print("report_pdf_ms", oursMs);
        Print("report_pdf_document_ms", docMs);
        std::printf("PAGES report_pdf %d document %d\n", oursPages, docPages);
    }

    // ---- A megabyte without a blank
    {
        TMemDataSet data;
        data.AddFieldDef(QStringLiteral("Note"), ftMemo);
        data.CreateDataSet();
        QString word;
        for (int i = 0; word.size() < 1000000; ++i)
            word += QStringLiteral("x%1y").arg(i % 97);
        data.Append();
        data.FieldByName(QStringLiteral("Note"))->SetAsString(word);
        data.Post();
        TReportEngine engine;
        engine.Template.Load(
            QStringLiteral("<report><page><band type=\"data\" height=\"6\"><text width=\"190\" "
                           "height=\"6\" stretch=\"1\">[frDB.\"Note\"]</text></band></page></report>"));
        engine.DataSet = &data;
        QElapsedTimer t;
        t.start();
        const int pages = engine.Prepare().PageCount();
        Print("report_long_word_ms", t.nsecsElapsed() / 1e6);
        Print("report_long_word_ms_goal", 1000);
        std::printf("PAGES report_long_word %d\n", pages);
    }

    // ---- Workbook
    {
        constexpr int Rows = 100000, Columns = 10;
        TMemDataSet data;
        FillRows(data, Rows, Columns);
        const QByteArray rawName = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));

        // A single pair of runs on a busy machine swings by a fifth either way: the sides are run in
        // turn, and the ratio is the median of each pair's, the times those of that pair.
        constexpr int Pairs = 5;
        struct TPair
        {
            double RawMs = 0, OursMs = 0, RawCpu = 0, OursCpu = 0, LayoutMs = 0;
            long RawPeak = 0, OursPeak = 0;
            bool Overlapped = false;
        };
        QList<TPair> pairs;
        QElapsedTimer t;
        double cpu = 0;
        for (int pair = 0; pair < Pairs; ++pair) {
            ResetPeak();
            const long baseRaw = PeakKb();
            t.start();
            cpu = CpuMs();
            lxw_workbook_options options{};
            options.constant_memory = LXW_TRUE;
            lxw_workbook *book = workbook_new_opt(rawName.constData(), &options);
            lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
            // The sheet the engine makes of the report: its column widths (half the 19 mm between the
            // edges, a column of numbers as wide as its widest and two, the last 16) and a bold heading.
            for (int c = 0; c < Columns; ++c)
                worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                     c == Columns - 1 ? 16.0
                                     : c % 3 == 2     ? 11.0
                                                      : 9.5,
                                     nullptr);
            lxw_format *bold = workbook_add_format(book);
            format_set_bold(bold);
            for (int c = 0; c < Columns; ++c)
                worksheet_write_string(sheet, 0, lxw_col_t(c),
                                       QStringLiteral("C%1").arg(c).toUtf8().constData(), bold);
            for (int row = 0; row < Rows; ++row) {
                const QVector<QVariant> &values = data.RowValues(row);
                for (int c = 0; c < Columns; ++c) {
                    if (c % 3 == 2)
                        worksheet_write_number(sheet, lxw_row_t(row + 1), lxw_col_t(c), values[c].toDouble(),
                                               nullptr);
                    else
                        worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(c),
                                               values[c].toString().toUtf8().constData(), nullptr);
                }
            }
            workbook_close(book);
            const double rawMs = t.nsecsElapsed() / 1e6;
            const double rawCpu = CpuMs() - cpu;
            const long rawPeak = PeakKb() - baseRaw;

            ResetPeak();
            const long baseOurs = PeakKb();
            t.restart();
            cpu = CpuMs();
            double layoutMs = 0;
            bool overlapped = false;
            {
                TReportEngine engine;
                QString xml = Template(Columns);
                xml.replace(QStringLiteral("type=\"pageheader\""), QStringLiteral("type=\"title\""));
                xml.replace(QStringLiteral("Page [Page] of [TotalPages]"), QString());
                engine.Template.Load(xml);
                engine.DataSet = &data;
                // As the program writes a report's workbook: while its pages are laid out.
                TXlsxWhileLaidOut book(dir.filePath(QStringLiteral("ours.xlsx")), TReportFileOptions());
                engine.PageLaidOut = book.PageLaidOut();
                const TPreparedReport &prepared = engine.Prepare();
                layoutMs = t.nsecsElapsed() / 1e6;
                book.Finish(prepared);
                overlapped = book.WrittenWhileLaidOut;
            }
            const double oursMs = t.nsecsElapsed() / 1e6;
            const double oursCpu = CpuMs() - cpu;
            const long oursPeak = PeakKb() - baseOurs;
            pairs.append({rawMs, oursMs, rawCpu, oursCpu, layoutMs, rawPeak, oursPeak, overlapped});
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const TPair &x, const TPair &y) { return x.OursMs / x.RawMs < y.OursMs / y.RawMs; });
        const TPair &m = pairs[Pairs / 2];
        Print("report_xlsx_time", m.OursMs / m.RawMs);
        Print("report_xlsx_cpu_time", m.OursCpu / m.RawCpu);
        Print("report_xlsx_time_goal", 1.2);
        Print("report_xlsx_time_worst", pairs.last().OursMs / pairs.last().RawMs);
        Print("report_xlsx_ms", m.OursMs);
        Print("report_xlsx_raw_ms", m.RawMs);
        // Until the last page is laid out, the workbook being written meanwhile.
        Print("report_xlsx_layout_ms", m.LayoutMs);
        std::printf("WRITTEN_WHILE_LAID_OUT report_xlsx %d\n", m.Overlapped ? 1 : 0);
        std::printf("PEAK report_xlsx_ours_kb %ld\nPEAK report_xlsx_raw_kb %ld\n", m.OursPeak, m.RawPeak);
    }
    return 0;
}
