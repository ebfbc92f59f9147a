/*
 * Gives the program one shared object with text, date, file, colour and scrambling helpers, and a
 * family of string lists that carry an object beside each text. FrameworkFunctions makes the
 * shared object on first use as a child of the application, and the finalization routine sets
 * AppExiting so that no new one is made after it. Look-up lists go through ListStore: ReturnStore
 * keeps one TvqIDStore per SQL text, which loads its rows through the row source in FoundationSeam
 * and loads them again after MarkStale. The row source therefore has to be set before the first
 * list is asked for. Timed messages and hints go to the dialog service and the seam's hook, with
 * the trace log standing in when these are not there.
 */
#include "foundation/uFrameworkFunctions.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "platform/rtl/SqlLexer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPalette>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cerrno>
#include <cstring>

// Set by UnitFinalization; from then on FrameworkFunctions creates nothing and returns the
// existing object, or null once that is gone.
bool AppExiting = false;

namespace {

// Trace lines only when asked (QT_LOGGING_RULES="halden.trace.info=true"); errors always.
Q_LOGGING_CATEGORY(lcTrace, "halden.trace", QtWarningMsg)

int uniqueNameCounter = 0;

// A QPointer, because the application owns the object: it turns null by itself when the
// application deletes its children, so no dangling pointer is handed out.
QPointer<TvqFrameworkFunctions> &Instance()
{
    static QPointer<TvqFrameworkFunctions> instance;
    return instance;
}

// Kept apart from ListStore so that finalization can empty the holder without creating a store
// first.
std::unique_ptr<TvqListStore> &ListStoreHolder()
{
    static std::unique_ptr<TvqListStore> store;
    return store;
}

// Runs while the application object is being destroyed, before it frees its components.
void UnitFinalization()
{
    // The flag goes up before anything is released, so code run by the release can't bring a new
    // functions object to life.
    AppExiting = true;
    ListStoreHolder().reset();
    DebugLog(QStringLiteral("uFrameworkFunctions Finalization"));
}

void UnitInitialization()
{
    qAddPostRoutine(UnitFinalization);
    DebugLog(QStringLiteral("uFrameworkFunctions Initialization"));
}

// The user is told through the dialog service; without one, the trace keeps the message.
void TellTimed(const QString &message)
{
    if (GlobalDialogs())
        ::ShowTimedMessage(message);
    else
        DebugLog(message);
}

void Tell(const QString &message)
{
    ShowMessageOrTrace(message);
}

void SetHint(const QString &hint)
{
    // The hook may be unset, for example before a main window has installed one.
    if (FoundationSeam().ApplicationHint)
        FoundationSeam().ApplicationHint(hint);
    else
        DebugLog(hint);
}

QString RemoveChars(QString text, QStringView chars)
{
    text.removeIf([chars](QChar c) { return chars.contains(c); });
    return text;
}

// Plain A to Z only, so an accented capital such as "É" starts no new word in AddSpacesFrom.
bool IsCapital(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// A blank before each capital; with keepAcronyms, capitals in a row stay one word ("CIS", "DB"),
// and the last of them starts the next word when a small letter follows ("HTMLViewer").
QString AddSpacesFrom(const QString &text, int from, bool keepAcronyms = false)
{
    QString result;
    result.reserve(text.size() * 2);
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        // In "HTMLViewer" the T, M and L each follow a capital and have no small letter after
        // them, so they stay joined. The V also follows a capital, but the small "i" after it
        // makes it start a word: "HTML Viewer". A capital at the very end, like the B of "FileDB",
        // counts as part of the acronym.
        const bool inAcronym = keepAcronyms && i > 0 && IsCapital(text[i - 1]) &&
                               !(i + 1 < text.size() && text[i + 1].isLower());
        if (IsCapital(c) && !inAcronym)
            result += u' ';
        result += c;
    }
    return result;
}

// Pads to two places and never cuts: 7 gives "07", 123 stays "123".
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Unix paths, and the Windows forms that stored names may still carry.
qsizetype LastPathDelimiter(const QString &fileName)
{
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName[i];
        if (c == u'/' || c == u'\\' || c == u':')
            return i;
    }
    // Callers add 1 to the result, so -1 becomes 0: GetFileNamePath then returns an empty path and
    // GetFileNameWithoutPath the whole name.
    return -1;
}

// Empty on success, else the reason.
QString WriteTextFile(const QString &fileName, const QString &text)
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so a write that fails
    // half way leaves an earlier file of this name as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The text gets a closing newline here, so callers pass it without one.
    const QByteArray data = (text + u'\n').toUtf8();
    if (file.write(data) != data.size() || !file.commit())
        return file.errorString();
    return QString();
}

QString ProcFileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll());
}

QString DesktopExecQuoted(const QString &path)
{
    // Quoted argument of an Exec key, then the escapes of a desktop-entry string value.
    QString arg;
    for (QChar c : path) {
        // These four characters keep a special meaning inside a quoted Exec argument, so each gets
        // a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            arg += u'\\';
        arg += c;
    }
    arg = u'"' + arg + u'"';
    // Has to come after the quoting above, because it doubles the backslashes added there as well:
    // a "$" becomes "\$" in the first step and "\\$" here, and the two levels of reading undo it
    // in turn.
    arg.replace(u'\\', QStringLiteral("\\\\"));
    // A single "%" would begin a field code in an Exec key; "%%" stands for the character itself.
    arg.replace(u'%', QStringLiteral("%%"));
    return arg;
}

constexpr quint16 ScrambleMultiplier = 52845;
constexpr quint16 ScrambleAddend = 22719;

quint16 NextScrambleKey(quint16 key, quint8 scrambled)
{
    // The sum is taken in 32 bits, where its largest value, 65790 * 52845 + 22719, still fits; the
    // cast back then keeps the low 16 bits. Both EncryptStr and DecryptStr depend on exactly this
    // wrap, so a change here makes texts scrambled earlier unreadable.
    return quint16((quint32(key) + scrambled) * ScrambleMultiplier + ScrambleAddend);
}

// Knows capital digits only, so DecryptStr turns its text into capitals first; -1 marks any other
// character.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Returns a bare pointer that the caller doesn't own: the shared pointer in the list entry keeps
// the object alive, so it must not be held after that entry is deleted or the list cleared.
TvqStringObject *StringObjectAt(const TStringList &list, int index)
{
    const QVariant object = list.Objects(index);
    // An entry added as text alone, such as a row of a one-column look-up, holds no such object
    // and gives null. The type must match exactly, which is why entries are made through
    // NewStringObject.
    if (object.metaType() != QMetaType::fromType<TvqStringObjectPtr>())
        return nullptr;
    return object.value<TvqStringObjectPtr>().get();
}

QVariant NewStringObject(qint32 id, const QString &content = QString())
{
    auto object = std::make_shared<TvqStringObject>();
    object->ID = id;
    object->Content = content;
    return QVariant::fromValue(object);
}

} // namespace

// Runs UnitInitialization when the application object is constructed, so no start-up code has to
// call it; that in turn registers the finalization for the other end of the application's life.
Q_COREAPP_STARTUP_FUNCTION(UnitInitialization)

void DebugLog(const QString &message)
{
    // Reading the clock asks the system for its time zone: not for a line nobody logs.
    if (!lcTrace().isInfoEnabled())
        return;
    // One reading serves both the date and the time, so the two can't fall on either side of
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    qCInfo(lcTrace).noquote() << QGuiApplication::applicationDisplayName() + u' ' + message + u' ' +
                                     FormatDateTime(ShortDateFormat(), now) + u' ' +
                                     FormatDateTime(LongTimeFormat(), now);
}

// Logs at warning level, the level the category is open for by default, and without the time stamp
// that DebugLog adds.
void ErrorLog(const QString &message)
{
    qCWarning(lcTrace).noquote() << QGuiApplication::applicationDisplayName() + u' ' + message;
}

void DebugLogFmt(const QString &format, const QVariantList &args)
{
    // Tested here as well as in DebugLog, so that the formatting isn't done for a line nobody
    // logs.
    if (lcTrace().isInfoEnabled())
        DebugLog(Format(format, args));
}

// Returns null when there is no application object yet, and after finalization once the old object
// is gone, so callers that may run that early or late must check. The application owns the result;
// callers don't delete it.
TvqFrameworkFunctions *FrameworkFunctions()
{
    QPointer<TvqFrameworkFunctions> &instance = Instance();
    if (!instance && !AppExiting && QCoreApplication::instance())
        instance = new TvqFrameworkFunctions(QCoreApplication::instance());
    return instance;
}

TvqFrameworkFunctions::TvqFrameworkFunctions(QObject *owner) : QObject(owner) {}

// ---------------------------------------------------------------------------------------------
// Strings and names

QString TvqFrameworkFunctions::AddSpacesToMultiCapWords(const QString &text)
{
    if (text.size() <= 1)
        return text;
    // The first character is copied as it stands, so that a leading capital gets no blank before
    // it.
    return text.left(1) + AddSpacesFrom(text, 1, true);
}

QString TvqFrameworkFunctions::ClassNameToTitle(const QString &className)
{
    // Starts at the second character, which drops the one-letter class prefix, and puts a blank
    // before every capital: "TOrderLine" gives " Order Line", with the leading blank included.
    return AddSpacesFrom(className, 1);
}

QString TvqFrameworkFunctions::CommaTextWithSpaces(const TStringList &list)
{
    return CommaTextWithSpaces(list.ToStringList());
}

QString TvqFrameworkFunctions::CommaTextWithSpaces(const QStringList &list)
{
    // Entries are joined as they are, without quotes, so the result is for display: an entry
    // holding a comma can't be told from two entries when read back.
    return list.join(QStringLiteral(", "));
}

int TvqFrameworkFunctions::CountOccurrencesOfChar(const QString &text, QChar c)
{
    return int(text.count(c));
}

QString TvqFrameworkFunctions::FirstLetter(const QString &text)
{
    return text.left(1);
}

// Positions count from 1: text "abcdef", start 2 and count 3 give "aef". A start outside the text
// or a count below 1 changes nothing, and a count that runs past the end removes up to the end.
QString TvqFrameworkFunctions::StringDelete(const QString &text, int startPos, int count)
{
    if (startPos < 1 || startPos > text.size() || count <= 0)
        return text;
    QString result = text;
    return result.remove(startPos - 1, count);
}

// Positions count from 1, and 0 means not found or nothing to look for.
int TvqFrameworkFunctions::LastPosEx(const QString &subText, const QString &text)
{
    if (subText.isEmpty())
        return 0;
    qsizetype last = -1;
    qsizetype from = 0;
    while ((from = text.indexOf(subText, from)) >= 0) {
        last = from;
        // Steps over the whole match, so overlapping ones aren't seen: "aa" in "aaa" gives 1, not
        // 2.
        from += subText.size();
    }
    return int(last + 1);
}

QString TvqFrameworkFunctions::GetUniqueName()
{
    // The counter starts again with each run and is a plain int, so the names "_1", "_2" and so on
    // are unique within one run and calls belong on one thread. They aren't fit for storing.
    return u'_' + QString::number(++uniqueNameCounter);
}

// Takes out the listed characters, blanks among them: "A/B (1)" gives "AB1". Different texts can
// end up the same, as "a.b" and "ab" do, so the result is not a unique key; a text with nothing
// left gets a fresh name from GetUniqueName.
QString TvqFrameworkFunctions::GetSafeName(const QString &text)
{
    QString result = RemoveChars(text, u"%.,\"'!#*@~;:?/><\\[]{}()+=&^$£€-| ");
    if (result.trimmed().isEmpty())
        return GetUniqueName();
    return result;
}

QString TvqFrameworkFunctions::RemoveSpacesCommasStops(const QString &text)
{
    // Line breaks aren't in the removed set, so they survive to become blanks: "a b" and "c" on
    // two lines give "ab c".
    return CharReturnsToSpaces(RemoveChars(text, u" ,.-\"()/\\:;#_*&%$£!+=@<>?^|~'"));
}

// Differs from RemoveSpacesCommasStops in two characters: underscores stay as well as hyphens.
QString TvqFrameworkFunctions::RemoveSpacesCommasStopsLeaveHyphens(const QString &text)
{
    return CharReturnsToSpaces(RemoveChars(text, u" ,.\"()/\\:;#*&%$£!+=@<>?^|~'"));
}

QString TvqFrameworkFunctions::CharReturnsToSpaces(const QString &text)
{
    QString result = text;
    // The pair goes first; otherwise a Windows line end would turn into two blanks instead of one.
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar c : {QChar(u'\n'), QChar(u'\f'), QChar(u'\r')})
        result.replace(c, u' ');
    return result;
}

QString TvqFrameworkFunctions::ReplaceSpaceChars(const QString &text, QChar replacement)
{
    QString result = text;
    return result.replace(u' ', replacement);
}

// Trims commas, blanks and carriage returns in any mix, but a line feed stops it: "a, ," gives
// "a", while "a," followed by a line feed is returned unchanged.
QString TvqFrameworkFunctions::RemoveFinalSpaceComma(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u',' || text[end - 1] == u' ' || text[end - 1] == u'\r'))
        --end;
    return text.left(end);
}

QString TvqFrameworkFunctions::RemoveInitialSpaceComma(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u',' || text[start] == u' ' || text[start] == u'\r'))
        ++start;
    return text.mid(start);
}

QString TvqFrameworkFunctions::StripAngledTags(const QString &text)
{
    return RemoveChars(text, u"<>");
}

// Quote marks are ignored wherever they stand and leading blanks are allowed, so "'42'" and " -7"
// pass. A trailing blank or a decimal point does not.
bool TvqFrameworkFunctions::IsInteger(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    QString s = RemoveChars(text, u"'\"");
    // Leading blanks, an optional sign, then decimal digits only.
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    s = s.mid(i);
    qsizetype digits = (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) ? 1 : 0;
    // Catches a sign with nothing after it, and a text that held only quote marks and is empty by
    // now.
    if (digits == s.size())
        return false;
    for (; digits < s.size(); ++digits)
        if (s[digits] < u'0' || s[digits] > u'9')
            return false;
    bool ok = false;
    // Only the range is still open here: a number beyond 64 bits, such as 9223372036854775808, has
    // good digits but doesn't convert.
    s.toLongLong(&ok, 10);
    return ok;
}

// Strips the class prefixes, then the listed parts wherever they occur in the name, with their
// case respected, and spaces out the rest: "TfrmOrderLines" becomes "frmOrderLines", "OrderLines"
// and at last "Order Lines".
QString TvqFrameworkFunctions::NiceClassName(const QString &className)
{
    QString s = className;
    if (s.startsWith(QStringLiteral("Tvq")))
        s.remove(0, 3);
    if (s.startsWith(u'T'))
        s.remove(0, 1);
    for (const char *part : {"DB", "HTML", "cx", "frm"})
        s.remove(QLatin1String(part), Qt::CaseSensitive);
    return AddSpacesToMultiCapWords(s);
}

QString TvqFrameworkFunctions::StringListToSimpleHTML(const QString &title, const QStringList &strings)
{
    QString html = QStringLiteral("<HTML><BODY><H1>") + title + QStringLiteral("</H1><HR>");
    for (const QString &line : strings)
        html += line + QStringLiteral("<br>");
    return html + QStringLiteral("</BODY></HTML>");
}

TStringList TvqFrameworkFunctions::StringToStringList(const QString &text, QChar separator)
{
    TStringList result;
    if (text.trimmed().isEmpty())
        return result;
    if (separator == u',') {
        // A comma takes the list's own comma-text reading and never reaches the SQL splitter
        // below.
        result.SetCommaText(text);
        return result;
    }
    // Statements split where the server would see the separator: not in literals, names or comments.
    TSqlLexOptions options;
    options.CarriageReturnEndsLine = true;
    options.Separator = separator;
    for (const QString &part : SqlSplit(text, options))
        result.Add(part);
    return result;
}

int TvqFrameworkFunctions::GetTextWidth(const QString &text, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// ---------------------------------------------------------------------------------------------
// Dates and durations

int TvqFrameworkFunctions::CountDaysOfWeekBetween(const QDate &startDate, const QDate &endDate)
{
    if (endDate < startDate)
        TellTimed(Format(
            QStringLiteral("Start date %s is later than end date %s ... cannot calculate days between"),
            {DateToStr(startDate), DateToStr(endDate)}));
    // Counts Monday to Friday, both end dates included, since Qt numbers the days from Monday as 1
    // to Sunday as 7: a full week from Monday to Sunday gives 5. With the start after the end, the
    // message is shown, the loop doesn't run and the result is 0.
    int count = 0;
    for (QDate d = startDate; d <= endDate; d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            ++count;
    return count;
}

// Day 1 is Sunday here, whereas QDate::dayOfWeek gives 1 for Monday. A Qt day has to be changed
// with day % 7 + 1 first: its Sunday, 7, becomes 1 and its Monday, 1, becomes 2.
QString TvqFrameworkFunctions::DayOfWeekAlphabetic(int dayNumber, TvqPartDateFormat format)
{
    static const std::array<const char *, 7> shortNames = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
    static const std::array<const char *, 7> longNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                          "Thursday", "Friday", "Saturday"};
    if (dayNumber < 1 || dayNumber > 7)
        return QStringLiteral("Number out of range");
    return QString::fromLatin1((format == dowShort ? shortNames : longNames)[dayNumber - 1]);
}

// Shares the format type with the day names: dowShort gives "Sept" for month 9, any other value
// "September". The short names aren't all three letters long, so don't cut or compare them by a
// fixed length.
QString TvqFrameworkFunctions::MonthAphabetic(int monthNumber, TvqPartDateFormat format)
{
    static const std::array<const char *, 12> shortNames = {"Jan", "Feb", "Mar",  "Apr", "May", "June",
                                                            "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
    static const std::array<const char *, 12> longNames = {"January",   "February", "March",    "April",
                                                           "May",       "June",     "July",     "August",
                                                           "September", "October",  "November", "December"};
    if (monthNumber < 1 || monthNumber > 12)
        return QStringLiteral("Number out of range");
    return QString::fromLatin1((format == dowShort ? shortNames : longNames)[monthNumber - 1]);
}

QString TvqFrameworkFunctions::MonthDay()
{
    // Read once, so month and day belong to the same date even around midnight.
    const QDate today = QDate::currentDate();
    return TwoDigits(today.month()) + u'-' + TwoDigits(today.day());
}

QString TvqFrameworkFunctions::YearMonth()
{
    const QDate today = QDate::currentDate();
    return QString::number(today.year()) + u'-' + TwoDigits(today.month());
}

QString TvqFrameworkFunctions::YearMonthDay()
{
    const QDate today = QDate::currentDate();
    // Year first and padded parts make these texts sort in date order, which suits file names.
    return QString::number(today.year()) + u'-' + TwoDigits(today.month()) + u'-' + TwoDigits(today.day());
}

QString TvqFrameworkFunctions::DateToICSFormat(const QDateTime &value)
{
    // "Z" means UTC, so the local time is converted rather than stamped.
    const QDateTime utc = value.toUTC();
    // Seconds are dropped, not rounded: 14:05:59 UTC ends in "T140500Z". The quotes around T keep
    // it a literal letter in Qt's format.
    return utc.toString(QStringLiteral("yyyyMMdd'T'HHmm")) + QStringLiteral("00Z");
}

QString TvqFrameworkFunctions::DurationIntervalMessage(const QDateTime &startTime, const QDateTime &endTime)
{
    // Fractions of a second are cut off, and parts that are zero are left out below. So 7205
    // seconds give "2 hours 5 sec.", and two times less than a second apart give an empty text.
    const qint64 totalSeconds = startTime.msecsTo(endTime) / 1000;
    const qint64 days = totalSeconds / 86400;
    const qint64 hours = totalSeconds % 86400 / 3600;
    const qint64 minutes = totalSeconds % 3600 / 60;
    const qint64 seconds = totalSeconds % 60;
    QString result;
    if (days >= 1)
        result += Format(QStringLiteral("%d days "), {days});
    if (hours > 1)
        result += Format(QStringLiteral("%d hours "), {hours});
    else if (hours == 1)
        result += Format(QStringLiteral("%d hour "), {hours});
    if (minutes != 0)
        result += Format(QStringLiteral("%d min "), {minutes});
    if (seconds != 0)
        result += Format(QStringLiteral("%d sec."), {seconds});
    return result;
}

QString TvqFrameworkFunctions::SQLDurationIntervalMessage(const QDateTime &startTime,
                                                          const QDateTime &endTime, bool withHTML)
{
    const double elapsed = double(startTime.msecsTo(endTime)) / 1000.0;
    const QString n = Format(QStringLiteral("%.2n"), {elapsed});
    // The limits are tested from the slowest down, so each later test can assume the earlier ones
    // failed. Each limit itself belongs to the faster band: exactly 90 seconds is "Quite Slow" and
    // exactly 10 gets no warning. What reaches the last return lies above 10 and up to 40.
    if (elapsed > 90)
        return withHTML
                   ? QStringLiteral("<p font color = \"#DD0000\"><b>Very Slow,</b> operation has taken more "
                                    "than 90 seconds.\r") +
                         n + QStringLiteral(" seconds </p>")
                   : QStringLiteral("Very Slow, operation has taken more than 90 seconds.\r") + n;
    if (elapsed > 40)
        return withHTML
                   ? QStringLiteral("<p font color = \"#990000\"><b>Quite Slow,</b> operation has taken more "
                                    "than 40 seconds.\r") +
                         n + QStringLiteral(" seconds </p>")
                   : QStringLiteral("Quite Slow, operation has taken more than 40 seconds.\r") + n;
    if (elapsed <= 10)
        return n + (withHTML ? QStringLiteral(" seconds") : QStringLiteral(" seconds."));
    return withHTML
               ? QStringLiteral("<p><b>Slow,</b> operation has taken more than 10 seconds.\r<font color = "
                                "\"#550000\">") +
                     n + QStringLiteral(" seconds </p>")
               : QStringLiteral("Slow, operation has taken more than 10 seconds.\r") + n +
                     QStringLiteral(" seconds.");
}

// ---------------------------------------------------------------------------------------------
// Files, folders and the system

QString TvqFrameworkFunctions::ApplicationPath()
{
    // Ends with a slash, so a file name can be appended directly.
    return QCoreApplication::applicationDirPath() + u'/';
}

QString TvqFrameworkFunctions::GetTempDir()
{
    return QString();
}

QString TvqFrameworkFunctions::GetFileNamePath(const QString &fileName)
{
    return fileName.left(LastPathDelimiter(fileName) + 1);
}

QString TvqFrameworkFunctions::GetFileNameWithoutPath(const QString &fileName)
{
    return fileName.mid(LastPathDelimiter(fileName) + 1);
}

// Gives the time of the last change to the file. A blank name stands for the running program's own
// file, and a missing file gives a null date.
QDateTime TvqFrameworkFunctions::FileCreationDate(const QString &fileName)
{
    const QFileInfo info(fileName.trimmed().isEmpty() ? QCoreApplication::applicationFilePath() : fileName);
    if (!info.exists())
        return QDateTime();
    return info.lastModified();
}

bool TvqFrameworkFunctions::CreateDir(const QString &folder)
{
    // A folder that is already there counts as success. mkdir makes one level only, so the parent
    // has to exist; an empty name goes straight to the message.
    if (QFileInfo(folder).isDir() || (!folder.isEmpty() && QDir().mkdir(folder)))
        return true;
    Tell(Format(
        QStringLiteral("Unable to create folder / directory \"%s\", please create this folder manually "
                       "and try again."),
        {folder}));
    return false;
}

void TvqFrameworkFunctions::OpenFile(const QString &fileName)
{
    QString systemMessage;
    // A scheme of one letter is a Windows drive, as in "C:\a.txt", so only longer ones count as an
    // address below. Existing files are tried first, which lets a local file whose name looks like
    // an address still open.
    const QUrl url(fileName);
    if (QFileInfo::exists(fileName)) {
        // A relative name is made absolute against the current folder, since a file URL needs the
        // full path.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath())))
            return;
        systemMessage = QStringLiteral("No program is associated with this file.");
    } else if (url.scheme().size() > 1) {
        // Web and mail addresses open in their programs, as the shell does.
        if (QDesktopServices::openUrl(url))
            return;
        systemMessage = QStringLiteral("No program is associated with this address.");
    } else {
        // No system call has failed here to supply an error, so the system's own wording for a
        // missing file is asked for directly.
        systemMessage = QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    Tell(QStringLiteral("Sorry, failed to Open: ") + fileName + QStringLiteral("\n\rSYSTEM MESSAGE: \n\r") +
         systemMessage);
}

void TvqFrameworkFunctions::OpenFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir()) {
        Tell(Format(QStringLiteral("Unable to find folder: \"%s\""), {folder}));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

// The two modes report failure differently. Silent saving shows no dialog and throws when the file
// can't be written; otherwise the user picks the name, and an empty result means cancelled, failed
// or no dialog service. On success both return the name written.
QString TvqFrameworkFunctions::SaveTextFile(const QString &text, const QString &fileExt,
                                            const QString &fileName, bool saveSilently)
{
    QString name = fileName.trimmed().isEmpty() ? QStringLiteral("Text File Export") : fileName;
    if (saveSilently) {
        const QString error = WriteTextFile(name, text);
        if (!error.isEmpty())
            throw Exception(Format(QStringLiteral("Unable to save file \"%s\": %s"), {name, error}));
        SetHint(name + QStringLiteral(" saved to disk "));
        return name;
    }
    // The extension comes without its dot: "csv" gives "CSV files|*.csv|" and so on, and the dot
    // is added again when the chosen name is completed.
    const QString filter = fileExt.isEmpty() ? QStringLiteral("Text files|*.txt| All files (*.*)|*.*")
                                             : Format(QStringLiteral("%s files|*.%s| All files (*.*)|*.*"),
                                                      {fileExt.toUpper(), fileExt});
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs) {
        DebugLog(QStringLiteral("No save dialog, file not saved: ") + name);
        return QString();
    }
    QString chosen = dialogs->SaveFileNameFor(QString(), filter, name);
    if (chosen.isEmpty()) {
        Tell(QStringLiteral("User cancelled, file not saved"));
        SetHint(QStringLiteral("Action cancelled, no file saved."));
        return QString();
    }
    // Only a name with no suffix at all is completed: "report" becomes "report.csv", but
    // "report.txt" stays, and so does "v1.2", whose "2" counts as a suffix.
    if (!fileExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += u'.' + fileExt;
    const QString error = WriteTextFile(chosen, text);
    if (!error.isEmpty()) {
        Tell(Format(QStringLiteral("Unable to save file \"%s\": %s"), {chosen, error}));
        return QString();
    }
    SetHint(chosen + QStringLiteral(" saved to disk "));
    return chosen;
}

// Tries the plain name, then "-001", "-002" and so on, between name and extension; the padding
// makes them sort in order up to "-999". The extension is passed with its dot. Nothing is created
// here, so the caller should write the file before asking for the next name.
QString TvqFrameworkFunctions::EnsureFileNameUnique(const QString &fileName, const QString &extension)
{
    QString candidate = fileName + extension;
    for (int i = 1; QFileInfo::exists(candidate); ++i) {
        const QString digits = QString::number(i);
        const QString padding = i < 10 ? QStringLiteral("00") : i < 100 ? QStringLiteral("0") : QString();
        candidate = fileName + u'-' + padding + digits + extension;
    }
    return candidate;
}

bool TvqFrameworkFunctions::ProcessExists(const QString &exeFileName)
{
    if (exeFileName.isEmpty())
        return false;
    // The wanted name may be a full path or a bare file name, and case is ignored. An empty path
    // never matches, which lets unreadable entries fall through.
    const auto matches = [&exeFileName](const QString &path) {
        return !path.isEmpty() &&
               (QString::compare(path, exeFileName, Qt::CaseInsensitive) == 0 ||
                QString::compare(QFileInfo(path).fileName(), exeFileName, Qt::CaseInsensitive) == 0);
    };
    // Each running process has a folder here named by its number; the other folders are skipped by
    // the test for digits.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString base = QStringLiteral("/proc/") + pid;
        QString exe = QFile::symLinkTarget(base + QStringLiteral("/exe"));
        // Linux adds this mark to the link when the program file was replaced or removed while
        // running, as after an update. Its ten characters must go or the name wouldn't match.
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        if (matches(exe))
            return true;
        // Another user's process hides its executable; its command line and name stay visible.
        const QString cmdline = ProcFileText(base + QStringLiteral("/cmdline"));
        // The arguments are separated by null characters and the first is the program. Without any
        // null character indexOf gives -1, and left then returns the whole text.
        if (matches(cmdline.left(cmdline.indexOf(QChar(0)))))
            return true;
        // Used as a last resort because the kernel cuts this name to 15 characters, so a longer
        // program name can't be recognised by it. The file ends with a newline, hence the
        // trimming.
        if (exe.isEmpty() && matches(ProcFileText(base + QStringLiteral("/comm")).trimmed()))
            return true;
    }
    return false;
}

// True for a 32-bit build running on a 64-bit processor, such as "x86_64"; a 64-bit build gives
// false whatever the processor.
bool TvqFrameworkFunctions::IsWindows64bit()
{
    return QSysInfo::WordSize == 32 && QSysInfo::currentCpuArchitecture().contains(QStringLiteral("64"));
}

bool TvqFrameworkFunctions::RunAtStartUp(const QString &folder, const QString &exeName)
{
    // Any path in exeName is dropped; the folder argument alone says where the program lies.
    const QString name = QFileInfo(exeName).fileName();
    if (name.isEmpty())
        return false;
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The desktop standard's fallback when the variable is unset or empty.
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    const QString autostart = configHome + QStringLiteral("/autostart");
    if (!QDir().mkpath(autostart))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name +
                          QStringLiteral("\nExec=") + DesktopExecQuoted(QDir(folder).filePath(name)) +
                          QStringLiteral("\nX-GNOME-Autostart-enabled=true");
    // The entry is named after the program, so calling this again replaces it and doesn't start
    // the program twice. An empty error text means it was written.
    return WriteTextFile(autostart + u'/' + name + QStringLiteral(".desktop"), entry).isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Colours and scrambling

QColor TvqFrameworkFunctions::FrameworkColor(int stateID)
{
    // The state number is the index, so entries must keep their places. The value in slot 7 is
    // never returned, because that state is answered with the theme's highlight colour before the
    // table is read.
    static const std::array<qint32, 31> palette = {
        0xffffff, 0xf0faff, 0xc4e4ff, 0xafddf3, 0x8ce6f0, 0xf0caa6, 0xffbf00, 0,
        0xee687b, 0x7fff00, 0xc0dcc0, 0x8fbc8f, 0x33884d, 0x55aa6f, 0x008080, 0x008cff,
        0x3f85cd, 0x8f8fbc, 0xcbc0ff, 0xee82ee, 0x8515c7, 0x0000ff, 0x3c14dc, 0x4763ff,
        0x00ffff, 0x00d7ff, 0xfae6e6, 0xdddddd, 0xaaaaaa, 0xddbdbd, 0x808080};
    if (stateID == 7)
        return QGuiApplication::palette().color(QPalette::Highlight);
    if (stateID >= 0 && stateID <= 30)
        return ColorFromTColor(palette[stateID]);
    switch (stateID) {
    case 1178:
        return ColorFromTColor(0x90ee90);
    case 1180:
    case 1182:
    case 20003656:
    case 20003659:
        return ColorFromTColor(0xc4e4ff);
    case 1184:
        return ColorFromTColor(0x7aa0ff);
    case 20001399:
    case 20004070:
        return ColorFromTColor(0xdda0dd);
    case 20001400:
        return ColorFromTColor(0xf0fff0);
    default:
        // Any other number, negative ones included, is taken as a colour value itself, so a caller
        // can pass a colour where a state is expected.
        return ColorFromTColor(stateID);
    }
}

QColor TvqFrameworkFunctions::NextColor(const QColor &colour, bool pastel)
{
    static const QList<qint32> standard = {0x000000, 0x000080, 0x008080, 0x808000, 0x800000, 0x808080,
                                           0x00ffff, 0x800080, 0xf0caa6, 0xffff00, 0x3f85cd, 0xff0000,
                                           0xf0fbff, 0xff00ff, 0x008000, 0x0000ff};
    static const QList<qint32> pastels = {
        0xd6eef5, 0xc08080, 0x4aa854, 0xc0c0c0, 0xd5ffd5, 0x008080, 0xd3e2e2, 0xffd2a6, 0xa7d6ef, 0x320064,
        0xc18f75, 0xbcbcde, 0x829a58, 0x92a3b4, 0x8cc6ff, 0x8e5b40, 0x64a9bf, 0xdee1c6, 0x808080, 0x7e7efe};
    const QList<qint32> &table = pastel ? pastels : standard;
    // The last entry and a colour not in the table both lead to the first one, so repeated calls
    // walk round the table. Entries must stay unique: the search stops at the first match, and a
    // repeated colour would send the walk back before it reached the rest.
    const qsizetype index = table.indexOf(TColorFromColor(colour));
    return ColorFromTColor(index >= 0 && index + 1 < table.size() ? table[index + 1] : table.first());
}

// Each UTF-8 byte is combined with the high byte of the key and written as two hex digits, and the
// key then moves on by the scrambled byte. With key 0x1234, "AA" gives "539F": 0x41 with 0x12 is
// 0x53, the key becomes 0xDE3A, and 0x41 with 0xDE is 0x9F.
QString TvqFrameworkFunctions::EncryptStr(const QString &text, quint16 key)
{
    QString result;
    for (const char byte : text.toUtf8()) {
        const quint8 scrambled = quint8(byte) ^ quint8(key >> 8);
        result += QStringLiteral("%1").arg(scrambled, 2, 16, QLatin1Char('0')).toUpper();
        key = NextScrambleKey(key, scrambled);
    }
    return result;
}

// Needs the key EncryptStr was given; another key raises no error and just yields a different
// text. One character that isn't a hex digit empties the whole result, while a single digit left
// over at the end is ignored.
QString TvqFrameworkFunctions::DecryptStr(const QString &text, quint16 key)
{
    const QString hex = text.toUpper();
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return QString();
        const quint8 scrambled = quint8(high * 16 + low);
        bytes += char(scrambled ^ quint8(key >> 8));
        // Moves on by the scrambled byte, not the plain one, because that is the value both
        // directions have at hand; this keeps the two key sequences in step.
        key = NextScrambleKey(key, scrambled);
    }
    return QString::fromUtf8(bytes);
}

// ---------------------------------------------------------------------------------------------
// TvqIDStore

TvqIDStore::TvqIDStore(const QString &sqlStr)
{
    // An empty statement leaves an empty list to be filled by hand, without a message. Any other
    // is loaded at once, so constructing the store can throw when no row source is set.
    if (!sqlStr.isEmpty()) {
        FSQLStr = sqlStr;
        RefreshList();
    }
}

void TvqIDStore::AddPair(const QString &text, qint32 id)
{
    AddObject(text, NewStringObject(id));
}

// Gives -1 for an entry without an object, the same number the blank choice carries, so callers
// test one value for nothing chosen.
qint32 TvqIDStore::GetID(int index) const
{
    const TvqStringObject *object = StringObject(index);
    return object ? object->ID : -1;
}

// Searches from the top and returns the first match, or an empty text. Asking for -1 in a loaded
// two-column list finds the blank choice.
QString TvqIDStore::NameByID(qint32 id) const
{
    for (int i = 0; i < Count(); ++i) {
        const TvqStringObject *object = StringObject(i);
        if (object && object->ID == id)
            return Strings(i);
    }
    return QString();
}

// Case is ignored and the first match wins, so of two rows with the same text the later one can't
// be reached by name.
qint32 TvqIDStore::ReturnID(const QString &text) const
{
    for (int i = 0; i < Count(); ++i)
        if (QString::compare(Strings(i), text, Qt::CaseInsensitive) == 0)
            return GetID(i);
    return -1;
}

TvqStringObject *TvqIDStore::StringObject(int index) const
{
    return StringObjectAt(*this, index);
}

void TvqIDStore::RefreshList()
{
    static const QString noChoice = QStringLiteral("     ");
    // Cleared before the query runs, so a statement the server refuses isn't sent again at every
    // look-up; the list stays empty until newData or MarkStale asks for another try.
    Stale = false;
    // Only capitals match, so a statement written with "select" is turned away. The old entries
    // are kept in that case, as the list is cleared after this test.
    if (!FSQLStr.contains(QStringLiteral("SELECT"))) {
        Tell(QStringLiteral("No SQL supplied to fill list ..."));
        return;
    }
    Clear();
    const TvqRowSource &source = FoundationSeam().RowSource;
    if (!source)
        throw Exception(
            QStringLiteral("Cannot access \"Execution Query\" Object as the database is not connected"));
    QList<QVariantList> rows;
    // Stays 0 when the statement is refused, which leads to the message in the last branch.
    qsizetype columns = 0;
    try {
        rows = source(FSQLStr);
        // The rows carry the column count; an empty answer is read as the usual two-column lookup.
        columns = rows.isEmpty() ? 2 : rows.first().size();
    } catch (const EEngineError &e) {
        // A statement the server refuses leaves the store empty, with the message below.
        DebugLog(e.Message());
    }
    if (columns == 1) {
        // Rows of one column get no object, so GetID answers -1 for all of them, not just for the
        // blank choice.
        Add(noChoice);
        for (const QVariantList &row : rows)
            Add(row.value(0).toString());
    } else if (columns == 2) {
        // The blank choice comes first in the list. An empty answer also comes here, so its list
        // holds this one entry. An ID that can't be read as a number becomes 0.
        AddPair(noChoice, -1);
        for (const QVariantList &row : rows)
            AddPair(row.value(0).toString(), row.value(1).toInt());
    } else {
        TellTimed(QStringLiteral(
            "No SQL to create lookup list, or error in SQL formatting. ERR uFrameworkFunctions 817."));
    }
}

// ---------------------------------------------------------------------------------------------
// TvqListStore

TvqIDStore *TvqListStore::ReturnStore(const QString &sqlStr, bool newData)
{
    // The statement text is the key, so the same query written in two ways gets two stores.
    const int index = IndexOf(sqlStr);
    if (index >= 0) {
        // The list keeps ownership. A reload refills the same object, so a pointer from an earlier
        // call stays good and shows the new rows.
        TvqIDStore *store = Objects(index).value<std::shared_ptr<TvqIDStore>>().get();
        if (newData || store->Stale)
            store->RefreshList();
        return store;
    }
    // Built before it is added: if the constructor throws because there is no row source, nothing
    // is kept and the next call starts afresh.
    auto store = std::make_shared<TvqIDStore>(sqlStr);
    AddObject(sqlStr, QVariant::fromValue(store));
    return store.get();
}

// Runs no query; each store reloads when ReturnStore is next asked for it, and until then a caller
// holding its pointer sees the old rows.
void TvqListStore::MarkStale()
{
    for (int i = 0; i < Count(); ++i)
        if (const auto store = Objects(i).value<std::shared_ptr<TvqIDStore>>())
            store->Stale = true;
}

// Made on first use and released by UnitFinalization; callers don't own it.
TvqListStore *ListStore()
{
    std::unique_ptr<TvqListStore> &store = ListStoreHolder();
    if (!store)
        store = std::make_unique<TvqListStore>();
    return store.get();
}

// ---------------------------------------------------------------------------------------------
// TvqHistoryList

TvqHistoryList::TvqHistoryList(int maxCount) : MaxListCount(maxCount) {}

void TvqHistoryList::AppendBounded(const QString &text)
{
    // The test for an empty list ends the loop when the limit is 0 or less; the list then holds
    // just the newest text.
    while (Count() > 0 && Count() >= MaxListCount) {
        Delete(0);
        // Removing the first entry moves the others down by one, so the index follows to keep
        // pointing at the same text.
        --HistoryIndex;
    }
    Add(text);
}

void TvqHistoryList::AddToHistory(const QString &text)
{
    // Only a direct repeat is left out: a, b, a makes three entries. An empty text as the very
    // first one is also left out, as MostRecent starts empty.
    if (text == MostRecent)
        return;
    MostRecent = text;
    AppendBounded(text);
    // One past the newest entry, so that BackStr begins with the entry before it.
    HistoryIndex = Count();
    IndexPosition = 0;
}

// The text shown is two below HistoryIndex, and going back is itself recorded at the end of the
// list. With a, b, c added the index is 3: the first call returns b, sets the index to 2 and
// appends b; the second returns a.
QString TvqHistoryList::BackStr()
{
    if (HistoryIndex > 1 && HistoryIndex <= Count()) {
        // Copied before AppendBounded runs, since a full list may drop this very entry.
        QString text = Strings(HistoryIndex - 2);
        --HistoryIndex;
        AppendBounded(text);
        --IndexPosition;
        return text;
    }
    HistoryIndex = 0;
    return IsEmpty() ? QString() : Strings(0);
}

// Mirrors BackStr: after one step back from a, b, c the index is 2, so this returns c and moves it
// to 3. Past the end it returns the newest entry, and an empty list gives an empty text.
QString TvqHistoryList::ForwardStr()
{
    if (HistoryIndex >= 0 && HistoryIndex < Count()) {
        QString text = Strings(HistoryIndex);
        ++HistoryIndex;
        ++IndexPosition;
        AppendBounded(text);
        return text;
    }
    HistoryIndex = Count();
    return IsEmpty() ? QString() : Strings(Count() - 1);
}

QString TvqHistoryList::AsHTMLString() const
{
    QString html = QStringLiteral("<p> <b>Recent Messages (most recent first)</b> </p>");
    // Runs backwards but numbers by position, so the newest message stands first with the highest
    // number.
    for (int i = Count() - 1; i >= 0; --i) {
        // The messages are plain text: a "<" in one is shown, never read as mark-up.
        const QString entry = HtmlEscapeLines(Strings(i));
        html += QStringLiteral("<hr><p><b>") + QString::number(i + 1) + QStringLiteral(". </b>") + entry +
                QStringLiteral("</p> ");
    }
    return html;
}

// ---------------------------------------------------------------------------------------------
// TvqStringStore

void TvqStringStore::AddStringPair(const QString &key, const QString &text)
{
    // The first text stored under a key stays; a later call with the same key is ignored.
    if (IndexOf(key) < 0)
        AddObject(key, NewStringObject(0, text));
}

QString TvqStringStore::ReturnContent(const QString &key) const
{
    const int index = IndexOf(key);
    return index < 0 ? QString() : GetContent(index);
}

QString TvqStringStore::GetContent(int index) const
{
    const TvqStringObject *object = StringObject(index);
    return object ? object->Content : QString();
}

QString TvqStringStore::AllResources() const
{
    QString html = QStringLiteral("<html><body>");
    for (int i = 0; i < Count(); ++i) {
        QString content = GetContent(i);
        // Only the carriage return becomes a break. A line feed beside it is mere white space to
        // HTML, so a Windows line end gives one break, not two.
        content.replace(u'\r', QStringLiteral("<br>"));
        html += QStringLiteral(" <b> ") + Strings(i) + QStringLiteral("</b><br> SQL: ") + content +
                QStringLiteral("<hr></p>");
    }
    return html + QStringLiteral("</body></html>");
}

TvqStringObject *TvqStringStore::StringObject(int index) const
{
    return StringObjectAt(*this, index);
}

// ---------------------------------------------------------------------------------------------
// TvqIDTableNameResStrStore

void TvqIDTableNameResStrStore::AddIDTableNameContent(qint32 id, const QString &tableName,
                                                      const QString &text)
{
    // Added without looking for the name first, unlike AddStringPair, so one table can appear with
    // several IDs; entries are therefore read by index.
    AddObject(tableName, NewStringObject(id, text));
}

void TvqIDTableNameResStrStore::AddPair(const QString &tableName, qint32 id)
{
    AddObject(tableName, NewStringObject(id));
}

qint32 TvqIDTableNameResStrStore::GetID(int index) const
{
    const TvqStringObject *object = StringObject(index);
    return object ? object->ID : -1;
}

QString TvqIDTableNameResStrStore::GetTableName(int index) const
{
    return Strings(index);
}

QString TvqIDTableNameResStrStore::GetContent(int index) const
{
    const TvqStringObject *object = StringObject(index);
    return object ? object->Content : QString();
}

TvqStringObject *TvqIDTableNameResStrStore::StringObject(int index) const
{
    return StringObjectAt(*this, index);
}

// ---------------------------------------------------------------------------------------------
// TvqExplainOnce

void TvqExplainOnce::Check(const QString &reference, const QString &message)
{
    if (IndexOf(reference) >= 0)
        return;
    // Noted before the message is shown, so a call with the same reference while it is up returns
    // at once.
    Add(reference);
    TellTimed(message);
    // Gives the user a moment with the explanation before the work goes on.
    QThread::msleep(1000);
}

// ---------------------------------------------------------------------------------------------
// TvqHintManager

namespace {

// Qt has no application-wide show-hint handler; this is the one hint routers hand on.
QPointer<TvqHintManager> &ShowHintHandler()
{
    // Turns null when the manager is destroyed, so the filter never compares with a dead one.
    static QPointer<TvqHintManager> handler;
    return handler;
}

} // namespace

TvqHintManager::TvqHintManager(QObject *owner, QWidget *hintTargetControl, const QString &generalHint)
    : QObject(owner), GeneralHint(generalHint)
{
    // Only the target is set here; hints are followed once SetActive(true) has been called.
    SetHintTargetControl(hintTargetControl);
}

TvqHintManager::~TvqHintManager()
{
    // Takes the filter off and hands the handler back to the manager that had it before.
    SetActive(false);
}

void TvqHintManager::SetActive(bool on)
{
    // Matters for more than speed: a second switch-on would store this manager as its own
    // predecessor, and switching off could then never give the handler back.
    if (on == FActive)
        return;
    FActive = on;
    if (on) {
        // The earlier handler is kept and put back on switching off, so managers nest and have to
        // be switched off in the reverse order.
        DummyShowHint = ShowHintHandler();
        ShowHintHandler() = this;
        if (qApp)
            qApp->installEventFilter(this);
    } else {
        if (qApp)
            qApp->removeEventFilter(this);
        ShowHintHandler() = DummyShowHint;
    }
}

void TvqHintManager::SetHintTargetControl(QWidget *control)
{
    FHintTargetControl = control;
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // Long hints wrap inside the label instead of resizing it.
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    }
}

// The tool tip is the link itself, as ShowHint reads it from there. An empty hint is ignored and
// doesn't remove an earlier one.
void TvqHintManager::AddHintLink(QWidget *control, const QString &hint)
{
    if (control && !hint.isEmpty())
        control->setToolTip(hint);
}

void TvqHintManager::AddHintLink(const QList<QWidget *> &controls, const QString &hint)
{
    for (QWidget *control : controls)
        AddHintLink(control, hint);
}

// Installed on the application, so it sees the events of other objects too. Several managers may
// be installed at once, but the one that holds the handler alone reacts.
bool TvqHintManager::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a control stands in for the short hint pause; the tool tip itself still shows.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::ToolTip) && ShowHintHandler() == this)
        if (auto *control = qobject_cast<QWidget *>(watched))
            ShowHint(control);
    // The base class answers false, so the event still goes on to its control.
    return QObject::eventFilter(watched, event);
}

void TvqHintManager::ShowHint(QWidget *control)
{
    if (!FHintTargetControl)
        return;
    QString hint;
    // Climbs from the control to its parents until one has a hint, and stops after the window: a
    // button without one shows that of the panel around it.
    for (QWidget *w = control; w && hint.isEmpty(); w = w->isWindow() ? nullptr : w->parentWidget())
        hint = w->toolTip();
    // A tool tip made of blanks ends the climb above but still counts as none, so the control
    // shows the general hint and not its parent's.
    if (hint.trimmed().isEmpty())
        hint = GeneralHint;
    // Going by property name lets a label, a line edit or a plain text edit serve as the target
    // without naming its class. One with neither property is left unchanged.
    if (FHintTargetControl->metaObject()->indexOfProperty("text") >= 0)
        FHintTargetControl->setProperty("text", hint);
    else if (FHintTargetControl->metaObject()->indexOfProperty("plainText") >= 0)
        FHintTargetControl->setProperty("plainText", hint);
}

// ---------------------------------------------------------------------------------------------
// TvqFileCatcher

TvqFileCatcher::TvqFileCatcher(const QDropEvent *dropHandle)
{
    // A null event gives a catcher with no files.
    if (!dropHandle)
        return;
    // The point and the names are copied out, so this object can be used after the drop event has
    // gone; links to anything but local files are passed over.
    fDropPoint = dropHandle->position().toPoint();
    if (const QMimeData *data = dropHandle->mimeData())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                fFiles << url.toLocalFile();
}

// The index counts from 0, and one outside the list throws, so callers check the number of files
// first.
QString TvqFileCatcher::GetFile(int index) const
{
    if (index < 0 || index >= fFiles.size())
        throw Exception(QStringLiteral("Dropped file index out of bounds (%1)").arg(index));
    return fFiles.at(index);
}

// ---------------------------------------------------------------------------------------------
// Failures and the busy cursor

QString ExceptionMessage(const std::exception &error)
{
    // The program's own exceptions hold their message as a QString and are asked for it directly;
    // any other one is read through what(), taken as UTF-8.
    if (const auto *e = dynamic_cast<const Exception *>(&error))
        return e->Message();
    return QString::fromUtf8(error.what());
}

TvqBusyCursor::TvqBusyCursor(bool show)
{
    if (show)
        Show();
}

TvqBusyCursor::~TvqBusyCursor()
{
    // Qt stacks override cursors, so each object takes off just the one it put on, and nested ones
    // unwind properly even when an exception leaves the block.
    if (fShown)
        QGuiApplication::restoreOverrideCursor();
}

void TvqBusyCursor::Show()
{
    // Does nothing when already shown, which keeps it to one cursor per object. The cast fails in
    // a program without a user interface, where there is no cursor to set.
    if (!fShown && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        fShown = true;
    }
}
