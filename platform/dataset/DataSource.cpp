/*
 * Carries dataset events to the links of a data source and keeps a state for both layers. A
 * TDataSource caches the dataset's state, passes each change or event to its links first and then
 * runs its own handler. A TDataLink reduces that state to an active and an editing flag and calls
 * its virtual hooks only when a flag flips or an event arrives while it is active. Links are held
 * as plain pointers, so both destructors unhook themselves from the other side.
 */
#include "platform/dataset/DataSource.h"

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->DetachDataSource(this);
    m_dataSet = nullptr;
    // Iterates over a copy, because SetDataSource(nullptr) calls back into RemoveLink and shrinks
    // m_links during the loop.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->DetachDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AttachDataSource(this);
    UpdateState();
}

void TDataSource::SetEnabled(bool on)
{
    m_enabled = on;
    UpdateState();
}

void TDataSource::Edit()
{
    if (m_autoEdit && m_state == dsBrowse && m_dataSet)
        m_dataSet->Edit();
}

void TDataSource::UpdateState()
{
    const TDataSetState state = m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
    // The calculation state is internal to the dataset; links never see it.
    if (state == dsCalcFields || state == m_state)
        return;
    // Stored before the links are told, since TDataLink::UpdateState reads it back through
    // State().
    m_state = state;
    // A hook may remove or destroy other links. The copy keeps the iteration valid, and the
    // contains test skips a link that has gone since.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        if (m_links.contains(link))
            link->UpdateState();
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, TField *field, int info)
{
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (m_state == dsInactive)
        return;
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        if (m_links.contains(link))
            link->DataEvent(event, field, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(*this, field);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default:
        break;
    }
}

void TDataSource::DataSetDestroyed()
{
    // Only the pointer is dropped, with no detach call into the dying dataset; UpdateState then
    // turns the links inactive.
    m_dataSet = nullptr;
    UpdateState();
}

void TDataSource::AddLink(TDataLink *link)
{
    if (!m_links.contains(link))
        m_links.append(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    m_links.removeAll(link);
}

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->RemoveLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddLink(this);
    UpdateState();
}

void TDataLink::SetReadOnly(bool on)
{
    m_readOnly = on;
    UpdateState();
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    // The flag is whatever UpdateState last left, so a read-only link answers false even while the
    // dataset is editing.
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    m_updating = true;
    try {
        // While m_updating is set, DataEvent holds back RecordChanged, so a control's own write
        // does not reload it halfway. The flag is cleared on an exception too, or the link would
        // stay deaf to record changes.
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::UpdateState()
{
    const TDataSetState state = m_dataSource ? m_dataSource->State() : dsInactive;
    const bool active = state != dsInactive;
    // Each flag is stored before its hook runs, so the hook sees the new value.
    if (active != m_active) {
        m_active = active;
        ActiveChanged();
    }
    const bool editing = (state == dsEdit || state == dsInsert) && !m_readOnly;
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, TField *field, int info)
{
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(info);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deUpdateState:
        break;
    }
}
