/*
 * Keeps the current rows of the Status table in one application-wide query and answers lookups by
 * name, ID and link table. The query's cursor drives the shared StatusItem: a scroll reaches
 * DoAfterScroll, which copies the row unless FCopyRows is off. Two lists stand beside it:
 * FullList, filled at construction before a filter is set, and StatusList, refilled for the link
 * table in force. Lookups through LocateName, LocateID and ColorByID move the cursor and overwrite
 * StatusItem, while NameByID and IDByName only read FullList. The database must be connected
 * before StatusQ() is first called.
 */
#include "data/uStatus.h"

#include "data/uDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Format.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

const QString NoChoice = QStringLiteral("     ");

// A QPointer becomes null by itself when the object is deleted, so neither StatusQ() nor the
// finalization can meet a dangling pointer, whichever way the query was destroyed.
QPointer<TvqStatusQ> &Instance()
{
    static QPointer<TvqStatusQ> instance;
    return instance;
}

void UnitFinalization()
{
    delete Instance().data();
    DebugLog(QStringLiteral("uStatus Finalization"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqStatusItem

TvqStatusItem::TvqStatusItem(QObject *aOwner) : QObject(aOwner) {}

// This is the "not found" state of the lookups: they clear the item first, and it keeps ID -1 and
// Populated false unless a row is copied into it.
void TvqStatusItem::Clear()
{
    ID = -1;
    StatusName.clear();
    LinkTable.clear();
    Color = ClearedColor;
    Populated = false;
}

QString TvqStatusItem::ReverseEngineerSQL() const
{
    return Format(
        QStringLiteral(
            "INSERT INTO Status (ID, LogicalOrder, \"Name\", LinkTable, Color) VALUES (%d, %d, %s, %s, %d)!"),
        {ID, LogicalOrder, QuotedSQLString(StatusName), QuotedSQLString(LinkTable), Color});
}

QString TvqStatusItem::Details() const
{
    return Format(QStringLiteral("%d %s (links to \"%s\") (color=\"%d\")"),
                  {ID, StatusName, LinkTable, Color});
}

// ---------------------------------------------------------------------------------------------
// TvqStatusQ

TvqStatusQ::TvqStatusQ(QObject *aOwner) : TvqQuery(aOwner)
{
    setObjectName(QStringLiteral("StatusQ"));
    // Leaves StatusItem and both lists null, which is why the other methods test them before use.
    if (AppExiting)
        return;
    TvqDBObject *db = DBObject();
    if (!db || !db->Connected())
        throw Exception(QStringLiteral("Attempt to access StatusQ prior to database connection"));
    StatusItem = new TvqStatusItem(this);
    StatusList = std::make_unique<TvqIDStore>();
    FullList = std::make_unique<TvqIDStore>();

    TvqQuery *q = db->ExecQ();
    q->RefreshData(QStringLiteral(
        " SELECT  FullName, COUNT(*) as \"Count\",  GROUP_CONCAT(CAST(ID AS CHAR) SEPARATOR ', ') "
        "as IDs  FROM Status  GROUP BY FullName  HAVING \"Count\" > 1 "));
    // Full names should be unique because IDByName returns the first match only. The warning
    // appears from security level 81 upwards.
    if (db->FSecurityLevel > 80 && q->DataPresent()) {
        const QString rows = q->DataToString(false, u',');
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->ShowMessage(
                QStringLiteral("WARNING: StatusItem-Records found with duplicate Names the in \"Status\" "
                               "framework table.\rPlease ask your administrator to rename these resources to "
                               "remove duplications:\r\r") +
                rows);
    }
    q->CloseUnprepare();

    q->RefreshData(QStringLiteral(
        " SELECT Name FROM Information.TableColumns WHERE TableName = 'Status' AND Name = 'Color' "));
    // Remembered for CopyRow, which may ask for the Color field only when the SELECT below
    // includes it.
    IncludeColor = q->DataPresent();
    q->CloseUnprepare();

    if (IncludeColor)
        RefreshData(QStringLiteral(" SELECT ID, LogicalOrder, Name, LinkTable, Color, FullName FROM Status "
                                   "WHERE \"Current\" = true ORDER BY FullName "));
    else
        RefreshData(QStringLiteral(" SELECT ID, LogicalOrder, Name, LinkTable, FullName FROM Status "
                                   "WHERE \"Current\" = true ORDER BY FullName "));
    if (Active()) {
        // Without this each step of the loop would copy its row into StatusItem. The old value
        // returns at the end of the block, before the First() below, so that the first row is
        // copied.
        const QScopedValueRollback copyOff(FCopyRows, false);
        for (First(); !Eof(); Next())
            FullList->AddPair(FieldByName(QStringLiteral("FullName"))->AsString(),
                              FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    DebugLogFmt(
        QStringLiteral("TvqStatusQ Global Status list class Create completed, %d records in the list"),
        {Active() ? RecordCount() : 0});
    if (Active())
        First();
}

TvqStatusQ::~TvqStatusQ() = default;

void TvqStatusQ::DoAfterScroll()
{
    TvqQuery::DoAfterScroll();
    if (FCopyRows)
        CopyRow();
}

void TvqStatusQ::CopyRow()
{
    // With no row to read, the item is left as it was.
    if (!StatusItem || !Active() || IsEmpty())
        return;
    StatusItem->ID = FieldByName(QStringLiteral("ID"))->AsInteger();
    StatusItem->LogicalOrder = FieldByName(QStringLiteral("LogicalOrder"))->AsInteger();
    StatusItem->StatusName = FieldByName(QStringLiteral("Name"))->AsString();
    StatusItem->FullName = FieldByName(QStringLiteral("FullName"))->AsString();
    StatusItem->LinkTable = FieldByName(QStringLiteral("LinkTable"))->AsString();
    // A state without a colour of its own shows as one without colours, not black on black.
    const TField *color = IncludeColor ? FieldByName(QStringLiteral("Color")) : nullptr;
    StatusItem->Color = color && !color->IsNull() ? color->AsInteger() : NoStateColor;
    StatusItem->Populated = true;
}

void TvqStatusQ::FillStatusList()
{
    StatusList->Clear();
    // The blank entry comes first and carries -1, so a table with three states gives four entries.
    // A closed query leaves this entry alone in the list.
    StatusList->AddPair(NoChoice, -1);
    if (!Active())
        return;
    {
        // The inner block ends the rollback before the closing First(), which then puts the first
        // listed row into StatusItem.
        const QScopedValueRollback copyOff(FCopyRows, false);
        for (First(); !Eof(); Next())
            StatusList->AddPair(FieldByName(QStringLiteral("FullName"))->AsString(),
                                FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    First();
}

void TvqStatusQ::SetLinkTable(const QString &aLinkTable)
{
    if (!StatusList)
        return;
    EnsureOpen();
    if (aLinkTable.trimmed().isEmpty()) {
        ClearFilter();
        return;
    }
    // Stored before the Active() test so that a later Refresh can apply the table even if the
    // query is closed now.
    FLinkTable = aLinkTable;
    if (!Active())
        return;
    SetFilter(QStringLiteral("LinkTable = ") + QuotedSQLString(aLinkTable));
    SetFiltered(true);
    FillStatusList();
}

void TvqStatusQ::ClearFilter()
{
    SetFiltered(false);
    SetFilter(QString());
}

// Tries Name, then FullName, ignoring case and accepting a beginning, so "act" can find "Active".
// The filter in force stays on. The caller gets the shared item, which the next lookup or scroll
// changes, and should test Populated.
TvqStatusItem *TvqStatusQ::LocateName(const QString &aName)
{
    if (!StatusItem)
        return nullptr;
    EnsureOpen();
    StatusItem->Clear();
    if (Active() && !Locate(QStringLiteral("Name"), aName, loCaseInsensitive | loPartialKey))
        Locate(QStringLiteral("FullName"), aName, loCaseInsensitive | loPartialKey);
    return StatusItem;
}

TvqStatusItem *TvqStatusQ::LocateID(int aID)
{
    if (!StatusItem)
        return nullptr;
    EnsureOpen();
    StatusItem->Clear();
    // Three cases end here: a closed query, a row found and copied by the scroll, and a miss with
    // no filter that could be hiding the row.
    if (!Active() || Locate(QStringLiteral("ID"), aID) || !Filtered())
        return StatusItem;
    // An ID names one state whatever table is shown, so the item is filled from any of them.
    const QScopedValueRollback copyOff(FCopyRows, false);
    // If the filter shows one table and the ID belongs to another, the search is repeated
    // unfiltered. Copying is off, hence the explicit CopyRow; it stays off while the filter
    // returns, so a cursor move then cannot replace the item found.
    SetFiltered(false);
    if (Locate(QStringLiteral("ID"), aID))
        CopyRow();
    SetFiltered(true);
    return StatusItem;
}

QString TvqStatusQ::NameByID(int aID) const
{
    return FullList ? FullList->NameByID(aID) : QString();
}

int TvqStatusQ::IDByName(const QString &aFullName) const
{
    // The comparison is exact, including case, and covers the states of all link tables whatever
    // filter is set. The -1 for a miss equals the ID of the blank entry.
    if (FullList)
        for (int i = 0; i < FullList->Count(); ++i)
            if (FullList->Strings(i) == aFullName)
                return FullList->GetID(i);
    return -1;
}

qint32 TvqStatusQ::ColorByID(int aID)
{
    // Covers the -1 of the blank entry without moving the cursor. A positive ID that is not found
    // gives ClearedColor instead, left by the Clear() in LocateID.
    if (aID <= 0)
        return NoStateColor;
    TvqStatusItem *item = LocateID(aID);
    return item ? item->Color : TvqStatusItem::ClearedColor;
}

void TvqStatusQ::EnsureOpen()
{
    if (!Active() && DBConnected && !SQL().isEmpty())
        Refresh();
}

void TvqStatusQ::Refresh()
{
    if (!StatusList || SQL().isEmpty())
        return;
    const QString sql = SQL();
    const QString filter = Filter();
    const bool filtered = Filtered();
    RefreshData(sql);
    if (!Active())
        return;
    SetFilter(filter);
    SetFiltered(filtered);
    // SetLinkTable calls EnsureOpen, which can lead back here, but the query is active by now, so
    // the recursion stops. It also refills StatusList, which the other branch does directly.
    if (!FLinkTable.trimmed().isEmpty())
        SetLinkTable(FLinkTable);
    else
        FillStatusList();
}

// ---------------------------------------------------------------------------------------------
// Unit routines

TvqStatusQ *StatusQ()
{
    QPointer<TvqStatusQ> &instance = Instance();
    if (!instance) {
        // Separate from the instance because the constructor can throw: the pointer then stays
        // null and the next call tries again, but the exit routine is registered once.
        static bool initialised = false;
        if (!initialised) {
            initialised = true;
            DebugLog(QStringLiteral("uStatus Initialization"));
            qAddPostRoutine(UnitFinalization);
        }
        instance = new TvqStatusQ(QCoreApplication::instance());
    }
    return instance;
}

// The list belongs to the query and is refilled for the next table, so a caller that needs it
// longer must copy it. It is null if the query was created while the application was exiting.
TvqIDStore *StatusListForTable(const QString &aLinkTable)
{
    TvqStatusQ *q = StatusQ();
    q->SetLinkTable(aLinkTable);
    return q->StatusList.get();
}

int StatusIDByName(const QString &aFullName)
{
    return StatusQ()->IDByName(aFullName);
}
