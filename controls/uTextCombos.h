// The combos of text fields: popup edits whose drop-down is a searchable list of candidate texts.
// The check combo writes the chosen item texts (joined by ", " when several may be checked); the
// distinct combo offers the values already stored in its own column and can change one value into
// another throughout the table; the dependent text combo lists by the ID of a master lookup; the
// searchable text combos pick one text from a resource, unbound or bound to a field.
#pragma once

#include "controls/uPopupEdit.h"
#include "platform/dataset/FieldDataLink.h"

#include <QPointer>
#include <QString>

class QColor;
class TvqDBLookup;
class TvqPopupMenu;
class TvqSearchableCheckList;
class TvqSearchableList;

// The field of a bound text combo: shown when the record changes; a typed or chosen text kept
// pending until it is written on leaving the combo, on close-up or with the post; a refused text
// told and kept, with the focus back in the combo.
class TvqTextFieldBinding
{
  public:
    TvqTextFieldBinding(const TvqTextFieldBinding &) = delete;
    TvqTextFieldBinding &operator=(const TvqTextFieldBinding &) = delete;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    TFieldDataLink &DataLink() { return FDataLink; }

    bool DataModified = false;

  protected:
    explicit TvqTextFieldBinding(TvqPopupEdit &aCombo);
    ~TvqTextFieldBinding();

    // The field's text into the combo (not while the combo itself starts the edit).
    void ShowField();
    // The user changed the text: the dataset goes into editing and the text is pending; a field
    // that cannot be changed is shown again.
    void TextChanged();
    // Writes a pending text into the field; a refusal is told and the text stays pending.
    bool WriteText();
    // Leaving the combo: a pending text that differs from the field is written.
    void WritePendingText();

    TFieldDataLink FDataLink;
    bool FShowing = false;
    bool FEntering = false;

  private:
    TvqPopupEdit &FCombo;
};

class TvqDBSearchableTextCheckCombo : public TvqPopupEdit, public TvqTextFieldBinding
{
    Q_OBJECT
  public:
    // aResource is the list SQL itself when aResourceIsSQL, else the name of its resource.
    TvqDBSearchableTextCheckCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL);

    // The list again from the database.
    virtual void RefreshData();

    TvqSearchableCheckList *SearchableList = nullptr;
    QString SQLStr;

  protected:
    TvqDBSearchableTextCheckCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL,
                                  bool aMultiSelect);
    void Popup() override;
    void InitPopup() override;
    void CloseUp() override;
    bool EditKeyDown(QKeyEvent *event) override;
    void EditExit() override { WritePendingText(); }
    void Change() override { TextChanged(); }
    // Checks the items the text names.
    void MarkText();

    // The user chose in the list since it opened (a check, Enter or a double-click).
    bool FPicked = false;
    bool FPreparing = false;
};

// The background of a text combo and its edit, as a colour or a Windows colour value ($BBGGRR).
void SetTextComboColour(TvqPopupEdit *aCombo, const QColor &aColour);
void SetTextComboColour(TvqPopupEdit *aCombo, int aBGR);

enum TvqDistinctType { dtAllRecords, dtComplete, dtNotComplete };

class TvqDBDistinctCombo : public TvqDBSearchableTextCheckCombo
{
    Q_OBJECT
  public:
    TvqDBDistinctCombo(QWidget *aOwner, TDataSource *aDataSource, const QString &aFieldName,
                       const QString &aTableName, TvqDistinctType aDistinctType);
    TvqDBDistinctCombo(QWidget *aOwner, TDataSource *aDataSource, const QString &aFieldName,
                       const QString &aTableName, const QString &aSQLStr);

    // The list SQL of a column: its distinct values, optionally only of (in)complete rows.
    static QString DistinctSQL(const QString &aFieldName, const QString &aTableName, TvqDistinctType aType);

    QString TableName() const { return FTableName; }
    // Picks a value from the list's window into the combo; false when none was chosen.
    bool ChooseValueFromList();
    void AddNewValue();
    // Changes one stored value into another in every row the user may edit.
    void RunBatchChange();
    // A memo column takes no distinct list; told once when the list is asked for.
    bool IsMemoColumn() const;

  protected:
    void Popup() override;
    void DblClick() override;

  private:
    void SetUp();
    // The list's value texts (the blank first entry left out); empty when it has none.
    QStringList Values();
    // One of the values picked in the list's window; '' when there are none (told) or none is picked.
    QString PickValue();
    bool RefuseMemo();
    QString FTableName;
    QString FFieldName;
};

class TvqDBDependentTextCombo : public TvqDBSearchableTextCheckCombo
{
    Q_OBJECT
  public:
    TvqDBDependentTextCombo(QWidget *aOwner, const QString &aResourceName, TvqDBLookup *aMasterLU,
                            bool aMultiSelect);

    void RefreshData() override;

    int MasterID = 0;
    QPointer<TvqDBLookup> MasterLU;

  protected:
    void Popup() override;

  private:
    QString FListSQL;
};

class TvqSearchableTextCombo : public TvqPopupEdit
{
    Q_OBJECT
  public:
    TvqSearchableTextCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL);

    TvqSearchableList *SearchableList = nullptr;
    QString SQLStr;

  protected:
    void Popup() override;
    void InitPopup() override;
    void CloseUp() override;
    bool EditKeyDown(QKeyEvent *event) override;

    // An item was clicked or taken with Enter since the list opened.
    bool FPicked = false;
};

class TvqDBSearchableTextCombo : public TvqSearchableTextCombo, public TvqTextFieldBinding
{
    Q_OBJECT
  public:
    TvqDBSearchableTextCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL);

  protected:
    void CloseUp() override;
    void EditExit() override { WritePendingText(); }
    void Change() override { TextChanged(); }
};
