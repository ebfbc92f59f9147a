/*
 * Exports help records to PDF from their record form, and shows the help pages in a window with a
 * contents tree beside a read-only page. The window's constructor builds the tree and the page
 * viewer, connects to the help server unless the program is the billing application, and then
 * fills the tree. A change of the current tree row passes its record ID to the viewer, which reads
 * the page. The tree, the viewer and the HTML converter share one help session, and AWSConnected
 * tells whether it is in use. The converter serves other pages of the program too, so it gets the
 * session when the window shows and gives it back when the window hides or is destroyed.
 */
#include "comms/uHelpSystem.h"

#include "comms/uHTMLConverter.h"
#include "comms/uHTMLEditors.h"
#include "controls/uBaseInputForm.h"
#include "controls/uDBCombos.h"
#include "controls/uLayoutControllers.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uSecrets.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Format.h"
#include "views/uReports.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QSettings>
#include <QShowEvent>
#include <QTcpSocket>

namespace {

// The name depends on the ID alone, so ID 42 gives "42.pdf" and a later export of the same record
// goes to the same path.
QString PDFFileName(const QString &aFolder, int aID)
{
    return QDir(aFolder).filePath(QString::number(aID) + QStringLiteral(".pdf"));
}

} // namespace

// Adds the class name combo and the three PDF actions once, on the call in which the base class
// turns FLUsLoaded from false to true.
void THelpItemsFF::LoadCustomControlsAndRTTIMethods()
{
    // Must be read before the base call, which may set the flag. Without it a repeated call would
    // add the combo and the actions again.
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    if (!first || !FLUsLoaded || !BusinessObject)
        return;
    if (DataLayout && DataLayout->FindItemByFieldName(QStringLiteral("CodeClassName"))) {
        CodeClassNameCombo = new TvqSimpleDBCombo(DataLayout);
        CodeClassNameCombo->setObjectName(QStringLiteral("CodeClassNameCombo"));
        QStringList names = SystemSettings()->HelpContextClassNames.split(u',', Qt::SkipEmptyParts);
        for (QString &name : names)
            name = name.trimmed();
        // Sorting comes after trimming because a leading space sorts before letters: from "Beta,
        // Alpha" the untrimmed list would depend on where the spaces stood.
        names.sort();
        CodeClassNameCombo->addItems(names);
        CodeClassNameCombo->setMaxVisibleItems(20);
        SetWidgetColour(CodeClassNameCombo, ColorFromTColor(0xFDEBDB));
        CodeClassNameCombo->SetDataSource(DataLayout->Datasource);
        CodeClassNameCombo->SetDataField(QStringLiteral("CodeClassName"));
        DataLayout->SubstituteControl(CodeClassNameCombo, QStringLiteral("CodeClassName"));
    }
    const std::pair<const char *, void (THelpItemsFF::*)()> actions[] = {
        {"Convert to PDF File on Disk", &THelpItemsFF::ConvertToPDFClick},
        {"Create PDF Files for a list of IDs", &THelpItemsFF::PDFsForIDListClick},
        {"Create PDF Files for Current Record and all its immediate children",
         &THelpItemsFF::PDFForRecordAndChildrenClick},
    };
    // The menu action holds a guarded pointer, which becomes null when the form is destroyed, so
    // an action that outlives the form does nothing.
    for (const auto &[caption, handler] : actions)
        BusinessObject->AddAction(
            QString::fromLatin1(caption),
            [form = QPointer<THelpItemsFF>(this), handler = handler](TvqAction *) {
                if (form)
                    (form->*handler)();
            },
            atReport, atRecord, 0, 143);
}

// Returns the folder for the PDF files, or an empty string once the user has been told that it
// could not be made. Callers therefore stop on empty without a message of their own.
QString THelpItemsFF::PDFFolder()
{
    QString folder = ReportsList()->ReportPath() + QStringLiteral("PDFs/HelpItems/");
    // mkpath creates missing parent folders as well and also succeeds when the folder is already
    // there.
    if (!QDir().mkpath(folder)) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("Unable to create folder / directory \"%s\", please create this folder "
                                  "manually and try again."),
                   {folder}));
        return QString();
    }
    return folder;
}

// All or nothing: "12, 15" gives 12 and 15, while "12, x" gives an empty list because one part is
// not a number. Empty parts as in "12,,15" are skipped, but a part holding just a space counts as
// a bad number. Repeated IDs are kept.
QList<int> THelpItemsFF::IDList(const QString &aText)
{
    QList<int> ids;
    for (const QString &part : aText.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        ids << id;
    }
    return ids;
}

// Prints from the form's own editor when the layout has one for Content, and otherwise from the
// field of the record. The cast gives null for a control of another kind, which also leads to the
// field.
void THelpItemsFF::ConvertToPDFClick()
{
    if (!BusinessObject)
        return;
    const QString folder = PDFFolder();
    if (folder.isEmpty())
        return;
    const QString file = PDFFileName(folder, BusinessObject->ID());
    if (auto *editor = DataLayout ? qobject_cast<TvqHtmlEditor *>(
                                        DataLayout->FindControlByFieldName(QStringLiteral("Content")))
                                  : nullptr)
        editor->SaveToPDFFile(file);
    else if (const TField *content = BusinessObject->FieldByName(QStringLiteral("Content")))
        TvqHtmlEditor::SaveHTMLToPDFFile(content->AsString(), file);
}

// Asks for the IDs, reads their pages, asks for one file or several, and only then makes the
// folder, so a cancelled choice leaves nothing on disk.
void THelpItemsFF::PDFsForIDListClick()
{
    if (!BusinessObject)
        return;
    const QString entry = GlobalDialogs()->GetStringInput(
        QString(), QStringLiteral("Please enter a list of IDs for HelpItems"), true);
    if (entry.trimmed().isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("No IDs entered ... cancelling"));
        return;
    }
    // An entry that cannot be read as IDs leaves rows null and so ends in the same message as IDs
    // without records.
    const QList<int> ids = IDList(entry);
    std::unique_ptr<TMemDataSet> rows;
    if (!ids.isEmpty()) {
        TEngineParams params;
        QStringList marks;
        // Each ID gets a parameter of its own: 12 and 15 become "IN (:ID0, :ID1)" with ID0 = 12
        // and ID1 = 15. The typed text itself does not enter the SQL.
        for (int i = 0; i < ids.size(); ++i) {
            const QString name = QStringLiteral("ID%1").arg(i);
            marks << u':' + name;
            params.insert(name, ids[i]);
        }
        // The rows come back by ID, not in the order typed, and an ID entered twice gives one row.
        rows = ExecQRows(QStringLiteral(" SELECT Content, ID FROM HelpItems WHERE ID IN (%1) ORDER BY ID ")
                             .arg(marks.join(QStringLiteral(", "))),
                         params);
    }
    if (!rows || !rows->Active() || rows->IsEmpty()) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("No records returned for these \"ID\" values, cannot continue"));
        return;
    }
    const QStringList choices{QStringLiteral("Output Single PDF File Collating ALL IDs as One"),
                              QStringLiteral("Output Each PDF as a Separate PDF")};
    const int choice =
        GlobalDialogs()->SelectItemFromList(choices, 0, QStringLiteral("Please pick one of the following"));
    if (choice < 0)
        return;
    const QString folder = PDFFolder();
    if (folder.isEmpty())
        return;
    int count = 0;
    QString all;
    for (rows->First(); !rows->Eof(); rows->Next(), ++count) {
        const QString content = rows->FieldByName(QStringLiteral("Content"))->AsString();
        if (choice == 0)
            all += content;
        else
            TvqHtmlEditor::SaveHTMLToPDFFile(
                content, PDFFileName(folder, rows->FieldByName(QStringLiteral("ID"))->AsInteger()));
    }
    // The collated file takes the ID of the form's current record, not one from the list: with
    // record 7 current, the pages 12 and 15 go into "7.pdf".
    if (choice == 0)
        TvqHtmlEditor::SaveHTMLToPDFFile(all, PDFFileName(folder, BusinessObject->ID()));
    // The count is of rows read, so for 12, 15 and 99 with no record 99 it reports 2.
    GlobalDialogs()->ShowMessage(
        Format(QStringLiteral("Complete: %d IDs used to create PDF File(s)"), {count}));
}

// Joins the current page and its direct children into one PDF named by the current record's ID.
// Grandchildren are not read, and a record without children ends here with no file and no message.
void THelpItemsFF::PDFForRecordAndChildrenClick()
{
    if (!BusinessObject)
        return;
    const int id = BusinessObject->ID();
    const std::unique_ptr<TMemDataSet> children =
        ExecQRows(QStringLiteral(" SELECT Content FROM HelpItems  WHERE ParentID = :ID  ORDER BY \"Order\" "),
                  {{QStringLiteral("ID"), id}});
    if (!children || !children->Active() || children->IsEmpty())
        return;
    const TField *own = BusinessObject->FieldByName(QStringLiteral("Content"));
    QString content = own ? own->AsString() : QString();
    int count = 0;
    // Index 0 is Content, the single column selected. The record's own page is already in the text
    // but not in the count, so three children are reported as 3 although four pages are joined.
    for (children->First(); !children->Eof(); children->Next(), ++count)
        content += QStringLiteral("\r ") + children->Fields()[0]->AsString();
    const QString folder = PDFFolder();
    if (folder.isEmpty())
        return;
    TvqHtmlEditor::SaveHTMLToPDFFile(content, PDFFileName(folder, id));
    ShowTimedMessage(Format(
        QStringLiteral("Complete: pdf file created for current record and %d child record(s) "), {count}));
}

// ---------------------------------------------------------------------------------------------

const QString TvqHelpTree::StoredTextName = QStringLiteral("Help Tree Contents");

TvqHelpTree::TvqHelpTree(QWidget *aOwner)
    : TvqVirtualTree(aOwner, nullptr, QStringLiteral("HelpSystemTreeview"))
{
    // Stored without an application name and with :AppTitle still open. Refresh replaces the text
    // under this same name before it loads the tree.
    AddSQLStr(StoredTextName, TreeSQL(QString()));
    AddFiltering();
    MinimumFilterNodeLevel = 0;
    // The pointer miShowHelpItem stays null unless both conditions hold, and ExecuteNode takes
    // that as its permission test. Creating the menu item under other conditions would also change
    // who can open the records.
    if (IsBillingApplication(QCoreApplication::applicationName()) && CurrentSecurityLevel() >= 100) {
        miShowHelpItem = PopupMenu->AddItem(
            QStringLiteral("Show selected HelpItems data-record"), [this](QObject *s) { ExecuteNode(s); },
            QString(), 46);
        if (ToolBar)
            tbShowHelpItem = ToolBar->AddButton(QStringLiteral("Show HelpItem"), 46,
                                                [this](QObject *s) { ExecuteNode(s); });
    }
    for (QAction *item : {miFont, miColor, miShowHideToolbar})
        if (item)
            item->setVisible(false);
    AddRecentList();
}

// The text may stand anywhere in the name and in upper or lower case. An empty name does not
// match, so TreeSQL then applies its filter.
bool TvqHelpTree::IsBillingApplication(const QString &aApplicationTitle)
{
    return (u' ' + aApplicationTitle.toUpper()).contains(QLatin1String("BREVANBILLING"));
}

QString TvqHelpTree::TreeSQL(const QString &aApplicationTitle)
{
    // Node keys are the record ID behind an "x": record 12 under parent 5 has PositionID "x12" and
    // ParentID "x5". A parent of null or 0 becomes a plain "x", which marks a top node. FindNodeID
    // builds the same key, so the two must change together.
    QString sql = QStringLiteral(
        " SELECT CONCAT('x', COALESCE(CAST(NULLIF(h.ParentID, 0) AS CHAR), '')) AS ParentID, "
        " CONCAT('x', h.ID) AS PositionID, h.ID, h.FullName AS Title, "
        " CONCAT(COALESCE(h.Title, ''), ' ', COALESCE(h.TagsList, ''), ' ', COALESCE(h.CodeClassName, '')) "
        " AS SearchText, 0 AS ReadOnly, 'HelpItems' AS TableName, "
        " CASE WHEN COALESCE(h.Content, '') <> '' THEN 46 ELSE 274 END AS StateID "
        " FROM HelpItems h LEFT JOIN HelpItems p ON p.ID = h.ParentID ");
    // Records tagged WEBSITE are left out, and those tagged HIDDEN appear just for an application
    // whose name is also in the tags: "hidden, stock" shows in an application named "Stock" and in
    // no application named "Sales". The test for an empty :AppTitle is needed because LOCATE finds
    // an empty string in any text, which would reveal the hidden records.
    if (!IsBillingApplication(aApplicationTitle))
        sql +=
            QStringLiteral(" WHERE COALESCE(h.Title, '') <> 'Full Help Index' "
                           " AND (LOCATE('HIDDEN', UPPER(COALESCE(h.TagsList, ''))) = 0 "
                           "      OR (:AppTitle <> '' AND LOCATE(UPPER(:AppTitle), UPPER(h.TagsList)) > 0)) "
                           " AND LOCATE('WEBSITE', UPPER(COALESCE(h.TagsList, ''))) = 0 ");
    // The join to p serves this sort alone: rows are grouped by grandparent, then by parent, and
    // sorted by name within a parent.
    sql += QStringLiteral(" ORDER BY p.ParentID, h.ParentID, h.FullName ");
    return sql;
}

// Puts the application's name into the SQL before the base class runs it. Without a connection the
// stored text stays as it was.
void TvqHelpTree::Refresh()
{
    TvqDBObject *db = DBObject();
    const TEngineConnection *c = db ? db->Connection() : nullptr;
    if (c) {
        const QString title = QCoreApplication::applicationName();
        SQLStrs[StoredTextName] = c->BindParams(TreeSQL(title), {{QStringLiteral("AppTitle"), title}});
    }
    TvqVirtualTree::Refresh();
}

void TvqHelpTree::ExecuteNode(QObject *Sender)
{
    // Only the billing application's developers open the records behind the pages.
    if (miShowHelpItem)
        TvqVirtualTree::ExecuteNode(Sender);
}

// ---------------------------------------------------------------------------------------------

namespace {

const QString HelpSessionName = QStringLiteral("HelpSession");
const QString HelpDatabaseName = QStringLiteral("Data");
const QString NotConnectedMessage =
    QStringLiteral("Sorry, it has not been possible to connect to the On-line Help Database for Brevan\r"
                   "Please try again when you have an internet connection");

} // namespace

// Reads the server's address, certificate file and password from the settings. A password found in
// clear is used as it is and its setting rewritten in protected form, so this read can also write.
TvqHelpServer TvqHelpServer::FromSettings()
{
    QSettings settings;
    TvqHelpServer server;
    server.Address = settings.value(QStringLiteral("Help/ServerAddress")).toString().trimmed();
    server.CAFile = settings.value(QStringLiteral("Help/ServerCAFile")).toString().trimmed();
    const QString key = QStringLiteral("Help/ServerPassword");
    const QString stored = settings.value(key).toString();
    if (IsProtectedSecret(stored)) {
        server.Password = UnprotectSecret(stored);
    } else if (!stored.isEmpty()) {
        // Left in clear by the installation: from now on kept protected.
        server.Password = stored;
        const QString protectedForm = ProtectSecret(stored);
        // An empty result must not be written, since it would replace the stored password with
        // nothing.
        if (!protectedForm.isEmpty()) {
            settings.setValue(key, protectedForm);
            settings.sync();
        }
    }
    return server;
}

// Both panes must exist before the session is made, because MakeHelpSession sets it on their
// queries, and the session must be set before the tree is refreshed.
TvqHelpSystemForm::TvqHelpSystemForm(QWidget *aOwner, const QString &aIniName, const TvqHelpServer &aServer)
    : TvqForm(aOwner, aIniName)
{
    setWindowTitle(QStringLiteral("Help System"));
    resize(1070, 720);
    if (MainToolbar)
        MainToolbar->hide();

    Splitter = new TvqSplitter(this, Qt::AlignLeft);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    auto *left = new QWidget(Splitter);
    left->setObjectName(QStringLiteral("HelpTreePanel"));
    HelpTree = new TvqHelpTree(left);
    if (HelpTree->ToolBar)
        HelpTree->ToolBar->AddClose([this](QObject *Sender) { tbCloseClick(Sender); }, 0,
                                    QStringLiteral("&Close"));
    // HelpTreeChange uses HtmlEditor, which is created further down, so nothing may move the
    // tree's current row before then. The tree is filled after both exist.
    connect(HelpTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { HelpTreeChange(); });

    TreePanel = new QWidget(Splitter);
    TreePanel->setObjectName(QStringLiteral("TreePanel"));
    auto *right = new QVBoxLayout(TreePanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    HtmlEditor = new TvqDataHtmlEditor(TreePanel, QStringLiteral("HelpItems"), QStringLiteral("Content"));
    HtmlEditor->setObjectName(QStringLiteral("HtmlEditor"));
    HtmlEditor->SetReadOnly(true);
    HtmlEditor->SetPostDirectToDatabase(false);
    HtmlEditor->RemoveEditorFormAccess();
    HtmlEditor->SetUseHelpItemsLinks(true);
    HtmlEditor->SetUseDBImages(true);
    // The viewer borrows the tree's list of recent pages, so the tree has to be built first.
    HtmlEditor->RecentList = HelpTree->RecentList;
    Splitter->addWidget(left);
    Splitter->addWidget(TreePanel);
    Splitter->setStretchFactor(1, 1);
    // The tree gets 580 and the page the rest: at a width of 1070 with a handle of 5 that is 485.
    // The stretch factor then gives added width to the page.
    Splitter->setSizes({580, width() - 580 - Splitter->handleWidth()});

    // An exception that left the constructor would leave no window at all. Caught here, it costs
    // the contents, and the toolbar and layout below are still completed.
    try {
        if (!TvqHelpTree::IsBillingApplication(QCoreApplication::applicationName()))
            MakeHelpSession(aServer);
        // Without the help database's session the contents stay empty.
        if (AWSConnected || TvqHelpTree::IsBillingApplication(QCoreApplication::applicationName()))
            HelpTree->Refresh();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Help contents not loaded: ") + ExceptionMessage(e));
        const QString site = QSettings().value(QStringLiteral("Help/WebHelpURL")).toString().trimmed();
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(
                QStringLiteral("The help system cannot be reached over the internet.\rThe full list of help "
                               "documentation is in the full help index on the help web site") +
                (site.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + site));
    }

    HtmlEdToolbar = new TvqHtmlEdToolbar(TreePanel, HtmlEditor);
    HtmlEdToolbar->setObjectName(QStringLiteral("HtmlEdToolbar"));
    HtmlEdToolbar->CreateReadOnlyUI();
    right->addWidget(HtmlEdToolbar);
    right->addWidget(HtmlEditor, 1);
}

// The members, HelpSession among them, are destroyed right after this body, but the tree and the
// viewer are child widgets and are deleted later by the QWidget base. Their queries must let go of
// the session here or they would hold a pointer to a deleted one.
TvqHelpSystemForm::~TvqHelpSystemForm()
{
    // Nothing may be left on a session that goes with the window.
    if (AWSConnected)
        TvqHTMLConverter::SetQuerySession(nullptr, QString());
    if (HelpTree)
        HelpTree->LocalQ->SetSession(nullptr, QString());
    if (HtmlEditor)
        HtmlEditor->LocalQ->SetSession(nullptr, QString());
}

namespace {

// A help server that is not set, or does not take a connection at once, is said to be away straight
// away rather than after the session's own long wait.
bool HelpServerAnswers(const TvqHelpServer &aServer)
{
    if (aServer.Address.isEmpty())
        return false;
    QTcpSocket probe;
    // Blocks for two seconds at most. Success shows that the port takes a connection, not that the
    // login will work, and the probe's connection ends when the socket goes out of scope.
    probe.connectToHost(aServer.Address, quint16(aServer.Port));
    return probe.waitForConnected(2000);
}

} // namespace

// Sets AWSConnected last, once the tree, the viewer and the converter all have the session. Each
// early return leaves it false and HelpSession empty, so the constructor, the destructor and the
// show and hide events skip the session. Engine errors end in a message here, while other
// exceptions reach the constructor's handler.
void TvqHelpSystemForm::MakeHelpSession(const TvqHelpServer &aServer)
{
    if (!HelpServerAnswers(aServer)) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(NotConnectedMessage);
        return;
    }
    ShowTimedMessage(QStringLiteral("Connecting to the Web-database for Help, help data will be downloaded "
                                    "from the internet, may take some time."));
    try {
        // Encrypted, and only to the server whose certificate checks out.
        HelpSession =
            TEngineConnection::ConnectRemote(aServer.Address, aServer.Port, TEngineConnection::EngineUser,
                                             aServer.Password, HelpDatabaseName, {true, aServer.CAFile});
    } catch (const EEngineError &e) {
        DebugLog(QStringLiteral("Help database not connected: ") + e.Message());
    }
    // Covers both a connection attempt that threw, which leaves the pointer empty, and a session
    // that came back unconnected.
    if (!HelpSession || !HelpSession->IsConnected()) {
        HelpSession.reset();
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(NotConnectedMessage);
        return;
    }
    HelpTree->LocalQ->SetSession(HelpSession.get(), HelpSessionName);
    HtmlEditor->LocalQ->SetSession(HelpSession.get(), HelpSessionName);
    // Links and pictures of the help pages are in the help database too.
    TvqHTMLConverter::SetQuerySession(HelpSession.get(), HelpSessionName);
    AWSConnected = true;
}

void TvqHelpSystemForm::FindNodeID(int aNodeID)
{
    // The "x" makes the key that TreeSQL gives as PositionID, so page 12 is looked up as "x12".
    // Selecting the node loads the page through HelpTreeChange.
    HelpTree->FindAndSelectNode(QStringLiteral("x") + QString::number(aNodeID));
    if (isHidden())
        show();
    raise();
}

// Shows the page of the current tree row, with ID 0 when no row has the focus.
void TvqHelpSystemForm::HelpTreeChange()
{
    const TvqTreeNodeData *node = HelpTree->FocusedNode();
    const int id = node ? node->BOID : 0;
    try {
        HtmlEditor->SetID(id);
        // Set after SetID has returned, so that when the read throws CurrentID still names the
        // page loaded before.
        CurrentID = id;
    } catch (const std::exception &e) {
        // The help database went away: the page stays as it was.
        DebugLog(QStringLiteral("Help page %1 not read: %2").arg(id).arg(ExceptionMessage(e)));
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(NotConnectedMessage);
    }
}

void TvqHelpSystemForm::tbCloseClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The recent pages of another database's contents would name other pages here.
    if (!AWSConnected)
        HelpTree->CloseClick();
    // Closing hides the window, and hideEvent then takes the session off the converter.
    close();
}

void TvqHelpSystemForm::showEvent(QShowEvent *event)
{
    TvqForm::showEvent(event);
    // Undoes what hideEvent did when a closed window is opened again. On the first show it repeats
    // what MakeHelpSession has set.
    if (AWSConnected)
        TvqHTMLConverter::SetQuerySession(HelpSession.get(), HelpSessionName);
}

void TvqHelpSystemForm::hideEvent(QHideEvent *event)
{
    // However the window goes, the other pages read the program's own database again.
    if (AWSConnected && !event->spontaneous())
        TvqHTMLConverter::SetQuerySession(nullptr, QString());
    TvqForm::hideEvent(event);
}
