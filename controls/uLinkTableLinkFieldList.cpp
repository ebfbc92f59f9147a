/*
 * Edits the names that a link table, and optionally one of its fields, has in a database table, as
 * a list with in-place edit boxes. Fetch fills the list, and the two boxes laid over it collect
 * text that CommitEdits moves into the items and marks as modified. Save then writes the marked
 * items in one transaction and fetches again, while Delete removes database rows at once.
 * TableName, LinkTable and LinkFieldValue must be set before Fetch or Save. The file also has a
 * separate helper that passes settings text to or from any object offering ISaveable.
 */
#include "controls/uLinkTableLinkFieldList.h"

#include "data/uDB.h"
#include "data/uMemIni.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"

#include <QKeyEvent>
#include <QLineEdit>

// Gives the child an ini of its own if it has none, then loads or saves through it. False means
// the child is null or does not offer ISaveable, and the text is left as it was.
bool ExchangeSaveableSettings(QObject *aChild, QString &aIniText, bool aSave)
{
    auto *saveable = qobject_cast<ISaveable *>(aChild);
    if (!saveable)
        return false;
    if (!saveable->GetIni())
        saveable->SetIni(std::make_unique<TvqMemIni>());
    // Done when saving too, so SaveSettings starts from an ini that already holds the incoming
    // text.
    saveable->GetIni()->SetAsString(aIniText);
    if (aSave) {
        saveable->SaveSettings();
        aIniText = saveable->GetIni()->AsString();
    } else {
        saveable->LoadSettings();
    }
    return true;
}

namespace {
// Per item: the row's database ID, with -1 for an entry not saved yet, and whether Save has to
// write it.
constexpr int kIDRole = Qt::UserRole;
constexpr int kModifiedRole = Qt::UserRole + 1;
} // namespace

// Both edit boxes are hidden children of the list, and the list filters their events: eventFilter
// needs to see Tab, Return and the arrows before the box does.
TvqLinkTableLinkFieldList::TvqLinkTableLinkFieldList(QWidget *aOwner) : QListWidget(aOwner)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setToolTip(QStringLiteral("INS to Insert, \nF2 to Edit, \nDEL to delete"));
    LocalQuery = new TvqQuery(this);
    for (QLineEdit **box : {&edtEdit, &edtInsert}) {
        *box = new QLineEdit(this);
        (*box)->hide();
        (*box)->installEventFilter(this);
    }
    edtEdit->setObjectName(QStringLiteral("edtEdit"));
    edtInsert->setObjectName(QStringLiteral("edtInsert"));
    OwningForm = aOwner ? aOwner->window() : nullptr;
}

TvqLinkTableLinkFieldList::~TvqLinkTableLinkFieldList() = default;

// Answers -1 for a missing item as well as for an unsaved entry, so callers cannot tell the two
// apart by the ID.
int TvqLinkTableLinkFieldList::ItemID(const QListWidgetItem *item)
{
    return item ? item->data(kIDRole).toInt() : -1;
}

bool TvqLinkTableLinkFieldList::ItemModified(const QListWidgetItem *item)
{
    return item && item->data(kModifiedRole).toBool();
}

void TvqLinkTableLinkFieldList::SetItemModified(QListWidgetItem *item, bool on)
{
    if (item)
        item->setData(kModifiedRole, on);
}

void TvqLinkTableLinkFieldList::Add(const QString &aText, int aID)
{
    auto *item = new QListWidgetItem(aText, this);
    item->setData(kIDRole, aID);
    item->setData(kModifiedRole, false);
}

// Calls OnModified on each call, even when the value stays the same, so a handler has to cope with
// repeats.
void TvqLinkTableLinkFieldList::SetModified(bool aValue)
{
    FModified = aValue;
    if (OnModified)
        OnModified();
}

int TvqLinkTableLinkFieldList::SelCount() const
{
    return int(selectedItems().size());
}

// Walks the rows instead of using selectedItems, which gives the texts in list order.
QString TvqLinkTableLinkFieldList::SelectedItems() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            texts << item(i)->text();
    return texts.join(QStringLiteral(", "));
}

// In list order as well. Unsaved entries count as -1: a new entry at the top selected together
// with the row of ID 5 gives "-1, 5".
QString TvqLinkTableLinkFieldList::SelectedIDs() const
{
    QStringList ids;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            ids << QString::number(ItemID(item(i)));
    return ids.join(QStringLiteral(", "));
}

int TvqLinkTableLinkFieldList::ID() const
{
    return ItemID(currentItem());
}

// Makes the first entry with this ID current; when there is none the current row stays.
void TvqLinkTableLinkFieldList::SetID(int aID)
{
    for (int i = 0; i < count(); ++i)
        if (ItemID(item(i)) == aID) {
            setCurrentRow(i);
            return;
        }
}

// Replaces the whole list with the stored rows, so entries not yet saved are lost. Link table and
// field are compared without regard to case, and a blank field value leaves the field out of the
// condition, giving the link table's rows for whatever field.
void TvqLinkTableLinkFieldList::Fetch()
{
    if (TableName.trimmed().isEmpty()) {
        ShowMessageOrTrace(QStringLiteral("TableName not set, cannot run"));
        return;
    }
    const bool byField = !LinkFieldValue.trimmed().isEmpty();
    QString sql = QStringLiteral("SELECT \"ID\", \"Name\" FROM ") +
                  TEngineConnection::QuoteIdentifier(TableName) +
                  QStringLiteral(" WHERE UPPER(\"LinkTable\") = UPPER(:LinkTable)");
    if (byField)
        sql += QStringLiteral(" AND UPPER(\"LinkField\") = UPPER(:LinkField)");
    LocalQuery->SetSQL(sql);
    LocalQuery->ParamByName(QStringLiteral("LinkTable"))->SetAsString(LinkTable);
    if (byField)
        LocalQuery->ParamByName(QStringLiteral("LinkField"))->SetAsString(LinkFieldValue);
    LocalQuery->Open();
    // An empty answer empties the list too: rows of the link table shown before must not stay
    // behind to be edited under this one.
    clear();
    while (!LocalQuery->Eof()) {
        Add(LocalQuery->FieldByName(QStringLiteral("Name"))->AsString(),
            LocalQuery->FieldByName(QStringLiteral("ID"))->AsInteger());
        LocalQuery->Next();
    }
    LocalQuery->CloseUnprepare();
}

// The insert box sits at the top, where Insert puts its new row; the edit box covers the row being
// edited and is at least as tall as its size hint, so on a 16 pixel row with a hint of 22 it is 22
// high. Runs again on each resize to follow the width.
void TvqLinkTableLinkFieldList::PlaceBoxes()
{
    const int boxWidth = viewport()->width();
    edtInsert->setGeometry(0, 0, boxWidth, edtInsert->sizeHint().height());
    if (Editing && EditPos >= 0 && EditPos < count()) {
        const QRect rect = visualItemRect(item(EditPos));
        edtEdit->setGeometry(0, rect.top(), boxWidth, std::max(rect.height(), edtEdit->sizeHint().height()));
    }
}

void TvqLinkTableLinkFieldList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    PlaceBoxes();
}

void TvqLinkTableLinkFieldList::Insert()
{
    // Has to come before the new row goes in at 0. A pending edit at row 2 would otherwise be
    // written to what had been row 1, and pending insert text would end up in the new item.
    CommitEdits();
    auto *item = new QListWidgetItem(QString());
    // An ID of -1 makes Save insert this entry. It is not marked as modified yet; CommitEdits does
    // that.
    item->setData(kIDRole, -1);
    item->setData(kModifiedRole, false);
    insertItem(0, item);
    scrollToTop();
    edtInsert->clear();
    PlaceBoxes();
    edtInsert->show();
    edtInsert->setFocus();
    Inserting = true;
}

void TvqLinkTableLinkFieldList::Edit()
{
    if (currentRow() < 0)
        return;
    // Position and flag are set before PlaceBoxes, which moves the edit box only when both are
    // valid.
    EditPos = currentRow();
    Editing = true;
    edtEdit->setText(item(EditPos)->text());
    PlaceBoxes();
    edtEdit->show();
    edtEdit->setFocus();
    SetModified(true);
}

// Moves the text of whichever box is pending into its item and marks the item, as Save skips
// unmarked ones. With nothing pending it returns without calling OnModified, so other methods can
// call it freely.
void TvqLinkTableLinkFieldList::CommitEdits()
{
    if (!Inserting && !Editing)
        return;
    SetModified(true);
    if (Inserting) {
        // The flag is cleared before the box is hidden, so that a FocusOut arriving from hiding it
        // finds no target item. The edit branch does the same.
        Inserting = false;
        if (count() > 0) {
            item(0)->setText(edtInsert->text());
            SetItemModified(item(0), true);
        }
        edtInsert->hide();
        setFocus();
    }
    if (Editing) {
        Editing = false;
        if (EditPos >= 0 && EditPos < count()) {
            item(EditPos)->setText(edtEdit->text());
            SetItemModified(item(EditPos), true);
        }
        edtEdit->hide();
        setFocus();
        EditPos = -1;
    }
}

// Handles focus loss and keys of the two boxes. True keeps a key from the box; false lets the box
// process it as usual.
bool TvqLinkTableLinkFieldList::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box || (box != edtEdit && box != edtInsert))
        return QListWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && box->isVisible()) {
        // Left without a key: the text goes into its item; the edit is committed by Save at the latest.
        QListWidgetItem *target = box == edtInsert ? (Inserting ? item(0) : nullptr)
                                                   : (Editing && EditPos >= 0 ? item(EditPos) : nullptr);
        if (target)
            target->setText(box->text());
        // The box keeps its text and the pending flag stays set, so a later CommitEdits copies the
        // same text again and marks the item.
        box->hide();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QListWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    SetModified(true);
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        CommitEdits();
        return true;
    case Qt::Key_Insert:
        CommitEdits();
        Insert();
        return true;
    case Qt::Key_Up:
        if (box == edtEdit) {
            // The current row moves first, yet the text still reaches the right item because
            // CommitEdits goes by EditPos, not by the current row.
            if (currentRow() > 0)
                setCurrentRow(currentRow() - 1);
            CommitEdits();
            return true;
        }
        break;
    case Qt::Key_Down:
        if (box == edtEdit) {
            if (currentRow() + 1 < count())
                setCurrentRow(currentRow() + 1);
        } else {
            // Read before CommitEdits can reset EditPos. With EditPos at -1, next is 0, and the
            // row just inserted becomes current.
            const int next = EditPos + 1;
            CommitEdits();
            if (next >= 0 && next < count())
                setCurrentRow(next);
            return true;
        }
        CommitEdits();
        return true;
    default:
        break;
    }
    return false;
}

// Delete, Insert and F2 are handled here and not passed on to QListWidget. F2 without an item to
// edit starts an insert instead.
void TvqLinkTableLinkFieldList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        if (currentItem() && currentItem()->isSelected() &&
            GlobalDialogs()->SimpleCheck(QStringLiteral("Delete Selected?")))
            Delete();
        return;
    case Qt::Key_Insert:
        Insert();
        return;
    case Qt::Key_F2:
        if (count() > 0 && currentItem())
            Edit();
        else
            Insert();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

void TvqLinkTableLinkFieldList::Delete()
{
    SetModified(true);
    // A pending in-place edit belongs to an item that may go now: it is dropped, never written into
    // whichever item takes that place.
    edtEdit->clear();
    edtInsert->clear();
    edtEdit->hide();
    edtInsert->hide();
    Inserting = false;
    Editing = false;
    EditPos = -1;
    // Runs backwards so that removing a row does not shift those still to be visited: with rows 1
    // and 3 selected, 3 goes first and 1 keeps its index.
    for (int i = count() - 1; i >= 0; --i) {
        QListWidgetItem *entry = item(i);
        if (!entry->isSelected())
            continue;
        const int id = ItemID(entry);
        // A stored row needs its own confirmation, and declining keeps that entry and goes on to
        // the next. The statement runs before the entry is taken out, so if it throws the entry
        // remains in the list. Unsaved entries simply go.
        if (id > 0) {
            if (!GlobalDialogs()->SimpleCheck(QStringLiteral("Delete item from Database?")))
                continue;
            LocalQuery->SetSQL(QStringLiteral("DELETE FROM ") +
                               TEngineConnection::QuoteIdentifier(TableName) +
                               QStringLiteral(" WHERE \"ID\" = :ID"));
            LocalQuery->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
            LocalQuery->ExecSQL();
            delete takeItem(i);
        } else if (id < 0) {
            delete takeItem(i);
        }
    }
}

void TvqLinkTableLinkFieldList::Save()
{
    if (!LocalQuery || !FModified)
        return;
    // Brings in text still in an open box and marks its item; without this the loop below would
    // pass it over.
    CommitEdits();
    const QString table = TEngineConnection::QuoteIdentifier(TableName);
    const bool withField = !LinkFieldValue.isEmpty();
    TvqDBObject *db = DBObject();
    TEngineConnection *connection = db ? db->Connection() : nullptr;
    if (!connection)
        throw EDatabaseError(QStringLiteral("No database connection"));
    // All or nothing: a failed statement leaves every entry marked, so a later save tries again.
    connection->Begin();
    try {
        for (int i = 0; i < count(); ++i) {
            QListWidgetItem *entry = item(i);
            if (!ItemModified(entry))
                continue;
            // Entries without a stored ID are inserted together with their link values; others
            // have just their name updated. The Name parameter is in all the statements and is
            // therefore set once, further down.
            if (ItemID(entry) < 1) {
                LocalQuery->SetSQL(
                    QStringLiteral("INSERT INTO ") + table +
                    (withField ? QStringLiteral(" (\"Name\", \"LinkTable\", \"LinkField\") VALUES "
                                                "(:Name, :LinkTable, :LinkField)")
                               : QStringLiteral(" (\"Name\", \"LinkTable\") VALUES (:Name, :LinkTable)")));
                LocalQuery->ParamByName(QStringLiteral("LinkTable"))->SetAsString(LinkTable);
                if (withField)
                    LocalQuery->ParamByName(QStringLiteral("LinkField"))->SetAsString(LinkFieldValue);
            } else {
                LocalQuery->SetSQL(QStringLiteral("UPDATE ") + table +
                                   QStringLiteral(" SET \"Name\" = :Name WHERE \"ID\" = :ID"));
                LocalQuery->ParamByName(QStringLiteral("ID"))->SetAsInteger(ItemID(entry));
            }
            LocalQuery->ParamByName(QStringLiteral("Name"))->SetAsString(entry->text());
            LocalQuery->ExecSQL();
        }
        connection->Commit();
    } catch (...) {
        // Rolls back only while a transaction is still open, then passes the error on to the
        // caller with FModified still set.
        if (connection->InTransaction())
            connection->Rollback();
        throw;
    }
    for (int i = 0; i < count(); ++i)
        SetItemModified(item(i), false);
    // OnModified runs here before the list is fetched again, so a handler still sees new entries
    // with ID -1. Fetch then brings their real IDs; without it, editing such an entry and saving
    // again would insert it a second time.
    SetModified(false);
    Fetch();
}
