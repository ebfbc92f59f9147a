/*
 * Binds a control to one field by name and turns dataset events into the control's callbacks.
 * Opening, layout changes and rebinding first refresh the cached editing flag, then call Notify,
 * so the control knows whether it is writable before it shows the value.
 */
#include "platform/dataset/FieldDataLink.h"

#include <QScopeGuard>

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    UpdateEditing();
    Notify(nullptr, true);
}

TField *TFieldDataLink::Field() const
{
    TDataSet *dataSet = DataSet();
    if (!Active() || !dataSet || m_fieldName.isEmpty())
        return nullptr;
    return dataSet->FindField(m_fieldName);
}

bool TFieldDataLink::CanModify() const
{
    if (ReadOnly())
        return false;
    const TField *field = Field();
    return field && !field->ReadOnly() && !field->Calculated() && field->DataSet()->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify())
        TDataLink::Edit();
    // The cached flag is the answer, so it is false whenever UpdateEditing has not seen editing
    // start.
    return m_fieldEditing;
}

void TFieldDataLink::ActiveChanged()
{
    UpdateEditing();
    if (OnActiveChange)
        OnActiveChange();
    Notify(nullptr, true);
}

void TFieldDataLink::LayoutChanged()
{
    // The columns may have changed: the field is found again and may now be read-only or gone.
    UpdateEditing();
    Notify(nullptr, true);
}

void TFieldDataLink::RecordChanged(TField *field)
{
    Notify(field, false);
}

void TFieldDataLink::Notify(TField *field, bool forced)
{
    // Another field's change: told by its name, without looking this one up.
    if (field && (field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) != 0 || field != Field()))
        return;
    // Cleared before the callback, since showing the value replaces the pending text.
    m_modified = false;
    if (!OnDataChange)
        return;
    // Restores the earlier flag after nested calls and exceptions too.
    const auto restore = qScopeGuard([this, was = m_forced] { m_forced = was; });
    m_forced = forced;
    OnDataChange();
}

void TFieldDataLink::UpdateData()
{
    if (!m_modified)
        return;
    if (OnUpdateData && Field())
        OnUpdateData();
    // Not reached when OnUpdateData raises, so a refused text stays pending.
    m_modified = false;
}

void TFieldDataLink::EditingChanged()
{
    UpdateEditing();
}

void TFieldDataLink::UpdateEditing()
{
    const bool editing = TDataLink::Editing() && CanModify();
    if (editing == m_fieldEditing)
        return;
    m_fieldEditing = editing;
    if (OnEditingChange)
        OnEditingChange();
}
