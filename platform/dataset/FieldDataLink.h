// The link of a control that shows and edits one field of its data source's dataset. The control
// is told when the field's value may have changed (a new record, another row, a change of the
// field), when editing starts or ends and when the dataset opens or closes; it marks its own
// pending text with Modified() and is asked to write it back (OnUpdateData) before every post.
#pragma once

#include "platform/dataset/DataSource.h"

#include <QString>
#include <functional>

class TFieldDataLink : public TDataLink
{
  public:
    TFieldDataLink() = default;

    QString FieldName() const { return m_fieldName; }
    // Rebinds to another field: the control is told as for a new record.
    void SetFieldName(const QString &name);
    // The bound field of the open dataset; null while closed or when the dataset lacks it. Found
    // anew on each call, so it never outlives a reopening that replaced the fields.
    TField *Field() const;

    // Whether the control may change the field now or after an Edit: link not read-only, the
    // field present, not read-only, not calculated, and the dataset modifiable.
    bool CanModify() const;
    // The dataset is editing or inserting and the field can be changed.
    bool Editing() const { return m_fieldEditing; }
    // Puts the dataset into editing when it can (the data source's AutoEdit decides); answers
    // whether the field can now be written.
    bool Edit();
    // The control has a pending text that differs from the field; cleared when it is written
    // back or the field's value is shown again.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    // Drops the pending text: the control shows the field's value again.
    void Reset() { Notify(nullptr, true); }
    // True while OnDataChange runs for another reason than a record's values (opened, closed,
    // rebound, a pending text dropped): the control shows the field whatever it showed before.
    bool ShowForced() const { return m_forced; }

    // Show the field's value (Field() may be null: show nothing).
    std::function<void()> OnDataChange;
    // Editing() has changed: the control becomes writable or not.
    std::function<void()> OnEditingChange;
    // Write the pending text into Field(); raise to refuse the post.
    std::function<void()> OnUpdateData;
    // The dataset opened or closed.
    std::function<void()> OnActiveChange;

  protected:
    void ActiveChanged() override;
    void DataSetChanged() override { RecordChanged(nullptr); }
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;
    void EditingChanged() override;

  private:
    void UpdateEditing();
    void Notify(TField *field, bool forced);

    QString m_fieldName;
    bool m_modified = false;
    bool m_fieldEditing = false;
    bool m_forced = false;
};
