/*
 * Turns query rows and open datasets into small HTML pages with links, and fetches the bytes of
 * the pictures and icons such pages refer to. The functions that take SQL, and the picture reader,
 * work on one shared query that is made on first use and dropped through a registered release
 * callback, so their calls must not overlap. Row pages run the SQL, walk the rows to build a link
 * target and headings, then write the remaining columns. Functions given a dataset only walk it
 * and leave opening and closing to the caller. Text from data is escaped on its way into the page,
 * while a separate function turns HTML entities back into plain characters.
 */
#include "comms/uHTMLConverter.h"

#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatFloat.h"
#include "platform/rtl/Html.h"

#include <QPointer>

namespace {

// The holder outlives the query. QPointer turns null when the object is deleted by any route, so
// Query() makes a new one instead of returning a dangling reference.
QPointer<TvqSensitiveQuery> &SharedQuery()
{
    static QPointer<TvqSensitiveQuery> q;
    return q;
}

// Loading and unloading of the unit, as the trace reports them.
struct TUnitTrace
{
    TUnitTrace() { DebugLog(QStringLiteral("uHTMLConvertor Initialization")); }
    ~TUnitTrace() { DebugLog(QStringLiteral("uHTMLConvertor Finalization")); }
};
// The static is built on the first call only, so the first line is logged once however often pages
// are made, and the second when statics are destroyed at program exit.
void TraceUnit()
{
    static TUnitTrace trace;
}

const QString CR = QStringLiteral("\r");

QString Esc(const QString &aText)
{
    return HtmlEscape(aText);
}

bool SameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A missing column and an empty value both give an empty string; code that must tell them apart
// calls FindField itself.
QString FieldText(const TDataSet &aDS, const char *aName)
{
    const TField *f = aDS.FindField(QLatin1String(aName));
    return f ? f->AsString() : QString();
}

// The link target of a row, kept from the row before unless a field of this row replaces it.
void BuildTarget(const TDataSet &aDS, QString &aTarget)
{
    if (const TField *id = aDS.FindField(QStringLiteral("ID"))) {
        aTarget = id->AsString();
        // An empty ID leaves the target empty, and the row is then written as plain text.
        // Otherwise the table names follow the number: ID 12 with LinkTable "Contact" and no
        // TableName gives "12, Contact".
        if (!aTarget.isEmpty()) {
            for (const char *name : {"LinkTable", "TableName"}) {
                const QString table = FieldText(aDS, name);
                if (!table.isEmpty())
                    aTarget += QStringLiteral(", ") + table;
            }
        }
    }
    // The later tests win: ResourcesID replaces what ID built, Resource replaces that, and
    // ResourceName comes last. The presence of the column decides, not its value.
    if (const TField *f = aDS.FindField(QStringLiteral("ResourcesID")))
        aTarget = QStringLiteral("ResourcesID=") + f->AsString();
    if (const TField *f = aDS.FindField(QStringLiteral("Resource")))
        aTarget = QStringLiteral("Resource=") + f->AsString();
    if (const TField *f = aDS.FindField(QStringLiteral("ResourceName")))
        aTarget = QStringLiteral("Resource=") + f->AsString();
}

// Columns that already have their own place in the page, as heading, target or link text. The
// general column loop passes over them so they are not shown twice.
bool Unlisted(const QString &aName)
{
    for (const char *name : {"Heading", "SubHeading", "ID", "LinkTable", "TableName", "ResourcesID",
                             "Resource", "ResourceName", "Title", "Name"})
        if (SameName(aName, name))
            return true;
    return false;
}

// The two-argument form of arg fills both places in one pass, so a "%2" inside the target is not
// taken for a placeholder.
QString Link(const QString &aTarget, const QString &aText)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(Esc(aTarget), Esc(aText));
}

// Headings of the row when they changed; answers the text to add.
QString Headings(const TDataSet &aDS, QString &aLastHeading, QString &aLastSubHeading)
{
    // An empty heading prints nothing and leaves the remembered one alone, so rows with A, empty,
    // A, B print A once and then B. Rows need to arrive sorted by heading for each to appear once.
    QString html;
    const QString heading = FieldText(aDS, "Heading");
    if (!heading.isEmpty() && heading != aLastHeading) {
        html += QStringLiteral("<h1>") + Esc(heading) + QStringLiteral("</h1>") + CR;
        aLastHeading = heading;
    }
    const QString sub = FieldText(aDS, "SubHeading");
    if (!sub.isEmpty() && sub != aLastSubHeading) {
        html += QStringLiteral("<h2>") + Esc(sub) + QStringLiteral("</h2>") + CR;
        aLastSubHeading = sub;
    }
    return html;
}

// Leaves body and html open; RowsPage closes them after the rows.
QString PageStart(const QString &aTitle)
{
    QString html = QStringLiteral("<html><body>") + CR;
    if (!aTitle.isEmpty())
        html += QStringLiteral("<h1>") + Esc(aTitle) + QStringLiteral("</h1>");
    return html;
}

// Stands for both an empty result and a query or dataset that is not open, so the page does not
// tell the two apart.
const QString NoRecords = QStringLiteral("<b> no records ... </b>");

// Runs the SQL on the shared query; false when it did not open.
bool OpenShared(const QString &aSQLStr)
{
    TraceUnit();
    // This is the same object the callers hold a reference to, so after a true answer they can
    // walk the rows on their own reference.
    TvqSensitiveQuery &q = TvqHTMLConverter::Query();
    q.RefreshData(aSQLStr);
    return q.Active();
}

QString RowsPage(const QString &aSQLStr, const QString &aTitle, bool aLinePerField)
{
    QString html = PageStart(aTitle);
    TvqSensitiveQuery &q = TvqHTMLConverter::Query();
    // The order matters: OpenShared runs the SQL, and only then does IsEmpty speak about this
    // result and not an earlier one.
    if (!OpenShared(aSQLStr) || q.IsEmpty()) {
        html += NoRecords;
    } else {
        // Declared outside the loop because Headings compares each row with the ones before it.
        QString target, lastHeading, lastSubHeading;
        for (q.First(); !q.Eof(); q.Next()) {
            html += Headings(q, lastHeading, lastSubHeading);
            BuildTarget(q, target);
            const TField *title = q.FindField(QStringLiteral("Title"));
            const TField *name = q.FindField(QStringLiteral("Name"));
            // With neither Title nor Name, the second column carries the link, hence the test for
            // two fields. Columns ID and City with 7 and "Leeds" show "Leeds" linking to "7".
            const TField *linkText = nullptr;
            if (!title && !name && !target.isEmpty() && q.FieldCount() >= 2)
                linkText = q.Fields()[1];
            if (aLinePerField) {
                if (title)
                    html += target.isEmpty() ? QStringLiteral("<p classname=\"Title\">") +
                                                   Esc(title->AsString()) + QStringLiteral("</p>")
                                             : QStringLiteral("<p>") + Link(target, title->AsString()) +
                                                   QStringLiteral("</p>");
                if (title)
                    html += CR;
                if (name)
                    html += QStringLiteral("<p classname=\"Name\">") +
                            (target.isEmpty() ? Esc(name->AsString()) : Link(target, name->AsString())) +
                            QStringLiteral("</p>") + CR;
                if (linkText)
                    html += QStringLiteral("<p classname=\"%1\">").arg(Esc(linkText->FieldName())) +
                            Link(target, TvqHTMLConverter::FieldValueText(*linkText)) +
                            QStringLiteral("</p>") + CR;
            } else {
                // In this mode one paragraph holds the whole row; it is closed after the column
                // loop.
                html += QStringLiteral("<p>") + CR;
                for (const TField *f : {title, name})
                    if (f)
                        html += (target.isEmpty() ? Esc(f->AsString()) : Link(target, f->AsString())) +
                                QStringLiteral(" ") + CR;
                if (linkText)
                    html +=
                        Link(target, TvqHTMLConverter::FieldValueText(*linkText)) + QStringLiteral(" ") + CR;
            }
            for (int i = 0; i < q.FieldCount(); ++i) {
                const TField &f = *q.Fields()[i];
                // Compared by address, not by name, so exactly the column already written as the
                // link is left out.
                if (&f == linkText || Unlisted(f.FieldName()))
                    continue;
                const QString value = TvqHTMLConverter::FieldValueText(f);
                // A file name links to itself with "File=" in front. An empty one is written as
                // ordinary text, since a link would have nothing to point at.
                const bool file = SameName(f.FieldName(), "FileName") && !value.isEmpty();
                if (aLinePerField) {
                    if (file)
                        html += QStringLiteral("<p classname=\"FileName\">") +
                                Link(QStringLiteral("File=") + value, value) + QStringLiteral("</p>");
                    else
                        html +=
                            QStringLiteral("<p classname=\"%1\">%2</p>").arg(Esc(f.FieldName()), Esc(value));
                    html += CR;
                } else {
                    html += (file ? Link(QStringLiteral("File=") + value, value) : Esc(value)) +
                            QStringLiteral(" ") + CR;
                }
            }
            html += aLinePerField ? QStringLiteral("<hr/>") + CR : QStringLiteral("</p>") + CR;
        }
    }
    html += QStringLiteral("</body></html>") + CR;
    // The page is already a string of its own, so the shared query can be closed here and left
    // ready for the next caller.
    q.CloseUnprepare();
    return html;
}

// Callers pass 0 and 1 as column positions, which the test for two fields covers. The dataset is
// the caller's: it stays open, and after a walk it stands at the end. A row of 5 and "Invoice"
// with positions 0 and 1 gives the text "Invoice," linking to "5".
QString ListPage(TDataSet &aDataset, int aTargetField, int aTextField)
{
    QString html = QStringLiteral("<html><body>");
    if (!aDataset.Active() || aDataset.IsEmpty() || aDataset.FieldCount() < 2) {
        html += NoRecords;
    } else {
        for (aDataset.First(); !aDataset.Eof(); aDataset.Next())
            html += QStringLiteral(" <a HREF = \"%1\"> %2,</a> ")
                        .arg(Esc(aDataset.Fields()[aTargetField]->AsString()),
                             Esc(aDataset.Fields()[aTextField]->AsString()));
    }
    return html + QStringLiteral("</body></html>");
}

} // namespace

// Makes the query on first use and again after each release. Take the reference afresh for each
// job, because ReleaseQuery destroys the object behind it.
TvqSensitiveQuery &TvqHTMLConverter::Query()
{
    QPointer<TvqSensitiveQuery> &q = SharedQuery();
    if (!q) {
        q = new TvqSensitiveQuery(DBObject());
        q->setObjectName(QStringLiteral("HTMLConverterQuery"));
        // Bound to the session it was made on: the next connection makes it again.
        RegisterSharedObjectRelease(QStringLiteral("HTMLConverterQuery"), ReleaseQuery);
    }
    return *q;
}

// Works when no query exists too, since deleting a null pointer does nothing. The next Query()
// call builds and registers a new one.
void TvqHTMLConverter::ReleaseQuery()
{
    delete SharedQuery().data();
    SharedQuery() = nullptr;
}

// The session belongs to the present query object only. After ReleaseQuery a new query starts on
// the database object's session, so a caller wanting another one must set it again.
void TvqHTMLConverter::SetQuerySession(TEngineConnection *aSession, const QString &aSessionName)
{
    // Back on the database object's session, a query not yet made is made there anyway.
    if (aSession)
        Query().SetSession(aSession, aSessionName);
    else if (SharedQuery())
        SharedQuery()->SetSession(nullptr, QString());
}

QString TvqHTMLConverter::FieldValueText(const TField &aField)
{
    // A missing value shows as nothing, whatever the type (not as "No" or "£.00").
    if (aField.IsNull())
        return QString();
    switch (aField.DataType()) {
    case ftBoolean:
        return aField.AsBoolean() ? QStringLiteral("Yes") : QStringLiteral("No");
    // In these masks # drops a digit that is not needed and 0 keeps it, so 1234.5 shows as
    // 1,234.5.
    case ftFloat:
        return FormatFloat(QStringLiteral("#,###.##"), aField.AsFloat());
    // Two decimals are kept here, so 1234.5 shows as £1,234.50. BCD values also pass through a
    // floating-point number, for display only.
    case ftCurrency:
    case ftBCD:
        return FormatFloat(QStringLiteral("£#,###.00"), aField.AsFloat());
    default:
        return aField.AsString();
    }
}

// One paragraph per row, with the values separated by spaces.
QString TvqHTMLConverter::DatasetToHTMLWithLinks(const QString &aSQLStr, const QString &aTitle)
{
    return RowsPage(aSQLStr, aTitle, false);
}

// Each value gets a paragraph of its own, its classname taken from the column, and a rule closes
// each row.
QString TvqHTMLConverter::DatasetToHTMLWithLinksLinePerField(const QString &aSQLStr, const QString &aTitle)
{
    return RowsPage(aSQLStr, aTitle, true);
}

// Expects the link target in the first column and the text in the second.
QString TvqHTMLConverter::DatasetToHTMLWithLinks(TDataSet &aDataset)
{
    return ListPage(aDataset, 0, 1);
}

// Expects the opposite order: text first, target second.
QString TvqHTMLConverter::BOListDatasetToHTMLWithLinks(TDataSet &aDataset)
{
    return ListPage(aDataset, 1, 0);
}

// The SQL must return ID, LinkType, Strength and LinkID, which are used without a test for their
// presence. LinkTable, Icon, Name and FullName may be missing.
QString TvqHTMLConverter::LinksSQLToHTML(const QString &aSQLStr, const QString &aTitle)
{
    QString rows = QStringLiteral("<hr/>");
    TvqSensitiveQuery &q = Query();
    if (OpenShared(aSQLStr)) {
        for (q.First(); !q.Eof(); q.Next()) {
            const QString linkTable = FieldText(q, "LinkTable");
            const TField *iconField = q.FindField(QStringLiteral("Icon"));
            const int icon = iconField && !iconField->IsNull() ? iconField->AsInteger() : -1;
            const int id = q.FieldByName(QStringLiteral("ID"))->AsInteger();
            if (!linkTable.isEmpty())
                rows += QStringLiteral("<a HREF=\"%1,%2\"><img src=\"%3\"></a><b>   Link to %4. </b>")
                            .arg(Esc(linkTable))
                            .arg(id)
                            .arg(icon)
                            .arg(Esc(linkTable));
            // FullName replaces Name whenever the column exists, even if its value is empty. If
            // only blanks remain, the first column is shown, so the link still has something to
            // click on.
            QString name = FieldText(q, "Name");
            if (q.FindField(QStringLiteral("FullName")))
                name = FieldText(q, "FullName");
            if (name.trimmed().isEmpty())
                name = q.Fields()[0]->AsString();
            // Each row gets two targets here, the linked record and the link itself: LinkTable
            // "Contact", ID 12 and LinkID 40 give "Contact,12" and "Links,40".
            rows += QStringLiteral("%1 <a HREF=\"%2,%3\">%4</a><br/>%5 ")
                        .arg(Esc(q.FieldByName(QStringLiteral("LinkType"))->AsString()), Esc(linkTable))
                        .arg(id)
                        .arg(Esc(name), Esc(q.FieldByName(QStringLiteral("Strength"))->AsString())) +
                    CR +
                    QStringLiteral("<a HREF=\"Links,%1\"><img src=\"144\"></a><hr/>")
                        .arg(q.FieldByName(QStringLiteral("LinkID"))->AsInteger()) +
                    CR;
        }
    }
    // If the SQL did not open, the page still has its title and the first rule. Both texts go in
    // with one arg call, so percent signs in the rows stay as they are.
    return QStringLiteral("<html><body><h4>%1</h4>%2</body></html>").arg(Esc(aTitle), rows);
}

// The answer is an empty array when there is no connection, the read fails, no row has this ID or
// the field is empty; only a failed read is logged.
QByteArray TvqHTMLConverter::ReturnImageData(int aID, const QString &aFieldName, const QString &aTableName)
{
    TraceUnit();
    TvqDBObject *db = DBObject();
    // Tested before Query(), which would otherwise build the shared query on the database object
    // without a connection.
    if (!db || !db->Connected())
        return {};
    TvqSensitiveQuery &q = Query();
    try {
        // The shared query may still be open from an earlier page, as LinksSQLToHTML leaves it, so
        // it is closed before its SQL changes.
        q.CloseUnprepare();
        // Table and column names cannot be bound as parameters, so they are quoted into the text;
        // the ID is a value and is bound.
        q.SetSQL(QStringLiteral(" SELECT %1 FROM %2 WHERE ID = :ID ")
                     .arg(TEngineConnection::QuoteIdentifier(aFieldName),
                          TEngineConnection::QuoteIdentifier(aTableName)));
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(aID);
        q.Open();
    } catch (const Exception &e) {
        DebugLog(QStringLiteral("Picture %1 of %2 not read: %3").arg(aID).arg(aTableName, e.Message()));
        return {};
    }
    QByteArray bytes;
    if (!q.IsEmpty())
        bytes = q.Fields()[0]->AsBytes();
    q.CloseUnprepare();
    return bytes;
}

// Comes from the loaded image resources, without touching the shared query. No resources, an
// unknown icon and an empty picture all give an empty array.
QByteArray TvqHTMLConverter::ReturnIconData(int aID)
{
    const TJPEGImage *jpg = ImageResources() ? ImageResources()->FrameworkImageJPG(aID) : nullptr;
    return jpg && !jpg->Empty() ? jpg->Data() : QByteArray();
}

// Replaces entities only; tags such as <b> stay in the text. Each rule works on the result of the
// ones before it, so moving a rule can change the outcome: "&amp;gt;" becomes "&gt;" by the first
// rule and ">" by the second.
QString TvqHTMLConverter::StripHTMLControlChars(const QString &aText)
{
    struct TRule
    {
        const char *From;
        const char *To;
        // Needed where two entities differ only in case. Without it the rule for "&Eacute;" would
        // also catch "&eacute;" and turn a small letter into a capital.
        bool MatchCase;
    };
    // In this order; the accented letters keep their case.
    static const TRule rules[] = {
        {"&amp;", "&", false},        {"&gt;", ">", false},
        {"&nbsp;", "\n\r", false},    {"&nblt", "<", false},
        {"&lt;", "<", false},         {"=20", "", false},
        {"&reg;", " TM ", false},     {"&copy;", " Copyright ", false},
        {"&pound;", "\u00A3", false}, {"&yen;", "YEN", false},
        {"&euro;", "EURO", false},    {"&deg;", " degrees", false},
        {"&para;", "", false},        {"&sect;", "", false},
        {"&uml;", "", false},         {"&not;", "", false},
        {"&acute;", "", false},       {"&cedil;", "", false},
        {"&middot;", "*", false},     {"&divide;", "/", false},
        {"&iexcl;", "i", false},      {"&cent;", "c", false},
        {"&iquest;", "?", false},     {"&plusmn;", "+/-", false},
        {"&micro;", "micro", false},  {"&Agrave;", "A", true},
        {"&Aacute;", "A", true},      {"&Acirc;", "A", true},
        {"&Atilde;", "A", true},      {"&Auml;", "A", true},
        {"&Aring;", "A", true},       {"&AElig;", "AE", true},
        {"&Ccedil;", "C", true},      {"&Egrave;", "E", true},
        {"&Eacute;", "E", true},      {"&Ecirc;", "E", true},
        {"&Euml;", "E", true},        {"&Igrave;", "I", true},
        {"&Iacute;", "I", true},      {"&Icirc;", "I", true},
        {"&Iuml;", "I", true},        {"&Ntilde;", "N", true},
        {"&Ograve;", "O", true},      {"&Oacute;", "O", true},
        {"&Ocirc;", "O", true},       {"&Otilde;", "O", true},
        {"&Ouml;", "O", true},        {"&Oslash;", "O", true},
        {"&Yuml;", "Y", true},        {"&agrave;", "a", true},
        {"&aacute;", "a", true},      {"&acirc;", "a", true},
        {"&atilde;", "a", true},      {"&auml;", "a", true},
        {"&aring;", "a", true},       {"&aelig;", "ae", true},
        {"&ccedil;", "c", true},      {"&egrave;", "e", true},
        {"&eacute;", "e", true},      {"&ecirc;", "e", true},
        {"&euml;", "e", true},        {"&igrave;", "i", true},
        {"&iacute;", "i", true},      {"&icirc;", "i", true},
        {"&iuml;", "i", true},        {"&ntilde;", "n", true},
        {"&ograve;", "o", true},      {"&oacute;", "o", true},
        {"&ocirc;", "o", true},       {"&otilde;", "o", true},
        {"&ouml;", "o", true},        {"&oslash;", "o", true},
        {"&yuml;", "y", true},        {"&szlig;", "SS", false},
        {"=20", "", false},           {"&8217;", "'", false},
        {"&8211;", "\"", false},
    };
    QString s = aText;
    // The table holds narrow strings, and the pound sign takes more than one byte in UTF-8, hence
    // fromUtf8 and not a Latin-1 conversion.
    for (const TRule &r : rules)
        s.replace(QString::fromUtf8(r.From), QString::fromUtf8(r.To),
                  r.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return s;
}
