#include "views/uReportEngine.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/FormatFloat.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPageSize>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace {

// Texts are measured on a device of this resolution; the PDF writer draws at the same one.
constexpr int MeasureDpi = 720;
constexpr double MmPerPixel = 25.4 / MeasureDpi;
constexpr double TextPadding = 0.5; // mm left and right of a text inside its box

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

enum class TAgg : quint8 { None, Sum, Count, Avg, Min, Max };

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
        skAggregate
    };
    TKind Kind = skLiteral;
    TAgg Agg = TAgg::None;
    int Field = -1; // index into the engine's field table
    QString Text;
};

struct TObject
{
    enum TKind : quint8 { okText, okLine, okBox, okPicture, okCross, okMarked };
    TKind Kind = okText;
    QRectF Rect;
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

struct TBand
{
    TReportBandKind Kind = TReportBandKind::Data;
    double Height = 0;
    QVector<TObject> Objects;
    QVector<TSegment> Condition; // group headers
    bool Once = false;           // a data band without data
};

struct TFieldRef
{
    int Index = -1; // in the dataset's row values
    TFieldType Type = ftUnknown;
};

struct TAccumulator
{
    double Sum = 0, Min = 0, Max = 0;
    int Count = 0;
    void Add(double aValue)
    {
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
    return ok && std::isfinite(v) ? v : aDefault;
}

bool Flag(const QDomElement &aE, const QString &aName, bool aDefault = false)
{
    const QString v = aE.attribute(aName).trimmed().toLower();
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
    return QRectF(Number(aE, QStringLiteral("left"), aDefault.left()),
                  Number(aE, QStringLiteral("top"), aDefault.top()),
                  Number(aE, QStringLiteral("width"), aDefault.width()),
                  Number(aE, QStringLiteral("height"), aDefault.height()));
}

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

// Lays out one template against one dataset.
class TPreparer
{
  public:
    TPreparer(const TReportEngine &aEngine, TPreparedReport &aOut) : m_engine(aEngine), m_out(aOut) {}
    void Run();

  private:
    void ReadTemplate();
    void ReadBand(const QDomElement &aBand, TReportBandKind aKind);
    TObject ReadObject(const QDomElement &aE, double aBandHeight);
    int AddStyle(const QDomElement &aE);
    QVector<TSegment> Parse(const QString &aText, bool *aLate = nullptr);
    bool ParseExpression(const QString &aInner, TSegment &aSeg);
    int FieldRef(const QString &aName);

    QString Evaluate(const TObject &aObject, const QVector<TSegment> &aSegments, TReportBandKind aBand,
                     bool *aIsNumber = nullptr, double *aNumber = nullptr) const;
    QString Value(const TSegment &aSeg, const QString &aFormat, TReportBandKind aBand, bool *aIsNumber,
                  double *aNumber) const;
    const TAccumulator &Scope(TReportBandKind aBand) const;

    void NewPage();
    void FinishPage();
    void PlaceBand(const TBand &aBand);
    void EmitMarkedPage(const QString &aTag);

    struct TItem
    {
        TReportCommand Command;
        double Top = 0, Bottom = 0; // within the band
        int Late = -1;              // into m_late
    };
    void BuildItems(const TBand &aBand, QVector<TItem> &aItems, double &aHeight);
    // Item lists kept between bands (a band placed while another is, a page header, takes the next).
    std::deque<QVector<TItem>> m_itemPool; // a deque: the lists in use stay where they are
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
            QVector<TItem> &items = aP.m_itemPool[aP.m_itemDepth++];
            items.clear();
            return items;
        }
    };
    void AddAccumulated(int aRow);

    const TReportEngine &m_engine;
    TPreparedReport &m_out;

    QSizeF m_page{210, 297};
    double m_left = 10, m_top = 10, m_right = 10, m_bottom = 10;
    QVector<TBand> m_bands;
    QVector<int> m_groupHeaders, m_groupFooters;
    int m_title = -1, m_pageHeader = -1, m_data = -1, m_summary = -1, m_pageFooter = -1;
    QVector<int> m_unknownBands;
    QString m_unknownRoot;

    QVector<TFieldRef> m_fields;
    QHash<QString, int> m_fieldByName;
    QVector<QString> m_fieldNames;

    // Running state.
    int m_row = -1;
    int m_line = 0;
    QDateTime m_now;
    double m_y = 0;
    bool m_pageOpen = false;
    QVector<TAccumulator> m_report, m_group, m_pageAcc; // per field
    TAccumulator m_reportRows, m_groupRows, m_pageRows;
    int m_aggField = -1; // the field of the accumulator Scope() answers for
    struct TLate
    {
        int Page, Command;
        QVector<TSegment> Segments;
    };
    QVector<TLate> m_late;
};

int TPreparer::FieldRef(const QString &aName)
{
    const QString key = aName.toLower();
    if (auto it = m_fieldByName.constFind(key); it != m_fieldByName.cend())
        return it.value();
    TFieldRef ref;
    if (m_engine.DataSet && m_engine.DataSet->Active())
        if (TField *f = m_engine.DataSet->FindField(aName); f && f->FieldKind() == fkData) {
            ref.Index = f->Index();
            ref.Type = f->DataType();
        }
    if (ref.Index < 0)
        return -1;
    m_fields.append(ref);
    m_fieldNames.append(aName);
    const int index = int(m_fields.size()) - 1;
    m_fieldByName.insert(key, index);
    return index;
}

bool TPreparer::ParseExpression(const QString &aInner, TSegment &aSeg)
{
    const QString e = aInner.trimmed();
    const QString lower = e.toLower();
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
    if (auto it = words.constFind(lower); it != words.cend()) {
        aSeg.Kind = it.value();
        return true;
    }
    static const QRegularExpression agg(QStringLiteral("^(sum|count|avg|min|max)\\s*\\((.*)\\)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = agg.match(e); m.hasMatch()) {
        static const QHash<QString, TAgg> aggs = {{QStringLiteral("sum"), TAgg::Sum},
                                                  {QStringLiteral("count"), TAgg::Count},
                                                  {QStringLiteral("avg"), TAgg::Avg},
                                                  {QStringLiteral("min"), TAgg::Min},
                                                  {QStringLiteral("max"), TAgg::Max}};
        aSeg.Kind = TSegment::skAggregate;
        aSeg.Agg = aggs.value(m.captured(1).toLower());
        const QString arg = m.captured(2).trimmed();
        if (arg.isEmpty() || arg.startsWith(m_engine.DataSetName, Qt::CaseInsensitive) == false) {
            // COUNT() or COUNT(<band>) counts rows.
            return aSeg.Agg == TAgg::Count;
        }
        TSegment inner;
        if (!ParseExpression(arg, inner) || inner.Kind != TSegment::skField)
            return false;
        aSeg.Field = inner.Field;
        return true;
    }
    static const QRegularExpression field(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*(?:\"([^\"]*)\"|([A-Za-z_][A-Za-z0-9_]*))$"));
    if (const QRegularExpressionMatch m = field.match(e); m.hasMatch()) {
        if (m.captured(1).compare(m_engine.DataSetName, Qt::CaseInsensitive) != 0)
            return false;
        const int ref = FieldRef(m.captured(2).isNull() ? m.captured(3) : m.captured(2));
        if (ref < 0)
            return false;
        aSeg.Kind = TSegment::skField;
        aSeg.Field = ref;
        return true;
    }
    return false;
}

QVector<TSegment> TPreparer::Parse(const QString &aText, bool *aLate)
{
    QVector<TSegment> out;
    QString literal;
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
        bool quoted = false;
        for (; j < aText.size(); ++j) {
            if (aText[j] == u'"')
                quoted = !quoted;
            else if (aText[j] == u']' && !quoted)
                break;
        }
        if (j >= aText.size()) {
            literal += aText.mid(i);
            break;
        }
        TSegment s;
        if (ParseExpression(aText.mid(i + 1, j - i - 1), s)) {
            flush();
            if (s.Kind == TSegment::skTotalPages && aLate)
                *aLate = true;
            out.append(s);
        } else {
            literal += aText.mid(i, j - i + 1); // shown as written
        }
        i = j;
    }
    flush();
    return out;
}

int TPreparer::AddStyle(const QDomElement &aE)
{
    TReportStyle s;
    QString family = aE.attribute(QStringLiteral("font"), QStringLiteral("Carlito"));
    s.Font = QFont(family);
    s.Font.setPointSizeF(std::clamp(Number(aE, QStringLiteral("size"), 10), 1.0, 400.0));
    s.Font.setBold(Flag(aE, QStringLiteral("bold")));
    s.Font.setItalic(Flag(aE, QStringLiteral("italic")));
    s.Font.setUnderline(Flag(aE, QStringLiteral("underline")));
    // Ligatures would reach the PDF as glyphs without their letters ("Fifty" read back as "Fi y");
    // scripts that need shaping keep it.
    s.Font.setStyleStrategy(QFont::PreferNoShaping);
    s.Color = Colour(aE, QStringLiteral("color"), Qt::black);
    s.Fill = Colour(aE, QStringLiteral("fill"));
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
    m_out.Styles.append(s);
    return int(m_out.Styles.size()) - 1;
}

TObject TPreparer::ReadObject(const QDomElement &aE, double aBandHeight)
{
    TObject o;
    const QString tag = aE.tagName().toLower();
    const double contentWidth = m_page.width() - m_left - m_right;
    o.Rect = Box(aE, QRectF(0, 0, contentWidth, aBandHeight));
    o.Style = AddStyle(aE);
    if (tag == QLatin1String("text")) {
        o.Kind = TObject::okText;
        o.Format = aE.attribute(QStringLiteral("format"));
        o.Stretch = Flag(aE, QStringLiteral("stretch"));
        o.Segments = Parse(aE.text(), &o.Late);
    } else if (tag == QLatin1String("line")) {
        o.Kind = TObject::okLine;
        o.Rect = Box(aE, QRectF(0, 0, contentWidth, 0));
    } else if (tag == QLatin1String("box")) {
        o.Kind = TObject::okBox;
    } else if (tag == QLatin1String("picture")) {
        o.Kind = TObject::okPicture;
        if (aE.hasAttribute(QStringLiteral("field"))) {
            TSegment s;
            if (ParseExpression(aE.attribute(QStringLiteral("field")), s) && s.Kind == TSegment::skField)
                o.Field = s.Field;
        } else if (aE.hasAttribute(QStringLiteral("data"))) {
            QImage image;
            if (image.loadFromData(QByteArray::fromBase64(aE.attribute(QStringLiteral("data")).toLatin1()))) {
                m_out.Pictures.append(image);
                o.Picture = int(m_out.Pictures.size()) - 1;
            }
        }
    } else if (tag == QLatin1String("crosstab")) {
        o.Kind = TObject::okCross;
        o.DataSet = aE.attribute(QStringLiteral("dataset")).trimmed();
    } else {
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
    b.Once = aKind == TReportBandKind::Data && Flag(aBand, QStringLiteral("rows"));
    if (aKind == TReportBandKind::GroupHeader)
        b.Condition = Parse(aBand.attribute(QStringLiteral("condition")));
    for (QDomElement e = aBand.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        b.Objects.append(ReadObject(e, b.Height));
    m_bands.append(b);
}

void TPreparer::ReadTemplate()
{
    const QDomElement root = m_engine.Template.Document().documentElement();
    if (!m_engine.Template.Understood()) {
        m_unknownRoot = root.isNull() ? QStringLiteral("(empty)") : root.tagName();
        return;
    }
    m_out.Title = root.attribute(QStringLiteral("name"));
    const QDomElement page = root.firstChildElement(QStringLiteral("page"));
    const QString paper = page.attribute(QStringLiteral("paper"), QStringLiteral("A4")).toUpper();
    QSizeF size = paper == QLatin1String("A3")       ? QSizeF(297, 420)
                  : paper == QLatin1String("A5")     ? QSizeF(148, 210)
                  : paper == QLatin1String("LETTER") ? QSizeF(215.9, 279.4)
                                                     : QSizeF(210, 297);
    size = QSizeF(std::clamp(Number(page, QStringLiteral("width"), size.width()), 20.0, 2000.0),
                  std::clamp(Number(page, QStringLiteral("height"), size.height()), 20.0, 2000.0));
    if (page.attribute(QStringLiteral("orientation")).toLower() == QLatin1String("landscape") &&
        size.width() < size.height())
        size.transpose();
    m_page = size;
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
            m_unknownBands.append(int(m_bands.size()) - 1);
            continue;
        }
        ReadBand(e, kind.value());
        const int at = int(m_bands.size()) - 1;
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

const TAccumulator &TPreparer::Scope(TReportBandKind aBand) const
{
    const bool rows = m_aggField < 0;
    switch (aBand) {
    case TReportBandKind::GroupFooter:
    case TReportBandKind::GroupHeader:
        return rows ? m_groupRows : m_group[m_aggField];
    case TReportBandKind::PageFooter:
        return rows ? m_pageRows : m_pageAcc[m_aggField];
    default:
        return rows ? m_reportRows : m_report[m_aggField];
    }
}

QString FormatNumber(double aValue, const QString &aFormat)
{
    if (!aFormat.isEmpty())
        return FormatFloat(aFormat, aValue);
    return QString::number(aValue, 'g', 15);
}

QString TPreparer::Value(const TSegment &aSeg, const QString &aFormat, TReportBandKind aBand, bool *aIsNumber,
                         double *aNumber) const
{
    const auto number = [&](double v) {
        if (aIsNumber)
            *aIsNumber = true;
        if (aNumber)
            *aNumber = v;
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
    case TSegment::skAggregate: {
        auto *self = const_cast<TPreparer *>(this);
        self->m_aggField = aSeg.Field;
        const TAccumulator &a = Scope(aBand);
        self->m_aggField = -1;
        switch (aSeg.Agg) {
        case TAgg::Sum:
            return number(a.Sum);
        case TAgg::Count:
            return number(a.Count);
        case TAgg::Avg:
            return number(a.Count ? a.Sum / a.Count : 0);
        case TAgg::Min:
            return number(a.Min);
        case TAgg::Max:
            return number(a.Max);
        case TAgg::None:
            break;
        }
        return QString();
    }
    case TSegment::skField: {
        if (m_row < 0 || !m_engine.DataSet)
            return QString();
        const TFieldRef &f = m_fields[aSeg.Field];
        const QVector<QVariant> &values = m_engine.DataSet->RowValues(m_row);
        static const QVariant none;
        const QVariant &v = f.Index < values.size() ? values[f.Index] : none;
        if (v.isNull())
            return QString();
        switch (f.Type) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftAutoInc:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            if (aFormat.isEmpty()) {
                if (aIsNumber)
                    *aIsNumber = true;
                if (aNumber)
                    *aNumber = v.toDouble();
                return VariantToFieldText(v, f.Type);
            }
            return number(v.toDouble());
        case ftDate:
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
                            bool *aIsNumber, double *aNumber) const
{
    if (aSegments.size() == 1)
        return Value(aSegments[0], aObject.Format, aBand, aIsNumber, aNumber);
    QString out;
    for (const TSegment &s : aSegments)
        out += Value(s, aObject.Format, aBand, nullptr, nullptr);
    return out;
}

void TPreparer::BuildItems(const TBand &aBand, QVector<TItem> &aItems, double &aHeight)
{
    aHeight = aBand.Height;
    for (const TObject &o : aBand.Objects) {
        TItem item;
        TReportCommand &c = item.Command;
        c.Band = aBand.Kind;
        c.Style = o.Style;
        c.Rect = o.Rect;
        switch (o.Kind) {
        case TObject::okText: {
            c.Kind = TReportCommand::ckText;
            c.Text = Evaluate(o, o.Segments, aBand.Kind, &c.IsNumber, &c.Number);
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
                m_late.append(TLate{-1, 0, parts});
                item.Late = int(m_late.size()) - 1;
            }
            if (o.Stretch && !c.Text.isEmpty()) {
                // Each line its own command, so the layout is the same on every device and a
                // long text can run on over pages.
                const TReportStyle &st = m_out.Styles[o.Style];
                QTextLayout layout(c.Text, st.Font, &MeasureDevice());
                QTextOption option(st.Align & Qt::AlignHorizontal_Mask);
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                const double width = std::max(1.0, o.Rect.width() - 2 * TextPadding) / MmPerPixel;
                layout.beginLayout();
                double y = 0;
                QVector<TItem> lines;
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(width);
                    line.setPosition(QPointF(0, y));
                    y += line.height();
                    TItem l;
                    l.Command.Band = c.Band;
                    l.Command.Style = c.Style;
                    l.Late = item.Late;
                    l.Command.IsNumber = false;
                    l.Command.Text = c.Text.mid(line.textStart(), line.textLength());
                    while (l.Command.Text.endsWith(u'\n') || l.Command.Text.endsWith(u'\r'))
                        l.Command.Text.chop(1);
                    const double top = o.Rect.top() + line.y() * MmPerPixel;
                    l.Command.Rect = QRectF(o.Rect.left(), top, o.Rect.width(), line.height() * MmPerPixel);
                    l.Top = top;
                    l.Bottom = l.Command.Rect.bottom();
                    lines.append(std::move(l));
                }
                layout.endLayout();
                if (lines.size() > 1 || (!lines.isEmpty() && lines[0].Bottom > o.Rect.bottom())) {
                    for (TItem &l : lines) {
                        // A frame or fill drawn per line would stripe; they belong to the whole box.
                        aHeight = std::max(aHeight, l.Bottom);
                        aItems.append(std::move(l));
                    }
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
            if (o.Field >= 0 && m_row >= 0 && m_engine.DataSet) {
                const QVector<QVariant> &values = m_engine.DataSet->RowValues(m_row);
                const int index = m_fields[o.Field].Index;
                QImage image;
                if (index < values.size() && image.loadFromData(values[index].toByteArray())) {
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
            const double rowHeight = QFontMetricsF(header.Font, &MeasureDevice()).height() * MmPerPixel + 1.0;
            const double colWidth = o.Rect.width() / double(fields.size());
            double y = o.Rect.top();
            const auto cell = [&](int aCol, const QString &aText, int aStyle) {
                TItem it;
                it.Command.Kind = TReportCommand::ckText;
                it.Command.Band = aBand.Kind;
                it.Command.Style = aStyle;
                it.Command.Text = aText;
                it.Command.Rect = QRectF(o.Rect.left() + aCol * colWidth, y, colWidth, rowHeight);
                it.Top = y;
                it.Bottom = y + rowHeight;
                aItems.append(std::move(it));
            };
            for (int i = 0; i < fields.size(); ++i)
                cell(i, fields[i]->DisplayLabel(), headerStyle);
            y += rowHeight;
            const int rows = ds->RecordCount();
            for (int r = 0; r < rows; ++r) {
                const QVector<QVariant> &values = ds->RowValues(r);
                for (int i = 0; i < fields.size(); ++i) {
                    const int index = fields[i]->Index();
                    cell(i,
                         index < values.size() ? VariantToFieldText(values[index], fields[i]->DataType())
                                               : QString(),
                         o.Style);
                }
                y += rowHeight;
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
        item.Bottom = std::max(c.Rect.bottom(), c.Rect.top());
        aItems.append(std::move(item));
    }
}

void TPreparer::NewPage()
{
    TPreparedPage page;
    page.Size = m_page;
    // Pages of one report hold about as many commands as the one before.
    if (!m_out.Pages.isEmpty())
        page.Commands.reserve(m_out.Pages.last().Commands.size() + 16);
    m_out.Pages.append(std::move(page));
    m_pageOpen = true;
    m_y = m_top;
    m_pageRows = TAccumulator();
    m_pageAcc.fill(TAccumulator(), m_fields.size());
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
    if (!m_pageOpen)
        return;
    m_pageOpen = false;
    if (m_pageFooter < 0)
        return;
    const TBand &footer = m_bands[m_pageFooter];
    TItemsLease lease(*this);
    QVector<TItem> &items = lease.Items;
    double height = 0;
    BuildItems(footer, items, height);
    const double top = m_page.height() - m_bottom - footer.Height;
    TPreparedPage &page = m_out.Pages.last();
    for (TItem &it : items) {
        it.Command.Rect.translate(m_left, top);
        if (it.Late >= 0) {
            m_late[it.Late].Page = int(m_out.Pages.size()) - 1;
            m_late[it.Late].Command = int(page.Commands.size());
        }
        page.Commands.append(std::move(it.Command));
    }
}

void TPreparer::PlaceBand(const TBand &aBand)
{
    if (!m_pageOpen)
        NewPage();
    const double footer = m_pageFooter >= 0 ? m_bands[m_pageFooter].Height : 0;
    const auto bottom = [&] { return m_page.height() - m_bottom - footer; };
    TItemsLease lease(*this);
    QVector<TItem> &items = lease.Items;
    double height = 0;
    BuildItems(aBand, items, height);
    const bool header = aBand.Kind == TReportBandKind::PageHeader || aBand.Kind == TReportBandKind::Title;
    const double fresh = bottom() - m_top;
    if (!header && m_y + height > bottom() + 1e-6 && height <= fresh) {
        // The band moves whole to the next page; its texts were made for this one.
        FinishPage();
        NewPage();
        items.clear();
        BuildItems(aBand, items, height);
    }
    const auto byTop = [](const TItem &a, const TItem &b) { return a.Top < b.Top; };
    if (!std::is_sorted(items.cbegin(), items.cend(), byTop))
        std::stable_sort(items.begin(), items.end(), byTop);
    double offset = 0; // band position at the top of the current page
    for (TItem &it : items) {
        if (!header && m_y + (it.Bottom - offset) > bottom() + 1e-6 && it.Top > offset + 1e-6) {
            m_y += std::max(0.0, it.Top - offset);
            FinishPage();
            NewPage();
            offset = it.Top;
        }
        it.Command.Rect.translate(m_left, m_y - offset);
        TPreparedPage &page = m_out.Pages.last();
        if (it.Late >= 0) {
            m_late[it.Late].Page = int(m_out.Pages.size()) - 1;
            m_late[it.Late].Command = int(page.Commands.size());
        }
        page.Commands.append(std::move(it.Command));
    }
    m_y += height - offset;
}

void TPreparer::AddAccumulated(int aRow)
{
    const QVector<QVariant> &values = m_engine.DataSet->RowValues(aRow);
    for (int i = 0; i < m_fields.size(); ++i) {
        static const QVariant none;
        const QVariant &v = m_fields[i].Index < values.size() ? values[m_fields[i].Index] : none;
        if (v.isNull())
            continue;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            continue;
        m_report[i].Add(d);
        m_group[i].Add(d);
        m_pageAcc[i].Add(d);
    }
    m_reportRows.Add(0);
    m_groupRows.Add(0);
    m_pageRows.Add(0);
}

void TPreparer::EmitMarkedPage(const QString &aTag)
{
    TPreparedPage page;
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
    m_now = QDateTime::currentDateTime();
    ReadTemplate();
    if (!m_unknownRoot.isEmpty()) {
        EmitMarkedPage(m_unknownRoot);
        return;
    }
    m_report.fill(TAccumulator(), m_fields.size());
    m_group.fill(TAccumulator(), m_fields.size());
    m_pageAcc.fill(TAccumulator(), m_fields.size());
    NewPage();
    TDataSet *ds = m_engine.DataSet;
    const int rows = m_data >= 0 && !m_bands[m_data].Once && ds && ds->Active() ? ds->RecordCount() : 0;
    const int groups = int(m_groupHeaders.size());
    QStringList current(groups);
    const auto footerOf = [&](int aGroup) {
        const int f = int(m_groupFooters.size()) - 1 - aGroup;
        return f >= 0 && f < m_groupFooters.size() ? m_groupFooters[f] : -1;
    };
    // Group footers show the sums of their group: the group's rows end before the footer is made.
    const auto closeGroups = [&](int aFrom) {
        for (int g = groups - 1; g >= aFrom; --g)
            if (const int f = footerOf(g); f >= 0)
                PlaceBand(m_bands[f]);
        m_group.fill(TAccumulator(), m_fields.size());
        m_groupRows = TAccumulator();
    };
    if (m_data >= 0 && m_bands[m_data].Once) {
        m_line = 1;
        PlaceBand(m_bands[m_data]);
    }
    for (int r = 0; r < rows; ++r) {
        m_row = r;
        int changed = groups;
        QStringList values(groups);
        for (int g = 0; g < groups; ++g) {
            TObject none;
            values[g] = Evaluate(none, m_bands[m_groupHeaders[g]].Condition, TReportBandKind::GroupHeader);
            if (changed == groups && (r == 0 || values[g] != current[g]))
                changed = g;
        }
        if (changed < groups) {
            if (r > 0) {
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
    if (rows > 0 && groups > 0) {
        m_row = rows - 1;
        closeGroups(0);
    }
    m_row = rows > 0 ? rows - 1 : -1;
    if (m_summary >= 0)
        PlaceBand(m_bands[m_summary]);
    FinishPage();
    // [TotalPages] now has its value.
    const int total = int(m_out.Pages.size());
    for (const TLate &late : std::as_const(m_late)) {
        if (late.Page < 0 || late.Page >= total)
            continue;
        TPreparedPage &page = m_out.Pages[late.Page];
        if (late.Command < 0 || late.Command >= page.Commands.size())
            continue;
        QString text;
        for (const TSegment &s : late.Segments)
            text += s.Kind == TSegment::skTotalPages ? QString::number(total) : s.Text;
        page.Commands[late.Command].Text = text;
    }
}

} // namespace

QList<TReportHit> TPreparedReport::Find(const QString &aText, Qt::CaseSensitivity aCase) const
{
    QList<TReportHit> hits;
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
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(aXml, &message, &line, &column)) {
        if (aError)
            *aError = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    m_doc = doc;
    m_xml = aXml;
    return true;
}

bool TReportTemplate::Understood() const
{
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
        page.appendChild(b);
        return b;
    };
    const auto text = [&](QDomElement &aBand, double aLeft, double aWidth, const QString &aText, bool aBold,
                          const char *aAlign = "left", double aSize = 10) {
        QDomElement t = doc.createElement(QStringLiteral("text"));
        t.setAttribute(QStringLiteral("left"), aLeft);
        t.setAttribute(QStringLiteral("top"), 0);
        t.setAttribute(QStringLiteral("width"), aWidth);
        t.setAttribute(QStringLiteral("height"), aSize > 10 ? 9 : 6);
        t.setAttribute(QStringLiteral("size"), aSize);
        if (aBold)
            t.setAttribute(QStringLiteral("bold"), 1);
        t.setAttribute(QStringLiteral("align"), QLatin1String(aAlign));
        t.appendChild(doc.createTextNode(aText));
        aBand.appendChild(t);
    };
    QDomElement title = band("title", "12");
    text(title, 0, 190, aTitle, true, "center", 14);
    QDomElement header = band("pageheader", "7");
    QDomElement data = band("data", "6");
    const int n = std::max(1, int(aFieldNames.size()));
    const double width = 190.0 / n;
    for (int i = 0; i < aFieldNames.size(); ++i) {
        text(header, i * width, width, aFieldNames[i], true);
        QString name = aFieldNames[i];
        name.replace(u'"', QString());
        text(data, i * width, width, QStringLiteral("[frDB.\"%1\"]").arg(name), false);
    }
    QDomElement footer = band("pagefooter", "7");
    text(footer, 0, 95, QStringLiteral("[Date]"), false);
    text(footer, 95, 95, QStringLiteral("Page [Page] of [TotalPages]"), false, "right");
    return doc.toString(2);
}

TReportEngine::TReportEngine()
{
    SubstituteFonts();
}

TDataSet *TReportEngine::DataSetByName(const QString &aName) const
{
    if (aName.isEmpty() || aName.compare(DataSetName, Qt::CaseInsensitive) == 0)
        return DataSet;
    for (const auto &named : DataSets)
        if (named.first.compare(aName, Qt::CaseInsensitive) == 0)
            return named.second;
    return nullptr;
}

TReportEngine::~TReportEngine() = default;

void TReportEngine::SubstituteFonts()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
        return true;
    }();
    (void)done;
}

const TPreparedReport &TReportEngine::Prepare()
{
    m_prepared = TPreparedReport();
    TPreparer(*this, m_prepared).Run();
    m_isPrepared = true;
    return m_prepared;
}

void TReportEngine::ClearPrepared()
{
    m_prepared = TPreparedReport();
    m_isPrepared = false;
}
