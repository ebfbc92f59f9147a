// The buffered dataset every query class stands on: states, navigation over the rows held in
// memory, bookmarks, filters, editing with the original layer's event order, and notification of
// the data sources bound to it. Subclasses say where rows come from and where posts go.
#pragma once

#include "platform/dataset/Field.h"
#include "platform/dataset/FilterExpression.h"

#include <QList>
#include <QObject>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class TEngineFetchedRows;

// The rows of one opening of a dataset. Rows fetched from the server stay as their bytes; a row read
// is made into values kept among the CachedRows rows read last, so a reference to a row's values
// stays valid while fewer than CachedRows other fetched rows are read. Rows given as values (set,
// appended, assigned) are kept as values, in blocks, so a reference to one stays valid while rows
// are added.
class TDataSetRows
{
  public:
    static constexpr int CachedRows = 1024;

    TDataSetRows();
    ~TDataSetRows();
    void Assign(QVector<QVector<QVariant>> &&rows);
    void Assign(std::shared_ptr<const TEngineFetchedRows> fetched);
    void Clear();
    int Count() const { return m_count; }
    const QVector<QVariant> &At(int row) const;
    // One value of a row; a fetched row not kept as values is not made into them (for searches).
    QVariant Value(int row, int column) const;
    void Set(int row, QVector<QVariant> &&values);
    int Append(QVector<QVariant> &&values);

  private:
    static constexpr int BlockRows = 256;
    // A row's place: a cache entry, or one of these.
    static constexpr quint16 NotRead = 0xFFFF, Held = 0xFFFE;
    static_assert(CachedRows < Held);
    struct TCached
    {
        QVector<QVariant> Values;
        int Row = -1;
        int Newer = -1, Older = -1; // neighbours in the order of use
    };
    QVector<QVariant> &Slot(int row);
    const QVector<QVariant> &Read(int row) const;
    void Unlink(int entry) const;
    void MakeNewest(int entry) const;

    std::vector<std::unique_ptr<QVector<QVariant>[]>> m_blocks; // the rows held as values
    std::shared_ptr<const TEngineFetchedRows> m_fetched;
    // With fetched rows, where each row's values are: Held, NotRead or its cache entry.
    mutable std::vector<quint16> m_where;
    mutable std::unique_ptr<TCached[]> m_cache; // never reallocated: references stay
    int m_cacheSize = 0;
    mutable int m_cacheUsed = 0;
    mutable int m_newest = -1, m_oldest = -1;
    int m_count = 0;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TDataAction { daFail, daAbort, daRetry };

enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// A place in the rows of one opening of a dataset; invalid after the dataset is closed or refreshed.
struct TBookmark
{
    qint64 Generation = -1;
    int Row = -1;
    bool IsNull() const { return Row < 0; }
    bool operator==(const TBookmark &other) const = default;
};

class TDataSet : public QObject
{
    Q_OBJECT
  public:
    using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
    using TDataSetErrorEvent = std::function<void(TDataSet &, const Exception &, TDataAction &)>;

    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, OnNewRecord, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll, OnCalcFields, BeforeRefresh, AfterRefresh;
    // Asked when editing, posting or deleting fails; the answer decides: daFail passes the error
    // on, daAbort ends the operation silently, daRetry tries again.
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool on);
    TDataSetState State() const { return m_state; }
    virtual void ExecSQL();
    virtual void Prepare();
    virtual void Unprepare();
    bool Prepared() const { return m_prepared; }

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const;
    // 1-based among the visible rows; 0 when there is none (and while inserting a new row).
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount() const;

    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark &bookmark) const;
    void GotoBookmark(const TBookmark &bookmark);
    // keyFields separated by ';'; keyValues one value, or a QVariantList with one per field.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);
    // Reads the rows again and returns to the row with the same key.
    void Refresh();
    // Posts pending changes, or cancels when nothing was changed.
    void CheckBrowseMode();

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    QString Filter() const { return m_filterText; }
    // Raises EDatabaseError on a bad expression; the previous filter then stays.
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);

    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    // The editors write what they hold into the record being edited or inserted.
    void UpdateRecord();
    // Whether a record being inserted differs from what its insert, with its defaults, made.
    bool ChangedSinceInsert() const { return m_state == dsInsert && m_editBuffer != m_insertedValues; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    virtual bool CanModify() const { return !m_readOnly; }

    TFields &Fields() { return m_fields; }
    const TFields &Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TField *FieldByName(const QString &name) const { return m_fields.FieldByName(name); }
    TField *FindField(const QString &name) const { return m_fields.FindField(name); }
    QStringList FieldNames() const { return m_fields.FieldNames(); }
    // A field filled by OnCalcFields; defined while closed and kept across openings.
    TField *AddCalculatedField(const QString &name, TFieldType type, int size = 0);
    // The stored values of the data fields of a visible row (0-based), without moving to it;
    // for models that paint many rows. Pending edits of the current row are not included.
    const QVector<QVariant> &RowValues(int index) const;

    // The data sources bound to this dataset (maintained by TDataSource).
    void AttachDataSource(TDataSource *source);
    void DetachDataSource(TDataSource *source);

  protected:
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoOnNewRecord();
    virtual void DoAfterInsert();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoOnCalcFields();
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void DoOnEditError(const Exception &error, TDataAction &action);
    virtual void DoOnPostError(const Exception &error, TDataAction &action);
    virtual void DoOnDeleteError(const Exception &error, TDataAction &action);

    // Where the rows come from: define the data fields (AddDataField) and hand over the rows
    // (SetRecords). Raise to refuse.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Called before the edit state is entered (row locks); raise to refuse.
    virtual void InternalEdit() {}
    // Writes the edit buffer (EditValues) to where the rows live; may update EditValues with what
    // was stored (generated values, new IDs). Raise to refuse; the edit state then stays.
    virtual void InternalPost() {}
    // The edit or insert has ended without a post (cancel, close, delete); release what InternalEdit took.
    virtual void InternalCancel() {}
    // Deletes the current row where the rows live; raise to refuse.
    virtual void InternalDelete() {}
    // Fills the rows again (SetRecords); the default keeps the rows held. Fields are kept when
    // the new result has the same columns.
    virtual void InternalRefresh();
    // The fields whose values identify a row (for Refresh); default: the primary-key fields,
    // else a field named "ID".
    virtual QList<TField *> KeyFields() const;

    TField *AddDataField(std::unique_ptr<TField> field);
    // Drops the data fields so a refresh can define new ones (the columns have changed).
    void ClearDataFields();
    void SetRecords(QVector<QVector<QVariant>> &&records);
    // Rows as fetched, made into values as they are read.
    void SetFetchedRecords(std::shared_ptr<const TEngineFetchedRows> fetched);
    // New rows for an open dataset in browse state: positioned on the first, controls told.
    void ReplaceRecords(QVector<QVector<QVariant>> &&records);
    // The row being edited: its values as the post should store them, and as they were.
    QVector<QVariant> &EditValues() { return m_editBuffer; }
    const QVector<QVariant> *OldValues() const;
    // Set since Edit/Insert began, and (for edits) different from the stored value.
    bool FieldAssigned(int index) const { return index < m_assigned.size() && m_assigned[index]; }
    bool FieldChanged(int index) const;
    const QVector<QVariant> *CurrentRecord() const;
    void DataEvent(TDataEvent event, TField *field = nullptr, int info = 0);

  private:
    friend class TField;

    QVariant FieldValue(const TField &field) const;
    QVariant FieldOldValue(const TField &field) const;
    void SetFieldValue(TField &field, const QVariant &value);
    bool FieldIsNull(const TField &field) const;

    void SetState(TDataSetState state);
    void CheckActive() const;
    void CheckCanModify() const;
    void CheckRequiredFields() const;
    int CurrentRow() const;
    QVector<int> &View() { return m_filterActive ? m_view : m_order; }
    const QVector<int> &View() const { return m_filterActive ? m_view : m_order; }
    void RebuildView();
    bool AcceptRow(const QVector<QVariant> &row) const;
    void EndEditState();
    void BeginInsertAppend(bool append);
    void PostRecord();
    void CalculateFields();
    void Resync(TDataEvent event = deDataSetChange);
    void CloseData();
    void RunGuarded(const std::function<void()> &operation,
                    void (TDataSet::*errorEvent)(const Exception &, TDataAction &));
    int FindRowByKey(const QList<int> &keyIndexes, const QVariantList &keys) const;
    std::unique_ptr<TFilterExpression> ParseFilter(const QString &text) const;

    TFields m_fields;
    TDataSetState m_state = dsInactive;
    bool m_prepared = false;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_dataFieldCount = 0;
    bool m_layoutChanged = false;

    TDataSetRows m_records; // stored rows, never moved while open: a row's index is its bookmark
    QVector<int> m_order;   // live rows in dataset order
    QVector<int> m_view;    // the rows the filter accepts, in dataset order
    bool m_filterActive = false;
    int m_current = -1; // position in View()
    qint64 m_generation = 0;

    QVector<QVariant> m_editBuffer;
    QVector<QVariant> m_insertedValues; // the new record as its insert left it
    QVector<QVariant> m_oldValues;      // of the row being edited, as read: the row may leave the cache
    QVector<quint8> m_assigned;
    int m_insertPos = -1;
    QVector<QVariant> m_calcBuffer;
    TDataSetState m_calcSavedState = dsInactive;

    QString m_filterText;
    std::unique_ptr<TFilterExpression> m_filterExpr;
    bool m_filtered = false;

    int m_disableCount = 0;
    TDataSetState m_disableState = dsInactive;
    TDataEvent m_enableEvent = deDataSetChange;
    QList<TDataSource *> m_dataSources;
};
