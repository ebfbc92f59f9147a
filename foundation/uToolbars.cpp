#include "foundation/uToolbars.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Chart.h"

#include "HaldenVersion.h"
#include "platform/rtl/DateFormats.h"

#include <QActionEvent>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSet>
#include <QTimer>

namespace {

const char *const ImageIndexProperty = "halden.imageIndex";
const char *const AutoCaptionProperty = "halden.autoCaption";

bool IsSeparatorCaption(const QString &caption)
{
    return caption.trimmed().isEmpty() || caption == QLatin1String("-");
}

// The key a caption names with "&", or a null character; "&&" is a plain ampersand.
QChar ExplicitKey(const QString &caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return QChar();
}

} // namespace

QString StripAccelerators(const QString &aCaption)
{
    QString plain = aCaption;
    plain.remove(u'&');
    return plain;
}

QStringList AssignAccelerators(const QStringList &aCaptions)
{
    QStringList result = aCaptions;
    QSet<QChar> taken;
    QList<bool> needsKey(aCaptions.size(), false);
    for (int i = 0; i < aCaptions.size(); ++i) {
        if (IsSeparatorCaption(aCaptions.at(i)))
            continue;
        const QChar key = ExplicitKey(aCaptions.at(i));
        if (!key.isNull() && !taken.contains(key)) {
            taken.insert(key);
        } else {
            // A key an earlier item already holds goes; the item is given a free one below.
            if (!key.isNull()) {
                QString plain = aCaptions.at(i);
                plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
                plain.remove(u'&');
                plain.replace(u'\x01', QStringLiteral("&&"));
                result[i] = plain;
            }
            needsKey[i] = true;
        }
    }
    for (int i = 0; i < result.size(); ++i) {
        if (!needsKey.at(i))
            continue;
        const QString caption = result.at(i);
        for (int c = 0; c < caption.size(); ++c) {
            const QChar ch = caption.at(c);
            if (ch == u'&') {
                ++c; // a plain "&&" stays as it is
                continue;
            }
            if (!ch.isLetterOrNumber() || taken.contains(ch.toUpper()))
                continue;
            taken.insert(ch.toUpper());
            result[i] = caption.left(c) + u'&' + caption.mid(c);
            break;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TvqPopupMenu

TvqPopupMenu::TvqPopupMenu(QWidget *aOwner) : QMenu(aOwner)
{
    setToolTipsVisible(true);
    if (TImageResourcesForm *images = ImageResources())
        FImages = images->ToolbarImages;
    connect(this, &QMenu::aboutToShow, this, &TvqPopupMenu::RethinkHotkeys);
    connect(this, &QMenu::hovered, this, [](QAction *item) {
        if (UserPrompts().ApplicationHint && !item->statusTip().isEmpty())
            UserPrompts().ApplicationHint(item->statusTip());
    });
}

void TvqPopupMenu::Prepare(QAction *aItem, const QString &aCaption, const QString &aHint, int aImageIndex,
                           bool aEnabled)
{
    aItem->setText(aCaption);
    aItem->setToolTip(aHint);
    aItem->setStatusTip(aHint);
    aItem->setEnabled(aEnabled);
    aItem->setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(StripAccelerators(aCaption)));
    if (aImageIndex != -1)
        SetImageIndex(aItem, aImageIndex);
}

QAction *TvqPopupMenu::AddItem(const QString &aCaption, TvqNotifyEvent aOnClick, const QString &aHint,
                               int aImageIndex, bool aEnabled)
{
    auto *item = new QAction(this);
    Prepare(item, aCaption, aHint, aImageIndex, aEnabled);
    if (aOnClick)
        connect(item, &QAction::triggered, item, [item, onClick = std::move(aOnClick)] { onClick(item); });
    addAction(item);
    return item;
}

QAction *TvqPopupMenu::AddActionItem(QAction *aAction)
{
    if (!aAction)
        return nullptr;
    addAction(aAction);
    return aAction;
}

QAction *TvqPopupMenu::AddSpacer()
{
    // Drawn as a plain line: a separator's text would show beside it.
    auto *item = new QAction(this);
    item->setSeparator(true);
    addAction(item);
    return item;
}

QAction *TvqPopupMenu::ItemByCaption(const QString &aCaption) const
{
    for (QAction *item : actions())
        if (!item->isSeparator() && StripAccelerators(item->text()) == aCaption)
            return item;
    return nullptr;
}

void TvqPopupMenu::SetImages(TvqImageList *aImages)
{
    FImages = aImages;
    for (QAction *item : actions())
        ApplyImage(item);
}

int TvqPopupMenu::ImageIndex(const QAction *aItem)
{
    const QVariant index = aItem ? aItem->property(ImageIndexProperty) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

void TvqPopupMenu::SetImageIndex(QAction *aItem, int aImageIndex)
{
    if (!aItem)
        return;
    aItem->setProperty(ImageIndexProperty, aImageIndex);
    ApplyImage(aItem);
}

void TvqPopupMenu::ApplyImage(QAction *aItem)
{
    const int index = ImageIndex(aItem);
    if (index < 0)
        return;
    // The list gone or not holding the index: the item shows no picture rather than a stale one.
    aItem->setIcon(FImages ? FImages->Icon(index) : QIcon());
}

void TvqPopupMenu::actionEvent(QActionEvent *event)
{
    QMenu::actionEvent(event);
    if (event->type() == QEvent::ActionAdded && event->action())
        ApplyImage(event->action());
}

void TvqPopupMenu::RethinkHotkeys()
{
    if (!AutoHotkeys)
        return;
    const QList<QAction *> items = actions();
    QStringList captions;
    for (QAction *item : items) {
        // An accelerator given by an earlier pass is taken off first, so the pass starts afresh.
        const QVariant automatic = item->property(AutoCaptionProperty);
        if (automatic.isValid() && item->text() == automatic.toStringList().value(1))
            item->setText(automatic.toStringList().value(0));
        captions << (item->isSeparator() ? QString() : item->text());
    }
    const QStringList assigned = AssignAccelerators(captions);
    for (int i = 0; i < items.size(); ++i) {
        if (assigned.at(i) == captions.at(i)) {
            items.at(i)->setProperty(AutoCaptionProperty, QVariant());
            continue;
        }
        items.at(i)->setProperty(AutoCaptionProperty, QStringList{captions.at(i), assigned.at(i)});
        items.at(i)->setText(assigned.at(i));
    }
}

// ---------------------------------------------------------------------------------------------
// Menu items with data

namespace {

QString ResourceSQL(const QString &aResStrName)
{
    if (ResourceSQLSource())
        return ResourceSQLSource()(aResStrName);
    if (!RowSource())
        return QString();
    QString quoted = aResStrName;
    quoted.replace(u'\'', QStringLiteral("''"));
    try {
        const QList<QVariantList> rows = RowSource()(
            QStringLiteral("SELECT \"SQLStr\" FROM \"Resources\" WHERE \"Name\" = '%1'").arg(quoted));
        if (!rows.isEmpty() && !rows.first().isEmpty())
            return rows.first().first().toString();
    } catch (const Exception &e) {
        DebugLog(e.Message());
    }
    return QString();
}

} // namespace

TROMenuItem::TROMenuItem(QObject *aOwner, const QString &aResStrName)
    : QAction(aOwner), SQLStr(ResourceSQL(aResStrName))
{
}

// ---------------------------------------------------------------------------------------------
// TvqChartMenu

TvqChartDefinitionLookup &ChartDefinitionLookup()
{
    static TvqChartDefinitionLookup lookup;
    return lookup;
}

TvqChartMenu::TvqChartMenu(TChart *aChart, QWidget *aOwner)
    : TvqPopupMenu(aChart ? aChart : aOwner), FChart(aChart)
{
    miAxisVisible = AddItem(
        QStringLiteral("Show / Hide Axis"), [this](QObject *) { AxisVisibleClick(); },
        QStringLiteral("Show the X and Y Axis on line and bar graphs"));
    miShowHideLegend = AddItem(
        QStringLiteral("Show / Hide Legend"), [this](QObject *) { ShowHideLegendClick(); },
        QStringLiteral("Show / hide the box of values on the right of the chart"), 180);
    miShowHideMarks = AddItem(
        QStringLiteral("Show / Hide Marks"), [this](QObject *) { ShowHideMarksClick(); },
        QStringLiteral("Show / hide writing values beside the points on the chart"), 109);
    miSetTitle = AddItem(
        QStringLiteral("Set Title Text"), [this](QObject *) { SetChartTitleClick(); },
        QStringLiteral("Add or alter the title of the chart"), 72);
    miSetFooterText = AddItem(QStringLiteral("Set Footer Text"), [this](QObject *) { SetFooterTextClick(); });
    mi3D = AddItem(
        QStringLiteral("Toggle 3D view"), [this](QObject *) { ThreeDClick(); },
        QStringLiteral("Set the 3D appearance of the chart"));
    miInsignificantLimit = AddItem(
        QStringLiteral("&Minimum Pie Slice"), [this](QObject *) { InsignificantLimitClick(); },
        QStringLiteral("Set the size of the smallest \"slice\" of a pie chart, use to remove insignificant "
                       "values"),
        -1, false);
    miRotatePie = AddItem(
        QStringLiteral("&Rotate Pie"), [this](QObject *) { RotatePieClick(); },
        QStringLiteral("Rotate the pie chart to improve visibility of captions, or presentation of data"),
        206, false);
    AddSpacer();
    const QString exportHint =
        QStringLiteral("Click here to create a file on disk of the current chart which can "
                       "be inserted into other documents and reports");
    miToBMP = AddItem(
        QStringLiteral("Export Chart to a BMP file on disk"), [this](QObject *) { ExportBMPClick(); },
        exportHint, 60);
    miToJPEG = AddItem(
        QStringLiteral("Export Chart to a JPEG file on disk"), [this](QObject *) { ExportJPEGClick(); },
        exportHint, 60);
    connect(this, &QMenu::aboutToShow, this, &TvqChartMenu::UpdateItems);
}

void TvqChartMenu::SetChart(TChart *aChart)
{
    FChart = aChart;
    if (aChart)
        setParent(aChart, windowFlags());
}

void TvqChartMenu::UpdateItems()
{
    if (!FChart) {
        for (QAction *item : actions())
            if (!item->isSeparator())
                item->setEnabled(false);
        return;
    }
    const bool hasSeries = FChart->SeriesCount() > 0;
    const bool pie = hasSeries && FChart->PieSeries(0);
    miInsignificantLimit->setEnabled(pie);
    miRotatePie->setEnabled(pie);
    for (QAction *item :
         {mi3D, miAxisVisible, miSetTitle, miSetFooterText, miShowHideLegend, miToBMP, miToJPEG})
        item->setEnabled(hasSeries);
}

void TvqChartMenu::Changed(const std::function<void(TvqChartDefinition &)> &aWrite)
{
    if (!FChart || !ChartDefinitionLookup())
        return;
    if (TvqChartDefinition *definition = ChartDefinitionLookup()(FChart)) {
        definition->SetNeedToSave(true);
        aWrite(*definition);
    }
}

void TvqChartMenu::AxisVisibleClick()
{
    if (!FChart)
        return;
    FChart->SetAxisVisible(!FChart->AxisVisible());
    Changed([this](TvqChartDefinition &d) { d.AxisVisible = FChart->AxisVisible(); });
}

void TvqChartMenu::ShowHideLegendClick()
{
    if (!FChart)
        return;
    FChart->SetLegendVisible(!FChart->LegendVisible());
    Changed([this](TvqChartDefinition &d) { d.LegendVisible = FChart->LegendVisible(); });
}

void TvqChartMenu::ShowHideMarksClick()
{
    if (!FChart)
        return;
    for (int i = 0; i < FChart->SeriesCount(); ++i)
        FChart->SetMarksVisible(i, !FChart->MarksVisible(i));
    Changed([this](TvqChartDefinition &d) {
        for (int i = 0; i < FChart->SeriesCount(); ++i)
            if (TvqChartSeriesDefinition *series = d.GetChartSeries(i))
                series->ShowMarks = FChart->MarksVisible(i);
    });
}

void TvqChartMenu::SetChartTitleClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!FChart || !dialogs)
        return;
    TStringList lines;
    lines.SetText(FChart->TitleLines().join(u'\n'));
    dialogs->GetStringsInput(lines, QStringLiteral("Enter text for the chart title"));
    FChart->SetTitleLines(lines.Text().split(u'\n', Qt::SkipEmptyParts));
    FChart->SetTitleVisible(true);
    Changed([this](TvqChartDefinition &d) { d.Title = FChart->TitleLines(); });
}

void TvqChartMenu::SetFooterTextClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!FChart || !dialogs)
        return;
    TStringList lines;
    lines.SetText(FChart->FooterLines().join(u'\n'));
    dialogs->GetStringsInput(lines, QStringLiteral("Enter text for the chart footer"));
    FChart->SetFooterLines(lines.Text().split(u'\n', Qt::SkipEmptyParts));
    Changed([this](TvqChartDefinition &d) { d.FooterText = FChart->FooterLines(); });
}

void TvqChartMenu::ThreeDClick()
{
    if (!FChart)
        return;
    FChart->SetView3D(!FChart->View3D());
    Changed([this](TvqChartDefinition &d) { d.View3D = FChart->View3D(); });
}

void TvqChartMenu::InsignificantLimitClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!FChart || !dialogs)
        return;
    const int limit =
        qBound(0, dialogs->GetIntegerFromUser(QStringLiteral("Lower Limit"), 2, 1000000, 0), 1000000);
    for (int i = 0; i < FChart->SeriesCount(); ++i)
        if (TPieSeries *pie = FChart->PieSeries(i))
            pie->SetOtherLimit(limit);
    FChart->update();
    Changed([](TvqChartDefinition &) {});
}

void TvqChartMenu::RotatePieClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!FChart || !dialogs)
        return;
    const int degrees =
        qBound(0, dialogs->GetIntegerFromUser(QStringLiteral("Degrees to Rotate"), 45, 1000000, 0), 1000000);
    for (int i = 0; i < FChart->SeriesCount(); ++i)
        if (TPieSeries *pie = FChart->PieSeries(i))
            pie->Rotate(degrees);
    Changed([](TvqChartDefinition &) {});
}

void TvqChartMenu::ExportBMPClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!FChart || !dialogs)
        return;
    const QString fileName = dialogs->GetSaveFileName(QStringLiteral("bmp"), QStringLiteral("ChartExport"),
                                                      QStringLiteral("Bitmap File|*.bmp"));
    if (fileName.isEmpty())
        return;
    if (!FChart->SaveToFile(fileName, "BMP"))
        ShowMessageOrTrace(QStringLiteral("Could not write \"%1\"").arg(fileName));
}

void TvqChartMenu::ExportJPEGClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!FChart || !dialogs)
        return;
    const QImage picture = FChart->ToImage();
    const QString fileName = dialogs->GetSaveFileName(QStringLiteral("jpg"), QStringLiteral("ChartExport"),
                                                      QStringLiteral("JPEG File|*.jpg"));
    if (fileName.isEmpty())
        return;
    if (!picture.save(fileName, "JPG"))
        ShowMessageOrTrace(QStringLiteral("Could not write \"%1\"").arg(fileName));
}

// ---------------------------------------------------------------------------------------------
// Shortcut links bar

TvqShortcutLinkServices &ShortcutLinkServices()
{
    static TvqShortcutLinkServices services;
    return services;
}

TvqShortcutLinksBarButton::TvqShortcutLinksBarButton(QToolBar *aOwner, int aID, int aImageIndex,
                                                     const QString &aCaption, TvqNotifyEvent aClick)
    : QToolButton(aOwner), Tag(aID), ImageIndex(aImageIndex)
{
    setText(aCaption);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (TImageResourcesForm *images = ImageResources())
        setIcon(images->FrameworkImageList->Icon(aImageIndex));
    setCursor(Qt::PointingHandCursor);
    setToolTip(Format(QStringLiteral("\"%s\" record, ID: %d"), {aCaption, aID}));
    if (aClick)
        connect(this, &QToolButton::clicked, this, [this, click = std::move(aClick)] { click(this); });
    aOwner->addWidget(this);
}

TvqShortcutLinksBar::TvqShortcutLinksBar(QWidget *aOwner) : QToolBar(aOwner)
{
    SetUpToolbar();
}

void TvqShortcutLinksBar::SetUpToolbar()
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setMinimumSize(30, 10);
    setStyleSheet(
        QStringLiteral("TvqShortcutLinksBar { border: 1px groove palette(mid); background: transparent; }"));
    // At the foot of its parent: the parent's bottom tool area or the end of its box layout.
    if (auto *window = qobject_cast<QMainWindow *>(parentWidget()))
        window->addToolBar(Qt::BottomToolBarArea, this);
    else if (parentWidget())
        if (auto *box = qobject_cast<QBoxLayout *>(parentWidget()->layout()))
            box->addWidget(this);
}

TvqShortcutLinksBarButton *TvqShortcutLinksBar::AddLink(int aID, int aImageIndex, const QString &aLinkTable)
{
    return new TvqShortcutLinksBarButton(this, aID, aImageIndex, aLinkTable, &TvqShortcutLinksBar::LinkClick);
}

QList<TvqShortcutLinksBarButton *> TvqShortcutLinksBar::Buttons() const
{
    return findChildren<TvqShortcutLinksBarButton *>(Qt::FindDirectChildrenOnly);
}

void TvqShortcutLinksBar::Clear()
{
    // A button's tool-bar action owns it: freeing the action frees the button.
    const QList<QAction *> items = actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        delete items.at(i);
    const QList<TvqShortcutLinksBarButton *> buttons = Buttons();
    for (qsizetype i = buttons.size() - 1; i >= 0; --i)
        delete buttons.at(i);
}

void TvqShortcutLinksBar::LinkClick(QObject *aSender)
{
    auto *button = qobject_cast<TvqShortcutLinksBarButton *>(aSender);
    if (!button)
        return;
    const TvqShortcutLinkServices &services = ShortcutLinkServices();
    const QString name = button->text();
    if (name == QLatin1String("Images")) {
        if (services.ShowImage)
            services.ShowImage(button->Tag);
        return;
    }
    if (!services.Exists || !services.Exists(name))
        return;
    if (services.Showing && services.Showing(name, button->Tag)) {
        if (services.Close)
            services.Close(name);
    } else if (services.OpenUndocked) {
        services.OpenUndocked(name, button->Tag);
    }
}

// ---------------------------------------------------------------------------------------------
// Status bar

TvqMemoryStatus ParseMemInfo(const QString &aText)
{
    qint64 total = 0, available = -1, free = 0, buffers = 0, cached = 0;
    for (const QString &line : aText.split(u'\n')) {
        const int colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString key = line.left(colon).trimmed();
        const qint64 value = line.mid(colon + 1).trimmed().section(u' ', 0, 0).toLongLong();
        if (key == QLatin1String("MemTotal"))
            total = value;
        else if (key == QLatin1String("MemAvailable"))
            available = value;
        else if (key == QLatin1String("MemFree"))
            free = value;
        else if (key == QLatin1String("Buffers"))
            buffers = value;
        else if (key == QLatin1String("Cached"))
            cached = value;
    }
    TvqMemoryStatus status;
    status.TotalKB = qMax<qint64>(0, total);
    // Older kernels do not give MemAvailable: free memory plus what the caches would hand back.
    status.AvailableKB =
        qBound<qint64>(0, available >= 0 ? available : free + buffers + cached, status.TotalKB);
    status.LoadPercent =
        status.TotalKB > 0
            ? int(((status.TotalKB - status.AvailableKB) * 100 + status.TotalKB / 2) / status.TotalKB)
            : 0;
    return status;
}

TvqMemoryStatus MemoryStatus()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return TvqMemoryStatus();
    return ParseMemInfo(QString::fromLatin1(file.readAll()));
}

TvqStatusPaneWidths StatusPaneWidths(int aBarWidth)
{
    TvqStatusPaneWidths widths;
    widths.Message = qMax(0, aBarWidth - 554);
    return widths;
}

QString ProgramVersionText()
{
    return QStringLiteral(HALDEN_FILE_VERSION);
}

QString ProgramAuthor()
{
    return QStringLiteral(HALDEN_AUTHOR);
}

TvqConnectionFactsSource &ConnectionFactsSource()
{
    static TvqConnectionFactsSource source;
    return source;
}

TvqConnectionFacts ConnectionFacts()
{
    if (ConnectionFactsSource())
        return ConnectionFactsSource()();
    TvqConnectionFacts facts;
    if (DatabaseFactsSource()) {
        const TvqDatabaseFacts db = DatabaseFactsSource()();
        facts.DatabaseName = db.DatabaseName;
        facts.EngineVersion = db.EngineVersion;
    }
    return facts;
}

namespace {

TvqConnectionFacts Facts()
{
    return ConnectionFacts();
}

// Where a pane's menu opens on a left click: the bottom-left corner of the bar.
void PopUnder(QStatusBar *bar, QMenu *menu)
{
    menu->popup(bar->mapToGlobal(bar->rect().bottomLeft()));
}

} // namespace

TvqStatusBar::TvqStatusBar(QWidget *aOwner) : QStatusBar(aOwner)
{
    setSizeGripEnabled(false);
    if (auto *window = qobject_cast<QMainWindow *>(aOwner))
        window->setStatusBar(this);
    else if (aOwner)
        if (auto *box = qobject_cast<QBoxLayout *>(aOwner->layout()))
            box->addWidget(this);

    // The panes in the order they are made; they are placed at the end.
    RzClockStatus = new QLabel(this);
    RzClockStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RzClockStatus->setFixedWidth(125);
    ClockTimer = new QTimer(this);
    ClockTimer->setInterval(1000);
    connect(ClockTimer, &QTimer::timeout, this, &TvqStatusBar::Tick);
    ClockTimer->start();
    Tick();

    RzResourceStatus = new QProgressBar(this);
    RzResourceStatus->setRange(0, 100);
    RzResourceStatus->setTextVisible(false);
    RzResourceStatus->setFixedWidth(120);
    RzResourceStatus->setToolTip(
        QStringLiteral("Shows current system resource usage, i.e. how busy the computer is"));
    ResourceMenu = new TvqPopupMenu(this);
    connect(ResourceMenu, &QMenu::aboutToShow, this, &TvqStatusBar::ResourceMenuPopup);
    RzResourceStatus->installEventFilter(this);
    ResourceTimer = new QTimer(this);
    ResourceTimer->setInterval(2000);
    connect(ResourceTimer, &QTimer::timeout, this, &TvqStatusBar::SampleResources);
    ResourceTimer->start();
    SampleResources();

    RzVersionInfoStatus = new QToolButton(this);
    RzVersionInfoStatus->setAutoRaise(true);
    RzVersionInfoStatus->setFixedWidth(180);
    RzVersionInfoStatus->setToolTip(QStringLiteral("Click to show details of the version of this program"));
    RzVersionInfoStatus->setCursor(Qt::PointingHandCursor);
    VersionMenu = new TvqPopupMenu(this);
    connect(VersionMenu, &QMenu::aboutToShow, this, &TvqStatusBar::VersionMenuPopup);
    connect(RzVersionInfoStatus, &QToolButton::clicked, this, [this] { PopUnder(this, VersionMenu); });
    RzVersionInfoStatus->installEventFilter(this);
    UpdateVersionInfo();
    BarMenu = new TvqPopupMenu(this);

    RzProgressStatus = new QProgressBar(this);
    RzProgressStatus->setRange(0, 100);
    RzProgressStatus->setValue(0);
    RzProgressStatus->setTextVisible(true);
    RzProgressStatus->setFixedWidth(100);
    RzProgressStatus->setToolTip(QStringLiteral("Shows progress of fetching data from database"));

    RzStatusPane = new QLabel(this);
    RzStatusPane->setFixedHeight(19);
    RzStatusPane->setMinimumWidth(0);
    RzStatusPane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    RzStatusPane->setToolTip(QStringLiteral("right click for list of recent messages"));
    HistoryMenu = new TvqPopupMenu(this);
    connect(HistoryMenu, &QMenu::aboutToShow, this, &TvqStatusBar::HistoryMenuPopup);
    RzStatusPane->installEventFilter(this);

    RzStatusPaneAuthor = new QLabel(this);
    RzStatusPaneAuthor->setFixedWidth(180);
    RzStatusPaneAuthor->setToolTip(QStringLiteral("Name of user currently logged on"));

    // Left to right: message, version, progress; then user, resource gauge and clock at the right.
    addWidget(RzStatusPane, 1);
    addWidget(RzVersionInfoStatus);
    addWidget(RzProgressStatus);
    addPermanentWidget(RzStatusPaneAuthor);
    addPermanentWidget(RzResourceStatus);
    addPermanentWidget(RzClockStatus);
}

TvqStatusBar::~TvqStatusBar() = default;

void TvqStatusBar::Tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    RzClockStatus->setText(FormatDateTime(ShortDateFormat(), now) + u' ' +
                           FormatDateTime(LongTimeFormat(), now));
}

void TvqStatusBar::SampleResources()
{
    RzResourceStatus->setValue(MemoryStatus().LoadPercent);
}

void TvqStatusBar::resizeEvent(QResizeEvent *event)
{
    const TvqStatusPaneWidths widths = StatusPaneWidths(event->size().width());
    RzResourceStatus->setFixedWidth(widths.Resource);
    RzClockStatus->setFixedWidth(widths.Clock);
    RzVersionInfoStatus->setFixedWidth(widths.Version);
    RzProgressStatus->setFixedWidth(widths.Progress);
    RzStatusPaneAuthor->setFixedWidth(widths.User);
    // The message pane takes what is left, at most its share, so the bar never forces its window wider.
    RzStatusPane->setMaximumWidth(widths.Message);
    // Before anyone has logged on the name last written stays.
    const QString user = Facts().AuthorName;
    RzStatusPaneAuthor->setText(user.isEmpty() ? FAuthor : user);
    QStatusBar::resizeEvent(event);
}

bool TvqStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == RzResourceStatus) {
            if (mouse->button() == Qt::RightButton)
                ResourceMenu->popup(mouse->globalPosition().toPoint());
            else
                PopUnder(this, ResourceMenu);
            return true;
        }
        if (watched == RzStatusPane && mouse->button() == Qt::RightButton) {
            HistoryMenu->popup(mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == RzVersionInfoStatus && mouse->button() == Qt::RightButton) {
            VersionMenu->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

void TvqStatusBar::SetAuthor(const QString &aAuthor)
{
    FAuthor = aAuthor;
    RzStatusPaneAuthor->setText(aAuthor);
    RzStatusPaneAuthor->setToolTip(RzStatusPaneAuthor->toolTip() + QStringLiteral("\n\r") + aAuthor);
}

void TvqStatusBar::SetComment(const QString &aComment)
{
    FComment = aComment;
    RzStatusPane->setText(aComment);
    if (!HistoryList)
        HistoryList = std::make_unique<TvqHistoryList>(40);
    if (!aComment.isEmpty() && aComment != QLatin1String(" ") && aComment != RzStatusPane->toolTip())
        HistoryList->AddToHistory(aComment);
}

void TvqStatusBar::Progress(int aProgress)
{
    RzProgressStatus->setValue(qBound(0, RzProgressStatus->value() + aProgress, 100));
}

void TvqStatusBar::ResetProgress()
{
    RzProgressStatus->setValue(0);
}

void TvqStatusBar::UpdateVersionInfo()
{
    RzVersionInfoStatus->setText(ProgramVersionText());
}

void TvqStatusBar::ResourceMenuPopup()
{
    if (!mItemResourcePercent) {
        ResourceMenu->AddItem(QStringLiteral("CURRENT SYSTEM RESOURCES"), {}, {}, 198);
        ResourceMenu->AddSpacer();
        mItemResourcePercent = ResourceMenu->AddItem(QString());
        mItemResourceMemory = ResourceMenu->AddItem(QString());
    }
    const TvqMemoryStatus memory = MemoryStatus();
    mItemResourcePercent->setText(
        Format(QStringLiteral("Current resource usage: %d percent free"), {100 - memory.LoadPercent}));
    mItemResourceMemory->setText(
        Format(QStringLiteral("Current memory usage: %dmb free"), {int(memory.AvailableKB / 1024)}));
}

void TvqStatusBar::VersionMenuPopup()
{
    if (!VersionMenu->actions().isEmpty())
        return;
    const TvqConnectionFacts facts = Facts();
    const QString hint =
        QStringLiteral("Click here to check whether there is an update available for this program");
    const TvqNotifyEvent details = [this](QObject *) { ShowDetails(); };
    VersionMenu->AddItem(QStringLiteral("DBName: ") + facts.DatabaseName.toUpper(), {},
                         QStringLiteral("Name of the currently running database"), 198);
    VersionMenu->AddItem(QStringLiteral("VERSION INFO"), details, hint);
    VersionMenu->AddItem(QStringLiteral("Built by: Brevan"), details, hint);
    VersionMenu->AddItem(QStringLiteral("Version Number: ") + ProgramVersionText() +
                             QStringLiteral(" (64bit)"),
                         details, hint);
    VersionMenu->AddItem(QStringLiteral("DB Engine Number: ") + facts.EngineVersion, details, hint);
    VersionMenu->AddItem(QStringLiteral("Exe Location: ") + QCoreApplication::applicationFilePath(), details,
                         hint);
    VersionMenu->AddItem(QStringLiteral("Author: ") + ProgramAuthor(), details, hint);
    VersionMenu->AddItem(facts.ConnectionDetails, {}, QStringLiteral("Location of the database"), 204);
}

void TvqStatusBar::HistoryMenuPopup()
{
    HistoryMenu->clear();
    HistoryMenu->AddItem(QStringLiteral("RECENT MESSAGES: "), {}, {}, 174);
    HistoryMenu->AddSpacer();
    if (HistoryList)
        for (int i = 0; i < HistoryList->Count(); ++i)
            HistoryMenu->AddItem(HistoryList->Strings(i), {}, {}, 138);
}

QString TvqStatusBar::VersionDetails() const
{
    const TvqConnectionFacts facts = Facts();
    const QString lfcr = QStringLiteral("\n\r");
    return QStringLiteral("CURRENT LOCAL SYSTEM VERSION INFO  ") + lfcr + QStringLiteral("DBName: ") +
           facts.DatabaseName.toUpper() + QStringLiteral("\r\n") + QStringLiteral("Brevan") +
           QStringLiteral("  ") + lfcr + QStringLiteral("Build: ") + ProgramVersionText() +
           QStringLiteral(" (64bit)") + QStringLiteral("  ") + lfcr +
           QCoreApplication::applicationFilePath() + QStringLiteral(".  ") + lfcr +
           QStringLiteral("Database: ") + facts.DatabaseName + lfcr + QStringLiteral("Database Build: ") +
           facts.EngineVersion + lfcr + QStringLiteral("IP Address: ") + facts.RemoteAddress +
           QStringLiteral(" Port: ") + QString::number(facts.RemotePort) + lfcr +
           QStringLiteral("Config Folder: ") + facts.ConfigFolder;
}

void TvqStatusBar::ShowDetails()
{
    ShowMessageOrTrace(VersionDetails());
}
