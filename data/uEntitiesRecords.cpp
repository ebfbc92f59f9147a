// The business object's record operations and searches.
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

#include <QCoreApplication>
#include <QMenu>
#include <QTime>

#include <algorithm>

using namespace EntitiesDetail;

namespace {

// True when the server refused the row because its own ID is taken. For ID 42 the message must
// hold '42' with its quotes, so 142 does not match, and "PRIMARY", so a clash on another unique
// index is left to the caller.
bool IsDuplicateID(const EEngineError &E, int aID)
{
    if (E.ErrorClass() != TEngineErrorClass::DuplicateKey || aID <= 0)
        return false;
    const QString text = E.ServerText();
    return text.contains(QStringLiteral("'%1'").arg(aID)) && text.contains(QLatin1String("PRIMARY"));
}

// Asks the server for a new ID. It throws without a connection and answers 0 when the query gives
// no row.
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
    // The suffix marks the copy in lists: "Pump" becomes "Pump - copy". It is added to plain
    // string fields with exactly these two column names; a memo called "Name" is copied as it is.
    // A null number becomes 0.0, while types in the default branch pass their value through.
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
    // All columns of a unique index are left out, including each part of an index over several
    // columns. The primary index is passed over here because ID is skipped by name further down.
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
        // Parameters are numbered by the columns accepted so far, which keeps the two lists in
        // step. With ID, Name and Qty, ID is skipped, Name gets :P0 and Qty :P1. Column names with
        // spaces or signs therefore cause no trouble as parameter names.
        const QString param = QStringLiteral("P%1").arg(columns.size());
        columns << TEngineConnection::QuoteIdentifier(col.Name);
        params << QLatin1Char(':') + param;
        bool given = false;
        // The map's own lookup is case-sensitive, so the keys are compared one by one. This is how
        // a child row gets its new parent's ID in place of the old one.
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
    // With every column skipped the statement would have an empty column list, so the user is told
    // and 0 stands for no copy.
    if (columns.isEmpty()) {
        Tell(Format(QStringLiteral("Failed to find fields in the table: \"%s\", cannot create Insert SQL"),
                    {aTable}));
        return 0;
    }
    const QString sql = QStringLiteral(" INSERT INTO ") + QuotedTableIdentifier(aTable) +
                        QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) +
                        QStringLiteral(") RETURNING \"ID\" ");
    // RETURNING hands back the ID the table gave the row, in the same statement. No row in the
    // answer gives 0.
    const TEngineResult r = c->Query(sql, values);
    return r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toInt();
}

} // namespace

// ---- record operations ---------------------------------------------------------------------

void TvqBusinessObject::Insert()
{
    // The user must reach both levels. With level 3, a general level of 2 and an insert level of
    // 4, the insert is refused. The caller gets no result and sees from State() whether it took
    // place.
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
        // A form whose lookups are not loaded yet gets them through the same opening of record 1.
        if (IvqBusObjEditForm *form = EditForm(); form && !form->LUsLoaded())
            SetID(1);
    } catch (const std::exception &e) {
        // A failed set-up is logged and the insert is still tried. That is why the dataset is
        // checked again below.
        DebugLog(QStringLiteral("Insert set-up of \"%1\": %2").arg(FTableName, ExceptionMessage(e)));
    }
    TvqLiveQuery *ds = Dataset();
    if (!ds)
        return;
    // If the set-up above left the dataset closed, it is opened directly, without going through
    // the object's SetID(), because a closed dataset cannot take an insert.
    if (!ds->Active())
        ds->SetID(1);
    ds->Insert();
    Show();
    ds->SetDataButtons(true);
    if (IvqBusObjEditForm *form = EditForm())
        form->FocusFirstEditor();
}

void TvqBusinessObject::InsertUnparent()
{
    // The parent is cleared first, so the insert that follows runs without one.
    SetParent(nullptr);
    Insert();
}

// Stores the pending changes of the children and then of this record. A record in browse state is
// left as it is, and an edited one is stored without being read again, while a new one is opened
// under its final ID.
void TvqBusinessObject::Post()
{
    TvqLiveQuery *ds = FDataset;
    int id = 0;
    try {
        // The children are posted even when this object's own dataset is missing or closed, since
        // that check comes after the loop.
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
            // The stored row is opened again under its ID, so values filled in by the table show
            // up and a master's extensions follow.
            SetID(id);
            ds->OnAfterDataIn();
            AddToRecentLists(id);
        }
    } catch (const EEngineError &e) {
        // Another row already has this record's ID: the record gets a new one and is stored again.
        if (!ds || !IsEditing(ds) || !IsDuplicateID(e, ds->ID()))
            throw;
        id = ds->ID();
        // The ID that clashed is logged before it is replaced; afterwards the dataset no longer
        // knows it.
        TvqDBLog::LogEditHistory(FTableName, QStringLiteral("DUP-KEY"), -1, id);
        const int newID = NewUniqueID();
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(newID);
        // This second attempt lies outside the try block, so a further error reaches the caller
        // and there is no loop of retries.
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
    // Pending input is stored before closing. If that fails, the exception leaves the method
    // before the dataset and the form are closed, so the user can correct the entry and try again.
    // Without a connection just the form is closed.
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

// The checks shared by both forms of Delete(): a record must be present, not marked complete, and
// within the user's level. A true answer also tells the caller that Dataset() is not null.
bool TvqBusinessObject::DeleteAllowed()
{
    TvqLiveQuery *ds = Dataset();
    if (!ds || !ds->DataPresent())
        return false;
    // The quotes are part of the search, so a column such as "CompletedBy" does not count. Tables
    // without the column skip this check.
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
    return true;
}

// Kept apart from DeleteAllowed() so that a master can put its questions about linked rows between
// the two.
bool TvqBusinessObject::ConfirmDelete()
{
    if (GlobalDialogs()->SimpleCheck(Format(QStringLiteral("Delete %s Record, are you sure?"), {FTableName})))
        return true;
    ShowTimedMessage(QStringLiteral("cancelled"));
    return false;
}

void TvqBusinessObject::ForgetDeletedRecord(int aID)
{
    RecentList->MarkDeleted(aID);
    TvqActionList *global = BusinessObjectList()->RecentlyOpenedRecordsList;
    // The loop runs backwards because removing an entry shifts those after it. ID and table must
    // both match, as record 12 of another table has the same number and has to stay in the shared
    // list.
    for (int i = global->Count() - 1; i >= 0; --i)
        if (TvqAction *a = global->Actions(i); a->ResourceID == aID && a->LinkTable == FTableName)
            global->Remove(a);
}

bool TvqBusinessObject::Delete()
{
    // The order spares the user a question about a record that may not be deleted anyway.
    if (!DeleteAllowed() || !ConfirmDelete())
        return false;
    TvqLiveQuery *ds = Dataset();
    // Read before the delete, since the dataset then leaves this record and the checks below need
    // its ID.
    const int id = ds->ID();
    ds->Delete();
    // The table rules may refuse without an error (the author check): only a record that is gone
    // counts as deleted and leaves the recent lists.
    if (RecordExists(id))
        return false;
    ForgetDeletedRecord(id);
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

// Looks in the table itself and not in the dataset, which may have dropped a row that the table
// still holds. Both forms of Delete() depend on this.
bool TvqBusinessObject::RecordExists(int aID)
{
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT ID FROM %1 WHERE ID = :ID ").arg(QuotedTableIdentifier(FTableName)),
                  {{QStringLiteral("ID"), aID}});
    return rows->Active() && !rows->IsEmpty();
}

// Looks for the current record's ID in another table, which suits tables that share IDs one to
// one.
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
    // The source ID is noted here for the children and for the comparison at the end. InsertCopy()
    // writes straight to the table, so the dataset stays on the source record until SetID().
    const int currentID = ds->ID();
    const int newID = InsertCopy(FTableName, *ds);
    if (ChildBOList.Count() > 0) {
        ShowTimedMessage(QStringLiteral("Done: Record Duplicated ... checking for \"child\" records"));
        try {
            // An error among the child rows is reported but does not undo the copied record, which
            // is still opened below.
            DuplicateChildRecords(FTableName, currentID, newID);
        } catch (const std::exception &e) {
            Tell(QStringLiteral("Attempt to duplicate child records failed for some reason.\rERROR: \r") +
                 ExceptionMessage(e));
        }
    }
    // InsertCopy() answers 0 when nothing was added, and then the source record stays open.
    if (newID > 0 && newID != currentID) {
        ShowTimedMessage(QStringLiteral("Opening duplicate record ... "));
        GlobalDialogs()->Wait(1000);
        SetID(newID);
    }
}

// Copies the rows that hang on record aIDToUse of a table and attaches them to aNewID. It goes one
// level down: rows that hang on the copied rows are not followed.
void TvqBusinessObject::DuplicateChildRecords(const QString &aTableName, int aIDToUse, int aNewID)
{
    std::unique_ptr<TCatalog> catalog = SessionCatalog();
    if (!catalog)
        return;
    QString report;
    // The keys of all tables are read, because a child is known by its own key pointing here. The
    // description must mention "parent", which leaves out plain lookups to the same table.
    for (const TCatalogForeignKey &fk : catalog->ForeignKeys()) {
        if (fk.TargetTable != aTableName ||
            !fk.Description.contains(QLatin1String("Parent"), Qt::CaseInsensitive))
            continue;
        const QString child = fk.TableName;
        // The link column is the one named in EnforcingIndex, unless that is empty or reads
        // "PrimaryKey"; then the key's own name is used. With "PrimaryKey" and a key named
        // OrderID, the rows are found by OrderID.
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
        // Asked once for each child table that has rows. A no skips that table and goes on with
        // the next.
        if (!GlobalDialogs()->SimpleCheck(Format(
                QStringLiteral("Duplicate %d \"Child\" records in the \"%s\" table for the new record?"),
                {rows.RecordCount(), child})))
            continue;
        int added = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // The link column is overridden, so a row read under parent 10 is written under parent
            // 57, with its other columns as InsertCopy() treats them.
            InsertCopy(child, rows, {{column, aNewID}});
            ++added;
        }
        report += Format(QStringLiteral("%d records added to \"%s\", \r"), {added, child});
    }
    ShowTimedMessage(QStringLiteral("Completed child-data creation ... \r") + report);
}

int TvqBusinessObject::TableRecordCount()
{
    // A negative count means that the table has not been counted yet. A failed read answers 0 but
    // is not kept, so the next call counts again; a count once read is returned without asking the
    // table.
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
    // A whole number is first tried as an FMID and then as a bar code, where the table has those
    // columns. The first hit opens its record; without one, the number is searched as ordinary
    // text below.
    if (!aSearchText.isEmpty() && TvqFrameworkFunctions::IsInteger(aSearchText)) {
        const QStringList fields = FieldsList().split(u',');
        const auto hasField = [&](const QString &aName) {
            const QString quoted = TEngineConnection::QuoteIdentifier(aName);
            // Names are compared whole, with quotes and without surrounding blanks, so a longer
            // column name that merely contains the text does not pass.
            for (const QString &f : fields)
                if (f.trimmed() == quoted)
                    return true;
            return false;
        };
        const QString table = QuotedTableIdentifier(FTableName);
        if (hasField(QStringLiteral("FMID"))) {
            // FMID is compared as a number, so "00123" finds 123. The bar code below is passed as
            // typed and keeps its leading zeros.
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
                    // The rows are ordered by ID, so the last one has the highest ID and is the
                    // one opened.
                    rows->Last();
                }
                SetID(rows->Fields()[0]->AsInteger());
                return;
            }
        }
    }
    // Up to 20000 records, the form gets the whole list script and narrows it by the text. From
    // 20001 on, TextSearch() puts the text into the SQL so that the server sends just the matching
    // rows.
    if (TableRecordCount() < 20001) {
        IvqBOSearchForm *form = BusObjSearchForm();
        form->Show();
        form->SetSQLStr(listScript);
        form->SetSearchText(aSearchText);
        // No hit gives a message and a single hit opens its record. With several, the form stays
        // open for the user to choose.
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
        // Leaving the prompt empty is allowed after a second question. The pattern is then "%%",
        // which matches every row whose name is not null.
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
    // The backslash has to be doubled first, or the ones added for "%" and "_" would be doubled as
    // well. The text 50%_a becomes 50\%\_a and, with the outer wildcards, is searched as
    // %50\%\_a%.
    pattern.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'%', QLatin1String("\\%"))
        .replace(u'_', QLatin1String("\\_"));
    // The list script is searched as a derived table, so the name column may be an alias of it
    // (People lists "FullName" as "Name"); its ORDER BY orders the rows found.
    const QString condition = QStringLiteral("UPPER(%1) LIKE UPPER(:SearchText) ESCAPE '\\'")
                                  .arg(TEngineConnection::QuoteIdentifier(ListScriptNameField()));
    // The script is cut at its first ORDER BY. "SELECT ID, Name FROM T ORDER BY Name" gives an
    // inner query up to T, then the condition, then ORDER BY Name outside, so the sort columns
    // must be among those the script selects.
    const qsizetype orderBy = listScript.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    // All three parts go into one arg() call, which fills the places in a single pass. In chained
    // calls, a "%2" inside the list script would be taken for a place to fill.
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

// Answers the ID picked from the full list script and does not itself move this object to that
// record; what to do with the ID is up to the caller.
int TvqBusinessObject::PickID()
{
    IvqBOSearchForm *form = BusObjSearchForm();
    form->SetSQLStr(ListScript());
    form->Close();
    return form->PickID();
}
