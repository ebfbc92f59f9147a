/*
 * Lays out an XML report template against data sets and yields pages of positioned text, line, box
 * and picture commands, in millimetres. TReportEngine::Prepare runs a TPreparer, which first reads
 * the template into bands, objects and parsed brackets, then walks the rows, placing bands and
 * gathering totals as it goes. PlaceBand builds a band's items, breaks pages and emits the
 * commands through Emit. Number texts are filled in by worker tasks and page counts last, so the
 * result is complete only when Run returns. Brackets that cannot be read become errors in the
 * result instead of printed text.
 */
#include "views/uReportEngine.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/FormatFloat.h"
#include "platform/rtl/SqlLexer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QRegularExpression>
#include <QTextLayout>
#include <QThreadPool>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace {

// Texts are measured on a device of this resolution; the PDF writer draws at the same one.
constexpr int MeasureDpi = 720;
// About 0.0353 mm a pixel: 340 pixels of layout height are about 12 mm. Template positions and
// page sizes are in millimetres, so measured sizes are turned by this factor before they are
// compared with them.
constexpr double MmPerPixel = 25.4 / MeasureDpi;
constexpr double TextPadding = 0.5; // mm left and right of a text inside its box

// Font metrics and text layouts need a device to take their resolution from. One pixel is enough,
// as nothing is drawn on it; 720 dots an inch become 28346 dots a metre.
const QImage &MeasureDevice()
{
    static const QImage device = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(int(std::lround(MeasureDpi / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(MeasureDpi / 0.0254)));
        return i;
    }();
    return device;
}

// A printed text's line ends: CR LF and a lone CR (as some stored texts keep them) end a line as
// LF does.
void PrintedLineEnds(QString &aText)
{
    if (aText.contains(u'\r')) {
        // The pair goes first, or its CR would become a line end of its own and leave an empty
        // line. "a", CR LF, "b", CR, "c" gives three lines.
        aText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        aText.replace(u'\r', u'\n');
    }
}

// One line of a wrapped text. The positions count in the caller's text, so a caller can cut the
// line out of it directly, and Top counts from the top of the text, not of its box.
struct TLineSpan
{
    qsizetype Start = 0, Length = 0; // in the text, without the line's end
    double Top = 0, Height = 0;      // mm
};

// A run of more letters than this without a blank gets a place to wrap: the layout would otherwise
// look through the whole rest of the text for one at every line.
constexpr qsizetype LongestUnbrokenRun = 64;

// The lines of a text wrapped at aWidth (mm), as the painters wrap them.
QVector<TLineSpan> WrapLines(const QString &aText, const TReportStyle &aStyle, double aWidth)
{
    // A copy for the layout, which may hold more characters than the text because places to wrap
    // are added. The origin list leads back from it to the text.
    QString laid;
    laid.reserve(aText.size() + aText.size() / LongestUnbrokenRun + 1);
    QVector<qsizetype> origin; // the text's position of each position laid out
    origin.reserve(laid.capacity() + 1);
    qsizetype run = 0;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar ch = aText[i];
        if (ch == u'\n') {
            // The layout breaks a line at this character, where a plain LF would not end the line.
            // It takes the same single position, so the mapping stays one to one here.
            laid += QChar(QChar::LineSeparator);
            origin.append(i);
            run = 0;
            continue;
        }
        // A run of 130 letters gets a place to wrap before its 65th and its 129th letter. None is
        // put inside a surrogate pair or before a combining mark, which would tear a character
        // apart; the run then goes on counting until the next letter that allows it.
        if (ch.isSpace()) {
            run = 0;
        } else if (++run > LongestUnbrokenRun && !ch.isLowSurrogate() && !ch.isMark()) {
            laid += QChar(0x200B); // a zero-width space: a place to wrap that prints nothing
            // The added character maps to the letter after it, so a line that ends or starts there
            // lands on a real position of the text.
            origin.append(i);
            run = 1;
        }
        laid += ch;
        origin.append(i);
    }
    // One entry past the end, since the last line's end is looked up at the length of the laid
    // text.
    origin.append(aText.size());
    QTextLayout layout(laid, aStyle.Font, &MeasureDevice());
    QTextOption option(aStyle.Align & Qt::AlignHorizontal_Mask);
    // Breaks between words where it can and inside a word only when the word alone is wider than
    // the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // The padding is taken off both sides. At least 1 mm is left, so a very narrow box still gives
    // lines of a usable width.
    const double width = std::max(1.0, aWidth - 2 * TextPadding) / MmPerPixel;
    QVector<TLineSpan> lines;
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The layout does not stack lines by itself: each is put under the ones before it, and its
        // Top is read back from this position.
        line.setPosition(QPointF(0, y));
        y += line.height();
        TLineSpan span;
        span.Start = origin[line.textStart()];
        qsizetype end = origin[line.textStart() + line.textLength()];
        // The line separator counts as part of the line it ends and is taken off here. "ab", LF,
        // "cd" gives a first line of 2 characters from 0 and a second of 2 from 3; a line holding
        // nothing but its end gets length 0.
        while (end > span.Start && aText[end - 1] == u'\n')
            --end;
        span.Length = end - span.Start;
        span.Top = line.y() * MmPerPixel;
        span.Height = line.height() * MmPerPixel;
        lines.append(span);
    }
    layout.endLayout();
    return lines;
}

// The advances of a font's first 256 characters, so that most short texts are known to fit their
// box, or not to, without being shaped.
class TCharWidths
{
  public:
    explicit TCharWidths(const QFont &aFont)
        : m_metrics(aFont, &MeasureDevice()), m_lineHeight(m_metrics.height() * MmPerPixel)
    {
        // A negative width marks a character not measured yet; widths are filled in as texts need
        // them.
        m_widths.fill(-1);
    }
    // Whether the text is one line that fits aWidth (mm) without a layout of its own.
    bool FitsOneLine(const QString &aText, double aWidth)
    {
        // False sends the caller on to Wrap or WrapLines. For a text with a line end that is
        // needed; for a long one it saves adding up widths that would rarely fit.
        if (aText.size() > 200 || aText.contains(u'\n'))
            return false;
        const double room = aWidth - 2 * TextPadding;
        double sum = 0;
        for (const QChar ch : aText) {
            // A character beyond the table makes the sum useless; the negative value skips both
            // quick answers, and the whole text is measured at the end.
            if (ch.unicode() >= m_widths.size()) {
                sum = -1;
                break;
            }
            double &w = m_widths[ch.unicode()];
            if (w < 0)
                w = m_metrics.horizontalAdvance(ch) * MmPerPixel;
            sum += w;
        }
        // Kerning moves a text's width by a little only; near the edge it is measured whole.
        if (sum >= 0 && sum * 1.03 + 0.05 <= room)
            return true;
        // With 49 mm of room, a sum of 47 fits at once (48.46 with the margin), a sum of 51 does
        // not (49.42 after it), and a sum of 49 lies between and is measured whole.
        if (sum >= 0 && sum * 0.97 - 0.05 > room)
            return false;
        return m_metrics.horizontalAdvance(aText) * MmPerPixel <= room;
    }

    // A short text of these characters wrapped at its blanks, with room to spare for kerning, as
    // WrapLines would lay it out (a word wider than the line is cut); false for any other text.
    bool Wrap(const QString &aText, double aWidth, QVector<TLineSpan> &aLines)
    {
        // Nothing has been written to aLines yet when this or the next check returns false, and
        // the callers then let WrapLines do the work.
        if (aText.size() > 200)
            return false;
        for (const QChar ch : aText)
            if (ch.unicode() >= m_widths.size() || ch == u'\t')
                return false;
        // The margin of FitsOneLine turned round: a box 50 mm wide leaves 49 mm, of which 47.52
        // are used, so kerning cannot push a line over the edge.
        const double room = (aWidth - 2 * TextPadding - 0.05) / 1.03;
        const double height = m_lineHeight;
        aLines.clear();
        const auto width = [&](QChar ch) {
            double &w = m_widths[ch.unicode()];
            if (w < 0)
                w = m_metrics.horizontalAdvance(ch) * MmPerPixel;
            return w;
        };
        qsizetype start = 0;
        const qsizetype n = aText.size();
        // The second condition gives an empty text one empty line, so that the result holds at
        // least one line.
        while (start < n || (start == n && aLines.isEmpty())) {
            // The longest run of whole words from start that fits; blanks after it stay on the line.
            double used = 0;
            qsizetype end = start, lastBreak = -1;
            bool hard = false;
            while (end < n) {
                const QChar ch = aText[end];
                // A line end in the text stops the line whatever room is left, and the steps below
                // that move the end back or forward do not apply to it.
                if (ch == u'\n') {
                    hard = true;
                    break;
                }
                // A blank is taken even when it passes the room: it prints nothing at the end of a
                // line, and the next line should not start with it.
                if (ch == u' ') {
                    lastBreak = end + 1;
                    used += width(ch);
                    ++end;
                    continue;
                }
                // The first character of a line is taken even if it is wider than the room;
                // without that a very narrow box would never get on.
                if (used + width(ch) > room && end > start)
                    break;
                used += width(ch);
                ++end;
            }
            // Goes back to just after the last blank. When "Pay the b" is all that fits of "Pay
            // the bill", the end moves from 9 to 8 and "bill" starts the next line. A word with no
            // blank before it on the line is cut where the room ended.
            if (!hard && end < n && lastBreak > start)
                end = lastBreak;
            while (!hard && end < n && aText[end] == u' ')
                ++end;
            aLines.append(TLineSpan{start, end - start, double(aLines.size()) * height, height});
            // Skips the line end itself. One that is the text's last character adds no empty line
            // after it, as the check below leaves the loop.
            start = hard ? end + 1 : end;
            if (hard && start == n)
                break;
        }
        return true;
    }

  private:
    QFontMetricsF m_metrics;
    double m_lineHeight; // mm
    std::array<double, 256> m_widths;
};

enum class TAgg : quint8 { None, Sum, Count, Avg, Min, Max };

// A piece of a template text: fixed words or one bracket. A text is the row of its segments, and
// their values are joined when it is printed. Literal is the starting kind, so a fixed piece needs
// only its Text set.
struct TSegment
{
    enum TKind : quint8 {
        skLiteral,
        skField,
        skDate,
        skTime,
        skNow,
        skPage,
        skTotalPages,
        skLine,
        skAggregate,
        skExpression
    };
    TKind Kind = skLiteral;
    int Ref = -1; // a field (skField), an aggregate (skAggregate) or a node (skExpression)
    QString Text;
};

// One step of a bracket's arithmetic.
struct TNode
{
    enum TOp : quint8 { opNumber, opField, opAggregate, opPage, opLine, opNeg, opAdd, opSub, opMul, opDiv };
    TOp Op = opNumber;
    double Value = 0;
    int Ref = -1; // a field or an aggregate
    // Positions of the operands in the preparer's node list, -1 for none; a negation uses A alone.
    // Positions and not pointers, as the list grows while brackets are read. For "2 + 3" the
    // numbers are added first as nodes 0 and 1, then the sum with A 0 and B 1.
    int A = -1, B = -1;
};

// An aggregate of a bracket: over the rows the bands print, or over every row of another data set.
struct TAggregate
{
    TAgg Agg = TAgg::None;
    int Arg = -1;             // a node; none: the rows are counted
    TDataSet *Over = nullptr; // another data set; none: the report's own rows
};

// A thing drawn in a band, as the template gives it. It is read once and not changed while rows
// are printed; what differs from row to row goes into the items BuildItems makes from it.
struct TObject
{
    enum TKind : quint8 { okText, okLine, okBox, okPicture, okCross, okMarked };
    TKind Kind = okText;
    // In mm from the band's left and top edge. The page margins and the band's place on the page
    // are added when the item is put on a page.
    QRectF Rect;
    // A position in the prepared report's style list, which grows while tables are laid out, so it
    // is kept as a number and not as a reference.
    int Style = 0;
    QVector<TSegment> Segments;
    QString Format;
    bool Stretch = false;
    bool Late = false; // shows [TotalPages]: filled once every page is made
    int Field = -1;    // a picture's field
    int Picture = -1;  // a picture's fixed image
    QString Tag;       // a marked box's element name
    QString DataSet;   // a table's data set by name; blank: the report's own
};

// A band with its objects in template order, which is also their order of drawing where their tops
// are level.
struct TBand
{
    TReportBandKind Kind = TReportBandKind::Data;
    // The height as drawn, in mm. BuildItems may give a larger one when texts or tables need it.
    double Height = 0;
    QVector<TObject> Objects;
    QVector<TSegment> Condition; // group headers
    bool Once = false;           // a data band without data
};

// A field that brackets read, entered once for each spelling of data set and name apart from case,
// and shared by the texts that use it.
struct TFieldRef
{
    TDataSet *DataSet = nullptr;
    bool Own = true; // the report's own data set, read at the row being printed
    int Index = -1;  // in the dataset's row values; none while the data set is closed
    TFieldType Type = ftUnknown;
    QString Name;
};

struct TAccumulator
{
    double Sum = 0, Min = 0, Max = 0;
    int Count = 0;
    void Add(double aValue)
    {
        // The first value sets both limits, or the zeros they start with would count as values: 5
        // and then 3 give a minimum of 3, not 0, with a sum of 8 and a count of 2.
        if (Count == 0) {
            Min = Max = aValue;
        } else {
            Min = std::min(Min, aValue);
            Max = std::max(Max, aValue);
        }
        Sum += aValue;
        ++Count;
    }
};

double Number(const QDomElement &aE, const QString &aName, double aDefault)
{
    bool ok = false;
    const double v = aE.attribute(aName).toDouble(&ok);
    // A missing or unreadable attribute gives the default. The finite test is needed as well,
    // because "nan" and "inf" read as numbers and would spoil the layout's comparisons.
    return ok && std::isfinite(v) ? v : aDefault;
}

bool Flag(const QDomElement &aE, const QString &aName, bool aDefault = false)
{
    const QString v = aE.attribute(aName).trimmed().toLower();
    // Only a blank attribute takes the default. A value other than 1, true or yes means no, even
    // where the default is yes, as for wrapping.
    if (v.isEmpty())
        return aDefault;
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

QColor Colour(const QDomElement &aE, const QString &aName, const QColor &aDefault = QColor())
{
    const QString v = aE.attribute(aName).trimmed();
    if (v.isEmpty())
        return aDefault;
    const QColor c = QColor::fromString(v);
    return c.isValid() ? c : aDefault;
}

QRectF Box(const QDomElement &aE, const QRectF &aDefault)
{
    // Each side has its own default, so a template may give only the left and the width and take
    // the rest from aDefault.
    return QRectF(Number(aE, QStringLiteral("left"), aDefault.left()),
                  Number(aE, QStringLiteral("top"), aDefault.top()),
                  Number(aE, QStringLiteral("width"), aDefault.width()),
                  Number(aE, QStringLiteral("height"), aDefault.height()));
}

// The names are in lower case; a lookup has to lower the template's text first, as ReadTemplate
// does.
const QHash<QString, TReportBandKind> &BandKinds()
{
    static const QHash<QString, TReportBandKind> kinds = {
        {QStringLiteral("title"), TReportBandKind::Title},
        {QStringLiteral("pageheader"), TReportBandKind::PageHeader},
        {QStringLiteral("groupheader"), TReportBandKind::GroupHeader},
        {QStringLiteral("data"), TReportBandKind::Data},
        {QStringLiteral("groupfooter"), TReportBandKind::GroupFooter},
        {QStringLiteral("summary"), TReportBandKind::Summary},
        {QStringLiteral("pagefooter"), TReportBandKind::PageFooter}};
    return kinds;
}

// Declared ahead of its body because TNumberText::Text below calls it.
QString FormatNumber(double aValue, const QString &aFormat);

// A table's cell: a fixed-point number with the decimals it holds, not the column's trailing zeros.
QString CellText(const QVariant &aValue, TFieldType aType)
{
    QString text = VariantToFieldText(aValue, aType);
    // "12.5000" becomes "12.5" and "12.000" becomes "12". Without a point the zeros are part of
    // the number, as in "100", and in a text with an exponent they may belong to it, so both are
    // left alone.
    if (aType == ftBCD && text.contains(u'.') && !text.contains(u'e', Qt::CaseInsensitive)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// A number a text shows, made into text once every page is laid out: the layout never measures a
// number (it is never wrapped), and the texts of many are made side by side.
struct TNumberText
{
    QVariant Value;                  // a field's value, shown as the field shows it; or
    double Number = 0;               // a result, shown in Format
    // Points at the format held by a template object in m_bands. The bands do not change after the
    // template is read, and MakeNumberTexts waits for the tasks before Run returns, so the string
    // is there as long as a task may read it.
    const QString *Format = nullptr; // none: Value
    TFieldType Type = ftUnknown;
    // Tells Emit that this item's text is still to be made; without it the command keeps the text
    // it has.
    bool Set = false;
    QString Text() const { return Format ? FormatNumber(Number, *Format) : VariantToFieldText(Value, Type); }
};

// Lays out one template against one dataset.
class TPreparer
{
  public:
    TPreparer(const TReportEngine &aEngine, TPreparedReport &aOut) : m_engine(aEngine), m_out(aOut) {}
    // Meant to be called once on a new preparer: the bands, fields and totals it gathers are not
    // reset at the start.
    void Run();

  private:
    void ReadTemplate();
    void ReadBand(const QDomElement &aBand, TReportBandKind aKind);
    TObject ReadObject(const QDomElement &aE, double aBandHeight);
    int AddStyle(const QDomElement &aE);
    // aWhere names the text in errors.
    QVector<TSegment> Parse(const QString &aText, const QString &aWhere, bool *aLate = nullptr);
    // False with aError set for a bracket it cannot read.
    bool ParseExpression(const QString &aInner, TSegment &aSeg, QString &aError);
    // The field of the named data set; -1 with aError set when there is none.
    int FieldRef(const QString &aDataSet, const QString &aName, QString &aError);
    void Fail(const QString &aError);

    // With aDeferred, a text that is one number is told there and left empty.
    QString Evaluate(const TObject &aObject, const QVector<TSegment> &aSegments, TReportBandKind aBand,
                     bool *aIsNumber = nullptr, double *aNumber = nullptr, TNumberText *aDeferred = nullptr);
    QString Value(const TSegment &aSeg, const QString &aFormat, TReportBandKind aBand, bool *aIsNumber,
                  double *aNumber, TNumberText *aDeferred = nullptr);
    // The field's value at the row being printed; none when there is no such row.
    const QVariant *FieldValue(int aField) const;
    // A node's number; none for a null field, or after an error (told once).
    std::optional<double> Compute(int aNode, TReportBandKind aBand);
    double AggregateValue(int aAggregate, TReportBandKind aBand);
    const TAccumulator &Scope(int aAggregate, TReportBandKind aBand) const;

    void NewPage();
    void FinishPage();
    void PlaceBand(const TBand &aBand);
    void EmitMarkedPage(const QString &aTag);

    struct TItem
    {
        // Its rectangle is relative to the band until the item is placed, when the margins and the
        // position on the page are added.
        TReportCommand Command;
        double Top = 0, Bottom = 0; // within the band
        int Late = -1;              // into m_late
        int Object = -1;            // the band's object it was made from
        int Table = -1;             // a table's cell: the table within the band
        bool Heading = false;       // a table's column heading, printed again on each page it runs to
        TNumberText Number;         // the number the command's text is to show
    };
    // Puts the item's command on the last page.
    void Emit(TItem &aItem);
    // The numbers' texts, into the commands that show them.
    void MakeNumberTexts();
    // The place of the command that waits for its text, by page and position, since the page list
    // may move while it grows.
    struct TPendingNumber
    {
        int Page, Command;
        TNumberText Number;
    };
    QVector<TPendingNumber> m_numbers; // on pages still open, or too few yet to hand out
    // Hands the numbers of finished pages to m_pool once there are enough of them.
    void HandOutNumberTexts(bool aAll);
    QThreadPool m_pool;
    void BuildItems(const TBand &aBand, QVector<TItem> &aItems, double &aHeight);
    // Item lists kept between bands (a band placed while another is, a page header, takes the next).
    std::deque<QVector<TItem>> m_itemPool; // a deque: the lists in use stay where they are
    // The number of lists in use at this moment. Leases must end in the reverse order of their
    // start, which holds as they are local objects of nested calls: PlaceBand, then NewPage, then
    // PlaceBand for the page header.
    int m_itemDepth = 0;
    struct TItemsLease
    {
        TPreparer &P;
        QVector<TItem> &Items;
        explicit TItemsLease(TPreparer &aP) : P(aP), Items(Take(aP)) {}
        ~TItemsLease() { --P.m_itemDepth; }
        static QVector<TItem> &Take(TPreparer &aP)
        {
            while (int(aP.m_itemPool.size()) <= aP.m_itemDepth)
                aP.m_itemPool.emplace_back();
            // Clearing a list does not give back its memory, so bands after the first few build
            // their items without new allocations.
            QVector<TItem> &items = aP.m_itemPool[aP.m_itemDepth++];
            items.clear();
            return items;
        }
    };
    void AddAccumulated(int aRow);
    // Kept through pointers, so a table of widths stays where it is when a later style makes the
    // list longer. The style must already be in the report's style list.
    TCharWidths &Widths(int aStyle)
    {
        if (aStyle >= int(m_widths.size()))
            m_widths.resize(aStyle + 1);
        if (!m_widths[aStyle])
            m_widths[aStyle] = std::make_unique<TCharWidths>(m_out.Styles[aStyle].Font);
        return *m_widths[aStyle];
    }
    std::vector<std::unique_ptr<TCharWidths>> m_widths; // by style, made when first measured
    QVector<TLineSpan> m_spans;                         // a text's lines, kept from text to text for its room

    const TReportEngine &m_engine;
    TPreparedReport &m_out;

    QSizeF m_page{210, 297};
    double m_left = 10, m_top = 10, m_right = 10, m_bottom = 10;
    QVector<TBand> m_bands;
    // In template order: headers from the outermost group to the innermost, footers the other way
    // round, as Run pairs them.
    QVector<int> m_groupHeaders, m_groupFooters;
    // Positions in m_bands; -1 means that the template has no such band.
    int m_title = -1, m_pageHeader = -1, m_data = -1, m_summary = -1, m_pageFooter = -1;
    QVector<int> m_unknownBands;
    QString m_unknownRoot;

    QVector<TFieldRef> m_fields;
    QHash<QString, int> m_fieldByName;
    QVector<TNode> m_nodes;
    QVector<TAggregate> m_aggregates;
    QString m_where;   // the text being read, for errors
    int m_wrapped = 0; // the last number given to a text laid out over lines
    QStringList m_errors;
    QSet<QString> m_errorSet;

    // Running state.
    int m_row = -1;
    int m_line = 0;
    // Taken once at the start of Run, so that a date or time printed on the first page matches the
    // one on the last.
    QDateTime m_now;
    // Where the next band starts, in mm from the top edge of the page, margin included.
    double m_y = 0;
    bool m_pageOpen = false;
    bool m_anyLate = false;                             // some text shows the page count
    QVector<TAccumulator> m_report, m_group, m_pageAcc; // per aggregate
    // The row of another data set an aggregate over it reads.
    const TDataSet *m_otherSet = nullptr;
    int m_otherRow = -1;
    // A text that shows the page count, with its other brackets already turned into literals. Page
    // and command stay unset until Emit puts the text on a page.
    struct TLate
    {
        int Page, Command;
        QVector<TSegment> Segments;
    };
    QVector<TLate> m_late;
};

int TPreparer::FieldRef(const QString &aDataSet, const QString &aName, QString &aError)
{
    // The separator keeps set and field apart in the key: without it "a" with "bc" and "ab" with
    // "c" would be the same entry. Both are lowered, so the spelling of the case does not matter.
    const QString key = aDataSet.toLower() + u'\x1f' + aName.toLower();
    if (auto it = m_fieldByName.constFind(key); it != m_fieldByName.cend())
        return it.value();
    TDataSet *ds = m_engine.DataSetByName(aDataSet);
    // A failed lookup is not remembered, so each bracket with the wrong name gets its own message.
    if (!ds) {
        aError = QStringLiteral("there is no data set \"%1\"").arg(aDataSet);
        return -1;
    }
    TFieldRef ref;
    ref.DataSet = ds;
    ref.Own = ds == m_engine.DataSet;
    ref.Name = aDataSet + QStringLiteral(".\"") + aName + u'"';
    // A closed data set prints no value; its fields are not known until it opens.
    if (ds->Active()) {
        // Only fields that hold data are taken, because values are read by the field's position in
        // the data set's row values.
        TField *f = ds->FindField(aName);
        if (!f || f->FieldKind() != fkData) {
            aError = QStringLiteral("%1 has no field \"%2\"").arg(aDataSet, aName);
            return -1;
        }
        ref.Index = f->Index();
        ref.Type = f->DataType();
    }
    // The list only grows, so a position given to a node or a segment stays valid for the whole
    // run.
    m_fields.append(ref);
    const int index = int(m_fields.size()) - 1;
    m_fieldByName.insert(key, index);
    return index;
}

namespace {

// Reads a bracket's arithmetic from the SQL lexer's tokens, by precedence:
//   sum := product (("+" | "-") product)*     product := unary (("*" | "/") unary)*
//   unary := ("-" | "+") unary | primary
//   primary := number | "(" sum ")" | Page | Line | AGG "(" [sum] ")" | dataset "." field
class TExpressionReader
{
  public:
    using TFieldLookup = std::function<int(const QString &, const QString &, QString &)>;
    TExpressionReader(const QString &aText, QVector<TNode> &aNodes, QVector<TAggregate> &aAggregates,
                      const QVector<TFieldRef> &aFields, TFieldLookup aLookup)
        : m_text(aText), m_nodes(aNodes), m_aggregates(aAggregates), m_fields(aFields),
          m_lookup(std::move(aLookup))
    {
        // Blanks are dropped here, so the parser can look at the next token without skipping.
        // Tokens hold positions in the text, which is why the reader keeps its own copy of it.
        for (const TSqlToken &t : SqlTokens(aText))
            if (t.Kind != TSqlTokenKind::Blank)
                m_tokens.append(t);
    }
    // The root node; -1 with the error set.
    int Read()
    {
        // Tokens that can have no meaning in a bracket are refused first, so the message names the
        // token itself and not a place where the parser got lost.
        for (const TSqlToken &t : std::as_const(m_tokens))
            if (t.Unterminated || t.IsComment() || t.Kind == TSqlTokenKind::String ||
                t.Kind == TSqlTokenKind::ExecutableOpen || t.Kind == TSqlTokenKind::ExecutableClose ||
                t.Kind == TSqlTokenKind::Separator)
                return Error(QStringLiteral("\"%1\" is not a number, name or operator").arg(Text(t)));
        if (m_tokens.isEmpty())
            return Error(QStringLiteral("the brackets are empty"));
        const int root = Sum();
        // What is left after a complete sum is an error: "1 2" reads 1 and then reports "2".
        if (root >= 0 && m_pos < m_tokens.size())
            return Error(QStringLiteral("\"%1\" is not expected here").arg(Text(m_tokens[m_pos])));
        return root;
    }
    QString Message() const { return m_error; }

  private:
    QString Text(const TSqlToken &t) const { return m_text.mid(t.Start, t.Length); }
    // A position past the end gives false, so callers may look one or two tokens ahead without
    // checking the length.
    bool IsSymbol(int aAt, QChar aChar) const
    {
        return aAt < m_tokens.size() && m_tokens[aAt].Kind == TSqlTokenKind::Symbol &&
               m_text[m_tokens[aAt].Start] == aChar;
    }
    bool IsWord(int aAt) const { return aAt < m_tokens.size() && m_tokens[aAt].Kind == TSqlTokenKind::Word; }
    // The lexer gives numbers as words, so a word that starts with a digit is taken for a number
    // and Number decides whether it really is one.
    bool IsDigits(int aAt) const { return IsWord(aAt) && m_text[m_tokens[aAt].Start].isDigit(); }
    int Error(const QString &aText)
    {
        // The first message stays. The callers further up pass the -1 along, and some would
        // otherwise replace the exact reason with a vaguer one.
        if (m_error.isEmpty())
            m_error = aText;
        return -1;
    }
    int Add(const TNode &aNode)
    {
        m_nodes.append(aNode);
        return int(m_nodes.size()) - 1;
    }
    int Binary(TNode::TOp aOp, int aA, int aB)
    {
        // A failed operand gives no node, so a tree that is handed out has no gaps.
        if (aA < 0 || aB < 0)
            return -1;
        TNode n;
        n.Op = aOp;
        n.A = aA;
        n.B = aB;
        return Add(n);
    }
    int Sum()
    {
        int left = Product();
        // The loop makes the left side grow, so equal operators are worked out from left to right:
        // 10 - 4 - 3 becomes (10 - 4) - 3, which is 3 and not 9. Product does the same for "*" and
        // "/", and binds more tightly because Sum calls it for its operands.
        while (left >= 0 && (IsSymbol(m_pos, u'+') || IsSymbol(m_pos, u'-'))) {
            const TNode::TOp op = IsSymbol(m_pos, u'+') ? TNode::opAdd : TNode::opSub;
            ++m_pos;
            left = Binary(op, left, Product());
        }
        return left;
    }
    int Product()
    {
        int left = Unary();
        while (left >= 0 && (IsSymbol(m_pos, u'*') || IsSymbol(m_pos, u'/'))) {
            const TNode::TOp op = IsSymbol(m_pos, u'*') ? TNode::opMul : TNode::opDiv;
            ++m_pos;
            left = Binary(op, left, Unary());
        }
        return left;
    }
    int Unary()
    {
        // A plus sign changes nothing and adds no node. Signs may be repeated, as Unary calls
        // itself.
        if (IsSymbol(m_pos, u'+')) {
            ++m_pos;
            return Unary();
        }
        if (IsSymbol(m_pos, u'-')) {
            ++m_pos;
            const int a = Unary();
            if (a < 0)
                return -1;
            TNode n;
            n.Op = TNode::opNeg;
            n.A = a;
            return Add(n);
        }
        return Primary();
    }
    int Number()
    {
        // The lexer gives "12.5" as a word, a point and a word.
        QString text;
        if (IsDigits(m_pos))
            text = Text(m_tokens[m_pos++]);
        // "12.5" is joined again from "12", the point and "5", and ".5" has no word before the
        // point. In "12." the point is left over and reported as not expected. A word such as
        // "3abc" gets this far and fails the conversion below.
        if (IsSymbol(m_pos, u'.') && IsDigits(m_pos + 1)) {
            text += u'.' + Text(m_tokens[m_pos + 1]);
            m_pos += 2;
        }
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return Error(QStringLiteral("\"%1\" is not a number").arg(text));
        TNode n;
        n.Op = TNode::opNumber;
        n.Value = v;
        return Add(n);
    }
    // The data sets the node's fields belong to.
    void DataSetsOf(int aNode, QSet<TDataSet *> &aSets) const
    {
        if (aNode < 0)
            return;
        // Does not look into an aggregate's own argument; Aggregate has refused those with
        // HasAggregate before it calls this.
        const TNode &n = m_nodes[aNode];
        if (n.Op == TNode::opField)
            aSets.insert(m_fields[n.Ref].DataSet);
        DataSetsOf(n.A, aSets);
        DataSetsOf(n.B, aSets);
    }
    bool HasAggregate(int aNode) const
    {
        if (aNode < 0)
            return false;
        const TNode &n = m_nodes[aNode];
        return n.Op == TNode::opAggregate || HasAggregate(n.A) || HasAggregate(n.B);
    }
    int Aggregate(TAgg aAgg, const QString &aName)
    {
        // Primary has seen both tokens before it calls this, so they are skipped without a check.
        m_pos += 2; // the name and "("
        TAggregate a;
        a.Agg = aAgg;
        // Empty brackets leave Arg at -1, which counts rows. The other functions have nothing to
        // work on without a value.
        if (IsSymbol(m_pos, u')')) {
            if (aAgg != TAgg::Count)
                return Error(QStringLiteral("%1() needs a value").arg(aName));
        } else if (aAgg == TAgg::Count && IsWord(m_pos) && IsSymbol(m_pos + 1, u')') && !IsDigits(m_pos)) {
            // COUNT(<band>) counts rows too.
            ++m_pos;
        } else {
            a.Arg = Sum();
            if (a.Arg < 0)
                return -1;
            // An aggregate is worked out over rows, and one inside another would have no row of
            // its own to be read at, so SUM(AVG(...)) is refused.
            if (HasAggregate(a.Arg))
                return Error(QStringLiteral("%1() of an aggregate").arg(aName));
            QSet<TDataSet *> sets;
            DataSetsOf(a.Arg, sets);
            // The rows of one data set are walked to fill an aggregate; a second set would have no
            // matching row.
            if (sets.size() > 1)
                return Error(QStringLiteral("%1() of fields of more than one data set").arg(aName));
            if (sets.size() == 1 && !m_fields.isEmpty()) {
                for (const TFieldRef &f : m_fields)
                    if (f.DataSet == *sets.cbegin()) {
                        // Stays null for the report's own data set, whose rows are gathered while
                        // they are printed. A value without fields, such as SUM(1), stays null too
                        // and so runs over the report's rows.
                        a.Over = f.Own ? nullptr : f.DataSet;
                        break;
                    }
            }
        }
        if (!IsSymbol(m_pos, u')'))
            return Error(QStringLiteral("%1( without its \")\"").arg(aName));
        ++m_pos;
        // The position in this list is also the position of the aggregate's totals, which Run
        // makes once the whole template is read.
        m_aggregates.append(a);
        TNode n;
        n.Op = TNode::opAggregate;
        n.Ref = int(m_aggregates.size()) - 1;
        return Add(n);
    }
    int Primary()
    {
        if (m_pos >= m_tokens.size())
            return Error(QStringLiteral("a value is missing at the end"));
        // Brackets need no node: the shape of the tree holds the grouping. So "(2 + 3) * 4" is a
        // product whose left side is the sum.
        if (IsSymbol(m_pos, u'(')) {
            ++m_pos;
            const int inner = Sum();
            if (inner < 0)
                return -1;
            if (!IsSymbol(m_pos, u')'))
                return Error(QStringLiteral("\"(\" without its \")\""));
            ++m_pos;
            return inner;
        }
        // Tested before the word cases below, because digits arrive as words and would be reported
        // as unknown names.
        if (IsDigits(m_pos) || (IsSymbol(m_pos, u'.') && IsDigits(m_pos + 1)))
            return Number();
        const TSqlToken &t = m_tokens[m_pos];
        if (t.Kind != TSqlTokenKind::Word)
            return Error(QStringLiteral("\"%1\" is not expected here").arg(Text(t)));
        const QString word = Text(t);
        const QString lower = word.toLower();
        if (IsSymbol(m_pos + 1, u'(')) {
            static const QHash<QString, TAgg> aggs = {{QStringLiteral("sum"), TAgg::Sum},
                                                      {QStringLiteral("count"), TAgg::Count},
                                                      {QStringLiteral("avg"), TAgg::Avg},
                                                      {QStringLiteral("min"), TAgg::Min},
                                                      {QStringLiteral("max"), TAgg::Max}};
            if (const auto it = aggs.constFind(lower); it != aggs.cend())
                return Aggregate(it.value(), word.toUpper());
            return Error(QStringLiteral("\"%1\" is not a function the report knows").arg(word));
        }
        // Comes before the test for Page and Line, so a data set with one of these names can still
        // be used in front of a point.
        if (IsSymbol(m_pos + 1, u'.')) {
            if (m_pos + 2 >= m_tokens.size())
                return Error(QStringLiteral("\"%1.\" names no field").arg(word));
            const TSqlToken &f = m_tokens[m_pos + 2];
            QString name;
            if (f.Kind == TSqlTokenKind::QuotedName || f.Kind == TSqlTokenKind::BackQuotedName) {
                const QChar quote = m_text[f.Start];
                // Takes off the outer quotes and turns a doubled quote into one, so a field whose
                // name holds a quote can be written. It also lets names with blanks or brackets
                // through.
                name = Text(f).mid(1, f.Length - 2);
                name.replace(QString(2, quote), QString(quote));
            } else if (f.Kind == TSqlTokenKind::Word) {
                name = Text(f);
            } else {
                return Error(QStringLiteral("\"%1.\" names no field").arg(word));
            }
            QString error;
            const int ref = m_lookup(word, name, error);
            if (ref < 0)
                return Error(error);
            m_pos += 3;
            TNode n;
            n.Op = TNode::opField;
            n.Ref = ref;
            return Add(n);
        }
        // The two running values that arithmetic can use. The page count is not among them,
        // because it is unknown while rows are being worked out.
        if (lower == QLatin1String("page") || lower == QLatin1String("line")) {
            ++m_pos;
            TNode n;
            n.Op = lower == QLatin1String("page") ? TNode::opPage : TNode::opLine;
            return Add(n);
        }
        return Error(QStringLiteral("\"%1\" is not a name the report knows").arg(word));
    }

    QString m_text;
    QVector<TNode> &m_nodes;
    QVector<TAggregate> &m_aggregates;
    const QVector<TFieldRef> &m_fields;
    TFieldLookup m_lookup;
    QList<TSqlToken> m_tokens;
    int m_pos = 0;
    QString m_error;
};

} // namespace

bool TPreparer::ParseExpression(const QString &aInner, TSegment &aSeg, QString &aError)
{
    const QString e = aInner.trimmed();
    // These words count only when they are the whole bracket. The forms with "#" are read here
    // alone, as the expression reader knows only the plain names Page and Line.
    static const QHash<QString, TSegment::TKind> words = {
        {QStringLiteral("date"), TSegment::skDate},
        {QStringLiteral("time"), TSegment::skTime},
        {QStringLiteral("now"), TSegment::skNow},
        {QStringLiteral("page"), TSegment::skPage},
        {QStringLiteral("page#"), TSegment::skPage},
        {QStringLiteral("totalpages"), TSegment::skTotalPages},
        {QStringLiteral("totalpages#"), TSegment::skTotalPages},
        {QStringLiteral("line"), TSegment::skLine},
        {QStringLiteral("line#"), TSegment::skLine}};
    if (auto it = words.constFind(e.toLower()); it != words.cend()) {
        aSeg.Kind = it.value();
        return true;
    }
    // The reader works on the preparer's own lists: nodes and aggregates are added to them
    // directly, and fields come in through the lookup while it reads.
    TExpressionReader reader(e, m_nodes, m_aggregates, m_fields,
                             [this](const QString &aSet, const QString &aName, QString &aError) {
                                 return FieldRef(aSet, aName, aError);
                             });
    const int root = reader.Read();
    if (root < 0) {
        aError = reader.Message();
        return false;
    }
    const TNode &n = m_nodes[root];
    // A bracket that is just a field keeps the field's type, so text and dates print as such. With
    // any arithmetic it becomes a number: a date field alone prints a date, while the same field
    // plus 1 goes through Compute.
    aSeg.Kind = n.Op == TNode::opField       ? TSegment::skField
                : n.Op == TNode::opAggregate ? TSegment::skAggregate
                                             : TSegment::skExpression;
    // Ref counts in a different list for each kind: fields, aggregates or nodes.
    aSeg.Ref = n.Op == TNode::opField || n.Op == TNode::opAggregate ? n.Ref : root;
    return true;
}

void TPreparer::Fail(const QString &aError)
{
    // The same fault on thousands of rows is told once. The set answers the question quickly and
    // the list keeps the order in which errors came up.
    if (!m_errorSet.contains(aError)) {
        m_errorSet.insert(aError);
        m_errors.append(aError);
    }
}

QVector<TSegment> TPreparer::Parse(const QString &aText, const QString &aWhere, bool *aLate)
{
    QVector<TSegment> out;
    QString literal;
    // Turns the letters gathered so far into a literal segment. "Page [Page] of [TotalPages]"
    // gives four segments: "Page ", the page, " of " and the page count, and sets aLate.
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            TSegment s;
            s.Text = literal;
            out.append(s);
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < aText.size(); ++i) {
        if (aText[i] != u'[') {
            literal += aText[i];
            continue;
        }
        // The closing bracket outside double quotes.
        qsizetype j = i + 1;
        // A "]" inside double quotes belongs to a field name and does not end the bracket. A
        // doubled quote flips this twice and so changes nothing.
        bool quoted = false;
        for (; j < aText.size(); ++j) {
            if (aText[j] == u'"')
                quoted = !quoted;
            else if (aText[j] == u']' && !quoted)
                break;
        }
        // The words before the open bracket are kept; the rest of the text is dropped, since its
        // end is not known.
        if (j >= aText.size()) {
            Fail(QStringLiteral("%1: \"[\" without its \"]\" in \"%2\"").arg(aWhere, aText));
            break;
        }
        TSegment s;
        QString error;
        // The gathered words become a segment only when the bracket can be read, so the words on
        // both sides of an unreadable one end up in the same literal.
        if (ParseExpression(aText.mid(i + 1, j - i - 1), s, error)) {
            flush();
            if (s.Kind == TSegment::skTotalPages && aLate)
                *aLate = true;
            out.append(s);
        } else {
            // Never printed: the designer and the caller are told instead.
            Fail(QStringLiteral("%1: cannot read %2: %3").arg(aWhere, aText.mid(i, j - i + 1), error));
        }
        i = j;
    }
    flush();
    return out;
}

int TPreparer::AddStyle(const QDomElement &aE)
{
    // Each object gets its own style entry. A null element is allowed and gives the defaults,
    // which is how the box for an unknown band gets its style.
    TReportStyle s;
    QString family = aE.attribute(QStringLiteral("font"), QStringLiteral("Carlito"));
    s.Font = QFont(family);
    // Held between 1 and 400 points, so a zero or huge size in the template cannot reach the font.
    s.Font.setPointSizeF(std::clamp(Number(aE, QStringLiteral("size"), 10), 1.0, 400.0));
    s.Font.setBold(Flag(aE, QStringLiteral("bold")));
    s.Font.setItalic(Flag(aE, QStringLiteral("italic")));
    s.Font.setUnderline(Flag(aE, QStringLiteral("underline")));
    // Ligatures would reach the PDF as glyphs without their letters ("Fifty" read back as "Fi y");
    // scripts that need shaping keep it.
    s.Font.setStyleStrategy(QFont::PreferNoShaping);
    s.Color = Colour(aE, QStringLiteral("color"), Qt::black);
    s.Fill = Colour(aE, QStringLiteral("fill"));
    // Without the frame attribute the frame colour stays as it was made, even when a frame colour
    // is given.
    if (Flag(aE, QStringLiteral("frame")))
        s.Frame = Colour(aE, QStringLiteral("framecolor"), Qt::black);
    s.FrameWidth = std::clamp(Number(aE, QStringLiteral("thickness"), 0.2), 0.05, 20.0);
    const QString align = aE.attribute(QStringLiteral("align")).toLower();
    const QString valign = aE.attribute(QStringLiteral("valign")).toLower();
    Qt::Alignment a = align == QLatin1String("center")  ? Qt::AlignHCenter
                      : align == QLatin1String("right") ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    a |= valign == QLatin1String("center")   ? Qt::AlignVCenter
         : valign == QLatin1String("bottom") ? Qt::AlignBottom
                                             : Qt::AlignTop;
    s.Align = a;
    s.Wrap = Flag(aE, QStringLiteral("wrap"), true);
    // Other elements may carry a format attribute for a purpose of their own; only a text's is
    // kept as a number format.
    if (aE.tagName().toLower() == QLatin1String("text"))
        s.NumberFormat = aE.attribute(QStringLiteral("format"));
    m_out.Styles.append(s);
    return int(m_out.Styles.size()) - 1;
}

TObject TPreparer::ReadObject(const QDomElement &aE, double aBandHeight)
{
    TObject o;
    const QString tag = aE.tagName().toLower();
    // The width between the side margins, 190 mm on A4 with margins of 10. An object without a
    // width of its own takes all of it.
    const double contentWidth = m_page.width() - m_left - m_right;
    o.Rect = Box(aE, QRectF(0, 0, contentWidth, aBandHeight));
    o.Style = AddStyle(aE);
    if (tag == QLatin1String("text")) {
        o.Kind = TObject::okText;
        o.Format = aE.attribute(QStringLiteral("format"));
        o.Stretch = Flag(aE, QStringLiteral("stretch"));
        // The position goes into the error text, because a text has no name by which the user
        // could find it in the template.
        o.Segments = Parse(
            aE.text(),
            QStringLiteral("%1, the text at %2, %3 mm").arg(m_where).arg(o.Rect.left()).arg(o.Rect.top()),
            &o.Late);
        m_anyLate = m_anyLate || o.Late;
    } else if (tag == QLatin1String("line")) {
        o.Kind = TObject::okLine;
        // Read again with a default height of 0, so a line given only its place and width runs
        // level.
        o.Rect = Box(aE, QRectF(0, 0, contentWidth, 0));
    } else if (tag == QLatin1String("box")) {
        o.Kind = TObject::okBox;
    } else if (tag == QLatin1String("picture")) {
        o.Kind = TObject::okPicture;
        // The attribute holds a field without brackets around it. Arithmetic or an aggregate reads
        // without error but is refused all the same, as only a field can give picture data.
        if (aE.hasAttribute(QStringLiteral("field"))) {
            TSegment s;
            QString error;
            const QString field = aE.attribute(QStringLiteral("field"));
            if (ParseExpression(field, s, error) && s.Kind == TSegment::skField)
                o.Field = s.Ref;
            else
                Fail(QStringLiteral("%1, the picture at %2, %3 mm: \"%4\" is not a field%5")
                         .arg(m_where)
                         .arg(o.Rect.left())
                         .arg(o.Rect.top())
                         .arg(field, error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        } else if (aE.hasAttribute(QStringLiteral("data"))) {
            QImage image;
            if (image.loadFromData(QByteArray::fromBase64(aE.attribute(QStringLiteral("data")).toLatin1()))) {
                m_out.Pictures.append(image);
                o.Picture = int(m_out.Pictures.size()) - 1;
            }
        } else if (aE.hasAttribute(QStringLiteral("image"))) {
            // One of the program's own pictures, beside it (the firm's logo): a plain name only.
            const QString name = aE.attribute(QStringLiteral("image"));
            // The name may hold no slash, so it stays within the program's own folder. The tests
            // run from left to right: only a plain name of a file under 8 MB is loaded.
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9 _-]+\\.(jpg|png)$"));
            const QFileInfo file(QCoreApplication::applicationDirPath() + u'/' + name);
            QImage image;
            if (plain.match(name).hasMatch() && file.isFile() && file.size() < 8 * 1024 * 1024 &&
                image.load(file.filePath())) {
                m_out.Pictures.append(image);
                o.Picture = int(m_out.Pictures.size()) - 1;
            } else {
                Fail(QStringLiteral("%1, the picture at %2, %3 mm: \"%4\" is not a picture of the program's")
                         .arg(m_where)
                         .arg(o.Rect.left())
                         .arg(o.Rect.top())
                         .arg(name));
            }
        }
    } else if (tag == QLatin1String("crosstab")) {
        o.Kind = TObject::okCross;
        o.DataSet = aE.attribute(QStringLiteral("dataset")).trimmed();
    } else {
        // An element the reader does not know is still shown, as a box marked with its name, so
        // nothing in the template vanishes unnoticed.
        o.Kind = TObject::okMarked;
        o.Tag = aE.tagName();
    }
    return o;
}

void TPreparer::ReadBand(const QDomElement &aBand, TReportBandKind aKind)
{
    TBand b;
    b.Kind = aKind;
    b.Height = std::clamp(Number(aBand, QStringLiteral("height"), 8), 0.0, m_page.height());
    // With the "rows" attribute on, Run places the data band once and walks no rows for it.
    b.Once = aKind == TReportBandKind::Data && Flag(aBand, QStringLiteral("rows"));
    // Set before the objects are read, since ReadObject puts it in front of its error texts.
    m_where = QStringLiteral("The %1 band").arg(aBand.attribute(QStringLiteral("type")).toLower());
    if (aKind == TReportBandKind::GroupHeader)
        b.Condition =
            Parse(aBand.attribute(QStringLiteral("condition")), m_where + QStringLiteral("'s condition"));
    for (QDomElement e = aBand.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        b.Objects.append(ReadObject(e, b.Height));
    m_bands.append(b);
}

void TPreparer::ReadTemplate()
{
    const QDomElement root = m_engine.Template.Document().documentElement();
    // Run finds the name kept here, prints a single marked page and stops. The name "(empty)"
    // makes sure it is not blank, which would mean that all went well.
    if (!m_engine.Template.Understood()) {
        m_unknownRoot = root.isNull() ? QStringLiteral("(empty)") : root.tagName();
        return;
    }
    m_out.Title = root.attribute(QStringLiteral("name"));
    const QDomElement page = root.firstChildElement(QStringLiteral("page"));
    const QString paper = page.attribute(QStringLiteral("paper"), QStringLiteral("A4")).toUpper();
    // The paper gives the size; a width or height of the page's own replaces it. An unknown paper
    // name counts as A4.
    QSizeF size = paper == QLatin1String("A3")       ? QSizeF(297, 420)
                  : paper == QLatin1String("A5")     ? QSizeF(148, 210)
                  : paper == QLatin1String("LETTER") ? QSizeF(215.9, 279.4)
                                                     : QSizeF(210, 297);
    size = QSizeF(std::clamp(Number(page, QStringLiteral("width"), size.width()), 20.0, 2000.0),
                  std::clamp(Number(page, QStringLiteral("height"), size.height()), 20.0, 2000.0));
    // Turned only when it stands upright, so A4 becomes 297 by 210, while a page given as 300 by
    // 200 stays as it is.
    if (page.attribute(QStringLiteral("orientation")).toLower() == QLatin1String("landscape") &&
        size.width() < size.height())
        size.transpose();
    m_page = size;
    // A margin takes at most a third of the shorter side, 70 mm on A4, so at least a third of the
    // page is left between two margins.
    const double most = std::min(size.width(), size.height()) / 3;
    m_left = std::clamp(Number(page, QStringLiteral("left"), 10), 0.0, most);
    m_top = std::clamp(Number(page, QStringLiteral("top"), 10), 0.0, most);
    m_right = std::clamp(Number(page, QStringLiteral("right"), 10), 0.0, most);
    m_bottom = std::clamp(Number(page, QStringLiteral("bottom"), 10), 0.0, most);
    for (QDomElement e = page.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const bool isBand = e.tagName().toLower() == QLatin1String("band");
        const QString type = e.attribute(QStringLiteral("type")).toLower();
        const auto kind = BandKinds().constFind(type);
        if (!isBand || kind == BandKinds().cend()) {
            // Kept in the text; shown once, after the title, as a marked box of its height.
            TBand b;
            b.Kind = TReportBandKind::Summary;
            b.Height = std::clamp(Number(e, QStringLiteral("height"), 10), 2.0, m_page.height() / 2);
            TObject o;
            o.Kind = TObject::okMarked;
            o.Tag = isBand ? QStringLiteral("band ") + type : e.tagName();
            o.Rect = QRectF(0, 0, m_page.width() - m_left - m_right, b.Height);
            o.Style = AddStyle(QDomElement());
            b.Objects.append(o);
            m_bands.append(b);
            // NewPage places these bands on the first page. Their kind is Summary only so that
            // they break pages as ordinary bands do.
            m_unknownBands.append(int(m_bands.size()) - 1);
            continue;
        }
        ReadBand(e, kind.value());
        const int at = int(m_bands.size()) - 1;
        // Of the kinds kept in a single position the last band in the template is the one printed;
        // group headers and footers are collected instead.
        switch (kind.value()) {
        case TReportBandKind::Title:
            m_title = at;
            break;
        case TReportBandKind::PageHeader:
            m_pageHeader = at;
            break;
        case TReportBandKind::GroupHeader:
            m_groupHeaders.append(at);
            break;
        case TReportBandKind::Data:
            m_data = at;
            break;
        case TReportBandKind::GroupFooter:
            m_groupFooters.append(at);
            break;
        case TReportBandKind::Summary:
            m_summary = at;
            break;
        case TReportBandKind::PageFooter:
            m_pageFooter = at;
            break;
        }
    }
}

const TAccumulator &TPreparer::Scope(int aAggregate, TReportBandKind aBand) const
{
    // The band that asks decides which rows count: group bands read the totals since the groups
    // last closed, the page footer those of its page, the rest those of the report so far. With
    // amounts of 10, 20 and 30 the summary reads 60, but the data band of the third row reads 30,
    // because a row is added after its band is placed.
    switch (aBand) {
    case TReportBandKind::GroupFooter:
    case TReportBandKind::GroupHeader:
        return m_group[aAggregate];
    case TReportBandKind::PageFooter:
        return m_pageAcc[aAggregate];
    default:
        return m_report[aAggregate];
    }
}

QString FormatNumber(double aValue, const QString &aFormat)
{
    if (!aFormat.isEmpty())
        return FormatFloat(aFormat, aValue);
    // 15 digits hide the noise of binary fractions: 0.1 + 0.2 prints as 0.3.
    return QString::number(aValue, 'g', 15);
}

const QVariant *TPreparer::FieldValue(int aField) const
{
    const TFieldRef &f = m_fields[aField];
    // The index stays negative for a field whose data set was closed when the template was read,
    // and such a field prints nothing.
    if (!f.DataSet || f.Index < 0 || !f.DataSet->Active())
        return nullptr;
    int row = m_row;
    // Another data set is read at the row its aggregate has reached, or else at its current
    // record, and at row 0 when the record number is 0.
    if (!f.Own)
        row = m_otherSet == f.DataSet ? m_otherRow : std::max(0, f.DataSet->RecNo() - 1);
    // Covers m_row at -1, as it is when the report has no rows, and a data set that is empty.
    if (row < 0 || row >= f.DataSet->RecordCount())
        return nullptr;
    const QVector<QVariant> &values = f.DataSet->RowValues(row);
    return f.Index < values.size() ? &values[f.Index] : nullptr;
}

double TPreparer::AggregateValue(int aAggregate, TReportBandKind aBand)
{
    const TAggregate &g = m_aggregates[aAggregate];
    TAccumulator over;
    if (g.Over) {
        // Another data set's rows are not printed by the bands: the aggregate is over all of them.
        if (g.Over->Active()) {
            // Kept and put back afterwards, so that fields outside the aggregate read the other
            // data set at its current record again.
            const TDataSet *set = m_otherSet;
            const int row = m_otherRow;
            m_otherSet = g.Over;
            // A row without a value to work on counts with 0.0: Count then grows and the sum stays
            // as it is. The walk is repeated each time the aggregate is printed, so in a data band
            // it costs one pass over the other set for each row.
            for (m_otherRow = 0; m_otherRow < g.Over->RecordCount(); ++m_otherRow)
                if (const std::optional<double> v = g.Arg < 0 ? 0.0 : Compute(g.Arg, aBand))
                    over.Add(*v);
            m_otherSet = set;
            m_otherRow = row;
        }
    }
    const TAccumulator &a = g.Over ? over : Scope(aAggregate, aBand);
    switch (g.Agg) {
    case TAgg::Sum:
        return a.Sum;
    case TAgg::Count:
        return a.Count;
    case TAgg::Avg:
        // No rows give 0, as do the sum, minimum and maximum, whose totals start at 0.
        return a.Count ? a.Sum / a.Count : 0;
    case TAgg::Min:
        return a.Min;
    case TAgg::Max:
        return a.Max;
    case TAgg::None:
        break;
    }
    return 0;
}

std::optional<double> TPreparer::Compute(int aNode, TReportBandKind aBand)
{
    const TNode &n = m_nodes[aNode];
    switch (n.Op) {
    case TNode::opNumber:
        return n.Value;
    case TNode::opPage:
        // NewPage adds the page before anything is placed on it, so the number of pages so far is
        // the number of the current one.
        return double(m_out.Pages.size());
    case TNode::opLine:
        return double(m_line);
    case TNode::opAggregate:
        return AggregateValue(n.Ref, aBand);
    case TNode::opField: {
        const QVariant *v = FieldValue(n.Ref);
        // A null gives no number instead of 0. It passes up through the arithmetic, so the bracket
        // prints nothing and AddAccumulated leaves the row out.
        if (!v || v->isNull())
            return std::nullopt;
        bool ok = false;
        const double d = v->toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            Fail(QStringLiteral("%1 is not a number (\"%2\")")
                     .arg(m_fields[n.Ref].Name, v->toString().left(40)));
            return std::nullopt;
        }
        return d;
    }
    case TNode::opNeg: {
        const std::optional<double> a = Compute(n.A, aBand);
        return a ? std::optional<double>(-*a) : std::nullopt;
    }
    case TNode::opAdd:
    case TNode::opSub:
    case TNode::opMul:
    case TNode::opDiv: {
        const std::optional<double> a = Compute(n.A, aBand);
        const std::optional<double> b = Compute(n.B, aBand);
        // Both sides were worked out before this test, so a fault in either is reported even when
        // the other is null.
        if (!a || !b)
            return std::nullopt;
        switch (n.Op) {
        case TNode::opAdd:
            return *a + *b;
        case TNode::opSub:
            return *a - *b;
        case TNode::opMul:
            return *a * *b;
        default:
            // Told once however many rows divide by zero; the bracket itself prints nothing.
            if (*b == 0) {
                Fail(QStringLiteral("A bracket divides by zero"));
                return std::nullopt;
            }
            return *a / *b;
        }
    }
    }
    return std::nullopt;
}

QString TPreparer::Value(const TSegment &aSeg, const QString &aFormat, TReportBandKind aBand, bool *aIsNumber,
                         double *aNumber, TNumberText *aDeferred)
{
    // Used wherever a number is shown with the object's format. With a deferred slot the number
    // and the format's address are left there, and the empty text returned is filled in later by
    // MakeNumberTexts or a task.
    const auto number = [&](double v) {
        if (aIsNumber)
            *aIsNumber = true;
        if (aNumber)
            *aNumber = v;
        if (aDeferred) {
            aDeferred->Number = v;
            aDeferred->Format = &aFormat;
            aDeferred->Set = true;
            return QString();
        }
        return FormatNumber(v, aFormat);
    };
    const auto dateTime = [&](const QDateTime &v, const QString &aDefault) {
        return FormatDateTime(aFormat.isEmpty() ? aDefault : aFormat, v);
    };
    switch (aSeg.Kind) {
    case TSegment::skLiteral:
        return aSeg.Text;
    case TSegment::skDate:
        return aFormat.isEmpty() ? DateToStr(m_now.date()) : dateTime(m_now, aFormat);
    case TSegment::skTime:
        return aFormat.isEmpty() ? TimeToStr(m_now.time()) : dateTime(m_now, aFormat);
    case TSegment::skNow:
        return dateTime(m_now, ShortDateFormat() + u' ' + LongTimeFormat());
    case TSegment::skPage:
        return QString::number(m_out.Pages.size());
    case TSegment::skTotalPages:
        return QString::number(m_out.Pages.size()); // the last page so far; filled again at the end
    case TSegment::skLine:
        return QString::number(m_line);
    case TSegment::skAggregate:
        return number(AggregateValue(aSeg.Ref, aBand));
    case TSegment::skExpression: {
        const std::optional<double> v = Compute(aSeg.Ref, aBand);
        // No value prints as an empty text and does not mark the text as a number.
        return v ? number(*v) : QString();
    }
    case TSegment::skField: {
        const TFieldRef &f = m_fields[aSeg.Ref];
        const QVariant *p = FieldValue(aSeg.Ref);
        if (!p || p->isNull())
            return QString();
        const QVariant &v = *p;
        switch (f.Type) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftAutoInc:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            // Without a format the field's own value and type are kept, not a double, so that it
            // prints as the field shows it.
            if (aFormat.isEmpty()) {
                if (aIsNumber)
                    *aIsNumber = true;
                if (aNumber)
                    *aNumber = v.toDouble();
                if (aDeferred) {
                    aDeferred->Value = v;
                    aDeferred->Type = f.Type;
                    aDeferred->Set = true;
                    return QString();
                }
                return VariantToFieldText(v, f.Type);
            }
            return number(v.toDouble());
        case ftDate:
            // A date has no time of its own; an empty one counts as midnight, so time parts in the
            // format print as zero.
            return aFormat.isEmpty() ? DateToStr(v.toDate())
                                     : dateTime(QDateTime(v.toDate(), QTime()), aFormat);
        case ftDateTime:
            if (!aFormat.isEmpty())
                return dateTime(v.toDateTime(), aFormat);
            return VariantToFieldText(v, f.Type);
        default:
            return VariantToFieldText(v, f.Type);
        }
    }
    }
    return QString();
}

QString TPreparer::Evaluate(const TObject &aObject, const QVector<TSegment> &aSegments, TReportBandKind aBand,
                            bool *aIsNumber, double *aNumber, TNumberText *aDeferred)
{
    // Only a text that is a single bracket can count as a number or be put off. "Total: [x]" is
    // made at once as ordinary text, which may be wrapped.
    if (aSegments.size() == 1)
        return Value(aSegments[0], aObject.Format, aBand, aIsNumber, aNumber, aDeferred);
    QString out;
    for (const TSegment &s : aSegments)
        out += Value(s, aObject.Format, aBand, nullptr, nullptr);
    return out;
}

void TPreparer::BuildItems(const TBand &aBand, QVector<TItem> &aItems, double &aHeight)
{
    aHeight = aBand.Height;
    int tables = 0;
    // Items already in the list are left alone: the moving further down starts here.
    const qsizetype first = aItems.size();
    // Texts that grew beyond their boxes: what lies below them in the band moves down as far.
    struct TGrowth
    {
        int Object;
        double OldBottom, Left, Right, By;
    };
    QVarLengthArray<TGrowth, 16> growths;
    for (const TObject &o : aBand.Objects) {
        const int object = int(&o - aBand.Objects.constData());
        TItem item;
        item.Object = object;
        TReportCommand &c = item.Command;
        c.Band = aBand.Kind;
        c.Style = o.Style;
        c.Rect = o.Rect;
        switch (o.Kind) {
        case TObject::okText: {
            c.Kind = TReportCommand::ckText;
            c.Text =
                Evaluate(o, o.Segments, aBand.Kind, &c.IsNumber, &c.Number, o.Late ? nullptr : &item.Number);
            // The text made above holds the page count so far and serves for measuring. It is
            // replaced at the end from the parts kept here.
            if (o.Late) {
                // Everything but the page count is known now and kept as text.
                QVector<TSegment> parts;
                for (const TSegment &seg : o.Segments) {
                    if (seg.Kind == TSegment::skTotalPages) {
                        parts.append(seg);
                        continue;
                    }
                    TSegment known;
                    known.Text = Value(seg, o.Format, aBand.Kind, nullptr, nullptr);
                    parts.append(known);
                }
                // Entered with page -1. If PlaceBand drops these items and builds them again for
                // the next page, the first entry keeps -1 and Run passes over it.
                m_late.append(TLate{-1, 0, parts});
                item.Late = int(m_late.size()) - 1;
            }
            PrintedLineEnds(c.Text);
            const TReportStyle &st = m_out.Styles[o.Style];
            // A text that may wrap and does not fit its box is laid out here, each line its own
            // command, so the layout is the same on every device, the band grows to hold it and a
            // long text can run on over pages.
            // A number is never cut into lines: a piece of it would read as another number.
            const bool wraps = (o.Stretch || (st.Wrap && !o.Late)) && !c.IsNumber;
            // The cheap tests come first: most short texts fit on one line and need no layout. A
            // stretching text skips that test, since it has to be laid out in order to know its
            // height.
            if (wraps && !c.Text.isEmpty() &&
                !(!o.Stretch && Widths(o.Style).FitsOneLine(c.Text, o.Rect.width()))) {
                QVector<TLineSpan> &spans = m_spans;
                // Wrap handles short texts of common characters; for the rest the slower layout
                // makes the lines.
                if (!Widths(o.Style).Wrap(c.Text, o.Rect.width(), spans))
                    spans = WrapLines(c.Text, st, o.Rect.width());
                const double laidHeight = spans.isEmpty() ? 0 : spans.last().Top + spans.last().Height;
                // A stretching text is always laid out; one that only wraps keeps its box while it fits.
                if (laidHeight > o.Rect.height() + 1e-6 || (o.Stretch && spans.size() > 1)) {
                    // The lines of one text share a number, which tells them apart from single
                    // texts that happen to stand under each other.
                    const int wrapped = ++m_wrapped;
                    m_out.WrappedTexts.append(c.Text);
                    // The report keeps the whole text, and the lines below point into it without
                    // copying. Adding more texts to the list moves the string objects but not
                    // their letters, so the pointers hold as long as the report keeps the text and
                    // does not change it.
                    const QChar *whole = m_out.WrappedTexts.constLast().constData();
                    for (const TLineSpan &span : spans) {
                        TItem l;
                        l.Object = object;
                        l.Command.Wrapped = wrapped;
                        l.Command.Band = c.Band;
                        l.Command.Style = c.Style;
                        // The lines carry the late entry of the text they came from, so that Emit
                        // can note where they were put.
                        l.Late = item.Late;
                        l.Command.Text = QString::fromRawData(whole + span.Start, span.Length);
                        const double top = o.Rect.top() + span.Top;
                        l.Command.Rect = QRectF(o.Rect.left(), top, o.Rect.width(), span.Height);
                        l.Top = top;
                        l.Bottom = l.Command.Rect.bottom();
                        // A frame or fill drawn per line would stripe; they belong to the whole box.
                        aHeight = std::max(aHeight, l.Bottom);
                        aItems.append(std::move(l));
                    }
                    if (laidHeight > o.Rect.height() + 1e-6)
                        growths.append({object, o.Rect.bottom(), o.Rect.left(), o.Rect.right(),
                                        laidHeight - o.Rect.height()});
                    // The lines take the place of the text's own item, which is not added.
                    continue;
                }
            }
            break;
        }
        case TObject::okLine:
            c.Kind = TReportCommand::ckLine;
            break;
        case TObject::okBox:
            c.Kind = TReportCommand::ckBox;
            break;
        case TObject::okPicture:
            c.Kind = TReportCommand::ckPicture;
            c.PictureIndex = o.Picture;
            if (o.Field >= 0) {
                const QVariant *v = FieldValue(o.Field);
                QImage image;
                // The picture is read from the field for the row being printed and added to the
                // report for each band placed. Without one the index stays at the template's fixed
                // picture, or at -1.
                if (v && image.loadFromData(v->toByteArray())) {
                    m_out.Pictures.append(image);
                    c.PictureIndex = int(m_out.Pictures.size()) - 1;
                }
            }
            break;
        case TObject::okCross: {
            // A table of the data set: a bold header of the display labels, then a row a record.
            TDataSet *ds = m_engine.DataSetByName(o.DataSet);
            if (!ds || !ds->Active())
                break;
            const TReportStyle &st = m_out.Styles[o.Style];
            // Copied before the append below, which may move the list that st refers to. From then
            // on styles are looked up by their number.
            TReportStyle header = st;
            header.Font.setBold(true);
            m_out.Styles.append(header);
            const int headerStyle = int(m_out.Styles.size()) - 1;
            QVector<TField *> fields;
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields().Fields(i)->Visible())
                    fields.append(ds->Fields().Fields(i));
            if (fields.isEmpty())
                break;
            // One line of the bold font plus 1 mm, used for the heading and the data alike, so
            // rows of single lines are equally high.
            const double rowHeight = QFontMetricsF(header.Font, &MeasureDevice()).height() * MmPerPixel + 1.0;
            // Visible fields share the width equally: five of them on 190 mm get 38 mm each.
            const double colWidth = o.Rect.width() / double(fields.size());
            const int table = tables++;
            double y = o.Rect.top();
            // One row: each cell's lines wrapped to its column; the row as high as its highest cell.
            QStringList texts(fields.size());
            // Works on the texts set just before the call and moves y on by the height of the row,
            // so the rows have to be made from the top down.
            const auto row = [&](int aStyle, bool aHeading) {
                const TReportStyle &rs = m_out.Styles[aStyle];
                double height = rowHeight;
                for (int i = 0; i < fields.size(); ++i) {
                    QString &text = texts[i];
                    PrintedLineEnds(text);
                    QVector<TLineSpan> spans;
                    // An empty or short cell becomes one span as high as the row; the others are
                    // wrapped to the column.
                    if (text.isEmpty() || Widths(aStyle).FitsOneLine(text, colWidth))
                        spans.append(TLineSpan{0, text.size(), 0, rowHeight});
                    else if (!Widths(aStyle).Wrap(text, colWidth, spans))
                        spans = WrapLines(text, rs, colWidth);
                    const int wrapped = spans.size() > 1 ? ++m_wrapped : 0;
                    for (const TLineSpan &span : std::as_const(spans)) {
                        TItem it;
                        it.Object = object;
                        it.Command.Wrapped = wrapped;
                        it.Command.Kind = TReportCommand::ckText;
                        it.Command.Band = aBand.Kind;
                        it.Command.Style = aStyle;
                        // A copy, unlike the lines of a stretched text, because the list of texts
                        // is filled again for the next row.
                        it.Command.Text = text.mid(span.Start, span.Length);
                        it.Command.Rect = QRectF(o.Rect.left() + i * colWidth, y + span.Top, colWidth,
                                                 std::max(span.Height, spans.size() == 1 ? rowHeight : 0.0));
                        it.Top = it.Command.Rect.top();
                        it.Bottom = it.Command.Rect.bottom();
                        it.Table = table;
                        it.Heading = aHeading;
                        // A wrapped cell gets 1 mm of extra space under its last line, as the
                        // height of a single line already holds it.
                        height = std::max(height, span.Top + span.Height + (spans.size() > 1 ? 1.0 : 0.0));
                        aItems.append(std::move(it));
                    }
                }
                y += height;
            };
            for (int i = 0; i < fields.size(); ++i)
                texts[i] = fields[i]->DisplayLabel();
            // Marked as headings, so that PlaceBand can print them again at the top of each page
            // the table runs to.
            row(headerStyle, true);
            const int rows = ds->RecordCount();
            for (int r = 0; r < rows; ++r) {
                const QVector<QVariant> &values = ds->RowValues(r);
                for (int i = 0; i < fields.size(); ++i) {
                    const int index = fields[i]->Index();
                    texts[i] =
                        index < values.size() ? CellText(values[index], fields[i]->DataType()) : QString();
                }
                row(o.Style, false);
            }
            aHeight = std::max(aHeight, y);
            continue;
        }
        case TObject::okMarked:
            c.Kind = TReportCommand::ckMarked;
            c.Text = o.Tag;
            break;
        }
        item.Top = c.Rect.top();
        // A line drawn upwards has a bottom above its top; its item then ends at its top, so the
        // height it takes is not negative.
        item.Bottom = std::max(c.Rect.bottom(), c.Rect.top());
        aItems.append(std::move(item));
    }
    // The common case: with nothing grown the items stay where the template put them.
    if (growths.isEmpty())
        return;
    // What lies under a grown text moves down as far, and so does what lies under that in turn and
    // the rest of each row that moves, so rows and columns stay as they were drawn. Row by row, top
    // down, against the grown texts and the items already moved.
    const auto across = [](const QRectF &a, double aLeft, double aRight) {
        // True when the item overlaps the given span from left to right. Edges that only touch do
        // not count, so neighbouring columns leave each other alone. An upright line has no width
        // and is given a thousandth of a millimetre, or it would overlap nothing.
        return a.left() < aRight - 1e-6 && std::max(a.right(), a.left() + 1e-3) > aLeft + 1e-6;
    };
    // Top down, as made where tops are level.
    QVarLengthArray<std::pair<double, qsizetype>, 64> byTop;
    for (qsizetype i = first; i < aItems.size(); ++i)
        byTop.append({aItems[i].Top, i});
    // The pairs sort by top and then by their place in the list, so items that are level keep the
    // order in which they were made.
    std::sort(byTop.begin(), byTop.end());
    QVarLengthArray<qsizetype, 64> order;
    for (const auto &[top, i] : std::as_const(byTop))
        order.append(i);
    // An item that was moved, kept at the place it was drawn. Later items are compared in drawn
    // positions, so the two must not be mixed with places after the move.
    struct TMoved
    {
        double Bottom, Left, Right, By; // as drawn
    };
    QVarLengthArray<TMoved, 64> moved;
    const auto grown = [&](int aObject) {
        return std::any_of(growths.cbegin(), growths.cend(),
                           [&](const TGrowth &g) { return g.Object == aObject; });
    };
    double most = 0;
    // One round for each row, meaning the items whose tops lie within 0.01 mm of the first. The
    // first loop finds how far the row must move and the second moves it.
    for (qsizetype at = 0; at < order.size();) {
        qsizetype end = at;
        double by = 0;
        const double top = aItems[order[at]].Top;
        for (; end < order.size() && aItems[order[end]].Top <= top + 1e-2; ++end) {
            const TItem &it = aItems[order[end]];
            if (grown(it.Object))
                continue;
            const QRectF &r = it.Command.Rect;
            // The largest push wins and pushes are not added up. A text drawn from 0 to 5 mm that
            // needs 12 grows by 7: an item at 6 moves to 13, and one at 20 moves to 27.
            for (const TGrowth &g : std::as_const(growths))
                if (g.Object != it.Object && it.Top >= g.OldBottom - 1e-6 && across(r, g.Left, g.Right))
                    by = std::max(by, g.By);
            for (const TMoved &m : std::as_const(moved))
                if (it.Top >= m.Bottom - 1e-6 && across(r, m.Left, m.Right))
                    by = std::max(by, m.By);
        }
        for (; at < end; ++at) {
            TItem &it = aItems[order[at]];
            if (by <= 0 || grown(it.Object))
                continue; // (a grown text's own lines are laid out already)
            // Recorded before the item is shifted, as the next rows are compared with drawn
            // positions. Items beside the pushed one move too, so the row stays level.
            moved.append({it.Bottom, it.Command.Rect.left(), it.Command.Rect.right(), by});
            it.Command.Rect.translate(0, by);
            it.Top += by;
            it.Bottom += by;
            aHeight = std::max(aHeight, it.Bottom);
        }
        most = std::max(most, by);
    }
    for (const TGrowth &g : std::as_const(growths))
        most = std::max(most, g.By);
    // The band grows by the largest push as well, which keeps the space drawn below its last
    // object: a band of 10 mm with a growth of 7 takes at least 17.
    aHeight = std::max(aHeight, aBand.Height + most);
}

void TPreparer::NewPage()
{
    TPreparedPage page;
    page.Size = m_page;
    // Pages of one report hold about as many commands as the one before.
    if (!m_out.Pages.isEmpty())
        page.Commands.reserve(m_out.Pages.last().Commands.size() + 16);
    m_out.Pages.append(std::move(page));
    // Set before any band is placed: PlaceBand opens a page when none is open and would otherwise
    // call back here without end.
    m_pageOpen = true;
    m_y = m_top;
    // The totals for the page footer start again. A row is added after its band is placed, so the
    // row that caused the break counts on this page.
    m_pageAcc.fill(TAccumulator(), m_aggregates.size());
    // The first page holds the title, then the boxes for unknown bands, then the page header;
    // later pages start with the header.
    if (m_out.Pages.size() == 1 && m_title >= 0)
        PlaceBand(m_bands[m_title]);
    if (m_out.Pages.size() == 1)
        for (int b : std::as_const(m_unknownBands))
            PlaceBand(m_bands[b]);
    if (m_pageHeader >= 0)
        PlaceBand(m_bands[m_pageHeader]);
}

void TPreparer::FinishPage()
{
    // A second call for the same page does nothing, so its footer is not printed twice.
    if (!m_pageOpen)
        return;
    m_pageOpen = false;
    if (m_pageFooter >= 0) {
        const TBand &footer = m_bands[m_pageFooter];
        TItemsLease lease(*this);
        QVector<TItem> &items = lease.Items;
        double height = 0;
        BuildItems(footer, items, height);
        // The footer stands at a fixed height: on A4 with a bottom margin of 10 and a footer of 7
        // it starts at 280 mm. It is emitted directly, because PlaceBand would put it at the
        // running position and might break the page.
        const double top = m_page.height() - m_bottom - footer.Height;
        for (TItem &it : items) {
            it.Command.Rect.translate(m_left, top);
            Emit(it);
        }
    }
    HandOutNumberTexts(false);
    // Pages are announced one by one only if no text waits for the page count; otherwise no page
    // is final before the last.
    if (m_engine.PageLaidOut && !m_anyLate)
        m_engine.PageLaidOut(m_out, int(m_out.Pages.size()) - 1);
}

void TPreparer::Emit(TItem &aItem)
{
    TPreparedPage &page = m_out.Pages.last();
    const int at = int(page.Commands.size());
    // Here the late text learns its page and command, which Run needs to fill in the count.
    if (aItem.Late >= 0) {
        m_late[aItem.Late].Page = int(m_out.Pages.size()) - 1;
        m_late[aItem.Late].Command = at;
    }
    // The number and the command are moved out, so an item can be emitted once. What is needed
    // again, such as table headings, has to be copied before.
    if (aItem.Number.Set)
        m_numbers.append({int(m_out.Pages.size()) - 1, at, std::move(aItem.Number)});
    page.Commands.append(std::move(aItem.Command));
}

namespace {
constexpr qsizetype NumbersPerTask = 8192; // fewer cost less made here than a thread costs to start
}

void TPreparer::HandOutNumberTexts(bool aAll)
{
    // Each task its own run of commands, on pages that no longer grow: their commands stay where
    // they are while the page list grows.
    if (m_numbers.isEmpty() || (!aAll && m_numbers.size() < NumbersPerTask))
        return;
    QVector<QString *> texts(m_numbers.size());
    // The addresses are looked up here, so a task does not touch the page list, which this thread
    // goes on filling. That holds because FinishPage calls this after the footer, when the page
    // gets no more commands.
    for (qsizetype i = 0; i < m_numbers.size(); ++i)
        texts[i] = &m_out.Pages[m_numbers[i].Page].Commands[m_numbers[i].Command].Text;
    // The task owns its addresses and values, and m_numbers is left empty for the next batch. No
    // two tasks write the same command, so they need no lock.
    m_pool.start([texts = std::move(texts), numbers = std::exchange(m_numbers, {})] {
        for (qsizetype i = 0; i < texts.size(); ++i)
            *texts[i] = numbers[i].Number.Text();
    });
    m_numbers.reserve(NumbersPerTask);
}

void TPreparer::MakeNumberTexts()
{
    // A small report is finished here without starting a thread. Otherwise what is left goes to
    // the pool as well.
    if (m_pool.activeThreadCount() == 0 && m_numbers.size() <= NumbersPerTask) {
        for (TPendingNumber &n : m_numbers)
            m_out.Pages[n.Page].Commands[n.Command].Text = n.Number.Text();
    } else {
        HandOutNumberTexts(true);
    }
    m_numbers.clear();
    // Has to come before Run goes on: the tasks write into the report's commands and read formats
    // that belong to this preparer.
    m_pool.waitForDone();
}

void TPreparer::PlaceBand(const TBand &aBand)
{
    if (!m_pageOpen)
        NewPage();
    // The footer's space is kept free on each page, although the footer is placed only when the
    // page is finished.
    const double footer = m_pageFooter >= 0 ? m_bands[m_pageFooter].Height : 0;
    const auto bottom = [&] { return m_page.height() - m_bottom - footer; };
    TItemsLease lease(*this);
    QVector<TItem> &items = lease.Items;
    double height = 0;
    BuildItems(aBand, items, height);
    const bool header = aBand.Kind == TReportBandKind::PageHeader || aBand.Kind == TReportBandKind::Title;
    // The room on an empty page between the top margin and the footer: 270 mm on A4 with margins
    // of 10 and a footer of 7.
    const double fresh = bottom() - m_top;
    // A band that fits a whole page is moved to the next one and not split; a taller one starts
    // here and is broken between its items. Title and page header are left out, since NewPage
    // places them and a break there would start yet another page.
    if (!header && m_y + height > bottom() + 1e-6 && height <= fresh) {
        // The band moves whole to the next page; its texts were made for this one.
        FinishPage();
        NewPage();
        // Built again because page numbers, page totals and the like have changed. The list is
        // still this call's own: the footer and header placed in between used other leases.
        items.clear();
        BuildItems(aBand, items, height);
    }
    // Top down, as made where tops are level: the items stay where they are, their order is sorted.
    QVarLengthArray<std::pair<double, int>, 64> order(items.size());
    // Bands are mostly drawn from the top down, and then the sort can be saved.
    bool sorted = true;
    for (int i = 0; i < int(items.size()); ++i) {
        order[i] = {items[i].Top, i};
        sorted = sorted && (i == 0 || items[i - 1].Top <= items[i].Top);
    }
    if (!sorted)
        std::sort(order.begin(), order.end());
    // A table's column headings, as made, to print again above the rest of the table on each page.
    QVector<TItem> headings;
    for (const auto &[top, i] : std::as_const(order))
        if (items[i].Heading)
            headings.append(items[i]);
    // Item tops count from the band's top, so what is already printed on earlier pages has to be
    // taken off them.
    double offset = 0; // band position at the top of the current page
    for (const auto &[top, i] : std::as_const(order)) {
        TItem &it = items[i];
        // Breaks before an item that would pass the bottom, unless it is the first on this page:
        // one taller than the page is placed anyway, or the loop would open pages for ever.
        if (!header && m_y + (it.Bottom - offset) > bottom() + 1e-6 && it.Top > offset + 1e-6) {
            m_y += std::max(0.0, it.Top - offset);
            FinishPage();
            NewPage();
            // The item that did not fit becomes the first on the new page.
            offset = it.Top;
            // A data cell at the top of a new page gets its own table's headings above it, and m_y
            // moves down by their height. The cells of other tables in the band are told apart by
            // the table number.
            if (it.Table >= 0 && !it.Heading) {
                double top = std::numeric_limits<double>::max(), end = 0;
                for (const TItem &h : std::as_const(headings))
                    if (h.Table == it.Table) {
                        top = std::min(top, h.Top);
                        end = std::max(end, h.Bottom);
                    }
                if (end > top) {
                    TPreparedPage &page = m_out.Pages.last();
                    for (const TItem &h : std::as_const(headings))
                        if (h.Table == it.Table) {
                            page.Commands.append(h.Command);
                            page.Commands.last().Rect.translate(m_left, m_y - top);
                        }
                    m_y += end - top;
                }
            }
        }
        // With m_y at 25 and an offset of 250, an item at 255 in the band lands at 30 mm on the
        // page.
        it.Command.Rect.translate(m_left, m_y - offset);
        Emit(it);
    }
    // Only the part on the last page counts: a band of 300 mm broken at 250 moves the position on
    // by 50.
    m_y += height - offset;
}

void TPreparer::AddAccumulated(int aRow)
{
    m_row = aRow;
    for (int i = 0; i < m_aggregates.size(); ++i) {
        const TAggregate &g = m_aggregates[i];
        // Aggregates over another data set are worked out in AggregateValue when they are printed
        // and need no totals here.
        if (g.Over)
            continue;
        // A null value is not counted, as the server's aggregates do.
        const std::optional<double> v = g.Arg < 0 ? 0.0 : Compute(g.Arg, TReportBandKind::Data);
        if (!v)
            continue;
        // The value goes into all three totals, which are reset at different times. Amounts of 10,
        // null and 20 give a sum of 30, a count of 2 and an average of 15.
        m_report[i].Add(*v);
        m_group[i].Add(*v);
        m_pageAcc[i].Add(*v);
    }
}

void TPreparer::EmitMarkedPage(const QString &aTag)
{
    TPreparedPage page;
    // A fixed A4 page, since the template's own page element was not read.
    page.Size = QSizeF(210, 297);
    TReportStyle s;
    s.Font = QFont(QStringLiteral("Carlito"));
    s.Font.setPointSizeF(12);
    m_out.Styles.append(s);
    TReportCommand c;
    c.Kind = TReportCommand::ckMarked;
    c.Band = TReportBandKind::Title;
    c.Rect = QRectF(10, 10, 190, 40);
    c.Text = aTag;
    page.Commands.append(c);
    m_out.Pages.append(page);
}

void TPreparer::Run()
{
    // Comes first, so that the moment shown is when the report was started.
    m_now = QDateTime::currentDateTime();
    ReadTemplate();
    if (!m_unknownRoot.isEmpty()) {
        EmitMarkedPage(m_unknownRoot);
        m_out.Errors = m_errors;
        return;
    }
    // Sized after the template is read, when the number of aggregates is known, and before the
    // first page, whose title may already print one.
    m_report.fill(TAccumulator(), m_aggregates.size());
    m_group.fill(TAccumulator(), m_aggregates.size());
    m_pageAcc.fill(TAccumulator(), m_aggregates.size());
    TDataSet *ds = m_engine.DataSet;
    // Without a data band, with one that is printed once, or with a closed data set there are no
    // rows, and the other bands are still printed.
    const int rows = m_data >= 0 && !m_bands[m_data].Once && ds && ds->Active() ? ds->RecordCount() : 0;
    // The first page's header shows the first record, as the later pages' show the record they start with.
    m_row = rows > 0 ? 0 : -1;
    NewPage();
    const int groups = int(m_groupHeaders.size());
    QStringList current(groups);
    const auto footerOf = [&](int aGroup) {
        // Footers are listed from the innermost group outwards. With two groups and two footers
        // the inner group 1 gets footer 0 and the outer group 0 gets footer 1; a group without a
        // footer gets -1.
        const int f = int(m_groupFooters.size()) - 1 - aGroup;
        return f >= 0 && f < m_groupFooters.size() ? m_groupFooters[f] : -1;
    };
    // Group footers show the sums of their group: the group's rows end before the footer is made.
    const auto closeGroups = [&](int aFrom) {
        // The innermost group closes first, so its footer stands above those of the groups around
        // it. The totals are cleared only after the footers have shown them.
        for (int g = groups - 1; g >= aFrom; --g)
            if (const int f = footerOf(g); f >= 0)
                PlaceBand(m_bands[f]);
        m_group.fill(TAccumulator(), m_aggregates.size());
    };
    if (m_data >= 0 && m_bands[m_data].Once) {
        m_line = 1;
        PlaceBand(m_bands[m_data]);
    }
    for (int r = 0; r < rows; ++r) {
        m_row = r;
        // Equal to the number of groups as long as no value has changed; otherwise the outermost
        // group that did.
        int changed = groups;
        QStringList values(groups);
        for (int g = 0; g < groups; ++g) {
            TObject none;
            values[g] = Evaluate(none, m_bands[m_groupHeaders[g]].Condition, TReportBandKind::GroupHeader);
            // The first row opens every group. After that a change takes the groups inside it
            // along: from country A, city X to country B, city X both are closed and opened again,
            // although the city reads the same.
            if (changed == groups && (r == 0 || values[g] != current[g]))
                changed = g;
        }
        if (changed < groups) {
            if (r > 0) {
                // The footers belong to the group that just ended, so they show its last record
                // and not the one that starts the next.
                m_row = r - 1;
                closeGroups(changed);
                m_row = r;
            }
            for (int g = changed; g < groups; ++g)
                PlaceBand(m_bands[m_groupHeaders[g]]);
            current = values;
        }
        m_line = r + 1;
        if (m_data >= 0)
            PlaceBand(m_bands[m_data]);
        // After the band, so a row that moved to the next page counts there.
        AddAccumulated(r);
    }
    // No later row closes the last groups, so it is done here, at the last record. A report
    // without rows opened none.
    if (rows > 0 && groups > 0) {
        m_row = rows - 1;
        closeGroups(0);
    }
    // The summary and the last page footer read their fields from the last record.
    m_row = rows > 0 ? rows - 1 : -1;
    if (m_summary >= 0)
        PlaceBand(m_bands[m_summary]);
    // The last page must be finished before the numbers and the count are filled in, because its
    // footer may hold both.
    FinishPage();
    MakeNumberTexts();
    // [TotalPages] now has its value.
    const int total = int(m_out.Pages.size());
    for (const TLate &late : std::as_const(m_late)) {
        // Entries left from items that were built for a page they did not stay on have no place to
        // be filled in.
        if (late.Page < 0 || late.Page >= total)
            continue;
        TPreparedPage &page = m_out.Pages[late.Page];
        if (late.Command < 0 || late.Command >= page.Commands.size())
            continue;
        QString text;
        // The other parts were turned into text when the band was built, so page numbers and
        // values are those of their own page.
        for (const TSegment &s : late.Segments)
            text += s.Kind == TSegment::skTotalPages ? QString::number(total) : s.Text;
        page.Commands[late.Command].Text = text;
    }
    m_out.Errors = m_errors;
}

} // namespace

QList<TReportHit> TPreparedReport::Find(const QString &aText, Qt::CaseSensitivity aCase) const
{
    QList<TReportHit> hits;
    // An empty search text would be found in every command.
    if (aText.isEmpty())
        return hits;
    for (int p = 0; p < Pages.size(); ++p)
        for (int c = 0; c < Pages[p].Commands.size(); ++c)
            if (Pages[p].Commands[c].Kind == TReportCommand::ckText &&
                Pages[p].Commands[c].Text.contains(aText, aCase))
                hits.append({p, c});
    return hits;
}

QString TPreparedReport::PlainText() const
{
    QString out;
    for (const TPreparedPage &p : Pages) {
        // Lines, boxes and pictures have no text to give. Each command ends with a line end and
        // each page with a form feed.
        for (const TReportCommand &c : p.Commands)
            if (c.Kind == TReportCommand::ckText || c.Kind == TReportCommand::ckMarked)
                out += c.Text + u'\n';
        out += u'\f';
    }
    return out;
}

TReportTemplate::TReportTemplate() = default;

bool TReportTemplate::Load(const QString &aXml, QString *aError)
{
    // The document model takes time that grows with the square of the nesting; a template nests a
    // few levels, so a deep one is refused by a quick read before it is built.
    constexpr int mostDepth = 64;
    QXmlStreamReader reader(aXml);
    for (int depth = 0; !reader.atEnd();) {
        // A read error also ends this loop. It is not reported here, as the full read below meets
        // it again and gives the line and column.
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::StartElement && ++depth > mostDepth) {
            if (aError)
                *aError = QStringLiteral("The report template nests its elements more than %1 deep (line %2)")
                              .arg(mostDepth)
                              .arg(reader.lineNumber());
            return false;
        }
    }
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(aXml, &message, &line, &column)) {
        if (aError)
            *aError = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    // Set only after both reads went well, so a failed load leaves the earlier template in use.
    m_doc = doc;
    m_xml = aXml;
    return true;
}

bool TReportTemplate::Understood() const
{
    // The name is compared exactly, in lower case. An empty document has no root name and is not
    // understood either.
    return m_doc.documentElement().tagName() == QLatin1String("report");
}

QString TReportTemplate::StartingTemplate(const QString &aTitle, const QStringList &aFieldNames)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement report = doc.createElement(QStringLiteral("report"));
    report.setAttribute(QStringLiteral("name"), aTitle);
    doc.appendChild(report);
    QDomElement page = doc.createElement(QStringLiteral("page"));
    static const char *const pageAttributes[][2] = {{"paper", "A4"}, {"orientation", "portrait"},
                                                    {"left", "10"},  {"top", "10"},
                                                    {"right", "10"}, {"bottom", "10"}};
    for (const auto &a : pageAttributes)
        page.setAttribute(QLatin1String(a[0]), QLatin1String(a[1]));
    report.appendChild(page);
    const auto band = [&](const char *aType, const char *aHeight) {
        QDomElement b = doc.createElement(QStringLiteral("band"));
        b.setAttribute(QStringLiteral("type"), QLatin1String(aType));
        b.setAttribute(QStringLiteral("height"), QLatin1String(aHeight));
        // The element is a handle to the node in the document, so texts added to it after this
        // still end up in the band.
        page.appendChild(b);
        return b;
    };
    const auto text = [&](QDomElement &aBand, double aLeft, double aWidth, const QString &aText, bool aBold,
                          const char *aAlign = "left", double aSize = 10) {
        QDomElement t = doc.createElement(QStringLiteral("text"));
        t.setAttribute(QStringLiteral("left"), aLeft);
        t.setAttribute(QStringLiteral("top"), 0);
        t.setAttribute(QStringLiteral("width"), aWidth);
        // The larger title gets a box of 9 mm, which its band of 12 holds; texts of the usual size
        // get 6.
        t.setAttribute(QStringLiteral("height"), aSize > 10 ? 9 : 6);
        t.setAttribute(QStringLiteral("size"), aSize);
        if (aBold)
            t.setAttribute(QStringLiteral("bold"), 1);
        t.setAttribute(QStringLiteral("align"), QLatin1String(aAlign));
        // Goes in as a text node, so signs such as "&" in a title or name are escaped when the
        // document is written.
        t.appendChild(doc.createTextNode(aText));
        aBand.appendChild(t);
    };
    QDomElement title = band("title", "12");
    text(title, 0, 190, aTitle, true, "center", 14);
    QDomElement header = band("pageheader", "7");
    QDomElement data = band("data", "6");
    // At least 1, to avoid dividing by zero without fields. The width of 190 is that of A4 less
    // its two margins: four fields get 47.5 mm each.
    const int n = std::max(1, int(aFieldNames.size()));
    const double width = 190.0 / n;
    for (int i = 0; i < aFieldNames.size(); ++i) {
        text(header, i * width, width, aFieldNames[i], true);
        QString name = aFieldNames[i];
        // The name is put between double quotes in the bracket below, and a quote inside it would
        // end it early.
        name.replace(u'"', QString());
        text(data, i * width, width, QStringLiteral("[frDB.\"%1\"]").arg(name), false);
    }
    QDomElement footer = band("pagefooter", "7");
    text(footer, 0, 95, QStringLiteral("[Date]"), false);
    // The page count makes this a late text, so a report from this template announces no page
    // before it is finished.
    text(footer, 95, 95, QStringLiteral("Page [Page] of [TotalPages]"), false, "right");
    return doc.toString(2);
}

TReportEngine::TReportEngine()
{
    SubstituteFonts();
}

TDataSet *TReportEngine::DataSetByName(const QString &aName) const
{
    // An empty name means the report's own data set, so brackets and tables need not know its
    // name. It may be null when none has been set.
    if (aName.isEmpty() || aName.compare(DataSetName, Qt::CaseInsensitive) == 0)
        return DataSet;
    // Case does not matter, and of two sets with the same name the first one counts.
    for (const auto &named : DataSets)
        if (named.first.compare(aName, Qt::CaseInsensitive) == 0)
            return named.second;
    return nullptr;
}

TReportEngine::~TReportEngine() = default;

void TReportEngine::SubstituteFonts()
{
    // A substitution holds for the whole process, so the static makes sure it is added once,
    // however many engines are made.
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
        return true;
    }();
    (void)done;
}

const TPreparedReport &TReportEngine::Prepare()
{
    // Emptied first, so a second call does not add its pages to those of the first. The reference
    // returned is to this member: the next Prepare or ClearPrepared changes what it shows.
    m_prepared = TPreparedReport();
    TPreparer(*this, m_prepared).Run();
    m_isPrepared = true;
    return m_prepared;
}

void TReportEngine::ClearPrepared()
{
    // Gives back the pages, pictures and texts. The template and the data sets stay, so Prepare
    // can be called again.
    m_prepared = TPreparedReport();
    m_isPrepared = false;
}
