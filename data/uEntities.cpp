/*
 * Runs the business objects, one per table, that tie a database table to its dataset, edit form,
 * grid, scripts, security levels and menu actions. A business object registers itself, loads its
 * properties from its row in BusinessObjects and adds the actions that row asks for. Dataset, form
 * and search list are made on first use and then kept. SetID() is the main path: it checks the
 * user's level, moves the dataset, sets the security rules, records the recent item and shows the
 * form. Row 1 serves to set up dataset and form without opening a user's record.
 */
#include "data/uEntities.h"
#include "data/uEntities_p.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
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

#include <QCoreApplication>
#include <QMenu>
#include <QTime>

#include <algorithm>

namespace EntitiesDetail {

void Tell(const QString &aMessage)
{
    GlobalDialogs()->ShowMessage(aMessage);
}

// None when there is no database object or it is not connected, so callers test this one result
// instead of asking for both.
TEngineConnection *Connection()
{
    TvqDBObject *db = DBObject();
    return db && db->Connected() ? db->Connection() : nullptr;
}

// Made afresh on each call over the current connection and owned by the caller; null while
// disconnected.
std::unique_ptr<TCatalog> SessionCatalog()
{
    TEngineConnection *c = Connection();
    return c ? std::make_unique<TCatalog>(*c) : nullptr;
}

// A new row in insert state counts as editing too, and a null dataset counts as not editing.
bool IsEditing(const TDataSet *aDataSet)
{
    return aDataSet && (aDataSet->State() == dsEdit || aDataSet->State() == dsInsert);
}

// The server reports a second row under the record's ID (not under some other unique column).
QPointer<TvqBusinessObjectList> &RegistryInstance()
{
    // The guarded pointer turns null when the list is destroyed, so a business object that
    // outlives the registry can tell that it has nothing to leave.
    static QPointer<TvqBusinessObjectList> instance;
    return instance;
}

void AddMenuHeading(QMenu *aPopupMenu, const QString &aTableName, TvqActionType aActionType,
                    TvqActionTarget aActionTarget)
{
    if (!aPopupMenu || (aActionTarget != atEntity && aActionTarget != atRecord))
        return;
    QString suffix;
    switch (aActionType) {
    case atNewChild:
        suffix = QStringLiteral(" NEW CHILD");
        break;
    case atChildGrid:
        suffix = QStringLiteral(" CHILDREN");
        break;
    case atAction:
        suffix = QStringLiteral(" ACTIONS");
        break;
    case atSearch:
        suffix = QStringLiteral(" SEARCHES");
        break;
    case atReport:
        suffix = QStringLiteral(" REPORTS");
        break;
    case atDashboard:
        suffix = QStringLiteral(" DASHBOARDS");
        break;
    // The other action types, such as atNew, have no heading, so nothing is added for them.
    default:
        return;
    }
    // New children and child grids belong to a single record, so the table's own menu gets no
    // heading for them.
    if (aActionTarget == atEntity && (aActionType == atNewChild || aActionType == atChildGrid))
        return;
    QAction *heading = aPopupMenu->addAction(
        TvqFrameworkFunctions::AddSpacesToMultiCapWords(aTableName).toUpper() + QStringLiteral(" ") + suffix);
    // Disabled, so the heading shows as a title between the items and cannot be chosen.
    heading->setEnabled(false);
}

} // namespace EntitiesDetail

using namespace EntitiesDetail;

namespace {

// The view texts of the address-type link tables; the record ID fills their "%d".
const QString PhonesViewSQL = QStringLiteral(" SELECT \r  P.ID, \r  IF(T.Name IS NULL, '<b>-Unknown "
                                             "Type-</b>', CONCAT('<b>', T.Name, '</b>')) as PhoneType, "
                                             "\r  CONCAT(IF(P.\"Current\" = true, '', 'OLD NUMBER: '), "
                                             "P.PhoneNumber) as Title, \r  CAST(P.Memo AS CHAR(250)) "
                                             "as Memo \rFROM \r    Phones P \r    LEFT JOIN Types T ON "
                                             "(P.PhonesTypeID = T.ID) \r \rWHERE P.LinkID = %d "
                                             "\rORDER BY P.DateCreated DESC ");
// Each COALESCE around a CONCAT relies on a null column making the whole part null: a missing
// street then drops out together with its line break, and a missing town together with its blank.
const QString AddressesViewSQL = QStringLiteral(" SELECT \r  A.ID, \r  CONCAT(IF(A.\"Current\" = true, '', "
                                                "'zzz/'), \r     COALESCE(CONCAT('<b>', T.Name, "
                                                "'</b>'), '-Unknown Type-')) as AddressType, \r  "
                                                "CONCAT(COALESCE(CONCAT(A.StreetDetails, '<br>'), ''), \r  "
                                                "COALESCE(CONCAT(A.TownCity, ' '), ''), COALESCE(A.PostCode, "
                                                "''), '<br>', \r  C.Name) as Address \rFROM Addresses "
                                                "A \r  LEFT JOIN Types T ON (A.AddressesTypeID = T.ID) \r  "
                                                "LEFT JOIN Countries C ON (C.ID = A.CountriesID) \rWHERE "
                                                "A.LinkID = %d ");
// OldEmail is empty for a current address, so sorting by it first puts the current addresses ahead
// of the old ones. Within each group the first 20 characters of the address decide, without regard
// to case.
const QString EmailAddressesViewSQL = QStringLiteral(" SELECT \r  E.ID, \r  IF(E.\"Current\" = true, '', '<p "
                                                     "font color = #770000>Old Email</p>') as OldEmail, \r  "
                                                     "CAST(CONCAT('<b', IF(E.\"Current\" = true, '', 'font "
                                                     "color = #770000'), '>', E.Email, '</b>') AS CHAR) as "
                                                     "Title, \r  CAST(E.Memo AS CHAR(250)) as Memo \rFROM \r "
                                                     " EmailAddresses E \rWHERE E.LinkID = %d \rORDER BY "
                                                     "OldEmail, UPPER(CAST(E.Email AS CHAR(20))) ");

// The list a business object searches with when no list form of the forms layer is installed: it
// runs the SQL and filters by the search text, and shows nothing.
class TvqUnshownSearchList : public IvqBOSearchForm
{
  public:
    void SetCaption(const QString &aCaption) override { FCaption = aCaption; }

    void SetSQLStr(const QString &aSQLStr, const TEngineParams &aParams) override
    {
        // The old rows go before the query runs, so a failed or disconnected query leaves an empty
        // list and not the rows of the previous SQL. The search text is kept and applied to the
        // new rows.
        FSQLStr = aSQLStr;
        FRows.clear();
        if (TEngineConnection *c = Connection()) {
            try {
                const TEngineResult r = c->Query(aSQLStr, aParams);
                // The searched text is the first column, whatever its name, while the ID is found
                // by column name. Without an ID column the rows get -1, which ID() also answers
                // for "no single match".
                const int id = r.ColumnIndex(QStringLiteral("ID"));
                for (const auto &row : r.Rows)
                    FRows.append({row.value(0).toString(), id >= 0 ? row.value(id).toInt() : -1});
            } catch (const std::exception &e) {
                MessageLogSQLError(aSQLStr, ExceptionMessage(e), true, true);
            }
        }
        Filter();
    }

    void SetSearchText(const QString &aSearchText) override
    {
        FSearchText = aSearchText;
        Filter();
    }

    int Count() const override { return int(FShown.size()); }
    // Answers a record just when the search has narrowed the list to exactly one row; with none or
    // several it is -1, and the caller has to let the user pick.
    int ID() const override { return FShown.size() == 1 ? FShown.first().ID : -1; }
    void Show() override {}
    void Close() override {}
    // The dialog gets the SQL text itself, so it lists its own rows and not those left by the
    // search text.
    int PickID() override { return GlobalDialogs()->GetIDFromList(FCaption, FSQLStr); }

  private:
    struct TRow
    {
        QString Text;
        int ID = -1;
    };

    // Starts again from the full rows, so shortening the search text brings rows back. Empty text
    // shows them all; otherwise a part of the text is enough, in upper or lower case.
    void Filter()
    {
        FShown.clear();
        for (const TRow &r : std::as_const(FRows))
            if (FSearchText.isEmpty() || r.Text.contains(FSearchText, Qt::CaseInsensitive))
                FShown.append(r);
    }

    QString FCaption;
    QString FSQLStr;
    QString FSearchText;
    QList<TRow> FRows;
    QList<TRow> FShown;
};

} // namespace

// The letters must match exactly, in upper case. "C" gives botChild, while an empty or unknown
// letter gives aKind back, so a row without a type leaves the type the object already has.
TBusinessObjectType BusinessObjectTypeOfLetter(const QString &aLetter, TBusinessObjectType aKind)
{
    if (aLetter == QLatin1String("M"))
        return botMaster;
    if (aLetter == QLatin1String("N"))
        return botNormal;
    if (aLetter == QLatin1String("E"))
        return botExtension;
    if (aLetter == QLatin1String("C"))
        return botChild;
    if (aLetter == QLatin1String("H"))
        return botHidden;
    return aKind;
}

// ---- TvqChildExtensionBOList ----------------------------------------------------------------

void TvqChildExtensionBOList::AddBO(TvqBusinessObject *aBO)
{
    // Null and objects already in the list are ignored, so adding the same child twice does no
    // harm.
    if (aBO && !Contains(aBO))
        FItems.append(aBO);
}

// None for an index out of range. An entry within range can be none as well, so callers that loop
// up to Count() test the result.
TvqBusinessObject *TvqChildExtensionBOList::Items(int aIndex) const
{
    return aIndex >= 0 && aIndex < FItems.size() ? FItems[aIndex].data() : nullptr;
}

QString TvqChildExtensionBOList::Names(int aIndex) const
{
    const TvqBusinessObject *bo = Items(aIndex);
    return bo ? bo->TableName() : QString();
}

// Empty entries are left out, so the result can be shorter than Count() and its positions need not
// match those of Names().
QStringList TvqChildExtensionBOList::NamesList() const
{
    QStringList names;
    for (const auto &bo : FItems)
        if (bo)
            names << bo->TableName();
    return names;
}

bool TvqChildExtensionBOList::Contains(const TvqBusinessObject *aBO) const
{
    for (const auto &bo : FItems)
        if (bo == aBO)
            return true;
    return false;
}

// ---- construction and the row ----------------------------------------------------------------

TvqBusinessObject::TvqBusinessObject(const QString &aName, TDataSet *aQ) : QObject(nullptr)
{
    // Set before everything else, because the lookups, the action captions and the stored position
    // below are all keyed by this name.
    FTableName = aName;
    std::unique_ptr<TMemDataSet> row;
    TDataSet *q = aQ;
    // Without a dataset from the caller the object reads its own row by name; that row lives until
    // the constructor ends, long enough for the properties to be copied out of it.
    if (!q) {
        row = ExecQRows(QStringLiteral(" SELECT * FROM BusinessObjects WHERE Name = :Name "),
                        {{QStringLiteral("Name"), aName}});
        q = row.get();
    } else if (auto *live = qobject_cast<TvqLiveQuery *>(aQ)) {
        live->SetTableName(aName);
    }
    // Both lists must exist before the properties load, since loading already adds actions.
    ActionsList = new TvqActionList(this);
    RecentList = new TvqRecentList(this, aName);
    // Registered before the properties load: adding the flag actions looks up other business
    // objects by name, and such a lookup can then find this one too.
    BusinessObjectList()->AddBO(this);
    // With no row the object still works, but keeps its default properties and gets neither the
    // flag actions nor the "Add new" action.
    if (q->Active() && !q->IsEmpty())
        LoadPropertiesFromDataset(*q);
    ShowShortcutLinksBar = true;
    FIni = std::make_unique<TvqMemIni>();
    DebugLog(QStringLiteral("End of Create for BusinessObject: ") + FTableName);
}

TvqBusinessObject::~TvqBusinessObject()
{
    // Asks the guarded pointer rather than BusinessObjectList(), since the registry may be gone by
    // now.
    if (TvqBusinessObjectList *list = RegistryInstance())
        list->RemoveBO(this);
    // An extension shows its master's form, and a form given through SetHolderForm() belongs to
    // its giver; neither may be deleted here. The guarded pointer also covers a form that was
    // destroyed earlier.
    if (FOwnsHolderForm && FHolderForm)
        delete FHolderForm.data();
}

// Columns are looked up leniently: one that the dataset lacks reads as empty text, the default
// number or false, so a narrower row still loads.
void TvqBusinessObject::LoadPropertiesFromDataset(TDataSet &aQ)
{
    const auto text = [&](const char *aName) {
        const TField *f = aQ.FindField(QString::fromLatin1(aName));
        return f ? f->AsString() : QString();
    };
    // Null and a missing column both give the default, which lets Icon tell "none" (-1) from a
    // stored 0.
    const auto number = [&](const char *aName, int aDefault = 0) {
        const TField *f = aQ.FindField(QString::fromLatin1(aName));
        return f && !f->IsNull() ? f->AsInteger() : aDefault;
    };
    const auto flag = [&](const char *aName) {
        const TField *f = aQ.FindField(QString::fromLatin1(aName));
        return f && !f->IsNull() && f->AsBoolean();
    };

    BOID = number("ID");
    const int colour = number("Color");
    // A missing, null, zero or negative colour takes the standard one.
    Color = colour > 0 ? colour : 0x00C0DCC0;
    Top = number("Top");
    Left = number("Left");
    // The row's position is the default for the stored one: with Top 100 in the row and 40 stored,
    // Top becomes 40. A failed read is logged and leaves the value reached so far, so a position
    // cannot stop the object from loading.
    if (DBConnected) {
        try {
            Top = SysIni()->ReadInteger(FTableName, QStringLiteral("Top"), Top, false);
            Left = SysIni()->ReadInteger(FTableName, QStringLiteral("Left"), Left, false);
        } catch (const std::exception &e) {
            DebugLog(
                QStringLiteral("No stored position for \"%1\": %2").arg(FTableName, ExceptionMessage(e)));
        }
    }
    FDisplayScript = text("DisplayScript");
    FListScript = text("ListScript");
    FViewScript = text("ViewScript");
    FDiaryScript = text("DiaryScript");
    Settings = text("Settings");
    FSummaryScript = text("SummaryScript");
    // Derived from the list script just loaded, so it has to be worked out again on the next
    // search.
    FListScriptNameField.clear();
    CreatesLinks = false;
    AcceptsLinks = false;
    CreatesLinks = flag("CreatesLinks");
    AcceptsLinks = flag("AcceptsLinks");
    ImageIndex = number("Icon", -1);
    LinkToImages = flag("LinkToImages");
    SecurityLevel = number("SecurityLevel");
    BusinessObjectType = BusinessObjectTypeOfLetter(text("BusObjType"), BusinessObjectType);
    LinkToPhones = flag("LinkToPhones");
    LinkToAddresses = flag("LinkToAddresses");
    LinkToEmailAddresses = flag("LinkToEmailAddresses");
    LinkToComments = flag("LinkToComments");
    // Must come after the LinkTo flags are read, as these decide which actions are added. The "Add
    // new" action below likewise needs SecurityLevel to be set.
    AddFlagActions();
    if (flag("AddNewButton"))
        AddAction(
            QStringLiteral("Add new ") + FTableName, [this](TvqAction *a) { InsertClick(a); }, atNew,
            atEntity, SecurityLevel, 32);
}

// A flag gives the record menu an item that adds a linked row and, for the three address tables,
// one that views the linked rows. Both helpers leave out a table whose security level is above the
// user's.
void TvqBusinessObject::AddFlagActions()
{
    if (LinkToPhones) {
        AddNewItemAction(QStringLiteral("Phones"), 34, true);
        AddLinkTableDetailsAction(QStringLiteral("Phones"), 34, PhonesViewSQL);
    }
    if (LinkToAddresses) {
        AddNewItemAction(QStringLiteral("Addresses"), 35, true);
        AddLinkTableDetailsAction(QStringLiteral("Addresses"), 35, AddressesViewSQL);
    }
    if (LinkToEmailAddresses) {
        AddNewItemAction(QStringLiteral("EmailAddresses"), 35, true);
        AddLinkTableDetailsAction(QStringLiteral("EmailAddresses"), 35, EmailAddressesViewSQL);
    }
    if (LinkToComments) {
        AddNewItemAction(QStringLiteral("Comments"), 98, true);
        AddNewItemAction(QStringLiteral("FileNotes"), 167, true);
        // This action and the next have handlers of their own that span several notes, so they are
        // added directly and carry no LinkTable.
        AddAction(
            QStringLiteral("Add links to multiple FileNotes"),
            [this](TvqAction *a) { AddMultipleFileNotes(a); }, atNewLinkTableItem, atRecord, 0, 167);
        AddAction(
            QStringLiteral("View Comments and FileNotes"),
            [this](TvqAction *a) { ExecuteCommentsFileNotes(a); }, atLinkTableGrid, atRecord, 0, 89);
    }
}

void TvqBusinessObject::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    // Takes over the settings and frees the previous ones. They must not be null, because
    // AddRecentList() uses them without a test.
    FIni = std::move(aIni);
}

void TvqBusinessObject::SaveSettings()
{
    RecentList->SaveSettings();
}

// Reads entries Item0 to Item20 of the form "name;ID": "Smith Ltd; 12" gives the name "Smith Ltd"
// and the ID 12. The first semicolon divides, so a name cannot hold one itself. An ID that is not
// a number becomes 0.
void TvqBusinessObject::AddRecentList(const QString &aIniStr)
{
    FIni->SetAsString(aIniStr);
    for (int i = 0; i <= 20; ++i) {
        const QString item =
            FIni->ReadString(QStringLiteral("RecentList"), QStringLiteral("Item%1").arg(i), QString());
        // A gap in the numbering is stepped over; later items still load.
        if (item.isEmpty())
            continue;
        const qsizetype semicolon = item.indexOf(u';');
        if (semicolon < 0)
            continue;
        RecentList->Add(item.left(semicolon), item.mid(semicolon + 1).trimmed().toInt(), true);
    }
}

// ---- dataset and windows -----------------------------------------------------------------

bool TvqBusinessObject::IsLinkTable()
{
    // The answer is kept after the first successful query, so a change to the table's columns
    // shows in a new object only.
    if (!FIsLinkTable) {
        const std::unique_ptr<TMemDataSet> rows = ExecQRows(
            QStringLiteral(
                " SELECT COUNT(*)  FROM Information.TableColumns  WHERE TableName = :TableName  AND (Name = "
                "'LinkTable' OR Name = 'LinkID') "),
            {{QStringLiteral("TableName"), FTableName}});
        if (!rows->Active())
            return false; // not known yet: asked again next time
        // Both LinkTable and LinkID must be there: a count of 2 means a link table, while a table
        // with just one of them counts 1 and is an ordinary one.
        FIsLinkTable = !rows->IsEmpty() && rows->Fields()[0]->AsInteger() == 2;
    }
    return *FIsLinkTable;
}

TvqLiveQuery *TvqBusinessObject::Dataset()
{
    // Created on first use; once the application is closing no new dataset is made, so callers
    // must expect none.
    if (!FDataset && !AppExiting) {
        TvqLiveQuery *ds = nullptr;
        // A class registered for the table goes first: for Phones the name looked for is
        // "TPhonesQ". Failing that, a link table gets the link dataset and other tables the plain
        // live query.
        const TvqRegisteredClass *c = RegisteredClasses().FindClass(QStringLiteral("T%1Q").arg(FTableName));
        if (c && c->CreateDataSet)
            ds = c->CreateDataSet(this, FTableName);
        else if (IsLinkTable())
            ds = new TvqLinkTableQ(this, FTableName);
        else
            ds = new TvqLiveQuery(this, FTableName);
        // SetDataset() ties the new dataset to the form, so a dataset made here and one handed in
        // from outside are wired the same way.
        SetDataset(ds);
    }
    return FDataset;
}

void TvqBusinessObject::SetDataset(TvqLiveQuery *aDataset)
{
    FDataset = aDataset;
    if (!aDataset)
        return;
    // Uses the form as it stands instead of HolderForm(), so that making a dataset does not create
    // a window. HolderForm() fills the link in later when the form comes second.
    aDataset->StateForm = FHolderForm.data();
    // The dataset's table name wins over the one the object was made with, and the names of
    // scripts and resources follow it.
    if (!aDataset->TableName().isEmpty())
        FTableName = aDataset->TableName();
    // An extension shares its master's form; binding here would put the extension's rows in place
    // of the master's on that form.
    if (BusinessObjectType != botExtension && !qobject_cast<TvqExtensionBO *>(this))
        if (IvqBusObjEditForm *f = dynamic_cast<IvqBusObjEditForm *>(FHolderForm.data()))
            f->BindDataSet(aDataset);
}

QWidget *TvqBusinessObject::HolderForm()
{
    // Creating a form can ask for the form again, through EditForm() for instance. The flag makes
    // that inner call answer none instead of starting a second creation.
    if (FHolderForm || FCreatingHolderForm || AppExiting)
        return FHolderForm;
    FCreatingHolderForm = true;
    try {
        if (auto *ext = qobject_cast<TvqExtensionBO *>(this)) {
            // An extension is edited on its master's form.
            TvqBusinessObject *master = BusinessObjectByName(ext->MasterTableName());
            // An extension named as its own master would otherwise ask itself for the form.
            if (master && master != this) {
                FHolderForm = master->HolderForm();
                FOwnsHolderForm = false;
            }
        } else {
            QWidget *form = nullptr;
            // A form class registered for the table goes first, "TPhonesFF" for Phones; otherwise
            // the forms layer's hook makes one. If neither does, the result is none and the next
            // call tries again.
            const TvqRegisteredClass *c =
                RegisteredClasses().FindClass(QStringLiteral("T%1FF").arg(FTableName));
            if (c && c->CreateEditForm)
                form = c->CreateEditForm(this);
            else if (DataSeam().BusinessObjectWindows.CreateEditForm)
                form = DataSeam().BusinessObjectWindows.CreateEditForm(*this, IsLinkTable());
            FHolderForm = form;
            FOwnsHolderForm = form != nullptr;
        }
    } catch (...) {
        // Without this reset a single failed creation would make all later calls answer none.
        FCreatingHolderForm = false;
        throw;
    }
    FCreatingHolderForm = false;
    // Covers a dataset made before the form. A StateForm that is already set is left alone.
    if (FHolderForm && FDataset && !FDataset->StateForm)
        FDataset->StateForm = FHolderForm.data();
    return FHolderForm;
}

void TvqBusinessObject::SetHolderForm(QWidget *aForm)
{
    // Deletes a form this object made, unless the same one is handed back. After the call the form
    // belongs to the caller in either case, so the destructor leaves it alone.
    if (FOwnsHolderForm && FHolderForm && FHolderForm != aForm)
        delete FHolderForm.data();
    FHolderForm = aForm;
    FOwnsHolderForm = false;
    if (FDataset)
        FDataset->StateForm = aForm;
}

// Creates the form if need be. None also when the form does not offer the edit form interface, so
// callers test it apart from HolderForm().
IvqBusObjEditForm *TvqBusinessObject::EditForm()
{
    return dynamic_cast<IvqBusObjEditForm *>(HolderForm());
}

QWidget *TvqBusinessObject::Grid()
{
    // The hook gets the present grid, if there is one, and answers the grid to keep from now on.
    // While closing, or without the hook, the known grid is answered unchanged.
    if (DataSeam().BusinessObjectWindows.Grid && !AppExiting)
        FGrid = DataSeam().BusinessObjectWindows.Grid(*this, FGrid.data());
    return FGrid;
}

bool TvqBusinessObject::GridVisible() const
{
    // Asks by the table's spaced title and not through Grid(), so the question does not create a
    // grid.
    const auto &visible = DataSeam().BusinessObjectWindows.GridVisible;
    return visible && visible(TvqFrameworkFunctions::AddSpacesToMultiCapWords(FTableName));
}

IvqBOSearchForm *TvqBusinessObject::BusObjSearchForm()
{
    if (!FBusObjSearchForm) {
        if (DataSeam().BusinessObjectWindows.CreateSearchForm)
            FBusObjSearchForm = DataSeam().BusinessObjectWindows.CreateSearchForm(*this);
        // Also covers a hook that answers nothing, so callers get a usable list in every case and
        // need no null test.
        if (!FBusObjSearchForm)
            FBusObjSearchForm = std::make_unique<TvqUnshownSearchList>();
        FBusObjSearchForm->SetCaption(QStringLiteral("SEARCH FORM: ") + FTableName);
    }
    return FBusObjSearchForm.get();
}

void TvqBusinessObject::Show()
{
    try {
        QWidget *form = HolderForm();
        if (!form)
            return;
        // A record being started, or one whose display script gives nothing, still says what it is.
        QString name = FullName();
        // FullName() handles a missing script itself; this covers a script that finds no row or
        // gives a blank name. A new record reads "NEW RECORD: Phones", a stored one "Phones, ID:
        // 12".
        if (name.trimmed().isEmpty())
            name = FDataset && FDataset->Active() && FDataset->State() == dsInsert
                       ? QStringLiteral("NEW RECORD: ") + FTableName
                       : Format(QStringLiteral("%s, ID: %d"), {FTableName, ID()});
        form->setWindowTitle(QStringLiteral("Data for: ") + name);
        form->show();
        if (IvqBusObjEditForm *f = EditForm()) {
            f->LoadItems();
            if (f->ShowsShortcutLinksBar())
                LoadShortcutLinks();
        }
    } catch (const std::exception &e) {
        // The error ends here with a message, so SetID(), which shows the form as its last step,
        // does not fail because of the window.
        Tell(Format(QStringLiteral("Call to \"Show\" BusinessObject \"%s\" failed with Error: \r"),
                    {FTableName}) +
             ExceptionMessage(e));
    }
}

void TvqBusinessObject::SetParent(QWidget *aParent)
{
    // ID 1 makes dataset and form ready without counting as an opened record. If the user's level
    // refuses it, the setup stays incomplete and the next call tries again.
    if (!FDataSetupComplete)
        SetID(1);
    QWidget *form = HolderForm();
    // Nothing to do when the form already has this parent; a form that floats already has none, so
    // floating it again changes nothing either.
    if (!form || form->parentWidget() == aParent)
        return;
    IvqBusObjEditForm *f = EditForm();
    if (aParent) {
        if (f) {
            f->Dock(aParent);
        } else {
            // Qt hides a widget when its parent changes, hence the explicit show afterwards.
            form->setParent(aParent, Qt::Widget);
            form->setVisible(true);
        }
    } else if (f) {
        f->Float(Active());
    } else {
        form->setParent(nullptr, Qt::Window);
        form->setVisible(true);
    }
}

// More than a getter: the first call sets up dataset and form through SetID(1).
QWidget *TvqBusinessObject::Parent()
{
    if (!FDataSetupComplete)
        SetID(1);
    QWidget *form = HolderForm();
    return form ? form->parentWidget() : nullptr;
}

bool TvqBusinessObject::Visible() const
{
    // Looks at the present form without making one, so asking whether the window shows has no side
    // effect.
    return FHolderForm && FHolderForm->isVisible();
}

void TvqBusinessObject::SetVisible(bool aVisible)
{
    // Goes through HolderForm(), so even hiding creates the form if there was none.
    if (QWidget *form = HolderForm())
        form->setVisible(aVisible);
}

// ---- scripts -------------------------------------------------------------------------------

QString TvqBusinessObject::ResourceSQL(const QString &aResourceName)
{
    // Empty text stands for "no script" throughout: when disconnected, when closing, when there is
    // no such resource and when the lookup throws, which is merely logged.
    if (!DBConnected || AppExiting)
        return QString();
    try {
        if (TvqResource *r = ResourceByName(aResourceName))
            return r->SQLStr;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("No resource \"%1\": %2").arg(aResourceName, ExceptionMessage(e)));
    }
    return QString();
}

// Writes the resource's SQL back into the member passed in, so it is looked up once; an empty
// result is looked up again next time. With aTrim a script of blanks counts as empty, without it
// such a script is kept.
QString TvqBusinessObject::ScriptOrResource(QString &aScript, const QString &aResourceName, bool aTrim)
{
    if ((aTrim ? aScript.trimmed() : aScript).isEmpty())
        aScript = ResourceSQL(aResourceName);
    return aScript;
}

QString TvqBusinessObject::CreateScript()
{
    if (FCreateScript.trimmed().isEmpty()) {
        // A failure or a missing connection leaves the text empty, so the statement is asked for
        // again at the next call.
        if (std::unique_ptr<TCatalog> catalog = SessionCatalog()) {
            try {
                FCreateScript = catalog->CreateSQL(TCatalogObjectType::Table, FTableName);
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("No CREATE statement for \"%1\": %2")
                             .arg(FTableName, ExceptionMessage(e)));
            }
        }
    }
    return FCreateScript;
}

QString TvqBusinessObject::DisplayScript()
{
    // The stored script goes first, then the resource named after the table, "PhonesLU" for
    // Phones. The list, view and diary scripts work alike with "PhonesLUList", "PhonesView" and
    // "SchedulerPhones".
    return ScriptOrResource(FDisplayScript, FTableName + QStringLiteral("LU"), true);
}

QString TvqBusinessObject::ListScript()
{
    return ScriptOrResource(FListScript, FTableName + QStringLiteral("LUList"), true);
}

QString TvqBusinessObject::ViewScript()
{
    return ScriptOrResource(FViewScript, FTableName + QStringLiteral("View"), false);
}

QString TvqBusinessObject::DiaryScript()
{
    return ScriptOrResource(FDiaryScript, QStringLiteral("Scheduler") + FTableName, true);
}

void TvqBusinessObject::SetListScript(const QString &aScript)
{
    FListScript = aScript;
    // The name field comes from the script's ORDER BY, so the kept one no longer holds for the new
    // script.
    FListScriptNameField.clear();
}

QString TvqBusinessObject::ListScriptNameField()
{
    if (FListScriptNameField.isEmpty()) {
        // Finds the search field by the script's sort order: "order by FullName" gives FullName.
        // Case does not matter, but the words must be parted by single blanks with the field right
        // after BY. When several match, the later test wins, Title last.
        const QString upper = ListScript().toUpper();
        QString field;
        if (upper.contains(QLatin1String("ORDER BY NAME")))
            field = QStringLiteral("Name");
        if (upper.contains(QLatin1String("ORDER BY FULLNAME")))
            field = QStringLiteral("FullName");
        if (upper.contains(QLatin1String("ORDER BY TITLE")))
            field = QStringLiteral("Title");
        // A search cannot work without a known name field, so this throws and the caller has to
        // handle it.
        if (field.isEmpty())
            throw Exception(Format(
                QStringLiteral("Business-Object \"%s\" does not include a \"Name\", \"FullName\" or "
                               "\"Title\" field in its \"ListScript\"\rCannot complete search.\rPlease "
                               "ask your administrator to update the ListScript to include this "
                               "field."),
                {FTableName}));
        FListScriptNameField = field;
    }
    return FListScriptNameField;
}

// Without a script the name is "Phones, ID: 12". A script that finds no row gives an empty text,
// which Show() replaces with a title of its own.
QString TvqBusinessObject::FullName()
{
    const QString script = DisplayScript();
    if (script.isEmpty())
        return Format(QStringLiteral("%s, ID: %d"), {FTableName, ID()});
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(FormatSQL(script, {ID()}));
    return rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsString() : QString();
}

// Names a record without moving the dataset, so the record on screen stays where it is.
QString TvqBusinessObject::FullNameFromID(int aID)
{
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(FormatSQL(DisplayScript(), {aID}));
    return rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsString()
                                              : QStringLiteral(" - no item found - ");
}

// ---- the dataset's state -------------------------------------------------------------------

int TvqBusinessObject::GetID() const
{
    // -1 means that there is no dataset yet; asking does not create one.
    return FDataset ? FDataset->ID() : -1;
}

bool TvqBusinessObject::Active() const
{
    return FDataset && FDataset->Active();
}

bool TvqBusinessObject::DataPresent() const
{
    return Active() && !FDataset->IsEmpty();
}

TDataSetState TvqBusinessObject::State() const
{
    return FDataset ? FDataset->State() : dsInactive;
}

int TvqBusinessObject::Status()
{
    const TField *f = FindField(QStringLiteral("StatusID"));
    // 0 stands for no dataset, no StatusID column or no status set.
    return f ? f->AsInteger() : 0;
}

void TvqBusinessObject::SetStatus(int aStatusID)
{
    StartEditing();
    // Starting to edit may not succeed, so the state is tested before the field is written. The
    // change is not posted here.
    if (TField *f = FindField(QStringLiteral("StatusID")); f && IsEditing(FDataset))
        f->SetAsInteger(aStatusID);
}

TField *TvqBusinessObject::FieldByName(const QString &aName)
{
    // Creates the dataset if needed and throws when there is none or the field is unknown.
    // FindField() is the quiet counterpart: it creates nothing and answers none.
    TvqLiveQuery *ds = Dataset();
    if (!ds)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(aName));
    return ds->FieldByName(aName);
}

TField *TvqBusinessObject::FindField(const QString &aName)
{
    return FDataset ? FDataset->FindField(aName) : nullptr;
}

QString TvqBusinessObject::FieldsList()
{
    TvqLiveQuery *ds = Dataset();
    return ds ? ds->FieldsList() : QString();
}

void TvqBusinessObject::Refresh()
{
    if (Active())
        FDataset->Refresh();
}

// ---- opening a record and its security gates ------------------------------------------------

void TvqBusinessObject::SetID(int aID)
{
    const int level = CurrentSecurityLevel();
    // The user needs the higher of the two levels: with SecurityLevel 20 and SecurityLevelOpen 50,
    // a user at 30 is refused. This comes before Dataset(), so a refusal neither creates nor moves
    // anything.
    if (level < SecurityLevel || level < SecurityLevelOpen) {
        Tell(QStringLiteral("sorry you do not have adequate security to view this item"));
        return;
    }
    TvqLiveQuery *ds = Dataset();
    if (!ds)
        return;
    // Must be read before the dataset moves to the new record.
    PriorID = ds->ID();
    ds->SetID(aID);
    SetupSecurityLevels();
    // An empty result for 1 or -1 is normal, as these do not stand for a record the user chose.
    // For other IDs the record is gone, so its recent entry goes too.
    if (ds->IsEmpty() && aID != 1 && aID != -1) {
        ShowTimedMessage(QStringLiteral("No record to display, this item must have been deleted ... "));
        RecentList->Delete(aID);
    } else if (!ds->IsEmpty()) {
        AddToRecentLists(aID);
    }
    // Set even when no row was found: dataset and form are ready, and SetParent() and Parent()
    // need not open ID 1 again.
    SetDataSetupComplete(true);
    if (!ds->IsEmpty())
        Show();
}

void TvqBusinessObject::AddToRecentLists(int aID)
{
    // ID 1 sets up dataset and form; it is never a record the user opened.
    if (aID <= 1)
        return;
    // Read from the dataset's current ID, so the dataset must be on the record aID before this is
    // called, as it is in SetID().
    const QString name = FullName();
    RecentList->Add(name, aID, true);
    BusinessObjectList()->AddToRecentList(aID, name, FTableName, ImageIndex);
}

void TvqBusinessObject::SetupSecurityLevels()
{
    if (SecurityLevelsSetupDone)
        return;
    // Set before the work starts, so the rules are added once per object; a failure below is
    // logged and not tried again.
    SecurityLevelsSetupDone = true;
    try {
        TvqLiveQuery *ds = Dataset();
        TvqConstraintCollection *rules = ds ? ds->Constraints() : nullptr;
        if (!rules)
            return;
        if (SecurityLevelOpen > 0 || SecurityLevel > 0) {
            // Opening needs at least the object's own level: SecurityLevel 30 with
            // SecurityLevelOpen 10 gives 30. The member itself is raised, so the gate in SetID()
            // uses the same value from then on.
            SecurityLevelOpen = std::max(SecurityLevelOpen, SecurityLevel);
            rules->AddSecurityLevelOpen(SecurityLevelOpen);
        }
        // Writing needs the object's own level too, whoever logs on after the rules were set.
        if (const int edit = std::max(SecurityLevelEdit, SecurityLevel); edit > 0)
            rules->AddSecurityLevelEdit(edit);
        if (SecurityLevelInsert > 0) {
            // Inserting has to need at least the level of editing: Insert 20 with Edit 40 brings
            // the message, while Insert 40 with Edit 20 becomes a rule.
            if (SecurityLevelInsert < SecurityLevelEdit) {
                GlobalDialogs()->Beep();
                Tell(Format(QStringLiteral(
                                "BusinessObject properties for \"SecurityLevelInsert\" and "
                                "\"SecurityLevelEdit\" are not set correctly\rInsert is set to: %d and Edit "
                                "is set to %d, Edit should never be higher than Insert.\rPlease ask your "
                                "administrator to correct this."),
                            {SecurityLevelInsert, SecurityLevelEdit}));
            } else {
                rules->AddSecurityLevelInsert(SecurityLevelInsert);
            }
        }
        if (SecurityLevelDelete > 0)
            rules->AddSecurityLevelDelete(SecurityLevelDelete);
    } catch (const std::exception &e) {
        DebugLog(
            QStringLiteral("SecurityLevels for \"%1\" not set: %2").arg(FTableName, ExceptionMessage(e)));
    }
    if (SecurityLevelDelete > 0 || SecurityLevelOpen > 0 || SecurityLevelInsert > 0 ||
        SecurityLevelEdit > 0 || SecurityLevel > 0)
        DebugLog(
            Format(QStringLiteral(
                       "SecurityLevels Set for BusinessObject \"%s\", Del: %d, Open %d, Ins: %d, Edt: %d, "
                       "BusObj: %d."),
                   {FTableName, SecurityLevelDelete, SecurityLevelOpen, SecurityLevelInsert,
                    SecurityLevelEdit, SecurityLevel}));
}

void TvqBusinessObject::AddChildBO(TvqBusinessObject *aBO)
{
    // The user's level is tested at the moment of adding. A child above it is left out silently,
    // and so are its name and actions in the methods that go through this list.
    if (aBO && CurrentSecurityLevel() >= aBO->SecurityLevel)
        ChildBOList.AddBO(aBO);
}

QString TvqBusinessObject::TableNamesSQLStr()
{
    if (FTableNamesSQLStr.isEmpty())
        FTableNamesSQLStr = QuotedSQLString(FTableName);
    return FTableNamesSQLStr;
}

QString TvqBusinessObject::TableNamesCommaString()
{
    QString s = FTableName;
    // The object's own table comes first, then the children: "Organisations, Phones". Without
    // children it is the bare name with no comma.
    if (ChildBOList.Count() > 0)
        s += QStringLiteral(", ") + ChildBOList.NamesList().join(QStringLiteral(", "));
    return s;
}

// ---- actions -------------------------------------------------------------------------------

int TvqBusinessObject::ActionsCountAll()
{
    int n = ActionsList->Count();
    // Counts the children's children too. The test against this keeps an object listed as its own
    // child from calling itself without end.
    for (int i = 0; i < ChildBOList.Count(); ++i)
        if (TvqBusinessObject *child = ChildBOList.Items(i); child && child != this)
            n += child->ActionsCountAll();
    return n;
}

int TvqBusinessObject::ActionsCount(TvqActionTarget aActionTarget, TvqActionType aActionType)
{
    return ActionsList->CountByTargetType(aActionTarget, aActionType);
}

bool TvqBusinessObject::ActionsPresent(TvqActionTarget aActionTarget, TvqActionType aActionType)
{
    return ActionsCount(aActionTarget, aActionType) > 0;
}

void TvqBusinessObject::AddDisabledMenuItem(QMenu *aPopupMenu, TvqActionType aActionType,
                                            TvqActionTarget aActionTarget)
{
    // Record menus are headed by masters and extensions only.
    if (aActionTarget == atEntity)
        AddMenuHeading(aPopupMenu, FTableName, aActionType, aActionTarget);
}

void TvqBusinessObject::AssignActions(QMenu *aPopupMenu, TvqActionType aActionType,
                                      TvqActionTarget aActionTarget)
{
    // Tested first so that a menu does not get a heading with nothing under it.
    if (!ActionsPresent(aActionTarget, aActionType))
        return;
    AddDisabledMenuItem(aPopupMenu, aActionType, aActionTarget);
    ActionsList->AssignActions(aPopupMenu, aActionTarget, aActionType, false);
}

bool TvqBusinessObject::EntityReportsDashboardsPresent()
{
    return ActionsPresent(atEntity, atReport) || ActionsPresent(atEntity, atDashboard);
}

TvqAction *TvqBusinessObject::AddAction(const QString &aCaption, TvqActionEvent aOnClick, TvqActionType aType,
                                        TvqActionTarget aTarget, int aSecurityLevel, int aImageIndex)
{
    return ActionsList->AddAction(aCaption, 0, std::move(aOnClick), aType, aTarget, aSecurityLevel,
                                  aImageIndex);
}

void TvqBusinessObject::AddChildGridItem(const QString &aTableName, const QString &aWhereField)
{
    TvqBusinessObject *child = BusinessObjectByName(aTableName);
    if (!child || child->SecurityLevel > CurrentSecurityLevel())
        return;
    // Without a column given, the child is taken to point back by the parent's name plus "ID": for
    // the parent Organisations that is "OrganisationsID".
    const QString column = aWhereField.trimmed().isEmpty() ? FTableName + QStringLiteral("ID") : aWhereField;
    // A resource named after both tables, such as "OrganisationsPhonesList", replaces the SQL
    // built from the child's view script.
    QString sql = ResourceSQL(FTableName + aTableName + QStringLiteral("List"));
    if (sql.trimmed().isEmpty()) {
        const QString view = child->ViewScript();
        const qsizetype where = view.lastIndexOf(QLatin1String("WHERE "));
        const qsizetype from = view.indexOf(QLatin1String("FROM"));
        const qsizetype equals = view.lastIndexOf(QLatin1Char('='));
        // Also reached when the child has no view script at all. FROM is looked for in upper case;
        // without it no condition can be placed, so the user is told and no action is added.
        if (from < 0) {
            Tell(Format(QStringLiteral(
                            "Error: \"ViewScript\" provided for \"%s\" Child Grid \"%s\" is not well formed, "
                            "please edit the \"BusinessObjects\" record for \"%s\". ERR2426"),
                        {FTableName, aTableName, aTableName}));
            return;
        }
        // This text goes in as an argument of the view script, so its own "%d" stays in the
        // finished SQL, where the record's ID belongs.
        const QString condition = TEngineConnection::QuoteIdentifier(column) + QStringLiteral(" = %d ");
        const bool whereForm = where < 0 || where < from || where < equals;
        sql =
            FormatSQL(view, {(whereForm ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition});
    }
    TvqAction *a = AddAction(
        aTableName + QStringLiteral(" linked to this record"), [this](TvqAction *x) { ExecuteChildGrid(x); },
        atChildGrid, atRecord, 0, child->ImageIndex);
    // The handler receives nothing but the action, so table and SQL travel in it.
    a->LinkTable = aTableName;
    a->SQLStr = sql;
}

void TvqBusinessObject::AddNewItemAction(const QString &aTableName, int aImageIndex, bool aIsLinkTable,
                                         TvqActionEvent aOnClick)
{
    TvqBusinessObject *related = BusinessObjectByName(aTableName);
    // A table above the user's level gets no menu item at all, rather than one that refuses when
    // clicked.
    if (!related || related->SecurityLevel > CurrentSecurityLevel())
        return;
    // A handler given by the caller is kept. Otherwise aIsLinkTable picks between a row linked
    // through the link columns and an ordinary child; it also decides the action's type, and with
    // it the menu group.
    if (!aOnClick) {
        if (aIsLinkTable)
            aOnClick = [this](TvqAction *a) { ExecuteNewLinkedItem(a); };
        else
            aOnClick = [this](TvqAction *a) { ExecuteNewItem(a); };
    }
    TvqAction *a = AddAction(QStringLiteral("Add new ") + aTableName, std::move(aOnClick),
                             aIsLinkTable ? atNewLinkTableItem : atNewChild, atRecord, related->SecurityLevel,
                             aImageIndex);
    a->LinkTable = aTableName;
}

void TvqBusinessObject::AddLinkTableDetailsAction(const QString &aTableName, int aImageIndex,
                                                  const QString &aSQLStr)
{
    TvqBusinessObject *related = BusinessObjectByName(aTableName);
    if (!related || related->SecurityLevel > CurrentSecurityLevel())
        return;
    TvqAction *a = AddAction(
        QStringLiteral("View ") + aTableName, [this](TvqAction *x) { ExecuteLinkTableItem(x); },
        atLinkTableGrid, atRecord, related->SecurityLevel, aImageIndex);
    // Without SQL from the caller, the resource "PhonesViewer" would serve for Phones.
    a->SQLStr = aSQLStr.isEmpty() ? ResourceSQL(aTableName + QStringLiteral("Viewer")) : aSQLStr;
    // A name with a blank in it is a caption rather than a table, so the action then carries no
    // link table.
    a->LinkTable = aTableName.contains(u' ') ? QString() : aTableName;
}

void TvqBusinessObject::AddReport(const QString &aReportName, TvqActionEvent aPrintReportEvent,
                                  bool aRecordReport)
{
    AddAction(aReportName, std::move(aPrintReportEvent), atReport, aRecordReport ? atRecord : atEntity, 0,
              29);
}

void TvqBusinessObject::AddDuplicateRecordAction()
{
    AddAction(
        QStringLiteral("Duplicate this record"), [this](TvqAction *a) { DuplicateRecord(a); }, atAction,
        atRecord, 0, 137);
}

void TvqBusinessObject::AddExportDataAction()
{
    AddAction(
        Format(QStringLiteral("Export data from \"%s\""), {FTableName}),
        [this](TvqAction *a) { ExportDataClick(a); }, atAction, atEntity, 0, 182);
}

void TvqBusinessObject::AddForecasts()
{
    TvqBusinessObject *forecasts = BusinessObjectByName(QStringLiteral("Forecasts"));
    // The two helpers below test the level themselves, but the direct AddAction calls do not, so
    // this test covers the whole group.
    if (!forecasts || CurrentSecurityLevel() < forecasts->SecurityLevel)
        return;
    AddNewItemAction(QStringLiteral("Forecasts"), 181, true);
    // Forecasts points back through LinkID, so the default column made from the parent's name
    // would not fit.
    AddChildGridItem(QStringLiteral("Forecasts"), QStringLiteral("LinkID"));
    AddAction(
        QStringLiteral("Insert New Forecasts Linked to this Record"),
        [this](TvqAction *a) { RecordForecastsClick(a); }, atAction, atRecord, 70, 181);
    AddAction(
        QStringLiteral("Insert New Forecasts Linked to ") + FTableName,
        [this](TvqAction *a) { EntityForecastsClick(a); }, atAction, atEntity, 70, 181);
}

TvqAction *TvqBusinessObject::AddSearchAction(int aSearchID, const QString &aCaption, const QString &aSQLStr,
                                              const QString &aObjectProperties)
{
    // Goes to the list directly because the object's own AddAction() passes 0 as the ID, and a
    // search has to keep its record's ID.
    TvqAction *a = ActionsList->AddAction(
        aCaption, aSearchID, [this](TvqAction *x) { ExecuteSearches(x); }, atSearch, atEntity, 0, -1);
    a->LinkTable = FTableName;
    a->SQLStr = aSQLStr;
    a->ObjectProperties = aObjectProperties;
    return a;
}

void TvqBusinessObject::RefreshSearches()
{
    // Cleared first, so a repeated call does not double the searches. If the query then fails, the
    // menu has none until the next refresh.
    ActionsList->ClearByTargetType(atEntity, atSearch);
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(
            " SELECT  ID,  CONCAT(\"Name\", COALESCE(CAST(Description AS CHAR(25)), '')) as \"Name\",  "
            "SQLStr,  "
            "ObjectProperties  FROM Searches S  WHERE UPPER(LinkTable) = UPPER(:LinkTable)  ORDER BY Name"),
        {{QStringLiteral("LinkTable"), FTableName}});
    if (!rows->Active())
        return;
    for (rows->First(); !rows->Eof(); rows->Next())
        AddSearchAction(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                        rows->FieldByName(QStringLiteral("Name"))->AsString(),
                        rows->FieldByName(QStringLiteral("SQLStr"))->AsString(),
                        rows->FieldByName(QStringLiteral("ObjectProperties"))->AsString());
}

TvqAction *TvqBusinessObject::AddResourceAction(TvqResource *aRes)
{
    if (!aRes)
        return nullptr;
    TvqActionEvent handler;
    // The component decides what a click runs. Work surfaces have a handler of their own,
    // dashboards one for a record and one for the whole table, and the remaining kinds run as
    // reports.
    switch (TvqActionList::ActionTypeOfComponent(aRes->Component)) {
    case atWorkSurface:
        handler = [this](TvqAction *a) { ExecuteRecordWorkSurface(a); };
        break;
    case atDashboard:
        if (aRes->ActionTarget == atRecord)
            handler = [this](TvqAction *a) { ExecuteRecordDashboard(a); };
        else
            handler = [this](TvqAction *a) { ExecuteEntityDashboard(a); };
        break;
    default:
        handler = [this](TvqAction *a) { ExecuteReport(a); };
        break;
    }
    return ActionsList->AddResource(aRes, std::move(handler));
}

int TvqBusinessObject::AddRecordActions()
{
    // Collects the actions of the dataset and then those of the form, creating both if needed. The
    // result is the sum of the two counts; without a form the dataset's count stands alone.
    int n = ActionsList->AddRecordActions(Dataset(), FTableName);
    if (QWidget *form = HolderForm())
        n += ActionsList->AddRecordActions(form, FTableName);
    return n;
}

// ---- what actions run (most in uEntitiesRun.cpp) ------------------------------------------

void TvqBusinessObject::InsertClick(TvqAction *)
{
    Insert();
}
