/*
 * Turns query rows into drawn charts and lets the user design, save, filter and click through
 * them. Opening a chart's query fires AfterOpen, which clears the drawing and rebuilds it from a
 * list of series definitions, stored as ini text in the Resources table; so the settings must be
 * loaded before the SQL is run. While a series reads its rows it also notes their record IDs with
 * table or resource names in a link store, and a click on a point looks there for what to open.
 * The designer form edits that same definition list in place. A separate chart draws used number
 * ranges as full-height coloured columns.
 */
#include "views/uCharts.h"

#include "controls/uBaseInputForm.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uTableRules.h"
#include "forms/uForms.h"
#include "forms/uGridForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Format.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QScreen>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <QPieSeries>
#include <algorithm>
#include <cmath>

namespace {

// Taken in this order by pie slices and by series without a colour of their own, so moving an
// entry changes the colours such charts show.
const qint32 NicePalette[NiceColorCount] = {0xF1D5C6, 0xDCCFD7, 0xCAE7F3, 0xDED3EB, 0xCAF3D8, 0xFFC8C8,
                                            0xA8DEDF, 0xDCDCC0, 0xF9CCD9, 0xD4D4D4, 0x000080, 0xDFDFCC,
                                            0xF0CAA6, 0xF5F0FF, 0x800000, 0xCCDFDF, 0x808000, 0x808080,
                                            0xDFCCDF, 0xC0DCC0, 0xCDFAFF, 0xFFF8F0, 0xFF00FF, 0xFFFF00};
const qint32 StrongPalette[StrongColorCount] = {0x004477, 0x008000, 0x774400, 0x000080, 0x808000,
                                                0x447700, 0x0077CC, 0x770044, 0x800000};

// The colour of a stored series whose settings hold no Color key.
const qint32 SkyBlue = 0xF0CAA6;

QString General()
{
    return QStringLiteral("General");
}

// A value that gives no valid colour is drawn grey rather than handed to Qt as an invalid QColor.
QColor ToQColor(qint32 aColour)
{
    const QColor c = ColorFromTColor(aColour);
    return c.isValid() ? c : QColor(Qt::gray);
}

// Labels with blanks before inner capitals ("SalesByMonth" -> "Sales By Month").
QString SpacedName(const QString &aName)
{
    QString out;
    for (int i = 0; i < aName.size(); ++i) {
        // A run of capitals stays together, since a blank goes in only where the character before
        // is neither a capital nor a space: "UserIDList" becomes "User IDList".
        if (i > 0 && aName[i].isUpper() && !aName[i - 1].isSpace() && !aName[i - 1].isUpper())
            out += u' ';
        out += aName[i];
    }
    return out;
}

// Tests AppExiting first, so DBObject() is not called while the program closes down. Code here
// that needs the database asks this before it uses DBObject().
bool DatabaseConnected()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

// The index of the point nearest a click on the series (the first of equals); -1 for none.
int NearestPoint(const QList<QPointF> &aPoints, const QPointF &aAt)
{
    int best = -1;
    double distance = 0;
    for (int k = 0; k < aPoints.size(); ++k) {
        // The distance is in the series' own values, not in pixels, so the axis with the larger
        // numbers weighs more.
        const double d = std::hypot(aPoints[k].x() - aAt.x(), aPoints[k].y() - aAt.y());
        // The strict comparison keeps the first of two equal distances: for points (0,0) and (4,0)
        // a click at (2,0) gives 0.
        if (best < 0 || d < distance) {
            best = k;
            distance = d;
        }
    }
    return best;
}

} // namespace

qint32 NiceColor(int aPosition)
{
    // The second modulo brings negative positions into range: -1 leaves -1 after the first, then
    // becomes NiceColorCount - 1, the last entry.
    return NicePalette[((aPosition % NiceColorCount) + NiceColorCount) % NiceColorCount];
}

qint32 StrongColor(int aPosition)
{
    // Wraps in both directions in the same way as NiceColor.
    return StrongPalette[((aPosition % StrongColorCount) + StrongColorCount) % StrongColorCount];
}

// Replaces the axes of the chart, which then owns the two new ones; pointers kept to the old axes
// are dead afterwards. Series must be in the chart before this call, as just those present are
// attached. The first axis goes to the bottom and the second to the left, whichever of them holds
// the values.
void SetChartAxes(TChart *aChart, QAbstractAxis *aX, QAbstractAxis *aY)
{
    QChart *c = aChart->chart();
    // A removed axis is no longer the chart's.
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    c->addAxis(aX, Qt::AlignBottom);
    c->addAxis(aY, Qt::AlignLeft);
    // Pies have no axes. The axes must already belong to the chart when a series is attached to
    // them, hence this loop after addAxis.
    for (QAbstractSeries *series : c->series())
        if (!qobject_cast<QPieSeries *>(series)) {
            series->attachAxis(aX);
            series->attachAxis(aY);
        }
    // New axes start out visible, so the chart's own setting has to be applied to them here.
    aX->setVisible(aChart->AxisVisible());
    aY->setVisible(aChart->AxisVisible());
}

// Empties the drawing but leaves titles, legend and the link stores alone; TvqChart::Clear deals
// with those.
void ClearChart(TChart *aChart)
{
    QChart *c = aChart->chart();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    aChart->RemoveAllSeries();
}

// Colours, labels and explodes the slices of a pie that already holds its values. aValues must be
// the full list in the order added, including values too small to get a slice, because colours are
// picked by position in that list.
void DressPie(TPieSeries *aPie, const QList<double> &aValues, const QList<QColor> &aColours, bool aPercent,
              int aExplode)
{
    QVariantList values;
    for (double v : aValues)
        values << v;
    // Must be set before the loop, since PieValueIndex reads this property to match slices to
    // values.
    aPie->setProperty("PieValues", values);
    const QList<QPieSlice *> slices = aPie->slices();
    for (QPieSlice *slice : slices) {
        const int index = PieValueIndex(aPie, slice);
        // The merged "Other" slice has index -1 and keeps the colour it came with, as does a slice
        // with no valid colour in the list.
        if (index >= 0 && index < aColours.size() && aColours[index].isValid())
            slice->setBrush(aColours[index]);
        if (aPercent)
            slice->setLabel(
                QStringLiteral("%1 %2%").arg(slice->label()).arg(slice->percentage() * 100, 0, 'f', 0));
    }
    // Pulls out the slice of the largest absolute value, the first one if several are equal.
    // aExplode is a percentage: 3 becomes a distance factor of 0.03.
    if (aExplode > 0 && !slices.isEmpty()) {
        QPieSlice *biggest = *std::max_element(slices.begin(), slices.end(), [](QPieSlice *a, QPieSlice *b) {
            return qAbs(a->value()) < qAbs(b->value());
        });
        biggest->setExploded(true);
        biggest->setExplodeDistanceFactor(aExplode / 100.0);
    }
}

// Gives the position in the value list that a slice stands for, or -1 for the merged slice and for
// one not in this pie. It repeats the merging rule to count which values got a slice of their own.
// With values 50, 1, 49 and a limit of 2, slice 0 is value 0, slice 1 is value 2, and slice 2
// gives -1.
int PieValueIndex(const TPieSeries *aPie, const QPieSlice *aSlice)
{
    const QList<QPieSlice *> slices = aPie->slices();
    const int at = int(slices.indexOf(const_cast<QPieSlice *>(aSlice)));
    if (at < 0)
        return -1;
    // Slices follow the values, less those merged into the one last "Other" slice.
    const QVariantList values = aPie->property("PieValues").toList();
    double total = 0;
    for (const QVariant &v : values)
        total += qAbs(v.toDouble());
    int shown = -1;
    for (int i = 0; i < values.size(); ++i) {
        // Shares are taken of the sum of absolute values, and with a sum of 0 nothing counts as
        // merged, which also avoids dividing by zero.
        const bool merged = aPie->OtherLimit() > 0 && total > 0 &&
                            qAbs(values[i].toDouble()) * 100.0 / total < aPie->OtherLimit();
        if (!merged && ++shown == at)
            return i;
    }
    return -1;
}

// Null for a chart that is not a TvqChart. The list still belongs to the chart, so the pointer
// must not outlive it.
TvqChartDefinition *ChartDefinitionOf(TChart *aChart)
{
    auto *chart = qobject_cast<TvqChart *>(aChart);
    return chart ? chart->ChartSeriesList.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TvqChartSeriesList

TvqChartSeriesList::TvqChartSeriesList()
{
    AxisVisible = true;
    LegendVisible = false;
}

TvqChartSeriesList::~TvqChartSeriesList() = default;

// The name shown in a list is held apart from the series' Title, so a caller that changes one has
// to set the other as well. An index out of range is ignored.
void TvqChartSeriesList::SetName(int aIndex, const QString &aName)
{
    if (aIndex >= 0 && aIndex < FNames.size())
        FNames[aIndex] = aName;
}

// Takes over the series. FNames and FSeries grow and shrink together, so one index serves both.
void TvqChartSeriesList::AddChartSeries(const QString &aName, std::unique_ptr<TvqChartSeries> aSeries)
{
    FNames << aName;
    FSeries.push_back(std::move(aSeries));
}

// Adds a series with default settings and returns it for filling in. The list owns it; the pointer
// holds until that series is deleted or the list cleared, and adding more series does not move it.
TvqChartSeries *TvqChartSeriesList::AddChartSeries()
{
    auto series = std::make_unique<TvqChartSeries>();
    TvqChartSeries *made = series.get();
    AddChartSeries(made->Title, std::move(series));
    return made;
}

TvqChartSeries *TvqChartSeriesList::GetChartSeries(int aIndex)
{
    return aIndex >= 0 && aIndex < Count() ? FSeries[size_t(aIndex)].get() : nullptr;
}

void TvqChartSeriesList::Delete(int aIndex)
{
    if (aIndex < 0 || aIndex >= Count())
        return;
    FNames.removeAt(aIndex);
    FSeries.erase(FSeries.begin() + aIndex);
}

// Goes back to the constructor's look: axes on, legend off. OnNeedToSave stays connected and is
// not called, so a caller that wants the change saved marks that itself.
void TvqChartSeriesList::Clear()
{
    FNames.clear();
    FSeries.clear();
    AxisVisible = true;
    LegendVisible = false;
    View3D = false;
    Title.clear();
    FooterText.clear();
}

void TvqChartSeriesList::SetNeedToSave(bool aNeedToSave)
{
    if (OnNeedToSave)
        OnNeedToSave(aNeedToSave);
}

QString TvqChartSeriesList::ObjectProperties()
{
    // Without this, sections of series deleted since the last call would stay in the text.
    FIni.Clear();
    FIni.WriteString(General(), QStringLiteral("DateSaved"), QDate::currentDate().toString(Qt::ISODate));
    FIni.WriteInteger(General(), QStringLiteral("SeriesCount"), Count());
    FIni.WriteString(General(), QStringLiteral("Title"), Title.join(u'\n'));
    FIni.WriteString(General(), QStringLiteral("FooterText"), FooterText.join(u'\n'));
    FIni.WriteBool(General(), QStringLiteral("View3D"), View3D);
    FIni.WriteBool(General(), QStringLiteral("LegendVisible"), LegendVisible);
    FIni.WriteBool(General(), QStringLiteral("AxisVisible"), AxisVisible);
    for (int i = 0; i < Count(); ++i) {
        const TvqChartSeries &s = *FSeries[size_t(i)];
        const QString section = QStringLiteral("Series") + QString::number(i);
        FIni.WriteString(section, QStringLiteral("ArrowAxisFieldName"), s.ArrowAxisFieldName);
        FIni.WriteString(section, QStringLiteral("XAxisFieldName"), s.XAxisFieldName);
        FIni.WriteString(section, QStringLiteral("YAxisFieldName"), s.YAxisFieldName);
        // CalcOption and SeriesType are stored as their numbers, so renumbering either enum would
        // change the meaning of charts already saved.
        FIni.WriteInteger(section, QStringLiteral("CalcOption"), int(s.CalcOption));
        FIni.WriteInteger(section, QStringLiteral("SeriesType"), int(s.SeriesType));
        FIni.WriteString(section, QStringLiteral("Title"), s.Title);
        FIni.WriteInteger(section, QStringLiteral("Color"), s.Color);
        FIni.WriteBool(section, QStringLiteral("ShowMarks"), s.ShowMarks);
    }
    return FIni.AsString();
}

// Replaces the whole definition by the stored one. Blank text leaves the state Clear makes: no
// series, axes on, legend and 3D off. Text that merely lacks those keys reads them as true
// instead.
void TvqChartSeriesList::SetObjectProperties(const QString &aText)
{
    Clear();
    if (aText.trimmed().isEmpty())
        return;
    FIni.SetAsString(aText);
    // Splitting an empty string would give a list with one empty line, and the rebuild would then
    // count the chart as having a title.
    const auto lines = [](const QString &aValue) {
        return aValue.isEmpty() ? QStringList() : aValue.split(u'\n');
    };
    const QString title = FIni.ReadString(General(), QStringLiteral("Title"), QString());
    Title = lines(title);
    FooterText = lines(FIni.ReadString(General(), QStringLiteral("FooterText"), QString()));
    View3D = FIni.ReadBool(General(), QStringLiteral("View3D"), true);
    LegendVisible = FIni.ReadBool(General(), QStringLiteral("LegendVisible"), true);
    AxisVisible = FIni.ReadBool(General(), QStringLiteral("AxisVisible"), true);
    const int count = FIni.ReadInteger(General(), QStringLiteral("SeriesCount"), 0);
    for (int i = 0; i < count; ++i) {
        const QString section = QStringLiteral("Series") + QString::number(i);
        auto s = std::make_unique<TvqChartSeries>();
        s->ArrowAxisFieldName = FIni.ReadString(section, QStringLiteral("ArrowAxisFieldName"), QString());
        s->XAxisFieldName = FIni.ReadString(section, QStringLiteral("XAxisFieldName"), QString());
        s->YAxisFieldName = FIni.ReadString(section, QStringLiteral("YAxisFieldName"), QString());
        // A number outside the enum is pulled to the nearest end, so a stored CalcOption of 7
        // becomes 2 and a SeriesType of 15 becomes 10.
        s->CalcOption =
            TChartCalcOption(qBound(0, FIni.ReadInteger(section, QStringLiteral("CalcOption"), 0), 2));
        s->SeriesType =
            TChartSeriesType(qBound(0, FIni.ReadInteger(section, QStringLiteral("SeriesType"), 0), 10));
        // A series stored without a title takes the chart's title text.
        s->Title = FIni.ReadString(section, QStringLiteral("Title"), title);
        s->Color = FIni.ReadInteger(section, QStringLiteral("Color"), SkyBlue);
        s->ShowMarks = FIni.ReadBool(section, QStringLiteral("ShowMarks"), false);
        // Copied first: in one call, the series could be moved into its parameter before its Title
        // was read.
        const QString name = s->Title;
        AddChartSeries(name, std::move(s));
    }
}

// ---------------------------------------------------------------------------------------------
// TvqChart

// What the series of one rebuild share: the category labels, the bar series by kind, the stacked
// areas' top line and the pies drawn so far.
struct TSeriesBuild
{
    // The X texts of the rows, one per row, used as the category axis of areas, bars and lines.
    QStringList Categories;
    bool Horizontal = false;
    // Set by arrows, bubbles and XY points, which place their points by number; one such series is
    // enough to give the whole chart a numeric axis instead of categories.
    bool ValueAxes = false;
    // Keyed by the series type, so that definitions of the same bar kind become sets of one bar
    // series and stand side by side or stack.
    QHash<int, QAbstractBarSeries *> Bars;
    // The upper line of the last area drawn, on which the next one is stacked; null until there is
    // one.
    QLineSeries *AreaTop = nullptr;
    QList<TPieSeries *> Pies;
    bool MultiLineLabels = false;
};

TvqChart::TvqChart(QWidget *aOwner, const QString &aTitle)
    : TChart(aOwner), Q(new TvqQuery(this)), ChartSeriesList(std::make_unique<TvqChartSeriesList>())
{
    setObjectName(QStringLiteral("Chart"));
    chart()->setBackgroundBrush(Qt::white);
    chart()->setPlotAreaBackgroundVisible(false);
    setCursor(Qt::PointingHandCursor);
    QFont font(QStringLiteral("Tahoma"), 10);
    font.setBold(true);
    chart()->setTitleFont(font);
    chart()->setTitleBrush(Qt::black);
    SetLegendVisible(false);
    SetAxisVisible(false);
    if (!aTitle.isEmpty())
        SetTitleLines({aTitle});
    ChartSeriesList->OnNeedToSave = [this](bool aNeed) { NeedToSave = aNeed; };
    // This is what draws the chart: each time the query opens, the series are built again from the
    // definition list.
    Q->AfterOpen = [this](TDataSet &) { OpenQUpdateSeries(); };

    ChartMenu = new TvqChartMenu(this);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aAt) { ChartMenu->popup(mapToGlobal(aAt)); });

    pmDesignChart = new TvqPopupMenu(this);
    pmDesignChart->AddItem(
        QStringLiteral("Clear Data Series"), [this](QObject *) { ClearDataSeriesClick(); },
        QStringLiteral("Click here to completely clear the chart of all lines / series"), 105);
    pmDesignChart->AddItem(
        QStringLiteral("Design Chart"), [this](QObject *) { ShowChartDesigner(); },
        QStringLiteral("Click here to open a window allowing you to add new data to the chart"), 155);
    miSaveSettings = pmDesignChart->AddItem(
        QStringLiteral("Save Settings"), [this](QObject *) { SaveChartClick(); },
        QStringLiteral("Click here to Save the current chart settings"), 60);
    // Asked as the menu opens, since NeedToSave changes in several places that do not know the
    // menu.
    connect(pmDesignChart, &QMenu::aboutToShow, this, [this] { miSaveSettings->setEnabled(NeedToSave); });
    // The labels and bubble sizes are in pixels, so they must be worked out again when the plot
    // area is resized or moved.
    connect(chart(), &QChart::plotAreaChanged, this, [this] { PlacePointLabels(); });
}

TvqChart::~TvqChart()
{
    // The designer writes into the series list as it closes: it goes before the list does.
    delete ChartDesignForm.data();
}

void TvqChart::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = std::move(aIni);
}

// An ID of 0 or below is ignored and the earlier one stays, so a link to a resource cannot be
// removed here.
void TvqChart::SetSaveID(int aSaveID)
{
    if (aSaveID <= 0)
        return;
    FSaveID = aSaveID;
}

// Loads the series definitions of the linked resource. With no ID, no connection or no such
// resource the list is cleared, so the settings of an earlier chart do not linger. It draws
// nothing; the next opening of the query or a call of OpenQUpdateSeries does.
void TvqChart::LoadSettings()
{
    TvqResource *res = FSaveID > 0 && DatabaseConnected() ? ResourceByID(FSaveID) : nullptr;
    ChartSeriesList->SetObjectProperties(res ? res->ObjectProperties : QString());
}

void TvqChart::SaveSettings()
{
    SaveChartClick();
}

// Writes the definition to the chart's resource. Success means that the database reported a row
// changed; otherwise NeedToSave goes back to true and the user is told why.
void TvqChart::SaveChartClick()
{
    NeedToSave = false;
    // The title, footer and other looks can be changed on the chart itself, so they are copied
    // into the list before it is turned into text.
    ChartSeriesList->AxisVisible = AxisVisible();
    ChartSeriesList->Title = TitleLines();
    ChartSeriesList->View3D = View3D();
    ChartSeriesList->LegendVisible = LegendVisible();
    ChartSeriesList->FooterText = FooterLines();
    const QString text = ChartSeriesList->ObjectProperties();
    qint64 written = 0;
    QString failure;
    if (!DatabaseConnected()) {
        // The checks run from connection to permission, and the first to fail supplies the text of
        // the message.
        failure = QStringLiteral("not connected");
    } else if (!MetadataWriteAllowed(QStringLiteral("Resources"))) {
        failure = QStringLiteral("not at your SecurityLevel");
    } else {
        TvqQuery *q = DBObject()->ExecQ();
        try {
            // The shared query is closed before use and again afterwards, on failure too, so that
            // this statement is not left in it for the next user.
            q->CloseUnprepare();
            q->SetSQL(Format(
                QStringLiteral(" UPDATE \"Resources\" SET ObjectProperties = :ObjProp  WHERE ID = %d "),
                {FSaveID}));
            // Passed as a parameter, so quotes and line breaks in the settings need no escaping.
            q->ParamByName(QStringLiteral("ObjProp"))->SetAsMemo(text);
            q->ExecSQL();
            written = q->RowsAffected();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        q->CloseUnprepare();
    }
    if (written > 0) {
        // The resource held in memory is changed just after the database took the text, so the two
        // stay the same and a later LoadSettings finds the new settings.
        if (TvqResource *res = ResourceByID(FSaveID))
            res->ObjectProperties = text;
        ShowTimedMessage(QStringLiteral("Chart settings saved."));
        return;
    }
    NeedToSave = true;
    // No error and no row written means that the UPDATE matched nothing.
    if (failure.isEmpty())
        failure = Format(QStringLiteral("no resource with ID %d"), {FSaveID});
    ShowMessageOrTrace(Format(QStringLiteral("Chart settings were not saved: %s"), {failure}));
}

// Runs the query at once, even when the text is the same as before.
void TvqChart::SetSQLStr(const QString &aSQLStr)
{
    FSQLStr = aSQLStr;
    RunSQL();
}

// Empties the chart and opens the query afresh; the drawing is done by AfterOpen. Blank SQL leaves
// the chart empty.
void TvqChart::RunSQL()
{
    Clear();
    // A filter belongs to the rows it was made for and could name fields the new query lacks.
    Q->SetFilter(QString());
    Q->SetFiltered(false);
    if (FSQLStr.trimmed().isEmpty())
        return;
    // With an ID above 0 the text is a template: for ID 7, "WHERE ID = %d" runs as "WHERE ID = 7".
    // Without an ID it runs as it stands.
    const QString sql = ID > 0 ? Format(FSQLStr, {ID}) : FSQLStr;
    Q->RefreshData(sql);
}

void TvqChart::RefreshDataClick()
{
    RunSQL();
}

// Does nothing without open data or while no filter dialog is installed. The series are rebuilt
// afterwards from the rows that the filter lets through.
void TvqChart::FilterDataClick()
{
    if (!Q->Active() || !DataSeam().DBServices.FilterDialog)
        return;
    DBObject()->FilterData(Q, QString());
    OpenQUpdateSeries();
}

// Empties the drawing and the link stores but keeps the series definitions, which the rebuild
// needs. The axes are switched on again and the titles emptied, so callers that want another look
// must set it after this call.
void TvqChart::Clear()
{
    SetAxisVisible(true);
    SetFooterLines({});
    SetTitleLines({});
    SetLegendVisible(false);
    // The labels hold pointers to their series, and removing axes or series can move the plot area
    // and so call PlacePointLabels. The list therefore has to be empty before ClearChart deletes
    // the series.
    for (const TPointLabel &l : FPointLabels)
        delete l.Item;
    FPointLabels.clear();
    ClearChart(this);
    // Stores and kinds share one index, so both are emptied together and the next series starts at
    // 0 again.
    IDTableLinkList.clear();
    FLinkKinds.clear();
    update();
}

// Gives a point series text labels of its own, label i for point i. The series must already be in
// the chart, since the labels are placed by its coordinates.
void TvqChart::AddPointLabels(QXYSeries *aSeries, const QStringList &aLabels)
{
    aSeries->setProperty("PointLabels", aLabels);
    for (int i = 0; i < aLabels.size(); ++i) {
        // An empty label makes no item, but the index still counts it, so the labels after it stay
        // with their own points.
        if (aLabels[i].isEmpty())
            continue;
        // The item is a child of the chart, raised above the series; Clear deletes it when the
        // points go.
        auto *item = new QGraphicsSimpleTextItem(aLabels[i], chart());
        item->setZValue(10);
        FPointLabels.push_back({aSeries, i, item});
    }
    PlacePointLabels();
}

// Turns values into pixels: bubble sizes first, then label positions. It runs after a rebuild and
// whenever the plot area changes, because both depend on the current axis ranges.
void TvqChart::PlacePointLabels()
{
    for (QAbstractSeries *series : chart()->series()) {
        auto *xy = qobject_cast<QXYSeries *>(series);
        if (!xy)
            continue;
        const QVariantList radii = xy->property("BubbleRadii").toList();
        if (radii.isEmpty() || xy->count() == 0)
            continue;
        // The distance in pixels between 0 and 1 on the vertical axis is the scale for the radii.
        const QPointF origin = chart()->mapToPosition(QPointF(0, 0), xy);
        const QPointF unit = chart()->mapToPosition(QPointF(0, 1), xy);
        const double perUnit = std::abs(origin.y() - unit.y());
        // The size is a diameter. A value of 100 has radius 5, so at 4 pixels per unit the bubble
        // is 40 pixels wide; tiny ones are kept at 2 pixels so they can still be seen.
        for (int i = 0; i < radii.size() && i < xy->count(); ++i)
            xy->setPointConfiguration(i, QXYSeries::PointConfiguration::Size,
                                      qMax(2.0, 2 * radii[i].toDouble() * perUnit));
    }
    for (const TPointLabel &l : FPointLabels)
        if (l.Index < l.Series->count()) {
            // The label stands 6 pixels to the right of its point and 2 pixels above it.
            const QPointF at = chart()->mapToPosition(l.Series->at(l.Index), l.Series);
            l.Item->setPos(at + QPointF(6, -l.Item->boundingRect().height() - 2));
        }
}

// Removes the definitions too, unlike Clear, while the query stays open. The stored settings are
// unchanged until the user saves.
void TvqChart::ClearDataSeriesClick()
{
    Clear();
    ChartSeriesList->Clear();
    Q->SetFilter(QString());
    Q->SetFiltered(false);
    NeedToSave = true;
}

// Null when the index is out of range. The store belongs to the chart and goes with the next
// Clear.
TvqIDTableNameResStrStore *TvqChart::LinkStore(int aIndex) const
{
    return aIndex >= 0 && aIndex < int(IDTableLinkList.size()) ? IDTableLinkList[size_t(aIndex)].get()
                                                               : nullptr;
}

// Steps on before it reads. The position is not reset by Clear, so a rebuild carries on through
// the palette rather than starting over.
qint32 TvqChart::NextNiceColor()
{
    NiceColorNumber = (NiceColorNumber + 1) % NiceColorCount;
    return NiceColor(NiceColorNumber);
}

qint32 TvqChart::NextStrongColor()
{
    StrongColorNumber = (StrongColorNumber + 1) % StrongColorCount;
    return StrongColor(StrongColorNumber);
}

// NextPaletteColor marks a series without a colour of its own; just then does the palette move on.
// Areas, bars and lines ask for the strong palette, arrows and bubbles for the light one.
qint32 TvqChart::SeriesColor(const TvqChartSeries &aSeries, bool aStrong)
{
    if (aSeries.Color != NextPaletteColor)
        return aSeries.Color;
    return aStrong ? NextStrongColor() : NextNiceColor();
}

// Opens a link store for the next series and returns its index, which the click handlers keep. The
// kind is judged by the query's columns, with ResourceName winning over a table column. It must
// run before the rows are read, since RecordPoint writes to the last store.
int TvqChart::RegisterSeries()
{
    QString kind = QStringLiteral("Unknown");
    if (Q->FindField(QStringLiteral("ResourceName")))
        kind = QStringLiteral("Resource");
    else if (Q->FindField(QStringLiteral("TableName")) || Q->FindField(QStringLiteral("LinkTable")))
        kind = QStringLiteral("BusinessObject");
    IDTableLinkList.push_back(std::make_unique<TvqIDTableNameResStrStore>());
    FLinkKinds << kind;
    return int(IDTableLinkList.size()) - 1;
}

// Notes what the current row leads to. The table comes from TableName, else LinkTable, else the
// chart's TargetTableName. Nothing is stored for a row without a usable ID or with neither a table
// nor a resource name.
void TvqChart::RecordPoint()
{
    if (IDTableLinkList.empty())
        return;
    const TField *id = Q->FindField(QStringLiteral("ID"));
    const int recordID = id ? id->AsInteger() : -1;
    QString table;
    if (const TField *f = Q->FindField(QStringLiteral("TableName")))
        table = f->AsString();
    else if (const TField *f = Q->FindField(QStringLiteral("LinkTable")))
        table = f->AsString();
    else
        table = TargetTableName;
    QString resource;
    if (const TField *f = Q->FindField(QStringLiteral("ResourceName")))
        resource = f->AsString();
    if (recordID != -1 && (!table.isEmpty() || !resource.isEmpty()))
        IDTableLinkList.back()->AddIDTableNameContent(recordID, table, resource);
}

// Redraws the whole chart from the definition list and the rows of the query. When the query is
// closed, just the titles and the look are set.
void TvqChart::OpenQUpdateSeries()
{
    Clear();
    const TvqChartSeriesList &list = *ChartSeriesList;
    // The look is set after Clear, which would otherwise wipe it.
    SetTitleLines(list.Title);
    SetTitleVisible(!list.Title.isEmpty());
    SetFooterLines(list.FooterText);
    SetLegendVisible(list.LegendVisible);
    SetView3D(list.View3D);
    TSeriesBuild build;
    if (Q->Active())
        for (int i = 0; i < ChartSeriesList->Count(); ++i)
            AddChartSeries(*ChartSeriesList->GetChartSeries(i), build);
    // The axes: categories for bars, lines and areas; values for the point kinds.
    const bool anyAxisSeries = std::any_of(chart()->series().cbegin(), chart()->series().cend(),
                                           [](QAbstractSeries *s) { return !qobject_cast<QPieSeries *>(s); });
    // A chart of pies alone gets no axes.
    if (anyAxisSeries) {
        QAbstractAxis *categories = nullptr;
        if (!build.Categories.isEmpty() && !build.ValueAxes) {
            auto *axis = new QBarCategoryAxis;
            axis->append(build.Categories);
            categories = axis;
        } else {
            categories = new QValueAxis;
        }
        auto *values = new QValueAxis;
        // SetChartAxes puts its first axis at the bottom, so for horizontal bars the value axis
        // goes first.
        if (build.Horizontal)
            SetChartAxes(this, values, categories);
        else
            SetChartAxes(this, categories, values);
        // The ranges cover every series, stacked ones at their sums, and start at 0 for values.
        double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
        bool xSeen = false;
        // The X range starts at the first point seen and need not include 0, unlike the value
        // range.
        const auto seeX = [&](double aX) {
            xLow = xSeen ? qMin(xLow, aX) : aX;
            xHigh = xSeen ? qMax(xHigh, aX) : aX;
            xSeen = true;
        };
        bool whole = true;
        // Both ends start at 0, so 0 is in the value range even when the values are far from it,
        // and bars are drawn from a visible base.
        const auto seeY = [&](double aY) {
            yLow = qMin(yLow, aY);
            yHigh = qMax(yHigh, aY);
            whole = whole && aY == std::floor(aY);
        };
        for (QAbstractSeries *series : chart()->series()) {
            // The upper line of an area already includes the areas below it, so it serves as the
            // measure of the stack.
            if (auto *area = qobject_cast<QAreaSeries *>(series))
                series = area->upperSeries();
            if (auto *xy = qobject_cast<QXYSeries *>(series)) {
                for (const QPointF &p : xy->points()) {
                    seeX(p.x());
                    seeY(p.y());
                }
            } else if (auto *bars = qobject_cast<QAbstractBarSeries *>(series)) {
                const bool stacked = series->type() == QAbstractSeries::SeriesTypeStackedBar ||
                                     series->type() == QAbstractSeries::SeriesTypeHorizontalStackedBar;
                QList<double> sums;
                for (QBarSet *set : bars->barSets())
                    for (int i = 0; i < set->count(); ++i) {
                        if (sums.size() <= i)
                            sums << 0.0;
                        // Stacked bars reach the sum of their sets: 3 and 4 in one category need
                        // room for 7. Side by side, the taller one decides.
                        sums[i] = stacked ? sums[i] + set->at(i) : qMax(sums[i], set->at(i));
                        seeY(set->at(i));
                    }
                for (double sum : std::as_const(sums))
                    seeY(sum);
            }
        }
        // Leaves 5 percent above the highest value, so 40 gives 42. When the values are all 0 the
        // axis runs from 0 to 1, since a range of no height cannot be drawn.
        values->setRange(yLow, yHigh > yLow ? yHigh * 1.05 : yLow + 1);
        values->applyNiceNumbers();
        if (whole) {
            // Counts: every tick on a whole number, labelled without decimals.
            const double step = (values->max() - values->min()) / qMax(1, values->tickCount() - 1);
            if (step != std::floor(step)) {
                values->setTickType(QValueAxis::TicksDynamic);
                values->setTickAnchor(0);
                values->setTickInterval(qMax(1.0, std::ceil(step)));
            }
            values->setLabelFormat(QStringLiteral("%.0f"));
        }
        if (auto *v = qobject_cast<QValueAxis *>(categories)) {
            // Points from 1 to 11 get 0.8 on both sides, which keeps the outer ones off the frame.
            // If they share one X value the margin is 1.
            const double margin = xHigh > xLow ? (xHigh - xLow) * 0.08 : 1;
            v->setRange(xLow - margin, xHigh + margin);
        }
        // Labels and bubbles were first placed while the series had no final axes, so they are
        // placed again now that the ranges stand.
        PlacePointLabels();
    }
    SetAxisVisible(list.AxisVisible);
    update();
    emit SeriesRebuilt();
}

// Builds one definition into the chart. Arrows, bubbles, pies and XY points read the rows
// themselves and return from the first switch; areas, bars and lines first collect their values
// below and are drawn by the second. A field the query does not have counts as 0 or as empty text.
void TvqChart::AddChartSeries(TvqChartSeries &aSeries, TSeriesBuild &aBuild)
{
    TField *x = Q->FindField(aSeries.XAxisFieldName);
    TField *y = Q->FindField(aSeries.YAxisFieldName);
    TField *label = Q->FindField(aSeries.ArrowAxisFieldName);
    // A text that is no number counts as 0 rather than stopping the chart.
    const auto number = [](const TField *f) {
        bool ok = false;
        const double v = f ? f->Value().toDouble(&ok) : 0.0;
        return ok ? v : 0.0;
    };
    const auto text = [](const TField *f) { return f ? f->AsString() : QString(); };
    const int store = RegisterSeries();

    switch (aSeries.SeriesType) {
    case cstArrow: {
        QStringList labels;
        const QColor colour = ToQColor(SeriesColor(aSeries, false));
        auto *heads = new QScatterSeries;
        heads->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
        heads->setMarkerSize(20);
        heads->setColor(colour);
        heads->setName(aSeries.Title);
        // Rows are numbered from 1 as the X position, so the click handler takes 1 off again.
        int n = 0;
        for (Q->First(); !Q->Eof(); Q->Next()) {
            ++n;
            auto *shaft = new QLineSeries;
            shaft->setPen(QPen(colour, 3));
            shaft->append(n, number(x));
            shaft->append(n, number(y));
            shaft->setPointLabelsVisible(true);
            shaft->setPointLabelsFormat(QString());
            AddSeries(shaft);
            // The shafts are separate line series, one per row; without this each would add its
            // own entry to the legend beside that of the heads.
            if (QLegendMarker *marker = chart()->legend()->markers(shaft).value(0))
                marker->setVisible(false);
            heads->append(n, number(y));
            labels << text(label);
            RecordPoint();
        }
        AddSeries(heads);
        AddPointLabels(heads, labels);
        connect(heads, &QXYSeries::clicked, this, [this, heads, store](const QPointF &p) {
            PointClicked(store, int(std::lround(p.x())) - 1);
            Q_UNUSED(heads);
        });
        aBuild.ValueAxes = true;
        aBuild.MultiLineLabels = true;
        return;
    }
    case cstBubble: {
        QStringList labels;
        const QColor colour = ToQColor(SeriesColor(aSeries, false));
        auto *bubbles = new QScatterSeries;
        bubbles->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        bubbles->setColor(colour);
        bubbles->setName(aSeries.Title);
        QVariantList radii;
        for (Q->First(); !Q->Eof(); Q->Next()) {
            radii << number(y) / 20.0;
            bubbles->append(number(y), number(x));
            labels << text(label);
            RecordPoint();
        }
        // The radius is in the value axis' units: drawn to scale whenever the plot changes.
        bubbles->setProperty("BubbleRadii", radii);
        AddSeries(bubbles);
        AddPointLabels(bubbles, labels);
        connect(bubbles, &QXYSeries::clicked, this, [this, bubbles, store](const QPointF &p) {
            PointClicked(store, NearestPoint(bubbles->points(), p));
        });
        aBuild.ValueAxes = true;
        return;
    }
    case cstMultiPie:
    case cstPie: {
        auto *pie = new TPieSeries;
        pie->setName(aSeries.Title);
        // Values under 2 percent of the pie are merged into one slice; PieValueIndex uses the same
        // limit to find its way back to the rows.
        pie->SetOtherLimit(2);
        QList<double> values;
        QList<QColor> colours;
        for (Q->First(); !Q->Eof(); Q->Next()) {
            pie->AddValue(text(x), number(y));
            values << number(y);
            // A pie takes a new colour for each row, so the definition's own colour plays no part.
            colours << ToQColor(NextNiceColor());
            RecordPoint();
        }
        pie->SetMarksVisible(true);
        DressPie(pie, values, colours, true, 3);
        if (aSeries.SeriesType == cstMultiPie && !aBuild.Pies.isEmpty()) {
            // Rings around the pies before: each new one a band outside the last.
            const int rings = int(aBuild.Pies.size()) + 1;
            for (int k = 0; k < rings; ++k) {
                TPieSeries *p = k < aBuild.Pies.size() ? aBuild.Pies[k] : pie;
                // With two pies the inner one is a disc of size 0.35 and the outer one a ring from
                // 0.35 to 0.7. The earlier pies are resized as well, so the whole group stays
                // within 0.7 of the plot.
                p->setHoleSize(k == 0 ? 0.0 : 0.7 * k / rings);
                p->setPieSize(0.7 * (k + 1) / rings);
            }
        }
        aBuild.Pies << pie;
        AddSeries(pie);
        connect(pie, &QPieSeries::clicked, this,
                [this, pie, store](QPieSlice *aSlice) { PointClicked(store, PieValueIndex(pie, aSlice)); });
        return;
    }
    case cstXY: {
        auto *points = new QScatterSeries;
        points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        points->setMarkerSize(14);
        QColor colour = ToQColor(aSeries.Color == NextPaletteColor ? NextStrongColor() : aSeries.Color);
        // Partly transparent, so points that lie on each other can be told apart.
        colour.setAlphaF(0.7);
        points->setColor(colour);
        points->setBorderColor(colour.darker(130));
        points->setName(aSeries.Title);
        // Texts and dates have no place on a number axis, so they are numbered instead.
        const bool categories = x && (x->DataType() == ftString || x->DataType() == ftDate);
        int category = 0;
        QStringList labels;
        QString previous;
        bool first = true;
        for (Q->First(); !Q->Eof(); Q->Next()) {
            if (categories) {
                const QString now = text(x);
                // A new number starts when the text differs from the row before: A, A, B, A become
                // 1, 1, 2, 3. Equal values share a position only when the query returns them next
                // to each other.
                if (first || now != previous)
                    ++category;
                first = false;
                previous = now;
                points->append(category, number(y));
                labels << now;
            } else {
                points->append(number(x), number(y));
                labels << text(label);
            }
            RecordPoint();
        }
        AddSeries(points);
        // A category's number says nothing by itself, so its text is shown even when marks are
        // switched off.
        if (aSeries.ShowMarks || categories)
            AddPointLabels(points, labels);
        connect(points, &QXYSeries::clicked, this, [this, points, store](const QPointF &p) {
            PointClicked(store, NearestPoint(points->points(), p));
        });
        aBuild.ValueAxes = true;
        return;
    }
    default:
        break;
    }

    // Areas, bars and lines: one value per row, labelled with the X text.
    QList<QPair<QString, double>> values;
    // The row in the query that each value belongs to. It serves as the X position, so smoothed
    // and plain series line up on the same categories.
    QList<int> rows;
    // With stNone no values are collected and the series is drawn empty.
    if (aSeries.CalcOption != stNone) {
        QList<double> ys;
        QStringList xs;
        for (Q->First(); !Q->Eof(); Q->Next()) {
            ys << number(y);
            xs << text(x);
            RecordPoint();
        }
        if (aSeries.CalcOption == stSeries) {
            for (int i = 0; i < ys.size(); ++i) {
                values.append({xs[i], ys[i]});
                rows << i;
            }
        } else {
            // A five-row rolling mean, from the fifth row on; fewer rows give no points.
            for (int i = 4; i < ys.size(); ++i) {
                double sum = 0;
                for (int k = i - 4; k <= i; ++k)
                    sum += ys[k];
                values.append({xs[i], sum / 5.0});
                rows << i;
            }
        }
        // The series share one query and so have the same number of rows, which means that the
        // first to get here names the categories.
        if (aBuild.Categories.size() < xs.size())
            aBuild.Categories = xs;
    }
    const QColor colour = ToQColor(SeriesColor(aSeries, true));
    switch (aSeries.SeriesType) {
    case cstArea: {
        // Areas are stacked by adding the height of the area before at the same row: 3 at row 2,
        // then 4, puts the second line at 7. Where the area before has no point the base is 0.
        auto *upper = new QLineSeries;
        QLineSeries *lower = nullptr;
        if (aBuild.AreaTop) {
            lower = new QLineSeries;
            // The line is copied, so each area has boundary lines of its own.
            for (const QPointF &p : aBuild.AreaTop->points())
                lower->append(p);
        }
        for (int i = 0; i < values.size(); ++i) {
            double base = 0;
            if (aBuild.AreaTop)
                for (const QPointF &p : aBuild.AreaTop->points())
                    if (int(p.x()) == rows[i])
                        base = p.y();
            upper->append(rows[i], base + values[i].second);
        }
        auto *area = new QAreaSeries(upper, lower);
        area->setName(aSeries.Title);
        area->setColor(colour);
        area->setBorderColor(colour.darker(140));
        area->setPointLabelsVisible(aSeries.ShowMarks);
        area->setPointLabelsFormat(QStringLiteral("@yPoint"));
        aBuild.AreaTop = upper;
        AddSeries(area);
        connect(area, &QAreaSeries::clicked, this, [this, store, rows](const QPointF &p) {
            PointClicked(store, int(rows.indexOf(int(std::lround(p.x())))));
        });
        return;
    }
    case cstLine: {
        auto *line = new QLineSeries;
        line->setName(aSeries.Title);
        line->setPen(QPen(colour, 4));
        for (int i = 0; i < values.size(); ++i)
            line->append(rows[i], values[i].second);
        line->setPointLabelsVisible(aSeries.ShowMarks);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        AddSeries(line);
        connect(line, &QXYSeries::clicked, this, [this, store, rows](const QPointF &p) {
            PointClicked(store, int(rows.indexOf(int(std::lround(p.x())))));
        });
        return;
    }
    default: {
        // A reference into the hash: the series made below is stored there through it, and the
        // next definition of the same type finds it.
        QAbstractBarSeries *&bars = aBuild.Bars[int(aSeries.SeriesType)];
        const bool isNew = !bars;
        if (!bars) {
            switch (aSeries.SeriesType) {
            case cstHorizBar:
                bars = new QHorizontalBarSeries;
                break;
            case cstHorizMultibar:
                bars = new QHorizontalStackedBarSeries;
                break;
            case cstVertMultibar:
                bars = new QStackedBarSeries;
                break;
            default:
                bars = new QBarSeries;
                break;
            }
        }
        // The last bar series decides the direction of the axes for the whole chart.
        aBuild.Horizontal = aSeries.SeriesType == cstHorizBar || aSeries.SeriesType == cstHorizMultibar;
        auto *set = new QBarSet(aSeries.Title);
        set->setColor(colour);
        // Bars stand per category: a smoothed series leaves its first four empty.
        QList<double> byRow(aBuild.Categories.size(), 0.0);
        for (int i = 0; i < values.size(); ++i)
            if (rows[i] < byRow.size())
                byRow[rows[i]] = values[i].second;
        for (double v : std::as_const(byRow))
            set->append(v);
        bars->append(set);
        bars->setLabelsVisible(aSeries.ShowMarks);
        connect(set, &QBarSet::clicked, this,
                [this, store, rows](int aIndex) { PointClicked(store, int(rows.indexOf(aIndex))); });
        // The bar series goes into the chart once; later sets join the one already there.
        if (isNew)
            AddSeries(bars);
        else
            SetView3D(View3D()); // shades the sets added since
        if (aSeries.SeriesType == cstVertBar)
            aBuild.MultiLineLabels = true;
        return;
    }
    }
}

// Acts on the entry stored for a click. For a business object the record ID is set on it and its
// parent cleared; for a resource the SQL is shown in a grid. An index of -1, an unknown kind or a
// resource without SQL ends in the message at the bottom.
void TvqChart::PointClicked(int aStore, int aIndex)
{
    const QString kind = FLinkKinds.value(aStore);
    TvqIDTableNameResStrStore *store = LinkStore(aStore);
    if (store && aIndex >= 0 && aIndex < store->Count()) {
        const int id = store->GetID(aIndex);
        const QString table = store->GetTableName(aIndex);
        if (kind == QLatin1String("BusinessObject")) {
            if (id > 1)
                if (TvqBusinessObject *bo = BusinessObjectByName(table)) {
                    bo->SetID(id);
                    bo->SetParent(nullptr);
                }
            return;
        }
        if (kind == QLatin1String("Resource")) {
            const QString resourceName = store->GetContent(aIndex);
            QString sql = ResourceSQLByName(resourceName);
            if (!sql.trimmed().isEmpty()) {
                // The ID is filled in just when the text has a place for it. SQL without one skips
                // Format, so a percent sign in a LIKE pattern is left alone.
                if (sql.contains(QLatin1String("%d")) || sql.contains(QLatin1String("%0:d")) ||
                    sql.contains(QLatin1String("%1:d")))
                    sql = Format(sql, {id, id});
                auto *grid = qobject_cast<TvqRawDataGridWindow *>(GridForm.data());
                // One grid window is reused for further clicks and made again if it has gone.
                if (!grid) {
                    // The window needs the query to be made, so the query starts without a parent
                    // and is then given to the window, which deletes it.
                    auto *q = new TvqQuery;
                    grid = new TvqRawDataGridWindow(window(), QStringLiteral("ChartGridForm"), q);
                    q->setParent(grid);
                    grid->setWindowFlag(Qt::Window);
                    grid->setObjectName(QStringLiteral("ChartGridForm"));
                    GridForm = grid;
                }
                grid->setProperty("TableName", table);
                grid->setWindowTitle(Format(QStringLiteral("Data grid view of \"%s\": %s"),
                                            {table, SpacedName(resourceName)}));
                grid->SetSQLStr(sql);
                grid->show();
                grid->raise();
                return;
            }
        }
    }
    ShowTimedMessage(
        QStringLiteral("No Resource associated with this Chart, nothing to show when you click on a value"));
}

// Opens the designer on the current query's columns. It works straight on ChartSeriesList, so its
// edits are in the list before it closes; ChangesMade tells whether to redraw and to offer saving.
void TvqChart::ShowChartDesigner()
{
    if (!Q->Active() || Q->IsEmpty()) {
        ShowMessageOrTrace(QStringLiteral("No data, or data not opened, cannot continue"));
        return;
    }
    const QStringList fields = Q->FieldNames();
    // An empty chart starts with one series on the first two columns, X then Y. A query with a
    // single column uses it for both.
    if (ChartSeriesList->Count() == 0) {
        TvqChartSeries *s = ChartSeriesList->AddChartSeries();
        s->XAxisFieldName = fields.value(0);
        s->YAxisFieldName = fields.value(fields.size() > 1 ? 1 : 0);
    }
    if (!ChartDesignForm)
        ChartDesignForm = new TvqChartSeriesDesignForm(this, ChartSeriesList.get(), fields);
    else
        ChartDesignForm->SetFieldNames(fields);
    ChartDesignForm->ChangesMade = false;
    // Has to follow the setting of the field names, which empties the combo boxes and so loses
    // their selection.
    ChartDesignForm->LoadFromList();
    ChartDesignForm->ShowModal();
    // The form pointer is tested again, as the form may have been deleted while it was open.
    if (ChartDesignForm && ChartDesignForm->ChangesMade) {
        OpenQUpdateSeries();
        NeedToSave = true;
    }
}

// Adds a value to the first series, whatever its kind; without a series it does nothing. The
// caption and colour are used by pies, while bars and points take the value alone.
void TvqChart::Add(const QString &aCaption, qint32 aColour, double aValue)
{
    QAbstractSeries *first = Series(0);
    if (auto *pie = qobject_cast<TPieSeries *>(first)) {
        // DressPie needs the full lists of values and colours, so both are kept as properties on
        // the pie and extended with each call.
        QVariantList values = pie->property("PieValues").toList();
        QList<double> all;
        for (const QVariant &v : values)
            all << v.toDouble();
        all << aValue;
        QList<QColor> colours = pie->property("PieColours").value<QList<QColor>>();
        colours << ToQColor(aColour);
        pie->setProperty("PieColours", QVariant::fromValue(colours));
        pie->AddValue(aCaption, aValue);
        DressPie(pie, all, colours, true, 10);
    } else if (auto *bars = qobject_cast<QAbstractBarSeries *>(first)) {
        if (bars->count() == 0)
            bars->append(new QBarSet(QString()));
        bars->barSets().constFirst()->append(aValue);
    } else if (auto *xy = qobject_cast<QXYSeries *>(first)) {
        // The count before adding is the X position, so points run 0, 1, 2 and so on.
        xy->append(xy->count(), aValue);
    }
}

void TvqChart::Add(const QString &aCaption, double aValue)
{
    Add(aCaption, NextNiceColor(), aValue);
}

// Draws a part against its whole: 80 and 20 give a remainder of 60 and a used part of 20, labelled
// 75% and 25%. If the part is larger than the whole the pie stays empty, since a negative
// remainder has no slice.
void TvqChart::PercentUsedPie(double aWhole, double aPart)
{
    Clear();
    auto *pie = new TPieSeries;
    pie->SetMarksVisible(true);
    AddSeries(pie);
    if (aWhole >= aPart) {
        pie->AddValue(QStringLiteral("Remainder"), aWhole - aPart);
        pie->AddValue(QStringLiteral("Used Part"), aPart);
        DressPie(pie, {aWhole - aPart, aPart}, {ToQColor(0xFF0000), ToQColor(0x0000FF)}, true, 10);
    }
    SetView3D(true);
    pie->Rotate(240);
}

void TvqChart::mousePressEvent(QMouseEvent *event)
{
    FGrabbing = true;
    // The start of a drag, so that the first move turns the pie by the distance moved and not by a
    // jump from an old position.
    PreviousX = int(event->position().x());
    setCursor(Qt::ClosedHandCursor);
    TChart::mousePressEvent(event);
}

void TvqChart::mouseReleaseEvent(QMouseEvent *event)
{
    FGrabbing = false;
    setCursor(Qt::PointingHandCursor);
    if (event->button() == Qt::LeftButton && chart()) {
        const QPointF at = event->position();
        // Qt has no click event for the title, so a release above the plot and within the top
        // quarter of the widget counts as one.
        const bool inTitle =
            !chart()->title().isEmpty() && at.y() < chart()->plotArea().top() - 4 && at.y() < height() / 4.0;
        // The plot area leaves out the axis labels, so the 30 pixels under it are not taken for
        // the footer.
        const bool inFooter = !FooterLines().isEmpty() && at.y() > chart()->plotArea().bottom() + 30;
        if (inTitle)
            ChartMenu->SetChartTitleClick();
        else if (inFooter)
            ChartMenu->SetFooterTextClick();
    }
    TChart::mouseReleaseEvent(event);
}

void TvqChart::leaveEvent(QEvent *event)
{
    FGrabbing = false;
    setCursor(Qt::PointingHandCursor);
    TChart::leaveEvent(event);
}

// Dragging turns the first pie. In the lower half a move right turns it one way, in the upper half
// the other, so the slices follow the pointer: 10 pixels to the right give 10 below the middle and
// -10 above it.
void TvqChart::mouseMoveEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (FGrabbing)
        if (TPieSeries *pie = PieSeries(0)) {
            const int moved = x - PreviousX;
            pie->Rotate(event->position().y() > height() / 2.0 ? moved : -moved);
        }
    // Kept up to date on every move, so that a turn covers just the step since the last event.
    PreviousX = x;
    TChart::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TvqChartPanel

TvqChartPanel::TvqChartPanel(QWidget *aOwner, const QString &aName)
    : QWidget(aOwner), FIni(std::make_unique<TvqMemIni>())
{
    Q_UNUSED(aName);
    // A plain child widget does not paint its background by itself; with this it fills it with the
    // white set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar = new TvqToolbar(this);
    Chart = new TvqChart(this);
    layout->addWidget(Toolbar);
    layout->addWidget(Chart, 1);

    pmData = new TvqPopupMenu(this);
    miEditSQL = pmData->AddItem(
        QStringLiteral("Edit SQL"), [this](QObject *) { EditSQLClick(); },
        QStringLiteral("Click here to edit the SQL Script that controls this chart"), 32);
    pmData->AddSpacer();
    miFilterData = pmData->AddItem(
        QStringLiteral("Filter Data"),
        [this](QObject *) {
            // The filter is read after the dialog has closed; the toolbar then shows it, or
            // nothing when the filter was cleared.
            Chart->FilterDataClick();
            SetTitle(Chart->Q->Filtered() && !Chart->Q->Filter().isEmpty()
                         ? Format(QStringLiteral("Data Filtered: \"%s\""), {Chart->Q->Filter()})
                         : QString());
        },
        QStringLiteral("Click here to filter the data in the chart to show a more limited set of records"),
        181);
    miRefreshData = pmData->AddItem(
        QStringLiteral("Refresh Data"), [this](QObject *) { Chart->RefreshDataClick(); },
        QStringLiteral("Click here to retrieve current data from the database"), 48);
    miShowGrid = pmData->AddItem(
        QStringLiteral("Show Grid"), [this](QObject *) { ShowGridClick(); },
        QStringLiteral("Click here to show the data of this chart in a grid"), 36);
    pmData->AddSpacer();
    // Has no action and is there to show the record count.
    miRecordCount = pmData->AddItem(QStringLiteral("Chart dataset showing: 0 records. "), {}, QString(), 222);
    connect(pmData, &QMenu::aboutToShow, this, &TvqChartPanel::UpdateDataMenu);

    Toolbar->AddDropButton(QStringLiteral("&Design"), 133, Chart->pmDesignChart);
    Toolbar->AddDropButton(QStringLiteral("&Options"), 107, Chart->ChartMenu);
    Toolbar->AddDropButton(QStringLiteral("&Data"), 48, pmData);
    UpdateDataMenu();
}

TvqChartPanel::~TvqChartPanel() = default;

void TvqChartPanel::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = std::move(aIni);
}

void TvqChartPanel::LoadSettings()
{
    Chart->LoadSettings();
    // The title lines are joined by a carriage return, which SetTitle removes for the toolbar and
    // ShowGridClick turns into a blank.
    SetTitle(Chart->ChartSeriesList->Title.join(u'\r'));
}

void TvqChartPanel::SaveSettings()
{
    Chart->SaveSettings();
}

// FTitle keeps the text as given, for the grid's title. The word "TitleLabel" stands for no title
// and is not shown.
void TvqChartPanel::SetTitle(const QString &aTitle)
{
    FTitle = aTitle;
    QString shown = aTitle;
    shown.remove(u'\r');
    Toolbar->SetTitle(aTitle == QLatin1String("TitleLabel") ? QString() : shown);
}

void TvqChartPanel::UpdateDataMenu()
{
    // The connection is tested first, since DBObject() is used just after it. Editing the SQL
    // takes a security level above 50.
    miEditSQL->setEnabled(DatabaseConnected() && DBObject()->FSecurityLevel > 50);
    miFilterData->setEnabled(bool(DataSeam().DBServices.FilterDialog));
    miShowGrid->setEnabled(Chart->Q->Active());
    // While the query is closed the item keeps its last text.
    if (Chart->Q->Active())
        miRecordCount->setText(
            Format(QStringLiteral("Chart dataset showing: %d records. %s"),
                   {Chart->Q->RecordCount(),
                    Chart->Q->Filtered() ? QStringLiteral("Chart shows filtered data.") : QString()}));
}

void TvqChartPanel::ShowGridClick()
{
    // Taken from the query rather than from the chart's SQL text, so an ID already filled in is
    // part of it.
    const QString sql = Chart->Q->SQL();
    if (!Chart->Q->Active() || sql.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("The chart shows no data yet"));
        return;
    }
    QString title = FTitle == QLatin1String("TitleLabel") ? QString() : FTitle.simplified();
    // The earlier window is passed in and the result kept, so that the chart holds on to one grid
    // form.
    FGridForm = ShowRawDataGrid(
        FGridForm, QStringLiteral("ChartGridForm"),
        title.isEmpty() ? QStringLiteral("Chart Data") : QStringLiteral("Chart Data - ") + title, sql);
    // The rows the chart shows: its filter too.
    if (auto *form = qobject_cast<TvqListGridForm *>(FGridForm.data()); form && Chart->Q->Filtered()) {
        form->Grid->Q()->SetFilter(Chart->Q->Filter());
        form->Grid->Q()->SetFiltered(true);
    }
}

// Lets the user edit the SQL stored for the chart and then runs it. The chart needs a linked
// resource and SQL that contains SELECT. If the user declines to store the new text, this chart
// still runs it while the database keeps the old one.
void TvqChartPanel::EditSQLClick()
{
    if (Chart->SaveID() <= 0) {
        ShowMessageOrTrace(
            QStringLiteral("No \"ID\" set linking this chart to System-Resources, cannot edit SQL"));
        return;
    }
    if (!(QStringLiteral(" ") + Chart->SQLStr()).contains(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        ShowMessageOrTrace(QStringLiteral("Unable to find SELECT statement assigned to this chart"));
        return;
    }
    TvqQuery editorQ;
    editorQ.SetRequestSensitive(true);
    editorQ.RefreshData(
        Format(QStringLiteral(" SELECT ID, SQLStr FROM Resources WHERE ID = %d "), {Chart->SaveID()}));
    if (!editorQ.Active() || editorQ.IsEmpty())
        return;
    // The source and the form are declared after the query, so they are destroyed before it and do
    // not point to a dead dataset.
    TDataSource source;
    source.SetDataSet(&editorQ);
    TvqDBSyntaxMemoForm form(window(), TvqSyntaxType(0));
    form.SyntaxMemo->SetDataSource(&source);
    form.SyntaxMemo->SetDataField(QStringLiteral("SQLStr"));
    form.setWindowTitle(QStringLiteral("Edit SQL of the chart"));
    form.ShowModal();
    ShowTimedMessage(QStringLiteral("Refreshing ..."));
    // Read from the field before any Post, so it holds what the user typed, stored or not.
    const QString edited = editorQ.FieldByName(QStringLiteral("SQLStr"))->AsString();
    Chart->StoredSQLStr = edited;
    // The question is asked just when the record is in edit state. The resource in memory follows
    // once the database has taken the text.
    if (editorQ.State() == dsEdit && GlobalDialogs() &&
        GlobalDialogs()->SimpleCheck(QStringLiteral("Permanently update the chart with this new SQL?"))) {
        editorQ.Post();
        if (TvqResource *res = ResourceByID(Chart->SaveID()))
            res->SQLStr = edited;
    }
    Chart->SetSQLStr(edited);
}

// ---------------------------------------------------------------------------------------------
// TvqColorCombo

TvqColorCombo::TvqColorCombo(QWidget *aParent) : QWidget(aParent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FButton = new QPushButton(this);
    layout->addWidget(FButton);
    connect(FButton, &QPushButton::clicked, this, &TvqColorCombo::Pick);
    SetValue(FValue);
}

// Does not emit Changed, so loading a series into the form does not look like an edit by the user.
void TvqColorCombo::SetValue(qint32 aValue)
{
    FValue = aValue;
    if (aValue == NextPaletteColor) {
        FButton->setText(QStringLiteral("Next palette colour"));
        FButton->setStyleSheet(QString());
    } else {
        const QColor c = ToQColor(aValue);
        FButton->setText(c.name());
        FButton->setStyleSheet(
            QStringLiteral("background-color: %1; color: %2")
                .arg(c.name(), c.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
    }
}

void TvqColorCombo::Pick()
{
    // The palette marker is no colour that can be shown, so the dialog opens on a green in its
    // place.
    QColorDialog dialog(ToQColor(FValue == NextPaletteColor ? 0x008000 : FValue), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // The dialog has 16 custom colour places, so no more of the palette fits.
    for (int i = 0; i < qMin(16, NiceColorCount); ++i)
        QColorDialog::setCustomColor(i, ToQColor(NiceColor(i)));
    int result = 0;
    // A runner, when one is set, shows the dialog in place of exec and gives its result.
    if (const auto &runner = InputFormModalRunner())
        result = runner(dialog);
    else
        result = dialog.exec();
    if (result == QDialog::Accepted) {
        SetValue(TColorFromColor(dialog.selectedColor()));
        emit Changed();
    }
}

// ---------------------------------------------------------------------------------------------
// TvqChartSeriesDesignForm

namespace {
// The position of a caption is the number of its TChartSeriesType, since the combo box index is
// cast to that type and back. A new type needs its caption at the same place.
const char *const SeriesTypeCaptions[] = {
    "Area", "Arrow", "Bubble",      "Horizontal Bar", "Horizontal Stacked Bar",
    "Line", "Pie",   "Stacked Pie", "Vertical Bar",   "Vertical Stacked Bar",
    "XY"};
} // namespace

// Builds the form on a list that belongs to the chart; the form must not outlive it. Controls
// write to the list as soon as the user changes them, and FLoading holds that back while the code
// itself fills them.
TvqChartSeriesDesignForm::TvqChartSeriesDesignForm(QWidget *aOwner, TvqChartSeriesList *aList,
                                                   const QStringList &aFieldNames)
    : TvqDialogForm(aOwner), FChartSeriesList(aList)
{
    setObjectName(QStringLiteral("ChartSeriesDesignForm"));
    setWindowTitle(QStringLiteral("Chart Data Series Editor"));
    setFont(QFont(QStringLiteral("Calibri"), 10));
    resize(660, 370);
    auto *main = new QVBoxLayout(this);

    auto *settings = new QWidget(this);
    settings->setObjectName(QStringLiteral("ChartSettingsPanel"));
    auto *sl = new QGridLayout(settings);
    edtChartTitle = new QLineEdit(settings);
    edtChartFooter = new QLineEdit(settings);
    edtChartTitle->setFixedWidth(321);
    edtChartFooter->setFixedWidth(321);
    cbShow3D = new QCheckBox(QStringLiteral("Show 3D"), settings);
    cbShowAxis = new QCheckBox(QStringLiteral("Show Axis"), settings);
    cbShowLegend = new QCheckBox(QStringLiteral("Show Legend"), settings);
    sl->addWidget(new QLabel(QStringLiteral("Title Text:"), settings), 0, 0);
    sl->addWidget(edtChartTitle, 0, 1);
    sl->addWidget(cbShow3D, 0, 2);
    sl->addWidget(new QLabel(QStringLiteral("Footer Text:"), settings), 1, 0);
    sl->addWidget(edtChartFooter, 1, 1);
    sl->addWidget(cbShowAxis, 1, 2);
    sl->addWidget(cbShowLegend, 2, 2);
    sl->addWidget(new QLabel(QStringLiteral("Chart Series List:"), settings), 2, 0);
    main->addWidget(settings);

    MainToolBar = new TvqToolbar(this);
    MainToolBar->AddButton(QStringLiteral("&Close"), -1, [this](QObject *) { CloseClick(); });
    MainToolBar->AddButton(QStringLiteral("Add Series"), 4, [this](QObject *) { AddSeriesClick(); });
    tbDeleteSeries = MainToolBar->AddButton(QStringLiteral("Delete Series"), 2,
                                            [this](QObject *) { DeleteSeriesClick(); });
    main->addWidget(MainToolBar);

    auto *seriesPanel = new QWidget(this);
    seriesPanel->setObjectName(QStringLiteral("SeriesSettingsPanel"));
    auto *sp = new QHBoxLayout(seriesPanel);
    lstChartSeries = new QListWidget(seriesPanel);
    lstChartSeries->setFixedWidth(200);
    sp->addWidget(lstChartSeries);
    auto *controls = new QGridLayout;
    cmbSeriesType = new QComboBox(seriesPanel);
    for (const char *caption : SeriesTypeCaptions)
        cmbSeriesType->addItem(QString::fromLatin1(caption));
    cmbXSeries = new QComboBox(seriesPanel);
    cmbYSeries = new QComboBox(seriesPanel);
    cmbArrowData = new QComboBox(seriesPanel);
    cbColor = new TvqColorCombo(seriesPanel);
    edtSeriesTitle = new QLineEdit(seriesPanel);
    rgSeriesCalc = new QGroupBox(QStringLiteral("Data-point management Scheme"), seriesPanel);
    rbNormal = new QRadioButton(QStringLiteral("Normal"), rgSeriesCalc);
    rbAveraged = new QRadioButton(QStringLiteral("Smoothing / Averaged"), rgSeriesCalc);
    rgSeriesCalc->setToolTip(QStringLiteral(
        "Select \"Smoothing / Averaged\" for a 5 step rolling average to be run on all chart data values"));
    auto *rl = new QHBoxLayout(rgSeriesCalc);
    rl->addWidget(rbNormal);
    rl->addWidget(rbAveraged);
    cbDataPointVisible = new QCheckBox(QStringLiteral("Show Data Point Values"), seriesPanel);
    int row = 0;
    const auto add = [&](const QString &aLabel, QWidget *aControl) {
        controls->addWidget(new QLabel(aLabel, seriesPanel), row, 0);
        controls->addWidget(aControl, row++, 1);
    };
    add(QStringLiteral("Type of Graph:"), cmbSeriesType);
    add(QStringLiteral("Data field used for X Series:"), cmbXSeries);
    add(QStringLiteral("Data field used for Y Series:"), cmbYSeries);
    add(QStringLiteral("Data field used for Arrow/XY Label:"), cmbArrowData);
    add(QStringLiteral("Color:"), cbColor);
    add(QStringLiteral("Title for Series:"), edtSeriesTitle);
    controls->addWidget(rgSeriesCalc, row++, 0, 1, 2);
    controls->addWidget(cbDataPointVisible, row++, 0, 1, 2);
    sp->addLayout(controls, 1);
    main->addWidget(seriesPanel, 1);

    SetFieldNames(aFieldNames);
    // The window is never smaller than its controls need, whatever font the user's settings name.
    main->setSizeConstraint(QLayout::SetMinimumSize);
    resize(sizeHint().expandedTo(QSize(660, 370)));

    // The chart's look.
    for (QLineEdit *e : {edtChartTitle, edtChartFooter})
        connect(e, &QLineEdit::editingFinished, this, &TvqChartSeriesDesignForm::StoreLook);
    for (QCheckBox *c : {cbShow3D, cbShowLegend, cbShowAxis})
        connect(c, &QCheckBox::toggled, this, &TvqChartSeriesDesignForm::StoreLook);
    // The selected series.
    const auto store = [this] {
        if (!FLoading)
            StoreSeries();
    };
    connect(cmbSeriesType, &QComboBox::currentIndexChanged, this, [this, store] {
        // Runs while loading too, since which controls are enabled depends on the type however it
        // was set.
        SetEnabledByType();
        store();
    });
    connect(cmbXSeries, &QComboBox::currentIndexChanged, this, [this, store] {
        if (!FLoading)
            edtSeriesTitle->setText(cmbYSeries->currentText());
        store();
    });
    connect(cmbYSeries, &QComboBox::currentIndexChanged, this, [this, store] {
        if (!FLoading)
            edtSeriesTitle->setText(cmbYSeries->currentText());
        store();
    });
    connect(cmbArrowData, &QComboBox::currentIndexChanged, this, store);
    connect(cbColor, &TvqColorCombo::Changed, this, store);
    // The two radio buttons exclude each other, so a change of either one toggles this one;
    // connecting both would store twice.
    connect(rbNormal, &QRadioButton::toggled, this, store);
    connect(cbDataPointVisible, &QCheckBox::toggled, this, store);
    // Typing updates the series, its name in the list and the row on screen with each key, so the
    // three stay the same.
    connect(edtSeriesTitle, &QLineEdit::textEdited, this, [this](const QString &aText) {
        const int i = lstChartSeries->currentRow();
        if (TvqChartSeries *s = FChartSeriesList->GetChartSeries(i)) {
            s->Title = aText;
            FChartSeriesList->SetName(i, aText);
            lstChartSeries->item(i)->setText(aText);
            ChangesMade = true;
        }
    });
    connect(lstChartSeries, &QListWidget::currentRowChanged, this, [this](int aRow) {
        if (!FLoading)
            ShowSeries(aRow);
    });
}

int TvqChartSeriesDesignForm::ShowModal()
{
    if (const auto &runner = InputFormModalRunner())
        return runner(*this);
    return exec();
}

// Refilling a combo box selects its first entry and fires its signal. Without FLoading that would
// write the first field into the selected series. The right selection returns with the next
// ShowSeries.
void TvqChartSeriesDesignForm::SetFieldNames(const QStringList &aFieldNames)
{
    FLoading = true;
    for (QComboBox *c : {cmbXSeries, cmbYSeries, cmbArrowData}) {
        c->clear();
        c->addItems(aFieldNames);
    }
    FLoading = false;
}

// Fills the form from the list and selects the first series, or none. Several title lines are
// shown as one, and StoreLook writes them back as one line.
void TvqChartSeriesDesignForm::LoadFromList()
{
    FLoading = true;
    edtChartTitle->setText(FChartSeriesList->Title.join(u' '));
    edtChartFooter->setText(FChartSeriesList->FooterText.join(u' '));
    cbShow3D->setChecked(FChartSeriesList->View3D);
    cbShowLegend->setChecked(FChartSeriesList->LegendVisible);
    cbShowAxis->setChecked(FChartSeriesList->AxisVisible);
    lstChartSeries->clear();
    for (int i = 0; i < FChartSeriesList->Count(); ++i)
        lstChartSeries->addItem(FChartSeriesList->Name(i));
    FLoading = false;
    ShowSeries(FChartSeriesList->Count() > 0 ? 0 : -1);
}

void TvqChartSeriesDesignForm::StoreLook()
{
    if (FLoading)
        return;
    const QString title = edtChartTitle->text();
    const QString footer = edtChartFooter->text();
    // An empty box gives an empty list, not a list with one empty line, because the rebuild hides
    // the title just for an empty list.
    FChartSeriesList->Title = title.isEmpty() ? QStringList() : QStringList{title};
    FChartSeriesList->FooterText = footer.isEmpty() ? QStringList() : QStringList{footer};
    FChartSeriesList->View3D = cbShow3D->isChecked();
    FChartSeriesList->LegendVisible = cbShowLegend->isChecked();
    FChartSeriesList->AxisVisible = cbShowAxis->isChecked();
    ChangesMade = true;
}

// Shows a series in the controls without storing anything. An index with no series, such as -1,
// resets and disables the controls that need one. Both ways out must set FLoading back to false,
// or later edits would be lost.
void TvqChartSeriesDesignForm::ShowSeries(int aIndex)
{
    FLoading = true;
    TvqChartSeries *s = FChartSeriesList->GetChartSeries(aIndex);
    if (!s) {
        cmbXSeries->setCurrentIndex(-1);
        cmbYSeries->setCurrentIndex(-1);
        cmbArrowData->setCurrentIndex(-1);
        edtSeriesTitle->clear();
        cbColor->SetValue(0x008000);
        cbColor->setEnabled(false);
        cbDataPointVisible->setChecked(false);
        cmbSeriesType->setCurrentIndex(0);
        rbNormal->setChecked(true);
        rgSeriesCalc->setEnabled(false);
        tbDeleteSeries->setEnabled(false);
        FLoading = false;
        return;
    }
    // Selecting the row fires currentRowChanged; FLoading stops that from calling this method
    // again.
    if (lstChartSeries->currentRow() != aIndex)
        lstChartSeries->setCurrentRow(aIndex);
    // The type comes before the label field, since a type without labels clears that combo box.
    cmbSeriesType->setCurrentIndex(int(s->SeriesType));
    // The search ignores case. A field that the query no longer has gives -1 and leaves the box
    // empty, and the next StoreSeries then writes an empty name.
    cmbXSeries->setCurrentIndex(cmbXSeries->findText(s->XAxisFieldName, Qt::MatchFixedString));
    cmbYSeries->setCurrentIndex(cmbYSeries->findText(s->YAxisFieldName, Qt::MatchFixedString));
    cmbArrowData->setCurrentIndex(cmbArrowData->findText(s->ArrowAxisFieldName, Qt::MatchFixedString));
    cbColor->SetValue(s->Color);
    edtSeriesTitle->setText(s->Title);
    (s->CalcOption == stAVGSeries ? rbAveraged : rbNormal)->setChecked(true);
    cbDataPointVisible->setChecked(s->ShowMarks);
    tbDeleteSeries->setEnabled(true);
    // Called once more because the combo box fires no signal when the type is the same as that of
    // the series shown before.
    SetEnabledByType();
    FLoading = false;
}

// Fits the controls to the type: the label field is for arrows, bubbles and XY points, the colour
// for anything but pies, and smoothing is off for pies, arrows and bubbles.
void TvqChartSeriesDesignForm::SetEnabledByType()
{
    // An empty combo box has index -1, which is no series type, so it counts as the first one.
    const auto type = TChartSeriesType(qMax(0, cmbSeriesType->currentIndex()));
    const bool labelled = type == cstArrow || type == cstBubble || type == cstXY;
    cmbArrowData->setEnabled(labelled);
    if (!labelled)
        cmbArrowData->setCurrentIndex(-1);
    const bool pie = type == cstPie || type == cstMultiPie;
    const bool noScheme = pie || type == cstArrow || type == cstBubble;
    if (noScheme)
        rbNormal->setChecked(true);
    rgSeriesCalc->setEnabled(!noScheme && lstChartSeries->currentRow() >= 0);
    cbColor->setEnabled(!pie);
}

// Writes the controls into the selected series, with nothing to do when none is selected. The
// title goes to the series, the list's name and the row on screen.
void TvqChartSeriesDesignForm::StoreSeries()
{
    TvqChartSeries *s = FChartSeriesList->GetChartSeries(lstChartSeries->currentRow());
    if (!s)
        return;
    s->SeriesType = TChartSeriesType(qMax(0, cmbSeriesType->currentIndex()));
    s->XAxisFieldName = cmbXSeries->currentText();
    s->YAxisFieldName = cmbYSeries->currentText();
    s->ArrowAxisFieldName = cmbArrowData->currentText();
    s->Color = cbColor->Value();
    s->Title = edtSeriesTitle->text();
    // The form knows two schemes, so a series loaded with stNone becomes stSeries at the first
    // change that is stored.
    s->CalcOption = rbAveraged->isChecked() ? stAVGSeries : stSeries;
    s->ShowMarks = cbDataPointVisible->isChecked();
    FChartSeriesList->SetName(lstChartSeries->currentRow(), s->Title);
    if (QListWidgetItem *item = lstChartSeries->currentItem())
        item->setText(s->Title);
    ChangesMade = true;
}

// Makes the new series from what the controls show, so it starts as a copy of the selected one. An
// empty title box leaves the default title in place.
void TvqChartSeriesDesignForm::AddSeriesClick()
{
    auto s = std::make_unique<TvqChartSeries>();
    s->SeriesType = TChartSeriesType(qMax(0, cmbSeriesType->currentIndex()));
    s->XAxisFieldName = cmbXSeries->currentText();
    s->YAxisFieldName = cmbYSeries->currentText();
    s->ArrowAxisFieldName = cmbArrowData->currentText();
    s->Color = cbColor->Value();
    if (!edtSeriesTitle->text().isEmpty())
        s->Title = edtSeriesTitle->text();
    s->CalcOption = rbAveraged->isChecked() ? stAVGSeries : stSeries;
    s->ShowMarks = cbDataPointVisible->isChecked();
    const QString name = s->Title;
    FChartSeriesList->AddChartSeries(name, std::move(s));
    ChangesMade = true;
    // The list widget may fire a row change as the item goes in; the series is shown once, by the
    // call below.
    FLoading = true;
    lstChartSeries->addItem(name);
    FLoading = false;
    ShowSeries(FChartSeriesList->Count() - 1);
}

// Removes the selected series and shows the one before it: after deleting row 2 that is row 1,
// after deleting row 0 it is the new row 0, and none when the list is empty.
void TvqChartSeriesDesignForm::DeleteSeriesClick()
{
    const int i = lstChartSeries->currentRow();
    if (i < 0)
        return;
    FChartSeriesList->Delete(i);
    ChangesMade = true;
    FLoading = true;
    // takeItem hands the item to the caller, who has to delete it. The series left the list before
    // this, so row changes are held back until both agree again.
    delete lstChartSeries->takeItem(i);
    FLoading = false;
    ShowSeries(FChartSeriesList->Count() == 0 ? -1 : qMax(0, i - 1));
}

// Stores the shown series a last time if something was changed, then closes. Closing the window in
// another way keeps the edits made so far, as they are already in the list.
void TvqChartSeriesDesignForm::CloseClick()
{
    if (!FLoading && lstChartSeries->currentRow() >= 0 && ChangesMade)
        StoreSeries();
    accept();
}

// ---------------------------------------------------------------------------------------------
// TvqIDUsageChart

TvqIDUsageChart::TvqIDUsageChart(QWidget *aOwner) : TChart(aOwner)
{
    setObjectName(QStringLiteral("IDUsageChart"));
    setCursor(Qt::CrossCursor);
    setToolTip(QStringLiteral("Click and drag to Zoom, Escape to zoom back out"));
    SetLegendVisible(false);
    SetTitleLines({QStringLiteral("Value Ranges that have been used by the system")});
    SetTitleVisible(true);
    SetView3D(false);
    setRubberBand(QChartView::RectangleRubberBand);
    // Without keyboard focus the widget would not receive the Escape key that zooms out.
    setFocusPolicy(Qt::StrongFocus);
    auto *bars = new QStackedBarSeries;
    bars->setObjectName(QStringLiteral("MainSeries"));
    // Full width, so neighbouring columns touch and read as one band.
    bars->setBarWidth(1.0);
    bars->setLabelsVisible(false);
    // The order counts: Execute fills the sets by position, 0 for a range in full colour, 1 for
    // part full and 2, white, for one without a row.
    for (qint32 colour : {FullColor, PartFullColor, qint32(0xFFFFFF)}) {
        auto *set = new QBarSet(QString());
        set->setColor(ToQColor(colour));
        set->setBorderColor(Qt::transparent);
        bars->append(set);
    }
    MainSeries = bars;
    AddSeries(bars);
    pm = new TvqPopupMenu(this);
    pm->AddItem(
        QStringLiteral("UnZoom"), [this](QObject *) { UnZoom(); }, QStringLiteral("Click to un-zoom"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aAt) { pm->popup(mapToGlobal(aAt)); });
}

// Draws one column per range from 0 to aMaximum, a negative maximum giving none. The rows must be
// sorted by Range, because the dataset is walked once alongside the columns. With rows (0, 5) and
// (2, 0) and a maximum of 3, the columns use sets 0, 2, 1, 2.
void TvqIDUsageChart::Execute(TDataSet &aDataset, int aMaximum)
{
    const QList<QBarSet *> sets = MainSeries->barSets();
    // The sets are emptied, not made again, so their colours and order stay.
    for (QBarSet *set : sets)
        set->remove(0, set->count());
    QStringList captions;
    if (aMaximum >= 0) {
        if (aDataset.Active())
            aDataset.First();
        const auto range = [&aDataset] {
            const TField *f = aDataset.FindField(QStringLiteral("Range"));
            return f ? f->AsInteger() : -1;
        };
        for (int i = 0; i <= aMaximum; ++i) {
            // Passes over rows below the column's number, so of several rows with the same Range
            // the first one counts. Without a Range field the value is -1, the rows run out and
            // the columns stay white.
            while (aDataset.Active() && !aDataset.Eof() && range() < i)
                aDataset.Next();
            int which = 2;
            if (aDataset.Active() && !aDataset.Eof() && range() == i) {
                const TField *value = aDataset.FindField(QStringLiteral("Value"));
                which = value && value->AsInteger() > 0 ? 0 : 1;
            }
            // One set gets the height and the other two 0, so each stack is a single colour. The 0
            // entries are needed to keep the sets at equal length.
            for (int k = 0; k < 3; ++k)
                sets[k]->append(k == which ? 10 : 0);
            captions << QString::number(i);
        }
    }
    auto *x = new QBarCategoryAxis;
    x->append(captions);
    auto *y = new QValueAxis;
    y->setRange(0, 10);
    SetChartAxes(this, x, y);
    // Comes after SetChartAxes, which sets the visibility of both axes. The height of 10 carries
    // no meaning, so its axis is hidden.
    y->setVisible(false);
    x->setGridLineVisible(false);
}

// Empty until Execute has made the category axis.
QStringList TvqIDUsageChart::Captions() const
{
    for (QAbstractAxis *axis : chart()->axes(Qt::Horizontal))
        if (auto *c = qobject_cast<QBarCategoryAxis *>(axis))
            return c->categories();
    return {};
}

// Gives one colour per column, read from the one set that has a height there; a white column is
// included.
QList<qint32> TvqIDUsageChart::BarColors() const
{
    QList<qint32> colours;
    const QList<QBarSet *> sets = MainSeries->barSets();
    const int count = sets.isEmpty() ? 0 : sets.first()->count();
    for (int i = 0; i < count; ++i)
        for (QBarSet *set : sets)
            if (set->at(i) > 0) {
                colours << TColorFromColor(set->color());
                break;
            }
    return colours;
}

void TvqIDUsageChart::UnZoom()
{
    chart()->zoomReset();
}

void TvqIDUsageChart::keyPressEvent(QKeyEvent *event)
{
    // Escape is used up just while zoomed in. Otherwise it goes on to the base class, so a dialog
    // around the chart can still close on it.
    if (event->key() == Qt::Key_Escape && chart()->isZoomed()) {
        UnZoom();
        return;
    }
    TChart::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// "Chart" resources

TvqForm *NewResourceWindow(TvqResource &aResource, const QString &aName)
{
    // The unique suffix lets several windows of the same kind be open with different names. There
    // is no parent, and the window is handed to the resource below.
    auto *window = new TvqForm(nullptr, aName + TvqFrameworkFunctions::GetUniqueName());
    window->setWindowTitle(aResource.Caption());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Two thirds of the free screen area, centred: 1920 by 1080 gives a window of 1280 by 720.
        window->resize(area.size() * 2 / 3);
        window->move(area.center() - window->rect().center());
    }
    aResource.Own(window);
    return window;
}

// Shows a chart resource, either inside a given parent or in a window of its own. The resource's
// earlier panel is used again just when no parent is given; with a parent a new panel is made each
// time.
QWidget *ShowChartResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    auto *panel = qobject_cast<TvqChartPanel *>(aResource.ChartPanel.data());
    TvqForm *window = qobject_cast<TvqForm *>(aResource.ChartForm.data());
    if (!panel || aRun.Parent) {
        QWidget *parent = aRun.Parent;
        if (!parent) {
            window = NewResourceWindow(aResource, QStringLiteral("ChartForm"));
            aResource.ChartForm = window;
            parent = window;
        }
        panel = new TvqChartPanel(parent);
        if (window && !aRun.Parent)
            window->layout()->addWidget(panel);
        else if (parent->layout())
            parent->layout()->addWidget(panel);
    }
    // The order matters: LoadSettings needs the ID, and SetSQLStr opens the query, which draws the
    // chart from the settings loaded before it.
    panel->Chart->SetSaveID(aResource.ID);
    panel->Chart->TargetTableName = aResource.TargetTable;
    panel->LoadSettings();
    panel->Chart->StoredSQLStr = aResource.SQLStr;
    // The text to run comes from this run and may differ from the resource's own SQL, which is
    // kept in StoredSQLStr.
    panel->Chart->SetSQLStr(aRun.SQL.Text());
    if (window && !aRun.Parent) {
        window->show();
        window->raise();
    }
    return panel;
}
