#include "foundation/uGUISubClasses.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

// ---------------------------------------------------------------------------------------------
// Saveable panel

TvqSaveableExchange &SaveableExchange()
{
    static TvqSaveableExchange exchange;
    return exchange;
}

TvqSaveablePanel::TvqSaveablePanel(QWidget *aOwner) : QFrame(aOwner), FIni(std::make_unique<TMemIniFile>())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

TvqSaveablePanel::~TvqSaveablePanel() = default;

void TvqSaveablePanel::SetIni(std::unique_ptr<TMemIniFile> aIni)
{
    FIni = aIni ? std::move(aIni) : std::make_unique<TMemIniFile>();
}

void TvqSaveablePanel::LoadSettings()
{
    if (!SaveableExchange())
        return;
    for (QObject *child : children()) {
        QString text = FIni->Text();
        SaveableExchange()(child, text, false);
    }
}

void TvqSaveablePanel::SaveSettings()
{
    if (!SaveableExchange())
        return;
    for (QObject *child : children()) {
        QString text = FIni->Text();
        if (SaveableExchange()(child, text, true))
            FIni->SetText(text);
    }
}

// ---------------------------------------------------------------------------------------------
// Searchable lists

namespace {
const QString kStartSearch = QStringLiteral("type any key to start search");

bool AcceptedSearchChar(QChar c, bool acceptsBlank)
{
    if (c.unicode() > 0xFF)
        return false;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    if (c == u' ')
        return acceptsBlank;
    return QStringLiteral("!\"#&'()*,-./?@\\_\u00A3").contains(c);
}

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
    QStringList parts = text.split(u',');
    for (QString &part : parts)
        part = part.trimmed();
    return parts.join(u',');
}
} // namespace

TvqSearchableListBase::TvqSearchableListBase(QWidget *aParent, int aInterval, bool aAcceptsBlank)
    : QListWidget(aParent), FAcceptsBlank(aAcceptsBlank)
{
    ListTimer = new QTimer(this);
    ListTimer->setSingleShot(true);
    ListTimer->setInterval(aInterval);
    connect(ListTimer, &QTimer::timeout, this, &TvqSearchableListBase::ListTimerTimer);
}

TvqSearchableListBase::~TvqSearchableListBase() = default;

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
    IDStore = ListStore()->ReturnStore(SQLStr, aNewData);
    FOwnStore.reset();
    FillItems();
    Filled = true;
}

TvqIDStore *TvqSearchableListBase::OwnStore()
{
    if (!FOwnStore || IDStore != FOwnStore.get()) {
        auto own = std::make_unique<TvqIDStore>();
        FOwnStore = std::move(own);
        IDStore = FOwnStore.get();
    }
    return FOwnStore.get();
}

void TvqSearchableListBase::FillItems()
{
    TvqBusyCursor busy;
    setUpdatesEnabled(false);
    {
        const QSignalBlocker block(this);
        clear();
        const QString wanted = SearchText.toUpper();
        int shown = 0;
        const int entries = IDStore ? IDStore->Count() : 0;
        for (int i = 0; i < entries; ++i) {
            const QString text = IDStore->Strings(i);
            if (wanted.isEmpty() || text.toUpper().contains(wanted)) {
                AddShownItem(text, IDStore->GetID(i));
                ++shown;
            }
        }
        if (entries > 0)
            SearchLabel->setText(QStringLiteral("searching on: %1, %2 records.").arg(wanted).arg(shown));
        if (wanted.isEmpty())
            SearchLabel->setText(QStringLiteral("%1, %2 records.").arg(kStartSearch).arg(count()));
        // The first match is ready for Enter.
        if (count() > 0)
            setCurrentRow(0);
    }
    setUpdatesEnabled(true);
}

QListWidgetItem *TvqSearchableListBase::NewItem(const QString &aText, int aID)
{
    auto *item = new QListWidgetItem(aText, this);
    item->setData(Qt::UserRole, aID);
    return item;
}

void TvqSearchableListBase::AddShownItem(const QString &aText, int aID)
{
    NewItem(aText, aID);
}

int TvqSearchableListBase::ItemID(const QListWidgetItem *item)
{
    if (!item)
        return -1;
    const QVariant id = item->data(Qt::UserRole);
    return id.isValid() ? id.toInt() : -1;
}

void TvqSearchableListBase::Find(int aID)
{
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

bool TvqSearchableListBase::ListNotSearched() const
{
    return !IDStore || count() == IDStore->Count();
}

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
    const QString text = event->text();
    if (text.size() == 1 && AcceptedSearchChar(text[0], FAcceptsBlank) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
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
    if (aOwner && (aOwner->isWindow() || qobject_cast<QFrame *>(aOwner)))
        HolderControl = aOwner;
    BuildHolder(aOwner);
    SQLStr = aSQLStr;
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TvqSearchableList::Refresh(bool aNewData)
{
    if (!SQLStr.contains(QStringLiteral("SELECT"))) {
        ShowMessageOrTrace(
            QStringLiteral("No valid SQL provided to fetch data from database, cannot refresh list.\n"
                           "User Security Level may be too low to allow access this list."));
        return;
    }
    RefreshFromStore(aNewData);
}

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
    if (HolderControl->isWindow())
        CloseWindow(HolderControl);
    else
        HolderControl->hide();
}

void TvqSearchableList::ListBoxKeyDown(QKeyEvent *event)
{
    ListTimer->stop();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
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
    BuildHolder(aOwner);
    if (aOwner && aOwner->isWindow())
        HolderForm = aOwner;
    SQLStr = aSQLStr;
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicks on the item toggle its mark (ours, not the view's, so a click on the box counts once).
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { SetChecked(item, item->checkState() != Qt::Checked); });
}

void TvqSearchableCheckList::Refresh(bool aNeedsNewData)
{
    if (SQLStr.isEmpty())
        return;
    RefreshFromStore(aNeedsNewData);
}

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
    if (on && !FMultiSelect)
        UncheckAll();
    const TEntryKey key{item->text(), ItemID(item)};
    if (on)
        FChecked.insert(key);
    else
        FChecked.remove(key);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TvqSearchableCheckList::UncheckAll()
{
    FChecked.clear();
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(Qt::Unchecked);
}

QList<TvqSearchableCheckList::TEntry> TvqSearchableCheckList::AllEntries() const
{
    QList<TEntry> entries;
    if (IDStore && !SearchText.isEmpty()) {
        for (int i = 0; i < IDStore->Count(); ++i)
            entries.append({IDStore->Strings(i), IDStore->GetID(i)});
    } else {
        for (int i = 0; i < count(); ++i)
            entries.append({item(i)->text(), ItemID(item(i))});
    }
    return entries;
}

void TvqSearchableCheckList::SetID(int aID)
{
    for (int i = 0; i < count(); ++i)
        if (ItemID(item(i)) == aID) {
            setCurrentRow(i);
            SetChecked(item(i), true);
            return;
        }
}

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
        for (const TEntry &entry : entries)
            if (entry.ID == id)
                FChecked.insert({entry.Text, entry.ID});
        for (int i = 0; i < count(); ++i)
            if (ItemID(item(i)) == id) {
                item(i)->setCheckState(Qt::Checked);
                setCurrentRow(i);
            }
    }
}

QStringList TvqSearchableCheckList::SelectedItemsStringList() const
{
    QStringList texts;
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
    if (!FMultiSelect)
        return currentItem()->text();
    return SelectedItemsStringList().join(QStringLiteral(", "));
}

void TvqSearchableCheckList::SetSelectedItems(const QString &aValue)
{
    UncheckAll();
    if (aValue.isEmpty())
        return;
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
    for (const TEntry &entry : AllEntries())
        checked += FChecked.contains({entry.Text, entry.ID}) ? 1 : 0;
    return checked;
}

void TvqSearchableCheckList::CheckAnItem(const QString &aText)
{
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

void TvqSearchableCheckList::AddDataManually(TDataSet &aDataSet)
{
    TvqBusyCursor busy;
    const TBookmark bookmark = aDataSet.GetBookmark();
    SearchText.clear();
    setUpdatesEnabled(false);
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
    ListTimer->stop();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (HolderForm)
            CloseHolderForm();
        else if (OnPressReturn)
            OnPressReturn(this);
        event->accept();
        return;
    case Qt::Key_Space:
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
    SetChecked(currentItem(), true);
    QPointer<TvqSearchableCheckList> self(this);
    CloseHolderForm();
    if (self && OnPressReturn)
        OnPressReturn(this);
}
