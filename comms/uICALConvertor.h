// One calendar invitation as the diary stores it: the last event of an iCalendar text read into
// its start, end, summary and a long description, and one event written back as a calendar text
// other calendars accept.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TiCalLine
{
    QString Command;    // the property name, e.g. "DTSTART"
    QString SubCommand; // its parameters, e.g. TZID="GMT Standard Time"
    QString Value;
    QDateTime Time; // a date-time value as read, in local time; invalid for lines added by hand
};

class TiCalendarEventManager
{
  public:
    TiCalendarEventManager();

    bool LoadFromFile(const QString &aFileName);
    void LoadRawData(const QByteArray &aText);
    void LoadRawData(const QString &aText) { LoadRawData(aText.toUtf8()); }

    bool IsAnEvent() const;
    // Raise EConvertError for a value that is not a date-time; invalid when absent.
    QDateTime StartDate() const;
    QDateTime EndDate() const;
    QString Summary() const { return FindCommandValue(QStringLiteral("SUMMARY")); }
    QString Description() const { return FindCommandValue(QStringLiteral("DESCRIPTION")); }
    QString Location() const { return FindCommandValue(QStringLiteral("LOCATION")); }
    QString Organizer() const;
    QString EventClass() const;
    QString EventStatus() const;
    QString FindCommandValue(const QString &aName) const;
    QString LongDescription() const;
    QString ToString() const;

    // Stores a line, replacing an earlier one of that command.
    void AddLine(const QString &aCommand, const QString &aSubCommand, const QString &aValue);
    // A local time as the UTC value the written text holds ("20230313T090500Z").
    static QString DateToValue(const QDateTime &aDateTime);
    // The event as a calendar text. Sent as an invitation, it names its sender as the organiser and
    // its recipients as the attendees ("REQUEST"); without recipients it is published ("PUBLISH"),
    // with the organiser read, if any.
    QStringList AsICALStrings(const QString &aSender = QString(), const QStringList &aRecipients = {}) const;
    bool SaveToFile(const QString &aFileName) const;

    // Entry 0 is always the event's BEGIN line, which no look-up returns.
    const QList<TiCalLine> &List() const { return FList; }
    QString FullContent() const { return FFullContent; }
    // Written after "PRODID:".
    QString ProductID = QStringLiteral("-//Marrick Trading//Halden//EN");

  private:
    int IndexOf(const QString &aName) const;
    QDateTime LineTime(const QString &aName) const;

    QList<TiCalLine> FList;
    QString FFullContent;
    QString FReadCalendar; // the text read, as libical writes it back
};
