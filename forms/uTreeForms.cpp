/*
 * Builds a window around a framework tree and, on top of it, the window from which resources are
 * chosen, described, edited and run. ResourcesTreeSQL writes one statement whose rows carry their
 * own node and parent keys; the tree turns these into nodes, and the focused node's ID then drives
 * everything else. A change of focus enables the Activate button, brings an open edit form to the
 * same record and has the panel load that record's text and picture. The menu works out what is
 * allowed each time it opens, and running looks the resource up again by ID. CreateGUI has to run
 * before the settings are loaded, since the stored height is applied to the splitter made there.
 */
#include "forms/uTreeForms.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "forms/uApplicationForm.h"
#include "forms/uTrees.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Param.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The exit flag is tested first, so DBObject() is not asked for while the application shuts down.
// A missing object counts as not connected.
bool DatabaseConnected()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

// A piece of SQL that ResourcesTreeSQL puts in the StateID column of component rows, where the
// tree takes the number as an index into its image list. 'Cube' gives 42; a component that is
// missing (NULL) or not listed falls through to 135.
const char *const ComponentImages =
    "CASE C.Name WHEN 'Grid' THEN 31 WHEN 'Cube' THEN 42 WHEN 'Chart' THEN 40 "
    "WHEN 'PDF' THEN 143 WHEN 'Report' THEN 29 WHEN 'Treeview' THEN 48 "
    "WHEN 'Kanban Board' THEN 145 WHEN 'Dataviewer' THEN 33 ELSE 135 END";

} // namespace

// ---------------------------------------------------------------------------------------------
// Tree window

TvqTreeForm::TvqTreeForm(QWidget *aOwner, const QString &aIniName) : TvqForm(aOwner, aIniName) {}

// The tree gets a holder widget of its own because its constructor stacks two things into its
// owner: first its toolbar, then itself. The base call comes first, since the form's layout and
// MainToolbar are used right below it.
void TvqTreeForm::CreateGUI()
{
    TvqForm::CreateGUI();
    auto *holder = new QWidget(this);
    layout()->addWidget(holder);
    // No image list is passed, so the tree takes the toolbar images until someone sets
    // Model()->Images. The name made here also becomes the section under which the tree keeps its
    // settings, unless IniName is changed later.
    Tree = new TvqVirtualTree(holder, nullptr, objectName() + QStringLiteral("Tree"));
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MainToolbar->hide();
    Tree->ToolBar->SetTextOptions(1);
    tbCancel = Tree->ToolBar->AddButton(
        QStringLiteral("C&ancel"), 8, [this](QObject *) { reject(); },
        QStringLiteral("Cancel operation, close form"));
    Tree->AddCloseButton();
    // The tree calls this last in its CloseClick, after storing its recent list, so the form may
    // go away here without losing that list.
    Tree->OnClose = [this](QObject *) {
        accept();
        close();
    };
}

// ---------------------------------------------------------------------------------------------
// Description panel

TvqPhotoDescriptionPanel::TvqPhotoDescriptionPanel(QWidget *aOwner, int aSize, Qt::Edge aAlign,
                                                   const QString &aMemoField, const QString &aImageField)
    : QFrame(aOwner), MemoFieldName(aMemoField), ImageFieldName(aImageField)
{
    // Small enough for the splitter to squeeze the panel; SetPanelHeight of the resources window
    // uses the same lower limit of 10 for the height.
    setMinimumSize(30, 10);
    // The owner's splitter gives the size; this is where it starts.
    FStartSize = (aAlign == Qt::TopEdge || aAlign == Qt::BottomEdge) ? QSize(300, aSize) : QSize(aSize, 200);
    // aSize is the height for a panel at the top or bottom and the width for one at a side: 250
    // gives 300 x 250 at the bottom edge and 250 x 200 at the left.
    resize(FStartSize);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    DBImage = new QLabel(this);
    DBImage->setObjectName(QStringLiteral("DBImage"));
    DBImage->setAlignment(Qt::AlignCenter);
    // The same 150 that Execute scales pictures to; change both together.
    DBImage->setFixedWidth(150);
    row->addWidget(DBImage);
    Viewer = new QTextBrowser(this);
    Viewer->setObjectName(QStringLiteral("PhotoPanel"));
    // The memo is stored HTML: it neither opens the files it names nor follows its links.
    Viewer->setDocument(new TStoredHtmlDocument(Viewer));
    Viewer->setOpenLinks(false);
    // This belongs to the document, so it has to follow setDocument, and it has to precede the
    // first setHtml: Qt applies a default style sheet only to HTML that is set afterwards.
    Viewer->document()->setDefaultStyleSheet(QStringLiteral(
        "body { font-family: Calibri; font-size: 14px; background-color: rgb(211, 238, 211); line-height: "
        "120%; } "
        "h1 { font-size: 24px; font-weight: bold; } h2 { font-size: 20px; font-weight: bold; }"));
    // The same colour as the page body in the style sheet, so the area not covered by text does
    // not stand out.
    QPalette p = Viewer->palette();
    p.setColor(QPalette::Base, QColor(211, 238, 211));
    Viewer->setPalette(p);
    row->addWidget(Viewer, 1);
}

// Reports the size given at construction and not that of the content, so a long description does
// not ask the layout for more room.
QSize TvqPhotoDescriptionPanel::sizeHint() const
{
    return FStartSize;
}

// A text with a '%' waits for an ID, which Execute fills in. One without a '%' needs no record and
// runs at once with ID 0.
void TvqPhotoDescriptionPanel::SetSQLStr(const QString &aSQLStr)
{
    FSQLStr = aSQLStr;
    if (!aSQLStr.contains(u'%'))
        Execute(0);
}

// Loads text and picture of one record with two statements on the same query object, which is why
// it is closed between them. A database object has to exist when this is called.
void TvqPhotoDescriptionPanel::Execute(int aID)
{
    // The ID is remembered before anything runs, so repeated focus changes on one record cost no
    // query. To load the same ID again, Clear or another ID has to come in between.
    if (aID == FID)
        return;
    FID = aID;
    if (FSQLStr.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("No SQL Script provided, cannot execute"));
        return;
    }
    TvqQuery *q = DBObject()->ExecQ();
    // Counts one per call that gets this far, although the picture below takes a second statement.
    ++Executions;
    q->RefreshData(FSQLStr, {aID});
    QString memo;
    // Without a row, or without the memo field in the result, the text stays empty and the page is
    // blank instead of keeping the previous record's text.
    if (q->DataPresent())
        if (TField *f = q->FindField(MemoFieldName))
            memo = f->AsString();
    q->CloseUnprepare();
    Viewer->setHtml(QStringLiteral("<html><body>") + memo + QStringLiteral("</body></html>"));
    QImage picture;
    // A column name cannot be bound as a parameter, so it is quoted into the text, while the ID is
    // bound. The lowest Images ID wins when several pictures are linked to the record.
    q->SetSQL(QStringLiteral("SELECT %1 FROM \"Images\" WHERE \"LinkID\" = :ID ORDER BY \"ID\" LIMIT 1")
                  .arg(TEngineConnection::QuoteIdentifier(ImageFieldName)));
    if (TParam *p = q->Params().FindParam(QStringLiteral("ID")))
        p->SetAsInteger(aID);
    // The picture is an extra: a failure here is logged, the label ends up empty, and the text set
    // above stays on screen. The query is closed below in either case.
    try {
        q->Open();
        if (q->DataPresent())
            picture.loadFromData(q->Fields()[0]->AsBytes());
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("No picture for the description: ") + QString::fromUtf8(e.what()));
    }
    q->CloseUnprepare();
    // A null image sets an empty pixmap, which removes the picture of the record shown before.
    // Otherwise it is fitted into 150 by the panel's present height with its proportions kept: in
    // a panel 250 high, 600 x 300 becomes 150 x 75. A later change of height does not scale it
    // again.
    DBImage->setPixmap(picture.isNull() ? QPixmap()
                                        : QPixmap::fromImage(picture.scaled(
                                              150, height(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TvqPhotoDescriptionPanel::Clear()
{
    // With -1 here the next Execute of the record that was just shown loads it again instead of
    // returning early.
    FID = -1;
    DBImage->clear();
    Viewer->clear();
}

void TvqPhotoDescriptionPanel::ShowHide()
{
    setVisible(!isVisible());
}

// ---------------------------------------------------------------------------------------------
// Resources tree

QList<int> StaffReportTypeIDs()
{
    // The setting replaces the default list as a whole. If it is present but empty the result is
    // an empty list, and ResourcesTreeSQL then leaves the staff branch out.
    const QString text = QSettings()
                             .value(QStringLiteral("ResourcesTree/StaffReportTypeIDs"),
                                    QStringLiteral("207, 208, 325, 502, 14, 395, 4684477"))
                             .toString();
    QList<int> ids;
    // Parts that are not whole numbers are dropped without a message: "207, x, 14" gives 207 and
    // 14.
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// Joins selects of the same eight columns with UNION ALL; the first one names the columns, so each
// other one has to keep their order. Prefixes keep the keys of the layers apart: resource 12, a
// Grid at location Sales linked to table Orders, hangs on Sales, xxOrdersSales,
// xxxOrdersSalesGrid, xxxx12. Without a table the path is Sales, xSalesGrid, xxxx12.
QString ResourcesTreeSQL(int aSecurityLevel, bool aStaffBranch, const QList<int> &aStaffTypeIDs)
{
    const QString level = QString::number(aSecurityLevel);
    const QString from =
        QStringLiteral(" FROM Resources R LEFT JOIN Types L ON L.ID = R.LocationID LEFT JOIN Types C ON "
                       "C.ID = R.ComponentID WHERE R.SecurityLevel <= ") +
        level + u' ';
    // A resource whose location or component is not found still gets a usable key and hangs under
    // '-unknown-'. Parent and child rows must use the same expression, or the child would not find
    // its parent.
    const QString loc = QStringLiteral("COALESCE(L.Name, '-unknown-')");
    const QString comp = QStringLiteral("COALESCE(C.Name, '-unknown-')");
    const QString images = QString::fromLatin1(ComponentImages);
    // At most 30 characters of the description follow the name, and the dots come even after a
    // short one: name Stock with description By week gives "Stock: By week...".
    const QString title = QStringLiteral("CONCAT(R.Name, IF(COALESCE(R.Description, '') <> '', CONCAT(': ', "
                                         "LEFT(R.Description, 30), '...'), ''))");
    // These two conditions split the resources into two sets without overlap; a NULL and an empty
    // LinkTable both mean no table.
    const QString linked = QStringLiteral(" AND COALESCE(R.LinkTable, '') <> '' ");
    const QString unlinked = QStringLiteral(" AND COALESCE(R.LinkTable, '') = '' ");
    // Group rows carry ReadOnly 1 and ID -1, so a double-click does not open them and NodeID
    // reports 0 for them. Resource rows carry ReadOnly 0, their own ID and the table 'Resources',
    // which is what the tree opens.
    QStringList parts;
    // Locations
    parts << QStringLiteral("SELECT DISTINCT 0 AS NodeLevel, '' AS ParentID, ") + loc +
                 QStringLiteral(" AS PositionID, ") + loc +
                 QStringLiteral(" AS Title, 1 AS ReadOnly, -1 AS ID, '' AS LinkTable, -1 AS StateID") + from;
    // Tables within a location
    parts << QStringLiteral("SELECT DISTINCT 1, ") + loc + QStringLiteral(", CONCAT('xx', R.LinkTable, ") +
                 loc +
                 QStringLiteral(
                     "), R.LinkTable, 1, -1, '', COALESCE((SELECT B.Icon FROM BusinessObjects B WHERE "
                     "B.Name = R.LinkTable LIMIT 1), -1)") +
                 from + linked;
    // Components within a table
    parts << QStringLiteral("SELECT DISTINCT 2, CONCAT('xx', R.LinkTable, ") + loc +
                 QStringLiteral("), CONCAT('xxx', R.LinkTable, ") + loc + QStringLiteral(", ") + comp +
                 QStringLiteral("), ") + comp + QStringLiteral(", 1, -1, '', ") + images + from + linked;
    // Resources with a table
    parts << QStringLiteral("SELECT 3, CONCAT('xxx', R.LinkTable, ") + loc + QStringLiteral(", ") + comp +
                 QStringLiteral("), CONCAT('xxxx', R.ID), ") + title +
                 QStringLiteral(", 0, R.ID, 'Resources', -1") + from + linked;
    // Components within a location
    parts << QStringLiteral("SELECT DISTINCT 1, ") + loc + QStringLiteral(", CONCAT('x', ") + loc +
                 QStringLiteral(", ") + comp + QStringLiteral("), ") + comp +
                 QStringLiteral(", 1, -1, '', ") + images + from + unlinked;
    // Resources without a table
    parts << QStringLiteral("SELECT 2, CONCAT('x', ") + loc + QStringLiteral(", ") + comp +
                 QStringLiteral("), CONCAT('xxxx', R.ID), ") + title +
                 QStringLiteral(", 0, R.ID, 'Resources', -1") + from + unlinked;
    // The list must not be empty here, because "IN ()" is not valid SQL.
    if (aStaffBranch && !aStaffTypeIDs.isEmpty()) {
        QStringList ids;
        for (int id : aStaffTypeIDs)
            ids << QString::number(id);
        const QString types = ids.join(QStringLiteral(", "));
        parts << QStringLiteral("SELECT 0, '', '1StaffReports', 'Staff Reports', 1, -1, '', -1");
        parts << QStringLiteral(
                     "SELECT 1, '1StaffReports', CONCAT('Staff', P.ID), P.FullName, 1, -1, '', -1 FROM "
                     "People P WHERE P.Current = 1 AND P.PersonTypeID IN (") +
                     types + u')';
        // A resource appears under each listed person who edited it in the last 90 days; DISTINCT
        // folds several edits into one row. The key repeats that of the resource's main row, but
        // no row names such a key as its parent, so nothing ends up in the wrong branch.
        parts
            << QStringLiteral(
                   "SELECT DISTINCT 2, CONCAT('Staff', P.ID), CONCAT('xxxx', R.ID), R.Name, 0, R.ID, "
                   "'Resources', -1 "
                   "FROM People P JOIN EditHistory E ON E.AuthorID = P.ID AND E.LinkTable = 'Resources' AND "
                   "E.DateCreated > CURRENT_DATE - INTERVAL 90 DAY JOIN Resources R ON R.ID = E.LinkID AND "
                   "COALESCE(R.Name, '') <> '' WHERE P.Current = 1 AND P.PersonTypeID IN (") +
                   types + QStringLiteral(") AND R.SecurityLevel <= ") + level;
    }
    // Parents before children whatever their names: the level first.
    return QStringLiteral("SELECT ParentID, PositionID, Title, ReadOnly, ID, LinkTable, StateID FROM (") +
           parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") T ORDER BY NodeLevel, ParentID, PositionID, Title");
}

TvqResourcesTreeForm::TvqResourcesTreeForm(QWidget *aOwner)
    : TvqTreeForm(aOwner, QStringLiteral("PrintTreeForm"))
{
    setWindowTitle(QStringLiteral("Report, Chart, Grid and Data-Cube Design, Editing & Generation"));
    setWindowFlag(Qt::Window);
    resize(700, 760);
}

void TvqResourcesTreeForm::CreateGUI()
{
    TvqTreeForm::CreateGUI();
    // This window does without the Cancel button of the plain tree window. The pointer is set to
    // null because deleteLater destroys the button.
    if (tbCancel) {
        tbCancel->deleteLater();
        tbCancel = nullptr;
    }
    pmOutput = new TvqPopupMenu(this);
    if (ImageResources())
        pmOutput->SetImages(ImageResources()->FrameworkImageList);
    pmOutput->AddItem(
        QStringLiteral("Printer &Setting"),
        [](QObject *) {
            // The printer choice comes from a hook; while none is set the item does nothing.
            if (ReportsHooks().SelectPrinter)
                ReportsHooks().SelectPrinter();
        },
        QStringLiteral("Choose which printer to use, paper sizes etc."), 123);
    // The pointers of this item and the two Show items are kept because OutputPopup enables,
    // disables or renames them at each opening.
    miEditRecord = pmOutput->AddItem(
        QStringLiteral("&Edit Record"), [this](QObject *) { Tree->ExecuteNode(Tree); },
        QStringLiteral("View Details of this record, for editing"), 147, false);
    pmOutput->AddSpacer();
    miShowReport = pmOutput->AddItem(
        QStringLiteral("&Show Report / Dashboard"), [this](QObject *) { ShowReport(false); },
        QStringLiteral("Run the program to create the current report & view it on screen"), -1, false);
    miShowGrid = pmOutput->AddItem(
        QStringLiteral("Show &Data in grid"), [this](QObject *) { ShowReport(true); },
        QStringLiteral("show standard data grid with data from the resource"), -1, false);
    connect(pmOutput, &QMenu::aboutToShow, this, [this] { OutputPopup(); });
    tbOutput = Tree->ToolBar->AddDropButton(QStringLiteral("&Activate"), 26, pmOutput);
    // One menu serves the Activate button and the right click. It takes the place of the tree's
    // own menu, so the font, colour and toolbar items of that one are not reached by right click
    // in this window.
    Tree->PopupMenu = pmOutput;

    // Has to be set before the tree's settings are loaded or saved, as the tree uses this name as
    // their section.
    Tree->IniName = QStringLiteral("ReportTreeview");
    Tree->AddFiltering();
    Tree->setToolTip(QStringLiteral("Double-Click on any report to run and show"));
    Tree->SetTitle(QStringLiteral("Resources Tree-view"));
    // The tree was made without a list and took the toolbar's; the StateID numbers in the SQL are
    // indexes into this one.
    Tree->Model()->Images = ImageResources() ? ImageResources()->FrameworkImageList : nullptr;
    Tree->ToolBar->MoveToStart(QStringLiteral("&Close"));
    const bool staff = QCoreApplication::applicationName().toUpper() == QLatin1String("KTSYS10");
    // The security level is written into the text at this point. AddSQLStr keeps the first text of
    // a name, so a level that changes later does not reach a window already made.
    Tree->AddSQLStr(
        QStringLiteral("Resources Treeview"),
        ResourcesTreeSQL(DBConnected ? DBObject()->FSecurityLevel : 0, staff, StaffReportTypeIDs()));
    // While a filter is set, levels 0 and 1 stay visible: the locations and the tables or
    // components directly below them.
    Tree->MinimumFilterNodeLevel = 1;
    // A refresh also reads the resources again, so one added since the start can be run.
    if (Tree->ToolBar && Tree->ToolBar->tbRefreshTree)
        connect(Tree->ToolBar->tbRefreshTree, &QToolButton::clicked, this, [] {
            // The tree connected its own handler to this button earlier, so its nodes are rebuilt
            // before the resources are read.
            if (DBConnected)
                ResourcesQ()->Reopen();
        });
    // The selection model came with the tree's setModel call; giving the tree another model would
    // leave this connection on the old one.
    connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { FocusedNodeChanged(); });
    if (DatabaseConnected())
        Tree->Refresh();

    PhotoDescriptionPanel = new TvqPhotoDescriptionPanel(this, 250, Qt::BottomEdge, QStringLiteral("Memo"),
                                                         QStringLiteral("ThumbImage"));
    // The tree above, the panel below, the user moves the line between them.
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("PrintTreeDescriptionSplitter"));
    Splitter->setChildrenCollapsible(false);
    QWidget *treeHolder = Tree->parentWidget();
    // replaceWidget hands back the layout item of the old widget, and the caller has to delete it.
    // The widget itself lives on and goes into the splitter next.
    delete layout()->replaceWidget(treeHolder, Splitter);
    Splitter->addWidget(treeHolder);
    Splitter->addWidget(PhotoDescriptionPanel);
    // Extra height goes to the tree; the panel keeps the height the user gave it.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    SetPanelHeight(250);
    // The page is HTML: every text of the rows is escaped in the statement itself.
    const auto text = [](const char *aColumn) {
        // The ampersand has to be replaced first, in the innermost call, or the entities made for
        // the brackets would be escaped again. "a<b&c" becomes "a&lt;b&amp;c", and NULL becomes an
        // empty text.
        return QStringLiteral("REPLACE(REPLACE(REPLACE(COALESCE(%1, ''), '&', '&amp;'), '<', '&lt;'), '>', "
                              "'&gt;')")
            .arg(QLatin1String(aColumn));
    };
    // The '%d' at the end makes SetSQLStr wait for a focused record; keep it the only percent sign
    // in the text. A rule takes the place of the heading when location or component is missing.
    PhotoDescriptionPanel->SetSQLStr(
        QStringLiteral("SELECT CONCAT(IF(L.Name IS NULL OR C.Name IS NULL, '<hr>', CONCAT('<h2>', ") +
        text("R.Name") + QStringLiteral(", ' (', ") + text("L.Name") + QStringLiteral(", ', ', ") +
        text("C.Name") +
        QStringLiteral(
            ", ')</h2>')), '<p>', IF(COALESCE(R.LinkTable, '') <> '', CONCAT('<b>Linked to Entity: ', ") +
        text("R.LinkTable") + QStringLiteral(", '</b> '), ''), ") + text("R.Description") +
        QStringLiteral(", '</p>', IF(COALESCE(P.FullName, '') = 'zzz/', '', CONCAT('<p> Written by: ', ") +
        text("P.FullName") +
        QStringLiteral(
            ", '</p>')), IF(COALESCE(R.SQLStr, '') <> '', '<p>This record has SQL', '<p>No SQL for "
            "this record '), IF(COALESCE(R.ObjectProperties, '') <> '', '.', ', resource has not "
            "yet been designed.'), '</p>') AS Memo FROM Resources R LEFT JOIN Types L ON L.ID = "
            "R.LocationID LEFT JOIN Types C ON C.ID = R.ComponentID LEFT JOIN People P ON P.ID = "
            "R.AuthorID WHERE R.ID = %d "));
}

// Group rows hold -1, which becomes 0 here, so callers need only test for an ID above 0.
int TvqResourcesTreeForm::NodeID() const
{
    return Tree ? std::max(0, Tree->NodeBOID()) : 0;
}

// Gives the panel its height and the tree the rest: 250 of 760 leaves 510. The form's height is
// used when it is the larger one, as the splitter may not have been laid out yet.
void TvqResourcesTreeForm::SetPanelHeight(int aHeight)
{
    if (!Splitter)
        return;
    const int panel = std::max(10, aHeight);
    const int total = std::max(Splitter->height(), height());
    Splitter->setSizes({std::max(30, total - panel), panel});
}

// Finds the edit form only if it already exists and is showing; null tells the callers to go by
// the tree alone.
TvqBusinessObject *TvqResourcesTreeForm::VisibleResourcesEditForm()
{
    TvqBusinessObject *bo = DatabaseConnected()
                                ? BusinessObjectList()->BusinessObjectByName(QStringLiteral("Resources"))
                                : nullptr;
    return bo && bo->HolderFormIfCreated() && bo->Visible() ? bo : nullptr;
}

void TvqResourcesTreeForm::FocusedNodeChanged()
{
    const int id = NodeID();
    TvqResource *res = id > 0 ? ResourceByID(id) : nullptr;
    // A group row, or an ID without a resource, leaves nothing to run, so the panel is emptied and
    // the button disabled.
    if (!res || res->ID <= 0) {
        PhotoDescriptionPanel->Clear();
        tbOutput->setEnabled(false);
        return;
    }
    tbOutput->setText(QStringLiteral("&Activate"));
    tbOutput->setEnabled(true);
    // An open "Resources" edit form follows the tree, floating beside it.
    if (TvqBusinessObject *bo = VisibleResourcesEditForm()) {
        bo->SetID(id);
        bo->SetParent(nullptr);
        // Setting the record may move the focus to the edit form; it goes back to the tree so the
        // arrow keys keep walking the nodes.
        Tree->setFocus();
    }
    PhotoDescriptionPanel->Execute(id);
}

void TvqResourcesTreeForm::OutputPopup()
{
    const int id = NodeID();
    // The level has to be above 50, so 50 itself is not enough, and record 1 is left out as well.
    miEditRecord->setEnabled(DBConnected && DBObject()->FSecurityLevel > 50 && id > 1);
    TvqResource *res = id > 0 ? ResourceByID(id) : nullptr;
    if (!res || res->ResName.isEmpty()) {
        miShowReport->setEnabled(false);
        miShowReport->setText(QStringLiteral("Show Item"));
        miShowGrid->setEnabled(false);
        return;
    }
    // The case counts: a statement written with a small "select" does not enable the Show items.
    const bool runnable = res->SQLStr.contains(QLatin1String("SELECT"));
    if (TvqImageList *images = ImageResources() ? ImageResources()->FrameworkImageList : nullptr)
        miShowReport->setIcon(images->Icon(res->ImageIndex()));
    miShowReport->setText(Format(QStringLiteral("Show %s"), {res->Component}));
    // A kanban board's text is only its optional summary: the board shows without one.
    miShowReport->setEnabled(runnable || res->Component == QLatin1String("Kanban Board"));
    miShowGrid->setEnabled(runnable);
}

int TvqResourcesTreeForm::ResourceToRun()
{
    // The record being edited wins over the tree's node.
    if (TvqBusinessObject *bo = VisibleResourcesEditForm())
        return bo->ID();
    return NodeID();
}

void TvqResourcesTreeForm::ShowReport(bool aGrid)
{
    if (TvqResource *res = ResourceByID(ResourceToRun()); res && res->ID > 0) {
        if (aGrid)
            res->ShowGrid();
        else
            res->Execute();
    }
}

void TvqResourcesTreeForm::LoadSettings()
{
    TvqTreeForm::LoadSettings();
    // Read after the base has loaded its settings; SetPanelHeight raises a stored height below 10
    // to 10.
    SetPanelHeight(
        FIni->ReadInteger(QStringLiteral("PrintTreeDescriptionPanel"), QStringLiteral("PanelHeight"), 250));
}

void TvqResourcesTreeForm::DoCloseQuery(bool &aCanClose)
{
    TvqTreeForm::DoCloseQuery(aCanClose);
    if (TvqBusinessObject *bo = VisibleResourcesEditForm())
        bo->HolderFormIfCreated()->close();
}

void TvqResourcesTreeForm::SaveSettings()
{
    // The height goes into FIni before the base call, the reverse of the order in LoadSettings.
    // The panel is missing if the window's controls were never made.
    if (PhotoDescriptionPanel)
        FIni->WriteInteger(QStringLiteral("PrintTreeDescriptionPanel"), QStringLiteral("PanelHeight"),
                           PhotoDescriptionPanel->height());
    TvqTreeForm::SaveSettings();
}
