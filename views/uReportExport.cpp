/*
 * Turns a laid-out report into PDF, XLSX, HTML, RTF and JPEG files, page images and printed pages.
 * The painted outputs go through PaintReportPage, which scales millimetres to device units, while
 * HTML and RTF are built as text from the same page commands. For XLSX, TXlsxColumns derives
 * columns from text edges, TXlsxCells puts texts on rows and TXlsxBook writes them; the order is
 * Build, Page for each page in turn with Write after it, then Close. TXlsxWhileLaidOut runs those
 * steps on two threads during the layout, and its Finish falls back to WriteReportXlsx on the
 * finished report.
 */
#include "views/uReportExport.h"

#include "platform/rtl/Html.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <xlsxwriter.h>

namespace {

constexpr double TextPadding = 0.5;        // mm, as the layout keeps it
constexpr int PdfDpi = 720;                // the resolution the layout measures at
constexpr qsizetype CellTextLimit = 32767; // characters a worksheet cell holds

// With the option on, a page header survives on the first page (index 0) and a page footer on the
// last one. Other bands are kept wherever they are. The caller passes aLastPage because the page
// count is not known while a report is still being laid out.
bool SkippedAt(int aPage, bool aLastPage, const TReportCommand &aC, const TReportFileOptions &aO)
{
    if (!aO.SuppressPageHeadersFooters)
        return false;
    return (aC.Band == TReportBandKind::PageHeader && aPage > 0) ||
           (aC.Band == TReportBandKind::PageFooter && !aLastPage);
}

bool Skipped(const TPreparedReport &aReport, int aPage, const TReportCommand &aC,
             const TReportFileOptions &aO)
{
    return SkippedAt(aPage, aPage == aReport.PageCount() - 1, aC, aO);
}

// Page aPage as a report of its own (the report's styles and pictures), without the headers and
// footers the options leave out.
TPreparedReport PageAlone(const TPreparedReport &aReport, int aPage, const TReportFileOptions &aOptions)
{
    // The filtering has to happen here, with the page's real number. In the result the page is
    // number 0 and also the last one, so asking Skipped again there would keep all its headers and
    // footers.
    TPreparedReport one;
    one.Styles = aReport.Styles;
    one.Pictures = aReport.Pictures;
    one.WrappedTexts = aReport.WrappedTexts; // what the page's lines show
    TPreparedPage page = aReport.Pages[aPage];
    page.Commands.erase(
        std::remove_if(page.Commands.begin(), page.Commands.end(),
                       [&](const TReportCommand &c) { return Skipped(aReport, aPage, c, aOptions); }),
        page.Commands.end());
    one.Pages.append(page);
    return one;
}

// Callers may pass a null aError when they want no message.
void Fail(QString *aError, const QString &aText)
{
    if (aError)
        *aError = aText;
}

QString XmlText(const QString &aText)
{
    return aText.toHtmlEscaped();
}

// A landscape page is a portrait size turned, so paper sizes are still known by name.
QPageLayout LayoutOf(const QSizeF &aSize)
{
    // For example 297 x 210 mm is wider than high, so it is turned to 210 x 297, which matches A4,
    // and marked as landscape. Margins are zero because the commands carry positions measured from
    // the page corner.
    const bool landscape = aSize.width() > aSize.height();
    return QPageLayout(QPageSize(landscape ? aSize.transposed() : aSize, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

// Draws the commands in their stored order, so later ones cover earlier ones. Rectangles are in
// millimetres and are multiplied by aPixelsPerMm, but fonts keep their point sizes, so the
// device's own resolution must agree with that factor for text to fit its rectangles. A page
// number out of range draws nothing.
void PaintReportPage(QPainter &aPainter, const TPreparedReport &aReport, int aPage, double aPixelsPerMm)
{
    if (aPage < 0 || aPage >= aReport.PageCount())
        return;
    const TPreparedPage &page = aReport.Pages[aPage];
    const auto px = [aPixelsPerMm](const QRectF &r) {
        return QRectF(r.left() * aPixelsPerMm, r.top() * aPixelsPerMm, r.width() * aPixelsPerMm,
                      r.height() * aPixelsPerMm);
    };
    // Paired with the restore at the end, so that the caller's pen, brush, font and render hints
    // come back unchanged.
    aPainter.save();
    aPainter.setRenderHint(QPainter::Antialiasing, true);
    aPainter.setRenderHint(QPainter::TextAntialiasing, true);
    // The style whose font is set on the painter now; it spares a setFont for runs of texts in one
    // style. Code that sets another font here must put it back to -1.
    int lastStyle = -1;
    for (const TReportCommand &c : page.Commands) {
        const TReportStyle &st = aReport.Styles.value(c.Style);
        const QRectF r = px(c.Rect);
        switch (c.Kind) {
        case TReportCommand::ckText: {
            // The fill comes first, then the frame, then the text over both. A blank text still
            // gets its fill and frame, since the test for empty text comes after them.
            if (st.Fill.isValid())
                aPainter.fillRect(r, st.Fill);
            if (st.Frame.isValid()) {
                aPainter.setPen(QPen(st.Frame, st.FrameWidth * aPixelsPerMm));
                aPainter.setBrush(Qt::NoBrush);
                aPainter.drawRect(r);
            }
            if (c.Text.isEmpty())
                break;
            if (lastStyle != c.Style) {
                aPainter.setFont(st.Font);
                lastStyle = c.Style;
            }
            aPainter.setPen(st.Color);
            // The padding narrows the text at its left and right and leaves the height alone, so a
            // 30 mm wide text is drawn within 29 mm.
            const QRectF inner = r.adjusted(TextPadding * aPixelsPerMm, 0, -TextPadding * aPixelsPerMm, 0);
            aPainter.drawText(inner, int(st.Align) | (st.Wrap ? int(Qt::TextWordWrap) : 0), c.Text);
            break;
        }
        case TReportCommand::ckLine:
            // The pen is at least 0.1 mm wide. A width of 0 would give Qt's cosmetic pen, one
            // device pixel wide at any resolution, which hardly shows in print.
            aPainter.setPen(QPen(st.Color, std::max(0.1, st.FrameWidth) * aPixelsPerMm));
            aPainter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TReportCommand::ckBox:
            aPainter.setPen(QPen(st.Color, st.FrameWidth * aPixelsPerMm));
            aPainter.setBrush(st.Fill.isValid() ? QBrush(st.Fill) : QBrush(Qt::NoBrush));
            aPainter.drawRect(r);
            break;
        case TReportCommand::ckPicture:
            // An index outside the report's pictures draws nothing.
            if (c.PictureIndex >= 0 && c.PictureIndex < aReport.Pictures.size()) {
                const QImage &image = aReport.Pictures[c.PictureIndex];
                // The picture keeps its proportions and sits at the top left of its rectangle: 200
                // x 100 pixels in a 50 x 50 rectangle are drawn 50 x 25, with the rest left free
                // below.
                const QSizeF fitted = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                aPainter.drawImage(QRectF(r.topLeft(), fitted), image);
            }
            break;
        case TReportCommand::ckMarked: {
            // Something the engine does not know: a hatched red box naming it.
            aPainter.setPen(QPen(QColor(200, 0, 0), 0.4 * aPixelsPerMm, Qt::DashLine));
            aPainter.setBrush(QBrush(QColor(200, 0, 0, 40), Qt::BDiagPattern));
            aPainter.drawRect(r);
            QFont f(QStringLiteral("Carlito"));
            f.setPointSizeF(8);
            aPainter.setFont(f);
            // The font set just above belongs to no style, so the next text has to set its own
            // again even if its style is the one used before this box.
            lastStyle = -1;
            aPainter.setPen(QColor(200, 0, 0));
            aPainter.drawText(r.adjusted(aPixelsPerMm, aPixelsPerMm, -aPixelsPerMm, -aPixelsPerMm),
                              int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                              QStringLiteral("Not shown: ") + c.Text);
            break;
        }
        }
    }
    aPainter.restore();
}

// Paints one page on a white image at aDpi; a page number out of range gives a null image. Sizes
// are rounded up so that no part of a pixel is cut off: at 150 dpi, 210 x 297 mm becomes 1241 x
// 1754 pixels.
QImage RenderReportPage(const TPreparedReport &aReport, int aPage, double aDpi)
{
    if (aPage < 0 || aPage >= aReport.PageCount())
        return QImage();
    const QSizeF mm = aReport.Pages[aPage].Size;
    const double perMm = aDpi / 25.4;
    QImage image(QSize(int(std::ceil(mm.width() * perMm)), int(std::ceil(mm.height() * perMm))),
                 QImage::Format_RGB32);
    // The image must carry its resolution before the painter begins, because Qt turns the fonts'
    // point sizes into pixels by it. Otherwise the text would not match the rectangles scaled by
    // perMm. 150 dpi gives 5906 dots per metre.
    image.setDotsPerMeterX(int(std::lround(aDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(aDpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, aReport, aPage, perMm);
    return image;
}

// Writes the report through QSaveFile, so the file under the final name changes only at the
// commit. Each earlier return leaves an existing file as it was.
bool WriteReportPdf(const TPreparedReport &aReport, const QString &aFileName,
                    const TReportFileOptions &aOptions, QString *aError)
{
    if (aFileName.isEmpty() || aReport.PageCount() == 0) {
        Fail(aError, QStringLiteral("Nothing to write"));
        return false;
    }
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        Fail(aError, file.errorString());
        return false;
    }
    {
        // The writer and the painter live in this block so that both are gone, and the PDF is
        // complete in the file, before the commit.
        QPdfWriter writer(&file);
        writer.setResolution(PdfDpi);
        writer.setTitle(aReport.Title);
        writer.setCreator(QStringLiteral("Halden"));
        // Title and author are escaped because they stand inside XML. Both go into one arg call,
        // which replaces the markers in a single pass, so a title that contains "%2" is not filled
        // with the author.
        const QString xmp =
            QStringLiteral(
                "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                "<xmp:CreatorTool>Halden</xmp:CreatorTool>\n"
                "<pdf:Producer>Halden</pdf:Producer>\n"
                "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>")
                .arg(XmlText(aReport.Title), XmlText(aOptions.Author));
        writer.setDocumentXmpMetadata(xmp.toUtf8());
        // The first page's layout must be set before the painter begins, since that is what opens
        // the first page.
        writer.setPageLayout(LayoutOf(aReport.Pages[0].Size));
        QPainter painter;
        if (!painter.begin(&writer)) {
            Fail(aError, QStringLiteral("The PDF writer could not start"));
            return false;
        }
        const double perMm = PdfDpi / 25.4;
        for (int p = 0; p < aReport.PageCount(); ++p) {
            if (p > 0) {
                // A new layout takes effect with the page that follows, so it has to be set before
                // newPage. This lets pages of different sizes stand in one file.
                writer.setPageLayout(LayoutOf(aReport.Pages[p].Size));
                writer.newPage();
            }
            if (aOptions.SuppressPageHeadersFooters) {
                // PageAlone returns a report of one page, hence page 0 here. The copy is made just
                // when there is something to leave out; otherwise the page is painted straight
                // from the report.
                PaintReportPage(painter, PageAlone(aReport, p, aOptions), 0, perMm);
            } else {
                PaintReportPage(painter, aReport, p, perMm);
            }
        }
        painter.end();
    }
    if (!file.commit()) {
        Fail(aError, file.errorString());
        return false;
    }
    return true;
}

namespace {

// Positions are compared in whole tenths of a millimetre, so that small differences from
// floating-point layout do not split a row or a column: 10.02 and 10.04 mm both give 100, while
// 10.06 gives 101.
qint64 EdgeKey(double aMm)
{
    return qint64(std::llround(aMm * 10));
}

// One laid-out page as the workbook reads it.
struct TPageSpan
{
    // Borrowed from the report's page, not copied. The span is good as long as that page's command
    // vector is neither changed nor freed.
    const TReportCommand *Data = nullptr;
    qsizetype Count = 0;
    int Page = 0;
    bool Last = false;
    const TReportCommand *begin() const { return Data; }
    const TReportCommand *end() const { return Data + Count; }
};

TPageSpan SpanOf(const TPreparedReport &aReport, int aPage)
{
    const QVector<TReportCommand> &commands = aReport.Pages[aPage].Commands;
    return {commands.constData(), commands.size(), aPage, aPage == aReport.PageCount() - 1};
}

// Texts are what becomes cells. Lines, boxes, pictures and marked commands take no part in finding
// columns or rows.
bool UsedInBook(const TPageSpan &aPage, const TReportCommand &aC, const TReportFileOptions &aO)
{
    return aC.Kind == TReportCommand::ckText && !SkippedAt(aPage.Page, aPage.Last, aC, aO);
}

// Texts that line up share a column. Left-aligned and centred texts line up at their left edges;
// right-aligned ones at their right edges, in the column of the narrowest of them (a total under a
// column of values goes into that column, not into one of its own).
class TXlsxColumns
{
  public:
    // Styles are only ever added.
    void SetStyles(const QVector<TReportStyle> &aStyles)
    {
        // Starts after the styles already known, so the call is cheap when nothing was added and
        // may be repeated as the report gains styles. An index must keep meaning the same style.
        for (qsizetype s = qsizetype(m_rightOfStyle.size()); s < aStyles.size(); ++s)
            m_rightOfStyle.push_back((aStyles[s].Align & Qt::AlignRight) != 0);
    }
    // A report of many rows is a million commands: the edges are gathered in maps once, and
    // looked up in sorted lists.
    void Build(const std::vector<TPageSpan> &aPages, const TReportFileOptions &aO)
    {
        std::map<qint64, qint64> leftOfRightEdge; // a right edge: the left edge of its column
        for (const TPageSpan &page : aPages)
            for (const TReportCommand &c : page)
                if (UsedInBook(page, c, aO) && RightAligned(c)) {
                    qint64 &left =
                        leftOfRightEdge.try_emplace(EdgeKey(c.Rect.right()), EdgeKey(c.Rect.left()))
                            .first->second;
                    // The largest left edge belongs to the narrowest text at this right edge.
                    left = std::max(left, EdgeKey(c.Rect.left()));
                }
        // A map iterates in key order, so the copied list is sorted as the binary search in
        // FindRight needs it. The same holds for the set copied into m_edges below.
        m_rightEdges.assign(leftOfRightEdge.cbegin(), leftOfRightEdge.cend());
        std::set<qint64> edges;
        for (const TPageSpan &page : aPages)
            for (const TReportCommand &c : page)
                if (UsedInBook(page, c, aO))
                    edges.insert(EdgeOf(c));
        m_edges.assign(edges.cbegin(), edges.cend());
    }
    // The column of a text; -1 when it falls at none of the edges or would move one.
    int FittedColumnOf(const TReportCommand &aC) const
    {
        qint64 edge = EdgeKey(aC.Rect.left());
        if (RightAligned(aC)) {
            const qint64 right = EdgeKey(aC.Rect.right());
            const auto at = FindRight(right);
            // A text that begins to the right of the known column edge is narrower than those
            // Build saw. With it Build would have chosen another edge, so the columns no longer
            // stand and the answer is -1. A wider text is fine, as it takes the narrowest one's
            // column.
            if (at == m_rightEdges.cend() || at->first != right || edge > at->second)
                return -1;
            edge = at->second;
        }
        const auto at = std::lower_bound(m_edges.cbegin(), m_edges.cend(), edge);
        return at == m_edges.cend() || *at != edge ? -1 : int(at - m_edges.cbegin());
    }
    // Each column's widest number, so that none shows as "###"; false when a number has no text or
    // no column.
    bool Widest(const std::vector<TPageSpan> &aPages, const TReportFileOptions &aO,
                std::vector<int> &aWidest) const
    {
        aWidest.assign(m_edges.size(), 0);
        bool allShown = true;
        for (const TPageSpan &page : aPages)
            for (const TReportCommand &c : page)
                if (c.IsNumber && UsedInBook(page, c, aO)) {
                    const int column = FittedColumnOf(c);
                    if (column < 0)
                        return false;
                    int &widest = aWidest[size_t(column)];
                    widest = std::max(widest, int(c.Text.size()));
                    allShown = allShown && !c.Text.isEmpty();
                }
        return allShown;
    }
    int Count() const { return int(m_edges.size()); }
    qint64 Edge(int aColumn) const { return m_edges[size_t(aColumn)]; }

  private:
    // A style number outside the known styles counts as left-aligned.
    bool RightAligned(const TReportCommand &aC) const
    {
        return aC.Style >= 0 && size_t(aC.Style) < m_rightOfStyle.size() && m_rightOfStyle[size_t(aC.Style)];
    }
    // The first entry whose right edge is not below aKey. It may be the end or a larger edge, so a
    // caller that cannot be sure of the key has to compare it.
    std::vector<std::pair<qint64, qint64>>::const_iterator FindRight(qint64 aKey) const
    {
        return std::lower_bound(m_rightEdges.cbegin(), m_rightEdges.cend(), aKey,
                                [](const auto &e, qint64 k) { return e.first < k; });
    }
    // For use within Build alone: the result of FindRight is read without a check, which holds
    // because the first pass entered the right edge of each right-aligned text asked for here.
    qint64 EdgeOf(const TReportCommand &aC) const
    {
        return RightAligned(aC) ? FindRight(EdgeKey(aC.Rect.right()))->second : EdgeKey(aC.Rect.left());
    }

    // Indexed by style number.
    std::vector<bool> m_rightOfStyle;
    // Pairs of a right edge and the left edge of its column, sorted by the right edge.
    std::vector<std::pair<qint64, qint64>> m_rightEdges;
    // The left edges of the columns, sorted and without duplicates; the index is the worksheet
    // column.
    std::vector<qint64> m_edges;
};

// The largest number of columns a worksheet takes. Both ways of writing check it before making
// cells, which also keeps column numbers within lxw_col_t.
constexpr int MaxColumns = 16384;

// One page's cells as the worksheet takes them.
struct TPageCells
{
    struct TCell
    {
        lxw_row_t Row;
        lxw_col_t Column;
        int Style;
        bool IsNumber;
        double Number;
        // An offset and not a pointer, because Texts may move in memory as it grows. It is -1 for
        // a number, which is written from Number.
        qsizetype Text; // into Texts, ended by a nul
    };
    // In order of row, then column, with at most one cell for each place.
    std::vector<TCell> Cells;
    QByteArray Texts;
};

// Puts the texts of pages on rows, page after page.
class TXlsxCells
{
  public:
    // With aNumberTextsMade false the texts of numbers are being made elsewhere and are not read.
    // False when a text falls at none of the columns.
    bool Page(const TPageSpan &aPage, const TXlsxColumns &aColumns, const TReportFileOptions &aO,
              bool aNumberTextsMade, TPageCells &aOut, lxw_error &aError)
    {
        // The results are reported apart: the return value says whether each text found a column,
        // and aError whether the worksheet had rows left. A caller has to look at both.
        aOut.Cells.clear();
        aOut.Texts.resize(0);
        aError = LXW_NO_ERROR;
        // The rows of the earlier pages have used up the worksheet, so this page gets none.
        if (m_pages++ > 0 && m_row >= LXW_ROW_MAX) {
            aError = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            return true;
        }
        m_cells.clear();
        m_pieces.clear();
        // The numbers of texts laid out over lines can be large, but those of one page lie close
        // together. Taking off the lowest keeps the table small: numbers 41 to 43 need three
        // entries, and 42 is entry 1.
        int lowest = std::numeric_limits<int>::max(), highest = 0;
        for (const TReportCommand &c : aPage)
            if (c.Wrapped > 0) {
                lowest = std::min(lowest, c.Wrapped);
                highest = std::max(highest, c.Wrapped);
            }
        if (highest > 0)
            m_cellOfText.fill(-1, highest - lowest + 1);
        for (const TReportCommand &c : aPage) {
            if (c.Kind != TReportCommand::ckText || SkippedAt(aPage.Page, aPage.Last, c, aO))
                continue;
            // The column is looked up before blank texts are passed over, so a blank text without
            // a column also makes the page fail.
            const int column = aColumns.FittedColumnOf(c);
            if (column < 0)
                return false;
            // While number texts are still being made by the layout, a number is kept without
            // looking at its text. Blank texts are dropped, which also guarantees that back()
            // below has a character to look at.
            if ((aNumberTextsMade || !c.IsNumber) && c.Text.isEmpty())
                continue;
            if (c.Wrapped > 0) {
                // The index in m_cells of the cell that collects this text's lines, or -1 before
                // the first of them on this page. A text that runs on to another page starts a new
                // cell there, as the table is filled afresh.
                int &head = m_cellOfText[c.Wrapped - lowest];
                if (head >= 0) {
                    TCell &cell = m_cells[head];
                    // The strict comparison leaves room for the line break that may be added. With
                    // 32760 characters so far, a line of 6 fits and brings the size to at most
                    // 32767, while a line of 7 does not and starts a cell of its own.
                    if (cell.Size + c.Text.size() < CellTextLimit) {
                        const TReportCommand &last =
                            cell.Last >= 0 ? *m_pieces[cell.Last].Command : *cell.Command;
                        // Counts the line break that will be put in when the line before does not
                        // end in a space, by the same rule as the joining further down. The two
                        // must agree, or the size would be wrong.
                        cell.Size += c.Text.size() + (last.Text.back().isSpace() ? 0 : 1);
                        // Appended before it is linked, since growing m_pieces may move the piece
                        // whose Next is set in the following statement.
                        m_pieces.append({&c});
                        (cell.Last >= 0 ? m_pieces[cell.Last].Next : cell.First) = int(m_pieces.size()) - 1;
                        cell.Last = int(m_pieces.size()) - 1;
                        continue;
                    }
                }
                // Either the first line of this text or one that no longer fitted. Further lines
                // then join this newer cell.
                head = int(m_cells.size());
            }
            m_cells.append({EdgeKey(c.Rect.top()), column, &c, -1, -1, c.IsNumber ? 0 : c.Text.size()});
        }
        const auto before = [](const TCell &a, const TCell &b) {
            return a.Top != b.Top ? a.Top < b.Top : a.Column < b.Column;
        };
        // Commands often come in order already, so sorting is done just when needed. It has to be
        // stable, so that of two texts at one place the one that comes first in the page stays
        // first. The indices in m_cellOfText no longer hold after this, but those into m_pieces
        // do.
        if (!std::is_sorted(m_cells.cbegin(), m_cells.cend(), before))
            std::stable_sort(m_cells.begin(), m_cells.end(), before);
        qint64 lastTop = -1;
        int lastColumn = -1;
        bool first = true;
        for (const TCell &cell : std::as_const(m_cells)) {
            // Texts with the same rounded top share a row, and each new top takes the next row.
            // Blank space between them on the page leaves no empty rows.
            if (!first && cell.Top != lastTop) {
                ++m_row;
                lastColumn = -1;
            }
            if (cell.Column == lastColumn)
                continue; // two texts at one place: the first stays
            first = false;
            lastTop = cell.Top;
            lastColumn = cell.Column;
            const TReportCommand &c = *cell.Command;
            TPageCells::TCell out{m_row, lxw_col_t(cell.Column), c.Style, c.IsNumber, c.Number, -1};
            if (!c.IsNumber) {
                if (cell.First < 0) {
                    out.Text = Utf8(c.Text, aOut.Texts);
                } else {
                    // Setting the size to 0 leaves the buffer in place for the next long text.
                    m_joined.resize(0);
                    m_joined += c.Text;
                    for (int i = cell.First; i >= 0; i = m_pieces[i].Next) {
                        if (!m_joined.back().isSpace())
                            m_joined += u'\n';
                        m_joined += m_pieces[i].Command->Text;
                    }
                    out.Text = Utf8(m_joined, aOut.Texts);
                }
            }
            aOut.Cells.push_back(out);
        }
        // The next page starts on a fresh row even if its first top equals this page's last one. A
        // page without cells uses up no row.
        if (!first)
            ++m_row;
        return true;
    }

  private:
    // Where the text begins in aTexts, which it joins as the writer takes it.
    qsizetype Utf8(const QString &aText, QByteArray &aTexts)
    {
        // The buffer is grown to the most bytes the encoder could need plus the nul, then cut back
        // to what was used. For "é" that is two bytes and a nul, so the next text begins 3 bytes
        // further on.
        const qsizetype at = aTexts.size();
        aTexts.resize(at + m_encoder.requiredSpace(aText.size()) + 1);
        char *end = m_encoder.appendToBuffer(aTexts.data() + at, aText);
        *end = '\0';
        aTexts.resize(end + 1 - aTexts.constData());
        return at;
    }

    // A text laid out over lines is one cell, its first line's, holding all of them as far as a
    // cell holds text: the further lines are kept as pieces, joined only when the cell is written.
    struct TCell
    {
        qint64 Top;
        int Column;
        const TReportCommand *Command;
        // The first and last of the cell's further lines, as indices into m_pieces; -1 when the
        // text has one line. The pieces are chained by Next, and Last saves walking the chain to
        // append.
        int First = -1, Last = -1; // pieces
        qsizetype Size = 0;        // of the text joined so far
    };
    struct TPiece
    {
        const TReportCommand *Command;
        int Next = -1;
    };

    // The next free row of the worksheet, counted over all pages.
    lxw_row_t m_row = 0;
    int m_pages = 0;
    QVector<TCell> m_cells;
    QVector<TPiece> m_pieces;
    QVector<int> m_cellOfText; // by the number of a text over lines, less the page's lowest
    QString m_joined;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};

// The workbook of one worksheet.
class TXlsxBook
{
  public:
    TXlsxBook() = default;
    TXlsxBook(const TXlsxBook &) = delete;
    TXlsxBook &operator=(const TXlsxBook &) = delete;
    ~TXlsxBook() { Discard(); }

    bool Open(const QString &aFileName)
    {
        const QByteArray name = QFile::encodeName(aFileName);
        lxw_workbook_options options{};
        // In this mode libxlsxwriter keeps just the current row in memory and puts finished ones
        // into a temporary file. Cells must therefore come in row order, as TXlsxCells delivers
        // them; a row once left cannot be written again.
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(name.constData(), &options);
        if (m_book)
            m_sheet = workbook_add_worksheet(m_book, nullptr);
        return m_book != nullptr;
    }
    bool IsOpen() const { return m_book != nullptr; }
    // Frees the workbook without writing it.
    void Discard()
    {
        if (m_book)
            lxw_workbook_free(m_book);
        m_book = nullptr;
    }

    // Stops at the first cell the library refuses and returns its error, leaving the rest of the
    // page unwritten. A number goes in as a value and its look comes from the format, so its text
    // is not needed here.
    lxw_error Write(const TPageCells &aCells, const QVector<TReportStyle> &aStyles)
    {
        for (const TPageCells::TCell &cell : aCells.Cells) {
            lxw_format *f = FormatOf(aStyles, cell.Style);
            const lxw_error e = cell.IsNumber
                                    ? worksheet_write_number(m_sheet, cell.Row, cell.Column, cell.Number, f)
                                    : worksheet_write_string(m_sheet, cell.Row, cell.Column,
                                                             aCells.Texts.constData() + cell.Text, f);
            if (e != LXW_NO_ERROR)
                return e;
        }
        return LXW_NO_ERROR;
    }

    // Column widths from the gaps between the edges (a character is about 2 mm), at least as wide
    // as the column's numbers; then the file.
    lxw_error Close(const TXlsxColumns &aColumns, const std::vector<int> &aWidest)
    {
        for (int i = 0; i < aColumns.Count(); ++i) {
            // Edges are in tenths of a millimetre: 100 and 400 are 30 mm apart, which makes 15
            // characters. If the widest number there has 18, the column becomes 20. The last
            // column has no neighbour to measure to and starts from 16.
            const double gap =
                i + 1 < aColumns.Count() ? (aColumns.Edge(i + 1) / 10.0 - aColumns.Edge(i) / 10.0) / 2.0 : 16;
            worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i),
                                 std::max({2.0, gap, aWidest[size_t(i)] + 2.0}), nullptr);
        }
        // workbook_close frees the workbook whether or not it succeeds. Clearing m_book first
        // keeps a later Discard, such as the destructor's, from freeing it a second time.
        lxw_workbook *book = std::exchange(m_book, nullptr);
        return workbook_close(book);
    }

  private:
    // One cell format per look (bold, italic, alignment, number format), none for the plain one;
    // each style's format is found once.
    lxw_format *FormatOf(const QVector<TReportStyle> &aStyles, int aStyle)
    {
        if (aStyle < 0 || aStyle >= aStyles.size())
            return nullptr;
        if (aStyle >= m_known.size()) {
            m_known.resize(aStyles.size(), false);
            m_formatOfStyle.resize(aStyles.size(), nullptr);
        }
        // Asked apart from the format itself, because null is a valid answer: it stands for a
        // plain style.
        if (m_known[aStyle])
            return m_formatOfStyle[aStyle];
        m_known[aStyle] = true;
        const TReportStyle &st = aStyles[aStyle];
        const int align = (st.Align & Qt::AlignRight) ? 2 : (st.Align & Qt::AlignHCenter) ? 1 : 0;
        // Bold is bit 0, italic bit 1 and the alignment the bits above: bold and right-aligned
        // gives 1 | 2 << 2 = 9. Styles that differ in things not counted here, such as colour or
        // font family, share one format.
        const int look = (st.Font.bold() ? 1 : 0) | (st.Font.italic() ? 2 : 0) | align << 2;
        if (look == 0 && st.NumberFormat.isEmpty())
            return nullptr;
        const std::pair<int, QString> key{look, st.NumberFormat};
        lxw_format *f = m_looks.value(key);
        if (!f) {
            // The workbook owns the format and frees it with itself, so the pointers kept here
            // must not be used after the book is closed.
            f = workbook_add_format(m_book);
            if (st.Font.bold())
                format_set_bold(f);
            if (st.Font.italic())
                format_set_italic(f);
            if (align == 2)
                format_set_align(f, LXW_ALIGN_RIGHT);
            else if (align == 1)
                format_set_align(f, LXW_ALIGN_CENTER);
            if (!st.NumberFormat.isEmpty())
                format_set_num_format(f, st.NumberFormat.toUtf8().constData());
            m_looks.insert(key, f);
        }
        m_formatOfStyle[aStyle] = f;
        return f;
    }

    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QHash<std::pair<int, QString>, lxw_format *> m_looks;
    QVector<lxw_format *> m_formatOfStyle;
    QVector<bool> m_known;
};

std::vector<TPageSpan> SpansOf(const TPreparedReport &aReport)
{
    std::vector<TPageSpan> pages;
    pages.reserve(size_t(aReport.PageCount()));
    for (int p = 0; p < aReport.PageCount(); ++p)
        pages.push_back(SpanOf(aReport, p));
    return pages;
}

// Hands work from one thread to the next, in order.
template <class T> class THandOver
{
  public:
    // Without aWake the item waits for a later push, or the close, to wake the other thread: a
    // wake is a call into the system, dear beside a small item.
    void Push(T &&aItem, bool aWake = true)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_items.push_back(std::move(aItem));
        }
        // Done after the lock is released, so that the woken thread does not run straight into it.
        if (aWake)
            m_wake.notify_one();
    }
    // False once closed and empty.
    bool Pop(T &aItem)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The condition is looked at before sleeping, so a thread still at work picks up items
        // pushed without a wake. Just a thread already asleep misses them, until the next wake.
        m_wake.wait(lock, [this] { return m_closed || !m_items.empty(); });
        // Reached with an empty queue only after Close. Items still waiting at the close are
        // handed out first.
        if (m_items.empty())
            return false;
        aItem = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }
    // Must be called at the end, both to let the other thread finish and to bring it the last
    // items pushed without a wake.
    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_closed = true;
        }
        m_wake.notify_one();
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<T> m_items;
    bool m_closed = false;
};

} // namespace

// Works on a finished report, on the calling thread. Columns are built from all pages first, so
// each text has one; a report without pages gives a workbook with an empty sheet.
bool WriteReportXlsx(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError)
{
    if (aFileName.isEmpty()) {
        Fail(aError, QStringLiteral("Nothing to write"));
        return false;
    }
    const std::vector<TPageSpan> pages = SpansOf(aReport);
    TXlsxColumns columns;
    columns.SetStyles(aReport.Styles);
    columns.Build(pages, aOptions);
    if (columns.Count() > MaxColumns) {
        Fail(aError, QStringLiteral("Too many columns for a worksheet"));
        return false;
    }
    std::vector<int> widest;
    // The result is not needed: blank numbers are left out by Page, whose argument says that
    // number texts are made, and the widths are filled in completely because no number lacks a
    // column.
    columns.Widest(pages, aOptions, widest);
    TXlsxBook book;
    if (!book.Open(aFileName)) {
        Fail(aError, QStringLiteral("Unable to create the workbook"));
        return false;
    }
    lxw_error failed = LXW_NO_ERROR;
    TXlsxCells rows;
    TPageCells cells;
    for (const TPageSpan &page : pages) {
        rows.Page(page, columns, aOptions, true, cells, failed); // every text has its column
        if (failed == LXW_NO_ERROR)
            failed = book.Write(cells, aReport.Styles);
        if (failed != LXW_NO_ERROR)
            break;
    }
    // Closed after a failure too, since this is what frees the workbook. If both the writing and
    // the closing failed, the message is the closing's.
    const lxw_error closed = book.Close(columns, widest);
    if (failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        Fail(aError, QString::fromUtf8(lxw_strerror(closed != LXW_NO_ERROR ? closed : failed)));
        return false;
    }
    return true;
}

// Two threads beside the layout: one puts each page's texts on rows, the other writes the rows.
// Each page carries the styles as they were when it was laid out.
struct TXlsxWhileLaidOut::TPrivate
{
    QString FileName;
    TReportFileOptions Options;
    QString PartName; // the file as it is written
    TXlsxColumns Columns;
    TXlsxBook Book;
    // The pages as they were handed over, in that order. Finish compares them with the finished
    // report to see whether what was written still holds.
    std::vector<TPageSpan> Handed; // on the laying-out thread
    using TStyles = QVector<TReportStyle>;
    // From the layout to the arranging thread. The style vector is an implicitly shared copy, so
    // when the layout adds styles to the report this copy does not change.
    THandOver<std::pair<TPageSpan, TStyles>> Laid;
    THandOver<std::pair<TPageCells, TStyles>> Rows;
    // Set by either thread and read by both. After it is set they go on emptying their queues
    // without working, so that both still end when the queues are closed.
    std::atomic<bool> Failed = false;
    bool Opened = false; // by the writing thread, read once it is joined
    bool Used = false;
    std::thread Arranger, Writer;

    // Runs on the first thread. Columns belongs to this thread until Stop has joined it, after
    // which Finish reads it.
    void Arrange()
    {
        TXlsxCells rows;
        std::pair<TPageSpan, TStyles> next;
        while (Laid.Pop(next)) {
            if (Failed)
                continue;
            const auto &[page, styles] = next;
            Columns.SetStyles(styles);
            // The first page's columns stand for every page's until a page says otherwise.
            if (page.Page == 0)
                Columns.Build({page}, Options);
            TPageCells cells;
            lxw_error error = LXW_NO_ERROR;
            // A later page with a text at an unknown edge ends the early writing here, since the
            // rows already written have their columns fixed. Finish then writes the report anew
            // with columns from all pages.
            if (Columns.Count() > MaxColumns || !rows.Page(page, Columns, Options, false, cells, error) ||
                error != LXW_NO_ERROR)
                Failed = true;
            else
                Rows.Push({std::move(cells), styles});
        }
        // Ends the writing thread in turn: closing Laid lets this loop finish, and that closes
        // Rows.
        Rows.Close();
    }
    void Write()
    {
        std::pair<TPageCells, TStyles> next;
        while (Rows.Pop(next)) {
            if (Failed)
                continue;
            // The workbook is opened with the first page of cells, so nothing is created on disk
            // if no page gets this far.
            if (!Opened)
                Opened = Book.Open(PartName);
            if (!Opened || Book.Write(next.first, next.second) != LXW_NO_ERROR)
                Failed = true;
        }
    }
    // Waits for both threads; a second call does nothing. Pages still queued are worked through
    // and not dropped, so the report whose commands they point to must still exist. The arranging
    // thread is joined first because it is the one that closes Rows.
    void Stop()
    {
        if (!Arranger.joinable())
            return;
        Laid.Close();
        Arranger.join();
        Writer.join();
    }
};

TXlsxWhileLaidOut::TXlsxWhileLaidOut(const QString &aFileName, const TReportFileOptions &aOptions)
    : d(std::make_unique<TPrivate>())
{
    d->FileName = aFileName;
    d->Options = aOptions;
    // Written beside the file and put in its place once whole, so that a report not saved
    // leaves what was there.
    const QFileInfo file(aFileName);
    // In the same folder as the target, so that the final step is a plain rename: report.xlsx is
    // first written as .report.xlsx.part.
    d->PartName = file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".part");
}

TXlsxWhileLaidOut::~TXlsxWhileLaidOut()
{
    Discard();
}

// Starts the threads and returns the function to call after each page. An empty function means
// that nothing is written early, and Finish will do the whole work. The function holds a pointer
// to this object, so it must not be called once the object is gone or after Finish or Discard.
std::function<void(const TPreparedReport &, int)> TXlsxWhileLaidOut::PageLaidOut()
{
    // Headers and footers left out depend on the page count, known only at the end.
    if (d->Options.SuppressPageHeadersFooters || d->FileName.isEmpty() || d->Used ||
        !QFileInfo(d->PartName).dir().exists())
        return {};
    d->Used = true;
    d->Arranger = std::thread([this] { d->Arrange(); });
    d->Writer = std::thread([this] { d->Write(); });
    return [this](const TPreparedReport &aReport, int aPage) {
        TPageSpan page = SpanOf(aReport, aPage);
        page.Last = false; // left out only when headers and footers are
        d->Handed.push_back(page);
        // The other thread is woken at each eighth page. Up to seven pages may wait longer, until
        // the next wake or until Stop closes the queue.
        d->Laid.Push({page, aReport.Styles}, d->Handed.size() % 8 == 0);
    };
}

bool TXlsxWhileLaidOut::Finish(const TPreparedReport &aReport, QString *aError)
{
    // Comes before anything else, since joining the threads is what makes Opened, Columns and Book
    // readable here.
    d->Stop();
    bool whole = d->Used && !d->Failed && d->Opened && d->Handed.size() == size_t(aReport.PageCount());
    // Checks that the report still has the very pages handed over. A command vector replaced or
    // grown since then has another address or count, and the rows written would not match it.
    for (int p = 0; whole && p < aReport.PageCount(); ++p) {
        const TPageSpan now = SpanOf(aReport, p);
        whole = d->Handed[size_t(p)].Page == p && d->Handed[size_t(p)].Data == now.Data &&
                d->Handed[size_t(p)].Count == now.Count;
    }
    std::vector<int> widest;
    // A number whose text is blank makes no cell: then the pages are written again. The pages
    // handed over are the report's, as just checked.
    whole = whole && d->Columns.Widest(d->Handed, d->Options, widest);
    whole = whole && d->Book.Close(d->Columns, widest) == LXW_NO_ERROR;
    if (whole) {
        // QFile::rename does not overwrite, so the old file has to go first. That happens after
        // the new workbook has been closed without an error.
        QFile::remove(d->FileName);
        whole = QFile::rename(d->PartName, d->FileName);
    }
    d->Used = false;
    // Tells the caller which way the file was made; it is false when the report is written again
    // below.
    WrittenWhileLaidOut = whole;
    if (whole)
        return true;
    // Clears away what the early writing left before starting over. Errors reach aError from the
    // second writing, as the first one reports none.
    d->Book.Discard();
    QFile::remove(d->PartName);
    return WriteReportXlsx(aReport, d->FileName, d->Options, aError);
}

void TXlsxWhileLaidOut::Discard()
{
    // The threads must have ended before the workbook they use is freed. The destructor comes
    // through here as well.
    d->Stop();
    d->Book.Discard();
    // Used is still set when Finish was not called, and then the part file is left over. After
    // Finish there is nothing to remove.
    if (d->Used)
        QFile::remove(d->PartName);
    d->Used = false;
}

// Each page is a block of its size in millimetres and each command a block placed absolutely
// within it, in drawing order. Line breaks within texts show because the style sheet sets
// pre-wrap. Pictures add nothing to the result.
QString ReportToHtml(const TPreparedReport &aReport, const TReportFileOptions &aOptions)
{
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
           HtmlEscape(aReport.Title) +
           QStringLiteral(
               "</title>\n<style>body{background:#888;margin:0}"
               ".page{position:relative;background:#fff;margin:8px auto;overflow:hidden}"
               ".page div{position:absolute;overflow:hidden;white-space:pre-wrap}</style></head><body>\n");
    for (int p = 0; p < aReport.PageCount(); ++p) {
        const TPreparedPage &page = aReport.Pages[p];
        out += QStringLiteral("<div class=\"page\" style=\"width:%1mm;height:%2mm\">\n")
                   .arg(page.Size.width())
                   .arg(page.Size.height());
        for (const TReportCommand &c : page.Commands) {
            if (Skipped(aReport, p, c, aOptions))
                continue;
            const TReportStyle &st = aReport.Styles.value(c.Style);
            // Written with two decimals. A height below 0.1 mm is raised to that, so that flat
            // rectangles still have an extent.
            QString style = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
                                .arg(c.Rect.left(), 0, 'f', 2)
                                .arg(c.Rect.top(), 0, 'f', 2)
                                .arg(c.Rect.width(), 0, 'f', 2)
                                .arg(std::max(0.1, c.Rect.height()), 0, 'f', 2);
            if (c.Kind == TReportCommand::ckText) {
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                             .arg(HtmlEscape(st.Font.family()))
                             .arg(st.Font.pointSizeF())
                             .arg(st.Color.name());
                if (st.Font.bold())
                    style += QStringLiteral("font-weight:bold;");
                if (st.Font.italic())
                    style += QStringLiteral("font-style:italic;");
                if (st.Align & Qt::AlignRight)
                    style += QStringLiteral("text-align:right;");
                else if (st.Align & Qt::AlignHCenter)
                    style += QStringLiteral("text-align:center;");
                if (st.Fill.isValid())
                    style += QStringLiteral("background:%1;").arg(st.Fill.name());
                if (st.Frame.isValid())
                    style += QStringLiteral("border:1px solid %1;").arg(st.Frame.name());
                // Style and text go into one arg call, so a "%1" in the report's text stays as it
                // is.
                out += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, HtmlEscape(c.Text));
            } else if (c.Kind == TReportCommand::ckLine) {
                // The later height:0 overrides the height in the common style, leaving just the
                // border: the line runs along the top of its rectangle.
                out += QStringLiteral("<div style=\"%1border-top:1px solid %2;height:0\"></div>\n")
                           .arg(style, st.Color.name());
            } else if (c.Kind == TReportCommand::ckBox) {
                out += QStringLiteral("<div style=\"%1border:1px solid %2\"></div>\n")
                           .arg(style, st.Color.name());
            } else if (c.Kind == TReportCommand::ckMarked) {
                out +=
                    QStringLiteral("<div style=\"%1border:1px dashed #c00;color:#c00\">Not shown: %2</div>\n")
                        .arg(style, HtmlEscape(c.Text));
            }
        }
        out += QStringLiteral("</div>\n");
    }
    out += QStringLiteral("</body></html>\n");
    return out;
}

namespace {

// Makes text for an RTF body in pure ASCII. Backslash and braces are escaped because they are RTF
// syntax, line breaks and tabs become control words, and other control characters are dropped.
QByteArray RtfText(const QString &aText)
{
    QByteArray out;
    for (const QChar ch : aText) {
        const char16_t u = ch.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// RTF measures in twips, 1440 to the inch: 210 mm gives 11906.
int Twips(double aMm)
{
    return int(std::lround(aMm * 1440 / 25.4));
}

} // namespace

QByteArray ReportToRtf(const TPreparedReport &aReport, const TReportFileOptions &aOptions)
{
    // Fonts and colours as tables; every text an absolutely placed frame on its page.
    QStringList fonts;
    // Black is put in first, so the table has a colour even when the report has no styles. A style
    // is matched to its entries by value, so styles with the same family or colour share one.
    QList<QColor> colours{Qt::black};
    for (const TReportStyle &st : aReport.Styles) {
        if (!fonts.contains(st.Font.family()))
            fonts.append(st.Font.family());
        if (!colours.contains(st.Color))
            colours.append(st.Color);
    }
    if (fonts.isEmpty())
        fonts.append(QStringLiteral("Carlito"));
    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + " " + RtfText(fonts[i]) + ";}";
    // The semicolon right after \colortbl is the empty entry 0, which stands for the automatic
    // colour. The listed colours therefore begin at 1, which is why 1 is added to the index for
    // \cf below.
    out += "}{\\colortbl;";
    for (const QColor &c : colours)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ";";
    out += "}\n";
    // The paper size is set once for the document, from the first page.
    if (aReport.PageCount() > 0) {
        const QSizeF size = aReport.Pages[0].Size;
        out += "\\paperw" + QByteArray::number(Twips(size.width())) + "\\paperh" +
               QByteArray::number(Twips(size.height())) + "\\margl0\\margr0\\margt0\\margb0\n";
    }
    for (int p = 0; p < aReport.PageCount(); ++p) {
        if (p > 0)
            out += "\\page\n";
        for (const TReportCommand &c : aReport.Pages[p].Commands) {
            if ((c.Kind != TReportCommand::ckText && c.Kind != TReportCommand::ckMarked) ||
                Skipped(aReport, p, c, aOptions))
                continue;
            const TReportStyle &st = aReport.Styles.value(c.Style);
            // \pvpg and \phpg measure the position from the page's corner. The minus sign after
            // \absh makes the height exact, where a plain number would be a minimum. Width and
            // height are at least 1 mm.
            out += "{\\pard\\pvpg\\phpg\\posx" + QByteArray::number(Twips(c.Rect.left())) + "\\posy" +
                   QByteArray::number(Twips(c.Rect.top())) + "\\absw" +
                   QByteArray::number(Twips(std::max(1.0, c.Rect.width()))) + "\\absh-" +
                   QByteArray::number(Twips(std::max(1.0, c.Rect.height())));
            out += (st.Align & Qt::AlignRight) ? "\\qr" : (st.Align & Qt::AlignHCenter) ? "\\qc" : "\\ql";
            // \fs counts half points, so 8.5 pt is written as 17.
            out += "\\f" + QByteArray::number(fonts.indexOf(st.Font.family())) + "\\fs" +
                   QByteArray::number(int(std::lround(st.Font.pointSizeF() * 2))) + "\\cf" +
                   QByteArray::number(colours.indexOf(st.Color) + 1);
            if (st.Font.bold())
                out += "\\b";
            if (st.Font.italic())
                out += "\\i";
            // The space ends the last control word; without it the text's first letters could be
            // read as part of it. The closing brace ends bold, italic and colour with the frame.
            out += " " +
                   RtfText(c.Kind == TReportCommand::ckMarked ? QStringLiteral("Not shown: ") + c.Text
                                                              : c.Text) +
                   "\\par}\n";
        }
    }
    out += "}\n";
    return out;
}

namespace {

bool WriteBytes(const QString &aFileName, const QByteArray &aBytes, QString *aError)
{
    QSaveFile f(aFileName);
    // The commit is reached just when all bytes were written, so a failure leaves an existing file
    // as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(aBytes) != aBytes.size() || !f.commit()) {
        Fail(aError, f.errorString());
        return false;
    }
    return true;
}

} // namespace

bool WriteReportHtml(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError)
{
    // The bytes must be UTF-8, as that is the charset the page declares.
    return WriteBytes(aFileName, ReportToHtml(aReport, aOptions).toUtf8(), aError);
}

bool WriteReportRtf(const TPreparedReport &aReport, const QString &aFileName,
                    const TReportFileOptions &aOptions, QString *aError)
{
    return WriteBytes(aFileName, ReportToRtf(aReport, aOptions), aError);
}

// Writes one file per page at 150 dpi and stops at the first that cannot be saved, leaving those
// already written. False for a report without pages.
bool WriteReportJpeg(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError)
{
    const QFileInfo info(aFileName);
    for (int p = 0; p < aReport.PageCount(); ++p) {
        const TPreparedReport one = PageAlone(aReport, p, aOptions);
        // The first page takes the given name and the others get their number before the ending:
        // out/report.jpg is followed by out/report.2.jpg. completeBaseName removes just the last
        // ending, so a.b.jpg gives a.b.2.jpg.
        const QString name = p == 0 ? aFileName
                                    : info.path() + u'/' + info.completeBaseName() + u'.' +
                                          QString::number(p + 1) + QStringLiteral(".jpg");
        if (!RenderReportPage(one, 0, 150).save(name, "JPG", 90)) {
            Fail(aError, QStringLiteral("Unable to write \"%1\"").arg(name));
            return false;
        }
    }
    return aReport.PageCount() > 0;
}

// aFrom and aTo count from 1 and include both ends; 0 or less leaves that end open. Of 10 pages, 3
// to 20 prints indices 2 to 9. aFrom must not go beyond the last page, since it is used as an
// index directly.
bool PrintReport(const TPreparedReport &aReport, QPrinter &aPrinter, int aFrom, int aTo, bool aKeepPageLayout)
{
    if (aReport.PageCount() == 0)
        return false;
    const int from = aFrom > 0 ? aFrom - 1 : 0;
    const int to = aTo > 0 ? std::min(aTo, aReport.PageCount()) - 1 : aReport.PageCount() - 1;
    if (aKeepPageLayout) {
        // The painter starts at the top left corner inside the margins chosen.
        aPrinter.setFullPage(false);
    } else {
        aPrinter.setFullPage(true);
        // Set before the painter begins and taken from the first page printed; it then holds for
        // the whole job.
        aPrinter.setPageLayout(LayoutOf(aReport.Pages[from].Size));
    }
    QPainter painter;
    if (!painter.begin(&aPrinter))
        return false;
    const double perMm = aPrinter.resolution() / 25.4;
    // The printable area in device pixels, used to fit pages when the printer's layout is kept.
    const QRectF room = aPrinter.pageLayout().paintRectPixels(aPrinter.resolution());
    for (int p = from; p <= to; ++p) {
        if (p > from)
            aPrinter.newPage();
        // A page is made smaller to fit but not larger, as perMm is among the values compared. At
        // 600 dpi perMm is 23.62; 210 x 297 mm in a room of 190 x 277 mm gives 21.37 by width and
        // 22.03 by height, so 21.37 is taken. Pages without a size keep perMm, which avoids
        // dividing by zero.
        double scale = perMm;
        if (const QSizeF size = aReport.Pages[p].Size;
            aKeepPageLayout && size.width() > 0 && size.height() > 0)
            scale = std::min({perMm, room.width() / size.width(), room.height() / size.height()});
        PaintReportPage(painter, aReport, p, scale);
    }
    return painter.end();
}
