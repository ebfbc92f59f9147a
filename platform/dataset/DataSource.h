// The binding between a dataset and the controls that show it: a data source per dataset user,
// and one data link per control, told when the dataset opens or closes, scrolls, changes a
// record or field, changes its layout, and when editors must write their pending text back.
#pragma once

#include "platform/dataset/DataSet.h"

#include <QList>
#include <QObject>
#include <functional>

class TDataLink;

class TDataSource : public QObject
{
    Q_OBJECT
  public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    // A control may put the dataset into edit state when the user starts typing.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }
    // The dataset's state as the links see it (inactive without a dataset or while disabled).
    TDataSetState State() const { return m_state; }
    // Edit when AutoEdit is on and the dataset is browsing.
    void Edit();
    bool IsLinkedTo(const TDataSet *dataSet) const { return m_dataSet == dataSet; }

    std::function<void(TDataSource &)> OnStateChange;
    std::function<void(TDataSource &, TField *)> OnDataChange;
    std::function<void(TDataSource &)> OnUpdateData;

  private:
    friend class TDataSet;
    friend class TDataLink;

    void DataEvent(TDataEvent event, TField *field, int info);
    void UpdateState();
    void DataSetDestroyed();
    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);

    TDataSet *m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TDataSetState m_state = dsInactive;
    QList<TDataLink *> m_links;
};

// Subclass per kind of control and override the notifications it needs.
class TDataLink
{
  public:
    TDataLink() = default;
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;
    virtual ~TDataLink();

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    // Asks the data source to start editing; answers whether the dataset is now editing.
    bool Edit();
    // Lets this link write its pending value back (UpdateData) without being told of its own change.
    void UpdateRecord();

  protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    // field is null when the whole record changed.
    virtual void RecordChanged(TField *field) {}
    virtual void UpdateData() {}
    virtual void EditingChanged() {}
    virtual void CheckBrowseMode() {}

  private:
    friend class TDataSource;

    void DataEvent(TDataEvent event, TField *field, int info);
    void UpdateState();

    TDataSource *m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};
