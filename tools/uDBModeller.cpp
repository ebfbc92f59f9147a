/*
 * Shows a database as a diagram of routine blocks, table blocks and constraint lines, beside a
 * pane where SQL scripts are written and run. MakeDBModeller builds the page, and SetDatabase
 * makes the menus and query objects on its first call and then has LoadModel read the catalog and
 * fill the diagram. Tables without a saved place are set out in rows, and set out again when the
 * usable width changes. Menu commands, mouse and keys act mostly on the selected blocks; those
 * that generate SQL put it into the script pane, and RunScript executes it from there. The script
 * commands share qryLocal, which does not exist until SetDatabase has run.
 */
#include "tools/uDBModeller.h"

#include "controls/uInputForms.h"
#include "controls/uSyntaxEdit.h"
#include "data/uBusinessObjectsQ.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uQuery.h"
#include "forms/uApplicationForm.h"
#include "forms/uGridForms.h"
#include "forms/uToolWindows.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlLexer.h"
#include "platform/rtl/StringList.h"
#include "tools/uCreateBusinessObjectForm.h"
#include "tools/uDBModellerBlocks.h"
#include "tools/uDBTester.h"
#include "views/uMessageLog.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The server's "not supported in the prepared statement protocol".
constexpr int UnsupportedInPrepare = 1295;

QString Q(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// Reads a field of the current row as text. A column that is not in the result gives an empty
// string, just like an empty value, so a misspelt field name shows up as missing data and not as
// an error.
QString Str(const TMemDataSet &aRows, const char *aField)
{
    const TField *f = aRows.FindField(QString::fromUtf8(aField));
    return f ? f->AsString() : QString();
}

// Adds a button that opens its menu on a plain click. A negative image index leaves the button
// without an icon. QToolButton does not take ownership of the menu, so aMenu needs an owner of its
// own that keeps it alive as long as the button.
QToolButton *DropButton(QToolBar *aBar, const QString &aCaption, int aImage, QMenu *aMenu)
{
    auto *b = new QToolButton(aBar);
    b->setText(aCaption);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setMenu(aMenu);
    if (aImage >= 0 && ImageResources()->ToolbarImages)
        b->setIcon(ImageResources()->ToolbarImages->Icon(aImage));
    aBar->addWidget(b);
    return b;
}

} // namespace

// Goes back to the first row, 10 units from the top. NextRowStart holds the lowest bottom edge met
// so far, and Place starts the following row below it.
void TvqRowPlacement::Start(double aRowStartLeft)
{
    RowStartLeft = aRowStartLeft;
    NewItemLeft = aRowStartLeft;
    NewItemTop = 10;
    NextRowStart = 10;
}

// Returns the place for this block and works out the place for the next one, so Start must have
// run before. The wrap is decided here with this block's width standing in for the next block's
// width.
QPointF TvqRowPlacement::Place(QSizeF aBlock, double aWidth)
{
    const QPointF at(NewItemLeft, NewItemTop);
    NextRowStart = std::max(NextRowStart, NewItemTop + aBlock.height());
    NewItemLeft += aBlock.width() + 10;
    // With a row start of 10, a width of 500 and blocks of 200 by 100, the first goes to (10, 10)
    // and the second to (220, 10). The next left edge would be 430, and 430 + 200 exceeds 500, so
    // the third block goes to (10, 120), 10 below the bottom edge at 110.
    if (aWidth < NewItemLeft + aBlock.width()) {
        NewItemLeft = RowStartLeft;
        NewItemTop = NextRowStart + 10;
    }
    return at;
}

// The viewport is measured in pixels and blocks in diagram units, so the width is divided by the
// zoom percentage: 800 pixels at 50% hold 1600 units. The lower bound of 1 keeps a zoom of 0 from
// dividing by zero.
double TvqDBModeller::LayoutWidth() const
{
    return double(viewport()->width()) * 100 / std::max(1, Zoom());
}

// Sets out the blocks listed in FPlaced in rows to the right of the routine blocks. It starts from
// the first row on each call, so the result depends on the current width and block sizes and not
// on an earlier layout.
void TvqDBModeller::LayOutTables()
{
    const double width = LayoutWidth();
    // Kept so that resizeEvent can tell whether the width has changed since this layout.
    FLaidOutWidth = width;
    // Right of the widest of the two routine blocks, which stand one above the other.
    double left = 10;
    for (const TvqDiagramBlock *b :
         {static_cast<TvqDiagramBlock *>(FunctionsBlock), static_cast<TvqDiagramBlock *>(ProceduresBlock)})
        if (b)
            left = std::max(left, b->x() + b->Width() + 10);
    Placement.Start(left);
    for (auto &[block, placedAt] : FPlaced) {
        // A block that no longer stands where the model last put it has been moved by other means,
        // by hand or by an align command, and keeps its new place. It is skipped before Place is
        // called, so it takes up no slot and the blocks after it close the gap.
        if (!block || block->pos() != placedAt)
            continue;
        const QPointF was = block->pos();
        // The position is read back after this call, both for the shift of the notes and for
        // placedAt, so both follow the place the block really took. A block going from (0, 0) to
        // (220, 10) shifts its notes by the same 220 and 10.
        block->setPos(Placement.Place(QSizeF(block->Width(), block->Height()), width));
        // The notes stand beside the block.
        const QPointF moved = block->pos() - was;
        for (const auto &note : std::as_const(block->Notes))
            if (note)
                note->moveBy(moved.x(), moved.y());
        if (block->DescriptionBlock)
            block->DescriptionBlock->moveBy(moved.x(), moved.y());
        // Without this update the next layout would take the block for one moved by the user and
        // leave it behind.
        placedAt = block->pos();
    }
}

void TvqDBModeller::resizeEvent(QResizeEvent *event)
{
    TvqDiagram::resizeEvent(event);
    // A change of height alone leaves LayoutWidth as it was, so the blocks stay put. The list is
    // empty until a model with unplaced tables has been loaded.
    if (!FPlaced.isEmpty() && !qFuzzyCompare(LayoutWidth(), FLaidOutWidth))
        LayOutTables();
}

// Tells RunScript whether a statement belongs in the result grid or has to be executed as a
// change. The first code word decides, in any letter case. A statement without code words counts
// as returning nothing.
bool StatementReturnsRows(const QString &aStatement)
{
    const QStringList words = SqlCodeWords(aStatement);
    if (words.isEmpty())
        return false;
    static const QStringList readers{QStringLiteral("SELECT"), QStringLiteral("WITH"),
                                     QStringLiteral("SHOW"),   QStringLiteral("DESCRIBE"),
                                     QStringLiteral("DESC"),   QStringLiteral("EXPLAIN"),
                                     QStringLiteral("VALUES"), QStringLiteral("TABLE")};
    // For "SELECT a INTO t FROM x" the first word is a reader, but the INTO further on makes the
    // answer false, so RunScript asks for confirmation before it runs.
    const QString first = words.first().toUpper();
    // "SELECT ... INTO" writes a table or variables and returns nothing.
    if (first == QLatin1String("SELECT") && words.contains(QStringLiteral("INTO"), Qt::CaseInsensitive))
        return false;
    return readers.contains(first);
}

// ---------------------------------------------------------------------------------------------

TvqDBModeller::TvqDBModeller(QWidget *aPage) : TvqDiagram(aPage), FPage(aPage)
{
    setObjectName(QStringLiteral("DBModeller"));
    SetZoom(50);
    auto *layout = new QVBoxLayout(aPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainToolbar = new QToolBar(aPage);
    layout->addWidget(MainToolbar);
    // The diagram is the splitter's first widget here; ExecScriptMemo later inserts the script
    // pane in front of it, which puts the pane on the left.
    spltExecScripts = new QSplitter(Qt::Horizontal, aPage);
    spltExecScripts->addWidget(this);
    layout->addWidget(spltExecScripts, 1);
    connect(this, &TvqDiagram::ControlMouseDown, this,
            [this](TvqDiagramControl *c, Qt::MouseButton b, QPoint g) { ControlDown(c, b, g); });
    connect(this, &TvqDiagram::ControlDblClick, this,
            [this](TvqDiagramControl *c) { ControlDoubleClick(c); });
    connect(this, &TvqDiagram::BackgroundMouseDown, this, [this](Qt::MouseButton b, QPoint g) {
        // A press on the background abandons a link that was being drawn. The origin block was
        // pinned by ControlDown when the drawing began, so it has to be made movable again here.
        if (ConstraintOriginBlock) {
            ConstraintOriginBlock->SetRestriction(crNoMove, false);
            ConstraintOriginBlock = nullptr;
        }
        // The handlers are connected in the constructor, but the menus come later from MakeMenus,
        // so pMenu can still be null when the background is clicked.
        if (b == Qt::RightButton && pMenu)
            pMenu->popup(g);
    });
    connect(this, &TvqDiagram::ZoomChanged, this, [this] { UpdateZoomSelector(); });
}

TvqDBModeller::~TvqDBModeller() = default;

// Runs once, from the first SetDatabase. Besides the menus and toolbar it creates qryTables and
// qryLocal, so SetDatabase and the script commands depend on it having run.
void TvqDBModeller::MakeMenus()
{
    FMenusMade = true;
    qryTables = new TvqQuery(this);
    qryLocal = new TvqQuery(this);
    DiagramMouseState = dmsSelect;
    SetGridVisible(true);
    SetZoom(75);
    SetColor(Qt::white);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Wraps a command without arguments into the handler form that AddItem takes. The inner lambda
    // copies f, because a reference to the parameter would dangle once this call returns and the
    // menu is used later.
    auto item = [](TvqPopupMenu *m, const QString &aCaption, int aImage, const std::function<void()> &f) {
        return m->AddItem(
            aCaption, [f](QObject *) { f(); }, QString(), aImage);
    };
    // ControlDown opens this menu in place of a block's own menu when more than one control is
    // selected, so its commands work on the selection as a whole.
    pAlignMenu = new TvqPopupMenu(this);
    item(pAlignMenu, QStringLiteral("Pick color"), 148, [this] { PickColorOfSelected(); });
    pAlignMenu->AddSpacer();
    item(pAlignMenu, QStringLiteral("Align top"), 147, [this] { AlignSelected(alTop); });
    item(pAlignMenu, QStringLiteral("Align bottom"), 144, [this] { AlignSelected(alBottom); });
    item(pAlignMenu, QStringLiteral("Align left"), 145, [this] { AlignSelected(alLeft); });
    item(pAlignMenu, QStringLiteral("Align right"), 146, [this] { AlignSelected(alRight); });
    pAlignMenu->AddSpacer();
    item(pAlignMenu, QStringLiteral("Set BusinessObject type for selected tables"), -1,
         [this] { SetTypeOfSelected(); });
    item(pAlignMenu, QStringLiteral("Open Testing form for selected tables"), -1,
         [this] { OpenTesting(true); });

    pMenu = new TvqPopupMenu(this);
    auto *zoom = new TvqPopupMenu(pMenu);
    zoom->setTitle(QStringLiteral("Zoom"));
    item(zoom, QStringLiteral("Zoom Out"), 179, [this] { ZoomBy(-10); });
    item(zoom, QStringLiteral("Zoom to 100%"), 179, [this] { SetZoom(100); });
    item(zoom, QStringLiteral("Zoom In"), 178, [this] { ZoomBy(10); });
    item(zoom, QStringLiteral("Zoom To Fit"), 156, [this] { ZoomToFit(5); });
    QAction *zoomItem = pMenu->addMenu(zoom);
    pMenu->SetImageIndex(zoomItem, 80);
    item(pMenu, QStringLiteral("Show Diagram Navigator"), 40,
         [this] { TvqDiagramNavigatorForm::Execute(this); });
    pMenu->AddSpacer();
    item(pMenu, QStringLiteral("Show/Hide constraints"), 38,
         [this] { SetConstraintsVisible(!FConstraintsVisible); });
    item(pMenu, QStringLiteral("Collapse all open SQL windows"), 142, [this] {
        for (TvqDiagramBlock *b : Blocks())
            if (qobject_cast<TvqBaseDatabaseBlock *>(b))
                b->CollapseAll();
    });
    pMenu->AddSpacer();
    item(pMenu, QStringLiteral("Save Layout of Diagram"), 30, [this] { SaveDiagramLayout(); });
    pMenu->AddSpacer();
    item(pMenu, QStringLiteral("Print"), 26, [this] { PrintDiagram(); });
    item(pMenu, QStringLiteral("Save as JPG"), 56, [this] { SaveAsJPG(); });

    pmScripts = new TvqPopupMenu(this);
    item(pmScripts, QStringLiteral("Log out of main application to enable running Change Scripts"), 177,
         [this] { LogOutForChangeScripts(); });
    pmScripts->AddSpacer();
    item(pmScripts, QStringLiteral("Show/Hide script editing window"), 71, [this] { ShowHideExecScript(); });
    item(pmScripts, QStringLiteral("Prepare"), 93, [this] { PrepareScript(); });
    item(pmScripts, QStringLiteral("UnPrepare"), 94, [this] { UnPrepareScript(); });
    pmScripts->AddSpacer();
    item(pmScripts, QStringLiteral("Load SQL script"), 58, [this] { LoadScript(); });
    item(pmScripts, QStringLiteral("Save SQL script"), 60, [this] { SaveScript(); });

    pmExecution = new TvqPopupMenu(this);
    item(pmExecution, QStringLiteral("Create SQL Script for a new Business Object"), 105,
         [this] { CreateNewBusinessObject(); });
    pmExecution->AddSpacer();
    item(pmExecution, QStringLiteral("Generate default \"Searches\" for selected tables"), -1,
         [this] { GenerateDefaultSearches(); });
    item(pmExecution, QStringLiteral("Save model"), 30, [this] { SaveDiagramLayout(); });
    item(pmExecution, QStringLiteral("Generate creation script"), 139, [this] { GenerateCreationScript(); });
    pmExecution->AddSpacer();
    item(pmExecution, QStringLiteral("Print"), 26, [this] { PrintDiagram(); });
    item(pmExecution, QStringLiteral("Save as JPG"), 56, [this] { SaveAsJPG(); });

    pmTesting = new TvqPopupMenu(this);
    item(pmTesting, QStringLiteral("Open Testing Form testing BusinessObject Scripts for ALL tables"), 195,
         [this] { OpenTesting(false); });
    item(pmTesting, QStringLiteral("Open Testing Form testing BusinessObject Scripts for SELECTED tables"),
         195, [this] { OpenTesting(true); });

    pmMouseState = new TvqPopupMenu(this);
    const QStringList nav{QStringLiteral("&Normal selection"), QStringLiteral("&Drag diagram"),
                          QStringLiteral("&Zoom diagram"), QStringLiteral("&Draw Links between tables")};
    // The position in the list plus 1 is the tag that SetNavigation switches on: "Normal
    // selection" is 1 and "Draw Links between tables" is 4. Reordering the captions without
    // changing that switch would give the items the wrong modes.
    for (int i = 0; i < nav.size(); ++i)
        item(pmMouseState, nav[i], -1, [this, i] { SetNavigation(i + 1); });
    pmMouseState->AddSpacer();
    item(pmMouseState, QStringLiteral("Show/Hide mini view of diagram"), -1,
         [this] { TvqDiagramNavigatorForm::Execute(this); });

    DgrZoomSelector = new QComboBox(MainToolbar);
    DgrZoomSelector->setEditable(true);
    DgrZoomSelector->setFocusPolicy(Qt::NoFocus);
    DgrZoomSelector->setFixedSize(60, 22);
    for (int z : {25, 50, 75, 100, 150, 200})
        DgrZoomSelector->addItem(QString::number(z) + u'%');
    connect(DgrZoomSelector, &QComboBox::textActivated, this, [this](const QString &t) {
        // "75%" becomes 75. Text that is not a number converts to 0 and is ignored by the test
        // below.
        const int z = QString(t).remove(u'%').toInt();
        if (z > 0)
            SetZoom(z);
    });
    MainToolbar->addWidget(DgrZoomSelector);
    DgrColorSelector = new QComboBox(MainToolbar);
    DgrColorSelector->setFixedWidth(60);
    DgrColorSelector->setToolTip(QStringLiteral("Set color of selected model tables"));
    for (const char *name :
         {"white", "gold", "lightskyblue", "seagreen", "lightslategray", "lightseagreen"}) {
        QPixmap swatch(16, 16);
        swatch.fill(QColor::fromString(QLatin1String(name)));
        DgrColorSelector->addItem(QIcon(swatch), QString(), QColor::fromString(QLatin1String(name)));
    }
    // This entry carries no colour as item data, unlike the swatches above, and that is how the
    // handler recognises it.
    DgrColorSelector->addItem(QStringLiteral("More..."));
    // The activated signal also comes when the entry already shown is picked again, so the same
    // colour can be given to one selection after another.
    connect(DgrColorSelector, &QComboBox::activated, this, [this](int i) {
        // "More..." yields an invalid colour here, which opens the colour dialog, starting from
        // the colour of the first selected table or from white when none is selected. If the
        // colour is still invalid afterwards, nothing is changed.
        QColor c = DgrColorSelector->itemData(i).value<QColor>();
        if (!c.isValid()) {
            const QList<TvqTableBlock *> sel = SelectedTableBlocks();
            c = GlobalDialogs()->GetColour(sel.isEmpty() ? QColor(Qt::white) : sel.first()->Color);
        }
        if (!c.isValid())
            return;
        for (TvqTableBlock *b : SelectedTableBlocks()) {
            // The colour goes to the database at once, table by table. It does not wait for
            // SaveDiagramLayout, as moved blocks do.
            b->SetColor(c);
            ExecQStatement(
                QStringLiteral("UPDATE \"BusinessObjects\" SET \"Color\" = :Color WHERE \"Name\" = :Name "),
                {{QStringLiteral("Color"), TColorFromColor(c)}, {QStringLiteral("Name"), b->TableName()}});
        }
    });
    MainToolbar->addWidget(DgrColorSelector);
    DropButton(MainToolbar, QStringLiteral("Scripts"), 16, pmScripts);
    DropButton(MainToolbar, QStringLiteral("Automation"), 139, pmExecution);
    DropButton(MainToolbar, QStringLiteral("Testing"), 195, pmTesting);
    DropButton(MainToolbar, QStringLiteral("&Navigation"), 54, pmMouseState);
    UpdateZoomSelector();
}

// Shows the current zoom in the toolbar. MakeMenus sets the zoom before it creates the selector,
// so the null test is needed, and its closing call to this method brings the new selector up to
// date. Setting the edit text does not raise textActivated, so this cannot set off another zoom
// change.
void TvqDBModeller::UpdateZoomSelector()
{
    if (DgrZoomSelector)
        DgrZoomSelector->setEditText(QString::number(Zoom()) + u'%');
}

// Must be called before the menus and script commands can be used. It may be called again for
// another database: the menus stay and the diagram is rebuilt.
void TvqDBModeller::SetDatabase(const QString &aDatabaseName, const QString &aSessionName)
{
    if (!FMenusMade)
        MakeMenus();
    // Both queries are closed before the names change, so that no statement prepared earlier is
    // carried over to the new database.
    qryTables->CloseUnprepare();
    qryLocal->CloseUnprepare();
    Clear();
    FDatabaseName = aDatabaseName;
    FSessionName = aSessionName;
    LoadModel();
    // The pane is hidden but keeps its text, and it is not created just to be hidden.
    if (FExecScriptMemo)
        FExecScriptMemo->hide();
}

// Rebuilds the whole diagram from the catalog. The order matters: routine blocks first, because
// the tables stand to their right, then the table blocks, and the constraint lines last, because a
// line needs the blocks at both of its ends.
void TvqDBModeller::LoadModel()
{
    Clear();
    FConstraintsVisible = false;
    // The pointer would otherwise refer to a block of the model just cleared.
    ConstraintOriginBlock = nullptr;
    // Button and menu are made again along with the first table found below, so a model without
    // tables has no jump button.
    if (JumpButton) {
        delete JumpButton;
        JumpButton = nullptr;
    }
    delete pmJump;
    pmJump = nullptr;

    DebugLog(QStringLiteral("DBModeller-Load Functions"));
    FunctionsBlock = new TvqFunctionsBlock(this, FDatabaseName);
    AddControl(FunctionsBlock);
    FunctionsBlock->setPos(10, 10);
    FunctionsBlock->Load();
    DebugLog(QStringLiteral("DBModeller-Load Procedures"));
    ProceduresBlock = new TvqProceduresBlock(this, FDatabaseName);
    AddControl(ProceduresBlock);
    // The height is taken after the functions block has loaded. A height of 300 puts the
    // procedures block at 320, which leaves 10 units free below the functions block that starts at
    // 10.
    ProceduresBlock->setPos(10, FunctionsBlock->Height() + 20);
    ProceduresBlock->Load();

    DebugLog(QStringLiteral("DBModeller-Load TableBlocks"));
    FPlaced.clear();
    QHash<QString, TvqTableBlock *> blocks;
    // The catalog data is read with one query per kind for all tables together and grouped by
    // table, in place of a set of queries for each table. It has to be complete before the first
    // block->Load() in the loop below.
    CatalogOfTables.emplace();
    ReadForAllTables(QStringLiteral("BusinessObject"), ModelBusinessObjectSQL,
                     QStringLiteral("\"Name\" = :T"));
    ReadForAllTables(QStringLiteral("Columns"), ModelColumnsSQL, QStringLiteral("\"TableName\" = :T"));
    ReadForAllTables(QStringLiteral("Triggers"), ModelTriggersSQL, QStringLiteral("\"TableName\" = :T"));
    ReadForAllTables(QStringLiteral("Indexes"), ModelIndexesSQL, QStringLiteral("\"TableName\" = :T"));
    ViewsOfTables.emplace();
    // A view can depend on the same table through several catalog rows; DISTINCT keeps it from
    // being listed more than once for that table.
    std::unique_ptr<TMemDataSet> views = ExecQRows(QStringLiteral(
        " SELECT DISTINCT d.\"Name\" AS \"TableName\", v.\"Name\", v.\"CreateSQL\" FROM "
        "Information.Dependencies d "
        "JOIN Information.Views v ON v.\"Name\" = d.\"DependentName\" WHERE d.\"DependentType\" = 'View' AND "
        "d.\"Type\" IN ('Table', 'View') ORDER BY v.\"Name\" "));
    if (views->Active())
        for (views->First(); !views->Eof(); views->Next())
            (*ViewsOfTables)[Str(*views, "TableName")].append(
                {Str(*views, "Name"), Str(*views, "CreateSQL")});
    // The order by name is also the order in which unplaced tables are set out and in which the
    // jump menu lists them.
    std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT \"Name\" FROM \"BusinessObjects\" ORDER BY \"Name\" "));
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString name = rows->Fields()[0]->AsString();
            DebugLogFmt(QStringLiteral("Loading Table Block: \"%s\""), {name});
            auto *block = new TvqTableBlock(this, FDatabaseName);
            AddControl(block);
            block->SetClassName(name);
            // The constraint lines further down find the blocks at their two ends through this
            // map.
            blocks.insert(name, block);
            if (!pmJump) {
                pmJump = new TvqPopupMenu(this);
                JumpButton = DropButton(MainToolbar, QStringLiteral("&Jump to..."), -1, pmJump);
                JumpButton->setToolTip(QStringLiteral("Jump to a particular table in the model"));
            }
            pmJump->AddItem(name, [this, name](QObject *) { JumpTo(name); });
            block->Load();
            // A block without a saved place is placed by the model, now and when the page's width changes.
            if (block->y() == 0)
                FPlaced.append({block, block->pos()});
        }
    FLaidOutWidth = 0;
    // Placing waits until the loop is done, because it needs the width and height of blocks that
    // have already loaded.
    LayOutTables();

    // Both collections are a snapshot that served the loading of the blocks, so they are released
    // once the last table has loaded.
    ViewsOfTables.reset();
    CatalogOfTables.reset();

    DebugLog(QStringLiteral("DBModeller-Load Bring SQL Blocks To Front"));
    // This comes after the last table has been added, so that no table block covers an SQL note.
    for (TvqDiagramBlock *b : Blocks())
        if (qobject_cast<TvqSQLCommentBlock *>(b))
            BringToFront(b);

    DebugLog(QStringLiteral("DBModeller-Load Constraint Links"));
    // Reads the constraints that point from a modelled table to another table and leaves out
    // primary keys. The line width is 2 when the description contains "Parent" and 1 otherwise.
    rows = ExecQRows(QStringLiteral(
        " SELECT \"TableName\", \"TargetTable\", \"Name\", \"Description\", IF(\"Description\" "
        "LIKE '%Parent%', 2, 1) AS \"LineWidth\" FROM Information.Constraints WHERE NOT \"Type\" "
        "= 'Primary Key' AND NOT \"TargetTable\" IS NULL AND \"TableName\" IN (SELECT \"Name\" "
        "FROM \"BusinessObjects\") ORDER BY \"TableName\" "));
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString table = Str(*rows, "TableName"), target = Str(*rows, "TargetTable"),
                          name = Str(*rows, "Name");
            // QHash::value gives null for a name it does not hold, so a table without a block
            // shows up as a null pointer at either end.
            TvqTableBlock *from = blocks.value(table), *to = blocks.value(target);
            // The query already restricts the source tables to BusinessObjects, so this catches a
            // name that differs from the block's key, for instance in letter case, which the hash
            // takes into account.
            if (!from) {
                DebugLogFmt(QStringLiteral("No \"%s\" block for \"%s\" constraint to link to"),
                            {table, name});
                continue;
            }
            // The one read of the constraints: it also tells which tables point at types and states.
            if (target == QLatin1String("Types"))
                from->HasTypeConstraints = true;
            else if (target == QLatin1String("Status"))
                from->HasStatusConstraints = true;
            // A target outside the model gets no line. The test stands after the two flags so that
            // a table pointing at Types or Status is marked even when that target has no block.
            if (!to)
                continue;
            auto *line = new TvqConstraintLine;
            line->ConstraintName = name;
            line->TableName = table;
            line->TargetTable = target;
            line->Description = Str(*rows, "Description");
            line->SetPens(rows->FieldByName(QStringLiteral("LineWidth"))->AsInteger());
            line->Hint = line->ToString();
            // AddLinkPoint returns the index that Connect needs to attach the line, so both points
            // are added before the line is connected.
            const int a = from->AddLinkPoint(QPointF(0, from->LinkStartPoint()));
            const int b = to->AddLinkPoint(QPointF(100, to->LinkEndPoint()));
            for (TvqBlockAttribute &attr : from->Attributes)
                if (attr.Name == name)
                    attr.Public = true;
            // Matches FConstraintsVisible, which was set to false at the start of the load;
            // SetConstraintsVisible shows the lines later.
            line->setVisible(false);
            AddControl(line);
            line->Connect(from, a, to, b);
        }
    // Loading and laying out may have marked blocks as changed. Clearing the mark at the very end
    // means that SaveDiagramLayout writes just the blocks changed after the load.
    for (TvqDiagramBlock *b : Blocks())
        if (auto *d = qobject_cast<TvqBaseDatabaseBlock *>(b))
            d->SetModified(false);
    DebugLog(QStringLiteral("DBModeller Completed Load Model"));
}

// Turns a statement written for one table into one for all tables of the model, runs it once and
// files the rows under aKind and table name. aTableCondition must occur in the statement exactly
// as passed and must begin with the quoted column followed by a space, because both replacements
// are plain text replacements.
void TvqDBModeller::ReadForAllTables(const QString &aKind, QString aSQL, const QString &aTableCondition)
{
    // For the condition "TableName" = :T the key is "TableName", quotes included. The condition
    // then becomes "TableName" IN (SELECT "Name" FROM "BusinessObjects"), which leaves no
    // parameter to bind.
    const QString key = aTableCondition.section(u' ', 0, 0);
    aSQL.replace(aTableCondition, key + QStringLiteral(" IN (SELECT \"Name\" FROM \"BusinessObjects\")"));
    // The table name becomes an extra first column. The SELECT inserted by the line above follows
    // a bracket and not a space, so it is not touched here. Any other SELECT with a space on both
    // sides gets the column too, as the branches of a UNION would need.
    aSQL.replace(QStringLiteral(" SELECT "), QStringLiteral(" SELECT %1 AS \"ModelTable\", ").arg(key));
    // The entry for this kind is created even when there is no connection or the query fails, so
    // the kind is then present but holds no tables.
    QHash<QString, TEngineResult> &byTable = (*CatalogOfTables)[aKind];
    TEngineConnection *c = DBObject()->Connection();
    if (!c)
        return;
    TEngineResult all;
    try {
        all = c->Query(aSQL);
    } catch (const std::exception &e) {
        // A failed read is logged and leaves this kind empty, while LoadModel goes on with the
        // other kinds.
        LogSQLError(aSQL, ExceptionMessage(e));
        return;
    }
    for (const QVector<QVariant> &row : std::as_const(all.Rows)) {
        // The first cell is the added table name. It stays in the row and in Columns, so other
        // columns are better found by name than by their position in the statement as first
        // written. A table without rows gets no entry.
        TEngineResult &r = byTable[row.value(0).toString()];
        if (r.Columns.isEmpty())
            r.Columns = all.Columns;
        r.Rows.append(row);
    }
}

// Shows or hides the constraint lines and then restores the stacking: tables are raised above the
// lines, and SQL notes after that, so that they end up above the tables. Swapping the two loops
// would let tables cover open notes.
void TvqDBModeller::SetConstraintsVisible(bool aVisible)
{
    FConstraintsVisible = aVisible;
    for (TvqDiagramLine *l : Lines())
        if (qobject_cast<TvqConstraintLine *>(l))
            l->setVisible(aVisible);
    for (TvqTableBlock *b : TableBlocks())
        BringToFront(b);
    for (TvqDiagramBlock *b : Blocks())
        if (qobject_cast<TvqSQLCommentBlock *>(b))
            BringToFront(b);
}

QList<TvqTableBlock *> TvqDBModeller::TableBlocks() const
{
    QList<TvqTableBlock *> out;
    for (TvqDiagramBlock *b : Blocks())
        if (auto *t = qobject_cast<TvqTableBlock *>(b))
            out << t;
    return out;
}

// Builds a new list on each call, so a caller can go on working through it while the selection
// changes.
QList<TvqTableBlock *> TvqDBModeller::SelectedTableBlocks() const
{
    QList<TvqTableBlock *> out;
    for (TvqTableBlock *b : TableBlocks())
        if (b->isSelected())
            out << b;
    return out;
}

// Compares names exactly, including letter case, and gives null when no block matches, which
// JumpTo relies on.
TvqTableBlock *TvqDBModeller::TableBlock(const QString &aName) const
{
    for (TvqTableBlock *b : TableBlocks())
        if (b->TableName() == aName)
            return b;
    return nullptr;
}

// Text for the tooltip that mouseReleaseEvent sets. With no table selected it is empty, which
// removes the tooltip.
QString TvqDBModeller::SelectedBlocksNames() const
{
    QString names;
    for (TvqTableBlock *b : SelectedTableBlocks())
        names += b->TableName() + QStringLiteral(", ");
    return names;
}

// ---------------------------------------------------------------------------------------------
// The script pane

TvqSyntaxEdit *TvqDBModeller::ExecScriptMemo()
{
    // The pane is created when first asked for and starts hidden. A call to this method therefore
    // gives a usable pane, while code that must not create one, such as SetDatabase, tests
    // FExecScriptMemo directly.
    if (FExecScriptMemo)
        return FExecScriptMemo;
    FExecScriptMemo = new TvqSyntaxEdit(spltExecScripts, stSQL);
    FExecScriptMemo->setObjectName(QStringLiteral("ExecScriptMemo"));
    FExecScriptMemo->SetDatabaseName(FDatabaseName);
    FExecScriptMemo->SetSessionName(FSessionName);
    QFont f = FExecScriptMemo->font();
    f.setPointSize(9);
    FExecScriptMemo->setFont(f);
    spltExecScripts->insertWidget(0, FExecScriptMemo);
    // Gives the pane 600 and the diagram the rest, but at least 200. A width of 1500 is divided
    // into 600 and 900; a width of 700 asks for 600 and 200, which the splitter scales down to
    // fit.
    spltExecScripts->setSizes({600, std::max(200, spltExecScripts->width() - 600)});
    FExecScriptMemo->installEventFilter(this);
    FExecScriptMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FExecScriptMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The caller owns the standard menu. exec waits until the menu closes, so the pointer can
        // delete it when the handler ends.
        std::unique_ptr<QMenu> menu(FExecScriptMemo->createStandardContextMenu());
        menu->addSeparator();
        menu->addAction(QStringLiteral("Clear"), this, [this] { ClearScript(); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Prepare [F7]"), this, [this] { PrepareScript(); });
        menu->addAction(QStringLiteral("UnPrepare"), this, [this] { UnPrepareScript(); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Close/Hide"), this, [this] { ShowHideExecScript(); });
        menu->exec(FExecScriptMemo->mapToGlobal(p));
    });
    auto *run = new QAction(FExecScriptMemo);
    run->setShortcut(Qt::Key_F9);
    // Limits F9 to the time when the pane itself has the focus, so the key does not run the script
    // from the diagram. F7 below is bound in the same way.
    run->setShortcutContext(Qt::WidgetShortcut);
    connect(run, &QAction::triggered, this, [this] { RunScript(); });
    FExecScriptMemo->addAction(run);
    auto *prepare = new QAction(FExecScriptMemo);
    prepare->setShortcut(Qt::Key_F7);
    prepare->setShortcutContext(Qt::WidgetShortcut);
    connect(prepare, &QAction::triggered, this, [this] { PrepareScript(); });
    FExecScriptMemo->addAction(prepare);
    FExecScriptMemo->hide();
    return FExecScriptMemo;
}

bool TvqDBModeller::ExecScriptVisible() const
{
    // isHidden reports the pane's own state. isVisible would also be false whenever the
    // surrounding page is not on screen, and the pane would then wrongly count as closed.
    return FExecScriptMemo && !FExecScriptMemo->isHidden();
}

void TvqDBModeller::ShowExecScript()
{
    ExecScriptMemo()->show();
}

void TvqDBModeller::ShowHideExecScript()
{
    // A first call creates the pane in its hidden state, so the toggle below shows it.
    TvqSyntaxEdit *pane = ExecScriptMemo();
    pane->setVisible(pane->isHidden());
    if (!pane->isHidden())
        spltExecScripts->setSizes({600, std::max(200, spltExecScripts->width() - 610)});
}

// Opens the pane and adds the script below the text already there, with a carriage return between
// them. With aClearExisting the old text is dropped first, without asking.
void TvqDBModeller::AddExecSQL(const QString &aScript, bool aClearExisting)
{
    TvqSyntaxEdit *pane = ExecScriptMemo();
    pane->show();
    if (aClearExisting)
        pane->clear();
    pane->setText(pane->text() + u'\r' + aScript);
}

void TvqDBModeller::AddExecSQLFmt(const QString &aFormat, const QVariantList &Args)
{
    AddExecSQL(Format(aFormat, Args));
}

// Runs the statements of the pane one after another. A statement that fails is reported and
// logged, and the loop goes on with the next one, so the earlier and later statements of a script
// take effect independently of it.
void TvqDBModeller::RunScript()
{
    QStringList statements;
    for (const QString &s : ExecScriptMemo()->Statements())
        if (!s.trimmed().isEmpty())
            statements << s;
    // One yes covers the changing statements that follow in this run. A no skips the statement in
    // question, and the next changing one asks again.
    bool confirmed = false;
    int i = 0;
    for (const QString &statement : statements) {
        ++i;
        if (statement.trimmed().isEmpty())
            continue;
        try {
            // This also tidies up after a statement that failed, since the handler at the end of
            // the loop leaves the query as it was.
            qryLocal->CloseUnprepare();
            qryLocal->SetSQL(statement);
            // Preparing first lets the server reject a faulty statement before the user is asked
            // to confirm it or a grid is opened. Errors other than the one let through below go to
            // the outer handler and end this statement.
            try {
                qryLocal->Prepare();
            } catch (const EEngineError &e) {
                // Triggers and routines cannot be checked this way; the server checks them when they run.
                if (e.Number() != UnsupportedInPrepare)
                    throw;
            }
            // Reading statements are handed to the grid as text and need no confirmation; they are
            // not executed through qryLocal.
            if (StatementReturnsRows(statement)) {
                // One grid window is kept and used again, which is why closing it must not delete
                // it. It opens at two thirds of the screen, 1280 by 720 on a 1920 by 1080 display,
                // or 800 by 600 when no screen is reported.
                if (!DataGrid) {
                    DataGrid = new TvqListGridForm(nullptr, QStringLiteral("DBModellerDataGridForm"));
                    DataGrid->setAttribute(Qt::WA_DeleteOnClose, false);
                    const QSize s = QGuiApplication::primaryScreen()
                                        ? QGuiApplication::primaryScreen()->size()
                                        : QSize(1200, 900);
                    DataGrid->resize(s.width() * 2 / 3, s.height() * 2 / 3);
                }
                DataGrid->SetSQLStr(statement);
                DataGrid->setWindowModality(Qt::ApplicationModal);
                // show returns at once, so the loop continues while the window is open, and a
                // later reading statement takes over the same grid.
                DataGrid->show();
                continue;
            }
            if (!confirmed) {
                if (!GlobalDialogs()->SimpleCheck(
                        QStringLiteral(
                            "Are you sure you want to execute this SQL? It will change the database.\r") +
                        statement)) {
                    ShowTimedMessage(QStringLiteral("Execution cancelled"));
                    continue;
                }
                confirmed = true;
            }
            qryLocal->ExecSQL();
            ShowTimedMessage(QStringLiteral("Done"));
            LogSQLError(statement, QString());
            LogMessage(QStringLiteral("Success"), QStringLiteral("EXECUTED OK"));
            qryLocal->CloseUnprepare();
        } catch (const std::exception &e) {
            GlobalDialogs()->ShowMessage(QStringLiteral("Script Execution Failed: \r") + ExceptionMessage(e) +
                                         u'\r' + statement);
            LogSQLError(statement, ExceptionMessage(e));
        }
    }
    ShowTimedMessageFmt(QStringLiteral("done %d of %d"), {i, int(statements.size())});
}

// Checks the script without running it. The whole text goes to the server as one statement, unlike
// RunScript, which splits it. Success is shown in a message box, while an error goes to the SQL
// log.
void TvqDBModeller::PrepareScript()
{
    ShowExecScript();
    const QString text = ExecScriptMemo()->text();
    try {
        qryLocal->CloseUnprepare();
        qryLocal->SetSQL(text);
        qryLocal->Prepare();
        if (qryLocal->Prepared())
            GlobalDialogs()->ShowMessage(QStringLiteral("Prepared OK"));
    } catch (const std::exception &e) {
        LogSQLError(text, ExceptionMessage(e));
    }
}

void TvqDBModeller::UnPrepareScript()
{
    qryLocal->CloseUnprepare();
    qryLocal->SetSQL(QString());
    ExecScriptMemo()->setPaper(Qt::white);
}

void TvqDBModeller::ClearScript()
{
    // The tests run from left to right, so the question is not asked when there is nothing to
    // discard.
    if (ExecScriptMemo()->lines() > 0 && !ExecScriptMemo()->text().isEmpty() &&
        GlobalDialogs()->SimpleCheck(QStringLiteral("Clear / Discard SQL Script in the SQL Script Memo?")))
        ExecScriptMemo()->clear();
}

void TvqDBModeller::LoadScript()
{
    ShowExecScript();
    // A text of up to 10 characters is taken as not worth saving and is replaced without a
    // question. ShowExecScript has to come first, because SaveScript refuses to work while the
    // pane is hidden.
    if (ExecScriptMemo()->text().length() > 10 &&
        GlobalDialogs()->SimpleCheck(QStringLiteral("Save existing Script?")))
        SaveScript();
    // Without a file name the text in the pane stays as it is.
    const QString file = GlobalDialogs()->GetFileName(QStringLiteral("SQL"));
    if (file.isEmpty())
        return;
    ExecScriptMemo()->setText(GlobalDialogs()->LoadTextFile(file));
    // Set only after the load, because SaveScript above must still see the name that belongs to
    // the old text.
    ExecScriptFileName = file;
}

void TvqDBModeller::SaveScript()
{
    if (!ExecScriptVisible()) {
        ShowTimedMessage(QStringLiteral("Please show Script Window and start editing before trying to save"));
        return;
    }
    if (ExecScriptMemo()->text().isEmpty()) {
        ShowTimedMessage(QStringLiteral("Please add some text to the Script Window before trying to save"));
        return;
    }
    // Passes the last file name along as a suggestion and gets back the name that was used. An
    // empty name means nothing was saved, and the remembered name is then kept.
    const QString name = TvqFrameworkFunctions::SaveTextFile(ExecScriptMemo()->text(), QStringLiteral("SQL"),
                                                             ExecScriptFileName, false);
    if (name.isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("file not saved, or save-process cancelled"));
        return;
    }
    ExecScriptFileName = name;
    GlobalDialogs()->ShowMessage(QStringLiteral("file saved: \r") + name);
}

// ---------------------------------------------------------------------------------------------
// Tools

void TvqDBModeller::SaveDiagramLayout()
{
    // One question covers the whole diagram. After it, just the database blocks marked as modified
    // are written, and the mark comes from actions such as AlignSelected.
    if (!GlobalDialogs()->SimpleCheck(QStringLiteral("Save Changes?")))
        return;
    for (TvqDiagramBlock *b : Blocks())
        if (auto *d = qobject_cast<TvqBaseDatabaseBlock *>(b))
            if (d->Modified())
                d->Save();
    ShowTimedMessage(QStringLiteral("Done"));
}

void TvqDBModeller::GenerateCreationScript()
{
    // Covers all tables of the model and not just the selected ones. Each table's script is closed
    // with "!", the same mark that DrawLink puts after its statements.
    QString script;
    for (TvqTableBlock *b : TableBlocks())
        script += b->CreateScript() + u'!';
    AddExecSQL(script);
}

void TvqDBModeller::GenerateDefaultSearches()
{
    // The pane opens even when no table is selected; its text then stays unchanged.
    ShowExecScript();
    TBusinessObjectsQ q(nullptr, QStringLiteral("BusinessObjects"));
    for (TvqTableBlock *b : SelectedTableBlocks())
        ExecScriptMemo()->setText(ExecScriptMemo()->text() + QStringLiteral("\r\r") +
                                  q.DefaultSearchesScript(b->TableName()));
}

// Writes the script for a foreign key from aOrigin to aTarget into the pane and draws the line for
// it. Nothing is changed in the database here; the user has to run the script.
void TvqDBModeller::DrawLink(TvqTableBlock *aOrigin, TvqTableBlock *aTarget)
{
    const QString origin = aOrigin->TableName(), target = aTarget->TableName();
    // Offers the columns of the origin table whose names end in "ID" and for which no constraint
    // of the same name exists on that table, in column order.
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(
            " SELECT \"Name\" FROM Information.TableColumns WHERE \"Name\" LIKE '%ID' AND \"TableName\" "
            "= :O AND NOT \"Name\" IN (SELECT \"Name\" FROM Information.Constraints WHERE "
            "\"TableName\" = :O) ORDER BY \"OrdinalPos\" "),
        {{QStringLiteral("O"), origin}});
    if (!rows->Active() || rows->Eof()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("No \"ID\" fields in source table, cannot continue"));
        return;
    }
    TStringList names;
    for (rows->First(); !rows->Eof(); rows->Next())
        names.Add(rows->Fields()[0]->AsString());
    const QString F = PickedName(
        GlobalDialogs()->SelectStringFromList(names.CommaText(), QStringLiteral("Pick Field for Constraint")),
        names.ToStringList());
    if (F.isEmpty())
        return;
    // For Orders, CustomerID and Customers, the script first sets CustomerID to NULL where no
    // Customers row has that ID, because such rows would make the server refuse the foreign key.
    // It then adds an index on CustomerID, if there is none of that name, and the constraint
    // FK_Orders_CustomerID.
    const QString CRLF = QStringLiteral("\r\n");
    // The column keeps its type: changing it here would drop its comment (its properties text).
    const QString script =
        QStringLiteral("UPDATE %1 ").arg(Q(origin)) + CRLF + QStringLiteral("SET %1 = NULL ").arg(Q(F)) +
        CRLF + QStringLiteral("WHERE NOT %1 IN ").arg(Q(F)) + CRLF +
        QStringLiteral("(SELECT \"ID\" FROM %1)!").arg(Q(target)) + CRLF +
        QStringLiteral("ALTER TABLE %1 ").arg(Q(origin)) + CRLF +
        QStringLiteral("ADD INDEX IF NOT EXISTS %1 (%1), ").arg(Q(F)) + CRLF +
        QStringLiteral("ADD CONSTRAINT %1 ").arg(Q(QStringLiteral("FK_") + origin + u'_' + F)) + CRLF +
        QStringLiteral("FOREIGN KEY (%1)  ").arg(Q(F)) + CRLF +
        QStringLiteral("REFERENCES %1 (\"ID\")! ").arg(Q(target)) + CRLF;
    ShowExecScript();
    ExecScriptMemo()->setText(ExecScriptMemo()->text() + script);
    // The line stands for the planned constraint and is shown at once, even while the loaded lines
    // are hidden. The next LoadModel clears it and draws what the catalog holds by then.
    auto *line = new TvqConstraintLine;
    line->ConstraintName = F;
    line->TableName = origin;
    line->TargetTable = target;
    line->SetPens(2);
    line->Hint = line->ToString();
    const int a = aOrigin->AddLinkPoint(QPointF(0, aOrigin->LinkStartPoint()));
    const int b = aTarget->AddLinkPoint(QPointF(100, aTarget->LinkEndPoint()));
    AddControl(line);
    line->Connect(aOrigin, a, aTarget, b);
}

// Lines up the selected database blocks with the first control of the selection, which serves as
// the reference. If that first control is not a block, for instance a constraint line, nothing is
// moved.
void TvqDBModeller::AlignSelected(TAlign aAlign)
{
    const QList<TvqDiagramControl *> selected = Selected();
    if (selected.isEmpty())
        return;
    auto *first = qobject_cast<TvqDiagramBlock *>(selected.first());
    if (!first)
        return;
    const QRectF f = first->BoundsRect();
    for (TvqDiagramControl *c : selected) {
        auto *b = qobject_cast<TvqBaseDatabaseBlock *>(c);
        if (!b)
            continue;
        switch (aAlign) {
        case alTop:
            b->setY(f.top());
            break;
        case alBottom:
            // The bottom edges are made to meet: a reference at 100 with height 200 ends at 300,
            // so a block 50 high goes to 250. The right edges are handled the same way with the
            // widths.
            b->setY(f.top() + f.height() - b->Height());
            break;
        case alLeft:
            b->setX(f.left());
            break;
        case alRight:
            b->setX(f.left() + f.width() - b->Width());
            break;
        default:
            break;
        }
        // Marks the block for SaveDiagramLayout; without it the new place would be lost at the
        // next load.
        b->SetModified(true);
    }
}

// Does the same as the toolbar's colour list, including the immediate write to the database, but
// goes straight to the dialog. The list of tables is taken before the dialog opens, so the colour
// goes to the tables selected at that time.
void TvqDBModeller::PickColorOfSelected()
{
    const QList<TvqTableBlock *> sel = SelectedTableBlocks();
    const QColor c = GlobalDialogs()->GetColour(sel.isEmpty() ? QColor(Qt::white) : sel.first()->Color);
    if (!c.isValid())
        return;
    for (TvqTableBlock *b : sel) {
        b->SetColor(c);
        ExecQStatement(
            QStringLiteral("UPDATE \"BusinessObjects\" SET \"Color\" = :Color WHERE \"Name\" = :Name "),
            {{QStringLiteral("Color"), TColorFromColor(c)}, {QStringLiteral("Name"), b->TableName()}});
    }
}

void TvqDBModeller::SetTypeOfSelected()
{
    // SetBusObjType receives just the first letter of the answer, "M" for "Master", so the entries
    // must keep different first letters, and a new caption changes the value that is set.
    const QStringList types{QStringLiteral("Normal"), QStringLiteral("Hidden"), QStringLiteral("Master"),
                            QStringLiteral("Unused")};
    int index = 1;
    const QString answer = GlobalDialogs()->SelectStringFromList(
        types, index, QStringLiteral("Please pick one of the following"));
    if (!answer.isEmpty())
        for (TvqTableBlock *b : SelectedTableBlocks()) {
            b->SetBusObjType(answer.left(1));
            b->UpdateTitle();
        }
    ShowTimedMessage(QStringLiteral("Done"));
}

// Hands the table names to the testing form as one text, separated by commas. The form may already
// be open behind other windows, so it is raised as well as shown.
void TvqDBModeller::OpenTesting(bool aSelectedOnly)
{
    QStringList names;
    for (TvqTableBlock *b : aSelectedOnly ? SelectedTableBlocks() : TableBlocks())
        names << b->TableName();
    TvqFrameworkTestSelectionForm *form = DBTester()->TestingSelectionForm();
    form->SetBOList(names.join(QStringLiteral(", ")));
    form->show();
    form->raise();
}

void TvqDBModeller::CreateNewBusinessObject()
{
    // The form is made once and kept for later calls. After the dialog closes, an empty object
    // name means there is nothing to add.
    if (!CreateBusObjForm)
        CreateBusObjForm = new TCreateBusinessObjectForm(this);
    CreateBusObjForm->ShowModal();
    if (CreateBusObjForm->ObjectName().isEmpty() ||
        !GlobalDialogs()->SimpleCheck(QStringLiteral("Add new \"%1\" object SQL to Script window?")
                                          .arg(CreateBusObjForm->ObjectName())))
        return;
    ShowExecScript();
    // The new object's script goes in front of the existing text, whereas the other generators add
    // theirs at the end.
    ExecScriptMemo()->setText(CreateBusObjForm->ResultScript() + ExecScriptMemo()->text() +
                              QStringLiteral("\r\n"));
}

void TvqDBModeller::SaveAsJPG()
{
    // The picture is taken before the file dialog opens. A cancelled dialog ends without a
    // message; only a failed write is reported.
    const QImage picture = Picture();
    const QString name = GlobalDialogs()->GetSaveFileName(
        QStringLiteral("jpg"), FDatabaseName + u'-' + QDate::currentDate().toString(Qt::ISODate),
        QStringLiteral("JPG Image|*.jpg"));
    if (!name.isEmpty() && !picture.save(name, "JPG"))
        GlobalDialogs()->ShowMessage(QStringLiteral("Unable to write \"%1\"").arg(name));
}

void TvqDBModeller::PrintDiagram()
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for painting again whenever its page setup changes, so the scene is drawn
    // inside the handler. render fits the whole scene onto the one page and keeps its proportions.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
        QPainter painter(p);
        Scene()->render(&painter);
    });
    preview.exec();
}

void TvqDBModeller::JumpTo(const QString &aTable)
{
    TvqTableBlock *b = TableBlock(StripAccelerators(aTable));
    if (!b)
        return;
    // The zoom is set before scrolling, because a later change of scale could move the block out
    // of view again. The old selection is cleared so that just the table jumped to stays selected.
    SetZoom(100);
    Scene()->clearSelection();
    ensureVisible(b);
    b->setSelected(true);
}

// Switches the mouse mode by tag: 1 to 4 from the navigation menu, 3 and 2 from the Z and D keys,
// and 1 from Escape. Another tag just ends the drawing of links.
void TvqDBModeller::SetNavigation(int aTag)
{
    DrawingConstraints = false;
    switch (aTag) {
    case 1:
        setDragMode(RubberBandDrag);
        DiagramMouseState = dmsSelect;
        viewport()->unsetCursor();
        break;
    case 2:
        // No cursor is set in this mode, because Qt's hand drag mode shows its own.
        setDragMode(ScrollHandDrag);
        DiagramMouseState = dmsDrag;
        break;
    case 3:
        setDragMode(RubberBandDrag);
        DiagramMouseState = dmsZoom;
        viewport()->setCursor(Qt::CrossCursor);
        break;
    case 4:
        setDragMode(RubberBandDrag);
        DiagramMouseState = dmsSelect;
        // The mouse state is the same as for normal selection; this flag is what makes ControlDown
        // remember an origin table and mouseReleaseEvent draw the link.
        DrawingConstraints = true;
        viewport()->setCursor(Qt::PointingHandCursor);
        break;
    }
}

// Logs the application off, reconnects to the same database and logs on again. Without a connected
// session there is nothing to do.
void TvqDBModeller::LogOutForChangeScripts()
{
    TvqDBObject *db = DBObject();
    if (!db->Sess || !db->Connected())
        return;
    // Copies: disconnecting frees the session.
    const QString address = db->Sess->SessionType == stRemote ? db->Sess->RemoteAddress : QString();
    const QString name = db->DatabaseName(), config = db->Sess->LocalConfigPath;
    const QString password = db->Sess->LoginPassword, signature = db->Sess->RemoteSignature;
    const int port = db->Sess->RemotePort;
    LogOff(db);
    // Hides the other tabs of the main window and leaves the one captioned "DB Modeller". This
    // applies only when the page lives in that tab control and not when it stands in a window of
    // its own.
    if (MainApplicationForm && MainApplicationForm->PageControl &&
        MainApplicationForm->PageControl->isAncestorOf(FPage))
        for (int i = 0; i < MainApplicationForm->PageControl->count(); ++i)
            if (StripAccelerators(MainApplicationForm->PageControl->tabText(i)) !=
                QLatin1String("DB Modeller"))
                MainApplicationForm->PageControl->setTabVisible(i, false);
    // A failure to disconnect is shown to the user, and the reconnect below is attempted all the
    // same.
    try {
        db->Disconnect();
    } catch (const std::exception &e) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Log off failed: ") + ExceptionMessage(e));
    }
    db->Connect(address, name, name, password, config, port, QStringLiteral("Administrator"), signature);
    LogOn(db);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void TvqDBModeller::ZoomBy(int aStep)
{
    SetZoom(Zoom() + aStep);
}

// Handles a press on any control of the diagram: it shows the text of a constraint line, opens the
// fitting popup menu or starts a link. A press on a line ends after the message, so a line is not
// raised above the blocks.
void TvqDBModeller::ControlDown(TvqDiagramControl *aControl, Qt::MouseButton aButton, QPoint aGlobal)
{
    if (auto *line = qobject_cast<TvqConstraintLine *>(aControl)) {
        GlobalDialogs()->ShowMessage(line->ToString());
        return;
    }
    BringToFront(aControl);
    auto *block = qobject_cast<TvqBaseDatabaseBlock *>(aControl);
    if (aButton == Qt::RightButton) {
        // With several controls selected the shared menu takes precedence over the block's own,
        // since its commands act on the selection.
        if (block && Selected().size() > 1) {
            pAlignMenu->popup(aGlobal + QPoint(10, 10));
            return;
        }
        if (block && block->PopupMenu)
            block->PopupMenu->popup(aGlobal + QPoint(10, 10));
        else if (auto *note = qobject_cast<TvqSQLCommentBlock *>(aControl))
            note->PopupMenu->popup(aGlobal + QPoint(10, 10));
    }
    // In link mode a press on a table remembers it as the origin and pins it, so that dragging
    // towards the target does not move it. mouseReleaseEvent completes the link. A press on
    // another kind of control abandons it.
    if (DrawingConstraints && aButton == Qt::LeftButton) {
        if (auto *t = qobject_cast<TvqTableBlock *>(aControl)) {
            ConstraintOriginBlock = t;
            t->SetRestriction(crNoMove, true);
        } else if (ConstraintOriginBlock) {
            ConstraintOriginBlock->SetRestriction(crNoMove, false);
            ConstraintOriginBlock = nullptr;
        }
    }
}

void TvqDBModeller::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so that the selection is up to date when the tooltip is built
    // from it at the end.
    TvqDiagram::mouseReleaseEvent(event);
    TvqDiagramControl *control = nullptr;
    // The item under the mouse may be a part inside a control, so the search climbs through the
    // parents until it meets a control. Items that are not graphics objects give null and are
    // passed over.
    for (QGraphicsItem *i = itemAt(event->pos()); i && !control; i = i->parentItem())
        control = qobject_cast<TvqDiagramControl *>(i->toGraphicsObject());
    if (!control)
        return;
    if (ConstraintOriginBlock) {
        TvqBaseDatabaseBlock *origin = ConstraintOriginBlock;
        // Cleared before DrawLink is called, because DrawLink opens dialogs and mouse events
        // arriving meanwhile must not find a link still pending.
        ConstraintOriginBlock = nullptr;
        origin->SetRestriction(crNoMove, false);
        auto *target = qobject_cast<TvqTableBlock *>(control);
        auto *from = qobject_cast<TvqTableBlock *>(origin);
        // A plain click in link mode is pressed and released on the same table, so equal names
        // mean that no link was meant.
        if (DrawingConstraints && target && from && target->TableName() != from->TableName())
            DrawLink(from, target);
    }
    setToolTip(SelectedBlocksNames());
}

void TvqDBModeller::ControlDoubleClick(TvqDiagramControl *aControl)
{
    if (qobject_cast<TvqBaseDatabaseBlock *>(aControl) || qobject_cast<TvqSQLCommentBlock *>(aControl))
        BringToFront(aControl);
    if (auto *t = qobject_cast<TvqTableBlock *>(aControl))
        t->Edit();
}

// F, Z and D act only without modifiers, so combinations such as Ctrl+F still reach the base
// class. Delete matches none of the branches, which means it does nothing here and the base class
// does not see it either.
void TvqDBModeller::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert)
        ZoomBy(-10);
    else if (event->key() == Qt::Key_Execute)
        ZoomBy(10);
    else if (event->key() == Qt::Key_F && event->modifiers() == Qt::NoModifier)
        ZoomToFit(5);
    else if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier)
        SaveDiagramLayout();
    else if (event->key() == Qt::Key_Z && event->modifiers() == Qt::NoModifier)
        SetNavigation(3);
    else if (event->key() == Qt::Key_D && event->modifiers() == Qt::NoModifier)
        SetNavigation(2);
    else if (event->key() != Qt::Key_Delete)
        TvqDiagram::keyPressEvent(event);
}

void TvqDBModeller::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QList<TvqDiagramControl *> sel = Selected();
        // Enter opens the popup menu of the first selected control, if that is a table. The
        // table's corner is converted from diagram to view and then to screen coordinates, so the
        // menu appears at the block whatever the zoom and scroll position.
        if (!sel.isEmpty())
            if (auto *t = qobject_cast<TvqTableBlock *>(sel.first()))
                t->PopupMenu->popup(mapToGlobal(mapFromScene(t->pos())));
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape returns to normal selection, which also ends the drawing of links.
        SetNavigation(1);
        return;
    }
    TvqDiagram::keyReleaseEvent(event);
}

void TvqDBModeller::wheelEvent(QWheelEvent *event)
{
    // The wheel zooms here.
    ZoomBy(event->angleDelta().y() > 0 ? 10 : -10);
    // The event is accepted and not passed to the base class, so the view does not scroll while it
    // zooms.
    event->accept();
}

// ---------------------------------------------------------------------------------------------

QWidget *MakeDBModeller(QWidget *aParent)
{
    // The caller receives the page, not the modeller. The modeller's constructor lays out its
    // toolbar and splitter on this page, so deleting the page deletes the whole tool.
    auto *page = new QWidget(aParent);
    page->setObjectName(QStringLiteral("DBModellerPage"));
    auto *modeller = new TvqDBModeller(page);
    // Without a connection the page stays empty, with no menus and no query objects, until
    // SetDatabase is called.
    if (DBObject()->Connected())
        modeller->SetDatabase(DBObject()->DatabaseName(), DBObject()->SessionName());
    return page;
}
