/*
 * Turns calendar text into Qt values and event data back into calendar text through libical.
 * Reading picks the last event of a text, first from the raw lines and then from the parsed tree,
 * and gives its properties as name, parameters, value and local time. Writing builds a calendar
 * around one event, with its times in UTC, and serialises it. Both directions first switch off
 * libical's fatal errors, and each holds its component tree in one owning pointer. Two further
 * conversions translate single date values without libical, sharing the zone lookup with the
 * reader.
 */
#include "platform/ical/ICalendar.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>

namespace {

// Owner of a root component. Freeing the root frees its children, so only a root goes into a
// TComponent; an event found inside or added to it stays a plain pointer.
struct TComponentFree
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

// Copies and frees a buffer that the caller owns, as libical's functions ending in _r return. A
// pointer that still belongs to a libical value must not be passed here. Null gives a null string.
QString TakeString(char *aText)
{
    if (!aText)
        return QString();
    QString out = QString::fromUtf8(aText);
    icalmemory_free_buffer(aText);
    return out;
}

// A zone named in a TZID parameter that the text does not define: an IANA name or a Windows name.
QTimeZone NamedZone(const QString &aTzid)
{
    QString id = aTzid.trimmed();
    if (id.startsWith(u'"') && id.endsWith(u'"') && id.size() > 1)
        id = id.mid(1, id.size() - 2);
    if (id.isEmpty())
        return QTimeZone();
    const QByteArray raw = id.toUtf8();
    if (QTimeZone::isTimeZoneIdAvailable(raw))
        return QTimeZone(raw);
    // Windows names are no IANA identifiers: "W. Europe Standard Time", for instance, becomes
    // "Europe/Berlin".
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(raw);
    if (!iana.isEmpty() && QTimeZone::isTimeZoneIdAvailable(iana))
        return QTimeZone(iana);
    // An invalid zone is the answer for an empty or unknown name; callers then take the clock time
    // as local.
    return QTimeZone();
}

QDateTime FromUtcSeconds(time_t aSeconds)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(aSeconds), QTimeZone::utc()).toLocalTime();
}

// Gives the property's time in the computer's zone, or an invalid QDateTime when its value is no
// date or is malformed. The event is needed to look up zones that the calendar itself defines.
QDateTime LocalTime(icalproperty *aProp, icalcomponent *aEvent)
{
    const icalvalue *value = icalproperty_get_value(aProp);
    if (!value)
        return QDateTime();
    const icalvalue_kind kind = icalvalue_isa(value);
    if (kind != ICAL_DATETIME_VALUE && kind != ICAL_DATE_VALUE)
        return QDateTime();
    const icaltimetype tt = icalproperty_get_datetime_with_component(aProp, aEvent);
    if (icaltime_is_null_time(tt) || !icaltime_is_valid_time(tt))
        return QDateTime();
    const QDate date(tt.year, tt.month, tt.day);
    if (!date.isValid())
        return QDateTime();
    // A plain date becomes local midnight without any zone conversion, which could move it to the
    // neighbouring day.
    if (icaltime_is_date(tt))
        return QDateTime(date, QTime(0, 0));
    if (tt.zone) // UTC, or a zone the text defines
        return FromUtcSeconds(icaltime_as_timet_with_zone(tt, tt.zone));
    const QTime time(tt.hour, tt.minute, tt.second);
    if (!time.isValid())
        return QDateTime();
    // Without a TZID parameter the string is null, the zone is invalid, and the time falls through
    // to the last line as a local one.
    const QTimeZone zone = NamedZone(TakeString(icalproperty_get_parameter_as_string_r(aProp, "TZID")));
    if (zone.isValid())
        return QDateTime(date, time, zone).toLocalTime();
    return QDateTime(date, time);
}

// Text comes back unescaped, so "a\, b" in the calendar reads "a, b". Those two pointers belong to
// the value and are only copied; the default branch gets a buffer of its own, which TakeString
// frees.
QString ValueText(icalproperty *aProp)
{
    const icalvalue *value = icalproperty_get_value(aProp);
    if (!value)
        return QString();
    switch (icalvalue_isa(value)) {
    case ICAL_TEXT_VALUE:
        return QString::fromUtf8(icalvalue_get_text(value));
    case ICAL_X_VALUE:
        return QString::fromUtf8(icalvalue_get_x(value));
    default:
        return TakeString(icalproperty_get_value_as_string_r(aProp));
    }
}

QString ParamsText(icalproperty *aProp)
{
    QStringList params;
    for (icalparameter *p = icalproperty_get_first_parameter(aProp, ICAL_ANY_PARAMETER); p;
         p = icalproperty_get_next_parameter(aProp, ICAL_ANY_PARAMETER))
        params << TakeString(icalparameter_as_ical_string_r(p));
    return params.join(u';');
}

// Searches depth first and keeps the latest hit, so the result is the last event in text order
// even when several calendars lie under one root. The recursion iterates over the child's own
// components and leaves the parent's position alone.
icalcomponent *LastEvent(icalcomponent *aComponent)
{
    if (icalcomponent_isa(aComponent) == ICAL_VEVENT_COMPONENT)
        return aComponent;
    icalcomponent *last = nullptr;
    for (icalcomponent *c = icalcomponent_get_first_component(aComponent, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(aComponent, ICAL_ANY_COMPONENT))
        if (icalcomponent *found = LastEvent(c))
            last = found;
    return last;
}

// The last event's lines as they stand in the text: its last BEGIN:VEVENT up to the END:VEVENT
// after it; empty when that event is cut off.
QString RawEventLines(const QString &aText)
{
    // CRLF stands first so that it counts as one break; otherwise each such line end would add an
    // empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = aText.split(lineBreak);
    qsizetype begin = -1;
    for (qsizetype i = lines.size() - 1; i >= 0 && begin < 0; --i)
        if (lines[i].trimmed().compare(QLatin1String("BEGIN:VEVENT"), Qt::CaseInsensitive) == 0)
            begin = i;
    if (begin < 0)
        return QString();
    // Searching starts after the last BEGIN, so an earlier complete event is never used in place
    // of a last one that is cut off.
    for (qsizetype i = begin + 1; i < lines.size(); ++i)
        if (lines[i].trimmed().compare(QLatin1String("END:VEVENT"), Qt::CaseInsensitive) == 0) {
            QString out;
            for (qsizetype j = begin; j <= i; ++j)
                out += lines[j] + QStringLiteral("\r\n");
            return out;
        }
    return QString();
}

// The setting is global to libical. With fatal errors on, a malformed input could abort the
// program. The function-local statics that use this type apply it once, before the first libical
// call there.
struct TQuietErrors
{
    TQuietErrors() { icalerror_set_errors_are_fatal(0); }
};

} // namespace

std::optional<TICalEvent> ReadLastICalEvent(const QByteArray &aText)
{
    static const TQuietErrors quiet;
    // libical reads up to the first NUL; a text with one is not a calendar.
    if (aText.contains('\0'))
        return std::nullopt;
    const QString text = QString::fromUtf8(aText);
    TICalEvent event;
    event.RawText = RawEventLines(text);
    if (event.RawText.isEmpty())
        return std::nullopt;
    // The parser needs a terminated string, which QByteArray supplies. The error number is cleared
    // whether or not a tree came back, so that this text's errors are not left for later calls.
    TComponent root(icalparser_parse_string(aText.constData()));
    icalerror_clear_errno();
    if (!root)
        return std::nullopt;
    icalcomponent *vevent = LastEvent(root.get());
    if (!vevent)
        return std::nullopt;
    for (icalproperty *p = icalcomponent_get_first_property(vevent, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(vevent, ICAL_ANY_PROPERTY)) {
        // libical records lines it could not parse as properties of this kind; they are not part
        // of the event's data.
        if (icalproperty_isa(p) == ICAL_XLICERROR_PROPERTY)
            continue;
        TICalProperty prop;
        prop.Name = QString::fromUtf8(icalproperty_get_property_name(p)).toUpper();
        prop.Params = ParamsText(p);
        prop.Value = ValueText(p);
        prop.Time = LocalTime(p, vevent);
        event.Properties << prop;
    }
    // This is the whole parsed tree written out again, with its other components, whereas RawText
    // keeps only the last event's own lines.
    event.CalendarText = TakeString(icalcomponent_as_ical_string_r(root.get()));
    return event;
}

// Reads a bare value such as "20240305T1430Z", which at UTC+1 gives 15:30 local. A final Z takes
// precedence over aTzid, and an unknown or empty aTzid leaves the time local. Anything else than
// the expected form gives an invalid result.
QDateTime ICalValueToLocal(const QString &aValue, const QString &aTzid)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:T(\\d{2})(\\d{2})(\\d{2})?(Z)?)?$"));
    const QRegularExpressionMatch m = form.match(aValue.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return QDateTime();
    if (m.captured(4).isEmpty())
        return QDateTime(date, QTime(0, 0));
    // Absent seconds are an empty capture, which toInt turns into 0. Hour 24 or second 60 passes
    // the pattern but is refused by QTime.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!time.isValid())
        return QDateTime();
    if (!m.captured(7).isEmpty())
        return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    const QTimeZone zone = NamedZone(aTzid);
    if (zone.isValid())
        return QDateTime(date, time, zone).toLocalTime();
    return QDateTime(date, time);
}

// The seconds are a literal 00: 15:30:45 at UTC+1 on 5 March 2024 gives "20240305T143000Z".
QString ICalUtcValue(const QDateTime &aLocal)
{
    return aLocal.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmm'00Z'"));
}

namespace {

icaltimetype UtcTime(const QDateTime &aTime)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(aTime.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

// A minute-exact UTC time (the seconds dropped, as the values of this program are written).
icaltimetype UtcMinute(const QDateTime &aTime)
{
    QDateTime t = aTime.toUTC();
    t.setTime(QTime(t.time().hour(), t.time().minute()));
    return UtcTime(t);
}

// An address as a mail field holds it, "Name <a@b>" or "a@b": the calendar address (a URI, a bare
// e-mail address given its scheme) and the name, empty when none. A display name never goes into
// the URI, where the organiser or attendee it names would be no address at all.
std::pair<QByteArray, QString> CalendarAddress(const QString &aAddress)
{
    QString address = aAddress.trimmed(), name;
    const qsizetype lt = address.lastIndexOf(u'<');
    // For "Ann <a@b>" the size is 9 and lt is 4, so mid(5, 3) takes "a@b" and the name is "Ann".
    // Using the last "<" lets the name contain one itself.
    if (lt >= 0 && address.endsWith(u'>')) {
        name = address.left(lt).trimmed();
        if (name.size() > 1 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2).trimmed();
        address = address.mid(lt + 1, address.size() - lt - 2).trimmed();
    }
    // Any colon counts as an existing scheme, so "mailto:a@b" is not prefixed twice.
    if (!address.contains(u':'))
        address.prepend(QStringLiteral("mailto:"));
    return {address.toUtf8(), name};
}

// An ORGANIZER or ATTENDEE property of that address, its name as the CN parameter.
icalproperty *AddressProperty(icalproperty *(*aMake)(const char *), const QString &aAddress)
{
    const auto [uri, name] = CalendarAddress(aAddress);
    icalproperty *p = aMake(uri.constData());
    if (!name.isEmpty())
        icalproperty_add_parameter(p, icalparameter_new_cn(name.toUtf8().constData()));
    return p;
}

// Adds nothing for an empty value. Line breaks are reduced to "\n", which libical escapes when it
// writes the text.
void AddText(icalcomponent *aEvent, icalproperty *(*aMake)(const char *), const QString &aValue)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r"));
    if (!aValue.isEmpty())
        icalcomponent_add_property(
            aEvent, aMake(QString(aValue).replace(breaks, QStringLiteral("\n")).toUtf8().constData()));
}

} // namespace

// Everything added to the calendar belongs to it, so the one owning pointer frees the event and
// its properties too.
QString ICalEventText(const TICalOutgoingEvent &aEvent)
{
    static const TQuietErrors quiet;
    TComponent calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid(aEvent.ProductID.toUtf8().constData()));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    QString methodName = aEvent.Method;
    QStringList attendees;
    for (const QString &a : aEvent.Attendees)
        if (!a.trimmed().isEmpty())
            attendees << a;
    // A request needs someone who asks and someone who is asked. Blank attendees were dropped
    // above, so a list holding only " " also turns REQUEST into PUBLISH; other methods stay as
    // given.
    if (methodName.compare(QLatin1String("REQUEST"), Qt::CaseInsensitive) == 0 &&
        (aEvent.Organizer.trimmed().isEmpty() || attendees.isEmpty()))
        methodName = QStringLiteral("PUBLISH");
    if (!methodName.isEmpty()) {
        const icalproperty_method method = icalproperty_string_to_method(methodName.toUtf8().constData());
        // A method name libical does not know is left out instead of being written as it stands.
        if (method != ICAL_METHOD_NONE && method != ICAL_METHOD_X)
            icalcomponent_add_property(calendar.get(), icalproperty_new_method(method));
    }
    icalcomponent *event = icalcomponent_new_vevent();
    icalcomponent_add_component(calendar.get(), event);
    icalcomponent_add_property(event, icalproperty_new_uid(aEvent.UID.toUtf8().constData()));
    // The stamp keeps its seconds, as does the last modification below, while start and end are
    // cut to the minute.
    icalcomponent_add_property(event, icalproperty_new_dtstamp(UtcTime(aEvent.Stamp)));
    if (aEvent.Start.isValid())
        icalcomponent_add_property(event, icalproperty_new_dtstart(UtcMinute(aEvent.Start)));
    if (aEvent.End.isValid())
        icalcomponent_add_property(event, icalproperty_new_dtend(UtcMinute(aEvent.End)));
    AddText(event, icalproperty_new_summary, aEvent.Summary);
    if (!aEvent.EventClass.isEmpty()) {
        const QByteArray cls = aEvent.EventClass.toUtf8();
        const int e = icalproperty_kind_and_string_to_enum(ICAL_CLASS_PROPERTY, cls.constData());
        // Zero means the class name was not recognised; the event then carries no CLASS.
        if (e != 0)
            icalcomponent_add_property(event, icalproperty_new_class(static_cast<icalproperty_class>(e)));
    }
    AddText(event, icalproperty_new_description, aEvent.Description);
    if (!aEvent.Organizer.trimmed().isEmpty())
        icalcomponent_add_property(event, AddressProperty(icalproperty_new_organizer, aEvent.Organizer));
    for (const QString &a : std::as_const(attendees))
        icalcomponent_add_property(event, AddressProperty(icalproperty_new_attendee, a));
    if (aEvent.LastModified.isValid())
        icalcomponent_add_property(event, icalproperty_new_lastmodified(UtcTime(aEvent.LastModified)));
    return TakeString(icalcomponent_as_ical_string_r(calendar.get()));
}
