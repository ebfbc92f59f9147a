// The business objects that relate tables: a master and its extensions, which share its record
// ID one to one and are edited on its form, and children, whose rows hang on a parent record.
#include "data/uEntities.h"
#include "data/uEntities_p.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uRecentList.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/rtl/Format.h"

#include <QMenu>

using namespace EntitiesDetail;

namespace {

// The catalog's foreign keys of a table; none without a connection or when they cannot be read.
QList<TCatalogForeignKey> ForeignKeysOf(const QString &aTableName)
{
    // The extension and child constructors run through here, so a catalog that cannot be read is
    // logged and gives an empty list: the object is still built, just without a link to its master
    // or parent.
    try {
        if (std::unique_ptr<TCatalog> catalog = SessionCatalog())
            return catalog->ForeignKeys(aTableName);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("No foreign keys of \"%1\": %2").arg(aTableName, ExceptionMessage(e)));
    }
    return {};
}

} // namespace

// ---- master --------------------------------------------------------------------------------

void TvqMasterBO::AddExtensionBO(TvqBusinessObject *aBO)
{
    // A null or already listed object is ignored, so linking the same extension twice neither
    // lists it twice nor counts its actions twice.
    if (!aBO || ExtensionBOList.Contains(aBO))
        return;
    ExtensionBOList.AddBO(aBO);
    // TableNames() keeps its joined text in this field. Emptying it makes the next call build the
    // text again with the new extension in it.
    FTableNames.clear();
    // An extension linked after the master got its form has missed the hand-over in
    // SetHolderForm(), so it is given the form here.
    aBO->SetHolderForm(HolderForm());
}

// Joins the master's own table and those of its extensions, as in "Orders, OrderNotes", on the
// first call and keeps the text until AddExtensionBO() empties it.
QString TvqMasterBO::TableNames()
{
    if (FTableNames.isEmpty()) {
        QStringList names = {FTableName};
        names << ExtensionBOList.NamesList();
        FTableNames = names.join(QStringLiteral(", "));
    }
    return FTableNames;
}

// The order is that of TableNames(), own table first, but each name is quoted as an SQL string
// before the join and the result is built anew on each call.
QString TvqMasterBO::TableNamesSQLStr()
{
    QStringList names = {QuotedSQLString(FTableName)};
    for (const QString &name : ExtensionBOList.NamesList())
        names << QuotedSQLString(name);
    return names.join(QStringLiteral(", "));
}

QString TvqMasterBO::TableNamesCommaString()
{
    QString s = TvqBusinessObject::TableNamesCommaString();
    for (const QString &name : ExtensionBOList.NamesList())
        s += QStringLiteral(", ") + name;
    return s;
}

void TvqMasterBO::SetDataSetupComplete(bool aValue)
{
    TvqBusinessObject::SetDataSetupComplete(aValue);
    const IvqBusObjEditForm *form = dynamic_cast<IvqBusObjEditForm *>(HolderFormIfCreated());
    // The flag reaches the extensions just when the form is a database-layout form. Without a
    // form, or with one of another kind, it stays with the master.
    if (!form || !form->IsBusObjDBLayoutForm())
        return;
    for (int i = 0; i < ExtensionBOList.Count(); ++i)
        if (TvqBusinessObject *ext = ExtensionBOList.Items(i))
            ext->SetDataSetupComplete(aValue);
}

// The extensions get the form under the same test as in SetDataSetupComplete(). A null form fails
// the cast, so clearing the master's form this way leaves the extensions with the one they had.
void TvqMasterBO::SetHolderForm(QWidget *aForm)
{
    TvqBusinessObject::SetHolderForm(aForm);
    const IvqBusObjEditForm *form = dynamic_cast<IvqBusObjEditForm *>(aForm);
    if (!form || !form->IsBusObjDBLayoutForm())
        return;
    for (int i = 0; i < ExtensionBOList.Count(); ++i)
        if (TvqBusinessObject *ext = ExtensionBOList.Items(i))
            ext->SetHolderForm(aForm);
}

// Moves the extensions to record aID. It sets the ID on each dataset directly and not through the
// extension's SetID(), which hands the ID to the master and would lead straight back here.
void TvqMasterBO::OpenExtensions(int aID)
{
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        if (!ext || ext == this)
            continue;
        QString failure;
        try {
            ext->SetupSecurityLevels();
            if (TvqLiveQuery *ds = ext->Dataset()) {
                ds->SetID(aID);
                // A dataset that is still inactive has failed without raising an error and is
                // treated like one that threw. An active dataset with no rows is no failure: the
                // record simply has no row in that extension.
                if (!ds->Active())
                    failure = QStringLiteral("its data could not be read");
            }
        } catch (const std::exception &e) {
            failure = ExceptionMessage(e);
        }
        if (failure.isEmpty())
            continue;
        // An extension left on the previous record would show and post that record's data
        // beside this one: it is closed instead.
        if (TvqLiveQuery *ds = ext->DatasetIfCreated()) {
            // Pending changes are cancelled, not posted, so a failed move writes nothing. The
            // inner try lets the loop go on to the next extension even when this one cannot be
            // closed.
            try {
                if (IsEditing(ds))
                    ds->Cancel();
                ds->Close();
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("Closing \"%1\": %2").arg(ext->TableName(), ExceptionMessage(e)));
            }
        }
        Tell(Format(QStringLiteral("The \"%s\" details of record %d could not be opened and are closed.\r%s"),
                    {ext->TableName(), aID, failure}));
    }
}

// The extensions move first, so when the base class takes the new ID they are already on the same
// record or closed.
void TvqMasterBO::SetID(int aID)
{
    OpenExtensions(aID);
    TvqBusinessObject::SetID(aID);
}

// Leaves no extension dataset open. Datasets that were never created or are already closed are
// skipped, and an error from Post() goes to the caller, with that extension and those after it
// still open.
void TvqMasterBO::CloseExtensions()
{
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        TvqLiveQuery *ds = ext && ext != this ? ext->DatasetIfCreated() : nullptr;
        if (!ds || !ds->Active())
            continue;
        // What was typed for the record shown before belongs to that record.
        if (IsEditing(ds))
            ds->Post();
        ds->Close();
    }
}

// Adds the extensions' actions to the master's own. The test against this matters here: a master
// found in its own list would call itself without end.
int TvqMasterBO::ActionsCountAll()
{
    int n = TvqBusinessObject::ActionsCountAll();
    for (int i = 0; i < ExtensionBOList.Count(); ++i)
        if (TvqBusinessObject *ext = ExtensionBOList.Items(i); ext && ext != this)
            n += ext->ActionsCountAll();
    return n;
}

int TvqMasterBO::ActionsCount(TvqActionTarget aActionTarget, TvqActionType aActionType)
{
    int n = TvqBusinessObject::ActionsCount(aActionTarget, aActionType);
    for (int i = 0; i < ExtensionBOList.Count(); ++i)
        if (TvqBusinessObject *ext = ExtensionBOList.Items(i); ext && ext != this)
            n += ext->ActionsCount(aActionTarget, aActionType);
    return n;
}

// Rests on the summed count, so a master with 0 matching actions and an extension with 2 answers
// true, and the menu is still offered.
bool TvqMasterBO::ActionsPresent(TvqActionTarget aActionTarget, TvqActionType aActionType)
{
    return ActionsCount(aActionTarget, aActionType) > 0;
}

// At record level the table name is added as a heading. Extensions do the same with theirs, which
// keeps the groups apart when several tables fill one menu.
void TvqMasterBO::AddDisabledMenuItem(QMenu *aPopupMenu, TvqActionType aActionType,
                                      TvqActionTarget aActionTarget)
{
    TvqBusinessObject::AddDisabledMenuItem(aPopupMenu, aActionType, aActionTarget);
    if (aActionTarget == atRecord)
        AddMenuHeading(aPopupMenu, FTableName, aActionType, aActionTarget);
}

void TvqMasterBO::AssignActions(QMenu *aPopupMenu, TvqActionType aActionType, TvqActionTarget aActionTarget)
{
    TvqBusinessObject::AssignActions(aPopupMenu, aActionType, aActionTarget);
    if (!aPopupMenu)
        return;
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        // An extension without a row for this record can still offer actions on the table as a
        // whole (atEntity), but none that need a record. One with no matching action is skipped
        // before the separator, so no empty group appears.
        if (!ext || ext == this || (!ext->DataPresent() && aActionTarget != atEntity) ||
            !ext->ActionsPresent(aActionTarget, aActionType))
            continue;
        aPopupMenu->addSeparator();
        ext->AssignActions(aPopupMenu, aActionType, aActionTarget);
    }
}

// The extensions are stored before the master because the base class, after storing a new record,
// calls SetID(). That reads the extensions again, and edits not yet posted would be caught in the
// move.
void TvqMasterBO::Post()
{
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        TvqLiveQuery *ds = ext ? ext->DatasetIfCreated() : nullptr;
        if (ds && ds->Active() && !ds->IsEmpty() && IsEditing(ds))
            ds->Post();
    }
    TvqBusinessObject::Post();
}

void TvqMasterBO::Cancel()
{
    // The state is read before anything is cancelled, since afterwards the dataset is back in
    // browse state and no longer shows that a new record was given up.
    const bool inserting = State() == dsInsert;
    for (int i = 0; i < ExtensionBOList.Count(); ++i)
        if (TvqBusinessObject *ext = ExtensionBOList.Items(i); ext && ext != this && ext->DataPresent())
            ext->Cancel();
    TvqBusinessObject::Cancel();
    // A new record given up shows the record before it again, with that record's extensions.
    if (inserting && State() == dsBrowse && ID() > 0) {
        // The master's dataset is already back on its earlier record, so the extensions alone are
        // reopened. Insert() had closed them.
        OpenExtensions(ID());
        if (IvqBusObjEditForm *form = EditForm())
            form->LoadItems();
    }
}

// Reads the extensions again before the master. Those without a row are left alone, so a row added
// elsewhere in the meantime does not appear through this call.
void TvqMasterBO::Refresh()
{
    for (int i = 0; i < ExtensionBOList.Count(); ++i)
        if (TvqBusinessObject *ext = ExtensionBOList.Items(i); ext && ext != this && ext->DataPresent())
            ext->Refresh();
    TvqBusinessObject::Refresh();
}

void TvqMasterBO::StartEditing()
{
    TvqLiveQuery *ds = Dataset();
    // A master that is already in edit or insert state ends the call at once, and its extensions
    // keep the state they are in.
    if (!ds || IsEditing(ds))
        return;
    ds->StartEditing();
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        if (!ext || ext == this || !ext->DataPresent())
            continue;
        // The edit starts on the extension's dataset itself, and one that is already editing is
        // left untouched so that its pending changes are not disturbed.
        if (TvqLiveQuery *extDs = ext->DatasetIfCreated(); extDs && !IsEditing(extDs))
            extDs->StartEditing();
    }
}

void TvqMasterBO::Insert()
{
    // The base class can return without inserting, for lack of security or of a dataset. The state
    // checked next tells the two outcomes apart, so after a refusal the extensions stay open on
    // the current record.
    TvqBusinessObject::Insert();
    // A new record has no extension rows until it is posted: the rows of the record shown before
    // are neither shown beside it nor written with it.
    if (State() == dsInsert)
        CloseExtensions();
    if (IvqBusObjEditForm *form = EditForm())
        form->LoadItems();
}

// Deletes the master's record with its extension rows, all or nothing. The questions come first,
// then one transaction removes the extension rows and last the master's row, and the recent lists
// change after that has succeeded.
bool TvqMasterBO::Delete()
{
    if (!DeleteAllowed())
        return false;
    // DeleteAllowed() has made sure that there is a dataset with a record. The ID is kept now
    // because the dataset no longer stands on this record once it is deleted.
    TvqLiveQuery *ds = Dataset();
    const int id = ds->ID();
    QList<TvqBusinessObject *> linked;
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        if (!ext || ext == this || !ext->DataPresent())
            continue;
        // Nothing is deleted before every answer is in, so the first no ends the questions.
        if (!GlobalDialogs()->SimpleCheck(
                Format(QStringLiteral("Delete linked-record from table: %s "), {ext->TableName()}))) {
            ShowTimedMessage(QStringLiteral("Cancelled"));
            return false;
        }
        // Just the extensions that hold a row for this record are collected. The delete and the
        // recent lists below work from this list.
        linked << ext;
    }
    if (!ConfirmDelete())
        return false;

    TEngineConnection *c = Connection();
    if (!c)
        return false;
    bool deleted = false;
    QString failure;
    c->Begin();
    try {
        for (TvqBusinessObject *ext : std::as_const(linked)) {
            ext->Dataset()->Delete();
            // A table rule can refuse a delete without raising an error, so the row is looked up
            // afterwards. If it is still there, EAbort leaves the block without a message and the
            // rows deleted so far are rolled back.
            if (ext->RecordExists(id))
                throw EAbort();
        }
        ds->Delete();
        deleted = !RecordExists(id);
        if (deleted)
            c->Commit();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        failure = ExceptionMessage(e);
    }
    if (!deleted) {
        // The transaction may already be over when an error arrives here, so it is rolled back
        // just when it is still open. A rollback that fails is logged and does not hide the first
        // error.
        if (c->InTransaction()) {
            try {
                c->Rollback();
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("Rollback of the delete: %1").arg(ExceptionMessage(e)));
            }
        }
        // The text is empty when a rule refused the delete, and then no error is shown.
        if (!failure.isEmpty())
            Tell(Format(QStringLiteral("Unable to delete %s record %d, nothing was deleted.\r%s"),
                        {FTableName, id, failure}));
        // The datasets dropped rows that the rollback kept: read them again.
        SetID(id);
        return false;
    }
    for (TvqBusinessObject *ext : std::as_const(linked))
        ext->RecentList->MarkDeleted(id);
    ForgetDeletedRecord(id);
    return true;
}

void TvqMasterBO::DuplicateRecord(TvqAction *aAction)
{
    // The base class copies the master's row and moves to the copy. Comparing IDs before and after
    // shows whether that happened: for a copy of 10 stored as 57, ID() must be 57 and PriorID 10,
    // or no extension is copied.
    const int sourceID = ID();
    TvqBusinessObject::DuplicateRecord(aAction);
    const int newID = ID();
    if (newID <= 0 || newID == sourceID || PriorID != sourceID)
        return;
    TvqDBObject *db = DBObject();
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        if (!ext || ext == this)
            continue;
        const QString table = ext->TableName();
        TvqQuery source;
        source.SetSQL(QStringLiteral(" SELECT * FROM %1 WHERE ID = :ID ").arg(QuotedTableIdentifier(table)));
        source.ParamByName(QStringLiteral("ID"))->SetAsInteger(PriorID);
        source.Open();
        // The source record has no row in this extension, so the copy gets none either.
        if (source.IsEmpty())
            continue;
        TvqQuery insert;
        insert.SetSQL(db->GenerateInsertSQLFromTableName(table, true));
        // The extension row must carry the ID of the new master record, as the two tables are tied
        // by equal IDs. The source row's ID would point back to the old record.
        if (TParam *p = insert.Params().FindParam(QStringLiteral("ID")))
            p->SetAsInteger(newID);
        db->SetQueryParams(&insert, &source, false);
        insert.ExecSQL();
        Refresh();
        // These are the rows that hang on the extension's table. Children of the master's own
        // table were dealt with in the base class.
        DuplicateChildRecords(table, PriorID, newID);
    }
    // The base class opened the new record before its extension rows existed. Setting the ID again
    // brings them in.
    SetID(newID);
}

// Looks in the master first and then in the extensions in list order, so a column they share, such
// as ID, comes from the master. A hit counts just when its name matches letter for letter,
// including case; otherwise the answer is null.
TField *TvqMasterBO::FieldByName(const QString &aName)
{
    if (TvqLiveQuery *ds = Dataset())
        if (TField *f = ds->FindField(aName); f && f->FieldName() == aName)
            return f;
    for (int i = 0; i < ExtensionBOList.Count(); ++i) {
        TvqBusinessObject *ext = ExtensionBOList.Items(i);
        TvqLiveQuery *ds = ext && ext != this ? ext->Dataset() : nullptr;
        if (TField *f = ds ? ds->FindField(aName) : nullptr; f && f->FieldName() == aName)
            return f;
    }
    return nullptr;
}

bool TvqMasterBO::InsertDetailRecord(int aDetailPosition, int aID)
{
    TvqBusinessObject *ext = GetExtensionBO(aDetailPosition);
    if (!ext)
        return false;
    try {
        // The extension row takes the master's ID, and a record still being inserted is not stored
        // yet, so there is nothing for the row to belong to.
        if (State() == dsInsert) {
            Tell(Format(QStringLiteral("Please Post master record in %s table before adding record to %s."),
                        {FTableName, ext->TableName()}));
            return false;
        }
        TvqLiveQuery *ds = ext->Dataset();
        // An extension closed or left on another record may still have this record's row: read it
        // again rather than add a second one.
        if (!ext->DataPresent())
            ds->SetID(aID);
        // The row turned up after the second read, so the caller gets what it asked for without an
        // insert.
        if (ext->DataPresent())
            return true;
        ds->RunConstraints(ctBeforeInsert);
        const QString result = ExecSQLFmt(QStringLiteral("INSERT INTO %s (ID) VALUES (%d) "),
                                          {QuotedTableIdentifier(ext->TableName()), aID});
        if (!result.toUpper().contains(QLatin1String("SQL EXECUTED OK")))
            Tell(result);
        // The row went in through plain SQL, past the dataset. Setting the master's ID reads the
        // extensions again, which gives the edit started next a row to work on.
        SetID(aID);
        ext->StartEditing();
        ds->RunConstraints(ctAfterInsert);
        return true;
    } catch (const std::exception &e) {
        Tell(QStringLiteral("Error raised during addition of Detail record.\r\n") + ExceptionMessage(e));
        return false;
    }
}

QString TvqMasterBO::ListContents()
{
    return QStringLiteral("MASTER BusinessObject\r\n") + TableNames() + QStringLiteral("\r\n") +
           TvqBusinessObject::ListContents();
}

// ---- extension ---------------------------------------------------------------------------

TvqExtensionBO::TvqExtensionBO(const QString &aName, TDataSet *aQ) : TvqBusinessObject(aName, aQ)
{
    // A foreign key on the ID column itself marks the shared record ID, and its target table is
    // the master. The first such key decides.
    for (const TCatalogForeignKey &fk : ForeignKeysOf(aName))
        if (fk.Name == QLatin1String("ID")) {
            SetMasterTableName(fk.TargetTable);
            break;
        }
}

void TvqExtensionBO::SetMasterTableName(const QString &aValue)
{
    if (aValue == FMasterTableName)
        return;
    // The name is kept even when the link below fails. A second call with the same name then
    // returns at once and does not repeat the message.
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

// Moving an extension means moving its master, which in turn moves all its extensions, so the
// shared form never shows two different records.
void TvqExtensionBO::SetID(int aID)
{
    TvqBusinessObject *master = BusinessObjectByName(FMasterTableName);
    if (master && master != this) {
        master->SetID(aID);
        return;
    }
    // No master is loaded: the extension's own record is read, without a form to show it on.
    DebugLog(QStringLiteral("Extension \"%1\" opened without its master \"%2\"")
                 .arg(FTableName, FMasterTableName));
    TvqBusinessObject::SetID(aID);
}

void TvqExtensionBO::AddDisabledMenuItem(QMenu *aPopupMenu, TvqActionType aActionType,
                                         TvqActionTarget aActionTarget)
{
    TvqBusinessObject::AddDisabledMenuItem(aPopupMenu, aActionType, aActionTarget);
    if (aActionTarget == atRecord)
        AddMenuHeading(aPopupMenu, FTableName, aActionType, aActionTarget);
}

QString TvqExtensionBO::ListContents()
{
    return QStringLiteral("EXTENSION BusinessObject\rMaster: ") + FMasterTableName + u'\r' +
           TvqBusinessObject::ListContents();
}

// ---- child ---------------------------------------------------------------------------------

TvqChildBO::TvqChildBO(const QString &aName, TDataSet *aQ) : TvqBusinessObject(aName, aQ)
{
    // The parent is found by two signs together: a key column ending in "ID" and a description
    // that mentions "parent" in any case. A key "OrderID" described as "Parent order" qualifies,
    // while one described as "Lookup" does not. The first match is taken.
    for (const TCatalogForeignKey &fk : ForeignKeysOf(aName))
        if (fk.Name.endsWith(QLatin1String("ID")) &&
            fk.Description.contains(QLatin1String("Parent"), Qt::CaseInsensitive)) {
            // A link column that is already set wins over the one from the catalog.
            if (ConstraintFieldName.isEmpty())
                ConstraintFieldName = fk.Name;
            SetParentTableName(fk.TargetTable);
            break;
        }
}

void TvqChildBO::SetParentTableName(const QString &aValue)
{
    if (aValue == FParentTableName)
        return;
    TvqBusinessObject *parentBO = BusinessObjectByName(aValue);
    // Without a parent object, or with a user level below the parent's, the link is not made. The
    // name stays unset too, so a later call with the same table tries again.
    if (!parentBO || CurrentSecurityLevel() < parentBO->SecurityLevel)
        return;
    FParentTableName = aValue;
    parentBO->AddChildBO(this);
}

QString TvqChildBO::ListContents()
{
    return QStringLiteral("CHILD BusinessObject\r\nParent: ") + FParentTableName + QStringLiteral("\r\n") +
           TvqBusinessObject::ListContents();
}
