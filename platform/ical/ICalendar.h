// iCalendar text on libical: the last event of a text read into its properties (text unescaped,
// date-times turned into local time from UTC or their zone), and one event written as a calendar.
// Knows nothing of what the events are used for.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct TICalProperty
{
    QString Name;   // upper case, e.g. "DTSTART"
    QString Params; // "CN=Sales;ROLE=CHAIR", as written
    QString Value;  // text unescaped; other kinds as written
    QDateTime Time; // DATE-TIME and DATE values in local time (a date at midnight); else invalid
};

struct TICalEvent
{
    QList<TICalProperty> Properties; // in the order of the text
    QString RawText;                 // the event's own lines, BEGIN to END, as they stand
    QString CalendarText;            // the whole text as libical writes it back
};

// The last complete VEVENT of the text; none when the text holds none or libical cannot parse it.
std::optional<TICalEvent> ReadLastICalEvent(const QByteArray &aText);

// A basic-form value ("20230313T100000Z", "20230313T100000", "20230313") in local time; aTzid names the
// zone of a value without "Z" (an unknown zone, or none, reads as local). Invalid when not of that form.
QDateTime ICalValueToLocal(const QString &aValue, const QString &aTzid = QString());
// A local time as a UTC value of the basic form, seconds dropped: "20230313T090500Z".
QString ICalUtcValue(const QDateTime &aLocal);

struct TICalOutgoingEvent
{
    QString ProductID;
    QString Method; // of the calendar, e.g. "REQUEST"; empty: none
    QString UID;
    QDateTime Stamp, Start, End, LastModified;
    QString Summary, EventClass, Description, Organizer;
    // Organizer and Attendees: e-mail addresses ("Name <a@b>" too, the name written as CN) or
    // calendar addresses.
    QStringList Attendees;
};

// The event as an RFC 5545 calendar (CRLF lines, folded, text escaped); empty values are left out.
// A "REQUEST" asks the attendees for an answer to the organiser, so without an organiser and at
// least one attendee (RFC 5546 3.2.2) the calendar is written "PUBLISH" instead.
QString ICalEventText(const TICalOutgoingEvent &aEvent);
