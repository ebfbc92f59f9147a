// The diary's painted parts, shared by the unit's files only.
#pragma once

#include "comms/uSchedulers.h"

#include <QBrush>
#include <QDate>
#include <QWidget>

// An event's time on its box, as toString("HH:mm") gives it; put together by hand, since a format
// is parsed again for every box painted.
QString DiaryTimeText(const QDateTime &aTime);

// QPainter::drawRect(aRect) with a one-pixel pen of aPen and aBrush, the same pixels; on a raster
// device the outline is filled as four strips, since its pen draws pixel by pixel, and a solid
// brush as the rectangle inside them.
void DrawFramedRect(QPainter &aPainter, const QRectF &aRect, const QColor &aPen, const QBrush &aBrush);

// A column of small months; a press and drag picks a range of days, the arrows page by month.
class TvqSchedulerNavigator : public QWidget
{
    Q_OBJECT
  public:
    explicit TvqSchedulerNavigator(TvqScheduler *aScheduler, QWidget *aParent);
    void SetRows(int aRows);
    int Rows() const { return FRows; }
    void SetSelection(const QDate &aFirst, const QDate &aLast);
    QDate First() const { return FFirst; }
    QDate Last() const { return FLast; }
    QSize sizeHint() const override;
    // The day at a point, invalid off the days.
    QDate DateAt(const QPoint &aPos) const;

  signals:
    void SelectionChanged(const QDate &aFirst, const QDate &aLast);

  protected:
    void paintEvent(QPaintEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void mouseMoveEvent(QMouseEvent *aEvent) override;
    void mouseReleaseEvent(QMouseEvent *aEvent) override;

  private:
    QRect MonthRect(int aRow) const;
    QRect DayRect(int aRow, const QDate &aDate) const;

    TvqScheduler *FScheduler;
    int FRows = 4;
    QDate FTopMonth; // the first of the month at the top
    QDate FFirst, FLast, FAnchor;
    bool FPicking = false;
};

// One view of the events: the day columns with their time grid, the weeks of a month, or a year
// of 3, 6 or 12 months.
class TvqSchedulerView : public QWidget
{
    Q_OBJECT
  public:
    TvqSchedulerView(TvqScheduler *aScheduler, TvqSchedulerViewKind aKind, QWidget *aParent);
    TvqSchedulerViewKind Kind() const { return FKind; }
    // The days shown for the navigator's selection.
    QDate FirstDay() const;
    QDate LastDay() const;
    // Paints the view into a rectangle (screen or printer page).
    void PaintView(QPainter &aPainter, const QRectF &aArea) const;
    // Where each shown event stands, for the size given.
    QList<TvqEventBox> Boxes(const QRectF &aArea) const;
    int EventAt(const QPoint &aPos) const;
    // The year view's days with more events than their cell shows, and how many are not shown.
    QHash<QDate, int> HiddenEvents(const QRectF &aArea) const;
    // The moment under a point of the day view's time grid, to the half hour below; invalid elsewhere.
    QDateTime TimeAt(const QPointF &aPos) const;
    QSize sizeHint() const override;
    bool ShowEventTimes = true;
    static constexpr double HourHeight = 40;
    static constexpr double HeaderHeight = 22;
    static constexpr double GutterWidth = 48;

  protected:
    void paintEvent(QPaintEvent *aEvent) override;
    bool event(QEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void mouseMoveEvent(QMouseEvent *aEvent) override;
    void mouseReleaseEvent(QMouseEvent *aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *aEvent) override;

  private:
    QList<QDate> ShownDays() const; // the weeks view's columns, row by row
    int ColumnsPerWeek() const;
    TvqDayGrid DayGrid(const QRectF &aArea) const;
    // The day under a point of the weeks or day view; invalid elsewhere.
    QDate DayAt(const QPointF &aPos) const;
    void PaintDays(QPainter &aPainter, const QRectF &aArea) const;
    void PaintWeeks(QPainter &aPainter, const QRectF &aArea) const;
    void PaintYear(QPainter &aPainter, const QRectF &aArea) const;

    TvqScheduler *FScheduler;
    TvqSchedulerViewKind FKind;
    // A move or resize under way.
    int FDragEvent = -1;
    bool FResizing = false;
    QPointF FDragFrom;
    QDateTime FDragStart, FDragFinish;
    // A period being picked on the time grid: its first half hour.
    QDateTime FPickFrom;
};
