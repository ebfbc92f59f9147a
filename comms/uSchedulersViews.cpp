// uSchedulers: the painted views and the date navigator.
#include "comms/uSchedulers_p.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

const QColor HolidayColour(0xC0, 0x00, 0x00);
const QColor HolidayBack(0xFF, 0xE8, 0xE0);
const QColor OffHours(0xEE, 0xEE, 0xEE);
const QColor GridLine(0xD0, 0xD0, 0xD0);
const QColor WeekendBack(0xF4, 0xF4, 0xF4);

// Text on a colour: dark on light labels, light on dark ones.
QColor TextOn(const QColor &aBack)
{
    // Lightness runs from 0 to 255: navy (0, 0, 128) is about 64 and gets white text, pure red is
    // about 127 and gets black.
    return aBack.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
}

void PaintEventBox(QPainter &p, const QRectF &aRect, const TvqDiaryEvent &aEvent, const QString &aText)
{
    // One pixel is taken off all round, so boxes that touch in the layout show a gap between their
    // frames.
    const QRectF r = aRect.adjusted(1, 1, -1, -1);
    DrawFramedRect(p, r, QColor(0x60, 0x60, 0x60), aEvent.LabelColor);
    if (aEvent.ReadOnly) {
        // A read-only event has a grey edge on its left.
        p.fillRect(QRectF(r.left(), r.top(), 3, r.height()), QColor(0x90, 0x90, 0x90));
    }
    p.setPen(TextOn(aEvent.LabelColor));
    // The text begins five pixels in, clear of the three-pixel edge of read-only events, and is
    // cut off at the box by drawText.
    p.drawText(r.adjusted(5, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, aText);
}

QDate MondayOf(const QDate &aDate)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday goes back six days and a
    // Monday stays.
    return aDate.addDays(1 - aDate.dayOfWeek());
}

constexpr double YearLabelWidth = 70;
// The worst case is a 31-day month starting on a Sunday: six empty columns plus 31 days make 37.
constexpr int YearColumns = 37; // a month from any weekday fits, aligned by weekday
// Boxes stops drawing at this number and HiddenEvents counts what lies beyond it. The bar height
// in Boxes divides the cell by a plain 4, so change the two together.
constexpr int YearBarsPerDay = 4;

} // namespace

// Puts the five characters together by hand instead of parsing a format, as it runs for each event
// box painted in the weeks view. An invalid time gives an empty text.
QString DiaryTimeText(const QDateTime &aTime)
{
    const QTime t = aTime.time();
    if (!t.isValid())
        return QString();
    const char16_t text[] = {char16_t(u'0' + t.hour() / 10), char16_t(u'0' + t.hour() % 10), u':',
                             char16_t(u'0' + t.minute() / 10), char16_t(u'0' + t.minute() % 10)};
    // QString copies the characters, so the local array may go out of scope; the cast relies on
    // QChar being one 16-bit unit.
    return QString(reinterpret_cast<const QChar *>(text), 5);
}

// Gives the picture drawRect would, but by plain pixel fills where that is known to match. Both
// routes leave the painter with the same pen and brush.
void DrawFramedRect(QPainter &aPainter, const QRectF &aRect, const QColor &aPen, const QBrush &aBrush)
{
    const QTransform &t = aPainter.deviceTransform();
    const bool raster = aPainter.paintEngine() && aPainter.paintEngine()->type() == QPaintEngine::Raster;
    // The fills match drawRect under these conditions alone: raster engine, whole-pixel shift
    // without scaling, no antialiasing, full opacity and an opaque pen. Printers and scaled
    // painters take the ordinary route below.
    const bool fast = raster && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
                      t.dy() == std::floor(t.dy()) && !aPainter.testRenderHint(QPainter::Antialiasing) &&
                      aPainter.opacity() == 1 &&
                      aPainter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                      aPen.alpha() == 255 && aRect.width() >= 2 && aRect.height() >= 2;
    if (!fast) {
        aPainter.setPen(aPen);
        aPainter.setBrush(aBrush);
        aPainter.drawRect(aRect);
        return;
    }
    // The raster engine's one-pixel pen takes the rows and columns at the floors of the edges; its
    // fill, the pixels whose centres are inside, shows only within them.
    const int left = int(std::floor(aRect.left())), right = int(std::floor(aRect.right()));
    const int top = int(std::floor(aRect.top())), bottom = int(std::floor(aRect.bottom()));
    // Down counts the rows strictly between top and bottom edge: edges at 5 and 25 leave 19.
    // Across includes both side edges: 10 to 50 is 41 pixels.
    const int across = right - left + 1, down = bottom - top - 1;
    // A solid brush fills the inside alone, because the frame covers the rest.
    if (aBrush.style() == Qt::SolidPattern) {
        if (down > 0 && across > 2)
            aPainter.fillRect(QRect(left + 1, top + 1, across - 2, down), aBrush.color());
    } else if (aBrush.style() != Qt::NoBrush) {
        // Gradients, textures and patterns are left to drawRect without a pen; the frame then goes
        // on top.
        aPainter.setPen(Qt::NoPen);
        aPainter.setBrush(aBrush);
        aPainter.drawRect(aRect);
    }
    // Top and bottom take the full width and the sides just the rows between, so no frame pixel is
    // filled twice.
    aPainter.fillRect(QRect(left, top, across, 1), aPen);
    aPainter.fillRect(QRect(left, bottom, across, 1), aPen);
    if (down > 0) {
        aPainter.fillRect(QRect(left, top + 1, 1, down), aPen);
        aPainter.fillRect(QRect(right, top + 1, 1, down), aPen);
    }
    // The fills ignore pen and brush, so both are set here for callers that draw on with the state
    // drawRect would have left.
    aPainter.setPen(aPen);
    aPainter.setBrush(aBrush);
}

// ---- navigator

TvqSchedulerNavigator::TvqSchedulerNavigator(TvqScheduler *aScheduler, QWidget *aParent)
    : QWidget(aParent), FScheduler(aScheduler)
{
    const QDate today = QDate::currentDate();
    // FTopMonth is kept at the first of a month; the month arithmetic in DayRect and DateAt
    // depends on that.
    FTopMonth = QDate(today.year(), today.month(), 1);
    FFirst = FLast = today;
    // Without tracking, move events come only while a button is down, which is when a pick can be
    // under way.
    setMouseTracking(false);
    setMinimumWidth(170);
}

QSize TvqSchedulerNavigator::sizeHint() const
{
    return QSize(180, FRows * 150);
}

void TvqSchedulerNavigator::SetRows(int aRows)
{
    // At least one month, since MonthRect divides the height by this number.
    FRows = std::max(1, aRows);
    updateGeometry();
    update();
}

// Takes the two dates in either order and emits no SelectionChanged, so setting the selection from
// code does not come back as a user's pick.
void TvqSchedulerNavigator::SetSelection(const QDate &aFirst, const QDate &aLast)
{
    FFirst = std::min(aFirst, aLast);
    FLast = std::max(aFirst, aLast);
    const QDate first(FFirst.year(), FFirst.month(), 1);
    // The months scroll only when the first picked day is out of sight: with May and June shown, a
    // pick in June leaves them, one in July puts July on top.
    if (first < FTopMonth || first > FTopMonth.addMonths(FRows - 1))
        FTopMonth = first;
    update();
}

QRect TvqSchedulerNavigator::MonthRect(int aRow) const
{
    // Whole-number division: pixels left over stay empty below the last month.
    const int h = height() / FRows;
    return QRect(0, aRow * h, width(), h);
}

QRect TvqSchedulerNavigator::DayRect(int aRow, const QDate &aDate) const
{
    // The 34 pixels are the title, which ends at 18, and the 16-pixel row of weekday letters that
    // paintEvent draws; change them together.
    const QRect m = MonthRect(aRow).adjusted(4, 34, -4, -2);
    const QDate first = FTopMonth.addMonths(aRow);
    // Counts cells from the Monday of the first row. 1 May 2026 is a Friday, offset 4, so the 15th
    // has offset 18: column 4, row 2. The largest offset is 36, which still falls in the sixth
    // row.
    const int offset = first.dayOfWeek() - 1 + first.daysTo(aDate);
    const int cw = m.width() / 7, rh = m.height() / 6;
    return QRect(m.left() + (offset % 7) * cw, m.top() + (offset / 7) * rh, cw, rh);
}

// Tests the same rectangles that paintEvent fills, so a click hits the day seen under it. Titles,
// weekday letters and blank cells give a null date.
QDate TvqSchedulerNavigator::DateAt(const QPoint &aPos) const
{
    for (int row = 0; row < FRows; ++row) {
        if (!MonthRect(row).contains(aPos))
            continue;
        const QDate first = FTopMonth.addMonths(row);
        for (int d = 0; d < first.daysInMonth(); ++d)
            if (DayRect(row, first.addDays(d)).contains(aPos))
                return first.addDays(d);
    }
    return QDate();
}

void TvqSchedulerNavigator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    // Names are in UK English whatever the system's locale.
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const QDate today = QDate::currentDate();
    for (int row = 0; row < FRows; ++row) {
        const QRect m = MonthRect(row);
        const QDate first = FTopMonth.addMonths(row);
        QRect title(m.left(), m.top() + 2, m.width(), 16);
        p.fillRect(title, palette().button());
        p.setPen(palette().buttonText().color());
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(title, Qt::AlignCenter, locale.toString(first, QStringLiteral("MMMM yyyy")));
        // The arrows only show where to click; mousePressEvent takes the whole half of the title
        // as the target.
        if (row == 0)
            p.drawText(title.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("◀"));
        if (row == FRows - 1)
            p.drawText(title.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("▶"));
        p.setFont(font());
        const QRect days = m.adjusted(4, 18, -4, 0);
        const int cw = days.width() / 7;
        for (int d = 0; d < 7; ++d)
            p.drawText(QRect(days.left() + d * cw, days.top(), cw, 16), Qt::AlignCenter,
                       locale.dayName(d + 1, QLocale::NarrowFormat));
        for (int d = 0; d < first.daysInMonth(); ++d) {
            const QDate date = first.addDays(d);
            const QRect r = DayRect(row, date);
            const bool selected = date >= FFirst && date <= FLast;
            if (selected)
                p.fillRect(r, palette().highlight());
            const QString holiday = FScheduler->HolidayOf(date);
            QFont f = font();
            f.setBold(!holiday.isEmpty());
            p.setFont(f);
            // The order of the cases decides: selection over holiday over weekend. A selected
            // holiday loses its colour but stays bold.
            p.setPen(selected                ? palette().highlightedText().color()
                     : !holiday.isEmpty()    ? HolidayColour
                     : date.dayOfWeek() >= 6 ? QColor(0x70, 0x70, 0x70)
                                             : palette().text().color());
            p.drawText(r, Qt::AlignCenter, QString::number(date.day()));
            if (date == today) {
                p.setPen(QColor(0xC0, 0x40, 0x00));
                p.setBrush(Qt::NoBrush);
                // A one-pixel outline reaches one pixel past the rectangle's width and height, so
                // it is taken in to stay within the cell.
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
        p.setFont(font());
    }
}

void TvqSchedulerNavigator::mousePressEvent(QMouseEvent *aEvent)
{
    const QPoint pos = aEvent->position().toPoint();
    const QRect top = MonthRect(0);
    // On the top title the left half goes a month back and the right half a month on.
    if (pos.y() < top.top() + 18) {
        FTopMonth = FTopMonth.addMonths(pos.x() < width() / 2 ? -1 : 1);
        update();
        return;
    }
    // The last month's title goes forward only, on its right half. With a single month the title
    // was already handled above, hence the test on FRows.
    if (FRows > 1 && MonthRect(FRows - 1).contains(pos) && pos.y() < MonthRect(FRows - 1).top() + 18 &&
        pos.x() > width() / 2) {
        FTopMonth = FTopMonth.addMonths(1);
        update();
        return;
    }
    const QDate d = DateAt(pos);
    if (!d.isValid())
        return;
    // The pressed day stays as the anchor while the other end follows the mouse. The selection is
    // painted at once but announced on release, so listeners hear of one change per pick.
    FAnchor = d;
    FPicking = true;
    FFirst = FLast = d;
    update();
}

void TvqSchedulerNavigator::mouseMoveEvent(QMouseEvent *aEvent)
{
    if (!FPicking)
        return;
    const QDate d = DateAt(aEvent->position().toPoint());
    if (d.isValid()) {
        // Dragging back past the anchor swaps the ends, which keeps FFirst at or before FLast. Off
        // the days the last range stays.
        FFirst = std::min(FAnchor, d);
        FLast = std::max(FAnchor, d);
        update();
    }
}

void TvqSchedulerNavigator::mouseReleaseEvent(QMouseEvent *)
{
    // A click on a title starts no pick, so its release must not announce a selection.
    if (!FPicking)
        return;
    FPicking = false;
    emit SelectionChanged(FFirst, FLast);
}

// ---- views

TvqSchedulerView::TvqSchedulerView(TvqScheduler *aScheduler, TvqSchedulerViewKind aKind, QWidget *aParent)
    : QWidget(aParent), FScheduler(aScheduler), FKind(aKind)
{
    // Moves are wanted without a button too, for the cursor that tells read-only events from
    // others.
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so PaintView has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TvqSchedulerView::sizeHint() const
{
    // The day view asks for more height as its all-day rows grow. The 18 per row and the 4 extra
    // repeat the band height worked out in DayGrid and must stay equal to it.
    if (FKind == svDays) {
        const int rows = std::max(
            1, AllDayRowCount(FScheduler->Events(), FirstDay(), int(FirstDay().daysTo(LastDay())) + 1));
        return QSize(600, int(HeaderHeight + rows * 18 + 4 + 24 * HourHeight));
    }
    return QSize(600, 400);
}

QDate TvqSchedulerView::FirstDay() const
{
    // The views keep no dates of their own: the range is worked out from the navigator's selection
    // on each call.
    const QDate first = FScheduler->DateNavigator()->First();
    switch (FKind) {
    case svWeeks:
        return MondayOf(first);
    case svYear:
        return QDate(first.year(), first.month(), 1);
    default:
        return first;
    }
}

QDate TvqSchedulerView::LastDay() const
{
    const QDate last = FScheduler->DateNavigator()->Last();
    switch (FKind) {
    case svWeeks: {
        // At least the weeks of a month: a short pick shows the month's weeks from its first.
        QDate end = MondayOf(last).addDays(6);
        // The first Monday plus 27 days is the Sunday of the fourth week, so at least four weeks
        // show. A pick of 6 May 2026 alone shows 4 May to 31 May.
        const QDate month = FirstDay().addDays(27);
        return std::max(end, MondayOf(month).addDays(6));
    }
    case svYear: {
        // Counts whole months from the first one and steps back a day: twelve from May 2026 end on
        // 30 April 2027.
        const QDate first = FirstDay().addMonths(FScheduler->YearViewMonths());
        return first.addDays(-1);
    }
    default:
        return last;
    }
}

int TvqSchedulerView::ColumnsPerWeek() const
{
    return FScheduler->WeekendHidden() ? 5 : 7;
}

// In the weeks view the list starts on a Monday and holds whole weeks of five or seven days, so
// index / columns is the row and index % columns the weekday.
QList<QDate> TvqSchedulerView::ShownDays() const
{
    QList<QDate> out;
    for (QDate d = FirstDay(); d <= LastDay(); d = d.addDays(1))
        if (ColumnsPerWeek() == 7 || d.dayOfWeek() <= 5)
            out << d;
    return out;
}

TvqDayGrid TvqSchedulerView::DayGrid(const QRectF &aArea) const
{
    TvqDayGrid g;
    g.FirstDay = FirstDay();
    g.DayCount = int(FirstDay().daysTo(LastDay())) + 1;
    // One row is kept even without all-day events, as PaintDays writes a holiday's name there.
    const int rows = std::max(1, AllDayRowCount(FScheduler->Events(), g.FirstDay, g.DayCount));
    g.AllDayArea = QRectF(aArea.left() + GutterWidth, aArea.top() + HeaderHeight, aArea.width() - GutterWidth,
                          rows * g.AllDayRowHeight + 4);
    // The grid gets at least ten pixels an hour, so in a very low area it runs on below the bottom
    // edge instead of collapsing or turning negative.
    g.Area = QRectF(aArea.left() + GutterWidth, g.AllDayArea.bottom(), aArea.width() - GutterWidth,
                    std::max(24 * 10.0, aArea.bottom() - g.AllDayArea.bottom()));
    return g;
}

// Painting and the mouse's hit test both rest on this geometry; a box moved in the drawing alone
// would no longer be found under the pointer.
QList<TvqEventBox> TvqSchedulerView::Boxes(const QRectF &aArea) const
{
    const QList<TvqDiaryEvent> &events = FScheduler->Events();
    if (FKind == svDays)
        return LayoutDayView(events, DayGrid(aArea));
    QList<TvqEventBox> out;
    if (FKind == svWeeks) {
        // Each day's cell lists the events that touch it, by start, a line each.
        const QList<QDate> days = ShownDays();
        const int cols = ColumnsPerWeek();
        const int rows = int((days.size() + cols - 1) / cols);
        const double cw = aArea.width() / cols, rh = (aArea.height() - HeaderHeight) / std::max(1, rows);
        const double line = 17;
        // Sorts indices, not events, because a box must carry the event's place in Events(). The
        // starts are worked out once beforehand, so the sort compares plain numbers.
        QList<int> order(events.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        QList<qint64> starts(events.size());
        for (int i = 0; i < events.size(); ++i)
            starts[i] = WallSeconds(events[i].Start);
        // A source's rows mostly come in order already.
        if (!std::is_sorted(starts.cbegin(), starts.cend()))
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return starts[a] < starts[b]; });
        const QDate firstShown = days.value(0), lastShown = LastDay();
        // Each date's cell (-1: a weekend hidden) and the lines its cell has taken, by the date's
        // distance from the first shown.
        QList<int> cellOf(std::max<qint64>(0, firstShown.daysTo(lastShown) + 1), -1);
        for (int at = 0; at < days.size(); ++at)
            cellOf[firstShown.daysTo(days[at])] = at;
        QList<int> used(days.size(), 0);
        for (int i : std::as_const(order)) {
            const TvqDiaryEvent &e = events[i];
            // Clipping to the dates shown keeps the offsets inside cellOf. An event wholly before
            // or after them ends up with from greater than to, and the loop does not run.
            const QDate lastOfEvent = std::min(lastShown, LastDayOf(e.Start, e.Finish));
            const qint64 from = firstShown.daysTo(std::max(e.Start.date(), firstShown));
            const qint64 to = firstShown.daysTo(lastOfEvent);
            for (qint64 offset = from; offset <= to; ++offset) {
                const int at = cellOf[offset];
                if (at < 0)
                    continue;
                // The line is counted even when it does not fit, so later events do not slip into
                // its place. In a cell 100 high, after 18 for the date, four lines of 17 fit; the
                // fifth would end at 103 and is left out.
                const int n = used[at]++;
                const qsizetype row = at / cols;
                const QRectF cell(aArea.left() + (at % cols) * cw, aArea.top() + HeaderHeight + row * rh, cw,
                                  rh);
                const QRectF r(cell.left(), cell.top() + 18 + n * line, cell.width(), line);
                if (r.bottom() > cell.bottom())
                    continue;
                TvqEventBox b;
                b.Event = i;
                b.Day = int(at);
                b.Rect = r;
                out << b;
            }
        }
        return out;
    }
    // Year: one row per month, a column per weekday position; bars stacked in each day.
    const int months = FScheduler->YearViewMonths();
    const double cw = (aArea.width() - YearLabelWidth) / YearColumns;
    const double rh = (aArea.height() - HeaderHeight) / months;
    QHash<QDate, int> used;
    const QDate firstShown = FirstDay(), lastShown = LastDay();
    // Events are taken in list order, not by start, so on a crowded day the first ones in the list
    // get the bars.
    for (int i = 0; i < events.size(); ++i) {
        const TvqDiaryEvent &e = events[i];
        const QDate lastOfEvent = std::min(lastShown, LastDayOf(e.Start, e.Finish));
        for (QDate d = std::max(e.Start.date(), firstShown); d <= lastOfEvent; d = d.addDays(1)) {
            // Months from the first row across a change of year: from May 2026, February 2027 is
            // 12 + 2 - 5 = 9.
            const int month = (d.year() - firstShown.year()) * 12 + d.month() - firstShown.month();
            const QDate first(d.year(), d.month(), 1);
            // Days stand under their weekday: a month starting on a Friday has its 1st in column 4
            // and its 15th in column 18.
            const int column = first.dayOfWeek() - 1 + d.day() - 1;
            const int n = used[d]++;
            // The space under the date is shared by four bars, at least 3 high: a row of 40 gives
            // (40 - 18) / 4 = 5.5, of which one pixel is left as a gap.
            const double bar = std::max(3.0, (rh - 18) / 4);
            if (n >= YearBarsPerDay)
                continue;
            TvqEventBox b;
            b.Event = i;
            b.Rect = QRectF(aArea.left() + YearLabelWidth + column * cw + 1,
                            aArea.top() + HeaderHeight + month * rh + 16 + n * bar, cw - 2, bar - 1);
            out << b;
        }
    }
    return out;
}

// Counts with the same clipping as Boxes, so the numbers agree with the bars: six events on a day
// draw four and report 2. The area does not matter, as the limit on bars is fixed.
QHash<QDate, int> TvqSchedulerView::HiddenEvents(const QRectF &) const
{
    QHash<QDate, int> out;
    if (FKind != svYear)
        return out;
    QHash<QDate, int> count;
    const QDate firstShown = FirstDay(), lastShown = LastDay();
    for (const TvqDiaryEvent &e : FScheduler->Events()) {
        const QDate lastOfEvent = std::min(lastShown, LastDayOf(e.Start, e.Finish));
        for (QDate d = std::max(e.Start.date(), firstShown); d <= lastOfEvent; d = d.addDays(1))
            ++count[d];
    }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > YearBarsPerDay)
            out.insert(it.key(), it.value() - YearBarsPerDay);
    return out;
}

// Gives the start of the half hour under the point, or an invalid time in the gutter, the header,
// the all-day band and the other views.
QDateTime TvqSchedulerView::TimeAt(const QPointF &aPos) const
{
    if (FKind != svDays)
        return QDateTime();
    const TvqDayGrid g = DayGrid(QRectF(rect()));
    const QDate day = DayAt(aPos);
    if (!day.isValid() || aPos.y() < g.Area.top() || aPos.y() >= g.Area.bottom())
        return QDateTime();
    // With a grid 960 high a half hour takes 20 pixels, so 410 below the top is half hour 20, that
    // is 10:00. The clamp guards the last cell against rounding.
    const int halfHours = std::clamp(int((aPos.y() - g.Area.top()) / (g.Area.height() / 48.0)), 0, 47);
    return QDateTime(day, QTime(0, 0)).addSecs(halfHours * 30 * 60);
}

int TvqSchedulerView::EventAt(const QPoint &aPos) const
{
    const QList<TvqEventBox> boxes = Boxes(QRectF(rect()));
    // Searches from the end because later boxes are painted over earlier ones: the one on top
    // wins.
    for (qsizetype i = boxes.size() - 1; i >= 0; --i)
        if (boxes[i].Rect.contains(aPos))
            return boxes[i].Event;
    return -1;
}

QDate TvqSchedulerView::DayAt(const QPointF &aPos) const
{
    if (FKind == svDays) {
        const TvqDayGrid g = DayGrid(QRectF(rect()));
        // Tested before the division, since int() cuts towards zero and a point just left of the
        // grid would count as column 0.
        if (aPos.x() < g.Area.left())
            return QDate();
        const int column = int((aPos.x() - g.Area.left()) / (g.Area.width() / g.DayCount));
        return column >= 0 && column < g.DayCount ? g.FirstDay.addDays(column) : QDate();
    }
    if (FKind == svWeeks) {
        const QList<QDate> days = ShownDays();
        const int cols = ColumnsPerWeek();
        const int rows = int((days.size() + cols - 1) / cols);
        const double cw = width() / double(cols), rh = (height() - HeaderHeight) / std::max(1, rows);
        const int c = int(aPos.x() / cw), r = int((aPos.y() - HeaderHeight) / rh);
        // Positions past the last day get a null date from value(). The header is ruled out by its
        // own test, again because int() cuts towards zero.
        return aPos.y() >= HeaderHeight ? days.value(r * cols + c) : QDate();
    }
    // The year view gives no date, so it has no holiday tips and no picking of days.
    return QDate();
}

void TvqSchedulerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintView(p, QRectF(rect()));
}

void TvqSchedulerView::PaintView(QPainter &aPainter, const QRectF &aArea) const
{
    // The painter may belong to a caller, as when printing, so its pen, brush and font are put
    // back at the end.
    aPainter.save();
    // The weeks view fills every cell below its header: an opaque background goes under the header
    // alone, not twice over the whole view.
    const bool cellsCover = FKind == svWeeks && FScheduler->BackgroundColor.alpha() == 255;
    aPainter.fillRect(
        cellsCover ? QRectF(aArea.left(), aArea.top(), aArea.width(), std::min(HeaderHeight, aArea.height()))
                   : aArea,
        FScheduler->BackgroundColor);
    aPainter.setFont(font());
    switch (FKind) {
    case svDays:
        PaintDays(aPainter, aArea);
        break;
    case svWeeks:
        PaintWeeks(aPainter, aArea);
        break;
    case svYear:
        PaintYear(aPainter, aArea);
        break;
    }
    aPainter.restore();
}

// The order is the layering: grey hours, picked period, lines, headers, then the events over all
// of it.
void TvqSchedulerView::PaintDays(QPainter &p, const QRectF &aArea) const
{
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const TvqDayGrid g = DayGrid(aArea);
    const double cw = g.Area.width() / g.DayCount;
    const double perHour = g.Area.height() / 24.0;
    // Hours outside the working day (08:00 to 18:00) in grey, then the grid.
    for (int d = 0; d < g.DayCount; ++d) {
        const QDate day = g.FirstDay.addDays(d);
        const double x = g.Area.left() + d * cw;
        const bool holiday = !FScheduler->HolidayOf(day).isEmpty();
        p.fillRect(QRectF(x, g.Area.top(), cw, 8 * perHour), OffHours);
        p.fillRect(QRectF(x, g.Area.top() + 18 * perHour, cw, 6 * perHour), OffHours);
        // A holiday tints the all-day band alone, leaving the hours below in their working-day
        // colours.
        if (holiday)
            p.fillRect(QRectF(x, g.AllDayArea.top(), cw, g.AllDayArea.height()), HolidayBack);
    }
    // The period picked on the grid.
    if (FScheduler->PeriodPicked())
        for (int d = 0; d < g.DayCount; ++d) {
            // The period is cut at each day's midnights, so a pick from 22:00 to 02:00 paints two
            // hours at the foot of one column and two at the top of the next.
            const QDateTime dayStart(g.FirstDay.addDays(d), QTime(0, 0));
            const QDateTime from = std::max(FScheduler->SelectionStart(), dayStart);
            const QDateTime to = std::min(FScheduler->SelectionFinish(), dayStart.addDays(1));
            if (from >= to)
                continue;
            const double top = g.Area.top() + dayStart.secsTo(from) / 3600.0 * perHour;
            p.fillRect(QRectF(g.Area.left() + d * cw, top, cw, from.secsTo(to) / 3600.0 * perHour),
                       palette().highlight().color().lighter(170));
        }
    p.setPen(GridLine);
    // Goes to 24 inclusive: the last line closes the grid at the bottom.
    for (int h = 0; h <= 24; ++h) {
        const double y = g.Area.top() + h * perHour;
        p.drawLine(QPointF(aArea.left(), y), QPointF(aArea.right(), y));
    }
    for (int d = 0; d <= g.DayCount; ++d) {
        const double x = g.Area.left() + d * cw;
        p.drawLine(QPointF(x, aArea.top()), QPointF(x, g.Area.bottom()));
    }
    p.drawLine(QPointF(aArea.left(), g.AllDayArea.bottom()), QPointF(aArea.right(), g.AllDayArea.bottom()));
    p.setPen(palette().text().color());
    for (int h = 0; h < 24; ++h)
        p.drawText(QRectF(aArea.left(), g.Area.top() + h * perHour, GutterWidth - 4, 16),
                   Qt::AlignRight | Qt::AlignTop, QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
    // Headers: the day, and a holiday's name in its colour.
    for (int d = 0; d < g.DayCount; ++d) {
        const QDate day = g.FirstDay.addDays(d);
        const QRectF head(g.Area.left() + d * cw, aArea.top(), cw, HeaderHeight);
        p.fillRect(head.adjusted(0.5, 0.5, -0.5, -0.5), palette().button());
        const QString holiday = FScheduler->HolidayOf(day);
        p.setPen(holiday.isEmpty() ? palette().buttonText().color() : HolidayColour);
        // Narrow columns drop the weekday, and below 150 pixels the header also drops the
        // holiday's name, which the band beneath repeats at any width.
        const QString text =
            locale.toString(day, cw > 110 ? QStringLiteral("ddd d MMM") : QStringLiteral("d MMM"));
        p.drawText(head, Qt::AlignCenter,
                   holiday.isEmpty() || cw < 150 ? text : text + QStringLiteral(" · ") + holiday);
        if (!holiday.isEmpty())
            p.drawText(QRectF(head.left() + 2, g.AllDayArea.top(), cw - 4, g.AllDayRowHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, holiday);
    }
    const QList<TvqDiaryEvent> &events = FScheduler->Events();
    // Lays out with the grid already at hand; Boxes would give the same result for the same area,
    // so clicks match what is drawn.
    for (const TvqEventBox &b : LayoutDayView(events, g)) {
        const TvqDiaryEvent &e = events[b.Event];
        QString text = e.Caption;
        if (ShowEventTimes && !b.AllDay)
            text = DiaryTimeText(e.Start) + u'-' + DiaryTimeText(e.Finish) + u' ' + text;
        QRectF r = b.Rect;
        if (b.AllDay && !FScheduler->HolidayOf(g.FirstDay.addDays(b.Day)).isEmpty())
            r.translate(0, 0);
        PaintEventBox(p, r, e, text);
    }
}

void TvqSchedulerView::PaintWeeks(QPainter &p, const QRectF &aArea) const
{
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const QList<QDate> days = ShownDays();
    const int cols = ColumnsPerWeek();
    const int rows = int((days.size() + cols - 1) / cols);
    // The same division as in Boxes and DayAt; the three must agree for events and clicks to land
    // in the painted cells.
    const double cw = aArea.width() / cols, rh = (aArea.height() - HeaderHeight) / std::max(1, rows);
    for (int c = 0; c < cols; ++c) {
        const QRectF head(aArea.left() + c * cw, aArea.top(), cw, HeaderHeight);
        p.fillRect(head.adjusted(0.5, 0.5, -0.5, -0.5), palette().button());
        p.setPen(palette().buttonText().color());
        // Columns start at Monday, so with weekends hidden the five names run from Monday to
        // Friday.
        p.drawText(head, Qt::AlignCenter, locale.dayName(c + 1, QLocale::LongFormat));
    }
    const QDate today = QDate::currentDate();
    // A font set on the painter is looked up again for the next text: one is set only when the
    // font wanted differs.
    const QFont plain = font();
    QFont dayFont = plain, todayFont = plain;
    // Bold is switched off outright, so today stands out even if the widget's own font is bold.
    dayFont.setBold(false);
    todayFont.setBold(true);
    const QFont *current = &plain;
    // Remembers the font by address, so it may be given only fonts that live as long as the
    // painting. It starts from plain, which PaintView has just set on the painter.
    auto use = [&](const QFont &aFont) {
        if (!(*current == aFont))
            p.setFont(aFont);
        current = &aFont;
    };
    for (int i = 0; i < days.size(); ++i) {
        const QDate d = days[i];
        const int row = i / cols;
        const QRectF cell(aArea.left() + (i % cols) * cw, aArea.top() + HeaderHeight + row * rh, cw, rh);
        const QString holiday = FScheduler->HolidayOf(d);
        p.fillRect(cell, !holiday.isEmpty()   ? HolidayBack
                         : d.dayOfWeek() >= 6 ? WeekendBack
                                              : FScheduler->BackgroundColor);
        DrawFramedRect(p, cell, GridLine, Qt::NoBrush);
        const QRectF head(cell.left() + 3, cell.top(), cell.width() - 6, 18);
        p.setPen(!holiday.isEmpty() ? HolidayColour : palette().text().color());
        use(d == today ? todayFont : dayFont);
        // The month is named on the first cell and on the 1st of a month; other cells have the
        // number alone.
        p.drawText(head, Qt::AlignRight | Qt::AlignVCenter,
                   d.day() == 1 || i == 0 ? locale.toString(d, QStringLiteral("d MMMM"))
                                          : QString::number(d.day()));
        // Back to plain for the holiday's name and, after the last cell, for the event texts.
        use(plain);
        if (!holiday.isEmpty())
            p.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, holiday);
    }
    const QList<TvqDiaryEvent> &events = FScheduler->Events();
    for (const TvqEventBox &b : Boxes(aArea)) {
        const TvqDiaryEvent &e = events[b.Event];
        // An event over several days gets a line in each day shown, with the same start time on
        // all of them.
        PaintEventBox(p, b.Rect, e, DiaryTimeText(e.Start) + u' ' + e.Caption);
    }
}

void TvqSchedulerView::PaintYear(QPainter &p, const QRectF &aArea) const
{
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const int months = FScheduler->YearViewMonths();
    const double cw = (aArea.width() - YearLabelWidth) / YearColumns;
    const double rh = (aArea.height() - HeaderHeight) / months;
    p.fillRect(QRectF(aArea.left(), aArea.top(), aArea.width(), HeaderHeight), palette().button());
    p.setPen(palette().buttonText().color());
    for (int c = 0; c < YearColumns; ++c)
        p.drawText(QRectF(aArea.left() + YearLabelWidth + c * cw, aArea.top(), cw, HeaderHeight),
                   Qt::AlignCenter, locale.dayName(c % 7 + 1, QLocale::NarrowFormat));
    for (int m = 0; m < months; ++m) {
        // One row per month, with the column and row sums that Boxes uses, so the bars fall into
        // their days.
        const QDate first = FirstDay().addMonths(m);
        const double y = aArea.top() + HeaderHeight + m * rh;
        p.setPen(palette().text().color());
        p.drawText(QRectF(aArea.left() + 4, y, YearLabelWidth - 6, rh), Qt::AlignLeft | Qt::AlignVCenter,
                   locale.toString(first, QStringLiteral("MMM yyyy")));
        for (int d = 0; d < first.daysInMonth(); ++d) {
            const QDate day = first.addDays(d);
            const int column = first.dayOfWeek() - 1 + d;
            const QRectF cell(aArea.left() + YearLabelWidth + column * cw, y, cw, rh);
            const QString holiday = FScheduler->HolidayOf(day);
            p.fillRect(cell, !holiday.isEmpty()     ? HolidayBack
                             : day.dayOfWeek() >= 6 ? WeekendBack
                                                    : FScheduler->BackgroundColor);
            p.setPen(GridLine);
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
            p.setPen(!holiday.isEmpty() ? HolidayColour : palette().text().color());
            p.drawText(QRectF(cell.left(), cell.top(), cell.width(), 15), Qt::AlignCenter,
                       QString::number(day.day()));
        }
    }
    const QList<TvqDiaryEvent> &events = FScheduler->Events();
    for (const TvqEventBox &b : Boxes(aArea)) {
        p.setPen(Qt::NoPen);
        // A bar has no frame or text, so a white one would vanish on a white cell; it gets a
        // grey-blue instead.
        p.setBrush(events[b.Event].LabelColor == Qt::white ? QColor(0x80, 0x80, 0xC0)
                                                           : events[b.Event].LabelColor);
        p.drawRect(b.Rect);
    }
    // A day with more events than its bars says how many more, in its cell's corner.
    const QHash<QDate, int> hidden = HiddenEvents(aArea);
    QFont small = p.font();
    // Three quarters of the normal size but no less than 5 points; a font sized in pixels reports
    // -1 here and gets the 5 as well.
    small.setPointSizeF(std::max(5.0, small.pointSizeF() * 0.75));
    p.setFont(small);
    p.setPen(palette().text().color());
    for (auto it = hidden.cbegin(); it != hidden.cend(); ++it) {
        const QDate d = it.key();
        const QDate first(d.year(), d.month(), 1);
        const int month = (d.year() - FirstDay().year()) * 12 + d.month() - FirstDay().month();
        const int column = first.dayOfWeek() - 1 + d.day() - 1;
        const QRectF cell(aArea.left() + YearLabelWidth + column * cw,
                          aArea.top() + HeaderHeight + month * rh, cw, rh);
        p.drawText(cell.adjusted(0, 0, -1, 0), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("+%1").arg(it.value()));
    }
}

bool TvqSchedulerView::event(QEvent *aEvent)
{
    if (aEvent->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(aEvent);
        // An event under the pointer goes before the day's holiday. Its own hint is preferred;
        // caption and times stand in when there is none.
        const int i = EventAt(help->pos());
        const QDate day = DayAt(help->pos());
        QString text;
        if (i >= 0) {
            const TvqDiaryEvent &e = FScheduler->Events()[i];
            text = !e.Hint.isEmpty()
                       ? e.Hint
                       : e.Caption + u'\n' + e.Start.toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
                             QStringLiteral(" - ") + e.Finish.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        } else if (day.isValid()) {
            text = FScheduler->HolidayOf(day);
        }
        // With nothing to say, a tip left from the previous spot is taken away.
        if (text.isEmpty())
            QToolTip::hideText();
        else // shown as plain text whatever it holds
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), this);
        return true;
    }
    return QWidget::event(aEvent);
}

// Starts one of two things: picking a period on empty space or dragging an event. FPickFrom and
// FDragEvent record which, and both are cleared first so that a stale one cannot go on.
void TvqSchedulerView::mousePressEvent(QMouseEvent *aEvent)
{
    FDragEvent = -1;
    FPickFrom = QDateTime();
    const int i = EventAt(aEvent->position().toPoint());
    // A press on the empty grid picks a period: half hours on the day view, a day on the weeks view;
    // a right press keeps a period it falls in, for the menu.
    if (i < 0 && (aEvent->button() == Qt::LeftButton || aEvent->button() == Qt::RightButton)) {
        const QDateTime at = TimeAt(aEvent->position());
        const QDate day = DayAt(aEvent->position());
        // The period includes its start but not its finish: with 10:00 to 11:00 picked, the half
        // hour at 11:00 is outside.
        const bool inside =
            at.isValid() && at >= FScheduler->SelectionStart() && at < FScheduler->SelectionFinish();
        if (at.isValid() && !(aEvent->button() == Qt::RightButton && inside)) {
            FScheduler->SetSelectedPeriod(at, at.addSecs(30 * 60));
            // Only the left button leaves an anchor, so a right press picks its half hour but does
            // not stretch it on moving.
            if (aEvent->button() == Qt::LeftButton)
                FPickFrom = at;
        } else if (FKind == svWeeks && day.isValid()) {
            // The weeks view has no hours, so it picks the whole day, from midnight to the next
            // midnight.
            FScheduler->SetSelectedPeriod(QDateTime(day, QTime(0, 0)),
                                          QDateTime(day.addDays(1), QTime(0, 0)));
        }
    }
    if (aEvent->button() != Qt::LeftButton || FKind == svYear)
        return QWidget::mousePressEvent(aEvent);
    if (i < 0 || !FScheduler->BeforeDragEvent(FScheduler->Events()[i]))
        return;
    // An index into Events(), used again on move and release, so the list must keep its order
    // while the button is down.
    FDragEvent = i;
    FDragFrom = aEvent->position();
    const TvqDiaryEvent &e = FScheduler->Events()[i];
    FDragStart = e.Start;
    FDragFinish = e.Finish;
    FResizing = false;
    if (FKind == svDays) {
        // The lowest six pixels of a timed box are its handle for resizing; anywhere else the
        // press moves the event. All-day boxes have no handle.
        for (const TvqEventBox &b : Boxes(QRectF(rect())))
            if (b.Event == i && !b.AllDay && b.Rect.contains(FDragFrom) &&
                b.Rect.bottom() - FDragFrom.y() < 6)
                FResizing = true;
    }
}

void TvqSchedulerView::mouseMoveEvent(QMouseEvent *aEvent)
{
    if (FPickFrom.isValid()) {
        const QDateTime at = TimeAt(aEvent->position());
        // The cell under the mouse is included: from 10:00 down to the 12:00 cell gives 10:00 to
        // 12:30, and up to 09:00 gives 09:00 to 10:30. Days before the anchor's are ignored.
        if (at.isValid() && at.date() >= FPickFrom.date())
            FScheduler->SetSelectedPeriod(std::min(FPickFrom, at), std::max(FPickFrom, at).addSecs(30 * 60));
        return;
    }
    if (FDragEvent < 0) {
        const int i = EventAt(aEvent->position().toPoint());
        setCursor(i >= 0 && FScheduler->Events()[i].ReadOnly ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
        return;
    }
    const TvqDiaryEvent &e = FScheduler->Events()[FDragEvent];
    const QDate from = DayAt(FDragFrom), to = DayAt(aEvent->position());
    // Whole columns or cells moved; a point off the days counts as no move in days.
    const qint64 days = from.isValid() && to.isValid() ? from.daysTo(to) : 0;
    qint64 minutes = 0;
    if (FKind == svDays) {
        const double perMinute = DayGrid(QRectF(rect())).Area.height() / (24 * 60.0);
        // The distance, not the resulting time, is rounded to quarter hours: at 40 pixels an hour,
        // 22 pixels are 33 minutes and count as 30, so an event at 09:10 goes to 09:40.
        minutes = qint64(std::round((aEvent->position().y() - FDragFrom.y()) / perMinute / 15.0)) * 15;
    }
    if (FResizing) {
        FDragStart = e.Start;
        // Only the finish moves, and it stops fifteen minutes after the start, so dragging upwards
        // cannot turn the event over.
        FDragFinish = std::max(e.Start.addSecs(15 * 60), e.Finish.addSecs(minutes * 60));
    } else {
        // Both ends shift alike from the stored times, not from the last move, so rounding does
        // not add up. The event itself stays as it was until release.
        FDragStart = e.Start.addDays(days).addSecs(minutes * 60);
        FDragFinish = e.Finish.addDays(days).addSecs(minutes * 60);
    }
    setCursor(FResizing ? Qt::SizeVerCursor : Qt::ClosedHandCursor);
}

void TvqSchedulerView::mouseReleaseEvent(QMouseEvent *aEvent)
{
    // The index is taken out and the drag ended before EventModified is called, so nothing it sets
    // off finds a drag still under way.
    const int i = FDragEvent;
    FDragEvent = -1;
    FPickFrom = QDateTime();
    if (i < 0)
        return QWidget::mouseReleaseEvent(aEvent);
    setCursor(Qt::PointingHandCursor);
    const TvqDiaryEvent &e = FScheduler->Events()[i];
    // A plain click leaves both times as they were, so it passes no change on.
    if (FDragStart != e.Start || FDragFinish != e.Finish)
        FScheduler->EventModified(i, FDragStart, FDragFinish);
}

void TvqSchedulerView::mouseDoubleClickEvent(QMouseEvent *aEvent)
{
    // Drops any drag first, so the release that follows the double click does not count as a move.
    FDragEvent = -1;
    const int i = EventAt(aEvent->position().toPoint());
    if (i >= 0)
        FScheduler->OpenEventRecord(i);
}
