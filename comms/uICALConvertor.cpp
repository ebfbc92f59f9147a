/*
 * Reads the last event of an iCalendar text into a list of named lines and writes one event back
 * as calendar text. LoadRawData refills the list and keeps the calendar text it read; the getters
 * look lines up by name, some with a default for an absent one. AsICALStrings builds an outgoing
 * event from those getters, and SaveToFile turns to it only when no calendar text has been read.
 */
#include "comms/uICALConvertor.h"

#include "foundation/uFrameworkFunctions.h"
#include "platform/ical/ICalendar.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

namespace {

struct TUnitTrace
{
    TUnitTrace() { DebugLog(QStringLiteral("uICALConvertor Initialization")); }
    ~TUnitTrace() { DebugLog(QStringLiteral("uICALConvertor Finalization")); }
};
// The static is built on the first call, so the start is logged once however many managers are
// made, and its destructor logs the end at program exit.
void TraceUnit()
{
    static TUnitTrace trace;
}

const QString CRLF = QStringLiteral("\r\n");

TiCalLine BeginLine()
{
    return TiCalLine{QStringLiteral("BEGIN"), QString(), QStringLiteral("VEVENT"), QDateTime()};
}

// Line breaks of a text value as the program's memos hold them.
QString WithCRLF(QString aText)
{
    // The pair comes first in the pattern, so one CR LF is matched as a single break and not as
    // two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return aText.replace(breaks, CRLF);
}

QString StampText(const QDateTime &aTime)
{
    return aTime.toString(QStringLiteral("yyyy\\MM\\dd hh-mm-ss"));
}

} // namespace

TiCalendarEventManager::TiCalendarEventManager()
{
    TraceUnit();
    FList << BeginLine();
}

// False means the file could not be opened, and the event held before is then kept. A readable
// file without an event returns true and leaves only the BEGIN line.
bool TiCalendarEventManager::LoadFromFile(const QString &aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LoadRawData(file.readAll());
    return true;
}

void TiCalendarEventManager::LoadRawData(const QByteArray &aText)
{
    // Emptied before parsing, so that a text without an event does not leave the previous one
    // behind.
    FList = {BeginLine()};
    FFullContent.clear();
    FReadCalendar.clear();
    const std::optional<TICalEvent> event = ReadLastICalEvent(aText);
    if (!event)
        return;
    FFullContent = event->RawText;
    FReadCalendar = event->CalendarText;
    for (const TICalProperty &p : event->Properties) {
        QString value = p.Value;
        if (p.Name == QLatin1String("ORGANIZER") || p.Name == QLatin1String("ATTENDEE")) {
            if (value.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                value = value.mid(7);
        } else {
            value = WithCRLF(value);
        }
        AddLine(p.Name, p.Params, value);
        FList.last().Time = p.Time;
    }
}

// Starts at 1 to pass over the BEGIN line, so a hit is at least 1 and callers test for i > 0.
// Letter case is ignored.
int TiCalendarEventManager::IndexOf(const QString &aName) const
{
    for (int i = 1; i < FList.size(); ++i)
        if (FList[i].Command.compare(aName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TiCalendarEventManager::AddLine(const QString &aCommand, const QString &aSubCommand,
                                     const QString &aValue)
{
    const TiCalLine line{aCommand, aSubCommand, aValue, QDateTime()};
    const int i = IndexOf(aCommand);
    if (i > 0)
        FList[i] = line;
    else
        FList << line;
}

QString TiCalendarEventManager::FindCommandValue(const QString &aName) const
{
    const int i = IndexOf(aName);
    return i > 0 ? FList[i].Value : QString();
}

bool TiCalendarEventManager::IsAnEvent() const
{
    // Tests presence only; the values are not parsed here, so StartDate or EndDate can still raise
    // afterwards.
    return IndexOf(QStringLiteral("DTSTART")) > 0 && IndexOf(QStringLiteral("DTEND")) > 0 &&
           IndexOf(QStringLiteral("SUMMARY")) > 0;
}

QDateTime TiCalendarEventManager::LineTime(const QString &aName) const
{
    const int i = IndexOf(aName);
    if (i <= 0)
        return QDateTime();
    const TiCalLine &line = FList[i];
    // A time worked out on reading is used as it is; a line without one is parsed from its text
    // below.
    if (line.Time.isValid())
        return line.Time;
    // TZID must open the parameters or follow a semicolon, so a longer name ending in TZID does
    // not match. With TZID="GMT Standard Time" the capture includes the quotes; without a TZID it
    // is empty.
    static const QRegularExpression tzid(QStringLiteral("(?:^|;)TZID=(\"[^\"]*\"|[^;]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QDateTime t = ICalValueToLocal(line.Value, tzid.match(line.SubCommand).captured(1));
    if (!t.isValid())
        throw EConvertError(Format(QStringLiteral("'%s' is not a valid date and time"), {line.Value}));
    return t;
}

QDateTime TiCalendarEventManager::StartDate() const
{
    return LineTime(QStringLiteral("DTSTART"));
}

QDateTime TiCalendarEventManager::EndDate() const
{
    return LineTime(QStringLiteral("DTEND"));
}

QString TiCalendarEventManager::Organizer() const
{
    return FindCommandValue(QStringLiteral("ORGANIZER"));
}

QString TiCalendarEventManager::EventClass() const
{
    const QString v = FindCommandValue(QStringLiteral("CLASS"));
    return v.isEmpty() ? QStringLiteral("PUBLIC") : v;
}

QString TiCalendarEventManager::EventStatus() const
{
    const QString v = FindCommandValue(QStringLiteral("STATUS"));
    return v.isEmpty() ? QStringLiteral("CONFIRMED") : v;
}

QString TiCalendarEventManager::LongDescription() const
{
    QString out;
    if (!Organizer().isEmpty())
        out += QStringLiteral("Organizer: ") + Organizer() + CRLF;
    if (!Location().isEmpty())
        out += QStringLiteral("Location: ") + Location() + CRLF;
    out += QStringLiteral("Class: ") + EventClass() + CRLF;
    out += QStringLiteral("Status: ") + EventStatus() + CRLF;
    if (!Description().isEmpty())
        out += QStringLiteral("Description: ") + Description();
    return out;
}

QString TiCalendarEventManager::ToString() const
{
    QString out;
    if (!Summary().isEmpty())
        out += Summary() + CRLF;
    try {
        // Both dates go into a text of their own first, so when either raises, out gets no Start
        // line without its End.
        QString dates = QStringLiteral("Start: ") + StampText(StartDate()) + CRLF;
        dates += QStringLiteral("End: ") + StampText(EndDate()) + CRLF;
        out += dates + LongDescription();
    } catch (const Exception &e) {
        out += QStringLiteral("Attempt to convert Calendar Event resulted in an error") + u'\r' + e.Message();
    }
    return out;
}

QString TiCalendarEventManager::DateToValue(const QDateTime &aDateTime)
{
    return ICalUtcValue(aDateTime);
}

QStringList TiCalendarEventManager::AsICALStrings(const QString &aSender,
                                                  const QStringList &aRecipients) const
{
    TICalOutgoingEvent e;
    e.ProductID = ProductID;
    // Needs both a sender and recipients; a sender alone gives a published event that keeps the
    // organiser read.
    const bool invitation = !aSender.trimmed().isEmpty() && !aRecipients.isEmpty();
    e.Method = invitation ? QStringLiteral("REQUEST") : QStringLiteral("PUBLISH");
    e.UID = FindCommandValue(QStringLiteral("UID"));
    // Made afresh on each call and not stored, so two calls for an event without a UID give two
    // different ones.
    if (e.UID.trimmed().isEmpty())
        e.UID = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@halden");
    const QDateTime now = QDateTime::currentDateTime();
    e.Stamp = now;
    e.LastModified = now;
    e.Start = StartDate();
    e.End = EndDate();
    e.Summary = Summary();
    e.EventClass = EventClass();
    e.Description = Description();
    e.Organizer = invitation ? aSender : Organizer();
    if (invitation)
        e.Attendees = aRecipients;
    // A text ending in CRLF splits into one empty entry too many, which is dropped; SaveToFile
    // puts the final break back.
    QStringList lines = ICalEventText(e).split(CRLF);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool TiCalendarEventManager::SaveToFile(const QString &aFileName) const
{
    QFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString text = !FReadCalendar.isEmpty() ? FReadCalendar : AsICALStrings().join(CRLF) + CRLF;
    return file.write(text.toUtf8()) >= 0;
}
