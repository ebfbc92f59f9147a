/*
 * Binds drop-down lists to dataset fields. A stored ID, image index or text selects the row to
 * show, and a user's pick travels back through the data link. The state and type lists are copied
 * out of two shared caches; small keeper objects save a cache's settings on construction and
 * restore them on destruction, so a keeper's scope marks how long the cache is borrowed. Code that
 * changes a selection itself blocks the combo's signals or raises a showing flag, so that showing
 * a value is not mistaken for a user's edit. The derived list combos set their table and column
 * first and connect their signals last.
 */
#include "controls/uDBCombos.h"

#include "controls/uEditControls.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uStatus.h"
#include "data/uSystemSettings.h"
#include "data/uTypes.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Format.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

// Copies the pairs by value, so the result stays valid when the store is cleared or refilled
// afterwards. A null store gives an empty list.
TvqValueList PairsOf(const TvqIDStore *aStore)
{
    TvqValueList pairs;
    if (aStore)
        for (int i = 0; i < aStore->Count(); ++i)
            pairs.append({aStore->Strings(i), aStore->GetID(i)});
    return pairs;
}

// The counterpart of PairsOf: replaces the whole content of the store and keeps the order of the
// saved pairs. A null store is left alone.
void RefillStore(TvqIDStore *aStore, const TvqValueList &aPairs)
{
    if (!aStore)
        return;
    aStore->Clear();
    for (const auto &[text, id] : aPairs)
        aStore->AddPair(text, id);
}

// Puts the status cache back as it was found: its table, filter, list and current row. The
// combos share the cache with every other user of it, so a combo only borrows it.
class TStatusCacheKeeper
{
  public:
    // Without a connection the query is not even asked for and FQ stays null, which turns both the
    // saving and the restoring into no-ops. Users of Q() must reckon with null.
    TStatusCacheKeeper() : FQ(DBConnected ? StatusQ() : nullptr)
    {
        if (!FQ)
            return;
        FLinkTable = FQ->LinkTable();
        FFilter = FQ->Filter();
        FFiltered = FQ->Filtered();
        FList = PairsOf(FQ->StatusList.get());
        // -1 stands for "no current row"; the destructor looks for a row only when the ID is above
        // 0.
        FRowID = FQ->StatusItem ? FQ->StatusItem->ID : -1;
    }
    ~TStatusCacheKeeper()
    {
        if (!FQ)
            return;
        // An exception that leaves a destructor can end the program, so a failure while restoring
        // is logged and goes no further.
        try {
            // The setters run only for values that differ, which spares the cache needless work
            // when the borrower changed nothing.
            if (!FLinkTable.isEmpty() && FQ->LinkTable() != FLinkTable)
                FQ->SetLinkTable(FLinkTable);
            if (FQ->Filter() != FFilter)
                FQ->SetFilter(FFilter);
            if (FQ->Filtered() != FFiltered)
                FQ->SetFiltered(FFiltered);
            // The list goes back after the table and filter, because setting the link table fills
            // StatusList anew (StatesOf relies on that) and would overwrite an earlier refill.
            RefillStore(FQ->StatusList.get(), FList);
            // The row is sought last, once the old table and filter again decide which rows can be
            // found.
            if (FQ->Active() && FRowID > 0)
                FQ->Locate(QStringLiteral("ID"), FRowID);
        } catch (const std::exception &E) {
            DebugLog(QString::fromUtf8(E.what()));
        }
    }
    TvqStatusQ *Q() const { return FQ; }

  private:
    TvqStatusQ *FQ;
    QString FLinkTable;
    QString FFilter;
    bool FFiltered = false;
    TvqValueList FList;
    int FRowID = -1;
};

// The same borrowing for the types cache. LinkTable and LinkField are plain members here, so
// assigning them filters nothing by itself; the filter text and its on/off state are therefore
// restored separately. The current row is not saved.
class TTypesCacheKeeper
{
  public:
    TTypesCacheKeeper() : FQ(DBConnected ? TypesQ() : nullptr)
    {
        if (!FQ)
            return;
        FLinkTable = FQ->LinkTable;
        FLinkField = FQ->LinkField;
        FFilter = FQ->Filter();
        FFiltered = FQ->Filtered();
        FList = PairsOf(FQ->TypesList.get());
    }
    ~TTypesCacheKeeper()
    {
        if (!FQ)
            return;
        try {
            FQ->LinkTable = FLinkTable;
            FQ->LinkField = FLinkField;
            if (FQ->Filter() != FFilter)
                FQ->SetFilter(FFilter);
            if (FQ->Filtered() != FFiltered)
                FQ->SetFiltered(FFiltered);
            RefillStore(FQ->TypesList.get(), FList);
        } catch (const std::exception &E) {
            DebugLog(QString::fromUtf8(E.what()));
        }
    }
    TvqTypesQ *Q() const { return FQ; }

  private:
    TvqTypesQ *FQ;
    QString FLinkTable;
    QString FLinkField;
    QString FFilter;
    bool FFiltered = false;
    TvqValueList FList;
};

// Signals are blocked so that a refill does not look like a change of value. The row holding aID
// is selected, else the first row, else none. With the IDs 3, 5 and 8, an aID of 5 selects index 1
// and an aID of 9 selects index 0; an empty list gives -1.
void FillItems(QComboBox *aCombo, const TvqValueList &aList, int aID)
{
    const QSignalBlocker block(aCombo);
    aCombo->clear();
    for (const auto &[text, id] : aList)
        aCombo->addItem(text, id);
    const int at = aCombo->findData(aID);
    aCombo->setCurrentIndex(at >= 0 ? at : (aCombo->count() > 0 ? 0 : -1));
}

// Reads back what FillItems stored. An item without data yields the ID 0, because toInt() of an
// invalid variant is 0.
TvqValueList ItemsOf(const QComboBox *aCombo)
{
    TvqValueList list;
    for (int i = 0; i < aCombo->count(); ++i)
        list.append({aCombo->itemText(i), aCombo->itemData(i).toInt()});
    return list;
}

// The position in the list is the day number: index 1 is Monday, index 7 is Sunday, and index 0 is
// a single space for no day. DayNumber, DayName and SetID depend on this order.
const QStringList &DayNames()
{
    static const QStringList names{QStringLiteral(" "),        QStringLiteral("Monday"),
                                   QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                                   QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                   QStringLiteral("Saturday"), QStringLiteral("Sunday")};
    return names;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqCachedListCombo

TvqCachedListCombo::TvqCachedListCombo(QWidget *aOwner, int aColour, const QString &aMenuName,
                                       const QString &aRefreshHint, std::function<void()> aRefreshCache)
    : TvqBaseDBCombo(aOwner)
{
    PaintCombo(this, ColorFromTColor(aColour));
    auto *menu = new TvqPopupMenu(this);
    menu->setObjectName(aMenuName);
    // The cache is read again only when connected, but the items are reloaded either way. The
    // handler may hold "this" because the menu is a child of the combo and is destroyed with it.
    // ReloadItems is pure virtual here, so it may run from the later click but not from this
    // constructor.
    menu->AddItem(
        QStringLiteral("Refresh"),
        [this, refresh = std::move(aRefreshCache)](QObject *) {
            if (DBConnected)
                refresh();
            ReloadItems();
        },
        aRefreshHint, 48);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint &at) { menu->popup(mapToGlobal(at)); });
}

// Qt emits "activated" for a user's choice only, so setting an index in code never runs CloseUp. A
// change of index by itself merely updates the "View" button.
void TvqCachedListCombo::ConnectCombo()
{
    SetOnViewButtonClick([this] { ViewClick(); });
    connect(this, &QComboBox::currentIndexChanged, this, [this] { ValueChanged(); });
    connect(this, &QComboBox::activated, this, [this] { CloseUp(); });
}

TvqValueList TvqCachedListCombo::ValueList() const
{
    return ItemsOf(this);
}

// The ID held in FID decides the selection in the new list; FID itself does not change.
void TvqCachedListCombo::SetValueList(const TvqValueList &aList)
{
    FillItems(this, aList, FID);
}

// Reloading at each drop-down picks up what other users of the cache have changed since the last
// time.
void TvqCachedListCombo::InitPopup()
{
    TvqBaseDBCombo::InitPopup();
    ReloadItems();
}

// Works from FID rather than from the current index, so FID must be set before this runs. An ID of
// 1 or below leaves the button disabled, an ID of 2 enables it.
void TvqCachedListCombo::ValueChanged()
{
    if (ViewButton())
        ViewButton()->setEnabled(FID > 1);
}

// ---------------------------------------------------------------------------------------------
// TvqStatusCombo

TvqStatusCombo::TvqStatusCombo(QWidget *aOwner, const QString &aLinkTable, const QString &aDataField)
    : TvqCachedListCombo(aOwner, ComboColours::Status, QStringLiteral("StatusMenu"),
                         QStringLiteral("Refresh the \"Status Items\" list"), [] { StatusQ()->Refresh(); })
{
    SetLinkTable(aLinkTable);
    SetDataField(aDataField);
    ConnectCombo();
}

// The returned list is a copy made before the keeper's destructor runs, so restoring the cache
// cannot alter it. No connection or a blank table name gives an empty list.
TvqValueList TvqStatusCombo::StatesOf(const QString &aLinkTable)
{
    TStatusCacheKeeper keeper;
    if (!keeper.Q() || aLinkTable.trimmed().isEmpty())
        return {};
    keeper.Q()->SetLinkTable(aLinkTable);
    return PairsOf(keeper.Q()->StatusList.get());
}

void TvqStatusCombo::SetLinkTable(const QString &aLinkTable)
{
    FLinkTable = aLinkTable;
    ReloadItems();
}

void TvqStatusCombo::ReloadItems()
{
    FillItems(this, StatesOf(FLinkTable), FID);
}

// Looks the state up in the cache, then selects its row. A state found there but not listed is
// appended: with the IDs 3 and 4 listed, a known state 9 becomes index 2. An ID that is neither
// listed nor found shows the first row in the default colour, while FID keeps the value given.
void TvqStatusCombo::SetID(int aValue)
{
    FID = aValue;
    QString name;
    QColor colour = ColorFromTColor(ComboColours::Status);
    if (DBConnected && aValue > 0) {
        // The keeper lives only in this block, so the cache is back in its old state before the
        // combo is touched. The located item counts only if its ID is the one asked for.
        TStatusCacheKeeper keeper;
        if (TvqStatusItem *item = keeper.Q()->LocateID(aValue); item && item->ID == aValue) {
            name = item->FullName;
            colour = ColorFromTColor(keeper.Q()->IncludeColor ? item->Color : TvqStatusQ::NoStateColor);
        }
    }
    // With signals blocked, the index change does not reach ValueChanged, hence the direct call at
    // the end.
    const QSignalBlocker block(this);
    int at = findData(aValue);
    if (at < 0 && !name.isEmpty()) {
        addItem(name, aValue);
        at = count() - 1;
    }
    setCurrentIndex(at >= 0 ? at : (count() > 0 ? 0 : -1));
    PaintCombo(this, colour);
    ValueChanged();
}

void TvqStatusCombo::CloseUp()
{
    // The item's own ID: the cache's names are those read at its start, so a state added since
    // would be taken for none.
    if (currentIndex() >= 0 && currentData().isValid())
        FID = currentData().toInt();
    else if (currentIndex() >= 0 && DBConnected)
        FID = StatusQ()->IDByName(currentText());
    TvqBaseDBCombo::CloseUp();
    // Running SetID again paints the combo in the colour of the state just picked. While
    // DataModified is still set after the inherited close-up, the display stays as it is.
    if (!DataModified)
        SetID(FID);
}

void TvqStatusCombo::ViewClick()
{
    if (FID <= 0) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(
                QStringLiteral("No record chosen for \"StatusID\", (or value may not have been "
                               "\"posted\" to the database) cannot show edit-window."));
        return;
    }
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Status"));
    if (!bo)
        return;
    // The dataset is pointed at this combo's table before the ID is set, so that the record is
    // looked for among that table's states. A dataset of another class gives null from the cast
    // and skips the step.
    if (auto *linked = qobject_cast<TvqLinkTableQ *>(bo->Dataset()))
        linked->SetLinkTable(FLinkTable);
    bo->SetParent(nullptr);
    bo->SetID(FID);
}

// ---------------------------------------------------------------------------------------------
// TvqTypesCombo

TvqTypesCombo::TvqTypesCombo(QWidget *aOwner, const QString &aLinkTable, const QString &aDataField,
                             const QString &aSharedIDField)
    : TvqCachedListCombo(aOwner, ComboColours::Types, QStringLiteral("TypesMenu"),
                         QStringLiteral("Refresh the list"), [] { TypesQ()->Refresh(); })
{
    // Assigned directly instead of through SetLinkTable, which would reload while the link field
    // is still blank. SetLinkField below then does the single reload with both values known.
    FLinkTable = aLinkTable;
    SetDataField(aDataField);
    SetLinkField(aSharedIDField.trimmed().isEmpty() ? aDataField : aSharedIDField);
    ConnectCombo();
}

// Both members must be set before ActivateFilter, which applies them and fills TypesList. The
// result is copied before the keeper restores the cache. A blank table or column gives an empty
// list.
TvqValueList TvqTypesCombo::TypesOf(const QString &aLinkTable, const QString &aLinkField)
{
    TTypesCacheKeeper keeper;
    if (!keeper.Q() || aLinkTable.trimmed().isEmpty() || aLinkField.trimmed().isEmpty())
        return {};
    keeper.Q()->LinkTable = aLinkTable;
    keeper.Q()->LinkField = aLinkField;
    keeper.Q()->ActivateFilter();
    return PairsOf(keeper.Q()->TypesList.get());
}

void TvqTypesCombo::SetLinkTable(const QString &aLinkTable)
{
    FLinkTable = aLinkTable;
    ReloadItems();
}

void TvqTypesCombo::SetLinkField(const QString &aLinkField)
{
    FLinkField = aLinkField;
    ReloadItems();
}

void TvqTypesCombo::ReloadItems()
{
    FillItems(this, TypesOf(FLinkTable, FLinkField), FID);
}

// Unlike the state combo, this one has no colour per value, and it asks the cache for a name only
// when the ID is not in the list. An ID without a name falls back to the first row, with FID still
// holding the ID.
void TvqTypesCombo::SetID(int aValue)
{
    FID = aValue;
    const QSignalBlocker block(this);
    int at = findData(aValue);
    if (at < 0 && aValue > 0 && DBConnected) {
        // A type of another table or column still shows its name.
        const QString name = TypesQ()->NameByID(aValue);
        if (!name.isEmpty()) {
            addItem(name, aValue);
            at = count() - 1;
        }
    }
    setCurrentIndex(at >= 0 ? at : (count() > 0 ? 0 : -1));
    ValueChanged();
}

void TvqTypesCombo::CloseUp()
{
    if (currentIndex() >= 0 && currentData().isValid()) {
        FID = currentData().toInt(); // as the state combo: a type added since the cache's start
    } else if (currentIndex() >= 0 && DBConnected) {
        // Reached only by an item without an ID of its own. The name is looked up with this
        // combo's table and column set, and the keeper puts the previous ones back at the end of
        // the block.
        TTypesCacheKeeper keeper;
        keeper.Q()->LinkTable = FLinkTable;
        keeper.Q()->LinkField = FLinkField;
        FID = keeper.Q()->IDByName(currentText());
    }
    TvqBaseDBCombo::CloseUp();
}

void TvqTypesCombo::ViewClick()
{
    if (FID <= 0) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(
                Format(QStringLiteral("No record chosen for \"%s\", (or value may not have been "
                                      "\"posted\" to the database) cannot show edit-window."),
                       {FLinkField}));
        return;
    }
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Types"));
    if (!bo)
        return;
    // Here both the table and the column narrow the dataset, and both are set before the ID
    // chooses the record.
    if (auto *linked = qobject_cast<TvqLinkTableQ *>(bo->Dataset())) {
        linked->SetLinkTable(FLinkTable);
        linked->LinkField = FLinkField;
    }
    bo->SetParent(nullptr);
    bo->SetID(FID);
}

// ---------------------------------------------------------------------------------------------
// TvqDOWCombo

TvqDOWCombo::TvqDOWCombo(QWidget *aOwner) : TvqBaseDBCombo(aOwner)
{
    // The items carry no data: their index is the day number, and index 0 is the blank row.
    const QSignalBlocker block(this);
    clear();
    addItems(DayNames());
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, [this] { CloseUp(); });
}

// The match is exact and case-sensitive: "Wednesday" gives 3, while the blank row at index 0 and
// unknown text both give -1.
int TvqDOWCombo::DayNumber(const QString &aText)
{
    const int at = DayNames().indexOf(aText);
    return at >= 1 ? at : -1;
}

// 7 gives "Sunday"; 0, 8 and -1 lie outside the range and give the blank row's single space.
QString TvqDOWCombo::DayName(int aNumber)
{
    return aNumber >= 1 && aNumber <= 7 ? DayNames().at(aNumber) : DayNames().first();
}

// An out-of-range value is shown as blank but stays in FID; WriteID checks the range again before
// storing.
void TvqDOWCombo::SetID(int aValue)
{
    FID = aValue;
    const QSignalBlocker block(this);
    setCurrentIndex(aValue >= 1 && aValue <= 7 ? aValue : 0);
}

// Picking the blank row sets FID to -1, which WriteID turns into NULL. A disabled combo keeps its
// ID.
void TvqDOWCombo::CloseUp()
{
    if (currentIndex() >= 0 && isEnabled())
        FID = DayNumber(currentText());
    TvqBaseDBCombo::CloseUp();
}

void TvqDOWCombo::WriteID(TField &aField)
{
    // Blank is no day: NULL, not the -1 of older rows.
    if (FID >= 1 && FID <= 7)
        aField.SetAsInteger(FID);
    else
        aField.Clear();
}

void TvqDOWCombo::SetDataField(const QString &aField)
{
    TvqBaseDBCombo::SetDataField(aField);
    // The look depends on the field being found at this moment. With no field, or with a writable
    // one, the combo stays as it is.
    const TField *f = FDataLink.Field();
    if (!f || !f->ReadOnly())
        return;
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    QPalette p = palette();
    p.setColor(QPalette::Text, ColorFromTColor(0x5A7692));
    p.setColor(QPalette::ButtonText, ColorFromTColor(0x5A7692));
    p.setColor(QPalette::WindowText, ColorFromTColor(0x5A7692));
    // The combo is disabled below, and the style would then draw its text from the disabled
    // colours, so these get the same colour.
    p.setColor(QPalette::Disabled, QPalette::Text, ColorFromTColor(0x5A7692));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, ColorFromTColor(0x5A7692));
    setPalette(p);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// TvqDBIconsCombo

TvqDBIconsCombo::TvqDBIconsCombo(QWidget *aOwner, TvqImageList *aImages) : QComboBox(aOwner)
{
    setMaxVisibleItems(15);
    SetControlHint(this, QStringLiteral("press spacebar to show image-list"));
    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] {
        if (TField *f = FDataLink.Field()) {
            // Index 0 and "nothing selected" (-1) both clear the field, in step with UserPicked.
            if (currentIndex() > 0)
                f->SetAsInteger(currentIndex());
            else
                f->Clear();
        }
        DataModified = false;
    };
    if (!aImages)
        if (TImageResourcesForm *images = ImageResources())
            aImages = images->FrameworkImageList;
    // Comes after the link's callbacks are set, and ends by showing the field's value.
    SetImages(aImages);
    connect(this, &QComboBox::activated, this, [this](int aIndex) { UserPicked(aIndex); });
}

// Members are destroyed after this body, so a callback fired while the link is torn down would run
// on a half-destroyed combo. Clearing the callbacks first prevents that.
TvqDBIconsCombo::~TvqDBIconsCombo()
{
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
}

// One item is added per image in list order, so an item's index is the image index that the field
// stores. The clearing and refilling drop the selection, hence the DataChange at the end. A null
// list leaves the combo empty.
void TvqDBIconsCombo::SetImages(TvqImageList *aImages)
{
    FImages = aImages;
    const QScopedValueRollback showing(FShowing, true);
    const QSignalBlocker block(this);
    clear();
    if (!aImages)
        return;
    setIconSize(aImages->Size());
    for (int i = 0; i < aImages->Count(); ++i)
        addItem(aImages->Icon(i), QString());
    setMinimumWidth(aImages->Width() + 24);
    if (view())
        view()->setMinimumWidth(aImages->Width() + 24);
    DataChange();
}

void TvqDBIconsCombo::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    DataChange();
}

// Shows the stored index if such an image exists. With 20 images, 19 is shown, while 20, -5 and an
// empty field show nothing. The rollback restores the earlier value of FShowing, so a call from
// within SetImages leaves the flag raised.
void TvqDBIconsCombo::DataChange()
{
    const QScopedValueRollback showing(FShowing, true);
    const QSignalBlocker block(this);
    const TField *f = FDataLink.Field();
    if (f && !f->AsString().isEmpty())
        setCurrentIndex(f->AsInteger() >= 0 && f->AsInteger() < count() ? f->AsInteger() : -1);
    else
        setCurrentIndex(-1);
}

void TvqDBIconsCombo::UserPicked(int aIndex)
{
    if (FShowing || FDataLink.FieldName().isEmpty())
        return;
    // The dataset must accept editing before the field is touched. If it refuses, the stored image
    // is shown again in place of the pick.
    if (!StartEditing(FDataLink)) {
        DataChange();
        return;
    }
    FDataLink.Modified();
    DataModified = true;
    TField *f = FDataLink.Field();
    if (!f)
        return;
    try {
        if (aIndex > 0)
            f->SetAsInteger(aIndex);
        else
            f->Clear(); // image 0 cannot be stored
    } catch (const std::exception &E) {
        // A value the field rejects is reported, and the focus stays here so that the user can
        // pick again.
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
        setFocus();
    }
}

// The space bar opens or closes the list and is not passed on to QComboBox.
void TvqDBIconsCombo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        ToggleDropDown(*this);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// OnUpdateData resets DataModified when it runs. If the pending change cannot be written, the
// focus is taken back.
void TvqDBIconsCombo::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (DataModified && !WritePendingChange(FDataLink))
        setFocus();
}

// ---------------------------------------------------------------------------------------------
// TvqDBBusObjCombo

TvqDBBusObjCombo::TvqDBBusObjCombo(QWidget *aOwner, const QString &aDataField)
    : TvqDBSearchableTextCombo(aOwner,
                               QStringLiteral(" SELECT \"Name\" FROM \"BusinessObjects\" WHERE NOT "
                                              "\"BusObjType\" = 'U' ORDER BY \"Name\" "),
                               true)
{
    SetDataField(aDataField);
    if (const TvqSystemSettings *settings = SystemSettings();
        settings && settings->BusinessObjectsColor.isValid())
        SetTextComboColour(this, settings->BusinessObjectsColor);
    FViewButton = MakeViewButton(this, HolderPanel(), height());
    FViewButton->setToolTip(QStringLiteral("click to view linked Business Object's record"));
    // The holder was sized for the combo alone, so it grows by the button and a gap of 2: a holder
    // 150 wide with a button of 24 becomes 176.
    FHolderPanel->resize(FHolderPanel->width() + FViewButton->width() + 2, FHolderPanel->height());
    // Level 99 still disables the button; 100 is the first level that enables it.
    if (CurrentSecurityLevel() <= 99) {
        FViewButton->setEnabled(false);
        FViewButton->setToolTip(
            QStringLiteral("Only users with Security Level above 99 can open Business Object records"));
    }
    connect(FViewButton, &QPushButton::clicked, this, &TvqDBBusObjCombo::ViewClick);
}

// Made on first use. The QPointer turns null if the panel is deleted elsewhere, and the next call
// then makes a new one.
TvqSaveablePanel *TvqDBBusObjCombo::HolderPanel()
{
    if (!FHolderPanel)
        FHolderPanel = MakeControlHolder(this, 0);
    return FHolderPanel;
}

// The field holds a name, but the record window needs an ID, so the ID is queried first. Without a
// connection, a match or a successful query it stays 0, and 0 is what is passed on.
void TvqDBBusObjCombo::ViewClick()
{
    int id = 0;
    if (DBConnected) {
        TvqQuery *q = ExecQ();
        try {
            q->RefreshData(QStringLiteral(" SELECT \"ID\" FROM \"BusinessObjects\" WHERE \"Name\" = %s "),
                           {QuotedSQLString(Text())});
            if (q->Active() && !q->IsEmpty())
                id = q->Fields()[0]->AsInteger();
        } catch (const std::exception &E) {
            DebugLog(QString::fromUtf8(E.what()));
        }
        // Stands after the catch so that the query is closed after a database error as well as
        // after success.
        q->CloseUnprepare();
    }
    ShowBusinessObjectRecord(QStringLiteral("BusinessObjects"), id);
}

// ---------------------------------------------------------------------------------------------
// TvqSimpleDBCombo

TvqSimpleDBCombo::TvqSimpleDBCombo(QWidget *aOwner) : QComboBox(aOwner)
{
    setEditable(true);
    FDataLink.OnDataChange = [this] {
        // Setting the text emits currentTextChanged. The raised flag stops the handler below from
        // treating a value that came from the field as typing, which would put the dataset into
        // edit mode on every scroll.
        const QScopedValueRollback showing(FShowing, true);
        const TField *f = FDataLink.Field();
        setCurrentText(f ? f->AsString() : QString());
    };
    FDataLink.OnUpdateData = [this] {
        if (TField *f = FDataLink.Field())
            f->SetAsString(currentText());
    };
    // A change of text only marks the link as modified; the field gets the text later, when
    // OnUpdateData runs.
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        if (!FShowing && StartEditing(FDataLink))
            FDataLink.Modified();
    });
}

// The callbacks hold "this", and the link outlives this body, so they are cleared first.
TvqSimpleDBCombo::~TvqSimpleDBCombo()
{
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
}

void TvqSimpleDBCombo::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    // Shows the new source's value at once. The check matters because calling an empty
    // std::function throws.
    if (FDataLink.OnDataChange)
        FDataLink.OnDataChange();
}

// Leaving the combo writes the pending text. The result is not used, so the focus moves on even if
// the write fails.
void TvqSimpleDBCombo::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    WritePendingChange(FDataLink);
}
