// The edit layouts of the framework: the base layout (named items, one popup menu, fonts, the
// arrangement kept with the controls' own settings in one INI text), the data layout that makes an
// editor per field of a dataset, the business-object edit layout that adapts it to the schema's
// foreign keys and column tags, and the read-only, plain and unbound value layouts.
#pragma once

#include "controls/uLayoutControl.h"
#include "controls/uTextCombos.h"
#include "data/uMemIni.h"
#include "platform/dataset/FieldDataLink.h"

#include <QDateTime>
#include <QPointer>
#include <QVariant>
#include <memory>

class QAction;
class QFrame;
class TDataSet;
class TDataSource;
class TField;
class TvqDataGridHost;
class TvqHelpContext;
class TvqLiveQuery;
class TvqPopupMenu;
class TvqQuery;
class TvqResource;
struct TvqLayoutLookAndFeel;

// The process-wide standard look every layout starts with (re-set to its values on each call).
TvqLayoutLookAndFeel *LayoutLookAndFeelList();

// Loads the fonts the layouts' editors and captions are drawn with (the font database, the files
// and the glyphs of the digits and letters), so the first form a user opens does not wait for them.
void WarmLayoutFonts();

// AddMemo takes one of these per memo and falls back to lmtsText when the caller names none.
enum TvqLayoutMemoTextStyle { lmtsText, lmtsSQL, lmtsHTML };

// Holds one TvqMemIni through which both the arrangement and the controls' own settings pass.
// LoadSettings and SaveSettings are the points where subclasses differ: TvqDBLayout adds a step
// and then calls the base version, while TvqBusObjDBLayout replaces both completely. A change to
// the base versions therefore does not reach business-object layouts.
class TvqBaseLayout : public TvqLayoutControl, public IvqHelpContext, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(IvqHelpContext ISaveable)
  public:
    TvqBaseLayout(QWidget *aOwner, const QString &aIniName);
    ~TvqBaseLayout() override;

    TvqHelpContext *GetHelpContext() override;

    int FontSize() const { return FFontSize; }
    void SetFontSize(int aSize);
    void ResizeFont(int aIncrement);
    // The pointer is borrowed, as FIni keeps the ownership. Don't delete it, and fetch it again
    // after SetIni.
    TvqMemIni *Ini() const { return FIni.get(); }
    // The unique_ptr parameter passes ownership to the layout, so the caller must not keep using a
    // raw pointer to that INI as its own.
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }

    virtual void AddControl(QWidget *aControl, bool aShowCaption, bool aCreateGroup);
    virtual void AddTopControl(const QString &aText);
    virtual void ChangeControlReadOnly(const QString &aFieldName);
    virtual TvqLayoutGroup *AddGroupedControl(QWidget *aControl, const QString &aCaption,
                                              const QString &aControlName);
    void LoadSettings() override;
    void SaveSettings() override;

    void AddTitle(const QString &aTitle, int aFontSize);
    TvqLayoutSplitter *AddSplitter(bool aHorizontal);
    QToolButton *AddButtonControl(const QString &aGroupName, int aImageIndex, std::function<void()> aOnClick,
                                  const QString &aHint);

    QWidget *AddEditWithValue(const QString &aValue, const QString &aCaption, bool aShowCaption,
                              bool aShowBold, bool aReadOnly);
    QWidget *AddSpinEditWithValue(int aValue, const QString &aCaption, bool aShowCaption, bool aShowBold,
                                  bool aReadOnly);
    QWidget *AddDateEditWithValue(const QDateTime &aValue, const QString &aCaption, bool aShowCaption,
                                  bool aShowBold, bool aReadOnly);
    QWidget *AddMemoWithValue(const QString &aValue, const QString &aCaption, bool aShowCaption,
                              bool aShowBold, bool aReadOnly);
    QWidget *AddCheckBoxWithValue(bool aValue, const QString &aCaption, bool aShowCaption, bool aShowBold,
                                  bool aReadOnly);
    QWidget *AddFloatEditWithValue(double aValue, const QString &aCaption, bool aShowCaption, bool aShowBold,
                                   bool aReadOnly);

    // Null when the layout has no item for the field. SubstituteBusObjLinkTableCombo relies on
    // this to tell a missing item from one it can swap.
    TvqLayoutItem *FindItemByFieldName(const QString &aFieldName) const;
    // The editor may be of quite different classes, depending on which substitution ran last for
    // the field. Callers therefore test the class, as the TagSearching tag does with qobject_cast,
    // which also copes with a null result.
    QWidget *FindControlByFieldName(const QString &aFieldName) const;
    void HideItemByFieldName(const QString &aFieldName);
    bool SubstituteControl(QWidget *aControl, const QString &aFieldName);
    void ChangeFontBold(const QString &aFieldName);
    void ChangeFontLarge(const QString &aFieldName);
    // Takes the item's caption, unlike the neighbouring methods, which take a field name.
    void UpdateControlWithValue(const QVariant &aValue, const QString &aItemCaption);
    void UpdateTopControlWithValue(const QString &aText);
    void FocusFirstControl();
    void ClearAll();

    // Call it once Ini() holds the loaded text. TvqBusObjDBLayout runs it after the arrangement is
    // in place, and also when nothing was stored.
    void ControlsLoadSettings();
    // Must run after the arrangement has been written to Ini() and before that text is stored, or
    // the controls' settings are left out of what is saved.
    void ControlsSaveSettings();

    // "Customize and arrange fields": the window over the arrangement (made on demand).
    void Customize();
    // Null before the window is first made and again once it has been destroyed, because the
    // member behind it is a QPointer.
    QWidget *CustomizeForm() const { return FCustomizeForm; }
    void PickColour();
    void PickFont();
    TvqPopupMenu *PopupMenu() const { return FPopupMenu; }
    // Before the menu shows: entries enabled by the layout's state.
    virtual void UpdateMenu();

    // When false the layout is frozen: TvqBusObjDBLayout::SaveSettings shows a short notice and
    // returns without writing anything.
    bool AllowSaveSettings = true;
    // Names the INI section, and in TvqBusObjDBLayout the offline file as well. "Orders" gives the
    // section DataLayoutOrders. TvqBusObjDBLayout::SetDataset replaces the constructor's value
    // with one made from the table name, so don't keep a copy from before that call.
    QString IniName;
    // Selects a look from the system settings. The value held here also serves as the default when
    // the loaded INI has no LookAndFeel key, so such a load leaves it unchanged.
    int LookAndFeelCounter = 0;
    QAction *miSaveThisLook = nullptr;
    QAction *miCustomize = nullptr;
    int SaveID = 0;

    // Where the layout keeps its arrangement when no database is connected.
    virtual QString OfflineFileName() const;
    // The section of the layout's own keys.
    QString LayoutSectionName() const { return QStringLiteral("DataLayout") + IniName; }

  protected:
    // Virtual, but a call made inside a constructor reaches no further than the class being
    // constructed. Each level has to bring up its own part rather than count on a subclass version
    // running early.
    virtual void CreateGUI();
    // The arrangement written into Ini (replacing the arrangement's sections) and read from it.
    void ArrangementToIni();
    void ArrangementFromIni();
    void ApplyLookAndFeelCounter(const QString &aSection);
    // Without a database: the arrangement into the offline file, and the user told so.
    void SaveOfflineFile();
    // The parent for controls the operations place (the layout's parent, else the layout).
    QWidget *ControlParent();
    void ShowPopup(const QPoint &aGlobalPos);

    std::unique_ptr<TvqMemIni> FIni;
    TvqHelpContext *FHelpContext = nullptr;
    TvqPopupMenu *FPopupMenu = nullptr;
    // A QPointer because the window can be closed and destroyed independently of the layout; the
    // pointer then turns null instead of dangling.
    QPointer<QWidget> FCustomizeForm;
    int FFontSize = 0;
};

// Adds the dataset side. CreateDefaultLayoutItems sets up the items first, and the Substitute
// methods then exchange the editor of a field that already has one. Running a substitution before
// the default items exist leaves it nothing to replace, so subclasses call the default pass first.
class TvqBaseDBLayout : public TvqBaseLayout
{
    Q_OBJECT
  public:
    TvqBaseDBLayout(QWidget *aOwner, const QString &aIniName);
    ~TvqBaseDBLayout() override;

    using TvqBaseLayout::AddGroupedControl;
    using TvqBaseLayout::AddTopControl;
    using TvqBaseLayout::ChangeControlReadOnly;

    virtual bool AddSpecialFieldControl(const QString &aFieldName);
    virtual void CreateDefaultLayoutItems();
    virtual QWidget *CreateDefaultControl(TField *aField);
    // An overload with another parameter list would hide the base version by control and caption.
    // The using declaration above keeps both callable.
    TvqLayoutGroup *AddGroupedControl(TField *aField);
    void AddTopControl(const QString &aFieldName) override;
    // This two-argument form stands beside the inherited one, which takes just the field name.
    // TvqBusObjDBLayout calls the inherited one with its class name in front, having compared the
    // levels itself.
    void ChangeControlReadOnly(const QString &aFieldName, int aSecurityLevel);

    void AddColourCombo(const QString &aField, bool aReadOnly);
    void SubstituteFileList(const QString &aField);
    // The lookup resource may be empty: the foreign-key pass gives just the column and its target
    // table. The overload with four arguments takes the display and list SQL directly.
    void SubstituteBusObjCombo(const QString &aField, const QString &aTable, const QString &aLookupResource);
    void SubstituteBusObjCombo(const QString &aField, const QString &aTable, const QString &aDisplaySQL,
                               const QString &aListSQL);
    void SubstituteDistinctCombo(const QString &aField, TvqDistinctType aDistinctType);
    void SubstituteDependentTextCombo(const QString &aField, const QString &aLookupResource,
                                      const QString &aMasterLookupField, bool aMultiSelect);
    // Mind the order of the last two arguments: the resource comes before the master field, and
    // the column tags supply them in that same order.
    void SubstituteDependentLookup(const QString &aField, const QString &aTable,
                                   const QString &aLookupResource, const QString &aMasterField);
    void SubstituteFileNameCombo(const QString &aField);
    void AddHtmlDBMemo(const QString &aField);
    void AddIconCombo(const QString &aField);
    void SubstituteParentLookup(const QString &aField, const QString &aTable);
    void SubstituteLUROLabel(const QString &aField, const QString &aResource);
    // An empty lookup field and WHERE text are normal input, as a bare IDList tag passes both
    // empty.
    void SubstituteIDListViewer(const QString &aDataField, const QString &aTable, const QString &aLookupField,
                                const QString &aListWHERE);
    void SubstituteStatusCombo(const QString &aLinkTable, const QString &aLinkField);
    // The foreign-key pass leaves the link table and shared field empty. A Types tag on the column
    // can point the combo at a particular table and field afterwards.
    void SubstituteTypeCombo(const QString &aDataField, const QString &aLinkTable,
                             const QString &aSharedField);
    void SubstituteSyntaxMemo(const QString &aField);
    void SubstituteHtmlEditor(const QString &aField, int aEditSecurityLevel, bool aUseDBImages);
    void SubstitutePercentBar(const QString &aField);
    void SubstituteURLCombo(const QString &aField);

    void AddDOWCombo(const QString &aField);
    void AddLinkTableCombo(bool aAddViewButton, const QString &aTableField, const QString &aIDField);
    QWidget *AddROLayout(TvqResource *aResource);
    QWidget *AddROLayout(const QString &aName, const QString &aSQLStr, const QString &aControlField);
    QWidget *AddROViewer(const QString &aCaption, const QString &aResource, const QString &aLinkedTable);
    void AddConditionalFormatAboveValue(const QString &aField, double aValue, const QColor &aLowColour,
                                        const QColor &aHighColour);
    void AddConditionalFormatRange(const QString &aField, double aLowValue, double aHighValue,
                                   const QColor &aLowColour, const QColor &aHighColour);
    void AddConditionalFormatRedLessThanZero(const QString &aField);

    // The list SQL may arrive empty, which happens when a Custom tag names no resource or the
    // resource cannot be read.
    void ChangeLookupSQLStr(const QString &aField, const QString &aDisplaySQL, const QString &aListSQL);
    // Answers yes or no, unlike TDataSet::FindField, which hands back the field itself.
    bool FindField(const QString &aFieldName) const;
    void ImageClick(QWidget *aImage);
    void MemoClick(QWidget *aMemo);
    // The reset entry's work: empties the stored arrangement (after the question).
    virtual void ResetConfigClick();
    void UpdateMenu() override;

    QAction *miResetConfig = nullptr;
    // TvqDBLayout::LoadSettings tests this so that loading settings again does not create the
    // default items a second time.
    bool DefaultLayoutItemsCreated = false;
    // The subclasses use it without a null check, TvqDBLayout already in its constructor, so it
    // must exist by the time the base constructor returns.
    TDataSource *Datasource = nullptr;

  protected:
    void CreateGUI() override;
    // The reset entry under the base menu.
    void AddResetEntry();
    TDataSet *DataSet() const;
    TvqLiveQuery *LiveQuery() const;
    QString LiveTableName() const;
    // The dataset or the field makes editors read-only.
    bool ReadOnlyLook(const TField *aField) const;
    void Trace(const QString &aText) const;
};

// Set up in steps: construct it, give it the dataset, then load the settings. SetDataset creates
// the items immediately, and LoadSettings lays the stored arrangement over them. Everyone shares
// that arrangement, since it belongs to the table's business object and not to a user.
class TvqBusObjDBLayout : public TvqBaseDBLayout
{
    Q_OBJECT
  public:
    TvqBusObjDBLayout(QWidget *aOwner, const QString &aIniName);

    // Turns null if the dataset is destroyed while the layout is still open.
    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *aDataset);
    void SubstituteBusObjLinkTableCombo(const QString &aField);
    void CreateDefaultLayoutItems() override;
    void LoadSettings() override;
    void SaveSettings() override;
    void ResetConfigClick() override;
    QString OfflineFileName() const override;

    // Applies the layout tags of one column's description (in the fixed order).
    void ApplyColumnTags(const QString &aColumn, const QString &aDescription);

  private:
    void ApplyForeignKeys(const QString &aTable);
    // Not owned. Code that looks for the live query goes through a cast that accepts null, so a
    // vanished dataset gives an empty table name.
    QPointer<TDataSet> FDataset;
};

// Gets its dataset in the constructor but leaves the items to the first LoadSettings, unlike
// TvqBusObjDBLayout, which creates them in SetDataset.
class TvqDBLayout : public TvqBaseDBLayout
{
    Q_OBJECT
  public:
    // aIniName counts only when the dataset is not a TvqLiveQuery. For a live query the table name
    // is used instead.
    TvqDBLayout(QWidget *aOwner, TDataSet *aDataset, const QString &aIniName);
    void LoadSettings() override;
};

// A frame that contains a layout rather than being one. It implements ISaveable itself, so code
// that loads and saves settings can treat it like the layouts above.
class TvqReadOnlyDBLayout : public QFrame, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqReadOnlyDBLayout(QWidget *aOwner, const QString &aIniName, const QString &aSQLStr,
                        const QString &aDataField);
    ~TvqReadOnlyDBLayout() override;

    QString DataField() const { return FDataField; }
    void SetDataField(const QString &aField);
    int ID() const { return FID; }
    void SetID(int aValue);
    TDataSource *MasterDatasource() const;
    void SetMasterDatasource(TDataSource *aSource);
    QString SQLStr() const { return FSQLStr; }
    // Stores the text and nothing more; no query is run from here.
    void SetSQLStr(const QString &aSQLStr) { FSQLStr = aSQLStr; }
    void Clear();

    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override;
    void LoadSettings() override;
    void SaveSettings() override;

    TvqQuery *Dataset = nullptr;
    QWidget *Grid = nullptr;
    TvqBaseDBLayout *Layout = nullptr;

  private:
    void MasterChanged();
    std::unique_ptr<TFieldDataLink> FDataLink;
    std::unique_ptr<TDataSource> FGridSource;
    int FID = 0;
    QString FSQLStr;
    QString FDataField;
};

// One value of a TvqLayout as its types.
class TvqDataField
{
  public:
    QVariant Value;
    QString AsString() const { return Value.toString(); }
    // Text that is no number gives 0 without an error, as does AsFloat, and AsDate gives an
    // invalid date. A result of 0 therefore does not prove that a 0 was entered.
    int AsInteger() const { return Value.toInt(); }
    double AsFloat() const { return Value.toDouble(); }
    QDateTime AsDate() const { return Value.toDateTime(); }
    // A bool in the variant converts to "true" or "false" and is read correctly. The comparison is
    // exact, so the number 1 and the texts "1" and "True" all count as false.
    bool AsBoolean() const { return Value.toString() == QLatin1String("true"); }
};

class TvqLayout : public TvqBaseLayout
{
    Q_OBJECT
  public:
    TvqLayout(QWidget *aOwner, const QString &aIniName);
    ~TvqLayout() override;

    QWidget *AddEdit(const QString &aName, const QString &aValue);
    QWidget *AddInteger(const QString &aName, int aValue);
    QWidget *AddFloat(const QString &aName, double aValue);
    QWidget *AddCurrency(const QString &aName, double aValue);
    QWidget *AddDate(const QString &aName, const QDateTime &aValue);
    QWidget *AddBoolean(const QString &aName, bool aValue);
    QWidget *AddMemo(const QString &aName, const QString &aValue, TvqLayoutMemoTextStyle aStyle = lmtsText);

    QString Title() const { return FTitle; }
    void SetTitle(const QString &aTitle);
    TvqDataField *ControlByName(const QString &aName);
    void UpdateControl(const QString &aName, const QVariant &aValue);
    QString AsIniString();
    void LoadFromTable(int aRowID, const QString &aFieldName, const QString &aTableName);
    void LoadFromIniStr(const QString &aText);
    // Takes no arguments, so the row, field and table it is to write must already be known to the
    // layout before the call.
    void SaveToTable();

    std::unique_ptr<TvqMemIni> IniData;
    QString SaveFieldName;
    QString SaveTableName;

  private:
    QWidget *Place(QWidget *aControl, const QString &aName, bool aMemo);
    void ApplyIniData();
    void WriteIniData();
    QList<TvqLayoutItem *> ValueItems() const;
    QLabel *FTitleLabel = nullptr;
    // One instance for the whole layout, not one per control, so it holds a single value at a
    // time.
    TvqDataField DataField;
    QString FTitle;
};
