/*
 * Shows records and HTML text in an HTML panel, and lets the user change a list of linked record
 * IDs through a multi-select picker. TvqHtViewer hosts the panel, taken from the controls' seam or
 * built here as a plain text browser, and hands link clicks and double clicks to the OnLink and
 * OnDoubleClick callbacks. The ID list viewers parse ID text, query those IDs with SQL made from
 * the business object's list script and render the rows as links; one keeps the text in a dataset
 * field, the other in FIDs. The memo shows a field's own HTML, and the list view runs a resource
 * SQL with the field's integer. An ID viewer needs its table name before it can query or pick.
 */
#include "controls/uIDListViewers.h"

#include "controls/uComboBoxes.h"
#include "controls/uControlsHooks.h"
#include "controls/uEditControls.h"
#include "controls/uPickLists.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

const QString ProblemContent = QStringLiteral("<h3>Some problem loading content ... </h3>");
// The href text is compared literally in both URLClick methods, so the two must change together.
// It is not a number, so it can never be mistaken for a record ID.
const QString NoRecordsContent = QStringLiteral("<a href=\"No Records\">No records ... click to add</a>");

// The business object's list script; '' when there is no such object or no script.
QString ListScriptOf(const QString &aTableName)
{
    // Without a connection the business object list is not asked at all; the caller gets the same
    // empty string as for a missing script.
    if (!DBConnected || aTableName.isEmpty())
        return QString();
    try {
        return BusinessObjectList()->ListScript(aTableName);
    } catch (const std::exception &E) {
        // The exception ends here as a log line, so a failed lookup and an absent script look
        // alike to callers.
        DebugLog(QString::fromUtf8(E.what()));
    }
    return QString();
}

// The same, raising the message (filled with aArgs) when there is none.
QString RequiredListScript(const QString &aTableName, const QString &aMessage, const QVariantList &aArgs)
{
    // Because ListScriptOf swallows its exceptions, a lookup failure also ends in the caller's
    // message here, with the original cause only in the debug log.
    QString script = ListScriptOf(aTableName);
    if (script.isEmpty())
        throw Exception(Format(aMessage, aArgs));
    return script;
}

// The rows of a display SQL as the HTML converter renders them; the problem text on any failure.
QString RenderIDList(const QString &aSQLStr, const QList<int> &aIDs)
{
    // Callers check that aIDs is not empty, since an empty list would leave "IN ()". For the IDs 3
    // and 7 the joined text is "3, 7" and the clause becomes "WHERE ID IN (3, 7)". The order of
    // the IDs has no effect on the order of the rows, which is up to the script's ORDER BY.
    QStringList numbers;
    numbers.reserve(aIDs.size());
    for (int id : aIDs)
        numbers << QString::number(id);
    TvqQuery *q = ExecQ();
    if (!q)
        return ProblemContent;
    QString html;
    try {
        q->RefreshData(FormatSQL(aSQLStr, {numbers.join(QStringLiteral(", "))}));
        if (!q->Active())
            html = ProblemContent;
        else if (ControlsSeam().HtmlConverter.BOListToHTML)
            html = ControlsSeam().HtmlConverter.BOListToHTML(*q);
        else
            html = BOListToHTMLWithLinks(*q);
    } catch (const std::exception &E) {
        // Caught here so that a bad script or a lost connection shows as text in the panel instead
        // of an exception out of Redraw.
        DebugLog(QString::fromUtf8(E.what()));
        html = ProblemContent;
    }
    // Placed after the catch so that the query from ExecQ, which this function does not own, is
    // closed on the failing path too.
    q->CloseUnprepare();
    return html;
}

// The rows of an SQL text, each a link to its record ("ID" column), as the HTML converter would.
QString DatasetToHTMLWithLinks(const QString &aSQLStr, const QString &aTitle)
{
    // Unlike RenderIDList, this function lets exceptions through, from the seam as well as from
    // the query; TvqHtListView::DataChange catches them.
    if (ControlsSeam().HtmlConverter.DatasetToHTML)
        return ControlsSeam().HtmlConverter.DatasetToHTML(aSQLStr, aTitle);
    TvqQuery q;
    q.RefreshData(aSQLStr);
    QString html = QStringLiteral("<html><body>");
    if (!aTitle.isEmpty())
        html += QStringLiteral("<h1>") + HtmlEscape(aTitle) + QStringLiteral("</h1>");
    if (!q.Active() || q.IsEmpty()) {
        html += QStringLiteral("<b> no records ... </b>");
    } else {
        // The link column is found by name, so it may stand anywhere in the SELECT. It is left out
        // of the visible text, and a result without it, or a row where it is null, is shown as
        // plain text without a link.
        const TField *id = q.FindField(QStringLiteral("ID"));
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList texts;
            for (const TField *f : q.Fields())
                if (f != id)
                    texts << HtmlEscape(f->AsString());
            const QString text = texts.join(QStringLiteral(", "));
            // With ID 12 and the columns "Smith" and "Paris" the row becomes a link to "12"
            // reading "Smith, Paris". The two-argument arg() fills both places in one pass, so a
            // "%1" inside the data is not replaced.
            if (id && !id->IsNull())
                html += QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(id->AsString(), text);
            else
                html += QStringLiteral("<p>") + text + QStringLiteral("</p>");
        }
    }
    q.CloseUnprepare();
    return html + QStringLiteral("</body></html>");
}

// Opens the record whose ID is the link's address: " 12 " opens record 12, while an address that
// is not an integer is dropped without a message. Unknown business objects, and those whose table
// name contains a space, are ignored as well.
void OpenRecordOfLink(const QString &aTableName, const QString &aAddress)
{
    bool ok = false;
    const int id = aAddress.trimmed().toInt(&ok);
    if (!ok)
        return;
    if (TvqBusinessObject *bo = BusinessObjectByName(aTableName); bo && !bo->TableName().contains(u' '))
        ShowBusinessObjectRecord(aTableName, id);
}

// The multi-select picker of linked records; nothing when closed without a choice.
std::optional<QString> PickLinkedIDs(const QString &aSettingsName, const QString &aSQLStr,
                                     const QString &aIDs)
{
    // An empty optional means that nothing was chosen and the caller must keep its list. An empty
    // string inside the optional is a real choice that clears the list, so the two must not be
    // merged.
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return std::nullopt;
    TvqCheckListPick pick;
    pick.Request.SettingsName = aSettingsName;
    pick.Request.Caption = QStringLiteral("Add Linked Records");
    pick.Request.SQLStr = aSQLStr;
    pick.Request.MultiSelect = true;
    // Parsing and writing the text again normalises it before the picker sees it: "5,x, 9" arrives
    // as "5, 9". The result below gets the same treatment.
    pick.SelectedIDs = IDListText(ParseIDList(aIDs)).trimmed();
    const TvqListPickResult result = PickFromCheckList(pick);
    if (!result.Picked)
        return std::nullopt;
    return IDListText(ParseIDList(result.SelectedIDs)).trimmed();
}

} // namespace

// Keeps the order and any duplicates, and drops every part that is not an int: "3, x,,7" gives 3
// and 7. Empty or blank text yields one part that fails to convert, hence an empty list.
QList<int> ParseIDList(const QString &aText)
{
    QList<int> ids;
    const QStringList parts = aText.split(u',');
    ids.reserve(parts.size());
    for (const QString &part : parts) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// Writes the form ParseIDList reads back, with one space at each end: 3 and 7 give " 3, 7 ". An
// empty list gives two spaces rather than an empty string, so test for emptiness by parsing or
// trimming.
QString IDListText(const QList<int> &aIDs)
{
    QStringList numbers;
    numbers.reserve(aIDs.size());
    for (int id : aIDs)
        numbers << QString::number(id);
    return u' ' + numbers.join(QStringLiteral(", ")) + u' ';
}

// Puts the ID filter before the first "ORDER BY ", found in any letter case, or at the end when
// there is none: "SELECT Name, ID FROM T ORDER BY Name" gets its WHERE between "T" and "ORDER".
// The %s stays in the result for RenderIDList to fill. The script should have no outer WHERE of
// its own, since a whole clause is inserted.
QString IDListDisplaySQL(const QString &aListScript)
{
    static const QString where = QStringLiteral(" WHERE ID IN (%s) ");
    const int at = aListScript.indexOf(QStringLiteral("ORDER BY "), 0, Qt::CaseInsensitive);
    if (at > 0)
        return aListScript.left(at) + where + aListScript.mid(at);
    return aListScript + where;
}

// Inserts at the same place as IDListDisplaySQL, but aWhereSQL is used as given and has to bring
// its own WHERE keyword.
QString IDListSearchSQL(const QString &aListScript, const QString &aWhereSQL)
{
    const int at = aListScript.indexOf(QStringLiteral("ORDER BY "), 0, Qt::CaseInsensitive);
    if (at > 0)
        return aListScript.left(at) + u' ' + aWhereSQL + u' ' + aListScript.mid(at);
    return aListScript + u' ' + aWhereSQL;
}

// Works by position: column 0 is the visible text and column 1 the link address, which the viewers
// later read as the record ID. A row of "Smith" and 7 becomes a link to "7" reading "Smith,".
// Fewer than two columns counts as no records. The loop leaves the dataset at its end.
QString BOListToHTMLWithLinks(TDataSet &aDataSet)
{
    QString html = QStringLiteral("<html><body>");
    if (!aDataSet.Active() || aDataSet.IsEmpty() || aDataSet.FieldCount() < 2) {
        html += QStringLiteral("<b> no records ... </b>");
    } else {
        for (aDataSet.First(); !aDataSet.Eof(); aDataSet.Next())
            html += QStringLiteral(" <a href=\"%1\"> %2,</a> ")
                        .arg(HtmlEscape(aDataSet.Fields()[1]->AsString()),
                             HtmlEscape(aDataSet.Fields()[0]->AsString()));
    }
    return html + QStringLiteral("</body></html>");
}

// Shared by the bound and the unbound ID viewer, so a change here restyles both.
QString IDListStyleSheet()
{
    return QStringLiteral("/* ID List Style Sheet */\n"
                          "* { font-family: Calibri; font-size: 14px; background-color: rgb(238, 238, 204); "
                          "line-height: 120%; margin: 4px; padding: 2px; }\n"
                          "a { padding: 0px; margin: -2px; }\n"
                          "b { padding: -2px; margin: 0px; }\n"
                          "h1 { font-size: 24px; font-weight: bold; margin-top: 10px; }\n"
                          "h2 { font-size: 22px; font-weight: bold; margin-top: 4px; }\n");
}

QString ListViewStyleSheet()
{
    return QStringLiteral(
        "/* STANDARD THEME */\n"
        "body { font-family: Calibri; font-size: 14px; line-height: 120%; max-width: 900px; margin-left: "
        "8px; "
        "margin-right: 8px; margin-bottom: 4px; margin-top: 2px; }\n"
        "hr { color: #AAAAAA; border-radius: 2px; max-width: 700px; }\n"
        "a:hover { font-weight: bold; }\n"
        ".SQL { font-family: 'Courier New'; background-color: #F1D1B1; }\n"
        ".visited { font-weight: bold; }\n"
        "h1, .heading { color: white; font-size: 18px; font-weight: bold; background-color: #444444; "
        "border-radius: 6px; padding: 4px; margin-top: 20px; }\n"
        "h2, .subheading { color: #444444; font-size: 16px; font-weight: bold; }\n"
        "h3 { color: #444444; font-size: 14px; font-weight: bold; }\n"
        "h4 { font-size: 14px; font-weight: bold; color: #444444; border-left: 8px solid #664422; "
        "margin-left: 20px; }\n");
}

// ---------------------------------------------------------------------------------------------
// TvqHtViewer

namespace {

// The panel while the views layer is not there: a text browser with the same two commands.
class TvqPlainHtmlPanel : public QTextBrowser, public IvqHtmlPanel
{
  public:
    TvqPlainHtmlPanel(QWidget *aOwner, const std::function<void(const QString &)> &aOnLink)
        : QTextBrowser(aOwner)
    {
        // A link's address is a record ID, not a document. Left on, the browser would try to load
        // "12" as its next page and lose the content.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setDocument(new TStoredHtmlDocument(this));
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The callback is captured by value because aOnLink is only a reference to the
        // constructor's argument, while clicks come long after it returns.
        connect(this, &QTextBrowser::anchorClicked, this, [aOnLink](const QUrl &aUrl) {
            if (aOnLink)
                aOnLink(aUrl.toString());
        });
        FMenu = new TvqPopupMenu(this);
        FMenu->AddItem(
            QStringLiteral("Save contents to File"), [this](QObject *) { SaveToFile(); }, QString(), 168);
        FMenu->AddItem(
            QStringLiteral("Zoom In or Out"), [this](QObject *) { Zoom(); }, QString(), 177);
    }
    QWidget *PanelWidget() override { return this; }
    void SetPanelContent(const QString &aHTML) override
    {
        // The source text is kept because a later style sheet change has to set it again.
        FHtml = aHTML;
        setHtml(aHTML);
    }
    void SetPanelStyleSheet(const QString &aStyleSheet) override
    {
        FStyleSheet = aStyleSheet;
        document()->setDefaultStyleSheet(aStyleSheet);
        // Qt applies a default style sheet only to HTML set after it, so the present content is
        // loaded once more to take on the new style.
        setHtml(FHtml);
    }
    TvqPopupMenu *PanelMenu() override { return FMenu; }

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        FMenu->popup(event->globalPos());
        event->accept();
    }

  private:
    void Zoom()
    {
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        if (!dialogs)
            return;
        const int size = dialogs->GetIntegerFromUser(QStringLiteral("Font size"), font().pointSize(), 48, 6);
        // A result below 6 leaves the font as it is.
        if (size >= 6) {
            QFont f = font();
            f.setPointSize(size);
            setFont(f);
        }
    }
    void SaveToFile()
    {
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        if (!dialogs)
            return;
        const QString name =
            dialogs->GetSaveFileName(QStringLiteral("html"), objectName() + QStringLiteral(".html"),
                                     QStringLiteral("HTML files (*.html)"));
        if (name.isEmpty())
            return;
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            dialogs->ShowMessage(
                Format(QStringLiteral("Unable to write \"%s\": %s"), {name, file.errorString()}));
            return;
        }
        QTextStream(&file) << FStyleSheet << QStringLiteral("\n\n") << FHtml;
    }

    TvqPopupMenu *FMenu = nullptr;
    QString FStyleSheet;
    QString FHtml;
};

} // namespace

TvqHtViewer::TvqHtViewer(QWidget *aOwner, const QString &aSettingsName) : QWidget(aOwner)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const QString name = aSettingsName.isEmpty() ? QStringLiteral("HtViewer") : aSettingsName;
    // OnLink is read at the moment of the click, not now, which lets descendants assign or replace
    // it after this constructor has run.
    auto onLink = [this](const QString &aAddress) {
        if (OnLink)
            OnLink(aAddress);
    };
    if (ControlsSeam().MakeHtmlPanel)
        FPanel = ControlsSeam().MakeHtmlPanel(this, name, onLink);
    // Covers both a seam without a factory and a factory that returns null, so the other methods
    // can use FPanel without checking it.
    if (!FPanel)
        FPanel = new TvqPlainHtmlPanel(this, onLink);
    QWidget *panel = FPanel->PanelWidget();
    // The factory receives this widget as owner and may already have put its panel into the
    // layout; the check keeps it from being added twice.
    if (column->indexOf(panel) < 0)
        column->addWidget(panel);
    // In a scroll area mouse events go to the viewport, not to the area itself, so a filter on the
    // area would miss the double clicks.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(panel))
        area->viewport()->installEventFilter(this);
    else
        panel->installEventFilter(this);
}

void TvqHtViewer::SetStyleSheet(const QString &aStyleSheet)
{
    FStyleSheet = aStyleSheet;
    FPanel->SetPanelStyleSheet(aStyleSheet);
}

void TvqHtViewer::SetContent(const QString &aHtml)
{
    FHtml = aHtml;
    FPanel->SetPanelContent(aHtml);
}

TvqPopupMenu *TvqHtViewer::PopupMenu() const
{
    return FPanel->PanelMenu();
}

QWidget *TvqHtViewer::Panel() const
{
    return FPanel->PanelWidget();
}

// With a handler set, the double click is consumed and the panel does not also act on it, for
// example by selecting a word. Without one, the event goes on as usual.
bool TvqHtViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && OnDoubleClick) {
        OnDoubleClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TvqIDListViewer

TvqIDListViewer::TvqIDListViewer(QWidget *aOwner, TDataSource *aDataSource, const QString &aTableName,
                                 const QString &aDataField, const QString &aLinkedFieldName)
    : TvqHtViewer(aOwner, QStringLiteral("IDListViewer") + aDataField)
{
    PopupMenu()->AddItem(QStringLiteral("Show / Edit List"), [this](QObject *) { EditList(); });
    SetStyleSheet(IDListStyleSheet());
    OnLink = [this](const QString &aAddress) { URLClick(aAddress); };
    OnDoubleClick = [this] { EditList(); };
    btnShow = new TvqDotButton(
        this, [this](QObject *) { EditList(); }, posBottomRight, QStringLiteral("AB_DOTS"));
    btnShow->setToolTip(QStringLiteral("Click to edit the list of items "));
    SetControlHint(this, QStringLiteral("Double click to edit the list of items"));
    FDataLink.OnDataChange = [this] { Redraw(); };
    // The field comes before the table name because SetTableName names the field in its error
    // message and redraws from it.
    SetDataField(aDataField);
    SetDataSource(aDataSource);
    SetTableName(aTableName);
    // Has to follow SetTableName, as SetSearchListWhereSQL raises an exception while the table
    // name is empty. For the linked field "Status" the picker is limited by WHERE UPPER(LinkField)
    // = UPPER('Status').
    if (aTableName == QLatin1String("Types"))
        SetSearchListWhereSQL(
            FormatSQLWithText(QStringLiteral(" WHERE UPPER(LinkField) = UPPER('%s') "), aLinkedFieldName));
}

TvqIDListViewer::~TvqIDListViewer()
{
    // The data link is still alive while this body runs and is destroyed later; clearing the
    // callback keeps a late notification from calling Redraw on a half-destroyed viewer.
    FDataLink.OnDataChange = nullptr;
    DebugLog(QStringLiteral("TvqIDListViewer destructor"));
}

void TvqIDListViewer::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    Redraw();
}

// Ignores a blank name and keeps the previous table; raises an exception when the business object
// has no list script. Both SQL texts are rebuilt from the plain script, which drops an earlier
// search filter, so set the filter after the table name.
void TvqIDListViewer::SetTableName(const QString &aTableName)
{
    if (aTableName.trimmed().isEmpty())
        return;
    FTableName = aTableName;
    SearchListFormSQL = RequiredListScript(
        aTableName,
        QStringLiteral("Attempt to set TableName of IDList prior to retrieving properties of "
                       "BusinessObject: \"%s\", cannot set up IDList for \"%s\""),
        {aTableName, DataField()});
    SQLStr = IDListDisplaySQL(SearchListFormSQL);
    Redraw();
}

void TvqIDListViewer::SetSearchListWhereSQL(const QString &aWhereSQL)
{
    FSearchListWhereSQL = aWhereSQL;
    if (aWhereSQL.trimmed().isEmpty())
        return;
    if (FTableName.isEmpty())
        throw Exception(
            Format(QStringLiteral("Attempt to set TableName of IDList prior to retrieving properties of "
                                  "BusinessObject: \"%s\", cannot set up IDList for \"%s\""),
                   {aWhereSQL, DataField()}));
    // Starts from the plain script rather than the current SearchListFormSQL, so a second filter
    // replaces the first instead of adding another WHERE. SQLStr is left alone: records already
    // linked are still shown even when the filter keeps them out of the picker.
    const QString script = RequiredListScript(
        FTableName,
        QStringLiteral("Attempt to set IDList Search List prior to retrieving properties of "
                       "BusinessObject: \"%s\", cannot set up IDList for \"%s\""),
        {FTableName, DataField()});
    SearchListFormSQL = IDListSearchSQL(script, aWhereSQL);
}

// Chooses between three contents: the problem text when no source or field name is set, the "click
// to add" link when there is nothing to query, and otherwise the rendered rows. A field that
// cannot be found counts as an empty list, and so does text without a single valid number.
void TvqIDListViewer::Redraw()
{
    if (!FDataLink.DataSource() || FDataLink.FieldName().isEmpty()) {
        SetContent(ProblemContent);
        return;
    }
    const TField *f = FDataLink.Field();
    const QList<int> ids = f ? ParseIDList(f->AsString()) : QList<int>();
    if (ids.isEmpty() || !SQLStr.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive)) {
        SetContent(NoRecordsContent);
        return;
    }
    SetContent(RenderIDList(SQLStr, ids));
}

// The "click to add" link leads to the editor, and any other address is treated as a record ID of
// FTableName.
void TvqIDListViewer::URLClick(const QString &aAddress)
{
    if (aAddress == QLatin1String("No Records") || FTableName.isEmpty()) {
        EditList();
        return;
    }
    OpenRecordOfLink(FTableName, aAddress);
}

void TvqIDListViewer::EditList()
{
    if (!FDataLink.DataSource() || FDataLink.FieldName().isEmpty()) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(QStringLiteral("No data has been assigned to this list as yet"));
        return;
    }
    const TField *f = FDataLink.Field();
    ShowLinkedRecords(f ? f->AsString() : QString());
}

void TvqIDListViewer::ShowLinkedRecords(const QString &aIDs)
{
    if (FTableName.isEmpty())
        return;
    // Runs before SearchListFormSQL is read below, so a handler can still adjust the search filter
    // for this very picker.
    if (OnBeforeShowLinkedRecords)
        OnBeforeShowLinkedRecords(this);
    const std::optional<QString> picked = PickLinkedIDs(
        FTableName + DataField() + QStringLiteral("SearchableCheckListForm"), SearchListFormSQL, aIDs);
    // Editing starts only after a choice was made, so closing the picker does not put the dataset
    // into edit mode. If editing is refused, the choice is dropped.
    if (!picked || !StartEditing(FDataLink))
        return;
    TField *f = FDataLink.Field();
    if (!f)
        return;
    try {
        // The picked text comes trimmed, and the spaces restore the form IDListText writes: "5, 9"
        // is stored as " 5, 9 ". An empty choice is stored as two spaces, which parse as no IDs.
        f->SetAsString(u' ' + *picked + u' ');
    } catch (const std::exception &E) {
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
    }
    // Also runs after a failed assignment, so the panel shows what the field really holds and not
    // the rejected choice.
    Redraw();
}

// ---------------------------------------------------------------------------------------------
// TvqIDListViewerNODB

TvqIDListViewerNODB::TvqIDListViewerNODB(QWidget *aOwner)
    : TvqHtViewer(aOwner, QStringLiteral("IDListViewerNODB"))
{
    // The callbacks read FIDs when they run, so the picker opens with the current list and not the
    // one at construction.
    PopupMenu()->AddItem(QStringLiteral("Show / Edit List"), [this](QObject *) { ShowLinkedRecords(FIDs); });
    SetStyleSheet(IDListStyleSheet());
    OnLink = [this](const QString &aAddress) { URLClick(aAddress); };
    OnDoubleClick = [this] { ShowLinkedRecords(FIDs); };
    btnShow = new TvqDotButton(
        this, [this](QObject *) { ShowLinkedRecords(FIDs); }, posBottomRight, QStringLiteral("AB_DOTS"));
    btnShow->setToolTip(QStringLiteral("Click to edit the list of items "));
    SetControlHint(this, QStringLiteral("Double click to edit the list of items"));
}

TvqIDListViewerNODB::~TvqIDListViewerNODB()
{
    DebugLog(QStringLiteral("TvqIDListViewerNODB destructor"));
}

// Unlike the bound viewer, this one does not redraw here. Set the table name before calling
// SetIDs; IDs given earlier stay out of sight until the next Redraw.
void TvqIDListViewerNODB::SetTableName(const QString &aTableName)
{
    if (aTableName.trimmed().isEmpty())
        return;
    FTableName = aTableName;
    SearchListFormSQL = RequiredListScript(
        aTableName,
        QStringLiteral("Attempt to set TableName of IDList prior to retrieving Business-Object "
                       "properties of BusinessObject: \"%s\", cannot set up IDList for \"%s\""),
        {aTableName, aTableName});
    SQLStr = IDListDisplaySQL(SearchListFormSQL);
}

void TvqIDListViewerNODB::SetIDs(const QString &aIDs)
{
    FIDs = aIDs;
    Redraw();
}

void TvqIDListViewerNODB::Redraw()
{
    if (!SQLStr.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive))
        return;
    const QList<int> ids = ParseIDList(FIDs);
    if (ids.isEmpty())
        return;
    SetContent(RenderIDList(SQLStr, ids));
}

// Without a table name a click does nothing here, whereas the bound viewer goes to its editor.
void TvqIDListViewerNODB::URLClick(const QString &aAddress)
{
    if (aAddress == QLatin1String("No Records") || FTableName.isEmpty())
        return;
    OpenRecordOfLink(FTableName, aAddress);
}

void TvqIDListViewerNODB::ShowLinkedRecords(const QString &aIDs)
{
    if (FTableName.isEmpty())
        return;
    // The settings name holds only the table and no field, so all unbound viewers of one table use
    // the same picker settings.
    const std::optional<QString> picked =
        PickLinkedIDs(FTableName + QStringLiteral("SearchableCheckListForm"), SearchListFormSQL, aIDs);
    // The choice goes straight into FIDs, in trimmed form, and is redrawn; a cancelled picker
    // leaves the list untouched.
    if (picked)
        SetIDs(*picked);
}

// ---------------------------------------------------------------------------------------------
// TvqDBHtMemo

TvqDBHtMemo::TvqDBHtMemo(QWidget *aOwner) : TvqHtViewer(aOwner, QStringLiteral("DBHtMemo"))
{
    FDataLink.OnDataChange = [this] { DataChange(); };
    DataChange();
}

TvqDBHtMemo::~TvqDBHtMemo()
{
    // Stops the link from calling DataChange while the viewer is being destroyed.
    FDataLink.OnDataChange = nullptr;
}

void TvqDBHtMemo::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    DataChange();
}

// The field's text is itself the HTML and is passed on unescaped. A missing field and an empty one
// show the same placeholder, which the constructor also relies on before a source is set.
void TvqDBHtMemo::DataChange()
{
    const TField *f = FDataLink.Field();
    if (f && !f->AsString().isEmpty())
        SetContent(f->AsString());
    else
        SetContent(QStringLiteral("<body><h3>- no data link provided -</h3></body>"));
}

// ---------------------------------------------------------------------------------------------
// TvqHtListView

TvqHtListView::TvqHtListView(QWidget *aOwner, const QString &aResourceName)
    : TvqHtViewer(aOwner, QStringLiteral("HtListView") + aResourceName)
{
    setMinimumSize(30, 90);
    SetStyleSheet(ListViewStyleSheet());
    // The SQL is found by resource name and expects one value, which DataChange fills in. Nothing
    // is drawn yet; the first content comes with SetDataSource, SetTableName or a data change.
    SQLStr = ResourceSQLText(aResourceName);
    FDataLink.OnDataChange = [this] { DataChange(); };
}

TvqHtListView::~TvqHtListView()
{
    FDataLink.OnDataChange = nullptr;
}

void TvqHtListView::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    DataChange();
}

void TvqHtListView::SetTableName(const QString &aTableName)
{
    FTableName = aTableName;
    // Links get their handler here and not in the constructor, so they do nothing until a table
    // name has been given.
    OnLink = [this](const QString &aAddress) { LinkClicked(aAddress); };
    DataChange();
}

// An unknown business object is passed over silently, but an address that is not a number is told
// to the user, unlike in OpenRecordOfLink.
void TvqHtListView::LinkClicked(const QString &aAddress)
{
    if (!BusinessObjectByName(FTableName))
        return;
    bool ok = false;
    const int id = aAddress.trimmed().toInt(&ok);
    if (!ok) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(
                QStringLiteral("Unable to open BusinessObject, code is not formatted to allow editing. "));
        return;
    }
    ShowBusinessObjectRecord(FTableName, id);
}

void TvqHtListView::DataChange()
{
    const TField *f = FDataLink.Field();
    // The test is on the text, not the number, so a field holding 0 still runs the query while an
    // empty one does not.
    if (f && !f->AsString().isEmpty() && DBConnected) {
        try {
            // The field's integer value goes into the SQL: a master field of 12 lists the rows the
            // resource SQL selects for 12.
            SetContent(DatasetToHTMLWithLinks(FormatSQL(SQLStr, {f->AsInteger()}), QString()));
        } catch (const std::exception &E) {
            DebugLog(QString::fromUtf8(E.what()));
            SetContent(ProblemContent);
        }
        return;
    }
    // Reached for a missing or empty field and also without a connection. The table name is
    // escaped because it becomes part of the HTML.
    if (!FTableName.isEmpty())
        SetContent(Format(QStringLiteral("<HTML><h3>- no data present for %s -</h3></HTML>"),
                          {HtmlEscape(FTableName)}));
    else
        SetContent(QStringLiteral("<HTML><h3>- no data present -</h3></HTML>"));
}
