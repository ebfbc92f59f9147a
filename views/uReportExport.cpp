#include "views/uReportExport.h"

#include "platform/rtl/Html.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <xlsxwriter.h>

namespace {

constexpr double TextPadding = 0.5;        // mm, as the layout keeps it
constexpr int PdfDpi = 720;                // the resolution the layout measures at
constexpr qsizetype CellTextLimit = 32767; // characters a worksheet cell holds

bool Skipped(const TPreparedReport &aReport, int aPage, const TReportCommand &aC,
             const TReportFileOptions &aO)
{
    if (!aO.SuppressPageHeadersFooters)
        return false;
    return (aC.Band == TReportBandKind::PageHeader && aPage > 0) ||
           (aC.Band == TReportBandKind::PageFooter && aPage < aReport.PageCount() - 1);
}

// Page aPage as a report of its own (the report's styles and pictures), without the headers and
// footers the options leave out.
TPreparedReport PageAlone(const TPreparedReport &aReport, int aPage, const TReportFileOptions &aOptions)
{
    TPreparedReport one;
    one.Styles = aReport.Styles;
    one.Pictures = aReport.Pictures;
    TPreparedPage page = aReport.Pages[aPage];
    page.Commands.erase(
        std::remove_if(page.Commands.begin(), page.Commands.end(),
                       [&](const TReportCommand &c) { return Skipped(aReport, aPage, c, aOptions); }),
        page.Commands.end());
    one.Pages.append(page);
    return one;
}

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
    const bool landscape = aSize.width() > aSize.height();
    return QPageLayout(QPageSize(landscape ? aSize.transposed() : aSize, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

void PaintReportPage(QPainter &aPainter, const TPreparedReport &aReport, int aPage, double aPixelsPerMm)
{
    if (aPage < 0 || aPage >= aReport.PageCount())
        return;
    const TPreparedPage &page = aReport.Pages[aPage];
    const auto px = [aPixelsPerMm](const QRectF &r) {
        return QRectF(r.left() * aPixelsPerMm, r.top() * aPixelsPerMm, r.width() * aPixelsPerMm,
                      r.height() * aPixelsPerMm);
    };
    aPainter.save();
    aPainter.setRenderHint(QPainter::Antialiasing, true);
    aPainter.setRenderHint(QPainter::TextAntialiasing, true);
    int lastStyle = -1;
    for (const TReportCommand &c : page.Commands) {
        const TReportStyle &st = aReport.Styles.value(c.Style);
        const QRectF r = px(c.Rect);
        switch (c.Kind) {
        case TReportCommand::ckText: {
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
            const QRectF inner = r.adjusted(TextPadding * aPixelsPerMm, 0, -TextPadding * aPixelsPerMm, 0);
            aPainter.drawText(inner, int(st.Align) | (st.Wrap ? int(Qt::TextWordWrap) : 0), c.Text);
            break;
        }
        case TReportCommand::ckLine:
            aPainter.setPen(QPen(st.Color, std::max(0.1, st.FrameWidth) * aPixelsPerMm));
            aPainter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TReportCommand::ckBox:
            aPainter.setPen(QPen(st.Color, st.FrameWidth * aPixelsPerMm));
            aPainter.setBrush(st.Fill.isValid() ? QBrush(st.Fill) : QBrush(Qt::NoBrush));
            aPainter.drawRect(r);
            break;
        case TReportCommand::ckPicture:
            if (c.PictureIndex >= 0 && c.PictureIndex < aReport.Pictures.size()) {
                const QImage &image = aReport.Pictures[c.PictureIndex];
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

QImage RenderReportPage(const TPreparedReport &aReport, int aPage, double aDpi)
{
    if (aPage < 0 || aPage >= aReport.PageCount())
        return QImage();
    const QSizeF mm = aReport.Pages[aPage].Size;
    const double perMm = aDpi / 25.4;
    QImage image(QSize(int(std::ceil(mm.width() * perMm)), int(std::ceil(mm.height() * perMm))),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(aDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(aDpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, aReport, aPage, perMm);
    return image;
}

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
        QPdfWriter writer(&file);
        writer.setResolution(PdfDpi);
        writer.setTitle(aReport.Title);
        writer.setCreator(QStringLiteral("Halden"));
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
        writer.setPageLayout(LayoutOf(aReport.Pages[0].Size));
        QPainter painter;
        if (!painter.begin(&writer)) {
            Fail(aError, QStringLiteral("The PDF writer could not start"));
            return false;
        }
        const double perMm = PdfDpi / 25.4;
        for (int p = 0; p < aReport.PageCount(); ++p) {
            if (p > 0) {
                writer.setPageLayout(LayoutOf(aReport.Pages[p].Size));
                writer.newPage();
            }
            if (aOptions.SuppressPageHeadersFooters) {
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

bool WriteReportXlsx(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError)
{
    if (aFileName.isEmpty()) {
        Fail(aError, QStringLiteral("Nothing to write"));
        return false;
    }
    // A report of many rows is a million commands: each style's part in a cell is found once, and
    // the edges, gathered in maps, are looked up in sorted lists.
    const auto key = [](double aMm) { return qint64(std::llround(aMm * 10)); };
    QVector<bool> rightOfStyle(aReport.Styles.size());
    for (qsizetype s = 0; s < aReport.Styles.size(); ++s)
        rightOfStyle[s] = (aReport.Styles[s].Align & Qt::AlignRight) != 0;
    const auto rightAligned = [&](const TReportCommand &c) {
        return c.Style >= 0 && c.Style < rightOfStyle.size() && rightOfStyle[c.Style];
    };
    const auto used = [&](int aPage, const TReportCommand &c) {
        return c.Kind == TReportCommand::ckText && !Skipped(aReport, aPage, c, aOptions);
    };
    // Where aKey is in a list sorted by its first members that holds it.
    const auto find = [](const auto &aList, qint64 aKey) {
        return std::lower_bound(aList.cbegin(), aList.cend(), aKey,
                                [](const auto &e, qint64 k) { return e.first < k; });
    };

    // Columns: texts that line up share one. Left-aligned and centred texts line up at their left
    // edges; right-aligned ones at their right edges, in the column of the narrowest of them (a
    // total under a column of values goes into that column, not into one of its own).
    std::map<qint64, qint64> leftOfRightEdge; // a right edge: the left edge of its column
    for (int p = 0; p < aReport.PageCount(); ++p)
        for (const TReportCommand &c : aReport.Pages[p].Commands)
            if (used(p, c) && rightAligned(c)) {
                qint64 &left =
                    leftOfRightEdge.try_emplace(key(c.Rect.right()), key(c.Rect.left())).first->second;
                left = std::max(left, key(c.Rect.left()));
            }
    const std::vector<std::pair<qint64, qint64>> rightEdges(leftOfRightEdge.cbegin(), leftOfRightEdge.cend());
    const auto edgeOf = [&](const TReportCommand &c) {
        return rightAligned(c) ? find(rightEdges, key(c.Rect.right()))->second : key(c.Rect.left());
    };
    // Each column's edge, and its widest number so that none shows as "###".
    std::map<qint64, int> widestOfEdge;
    for (int p = 0; p < aReport.PageCount(); ++p)
        for (const TReportCommand &c : aReport.Pages[p].Commands)
            if (used(p, c)) {
                int &widest = widestOfEdge.try_emplace(edgeOf(c), 0).first->second;
                if (c.IsNumber)
                    widest = std::max(widest, int(c.Text.size()));
            }
    if (widestOfEdge.size() > 16384) {
        Fail(aError, QStringLiteral("Too many columns for a worksheet"));
        return false;
    }
    const std::vector<std::pair<qint64, int>> columns(widestOfEdge.cbegin(), widestOfEdge.cend());
    const auto columnOf = [&](const TReportCommand &c) {
        return int(find(columns, edgeOf(c)) - columns.cbegin());
    };

    const QByteArray name = QFile::encodeName(aFileName);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(name.constData(), &options);
    if (!book) {
        Fail(aError, QStringLiteral("Unable to create the workbook"));
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // One cell format per look (bold, italic, alignment), none for the plain one; each style's
    // format is found once.
    QHash<int, lxw_format *> looks;
    QVector<lxw_format *> formatOfStyle(aReport.Styles.size(), nullptr);
    QVector<bool> known(aReport.Styles.size(), false);
    const auto formatOf = [&](int aStyle) -> lxw_format * {
        if (aStyle < 0 || aStyle >= known.size())
            return nullptr;
        if (known[aStyle])
            return formatOfStyle[aStyle];
        known[aStyle] = true;
        const TReportStyle &st = aReport.Styles[aStyle];
        const int align = (st.Align & Qt::AlignRight) ? 2 : (st.Align & Qt::AlignHCenter) ? 1 : 0;
        const int look = (st.Font.bold() ? 1 : 0) | (st.Font.italic() ? 2 : 0) | align << 2;
        if (look == 0)
            return nullptr;
        lxw_format *f = looks.value(look);
        if (!f) {
            f = workbook_add_format(book);
            if (st.Font.bold())
                format_set_bold(f);
            if (st.Font.italic())
                format_set_italic(f);
            if (align == 2)
                format_set_align(f, LXW_ALIGN_RIGHT);
            else if (align == 1)
                format_set_align(f, LXW_ALIGN_CENTER);
            looks.insert(look, f);
        }
        formatOfStyle[aStyle] = f;
        return f;
    };
    // Column widths from the gaps between the edges (a character is about 2 mm), at least as wide
    // as the column's numbers.
    for (qsizetype i = 0; i < qsizetype(columns.size()); ++i) {
        const double gap = i + 1 < qsizetype(columns.size())
                               ? (columns[i + 1].first / 10.0 - columns[i].first / 10.0) / 2.0
                               : 16;
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), std::max({2.0, gap, columns[i].second + 2.0}),
                             nullptr);
    }

    lxw_error failed = LXW_NO_ERROR;
    lxw_row_t row = 0;
    // A text laid out over lines is one cell, its first line's, holding all of them as far as a
    // cell holds text: the further lines are kept as pieces, joined only when the cell is written.
    struct TCell
    {
        qint64 Top;
        int Column;
        const TReportCommand *Command;
        int First = -1, Last = -1; // pieces
        qsizetype Size = 0;        // of the text joined so far
    };
    struct TPiece
    {
        const TReportCommand *Command;
        int Next = -1;
    };
    QVector<TCell> cells;
    QVector<TPiece> pieces;
    QVector<int> cellOfText; // by the number of a text over lines, less the page's lowest
    QString joined;
    for (int p = 0; p < aReport.PageCount() && failed == LXW_NO_ERROR; ++p) {
        const QVector<TReportCommand> &commands = aReport.Pages[p].Commands;
        cells.clear();
        pieces.clear();
        int lowest = std::numeric_limits<int>::max(), highest = 0;
        for (const TReportCommand &c : commands)
            if (c.Wrapped > 0) {
                lowest = std::min(lowest, c.Wrapped);
                highest = std::max(highest, c.Wrapped);
            }
        if (highest > 0)
            cellOfText.fill(-1, highest - lowest + 1);
        for (const TReportCommand &c : commands) {
            if (c.Kind != TReportCommand::ckText || c.Text.isEmpty() || Skipped(aReport, p, c, aOptions))
                continue;
            if (c.Wrapped > 0) {
                int &head = cellOfText[c.Wrapped - lowest];
                if (head >= 0) {
                    TCell &cell = cells[head];
                    if (cell.Size + c.Text.size() < CellTextLimit) {
                        const TReportCommand &last =
                            cell.Last >= 0 ? *pieces[cell.Last].Command : *cell.Command;
                        cell.Size += c.Text.size() + (last.Text.back().isSpace() ? 0 : 1);
                        pieces.append({&c});
                        (cell.Last >= 0 ? pieces[cell.Last].Next : cell.First) = int(pieces.size()) - 1;
                        cell.Last = int(pieces.size()) - 1;
                        continue;
                    }
                }
                head = int(cells.size());
            }
            cells.append({key(c.Rect.top()), columnOf(c), &c, -1, -1, c.Text.size()});
        }
        const auto before = [](const TCell &a, const TCell &b) {
            return a.Top != b.Top ? a.Top < b.Top : a.Column < b.Column;
        };
        if (!std::is_sorted(cells.cbegin(), cells.cend(), before))
            std::stable_sort(cells.begin(), cells.end(), before);
        qint64 lastTop = -1;
        int lastColumn = -1;
        bool first = true;
        for (const TCell &cell : std::as_const(cells)) {
            if (!first && cell.Top != lastTop) {
                ++row;
                lastColumn = -1;
            }
            if (cell.Column == lastColumn)
                continue; // two texts at one place: the first stays
            first = false;
            lastTop = cell.Top;
            lastColumn = cell.Column;
            const TReportCommand &c = *cell.Command;
            lxw_format *f = formatOf(c.Style);
            lxw_error e;
            if (c.IsNumber) {
                e = worksheet_write_number(sheet, row, lxw_col_t(cell.Column), c.Number, f);
            } else if (cell.First < 0) {
                e = worksheet_write_string(sheet, row, lxw_col_t(cell.Column), c.Text.toUtf8().constData(),
                                           f);
            } else {
                joined.resize(0);
                joined += c.Text;
                for (int i = cell.First; i >= 0; i = pieces[i].Next) {
                    if (!joined.back().isSpace())
                        joined += u'\n';
                    joined += pieces[i].Command->Text;
                }
                e = worksheet_write_string(sheet, row, lxw_col_t(cell.Column), joined.toUtf8().constData(),
                                           f);
            }
            if (e != LXW_NO_ERROR) {
                failed = e;
                break;
            }
        }
        if (!first)
            ++row;
        if (row >= LXW_ROW_MAX && p + 1 < aReport.PageCount()) {
            failed = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            break;
        }
    }
    const lxw_error closed = workbook_close(book);
    if (failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        Fail(aError, QString::fromUtf8(lxw_strerror(closed != LXW_NO_ERROR ? closed : failed)));
        return false;
    }
    return true;
}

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
                out += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, HtmlEscape(c.Text));
            } else if (c.Kind == TReportCommand::ckLine) {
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

int Twips(double aMm)
{
    return int(std::lround(aMm * 1440 / 25.4));
}

} // namespace

QByteArray ReportToRtf(const TPreparedReport &aReport, const TReportFileOptions &aOptions)
{
    // Fonts and colours as tables; every text an absolutely placed frame on its page.
    QStringList fonts;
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
    out += "}{\\colortbl;";
    for (const QColor &c : colours)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ";";
    out += "}\n";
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
            out += "{\\pard\\pvpg\\phpg\\posx" + QByteArray::number(Twips(c.Rect.left())) + "\\posy" +
                   QByteArray::number(Twips(c.Rect.top())) + "\\absw" +
                   QByteArray::number(Twips(std::max(1.0, c.Rect.width()))) + "\\absh-" +
                   QByteArray::number(Twips(std::max(1.0, c.Rect.height())));
            out += (st.Align & Qt::AlignRight) ? "\\qr" : (st.Align & Qt::AlignHCenter) ? "\\qc" : "\\ql";
            out += "\\f" + QByteArray::number(fonts.indexOf(st.Font.family())) + "\\fs" +
                   QByteArray::number(int(std::lround(st.Font.pointSizeF() * 2))) + "\\cf" +
                   QByteArray::number(colours.indexOf(st.Color) + 1);
            if (st.Font.bold())
                out += "\\b";
            if (st.Font.italic())
                out += "\\i";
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
    return WriteBytes(aFileName, ReportToHtml(aReport, aOptions).toUtf8(), aError);
}

bool WriteReportRtf(const TPreparedReport &aReport, const QString &aFileName,
                    const TReportFileOptions &aOptions, QString *aError)
{
    return WriteBytes(aFileName, ReportToRtf(aReport, aOptions), aError);
}

bool WriteReportJpeg(const TPreparedReport &aReport, const QString &aFileName,
                     const TReportFileOptions &aOptions, QString *aError)
{
    const QFileInfo info(aFileName);
    for (int p = 0; p < aReport.PageCount(); ++p) {
        const TPreparedReport one = PageAlone(aReport, p, aOptions);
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
        aPrinter.setPageLayout(LayoutOf(aReport.Pages[from].Size));
    }
    QPainter painter;
    if (!painter.begin(&aPrinter))
        return false;
    const double perMm = aPrinter.resolution() / 25.4;
    const QRectF room = aPrinter.pageLayout().paintRectPixels(aPrinter.resolution());
    for (int p = from; p <= to; ++p) {
        if (p > from)
            aPrinter.newPage();
        double scale = perMm;
        if (const QSizeF size = aReport.Pages[p].Size;
            aKeepPageLayout && size.width() > 0 && size.height() > 0)
            scale = std::min({perMm, room.width() / size.width(), room.height() / size.height()});
        PaintReportPage(painter, aReport, p, scale);
    }
    return painter.end();
}
