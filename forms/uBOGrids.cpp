/*
 * Builds three kinds of grid on a common data grid, and the provider that writes a client
 * dataset's changes back to a table. The view grid gets its statement and search drop-down from
 * SetTableName; a chosen search enters LoadGrid, which runs the query and ends in FinishLoad, at
 * once or after a pause when no rows came. The child grid runs one statement again for each master
 * ID. In the client-dataset grid, rows pass from query to provider to client dataset, and changes
 * return through ApplyChange. A different statement raises SQLChanged, which marks the columns for
 * rebuilding.
 */
#include "forms/uBOGrids.h"

#include "data/uActivityLog.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uLiveQuery.h"
#include "data/uResources.h"
#include "forms/uApplicationForm.h"
#include "forms/uGridsSearches.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Format.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

namespace {

const QString NoSQLResources =
    QStringLiteral("No SQL Resources supplied to activate data of this grid with the ID you have clicked.");

// Keeps the dataset's bound controls still while a search runs.
class TControlsDisabled
{
  public:
    // Each DisableControls is matched by one EnableControls, on Release or at the end of the
    // scope, so an early return or an exception cannot leave the controls frozen. A null dataset
    // makes the guard do nothing.
    explicit TControlsDisabled(TDataSet *aDataSet) : FDataSet(aDataSet)
    {
        if (FDataSet)
            FDataSet->DisableControls();
    }
    ~TControlsDisabled() { Release(); }
    // A copy would enable the controls a second time for a single disable.
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;
    void Release()
    {
        if (FDataSet)
            FDataSet->EnableControls();
        // Clearing the pointer makes a second Release harmless, so the destructor adds nothing
        // after LoadGrid has released the guard early.
        FDataSet = nullptr;
    }

  private:
    // Turns null if the dataset is destroyed while the guard is still alive, and Release then
    // skips it.
    QPointer<TDataSet> FDataSet;
};

void Message(const QString &aText)
{
    // Without a dialogs object the text is dropped and the caller carries on.
    if (GlobalDialogs())
        GlobalDialogs()->ShowMessage(aText);
}

} // namespace

// ---- the business object's view grid

std::chrono::milliseconds &TvqBOViewGrid::EmptyResultWait()
{
    // One value shared by all view grids. Callers get a reference and may change it; at zero or
    // below, LoadGrid finishes an empty search directly instead of starting a timer.
    static std::chrono::milliseconds wait{2000};
    return wait;
}

TvqBOViewGrid::TvqBOViewGrid(QWidget *aOwner) : TvqDataGrid(aOwner)
{
    IniTableName = QStringLiteral("Searches");
}

TvqBOViewGrid::~TvqBOViewGrid() = default;

QString TvqBOViewGrid::GetTableName()
{
    return FViewTableName;
}

void TvqBOViewGrid::SetTableName(const QString &aTableName)
{
    // Kept here because GetTableName answers from this field, whether or not the query is open.
    FViewTableName = aTableName;
    TvqDataGrid::SetTableName(aTableName);
    // The layout name is the table name without spaces, commas and stops, plus a suffix: "Order
    // Lines" gives "OrderLinesViewGrid".
    SetIniName(TvqFrameworkFunctions::RemoveSpacesCommasStops(aTableName) + QStringLiteral("ViewGrid"));
    IniTableName = QStringLiteral("Searches");
    // A table without a business object keeps the statement it had; LoadGrid reports an empty one
    // when a search is run.
    if (TvqBusinessObject *bo = BusinessObjectByName(aTableName))
        SetSQLStr(bo->ViewScript());
    // Raised even when the statement is the same text as before, since the table itself may have
    // changed.
    SQLChanged = true;
    // Must come before the next line: the first call creates the SearchPopup that is used there.
    AddBusObjGUI();
    SearchPopup->SetSearchViewName(aTableName);
}

void TvqBOViewGrid::SetSQLStr(const QString &aSQLStr)
{
    // The flag is only raised here, not lowered, so storing the same text twice does not cancel a
    // column rebuild that is still due.
    if (aSQLStr != SQLStr())
        SQLChanged = true;
    StoreSQLStr(aSQLStr);
}

void TvqBOViewGrid::AddBusObjGUI()
{
    // SetTableName calls this each time, so the flag keeps a second table name from adding a
    // second set of controls.
    if (FBusObjGUIAdded)
        return;
    FBusObjGUIAdded = true;
    SearchPopup = new TvqGridSearchPopupEdit(Toolbar());
    SearchPopup->setObjectName(QStringLiteral("SearchPopup"));
    SearchPopup->setMinimumWidth(220);
    Toolbar()->AddControl(SearchPopup);
    // The link from the drop-down to the grid: a search finished in its panel arrives here and is
    // run by LoadGrid.
    SearchPopup->SearchesPanel()->OnSearchDone = [this](const QString &aName, const QString &aFilter,
                                                        const QString &aSettings, int aSaveID) {
        LoadGrid(aName, aFilter, aSettings, aSaveID);
    };

    AddDataButton = new QPushButton(QStringLiteral("Add data-record to this grid"), this);
    AddDataButton->setObjectName(QStringLiteral("AddDataButton"));
    AddDataButton->setFixedSize(200, 40);
    if (ImageResources() && ImageResources()->ToolbarImages)
        AddDataButton->setIcon(ImageResources()->ToolbarImages->Icon(4));
    AddDataButton->setVisible(false);
    connect(AddDataButton, &QPushButton::clicked, this, &TvqBOViewGrid::AddDataClick);
    EmptyHint = new QLabel(QStringLiteral("No search has run yet. Press Enter in the \"Basic Search\" box "
                                          "above to list all records, or pick a search from its drop-down."),
                           this);
    EmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    EmptyHint->setAlignment(Qt::AlignCenter);
    EmptyHint->setWordWrap(true);
    // The hint is only needed while the query is closed; FinishLoad hides it once a search has
    // ended.
    EmptyHint->setVisible(!Q()->Active());
    PlaceAddDataButton();

    FAddDataItem = OptionsMenu()->AddItem(
        QStringLiteral("Add data-record to this grid"), [this](QObject *) { AddDataClick(); }, QString(), 4);
    const QList<QAction *> items = OptionsMenu()->actions();
    // AddItem need not place the action at the top, so it is taken out and put before the present
    // first action. Nothing is moved when it already stands first.
    if (!items.isEmpty() && items.first() != FAddDataItem) {
        OptionsMenu()->removeAction(FAddDataItem);
        OptionsMenu()->insertAction(items.first(), FAddDataItem);
    }
}

void TvqBOViewGrid::AddDataClick()
{
    const QString table = GetTableName();
    // With no dialogs object the question cannot be asked, which counts as a no.
    if (!GlobalDialogs() ||
        !GlobalDialogs()->SimpleCheck(Format(QStringLiteral("Add data record to \"%s\"?"), {table})))
        return;
    if (TvqBusinessObject *bo = BusinessObjectByName(table))
        bo->Insert();
}

void TvqBOViewGrid::resizeEvent(QResizeEvent *aEvent)
{
    TvqDataGrid::resizeEvent(aEvent);
    PlaceAddDataButton();
}

void TvqBOViewGrid::PlaceAddDataButton()
{
    // Resize events can arrive before AddBusObjGUI has made the hint and the button, so both are
    // tested before use.
    if (EmptyHint) {
        const QRect area = GridView()->geometry();
        // The hint takes the middle two thirds of the view's width, a third of the way down: a
        // view 600 wide and 300 high at the origin puts it at 100,100 with a width of 400.
        EmptyHint->setGeometry(area.x() + area.width() / 6, area.y() + area.height() / 3,
                               area.width() * 2 / 3, 60);
        EmptyHint->raise();
    }
    if (!AddDataButton)
        return;
    int columns = 0;
    const QHeaderView *h = GridView()->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            columns += h->sectionSize(c);
    // Aims at the middle of the visible columns, but not beyond half the primary screen. Columns
    // 1000 wide on a 1920 screen give 500, so the button's left edge goes to 420; columns 100 wide
    // give 50 - 80 = -30, which is raised to 0.
    int half = columns / 2;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        half = qMin(half, screen->geometry().width() / 2);
    // Kept inside the grid when the columns are few or the grid is small.
    const int left = qBound(0, half - 80, qMax(0, width() - AddDataButton->width()));
    // A height of 600 gives 300 - 120 = 180. In a grid lower than the button the upper limit
    // becomes 0 and the button stays at the top edge.
    const int top = qBound(0, height() / 2 - 120, qMax(0, height() - AddDataButton->height()));
    AddDataButton->move(left, top);
    AddDataButton->raise();
}

bool TvqBOViewGrid::QueryActive() const
{
    return Q() && Q()->Active();
}

void TvqBOViewGrid::FocusGrid()
{
    GridView()->setFocus();
}

void TvqBOViewGrid::RowsChanged()
{
    // Before the first finished search there is no search name to put in the title, so row changes
    // are ignored until FinishLoad sets the flag.
    if (!FSearchShown)
        return;
    const QString table = GetTableName();
    // A closed query counts as 0 records, yet the button below stays hidden for it, since that
    // also requires an open query.
    const int count = Q()->Active() ? Q()->RecordCount() : 0;
    // The centre button belongs to an empty grid only: it goes once a row is there.
    if (AddDataButton)
        AddDataButton->setVisible(Q()->Active() && count == 0);
    if (!FParamsDescription.isEmpty())
        Toolbar()->SetTitle(Format(QStringLiteral("%s - %s. %s. %d records. "),
                                   {table, FSearchName, FParamsDescription, count}));
    else
        Toolbar()->SetTitle(Format(QStringLiteral("%s - %s. %d records. "), {table, FSearchName, count}));
}

void TvqBOViewGrid::FollowRecord(int aID)
{
    if (!Q()->Active())
        return;
    // A failed refresh is shown as a timed message rather than passed on to the edit form's save
    // or delete; the title and button are brought up to date either way.
    try {
        Q()->Refresh();
        // An ID of 0 or less, or rows without an ID field, leaves the current row where the
        // refresh put it.
        if (aID > 0 && Q()->FindField(QStringLiteral("ID")))
            Q()->Locate(QStringLiteral("ID"), aID);
    } catch (const std::exception &e) {
        ShowTimedMessage(ExceptionMessage(e));
    }
    RowsChanged();
}

void TvqBOViewGrid::LoadGrid(const QString &aSearchName, const QString &aFilterStr,
                             const QString &aSettingsStr, int aSaveID)
{
    // Holds the bound controls until this method returns, including through a direct FinishLoad.
    // The delayed path releases them earlier.
    TControlsDisabled still(Q());
    const QString table = GetTableName();
    TvqDBObject *db = DBObject();
    // An object level equal to or above the connection's refuses the load: 3 against 3 is refused,
    // 2 against 3 goes on. The test applies only when both the business object and the connection
    // object exist.
    if (TvqBusinessObject *bo = BusinessObjectByName(table);
        bo && db && bo->SecurityLevel >= db->FSecurityLevel) {
        Message(QStringLiteral("You do not have adequate security to view this part of the database"));
        return;
    }
    if (SQLStr().isEmpty()) {
        Message(Format(QStringLiteral("No SQL provided for Grid \"%s\""), {table}));
        return;
    }
    // The search's WHERE text is put into the view's statement here; the stored statement stays
    // unfilled, so the next search starts from it again.
    QString sql = FormatSQL(SQLStr(), {aFilterStr});
    if (db && db->TestingUnderway)
        sql = TvqDBObject::ReplaceParamsInSQLStr(sql);
    // Layout text and save ID are set before the query runs, so anything that reacts to its
    // opening already finds those of the new search.
    SettingsString = aSettingsStr;
    SetSaveID(aSaveID);
    // Numbers this search. If search 1 comes back empty and search 2 starts during the pause, the
    // count is 2 when the first timer fires, and its FinishLoad is dropped.
    const int load = ++FLoadCount;
    Q()->RefreshData(sql);
    // Read now and handed on by value, so a delayed finish shows the parameters this search ran
    // with.
    const QString description = Q()->ParamsDescription();
    if (Q()->Active() && Q()->IsEmpty()) {
        ShowTimedMessage(QStringLiteral("No Records Returned ... "));
        const auto wait = EmptyResultWait();
        if (wait.count() > 0) {
            // The guard would end at the return below anyway; releasing it first lets the controls
            // show the empty result before the timer is started.
            still.Release();
            QPointer<TvqBOViewGrid> self(this);
            QTimer::singleShot(wait, this, [self, load, aSearchName, description] {
                if (self && self->FLoadCount == load)
                    self->FinishLoad(aSearchName, description);
            });
            return;
        }
    }
    FinishLoad(aSearchName, description);
}

void TvqBOViewGrid::FinishLoad(const QString &aSearchName, const QString &aParamsDescription)
{
    const QString table = GetTableName();
    ShowTimedMessage(QStringLiteral("-") + table + QStringLiteral("- ") + QStringLiteral("\n\r") +
                     aSearchName + QStringLiteral(" grid-view loaded"));
    // LoadGrid can be called on a grid that has had no SetTableName, and then there is no
    // drop-down to update.
    if (SearchPopup) {
        SearchPopup->setText(aSearchName);
        SearchPopup->CheckSearchItem(aSearchName);
    }
    TvqDBLog::LogActivity(aatSearches, aSearchName, table, -1, 1);
    FSearchName = aSearchName;
    FParamsDescription = aParamsDescription;
    // Name, description and flag must be set before RowsChanged, which returns early without the
    // flag and builds the title from the other two.
    FSearchShown = true;
    RowsChanged();
    if (EmptyHint)
        EmptyHint->setVisible(false);
    if (AddDataButton) {
        AddDataButton->setVisible(Q()->Active() && Q()->IsEmpty());
        PlaceAddDataButton();
    }
}

void TvqBOViewGrid::ShowLinkedObject()
{
    // A handler set by the grid's owner replaces the docking below entirely.
    if (OnDblClick) {
        OnDblClick(*this);
        return;
    }
    TvqBusinessObject *bo = BusinessObjectByName(GetTableName());
    QWidget *holder = parentWidget();
    // Docking needs a business object and a place for the splitter: the grid's parent, or a
    // splitter made earlier. Otherwise the base grid's behaviour applies.
    if (!bo || (!holder && !Splitter)) {
        TvqDataGrid::ShowLinkedObject();
        return;
    }
    const int id = ID();
    if (id <= 0) {
        // No row to open: a new record takes the one road of the grid's "Add data-record" item,
        // never an empty record opened (which would write the record being entered).
        if (Q()->Active() && Q()->IsEmpty())
            AddDataClick();
        return;
    }
    QWidget *form = bo->HolderForm();
    if (!form)
        return;
    int width = 0;
    // Once docked, the form keeps whatever width the user dragged it to. Only when it comes from
    // outside the splitter is its undocked width looked up; 0 means leave the form's width alone.
    if (!Splitter || form->parentWidget() != Splitter.data())
        if (IvqBusObjEditForm *f = bo->EditForm())
            width = f->UnparentedBounds.width();
    if (!Splitter) {
        // The splitter takes the grid's place in its parent, the edit form to the left of the grid.
        auto *splitter = new QSplitter(Qt::Horizontal, holder);
        splitter->setObjectName(QStringLiteral("Splitter"));
        splitter->setChildrenCollapsible(false);
        if (QLayout *l = holder->layout())
            delete l->replaceWidget(this, splitter);
        else
            splitter->setGeometry(geometry());
        // Makes the splitter the grid's parent, so it has to follow the replacement in the old
        // layout and the reading of the grid's geometry.
        splitter->addWidget(this);
        splitter->setStretchFactor(0, 1);
        splitter->show();
        Splitter = splitter;
    }
    bo->SetParent(Splitter);
    // Arranges the form only if SetParent really put it in the splitter.
    if (form->parentWidget() == Splitter.data()) {
        if (Splitter->indexOf(form) != 0)
            Splitter->insertWidget(0, form);
        // With the form inserted at index 0 the grid has moved to index 1, so the factors are set
        // again: extra width goes to the grid, not the form.
        Splitter->setStretchFactor(0, 0);
        Splitter->setStretchFactor(1, 1);
    }
    if (width > 0)
        form->resize(width, form->height());
    // The splitter's bar stands right of the form; the form keeps its width.
    const int at = form->width();
    // The grid gets what remains, at least one pixel: a splitter 1000 wide with a form of 400 and
    // a bar of 5 leaves 595.
    Splitter->setSizes({at, qMax(1, Splitter->width() - at - Splitter->handleWidth())});
    // The record is opened last, when the form already has its place and width.
    bo->SetID(id);
}

QWidget *BusinessObjectViewGrid(TvqBusinessObject &aBO, QWidget *aExisting)
{
    TvqPageControl *pages = MainApplicationForm ? MainApplicationForm->PageControl : nullptr;
    // A grid that exists is reused. Its tab is found by ancestry rather than by direct parent, so
    // it is still found after docking has put a splitter between the two.
    if (auto *grid = qobject_cast<TvqBOViewGrid *>(aExisting)) {
        if (pages)
            for (TvqTabSheet *sheet : pages->Pages())
                if (sheet->isAncestorOf(grid)) {
                    pages->SetTabVisibleOf(sheet, true);
                    pages->SetActivePage(sheet);
                }
        return grid;
    }
    const QString table = aBO.TableName();
    const QColor colour = ColorFromTColor(aBO.Color);
    auto *grid = new TvqBOViewGrid(nullptr);
    grid->Toolbar()->SetTitle(table);
    grid->SetTableName(table);
    // The callback lives in the grid, which can outlast the business object on its tab, so the
    // object is held by a pointer that turns null.
    QPointer<TvqBusinessObject> bo(&aBO);
    grid->OnCustomiseColumns = [bo](TvqDataGrid &) {
        if (bo && bo->OnCustomiseGridColumns)
            bo->OnCustomiseGridColumns();
    };
    grid->SetColor(colour);
    if (pages) {
        // Captioned as the object's GridVisible and the tiles look for it.
        TvqTabSheet *sheet = pages->AddTab(TvqFrameworkFunctions::AddSpacesToMultiCapWords(table), grid,
                                           aBO.ImageIndex, colour, false);
        pages->SetActivePage(sheet); // the grid asked for is the one shown
        QPointer<TvqPageControl> owner(pages);
        grid->Toolbar()->AddClose(
            [owner](QObject *aSender) {
                if (owner)
                    owner->ReturnToViewEntities(aSender);
            },
            9, QStringLiteral("&Close"));
    } else {
        // No application window: the grid is a window of its own that goes with its object.
        grid->setWindowTitle(table);
        // The grid has no parent here, so this connection ties its life to the object's. With the
        // grid as context, closing and deleting it earlier removes the connection and prevents a
        // second delete.
        QObject::connect(&aBO, &QObject::destroyed, grid, [grid] { delete grid; });
    }
    return grid;
}

// ---- the child grid of an edit form

TvqChildDataGrid::TvqChildDataGrid(QWidget *aOwner, const QString &aResSQLStr) : TvqDataGrid(aOwner)
{
    OptionsMenu()->AddSpacer();
    OptionsMenu()->AddItem(
        QStringLiteral("Save Settings"), [this](QObject *) { SaveSettings(); },
        QStringLiteral("Save the look and feel of the grid as it is at present"), 60);
    // A name with no matching resource is passed over without an error here; SetID throws later if
    // there is still no statement.
    if (!aResSQLStr.trimmed().isEmpty())
        if (TvqResource *r = ResourceByName(aResSQLStr))
            SetSQLStr(r->SQLStr);
}

void TvqChildDataGrid::SetSQLStr(const QString &aSQLStr)
{
    if (aSQLStr != SQLStr())
        SQLChanged = true;
    StoreSQLStr(aSQLStr);
}

void TvqChildDataGrid::SetID(int aValue)
{
    // Stored before the check, so MasterID answers the new value even when the call throws for
    // lack of a statement.
    FMasterID = aValue;
    if (SQLStr().trimmed().isEmpty())
        throw Exception(NoSQLResources);
    Q()->RefreshData(SQLStr(), {aValue});
    // Going from one master record to the next only reloads rows; the columns, and the widths the
    // user gave them, are rebuilt only after the statement has changed.
    if (SQLChanged) {
        CreateColumns();
        SQLChanged = false;
    }
}

void TvqChildDataGrid::Execute(int aMasterID)
{
    SetID(aMasterID);
    setVisible(true);
}

void TvqChildDataGrid::LoadSettings()
{
    // A grid without an IniName has no place in the settings store, so it neither loads nor saves
    // a layout.
    if (IniName().isEmpty())
        return;
    Ini()->LoadFromConfigSettings(IniName(), QStringLiteral("ObjectProperties"), false);
    SettingsString = Ini()->AsString();
    if (SettingsString.trimmed().isEmpty())
        return;
    try {
        ApplyLayout(SettingsString);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Child grid layout dropped: ") + QString::fromUtf8(e.what()));
        // The layout that could not be applied is overwritten with an empty one, so the next load
        // stops at the blank test instead of failing again.
        Ini()->SetAsString(QString());
        Ini()->SaveToConfigSettings(IniName(), QStringLiteral("ObjectProperties"), false);
    }
}

void TvqChildDataGrid::SaveSettings()
{
    if (IniName().isEmpty())
        return;
    Ini()->SetAsString(LayoutText());
    Ini()->SaveToConfigSettings(IniName(), QStringLiteral("ObjectProperties"), false);
    SettingsString = Ini()->AsString();
    ShowTimedMessage(QStringLiteral("Done"));
}

void TvqChildDataGrid::ShowLinkedObject()
{
    const QString table = TableName();
    if (table.trimmed().isEmpty())
        return;
    const TDataSet *rows = Model()->DataSet();
    // Rows without an ID field, or no dataset at all, give -1 and end in the message below instead
    // of opening a record.
    const int id = rows && rows->FindField(QStringLiteral("ID")) ? ID() : -1;
    TvqBusinessObject *bo = BusinessObjectByName(table);
    if (id <= 0 || !bo) {
        ShowTimedMessage(QStringLiteral("Unable to locate a Record-ID"));
        return;
    }
    bo->SetID(id);
    bo->SetParent(nullptr);
}

// ---- the provider and the client-dataset grid

TvqDataSetProvider::TvqDataSetProvider(QObject *aOwner) : TDataSetProvider(aOwner) {}

void TvqDataSetProvider::ApplyChange(const TMemChange &aChange)
{
    if (TableName.trimmed().isEmpty())
        TDataSetProvider::ApplyChange(aChange);
    // The live query is kept between changes and made anew only when none exists or TableName now
    // names another table.
    if (!FLive || FLive->TableName() != TableName)
        FLive = new TvqLiveQuery(this, TableName);
    TvqLiveQuery &live = *FLive;
    // An edited or deleted row is looked up by its old ID, the one the table still holds, even if
    // the cached row's ID was altered. An inserted row has only its new value.
    const int id = (aChange.Status == usInserted ? aChange.Value(QStringLiteral("ID"))
                                                 : aChange.OldValue(QStringLiteral("ID")))
                       .toInt();
    if (aChange.Status != usInserted) {
        if (id <= 0)
            throw Exception(QStringLiteral("A changed row without an ID cannot be written to ") + TableName);
        live.SetID(id);
        // The row may have been removed from the table since it was read; the change is then
        // refused instead of being written to nothing.
        if (!live.Active() || live.IsEmpty())
            throw Exception(Format(QStringLiteral("Record %d of %s no longer exists"), {id, TableName}));
    }
    if (aChange.Status == usDeleted) {
        live.Delete();
        // Looks for the ID again after the delete, so a row that is still there is reported as an
        // error rather than taken as gone.
        if (live.Active() && live.Locate(QStringLiteral("ID"), id))
            throw Exception(Format(QStringLiteral("Record %d of %s was not deleted"), {id, TableName}));
        return;
    }
    if (aChange.Status == usInserted) {
        // The condition is false for every row, so the query opens with the table's fields but no
        // records, ready for the insert.
        live.RefreshData(QStringLiteral(" SELECT * FROM %1 WHERE 1 = 0 ")
                             .arg(TEngineConnection::QuoteIdentifier(TableName)));
        live.Insert();
    } else {
        live.Edit();
    }
    try {
        // Writing only the changed fields leaves the other columns as the table has them now.
        // Names the table does not know, such as columns joined in by the grid's statement, are
        // skipped, as are read-only fields.
        for (const QString &name : aChange.ChangedFields()) {
            TField *f = live.FindField(name);
            if (!f || f->ReadOnly())
                continue;
            // An ID is written only for an inserted row that brings a positive one: 57 is kept, 0
            // or -1 is left out, and an existing row's ID is not rewritten.
            if (name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0 &&
                (aChange.Status != usInserted || aChange.Value(name).toInt() <= 0))
                continue; // a new row takes its ID from the table
            f->SetValue(aChange.Value(name));
        }
        live.Post();
    } catch (...) {
        // Leaves edit or insert mode so the kept live query can serve the next change; the
        // exception then goes on to the caller.
        if (live.State() == dsEdit || live.State() == dsInsert)
            live.Cancel();
        throw;
    }
}

TvqCDSGrid::TvqCDSGrid(QWidget *aOwner) : TvqDataGrid(aOwner)
{
    CDS = new TClientDataSet(this);
    CDS->setObjectName(QStringLiteral("CDS"));
    DSP = new TvqDataSetProvider(this);
    DSP->setObjectName(QStringLiteral("GridDatasetProvider"));
    // Sets up the chain of query, provider and client dataset. The model and the filter panel are
    // bound to its far end, so editing and filtering work on the client dataset.
    DSP->SetDataSet(Q());
    CDS->SetProvider(DSP);
    CDS->AfterOpen = [this](TDataSet &) { CDSAfterOpen(); };
    // The columns follow the client dataset, not the query that feeds it.
    Q()->AfterOpen = {};
    Model()->SetDataSet(CDS);
    Model()->Editable = true;
    GridView()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    FilterEditPanel()->SetDataset(CDS);
}

// The data grid unbinds its model; the client dataset, a child, is still there then.
TvqCDSGrid::~TvqCDSGrid() = default;

void TvqCDSGrid::CDSAfterOpen()
{
    // Also when reopened: closing the client dataset took the columns with it.
    if (!ColumnsCreated || SQLChanged || Model()->columnCount() == 0)
        CreateColumns();
    // The columns now match the statement, so reopening with the same one keeps them.
    SQLChanged = false;
}

void TvqCDSGrid::ReloadCDS(const std::function<void()> &aRun)
{
    // The order matters: the client dataset is closed, the query is run, and only then does
    // reopening fetch the new rows and trigger CDSAfterOpen. If the run throws, the client dataset
    // stays closed.
    CDS->Close();
    aRun();
    CDS->Open();
}

void TvqCDSGrid::SetSQLStr(const QString &aSQLStr)
{
    if (aSQLStr != SQLStr())
        SQLChanged = true;
    // A filter made for the old rows may name columns the new statement does not return, so it is
    // cleared before the reload.
    if (CDS->Active() && !CDS->Filter().isEmpty())
        FilterEditPanel()->ClearFilter();
    // Text without an upper-case SELECT is not accepted as a statement: the stored one is emptied
    // and the query closed. The empty text for an unknown resource name ends here too.
    if (!(u' ' + aSQLStr).contains(QLatin1String("SELECT"))) {
        StoreSQLStr(QString());
        if (Q()->Active())
            Q()->CloseUnprepare();
        return;
    }
    StoreSQLStr(aSQLStr);
    // A percent sign or bracket counts as a placeholder only after a space. "WHERE ID = %d" waits
    // for a parameter, while "LIKE '%x'" runs at once because a quote precedes the sign.
    const bool placeholders = aSQLStr.contains(QLatin1String(" %")) || aSQLStr.contains(QLatin1String(" ["));
    if (!placeholders || SimpleOpen) {
        // SimpleOpen runs the statement as it stands, even when it seems to hold placeholders.
        ReloadCDS([this, aSQLStr] { Q()->RefreshData(aSQLStr); });
    } else if (FParamID > 0) {
        ReloadCDS([this, aSQLStr] { Q()->RefreshData(aSQLStr, {FParamID}); });
        Q()->CloseUnprepare();
    }
}

void TvqCDSGrid::SetParamID(int aValue)
{
    // Kept for later reloads: RefreshData and SetSQLStr pass it again as long as it is above 0.
    FParamID = aValue;
    if (SQLStr().trimmed().isEmpty())
        throw Exception(NoSQLResources);
    ReloadCDS([this, aValue] { Q()->RefreshData(SQLStr(), {aValue}); });
}

void TvqCDSGrid::RefreshData()
{
    if (SQLStr().isEmpty())
        return;
    if (FParamID > 0)
        ReloadCDS([this] { Q()->RefreshData(SQLStr(), {FParamID}); });
    else if (!SQLStr().contains(QLatin1String(" %")))
        ReloadCDS([this] { Q()->RefreshData(SQLStr()); });
}

void TvqCDSGrid::SetResourceName(const QString &aValue)
{
    FResourceName = aValue;
    TvqResource *r = ResourceByName(aValue);
    SetSQLStr(r ? r->SQLStr : QString());
}

void TvqCDSGrid::Refresh()
{
    if (CDS->Active()) {
        // Any cached change counts, not just the current row's: a refresh drops them all.
        const bool unposted =
            CDS->ChangeCount() > 0 || CDS->State() == dsInsert || (CDS->State() == dsEdit && CDS->Modified());
        if (unposted) {
            // A no, or no dialogs object to ask with, keeps the changes and skips the refresh.
            if (!GlobalDialogs() || !GlobalDialogs()->SimpleCheck(QStringLiteral(
                                        "Dataset is modified, ignore these changes, and refresh?")))
                return;
            CDS->CancelUpdates();
        }
    }
    RefreshData();
}
