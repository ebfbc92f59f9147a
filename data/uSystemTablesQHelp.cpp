// The help-items dataset of the system-table datasets unit: child items, content listings, the
// full help index, the order of children and the classes still without help.
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uSystemSettings.h"
#include "data/uSystemTables.h"
#include "data/uSystemTablesQ.h"
#include "data/uSystemTables_p.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <algorithm>

using namespace SystemTablesDetail;

namespace {

TvqGlobalDialogs &Dialogs()
{
    return *GlobalDialogs();
}

// Pads to two digits so that positions can be compared as plain text: 7 gives "07" and 12 gives
// "12". Without the zero, item 10 would sort before item 9.
QString TwoDigits(int aOrder)
{
    return aOrder <= 9 ? u'0' + QString::number(aOrder) : QString::number(aOrder);
}

// The saved index record is found again by this title. The same text stands as a literal in the
// INSERT of Generate_Full_Help_Index and in the WHERE of HelpIndexItems, so the three must change
// together.
const QString IndexTitle = QStringLiteral("Full Help Index");

} // namespace

THelpItemsQ::THelpItemsQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

THelpItemsQ::~THelpItemsQ() = default;

// Hooks the ParentID field after each opening, so that giving an item a parent also gives it the
// next place among that parent's children.
void THelpItemsQ::OnAfterOpen()
{
    TvqLiveQuery::OnAfterOpen();
    if (TField *parent = FindField(QStringLiteral("ParentID")))
        parent->OnChange = [this](TField &aField) {
            // No parent, or a parent of 0 or less, means a top-level item, whose Order is left as
            // it stands.
            if (aField.IsNull() || aField.AsInteger() <= 0)
                return;
            // Counts the stored children only, so a row being inserted is not in the count. With
            // four children stored the new one gets Order 5; an empty answer converts to 0 and
            // gives 1.
            const QStringList count =
                FirstColumn(QStringLiteral(" SELECT COUNT(*) FROM HelpItems WHERE ParentID = :ParentID "),
                            {{QStringLiteral("ParentID"), aField.AsInteger()}});
            if (TField *order = FindField(QStringLiteral("Order")))
                order->SetAsInteger(count.value(0).toInt() + 1);
        };
}

// Inserts a row under the current item and posts it at once. Setting ParentID is what brings in
// the hook from OnAfterOpen, which numbers the new child.
void THelpItemsQ::Add_Child_Item()
{
    StopEditing();
    // Must be read before Insert, because after it the current row is the new one and its own ID
    // would be taken for the parent's.
    const int parent = GetID();
    Insert();
    StartEditing();
    FieldByName(QStringLiteral("ParentID"))->SetAsInteger(parent);
    Post();
    SetID(GetID());
}

// Builds one linked line per child of the current item and puts the list into that item's Content.
// Nothing here posts the row, so the new text is left as an open edit.
void THelpItemsQ::Generate_Content_Listing_Child_Items()
{
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT ID, \"Order\", Title FROM HelpItems  WHERE ParentID = :ParentID  ORDER BY "
                       "\"Order\" "),
        {{QStringLiteral("ParentID"), GetID()}});
    // An item without children, or a query that did not open, leaves the record untouched and not
    // in edit mode.
    if (!rows->Active() || rows->IsEmpty())
        return;
    QString listing;
    // The link target is the bare ID of the child. A child with ID 412, Order 3 and title Setup is
    // shown as "3. Setup" and links to "412". Titles are escaped because they are stored as plain
    // text but land in HTML.
    for (rows->First(); !rows->Eof(); rows->Next())
        listing += QStringLiteral("<p>") + QStringLiteral("&nbsp;").repeated(10) +
                   Format(QStringLiteral("<a href=\"%d\">%d. %s</a></p>\r"),
                          {rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                           rows->FieldByName(QStringLiteral("Order"))->AsInteger(),
                           HtmlEscape(rows->FieldByName(QStringLiteral("Title"))->AsString())});
    // The listing closes the page itself, so text placed in front of it must not bring its own
    // closing tags.
    listing += QStringLiteral("<p>&nbsp;</p>\r<p>&nbsp;</p>\r</body></html>");
    StartEditing();
    TField *content = FieldByName(QStringLiteral("Content"));
    QString text = content->AsString();
    // The question is asked only when there is text to keep. A no replaces the whole content with
    // a fresh heading and the listing.
    if (!text.isEmpty() && Dialogs().SimpleCheck(QStringLiteral("Keep Existing Content?"))) {
        // Takes the first closing body and html tag out of the kept text, in whatever case they
        // are written. Otherwise the listing would follow the end of the page.
        for (const QString &tag : {QStringLiteral("</body>"), QStringLiteral("</html>")})
            if (const qsizetype at = text.indexOf(tag, 0, Qt::CaseInsensitive); at >= 0)
                text.remove(at, tag.size());
        content->SetAsString(text + listing);
    } else {
        content->SetAsString(Format(QStringLiteral("<body><h1>%s</h1>\r"),
                                    {HtmlEscape(FieldByName(QStringLiteral("Title"))->AsString())}) +
                             listing);
    }
}

// Joins the levels from the outermost inwards. Grandparent 2, parent 11 and item 3 give "021103",
// an indent of 4; a top-level item with order 5 gives "05", an indent of 0.
QString THelpItemsQ::HelpPosition(const QVariant &aGrandParentOrder, const QVariant &aParentOrder, int aOrder)
{
    QString position;
    // A null level is left out, while an order of 0 is a real level and adds "00". The query
    // behind HelpIndexItems keeps the two apart, and the indent depends on it.
    if (aGrandParentOrder.isValid() && !aGrandParentOrder.isNull())
        position += TwoDigits(aGrandParentOrder.toInt());
    if (aParentOrder.isValid() && !aParentOrder.isNull())
        position += TwoDigits(aParentOrder.toInt());
    return position + TwoDigits(aOrder);
}

QList<THelpIndexItem> THelpItemsQ::HelpIndexItems()
{
    // A missing parent or grandparent leaves its level out; an absent order counts as 0.
    std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral(" SELECT H.ID, COALESCE(H.\"Order\", 0) AS ItemOrder, H.Title, "
                                 " IF(P.ID IS NULL, NULL, COALESCE(P.\"Order\", 0)) AS ParentOrder, "
                                 " IF(G.ID IS NULL, NULL, COALESCE(G.\"Order\", 0)) AS GrandParentOrder "
                                 " FROM HelpItems H "
                                 " LEFT JOIN HelpItems P ON P.ID = H.ParentID AND H.ParentID > 0 "
                                 " LEFT JOIN HelpItems G ON G.ID = P.ParentID AND P.ParentID > 0 "
                                 " WHERE NOT H.Title IS NULL AND NOT H.Title = 'Full Help Index' "
                                 " AND UPPER(COALESCE(H.TagsList, '')) NOT LIKE '%HIDDEN%' "
                                 " AND UPPER(COALESCE(H.TagsList, '')) NOT LIKE '%WEBSITE%' "));
    QList<THelpIndexItem> items;
    // A failed query gives an empty list, the same answer as a table without listed items.
    if (!rows->Active())
        return items;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        THelpIndexItem item;
        item.ID = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        item.Order = rows->FieldByName(QStringLiteral("ItemOrder"))->AsInteger();
        item.Title = rows->FieldByName(QStringLiteral("Title"))->AsString();
        item.Position = HelpPosition(rows->FieldByName(QStringLiteral("GrandParentOrder"))->Value(),
                                     rows->FieldByName(QStringLiteral("ParentOrder"))->Value(), item.Order);
        items << item;
    }
    // Sorting by position puts a parent straight before its children, because "02" is a prefix of
    // "0201" and the shorter text comes first. Siblings sharing an order have equal positions and
    // are then told apart by title.
    std::stable_sort(items.begin(), items.end(), [](const THelpIndexItem &a, const THelpIndexItem &b) {
        if (a.Position != b.Position)
            return a.Position < b.Position;
        if (a.Order != b.Order)
            return a.Order < b.Order;
        return a.Title < b.Title;
    });
    return items;
}

// Turns the sorted items into the index page. The items are taken in the order given, so the
// caller must pass them sorted.
QString THelpItemsQ::HelpIndexContent(const QList<THelpIndexItem> &aItems)
{
    QString list;
    for (const THelpIndexItem &item : aItems) {
        // A top-level item, with a position of two characters, starts a new section with a rule
        // and is set in bold.
        const bool top = item.Indent() <= 0;
        if (top)
            list += QStringLiteral("<hr/><br/>\r<b>");
        // The indent counts characters, two for each level. A top item gets one pair of spaces,
        // its child three and a grandchild five. The lower bound covers an item with an empty
        // position, whose indent would be -2.
        list += QStringLiteral("<p>") +
                QStringLiteral("&nbsp;&nbsp;").repeated(std::max(item.Indent(), 0) + 1) +
                Format(QStringLiteral("<a href=\"%d\">%d. %s</a></p>"),
                       {item.ID, item.Order, HtmlEscape(item.Title)}) +
                u'\r';
        if (top)
            list += QStringLiteral("</b>");
    }
    return Format(
        QStringLiteral(
            "<body><h1>Full Documentation Index</h1>\r<h4>The following is a full, indexed list of Brevan "
            "help documentation generated on: %s. </h4>\r<h4>Please remember that your Brevan system does "
            "not need to incorporate all, or even many of the features detailed here. Brevan is a "
            "well-developed, mature framework, but individual Apps will often focus on a single simple "
            "function. Features such as email, reporting, kanban-boards, charting and so on, may not be "
            "relevant for your needs. In that case these features would not be added to your App.</h4>\r%s\r"
            "</body>"),
        {DateToStr(QDate::currentDate()), list});
}

// Writes the whole index into one HelpItems record, updating it when it exists and inserting it
// otherwise, each after its own confirmation.
void THelpItemsQ::Generate_Full_Help_Index()
{
    const TEngineParams title{{QStringLiteral("Title"), IndexTitle}};
    const QString findSQL =
        QStringLiteral(" SELECT ID FROM HelpItems  WHERE \"Title\" = :Title ORDER BY ID ");
    // If several records carry the title, the one with the lowest ID is updated, since the query
    // orders by ID.
    const QStringList existing = FirstColumn(findSQL, title);
    const bool update = !existing.isEmpty();
    if (update ? !Dialogs().SimpleCheck(
                     QStringLiteral("Update \"Full Help Index\" record with new version of data?"))
               : !Dialogs().SimpleCheck(QStringLiteral(
                     "Run process to create a \"HelpItems\" record which indexes all help records?")))
        return;
    const QString content = HelpIndexContent(HelpIndexItems());
    // The inserted record's tags contain "Website", which HelpIndexItems filters out, as it does
    // the title, so the index never lists itself.
    const bool done =
        update ? ExecQStatement(
                     QStringLiteral(" UPDATE HelpItems  SET Content = :Content  WHERE ID = :ID "),
                     {{QStringLiteral("Content"), content}, {QStringLiteral("ID"), existing.first().toInt()}})
               : ExecQStatement(
                     QStringLiteral(
                         " INSERT INTO HelpItems  (Title, TagsList, Content)  VALUES  ('Full Help Index',  "
                         "'Website help index',  :Content) "),
                     {{QStringLiteral("Content"), content}});
    if (!done)
        return;
    // The statement reports only success, so the ID of an inserted record is looked up again by
    // title. No such record existed before, so the row found is the new one.
    const int id = update ? existing.first().toInt() : FirstColumn(findSQL, title).value(0).toInt();
    if (Dialogs().SimpleCheck(QStringLiteral("Done, \"Full Help Index\" updated, view now?")))
        if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("HelpItems")))
            bo->SetID(id);
}

// Lets the user arrange the children of the current item in a list and stores the result as their
// Order values.
void THelpItemsQ::ReOrder_Child_Items()
{
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT ID, Title FROM HelpItems  WHERE ParentID = :ParentID  ORDER BY \"Order\" "),
        {{QStringLiteral("ParentID"), GetID()}});
    if (!rows->Active() || rows->IsEmpty()) {
        Tell(QStringLiteral("No Work Items have been added to this ContractItem, cannot show list"));
        return;
    }
    QList<TvqOrderItem> items;
    for (rows->First(); !rows->Eof(); rows->Next())
        items << TvqOrderItem{rows->FieldByName(QStringLiteral("Title"))->AsString(),
                              rows->FieldByName(QStringLiteral("ID"))->AsInteger()};
    // The list dialog is a hook set from outside the data layer. When none is installed the order
    // cannot be asked for and nothing changes.
    if (!DataSeam().SystemTables.OrderList) {
        Tell(QStringLiteral("The orderable list is not available"));
        return;
    }
    const std::optional<QList<int>> order =
        DataSeam().SystemTables.OrderList(QStringLiteral("Order of Child HelpItems"), items);
    // No answer from the dialog leaves the stored orders as they were.
    if (!order)
        return;
    // Numbers the returned IDs from 1 without gaps. An answer of 31, 12, 20 gives record 31 Order
    // 1, record 12 Order 2 and record 20 Order 3.
    for (int i = 0; i < order->size(); ++i)
        ExecQStatement(QStringLiteral(" UPDATE HelpItems SET \"Order\" = :Position  WHERE ID = :ID "),
                       {{QStringLiteral("Position"), i + 1}, {QStringLiteral("ID"), order->at(i)}});
    ShowTimedMessage(QStringLiteral("Done, Order of Child HelpItems has been updated"));
}

void THelpItemsQ::Show_List_of_Code_Classes_Without_Help()
{
    // The explanation and the comparison run once for each dataset object. Later calls go straight
    // to the list gathered the first time.
    if (!FClassesReviewed) {
        FClassesReviewed = true;
        Tell(QStringLiteral(
            "This method reviews the list of auto-generated \"class-names\" in the System. These are items "
            "in the "
            "program that can have help-items directly linked to them via a \"popup-menu\" help-action. "
            "\rThe list "
            "is all the class-names which do NOT have a record in the database with that CodeClassName.\rAdd "
            "HelpItems for any classes in this list which you think the user might find useful for "
            "reference"));
        const QStringList documented = FirstColumn(
            QStringLiteral(" SELECT DISTINCT CodeClassName FROM HelpItems WHERE NOT CodeClassName IS NULL "));
        // Candidates come from three places: the class names collected in the system settings, the
        // table names of the business objects, and the framework's form class.
        QStringList candidates = SystemSettings()->HelpContextClassNames.split(u',', Qt::SkipEmptyParts);
        for (TvqBusinessObject *bo : BusinessObjectList()->Objects())
            candidates << bo->TableName();
        candidates << QStringLiteral("TvqFrameworkForm");
        // Trimming has to come before the empty names are removed and duplicates are merged, or "
        // TForm" and "TForm" would be listed as two classes.
        for (QString &c : candidates)
            c = c.trimmed();
        candidates.removeAll(QString());
        candidates.sort();
        candidates.removeDuplicates();
        ClassesWithoutHelpList.clear();
        // The comparison is case-sensitive, so a help item counts only when its CodeClassName is
        // spelled exactly like the class.
        for (const QString &c : candidates)
            if (!documented.contains(c))
                ClassesWithoutHelpList << c;
        if (ClassesWithoutHelpList.isEmpty()) {
            Tell(QStringLiteral("No undocumented classes found! Well done."));
            return;
        }
        Tell(Format(
            QStringLiteral("%d undocumented classes found, some of these may not be important enough to "
                           "require Help"),
            {int(ClassesWithoutHelpList.size())}));
    }
    if (ClassesWithoutHelpList.isEmpty())
        return;
    // Each name is quoted and its inner quotes are doubled, so that a name containing a comma or a
    // space stays one entry in the comma-separated text.
    QStringList quoted;
    for (const QString &c : ClassesWithoutHelpList)
        quoted << u'"' + QString(c).replace(u'"', QStringLiteral("\"\"")) + u'"';
    Dialogs().SelectStringFromList(quoted.join(u','), QStringLiteral("Code Classes without Help"));
}
