// The "Adding Repeated Events" dialog: one appointment copied into a series of rows of the events
// table, on picked days or daily, weekly or monthly, at one time of day and for one duration; the
// series goes in as one transaction and the new rows can be opened from a list.
#pragma once

#include <QCalendarWidget>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QButtonGroup;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class TvqPopupMenu;

// The radio group's items, in order; rfNone while none is chosen.
enum TRepeatFrequency { rfNone = -1, rfSpecificDates = 0, rfDaily = 1, rfWeekly = 2, rfMonthly = 3 };

// The start of each occurrence: picked days (in order) or aCount steps from aFirst, at aTime. A
// monthly series keeps the first day of month, or the month's last day where it is shorter.
QList<QDateTime> RepeatedEventDates(TRepeatFrequency aFrequency, const QDate &aFirst,
                                    const QList<QDate> &aPicked, int aCount, const QTime &aTime);

struct TInsertedEvent
{
    QDateTime Start;
    int ID = 0;
};

// Inserts one row per start into aTableName (ID from the database, DateEnd = start + aHours, the
// memo, StaffID only when above 0, "<table>TypeID" NULL when 0 or less) and logs each in the edit
// history. All rows or none: the first error rolls the series back and is raised.
QList<TInsertedEvent> InsertRepeatedEvents(const QString &aTableName, int aStaffID, int aTypeID,
                                           const QString &aMemo, const QList<QDateTime> &aStarts,
                                           double aHours);

// A month calendar that keeps a set of picked days (clicking a day picks or drops it) and shows
// them highlighted.
class TvqMultiDateCalendar : public QCalendarWidget
{
    Q_OBJECT
  public:
    explicit TvqMultiDateCalendar(QWidget *aParent = nullptr);
    // In date order.
    QList<QDate> SelectedDays() const;
    void SetDaySelected(const QDate &aDate, bool aSelected);
    void ClearSelectedDays();
    // Whether a click picks or drops a day (the specific-dates choice); otherwise it only moves.
    bool PicksDays = false;

  signals:
    void SelectedDaysChanged();

  private:
    void DayClicked(const QDate &aDate);
    QSet<QDate> FSelected;
};

class TRepeatedEventsForm : public QWidget
{
    Q_OBJECT
  public:
    explicit TRepeatedEventsForm(QWidget *aParent = nullptr);

    QString Content() const;
    void SetContent(const QString &aContent);
    QDateTime StartDate() const { return FStartDate; }
    void SetStartDate(const QDateTime &aStart);
    int CountFutureDates() const;
    void SetCountFutureDates(int aCount);
    TRepeatFrequency Frequency() const;
    void SetFrequency(TRepeatFrequency aFrequency);
    // Occurrence i (from 0).
    QDateTime OccurrenceDate(int aIndex) const;

    void InsertClick();
    void ViewInsertedClick();

    QString InsertTableName = QStringLiteral("Events");
    int StaffID = 0;
    int TypeID = 0;
    // "<date> record ID:<id>" with the new ID.
    QList<std::pair<QString, int>> InsertedRecords;

    QPlainTextEdit *ContentMemo = nullptr;
    QButtonGroup *rgFrequency = nullptr;
    TvqMultiDateCalendar *DateSelector = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnViewInserted = nullptr;
    QSpinBox *seCount = nullptr;
    QTimeEdit *teStartTime = nullptr;
    QDoubleSpinBox *seDuration = nullptr;

  protected:
    void showEvent(QShowEvent *aEvent) override;

  private:
    void FrequencyClick(int aIndex);
    void EnableInputs(bool aEnabled);
    void ResetAfterInsert();

    QDateTime FStartDate;
    QList<QLabel *> FLabels;
    QPointer<TvqPopupMenu> pmInserted;
};

// The one dialog of the program, made on first use (owner the application) and shown again with
// the new content, table, staff member, type and start.
TRepeatedEventsForm *ShowRepeatedEventsForm(const QString &aContent, const QString &aTableName, int aStaffID,
                                            int aTypeID, const QDateTime &aStart);
