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

class TvqDBSearchableTextCheckCombo : public TvqPopupEdit
{
    Q_OBJECT
  public:
    // aResource is the list SQL itself when aResourceIsSQL, else the name of its resource.
    TvqDBSearchableTextCheckCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL);
    ~TvqDBSearchableTextCheckCombo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    TFieldDataLink &DataLink() { return FDataLink; }

    // The list again from the database.
    virtual void RefreshData();

    TvqSearchableCheckList *SearchableList = nullptr;
    QString SQLStr;
    bool DataModified = false;

  protected:
    TvqDBSearchableTextCheckCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL,
                                  bool aMultiSelect);
    void Popup() override;
    void InitPopup() override;
    void CloseUp() override;
    bool EditKeyDown(QKeyEvent *event) override;
    void EditExit() override;
    void Change() override;
    // Writes a changed text into the field; a refusal is told and the text stays pending.
    bool WriteText();
    void ShowField();
    // Checks the items the text names.
    void MarkText();

    TFieldDataLink FDataLink;
    bool FShowing = false;
    // The user chose in the list since it opened (a check, Enter or a double-click).
    bool FPicked = false;
    bool FPreparing = false;
    bool FEntering = false;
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

class TvqDBSearchableTextCombo : public TvqSearchableTextCombo
{
    Q_OBJECT
  public:
    TvqDBSearchableTextCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL);
    ~TvqDBSearchableTextCombo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    TFieldDataLink &DataLink() { return FDataLink; }

    bool DataModified = false;

  protected:
    void Popup() override;
    void CloseUp() override;
    void EditExit() override;
    void Change() override;
    bool WriteText();

    TFieldDataLink FDataLink;
    bool FShowing = false;
    bool FEntering = false;
};
