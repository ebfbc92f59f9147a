// An in-memory dataset with the interface of every other dataset: defined field by field, or
// loaded from an engine result or from another dataset; edits stay in memory and are logged as
// cached changes until merged or cancelled. Also the client dataset that takes its rows from a
// provider and hands its cached changes back to it.
#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/engine/Engine.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <optional>

struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftString;
    int Size = 0;
    bool Required = false;
};

// What happened to a row since the rows were loaded (or the changes last merged).
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// One cached change: the row as it is now (none for a deleted row) and as it was loaded (none for
// an inserted row), with the field names the values follow.
struct TMemChange
{
    TUpdateStatus Status = usUnmodified;
    QStringList FieldNames;
    QVector<QVariant> Values;
    QVector<QVariant> OldValues;
    // The row's index in the dataset that logged it.
    int Row = -1;
    QVariant Value(const QString &aFieldName) const;
    QVariant OldValue(const QString &aFieldName) const;
    // Names of the fields whose value differs from the loaded one (all of them for an insert).
    QStringList ChangedFields() const;
};

class TMemDataSet : public TDataSet
{
    Q_OBJECT
  public:
    explicit TMemDataSet(QObject *parent = nullptr);

    QList<TFieldDef> FieldDefs() const { return m_fieldDefs; }
    void AddFieldDef(const QString &name, TFieldType dataType, int size = 0, bool required = false);
    void ClearFieldDefs();
    // Opens with the field definitions and no rows.
    void CreateDataSet();
    // (Re)opens with the columns and rows of the result; the rows are taken over, not copied.
    void LoadFromResult(TEngineResult &&result);
    void LoadFromResult(const TEngineResult &result);
    // (Re)opens with the data fields and the visible rows of another open dataset.
    void LoadFromDataSet(const TDataSet &source);
    // Removes every row; the dataset stays open.
    void EmptyDataSet();

    // ---- cached changes
    // Of the current row; usUnmodified without one.
    TUpdateStatus UpdateStatus() const;
    int ChangeCount() const { return int(m_changes.size()); }
    // In the order the rows were first changed.
    QList<TMemChange> Changes() const;
    // Back to the rows as loaded (or last merged): edits undone, inserts dropped, deletes restored.
    void CancelUpdates();
    // The rows as they are now become the loaded ones.
    void MergeChangeLog();

  protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost() override;
    void InternalDelete() override;
    // Takes the fields and visible rows of an open dataset for the next opening.
    void TakeFromDataSet(const TDataSet &source);
    // The change of that row has been written: it leaves the log and the row counts as loaded.
    void ChangeApplied(int row);

  private:
    struct TRowChange
    {
        TUpdateStatus Status = usUnmodified;
        QVector<QVariant> Values;
    };
    void ForgetChanges();

    // The rows as loaded, by row index (implicitly shared with the rows held until one is changed).
    QVector<QVector<QVariant>> m_original;
    int m_rowCount = 0;
    // Row index -> change; m_changeOrder keeps the order rows were first changed.
    QHash<int, TRowChange> m_changes;
    QVector<int> m_changeOrder;

    QList<TFieldDef> m_fieldDefs;
    QVector<TEngineColumn> m_pendingColumns;
    QList<const TField *> m_pendingFields;
    std::optional<QVector<QVector<QVariant>>> m_pendingRows;
};

class TClientDataSet;

// Hands the rows of its dataset to client datasets and takes their cached changes back, one at a
// time (ApplyChange; the default refuses). The dataset is not owned.
class TDataSetProvider : public QObject
{
    Q_OBJECT
  public:
    explicit TDataSetProvider(QObject *parent = nullptr);

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }
    // Writes every change of the client dataset; the ones written leave its change log. Returns how
    // many failed; their messages go to errors.
    int ApplyUpdates(TClientDataSet &client, QStringList *errors = nullptr);

  protected:
    // Writes one change; raise to refuse it.
    virtual void ApplyChange(const TMemChange &change);

  private:
    QPointer<TDataSet> m_dataSet;
};

// An in-memory dataset that opens with the rows its provider's dataset holds at that moment.
class TClientDataSet : public TMemDataSet
{
    Q_OBJECT
  public:
    explicit TClientDataSet(QObject *parent = nullptr);

    TDataSetProvider *Provider() const { return m_provider; }
    void SetProvider(TDataSetProvider *provider) { m_provider = provider; }
    // Through the provider; see TDataSetProvider::ApplyUpdates.
    int ApplyUpdates(QStringList *errors = nullptr);

  protected:
    void InternalOpen() override;

  private:
    friend class TDataSetProvider;

    QPointer<TDataSetProvider> m_provider;
};
