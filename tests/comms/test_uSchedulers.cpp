// The diary: the layout of a source's rows as a table of cases, boxes of the day view, the
// holidays kept and computed, and against the server the sources loaded for a period, moves
// written back (or refused and reloaded), sources that fail or lack columns, the row warning and
// the ticks of each user.
#include "comms/uSchedulers.h"
#include "comms/uSchedulers_p.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "platform/engine/Engine.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Tests the diary from the layout of plain rows up to sources loaded from, and moves written back
// to, a real server. The first tests need no database: they pass rows, events or rectangles to the
// layout and painting functions and compare exact times, boxes or pixels. The Diary fixture
// creates two tables, gives their business objects a diary script each and seeds the same few rows
// before each test. Most tests then construct a scheduler, select days, which loads the sources,
// and look events up by caption. The dates lie years ahead, in 2031 to 2033, except where the
// current day itself is tested.
QDateTime At(int aDay, int aHour, int aMinute = 0)
{
    return QDateTime(QDate(2031, 3, aDay), QTime(aHour, aMinute));
}

// A row without aEnd stands for a NULL end or for a source that has no end column; the layout is
// told which by a separate argument. The ID and title are the same for all rows because the layout
// cases compare times only.
TvqDiaryRow Row(const QDateTime &aStart, const std::optional<QDateTime> &aEnd = std::nullopt)
{
    TvqDiaryRow r;
    r.ID = 1;
    r.Title = QStringLiteral("row");
    r.DateStart = aStart;
    r.DateEnd = aEnd;
    return r;
}

// HasDateEnd belongs to the source, not to a row: it says whether the query has an end column at
// all. Expected holds start and finish in the order of Rows.
struct TLayoutCase
{
    const char *Name;
    QList<TvqDiaryRow> Rows;
    bool HasDateEnd;
    QList<std::pair<QDateTime, QDateTime>> Expected;
};

TEST(DiaryLayout, RowsBecomeEventsByTheSlotRule)
{
    // Untimed rows of one day take the hours from 08:00 on. The fifteenth stands at 22:00 to
    // 23:00, and the sixteenth goes back to 08:00 instead of running up to midnight.
    QList<TvqDiaryRow> sixteen;
    QList<std::pair<QDateTime, QDateTime>> sixteenExpected;
    for (int i = 0; i < 16; ++i) {
        sixteen << Row(At(3, 0));
        const int hour = i < 15 ? 8 + i : 8;
        sixteenExpected.append({At(3, hour), At(3, hour + 1)});
    }
    // A start at midnight counts as untimed and takes the next free hour of its day from 08:00; a
    // timed row keeps its time and sets the next untimed row back to 08:00. 00:30 without an end
    // column is moved to 08:30. An end that is missing, equal to the start or before it becomes
    // the start plus one hour.
    const QList<TLayoutCase> cases = {
        {"untimed rows, then a timed row resets the slots",
         {Row(At(3, 0)), Row(At(3, 0)), Row(At(3, 0)), Row(At(3, 10, 30)), Row(At(3, 0))},
         false,
         {{At(3, 8), At(3, 9)},
          {At(3, 9), At(3, 10)},
          {At(3, 10), At(3, 11)},
          {At(3, 10, 30), At(3, 11, 30)},
          {At(3, 8), At(3, 9)}}},
        {"sixteen untimed rows of one start", sixteen, false, sixteenExpected},
        {"end before start lasts an hour", {Row(At(3, 10), At(3, 9))}, true, {{At(3, 10), At(3, 11)}}},
        {"end equal to start lasts an hour", {Row(At(3, 14), At(3, 14))}, true, {{At(3, 14), At(3, 15)}}},
        {"end kept", {Row(At(3, 14), At(5, 9))}, true, {{At(3, 14), At(5, 9)}}},
        {"00:30 without DateEnd stands at 08:30", {Row(At(3, 0, 30))}, false, {{At(3, 8, 30), At(3, 9, 30)}}},
        {"a NULL end in a source with DateEnd", {Row(At(3, 11))}, true, {{At(3, 11), At(3, 12)}}},
        {"a new day starts again at 08:00",
         {Row(At(3, 0)), Row(At(3, 0)), Row(At(4, 0))},
         false,
         {{At(3, 8), At(3, 9)}, {At(3, 9), At(3, 10)}, {At(4, 8), At(4, 9)}}},
    };
    for (const TLayoutCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QList<TvqDiaryEvent> events = LayoutDiaryRows(c.Rows, c.HasDateEnd);
        // Stops here on a different count, since the loop below would otherwise index past the
        // shorter list.
        ASSERT_EQ(events.size(), c.Expected.size());
        for (int i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].Start, c.Expected[i].first) << i;
            EXPECT_EQ(events[i].Finish, c.Expected[i].second) << i;
        }
    }
}

TEST(DiaryLayout, DayViewPutsOverlapsSideBySideAndLongEventsInTheAllDayBand)
{
    auto event = [](const QDateTime &aStart, const QDateTime &aFinish) {
        TvqDiaryEvent e;
        e.Start = aStart;
        e.Finish = aFinish;
        return e;
    };
    // Two that overlap, one alone later that day, one of two whole days, one on the second day,
    // and one outside the days shown.
    const QList<TvqDiaryEvent> events = {event(At(3, 9), At(3, 11)),  event(At(3, 10), At(3, 12)),
                                         event(At(3, 13), At(3, 14)), event(At(3, 9), At(5, 9)),
                                         event(At(4, 9), At(4, 10)),  event(At(9, 9), At(9, 10))};
    // The numbers make the geometry easy to check: 200 wide for two days is 100 a day, and 2400
    // high for 24 hours is 100 an hour.
    TvqDayGrid grid;
    grid.FirstDay = QDate(2031, 3, 3);
    grid.DayCount = 2;
    grid.Area = QRectF(0, 100, 200, 2400);
    grid.AllDayArea = QRectF(0, 80, 200, 20);
    const QList<TvqEventBox> boxes = LayoutDayView(events, grid);
    ASSERT_EQ(boxes.size(), 5); // the event of the 9th is outside the days
    // Boxes are found by their event's index, so the order in which the layout returns them does
    // not matter. An event without a box gives index -1, and the comparisons below then fail.
    auto box = [&](int aEvent) {
        for (const TvqEventBox &b : boxes)
            if (b.Event == aEvent)
                return b;
        TvqEventBox none;
        none.Event = -1;
        return none;
    };
    // 09:00 stands 900 below the top of the area, which is itself at 100. Events 0 and 1 overlap
    // from 10:00 to 11:00, so each gets half of the day's 100; event 2 overlaps neither and keeps
    // the full width.
    EXPECT_EQ(box(0).Rect, QRectF(0, 100 + 900, 50, 200));
    EXPECT_EQ(box(1).Rect, QRectF(50, 100 + 1000, 50, 200));
    EXPECT_EQ(box(2).Rect, QRectF(0, 100 + 1300, 100, 100));
    EXPECT_TRUE(box(3).AllDay);
    EXPECT_EQ(box(3).Rect, QRectF(0, 80, 200, 18)); // clipped to the two days shown
    EXPECT_EQ(box(4).Rect, QRectF(100, 100 + 900, 100, 100));
    EXPECT_EQ(AllDayRowCount(events, grid.FirstDay, 2), 1);
}

TEST(DiaryPaint, TimesOnTheBoxesReadAsTheirFormat)
{
    // Runs through all 1440 minutes of a day with seconds from 0 to 6. The date is a Sunday on
    // which clocks go forward in Europe; both sides format the same QDateTime, so an hour the
    // local zone skips still compares like with like.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const QDateTime t(QDate(2031, 3, 30), QTime(minute / 60, minute % 60, minute % 7));
        ASSERT_EQ(DiaryTimeText(t), t.toString(QStringLiteral("HH:mm"))) << minute;
    }
    // An invalid time must give the same text as Qt gives for one.
    EXPECT_EQ(DiaryTimeText(QDateTime()), QDateTime().toString(QStringLiteral("HH:mm")));
}

// The boxes' outlines are filled as strips on a raster device: the pixels must be the painter's own.
TEST(DiaryPaint, FramedRectsMatchThePaintersRectangles)
{
    // Most cases leave Antialiased out and so take false; the transform is left at identity by an
    // empty pair of braces.
    struct TCase
    {
        const char *Name;
        QRectF Rect;
        QBrush Brush;
        QTransform Transform;
        bool Antialiased = false;
    };
    const QBrush label(QColor(0xC8, 0xE6, 0xFF));
    // Fractions decide which pixel an edge falls on, so there are cases at a half and just beside
    // it. The translucent brush shows a pixel that was painted twice or left out, and the sizes
    // around two pixels are those where opposite edges meet. Scaling, antialiasing and a move by a
    // fraction test positions that do not fall on whole pixels.
    QList<TCase> cases = {
        {"a weeks view box", QRectF(201, 22 + 146.333333 + 18 + 1, 198, 15), label, {}},
        {"a weeks view cell", QRectF(400, 22 + 2 * 146.333333, 200, 146.333333), Qt::NoBrush, {}},
        {"whole pixels", QRectF(10, 10, 40, 20), label, {}},
        {"halves", QRectF(10.5, 10.5, 40.5, 20.5), label, {}},
        {"just under halves", QRectF(10.49, 10.51, 39.99, 20.01), label, {}},
        {"partly off the picture", QRectF(-3.3, 90.7, 30, 30), label, {}},
        {"a translucent brush", QRectF(12.25, 30.75, 33, 9.5), QBrush(QColor(0, 0, 255, 90)), {}},
        {"a hatched brush", QRectF(12.25, 30.75, 33, 9.5), QBrush(Qt::blue, Qt::DiagCrossPattern), {}},
        {"two pixels wide", QRectF(40.6, 30.2, 2, 9.5), label, {}},
        {"two pixels high", QRectF(40.6, 30.2, 19.5, 2), label, {}},
        {"thinner than two pixels", QRectF(20.3, 20.6, 1.4, 30), label, {}},
        {"flatter than two pixels", QRectF(20.3, 20.6, 30, 1.2), label, {}},
        {"moved by whole pixels", QRectF(5.6, 7.2, 30.1, 12.9), label, QTransform::fromTranslate(11, 4)},
        {"moved by a fraction", QRectF(5.6, 7.2, 30.1, 12.9), label, QTransform::fromTranslate(0.5, 0.25)},
        {"scaled for a printer page", QRectF(5.6, 7.2, 30.1, 12.9), label, QTransform::fromScale(1.7, 1.3)},
        {"antialiased", QRectF(5.6, 7.2, 30.1, 12.9), label, {}, true},
    };
    // And a sweep of sizes and places.
    QRandomGenerator random(11);
    // The fixed seed repeats the same 600 rectangles. Positions stay below 60 and sizes below 60
    // by 40, so they fit in the 128 by 128 picture, and the brush goes round no brush, opaque and
    // translucent.
    for (int i = 0; i < 600; ++i)
        cases.append({"swept",
                      QRectF(random.bounded(6000) / 100.0, random.bounded(6000) / 100.0,
                             random.bounded(6000) / 100.0, random.bounded(4000) / 100.0),
                      i % 3 == 0   ? QBrush(Qt::NoBrush)
                      : i % 3 == 1 ? label
                                   : QBrush(QColor(0, 0, 255, 90)),
                      {}});
    const QColor pen(0x60, 0x60, 0x60);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The 600 swept cases share one name, so the rectangle itself has to be in the trace for a
        // failure to be found again.
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(c.Rect.x())
                         .arg(c.Rect.y())
                         .arg(c.Rect.width())
                         .arg(c.Rect.height())
                         .toStdString());
        QImage expected(128, 128, QImage::Format_RGB32), painted(128, 128, QImage::Format_RGB32);
        expected.fill(Qt::white);
        painted.fill(Qt::white);
        {
            // The inner block ends the painter before the pictures are compared; an image should
            // not be read while a painter is still active on it.
            QPainter p(&expected);
            p.setTransform(c.Transform);
            p.setRenderHint(QPainter::Antialiasing, c.Antialiased);
            p.setPen(pen);
            p.setBrush(c.Brush);
            p.drawRect(c.Rect);
        }
        {
            QPainter p(&painted);
            p.setTransform(c.Transform);
            p.setRenderHint(QPainter::Antialiasing, c.Antialiased);
            DrawFramedRect(p, c.Rect, pen, c.Brush);
            // The painter is left as drawRect leaves it, for what is drawn next.
            EXPECT_EQ(p.pen(), QPen(pen));
            EXPECT_EQ(p.brush(), c.Brush);
        }
        // Exact equality with no tolerance: one differing pixel anywhere in the picture fails the
        // case.
        EXPECT_TRUE(painted == expected);
    }
}

TEST(DiaryLayout, HolidaysKeepTheirDatesAndFollowTheRulesAfter)
{
    const QList<std::pair<QDate, QString>> all = UKHolidays();
    // Matches the date and the title together, so a holiday with the right date under another name
    // does not count.
    auto has = [&](const QDate &aDate, const char *aTitle) {
        return all.contains(std::pair<QDate, QString>(aDate, QString::fromLatin1(aTitle)));
    };
    EXPECT_TRUE(has(QDate(2009, 12, 25), "Christmas"));
    EXPECT_TRUE(has(QDate(2021, 4, 2), "Good Friday"));
    EXPECT_TRUE(has(QDate(2019, 8, 26), "August Bank Holiday"));
    EXPECT_TRUE(has(QDate(2025, 10, 31), "Halloween"));
    // By rule from 2026 on.
    EXPECT_TRUE(has(QDate(2026, 4, 3), "Good Friday"));
    // Easter Sunday is 5 April in 2026, so Good Friday is the 3rd and Easter Monday the 6th. May
    // Day is the first Monday of May, and the spring and August holidays are the last Mondays of
    // their months: 25 May and 31 August.
    EXPECT_TRUE(has(QDate(2026, 4, 6), "Easter Monday"));
    EXPECT_TRUE(has(QDate(2026, 5, 4), "May Day"));
    EXPECT_TRUE(has(QDate(2026, 5, 25), "Spring Bank Holiday"));
    EXPECT_TRUE(has(QDate(2026, 8, 31), "August Bank Holiday"));
    EXPECT_TRUE(has(QDate(2027, 3, 26), "Good Friday"));
    EXPECT_TRUE(has(QDate(2030, 12, 26), "Boxing Day"));
    // Shows that the list made by rule reaches at least the beginning of the year 2100.
    EXPECT_TRUE(has(QDate(2100, 1, 1), "New Year's Day"));
    EXPECT_EQ(DiaryDateTimeText(At(3, 9, 5)), QStringLiteral("2031-03-03 09:05:00"));
}

// ---- against the server

const QString JobsScript =
    QStringLiteral("SELECT ID, 'Jobs' AS TableName, \"Name\" AS Title, DateStart, DateEnd, Complete AS "
                   "ReadOnly, 3 AS StateID, "
                   "Note AS Hint FROM \"Jobs\" WHERE DateStart BETWEEN '%s' AND '%s' ORDER BY DateStart");
// Differs from the Jobs script on purpose: the table's name comes as LinkTable instead of
// TableName, the start is another column under an alias, there is no end, state or hint, and the
// period is put in through numbered placeholders instead of plain ones. The diary must accept both
// forms.
const QString TasksScript = QStringLiteral("SELECT ID, 'Tasks' AS LinkTable, \"Name\" AS Title, DateWanted "
                                           "AS DateStart, false AS ReadOnly FROM \"Tasks\" "
                                           "WHERE DateWanted BETWEEN '%0:s' AND '%1:s'");

// Each test starts from the same three jobs and one task, with no saved settings. A test that
// needs more adds sources whose names start with 'Diary test', because SetUp removes them by that
// prefix.
class Diary : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        // The tables come before the database object connects, which is when it reads their columns.
        static bool made = false;
        if (!made) {
            made = true;
            // A connection of its own, because this runs before the base class's SetUp; the
            // statements after that call use Side().
            const auto side = TestConnection(TestDatabase());
            side->Exec(QStringLiteral(
                "CREATE TABLE \"Jobs\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(200) NULL, "
                "\"DateStart\" DATETIME NULL, \"DateEnd\" DATETIME NULL, \"Complete\" TINYINT(1) "
                "NOT NULL DEFAULT 0, \"Note\" VARCHAR(200) NULL, PRIMARY KEY (\"ID\"))"));
            side->Exec(
                QStringLiteral("CREATE TABLE \"Tasks\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(200) NULL, "
                               "\"DateWanted\" DATETIME NULL, PRIMARY KEY (\"ID\"))"));
            // DAYOFWEEK counts Sunday as 1 and Saturday as 7. The trigger fires on updates only,
            // so rows can be inserted on any day, and it gives the tests a move that the server
            // refuses.
            side->Exec(
                QStringLiteral("CREATE TRIGGER \"Tasks_NoWeekends\" BEFORE UPDATE ON \"Tasks\" FOR EACH ROW "
                               "IF DAYOFWEEK(NEW.\"DateWanted\") IN (1, 7) THEN SIGNAL SQLSTATE '45000' SET "
                               "MESSAGE_TEXT = 'No tasks at weekends'; END IF"));
        }
        TEditorsTest::SetUp();
        Side().Exec(QStringLiteral("DELETE FROM \"Jobs\""));
        Side().Exec(QStringLiteral("DELETE FROM \"Tasks\""));
        // Job 1 is timed, and its title has markup, an apostrophe and an ampersand to show that
        // titles are not changed. Job 2 is untimed, has no end and is read-only because its
        // Complete column is 1. Job 3 lies in June, outside the week that most tests select.
        Side().Exec(QStringLiteral(
            "INSERT INTO \"Jobs\" VALUES (1, 'Deliver <b>O''Neil</b> & co', '2031-03-04 10:30:00', "
            "'2031-03-04 12:00:00', 0, 'Van 2'), (2, 'Done job', '2031-03-05 00:00:00', NULL, 1, NULL), "
            "(3, 'Far away', '2031-06-01 10:00:00', NULL, 0, NULL)"));
        Side().Exec(QStringLiteral("INSERT INTO \"Tasks\" VALUES (7, 'Call back', '2031-03-06 14:00:00')"));
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'Diary test%'"));
        // Settings saved by one test would otherwise decide which sources are ticked in the next.
        Side().Exec(QStringLiteral("DELETE FROM SystemDB.\"ConfigurationSettings\" WHERE \"SectionName\" IN "
                                   "('TvqScheduler', 'TvqBOScheduler')"));
        // Adds both objects first, as the scripts are then set on objects looked up by name.
        AddBusinessObject(QStringLiteral("Jobs"), QString());
        AddBusinessObject(QStringLiteral("Tasks"), QString());
        BusinessObjectByName(QStringLiteral("Jobs"))->SetDiaryScript(JobsScript);
        BusinessObjectByName(QStringLiteral("Tasks"))->SetDiaryScript(TasksScript);
    }
    void TearDown() override
    {
        // Takes the scripts away again before the base class tears down. The lookup is tested for
        // null, so a name that was not registered is passed over.
        for (const char *name : {"Jobs", "Tasks"})
            if (TvqBusinessObject *bo = BusinessObjectByName(QString::fromLatin1(name)))
                bo->SetDiaryScript(QString());
        TEditorsTest::TearDown();
    }

    // The two TypeID lookups mark the row as a custom resource of the scheduler. The query travels
    // as a bound value, so its quotes and placeholders reach the table unchanged. The tests add
    // their sources before they construct the diary that is to show them.
    void AddSource(const QString &aName, const QString &aSQL)
    {
        Side().Exec(QStringLiteral(
                        "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LocationID\", \"ComponentID\") "
                        "VALUES (:n, :s, TypeID('Scheduler'), TypeID('Custom Resource'))"),
                    {{QStringLiteral("n"), aName}, {QStringLiteral("s"), aSQL}});
    }

    // Sorted, so that comparisons do not depend on the order in which the sources were loaded.
    static QStringList Titles(const TvqScheduler &aDiary)
    {
        QStringList out;
        for (const TvqDiaryEvent &e : aDiary.Events())
            out << e.Caption;
        out.sort();
        return out;
    }
    static int SourceIndex(const TvqScheduler &aDiary, const QString &aCaption)
    {
        for (int i = 0; i < aDiary.SourceCount(); ++i)
            if (aDiary.SourceCaption(i) == aCaption)
                return i;
        return -1;
    }
    // Gives the first event with this caption, or -1 if there is none. An index holds only for the
    // events loaded now: after a move or another period it has to be looked up again.
    static int IndexOf(const TvqScheduler &aDiary, const QString &aCaption)
    {
        for (int i = 0; i < aDiary.Events().size(); ++i)
            if (aDiary.Events()[i].Caption == aCaption)
                return i;
        return -1;
    }
};

TEST_F(Diary, ResourceAndDiaryScriptsLoadForThePeriodWithTitlesAsTheyStand)
{
    // A source with no table behind it: the condition only tests whether 7 March lies in the
    // period, which shows that the diary puts its dates into the placeholders and that the last
    // selected day is included.
    AddSource(
        QStringLiteral("Diary test holidays"),
        QStringLiteral(
            "SELECT 90 AS ID, 'Staff party' AS Title, TIMESTAMP'2031-03-07 18:00:00' AS DateStart, true "
            "AS ReadOnly FROM DUAL WHERE '2031-03-07' BETWEEN '%s' AND '%s'"));
    TvqBOScheduler diary;
    // One added resource and the two business objects. The resource stands first, while the order
    // of the two objects is left open.
    ASSERT_EQ(diary.SourceCount(), 3);
    EXPECT_EQ(diary.SourceCaption(0), QStringLiteral("Diary test holidays"));
    EXPECT_GE(SourceIndex(diary, QStringLiteral("Jobs")), 1);
    EXPECT_GE(SourceIndex(diary, QStringLiteral("Tasks")), 1);
    diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 7));
    // The job of June is missing because its script is limited to the period. The markup and the
    // ampersand come through unchanged; only the doubled quote of the SQL text is a single one.
    EXPECT_EQ(Titles(diary),
              (QStringList{QStringLiteral("Call back"), QStringLiteral("Deliver <b>O'Neil</b> & co"),
                           QStringLiteral("Done job"), QStringLiteral("Staff party")}));
    const TvqDiaryEvent &job = diary.Events()[IndexOf(diary, QStringLiteral("Deliver <b>O'Neil</b> & co"))];
    EXPECT_EQ(job.Start, At(4, 10, 30));
    EXPECT_EQ(job.Finish, At(4, 12));
    EXPECT_EQ(job.Hint, QStringLiteral("Van 2"));
    EXPECT_EQ(job.TableName, QStringLiteral("Jobs"));
    EXPECT_EQ(job.Source, QStringLiteral("Jobs"));
    EXPECT_FALSE(job.ReadOnly);
    // Stored at midnight, so the slot rule shows it at 08:00 although the database still holds
    // 00:00.
    const TvqDiaryEvent &done = diary.Events()[IndexOf(diary, QStringLiteral("Done job"))];
    EXPECT_EQ(done.Start, At(5, 8));
    EXPECT_EQ(done.Finish, At(5, 9)); // a NULL end: an hour
    EXPECT_TRUE(done.ReadOnly);
    // BeforeDragEvent says whether a drag may start, and a read-only event refuses.
    EXPECT_FALSE(diary.BeforeDragEvent(done));
    EXPECT_EQ(diary.Events()[IndexOf(diary, QStringLiteral("Call back"))].TableName, QStringLiteral("Tasks"));
    EXPECT_EQ(diary.Events()[IndexOf(diary, QStringLiteral("Staff party"))].Source,
              QStringLiteral("Diary test holidays"));

    // Every view paints what it holds; the year view's twelve months reach the job of June.
    for (int view : {0, 1, 4}) {
        // Changing the view also changes the period that is loaded: the year view finds the job of
        // 1 June and so holds five events, the other two hold four.
        diary.ViewClick(view);
        EXPECT_EQ(diary.Events().size(), view == 4 ? 5 : 4);
        // The painted picture is not compared here; these lines only run the painting code of each
        // view with real events.
        QImage picture(800, 600, QImage::Format_RGB32);
        QPainter p(&picture);
        diary.PaintCurrentView(p, picture.rect());
    }
}

TEST_F(Diary, TheWeeksViewListsEachDaysEventsByStartALineEach)
{
    TvqScheduler diary;
    // The view is chosen before the days, so that the selection applies to the weeks view.
    diary.ViewClick(1);
    // January 2033 has no rows; its four weeks run from Monday the 3rd to Sunday the 30th.
    diary.SelectDays(QDate(2033, 1, 3), QDate(2033, 1, 30));
    auto at = [](int aDay, int aHour) { return QDateTime(QDate(2033, 1, aDay), QTime(aHour, 0)); };
    // Puts an event straight into the loaded list, with no table or source behind it, so the test
    // controls exact times that no row gives. Loading another period would not bring these events
    // back.
    auto add = [&](const char *aTitle, const QDateTime &aStart, const QDateTime &aFinish) {
        diary.AddEvent(1, QString::fromLatin1(aTitle), QString(), QString(), aStart, aFinish, false,
                       Qt::white, QString(), QString());
    };
    // The cases are an event that began before the first day, two added in reverse order of time,
    // one over three days, five on a day with room for four, one that ends exactly at midnight and
    // one that runs past the last day.
    add("from the day before", at(2, 10), at(3, 11));
    add("later", at(4, 10), at(4, 11));
    add("earlier", at(4, 9), at(4, 10));
    add("over the weekend", at(7, 15), at(9, 12));
    for (int i = 0; i < 5; ++i) // four lines fit a cell: the fifth is left out
        add(i < 4 ? "busy" : "no line left", at(11, 8 + i), at(11, 9 + i));
    add("to midnight", at(12, 22), at(13, 0));
    add("on the last Sunday", at(30, 23), at(31, 1));

    // A second view on the same diary, outside its window, so that the test can set its size: four
    // rows of 100 below the header, and 700 across for seven columns.
    TvqSchedulerView weeks(&diary, svWeeks, nullptr);
    weeks.resize(700, int(TvqSchedulerView::HeaderHeight) + 4 * 100);
    // The defaulted comparison lets whole lists be compared at once, order included.
    struct TBox
    {
        QString Title;
        int Day, Line;
        bool operator==(const TBox &) const = default;
    };
    auto boxes = [&](double aCellWidth) {
        QList<TBox> out;
        for (const TvqEventBox &b : weeks.Boxes(QRectF(weeks.rect()))) {
            const double y = b.Rect.top() - TvqSchedulerView::HeaderHeight;
            const int line = int(std::lround(y - std::floor(y / 100) * 100 - 18)) / 17;
            out.append({diary.Events()[b.Event].Caption, b.Day, line});
            const int columns = int(std::lround(700 / aCellWidth));
            const int week = b.Day / columns; // the row of weeks the day is in
            EXPECT_EQ(b.Rect,
                      QRectF((b.Day % columns) * aCellWidth,
                             TvqSchedulerView::HeaderHeight + week * 100 + 18 + line * 17, aCellWidth, 17));
        }
        return out;
    };
    const QString busy = QStringLiteral("busy");
    // Day 0 is Monday the 3rd, so the 11th is day 8 and the 30th is day 27. An event that covers
    // several days gives a box on each, but one that ends at midnight gives none on the next day.
    // Within a day the earlier start comes first, although it was added later.
    EXPECT_EQ(boxes(100), (QList<TBox>{{QStringLiteral("from the day before"), 0, 0},
                                       {QStringLiteral("earlier"), 1, 0},
                                       {QStringLiteral("later"), 1, 1},
                                       {QStringLiteral("over the weekend"), 4, 0},
                                       {QStringLiteral("over the weekend"), 5, 0},
                                       {QStringLiteral("over the weekend"), 6, 0},
                                       {busy, 8, 0},
                                       {busy, 8, 1},
                                       {busy, 8, 2},
                                       {busy, 8, 3},
                                       {QStringLiteral("to midnight"), 9, 0},
                                       {QStringLiteral("on the last Sunday"), 27, 0}}));
    // Without the weekends the days close up, five a week.
    diary.HideWeekendClick();
    // With five columns of 140 the days are counted without weekends: Tuesday the 11th becomes 5 +
    // 1 = 6 and the 12th becomes 7. The long event keeps its Friday only, and the one on the last
    // Sunday disappears.
    EXPECT_EQ(boxes(140), (QList<TBox>{{QStringLiteral("from the day before"), 0, 0},
                                       {QStringLiteral("earlier"), 1, 0},
                                       {QStringLiteral("later"), 1, 1},
                                       {QStringLiteral("over the weekend"), 4, 0},
                                       {busy, 6, 0},
                                       {busy, 6, 1},
                                       {busy, 6, 2},
                                       {busy, 6, 3},
                                       {QStringLiteral("to midnight"), 7, 0}}));
}

TEST_F(Diary, TheWeeksViewNumbersTodayInBoldAndTheOtherDaysPlain)
{
    TvqScheduler diary;
    diary.ViewClick(1);
    // Today must really be the current date, because the view compares against the clock. The
    // dates shown therefore differ from run to run, and the expected picture is built from what
    // was painted.
    const QDate today = QDate::currentDate();
    diary.SelectDays(today.addDays(-7), today); // today past the first row
    TvqSchedulerView weeks(&diary, svWeeks, nullptr);
    // The view shows whole weeks, so the days divide by seven without a remainder and each row can
    // be given a height of exactly 100.
    const int days = int(weeks.FirstDay().daysTo(weeks.LastDay())) + 1, rows = days / 7;
    weeks.resize(700, int(TvqSchedulerView::HeaderHeight) + rows * 100);
    QImage shown(weeks.size(), QImage::Format_RGB32);
    {
        QPainter p(&shown);
        weeks.PaintView(p, QRectF(shown.rect()));
    }
    // Each day's number painted again over a clean head of its cell, in the font it should have.
    int checked = 0;
    // Starts at 1, so the first cell is not compared.
    for (int i = 1; i < days; ++i) {
        const QDate d = weeks.FirstDay().addDays(i);
        // Leaves out days with a holiday, and once more than three days have been checked it goes
        // on only for today. A few plain days are enough for the comparison.
        if (!diary.HolidayOf(d).isEmpty() || (d != today && checked > 3))
            continue;
        const int week = i / 7; // the row of weeks the day is in
        const QRectF cell((i % 7) * 100, TvqSchedulerView::HeaderHeight + week * 100, 100, 100);
        const QRectF head(cell.left() + 3, cell.top(), cell.width() - 6, 18);
        // Copies the painted picture, clears the head of one cell and writes the number again in
        // the font it should have. If the view used another weight the two pictures differ, so no
        // stored picture is needed.
        QImage expected = shown;
        {
            QPainter p(&expected);
            // The fill colour is taken from the left end of the head, away from the right-aligned
            // number. The fill starts one pixel lower than the cell, which leaves the line along
            // its top as it was.
            p.fillRect(QRectF(head.left(), head.top() + 1, head.width(), head.height() - 1),
                       expected.pixelColor(int(head.left()), int(head.top()) + 1));
            QFont f = weeks.font();
            f.setBold(d == today);
            p.setFont(f);
            p.setPen(weeks.palette().text().color());
            // The first of a month is written with the month's name, as in 1 March, and the other
            // days as the number alone.
            p.drawText(
                head, Qt::AlignRight | Qt::AlignVCenter,
                d.day() == 1
                    ? QLocale(QLocale::English, QLocale::UnitedKingdom).toString(d, QStringLiteral("d MMMM"))
                    : QString::number(d.day()));
        }
        EXPECT_TRUE(expected == shown) << d.toString(Qt::ISODate).toStdString();
        // Today counts ten and another day one, so the check after the loop, more than ten, passes
        // only if today and at least one other day were compared.
        checked += d == today ? 10 : 1;
    }
    EXPECT_GT(checked, 10); // today and others
}

// The weeks view's background is filled under its header alone: its cells must cover the rest.
TEST_F(Diary, TheWeeksViewLeavesNoPixelUnpainted)
{
    TvqScheduler diary;
    diary.ViewClick(1);
    // Starts on a Monday, a Wednesday and a Tuesday, so the selected day is not always the first
    // of its week, and each is painted with and without weekends.
    for (const QDate &first : {QDate(2033, 1, 3), QDate(2032, 12, 1), QDate(2033, 3, 1)})
        for (bool weekendHidden : {false, true}) {
            diary.SelectDays(first, first);
            // The click toggles the setting, and the diary is kept through all rounds, so it is
            // pressed only when the present state is not the wanted one.
            if (diary.WeekendHidden() != weekendHidden)
                diary.HideWeekendClick();
            TvqSchedulerView weeks(&diary, svWeeks, nullptr);
            // 1400 divides evenly into seven and into five columns; 1399, 901 and 333 divide into
            // neither, which is where rounding could leave gaps between cells. The last size is
            // only 20 high, with hardly any room for cells.
            for (const QSize &size :
                 {QSize(1400, 900), QSize(1399, 877), QSize(901, 613), QSize(333, 250), QSize(700, 20)}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3x%4")
                                 .arg(first.toString(Qt::ISODate))
                                 .arg(weekendHidden)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .toStdString());
                weeks.resize(size);
                QImage picture(size, QImage::Format_RGB32);
                // Filled with a colour that the view is not expected to use, so that any pixel
                // still showing it was never painted.
                picture.fill(Qt::magenta);
                {
                    QPainter p(&picture);
                    weeks.PaintView(p, QRectF(picture.rect()));
                }
                int unpainted = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        unpainted += picture.pixel(x, y) == QColor(Qt::magenta).rgb() ? 1 : 0;
                EXPECT_EQ(unpainted, 0);
            }
        }
}

TEST_F(Diary, TheDayViewTakesTheHeightOfItsAllDayRowsWhenShownAgain)
{
    // Three days long each, overlapping: three rows of the all-day band.
    AddSource(
        QStringLiteral("Diary test away"),
        QStringLiteral("SELECT seq AS ID, 'away' AS Title, TIMESTAMP'2033-01-03 09:00:00' AS DateStart, "
                       "TIMESTAMP'2033-01-06 09:00:00' AS DateEnd, false AS ReadOnly FROM seq_1_to_3 "
                       "WHERE '%s' < '%s'"));
    TvqScheduler diary;
    // The events are loaded while the weeks view is shown and the day view is hidden. Going back
    // to the day view must then give it a height for these rows, although it was not showing when
    // they arrived.
    diary.ViewClick(1);
    diary.SelectDays(QDate(2033, 1, 3), QDate(2033, 1, 4));
    ASSERT_EQ(diary.Events().size(), 3);
    diary.ViewClick(0);
    const auto *day = diary.findChild<TvqSchedulerView *>(QStringLiteral("DayView"));
    ASSERT_NE(day, nullptr);
    // The header, three all-day rows of 18 with 4 more below them, and 24 hours. The three events
    // overlap, so each needs a row of its own.
    EXPECT_EQ(day->height(),
              int(TvqSchedulerView::HeaderHeight + 3 * 18 + 4 + 24 * TvqSchedulerView::HourHeight));
}

TEST_F(Diary, ARowThatCannotBeReadLeavesNoneOfItsSourcesEvents)
{
    // MariaDB's seq_1_to_5 gives the rows 1 to 5, and the third has the text 'three' where a
    // number is needed. Two good rows have therefore been read before the failure.
    AddSource(QStringLiteral("Diary test unreadable"),
              QStringLiteral("SELECT CASE WHEN seq = 3 THEN 'three' ELSE seq END AS ID, 'Lost' AS Title, "
                             "TIMESTAMP'2031-03-04 10:00:00' AS DateStart, false AS ReadOnly FROM seq_1_to_5 "
                             "WHERE '%s' < '%s'"));
    TvqScheduler diary;
    // The error reaches the caller here. What is checked afterwards is that the two good rows read
    // before it are not left behind in the diary.
    EXPECT_ANY_THROW(diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 7)));
    EXPECT_FALSE(Titles(diary).contains(QStringLiteral("Lost")));
}

// The point of the view under which the grid's half hour aTime stands.
QPoint PointOf(const TvqSchedulerView &aView, const QDateTime &aTime)
{
    // Searches the view by asking it for the time under each point, so the test need not know the
    // grid's geometry. The first hit is the top left of the half hour, and two pixels are added to
    // stand inside it. A time that is not visible gives (-1, -1).
    for (int x = 0; x < aView.width(); x += 5)
        for (int y = 0; y < aView.height(); ++y)
            if (aView.TimeAt(QPointF(x, y)) == aTime)
                return QPoint(x + 2, y + 2);
    return QPoint(-1, -1);
}

TEST_F(Diary, AddBooksThePeriodPickedOnTheGridElseThePickedDaysWhole)
{
    // New records take their IDs as the framework's tables do.
    Side().Exec(QStringLiteral("ALTER TABLE \"Jobs\" MODIFY \"ID\" INT NOT NULL DEFAULT 0"));
    // The server gives the ID when a record arrives without one or with 0. IF NOT EXISTS lets this
    // run again on a table that has the trigger already.
    Side().Exec(
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"Jobs_UID\" BEFORE INSERT ON \"Jobs\" FOR EACH ROW "
                       "IF NEW.\"ID\" IS NULL OR NEW.\"ID\" = 0 THEN SET NEW.\"ID\" = UID(); END IF"));
    TvqBOScheduler diary;
    // Size and show come before any mouse event, because the points are worked out from the view's
    // real geometry.
    diary.resize(1000, 800);
    diary.show();
    diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 5));
    TvqSchedulerView *view = diary.CurrentView();
    ASSERT_EQ(view->Kind(), svDays);
    // The drag ends in the half hour that begins at 15:00. That half hour is part of the
    // selection, so the period finishes at 15:30 and not at 15:00.
    const QPoint from = PointOf(*view, At(4, 14)), to = PointOf(*view, At(4, 15));
    ASSERT_GE(from.x(), 0);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    EXPECT_EQ(diary.SelectionStart(), At(4, 14));
    EXPECT_EQ(diary.SelectionFinish(), At(4, 15, 30));
    // Runs the query again at each call, so it sees records added since. The seeded jobs have the
    // IDs 1 to 3 and are left out by the condition.
    const auto added = [this] {
        return Side()
            .Query(QStringLiteral(
                "SELECT \"DateStart\", \"DateEnd\" FROM \"Jobs\" WHERE \"ID\" > 3 ORDER BY \"ID\""))
            .Rows;
    };
    diary.AddRecordClick(QStringLiteral("Jobs"));
    // On a failure the messages shown by the diary are printed, since they may say why no record
    // was added.
    ASSERT_EQ(added().size(), 1) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(added()[0][0].toDateTime(), At(4, 14));
    EXPECT_EQ(added()[0][1].toDateTime(), At(4, 15, 30));

    // A right press in the picked period keeps it for the menu; outside it picks that half hour.
    // (The press alone, without the menu the window would open on it.)
    const auto rightPress = [&](const QDateTime &aAt) {
        const QPointF at = PointOf(*view, aAt);
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
    };
    // 15:00 lies inside the picked 14:00 to 15:30, so the selection stays as it is. 13:00 on the
    // next day lies outside and replaces it with its own half hour.
    rightPress(At(4, 15));
    EXPECT_EQ(diary.SelectionStart(), At(4, 14));
    rightPress(At(5, 13));
    EXPECT_EQ(diary.SelectionStart(), At(5, 13));
    EXPECT_EQ(diary.SelectionFinish(), At(5, 13, 30));

    // Other days picked in the navigator: they are the period, whole.
    diary.SelectDays(QDate(2031, 3, 10), QDate(2031, 3, 11));
    // Choosing days drops the period picked on the grid, so an old selection cannot be booked by
    // mistake after moving to another week.
    EXPECT_FALSE(diary.PeriodPicked());
    diary.AddRecordClick(QStringLiteral("Jobs"));
    ASSERT_EQ(added().size(), 2);
    // Two whole days run from 00:00 on the 10th to 00:00 on the 12th: the end is the midnight
    // after the last day, not 23:59 on it.
    EXPECT_EQ(added()[1][0].toDateTime(), QDateTime(QDate(2031, 3, 10), QTime(0, 0)));
    EXPECT_EQ(added()[1][1].toDateTime(), QDateTime(QDate(2031, 3, 12), QTime(0, 0)));
}

TEST_F(Diary, TheYearViewSaysHowManyEventsADayHasBeyondItsBars)
{
    // IDs 20 to 26, one at the start of each hour from 08:00 to 14:00. The number fills both
    // places marked %1, the ID and the title.
    for (int i = 0; i < 7; ++i)
        Side().Exec(QStringLiteral(
                        "INSERT INTO \"Jobs\" VALUES (%1, 'More %1', '2031-03-04 %2:00:00', NULL, 0, NULL)")
                        .arg(20 + i)
                        .arg(8 + i));
    TvqBOScheduler diary;
    diary.SelectDays(QDate(2031, 3, 1), QDate(2031, 3, 31));
    TvqSchedulerView year(&diary, svYear, nullptr);
    year.resize(1200, 700);
    // Only days with more events than bars have an entry. The 4th has eight events and four bars,
    // so its value is 4, and comparing the whole hash shows that no other day is listed.
    const QHash<QDate, int> hidden = year.HiddenEvents(QRectF(year.rect()));
    // Eight that day (the delivery and seven more), four bars shown.
    EXPECT_EQ(hidden, (QHash<QDate, int>{{QDate(2031, 3, 4), 4}}));
    int bars = 0;
    // Counts the bars of that day separately, so that bars and hidden events together are shown to
    // make up all eight.
    for (const TvqEventBox &b : year.Boxes(QRectF(year.rect())))
        bars += diary.Events()[b.Event].Start.date() == QDate(2031, 3, 4) ? 1 : 0;
    EXPECT_EQ(bars, 4);
    QImage picture(year.size(), QImage::Format_RGB32);
    {
        QPainter p(&picture);
        year.PaintView(p, QRectF(picture.rect()));
    }
    // Saves the picture only when this variable is set, for looking at the result by eye; a normal
    // run writes no file.
    if (qEnvironmentVariableIsSet("HALDEN_SCREENSHOTS"))
        picture.save(QStringLiteral("diary_year.png"));
}

TEST_F(Diary, MovesRewriteTheTimingColumnsTheTableHas)
{
    TvqBOScheduler diary;
    diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 7));
    // Calls the handler that takes an event's new times, as after a drag, with the event's index
    // in the loaded list.
    diary.EventModified(IndexOf(diary, QStringLiteral("Deliver <b>O'Neil</b> & co")), At(6, 9), At(6, 9, 45));
    // The start goes back to DateWanted, the column behind the alias in the Tasks script. The
    // table has no end column, so the new finish at 12:00 has nowhere to go and must not cause an
    // error.
    diary.EventModified(IndexOf(diary, QStringLiteral("Call back")), At(7, 11), At(7, 12));
    const TEngineResult job =
        Side().Query(QStringLiteral("SELECT DateStart, DateEnd FROM \"Jobs\" WHERE ID = 1"));
    EXPECT_EQ(job.Rows[0][0].toDateTime(), At(6, 9));
    EXPECT_EQ(job.Rows[0][1].toDateTime(), At(6, 9, 45));
    EXPECT_EQ(
        Side().Query(QStringLiteral("SELECT DateWanted FROM \"Tasks\" WHERE ID = 7")).Rows[0][0].toDateTime(),
        At(7, 11));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();

    // A read-only event is not moved.
    diary.EventModified(IndexOf(diary, QStringLiteral("Done job")), At(6, 9), At(6, 10));
    // The stored start is still midnight: neither the refused move nor the 08:00 at which the
    // diary shows the job was written to the table.
    EXPECT_EQ(
        Side().Query(QStringLiteral("SELECT DateStart FROM \"Jobs\" WHERE ID = 2")).Rows[0][0].toDateTime(),
        At(5, 0));
}

TEST_F(Diary, AMoveTheServerRefusesIsReportedAndThePeriodReloaded)
{
    TvqBOScheduler diary;
    diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 9));
    const int task = IndexOf(diary, QStringLiteral("Call back"));
    // 8 March 2031 is a Saturday, so the trigger on Tasks refuses the update.
    diary.EventModified(task, At(8, 14), At(8, 15)); // a Saturday
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("not saved")));
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("No tasks at weekends")));
    // The event is looked up again because the period was reloaded after the refusal. It stands at
    // the server's time, 14:00 on the 6th, and not where it was dropped.
    EXPECT_EQ(diary.Events()[IndexOf(diary, QStringLiteral("Call back"))].Start, At(6, 14));

    // A source's table that is no business object is never written.
    AddSource(
        QStringLiteral("Diary test foreign"),
        QStringLiteral(
            "SELECT 1 AS ID, 'People' AS TableName, 'Foreign' AS Title, TIMESTAMP'2031-03-04 09:00:00' AS "
            "DateStart, false AS ReadOnly FROM DUAL WHERE '%s' < '%s'"));
    TvqBOScheduler again;
    again.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 9));
    // The row names a table that is not registered as a business object, so the move ends in a
    // message that names the table.
    again.EventModified(IndexOf(again, QStringLiteral("Foreign")), At(5, 9), At(5, 10));
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("\"People\" is not a business object")));
}

TEST_F(Diary, FailingAndIncompleteSourcesAreNamedAndTheRestLoad)
{
    // Two kinds of failure: a query the server rejects, and one that runs but lacks the required
    // ReadOnly column.
    AddSource(QStringLiteral("Diary test broken"),
              QStringLiteral("SELECT nonsense FROM nowhere WHERE '%s' < '%s'"));
    AddSource(QStringLiteral("Diary test no ReadOnly"),
              QStringLiteral(
                  "SELECT 5 AS ID, 'Half' AS Title, TIMESTAMP'2031-03-04 09:00:00' AS DateStart FROM DUAL "
                  "WHERE '%s' < '%s'"));
    TvqBOScheduler diary;
    Responder.Asked.clear(); // the first period, today's, told the same
    diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 7));
    const QStringList told = Messages();
    // One message for each failing source and no more, so a failure in one neither stops the
    // others nor is reported twice.
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(
        QStringLiteral("Unable to open \"Diary test broken\" BusinessObject DiaryScript")));
    EXPECT_TRUE(told[1].contains(QStringLiteral("\"Diary test no ReadOnly\"")));
    EXPECT_TRUE(told[1].contains(QStringLiteral("\"ReadOnly\"")));
    EXPECT_EQ(Titles(diary).size(), 3); // the jobs and the task still load
}

TEST_F(Diary, MoreThan500RowsBringTheTimedWarning)
{
    // The two sides of the limit: 500 rows bring no warning and 501 do.
    for (int rows : {500, 501}) {
        SCOPED_TRACE(rows);
        // Removes the previous round's source; otherwise both would load together and the counts
        // would be wrong.
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'Diary test%'"));
        // arg replaces the %1 only. The two '%s' have no digit after the percent sign, so they
        // stay for the diary to fill with the period.
        AddSource(
            QStringLiteral("Diary test many"),
            QStringLiteral(
                "SELECT seq AS ID, 'Many' AS Title, TIMESTAMP'2031-03-04 00:00:00' AS DateStart, false AS "
                "ReadOnly FROM seq_1_to_%1 WHERE '%s' < '%s'")
                .arg(rows));
        Responder.Asked.clear();
        TvqBOScheduler diary;
        diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 7));
        const bool warned = TimedMessages().contains(
            QStringLiteral("There are %1 messages to display ... adding them all may take some time!")
                .arg(rows));
        EXPECT_EQ(warned, rows > 500);
        // Three more than the source's own rows: the two jobs and the one task of that week.
        EXPECT_EQ(diary.Events().size(), rows + 3);
    }
}

TEST_F(Diary, TicksAreKeptForEachUser)
{
    {
        // The block destroys the first diary before the second is made, so the second can know the
        // ticks only from what was saved.
        TvqBOScheduler diary;
        diary.SelectDays(QDate(2031, 3, 3), QDate(2031, 3, 7));
        // With nothing saved, every source starts ticked.
        for (int i = 0; i < diary.SourceCount(); ++i)
            EXPECT_TRUE(diary.SourceTicked(i));
        diary.SetSourceTicked(SourceIndex(diary, QStringLiteral("Tasks")), false);
        // No days are selected again in between: taking the tick away reloads the present period
        // by itself.
        EXPECT_EQ(Titles(diary).size(), 2); // the jobs alone, reloaded at once
        diary.SaveSettings();
    }
    {
        TvqBOScheduler diary;
        EXPECT_FALSE(diary.SourceTicked(SourceIndex(diary, QStringLiteral("Tasks"))));
        EXPECT_TRUE(diary.SourceTicked(SourceIndex(diary, QStringLiteral("Jobs"))));
    }
    // The row is the user's own: handed to another user, this one sees every source again.
    const TEngineResult stored = Side().Query(QStringLiteral(
        "SELECT \"StaffID\", \"Value\" FROM SystemDB.\"ConfigurationSettings\" WHERE \"SectionName\" = "
        "'TvqBOScheduler' AND \"ElementName\" = 'Settings'"));
    // Saving leaves a single settings row, which carries the current user's number, and the ticks
    // stand in a section of its text.
    ASSERT_EQ(stored.Rows.size(), 1);
    EXPECT_EQ(stored.Rows[0][0].toInt(), DBObject()->FAuthorID);
    EXPECT_TRUE(stored.Rows[0][1].toString().contains(QStringLiteral("[WhatToShow]")));
    // Moves the stored row to another staff number. The current user then has no settings, and the
    // new diary must show the Tasks source ticked again instead of using another person's row.
    Side().Exec(
        QStringLiteral("UPDATE SystemDB.\"ConfigurationSettings\" SET \"StaffID\" = \"StaffID\" + 1000 WHERE "
                       "\"SectionName\" = 'TvqBOScheduler'"));
    TvqBOScheduler other;
    EXPECT_TRUE(other.SourceTicked(SourceIndex(other, QStringLiteral("Tasks"))));
}

} // namespace
