/*
 * Builds a page of coloured tile bars, where a click on a tile opens a popup menu put together
 * from a business object's actions, searches, recent records or reports. The page makes one bar
 * per kind, and the bar's AddBO turns an object into a captioned group of tiles. A tile or group
 * holds a Tag, an index into the bar's BOList of table names, through which the object is looked
 * up again when needed, while FTileKinds tells which menu the tile opens. One PopupMenu per bar is
 * cleared and refilled at each click. Group order and visibility are kept in the system ini, and
 * Reflow has to follow a change of either.
 */
#include "views/uTileBars.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uRecentList.h"
#include "data/uSystemDB.h"
#include "forms/uApplicationForm.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "views/uMessageLog.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

const QString TileBarSection = QStringLiteral("MainTileBar");
constexpr int TileWidth = 84;
constexpr int TileHeight = 60;
constexpr int TilePicture = 26;
constexpr int GroupTileColumns = 3;

// Gives 0 while the application closes or without a database object, so TileBarKindOf then lets
// through only objects whose SecurityLevel is 0 or less.
int UserLevel()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db ? db->FSecurityLevel : 0;
}

// Null while the application closes, so each caller brings its own fallback, such as 11 points in
// the search bar and 9 in the group captions.
const TvqSystemSettings *Settings()
{
    return AppExiting ? nullptr : SystemSettings();
}

// Falls back to the application's font family when there are no settings or they name no font.
QString InterfaceFontName()
{
    const TvqSystemSettings *s = Settings();
    return s && !s->GUIFontName.isEmpty() ? s->GUIFontName : QApplication::font().family();
}

// "SalesInvoices" reads "Sales Invoices"; a name of capitals alone stays as it is.
QString Spaced(const QString &aName)
{
    return aName.toUpper() == aName ? aName : TvqFrameworkFunctions::AddSpacesToMultiCapWords(aName);
}

// An image index means something only together with its list, which is why the flag travels with
// the index through AddItem, NewTile and SetPicture.
TvqImageList *TileImages(bool aToolbarImages)
{
    TImageResourcesForm *res = ImageResources();
    return res ? (aToolbarImages ? res->ToolbarImages : res->FrameworkImageList) : nullptr;
}

// Whether the tile has a picture, without drawing it.
bool HasTilePicture(bool aToolbarImages, int aIndex)
{
    // Lets NewTile choose between two and three caption lines while the costly scaling still waits
    // for the first paint.
    const TvqImageList *list = TileImages(aToolbarImages);
    return list && list->ValidIndex(aIndex) && !list->Icon(aIndex).isNull();
}

// A picture of the shared lists at the tile's size: a small drawing is scaled up, not left small.
QPixmap TilePixmap(bool aToolbarImages, int aIndex)
{
    TvqImageList *list = TileImages(aToolbarImages);
    if (!list || !list->ValidIndex(aIndex))
        return QPixmap();
    const QIcon icon = list->Icon(aIndex);
    // Starts out as an invalid size, so the first size offered wins and a later one must be wider
    // to replace it. An icon that lists no sizes leaves it empty, and 64 x 64 is asked for
    // instead.
    QSize largest;
    for (const QSize &s : icon.availableSizes())
        if (s.width() > largest.width())
            largest = s;
    // QIcon may return less than was asked for but does not enlarge. A 16 x 16 drawing asked for
    // at 26 comes back at 16 and grows in the scaling below, while one of 48 is fetched at 48 and
    // shrunk from its full detail.
    QPixmap px =
        icon.pixmap(largest.isEmpty() ? QSize(64, 64) : largest.expandedTo(QSize(TilePicture, TilePicture)));
    if (px.isNull())
        return px;
    // The aspect ratio is kept, so a 32 x 16 drawing ends up 26 x 13 rather than stretched to a
    // square.
    return px.scaled(TilePicture, TilePicture, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The caption wrapped at its blanks into at most aLines lines of the tile's width; the font steps
// down a little when a word or the lines would not fit, as the button itself only cuts the text.
QString FitTileCaption(const QString &aCaption, QFont &aFont, int aLines)
{
    const int width = TileWidth - 8; // inside the border and padding
    // At most three points are given up, and none below 6: a font of 9 tries 9, 8, 7 and 6, one of
    // 7 only 7 and 6. The caller must pass at least 6 points, as with less the loop would not run
    // and the caption would come back empty.
    const int smallest = qMax(6, aFont.pointSize() - 3);
    QStringList lines;
    // aFont keeps the size of the last round, and NewTile reads that size back. When even the
    // smallest size does not fit, its lines are returned all the same, perhaps more than aLines of
    // them.
    for (int size = aFont.pointSize(); size >= smallest; --size) {
        aFont.setPointSize(size);
        const QFontMetrics metrics(aFont);
        lines.clear();
        QString line;
        bool fits = true;
        for (const QString &word : aCaption.split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            // Words are gathered greedily: one joins the current line as long as the joined text
            // stays within the 76 pixels left of the 84, otherwise it opens a new line.
            if (metrics.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            // The line is still empty when the very first word is too wide, and without this test
            // the caption would begin with a blank line.
            if (!line.isEmpty())
                lines << line;
            line = word;
            // A word is not broken. One wider than the tile keeps a line to itself and marks this
            // size as unfit, so the next smaller size is tried.
            fits = fits && metrics.horizontalAdvance(word) <= width;
        }
        // The last line is still pending after the loop, as a line is stored only when the next
        // word opens another. A caption without words adds nothing.
        if (!line.isEmpty())
            lines << line;
        if (fits && lines.size() <= aLines)
            break;
    }
    return lines.join(u'\n');
}

// A null object gives an empty list through the loop condition, and null entries are dropped, so
// callers can use the result unchecked.
QList<TvqBusinessObject *> ChildrenOf(const TvqBusinessObject *aBO)
{
    QList<TvqBusinessObject *> list;
    for (int i = 0; aBO && i < aBO->ChildBOList.Count(); ++i)
        if (TvqBusinessObject *child = aBO->ChildBOList.Items(i))
            list << child;
    return list;
}

// Only a TvqMasterBO has extensions. The cast gives null for another type and for a null pointer
// alike, and the list then stays empty.
QList<TvqBusinessObject *> ExtensionsOf(const TvqBusinessObject *aBO)
{
    QList<TvqBusinessObject *> list;
    if (const auto *master = qobject_cast<const TvqMasterBO *>(aBO))
        for (int i = 0; i < master->ExtensionBOList.Count(); ++i)
            if (TvqBusinessObject *ext = master->ExtensionBOList.Items(i))
                list << ext;
    return list;
}

void AddSeparator(QMenu *aMenu)
{
    aMenu->addSeparator();
}

} // namespace

// The security level is tested first, so an object above the user's level gets no tile whatever
// its type; an equal level passes. A master is Large even without children, a normal object is
// Large from two children on and Small with none or one, and other types have no place on the
// bars.
TvqTileBarKind TileBarKindOf(const TvqBusinessObject &aBO, int aUserLevel)
{
    if (aBO.SecurityLevel > aUserLevel)
        return TvqTileBarKind::None;
    if (aBO.BusinessObjectType == botMaster)
        return TvqTileBarKind::Large;
    if (aBO.BusinessObjectType != botNormal)
        return TvqTileBarKind::None;
    return aBO.ChildBOList.Count() >= 2 ? TvqTileBarKind::Large : TvqTileBarKind::Small;
}

// A caption of 30 characters stays whole, while one of 31 is cut to its first 30 and followed by
// three dots. This keeps the menu narrow, as a group caption lists the names of several tables.
QString ShowHideCaption(const QString &aGroupCaption)
{
    return QStringLiteral("Show / Hide: ") + aGroupCaption.left(30) +
           (aGroupCaption.size() > 30 ? QStringLiteral("...") : QString());
}

// ---------------------------------------------------------------------------------------------
// Search bar

TvqSearchBar::TvqSearchBar(QWidget *aOwner) : QFrame(aOwner)
{
    setObjectName(QStringLiteral("SearchBar"));
    setFixedHeight(34);
    // Without this the widget would not fill itself with the Window colour set in the palette
    // below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorFromTColor(0xF0FBFF));
    setPalette(p);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    QFont f(InterfaceFontName());
    const TvqSystemSettings *s = Settings();
    // A point size must be above zero, hence the lower bound on the stored setting.
    f.setPointSize(s ? qMax(1, s->GUILargeFontSize) : 11);
    SearchEdit->setFont(f);
    SearchEdit->setGeometry(12, 4, qMax(40, width() - 92), 26);
    BusObjBtn = new QToolButton(this);
    BusObjBtn->setObjectName(QStringLiteral("BusObjBtn"));
    BusObjBtn->setToolTip(QStringLiteral("Search Business Object for selected Text"));
    CloseBtn = new QToolButton(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Hide search bar"));
    if (TImageResourcesForm *res = ImageResources(); res && res->FrameworkImageList)
        CloseBtn->setIcon(res->FrameworkImageList->Icon(96));
    setTabOrder(SearchEdit, BusObjBtn);
    connect(SearchEdit, &QLineEdit::returnPressed, this, &TvqSearchBar::Search);
    connect(BusObjBtn, &QToolButton::clicked, this, &TvqSearchBar::Search);
    // Closing only hides the bar. The bar and its text stay until a click on a group caption calls
    // SetBOTableName, which clears the text, and shows it again.
    connect(CloseBtn, &QToolButton::clicked, this, &QWidget::hide);
}

void TvqSearchBar::resizeEvent(QResizeEvent *aEvent)
{
    QFrame::resizeEvent(aEvent);
    // The children are placed by hand, without a layout. At a width of 400 the edit runs from 12
    // to 320, the search button from 320 to 354 and the close button from 360 to 394. The edit
    // keeps at least 40 pixels on a very narrow bar.
    SearchEdit->setGeometry(12, 4, qMax(40, width() - 92), 26);
    BusObjBtn->setGeometry(width() - 80, 4, 34, 26);
    CloseBtn->setGeometry(width() - 40, 4, 34, 26);
}

// Keeps the table name rather than the object, so Search looks the object up afresh. The text
// typed for the previous object is dropped at the end.
void TvqSearchBar::SetBOTableName(const QString &aTableName)
{
    FBOTableName = aTableName;
    if (TvqBusinessObject *bo = BusinessObjectByName(aTableName))
        if (TImageResourcesForm *res = ImageResources(); res && res->FrameworkImageList)
            BusObjBtn->setIcon(res->FrameworkImageList->Icon(bo->ImageIndex));
    BusObjBtn->setToolTip(QStringLiteral("Search: ") + aTableName);
    SearchEdit->clear();
}

void TvqSearchBar::Focus()
{
    // The window is activated first, since the focus set on a field in an inactive window takes
    // effect only once that window becomes active.
    if (QWidget *main = window())
        main->activateWindow();
    SearchEdit->setFocus();
}

// Reached from both the Enter key and the button. Nothing happens when the stored name finds no
// object; an empty text is passed on as it is.
void TvqSearchBar::Search()
{
    if (TvqBusinessObject *bo = BusinessObjectByName(FBOTableName))
        bo->ExecuteIntelligentSearch(SearchEdit->text());
}

// ---------------------------------------------------------------------------------------------
// Tiles and groups

TvqTile::TvqTile(QWidget *aParent, int aTag) : QToolButton(aParent), Tag(aTag)
{
    // The fixed size is what the rest of the file calculates with: the caption width, the width of
    // a group and the number of columns in Reflow.
    setFixedSize(TileWidth, TileHeight);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(TilePicture, TilePicture));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(false);
}

// Only notes which picture is wanted; Picture fetches it at the first paint, so tiles that are not
// shown cost no scaling. Dropping FPicture lets a second call replace a picture already drawn.
void TvqTile::SetPicture(bool aToolbarImages, int aImageIndex)
{
    FToolbarImages = aToolbarImages;
    FImageIndex = aImageIndex;
    FPicture = QIcon();
    update();
}

// Draws the picture on first use and keeps it. Afterwards FImageIndex is -1 and no longer tells
// which picture the tile shows.
QIcon TvqTile::Picture()
{
    if (FPicture.isNull() && FImageIndex >= 0) {
        FPicture = QIcon(TilePixmap(FToolbarImages, FImageIndex));
        // Drawn once: a picture the lists do not have is not looked for again.
        FImageIndex = -1;
    }
    return FPicture;
}

// Painted here rather than by a style sheet per tile, which made a page of many tiles slow to show.
void TvqTile::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    // With antialiasing, a pen one pixel wide is sharp only when it runs through pixel centres,
    // hence the inset of half a pixel on each side.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    // The upper colour alone shows the press: darker than the tile's colour while held down,
    // lighter otherwise.
    gradient.setColorAt(0, isDown() ? Colour.darker(110) : Colour.lighter(125));
    gradient.setColorAt(1, Colour);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Colour.darker(130));
    p.setBrush(gradient);
    p.drawRoundedRect(r, 3, 3);
    p.setRenderHint(QPainter::Antialiasing, false);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.icon = Picture();
    // The button holds no icon of its own, for which the option falls back to its text alone.
    if (!option.icon.isNull())
        option.toolButtonStyle = toolButtonStyle();
    option.rect = rect().adjusted(2, 4, -2, -2);
    // The pressed and hover states are taken out so that the style does not add its own effect to
    // the label; the gradient already shows the press.
    option.state &= ~(QStyle::State_Sunken | QStyle::State_MouseOver);
    // The text stays black whatever the application palette says, because the tile's background
    // does not follow that palette either.
    option.palette.setColor(QPalette::ButtonText, Qt::black);
    // Only the label, icon and text, is left to the style. Drawing the complete button would cover
    // the gradient with the style's own panel.
    p.drawControl(QStyle::CE_ToolButtonLabel, option);
}

TvqTileGroup::TvqTileGroup(QWidget *aParent, int aTag, const QString &aCaption) : QFrame(aParent), Tag(aTag)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    CaptionLabel = new QLabel(aCaption, this);
    CaptionLabel->setObjectName(QStringLiteral("GroupCaption"));
    CaptionLabel->setWordWrap(true);
    // The caption is shown literally; otherwise the label would guess whether a text is rich text.
    CaptionLabel->setTextFormat(Qt::PlainText);
    const TvqSystemSettings *s = Settings();
    QFont f(InterfaceFontName());
    f.setPointSize(s ? qMax(1, s->GUIGridFontSize) : 9);
    f.setBold(true);
    CaptionLabel->setFont(f);
    // Wrapped at one known width and as tall as its lines there: a grid row laid out for the
    // caption's one-line hint cut off the tiles under a caption of two lines.
    CaptionLabel->setFixedWidth(GroupTileColumns * (TileWidth + 6));
    // Width, font and word wrap must be set before this line, since the height is worked out from
    // them. With three tiles per row the width is 3 x (84 + 6) = 270 pixels.
    CaptionLabel->setMinimumHeight(CaptionLabel->heightForWidth(CaptionLabel->width()));
    CaptionLabel->setMouseTracking(true);
    // A QLabel has no clicked signal, so the group watches the label's events itself and turns
    // them into CaptionClicked.
    CaptionLabel->installEventFilter(this);
    column->addWidget(CaptionLabel);
    TileLayout = new QGridLayout();
    TileLayout->setSpacing(6);
    TileLayout->setContentsMargins(0, 0, 0, 0);
    TileLayout->setColumnStretch(GroupTileColumns, 1); // tiles packed left under a wider caption
    column->addLayout(TileLayout);
    // Takes up the spare height, so that caption and tiles stay together at the top of the group.
    column->addStretch(1);
}

QString TvqTileGroup::Caption() const
{
    return CaptionLabel->text();
}

// Underlines the caption while the mouse is over it and reports a left click on it. Events are
// observed, not swallowed: each goes on to the base class.
bool TvqTileGroup::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == CaptionLabel) {
        QFont f = CaptionLabel->font();
        switch (aEvent->type()) {
        case QEvent::Enter:
            f.setUnderline(true);
            CaptionLabel->setFont(f);
            CaptionLabel->setCursor(Qt::PointingHandCursor);
            break;
        case QEvent::Leave:
            f.setUnderline(false);
            CaptionLabel->setFont(f);
            CaptionLabel->unsetCursor();
            break;
        // A click is a press and a release on the caption. The second press of a double-click whose
        // first click closed another page (a report preview's Close) comes as a double-click: its
        // release alone must not move the group and open the search bar.
        case QEvent::MouseButtonPress:
            // Another button stores false here, so a right press cannot arm the click that the
            // next left release would complete.
            CaptionLabel->setProperty("Pressed",
                                      static_cast<QMouseEvent *>(aEvent)->button() == Qt::LeftButton);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(aEvent)->button() == Qt::LeftButton &&
                CaptionLabel->property("Pressed").toBool()) {
                // Cleared before the signal goes out, so that one press yields at most one click.
                CaptionLabel->setProperty("Pressed", false);
                Q_EMIT CaptionClicked(this);
            }
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(aWatched, aEvent);
}

// ---------------------------------------------------------------------------------------------
// Tile bar

TvqBOTileBar::TvqBOTileBar(QWidget *aOwner) : QFrame(aOwner)
{
    GradientBegin = GradientEnd = ColorFromTColor(0xF0FBFF); // cream
    setFrameShape(QFrame::StyledPanel);
    setContentsMargins(2, 2, 2, 2);
    resize(width(), 100);
    FIni = std::make_unique<TvqMemIni>();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    FScroll = new QScrollArea(this);
    // The content widget follows the width of the viewport, which is the width Reflow divides into
    // columns.
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->viewport()->setAutoFillBackground(false);
    FContent = new QWidget(FScroll);
    FContent->setAutoFillBackground(false);
    FGroupsLayout = new QGridLayout(FContent);
    FGroupsLayout->setContentsMargins(6, 6, 6, 6);
    FGroupsLayout->setHorizontalSpacing(18);
    FGroupsLayout->setVerticalSpacing(12);
    FGroupsLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FScroll->setWidget(FContent);
    column->addWidget(FScroll);
    setMouseTracking(true);
    PopupMenu = new TvqPopupMenu(this);
    if (TImageResourcesForm *res = ImageResources())
        PopupMenu->SetImages(res->FrameworkImageList);
}

TvqBOTileBar::~TvqBOTileBar() = default;

void TvqBOTileBar::paintEvent(QPaintEvent *aEvent)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, GradientBegin);
    // The lower edge is a little lighter than GradientEnd, so a slope remains even when both
    // colours are the same, as the constructor and AddBar set them.
    gradient.setColorAt(1, GradientEnd.lighter(108));
    painter.fillRect(rect(), gradient);
    QFrame::paintEvent(aEvent);
}

// The width decides how many groups fit side by side, so each resize lays them out again.
void TvqBOTileBar::resizeEvent(QResizeEvent *aEvent)
{
    QFrame::resizeEvent(aEvent);
    Reflow();
}

// Made on the first call, after which the same panel is returned. The panel takes the bar's place
// in its parent and holds the search bar, hidden at first, above the bar itself. The bar's object
// name must be set before the first call, as the panel's name is derived from it once:
// "LargeEntities" gives "LargeEntitiesHolder".
TvqSaveablePanel *TvqBOTileBar::HolderPanel()
{
    if (!FHolderPanel) {
        // Read before the bar moves into the panel; after setParent below it would be the panel
        // itself.
        QWidget *place = parentWidget();
        FHolderPanel = new TvqSaveablePanel(place);
        FHolderPanel->setObjectName(objectName() + QStringLiteral("Holder"));
        FHolderPanel->setGeometry(x(), y(), width(), height() + 2);
        auto *column = new QVBoxLayout(FHolderPanel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (!SearchBar)
            SearchBar = new TvqSearchBar(FHolderPanel);
        SearchBar->setParent(FHolderPanel);
        SearchBar->hide();
        column->addWidget(SearchBar);
        setParent(FHolderPanel);
        column->addWidget(this, 1);
        // The page's loading and saving of settings finds the bar through this pointer, as it
        // knows only the panel.
        FHolderPanel->MainControl = this;
        // Qt hides a widget when its parent changes, so it has to be shown again.
        show();
    }
    return FHolderPanel;
}

// Takes ownership. A null argument is replaced by an empty ini, so FIni can be used afterwards
// without a test.
void TvqBOTileBar::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = aIni ? std::move(aIni) : std::make_unique<TvqMemIni>();
}

// Turns a Tag into its object, or into null when the index is out of range or the name is no
// longer known. Callers must test the result. Looking up by name means that no object pointer is
// held between clicks.
TvqBusinessObject *TvqBOTileBar::BOOfTag(int aTag) const
{
    if (aTag < 0 || aTag >= BOList.size())
        return nullptr;
    return BusinessObjectByName(BOList.at(aTag));
}

// Compares only each group's own object. The table of a child has a tile inside a group but no
// group of its own there, so its name gives null unless it also heads a group.
TvqTileGroup *TvqBOTileBar::GroupOf(const QString &aTableName) const
{
    for (TvqTileGroup *g : FGroups)
        if (g->Tag >= 0 && g->Tag < BOList.size() && BOList.at(g->Tag) == aTableName)
            return g;
    return nullptr;
}

// The tile gets the Tag of the last name in BOList, so the caller must append the table name
// first. Tiles fill rows of three: the fifth has n = 4 and goes to row 1, column 1, counted from
// 0.
TvqTile *TvqBOTileBar::AddItem(const QString &aCaption, int aImageIndex, int aColour, bool aToolbarImages)
{
    TvqTile *tile =
        NewTile(FCurrentGroup, int(BOList.size()) - 1, aCaption, aImageIndex, aColour, aToolbarImages);
    if (FCurrentGroup) {
        const int n = int(FCurrentGroup->Tiles.size());
        FCurrentGroup->TileLayout->addWidget(tile, n / GroupTileColumns, n % GroupTileColumns);
        FCurrentGroup->Tiles << tile;
    }
    return tile;
}

TvqTile *TvqBOTileBar::NewTile(TvqTileGroup *aGroup, int aTag, const QString &aCaption, int aImageIndex,
                               int aColour, bool aToolbarImages)
{
    auto *tile = new TvqTile(aGroup, aTag);
    // A colour of 0 or less counts as not set.
    tile->Colour = ColorFromTColor(aColour < 1 ? 0xC0DCC0 : aColour); // money green by default
    QFont f(InterfaceFontName());
    const TvqSystemSettings *s = Settings();
    // One point below the interface font, so 10 gives 9, and at least the 6 points that
    // FitTileCaption needs in order to run.
    f.setPointSize(qMax(6, (s ? s->GUIFontSize : 10) - 1));
    // Every group has its "Search / Recent" tile and most their "Actions": each caption is fitted once.
    const int lines = HasTilePicture(aToolbarImages, aImageIndex) ? 2 : 3;
    // Built before the fitting changes f, so the key stands for the font that was asked for. The
    // number of lines belongs to it too, since the same caption wraps differently with and without
    // a picture.
    const QString key = f.key() + u'\n' + QString::number(lines) + u'\n' + aCaption;
    auto fitted = FFittedCaptions.constFind(key);
    if (fitted == FFittedCaptions.cend()) {
        // Fitted in a statement of its own, because it shrinks f, and the size stored on the next
        // line must be the one after the fitting.
        const QString text = FitTileCaption(aCaption, f, lines);
        fitted = FFittedCaptions.insert(key, {text, f.pointSize()});
    } else {
        // The stored text was wrapped for this size; at the size first asked for its lines could
        // be too wide.
        f.setPointSize(fitted->second);
    }
    tile->setText(fitted->first);
    tile->setFont(f);
    tile->setToolTip(aCaption);
    tile->SetPicture(aToolbarImages, aImageIndex);
    connect(tile, &QToolButton::clicked, this, [this, tile] { TileClick(tile); });
    return tile;
}

// Puts the tiles back in the order of the list. They are first taken out together, so that no cell
// holds two of them on the way. When the third of four tiles is gone, the fourth moves from row 1,
// column 0 to row 0, column 2.
void TvqBOTileBar::LayTiles(TvqTileGroup *aGroup)
{
    for (TvqTile *tile : std::as_const(aGroup->Tiles))
        aGroup->TileLayout->removeWidget(tile);
    for (int n = 0; n < aGroup->Tiles.size(); ++n)
        aGroup->TileLayout->addWidget(aGroup->Tiles.at(n), n / GroupTileColumns, n % GroupTileColumns);
}

// Brings one optional tile in line with aWanted, and does nothing when it already is, so it may be
// called repeatedly. The Tag must match the group's own, which leaves the children's tiles out.
// Only the list changes here; the caller has to call LayTiles afterwards.
void TvqBOTileBar::KeepTile(TvqTileGroup *aGroup, TMenuKind aKind, bool aWanted, int aIndex,
                            const QString &aCaption, int aImageIndex, int aColour)
{
    TvqTile *present = nullptr;
    for (TvqTile *tile : std::as_const(aGroup->Tiles))
        if (tile->Tag == aGroup->Tag && FTileKinds.value(tile, TMenuKind::Grid) == aKind)
            present = tile;
    if (aWanted && !present) {
        TvqTile *tile = NewTile(aGroup, aGroup->Tag, aCaption, aImageIndex, aColour, true);
        // The index is capped at the length of the list, where the tile is simply appended.
        aGroup->Tiles.insert(qMin(aIndex, int(aGroup->Tiles.size())), tile);
        FTileKinds.insert(tile, aKind);
        // A tile made inside a group that is already on screen starts out hidden.
        tile->setVisible(true);
    } else if (!aWanted && present) {
        aGroup->Tiles.removeOne(present);
        // The entry must go with the tile: the map is keyed by address, and a later tile could be
        // given the same one.
        FTileKinds.remove(present);
        present->hide();
        // It may be the tile whose menu is open.
        present->deleteLater();
    }
}

void TvqBOTileBar::FollowActions(TvqTileGroup *aGroup)
{
    // Rebuild deletes groups with a delay, so a change of actions can still reach a group already
    // dropped. Its Tag would then point into the new BOList, at some other object, hence the test
    // that the group is still listed.
    TvqBusinessObject *bo = aGroup && FGroups.contains(aGroup) ? BOOfTag(aGroup->Tag) : nullptr;
    if (!bo)
        return;
    const bool actions = bo->ActionsPresent(atEntity, atAction) || bo->ActionsPresent(atEntity, atNew);
    // After the grid and "Search / Recent" tiles.
    KeepTile(aGroup, TMenuKind::Actions, actions, 2, QStringLiteral("Actions"), 30, bo->Color);
    // The place depends on the tile before it: index 3 after an "Actions" tile, otherwise 2.
    KeepTile(aGroup, TMenuKind::Reports, bo->EntityReportsDashboardsPresent(), actions ? 3 : 2,
             QStringLiteral("Reports / Dashboards"), 26, bo->Color);
    // Tiles first, then groups, since Reflow measures the size that the tiles give the group.
    LayTiles(aGroup);
    Reflow();
}

// Starts the bar afresh for the present user, whose level may admit other objects. Hiding the old
// groups takes them off the screen at once, while deleteLater leaves the widgets alive until
// control is back in the event loop.
void TvqBOTileBar::Rebuild()
{
    for (TvqTileGroup *g : std::as_const(FGroups)) {
        FGroupsLayout->removeWidget(g);
        g->hide();
        g->deleteLater();
    }
    // These belong together: Tags index BOList, the map is keyed by tiles, and the menu may still
    // hold entries for the old groups. Clearing only some of them would leave Tags or pointers
    // that lead astray.
    FGroups.clear();
    FTileKinds.clear();
    BOList.clear();
    FCurrentGroup = nullptr;
    HitGroup = nullptr;
    PopupMenu->clear();
    const int level = UserLevel();
    for (TvqBusinessObject *bo : BusinessObjectList()->Objects())
        if (TileBarKindOf(*bo, level) == Kind)
            AddBO(bo);
    // Widgets created under a visible parent start out hidden, and Reflow passes hidden groups
    // over. They are therefore shown first, and LoadSettings then hides those the user had
    // switched off.
    for (TvqTileGroup *g : std::as_const(FGroups))
        g->setVisible(true);
    LoadSettings();
}

// Appends one group for the object. Names enter BOList just before the tiles that use them: a
// first object with two children takes the entries 0, 1 and 2, its group and own tiles have Tag 0,
// its children's tiles 1 and 2, and the next group begins at 3.
void TvqBOTileBar::AddBO(TvqBusinessObject *aBO)
{
    if (!aBO)
        return;
    // The caption names the object, its children and its extensions, in that order, separated by
    // commas.
    QStringList names{aBO->TableName()};
    for (TvqBusinessObject *child : ChildrenOf(aBO))
        names << child->TableName();
    for (TvqBusinessObject *ext : ExtensionsOf(aBO))
        names << ext->TableName();
    QStringList spaced;
    for (const QString &n : names)
        spaced << Spaced(n);
    BOList << aBO->TableName();
    FCurrentGroup = new TvqTileGroup(FContent, int(BOList.size()) - 1, spaced.join(QStringLiteral(", ")));
    FCurrentGroup->setObjectName(QStringLiteral("Group") + aBO->TableName());
    connect(FCurrentGroup, &TvqTileGroup::CaptionClicked, this, &TvqBOTileBar::GroupCaptionClick);
    FGroups << FCurrentGroup;

    // The grid tile and then "Search / Recent" take the first two places; FollowActions counts on
    // this when it inserts at index 2.
    FTileKinds.insert(AddItem(Spaced(aBO->TableName()), aBO->ImageIndex, aBO->Color, false), TMenuKind::Grid);
    FTileKinds.insert(AddItem(QStringLiteral("Search / Recent"), 46, aBO->Color, true), TMenuKind::Search);
    if (aBO->ActionsPresent(atEntity, atAction) || aBO->ActionsPresent(atEntity, atNew))
        FTileKinds.insert(AddItem(QStringLiteral("Actions"), 30, aBO->Color, true), TMenuKind::Actions);
    if (aBO->EntityReportsDashboardsPresent())
        FTileKinds.insert(AddItem(QStringLiteral("Reports / Dashboards"), 26, aBO->Color, true),
                          TMenuKind::Reports);
    // Children of the object and of its extensions get tiles. An extension itself gets none and is
    // reached through the menus of the group's own tiles.
    QList<TvqBusinessObject *> children = ChildrenOf(aBO);
    for (TvqBusinessObject *ext : ExtensionsOf(aBO))
        children << ChildrenOf(ext);
    for (TvqBusinessObject *child : children) {
        BOList << child->TableName();
        FTileKinds.insert(AddItem(Spaced(child->TableName()), child->ImageIndex, child->Color, false),
                          TMenuKind::Grid);
    }
    // Actions added later (by the main window, by a form's first opening) get their tile then.
    QPointer<TvqTileGroup> group = FCurrentGroup;
    QList<TvqBusinessObject *> watched{aBO};
    watched << ExtensionsOf(aBO);
    for (TvqBusinessObject *bo : std::as_const(watched))
        if (bo->ActionsList)
            connect(bo->ActionsList, &TvqActionList::Changed, FCurrentGroup, [this, group] {
                if (group)
                    FollowActions(group);
            });
    Reflow();
}

// Lays the visible groups out in rows, in the order of FGroups. They are taken out of the grid
// first, hidden ones included, so that no old cell stays occupied.
void TvqBOTileBar::Reflow()
{
    if (!FGroupsLayout)
        return;
    for (TvqTileGroup *g : std::as_const(FGroups))
        FGroupsLayout->removeWidget(g);
    // A lower bound above zero, which keeps the division below valid for a bar without groups.
    int groupWidth = TileWidth + 18;
    // The widest group sets the width for all columns. Hidden groups count as well, so hiding one
    // does not change the number of columns.
    for (TvqTileGroup *g : std::as_const(FGroups))
        groupWidth = qMax(groupWidth, g->sizeHint().width() + FGroupsLayout->horizontalSpacing());
    // The 12 are the left and right margins of the grid. With groups 270 wide and a gap of 18, a
    // viewport of 1200 gives 1188 / 288, so 4 columns, which MaxGroupColumns may lower. A bar too
    // narrow for one group still gets one column.
    const int fit = qMax(1, (FScroll->viewport()->width() - 12) / groupWidth);
    const int columns = qMin(MaxGroupColumns, fit);
    FColumnsShown = columns;
    int n = 0;
    for (TvqTileGroup *g : std::as_const(FGroups)) {
        // isHidden tells whether the group itself was switched off. isVisible would also be false
        // while the page is not on screen, and would drop every group.
        if (g->isHidden())
            continue;
        FGroupsLayout->addWidget(g, n / columns, n % columns, Qt::AlignLeft | Qt::AlignTop);
        ++n;
    }
}

// Changes only the screen; SaveSettings later reads the state from the group itself.
void TvqBOTileBar::SetGroupVisible(TvqTileGroup *aGroup, bool aVisible)
{
    if (!aGroup)
        return;
    aGroup->setVisible(aVisible);
    Reflow();
}

// A group that is null or not in the list is left alone. Moving it does not disturb the Tags, as
// these index BOList and not FGroups.
void TvqBOTileBar::MoveGroupFirst(TvqTileGroup *aGroup)
{
    if (!FGroups.removeOne(aGroup))
        return;
    FGroups.prepend(aGroup);
    Reflow();
}

void TvqBOTileBar::GroupCaptionClick(TvqTileGroup *aGroup)
{
    HitGroup = aGroup;
    TvqBusinessObject *bo = aGroup ? BOOfTag(aGroup->Tag) : nullptr;
    if (!bo)
        return;
    MoveGroupFirst(aGroup);
    // The group has just moved to the top left, which may be out of sight if the bar was scrolled.
    FScroll->verticalScrollBar()->setValue(0);
    FScroll->horizontalScrollBar()->setValue(0);
    // Called for its effect: it makes sure that SearchBar exists before it is used below.
    HolderPanel();
    SearchBar->SetBOTableName(bo->TableName());
    SearchBar->show();
    // Comes after show, since a hidden field cannot take the keyboard focus.
    SearchBar->Focus();
}

// Applies the stored order and visibility to the groups already there, so it must run after they
// are added. Without a connection, or while closing, the bar stays as it is.
void TvqBOTileBar::LoadSettings()
{
    if (!DBConnected || AppExiting)
        return;
    TvqSysIni *ini = SysIni();
    QList<std::pair<int, TvqTileGroup *>> order;
    for (int i = 0; i < FGroups.size(); ++i) {
        TvqTileGroup *g = FGroups[i];
        TvqBusinessObject *bo = BOOfTag(g->Tag);
        if (!bo) {
            // A group whose object is not found keeps its present position.
            order.append({i, g});
            continue;
        }
        const QString table = bo->TableName();
        // A group without a stored number uses its present index, and without a stored visibility
        // it is shown.
        order.append({ini->ReadInteger(TileBarSection, QStringLiteral("Group") + table, i, true), g});
        g->setVisible(ini->ReadBool(TileBarSection, QStringLiteral("GroupVisible") + table, true, true));
    }
    // Stable, so that equal numbers keep their present order. Groups A, B and C with A stored as
    // 2, B as 0 and C not stored get 2, 0 and 2, and end up as B, A, C.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    FGroups.clear();
    for (const auto &entry : order)
        FGroups << entry.second;
    Reflow();
}

// Writes each group's present index under its table name, which is what LoadSettings sorts by.
// Without a connection, or while closing, nothing is written.
void TvqBOTileBar::SaveSettings()
{
    if (!DBConnected || AppExiting)
        return;
    TvqSysIni *ini = SysIni();
    for (int i = 0; i < FGroups.size(); ++i) {
        TvqBusinessObject *bo = BOOfTag(FGroups[i]->Tag);
        if (!bo)
            continue;
        ini->WriteInteger(TileBarSection, QStringLiteral("Group") + bo->TableName(), i, true);
        ini->WriteBool(TileBarSection, QStringLiteral("GroupVisible") + bo->TableName(),
                       !FGroups[i]->isHidden(), true);
    }
}

// ---- menus

void TvqBOTileBar::AddReOpenItem(TvqBusinessObject *aBO)
{
    const QString caption = QStringLiteral("Re-Open ") + Spaced(aBO->TableName()) + QStringLiteral(" Grid");
    QAction *item = PopupMenu->AddItem(
        caption,
        [caption](QObject *) {
            // The page is found by the spaced table name, which is regained from the caption:
            // "Re-Open Sales Invoices Grid" leaves "Sales Invoices".
            QString page = caption;
            page.remove(QStringLiteral("Re-Open "));
            page.remove(QStringLiteral(" Grid"));
            if (MainApplicationForm && MainApplicationForm->PageControl)
                MainApplicationForm->PageControl->SendFocusToPage(page);
        },
        QString(), aBO->ImageIndex, aBO->GridVisible());
    item->setData(-2);
}

void TvqBOTileBar::AddRecordSearchItem(TvqBusinessObject *aBO)
{
    // The menu entry outlives this call, so it holds a guarded pointer and does nothing if the
    // object is gone by the time it is chosen.
    QPointer<TvqBusinessObject> bo = aBO;
    PopupMenu->AddItem(
        QStringLiteral("Record Search: ") + Spaced(aBO->TableName()),
        [bo](QObject *) {
            if (bo)
                bo->RecordSearch();
        },
        QString(), 55, !aBO->ListScript().trimmed().isEmpty());
}

// Re-open entries come first, those of the extensions included when the tile is the group's own,
// and the object's search actions follow below the separator.
void TvqBOTileBar::FillGridMenu(TvqBusinessObject *aBO, bool aWithExtensions)
{
    AddReOpenItem(aBO);
    if (aWithExtensions)
        for (TvqBusinessObject *ext : ExtensionsOf(aBO))
            AddReOpenItem(ext);
    AddSeparator(PopupMenu);
    aBO->AssignActions(PopupMenu, atSearch, atEntity);
}

// Goes from near to far: the object and its extensions, its children, the children of each
// extension, and last the recent records. Sections without entries are left out.
void TvqBOTileBar::FillSearchMenu(TvqBusinessObject *aBO)
{
    AddRecordSearchItem(aBO);
    const QList<TvqBusinessObject *> extensions = ExtensionsOf(aBO);
    for (TvqBusinessObject *ext : extensions)
        AddRecordSearchItem(ext);
    const QList<TvqBusinessObject *> children = ChildrenOf(aBO);
    if (!children.isEmpty()) {
        AddSeparator(PopupMenu);
        for (TvqBusinessObject *child : children)
            AddRecordSearchItem(child);
    }
    if (!extensions.isEmpty()) {
        AddSeparator(PopupMenu);
        for (TvqBusinessObject *ext : extensions) {
            const QList<TvqBusinessObject *> extChildren = ChildrenOf(ext);
            if (extChildren.isEmpty())
                continue;
            // For the first extension with children this directly follows the separator above; a
            // QMenu by default shows separators in a row as one.
            AddSeparator(PopupMenu);
            for (TvqBusinessObject *child : extChildren)
                AddRecordSearchItem(child);
        }
    }
    // The heading appears only when there are records to put under it.
    if (aBO->RecentList && aBO->RecentList->Count() > 0) {
        AddSeparator(PopupMenu);
        PopupMenu->AddItem(QStringLiteral("RECENT RECORDS:"), {}, QString(), 94);
        aBO->RecentList->AssignList(PopupMenu, false);
    }
}

void TvqBOTileBar::FillActionsMenu(TvqBusinessObject *aBO)
{
    // Holds the children of the object and of its extensions, but not the extensions themselves.
    QList<TvqBusinessObject *> others = ChildrenOf(aBO);
    for (TvqBusinessObject *ext : ExtensionsOf(aBO))
        others << ChildrenOf(ext);
    aBO->AssignActions(PopupMenu, atNew, atEntity);
    // FillTileMenu has emptied the menu before, so entries at this point can only be the object's
    // own new-record actions. Without any, the menu does not begin with a separator.
    if (!PopupMenu->actions().isEmpty())
        AddSeparator(PopupMenu);
    for (TvqBusinessObject *other : std::as_const(others))
        other->AssignActions(PopupMenu, atNew, atEntity);
    if (aBO->ActionsPresent(atEntity, atAction)) {
        AddSeparator(PopupMenu);
        aBO->AssignActions(PopupMenu, atAction, atEntity);
    }
    for (TvqBusinessObject *other : std::as_const(others))
        if (other->ActionsPresent(atEntity, atAction))
            other->AssignActions(PopupMenu, atAction, atEntity);
}

void TvqBOTileBar::FillReportsMenu(TvqBusinessObject *aBO)
{
    // The object comes first, then its children, then each extension followed by its own children.
    // For each of them reports are added before dashboards.
    QList<TvqBusinessObject *> all{aBO};
    all << ChildrenOf(aBO);
    for (TvqBusinessObject *ext : ExtensionsOf(aBO)) {
        all << ext;
        all << ChildrenOf(ext);
    }
    for (TvqBusinessObject *bo : std::as_const(all)) {
        if (bo->ActionsPresent(atEntity, atReport))
            bo->AssignActions(PopupMenu, atReport, atEntity);
        if (bo->ActionsPresent(atEntity, atDashboard))
            bo->AssignActions(PopupMenu, atDashboard, atEntity);
    }
}

// Clears the menu before anything else, so that it is left empty when the tile has no object,
// which TileClick takes as a sign to show nothing.
void TvqBOTileBar::FillTileMenu(TvqTile *aTile)
{
    PopupMenu->clear();
    TvqBusinessObject *bo = aTile ? BOOfTag(aTile->Tag) : nullptr;
    if (!bo)
        return;
    // Only a group's own main tile carries the master's extensions; a child's tile is its own.
    const bool mainTile = FGroups.contains(qobject_cast<TvqTileGroup *>(aTile->parentWidget())) &&
                          qobject_cast<TvqTileGroup *>(aTile->parentWidget())->Tag == aTile->Tag;
    // A tile without an entry in the map is treated as a grid tile.
    switch (FTileKinds.value(aTile, TMenuKind::Grid)) {
    case TMenuKind::Grid:
        FillGridMenu(bo, mainTile);
        break;
    case TMenuKind::Search:
        FillSearchMenu(bo);
        break;
    case TMenuKind::Actions:
        FillActionsMenu(bo);
        break;
    case TMenuKind::Reports:
        FillReportsMenu(bo);
        break;
    }
}

void TvqBOTileBar::TileClick(TvqTile *aTile)
{
    FillTileMenu(aTile);
    if (!PopupMenu->actions().isEmpty())
        PopupMenu->popup(QCursor::pos());
}

// ---------------------------------------------------------------------------------------------
// The page

TvqViewEntitiesDashboard::TvqViewEntitiesDashboard(QWidget *aOwner, const QString &aName)
    : TvqBaseDashboard(aOwner)
{
    setObjectName(aName);
    // Side by side, so that controls added to the root stand next to the group that holds the tile
    // bars.
    Root()->SetDirection(TvqLayoutDirection::Horizontal);
    FTilesGroup = AddGroup(Root(), QStringLiteral("GroupTileBars"), QString());
    FTilesGroup->SetShowCaption(false);
    FTilesGroup->SetShowBorder(false);
    FTilesGroup->FillWidth = true;
    FTilesGroup->FillHeight = true;
    miShowMessageLog = new QAction(QStringLiteral("Show Message Log"), PopupMenu);
    PopupMenu->SetImageIndex(miShowMessageLog, 16);
    connect(miShowMessageLog, &QAction::triggered, this,
            [] { LogMessage(QStringLiteral("Standard"), QString()); });
    const QList<QAction *> items = PopupMenu->actions();
    // Becomes the second entry when the menu already has two or more. With fewer, insertAction
    // gets a null position and appends it.
    PopupMenu->insertAction(items.size() > 1 ? items.at(1) : nullptr, miShowMessageLog);
}

TvqViewEntitiesDashboard::~TvqViewEntitiesDashboard() = default;

void TvqViewEntitiesDashboard::Add(QWidget *aControl)
{
    if (!aControl)
        return;
    // The name is needed below, both for the entry in FList and for the name of the layout item. A
    // control without one gets a running number.
    if (aControl->objectName().trimmed().isEmpty())
        aControl->setObjectName(QStringLiteral("Control") + QString::number(PanelCount++));
    FList.append({aControl->objectName(), aControl});
    // A saveable panel is what HolderPanel returns, so this tells tile bars from other viewers.
    const bool tiles = qobject_cast<TvqSaveablePanel *>(aControl) != nullptr;
    BeginUpdate();
    // Viewers stand beside the tiles at their own width; the tiles take the rest.
    TvqLayoutItem *item =
        AddItem(tiles ? FTilesGroup : Root(), QStringLiteral("Item") + aControl->objectName(), aControl,
                QString(), false);
    item->FillWidth = tiles;
    item->FillHeight = true;
    EndUpdate();
}

// Filled again each time the page's menu is about to open, so that order, captions and pictures
// show the present state. Without a bar the menu stays empty.
void TvqViewEntitiesDashboard::FillShowHideMenu(QMenu *aMenu, TvqBOTileBar *aBar)
{
    aMenu->clear();
    if (!aBar)
        return;
    const QList<TvqTileGroup *> groups = aBar->Groups();
    for (int i = 0; i < groups.size(); ++i) {
        TvqTileGroup *g = groups[i];
        QAction *item = aMenu->addAction(ShowHideCaption(g->Caption()));
        item->setData(i);
        // The picture tells the state: 67 for a hidden group, 78 for a shown one.
        if (auto *menu = qobject_cast<TvqPopupMenu *>(aMenu))
            menu->SetImageIndex(item, g->isHidden() ? 67 : 78);
        // Guarded, since a Rebuild may delete the group while this menu still has its entry.
        QPointer<TvqBOTileBar> bar = aBar;
        QPointer<TvqTileGroup> group = g;
        connect(item, &QAction::triggered, this, [bar, group] {
            if (bar && group)
                bar->SetGroupVisible(group, group->isHidden());
        });
    }
}

TvqBOTileBar *TvqViewEntitiesDashboard::AddBar(TvqTileBarKind aKind, const QString &aName,
                                               const QString &aMenuCaption, int aColumns)
{
    auto *bar = new TvqBOTileBar(this);
    // Set before HolderPanel is called below, which derives the panel's name from it.
    bar->setObjectName(aName);
    bar->Kind = aKind;
    // Set before the objects are added, because AddBO ends in Reflow, which reads the limit.
    bar->MaxGroupColumns = aColumns;
    if (aKind == TvqTileBarKind::Large)
        bar->GradientBegin = bar->GradientEnd = ColorFromTColor(0xF0CAA6); // sky blue
    const int level = UserLevel();
    for (TvqBusinessObject *bo : BusinessObjectList()->Objects())
        if (TileBarKindOf(*bo, level) == aKind)
            bar->AddBO(bo);
    // The page gets the panel and not the bar, so that the search bar comes along with it.
    Add(bar->HolderPanel());
    auto *menu = new TvqPopupMenu(PopupMenu);
    if (TImageResourcesForm *res = ImageResources())
        menu->SetImages(res->ToolbarImages);
    QAction *item = PopupMenu->AddItem(aMenuCaption, {}, QString(), 24);
    item->setMenu(menu);
    QPointer<TvqBOTileBar> guard = bar;
    // Tied to the opening of the outer menu, so that the submenu already has its entries when the
    // user reaches it.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this, menu, guard] { FillShowHideMenu(menu, guard); });
    return bar;
}

// Makes only the bars that do not exist yet, so it can be called again, as RebuildForUser does.
void TvqViewEntitiesDashboard::AddBOTileBars()
{
    TvqBusinessObjectList *list = BusinessObjectList();
    if (!LargeEntitiesTB && list->MasterLargerBOCount() > 0)
        LargeEntitiesTB = AddBar(TvqTileBarKind::Large, QStringLiteral("LargeEntities"),
                                 QStringLiteral("Large Entities"), 6);
    if (!SmallEntitiesTB && list->NormalSmallerBOCount() >= 1)
        SmallEntitiesTB = AddBar(TvqTileBarKind::Small, QStringLiteral("SmallEntities"),
                                 QStringLiteral("Small Entities"), 5);
}

void TvqViewEntitiesDashboard::RebuildForUser()
{
    // Existing bars are rebuilt before missing ones are made. A new bar is filled while it is
    // created, and in the other order it would be built twice.
    for (TvqBOTileBar *bar : {LargeEntitiesTB.data(), SmallEntitiesTB.data()})
        if (bar)
            bar->Rebuild();
    AddBOTileBars();
}

void TvqViewEntitiesDashboard::ControlsLoadSettings()
{
    TvqBaseDashboard::ControlsLoadSettings();
    for (const auto &entry : std::as_const(FList)) {
        QWidget *control = entry.second;
        if (auto *saveable = qobject_cast<ISaveable *>(control)) {
            auto ini = std::make_unique<TvqMemIni>();
            // The control gets a copy, passed on as text, because SetIni takes ownership of what
            // it is given.
            ini->SetAsString(FIni->AsString());
            saveable->SetIni(std::move(ini));
            saveable->LoadSettings();
        } else if (auto *panel = qobject_cast<TvqSaveablePanel *>(control)) {
            // The tile bar inside keeps its groups per user.
            if (auto *bar = qobject_cast<TvqBOTileBar *>(panel->MainControl.data()))
                bar->LoadSettings();
        }
    }
}

void TvqViewEntitiesDashboard::ControlsSaveSettings()
{
    TvqBaseDashboard::ControlsSaveSettings();
    for (const auto &entry : std::as_const(FList)) {
        QWidget *control = entry.second;
        if (auto *saveable = qobject_cast<ISaveable *>(control)) {
            auto ini = std::make_unique<TvqMemIni>();
            // Starts from the present text of FIni, which already holds what the controls before
            // this one saved. As the result replaces FIni as a whole below, starting from an empty
            // ini would lose their entries.
            ini->SetAsString(FIni->AsString());
            saveable->SetIni(std::move(ini));
            saveable->SaveSettings();
            FIni->SetAsString(saveable->GetIni()->AsString());
        } else if (auto *panel = qobject_cast<TvqSaveablePanel *>(control)) {
            // The bar writes its groups to the system ini itself, so nothing is copied back to
            // FIni here.
            if (auto *bar = qobject_cast<TvqBOTileBar *>(panel->MainControl.data()))
                bar->SaveSettings();
        }
    }
}
