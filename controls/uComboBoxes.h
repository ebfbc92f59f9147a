// The framework's combos that pick a record by its ID while showing its name: the drop-down
// base with its holder panel and "View" button, the data-aware base of the integer-ID combos,
// the unbound ID combo filled from a two-column SQL text through the shared list store, and the
// searchable ID combo over a <Name>/<Name>List resource pair that every lookup holds.
#pragma once

#include "controls/uPopupEdit.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/FieldDataLink.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>

class QMenu;
class TvqDBLookup;
class TvqPopupMenu;

// The colours of the combo family, as Windows colour values ($BBGGRR).
namespace ComboColours {
constexpr int TableLookup = 0x92AADE;
constexpr int ResourceLookup = 0xA7D6EF;
constexpr int DependentLookup = 0xB4D9E2;
constexpr int Distinct = 0xF1FACF;
constexpr int Status = 0xDFDBB5;
constexpr int Types = 0xB6DCC5;
} // namespace ComboColours

// The text of a resource's SQL the user may see; '' without a connection or such a resource.
QString ResourceSQLText(const QString &aResourceName);
// Fills the one "%s" of a list SQL with a text so that it can only form one string value: inside
// a literal its quotes are doubled, elsewhere it goes in as a quoted literal.
QString FormatSQLWithText(const QString &aSQLStr, const QString &aText);
// A business object's record in its own edit form, floated; false when there is no such object.
bool ShowBusinessObjectRecord(const QString &aTableName, int aID);

// A saveable panel in the place of a control, which moves into it and fills it, one pixel from
// the top and bottom and aSideMargin from the sides.
TvqSaveablePanel *MakeControlHolder(QWidget *aControl, int aSideMargin);
// The family's colours through the palette: the drop-down combos' base, window and buttons; the
// text combos' and lookups' base and window, the background filled.
void PaintCombo(QWidget *aWidget, const QColor &aColour);
void FillWithColour(QWidget *aWidget, const QColor &aColour);
// Closes an open drop-down, opens a closed one.
void ToggleDropDown(QComboBox &aCombo);
// The "View" button of the family: left in its holder, never focused, out of the tab order.
QPushButton *MakeViewButton(QWidget *aOwner, QWidget *aHolder, int aHeight);

class TvqBaseComboBox : public QComboBox
{
    Q_OBJECT

  public:
    explicit TvqBaseComboBox(QWidget *aOwner = nullptr);

    // Made on first use: a saveable panel in the combo's place that the combo then fills.
    TvqSaveablePanel *HolderPanel();
    TvqSaveablePanel *HolderPanelIfMade() const { return FHolderPanel; }
    // Makes the "View" button on first use; every assignment replaces its click handler and
    // widens the holder panel by the button.
    void SetOnViewButtonClick(std::function<void()> aOnClick);
    QPushButton *ViewButton() const { return FViewButton; }
    // Moves the holder panel when there is one, else the combo.
    void SetParent(QWidget *aParent);

  protected:
    // The look of every combo of the family; called by the constructor.
    virtual void CreateGUI();
    // Enter closes an open drop-down and opens a closed one.
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  public:
    // The drop-down as wide as the combo at least.
    void showPopup() override;

  private:
    QPointer<TvqSaveablePanel> FHolderPanel;
    QPointer<QPushButton> FViewButton;
    std::function<void()> FOnViewButtonClick;
};

// The data-aware base of the combos whose value is an integer ID field.
class TvqBaseDBCombo : public TvqBaseComboBox
{
    Q_OBJECT

  public:
    explicit TvqBaseDBCombo(QWidget *aOwner = nullptr);
    ~TvqBaseDBCombo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    virtual void SetDataField(const QString &aField);
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    int ID() const { return FID; }
    // Subclasses also show the matching item.
    virtual void SetID(int aValue);
    TFieldDataLink &DataLink() { return FDataLink; }

    bool DataModified = false;
    int OldID = -1;

  protected:
    // Opening: remembers the ID and puts the dataset into editing.
    virtual void InitPopup();
    // A changed ID is written to the field at once; a refused write is told and kept.
    virtual void CloseUp();
    // How a close-up writes the ID; the day-of-week combo stores NULL for blank.
    virtual void WriteID(TField &aField);
    virtual void DataChange();
    virtual void UpdateData();

    TFieldDataLink FDataLink;
    int FID = 0;

  public:
    // Opening runs InitPopup; closing runs CloseUp (and again once the item is taken).
    void showPopup() override;
    void hidePopup() override;

  private:
    bool FPopupOpen = false;
};

class TvqComboBox : public TvqBaseComboBox
{
    Q_OBJECT

  public:
    explicit TvqComboBox(QWidget *aOwner = nullptr, const QString &aSQLStr = QString());

    QString SQLStr() const { return FSQLStr; }
    // Adds "Refresh Data" to the popup menu, keeps the text and fills the items.
    virtual void SetSQLStr(const QString &aSQLStr);
    // Copies the store of the SQL text into the items; the SQL runs again only with NeedsRefresh.
    virtual void RefreshData();

    // The selected item's record ID; -1 with a message when nothing is selected or the item has
    // no record.
    int ID();
    // Selects the (last) item with that record ID.
    void SetID(int aID);
    QString TableName() const { return FTableName; }
    // A new name gives the combo its "View" button, which opens the record in that table's form.
    void SetTableName(const QString &aTableName);

    bool NeedsRefresh = false;
    TvqPopupMenu *PopupMenu = nullptr;

  protected:
    virtual void ValueChanged();
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void ViewClick();
    int FID = -1;
    QString FSQLStr;
    QString FTableName;
};

// The data-aware searchable ID combo: a read-only text showing the record's name, and a popup
// searchable list of the list SQL. The shown text comes from the display SQL, once per new ID.
class TvqDBSearchableIDCombo : public TvqPopupEdit
{
    Q_OBJECT

  public:
    // aResourceName N: the list from resource N + "List", the text from resource N.
    explicit TvqDBSearchableIDCombo(QWidget *aOwner = nullptr, const QString &aResourceName = QString());
    ~TvqDBSearchableIDCombo() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);
    TvqDBLookup *DependentControl() const;
    void SetDependentControl(TvqDBLookup *aLookup);
    TFieldDataLink &DataLink() { return FDataLink; }

    int ID() const { return FID; }
    // A new ID above 0 runs the display SQL for its text; 0 or below empties the text. The ID
    // shown last before a clear shows its text again unread (a record's next line names the same
    // order); the menu's Refresh Data reads it anew.
    virtual void SetID(int aValue);

    // Replaces the combo's own popup handling (the dependent lookups fill their list here).
    std::function<void()> OnPopup;
    // The combo's own popup handling: fill on first use, show the current ID.
    void DefaultPopup();

    TvqSearchableList *SearchableList = nullptr;
    QString SQLStr; // the display SQL, one "%d" for the ID
    bool DataModified = false;

  protected:
    virtual void DataChange();
    virtual void UpdateData();
    // Whether the display SQL can name this ID (the edit form's own record, being made, cannot).
    virtual bool Nameable(int aValue) const { return aValue > 0; }
    void CloseUp() override;
    void InitPopup() override;
    void Popup() override;
    bool EditKeyDown(QKeyEvent *event) override;
    void EditExit() override;

    TFieldDataLink FDataLink;
    QPointer<QWidget> FDependentControl; // a TvqDBLookup
    int FID = 0;

  private:
    bool FShowing = false;
    bool FPicked = false;
    int FRefusedID = 0; // the pick the record refused, told already
    // The display statement run last, what it was made of, and the text it gave.
    QString FReadSQL;
    QString FReadFrom;
    int FReadID = 0;
    QString FReadText;
};

// The searchable list's holder as a popup's control, 250 wide and 300 high.
void HoldInPopup(TvqPopupEdit &aEdit, TvqSaveablePanel *aHolder);
// The same for a single-choice list: Enter or a click on an item sets aPicked and closes the popup.
void HoldPickListInPopup(TvqPopupEdit &aEdit, TvqSearchableList &aList, bool &aPicked);
// Reads a list with SQL again from the database.
void RefreshList(TvqSearchableListBase &aList);
// A searchable combo's menu: "&Refresh Data" runs aRefresh.
TvqPopupMenu *RefreshDataMenu(TvqPopupEdit &aEdit, std::function<void()> aRefresh);

// Puts the link's dataset into editing; true when the field can now be written (or nothing is
// bound). A refusal of the table rules is told.
bool StartEditing(TFieldDataLink &aLink);

// Leaving a control: a pending change of the record being edited goes into the record now; a
// refused value is told and stays pending, so the post refuses it again. False when refused.
bool WritePendingChange(TFieldDataLink &aLink);

// The keys of a searchable combo's text: Enter drops the list down; letters, digits and the
// list's punctuation without Shift, Ctrl or Alt open it with the key already passed to its list.
// True when the key was taken.
bool SearchableComboKeyDown(TvqPopupEdit &aEdit, QWidget &aList, QKeyEvent *event);
