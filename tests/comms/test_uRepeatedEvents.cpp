// Repeated events: the dates of a series as a table of cases, the series written to the server in
// one transaction (a refused row leaves none), and the dialog's insert and its checks.
#include "comms/uRepeatedEvents.h"
#include "platform/engine/Engine.h"
#include "tests/controls/editors_fixture.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Checks the calculation of a repeated series, its insertion into the server's tables and the
// dialog that drives both. The first test needs no server: it runs a table of cases through
// RepeatedEventDates. The others use a fixture that clears its own rows before each test, pass
// start times to InsertRepeatedEvents or press the dialog's Insert, and read the rows back with a
// separate query. Answers to the dialog's question have to be set before the click that asks it.
struct TDatesCase
{
    const char *Name;
    TRepeatFrequency Frequency;
    QDate First;
    QList<QDate> Picked;
    int Count;
    QList<QDate> Expected;
};

TEST(RepeatedEventDates, TableOfSeries)
{
    const QTime time(9, 30);
    // Each date is counted from the first one, January 2024 to February 2025, so the run passes a
    // year end and goes beyond twelve months.
    QList<QDate> fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen << QDate(2024, 1, 15).addMonths(i);
    // Monthly dates are counted from the first date, not from the one before: 31 January gives 28
    // February and then 31 March, where stepping from February would give 28 March. For picked
    // days the result keeps the order of picking, and both the count of 99 and the first date are
    // ignored. A count of 0 gives an empty list.
    const QList<TDatesCase> cases = {
        {"weekly from a Monday",
         rfWeekly,
         QDate(2024, 3, 4),
         {},
         3,
         {QDate(2024, 3, 4), QDate(2024, 3, 11), QDate(2024, 3, 18)}},
        {"daily over a month end",
         rfDaily,
         QDate(2024, 2, 28),
         {},
         3,
         {QDate(2024, 2, 28), QDate(2024, 2, 29), QDate(2024, 3, 1)}},
        {"monthly from 31 January keeps to each month's end",
         rfMonthly,
         QDate(2023, 1, 31),
         {},
         3,
         {QDate(2023, 1, 31), QDate(2023, 2, 28), QDate(2023, 3, 31)}},
        {"monthly from 30 November into the next year",
         rfMonthly,
         QDate(2023, 11, 30),
         {},
         3,
         {QDate(2023, 11, 30), QDate(2023, 12, 30), QDate(2024, 1, 30)}},
        {"monthly for 14 months", rfMonthly, QDate(2024, 1, 15), {}, 14, fourteen},
        {"picked days in date order",
         rfSpecificDates,
         QDate(2024, 5, 1),
         {QDate(2024, 5, 9), QDate(2024, 5, 2), QDate(2024, 6, 1), QDate(2024, 5, 20)},
         99,
         {QDate(2024, 5, 9), QDate(2024, 5, 2), QDate(2024, 6, 1), QDate(2024, 5, 20)}},
        {"no count", rfDaily, QDate(2024, 5, 1), {}, 0, {}},
    };
    for (const TDatesCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QList<QDateTime> expected;
        // Each date of a series takes the same time of day, so the table holds dates only.
        for (const QDate &d : c.Expected)
            expected << QDateTime(d, time);
        EXPECT_EQ(RepeatedEventDates(c.Frequency, c.First, c.Picked, c.Count, time), expected);
    }
}

class RepeatedEvents : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        // The base class comes first, because the statements below already use its Side()
        // connection.
        TEditorsTest::SetUp();
        // The table and its trigger stay on the server between tests, so they are created once in
        // each run of the program and only the rows are cleared for each test.
        static bool made = false;
        if (!made) {
            made = true;
            // A table of its own whose trigger refuses a row on 1 July 2031.
            Side().Exec(QStringLiteral(
                "CREATE TABLE \"Visits\" (\"ID\" INT NOT NULL AUTO_INCREMENT, \"StaffID\" INT NULL, "
                "\"DateStart\" DATETIME NULL, \"DateEnd\" DATETIME NULL, \"Memo\" LONGTEXT NULL, "
                "\"VisitsTypeID\" INT NULL, PRIMARY KEY (\"ID\"))"));
            // The trigger compares the exact moment, so a test that wants the refusal must start a
            // row at 10:00 on that day; any other time goes in.
            Side().Exec(
                QStringLiteral("CREATE TRIGGER \"Visits_Refuse\" BEFORE INSERT ON \"Visits\" FOR EACH ROW "
                               "IF NEW.\"DateStart\" = '2031-07-01 10:00:00' THEN "
                               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'No visits in July'; END IF"));
        }
        Side().Exec(QStringLiteral("DELETE FROM \"Visits\""));
        // Only rows whose memo starts with this prefix are removed, so a new test that writes to
        // Events must use it too or its rows stay for the next test.
        Side().Exec(QStringLiteral("DELETE FROM \"Events\" WHERE \"Memo\" LIKE 'Repeat test%'"));
    }

    // The rows come in order of their start, with the columns 0 StaffID, 1 DateStart, 2 DateEnd, 3
    // EventsTypeID and 4 ID; the tests use these positions. The memo is a bound parameter, so an
    // apostrophe in it needs no escaping.
    QList<QVariantList> EventRows(const QString &aMemo)
    {
        const TEngineResult r = Side().Query(
            QStringLiteral(
                "SELECT \"StaffID\", \"DateStart\", \"DateEnd\", \"EventsTypeID\", \"ID\" FROM \"Events\" "
                "WHERE \"Memo\" = :m ORDER BY \"DateStart\""),
            {{QStringLiteral("m"), aMemo}});
        QList<QVariantList> rows;
        for (const auto &row : r.Rows)
            rows << QVariantList(row.begin(), row.end());
        return rows;
    }
};

TEST_F(RepeatedEvents, SeriesIsWrittenWithItsDurationAndStaffOnlyWhenGiven)
{
    // The starts are 3, 10 and 17 March 2031 at 09:30. The duration is given in hours, so 1.5 puts
    // each end at 11:00.
    const QList<QDateTime> starts = RepeatedEventDates(rfWeekly, QDate(2031, 3, 3), {}, 3, QTime(9, 30));
    const QList<TInsertedEvent> done = InsertRepeatedEvents(
        QStringLiteral("Events"), 0, 0, QStringLiteral("Repeat test O'Neil"), starts, 1.5);
    ASSERT_EQ(done.size(), 3);
    const QList<QVariantList> rows = EventRows(QStringLiteral("Repeat test O'Neil"));
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // A staff number of 0 is stored as NULL, not as 0, and so is the event type in column 3.
        EXPECT_TRUE(rows[i][0].isNull());
        EXPECT_EQ(rows[i][1].toDateTime(), starts[i]);
        EXPECT_EQ(rows[i][2].toDateTime(), QDateTime(starts[i].date(), QTime(11, 0)));
        EXPECT_TRUE(rows[i][3].isNull());
        // The returned list is in the order of the starts and carries the IDs the server gave,
        // which lets a caller open exactly the records it inserted.
        EXPECT_EQ(rows[i][4].toInt(), done[i].ID);
        EXPECT_GT(done[i].ID, 0);
    }
    // An insert also leaves one 'Ins' entry in the edit history for its record; the middle one of
    // the three is taken as the sample.
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'Events' AND "
                                  "\"LinkID\" = :id AND \"ChangeType\" = 'Ins'"),
                   {{QStringLiteral("id"), done[1].ID}})
            .Rows.value(0)
            .value(0)
            .toInt(),
        1);

    InsertRepeatedEvents(QStringLiteral("Events"), Author, 0, QStringLiteral("Repeat test staff"),
                         {QDateTime(QDate(2031, 3, 3), QTime(8, 0))}, 1);
    EXPECT_EQ(EventRows(QStringLiteral("Repeat test staff")).value(0).value(0).toInt(), Author);
}

TEST_F(RepeatedEvents, ARefusedRowLeavesNoneOfTheSeries)
{
    // The series is 1 May, 1 June, 1 July and 1 August at 10:00. The first two rows are accepted
    // and the trigger refuses the third, so there is something to roll back.
    const QList<QDateTime> starts = RepeatedEventDates(rfMonthly, QDate(2031, 5, 1), {}, 4, QTime(10, 0));
    EXPECT_THROW(InsertRepeatedEvents(QStringLiteral("Visits"), 3, 0, QStringLiteral("x"), starts, 1),
                 EEngineError);
    // SetUp emptied the table, so a count of 0 means that the May and June rows were taken back
    // with the refused one.
    EXPECT_EQ(Side().Query(QStringLiteral("SELECT COUNT(*) FROM \"Visits\"")).Rows.value(0).value(0).toInt(),
              0);
    // The same series before July goes in whole.
    EXPECT_EQ(
        InsertRepeatedEvents(QStringLiteral("Visits"), 3, 0, QStringLiteral("x"), starts.mid(0, 2), 1).size(),
        2);
}

TEST_F(RepeatedEvents, DialogInsertsPickedDaysAndAsksForACountFirst)
{
    TRepeatedEventsForm *form =
        ShowRepeatedEventsForm(QStringLiteral("Repeat test dialog"), QStringLiteral("Events"), 0, 0,
                               QDateTime(QDate(2031, 9, 1), QTime(14, 15)));
    ASSERT_NE(form, nullptr);
    // With no frequency chosen there are no dates to insert, so the button starts disabled and the
    // count is 0.
    EXPECT_FALSE(form->btnInsert->isEnabled());
    EXPECT_EQ(form->CountFutureDates(), 0);

    form->SetFrequency(rfSpecificDates);
    // For picked days the count comes from the calendar, so the box is closed to typing; further
    // down it shows 4 after four days are picked.
    EXPECT_FALSE(form->seCount->isEnabled());
    // Calls the handler directly, so the dialog's own check is tested and not only the state of
    // the button. With no day picked it must stop with this message, whose wording is compared
    // exactly.
    form->InsertClick();
    EXPECT_EQ(Messages().value(0), QStringLiteral("Please increase then \"Number of Future Events\""));

    // Picked out of date order. The rows are read back by start, so the first is 3 September and
    // the last 2 October whatever the order of insertion.
    const QList<QDate> days = {QDate(2031, 9, 3), QDate(2031, 9, 10), QDate(2031, 9, 4), QDate(2031, 10, 2)};
    for (const QDate &d : days)
        form->DateSelector->SetDaySelected(d, true);
    EXPECT_EQ(form->CountFutureDates(), 4);
    EXPECT_EQ(form->seCount->value(), 4);
    // The handler asks before it inserts and takes this prepared answer, which therefore has to be
    // set first.
    Responder.Answer(true);
    form->InsertClick();
    const QList<QVariantList> rows = EventRows(QStringLiteral("Repeat test dialog"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][1].toDateTime(), QDateTime(QDate(2031, 9, 3), QTime(14, 15)));
    EXPECT_EQ(rows[3][1].toDateTime(), QDateTime(QDate(2031, 10, 2), QTime(14, 15)));
    EXPECT_EQ(form->InsertedRecords.size(), 4);
    EXPECT_TRUE(form->btnViewInserted->isEnabled());
    // After an insert the dialog goes back to no frequency and Insert is disabled again, so a
    // second click cannot write the series twice.
    EXPECT_FALSE(form->btnInsert->isEnabled());
    EXPECT_EQ(form->Frequency(), rfNone);
    EXPECT_TRUE(TimedMessages().contains(QStringLiteral("Done 4 records inserted")));
    form->close();
}

TEST_F(RepeatedEvents, DialogMonthlyRunsFromTheCalendarDateAndNoIsNoInsert)
{
    TRepeatedEventsForm *form =
        ShowRepeatedEventsForm(QStringLiteral("Repeat test monthly"), QStringLiteral("Events"), Author, 0,
                               QDateTime(QDate(2031, 1, 31), QTime(9, 0)));
    form->SetFrequency(rfMonthly);
    // The monthly series starts from the calendar's selected date and takes its time, 09:00, from
    // the moment the dialog was opened with.
    form->DateSelector->setSelectedDate(QDate(2031, 1, 31));
    form->seCount->setValue(3);
    form->seDuration->setValue(0.5);
    Responder.Answer(false);
    form->InsertClick();
    // Answering no writes nothing and leaves the settings in place, so the same series can be
    // inserted by the next click.
    EXPECT_TRUE(EventRows(QStringLiteral("Repeat test monthly")).isEmpty());
    EXPECT_TRUE(form->btnInsert->isEnabled());

    Responder.Answer(true);
    form->InsertClick();
    const QList<QVariantList> rows = EventRows(QStringLiteral("Repeat test monthly"));
    ASSERT_EQ(rows.size(), 3);
    // The second of the three dates is 28 February, as 2031 is no leap year, and half an hour
    // after 09:00 gives the end at 09:30.
    EXPECT_EQ(rows[1][1].toDateTime(), QDateTime(QDate(2031, 2, 28), QTime(9, 0)));
    EXPECT_EQ(rows[1][2].toDateTime(), QDateTime(QDate(2031, 2, 28), QTime(9, 30)));
    EXPECT_EQ(rows[2][0].toInt(), Author);
    form->close();
}

} // namespace
