/*
 * Holds the rows of a result and runs the cursor, filter and edit logic over them. TDataSetRows
 * stores rows in blocks and reads fetched ones on demand through a small cache. m_order lists row
 * indexes in result order, m_view those that pass an active filter, and m_current is a position in
 * the list in force. Edits live in m_editBuffer and reach the rows only after InternalPost has
 * succeeded. Moves and reloads start with CheckBrowseMode, which posts or cancels a pending edit,
 * and data sources are told through DataEvent once position and calculated fields are set.
 */
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/engine/Engine.h"

#include <numeric>

namespace {

// Two nulls count as equal, while a null differs from any value, zero and the empty text included.
// FieldChanged, Locate and FindRowByKey depend on this.
bool SameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// ---- rows ---------------------------------------------------------------------------------

TDataSetRows::TDataSetRows() = default;
TDataSetRows::~TDataSetRows() = default;

void TDataSetRows::Clear()
{
    m_blocks.clear();
    m_fetched.reset();
    m_where.clear();
    m_cache.reset();
    m_cacheSize = m_cacheUsed = 0;
    m_newest = m_oldest = -1;
    m_count = 0;
}

// The block count is rounded up, so one row more than a multiple of BlockRows takes one further
// block. Blocks start as null pointers and Slot allocates each when it is first written.
void TDataSetRows::Assign(QVector<QVector<QVariant>> &&rows)
{
    Clear();
    m_count = int(rows.size());
    m_blocks.resize(size_t((m_count + BlockRows - 1) / BlockRows));
    for (int i = 0; i < m_count; ++i)
        Slot(i) = std::move(rows[i]);
}

// Rows stay in the fetched result and are turned into values only when read. The blocks are sized
// here but stay unallocated until Set replaces a row. m_where tells for each row whether it is
// unread (NotRead), replaced (Held) or at which cache entry it sits. A null or empty result leaves
// m_fetched null, so rows appended later take the plain path.
void TDataSetRows::Assign(std::shared_ptr<const TEngineFetchedRows> fetched)
{
    Clear();
    m_count = fetched ? fetched->Count() : 0;
    if (m_count == 0)
        return;
    m_fetched = std::move(fetched);
    m_blocks.resize(size_t((m_count + BlockRows - 1) / BlockRows));
    m_where.assign(size_t(m_count), NotRead);
    m_cacheSize = qMin(m_count, CachedRows);
    m_cache = std::make_unique<TCached[]>(size_t(m_cacheSize));
}

QVector<QVariant> &TDataSetRows::Slot(int row)
{
    std::unique_ptr<QVector<QVariant>[]> &block = m_blocks[size_t(row / BlockRows)];
    if (!block)
        block = std::make_unique<QVector<QVariant>[]>(BlockRows);
    return block[row % BlockRows];
}

// The reference may point into a cache entry that a later read of another row overwrites, so a
// caller that keeps the values must copy them, as Edit does. The row read last is answered without
// touching the list of entries.
const QVector<QVariant> &TDataSetRows::At(int row) const
{
    if (m_fetched) {
        const int where = m_where[size_t(row)];
        if (where != Held)
            return where == m_newest ? m_cache[where].Values : Read(row);
    }
    return m_blocks[size_t(row / BlockRows)][row % BlockRows];
}

// Reads one cell without filling the cache or changing its order. A scan over all rows, as in
// Locate, therefore builds no whole rows and pushes none out of the cache.
QVariant TDataSetRows::Value(int row, int column) const
{
    if (m_fetched) {
        const int where = m_where[size_t(row)];
        if (where == NotRead)
            return m_fetched->Value(row, column);
        if (where != Held)
            return m_cache[where].Values.value(column);
    }
    return m_blocks[size_t(row / BlockRows)][row % BlockRows].value(column);
}

// Takes an entry out of the doubly linked list that runs from m_newest to m_oldest. Where the
// entry has no neighbour on one side, that end of the list is moved instead.
void TDataSetRows::Unlink(int entry) const
{
    TCached &e = m_cache[entry];
    (e.Newer >= 0 ? m_cache[e.Newer].Older : m_newest) = e.Older;
    (e.Older >= 0 ? m_cache[e.Older].Newer : m_oldest) = e.Newer;
    e.Newer = e.Older = -1;
}

// The entry must not be in the list at this point: a linked one has to go through Unlink first, or
// its old neighbours would still point to it.
void TDataSetRows::MakeNewest(int entry) const
{
    TCached &e = m_cache[entry];
    e.Older = m_newest;
    e.Newer = -1;
    (m_newest >= 0 ? m_cache[m_newest].Newer : m_oldest) = entry;
    m_newest = entry;
}

// A fetched row not read last: from the cache, or made into values in place of the row read longest ago.
const QVector<QVariant> &TDataSetRows::Read(int row) const
{
    int entry = m_where[size_t(row)];
    if (entry != NotRead) {
        Unlink(entry);
        MakeNewest(entry);
        return m_cache[entry].Values;
    }
    if (m_cacheUsed < m_cacheSize) {
        entry = m_cacheUsed++;
    } else {
        // The cache is full, so the entry read longest ago is reused and its former row becomes
        // unread again. Row is -1 when Set has already released the entry, and then there is no
        // row to mark.
        entry = m_oldest;
        Unlink(entry);
        if (m_cache[entry].Row >= 0)
            m_where[size_t(m_cache[entry].Row)] = NotRead;
    }
    TCached &e = m_cache[entry];
    e.Values = m_fetched->Row(row);
    e.Row = row;
    m_where[size_t(row)] = quint16(entry);
    MakeNewest(entry);
    return e.Values;
}

// Replaces a row for good: from here on a fetched row is Held in the blocks and m_fetched is no
// longer asked for it.
void TDataSetRows::Set(int row, QVector<QVariant> &&values)
{
    if (m_fetched) {
        if (const int entry = m_where[size_t(row)]; entry != NotRead && entry != Held) {
            // The entry is taken first by the next row read.
            Unlink(entry);
            TCached &e = m_cache[entry];
            // Without the -1, reusing this entry would mark the row NotRead again, and reads would
            // return the fetched values instead of the replaced ones.
            e.Row = -1;
            e.Older = -1;
            e.Newer = m_oldest;
            (m_oldest >= 0 ? m_cache[m_oldest].Older : m_newest) = entry;
            m_oldest = entry;
        }
        m_where[size_t(row)] = Held;
    }
    Slot(row) = std::move(values);
}

int TDataSetRows::Append(QVector<QVariant> &&values)
{
    const int row = m_count++;
    if (size_t(row / BlockRows) >= m_blocks.size())
        m_blocks.emplace_back();
    // The fetched result knows nothing of an appended row, so it is Held from the start. m_where
    // must grow with m_count because At and Value index it by row.
    if (m_fetched)
        m_where.push_back(Held);
    Slot(row) = std::move(values);
    return row;
}

TDataSet::TDataSet(QObject *parent) : QObject(parent), m_fields(this) {}

TDataSet::~TDataSet()
{
    // Subclasses release what they hold in their own destructors; here only the bindings go.
    const QList<TDataSource *> sources = m_dataSources;
    // The member list is emptied before the loop over the copy, so a source that detaches itself
    // while being told cannot disturb the iteration.
    m_dataSources.clear();
    for (TDataSource *s : sources)
        s->DataSetDestroyed();
}

// ---- events -------------------------------------------------------------------------------

#define HALDEN_EVENT(Hook, Member)                                                                           \
    void TDataSet::Hook()                                                                                    \
    {                                                                                                        \
        if (Member)                                                                                          \
            Member(*this);                                                                                   \
    }
// Each hook calls its handler if one is assigned and otherwise does nothing. An exception from a
// handler passes through to the calling method, so one thrown in BeforePost or BeforeDelete ends
// the operation before InternalPost or InternalDelete runs.
HALDEN_EVENT(DoBeforeOpen, BeforeOpen)
HALDEN_EVENT(DoAfterOpen, AfterOpen)
HALDEN_EVENT(DoBeforeClose, BeforeClose)
HALDEN_EVENT(DoAfterClose, AfterClose)
HALDEN_EVENT(DoBeforeInsert, BeforeInsert)
HALDEN_EVENT(DoOnNewRecord, OnNewRecord)
HALDEN_EVENT(DoAfterInsert, AfterInsert)
HALDEN_EVENT(DoBeforeEdit, BeforeEdit)
HALDEN_EVENT(DoAfterEdit, AfterEdit)
HALDEN_EVENT(DoBeforePost, BeforePost)
HALDEN_EVENT(DoAfterPost, AfterPost)
HALDEN_EVENT(DoBeforeCancel, BeforeCancel)
HALDEN_EVENT(DoAfterCancel, AfterCancel)
HALDEN_EVENT(DoBeforeDelete, BeforeDelete)
HALDEN_EVENT(DoAfterDelete, AfterDelete)
HALDEN_EVENT(DoBeforeScroll, BeforeScroll)
HALDEN_EVENT(DoAfterScroll, AfterScroll)
HALDEN_EVENT(DoOnCalcFields, OnCalcFields)
HALDEN_EVENT(DoBeforeRefresh, BeforeRefresh)
HALDEN_EVENT(DoAfterRefresh, AfterRefresh)
#undef HALDEN_EVENT

void TDataSet::DoOnEditError(const Exception &error, TDataAction &action)
{
    if (OnEditError)
        OnEditError(*this, error, action);
}

void TDataSet::DoOnPostError(const Exception &error, TDataAction &action)
{
    if (OnPostError)
        OnPostError(*this, error, action);
}

void TDataSet::DoOnDeleteError(const Exception &error, TDataAction &action)
{
    if (OnDeleteError)
        OnDeleteError(*this, error, action);
}

// ---- helpers ------------------------------------------------------------------------------

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(
            objectName().isEmpty()
                ? QStringLiteral("Cannot perform this operation on a closed dataset")
                : QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::CheckRequiredFields() const
{
    // Only writable data fields are tested, through the edit buffer. PostRecord calls this inside
    // RunGuarded, so a missing value reaches OnPostError and the check runs again on a retry.
    for (TField *f : m_fields) {
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() && f->IsNull())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    }
}

// A real change of state also clears m_modified, so an edit starts out unmodified. CalculateFields
// assigns m_state directly to avoid both this reset and the event.
void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    DataEvent(deUpdateState);
}

// Translates the position m_current into a row index of m_records, or -1 when there is no current
// record. The two differ as soon as rows are filtered out, inserted or deleted.
int TDataSet::CurrentRow() const
{
    const QVector<int> &v = View();
    return m_current >= 0 && m_current < v.size() ? v[m_current] : -1;
}

const QVector<QVariant> *TDataSet::CurrentRecord() const
{
    const int row = CurrentRow();
    return row >= 0 ? &m_records.At(row) : nullptr;
}

const QVector<QVariant> *TDataSet::OldValues() const
{
    // While OnCalcFields runs, m_state is dsCalcFields, so the state saved by CalculateFields
    // decides. An insert has no old values, which makes FieldChanged report every assigned field
    // of a new record as changed.
    return m_state == dsEdit || (m_state == dsCalcFields && m_calcSavedState == dsEdit) ? &m_oldValues
                                                                                        : nullptr;
}

bool TDataSet::FieldChanged(int index) const
{
    if (!FieldAssigned(index))
        return false;
    const QVector<QVariant> *old = OldValues();
    return !old || !SameValue(m_editBuffer[index], (*old)[index]);
}

bool TDataSet::AcceptRow(const QVector<QVariant> &row) const
{
    return !m_filterActive || m_filterExpr->Evaluate(row);
}

// Must run after each change of the records, the filter expression or m_filtered, and before
// m_current is set, since it decides which list positions refer to. Without an active filter
// m_view stays empty.
void TDataSet::RebuildView()
{
    m_filterActive = m_filtered && m_filterExpr;
    m_view.clear();
    if (!m_filterActive)
        return;
    m_view.reserve(m_order.size());
    for (int row : std::as_const(m_order))
        if (m_filterExpr->Evaluate(m_records.At(row)))
            m_view.append(row);
}

void TDataSet::CalculateFields()
{
    const int calcCount = m_fields.Count() - m_dataFieldCount;
    if (calcCount <= 0)
        return;
    // The buffer starts with nulls each time, so a field the handler does not set keeps no value
    // from the previous record. With no current record and no edit the nulls stay and the handler
    // is not called.
    m_calcBuffer = QVector<QVariant>(calcCount);
    const bool editing = m_state == dsEdit || m_state == dsInsert;
    if (!editing && CurrentRow() < 0)
        return;
    m_calcSavedState = m_state;
    // This state is what lets SetFieldValue write calculated fields. It must be restored on an
    // exception too, or the dataset would stay stuck in dsCalcFields.
    m_state = dsCalcFields;
    try {
        DoOnCalcFields();
    } catch (...) {
        m_state = m_calcSavedState;
        throw;
    }
    m_state = m_calcSavedState;
}

// Calculated fields are brought up to date before the sources are told, because a source may read
// them while it handles the event.
void TDataSet::Resync(TDataEvent event)
{
    CalculateFields();
    DataEvent(event);
}

void TDataSet::DataEvent(TDataEvent event, TField *field, int info)
{
    // Editors must still write back before a post while controls are disabled.
    if (m_disableCount == 0 || event == deUpdateRecord) {
        // The loop runs over a copy and checks membership again, because a source's handler may
        // attach or detach sources, including ones not yet reached.
        const QList<TDataSource *> sources = m_dataSources;
        for (TDataSource *s : sources)
            if (m_dataSources.contains(s))
                s->DataEvent(event, field, info);
    } else if ((event == deUpdateState && m_state == dsInactive) || event == deLayoutChange) {
        // Events are dropped while controls are disabled, but a close or a layout change is
        // remembered so that EnableControls announces new columns and not just new data.
        m_enableEvent = deLayoutChange;
    }
}

void TDataSet::AttachDataSource(TDataSource *source)
{
    if (!m_dataSources.contains(source))
        m_dataSources.append(source);
}

void TDataSet::DetachDataSource(TDataSource *source)
{
    m_dataSources.removeAll(source);
}

void TDataSet::DisableControls()
{
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = deDataSetChange;
    }
    ++m_disableCount;
}

// Only the call that brings the count back to zero sends anything. If the dataset was closed and
// reopened meanwhile, both states are dsBrowse: no deUpdateState goes out, but the remembered
// deLayoutChange does. A dataset closed at either end gets no data event.
void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        DataEvent(deUpdateState);
    if (m_disableState != dsInactive && m_state != dsInactive)
        DataEvent(m_enableEvent);
}

// Runs the operation until it succeeds or the error event ends it. With daFail, the default when
// no handler is assigned, the original exception goes on; daAbort replaces it by Abort; any other
// action repeats the operation. An EAbort passes at once without asking the handler.
void TDataSet::RunGuarded(const std::function<void()> &operation,
                          void (TDataSet::*errorEvent)(const Exception &, TDataAction &))
{
    for (;;) {
        try {
            operation();
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            TDataAction action = daFail;
            (this->*errorEvent)(e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

// ---- fields -------------------------------------------------------------------------------

TField *TDataSet::AddDataField(std::unique_ptr<TField> field)
{
    // Two columns of one name (a join) become Name, Name_1, ...
    const QString base = field->FieldName();
    QString name = base;
    // The suffix is always put on the original name: with ID and ID_1 taken, a third ID becomes
    // ID_2 and not ID_1_1. Calculated fields are searched too, so a column that shares a name with
    // one is renamed.
    for (int i = 1; m_fields.FindField(name); ++i)
        name = QStringLiteral("%1_%2").arg(base).arg(i);
    field->m_fieldName = name;
    field->m_kind = fkData;
    field->m_dataSet = this;
    ++m_dataFieldCount;
    return m_fields.Add(std::move(field));
}

void TDataSet::ClearDataFields()
{
    m_fields.RemoveKind(fkData);
    m_dataFieldCount = 0;
    // The expression holds column indexes resolved by ParseFilter, which mean nothing once the
    // columns are gone. m_layoutChanged makes Refresh parse the filter text again.
    m_filterExpr.reset();
    m_layoutChanged = true;
}

const QVector<QVariant> &TDataSet::RowValues(int index) const
{
    static const QVector<QVariant> none;
    const QVector<int> &v = View();
    return index >= 0 && index < v.size() ? m_records.At(v[index]) : none;
}

// Names are resolved to column indexes here, once, so the expression is valid only for the present
// columns. Calculated fields are refused because a filter is evaluated on the stored row, which
// does not contain them. Blank text gives null, meaning no filter.
std::unique_ptr<TFilterExpression> TDataSet::ParseFilter(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return nullptr;
    return TFilterExpression::Parse(text, [this](const QString &name, int &index, TFieldType &type) {
        TField *f = FindField(name);
        if (!f || f->FieldKind() != fkData)
            return false;
        index = f->Index();
        type = f->DataType();
        return true;
    });
}

// Allowed only while closed. The field then survives every open and close, since CloseData removes
// fields of kind fkData only.
TField *TDataSet::AddCalculatedField(const QString &name, TFieldType type, int size)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot add a calculated field to an open dataset"));
    auto f = std::make_unique<TField>(this, name, type, size);
    f->m_kind = fkCalculated;
    return m_fields.Add(std::move(f));
}

QVariant TDataSet::FieldValue(const TField &field) const
{
    if (field.m_kind == fkCalculated) {
        // Calculated fields are numbered after the data fields: with five data fields, the field
        // of index 6 is entry 1 of m_calcBuffer.
        const int i = field.m_index - m_dataFieldCount;
        return i >= 0 && i < m_calcBuffer.size() ? m_calcBuffer[i] : QVariant();
    }
    const TDataSetState s = m_state == dsCalcFields ? m_calcSavedState : m_state;
    if (s == dsEdit || s == dsInsert)
        return field.m_index < m_editBuffer.size() ? m_editBuffer[field.m_index] : QVariant();
    const int row = CurrentRow();
    return row >= 0 ? m_records.At(row)[field.m_index] : QVariant();
}

bool TDataSet::FieldIsNull(const TField &field) const
{
    return FieldValue(field).isNull();
}

// The stored record is not touched before PostRecord, so it still holds the old value during an
// edit: after 5 is changed to 7, FieldValue gives 7 and this gives 5.
QVariant TDataSet::FieldOldValue(const TField &field) const
{
    if (field.m_kind == fkCalculated)
        return FieldValue(field);
    const TDataSetState s = m_state == dsCalcFields ? m_calcSavedState : m_state;
    if (s == dsInsert)
        return QVariant();
    const int row = CurrentRow();
    return row >= 0 ? m_records.At(row)[field.m_index] : QVariant();
}

// Writing a calculated field is possible only from within OnCalcFields and raises no further
// events, so it cannot start another calculation. Data fields need edit or insert mode.
void TDataSet::SetFieldValue(TField &field, const QVariant &value)
{
    if (field.m_kind == fkCalculated) {
        if (m_state != dsCalcFields)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayLabel()));
        const int i = field.m_index - m_dataFieldCount;
        m_calcBuffer[i] = ConvertToFieldType(value, field.DataType());
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(
            objectName().isEmpty()
                ? QStringLiteral("Dataset not in edit or insert mode")
                : QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    if (field.ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayLabel()));
    const int i = field.m_index;
    QVariant converted = ConvertToFieldType(value, field.DataType());
    // Conversion is done first, so a value that cannot be converted leaves the record unchanged.
    // The new value is in place before OnValidate runs, because the handler reads it through the
    // field.
    QVariant previous = std::exchange(m_editBuffer[i], std::move(converted));
    const quint8 wasAssigned = m_assigned[i];
    const bool wasModified = m_modified;
    m_assigned[i] = 1;
    m_modified = true;
    try {
        if (field.OnValidate)
            field.OnValidate(field);
        // The calculated fields follow the new value before OnChange reads them.
        CalculateFields();
        if (field.OnChange)
            field.OnChange(field);
    } catch (...) {
        // The refused value must not stay in the record.
        if ((m_state == dsEdit || m_state == dsInsert) && i < m_editBuffer.size()) {
            m_editBuffer[i] = std::move(previous);
            m_assigned[i] = wasAssigned;
            m_modified = wasModified;
            try {
                CalculateFields();
            } catch (...) {
                // The first error is the one to report.
            }
        }
        throw;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        return; // a handler ended the edit
    DataEvent(deFieldChange, &field);
}

QList<TField *> TDataSet::KeyFields() const
{
    QList<TField *> keys;
    for (TField *f : m_fields)
        if (f->FieldKind() == fkData && f->IsPrimaryKey())
            keys.append(f);
    if (keys.isEmpty())
        if (TField *id = FindField(QStringLiteral("ID")); id && id->FieldKind() == fkData)
            keys.append(id);
    return keys;
}

// Leaves m_view and m_current as they were; the caller must rebuild the view and set the position
// afterwards. The new generation makes earlier bookmarks invalid, as their row indexes now mean
// other rows.
void TDataSet::SetRecords(QVector<QVector<QVariant>> &&records)
{
    m_records.Assign(std::move(records));
    m_order.resize(m_records.Count());
    std::iota(m_order.begin(), m_order.end(), 0);
    ++m_generation;
}

void TDataSet::SetFetchedRecords(std::shared_ptr<const TEngineFetchedRows> fetched)
{
    m_records.Assign(std::move(fetched));
    m_order.resize(m_records.Count());
    std::iota(m_order.begin(), m_order.end(), 0);
    ++m_generation;
}

void TDataSet::ReplaceRecords(QVector<QVector<QVariant>> &&records)
{
    // A pending edit has to end before the swap, or it would be written back to whichever row then
    // has its index.
    CheckBrowseMode();
    SetRecords(std::move(records));
    RebuildView();
    m_current = View().isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = View().isEmpty();
    Resync();
}

// ---- open and close -----------------------------------------------------------------------

void TDataSet::CloseData()
{
    m_records.Clear();
    m_order.clear();
    m_view.clear();
    m_filterActive = false;
    m_filterExpr.reset();
    m_editBuffer.clear();
    m_oldValues.clear();
    m_assigned.clear();
    m_calcBuffer.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_fields.RemoveKind(fkData);
    m_dataFieldCount = 0;
    ++m_generation;
}

// The state stays dsInactive until the records are loaded and the filter parsed, so a failure,
// including a filter that does not fit the columns, leaves the dataset closed. InternalClose also
// runs when InternalOpen threw, so it must cope with a half-finished open.
void TDataSet::Open()
{
    if (Active())
        return;
    DoBeforeOpen();
    CloseData();
    try {
        InternalOpen();
        m_filterExpr = ParseFilter(m_filterText);
    } catch (...) {
        InternalClose();
        CloseData();
        throw;
    }
    RebuildView();
    m_current = View().isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = View().isEmpty();
    SetState(dsBrowse);
    CalculateFields();
    DoAfterOpen();
    if (!IsEmpty())
        DoAfterScroll();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    DoBeforeClose();
    if (m_state == dsEdit || m_state == dsInsert)
        InternalCancel(); // pending changes are dropped, as the original does
    // Sources hear of the closing while fields and records still exist; the data is released only
    // afterwards.
    SetState(dsInactive);
    InternalClose();
    CloseData();
    DoAfterClose();
}

void TDataSet::SetActive(bool on)
{
    if (on)
        Open();
    else
        Close();
}

void TDataSet::ExecSQL()
{
    throw EDatabaseError(QStringLiteral("This dataset cannot execute statements"));
}

void TDataSet::Prepare()
{
    m_prepared = true;
}

void TDataSet::Unprepare()
{
    m_prepared = false;
}

// ---- navigation ---------------------------------------------------------------------------

bool TDataSet::IsEmpty() const
{
    // A new record counts as content, so a dataset whose only record is being inserted is not
    // empty.
    return m_state != dsInsert && View().isEmpty();
}

int TDataSet::RecNo() const
{
    if (m_state == dsInsert || m_current < 0)
        return 0;
    return m_current + 1;
}

int TDataSet::RecordCount() const
{
    return Active() ? int(View().size()) : 0;
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    m_current = View().isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = View().isEmpty();
    Resync();
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    m_current = int(View().size()) - 1;
    m_eof = true;
    m_bof = View().isEmpty();
    Resync();
    DoAfterScroll();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Returns the distance really moved. With 10 rows and position 7, a move by 5 is cut to position
// 9, sets m_eof and returns 2. Next on the last row moves 0 but sets m_eof, which is what ends a
// loop over the rows; a further Next then sends no scroll event.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    DoBeforeScroll();
    int moved = 0;
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = m_eof = false;
        const int count = int(View().size());
        if (count == 0) {
            m_current = -1;
            m_bof = m_eof = true;
        } else {
            // Added in 64 bits, so a very large distance cannot overflow before it is cut to the
            // range.
            qint64 target = qint64(m_current) + distance;
            if (target >= count) {
                target = count - 1;
                m_eof = true;
            }
            if (target < 0) {
                target = 0;
                m_bof = true;
            }
            moved = int(target) - m_current;
            m_current = int(target);
        }
        CalculateFields();
        DataEvent(deDataSetScroll, nullptr, moved);
        DoAfterScroll();
    }
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    // Runs before the range test, so a pending edit is ended even when the number is out of range
    // or already current and no move follows.
    CheckBrowseMode();
    if (recNo < 1 || recNo > View().size() || recNo == m_current + 1)
        return;
    DoBeforeScroll();
    m_current = recNo - 1;
    m_bof = m_eof = false;
    Resync();
    DoAfterScroll();
}

// A bookmark holds the row index and not the position, so it survives inserts, deletions of other
// rows and a filter change that keeps its row visible. It ends when the records are reloaded or
// closed.
TBookmark TDataSet::GetBookmark() const
{
    const int row = CurrentRow();
    if (row < 0 || m_state == dsInsert)
        return {};
    return {m_generation, row};
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    return Active() && !bookmark.IsNull() && bookmark.Generation == m_generation &&
           View().contains(bookmark.Row);
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckBrowseMode();
    const int pos = bookmark.Generation == m_generation ? int(View().indexOf(bookmark.Row)) : -1;
    if (bookmark.IsNull() || pos < 0)
        throw EDatabaseError(QStringLiteral("Record not found"));
    DoBeforeScroll();
    m_current = pos;
    m_bof = m_eof = false;
    Resync();
    DoAfterScroll();
}

// Searches from the first row of the view and stops at the first match. Several fields are
// separated by semicolons and need a list of as many values, for example "ID;Lang" with 5 and
// "de". When nothing matches the position stays, though BeforeScroll has already fired.
bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    QList<TField *> fields;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TField *f = FieldByName(name.trimmed());
        if (f->FieldKind() != fkData)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be searched").arg(f->FieldName()));
        fields.append(f);
    }
    if (fields.isEmpty())
        throw EDatabaseError(QStringLiteral("No field to search"));
    QVariantList values;
    if (fields.size() == 1)
        values = keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1
                     ? keyValues.toList()
                     : QVariantList{keyValues};
    else
        values = keyValues.toList();
    if (values.size() != fields.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per field"));

    // Keys in the fields' own types; one that cannot be converted matches nothing.
    QVector<QVariant> keys(fields.size());
    QVector<bool> textKey(fields.size());
    bool possible = true;
    for (int i = 0; i < fields.size(); ++i) {
        const TFieldType t = fields[i]->DataType();
        textKey[i] = t == ftString || t == ftFixedChar || t == ftMemo;
        try {
            keys[i] = ConvertToFieldType(values[i], t);
        } catch (const EConvertError &) {
            possible = false;
        }
    }
    DoBeforeScroll();
    if (!possible)
        return false;
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QVector<int> &v = View();
    for (int pos = 0; pos < v.size(); ++pos) {
        bool match = true;
        for (int i = 0; i < fields.size() && match; ++i) {
            const QVariant cell = m_records.Value(v[pos], fields[i]->Index());
            // A null key finds only null cells. Partial and case-insensitive matching apply to
            // text fields alone, and ftBCD values are compared as numbers, so "1.50" finds "1.5".
            if (keys[i].isNull() || cell.isNull())
                match = keys[i].isNull() && cell.isNull();
            else if (textKey[i]) {
                const QString s = cell.toString(), k = keys[i].toString();
                match = (options & loPartialKey) ? s.startsWith(k, cs) : s.compare(k, cs) == 0;
            } else if (fields[i]->DataType() == ftBCD)
                match = cell.toString().toDouble() == keys[i].toString().toDouble();
            else
                match = SameValue(ConvertToFieldType(cell, fields[i]->DataType()), keys[i]);
        }
        if (match) {
            m_current = pos;
            m_bof = m_eof = false;
            Resync();
            DoAfterScroll();
            return true;
        }
    }
    return false;
}

// Returns a position in the view, or -1. An empty key list would match the first row, so Refresh
// does not call this without keys.
int TDataSet::FindRowByKey(const QList<int> &keyIndexes, const QVariantList &keys) const
{
    const QVector<int> &v = View();
    for (int pos = 0; pos < v.size(); ++pos) {
        bool match = true;
        for (int i = 0; i < keyIndexes.size() && match; ++i)
            match = SameValue(m_records.Value(v[pos], keyIndexes[i]), keys[i]);
        if (match)
            return pos;
    }
    return -1;
}

void TDataSet::InternalRefresh() {}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeRefresh();
    QStringList keyNames;
    QVariantList keys;
    // The key values are copied before InternalRefresh, which may replace the records and columns
    // they come from.
    if (const QVector<QVariant> *row = CurrentRecord()) {
        for (TField *f : KeyFields()) {
            keyNames.append(f->FieldName());
            keys.append((*row)[f->Index()]);
        }
    }
    const int oldPos = m_current;
    const qint64 oldGeneration = m_generation;
    m_layoutChanged = false;
    InternalRefresh();
    if (m_layoutChanged) {
        // New columns: a filter that no longer fits is dropped rather than failing the refresh.
        try {
            m_filterExpr = ParseFilter(m_filterText);
        } catch (const EDatabaseError &) {
            m_filterExpr.reset();
        }
    }
    // An unchanged generation means that InternalRefresh loaded no new records, so view and
    // position still hold and only the sources are told.
    if (m_generation != oldGeneration) {
        RebuildView();
        const int count = int(View().size());
        // By name: a refresh may have brought other columns.
        QList<int> keyIndexes;
        for (const QString &name : std::as_const(keyNames)) {
            const TField *f = FindField(name);
            if (!f || f->FieldKind() != fkData) {
                keyIndexes.clear();
                break;
            }
            keyIndexes.append(f->Index());
        }
        int pos = keyIndexes.isEmpty() ? -1 : FindRowByKey(keyIndexes, keys);
        // The old record is gone or has no usable key, so the position is kept as far as possible:
        // position 9 becomes 5 when only 6 rows remain.
        if (pos < 0)
            pos = count == 0 ? -1 : qBound(0, oldPos, count - 1);
        m_current = pos;
        m_bof = m_eof = count == 0;
    }
    Resync(m_layoutChanged ? deLayoutChange : deDataSetChange);
    m_layoutChanged = false;
    DoAfterRefresh();
}

// Ends a pending edit before the caller moves or reloads. Editors write back first, since only
// that may set m_modified; a changed record is then posted and an unchanged one cancelled. An
// error while posting passes to the caller and stops its move.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (m_state == dsEdit || m_state == dsInsert) {
        DataEvent(deUpdateRecord);
        if (m_modified)
            PostRecord(); // the editors have just written back
        else
            Cancel();
    }
}

// ---- filter -------------------------------------------------------------------------------

void TDataSet::SetFilter(const QString &filter)
{
    if (!Active()) {
        m_filterText = filter;
        return;
    }
    CheckBrowseMode();
    // Parsed before anything is assigned, so a filter with an error throws and leaves the former
    // text and expression in force. On a closed dataset the text is only kept, and Open parses it.
    std::unique_ptr<TFilterExpression> expr = ParseFilter(filter);
    m_filterText = filter;
    m_filterExpr = std::move(expr);
    if (m_filtered) {
        RebuildView();
        m_current = View().isEmpty() ? -1 : 0;
        First();
    }
}

void TDataSet::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (!Active()) {
        m_filtered = on;
        return;
    }
    CheckBrowseMode();
    // Stay on the same row when it remains visible.
    const int row = CurrentRow();
    m_filtered = on;
    RebuildView();
    const int pos = row >= 0 ? int(View().indexOf(row)) : -1;
    if (pos >= 0) {
        m_current = pos;
        m_bof = m_eof = false;
        Resync();
    } else {
        m_current = View().isEmpty() ? -1 : 0;
        First();
    }
}

// ---- editing ------------------------------------------------------------------------------

void TDataSet::Edit()
{
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    CheckActive();
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    // The lock or check a subclass makes here comes before any buffer is filled, so a refusal
    // leaves the dataset in browse state.
    RunGuarded([this] { InternalEdit(); }, &TDataSet::DoOnEditError);
    m_oldValues = *CurrentRecord();
    m_editBuffer = m_oldValues;
    m_assigned = QVector<quint8>(m_dataFieldCount, 0);
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
    // An append goes to the last row first: a cancel stays there.
    if (append)
        m_current = int(View().size()) - 1;
    // A position in the view where the new record will stand: before the current one for an
    // insert, after the last for an append, 0 when there are no rows.
    m_insertPos = append ? int(View().size()) : qMax(m_current, 0);
    m_editBuffer = QVector<QVariant>(m_dataFieldCount);
    m_assigned = QVector<quint8>(m_dataFieldCount, 0);
    SetState(dsInsert);
    const bool bof = m_bof, eof = m_eof;
    // The new record of an append stands after the last one.
    if (append) {
        m_bof = false;
        m_eof = true;
    }
    try {
        CalculateFields();
        DoOnNewRecord();
    } catch (...) {
        // An error in OnNewRecord takes back the insert, unless the handler has already ended it.
        if (m_state == dsInsert) {
            m_bof = bof;
            m_eof = eof;
            EndEditState();
        }
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new record
    // that the user left untouched instead of posting it.
    m_modified = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    if (m_state == dsInsert)
        m_insertedValues = m_editBuffer;
    DoAfterScroll();
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

// Callers set m_current, m_bof and m_eof first, because Resync calculates fields for the current
// record and tells the sources at once.
void TDataSet::EndEditState()
{
    m_editBuffer.clear();
    m_insertedValues.clear();
    m_oldValues.clear();
    m_assigned.clear();
    m_insertPos = -1;
    SetState(dsBrowse);
    Resync();
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(
            objectName().isEmpty()
                ? QStringLiteral("Dataset not in edit or insert mode")
                : QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    DataEvent(deUpdateRecord);
    PostRecord();
}

void TDataSet::UpdateRecord()
{
    if (m_state == dsEdit || m_state == dsInsert)
        DataEvent(deUpdateRecord);
}

// Expects the editors to have written back already, as Post and CheckBrowseMode arrange. If
// InternalPost fails, the exception leaves the edit open with its buffer intact, so the user can
// correct it and post again.
void TDataSet::PostRecord()
{
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    if (m_state != dsEdit && m_state != dsInsert)
        return; // a handler cancelled: nothing is written
    RunGuarded(
        [this] {
            CheckRequiredFields();
            InternalPost();
        },
        &TDataSet::DoOnPostError);

    // The row as written becomes part of the result.
    if (m_state == dsInsert) {
        const int row = m_records.Append(std::move(m_editBuffer));
        // With a filter the view position has to be translated into a place in m_order. For
        // m_order 0 1 2 3 and view 1 3, an insert at position 1 stands before row 3, so new row 4
        // gives m_order 0 1 2 4 3 and view 1 4 3. An append goes to the end of both.
        int orderPos = int(m_order.size());
        if (!m_filterActive)
            orderPos = qBound(0, m_insertPos, int(m_order.size()));
        else if (m_insertPos >= 0 && m_insertPos < m_view.size())
            orderPos = int(m_order.indexOf(m_view[m_insertPos]));
        m_order.insert(orderPos, row);
        if (!m_filterActive) {
            m_current = orderPos;
        } else if (AcceptRow(m_records.At(row))) {
            const int pos = qBound(0, m_insertPos, int(m_view.size()));
            m_view.insert(pos, row);
            m_current = pos;
        } else {
            // The new row is kept but does not pass the filter, so the cursor stays near its old
            // place, or becomes -1 when the view is empty.
            m_current = qMin(qMax(m_current, 0), int(m_view.size()) - 1);
        }
    } else {
        const int row = CurrentRow();
        m_records.Set(row, std::move(m_editBuffer));
        if (m_filterActive && !AcceptRow(m_records.At(row))) {
            // The changed row no longer passes the filter and leaves the view only; m_order keeps
            // it, so it shows again once the filter is off.
            m_view.remove(m_current);
            m_current = qMin(m_current, int(m_view.size()) - 1);
        }
    }
    m_bof = m_eof = View().isEmpty();
    EndEditState();
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    // A BeforeCancel handler may itself have ended the edit, and its buffers must not be released
    // twice.
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    InternalCancel();
    // The current record is read again: neither end is reached unless there is no record.
    m_bof = m_eof = View().isEmpty();
    EndEditState();
    DoAfterCancel();
}

// A record still being inserted was never stored, so deleting it is a cancel and raises no delete
// events.
void TDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (View().isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    DataEvent(deCheckBrowseMode);
    CheckCanModify();
    DoBeforeDelete();
    DoBeforeScroll();
    RunGuarded([this] { InternalDelete(); }, &TDataSet::DoOnDeleteError);
    // An open edit of the row is dropped only now, after the deletion succeeded; if that fails,
    // the edit goes on.
    if (m_state == dsEdit)
        InternalCancel();
    // Must be read before the lists change, since m_current leads to another row once the entry is
    // removed.
    const int row = CurrentRow();
    m_order.removeOne(row);
    if (m_filterActive)
        m_view.remove(m_current);
    m_records.Set(row, {}); // its index stays taken, so bookmarks of other rows hold
    // The following row moves up into the same position. After deleting the last of 5 rows,
    // position 4 becomes 3; after the only row it becomes -1.
    m_current = qMin(m_current, int(View().size()) - 1);
    m_bof = m_eof = View().isEmpty();
    EndEditState();
    DoAfterDelete();
    DoAfterScroll();
}
