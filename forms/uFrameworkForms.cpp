/*
 * Builds and runs the windows in which one record of a business object is edited. CreateGUI makes
 * toolbar, menus and pages, BindLayouts joins the editors to the datasets, and LoadItems adapts
 * pages and buttons to the current record. The state of the data buttons follows the dataset's
 * edit state, read again after each data action. The form classes build on one another: pages and
 * data actions first, then layouts with docking and floating, then record actions found by name
 * among the registered classes. Datasets may be opened late, so binding can be repeated.
 */
#include "forms/uFrameworkForms.h"

#include "controls/uBaseInputForm.h"
#include "controls/uControlsHooks.h"
#include "controls/uLayoutControllers.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uHelpContext.h"
#include "data/uRecentList.h"
#include "data/uSystemSettings.h"
#include "data/uTableRules.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>

namespace {

QString ClassNameOf(const QObject *aObject)
{
    return QString::fromLatin1(aObject->metaObject()->className());
}

// Unlike a debug message, a hint is simply dropped when the application has installed no hook for
// it.
void Hint(const QString &aHint)
{
    if (FoundationSeam().ApplicationHint)
        FoundationSeam().ApplicationHint(aHint);
}

// The edit form's width as designed (the toolbar on one row).
constexpr int DesignedWidth = 560;

// A closed dataset is not editing, whatever state it reports.
bool IsEditing(const TDataSet *aDataSet)
{
    return aDataSet && aDataSet->Active() && (aDataSet->State() == dsEdit || aDataSet->State() == dsInsert);
}

// Gives an empty icon for an index outside the list, such as the -1 used for "no picture", and
// also before the image resources exist.
QIcon ObjectIcon(int aImageIndex)
{
    TvqImageList *images = ImageResources() ? ImageResources()->FrameworkImageList : nullptr;
    return images && images->ValidIndex(aImageIndex) ? images->Icon(aImageIndex) : QIcon();
}

// The units whose classes the framework itself registers; every other unit is the application's.
bool FrameworkDataUnit(const QString &aUnit)
{
    return aUnit == QLatin1String("uDB") || aUnit == QLatin1String("uBusinessObjectsQ") ||
           aUnit == QLatin1String("uSystemTablesQ");
}

// The four groups a record action looks in, by the unit a class was registered from.
QString RecordActionGroup(const TvqRegisteredClass &aClass)
{
    // The dataset factory is tested first, so a class that has both factories belongs to a dataset
    // group. A class with neither gets an empty group, which no lookup can match because
    // RecordActionClass refuses an empty unit.
    if (aClass.CreateDataSet)
        return FrameworkDataUnit(aClass.UnitName) ? QStringLiteral("uDB") : QStringLiteral("uObjects");
    if (aClass.CreateEditForm)
        return aClass.UnitName == QLatin1String("uFrameworkForms") ? QStringLiteral("uFrameworkForms")
                                                                   : QStringLiteral("uEditForms");
    return QString();
}

// For a table "People" the name is "TPeopleQ"; it is looked for as "uDB.TPeopleQ" first and as
// "uObjects.TPeopleQ" after that.
const TvqRegisteredClass *DataSetClassOf(const QString &aTable)
{
    const QString name = QStringLiteral("T%1Q").arg(aTable);
    if (const TvqRegisteredClass *c = RecordActionClass(QStringLiteral("uDB.") + name))
        return c;
    return RecordActionClass(QStringLiteral("uObjects.") + name);
}

// The business object named between a caption's two double quotes.
QString QuotedName(const QString &aCaption)
{
    // In 'Add new "Tasks" record' the quotes stand at 8 and 14, so five characters from 9 on are
    // taken: Tasks. A caption with fewer than two quotes gives an empty name, for which the click
    // handlers find no business object.
    const qsizetype first = aCaption.indexOf(u'"');
    const qsizetype last = aCaption.lastIndexOf(u'"');
    return first >= 0 && last > first ? aCaption.mid(first + 1, last - first - 1) : QString();
}

const QString PostMasterFirst =
    QStringLiteral("please post master record before you try to add child-records");

// The rows of a statement with its values bound; none when it did not open.
std::unique_ptr<TMemDataSet> Rows(const QString &aSQL, const TEngineParams &aParams)
{
    // A statement that gave no dataset and one whose dataset is not open both come back as null,
    // so callers have one test to make before they read rows.
    std::unique_ptr<TMemDataSet> rows = ExecQRows(aSQL, aParams);
    return rows && rows->Active() ? std::move(rows) : nullptr;
}

// ":T0, :T1, ..." for the names, bound into aParams.
QString BoundList(const QStringList &aNames, TEngineParams &aParams)
{
    // The names travel as bound values and just their marks enter the SQL text. For People and
    // Staff the result is ":T0, :T1", with T0 and T1 added to the parameters the caller already
    // has. An empty list gives an empty text, which an IN clause cannot take.
    QStringList marks;
    for (int i = 0; i < aNames.size(); ++i) {
        const QString name = QStringLiteral("T%1").arg(i);
        aParams.insert(name, aNames[i]);
        marks << u':' + name;
    }
    return marks.join(QStringLiteral(", "));
}

// Opens html and body; the caller has to append the closing tags on each way out.
QString PageStart(const QString &aTitle)
{
    return QStringLiteral("<html><body><h1>") + HtmlEscape(aTitle) + QStringLiteral("</h1>");
}

// The pictures of an edit form's data buttons (of the toolbar pictures).
constexpr int DeleteImage = 2;
constexpr int CancelImage = 8;
constexpr int PostImage = 6;
constexpr int NewImage = 4;
constexpr int AuditTrailImage = 128;

// Looks for a method without parameters, since that is how record actions are invoked: "Send_Mail"
// is searched as "Send_Mail()". Inherited methods are found too. A null class simply has no
// method.
bool HasMethod(const TvqRegisteredClass *aClass, const QString &aName)
{
    return aClass && aClass->MetaObject &&
           aClass->MetaObject->indexOfMethod(
               QMetaObject::normalizedSignature((aName + QStringLiteral("()")).toLatin1().constData())) >= 0;
}

} // namespace

// Finds a registered class by "unit.class", where the unit has to be the group that
// RecordActionGroup works out and not the name it was registered under. A class of group "uDB"
// asked for as "uObjects.TPeopleQ" therefore gives null, which keeps a lookup in one group from
// finding a class of another.
const TvqRegisteredClass *RecordActionClass(const QString &aQualifiedName)
{
    const qsizetype dot = aQualifiedName.indexOf(u'.');
    if (dot <= 0)
        return nullptr;
    const QString unit = aQualifiedName.left(dot);
    const TvqRegisteredClass *c = RegisteredClasses().FindClass(aQualifiedName.mid(dot + 1));
    return c && RecordActionGroup(*c) == unit ? c : nullptr;
}

void WarmEditFormPictures()
{
    TImageResourcesForm *res = ImageResources();
    TvqImageList *list = res ? res->ToolbarImages : nullptr;
    if (!list)
        return;
    // These are the pictures CreateGUI gives to the data buttons, asked for at the toolbar's size
    // before a form needs them. A data button with a new picture has to be added here to be drawn
    // ahead as well.
    for (const int index : {DeleteImage, CancelImage, PostImage, NewImage, AuditTrailImage})
        (void)list->Icon(index).pixmap(list->Size());
}

QWidget *CreateBusinessObjectEditForm(TvqBusinessObject &aBO, bool aLinkTableForm)
{
    if (aLinkTableForm)
        return new TvqLinkTableForm(&aBO);
    return new TvqFrameworkForm(&aBO);
}

// ---------------------------------------------------------------------------------------------
// TvqEditFormSearchPanel

TvqEditFormSearchPanel::TvqEditFormSearchPanel(QWidget *aOwner, TvqBusinessObject *aBusinessObject)
    : TvqDBSearchableIDCombo(aOwner), FBusinessObject(aBusinessObject)
{
    setObjectName(QStringLiteral("EditFormSearchPanel"));
    // Two scripts of the business object feed the panel: one supplies the text for the current ID,
    // the other the rows of the drop-down list.
    SQLStr = aBusinessObject->DisplayScript();
    SearchableList->SQLStr = aBusinessObject->ListScript();
    setFixedHeight(28);
    setMinimumSize(20, 20);
    resize(100, 28);
    setMinimumWidth(100);
    if (TvqSystemSettings *settings = SystemSettings(); settings && !settings->GUIFontName.isEmpty())
        setFont(QFont(settings->GUIFontName, settings->GUIFontSize));
    // Click focus keeps the panel and its edit out of the Tab order, so tabbing through a form
    // does not land in the search.
    setFocusPolicy(Qt::ClickFocus);
    Edit()->setFocusPolicy(Qt::ClickFocus);
    setToolTip(QStringLiteral(
        "Search Panel: type here to find any record.\rIf database is large search may be slow"));
    // Starts in the grey of an edit that is not in use; EditEnter() turns the text black.
    EditExit();
}

void TvqEditFormSearchPanel::EditEnter()
{
    QPalette p = Edit()->palette();
    p.setColor(QPalette::Text, Qt::black);
    Edit()->setPalette(p);
}

void TvqEditFormSearchPanel::EditExit()
{
    QPalette p = Edit()->palette();
    p.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    Edit()->setPalette(p);
}

// A record still being inserted is not in the table yet, so there is nothing to look its name up
// from. Apart from that the base class decides.
bool TvqEditFormSearchPanel::Nameable(int aValue) const
{
    const TField *id = FDataLink.Field();
    const TDataSet *ds = id ? id->DataSet() : nullptr;
    return TvqDBSearchableIDCombo::Nameable(aValue) && !(ds && ds->State() == dsInsert);
}

// The width is the one the list had when it was last closed, as CloseUp() keeps it.
void TvqEditFormSearchPanel::InitPopup()
{
    TvqDBSearchableIDCombo::InitPopup();
    SetPopupWidth(DropDownWidth);
}

// The picked ID is read before the list's state is touched; -1 stands for a cancelled list or one
// without a current row.
void TvqEditFormSearchPanel::CloseUp()
{
    const int picked = !CloseCancelled() && SearchableList->currentItem() ? SearchableList->ID() : -1;
    if (SearchableList->HolderPanel)
        DropDownWidth = SearchableList->HolderPanel->width();
    SearchableList->SearchText.clear();
    // A search still waiting on the timer must not run against a list that has been closed.
    SearchableList->ListTimer->stop();
    // Picking the record already shown does nothing. Another one is set on the panel first and
    // then on the business object, which moves to that record.
    if (picked > 0 && picked != FID) {
        SetID(picked);
        if (FBusinessObject)
            FBusinessObject->SetID(picked);
    }
}

// ---------------------------------------------------------------------------------------------
// TvqBusObjForm

TvqBusObjForm::TvqBusObjForm(TvqBusinessObject *aBusinessObject)
    : TvqForm(nullptr, aBusinessObject->TableName() + QStringLiteral("EF")), BusinessObject(aBusinessObject)
{
}

TvqBusObjForm::~TvqBusObjForm()
{
    BusinessObject = nullptr;
}

TvqHelpContext *TvqBusObjForm::GetHelpContext()
{
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

// Asks for the dataset without creating it, so that a mere question about the state does not open
// a query.
bool TvqBusObjForm::Editing() const
{
    return BusinessObject && IsEditing(BusinessObject->DatasetIfCreated());
}

// Cancel and Post are the opposite of New and Delete. Each pointer is tested, because this can run
// before CreateGUI and because TvqLinkTableForm removes New and Delete for some tables.
void TvqBusObjForm::SetDataButtons(bool aEditing)
{
    if (tbCancel)
        tbCancel->setEnabled(aEditing);
    if (tbPost)
        tbPost->setEnabled(aEditing);
    if (tbNew)
        tbNew->setEnabled(!aEditing);
    if (tbDelete)
        tbDelete->setEnabled(!aEditing);
}

void TvqBusObjForm::UpdateDataButtons()
{
    SetDataButtons(Editing());
}

// The base class makes the toolbar and the form's layout, so it has to run first. The order of the
// calls below is the order of the items on the toolbar, and derived classes rely on the first page
// made here.
void TvqBusObjForm::CreateGUI()
{
    TvqForm::CreateGUI();
    DebugLog(
        Format(QStringLiteral("\"%s\" %s: Start of BusObjForm CreateGUI"), {ClassNameOf(this), IniName}));
    ToolbarSpacer1 = MainToolbar->AddSpacer(8);
    tbDelete = MainToolbar->AddButton(
        QStringLiteral("&Delete"), DeleteImage, [this](QObject *s) { tbDeleteClick(s); },
        QStringLiteral("Delete record (short-cut ALT+\"D\")"));
    tbCancel = MainToolbar->AddButton(
        QStringLiteral("C&ancel"), CancelImage, [this](QObject *s) { tbCancelClick(s); },
        QStringLiteral("Cancel current changes (short-cut ALT+\"A\")"));
    tbCancel->setEnabled(false);
    ToolbarSpacer2 = MainToolbar->AddSpacer(8);
    tbPost = MainToolbar->AddButton(
        QStringLiteral("&Post"), PostImage, [this](QObject *s) { tbPostClick(s); },
        QStringLiteral("Post/Save changes to database (short-cut ALT+\"P\")"));
    tbPost->setEnabled(false);
    tbNew = MainToolbar->AddButton(
        QStringLiteral("&New"), NewImage, [this](QObject *s) { tbNewClick(s); },
        QStringLiteral("Insert new record (short-cut ALT+\"N\")"));
    ToolbarSpacer3 = MainToolbar->AddSpacer(8);
    tbAuditTrail = MainToolbar->AddButton(
        QStringLiteral("&Audit Trail"), AuditTrailImage, [this](QObject *s) { AuditTrailClick(s); },
        QStringLiteral("Edit history, audit trail, changes to this record"));
    MainToolbar->SetTextOptions(0);

    // Ctrl+S posts as the Post button does; F1 opens the help of the form's table.
    auto *post = new QShortcut(QKeySequence::Save, this);
    post->setObjectName(QStringLiteral("PostShortcut"));
    // The shortcut counts only while the focus is inside this form. A docked form shares its
    // window with other widgets, and a window-wide Ctrl+S would collide with that of a second form
    // there.
    post->setContext(Qt::WidgetWithChildrenShortcut);
    connect(post, &QShortcut::activated, this, [this] {
        // Clicking the button gives the same path as the mouse. Where the button is still disabled
        // although the dataset is already in edit, the record is posted directly.
        if (tbPost && tbPost->isEnabled())
            tbPost->click();
        else if (Editing())
            tbPostClick(tbPost);
    });
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setObjectName(QStringLiteral("HelpShortcut"));
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { GetHelpContext()->ShowHelp(); });

    // Without a SELECT in the list script the drop-down would have no rows to offer, so the panel
    // is left out.
    if (BusinessObject && !BusinessObject->HideEditFormSearchPanel &&
        BusinessObject->ListScript().contains(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        SearchPanel = new TvqEditFormSearchPanel(MainToolbar, BusinessObject);
        MainToolbar->AddControl(SearchPanel);
    }

    // Makes the drop-down menus, so it has to come before the table below, which copies their
    // pointers.
    MainToolbar->CreateBusObjItems();
    const std::pair<TvqPopupMenu *, void (TvqBusObjForm::*)()> menus[] = {
        {MainToolbar->pmNewItems, &TvqBusObjForm::pmNewItemsPopup},
        {MainToolbar->pmLinkTableItems, &TvqBusObjForm::pmLinkTableItemsPopup},
        {MainToolbar->pmActions, &TvqBusObjForm::pmActionsPopup},
        {MainToolbar->pmRecent, &TvqBusObjForm::pmRecentPopup},
        {MainToolbar->pmDashboards, &TvqBusObjForm::pmDashboardsPopup},
        {MainToolbar->pmPrintReports, &TvqBusObjForm::pmPrintReportsPopup},
        {MainToolbar->pmGridItems, &TvqBusObjForm::pmGridItemsPopup},
    };
    // The menus are filled when they are about to open and not now, so that they show the actions
    // and the record of that moment. A toolbar without one of the menus is passed over.
    for (const auto &[menu, popup] : menus)
        if (menu)
            connect(menu, &QMenu::aboutToShow, this, [this, popup = popup] { (this->*popup)(); });

    FPageControl = new TvqPageControl(this);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    // FirstPage() takes the page at index 0 as the record's own; if the user could drag tabs, it
    // would find another page there.
    FPageControl->setMovable(false);
    layout()->addWidget(FPageControl);
    const QString table = BusinessObject ? BusinessObject->TableName() : QString();
    // The page is made without content; TvqBusObjDBLayoutForm puts its editors on it. The
    // caption's " data" ending is what PageChanging() cuts off again to find the table.
    FPageControl->AddTab(table + QStringLiteral(" data"), nullptr,
                         BusinessObject ? BusinessObject->ImageIndex : -1, FPageControl->GetNiceColor(),
                         false);
    FPageControl->setCurrentIndex(0);
    // Installed after the first page has been made current, so the rights check does not run for
    // that first choice. Returning false keeps the user on the old page.
    FPageControl->OnChanging = [this](TvqTabSheet *, TvqTabSheet *aNew) {
        bool allow = true;
        PageChanging(FPageControl->indexOf(aNew), allow);
        return allow;
    };
    AddDetailsPage();
    DebugLog(Format(QStringLiteral("\"%s\" %s: End of BusObjForm CreateGUI"), {ClassNameOf(this), IniName}));
}

// Uses the application's own viewer if there is one, then an HTML panel, and a plain text browser
// as the last resort. It can be called again: ShowInDetails() does so, and then the existing
// viewer and tab are kept.
void TvqBusObjForm::AddDetailsPage()
{
    if (!Dataviewer && FormsSeam().MakeDetailsViewer)
        Dataviewer = FormsSeam().MakeDetailsViewer(this);
    if (!Dataviewer) {
        if (ControlsSeam().MakeHtmlPanel)
            if (IvqHtmlPanel *panel = ControlsSeam().MakeHtmlPanel(this, QStringLiteral("Dataviewer"), {}))
                Dataviewer = panel->PanelWidget();
        if (!Dataviewer)
            Dataviewer = new QTextBrowser(this);
        Dataviewer->setObjectName(QStringLiteral("Dataviewer"));
        SetWidgetColour(Dataviewer, Qt::white);
    }
    if (!FPageControl->PageExists(QStringLiteral("Details")))
        FPageControl->AddTab(QStringLiteral("Details"), Dataviewer, -1, QColor(Qt::white), true);
}

TvqTabSheet *TvqBusObjForm::FirstPage() const
{
    return FPageControl ? qobject_cast<TvqTabSheet *>(FPageControl->widget(0)) : nullptr;
}

void TvqBusObjForm::showEvent(QShowEvent *event)
{
    TvqForm::showEvent(event);
    UpdateDataButtons();
}

// Adapts the form to the business object's current record: pages are hidden and shown again by
// content, menu buttons by the actions present. It has to run again when the record changes, or
// pages of the previous record would stay visible.
void TvqBusObjForm::LoadItems()
{
    if (!BusinessObject || !FPageControl)
        return;
    const QString table = BusinessObject->TableName();
    // The flag is set only once "HelpItems" is registered, so help that is not available yet is
    // tried again at the next load.
    if (!FHelpAdded && BusinessObjectByName(QStringLiteral("HelpItems"))) {
        FHelpAdded = true;
        GetHelpContext()->AddHelp(this, table);
    }
    DebugLog(
        Format(QStringLiteral("\"%s\" %s: Start of BusObjForm LoadItems"), {ClassNameOf(this), IniName}));
    FPageControl->setCurrentIndex(0);
    // First everything but the record's own page is hidden, then the extension pages that have
    // data are shown again below. Details, images and child grids thus do not linger with data of
    // another record.
    const QList<TvqTabSheet *> pages = FPageControl->Pages();
    for (TvqTabSheet *page : pages)
        if (page != FirstPage())
            FPageControl->SetTabVisibleOf(page, false);

    if (TvqToolbar *t = MainToolbar) {
        // A business object without a recent list counts as one with an empty list.
        if (t->tbRecent)
            t->tbRecent->setEnabled(BusinessObject->RecentList && BusinessObject->RecentList->Count() > 0);
        // Answers whether the business object has actions of a type at record level; a menu button
        // without such actions would open an empty menu and is hidden.
        const auto present = [this](TvqActionType aType) {
            return BusinessObject->ActionsPresent(atRecord, aType);
        };
        const std::pair<TvqToolButton *, bool> buttons[] = {
            {t->tbNewItems, present(atNewChild) || present(atNewLinkTableItem)},
            {t->tbLinkTableItems, present(atLinkTableGrid)},
            {t->tbActions, present(atAction)},
            {t->tbGridItems, present(atChildGrid)},
            {t->tbDashboards, present(atDashboard)},
            {t->tbPrintReports, present(atReport)},
        };
        for (const auto &[button, visible] : buttons)
            if (button)
                button->setVisible(visible);
    }

    if (auto *master = qobject_cast<TvqMasterBO *>(BusinessObject)) {
        for (int i = 0; i < master->ExtensionBOList.Count(); ++i) {
            TvqBusinessObject *ext = master->ExtensionBOList.Items(i);
            if (!ext)
                continue;
            // The page is found by its caption, so this text has to match the one
            // AddExtensionPages() gives: "Staff" has the page "Staff data". An extension without
            // such a page is passed over.
            if (TvqTabSheet *page = FPageControl->PageByCaption(ext->TableName() + QStringLiteral(" data")))
                FPageControl->SetTabVisibleOf(page, ext->DataPresent());
        }
        FPageControl->setCurrentIndex(0);
    }
    UpdateDataButtons();
    // Runs last, so a handler can still change the pages and buttons that were just set.
    if (OnLoadItems)
        OnLoadItems(this);
    DebugLog(Format(QStringLiteral("\"%s\" %s: End of BusObjForm LoadItems"), {ClassNameOf(this), IniName}));
}

void TvqBusObjForm::FocusOnFirstPage()
{
    try {
        if (TvqTabSheet *first = FirstPage()) {
            FPageControl->SetTabVisibleOf(first, true);
            FPageControl->setCurrentIndex(0);
        }
        focusNextChild();
    } catch (const std::exception &) {
        // Focus is a convenience only.
    }
}

namespace {

// The view grid whose edit panel the form is (docked beside it), if any.
TvqBOViewGrid *GridBeside(const QWidget &aForm)
{
    // Sitting in the same splitter is not enough: the grid must itself name that splitter as the
    // one it docks its form in. A floating form has no splitter as parent and gets null.
    auto *splitter = qobject_cast<QSplitter *>(aForm.parentWidget());
    if (!splitter)
        return nullptr;
    for (int i = 0; i < splitter->count(); ++i)
        if (auto *grid = qobject_cast<TvqBOViewGrid *>(splitter->widget(i));
            grid && grid->Splitter == splitter)
            return grid;
    return nullptr;
}

} // namespace

void TvqBusObjForm::tbNewClick(QObject *)
{
    if (!BusinessObject)
        return;
    BusinessObject->Insert();
    // The buttons are set from the dataset's state and not from the click, so an insert that did
    // not take place leaves New enabled.
    UpdateDataButtons();
    Hint(Format(QStringLiteral("New Record Inserted ID %d, table %s"),
                {BusinessObject->ID(), BusinessObject->TableName()}));
}

// Posts the record and then brings the grids that show it up to date. If the post throws, the
// grids are left alone and the exception goes on to the caller.
void TvqBusObjForm::tbPostClick(QObject *)
{
    if (!BusinessObject)
        return;
    try {
        BusinessObject->Post();
    } catch (...) {
        // The record stays in edit: Post and Cancel stay offered.
        UpdateDataButtons();
        throw;
    }
    UpdateDataButtons();
    // The object's grid follows, docked beside the form or showing the search the record came from.
    TvqBOViewGrid *grid = GridBeside(*this);
    if (!grid)
        grid = qobject_cast<TvqBOViewGrid *>(BusinessObject->GridIfCreated());
    // A grid whose query is not open has no rows to follow the record in.
    if (grid && grid->QueryActive())
        grid->FollowRecord(BusinessObject->ID());
    // So do the other open grids of its table: a master's grid of its lines, in the master's window.
    const QString table = BusinessObject->TableName();
    // Goes through all windows of the application. Hidden grids and those without a master record
    // are passed over, and the table names are compared without regard to case. Each grid found is
    // given its own master ID again.
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *child : top->findChildren<TvqChildDataGrid *>())
            if (child->isVisible() && child->MasterID() > 0 &&
                child->GetTableName().compare(table, Qt::CaseInsensitive) == 0)
                child->SetID(child->MasterID());
    Hint(QStringLiteral("Record Posted"));
}

void TvqBusObjForm::tbCancelClick(QObject *)
{
    if (!BusinessObject)
        return;
    const TvqDBObject *db = DBObject();
    // While tests are running the question is skipped, as nobody is there to answer it; the test
    // order keeps the dialog from being raised at all.
    if ((db && db->TestingUnderway) ||
        GlobalDialogs()->SimpleCheck(QStringLiteral("Cancel Changes: Are you sure?")))
        BusinessObject->Cancel();
    UpdateDataButtons();
}

void TvqBusObjForm::tbDeleteClick(QObject *)
{
    // A delete that was refused or declined returns false; the form then stays open and takes its
    // buttons from the dataset's state.
    if (BusinessObject && BusinessObject->Delete()) {
        SetDataButtons(false);
        // The call before enables New and Delete together, but after a delete there is no record
        // left to delete.
        if (tbDelete)
            tbDelete->setEnabled(false);
        // The grid drops the row, and the user goes on in the grid rather than on the toolbar.
        TvqBOViewGrid *grid = GridBeside(*this);
        // GridBeside() goes by the form's parent, so the grid has been looked up while the form is
        // still docked, before this call.
        close();
        if (grid) {
            grid->FollowRecord(0);
            grid->FocusGrid();
        }
        return;
    }
    UpdateDataButtons();
}

// Tells whether closing would lose something. Any edit of a stored record counts as a change
// without a closer look; a new record counts only if a value was entered in it or in one of its
// extension records.
bool TvqBusObjForm::HasUnsavedChanges()
{
    if (!Editing())
        return false;
    TvqLiveQuery *ds = BusinessObject->DatasetIfCreated();
    if (!ds || ds->State() != dsInsert)
        return true;
    // A new record nobody typed into is no record.
    ds->UpdateRecord();
    // The call before has moved text still sitting in an editor into the record; without it the
    // last field typed into would be missed by this comparison.
    bool typed = ds->ChangedSinceInsert();
    // The extensions are asked only as long as nothing typed has been found. One that is being
    // inserted is compared with its state after the insert, one that is being edited goes by its
    // Modified flag.
    if (auto *master = qobject_cast<TvqMasterBO *>(BusinessObject))
        for (int i = 0; !typed && i < master->ExtensionBOList.Count(); ++i)
            if (TvqBusinessObject *ext = master->ExtensionBOList.Items(i))
                if (TvqLiveQuery *extData = ext->DatasetIfCreated(); IsEditing(extData)) {
                    extData->UpdateRecord();
                    typed =
                        extData->State() == dsInsert ? extData->ChangedSinceInsert() : extData->Modified();
                }
    return typed;
}

// Asks no question, unlike tbCancelClick(); the caller has to have settled that the changes may
// go.
void TvqBusObjForm::DiscardChanges()
{
    if (BusinessObject && Editing())
        BusinessObject->Cancel();
    UpdateDataButtons();
}

// Returns whether the form may close. Unsaved changes are posted without asking; when the post
// fails the user sees the error, the record stays in edit and the result is false.
bool TvqBusObjForm::CanCloseAfterPost()
{
    if (!Editing())
        return true;
    // Closing the window of a new record nobody typed into writes nothing.
    if (!HasUnsavedChanges()) {
        DiscardChanges();
        return true;
    }
    try {
        BusinessObject->Post();
    } catch (const std::exception &e) {
        UpdateDataButtons();
        GlobalDialogs()->ShowMessage(
            QStringLiteral("Unable to close, some data is not correctly entered. Re-type "
                           "data or cancel changes. \r\r Error message: \r") +
            ExceptionMessage(e));
        return false;
    }
    UpdateDataButtons();
    // A docked form's grid takes over the new values, and a record that was just inserted, before
    // the form disappears.
    if (TvqBOViewGrid *grid = GridBeside(*this))
        grid->FollowRecord(BusinessObject->ID());
    return true;
}

// The base class is asked only after the record has been stored or dropped; it can still refuse
// through the same variable.
void TvqBusObjForm::DoCloseQuery(bool &aCanClose)
{
    aCanClose = CanCloseAfterPost();
    if (aCanClose)
        TvqForm::DoCloseQuery(aCanClose);
}

// Lets a user open a page only with the security level of the business object behind it. "Staff
// data" loses its last five characters and is looked up as "Staff"; a page such as "Details",
// whose caption names no business object, stays open to everyone.
void TvqBusObjForm::PageChanging(int aNewIndex, bool &aAllowChange)
{
    aAllowChange = true;
    const auto *page = FPageControl ? qobject_cast<TvqTabSheet *>(FPageControl->widget(aNewIndex)) : nullptr;
    if (!page)
        return;
    QString name = page->Caption();
    if (name.endsWith(QLatin1String(" data")))
        name.chop(5);
    if (const TvqBusinessObject *bo = BusinessObjectByName(name))
        aAllowChange = CurrentSecurityLevel() >= bo->SecurityLevel;
}

void TvqBusObjForm::ShowMapClick(QObject *)
{
    GlobalDialogs()->ShowMessage(QStringLiteral("Reinstate mapping elements: ShowMapClick uFF 2950"));
}

// The master's table together with its extension tables. The queries for audit trail and notes
// look for rows of these tables under the master's one ID. With a business object present the list
// has at least one name, as BoundList() needs for its IN clause.
QStringList TvqBusObjForm::RecordTableNames() const
{
    QStringList names;
    if (!BusinessObject)
        return names;
    names << BusinessObject->TableName();
    if (auto *master = qobject_cast<TvqMasterBO *>(BusinessObject))
        names << master->ExtensionBOList.NamesList();
    return names;
}

// Brings up the Details page with the given content, creating it if needed. With the hook
// installed the viewer gets the whole content; a plain text browser can show just the HTML, or the
// escaped title when there is none.
void TvqBusObjForm::ShowInDetails(const TvqDetailsContent &aContent)
{
    if (!FPageControl)
        return;
    AddDetailsPage();
    if (TvqTabSheet *page = FPageControl->PageByCaption(QStringLiteral("Details"))) {
        FPageControl->SetTabVisibleOf(page, true);
        FPageControl->SetActivePage(page);
    }
    if (FormsSeam().ShowDetails)
        FormsSeam().ShowDetails(Dataviewer, aContent);
    else if (auto *browser = qobject_cast<QTextBrowser *>(Dataviewer))
        browser->setHtml(aContent.HTML.isEmpty() ? HtmlEscape(aContent.Title) : aContent.HTML);
    if (TvqTabSheet *first = FirstPage())
        FPageControl->SetTabVisibleOf(first, true);
}

// The left joins keep entries whose author or status no longer has a row. Entries come newest
// first, and by ID where the dates are equal.
QString TvqBusObjForm::AuditTrailHTML(const QString &aTitle) const
{
    TEngineParams params{{QStringLiteral("ID"), BusinessObject->ID()}};
    const QString tables = BoundList(RecordTableNames(), params);
    const std::unique_ptr<TMemDataSet> rows =
        Rows(QStringLiteral(
                 " SELECT E.ID, E.LinkID, E.LinkTable, E.ChangeType, E.DateCreated, P.FullName AS Author, "
                 "S.Name AS StatusName FROM EditHistory E LEFT JOIN People P ON P.ID = E.AuthorID "
                 "LEFT JOIN Status S ON S.ID = E.StatusID WHERE E.LinkTable IN (") +
                 tables + QStringLiteral(") AND E.LinkID = :ID ORDER BY E.DateCreated DESC, E.ID DESC "),
             params);
    QString html = PageStart(aTitle);
    // A query that failed and one without rows read the same to the user.
    if (!rows || rows->IsEmpty())
        return html + QStringLiteral("<b> no records ... </b></body></html>");
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const auto text = [&rows](const char *aField) {
            return HtmlEscape(rows->FieldByName(QLatin1String(aField))->AsString());
        };
        // The five texts go in with one arg() call. Chained calls would search the text already
        // inserted, so an author's name containing "%5" would be taken for a place to fill. The
        // link has the form "EditHistory,12", table and ID.
        html +=
            QStringLiteral("<p><a href=\"EditHistory,%1\">ID-%2 from <b>%3</b> was edited by: <b>%4</b></a>"
                           "<br/>%5 %6 %7</p>\r")
                .arg(rows->FieldByName(QStringLiteral("ID"))->AsInteger())
                .arg(rows->FieldByName(QStringLiteral("LinkID"))->AsInteger())
                .arg(text("LinkTable"), text("Author"), text("ChangeType"), text("StatusName"),
                     text("DateCreated"));
    }
    return html + QStringLiteral("</body></html>");
}

void TvqBusObjForm::AuditTrailClick(QObject *)
{
    if (!BusinessObject)
        return;
    TvqDetailsContent content;
    content.Title = QStringLiteral("Audit Trail Data for: ") + BusinessObject->FullName();
    content.TableName = QStringLiteral("EditHistory");
    content.HTML = AuditTrailHTML(content.Title);
    ShowInDetails(content);
}

// Merges comments and file notes into one list by date. Both halves have to deliver the same seven
// columns in the same order, so each fills what it lacks with empty texts. The parameters are
// named, so one set of values serves both halves. Memos are cut to 350 characters.
QString TvqBusObjForm::CommentsFileNotesHTML(const QString &aTitle) const
{
    TEngineParams params{{QStringLiteral("ID"), BusinessObject->ID()}};
    const QString tables = BoundList(RecordTableNames(), params);
    // Only the record's own rows: another table's record of the same ID has notes of its own.
    const std::unique_ptr<TMemDataSet> rows =
        Rows(QStringLiteral(
                 " SELECT 'Comments' AS LinkTable, C.ID, C.Name, LEFT(C.Memo, 350) AS Memo, '' AS FileName, "
                 "'' AS Author, C.DateCreated FROM Comments C WHERE C.LinkID = :ID AND C.LinkTable IN (") +
                 tables +
                 QStringLiteral(
                     ") UNION ALL SELECT 'FileNotes', F.ID, '', LEFT(F.Memo, 350), F.FileName, P.FullName, "
                     "F.DateCreated FROM FileNotes F LEFT JOIN People P ON P.ID = F.AuthorID "
                     "WHERE F.LinkID = :ID AND F.LinkTable IN (") +
                 tables + QStringLiteral(") ORDER BY DateCreated DESC, ID DESC "),
             params);
    QString html = PageStart(aTitle);
    if (!rows || rows->IsEmpty())
        return html + QStringLiteral("<b> no records ... </b></body></html>");
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString table = rows->FieldByName(QStringLiteral("LinkTable"))->AsString();
        const int id = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        const QString memo = rows->FieldByName(QStringLiteral("Memo"))->AsString();
        QString name, content;
        if (table == QLatin1String("Comments")) {
            const QString commentName = rows->FieldByName(QStringLiteral("Name"))->AsString();
            // A comment goes by its name; one without a name goes by the first 50 characters of
            // its memo, and one with neither gets a fixed text so that the link can still be
            // clicked.
            name = !commentName.trimmed().isEmpty() ? QStringLiteral("Comment: ") + commentName
                   : !memo.trimmed().isEmpty()      ? memo.left(50)
                                                    : QStringLiteral("-Empty Comment-");
            content = HtmlEscapeLines(memo);
        } else {
            // The text shown for the link is escaped further down, together with that of the
            // comments, so the author's name goes in raw here.
            name = Format(QStringLiteral("FileNote ID:%d. Entered by %s"),
                          {id, rows->FieldByName(QStringLiteral("Author"))->AsString()});
            const QString file = rows->FieldByName(QStringLiteral("FileName"))->AsString();
            // The viewer reads U+0014 in a file link as a blank.
            content = QStringLiteral("<a href=\"FileName=%1\">%2</a><br/>")
                          .arg(HtmlEscape(TvqFrameworkFunctions::ReplaceSpaceChars(file, QChar(0x14))),
                               HtmlEscape(file)) +
                      (memo.trimmed().isEmpty() ? QStringLiteral("-no memo-") : HtmlEscapeLines(memo));
        }
        // The link carries table and ID, such as "Comments,7". Name and content go in together, so
        // a percent sign in a comment is not taken for a place to fill.
        html += QStringLiteral("<p><a href=\"%1,%2\"><b>%3</b></a><br/>%4</p>\r")
                    .arg(table)
                    .arg(id)
                    .arg(HtmlEscape(name), content);
    }
    return html + QStringLiteral("</body></html>");
}

void TvqBusObjForm::ShowCommentsFileNotes(const QString &aTitle)
{
    if (!BusinessObject)
        return;
    TvqDetailsContent content;
    content.Title = aTitle;
    content.HTML = CommentsFileNotesHTML(aTitle);
    ShowInDetails(content);
}

void TvqBusObjForm::ShowLinks(const QString &aTitle, const QString &aSQLStr)
{
    if (!BusinessObject)
        return;
    TvqDetailsContent content;
    content.Title = aTitle;
    content.LinkID = -1;
    // The statement comes with a format place for the record's ID, which is filled in here from
    // the record shown at the time of the click.
    content.LinksSQL = FormatSQL(aSQLStr, {BusinessObject->ID()});
    ShowInDetails(content);
}

void TvqBusObjForm::ShowLinkTableChildRecordsDetails(const QString &aTable, const QString &aTitle,
                                                     const QString &aSQLStr)
{
    if (!BusinessObject)
        return;
    TvqDetailsContent content;
    // The two table names are passed on only if the child table has a business object; otherwise
    // the viewer gets just the title, the ID and the statement.
    if (BusinessObjectByName(aTable)) {
        content.TableName = aTable;
        content.LinkTableName = BusinessObject->TableName();
    }
    content.Title = aTitle;
    content.LinkID = BusinessObject->ID();
    content.SQLStr = FormatSQL(aSQLStr, {content.LinkID});
    ShowInDetails(content);
}

void TvqBusObjForm::AddImagesViewerButton()
{
    // The menu pointer doubles as the sign that the button is there already, so a second call adds
    // nothing.
    if (pmImages || !MainToolbar)
        return;
    pmImages = new TvqPopupMenu(this);
    pmImages->setObjectName(QStringLiteral("pmImages"));
    pmImages->AddItem(
        QStringLiteral("Add One or More Images from disk"), [this](QObject *) { AddImagesFromDisk(); },
        QString(), 58);
    pmImages->AddItem(
        QStringLiteral("Show Images Grid"), [this](QObject *) { ShowImagesGrid(); }, QString(), 24);
    pmImages->AddItem(
        QStringLiteral("Paste Current Clipboard-content into a New Image"),
        [this](QObject *) { PasteImageIntoNewRecord(); }, QString(), 12);
    MainToolbar->AddDropButton(QStringLiteral("Images"), 56, pmImages,
                               QStringLiteral("Click to show associated pictures/images"));
}

// The grid is made once through the forms hook and kept; without the hook the click does nothing.
// On later calls the page is shown again and run for the record that is current then.
void TvqBusObjForm::ShowImagesGrid()
{
    if (!FPageControl || !BusinessObject)
        return;
    const QString caption = QStringLiteral("Images");
    if (!ImagesViewGrid) {
        if (!FormsSeam().MakeImagesViewGrid)
            return;
        // This callback closes the page. It moves to the first page before hiding its own tab, so
        // the page that disappears is not the current one, and then lets the grid close its data.
        FImagesPage = FormsSeam().MakeImagesViewGrid(this, BusinessObject->TableName(), [this, caption] {
            FocusOnFirstPage();
            FPageControl->HidePage(caption);
            if (FImagesPage.CloseData)
                FImagesPage.CloseData();
        });
        ImagesViewGrid = FImagesPage.Grid;
        if (!ImagesViewGrid)
            return;
        SetWidgetColour(ImagesViewGrid, Qt::white);
    }
    TvqTabSheet *page = FPageControl->PageByCaption(caption);
    if (!page)
        page = FPageControl->AddTab(caption, ImagesViewGrid, 88, QColor(Qt::white), true);
    FPageControl->SetTabVisibleOf(page, true);
    ImagesViewGrid->setVisible(true);
    // Runs on each call, as the grid may still hold the images of the record shown before.
    if (FImagesPage.Execute)
        FImagesPage.Execute(BusinessObject->ID());
    FPageControl->SetActivePage(page);
}

void TvqBusObjForm::AddImagesFromDisk()
{
    // Shows the grid first because that fills FImagesPage, whose import function is used below;
    // without the hook it stays empty and nothing is imported.
    ShowImagesGrid();
    if (TvqBusinessObject *images = BusinessObjectByName(QStringLiteral("Images"));
        images && images->Visible()) {
        // An Images record open for editing is finished and its window closed before the import
        // adds records. The form is asked for without creating it.
        images->StopEditing();
        if (QWidget *form = images->HolderFormIfCreated())
            form->close();
    }
    if (FImagesPage.ImportFromDisk)
        FImagesPage.ImportFromDisk();
}

void TvqBusObjForm::PasteImageIntoNewRecord()
{
    if (!BusinessObject)
        return;
    const int id =
        FormsSeam().PasteImageFromClipboard
            ? FormsSeam().PasteImageFromClipboard(BusinessObject->TableName(), BusinessObject->ID())
            : 1;
    // A result of 1 or less opens nothing. The 1 used when no paste hook is installed ends here
    // too.
    if (id <= 1)
        return;
    if (TvqBusinessObject *images = BusinessObjectByName(QStringLiteral("Images")))
        images->SetID(id);
}

// Like the other menu fillers below, this runs whenever its menu is about to open, by the table in
// CreateGUI(). Clearing first is needed, as the actions would otherwise pile up with each opening.
void TvqBusObjForm::pmActionsPopup()
{
    MainToolbar->pmActions->clear();
    BusinessObject->AssignActions(MainToolbar->pmActions, atAction, atRecord);
}

void TvqBusObjForm::pmDashboardsPopup()
{
    MainToolbar->pmDashboards->clear();
    BusinessObject->AssignActions(MainToolbar->pmDashboards, atDashboard, atRecord);
    // Work surfaces have no menu of their own and follow the dashboards here.
    BusinessObject->AssignActions(MainToolbar->pmDashboards, atWorkSurface, atRecord);
}

void TvqBusObjForm::pmGridItemsPopup()
{
    MainToolbar->pmGridItems->clear();
    BusinessObject->AssignActions(MainToolbar->pmGridItems, atChildGrid, atRecord);
}

void TvqBusObjForm::pmLinkTableItemsPopup()
{
    MainToolbar->pmLinkTableItems->clear();
    BusinessObject->AssignActions(MainToolbar->pmLinkTableItems, atLinkTableGrid, atRecord);
}

void TvqBusObjForm::pmNewItemsPopup()
{
    MainToolbar->pmNewItems->clear();
    // Child records come first, link-table items after the separator; the toolbar button is shown
    // if either kind is present.
    BusinessObject->AssignActions(MainToolbar->pmNewItems, atNewChild, atRecord);
    MainToolbar->pmNewItems->addSeparator();
    BusinessObject->AssignActions(MainToolbar->pmNewItems, atNewLinkTableItem, atRecord);
}

void TvqBusObjForm::pmRecentPopup()
{
    TvqPopupMenu *menu = MainToolbar->pmRecent;
    menu->clear();
    if (BusinessObject->RecentList)
        BusinessObject->RecentList->AssignList(menu, true);
    menu->addSeparator();
    // The item holds the business object through a guarded pointer, so a click after the object
    // has gone does nothing.
    QAction *search = menu->AddItem(
        Format(QStringLiteral(" Search: %s"), {BusinessObject->TableName()}),
        [bo = QPointer<TvqBusinessObject>(BusinessObject)](QObject *) {
            if (bo)
                bo->RecordSearch();
        },
        QString(), -1);
    // The picture comes from the toolbar's list, so AddItem() is given -1 for none and the icon is
    // set here if that list has it.
    if (TvqImageList *images = ImageResources() ? ImageResources()->ToolbarImages : nullptr;
        images && images->ValidIndex(177))
        search->setIcon(images->Icon(177));
}

void TvqBusObjForm::pmPrintReportsPopup()
{
    MainToolbar->pmPrintReports->clear();
    BusinessObject->AssignActions(MainToolbar->pmPrintReports, atReport, atRecord);
}

// Shows the rows of a linked table on a page of its own. The caption is the key: for "Tasks" the
// page "Tasks linked to this record" is made once, and later calls bring it forward and run its
// grid for the current ID.
void TvqBusObjForm::ShowChildGrid(const QString &aSendingTable, const QString &aLinkTable,
                                  const QString &aSQLStr)
{
    if (!FPageControl || !BusinessObject)
        return;
    const QString caption = aLinkTable + QStringLiteral(" linked to this record");
    const int id = BusinessObject->ID();
    if (TvqTabSheet *page = FPageControl->PageByCaption(caption)) {
        FPageControl->SetTabVisibleOf(page, true);
        FPageControl->SetActivePage(page);
        if (auto *grid = page->findChild<TvqChildDataGrid *>())
            grid->Execute(id);
        return;
    }
    auto *grid = new TvqChildDataGrid(this);
    // Name, table and statement have to be set before Execute() runs the grid. The stored-settings
    // name joins both tables, so one link table has separate settings under different masters.
    grid->SetIniName(aSendingTable + aLinkTable + QStringLiteral("ChildGrid"));
    grid->SetTableName(aLinkTable);
    grid->SetSQLStr(aSQLStr);
    const TvqBusinessObject *child = BusinessObjectByName(aLinkTable);
    TvqTabSheet *page =
        FPageControl->AddTab(caption, grid, child ? child->ImageIndex : -1,
                             child ? ColorFromTColor(child->Color) : FPageControl->GetNiceColor(), false);
    FPageControl->SetActivePage(page);
    grid->Execute(id);
}

// ---------------------------------------------------------------------------------------------
// TvqBusObjDBLayoutForm

TvqBusObjDBLayoutForm::TvqBusObjDBLayoutForm(TvqBusinessObject *aBusinessObject)
    : TvqBusObjForm(aBusinessObject)
{
    setWindowIcon(ObjectIcon(aBusinessObject->ImageIndex));
    // A soft violet band along the toolbar, fading downwards.
    MainToolbar->setStyleSheet(QStringLiteral("TvqToolbar { background: qlineargradient(x1:0, y1:0, x2:0, "
                                              "y2:1, stop:0 #C8B4F5, stop:1 #F4F0FC); }"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    OnJustBeforeShow = [this](QObject *aSender) { JustBeforeShow(aSender); };
    ShowShortcutLinksBar = aBusinessObject->ShowShortcutLinksBar;
    // The designed size: room for the toolbar on one row and a column of editors.
    resize(DesignedWidth, 640);
    MinimumSavedWidth = DesignedWidth;
    // A docked form is popped out through its business object, by giving it no parent, so that the
    // object stays in charge of where its form is.
    MainToolbar->OnRequestPopOut = [this](QObject *) {
        if (!isWindow() && BusinessObject)
            BusinessObject->SetParent(nullptr);
        else
            GlobalDialogs()->ShowMessage(QStringLiteral("Window is already floating, cannot pop-out"));
    };
}

TvqBusObjDBLayoutForm::~TvqBusObjDBLayoutForm() = default;

// Builds in order of need. The base class makes the first page, the editors go onto it, and the
// summary then takes them into its splitter. Extension pages come before the menus, because the
// menus put summaries on those pages. Binding follows once every layout exists.
void TvqBusObjDBLayoutForm::CreateGUI()
{
    TvqBusObjForm::CreateGUI();
    TvqTabSheet *first = FirstPage();
    const QColor colour = ColorFromTColor(BusinessObject->Color);
    first->TabColor = colour;
    auto *pageLayout = new QVBoxLayout(first);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    DataLayout = new TvqBusObjDBLayout(first, BusinessObject->TableName());
    DataLayout->setObjectName(QStringLiteral("DataLayout"));
    SetWidgetColour(DataLayout, colour);
    pageLayout->addWidget(DataLayout);
    AddSummaryLayout(BusinessObject->TableName(), BusinessObject->SummaryScript(), first);
    if (qobject_cast<TvqMasterBO *>(BusinessObject)) {
        AddExtensionPages();
        AddExtensionMenus();
    }
    BindLayouts();
    AddLinksMenu();
}

TvqReadOnlyDBLayout *TvqBusObjDBLayoutForm::AddSummaryLayout(const QString &aTableName,
                                                             const QString &aScript, QWidget *aPage)
{
    if (aScript.trimmed().isEmpty())
        return nullptr;
    QString sql = aScript;
    // A script names the record as "[BO People]"; this becomes a numbered format place, so the
    // same ID can be filled in wherever the script uses it. Upper and lower case do not matter.
    sql.replace(QStringLiteral("[BO %1]").arg(aTableName), QStringLiteral(" %0:d "), Qt::CaseInsensitive);
    auto *summary =
        new TvqReadOnlyDBLayout(nullptr, aTableName + QStringLiteral("RO"), sql, QStringLiteral("ID"));
    summary->setObjectName(aTableName + QStringLiteral("RO"));
    SetWidgetColour(summary, ColorFromTColor(BusinessObject->Color));
    QWidget *host = aPage ? aPage : this;
    QLayout *layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The page's editors above, the summary below with a splitter between.
    auto *splitter = new QSplitter(Qt::Vertical, host);
    splitter->setObjectName(aTableName + QStringLiteral("SummarySplitter"));
    // Takes out the page's items from the front until none is left. Adding a widget to the
    // splitter gives it a new parent; deleting the item frees the layout's wrapper and not the
    // widget.
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *w = item->widget())
            splitter->addWidget(w);
        delete item;
    }
    splitter->addWidget(summary);
    // When the window grows, the editors get the extra room and the summary keeps its height.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(splitter->count() - 1, 0);
    // The summary gets 200 and the editors the rest after 120 for toolbar and tabs: a height of
    // 640 gives 320 and 200. A form of 300 counts as 320, where nothing would be left, so the
    // editors get half of it, 160.
    const int total = std::max(height(), 320);
    splitter->setSizes({total - 120 - 200 > 0 ? total - 120 - 200 : total / 2, 200});
    layout->addWidget(splitter);
    SummaryLayouts << summary;
    // A record already open is shown at once; otherwise LoadItems() hands the ID on when there is
    // one.
    if (BusinessObject->ID() > 0)
        summary->SetID(BusinessObject->ID());
    return summary;
}

// Makes the menus for adding and deleting extension records, and the extensions' summaries. Must
// run after AddExtensionPages() and only for a master, since the cast is used without a test.
void TvqBusObjDBLayoutForm::AddExtensionMenus()
{
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObject);
    pmDetailLayouts = new TvqPopupMenu(this);
    pmDetailLayouts->setObjectName(QStringLiteral("pmDetailLayouts"));
    pmDelete = new TvqPopupMenu(this);
    pmDelete->setObjectName(QStringLiteral("pmDelete"));
    QStringList names;
    for (int i = 0; i < master->ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = master->ExtensionBOList.Items(i);
        // Has to skip the same entries as AddExtensionPages(). The summary's page below is found
        // by counting names, so with the list People, Staff, Clients on the People form, Staff is
        // entry 1 but layout 0.
        if (!ext || ext == BusinessObject)
            continue;
        const QString name = ext->TableName();
        names << name;
        QAction *add = pmDetailLayouts->AddItem(
            QStringLiteral("Add data for: ") + name,
            [this, i, name](QObject *) {
                // The master is looked up again at the time of the click and the extension goes by
                // its position in the list. The page is shown only if the detail record was really
                // inserted.
                auto *m = qobject_cast<TvqMasterBO *>(BusinessObject);
                if (!m || !m->InsertDetailRecord(i, m->ID()))
                    return;
                if (TvqTabSheet *page = FPageControl->PageByCaption(name + QStringLiteral(" data"))) {
                    FPageControl->SetTabVisibleOf(page, true);
                    FPageControl->SetActivePage(page);
                }
            },
            QString(), ext->ImageIndex);
        // The popup handler reads this position back to find the extension behind the item.
        add->setData(i);
        QAction *del = pmDelete->AddItem(
            QStringLiteral("Delete: ") + name,
            [this, i, name](QObject *) {
                auto *m = qobject_cast<TvqMasterBO *>(BusinessObject);
                TvqBusinessObject *e = m ? m->ExtensionBOList.Items(i) : nullptr;
                // A delete that is refused leaves the page visible with its record.
                if (!e || !e->Delete())
                    return;
                if (TvqTabSheet *page = FPageControl->PageByCaption(name + QStringLiteral(" data")))
                    FPageControl->SetTabVisibleOf(page, false);
            },
            QString(), ext->ImageIndex);
        del->setData(i);
        if (TvqBusObjDBLayout *layout = DetailsLayouts.value(int(names.size()) - 1))
            if (QWidget *page = layout->parentWidget())
                AddSummaryLayout(name, ext->SummaryScript(), page);
    }
    connect(pmDetailLayouts, &QMenu::aboutToShow, this, [this] { pmDetailLayoutsPopup(); });
    connect(pmDelete, &QMenu::aboutToShow, this, [this] { pmDeletePopup(); });
    MainToolbar->AddDropButton(QStringLiteral("Detail data"), 40, pmDetailLayouts,
                               QStringLiteral("Add Data for ") + names.join(QStringLiteral(", ")) +
                                   QStringLiteral(" to the current record (short-cut ALT+\"T\")"));
    MainToolbar->MoveTo(QStringLiteral("Detail data"), 1);
    if (tbDelete) {
        // The button keeps its own click, which deletes the whole record; the arrow beside it
        // opens the menu for a single extension.
        tbDelete->setMenu(pmDelete);
        tbDelete->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// An extension can be added only while the record has none. For a master without an ID there is
// nothing to attach it to: the user is told to post first, and all items are disabled because the
// lookup is skipped.
void TvqBusObjDBLayoutForm::pmDetailLayoutsPopup()
{
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObject);
    const bool saved = master && master->ID() > 0;
    if (!saved)
        GlobalDialogs()->ShowMessage(PostMasterFirst);
    for (QAction *item : pmDetailLayouts->actions()) {
        const TvqBusinessObject *ext = saved ? master->ExtensionBOList.Items(item->data().toInt()) : nullptr;
        item->setEnabled(ext && !ext->DataPresent());
    }
}

// The reverse of pmDetailLayoutsPopup(): an item is enabled when its extension has data. The
// message about an unsaved master is the same.
void TvqBusObjDBLayoutForm::pmDeletePopup()
{
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObject);
    const bool saved = master && master->ID() > 0;
    if (!saved)
        GlobalDialogs()->ShowMessage(PostMasterFirst);
    for (QAction *item : pmDelete->actions()) {
        const TvqBusinessObject *ext = saved ? master->ExtensionBOList.Items(item->data().toInt()) : nullptr;
        item->setEnabled(ext && ext->DataPresent());
    }
}

void TvqBusObjDBLayoutForm::AddLinksMenu()
{
    if (!BusinessObject || !BusinessObject->CreatesLinks || pmLinks)
        return;
    const TvqDBObject *db = DBObject();
    QStringList accepting;
    // The list is comma-separated. Blanks around a name are dropped, and a name without a business
    // object is left out because its click could find no target.
    if (db)
        for (const QString &name : DBObject()->BOsAcceptingLinksList().split(u',', Qt::SkipEmptyParts))
            if (BusinessObjectByName(name.trimmed()))
                accepting << name.trimmed();
    pmLinks = new TvqPopupMenu(this);
    pmLinks->setObjectName(QStringLiteral("pmLinks"));
    if (!accepting.isEmpty()) {
        const auto image = [](const QString &aName) {
            const TvqBusinessObject *bo = BusinessObjectByName(aName);
            return bo ? bo->ImageIndex : -1;
        };
        for (const QString &name : std::as_const(accepting)) {
            // The quotes are more than decoration: the handler gets just this caption and reads
            // the table back from between them, so a new wording has to keep them.
            const QString caption =
                Format(QStringLiteral("Add new \"%s\" record with link to this item"), {name});
            pmLinks->AddItem(
                caption, [this, caption](QObject *) { AddNewLinkedRecordClick(caption); }, QString(),
                image(name));
        }
        pmLinks->AddSpacer();
        for (const QString &name : std::as_const(accepting)) {
            // The form's own table is left out here, since its currently open record is the one to
            // link from. Adding a new record of the same table is offered above.
            if (name.compare(BusinessObject->TableName(), Qt::CaseInsensitive) == 0)
                continue;
            const QString caption =
                Format(QStringLiteral("Add link to currently open \"%s\" record"), {name});
            QAction *item = pmLinks->AddItem(
                caption, [this, caption](QObject *) { AddLinkToOpenRecordClick(caption); }, QString(),
                image(name));
            // Marks the item for pmLinksPopup(); the other items carry no data and stay enabled.
            item->setData(name);
        }
        pmLinks->AddSpacer();
        pmLinks->AddItem(
            QStringLiteral("View Linked Records"), [this](QObject *) { ViewLinkedRecordsClick(); }, QString(),
            144);
    }
    connect(pmLinks, &QMenu::aboutToShow, this, [this] { pmLinksPopup(); });
    MainToolbar->AddDropButton(QStringLiteral("Links"), 294, pmLinks,
                               QStringLiteral("Add links between this record and other data in the system"));
}

void TvqBusObjDBLayoutForm::pmLinksPopup()
{
    // The "Add link to currently open" items hold their business object's name.
    for (QAction *item : pmLinks->actions()) {
        const QString name = item->data().toString();
        if (name.isEmpty())
            continue;
        const TvqBusinessObject *target = BusinessObjectByName(name);
        // Without an open record on the other side there is no ID to link to.
        item->setEnabled(target && target->ID() > 0);
    }
}

// Starts a new record in another table and arranges for the link to be written when that record is
// posted. Until then it has no stored row a link could point to.
void TvqBusObjDBLayoutForm::AddNewLinkedRecordClick(const QString &aCaption)
{
    TvqBusinessObject *target = BusinessObjectByName(QuotedName(aCaption));
    if (!target || !BusinessObject)
        return;
    // Table and ID are taken before the insert. The target can be this same business object, and
    // after Insert() its ID would be that of the new record.
    const QString startTable = BusinessObject->TableName();
    const int startID = BusinessObject->ID();
    target->Insert();
    TvqLiveQuery *ds = target->DatasetIfCreated();
    // If the insert did not take place, no handlers are hung on the dataset; they would otherwise
    // fire at the next unrelated post.
    if (!ds || ds->State() != dsInsert)
        return;
    // The link is written with the new record's first post; a cancelled record leaves none.
    struct TPending
    {
        // The handlers found on the dataset, kept so that they can be put back and still be
        // called.
        TDataSet::TDataSetNotifyEvent AfterPost, AfterCancel;
        QString StartTable, EndTable;
        int StartID = 0;
        // Set by whichever event comes first, so that the link is written at most once for this
        // record.
        bool Done = false;
        void Restore(TDataSet &aDataSet)
        {
            Done = true;
            aDataSet.AfterPost = AfterPost;
            aDataSet.AfterCancel = AfterCancel;
        }
    };
    // Both handlers share this one object; it lives until the last of them, and the copies they
    // make while running, are gone.
    auto pending = std::make_shared<TPending>();
    pending->AfterPost = ds->AfterPost;
    pending->AfterCancel = ds->AfterCancel;
    pending->StartTable = startTable;
    pending->StartID = startID;
    pending->EndTable = target->TableName();
    // Restoring the events destroys the handler that runs: each works on its own copy of the pointer.
    ds->AfterPost = [pending](TDataSet &aDataSet) {
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): outlives the handler it leaves
        const std::shared_ptr<TPending> p = pending;
        const auto chained = p->AfterPost;
        if (!p->Done) {
            const TField *id = aDataSet.FindField(QStringLiteral("ID"));
            // The old handlers are back before the statement runs, so an INSERT that throws does
            // not leave this one behind to write a link at the next post.
            p->Restore(aDataSet);
            if (id && id->AsInteger() > 0)
                ExecQStatement(
                    QStringLiteral(" INSERT INTO Links (StartTable, StartID, EndTable, EndID, AuthorID) "
                                   "VALUES (:StartTable, :StartID, :EndTable, :EndID, :AuthorID) "),
                    {{QStringLiteral("StartTable"), p->StartTable},
                     {QStringLiteral("StartID"), p->StartID},
                     {QStringLiteral("EndTable"), p->EndTable},
                     {QStringLiteral("EndID"), id->AsInteger()},
                     {QStringLiteral("AuthorID"), CurrentAuthorID()}});
        }
        // The handler that was there before still gets its event, after the link has been written.
        if (chained)
            chained(aDataSet);
    };
    ds->AfterCancel = [pending](TDataSet &aDataSet) {
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): outlives the handler it leaves
        const std::shared_ptr<TPending> p = pending;
        const auto chained = p->AfterCancel;
        // A cancelled record just gets the old handlers back; no link is written.
        if (!p->Done)
            p->Restore(aDataSet);
        if (chained)
            chained(aDataSet);
    };
}

// Links the record to the one open in the other table. An existing link is looked for in both
// directions, since the user may have started it from either side, and the user then chooses
// between it and a new one.
void TvqBusObjDBLayoutForm::AddLinkToOpenRecordClick(const QString &aCaption)
{
    TvqBusinessObject *target = BusinessObjectByName(QuotedName(aCaption));
    TvqBusinessObject *links = BusinessObjectByName(QStringLiteral("Links"));
    if (!target || !BusinessObject || target->ID() <= 0)
        return;
    const QString own = BusinessObject->TableName();
    const int ownID = BusinessObject->ID();
    const int targetID = target->ID();
    // The tables count as much as the IDs: equal IDs of two other tables are no link of these.
    const std::unique_ptr<TMemDataSet> found =
        Rows(QStringLiteral(
                 " SELECT ID FROM Links WHERE (StartTable = :Own AND StartID = :OwnID AND EndTable = :Target "
                 "AND EndID = :TargetID) OR (EndTable = :Own AND EndID = :OwnID AND StartTable = :Target AND "
                 "StartID = :TargetID) ORDER BY ID "),
             {{QStringLiteral("Own"), own},
              {QStringLiteral("OwnID"), ownID},
              {QStringLiteral("Target"), target->TableName()},
              {QStringLiteral("TargetID"), targetID}});
    // Opens a new link record with its four ends filled in and leaves it in insert state, so the
    // user can complete and post it or cancel.
    const auto startLink = [&] {
        if (!links)
            return;
        links->Insert();
        // A user without the right to insert links has been told so.
        if (TvqLiveQuery *ds = links->DatasetIfCreated(); ds && ds->State() == dsInsert) {
            ds->FieldByName(QStringLiteral("StartTable"))->SetAsString(own);
            ds->FieldByName(QStringLiteral("StartID"))->SetAsInteger(ownID);
            ds->FieldByName(QStringLiteral("EndTable"))->SetAsString(target->TableName());
            ds->FieldByName(QStringLiteral("EndID"))->SetAsInteger(targetID);
        }
    };
    // A search that failed is treated like one without a hit: a new link is started without a
    // question.
    if (!found || found->IsEmpty()) {
        startLink();
        return;
    }
    const int choice = GlobalDialogs()->SelectItemFromList(
        {QStringLiteral("Show the existing link?"), QStringLiteral("Add a NEW link?"),
         QStringLiteral("Exit with no action ... ")},
        0,
        Format(QStringLiteral("There is already a link between this %s and a %s"),
               {own, target->TableName()}));
    // With several links between the two records the one with the lowest ID is shown, as the query
    // sorts by it. The third choice matches neither branch and nothing happens.
    if (choice == 0 && links) {
        found->First();
        links->SetID(found->FieldByName(QStringLiteral("ID"))->AsInteger());
    } else if (choice == 1) {
        startLink();
    }
}

void TvqBusObjDBLayoutForm::ViewLinkedRecordsClick()
{
    if (BusinessObject)
        ShowLinks(QStringLiteral("Links data for ") + BusinessObject->FullName(),
                  BusinessObject->LinksListSQL());
}

// Gives each extension table a page with its own layout. The caller has made sure that the
// business object is a master, and the layouts stay unbound until BindLayouts().
void TvqBusObjDBLayoutForm::AddExtensionPages()
{
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObject);
    for (int i = 0; i < master->ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = master->ExtensionBOList.Items(i);
        if (!ext || ext == BusinessObject)
            continue;
        const QString name = ext->TableName();
        auto *layout = new TvqBusObjDBLayout(nullptr, name);
        SetWidgetColour(layout, ColorFromTColor(ext->Color));
        TvqTabSheet *page = FPageControl->AddTab(name + QStringLiteral(" data"), layout, ext->ImageIndex,
                                                 ColorFromTColor(ext->Color), false);
        page->setObjectName(name + QStringLiteral("EF"));
        layout->setObjectName(QStringLiteral("DataLayout") + name);
        // Two lists that have to grow together: BindLayouts() finds the business object of a
        // layout by the name at the same index.
        DetailsLayoutList << name;
        DetailsLayouts << layout;
        // The form also becomes the extension's holder, unless the extension already has a form of
        // its own, which is left in place.
        if (!ext->HolderFormIfCreated())
            ext->SetHolderForm(this);
    }
}

// Joins layouts, summaries and search panel to datasets that are open by now. What is already
// bound is skipped, so it can run in CreateGUI() and again at each LoadItems(), when a dataset
// that was missing earlier may be there.
void TvqBusObjDBLayoutForm::BindLayouts()
{
    if (DataLayout && !DataLayout->Dataset()) {
        TvqLiveQuery *ds = BusinessObject->DatasetIfCreated();
        if (ds && ds->Active())
            DataLayout->SetDataset(ds);
    }
    // The summaries take the data source of the main layout as their master, so this has to follow
    // the binding of that layout.
    if (DataLayout && DataLayout->Datasource)
        for (const QPointer<TvqReadOnlyDBLayout> &summary : std::as_const(SummaryLayouts))
            if (summary && !summary->MasterDatasource())
                summary->SetMasterDatasource(DataLayout->Datasource);
    // The field name is set before the source. The comparison keeps a repeated call from binding
    // the panel again.
    if (SearchPanel && DataLayout && DataLayout->Dataset() &&
        SearchPanel->DataSource() != DataLayout->Datasource) {
        SearchPanel->SetDataField(QStringLiteral("ID"));
        SearchPanel->SetDataSource(DataLayout->Datasource);
    }
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObject);
    if (!master)
        return;
    for (int i = 0; i < DetailsLayouts.size(); ++i) {
        TvqBusObjDBLayout *layout = DetailsLayouts[i];
        TvqBusinessObject *ext = BusinessObjectByName(DetailsLayoutList.value(i));
        if (!layout || layout->Dataset() || !ext)
            continue;
        TvqLiveQuery *ds = ext->DatasetIfCreated();
        if (ds && ds->Active())
            layout->SetDataset(ds);
    }
}

// Unlike BindLayouts(), this replaces a dataset the layout already has. A null or closed dataset
// is ignored and the old binding stays.
void TvqBusObjDBLayoutForm::BindDataSet(TvqLiveQuery *aDataSet)
{
    if (DataLayout && aDataSet && aDataSet->Active() && DataLayout->Dataset() != aDataSet)
        DataLayout->SetDataset(aDataSet);
}

// Gives null for an index outside the list and also for a layout that has been destroyed, because
// the list holds guarded pointers.
TvqBusObjDBLayout *TvqBusObjDBLayoutForm::GetDetailsLayout(int aIndex) const
{
    return aIndex >= 0 && aIndex < DetailsLayouts.size() ? DetailsLayouts[aIndex].data() : nullptr;
}

void TvqBusObjDBLayoutForm::SetColor(int aColour)
{
    const QColor colour = ColorFromTColor(aColour);
    if (DataLayout)
        SetWidgetColour(DataLayout, colour);
    SetWidgetColour(this, colour);
}

void TvqBusObjDBLayoutForm::AddNewMenuItem(const QString &aChildTable,
                                           const std::function<void(TvqAction *)> &aHandler)
{
    const TvqBusinessObject *child = BusinessObjectByName(aChildTable);
    BusinessObject->AddNewItemAction(aChildTable, child ? child->ImageIndex : -1, false, aHandler);
}

void TvqBusObjDBLayoutForm::LoadSettings()
{
    TvqForm::LoadSettings();
    // Runs before the layouts read their settings, so controls that it adds are there by then.
    LoadCustomControlsAndRTTIMethods();
    if (DataLayout && DataLayout->Dataset())
        DataLayout->LoadSettings();
    for (const QPointer<TvqBusObjDBLayout> &layout : std::as_const(DetailsLayouts))
        if (layout && layout->Dataset())
            layout->LoadSettings();
    const QString section = QStringLiteral("FormSettings");
    // Values never stored stay unset (-1): their defaults are taken when the form first floats, from
    // where it stands then.
    UnparentedHeight = FIni->ReadInteger(section, QStringLiteral("UnparentedHeight"), -1);
    UnparentedTop = FIni->ReadInteger(section, QStringLiteral("UnparentedTop"), -1);
    UnparentedLeft = FIni->ReadInteger(section, QStringLiteral("UnparentedLeft"), -1);
    UnparentedWidth = FIni->ReadInteger(section, QStringLiteral("UnparentedWidth"), -1);
    // A width an earlier version kept below the design opens at the design.
    if (UnparentedWidth >= 0 && UnparentedWidth < DesignedWidth)
        UnparentedWidth = DesignedWidth;
    KeepUnparentedBounds();
}

// Keeps the rectangle equal to the four single values; it has to be called after a change to any
// of them.
void TvqBusObjDBLayoutForm::KeepUnparentedBounds()
{
    UnparentedBounds = QRect(UnparentedLeft, UnparentedTop, UnparentedWidth, UnparentedHeight);
}

void TvqBusObjDBLayoutForm::SaveSettings()
{
    // A docked form's size belongs to its splitter and must not replace the floating one. Before
    // the settings are loaded nothing is written, or the stored values would be overwritten by the
    // designed ones.
    if (SettingsLoaded && Floating()) {
        const QString section = QStringLiteral("FormSettings");
        FIni->WriteInteger(section, QStringLiteral("UnparentedHeight"), height());
        FIni->WriteInteger(section, QStringLiteral("UnparentedTop"), y());
        FIni->WriteInteger(section, QStringLiteral("UnparentedLeft"), x());
        FIni->WriteInteger(section, QStringLiteral("UnparentedWidth"), std::max(width(), DesignedWidth));
    }
    TvqForm::SaveSettings();
}

void TvqBusObjDBLayoutForm::showEvent(QShowEvent *event)
{
    TvqBusObjForm::showEvent(event);
    if (isWindow())
        SetUpFloatingSize();
}

// Works out size and place for the first time the form floats, and does so once. It leaves without
// setting SizeSetUp while settings, screen or the layout's dataset are missing, so showEvent() or
// LoadItems() can try again later.
void TvqBusObjDBLayoutForm::SetUpFloatingSize()
{
    if (SizeSetUp || !SettingsLoaded)
        return;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The editors are there once the layout has its record (LoadItems comes back here then).
    if (DataLayout && !DataLayout->Dataset())
        return;
    const QSize area = screen->availableSize();
    // The layout is a scrolling area: what its editors need is what its content asks for, and a
    // summary below them takes its share.
    int layoutHeight = height();
    int layoutWidth = 0;
    if (DataLayout) {
        // The editors have to be arranged before the content can say how much room it needs.
        DataLayout->Arrange();
        const QWidget *content = DataLayout->widget();
        const QSize need = content ? content->sizeHint() : DataLayout->sizeHint();
        layoutHeight = std::max(DataLayout->height(), need.height() + 2 * DataLayout->frameWidth());
        layoutWidth = need.width() + 2 * DataLayout->frameWidth() + 20;
    }
    // The same 200 that AddSummaryLayout() gives the summary in the splitter.
    if (!SummaryLayouts.isEmpty())
        layoutHeight += 200;
    // Within the screen, less room for the window's frame.
    const int floatingHeight =
        std::min(UnparentedHeight > 0 ? UnparentedHeight : layoutHeight + 150, area.height() - 60);
    // A stored height wins over the computed one; otherwise 150 is added for what surrounds the
    // layout. A layout of 700 gives 850, which fits an area of 1040 because up to 980 is allowed.
    // The width is the larger of form and content, within the area less 40.
    const int floatingWidth = std::min(std::max(width(), layoutWidth), area.width() - 40);
    int top = UnparentedTop > 0 ? UnparentedTop : y();
    int left = UnparentedLeft > 0 ? UnparentedLeft : x();
    // A window that would reach below the screen is moved up. With an area of 1040, a height of
    // 850 and a top of 300 the sum is 1150, so the top becomes 1040 - 850 - 40 = 150. It does not
    // go above 0; the left edge is treated the same way.
    if (top + floatingHeight > area.height())
        top = std::max(0, area.height() - floatingHeight - 40);
    if (left + floatingWidth > area.width())
        left = std::max(0, area.width() - floatingWidth - 20);
    setGeometry(left, top, floatingWidth, floatingHeight);
    SizeSetUp = true;
}

// Puts the form into a splitter or another parent's layout. The floating bounds are taken down
// first, because the geometry means something else once the form has a parent.
void TvqBusObjDBLayoutForm::Dock(QWidget *aParent)
{
    if (isWindow() && isVisible()) {
        UnparentedHeight = height();
        UnparentedTop = y();
        UnparentedLeft = x();
        UnparentedWidth = width();
        KeepUnparentedBounds();
    }
    // Changing the parent hides a widget in Qt, which is why the form is made visible again at the
    // end.
    setParent(aParent, Qt::Widget);
    // Docked beside the grid at its floating width, never narrower than its toolbar needs.
    const int docked = width() < DesignedWidth ? std::max(UnparentedWidth, int(DesignedWidth)) : width();
    // A form narrower than the design gets its floating width, but at least 560: one of 300 with
    // no stored width (-1) becomes 560. A wider form keeps what it has.
    resize(docked, height());
    if (auto *splitter = qobject_cast<QSplitter *>(aParent)) {
        splitter->insertWidget(0, this);
        // A splitter made for the docking has no width until its page is laid out: the form's
        // share is set once it has one.
        QTimer::singleShot(0, this, [this, docked, splitter = QPointer<QSplitter>(splitter)] {
            // By the time the timer fires the form may have floated again, or the splitter may be
            // gone or hold nothing but the form; then there are no shares to set.
            if (!splitter || parentWidget() != splitter.data() || splitter->count() < 2)
                return;
            // At least 100 is left for the grid. A splitter of 1000 and a form of 560 give 560 and
            // 440; a splitter of 600 counts as 660 and gives 560 and 100, which Qt fits to the
            // real width.
            const int total = std::max(splitter->width(), docked + 100);
            splitter->setSizes({std::min(docked, total - 100), total - std::min(docked, total - 100)});
        });
    } else if (aParent && aParent->layout() && aParent->layout()->indexOf(this) < 0)
        aParent->layout()->addWidget(this);
    setVisible(true);
}

void TvqBusObjDBLayoutForm::Float(bool aBringToFront)
{
    // Read before the form is shown below, since showing it can run SetUpFloatingSize() and set
    // the flag. The first float leaves the size to that method, later ones use the remembered
    // bounds.
    const bool again = SizeSetUp;
    // A docked form floats where it stood, at its size.
    const QRect standing = isWindow() ? geometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
    setParent(ApplicationMainForm(),
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setGeometry(standing);
    // The remembered position is passed through OnScreen() for the screen the form is on now, as
    // the screen may have changed since the position was kept.
    if (again && UnparentedHeight > 0 && UnparentedWidth > 0) {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QPoint place = screen ? OnScreen(QPoint(UnparentedLeft, UnparentedTop), screen->size())
                                    : QPoint(UnparentedLeft, UnparentedTop);
        setGeometry(place.x(), place.y(), UnparentedWidth, UnparentedHeight);
    }
    setVisible(true);
    if (aBringToFront) {
        raise();
        activateWindow();
    }
}

// Binding comes first, because the floating size can be worked out only once the layout has its
// dataset. A window that was shown before its record arrived gets its size here.
void TvqBusObjDBLayoutForm::LoadItems()
{
    BindLayouts();
    TvqBusObjForm::LoadItems();
    if (isWindow() && isVisible())
        SetUpFloatingSize();
    if (BusinessObject && BusinessObject->ID() > 0)
        for (const QPointer<TvqReadOnlyDBLayout> &summary : std::as_const(SummaryLayouts))
            if (summary && summary->ID() != BusinessObject->ID())
                summary->SetID(BusinessObject->ID());
}

void TvqBusObjDBLayoutForm::FocusFirstEditor()
{
    // Once the window just shown has laid out its editors.
    QTimer::singleShot(0, this, [layout = QPointer<TvqBusObjDBLayout>(DataLayout)] {
        if (layout)
            layout->FocusFirstControl();
    });
}

// After the insert the pages and buttons still belong to the previous record, so they are loaded
// again before the focus goes to the first editor.
void TvqBusObjDBLayoutForm::tbNewClick(QObject *Sender)
{
    TvqBusObjForm::tbNewClick(Sender);
    JustBeforeShow(this);
    LoadItems();
    try {
        if (DataLayout)
            DataLayout->FocusFirstControl();
    } catch (const std::exception &) {
        // Focus is a convenience only.
    }
}

void TvqBusObjDBLayoutForm::tbDeleteClick(QObject *Sender)
{
    const TvqLiveQuery *ds = BusinessObject ? BusinessObject->DatasetIfCreated() : nullptr;
    // A record whose Complete field is true is not deleted. A table without that field, or a
    // dataset that is not open, passes this test and goes on to the base class.
    if (const TField *complete = ds && ds->Active() ? ds->FindField(QStringLiteral("Complete")) : nullptr;
        complete && complete->AsBoolean()) {
        ShowTimedMessage(QStringLiteral("Marked complete, cannot delete"));
        return;
    }
    TvqBusObjForm::tbDeleteClick(Sender);
    // A successful delete has closed the form, so this reload is for a form that stayed open.
    if (isVisible())
        LoadItems();
}

void TvqBusObjDBLayoutForm::tbCloseClick(QObject *Sender)
{
    // The window's place is taken down while it still floats, before the base class closes it.
    if (!Editing() && Floating()) {
        UnparentedHeight = height();
        UnparentedTop = y();
        UnparentedLeft = x();
        KeepUnparentedBounds();
    }
    TvqBusObjForm::tbCloseClick(Sender);
}

// Runs the form's one-time additions. Without an open dataset it returns before the flag is set,
// so a later call can still do the work.
void TvqBusObjDBLayoutForm::LoadCustomControlsAndRTTIMethods()
{
    const TvqLiveQuery *ds = BusinessObject ? BusinessObject->DatasetIfCreated() : nullptr;
    if (!ds || !ds->Active()) {
        ShowTimedMessage(QStringLiteral("Query not active, cannot register basic LUs"));
        return;
    }
    if (FLUsLoaded)
        return;
    // Set before the hooks run, so a hook that leads back here does not start the additions a
    // second time.
    FLUsLoaded = true;
    AfterCreate();
    if (OnLoadCustomControlsAndRTTIMethods)
        OnLoadCustomControlsAndRTTIMethods(this);
}

// ---------------------------------------------------------------------------------------------
// TvqFrameworkForm

TvqFrameworkForm::TvqFrameworkForm(TvqBusinessObject *aBusinessObject)
    : TvqBusObjDBLayoutForm(aBusinessObject)
{
}

// Adds the images button and the record actions, once. The flag is read before the base call,
// since that call sets it; if it is still unset afterwards, the dataset was not open and nothing
// may be added yet.
void TvqFrameworkForm::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqBusObjDBLayoutForm::LoadCustomControlsAndRTTIMethods();
    if (!first || !FLUsLoaded)
        return;
    DebugLog(Format(QStringLiteral("\"%s\" %s: Start of LiveForm LoadCustomControlsAndRTTIMethods"),
                    {ClassNameOf(this), IniName}));
    if (BusinessObject->LinkToImages)
        AddImagesViewerButton();
    // The number tells RecordActionClick() whose action it is: 0 for the form's own table, i + 1
    // for the extension at position i.
    AddRecordActions(BusinessObject->TableName(), 0);
    if (auto *master = qobject_cast<TvqMasterBO *>(BusinessObject))
        for (int i = 0; i < master->ExtensionBOList.Count(); ++i)
            if (const TvqBusinessObject *ext = master->ExtensionBOList.Items(i))
                AddRecordActions(ext->TableName(), i + 1);
    DebugLog(
        Format(QStringLiteral("\"%s\" %s: End of FrameworkForm LoadItems"), {ClassNameOf(this), IniName}));
}

// Turns the action methods of a table's dataset class and form classes into menu actions and
// returns how many were added. For "People" the form classes are looked for as "TPeopleFF" in both
// form groups; a class that is not registered adds nothing.
int TvqFrameworkForm::AddRecordActions(const QString &aTableName, int aIndex)
{
    int added = 0;
    const auto addFrom = [&](const TvqRegisteredClass *aClass) {
        if (!aClass || !aClass->MetaObject)
            return;
        for (const QString &name : TvqActionList::RecordActionMethods(*aClass->MetaObject)) {
            // Caught for each method on its own, so one that cannot be added is logged and the
            // others still get their actions.
            try {
                TvqBusinessObject *bo = BusinessObjectByName(aTableName);
                if (!bo)
                    continue;
                // A method "Send_Mail" appears as "Send Mail". The action is handed to the
                // business object and may outlive this form, so the handler holds the form through
                // a guarded pointer.
                TvqAction *a = bo->AddAction(
                    QString(name).replace(u'_', u' '),
                    [form = QPointer<TvqFrameworkForm>(this)](TvqAction *aAction) {
                        if (form)
                            form->RecordActionClick(aAction);
                    },
                    atAction, atRecord, 0, -1);
                // The handler finds the method by this name, never by what a menu shows.
                a->setObjectName(name);
                a->LinkTable = aTableName;
                // Read back as a position in the extension list, shifted by one.
                a->Tag = aIndex;
                ++added;
            } catch (const std::exception &e) {
                DebugLog(Format(QStringLiteral("Record action \"%s\" of \"%s\" not added: %s"),
                                {name, aTableName, ExceptionMessage(e)}));
            }
        }
    };
    addFrom(DataSetClassOf(aTableName));
    addFrom(RecordActionClass(QStringLiteral("uFrameworkForms.T%1FF").arg(aTableName)));
    addFrom(RecordActionClass(QStringLiteral("uEditForms.T%1FF").arg(aTableName)));
    return added;
}

// Finds the object an action was made for and invokes the method on it by name. The classes are
// tried in the order AddRecordActions() used, so a method present in both dataset and form runs on
// the dataset. If nobody has the method, the user gets a message.
void TvqFrameworkForm::RecordActionClick(TvqAction *aAction)
{
    if (!aAction || !BusinessObject)
        return;
    const QString method = aAction->objectName();
    TvqBusinessObject *target = BusinessObject;
    if (aAction->Tag > 0) {
        auto *master = qobject_cast<TvqMasterBO *>(BusinessObject);
        // Tag 2 means the extension at position 1. If it cannot be found, target is null and the
        // message below is shown.
        target = master ? master->ExtensionBOList.Items(aAction->Tag - 1) : nullptr;
    }
    if (target) {
        const QString table = target->TableName();
        if (HasMethod(DataSetClassOf(table), method)) {
            QMetaObject::invokeMethod(target->Dataset(), method.toLatin1().constData());
            return;
        }
        const TvqRegisteredClass *form =
            RecordActionClass(QStringLiteral("uFrameworkForms.T%1FF").arg(table));
        if (!form)
            form = RecordActionClass(QStringLiteral("uEditForms.T%1FF").arg(table));
        if (HasMethod(form, method)) {
            // The method is checked on the registered class but runs on the target's holder form,
            // which for an extension can be this same form.
            QMetaObject::invokeMethod(target->HolderForm(), method.toLatin1().constData());
            return;
        }
    }
    GlobalDialogs()->ShowMessage(Format(QStringLiteral("Unable to find method %s"), {method}));
}

void TvqFrameworkForm::AddContinuousImprovement()
{
    // The flag keeps a second call from adding the button and the child grid again.
    if (ContinuousImprovementAdded || !BusinessObject)
        return;
    ContinuousImprovementAdded = true;
    TvqToolButton *button = MainToolbar->AddButton(
        QStringLiteral("Add CI"), 141,
        [bo = QPointer<TvqBusinessObject>(BusinessObject)](QObject *aSender) {
            // The button holds the business object through a guarded pointer, and the dataset is
            // asked for at the time of the click, not when the button is made.
            if (bo && bo->Dataset())
                bo->Dataset()->AddCIClick(aSender);
        },
        QStringLiteral("Add CI to this Record"));
    Q_UNUSED(button);
    BusinessObject->AddChildGridItem(QStringLiteral("CIS"), QStringLiteral("LinkID"));
}

// ---------------------------------------------------------------------------------------------
// TvqLinkTableForm

TvqLinkTableForm::TvqLinkTableForm(TvqBusinessObject *aBusinessObject) : TvqFrameworkForm(aBusinessObject) {}

// The title names the record the row is linked to, so it is set again at each load. A missing
// LinkTable field shows as an empty name and a missing LinkID as 0.
void TvqLinkTableForm::LoadItems()
{
    TvqFrameworkForm::LoadItems();
    const TvqLiveQuery *ds = BusinessObject ? BusinessObject->DatasetIfCreated() : nullptr;
    if (!ds || !ds->Active())
        return;
    const TField *table = ds->FindField(QStringLiteral("LinkTable"));
    const TField *id = ds->FindField(QStringLiteral("LinkID"));
    setWindowTitle(Format(
        QStringLiteral("%s data for \"%s\" record ID: %d"),
        {BusinessObject->TableName(), table ? table->AsString() : QString(), id ? id->AsInteger() : 0}));
}

void TvqLinkTableForm::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    // The program's own record of what happened: nothing in it is added or deleted by hand.
    if (BusinessObject && IsBookkeepingTable(BusinessObject->TableName()))
        for (TvqToolButton **button : {&tbNew, &tbDelete})
            if (*button) {
                // The loop works on the addresses of the two members, so the pointer itself can be
                // cleared. SetDataButtons() and the delete handler test these pointers, and a
                // repeated call finds null and goes on.
                delete *button;
                *button = nullptr;
            }
    // The removal above may run at each call, but the combo must be added once, and only when the
    // layout has a dataset to look the fields up in.
    if (!first || !FLUsLoaded || !DataLayout || !DataLayout->Dataset())
        return;
    const TDataSet *ds = DataLayout->Dataset();
    // Both fields are needed, as table and ID together name the linked record. Their plain editors
    // are hidden and one combo takes over both values, so the user picks a record instead of
    // typing its ID.
    if (ds->FindField(QStringLiteral("LinkTable")) && ds->FindField(QStringLiteral("LinkID"))) {
        DataLayout->HideItemByFieldName(QStringLiteral("LinkTable"));
        DataLayout->HideItemByFieldName(QStringLiteral("LinkID"));
        DataLayout->AddLinkTableCombo(true, QStringLiteral("LinkTable"), QStringLiteral("LinkID"));
    }
}
