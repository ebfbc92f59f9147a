// The diary: rows of SQL sources shown as events in day, weeks and year views with UK holidays,
// a date navigator that picks the period, and a "What To Show" list of sources ticked per user.
// TvqBOScheduler adds the business objects' diary scripts, adds records for a selected period and
// writes a moved or resized event's timing back to its record.
#pragma once

#include "data/uMemIni.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QListWidget;
class QPrinter;
class QScrollArea;
class QStackedWidget;
class TvqHelpContext;
class TvqPopupMenu;
class TvqQuery;
class TvqResource;
class TvqSchedulerNavigator;
class TvqSchedulerView;

// ---- the layout, free of widgets

// A date-time as the wall clock shows it, in seconds: compared and sorted without the local zone's
// conversions, which cost a system call each.
inline qint64 WallSeconds(const QDateTime &aTime)
{
    return aTime.date().toJulianDay() * 86400 + aTime.time().msecsSinceStartOfDay() / 1000;
}
// The last day an event touches (an end at midnight belongs to the day before).
inline QDate LastDayOf(const QDateTime &aStart, const QDateTime &aFinish)
{
    const QDate d = aFinish.time() == QTime(0, 0) && aFinish.date() > aStart.date()
                        ? aFinish.date().addDays(-1)
                        : aFinish.date();
    return d;
}

// One row of a source as read.
struct TvqDiaryRow
{
    int ID = 0;
    QString Title;
    bool ReadOnly = false;
    QDateTime DateStart;
    std::optional<QDateTime> DateEnd; // none: the source has no DateEnd column (or NULL)
    QString TableName;
    int ColorNumber = -1; // -1: none (white)
    QString Hint;
    QString ResourceName;
    QString Memo;
};

// One event as the views show it.
struct TvqDiaryEvent
{
    int ID = 0;
    QString Caption, Message, TableName, Hint, ResourceName, Source;
    QDateTime Start, Finish;
    bool ReadOnly = false;
    QColor LabelColor = Qt::white;
};

// The events of one source's rows, in their order: untimed rows (hour 0) of one start stand one
// hour each from 08:00, after 22:00 from 08:00 again; a row with no usable end lasts an hour.
QList<TvqDiaryEvent> LayoutDiaryRows(const QList<TvqDiaryRow> &aRows, bool aSourceHasDateEnd);
// The same a row at a time, for rows turned into events as they are read.
class TvqDiaryRowLayout
{
  public:
    explicit TvqDiaryRowLayout(bool aSourceHasDateEnd);
    TvqDiaryEvent Event(TvqDiaryRow &&aRow);

  private:
    bool FSourceHasDateEnd;
    int FSlotHour = 8;
    qint64 FPrevious; // the wall seconds of the last row's start
};

// Where an event stands in a view of day columns: the all-day band or the time grid.
struct TvqEventBox
{
    int Event = 0; // index into the events given
    int Day = 0;   // the column (0 = the first day); for the all-day band the first day it covers
    int Days = 1;  // columns it covers in the all-day band
    bool AllDay = false;
    QRectF Rect;
};

struct TvqDayGrid
{
    QDate FirstDay;
    int DayCount = 1;
    QRectF Area;       // the time grid: the day columns from 00:00 at the top to 24:00 at the bottom
    QRectF AllDayArea; // the band above it
    double AllDayRowHeight = 18;
};

// Boxes for the events of the days shown: events of 24 hours or more, or crossing midnight, go to
// the all-day band (one row each, stacked); the others stand in their day's column by time, and
// events that overlap share the column side by side.
QList<TvqEventBox> LayoutDayView(const QList<TvqDiaryEvent> &aEvents, const TvqDayGrid &aGrid);
// The all-day rows LayoutDayView needs.
int AllDayRowCount(const QList<TvqDiaryEvent> &aEvents, const QDate &aFirstDay, int aDayCount);

// The holidays of location "UK": the dates kept for 2009 to 2025 and the same holidays by rule from
// 2026 to 2100.
QList<std::pair<QDate, QString>> UKHolidays();

// The text MariaDB reads as a date and time, for the two "%s" places of a source.
QString DiaryDateTimeText(const QDateTime &aTime);

// ---- the widget

enum TvqSchedulerViewKind { svDays, svWeeks, svYear };

class TvqScheduler : public QWidget, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    explicit TvqScheduler(QWidget *aOwner = nullptr);
    ~TvqScheduler() override;

    void AddEvent(int aID, const QString &aTitle, const QString &aContent, const QString &aTableName,
                  const QDateTime &aStart, const QDateTime &aFinish, bool aReadOnly, const QColor &aColour,
                  const QString &aHint, const QString &aResourceName);
    void AddHoliday(const QDate &aDate, const QString &aTitle);
    virtual void LoadEvents(const QDate &aStart, const QDate &aFinish);
    void ReloadEvents();
    virtual void AlterTiming(const QString &aTableName, int aID, const QDateTime &aStart,
                             const QDateTime &aFinish);
    static bool EventReadOnly(const TvqDiaryEvent &aEvent) { return aEvent.ReadOnly; }
    static void ShowColors();

    // ISaveable: the ticks of "What To Show".
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override { FIni = std::move(aIni); }
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;

    // The period shown and its choice.
    void SelectDays(const QDate &aFirst, const QDate &aLast);
    QDate FirstVisibleDate() const;
    QDate LastVisibleDate() const;
    TvqSchedulerViewKind ViewKind() const { return FViewKind; }
    int YearViewMonths() const { return FYearMonths; }
    void ViewClick(int aIndex);
    void HideWeekendClick();
    bool WeekendHidden() const { return FHideWeekend; }
    void PrintCurrentView();
    // Renders the current view to a printer page or a picture.
    void PaintCurrentView(QPainter &aPainter, const QRect &aTarget);

    // What the views show.
    const QList<TvqDiaryEvent> &Events() const { return FEvents; }
    const QList<std::pair<QDate, QString>> &Holidays() const { return FHolidays; }
    QString HolidayOf(const QDate &aDate) const;
    // The sources of "What To Show": caption and SQL, ticked or not.
    int SourceCount() const;
    QString SourceCaption(int aIndex) const;
    bool SourceTicked(int aIndex) const;
    void SetSourceTicked(int aIndex, bool aTicked);

    // A view's request to move or resize an event (start and finish already snapped).
    bool BeforeDragEvent(const TvqDiaryEvent &aEvent) const { return !aEvent.ReadOnly; }
    void EventModified(int aIndex, const QDateTime &aStart, const QDateTime &aFinish);
    void OpenEventRecord(int aIndex);
    void RunResource(TvqResource *aResource);

    // The period the user picked: half hours on the day view's grid, else the days picked in the
    // navigator, whole.
    QDateTime SelectionStart() const;
    QDateTime SelectionFinish() const;
    void SetSelectedPeriod(const QDateTime &aStart, const QDateTime &aFinish);
    bool PeriodPicked() const { return FSelStart.isValid(); }

    std::function<void(const QDate &aFirst, const QDate &aLast)> OnPropagateSelectionChange;
    TvqPopupMenu *PopupMenu() const { return FPopup; }
    TvqSchedulerNavigator *DateNavigator() const { return FNavigator; }
    TvqSchedulerView *CurrentView() const;
    QListWidget *WhatToShow() const { return cgWhatToShow; }
    QColor BackgroundColor = Qt::white;
    static constexpr int ControlsHeight = 290;

  signals:
    void EventsLoaded();

  protected:
    virtual void AddResourceMenuItems();
    virtual void CreateWhatToShow();
    void CreateLayout();
    virtual void DateNavigatorSelectionChanged(const QDate &aFirst, const QDate &aLast);
    void AddUKHolidays();
    // Adds a "What To Show" item holding the source SQL.
    void AddSource(const QString &aCaption, const QString &aSQLStr);
    void WhatToShowChange();
    void resizeEvent(QResizeEvent *aEvent) override;
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    // The settings store's section of the class ("TvqScheduler", "TvqBOScheduler").
    virtual QString SettingsSection() const { return QStringLiteral("TvqScheduler"); }
    // For derived classes, whose constructors call Build() so that its virtual steps are theirs.
    struct TDeferBuild
    {
    };
    TvqScheduler(QWidget *aOwner, TDeferBuild);
    void Build();

    std::unique_ptr<TvqMemIni> FIni;
    TvqQuery *LocalQ = nullptr;
    QListWidget *cgWhatToShow = nullptr;
    QWidget *pnlCheckGroup = nullptr;
    QButtonGroup *gbYearView = nullptr;
    TvqPopupMenu *FPopup = nullptr;
    bool SettingWhatToShow = false;

  private:
    void SetView(TvqSchedulerViewKind aKind, int aMonths);
    void ViewsChanged();

    QList<TvqDiaryEvent> FEvents;
    QList<std::pair<QDate, QString>> FHolidays;
    QHash<QDate, QString> FHolidayOfDate;
    QList<QString> FSourceSQL;
    TvqSchedulerNavigator *FNavigator = nullptr;
    QStackedWidget *FViews = nullptr;
    QScrollArea *FDayScroll = nullptr;
    TvqSchedulerView *FDayView = nullptr;
    TvqSchedulerView *FWeeksView = nullptr;
    TvqSchedulerView *FYearView = nullptr;
    TvqSchedulerViewKind FViewKind = svDays;
    QDateTime FSelStart, FSelFinish; // none: the navigator's days
    int FYearMonths = 12;
    bool FHideWeekend = false;
    bool FLoading = false;
    QPointer<TvqHelpContext> FHelp;
};

class TvqBOScheduler : public TvqScheduler
{
    Q_OBJECT
  public:
    explicit TvqBOScheduler(QWidget *aOwner = nullptr);

    void AlterTiming(const QString &aTableName, int aID, const QDateTime &aStart,
                     const QDateTime &aFinish) override;
    void AddRecordClick(const QString &aTableName);

  protected:
    void CreateWhatToShow() override;
    QString SettingsSection() const override { return QStringLiteral("TvqBOScheduler"); }
};
