/*
 * Turns an open dataset into a table model and lays a second model over it that sorts, groups and
 * totals the rows without reordering the dataset. The lower model reads cells from the dataset's
 * row values by field index, formats them and writes edits back through Edit and Post; its data
 * link turns dataset events into resets, row repaints and current-row signals. The upper model
 * follows the lower one's reset and change signals. Its Rebuild makes the sorted order and the
 * groups, and Flatten lists the visible rows from them, so folding a group needs no new sort.
 * BuildColumns must run once the dataset is open: without columns the lower model reports no rows.
 */
#include "forms/uGridModel.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/FormatFloat.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <numeric>

namespace {

bool IsNumberKind(TvqColumnKind aKind)
{
    return aKind == TvqColumnKind::Float || aKind == TvqColumnKind::Money || aKind == TvqColumnKind::ID;
}

bool IsNumberType(int aType)
{
    return IsNumericFieldType(TFieldType(aType));
}

// A cell as a number for sums. Money arrives as decimal text: it is read here without the locale
// machinery of QString::toDouble, which costs more than the rest of a footer over many rows; the
// value is the same correctly rounded one, and any other text takes the general way.
double NumberOf(const QVariant &aValue)
{
    // A null adds nothing to a sum.
    if (aValue.isNull())
        return 0.0;
    // The stored value is read in place through constData, which is valid only because the type id
    // has just been matched to the cast.
    switch (aValue.typeId()) {
    case QMetaType::Double:
        return *static_cast<const double *>(aValue.constData());
    case QMetaType::Int:
        return *static_cast<const int *>(aValue.constData());
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(aValue.constData());
        char buffer[40];
        const qsizetype n = text.size();
        // An empty text, or one longer than the 40-character buffer, leaves the switch for the
        // general conversion at the end.
        if (n == 0 || n > qsizetype(sizeof buffer))
            break;
        const QChar *p = text.constData();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i].unicode();
            if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-'))
                return aValue.toDouble();
            buffer[i] = char(c);
        }
        double v = 0;
        const auto [end, error] = std::from_chars(buffer, buffer + n, v);
        if (error == std::errc() && end == buffer + n)
            return v;
        break;
    }
    default:
        break;
    }
    return aValue.toDouble();
}

// A number format showing at least aScale decimals: a price kept to four places is not shown
// rounded to two.
QString WithDecimals(const QString &aFormat, int aScale)
{
    if (aScale <= 0 || aFormat.isEmpty())
        return aFormat;
    // For "#,##0.00" and a scale of 4 the point is at 5 and the decimals end at 8, so two are
    // shown and "00" goes in at 8, giving "#,##0.0000". A format without a point, such as "0" with
    // a scale of 2, gets ".00" added.
    const qsizetype point = aFormat.indexOf(QLatin1Char('.'));
    qsizetype end = point < 0 ? aFormat.size() : point + 1;
    while (end < aFormat.size() && (aFormat[end] == QLatin1Char('0') || aFormat[end] == QLatin1Char('#')))
        ++end;
    const qsizetype shown = point < 0 ? 0 : end - point - 1;
    if (shown >= aScale)
        return aFormat;
    QString format = aFormat;
    const QString more(aScale - shown, QLatin1Char('0'));
    format.insert(end, point < 0 ? QLatin1Char('.') + more : more);
    return format;
}

// ColumnForField gives memo fields with these names the SQLMemo kind; the match is case-sensitive.
const QStringList ScriptFields = {QStringLiteral("SQLStr"),        QStringLiteral("ViewScript"),
                                  QStringLiteral("DisplayScript"), QStringLiteral("DiaryScript"),
                                  QStringLiteral("ListScript"),    QStringLiteral("SummaryScript")};

} // namespace

// Works from the field's name, type and size alone and leaves FieldIndex to the caller. Types
// without a case of their own keep the default kind and summary of TvqGridColumn and are 75 wide.
TvqGridColumn ColumnForField(const QString &aFieldName, int aFieldType, int aSize,
                             const QString &aNumberFormat, const QString &aCurrencyFormat)
{
    TvqGridColumn c;
    c.FieldName = aFieldName;
    c.DataType = aFieldType;
    switch (aFieldType) {
    case ftString:
    case ftFixedChar:
        // A size of 24 makes 25, which is not above the limit, so the column is 75 wide; a size of
        // 25 makes 26 and gives 150.
        c.Kind = TvqColumnKind::Text;
        // The data size counts the terminator, as the original's buffer size did.
        c.Width = aSize + 1 > 25 ? 150 : 75;
        break;
    case ftInteger:
    case ftSmallint:
    case ftAutoInc:
        if (aFieldName == QLatin1String("ID")) {
            c.Kind = TvqColumnKind::ID;
            c.Width = 55;
            c.Summary = TvqSummaryKind::Count;
        } else if (aFieldName == QLatin1String("ColourID") || aFieldName == QLatin1String("Color") ||
                   aFieldName == QLatin1String("ColorID")) {
            c.Kind = TvqColumnKind::Colour;
            c.Width = 55;
            // Hidden as a column, but its values still tint the rows: BuildColumns notes its
            // position in ColourColumn and data() reads it for the background.
            c.Hidden = true;
        } else {
            c.Width = 75;
        }
        break;
    case ftFloat:
        c.Kind = TvqColumnKind::Float;
        c.Summary = TvqSummaryKind::Sum;
        c.DisplayFormat = aNumberFormat;
        c.Width = 90;
        break;
    case ftCurrency:
    case ftBCD:
        c.Kind = TvqColumnKind::Money;
        c.Summary = TvqSummaryKind::Sum;
        c.DisplayFormat = aCurrencyFormat;
        c.Width = 90;
        break;
    case ftDateTime:
        c.Kind = TvqColumnKind::DateTime;
        c.Width = 85;
        break;
    case ftDate:
        c.Kind = TvqColumnKind::Date;
        c.Width = 85;
        break;
    case ftMemo:
        c.Kind = ScriptFields.contains(aFieldName) ? TvqColumnKind::SQLMemo : TvqColumnKind::Memo;
        c.Width = 200;
        break;
    case ftBlob:
    case ftBytes:
        c.Kind = TvqColumnKind::Blob;
        c.Width = 75;
        break;
    default:
        c.Width = 75;
        break;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// TvqGridModel

class TvqGridModel::TLink : public TDataLink
{
  public:
    explicit TLink(TvqGridModel *aModel) : FModel(aModel) {}

  protected:
    void ActiveChanged() override { Reset(); }
    // The dataset says "changed" for moves to the first, last or a numbered row too: only a new
    // set of rows resets the model; otherwise the current row is redrawn and followed.
    void DataSetChanged() override
    {
        TDataSet *ds = DataSet();
        if (!ds || !ds->Active() || Signature(*ds) != FSignature) {
            Reset();
            return;
        }
        RecordChanged(nullptr);
        DataSetScrolled(0);
    }
    void LayoutChanged() override { Reset(); }
    void DataSetScrolled(int) override
    {
        TDataSet *ds = DataSet();
        // RecNo counts from 1 and model rows from 0; -1 says there is no current row.
        emit FModel->CurrentRowMoved(ds && ds->Active() ? ds->RecNo() - 1 : -1);
    }
    void RecordChanged(TField *) override
    {
        TDataSet *ds = DataSet();
        // With no current record or no columns there is no valid pair of indexes to announce.
        if (!ds || !ds->Active() || ds->RecNo() < 1 || FModel->FColumns.isEmpty())
            return;
        // The whole row is announced whichever field changed, as the field passed in is not looked
        // at.
        const int row = ds->RecNo() - 1;
        emit FModel->dataChanged(FModel->index(row, 0), FModel->index(row, int(FModel->FColumns.size()) - 1));
    }

  private:
    // Row count, bookmark generation, filter switch and filter text together tell one set of rows
    // from another. The filter text goes in last because a later arg call would fill any "%1"
    // found in text inserted before it.
    static QString Signature(const TDataSet &aDataSet)
    {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(aDataSet.RecordCount())
            .arg(aDataSet.GetBookmark().Generation)
            .arg(int(aDataSet.Filtered()))
            .arg(aDataSet.Filter());
    }
    void Reset()
    {
        TDataSet *ds = DataSet();
        // The signature is taken before the model resets, so the next DataSetChanged compares with
        // the rows this reset was made for.
        FSignature = ds && ds->Active() ? Signature(*ds) : QString();
        FModel->DataSetReset();
    }

    // Not owned: the model holds the link, so the link does not outlive it.
    TvqGridModel *FModel;
    QString FSignature;
};

TvqGridModel::TvqGridModel(QObject *aParent)
    : QAbstractTableModel(aParent), FLink(std::make_unique<TLink>(this))
{
    FLink->SetDataSource(&FSource);
}

TvqGridModel::~TvqGridModel()
{
    // Detached in the destructor's body, while the source, the link and the columns still exist;
    // members are destroyed only after it.
    FLink->SetDataSource(nullptr);
}

void TvqGridModel::SetDataSet(TDataSet *aDataSet)
{
    beginResetModel();
    FSource.SetDataSet(aDataSet);
    // The old columns hold field indexes of the former dataset. With none, rowCount gives 0 until
    // BuildColumns is called for the new one.
    FColumns.clear();
    endResetModel();
}

TDataSet *TvqGridModel::DataSet() const
{
    return FSource.DataSet();
}

void TvqGridModel::DataSetReset()
{
    beginResetModel();
    TDataSet *ds = DataSet();
    // Columns that no longer match the fields are dropped; the grid builds new ones after open.
    if (!ds || !ds->Active() || ds->FieldCount() < int(FColumns.size()))
        FColumns.clear();
    endResetModel();
    // Views drop their current index on a model reset, so the dataset's row is announced again,
    // and only after the reset has ended.
    if (ds && ds->Active())
        emit CurrentRowMoved(ds->RecNo() - 1);
}

// Makes one column per field in field order, with the two formats as a base. On a closed dataset
// it leaves no columns, and therefore no rows.
void TvqGridModel::BuildColumns(const QString &aNumberFormat, const QString &aCurrencyFormat)
{
    beginResetModel();
    FColumns.clear();
    ColourColumn = -1;
    if (TDataSet *ds = DataSet(); ds && ds->Active()) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const TField *f = ds->Fields().Fields(i);
            TvqGridColumn c =
                ColumnForField(f->FieldName(), f->DataType(), f->Size(), aNumberFormat, aCurrencyFormat);
            // Value, NumberValue and the footer totals find the cell in a row's values by this
            // index, not by name.
            c.FieldIndex = i;
            // A decimal's scale is its own; a floating column's is none.
            if (c.Kind == TvqColumnKind::Money && f->Scale() <= 10)
                c.DisplayFormat = WithDecimals(c.DisplayFormat, f->Scale());
            if (c.Kind == TvqColumnKind::Colour)
                ColourColumn = i; // the last such column wins
            FColumns.append(c);
        }
    }
    endResetModel();
}

int TvqGridModel::ColumnByField(const QString &aFieldName) const
{
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].FieldName.compare(aFieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TvqGridModel::rowCount(const QModelIndex &aParent) const
{
    if (aParent.isValid() || FColumns.isEmpty())
        return 0;
    const TDataSet *ds = DataSet();
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

int TvqGridModel::columnCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : int(FColumns.size());
}

// The column is checked here, but the row goes to RowValues as given, so callers keep it below
// rowCount. A field index beyond the row's values yields an empty value.
QVariant TvqGridModel::Value(int aRow, int aColumn) const
{
    const TDataSet *ds = DataSet();
    if (!ds || aColumn < 0 || aColumn >= FColumns.size())
        return QVariant();
    const QVector<QVariant> &row = ds->RowValues(aRow);
    const int f = FColumns[aColumn].FieldIndex;
    return f >= 0 && f < row.size() ? row[f] : QVariant();
}

// Does the same lookup as Value, but hands the cell to NumberOf by reference and so spares a
// QVariant copy per cell when groups are summed.
double TvqGridModel::NumberValue(int aRow, int aColumn) const
{
    const TDataSet *ds = DataSet();
    if (!ds || aColumn < 0 || aColumn >= FColumns.size())
        return 0.0;
    const QVector<QVariant> &row = ds->RowValues(aRow);
    const int f = FColumns[aColumn].FieldIndex;
    return f >= 0 && f < row.size() ? NumberOf(row[f]) : 0.0;
}

QString TvqGridModel::FormatValue(const QVariant &aValue, int aColumn) const
{
    if (aValue.isNull() || aColumn < 0 || aColumn >= FColumns.size())
        return QString();
    const TvqGridColumn &c = FColumns[aColumn];
    switch (c.Kind) {
    case TvqColumnKind::Float:
    case TvqColumnKind::Money:
        // Without a display format a number is shown with two decimals: 3.14159 becomes "3.14".
        return c.DisplayFormat.isEmpty() ? QString::number(aValue.toDouble(), 'f', 2)
                                         : FormatFloat(c.DisplayFormat, aValue.toDouble());
    case TvqColumnKind::Date:
        return aValue.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TvqColumnKind::DateTime: {
        const QDateTime dt = aValue.toDateTime();
        // A time of exactly midnight counts as no time and only the date is shown; 14:30 is shown
        // after the date.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    }
    case TvqColumnKind::Blob:
        return QStringLiteral("(binary)");
    default:
        break;
    }
    // Boolean fields have no column kind of their own, so they are told by the field type.
    if (c.DataType == ftBoolean)
        return aValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    QString text = aValue.toString();
    // Only the shown text is cut; Value still returns the cell whole.
    if (text.size() > MaxCellTextLength)
        text.truncate(MaxCellTextLength);
    return text;
}

QString TvqGridModel::DisplayText(int aRow, int aColumn) const
{
    return FormatValue(Value(aRow, aColumn), aColumn);
}

QVariant TvqGridModel::data(const QModelIndex &aIndex, int aRole) const
{
    if (!aIndex.isValid())
        return QVariant();
    const int col = aIndex.column();
    const TvqGridColumn &c = FColumns[col];
    switch (aRole) {
    case Qt::DisplayRole: {
        QString text = DisplayText(aIndex.row(), col);
        // One line per cell; the whole text is in the value.
        if (c.Kind == TvqColumnKind::Memo || c.Kind == TvqColumnKind::SQLMemo ||
            c.Kind == TvqColumnKind::Text)
            text.replace(u'\r', u' ').replace(u'\n', u' ');
        return text;
    }
    // The editor gets the raw value, neither formatted nor cut to the cell's text limit.
    case Qt::EditRole:
        return Value(aIndex.row(), col);
    case Qt::TextAlignmentRole:
        // The type is tested besides the kind because integer columns not named "ID" have no
        // number kind, yet are aligned right too.
        if (IsNumberKind(c.Kind) || IsNumberType(c.DataType))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        // A positive colour number in the row's colour column wins over the column's own look.
        // Null, zero and negative numbers, or colouring switched off, fall back to that look.
        if (ColouringOn && ColourColumn >= 0) {
            const int colour = Value(aIndex.row(), ColourColumn).toInt();
            if (colour > 0)
                return TvqFrameworkFunctions::FrameworkColor(colour);
        }
        return c.Look.Background.isValid() ? QVariant(c.Look.Background) : QVariant();
    }
    case Qt::ForegroundRole:
        return c.Look.Text.isValid() ? QVariant(c.Look.Text) : QVariant();
    case Qt::FontRole:
        return c.Look.HasFont ? QVariant(c.Look.Font) : QVariant();
    case Qt::ToolTipRole:
        if (c.Kind == TvqColumnKind::Memo || c.Kind == TvqColumnKind::SQLMemo) {
            QString text = Value(aIndex.row(), col).toString();
            // A long memo shows its first 2000 characters in the tooltip, followed by " ...".
            return text.size() > 2000 ? text.left(2000) + QStringLiteral(" ...") : text;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TvqGridModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const
{
    if (aOrientation == Qt::Horizontal && aSection >= 0 && aSection < FColumns.size()) {
        if (aRole == Qt::DisplayRole)
            return FColumns[aSection].FieldName;
    }
    return QVariant();
}

Qt::ItemFlags TvqGridModel::flags(const QModelIndex &aIndex) const
{
    if (!aIndex.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (Editable && aIndex.column() < FColumns.size()) {
        const TDataSet *ds = DataSet();
        const TField *field = ds ? ds->FindField(FColumns[aIndex.column()].FieldName) : nullptr;
        // Only stored data fields can be edited; calculated or lookup fields and read-only ones
        // cannot, even in an editable grid.
        if (field && !field->ReadOnly() && field->FieldKind() == fkData)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

// Each accepted cell is posted at once as an edit of its row. The result is false, after a
// message, when the dataset raises an error.
bool TvqGridModel::setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole)
{
    if (!Editable || aRole != Qt::EditRole || !(flags(aIndex) & Qt::ItemIsEditable))
        return false;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    TField *field = ds->FindField(FColumns[aIndex.column()].FieldName);
    try {
        // Edit and SetValue work on the dataset's current record, so it must first stand on the
        // edited row; model row 4 is record 5.
        if (ds->RecNo() != aIndex.row() + 1)
            ds->SetRecNo(aIndex.row() + 1);
        // A dataset already being edited or inserted into stays in that state, and the value joins
        // the pending record.
        if (ds->State() == dsBrowse)
            ds->Edit();
        field->SetValue(aValue);
        ds->Post();
    } catch (const std::exception &e) {
        // A failed Post leaves the dataset in its edit state; Cancel gives up the change so that
        // the next edit starts from browsing.
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            ds->Cancel();
        ShowTimedMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TvqGridViewModel

TvqGridViewModel::TvqGridViewModel(TvqGridModel *aSource, QObject *aParent)
    : QAbstractTableModel(aParent), FSource(aSource)
{
    // This model's reset opens together with the source's and closes only after Rebuild, because
    // the order and the groups hold source row numbers that the reset makes stale.
    connect(aSource, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(aSource, &QAbstractItemModel::modelReset, this, [this] {
        // Sort and group columns that no longer exist are dropped.
        const int n = FSource->columnCount();
        FSort.removeIf([n](const QPair<int, Qt::SortOrder> &s) { return s.first >= n; });
        FGrouping.removeIf([n](int c) { return c >= n; });
        // New rows or columns: new totals. A new sort or grouping keeps them (they add up the
        // dataset's rows in its own order).
        FFooterValid = false;
        Rebuild();
        endResetModel();
    });
    connect(aSource, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &aFrom, const QModelIndex &aTo) {
                FFooterValid = false;
                // Unsorted and ungrouped, rows match the source one to one and the same range is
                // passed on. Otherwise the changed row may stand anywhere, so the whole table is
                // repainted. The order is not remade here: a changed sort value moves its row at
                // the next Rebuild.
                if (FGrouping.isEmpty() && !FSorted) {
                    emit dataChanged(index(aFrom.row(), aFrom.column()), index(aTo.row(), aTo.column()));
                } else if (rowCount() > 0) {
                    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                }
            });
    Rebuild();
}

// The first pair is the main sort key and later ones break ties. A pair naming a grouping column
// sets only the direction of that group level.
void TvqGridViewModel::SetSort(const QList<QPair<int, Qt::SortOrder>> &aSort)
{
    beginResetModel();
    FSort = aSort;
    Rebuild();
    endResetModel();
}

// Columns run from the outermost group level to the innermost.
void TvqGridViewModel::SetGrouping(const QList<int> &aColumns)
{
    beginResetModel();
    FGrouping = aColumns;
    Rebuild();
    endResetModel();
}

void TvqGridViewModel::SetGroupFootersVisible(bool aOn)
{
    if (aOn == FGroupFooters)
        return;
    beginResetModel();
    FGroupFooters = aOn;
    // Footers change only which rows are listed, so the order, groups and sums are kept.
    Flatten();
    endResetModel();
}

void TvqGridViewModel::SetAllExpanded(bool aOn)
{
    beginResetModel();
    for (TGroupInfo &g : FGroups)
        g.Expanded = aOn;
    Flatten();
    endResetModel();
}

void TvqGridViewModel::SetExpanded(int aRow, bool aOn)
{
    // RowKind calls a row out of range a data row, so this test also guards the lookup in FRows
    // below.
    if (RowKind(aRow) != rkGroupHeader)
        return;
    TGroupInfo &g = FGroups[FRows[aRow].Index];
    if (g.Expanded == aOn)
        return;
    beginResetModel();
    g.Expanded = aOn;
    // Rows above the header keep their numbers and those below it shift, hence a reset rather than
    // a repaint.
    Flatten();
    endResetModel();
}

bool TvqGridViewModel::IsExpanded(int aRow) const
{
    return RowKind(aRow) == rkGroupHeader && FGroups[FRows[aRow].Index].Expanded;
}

// Remakes the order, the groups with their sums and the visible rows. Callers wrap it in a model
// reset, except the constructor. With neither sort nor grouping FOrder stays empty and rows map
// straight to the source.
void TvqGridViewModel::Rebuild()
{
    // A new sort or new rows keep the groups the user had open.
    QSet<QString> open;
    for (const TGroupInfo &g : std::as_const(FGroups))
        if (g.Expanded)
            open.insert(g.Key);
    FOrder.clear();
    FGroups.clear();
    FRows.clear();
    FInverseValid = false;
    const int n = FSource->rowCount();
    const int columns = FSource->columnCount();
    // Grouping columns go before the sort columns so that rows of one group come to lie together.
    // Grouping by 2 with a sort of 5 descending, then 2 descending, gives the keys 2 descending, 5
    // descending.
    QList<QPair<int, Qt::SortOrder>> keys;
    for (int g : std::as_const(FGrouping)) {
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const auto &s : std::as_const(FSort))
            if (s.first == g)
                order = s.second;
        keys.append({g, order});
    }
    for (const auto &s : std::as_const(FSort))
        if (!FGrouping.contains(s.first))
            keys.append(s);
    FSorted = !keys.isEmpty();
    if (n == 0 || columns == 0)
        return;
    if (FSorted) {
        // FOrder[i] is the source row shown at sorted position i; it starts as 0, 1, 2 and so on.
        FOrder.resize(n);
        std::iota(FOrder.begin(), FOrder.end(), 0);
        // Keys read once per row: numbers as doubles, everything else as text. The texts lie side by
        // side in one string: a string each would cost more than a fetched row itself.
        struct TKey
        {
            bool Numeric;
            bool Descending;
            QVector<double> Numbers;
            QString Texts;
            QVector<qsizetype> TextEnds;
            QVector<bool> Nulls;
            QStringView Text(int aRow) const
            {
                // A text runs from the end of the row before to its own end. For "ab", "" and
                // "cde" the ends are 2, 2 and 5, so row 2 starts at 2 and is 3 long.
                const qsizetype begin = aRow > 0 ? TextEnds[aRow - 1] : 0;
                return QStringView(Texts).sliced(begin, TextEnds[aRow] - begin);
            }
        };
        QVector<TKey> sortKeys;
        for (const auto &k : std::as_const(keys)) {
            TKey key;
            const TvqGridColumn &c = FSource->Columns()[k.first];
            key.Numeric = IsNumberType(c.DataType) || c.DataType == ftDate || c.DataType == ftDateTime ||
                          c.DataType == ftTime || c.DataType == ftBoolean;
            key.Descending = k.second == Qt::DescendingOrder;
            key.Nulls.resize(n);
            if (key.Numeric)
                key.Numbers.resize(n);
            else
                key.TextEnds.resize(n);
            for (int r = 0; r < n; ++r) {
                const QVariant v = FSource->Value(r, k.first);
                key.Nulls[r] = v.isNull();
                if (!key.Numeric) {
                    // A null adds no text, but its end must still be stored, since the next row's
                    // text starts there.
                    key.Texts += v.toString();
                    key.TextEnds[r] = key.Texts.size();
                    continue;
                }
                // Dates become day numbers, and date-times and times milliseconds, so one
                // comparison of doubles serves these types too.
                if (c.DataType == ftDate)
                    key.Numbers[r] = double(v.toDate().toJulianDay());
                else if (c.DataType == ftDateTime)
                    key.Numbers[r] = double(v.toDateTime().toMSecsSinceEpoch());
                else if (c.DataType == ftTime)
                    key.Numbers[r] = double(v.toTime().msecsSinceStartOfDay());
                else
                    key.Numbers[r] = v.toDouble();
            }
            sortKeys.append(std::move(key));
        }
        // The stable sort leaves rows with equal keys in the dataset's order. Descending keys turn
        // the comparison round, not the finished list, so this holds for them as well.
        std::stable_sort(FOrder.begin(), FOrder.end(), [&sortKeys](int a, int b) {
            for (const TKey &k : sortKeys) {
                int cmp;
                // For a null and a value this gives -1, which puts the null first; a descending
                // key turns that round and puts nulls last. Two nulls give 0 and leave the choice
                // to the next key.
                if (k.Nulls[a] || k.Nulls[b])
                    cmp = int(k.Nulls[b]) - int(k.Nulls[a]); // nulls first
                else if (k.Numeric)
                    cmp = k.Numbers[a] < k.Numbers[b] ? -1 : (k.Numbers[b] < k.Numbers[a] ? 1 : 0);
                else
                    cmp = k.Text(a).compare(k.Text(b), Qt::CaseInsensitive);
                if (cmp != 0)
                    return k.Descending ? cmp > 0 : cmp < 0;
            }
            return false;
        });
    }
    if (FGrouping.isEmpty())
        return;

    // Groups are runs of equal group values in the sorted order.
    QList<int> summaryColumns;
    for (int c = 0; c < columns; ++c)
        if (FSource->Columns()[c].Summary != TvqSummaryKind::None)
            summaryColumns.append(c);
    // For each level, the id of the group now being filled, -1 for none yet, and the value that
    // group stands for.
    QVector<int> openAt(FGrouping.size(), -1);
    QVector<QVariant> current(FGrouping.size());
    for (int i = 0; i < n; ++i) {
        const int r = FOrder[i];
        int level = 0;
        // Finds the outermost level whose value changes; that level and the deeper ones start new
        // groups. With country and city, going from (A, Y) to (B, Y) starts both, although the
        // city is the same.
        for (; level < FGrouping.size(); ++level) {
            const QVariant v = FSource->Value(r, FGrouping[level]);
            if (openAt[level] < 0 || v != current[level])
                break;
        }
        for (int l = level; l < FGrouping.size(); ++l) {
            // End is exclusive: the closed group covers the sorted positions from Begin up to, but
            // not including, i.
            if (openAt[l] >= 0)
                FGroups[openAt[l]].End = i;
            const QVariant v = FSource->Value(r, FGrouping[l]);
            current[l] = v;
            TGroupInfo g;
            g.Level = l;
            g.Column = FGrouping[l];
            // Levels are opened from the outside in, so the entry one level up already belongs to
            // this row.
            g.Parent = l > 0 ? openAt[l - 1] : -1;
            g.Begin = i;
            g.Sums.resize(columns);
            const QString shown = FSource->FormatValue(v, g.Column);
            g.Caption = FSource->Columns()[g.Column].FieldName + QStringLiteral(": ") +
                        (v.isNull() ? QStringLiteral("(none)") : shown);
            // The parent's key comes first, so the same city under two countries has two keys. It
            // is taken before the row count joins the caption, so a group stays open when its
            // number of rows changes.
            g.Key = (g.Parent >= 0 ? FGroups[g.Parent].Key : QString()) + u'\x1f' + g.Caption;
            g.Expanded = open.contains(g.Key);
            FGroups.append(g);
            // Groups refer to each other by position in FGroups, since an append may move the
            // elements and leave pointers dangling.
            const int id = int(FGroups.size()) - 1;
            if (g.Parent >= 0)
                FGroups[g.Parent].Children.append(id);
            openAt[l] = id;
        }
        for (int c : std::as_const(summaryColumns)) {
            const double add =
                FSource->Columns()[c].Summary == TvqSummaryKind::Count ? 1.0 : FSource->NumberValue(r, c);
            // A row's number goes to its innermost group and to each group above it, so outer sums
            // need no second pass. A count adds 1 per row, even where the cell is null.
            for (int g = openAt.last(); g >= 0; g = FGroups[g].Parent)
                FGroups[g].Sums[c] += add;
        }
    }
    // The groups still open after the last row end with the list.
    for (int l = 0; l < FGrouping.size(); ++l)
        if (openAt[l] >= 0)
            FGroups[openAt[l]].End = n;
    // Only now are the ends known: Begin 3 and End 7 add "  (4)" to the caption.
    for (TGroupInfo &g : FGroups)
        g.Caption += QStringLiteral("  (%1)").arg(g.End - g.Begin);
    Flatten();
}

QVector<int> TvqGridViewModel::TopGroups() const
{
    QVector<int> top;
    for (int i = 0; i < FGroups.size(); ++i)
        if (FGroups[i].Parent < 0)
            top.append(i);
    return top;
}

// Lists the visible rows again from the groups as they stand. Ungrouped, FRows stays empty and
// rowCount asks the source instead.
void TvqGridViewModel::Flatten()
{
    FRows.clear();
    FInverseValid = false;
    if (FGrouping.isEmpty())
        return;
    for (int g : TopGroups())
        FlattenGroup(g);
}

// Walks the group depth first: header, then child groups or, at the innermost level, data rows,
// then the footer. Three rows with footers on take five lines when open and one when collapsed, as
// a closed group shows no footer.
void TvqGridViewModel::FlattenGroup(int aGroup)
{
    const TGroupInfo &g = FGroups[aGroup];
    // Index holds a group id in header and footer rows but a source row in data rows, so Kind must
    // be checked before it is used.
    FRows.append({aGroup, rkGroupHeader});
    if (!g.Expanded)
        return;
    if (g.Children.isEmpty()) {
        for (int i = g.Begin; i < g.End; ++i)
            FRows.append({FOrder[i], rkData});
    } else {
        for (int child : g.Children)
            FlattenGroup(child);
    }
    if (FGroupFooters)
        FRows.append({aGroup, rkGroupFooter});
}

int TvqGridViewModel::rowCount(const QModelIndex &aParent) const
{
    if (aParent.isValid())
        return 0;
    if (!FGrouping.isEmpty())
        return int(FRows.size());
    return FSource->rowCount();
}

int TvqGridViewModel::columnCount(const QModelIndex &aParent) const
{
    return aParent.isValid() ? 0 : FSource->columnCount();
}

TvqGridViewModel::TRowKind TvqGridViewModel::RowKind(int aRow) const
{
    if (FGrouping.isEmpty() || aRow < 0 || aRow >= FRows.size())
        return rkData;
    return TRowKind(FRows[aRow].Kind);
}

// Gives -1 for group headers and footers, which stand for no single record, and for rows out of
// range.
int TvqGridViewModel::SourceRow(int aRow) const
{
    if (!FGrouping.isEmpty()) {
        if (aRow < 0 || aRow >= FRows.size() || FRows[aRow].Kind != rkData)
            return -1;
        return FRows[aRow].Index;
    }
    if (aRow < 0 || aRow >= FSource->rowCount())
        return -1;
    return FSorted ? FOrder.value(aRow, -1) : aRow;
}

// The way back from SourceRow, used to find where a dataset row is shown. The table behind it is
// built at the first call that needs it and kept until Rebuild or Flatten marks it stale.
int TvqGridViewModel::RowOfSource(int aSourceRow) const
{
    if (aSourceRow < 0 || aSourceRow >= FSource->rowCount())
        return -1;
    if (FGrouping.isEmpty() && !FSorted)
        return aSourceRow;
    if (!FInverseValid) {
        FInverse.fill(-1, FSource->rowCount());
        if (FGrouping.isEmpty()) {
            // An order of 2, 0, 1 gives the inverse 1, 2, 0: source row 0 is shown at 1, row 1 at
            // 2 and row 2 at 0.
            for (int i = 0; i < FOrder.size(); ++i)
                FInverse[FOrder[i]] = i;
        } else {
            int header = -1;
            QVector<int> headerOfGroup(FGroups.size(), -1);
            for (int i = 0; i < FRows.size(); ++i) {
                if (FRows[i].Kind == rkGroupHeader) {
                    header = i;
                    headerOfGroup[FRows[i].Index] = i;
                    // A collapsed group stands for all its rows.
                    const TGroupInfo &g = FGroups[FRows[i].Index];
                    // Groups inside a collapsed one are not in FRows, but its range covers their
                    // rows too, so these also lead to the visible header.
                    if (!g.Expanded)
                        for (int k = g.Begin; k < g.End; ++k)
                            FInverse[FOrder[k]] = i;
                } else if (FRows[i].Kind == rkData) {
                    FInverse[FRows[i].Index] = i;
                }
            }
            Q_UNUSED(header);
        }
        FInverseValid = true;
    }
    return FInverse.value(aSourceRow, -1);
}

QString TvqGridViewModel::SummaryText(const TGroupInfo &aGroup, int aColumn) const
{
    if (aColumn < 0 || aColumn >= FSource->columnCount())
        return QString();
    const TvqGridColumn &c = FSource->Columns()[aColumn];
    if (c.Summary == TvqSummaryKind::None)
        return QString();
    const double v = aGroup.Sums.value(aColumn);
    if (c.Summary == TvqSummaryKind::Count)
        return QString::number(qint64(v));
    // Sums go through the column's own format and so look like the cells they add up.
    return FSource->FormatValue(v, aColumn);
}

// The totals are worked out at the first call after the source's rows or values changed and then
// kept, so painting the footer does not add up the rows each time. Collapsed groups make no
// difference, as source rows are read.
double TvqGridViewModel::FooterValue(int aColumn) const
{
    if (!FFooterValid) {
        const int columns = FSource->columnCount();
        const int n = FSource->rowCount();
        FFooter.fill(0.0, columns);
        // One pass over the rows for every summed column, each row's values read once.
        QVector<QPair<int, int>> summed; // column, field
        for (int c = 0; c < columns; ++c) {
            const TvqGridColumn &col = FSource->Columns()[c];
            if (col.Summary == TvqSummaryKind::Count)
                FFooter[c] = n;
            else if (col.Summary == TvqSummaryKind::Sum)
                summed.append({c, col.FieldIndex});
        }
        if (const TDataSet *ds = FSource->DataSet(); ds && !summed.isEmpty()) {
            for (int r = 0; r < n; ++r) {
                const QVector<QVariant> &row = ds->RowValues(r);
                for (const auto &[c, f] : std::as_const(summed))
                    if (f >= 0 && f < row.size())
                        FFooter[c] += NumberOf(row[f]);
            }
        }
        FFooterValid = true;
    }
    return FFooter.value(aColumn);
}

QString TvqGridViewModel::FooterText(int aColumn) const
{
    if (aColumn < 0 || aColumn >= FSource->columnCount())
        return QString();
    const TvqGridColumn &c = FSource->Columns()[aColumn];
    if (c.Summary == TvqSummaryKind::None)
        return QString();
    const double v = FooterValue(aColumn);
    if (c.Summary == TvqSummaryKind::Count)
        return QString::number(qint64(v));
    return FSource->FormatValue(v, aColumn);
}

QVariant TvqGridViewModel::data(const QModelIndex &aIndex, int aRole) const
{
    if (!aIndex.isValid())
        return QVariant();
    const int row = aIndex.row();
    const TRowKind kind = RowKind(row);
    if (aRole == RowKindRole)
        return int(kind);
    if (kind == rkData) {
        const int source = SourceRow(row);
        if (aRole == SourceRowRole)
            return source;
        return FSource->data(FSource->index(source, aIndex.column()), aRole);
    }
    // A row that is not a data row is known to lie within FRows, because RowKind reports anything
    // else as data.
    const TGroupInfo &g = FGroups[FRows[row].Index];
    switch (aRole) {
    case GroupCaptionRole:
        return g.Caption;
    case GroupLevelRole:
        return g.Level;
    case SourceRowRole:
        return -1;
    case Qt::DisplayRole:
        // Headers and footers both show the group's totals in their summary columns; the caption
        // comes through its own role.
        return SummaryText(g, aIndex.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TvqGridViewModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const
{
    if (aOrientation == Qt::Horizontal)
        return FSource->headerData(aSection, aOrientation, aRole);
    return QVariant();
}

Qt::ItemFlags TvqGridViewModel::flags(const QModelIndex &aIndex) const
{
    if (!aIndex.isValid())
        return Qt::NoItemFlags;
    const int source = SourceRow(aIndex.row());
    // Group rows have source -1 and so cannot be edited, whatever the source allows.
    if (source >= 0 && FSource->Editable)
        return FSource->flags(FSource->index(source, aIndex.column()));
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool TvqGridViewModel::setData(const QModelIndex &aIndex, const QVariant &aValue, int aRole)
{
    // Translates the shown row to its source row and lets the source write it; group headers and
    // footers are refused. The repaint comes back through the source's own signals.
    const int source = aIndex.isValid() ? SourceRow(aIndex.row()) : -1;
    if (source < 0)
        return false;
    return FSource->setData(FSource->index(source, aIndex.column()), aValue, aRole);
}
