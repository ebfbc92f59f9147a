// What the diary costs over reading its rows: 5,000 events of one month from a source on the tests'
// server, loaded into the weeks view (rows read, laid out, turned into events) and its first paint,
// against reading the same rows through the query alone, in one run; also the busiest day (400
// events) in the day view. Timed in nanoseconds (a whole millisecond is a tenth of the read) over 41
// runs, the diary's and the read's taken in turn: the times are the best runs, the ratio the median
// of each run's diary over its read, as the machine's other work weighs on both alike. Goals: layout
// and paint under 100 ms; read, layout and paint at most 1.5x the read alone. Printed as
// "RATIO <name> <value>" lines.
#include "bench/bench_fixture.h"
#include "comms/uCommsHooks.h"
#include "comms/uSchedulers.h"
#include "comms/uSchedulers_p.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"
#include "tests/support/ServerFixture.h"
#include "views/uViewsHooks.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPainter>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Runs = 41;

const QString SourceSQL = QStringLiteral("SELECT ID, 'BenchEvents' AS TableName, Title, DateStart, DateEnd, "
                                         "ReadOnly, StateID, Hint FROM \"BenchEvents\" "
                                         "WHERE DateStart BETWEEN '%s' AND '%s' ORDER BY DateStart");

// The query alone: the rows opened and every column the diary uses read once; nanoseconds.
qint64 ReadAlone(const QDate &aFirst, const QDate &aLast)
{
    QElapsedTimer t;
    t.start();
    TvqQuery q;
    q.SetSQL(FormatSQL(SourceSQL, {DiaryDateTimeText(QDateTime(aFirst.addDays(-1), QTime(0, 0))),
                                   DiaryDateTimeText(QDateTime(aLast.addDays(1), QTime(0, 0)))}));
    q.Open();
    qint64 sum = 0;
    QList<TField *> fields;
    for (const char *name :
         {"ID", "Title", "DateStart", "DateEnd", "ReadOnly", "StateID", "Hint", "TableName"})
        fields << q.FieldByName(QString::fromLatin1(name));
    for (q.First(); !q.Eof(); q.Next()) {
        sum += fields[0]->AsInteger() + fields[1]->AsString().size() + fields[2]->AsDateTime().date().day() +
               fields[3]->AsDateTime().date().day() + fields[4]->AsBoolean() + fields[5]->AsInteger() +
               fields[6]->AsString().size() + fields[7]->AsString().size();
    }
    const qint64 elapsed = t.nsecsElapsed();
    if (sum == 42)
        std::printf("#\n");
    return elapsed;
}

// Nanoseconds.
struct TDiaryTimes
{
    qint64 Load = 0, Paint = 0;
};

TDiaryTimes LoadAndPaint(TvqScheduler &aDiary, const QDate &aFirst, const QDate &aLast)
{
    TDiaryTimes times;
    QElapsedTimer t;
    t.start();
    aDiary.LoadEvents(aFirst, aLast);
    times.Load = t.nsecsElapsed();
    QImage picture(1400, 900, QImage::Format_RGB32);
    t.restart();
    {
        QPainter p(&picture);
        aDiary.CurrentView()->PaintView(p, QRectF(picture.rect()));
    }
    times.Paint = t.nsecsElapsed();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchProcess process(argc, argv);
    const QString db = StartBench(QStringLiteral("benchdiary"), {StartViews, StartComms});
    if (db.isEmpty())
        return 1;
    const auto side = TestConnection(db);
    side->Exec(QStringLiteral(
        "CREATE TABLE \"BenchEvents\" (\"ID\" INT NOT NULL, \"Title\" VARCHAR(100), \"DateStart\" "
        "DATETIME, \"DateEnd\" DATETIME, \"ReadOnly\" TINYINT(1), \"StateID\" INT, \"Hint\" "
        "VARCHAR(200), PRIMARY KEY (\"ID\"), KEY (\"DateStart\"))"));
    // 4,600 events over March 2031 at times through the day, and 400 on the 12th.
    side->Exec(QStringLiteral("INSERT INTO \"BenchEvents\" SELECT seq, CONCAT('Delivery ', seq), "
                              "TIMESTAMP'2031-03-01 00:00:00' + INTERVAL "
                              "(seq % 31) DAY + INTERVAL (seq * 37 % 600) MINUTE + INTERVAL 7 HOUR, "
                              "TIMESTAMP'2031-03-01 00:00:00' + INTERVAL "
                              "(seq % 31) DAY + INTERVAL (seq * 37 % 600 + 45) MINUTE + INTERVAL 7 HOUR, seq "
                              "% 5 = 0, seq % 31, CONCAT('Van ', "
                              "seq % 9) FROM seq_1_to_4600"));
    side->Exec(QStringLiteral("INSERT INTO \"BenchEvents\" SELECT 10000 + seq, CONCAT('Busy ', seq), "
                              "TIMESTAMP'2031-03-12 08:00:00' + "
                              "INTERVAL (seq * 7 % 600) MINUTE, TIMESTAMP'2031-03-12 08:30:00' + INTERVAL "
                              "(seq * 7 % 600) MINUTE, 0, seq % 31, "
                              "NULL FROM seq_1_to_400"));
    side->Exec(QStringLiteral(
                   "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LocationID\", \"ComponentID\") VALUES "
                   "('Bench deliveries', :s, TypeID('Scheduler'), TypeID('Custom Resource'))"),
               {{QStringLiteral("s"), SourceSQL}});

    TvqScheduler diary;
    diary.resize(1600, 950);
    diary.ViewClick(1); // weeks
    const QDate first(2031, 3, 1), last(2031, 3, 31);
    diary.SelectDays(first, last);
    const QDate shownFirst = diary.FirstVisibleDate(), shownLast = diary.LastVisibleDate();

    qint64 read = -1, layoutPaint = -1;
    QList<double> ratios;
    for (int run = 0; run < Runs; ++run) {
        const qint64 r = ReadAlone(shownFirst, shownLast);
        const TDiaryTimes d = LoadAndPaint(diary, shownFirst, shownLast);
        read = read < 0 ? r : std::min(read, r);
        ratios << double(d.Load + d.Paint) / double(std::max<qint64>(1, r));
        const qint64 lp = std::max<qint64>(0, d.Load - r) + d.Paint;
        layoutPaint = layoutPaint < 0 ? lp : std::min(layoutPaint, lp);
    }
    std::printf("RATIO diary_month_events %lld\n", static_cast<long long>(diary.Events().size()));
    std::printf("RATIO diary_month_read_ms %.2f\n", double(read) / 1e6);
    std::printf("RATIO diary_month_layout_paint_ms %.2f\n", double(layoutPaint) / 1e6);
    std::printf("RATIO diary_month_layout_paint_ms_goal 100\n");
    std::nth_element(ratios.begin(), ratios.begin() + Runs / 2, ratios.end());
    std::printf("RATIO diary_month_vs_read %.2f\n", ratios[Runs / 2]);
    std::printf("RATIO diary_month_vs_read_goal 1.5\n");

    diary.ViewClick(0); // days
    diary.SelectDays(QDate(2031, 3, 12), QDate(2031, 3, 12));
    qint64 busiest = -1;
    for (int run = 0; run < Runs; ++run) {
        const TDiaryTimes d = LoadAndPaint(diary, diary.FirstVisibleDate(), diary.LastVisibleDate());
        busiest = busiest < 0 ? d.Load + d.Paint : std::min(busiest, d.Load + d.Paint);
    }
    std::printf("RATIO diary_busiest_day_ms %.2f\n", double(busiest) / 1e6);
    std::printf("RATIO diary_busiest_day_ms_goal 100\n");
    EndBench();
    return 0;
}
