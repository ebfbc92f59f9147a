// The business-object registry: loading every business object of the database and the unit routines.
#include "data/uEntities.h"
#include "data/uEntities_p.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uRecentList.h"
#include "data/uResources.h"
#include "data/uSchemaProperties.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTime>

#include <algorithm>

using namespace EntitiesDetail;

namespace {

QString NowText()
{
    return TimeToStr(QTime::currentTime());
}

// Registered by BusinessObjectList() as a Qt post routine, so it runs while the application object
// is being destroyed. It asks RegistryInstance() rather than BusinessObjectList(), because the
// latter would create a registry at shutdown if none existed.
void UnitFinalization()
{
    DebugLog(QStringLiteral("uEntities finalization start"));
    if (TvqBusinessObjectList *list = RegistryInstance()) {
        // FreeBOs empties the registry first, so the FreeOwned call in the destructor finds
        // nothing left to destroy.
        list->FreeBOs();
        delete list;
    }
    DebugLog(QStringLiteral("uEntities finalization end."));
}

} // namespace

// ---- the registry --------------------------------------------------------------------------

TvqBusinessObjectList::TvqBusinessObjectList(QObject *aOwner) : QObject(aOwner)
{
    // Created once per registry. FreeBOs only empties this list, so it survives a reload of the
    // objects.
    RecentlyOpenedRecordsList = new TvqActionList(this);
}

TvqBusinessObjectList::~TvqBusinessObjectList()
{
    // The objects it owns go with the registry.
    FreeOwned();
}

// The lookup is by exact table name, case included. An unknown name gives null, or an exception
// when aRaise is set, so callers that leave aRaise off must test the result.
TvqBusinessObject *TvqBusinessObjectList::BusinessObjectByName(const QString &aName, bool aRaise) const
{
    TvqBusinessObject *bo = FObjects.value(aName);
    if (!bo && aRaise)
        throw Exception(
            Format(QStringLiteral("You have tried to access a Business Object called \"%s\", which is not "
                                  "defined."),
                   {aName}));
    return bo;
}

// Files an object under its table name without taking ownership; FOwned is not touched here. A
// second object of the same name replaces the first in FObjects but keeps the first one's place in
// FOrder, so a name is never listed twice.
void TvqBusinessObjectList::AddBO(TvqBusinessObject *aBO)
{
    const QString name = aBO->TableName();
    if (!FObjects.contains(name))
        FOrder.append(name);
    FObjects.insert(name, aBO);
    // Tested apart from FObjects, because RemoveBO leaves names in TableNamesList and a name can
    // therefore be here already when its object is registered anew.
    if (!TableNamesList.contains(name)) {
        TableNamesList.append(name);
        TableNamesList.sort();
    }
}

// Compares addresses and never looks into aBO, so it can be called while that object is being
// destroyed. Searching FObjects by pointer also means that a newer object registered under the
// same name stays.
void TvqBusinessObjectList::RemoveBO(TvqBusinessObject *aBO)
{
    // Destroyed by someone else (its parent, a scope): the registry no longer owns it.
    for (auto it = FOwned.begin(); it != FOwned.end(); ++it)
        if (it->get() == aBO) {
            (void)it->release();
            // The pointer was released first because erasing a live unique_ptr would delete an
            // object that is already being destroyed. The erase invalidates the iterator, hence
            // the break right after it.
            FOwned.erase(it);
            break;
        }
    for (auto it = FObjects.begin(); it != FObjects.end(); ++it)
        if (it.value() == aBO) {
            // The key has to be used before the erase below, which destroys it.
            FOrder.removeAll(it.key());
            FObjects.erase(it);
            break;
        }
}

// Builds a fresh list in order of registration, so a caller can loop over it while FObjects or
// FOrder changes. The entries are plain pointers and must not be kept once their object is
// removed.
QList<TvqBusinessObject *> TvqBusinessObjectList::Objects() const
{
    QList<TvqBusinessObject *> list;
    for (const QString &name : FOrder)
        if (TvqBusinessObject *bo = FObjects.value(name))
            list << bo;
    return list;
}

// Fills the script caches, builds the objects kind by kind, then runs LoadSettings, which attaches
// resources, searches, grids and procedures by table name and so needs the objects registered.
// BOsAdded is set last and stays unset if an exception leaves the method earlier.
void TvqBusinessObjectList::CreateBOsFromDB()
{
    const int level = CurrentSecurityLevel();
    FillScriptCaches();
    // Appended to the last four queries, which is why it starts with AND. The eight names are left
    // out because the two hidden steps load them whatever their BusObjType. With level 3 the
    // condition reads "SecurityLevel <= 3"; a row whose SecurityLevel is NULL does not satisfy it
    // and is not loaded.
    const QString filters =
        QStringLiteral("  AND SecurityLevel <= %1  AND NOT Name IN ('Status', 'Types', 'Searches', "
                       "'Resources',                   'Comments', 'FileNotes', 'EditHistory', "
                       "'Links') ")
            .arg(level);
    // One pass over BusinessObjects. Kind decides which class is built for the rows of the query;
    // the row's own BusObjType is not consulted again. Trace takes two %s, the object's name and
    // the time.
    struct TStep
    {
        QString SQL;
        QString Trace;
        TBusinessObjectType Kind;
    };
    // The steps run in this order. The first one carries no SecurityLevel condition, so the four
    // base tables are loaded for a user of any level.
    const QList<TStep> steps = {
        {QStringLiteral(" SELECT * FROM BusinessObjects WHERE Name IN ('Comments', 'FileNotes', "
                        "'EditHistory', 'Links') "),
         QStringLiteral("Add Base BusinessObject From BO: %s, %s"), botHidden},
        {QStringLiteral(
             " SELECT * FROM BusinessObjects WHERE (BusObjType = 'H'  OR Name IN ('Status', 'Types', "
             "'Searches', 'Resources',  'EmailAddresses', 'Addresses', 'Phones' ))  AND NOT Name IN "
             "('Comments', 'FileNotes', 'EditHistory', 'Links')  AND SecurityLevel <= %1 ")
             .arg(level),
         QStringLiteral("Add Hidden BusinessObject From BO: %s, %s"), botHidden},
        {QStringLiteral(" SELECT * FROM BusinessObjects WHERE BusObjType = 'M'") + filters,
         QStringLiteral("Add Master BusinessObject From BO: %s, %s"), botMaster},
        {QStringLiteral(" SELECT * FROM BusinessObjects WHERE BusObjType = 'E'") + filters,
         QStringLiteral("Add Extension BusinessObject From BO: %s, %s"), botExtension},
        {QStringLiteral(" SELECT * FROM BusinessObjects WHERE BusObjType = 'N'") + filters,
         QStringLiteral("Add BusinessObject From BO: %s, %s"), botNormal},
        {QStringLiteral(" SELECT * FROM BusinessObjects WHERE BusObjType = 'C'") + filters,
         QStringLiteral("Add Child BusinessObject From BO: %s, %s"), botChild},
    };
    // May be null; the extension and child branches then skip their key lookup and the objects are
    // still created.
    std::unique_ptr<TCatalog> catalog = SessionCatalog();
    TvqQuery q;
    for (const TStep &step : steps) {
        q.RefreshData(step.SQL);
        // A query that did not open costs only its own step; the following kinds are still loaded.
        if (!q.Active())
            continue;
        q.First();
        const int count = q.RecordCount();
        // Each constructor is handed the query while it stands on the object's row, so Next() may
        // run only after the object has been built.
        for (int i = 0; i < count; ++i, q.Next()) {
            const QString name = q.FieldByName(QStringLiteral("Name"))->AsString();
            DebugLog(Format(step.Trace, {name, NowText()}));
            switch (step.Kind) {
            case botHidden:
                Adopt(std::make_unique<TvqHiddenBO>(name, &q));
                break;
            case botMaster:
                Adopt(std::make_unique<TvqMasterBO>(name, &q));
                break;
            case botNormal:
                Adopt(std::make_unique<TvqBusinessObject>(name, &q));
                break;
            case botExtension: {
                // Adopt takes the unique_ptr and gives back a plain pointer for the further setup;
                // the object is not owned by this variable.
                auto *ext = Adopt(std::make_unique<TvqExtensionBO>(name, &q));
                // The master is the target of the extension's foreign key named "ID".
                QString master;
                // A catalog failure is caught per object: it is traced, the extension stays
                // registered, and the loop goes on. The master name is then set to the empty
                // string.
                try {
                    if (catalog)
                        for (const TCatalogForeignKey &fk : catalog->ForeignKeys(name))
                            if (fk.Name == QLatin1String("ID")) {
                                master = fk.TargetTable;
                                break;
                            }
                } catch (const std::exception &e) {
                    DebugLog(QStringLiteral("No master found for \"%1\": %2").arg(name, ExceptionMessage(e)));
                }
                ext->SetMasterTableName(master);
                break;
            }
            case botChild: {
                auto *child = Adopt(std::make_unique<TvqChildBO>(name, &q));
                // The parent is the target of the child's foreign key described "Parent".
                try {
                    // The description is matched regardless of case, and the first matching key
                    // wins. For a key OrderID described "parent" that targets Orders, the child
                    // gets OrderID as its constraint field and Orders as its parent. Without such
                    // a key neither is set here, unlike the extension above, whose master name is
                    // set in either case.
                    if (catalog)
                        for (const TCatalogForeignKey &fk : catalog->ForeignKeys(name))
                            if (fk.Description.compare(QLatin1String("Parent"), Qt::CaseInsensitive) == 0) {
                                child->ConstraintFieldName = fk.Name;
                                child->SetParentTableName(fk.TargetTable);
                                break;
                            }
                } catch (const std::exception &e) {
                    DebugLog(QStringLiteral("No parent found for \"%1\": %2").arg(name, ExceptionMessage(e)));
                }
                break;
            }
            }
        }
        // The same query object serves the next step, so it is closed and unprepared before new
        // SQL is given to it.
        q.CloseUnprepare();
    }
    LoadSettings();
    BOsAdded = true;
}

// Adds a single object as a plain TvqBusinessObject, whatever BusObjType its row holds. If the row
// is missing or the query fails, nothing is added and no error is raised, so the caller has to
// look the name up to know the outcome. LoadSettings is not run here.
void TvqBusinessObjectList::CreateNormalBO(const QString &aName)
{
    std::unique_ptr<TMemDataSet> row =
        ExecQRows(QStringLiteral(" SELECT * FROM BusinessObjects WHERE Name = :Name "),
                  {{QStringLiteral("Name"), aName}});
    DebugLog(Format(QStringLiteral("Add BusinessObject From BO: %s, %s"), {aName, NowText()}));
    if (row->Active() && !row->IsEmpty())
        Adopt(std::make_unique<TvqBusinessObject>(aName, row.get()));
}

// Each object loads its own settings first, then the registry-wide loaders go over the whole set
// and find their objects by table name. Resources, searches, new-item actions and procedure
// actions are added in this order.
void TvqBusinessObjectList::LoadSettings()
{
    for (TvqBusinessObject *bo : Objects())
        bo->LoadSettings();
    DebugLog(Format(QStringLiteral("BusObj-List Load Resources: %s"), {NowText()}));
    PopulateResources();
    DebugLog(Format(QStringLiteral("BusObj-List Load Searches: %s"), {NowText()}));
    PopulateSearches();
    DebugLog(Format(QStringLiteral("BusObj-List Load ChildGrids: %s"), {NowText()}));
    LoadChildGrids();
    DebugLog(Format(QStringLiteral("BusObj-List Load Procedure Actions: %s"), {NowText()}));
    LoadProcedureActions();
    DebugLog(Format(QStringLiteral("BusObj-List Load Recent Lists: %s"), {NowText()}));
    LoadRecentLists();
    DebugLog(Format(QStringLiteral("BusObj-List Table Descriptions: %s"), {NowText()}));
    LoadTableProperties();
    DebugLog(Format(QStringLiteral("Out of BusObj-List LoadSettings: %s"), {NowText()}));
}

namespace {

// A resource of a table's records or of the table itself, other than a custom one, is offered on
// the table's menus (one of a name: a dashboard's rows share theirs).
bool GoesOnMenus(const QString &aLinkTable, const QString &aComponent, TvqActionTarget aTarget)
{
    // An unknown target, or one for anything but the table or its records, keeps the resource off
    // the menus. AddPostedResource and PopulateResources share this test, so a resource posted now
    // and one loaded at start are judged alike.
    return !aLinkTable.isEmpty() && aComponent != QLatin1String("Custom Resource") &&
           (aTarget == atEntity || aTarget == atRecord);
}

} // namespace

// Adds the menu entry of one newly stored resource without rebuilding the others, under the same
// conditions as PopulateResources. Each condition that is not met ends the method quietly.
void TvqBusinessObjectList::AddPostedResource(int aID)
{
    TvqResourcesQ *resources = nullptr;
    try {
        resources = ResourcesQ();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("BusObj-List AddPostedResource: %1").arg(ExceptionMessage(e)));
        return;
    }
    if (!resources)
        return;
    // The query was opened before the row was posted, so it has to be read again for Locate to
    // find the new ID.
    resources->Reopen();
    if (!resources->Active() || !resources->Locate(QStringLiteral("ID"), aID))
        return;
    const QString name = resources->FieldByName(QStringLiteral("Name"))->AsString();
    const QString table = resources->FieldByName(QStringLiteral("LinkTable"))->AsString();
    if (!GoesOnMenus(table, resources->FieldByName(QStringLiteral("Component"))->AsString(),
                     ActionTargetOfLocation(resources->FieldByName(QStringLiteral("Location"))->AsString())))
        return;
    // A table without a business object is passed over in silence here, while PopulateResources
    // tells the user.
    TvqBusinessObject *bo = BusinessObjectByName(table);
    if (!bo)
        return;
    // A later row of a name already offered belongs to that name's dashboard.
    const std::unique_ptr<TMemDataSet> earlier =
        ExecQRows(QStringLiteral("SELECT COUNT(*) AS N FROM Resources WHERE Name = :Name AND ID < :ID"),
                  {{QStringLiteral("Name"), name}, {QStringLiteral("ID"), aID}});
    // With rows 12 and 15 both named "Sales", posting 15 counts one earlier row and adds nothing,
    // while posting 12 counts none and goes on. If the count cannot be read, the resource is
    // added.
    if (earlier->Active() && !earlier->IsEmpty() &&
        earlier->FieldByName(QStringLiteral("N"))->AsInteger() > 0)
        return;
    bo->AddResourceAction(resources->ResByID(aID));
}

// Attaches the resources to the menus of their tables. It serves both the first load and a later
// refresh; DashboardsLoaded tells the two apart.
void TvqBusinessObjectList::PopulateResources()
{
    TvqResourcesQ *resources = nullptr;
    try {
        resources = ResourcesQ();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("BusObj-List PopulateResources: %1").arg(ExceptionMessage(e)));
        return;
    }
    if (!resources)
        return;
    // On a refresh the entries of the previous run have to go first, or each would appear twice.
    // Only these pairs of target and type are cleared, so searches and procedure actions in the
    // same lists stay.
    if (DashboardsLoaded) {
        resources->Reopen();
        resources->ClearList();
        for (TvqBusinessObject *bo : Objects()) {
            bo->ActionsList->ClearByTargetType(atRecord, atReport);
            bo->ActionsList->ClearByTargetType(atEntity, atReport);
            bo->ActionsList->ClearByTargetType(atRecord, atDashboard);
            bo->ActionsList->ClearByTargetType(atEntity, atDashboard);
            bo->ActionsList->ClearByTargetType(atRecord, atWorkSurface);
        }
    }
    // Set even if the query turns out to be inactive, so the next call reopens it. FreeBOs resets
    // the flag, as new objects have nothing to clear.
    DashboardsLoaded = true;
    DebugLog(Format(QStringLiteral("INTO BusinessObjectList PopulateResources: %s, %d resources present"),
                    {NowText(), resources->RecordCount()}));
    // The rows are read first: finding a resource moves the query.
    struct TRow
    {
        int ID = 0;
        QString Name, LinkTable, Component;
        TvqActionTarget Target = atUnknown;
    };
    QList<TRow> rows;
    if (resources->Active()) {
        for (resources->First(); !resources->Eof(); resources->Next()) {
            TRow r;
            r.ID = resources->FieldByName(QStringLiteral("ID"))->AsInteger();
            r.Name = resources->FieldByName(QStringLiteral("Name"))->AsString();
            r.LinkTable = resources->FieldByName(QStringLiteral("LinkTable"))->AsString();
            r.Component = resources->FieldByName(QStringLiteral("Component"))->AsString();
            r.Target = ActionTargetOfLocation(resources->FieldByName(QStringLiteral("Location"))->AsString());
            rows << r;
        }
    }
    // Only the last offered name is remembered, so rows that share a name are recognised when no
    // other offered row lies between them. Offered rows Sales, Sales, Stock give two entries; a
    // custom resource in between does not disturb this, as it never reaches lastName. The flag is
    // needed because lastName starts empty and would otherwise make a first row without a name
    // look like a repeat.
    QString lastName;
    bool attachedOne = false;
    for (const TRow &r : std::as_const(rows)) {
        DebugLog(Format(QStringLiteral("BOList PopulateResources: %s Resource %s, ID: %d"),
                        {r.Component, r.Name, r.ID}));
        if (!GoesOnMenus(r.LinkTable, r.Component, r.Target) || (attachedOne && r.Name == lastName))
            continue;
        lastName = r.Name;
        attachedOne = true;
        // The name was noted before this lookup, so a dashboard of several rows on an unknown
        // table brings up the message once and not for each row.
        if (TvqBusinessObject *bo = BusinessObjectByName(r.LinkTable))
            bo->AddResourceAction(resources->ResByID(r.ID));
        else
            Tell(Format(QStringLiteral("No BusinessObject named \"%s\" in the system."), {r.LinkTable}));
    }
    DebugLog(Format(QStringLiteral("EXIT from BusinessObjectsList PopulateResources: %s"), {NowText()}));
}

// Rebuilds the search actions table by table. It depends on the rows being sorted by LinkTable,
// because an object's old searches are cleared when its first row comes up.
void TvqBusinessObjectList::PopulateSearches()
{
    DebugLog(Format(QStringLiteral("INTO BusinessObjectsList PopulateSearches: %s"), {NowText()}));
    // The caption is the name followed by ": " and the description, cut to 25 characters with the
    // ": " included. COALESCE covers a description that is NULL.
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral(" SELECT \r    ID, \r    LinkTable, \r    CONCAT(\"Name\", "
                                 "COALESCE(CAST(CONCAT(': ', Description) AS CHAR(25)), "
                                 "'')) as \"Name\", \r    SQLStr, \r    ObjectProperties \r FROM Searches  "
                                 "\r ORDER BY LinkTable, Name "));
    if (rows->Active()) {
        QString previous;
        bool first = true;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString table = rows->FieldByName(QStringLiteral("LinkTable"))->AsString();
            TvqBusinessObject *bo = BusinessObjectByName(table);
            // For rows of tables A, A, B the lists are cleared at the first and third row. If A
            // came up again after B, the searches just added to it would be lost. The first flag
            // lets a first row with an empty LinkTable count as a change, since previous starts
            // empty too.
            if ((first || table != previous) && bo)
                bo->ActionsList->ClearByTargetType(atEntity, atSearch);
            first = false;
            previous = table;
            if (bo)
                bo->AddSearchAction(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                                    rows->FieldByName(QStringLiteral("Name"))->AsString(),
                                    rows->FieldByName(QStringLiteral("SQLStr"))->AsString(),
                                    rows->FieldByName(QStringLiteral("ObjectProperties"))->AsString());
            else
                DebugLog(Format(QStringLiteral("Attempt to load Searches: for %s FAILED. %s"),
                                {table, NowText()}));
        }
    }
    DebugLog(Format(QStringLiteral("EXIT FROM BusinessObjectsList PopulateSearches: %s"), {NowText()}));
}

// Reads the scripts of all objects in one query, so DisplayScript and ListScript answer from
// memory. A row is taken only if neither script is NULL. An empty script is not stored, so asking
// for it is reported like a missing one.
void TvqBusinessObjectList::FillScriptCaches()
{
    // Emptied before the query, so a failed read leaves no scripts at all instead of outdated
    // ones.
    FDisplayScripts.clear();
    FListScripts.clear();
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT \r    Name, DisplayScript, ListScript \r FROM BusinessObjects \r WHERE "
                       "DisplayScript IS NOT NULL   AND ListScript IS NOT NULL "));
    if (!rows->Active()) {
        Tell(QStringLiteral("Unable to Populate Display and List Scripts"));
        return;
    }
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString name = rows->FieldByName(QStringLiteral("Name"))->AsString();
        const QString display = rows->FieldByName(QStringLiteral("DisplayScript"))->AsString();
        const QString list = rows->FieldByName(QStringLiteral("ListScript"))->AsString();
        if (!display.isEmpty())
            FDisplayScripts.insert(name, display);
        if (!list.isEmpty())
            FListScripts.insert(name, list);
    }
}

// Answers from the cache alone and does not go back to the database. A missing script shows a
// message to the user and returns an empty string, which the caller has to cope with.
QString TvqBusinessObjectList::DisplayScript(const QString &aTableName)
{
    const auto it = FDisplayScripts.constFind(aTableName);
    if (it != FDisplayScripts.cend())
        return it.value();
    Tell(Format(QStringLiteral("No DisplayScript supplied for BusinessObject \"%s\""), {aTableName}));
    return QString();
}

QString TvqBusinessObjectList::ListScript(const QString &aTableName)
{
    // A blank name is no error here: it returns an empty script without the message below.
    if (aTableName.trimmed().isEmpty())
        return QString();
    const auto it = FListScripts.constFind(aTableName);
    if (it != FListScripts.cend())
        return it.value();
    Tell(Format(QStringLiteral("No ListScript supplied for BusinessObject \"%s\""), {aTableName}));
    return QString();
}

// Reloads each object from its BusinessObjects row after the definitions have changed, keeping the
// objects themselves, so pointers to them stay valid.
void TvqBusinessObjectList::RefreshBOScripts()
{
    for (TvqBusinessObject *bo : Objects()) {
        const std::unique_ptr<TMemDataSet> row =
            ExecQRows(QStringLiteral("SELECT   * FROM BusinessObjects  WHERE Name = :Name "),
                      {{QStringLiteral("Name"), bo->TableName()}});
        if (!row->Active() || row->IsEmpty())
            continue;
        // Done only once the row has been found, so an object whose row is gone or unreadable
        // keeps its present actions.
        bo->ActionsList->Clear();
        bo->LoadPropertiesFromDataset(*row);
        // Objects with an ID below 2 get their properties reloaded but their edit form is left
        // alone; SaveSettings draws the same line.
        if (bo->ID() >= 2) {
            if (IvqBusObjEditForm *form = bo->EditForm()) {
                form->AfterCreate();
                form->LoadCustomControlsAndRTTIMethods();
            }
            DebugLog(Format(QStringLiteral("Reloading BizObj \"%s\" properties"), {bo->TableName()}));
        }
    }
    // These follow the loop because it has emptied the action lists; run earlier, what they add
    // would be cleared again.
    LoadProcedureActions();
    FillScriptCaches();
    LoadChildGrids();
}

void TvqBusinessObjectList::LoadChildGrids()
{
    std::unique_ptr<TCatalog> catalog = SessionCatalog();
    if (!catalog)
        return;
    QList<TCatalogForeignKey> keys;
    try {
        keys = catalog->ForeignKeys();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("BusObj-List child grids: %1").arg(ExceptionMessage(e)));
        return;
    }
    // Keys of these names do not make a child grid. "ID" is the key that ties an extension to its
    // master in CreateBOsFromDB.
    static const QStringList excluded = {QStringLiteral("ID"), QStringLiteral("AuthorID"),
                                         QStringLiteral("LinkTable")};
    // Sorting by child table fixes the order in which grids and actions are added. The sort is
    // stable, so several keys of one table keep the order of the catalog.
    std::stable_sort(keys.begin(), keys.end(), [](const TCatalogForeignKey &a, const TCatalogForeignKey &b) {
        return a.TableName < b.TableName;
    });
    for (const TCatalogForeignKey &fk : std::as_const(keys)) {
        // A key that points back to its own table is skipped, so no object gets a grid of itself.
        if (excluded.contains(fk.Name) || fk.TableName == fk.TargetTable)
            continue;
        if (fk.Description.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0 &&
            fk.Description.compare(QLatin1String("Parent"), Qt::CaseInsensitive) != 0)
            continue;
        TvqBusinessObject *target = BusinessObjectByName(fk.TargetTable);
        if (!target)
            continue;
        // The child may have no object, for instance when its security level is above the user's.
        // The grid and the action are still added, with -1 as the image index.
        const TvqBusinessObject *child = BusinessObjectByName(fk.TableName);
        target->AddChildGridItem(fk.TableName, fk.Name);
        target->AddNewItemAction(fk.TableName, child ? child->ImageIndex : -1, false);
    }
}

// Turns stored procedures into menu actions. The procedure's description holds the settings as
// properties: LinkTable names the object, Type the target, and the title, level, image and
// CheckFirst come from there too.
void TvqBusinessObjectList::LoadProcedureActions()
{
    std::unique_ptr<TCatalog> catalog = SessionCatalog();
    if (!catalog)
        return;
    QList<TCatalogRoutine> procedures;
    try {
        procedures = catalog->Procedures();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("BusObj-List procedure actions: %1").arg(ExceptionMessage(e)));
        return;
    }
    std::stable_sort(procedures.begin(), procedures.end(),
                     [](const TCatalogRoutine &a, const TCatalogRoutine &b) { return a.Name < b.Name; });
    for (const TCatalogRoutine &p : std::as_const(procedures)) {
        // A plain text test on the description, so that routines not meant for the menus are
        // dropped before their properties are decoded.
        if (!p.Description.contains(QLatin1String("Type=Record"), Qt::CaseInsensitive) &&
            !p.Description.contains(QLatin1String("Type=Entity"), Qt::CaseInsensitive))
            continue;
        TvqDBProperties props;
        props.EncodeProcedure(p.Name, p.Description, QString());
        TvqBusinessObject *bo =
            BusinessObjectByName(props.PropertyByName(QStringLiteral("LinkTable"))->AsString());
        if (!bo)
            continue;
        const QString type = props.PropertyByName(QStringLiteral("Type"))->AsString();
        // Here the spelling has to match exactly, unlike in the text test above; any other value
        // gives atUnknown.
        const TvqActionTarget target = type == QLatin1String("Record")   ? atRecord
                                       : type == QLatin1String("Entity") ? atEntity
                                                                         : atUnknown;
        // The handler captures the object by plain pointer, so the action must not be triggered
        // after that object is gone.
        TvqAction *a = bo->AddAction(
            props.PropertyByName(QStringLiteral("Title"))->AsString(),
            [bo](TvqAction *x) { bo->ExecuteProcedure(x); }, atAction, target,
            props.PropertyByName(QStringLiteral("SecurityLevel"))->AsInteger(),
            props.PropertyByName(QStringLiteral("ImageIndex"))->AsInteger());
        // The menu shows the title; the object name carries the name of the procedure.
        a->setObjectName(p.Name);
        a->CheckFirst = props.PropertyByName(QStringLiteral("CheckFirst"))->AsBoolean();
        a->Description = p.Description;
    }
}

void TvqBusinessObjectList::LoadRecentLists()
{
    LoadUsersRecentLists();
}

// Restores the current user's recent lists, kept as one row per table in the system database. The
// database name cannot be bound as a parameter, so it is quoted as an identifier, while the user's
// ID is bound.
void LoadUsersRecentLists()
{
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT \r   ID, \r   SectionName as TableName, \r   Value as RecentList\r FROM "
                       "%1.ConfigurationSettings \r WHERE ElementName = 'EntityRecentList' \r AND StaffID = "
                       ":StaffID \r AND SectionName IN (SELECT Name FROM BusinessObjects) \r ORDER BY "
                       "SectionName ")
            .arg(TEngineConnection::QuoteIdentifier(SystemDBName)),
        {{QStringLiteral("StaffID"), CurrentAuthorID()}});
    if (!rows->Active())
        return;
    DebugLog(Format(QStringLiteral("Loading list of recently viewed records, total of %d BOs"),
                    {rows->RecordCount()}));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString table = rows->FieldByName(QStringLiteral("TableName"))->AsString();
        // The try stands inside the loop, so a list that cannot be read costs only its own table
        // and the rest are still loaded.
        try {
            TvqBusinessObject *bo = BusinessObjectByName(table);
            if (!bo)
                continue;
            // The stored text has to be in the Ini before LoadSettings runs.
            bo->RecentList->Ini()->SetAsString(rows->FieldByName(QStringLiteral("RecentList"))->AsString());
            bo->RecentList->LoadSettings();
        } catch (const std::exception &e) {
            // The stored list stays: a fault of this run must not cost the user their lists.
            DebugLog(Format(QStringLiteral("Attempt to load RecentList for %s generated an error"), {table}) +
                     QStringLiteral(": ") + ExceptionMessage(e));
        }
    }
}

// Stores the lists and then empties them in memory. The order matters: cleared first, an empty
// list would be saved over the user's entries.
void SaveAndClearUsersRecentLists()
{
    for (TvqBusinessObject *bo : BusinessObjectList()->Objects()) {
        if (!bo->RecentList)
            continue;
        bo->RecentList->SaveSettings();
        bo->RecentList->Clear();
    }
}

// Reads options from the table descriptions, which are treated as ini text with a section
// "Properties". With SecurityLevelEdit=3 as its only entry, the edit level becomes 3 and the other
// three levels 0.
void TvqBusinessObjectList::LoadTableProperties()
{
    std::unique_ptr<TCatalog> catalog = SessionCatalog();
    if (!catalog)
        return;
    QList<TCatalogTable> tables;
    try {
        tables = catalog->Tables();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("BusObj-List table descriptions: %1").arg(ExceptionMessage(e)));
        return;
    }
    std::stable_sort(tables.begin(), tables.end(),
                     [](const TCatalogTable &a, const TCatalogTable &b) { return a.Name < b.Name; });
    const QString section = QStringLiteral("Properties");
    for (const TCatalogTable &t : std::as_const(tables)) {
        // A table without a description leaves its object as it is, whereas a description that
        // lacks a key sets the default given below.
        if (t.Description.isEmpty())
            continue;
        TvqBusinessObject *bo = BusinessObjectByName(t.Name);
        if (!bo)
            continue;
        TvqMemIni ini;
        ini.SetAsString(t.Description);
        if (ini.ReadBool(section, QStringLiteral("AddDuplicateRecord"), false))
            bo->AddDuplicateRecordAction();
        if (ini.ReadBool(section, QStringLiteral("AddForecasts"), false))
            bo->AddForecasts();
        // The one option here that is on unless the description turns it off.
        bo->ShowShortcutLinksBar = ini.ReadBool(section, QStringLiteral("ShowShortcutLinksBar"), true);
        if (ini.ReadBool(section, QStringLiteral("AddDataExport"), false))
            bo->AddExportDataAction();
        // The panel is hidden only if the object also has a list script. The script is asked for
        // only when the option is set, as && stops at the first false.
        bo->HideEditFormSearchPanel =
            ini.ReadBool(section, QStringLiteral("HideEditFormSearchPanel"), false) &&
            !bo->ListScript().trimmed().isEmpty();
        bo->SecurityLevelOpen = ini.ReadInteger(section, QStringLiteral("SecurityLevelOpen"), 0);
        bo->SecurityLevelEdit = ini.ReadInteger(section, QStringLiteral("SecurityLevelEdit"), 0);
        bo->SecurityLevelInsert = ini.ReadInteger(section, QStringLiteral("SecurityLevelInsert"), 0);
        bo->SecurityLevelDelete = ini.ReadInteger(section, QStringLiteral("SecurityLevelDelete"), 0);
    }
}

QString TvqBusinessObjectList::BONameList()
{
    // Joined on first use in order of registration and kept until FreeBOs clears it.
    if (FBONameList.isEmpty())
        FBONameList = FOrder.join(QStringLiteral(", "));
    return FBONameList;
}

int TvqBusinessObjectList::MasterLargerBOCount() const
{
    int n = 0;
    for (const TvqBusinessObject *bo : Objects())
        if (bo->BusinessObjectType == botMaster)
            ++n;
    return n;
}

// Counts the plain objects with no child or one child; from two children on an object is not
// counted.
int TvqBusinessObjectList::NormalSmallerBOCount() const
{
    int n = 0;
    for (const TvqBusinessObject *bo : Objects())
        if (bo->BusinessObjectType == botNormal && bo->ChildBOList.Count() < 2)
            ++n;
    return n;
}

// The user's level has to reach that of the object: level 3 opens an object of level 3 but not one
// of level 4. An unknown table gives false, and so does one that was not loaded because of its
// level.
bool TvqBusinessObjectList::UserSecurityLevelOK(const QString &aTableName) const
{
    const TvqBusinessObject *bo = BusinessObjectByName(aTableName);
    return bo && CurrentSecurityLevel() >= bo->SecurityLevel;
}

void TvqBusinessObjectList::AddToRecentList(int aID, const QString &aCaption, const QString &aLinkTable,
                                            int aImageIndex)
{
    TvqActionList *list = RecentlyOpenedRecordsList;
    // Removes an earlier entry of the record, so that opening it again moves it to the newest
    // place. The loop runs backwards because each removal shifts the entries after it.
    for (int i = list->Count() - 1; i >= 0; --i)
        if (list->Actions(i)->ResourceID == aID)
            list->Remove(list->Actions(i));
    TvqAction *a = list->AddAction(
        aCaption, aID, [this](TvqAction *x) { RecentRecordClick(x); }, atAction, atEntity, 0, aImageIndex);
    // RecentRecordClick needs the table to find the object, since the ID alone does not tell it.
    a->LinkTable = aLinkTable;
    // Keeps at most 30 entries: when the 31st is added, the one at index 0 is dropped.
    while (list->Count() > 30)
        list->Remove(list->Actions(0));
}

void TvqBusinessObjectList::RecentRecordClick(TvqAction *aAction)
{
    if (!aAction)
        return;
    // ID and table are copied first, because the action must not be read once it has been removed
    // from the list.
    const int id = aAction->ResourceID;
    const QString table = aAction->LinkTable;
    RecentlyOpenedRecordsList->Remove(aAction);
    if (TvqBusinessObject *bo = BusinessObjectByName(table))
        bo->SetID(id);
}

// Log-off: stores open edits, closes the datasets and the forms, and keeps the objects themselves.
// Without a connection it does nothing beyond handling pending events.
void TvqBusinessObjectList::CheckPostEverything()
{
    QCoreApplication::processEvents();
    if (!DBConnected)
        return;
    ShowTimedMessage(
        QStringLiteral("Logging off and saving all data ... please do not switch off computer!!"));
    {
        TvqBusyCursor cursor;
        try {
            for (TvqBusinessObject *bo : Objects()) {
                // Asks only for a dataset that already exists, so logging off does not create one
                // for an object that was never used.
                TvqLiveQuery *ds = bo->DatasetIfCreated();
                if (!ds)
                    continue;
                // A record still being edited is stored before its dataset closes.
                if (IsEditing(ds)) {
                    // A failed Post is caught for its own record, so the remaining objects are
                    // still saved and closed. The name and the error text are escaped so that
                    // characters such as < show as text in the log entry.
                    try {
                        ds->Post();
                    } catch (const std::exception &e) {
                        MessageLogEntry(
                            QStringLiteral("Error"),
                            Format(QStringLiteral("%s: changes not saved at log-off: %s"),
                                   {HtmlEscape(bo->TableName()), HtmlEscapeLines(ExceptionMessage(e))}));
                    }
                }
                // Reached after a failed Post as well: the dataset closes regardless, and the log
                // entry is the user's notice that the changes were not saved.
                ds->Close();
                ds->Unprepare();
                // The next person starts as a fresh start would, with no record of this one open.
                if (QWidget *form = bo->HolderFormIfCreated())
                    form->close();
            }
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Log-off: %1").arg(ExceptionMessage(e)));
        }
        ShowTimedMessage(QStringLiteral("Full log-off Complete"));
    }
}

// Closes the objects but leaves extensions out, recognised either by their type field or by their
// class.
void TvqBusinessObjectList::CloseBusObjs()
{
    for (TvqBusinessObject *bo : Objects()) {
        if (bo->BusinessObjectType == botExtension || qobject_cast<TvqExtensionBO *>(bo))
            continue;
        DebugLog(QStringLiteral("TvqBusinessObjectList CloseAll ") + bo->TableName());
        bo->Close();
    }
}

// Objects with an ID of 1 or below are passed over, and nothing is saved without a connection.
void TvqBusinessObjectList::SaveSettings()
{
    if (!DBConnected)
        return;
    for (TvqBusinessObject *bo : Objects())
        if (bo->ID() > 1)
            bo->SaveSettings();
}

void TvqBusinessObjectList::FreeOwned()
{
    // One at a time, in the order they came: an object another one destroys on its way leaves
    // the list itself (RemoveBO), so nothing is destroyed twice.
    while (!FOwned.empty()) {
        // The object leaves FOwned before it is destroyed, so a RemoveBO call for it finds no
        // entry there and cannot upset this loop. Taking the front anew each time copes with other
        // objects leaving the list meanwhile.
        std::unique_ptr<TvqBusinessObject> bo = std::move(FOwned.front());
        FOwned.erase(FOwned.begin());
        DebugLog(QStringLiteral("TvqBusinessObjectList Free ") + bo->TableName());
        bo.reset();
    }
}

// Returns the registry to its state before CreateBOsFromDB. The owned objects go first; clearing
// the maps then also drops entries for objects the registry does not own. The script caches stay,
// as CreateBOsFromDB refills them.
void TvqBusinessObjectList::FreeBOs()
{
    FreeOwned();
    FObjects.clear();
    FOrder.clear();
    TableNamesList.clear();
    FBONameList.clear();
    RecentlyOpenedRecordsList->Clear();
    BOsAdded = false;
    DashboardsLoaded = false;
}

// ---- unit routines -------------------------------------------------------------------------

TvqBusinessObjectList *BusinessObjectList()
{
    // A reference to the shared guarded pointer, which turns null by itself when the registry is
    // deleted. The assignment below is therefore seen by RegistryInstance() too.
    QPointer<TvqBusinessObjectList> &instance = RegistryInstance();
    if (!instance) {
        // Separate from the instance test, so the post routine is registered once even if a
        // registry is deleted and another created later.
        static bool initialised = false;
        if (!initialised) {
            initialised = true;
            DebugLog(QStringLiteral("uEntities Initialization"));
            qAddPostRoutine(UnitFinalization);
        }
        // Has no owner; UnitFinalization deletes it.
        instance = new TvqBusinessObjectList();
    }
    return instance;
}

TvqBusinessObject *BusinessObjectByName(const QString &aName, bool aRaise)
{
    return BusinessObjectList()->BusinessObjectByName(aName, aRaise);
}

// Fills the callbacks through which other code asks about business objects. Each looks the
// registry up when it is called, so the seam can be filled before a registry exists. They use
// RegistryInstance(), so a question never creates one; without it they answer false, 0 or an empty
// value.
void FillBusinessObjectSeam(TvqBusinessObjectSeam &aSeam)
{
    aSeam.Exists = [](const QString &aTableName) {
        const TvqBusinessObjectList *list = RegistryInstance();
        return list && list->BusinessObjectByName(aTableName);
    };
    // When the table is unknown, aImageIndex keeps the caller's value and the result is false.
    aSeam.ImageIndex = [](const QString &aTableName, int &aImageIndex) {
        const TvqBusinessObjectList *list = RegistryInstance();
        const TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
        if (bo)
            aImageIndex = bo->ImageIndex;
        return bo != nullptr;
    };
    aSeam.IsExtension = [](const QString &aTableName) {
        const TvqBusinessObjectList *list = RegistryInstance();
        const TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
        return bo && (bo->BusinessObjectType == botExtension || qobject_cast<const TvqExtensionBO *>(bo));
    };
    // 0 stands for an unknown table too, so Exists is needed to tell the cases apart.
    aSeam.CurrentID = [](const QString &aTableName) {
        const TvqBusinessObjectList *list = RegistryInstance();
        const TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
        return bo ? bo->ID() : 0;
    };
    aSeam.FullNameFromID = [](const QString &aTableName, int aID) {
        const TvqBusinessObjectList *list = RegistryInstance();
        TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
        return bo ? bo->FullNameFromID(aID) : QString();
    };
    aSeam.AddToRecentList = [](const QString &aTableName, const QString &aCaption, int aID) {
        const TvqBusinessObjectList *list = RegistryInstance();
        if (TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr)
            bo->RecentList->Add(aCaption, aID, true);
    };
    aSeam.CheckPostEverything = [] {
        if (TvqBusinessObjectList *list = RegistryInstance())
            list->CheckPostEverything();
    };
    aSeam.TargetRecord = [](const QString &aTableName) {
        TvqTargetRecord target;
        TvqBusinessObjectList *list = RegistryInstance();
        // Lets the caller tell a registry that is absent or empty from a table that is merely
        // unknown; in both cases Found stays unset.
        target.ObjectsLoaded = list && list->Count() > 0;
        TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
        if (!bo)
            return target;
        target.Found = true;
        // An object on screen with record 42 gives 42 at once. If it is hidden or has no record,
        // the user's pick decides, and a result of 0 or less counts as cancelled.
        if (bo->Visible() && bo->ID() > 0) {
            target.ID = bo->ID();
        } else {
            target.ID = bo->PickID();
            target.Cancelled = target.ID <= 0;
        }
        return target;
    };
}
