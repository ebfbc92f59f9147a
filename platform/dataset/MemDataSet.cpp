/*
 * Holds a dataset's rows in memory and logs posted inserts, edits and deletes so they can be
 * written back, merged or undone. A load stages columns or definitions together with rows in the
 * pending members, and InternalOpen turns these into fields and records. From then on m_original
 * keeps the last accepted values by row number, while m_changes holds one entry per changed row
 * and m_changeOrder the order in which they were logged. A provider walks that log, and
 * ChangeApplied moves each row it has written into m_original.
 */
#include "platform/dataset/MemDataSet.h"
#include "platform/dataset/EngineQuery.h"

TMemDataSet::TMemDataSet(QObject *parent) : TDataSet(parent) {}

void TMemDataSet::AddFieldDef(const QString &name, TFieldType dataType, int size, bool required)
{
    m_fieldDefs.append({name, dataType, size, required});
}

void TMemDataSet::ClearFieldDefs()
{
    m_fieldDefs.clear();
}

void TMemDataSet::CreateDataSet()
{
    Close();
    Open();
}

void TMemDataSet::LoadFromResult(TEngineResult &&result)
{
    Close();
    // InternalOpen appends one definition per column, so old ones left here would pile up in front
    // of them.
    m_fieldDefs.clear();
    m_pendingColumns = result.Columns;
    m_pendingRows = std::move(result.Rows);
    Open();
}

void TMemDataSet::LoadFromResult(const TEngineResult &result)
{
    TEngineResult copy = result;
    LoadFromResult(std::move(copy));
}

void TMemDataSet::LoadFromDataSet(const TDataSet &source)
{
    if (!source.Active())
        throw EDatabaseError(QStringLiteral("Cannot load from a closed dataset"));
    Close();
    TakeFromDataSet(source);
    try {
        Open();
    } catch (...) {
        // These point at fields the source owns; a later open must not find them, since the source
        // may have destroyed them by then.
        m_pendingFields.clear();
        throw;
    }
}

void TMemDataSet::TakeFromDataSet(const TDataSet &source)
{
    // Rows are read before any member changes, so a failure while reading leaves the definitions
    // as they were.
    QVector<QVector<QVariant>> rows;
    const int count = source.RecordCount();
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(source.RowValues(i));
    m_fieldDefs.clear();
    m_pendingFields.clear();
    for (const TField *f : source.Fields()) {
        if (f->FieldKind() != fkData)
            break; // data fields come first; calculated ones have no stored values
        m_fieldDefs.append({f->FieldName(), f->DataType(), f->Size(), f->Required()});
        m_pendingFields.append(f);
    }
    m_pendingRows = std::move(rows);
}

void TMemDataSet::EmptyDataSet()
{
    // No deletions are logged, so CancelUpdates cannot bring these rows back. The old log must go
    // because row numbers restart at 0 and its entries would match new rows.
    ForgetChanges();
    m_original.clear();
    m_rowCount = 0;
    ReplaceRecords({});
}

void TMemDataSet::InternalOpen()
{
    // Staged columns take precedence over definitions. The definitions are rebuilt from the
    // created fields, so a later open without columns still has them to work from.
    if (!m_pendingColumns.isEmpty()) {
        for (const TEngineColumn &c : std::as_const(m_pendingColumns)) {
            TField *f = AddDataField(CreateEngineField(this, c));
            m_fieldDefs.append({f->FieldName(), f->DataType(), f->Size(), f->Required()});
        }
        m_pendingColumns.clear();
    } else {
        for (int i = 0; i < m_fieldDefs.size(); ++i) {
            const TFieldDef &d = m_fieldDefs[i];
            TField *f = AddDataField(std::make_unique<TField>(this, d.Name, d.DataType, d.Size));
            f->SetRequired(d.Required);
            // Definition i was taken from source field i, which supplies the attributes a
            // definition does not hold.
            if (i < m_pendingFields.size()) {
                const TField *src = m_pendingFields[i];
                f->SetDisplayLabel(src->DisplayLabel());
                f->SetPrecision(src->Precision());
                f->SetScale(src->Scale());
                f->SetVisible(src->Visible());
                f->SetPrimaryKey(src->IsPrimaryKey());
                f->SetOrigin(src->OriginDatabase(), src->OriginTable(), src->OriginColumn());
            }
        }
        m_pendingFields.clear();
    }
    if (m_pendingRows) {
        QVector<QVector<QVariant>> rows = std::move(*m_pendingRows);
        // Staged rows serve a single open; closing and reopening without a new load gives an empty
        // dataset.
        m_pendingRows.reset();
        m_original = rows; // shared until a row is changed
        m_rowCount = int(rows.size());
        SetRecords(std::move(rows));
    } else {
        m_original.clear();
        m_rowCount = 0;
        SetRecords({});
    }
    ForgetChanges();
}

// ---- cached changes

namespace {

int IndexOfName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QVariant TMemChange::Value(const QString &aFieldName) const
{
    const int i = IndexOfName(FieldNames, aFieldName);
    return i >= 0 && i < Values.size() ? Values[i] : QVariant();
}

QVariant TMemChange::OldValue(const QString &aFieldName) const
{
    const int i = IndexOfName(FieldNames, aFieldName);
    return i >= 0 && i < OldValues.size() ? OldValues[i] : QVariant();
}

QStringList TMemChange::ChangedFields() const
{
    QStringList names;
    for (int i = 0; i < FieldNames.size() && i < Values.size(); ++i) {
        // Nullness is compared separately so that a change between null and an empty value counts
        // even if the variants compare equal. A deleted row has no Values, so it yields no names.
        const QVariant old = i < OldValues.size() ? OldValues[i] : QVariant();
        if (Status == usInserted || old.isNull() != Values[i].isNull() || old != Values[i])
            names << FieldNames[i];
    }
    return names;
}

TUpdateStatus TMemDataSet::UpdateStatus() const
{
    // A row being inserted enters the log only when posted, so the state has to answer for it.
    if (State() == dsInsert)
        return usInserted;
    const TBookmark at = GetBookmark();
    if (at.IsNull())
        return usUnmodified;
    const auto it = m_changes.constFind(at.Row);
    return it == m_changes.cend() ? usUnmodified : it->Status;
}

QList<TMemChange> TMemDataSet::Changes() const
{
    QStringList names;
    for (const TField *f : Fields())
        if (f->FieldKind() == fkData)
            names << f->FieldName();
    QList<TMemChange> list;
    for (int row : m_changeOrder) {
        const TRowChange &c = m_changes[row];
        TMemChange change;
        change.Status = c.Status;
        change.FieldNames = names;
        change.Values = c.Values;
        // Deleted rows carry OldValues but empty Values; inserted rows the reverse.
        if (c.Status != usInserted && row < m_original.size())
            change.OldValues = m_original[row];
        change.Row = row;
        list.append(change);
    }
    return list;
}

void TMemDataSet::CancelUpdates()
{
    if (!Active())
        return;
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    QVector<QVector<QVariant>> rows;
    rows.reserve(m_original.size());
    // Empty slots stand for deletions already applied or inserts not yet written. Skipping them
    // can renumber the rows that follow, so row numbers taken earlier no longer hold.
    for (const QVector<QVariant> &r : std::as_const(m_original))
        if (!r.isEmpty())
            rows.append(r);
    ForgetChanges();
    m_original = rows;
    m_rowCount = int(rows.size());
    ReplaceRecords(std::move(rows));
}

void TMemDataSet::MergeChangeLog()
{
    // A copy, because ChangeApplied removes entries from m_changeOrder during the loop.
    const QList<int> rows(m_changeOrder.cbegin(), m_changeOrder.cend());
    for (int row : rows)
        ChangeApplied(row);
}

// Makes a logged change the new baseline, so a later CancelUpdates returns to it. With three
// loaded rows and inserts numbered 3 and 4, applying 4 first grows m_original from 3 to 5 slots
// and leaves slot 3 empty until its own change is applied.
void TMemDataSet::ChangeApplied(int row)
{
    const auto it = m_changes.find(row);
    if (it == m_changes.end())
        return;
    if (row >= m_original.size())
        m_original.resize(row + 1); // rows between stay empty: inserted and not yet written
    // A deleted row leaves an empty slot instead of being removed, which keeps the numbers of
    // later rows valid.
    m_original[row] = it->Status == usDeleted ? QVector<QVariant>() : it->Values;
    m_changes.erase(it);
    m_changeOrder.removeOne(row);
}

void TMemDataSet::ForgetChanges()
{
    m_changes.clear();
    m_changeOrder.clear();
}

void TMemDataSet::InternalClose()
{
    ForgetChanges();
    m_original.clear();
    m_rowCount = 0;
}

void TMemDataSet::InternalPost()
{
    int row = -1;
    if (State() == dsInsert) {
        row = m_rowCount; // the post appends the row after every row held
    } else {
        row = GetBookmark().Row;
        if (row < 0)
            return;
    }
    // An existing entry keeps its status and only gets new values: a row inserted and then edited
    // is still one insert.
    auto it = m_changes.find(row);
    if (it == m_changes.end()) {
        it = m_changes.insert(row, {State() == dsInsert ? usInserted : usModified, {}});
        m_changeOrder.append(row);
    }
    it->Values = EditValues();
    if (State() == dsInsert)
        ++m_rowCount;
}

void TMemDataSet::InternalDelete()
{
    const int row = GetBookmark().Row;
    if (row < 0)
        return;
    const auto it = m_changes.find(row);
    // m_rowCount is not lowered, so the number is not reused. With three rows loaded, an insert
    // gets 3; after deleting it, the next insert gets 4.
    if (it != m_changes.end() && it->Status == usInserted) {
        // It never existed where the rows came from.
        m_changes.erase(it);
        m_changeOrder.removeOne(row);
        return;
    }
    if (it == m_changes.end()) {
        m_changes.insert(row, {usDeleted, {}});
        m_changeOrder.append(row);
    } else {
        // An edited row that is then deleted becomes a plain delete, with its old values still in
        // m_original.
        it->Status = usDeleted;
        it->Values.clear();
    }
}

// ---- provider and client dataset

TDataSetProvider::TDataSetProvider(QObject *parent) : QObject(parent) {}

int TDataSetProvider::ApplyUpdates(TClientDataSet &client, QStringList *errors)
{
    // An edit in progress is not in the log yet. If Post raises, nothing has been written.
    if (client.State() == dsEdit || client.State() == dsInsert)
        client.Post();
    int failed = 0;
    // Changes returns a separate list, so ChangeApplied can erase log entries while this loop
    // runs.
    for (const TMemChange &change : client.Changes()) {
        try {
            ApplyChange(change);
            // Reached only after a successful write; a failed change stays logged and is tried
            // again by the next call.
            client.ChangeApplied(change.Row);
        } catch (const std::exception &e) {
            ++failed;
            if (errors)
                errors->append(QString::fromUtf8(e.what()));
        }
    }
    return failed;
}

void TDataSetProvider::ApplyChange(const TMemChange &)
{
    throw EDatabaseError(QStringLiteral("The provider does not write changes back"));
}

TClientDataSet::TClientDataSet(QObject *parent) : TMemDataSet(parent) {}

int TClientDataSet::ApplyUpdates(QStringList *errors)
{
    if (!m_provider)
        throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
    return m_provider->ApplyUpdates(*this, errors);
}

void TClientDataSet::InternalOpen()
{
    // Each open takes a fresh copy of the provider's source, which must already be open. Without a
    // provider, the staged rows or definitions are used.
    if (m_provider) {
        TDataSet *source = m_provider->DataSet();
        if (!source || !source->Active())
            throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
        TakeFromDataSet(*source);
    }
    TMemDataSet::InternalOpen();
}
