// Charts of SQL results: the saved definition (which fields feed which series of which kind), the
// chart that draws it and opens the record behind a point, the panel with its Design, Options and
// Data menus, the series design dialog and the bar chart of used identifier blocks.
#pragma once

#include "data/uMemIni.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uToolbars.h"
#include "platform/ui/Chart.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QGroupBox;
class QAbstractBarSeries;
class QAbstractAxis;
class QPieSlice;
class TDataSet;
class TvqQuery;
class TvqIDTableNameResStrStore;
class TvqColorCombo;

enum TChartSeriesType : quint8 {
    cstArea,
    cstArrow,
    cstBubble,
    cstHorizBar,
    cstHorizMultibar,
    cstLine,
    cstMultiPie,
    cstPie,
    cstVertBar,
    cstVertMultibar,
    cstXY
};

enum TChartCalcOption : quint8 { stSeries, stAVGSeries, stNone };

// The stored colour that stands for the next colour of the chart's palette.
constexpr qint32 NextPaletteColor = 0x1FFFFFFF;

// The two palettes, by position ($00BBGGRR).
qint32 NiceColor(int aPosition);
qint32 StrongColor(int aPosition);
constexpr int NiceColorCount = 24;
constexpr int StrongColorCount = 9;

class TvqChartSeries : public TvqChartSeriesDefinition
{
  public:
    QString ArrowAxisFieldName;
    QString XAxisFieldName;
    QString YAxisFieldName;
    TChartCalcOption CalcOption = stSeries;
    TChartSeriesType SeriesType = cstArea;
    QString Title = QStringLiteral("-unnamed-");
    qint32 Color = 0x008000;
};

// The chart's definition: one entry per series (its title and the series) and the chart's look.
class TvqChartSeriesList : public TvqChartDefinition
{
  public:
    TvqChartSeriesList();
    ~TvqChartSeriesList() override;

    int Count() const { return int(FSeries.size()); }
    QString Name(int aIndex) const { return FNames.value(aIndex); }
    void SetName(int aIndex, const QString &aName);
    void AddChartSeries(const QString &aName, std::unique_ptr<TvqChartSeries> aSeries);
    // A new default series under its title.
    TvqChartSeries *AddChartSeries();
    TvqChartSeries *GetChartSeries(int aIndex) override;
    void Delete(int aIndex);
    // Empties the list and resets the look: axes shown, legend hidden, 3D off, no title or footer.
    void Clear();

    QString ObjectProperties();
    void SetObjectProperties(const QString &aText);

    void SetNeedToSave(bool aNeedToSave) override;
    // Told when the chart menu changes the definition (the chart's NeedToSave).
    std::function<void(bool)> OnNeedToSave;
    bool MarksVisible = false;

  private:
    QStringList FNames;
    std::vector<std::unique_ptr<TvqChartSeries>> FSeries;
    TvqMemIni FIni;
};

class TvqChartSeriesDesignForm;

class TvqChart : public TChart, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqChart(QWidget *aOwner, const QString &aTitle = QString());
    ~TvqChart() override;

    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;
    virtual void SaveChartClick();

    int SaveID() const { return FSaveID; }
    void SetSaveID(int aSaveID);
    QString SQLStr() const { return FSQLStr; }
    void SetSQLStr(const QString &aSQLStr);

    void OpenQUpdateSeries();
    void Clear();
    void ClearDataSeriesClick();
    void RefreshDataClick();
    void FilterDataClick();
    void ShowChartDesigner();
    void Add(const QString &aCaption, qint32 aColour, double aValue);
    void Add(const QString &aCaption, double aValue);
    void PercentUsedPie(double aWhole, double aPart);

    // Palette steps: advance, wrap, then answer the colour there.
    qint32 NextNiceColor();
    qint32 NextStrongColor();

    // A click on point aIndex of the series whose store is aStore: the record, a resource's grid or
    // the "nothing to show" message.
    void PointClicked(int aStore, int aIndex);
    // The label of each link store, in series order ("Resource", "BusinessObject", "Unknown").
    QStringList LinkStoreKinds() const { return FLinkKinds; }
    TvqIDTableNameResStrStore *LinkStore(int aIndex) const;

    TvqQuery *Q = nullptr;
    QString StoredSQLStr; // the SQL as written, kept for dashboards
    std::unique_ptr<TvqChartSeriesList> ChartSeriesList;
    TvqPopupMenu *pmDesignChart = nullptr;
    TvqChartMenu *ChartMenu = nullptr;
    QAction *miSaveSettings = nullptr;
    int ID = 0;
    bool NeedToSave = false;
    int StrongColorNumber = 0;
    int NiceColorNumber = 0;
    QString TargetTableName;
    QPointer<TvqChartSeriesDesignForm> ChartDesignForm;
    QPointer<QWidget> GridForm;

  signals:
    // After every rebuild of the series from the definition.
    void SeriesRebuilt();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    void AddChartSeries(TvqChartSeries &aSeries, struct TSeriesBuild &aBuild);
    int RegisterSeries();
    void RecordPoint();
    qint32 SeriesColor(const TvqChartSeries &aSeries, bool aStrong);
    // Labels beside the points of a point series (one text per point, '' for none).
    void AddPointLabels(class QXYSeries *aSeries, const QStringList &aLabels);
    void PlacePointLabels();
    struct TPointLabel
    {
        class QXYSeries *Series;
        int Index;
        class QGraphicsSimpleTextItem *Item;
    };
    std::vector<TPointLabel> FPointLabels;
    void RunSQL();

    std::unique_ptr<TvqMemIni> FIni;
    int FSaveID = 0;
    QString FSQLStr;
    bool FGrabbing = false;
    int PreviousX = 0;
    std::vector<std::unique_ptr<TvqIDTableNameResStrStore>> IDTableLinkList;
    QStringList FLinkKinds;
};

class TvqChartPanel : public QWidget, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqChartPanel(QWidget *aOwner, const QString &aName = QString());
    ~TvqChartPanel() override;

    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;

    QString Title() const { return FTitle; }
    void SetTitle(const QString &aTitle);
    void EditSQLClick();
    void ShowGridClick();
    void UpdateDataMenu();

    TvqToolbar *Toolbar = nullptr;
    TvqChart *Chart = nullptr;
    TvqPopupMenu *pmData = nullptr;
    QAction *miEditSQL = nullptr;
    QAction *miFilterData = nullptr;
    QAction *miRefreshData = nullptr;
    QAction *miShowGrid = nullptr;
    QAction *miRecordCount = nullptr;

  private:
    std::unique_ptr<TvqMemIni> FIni;
    QString FTitle;
    QPointer<QWidget> FGridForm;
};

class TvqChartSeriesDesignForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    TvqChartSeriesDesignForm(QWidget *aOwner, TvqChartSeriesList *aList, const QStringList &aFieldNames);

    // Modal, through the input forms' runner when a test has one.
    int ShowModal();
    void SetFieldNames(const QStringList &aFieldNames);
    // The list's look and series into the controls.
    void LoadFromList();
    void ShowSeries(int aIndex);
    void StoreSeries();
    void StoreLook();
    void AddSeriesClick();
    void DeleteSeriesClick();
    void SetEnabledByType();
    void CloseClick();

    bool ChangesMade = false;
    TvqChartSeriesList *ChartSeriesList() const { return FChartSeriesList; }

    QLineEdit *edtChartTitle = nullptr;
    QLineEdit *edtChartFooter = nullptr;
    QCheckBox *cbShow3D = nullptr;
    QCheckBox *cbShowLegend = nullptr;
    QCheckBox *cbShowAxis = nullptr;
    TvqToolbar *MainToolBar = nullptr;
    TvqToolButton *tbDeleteSeries = nullptr;
    QListWidget *lstChartSeries = nullptr;
    QComboBox *cmbSeriesType = nullptr;
    QComboBox *cmbXSeries = nullptr;
    QComboBox *cmbYSeries = nullptr;
    QComboBox *cmbArrowData = nullptr;
    TvqColorCombo *cbColor = nullptr;
    QLineEdit *edtSeriesTitle = nullptr;
    QGroupBox *rgSeriesCalc = nullptr;
    QRadioButton *rbNormal = nullptr;
    QRadioButton *rbAveraged = nullptr;
    QCheckBox *cbDataPointVisible = nullptr;

  private:
    TvqChartSeriesList *FChartSeriesList;
    bool FLoading = false;
};

// The colour picker of the design dialog: the palette's colours and "next palette colour".
class TvqColorCombo : public QWidget
{
    Q_OBJECT
  public:
    explicit TvqColorCombo(QWidget *aParent);
    qint32 Value() const { return FValue; }
    void SetValue(qint32 aValue);

  signals:
    void Changed();

  private:
    void Pick();
    class QPushButton *FButton = nullptr;
    qint32 FValue = 0x008000;
};

// The bar chart of identifier blocks in use.
class TvqIDUsageChart : public TChart
{
    Q_OBJECT
  public:
    explicit TvqIDUsageChart(QWidget *aOwner);

    // One bar per block 0..aMaximum; the dataset's "Range" and "Value" rows, in "Range" order.
    void Execute(TDataSet &aDataset, int aMaximum);
    QStringList Captions() const;
    QList<qint32> BarColors() const;
    void UnZoom();

    TvqPopupMenu *pm = nullptr;
    QAbstractBarSeries *MainSeries = nullptr;
    qint32 FullColor = 0xFF0000;
    qint32 PartFullColor = 0x008000;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Puts these axes in place of the chart's (deleting the old ones) and binds every series but pies.
void SetChartAxes(TChart *aChart, QAbstractAxis *aX, QAbstractAxis *aY);
// Removes every series and axis of the chart.
void ClearChart(TChart *aChart);
// Colours the pie's slices in value order, adds their percentages to the labels and pulls the biggest
// slice out by aExplode percent; keeps the values for PieValueIndex.
void DressPie(TPieSeries *aPie, const QList<double> &aValues, const QList<QColor> &aColours, bool aPercent,
              int aExplode);
// The index of the value a slice shows; -1 for the "Other" slice.
int PieValueIndex(const TPieSeries *aPie, const QPieSlice *aSlice);

class TvqForm;
class TvqResource;
struct TvqResourceRun;
// A "Chart" resource: its panel on the run's parent, or in a window of its own.
QWidget *ShowChartResource(TvqResource &aResource, TvqResourceRun &aRun);
// The window of its own of a chart or cube resource shown without a parent: named aName and a
// unique suffix, captioned with the resource, two thirds of the screen and centred on it; the
// resource owns it.
TvqForm *NewResourceWindow(TvqResource &aResource, const QString &aName);

// The saved definition of a framework chart (the chart menu's lookup); none for another chart.
TvqChartDefinition *ChartDefinitionOf(TChart *aChart);
