// uWorkSurfaces: business-object surfaces: item kinds, record blocks and what hangs on them, the
// "What To Show" panel and the search filter.
#include "views/uWorkSurfaces.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <algorithm>

namespace {

// Must match the section header that PropertiesText writes as literal text; otherwise
// SetObjectProperties would find none of the saved keys and fall back to its defaults.
const QString PropertiesSection = QStringLiteral("Properties");

// Up to 15 significant digits with no trailing zeros: 100.0 becomes "100" and 0.1 stays "0.1".
// QString::number ignores the user's locale, so the decimal mark is a point on any machine.
QString RealText(double aValue)
{
    return QString::number(aValue, 'g', 15);
}

int UserLevel()
{
    return CurrentSecurityLevel();
}

// The business object's level; none registered: above everyone's.
// The level a row's table asks of the user: none for a row that names no table; a table that is
// no business object cannot be checked and is held back.
int LevelOf(const QString &aTable)
{
    if (aTable.trimmed().isEmpty())
        return 0;
    const TvqBusinessObject *bo = BusinessObjectByName(aTable);
    // The largest int doubles as the mark for "no such business object": LoadDiagramItems tests
    // for exactly this value to tell an unknown table from one the user's level does not reach.
    return bo ? bo->SecurityLevel : std::numeric_limits<int>::max();
}

// Falls back to an empty icon when the image form or the picture is missing, so a button still
// gets built, just without a picture.
QIcon ToolbarIcon(int aIndex)
{
    if (TImageResourcesForm *images = ImageResources())
        if (const QPixmap *pm = images->ToolbarImagesBMP(aIndex))
            return QIcon(*pm);
    return QIcon();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Item kinds

TvqItemBlockProperties::TvqItemBlockProperties(QObject *aOwner)
    : QObject(aOwner), Ini(std::make_unique<TvqMemIni>())
{
}

// Loads the layout numbers of one item kind from its ini text. A key that is absent takes the
// default given here. The cursor is reset last because it starts from the bounds just read.
void TvqItemBlockProperties::SetObjectProperties(const QString &aText)
{
    Ini->SetAsString(aText);
    BoundsTop = Ini->ReadFloat(PropertiesSection, QStringLiteral("BoundsTop"), 100);
    BoundsLeft = Ini->ReadFloat(PropertiesSection, QStringLiteral("BoundsLeft"), 100);
    BoundsHeight = Ini->ReadFloat(PropertiesSection, QStringLiteral("BoundsHeight"), 1000);
    BoundsWidth = Ini->ReadFloat(PropertiesSection, QStringLiteral("BoundsWidth"), 1000);
    StackXShift = Ini->ReadFloat(PropertiesSection, QStringLiteral("StackXShift"), 30);
    StackYShift = Ini->ReadFloat(PropertiesSection, QStringLiteral("StackYShift"), 0);
    Height = Ini->ReadFloat(PropertiesSection, QStringLiteral("Height"), 120);
    Width = Ini->ReadFloat(PropertiesSection, QStringLiteral("Width"), 80);
    // With bounds narrower than one block, SetLeft finds no room beside a placed block and starts
    // a new row each time, giving a single column. The user is told, but the values are kept as
    // read.
    if (BoundsWidth < Width)
        ShowMessageOrTrace(
            QStringLiteral("Block has been set with Boundary-Area narrower than itself, please change"));
    ResetCursor();
}

// Writes the keys that SetObjectProperties reads, one "name=value" per carriage return. A property
// added to one of the two methods has to be added to the other, or it is lost between saving and
// loading.
QString TvqItemBlockProperties::PropertiesText() const
{
    const std::pair<const char *, double> keys[] = {{"BoundsTop", BoundsTop},
                                                    {"BoundsLeft", BoundsLeft},
                                                    {"BoundsHeight", BoundsHeight},
                                                    {"BoundsWidth", BoundsWidth},
                                                    {"StackXShift", StackXShift},
                                                    {"StackYShift", StackYShift},
                                                    {"Height", Height},
                                                    {"Width", Width}};
    QString text = QStringLiteral("[Properties]\r");
    for (const auto &[name, value] : keys)
        text += QString::fromLatin1(name) + u'=' + RealText(value) + u'\r';
    return text;
}

// Sets both halves of the cursor directly. Going through SetLeft could trigger its row wrap and
// move Top down before the first block is placed.
void TvqItemBlockProperties::ResetCursor()
{
    Top = BoundsTop;
    FLeft = BoundsLeft;
}

// Moves the cursor to the place of the next block and wraps when that block would cross the right
// bound. With the defaults the bound is 100 + 1000 = 1100: aX = 1000 fits, as 1000 + 80 = 1080,
// but aX = 1090 gives 1170, so Top goes from 100 to 100 + 120 + 10 = 230 and the left edge returns
// to 100.
void TvqItemBlockProperties::SetLeft(double aX)
{
    if (aX + Width > BoundsLeft + BoundsWidth) {
        Top = Top + Height + 10;
        FLeft = BoundsLeft;
    } else {
        FLeft = aX;
    }
}

// ---------------------------------------------------------------------------------------------
// Record blocks

TvqItemBlock::TvqItemBlock(QGraphicsItem *aParent) : TvqDiagramBlock(aParent)
{
    Transient = true;
    Shape = shRoundRect;
    FSize = QSizeF(120, 200);
    ClipText = true;
    TextWidth = 96;
    // The base set for a record block. Code that freezes the surface adds crNoMove with an OR, so
    // these two restrictions stay in force, and then calls ApplyRestrictions.
    Restrictions = crNoRotation | crNoDelete;
    Pen = QPen(Qt::black, 1);
    setCursor(Qt::PointingHandCursor);
}

// Replaces the whole displayed text with the title, including a memo already appended to it. Set
// the title before the memo, as LoadDiagramItems does.
void TvqItemBlock::SetTitle(const QString &aTitle)
{
    FTitle = aTitle;
    SetText(aTitle);
}

// Adds the memo beneath the text already shown: title "Pump" and memo "Check seal" display as
// "Pump", a carriage return, then "Check seal". Without a text the memo stands alone, and clearing
// a memo brings back the bare title. An unchanged memo returns early, so it is not appended twice.
void TvqItemBlock::SetMemo(const QString &aMemo)
{
    if (aMemo == FMemo)
        return;
    FMemo = aMemo;
    if (Text().isEmpty())
        SetText(aMemo);
    else if (!aMemo.isEmpty())
        SetText(Text() + u'\r' + aMemo);
    else
        SetText(FTitle);
}

void TvqItemBlock::SetTableName(const QString &aTableName)
{
    FTableName = aTableName;
}

// Creates the icon at the first non-blank name and reuses it afterwards. The icon takes a copy of
// the block's ID and is placed by its height, so ID and size must be set before this call. A blank
// name is stored but leaves an existing icon as it is.
void TvqItemBlock::SetResourceName(const QString &aName)
{
    FResourceName = aName;
    if (aName.trimmed().isEmpty())
        return;
    if (!ResourceNameBlock) {
        // The icon rides on the record block, so the two move as one.
        ResourceNameBlock = new TvqResourceNameBlock(this);
    }
    ResourceNameBlock->ResourceName = aName;
    ResourceNameBlock->ID = ID;
    const TvqResource *res = DBObject()->Connected() ? ResourceByName(aName) : nullptr;
    // Picture 135 stands in when the resource is not found or there is no database connection to
    // look it up with.
    ResourceNameBlock->SetIconID(res ? res->ImageIndex() : 135);
    // The icon is 32 high, so starting 42 above the lower edge leaves a margin of 10 below it, the
    // same as on its left. On a block 120 high it sits at y = 78.
    ResourceNameBlock->setPos(10, Height() - 42);
    ResourceNameBlock->setZValue(1);
}

// Builds the right-click menu for one record and runs it modally. The entries work on copies of
// table name and ID taken here, so they do not depend on this block still existing when they are
// chosen.
void TvqItemBlock::ShowPopup(QPoint aGlobal, TvqBOWorkSurfaceForm *aForm)
{
    TvqPopupMenu menu;
    const bool allowed = LevelOf(FTableName) < UserLevel();
    const QString table = FTableName;
    const int id = ID;
    menu.AddItem(
        QStringLiteral("View/Edit Record"),
        [table, id](QObject *) {
            if (TvqBusinessObject *bo = BusinessObjectByName(table)) {
                bo->SetID(id);
                bo->SetParent(nullptr);
            }
        },
        QString(), 16, allowed);
    menu.addSeparator();
    if (aForm && aForm->IsCalendar()) {
        const int selected = int(aForm->Diagram->SelectedBlocks().size());
        const QString caption = selected < 2
                                    ? QStringLiteral("Change Date of this record")
                                    : QStringLiteral("Change Date of Selected %1 records").arg(selected);
        // The guarded pointer turns null if the form is destroyed while the menu is open, and the
        // handler then does nothing.
        QPointer<TvqBOWorkSurfaceForm> form = aForm;
        menu.AddItem(
            caption,
            [form](QObject *) {
                if (form)
                    form->ChangeDate();
            },
            QString(), 62, allowed);
    }
    menu.exec(aGlobal);
}

TvqCommentBlock::TvqCommentBlock(QGraphicsItem *aParent) : TvqDiagramBlock(aParent)
{
    Transient = true;
    // The shared defaults come first, so that the settings below override them for comments.
    TvqWorkSurfaceForm::SetBlockDefaults(this);
    Shape = shPath;
    ClipText = true;
    TextAlign = Qt::AlignLeft | Qt::AlignTop;
    TextWidth = 90;
    // A TColor holds its bytes as blue, green, red: 0xBDEAF0 is red F0, green EA, blue BD, a pale
    // yellow. AddCommentBlock keeps it when a comment has no status colour of its own.
    Color = SelColor = ColorFromTColor(0xBDEAF0);
    Pen.setWidth(1);
}

// The outline used with the shPath shape: a plain rectangle covering the full 100 by 100 unit
// square.
QPainterPath TvqCommentBlock::UnitPath() const
{
    QPainterPath p;
    p.addRect(QRectF(0, 0, 100, 100));
    return p;
}

TvqImageBlock::TvqImageBlock(QGraphicsItem *aParent) : TvqDiagramBlock(aParent)
{
    Transient = true;
    Restrictions = crNoResize;
    Pen = QPen(Qt::black, 1);
    setCursor(Qt::PointingHandCursor);
}

TvqResourceNameBlock::TvqResourceNameBlock(QGraphicsItem *aParent) : TvqDiagramBlock(aParent)
{
    Transient = true;
    FSize = QSizeF(32, 32);
    Restrictions = crNoResize;
    Pen = QPen(Qt::NoPen);
    BrushStyle = Qt::NoBrush;
    setCursor(Qt::PointingHandCursor);
}

// An index without a picture leaves the previous picture in place, although the new index is
// remembered. The repaint is requested in either case.
void TvqResourceNameBlock::SetIconID(int aIconID)
{
    FIconID = aIconID;
    if (TImageResourcesForm *images = ImageResources())
        if (const QPixmap *pm = images->FrameworkImageBMP(aIconID))
            Picture = *pm;
    update();
}

TvqLinkLine::TvqLinkLine(QGraphicsItem *aParent) : TvqDiagramLine(aParent)
{
    Transient = true;
    Pen = QPen(Qt::black, 2, Qt::DotLine);
    SelectedPen = QPen(Qt::black, 3, Qt::DotLine);
}

// ---------------------------------------------------------------------------------------------
// The search filter window

TvqWorksurfaceFilterForm::TvqWorksurfaceFilterForm(TvqWorkSurfaceForm *aWorkSurface)
    : QDialog(aWorkSurface), WorkSurface(aWorkSurface)
{
    setObjectName(QStringLiteral("WorksurfaceFilterForm"));
    setWindowTitle(QStringLiteral("Worksurface Search / Filter"));
    setWindowFlag(Qt::Tool);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(pal);
    resize(400, 30);
    // Half of the 400 by 30 size set above is subtracted from the screen's centre, so the window
    // itself ends up centred and not its top left corner.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(200, 15));
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setToolTip(QStringLiteral("press enter to run search, escape to clear search"));
    const TvqInterfaceSettings ui = LoadedInterfaceSettings();
    SearchEdit->setFont(QFont(ui.GUIFontName, ui.GUIFontSize));
    // The filter sees keys and focus changes before the edit does. Without it Escape would reach
    // QDialog, which closes the window on it, and Enter could press a default button.
    SearchEdit->installEventFilter(this);
    SearchBtn = new QPushButton(ToolbarIcon(80), QString(), this);
    SearchBtn->setToolTip(QStringLiteral("run search"));
    ClearBtn = new QPushButton(ToolbarIcon(220), QString(), this);
    ClearBtn->setToolTip(QStringLiteral("clear search"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 3, 2, 3);
    layout->setSpacing(2);
    layout->addWidget(SearchEdit, 1);
    SearchBtn->setFixedSize(36, 24);
    ClearBtn->setFixedSize(36, 24);
    layout->addWidget(SearchBtn);
    layout->addWidget(ClearBtn);
    connect(SearchBtn, &QPushButton::clicked, this, &TvqWorksurfaceFilterForm::RunSearch);
    connect(ClearBtn, &QPushButton::clicked, this, &TvqWorksurfaceFilterForm::ClearSearch);
    // textEdited fires for the user's typing but not for setText, so the prompt put in by
    // ShowPrompt stays grey while typed text turns black.
    connect(SearchEdit, &QLineEdit::textEdited, this, [this] {
        QPalette p = SearchEdit->palette();
        p.setColor(QPalette::Text, Qt::black);
        SearchEdit->setPalette(p);
    });
    ShowPrompt();
}

// The prompt is real text in the edit, not a placeholder. The same literal is therefore tested in
// eventFilter and RunSearch, and all of them must change together or the prompt would be searched
// for as if typed. Text of the user's own is kept here and merely turned grey.
void TvqWorksurfaceFilterForm::ShowPrompt()
{
    QPalette p = SearchEdit->palette();
    p.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    SearchEdit->setPalette(p);
    if (SearchEdit->text().isEmpty() || SearchEdit->text() == QLatin1String("type to search")) {
        SearchEdit->setText(QStringLiteral("type to search"));
        // After Escape the focus stays in the edit, so no FocusIn comes to clear the prompt.
        // Selecting it lets the next key typed replace it.
        SearchEdit->selectAll();
    }
}

// Enter and Escape are consumed by returning true. Focus events are acted on and then passed
// along, because the edit needs them itself for its cursor and selection.
bool TvqWorksurfaceFilterForm::eventFilter(QObject *aObject, QEvent *aEvent)
{
    if (aObject == SearchEdit) {
        if (aEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(aEvent)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                RunSearch();
                return true;
            }
            if (key == Qt::Key_Escape) {
                ClearSearch();
                return true;
            }
        } else if (aEvent->type() == QEvent::FocusIn) {
            if (SearchEdit->text() == QLatin1String("type to search"))
                SearchEdit->clear();
        } else if (aEvent->type() == QEvent::FocusOut) {
            ShowPrompt();
        }
    }
    return QDialog::eventFilter(aObject, aEvent);
}

// Filter has to be assigned before SetFiltered is called, since that method reads it to decide
// what to hide. An empty edit or the untouched prompt counts as no search and shows the records
// again.
void TvqWorksurfaceFilterForm::RunSearch()
{
    const QString text = SearchEdit->text();
    if (!text.isEmpty() && text != QLatin1String("type to search")) {
        WorkSurface->Filter = text;
        WorkSurface->SetFiltered(true);
    } else {
        WorkSurface->Filter.clear();
        WorkSurface->SetFiltered(false);
    }
}

// Lifts the filter first and then empties the edit, so that ShowPrompt finds no text and puts its
// prompt back.
void TvqWorksurfaceFilterForm::ClearSearch()
{
    WorkSurface->Filter.clear();
    WorkSurface->SetFiltered(false);
    SearchEdit->clear();
    ShowPrompt();
}

// Filtering lives with the editor but works on record blocks.
void TvqWorkSurfaceForm::SetFiltered(bool aValue)
{
    // Remembered so that LoadDiagramItems can apply the filter again to the blocks it creates on a
    // reload.
    FFiltered = aValue;
    const QList<TvqDiagramBlock *> blocks = Diagram->Blocks();
    if (aValue && !Filter.isEmpty()) {
        // Comments, notes and images are not record blocks, so the loop below would leave them
        // standing beside a hidden record. Collapsing the records first takes their linked blocks
        // out of view.
        for (TvqDiagramBlock *b : blocks)
            if (auto *item = qobject_cast<TvqItemBlock *>(b))
                item->CollapseAll();
        // The space put before the title lets a filter that begins with a space match at the start
        // of a word: " Pu" finds "Pump" and "Old Pump" but not "OldPump". The match is case
        // sensitive and looks at the title, not at the memo.
        for (TvqDiagramBlock *b : blocks)
            if (auto *item = qobject_cast<TvqItemBlock *>(b))
                if (!(u' ' + item->Title()).contains(Filter, Qt::CaseSensitive))
                    item->setVisible(false);
    } else {
        for (TvqDiagramBlock *b : blocks)
            if (auto *item = qobject_cast<TvqItemBlock *>(b))
                item->setVisible(true);
    }
}

// ---------------------------------------------------------------------------------------------
// The surface

TvqBOWorkSurfaceForm::TvqBOWorkSurfaceForm(QWidget *aOwner, const QString &aIniName)
    : TvqWorkSurfaceForm(aOwner, aIniName), LocalQ(new TvqQuery(this))
{
    miLoadDiagram->setVisible(false);
    miSaveDiagram->setVisible(false);
    pmDesigningDiagram->addSeparator();
    miShowHideItems = pmDesigningDiagram->AddItem(QStringLiteral("Show / Hide \"Items\" Layer"),
                                                  [this](QObject *) { ShowHideItems(); });
    miShowHideItems->setCheckable(true);

    pnlExtraControls = new QWidget(FCentre);
    pnlExtraControls->setObjectName(QStringLiteral("pnlExtraControls"));
    pnlExtraControls->setFixedWidth(160);
    auto *panel = new QVBoxLayout(pnlExtraControls);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addStretch(1);
    cgWhatToShow = new QListWidget(pnlExtraControls);
    cgWhatToShow->setObjectName(QStringLiteral("cgWhatToShow"));
    cgWhatToShow->setToolTip(QStringLiteral("What To Show"));
    cgWhatToShow->setMinimumHeight(60);
    // The height for an empty list. LoadItemKinds returns to this value and AddItemKind adds 20
    // for each kind, so the figures in the three places belong together.
    cgWhatToShow->setFixedHeight(60);
    panel->addWidget(cgWhatToShow);
    // The cast is unchecked: the centre widget's layout has to be a QHBoxLayout by the time this
    // constructor body runs.
    static_cast<QHBoxLayout *>(FCentre->layout())->addWidget(pnlExtraControls);
    // itemChanged also fires when code sets a check mark or a flag, not just on a click.
    // WhatToShowChange relies on SettingWhatToShow to ignore the changes made while the list is
    // being filled.
    connect(cgWhatToShow, &QListWidget::itemChanged, this, [this] { WhatToShowChange(); });

    connect(Diagram, &TvqDiagram::ControlDblClick, this, &TvqBOWorkSurfaceForm::ItemDblClick);
    connect(Diagram, &TvqDiagram::ControlMouseDown, this, &TvqBOWorkSurfaceForm::ControlMouseDown);
    // Resizing a comment sets the size for comments created later on this surface. With several
    // comments selected, the last one in the selection decides. The size is stored under the
    // surface's name, where SetResourceID reads it back.
    connect(Diagram, &TvqDiagram::BlockResized, this, [this](TvqDiagramBlock *aBlock) {
        if (!qobject_cast<TvqCommentBlock *>(aBlock) || !DBObject()->Connected())
            return;
        for (TvqDiagramBlock *b : Diagram->SelectedBlocks())
            if (qobject_cast<TvqCommentBlock *>(b)) {
                CommentHeight = int(b->Height());
                CommentWidth = int(b->Width());
            }
        SysIni()->WriteInteger(WorksurfaceName, QStringLiteral("CommentHeight"), CommentHeight, true);
        SysIni()->WriteInteger(WorksurfaceName, QStringLiteral("CommentWidth"), CommentWidth, true);
    });
    // Marks the block under the mouse with a thick grey border. Stack copies are left out, as they
    // merely stand for the record in front of them. The leave handler below restores the black pen
    // of width 1 that both block constructors set, so a changed default pen must be changed there
    // too.
    connect(Diagram, &TvqDiagram::ControlEnter, this, [](TvqDiagramControl *aControl) {
        auto *item = qobject_cast<TvqItemBlock *>(aControl);
        if ((item && !item->IsStackBlock) || qobject_cast<TvqImageBlock *>(aControl)) {
            aControl->Pen = QPen(QColor(0x52, 0x52, 0x52), 5);
            aControl->update();
        }
    });
    connect(Diagram, &TvqDiagram::ControlLeave, this, [](TvqDiagramControl *aControl) {
        auto *item = qobject_cast<TvqItemBlock *>(aControl);
        if ((item && !item->IsStackBlock) || qobject_cast<TvqImageBlock *>(aControl)) {
            aControl->Pen = QPen(Qt::black, 1);
            aControl->update();
        }
    });

    TvqPopupMenu *m = pmBaseDiagram;
    m->addSeparator();
    m->addAction(FDiagramActions.value(QStringLiteral("dBringToFront")));
    m->addAction(FDiagramActions.value(QStringLiteral("dSendToBack")));
    m->addSeparator();
    miItemShowHideExtraControls = m->AddItem(QStringLiteral("Show/Hide \"What to Show\" panel"),
                                             [this](QObject *) { ShowHideExtraControls(); });
    miItemShowHideExtraControls->setCheckable(true);
    miItemShowHideExtraControls->setChecked(true);
    m->AddItem(
        QStringLiteral("Collapse Comments"), [this](QObject *) { CollapseComments(); }, QString(), 142);
    m->AddItem(
        QStringLiteral("Refresh Items"), [this](QObject *) { LoadDiagramItems(); }, QString(), 48);
    m->addSeparator();
    AddAllObjects();
}

TvqBOWorkSurfaceForm::~TvqBOWorkSurfaceForm() = default;

// Registers the kinds of control a diagram may contain. It runs from the constructor and again
// from ShowWorkSurfaceResource, so whatever is added here must bear being registered repeatedly.
void TvqBOWorkSurfaceForm::AddAllObjects()
{
    RegisterBasicBlockObjects();
    RegisterLineObjects();
    RegisterArrowObjects();
    RegisterMachineObjects();
    RegisterWarehouseObjects();
    RegisterDiagramClass(QStringLiteral("TvqItemBlock"), QStringLiteral("Variable Item"),
                         QStringLiteral("Variable"), [] { return new TvqItemBlock; });
    RegisterDiagramClass(QStringLiteral("TvqCommentBlock"), QStringLiteral("Comment"),
                         QStringLiteral("Variable"), [] { return new TvqCommentBlock; });
    RegisterDiagramClass(QStringLiteral("TvqLinkLine"), QStringLiteral("Link to Comment"),
                         QStringLiteral("Variable"), [] { return new TvqLinkLine; });
    RegisterDiagramClass(QStringLiteral("TvqDesigningItemBlock"), QStringLiteral("Link to Comment"),
                         QStringLiteral("Variable"), [] { return new TvqDesigningItemBlock; });
}

// Points the surface at a resource and loads its settings, item kinds and drawing. The name has to
// be set first, because the settings and LoadItemKinds look things up by it. An ID of zero or
// less, an unknown one or a missing connection gives an empty name and an empty drawing. Records
// are not loaded here; the caller does that afterwards.
void TvqBOWorkSurfaceForm::SetResourceID(int aID)
{
    FResourceID = aID;
    const TvqResource *res = aID > 0 && DBObject()->Connected() ? ResourceByID(aID) : nullptr;
    WorksurfaceName = res ? res->ResName : QString();
    const bool panel =
        DBObject()->Connected() && !WorksurfaceName.isEmpty()
            ? SysIni()->ReadBool(WorksurfaceName, QStringLiteral("ShowExtraControls"), true, true)
            : true;
    pnlExtraControls->setVisible(panel);
    miItemShowHideExtraControls->setChecked(panel);
    // The limit is exclusive: a user at level 100 exactly cannot start editing, one at 101 can.
    miStartEditing->setEnabled(UserLevel() > 100);
    LoadItemKinds();
    // A faulty drawing is reported and replaced by an empty one, and the method carries on, so the
    // surface still opens with its item kinds and can show records.
    try {
        SetObjectProperties(res ? res->ObjectProperties : QString());
    } catch (const std::exception &e) {
        ShowMessageOrTrace(
            Format(QStringLiteral("Failed to load \"%s\" Worksurface ... \r"), {WorksurfaceName}) +
            QString::fromUtf8(e.what()));
        Diagram->Clear();
    }
    if (DBObject()->Connected() && !WorksurfaceName.isEmpty()) {
        CommentHeight = SysIni()->ReadInteger(WorksurfaceName, QStringLiteral("CommentHeight"), 350, true);
        CommentWidth = SysIni()->ReadInteger(WorksurfaceName, QStringLiteral("CommentWidth"), 250, true);
    }
}

// Loads the drawing from the resource's text. Blank text is a valid empty drawing. A load error is
// thrown again with the resource ID in its message, so FResourceID must be set beforehand;
// SetResourceID catches it.
void TvqBOWorkSurfaceForm::SetObjectProperties(const QString &aText)
{
    FObjectProperties = aText;
    if (aText.trimmed().isEmpty()) {
        Diagram->Clear();
        return;
    }
    try {
        Diagram->LoadFromText(aText);
    } catch (const std::exception &) {
        throw Exception(
            Format(QStringLiteral("Problem loading Worksurface from ResourceID %d\rIt is possible the "
                                  "Resource ObjectProperties are faulty.\r[ERR: uWorksurfaces 2927]"),
                   {FResourceID}));
    }
    // The controls just loaded replace the earlier ones, so the current frozen state has to be
    // applied to them anew.
    SetFrozen(FFrozen);
}

// Rebuilds the "What To Show" list, the kinds behind it and their "Add" menu entries from the
// resource rows that bear this surface's name and are marked as work surface items.
void TvqBOWorkSurfaceForm::LoadItemKinds()
{
    SettingWhatToShow = true;
    // The destructor drops the flag on any way out, including the early return below and an
    // exception. Were it left set, WhatToShowChange would ignore the user's clicks from then on.
    struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{SettingWhatToShow};
    // Opening again starts from no kinds.
    qDeleteAll(FAddActions);
    FAddActions.clear();
    qDeleteAll(FKinds);
    FKinds.clear();
    cgWhatToShow->clear();
    cgWhatToShow->setFixedHeight(60);
    if (FResourceID <= 0 || !DBObject()->Connected())
        return;
    TvqResourcesQ *q = ResourcesQ();
    // The rows are copied out before a kind is built, so that nothing AddItemKind calls, such as
    // the narrow-bounds message, runs while the dataset is in the middle of its scan.
    QList<std::tuple<int, QString, QString, QString>> rows;
    for (q->First(); !q->Eof(); q->Next()) {
        if (q->FieldByName(QStringLiteral("Name"))->AsString() != WorksurfaceName ||
            q->FieldByName(QStringLiteral("Component"))->AsString() != QLatin1String("WorkSurface Item"))
            continue;
        rows.append({q->FieldByName(QStringLiteral("ID"))->AsInteger(),
                     q->FieldByName(QStringLiteral("TargetTable"))->AsString(),
                     q->FieldByName(QStringLiteral("ObjectProperties"))->AsString(),
                     q->FieldByName(QStringLiteral("SQLStr"))->AsString()});
    }
    for (const auto &[id, target, props, sql] : std::as_const(rows))
        AddItemKind(id, target, props, sql);
    // Restores the user's earlier choice by the item's text, under the same section name
    // WhatToShowChange writes to. A kind with no stored choice starts out checked.
    for (int i = 0; i < cgWhatToShow->count(); ++i) {
        QListWidgetItem *item = cgWhatToShow->item(i);
        const bool on =
            SysIni()->ReadBool(WorksurfaceName + QStringLiteral("WhatToShow"), item->text(), true, true);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TvqBOWorkSurfaceForm::AddItemKind(int aID, const QString &aTargetTable, const QString &aObjectProperties,
                                       const QString &aSQLStr)
{
    auto *kind = new TvqItemBlockProperties(this);
    kind->ResourceID = aID;
    kind->ItemName = aTargetTable;
    kind->SQLStr = aSQLStr;
    kind->SetObjectProperties(aObjectProperties);
    // The list row and the position in FKinds are the same number, and LoadDiagramItems pairs them
    // by it. Both must grow together and in the same order.
    kind->Index = cgWhatToShow->count();
    FKinds << kind;
    auto *item = new QListWidgetItem(aTargetTable, cgWhatToShow);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    // One more row's height: after three kinds the list is 60 + 3 * 20 = 120 high.
    cgWhatToShow->setFixedHeight(cgWhatToShow->height() + 20);
    // A kind whose name is no business object still gets its row and its query, but no "Add"
    // entry, as there is nothing to insert the record through.
    if (const TvqBusinessObject *bo = BusinessObjectByName(aTargetTable)) {
        const QString caption = QStringLiteral("Add ") + aTargetTable;
        // The caption is also the argument: AddItemRecord strips "Add " from it to get back the
        // kind's name, so the prefix must stay the same in both methods.
        QAction *a = pmBaseDiagram->AddItem(
            caption, [this, caption](QObject *) { AddItemRecord(caption); }, QString(), 105,
            UserLevel() >= bo->SecurityLevel);
        FAddActions << a;
    }
}

// Compares exactly, including case, and returns the first of several kinds with the same name, or
// null when there is none.
TvqItemBlockProperties *TvqBOWorkSurfaceForm::KindByName(const QString &aName) const
{
    for (TvqItemBlockProperties *k : FKinds)
        if (k->ItemName == aName)
            return k;
    return nullptr;
}

// The ID becomes the parameter of each kind's query, so a new selection means loading the records
// afresh.
void TvqBOWorkSurfaceForm::SetSelectedID(int aID)
{
    FSelectedID = aID;
    LoadDiagramItems();
}

// Runs a kind's SQL with the selected ID as its one parameter. A query left inactive counts as
// failed: the user is told and the caller skips this kind, so one bad statement does not stop the
// others.
bool TvqBOWorkSurfaceForm::OpenItemQuery(const QString &aSQLStr)
{
    LocalQ->RefreshData(aSQLStr, {FSelectedID});
    if (!LocalQ->Active()) {
        ShowMessageOrTrace(
            QStringLiteral("\"Worksurface\" failed to load due to incorrect Database SQL.\rPlease "
                           "rewrite the SQL in the resources data-table"));
        return false;
    }
    return true;
}

// Creates a block at the kind's cursor but does not advance the cursor. The caller has to call
// SetLeft once it knows how much room was used, or the next block lands on the same spot.
TvqItemBlock *TvqBOWorkSurfaceForm::AddItemBlock(TvqItemBlockProperties *aProps)
{
    auto *block = new TvqItemBlock;
    block->setPos(aProps->Left(), aProps->Top);
    block->SetSize(QSizeF(aProps->Width, aProps->Height));
    if (FFrozen)
        block->Restrictions |= crNoMove;
    block->ApplyRestrictions();
    Diagram->AddControl(block);
    Diagram->BringToFront(block);
    return block;
}

// Top-level record blocks, stack copies included; callers that want one block per record must test
// IsStackBlock themselves.
QList<TvqItemBlock *> TvqBOWorkSurfaceForm::ItemBlocks() const
{
    QList<TvqItemBlock *> out;
    for (TvqDiagramBlock *b : Diagram->Blocks())
        if (auto *item = qobject_cast<TvqItemBlock *>(b))
            if (!item->parentItem())
                out << item;
    return out;
}

QList<TvqDesigningItemBlock *> TvqBOWorkSurfaceForm::DesigningBlocks() const
{
    QList<TvqDesigningItemBlock *> out;
    for (TvqDiagramBlock *b : Diagram->Blocks())
        if (auto *d = qobject_cast<TvqDesigningItemBlock *>(b))
            out << d;
    return out;
}

// Removes what was loaded for records and leaves the drawn background alone. Controls with a
// parent, such as the resource icons, are skipped because they go with their block. The list is
// gathered first so that the removal does not disturb the loop.
void TvqBOWorkSurfaceForm::ClearItems()
{
    QList<TvqDiagramControl *> gone;
    for (TvqDiagramControl *c : Diagram->Controls()) {
        if (c->parentItem())
            continue;
        if (qobject_cast<TvqItemBlock *>(c) || qobject_cast<TvqCommentBlock *>(c) ||
            qobject_cast<TvqLinkLine *>(c) || qobject_cast<TvqImageBlock *>(c) ||
            qobject_cast<TvqGroupBlock *>(c))
            gone << c;
    }
    Diagram->RemoveControls(gone);
    // Placement starts over with the next load; without this the new blocks would continue where
    // the removed ones ended.
    for (TvqItemBlockProperties *k : std::as_const(FKinds))
        k->ResetCursor();
}

// Reloads the records of all checked kinds: it clears the old blocks, runs each kind's query,
// creates one block per permitted row, and then orders the layers and attaches comments, notes and
// images. Without a connection the surface is left without records.
void TvqBOWorkSurfaceForm::LoadDiagramItems()
{
    miShowHideItems->setChecked(false);
    ClearItems();
    if (!DBObject()->Connected())
        return;
    const int level = UserLevel();
    for (int i = 0; i < cgWhatToShow->count(); ++i) {
        if (cgWhatToShow->item(i)->checkState() != Qt::Checked || i >= FKinds.size())
            continue;
        TvqItemBlockProperties *kind = FKinds[i];
        if (!OpenItemQuery(kind->SQLStr))
            continue;
        const int count = LocalQ->RecordCount();
        if (count > 500)
            ShowTimedMessage(Format(
                QStringLiteral("There are %d items to display ... adding them all may take some time!"),
                {count}));
        // Columns are found by name and are all optional. Where two or three names are tried, the
        // first one present wins, so a query returning both Name and Title shows Name.
        TField *fTable = LocalQ->FindField(QStringLiteral("TableName"));
        if (!fTable)
            fTable = LocalQ->FindField(QStringLiteral("LinkTable"));
        TField *fCount = LocalQ->FindField(QStringLiteral("Count"));
        TField *fID = LocalQ->FindField(QStringLiteral("ID"));
        TField *fTitle = LocalQ->FindField(QStringLiteral("Name"));
        if (!fTitle)
            fTitle = LocalQ->FindField(QStringLiteral("Title"));
        TField *fReadOnly = LocalQ->FindField(QStringLiteral("ReadOnly"));
        TField *fMemo = LocalQ->FindField(QStringLiteral("Memo"));
        TField *fHint = LocalQ->FindField(QStringLiteral("Hint"));
        TField *fColor = LocalQ->FindField(QStringLiteral("StateID"));
        if (!fColor)
            fColor = LocalQ->FindField(QStringLiteral("ColorID"));
        if (!fColor)
            fColor = LocalQ->FindField(QStringLiteral("Color"));
        TField *fResource = LocalQ->FindField(QStringLiteral("ResourceName"));
        // The mere presence of a Count column makes the kind stacked; its value is looked at row
        // by row below.
        kind->IsStacked = fCount != nullptr;
        // Levels are remembered per table name for the length of one query, so a thousand rows of
        // the same table cost one lookup.
        QHash<QString, int> levels;
        QStringList unknown;
        for (LocalQ->First(); !LocalQ->Eof(); LocalQ->Next()) {
            const QString table = fTable ? fTable->AsString() : QString();
            auto lv = levels.find(table);
            if (lv == levels.end())
                lv = levels.insert(table, LevelOf(table));
            // Rows above the user's level are dropped silently. Those whose table has no business
            // object are dropped too, but their table is noted once for the message after the
            // loop. A level equal to the user's is shown.
            if (*lv > level) {
                if (*lv == std::numeric_limits<int>::max() && !unknown.contains(table))
                    unknown << table;
                continue;
            }
            // The order of the next steps matters: the title goes in before the memo, which is
            // appended to it, and the ID before the resource name, whose icon copies it.
            TvqItemBlock *block = AddItemBlock(kind);
            block->SetTableName(table);
            block->ID = fID ? fID->AsInteger() : 0;
            block->SetTitle(fTitle ? fTitle->AsString() : QString());
            block->ReadOnly = fReadOnly && fReadOnly->AsInteger() != 0;
            if (fMemo)
                block->SetMemo(fMemo->AsString());
            const QString hint = fHint ? fHint->AsString() : QString();
            block->Hint = hint;
            block->setToolTip(hint);
            const QColor color =
                fColor ? TvqFrameworkFunctions::FrameworkColor(fColor->AsInteger()) : QColor(Qt::white);
            block->Color = block->SelColor = color;
            // The kind ends up with the colour of the last row shown.
            kind->Color = color;
            if (fResource && !fResource->AsString().trimmed().isEmpty())
                block->SetResourceName(fResource->AsString());
            TvqItemBlock *last = block;
            const int n = fCount ? fCount->AsInteger() : 0;
            if (kind->IsStacked && n >= 2) {
                // The block itself is the first of the stack, so a count of 2 gives min(0, 50) + 1
                // = 1 copy and a count of 5 gives 4. The limit holds the copies at 51: a count of
                // 1000 still draws 52 blocks in all.
                const int copies = std::min(n - 2, 50) + 1;
                for (int k = 1; k <= copies; ++k) {
                    auto *copy = new TvqItemBlock;
                    copy->IsStackBlock = true;
                    copy->ID = block->ID;
                    copy->SetTableName(table);
                    // The cursor has not moved yet, so the copies are offset from the record's own
                    // place. With the default shifts of 30 and 0, copies of a block at x = 100
                    // stand at 130, 160 and so on.
                    copy->setPos(kind->Left() + k * kind->StackXShift, kind->Top + k * kind->StackYShift);
                    copy->SetSize(QSizeF(kind->Width, kind->Height));
                    copy->SetTransparency(25);
                    copy->Hint = hint;
                    copy->setToolTip(hint);
                    if (fColor)
                        copy->Color = copy->SelColor = color;
                    if (FFrozen)
                        copy->Restrictions |= crNoMove;
                    copy->ApplyRestrictions();
                    Diagram->AddControl(copy);
                    // Each copy goes beneath the one before it, which leaves the record itself on
                    // top of its stack.
                    Diagram->SendToBack(copy);
                    last = copy;
                }
            }
            // Continues after the last copy, not after the record. With the defaults and a count
            // of 5 the last copy is at 100 + 4 * 30 = 220, so the next block is asked for at 220 +
            // 80 + 10 = 310.
            kind->SetLeft(last->x() + last->Width() + 10);
        }
        if (!unknown.isEmpty())
            ShowTimedMessage(Format(QStringLiteral("Items of \"%s\" not shown: no business object \"%s\""),
                                    {kind->ItemName, unknown.join(QStringLiteral("\", \""))}));
    }
    LocalQ->CloseUnprepare();
    OrderLayers();
    AddLinkedBlocks();
    // Comes last, so that the filter also reaches the blocks just made and collapses the links
    // just attached to them.
    if (FFiltered)
        SetFiltered(true);
}

// Works by the order of its passes, each overriding the ones before. The result from bottom to
// top: drawn shapes and link lines, stack copies, records and groups, images, comments. The second
// pass also sends comments to the back, and the last one brings them up again.
void TvqBOWorkSurfaceForm::OrderLayers()
{
    const QList<TvqDiagramControl *> controls = Diagram->Controls();
    auto isItem = [](TvqDiagramControl *c) {
        auto *i = qobject_cast<TvqItemBlock *>(c);
        return i && !i->IsStackBlock;
    };
    for (TvqDiagramControl *c : controls)
        if (auto *i = qobject_cast<TvqItemBlock *>(c); i && i->IsStackBlock)
            Diagram->SendToBack(c);
    for (TvqDiagramControl *c : controls)
        if (!c->parentItem() && !qobject_cast<TvqItemBlock *>(c) && !qobject_cast<TvqImageBlock *>(c) &&
            !qobject_cast<TvqGroupBlock *>(c))
            Diagram->SendToBack(c);
    for (TvqDiagramControl *c : controls)
        if (!c->parentItem() && (isItem(c) || qobject_cast<TvqGroupBlock *>(c)))
            Diagram->BringToFront(c);
    for (TvqDiagramControl *c : controls)
        if (!c->parentItem() && qobject_cast<TvqImageBlock *>(c))
            Diagram->BringToFront(c);
    for (TvqDiagramControl *c : controls)
        if (!c->parentItem() && qobject_cast<TvqCommentBlock *>(c))
            Diagram->BringToFront(c);
}

// Puts a comment, note or image beside its record and joins the two with a line. The offsets grow
// with each call, so linked blocks cascade: with a record at x = 100 and width 80, the first goes
// to 100 + 80 + 50 = 230 and the second to 270, 20 lower. AddLinkedBlocks resets the offsets for
// each record.
void TvqBOWorkSurfaceForm::PlaceLinkedBlock(TvqDiagramBlock *aBlock, TvqItemBlock *aRecord)
{
    aBlock->setPos(aRecord->x() + aRecord->Width() + CommentXOffSet, aRecord->y() + CommentYOffSet);
    CommentXOffSet += 40;
    CommentYOffSet += 20;
    // AddLinkPoint returns the index of the new point. The line is connected by it, and the
    // record's index is also what SetCollapsed needs to hide this one link.
    const int blockPoint = aBlock->AddLinkPoint(QPointF(0, 30));
    const int recordPoint = aRecord->AddLinkPoint(QPointF(100, LinkOffset + 8), true);
    LinkOffset += 8;
    if (FFrozen)
        aBlock->Restrictions |= crNoMove;
    aBlock->ApplyRestrictions();
    auto *line = new TvqLinkLine;
    line->Connect(aRecord, recordPoint, aBlock, blockPoint);
    // Collapsed before they join the scene: hidden items ask the scene for no polish or repaint.
    aRecord->SetCollapsed(recordPoint, true);
    Diagram->AddControl(aBlock);
    Diagram->AddControl(line);
}

// An invalid colour means the comment has none of its own, and the block keeps the pale yellow
// from its constructor. The size comes from the stored comment size of this surface.
void TvqBOWorkSurfaceForm::AddCommentBlock(int aUserClickedID, const QString &aTitle, const QString &aMemo,
                                           const QColor &aColor, TvqItemBlock *aBlock)
{
    auto *c = new TvqCommentBlock;
    c->ID = aUserClickedID;
    c->TableName = QStringLiteral("Comments");
    c->SetText(aTitle + QStringLiteral("\r\r") + aMemo);
    if (aColor.isValid())
        c->Color = c->SelColor = aColor;
    c->SetSize(QSizeF(CommentWidth, CommentHeight));
    PlaceLinkedBlock(c, aBlock);
    // Possible only now, because PlaceLinkedBlock is what adds the comment to the diagram.
    Diagram->BringToFront(c);
}

// File notes share the comment block class; the table name set here is what makes a double click
// open the file note and not a comment. The size is fixed, with the height doubled from 80 to 160
// when there is a memo to show.
void TvqBOWorkSurfaceForm::AddFileNoteBlock(int aUserClickedID, const QString &aTitle, const QString &aMemo,
                                            const QColor &aColor, TvqItemBlock *aBlock)
{
    auto *c = new TvqCommentBlock;
    c->ID = aUserClickedID;
    c->TableName = QStringLiteral("FileNotes");
    c->FileName = aTitle;
    c->Color = c->SelColor = aColor.isValid() ? aColor : ColorFromTColor(0xDDDDFF);
    QString text = QStringLiteral("SYSTEM FILE: ") + aTitle;
    double height = 80;
    if (!aMemo.trimmed().isEmpty()) {
        text += QStringLiteral("\r\r") + aMemo;
        height = 160;
    }
    c->SetText(text);
    c->SetSize(QSizeF(300, height));
    PlaceLinkedBlock(c, aBlock);
}

void TvqBOWorkSurfaceForm::AddImageBlock(int aUserClickedID, const QByteArray &aThumbImage,
                                         TvqItemBlock *aBlock)
{
    QPixmap pm;
    // A thumbnail that cannot be read as JPG is reported and skipped. Returning before
    // PlaceLinkedBlock uses up no offset, so the next linked block leaves no gap.
    if (!pm.loadFromData(aThumbImage, "JPG") || pm.isNull()) {
        ShowMessageOrTrace(Format(
            QStringLiteral("Attempt to add reference to Image: %d failed. The image may have been deleted"),
            {aUserClickedID}));
        return;
    }
    auto *image = new TvqImageBlock;
    image->ID = aUserClickedID;
    image->Picture = pm;
    image->SetSize(pm.size());
    PlaceLinkedBlock(image, aBlock);
}

// Attaches comments, file notes and images to the records on show in three steps: group the record
// blocks by table, fetch all links in batches, then build the linked blocks record by record. Old
// links are removed first, so a repeated call does not double them.
void TvqBOWorkSurfaceForm::AddLinkedBlocks()
{
    QList<TvqDiagramControl *> gone;
    for (TvqDiagramControl *c : Diagram->Controls())
        if (!c->parentItem() && (qobject_cast<TvqCommentBlock *>(c) || qobject_cast<TvqImageBlock *>(c) ||
                                 qobject_cast<TvqLinkLine *>(c)))
            gone << c;
    Diagram->RemoveControls(gone);
    // One statement per table and kind of link for a batch of records rather than three per record.
    QHash<QString, QList<TvqItemBlock *>> byTable;
    QList<QString> tables;
    for (TvqItemBlock *b : ItemBlocks()) {
        // The old lines are gone, so their points go as well; the indices handed out for the new
        // links then start afresh.
        b->LinkPoints.clear();
        // Blocks with no table or with an ID of 1 or less get no links. A stack copy carries its
        // record's ID and would otherwise repeat the same comments.
        if (b->TableName().isEmpty() || b->ID <= 1 || b->IsStackBlock)
            continue;
        // The list keeps the tables in the order first met, which a QHash does not promise.
        if (!byTable.contains(b->TableName()))
            tables << b->TableName();
        byTable[b->TableName()] << b;
    }
    if (tables.isEmpty())
        return;
    TvqDBObject *db = DBObject();
    // Whether the Name column exists decides the shape of the query, and the same flag must guard
    // the reading of columns 4 and 5 further down.
    const bool commentNames = db->FieldExists(QStringLiteral("Comments"), QStringLiteral("Name"));
    // Rows are read by position, so the order of the columns counts. LinkID must stay first in all
    // three statements, as the helper below matches rows to blocks by it. The left join keeps
    // comments without a status, and they get colour 1.
    const QString commentsSQL =
        QStringLiteral("SELECT C.\"LinkID\", C.\"ID\", C.\"Memo\", COALESCE(S.\"Color\", 1) AS \"Color\"") +
        (commentNames ? QStringLiteral(", C.\"Name\", C.\"Complete\"") : QString()) +
        QStringLiteral(" FROM \"Comments\" C LEFT JOIN \"Status\" S ON S.\"ID\" = C.\"StatusID\" WHERE "
                       "C.\"LinkTable\" = :LinkTable AND C.\"LinkID\" IN (%1) ORDER BY C.\"ID\"");
    const QString fileNotesSQL = QStringLiteral("SELECT F.\"LinkID\", F.\"ID\", F.\"FileName\", F.\"Memo\", "
                                                "COALESCE(S.\"Color\", 1) AS \"Color\" FROM "
                                                "\"FileNotes\" F LEFT JOIN \"Status\" S ON S.\"ID\" = "
                                                "F.\"StatusID\" WHERE F.\"LinkTable\" = :LinkTable "
                                                "AND F.\"LinkID\" IN (%1) ORDER BY F.\"ID\"");
    const QString imagesSQL =
        QStringLiteral("SELECT \"LinkID\", \"ID\", \"ThumbImage\" FROM \"Images\" WHERE "
                       "\"LinkTable\" = :LinkTable AND \"LinkID\" IN (%1) ORDER BY \"ID\"");
    struct TLinked
    {
        QList<QVariantList> Comments, FileNotes, Images;
    };
    QHash<TvqItemBlock *, TLinked> linked;
    // Runs one of the three statements for one table's blocks and files the rows under each block;
    // the member pointer picks the list they go to. 12000 blocks take three rounds of 5000, 5000
    // and 2000.
    auto run = [&](const QString &aSQL, const QString &aTable, const QList<TvqItemBlock *> &aBlocks,
                   QList<QVariantList> TLinked::*aList) {
        // Thousands of IDs to a statement: each statement costs the server more than its rows do.
        constexpr int Batch = 5000;
        for (int from = 0; from < aBlocks.size(); from += Batch) {
            // Several blocks may show the same record. Its ID is asked for once per batch, and the
            // multi-hash then hands each row to all of those blocks.
            QMultiHash<int, TvqItemBlock *> byID;
            // The IDs are numbers, written into the list: hundreds of named values cost more to bind
            // than the rows cost to read.
            QString ids;
            for (int i = from; i < std::min<int>(from + Batch, int(aBlocks.size())); ++i) {
                if (!byID.contains(aBlocks[i]->ID)) {
                    if (!ids.isEmpty())
                        ids += u',';
                    ids += QString::number(aBlocks[i]->ID);
                }
                byID.insert(aBlocks[i]->ID, aBlocks[i]);
            }
            try {
                const std::unique_ptr<TMemDataSet> rows =
                    ExecQRows(aSQL.arg(ids), {{QStringLiteral("LinkTable"), aTable}});
                if (!rows)
                    continue;
                for (rows->First(); !rows->Eof(); rows->Next()) {
                    QVariantList values;
                    for (int f = 0; f < rows->FieldCount(); ++f)
                        values << rows->Fields()[f]->Value();
                    const auto blocks = byID.values(values.value(0).toInt());
                    for (TvqItemBlock *b : blocks)
                        (linked[b].*aList) << values;
                }
            } catch (const std::exception &e) {
                // A failed batch is logged and costs just its own links; the remaining batches,
                // kinds and tables still run.
                DebugLog(QStringLiteral("Work surface links: ") + QString::fromUtf8(e.what()));
            }
        }
    };
    for (const QString &table : std::as_const(tables)) {
        run(commentsSQL, table, byTable[table], &TLinked::Comments);
        run(fileNotesSQL, table, byTable[table], &TLinked::FileNotes);
        run(imagesSQL, table, byTable[table], &TLinked::Images);
    }
    for (const QString &table : std::as_const(tables)) {
        for (TvqItemBlock *b : byTable[table]) {
            const auto it = linked.constFind(b);
            if (it == linked.constEnd())
                continue;
            // Starts the cascade anew for each record. The offsets then run on through its
            // comments, notes and images, so that the three kinds do not cover one another.
            CommentXOffSet = 50;
            CommentYOffSet = 50;
            LinkOffset = 8;
            for (const QVariantList &r : it->Comments) {
                const int color = r.value(3).toInt();
                QString name;
                if (commentNames) {
                    name = r.value(4).toString();
                    if (r.value(5).toInt() != 0)
                        name += QStringLiteral(" (COMPLETE)");
                }
                // Colour 1 is what the query returns for a row without a status colour; it is
                // passed on as an invalid colour, so that AddCommentBlock uses its default.
                AddCommentBlock(r.value(1).toInt(), name, r.value(2).toString(),
                                color == 1 ? QColor() : ColorFromTColor(color), b);
            }
            for (const QVariantList &r : it->FileNotes) {
                const int color = r.value(4).toInt();
                AddFileNoteBlock(r.value(1).toInt(), r.value(2).toString(), r.value(3).toString(),
                                 color == 1 ? QColor() : ColorFromTColor(color), b);
            }
            for (const QVariantList &r : it->Images)
                AddImageBlock(r.value(1).toInt(), r.value(2).toByteArray(), b);
        }
    }
}

void TvqBOWorkSurfaceForm::CollapseComments()
{
    for (TvqItemBlock *b : ItemBlocks())
        b->CollapseAll();
}

void TvqBOWorkSurfaceForm::ShowHideExtraControls()
{
    // isHidden reflects the panel's own setting. isVisible would also be false when the form
    // around it is not on screen, and would then give the wrong direction.
    const bool on = pnlExtraControls->isHidden();
    pnlExtraControls->setVisible(on);
    miItemShowHideExtraControls->setChecked(on);
    if (DBObject()->Connected() && !WorksurfaceName.isEmpty())
        SysIni()->WriteBool(WorksurfaceName, QStringLiteral("ShowExtraControls"), on, true);
}

// Stores the state of all rows, not just the one clicked, and then reloads the records. It stays
// silent while LoadItemKinds fills the list, which would otherwise overwrite stored choices and
// reload for each row added.
void TvqBOWorkSurfaceForm::WhatToShowChange()
{
    if (SettingWhatToShow)
        return;
    if (DBObject()->Connected() && !WorksurfaceName.isEmpty())
        for (int i = 0; i < cgWhatToShow->count(); ++i)
            SysIni()->WriteBool(WorksurfaceName + QStringLiteral("WhatToShow"), cgWhatToShow->item(i)->text(),
                                cgWhatToShow->item(i)->checkState() == Qt::Checked, true);
    LoadDiagramItems();
}

// A left press raises a top-level block; a right press picks a menu. While editing, a single
// designing block offers its own menu and anything else the general editing one. Otherwise a
// record shows its popup and the rest the base menu. A null control fails each cast and so ends in
// a general menu.
void TvqBOWorkSurfaceForm::ControlMouseDown(TvqDiagramControl *aControl, Qt::MouseButton aButton,
                                            QPoint aGlobal)
{
    if (aButton == Qt::LeftButton) {
        if (qobject_cast<TvqCommentBlock *>(aControl) || qobject_cast<TvqItemBlock *>(aControl) ||
            qobject_cast<TvqImageBlock *>(aControl) || qobject_cast<TvqGroupBlock *>(aControl))
            if (!aControl->parentItem())
                Diagram->BringToFront(aControl);
        return;
    }
    if (aButton != Qt::RightButton)
        return;
    if (EditingDiagram) {
        const QList<TvqDiagramControl *> selected = Diagram->Selected();
        auto *area = qobject_cast<TvqDesigningItemBlock *>(aControl);
        if (area && selected.size() <= 1)
            area->PopupMenu->popup(aGlobal);
        else
            pmDesigningDiagram->popup(aGlobal);
        return;
    }
    auto *item = qobject_cast<TvqItemBlock *>(aControl);
    // The icon lies over the record block and receives the click itself, so the record is found
    // through its parent.
    if (!item)
        if (auto *icon = qobject_cast<TvqResourceNameBlock *>(aControl))
            item = qobject_cast<TvqItemBlock *>(icon->parentObject());
    if (item)
        item->ShowPopup(aGlobal, this);
    else
        pmBaseDiagram->popup(aGlobal);
}

// Works out table and ID from the kind of block. The icon carries a resource name instead of a
// table, so a double click on it runs the resource, while one on the rest of the block opens the
// record.
void TvqBOWorkSurfaceForm::ItemDblClick(TvqDiagramControl *aControl)
{
    QString table, resource;
    int id = 0;
    if (auto *icon = qobject_cast<TvqResourceNameBlock *>(aControl)) {
        resource = icon->ResourceName;
        id = icon->ID;
    } else if (auto *item = qobject_cast<TvqItemBlock *>(aControl)) {
        table = item->TableName();
        id = item->ID;
    } else if (auto *comment = qobject_cast<TvqCommentBlock *>(aControl)) {
        table = comment->TableName;
        id = comment->ID;
    } else if (auto *image = qobject_cast<TvqImageBlock *>(aControl)) {
        table = QStringLiteral("Images");
        id = image->ID;
    } else {
        return;
    }
    UserClickedID = id;
    if (!resource.isEmpty()) {
        ExecuteItemResource(resource, id);
        return;
    }
    // IDs of 1 or less are not opened, the same limit AddLinkedBlocks uses for fetching links.
    if (id > 1)
        if (TvqBusinessObject *bo = BusinessObjectByName(table)) {
            bo->SetID(id);
            bo->SetParent(nullptr);
        }
}

void TvqBOWorkSurfaceForm::ExecuteItemResource(const QString &aName, int aID)
{
    if (!DBObject()->Connected())
        return;
    TvqResource *res = ResourceByName(aName);
    if (!res || res->ID < 0)
        return;
    // The record's ID must be handed over before Execute, which runs the resource for it.
    res->SetVariableID(aID);
    res->Execute();
}

// Inserts and posts a new record of the kind named in the menu caption, then shows it as a block.
// The prefix is cut off first: "Add Events" gives "Events". Both the business object and the kind
// must exist, or nothing happens.
void TvqBOWorkSurfaceForm::AddItemRecord(const QString &aCaption)
{
    QString kindName = aCaption;
    if (kindName.startsWith(QLatin1String("Add ")))
        kindName = kindName.mid(4);
    TvqBusinessObject *bo = BusinessObjectByName(kindName);
    TvqItemBlockProperties *kind = KindByName(kindName);
    if (!bo || !kind)
        return;
    QString failure;
    int id = 0;
    try {
        bo->InsertUnparent();
        bo->Post();
        id = bo->ID();
        // A post can also fail without an exception. A record still in insert or edit state, or
        // without a positive ID, is treated the same as a thrown error.
        if (bo->State() == dsInsert || bo->State() == dsEdit || id <= 0)
            failure = QStringLiteral("The new record was not saved.");
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        const QString text =
            QStringLiteral("Unable to auto-add event, as attempt to post the record created an error.");
        DebugLog(text);
        // No block for a record that is not there.
        ShowMessageOrTrace(text + u'\r' + failure);
        return;
    }
    TvqItemBlock *block = AddItemBlock(kind);
    block->SetTableName(kindName);
    block->ID = id;
    block->SetText(Format(QStringLiteral("Dummy \"%s\" Record"), {kindName}));
    kind->SetLeft(block->x() + block->Width() + 10);
}

// ---------------------------------------------------------------------------------------------
// The resource entries

QWidget *ShowWorkSurfaceResource(TvqResource &aResource, QWidget *aParent, bool aCalendar)
{
    // A form still open for this resource is used again; its kinds and drawing are then not
    // reloaded, just its records further down.
    auto *form = qobject_cast<TvqBOWorkSurfaceForm *>(aResource.WorkSurfaceForm.data());
    if (!form) {
        form = aCalendar ? new TvqBOCalendarWorkSurfaceForm(aParent) : new TvqBOWorkSurfaceForm(aParent);
        form->setWindowTitle(aResource.Caption());
        // Without a parent widget nothing would own the form, so the resource takes it over.
        if (!aParent)
            aResource.Own(form);
        aResource.WorkSurfaceForm = form;
        // The kinds of control must be known before SetResourceID, which loads the saved drawing.
        TvqBOWorkSurfaceForm::AddAllObjects();
        form->SetResourceID(aResource.ID);
    }
    if (aParent) {
        // Embedded (a record's tab): no border, filling its place.
        form->setParent(aParent, Qt::Widget);
        QLayout *layout = aParent->layout();
        if (!layout) {
            layout = new QVBoxLayout(aParent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(form);
    }
    form->show();
    // The cast is unchecked, so a resource has to be opened with the same aCalendar value each
    // time, as an existing form is reused. For an ordinary surface a positive variable ID selects
    // a record; otherwise the items load with the selection as it stands.
    if (aCalendar)
        static_cast<TvqBOCalendarWorkSurfaceForm *>(form)->SetSelectedDate(QDate::currentDate());
    else if (aResource.VariableID() > 0)
        form->SetSelectedID(aResource.VariableID());
    else
        form->LoadDiagramItems();
    return form;
}

void WorkSurfaceRecord(TvqResource &aResource, int aID)
{
    // Does nothing when the resource has no open surface. Calendars are left out, since
    // ShowWorkSurfaceResource drives them by date and not by record.
    if (auto *form = qobject_cast<TvqBOWorkSurfaceForm *>(aResource.WorkSurfaceForm.data()))
        if (!form->IsCalendar())
            form->SetSelectedID(aID);
}
