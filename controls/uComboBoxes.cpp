/*
 * Holds the framework's drop-down controls and the helpers they share: plain combos filled from a
 * statement, and combos and popup edits tied to a data field through a TFieldDataLink. In the tied
 * ones, DataChange brings the record's ID in, and closing the list sends a choice out: CloseUp
 * compares it with the ID shown before, asks StartEditing to put the record into editing and then
 * writes. A write that fails marks the link as modified again, so the choice stays pending.
 * Whether a choice is waiting decides what a later DataChange or leaving the control may do.
 */
#include "controls/uComboBoxes.h"

#include "controls/uEditControls.h"
#include "controls/uLookups.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Helpers of the family

QString ResourceSQLText(const QString &aResourceName)
{
    // An empty result stands for no name, no connection, an unknown resource or a failed read
    // alike; callers such as RefreshList and SetID treat it as nothing to run.
    if (aResourceName.isEmpty() || !DBConnected)
        return QString();
    try {
        if (const TvqResource *r = ResourceByName(aResourceName))
            return r->SQLStr;
    } catch (const std::exception &E) {
        DebugLog(QString::fromUtf8(E.what()));
    }
    return QString();
}

QString FormatSQLWithText(const QString &aSQLStr, const QString &aText)
{
    // A probe shows whether the placeholder stands inside a literal (its quote comes back doubled).
    static const QString probe = QStringLiteral("\x01'");
    // The control character before the quote keeps doubled quotes that belong to the statement
    // itself from matching.
    const bool inLiteral = FormatSQL(aSQLStr, {probe}).contains(QStringLiteral("\x01''"));
    // For O'Neil inside a literal the raw text goes in and FormatSQL doubles its quote; outside
    // one, QuotedSQLString has to supply the enclosing quotes as well. Quoting in both cases would
    // quote the text twice.
    return FormatSQL(aSQLStr, {inLiteral ? aText : QuotedSQLString(aText)});
}

bool ShowBusinessObjectRecord(const QString &aTableName, int aID)
{
    // False means that no business object goes by this table name; true says only that the ID was
    // handed to one, not that a record was found.
    TvqBusinessObject *bo = BusinessObjectByName(aTableName);
    if (!bo)
        return false;
    bo->SetParent(nullptr); // floats a docked edit form
    bo->SetID(aID);
    return true;
}

QPushButton *MakeViewButton(QWidget *aOwner, QWidget *aHolder, int aHeight)
{
    auto *button = new QPushButton(QStringLiteral("View"), aOwner);
    button->setObjectName(QStringLiteral("ViewButton"));
    button->setParent(aHolder);
    // Without a focus policy a click on the button leaves the focus in the control beside it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(40, aHeight);
    // Position 0 puts the button in front of the control. A holder without a box layout still gets
    // the button as a child, but does not arrange it.
    if (auto *row = qobject_cast<QBoxLayout *>(aHolder->layout()))
        row->insertWidget(0, button);
    // Needed because setParent hides a widget, even one that was visible before.
    button->show();
    return button;
}

namespace {

// The ID a field holds: -1 for none, NULL or below 1; above the range of an int, the largest int.
int FieldID(const TField *aField)
{
    if (!aField || aField->IsNull() || aField->AsLargeInt() < 1)
        return -1;
    // The limit keeps a large value from wrapping: 3,000,000,000 becomes 2,147,483,647, where a
    // plain cast would give a negative number that looks like no ID.
    return int(qMin<qint64>(aField->AsLargeInt(), std::numeric_limits<int>::max()));
}

// An ID above 0 goes into the field; any other makes it NULL.
void StoreID(TFieldDataLink &aLink, int aID)
{
    TField *field = aLink.Field();
    if (!field)
        return;
    if (aID > 0)
        field->SetAsInteger(aID);
    else
        field->Clear();
}

} // namespace

// Puts a panel in the control's place and the control inside it, so that a View button can later
// stand beside it. The panel is larger by the margins: a control of 100 by 20 with a side margin
// of 1 gets a panel of 102 by 22.
TvqSaveablePanel *MakeControlHolder(QWidget *aControl, int aSideMargin)
{
    QWidget *parent = aControl->parentWidget();
    auto *panel = new TvqSaveablePanel(parent);
    panel->setObjectName(aControl->objectName() + QStringLiteral("Holder"));
    panel->setGeometry(aControl->x(), aControl->y(), aControl->width() + 2 * aSideMargin,
                       aControl->height() + 2);
    // This has to come before the control moves into the panel: replaceWidget finds it only while
    // it is still in the parent's layout.
    if (parent && parent->layout())
        parent->layout()->replaceWidget(aControl, panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(aSideMargin, 1, aSideMargin, 1);
    row->setSpacing(2);
    aControl->setParent(panel);
    row->addWidget(aControl, 1);
    panel->MainControl = aControl;
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    aControl->show();
    // A panel without a parent would open as a window of its own, so it stays hidden until it is
    // placed.
    if (parent)
        panel->show();
    return panel;
}

void PaintCombo(QWidget *aWidget, const QColor &aColour)
{
    // A widget that merely inherits these colours is still given its own palette, which the
    // WA_SetPalette test ensures; otherwise a later change in its parent would recolour it.
    QPalette p = aWidget->palette();
    // A new palette is sent to the widget and its children even when it is the same.
    if (p.color(QPalette::Base) == aColour && p.color(QPalette::Window) == aColour &&
        p.color(QPalette::Button) == aColour && aWidget->testAttribute(Qt::WA_SetPalette))
        return;
    p.setColor(QPalette::Base, aColour);
    p.setColor(QPalette::Window, aColour);
    p.setColor(QPalette::Button, aColour);
    aWidget->setPalette(p);
}

void FillWithColour(QWidget *aWidget, const QColor &aColour)
{
    QPalette p = aWidget->palette();
    p.setColor(QPalette::Base, aColour);
    p.setColor(QPalette::Window, aColour);
    aWidget->setPalette(p);
    // A plain child widget does not paint its Window colour by itself, so the palette alone would
    // not show.
    aWidget->setAutoFillBackground(true);
}

void HoldInPopup(TvqPopupEdit &aEdit, TvqSaveablePanel *aHolder)
{
    aHolder->setObjectName(QStringLiteral("SearchListHolder"));
    aHolder->resize(250, 300);
    aEdit.SetPopupControl(aHolder);
}

// aList and aPicked are captured by reference and must live as long as these callbacks can run.
// The flag is raised before the popup is closed, because the closing code, such as
// TvqDBSearchableIDCombo::CloseUp, takes the item only when it finds the flag set.
void HoldPickListInPopup(TvqPopupEdit &aEdit, TvqSearchableList &aList, bool &aPicked)
{
    HoldInPopup(aEdit, aList.HolderPanel);
    aList.HolderControl = aEdit.PopupWindow();
    // Enter, a double-click or a click on an item takes it; closing the list otherwise takes nothing.
    aList.OnPressReturn = [&aEdit, &aPicked](QObject *) {
        aPicked = true;
        aEdit.CloseUpPopup();
    };
    QObject::connect(&aList, &QListWidget::itemClicked, &aEdit, [&aEdit, &aPicked] {
        aPicked = true;
        aEdit.CloseUpPopup();
    });
}

void RefreshList(TvqSearchableListBase &aList)
{
    if (!aList.SQLStr.isEmpty())
        aList.Refresh(true);
}

// The menu is a child of the edit and keeps aRefresh, so whatever that function captures has to
// live as long as the edit.
TvqPopupMenu *RefreshDataMenu(TvqPopupEdit &aEdit, std::function<void()> aRefresh)
{
    auto *menu = new TvqPopupMenu(&aEdit);
    menu->AddItem(
        QStringLiteral("&Refresh Data"), [refresh = std::move(aRefresh)](QObject *) { refresh(); }, QString(),
        48);
    return menu;
}

void ToggleDropDown(QComboBox &aCombo)
{
    if (aCombo.view() && aCombo.view()->isVisible())
        aCombo.hidePopup();
    else
        aCombo.showPopup();
}

bool StartEditing(TFieldDataLink &aLink)
{
    // A control without a data source has no record to protect, so the change is allowed.
    if (!aLink.DataSource())
        return true;
    if (aLink.Editing())
        return true;
    try {
        // A refusal ends in false however it comes: by the answer itself, by EAbort without a
        // message, or by another exception whose text is shown.
        return aLink.Edit();
    } catch (const EAbort &) {
    } catch (const std::exception &E) {
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
    }
    return false;
}

// True means that nothing is left waiting, either because there was no change to write or because
// the write succeeded. EditExit relies on this to decide whether the user may leave.
bool WritePendingChange(TFieldDataLink &aLink)
{
    if (!aLink.IsModified() || !aLink.Editing())
        return true;
    try {
        aLink.UpdateRecord();
        return true;
    } catch (const std::exception &E) {
        // Marking the link again keeps the change pending whatever the failed call left behind;
        // the next call then tries once more instead of answering true.
        aLink.Modified();
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
        return false;
    }
}

// Answers true when the key is used up here and false when the edit should handle it itself. Enter
// only opens the list; a printable key opens it and becomes the first character of the search.
bool SearchableComboKeyDown(TvqPopupEdit &aEdit, QWidget &aList, QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        aEdit.DropDown();
        return true;
    }
    // A text that can be typed takes Shift's capitals itself; a lookup searches every printable key.
    if (!aEdit.TextReadOnly() && (event->modifiers() & Qt::ShiftModifier))
        return false;
    // A first blank opens nothing: it would search for the blank alone.
    const QString text = TypedSearchText(event, false);
    if (text.isEmpty())
        return false;
    aEdit.DropDown();
    // The list may have declined to open; the key still counts as used, so it does not end up in
    // the edit.
    if (!aEdit.DroppedDown())
        return true;
    // The list hears the key as typed, capitals and all.
    QKeyEvent key(QEvent::KeyPress, event->key(), event->modifiers(), text);
    // sendEvent delivers before it returns, so an event on the stack is enough here.
    QApplication::sendEvent(&aList, &key);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TvqBaseComboBox

TvqBaseComboBox::TvqBaseComboBox(QWidget *aOwner) : QComboBox(aOwner)
{
    CreateGUI();
    // The blank entry carries no data, so a TvqComboBox that has not loaded a list yet has a
    // current item but no ID, and its ID() answers -1.
    addItem(QStringLiteral("   "));
}

void TvqBaseComboBox::CreateGUI()
{
    setMaxVisibleItems(15);
    setFrame(false);
    // A fixed list: typing searches the entries, nothing else can be entered.
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

TvqSaveablePanel *TvqBaseComboBox::HolderPanel()
{
    // Made on the first call, from the parent, position and size the combo has at that moment.
    if (!FHolderPanel)
        FHolderPanel = MakeControlHolder(this, 1);
    return FHolderPanel;
}

void TvqBaseComboBox::SetOnViewButtonClick(std::function<void()> aOnClick)
{
    if (!FViewButton)
        FViewButton = MakeViewButton(this, HolderPanel(), height());
    FOnViewButtonClick = std::move(aOnClick);
    // Drops the connection of an earlier call; otherwise one click would run the handler once for
    // each call.
    FViewButton->disconnect(this);
    connect(FViewButton, &QPushButton::clicked, this, [this] {
        if (FOnViewButtonClick)
            FOnViewButtonClick();
    });
    FHolderPanel->resize(FHolderPanel->width() + FViewButton->width() + 2, FHolderPanel->height());
}

void TvqBaseComboBox::SetParent(QWidget *aParent)
{
    // Once a holder exists it is what moves, taking the combo and its View button along. Only when
    // the holder itself is the new parent does the combo move alone.
    if (FHolderPanel && aParent != FHolderPanel)
        FHolderPanel->setParent(aParent);
    else
        setParent(aParent);
}

void TvqBaseComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ToggleDropDown(*this);
        // An Enter that is not accepted would travel on to the parent, where a dialog would press
        // its default button.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TvqBaseComboBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    showPopup();
    event->accept();
}

void TvqBaseComboBox::showPopup()
{
    if (view())
        view()->setMinimumWidth(width());
    QComboBox::showPopup();
}

// ---------------------------------------------------------------------------------------------
// TvqBaseDBCombo

TvqBaseDBCombo::TvqBaseDBCombo(QWidget *aOwner) : TvqBaseComboBox(aOwner)
{
    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
}

TvqBaseDBCombo::~TvqBaseDBCombo()
{
    // The callbacks hold this object, and the link is destroyed after this body has run; clearing
    // them keeps it from calling into a combo that is already partly gone.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
}

void TvqBaseDBCombo::SetDataField(const QString &aField)
{
    FDataLink.SetFieldName(aField);
}

void TvqBaseDBCombo::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    // Shows the current record at once; while no field name is set, DataChange returns without
    // doing anything.
    DataChange();
}

void TvqBaseDBCombo::SetID(int aValue)
{
    FID = aValue;
}

void TvqBaseDBCombo::showPopup()
{
    // Repeated calls while the list is open must not run InitPopup again, because it would replace
    // the OldID that CloseUp compares with.
    if (!FPopupOpen) {
        FPopupOpen = true;
        InitPopup();
    }
    TvqBaseComboBox::showPopup();
}

void TvqBaseDBCombo::hidePopup()
{
    TvqBaseComboBox::hidePopup();
    if (FPopupOpen) {
        // The flag falls before CloseUp runs, so another hidePopup, even one set off by a message
        // from within, does not write the choice twice.
        FPopupOpen = false;
        CloseUp();
    }
}

void TvqBaseDBCombo::InitPopup()
{
    // Only a choice puts the record into editing (CloseUp): a list looked at and left changes nothing.
    OldID = FID;
}

void TvqBaseDBCombo::WriteID(TField &aField)
{
    aField.SetAsInteger(FID);
}

void TvqBaseDBCombo::CloseUp()
{
    // Opened on 5 and left on 5, the list changes nothing. With 8 chosen, the record goes into
    // editing, 8 is written and OldID becomes 8, so closing the list again writes nothing.
    DataModified = FID != OldID;
    if (!DataModified)
        return;
    TField *field = FDataLink.Field();
    if (!field)
        return;
    // On a refusal DataModified stays true, so DataChange does not replace the shown choice with
    // the record's ID.
    if (!StartEditing(FDataLink))
        return;
    try {
        WriteID(*field);
        DataModified = false;
        OldID = FID;
    } catch (const std::exception &E) {
        // The choice stays shown and pending, so the user can correct it or post it again.
        FDataLink.Modified();
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
        setFocus();
    }
}

void TvqBaseDBCombo::DataChange()
{
    if (FDataLink.FieldName().isEmpty())
        return;
    // A record read again holds the ID already shown: its name and colour are not looked up again.
    // A choice not yet written stays (the record starting its edit for it tells this combo too).
    if (const int id = FieldID(FDataLink.Field()); id < 1) {
        if (!DataModified && FID != -1)
            SetID(-1);
    } else if (!DataModified && id != FID) {
        SetID(id);
    }
    // OldID follows the record unless a choice is waiting, so the next comparison starts from what
    // the record holds.
    if (!DataModified)
        OldID = FID;
    // An ID of 1 leaves the button off, like no ID at all; TvqComboBox draws the line at the same
    // place.
    if (ViewButton())
        ViewButton()->setEnabled(FID > 1);
}

void TvqBaseDBCombo::UpdateData()
{
    // Supplies the value when the link asks for it; StoreID turns an ID below 1 into NULL.
    StoreID(FDataLink, FID);
}

// ---------------------------------------------------------------------------------------------
// TvqComboBox

TvqComboBox::TvqComboBox(QWidget *aOwner, const QString &aSQLStr) : TvqBaseComboBox(aOwner)
{
    PaintCombo(this, ColorFromTColor(0xFFFFFF));
    PopupMenu = new TvqPopupMenu(this);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { ValueChanged(); });
    if (!aSQLStr.isEmpty())
        SetSQLStr(aSQLStr);
}

void TvqComboBox::SetSQLStr(const QString &aSQLStr)
{
    static const QString caption = QStringLiteral("Refresh Data");
    // The statement can be set repeatedly, but the menu gets its refresh item only once.
    if (!PopupMenu->ItemByCaption(caption)) {
        QAction *refresh = PopupMenu->AddItem(
            caption, [this](QObject *) { RefreshData(); },
            QStringLiteral("Get data from database to bring drop down list up to date"), 48);
        refresh->setObjectName(QStringLiteral("miRefreshData"));
    }
    FSQLStr = aSQLStr;
    RefreshData();
}

void TvqComboBox::RefreshData()
{
    TvqBusyCursor wait;
    // With signals on, emptying the list would run ValueChanged, and with a View button present
    // ID() would then complain that no item is selected.
    const QSignalBlocker block(this);
    clear();
    setCurrentText(QString());
    if (FSQLStr.isEmpty())
        return;
    try {
        const TvqIDStore *store = ListStore()->ReturnStore(FSQLStr, NeedsRefresh);
        for (int i = 0; i < store->Count(); ++i) {
            const TvqStringObject *entry = store->StringObject(i);
            // An entry without an object gets an invalid QVariant rather than 0, which lets ID()
            // tell a missing ID from a real one.
            addItem(store->Strings(i), entry ? QVariant(entry->ID) : QVariant());
        }
    } catch (const Exception &e) {
        // Entries added before the failure are removed, so a partial list is not mistaken for the
        // whole.
        clear();
        ShowMessageOrTrace(e.Message());
    }
}

// Reads the ID from the current list entry, not from FID. Both failures answer -1 and also show a
// message, so call it only where a message is acceptable.
int TvqComboBox::ID()
{
    if (currentIndex() < 0) {
        ShowTimedMessage(QStringLiteral("Cannot access ID, no item selected from the list"));
        return -1;
    }
    const QVariant entry = currentData();
    if (!entry.isValid()) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(QStringLiteral("No record found for this ID"));
        return -1;
    }
    return entry.toInt();
}

void TvqComboBox::SetID(int aID)
{
    // The search runs from the end, so among entries with the same ID the last one is selected. If
    // none matches, the selection stays as it was while FID still takes the new value.
    for (int i = count() - 1; i >= 0; --i)
        if (itemData(i).isValid() && itemData(i).toInt() == aID) {
            setCurrentIndex(i);
            break;
        }
    FID = aID;
}

void TvqComboBox::SetTableName(const QString &aTableName)
{
    if (aTableName == FTableName)
        return;
    FTableName = aTableName;
    SetOnViewButtonClick([this] { ViewClick(); });
}

void TvqComboBox::ViewClick()
{
    const int id = ID();
    // IDs below 2 count as no record, which covers the -1 from ID() as well as an ID of 1.
    if (id < 2) {
        ShowTimedMessageFmt(QStringLiteral("No \"%s\" record selected"), {FTableName});
        return;
    }
    ShowBusinessObjectRecord(FTableName, id);
}

void TvqComboBox::ValueChanged()
{
    // ID() is asked only when there is a button to set, since it can bring up a message.
    if (ViewButton())
        ViewButton()->setEnabled(ID() > 1);
}

void TvqComboBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (!PopupMenu->isEmpty())
        PopupMenu->popup(event->globalPos());
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// TvqDBSearchableIDCombo

TvqDBSearchableIDCombo::TvqDBSearchableIDCombo(QWidget *aOwner, const QString &aResourceName)
    : TvqPopupEdit(aOwner)
{
    // Two resources belong to one name: for "Customer", the one called "CustomerList" fills the
    // list, and "Customer" itself supplies the statement that turns a single ID into its text.
    SearchableList = new TvqSearchableList(
        nullptr,
        ResourceSQLText(aResourceName.isEmpty() ? QString() : aResourceName + QStringLiteral("List")));
    SQLStr = ResourceSQLText(aResourceName);
    HoldPickListInPopup(*this, *SearchableList, FPicked);
    SetControlHint(this, toolTip());
    // A read-only text also makes SearchableComboKeyDown send capitals typed with Shift to the
    // search.
    SetTextReadOnly(true);
    PopupMenu = RefreshDataMenu(*this, [this] {
        // Forgetting the last statement makes the next lookup of a name go to the database, since
        // a renamed record would otherwise keep its old text.
        FReadSQL.clear();
        RefreshList(*SearchableList);
    });

    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
}

TvqDBSearchableIDCombo::~TvqDBSearchableIDCombo()
{
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
}

TvqDBLookup *TvqDBSearchableIDCombo::DependentControl() const
{
    // The cast holds because SetDependentControl accepts nothing but a TvqDBLookup.
    return static_cast<TvqDBLookup *>(FDependentControl.data());
}

void TvqDBSearchableIDCombo::SetDependentControl(TvqDBLookup *aLookup)
{
    FDependentControl = aLookup;
}

void TvqDBSearchableIDCombo::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    DataChange();
}

void TvqDBSearchableIDCombo::SetID(int aValue)
{
    // Setting the ID already held neither queries nor marks the record as modified.
    if (aValue == FID)
        return;
    QString text;
    if (Nameable(aValue) && !SQLStr.isEmpty() && DBConnected) {
        // The same ID again (a line cleared and set back) is not even written into its statement.
        const bool known = !FReadSQL.isEmpty() && aValue == FReadID && SQLStr == FReadFrom;
        const QString sql = known ? QString() : FormatSQL(SQLStr, {aValue});
        if (known || sql == FReadSQL) {
            text = FReadText;
        } else if (TvqQuery *q = ExecQ()) {
            // Cleared before the query so that a failure leaves nothing remembered and the next
            // call reads again.
            FReadSQL.clear();
            try {
                q->RefreshData(sql);
                if (q->Active() && !q->IsEmpty() && q->FieldCount() > 0)
                    text = q->Fields()[0]->AsString();
                // An answer without rows is remembered too, with an empty text, so a missing ID is
                // not queried again each time it comes back.
                if (q->Active()) {
                    FReadSQL = sql;
                    FReadFrom = SQLStr;
                    FReadID = aValue;
                    FReadText = text;
                }
            } catch (const std::exception &E) {
                DebugLog(QString::fromUtf8(E.what()));
            }
            q->CloseUnprepare();
        }
    }
    // The ID is kept even when no text was found for it; the control then shows blank but still
    // holds the ID.
    FID = aValue;
    SetText(text);
    // A pick, or a master clearing this choice, is a change the record takes when it is written.
    if (!FShowing)
        FDataLink.Modified();
}

void TvqDBSearchableIDCombo::DataChange()
{
    if (FDataLink.FieldName().isEmpty())
        return;
    // Tells SetID that it is only showing the record; without it, moving to another record would
    // mark that record as modified.
    FShowing = true;
    SetID(FieldID(FDataLink.Field()));
    FShowing = false;
    DataModified = true;
}

void TvqDBSearchableIDCombo::UpdateData()
{
    StoreID(FDataLink, FID);
}

void TvqDBSearchableIDCombo::InitPopup()
{
    // A pick from an earlier opening must not count if this one is closed without a choice.
    FPicked = false;
    SetPopupWidth(width());
}

void TvqDBSearchableIDCombo::DefaultPopup()
{
    // The list is prepared first, as Find can only select the current ID among the entries that
    // are there.
    SearchableList->PrepareDropDown();
    SearchableList->Find(FID);
}

void TvqDBSearchableIDCombo::Popup()
{
    // A handler replaces DefaultPopup entirely, so it has to prepare the list and find the current
    // entry itself.
    if (OnPopup)
        OnPopup();
    else
        DefaultPopup();
}

void TvqDBSearchableIDCombo::CloseUp()
{
    if (FPicked && !CloseCancelled() && !FDataLink.FieldName().isEmpty() && SearchableList->currentItem()) {
        const int picked = SearchableList->ID();
        // Picking the current ID again leaves both the record and the dependent lookup alone. If 8
        // is picked over 5 and the write is refused, FRefusedID becomes 8, and EditExit then holds
        // the user here without repeating the message.
        if (picked != FID && StartEditing(FDataLink)) {
            SetID(picked);
            if (TvqDBLookup *dependent = DependentControl())
                dependent->SetID(-1);
            // The pick goes into the record at once, so what follows from it (a line's price and
            // discount) shows while the user is still on the record; a refusal is told now.
            FRefusedID = WritePendingChange(FDataLink) ? 0 : picked;
        }
    }
    FPicked = false;
    // Done after every closing, picked or not, so the next opening does not start with an old
    // search.
    SearchableList->ClearSearch();
}

bool TvqDBSearchableIDCombo::EditKeyDown(QKeyEvent *event)
{
    // The base class sees the key only when the search has declined it.
    return SearchableComboKeyDown(*this, *SearchableList, event) || TvqPopupEdit::EditKeyDown(event);
}

void TvqDBSearchableIDCombo::EditExit()
{
    // A refused pick stays shown and pending; the user stays here to correct it (told once, when
    // it was picked).
    if (FRefusedID != 0 && FRefusedID == FID && FDataLink.IsModified())
        Edit()->setFocus();
    else if (!WritePendingChange(FDataLink))
        Edit()->setFocus();
    else
        FRefusedID = 0;
    DataModified = false;
}
