/*
 * Lets the user pick one of a grid's saved searches, fill in its inputs and pass the resulting
 * filter text to the grid. A read-only edit opens a popup panel with a check list, in which each
 * row carries an action holding the search's SQL. Choosing a row rebuilds the inputs from that
 * SQL; the Search button turns their values into filter text and hands it to OnSearchDone, while
 * Clear Search hands over an empty text. The edit loads the list by view name, notes the current
 * SQL when the panel hides, and offers a menu for maintaining the searches.
 */
#include "forms/uGridsSearches.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uLiveQuery.h"
#include "data/uTableRules.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uToolbars.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

namespace {

// The list item's data slot for the pointer to its TvqAction.
constexpr int ActionRole = Qt::UserRole + 1;
constexpr int DescriptionGap = 12;

// A search's name and description ("name<tab>description") in two columns: every description
// starts where the longest name ends, a name too long for its column is shortened.
class TSearchItemDelegate : public QStyledItemDelegate
{
  public:
    explicit TSearchItemDelegate(TvqGridSearchesPanel *aPanel) : QStyledItemDelegate(aPanel), FPanel(aPanel)
    {
    }

    // A row without a tab is left to the standard drawing. Otherwise the style draws everything
    // but the text, and the two parts are drawn over it by hand.
    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption,
               const QModelIndex &aIndex) const override
    {
        QStyleOptionViewItem opt(aOption);
        initStyleOption(&opt, aIndex);
        const QString text = opt.text;
        const qsizetype tab = text.indexOf(u'\t');
        if (tab < 0) {
            QStyledItemDelegate::paint(aPainter, aOption, aIndex);
            return;
        }
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // With the text emptied the style still paints the background, the selection and the check
        // box; if it stayed, the raw text would show beneath the two columns.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, aPainter, w);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(2, 0, -2, 0);
        // The panel works out the width from all rows, so every description starts at the same
        // place. The name gets that width less the gap, and qMax keeps a very narrow row from
        // giving a negative width.
        const int column = area.left() + FPanel->NameColumnWidth(area.width());
        const QRect name(area.left(), area.top(), qMax(0, column - DescriptionGap - area.left()),
                         area.height());
        const QRect description(column, area.top(), qMax(0, area.right() - column), area.height());
        const QFontMetrics fm(opt.font);
        aPainter->save();
        aPainter->setFont(opt.font);
        const bool selected = opt.state & QStyle::State_Selected;
        aPainter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        aPainter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(text.left(tab), Qt::ElideRight, name.width()));
        // Descriptions are paler than names, except on a selected row, where both keep the
        // highlight's text colour.
        if (!selected)
            aPainter->setPen(opt.palette.color(QPalette::PlaceholderText));
        aPainter->drawText(description, Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(text.mid(tab + 1), Qt::ElideRight, description.width()));
        aPainter->restore();
    }

  private:
    // Not owned: the panel is the delegate's parent and so outlives it.
    TvqGridSearchesPanel *FPanel;
};

} // namespace

TvqGridSearchesPanel::TvqGridSearchesPanel(QWidget *aOwner) : QFrame(aOwner)
{
    setObjectName(QStringLiteral("GridSearchesPanel"));
    resize(328, 200);
    setFrameStyle(QFrame::NoFrame);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    SearchCheckList = new QListWidget(this);
    SearchCheckList->setObjectName(QStringLiteral("SearchCheckList"));
    SearchCheckList->setFrameStyle(QFrame::NoFrame);
    SearchCheckList->setUniformItemSizes(true);
    SearchCheckList->setStyleSheet(QStringLiteral("QListWidget::item { height: 17px; }"));
    // The view does not take ownership of a delegate, so the panel is given as its parent.
    SearchCheckList->setItemDelegate(new TSearchItemDelegate(this));
    layout->addWidget(SearchCheckList, 1);
    SearchFieldsHolder = new QWidget(this);
    SearchFieldsHolder->setObjectName(QStringLiteral("SearchFieldsHolder"));
    auto *holder = new QVBoxLayout(SearchFieldsHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    SearchButton = new QPushButton(QStringLiteral("Search"), SearchFieldsHolder);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    SearchButton->setDefault(true);
    ClearSearchButton = new QPushButton(QStringLiteral("Clear Search"), SearchFieldsHolder);
    ClearSearchButton->setObjectName(QStringLiteral("ClearSearchButton"));
    buttons->addWidget(SearchButton);
    buttons->addWidget(ClearSearchButton);
    holder->addLayout(buttons);
    FFields = new QFormLayout;
    FFields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    holder->addLayout(FFields);
    layout->addWidget(SearchFieldsHolder);
    // Needs the holder and FFields to exist already, as it puts the inputs of the chosen search
    // into them.
    FControls = new TvqBracketControls(SearchFieldsHolder, FFields, TvqBracketControls::stPanel);
    connect(SearchButton, &QPushButton::clicked, this, &TvqGridSearchesPanel::SearchClick);
    connect(ClearSearchButton, &QPushButton::clicked, this, &TvqGridSearchesPanel::ClearSearchClick);
    // The only way a click changes a check mark: the items are not user-checkable, so the box does
    // not toggle by itself and ChooseRow can keep a single row checked.
    connect(SearchCheckList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *aItem) { ChooseRow(SearchCheckList->row(aItem)); });
    hide();
}

// The actions go first, because the list items hold the pointers to them. Clearing the list alone
// would leave the actions alive as children of the panel.
void TvqGridSearchesPanel::Clear()
{
    for (int i = 0; i < SearchCheckList->count(); ++i)
        delete ActionOf(i);
    SearchCheckList->clear();
}

// Gives null for a row outside the list, as QListWidget::item() does, so callers may ask for row 0
// of an empty list.
TvqAction *TvqGridSearchesPanel::ActionOf(int aRow) const
{
    QListWidgetItem *item = SearchCheckList->item(aRow);
    return item ? item->data(ActionRole).value<TvqAction *>() : nullptr;
}

// Replaces the whole list, including rows added through AddSearch and any check mark. An unknown
// table, or one without actions, leaves the list empty; the controls are rebuilt all the same, so
// old inputs do not linger.
void TvqGridSearchesPanel::AddItems(const QString &aTableName)
{
    Clear();
    TableName = aTableName;
    if (TvqBusinessObject *bo = BusinessObjectByName(aTableName); bo && bo->ActionsList) {
        for (int i = 0; i < bo->ActionsList->Count(); ++i) {
            TvqAction *a = bo->ActionsList->Actions(i);
            if (a && a->ActionType == atSearch)
                AddSearch(a->ResourceID, a->Caption(), a->SQLStr, a->Hint());
        }
    }
    RebuildControls();
}

// Adds one unchecked row with its action, which belongs to the panel until Clear deletes it. The
// controls are not rebuilt here, so that AddItems can do it once after the last row.
void TvqGridSearchesPanel::AddSearch(int aID, const QString &aName, const QString &aSQLStr,
                                     const QString &aDescription)
{
    auto *action = new TvqAction(this);
    action->SetCaption(aName);
    action->ActionType = atSearch;
    action->ResourceID = aID;
    action->SQLStr = aSQLStr + QStringLiteral("   ");
    // Giving the list as parent appends the item. The tab is what the delegate, NameColumnWidth
    // and SelectedSearchName split the text at.
    auto *item = new QListWidgetItem(aName + u'\t' + aDescription, SearchCheckList);
    // Without the user-checkable flag the box is shown but changes only through code.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    item->setData(ActionRole, QVariant::fromValue(action));
    item->setToolTip(aDescription);
}

// With names up to 60 pixels wide in a row of 200 the result is 72; with a name of 150 it is held
// at 100. A text without a tab counts whole, since left(-1) returns the entire string.
int TvqGridSearchesPanel::NameColumnWidth(int aRowWidth) const
{
    // The longest name and a gap; at most half the row, so descriptions stay in sight.
    const QFontMetrics fm(SearchCheckList->font());
    int longest = 0;
    for (int i = 0; i < SearchCheckList->count(); ++i) {
        const QString text = SearchCheckList->item(i)->text();
        longest = qMax(longest, fm.horizontalAdvance(text.left(text.indexOf(u'\t'))));
    }
    return qMin(longest + DescriptionGap, qMax(0, aRowWidth / 2));
}

// The first checked row, or -1 when there is none.
int TvqGridSearchesPanel::CheckedRow() const
{
    for (int i = 0; i < SearchCheckList->count(); ++i)
        if (SearchCheckList->item(i)->checkState() == Qt::Checked)
            return i;
    return -1;
}

// Falls back to the first row when none is checked, so its inputs are on offer at once. CurrentID
// and SelectedSearchName do not fall back: they give -1 and an empty name in that case.
QString TvqGridSearchesPanel::CurrentSearchStr() const
{
    const int row = CheckedRow();
    if (TvqAction *a = ActionOf(row >= 0 ? row : 0))
        return a->SQLStr;
    return QString();
}

int TvqGridSearchesPanel::CurrentID() const
{
    const int row = CheckedRow();
    TvqAction *a = row >= 0 ? ActionOf(row) : nullptr;
    return a ? a->ResourceID : -1;
}

QString TvqGridSearchesPanel::SelectedSearchName() const
{
    const int row = CheckedRow();
    if (row < 0)
        return QString();
    const QString text = SearchCheckList->item(row)->text();
    const qsizetype tab = text.indexOf(u'\t');
    return tab > 0 ? text.left(tab) : QString();
}

// Five rows with the basic ControlsHeight of 108 give 100 + 108 + 55 = 263. ControlsHeight must be
// up to date, so RebuildControls sets it before asking.
int TvqGridSearchesPanel::PanelHeight() const
{
    return 20 * SearchCheckList->count() + ControlsHeight + 55;
}

// Keeps at most one row checked. Clicking the checked row again clears it, which is why its state
// is read before the loop unchecks everything.
void TvqGridSearchesPanel::ChooseRow(int aRow)
{
    QListWidgetItem *clicked = SearchCheckList->item(aRow);
    const bool wasChecked = clicked && clicked->checkState() == Qt::Checked;
    for (int i = 0; i < SearchCheckList->count(); ++i)
        SearchCheckList->item(i)->setCheckState(Qt::Unchecked);
    if (clicked)
        clicked->setCheckState(wasChecked ? Qt::Unchecked : Qt::Checked);
    RebuildControls();
    // The layout is redone for the new inputs.
    resize(width(), height() + 1);
    resize(width(), height() - 1);
}

void TvqGridSearchesPanel::RebuildControls()
{
    FControls->Clear();
    // Starts from the base again on each rebuild; otherwise the heights of earlier searches would
    // add up.
    ControlsHeight = 108;
    FControls->Build(CurrentSearchStr(), PanelBuildOrder);
    // Taken over again after each Build, because the inputs of the previous search have been
    // cleared.
    MinDatePicker = FControls->MinDatePicker;
    MaxDatePicker = FControls->MaxDatePicker;
    ControlsHeight += FControls->Height;
    resize(width(), PanelHeight());
    // Called last, when the inputs and the panel's size are final.
    if (OnControlsChanged)
        OnControlsChanged();
}

// Fills the placeholders of the same SQL the inputs were built from. No value means that an input
// was refused and the user has been told, which differs from an empty text, a valid result without
// a filter.
std::optional<QString> TvqGridSearchesPanel::FilledSearch()
{
    const TvqBracketFill fill = FillBracketPlaceholders(
        CurrentSearchStr(), PanelReplaceOrder,
        [this](const TvqBracketInput &aIn) { return FControls->ValueOf(aIn); }, AuthorID());
    if (!fill.Error.isEmpty()) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(fill.Error);
        return std::nullopt;
    }
    // The grid pastes the WHERE text into the view script: typed text goes in as quoted literals.
    return fill.SQLStrWithLiterals;
}

void TvqGridSearchesPanel::Execute()
{
    resize(width(), PanelHeight());
    show();
}

// The values are checked while the panel is still open, so that a refused one can be corrected.
// Hiding comes before the callback, so the edit's event filter has already noted the current
// search when the grid starts to filter.
void TvqGridSearchesPanel::SearchClick()
{
    if (!OnSearchDone) {
        hide();
        return;
    }
    const std::optional<QString> where = FilledSearch();
    if (!where)
        return; // the panel stays for the user to correct the value
    hide();
    OnSearchDone(SelectedSearchName(), *where, QString(), 0);
}

// An empty filter text removes the search. The check mark stays, so the same search is still
// chosen when the panel opens again.
void TvqGridSearchesPanel::ClearSearchClick()
{
    hide();
    if (OnSearchDone)
        OnSearchDone(SelectedSearchName(), QString(), QString(), 0);
}

// ---------------------------------------------------------------------------------------------
// TvqGridSearchPopupEdit

TvqGridSearchPopupEdit::TvqGridSearchPopupEdit(QWidget *aOwner) : QLineEdit(aOwner)
{
    setObjectName(QStringLiteral("GridSearchPopupEdit"));
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
    setFixedWidth(300);
    setText(QStringLiteral("Basic Search"));
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    setPalette(p);
    setToolTip(QStringLiteral("Pick a saved search"));
    FPanel = new TvqGridSearchesPanel(this);
    // The popup flag makes the panel a window of its own while the edit still owns it. Such a
    // window also closes on a click outside, without CloseUp being called, hence the event filter
    // on the next line.
    FPanel->setParent(this, Qt::Popup);
    FPanel->installEventFilter(this);
    FMenu = new TvqPopupMenu(this);
    FMenu->AddItem(
        QStringLiteral("Refresh List"), [this](QObject *) { RefreshListClick(); }, QString(), 48);
    FMenu->AddSpacer();
    // The items that change stored searches; they are enabled or disabled together. The lambda
    // below keeps its own copy of this list, as the local one ends with the constructor.
    QList<QAction *> guarded;
    guarded << FMenu->AddItem(
        QStringLiteral("Edit this search"), [this](QObject *) { EditSearchClick(); }, QString(), 155);
    guarded << FMenu->AddItem(
        QStringLiteral("Add New search"), [this](QObject *) { AddNewSearchClick(); }, QString(), 105);
    FMenu->AddSpacer();
    guarded << FMenu->AddItem(
        QStringLiteral("Reset configuration-settings for this Grid Search"),
        [this](QObject *) { ResetSettingsClick(); }, QString(), 103);
    // The user's level is read when the menu opens (the edit may exist before anyone logs on).
    connect(FMenu, &QMenu::aboutToShow, this, [guarded] {
        // The connection is tested before the level is asked for. The level must be above 40; 40
        // itself is not enough.
        const bool allowed = DBObject() && DBObject()->Connected() && SecurityLevel() > 40;
        for (QAction *a : guarded)
            a->setEnabled(allowed);
    });
}

// Loads the list for another view. An empty or unchanged name does nothing, so setting the same
// view again keeps the check mark and the inputs; RefreshListClick is the way to reload it. The
// remembered SQL belongs to the old list and is dropped first.
void TvqGridSearchPopupEdit::SetSearchViewName(const QString &aName)
{
    if (aName.isEmpty() || aName == FSearchViewName)
        return;
    FCurrentSearch.clear();
    FSearchViewName = aName;
    FPanel->AddItems(aName);
}

// Checks the first row whose text contains aSearchName and unchecks the others; without a match
// nothing changes. Descriptions are searched too, and an empty name matches the first row.
void TvqGridSearchPopupEdit::CheckSearchItem(const QString &aSearchName)
{
    QListWidget *list = FPanel->SearchCheckList;
    // The added blank lets a caller ask for the start of a word: " Open" finds "Open orders" but
    // not "Reopened".
    for (int i = 0; i < list->count(); ++i)
        if ((u' ' + list->item(i)->text()).contains(aSearchName)) {
            for (int k = 0; k < list->count(); ++k)
                list->item(k)->setCheckState(k == i ? Qt::Checked : Qt::Unchecked);
            return;
        }
}

void TvqGridSearchPopupEdit::AddSearch(const QString &aName, const QString &aDescription,
                                       const QString &aSQLStr)
{
    // The ID 0 marks a search without a stored record; the edit and reset commands refuse it.
    FPanel->AddSearch(0, aName, aSQLStr, aDescription);
}

// Opens the panel just below the edit, at least 328 wide, and moves it left or up if it would
// leave the screen: with a right edge of 1919 a panel 328 wide starts at 1591 at most.
void TvqGridSearchPopupEdit::DropDown()
{
    FPanel->resize(qMax(width(), 328), FPanel->PanelHeight());
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(qMin(at.x(), room.right() - FPanel->width()));
        at.setY(qMin(at.y(), room.bottom() - FPanel->height()));
    }
    FPanel->move(at);
    FPanel->Execute();
    // One pixel up and down again makes the layout adapt, as in ChooseRow.
    FPanel->resize(FPanel->width(), FPanel->height() + 1);
    FPanel->resize(FPanel->width(), FPanel->height() - 1);
}

// Reads the search itself as well, because a panel that is already hidden sends no Hide event.
void TvqGridSearchPopupEdit::CloseUp()
{
    FPanel->hide();
    FCurrentSearch = FPanel->CurrentSearchStr();
}

// Catches every way the panel can close. The event is only observed and then passed on, so the
// panel still handles it.
bool TvqGridSearchPopupEdit::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == FPanel && aEvent->type() == QEvent::Hide)
        FCurrentSearch = FPanel->CurrentSearchStr();
    return QLineEdit::eventFilter(aWatched, aEvent);
}

void TvqGridSearchPopupEdit::mousePressEvent(QMouseEvent *aEvent)
{
    // A left click opens the panel instead of placing the cursor; other buttons keep the line
    // edit's behaviour.
    if (aEvent->button() == Qt::LeftButton) {
        DropDown();
        return;
    }
    QLineEdit::mousePressEvent(aEvent);
}

void TvqGridSearchPopupEdit::keyPressEvent(QKeyEvent *aEvent)
{
    // Only notes the key. The search starts on release, and auto-repeat of a held key does not
    // count.
    if ((aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter) && !aEvent->isAutoRepeat())
        FEnterPressed = true;
    QLineEdit::keyPressEvent(aEvent);
}

// Any released key closes the panel and updates the current search; Enter then runs the basic
// search. The flag demands that Enter was also pressed here: otherwise, closing a dialog with
// Enter and letting the key go over this edit would start a search. std::exchange clears it, so
// one press gives one search.
void TvqGridSearchPopupEdit::keyReleaseEvent(QKeyEvent *aEvent)
{
    QLineEdit::keyReleaseEvent(aEvent);
    CloseUp();
    const bool enter = aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter;
    if (enter && !aEvent->isAutoRepeat() && std::exchange(FEnterPressed, false) && FPanel->OnSearchDone)
        FPanel->OnSearchDone(QStringLiteral("Basic Search"), DefaultSearch(), QString(), 0);
}

// A press whose release goes to another widget must not count later.
void TvqGridSearchPopupEdit::focusOutEvent(QFocusEvent *aEvent)
{
    FEnterPressed = false;
    QLineEdit::focusOutEvent(aEvent);
}

void TvqGridSearchPopupEdit::contextMenuEvent(QContextMenuEvent *aEvent)
{
    // Shown instead of the line edit's own copy and paste menu.
    FMenu->popup(aEvent->globalPos());
}

// The business object is refreshed first, since AddItems builds the rows from its actions. Any
// check mark is lost with the old rows.
void TvqGridSearchPopupEdit::RefreshListClick()
{
    if (TvqBusinessObject *bo = BusinessObjectByName(FSearchViewName))
        bo->RefreshSearches();
    FPanel->AddItems(FSearchViewName);
}

// Needs a checked row with a stored ID; the first-row fallback of CurrentSearchStr does not apply
// here.
void TvqGridSearchPopupEdit::EditSearchClick()
{
    const int id = FPanel->CurrentID();
    if (id <= 0) {
        if (GlobalDialogs()) {
            GlobalDialogs()->Beep();
            GlobalDialogs()->ShowMessage(QStringLiteral("No search yet selected"));
        }
        return;
    }
    if (TvqBusinessObject *searches = BusinessObjectByName(QStringLiteral("Searches"))) {
        searches->SetID(id);
        // The link to this view is written only while the dataset is open and not merely browsing,
        // as a field cannot be set in that state.
        if (TvqLiveQuery *q = searches->DatasetIfCreated(); q && q->Active())
            if (TField *f = q->FindField(QStringLiteral("LinkTable")); f && q->State() != dsBrowse)
                f->SetAsString(FSearchViewName);
    }
}

void TvqGridSearchPopupEdit::AddNewSearchClick()
{
    TvqBusinessObject *searches = BusinessObjectByName(QStringLiteral("Searches"));
    TvqLiveQuery *q = searches ? searches->Dataset() : nullptr;
    // Tested before Insert, so that no new record is begun when the link field is absent.
    if (!q || !q->FindField(QStringLiteral("LinkTable"))) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(
                QStringLiteral("Sorry the \"Searches\" data-table is not correctly formatted"));
        return;
    }
    try {
        // Starts a record tied to this view but does not post it. An exception from either step is
        // shown to the user instead of leaving the menu handler.
        q->Insert();
        q->FieldByName(QStringLiteral("LinkTable"))->SetAsString(FSearchViewName);
    } catch (const std::exception &e) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(QString::fromUtf8(e.what()));
    }
}

void TvqGridSearchPopupEdit::ResetSettingsClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    const int id = FPanel->CurrentID();
    if (id <= 0) {
        if (d) {
            d->Beep();
            d->ShowMessage(QStringLiteral("No search yet selected"));
        }
        return;
    }
    // The checks stop at the first that fails: without dialogs there is no way to confirm, and a
    // user who may not write is not asked at all. Past this point d is not null.
    if (!d || !MetadataWriteAllowed(QStringLiteral("Searches")) ||
        !d->SimpleCheck(QStringLiteral("Reset Configuration Settings for the layout of this Grid so that it "
                                       "returns to the default. \r\nAre you sure?")))
        return;
    TvqDBObject *db = DBObject();
    try {
        // Thrown so that a missing connection is reported through the same message as a failed
        // update.
        if (!db || !db->Connected() || !db->Connection())
            throw std::runtime_error("the database is not connected");
        // Clears the stored layout of this one search; the ID is passed as a bound parameter. A
        // grid already on screen is not touched, which is why the message speaks of the next
        // start.
        db->Connection()->Exec(
            QStringLiteral("UPDATE \"Searches\" SET \"ObjectProperties\" = NULL WHERE \"ID\" = :ID"),
            {{QStringLiteral("ID"), id}});
        d->ShowMessage(QStringLiteral("Done: Grid should load correctly on the next re-start"));
    } catch (const std::exception &e) {
        d->ShowMessage(QStringLiteral("The layout was not reset: ") + QString::fromUtf8(e.what()));
    }
}
