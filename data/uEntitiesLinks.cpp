// What a business object tells about its table and records besides editing: the records attached
// to a record (the shortcut links bar), the records joined to it through Links, the cascade-delete
// trigger, the developer listings, and the framework self-test's steps.
#include "data/uEntities.h"
#include "data/uEntities_p.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uRecentList.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Format.h"

#include <QCoreApplication>
#include <QDateTime>

using namespace EntitiesDetail;

namespace {

// A name placed into a text that is formatted again later keeps its own "%" signs.
QString Kept(const QString &aText)
{
    // Format turns "%%" back into "%", so a doubled sign survives exactly one more formatting
    // pass: "50%" is kept as "50%%" and comes out as "50%" again.
    QString s = aText;
    return s.replace(u'%', QLatin1String("%%"));
}

// Quoting comes first and doubling second, so a table named A%B enters the statement as "A%%B" in
// quotes and is right again after the later pass that fills in the record's ID.
QString Identifier(const QString &aName)
{
    return Kept(TEngineConnection::QuoteIdentifier(aName));
}

// The same treatment for a name used as a text value, such as a table name selected as a column or
// compared with EndTable.
QString Literal(const QString &aText)
{
    return Kept(TEngineConnection::QuoteString(aText));
}

int IconOf(const QString &aTableName)
{
    // A table without a business object gets -1 as its image index, so the statement can still be
    // built.
    const TvqBusinessObject *bo = BusinessObjectByName(aTableName);
    return bo ? bo->ImageIndex : -1;
}

// One part of the attached-records statement: at most 21 rows of one table.
QString AttachedPart(const QString &aTable, const QString &aLinkColumn, int aIcon, int aOrder)
{
    // The text is formatted twice. This pass fills in the icon, names and order and turns "%%0:d"
    // into "%0:d"; the caller's pass then puts the record's ID there, so ID 57 ends as "= 57". The
    // names go through Literal and Identifier because they too must survive that second pass. The
    // inner SELECT is a derived table so that the LIMIT holds for this table's rows and not for
    // the whole union.
    return Format(
        QStringLiteral(" SELECT \r   * \r FROM ( SELECT \r ID, %d as ImageIndex,  %s as TableName, %d as "
                       "\"Order\" \r FROM %s \r WHERE %s = %%0:d \r\r LIMIT 21 ) AS %s \r\r"),
        {aIcon, Literal(aTable), aOrder, Identifier(aTable), Identifier(aLinkColumn), Identifier(aTable)});
}

// The part of the links statement for the records of another table at the other end of a link.
// The display script (up to its WHERE) is read as a derived table: its columns are seldom
// qualified, and beside Links and Types a bare "ID" or "Name" would be ambiguous.
QString LinkedPart(const TvqBusinessObject &aOther, const QString &aDisplayScript, bool aOtherIsEnd,
                   const QString &aThisTable)
{
    const qsizetype from = aDisplayScript.indexOf(QLatin1String("FROM "));
    // Both keywords are searched for in capitals with a blank behind them. A script where either
    // is absent, or where WHERE comes before FROM, yields an empty part, which LinksListSQL leaves
    // out of the union.
    const qsizetype where = aDisplayScript.indexOf(QLatin1String("WHERE "));
    if (from <= 0 || where <= 0 || where < from)
        return QString();
    const QString other = aOther.TableName();
    QString part =
        Format(QStringLiteral(" SELECT D.*, \r %s as LinkTable, \r Ty1.Name as LinkType, \r Ty2.Name as "
                              "Strength, \r %d as Icon, \r L.ID as LinkID \r FROM ( "),
               {Literal(other), aOther.ImageIndex});
    // The script's own WHERE is cut off, since the conditions on Links below choose the rows
    // instead. The script is appended after the Format call, so its percent signs are doubled for
    // the later pass alone.
    part += Kept(aDisplayScript.left(where)) + QStringLiteral(" ) AS D \r");
    // The flag says which end of the link the other table stands at. With true, its records are
    // matched on EndID and this record is the start; with false, the two roles are swapped. The
    // result columns are the same either way, so both kinds of part fit into one union.
    if (aOtherIsEnd) {
        part +=
            Format(QStringLiteral("    LEFT JOIN Links L ON L.EndID = D.ID \r    LEFT JOIN Types Ty1 ON "
                                  "Ty1.ID = L.LinksTypeID \r    LEFT JOIN Types Ty2 ON Ty2.ID = L.StrengthID "
                                  "\r WHERE L.EndTable = %s \r AND L.StartTable = %s \r"),
                   {Literal(other), Literal(aThisTable)});
        // Added outside Format, so the marker is written with a single percent sign here, unlike
        // the doubled one in AttachedPart.
        part += QStringLiteral(" AND L.StartID = %0:d \r");
    } else {
        part +=
            Format(QStringLiteral("    LEFT JOIN Links L ON L.StartID = D.ID \r    LEFT JOIN Types Ty1 ON "
                                  "Ty1.ID = L.LinksTypeID \r    LEFT JOIN Types Ty2 ON Ty2.ID = L.StrengthID "
                                  "\r WHERE L.EndTable = %s \r AND L.StartTable = %s \r"),
                   {Literal(aThisTable), Literal(other)});
        part += QStringLiteral(" AND L.EndID = %0:d \r");
    }
    return part;
}

QString FieldKind(TFieldType aType)
{
    // These labels go into the developer's field listing. A plain integer is shown as a look-up
    // reference, and a type without a case of its own comes out as "Unknown".
    switch (aType) {
    case ftString:
    case ftFixedChar:
        return QStringLiteral("Character / String");
    case ftSmallint:
        return QStringLiteral("Small Integer");
    case ftInteger:
        return QStringLiteral("Look-up Reference");
    case ftBoolean:
        return QStringLiteral("True / False");
    case ftFloat:
        return QStringLiteral("Number");
    case ftCurrency:
        return QStringLiteral("Money");
    case ftBCD:
        return QStringLiteral("Logical");
    case ftDate:
        return QStringLiteral("Date");
    case ftTime:
        return QStringLiteral("Time");
    case ftDateTime:
        return QStringLiteral("Date + Time");
    case ftAutoInc:
        return QStringLiteral("AutoIncrement");
    case ftBlob:
        return QStringLiteral("Photo / Image");
    case ftMemo:
        return QStringLiteral("Memo / large character field");
    default:
        return QStringLiteral("Unknown");
    }
}

// The self-test's lines go in front of the older ones, the log closing itself again.
void TestLog(const QString &aClass, const QString &aText)
{
    MessageLogEntry(aClass, aText, QString(), QString(), false, true);
}

// Three outcomes rather than a bool, because TestEdit gives up when there is no data but carries
// on after a failed open, while TestOpen counts both as not passed.
enum class TTestOpen { NoData, Opened, Failed };

// The self-tests open the table's newest record; the line for an open or a failure is the test's.
TTestOpen OpenNewestRecord(TvqBusinessObject &aBO, const QString &aOpenedFormat, const QString &aFailedFormat)
{
    // Lets events still waiting from the previous step run before the next record is opened.
    QCoreApplication::processEvents();
    const QString table = aBO.TableName();
    const int id = TvqDBLog::MaxID(table);
    // An ID of zero or less is taken as a table without records. That is logged as plain
    // information, not as an error.
    if (id <= 0) {
        TestLog(QString(),
                Format(QStringLiteral("No data yet present for <b>%s</b> BusinessObject."), {table}));
        return TTestOpen::NoData;
    }
    try {
        aBO.SetID(id);
        TestLog(QString(), Format(aOpenedFormat, {table}));
        return TTestOpen::Opened;
    } catch (const std::exception &e) {
        // The exception's text is added after formatting, so a percent sign in it is not read as a
        // format marker.
        TestLog(QStringLiteral("Error"), Format(aFailedFormat, {table}) + ExceptionMessage(e));
        return TTestOpen::Failed;
    }
}

} // namespace

// ---- attached and linked records ------------------------------------------------------------

QString TvqBusinessObject::AllLinksSQL()
{
    // The statement is built once and reused while FAllLinksSQL holds text, so a later change to
    // the child list or the link flags does not alter it. It can be kept because the record's ID
    // is still a marker in it.
    if (!FAllLinksSQL.isEmpty())
        return FAllLinksSQL;
    // The children take their list index as sort order and the fixed tables follow. With three
    // children these are 0 to 2, then Comments 3, FileNotes 4 and Images 5. A skipped entry leaves
    // a gap, which does no harm to the sorting.
    const int n = ChildBOList.Count();
    QStringList parts;
    for (int i = 0; i < n; ++i) {
        auto *child = qobject_cast<TvqChildBO *>(ChildBOList.Items(i));
        if (!child)
            continue;
        parts << AttachedPart(child->TableName(), child->ConstraintFieldName, child->ImageIndex, i);
    }
    if (LinkToComments) {
        parts << AttachedPart(QStringLiteral("Comments"), QStringLiteral("LinkID"),
                              IconOf(QStringLiteral("Comments")), n);
        parts << AttachedPart(QStringLiteral("FileNotes"), QStringLiteral("LinkID"),
                              IconOf(QStringLiteral("FileNotes")), n + 1);
    }
    if (LinkToImages)
        parts << AttachedPart(QStringLiteral("Images"), QStringLiteral("LinkID"),
                              IconOf(QStringLiteral("Images")), n + 2);
    // The ORDER BY stands behind the last part and so sorts the whole union. Its column name is
    // quoted because ORDER is a reserved word. Without parts the text stays empty, and no lone
    // ORDER BY is returned.
    if (!parts.isEmpty())
        FAllLinksSQL = parts.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY \"Order\" ");
    return FAllLinksSQL;
}

void TvqBusinessObject::LoadShortcutLinks()
{
    // The same three sources that AllLinksSQL draws on. With none of them there is no statement to
    // run, and the method returns before touching the bar.
    if (!ShowShortcutLinksBar || (ChildBOList.Count() == 0 && !LinkToImages && !LinkToComments))
        return;
    IvqBusObjEditForm *form = EditForm();
    TvqShortcutLinksBar *bar = form ? form->ShortcutLinksBar() : nullptr;
    if (!bar)
        return;
    // Cleared before the query, so links of the record shown earlier are gone even when this one
    // has none and the bar is hidden.
    bar->Clear();
    // Each part of the union refers to argument 0, so one ID serves them all, however many parts
    // there are.
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(FormatSQL(AllLinksSQL(), {ID()}));
    if (!rows->Active() || rows->IsEmpty()) {
        bar->hide();
        return;
    }
    bar->show();
    for (rows->First(); !rows->Eof(); rows->Next())
        bar->AddLink(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                     rows->FieldByName(QStringLiteral("ImageIndex"))->AsInteger(),
                     rows->FieldByName(QStringLiteral("TableName"))->AsString());
}

// Joins one part per linkable table and direction, cached in FLinksListSQL like the
// attached-records statement. The record's ID stays a "%0:d" marker for the caller to fill in.
// UNION ALL needs the same number of columns from each part, so the display scripts of linkable
// objects must agree in their column count.
QString TvqBusinessObject::LinksListSQL()
{
    if (!FLinksListSQL.isEmpty())
        return FLinksListSQL;
    QStringList parts;
    const QList<TvqBusinessObject *> objects = BusinessObjectList()->Objects();
    // A link runs from an object that creates links to one that accepts them. Here this table is
    // the start and the others are the ends; the second loop covers the opposite direction.
    // Another object with both flags can therefore appear twice, once per direction, when this one
    // has both flags as well.
    if (CreatesLinks)
        for (TvqBusinessObject *other : objects)
            if (other->AcceptsLinks)
                if (const QString part = LinkedPart(*other, other->DisplayScript(), true, FTableName);
                    !part.isEmpty())
                    parts << part;
    if (AcceptsLinks)
        for (TvqBusinessObject *other : objects)
            if (other->CreatesLinks)
                if (const QString part = LinkedPart(*other, other->DisplayScript(), false, FTableName);
                    !part.isEmpty())
                    parts << part;
    FLinksListSQL = parts.join(QStringLiteral("\r UNION ALL \r"));
    return FLinksListSQL;
}

// Builds a row trigger that removes the dependent records before their owner goes. The delete
// statements follow the object's link flags, so the trigger must be generated again when a flag
// changes. The dependent tables serve many owners, which is why each delete compares the owner's
// table name as well as its ID: without it, record 5 of one table would take the images of record
// 5 of another with it.
QString TvqBusinessObject::GenerateCascadeDeletesTrigger()
{
    // Quoted without doubling percent signs, since this text goes through arg() and not through
    // Format.
    const QString table = TEngineConnection::QuoteString(FTableName);
    const auto linked = [&](const char *aTable, const char *aIDColumn, const char *aTableColumn) {
        return QStringLiteral(" DELETE FROM \"%1\" WHERE \"%2\" = OLD.\"ID\" AND \"%3\" = %4; \r")
            .arg(QLatin1String(aTable), QLatin1String(aIDColumn), QLatin1String(aTableColumn), table);
    };
    QString body;
    if (LinkToImages)
        body += QStringLiteral("\r\r") + linked("Images", "LinkID", "LinkTable");
    // File notes hang on the same flag as comments, so they go with them.
    if (LinkToComments)
        body += linked("Comments", "LinkID", "LinkTable") + linked("FileNotes", "LinkID", "LinkTable");
    if (LinkToAddresses)
        body += linked("Addresses", "LinkID", "LinkTable");
    if (LinkToEmailAddresses)
        body += linked("EmailAddresses", "LinkID", "LinkTable");
    if (LinkToPhones)
        body += linked("Phones", "LinkID", "LinkTable");
    // A link is dropped from whichever end this table can stand at. An object that both accepts
    // and creates links gets two deletes on Links, one matching EndID and one matching StartID.
    if (AcceptsLinks)
        body += linked("Links", "EndID", "EndTable");
    if (CreatesLinks)
        body += linked("Links", "StartID", "StartTable");
    // With no flag set there is nothing to cascade, and the empty text tells the caller that no
    // trigger is needed.
    if (body.isEmpty())
        return QString();
    // Trigger names are unique per database: the table's name leads.
    return QStringLiteral(
               " CREATE OR REPLACE TRIGGER %1 BEFORE DELETE ON %2 FOR EACH ROW \r BEGIN \r %3 \r END!\r")
        .arg(TEngineConnection::QuoteIdentifier(FTableName + QStringLiteral("_CascadeLinkTableDeletes")),
             QuotedTableIdentifier(FTableName), body);
}

// ---- developer texts -----------------------------------------------------------------------

QString TvqBusinessObject::TableFieldsDescription()
{
    // The loop below reads field names and types, not values, so the condition on the ID merely
    // keeps the table's contents from being fetched.
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT * FROM %1 WHERE ID = 1").arg(QuotedTableIdentifier(FTableName)));
    if (!rows->Active())
        return QStringLiteral("<h4> NO FIELD LIST AVAILABLE FOR THIS ENTITY</h4>");
    QString html = QStringLiteral("<h4> <br> FIELDS IN THIS DATABASE TABLE:</h4><hr>");
    int number = 0;
    for (const TField *f : rows->Fields())
        html += Format(QStringLiteral("%d. <b>%s:</b> (%s)<br>"),
                       {++number, f->FieldName(), FieldKind(f->DataType())});
    return html + QStringLiteral("<hr>");
}

// Actions and recent records get a heading when there are any, whereas the scripts are listed even
// when empty, so a blank one can be seen.
QString TvqBusinessObject::ListContents()
{
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    if (ActionsList->Count() > 0)
        s += QStringLiteral("\r\nACTIONS:\r\n") + ActionsList->ActionCaptions() + crlf;
    if (RecentList->Count() > 0)
        s += crlf + QStringLiteral("RECENT RECORDS:") + crlf + RecentList->Captions() + crlf;
    const QList<std::pair<QString, QString>> scripts = {
        {QStringLiteral("VIEW SCRIPT: "), ViewScript()},
        {QStringLiteral("LIST SCRIPT: "), ListScript()},
        {QStringLiteral("DISPLAY SCRIPT: "), DisplayScript()},
        {QStringLiteral("DIARY SCRIPT: "), DiaryScript()},
        {QStringLiteral("SUMMARY SCRIPT: "), SummaryScript()},
        {QStringLiteral("SETTINGS SCRIPT: "), Settings},
    };
    for (const auto &[heading, text] : scripts)
        s += crlf + heading + crlf + text + crlf;
    return s;
}

// ---- self-tests ----------------------------------------------------------------------------

bool TvqBusinessObject::TestOpen()
{
    // True means that a record was really opened. An empty table gives false, though it is not
    // logged as an error.
    return OpenNewestRecord(*this, QStringLiteral("%s BusinessObject Form <b>opened</b> OK.\r"),
                            QStringLiteral("ERROR %s BusinessObject Form Failed to open.")) ==
           TTestOpen::Opened;
}

// Writes to a few well-known fields of the newest record, puts the old values back and posts, so
// the whole edit path is run while those fields end as they began.
bool TvqBusinessObject::TestEdit()
{
    // A record that does not open is still tried for the edit.
    if (OpenNewestRecord(*this, QStringLiteral("%s BusinessObject Form <b>opened</b> OK."),
                         QStringLiteral("ERROR %s BusinessObject Form Failed to open. <br>")) ==
        TTestOpen::NoData)
        return false;
    try {
        StartEditing();
        const QString fields = FieldsList();
        QString note;
        for (const char *name : {"Current", "Complete"}) {
            const QString field = QString::fromLatin1(name);
            TField *f = FindField(field);
            // A field is tried when the object lists it, the dataset has it and it can be written.
            // The listing holds quoted names, so the search includes the quotes; without them
            // "Current" would also be found inside a longer name.
            if (!fields.contains(TEngineConnection::QuoteIdentifier(field)) || !f || f->ReadOnly())
                continue;
            // Back to the value as read, so an empty one stays empty.
            const QVariant was = f->Value();
            f->SetAsBoolean(!f->AsBoolean());
            f->SetValue(was);
            note += Format(QStringLiteral("Value of the \"%s\" field changed. "), {field});
        }
        if (TField *f = FindField(QStringLiteral("DateCreated"));
            f && fields.contains(QLatin1String("\"DateCreated\"")) && !f->ReadOnly()) {
            // 0.0001 of a day, there and back.
            const QDateTime was = f->AsDateTime();
            // A day has 86,400,000 milliseconds, so 0.0001 of it is 8,640, or 8.64 seconds.
            f->SetAsDateTime(was.addMSecs(8640));
            f->SetAsDateTime(was);
            note += QStringLiteral("Value of the \"DateCreated\" field changed. ");
        }
        Post();
        // None of the three fields could be tried. The record has still been posted, so the test
        // counts as passed and the log asks for a manual check.
        if (note.isEmpty())
            note =
                QStringLiteral("Current/Complete/DateCreated fields not available to test edit, please test "
                               "manually.");
        TestLog(QStringLiteral("Success"),
                Format(QStringLiteral(
                           "%s BusinessObject Form Edited: %s<br> And successfully posted ALL OK.</p>"),
                       {FTableName, note}));
        return true;
    } catch (const std::exception &e) {
        TestLog(
            QStringLiteral("Error"),
            Format(QStringLiteral("ERROR %s BusinessObject Form POST RECORD Failed. <br>"), {FTableName}) +
                ExceptionMessage(e));
        return false;
    }
}

// Inserts a record with test data and posts it, then does the same in the extension tables. The
// master goes first because the extension rows take over its ID. Nothing here deletes the posted
// records again.
bool TvqBusinessObject::TestInsert()
{
    TvqLiveQuery *ds = Dataset();
    if (!ds)
        return false;
    try {
        StartEditing();
        Insert();
        ds->AddTestData();
        TestLog(QStringLiteral("Success"),
                Format(QStringLiteral("%s BusinessObject Edit-Form INSERT OK."), {FTableName}));
        Post();
        TestLog(QString(),
                Format(QStringLiteral("%s BusinessObject Edit-Form INSERT AND POST OK."), {FTableName}));
    } catch (const std::exception &e) {
        TestLog(QStringLiteral("Error"),
                Format(QStringLiteral("ERROR %s BusinessObject INSERT RECORD Failed. <br>"), {FTableName}) +
                    ExceptionMessage(e));
        // Cancelling may throw as well. That second exception is swallowed so that the failure
        // already logged is the one reported and the method still returns false.
        try {
            ds->Cancel();
        } catch (const std::exception &) {
        }
        return false;
    }
    bool result = true;
    if (auto *master = qobject_cast<TvqMasterBO *>(this)) {
        for (int i = 0; i < master->ExtensionBOList.Count(); ++i) {
            TvqBusinessObject *ext = master->ExtensionBOList.Items(i);
            TvqLiveQuery *extDs = ext ? ext->Dataset() : nullptr;
            if (!extDs)
                continue;
            try {
                // A closed extension dataset is opened on the master's ID before the insert.
                if (!extDs->Active())
                    extDs->SetID(ID());
                extDs->Insert();
                // The extension row must carry the master's ID, as that is how the two records
                // belong together. It is set before AddTestData, which may already post the row.
                extDs->FieldByName(QStringLiteral("ID"))->SetAsInteger(ID());
                // The test values are posted with them; a table without any is posted here.
                extDs->AddTestData();
                if (IsEditing(extDs))
                    extDs->Post();
                TestLog(QString(), Format(QStringLiteral("%s Extension BusinessObject INSERT AND POST OK."),
                                          {ext->TableName()}));
                result = true;
            } catch (const std::exception &e) {
                TestLog(QStringLiteral("Error"),
                        Format(QStringLiteral("ERROR %s Extension-BO INSERT RECORD Failed."),
                               {ext->TableName()}) +
                            ExceptionMessage(e));
                // Takes back the failed insert, so the loop can go on with the next extension.
                try {
                    extDs->Cancel();
                } catch (const std::exception &) {
                }
                result = false;
            }
        }
    }
    return result;
}

// Runs the object's actions of one type and returns how many failed. Zero also comes back when
// there was no action of that type.
int TvqBusinessObject::TestActions(TvqActionType aActionType)
{
    QCoreApplication::processEvents();
    int run = 0, failed = 0;
    const QString table = FTableName.toUpper();
    // The actions may change the list while they run: take them first.
    QList<QPointer<TvqAction>> actions;
    for (int i = 0; i < ActionsList->Count(); ++i)
        if (TvqAction *a = ActionsList->Actions(i); a && a->ActionType == aActionType)
            actions << a;
    for (const QPointer<TvqAction> &a : std::as_const(actions)) {
        // An earlier action may have deleted this one, in which case the QPointer has become null.
        // Such an action is passed over and not counted: of five actions with one deleted and one
        // returning false, the log shows 4 tested and 1 error.
        if (!a)
            continue;
        // Both texts are copied before the action runs, because it may delete itself and the log
        // lines afterwards still need them.
        const QString details = a->Details();
        const QString caption = a->Caption();
        ++run;
        try {
            // A false result and an exception both count as a failure, and the loop carries on
            // with the next action after either.
            if (a->Execute()) {
                TestLog(QString(), Format(QStringLiteral("%s \"%s\" Tested OK"), {table, details}));
            } else {
                ++failed;
                TestLog(QStringLiteral("Error"),
                        Format(QStringLiteral("%s ERROR: %s did not run.\r"), {table, details}));
            }
        } catch (const std::exception &e) {
            ++failed;
            TestLog(QStringLiteral("Error"), QStringLiteral("ERROR: ") + caption +
                                                 QStringLiteral(" Generated an error:<br> ") +
                                                 ExceptionMessage(e) + u'\r');
        }
    }
    TestLog(
        QStringLiteral("EndSection"),
        Format(QStringLiteral("%s Dashboard %d Dashboards tested %d errors\r"), {FTableName, run, failed}));
    return failed;
}
