// The grid's print preview and its exports: spreadsheet (sums as formulas when asked), HTML of
// our own (every text escaped) and PDF, all with the groups expanded and their footers.
#include "forms/uGrids.h"

#include "foundation/uFrameworkDialogs.h"

#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextStream>
#include <xlsxwriter.h>

namespace {

// The spreadsheet's cell limit.
constexpr int MaxSheetText = 32767;

// Turns a zero-based column into sheet letters. There is no zero digit in this numbering, hence
// the c - 1 in both the remainder and the division: 0 gives A, 25 gives Z, 26 gives AA and 27
// gives AB.
QString ColumnLetters(int aColumn)
{
    QString s;
    for (int c = aColumn + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

QString FileError(const QString &aFileName, const QString &aWhy)
{
    // The two-argument arg() fills both places in one pass, so a file name that itself contains %2
    // is not filled in again.
    return QStringLiteral("Could not write \"%1\": %2").arg(aFileName, aWhy);
}

} // namespace

// Walks the header by visual position, so columns the user has moved come out in screen order and
// hidden ones are left out. The numbers returned are logical indexes, which is what FModel and
// FView->columnWidth() expect.
QList<int> TvqDataGrid::ExportColumns() const
{
    QList<int> columns;
    QHeaderView *h = FView->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c))
            columns << c;
    }
    return columns;
}

// Flattens the view into the list that every export walks from top to bottom. The meaning of Index
// depends on Kind: a model row for rkData, a position in Groups() for a header or a footer.
QList<TvqDataGrid::TExportRow> TvqDataGrid::ExportRows() const
{
    QList<TExportRow> rows;
    const auto &groups = FViewModel->Groups();
    const QVector<int> &order = FViewModel->Order();
    if (FViewModel->Grouping().isEmpty()) {
        const int n = FModel->rowCount();
        rows.reserve(n);
        // An empty Order means the model's own order, so position i is then row i.
        for (int i = 0; i < n; ++i)
            rows.append({TvqGridViewModel::rkData, order.isEmpty() ? i : order[i]});
        return rows;
    }
    // A std::function because the lambda calls itself for the child groups. Each group gives its
    // header, then its content, then its footer, so inner groups lie wholly between the header and
    // footer of the outer one. WriteExcel relies on this for its ranges.
    std::function<void(int)> add = [&](int g) {
        rows.append({TvqGridViewModel::rkGroupHeader, g});
        // Only a group without children lists data rows itself; a parent's rows come through its
        // children, otherwise they would appear twice. Begin and End are positions in Order, with
        // End not included.
        if (groups[g].Children.isEmpty())
            for (int i = groups[g].Begin; i < groups[g].End; ++i)
                rows.append({TvqGridViewModel::rkData, order[i]});
        else
            for (int child : groups[g].Children)
                add(child);
        rows.append({TvqGridViewModel::rkGroupFooter, g});
    };
    for (int g : FViewModel->TopGroups())
        add(g);
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet

bool TvqDataGrid::WriteExcel(const QString &aFileName, bool aSumFormulas, QString *aError)
{
    const QByteArray name = aFileName.toUtf8();
    lxw_workbook *book = workbook_new(name.constData());
    if (!book) {
        if (aError)
            *aError = FileError(aFileName, QStringLiteral("the file cannot be created"));
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // Formats belong to the workbook: they are made from it and released with it in
    // workbook_close, so nothing here frees them.
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_bg_color(bold, 0xE5E5E5);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm");
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    lxw_format *moneyBold = workbook_add_format(book);
    format_set_num_format(moneyBold, "#,##0.00");
    format_set_bold(moneyBold);
    format_set_bg_color(moneyBold, 0xE5E5E5);

    // From here on i is the sheet column and columns[i] the model column. The two differ as soon
    // as a column is hidden or moved.
    const QList<int> columns = ExportColumns();
    for (int i = 0; i < columns.size(); ++i) {
        const TvqGridColumn &c = FModel->Columns()[columns[i]];
        worksheet_write_string(sheet, 0, lxw_col_t(i), c.FieldName.toUtf8().constData(), bold);
        // Pixels to characters at about 7 pixels each, held between 6 and 80: 140 pixels give 20,
        // 20 pixels give 6 and 1000 pixels give 80.
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i),
                             qBound(6.0, FView->columnWidth(columns[i]) / 7.0, 80.0), nullptr);
    }
    const QList<TExportRow> rows = ExportRows();
    const auto &groups = FViewModel->Groups();
    QHash<int, int> groupFirstRow; // group -> its first sheet row (0-based)
    // Row 0 holds the field names, so the content starts at row 1.
    lxw_row_t r = 1;
    // Writes one summary, as a formula or as a plain number. aFrom and aTo are zero-based sheet
    // rows, both included; an empty range (aTo below aFrom) has nothing to refer to and falls back
    // to the number.
    const auto summaryCell = [&](lxw_row_t aRow, int aCol, const TvqGridColumn &aC, double aValue, int aFrom,
                                 int aTo, lxw_format *aFormat) {
        if (aSumFormulas && aTo >= aFrom) {
            // SUBTOTAL leaves out the subtotals of inner groups inside the range.
            const QString range =
                QStringLiteral("%1%2:%1%3").arg(ColumnLetters(aCol)).arg(aFrom + 1).arg(aTo + 1);
            // Function 3 of SUBTOTAL counts the non-empty cells and 9 adds them up. Rows 1 to 4 of
            // sheet column 2 become C2:C5, since formulas count rows from 1.
            const QString formula = aC.Summary == TvqSummaryKind::Count
                                        ? QStringLiteral("=SUBTOTAL(3,%1)").arg(range)
                                        : QStringLiteral("=SUBTOTAL(9,%1)").arg(range);
            // The computed value is stored with the formula, so a program that does not
            // recalculate still shows the grid's own figure.
            worksheet_write_formula_num(sheet, aRow, lxw_col_t(aCol), formula.toUtf8().constData(), aFormat,
                                        aValue);
        } else {
            worksheet_write_number(sheet, aRow, lxw_col_t(aCol), aValue, aFormat);
        }
    };
    // Keeps the first error of a data cell. The loop goes on after it, and the result is judged
    // once the book is closed.
    lxw_error failed = LXW_NO_ERROR;
    for (const TExportRow &row : rows) {
        if (row.Kind == TvqGridViewModel::rkGroupHeader) {
            // The header sits on row r, so the group's content starts one below. The entry must
            // exist before the footer is reached, which the order of ExportRows ensures.
            groupFirstRow.insert(row.Index, int(r) + 1);
            worksheet_write_string(sheet, r, 0,
                                   groups[row.Index].Caption.left(MaxSheetText).toUtf8().constData(), bold);
        } else if (row.Kind == TvqGridViewModel::rkGroupFooter) {
            // With the header on row 1 and data on rows 2 to 4, the footer is on row 5 and covers
            // 2 to 4. A group with no rows has its footer on row 2, giving 2 to 1, which
            // summaryCell treats as empty.
            const int from = groupFirstRow.value(row.Index);
            for (int i = 0; i < columns.size(); ++i) {
                const TvqGridColumn &c = FModel->Columns()[columns[i]];
                if (c.Summary == TvqSummaryKind::None)
                    continue;
                summaryCell(r, i, c, groups[row.Index].Sums.value(columns[i]), from, int(r) - 1,
                            c.Kind == TvqColumnKind::Money ? moneyBold : bold);
            }
        } else {
            for (int i = 0; i < columns.size(); ++i) {
                const TvqGridColumn &c = FModel->Columns()[columns[i]];
                const QVariant v = FModel->Value(row.Index, columns[i]);
                // A null leaves the cell empty instead of writing 0 or an empty text.
                if (v.isNull())
                    continue;
                lxw_error e = LXW_NO_ERROR;
                // The field type decides how the value is stored; the column kind only chooses the
                // money format.
                if (IsNumericFieldType(TFieldType(c.DataType))) {
                    e = worksheet_write_number(sheet, r, lxw_col_t(i), v.toDouble(),
                                               c.Kind == TvqColumnKind::Money ? money : nullptr);
                } else if (c.DataType == ftDate || c.DataType == ftDateTime) {
                    // A pure date is given midnight, so both types go through the same structure.
                    // Seconds are passed whole, without milliseconds.
                    const QDateTime dt =
                        c.DataType == ftDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                    lxw_datetime x{dt.date().year(), dt.date().month(),  dt.date().day(),
                                   dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                    e = worksheet_write_datetime(sheet, r, lxw_col_t(i), &x,
                                                 c.DataType == ftDate ? date : dateTime);
                } else if (c.DataType != ftBlob && c.DataType != ftBytes) {
                    // Longer text is cut, because the library refuses a string over the limit and
                    // the cell would stay empty. Blob and byte fields never get here and leave
                    // their cells blank.
                    e = worksheet_write_string(sheet, r, lxw_col_t(i),
                                               v.toString().left(MaxSheetText).toUtf8().constData(), nullptr);
                }
                if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR)
                    failed = e;
            }
        }
        // Every export row takes exactly one sheet row, whatever its kind. The ranges of the group
        // footers depend on that.
        ++r;
    }
    // The totals under everything.
    for (int i = 0; i < columns.size(); ++i) {
        // The range runs from row 1 to the last row written, group footers included, which
        // SUBTOTAL skips. With no rows at all r is still 1, the range is empty and a plain number
        // is written.
        const TvqGridColumn &c = FModel->Columns()[columns[i]];
        if (c.Summary != TvqSummaryKind::None)
            summaryCell(r, i, c, FViewModel->FooterValue(columns[i]), 1, int(r) - 1,
                        c.Kind == TvqColumnKind::Money ? moneyBold : bold);
    }
    // The library writes the file only now, so a path that cannot be written or a full disk shows
    // up here. The call also releases the book, its sheet and its formats, so none of them may be
    // used afterwards.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR || failed != LXW_NO_ERROR) {
        // An error on closing takes precedence over a cell error, as it concerns the whole file.
        if (aError)
            *aError = FileError(aFileName,
                                QString::fromUtf8(lxw_strerror(closed != LXW_NO_ERROR ? closed : failed)));
        return false;
    }
    return true;
}

// Asks for the file, then about formulas, then writes. Without a dialog service, or with an empty
// file name, it ends silently; after that only a failure is reported.
void TvqDataGrid::ExportToExcel()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    QString file = d->GetSaveFileName(QStringLiteral("xlsx"), QStringLiteral("DataExport"),
                                      QStringLiteral("Excel Files|*.xlsx"));
    if (file.isEmpty())
        return;
    // The check ignores case and looks at the end only: "Report.v2" becomes "Report.v2.xlsx",
    // while "REPORT.XLSX" stays as it is.
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    // Without formulas the footers and totals are written as fixed numbers.
    const bool formulas =
        d->SimpleCheck(QStringLiteral("Preserve \"SUM\" Formulas in resulting Excel File?"));
    QString error;
    if (!WriteExcel(file, formulas, &error))
        d->ShowMessage(error);
}

// ---------------------------------------------------------------------------------------------
// HTML

QString TvqDataGrid::HTMLText() const
{
    // The whole page is built as one string in memory, which WriteHTML then encodes as UTF-8 to
    // match the charset declared in the head.
    const QList<int> columns = ExportColumns();
    const auto &groups = FViewModel->Groups();
    QString html;
    QTextStream out(&html);
    // Escaped once here, since the same text goes into both the title element and the heading.
    const QString title = (FCaption.isEmpty() ? FTableName : FCaption).toHtmlEscaped();
    // The pre-wrap rule keeps the line breaks of memo texts, which a browser would otherwise fold
    // into spaces. Class n marks number cells, g a group header and f a group footer.
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << title << "</title>\n"
        << "<style>body{font-family:sans-serif;font-size:10pt}table{border-collapse:collapse}"
           "th{background:#000;color:#fff;text-align:left;padding:2px 6px}"
           "td{border:1px solid #ccc;padding:2px 6px;vertical-align:top;white-space:pre-wrap}"
           "td.n{text-align:right}tr.g td{background:#e5e5e5;font-weight:bold}"
           "tr.f td,tfoot td{background:#e5e5e5;text-align:right}</style></head><body>\n";
    if (!title.isEmpty())
        out << "<h3>" << title << "</h3>\n";
    out << "<table>\n<thead><tr>";
    for (int c : columns)
        out << "<th>" << FModel->Columns()[c].FieldName.toHtmlEscaped() << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    // Decides alignment only. Group footers and totals are right-aligned by the style sheet
    // whatever their column.
    const auto isNumber = [](const TvqGridColumn &aC) {
        return aC.Kind == TvqColumnKind::Float || aC.Kind == TvqColumnKind::Money ||
               aC.Kind == TvqColumnKind::ID;
    };
    for (const TExportRow &row : ExportRows()) {
        if (row.Kind == TvqGridViewModel::rkGroupHeader) {
            // The caption spans all exported columns, so the row has a single cell.
            out << "<tr class=\"g\"><td colspan=\"" << columns.size() << "\">"
                << groups[row.Index].Caption.toHtmlEscaped() << "</td></tr>\n";
        } else if (row.Kind == TvqGridViewModel::rkGroupFooter) {
            out << "<tr class=\"f\">";
            for (int c : columns)
                out << "<td>" << FViewModel->SummaryText(groups[row.Index], c).toHtmlEscaped() << "</td>";
            out << "</tr>\n";
        } else {
            out << "<tr>";
            for (int c : columns) {
                const TvqGridColumn &col = FModel->Columns()[c];
                const QVariant v = FModel->Value(row.Index, c);
                // Long texts whole: the page is not a cell.
                const QString text = (col.Kind == TvqColumnKind::Text || col.Kind == TvqColumnKind::Memo ||
                                      col.Kind == TvqColumnKind::SQLMemo)
                                         ? v.toString()
                                         : FModel->FormatValue(v, c);
                out << (isNumber(col) ? "<td class=\"n\">" : "<td>") << text.toHtmlEscaped() << "</td>";
            }
            out << "</tr>\n";
        }
    }
    out << "</tbody>\n<tfoot><tr>";
    for (int c : columns)
        out << "<td>" << FViewModel->FooterText(c).toHtmlEscaped() << "</td>";
    out << "</tr></tfoot>\n</table>\n</body></html>\n";
    out.flush();
    return html;
}

// The conditions run in order: the HTML is built only once the file is open, and flush() is part
// of the test because QFile buffers, so a full disk may show only there. Opening truncates, so an
// existing file has lost its content even if a later step fails.
bool TvqDataGrid::WriteHTML(const QString &aFileName, QString *aError)
{
    QFile f(aFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(HTMLText().toUtf8()) < 0 ||
        !f.flush()) {
        if (aError)
            *aError = FileError(aFileName, f.errorString());
        return false;
    }
    return true;
}

// The same course as ExportToExcel, without the question about formulas.
void TvqDataGrid::ExportToHTML()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    QString file = d->GetSaveFileName(QStringLiteral("html"), QStringLiteral("DataExport"),
                                      QStringLiteral("Web Page Files|*.html"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        file += QStringLiteral(".html");
    QString error;
    if (!WriteHTML(file, &error))
        d->ShowMessage(error);
}

// ---------------------------------------------------------------------------------------------
// Print preview and PDF

void TvqDataGrid::PaintReport(QPainter &aPainter, const QRect &aPage,
                              const std::function<void()> &aNewPage) const
{
    // Draws the whole report on a painter that has already begun. aPage is in the painter's own
    // coordinates, and aNewPage is called before every page but the first. PDF and preview share
    // this, so the layout depends only on the page and the device.
    const QList<int> columns = ExportColumns();
    if (columns.isEmpty())
        return;
    const auto &groups = FViewModel->Groups();
    QFont font = FStyles->GridBody.Font;
    // One point smaller than on screen, but at least 6. A font set in pixels reports -1 here and
    // so ends at 6.
    font.setPointSizeF(qMax(6.0, font.pointSizeF() - 1));
    QFont bold = font;
    bold.setBold(true);
    aPainter.setFont(font);
    // Measured for the painter's device, not the screen, so heights and widths come out in the
    // device's own dots.
    const QFontMetrics fm(font, aPainter.device());
    // A third of the font height is added as spacing: a height of 30 gives rows of 40.
    const int rowHeight = fm.height() + fm.height() / 3;
    // Spacing in the font's own measure: a printer has many more pixels to the character than the
    // screen, and a right-aligned number must not touch the text of the next column.
    const int pad = qMax(3, fm.averageCharWidth() / 2);
    // Screen widths scaled to the page.
    double total = 0;
    for (int c : columns)
        total += FView->columnWidth(c);
    // Stretches or shrinks the columns to fill the page width exactly. With widths 100 and 300 on
    // a page 2000 wide the scale is 5 and the edges are 0, 500 and 2000.
    const double scale = total > 0 ? aPage.width() / total : 1.0;
    // One more entry than there are columns: column i lies between x[i] and x[i + 1].
    QVector<int> x(columns.size() + 1);
    x[0] = aPage.left();
    double run = 0;
    for (int i = 0; i < columns.size(); ++i) {
        run += FView->columnWidth(columns[i]);
        // The running sum is rounded, not each width, so errors do not add up and the last edge
        // meets the page's. Three equal columns on 1000 dots end at 333, 667 and 1000.
        x[i + 1] = aPage.left() + int(std::lround(run * scale));
    }
    int y = aPage.top();
    int page = 1;
    // Draws at the current y, which is captured by reference, with the font and pen set at that
    // moment. Line breaks become spaces because a row holds one line; text that is too long ends
    // in an ellipsis.
    const auto cell = [&](int i, const QString &aText, Qt::Alignment aAlign) {
        const QRect r(x[i] + pad, y, x[i + 1] - x[i] - 2 * pad, rowHeight);
        aPainter.drawText(r, aAlign | Qt::AlignVCenter | Qt::TextSingleLine,
                          fm.elidedText(QString(aText).replace(u'\n', u' ').replace(u'\r', u' '),
                                        Qt::ElideRight, r.width()));
    };
    // Takes two rows, the title with the page number and the black bar of field names, and moves y
    // past both. It leaves the normal font and a black pen, which the rows after it count on.
    const auto header = [&] {
        const QString title = FCaption.isEmpty() ? FTableName : FCaption;
        aPainter.setFont(bold);
        aPainter.setPen(Qt::black);
        aPainter.drawText(QRect(aPage.left(), y, aPage.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          title);
        aPainter.drawText(QRect(aPage.left(), y, aPage.width(), rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("Page %1").arg(page));
        y += rowHeight;
        aPainter.fillRect(QRect(aPage.left(), y, aPage.width(), rowHeight), Qt::black);
        aPainter.setPen(Qt::white);
        for (int i = 0; i < columns.size(); ++i)
            cell(i, FModel->Columns()[columns[i]].FieldName, Qt::AlignLeft);
        aPainter.setPen(Qt::black);
        aPainter.setFont(font);
        y += rowHeight;
    };
    // Called before each row is drawn. With a bottom of 1000 and rows of 40, a row at 960 still
    // fits and one at 961 starts a new page. The page number and y must be set before header(),
    // which uses both.
    const auto room = [&] {
        if (y + rowHeight > aPage.bottom()) {
            aNewPage();
            ++page;
            y = aPage.top();
            header();
        }
    };
    header();
    const auto isNumber = [&](int c) {
        const TvqColumnKind k = FModel->Columns()[c].Kind;
        return k == TvqColumnKind::Float || k == TvqColumnKind::Money || k == TvqColumnKind::ID;
    };
    for (const TExportRow &row : ExportRows()) {
        room();
        if (row.Kind == TvqGridViewModel::rkGroupHeader) {
            // The background is filled before the caption is drawn, or it would cover the text.
            aPainter.fillRect(QRect(aPage.left(), y, aPage.width(), rowHeight),
                              FStyles->GroupHeader.Background);
            aPainter.setFont(bold);
            // Four pads for each level: at level 2 with a pad of 3 the caption moves 24 dots to
            // the right.
            const int indent = groups[row.Index].Level * 4 * pad;
            aPainter.drawText(QRect(aPage.left() + pad + indent, y, aPage.width(), rowHeight),
                              Qt::AlignLeft | Qt::AlignVCenter, groups[row.Index].Caption);
            aPainter.setFont(font);
        } else if (row.Kind == TvqGridViewModel::rkGroupFooter) {
            aPainter.setFont(bold);
            for (int i = 0; i < columns.size(); ++i)
                cell(i, FViewModel->SummaryText(groups[row.Index], columns[i]), Qt::AlignRight);
            // A grey line closes the group. The pen must go back to black, as the cells that
            // follow do not set their own.
            aPainter.setPen(QColor(0xA0, 0xA0, 0xA0));
            aPainter.drawLine(aPage.left(), y + rowHeight, aPage.right(), y + rowHeight);
            aPainter.setPen(Qt::black);
            aPainter.setFont(font);
        } else {
            for (int i = 0; i < columns.size(); ++i)
                cell(i, FModel->DisplayText(row.Index, columns[i]),
                     isNumber(columns[i]) ? Qt::AlignRight : Qt::AlignLeft);
        }
        y += rowHeight;
    }
    // The totals need a row too; without this check they could fall below the page after a last
    // row that just fitted.
    room();
    aPainter.fillRect(QRect(aPage.left(), y, aPage.width(), rowHeight), FStyles->Footer.Background);
    aPainter.setFont(bold);
    for (int i = 0; i < columns.size(); ++i)
        cell(i, FViewModel->FooterText(columns[i]), Qt::AlignRight);
}

bool TvqDataGrid::WritePDF(const QString &aFileName, QString *aError)
{
    {
        // Opening the file directly gives the system's own reason when it cannot be written. The
        // block closes the probe again before the writer opens the same file, which is left empty
        // by then.
        QFile probe(aFileName);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (aError)
                *aError = FileError(aFileName, probe.errorString());
            return false;
        }
    }
    QPdfWriter writer(aFileName);
    // The page layout and resolution are set before the painter begins, so they apply from the
    // first page and to all of PaintReport's measures.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    writer.setResolution(150);
    writer.setTitle(FCaption.isEmpty() ? FTableName : FCaption);
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (aError)
            *aError = FileError(aFileName, QStringLiteral("the PDF cannot be started"));
        return false;
    }
    // The painter's origin already lies inside the margins, so the paint area is moved to 0,0;
    // otherwise the margins would count twice. A4 landscape less 10 mm on each side is about 1636
    // by 1122 dots at 150 dpi.
    const QRect page = writer.pageLayout()
                           .paintRectPixels(writer.resolution())
                           .translated(-writer.pageLayout().paintRectPixels(writer.resolution()).topLeft());
    PaintReport(painter, page, [&writer] { writer.newPage(); });
    // Ending the painter completes the document, so it comes before success is reported.
    painter.end();
    return true;
}

// The same course as ExportToHTML, with the PDF writer.
void TvqDataGrid::ExportToPDF()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    QString file = d->GetSaveFileName(QStringLiteral("pdf"), QStringLiteral("DataExport"),
                                      QStringLiteral("PDF Files|*.pdf"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    QString error;
    if (!WritePDF(file, &error))
        d->ShowMessage(error);
}

void TvqDataGrid::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    // A grid of a query has neither caption nor table: it goes by the window it is shown in.
    QString name = (FCaption.isEmpty() ? FTableName : FCaption).trimmed();
    if (name.isEmpty())
        name = window()->windowTitle().trimmed();
    preview.setWindowTitle(name.isEmpty() ? QStringLiteral("Print Preview")
                                          : QStringLiteral("Print Preview: ") + name);
    // The preview asks for the pages again whenever its settings change, so the report is painted
    // anew each time and the page rectangle is worked out inside, from the printer's layout at
    // that moment. As in WritePDF, it is moved to the painter's origin.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *aPrinter) {
        QPainter painter(aPrinter);
        const QRect page =
            aPrinter->pageLayout()
                .paintRectPixels(aPrinter->resolution())
                .translated(-aPrinter->pageLayout().paintRectPixels(aPrinter->resolution()).topLeft());
        PaintReport(painter, page, [aPrinter] { aPrinter->newPage(); });
    });
    // Runs until the dialog is closed, so the printer and the dialog can live on the stack.
    preview.exec();
}
