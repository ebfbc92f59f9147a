/*
 * Turns the rows of a query into a pivot table, shown as a grid or a chart, with drag-and-drop
 * lists to arrange it, saved layouts and export to Excel or HTML. Setting the SQL clears the view
 * and opens the query; its AfterOpen then loads the stored layout, fills the lists and rebuilds.
 * TvqPivot reduces the rows to accumulators per combination of values, totals included, and
 * TvqSliceModel maps them to grid cells. The panel's FLayout is the shared state: changes of
 * fields or measures go through SetLayout, while chart and stack type redraw just the chart.
 */
#include "views/uCubes.h"

#include "views/uCharts.h"

#include "controls/uBaseSyntaxEdit.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "forms/uForms.h"
#include "forms/uGridForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "platform/ui/Chart.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QHorizontalPercentBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QPercentBarSeries>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace {

// These four tables are indexed by the enum values, and FromXml casts a found position back to the
// enum, so their order must follow the enums. AggregateNames, ChartTypeNames and StackTypeNames
// are also the words written into stored layouts: changing one makes older layouts read
// differently or fail to load.
const char *const AggregateNames[] = {"sum", "count", "average", "min", "max"};
const char *const AggregateCaptions[] = {"Sum", "Count", "Average", "Min", "Max"};
const char *const ChartTypeNames[] = {"area", "bar", "line", "pie", "horizbar"};
const char *const StackTypeNames[] = {"side", "top", "percent"};

// The position of aName in the table, matched with regard to case, or -1 when it is not there.
// Callers must test for -1 before casting the result to an enum.
template <size_t N> int IndexOfName(const char *const (&aNames)[N], const QString &aName)
{
    for (size_t i = 0; i < N; ++i)
        if (aName == QLatin1String(aNames[i]))
            return int(i);
    return -1;
}

// Fields of these types also get year, quarter and month dimensions; a field that holds just a
// time does not.
bool IsDateType(TFieldType aType)
{
    return aType == ftDate || aType == ftDateTime;
}

// Orders values of one dimension: numbers and dates by value, texts without regard to case.
bool SortsBefore(const QVariant &a, const QVariant &b)
{
    // Integers and doubles count as one kind, so a whole number and a fraction still compare by
    // value: 9 comes before 10.5, where their texts would sort the other way.
    const auto numeric = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
        }
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() < b.toDouble();
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate();
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    // Reached for texts and for two values of different kinds, which have no common order but
    // their text. An empty text sorts first.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
}

// Whole numbers and counts are written without decimals, others with two: 1234 gives "1234" and
// 2.5 gives "2.50". The C locale keeps the text the same on each machine, with a point as the
// decimal sign.
QString NumberText(double aValue, bool aCount)
{
    if (aCount || std::floor(aValue) == aValue)
        return QLocale::c().toString(aValue, 'f', 0);
    return QLocale::c().toString(aValue, 'f', 2);
}

} // namespace

// The text shown in the measure list and the grid header, such as "Sum of Amount". It is for
// display; the field name is kept apart from it wherever it must be read back.
QString TvqCubeMeasure::Caption() const
{
    return QString::fromLatin1(AggregateCaptions[Aggregate]) + QStringLiteral(" of ") + Field;
}

// ---------------------------------------------------------------------------------------------
// Layout text

QString TvqCubeLayout::ToXml() const
{
    // Writes the form that FromXml reads: chart and stack type as attributes of the root, then the
    // Rows, Columns and Measures elements. The order of fields inside a zone is kept, since it
    // decides how the groups nest.
    QString text;
    QXmlStreamWriter w(&text);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("CubeLayout"));
    w.writeAttribute(QStringLiteral("chart"), QString::fromLatin1(ChartTypeNames[ChartType]));
    w.writeAttribute(QStringLiteral("stack"), QString::fromLatin1(StackTypeNames[StackType]));
    const auto zone = [&w](const QString &aName, const QStringList &aFields) {
        w.writeStartElement(aName);
        for (const QString &f : aFields) {
            w.writeStartElement(QStringLiteral("Field"));
            w.writeAttribute(QStringLiteral("name"), f);
            w.writeEndElement();
        }
        w.writeEndElement();
    };
    zone(QStringLiteral("Rows"), Rows);
    zone(QStringLiteral("Columns"), Columns);
    w.writeStartElement(QStringLiteral("Measures"));
    for (const TvqCubeMeasure &m : Measures) {
        w.writeStartElement(QStringLiteral("Measure"));
        w.writeAttribute(QStringLiteral("name"), m.Field);
        w.writeAttribute(QStringLiteral("aggregate"), QString::fromLatin1(AggregateNames[m.Aggregate]));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}

// Reads a layout written by ToXml. The result is empty when the text is not well-formed XML, when
// the root is not CubeLayout or when a measure names an unknown aggregate; elements with other
// names are passed over. Nothing of a half-read layout reaches the caller.
std::optional<TvqCubeLayout> TvqCubeLayout::FromXml(const QString &aText)
{
    QXmlStreamReader r(aText);
    TvqCubeLayout layout;
    // Points at the list of the zone opened last, inside the local layout. End tags are not looked
    // at, so a Field belongs to the latest Rows or Columns element until another zone begins.
    QStringList *zone = nullptr;
    bool inMeasures = false;
    bool root = false;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QString name = r.name().toString();
        const auto attr = [&r](const char *aName) {
            return r.attributes().value(QLatin1String(aName)).toString();
        };
        if (!root) {
            if (name != QLatin1String("CubeLayout"))
                return std::nullopt;
            root = true;
            // An unknown or absent chart type gives -1, which qMax lifts to 0 to keep the cast in
            // range; the next test then replaces it with the horizontal bar.
            layout.ChartType = TvqCubeChartType(qMax(0, IndexOfName(ChartTypeNames, attr("chart"))));
            if (IndexOfName(ChartTypeNames, attr("chart")) < 0)
                layout.ChartType = cctHorizBar;
            // An unknown stack type falls back to position 0, "side".
            layout.StackType = TvqCubeStackType(qMax(0, IndexOfName(StackTypeNames, attr("stack"))));
        } else if (name == QLatin1String("Rows")) {
            zone = &layout.Rows;
            inMeasures = false;
        } else if (name == QLatin1String("Columns")) {
            zone = &layout.Columns;
            inMeasures = false;
        } else if (name == QLatin1String("Measures")) {
            // With no zone set, a Field inside Measures is ignored instead of landing in the zone
            // before it.
            zone = nullptr;
            inMeasures = true;
        } else if (name == QLatin1String("Field") && zone) {
            *zone << attr("name");
        } else if (name == QLatin1String("Measure") && inMeasures) {
            // There is no fallback for an aggregate: a wrong guess would show wrong figures under
            // a plausible heading, so the whole layout is refused.
            const int aggregate = IndexOfName(AggregateNames, attr("aggregate"));
            if (aggregate < 0)
                return std::nullopt;
            layout.Measures << TvqCubeMeasure{attr("name"), TvqCubeAggregate(aggregate)};
        }
    }
    // A text that breaks off midway also counts as an error here, even though the zones before the
    // break were read.
    if (r.hasError() || !root)
        return std::nullopt;
    return layout;
}

// ---------------------------------------------------------------------------------------------
// TvqPivot

bool TvqSliceLine::Total() const
{
    // Level is the number of leading dimensions that hold a value, Depth the number there are.
    // With two dimensions, level 2 is a leaf, level 1 the total of a group and level 0 the grand
    // total. With no dimensions at all, the one line has level 0 and depth 0 and is not a total.
    return Level < Depth;
}

// The first value sets both Min and Max, so a column of negative numbers does not get a maximum of
// 0. While Count is 0, Min and Max hold nothing of use.
void TvqPivot::TAcc::Add(double aValue)
{
    if (Count == 0) {
        Min = Max = aValue;
    } else {
        Min = qMin(Min, aValue);
        Max = qMax(Max, aValue);
    }
    Sum += aValue;
    ++Count;
}

// Adds another accumulator as if its values had been added one by one. An empty one is skipped,
// because its Min and Max would otherwise enter the comparison as if they were data. Since sums
// and counts are merged and not averages, the average of a total stays right: 10 and 20 in one
// cell and 60 in another give 90 / 3 = 30, not the 37.5 of averaging 15 and 60.
void TvqPivot::TAcc::Merge(const TAcc &aOther)
{
    if (aOther.Count == 0)
        return;
    if (Count == 0) {
        *this = aOther;
        return;
    }
    Sum += aOther.Sum;
    Min = qMin(Min, aOther.Min);
    Max = qMax(Max, aOther.Max);
    Count += aOther.Count;
}

// The names offered as dimensions: each field, and after a date field its three parts as well. A
// part exists just as a name, the field's name with a suffix, which Build takes apart again.
QStringList TvqPivot::Dimensions(const TDataSet &aDataSet)
{
    QStringList names;
    for (int i = 0; i < aDataSet.FieldCount(); ++i) {
        const TField *f = aDataSet.Fields().Fields(i);
        names << f->FieldName();
        if (IsDateType(f->DataType()))
            names << f->FieldName() + YearSuffix() << f->FieldName() + QuarterSuffix()
                  << f->FieldName() + MonthSuffix();
    }
    return names;
}

// Gives a value a small number, its position in Texts and SortKeys, and adds it when its text is
// new. Two values with the same text share one ID and so fall into one group, with the sort key of
// the first one seen. IDs follow the order in which values appear in the data, so sorting has to
// go through SortKeys.
int TvqPivot::ValueID(TDimension &aDimension, const QVariant &aValue)
{
    QString text;
    QVariant sortKey;
    if (aDimension.Split == 0) {
        // As the local clock reads (a server's date-time carries its UTC offset, which the text would show).
        text = aValue.isNull() ? QString()
               : aValue.typeId() == QMetaType::QDateTime
                   ? QVariant(aValue.toDateTime().toLocalTime()).toString()
                   : aValue.toString();
        sortKey = aValue;
    } else {
        const QDate date =
            aValue.typeId() == QMetaType::QDateTime ? aValue.toDateTime().date() : aValue.toDate();
        // Empty and unreadable dates form one group without a caption. The key -1 puts it before
        // quarter 1 and month 1.
        if (!date.isValid()) {
            text = QString();
            sortKey = -1;
        } else if (aDimension.Split == 1) {
            text = QString::number(date.year());
            sortKey = date.year();
        } else if (aDimension.Split == 2) {
            // January to March give 1, April to June 2: for May, (5 - 1) / 3 + 1 = 2. The year is
            // not part of the value, so the second quarters of different years fall together
            // unless the year is a dimension too.
            const int quarter = (date.month() - 1) / 3 + 1;
            text = QStringLiteral("Q") + QString::number(quarter);
            sortKey = quarter;
        } else {
            // The name is what is shown, the month's number is the sort key, so Feb follows Jan
            // instead of Dec. As with quarters, the same month of different years is one value.
            text = QLocale::c().monthName(date.month(), QLocale::ShortFormat);
            sortKey = date.month();
        }
    }
    auto it = aDimension.IDs.constFind(text);
    if (it != aDimension.IDs.constEnd())
        return it.value();
    const int id = int(aDimension.Texts.size());
    aDimension.IDs.insert(text, id);
    aDimension.Texts << text;
    aDimension.SortKeys << sortKey;
    return id;
}

// Computes the whole pivot afresh: resolves the layout's names, gathers the rows into leaf cells,
// adds each leaf to its totals and lays out the lines. aLayout must not refer to FLayout, which is
// emptied before the zones of aLayout are read. A closed dataset leaves the dimensions and
// measures set but no lines and no cells.
void TvqPivot::Build(const TDataSet &aDataSet, const TvqCubeLayout &aLayout)
{
    FDims.clear();
    FCells.clear();
    FRows.clear();
    FColumns.clear();
    FMeasureFields.clear();
    // FLayout keeps just the names the dataset can serve, so its Rows followed by its Columns
    // match FDims one to one, and its Measures match FMeasureFields. Names that are left out
    // remain in the caller's layout and work again once a query returns them.
    FLayout = TvqCubeLayout();
    FLayout.ChartType = aLayout.ChartType;
    FLayout.StackType = aLayout.StackType;

    // Finds the field behind a dimension name. A field with exactly that name wins, so a real
    // column whose name ends in one of the suffixes is not split. Otherwise the suffix is cut off
    // and the rest must be a date field.
    const auto resolve = [&aDataSet](const QString &aName, TDimension &aDim) {
        if (const TField *f = aDataSet.FindField(aName)) {
            aDim.Field = f->Index();
            return true;
        }
        const std::pair<QString, int> splits[] = {
            {YearSuffix(), 1}, {QuarterSuffix(), 2}, {MonthSuffix(), 3}};
        for (const auto &[suffix, split] : splits)
            if (aName.endsWith(suffix))
                if (const TField *f = aDataSet.FindField(aName.chopped(suffix.size())))
                    if (IsDateType(f->DataType())) {
                        aDim.Field = f->Index();
                        aDim.Split = split;
                        return true;
                    }
        return false;
    };
    // Rows before columns: the rest of the class relies on the row dimensions filling the first
    // places of FDims and of each cell key.
    for (const QStringList *zone : {&aLayout.Rows, &aLayout.Columns}) {
        for (const QString &name : *zone) {
            TDimension dim;
            if (!resolve(name, dim))
                continue;
            FDims << dim;
            (zone == &aLayout.Rows ? FLayout.Rows : FLayout.Columns) << name;
        }
    }
    for (const TvqCubeMeasure &m : aLayout.Measures)
        if (const TField *f = aDataSet.FindField(m.Field)) {
            FLayout.Measures << m;
            FMeasureFields << f->Index();
        }
    FMeasures = int(FMeasureFields.size());
    if (!aDataSet.Active())
        return;

    // One pass over the rows into the leaf cells.
    const int nr = RowDimensions();
    const int nd = int(FDims.size());
    // Keyed by one ID per dimension, rows first. Finding the leaves first keeps the work on totals
    // down to one step per distinct combination instead of one per record.
    QHash<QVector<int>, QVector<TAcc>> leaves;
    QVector<int> key(nd);
    const int rows = aDataSet.RecordCount();
    for (int i = 0; i < rows; ++i) {
        const QVector<QVariant> &values = aDataSet.RowValues(i);
        for (int d = 0; d < nd; ++d)
            key[d] = ValueID(FDims[d], values.value(FDims[d].Field));
        QVector<TAcc> &accs = leaves[key];
        if (accs.isEmpty())
            accs.resize(FMeasures);
        for (int m = 0; m < FMeasures; ++m) {
            const QVariant &v = values.value(FMeasureFields[m]);
            // Empty values do not enter the accumulator, so they neither raise the count nor pull
            // an average down.
            if (v.isNull())
                continue;
            bool numeric = false;
            const double number = v.toDouble(&numeric);
            // A value that is not a number still counts, as 0. That lets "Count of" work on a text
            // field.
            accs[m].Add(numeric ? number : 0.0);
        }
    }

    // The totals: every leaf into each of its row and column prefixes.
    const int nc = nd - nr;
    // The distinct row halves and column halves of the leaves, which become the lines of the grid.
    // The sets are there for the duplicate test: a row half turns up once for each column half it
    // occurs with.
    QList<QVector<int>> rowKeys, columnKeys;
    QSet<QVector<int>> seenRows, seenColumns;
    for (auto it = leaves.cbegin(); it != leaves.cend(); ++it) {
        const QVector<int> &leaf = it.key();
        const QVector<int> r = leaf.mid(0, nr), c = leaf.mid(nr);
        if (!seenRows.contains(r)) {
            seenRows.insert(r);
            rowKeys << r;
        }
        if (!seenColumns.contains(c)) {
            seenColumns.insert(c);
            columnKeys << c;
        }
        // rl and cl are the number of leading row and column values kept; the rest becomes -1,
        // which means "all values" and cannot meet a real ID because those start at 0. Two row
        // dimensions and one column dimension make 3 * 2 = 6 cells per leaf: the leaf itself (rl =
        // 2, cl = 1), the subtotals and the grand total (0, 0).
        for (int rl = 0; rl <= nr; ++rl)
            for (int cl = 0; cl <= nc; ++cl) {
                QVector<int> k = leaf;
                for (int d = rl; d < nr; ++d)
                    k[d] = -1;
                for (int d = nr + cl; d < nd; ++d)
                    k[d] = -1;
                QVector<TAcc> &accs = FCells[k];
                if (accs.isEmpty())
                    accs.resize(FMeasures);
                for (int m = 0; m < FMeasures; ++m)
                    accs[m].Merge(it.value()[m]);
            }
    }
    FRows = Lines(rowKeys, 0, nr);
    FColumns = Lines(columnKeys, nr, nc);
    // Without any rows of data the grid still gets one grand total line on each side, whose cells
    // are empty because FCells holds nothing.
    if (rowKeys.isEmpty())
        FRows = {TvqSliceLine{QVector<int>(nr, -1), 0, nr}};
    if (columnKeys.isEmpty())
        FColumns = {TvqSliceLine{QVector<int>(nc, -1), 0, nc}};
}

// Orders the keys of one side and puts the total lines between them. aFirst is the place of the
// side's first dimension in FDims: 0 for rows, the number of row dimensions for columns. The keys
// (North, A), (North, B) and (South, A) give North A, North B, North total, South A, South total
// and the grand total.
QList<TvqSliceLine> TvqPivot::Lines(const QList<QVector<int>> &aKeys, int aFirst, int aCount) const
{
    QList<QVector<int>> keys = aKeys;
    std::sort(keys.begin(), keys.end(), [this, aFirst](const QVector<int> &a, const QVector<int> &b) {
        // The first dimension that differs decides, so the lines of a group stand together, which
        // the subtotals below and the header spans depend on.
        for (int d = 0; d < a.size(); ++d) {
            if (a[d] == b[d])
                continue;
            const TDimension &dim = FDims[aFirst + d];
            return SortsBefore(dim.SortKeys[a[d]], dim.SortKeys[b[d]]);
        }
        return false;
    });
    QList<TvqSliceLine> lines;
    // Each group's leaves, then its total; the grand total last.
    for (int i = 0; i < keys.size(); ++i) {
        const QVector<int> &k = keys[i];
        lines << TvqSliceLine{k, aCount, aCount};
        const QVector<int> *next = i + 1 < keys.size() ? &keys[i + 1] : nullptr;
        // Goes from the innermost group outward, so inner totals come before the totals that
        // contain them. Level 0 is left to the grand total after the loop.
        for (int level = aCount - 1; level >= 1; --level) {
            const bool groupEnds = !next || !std::equal(k.begin(), k.begin() + level, next->begin());
            // When the next key still shares this prefix, it shares the shorter ones too, so no
            // outer group ends here either.
            if (!groupEnds)
                break;
            QVector<int> total = k;
            for (int d = level; d < aCount; ++d)
                total[d] = -1;
            lines << TvqSliceLine{total, level, aCount};
        }
    }
    // With no dimensions the single leaf, whose key is empty, is already the grand total; another
    // line would repeat it.
    if (aCount > 0)
        lines << TvqSliceLine{QVector<int>(aCount, -1), 0, aCount};
    return lines;
}

// Empty for a dimension out of range and for an ID without a text, such as the -1 of a total.
QString TvqPivot::ValueText(int aDimension, int aID) const
{
    if (aDimension < 0 || aDimension >= FDims.size())
        return QString();
    return FDims[aDimension].Texts.value(aID);
}

// The header text of a line at one level. With two dimensions a leaf shows its two values, a group
// total its value and then "Total", and the grand total "Grand Total" followed by an empty text.
QString TvqPivot::LineCaption(const TvqSliceLine &aLine, int aLevel, bool aRows) const
{
    if (aLine.Level == 0 && aLevel == 0)
        return QStringLiteral("Grand Total");
    // Column dimensions stand after the row dimensions in FDims, while a line's key starts at its
    // own first dimension; hence the offset for the one and not for the other.
    if (aLevel < aLine.Level)
        return ValueText(aRows ? aLevel : RowDimensions() + aLevel, aLine.Key.value(aLevel));
    return aLevel == aLine.Level ? QStringLiteral("Total") : QString();
}

// Looks up the accumulator for the joined row and column key and applies the measure's aggregate.
// Totals need no work here, as their -1 keys were filled in by Build. No result means that no
// value was there, which the grid shows as an empty cell and not as 0.
std::optional<double> TvqPivot::Value(const TvqSliceLine &aRow, const TvqSliceLine &aColumn,
                                      int aMeasure) const
{
    if (aMeasure < 0 || aMeasure >= FMeasures)
        return std::nullopt;
    const auto it = FCells.constFind(aRow.Key + aColumn.Key);
    if (it == FCells.constEnd() || it.value()[aMeasure].Count == 0)
        return std::nullopt;
    const TAcc &acc = it.value()[aMeasure];
    switch (FLayout.Measures[aMeasure].Aggregate) {
    case caSum:
        return acc.Sum;
    case caCount:
        return double(acc.Count);
    case caAverage:
        return acc.Sum / double(acc.Count);
    case caMin:
        return acc.Min;
    case caMax:
        return acc.Max;
    }
    return std::nullopt;
}

// Builds the same keys of nothing but -1 that Build used for rl = 0 and cl = 0, so it works
// without searching the lines.
std::optional<double> TvqPivot::GrandTotal(int aMeasure) const
{
    const TvqSliceLine row{QVector<int>(RowDimensions(), -1), 0, RowDimensions()};
    const TvqSliceLine column{QVector<int>(ColumnDimensions(), -1), 0, ColumnDimensions()};
    return Value(row, column, aMeasure);
}

// ---------------------------------------------------------------------------------------------
// TvqSliceModel

void TvqSliceModel::SetPivot(const TvqPivot *aPivot)
{
    // The model keeps the pointer and reads through it, so the pivot must outlive its use here.
    // The reset is needed even when the same pointer is set again after a Build, since the numbers
    // of rows and columns may have changed.
    beginResetModel();
    FPivot = aPivot;
    endResetModel();
}

// One row for each column dimension and one below them for the measure captions, which also holds
// the names of the row dimensions.
int TvqSliceModel::HeaderRows() const
{
    return FPivot ? FPivot->ColumnDimensions() + 1 : 0;
}

// At least one column, even without row dimensions, to leave room for the "Grand Total" caption
// and the names of the column dimensions.
int TvqSliceModel::HeaderColumns() const
{
    return FPivot ? qMax(1, FPivot->RowDimensions()) : 0;
}

int TvqSliceModel::rowCount(const QModelIndex &aParent) const
{
    if (aParent.isValid() || !FPivot)
        return 0;
    return HeaderRows() + int(FPivot->RowLines().size());
}

// Each column line takes one grid column per measure. Two header columns, four lines and three
// measures make 2 + 4 * 3 = 14. Without measures a line still gets one column, so that the
// dimensions can be seen while the cube is being arranged.
int TvqSliceModel::columnCount(const QModelIndex &aParent) const
{
    if (aParent.isValid() || !FPivot)
        return 0;
    return HeaderColumns() + int(FPivot->ColumnLines().size()) * qMax(1, FPivot->MeasureCount());
}

// The grid has four areas: the corner with dimension names, the column captions, the row captions
// and the values. Value cells give their formatted text for display and the unrounded number under
// Qt::UserRole, which the Excel export uses.
QVariant TvqSliceModel::data(const QModelIndex &aIndex, int aRole) const
{
    if (!FPivot || !aIndex.isValid())
        return {};
    const int r = aIndex.row(), c = aIndex.column();
    const int hr = HeaderRows(), hc = HeaderColumns(), nc = FPivot->ColumnDimensions();
    const int measures = qMax(1, FPivot->MeasureCount());
    const bool header = r < hr || c < hc;
    if (aRole == Qt::BackgroundRole)
        return header ? QColor(0xE8, 0xEE, 0xF4) : QVariant();
    if (aRole == Qt::FontRole && header) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (aRole == Qt::TextAlignmentRole)
        return header ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                      : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (aRole != Qt::DisplayRole && aRole != Qt::EditRole && aRole != Qt::UserRole)
        return {};
    if (r < hr && c < hc) {
        // The lowest header row names the row dimensions above their columns.
        if (r == nc && c < FPivot->RowDimensions())
            return FPivot->Layout().Rows.value(c);
        // The last header column names the column dimensions, each beside its own row of captions.
        if (r < nc && c == hc - 1)
            return FPivot->Layout().Columns.value(r);
        return {};
    }
    if (r < hr) {
        const int line = (c - hc) / measures, measure = (c - hc) % measures;
        if (r == nc)
            return FPivot->MeasureCount() > 0 ? FPivot->Layout().Measures[measure].Caption() : QString();
        return FPivot->LineCaption(FPivot->ColumnLines()[line], r, false);
    }
    const TvqSliceLine &row = FPivot->RowLines()[r - hr];
    if (c < hc)
        return FPivot->RowDimensions() == 0 ? QStringLiteral("Grand Total")
                                            : FPivot->LineCaption(row, c, true);
    const int line = (c - hc) / measures, measure = (c - hc) % measures;
    const std::optional<double> v = FPivot->Value(row, FPivot->ColumnLines()[line], measure);
    // Stays ahead of the access to Measures below: without measures, Value returns nothing for
    // measure 0 and the empty list is not indexed.
    if (!v)
        return {};
    if (aRole == Qt::UserRole)
        return *v;
    return NumberText(*v, FPivot->Layout().Measures[measure].Aggregate == caCount);
}

// The header cells to be joined, as rectangles with the column in x and the row in y. The grid and
// both exports take them from here, so the three show the same headers. Single cells are left out.
QList<QRect> TvqSliceModel::Spans() const
{
    QList<QRect> spans;
    if (!FPivot)
        return spans;
    const int hr = HeaderRows(), hc = HeaderColumns();
    const int measures = qMax(1, FPivot->MeasureCount());
    // Lines that share a value at a level stand under one cell; a total spans the levels below it.
    const auto zone = [&spans](const QList<TvqSliceLine> &aLines, int aDepth, int aCellsPerLine, bool aRows,
                               int aFirst) {
        // Works level by level. For rows North A, North B, North total and the grand total, level
        // 0 joins the first three under "North" and lets the grand total reach across both header
        // columns; level 1 adds nothing.
        for (int level = 0; level < aDepth; ++level) {
            int i = 0;
            while (i < aLines.size()) {
                const TvqSliceLine &line = aLines[i];
                if (line.Level > level) {
                    // A run ends when any value up to this level changes, not just the one at the
                    // level itself. Otherwise Q1 of one year would merge with Q1 of the next when
                    // the two happen to be neighbours. The group's own total belongs to the run of
                    // the levels above it.
                    int j = i + 1;
                    while (j < aLines.size() && aLines[j].Level > level &&
                           std::equal(line.Key.begin(), line.Key.begin() + level + 1, aLines[j].Key.begin()))
                        ++j;
                    const int across = (j - i) * aCellsPerLine;
                    if (across > 1)
                        spans << (aRows ? QRect(level, aFirst + i, 1, j - i)
                                        : QRect(aFirst + i * aCellsPerLine, level, across, 1));
                    i = j;
                } else {
                    // The cell where a total begins covers the deeper levels as well, for these
                    // have no text of their own. At those deeper levels Level is below level, so
                    // the line is passed over and no two spans overlap.
                    if (line.Level == level && (aDepth - level > 1 || aCellsPerLine > 1))
                        spans << (aRows ? QRect(level, aFirst + i, aDepth - level, 1)
                                        : QRect(aFirst + i * aCellsPerLine, level, aCellsPerLine,
                                                aDepth - level));
                    ++i;
                }
            }
        }
    };
    // A row line is always one grid row high, while a column line is as wide as the number of
    // measures. The last argument is where the lines begin, behind the header.
    zone(FPivot->RowLines(), FPivot->RowDimensions(), 1, true, hr);
    zone(FPivot->ColumnLines(), FPivot->ColumnDimensions(), measures, false, hc);
    Q_UNUSED(hc);
    return spans;
}

// ---------------------------------------------------------------------------------------------
// TvqCubePanel

namespace {

// The exit flag is tested first, so that DBObject is not called while the application shuts down.
bool DatabaseConnected()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

// ZoneField holds the plain field name, because a measure shows a caption such as "Sum of Amount"
// instead. ZoneAggregate is set just on items of the measure list, so its absence marks an item
// that was dropped there from another list.
enum TZoneRole { ZoneField = Qt::UserRole, ZoneAggregate = Qt::UserRole + 1 };

// A list that items can be dragged into, out of and within. The default action is a move, so a
// field leaves its old zone when it is dropped into another.
QListWidget *MakeZone(QWidget *aParent, const QString &aName)
{
    auto *zone = new QListWidget(aParent);
    zone->setObjectName(aName);
    zone->setDragDropMode(QAbstractItemView::DragDrop);
    zone->setDefaultDropAction(Qt::MoveAction);
    zone->setSelectionMode(QAbstractItemView::SingleSelection);
    return zone;
}

} // namespace

// Builds the toolbar, the four lists, the grid and the chart, and ties them to the layout. Grid
// and chart share one place in the body and just one of them is visible at a time; the grid is
// shown first.
TvqCubePanel::TvqCubePanel(QWidget *aOwner, const QString &aName)
    : QWidget(aOwner), FQ(new TvqQuery(this)), FIni(std::make_unique<TvqMemIni>())
{
    if (!aName.isEmpty())
        setObjectName(aName);
    FIni->DataStorageType = dstXML;
    // Runs after each opening of the query, refreshes included. The dimension names must be known
    // before FillZones uses them. LoadSettings rebuilds by itself when it finds a stored layout;
    // the last two calls serve the case where it finds none and the present layout is applied to
    // the new data.
    FQ->AfterOpen = [this](TDataSet &) {
        FDimensions = TvqPivot::Dimensions(*FQ);
        LoadSettings();
        FillZones();
        Rebuild();
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new TvqToolbar(this);
    ToolBar->setObjectName(QStringLiteral("CubeToolbar"));
    ToolBar->SetTitle(QStringLiteral("Cube Toolbar"));
    layout->addWidget(ToolBar);

    pmChartType = new TvqPopupMenu(this);
    const std::pair<const char *, std::pair<int, TvqCubeChartType>> types[] = {
        {"Show &Area Chart", {284, cctArea}},
        {"Show &Bar Chart", {286, cctBar}},
        {"Show &Line Chart", {282, cctLine}},
        {"Show &Pie Chart", {283, cctPie}},
        {"Show &Horiz Bar Chart", {281, cctHorizBar}}};
    for (const auto &[caption, t] : types) {
        // A copy for the handler to capture by value: t refers to the local table, which is gone
        // by the time the item is clicked.
        const TvqCubeChartType type = t.second;
        pmChartType->AddItem(
            QString::fromLatin1(caption), [this, type](QObject *) { SetChartType(type); }, QString(),
            t.first);
    }
    pmStackType = new TvqPopupMenu(this);
    const std::pair<const char *, std::pair<int, TvqCubeStackType>> stacks[] = {
        {"Stack &Side by Side", {285, cbsSideBySide}},
        {"Stack On &Top", {287, cbsOnTop}},
        {"Stack &100percent", {288, cbs100Percent}}};
    for (const auto &[caption, t] : stacks) {
        const TvqCubeStackType stack = t.second;
        pmStackType->AddItem(
            QString::fromLatin1(caption), [this, stack](QObject *) { SetStackType(stack); }, QString(),
            t.first);
    }

    tbRefresh = ToolBar->AddButton(
        QStringLiteral("Refresh Data"), 48,
        [this](QObject *) {
            ShowTimedMessage(QStringLiteral("Refreshing"));
            SetSQLStr(FSQLStr);
        },
        QStringLiteral("Refresh the data in the cube"));
    tbToggle =
        ToolBar->AddButton(QStringLiteral("&Toggle Cube/Chart"), 292, [this](QObject *) { ToggleChart(); });
    tbClear = ToolBar->AddButton(QStringLiteral("Clear Cube"), 105, [this](QObject *) { Clear(); });
    tbShowGrid = ToolBar->AddButton(
        QStringLiteral("Show Grid"), 36, [this](QObject *) { ShowGridClick(); },
        QStringLiteral("Show the data of the cube in a grid"));
    tbExport = ToolBar->AddButton(
        QStringLiteral("Export Cube"), 58, [this](QObject *) { ExportClick(); },
        QStringLiteral("Export the cube to HTML or Excel compatible format"));
    tbExport->setMinimumWidth(100);
    tbFormatCells =
        ToolBar->AddButton(QStringLiteral("Format Cells"), 289, [this](QObject *) { Transpose(); });
    tbChartType = ToolBar->AddDropButton(QStringLiteral("Chart Type"), 284, pmChartType);
    tbChartType->setMinimumWidth(100);
    tbStackType = ToolBar->AddDropButton(QStringLiteral("Stack Type"), 285, pmStackType);
    tbStackType->setMinimumWidth(100);

    FBody = new QWidget(this);
    auto *body = new QHBoxLayout(FBody);
    body->setContentsMargins(0, 0, 0, 0);
    auto *zones = new QWidget(FBody);
    auto *zl = new QVBoxLayout(zones);
    zl->setContentsMargins(2, 2, 2, 2);
    FieldList = MakeZone(zones, QStringLiteral("FieldList"));
    RowZone = MakeZone(zones, QStringLiteral("RowZone"));
    ColumnZone = MakeZone(zones, QStringLiteral("ColumnZone"));
    MeasureZone = MakeZone(zones, QStringLiteral("MeasureZone"));
    for (const auto &[caption, zone] :
         {std::pair{"Fields", FieldList}, std::pair{"Rows", RowZone}, std::pair{"Columns", ColumnZone},
          std::pair{"Measures", MeasureZone}}) {
        zl->addWidget(new QLabel(QString::fromLatin1(caption), zones));
        zl->addWidget(zone, zone == FieldList ? 2 : 1);
        // The signal comes while the list is still changing, so the lists are read on a later turn
        // of the event loop. FFilling holds back the signals that FillZones causes itself, which
        // would otherwise ask for another reading after each rebuild.
        connect(zone->model(), &QAbstractItemModel::rowsInserted, this, [this] {
            if (!FFilling)
                QTimer::singleShot(0, this, &TvqCubePanel::ZonesChanged);
        });
        connect(zone->model(), &QAbstractItemModel::rowsRemoved, this, [this] {
            if (!FFilling)
                QTimer::singleShot(0, this, &TvqCubePanel::ZonesChanged);
        });
    }
    zones->setFixedWidth(170);
    // A measure's double click steps through sum, count, average, minimum and maximum.
    connect(MeasureZone, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *aItem) {
        const int row = MeasureZone->row(aItem);
        if (row < 0 || row >= FLayout.Measures.size())
            return;
        TvqCubeLayout next = FLayout;
        // The list's rows match FLayout.Measures, as FillZones writes them in that order. The 5 is
        // the number of aggregates: average (2) goes on to minimum (3), and maximum (4) wraps
        // round to sum (0). It has to grow with the enum.
        next.Measures[row].Aggregate = TvqCubeAggregate((int(next.Measures[row].Aggregate) + 1) % 5);
        SetLayout(next);
    });
    body->addWidget(zones);
    SliceModel = new TvqSliceModel(this);
    SliceGrid = new QTableView(FBody);
    SliceGrid->setObjectName(QStringLiteral("SliceGrid"));
    SliceGrid->setModel(SliceModel);
    SliceGrid->horizontalHeader()->setVisible(false);
    SliceGrid->verticalHeader()->setVisible(false);
    SliceGrid->horizontalHeader()->setDefaultSectionSize(100);
    SliceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(SliceGrid, 1);
    CubeChart = new TChart(FBody);
    CubeChart->setObjectName(QStringLiteral("CubeChart"));
    CubeChart->chart()->setBackgroundBrush(Qt::white);
    CubeChart->SetTitleVisible(false);
    CubeChart->setVisible(false);
    body->addWidget(CubeChart, 1);
    layout->addWidget(FBody, 1);

    pmChartOptions = new TvqChartMenu(CubeChart);
    pmChartOptions->AddSpacer();
    pmChartOptions->AddItem(
        QStringLiteral("Axis Options"),
        [this](QObject *) {
            // The chart's own menu covers the axes here: axis, legend, marks, title, 3D.
            CubeChart->SetAxisVisible(!CubeChart->AxisVisible());
        },
        QString(), 246);
    tbOptions = ToolBar->AddDropButton(QStringLiteral("&Options"), 107, pmChartOptions);

    PMenu = new TvqPopupMenu(this);
    miSaveSettings = PMenu->AddItem(
        QStringLiteral("Save"), [this](QObject *) { SaveSettings(); },
        QStringLiteral("Save cube layout and settings"), 60);
    miRefresh = PMenu->AddItem(
        QStringLiteral("Refresh"), [this](QObject *) { SetSQLStr(FSQLStr); },
        QStringLiteral("Refresh the data in the cube"), 48);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aAt) { PMenu->popup(mapToGlobal(aAt)); });
    UpdateToolbar();
}

TvqCubePanel::~TvqCubePanel() = default;

// Takes ownership and drops the previous settings object. The layout on screen does not change
// until LoadSettings runs.
void TvqCubePanel::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = std::move(aIni);
}

bool TvqCubePanel::RefreshButtonVisible() const
{
    return tbRefresh->isVisible();
}

void TvqCubePanel::SetRefreshButtonVisible(bool aVisible)
{
    tbRefresh->setVisible(aVisible);
}

// Names the resource record that the settings are saved to. The Save button and the "Show cube
// settings" item appear with the first new ID and are made once, so later changes of the ID do not
// add them again. No data is loaded here.
void TvqCubePanel::SetSaveID(int aSaveID)
{
    if (aSaveID == FSaveID)
        return;
    FSaveID = aSaveID;
    if (!tbSave) {
        tbSave = ToolBar->AddButton(
            QStringLiteral("Save"), 60, [this](QObject *) { SaveSettings(); },
            QStringLiteral("Save cube layout and settings"));
        PMenu->AddItem(
            QStringLiteral("Show cube settings"), [this](QObject *) { ShowCubeSettingsClick(); }, QString(),
            70);
    }
}

// Switches to another cube resource and runs its SQL. The ID is set before the query opens,
// because LoadSettings, called once the data is there, looks for the layout under it. Giving the
// present ID again does nothing, so this does not serve as a refresh.
void TvqCubePanel::SetSaveIDAndLoadData(int aID)
{
    if (aID == FSaveID)
        return;
    FSaveID = aID;
    TvqResource *res = DatabaseConnected() ? ResourceByID(aID) : nullptr;
    if (!res)
        return;
    setToolTip(res->Description);
    SetSQLStr(res->SQLStr);
}

// Empties the view and returns to the grid. FLayout and the lists are left alone, so the
// arrangement survives when no stored one replaces it.
void TvqCubePanel::CreateComponentsClearAndResetColumns()
{
    // The previous result goes; the arrangement comes back with the settings after the data.
    FPivot = TvqPivot();
    SliceModel->SetPivot(nullptr);
    SliceGrid->clearSpans();
    ClearChart(CubeChart);
    FChartShown = false;
    SliceGrid->setVisible(true);
    CubeChart->setVisible(false);
    UpdateToolbar();
}

// Clears the view first, so that the figures of the old query do not stand there while the new one
// runs; a blank SQL ends with the empty view. The rebuild is not started here but by AfterOpen
// when the query opens.
void TvqCubePanel::SetSQLStr(const QString &aSQLStr)
{
    FSQLStr = aSQLStr;
    ShowTimedMessage(QStringLiteral("Loading Cube / Pivot"));
    TvqBusyCursor cursor;
    CreateComponentsClearAndResetColumns();
    if (FSQLStr.trimmed().isEmpty())
        return;
    FQ->RefreshData(FSQLStr);
}

// Looks for the layout under the resource ID, then under the object name; without either, or
// without a database, the text already in FIni is used. When no text is found the present layout
// stays. As this runs on each refresh, a stored layout replaces changes that were not saved.
void TvqCubePanel::LoadSettings()
{
    if (FSaveID > 0 && DatabaseConnected()) {
        // Emptied before loading, so that settings left from another ID cannot pass for the ones
        // of this cube.
        FIni->SetAsString(QString());
        FIni->LoadFromTable(FSaveID, QStringLiteral("ObjectProperties"), QStringLiteral("Resources"));
    } else if (!objectName().isEmpty() && DatabaseConnected()) {
        FIni->SetAsString(QString());
        FIni->LoadFromConfigSettings(objectName(), QStringLiteral("CubeSettings"), false);
    }
    const QString text = FIni->AsString();
    if (!text.trimmed().isEmpty())
        LoadCubeSettings(text);
}

// Uses the same order of places as LoadSettings: the resource ID first, then the object name. A
// panel with neither has nowhere to save and says so.
void TvqCubePanel::SaveSettings()
{
    const QString text = CubeSettings();
    FIni->SetAsString(text);
    if (FSaveID > 0) {
        FIni->SaveToTable(FSaveID, QStringLiteral("ObjectProperties"), QStringLiteral("Resources"));
        // The resource object in memory gets the new text too; otherwise it would go on holding
        // the old layout while the table has the new one.
        if (TvqResource *res = DatabaseConnected() ? ResourceByID(FSaveID) : nullptr)
            res->ObjectProperties = text;
    } else if (!objectName().isEmpty()) {
        FIni->SaveToConfigSettings(objectName(), QStringLiteral("CubeSettings"), false);
    } else {
        ShowMessageOrTrace(
            QStringLiteral("No \"SaveID\" or \"Name\" property to use to save this data-cube, cannot "
                           "complete \"SaveSettings\", sorry. [ERR: uCubes444]"));
    }
}

// The panel's own layout is written, not the pivot's. Fields that the present query does not
// return are therefore saved along with the rest.
QString TvqCubePanel::CubeSettings() const
{
    return FLayout.ToXml();
}

// Applies a layout text, or returns false and changes nothing when it cannot be read. The log gets
// the first 200 characters.
bool TvqCubePanel::LoadCubeSettings(const QString &aText)
{
    const std::optional<TvqCubeLayout> layout = TvqCubeLayout::FromXml(aText);
    if (!layout) {
        DebugLog(QStringLiteral("Cube settings not read, the layout stays: ") + aText.left(200));
        return false;
    }
    SetLayout(*layout);
    return true;
}

// The way to change fields or measures: it keeps FLayout, the lists, the pivot and both views in
// step. Change a copy of FLayout and pass it here rather than editing FLayout in place.
void TvqCubePanel::SetLayout(const TvqCubeLayout &aLayout)
{
    FLayout = aLayout;
    FillZones();
    Rebuild();
}

// Takes all fields and measures out but keeps the chart and stack type, which are choices about
// the look and not the arrangement. The query stays open, so the fields return to the field list.
void TvqCubePanel::Clear()
{
    TvqCubeLayout empty;
    empty.ChartType = FLayout.ChartType;
    empty.StackType = FLayout.StackType;
    SetLayout(empty);
}

// Swaps rows and columns and leaves the measures as they are. The "Format Cells" button calls
// this.
void TvqCubePanel::Transpose()
{
    TvqCubeLayout swapped = FLayout;
    std::swap(swapped.Rows, swapped.Columns);
    SetLayout(swapped);
}

// The chart is redrawn before UpdateToolbar, which reads the number of bar sets from it.
void TvqCubePanel::ToggleChart()
{
    FChartShown = !FChartShown;
    SliceGrid->setVisible(!FChartShown);
    CubeChart->setVisible(FChartShown);
    if (FChartShown)
        RebuildChart();
    UpdateToolbar();
}

// Redraws from the existing pivot, because the chart type does not affect the figures. The toolbar
// follows, as stacking is offered just for bars.
void TvqCubePanel::SetChartType(TvqCubeChartType aType)
{
    FLayout.ChartType = aType;
    RebuildChart();
    UpdateToolbar();
}

// The stacking changes neither the number of series nor the chart type, so the toolbar can stay as
// it is.
void TvqCubePanel::SetStackType(TvqCubeStackType aType)
{
    FLayout.StackType = aType;
    RebuildChart();
}

// Writes FLayout into the four lists, with FFilling set so that the change signals are ignored
// meanwhile. ZonesChanged does the reverse.
void TvqCubePanel::FillZones()
{
    FFilling = true;
    const auto fill = [](QListWidget *aZone, const QStringList &aNames) {
        aZone->clear();
        for (const QString &n : aNames) {
            auto *item = new QListWidgetItem(n, aZone);
            item->setData(ZoneField, n);
        }
    };
    // A field used as a row or column is no longer on offer. One used as a measure stays in the
    // field list, so it can be measured again with another aggregate or serve as a dimension too.
    QStringList free = FDimensions;
    for (const QString &n : FLayout.Rows + FLayout.Columns)
        free.removeAll(n);
    fill(FieldList, free);
    fill(RowZone, FLayout.Rows);
    fill(ColumnZone, FLayout.Columns);
    MeasureZone->clear();
    for (const TvqCubeMeasure &m : FLayout.Measures) {
        auto *item = new QListWidgetItem(m.Caption(), MeasureZone);
        item->setData(ZoneField, m.Field);
        item->setData(ZoneAggregate, int(m.Aggregate));
    }
    FFilling = false;
}

// Reads the lists back into a layout after a drag. Chart and stack type come from the copy of
// FLayout, since the lists do not hold them.
void TvqCubePanel::ZonesChanged()
{
    TvqCubeLayout next = FLayout;
    const auto names = [](QListWidget *aZone) {
        QStringList out;
        for (int i = 0; i < aZone->count(); ++i)
            out << aZone->item(i)->data(ZoneField).toString();
        return out;
    };
    next.Rows = names(RowZone);
    next.Columns = names(ColumnZone);
    next.Measures.clear();
    for (int i = 0; i < MeasureZone->count(); ++i) {
        const QListWidgetItem *item = MeasureZone->item(i);
        const QString field = item->data(ZoneField).toString();
        const QVariant aggregate = item->data(ZoneAggregate);
        // An item that comes from the measure list keeps its aggregate. A new one starts with the
        // sum for a numeric field and with the count for other fields, or when the field cannot be
        // looked up.
        TvqCubeAggregate a = caCount;
        if (aggregate.isValid())
            a = TvqCubeAggregate(aggregate.toInt());
        else if (const TField *f = FQ->Active() ? FQ->FindField(field) : nullptr)
            a = IsNumericFieldType(f->DataType()) ? caSum : caCount;
        next.Measures << TvqCubeMeasure{field, a};
    }
    // One drag can change two lists and call this more than once; a call that finds nothing new
    // ends here and spares a rebuild.
    if (next == FLayout)
        return;
    SetLayout(next);
}

// Computes the pivot from the open query's rows without running the SQL again. The order matters:
// the model is reset after the figures are ready, the spans are read from the new model, and the
// toolbar looks at the finished chart.
void TvqCubePanel::Rebuild()
{
    FPivot.Build(*FQ, FLayout);
    SliceModel->SetPivot(&FPivot);
    // The view keeps its spans by position, so the old ones would join the wrong cells of the new
    // table.
    SliceGrid->clearSpans();
    for (const QRect &span : SliceModel->Spans())
        SliceGrid->setSpan(span.y(), span.x(), span.height(), span.width());
    RebuildChart();
    UpdateToolbar();
}

// Draws the leaf lines of the pivot: rows become categories, and each pair of column line and
// measure becomes a series. Nothing is drawn while the model has no pivot, as between clearing and
// the arrival of data.
void TvqCubePanel::RebuildChart()
{
    ClearChart(CubeChart);
    if (!SliceModel->Pivot())
        return;
    const TvqPivot &p = FPivot;
    // Totals are left out, as they would tower over the parts they sum up and count them twice in
    // a stack or pie. A side without dimensions contributes its single grand total line.
    QList<const TvqSliceLine *> rows, columns;
    for (const TvqSliceLine &l : p.RowLines())
        if (!l.Total() || p.RowDimensions() == 0)
            rows << &l;
    for (const TvqSliceLine &l : p.ColumnLines())
        if (!l.Total() || p.ColumnDimensions() == 0)
            columns << &l;
    // Joins the values of all levels, for instance "2023 / Q2", because the axis has one flat row
    // of labels.
    const auto caption = [&p](const TvqSliceLine &aLine, bool aRows) {
        const int depth = aRows ? p.RowDimensions() : p.ColumnDimensions();
        if (depth == 0)
            return QStringLiteral("Grand Total");
        QStringList parts;
        for (int level = 0; level < depth; ++level)
            parts << p.LineCaption(aLine, level, aRows);
        return parts.join(QStringLiteral(" / "));
    };
    QStringList categories;
    for (const TvqSliceLine *r : rows)
        categories << caption(*r, true);
    struct TSeries
    {
        QString Name;
        QList<double> Values;
    };
    QList<TSeries> series;
    // Three column lines and two measures make six series. With a single measure its caption would
    // be the same in each name, so it is left off.
    for (const TvqSliceLine *c : columns)
        for (int m = 0; m < p.MeasureCount(); ++m) {
            TSeries s;
            s.Name = caption(*c, false);
            if (p.MeasureCount() > 1)
                s.Name += QStringLiteral(" ") + p.Layout().Measures[m].Caption();
            // A missing figure is drawn as 0. Each series needs one value per category, or the
            // later ones would slip to the wrong label.
            for (const TvqSliceLine *r : rows)
                s.Values << p.Value(*r, *c, m).value_or(0.0);
            series << s;
        }
    if (series.isEmpty())
        return;
    const TvqCubeChartType type = FLayout.ChartType;
    // A pie has room for one series, so just the first column line and measure are drawn. It needs
    // no axes and returns before they are made.
    if (type == cctPie) {
        auto *pie = new TPieSeries;
        pie->setName(series.first().Name);
        for (int i = 0; i < categories.size(); ++i)
            pie->AddValue(categories[i], series.first().Values[i]);
        pie->SetMarksVisible(true);
        CubeChart->AddSeries(pie);
        CubeChart->SetLegendVisible(true);
        return;
    }
    auto *axisCategories = new QBarCategoryAxis;
    axisCategories->append(categories);
    auto *values = new QValueAxis;
    const bool horizontal = type == cctHorizBar;
    if (type == cctBar || type == cctHorizBar) {
        QAbstractBarSeries *bars = nullptr;
        // One series alone is not stacked: in a 100 percent stack each of its bars would be full,
        // whatever its value. UpdateToolbar disables the stack button in the same case.
        const TvqCubeStackType stack = series.size() > 1 ? FLayout.StackType : cbsSideBySide;
        if (horizontal)
            bars = stack == cbsOnTop ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries)
                   : stack == cbs100Percent
                       ? static_cast<QAbstractBarSeries *>(new QHorizontalPercentBarSeries)
                       : new QHorizontalBarSeries;
        else
            bars = stack == cbsOnTop        ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                   : stack == cbs100Percent ? static_cast<QAbstractBarSeries *>(new QPercentBarSeries)
                                            : new QBarSeries;
        for (const TSeries &s : series) {
            // All sets go into one bar series, which is what lets Qt group or stack them;
            // UpdateToolbar counts the sets in it.
            auto *set = new QBarSet(s.Name);
            for (double v : s.Values)
                set->append(v);
            bars->append(set);
        }
        CubeChart->AddSeries(bars);
    } else {
        QLineSeries *below = nullptr;
        for (const TSeries &s : series) {
            auto *line = new QLineSeries;
            line->setName(s.Name);
            // Areas are piled up by adding the heights of the series before. Values of 3 and then
            // 4 put the second line at 7, and its area reaches from 3 to 7. Plain lines keep their
            // own values.
            for (int i = 0; i < s.Values.size(); ++i)
                line->append(i, s.Values[i] + (type == cctArea && below ? below->at(i).y() : 0.0));
            if (type == cctArea) {
                // The lower edge is a copy of the previous line's points, so that no line object
                // belongs to two areas. The first area has no lower edge and reaches down to zero.
                QLineSeries *lower = nullptr;
                if (below) {
                    lower = new QLineSeries;
                    lower->append(below->points());
                }
                auto *area = new QAreaSeries(line, lower);
                area->setName(s.Name);
                CubeChart->AddSeries(area);
                below = line;
            } else {
                CubeChart->AddSeries(line);
            }
        }
    }
    // Comes after the series were added, because SetChartAxes binds the ones it finds in the
    // chart. Horizontal bars have the values along the bottom and the categories up the side.
    if (horizontal)
        SetChartAxes(CubeChart, values, axisCategories);
    else
        SetChartAxes(CubeChart, axisCategories, values);
    // Rounds the range the axis has at this moment, so it must follow the binding.
    values->applyNiceNumbers();
    CubeChart->SetLegendVisible(series.size() > 1);
}

// Shows the buttons that fit the visible view: clear, export and swap for the grid, chart type,
// stacking and options for the chart. It reads the drawn chart, so call it after RebuildChart.
void TvqCubePanel::UpdateToolbar()
{
    tbClear->setVisible(!FChartShown);
    tbExport->setVisible(!FChartShown);
    tbFormatCells->setVisible(!FChartShown);
    tbChartType->setVisible(FChartShown);
    tbStackType->setVisible(FChartShown);
    tbOptions->setVisible(FChartShown);
    int seriesCount = 0;
    if (const QAbstractSeries *s = CubeChart->Series(0))
        if (auto *bars = qobject_cast<const QAbstractBarSeries *>(s))
            seriesCount = int(bars->count());
    // Stacking needs bars and at least two sets. The menu is taken away along with the enabled
    // state when that is not so.
    const bool stackable =
        (FLayout.ChartType == cctBar || FLayout.ChartType == cctHorizBar) && seriesCount > 1;
    tbStackType->setEnabled(stackable);
    tbStackType->setMenu(stackable ? pmStackType : nullptr);
}

// Writes the table the model describes, so headers, totals and number formats match the grid.
QString TvqCubePanel::SliceHTML() const
{
    const TvqSliceModel &m = *SliceModel;
    // Keyed by row and column. starts marks the top left cell of each span, which carries the
    // rowspan and colspan; covered marks the other cells, which must be left out because HTML
    // would push them to the right as extra cells.
    QHash<QPair<int, int>, QRect> starts;
    QSet<QPair<int, int>> covered;
    for (const QRect &s : m.Spans()) {
        starts.insert({s.y(), s.x()}, s);
        for (int r = s.y(); r < s.y() + s.height(); ++r)
            for (int c = s.x(); c < s.x() + s.width(); ++c)
                if (r != s.y() || c != s.x())
                    covered.insert({r, c});
    }
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\" "
                                  "cellspacing=\"0\" cellpadding=\"3\">\n");
    for (int r = 0; r < m.rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < m.columnCount(); ++c) {
            if (covered.contains({r, c}))
                continue;
            const bool header = r < m.HeaderRows() || c < m.HeaderColumns();
            QString cell = header ? QStringLiteral("<th") : QStringLiteral("<td align=\"right\"");
            if (const auto it = starts.constFind({r, c}); it != starts.constEnd()) {
                if (it->height() > 1)
                    cell += QStringLiteral(" rowspan=\"%1\"").arg(it->height());
                if (it->width() > 1)
                    cell += QStringLiteral(" colspan=\"%1\"").arg(it->width());
            }
            // The texts come from the data and may contain characters such as < or &, so they are
            // escaped before they enter the markup.
            cell += u'>' + HtmlEscape(m.index(r, c).data().toString()) +
                    (header ? QStringLiteral("</th>") : QStringLiteral("</td>"));
            html += cell;
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n</body></html>\n");
}

// Replaces an existing file. The result is false when the file cannot be opened or the write
// reports an error.
bool TvqCubePanel::ExportHTML(const QString &aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(SliceHTML().toUtf8()) >= 0;
}

// Writes the same table as a workbook. libxlsxwriter collects the cells in memory and creates the
// file in workbook_close, which also frees the workbook; so there must be no return between
// workbook_new and that call.
bool TvqCubePanel::ExportExcel(const QString &aFileName)
{
    const QByteArray name = aFileName.toUtf8();
    lxw_workbook *book = workbook_new(name.constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    // The same colour as the header cells have in the grid.
    format_set_bg_color(bold, 0xE8EEF4);
    format_set_border(bold, LXW_BORDER_THIN);
    const TvqSliceModel &m = *SliceModel;
    QSet<QPair<int, int>> covered;
    for (const QRect &s : m.Spans()) {
        const QByteArray text = m.index(s.y(), s.x()).data().toString().toUtf8();
        // The merge writes the text itself, so here, unlike in SliceHTML, the top left cell counts
        // as covered too; writing it again would be a second entry for the cell. Bold fits
        // throughout, since spans occur just in the headers.
        worksheet_merge_range(sheet, lxw_row_t(s.y()), lxw_col_t(s.x()), lxw_row_t(s.y() + s.height() - 1),
                              lxw_col_t(s.x() + s.width() - 1), text.constData(), bold);
        for (int r = s.y(); r < s.y() + s.height(); ++r)
            for (int c = s.x(); c < s.x() + s.width(); ++c)
                covered.insert({r, c});
    }
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c) {
            if (covered.contains({r, c}))
                continue;
            const QModelIndex i = m.index(r, c);
            if (r < m.HeaderRows() || c < m.HeaderColumns()) {
                const QByteArray text = i.data().toString().toUtf8();
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(), bold);
            } else if (const QVariant v = i.data(Qt::UserRole); v.isValid()) {
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            }
        }
    worksheet_set_column(sheet, 0, lxw_col_t(qMax(0, m.HeaderColumns() - 1)), 18, nullptr);
    // Problems with the path or the disk show up here rather than in workbook_new, so this result
    // decides whether the export succeeded.
    return workbook_close(book) == LXW_NO_ERROR;
}

// Asks for the format and then the file name, and gives up quietly when either is cancelled. The
// position in the list is the answer: 0 is Excel and 1 is HTML.
void TvqCubePanel::ExportClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    const int choice = d->SelectItemFromList(
        {QStringLiteral("Excel/Spreadsheet Format"), QStringLiteral("HTML/Webpage Format")}, 0,
        QStringLiteral("Please pick one of the following"));
    if (choice < 0)
        return;
    const bool excel = choice == 0;
    const QString fileName = excel ? d->GetSaveFileName(QStringLiteral(".xlsx"), QStringLiteral("Cube"),
                                                        QStringLiteral("xlsx|*.xlsx"))
                                   : d->GetSaveFileName(QStringLiteral(".htm"), QStringLiteral("Cube"),
                                                        QStringLiteral("HTML|*.htm"));
    if (fileName.trimmed().isEmpty())
        return;
    if (!(excel ? ExportExcel(fileName) : ExportHTML(fileName)))
        ShowMessageOrTrace(Format(QStringLiteral("Unable to save \"%s\""), {fileName}));
}

void TvqCubePanel::ShowCubeSettingsClick()
{
    // The window is made once and used again; its text is replaced by the present layout each time
    // it is opened. The button in it applies the edited text through LoadCubeSettings, so a text
    // that cannot be read leaves the cube as it was.
    if (!SynMemoForm) {
        SynMemoForm = new TvqSyntaxMemoForm(this, stXML);
        SynMemoForm->setWindowFlag(Qt::Window);
        SynMemoForm->setWindowTitle(QStringLiteral("Cube settings"));
        SynMemoForm->MainToolbar->AddButton(QStringLiteral("Load Settings"), 30, [this](QObject *) {
            const QString text = SynMemoForm->SyntaxMemo->text();
            if (!text.trimmed().isEmpty() && !LoadCubeSettings(text))
                ShowMessageOrTrace(QStringLiteral("These are not cube settings, the layout stays as it is"));
        });
    }
    SynMemoForm->SyntaxMemo->setText(CubeSettings());
    SynMemoForm->show();
    SynMemoForm->raise();
}

// Passes the SQL on, not the rows, and hands over the previous window so that ShowRawDataGrid can
// take it into account. Without an open query there is nothing to show.
void TvqCubePanel::ShowGridClick()
{
    if (!FQ->Active() || FQ->SQL().trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("The cube shows no data yet"));
        return;
    }
    GridForm =
        ShowRawDataGrid(GridForm, QStringLiteral("CubeDataGridForm"), QStringLiteral("Cube Data"), FQ->SQL());
}

// ---------------------------------------------------------------------------------------------
// "Cube" resources

QWidget *ShowCubeResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    // A run with a parent gets a new panel there, placed in the parent's layout if it has one.
    // Without a parent the panel stands in a window of its own, which is shown and raised once the
    // SQL has been set.
    auto *panel = qobject_cast<TvqCubePanel *>(aResource.CubePanel.data());
    TvqForm *window = qobject_cast<TvqForm *>(aResource.CubeForm.data());
    if (!panel || aRun.Parent) {
        QWidget *parent = aRun.Parent;
        if (!parent) {
            window = NewResourceWindow(aResource, QStringLiteral("CubeForm"));
            aResource.CubeForm = window;
            parent = window;
        }
        panel = new TvqCubePanel(parent);
        if (parent->layout())
            parent->layout()->addWidget(panel);
    }
    // The ID goes first: opening the query loads the layout stored under it.
    panel->SetSaveID(aResource.ID);
    panel->SetSQLStr(aRun.SQL.Text());
    if (window && !aRun.Parent) {
        window->show();
        window->raise();
    }
    return panel;
}
