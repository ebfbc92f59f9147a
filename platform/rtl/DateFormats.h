// Date and time formatting with Delphi-style patterns:
//   d dd ddd dddd ddddd(short date) dddddd(long date)  m mm mmm mmmm  yy yyyy
//   h hh  n nn  s ss  z zzz  t(short time) tt(long time)  c(date, then time unless midnight)
//   am/pm AM/PM a/p A/P ampm   / (date separator)  : (time separator)  '...' "..." literals
// Specifiers are case-insensitive (am/pm keeps the case written); m or mm straight after h or
// hh means minutes; h is 12-hour when an am/pm specifier follows.
// The system settings come from the default QLocale (the system's unless the program set
// another); a two-digit year in the locale's short date becomes four digits.
#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TFormatSettings
{
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString TimeAMString;
    QString TimePMString;
    QStringList ShortMonthNames; // January first
    QStringList LongMonthNames;
    QStringList ShortDayNames; // Monday first, as QDate::dayOfWeek counts
    QStringList LongDayNames;
};

TFormatSettings FormatSettings();     // the system's
TFormatSettings FormatSettingsEnGB(); // dd/mm/yyyy, hh:nn:ss, English names

QString ShortDateFormat();
QString LongTimeFormat();

QString FormatDateTime(const QString &pattern, const QDateTime &value);
QString FormatDateTime(const QString &pattern, const QDateTime &value, const TFormatSettings &fs);

QString DateToStr(const QDate &date);
QString DateToStr(const QDate &date, const TFormatSettings &fs);
QString TimeToStr(const QTime &time);
QString TimeToStr(const QTime &time, const TFormatSettings &fs);
QString DateTimeToStr(const QDateTime &value);
QString DateTimeToStr(const QDateTime &value, const TFormatSettings &fs);

// Without settings: ISO "yyyy-mm-dd[( |T)hh:nn[:ss[.zzz]]]" and en-GB "dd/mm/yyyy[ hh:nn[:ss]]"
// ('-' and '.' also separate the en-GB date). With settings: ISO, and dates in the order of
// fs.ShortDateFormat. A missing time is midnight. StrToDateTime raises EConvertError.
QDateTime StrToDateTime(const QString &text);
QDateTime StrToDateTime(const QString &text, const TFormatSettings &fs);
bool TryStrToDateTime(const QString &text, QDateTime &value);
bool TryStrToDateTime(const QString &text, QDateTime &value, const TFormatSettings &fs);
