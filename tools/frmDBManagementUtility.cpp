/*
 * Builds a database browser window: a tree of databases and object kinds, a list of the objects
 * under the chosen node, and tabbed pages for details, data grids and SQL editors. The constructor
 * lays out the fixed nodes; the first show runs FillTree, which reads the catalogs into
 * DBObjectDetails and adds a branch for each other database. Choosing a node filters
 * DBObjectDetails by kind and database into the list, points the SQL editor at that database and
 * shows one details layout. Fixed nodes are found by position, pages by caption, and menu items by
 * either, so those orders and texts are shared between methods.
 */
#include "tools/frmDBManagementUtility.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "forms/uApplicationForm.h"
#include "forms/uGrids.h"
#include "forms/uIniSettingsForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "tools/uCreateBusinessObjectForm.h"
#include "tools/uDBDetailsLayouts.h"
#include "tools/uDisconnSyntaxEditForm.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Returns a reference so that the constructor can assign to it. The QPointer turns null by itself
// when the window is destroyed, so no destructor has to clear it.
QPointer<TfrmDBManagementUtility> &Latest()
{
    static QPointer<TfrmDBManagementUtility> latest;
    return latest;
}

// Item data role of the node's TDBSchemaElement, stored as a QObject pointer and read back by
// ElementOf.
constexpr int ElementRole = Qt::UserRole + 1;
// Item data role of the node's state number, an int read back by StateIndexOf.
constexpr int StateRole = Qt::UserRole + 2;

TvqGlobalDialogs *Dialogs()
{
    return GlobalDialogs();
}

// Without a dialogs object the answer is false, so a caller that asks before acting does not act.
bool Ask(const QString &aQuestion)
{
    TvqGlobalDialogs *d = Dialogs();
    return d && d->SimpleCheck(aQuestion);
}

void Tell(const QString &aText)
{
    if (TvqGlobalDialogs *d = Dialogs())
        d->ShowMessage(aText);
}

// Database, table and view names go through this before they are put into SQL text, so a name with
// spaces or quotes stays one identifier.
QString Name(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// The literal in the second column is the key LoadElements looks up to choose the node kind:
// 'Tables' gives trtTable and 'Views' gives trtView. The sorting carries through to the list,
// which keeps the order of the rows.
const QString TablesAndViewsSQL = QStringLiteral(
    " SELECT \"Name\", 'Tables' AS \"SchemaElement\" FROM Information.Tables  UNION ALL SELECT "
    "\"Name\", 'Views' AS \"SchemaElement\" FROM Information.Views  ORDER BY \"SchemaElement\", "
    "\"Name\" ");

const QColor UtilityColour(0xC0, 0xDC, 0xC0); // $C0DCC0

// A caption with every placeholder of the item put back (the list popup recaptions its items).
const char *const ListOpenCaption = "Open \"%s\" Table / View ";
const char *const ListDropCaption = "Drop \"%s\" Table / View";
const char *const ListRepairCaption = "Repair \"%s\" Table";
const char *const ListOptimizeCaption = "Optimize \"%s\" Table";
const char *const ListReverseCaption = "Reverse Engineer BusinessObject SQL for: \"%s\"";
const char *const ListInsertCaption = "Generate INSERT SQL to re-create: \"%s\"";
const char *const ListBOCaption = "Open BusinessObjects edit-form for \"%s\"";

// The error of an action goes to the application's handler (a lost session reconnects).
void Report(QObject *aSender, const std::exception &e)
{
    // With no database object there is no handler to pass the error to, so its message is shown
    // directly.
    if (TvqDBObject *db = DBObject())
        db->AppExceptionCatchDisconnected(aSender, e);
    else
        Tell(ExceptionMessage(e));
}

// A table page edits its rows: Insert, Delete, Edit and Post beside the movement buttons, and its
// cells take typed values.
void AddEditButtons(TvqDataGrid &aGrid)
{
    // A grid without a horizontal navigator layout or without a model is left untouched: the check
    // comes before anything is made editable.
    auto *layout = aGrid.Navigator() ? qobject_cast<QHBoxLayout *>(aGrid.Navigator()->layout()) : nullptr;
    if (!layout || !aGrid.Model())
        return;
    aGrid.Model()->Editable = true;
    aGrid.GridView()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed);
    // Counts the tool buttons at the start of the layout and stops at the first item that is
    // something else, a spacer included, as its widget is null. With four movement buttons the
    // count is 4, so Insert goes to 4, Delete to 5, Edit to 6 and Post to 7.
    int at = 0;
    while (at < layout->count() && qobject_cast<QToolButton *>(layout->itemAt(at)->widget()))
        ++at;
    QPointer<TvqDataGrid> grid(&aGrid);
    // Captures by reference because it is called only inside this function. The click handler it
    // connects outlives the function, so that one holds copies of the grid pointer and the action.
    const auto add = [&](QStyle::StandardPixmap aIcon, const QString &aCaption,
                         const std::function<void(TDataSet &)> &aDo) {
        auto *b = new QToolButton(aGrid.Navigator());
        b->setObjectName(QStringLiteral("Navigator") + aCaption);
        b->setIcon(aGrid.style()->standardIcon(aIcon));
        b->setToolTip(aCaption);
        b->setAutoRaise(true);
        QObject::connect(b, &QToolButton::clicked, &aGrid, [grid, aDo] {
            // The query is looked up at each click, not when the button is made, so a grid whose
            // query was replaced or closed is handled.
            TvqQuery *q = grid ? grid->Q() : nullptr;
            if (!q || !q->Active())
                return;
            try {
                aDo(*q);
            } catch (const std::exception &e) {
                // A failed action, such as a refused Post, can leave the record half edited.
                // Cancel returns the query to browsing before the error is reported, at the cost
                // of the values typed into that record.
                if (q->State() == dsEdit || q->State() == dsInsert)
                    q->Cancel();
                Report(grid, e);
            }
        });
        layout->insertWidget(at++, b);
    };
    add(QStyle::SP_FileIcon, QStringLiteral("Insert"), [](TDataSet &q) { q.Append(); });
    add(QStyle::SP_TrashIcon, QStringLiteral("Delete"), [](TDataSet &q) {
        // The emptiness test comes first, so an empty table does not raise the question.
        if (!q.IsEmpty() && Ask(QStringLiteral("Delete this record?")))
            q.Delete();
    });
    add(QStyle::SP_FileDialogDetailedView, QStringLiteral("Edit"), [](TDataSet &q) {
        // Edit starts only from browsing; during an insert or a running edit the button does
        // nothing.
        if (q.State() == dsBrowse && !q.IsEmpty())
            q.Edit();
    });
    add(QStyle::SP_DialogSaveButton, QStringLiteral("Post"), [](TDataSet &q) {
        if (q.State() == dsEdit || q.State() == dsInsert)
            q.Post();
    });
}

} // namespace

// BusinessObjectCatalogSQL uses these names to tell framework tables from the rest, so a table
// added here moves to the "Framework Tables" node at the next fill.
const QStringList &FrameworkTableNames()
{
    static const QStringList names{"Addresses",   "BusinessObjects", "Comments",  "Countries",
                                   "EditHistory", "EmailAddresses",  "FileNotes", "HelpItems",
                                   "Images",      "Links",           "Phones",    "Regions",
                                   "Resources",   "Searches",        "Status",    "Types"};
    return names;
}

// FillTree lists these under "Configuration-Tables" straight from this list, without querying a
// catalog, so a name missing here is not shown.
const QStringList &ConfigurationTableNames()
{
    static const QStringList names{"Collations",
                                   "Databases",
                                   "DataTypes",
                                   "FileIOStatistics",
                                   "Jobs",
                                   "LogEvents",
                                   "LoggedStatements",
                                   "Modules",
                                   "ServerSessions",
                                   "ServerSessionLocks",
                                   "ServerSessionStatistics",
                                   "SessionStatistics",
                                   "Stores"};
    return names;
}

TDBSchemaElement::TDBSchemaElement(QObject *aOwner, const QString &aName, const QString &aDatabaseName,
                                   TDBUtilTreeNodeType aType)
    : QObject(aOwner), Name(aName), DatabaseName(aDatabaseName), TreeNodeType(aType)
{
}

// Null before the first window is made and after the latest one is destroyed; with several windows
// it is the one constructed last.
TfrmDBManagementUtility *LatestDBManagementUtility()
{
    return Latest();
}

// ---------------------------------------------------------------------------------------------
// Building the window

TfrmDBManagementUtility::TfrmDBManagementUtility(QWidget *aOwner) : QWidget(aOwner)
{
    setObjectName(QStringLiteral("frmDBManagementUtility"));
    Latest() = this;
    // Painting is held back while the widgets are built, and must be switched on again at the end
    // of the constructor or the window stays blank.
    setUpdatesEnabled(false);
    DBUtilDependenciesSwitch() = true;
    TvqDBObject *db = DBObject();
    // Without a database object the names stay empty; FillTree puts the real ones into the fixed
    // elements once there is a connection.
    const QString appDatabase = db ? db->DatabaseName() : QString();
    FDatabaseName = appDatabase;
    FSessionName = db ? db->SessionName() : QString();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);
    pnlTree = new QWidget(splitter);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    auto *treeLayout = new QVBoxLayout(pnlTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    Toolbar = new TvqToolbar(pnlTree);
    treeLayout->addWidget(Toolbar);
    auto *treeSplitter = new QSplitter(Qt::Vertical, pnlTree);
    treeLayout->addWidget(treeSplitter, 1);
    DBTree = new QTreeWidget(treeSplitter);
    DBTree->setObjectName(QStringLiteral("DBTree"));
    DBTree->setHeaderHidden(true);
    DBTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBTree->setStyleSheet(QStringLiteral("QTreeWidget { background-color: #FFFBF0; }"));
    // The tree takes no clicks until FillTree has a connection and has found the framework tables.
    DBTree->setEnabled(false);
    lbDBItems = new QListWidget(treeSplitter);
    lbDBItems->setObjectName(QStringLiteral("lbDBItems"));
    pnlTree->setMinimumWidth(250);
    PageControl = new TvqPageControl(splitter);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 900});

    // The 13 fixed nodes and their elements.
    const struct
    {
        const char *Caption;
        // Position of the parent within this table, -1 for the root. A parent must stand before
        // its children, because the loop looks it up among the nodes already made: "Tables" with
        // parent 7 hangs under "SystemDB".
        int Parent;
        TDBUtilTreeNodeType Kind;
        const char *Database; // none: the application database
    } fixed[] = {
        {"Brevan Database Treeview", -1, trtRoot, nullptr},
        {"Data", 0, trtDatabase, nullptr},
        {"Business Objects", 1, trtBusObj, nullptr},
        {"Framework Tables", 1, trtFrameworkTable, nullptr},
        {"Other Tables", 1, trtOtherTable, nullptr},
        {"Functions/Procedures", 1, trtFuncProc, nullptr},
        {"Views", 1, trtView, nullptr},
        {"SystemDB", 0, trtDatabase, "SystemDB"},
        {"Tables", 7, trtTable, "SystemDB"},
        {"Functions/Procedures", 7, trtFuncProc, "SystemDB"},
        {"Views", 7, trtView, "SystemDB"},
        {"Configuration-Tables", 7, trtTable, "Configuration"},
        {"Other Databases", 0, trtDatabase, nullptr},
    };
    // Nodes and elements are appended in step, so one position serves both lists. FillTree relies
    // on 1 being "Data", 7 "SystemDB" and 12 "Other Databases"; a row inserted above these shifts
    // them, and the 13 tested below as well.
    for (const auto &f : fixed) {
        QTreeWidgetItem *node =
            f.Parent < 0 ? new QTreeWidgetItem(DBTree) : new QTreeWidgetItem(FFixedNodes.at(f.Parent));
        node->setText(0, QString::fromLatin1(f.Caption));
        FFixedNodes.append(node);
        TDBSchemaElement *element = nullptr;
        // The last node gets no element of its own but shares that of "Data", so selecting "Other
        // Databases" shows the application database's details.
        if (FFixedNodes.size() == 13)
            element = FFixedElements.at(1);
        else
            element = new TDBSchemaElement(
                this, QString(), f.Database ? QString::fromLatin1(f.Database) : appDatabase, f.Kind);
        FFixedElements.append(element);
        // Stored as a plain QObject pointer, the type ElementOf asks the variant for before
        // casting it back.
        node->setData(0, ElementRole, QVariant::fromValue(static_cast<QObject *>(element)));
        node->setData(0, StateRole, FFixedNodes.size() == 13 ? 1 : int(f.Kind));
    }
    FirstSchemaElement = FFixedElements.first();
    DBTree->expandAll();

    // Must be the first page added: the rest of the code reaches it as Pages().value(0), and
    // CloseTabClick refuses to close that one.
    TvqTabSheet *info = PageControl->NewTab(QStringLiteral("System Information"), 319, false);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    TableDetailsLayout = new TTableDetailsLayout(info);
    FunctionsLayout = new TFunctionsLayout(info);
    DatabaseLayout = new TDatabaseLayout(info);
    // All three layouts share the page and start hidden; ShowDetails shows one of them at a time.
    for (QWidget *w : std::initializer_list<QWidget *>{TableDetailsLayout, FunctionsLayout, DatabaseLayout}) {
        infoLayout->addWidget(w);
        w->hide();
    }

    LocalQ = new TvqQuery(this);
    SQLEdit = new TvqSyntaxEdit(this, stSQL);
    SQLEdit->setObjectName(QStringLiteral("SQLEdit"));
    SQLEdit->ShowGridInParent = true;
    SQLEdit->AddExecuteAndSave();
    // The text is written with carriage returns, which are turned into line feeds so that the
    // tooltip breaks into lines.
    SQLEdit->setToolTip(
        QStringLiteral("Database SQL Code Editor window.\rRight click on this window for actions "
                       "including \"Execute\" / \"Show Data\" etc.")
            .replace(u'\r', u'\n'));
    // An editor that has a splitter is put on the page by way of the splitter, so that what shares
    // the splitter comes along.
    QWidget *editorHolder = SQLEdit->Splitter() ? static_cast<QWidget *>(SQLEdit->Splitter()) : SQLEdit;
    TvqTabSheet *editorPage =
        PageControl->AddTab(QStringLiteral("SQL Editor"), editorHolder, 318, QColor(), false);
    // The editor page stays hidden, and the editor read-only, until FillTree finds a connection.
    PageControl->SetTabVisibleOf(editorPage, false);
    SQLEdit->setEnabled(false);
    SQLEdit->setReadOnly(true);
    PageControl->SetActivePage(info);

    BuildMenus();
    // The "[ + ]" tab works as a button: picking it while connected makes a new editor page, which
    // NewSQLEditPage activates itself, and the handler answers false for the "[ + ]" page. That
    // inner activation passes through with true, since the new page has another caption.
    PageControl->OnChanging = [this](TvqTabSheet *, TvqTabSheet *aNew) {
        if (aNew && aNew->Caption() == QLatin1String("[ + ]") && DBConnected) {
            NewSQLEditPage();
            return false;
        }
        return true;
    };
    PageControl->TabBar()->installEventFilter(this);
    connect(DBTree, &QTreeWidget::currentItemChanged, this, [this] { DBTreeChange(); });
    // A click also brings the details page to the front, even when the row is unchanged and
    // lbDBItemsClick has nothing to redraw.
    connect(lbDBItems, &QListWidget::itemClicked, this, [this] {
        lbDBItemsClick();
        PageControl->SetActivePage(PageControl->Pages().value(0));
    });
    // Serves keyboard movement. The focus test leaves out row changes made by code while the focus
    // is elsewhere, such as the setCurrentRow in SetSelectedDBSchemaElement, which calls
    // ShowDetails itself.
    connect(lbDBItems, &QListWidget::currentRowChanged, this, [this](int) {
        if (lbDBItems->hasFocus())
            lbDBItemsClick();
    });
    setUpdatesEnabled(true);
}

TfrmDBManagementUtility::~TfrmDBManagementUtility()
{
    // The session is saved only from a connected window and only when one is set, so an empty
    // value does not overwrite the stored one. FormShow reads it back under the same section and
    // key.
    if (DBConnected && !SelectedSession.isEmpty())
        if (TvqSysIni *ini = SysIni())
            ini->WriteString(QStringLiteral("BrvDBUtil"), QStringLiteral("SelectedSession"), SelectedSession,
                             false);
}

void TfrmDBManagementUtility::BuildMenus()
{
    // Wraps a function without arguments in the callback form AddItem takes, and returns the
    // action so that a caller can change it, as is done for "Exit".
    const auto add = [](TvqPopupMenu *aMenu, const QString &aCaption, int aImage,
                        std::function<void()> aRun) {
        return aMenu->AddItem(
            aCaption, [aRun = std::move(aRun)](QObject *) { aRun(); }, QString(), aImage);
    };
    pMenuTree = new TvqPopupMenu(DBTree);
    add(pMenuTree, QStringLiteral("Refresh Tree"), 48, [this] { RefreshTreeClick(); });
    add(pMenuTree, QStringLiteral("Close open Tables, Views and \"New SQL Edits\""), 223,
        [this] { CloseOpenTablesClick(); });
    // The hook is looked up at each click, so one installed after the menus are built still works;
    // while none is installed the item does nothing.
    const auto toggleLog = [] {
        if (const auto &show = DataSeam().MessageLogWindow.Show)
            show();
    };
    add(pMenuTree, QStringLiteral("Show/Hide System Messages"), 19, toggleLog);
    DBTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { pMenuTree->popup(DBTree->viewport()->mapToGlobal(aPos)); });

    // ListPopup addresses these seven items by position, 0 for Open to 6 for BusinessObjects, so a
    // new or moved item needs the same change there.
    pMenuList = new TvqPopupMenu(lbDBItems);
    add(pMenuList, QString::fromLatin1(ListOpenCaption), 36, [this] { OpenTableClick(); });
    add(pMenuList, QString::fromLatin1(ListDropCaption), 220, [this] { DropClick(); });
    add(pMenuList, QString::fromLatin1(ListRepairCaption), 170, [this] { RepairClick(); });
    add(pMenuList, QString::fromLatin1(ListOptimizeCaption), 218, [this] { OptimizeClick(); });
    add(pMenuList, QString::fromLatin1(ListReverseCaption), 32, [this] { ReverseEngineerClick(); });
    add(pMenuList, QString::fromLatin1(ListInsertCaption), 32, [this] { GenerateInsertSQLClick(); });
    add(pMenuList, QString::fromLatin1(ListBOCaption), 137, [this] { OpenBusinessObjectsClick(); });
    // Runs before the menu appears, so the raw "%s" captions given above are replaced by the
    // selected name before they can be seen.
    connect(pMenuList, &QMenu::aboutToShow, this, [this] { ListPopup(); });
    lbDBItems->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is relative to the viewport, not to the list widget, so it is mapped
    // from there.
    connect(lbDBItems, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { pMenuList->popup(lbDBItems->viewport()->mapToGlobal(aPos)); });

    pMenuTabs = new TvqPopupMenu(this);
    add(pMenuTabs, QStringLiteral("Close tab"), 223, [this] { CloseTabClick(); });

    pmFiles = new TvqPopupMenu(this);
    add(pmFiles, QStringLiteral("Load SQL File From Disk"), 58, [this] { LoadSQLFileClick(); });
    add(pmFiles, QStringLiteral("Show Registry Settings Utility"), 290,
        [this] { ShowRegistrySettingsClick(); });
    add(pmFiles, QStringLiteral("Show/Hide System Messages"), 19, toggleLog);
    add(pmFiles, QStringLiteral("Show Server Settings"), 198, [this] { ShowServerSettingsClick(); });
    // The utility is never the program's main window here, so it has nothing to exit.
    add(pmFiles, QStringLiteral("Exit"), 10, [] {})->setVisible(false);

    pmActions = new TvqPopupMenu(this);
    add(pmActions, QStringLiteral("Refresh Database-treeview"), 48, [this] { RefreshTreeClick(); });
    add(pmActions, QStringLiteral("Show Monitoring Charts"), 219, [this] { ShowMonitoringChartsClick(); });
    add(pmActions, QStringLiteral("Disconnect All"), 177, [this] { DisconnectAllClick(); });
    add(pmActions, QStringLiteral("Backup Database"), 299, [this] { BackupClick(); });
    add(pmActions, QStringLiteral("Restore Database"), 301, [this] { RestoreClick(); });
    add(pmActions, QStringLiteral("Reverse Engineer Database"), 319,
        [this] { ReverseEngineerDatabaseClick(); });
    add(pmActions, QStringLiteral("Create Business Object"), 137, [this] {
        if (Ask(QStringLiteral(
                "Open window to design SQL Script to create a new BusinessObject?\rResulting Script "
                "will be added to the main SQL Editor window")))
            CreateBusinessObjectClick();
    });
    add(pmActions, QStringLiteral("Run Database-Change Script"), 221, [this] { RunChangeScript(true); });
    add(pmActions, QStringLiteral("Create \"AlterSQL\" to reverse engineer changes from one DB into another"),
        352, [this] { CompareDatabasesClick(); });
    add(pmActions, QStringLiteral("Run System Tests"), 195, [this] { RunSystemTestsClick(); });
    // With no connection yet, only the monitoring charts can be opened. SetMenuItemsActive later
    // enables the others by caption, so a caption changed above must be changed there and here
    // too.
    for (QAction *a : pmActions->actions())
        if (a->text() != QLatin1String("Show Monitoring Charts"))
            a->setEnabled(false);

    pmHelp = new TvqPopupMenu(this);
    add(pmHelp, QStringLiteral("Show Main Help Index (on-line)"), -1, [this] { HelpIndexClick(); });
    add(pmHelp, QStringLiteral("Search Help (on-line)"), -1, [this] { HelpSearchClick(); });
    add(pmHelp, QStringLiteral("About"), -1, [this] { AboutClick(); });

    Toolbar->AddDropButton(QStringLiteral("Files"), 58, pmFiles);
    Toolbar->AddDropButton(QStringLiteral("Actions"), 32, pmActions);
    Toolbar->AddDropButton(QStringLiteral("Help"), 46, pmHelp);
}

// Watches the tab bar to offer "Close tab" on a right click. The press records whether the right
// button was used, and the release opens the menu; the events are passed on, so the tabs still
// react as usual.
bool TfrmDBManagementUtility::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == PageControl->TabBar()) {
        if (aEvent->type() == QEvent::MouseButtonPress)
            CanShowTabMenu = static_cast<QMouseEvent *>(aEvent)->button() == Qt::RightButton;
        else if (aEvent->type() == QEvent::MouseButtonRelease && CanShowTabMenu) {
            TvqTabSheet *active = PageControl->ActivePage();
            // A leading space is added so that the patterns beginning with a space also match at
            // the very start: a caption of Table: "Types" is tested as " Table: "Types"". The
            // active page is tested, which is also the page CloseTabClick closes.
            const QString caption = active ? u' ' + active->Caption() : QString();
            if (caption.contains(QLatin1String("New SQL Edit")) ||
                caption.contains(QLatin1String(" Table: \"")) ||
                caption.contains(QLatin1String(" View: \"")) ||
                caption.contains(QLatin1String("Stored Procedure: ")))
                pMenuTabs->popup(static_cast<QMouseEvent *>(aEvent)->globalPosition().toPoint());
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TfrmDBManagementUtility::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Filling the tree waits for the first show, so making the window costs no catalog queries;
    // later shows keep the tree as it is.
    if (!FirstOpenDone)
        FormShow();
}

void TfrmDBManagementUtility::FormShow()
{
    if (FirstOpenDone)
        return;
    // Set before FillTree, which can open a message box: a show event arriving meanwhile finds the
    // flag set and does not start a second fill.
    FirstOpenDone = true;
    FillTree();
    if (DBConnected)
        if (TvqSysIni *ini = SysIni())
            SelectedSession = ini->ReadString(QStringLiteral("BrvDBUtil"), QStringLiteral("SelectedSession"),
                                              QString(), false);
}

// ---------------------------------------------------------------------------------------------
// Properties

void TfrmDBManagementUtility::SetDatabaseName(const QString &aName)
{
    // Closes what was opened on the previous database before the editor gets the new name, so that
    // no result of the old database stays on view beside it.
    FDatabaseName = aName;
    if (LocalQ->Active())
        LocalQ->CloseUnprepare();
    SQLEdit->CloseQueryAndGrid();
    SQLEdit->SetDatabaseName(aName);
}

void TfrmDBManagementUtility::SetSessionName(const QString &aName)
{
    // The title follows the session name, so setting the name replaces a title given earlier.
    FSessionName = aName;
    FSessionTitle = aName;
    if (LocalQ->Active())
        LocalQ->CloseUnprepare();
    SQLEdit->SetSessionName(aName);
}

// Switches the actions that need a connection. Captions are matched against the texts given in
// BuildMenus, and one that is not found is skipped without notice.
void TfrmDBManagementUtility::SetMenuItemsActive(bool aActive)
{
    for (const char *caption :
         {"Disconnect All", "Refresh Database-treeview", "Backup Database", "Restore Database",
          "Reverse Engineer Database", "Create Business Object", "Run Database-Change Script",
          "Create \"AlterSQL\" to reverse engineer changes from one DB into another"})
        if (QAction *a = pmActions->ItemByCaption(QString::fromLatin1(caption)))
            a->setEnabled(aActive);
    // Needs more than two business objects as well as a connection: with 2 in the list it stays
    // off, with 3 it goes on.
    if (QAction *a = pmActions->ItemByCaption(QStringLiteral("Run System Tests")))
        a->setEnabled(aActive && BusinessObjectList()->Count() > 2);
}

// Falls back to the first row when none is current, and gives an empty string only for an empty
// list or an unnamed item. A caller that needs a real selection must test currentItem itself, as
// ListPopup does.
QString TfrmDBManagementUtility::SelectedTableName() const
{
    if (lbDBItems->count() == 0)
        return QString();
    QListWidgetItem *item = lbDBItems->currentItem();
    return (item ? item : lbDBItems->item(0))->text();
}

QTreeWidgetItem *TfrmDBManagementUtility::FixedNode(int aPosition) const
{
    // A position outside the list gives null instead of failing.
    return FFixedNodes.value(aPosition);
}

// Null for no node, or for one whose stored object is not a schema element; callers fall back to
// FirstSchemaElement.
TDBSchemaElement *TfrmDBManagementUtility::ElementOf(QTreeWidgetItem *aNode) const
{
    return aNode ? qobject_cast<TDBSchemaElement *>(aNode->data(0, ElementRole).value<QObject *>()) : nullptr;
}

// Gives -1 when there is no node.
int TfrmDBManagementUtility::StateIndexOf(QTreeWidgetItem *aNode) const
{
    return aNode ? aNode->data(0, StateRole).toInt() : -1;
}

// With no current node the root's element answers, so the result is always taken from an existing
// element.
QString TfrmDBManagementUtility::SelectedNodeDatabase() const
{
    TDBSchemaElement *e = ElementOf(DBTree->currentItem());
    return (e ? e : FirstSchemaElement)->DatabaseName;
}

QString TfrmDBManagementUtility::SelectedNodeCaption() const
{
    return DBTree->currentItem() ? DBTree->currentItem()->text(0) : QString();
}

// ---------------------------------------------------------------------------------------------
// The tree

QString TfrmDBManagementUtility::BusinessObjectCatalogSQL() const
{
    // Sorts the tables into three groups by name: those in the framework list, those also named in
    // BusinessObjects, and the rest; views are added as a fourth. The caller must have checked
    // DBObject, which is used here without a test.
    QStringList quoted;
    for (const QString &t : FrameworkTableNames())
        quoted << QuotedSQLString(t);
    const QString framework = quoted.join(QStringLiteral(", "));
    // Without its BusinessObjects table a database has no business objects.
    const bool haveBOs = DBObject()->TableExists(QStringLiteral("BusinessObjects"));
    // The false condition keeps the text valid without naming a missing table. No row is then a
    // 'BusObj', and NOT (1 = 0) holds for every row, so all tables outside the framework list
    // become 'OtherTables'.
    const QString inBOs = haveBOs ? QStringLiteral("\"Name\" IN (SELECT \"Name\" FROM \"BusinessObjects\")")
                                  : QStringLiteral("1 = 0");
    // Both values go into one arg call, which fills %1 and %2 in a single pass, so a percent sign
    // inside a name is not taken for a placeholder.
    return QStringLiteral(
               " SELECT \"Name\", 'BusObj' AS \"SchemaElement\" FROM Information.Tables WHERE NOT "
               "\"Name\" IN (%1) AND %2 UNION ALL SELECT \"Name\", 'FrameworkTables' FROM "
               "Information.Tables WHERE \"Name\" IN (%1) UNION ALL SELECT \"Name\", 'OtherTables' FROM "
               "Information.Tables WHERE NOT \"Name\" IN (%1) AND NOT (%2) UNION ALL SELECT \"Name\", "
               "'Views' FROM Information.Views ORDER BY \"SchemaElement\", \"Name\" ")
        .arg(framework, inBOs);
}

// Appends one element per catalog row, with the name from the first column and the kind from the
// second. Rows keep the order of the query, which is the order the list later shows. A failing
// query throws to FillTree, which catches it.
void TfrmDBManagementUtility::LoadElements(const QString &aDatabase, const QString &aSQL)
{
    TvqDatabaseScope scope(aDatabase, QString());
    const TEngineResult r = scope.Connection().Query(aSQL);
    static const QHash<QString, TDBUtilTreeNodeType> kinds{
        {QStringLiteral("Tables"), trtTable},
        {QStringLiteral("Views"), trtView},
        {QStringLiteral("BusObj"), trtBusObj},
        {QStringLiteral("FrameworkTables"), trtFrameworkTable},
        {QStringLiteral("OtherTables"), trtOtherTable}};
    for (const QVariantList &row : r.Rows) {
        // A kind without an entry in the map is skipped, so a new literal in the SQL shows nothing
        // until it is added above.
        const QString kind = row.value(1).toString();
        if (!kinds.contains(kind))
            continue;
        DBObjectDetails.append(
            new TDBSchemaElement(this, row.value(0).toString(), aDatabase, kinds.value(kind)));
    }
}

// Removes the branches added for other databases and keeps the fixed nodes. Children are taken
// from the last to the first, because removing one shifts the positions of those after it.
void TfrmDBManagementUtility::RemoveFilledNodes()
{
    for (QTreeWidgetItem *node : FFixedNodes)
        for (int i = node->childCount() - 1; i >= 0; --i)
            if (!FFixedNodes.contains(node->child(i)))
                delete node->takeChild(i);
}

// Fills or refills the tree from the current connection. It can be called again at any time;
// without a connection it returns at once and leaves everything as it was.
void TfrmDBManagementUtility::FillTree()
{
    TvqDBObject *db = DBObject();
    if (!db || !DBConnected || !db->Connected())
        return;
    // The names are set first because the loading below reads FDatabaseName.
    SetSessionName(db->SessionName());
    SetDatabaseName(db->DatabaseName());
    // The fixed elements may have been made before the database was known, or for another one.
    // Those with an empty or different name take the present one, while the SystemDB and
    // Configuration elements keep theirs.
    for (TDBSchemaElement *e : FFixedElements)
        if (e->DatabaseName.isEmpty() || (e != FFixedElements.at(7) && e->DatabaseName != SystemDBName &&
                                          e->DatabaseName != QLatin1String("Configuration")))
            e->DatabaseName = db->DatabaseName();
    // The menus and the editor are opened before the framework tables are looked for, because a
    // new database needs them to run its creation script while the tree is still disabled.
    SetMenuItemsActive(true);
    SQLEdit->setEnabled(true);
    SQLEdit->setReadOnly(false);
    PageControl->ShowPage(QStringLiteral("SQL Editor"), false);
    PageControl->SetActivePage(PageControl->Pages().value(0));
    // The EditHistory table stands for the whole framework here: if it is missing, the tree stays
    // unfilled and the script window is opened instead.
    if (!db->TableExists(QStringLiteral("EditHistory"), true)) {
        Tell(QStringLiteral(
            "Framework tables have not yet been set up, so the database tree is empty.\rYou will have "
            "to run a creation script and refresh the data-tree to see any contents.\rSystem will show "
            "the SQL Editor, open and run a SQL Script to create your App-database"));
        RunChangeScript(false);
        return;
    }
    // The "[ + ]" page is added at the first successful pass only; without the flag each refresh
    // would add another.
    if (!FFilledOnce) {
        FFilledOnce = true;
        PageControl->AddTab(QStringLiteral("[ + ]"), new QWidget, 318, PageControl->GetNiceColor(), false);
    }
    // The nodes go before the elements are deleted. Removing the current node can move the
    // selection, and DBTreeChange then walks DBObjectDetails, which must still hold live pointers
    // at that moment.
    RemoveFilledNodes();
    DBTree->setEnabled(true);
    qDeleteAll(DBObjectDetails);
    DBObjectDetails.clear();
    lbDBItems->clear();
    try {
        LoadElements(FDatabaseName, BusinessObjectCatalogSQL());
        LoadElements(SystemDBName, TablesAndViewsSQL);
        // The kind and database given here match those of the "Configuration-Tables" node, which
        // is how the list finds them.
        for (const QString &t : ConfigurationTableNames())
            DBObjectDetails.append(new TDBSchemaElement(this, t, QStringLiteral("Configuration"), trtTable));
        // The application's own database stands under "Data" already.
        TEngineResult others = db->Connection()->Query(
            QStringLiteral(
                " SELECT \"Name\" FROM Configuration.Databases WHERE NOT \"Name\" IN ('Data', 'SystemDB', "
                ":Own) ORDER BY \"Name\" "),
            {{QStringLiteral("Own"), FDatabaseName}});
        OtherDatabaseCount = int(others.Rows.size());
        for (const QVariantList &row : others.Rows) {
            const QString name = row.value(0).toString();
            auto *node = new QTreeWidgetItem(FFixedNodes.at(12));
            node->setText(0, name);
            node->setData(0, StateRole, 1);
            node->setData(
                0, ElementRole,
                QVariant::fromValue<QObject *>(new TDBSchemaElement(this, QString(), name, trtDatabase)));
            // Each database gets the same three branches. The elements have no name because they
            // stand for a group: their kind and database are what SetSelectedDBSchemaElement
            // compares with DBObjectDetails.
            for (const auto &[caption, state, kind] :
                 {std::tuple{"Tables", 5, trtTable}, std::tuple{"Functions/Procedures", 6, trtFuncProc},
                  std::tuple{"Views", 7, trtView}}) {
                auto *child = new QTreeWidgetItem(node);
                child->setText(0, QString::fromLatin1(caption));
                child->setData(0, StateRole, state);
                child->setData(
                    0, ElementRole,
                    QVariant::fromValue<QObject *>(new TDBSchemaElement(this, QString(), name, kind)));
            }
            // A failure here is logged and ends only this database; its nodes stay in the tree
            // with nothing loaded for them, and the loop goes on.
            try {
                LoadElements(name, TablesAndViewsSQL);
            } catch (const std::exception &e) {
                // Another program's database may go while the tree fills.
                DebugLog(QStringLiteral("Database \"%1\" not listed: %2").arg(name, ExceptionMessage(e)));
            }
        }
    } catch (const std::exception &e) {
        // An error in the main queries is reported, and the tree is still expanded and selected
        // below with whatever was loaded before it.
        Report(this, e);
    }
    DBTree->expandAll();
    // Setting the current item gives no signal when it is current already, as after a refresh with
    // "Data" selected, so the list is then refilled by a direct call.
    if (DBTree->currentItem() == FFixedNodes.at(1))
        DBTreeChange();
    else
        DBTree->setCurrentItem(FFixedNodes.at(1));
}

void TfrmDBManagementUtility::DBTreeChange()
{
    TDBSchemaElement *e = ElementOf(DBTree->currentItem());
    SetSelectedDBSchemaElement(e ? e : FirstSchemaElement);
}

// Rebuilds the list for the chosen group and shows its details. Null only clears the list.
void TfrmDBManagementUtility::SetSelectedDBSchemaElement(TDBSchemaElement *aElement)
{
    FSelectedDBSchemaElement = aElement;
    lbDBItems->clear();
    if (!aElement)
        return;
    // An element is listed when both kind and database agree, so the "Tables" nodes of two
    // databases do not mix although their kind is the same.
    for (const TDBSchemaElement *e : DBObjectDetails)
        if (e->TreeNodeType == aElement->TreeNodeType && e->DatabaseName == aElement->DatabaseName)
            lbDBItems->addItem(e->Name);
    // Done only on a real change, since SetDatabaseName closes open queries and the editor's
    // result grid.
    if (aElement->DatabaseName != FDatabaseName && !aElement->DatabaseName.isEmpty())
        SetDatabaseName(aElement->DatabaseName);
    PageControl->SetActivePage(PageControl->Pages().value(0));
    // No row can have this number, and even an empty selection is -1, so the next lbDBItemsClick
    // is sure to redraw.
    CurrentlbIndex = -2;
    // The first row is selected before ShowDetails runs, because that reads the name of the
    // selected row.
    if (lbDBItems->count() > 0)
        lbDBItems->setCurrentRow(0);
    ShowDetails();
}

// Hides all three layouts and then shows the one that fits the kind of the selected element;
// without a connection or an element the page stays empty.
void TfrmDBManagementUtility::ShowDetails()
{
    TableDetailsLayout->hide();
    FunctionsLayout->hide();
    DatabaseLayout->hide();
    if (!DBConnected || !FSelectedDBSchemaElement)
        return;
    const QString database = SelectedNodeDatabase();
    try {
        // The root and databases get the database layout, functions and procedures get their own,
        // and every other kind shares the table layout. No element in DBObjectDetails has the kind
        // trtFuncProc, so for those nodes the list is empty and the layout does the showing.
        switch (FSelectedDBSchemaElement->TreeNodeType) {
        case trtRoot:
        case trtDatabase:
            DatabaseLayout->show();
            DatabaseLayout->SetDatabaseName(database);
            break;
        case trtFuncProc:
            FunctionsLayout->show();
            FunctionsLayout->SetTitle(
                Format(QStringLiteral("%s for \"%s\" Database"), {SelectedNodeCaption(), database}));
            FunctionsLayout->SetDatabaseName(database);
            break;
        default:
            TableDetailsLayout->show();
            TableDetailsLayout->SetTitle(
                Format(QStringLiteral("\"%s\" Database %s details"), {database, SelectedNodeCaption()}));
            TableDetailsLayout->SetDatabaseName(database);
            // The table layout serves views too and is told by this flag, taken from the node's
            // state number, not from the element's kind.
            TableDetailsLayout->IsView = StateIndexOf(DBTree->currentItem()) == trtView;
            TableDetailsLayout->SetDBObjectName(SelectedTableName());
            break;
        }
    } catch (const std::exception &e) {
        Report(this, e);
    }
}

void TfrmDBManagementUtility::lbDBItemsClick()
{
    // A mouse click can arrive twice, first as a row change and then as a click; the remembered
    // row stops the second redraw.
    if (lbDBItems->currentRow() == CurrentlbIndex)
        return;
    ShowDetails();
    CurrentlbIndex = lbDBItems->currentRow();
}

// Prepares the list menu each time it is about to open, using the selected name and the kind of
// the current group.
void TfrmDBManagementUtility::ListPopup()
{
    const QString name = SelectedTableName();
    const TDBUtilTreeNodeType kind =
        FSelectedDBSchemaElement ? FSelectedDBSchemaElement->TreeNodeType : trtRoot;
    // Tested apart from the name, because SelectedTableName gives the first row's name even when
    // no row is current.
    const bool selected = lbDBItems->count() > 0 && lbDBItems->currentItem() && !name.isEmpty();
    const bool bos = BusinessObjectList()->Count() > 0;
    const QList<QAction *> items = pMenuList->actions();
    // The caption is formatted from the constant each time, not from the item's present text, in
    // which the placeholder is already gone. For "Types" the second item reads: Drop "Types" Table
    // / View. The range tests below depend on the order of the values of TDBUtilTreeNodeType, so
    // reordering them changes what is enabled.
    const auto set = [&](int aIndex, const char *aCaption, bool aEnabled) {
        QAction *a = items.value(aIndex);
        a->setText(Format(QString::fromLatin1(aCaption), {name}));
        a->setEnabled(aEnabled);
    };
    set(0, ListOpenCaption, kind >= trtBusObj && kind != trtFuncProc);
    set(1, ListDropCaption,
        kind == trtBusObj || kind == trtOtherTable || kind == trtTable || kind == trtView);
    set(2, ListRepairCaption, kind >= trtBusObj && kind <= trtTable && selected);
    set(3, ListOptimizeCaption, kind >= trtBusObj && kind <= trtTable && selected);
    set(4, ListReverseCaption, (kind == trtBusObj || kind == trtFrameworkTable) && bos);
    set(5, ListInsertCaption, kind >= trtBusObj && kind <= trtTable && selected);
    set(6, ListBOCaption, (kind == trtBusObj || kind == trtFrameworkTable) && bos);
}

void TfrmDBManagementUtility::RefreshTreeClick()
{
    if (!Ask(QStringLiteral("Refill items in tree-view with up-to-date information from database?")))
        return;
    // FillTree reports its own loading errors; the try below covers the lists of the two layouts,
    // which are refreshed even when the tree could not be.
    FillTree();
    try {
        DatabaseLayout->FillStoreLists();
        FunctionsLayout->FillLists();
    } catch (const std::exception &e) {
        Report(this, e);
    }
    ShowTimedMessage(QStringLiteral("Done"));
}

// ---------------------------------------------------------------------------------------------
// Pages

void TfrmDBManagementUtility::CreateBusinessObjectClick()
{
    // The form is made at first use and kept for later calls, with this window as its owner. Its
    // script is read after ShowModal returns and added to the end of the editor's text.
    if (!FCreateBusObjForm)
        FCreateBusObjForm = new TCreateBusinessObjectForm(this);
    FCreateBusObjForm->ShowModal();
    SQLEdit->setText(SQLEdit->text() + QStringLiteral("\r\r--NEW BUSINESS OBJECT SCRIPT--\r") +
                     FCreateBusObjForm->GeneratedScript());
}

void TfrmDBManagementUtility::AddToSQLEdit(const QString &aSQLStr)
{
    // Puts SQL into the main editor. A blank editor is overwritten without a question; otherwise
    // any answer but yes adds the text to the end, so the existing script is lost only on a clear
    // yes.
    SQLEdit->CloseQueryAndGrid();
    const QString old = SQLEdit->text();
    if (old.trimmed().isEmpty() ||
        Ask(QStringLiteral(
            "Overwrite SQL in the SQL-Edit Window?\r\r(If you click \"No\" the SQL will be added to the "
            "end of the existing script.)")))
        SQLEdit->setText(aSQLStr);
    else
        SQLEdit->setText(old + QStringLiteral("--SQL ADDED: ---------") + u'\r' + aSQLStr);
    PageControl->ShowPage(QStringLiteral("SQL Editor"), true);
}

void TfrmDBManagementUtility::OpenTableClick()
{
    const QString name = SelectedTableName().trimmed();
    if (name.isEmpty())
        return;
    // The caption of the tree node decides between view and table, so the "Views" captions in the
    // tree must keep that word.
    const bool view = SelectedNodeCaption().contains(QLatin1String("Views"));
    // The caption also serves as the page's key. The database name in it keeps tables of the same
    // name in two databases on separate pages, and CloseOpenTablesClick and the tab menu recognise
    // the page by its wording.
    const QString caption =
        Format(view ? QStringLiteral("\"%s\" View: \"%s\"") : QStringLiteral("\"%s\" Table: \"%s\""),
               {FDatabaseName, name});
    if (TvqTabSheet *page = PageControl->PageByCaption(caption)) {
        // An open page is reused and its query run again, so opening a table twice shows fresh
        // rows instead of a second tab.
        PageControl->SetActivePage(page);
        if (auto *grid = page->findChild<TvqDataGrid *>())
            grid->Execute();
        return;
    }
    auto *grid = new TvqDataGrid(this);
    // The query belongs to the grid, so deleting the grid on failure, or later with its page,
    // takes the query along.
    auto *q = new TvqQuery(grid);
    // Only a table asks for an updatable result; a view also loses the navigator and gets no edit
    // buttons.
    q->SetRequestSensitive(!view);
    grid->SetQ(q);
    if (grid->Navigator())
        grid->Navigator()->setVisible(!view);
    // Comes after SetQ, since AddEditButtons gives up on a grid that has no model.
    if (!view)
        AddEditButtons(*grid);
    try {
        grid->SetSQLStr(
            QStringLiteral(" SELECT * FROM %1.%2 ").arg(Name(SelectedNodeDatabase()), Name(name)));
    } catch (const std::exception &e) {
        // The grid is on no page yet, so it is deleted here and no empty tab is left behind. The
        // error is then reported for the window, as the grid no longer exists.
        delete grid;
        Report(this, e);
        return;
    }
    TvqTabSheet *page = PageControl->AddTab(caption, grid, 36, QColor(Qt::white), false);
    PageControl->SetActivePage(page);
}

void TfrmDBManagementUtility::ShowResultRows(const QString &aCaption, const TEngineResult &aResult)
{
    // A page with the same caption is replaced, so running an action again does not pile up tabs.
    if (TvqTabSheet *old = PageControl->PageByCaption(aCaption))
        delete old;
    auto *table = new QTableWidget(int(aResult.Rows.size()), int(aResult.Columns.size()), this);
    QStringList headers;
    for (const TEngineColumn &c : aResult.Columns)
        headers << c.Name;
    table->setHorizontalHeaderLabels(headers);
    // A row with fewer values than there are columns gives empty cells, because value() returns an
    // empty variant past the end. The table takes ownership of the items.
    for (int r = 0; r < aResult.Rows.size(); ++r)
        for (int c = 0; c < aResult.Columns.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(aResult.Rows.at(r).value(c).toString()));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->resizeColumnsToContents();
    TvqTabSheet *page = PageControl->AddTab(aCaption, table, 36, QColor(Qt::white), false);
    PageControl->SetActivePage(page);
}

void TfrmDBManagementUtility::NewSQLEditPage()
{
    // Declared outside the try so that the handler can delete it; if the constructor itself throws
    // it is still null, and deleting null does nothing.
    TvqSyntaxEdit *editor = nullptr;
    try {
        editor = new TvqSyntaxEdit(this, stSQL);
        editor->ShowGridInParent = true;
        editor->AddExecuteAndSave();
        editor->SetDatabaseName(FDatabaseName);
        QWidget *holder = editor->Splitter() ? static_cast<QWidget *>(editor->Splitter()) : editor;
        TvqTabSheet *page =
            PageControl->AddTab(Format(QStringLiteral("New SQL Editor: \"%s\" Database"), {FDatabaseName}),
                                holder, -1, UtilityColour, false);
        // Moves the "[ + ]" tab back to the end, behind the new page: with five tabs it goes to
        // index 4.
        if (TvqTabSheet *plus = PageControl->PageByCaption(QStringLiteral("[ + ]")))
            PageControl->tabBar()->moveTab(PageControl->indexOf(plus), PageControl->count() - 1);
        PageControl->SetActivePage(page);
    } catch (const std::exception &e) {
        delete editor;
        Tell(QStringLiteral("Creating SQL Window Generated Error\r\r") + ExceptionMessage(e));
    }
}

void TfrmDBManagementUtility::CloseTabClick()
{
    TvqTabSheet *page = PageControl->ActivePage();
    // The first page, the system information, cannot be closed, as much of the code counts on
    // finding it at position 0.
    if (!page || page == PageControl->Pages().value(0))
        return;
    // A grid is looked for first, and the editor branch is reached only on a page without one.
    if (auto *grid = page->findChild<TvqDataGrid *>()) {
        if (TvqQuery *q = grid->Q()) {
            // A record still being edited is posted, not dropped, and the query is closed before
            // its grid is deleted with the page.
            if (q->State() == dsEdit || q->State() == dsInsert)
                q->Post();
            q->CloseUnprepare();
        }
    } else if (auto *editor = page->findChild<TvqSyntaxEdit *>()) {
        // The question comes only for changed text that is more than a single line end. Any answer
        // but yes keeps the page open.
        const QString text = editor->text();
        if (!text.isEmpty() && text != QLatin1String("\r\n") && text != QLatin1String("\n") &&
            editor->Modified && !Ask(QStringLiteral("Close this page?\rUNSAVED DATA WILL BE LOST")))
            return;
    }
    delete page;
    PageControl->SetActivePage(PageControl->Pages().value(0));
}

void TfrmDBManagementUtility::CloseOpenTablesClick()
{
    // Works on its own list of the pages, from the last to the first, so deleting one does not
    // disturb those still to be checked.
    const QList<TvqTabSheet *> pages = PageControl->Pages();
    for (int i = int(pages.size()) - 1; i >= 0; --i) {
        const QString c = pages.at(i)->Caption();
        // In the caption "Data" Table: "Types", quotes included, the match is at 7, after the
        // database name. Only matches past the start count, and "New SQL " must stand at the very
        // start, so the information page, the main SQL editor and "[ + ]" remain.
        const int table = c.indexOf(QLatin1String("Table: \""));
        const int view = c.indexOf(QLatin1String("View: \""));
        if (table > 0 || view > 0 || c.startsWith(QLatin1String("New SQL ")))
            delete pages.at(i);
    }
    PageControl->SetActivePage(PageControl->Pages().value(0));
    ShowTimedMessage(QStringLiteral("Done"));
}
