/*
 * Provides searchable pick lists, a tab control whose pages can be hidden or popped out into a
 * window, and small helper controls. In a list, typed keys gather in SearchText, a timer waits for
 * a pause, and FillItems then rebuilds the rows from IDStore. That store is either shared through
 * ListStore() or private to the list, and the list fills only the private one itself. The check
 * list keeps its marks apart from the rows, so they outlast a refill. In the tab control the sheet
 * holds caption, colour, image and visibility, and the control copies them to its tab.
 */
#include "foundation/uGUISubClasses.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTimer>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Saveable panel

TvqSaveablePanel::TvqSaveablePanel(QWidget *aOwner) : QFrame(aOwner), FIni(std::make_unique<TMemIniFile>())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

TvqSaveablePanel::~TvqSaveablePanel() = default;

void TvqSaveablePanel::SetIni(std::unique_ptr<TMemIniFile> aIni)
{
    // A null argument becomes an empty INI, so FIni is never null; LoadSettings and SaveSettings
    // use it without a test.
    FIni = aIni ? std::move(aIni) : std::make_unique<TMemIniFile>();
}

void TvqSaveablePanel::LoadSettings()
{
    const TvqSaveableExchange &exchange = FoundationSeam().SaveableExchange;
    if (!exchange)
        return;
    // The loop passes direct children of any kind, the panel's layout and search label included;
    // the exchange decides which of them keep settings. Each child gets a fresh copy of the text,
    // so whatever it does to that copy is dropped when loading.
    for (QObject *child : children()) {
        QString text = FIni->Text();
        exchange(child, text, false);
    }
}

void TvqSaveablePanel::SaveSettings()
{
    const TvqSaveableExchange &exchange = FoundationSeam().SaveableExchange;
    if (!exchange)
        return;
    for (QObject *child : children()) {
        // Read again for each child, so the text already contains what the children before it have
        // saved. Taking it once before the loop would let the last child overwrite the others.
        QString text = FIni->Text();
        if (exchange(child, text, true))
            FIni->SetText(text);
    }
}

// ---------------------------------------------------------------------------------------------
// Searchable lists

namespace {
const QString kStartSearch = QStringLiteral("type any key to start search");

// A dialog is accepted rather than closed, because close() would end its exec() as a rejection and
// the caller would see a cancel.
void CloseWindow(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->accept();
    else
        window->close();
}

// Comma-separated entries with the blanks around each separator dropped, so entries compare whole.
QString NormalisedEntries(const QString &text)
{
    // Blanks inside an entry stay: " red wine , beer" becomes "red wine,beer".
    QStringList parts = text.split(u',');
    for (QString &part : parts)
        part = part.trimmed();
    return parts.join(u',');
}
} // namespace

QString TypedSearchText(const QKeyEvent *aEvent, bool aAcceptsBlank)
{
    const Qt::KeyboardModifiers mods = aEvent->modifiers();
    // Ctrl and Alt together is AltGr on some keyboards: its character is typed, not a shortcut.
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    if ((ctrl != alt) || (mods & Qt::MetaModifier))
        return QString();
    QString text = aEvent->text();
    // Two units are let through because a character outside the basic plane arrives as a surrogate
    // pair. The halves of such a pair don't count as printable, hence the extra test in the loop,
    // which is there to refuse control characters such as Tab.
    if (text.isEmpty() || text.size() > 2)
        return QString();
    for (const QChar c : std::as_const(text))
        if (!c.isPrint() && !c.isSurrogate())
            return QString();
    if (text.at(0).isSpace() && !aAcceptsBlank)
        return QString();
    return text;
}

// Reduces a text to what a search compares: letters and digits, case folded, with single blanks
// between words. Decomposition splits an accented letter into its base letter and a mark, and the
// mark is then dropped like punctuation. "Café-Bar  No. 5" becomes "cafebar no 5". Leading blanks
// vanish, but one trailing blank can remain, so SearchMatches trims the typed side.
QString SearchKey(const QString &aText)
{
    const QString decomposed = aText.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber())
            key += c.toCaseFolded();
        else if (c.isSpace() && !key.isEmpty() && !key.endsWith(u' '))
            key += u' ';
    }
    return key;
}

bool SearchMatches(const QString &aEntry, const QString &aTyped)
{
    const QString typed = SearchKey(aTyped).trimmed();
    // Typed text of punctuation alone has an empty key, which every entry would contain. It is
    // looked for as typed instead, so "#" finds just the entries that hold a "#".
    if (typed.isEmpty())
        return aEntry.contains(aTyped, Qt::CaseInsensitive);
    return SearchKey(aEntry).contains(typed);
}

TvqSearchableListBase::TvqSearchableListBase(QWidget *aParent, int aInterval, bool aAcceptsBlank)
    : QListWidget(aParent), FAcceptsBlank(aAcceptsBlank)
{
    ListTimer = new QTimer(this);
    // A single shot that StartTimer begins again at each search key, so the interval (in
    // milliseconds) is measured from the last key and a quickly typed word costs one refill.
    ListTimer->setSingleShot(true);
    ListTimer->setInterval(aInterval);
    connect(ListTimer, &QTimer::timeout, this, &TvqSearchableListBase::ListTimerTimer);
}

TvqSearchableListBase::~TvqSearchableListBase() = default;

// Puts a panel between the owner and the list, with the list above and the search label below.
// Both list constructors pass no parent to the base and hand their owner here instead, so code
// that places or hides the whole control must work on HolderPanel, not on the list.
void TvqSearchableListBase::BuildHolder(QWidget *aOwner)
{
    HolderPanel = new TvqSaveablePanel(aOwner);
    HolderPanel->MainControl = this;
    auto *layout = new QVBoxLayout(HolderPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setParent(HolderPanel);
    setFrameShape(QFrame::NoFrame);
    layout->addWidget(this, 1);
    SearchLabel = new QLabel(kStartSearch, HolderPanel);
    SearchLabel->setObjectName(QStringLiteral("SearchLabel"));
    SearchLabel->setFixedHeight(24);
    SearchLabel->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(SearchLabel);
    if (aOwner) {
        // An owner with a box layout gets the panel appended, and one without a layout gets a new
        // layout filled by the panel. Under any other layout, a grid for instance, the panel is
        // just a child and the caller has to place it.
        if (auto *box = qobject_cast<QBoxLayout *>(aOwner->layout()))
            box->addWidget(HolderPanel, 1);
        else if (!aOwner->layout()) {
            auto *ownerLayout = new QVBoxLayout(aOwner);
            ownerLayout->setContentsMargins(0, 0, 0, 0);
            ownerLayout->addWidget(HolderPanel);
        }
    }
}

void TvqSearchableListBase::RefreshFromStore(bool aNewData)
{
    TvqBusyCursor busy;
    // The store belongs to ListStore() and is shared by all lists with the same SQL text, so it
    // must not be cleared or filled from here; OwnStore() gives a private one for that. IDStore is
    // redirected before the private store is freed, so it doesn't point at a deleted object.
    IDStore = ListStore()->ReturnStore(SQLStr, aNewData);
    FOwnStore.reset();
    FillItems();
    Filled = true;
}

// Gives the private store and makes it the list's source. A store that is already private comes
// back with its old entries, which is why the callers clear it first.
TvqIDStore *TvqSearchableListBase::OwnStore()
{
    if (!FOwnStore || IDStore != FOwnStore.get()) {
        auto own = std::make_unique<TvqIDStore>();
        FOwnStore = std::move(own);
        IDStore = FOwnStore.get();
    }
    return FOwnStore.get();
}

// Throws all rows away and rebuilds them from IDStore, keeping the entries that match SearchText.
// Pointers to items held from before are invalid afterwards. Without a store the list simply ends
// up empty, so callers whose rows may have been put in directly test IDStore first.
void TvqSearchableListBase::FillItems()
{
    TvqBusyCursor busy;
    setUpdatesEnabled(false);
    {
        // Keeps the list's own signals quiet while rows go and the first one becomes current.
        // Listeners are therefore not told of the new current row after a search.
        const QSignalBlocker block(this);
        clear();
        // Upper case is for the label only; SearchMatches does its own folding. A search for "smi"
        // with two hits shows "searching on: SMI, 2 records.".
        const QString wanted = SearchText.toUpper();
        int shown = 0;
        const int entries = IDStore ? IDStore->Count() : 0;
        for (int i = 0; i < entries; ++i) {
            const QString text = IDStore->Strings(i);
            if (SearchText.isEmpty() || SearchMatches(text, SearchText)) {
                AddShownItem(text, IDStore->GetID(i));
                ++shown;
            }
        }
        if (entries > 0)
            SearchLabel->setText(QStringLiteral("searching on: %1, %2 records.").arg(wanted).arg(shown));
        // With nothing typed, this replaces the text set just above by the prompt and the full
        // count.
        if (wanted.isEmpty())
            SearchLabel->setText(QStringLiteral("%1, %2 records.").arg(kStartSearch).arg(count()));
        // The first match is ready for Enter.
        if (count() > 0)
            setCurrentRow(0);
    }
    setUpdatesEnabled(true);
}

void TvqSearchableListBase::ClearSearch()
{
    SearchText.clear();
    // A search still waiting would otherwise refill the list a second time.
    ListTimer->stop();
    // Rows put in without a store exist nowhere else, and a refill would wipe them.
    if (IDStore)
        FillItems();
}

// Made to run before the list is dropped down. The first time, or when asked to, it goes through
// Refresh; later it only undoes a search left from last time, and if there is none the rows and
// the current row stay as they are.
void TvqSearchableListBase::PrepareDropDown(bool aRefill)
{
    if (!Filled || aRefill) {
        // Cleared before Refresh, because the refill filters by whatever SearchText holds.
        SearchText.clear();
        ListTimer->stop();
        Refresh(false);
    } else if (!SearchText.isEmpty()) {
        ClearSearch();
    }
}

QListWidgetItem *TvqSearchableListBase::NewItem(const QString &aText, int aID)
{
    // Giving the list as parent also appends the item to it.
    auto *item = new QListWidgetItem(aText, this);
    item->setData(Qt::UserRole, aID);
    return item;
}

void TvqSearchableListBase::AddShownItem(const QString &aText, int aID)
{
    NewItem(aText, aID);
}

// Answers -1 both for no item and for an item without an ID.
int TvqSearchableListBase::ItemID(const QListWidgetItem *item)
{
    if (!item)
        return -1;
    const QVariant id = item->data(Qt::UserRole);
    return id.isValid() ? id.toInt() : -1;
}

void TvqSearchableListBase::Find(int aID)
{
    // -1 means "no ID", so it removes the selection instead of looking for a row, and rows that
    // carry -1 can't be reached this way. An ID that isn't among the shown rows leaves the current
    // row alone.
    if (aID == -1) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    for (int i = 0; i < count(); ++i)
        if (ItemID(item(i)) == aID) {
            setCurrentRow(i);
            return;
        }
}

int TvqSearchableListBase::ID() const
{
    return ItemID(currentItem());
}

// Joins the shown rows, so while a search is on the hidden entries are missing.
QString TvqSearchableListBase::CommaText() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts << item(i)->text();
    return texts.join(QStringLiteral(", "));
}

void TvqSearchableListBase::SetItemsFromCommaText(const QString &aText)
{
    TStringList entries;
    entries.SetCommaText(aText);
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < entries.Count(); ++i)
        AddShownItem(entries[i], -1);
    // A list that has a store gets the same entries in a private one, so a later search filters
    // these and not the old data, and a shared store stays untouched. Without a store the rows are
    // the only copy.
    if (IDStore) {
        TvqIDStore *own = OwnStore();
        own->Clear();
        for (int i = 0; i < entries.Count(); ++i)
            own->AddPair(entries[i], -1);
    }
}

void TvqSearchableListBase::AddToCommaText(const QString &aText)
{
    TStringList entries;
    entries.SetCommaText(aText);
    const QSignalBlocker block(this);
    for (int i = 0; i < entries.Count(); ++i)
        AddShownItem(entries[i], -1);
}

void TvqSearchableListBase::SetEntries(const QList<std::pair<QString, int>> &aEntries)
{
    TvqIDStore *own = OwnStore();
    own->Clear();
    for (const auto &[text, id] : aEntries)
        own->AddPair(text, id);
    FillItems();
    // Marks the list as loaded, so PrepareDropDown doesn't replace these entries by a Refresh from
    // the SQL text.
    Filled = true;
}

bool TvqSearchableListBase::ListNotSearched() const
{
    // Judged by the counts alone: a search that matches all the entries also counts as not
    // searched. Without a store the answer is always true.
    return !IDStore || count() == IDStore->Count();
}

// Besides the timer, the Enter handling of both lists calls this directly to run a waiting search
// at once.
void TvqSearchableListBase::ListTimerTimer()
{
    if (IDStore)
        FillItems();
    ListTimer->stop();
}

void TvqSearchableListBase::StartTimer()
{
    ListTimer->start();
}

// Handles the keys that edit the search text; true means the key is used up and the caller accepts
// it. Backspace and Escape are used up even when nothing is typed, so Escape in a list clears the
// search and does not reach the dialog around it.
bool TvqSearchableListBase::HandleSearchKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (!SearchText.isEmpty()) {
            SearchText.chop(1);
            StartTimer();
        }
        return true;
    case Qt::Key_Escape:
        SearchText.clear();
        StartTimer();
        return true;
    default:
        break;
    }
    if (const QString text = TypedSearchText(event, FAcceptsBlank); !text.isEmpty()) {
        SearchText += text;
        StartTimer();
        return true;
    }
    return false;
}

// TvqSearchableList

TvqSearchableList::TvqSearchableList(QWidget *aOwner, const QString &aSQLStr)
    : TvqSearchableListBase(nullptr, 150, true)
{
    // Only a window or a frame is remembered as the thing CloseHolder may close or hide. With any
    // other owner, Enter and double-click leave the surroundings as they are unless OnPressReturn
    // is set.
    if (aOwner && (aOwner->isWindow() || qobject_cast<QFrame *>(aOwner)))
        HolderControl = aOwner;
    BuildHolder(aOwner);
    SQLStr = aSQLStr;
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TvqSearchableList::Refresh(bool aNewData)
{
    // The test is case-sensitive and also catches an empty text. The list then keeps its rows and
    // Filled is not set here, so the next PrepareDropDown tries again.
    if (!SQLStr.contains(QStringLiteral("SELECT"))) {
        ShowMessageOrTrace(
            QStringLiteral("No valid SQL provided to fetch data from database, cannot refresh list.\n"
                           "User Security Level may be too low to allow access this list."));
        return;
    }
    RefreshFromStore(aNewData);
}

// Looks for the exact text, case included, among the shown rows. A blank text removes the
// selection; an unknown one changes nothing.
void TvqSearchableList::Find(const QString &aText)
{
    if (aText.trimmed().isEmpty()) {
        TvqSearchableListBase::Find(-1);
        return;
    }
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == aText) {
            setCurrentRow(i);
            return;
        }
}

QString TvqSearchableList::Selected() const
{
    return currentItem() ? currentItem()->text() : QString();
}

void TvqSearchableList::SetCommaText(const QString &aText)
{
    SetItemsFromCommaText(aText);
}

void TvqSearchableList::CloseHolder()
{
    if (!HolderControl)
        return;
    // A window is closed for good, while a frame inside a larger window is only hidden and can be
    // shown again.
    if (HolderControl->isWindow())
        CloseWindow(HolderControl);
    else
        HolderControl->hide();
}

void TvqSearchableList::ListBoxKeyDown(QKeyEvent *event)
{
    // Must be read before the stop below, after which the timer never counts as active.
    const bool searchPending = ListTimer->isActive();
    ListTimer->stop();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter within the typing pause takes the first match of what was typed, not the entry
        // that happened to be current before the list was searched.
        if (searchPending)
            ListTimerTimer();
        // A handler takes the place of closing the holder, so it has to close it itself if that is
        // wanted.
        if (OnPressReturn)
            OnPressReturn(this);
        else
            CloseHolder();
        event->accept();
        return;
    }
    if (HandleSearchKey(event)) {
        event->accept();
        return;
    }
    // Keys that neither choose nor search, such as the arrows, keep the list widget's normal
    // behaviour.
    QListWidget::keyPressEvent(event);
}

void TvqSearchableList::keyPressEvent(QKeyEvent *event)
{
    ListBoxKeyDown(event);
}

void TvqSearchableList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (OnPressReturn)
        OnPressReturn(this);
    else
        CloseHolder();
}

// TvqSearchableCheckList

TvqSearchableCheckList::TvqSearchableCheckList(QWidget *aOwner, const QString &aSQLStr, bool aMultiSelect)
    : TvqSearchableListBase(nullptr, 100, false), FMultiSelect(aMultiSelect)
{
    // The base was told to refuse a blank as search text, because Space sets the mark in this
    // list.
    BuildHolder(aOwner);
    if (aOwner && aOwner->isWindow())
        HolderForm = aOwner;
    SQLStr = aSQLStr;
    // Single selection even when several entries may be chosen: the choice is made by the marks,
    // and the selection only shows the current row.
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicks on the item toggle its mark (ours, not the view's, so a click on the box counts once).
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { SetChecked(item, item->checkState() != Qt::Checked); });
}

void TvqSearchableCheckList::Refresh(bool aNeedsNewData)
{
    // Without SQL the call does nothing and shows no message, so entries put in by hand stay.
    if (SQLStr.isEmpty())
        return;
    RefreshFromStore(aNeedsNewData);
}

// FChecked holds the marks and the row only displays them. Rows are destroyed by each refill, and
// a new row gets its mark back from here when its text and ID are in the set.
void TvqSearchableCheckList::AddShownItem(const QString &aText, int aID)
{
    QListWidgetItem *item = NewItem(aText, aID);
    // Not user-checkable: the list toggles the mark itself.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(FChecked.contains({aText, aID}) ? Qt::Checked : Qt::Unchecked);
}

void TvqSearchableCheckList::SetChecked(QListWidgetItem *item, bool on)
{
    if (!item)
        return;
    // Has to come before the insert below, since UncheckAll empties the whole set.
    if (on && !FMultiSelect)
        UncheckAll();
    // Text and ID together form the key, so two entries that share an ID but differ in text keep
    // separate marks.
    const TEntryKey key{item->text(), ItemID(item)};
    if (on)
        FChecked.insert(key);
    else
        FChecked.remove(key);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TvqSearchableCheckList::UncheckAll()
{
    // Clearing the set also removes the marks of entries that a search hides at the moment; the
    // loop can reach only the shown rows.
    FChecked.clear();
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(Qt::Unchecked);
}

QList<TvqSearchableCheckList::TEntry> TvqSearchableCheckList::AllEntries() const
{
    QList<TEntry> entries;
    // During a search the rows are only the matches, so the complete list comes from the store.
    // Otherwise the rows are read, which also covers rows added by Add() that no store knows.
    if (IDStore && !SearchText.isEmpty()) {
        for (int i = 0; i < IDStore->Count(); ++i)
            entries.append({IDStore->Strings(i), IDStore->GetID(i)});
    } else {
        for (int i = 0; i < count(); ++i)
            entries.append({item(i)->text(), ItemID(item(i))});
    }
    return entries;
}

// Marks the first shown row with this ID and makes it current. When no row has it, earlier marks
// stay as they were.
void TvqSearchableCheckList::SetID(int aID)
{
    for (int i = 0; i < count(); ++i)
        if (ItemID(item(i)) == aID) {
            setCurrentRow(i);
            SetChecked(item(i), true);
            return;
        }
}

// Follows the order of the list, not the order of marking: marking 7 and then 3 in a list that
// shows 3 first gives 3, 7. Marked entries hidden by a search are included.
QStringList TvqSearchableCheckList::SelectedIDsStringList() const
{
    QStringList ids;
    for (const TEntry &entry : AllEntries())
        if (FChecked.contains({entry.Text, entry.ID}))
            ids << QString::number(entry.ID);
    return ids;
}

QString TvqSearchableCheckList::SelectedIDs() const
{
    return SelectedIDsStringList().join(QStringLiteral(", "));
}

// Replaces all marks by the entries with the given IDs. From "3, x, 7" the x is skipped because it
// is no number, and an ID that isn't in the list has no effect.
void TvqSearchableCheckList::SetSelectedIDs(const QString &aValue)
{
    UncheckAll();
    TStringList values;
    values.SetCommaText(aValue);
    const QList<TEntry> entries = AllEntries();
    for (int v = 0; v < values.Count(); ++v) {
        bool ok = false;
        const int id = values[v].trimmed().toInt(&ok);
        if (!ok)
            continue;
        // The set is filled from all entries, hidden ones included; the loop after it updates the
        // rows that are on screen.
        for (const TEntry &entry : entries)
            if (entry.ID == id)
                FChecked.insert({entry.Text, entry.ID});
        for (int i = 0; i < count(); ++i)
            if (ItemID(item(i)) == id) {
                item(i)->setCheckState(Qt::Checked);
                // SelectedItems answers nothing without a current row, so a marked row is made
                // current; after several IDs the last one found stays current.
                setCurrentRow(i);
            }
    }
}

QStringList TvqSearchableCheckList::SelectedItemsStringList() const
{
    QStringList texts;
    // Marks alone are not enough here: without a current row the answer is empty, whereas
    // SelectedIDs doesn't look at the current row.
    if (!currentItem())
        return texts;
    for (const TEntry &entry : AllEntries())
        if (FChecked.contains({entry.Text, entry.ID}))
            texts << entry.Text;
    return texts;
}

QString TvqSearchableCheckList::SelectedItems() const
{
    if (!currentItem())
        return QString();
    // In single selection the current row is the answer, whether it is marked or not.
    if (!FMultiSelect)
        return currentItem()->text();
    return SelectedItemsStringList().join(QStringLiteral(", "));
}

void TvqSearchableCheckList::SetSelectedItems(const QString &aValue)
{
    UncheckAll();
    // An empty value would turn into ",," below, which is also what a blank entry turns into, so
    // the "no choice" entry would get marked.
    if (aValue.isEmpty())
        return;
    // Commas at both ends make entries match whole: ",red,dark blue," contains ",dark blue," but
    // not ",blue,". An entry with a comma of its own works too, as "Smith, J" becomes ",Smith,J,"
    // on both sides.
    const QString wanted = u',' + NormalisedEntries(aValue) + u',';
    auto named = [&](const QString &text) { return wanted.contains(u',' + NormalisedEntries(text) + u','); };
    for (const TEntry &entry : AllEntries())
        if (named(entry.Text))
            FChecked.insert({entry.Text, entry.ID});
    for (int i = 0; i < count(); ++i)
        if (named(item(i)->text()))
            item(i)->setCheckState(Qt::Checked);
}

int TvqSearchableCheckList::SelectedCount() const
{
    int checked = 0;
    // Counts listed entries instead of taking the size of FChecked, so a mark whose entry has left
    // the list is not counted.
    for (const TEntry &entry : AllEntries())
        checked += FChecked.contains({entry.Text, entry.ID}) ? 1 : 0;
    return checked;
}

void TvqSearchableCheckList::CheckAnItem(const QString &aText)
{
    // In single selection the old mark goes even when the text is then not found.
    if (!FMultiSelect)
        UncheckAll();
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == aText) {
            SetChecked(item(i), true);
            return;
        }
}

void TvqSearchableCheckList::Add(const QString &aText, int aID)
{
    AddShownItem(aText, aID);
}

void TvqSearchableCheckList::SetCommaText(const QString &aText)
{
    SetItemsFromCommaText(aText);
}

// Fills the list from an open data set: the first column is the text, the second the ID, or -1
// when there is just one column. The marks are not cleared, so a row whose text and ID were marked
// before comes back marked.
void TvqSearchableCheckList::AddDataManually(TDataSet &aDataSet)
{
    TvqBusyCursor busy;
    // The loop moves the data set's cursor, so the caller's record is remembered here and restored
    // at the end if the bookmark is still valid.
    const TBookmark bookmark = aDataSet.GetBookmark();
    SearchText.clear();
    setUpdatesEnabled(false);
    // A list that already has a store is switched to a private one filled with the same records,
    // so searching works on them and the shared store keeps its own.
    TvqIDStore *own = IDStore ? OwnStore() : nullptr;
    if (own)
        own->Clear();
    {
        const QSignalBlocker block(this);
        clear();
        aDataSet.First();
        int records = 0;
        while (!aDataSet.Eof()) {
            const QString text = aDataSet.Fields()[0]->AsString();
            const int id = aDataSet.FieldCount() > 1 ? aDataSet.Fields()[1]->AsInteger() : -1;
            AddShownItem(text, id);
            if (own)
                own->AddPair(text, id);
            ++records;
            aDataSet.Next();
        }
        SearchLabel->setText(QStringLiteral("%1, %2 records.").arg(kStartSearch).arg(records));
        if (count() > 0)
            setCurrentRow(0);
    }
    setUpdatesEnabled(true);
    if (aDataSet.BookmarkValid(bookmark))
        aDataSet.GotoBookmark(bookmark);
}

void TvqSearchableCheckList::CloseHolderForm()
{
    if (HolderForm)
        CloseWindow(HolderForm);
}

void TvqSearchableCheckList::keyPressEvent(QKeyEvent *event)
{
    const bool searchPending = ListTimer->isActive();
    ListTimer->stop();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (searchPending)
            ListTimerTimer();
        // A holding window wins here: Enter closes it and OnPressReturn is not called. The plain
        // searchable list does it the other way round.
        if (HolderForm)
            CloseHolderForm();
        else if (OnPressReturn)
            OnPressReturn(this);
        event->accept();
        return;
    case Qt::Key_Space:
        // With a single choice Space always sets the mark; with several it toggles.
        if (QListWidgetItem *current = currentItem())
            SetChecked(current, !FMultiSelect || current->checkState() != Qt::Checked);
        event->accept();
        return;
    default:
        break;
    }
    if (HandleSearchKey(event)) {
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TvqSearchableCheckList::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // Sets the mark instead of toggling it, since the first click of the pair has already toggled
    // the row through itemClicked.
    SetChecked(currentItem(), true);
    // Closing the window can run code that destroys this list, so its members are touched
    // afterwards only if it still exists.
    QPointer<TvqSearchableCheckList> self(this);
    CloseHolderForm();
    if (self && OnPressReturn)
        OnPressReturn(this);
}

// ---------------------------------------------------------------------------------------------
// Page control and tab sheets

TvqTabSheet::TvqTabSheet(QWidget *aParent) : QWidget(aParent) {}

void TvqTabSheet::SetCaption(const QString &aCaption)
{
    FCaption = aCaption;
    setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(aCaption));
    // A sheet that isn't a page yet has no tab to rename. AddTab relies on this: it sets the
    // caption first and passes the text to addTab itself.
    if (TvqPageControl *control = PageControl()) {
        const int index = control->indexOf(this);
        if (index >= 0)
            control->setTabText(index, aCaption);
    }
}

void TvqTabSheet::SetOriginalPageControl(TvqPageControl *aPageControl)
{
    FOriginalPageControl = aPageControl;
}

// Being a child of the control is not enough: a sheet just created by AddTab already has it as
// parent but is no page yet, and the answer is then null.
TvqPageControl *TvqTabSheet::PageControl() const
{
    // A sheet on a tab widget sits in its page stack.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *control = qobject_cast<TvqPageControl *>(w))
            return control->indexOf(const_cast<TvqTabSheet *>(this)) >= 0 ? control : nullptr;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

TvqPopOutHolder::TvqPopOutHolder(TvqPageControl *aOwner, const QString &aSettingsName)
    : QWidget(aOwner, Qt::Window)
{
    setObjectName(aSettingsName);
    setWindowTitle(QString());
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Two thirds of the (first) screen, centred on it.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For an area of 1920 by 1080 at the origin this gives 1280 by 720, placed at 320, 180.
        // The move must follow the resize, because rect() supplies the new centre.
        resize(area.width() * 2 / 3, area.height() * 2 / 3);
        move(area.center() - rect().center());
    }
}

TvqPopOutHolder::~TvqPopOutHolder() = default;

void TvqPopOutHolder::TakeSheet(TvqTabSheet *aSheet, TvqPageControl *aFrom, int aPageIndex)
{
    // The holder has room for one sheet. The old one goes back before the fields below are
    // overwritten, since GiveBack still needs its page control and index.
    if (FSheet && FSheet != aSheet)
        GiveBack();
    FSheet = aSheet;
    FFrom = aFrom;
    FPageIndex = aPageIndex;
    if (aFrom) {
        // Asked afresh rather than taken from aPageIndex, because giving back the earlier sheet
        // can have shifted the pages. removeTab only takes the page out; the sheet lives on and
        // moves into this window's layout.
        const int index = aFrom->indexOf(aSheet);
        if (index >= 0)
            aFrom->removeTab(index);
    }
    layout()->addWidget(aSheet);
    // Changing its parent hides a widget, so it has to be shown explicitly.
    aSheet->show();
    setWindowTitle(aSheet->Caption());
}

void TvqPopOutHolder::GiveBack()
{
    TvqTabSheet *sheet = FSheet;
    // Cleared first, so a second call finds nothing to return.
    FSheet = nullptr;
    if (!sheet)
        return;
    layout()->removeWidget(sheet);
    if (FFrom) {
        // The control may have fewer pages by now: a sheet that stood at 4 goes to 2 when two
        // pages are left, which is the end.
        const int index = FFrom->insertTab(qBound(0, FPageIndex, FFrom->count()), sheet, sheet->Caption());
        FFrom->SetTabVisibleOf(sheet, true);
        FFrom->setCurrentIndex(index);
    } else {
        sheet->deleteLater(); // its page control is gone
    }
}

void TvqPopOutHolder::closeEvent(QCloseEvent *event)
{
    // The sheet must leave before the window goes, so that closing a popped-out page puts it back
    // among the tabs.
    GiveBack();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------

TvqTabBar::TvqTabBar(QWidget *aParent) : QTabBar(aParent) {}

QSize TvqTabBar::tabSizeHint(int index) const
{
    // Room for the bold caption of the current tab, so tabs keep their width when it moves.
    QSize size = QTabBar::tabSizeHint(index);
    QFont bold = font();
    bold.setBold(true);
    const QString text = tabText(index);
    // A caption 60 pixels wide in normal type and 66 in bold makes the tab 66 - 60 + 4 = 10 pixels
    // wider than the style asks for.
    size.rwidth() += QFontMetrics(bold).horizontalAdvance(text) - fontMetrics().horizontalAdvance(text) + 4;
    return size;
}

// Draws the whole tab row itself; the base class's painting isn't called. Colours come from the
// TabColour callback at each paint, so a changed colour shows after an update().
void TvqTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    const int current = currentIndex();
    auto paintTab = [&](int i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const QColor colour = TabColour ? TabColour(i) : QColor();
        const bool selected = i == current;
        if (colour.isValid()) {
            option.palette.setColor(QPalette::Window, colour);
            option.palette.setColor(QPalette::Button, colour);
        }
        if (Style == pcsFormal && !selected) {
            option.palette.setColor(QPalette::WindowText, ColorFromTColor(0x800000));
            option.palette.setColor(QPalette::ButtonText, ColorFromTColor(0x800000));
        }
        // Shape, then colour, then caption: the colour lies over the style's face and would cover
        // the caption if it were drawn last.
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        if (colour.isValid()) {
            // The tab's own colour over its face, leaving the style's outline.
            QRect face = option.rect.adjusted(2, 2, -2, selected ? 0 : -1);
            QColor fill = selected ? colour : colour.darker(104);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.drawRoundedRect(face, 2, 2);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        QFont font = this->font();
        font.setBold(selected);
        painter.setFont(font);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    };
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i) && i != current)
            paintTab(i);
    // The current tab last, over its neighbours.
    if (current >= 0 && isTabVisible(current))
        paintTab(current);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The length is written out again as 10 in NiceColour and GetNiceColor; change them together.
const qint32 NiceColours[10] = {0xF0D7C8, 0xDCD2D7, 0xC8E6F5, 0xDCD2EB, 0xC8F5D7,
                                0xFFC8C8, 0xA8DEDF, 0xDCDCC0, 0xF9CCD9, 0xD4D4D4};

QString TimeNow()
{
    return FormatDateTime(LongTimeFormat(), QDateTime::currentDateTime());
}

} // namespace

QColor TvqPageControl::NiceColour(int aIndex)
{
    // The double remainder keeps negative numbers in range: 23 gives 3, and -1 gives -1, then 9.
    return ColorFromTColor(NiceColours[((aIndex % 10) + 10) % 10]);
}

TvqPageControl::TvqPageControl(QWidget *aOwner, Qt::Alignment aAlign, TPageControlStyle aStyle)
    : QTabWidget(aOwner)
{
    FTabBar = new TvqTabBar(this);
    // Qt requires the tab bar to be replaced before the first page is added.
    setTabBar(FTabBar);
    FTabBar->TabColour = [this](int index) {
        auto *sheet = qobject_cast<TvqTabSheet *>(widget(index));
        // In the formal style the tabs that are not current are grey, whatever colour their sheet
        // has.
        if (FPCStyle == pcsFormal && index != currentIndex())
            return ColorFromTColor(0x808080);
        return sheet ? sheet->TabColor : QColor();
    };
    setMinimumSize(30, 30);
    setMovable(true);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    setDocumentMode(false);
    if (aOwner) {
        if (auto *box = qobject_cast<QBoxLayout *>(aOwner->layout()))
            box->addWidget(this);
    }
    if (aAlign & Qt::AlignBottom)
        setTabPosition(QTabWidget::South);
    SetPCStyle(aStyle);

    // The menu button: every shown page, to go to it.
    auto *pagesButton = new QToolButton(this);
    pagesButton->setAutoRaise(true);
    pagesButton->setArrowType(Qt::DownArrow);
    pagesButton->setToolTip(QStringLiteral("Pages"));
    pagesButton->setPopupMode(QToolButton::InstantPopup);
    auto *pagesMenu = new QMenu(pagesButton);
    pagesButton->setMenu(pagesMenu);
    connect(pagesMenu, &QMenu::aboutToShow, this, [this, pagesMenu] {
        // Built anew at each opening because pages can be added, hidden or dragged elsewhere in
        // between. The index kept by each entry is valid only for that reason.
        pagesMenu->clear();
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            QAction *item = pagesMenu->addAction(tabIcon(i), tabText(i));
            item->setCheckable(true);
            item->setChecked(i == currentIndex());
            connect(item, &QAction::triggered, this, [this, i] {
                // Asks OnChanging just as a click on the tab does, since a choice from this menu
                // doesn't pass through the event filter.
                if (!OnChanging || OnChanging(ActivePage(), qobject_cast<TvqTabSheet *>(widget(i))))
                    setCurrentIndex(i);
            });
        }
    });
    setCornerWidget(pagesButton, Qt::TopRightCorner);

    PopupMenu = new TvqPopupMenu(this);
    miPopOut = PopupMenu->AddItem(
        QStringLiteral("Pop Out"), [this](QObject *) { PopOutClick(); }, QString(), 327);
    PopupMenu->AddSpacer();
    miCloseTab = PopupMenu->AddItem(
        QStringLiteral("Close"), [this](QObject *) { CloseTabClick(); }, QString(), -1, false);
    connect(PopupMenu, &QMenu::aboutToShow, this, &TvqPageControl::PopupMenuPopup);
    FTabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTabBar, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int index = FTabBar->tabAt(pos);
        // The commands of the menu work on the active page, so the tab under the mouse is made
        // current before it opens. A click beside the tabs leaves the current page as the target.
        if (index >= 0 && index != currentIndex())
            setCurrentIndex(index);
        PopupMenu->popup(FTabBar->mapToGlobal(pos));
    });
    FTabBar->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, &TvqPageControl::CurrentChanged);
}

TvqPageControl::~TvqPageControl()
{
    DebugLog(QStringLiteral("Into TvqPageControl.Destroy ") + TimeNow());
    // A sheet still popped out is a child of that window and is destroyed with it; it is not given
    // back to a control that is going away.
    delete PopOutForm.data();
    // Sheets go with the stack; their notifications must not reach a half-gone control.
    disconnect(this, &QTabWidget::currentChanged, this, &TvqPageControl::CurrentChanged);
    DebugLog(QStringLiteral("Out of TvqPageControl.Destroy ") + TimeNow());
}

bool TvqPageControl::eventFilter(QObject *watched, QEvent *event)
{
    // A change the user asks for on the tab row is asked first.
    if (watched == FTabBar && OnChanging) {
        // -1 means there is nothing to ask, -2 a step by wheel or key that is refused outright,
        // and 0 or more the tab that was pressed. All this applies only while OnChanging is set.
        int target = -1;
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                target = FTabBar->tabAt(mouse->position().toPoint());
        } else if (event->type() == QEvent::Wheel) {
            target = -2;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End)
                target = -2;
        }
        if (target == -2)
            return true; // no stepping through pages past the question
        // Swallowing the press keeps the bar from changing the page. Pressing the current tab asks
        // nothing, and setCurrentIndex called from code is not asked about here.
        if (target >= 0 && target != currentIndex() &&
            !OnChanging(ActivePage(), qobject_cast<TvqTabSheet *>(widget(target))))
            return true;
    }
    return QTabWidget::eventFilter(watched, event);
}

// The style is held by the control and again by its tab bar, so change it here to keep the two in
// step. Tabs that exist keep the colour they were given.
void TvqPageControl::SetPCStyle(TPageControlStyle aStyle)
{
    FPCStyle = aStyle;
    NiceColors = aStyle == pcsNiceColor;
    FTabBar->Style = aStyle;
    FTabBar->update();
}

QColor TvqPageControl::GetNiceColor()
{
    if (!NiceColors)
        return QColor(Qt::white);
    // Steps first and reads after, so 9 is followed by 0. Every call uses up a colour, even if the
    // caller drops it.
    NiceColorIndex = (NiceColorIndex + 1) % 10;
    return NiceColour(NiceColorIndex);
}

TvqTabSheet *TvqPageControl::AddTab(const QString &aCaption, QWidget *aControl, int aImageIndex,
                                    const QColor &aColour, bool aCloseable)
{
    auto *sheet = new TvqTabSheet(this);
    sheet->SetCaption(aCaption);
    sheet->Closeable = aCloseable;
    // An invalid colour means "choose one": the next of the cycle, or white when the style has
    // none.
    sheet->TabColor = aColour.isValid() ? aColour : GetNiceColor();
    sheet->ImageIndex = aImageIndex;
    if (aControl) {
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        aControl->setParent(sheet);
        layout->addWidget(aControl);
        aControl->show();
    }
    // The sheet's fields are filled by now, as adding the first page makes it current at once.
    // ApplyTab then sets what addTab wasn't given, the icon and the visibility.
    const int index = addTab(sheet, aCaption);
    ApplyTab(index);
    return sheet;
}

TvqTabSheet *TvqPageControl::NewTab(const QString &aCaption, int aImageIndex, bool aCloseable)
{
    // The colour is taken here and is valid, so AddTab doesn't advance the cycle a second time.
    return AddTab(aCaption, nullptr, aImageIndex, GetNiceColor(), aCloseable);
}

// Copies caption, image and visibility from the sheet to its tab. ImageIndex and TabVisible are
// plain fields that tell nobody of a change, so call this after setting them directly.
void TvqPageControl::ApplyTab(int aIndex)
{
    auto *sheet = qobject_cast<TvqTabSheet *>(widget(aIndex));
    if (!sheet)
        return;
    setTabText(aIndex, sheet->Caption());
    if (sheet->ImageIndex >= 0)
        if (TImageResourcesForm *images = ImageResources())
            setTabIcon(aIndex, images->ToolbarImages->Icon(sheet->ImageIndex));
    setTabVisible(aIndex, sheet->TabVisible);
}

// Hidden pages are included and widgets that are no sheets are left out, so a position in this
// list need not be a tab index.
QList<TvqTabSheet *> TvqPageControl::Pages() const
{
    QList<TvqTabSheet *> pages;
    for (int i = 0; i < count(); ++i)
        if (auto *sheet = qobject_cast<TvqTabSheet *>(widget(i)))
            pages << sheet;
    return pages;
}

TvqTabSheet *TvqPageControl::ActivePage() const
{
    // A current page whose tab is hidden does not count as active, so callers must be ready for
    // null.
    if (currentIndex() < 0 || !isTabVisible(currentIndex()))
        return nullptr;
    return qobject_cast<TvqTabSheet *>(currentWidget());
}

void TvqPageControl::SetActivePage(TvqTabSheet *aSheet)
{
    const int index = indexOf(aSheet);
    if (index >= 0)
        setCurrentIndex(index);
}

TvqTabSheet *TvqPageControl::PageByCaption(const QString &aCaption) const
{
    for (TvqTabSheet *sheet : Pages())
        if (sheet->Caption() == aCaption)
            return sheet;
    return nullptr;
}

bool TvqPageControl::PageExists(const QString &aCaption) const
{
    return PageByCaption(aCaption) != nullptr;
}

void TvqPageControl::SetTabVisibleOf(TvqTabSheet *aSheet, bool aVisible)
{
    const int index = indexOf(aSheet);
    if (!aSheet || index < 0)
        return;
    // The visibility is kept twice: GetVisiblePages reads the sheet's field, ActivePage the tab.
    // Setting both here keeps them agreed.
    aSheet->TabVisible = aVisible;
    setTabVisible(index, aVisible);
}

bool TvqPageControl::SendFocusToPage(const QString &aCaption)
{
    return ShowPage(aCaption, true);
}

// Shows all pages with this caption, and with aGoTo the last of them ends up current. False means
// no page has the caption, and nothing was changed.
bool TvqPageControl::ShowPage(const QString &aCaption, bool aGoTo)
{
    bool found = false;
    for (TvqTabSheet *sheet : Pages()) {
        if (sheet->Caption() != aCaption)
            continue;
        found = true;
        SetTabVisibleOf(sheet, true);
        if (aGoTo)
            SetActivePage(sheet);
    }
    return found;
}

bool TvqPageControl::HidePage(const QString &aCaption)
{
    bool found = false;
    for (TvqTabSheet *sheet : Pages()) {
        if (sheet->Caption() != aCaption)
            continue;
        found = true;
        SetTabVisibleOf(sheet, false);
    }
    // Moves to the first visible page even if the hidden one wasn't current.
    if (found)
        ActivateFirstVisible();
    return found;
}

void TvqPageControl::ActivateFirstVisible()
{
    // When all pages are hidden the current index stays as it is.
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i)) {
            setCurrentIndex(i);
            return;
        }
}

// Counts visible pages only: with A, a hidden B and C, index 1 gives C. An index past the end
// gives null.
TvqTabSheet *TvqPageControl::GetVisiblePages(int aIndex) const
{
    int position = 0;
    for (TvqTabSheet *sheet : Pages()) {
        if (!sheet->TabVisible)
            continue;
        if (position++ == aIndex)
            return sheet;
    }
    return nullptr;
}

void TvqPageControl::ReturnToViewEntities(QObject *)
{
    // Hidden before the other page is called up, so if the active page is "System Entities" itself
    // it is shown again straight away.
    if (TvqTabSheet *sheet = ActivePage())
        SetTabVisibleOf(sheet, false);
    SendFocusToPage(QStringLiteral("System Entities"));
}

void TvqPageControl::CurrentChanged(int)
{
    // Bold type and the formal colours depend on which tab is current, so the tab that was left
    // needs repainting as well as the new one.
    FTabBar->update();
}

void TvqPageControl::PopupMenuPopup()
{
    TvqTabSheet *sheet = ActivePage();
    miCloseTab->setEnabled(sheet && sheet->Closeable);
}

void TvqPageControl::CloseTabClick()
{
    TvqTabSheet *sheet = ActivePage();
    if (!sheet)
        return;
    // Closing only hides: the sheet and its contents stay, and ShowPage brings them back by
    // caption.
    SetTabVisibleOf(sheet, false);
    ActivateFirstVisible();
}

void TvqPageControl::PopOutClick()
{
    TvqTabSheet *sheet = ActivePage();
    if (!sheet) {
        ShowMessageOrTrace(QStringLiteral("No page yet assigned ... cancelling"));
        return;
    }
    const int sheetIndex = indexOf(sheet);
    // Set before the seam is called, since that may take the sheet away at once.
    sheet->SetOriginalPageControl(this);
    if (FoundationSeam().SheetPopOut && FoundationSeam().SheetPopOut(this, sheet, sheetIndex)) {
        // Moves to the left neighbour: popping out page 3 goes to 2, and popping out page 0 stays
        // at 0, the page that has moved up.
        if (count() > 0)
            setCurrentIndex(qBound(0, sheetIndex - 1, count() - 1));
        return;
    }
    // Created at the first use and then reused, so a second pop-out sends the earlier sheet back
    // to its tabs.
    if (!PopOutForm) {
        const QString name = QStringLiteral("PageControlPopOutForm");
        PopOutForm = new TvqPopOutHolder(this, name);
    }
    const int index = indexOf(sheet);
    sheet->SetOriginalPageControl(this);
    PopOutForm->TakeSheet(sheet, this, index);
    PopOutForm->show();
    if (count() > 0)
        setCurrentIndex(qBound(0, index - 1, count() - 1));
}

// ---------------------------------------------------------------------------------------------
// Small controls

TvqSplitter::TvqSplitter(QWidget *aOwner, Qt::Alignment aAlign)
    : QSplitter((aAlign & (Qt::AlignTop | Qt::AlignBottom)) ? Qt::Vertical : Qt::Horizontal, aOwner)
{
    setHandleWidth(6);
    setOpaqueResize(true);
    // Keeps a pane from being dragged down to nothing.
    setChildrenCollapsible(false);
    setStyleSheet(QStringLiteral(
        "QSplitter::handle { border: 1px outset palette(mid); background: palette(button); }"));
    if (aOwner)
        if (auto *box = qobject_cast<QBoxLayout *>(aOwner->layout()))
            box->addWidget(this);
}

// Corner positions keep the button's size; side positions stretch it along the parent's edge. A 28
// by 18 button at the bottom right of a plain parent 300 wide and 200 high lands at x = 300 - 28 -
// 2 = 270 and y = 200 - 18 - 2 = 180. At the top of the same parent it becomes 298 wide.
QRect DotButtonGeometry(TvqPos aPos, QSize aButton, int aHeight, int aWidth, int aClientWidth,
                        bool aParentIsForm)
{
    const int f = aParentIsForm ? 22 : 0;
    const int w = aButton.width();
    const int h = aButton.height();
    switch (aPos) {
    case posTopLeft:
        return QRect(0, f, w, h);
    case posTopRight:
        return QRect(aWidth - w - 2, 0, w, h);
    case posBottomLeft:
        return QRect(0, aHeight - h - 2, w, h);
    case posBottomRight:
        return QRect((aParentIsForm ? aClientWidth : aWidth) - w - 2, aHeight - h - 2, w, h);
    case posLeft:
        return QRect(0, f, w, aHeight - 2);
    case posRight:
        return QRect(aWidth - w - 2, f, w, aHeight - 2);
    case posBottom:
        return QRect(0, aHeight - h - 2, aWidth - 2, h);
    case posTop:
        return QRect(0, f, aWidth - 2, h);
    }
    return QRect(QPoint(0, 0), aButton);
}

TvqDotButton::TvqDotButton(QWidget *aOwner, std::function<void(QObject *Sender)> aClick, TvqPos aPos,
                           const QString &aGlyphName)
    : QToolButton(aOwner), FPos(aPos)
{
    resize(28, 18);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Glyphs are named as the designs name them; the theme holds their pictures.
    const QString themeName =
        aGlyphName == QLatin1String("AB_DOTS") ? QStringLiteral("overflow-menu") : aGlyphName.toLower();
    const QIcon icon = QIcon::fromTheme(themeName);
    // The desktop's icon theme may lack the picture, and the button would then be blank, so it
    // shows dots as text.
    if (icon.isNull())
        setText(QStringLiteral("..."));
    else
        setIcon(icon);
    if (aClick)
        connect(this, &QToolButton::clicked, this, [this, click = std::move(aClick)] { click(this); });
    // The parent reports its size changes to nobody else, so the button listens in on its events;
    // eventFilter then places it again.
    if (aOwner)
        aOwner->installEventFilter(this);
    Place();
}

void TvqDotButton::Place()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    const bool form = parent->isWindow();
    // The size is the one set in the constructor; Place passes it afresh instead of reading the
    // current size, which a side position has already stretched.
    setGeometry(DotButtonGeometry(FPos, QSize(28, 18),
                                  form ? parent->contentsRect().height() : parent->height(), parent->width(),
                                  parent->contentsRect().width(), form));
}

bool TvqDotButton::eventFilter(QObject *watched, QEvent *event)
{
    // Anchored to the parent's edges: placed again whenever it changes size.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        Place();
    return QToolButton::eventFilter(watched, event);
}

TvqButton::TvqButton(QWidget *aOwner) : QPushButton(aOwner)
{
    // The font settings are read once, at creation; a later change reaches only buttons made after
    // it.
    const TvqInterfaceSettings settings = InterfaceSettings();
    QFont font(settings.GUIFontName, settings.GUIFontSize);
    font.setBold(true);
    setFont(font);
    setFixedHeight(30);
    setText(QStringLiteral("&OK"));
    setCursor(Qt::PointingHandCursor);
}
