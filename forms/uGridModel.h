// The models under the data grid: a table model over a dataset (its rows read in place, no copy,
// the current row kept in step through a data link), and the grid's own view of it with sorting,
// grouping into header and footer rows, and the column summaries. No widget per cell, no SQL.
#pragma once

#include "platform/dataset/DataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QVector>
#include <memory>

class TDataSet;

enum class TvqColumnKind { Text, ID, Colour, Float, Money, DateTime, Date, Memo, SQLMemo, Blob, Other };
enum class TvqSummaryKind { None, Count, Sum };

// The look of a column (empty values: the view's own).
struct TvqCellLook
{
    QColor Background, Text;
    QFont Font;
    bool HasFont = false;
};

struct TvqGridColumn
{
    QString FieldName;
    int FieldIndex = -1;
    int DataType = 0; // TFieldType
    TvqColumnKind Kind = TvqColumnKind::Other;
    int Width = 100;
    bool Hidden = false;
    TvqSummaryKind Summary = TvqSummaryKind::None;
    QString DisplayFormat; // number pattern of float and money columns
    TvqCellLook Look;
};

// The column a result field gets: width, kind, summary and format by its type and name.
TvqGridColumn ColumnForField(const QString &aFieldName, int aFieldType, int aSize,
                             const QString &aNumberFormat, const QString &aCurrencyFormat);

// Longest text a cell shows; the rest is in the value (copy, memo window, export).
constexpr int MaxCellTextLength = 1000;

class TvqGridModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit TvqGridModel(QObject *aParent = nullptr);
    ~TvqGridModel() override;

    void SetDataSet(TDataSet *aDataSet);
    TDataSet *DataSet() const;
    TDataSource *DataSource() { return &FSource; }
    // One column per field of the open dataset, in field order.
    void BuildColumns(const QString &aNumberFormat, const QString &aCurrencyFormat);
    QVector<TvqGridColumn> &Columns() { return FColumns; }
    const QVector<TvqGridColumn> &Columns() const { return FColumns; }
    int ColumnByField(const QString &aFieldName) const;

    int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation,
                        int aRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &aIndex) const override;
    // Only when Editable: the value goes into the dataset's row and is posted there.
    bool setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole = Qt::EditRole) override;

    // Cells of fields that are not read-only can be edited (grids over in-memory rows).
    bool Editable = false;

    // The stored value of a visible row of the dataset and the text a cell shows for it.
    QVariant Value(int aRow, int aColumn) const;
    QString DisplayText(int aRow, int aColumn) const;
    QString FormatValue(const QVariant &aValue, int aColumn) const;
    double NumberValue(int aRow, int aColumn) const;

    // The hidden colour column and whether rows take its colour.
    int ColourColumn = -1;
    bool ColouringOn = true;

  signals:
    // The dataset moved to another row (0-based among its visible rows; -1 none).
    void CurrentRowMoved(int aRow);

  private:
    class TLink;
    friend class TLink;
    void DataSetReset();

    TDataSource FSource;
    std::unique_ptr<TLink> FLink;
    QVector<TvqGridColumn> FColumns;
};

// The rows as the grid shows them: sorted, and with grouping, a header row per group (summaries
// aligned with the columns) and a footer row closing each expanded group.
class TvqGridViewModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum TRowKind { rkData, rkGroupHeader, rkGroupFooter };
    enum TRoles { RowKindRole = Qt::UserRole + 1, GroupCaptionRole, GroupLevelRole, SourceRowRole };

    explicit TvqGridViewModel(TvqGridModel *aSource, QObject *aParent = nullptr);

    TvqGridModel *Source() const { return FSource; }
    // Sorting: (column, order) pairs, most significant first. Grouping: columns, outermost first.
    void SetSort(const QList<QPair<int, Qt::SortOrder>> &aSort);
    const QList<QPair<int, Qt::SortOrder>> &Sort() const { return FSort; }
    void SetGrouping(const QList<int> &aColumns);
    const QList<int> &Grouping() const { return FGrouping; }
    void SetGroupFootersVisible(bool aOn);
    bool GroupFootersVisible() const { return FGroupFooters; }
    void SetAllExpanded(bool aOn);
    void SetExpanded(int aRow, bool aOn);
    bool IsExpanded(int aRow) const;

    int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation,
                        int aRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &aIndex) const override;
    bool setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole = Qt::EditRole) override;

    TRowKind RowKind(int aRow) const;
    // The dataset row of a data row, -1 for group rows.
    int SourceRow(int aRow) const;
    // The row showing that dataset row (its group's header when collapsed), -1 when none.
    int RowOfSource(int aSourceRow) const;
    // The footer summary of a column over all rows, as text ('' without a summary).
    QString FooterText(int aColumn) const;
    double FooterValue(int aColumn) const;
    // Whether the footer summaries are summed already (they are summed on first request).
    bool FooterReady() const { return FFooterValid; }
    // The columns' summary kinds changed: the totals are summed again when next asked.
    void SummariesChanged() { FFooterValid = false; }

    // Every dataset row in display order with its group path (for exports: all groups expanded).
    struct TGroupInfo
    {
        int Parent = -1;
        int Level = 0;
        int Column = -1;
        QString Caption;
        QString Key;            // level and value, to keep a group open across a rebuild
        int Begin = 0, End = 0; // range in the sorted order
        QVector<int> Children;  // sub groups
        QVector<double> Sums;   // per column
        bool Expanded = false;
    };
    const QVector<TGroupInfo> &Groups() const { return FGroups; }
    const QVector<int> &Order() const { return FOrder; }
    QVector<int> TopGroups() const;
    QString SummaryText(const TGroupInfo &aGroup, int aColumn) const;

  private:
    struct TRow
    {
        qint32 Index; // source row for data, group for header and footer
        qint8 Kind;
    };
    void Rebuild();
    void Flatten();
    void FlattenGroup(int aGroup);

    TvqGridModel *FSource;
    QList<QPair<int, Qt::SortOrder>> FSort;
    QList<int> FGrouping;
    bool FGroupFooters = true;
    bool FSorted = false;
    QVector<int> FOrder; // sorted source rows (empty: dataset order)
    QVector<TGroupInfo> FGroups;
    QVector<TRow> FRows;           // only when grouped
    mutable QVector<int> FInverse; // source row -> display row, built on demand
    mutable bool FInverseValid = false;
    mutable QVector<double> FFooter; // per column, built on demand
    mutable bool FFooterValid = false;
};
