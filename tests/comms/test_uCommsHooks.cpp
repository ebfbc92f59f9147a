// The communications layer's services as the lower layers reach them: a calendar file taken into
// the diary through the iCalendar converter.
#include "comms/uCommsHooks.h"
#include "data/uDB.h"
#include "platform/engine/Engine.h"
#include "tests/controls/editors_fixture.h"

#include <QTemporaryFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Imports calendar files by name through DBObject() and checks both the text returned and the row
// written to Events, which is read back with plain SQL through Side().
class CommsHooks : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartComms();
        // The test expects exactly one matching row, so one left by an earlier run has to go
        // first.
        Side().Exec(QStringLiteral("DELETE FROM \"Events\" WHERE \"Memo\" LIKE 'Tasting at 10:30%'"));
    }
};

TEST_F(CommsHooks, ACalendarFileGoesIntoTheDiaryThroughTheConverter)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\nBEGIN:VEVENT\r\nUID:a@b\r\n"
               "DTSTART:20310304T100000Z\r\nDTEND:20310304T113000Z\r\nSUMMARY:Tasting at 10:30\\, O'Neil\r\n"
               "ORGANIZER;CN=Sales:mailto:sales@example.com\r\nDESCRIPTION:Bring\\nsamples\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    // The import opens the file by name, so the buffered bytes must be on disk before the call.
    file.flush();
    const QString text = DBObject()->InsertExternalCalendarEventToDatabase(file.fileName(), true);
    EXPECT_TRUE(text.startsWith(QStringLiteral("BEGIN:VEVENT\r\n")));
    const TEngineResult r =
        Side().Query(QStringLiteral("SELECT \"DateStart\", \"DateEnd\", \"Memo\", \"StaffID\" FROM "
                                    "\"Events\" WHERE \"Memo\" LIKE 'Tasting at 10:30%'"));
    ASSERT_EQ(r.Rows.size(), 1);
    const QDateTime start(QDate(2031, 3, 4), QTime(10, 0), QTimeZone::utc());
    EXPECT_EQ(r.Rows[0][0].toDateTime(), start.toLocalTime());
    // From 10:00 to 11:30 is 90 minutes, or 5400 seconds.
    EXPECT_EQ(r.Rows[0][1].toDateTime(), start.addSecs(5400).toLocalTime());
    // The escaped comma comes back plain, the escaped line break becomes CR LF and the organizer
    // loses its mailto prefix. Class and Status lines appear although the file gives neither.
    EXPECT_EQ(r.Rows[0][2].toString(),
              QStringLiteral("Tasting at 10:30, O'Neil\r\nOrganizer: sales@example.com\r\n"
                             "Class: PUBLIC\r\nStatus: CONFIRMED\r\nDescription: Bring\r\nsamples"));
    EXPECT_EQ(r.Rows[0][3].toInt(), DBObject()->FAuthorID);

    QTemporaryFile noEvent;
    ASSERT_TRUE(noEvent.open());
    // This event has a start but no summary, UID or end. The call then returns the message in the
    // place of the event text.
    noEvent.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20310304T100000Z\r\nEND:VEVENT\r\n");
    noEvent.flush();
    EXPECT_EQ(DBObject()->InsertExternalCalendarEventToDatabase(noEvent.fileName(), true),
              QStringLiteral("File did not load correctly, or did not include any event details"));
}

} // namespace
