/*
 * Implements text combos with searchable drop-down lists and the binding that ties such a combo to
 * a dataset field. A typed or chosen text puts the record into editing and sets DataModified;
 * WriteText() or the link's update callback then moves it into the field. The flags FShowing,
 * FEntering and FPreparing mark changes made by code, so that they are not taken for the user's.
 * In the popup cycle InitPopup() clears FPicked, Popup() fills and marks the list, and CloseUp()
 * takes a choice only if FPicked was set in between.
 */
#include "controls/uTextCombos.h"

#include "controls/uComboBoxes.h"
#include "controls/uEditControls.h"
#include "controls/uLookups.h"
#include "controls/uPickLists.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uTableRules.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSet>

// The inner edit is a widget of its own, so it has to be coloured along with the combo around it.
void SetTextComboColour(TvqPopupEdit *aCombo, const QColor &aColour)
{
    FillWithColour(aCombo, aColour);
    FillWithColour(aCombo->Edit(), aColour);
}

void SetTextComboColour(TvqPopupEdit *aCombo, int aBGR)
{
    SetTextComboColour(aCombo, ColorFromTColor(aBGR));
}

namespace {

// A link without a field gives an empty text, so callers can compare without testing for the field
// first.
QString FieldText(const TFieldDataLink &aLink)
{
    const TField *f = aLink.Field();
    return f ? f->AsString() : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqTextFieldBinding

TvqTextFieldBinding::TvqTextFieldBinding(TvqPopupEdit &aCombo) : FCombo(aCombo)
{
    FDataLink.OnDataChange = [this] { ShowField(); };
    FDataLink.OnUpdateData = [this] {
        // A pending text goes with the post; a refusal of the field refuses the post.
        TField *f = FDataLink.Field();
        // Nothing is caught here, unlike in WriteText(): an exception from the field skips the
        // reset below, so the text stays pending while the error travels on to whoever asked for
        // the update.
        if (f && DataModified && f->AsString() != FCombo.Text())
            f->SetAsString(FCombo.Text());
        DataModified = false;
    };
}

TvqTextFieldBinding::~TvqTextFieldBinding()
{
    // Both callbacks hold this object's pointer, and the link is destroyed only after this body.
    // Clearing them keeps the link from calling into a binding that is already being taken down.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
}

void TvqTextFieldBinding::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    // ShowField() does nothing while the field name is blank, so set the name before the source to
    // have the text shown here.
    ShowField();
}

void TvqTextFieldBinding::ShowField()
{
    // Starting the edit tells every control of the record again; this one keeps what was typed.
    if (FDataLink.FieldName().isEmpty() || FEntering)
        return;
    // Any Change() that SetText() causes ends in TextChanged(), which returns at once while this
    // flag is set. Without it, moving to another record would count as typing and start an edit.
    const QScopedValueRollback showing(FShowing, true);
    LimitToField(*FCombo.Edit(), FDataLink.Field());
    FCombo.SetText(FieldText(FDataLink));
    // Showing the field replaces a pending text, so nothing is left to write.
    DataModified = false;
}

void TvqTextFieldBinding::TextChanged()
{
    if (FShowing)
        return;
    bool editing = false;
    {
        // The block ends the guard before the result is tested. If the edit is refused,
        // ShowField() must be able to run: with "Red" in the field and "Redd" typed, it puts "Red"
        // back, which it would skip while FEntering is still true.
        const QScopedValueRollback entering(FEntering, true);
        editing = StartEditing(FDataLink);
    }
    if (!editing) {
        ShowField();
        return;
    }
    DataModified = true;
    FDataLink.Modified();
}

// Returns true when nothing is left to write, including when there is no field or no pending text.
// False means that the text did not reach the field and is still pending.
bool TvqTextFieldBinding::WriteText()
{
    TField *f = FDataLink.Field();
    if (!f || !DataModified)
        return true;
    // A text typed back to the field's own value only drops the flag, so the field is not set for
    // nothing.
    if (f->AsString() == FCombo.Text()) {
        DataModified = false;
        return true;
    }
    if (!StartEditing(FDataLink))
        return false;
    try {
        f->SetAsString(FCombo.Text());
        // Reached only if the field took the text. After an exception the flag stays true, so
        // leaving the combo or posting the record tries again.
        DataModified = false;
        return true;
    } catch (const std::exception &E) {
        // The text stays shown and pending; the user is told and stays here to correct it.
        FDataLink.Modified();
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
        FCombo.Edit()->setFocus();
        return false;
    }
}

void TvqTextFieldBinding::WritePendingText()
{
    // The result can be ignored, as WriteText() itself reports a refusal by the field and brings
    // the focus back. A text equal to the field's only loses its pending mark.
    if (DataModified && FCombo.Text() != FieldText(FDataLink))
        WriteText();
    else
        DataModified = false;
}

// ---------------------------------------------------------------------------------------------
// TvqDBSearchableTextCheckCombo

TvqDBSearchableTextCheckCombo::TvqDBSearchableTextCheckCombo(QWidget *aOwner, const QString &aResource,
                                                             bool aResourceIsSQL)
    : TvqDBSearchableTextCheckCombo(aOwner, aResource, aResourceIsSQL, false)
{
}

// TvqPopupEdit stands first in the base list and is therefore constructed before the binding,
// which stores a reference to it.
TvqDBSearchableTextCheckCombo::TvqDBSearchableTextCheckCombo(QWidget *aOwner, const QString &aResource,
                                                             bool aResourceIsSQL, bool aMultiSelect)
    : TvqPopupEdit(aOwner), TvqTextFieldBinding(static_cast<TvqPopupEdit &>(*this))
{
    SQLStr = aResourceIsSQL ? aResource : ResourceSQLText(aResource);
    SearchableList = new TvqSearchableCheckList(nullptr, SQLStr, aMultiSelect);
    SearchableList->OnPressReturn = [this](QObject *) {
        // Has to be set before the popup closes, because CloseUp() reads it to decide whether the
        // choice counts.
        FPicked = true;
        CloseUpPopup();
    };
    // The signal also fires when code ticks or unticks items. FPreparing tells those changes from
    // the user's, so filling or marking the list does not count as a choice.
    connect(SearchableList, &QListWidget::itemChanged, this, [this] {
        if (!FPreparing)
            FPicked = true;
    });
    HoldInPopup(*this, SearchableList->HolderPanel);
    SetTextReadOnly(false);
    // RefreshData() is virtual and called when the command is used, so a derived combo's own way
    // of loading applies here too.
    PopupMenu = RefreshDataMenu(*this, [this] { RefreshData(); });
}

void TvqDBSearchableTextCheckCombo::RefreshData()
{
    RefreshList(*SearchableList);
}

void TvqDBSearchableTextCheckCombo::InitPopup()
{
    FPicked = false;
    SetPopupWidth(width());
}

void TvqDBSearchableTextCheckCombo::MarkText()
{
    // Ticking items below emits itemChanged; the guard keeps that from setting FPicked.
    const QScopedValueRollback preparing(FPreparing, true);
    if (SearchableList->MultiSelect()) {
        SearchableList->SetSelectedItems(Text());
        return;
    }
    // Clearing first leaves nothing ticked when the text is not in the list. With the entries "",
    // "Red" and "Blue" and the text "Blue", the loop stops at i = 2, ticks that item and makes row
    // 2 current.
    SearchableList->UncheckAll();
    // The first entry is the store's blank one.
    for (int i = 1; i < SearchableList->count(); ++i)
        if (SearchableList->item(i)->text() == Text()) {
            SearchableList->CheckAnItem(Text());
            SearchableList->setCurrentRow(i);
            return;
        }
}

void TvqDBSearchableTextCheckCombo::Popup()
{
    {
        const QScopedValueRollback preparing(FPreparing, true);
        SearchableList->PrepareDropDown();
    }
    // Marking searches the items, so it has to follow the filling above.
    MarkText();
}

void TvqDBSearchableTextCheckCombo::CloseUp()
{
    // Only a choice made in the list is taken; closing it untouched keeps a typed text.
    if (FPicked && !CloseCancelled() && SearchableList->currentItem()) {
        const QString chosen = SearchableList->SelectedItems().trimmed();
        // Editing starts before the text is set: if that makes the record show its field again,
        // only the old text is overwritten, and the choice goes in afterwards.
        if (chosen != Text() && StartEditing(FDataLink)) {
            {
                // Keeps TextChanged() out of the way, since the edit has already been started and
                // the pending flag is set by hand below.
                const QScopedValueRollback showing(FShowing, true);
                SetText(chosen);
            }
            DataModified = true;
            FDataLink.Modified();
            WriteText();
        }
    }
    FPicked = false;
    const QScopedValueRollback preparing(FPreparing, true);
    // Runs under the FPreparing guard, so item changes made while the search is reset are not
    // recorded as a pick for the next opening.
    SearchableList->ClearSearch();
}

bool TvqDBSearchableTextCheckCombo::EditKeyDown(QKeyEvent *event)
{
    // The list's key handling comes first; the plain edit sees only the keys it does not take.
    return SearchableComboKeyDown(*this, *SearchableList, event) || TvqPopupEdit::EditKeyDown(event);
}

// ---------------------------------------------------------------------------------------------
// TvqDBDistinctCombo

QString TvqDBDistinctCombo::DistinctSQL(const QString &aFieldName, const QString &aTableName,
                                        TvqDistinctType aType)
{
    // Rows whose "Complete" is null match neither restriction, since a comparison with null is not
    // true in SQL. Their values are offered only with dtAllRecords.
    QString restriction;
    if (aType == dtComplete)
        restriction = QStringLiteral(" WHERE \"Complete\" = true ");
    else if (aType == dtNotComplete)
        restriction = QStringLiteral(" WHERE \"Complete\" = false ");
    const QString field = TEngineConnection::QuoteIdentifier(aFieldName);
    // Field %1 serves both the selection and the sorting. The arg() call with three arguments
    // replaces the markers in one pass, so a "%2" inside a name would not be replaced in turn.
    return QStringLiteral("SELECT DISTINCT %1 FROM %2 %3 ORDER BY %1 ")
        .arg(field, TEngineConnection::QuoteIdentifier(aTableName), restriction);
}

TvqDBDistinctCombo::TvqDBDistinctCombo(QWidget *aOwner, TDataSource *aDataSource, const QString &aFieldName,
                                       const QString &aTableName, TvqDistinctType aDistinctType)
    : TvqDBDistinctCombo(aOwner, aDataSource, aFieldName, aTableName,
                         DistinctSQL(aFieldName, aTableName, aDistinctType))
{
}

TvqDBDistinctCombo::TvqDBDistinctCombo(QWidget *aOwner, TDataSource *aDataSource, const QString &aFieldName,
                                       const QString &aTableName, const QString &aSQLStr)
    : TvqDBSearchableTextCheckCombo(aOwner, aSQLStr, true), FTableName(aTableName), FFieldName(aFieldName)
{
    // The name goes in before the source, because SetDataSource() shows the field at once and
    // needs the name for that.
    SetDataField(aFieldName);
    SetDataSource(aDataSource);
    SetUp();
}

void TvqDBDistinctCombo::SetUp()
{
    // The base constructor has already made a menu; it is deleted here, before the pointer is set
    // to the new one.
    delete PopupMenu;
    auto *menu = new TvqPopupMenu(this);
    menu->addSeparator();
    menu->AddItem(
        QStringLiteral("Choose value from list"), [this](QObject *) { ChooseValueFromList(); }, QString(),
        107);
    menu->AddItem(
        QStringLiteral("Run batch changes on database for ") + FFieldName,
        [this](QObject *) { RunBatchChange(); }, QString(), 191);
    menu->AddItem(
        QStringLiteral("Add new value to the list for ") + FFieldName, [this](QObject *) { AddNewValue(); },
        QString(), 105);
    // Loads the list as the menu opens, if that has not happened yet. Memo columns are passed
    // over, as the menu's commands refuse them anyway.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        if (!SearchableList->Filled && !IsMemoColumn() && !SearchableList->SQLStr.isEmpty())
            SearchableList->Refresh(false);
    });
    PopupMenu = menu;
    setFixedHeight(26);
    SetControlHint(this, QStringLiteral("Double click to choose from list / write click to modify list"));
    SetTextComboColour(this, ComboColours::Distinct);
}

bool TvqDBDistinctCombo::IsMemoColumn() const
{
    // With no field at hand the column counts as not being a memo.
    const TField *f = FDataLink.Field();
    return f && f->DataType() == ftMemo;
}

bool TvqDBDistinctCombo::RefuseMemo()
{
    if (!IsMemoColumn())
        return false;
    ShowMessageOrTrace(
        Format(QStringLiteral("\"%s\" of \"%s\" holds long text (a memo), which cannot be offered as a "
                              "list of its distinct values."),
               {FFieldName, FTableName}));
    return true;
}

void TvqDBDistinctCombo::Popup()
{
    // The test comes before the base Popup(), so no distinct query is run from here for a memo
    // column.
    if (RefuseMemo()) {
        CancelDropDown();
        return;
    }
    TvqDBSearchableTextCheckCombo::Popup();
}

void TvqDBDistinctCombo::DblClick()
{
    ChooseValueFromList();
}

QStringList TvqDBDistinctCombo::Values()
{
    if (!SearchableList->Filled || !SearchableList->IDStore)
        SearchableList->Refresh(false);
    QStringList values;
    // The store is read again because the refresh may have set it, and it may still be null, which
    // gives an empty list. Blank entries are dropped, but the others are returned untrimmed:
    // RunBatchChange() compares them with the stored text, where " Red" and "Red" differ.
    if (const TvqIDStore *store = SearchableList->IDStore)
        for (int i = 0; i < store->Count(); ++i)
            if (!store->Strings(i).trimmed().isEmpty())
                values << store->Strings(i);
    return values;
}

QString TvqDBDistinctCombo::PickValue()
{
    const QStringList values = Values();
    if (values.isEmpty()) {
        ShowTimedMessage(QStringLiteral("no items have yet been added"));
        return QString();
    }
    // The list window is modal; without the dialog service nobody could answer it.
    if (!GlobalDialogs())
        return QString();
    TStringList items;
    for (const QString &v : values)
        items.Add(v);
    TvqListPickRequest request;
    // Table and field are part of the name, so that columns get their own: table "Jobs" and field
    // "City" give "JobsCityBatchChangeForm".
    request.SettingsName = FTableName + FFieldName + QStringLiteral("BatchChangeForm");
    request.Caption = QStringLiteral("Batch Changes Form");
    request.CommaText = items.CommaText();
    const TvqListPickResult picked = PickFromCheckList({request, QString()});
    return picked.Picked ? picked.SelectedItems : QString();
}

bool TvqDBDistinctCombo::ChooseValueFromList()
{
    if (RefuseMemo())
        return false;
    // A window closed without a choice leaves the text as it was.
    const QString chosen = PickValue();
    // Editing starts only after the modal window has returned a value, so closing it without a
    // choice does not put the record into editing.
    if (chosen.isEmpty() || !StartEditing(FDataLink))
        return false;
    {
        const QScopedValueRollback showing(FShowing, true);
        SetText(chosen);
    }
    // Unlike CloseUp(), this leaves the text pending; it reaches the field when the combo is left
    // or the record is posted.
    DataModified = true;
    FDataLink.Modified();
    return true;
}

void TvqDBDistinctCombo::AddNewValue()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs || RefuseMemo())
        return;
    const QString value =
        dialogs->GetStringInput(QString(), QStringLiteral("Add new list value for ") + FFieldName).trimmed();
    if (value.isEmpty())
        return;
    // Whole values are compared, so a value holding blanks or commas is found too.
    if (Values().contains(value)) {
        dialogs->ShowMessage(
            Format(QStringLiteral("Text \"%s\" already present in DB, no need to add"), {value}));
        return;
    }
    // Tested before the list is touched, so a record that cannot be edited gains no extra entry.
    // The new value itself is stored only through this record, as its pending text.
    if (!StartEditing(FDataLink))
        return;
    SearchableList->Add(value, -1);
    {
        const QScopedValueRollback showing(FShowing, true);
        SetText(value);
    }
    DataModified = true;
    FDataLink.Modified();
}

// Rights are checked first, then the old and new values are asked for, and a second confirmation
// names both. Leaving at any of these steps changes no data. The update and its history entry then
// run in one transaction.
void TvqDBDistinctCombo::RunBatchChange()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs || RefuseMemo() || !DBConnected)
        return;
    if (!dialogs->SimpleCheck(
            QStringLiteral("Are you sure you want to continue? \n\r ... this will run script to "
                           "change data throughout database")))
        return;
    // The rules a record of this table is edited under decide which rows the change may touch.
    TvqLiveQuery rules(nullptr, FTableName);
    const TvqConstraintCollection *c = rules.Constraints();
    // The constraints may be null; the read-only test is then skipped and the edit level alone
    // decides. A column named in the read-only list is refused at any security level.
    if (CurrentSecurityLevel() < EditLevelOf(FTableName, c) ||
        (c && c->ReadOnlyFieldNames.IndexOf(FFieldName) >= 0)) {
        dialogs->ShowMessage(
            QStringLiteral("You do not have adequate security rights to edit this database"));
        return;
    }
    const QString oldValue = PickValue();
    if (oldValue.isEmpty())
        return;
    const QString newValue = dialogs->GetStringInput(
        QString(), QStringLiteral("Enter Data: Type the new way you want the data to appear"));
    // An empty answer ends the run, so the batch cannot set a column to an empty text.
    if (newValue.isEmpty())
        return;
    if (!dialogs->SimpleCheck(
            QStringLiteral(" All records for datafield %s in data table %s with the value %s  will "
                           "be changed to %s ... are you sure you want to continue?"),
            {FFieldName, FTableName, oldValue, newValue}))
        return;

    // The names come in lower case, so the lookups below use lower case too. A condition on a
    // column the table lacks would make the whole statement fail, hence the tests.
    const QSet<QString> columns = TableColumnsLower(FTableName);
    // Both values travel as parameters and only names become part of the statement, so an
    // apostrophe in a value needs no escaping.
    QString where = QStringLiteral("%1 = :OldValue").arg(TEngineConnection::QuoteIdentifier(FFieldName));
    TEngineParams params{{QStringLiteral("OldValue"), oldValue}, {QStringLiteral("NewValue"), newValue}};
    if (rules.OnlyAuthorEdits() && columns.contains(QStringLiteral("authorid"))) {
        where += QStringLiteral(" AND \"AuthorID\" = :Author");
        params.insert(QStringLiteral("Author"), CurrentAuthorID());
    }
    // One of the three conditions is enough to leave completed rows alone. With a lock level of 5,
    // for example, a user at level 3 skips them even when both flags are false.
    const bool completeLocks = c && (c->CompleteLockAdded || c->CompleteFieldIsGenerated ||
                                     CurrentSecurityLevel() < c->LockIfCompleteSecurityLevel());
    // COALESCE makes a null "Complete" count as false, so such rows are still changed. A plain NOT
    // on null would give null and leave them out.
    if (completeLocks && columns.contains(QStringLiteral("complete")))
        where += QStringLiteral(" AND NOT COALESCE(\"Complete\", false)");
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = :NewValue WHERE %3")
                            .arg(TEngineConnection::QuoteIdentifier(FTableName),
                                 TEngineConnection::QuoteIdentifier(FFieldName), where);

    TEngineConnection *connection = DBObject()->Connection();
    qint64 changed = 0;
    try {
        // Belongs to the try block, so it is destroyed before either the failure or the success
        // message is shown.
        TvqBusyCursor busy;
        connection->Begin();
        changed = connection->Exec(sql, params);
        // Written in the same transaction as the update: a failure here also undoes the changed
        // rows. The entry is made even when the update matched no row.
        connection->Exec(
            QStringLiteral("INSERT INTO \"EditHistory\" (\"LinkID\", \"AuthorID\", \"StatusID\", "
                           "\"LinkTable\", \"ChangeType\") VALUES (0, :Author, 0, :Table, :Change)"),
            {{QStringLiteral("Author"), CurrentAuthorID()},
             {QStringLiteral("Table"), FTableName},
             {QStringLiteral("Change"), TvqDBLog::CutChangeType(QStringLiteral("Batch ") + FFieldName)}});
        connection->Commit();
    } catch (const std::exception &E) {
        // Begin() itself may have thrown, in which case there is no transaction to roll back.
        if (connection->InTransaction())
            connection->Rollback();
        MessageLogSQLError(sql, QString::fromUtf8(E.what()));
        dialogs->ShowMessage(
            Format(QStringLiteral("The batch change of \"%s\" failed, nothing was changed:\r%s"),
                   {FFieldName, QString::fromUtf8(E.what())}));
        SearchableList->Refresh(true);
        return;
    }
    ShowTimedMessageFmt(QStringLiteral("%d records changed"), {changed});
    // The stored values have changed, so the list is read again to offer the new one.
    SearchableList->Refresh(true);
}

// ---------------------------------------------------------------------------------------------
// TvqDBDependentTextCombo

TvqDBDependentTextCombo::TvqDBDependentTextCombo(QWidget *aOwner, const QString &aResourceName,
                                                 TvqDBLookup *aMasterLU, bool aMultiSelect)
    : TvqDBSearchableTextCheckCombo(aOwner, aResourceName, false, aMultiSelect), MasterLU(aMasterLU)
{
    // Keeps the statement with its placeholder, because RefreshData() overwrites the list's SQL
    // with a version that has the ID filled in.
    FListSQL = SQLStr;
}

void TvqDBDependentTextCombo::RefreshData()
{
    // The lookup is held by a QPointer, so one that has been destroyed reads as null and gives -1,
    // the same as having no master.
    const int masterID = MasterLU ? MasterLU->ID() : -1;
    SearchableList->SQLStr = FormatSQL(FListSQL, {masterID});
    // The list is queried again only when it is unfilled or the master has moved. Opening the
    // combo twice under master 12 loads it once; switching to master 15 loads it anew.
    if (!SearchableList->Filled || masterID != MasterID) {
        MasterID = masterID;
        if (!SearchableList->SQLStr.isEmpty())
            SearchableList->Refresh(true);
    }
}

void TvqDBDependentTextCombo::Popup()
{
    if (!SearchableList->SearchText.isEmpty())
        SearchableList->ClearSearch();
    {
        // Loading replaces the items, and the guard keeps those changes from counting as the
        // user's pick. MarkText() then sets a guard of its own.
        const QScopedValueRollback preparing(FPreparing, true);
        RefreshData();
    }
    MarkText();
}

// ---------------------------------------------------------------------------------------------
// TvqSearchableTextCombo

TvqSearchableTextCombo::TvqSearchableTextCombo(QWidget *aOwner, const QString &aResource, bool aResourceIsSQL)
    : TvqPopupEdit(aOwner)
{
    SQLStr = aResourceIsSQL ? aResource : ResourceSQLText(aResource);
    SearchableList = new TvqSearchableList(nullptr, SQLStr);
    HoldPickListInPopup(*this, *SearchableList, FPicked);
    SetTextReadOnly(false);
    PopupMenu = RefreshDataMenu(*this, [this] { RefreshList(*SearchableList); });
}

void TvqSearchableTextCombo::InitPopup()
{
    FPicked = false;
    SetPopupWidth(width());
}

void TvqSearchableTextCombo::Popup()
{
    SearchableList->PrepareDropDown();
    // Looks up the current text only after the list has been prepared, since it needs the items to
    // be there.
    SearchableList->Find(Text());
}

void TvqSearchableTextCombo::CloseUp()
{
    // This combo has no field, so the choice is simply put into the edit. Closing the list without
    // a pick keeps the typed text.
    if (FPicked && !CloseCancelled() && SearchableList->currentItem()) {
        const QString chosen = SearchableList->Selected();
        if (chosen != Text())
            SetText(chosen);
    }
    FPicked = false;
    SearchableList->ClearSearch();
}

bool TvqSearchableTextCombo::EditKeyDown(QKeyEvent *event)
{
    return SearchableComboKeyDown(*this, *SearchableList, event) || TvqPopupEdit::EditKeyDown(event);
}

// ---------------------------------------------------------------------------------------------
// TvqDBSearchableTextCombo

TvqDBSearchableTextCombo::TvqDBSearchableTextCombo(QWidget *aOwner, const QString &aResource,
                                                   bool aResourceIsSQL)
    : TvqSearchableTextCombo(aOwner, aResource, aResourceIsSQL),
      TvqTextFieldBinding(static_cast<TvqPopupEdit &>(*this))
{
}

void TvqDBSearchableTextCombo::CloseUp()
{
    const QString before = Text();
    {
        // The base class sets the text itself. The guard keeps TextChanged() from starting the
        // edit halfway through, so that it can be done once below.
        const QScopedValueRollback showing(FShowing, true);
        TvqSearchableTextCombo::CloseUp();
    }
    // Nothing is left to do if neither a choice nor a pending text exists, or if the text already
    // equals the field. With "Red" stored, picking "Blue" goes on to the write; so does a typed
    // "Gre" that is still pending when the list closes untouched.
    if ((Text() == before && !DataModified) || Text() == FieldText(FDataLink))
        return;
    bool editing = false;
    {
        // The record starts editing only now, for the choice: the choice stays shown meanwhile.
        const QScopedValueRollback entering(FEntering, true);
        editing = StartEditing(FDataLink);
    }
    if (editing) {
        DataModified = true;
        FDataLink.Modified();
        WriteText();
    }
}
