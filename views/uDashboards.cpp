/*
 * Turns the resource rows sharing one name into child views in a layout, and stores the user's
 * arrangement and colour as one settings text. RunDashboardByName asks the list for the dashboard,
 * gives it a parent, table and record ID, then calls Execute, which builds it on the first run and
 * refreshes it on later ones. Building passes each row to the maker registered for its component
 * and files the resulting queries, viewers and ID callbacks in lists that Refresh walks.
 * FLinkTable and VariableID must be set before Execute, because logging, text replacement and
 * refreshing read them. FIni carries the settings text between the settings store, the arrangement
 * and the children.
 */
#include "views/uDashboards.h"

#include "controls/uLayoutControllers.h"
#include "controls/uLayoutCustomize.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uHelpContext.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "forms/uApplicationForm.h"
#include "forms/uForms.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "views/uDataviewers.h"

#include <QAction>
#include <QApplication>

namespace {

// This key belongs to the settings store and holds the whole text; the colour key below is used
// inside that text.
const QString DashboardSettingsKey = QStringLiteral("DashboardSettings");
const QString DashboardColorKey = QStringLiteral("DashboardColor");

// False during shutdown too, so the callers' early returns also keep them off the database while
// the application is closing.
bool Connected()
{
    return DBConnected && !AppExiting;
}

int InterfaceFontSize()
{
    // The settings are not asked for while the application exits, and the size then falls back to
    // 10. The lower bound of 1 is there because QFont takes only point sizes above zero: a stored
    // 0 gives 1.
    const TvqSystemSettings *s = AppExiting ? nullptr : SystemSettings();
    return s ? qMax(1, s->GUIFontSize) : 10;
}

} // namespace

TvqDashboardChildMakers &DashboardChildMakers()
{
    // A function-local static is constructed on the first call, so makers can be registered
    // without depending on the order in which source files are initialised.
    static TvqDashboardChildMakers makers;
    return makers;
}

// ---------------------------------------------------------------------------------------------
// Base dashboard

TvqBaseDashboard::TvqBaseDashboard(QWidget *aOwner) : TvqLayoutControl(aOwner)
{
    // A look of its own: picking this dashboard's colour leaves every other layout as it was.
    FLook = *LayoutLookAndFeelList();
    SetLookAndFeel(&FLook);
    FIni = std::make_unique<TvqMemIni>();
    Root()->FillWidth = true;
    Root()->FillHeight = true;
    resize(300, height());
    QFont f = font();
    f.setPointSize(InterfaceFontSize());
    setFont(f);
    OnClick = [this] { LayoutClick(); };

    PopupMenu = new TvqPopupMenu(this);
    PopupMenu->AddItem(
        QStringLiteral("&Customize and arrange fields"), [this](QObject *) { Customize(); }, QString(), 171);
    PopupMenu->AddItem(
        QStringLiteral("Pick Colour"), [this](QObject *) { PickColour(); }, QString(), 148);
    PopupMenu->AddSpacer();
    miSaveThisLook = PopupMenu->AddItem(
        QStringLiteral("&Save Dashboard Settings"), [this](QObject *) { SaveDashboardSettingsClick(); },
        QString(), 60);
    if (Connected()) {
        GetHelpContext()->AddHelp(this, PopupMenu);
        PopupMenu->AddSpacer();
    }
    OnContextMenu = [this](const QPoint &aPos) { PopupMenu->popup(aPos); };
}

// FLook is a member of this class and is destroyed before the TvqLayoutControl base part, so the
// look is detached while both still exist.
TvqBaseDashboard::~TvqBaseDashboard()
{
    // The layouts that share no look with this one were never told of it; this one is going.
    SetLookAndFeel(nullptr);
}

TvqHelpContext *TvqBaseDashboard::GetHelpContext()
{
    // FHelpContext is a QPointer: it turns null if the context is destroyed elsewhere, and the
    // next call then makes a new one.
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

void TvqBaseDashboard::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    // A null argument becomes a fresh empty ini, because loading and saving dereference FIni
    // without testing it.
    FIni = aIni ? std::move(aIni) : std::make_unique<TvqMemIni>();
}

void TvqBaseDashboard::AddControl(QWidget *aControl)
{
    if (!aControl)
        return;
    BeginUpdate();
    // The item's name is built from the object name the control has at this moment, so that name
    // has to be set before the call: "Grid12" asks for "ItemGrid12".
    TvqLayoutItem *item =
        AddItem(Root(), QStringLiteral("Item") + aControl->objectName(), aControl, QString(), false);
    item->FillWidth = true;
    item->FillHeight = true;
    AddSplitter(true);
    EndUpdate();
}

TvqLayoutSplitter *TvqBaseDashboard::AddSplitter(bool aHorizontal)
{
    TvqLayoutSplitter *splitter =
        TvqLayoutControl::AddSplitter(Root(), QStringLiteral("Splitter"), aHorizontal);
    splitter->FillWidth = aHorizontal;
    splitter->FillHeight = !aHorizontal;
    return splitter;
}

bool TvqBaseDashboard::TooManyItems() const
{
    // A missing root counts as too many, which lets callers use this single test before walking
    // the items. The limit itself is excluded: 999 elements pass, 1000 do not.
    return !Root() || ElementCount() >= MaxItems;
}

void TvqBaseDashboard::ControlsLoadSettings()
{
    if (TooManyItems())
        return;
    // Children are reached through the ISaveable interface alone; an item whose control does not
    // implement it is passed over.
    for (TvqLayoutItem *item : AbsoluteItems())
        if (auto *saveable = qobject_cast<ISaveable *>(item->ItemControl()))
            saveable->LoadSettings();
}

void TvqBaseDashboard::ControlsSaveSettings()
{
    if (TooManyItems())
        return;
    for (TvqLayoutItem *item : AbsoluteItems())
        if (auto *saveable = qobject_cast<ISaveable *>(item->ItemControl())) {
            // SetIni takes ownership, so each child receives its own copy of the text and FIni
            // stays with the dashboard.
            auto ini = std::make_unique<TvqMemIni>();
            ini->SetAsString(FIni->AsString());
            saveable->SetIni(std::move(ini));
            saveable->SaveSettings();
        }
}

QColor TvqBaseDashboard::DashboardColor() const
{
    return GroupColour();
}

void TvqBaseDashboard::SetDashboardColor(const QColor &aColour)
{
    // An invalid colour changes nothing, so PickColour can hand over the dialog's result without
    // testing it.
    if (!aColour.isValid())
        return;
    FLook.GroupColor = aColour;
    QPalette p = palette();
    p.setColor(QPalette::Window, aColour);
    setPalette(p);
    // FLook was changed in place and its address is the same as before, so the layout has to be
    // told explicitly.
    LayoutLookAndFeelChanged(&FLook);
}

void TvqBaseDashboard::LoadSettings()
{
    BeginUpdate();
    // The destructor of this local ends the update on every way out, including the early return
    // without a connection and an exception; a plain call at the end would leave the layout locked
    // in those cases.
    struct TEnd
    {
        TvqBaseDashboard *D;
        ~TEnd() { D->EndUpdate(); }
    } end{this};
    if (objectName().trimmed().isEmpty())
        DebugLog(Format(QStringLiteral("*** ERR: Dashboard created with no \"Name\", will not SAVE SETTINGS "
                                       "correctly \"%s\""),
                        {QString::fromLatin1(metaObject()->className())}));
    if (!Connected())
        return;
    const QString text = SysIni()->ReadString(SettingsSection(), DashboardSettingsKey, QString(), false);
    FIni->SetAsString(text);
    // An empty text means nothing was stored, and the arrangement made while building stays.
    if (!text.isEmpty())
        LoadArrangement(*FIni);
    // The current colour is the default, so a text without the colour key leaves the dashboard
    // looking as it does.
    const int stored =
        FIni->ReadInteger(SettingsSection(), DashboardColorKey, TColorFromColor(DashboardColor()));
    SetDashboardColor(ColorFromTColor(stored));
    ControlsLoadSettings();
}

void TvqBaseDashboard::SaveSettings()
{
    // Cleared first because an empty text is how callers recognise success. Failures caught below
    // are recorded here instead of being thrown.
    FLastSaveError.clear();
    if (!Connected()) {
        FLastSaveError =
            QStringLiteral("There is no database connection, the dashboard settings were not saved.");
        return;
    }
    try {
        ControlsSaveSettings();
        // The arrangement replaces its own sections of the text and leaves the children's keys.
        SaveArrangement(*FIni);
        FIni->WriteInteger(SettingsSection(), DashboardColorKey, TColorFromColor(DashboardColor()));
        // Taken only after the arrangement and the colour are in FIni; anything written to it
        // later would miss this save.
        const QString text = FIni->AsString();
        SysIni()->WriteString(SettingsSection(), DashboardSettingsKey, text, false);
        // The store reports no failure of its own: what it holds now tells.
        if (SysIni()->ReadString(SettingsSection(), DashboardSettingsKey, QString(), false) != text)
            FLastSaveError =
                QStringLiteral("The dashboard settings could not be written to the settings store.");
    } catch (const std::exception &e) {
        FLastSaveError = QStringLiteral("The dashboard settings were not saved: ") + ExceptionMessage(e);
    }
}

void TvqBaseDashboard::SaveDashboardSettingsClick()
{
    SaveSettings();
    if (!FLastSaveError.isEmpty()) {
        GlobalDialogs()->ShowMessage(FLastSaveError);
        return;
    }
    // Reached only after a successful save. A failure returns earlier and leaves the command
    // enabled for another try; Customize enables it again.
    miSaveThisLook->setEnabled(false);
    ShowTimedMessage(QStringLiteral("Done"));
}

void TvqBaseDashboard::Customize()
{
    miSaveThisLook->setEnabled(true);
    // The form is made once and reused. The QPointer turns null if the form is destroyed, so a
    // later call makes another.
    if (!FCustomizeForm)
        FCustomizeForm = new TvqLayoutCustomizeForm(this);
    FCustomizeForm->show();
    FCustomizeForm->raise();
}

void TvqBaseDashboard::PickColour()
{
    const QColor colour = GlobalDialogs()->GetColour(DashboardColor());
    SetDashboardColor(colour);
}

void TvqBaseDashboard::LayoutClick()
{
    // Arranging again at once stands in for the narrower width the client alignment undoes.
    Arrange();
}

// ---------------------------------------------------------------------------------------------
// Dashboard of Resources rows

TvqDashboard::TvqDashboard(QWidget *aOwner) : TvqBaseDashboard(aOwner)
{
    // The default place to appear in; RunDashboardByName may replace it before Show reads it.
    CreationParent = aOwner;
    LocalQ = new TvqQuery(this);
}

TvqDashboard::~TvqDashboard() = default;

void TvqDashboard::SetLinkTable(const QString &aLinkTable)
{
    FLinkTable = aLinkTable;
    // Reset before the query, so a table without a row gets icon 0 and not the icon of the table
    // set before it.
    ImageIndex = 0;
    std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral(" SELECT Icon FROM BusinessObjects WHERE Name = :Name "),
                  {{QStringLiteral("Name"), aLinkTable}});
    if (rows->Active() && !rows->IsEmpty())
        ImageIndex = rows->Fields()[0]->AsInteger();
}

// The single path by which every kind of child joins the dashboard. It returns null, and registers
// nothing, when the component has no maker, the maker throws or the maker gives no control.
// VariableID and FLinkTable must already be set, since the replaced text is computed here.
QWidget *TvqDashboard::AddChild(const QString &aComponent, int aID, TvqResource *aResource,
                                const QString &aSQLStr, const QString &aDescription, bool aUseSaveID)
{
    // For an unknown component the hash returns a default-constructed function, which is empty and
    // tests false.
    const TvqDashboardChildMaker maker = DashboardChildMakers().Makers.value(aComponent);
    if (!maker)
        return nullptr;
    TvqDashboardChildRequest request;
    request.Dashboard = this;
    request.Resource = aResource;
    request.ID = aID;
    // Both texts travel with the request: the raw one so that a refresh can apply another record,
    // the replaced one with the present record applied.
    request.SQLStr = aSQLStr;
    request.ReplacedSQL = TvqQuery::ReplaceBOText(aSQLStr, VariableID, FLinkTable);
    request.Description = aDescription;
    request.UseSaveID = aUseSaveID;
    TvqDashboardChild child;
    try {
        child = maker(request);
    } catch (const std::exception &e) {
        // One child that cannot be made leaves the others standing.
        DebugLog(Format(QStringLiteral("Dashboard \"%s\": the %s %d was not made: %s"),
                        {DashboardName, aComponent, aID, ExceptionMessage(e)}));
        return nullptr;
    }
    if (!child.Control)
        return nullptr;
    // These lists hold QPointers, so a child destroyed later becomes a null entry that Refresh
    // skips.
    if (child.Query)
        QueryList.append(child.Query);
    if (auto *viewer = qobject_cast<TvqDataviewer *>(child.Control))
        DVList.append(viewer);
    if (child.SetID)
        FIDTakers.append(child.SetID);
    if (!child.Placed) {
        AddControl(child.Control);
        // Build reads this count to decide whether a board must share the layout; children that
        // placed themselves are not counted.
        ++FLaidOut;
    }
    return child.Control;
}

QWidget *TvqDashboard::AddChart(int aResourceID, const QString &aSQLStr, const QString &, bool aUseSaveID)
{
    return AddChild(QStringLiteral("Chart"), aResourceID, ResourceByID(aResourceID), aSQLStr, QString(),
                    aUseSaveID);
}

TvqDataGrid *TvqDashboard::AddGrid(int aSaveID, const QString &aSQLStr, const QString &aTitle)
{
    // The cast gives null if the registered maker returned another class of widget, even though
    // that widget has been added.
    return qobject_cast<TvqDataGrid *>(
        AddChild(QStringLiteral("Grid"), aSaveID, ResourceByID(aSaveID), aSQLStr, aTitle, true));
}

QWidget *TvqDashboard::AddCube(int aSaveID, const QString &aSQLStr, const QString &aDescription)
{
    return AddChild(QStringLiteral("Cube"), aSaveID, ResourceByID(aSaveID), aSQLStr, aDescription, true);
}

void TvqDashboard::AddKanbanBoard(TvqResource &aResource)
{
    if (QWidget *board = AddChild(QStringLiteral("Kanban Board"), aResource.ID, &aResource, aResource.SQLStr,
                                  aResource.Description, true))
        KanbanBoard = board;
}

void TvqDashboard::resizeEvent(QResizeEvent *event)
{
    TvqBaseDashboard::resizeEvent(event);
    // A board alone follows the dashboard's full rectangle. Once it is a layout item the layout
    // sets its geometry, and doing so here would overrule that.
    if (KanbanBoard && !FBoardLaidOut)
        KanbanBoard->setGeometry(rect());
}

void TvqDashboard::AddDataviewer(int aSaveID, const QString &aSQLStr)
{
    AddChild(QStringLiteral("Dataviewer"), aSaveID, ResourceByID(aSaveID), aSQLStr, QString(), true);
}

void TvqDashboard::Build()
{
    // Execute tests this count, so a dashboard whose rows produced no query or viewer is still
    // refreshed, not built twice.
    ++BuildCount;
    // The object name is also the settings section, so it has to be set before LoadSettings runs.
    setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(DashboardName));
    if (!Connected())
        return;
    struct TRow
    {
        int ID;
        QString Component, LinkTable, SQLStr, Description;
    };
    // The rows are copied out first because the resources query is shared, and making children
    // runs code that may move its cursor.
    QList<TRow> rows;
    {
        TvqResourcesQ *q = ResourcesQ();
        for (q->First(); q->Active() && !q->Eof(); q->Next()) {
            if (q->FieldByName(QStringLiteral("Name"))->AsString() != DashboardName)
                continue;
            rows.append({q->FieldByName(QStringLiteral("ID"))->AsInteger(),
                         q->FieldByName(QStringLiteral("Component"))->AsString(),
                         q->FieldByName(QStringLiteral("LinkTable"))->AsString(),
                         q->FieldByName(QStringLiteral("SQLStr"))->AsString(),
                         q->FieldByName(QStringLiteral("Description"))->AsString()});
        }
    }
    // The table is set before each child is made because AddChild reads it: with rows linked to A
    // and then B, the first child's text is prepared with A and the second's with B.
    for (const TRow &row : rows) {
        // The last row decides the dashboard's table and icon.
        SetLinkTable(row.LinkTable);
        if (row.Component == QLatin1String("Chart"))
            AddChart(row.ID, row.SQLStr, row.Description, true);
        else if (row.Component == QLatin1String("Grid"))
            AddGrid(row.ID, row.SQLStr, row.Description);
        else if (row.Component == QLatin1String("Cube"))
            AddCube(row.ID, row.SQLStr, row.Description);
        else if (row.Component == QLatin1String("Kanban Board")) {
            // AddKanbanBoard takes a reference, so a board row whose resource is not found is
            // skipped; the other kinds accept a null resource.
            if (TvqResource *res = ResourceByID(row.ID))
                AddKanbanBoard(*res);
        } else if (row.Component == QLatin1String("Dataviewer"))
            AddDataviewer(row.ID, row.SQLStr);
    }
    // Filling the dashboard, a board would hide the charts, grids and cubes beside it.
    if (KanbanBoard && FLaidOut > 0 && !FBoardLaidOut) {
        AddControl(KanbanBoard);
        FBoardLaidOut = true;
    }
}

void TvqDashboard::Execute()
{
    if (Connected() && DBObject()->TableExists(QStringLiteral("EditHistory")))
        TvqDBLog::LogEditHistory(FLinkTable, DashboardName, -1, VariableID);
    TvqDBLog::LogActivity(aatAnalysis, DashboardName, FLinkTable, VariableID, 1);
    // The build count covers dashboards whose children have neither queries nor viewers. This path
    // does not load settings again, so an arrangement the user has changed but not saved survives.
    if (!QueryList.isEmpty() || !DVList.isEmpty() || BuildCount > 0) {
        Refresh();
        Show();
        return;
    }
    // Settings come last because they need the object name and the layout items that Build
    // creates.
    Build();
    Show();
    LoadSettings();
}

void TvqDashboard::Refresh()
{
    for (const QPointer<TvqQuery> &q : std::as_const(QueryList)) {
        if (!q)
            continue;
        // The raw text is the starting point each time, so the record can differ from one refresh
        // to the next.
        const QString stored = q->StoredSQLStr;
        // A text goes through unchanged when it has no table marker and either there is no record
        // or it has no %d. For record 42, table Orders and a text containing %d, the outer test
        // fails and the call below gets the text, Orders and 42. A text containing "[BO Orders]"
        // also reaches that call when the record is 0.
        if (VariableID <= 0 || !stored.contains(QLatin1String("%d"))) {
            if (!stored.contains(QStringLiteral("[BO ") + FLinkTable + u']')) {
                q->RefreshData(stored);
                continue;
            }
        }
        if (!FLinkTable.isEmpty())
            q->RefreshDataRemovingBO(stored, FLinkTable, VariableID);
        else
            q->RefreshData(stored, {VariableID});
    }
    // Viewers take their statement from the resource as it is now, not from a stored copy; those
    // without a positive SaveID, or whose resource is not found, are left alone.
    for (const QPointer<TvqDataviewer> &viewer : std::as_const(DVList))
        if (viewer && viewer->SaveID >= 1)
            if (TvqResource *res = ResourceByID(viewer->SaveID))
                viewer->Execute(TvqQuery::ReplaceBOText(res->SQLStr, VariableID, FLinkTable));
    // Nothing here tells whether a callback's child still exists, so a maker whose child can go
    // first has to test that inside the function.
    for (const std::function<void(int)> &take : std::as_const(FIDTakers))
        take(VariableID);
}

void TvqDashboard::Show()
{
    if (auto *pages = qobject_cast<TvqPageControl *>(CreationParent.data())) {
        // A page of this name is brought to the front if there is one, so repeated runs do not add
        // a second tab.
        if (pages->SendFocusToPage(DashboardName))
            return;
        TvqTabSheet *sheet = pages->AddTab(DashboardName, this, ImageIndex, QColor(), true);
        pages->SetActivePage(sheet);
        return;
    }
    if (QWidget *form = CreationParent.data(); form && form->isWindow()) {
        form->setWindowTitle(DashboardName);
        form->show();
        return;
    }
    show();
}

// ---------------------------------------------------------------------------------------------
// Dashboards by name

TvqDashboardList::TvqDashboardList(QObject *aOwner) : QObject(aOwner)
{
    setObjectName(QStringLiteral("DashboardList"));
}

TvqDashboardList::~TvqDashboardList()
{
    // Dashboards that never found a page are top-level windows of the list's own.
    for (auto &entry : List)
        if (entry.second && !entry.second->parent())
            delete entry.second.data();
}

bool TvqDashboardList::IsDashboardPresent(const QString &aName) const
{
    // An entry counts only while its dashboard is alive; the name of a freed one is reported as
    // absent.
    for (const auto &entry : List)
        if (entry.first.compare(aName, Qt::CaseInsensitive) == 0 && entry.second)
            return true;
    return false;
}

TvqDashboard *TvqDashboardList::DashboardByName(const QString &aName)
{
    for (const auto &entry : List)
        if (entry.first.compare(aName, Qt::CaseInsensitive) == 0 && entry.second)
            return entry.second;
    return AddDashboard(aName);
}

TvqDashboard *TvqDashboardList::AddDashboard(const QString &aName)
{
    ShowTimedMessage(QStringLiteral("Fetching system-dashboard data, please wait"));
    DebugLog(Format(QStringLiteral("Adding dashboard: %s to the DashboardsList"), {aName}));
    // Without a main form the owner is null, and the dashboard starts as a top-level widget that
    // the list's destructor deletes if it never gains a parent.
    QWidget *owner = MainApplicationForm ? static_cast<QWidget *>(MainApplicationForm->PageControl) : nullptr;
    auto *dashboard = new TvqDashboard(owner);
    dashboard->DashboardName = aName;
    // A closed tab frees its dashboard: the name is then made again on its next use.
    List.removeIf([&aName](const auto &aEntry) {
        // A live entry of the same name is dropped as well, which keeps one entry per name; its
        // dashboard is forgotten by the list, not deleted.
        return !aEntry.second || aEntry.first.compare(aName, Qt::CaseInsensitive) == 0;
    });
    List.append({aName, dashboard});
    return dashboard;
}

TvqDashboardList *DashboardList()
{
    // The QPointer notices when the owner has destroyed the list, and the next call makes a new
    // one where a plain static pointer would dangle.
    static QPointer<TvqDashboardList> list;
    if (!list) {
        QObject *owner = ApplicationMainForm();
        if (!owner)
            owner = QCoreApplication::instance();
        list = new TvqDashboardList(owner);
    }
    return list;
}

void RunDashboardByName(const QString &aName, const QString &aLinkTable, int aVariableID, QWidget *aParent)
{
    TvqDashboard *dashboard = DashboardList()->DashboardByName(aName);
    if (!aParent && MainApplicationForm)
        aParent = MainApplicationForm->PageControl;
    // With neither a given parent nor a main form, the dashboard keeps the parent it already has.
    if (aParent)
        dashboard->CreationParent = aParent;
    // Table and record are set before Execute, which logs them at once and passes them on to the
    // build or the refresh.
    dashboard->SetLinkTable(aLinkTable);
    dashboard->VariableID = aVariableID;
    dashboard->Execute();
}
