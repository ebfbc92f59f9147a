/*
 * Builds the program's menus and bars: popup menus that hand out accelerator keys while open, a
 * chart menu, a bar of record links, a status bar and a toolbar whose controls wrap into rows.
 * Pictures are given by index and come from the shared image lists. What the rest of the program
 * supplies is reached through callbacks of FoundationSeam(), each tested before it is called, so a
 * missing one leaves its feature idle. A toolbar puts its controls into one layout through Append,
 * and moving, finding by caption and saving all work on the order of that layout.
 */
#include "foundation/uToolbars.h"

#include "foundation/uActions.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/rtl/IniFile.h"

#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Chart.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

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

// The index is kept on the action itself, so an action shared by several menus carries it into
// each of them.
const char *const ImageIndexProperty = "halden.imageIndex";
// Holds two strings while a menu has given the item a key: the caption as it was, then the caption
// with the key. RethinkHotkeys writes the pair, ForgetHotkeys uses it to go back.
const char *const AutoCaptionProperty = "halden.autoCaption";

// A blank caption counts as a separator too, so AssignAccelerators gives it no key and returns it
// unchanged.
bool IsSeparatorCaption(const QString &caption)
{
    return caption.trimmed().isEmpty() || caption == QLatin1String("-");
}

// The key a caption names with "&", or a null character; "&&" is a plain ampersand.
QChar ExplicitKey(const QString &caption)
{
    // Stops one short of the end, so a trailing "&" names nothing. In "R&&D &List" the pair is
    // stepped over as a whole and the answer is L.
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

// Takes out every ampersand, those of "&&" as well: "R&&D" becomes "RD". The result is meant for
// comparing, so both sides of a comparison need to be stripped.
QString StripAccelerators(const QString &aCaption)
{
    QString plain = aCaption;
    plain.remove(u'&');
    return plain;
}

// Works in two passes, so that a key written in a caption wins over one given out here, wherever
// the items stand. From "&Open", "&Options", "Print" the first pass keeps O for the first item and
// strips the second; the second pass then gives "O&ptions" and "P&rint". The result has the order
// and length of the input.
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
                // The control character stands in for "&&" while the single ampersands are
                // removed; without it a plain ampersand in the caption would be lost as well.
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
        // The first letter or digit whose upper-case form is still free becomes the key. If the
        // caption has none left, the item stays without a key.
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
    // Without an application there is no form; the menu then works without pictures until
    // SetImages gives it a list.
    if (TImageResourcesForm *images = ImageResources())
        FImages = images->ToolbarImages;
    // The keys belong to what this menu shows while it is open: the items may be shared actions.
    connect(this, &QMenu::aboutToHide, this, &TvqPopupMenu::ForgetHotkeys);
    // Hands the item's status tip to the program while the pointer is over it. An item without a
    // tip makes no call, so the hint shown before is not cleared from here.
    connect(this, &QMenu::hovered, this, [](QAction *item) {
        if (FoundationSeam().ApplicationHint && !item->statusTip().isEmpty())
            FoundationSeam().ApplicationHint(item->statusTip());
    });
}

// Sets up an item before it is added to the menu. The hint serves as tool tip and as status tip,
// the second being what the hovered handler passes on. An image index of -1 stores no index at
// all, so the item is later passed over by ApplyImage.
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

// The menu owns the new item. The handler receives the item as its sender, and the connection is
// tied to the item, so it ends with it. With an empty handler the item is shown but does nothing
// when chosen.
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

// Adds an action that belongs to someone else: the menu does not take ownership, and the same
// action may stand in other menus at the same time. That sharing is why ForgetHotkeys restores the
// captions.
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

// Only the item's own text is stripped here; the caption to look for must come without ampersands,
// as AddCommentsFileNotesROMenuItem passes it. The first match wins.
QAction *TvqPopupMenu::ItemByCaption(const QString &aCaption) const
{
    for (QAction *item : actions())
        if (!item->isSeparator() && StripAccelerators(item->text()) == aCaption)
            return item;
    return nullptr;
}

// Draws the present items again from the new list. Items with no image index keep the icon they
// have.
void TvqPopupMenu::SetImages(TvqImageList *aImages)
{
    FImages = aImages;
    for (QAction *item : actions())
        ApplyImage(item);
}

// Answers -1 for a null item and for one that was never given an index.
int TvqPopupMenu::ImageIndex(const QAction *aItem)
{
    const QVariant index = aItem ? aItem->property(ImageIndexProperty) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

// The property has to be written first, because ApplyImage reads the index back from it.
void TvqPopupMenu::SetImageIndex(QAction *aItem, int aImageIndex)
{
    if (!aItem)
        return;
    aItem->setProperty(ImageIndexProperty, aImageIndex);
    ApplyImage(aItem);
}

// A negative index returns early and leaves the icon alone, so an action that brought its own icon
// keeps it.
void TvqPopupMenu::ApplyImage(QAction *aItem)
{
    const int index = ImageIndex(aItem);
    if (index < 0)
        return;
    // The list gone or not holding the index: the item shows no picture rather than a stale one.
    aItem->setIcon(FImages ? FImages->Icon(index) : QIcon());
}

void TvqPopupMenu::showEvent(QShowEvent *event)
{
    // After every aboutToShow handler has filled the menu, so the keys are those of its items now.
    RethinkHotkeys();
    QMenu::showEvent(event);
}

// Catches items however they were added, shared actions included, and draws them from this menu's
// list. The base class goes first so that the menu already knows the item.
void TvqPopupMenu::actionEvent(QActionEvent *event)
{
    QMenu::actionEvent(event);
    if (event->type() == QEvent::ActionAdded && event->action())
        ApplyImage(event->action());
}

// Gives keys to the items now in the menu. "Print" may become "P&rint", and the pair of both texts
// is stored on the item so that the next pass, or ForgetHotkeys, can go back to "Print". With
// AutoHotkeys off the captions are left as they stand.
void TvqPopupMenu::RethinkHotkeys()
{
    if (!AutoHotkeys)
        return;
    const QList<QAction *> items = actions();
    QStringList captions;
    for (QAction *item : items) {
        // An accelerator given by an earlier pass is taken off first, so the pass starts afresh.
        const QVariant automatic = item->property(AutoCaptionProperty);
        // The old caption returns only if the text is still the one given by the earlier pass. A
        // caption changed since then is the newer one and is kept.
        if (automatic.isValid() && item->text() == automatic.toStringList().value(1))
            item->setText(automatic.toStringList().value(0));
        // A separator adds an empty string, which keeps the positions in captions equal to those
        // in items.
        captions << (item->isSeparator() ? QString() : item->text());
    }
    const QStringList assigned = AssignAccelerators(captions);
    for (int i = 0; i < items.size(); ++i) {
        // An unchanged caption needs no way back, so an old pair is dropped; ForgetHotkeys then
        // passes the item over.
        if (assigned.at(i) == captions.at(i)) {
            items.at(i)->setProperty(AutoCaptionProperty, QVariant());
            continue;
        }
        items.at(i)->setProperty(AutoCaptionProperty, QStringList{captions.at(i), assigned.at(i)});
        items.at(i)->setText(assigned.at(i));
    }
}

// Runs as the menu hides and undoes RethinkHotkeys, so a shared action shows its plain caption
// elsewhere, and searches by exact text, such as the one in TvqToolbar::AddAction, find it again.
void TvqPopupMenu::ForgetHotkeys()
{
    for (QAction *item : actions()) {
        const QVariant automatic = item->property(AutoCaptionProperty);
        if (!automatic.isValid())
            continue;
        // A text that was changed while the menu was open is not overwritten.
        if (item->text() == automatic.toStringList().value(1))
            item->setText(automatic.toStringList().value(0));
        item->setProperty(AutoCaptionProperty, QVariant());
    }
}

// ---------------------------------------------------------------------------------------------
// Menu items with data

namespace {

// Without a source installed the answer is an empty string.
QString ResourceSQL(const QString &aResStrName)
{
    const TvqResourceSQLSource &source = FoundationSeam().ResourceSQL;
    return source ? source(aResStrName) : QString();
}

} // namespace

// The SQL text is fetched once, as the item is made, so the source has to be installed before the
// items are created.
TROMenuItem::TROMenuItem(QObject *aOwner, const QString &aResStrName)
    : QAction(aOwner), SQLStr(ResourceSQL(aResStrName))
{
}

// ---------------------------------------------------------------------------------------------
// TvqChartMenu

TvqChartMenu::TvqChartMenu(TChart *aChart, QWidget *aOwner)
    : TvqPopupMenu(aChart ? aChart : aOwner), FChart(aChart)
{
    // The chart, when there is one, is the menu's parent in place of aOwner, so the menu is
    // destroyed along with it. The handlers call the Click methods below, which test FChart
    // themselves.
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
    // This item and the next start disabled; UpdateItems enables them when the chart's first
    // series is a pie.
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
    // The items are brought up to date as the menu opens, so a change in the chart's series needs
    // no call to the menu.
    connect(this, &QMenu::aboutToShow, this, &TvqChartMenu::UpdateItems);
}

// Moves the menu to the new chart, which then owns it. Passing the window flags keeps it a popup:
// setParent without them would turn it into a plain child widget. With a null chart the old parent
// stays and UpdateItems disables the items.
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
    // The count is tested before series 0 is asked for, so an empty chart is not queried for a
    // pie. The first series alone decides whether the pie items are enabled.
    const bool hasSeries = FChart->SeriesCount() > 0;
    const bool pie = hasSeries && FChart->PieSeries(0);
    miInsignificantLimit->setEnabled(pie);
    miRotatePie->setEnabled(pie);
    for (QAction *item :
         {mi3D, miAxisVisible, miSetTitle, miSetFooterText, miShowHideLegend, miToBMP, miToJPEG})
        item->setEnabled(hasSeries);
}

// Carries a change on the chart over to its stored definition. The definition is marked as needing
// to be saved and then handed to aWrite, which runs before this method returns. If the chart has
// no definition, the change stays on the screen alone.
void TvqChartMenu::Changed(const std::function<void(TvqChartDefinition &)> &aWrite)
{
    if (!FChart || !FoundationSeam().ChartDefinitionLookup)
        return;
    if (TvqChartDefinition *definition = FoundationSeam().ChartDefinitionLookup(FChart)) {
        definition->SetNeedToSave(true);
        aWrite(*definition);
    }
}

// Flips the setting on the chart first and then reads it back from the chart into the definition,
// so the two agree. The legend and 3D handlers work in the same way.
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

// Each series is flipped on its own, so a mixed state stays mixed: on, off becomes off, on.
void TvqChartMenu::ShowHideMarksClick()
{
    if (!FChart)
        return;
    for (int i = 0; i < FChart->SeriesCount(); ++i)
        FChart->SetMarksVisible(i, !FChart->MarksVisible(i));
    Changed([this](TvqChartDefinition &d) {
        // The definition may have no entry for a series of the chart; such a series is passed
        // over.
        for (int i = 0; i < FChart->SeriesCount(); ++i)
            if (TvqChartSeriesDefinition *series = d.GetChartSeries(i))
                series->ShowMarks = FChart->MarksVisible(i);
    });
}

// Offers the present title for editing, one list entry to a line. Afterwards empty lines are
// dropped, the title is made visible, and the lines are read back from the chart into the
// definition.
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

// Works as the title does, except that the visibility of the footer is not touched.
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

// Writes one limit to each pie series of the chart and passes over series of other kinds. The
// answer is held between 0 and 1000000, so -5 counts as 0.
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
    // The writer is empty: the call serves to mark the definition as needing to be saved.
    Changed([](TvqChartDefinition &) {});
}

// The angle is handed to Rotate as a step for each pie series, after being held between 0 and
// 1000000.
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
    // An empty name means no file was chosen, so nothing is written and no message appears.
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
    // The picture is taken before the dialog opens, so the file shows the chart as it was when the
    // item was clicked, even if the chart changes while a name is being chosen.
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

TvqShortcutLinksBarButton::TvqShortcutLinksBarButton(QToolBar *aOwner, int aID, int aImageIndex,
                                                     const QString &aCaption, TvqNotifyEvent aClick)
    : QToolButton(aOwner), Tag(aID), ImageIndex(aImageIndex)
{
    // The caption is not drawn, since the button shows its icon alone, but it must hold the link's
    // name: LinkClick reads it back to learn what to open.
    setText(aCaption);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (TImageResourcesForm *images = ImageResources())
        setIcon(images->FrameworkImageList->Icon(aImageIndex));
    setCursor(Qt::PointingHandCursor);
    setToolTip(Format(QStringLiteral("\"%s\" record, ID: %d"), {aCaption, aID}));
    if (aClick)
        connect(this, &QToolButton::clicked, this, [this, click = std::move(aClick)] { click(this); });
    // Adding the button wraps it in a tool-bar action that owns it, which Clear relies on. The
    // owner is used without a test and must not be null.
    aOwner->addWidget(this);
}

TvqShortcutLinksBar::TvqShortcutLinksBar(QWidget *aOwner) : QToolBar(aOwner)
{
    SetUpToolbar();
}

// Sets the bar's look and places it. When the parent is neither a main window nor laid out by a
// box layout, the bar stays a plain child, and its place is up to the parent.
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

// aLinkTable becomes the caption and with it the name LinkClick works by. The handler is passed as
// a plain function and gets its button through the sender argument.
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
    // Works on a copy of the list, because deleting an action takes it out of the bar's own list.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        delete items.at(i);
    // A second sweep, for buttons that no action owned. Buttons() is asked anew here, so those
    // already freed are not in the list.
    const QList<TvqShortcutLinksBarButton *> buttons = Buttons();
    for (qsizetype i = buttons.size() - 1; i >= 0; --i)
        delete buttons.at(i);
}

// Works as a switch: a click on a link whose record is showing closes it, any other click opens it
// undocked. The button's text is the name and its Tag the record. The name "Images" goes its own
// way and shows a picture. Without an Exists service, or for a name it does not know, the click
// does nothing.
void TvqShortcutLinksBar::LinkClick(QObject *aSender)
{
    auto *button = qobject_cast<TvqShortcutLinksBarButton *>(aSender);
    if (!button)
        return;
    const TvqShortcutLinkServices &services = FoundationSeam().ShortcutLinkServices;
    const QString name = button->text();
    if (name == QLatin1String("Images")) {
        if (services.ShowImage)
            services.ShowImage(button->Tag);
        return;
    }
    if (!services.Exists || !services.Exists(name))
        return;
    // Without a Showing service the record counts as not showing, so the click opens it.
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
    // Available starts at -1 to tell a missing MemAvailable line from one that says 0.
    qint64 total = 0, available = -1, free = 0, buffers = 0, cached = 0;
    for (const QString &line : aText.split(u'\n')) {
        const int colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString key = line.left(colon).trimmed();
        // Takes the first word after the colon: "MemTotal:   16000000 kB" gives 16000000. Text
        // that is not a number gives 0.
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
    // The total is settled first because it is the upper bound for the available amount, which
    // keeps the percentage between 0 and 100.
    TvqMemoryStatus status;
    status.TotalKB = qMax<qint64>(0, total);
    // Older kernels do not give MemAvailable: free memory plus what the caches would hand back.
    status.AvailableKB =
        qBound<qint64>(0, available >= 0 ? available : free + buffers + cached, status.TotalKB);
    // Adding half the total rounds to the nearest percent: with 1000 in total and 333 available,
    // 667 are in use, and (66700 + 500) / 1000 gives 67. A total of 0 is caught first, as it would
    // divide by zero.
    status.LoadPercent =
        status.TotalKB > 0
            ? int(((status.TotalKB - status.AvailableKB) * 100 + status.TotalKB / 2) / status.TotalKB)
            : 0;
    return status;
}

// Reads the file anew on each call. Where it cannot be opened, the answer is a default status.
TvqMemoryStatus MemoryStatus()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return TvqMemoryStatus();
    return ParseMemInfo(QString::fromLatin1(file.readAll()));
}

// The message pane gets the bar's width less 554, and never less than 0: a bar of 1000 leaves 446,
// one of 500 leaves nothing. The other widths are the defaults of the structure.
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

// Prefers the full set of facts. Failing that, the database callback fills in the name and the
// engine version, and the remaining fields keep their defaults.
TvqConnectionFacts ConnectionFacts()
{
    const TvqFoundationSeam &seam = FoundationSeam();
    if (seam.ConnectionFacts)
        return seam.ConnectionFacts();
    TvqConnectionFacts facts;
    if (seam.DatabaseFacts) {
        const TvqDatabaseFacts db = seam.DatabaseFacts();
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
    // The bar puts itself in place: as the status bar of a main window, or else at the end of the
    // owner's box layout.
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
    // Called once by hand, because the timer first fires a second later and the pane would be
    // blank until then. The resource gauge is filled in the same way below.
    Tick();

    RzResourceStatus = new QProgressBar(this);
    RzResourceStatus->setRange(0, 100);
    RzResourceStatus->setTextVisible(false);
    RzResourceStatus->setFixedWidth(120);
    RzResourceStatus->setToolTip(
        QStringLiteral("Shows current system resource usage, i.e. how busy the computer is"));
    ResourceMenu = new TvqPopupMenu(this);
    connect(ResourceMenu, &QMenu::aboutToShow, this, &TvqStatusBar::ResourceMenuPopup);
    // A progress bar and a label have no clicked signal, so their mouse presses are picked up in
    // eventFilter.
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
    // A left click arrives through this signal; the filter installed on the next line handles the
    // right button.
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
    // One line of the bar's font, whatever its size.
    RzStatusPane->setFixedHeight(qMax(19, RzStatusPane->fontMetrics().height() + 4));
    // Together with the Ignored policy this lets the pane shrink to nothing, so a long message
    // cannot push the window wider.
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

// The gauge shows the share of memory in use and nothing else. ResourceMenuPopup takes its own
// sample when the menu opens, so the two figures can differ slightly.
void TvqStatusBar::SampleResources()
{
    RzResourceStatus->setValue(MemoryStatus().LoadPercent);
}

// Sets the pane widths from the bar's new size, in place of those given in the constructor, and
// takes the chance to read the user's name again.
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
    // FAuthor is the name last given to SetAuthor; it is shown while the connection facts name no
    // user.
    RzStatusPaneAuthor->setText(user.isEmpty() ? FAuthor : user);
    QStatusBar::resizeEvent(event);
}

// Opens the pane menus. The resource gauge answers to any button, the message pane and the version
// button to the right one alone. Returning true ends the event there; all other presses go on, so
// a left press on the version button still becomes its clicked signal.
bool TvqStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // The cast relies on the type test above: a button press is a QMouseEvent.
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
    // Kept apart from the label because resizeEvent writes the label again and falls back on this
    // value.
    FAuthor = aAuthor;
    RzStatusPaneAuthor->setText(aAuthor);
    RzStatusPaneAuthor->setToolTip(RzStatusPaneAuthor->toolTip() + QStringLiteral("\n\r") + aAuthor);
}

void TvqStatusBar::SetComment(const QString &aComment)
{
    // FComment and the history keep the message with its line breaks; only the pane gets the
    // version on one line.
    FComment = aComment;
    // The pane is one line high: a message of several lines is shown on one.
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    // The copy is needed because replace() edits the string it is called on. A break with the
    // blanks around it becomes one space, so two indented lines read as a single sentence.
    RzStatusPane->setText(QString(aComment).replace(lineBreaks, QStringLiteral(" ")));
    // The history is made by the first call, so HistoryMenuPopup has to allow for its being
    // absent.
    if (!HistoryList)
        HistoryList = std::make_unique<TvqHistoryList>(40);
    // An empty text or a single space serves to clear the pane and leaves no trace in the history.
    if (!aComment.isEmpty() && aComment != QLatin1String(" ") && aComment != RzStatusPane->toolTip())
        HistoryList->AddToHistory(aComment);
}

// The argument is a step, not a position: at 90 a step of 20 ends at 100, and a negative step goes
// back, down to 0 at the lowest. ResetProgress starts a new run.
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
    // The first opening builds the items, and the pointer doubles as the sign that this is done.
    // Later openings change the two texts only.
    if (!mItemResourcePercent) {
        ResourceMenu->AddItem(QStringLiteral("CURRENT SYSTEM RESOURCES"), {}, {}, 198);
        ResourceMenu->AddSpacer();
        mItemResourcePercent = ResourceMenu->AddItem(QString());
        mItemResourceMemory = ResourceMenu->AddItem(QString());
    }
    const TvqMemoryStatus memory = MemoryStatus();
    // The gauge shows the part in use, this line the part that is free: a load of 67 reads as 33
    // percent free.
    mItemResourcePercent->setText(
        Format(QStringLiteral("Current resource usage: %d percent free"), {100 - memory.LoadPercent}));
    // Whole megabytes, rounded down: 2047 KB reads as 1.
    mItemResourceMemory->setText(
        Format(QStringLiteral("Current memory usage: %dmb free"), {int(memory.AvailableKB / 1024)}));
}

void TvqStatusBar::VersionMenuPopup()
{
    // The menu is filled once, so it goes on showing the connection facts of its first opening.
    // VersionDetails reads them afresh.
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

// Rebuilt at each opening, so it follows the history. Clearing also deletes the old items, as the
// menu owns them and they stand nowhere else.
void TvqStatusBar::HistoryMenuPopup()
{
    HistoryMenu->clear();
    HistoryMenu->AddItem(QStringLiteral("RECENT MESSAGES: "), {}, {}, 174);
    HistoryMenu->AddSpacer();
    if (HistoryList)
        for (int i = 0; i < HistoryList->Count(); ++i)
            HistoryMenu->AddItem(HistoryList->Strings(i), {}, {}, 138);
}

// Gathers the facts at the moment of the call, so the text can be newer than the entries of the
// version menu that leads here.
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

// ---------------------------------------------------------------------------------------------
// Toolbar and tool buttons

namespace {
// Knows three kinds of editor. Any other widget, and a null one, gives an empty string, the same
// answer as an empty editor.
QString MemoText(const QWidget *memo)
{
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(memo))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(memo))
        return rich->toPlainText();
    if (auto *line = qobject_cast<const QLineEdit *>(memo))
        return line->text();
    return QString();
}

// Replaces the whole text; a widget of another kind is left as it is.
void SetMemoText(QWidget *memo, const QString &text)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(memo))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(memo))
        rich->setPlainText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(memo))
        line->setText(text);
}

// Inserts at the cursor and replaces a selection if there is one, in contrast to SetMemoText.
void InsertMemoText(QWidget *memo, const QString &text)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(memo))
        plain->insertPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(memo))
        rich->insertPlainText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(memo))
        line->insert(text);
}

// Takes the first main window Qt lists. With several open, the list's order decides which one it
// is.
QWidget *TopMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w))
            return w;
    return nullptr;
}

// These texts are shared by the methods that make one button on demand and by CreateBusObjItems,
// so a button reads the same whichever of them made it.
const QString kLinkedDataHint =
    QStringLiteral("Click to view list data linked to this record (short-cut ALT+\"L\")");
const QString kActionsHint =
    QStringLiteral("Show list of actions associated with this window (short-cut ALT+\"i\")");
const QString kRecentHint =
    QStringLiteral("Click to view list of recently viewed records (short-cut ALT+\"R\")");
const QString kPrintHint =
    QStringLiteral("Click to run reports linked to this record (short-cut ALT + \"R\")");
const QString kSearchHint = QStringLiteral("Search, find and replace text ... ");
// The same caption is shown in the menu and, with its ampersand stripped, used to find the item
// again.
const QString kCommentsCaption = QStringLiteral("Show &Comments and FileNotes data");
} // namespace

// TvqToolButton

TvqToolButton::TvqToolButton(TvqToolbar *aOwner, const QString &aCaption, int aImageIndex,
                             const TvqNotifyEvent &aClick)
    : QToolButton(aOwner), ImageIndex(aImageIndex), DisabledIndex(aImageIndex + 1)
{
    setText(aCaption);
    // A first name taken straight from the caption. NewButton replaces it with one that no other
    // child of the toolbar has.
    setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(aCaption));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (aClick)
        connect(this, &QToolButton::clicked, this, [this, aClick] { aClick(this); });
    // The order matters: with text option 0, ApplyTextOption looks at whether the button has an
    // icon, so the image must be in place first. Append then puts the finished button at the end
    // of the layout.
    if (aOwner) {
        aOwner->ApplyImage(this, aImageIndex);
        aOwner->ApplyTextOption(this);
        aOwner->Append(this);
    }
}

TvqDropToolbutton::TvqDropToolbutton(TvqToolbar *aOwner, const QString &aCaption, QMenu *aMenu,
                                     int aImageIndex)
    : TvqToolButton(aOwner, aCaption, aImageIndex, {})
{
    setMenu(aMenu);
    // A press opens the menu at once; the base class was given no click handler for that reason.
    setPopupMode(QToolButton::InstantPopup);
    // Its menu is also its right-click menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (menu())
            menu()->popup(mapToGlobal(at));
    });
}

// Lets go of the menu, which the button uses but does not own. A menu from StandardDropButton
// belongs to the toolbar.
TvqDropToolbutton::~TvqDropToolbutton()
{
    setMenu(nullptr);
}

// TvqToolbarLayout

TvqToolbarLayout::TvqToolbarLayout(QWidget *aParent) : QLayout(aParent)
{
    setSpacing(2);
    setContentsMargins(2, 2, 2, 2);
}

// Deletes the layout items alone. The widgets they stand for are children of the toolbar and go
// with it.
TvqToolbarLayout::~TvqToolbarLayout()
{
    qDeleteAll(FItems);
}

void TvqToolbarLayout::addItem(QLayoutItem *item)
{
    FItems.append(item);
}

int TvqToolbarLayout::count() const
{
    return int(FItems.size());
}

// An index outside the list gives null, which is how Qt learns that it has walked past the last
// item.
QLayoutItem *TvqToolbarLayout::itemAt(int index) const
{
    return FItems.value(index);
}

// The item passes to the caller, who must delete it. The bounds are tested here because
// QList::takeAt requires a valid index.
QLayoutItem *TvqToolbarLayout::takeAt(int index)
{
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

// A bad source index is ignored, so callers may pass the -1 of a failed search. The target is
// clamped instead: 99 means the end. The first test also covers an empty list, which would leave
// the clamp without a valid range.
void TvqToolbarLayout::Move(int aFrom, int aTo)
{
    if (aFrom < 0 || aFrom >= FItems.size())
        return;
    aTo = std::clamp(aTo, 0, int(FItems.size()) - 1);
    FItems.move(aFrom, aTo);
    invalidate();
}

// A trial run of Arrange: the rows are worked out for the width, but no control is moved.
int TvqToolbarLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

int TvqToolbarLayout::RowCount(int width) const
{
    int rows = 0;
    Arrange(QRect(0, 0, width, 0), false, &rows);
    return rows;
}

// Asks for room to show the controls in one row. Two controls 20 wide need 2 * (20 + 2) plus 4 for
// the margins, 48 in all.
QSize TvqToolbarLayout::sizeHint() const
{
    int width = 0;
    for (const QLayoutItem *item : FItems)
        if (!item->isEmpty())
            width += item->sizeHint().width() + spacing();
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), heightForWidth(width + m.left() + m.right()));
}

// The largest single control sets the limit, so the toolbar may be narrowed until each control has
// a row to itself.
QSize TvqToolbarLayout::minimumSize() const
{
    QSize size(0, 0);
    for (const QLayoutItem *item : FItems)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The one place that lets Arrange move the controls; the size questions above pass false.
void TvqToolbarLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

// Fills rows from left to right and returns the height used, margins included. With a width of 60,
// margins and spacing of 2 and three controls of 24 x 16, two controls fit up to x 52; the third
// would end at 78, past the limit of 58, and starts a row at y 20. The height is then 20 + 16 + 2
// = 38.
int TvqToolbarLayout::Arrange(const QRect &rect, bool apply, int *rows) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    int rowCount = 0;
    // Each row's items share the row's height, centred on it.
    QList<QPair<QLayoutItem *, QRect>> row;
    // A row is held back until it is complete, because centring needs the height of its tallest
    // control: one 16 high in a row of 24 moves down by 4.
    auto flush = [&] {
        if (apply)
            for (auto &[item, place] : row)
                item->setGeometry(
                    QRect(place.x(), y + (rowHeight - place.height()) / 2, place.width(), place.height()));
        row.clear();
    };
    for (QLayoutItem *item : FItems) {
        // The item of a hidden control is empty and takes no room, so hiding a button leaves no
        // gap.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is the last pixel inside the area, hence the + 1. The test for an empty
        // row lets a control wider than the toolbar stand alone instead of breaking rows before
        // it.
        if (x + hint.width() > area.right() + 1 && !row.isEmpty()) {
            flush();
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (row.isEmpty())
            ++rowCount;
        row.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The last row is still waiting at this point; without this call its controls would not be
    // placed.
    flush();
    if (rows)
        *rows = rowCount;
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

// TvqToolbar

TvqToolbar::TvqToolbar(QWidget *aOwner, TvqImageList *aImages) : QFrame(aOwner)
{
    // The object name is also the section under which SaveLayout stores this toolbar, so two
    // toolbars with one name would share a section.
    setObjectName(QStringLiteral("vqToolbar") + TvqFrameworkFunctions::GetUniqueName());
    // Without a list from the caller the shared toolbar list is used. If there is no form either,
    // FImages stays null and the methods below allow for it.
    if (!aImages && ImageResources())
        aImages = ImageResources()->ToolbarImages;
    FImages = aImages;
    FLayout = new TvqToolbarLayout(this);
    SetUpToolbar();
}

TvqToolbar::~TvqToolbar() = default;

void TvqToolbar::SetUpToolbar()
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMinimumSize(30, 10);
    // The height depends on the width because the controls wrap; without this flag a parent layout
    // would not ask for the height that several rows need.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    FTextOptions = 2;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // One file serves the toolbars of the program, each with its own section. The home folder
    // stands in when the platform names no configuration folder.
    IniFileName = folder + u'/' + QCoreApplication::applicationName() + QStringLiteral("-Toolbars.ini");

    ToolbarMenu = new TvqPopupMenu(this);
    ToolbarMenu->AddItem(
        QStringLiteral("&Customize Toolbar"), [this](QObject *) { CustomizeToolbar(); }, QString(), 171);
    // The entries for height and popping out appear only if the program recognises the parent as
    // one of its forms. The question is asked once, as the toolbar is made.
    if (FoundationSeam().Toolbar.IsFrameworkForm &&
        FoundationSeam().Toolbar.IsFrameworkForm(parentWidget())) {
        ToolbarMenu->AddSpacer();
        ToolbarMenu->AddItem(
            QStringLiteral("&Set Window Height"), [this](QObject *) { SetWindowHeight(); }, QString(), 167);
        ToolbarMenu->AddItem(
            QStringLiteral("&Pop out"),
            [this](QObject *sender) {
                // Looked at when the item is clicked, so the form may set the handler after the
                // toolbar has been made.
                if (OnRequestPopOut)
                    OnRequestPopOut(sender);
            },
            QString(), 327);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ToolbarMenu->popup(mapToGlobal(at)); });
}

// Lists the controls in layout order, hidden ones included. Controls enter the layout through
// Append, so a position in this list is also the position Move expects.
QList<QWidget *> TvqToolbar::Controls() const
{
    QList<QWidget *> controls;
    for (int i = 0; i < FLayout->count(); ++i)
        if (QWidget *w = FLayout->itemAt(i)->widget())
            controls << w;
    return controls;
}

void TvqToolbar::Append(QWidget *aControl)
{
    FLayout->addWidget(aControl);
}

// An index outside the list leaves the icon as it was. The icon size is set in any case, so
// buttons without a picture match the others.
void TvqToolbar::ApplyImage(QToolButton *aButton, int aImageIndex) const
{
    if (FImages && FImages->ValidIndex(aImageIndex))
        aButton->setIcon(FImages->Icon(aImageIndex));
    aButton->setIconSize(FImages ? FImages->Size() : QSize(16, 16));
}

void TvqToolbar::ApplyTextOption(QToolButton *aButton) const
{
    // A button a form adds to its standard ones keeps its caption beside its image: the image alone
    // would not say what it is.
    if (aButton->property("ShowCaption").toBool()) {
        aButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return;
    }
    // Option 0 shows the image alone, but falls back on the text for a button without one, which
    // would otherwise be blank. Option 1 puts the text under the image; 2 and 3 put it beside.
    switch (FTextOptions) {
    case 0:
        aButton->setToolButtonStyle(aButton->icon().isNull() ? Qt::ToolButtonTextOnly
                                                             : Qt::ToolButtonIconOnly);
        break;
    case 1:
        aButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        break;
    default:
        aButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        break;
    }
}

// Held between 0 and 3, the four entries of the box in CustomizeToolbar. The layout is invalidated
// because the buttons change size and may wrap differently.
void TvqToolbar::SetTextOptions(int aOptions)
{
    FTextOptions = std::clamp(aOptions, 0, 3);
    for (QWidget *w : Controls())
        if (auto *button = qobject_cast<QToolButton *>(w))
            ApplyTextOption(button);
    FLayout->invalidate();
}

QString TvqToolbar::ButtonName(const QString &aCaption) const
{
    // The caption's letters and digits; any other character by its code, so "&+" and "&-" (or a
    // caption in another script) still name a button of their own.
    QString name;
    // A plus sign that is left in the name becomes "_002b", its code in four hexadecimal digits.
    for (const QChar c : TvqFrameworkFunctions::RemoveSpacesCommasStops(aCaption)) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            name += c;
        else
            name += QStringLiteral("_%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // When cleaning leaves nothing, the name is spelled from the codes of the caption itself.
    // NewButton has already refused blank captions, so name.at(0) below has a character to read.
    if (name.isEmpty())
        for (const QChar c : StripAccelerators(aCaption))
            name += QStringLiteral("_%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    if (name.at(0).isDigit())
        name.prepend(u'_');
    // Two captions that clean to one name: the later button takes the next free number.
    const QString stem = name;
    // Tries "Open2", then "Open3" and so on. The search covers any direct child of the toolbar,
    // hidden buttons and other objects included.
    for (int n = 2; findChild<QObject *>(name, Qt::FindDirectChildrenOnly); ++n)
        name = stem + QString::number(n);
    return name;
}

// The common way to make a button: it refuses a blank caption with an exception and answers null
// for one already in use, so the callers test the result. The button's constructor adds it to the
// toolbar, which is why nothing is appended here.
template <class TButton, class... TArgs>
TButton *TvqToolbar::NewButton(const QString &aCaption, TArgs &&...args)
{
    if (StripAccelerators(aCaption).trimmed().isEmpty())
        throw Exception(QStringLiteral("A toolbar button needs a caption [ERR: uToolbars 901]"));
    // A caption the toolbar shows already answers none: the callers look that button up.
    if (ControlByCaption(aCaption))
        return nullptr;
    // Must be worked out before the button exists. The constructor names the button from its
    // caption, and the search for a free name would then find the new button itself and number it
    // without need.
    const QString name = ButtonName(aCaption);
    auto *button = new TButton(this, aCaption, std::forward<TArgs>(args)...);
    button->setObjectName(name);
    return button;
}

// A null answer means the caption is taken; the button already there keeps its own handler and
// hint.
TvqToolButton *TvqToolbar::AddButton(const QString &aCaption, int aImageIndex, const TvqNotifyEvent &aClick,
                                     const QString &aHint)
{
    TvqToolButton *button = NewButton<TvqToolButton>(aCaption, aImageIndex, aClick);
    if (button)
        button->setToolTip(aHint);
    return button;
}

// Takes in a button made elsewhere, as it is: its name, picture and text style are not touched,
// and its caption is not compared with the others.
void TvqToolbar::AddButton(QToolButton *aButton)
{
    if (!aButton)
        return;
    aButton->setParent(this);
    Append(aButton);
}

TvqToolButton *TvqToolbar::AddButton(QAction *aAction)
{
    if (!aAction || aAction->isSeparator())
        return nullptr;
    int image = TvqPopupMenu::ImageIndex(aAction);
    // A search action carries its index in a field of its own, which goes before the one stored by
    // SetImageIndex.
    if (auto *search = qobject_cast<TvqSearchAction *>(aAction))
        image = search->ImageIndex;
    // No click handler is passed, since the default action set below is what a click triggers.
    TvqToolButton *button = NewButton<TvqToolButton>(aAction->text(), image, TvqNotifyEvent());
    if (button) {
        // The name is noted and written again, so whatever setDefaultAction does, the button keeps
        // the unique name that the saved layout refers to.
        const QString name = button->objectName();
        button->setDefaultAction(aAction);
        button->setObjectName(name);
        // An action that brings its own icon keeps it; the list's picture is used only when there
        // is none.
        if (aAction->icon().isNull())
            ApplyImage(button, image);
    }
    return button;
}

// The width leaves 30 beyond the measured caption: a text 100 wide gives a button of at least 130.
// It is a minimum, so the layout may still make it wider.
TvqToolButton *TvqToolbar::AddButtonWithWideCaption(const QString &aCaption, int aImageIndex,
                                                    const TvqNotifyEvent &aClick, const QString &aHint)
{
    TvqToolButton *button = AddButton(aCaption, aImageIndex, aClick, aHint);
    if (button)
        button->setMinimumWidth(TvqFrameworkFunctions::GetTextWidth(aCaption, button->font()) + 30);
    return button;
}

// The menu is used, not taken over: whoever made it must keep it alive as long as the button.
TvqToolButton *TvqToolbar::AddDropButton(const QString &aCaption, int aImageIndex, QMenu *aPopUpMenu,
                                         const QString &aHint)
{
    TvqToolButton *button = NewButton<TvqDropToolbutton>(aCaption, aPopUpMenu, aImageIndex);
    if (button)
        button->setToolTip(aHint);
    return button;
}

void TvqToolbar::AddControl(QWidget *aControl)
{
    if (!aControl)
        return;
    aControl->setParent(this);
    Append(aControl);
}

// An empty widget of fixed size rather than a layout gap, so it is counted in Controls() and can
// be moved like any other control.
QWidget *TvqToolbar::AddSpacer(int aWidth)
{
    auto *spacer = new QWidget(this);
    spacer->setFixedSize(aWidth, 16);
    Append(spacer);
    return spacer;
}

// The first call makes the button, later calls only replace the handler and ignore the image and
// caption. In either case the button goes back to the front.
void TvqToolbar::AddClose(TvqNotifyEvent aClickEvent, int aImageIndex, const QString &aCaption)
{
    if (!tbClose) {
        tbClose = AddButton(aCaption, aImageIndex, {},
                            QStringLiteral("Click here to close this window (short-cut ALT + \"C\")"));
        if (!tbClose)
            return;
        // Connected once, with the handler looked up at each click, so replacing FCloseClick needs
        // no new connection. The local copy keeps the handler alive while it runs, even if it sets
        // another one.
        connect(tbClose, &QToolButton::clicked, this, [this] {
            if (const TvqNotifyEvent handler = FCloseClick)
                handler(tbClose);
        });
    }
    FLayout->Move(int(Controls().indexOf(tbClose)), 0);
    FCloseClick = std::move(aClickEvent);
}

// Turns the toolbar's one close button into an exit button, making it first if need be. Caption,
// picture, hint, name and handler are all set again, because the button may have been made by
// AddClose with others.
void TvqToolbar::AddExit(TvqNotifyEvent aNotifyEvent)
{
    if (!tbClose)
        AddClose({}, 10, QStringLiteral("E&xit"));
    if (!tbClose)
        return;
    // Without a handler the button closes the main window, which is looked for at the moment of
    // the click.
    if (!aNotifyEvent)
        aNotifyEvent = [](QObject *) {
            if (QWidget *main = TopMainWindow())
                main->close();
        };
    FCloseClick = aNotifyEvent;
    tbClose->ImageIndex = 10;
    tbClose->DisabledIndex = 11;
    ApplyImage(tbClose, 10);
    tbClose->setText(QStringLiteral("E&xit"));
    tbClose->setToolTip(QStringLiteral("Click here to exit the program (short-cut ALT+\"X\")"));
    tbClose->setObjectName(QStringLiteral("Exit"));
    tbClose->setVisible(true);
    FLayout->Move(int(Controls().indexOf(tbClose)), 0);
}

// The menu is passed by reference, so the toolbar's own member is filled in and found again next
// time. If the caption is taken, the button that has it is returned; the answer is still null when
// it belongs to a label or another kind of control.
TvqToolButton *TvqToolbar::StandardDropButton(TvqPopupMenu *&aMenu, TvqImageList *aImages,
                                              const QString &aCaption, int aImageIndex, const QString &aHint)
{
    if (!aMenu) {
        aMenu = new TvqPopupMenu(this);
        if (aImages)
            aMenu->SetImages(aImages);
    }
    TvqToolButton *button = AddDropButton(aCaption, aImageIndex, aMenu, aHint);
    if (!button)
        button = qobject_cast<TvqToolButton *>(ControlByCaption(aCaption));
    return button;
}

// Makes the Actions button and its menu at the first action and shows the button from then on. A
// caption already in the menu is made visible again with its old handler; the one passed in is
// dropped.
void TvqToolbar::AddAction(const QString &aMenuItemCaption, TvqNotifyEvent aClickEvent, const QString &aHint,
                           int aTag, int aImageIndex)
{
    if (!tbActions)
        tbActions = StandardDropButton(pmActions, FImages, QStringLiteral("Act&ions"), 30, kActionsHint);
    if (!tbActions || !pmActions)
        return;
    tbActions->setVisible(true);
    // Compares the texts as written, ampersands included. That works because the menu puts its
    // captions back when it hides.
    for (QAction *item : pmActions->actions())
        if (item->text() == aMenuItemCaption) {
            item->setVisible(true);
            return;
        }
    QAction *item = pmActions->AddItem(aMenuItemCaption, std::move(aClickEvent), aHint, aImageIndex);
    item->setData(aTag);
    const QString name =
        QStringLiteral("mi") + TvqFrameworkFunctions::RemoveSpacesCommasStops(aMenuItemCaption);
    // Two captions can clean to one name. The later item is still added but keeps the name without
    // "mi" that Prepare gave it, and the clash is logged.
    if (pmActions->findChild<QAction *>(name, Qt::FindDirectChildrenOnly))
        DebugLogFmt(QStringLiteral("Attempt to re-create previously created menu item \"%s\""),
                    {aMenuItemCaption});
    else
        item->setObjectName(name);
}

void TvqToolbar::AddActionList(const QList<QAction *> &aActionList, const QString &aCategory)
{
    // An empty category takes the whole list; otherwise the action's Category property must match
    // exactly.
    for (QAction *action : aActionList)
        if (aCategory.isEmpty() || action->property("Category").toString() == aCategory) {
            AddButton(action);
            // If the caption was already on the toolbar, AddButton made nothing; the button found
            // here is then bound to this action instead.
            if (auto *button = qobject_cast<QToolButton *>(ControlByCaption(action->text())))
                button->setDefaultAction(action);
        }
}

void TvqToolbar::AddCommentsFileNotesROMenuItem(const TvqNotifyEvent &aClickEvent)
{
    TvqImageList *framework = ImageResources() ? ImageResources()->FrameworkImageList : nullptr;
    if (!tbLinkTableItems)
        tbLinkTableItems = StandardDropButton(pmLinkTableItems, framework, QStringLiteral("Data &Lists"), 71,
                                              kLinkedDataHint);
    if (!tbLinkTableItems || !pmLinkTableItems)
        return;
    tbLinkTableItems->setVisible(true);
    // A second call only brings the item back into view, and the handler connected the first time
    // stays.
    if (QAction *existing = pmLinkTableItems->ItemByCaption(StripAccelerators(kCommentsCaption))) {
        existing->setVisible(true);
        return;
    }
    auto *item = new TROMenuItem(pmLinkTableItems, QStringLiteral("CommentsFileNotesViewer"));
    item->setText(kCommentsCaption);
    item->ViewerOrientation = 1;
    if (aClickEvent)
        connect(item, &QAction::triggered, item, [item, aClickEvent] { aClickEvent(item); });
    pmLinkTableItems->addAction(item);
}

void TvqToolbar::AddPrintingToolbutton()
{
    TvqImageList *framework = ImageResources() ? ImageResources()->FrameworkImageList : nullptr;
    // Makes the button once and leaves its visibility alone, so a repeated call does not bring
    // back a button that was hidden.
    if (!tbPrintReports)
        tbPrintReports =
            StandardDropButton(pmPrintReports, framework, QStringLiteral("P&rint / Export"), 26, kPrintHint);
}

void TvqToolbar::CreateRecentListButton()
{
    TvqImageList *framework = ImageResources() ? ImageResources()->FrameworkImageList : nullptr;
    if (!tbRecent)
        tbRecent = StandardDropButton(pmRecent, framework, QStringLiteral("Recent &Items"), 206, kRecentHint);
}

// Makes the standard buttons in the order of the table and keeps those that exist. Every call sets
// their visibility anew: the recent list is shown and the rest are hidden, until a method such as
// AddAction has something to put in them. Call it before filling the menus, or the filled ones are
// hidden again.
void TvqToolbar::CreateBusObjItems()
{
    TvqImageList *framework = ImageResources() ? ImageResources()->FrameworkImageList : nullptr;
    struct Standard
    {
        // These are references to the toolbar's own members, so assigning through the table sets
        // tbRecent, pmRecent and the others.
        TvqToolButton *&Button;
        TvqPopupMenu *&Menu;
        const char *Caption;
        QString Hint;
        int Image;
        bool Visible;
    };
    const Standard buttons[] = {
        {tbRecent, pmRecent, "Recent &Items", kRecentHint, 206, true},
        {tbNewItems, pmNewItems, "&New Items",
         QStringLiteral("Click to add new data linked to this record (short-cut ALT+\"N\")"), 105, false},
        {tbGridItems, pmGridItems, "&Grid Items",
         QStringLiteral("Click to view grid data linked to this record (short-cut ALT+\"G\")"), 36, false},
        {tbLinkTableItems, pmLinkTableItems, "Data &Lists", kLinkedDataHint, 71, false},
        {tbActions, pmActions, "Act&ions", kActionsHint, 30, false},
        {tbPrintReports, pmPrintReports, "P&rint / Export", kPrintHint, 26, false},
        {tbDashboards, pmDashboards, "&Dashboards",
         QStringLiteral("Click to run reports linked to this record (short-cut ALT+\"D\")"), 219, false},
    };
    for (const Standard &b : buttons) {
        if (!b.Button)
            b.Button = StandardDropButton(b.Menu, framework, QString::fromLatin1(b.Caption), b.Image, b.Hint);
        if (b.Button)
            b.Button->setVisible(b.Visible);
    }
}

// Looks at the captions first and at the object names only if no caption fits. Buttons are
// compared without ampersands, so "&Open" finds "Open"; a label must match exactly. NewButton asks
// here too, so a caption equal to some control's object name counts as taken.
QWidget *TvqToolbar::ControlByCaption(const QString &aCaption) const
{
    const QList<QWidget *> controls = Controls();
    const QString plain = StripAccelerators(aCaption);
    for (QWidget *w : controls) {
        if (auto *button = qobject_cast<QToolButton *>(w)) {
            if (StripAccelerators(button->text()) == plain)
                return w;
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text() == aCaption)
                return w;
        }
    }
    for (QWidget *w : controls)
        if (!aCaption.isEmpty() && w->objectName() == aCaption)
            return w;
    return nullptr;
}

// Stricter than ControlByCaption: labels and object names do not count.
bool TvqToolbar::ButtonByCaptionExists(const QString &aCaption) const
{
    const QString plain = StripAccelerators(aCaption);
    for (QWidget *w : Controls())
        if (auto *button = qobject_cast<QToolButton *>(w);
            button && StripAccelerators(button->text()) == plain)
            return true;
    return false;
}

int TvqToolbar::IndexByCaption(const QString &aCaption) const
{
    QWidget *control = ControlByCaption(aCaption);
    return control ? int(Controls().indexOf(control)) : -1;
}

// An unknown caption is ignored and Move clamps the index. Activating the layout places the
// controls now rather than at the next pass of the event loop.
void TvqToolbar::MoveTo(const QString &aCaption, int aIndex)
{
    const int from = IndexByCaption(aCaption);
    if (from < 0)
        return;
    FLayout->Move(from, aIndex);
    FLayout->activate();
}

// A blank caption means the last control, usually the one just added. On an empty toolbar the
// source is -1, which Move ignores.
void TvqToolbar::MoveToStart(const QString &aCaption)
{
    if (aCaption.trimmed().isEmpty())
        FLayout->Move(FLayout->count() - 1, 0);
    else
        MoveTo(aCaption, 0);
}

// A blank caption means the first control here, the mirror of MoveToStart.
void TvqToolbar::MoveToEnd(const QString &aCaption)
{
    if (aCaption.trimmed().isEmpty())
        FLayout->Move(0, FLayout->count() - 1);
    else
        MoveTo(aCaption, FLayout->count() - 1);
}

// Adds 2 for each control and 20 for the whole: two controls 24 wide give 72. Hidden controls are
// counted as well.
int TvqToolbar::TotalWidth() const
{
    int width = 20;
    for (QWidget *w : Controls())
        width += w->width() + 2;
    return width;
}

void TvqToolbar::SetTitle(const QString &aValue)
{
    // The label and the spacers are made by the first title, so a toolbar without one has no room
    // set aside for it.
    if (!TitleLabel) {
        AddSpacer(20);
        TitleLabel = new QLabel(this);
        TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
        QFont font = TitleLabel->font();
        font.setPointSize(10);
        font.setBold(true);
        TitleLabel->setFont(font);
        QPalette palette = TitleLabel->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        TitleLabel->setPalette(palette);
        TitleLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        Append(TitleLabel);
        AddSpacer(20);
    }
    // Line breaks become spaces because the label stands in a row of buttons. An unchanged title
    // is not written again.
    if (aValue != FTitle) {
        TitleLabel->setText(QStringLiteral("  ") + TvqFrameworkFunctions::CharReturnsToSpaces(aValue) +
                            QStringLiteral("  "));
        TitleLabel->setVisible(true);
        FTitle = aValue;
    }
    // Done at every call, even for the same title, because controls added since the last one stand
    // behind the label.
    FLayout->Move(int(Controls().indexOf(TitleLabel)), FLayout->count() - 1);
}

// Turns the toolbar into the tool row of an editor. The handlers read DBMemo when clicked rather
// than the argument, so they work on the editor set last and do nothing without one.
void TvqToolbar::AddTextControls(QWidget *aDBMemo)
{
    DBMemo = aDBMemo;
    FileType = QStringLiteral("TXT files (*.txt|*.txt|All files (*.*)|*.*)");
    SetTextOptions(0);
    setFrameStyle(QFrame::HLine | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);

    FontMenu = new TvqPopupMenu(this);
    FontMenu->AddItem(
        QStringLiteral("Choose a font for this window"),
        [this](QObject *) {
            if (DBMemo && GlobalDialogs())
                DBMemo->setFont(GlobalDialogs()->GetFont(DBMemo->font()));
        },
        QString(), 82);
    AddDropButton(QStringLiteral("Font"), 82, FontMenu,
                  QStringLiteral("Choose font & view options for this window"));
    AddButton(
        QStringLiteral("&Open"), 58,
        [this](QObject *) {
            if (!DBMemo || !GlobalDialogs())
                return;
            // A cancelled choice keeps the text; a chosen file is read whole, as it is.
            const QString name = GlobalDialogs()->GetFileName();
            if (!name.trimmed().isEmpty())
                SetMemoText(DBMemo, GlobalDialogs()->LoadTextFileWithCarrReturns(name));
        },
        QStringLiteral("Open a file on disk for editing"));
    AddButton(
        QStringLiteral("&Save"), 60,
        [this](QObject *) {
            if (DBMemo)
                TvqFrameworkFunctions::SaveTextFile(MemoText(DBMemo), QStringLiteral("txt"), QString(),
                                                    false);
        },
        QStringLiteral("Save text you have written to a file on disk"));

    // A search menu supplied by the program replaces the standard one. The method then ends here,
    // so neither SearchMenu nor the editor's context menu is made.
    if (QMenu *tags = FoundationSeam().Toolbar.TagSearchMenu ? FoundationSeam().Toolbar.TagSearchMenu(aDBMemo)
                                                             : nullptr) {
        AddDropButton(QStringLiteral("Find/Replace/Tags"), 28, tags, kSearchHint);
        return;
    }
    TvqSystemActionList *actions = SystemActionList();
    SearchMenu = new TvqPopupMenu(this);
    for (QAction *action : actions->Actions())
        SearchMenu->AddActionItem(action);
    AddDropButton(QStringLiteral("Find/Replace"), 28, SearchMenu, kSearchHint);
    // An editor with a context menu policy of its own is left alone; this menu is only for one
    // that still has the default.
    if (aDBMemo && aDBMemo->contextMenuPolicy() == Qt::DefaultContextMenu) {
        // A second menu, because this one belongs to the editor and is destroyed with it, while
        // SearchMenu belongs to the toolbar. Both show the same actions.
        auto *menu = new TvqPopupMenu(aDBMemo);
        for (QAction *action : actions->Actions())
            menu->AddActionItem(action);
        aDBMemo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(aDBMemo, &QWidget::customContextMenuRequested, menu,
                [menu, aDBMemo](const QPoint &at) { menu->popup(aDBMemo->mapToGlobal(at)); });
    }
}

// The texts on offer depend on the table the editor belongs to. Without a callback to name it the
// table is empty, and the user is told so instead.
void TvqToolbar::tbAddTextClick()
{
    if (!DBMemo)
        return;
    const QString table =
        FoundationSeam().Toolbar.MemoTableName ? FoundationSeam().Toolbar.MemoTableName(DBMemo) : QString();
    if (table.isEmpty()) {
        ShowTimedMessage(QStringLiteral("No Tablename, cannot add from template"));
        return;
    }
    if (FoundationSeam().Toolbar.PickCommentsLinkedToTable)
        InsertMemoText(DBMemo, FoundationSeam().Toolbar.PickCommentsLinkedToTable(table));
}

void TvqToolbar::SetWindowHeight()
{
    QWidget *window = parentWidget();
    // Only a toolbar placed directly on a window can set its height; inside a panel the parent is
    // not the window.
    if (!window || !window->isWindow()) {
        ShowMessageOrTrace(QStringLiteral(
            "Unable to set height of the window, toolbar is not linked to it, sorry. [ERR: uToolbars 900]"));
        return;
    }
    // The screen's height is the figure passed on to the dialog; 1080 stands in when the window is
    // on no screen.
    const int screenHeight = window->screen() ? window->screen()->geometry().height() : 1080;
    int answer = GlobalDialogs()->GetIntegerFromUser(QStringLiteral("Pick a height for the current window"),
                                                     window->height(), screenHeight, 0);
    // Keeps the window at least 50 high, whatever was answered.
    answer = std::max(answer, 50);
    // The window may not take the height at once, or at all if its own limits forbid it, so the
    // attempt is repeated but ends after 30 rounds.
    for (int i = 0; i < 30 && window->height() != answer; ++i)
        window->resize(window->width(), answer);
}

// Lets the user choose which controls show and in what order. The answer is a list of object
// names: the listed controls come first, in that order, and the rest are hidden. An installed
// responder answers in place of the dialog, and an invalid answer from it changes nothing on the
// toolbar.
void TvqToolbar::CustomizeToolbar()
{
    QStringList names;
    for (QWidget *w : Controls())
        names << w->objectName();
    QVariant answer;
    TvqGlobalDialogs *service = GlobalDialogs();
    if (service && service->Responder()) {
        answer = service->Responder()->Respond({TvqDialogKind::PickItems,
                                                QStringLiteral("Customize Toolbar"),
                                                QString::number(FTextOptions),
                                                names,
                                                {}});
    } else {
        QDialog dialog(window());
        dialog.setWindowTitle(QStringLiteral("Customize Toolbar"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *list = new QListWidget(&dialog);
        list->setDragDropMode(QAbstractItemView::InternalMove);
        for (QWidget *w : Controls()) {
            auto *button = qobject_cast<QToolButton *>(w);
            auto *label = qobject_cast<QLabel *>(w);
            const QString text = button  ? StripAccelerators(button->text())
                                 : label ? label->text().trimmed()
                                         : QString();
            // A control without a caption, such as a spacer, is listed by its object name in
            // brackets.
            auto *item = new QListWidgetItem(
                text.isEmpty() ? QStringLiteral("(%1)").arg(w->objectName()) : text, list);
            if (button)
                item->setIcon(button->icon());
            // The object name travels with the row, because the text shown has lost its ampersands
            // and need not be unique.
            item->setData(Qt::UserRole, w->objectName());
            // Asks isHidden, not isVisible: a control that is merely on a toolbar not yet shown
            // would count as invisible.
            item->setCheckState(w->isHidden() ? Qt::Unchecked : Qt::Checked);
        }
        layout->addWidget(
            new QLabel(QStringLiteral("Tick the buttons to show; drag them into order:"), &dialog));
        layout->addWidget(list);
        auto *labels = new QComboBox(&dialog);
        labels->addItems({QStringLiteral("No text labels"), QStringLiteral("Show text labels"),
                          QStringLiteral("Selective text on right"), QStringLiteral("Custom")});
        labels->setCurrentIndex(FTextOptions);
        layout->addWidget(labels);
        auto *close = new QPushButton(QStringLiteral("&Close"), &dialog);
        QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(close);
        dialog.exec();
        // The rows are read in their present order, so dragging them is what sets the new order.
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                shown << list->item(i)->data(Qt::UserRole).toString();
        answer = shown;
        SetTextOptions(labels->currentIndex());
    }
    if (answer.isValid()) {
        const QStringList shown = answer.toStringList();
        const QList<QWidget *> controls = Controls();
        // Advances only for names that are found, so an unknown name leaves no gap. With A, B, C
        // on the toolbar and the answer C, A, first C goes to 0 and A to 1, and then B is hidden.
        int position = 0;
        for (const QString &name : shown)
            for (QWidget *w : controls)
                if (w->objectName() == name) {
                    // The index is taken from a fresh list each time, since every move shifts the
                    // controls; the list being looped over stays as it was at the start.
                    FLayout->Move(int(Controls().indexOf(w)), position++);
                    w->setVisible(true);
                    break;
                }
        for (QWidget *w : controls)
            if (!shown.contains(w->objectName()))
                w->setVisible(false);
    }
    SaveLayout();
}

// Writes the order, the visibility and the text option of this toolbar. The file is read first so
// that the sections of other toolbars survive the rewrite.
void TvqToolbar::SaveLayout() const
{
    TMemIniFile ini;
    QFile existing(IniFileName);
    if (existing.open(QIODevice::ReadOnly))
        ini.SetText(QString::fromUtf8(existing.readAll()));
    existing.close();
    const QString section = objectName();
    // Clearing the section first removes Control entries left from a time when the toolbar had
    // more controls.
    ini.EraseSection(section);
    const QList<QWidget *> controls = Controls();
    ini.WriteInteger(section, QStringLiteral("TextOptions"), FTextOptions);
    ini.WriteInteger(section, QStringLiteral("Count"), int(controls.size()));
    // Two hash signs in front mark a hidden control: the key Control0 with the value "##Open" is a
    // hidden first button.
    for (int i = 0; i < controls.size(); ++i)
        ini.WriteString(section, QStringLiteral("Control%1").arg(i),
                        (controls[i]->isHidden() ? QStringLiteral("##") : QString()) +
                            controls[i]->objectName());
    // The configuration folder may not exist on a first run, and opening the file would then fail.
    QDir().mkpath(QFileInfo(IniFileName).absolutePath());
    // Written to a temporary file that takes the old one's place on commit, so a failure part-way
    // leaves the earlier layouts whole. A failure is logged and the user is not disturbed.
    QSaveFile file(IniFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.Text().toUtf8()) < 0 || !file.commit())
        DebugLog(QStringLiteral("Toolbar layout not written to ") + IniFileName);
}
