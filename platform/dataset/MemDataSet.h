// An in-memory dataset with the interface of every other dataset: defined field by field, or
// loaded from an engine result or from another dataset; edits stay in memory.
#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/engine/Engine.h"

#include <optional>

struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftString;
    int Size = 0;
    bool Required = false;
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

  protected:
    void InternalOpen() override;

  private:
    QList<TFieldDef> m_fieldDefs;
    QVector<TEngineColumn> m_pendingColumns;
    QList<const TField *> m_pendingFields;
    std::optional<QVector<QVector<QVariant>>> m_pendingRows;
};
