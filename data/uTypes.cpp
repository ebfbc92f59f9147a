/*
 * Answers name and ID lookups for the Types table from one query and two lists. Construction reads
 * the table and fills FullList, which NameByID and IDByName search; LocateName and LocateID move
 * the query's cursor instead and return TypesItem. A cursor move reaches DoAfterScroll, which
 * copies the row into TypesItem unless FCopyRows is off. LinkTable and LinkField are shared state:
 * they decide the filter, the content of TypesList and the suffix used by the FullList lookups, so
 * they have to be set before a lookup by name.
 */
#include "data/uTypes.h"

#include "data/uDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Format.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

// The text of the entry for no choice. FillTypesList puts it first with ID -1, the ID a cleared
// TypesItem has too.
const QString NoChoice = QStringLiteral("     ");

QPointer<TvqTypesQ> &Instance()
{
    // A QPointer turns null when the cache is deleted by its parent, so TypesQ() can tell that it
    // has to make a new one.
    static QPointer<TvqTypesQ> instance;
    return instance;
}

void UnitFinalization()
{
    delete Instance().data();
    DebugLog(QStringLiteral("uTypes Finalization"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqTypesItem

TvqTypesItem::TvqTypesItem(QObject *aOwner) : QObject(aOwner) {}

void TvqTypesItem::Clear()
{
    ID = -1;
    TypesName.clear();
    LinkTable.clear();
    LinkField.clear();
    Color = 0;
    Populated = false;
}

QString TvqTypesItem::ReverseEngineerSQL() const
{
    return Format(
        QStringLiteral(
            "INSERT INTO Types (ID, \"Name\", LinkTable, LinkField, Color) VALUES (%d, %s, %s, %s, %d)!"),
        {ID, QuotedSQLString(TypesName), QuotedSQLString(LinkTable), QuotedSQLString(LinkField), Color});
}

QString TvqTypesItem::Details() const
{
    return Format(QStringLiteral("%d %s (links to \"%s\", \"%s\") (color=\"%d\")"),
                  {ID, TypesName, LinkTable, LinkField, Color});
}

// ---------------------------------------------------------------------------------------------
// TvqTypesQ

TvqTypesQ::TvqTypesQ(QObject *aOwner) : TvqQuery(aOwner)
{
    setObjectName(QStringLiteral("TypesQ"));
    // An object made while the program exits stays empty: TypesItem, TypesList and FullList are
    // null, which is what the null tests in the methods below are for.
    if (AppExiting)
        return;
    TvqDBObject *db = DBObject();
    if (!db || !db->Connected())
        throw Exception(QStringLiteral("Attempt to access TypesQ prior to database connection"));
    TypesItem = new TvqTypesItem(this);
    TypesList = std::make_unique<TvqIDStore>();
    FullList = std::make_unique<TvqIDStore>();

    TvqQuery *q = db->ExecQ();
    // The schema is asked first, because a SELECT that names Color would fail on a table without
    // that column.
    q->RefreshData(QStringLiteral(
        " SELECT Name FROM Information.TableColumns WHERE TableName = 'Types' AND Name = 'Color' "));
    IncludeColor = q->DataPresent();
    q->CloseUnprepare();

    // Types that are no longer current stay readable in the colour variant and sort last.
    if (IncludeColor)
        RefreshData(QStringLiteral(
            " SELECT ID, LinkField, LinkTable, Color, CONCAT(IF(\"Current\" = true, '', 'zzz/'), Name) "
            "as Name FROM Types ORDER BY LinkTable, LinkField, Name "));
    else
        RefreshData(QStringLiteral(
            " SELECT ID, CONCAT(IF(\"Current\" = true, '', 'zzz/'), Name) as Name, LinkField, "
            "LinkTable FROM Types WHERE \"Current\" = true ORDER BY LinkTable, LinkField, Name "));
    if (Active()) {
        // Keeps the loop from copying every row into TypesItem; the old value comes back at the
        // end of the block, before First() is called below.
        const QScopedValueRollback copyOff(FCopyRows, false);
        // A type "Cash" of column "Kind" in table "Payments" is stored as "Cash-Kind-Payments",
        // the ending Suffix() builds for the lookups.
        for (First(); !Eof(); Next())
            FullList->AddPair(FieldByName(QStringLiteral("Name"))->AsString() + u'-' +
                                  FieldByName(QStringLiteral("LinkField"))->AsString() + u'-' +
                                  FieldByName(QStringLiteral("LinkTable"))->AsString(),
                              FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    DebugLogFmt(QStringLiteral("TvqTypesQ Global Types list class Create completed, %d records in the list"),
                {Active() ? RecordCount() : 0});
    DebugLog(FullList->CommaText());
    if (Active())
        First();
}

TvqTypesQ::~TvqTypesQ() = default;

void TvqTypesQ::DoAfterScroll()
{
    TvqQuery::DoAfterScroll();
    if (FCopyRows)
        CopyRow();
}

void TvqTypesQ::CopyRow()
{
    // A scroll can arrive before the constructor has made the item, or with no row to copy;
    // TypesItem then keeps what it had.
    if (!TypesItem || !Active() || IsEmpty())
        return;
    TypesItem->ID = FieldByName(QStringLiteral("ID"))->AsInteger();
    TypesItem->TypesName = FieldByName(QStringLiteral("Name"))->AsString();
    TypesItem->LinkTable = FieldByName(QStringLiteral("LinkTable"))->AsString();
    TypesItem->LinkField = FieldByName(QStringLiteral("LinkField"))->AsString();
    if (IncludeColor)
        TypesItem->Color = FieldByName(QStringLiteral("Color"))->AsInteger();
    TypesItem->Populated = true;
}

void TvqTypesQ::FillTypesList()
{
    TypesList->Clear();
    // Added before the Active() test, so the list of a closed query still offers this one entry.
    TypesList->AddPair(NoChoice, -1);
    if (!Active())
        return;
    {
        const QScopedValueRollback copyOff(FCopyRows, false);
        for (First(); !Eof(); Next())
            TypesList->AddPair(FieldByName(QStringLiteral("Name"))->AsString(),
                               FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    // Outside the block on purpose: copying is on again, so the move to the first row can fill
    // TypesItem.
    First();
}

void TvqTypesQ::ActivateFilter()
{
    if (!TypesList)
        return;
    EnsureOpen();
    if (!Active())
        return;
    if (LinkTable.trimmed().isEmpty() || LinkField.trimmed().isEmpty()) {
        ClearFilter();
        return;
    }
    SetFilter(QStringLiteral("LinkTable = ") + QuotedSQLString(LinkTable) +
              QStringLiteral(" AND LinkField = ") + QuotedSQLString(LinkField));
    // The filter has to be on before FillTypesList, which takes the rows that are visible.
    SetFiltered(true);
    FillTypesList();
    DebugLog(TypesList->CommaText());
}

void TvqTypesQ::ClearFilter()
{
    SetFiltered(false);
    SetFilter(QString());
}

TvqTypesItem *TvqTypesQ::LocateName(const QString &aName)
{
    if (!TypesItem)
        return nullptr;
    // Opening comes before Clear(), because a refresh ends on the first row and copies it into
    // TypesItem.
    EnsureOpen();
    TypesItem->Clear();
    DebugLogFmt(QStringLiteral("Fetching Types Data, LinkTable: %s, %d records, Filter: %s"),
                {LinkTable, Active() ? RecordCount() : 0, Filter()});
    // A hit fills TypesItem through DoAfterScroll. A miss shows the message and still returns the
    // item, cleared, so callers tell the two apart by Populated or by ID -1 and not by null.
    if (!Active() || !Locate(QStringLiteral("Name"), aName, loCaseInsensitive | loPartialKey))
        ShowMessageOrTrace(
            Format(QStringLiteral(
                       "Unable to find TypesID \"%s\", please ensure this record is added   to the \"Types\" "
                       "data-table, as it is needed in this system."),
                   {aName}));
    return TypesItem;
}

TvqTypesItem *TvqTypesQ::LocateID(int aID)
{
    if (!TypesItem)
        return nullptr;
    EnsureOpen();
    TypesItem->Clear();
    if (!Active() || !Locate(QStringLiteral("ID"), aID))
        ShowMessageOrTrace(
            Format(QStringLiteral(
                       "Unable to find TypesID \"%d\", please ensure this record is added to the \"Types\" "
                       "data-table, as it is needed in this system."),
                   {aID}));
    return TypesItem;
}

QString TvqTypesQ::NameByID(int aID) const
{
    if (!FullList)
        return QString();
    QString name = FullList->NameByID(aID);
    // With "Payments" and "Kind" set, "Cash-Kind-Payments" comes back as "Cash".
    name.remove(Suffix(), Qt::CaseInsensitive);
    return name;
}

int TvqTypesQ::IDByName(const QString &aName) const
{
    DebugLogFmt(
        QStringLiteral("Fetching Types Data, Name: %s, LinkTable: %s, LinkField: %s, %d records, Filter: %s"),
        {aName, LinkTable, LinkField, Active() ? RecordCount() : 0, Filter()});
    if (!FullList)
        return -1;
    // The comparison is exact, unlike the one in LocateName: "cash" does not find
    // "Cash-Kind-Payments", and a type that is not current is found just with its "zzz/" prefix.
    const QString entry = aName + Suffix();
    for (int i = 0; i < FullList->Count(); ++i)
        if (FullList->Strings(i) == entry)
            return FullList->GetID(i);
    return -1;
}

void TvqTypesQ::EnsureOpen()
{
    // SQL() is empty when the constructor returned early, and then there is nothing to read again.
    if (!Active() && DBConnected && !SQL().isEmpty())
        Refresh();
}

void TvqTypesQ::Refresh()
{
    if (!TypesList || SQL().isEmpty())
        return;
    // Saved before the read and set again after it, so that TypesList is refilled from the same
    // selection of rows.
    const QString filter = Filter();
    const bool filtered = Filtered();
    RefreshData(SQL());
    if (!Active())
        return;
    SetFilter(filter);
    SetFiltered(filtered);
    DebugLogFmt(QStringLiteral("%d records in the list, LinkTable: %s"), {RecordCount(), LinkTable});
    FillTypesList();
}

// ---------------------------------------------------------------------------------------------
// Unit routines

TvqTypesQ *TypesQ()
{
    QPointer<TvqTypesQ> &instance = Instance();
    // Null at the first call and again after the cache was deleted. The static flag below keeps
    // the exit routine at one registration through both.
    if (!instance) {
        static bool initialised = false;
        if (!initialised) {
            initialised = true;
            DebugLog(QStringLiteral("uTypes Initialization"));
            qAddPostRoutine(UnitFinalization);
        }
        instance = new TvqTypesQ(QCoreApplication::instance());
    }
    return instance;
}

// The list returned belongs to the cache, and the next call for another table or column refills
// it; a caller that needs it for longer takes a copy.
TvqIDStore *TypesListForField(const QString &aLinkTable, const QString &aLinkField)
{
    TvqTypesQ *q = TypesQ();
    q->LinkTable = aLinkTable;
    q->LinkField = aLinkField;
    q->ActivateFilter();
    return q->TypesList.get();
}

QString TypeNameByID(int aID)
{
    return TypesQ()->NameByID(aID);
}

// Searches within the table and column that were set last, for instance by TypesListForField.
int TypeIDByName(const QString &aName)
{
    return TypesQ()->IDByName(aName);
}
