// libFuzzer target: any bytes read as an iCalendar text, and what was read written and read again.
#include "platform/ical/ICalendar.h"

#include <cstddef>
#include <cstdint>

// Bytes go to ReadLastICalEvent; if an event comes out, four of its properties fill a
// TICalOutgoingEvent, whose text is read once more. Nothing is compared, so only a crash or a
// sanitizer report shows a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *aData, size_t aSize)
{
    const QByteArray text(reinterpret_cast<const char *>(aData), static_cast<qsizetype>(aSize));
    const std::optional<TICalEvent> event = ReadLastICalEvent(text);
    if (!event)
        return 0;
    TICalOutgoingEvent out;
    out.ProductID = QStringLiteral("-//fuzz//EN");
    out.UID = QStringLiteral("fuzz");
    for (const TICalProperty &p : event->Properties) {
        // Called for every property, whatever its name, so the converter also meets values that
        // are no dates.
        ICalValueToLocal(p.Value, p.Params);
        if (p.Name == QLatin1String("SUMMARY"))
            out.Summary = p.Value;
        else if (p.Name == QLatin1String("DESCRIPTION"))
            out.Description = p.Value;
        else if (p.Name == QLatin1String("ORGANIZER"))
            out.Organizer = p.Value;
        else if (p.Name == QLatin1String("DTSTART"))
            out.Start = p.Time;
    }
    ReadLastICalEvent(ICalEventText(out).toUtf8());
    return 0;
}
