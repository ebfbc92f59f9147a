// Pivot cubes: a query's rows sliced by row and column dimensions (dates also by year, quarter and
// month) into measures with subtotals and totals, shown as a grid with spanning headers or as a
// chart, with the arrangement kept as an XML text in the resource row or the settings store.
#pragma once

#include "data/uMemIni.h"
#include "foundation/uToolbars.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

class QListWidget;
class TDataSet;
class TChart;
class TvqQuery;
class TvqSyntaxMemoForm;

enum TvqCubeAggregate { caSum, caCount, caAverage, caMin, caMax };
enum TvqCubeChartType { cctArea, cctBar, cctLine, cctPie, cctHorizBar };
enum TvqCubeStackType { cbsSideBySide, cbsOnTop, cbs100Percent };

struct TvqCubeMeasure
{
    QString Field;
    TvqCubeAggregate Aggregate = caSum;
    QString Caption() const;
    bool operator==(const TvqCubeMeasure &) const = default;
};

// What the user arranged: the zones' fields and the chart's kind.
struct TvqCubeLayout
{
    QStringList Rows;
    QStringList Columns;
    QList<TvqCubeMeasure> Measures;
    TvqCubeChartType ChartType = cctHorizBar;
    TvqCubeStackType StackType = cbsSideBySide;
    bool operator==(const TvqCubeLayout &) const = default;

    QString ToXml() const;
    // None when the text is not a layout this program wrote.
    static std::optional<TvqCubeLayout> FromXml(const QString &aText);
};

// One line of the slice: a row or a column, a leaf or a (sub)total.
struct TvqSliceLine
{
    QVector<int> Key; // value IDs of the dimensions down to Level, -1 below
    int Level = 0;    // dimensions given; fewer than the zone's are a total
    bool Total() const;
    int Depth = 0; // the zone's number of dimensions
};

// The slice of a dataset for a layout, computed in one pass over the rows.
class TvqPivot
{
  public:
    // The dimensions a dataset offers: every field, and for a date field its year, quarter and month.
    static QStringList Dimensions(const TDataSet &aDataSet);
    static QString YearSuffix() { return QStringLiteral(" Year"); }
    static QString QuarterSuffix() { return QStringLiteral(" Quarter"); }
    static QString MonthSuffix() { return QStringLiteral(" Month"); }

    // Unknown dimensions and measures are left out.
    void Build(const TDataSet &aDataSet, const TvqCubeLayout &aLayout);

    const TvqCubeLayout &Layout() const { return FLayout; }
    const QList<TvqSliceLine> &RowLines() const { return FRows; }
    const QList<TvqSliceLine> &ColumnLines() const { return FColumns; }
    // The text of a dimension's value ID.
    QString ValueText(int aDimension, int aID) const;
    QString LineCaption(const TvqSliceLine &aLine, int aLevel, bool aRows) const;
    // The measure's value at a row and column line; none where no rows fall.
    std::optional<double> Value(const TvqSliceLine &aRow, const TvqSliceLine &aColumn, int aMeasure) const;
    int RowDimensions() const { return int(FLayout.Rows.size()); }
    int ColumnDimensions() const { return int(FLayout.Columns.size()); }
    int MeasureCount() const { return int(FLayout.Measures.size()); }
    // The grand total of a measure.
    std::optional<double> GrandTotal(int aMeasure) const;

  private:
    struct TDimension
    {
        int Field = -1;
        int Split = 0; // 0 the value, 1 year, 2 quarter, 3 month
        QHash<QString, int> IDs;
        QStringList Texts;
        QList<QVariant> SortKeys;
    };
    struct TAcc
    {
        double Sum = 0;
        double Min = 0;
        double Max = 0;
        qint64 Count = 0;
        void Add(double aValue);
        void Merge(const TAcc &aOther);
    };
    int ValueID(TDimension &aDimension, const QVariant &aValue);
    QList<TvqSliceLine> Lines(const QList<QVector<int>> &aKeys, int aFirst, int aCount) const;

    TvqCubeLayout FLayout;
    QList<TDimension> FDims; // rows, then columns
    QList<int> FMeasureFields;
    int FMeasures = 0;
    QHash<QVector<int>, QVector<TAcc>> FCells; // row key + column key -> one per measure
    QList<TvqSliceLine> FRows;
    QList<TvqSliceLine> FColumns;
};

// The slice as a table: the column dimensions' captions in the top rows, the row dimensions' in the
// left columns, the measures in the body.
class TvqSliceModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit TvqSliceModel(QObject *aParent = nullptr) : QAbstractTableModel(aParent) {}
    void SetPivot(const TvqPivot *aPivot);
    const TvqPivot *Pivot() const { return FPivot; }

    int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;

    int HeaderRows() const;
    int HeaderColumns() const;
    // The cell spans of the headers: (row, column, rows, columns).
    QList<QRect> Spans() const;

  private:
    const TvqPivot *FPivot = nullptr;
};

class TvqCubePanel : public QWidget, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqCubePanel(QWidget *aOwner, const QString &aName = QString());
    ~TvqCubePanel() override;

    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    virtual void LoadSettings() override;
    virtual void SaveSettings() override;

    TvqQuery *Q() const { return FQ; }
    void SetSQLStr(const QString &aSQLStr);
    QString SQLStr() const { return FSQLStr; }
    int SaveID() const { return FSaveID; }
    void SetSaveID(int aSaveID);
    void SetSaveIDAndLoadData(int aID);
    bool RefreshButtonVisible() const;
    void SetRefreshButtonVisible(bool aVisible);

    // The slice's current layout text.
    QString CubeSettings() const;
    // Takes a layout text; false (the layout kept) when it is not one.
    bool LoadCubeSettings(const QString &aText);
    void Clear();
    void CreateComponentsClearAndResetColumns();
    void Transpose();
    void ToggleChart();
    void SetChartType(TvqCubeChartType aType);
    void SetStackType(TvqCubeStackType aType);
    bool ExportExcel(const QString &aFileName);
    bool ExportHTML(const QString &aFileName);
    QString SliceHTML() const;
    void ExportClick();
    // The cube's rows in a list grid window, made once.
    void ShowGridClick();
    void ShowCubeSettingsClick();
    void UpdateToolbar();

    const TvqCubeLayout &Layout() const { return FLayout; }
    void SetLayout(const TvqCubeLayout &aLayout);
    const TvqPivot &Pivot() const { return FPivot; }
    bool ChartShown() const { return FChartShown; }

    TvqToolbar *ToolBar = nullptr;
    TvqPopupMenu *pmChartType = nullptr;
    TvqPopupMenu *pmStackType = nullptr;
    TvqChartMenu *pmChartOptions = nullptr;
    TvqPopupMenu *PMenu = nullptr;
    QAction *miSaveSettings = nullptr;
    QAction *miRefresh = nullptr;
    TvqToolButton *tbRefresh = nullptr, *tbToggle = nullptr, *tbClear = nullptr, *tbShowGrid = nullptr,
                  *tbExport = nullptr, *tbFormatCells = nullptr, *tbChartType = nullptr,
                  *tbStackType = nullptr, *tbOptions = nullptr, *tbSave = nullptr;
    QListWidget *FieldList = nullptr, *RowZone = nullptr, *ColumnZone = nullptr, *MeasureZone = nullptr;
    QTableView *SliceGrid = nullptr;
    TvqSliceModel *SliceModel = nullptr;
    TChart *CubeChart = nullptr;
    QPointer<TvqSyntaxMemoForm> SynMemoForm;
    QPointer<QWidget> GridForm;

  private:
    void Rebuild();
    void RebuildChart();
    void FillZones();
    void ZonesChanged();

    TvqQuery *FQ = nullptr;
    QString FSQLStr;
    int FSaveID = 0;
    std::unique_ptr<TvqMemIni> FIni;
    TvqCubeLayout FLayout;
    TvqPivot FPivot;
    QStringList FDimensions;
    bool FChartShown = false;
    bool FFilling = false;
    QWidget *FBody = nullptr;
};

class TvqResource;
struct TvqResourceRun;
// A "Cube" resource: its panel on the run's parent, or in a window of its own.
QWidget *ShowCubeResource(TvqResource &aResource, TvqResourceRun &aRun);
