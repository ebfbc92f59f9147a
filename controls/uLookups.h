// The lookups the edit layouts put in place of a foreign-key field: a borderless panel holding a
// searchable ID combo and, for users who may open the target business object, a "View" button
// that opens the chosen record. The dependent lookups fill their list from the value of another
// field of the same record (the master), once per master value. A lookup keeps one preference,
// a bold font, in the layout's INI text (section <table><field>, key "FontBold").
#pragma once

#include "controls/uComboBoxes.h"
#include "data/uMemIni.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

class TvqDBLookup : public QFrame, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    explicit TvqDBLookup(QWidget *aOwner = nullptr, const QString &aResourceName = QString());
    ~TvqDBLookup() override;

    // Over a table by name: Name and ID of that table.
    static TvqDBLookup *GetDBLookup(QWidget *aOwner, const QString &aLookupTableName,
                                    const QString &aChildTableName, const QString &aFKFieldName,
                                    const QString &aDataField, TDataSource *aDataSource);
    // Over a resource pair (N and N + "List"), opening records of a business object.
    static TvqDBLookup *GetDBLookup(QWidget *aOwner, const QString &aResourceName,
                                    const QString &aBOTableName, const QString &aDataField,
                                    TDataSource *aDataSource);

    int ID() const { return SearchableCombo->ID(); }
    // Shows the record's text; the "View" button is enabled for IDs above 0.
    virtual void SetID(int aValue);
    QString TableName() const { return FTableName; }
    // A business object the user may open gives the lookup its "View" button.
    virtual void SetTableName(const QString &aValue);
    // Makes the "View" button on first use and sets its click handler.
    void SetOnViewButtonClick(std::function<void()> aOnClick);
    QPushButton *ViewButton() const { return FViewButton; }
    // Made on first use: a saveable panel in the lookup's place that the lookup then fills.
    TvqSaveablePanel *HolderPanel();
    TvqSaveablePanel *HolderPanelIfMade() const { return FHolderPanel; }
    // Moves the holder panel when there is one, else the lookup.
    void SetParent(QWidget *aParent);

    QString DataField() const { return SearchableCombo->DataField(); }
    void SetDataField(const QString &aField) { SearchableCombo->SetDataField(aField); }
    TDataSource *DataSource() const { return SearchableCombo->DataSource(); }
    void SetDataSource(TDataSource *aSource) { SearchableCombo->SetDataSource(aSource); }
    // The dataset the lookup is bound to, when bound.
    TDataSet *DataSet() const;
    // Sets the combo and panel colour (a Windows colour value $BBGGRR).
    void SetColour(int aBGR);

    void ToggleFontBold();
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;

    bool NeedToSave = false;
    TvqDBSearchableIDCombo *SearchableCombo = nullptr;

  protected:
    virtual void ViewButtonClick();
    // The settings section, none unless the lookup is bound to a live query.
    QString SettingsSection() const;

  private:
    QPointer<QPushButton> FViewButton;
    QPointer<TvqSaveablePanel> FHolderPanel;
    QString FTableName;
    std::unique_ptr<TvqMemIni> FIni;
    std::function<void()> FOnViewButtonClick;
};

// Its list SQL takes the master field's integer value for its "%d".
class TvqDBDependentLookup : public TvqDBLookup
{
    Q_OBJECT
  public:
    TvqDBDependentLookup(QWidget *aOwner, const QString &aTableName, const QString &aListResourceName,
                         const QString &aMasterFieldName);

    QString DependentSQLStr;
    int MasterID = 0;
    QString MasterFieldName;

  private:
    void DependentPopup();
};

// Its list SQL takes the master field's text for its "%s".
class TvqDBDependentTypesLookup : public TvqDBLookup
{
    Q_OBJECT
  public:
    TvqDBDependentTypesLookup(QWidget *aOwner, const QString &aTableName, const QString &aListResourceName,
                              const QString &aMasterFieldName);

    QString DependentSQLStr;
    QString MasterFieldValue;
    QString MasterFieldName;

  private:
    void DependentPopup();
};
