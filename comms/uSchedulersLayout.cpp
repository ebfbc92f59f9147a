// The diary's arithmetic: rows into events, events into boxes of the day view, the holidays.
#include "comms/uSchedulers.h"

#include "foundation/uFrameworkFunctions.h"

#include <algorithm>
#include <map>

namespace {

// The wall-clock time aSeconds after aTime.
QDateTime WallAdd(const QDateTime &aTime, int aSeconds)
{
    // Within the day the sum is rebuilt from date and seconds, sparing addSecs its zone work:
    // 00:10 plus 28800 is 29400, so 08:10. 23:30 plus 3600 gives 88200, past 86399, and falls
    // through to addSecs. Milliseconds are dropped on the short path.
    const int at = aTime.time().msecsSinceStartOfDay() / 1000 + aSeconds;
    if (at >= 0 && at < 86400)
        return QDateTime(aTime.date(), QTime::fromMSecsSinceStartOfDay(at * 1000));
    return aTime.addSecs(aSeconds);
}

} // namespace

// The 1950 start value merely gives the first comparison something to differ from; a first row of
// that very date also begins at slot 8, because the counter starts there.
TvqDiaryRowLayout::TvqDiaryRowLayout(bool aSourceHasDateEnd)
    : FSourceHasDateEnd(aSourceHasDateEnd), FPrevious(WallSeconds(QDateTime(QDate(1950, 1, 1), QTime(0, 0))))
{
}

// Keeps a slot counter between calls, so rows must arrive with equal starts next to each other,
// and each source needs a layout of its own. The row's texts are moved out, while its dates stay
// readable to the end.
TvqDiaryEvent TvqDiaryRowLayout::Event(TvqDiaryRow &&aRow)
{
    // The row's own start, before any shift to a slot: the change of start here and the end test
    // below both compare with it.
    const qint64 start = WallSeconds(aRow.DateStart);
    if (start != FPrevious) {
        FSlotHour = 8;
        FPrevious = start;
    }
    TvqDiaryEvent e;
    e.ID = aRow.ID;
    e.Caption = std::move(aRow.Title);
    e.Message = std::move(aRow.Memo);
    e.TableName = std::move(aRow.TableName);
    e.Hint = std::move(aRow.Hint);
    e.ResourceName = std::move(aRow.ResourceName);
    e.ReadOnly = aRow.ReadOnly;
    e.LabelColor =
        aRow.ColorNumber >= 0 ? TvqFrameworkFunctions::FrameworkColor(aRow.ColorNumber) : QColor(Qt::white);
    // The test is on the hour alone, so 00:30 counts as untimed too and becomes 08:30 in the first
    // slot. Slots 8 to 22 hold fifteen rows; the sixteenth of the same start is back at 08:00.
    if (aRow.DateStart.time().hour() == 0) {
        // Untimed: the next free hour of that start.
        if (FSlotHour > 22)
            FSlotHour = 8;
        e.Start = WallAdd(aRow.DateStart, FSlotHour * 3600);
        ++FSlotHour;
    } else {
        e.Start = aRow.DateStart;
    }
    // An end equal to the row's start says nothing about length, so the hour is counted from the
    // shifted start. Any other valid end is kept as read, even for an untimed row.
    if (FSourceHasDateEnd && aRow.DateEnd && aRow.DateEnd->isValid())
        e.Finish = WallSeconds(*aRow.DateEnd) != start ? *aRow.DateEnd : WallAdd(e.Start, 3600);
    else
        e.Finish = WallAdd(aRow.DateStart, 3600);
    // Catches ends before the start, including the one made just above: an untimed row without an
    // end has start 08:00 but finish 01:00, and leaves here with 09:00.
    if (WallSeconds(e.Start) > WallSeconds(e.Finish))
        e.Finish = WallAdd(e.Start, 3600);
    return e;
}

QList<TvqDiaryEvent> LayoutDiaryRows(const QList<TvqDiaryRow> &aRows, bool aSourceHasDateEnd)
{
    QList<TvqDiaryEvent> out;
    out.reserve(aRows.size());
    TvqDiaryRowLayout layout(aSourceHasDateEnd);
    // The loop takes a copy of each row on purpose, since Event empties the row it is given and
    // aRows belongs to the caller.
    for (TvqDiaryRow row : aRows)
        out << layout.Event(std::move(row));
    return out;
}

namespace {

// The date test alone would miss midnight to midnight, which LastDayOf counts as one day; the
// 24-hour test catches it. 22:00 to 00:00 stays timed, 22:00 to 00:30 goes to the band.
bool IsAllDay(const TvqDiaryEvent &aEvent)
{
    return WallSeconds(aEvent.Finish) - WallSeconds(aEvent.Start) >= 24 * 3600 ||
           aEvent.Start.date() != LastDayOf(aEvent.Start, aEvent.Finish);
}

// The first and last column an all-day event covers; false when it misses the days shown.
bool AllDaySpan(const TvqDiaryEvent &aEvent, const QDate &aFirstDay, int aDayCount, int &aFrom, int &aTo)
{
    // Both ends are clipped to the columns shown: with seven days shown, an event from two days
    // before the first to the second day gives 0 and 1. The unclipped start is tested again below,
    // to reject events after the last day.
    aFrom = int(std::max<qint64>(0, aFirstDay.daysTo(aEvent.Start.date())));
    aTo = int(std::min<qint64>(aDayCount - 1, aFirstDay.daysTo(LastDayOf(aEvent.Start, aEvent.Finish))));
    return aFirstDay.daysTo(aEvent.Start.date()) < aDayCount && aTo >= 0 && aFrom <= aTo;
}

// Rows of the all-day band, each event in the first row where its days are free.
QList<int> PackAllDay(const QList<TvqDiaryEvent> &aEvents, const QDate &aFirstDay, int aDayCount, int &aRows)
{
    // A row of -1 marks an event that has no place in the band, either timed or outside the days
    // shown; LayoutDayView skips by it.
    QList<int> rowOf(aEvents.size(), -1);
    QList<QList<bool>> used;
    for (int i = 0; i < aEvents.size(); ++i) {
        int from = 0, to = 0;
        if (!IsAllDay(aEvents[i]) || !AllDaySpan(aEvents[i], aFirstDay, aDayCount, from, to))
            continue;
        int row = 0;
        // The search ends because a freshly added row is free on all days. Events over days 0-2, 1
        // and 3, in that order, get rows 0, 1 and 0, which makes two rows.
        for (;; ++row) {
            if (row == used.size())
                used << QList<bool>(aDayCount, false);
            bool free = true;
            for (int d = from; d <= to && free; ++d)
                free = !used[row][d];
            if (free)
                break;
        }
        for (int d = from; d <= to; ++d)
            used[row][d] = true;
        rowOf[i] = row;
    }
    aRows = int(used.size());
    return rowOf;
}

} // namespace

int AllDayRowCount(const QList<TvqDiaryEvent> &aEvents, const QDate &aFirstDay, int aDayCount)
{
    int rows = 0;
    // Runs the very packing LayoutDayView uses, so a band sized from this count has room for the
    // boxes placed in it.
    PackAllDay(aEvents, aFirstDay, aDayCount, rows);
    return rows;
}

QList<TvqEventBox> LayoutDayView(const QList<TvqDiaryEvent> &aEvents, const TvqDayGrid &aGrid)
{
    QList<TvqEventBox> out;
    if (aGrid.DayCount <= 0 || aEvents.isEmpty())
        return out;
    // The all-day boxes use this width as well, so Area and AllDayArea must share their left edge
    // and width.
    const double columnWidth = aGrid.Area.width() / aGrid.DayCount;
    int rows = 0;
    const QList<int> allDayRow = PackAllDay(aEvents, aGrid.FirstDay, aGrid.DayCount, rows);
    for (int i = 0; i < aEvents.size(); ++i) {
        if (allDayRow[i] < 0)
            continue;
        int from = 0, to = 0;
        AllDaySpan(aEvents[i], aGrid.FirstDay, aGrid.DayCount, from, to);
        TvqEventBox b;
        b.Event = i;
        b.Day = from;
        b.Days = to - from + 1;
        b.AllDay = true;
        b.Rect = QRectF(aGrid.AllDayArea.left() + from * columnWidth,
                        aGrid.AllDayArea.top() + allDayRow[i] * aGrid.AllDayRowHeight, b.Days * columnWidth,
                        aGrid.AllDayRowHeight);
        out << b;
    }

    // The timed events of each day, by start (then by their order), overlaps side by side.
    std::map<int, QList<int>> byDay;
    // A timed event lies within one day by the test in IsAllDay, so the column of its start date
    // is enough. Those outside the days shown are left out.
    for (int i = 0; i < aEvents.size(); ++i) {
        if (IsAllDay(aEvents[i]))
            continue;
        const qint64 day = aGrid.FirstDay.daysTo(aEvents[i].Start.date());
        if (day >= 0 && day < aGrid.DayCount)
            byDay[int(day)] << i;
    }
    const double perMinute = aGrid.Area.height() / (24.0 * 60.0);
    for (auto &[day, list] : byDay) {
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            return WallSeconds(aEvents[a].Start) < WallSeconds(aEvents[b].Start);
        });
        qsizetype groupBegin = 0;
        while (groupBegin < list.size()) {
            // One group: events linked by overlaps; each takes the first column free at its start.
            QList<qint64> columnEnds;
            QList<int> columnOf;
            qint64 groupEnd = 0;
            qsizetype k = groupBegin;
            for (; k < list.size(); ++k) {
                const TvqDiaryEvent &e = aEvents[list[k]];
                const qint64 start = WallSeconds(e.Start), finish = WallSeconds(e.Finish);
                // An event starting exactly when the group ends opens a new group, so back-to-back
                // events keep the full width.
                if (k > groupBegin && start >= groupEnd)
                    break;
                int column = 0;
                // Looks for the first column whose last event is over. With 09:00-11:00,
                // 09:30-10:00 and 10:00-10:30 the columns are 0, 1 and 1, so the group is two
                // columns wide, not three.
                while (column < columnEnds.size() && columnEnds[column] > start)
                    ++column;
                if (column == columnEnds.size())
                    columnEnds << finish;
                else
                    columnEnds[column] = finish;
                columnOf << column;
                // Keeps the latest finish of the group, not that of the last event: a long first
                // event still links later ones after a short one has ended.
                if (k == groupBegin || finish > groupEnd)
                    groupEnd = finish;
            }
            // The whole group shares one width, even at hours where fewer of its events overlap,
            // so its columns line up.
            const double width = columnWidth / columnEnds.size();
            for (qsizetype j = groupBegin; j < k; ++j) {
                const TvqDiaryEvent &e = aEvents[list[j]];
                const qint64 dayStart = e.Start.date().toJulianDay() * 86400;
                const double top = (WallSeconds(e.Start) - dayStart) / 60.0;
                const double bottom = std::min(24.0 * 60.0, (WallSeconds(e.Finish) - dayStart) / 60.0);
                TvqEventBox b;
                b.Event = list[j];
                b.Day = day;
                // Short or zero-length events are drawn at least fifteen minutes tall, to stay
                // visible and clickable. The overlap test above works on the real times, not on
                // this height.
                b.Rect = QRectF(aGrid.Area.left() + day * columnWidth + columnOf[j - groupBegin] * width,
                                aGrid.Area.top() + top * perMinute, width,
                                std::max(perMinute * 15, (bottom - top) * perMinute));
                out << b;
            }
            groupBegin = k;
        }
    }
    return out;
}

namespace {

// The well-known integer method for Gregorian Easter. For 2026: a=12, h=12, l=2, m=0, so the sum
// is 128; 128/31 gives month 4 and 128%31+1 gives day 5, that is 5 April.
QDate EasterSunday(int aYear)
{
    const int a = aYear % 19, b = aYear / 100, c = aYear % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(aYear, month, day);
}

// Takes at most six steps: 1 May 2026 is a Friday, so the answer is 4 May.
QDate FirstMonday(int aYear, int aMonth)
{
    QDate d(aYear, aMonth, 1);
    while (d.dayOfWeek() != Qt::Monday)
        d = d.addDays(1);
    return d;
}

// Walks back from the month's end, whatever its length: 31 May 2026 is a Sunday, so the answer is
// 25 May.
QDate LastMonday(int aYear, int aMonth)
{
    QDate d(aYear, aMonth, QDate(aYear, aMonth, 1).daysInMonth());
    while (d.dayOfWeek() != Qt::Monday)
        d = d.addDays(-1);
    return d;
}

// Dates written day/month/year.
void AddDates(QList<std::pair<QDate, QString>> &aOut, const QString &aTitle, const char *aDates)
{
    // The lists are adjacent string literals joined by the compiler, so a line that another
    // follows must end in a space; without it two dates would run together and parse as an invalid
    // date.
    for (const QString &text : QString::fromLatin1(aDates).split(u' ', Qt::SkipEmptyParts))
        aOut.append({QDate::fromString(text, QStringLiteral("dd/MM/yyyy")), aTitle});
}

} // namespace

QList<std::pair<QDate, QString>> UKHolidays()
{
    QList<std::pair<QDate, QString>> out;
    // The result is grouped by year or by title, not sorted by date, so callers must not count on
    // date order.
    for (int y = 2009; y <= 2025; ++y) {
        out.append({QDate(y, 12, 25), QStringLiteral("Christmas")});
        out.append({QDate(y, 12, 26), QStringLiteral("Boxing Day")});
        out.append({QDate(y, 1, 1), QStringLiteral("New Year's Day")});
        out.append({QDate(y, 10, 31), QStringLiteral("Halloween")});
    }
    AddDates(out, QStringLiteral("Good Friday"),
             "02/04/2010 22/04/2011 06/04/2012 29/03/2013 03/04/2015 25/03/2016 14/04/2017 30/03/2018 "
             "19/04/2019 10/04/2020 02/04/2021");
    AddDates(out, QStringLiteral("Easter Monday"),
             "25/04/2011 09/04/2012 01/04/2013 06/04/2015 28/03/2016 17/04/2017 02/04/2018 22/04/2019 "
             "13/04/2020 05/04/2021");
    AddDates(out, QStringLiteral("May Day"),
             "03/05/2010 02/05/2011 07/05/2012 06/05/2013 05/05/2014 04/05/2015 02/05/2016");
    AddDates(out, QStringLiteral("Spring Bank Holiday"),
             "31/05/2010 30/05/2011 28/05/2012 27/05/2013 26/05/2014 25/05/2015 30/05/2016 29/05/2017 "
             "28/05/2018 27/05/2019 25/05/2020 31/05/2021");
    AddDates(out, QStringLiteral("August Bank Holiday"),
             "31/08/2009 30/08/2010 29/08/2011 27/08/2012 26/08/2013 25/08/2014 31/08/2015 29/08/2016 "
             "28/08/2017 27/08/2018 26/08/2019");
    // Past the kept dates, the same holidays by their rules.
    for (int y = 2026; y <= 2100; ++y) {
        // The two Easter holidays hang on this date: 5 April 2026 gives Good Friday on the 3rd and
        // Easter Monday on the 6th.
        const QDate easter = EasterSunday(y);
        out.append({QDate(y, 1, 1), QStringLiteral("New Year's Day")});
        out.append({easter.addDays(-2), QStringLiteral("Good Friday")});
        out.append({easter.addDays(1), QStringLiteral("Easter Monday")});
        out.append({FirstMonday(y, 5), QStringLiteral("May Day")});
        out.append({LastMonday(y, 5), QStringLiteral("Spring Bank Holiday")});
        out.append({LastMonday(y, 8), QStringLiteral("August Bank Holiday")});
        out.append({QDate(y, 10, 31), QStringLiteral("Halloween")});
        out.append({QDate(y, 12, 25), QStringLiteral("Christmas")});
        out.append({QDate(y, 12, 26), QStringLiteral("Boxing Day")});
    }
    return out;
}

QString DiaryDateTimeText(const QDateTime &aTime)
{
    // The text carries no zone and no milliseconds; an invalid time gives an empty string.
    return aTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
