/*
 * Writes dates and times through Delphi-style patterns and reads them back from text. Rendered
 * checks the date and time and hands them to Render, which walks the pattern, appends to one
 * string and calls itself for specifiers that stand for another format of the settings. Reading
 * tries ParseIso, then ParseLocal with a field order; both match the whole trimmed text. Settings
 * are the fixed en-GB ones or come from the default QLocale, its Qt patterns translated and the
 * last result kept per thread. Formatting without settings uses the locale's, while reading
 * without settings uses en-GB.
 */
#include "platform/rtl/DateFormats.h"

#include "platform/rtl/Exception.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// QLocale counts months and days from 1, so index 0 of the result is January or Monday. Render
// subtracts 1 from month() and dayOfWeek() to match.
QStringList EnglishNames(bool months, QLocale::FormatType type)
{
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    QStringList out;
    for (int i = 1; i <= (months ? 12 : 7); ++i)
        out << (months ? en.monthName(i, type) : en.dayName(i, type));
    return out;
}

bool IsPatternLetter(QChar c)
{
    return QStringLiteral("acdeghmnstyz").contains(c.toLower());
}

// A Qt date/time pattern in the Delphi form. Separators stay as they are; a two-digit year
// can be widened, and the time-zone field is dropped.
QString FromQtPattern(const QString &qt, bool widenYear)
{
    QString out;
    QString literal;
    // Literal text gathers until the next piece is written, so neighbouring quoted parts and stray
    // letters come out as one quoted run. Without quotes Render would read a letter such as d as a
    // specifier. Render knows no escape for a quote inside quotes, so a text holding " is wrapped
    // in ' instead.
    auto flushLiteral = [&]() {
        if (literal.isEmpty())
            return;
        const QChar q = literal.contains(u'"') ? u'\'' : u'"';
        out += q + literal + q;
        literal.clear();
    };
    const qsizetype n = qt.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = qt[i];
        // A doubled quote outside a quoted part stands for one apostrophe. This test must come
        // before the one for an opening quote, which would take the pair as an empty literal.
        if (c == u'\'' && i + 1 < n && qt[i + 1] == u'\'') {
            literal += u'\'';
            i += 2;
            continue;
        }
        if (c == u'\'') {
            ++i;
            // Inside quotes a doubled quote is an apostrophe and a single one ends the literal. An
            // unclosed literal runs to the end of the pattern.
            while (i < n) {
                if (qt[i] == u'\'') {
                    if (i + 1 < n && qt[i + 1] == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += qt[i++];
            }
            continue;
        }
        // A run must match in case too, because in a Qt pattern M is the month and m the minute.
        qsizetype run = 1;
        while (i + run < n && qt[i + run] == c)
            ++run;
        const char16_t u = c.unicode();
        QString piece;
        switch (u) {
        case u'd':
            piece = QString(std::min<qsizetype>(run, 4), u'd');
            break;
        case u'M':
            piece = QString(std::min<qsizetype>(run, 4), u'm');
            break;
        case u'y':
            // With widenYear "dd/MM/yy" becomes "dd/mm/yyyy"; otherwise the two digits stay.
            piece = run <= 2 ? (widenYear ? QStringLiteral("yyyy") : QStringLiteral("yy"))
                             : QStringLiteral("yyyy");
            break;
        case u'h':
        case u'H':
            piece = run == 1 ? QStringLiteral("h") : QStringLiteral("hh");
            break;
        case u'm':
            // Render ignores case and reads m as a month unless an hour came before it, so minutes
            // are written as n: "HH:mm" becomes "hh:nn".
            piece = run == 1 ? QStringLiteral("n") : QStringLiteral("nn");
            break;
        case u's':
            piece = run == 1 ? QStringLiteral("s") : QStringLiteral("ss");
            break;
        case u'z':
            piece = run == 1 ? QStringLiteral("z") : QStringLiteral("zzz");
            break;
        case u'a':
        case u'A':
            piece = QStringLiteral("ampm");
            // The marker may be written a or ap; the p is taken here so that it does not end up as
            // a literal letter.
            if (i + run < n && (qt[i + run] == u'p' || qt[i + run] == u'P'))
                ++run;
            break;
        case u't':
            // The blanks that led to the zone go with it: "HH:mm:ss t" gives "hh:nn:ss". With a
            // literal pending they stay, as they stand before that literal.
            while (out.endsWith(u' ') && literal.isEmpty())
                out.chop(1);
            i += run;
            continue;
        default:
            if (c.isLetter()) {
                // Letters with no case above are text. They join the pending literal, not the
                // output, so that they are quoted when it is flushed.
                literal += QString(run, c);
                i += run;
                continue;
            }
            piece = QString(run, c);
        }
        // The pending literal stands before this piece in the pattern, so it has to be written
        // first.
        flushLiteral();
        out += piece;
        i += run;
    }
    flushLiteral();
    return out.trimmed();
}

// Quoted text, letters, digits, blanks and commas are passed over: "d. M. yyyy" gives '.', while
// "dd MMM yyyy" has no separator and gives the fallback.
QChar FirstSeparator(const QString &pattern, QChar fallback)
{
    bool quoted = false;
    QChar quote;
    for (QChar c : pattern) {
        if (quoted) {
            if (c == quote)
                quoted = false;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quoted = true;
            quote = c;
            continue;
        }
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u',')
            return c;
    }
    return fallback;
}

// Whether an am/pm specifier comes at or after `from` (outside quotes).
bool HasAmPmAfter(const QString &pattern, qsizetype from)
{
    // The quote character now open; null means the scan is outside quotes.
    QChar quote;
    for (qsizetype i = from; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
            rest.startsWith(u"ampm", Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Pads but does not cut: 7 gives "07" and 123 stays "123".
QString Two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

void Render(QString &out, const QString &pattern, const QDate &date, const QTime &time,
            const TFormatSettings &fs, int depth)
{
    // A format can lead back to itself, such as a ShortDateFormat holding ddddd or c, and the
    // calls would then not end. The caller's pattern is depth 0, so two levels of nested formats
    // are rendered and a third adds nothing.
    if (depth > 2)
        return;
    const qsizetype n = pattern.size();
    // Set by an hour and cleared by the next specifier that reaches the switch. Separators, quoted
    // text and am/pm markers leave the pass earlier and keep it, so mm in "hh:mm" is minutes,
    // while mm in "hh:nn mm" is the month.
    bool afterHour = false;
    auto count = [&](qsizetype i) {
        qsizetype k = 1;
        while (i + k < n && pattern[i + k].toLower() == pattern[i].toLower())
            ++k;
        return k;
    };
    // Callers can pass settings with short or empty name lists; a missing name adds no text.
    auto name = [](const QStringList &names, int index) {
        return index >= 0 && index < names.size() ? names[index] : QString();
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        const char16_t u = c.toLower().unicode();
        if (c == u'\'' || c == u'"') {
            // Only the same kind of quote closes the part, so "o'clock" in double quotes keeps its
            // apostrophe. If it is never closed, the rest is copied and i passes n, which ends the
            // loop.
            qsizetype j = i + 1;
            while (j < n && pattern[j] != c)
                ++j;
            out += pattern.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        // Markers are matched before separators and letter runs, since the / and m of am/pm would
        // otherwise become a date separator and a month. The slashed forms copy their half from
        // the pattern: at 15:00 "AM/PM" gives "PM" and "a/p" gives "p". The ampm form takes the
        // settings' text.
        if (u == u'a') {
            const QStringView rest = QStringView(pattern).mid(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                out += pm ? rest.mid(3, 2) : rest.mid(0, 2);
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += pm ? rest.mid(2, 1) : rest.mid(0, 1);
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        if (u == u'/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (u == u':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        // The switch has no case for e and g; without this test they would vanish from the output
        // instead of being copied.
        if (!IsPatternLetter(c) || u == u'e' || u == u'g') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype k = count(i);
        // The flag is read and cleared before the switch, so each specifier but h ends its effect.
        const bool wasAfterHour = afterHour;
        afterHour = false;
        switch (u) {
        case u'c':
            Render(out, fs.ShortDateFormat, date, time, fs, depth + 1);
            // Exactly midnight shows the date alone; one millisecond later the time is written
            // too.
            if (time.isValid() && time != QTime(0, 0)) {
                out += u' ';
                Render(out, fs.LongTimeFormat, date, time, fs, depth + 1);
            }
            i += 1;
            continue;
        case u'd':
            if (k == 1)
                out += QString::number(date.day());
            else if (k == 2)
                out += Two(date.day());
            else if (k == 3)
                out += name(fs.ShortDayNames, date.dayOfWeek() - 1);
            else if (k == 4)
                out += name(fs.LongDayNames, date.dayOfWeek() - 1);
            else if (k == 5)
                Render(out, fs.ShortDateFormat, date, time, fs, depth + 1);
            else
                Render(out, fs.LongDateFormat, date, time, fs, depth + 1);
            break;
        case u'm':
            if (wasAfterHour)
                out += k == 1 ? QString::number(time.minute()) : Two(time.minute());
            else if (k == 1)
                out += QString::number(date.month());
            else if (k == 2)
                out += Two(date.month());
            else if (k == 3)
                out += name(fs.ShortMonthNames, date.month() - 1);
            else
                out += name(fs.LongMonthNames, date.month() - 1);
            break;
        case u'y':
            // One or two letters give the last two digits, more give at least four: 2005 is "05"
            // or "2005", and 987 is "0987".
            out += k <= 2 ? Two(date.year() % 100) : QString::number(date.year()).rightJustified(4, u'0');
            break;
        case u'h': {
            // On the 12-hour clock 0 becomes 12, 12 stays 12 and 13 becomes 1.
            int h = time.hour();
            if (HasAmPmAfter(pattern, i + k))
                h = h % 12 == 0 ? 12 : h % 12;
            out += k == 1 ? QString::number(h) : Two(h);
            afterHour = true;
            break;
        }
        case u'n':
            out += k == 1 ? QString::number(time.minute()) : Two(time.minute());
            break;
        case u's':
            out += k == 1 ? QString::number(time.second()) : Two(time.second());
            break;
        case u'z':
            // Seven milliseconds are "7" with z or zz and "007" with zzz.
            out +=
                k < 3 ? QString::number(time.msec()) : QString::number(time.msec()).rightJustified(3, u'0');
            break;
        case u't':
            Render(out, k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, date, time, fs, depth + 1);
            break;
        }
        i += k;
    }
}

// A pattern rendered whole; an invalid date or time gives no text.
QString Rendered(const QString &pattern, const QDate &date, const QTime &time, const TFormatSettings &fs)
{
    if (!date.isValid() || !time.isValid())
        return QString();
    QString out;
    Render(out, pattern, date, time, fs, 0);
    return out;
}

// The digits argument counts the digits written, so "0085" stays year 85 while "85" is expanded.
// If the current year is 2030, 85 first gives 2085, more than fifty years ahead, and becomes 1985;
// 80 gives 2080 and stays. The lower test matters late in a century: in 2060, 5 gives 2005 and
// becomes 2105.
int ExpandYear(int year, int digits)
{
    if (digits > 2)
        return year;
    // Two-digit years fall within fifty years of today.
    const int now = QDate::currentDate().year();
    int full = now - now % 100 + year;
    if (full > now + 50)
        full -= 100;
    else if (full < now - 50)
        full += 100;
    return full;
}

// Groups 1 to 3 are the date, 4 to 7 the time and 8 the zone. Groups that did not match read as 0,
// which makes a missing time midnight. The expression checks digit counts; QDate and QTime check
// the ranges before value is written.
bool ParseIso(const QString &text, QDateTime &value)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3})\\d*)?)?)?"
        "(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is padded on the right, so ".5" is 500 ms; digits after the third are dropped,
    // so ".1239" is 123 ms.
    QString ms = m.captured(7);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     ms.isEmpty() ? 0 : ms.leftJustified(3, u'0').toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    const QString zone = m.captured(8);
    // A text without a zone is taken as local time; one with a zone is converted to local time, so
    // the hour and even the day may change.
    if (zone.isEmpty()) {
        value = QDateTime(date, time);
    } else {
        int offset = 0;
        if (zone != u"Z") {
            QString z = zone.mid(1).remove(u':');
            // "-05:30" has become "0530" here: (5 * 3600 + 30 * 60) * -1 = -19800 seconds.
            offset = (z.left(2).toInt() * 3600 + z.mid(2).toInt() * 60) * (zone[0] == u'-' ? -1 : 1);
        }
        value = QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    return value.isValid();
}

// Day, month, year in the order of a pattern ("dmy", "mdy", "ymd").
QString FieldOrder(const QString &pattern)
{
    QString order;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        const QChar l = c.toLower();
        if ((l == u'd' || l == u'm' || l == u'y') && !order.contains(l))
            order += l;
    }
    // Letters are kept where they first appear: "yyyy-mm-dd" gives "ymd". The result has three
    // letters in each case, which ParseLocal relies on when it indexes the order.
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

// Gives 1 to 12, or 0 for an unknown name, which ParseLocal's date check then refuses.
int MonthFromName(const QString &token, const TFormatSettings &fs)
{
    for (int i = 0; i < 12; ++i) {
        if ((i < fs.LongMonthNames.size() && token.compare(fs.LongMonthNames[i], Qt::CaseInsensitive) == 0) ||
            (i < fs.ShortMonthNames.size() && token.compare(fs.ShortMonthNames[i], Qt::CaseInsensitive) == 0))
            return i + 1;
    }
    return 0;
}

// The first two fields may be digits or a word, the third digits alone. The order says which field
// is which, and a word is accepted only in the month's place.
bool ParseLocal(const QString &text, QDateTime &value, const QString &order, const TFormatSettings &fs)
{
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]+|[^\\W\\d_]+)[/.\\- ]+([0-9]+|[^\\W\\d_]+)[/.\\- ]+([0-9]+)"
        "(?:[ T]+(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2})(?:[.,](\\d{1,3})\\d*)?)?\\s*([^\\d\\s]+)?)?$"));
    // The settings' separators are turned into ones the expression knows: with '_' as date
    // separator "31_12_2024" becomes "31/12/2024". A letter or digit as separator is left alone,
    // as replacing it would also change names or numbers.
    QString normal = text;
    if (fs.DateSeparator != u'/' && !fs.DateSeparator.isLetterOrNumber())
        normal.replace(fs.DateSeparator, u'/');
    if (fs.TimeSeparator != u':' && !fs.TimeSeparator.isLetterOrNumber())
        normal.replace(fs.TimeSeparator, u':');
    const QRegularExpressionMatch m = re.match(normal);
    if (!m.hasMatch())
        return false;
    int day = 0, month = 0, year = 0;
    for (int f = 0; f < 3; ++f) {
        const QString token = m.captured(f + 1);
        bool numeric = false;
        // The conversion also fails for a number too large for int. As day or year that refuses
        // the text; as month it is looked up as a name and gives 0.
        const int v = token.toInt(&numeric);
        switch (order[f].unicode()) {
        case u'd':
            if (!numeric)
                return false;
            day = v;
            break;
        case u'm':
            month = numeric ? v : MonthFromName(token, fs);
            break;
        default:
            if (!numeric)
                return false;
            year = ExpandYear(v, int(token.size()));
        }
    }
    int hour = m.captured(4).toInt();
    const QString marker = m.captured(8);
    if (!marker.isEmpty()) {
        const bool am = marker.compare(fs.TimeAMString, Qt::CaseInsensitive) == 0 ||
                        marker.compare(u"am", Qt::CaseInsensitive) == 0 ||
                        marker.compare(u"a", Qt::CaseInsensitive) == 0;
        const bool pm = marker.compare(fs.TimePMString, Qt::CaseInsensitive) == 0 ||
                        marker.compare(u"pm", Qt::CaseInsensitive) == 0 ||
                        marker.compare(u"p", Qt::CaseInsensitive) == 0;
        // A marker must be a known one and needs an hour from 1 to 12, so "15:00 pm" is refused.
        // Then 12 am becomes 0, 12 pm stays 12 and 3 pm becomes 15.
        if ((!am && !pm) || hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QString ms = m.captured(7);
    const QDate date(year, month, day);
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).toInt(),
                     ms.isEmpty() ? 0 : ms.leftJustified(3, u'0').toInt());
    // The expression limits only the number of digits, so 31 April, month 0 or hour 24 are refused
    // here.
    if (!date.isValid() || !time.isValid())
        return false;
    value = QDateTime(date, time);
    return value.isValid();
}

TFormatSettings SystemSettings(const QLocale &loc)
{
    if (loc.language() == QLocale::C)
        return FormatSettingsEnGB(); // no locale configured: the firm's own forms
    TFormatSettings fs;
    const QString qtShortDate = loc.dateFormat(QLocale::ShortFormat);
    const QString qtLongTime = loc.timeFormat(QLocale::LongFormat);
    fs.ShortDateFormat = FromQtPattern(qtShortDate, true);
    fs.LongDateFormat = FromQtPattern(loc.dateFormat(QLocale::LongFormat), false);
    fs.ShortTimeFormat = FromQtPattern(loc.timeFormat(QLocale::ShortFormat), false);
    fs.LongTimeFormat = FromQtPattern(qtLongTime, false);
    // Render writes this wherever a pattern has '/', so under a locale with "yyyy-MM-dd" a
    // caller's "dd/mm/yyyy" shows as 31-12-2024.
    fs.DateSeparator = FirstSeparator(qtShortDate, u'/');
    fs.TimeSeparator = FirstSeparator(qtLongTime, u':');
    fs.TimeAMString = loc.amText();
    fs.TimePMString = loc.pmText();
    for (int i = 1; i <= 12; ++i) {
        fs.ShortMonthNames << loc.monthName(i, QLocale::ShortFormat);
        fs.LongMonthNames << loc.monthName(i, QLocale::LongFormat);
    }
    for (int i = 1; i <= 7; ++i) {
        fs.ShortDayNames << loc.dayName(i, QLocale::ShortFormat);
        fs.LongDayNames << loc.dayName(i, QLocale::LongFormat);
    }
    return fs;
}

// TimeToStr passes this as the date, because Rendered gives no text without a valid one.
const QDate ZeroDate(1899, 12, 30);

// The formats of the last locale asked for, one per thread. A trace written while the program exits
// (a static's destructor) runs after the thread's objects are destroyed; the flag, which has nothing
// to destroy, tells it so.
thread_local bool formatCacheGone = false;
// Copying is barred because a copy's destructor would set the flag while the thread's own cache is
// still alive.
struct TFormatCache
{
    QString Key;
    TFormatSettings Settings;
    TFormatCache() = default;
    TFormatCache(const TFormatCache &) = delete;
    TFormatCache &operator=(const TFormatCache &) = delete;
    ~TFormatCache() { formatCacheGone = true; }
};

} // namespace

TFormatSettings FormatSettings()
{
    const QLocale loc;
    // The cache must not be touched once destroyed, so the settings are built anew for each such
    // call.
    if (formatCacheGone)
        return SystemSettings(loc);
    // Built once per locale: formatting runs for every grid cell.
    thread_local TFormatCache cache;
    // The language number keeps apart locales that share a name tag, such as the C locale, which
    // SystemSettings handles on its own.
    const QString key = loc.bcp47Name() + u'|' + QString::number(int(loc.language()));
    // The key is made on each call, so a changed default locale takes effect at the next one.
    // Settings without a short date format do not count as cached.
    if (key != cache.Key || cache.Settings.ShortDateFormat.isEmpty()) {
        cache.Settings = SystemSettings(loc);
        cache.Key = key;
    }
    return cache.Settings;
}

// Independent of the default locale, so SystemSettings can fall back on it and TryStrToDateTime
// without settings reads the same forms everywhere.
TFormatSettings FormatSettingsEnGB()
{
    TFormatSettings fs;
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.LongDateFormat = QStringLiteral("dd mmmm yyyy");
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.TimeAMString = QStringLiteral("AM");
    fs.TimePMString = QStringLiteral("PM");
    fs.ShortMonthNames = EnglishNames(true, QLocale::ShortFormat);
    fs.LongMonthNames = EnglishNames(true, QLocale::LongFormat);
    fs.ShortDayNames = EnglishNames(false, QLocale::ShortFormat);
    fs.LongDayNames = EnglishNames(false, QLocale::LongFormat);
    return fs;
}

QString ShortDateFormat()
{
    return FormatSettings().ShortDateFormat;
}

QString LongTimeFormat()
{
    return FormatSettings().LongTimeFormat;
}

QString FormatDateTime(const QString &pattern, const QDateTime &value)
{
    return FormatDateTime(pattern, value, FormatSettings());
}

QString FormatDateTime(const QString &pattern, const QDateTime &value, const TFormatSettings &fs)
{
    // The date and time are taken in the value's own time zone; a UTC value is written as UTC.
    return value.isValid() ? Rendered(pattern, value.date(), value.time(), fs) : QString();
}

QString DateToStr(const QDate &date)
{
    return DateToStr(date, FormatSettings());
}

QString DateToStr(const QDate &date, const TFormatSettings &fs)
{
    // Midnight is passed because Rendered needs a valid time as well.
    return Rendered(fs.ShortDateFormat, date, QTime(0, 0), fs);
}

QString TimeToStr(const QTime &time)
{
    return TimeToStr(time, FormatSettings());
}

QString TimeToStr(const QTime &time, const TFormatSettings &fs)
{
    return Rendered(fs.LongTimeFormat, ZeroDate, time, fs);
}

QString DateTimeToStr(const QDateTime &value)
{
    return DateTimeToStr(value, FormatSettings());
}

QString DateTimeToStr(const QDateTime &value, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDateTime(const QString &text, QDateTime &value)
{
    const QString t = text.trimmed();
    // ParseIso wants a four-digit year first, so "31-12-2024" falls through to ParseLocal and is
    // read as day, month, year.
    return ParseIso(t, value) || ParseLocal(t, value, QStringLiteral("dmy"), FormatSettingsEnGB());
}

bool TryStrToDateTime(const QString &text, QDateTime &value, const TFormatSettings &fs)
{
    const QString t = text.trimmed();
    // The same text can mean different days: "05/04/2024" is 5 April with a "dd/mm/yyyy" short
    // date and 4 May with "mm/dd/yyyy".
    return ParseIso(t, value) || ParseLocal(t, value, FieldOrder(fs.ShortDateFormat), fs);
}

QDateTime StrToDateTime(const QString &text)
{
    QDateTime value;
    // The message quotes the text as it was given, before trimming.
    if (!TryStrToDateTime(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs)
{
    QDateTime value;
    if (!TryStrToDateTime(text, value, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}
