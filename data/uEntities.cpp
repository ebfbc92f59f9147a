#include "data/uEntities.h"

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

#include <QCoreApplication>
#include <QMenu>
#include <QTime>

#include <algorithm>

namespace {

QString NowText()
{
    return TimeToStr(QTime::currentTime());
}

void Tell(const QString &aMessage)
{
    GlobalDialogs()->ShowMessage(aMessage);
}

TEngineConnection *Connection()
{
    TvqDBObject *db = DBObject();
    return db && db->Connected() ? db->Connection() : nullptr;
}

// A SELECT on the shared execution query with its parameters bound; the rows are copied out and
// ExecQ is closed again. A statement that fails is logged as the query logs its own failures and
// the copy stays closed.
std::unique_ptr<TMemDataSet> ExecQRows(const QString &aSQL, const TEngineParams &aParams = {})
{
    auto rows = std::make_unique<TMemDataSet>();
    if (!DBConnected || AppExiting)
        return rows;
    TvqQuery *q = ExecQ();
    q->CloseUnprepare();
    q->SetSQL(aSQL);
    for (auto it = aParams.begin(); it != aParams.end(); ++it)
        if (TParam *p = q->Params().FindParam(it.key()))
            p->SetValue(it.value());
    try {
        q->Open();
        rows->LoadFromDataSet(*q);
    } catch (const EAbort &) {
    } catch (const EEngineError &e) {
        if (LostSessionKind(e) != TvqLostSession::None)
            DBObject()->AppExceptionCatchDisconnected(q, e);
        else
            MessageLogSQLError(aSQL, e.Message(), true, true);
    } catch (const std::exception &e) {
        MessageLogSQLError(aSQL, ExceptionMessage(e), true, true);
    }
    q->CloseUnprepare();
    return rows;
}

// The catalog of the session's database; none without a connection.
std::unique_ptr<TCatalog> SessionCatalog()
{
    TEngineConnection *c = Connection();
    return c ? std::make_unique<TCatalog>(*c) : nullptr;
}

bool IsEditing(const TDataSet *aDataSet)
{
    return aDataSet && (aDataSet->State() == dsEdit || aDataSet->State() == dsInsert);
}

// The server reports a second row under the record's ID (not under some other unique column).
bool IsDuplicateID(const EEngineError &E, int aID)
{
    if (E.ErrorClass() != TEngineErrorClass::DuplicateKey || aID <= 0)
        return false;
    const QString text = E.ServerText();
    return text.contains(QStringLiteral("'%1'").arg(aID)) && text.contains(QLatin1String("PRIMARY"));
}

int NewUniqueID()
{
    TEngineConnection *c = Connection();
    if (!c)
        throw Exception(QStringLiteral("Not connected to database, unable to run query"));
    const TEngineResult r = c->Query(QStringLiteral("SELECT UID()"));
    return r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toInt();
}

// The value a copied column takes from the source field, by the field's type.
QVariant CopiedValue(const TField &aField, const QString &aColumn)
{
    switch (aField.DataType()) {
    case ftString:
    case ftFixedChar:
        if (aColumn == QLatin1String("Name") || aColumn == QLatin1String("Title"))
            return aField.AsString() + QStringLiteral(" - copy");
        return aField.AsString();
    case ftMemo:
        return aField.AsString();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return aField.IsNull() ? QVariant(0.0) : QVariant(aField.AsFloat());
    default:
        return aField.Value();
    }
}

// Inserts a copy of the current row of aSource into aTable and answers the new ID. Every stored
// column is copied except the generated ones, DateCreated, OID, FMID and ID (the table gives the
// new ID) and those under a unique index, which stay blank (the user is told). Values given in
// aValues (by column) take the place of the source's.
int InsertCopy(const QString &aTable, const TDataSet &aSource, const QVariantMap &aValues = {})
{
    TEngineConnection *c = Connection();
    if (!c)
        return 0;
    TCatalog catalog(*c);
    QStringList unique;
    for (const TCatalogIndex &ix : catalog.Indexes(aTable))
        if (ix.Unique && !ix.Primary)
            unique << ix.Columns;
    if (!unique.isEmpty())
        Tell(Format(QStringLiteral(
                        "Table being duplicated contains a \"UNIQUE\" value constraint. \rThe Column \"%s\" "
                        "must have a unique value.\rAs the system cannot guess a value that is unique, "
                        "this column will be left blank.\rPlease add a value to \"%s\" once it is created."),
                    {unique.first(), unique.first()}));
    static const QStringList skipped = {QStringLiteral("DateCreated"), QStringLiteral("OID"),
                                        QStringLiteral("ID"), QStringLiteral("FMID")};
    QStringList columns, params;
    TEngineParams values;
    for (const TCatalogColumn &col : catalog.Columns(aTable)) {
        if (col.Computed || col.AutoIncrement || skipped.contains(col.Name, Qt::CaseInsensitive) ||
            unique.contains(col.Name, Qt::CaseInsensitive))
            continue;
        const QString param = QStringLiteral("P%1").arg(columns.size());
        columns << TEngineConnection::QuoteIdentifier(col.Name);
        params << QLatin1Char(':') + param;
        bool given = false;
        for (auto it = aValues.begin(); it != aValues.end(); ++it)
            if (it.key().compare(col.Name, Qt::CaseInsensitive) == 0) {
                values.insert(param, it.value());
                given = true;
            }
        if (given)
            continue;
        if (const TField *f = aSource.FindField(col.Name))
            values.insert(param, CopiedValue(*f, col.Name));
        else
            ShowTimedMessage(Format(QStringLiteral("Field: \"%s\" could not be duplicated"), {col.Name}));
    }
    if (columns.isEmpty()) {
        Tell(Format(QStringLiteral("Failed to find fields in the table: \"%s\", cannot create Insert SQL"),
                    {aTable}));
        return 0;
    }
    const QString sql = QStringLiteral(" INSERT INTO ") + QuotedTableIdentifier(aTable) +
                        QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) +
                        QStringLiteral(") RETURNING \"ID\" ");
    const TEngineResult r = c->Query(sql, values);
    return r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toInt();
}

// The view texts of the address-type link tables; the record ID fills their "%d".
const QString PhonesViewSQL = QStringLiteral(" SELECT \r  P.ID, \r  IF(T.Name IS NULL, '<b>-Unknown "
                                             "Type-</b>', CONCAT('<b>', T.Name, '</b>')) as PhoneType, "
                                             "\r  CONCAT(IF(P.\"Current\" = true, '', 'OLD NUMBER: '), "
                                             "P.PhoneNumber) as Title, \r  CAST(P.Memo AS CHAR(250)) "
                                             "as Memo \rFROM \r    Phones P \r    LEFT JOIN Types T ON "
                                             "(P.PhonesTypeID = T.ID) \r \rWHERE P.LinkID = %d "
                                             "\rORDER BY P.DateCreated DESC ");
const QString AddressesViewSQL = QStringLiteral(" SELECT \r  A.ID, \r  CONCAT(IF(A.\"Current\" = true, '', "
                                                "'zzz/'), \r     COALESCE(CONCAT('<b>', T.Name, "
                                                "'</b>'), '-Unknown Type-')) as AddressType, \r  "
                                                "CONCAT(COALESCE(CONCAT(A.StreetDetails, '<br>'), ''), \r  "
                                                "COALESCE(CONCAT(A.TownCity, ' '), ''), COALESCE(A.PostCode, "
                                                "''), '<br>', \r  C.Name) as Address \rFROM Addresses "
                                                "A \r  LEFT JOIN Types T ON (A.AddressesTypeID = T.ID) \r  "
                                                "LEFT JOIN Countries C ON (C.ID = A.CountriesID) \rWHERE "
                                                "A.LinkID = %d ");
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
        FSQLStr = aSQLStr;
        FRows.clear();
        if (TEngineConnection *c = Connection()) {
            try {
                const TEngineResult r = c->Query(aSQLStr, aParams);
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
    int ID() const override { return FShown.size() == 1 ? FShown.first().ID : -1; }
    void Show() override {}
    void Close() override {}
    int PickID() override { return GlobalDialogs()->GetIDFromList(FCaption, FSQLStr); }

  private:
    struct TRow
    {
        QString Text;
        int ID = -1;
    };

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

QPointer<TvqBusinessObjectList> &RegistryInstance()
{
    static QPointer<TvqBusinessObjectList> instance;
    return instance;
}

void UnitFinalization()
{
    DebugLog(QStringLiteral("uEntities finalization start"));
    if (TvqBusinessObjectList *list = RegistryInstance()) {
        list->FreeBOs();
        delete list;
    }
    DebugLog(QStringLiteral("uEntities finalization end."));
}

} // namespace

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

TvqBusinessObjectWindows &BusinessObjectWindows()
{
    static TvqBusinessObjectWindows windows;
    return windows;
}

// ---- TvqChildExtensionBOList ----------------------------------------------------------------

void TvqChildExtensionBOList::AddBO(TvqBusinessObject *aBO)
{
    if (aBO && !Contains(aBO))
        FItems.append(aBO);
}

TvqBusinessObject *TvqChildExtensionBOList::Items(int aIndex) const
{
    return aIndex >= 0 && aIndex < FItems.size() ? FItems[aIndex].data() : nullptr;
}

QString TvqChildExtensionBOList::Names(int aIndex) const
{
    const TvqBusinessObject *bo = Items(aIndex);
    return bo ? bo->TableName() : QString();
}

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
    FTableName = aName;
    std::unique_ptr<TMemDataSet> row;
    TDataSet *q = aQ;
    if (!q) {
        row = ExecQRows(QStringLiteral(" SELECT * FROM BusinessObjects WHERE Name = :Name "),
                        {{QStringLiteral("Name"), aName}});
        q = row.get();
    } else if (auto *live = qobject_cast<TvqLiveQuery *>(aQ)) {
        live->SetTableName(aName);
    }
    ActionsList = new TvqActionList(this);
    RecentList = new TvqRecentList(this, aName);
    BusinessObjectList()->AddBO(this);
    if (q->Active() && !q->IsEmpty())
        LoadPropertiesFromDataset(*q);
    ShowShortcutLinksBar = true;
    FIni = std::make_unique<TvqMemIni>();
    DebugLog(QStringLiteral("End of Create for BusinessObject: ") + FTableName);
}

TvqBusinessObject::~TvqBusinessObject()
{
    if (TvqBusinessObjectList *list = RegistryInstance())
        list->RemoveBO(this);
    if (FOwnsHolderForm && FHolderForm)
        delete FHolderForm.data();
}

void TvqBusinessObject::LoadPropertiesFromDataset(TDataSet &aQ)
{
    const auto text = [&](const char *aName) {
        const TField *f = aQ.FindField(QString::fromLatin1(aName));
        return f ? f->AsString() : QString();
    };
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
    Color = colour > 0 ? colour : 0x00C0DCC0;
    Top = number("Top");
    Left = number("Left");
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
    AddFlagActions();
    if (flag("AddNewButton"))
        AddAction(
            QStringLiteral("Add new ") + FTableName, [this](TvqAction *a) { InsertClick(a); }, atNew,
            atEntity, SecurityLevel, 32);
}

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
    FIni = std::move(aIni);
}

void TvqBusinessObject::SaveSettings()
{
    RecentList->SaveSettings();
}

// ---- dataset and windows -----------------------------------------------------------------

bool TvqBusinessObject::IsLinkTable()
{
    if (!FIsLinkTable) {
        const std::unique_ptr<TMemDataSet> rows = ExecQRows(
            QStringLiteral(
                " SELECT COUNT(*)  FROM Information.TableColumns  WHERE TableName = :TableName  AND (Name = "
                "'LinkTable' OR Name = 'LinkID') "),
            {{QStringLiteral("TableName"), FTableName}});
        if (!rows->Active())
            return false; // not known yet: asked again next time
        FIsLinkTable = !rows->IsEmpty() && rows->Fields()[0]->AsInteger() == 2;
    }
    return *FIsLinkTable;
}

TvqLiveQuery *TvqBusinessObject::Dataset()
{
    if (!FDataset && !AppExiting) {
        TvqLiveQuery *ds = nullptr;
        const TvqRegisteredClass *c = RegisteredClasses().FindClass(QStringLiteral("T%1Q").arg(FTableName));
        if (c && c->CreateDataSet)
            ds = c->CreateDataSet(this, FTableName);
        else if (IsLinkTable())
            ds = new TvqLinkTableQ(this, FTableName);
        else
            ds = new TvqLiveQuery(this, FTableName);
        SetDataset(ds);
    }
    return FDataset;
}

void TvqBusinessObject::SetDataset(TvqLiveQuery *aDataset)
{
    FDataset = aDataset;
    if (!aDataset)
        return;
    aDataset->StateForm = FHolderForm.data();
    if (!aDataset->TableName().isEmpty())
        FTableName = aDataset->TableName();
    if (BusinessObjectType != botExtension && !qobject_cast<TvqExtensionBO *>(this))
        if (IvqBusObjEditForm *f = dynamic_cast<IvqBusObjEditForm *>(FHolderForm.data()))
            f->BindDataSet(aDataset);
}

QWidget *TvqBusinessObject::HolderForm()
{
    if (FHolderForm || FCreatingHolderForm || AppExiting)
        return FHolderForm;
    FCreatingHolderForm = true;
    try {
        if (auto *ext = qobject_cast<TvqExtensionBO *>(this)) {
            // An extension is edited on its master's form.
            TvqBusinessObject *master = BusinessObjectByName(ext->MasterTableName());
            if (master && master != this) {
                FHolderForm = master->HolderForm();
                FOwnsHolderForm = false;
            }
        } else {
            QWidget *form = nullptr;
            const TvqRegisteredClass *c =
                RegisteredClasses().FindClass(QStringLiteral("T%1FF").arg(FTableName));
            if (c && c->CreateEditForm)
                form = c->CreateEditForm(this);
            else if (BusinessObjectWindows().CreateEditForm)
                form = BusinessObjectWindows().CreateEditForm(*this, IsLinkTable());
            FHolderForm = form;
            FOwnsHolderForm = form != nullptr;
        }
    } catch (...) {
        FCreatingHolderForm = false;
        throw;
    }
    FCreatingHolderForm = false;
    if (FHolderForm && FDataset && !FDataset->StateForm)
        FDataset->StateForm = FHolderForm.data();
    return FHolderForm;
}

void TvqBusinessObject::SetHolderForm(QWidget *aForm)
{
    if (FOwnsHolderForm && FHolderForm && FHolderForm != aForm)
        delete FHolderForm.data();
    FHolderForm = aForm;
    FOwnsHolderForm = false;
    if (FDataset)
        FDataset->StateForm = aForm;
}

IvqBusObjEditForm *TvqBusinessObject::EditForm()
{
    return dynamic_cast<IvqBusObjEditForm *>(HolderForm());
}

QWidget *TvqBusinessObject::Grid()
{
    if (BusinessObjectWindows().Grid && !AppExiting)
        FGrid = BusinessObjectWindows().Grid(*this, FGrid.data());
    return FGrid;
}

bool TvqBusinessObject::GridVisible() const
{
    const auto &visible = BusinessObjectWindows().GridVisible;
    return visible && visible(TvqFrameworkFunctions::AddSpacesToMultiCapWords(FTableName));
}

IvqBOSearchForm *TvqBusinessObject::BusObjSearchForm()
{
    if (!FBusObjSearchForm) {
        if (BusinessObjectWindows().CreateSearchForm)
            FBusObjSearchForm = BusinessObjectWindows().CreateSearchForm(*this);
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
        form->setWindowTitle(QStringLiteral("Data for: ") + FullName());
        form->show();
        if (IvqBusObjEditForm *f = EditForm()) {
            f->LoadItems();
            if (f->ShowsShortcutLinksBar())
                f->FillShortcutLinksBar();
        }
    } catch (const std::exception &e) {
        Tell(Format(QStringLiteral("Call to \"Show\" BusinessObject \"%s\" failed with Error: \r"),
                    {FTableName}) +
             ExceptionMessage(e));
    }
}

void TvqBusinessObject::SetParent(QWidget *aParent)
{
    if (!FDataSetupComplete)
        SetID(1);
    QWidget *form = HolderForm();
    if (!form || form->parentWidget() == aParent)
        return;
    IvqBusObjEditForm *f = EditForm();
    if (aParent) {
        if (f) {
            f->Dock(aParent);
        } else {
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

QWidget *TvqBusinessObject::Parent()
{
    if (!FDataSetupComplete)
        SetID(1);
    QWidget *form = HolderForm();
    return form ? form->parentWidget() : nullptr;
}

bool TvqBusinessObject::Visible() const
{
    return FHolderForm && FHolderForm->isVisible();
}

void TvqBusinessObject::SetVisible(bool aVisible)
{
    if (QWidget *form = HolderForm())
        form->setVisible(aVisible);
}

// ---- scripts -------------------------------------------------------------------------------

QString TvqBusinessObject::ResourceSQL(const QString &aResourceName)
{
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

QString TvqBusinessObject::ScriptOrResource(QString &aScript, const QString &aResourceName, bool aTrim)
{
    if ((aTrim ? aScript.trimmed() : aScript).isEmpty())
        aScript = ResourceSQL(aResourceName);
    return aScript;
}

QString TvqBusinessObject::CreateScript()
{
    if (FCreateScript.trimmed().isEmpty()) {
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
    FListScriptNameField.clear();
}

QString TvqBusinessObject::ListScriptNameField()
{
    if (FListScriptNameField.isEmpty()) {
        const QString upper = ListScript().toUpper();
        QString field;
        if (upper.contains(QLatin1String("ORDER BY NAME")))
            field = QStringLiteral("Name");
        if (upper.contains(QLatin1String("ORDER BY FULLNAME")))
            field = QStringLiteral("FullName");
        if (upper.contains(QLatin1String("ORDER BY TITLE")))
            field = QStringLiteral("Title");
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

QString TvqBusinessObject::FullName()
{
    const QString script = DisplayScript();
    if (script.isEmpty())
        return Format(QStringLiteral("%s, ID: %d"), {FTableName, ID()});
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(FormatSQL(script, {ID()}));
    return rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsString() : QString();
}

QString TvqBusinessObject::FullNameFromID(int aID)
{
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(FormatSQL(DisplayScript(), {aID}));
    return rows->Active() && !rows->IsEmpty() ? rows->Fields()[0]->AsString()
                                              : QStringLiteral(" - no item found - ");
}

// ---- the dataset's state -------------------------------------------------------------------

int TvqBusinessObject::GetID() const
{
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
    return f ? f->AsInteger() : 0;
}

void TvqBusinessObject::SetStatus(int aStatusID)
{
    StartEditing();
    if (TField *f = FindField(QStringLiteral("StatusID")); f && IsEditing(FDataset))
        f->SetAsInteger(aStatusID);
}

TField *TvqBusinessObject::FieldByName(const QString &aName)
{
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
    if (level < SecurityLevel || level < SecurityLevelOpen) {
        Tell(QStringLiteral("sorry you do not have adequate security to view this item"));
        return;
    }
    TvqLiveQuery *ds = Dataset();
    if (!ds)
        return;
    PriorID = ds->ID();
    ds->SetID(aID);
    SetupSecurityLevels();
    if (ds->IsEmpty() && aID != 1 && aID != -1) {
        ShowTimedMessage(QStringLiteral("No record to display, this item must have been deleted ... "));
        RecentList->Delete(aID);
    } else if (!ds->IsEmpty()) {
        AddToRecentLists(aID);
    }
    SetDataSetupComplete(true);
    if (!ds->IsEmpty())
        Show();
}

void TvqBusinessObject::AddToRecentLists(int aID)
{
    // ID 1 sets up dataset and form; it is never a record the user opened.
    if (aID <= 1)
        return;
    const QString name = FullName();
    RecentList->Add(name, aID, true);
    BusinessObjectList()->AddToRecentList(aID, name, FTableName, ImageIndex);
}

void TvqBusinessObject::SetupSecurityLevels()
{
    if (SecurityLevelsSetupDone)
        return;
    SecurityLevelsSetupDone = true;
    try {
        TvqLiveQuery *ds = Dataset();
        TvqConstraintCollection *rules = ds ? ds->Constraints() : nullptr;
        if (!rules)
            return;
        if (SecurityLevelOpen > 0 || SecurityLevel > 0) {
            SecurityLevelOpen = std::max(SecurityLevelOpen, SecurityLevel);
            rules->AddSecurityLevelOpen(SecurityLevelOpen);
        }
        if (SecurityLevelEdit > 0)
            rules->AddSecurityLevelEdit(SecurityLevelEdit);
        if (SecurityLevelInsert > 0) {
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
    if (ChildBOList.Count() > 0)
        s += QStringLiteral(", ") + ChildBOList.NamesList().join(QStringLiteral(", "));
    return s;
}

// ---- actions -------------------------------------------------------------------------------

int TvqBusinessObject::ActionsCountAll()
{
    int n = ActionsList->Count();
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
    if (!aPopupMenu || aActionTarget != atEntity)
        return;
    QString suffix;
    switch (aActionType) {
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
    default:
        return;
    }
    QAction *heading = aPopupMenu->addAction(
        TvqFrameworkFunctions::AddSpacesToMultiCapWords(FTableName).toUpper() + QStringLiteral(" ") + suffix);
    heading->setEnabled(false);
}

void TvqBusinessObject::AssignActions(QMenu *aPopupMenu, TvqActionType aActionType,
                                      TvqActionTarget aActionTarget)
{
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
    const QString column = aWhereField.trimmed().isEmpty() ? FTableName + QStringLiteral("ID") : aWhereField;
    QString sql = ResourceSQL(FTableName + aTableName + QStringLiteral("List"));
    if (sql.trimmed().isEmpty()) {
        const QString view = child->ViewScript();
        const qsizetype where = view.lastIndexOf(QLatin1String("WHERE "));
        const qsizetype from = view.indexOf(QLatin1String("FROM"));
        const qsizetype equals = view.lastIndexOf(QLatin1Char('='));
        if (from < 0) {
            Tell(Format(QStringLiteral(
                            "Error: \"ViewScript\" provided for \"%s\" Child Grid \"%s\" is not well formed, "
                            "please edit the \"BusinessObjects\" record for \"%s\". ERR2426"),
                        {FTableName, aTableName, aTableName}));
            return;
        }
        const QString condition = TEngineConnection::QuoteIdentifier(column) + QStringLiteral(" = %d ");
        const bool whereForm = where < 0 || where < from || where < equals;
        sql =
            FormatSQL(view, {(whereForm ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition});
    }
    TvqAction *a = AddAction(
        aTableName + QStringLiteral(" linked to this record"), [this](TvqAction *x) { ExecuteChildGrid(x); },
        atChildGrid, atRecord, 0, child->ImageIndex);
    a->LinkTable = aTableName;
    a->SQLStr = sql;
}

void TvqBusinessObject::AddNewItemAction(const QString &aTableName, int aImageIndex, bool aIsLinkTable,
                                         TvqActionEvent aOnClick)
{
    TvqBusinessObject *related = BusinessObjectByName(aTableName);
    if (!related || related->SecurityLevel > CurrentSecurityLevel())
        return;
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
    a->SQLStr = aSQLStr.isEmpty() ? ResourceSQL(aTableName + QStringLiteral("Viewer")) : aSQLStr;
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
    if (!forecasts || CurrentSecurityLevel() < forecasts->SecurityLevel)
        return;
    AddNewItemAction(QStringLiteral("Forecasts"), 181, true);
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
    TvqAction *a = ActionsList->AddAction(
        aCaption, aSearchID, [this](TvqAction *x) { ExecuteSearches(x); }, atSearch, atEntity, 0, -1);
    a->LinkTable = FTableName;
    a->SQLStr = aSQLStr;
    a->ObjectProperties = aObjectProperties;
    return a;
}

void TvqBusinessObject::RefreshSearches()
{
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
    int n = ActionsList->AddRecordActions(Dataset(), FTableName);
    if (QWidget *form = HolderForm())
        n += ActionsList->AddRecordActions(form, FTableName);
    return n;
}

// ---- record operations ---------------------------------------------------------------------

void TvqBusinessObject::Insert()
{
    const int level = CurrentSecurityLevel();
    if (level < SecurityLevel || level < SecurityLevelInsert) {
        Tell(QStringLiteral("sorry you do not have adequate security to insert this item"));
        return;
    }
    try {
        // Record 1 sets up dataset and form before the first insert.
        TvqLiveQuery *ds = Dataset();
        if (ds && (!ds->Active() || ds->ID() == 0))
            SetID(1);
        if (IvqBusObjEditForm *form = EditForm(); form && !form->LUsLoaded())
            SetID(1);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Insert set-up of \"%1\": %2").arg(FTableName, ExceptionMessage(e)));
    }
    TvqLiveQuery *ds = Dataset();
    if (!ds)
        return;
    if (!ds->Active())
        ds->SetID(1);
    ds->Insert();
    Show();
    ds->SetDataButtons(true);
}

void TvqBusinessObject::InsertUnparent()
{
    SetParent(nullptr);
    Insert();
}

void TvqBusinessObject::Post()
{
    TvqLiveQuery *ds = FDataset;
    int id = 0;
    try {
        for (int i = 0; i < ChildBOList.Count(); ++i)
            if (TvqBusinessObject *child = ChildBOList.Items(i); child && child != this)
                child->Post();
        if (!ds || !ds->Active())
            return;
        id = ds->ID();
        if (ds->State() == dsEdit) {
            ds->Post();
            AddToRecentLists(ds->ID());
        } else if (ds->State() == dsInsert) {
            ds->Post();
            if (id <= 0)
                id = ds->ID(); // a table that numbers its rows gives the ID only when the row is stored
            SetID(id);
            ds->OnAfterDataIn();
            AddToRecentLists(id);
        }
    } catch (const EEngineError &e) {
        // Another row already has this record's ID: the record gets a new one and is stored again.
        if (!ds || !IsEditing(ds) || !IsDuplicateID(e, ds->ID()))
            throw;
        id = ds->ID();
        TvqDBLog::LogEditHistory(FTableName, QStringLiteral("DUP-KEY"), -1, id);
        const int newID = NewUniqueID();
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(newID);
        ds->Post();
        SetID(newID);
    }
}

void TvqBusinessObject::Cancel()
{
    if (Active())
        FDataset->Cancel();
}

void TvqBusinessObject::Close()
{
    if (FDataset && DBConnected) {
        if (IsEditing(FDataset)) {
            try {
                FDataset->Post();
            } catch (const std::exception &) {
                throw Exception(
                    QStringLiteral("Unable to close, cannot \"post\" data to the database. Please correct "
                                   "data entry and retry."));
            }
        }
        FDataset->Close();
        FDataset->Unprepare();
    }
    if (FHolderForm)
        FHolderForm->close();
}

bool TvqBusinessObject::Delete()
{
    TvqLiveQuery *ds = Dataset();
    if (!ds || !ds->DataPresent())
        return false;
    if (ds->FieldsList().contains(QLatin1String("\"Complete\"")))
        if (const TField *complete = ds->FindField(QStringLiteral("Complete"));
            complete && complete->AsBoolean()) {
            Tell(QStringLiteral("Record is marked \"Complete\" cannot delete."));
            return false;
        }
    if (CurrentSecurityLevel() < SecurityLevel) {
        Tell(QStringLiteral("sorry you do not have adequate security to delete this item"));
        return false;
    }
    if (!GlobalDialogs()->SimpleCheck(
            Format(QStringLiteral("Delete %s Record, are you sure?"), {FTableName}))) {
        ShowTimedMessage(QStringLiteral("cancelled"));
        return false;
    }
    const int id = ds->ID();
    ds->Delete();
    // The table rules may refuse without an error (the author check): only a record that is gone
    // counts as deleted and leaves the recent lists.
    if (RecordExists(id))
        return false;
    RecentList->MarkDeleted(id);
    TvqActionList *global = BusinessObjectList()->RecentlyOpenedRecordsList;
    for (int i = global->Count() - 1; i >= 0; --i)
        if (TvqAction *a = global->Actions(i); a->ResourceID == id && a->LinkTable == FTableName)
            global->Remove(a);
    return true;
}

void TvqBusinessObject::StartEditing()
{
    TvqLiveQuery *ds = FDataset;
    if (ds && ds->DataPresent() && CurrentSecurityLevel() > SecurityLevelEdit)
        ds->StartEditing();
}

void TvqBusinessObject::StopEditing()
{
    TvqLiveQuery *ds = FDataset;
    if (ds && ds->DataPresent())
        ds->StopEditing();
}

bool TvqBusinessObject::RecordExists(int aID)
{
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT ID FROM %1 WHERE ID = :ID ").arg(QuotedTableIdentifier(FTableName)),
                  {{QStringLiteral("ID"), aID}});
    return rows->Active() && !rows->IsEmpty();
}

bool TvqBusinessObject::RecordExists(const QString &aTableName)
{
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT ID FROM %1 WHERE ID = :ID ").arg(QuotedTableIdentifier(aTableName)),
                  {{QStringLiteral("ID"), ID()}});
    return rows->Active() && !rows->IsEmpty();
}

void TvqBusinessObject::DuplicateRecord(TvqAction *aAction)
{
    Q_UNUSED(aAction);
    TvqLiveQuery *ds = Dataset();
    if (!ds || !ds->DataPresent())
        return;
    const int currentID = ds->ID();
    const int newID = InsertCopy(FTableName, *ds);
    if (ChildBOList.Count() > 0) {
        ShowTimedMessage(QStringLiteral("Done: Record Duplicated ... checking for \"child\" records"));
        try {
            DuplicateChildRecords(FTableName, currentID, newID);
        } catch (const std::exception &e) {
            Tell(QStringLiteral("Attempt to duplicate child records failed for some reason.\rERROR: \r") +
                 ExceptionMessage(e));
        }
    }
    if (newID > 0 && newID != currentID) {
        ShowTimedMessage(QStringLiteral("Opening duplicate record ... "));
        GlobalDialogs()->Wait(1000);
        SetID(newID);
    }
}

void TvqBusinessObject::DuplicateChildRecords(const QString &aTableName, int aIDToUse, int aNewID)
{
    std::unique_ptr<TCatalog> catalog = SessionCatalog();
    if (!catalog)
        return;
    QString report;
    for (const TCatalogForeignKey &fk : catalog->ForeignKeys()) {
        if (fk.TargetTable != aTableName ||
            !fk.Description.contains(QLatin1String("Parent"), Qt::CaseInsensitive))
            continue;
        const QString child = fk.TableName;
        const QString column = fk.EnforcingIndex.isEmpty() || fk.EnforcingIndex == QLatin1String("PrimaryKey")
                                   ? fk.Name
                                   : fk.EnforcingIndex;
        TvqQuery rows;
        rows.SetSQL(QStringLiteral(" SELECT * FROM %1 WHERE %2 = :ParentID ")
                        .arg(QuotedTableIdentifier(child), TEngineConnection::QuoteIdentifier(column)));
        rows.ParamByName(QStringLiteral("ParentID"))->SetAsInteger(aIDToUse);
        rows.Open();
        if (rows.IsEmpty())
            continue;
        if (!GlobalDialogs()->SimpleCheck(Format(
                QStringLiteral("Duplicate %d \"Child\" records in the \"%s\" table for the new record?"),
                {rows.RecordCount(), child})))
            continue;
        int added = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            InsertCopy(child, rows, {{column, aNewID}});
            ++added;
        }
        report += Format(QStringLiteral("%d records added to \"%s\", \r"), {added, child});
    }
    ShowTimedMessage(QStringLiteral("Completed child-data creation ... \r") + report);
}

int TvqBusinessObject::TableRecordCount()
{
    if (FTableRecordCount < 0) {
        const std::unique_ptr<TMemDataSet> rows =
            ExecQRows(QStringLiteral("SELECT COUNT(*) FROM %1 ").arg(QuotedTableIdentifier(FTableName)));
        if (!rows->Active() || rows->IsEmpty())
            return 0;
        FTableRecordCount = rows->Fields()[0]->AsInteger();
    }
    return FTableRecordCount;
}

void TvqBusinessObject::ExecuteIntelligentSearch(const QString &aSearchText)
{
    const QString listScript = ListScript();
    if (listScript.trimmed().isEmpty()) {
        Tell(Format(QStringLiteral(
                        "Business Object \"%s\" does not have a \"ListScript\", cannot search.\rIf you want "
                        "this feature to work, please ask the administrator to add a \"ListScript\""),
                    {FTableName}));
        return;
    }
    if (!aSearchText.isEmpty() && TvqFrameworkFunctions::IsInteger(aSearchText)) {
        const QStringList fields = FieldsList().split(u',');
        const auto hasField = [&](const QString &aName) {
            const QString quoted = TEngineConnection::QuoteIdentifier(aName);
            for (const QString &f : fields)
                if (f.trimmed() == quoted)
                    return true;
            return false;
        };
        const QString table = QuotedTableIdentifier(FTableName);
        if (hasField(QStringLiteral("FMID"))) {
            const std::unique_ptr<TMemDataSet> rows =
                ExecQRows(QStringLiteral("SELECT ID FROM %1 WHERE FMID = :FMID ORDER BY ID").arg(table),
                          {{QStringLiteral("FMID"), aSearchText.trimmed().toLongLong()}});
            if (rows->Active() && !rows->IsEmpty()) {
                SetID(rows->Fields()[0]->AsInteger());
                return;
            }
        }
        if (hasField(QStringLiteral("BarCode"))) {
            const std::unique_ptr<TMemDataSet> rows =
                ExecQRows(QStringLiteral("SELECT ID FROM %1 WHERE BarCode = :BarCode ORDER BY ID").arg(table),
                          {{QStringLiteral("BarCode"), aSearchText}});
            if (rows->Active() && !rows->IsEmpty()) {
                if (rows->RecordCount() > 1) {
                    Tell(QStringLiteral(
                        "Multiple products have this bar-code ... please review products with this "
                        "barcode in the system and correct it.\rThe System will now return the most "
                        "recent item entered with this bar-code"));
                    rows->Last();
                }
                SetID(rows->Fields()[0]->AsInteger());
                return;
            }
        }
    }
    if (TableRecordCount() < 20001) {
        IvqBOSearchForm *form = BusObjSearchForm();
        form->Show();
        form->SetSQLStr(listScript);
        form->SetSearchText(aSearchText);
        if (form->Count() == 0)
            Tell(
                Format(QStringLiteral("Search of the table \"%s\" with the text: \"%s\" returned no records"),
                       {FTableName, aSearchText}));
        else if (form->Count() == 1)
            SetID(form->ID());
        return;
    }
    TextSearch(aSearchText);
}

void TvqBusinessObject::TextSearch(const QString &aSearchText)
{
    QString text = aSearchText;
    if (text.isEmpty()) {
        text = GlobalDialogs()->GetStringInput(QStringLiteral("Enter Text:"),
                                               QStringLiteral("Searching ") + FTableName);
        if (text.isEmpty() && !GlobalDialogs()->SimpleCheck(Format(
                                  QStringLiteral("No Search Text Entered! \r\n%d records in this table "
                                                 "... may be slow.\r\nAre you sure you want to continue?"),
                                  {TableRecordCount()}))) {
            ShowTimedMessage(QStringLiteral("Cancelled"));
            return;
        }
    }
    const QString listScript = ListScript();
    // The text is a parameter; its own "%", "_" and "\" are matched as they are.
    QString pattern = text;
    pattern.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'%', QLatin1String("\\%"))
        .replace(u'_', QLatin1String("\\_"));
    // The list script is searched as a derived table, so the name column may be an alias of it
    // (People lists "FullName" as "Name"); its ORDER BY orders the rows found.
    const QString condition = QStringLiteral("UPPER(%1) LIKE UPPER(:SearchText) ESCAPE '\\'")
                                  .arg(TEngineConnection::QuoteIdentifier(ListScriptNameField()));
    const qsizetype orderBy = listScript.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    const QString sql = QStringLiteral("SELECT * FROM (%1) \"ListScript\" WHERE %2 %3")
                            .arg(orderBy >= 0 ? listScript.left(orderBy) : listScript, condition,
                                 orderBy >= 0 ? listScript.mid(orderBy) : QString());
    IvqBOSearchForm *form = BusObjSearchForm();
    form->SetCaption(Format(QStringLiteral("RECORD Search: %s ... searching on \"%s\""), {FTableName, text}));
    form->Show();
    form->SetSQLStr(sql, {{QStringLiteral("SearchText"), QLatin1Char('%') + pattern + QLatin1Char('%')}});
    form->SetSearchText(text);
    if (form->Count() == 0) {
        Tell(QStringLiteral("Search returned no records ..."));
    } else if (form->Count() == 1) {
        SetID(form->ID());
        form->Close();
    }
}

int TvqBusinessObject::PickID()
{
    IvqBOSearchForm *form = BusObjSearchForm();
    form->SetSQLStr(ListScript());
    form->Close();
    return form->PickID();
}

// ---- what actions run ----------------------------------------------------------------------
// The views these open belong to the upper layers; until those are installed an action of these
// kinds does nothing.

void TvqBusinessObject::ExecuteSearches(TvqAction *) {}
void TvqBusinessObject::ExecuteReport(TvqAction *) {}
void TvqBusinessObject::ExecuteRecordDashboard(TvqAction *) {}
void TvqBusinessObject::ExecuteEntityDashboard(TvqAction *) {}
void TvqBusinessObject::ExecuteRecordWorkSurface(TvqAction *) {}
void TvqBusinessObject::ExecuteChildGrid(TvqAction *) {}
void TvqBusinessObject::ExecuteLinkTableItem(TvqAction *) {}
void TvqBusinessObject::ExecuteCommentsFileNotes(TvqAction *) {}
void TvqBusinessObject::ExecuteNewItem(TvqAction *) {}
void TvqBusinessObject::ExecuteNewLinkedItem(TvqAction *) {}
void TvqBusinessObject::ExecuteProcedure(TvqAction *) {}
void TvqBusinessObject::RecordForecastsClick(TvqAction *) {}
void TvqBusinessObject::EntityForecastsClick(TvqAction *) {}
void TvqBusinessObject::ExportDataClick(TvqAction *) {}
void TvqBusinessObject::AddMultipleFileNotes(TvqAction *) {}

void TvqBusinessObject::InsertClick(TvqAction *)
{
    Insert();
}

void TvqBusinessObject::FillProcedureParams(QVariantMap &aParams)
{
    for (auto it = aParams.begin(); it != aParams.end(); ++it) {
        if (it.key().compare(QLatin1String("CurrentUser"), Qt::CaseInsensitive) == 0)
            it.value() = CurrentAuthorID();
        else if (const TField *f = FindField(it.key()); f && DataPresent())
            it.value() = f->Value();
    }
}

// ---- master, extension, child ------------------------------------------------------------

void TvqMasterBO::AddExtensionBO(TvqBusinessObject *aBO)
{
    if (!aBO || ExtensionBOList.Contains(aBO))
        return;
    ExtensionBOList.AddBO(aBO);
    FTableNames.clear();
    aBO->SetHolderForm(HolderForm());
}

QString TvqMasterBO::TableNames()
{
    if (FTableNames.isEmpty()) {
        QStringList names = {FTableName};
        names << ExtensionBOList.NamesList();
        FTableNames = names.join(QStringLiteral(", "));
    }
    return FTableNames;
}

void TvqExtensionBO::SetMasterTableName(const QString &aValue)
{
    if (aValue == FMasterTableName)
        return;
    FMasterTableName = aValue;
    try {
        if (auto *master = qobject_cast<TvqMasterBO *>(BusinessObjectByName(aValue)))
            master->AddExtensionBO(this);
        else
            Tell(Format(QStringLiteral(
                            "\"%s\" is not set-up as a \"Master\" BusinessObject in the business objects "
                            "table. \r\nLink \"Extension\" BusinessObject %s to \"Master\" BusinessObject %s "
                            "will not occur until this is changed. \r\nPlease change \"BusinessObjectType\" "
                            "of \"%s\" to \"M\" in the BusinessObjects table."),
                        {aValue, FTableName, aValue, aValue}));
    } catch (const std::exception &) {
        Tell(Format(
            QStringLiteral("Attempt to link detail BusinessObject %s to master BusinessObject %s failed. "
                           "\r\nBusinessObject Objects System table is not correctly updated."),
            {FTableName, aValue}));
    }
}

void TvqChildBO::SetParentTableName(const QString &aValue)
{
    if (aValue == FParentTableName)
        return;
    TvqBusinessObject *parentBO = BusinessObjectByName(aValue);
    if (!parentBO || CurrentSecurityLevel() < parentBO->SecurityLevel)
        return;
    FParentTableName = aValue;
    parentBO->AddChildBO(this);
}

// ---- the registry --------------------------------------------------------------------------

TvqBusinessObjectList::TvqBusinessObjectList(QObject *aOwner) : QObject(aOwner)
{
    RecentlyOpenedRecordsList = new TvqActionList(this);
}

TvqBusinessObjectList::~TvqBusinessObjectList()
{
    if (RegistryInstance() == this) {
        BusinessObjectExistsHook() = {};
        BusinessObjectSeam() = {};
        CheckPostEverythingHook() = {};
        TargetRecordHook() = {};
    }
    // Objects still registered are freed with the registry.
    const QList<QPointer<TvqBusinessObject>> owned = FOwned;
    FOwned.clear();
    for (const auto &bo : owned)
        delete bo.data();
}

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

void TvqBusinessObjectList::AddBO(TvqBusinessObject *aBO)
{
    const QString name = aBO->TableName();
    if (!FObjects.contains(name))
        FOrder.append(name);
    FObjects.insert(name, aBO);
    if (!FOwned.contains(aBO))
        FOwned.append(aBO);
    if (!TableNamesList.contains(name)) {
        TableNamesList.append(name);
        TableNamesList.sort();
    }
}

void TvqBusinessObjectList::RemoveBO(TvqBusinessObject *aBO)
{
    FOwned.removeAll(aBO);
    for (auto it = FObjects.begin(); it != FObjects.end(); ++it)
        if (it.value() == aBO) {
            FOrder.removeAll(it.key());
            FObjects.erase(it);
            break;
        }
}

QList<TvqBusinessObject *> TvqBusinessObjectList::Objects() const
{
    QList<TvqBusinessObject *> list;
    for (const QString &name : FOrder)
        if (TvqBusinessObject *bo = FObjects.value(name))
            list << bo;
    return list;
}

void TvqBusinessObjectList::CreateBOsFromDB()
{
    const int level = CurrentSecurityLevel();
    FillScriptCaches();
    const QString filters =
        QStringLiteral("  AND SecurityLevel <= %1  AND NOT Name IN ('Status', 'Types', 'Searches', "
                       "'Resources',                   'Comments', 'FileNotes', 'EditHistory', "
                       "'Links') ")
            .arg(level);
    struct TStep
    {
        QString SQL;
        QString Trace;
        TBusinessObjectType Kind;
    };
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
    std::unique_ptr<TCatalog> catalog = SessionCatalog();
    TvqQuery q;
    for (const TStep &step : steps) {
        q.RefreshData(step.SQL);
        if (!q.Active())
            continue;
        q.First();
        const int count = q.RecordCount();
        for (int i = 0; i < count; ++i, q.Next()) {
            const QString name = q.FieldByName(QStringLiteral("Name"))->AsString();
            DebugLog(Format(step.Trace, {name, NowText()}));
            switch (step.Kind) {
            case botHidden:
                new TvqHiddenBO(name, &q);
                break;
            case botMaster:
                new TvqMasterBO(name, &q);
                break;
            case botNormal:
                new TvqBusinessObject(name, &q);
                break;
            case botExtension: {
                auto *ext = new TvqExtensionBO(name, &q);
                // The master is the target of the extension's foreign key named "ID".
                QString master;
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
                auto *child = new TvqChildBO(name, &q);
                // The parent is the target of the child's foreign key described "Parent".
                try {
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
        q.CloseUnprepare();
    }
    LoadSettings();
    BOsAdded = true;
}

void TvqBusinessObjectList::CreateNormalBO(const QString &aName)
{
    std::unique_ptr<TMemDataSet> row =
        ExecQRows(QStringLiteral(" SELECT * FROM BusinessObjects WHERE Name = :Name "),
                  {{QStringLiteral("Name"), aName}});
    DebugLog(Format(QStringLiteral("Add BusinessObject From BO: %s, %s"), {aName, NowText()}));
    if (row->Active() && !row->IsEmpty())
        new TvqBusinessObject(aName, row.get());
}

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
    QString lastName;
    bool attachedOne = false;
    for (const TRow &r : std::as_const(rows)) {
        DebugLog(Format(QStringLiteral("BOList PopulateResources: %s Resource %s, ID: %d"),
                        {r.Component, r.Name, r.ID}));
        if (r.LinkTable.isEmpty() || r.Component == QLatin1String("Custom Resource") ||
            (r.Target != atEntity && r.Target != atRecord) || (attachedOne && r.Name == lastName))
            continue;
        lastName = r.Name;
        attachedOne = true;
        if (TvqBusinessObject *bo = BusinessObjectByName(r.LinkTable))
            bo->AddResourceAction(resources->ResByID(r.ID));
        else
            Tell(Format(QStringLiteral("No BusinessObject named \"%s\" in the system."), {r.LinkTable}));
    }
    DebugLog(Format(QStringLiteral("EXIT from BusinessObjectsList PopulateResources: %s"), {NowText()}));
}

void TvqBusinessObjectList::PopulateSearches()
{
    DebugLog(Format(QStringLiteral("INTO BusinessObjectsList PopulateSearches: %s"), {NowText()}));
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

void TvqBusinessObjectList::FillScriptCaches()
{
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
    if (aTableName.trimmed().isEmpty())
        return QString();
    const auto it = FListScripts.constFind(aTableName);
    if (it != FListScripts.cend())
        return it.value();
    Tell(Format(QStringLiteral("No ListScript supplied for BusinessObject \"%s\""), {aTableName}));
    return QString();
}

void TvqBusinessObjectList::RefreshBOScripts()
{
    for (TvqBusinessObject *bo : Objects()) {
        const std::unique_ptr<TMemDataSet> row =
            ExecQRows(QStringLiteral("SELECT   * FROM BusinessObjects  WHERE Name = :Name "),
                      {{QStringLiteral("Name"), bo->TableName()}});
        if (!row->Active() || row->IsEmpty())
            continue;
        bo->ActionsList->Clear();
        bo->LoadPropertiesFromDataset(*row);
        if (bo->ID() >= 2) {
            if (IvqBusObjEditForm *form = bo->EditForm()) {
                form->AfterCreate();
                form->LoadCustomControlsAndRTTIMethods();
            }
            DebugLog(Format(QStringLiteral("Reloading BizObj \"%s\" properties"), {bo->TableName()}));
        }
    }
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
    static const QStringList excluded = {QStringLiteral("ID"), QStringLiteral("AuthorID"),
                                         QStringLiteral("LinkTable")};
    std::stable_sort(keys.begin(), keys.end(), [](const TCatalogForeignKey &a, const TCatalogForeignKey &b) {
        return a.TableName < b.TableName;
    });
    for (const TCatalogForeignKey &fk : std::as_const(keys)) {
        if (excluded.contains(fk.Name) || fk.TableName == fk.TargetTable)
            continue;
        if (fk.Description.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0 &&
            fk.Description.compare(QLatin1String("Parent"), Qt::CaseInsensitive) != 0)
            continue;
        TvqBusinessObject *target = BusinessObjectByName(fk.TargetTable);
        if (!target)
            continue;
        const TvqBusinessObject *child = BusinessObjectByName(fk.TableName);
        target->AddChildGridItem(fk.TableName, fk.Name);
        target->AddNewItemAction(fk.TableName, child ? child->ImageIndex : -1, false);
    }
}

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
        const TvqActionTarget target = type == QLatin1String("Record")   ? atRecord
                                       : type == QLatin1String("Entity") ? atEntity
                                                                         : atUnknown;
        TvqAction *a = bo->AddAction(
            props.PropertyByName(QStringLiteral("Title"))->AsString(),
            [bo](TvqAction *x) { bo->ExecuteProcedure(x); }, atAction, target,
            props.PropertyByName(QStringLiteral("SecurityLevel"))->AsInteger(),
            props.PropertyByName(QStringLiteral("ImageIndex"))->AsInteger());
        a->setObjectName(p.Name);
        a->CheckFirst = props.PropertyByName(QStringLiteral("CheckFirst"))->AsBoolean();
        a->Description = p.Description;
    }
}

void TvqBusinessObjectList::LoadRecentLists()
{
    // The stored lists are read by the recent lists themselves.
    for (TvqBusinessObject *bo : Objects())
        bo->RecentList->LoadSettings();
}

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
        bo->ShowShortcutLinksBar = ini.ReadBool(section, QStringLiteral("ShowShortcutLinksBar"), true);
        if (ini.ReadBool(section, QStringLiteral("AddDataExport"), false))
            bo->AddExportDataAction();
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

int TvqBusinessObjectList::NormalSmallerBOCount() const
{
    int n = 0;
    for (const TvqBusinessObject *bo : Objects())
        if (bo->BusinessObjectType == botNormal && bo->ChildBOList.Count() < 2)
            ++n;
    return n;
}

bool TvqBusinessObjectList::UserSecurityLevelOK(const QString &aTableName) const
{
    const TvqBusinessObject *bo = BusinessObjectByName(aTableName);
    return bo && CurrentSecurityLevel() >= bo->SecurityLevel;
}

void TvqBusinessObjectList::AddToRecentList(int aID, const QString &aCaption, const QString &aLinkTable,
                                            int aImageIndex)
{
    TvqActionList *list = RecentlyOpenedRecordsList;
    for (int i = list->Count() - 1; i >= 0; --i)
        if (list->Actions(i)->ResourceID == aID)
            list->Remove(list->Actions(i));
    TvqAction *a = list->AddAction(
        aCaption, aID, [this](TvqAction *x) { RecentRecordClick(x); }, atAction, atEntity, 0, aImageIndex);
    a->LinkTable = aLinkTable;
    while (list->Count() > 30)
        list->Remove(list->Actions(0));
}

void TvqBusinessObjectList::RecentRecordClick(TvqAction *aAction)
{
    if (!aAction)
        return;
    const int id = aAction->ResourceID;
    const QString table = aAction->LinkTable;
    RecentlyOpenedRecordsList->Remove(aAction);
    if (TvqBusinessObject *bo = BusinessObjectByName(table))
        bo->SetID(id);
}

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
                TvqLiveQuery *ds = bo->DatasetIfCreated();
                if (!ds)
                    continue;
                // A record still being edited is stored before its dataset closes.
                if (IsEditing(ds)) {
                    try {
                        ds->Post();
                    } catch (const std::exception &e) {
                        MessageLogEntry(QStringLiteral("Error"),
                                        Format(QStringLiteral("%s: changes not saved at log-off: %s"),
                                               {bo->TableName(), ExceptionMessage(e)}));
                    }
                }
                ds->Close();
                ds->Unprepare();
            }
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Log-off: %1").arg(ExceptionMessage(e)));
        }
        GlobalDialogs()->Wait(1000);
        ShowTimedMessage(QStringLiteral("Full log-off Complete"));
    }
}

void TvqBusinessObjectList::CloseBusObjs()
{
    for (TvqBusinessObject *bo : Objects()) {
        if (bo->BusinessObjectType == botExtension || qobject_cast<TvqExtensionBO *>(bo))
            continue;
        DebugLog(QStringLiteral("TvqBusinessObjectList CloseAll ") + bo->TableName());
        bo->Close();
    }
}

void TvqBusinessObjectList::SaveSettings()
{
    if (!DBConnected)
        return;
    for (TvqBusinessObject *bo : Objects())
        if (bo->ID() > 1)
            bo->SaveSettings();
}

void TvqBusinessObjectList::FreeBOs()
{
    const QList<QPointer<TvqBusinessObject>> owned = FOwned;
    for (const auto &bo : owned) {
        if (!bo)
            continue;
        DebugLog(QStringLiteral("TvqBusinessObjectList Free ") + bo->TableName());
        delete bo.data();
    }
    FOwned.clear();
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
    QPointer<TvqBusinessObjectList> &instance = RegistryInstance();
    if (!instance) {
        static bool initialised = false;
        if (!initialised) {
            initialised = true;
            DebugLog(QStringLiteral("uEntities Initialization"));
            qAddPostRoutine(UnitFinalization);
        }
        instance = new TvqBusinessObjectList();
        // What the lower units ask of the business objects.
        BusinessObjectExistsHook() = [](const QString &aTableName) {
            const TvqBusinessObjectList *list = RegistryInstance();
            return list && list->BusinessObjectByName(aTableName);
        };
        TvqBusinessObjectSeam &seam = BusinessObjectSeam();
        seam.ImageIndex = [](const QString &aTableName, int &aImageIndex) {
            const TvqBusinessObjectList *list = RegistryInstance();
            const TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
            if (bo)
                aImageIndex = bo->ImageIndex;
            return bo != nullptr;
        };
        seam.IsExtension = [](const QString &aTableName) {
            const TvqBusinessObjectList *list = RegistryInstance();
            const TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
            return bo && (bo->BusinessObjectType == botExtension || qobject_cast<const TvqExtensionBO *>(bo));
        };
        seam.CurrentID = [](const QString &aTableName) {
            const TvqBusinessObjectList *list = RegistryInstance();
            const TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
            return bo ? bo->ID() : 0;
        };
        seam.FullNameFromID = [](const QString &aTableName, int aID) {
            const TvqBusinessObjectList *list = RegistryInstance();
            TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
            return bo ? bo->FullNameFromID(aID) : QString();
        };
        seam.AddToRecentList = [](const QString &aTableName, const QString &aCaption, int aID) {
            const TvqBusinessObjectList *list = RegistryInstance();
            if (TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr)
                bo->RecentList->Add(aCaption, aID, true);
        };
        CheckPostEverythingHook() = [] {
            if (TvqBusinessObjectList *list = RegistryInstance())
                list->CheckPostEverything();
        };
        TargetRecordHook() = [](const QString &aTableName) {
            TvqTargetRecord target;
            TvqBusinessObjectList *list = RegistryInstance();
            target.ObjectsLoaded = list && list->Count() > 0;
            TvqBusinessObject *bo = list ? list->BusinessObjectByName(aTableName) : nullptr;
            if (!bo)
                return target;
            target.Found = true;
            if (bo->Visible() && bo->ID() > 0) {
                target.ID = bo->ID();
            } else {
                target.ID = bo->PickID();
                target.Cancelled = target.ID <= 0;
            }
            return target;
        };
    }
    return instance;
}

TvqBusinessObject *BusinessObjectByName(const QString &aName, bool aRaise)
{
    return BusinessObjectList()->BusinessObjectByName(aName, aRaise);
}
