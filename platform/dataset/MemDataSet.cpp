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
    QVector<QVector<QVariant>> rows;
    const int count = source.RecordCount();
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(source.RowValues(i));
    Close();
    m_fieldDefs.clear();
    for (const TField *f : source.Fields()) {
        if (f->FieldKind() != fkData)
            break; // data fields come first; calculated ones have no stored values
        m_fieldDefs.append({f->FieldName(), f->DataType(), f->Size(), f->Required()});
        m_pendingFields.append(f);
    }
    m_pendingRows = std::move(rows);
    try {
        Open();
    } catch (...) {
        m_pendingFields.clear();
        throw;
    }
}

void TMemDataSet::EmptyDataSet()
{
    ReplaceRecords({});
}

void TMemDataSet::InternalOpen()
{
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
        m_pendingRows.reset();
        SetRecords(std::move(rows));
    } else {
        SetRecords({});
    }
}
