// Business objects: the framework's model of each application table, one per row of the system
// table BusinessObjects, with its dataset, edit window, scripts, actions, recent records, security
// gates and record operations; and the process-wide registry that builds them after log-on, finds
// them by table name and closes and frees them at the end.
#pragma once

#include "data/uClassRegistry.h"
#include "data/uEntityActions.h"
#include "data/uMemIni.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TDataSet;
class TvqResource;
class TField;
class TvqRecentList;
class TvqBusinessObject;
struct TvqBusinessObjectSeam;

enum TBusinessObjectType { botMaster, botNormal, botExtension, botChild, botHidden };

// The kind a BusObjType letter names: "M", "N", "E", "C" or "H", exactly; any other text
// (a blank, a lower-case letter) leaves aKind as it is.
TBusinessObjectType BusinessObjectTypeOfLetter(const QString &aLetter, TBusinessObjectType aKind);

// The searchable list of a business object's records that the quick, text and pick searches use
// (the forms layer's searchable list form). Without one, a list that is not shown stands in.
class IvqBOSearchForm
{
  public:
    virtual ~IvqBOSearchForm() = default;
    virtual void SetCaption(const QString &aCaption) = 0;
    // Runs the list SQL; the values of its parameters are bound by name.
    virtual void SetSQLStr(const QString &aSQLStr, const TEngineParams &aParams = {}) = 0;
    // Filters the list and selects a single match.
    virtual void SetSearchText(const QString &aSearchText) = 0;
    // The items the list shows.
    virtual int Count() const = 0;
    // The selected record; -1 when none.
    virtual int ID() const = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    // Lets the user pick a record (without opening it); the ID selected, -1 when none.
    virtual int PickID() = 0;
};

// The view grid of a business object as the data core uses it (the forms layer's grid implements it).
class IvqBOViewGrid
{
  public:
    virtual ~IvqBOViewGrid() = default;
    // Shows a saved search or view: its title, WHERE text, saved layout and Searches row.
    virtual void LoadSearch(const QString &aTitle, const QString &aWhereSQLStr, const QString &aSettings,
                            int aSaveID) = 0;
    // The grid's query opened.
    virtual bool QueryActive() const = 0;
    virtual void FocusGrid() {}
};

// Windows of the forms layer that business objects create (the data layer's seam,
// DataSeam().BusinessObjectWindows); unset members create nothing.
struct TvqBusinessObjectWindows
{
    // The framework's edit form, or the link-table form, when no "T<Table>FF" class is registered.
    // It must implement IvqBusObjEditForm.
    std::function<QWidget *(TvqBusinessObject &aBO, bool aLinkTableForm)> CreateEditForm;
    std::function<std::unique_ptr<IvqBOSearchForm>(TvqBusinessObject &aBO)> CreateSearchForm;
    // The view grid on its tab of the application window (created, or found and focused).
    std::function<QWidget *(TvqBusinessObject &aBO, QWidget *aExisting)> Grid;
    // The application window shows a page of that caption.
    std::function<bool(const QString &aCaption)> GridVisible;
    // The dashboard named like the resource, for the table, inside aParent (none: the application
    // window's pages), run for the record ID (0: the table). Unset: the resource runs on its own.
    std::function<void(TvqBusinessObject &aBO, TvqResource &aResource, QWidget *aParent, int aVariableID)>
        Dashboard;
    // The forecasts entry grid of the table, shown modally for the record (0: the table); owned by
    // the object when aOwnedByObject, else by the application window. Unset: not available.
    std::function<void(TvqBusinessObject &aBO, int aLinkID, bool aOwnedByObject)> ForecastsEntryGrid;
    // The data-export view bound to the table. Unset: not available.
    std::function<void(const QString &aTableName)> DataExportView;
};

// Business objects by table name, in the order they were added; the entries are not owned.
class TvqChildExtensionBOList
{
  public:
    void AddBO(TvqBusinessObject *aBO);
    int Count() const { return int(FItems.size()); }
    TvqBusinessObject *Items(int aIndex) const;
    QString Names(int aIndex) const;
    QStringList NamesList() const;
    bool Contains(const TvqBusinessObject *aBO) const;

  private:
    QList<QPointer<TvqBusinessObject>> FItems;
};

class TvqBusinessObject : public QObject, public ISaveable, public ITableName, public IID
{
    Q_OBJECT
    Q_INTERFACES(ISaveable ITableName IID)
  public:
    // aQ is positioned on the object's BusinessObjects row; without it the row is read by name.
    // The object registers itself in the registry, which frees it.
    explicit TvqBusinessObject(const QString &aName, TDataSet *aQ = nullptr);
    ~TvqBusinessObject() override;

    // (Re)reads the row; the actions its flags ask for are added.
    void LoadPropertiesFromDataset(TDataSet &aQ);

    // ---- record and identity
    // The dataset's current record ID (-1 without an open dataset).
    int GetID() const override;
    // Opens a record (after the security gates); ID 1 sets up dataset and form only.
    void SetID(int aID) override;
    int ID() const { return GetID(); }
    void Execute(int aID) { SetID(aID); }
    QString GetTableName() const override { return FTableName; }
    void SetTableName(const QString &aTableName) override { FTableName = aTableName; }
    QString TableName() const { return FTableName; }
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void LoadSettings() override {}
    // The recent list.
    void SaveSettings() override;
    // A recent list in the older stored form: section "RecentList", keys "Item0" to "Item20", each
    // "name;ID"; every non-empty entry is added as changed.
    void AddRecentList(const QString &aIniStr);

    // ---- dataset and windows, created on first read
    TvqLiveQuery *Dataset();
    TvqLiveQuery *DatasetIfCreated() const { return FDataset; }
    void SetDataset(TvqLiveQuery *aDataset);
    QWidget *HolderForm();
    QWidget *HolderFormIfCreated() const { return FHolderForm; }
    virtual void SetHolderForm(QWidget *aForm);
    // The holder form as the data core uses it; none when there is none.
    IvqBusObjEditForm *EditForm();
    QWidget *Grid();
    // The view grid when it has been made; none otherwise.
    QWidget *GridIfCreated() const { return FGrid; }
    bool GridVisible() const;
    IvqBOSearchForm *BusObjSearchForm();
    bool DataSetupComplete() const { return FDataSetupComplete; }
    virtual void SetDataSetupComplete(bool aValue) { FDataSetupComplete = aValue; }
    // A table that has both LinkTable and LinkID columns.
    bool IsLinkTable();

    // "Data for: <full name>", shown, its items loaded; errors are reported, not raised.
    void Show();
    // Docks the edit form into the parent, or floats it without one.
    void SetParent(QWidget *aParent);
    QWidget *Parent();
    bool Visible() const;
    void SetVisible(bool aVisible);

    // ---- scripts (an empty script falls back to a resource of the table)
    QString CreateScript();
    QString DisplayScript();
    QString ListScript();
    QString ViewScript();
    QString DiaryScript();
    QString SummaryScript() const { return FSummaryScript; }
    void SetDisplayScript(const QString &aScript) { FDisplayScript = aScript; }
    void SetListScript(const QString &aScript);
    void SetViewScript(const QString &aScript) { FViewScript = aScript; }
    void SetDiaryScript(const QString &aScript) { FDiaryScript = aScript; }
    // The row's own script, without the resource it falls back to.
    const QString &OwnDiaryScript() const { return FDiaryScript; }
    void SetSummaryScript(const QString &aScript) { FSummaryScript = aScript; }
    // "Name", "FullName" or "Title": the column the list script orders by; raises without one.
    QString ListScriptNameField();
    QString FullName();
    QString FullNameFromID(int aID);

    // ---- the dataset's state
    bool Active() const;
    bool DataPresent() const;
    TDataSetState State() const;
    int Status();
    virtual void SetStatus(int aStatusID);
    virtual TField *FieldByName(const QString &aName);
    virtual TField *FindField(const QString &aName);
    QString FieldsList();
    virtual void Refresh();

    // ---- actions
    virtual int ActionsCountAll();
    virtual int ActionsCount(TvqActionTarget aActionTarget, TvqActionType aActionType);
    virtual bool ActionsPresent(TvqActionTarget aActionTarget, TvqActionType aActionType);
    virtual void AddDisabledMenuItem(QMenu *aPopupMenu, TvqActionType aActionType,
                                     TvqActionTarget aActionTarget);
    virtual void AssignActions(QMenu *aPopupMenu, TvqActionType aActionType, TvqActionTarget aActionTarget);
    bool EntityReportsDashboardsPresent();
    TvqAction *AddAction(const QString &aCaption, TvqActionEvent aOnClick, TvqActionType aType,
                         TvqActionTarget aTarget, int aSecurityLevel, int aImageIndex);
    void AddChildGridItem(const QString &aTableName, const QString &aWhereField);
    void AddNewItemAction(const QString &aTableName, int aImageIndex, bool aIsLinkTable,
                          TvqActionEvent aOnClick = {});
    void AddLinkTableDetailsAction(const QString &aTableName, int aImageIndex, const QString &aSQLStr);
    void AddReport(const QString &aReportName, TvqActionEvent aPrintReportEvent, bool aRecordReport);
    void AddDuplicateRecordAction();
    void AddExportDataAction();
    void AddForecasts();
    // Replaces the saved searches of the table.
    void RefreshSearches();
    TvqAction *AddSearchAction(int aSearchID, const QString &aCaption, const QString &aSQLStr,
                               const QString &aObjectProperties);
    // A resource as an action, with the handler of its kind.
    TvqAction *AddResourceAction(TvqResource *aRes);
    // The application's record methods of the dataset and of the edit form as record actions.
    int AddRecordActions();

    // ---- children and names
    TvqBusinessObject *GetChildBO(int Index) const { return ChildBOList.Items(Index); }
    // Only when the user's level reaches the child's.
    void AddChildBO(TvqBusinessObject *aBO);
    virtual QString TableNamesSQLStr();
    virtual QString TableNamesCommaString();
    // The developer listing: actions, recent records and scripts.
    virtual QString ListContents();
    // The table rules for the object's levels, once.
    void SetupSecurityLevels();

    // ---- links, generated texts and self-tests
    // The records attached to the current record (child rows, comments, file notes, images) in
    // one statement; "%0:d" takes the record ID. Built once.
    QString AllLinksSQL();
    // Fills the edit form's shortcut links bar from AllLinksSQL; hidden when nothing is attached.
    void LoadShortcutLinks();
    // The records joined to the current one through Links, with their link type and strength;
    // "%0:d" takes the record ID. Built once.
    QString LinksListSQL();
    // The table's BEFORE DELETE trigger that deletes what hangs on a record by the link flags;
    // empty without flags. Ends in "!" for the multi-part runner.
    QString GenerateCascadeDeletesTrigger();
    // The table's fields with their kinds, as HTML.
    QString TableFieldsDescription();
    // The framework self-test's steps; their results go to the message log.
    bool TestOpen();
    bool TestEdit();
    bool TestInsert();
    // Runs every action of the type; answers how many failed.
    int TestActions(TvqActionType aActionType);

    // ---- record operations
    virtual void Insert();
    void InsertUnparent();
    // When a new record is being made already, shows it as the user left it and answers true: only
    // the user's post writes it, so a second "Add new" never posts the first.
    bool ShowRecordBeingMade();
    virtual void Post();
    virtual void Cancel();
    virtual void Close();
    virtual bool Delete();
    void StartEditing();
    void StopEditing();
    bool RecordExists(int aID);
    bool RecordExists(const QString &aTableName);
    virtual void DuplicateRecord(TvqAction *aAction = nullptr);
    void DuplicateChildRecords(const QString &aTableName, int aIDToUse, int aNewID);
    void ExecuteIntelligentSearch(const QString &aSearchText);
    void RecordSearch() { ExecuteIntelligentSearch(QString()); }
    void TextSearch(const QString &aSearchText);
    int PickID();
    // Rows of the table, counted once.
    int TableRecordCount();

    // ---- what actions run (each is given the action chosen)
    virtual void ExecuteSearches(TvqAction *aAction);
    virtual void ExecuteReport(TvqAction *aAction);
    virtual void ExecuteRecordDashboard(TvqAction *aAction);
    virtual void ExecuteEntityDashboard(TvqAction *aAction);
    virtual void ExecuteRecordWorkSurface(TvqAction *aAction);
    virtual void ExecuteChildGrid(TvqAction *aAction);
    virtual void ExecuteLinkTableItem(TvqAction *aAction);
    virtual void ExecuteCommentsFileNotes(TvqAction *aAction);
    virtual void ExecuteNewItem(TvqAction *aAction);
    virtual void ExecuteNewLinkedItem(TvqAction *aAction);
    virtual void ExecuteProcedure(TvqAction *aAction);
    virtual void RecordForecastsClick(TvqAction *aAction);
    virtual void EntityForecastsClick(TvqAction *aAction);
    virtual void ExportDataClick(TvqAction *aAction);
    virtual void AddMultipleFileNotes(TvqAction *aAction);
    void InsertClick(TvqAction *aAction);
    // The saved search or view of the table by its name (both compared upper-cased); whether the
    // grid's query opened.
    bool ShowGrid(const QString &aViewName);
    bool ShowGrid(const QString &aViewName, const QString &aWhereSQLStr, const QString &aSettingsString,
                  int aSaveID);
    // Runs every action captioned exactly so that the user logged on now reaches (the object's
    // level and the action's); the edit history notes it, a refusal, or that none was found.
    // False only when none was found.
    bool RunActionByName(const QString &aCaption);
    // A Resources row with an outline data viewer for the table, opened for editing.
    void AddSystemDataViewer();
    // Fills a procedure's parameters from the current record and the logged-on user.
    virtual void FillProcedureParams(QVariantMap &aParams);

    // ---- state
    int ImageIndex = -1;
    int SecurityLevel = 0;
    QString Settings;
    std::function<void()> OnCustomiseGridColumns;
    bool LinkToAddresses = false;
    bool LinkToEmailAddresses = false;
    bool LinkToPhones = false;
    bool SecurityLevelsSetupDone = false;
    bool AcceptsLinks = false;
    bool CreatesLinks = false;
    TvqActionList *ActionsList = nullptr;
    int BOID = 0;
    TBusinessObjectType BusinessObjectType = botMaster;
    TvqChildExtensionBOList ChildBOList;
    // A colour value $BBGGRR.
    int Color = 0x00C0DCC0;
    bool HideEditFormSearchPanel = false;
    int Left = 0;
    bool LinkToComments = false;
    bool LinkToImages = false;
    TvqRecentList *RecentList = nullptr;
    int PriorID = 0;
    int SecurityLevelOpen = 0;
    int SecurityLevelEdit = 0;
    int SecurityLevelDelete = 0;
    int SecurityLevelInsert = 0;
    bool ShowShortcutLinksBar = true;
    int Top = 0;

  protected:
    // Enters the current record under its name in this object's and the registry's recent lists.
    void AddToRecentLists(int aID);
    // Unsaved records are already in the dataset; the post itself, with duplicate-ID recovery.
    void PostOwnRecord();
    // The checks before a delete (a record, not complete, the user's level); told when refused.
    bool DeleteAllowed();
    // "Delete ... are you sure?"; "cancelled" when not.
    bool ConfirmDelete();
    // A deleted record leaves both recent lists marked or removed.
    void ForgetDeletedRecord(int aID);
    // The grid of the object with a search loaded; whether its query opened.
    bool LoadGrid(const QString &aTitle, const QString &aWhereSQLStr, const QString &aSettings, int aSaveID);
    // The record a record resource runs for: the current one, the newest during the self-test.
    int VariableRecordID();
    // The holder form when it is a business-object layout form (child grids, details, tabs).
    IvqBusObjEditForm *BusObjEditForm();
    void RunDashboard(TvqAction *aAction, QWidget *aParent, int aVariableID);

    QString FTableName;

  private:
    void AddFlagActions();
    QString ResourceSQL(const QString &aResourceName);
    QString ScriptOrResource(QString &aScript, const QString &aResourceName, bool aTrim);

    QString FCreateScript;
    QPointer<TvqLiveQuery> FDataset;
    QString FDiaryScript;
    QString FDisplayScript;
    std::unique_ptr<IvqBOSearchForm> FBusObjSearchForm;
    bool FDataSetupComplete = false;
    QPointer<QWidget> FGrid;
    QString FListScript;
    QString FSummaryScript;
    QString FViewScript;
    QString FListScriptNameField;
    int FTableRecordCount = -1;
    std::unique_ptr<TvqMemIni> FIni;
    QPointer<QWidget> FHolderForm;
    bool FOwnsHolderForm = false;
    bool FCreatingHolderForm = false;
    QString FTableNamesSQLStr;
    std::optional<bool> FIsLinkTable;
    QString FAllLinksSQL;
    QString FLinksListSQL;
};

class TvqHiddenBO : public TvqBusinessObject
{
    Q_OBJECT
  public:
    using TvqBusinessObject::TvqBusinessObject;
};

class TvqMasterBO : public TvqBusinessObject
{
    Q_OBJECT
  public:
    using TvqBusinessObject::TvqBusinessObject;

    // Appends the extension and hands it the master's edit form.
    void AddExtensionBO(TvqBusinessObject *aBO);
    TvqBusinessObject *GetExtensionBO(int Index) const { return ExtensionBOList.Items(Index); }
    // Creates the row of the extension at that position for master record aID.
    bool InsertDetailRecord(int aDetailPosition, int aID);
    // The master's name followed by ", " and each extension's name.
    QString TableNames();

    // The operations spread over the extensions that hold a row of the record.
    QString TableNamesSQLStr() override;
    void SetDataSetupComplete(bool aValue) override;
    void SetHolderForm(QWidget *aForm) override;
    // Moves every extension to the record first; one that cannot follow is closed (the user is told).
    void SetID(int aID) override;
    int ActionsCountAll() override;
    int ActionsCount(TvqActionTarget aActionTarget, TvqActionType aActionType) override;
    bool ActionsPresent(TvqActionTarget aActionTarget, TvqActionType aActionType) override;
    void AddDisabledMenuItem(QMenu *aPopupMenu, TvqActionType aActionType,
                             TvqActionTarget aActionTarget) override;
    void AssignActions(QMenu *aPopupMenu, TvqActionType aActionType, TvqActionTarget aActionTarget) override;
    void Cancel() override;
    // Every check and question first; then the extension rows and the master's in one transaction.
    bool Delete() override;
    void DuplicateRecord(TvqAction *aAction = nullptr) override;
    // The master's field, else the first extension's of that name; none (no error) when absent.
    TField *FieldByName(const QString &aName) override;
    void Insert() override;
    QString ListContents() override;
    void Post() override;
    void Refresh() override;
    QString TableNamesCommaString() override;
    // The master's edit rules decide; the extensions with a row follow.
    void StartEditing();

    TvqChildExtensionBOList ExtensionBOList;

  private:
    // Every extension's dataset on record aID; one that cannot follow is closed (the user is told).
    void OpenExtensions(int aID);
    // Every extension's dataset closed, a pending change posted first.
    void CloseExtensions();

    QString FTableNames;
};

class TvqExtensionBO : public TvqBusinessObject
{
    Q_OBJECT
  public:
    // Links itself to the target of its foreign key named "ID".
    explicit TvqExtensionBO(const QString &aName, TDataSet *aQ = nullptr);

    QString MasterTableName() const { return FMasterTableName; }
    // Links the extension to the master registered under the name (told when it is no master).
    void SetMasterTableName(const QString &aValue);
    // The master opens the record (with this extension).
    void SetID(int aID) override;
    void AddDisabledMenuItem(QMenu *aPopupMenu, TvqActionType aActionType,
                             TvqActionTarget aActionTarget) override;
    QString ListContents() override;

  private:
    QString FMasterTableName;
};

class TvqChildBO : public TvqBusinessObject
{
    Q_OBJECT
  public:
    // Links itself to the target of its foreign key whose name ends in "ID" described "Parent".
    explicit TvqChildBO(const QString &aName, TDataSet *aQ = nullptr);

    QString ParentTableName() const { return FParentTableName; }
    // Links the child to a registered parent whose level the user reaches; silently nothing else.
    void SetParentTableName(const QString &aValue);
    QString ListContents() override;

    // The foreign key to the parent, which is also the parent's column.
    QString ConstraintFieldName;

  private:
    QString FParentTableName;
};

// One field of a table the data exporter offers.
struct TBusObjField
{
    QString FieldName;
    bool Selected = false;
};

// The model behind the data-export view: the tables of a business object (a master with its
// extensions) with their fields, which are chosen, and the SELECT that joins the extensions to
// the master on ID. Every table and column is quoted as an identifier.
class TvqBusObjDataExporter : public QObject
{
    Q_OBJECT
  public:
    explicit TvqBusObjDataExporter(QObject *aOwner = nullptr);

    TvqBusinessObject *BusinessObject() const { return FBusinessObject; }
    // Rebuilds the tables, their fields (none chosen) and the FROM clause.
    void SetBusinessObject(TvqBusinessObject *aBusinessObject);
    int TableNameCount() const { return int(FTables.size()); }
    QString TableName(int aIndex) const;
    // The fields of the table at that position; none out of range.
    const QList<TBusObjField> *GetFieldList(int aIndex) const;
    // Every field of the table with exactly that name; an unknown table or field changes nothing.
    void SelectField(const QString &aTableName, const QString &aFieldName, bool aSelected);
    QString SQLStr() const;

    QString FROMClause;
    // Appended unchanged (the view's condition).
    QString WHEREClause;

  private:
    // The first letter of the table and its position from 1.
    static QString Alias(const QString &aTableName, int aPosition);
    void AddTable(const QString &aTableName, const QString &aFieldsList);

    QPointer<TvqBusinessObject> FBusinessObject;
    QList<std::pair<QString, QList<TBusObjField>>> FTables;
};

class TvqBusinessObjectList : public QObject
{
    Q_OBJECT
  public:
    explicit TvqBusinessObjectList(QObject *aOwner = nullptr);
    ~TvqBusinessObjectList() override;

    // None when the name is not registered (exact name), or the exception when aRaise.
    TvqBusinessObject *BusinessObjectByName(const QString &aName, bool aRaise = false) const;
    // Every object the user may see, in the fixed order, then LoadSettings.
    void CreateBOsFromDB();
    void CreateNormalBO(const QString &aName);
    void LoadSettings();
    void PopulateResources();
    // A Resources row posted since the list was read: the list reads the rows again and the row
    // goes onto its business object's menus as PopulateResources() would put it there.
    void AddPostedResource(int aID);
    void PopulateSearches();
    void RefreshBOScripts();
    // The cached scripts of the registry (no resource fallback).
    QString DisplayScript(const QString &aTableName);
    QString ListScript(const QString &aTableName);
    QString BONameList();
    int MasterLargerBOCount() const;
    int NormalSmallerBOCount() const;
    bool UserSecurityLevelOK(const QString &aTableName) const;
    void AddToRecentList(int aID, const QString &aCaption, const QString &aLinkTable, int aImageIndex);
    void RecentRecordClick(TvqAction *aAction);
    void CheckPostEverything();
    void CloseBusObjs();
    void SaveSettings();
    void FreeBOs();

    // The objects' constructors register them here (a name registered again is replaced); the
    // registry owns only the objects handed to Adopt.
    void AddBO(TvqBusinessObject *aBO);
    template <class T> T *Adopt(std::unique_ptr<T> aBO)
    {
        T *bo = aBO.get();
        FOwned.push_back(std::move(aBO));
        return bo;
    }
    void RemoveBO(TvqBusinessObject *aBO);
    int Count() const { return int(FOrder.size()); }
    // In the order they were registered.
    QList<TvqBusinessObject *> Objects() const;

    bool DashboardsLoaded = false;
    bool BOsAdded = false;
    TvqActionList *RecentlyOpenedRecordsList = nullptr;
    // Every table name registered, sorted.
    QStringList TableNamesList;

  private:
    void FreeOwned();
    void FillScriptCaches();
    void LoadChildGrids();
    void LoadProcedureActions();
    void LoadRecentLists();
    void LoadTableProperties();

    QMap<QString, TvqBusinessObject *> FObjects;
    QList<QString> FOrder;
    // Destroyed by the registry; an object destroyed elsewhere first leaves the list (RemoveBO).
    std::vector<std::unique_ptr<TvqBusinessObject>> FOwned;
    QString FBONameList;
    QMap<QString, QString> FDisplayScripts;
    QMap<QString, QString> FListScripts;
};

// The registry, created empty on first use.
TvqBusinessObjectList *BusinessObjectList();
TvqBusinessObject *BusinessObjectByName(const QString &aName, bool aRaise = false);
// The registry's answers to what the lower units ask of business objects (StartData() puts them in
// the business-object seam); each answers "none" while the registry does not exist.
void FillBusinessObjectSeam(TvqBusinessObjectSeam &aSeam);
