// The iCalendar converter: the reading cases as .ics fixtures beside the values expected of them,
// every written text read back by libical without errors and with the same values, and inputs
// that are cut off, binary or huge, which must read as no event.
#include "comms/uICALConvertor.h"
#include "platform/ical/ICalendar.h"
#include "platform/rtl/Exception.h"
#include "tests/testmain/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>
#include <libical/ical.h>

namespace {

// Loads iCalendar text through TiCalendarEventManager, writes events back out and checks both
// directions, with libical as an independent judge of the written text. The fixture pins the
// process to London time, because dates are compared as local times although the written values
// are UTC. Dump turns a loaded manager into labelled lines, which are compared with stored files
// or with the dump of a second manager. ExpectCleanCalendar and Scheduling parse written text with
// libical alone, so a mistake shared by the converter's reader and writer cannot hide itself.
class ICalConvertor : public ::testing::Test
{
  protected:
    // The expected values hold London times: winter GMT, summer one hour ahead.
    void SetUp() override
    {
        // Kept before the change so that TearDown can put it back; the environment belongs to the
        // whole test process, not to this fixture.
        FOldTZ = qgetenv("TZ");
        qputenv("TZ", "Europe/London");
        // The C library caches the zone rules, so a changed TZ must be followed by tzset, here and
        // again in TearDown.
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", FOldTZ);
        tzset();
    }

    // Built from this source file's own path, so the fixtures are found whatever the working
    // directory is.
    static QString DataFolder() { return TestSourceFolder(__FILE__) + QStringLiteral("/data/ical"); }

    // Replaces carriage returns and line feeds with the two-character texts \r and \n, so that a
    // value of several lines stays on one line of the dump and a lone CR can be told from CRLF.
    static QString Visible(QString aText)
    {
        return aText.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    }
    // Gives whole seconds in a fixed form that no locale changes; an invalid date becomes the word
    // none rather than an empty text.
    static QString Stamp(const QDateTime &aTime)
    {
        return aTime.isValid() ? aTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : QStringLiteral("none");
    }

    // What the manager read, one value a line.
    static QString Dump(const TiCalendarEventManager &m)
    {
        // Holds the SubCommand of the last ORGANIZER line, since later matches overwrite earlier
        // ones. It is read from the raw lines, separately from the value that Organizer() gives.
        QString organizerParams;
        for (const TiCalLine &l : m.List())
            if (l.Command == QLatin1String("ORGANIZER"))
                organizerParams = l.SubCommand;
        QStringList out;
        // The labels and their order are the format of the .expected files. Changing either makes
        // the comparison fail for all stored files until they are written again and checked.
        out << QStringLiteral("IsAnEvent: ") +
                   (m.IsAnEvent() ? QStringLiteral("true") : QStringLiteral("false"))
            << QStringLiteral("Start: ") + Stamp(m.StartDate())
            << QStringLiteral("End: ") + Stamp(m.EndDate())
            << QStringLiteral("Summary: ") + Visible(m.Summary())
            << QStringLiteral("Description: ") + Visible(m.Description())
            << QStringLiteral("Location: ") + m.Location() << QStringLiteral("Organizer: ") + m.Organizer()
            << QStringLiteral("OrganizerParams: ") + organizerParams
            << QStringLiteral("UID: ") + m.FindCommandValue(QStringLiteral("UID"))
            << QStringLiteral("BEGIN: ") + m.FindCommandValue(QStringLiteral("BEGIN"))
            << QStringLiteral("LongDescription: ") + Visible(m.LongDescription());
        // The closing line feed is part of the compared text, so an .expected file must end with
        // one.
        return out.join(u'\n') + u'\n';
    }

    QByteArray FOldTZ;
};

TEST_F(ICalConvertor, FixturesReadAsTheirExpectedValues)
{
    // Sorted by name so that the fixtures run in the same order on any file system.
    const QStringList files =
        QDir(DataFolder()).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    // Without this an empty or wrongly placed folder would let the test pass with nothing
    // compared.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        // Names the fixture in the failures below; without it they would all point to the same
        // line.
        SCOPED_TRACE(name.toStdString());
        TiCalendarEventManager m;
        ASSERT_TRUE(m.LoadFromFile(DataFolder() + u'/' + name));
        const QString dump = Dump(m);
        QFile expected(DataFolder() + u'/' +
                       QString(name).replace(QLatin1String(".ics"), QLatin1String(".expected")));
        // A fixture with no .expected file gets one written from the present output. To add a
        // case, drop in the .ics file, run once, check the values by eye and run again.
        if (!expected.exists()) {
            ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
            expected.write(dump.toUtf8());
            // Fails although the file was written, so that values nobody has looked at cannot pass
            // on the run that made them; the next run compares against them.
            ADD_FAILURE() << "expected values written, check them: " << expected.fileName().toStdString();
            // Goes on to the next fixture, so one run writes the missing files of several new
            // fixtures.
            continue;
        }
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        // Compared as UTF-8 std::string, which lets the test framework print readable differences.
        EXPECT_EQ(dump.toStdString(), QString::fromUtf8(expected.readAll()).toStdString());
    }
}

TEST_F(ICalConvertor, FullContentIsTheLastEventAsWritten)
{
    TiCalendarEventManager m;
    ASSERT_TRUE(m.LoadFromFile(DataFolder() + QStringLiteral("/two_events.ics")));
    // The kept content starts at the BEGIN:VEVENT of the second event and ends with its CRLF; the
    // calendar lines around it are not part of it.
    EXPECT_TRUE(m.FullContent().startsWith(QStringLiteral("BEGIN:VEVENT\r\nUID:second@example.com\r\n")));
    EXPECT_TRUE(m.FullContent().endsWith(QStringLiteral("END:VEVENT\r\n")));
    // The word stands in the earlier event, so this fails if both events' texts were gathered into
    // one.
    EXPECT_FALSE(m.FullContent().contains(QStringLiteral("First")));
}

TEST_F(ICalConvertor, ToStringListsTheEventInTheConvertersOwnDateForm)
{
    TiCalendarEventManager m;
    ASSERT_TRUE(m.LoadFromFile(DataFolder() + QStringLiteral("/two_events.ics")));
    // The date form has backslashes between year, month and day and hyphens in the time: 14 March
    // 2023 at 14:00 becomes 2023\03\14 14-00-00. The C++ literal doubles each backslash.
    EXPECT_EQ(m.ToString(),
              QStringLiteral("Second meeting\r\nStart: 2023\\03\\14 14-00-00\r\nEnd: 2023\\03\\14 "
                             "15-30-00\r\nLocation: Room 2\r\nClass: PUBLIC\r\nStatus: CONFIRMED\r\n"));
    // Built from lines instead of a file. The same unreadable date makes StartDate throw, while
    // ToString turns the failure into text and still gives the summary first.
    TiCalendarEventManager bad;
    bad.AddLine(QStringLiteral("SUMMARY"), QString(), QStringLiteral("Broken"));
    bad.AddLine(QStringLiteral("DTSTART"), QString(), QStringLiteral("next Tuesday"));
    EXPECT_THROW(bad.StartDate(), EConvertError);
    // A lone CR, not CRLF, stands before the quoted value; only the beginning is compared, so what
    // follows the value is left open.
    EXPECT_TRUE(bad.ToString().startsWith(
        QStringLiteral("Broken\r\nAttempt to convert Calendar Event resulted in an error\r'next Tuesday'")));
}

// Reads a written text back with libical alone: no error properties anywhere, the method in the
// calendar and not in the event.
void ExpectCleanCalendar(const QString &aText)
{
    // The byte array is a temporary that lives to the end of this statement, which is enough
    // because the parser builds a tree of its own.
    icalcomponent *root = icalparser_parse_string(aText.toUtf8().constData());
    // An ASSERT leaves only this helper, not the test that called it, so the caller goes on to its
    // own checks after a failure here.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(icalcomponent_isa(root), ICAL_VCALENDAR_COMPONENT);
    // Libical keeps a line it cannot parse as an error property instead of failing, so a tree that
    // is not null proves little without this count. The text shown on failure is cut to 2000
    // characters because one case is very long.
    EXPECT_EQ(icalcomponent_count_errors(root), 0) << aText.left(2000).toStdString();
    EXPECT_NE(icalcomponent_get_first_property(root, ICAL_VERSION_PROPERTY), nullptr);
    EXPECT_NE(icalcomponent_get_first_property(root, ICAL_METHOD_PROPERTY), nullptr);
    icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(icalcomponent_get_first_property(event, ICAL_METHOD_PROPERTY), nullptr);
    EXPECT_NE(icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY), nullptr);
    // Holds for events given no UID as well, so the writer has to supply one.
    EXPECT_STRNE(icalcomponent_get_uid(event), "");
    icalcomponent_free(root);
}

// One event to write and read back. An empty Description, Organizer or UID means that its line is
// not added at all, which is different from adding an empty one.
struct TWriteCase
{
    const char *Name;
    QString Summary, Description, Organizer, UID;
    QDateTime Start, End;
};

TEST_F(ICalConvertor, WrittenTextsReadBackWithTheSameValues)
{
    // One date on each side of the clock change: 09:05 in June is 08:05 UTC, while 23:30 in
    // January is the same in UTC.
    const QDateTime summer(QDate(2023, 6, 13), QTime(9, 5));
    const QDateTime winter(QDate(2023, 1, 31), QTime(23, 30));
    // The second case ends 5400 seconds after 23:30 on 31 January, which is 01:00 on 1 February,
    // so its end crosses a day and a month. The third starts and ends at the same moment. The last
    // needs thousands of folded lines, with two-byte characters in its description.
    const QList<TWriteCase> cases = {
        {"plain", QStringLiteral("Stock count"), QString(), QString(), QStringLiteral("count@halden"), summer,
         summer.addSecs(3600)},
        {"escapes and colons", QStringLiteral("Meet at 10:30; bring A, B \\ C"),
         QStringLiteral("Line one\r\nLine two: \"quoted\"\r\n\r\nend"), QStringLiteral("sales@example.com"),
         QString(), winter, winter.addSecs(5400)},
        {"unicode", QStringLiteral("Café Ærø 日本の茶 – ✓"), QStringLiteral("Grüße aus Köln"), QString(),
         QString(), winter, winter},
        {"100k characters", QString(100000, u'x'), QString(100000, u'é'), QString(), QString(), summer,
         summer.addDays(1)},
    };
    for (const TWriteCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TiCalendarEventManager out;
        // The caller passes dates already converted to UTC text; the other values go in raw, and
        // escaping them is left to the writer.
        out.AddLine(QStringLiteral("DTSTART"), QString(), TiCalendarEventManager::DateToValue(c.Start));
        out.AddLine(QStringLiteral("DTEND"), QString(), TiCalendarEventManager::DateToValue(c.End));
        out.AddLine(QStringLiteral("SUMMARY"), QString(), c.Summary);
        if (!c.Description.isEmpty())
            out.AddLine(QStringLiteral("DESCRIPTION"), QString(), c.Description);
        if (!c.Organizer.isEmpty())
            out.AddLine(QStringLiteral("ORGANIZER"), QString(), c.Organizer);
        if (!c.UID.isEmpty())
            out.AddLine(QStringLiteral("UID"), QString(), c.UID);
        const QString text = out.AsICALStrings().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        ExpectCleanCalendar(text);
        // The limit is 75 bytes of UTF-8 without the line break, not 75 characters. An é takes two
        // bytes, so a fold that counted characters could write lines of up to twice the length.
        for (const QString &line : text.split(QStringLiteral("\r\n")))
            EXPECT_LE(line.toUtf8().size(), 75);

        TiCalendarEventManager in;
        in.LoadRawData(text);
        ASSERT_TRUE(in.IsAnEvent());
        // QDateTime compares moments, so the UTC value read back equals the local time that was
        // written.
        EXPECT_EQ(in.StartDate(), c.Start);
        EXPECT_EQ(in.EndDate(), c.End);
        EXPECT_EQ(in.Summary(), c.Summary);
        EXPECT_EQ(in.Description(), c.Description);
        EXPECT_EQ(in.Organizer(), c.Organizer);
        // No CLASS line was added in any case, yet the event must read back as PUBLIC.
        EXPECT_EQ(in.EventClass(), QStringLiteral("PUBLIC"));
        if (!c.UID.isEmpty()) {
            EXPECT_EQ(in.FindCommandValue(QStringLiteral("UID")), c.UID);
        } else {
            // With no UID given, the text must still carry one; its value is not fixed, so only
            // its presence is checked.
            EXPECT_FALSE(in.FindCommandValue(QStringLiteral("UID")).isEmpty());
        }
    }
}

// The calendar's method, the organiser and the attendees of its event, and whether it keeps the
// scheduling rules of its method (RFC 5546, as libical checks them).
struct TScheduling
{
    // These defaults are what Scheduling returns for text that does not parse at all, so such a
    // text fails the callers' checks instead of stopping the test.
    icalproperty_method Method = ICAL_METHOD_NONE;
    QString Organizer;
    QStringList Attendees;
    bool KeepsTheRules = false;
};

// Joins the lines with CRLF, parses them and copies out what the tests compare. The strings are
// copied into QString before the tree that owns them is freed, so the result does not depend on
// libical's memory.
TScheduling Scheduling(const QStringList &aLines)
{
    TScheduling out;
    icalcomponent *root = icalparser_parse_string(
        (aLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8().constData());
    if (!root)
        return out;
    out.Method = icalcomponent_get_method(root);
    // The restriction check returns 1 when the component is valid for its method. The error count
    // is added so that a line libical could not parse also fails the rules.
    out.KeepsTheRules = icalrestriction_check(root) == 1 && icalcomponent_count_errors(root) == 0;
    icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    // A calendar without an event leaves the organiser empty and the list of attendees empty, as
    // the null event is tested before each lookup.
    if (icalproperty *p = event ? icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY) : nullptr)
        out.Organizer = QString::fromUtf8(icalproperty_get_organizer(p));
    // The next-property call continues from the position that the first call stored inside the
    // component, so nothing else may search the event's properties within this loop.
    for (icalproperty *p = event ? icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY) : nullptr;
         p; p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY))
        out.Attendees << QString::fromUtf8(icalproperty_get_attendee(p));
    icalcomponent_free(root);
    return out;
}

TEST_F(ICalConvertor, AnInvitationNamesItsSenderAndRecipientsAnyOtherTextIsPublished)
{
    const QDateTime start(QDate(2023, 6, 13), QTime(9, 5));
    TiCalendarEventManager m;
    m.AddLine(QStringLiteral("DTSTART"), QString(), TiCalendarEventManager::DateToValue(start));
    m.AddLine(QStringLiteral("DTEND"), QString(), TiCalendarEventManager::DateToValue(start.addSecs(3600)));
    m.AddLine(QStringLiteral("SUMMARY"), QString(), QStringLiteral("Tasting"));

    // A sender and at least one recipient together make a REQUEST. A bare address gains the
    // mailto: prefix and one that has it already is not given a second: both recipients come out
    // in the same form.
    const TScheduling invitation = Scheduling(
        m.AsICALStrings(QStringLiteral("sales@firm.example"),
                        {QStringLiteral("buyer@shop.example"), QStringLiteral("mailto:qc@firm.example")}));
    EXPECT_EQ(invitation.Method, ICAL_METHOD_REQUEST);
    EXPECT_EQ(invitation.Organizer, QStringLiteral("mailto:sales@firm.example"));
    EXPECT_EQ(invitation.Attendees, (QStringList{QStringLiteral("mailto:buyer@shop.example"),
                                                 QStringLiteral("mailto:qc@firm.example")}));
    EXPECT_TRUE(invitation.KeepsTheRules);

    // Not sent to anyone: published, with the organiser the event names.
    m.AddLine(QStringLiteral("ORGANIZER"), QString(), QStringLiteral("office@firm.example"));
    // Two ways of having no recipients: no arguments at all, and a sender with an empty list. In
    // the second the sender is ignored, and the organiser stays the office address from the
    // event's own line.
    for (const TScheduling &published :
         {Scheduling(m.AsICALStrings()),
          Scheduling(m.AsICALStrings(QStringLiteral("sales@firm.example"), {}))}) {
        EXPECT_EQ(published.Method, ICAL_METHOD_PUBLISH);
        EXPECT_EQ(published.Organizer, QStringLiteral("mailto:office@firm.example"));
        EXPECT_TRUE(published.Attendees.isEmpty());
        EXPECT_TRUE(published.KeepsTheRules);
    }

    // The writer itself never sends a request that names nobody to answer or to answer to.
    TICalOutgoingEvent e;
    // Fills the writer's structure directly, past AsICALStrings, so the choice of method is tested
    // in ICalEventText itself. Method stays REQUEST throughout; only the addresses change.
    e.ProductID = QStringLiteral("-//x//EN");
    e.Method = QStringLiteral("REQUEST");
    e.UID = QStringLiteral("u@x");
    e.Stamp = e.Start = e.End = start;
    e.Summary = QStringLiteral("s");
    e.Organizer = QStringLiteral("sales@firm.example");
    // The three steps are an organiser without attendees, then both, then attendees without an
    // organiser. Only the middle one keeps REQUEST; the others are written as PUBLISH.
    EXPECT_EQ(Scheduling(ICalEventText(e).split(QStringLiteral("\r\n"))).Method, ICAL_METHOD_PUBLISH);
    e.Attendees = {QStringLiteral("buyer@shop.example")};
    EXPECT_EQ(Scheduling(ICalEventText(e).split(QStringLiteral("\r\n"))).Method, ICAL_METHOD_REQUEST);
    e.Organizer.clear();
    EXPECT_EQ(Scheduling(ICalEventText(e).split(QStringLiteral("\r\n"))).Method, ICAL_METHOD_PUBLISH);
}

// Addresses as the mail fields hold them, with display names: the organiser and attendees of the
// request are their calendar addresses alone, the names their CN, and the request keeps its rules.
TEST_F(ICalConvertor, AnInvitationFromNamedAddressesNamesTheirAddressesAlone)
{
    const QDateTime start(QDate(2023, 6, 13), QTime(9, 5));
    TiCalendarEventManager m;
    m.AddLine(QStringLiteral("DTSTART"), QString(), TiCalendarEventManager::DateToValue(start));
    m.AddLine(QStringLiteral("DTEND"), QString(), TiCalendarEventManager::DateToValue(start.addSecs(3600)));
    m.AddLine(QStringLiteral("SUMMARY"), QString(), QStringLiteral("Tasting"));
    // The first recipient's display name has a comma inside quotes, which must not split the
    // address in two or end up in the calendar address.
    const QStringList lines = m.AsICALStrings(
        QStringLiteral("Sales Team <sales@firm.example>"),
        {QStringLiteral("\"Buyer, Ann\" <buyer@shop.example>"), QStringLiteral("qc@firm.example")});
    const TScheduling invitation = Scheduling(lines);
    EXPECT_EQ(invitation.Method, ICAL_METHOD_REQUEST);
    EXPECT_EQ(invitation.Organizer, QStringLiteral("mailto:sales@firm.example"));
    EXPECT_EQ(invitation.Attendees, (QStringList{QStringLiteral("mailto:buyer@shop.example"),
                                                 QStringLiteral("mailto:qc@firm.example")}));
    EXPECT_TRUE(invitation.KeepsTheRules);
    // Removes each CRLF that is followed by a space, which undoes the folding; otherwise a name or
    // address broken across two lines would not be found.
    const QString text = lines.join(QStringLiteral("\r\n")).remove(QStringLiteral("\r\n "));
    EXPECT_TRUE(text.contains(QStringLiteral("ORGANIZER;CN=Sales Team:mailto:sales@firm.example")))
        << text.toStdString();
    // A parameter value with a comma has to stay in quotes, because a bare comma separates values
    // there.
    EXPECT_TRUE(text.contains(QStringLiteral("CN=\"Buyer, Ann\""))) << text.toStdString();
}

TEST_F(ICalConvertor, LocalTimesAreWrittenAsUTC)
{
    // 09:05:42 in summer becomes 08:05:00 UTC: one hour back, and the seconds are dropped instead
    // of rounded. The winter time below keeps its hour.
    EXPECT_EQ(TiCalendarEventManager::DateToValue(QDateTime(QDate(2023, 6, 13), QTime(9, 5, 42))),
              QStringLiteral("20230613T080500Z"));
    EXPECT_EQ(TiCalendarEventManager::DateToValue(QDateTime(QDate(2023, 1, 13), QTime(9, 5))),
              QStringLiteral("20230113T090500Z"));
    TiCalendarEventManager m;
    m.AddLine(QStringLiteral("DTSTART"), QString(),
              TiCalendarEventManager::DateToValue(QDateTime(QDate(2023, 6, 13), QTime(9, 5))));
    m.AddLine(QStringLiteral("SUMMARY"), QString(), QStringLiteral("x"));
    // Looks for a whole line of the list, so DTSTART must carry no parameters and nothing after
    // the Z.
    EXPECT_TRUE(m.AsICALStrings().contains(QStringLiteral("DTSTART:20230613T080500Z")));
}

TEST_F(ICalConvertor, CutBinaryAndHugeInputsAreNoEvent)
{
    QFile f(DataFolder() + QStringLiteral("/organizer_colon_escapes.ics"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    // A cut at or before this position leaves no byte of END:VEVENT, so the event is never closed
    // and must not count as one. Later cuts are only loaded; whether they count as an event is
    // left open.
    const qsizetype end = good.indexOf("END:VEVENT");
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        TiCalendarEventManager m;
        m.LoadRawData(good.left(cut));
        if (cut <= end) {
            EXPECT_FALSE(m.IsAnEvent()) << cut;
        }
    }
    // The fixed seed gives the same 200 inputs on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int i = 0; i < 200; ++i) {
        // Between 1 and 3999 bytes, since the upper bound is exclusive. The memory starts
        // uninitialised and the loop below fills each byte.
        QByteArray noise(int(random.bounded(1, 4000)), Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        // Odd rounds begin like a real calendar, which takes the noise past the opening lines and
        // into the value of a date; even rounds are noise from the first byte.
        if (i % 2)
            noise.prepend("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2023");
        TiCalendarEventManager m;
        m.LoadRawData(noise);
        EXPECT_FALSE(m.IsAnEvent());
    }
    // Overwrites the S of SUMMARY with a zero byte and keeps the length, so the closing lines are
    // still there after it. The text must be refused, not read as far as the zero.
    QByteArray withNul = good;
    withNul[withNul.indexOf("SUMMARY")] = '\0';
    // One line of 1,048,576 letters, and 74,898 events opened and never closed: the opening line
    // is 14 bytes long, and 1,048,576 / 14 is rounded down.
    const QList<QByteArray> others = {withNul, QByteArray(1 << 20, 'A'),
                                      QByteArray("BEGIN:VEVENT\r\n").repeated((1 << 20) / 14)};
    for (const QByteArray &text : others) {
        TiCalendarEventManager m;
        m.LoadRawData(text);
        EXPECT_FALSE(m.IsAnEvent());
    }
}

TEST_F(ICalConvertor, ASavedReadEventIsTheCalendarItCameFrom)
{
    TiCalendarEventManager m;
    ASSERT_TRUE(m.LoadFromFile(DataFolder() + QStringLiteral("/organizer_colon_escapes.ics")));
    // The folder and the saved file in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.ics"));
    ASSERT_TRUE(m.SaveToFile(path));
    TiCalendarEventManager again;
    ASSERT_TRUE(again.LoadFromFile(path));
    // Compares the values read, not the bytes of the two files, so a difference in layout alone
    // would not fail.
    EXPECT_EQ(Dump(again), Dump(m));
}

} // namespace
