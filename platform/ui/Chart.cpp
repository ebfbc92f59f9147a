/*
 * Shows Qt Charts series in a view with title, footer, axes and a shaded look, and adds a pie
 * series that makes its slices anew from a value list of its own. The view keeps the axis and
 * shading switches and applies them to a series when AddSeries takes it in, so switches and series
 * may come in either order. Shading replaces an item's brush with a gradient and stores the flat
 * colour on the item, so it can be undone. The footer is a plain text item inside the chart,
 * placed by hand whenever the plot area, the view's size or its text changes.
 */
#include "platform/ui/Chart.h"

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLinearGradient>
#include <QPainter>
#include <QPieSlice>
#include <QRadialGradient>
#include <QXYSeries>

#include <cmath>

namespace {

// Name of the dynamic property in which Shade keeps an item's flat colour; being set also marks
// the item as shaded.
const char *const BaseColour = "halden.baseColour";

// Object mode makes the coordinates fractions of the painted shape, so one brush suits slices and
// bars of different sizes. Pies get a highlight up and left of the centre, bars one a little left
// of the middle.
QBrush ShadedBrush(const QColor &colour, bool radial)
{
    if (radial) {
        QRadialGradient gradient(0.35, 0.35, 0.9);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, colour.lighter(150));
        gradient.setColorAt(1, colour.darker(130));
        return QBrush(gradient);
    }
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, colour.darker(125));
    gradient.setColorAt(0.45, colour.lighter(140));
    gradient.setColorAt(1, colour.darker(140));
    return QBrush(gradient);
}

// Remembers an item's flat colour the first time it is shaded, and gives it back when the shading goes.
template <class T> void Shade(T *item, bool shaded, bool radial)
{
    QVariant base = item->property(BaseColour);
    if (shaded) {
        // When already shaded, the brush is a gradient and no longer tells the flat colour, so the
        // stored one is used again.
        if (!base.isValid()) {
            base = item->brush().color();
            item->setProperty(BaseColour, base);
        }
        item->setBrush(ShadedBrush(base.value<QColor>(), radial));
    } else if (base.isValid()) {
        item->setBrush(base.value<QColor>());
        // An invalid value removes the property, so the next shading picks up whatever colour the
        // item has by then.
        item->setProperty(BaseColour, QVariant());
    }
}

QColor SliceColour(int index)
{
    static const QRgb colours[] = {0x209fdf, 0x99ca53, 0xf6a625, 0x6d5fd5, 0xbf593e,
                                   0x38ad6b, 0x3c84a7, 0xeb8817, 0x7b7f8c, 0xbf5d87};
    // Colours repeat after ten: slice 10 looks like slice 0.
    return QColor(colours[index % 10]);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TPieSeries::TPieSeries(QObject *parent) : QPieSeries(parent) {}

void TPieSeries::AddValue(const QString &aLabel, double aValue)
{
    FValues.append({aLabel, aValue});
    Rebuild();
}

void TPieSeries::ClearValues()
{
    FValues.clear();
    Rebuild();
}

void TPieSeries::SetOtherLimit(double aPercent)
{
    // A negative limit becomes 0, which turns merging off.
    FOtherLimit = qMax(0.0, aPercent);
    Rebuild();
}

void TPieSeries::Rotate(double aDegrees)
{
    // Keeps the start angle within one turn while the end stays a full circle ahead: from 350,
    // turning by 20 gives a start of 10 and an end of 370.
    const double start = std::fmod(pieStartAngle() + aDegrees, 360.0);
    setPieStartAngle(start);
    setPieEndAngle(start + 360.0);
}

void TPieSeries::SetMarksVisible(bool aVisible)
{
    // Kept as a flag too, because Rebuild makes new slices that must get their labels again.
    FMarksVisible = aVisible;
    setLabelsVisible(aVisible);
}

void TPieSeries::SetShaded(bool aShaded)
{
    FShaded = aShaded;
    for (QPieSlice *slice : slices())
        Shade(slice, aShaded, true);
}

// Drops the slices and makes them from FValues, so a pointer to an old slice is invalid after any
// change of values or limit.
void TPieSeries::Rebuild()
{
    clear();
    double total = 0;
    for (const TValue &v : std::as_const(FValues))
        total += qAbs(v.Value);
    double other = 0;
    bool merged = false;
    for (const TValue &v : std::as_const(FValues)) {
        // Shares are taken of the sum of absolute values, and a zero sum is never divided by. With
        // 50, 45, 3, 2 and a limit of 5, the last two fall below 5 percent and become one slice of
        // 5.
        if (FOtherLimit > 0 && total > 0 && qAbs(v.Value) * 100.0 / total < FOtherLimit) {
            other += v.Value;
            merged = true;
        } else {
            append(v.Label, v.Value);
        }
    }
    if (merged)
        append(OtherCaption(), other);
    // Slices made after the series joined its chart get no colours from the chart's theme.
    const QList<QPieSlice *> made = slices();
    for (int i = 0; i < made.size(); ++i) {
        // The merged slice was appended last, so its position identifies it.
        const bool isOther = merged && i == made.size() - 1;
        made[i]->setBrush(isOther ? QColor(0xa0, 0xa0, 0xa0) : SliceColour(i));
        made[i]->setBorderColor(Qt::white);
    }
    setLabelsVisible(FMarksVisible);
    // Must follow the loop above: Shade takes the brush it finds as the flat colour to remember.
    if (FShaded)
        SetShaded(true);
}

// ---------------------------------------------------------------------------------------------

TChart::TChart(QWidget *parent) : QChartView(new QChart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    QFont titleFont = chart()->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    chart()->setTitleFont(titleFont);
    // As a child of the chart the item is deleted with it and is positioned in the chart's
    // coordinates.
    FFooterItem = new QGraphicsSimpleTextItem(chart());
    FFooterItem->setVisible(false);
    connect(chart(), &QChart::plotAreaChanged, this, [this] { PlaceFooter(); });
}

TChart::~TChart() = default;

// The chart takes ownership of the series. The first series that is not a pie gets default axes,
// and later ones share them; pies need none.
void TChart::AddSeries(QAbstractSeries *aSeries)
{
    chart()->addSeries(aSeries);
    if (!qobject_cast<QPieSeries *>(aSeries)) {
        if (chart()->axes().isEmpty())
            chart()->createDefaultAxes();
        else
            for (QAbstractAxis *axis : chart()->axes())
                aSeries->attachAxis(axis);
        for (QAbstractAxis *axis : chart()->axes())
            axis->setVisible(FAxisVisible);
    }
    // Comes after the series has joined the chart, whose theme may colour it on joining; shading
    // has to start from those colours.
    ApplyShading(aSeries);
}

void TChart::RemoveAllSeries()
{
    chart()->removeAllSeries();
    // Axes stay behind when their series go. Left there, they would be reused by the next
    // AddSeries instead of axes made for its data.
    for (QAbstractAxis *axis : chart()->axes())
        chart()->removeAxis(axis);
}

int TChart::SeriesCount() const
{
    return int(chart()->series().size());
}

QAbstractSeries *TChart::Series(int aIndex) const
{
    const QList<QAbstractSeries *> all = chart()->series();
    return aIndex >= 0 && aIndex < all.size() ? all.at(aIndex) : nullptr;
}

// Null when the index is out of range, and also when the series there is another kind, a plain
// QPieSeries included.
TPieSeries *TChart::PieSeries(int aIndex) const
{
    return qobject_cast<TPieSeries *>(Series(aIndex));
}

void TChart::SetAxisVisible(bool aVisible)
{
    FAxisVisible = aVisible;
    for (QAbstractAxis *axis : chart()->axes())
        axis->setVisible(aVisible);
}

bool TChart::LegendVisible() const
{
    return chart()->legend()->isVisible();
}

void TChart::SetLegendVisible(bool aVisible)
{
    chart()->legend()->setVisible(aVisible);
}

bool TChart::MarksVisible(int aIndex) const
{
    QAbstractSeries *series = Series(aIndex);
    // TPieSeries has to be tested before its base QPieSeries: it answers from its own flag, which
    // holds even without slices, while a plain pie is judged by its first slice. An index out of
    // range gives a null series, which fails each cast and ends in false.
    if (auto *pie = qobject_cast<TPieSeries *>(series))
        return pie->MarksVisible();
    if (auto *pie = qobject_cast<QPieSeries *>(series))
        return !pie->slices().isEmpty() && pie->slices().first()->isLabelVisible();
    if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
        return bars->isLabelsVisible();
    if (auto *xy = qobject_cast<QXYSeries *>(series))
        return xy->pointLabelsVisible();
    return false;
}

void TChart::SetMarksVisible(int aIndex, bool aVisible)
{
    QAbstractSeries *series = Series(aIndex);
    // The same order of casts matters here: through the base class, a TPieSeries would forget the
    // setting at its next Rebuild.
    if (auto *pie = qobject_cast<TPieSeries *>(series))
        pie->SetMarksVisible(aVisible);
    else if (auto *plain = qobject_cast<QPieSeries *>(series))
        plain->setLabelsVisible(aVisible);
    else if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
        bars->setLabelsVisible(aVisible);
    else if (auto *xy = qobject_cast<QXYSeries *>(series))
        xy->setPointLabelsVisible(aVisible);
}

void TChart::SetTitleLines(const QStringList &aLines)
{
    FTitle = aLines;
    ApplyTitle();
}

void TChart::SetTitleVisible(bool aVisible)
{
    FTitleVisible = aVisible;
    ApplyTitle();
}

// FTitle keeps the lines while the title is hidden. The chart reads its title as rich text, so
// each line is escaped first, and the line break tags are put in afterwards so that they still
// work.
void TChart::ApplyTitle()
{
    QStringList escaped;
    for (const QString &line : std::as_const(FTitle))
        escaped << line.toHtmlEscaped();
    chart()->setTitle(FTitleVisible ? escaped.join(QStringLiteral("<br>")) : QString());
}

void TChart::SetFooterLines(const QStringList &aLines)
{
    FFooter = aLines;
    FFooterItem->setText(aLines.join(u'\n'));
    FFooterItem->setVisible(!aLines.isEmpty());
    // Room under the plot for the footer's lines.
    QMargins margins = chart()->margins();
    const int lineHeight = QFontMetrics(FFooterItem->font()).height();
    margins.setBottom(aLines.isEmpty() ? 20 : 28 + lineHeight * int(aLines.size()));
    chart()->setMargins(margins);
    PlaceFooter();
}

void TChart::PlaceFooter()
{
    if (!FFooterItem->isVisible())
        return;
    const QRectF area = chart()->rect();
    const QRectF text = FFooterItem->boundingRect();
    // Centred, with its lower edge 14 above the chart's: text 100 by 30 in a chart of 400 by 300
    // lands at 150, 256.
    FFooterItem->setPos(area.center().x() - text.width() / 2, area.bottom() - text.height() - 14);
}

// Series already in the chart are shaded or restored here; those added later get it from
// AddSeries.
void TChart::SetView3D(bool aOn)
{
    FView3D = aOn;
    chart()->setDropShadowEnabled(aOn);
    for (QAbstractSeries *series : chart()->series())
        ApplyShading(series);
}

void TChart::ApplyShading(QAbstractSeries *aSeries)
{
    if (auto *pie = qobject_cast<TPieSeries *>(aSeries)) {
        // Goes through SetShaded so the series remembers the state and shades the slices of later
        // rebuilds. Line and scatter series match no branch and keep their look.
        pie->SetShaded(FView3D);
    } else if (auto *plain = qobject_cast<QPieSeries *>(aSeries)) {
        for (QPieSlice *slice : plain->slices())
            Shade(slice, FView3D, true);
    } else if (auto *bars = qobject_cast<QAbstractBarSeries *>(aSeries)) {
        for (QBarSet *set : bars->barSets())
            Shade(set, FView3D, false);
    }
}

void TChart::resizeEvent(QResizeEvent *event)
{
    // The base class resizes the chart first; PlaceFooter reads the chart's new rectangle.
    QChartView::resizeEvent(event);
    PlaceFooter();
}

QImage TChart::ToImage() const
{
    // A widget with no size yet still gives a picture, 400 by 300. A new QImage holds undefined
    // pixels, hence the white fill.
    QImage image(size().isEmpty() ? QSize(400, 300) : size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // render is not a const method, so the cast is needed to offer this from a const one.
    const_cast<TChart *>(this)->render(&painter, QRectF(image.rect()), viewport()->rect());
    return image;
}

// False when the image cannot be written. With a null format, Qt goes by the file name's suffix.
bool TChart::SaveToFile(const QString &aFileName, const char *aFormat) const
{
    return ToImage().save(aFileName, aFormat);
}
