// The chart control on QtCharts with what the program's charts expect beyond it: title and footer
// lines, value marks per series, a shaded (3D) look, pie series that merge their small slices into
// one "other" slice and turn by a number of degrees, and export to picture files.
#pragma once

#include <QChartView>
#include <QImage>
#include <QList>
#include <QPieSeries>
#include <QString>
#include <QStringList>

class QGraphicsSimpleTextItem;

// A pie series that keeps the values it was given, so the "other" slice can be redrawn at any limit.
class TPieSeries : public QPieSeries
{
    Q_OBJECT
  public:
    explicit TPieSeries(QObject *parent = nullptr);

    void AddValue(const QString &aLabel, double aValue);
    void ClearValues();
    // Slices below this percentage of the total are drawn as one "Other" slice; 0 shows every slice.
    double OtherLimit() const { return FOtherLimit; }
    void SetOtherLimit(double aPercent);
    // Turns the pie by that many degrees (clockwise), on top of earlier turns.
    void Rotate(double aDegrees);
    double Rotation() const { return pieStartAngle(); }
    void SetMarksVisible(bool aVisible);
    bool MarksVisible() const { return FMarksVisible; }
    void SetShaded(bool aShaded);

    static QString OtherCaption() { return QStringLiteral("Other"); }

  private:
    void Rebuild();
    struct TValue
    {
        QString Label;
        double Value;
    };
    QList<TValue> FValues;
    double FOtherLimit = 0;
    bool FMarksVisible = false;
    bool FShaded = false;
};

class TChart : public QChartView
{
    Q_OBJECT
  public:
    explicit TChart(QWidget *parent = nullptr);
    ~TChart() override;

    // Adds a series to the chart (which owns it) and gives line and bar series default axes.
    void AddSeries(QAbstractSeries *aSeries);
    void RemoveAllSeries();
    int SeriesCount() const;
    QAbstractSeries *Series(int aIndex) const;
    // The series as a pie, none when it is another kind.
    TPieSeries *PieSeries(int aIndex) const;

    bool AxisVisible() const { return FAxisVisible; }
    void SetAxisVisible(bool aVisible);
    bool LegendVisible() const;
    void SetLegendVisible(bool aVisible);
    bool MarksVisible(int aIndex) const;
    void SetMarksVisible(int aIndex, bool aVisible);
    QStringList TitleLines() const { return FTitle; }
    void SetTitleLines(const QStringList &aLines);
    bool TitleVisible() const { return FTitleVisible; }
    void SetTitleVisible(bool aVisible);
    QStringList FooterLines() const { return FFooter; }
    void SetFooterLines(const QStringList &aLines);
    bool View3D() const { return FView3D; }
    void SetView3D(bool aOn);

    // The chart as drawn now, at its widget size, on a white ground.
    QImage ToImage() const;
    // Writes the picture in the format the name's extension names ("bmp", "jpg", "png").
    bool SaveToFile(const QString &aFileName, const char *aFormat) const;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void ApplyTitle();
    void PlaceFooter();
    void ApplyShading(QAbstractSeries *aSeries);

    QStringList FTitle;
    QStringList FFooter;
    bool FTitleVisible = true;
    bool FAxisVisible = true;
    bool FView3D = false;
    QGraphicsSimpleTextItem *FFooterItem = nullptr;
};
