// The firm's diary on a new database: its events show on the "Scheduler" page from the first start,
// and a diary script made or changed in the business objects' window is used at once.
#include "tests/app/road_fixture.h"

#include "comms/uSchedulers.h"
#include "comms/uSchedulers_p.h"
#include "forms/uApplicationForm.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uGUISubClasses.h"

#include <QTabBar>
#include <QTest>

namespace {

const QString EventMemo = QStringLiteral("Call Harbour Foods about the pallet returns");

} // namespace

class ProgramDiary : public TRoadDayTest
{
  protected:
    // The diary of the main window, brought forward by a click on its tab.
    TvqScheduler *ShowDiary()
    {
        TvqPageControl *pages = App()->PageControl;
        const int tab = pages->indexOf(pages->PageByCaption(QStringLiteral("Scheduler")));
        if (tab < 0)
            return nullptr;
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(tab).center());
        Settle();
        auto *diary = App()->findChild<TvqScheduler *>();
        return diary && diary->isVisible() ? diary : nullptr;
    }

    // The captions of the events the diary shows for today, after today is clicked in its navigator.
    QStringList TodaysEvents(TvqScheduler *aDiary)
    {
        TvqSchedulerNavigator *navigator = aDiary->DateNavigator();
        for (int y = 0; y < navigator->height(); y += 2)
            for (int x = 0; x < navigator->width(); x += 2)
                if (navigator->DateAt(QPoint(x, y)) == QDate::currentDate()) {
                    QTest::mouseClick(navigator, Qt::LeftButton, {}, QPoint(x, y));
                    Settle();
                    QStringList captions;
                    for (const TvqDiaryEvent &e : aDiary->Events())
                        if (e.Start.date() <= QDate::currentDate() && e.Finish.date() >= QDate::currentDate())
                            captions << e.Caption;
                    return captions;
                }
        ADD_FAILURE() << "The diary's navigator shows no today";
        return {};
    }

    int StoredEvent()
    {
        // The event lasts over midday, so it is today's whatever the hour the test runs.
        return Value(QStringLiteral("INSERT INTO \"Events\" (\"DateStart\", \"DateEnd\", \"Memo\") VALUES "
                                    "(:S, :E, :M) RETURNING \"ID\""),
                     {{"S", QDateTime(QDate::currentDate(), QTime(9, 0))},
                      {"E", QDateTime(QDate::currentDate(), QTime(17, 0))},
                      {"M", EventMemo}})
            .toInt();
    }
};

TEST_F(ProgramDiary, ANewDatabaseShowsItsEventsInTheDiary)
{
    ASSERT_GT(StoredEvent(), 0);
    TvqScheduler *diary = ShowDiary();
    ASSERT_TRUE(diary) << "A new database's main window has no \"Scheduler\" page";
    EXPECT_TRUE(TodaysEvents(diary).contains(EventMemo)) << Said().join(u'\n').toStdString();
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}

// The script generated for the events fits their table (a start and an end, no "DateDone"), reads
// the diary's period in its order, and the diary uses it on the post, without a restart.
TEST_F(ProgramDiary, AGeneratedDiaryScriptFitsItsTableAndIsUsedAtOnce)
{
    ASSERT_GT(StoredEvent(), 0);
    const int events =
        Value(QStringLiteral("SELECT \"ID\" FROM \"BusinessObjects\" WHERE \"Name\" = 'Events'")).toInt();
    Trigger({QStringLiteral("System"), QStringLiteral("View / Edit System BusinessObjects")});
    TvqBOViewGrid *grid = ShownGrid(QStringLiteral("BusinessObjects"));
    ASSERT_TRUE(grid) << "\"View / Edit System BusinessObjects\" showed no grid";
    TvqBusObjForm *form = OpenInGrid(grid, events);
    ASSERT_TRUE(form);
    // A script that shows nothing, typed and posted: the diary follows it at once.
    Type(Field(form, QStringLiteral("DiaryScript")),
         QStringLiteral("SELECT ID, Memo AS Title, DateStart, false AS ReadOnly FROM Events WHERE 1 = 0"));
    ClickButton(QStringLiteral("Post"), form);
    ASSERT_TRUE(Value(QStringLiteral("SELECT \"DiaryScript\" FROM \"BusinessObjects\" WHERE \"ID\" = :ID"),
                      {{"ID", events}})
                    .toString()
                    .contains(QLatin1String("1 = 0")))
        << "The typed script was not posted";
    TvqScheduler *emptied = ShowDiary();
    ASSERT_TRUE(emptied) << "No \"Scheduler\" page after the post";
    EXPECT_FALSE(TodaysEvents(emptied).contains(EventMemo)) << "The diary kept the script it started with";
    Trigger({QStringLiteral("System"), QStringLiteral("View / Edit System BusinessObjects")});
    grid = ShownGrid(QStringLiteral("BusinessObjects"));
    ASSERT_TRUE(grid) << "\"View / Edit System BusinessObjects\" showed no grid the second time";
    form = OpenInGrid(grid, events);
    ASSERT_TRUE(form);
    // Continue?, then overwrite the edited script?
    Responder.Answer(true).Answer(true);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Generate Default Diary Script")}, form);
    Responder.ClearAnswers();
    const QString script =
        Value(QStringLiteral("SELECT \"DiaryScript\" FROM \"BusinessObjects\" WHERE \"ID\" = :ID"),
              {{"ID", events}})
            .toString();
    ClickButton(QStringLiteral("Post"), form);
    const QString stored =
        Value(QStringLiteral("SELECT \"DiaryScript\" FROM \"BusinessObjects\" WHERE \"ID\" = :ID"),
              {{"ID", events}})
            .toString();
    ASSERT_NE(stored, script) << "The generated script was not posted";
    EXPECT_FALSE(stored.contains(QLatin1String("DateDone"))) << stored.toStdString();
    form->close();
    Settle();
    TvqScheduler *diary = ShowDiary();
    ASSERT_TRUE(diary) << "No \"Scheduler\" page after the post";
    EXPECT_TRUE(TodaysEvents(diary).contains(EventMemo)) << stored.toStdString() << "\n"
                                                         << Said().join(u'\n').toStdString();
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}
