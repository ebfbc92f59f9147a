// The utility's actions on the database and the connection: maintenance statements, the business
// object's row, SQL files, disconnection, restore, the comparison script and the change scripts.
#include "tools/frmDBManagementUtility.h"
#include "tools/uMonitoringDashboard.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uDBBackup.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uFileStores.h"
#include "data/uQuery.h"
#include "data/uSysRegSettings.h"
#include "forms/uApplicationForm.h"
#include "forms/uIniSettingsForm.h"
#include "forms/uToolWindows.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "tools/uDisconnSyntaxEditForm.h"
#include "tools/uReverseEngineerForm.h"
#include "tools/uSchemaCompare.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Without a dialogs object the answer is no, so an action that needs consent does not go ahead
// unasked.
bool Ask(const QString &aQuestion)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d && d->SimpleCheck(aQuestion);
}

// Without a dialogs object the text is dropped silently, so callers must not rely on the message
// for anything but information.
void Tell(const QString &aText)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(aText);
}

// Table and database names cannot be bound as statement parameters, so the statements that are put
// together as text here pass each name through this quoting first.
QString Name(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// Hands the exception to the database object when there is one and otherwise shows its message
// directly. The catch blocks use it so that an exception ends the action with a report instead of
// leaving the click handler.
void Report(QObject *aSender, const std::exception &e)
{
    if (TvqDBObject *db = DBObject())
        db->AppExceptionCatchDisconnected(aSender, e);
    else
        Tell(ExceptionMessage(e));
}

const QString BackupStore = QStringLiteral("BackUp");
// RestoreClick removes this extension from the stored file names to get the names a user may type,
// and adds it again to find the file: "Monday" stands for "Monday.EDBBkp".
const QString BackupExtension = QStringLiteral(".EDBBkp");

// Reads the setting afresh on each call, so a changed address counts from the next click. It is
// empty when the key is not set, and both help actions then tell the user which setting is needed
// instead of opening a page.
QString HelpAddress()
{
    return QSettings().value(QStringLiteral("Help/WebHelpURL")).toString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Maintenance statements

bool TfrmDBManagementUtility::RunMaintenance(const QString &aSQL)
{
    try {
        // The statement runs on the database of the selected tree node, which need not be the one
        // the session works in. The scope ends with the try block, before an error is reported.
        TvqDatabaseScope scope(SelectedNodeDatabase(), QString());
        // REPAIR and OPTIMIZE answer with rows of their own; a refusal there is an error too.
        const TEngineResult r = scope.Connection().Query(aSQL);
        // In the answer of REPAIR and OPTIMIZE, column 2 is the message type and column 3 its
        // text. A row such as (db.Orders, repair, Error, "Table is corrupt") is turned into an
        // exception, so it takes the same path through the catch block as a failed statement. A
        // statement without rows, such as DROP, skips the loop, and a row that is too short gives
        // an empty type and passes.
        for (const QVariantList &row : r.Rows)
            if (row.value(2).toString().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
                throw Exception(row.value(3).toString());
    } catch (const std::exception &e) {
        Report(this, e);
        return false;
    }
    ShowTimedMessage(QStringLiteral("Done"));
    return true;
}

// Drops the selected table or view and then takes it out of the element list, the list box and the
// database object's table list. Framework tables are refused without a message. The lists are
// touched only after the server has accepted the drop, so a drop that fails on dependencies leaves
// the display as it was.
void TfrmDBManagementUtility::DropClick()
{
    const QString name = SelectedTableName();
    if (name.isEmpty() || !FSelectedDBSchemaElement ||
        FSelectedDBSchemaElement->TreeNodeType == trtFrameworkTable)
        return;
    if (!Ask(Format(QStringLiteral(
                        "DROP Table/View \"%s\". Are You Sure?\rOperation cannot be reversed. If the table "
                        "has any dependencies the deletion will fail with an error message."),
                    {name})))
        return;
    // The kind of statement follows from the caption of the tree node, not from the element: under
    // "Views" it is DROP VIEW, under any other node DROP TABLE. Renaming that node would make
    // views go out as DROP TABLE.
    const bool view = SelectedNodeCaption() == QLatin1String("Views");
    if (!RunMaintenance(
            (view ? QStringLiteral("DROP VIEW %1 ") : QStringLiteral("DROP TABLE %1 ")).arg(Name(name))))
        return;
    for (int i = 0; i < DBObjectDetails.size(); ++i)
        if (DBObjectDetails.at(i)->Name == name) {
            // takeAt shortens the list while it is being walked, so the loop must stop here; only
            // the first element of that name goes.
            delete DBObjectDetails.takeAt(i);
            break;
        }
    // Deleting a QListWidgetItem also takes it out of its list widget, so no separate removal is
    // needed.
    if (QListWidgetItem *item = lbDBItems->currentItem())
        delete item;
    if (TvqDBObject *db = DBObject())
        db->RefreshTablesList();
}

// Needs a current item in the list box besides the name. The result of RunMaintenance is ignored
// because it reports success and failure itself and no list has to change.
void TfrmDBManagementUtility::RepairClick()
{
    const QString name = SelectedTableName();
    if (lbDBItems->count() == 0 || !lbDBItems->currentItem() ||
        !Ask(Format(QStringLiteral("Repair Table \"%s\". Are You Sure?\r\nProcess may take some time"),
                    {name})))
        return;
    RunMaintenance(QStringLiteral("REPAIR TABLE %1 ").arg(Name(name)));
}

void TfrmDBManagementUtility::OptimizeClick()
{
    const QString name = SelectedTableName();
    if (lbDBItems->count() == 0 || !lbDBItems->currentItem() ||
        !Ask(Format(QStringLiteral("OPTIMIZE Table \"%s\". Are You Sure?\r\nProcess may take some time"),
                    {name})))
        return;
    RunMaintenance(QStringLiteral("OPTIMIZE TABLE %1 ").arg(Name(name)));
}

// Opens the editor on the row that describes the selected table. This takes three things: a filled
// business object list, the "BusinessObjects" editor in it, and a business object with the table's
// name. If one is missing, or the catalog has no row of that name, control falls through to the
// one message at the end.
void TfrmDBManagementUtility::OpenBusinessObjectsClick()
{
    const QString name = SelectedTableName();
    TvqBusinessObjectList *list = BusinessObjectList();
    TvqBusinessObject *editor = list->BusinessObjectByName(QStringLiteral("BusinessObjects"));
    if (list->Count() > 0 && editor && list->BusinessObjectByName(name)) {
        const std::unique_ptr<TMemDataSet> rows =
            ExecQRows(QStringLiteral("SELECT ID FROM BusinessObjects WHERE Name = :Name "),
                      {{QStringLiteral("Name"), name}});
        if (rows && rows->Active() && !rows->IsEmpty()) {
            // Setting the ID is what brings the editor to the found row; the query above selects
            // only that column, hence field 0.
            editor->SetID(rows->Fields()[0]->AsInteger());
            return;
        }
    }
    Tell(Format(
        QStringLiteral("Cannot Show Business Objects Edit Form.\rEither Business Object %s has not yet been "
                       "created or Business Objects are not set up.\rThis can happen if you are working in "
                       "development-mode, not connected to the App"),
        {name}));
}

// Puts the script for the one selected table in the SQL editor; ReverseEngineerDatabaseClick does
// it for a choice made in a dialog. An empty script leaves the editor untouched.
void TfrmDBManagementUtility::ReverseEngineerClick()
{
    const QString name = SelectedTableName();
    if (name.trimmed().isEmpty()) {
        Tell(QStringLiteral("Please select a table-name from the list before clicking this item"));
        return;
    }
    const QString script = DBObject()->ReverseEngineerBusinessObjectToSQL(name);
    if (!script.isEmpty())
        SQLEdit->AddTextToEditor(script);
}

void TfrmDBManagementUtility::GenerateInsertSQLClick()
{
    const QString name = SelectedTableName();
    if (name.isEmpty() ||
        !Ask(
            Format(QStringLiteral(
                       "Create SQL Script to generate INSERT SQL for row-data of table \"%s\"?\r\rCAUTION IF "
                       "TABLE IS LARGE THIS MAY TAKE SOME TIME."),
                   {name})))
        return;
    AddToSQLEdit(DBObject()->GenerateInsertRowSQLFromTableName(name, QString(), true));
}

void TfrmDBManagementUtility::LoadSQLFileClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    const QString file = d->GetFileName(QStringLiteral("SQL|*.sql|CSV|*.csv"));
    // A cancelled dialog gives an empty name, and a typed name may not exist; both end with the
    // same short message.
    if (file.isEmpty() || !QFile::exists(file)) {
        ShowTimedMessage(QStringLiteral("No Valid File Selected"));
        return;
    }
    SQLEdit->AddTextToEditor(d->LoadTextFile(file));
}

void TfrmDBManagementUtility::ShowRegistrySettingsClick()
{
    // A blank selected session falls back to the name of the running application, so the settings
    // object is always given a name unless the application has none.
    const QString app =
        SelectedSession.trimmed().isEmpty() ? QCoreApplication::applicationName() : SelectedSession;
    TvqSysRegSettings settings(nullptr, app);
    settings.ConfirmSettings();
}

void TfrmDBManagementUtility::ShowServerSettingsClick()
{
    TvqDBObject *db = DBObject();
    auto *form = new TvqIniSettingsForm(this, QStringLiteral("ServerSettingForm"));
    // The form is made anew on each click and no pointer to it is kept, so it has to delete itself
    // when closed; otherwise closed forms would pile up as children of this window until it is
    // destroyed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->SetIniString(db && db->FEngine ? db->FEngine->IniString() : QString());
    form->show();
}

// Takes the window back to its state without a database. Queries, grids and data pages are closed
// first and the connection last, so nothing on display still holds an open query when the
// connection goes.
void TfrmDBManagementUtility::DisconnectAllClick()
{
    ShowTimedMessage(QStringLiteral("Disconnecting ..."));
    if (LocalQ->Active())
        LocalQ->CloseUnprepare();
    SQLEdit->CloseQueryAndGrid();
    // This is a copy of the page list, so deleting pages does not disturb the indexes of the loop.
    const QList<TvqTabSheet *> pages = PageControl->Pages();
    for (int i = int(pages.size()) - 1; i >= 0; --i) {
        const QString c = pages.at(i)->Caption();
        // Pages are recognised by caption alone. "New SQL Edit 2" goes because of its beginning;
        // for tables and views something must stand before the word, so "Sales Table: Orders"
        // (position 6) goes while a caption that starts with "Table: " (position 0) stays. Whoever
        // changes how captions are made must change this test as well.
        if (c.startsWith(QLatin1String("New SQL Edit")) || c.indexOf(QLatin1String("Table: ")) > 0 ||
            c.indexOf(QLatin1String("View: ")) > 0)
            delete pages.at(i);
    }
    RemoveFilledNodes();
    DBTree->setCurrentItem(FixedNode(0));
    SetMenuItemsActive(false);
    FDatabaseName.clear();
    FSessionName.clear();
    // The list owns its elements through plain pointers, so they are deleted before the list is
    // emptied.
    qDeleteAll(DBObjectDetails);
    DBObjectDetails.clear();
    lbDBItems->clear();
    PageControl->SetActivePage(PageControl->Pages().value(0));
    TvqDBObject *db = DBObject();
    if (db && db->Connected()) {
        for (TvqBusinessObject *bo : BusinessObjectList()->Objects())
            if (bo && bo->ID() > 1)
                bo->Close();
        db->Disconnect();
    }
}

void TfrmDBManagementUtility::BackupClick()
{
    DBObject()->BackupDatabase();
}

void TfrmDBManagementUtility::RunSystemTestsClick()
{
    // The test for the table below needs a connection, so this one comes first.
    if (!DBConnected) {
        ShowTimedMessage(QStringLiteral("Database is not connected, cannot run tests"));
        return;
    }
    if (DBObject()->TableExists(QStringLiteral("BusinessObjects"), true))
        DBObject()->ShowTestSelectionFormAndRunTests();
    else
        Tell(QStringLiteral("Current Session does not contain \"BusinessObjects\" canot continue."));
}

void TfrmDBManagementUtility::ShowMonitoringChartsClick()
{
    // The page is looked up by caption, so once it has been closed the next click builds a new
    // dashboard. While it exists, a click only refreshes it.
    if (!PageControl->PageByCaption(QStringLiteral("Monitoring"))) {
        MonitoringDashboard = new TMonitoringDashboard(PageControl);
        TvqTabSheet *sheet = PageControl->AddTab(QStringLiteral("Monitoring"), MonitoringDashboard, 320,
                                                 PageControl->GetNiceColor(), false);
        // A new tab is moved to position 1, directly after the first page.
        PageControl->tabBar()->moveTab(PageControl->indexOf(sheet), 1);
    }
    if (MonitoringDashboard)
        MonitoringDashboard->Refresh();
}

void TfrmDBManagementUtility::HelpIndexClick()
{
    const QString address = HelpAddress();
    if (address.isEmpty())
        TellHelpSettingNeeded(QStringLiteral("The on-line help"), QStringLiteral("WebHelpURL"));
    else
        QDesktopServices::openUrl(QUrl(address + QStringLiteral("/33966")));
}

void TfrmDBManagementUtility::HelpSearchClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    const std::optional<QString> answer =
        d->GetStringInputOrCancel(QString(), QStringLiteral("Enter a short search-text"));
    // No value means the dialog was cancelled. An empty text is a real answer and goes on to the
    // general help page below.
    if (!answer)
        return;
    const QString address = HelpAddress();
    if (address.isEmpty()) {
        TellHelpSettingNeeded(QStringLiteral("The on-line help"), QStringLiteral("WebHelpURL"));
        return;
    }
    // A blank answer opens the same page as HelpIndexClick. Other text is trimmed and
    // percent-encoded, so "foreign key" is added to the address as "foreign%20key", and a slash or
    // question mark in it cannot split the path.
    const QString text = answer->trimmed().isEmpty() ? QStringLiteral("33966") : answer->trimmed();
    QDesktopServices::openUrl(QUrl(address + u'/' + QString::fromUtf8(QUrl::toPercentEncoding(text))));
}

void TfrmDBManagementUtility::AboutClick()
{
    TvqAboutForm::ShowAbout(QStringLiteral("Use this program to: Manage, Design and Develop Brevan Apps."));
}

// ---------------------------------------------------------------------------------------------
// Sessions, restore and the change scripts

std::optional<QStringList> TfrmDBManagementUtility::OtherSessions(QString &aWhyNot) const
{
    TEngineConnection *c = DBObject() ? DBObject()->Connection() : nullptr;
    if (!c) {
        aWhyNot = QStringLiteral("The database is not connected.");
        return std::nullopt;
    }
    // Without the PROCESS privilege the server lists only this account's own sessions.
    const TEngineResult grants =
        c->Query(QStringLiteral("SELECT COUNT(*) FROM information_schema.USER_PRIVILEGES WHERE "
                                "PRIVILEGE_TYPE IN ('PROCESS', 'SUPER')"));
    // An answer without rows also counts as 0, so doubt about the privilege leads to a refusal
    // rather than to a list that may be too short.
    if (grants.Rows.value(0).value(0).toInt() == 0) {
        aWhyNot =
            QStringLiteral("This log-in cannot see the other sessions of the server (it lacks the PROCESS "
                           "privilege), so it cannot tell whether it is the only one.");
        return std::nullopt;
    }
    // The sessions that work in this database, this one included.
    const TEngineResult r = c->Query(
        QStringLiteral(
            "SELECT CONCAT(\"Process\", ' ', \"Name\", ' ', \"IPAddress\") FROM Configuration.ServerSessions "
            "WHERE \"Database\" = :Database ORDER BY \"ID\""),
        {{QStringLiteral("Database"), DBObject()->DatabaseName()}});
    QStringList lines;
    for (const QVariantList &row : r.Rows)
        lines << row.value(0).toString();
    return lines;
}

// Opens the changes editor only when this session is shown to be the only one in the database. A
// failed query, an unanswered question, a second session or a "no" from the user each return false
// before the editor appears. True means that the editor was shown, not that changes were run. With
// aAsk false only the confirmation is left out; the session checks stay.
bool TfrmDBManagementUtility::RunChangeScript(bool aAsk)
{
    QString whyNot;
    std::optional<QStringList> sessions;
    try {
        sessions = OtherSessions(whyNot);
    } catch (const std::exception &e) {
        Report(this, e);
        return false;
    }
    if (!sessions) {
        Tell(whyNot + QStringLiteral("\rChanges should never be run unless this is the only active session"));
        return false;
    }
    // One line is this session itself, so two or more mean that somebody else is connected.
    if (sessions->size() > 1) {
        Tell(Format(
            QStringLiteral("There are currently: %d sessions connected to the database:\r%s\rChanges should "
                           "never be run unless this is the only active session"),
            {int(sessions->size()), sessions->join(u'\r')}));
        return false;
    }
    if (aAsk && !Ask(QStringLiteral(
                    "RUN DATABASE CHANGES: \rAll current connections to the database will be closed,  "
                    "and a dedicated \"Changes Editor\" will be opened.\rContinue?")))
        return false;
    // The editor is made once and kept. CloseAndReconnect is attached at that moment only, and
    // serves every later showing.
    if (!SQLChangeForm) {
        SQLChangeForm = new TvqDisconnSyntaxEditForm(this);
        SQLChangeForm->SetUpForUtility([this] { CloseAndReconnect(); });
    }
    SQLChangeForm->ShowModal();
    return true;
}

// The callback of the changes editor. It first settles unsaved text, then offers to reopen the
// connection and rebuild the tree, since the statements run there may have changed the schema.
void TfrmDBManagementUtility::CloseAndReconnect()
{
    if (!SQLChangeForm)
        return;
    TvqSyntaxEdit *editor = SQLChangeForm->SyntaxMemo;
    if (!editor->Modified) {
        SQLChangeForm->close();
    } else if (Ask(QStringLiteral("SQL Statements in the window have been changed, save changes?"))) {
        // On "yes" the form is handed to the save instead of being closed here; the two other
        // branches close it directly.
        editor->SaveSQLFromEdit(SQLChangeForm);
    } else {
        SQLChangeForm->close();
    }
    // On "no" the connection, the table list and the tree stay as they were.
    if (!Ask(QStringLiteral("Load Treeview with database contents now?")))
        return;
    TvqDBObject *db = DBObject();
    try {
        if (db && db->DB) {
            // The connection is closed and opened again before the table list is read. The tree is
            // filled only when all three steps succeed; after an error it keeps its old contents.
            db->DB->Close();
            db->DB->SetConnected(true);
            db->RefreshTablesList();
        }
    } catch (const std::exception &e) {
        Report(this, e);
        return;
    }
    FillTree();
}

// Replaces the current database with a stored backup in two passes. The first loads the backup
// into a scratch database, which shows that the file can be read; only then is the real database
// dropped and loaded from the same file. The scratch copy is removed last, so it is still there if
// the second load fails.
void TfrmDBManagementUtility::RestoreClick()
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Connected() ||
        !Ask(QStringLiteral("Restore database from a file on-disk?\rCAUTION: Changes made will be lost.")))
        return;
    const QString database = db->DatabaseName();
    QStringList names;
    try {
        TvqFileStores stores(*db->Connection(), SystemDBName);
        // Only what can replace this database: the system tables' half of a backup is not its.
        if (stores.StoreExists(BackupStore))
            for (const TvqStoreFile &f : stores.Files(BackupStore))
                if (const QString name = QString(f.Name).replace(BackupExtension, QString());
                    !name.endsWith(QLatin1String("-SysDB")))
                    names << name;
    } catch (const std::exception &e) {
        Report(this, e);
        return;
    }
    const std::optional<QString> answer =
        GlobalDialogs()->GetStringInputOrCancel(QString(), QStringLiteral("Enter Name for Backup file"));
    if (!answer)
        return;
    // The typed name must match a stored one exactly, including upper and lower case, and without
    // the extension.
    if (!names.contains(*answer)) {
        Tell(Format(QStringLiteral("Unable to find backup file: \"%s\", cannot restore database \"%s\"."),
                    {*answer, database}));
        return;
    }
    // Nobody else may work in the database while it is replaced.
    QString whyNot;
    // The sessions are counted after the questions, close to the replacement itself, because
    // somebody may connect while the dialogs are open.
    const std::optional<QStringList> sessions = OtherSessions(whyNot);
    if (!sessions || sessions->size() > 1) {
        Tell((sessions
                  ? Format(QStringLiteral("There are currently: %d sessions connected to the database:\r%s"),
                           {int(sessions->size()), sessions->join(u'\r')})
                  : whyNot) +
             QStringLiteral("\rThe database can only be restored while this is the only active session."));
        return;
    }
    const TvqClientLogin login = ClientLoginOf(*db);
    const QString file = *answer + BackupExtension;
    // The backup is loaded beside the database first: a broken file leaves the database as it was.
    const QString scratch = database.left(48) + QStringLiteral("_restore");
    TEngineConnection &c = *db->Connection();
    try {
        c.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Name(scratch)));
        // The fourth argument is the only one that differs between the two loads: the scratch name
        // here, the database's own name in the second pass.
        RestoreDatabaseFromStore(login, BackupStore, file, scratch, database);
    } catch (const std::exception &e) {
        // A failure while clearing up is swallowed on purpose, so that the user is told the first
        // error, the one that explains why the backup could not be loaded.
        try {
            c.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Name(scratch)));
        } catch (...) {
        }
        Tell(
            Format(QStringLiteral("The backup \"%s\" could not be loaded, database \"%s\" is unchanged:\r%s"),
                   {*answer, database, ExceptionMessage(e)}));
        return;
    }
    try {
        db->DB->Close();
        // From here on the original contents are gone, and the scratch copy is what a failed load
        // falls back on. Moving its removal ahead of the second load would take that away.
        c.Exec(QStringLiteral("DROP DATABASE %1").arg(Name(database)));
        RestoreDatabaseFromStore(login, BackupStore, file, database, database);
        c.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Name(scratch)));
        db->DB->SetConnected(true);
        db->RefreshTablesList();
    } catch (const std::exception &e) {
        // Tries to give the user a working connection again after a failure. A second error is
        // ignored so that the message below still tells the cause of the first.
        try {
            if (!db->DB->Connected())
                db->DB->SetConnected(true);
        } catch (...) {
        }
        Tell(Format(
            QStringLiteral("Restoring \"%s\" failed:\r%s\rA complete copy of the backup is kept in the "
                           "database \"%s\"."),
            {database, ExceptionMessage(e), scratch}));
        return;
    }
    ShowTimedMessage(QStringLiteral("Complete, database restored ... "));
}

// ---------------------------------------------------------------------------------------------
// The comparison script

void TfrmDBManagementUtility::CompareDatabasesClick()
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Connection())
        return;
    QStringList names;
    try {
        for (const QVariantList &row :
             db->Connection()
                 ->Query(QStringLiteral("SELECT \"Name\" FROM Configuration.Databases ORDER BY \"Name\""))
                 .Rows)
            names << row.value(0).toString();
    } catch (const std::exception &e) {
        Report(this, e);
        return;
    }
    if (!CompareDBForm) {
        CompareDBForm = new TvqCompareDatabasesForm(this, QStringLiteral("CompareDBForm"));
        // The form has this window as its parent and would otherwise be drawn inside it; the flag
        // makes it a window of its own.
        CompareDBForm->setWindowFlag(Qt::Window, true);
        CompareDBForm->OnCreateScript = [this](QObject *) {
            // The form is held by a QPointer, which turns null when the form is destroyed, so it
            // is tested before its names are read.
            if (CompareDBForm)
                CreateCompareAlterSQL(CompareDBForm->SourceDBName().trimmed(),
                                      CompareDBForm->TargetDBName().trimmed());
        };
    }
    TStringList list;
    for (const QString &name : names)
        list.Add(name);
    // The names are set on every click, not only when the form is made, so databases created or
    // dropped in the meantime show correctly.
    CompareDBForm->SetDatabaseNamesCommaText(list.CommaText());
    CompareDBForm->show();
    CompareDBForm->raise();
}

// Writes a script to the SQL editor and runs nothing itself. Blank names, an error and an empty
// difference each end with a message and leave the editor unchanged.
void TfrmDBManagementUtility::CreateCompareAlterSQL(const QString &aSourceDBName,
                                                    const QString &aTargetDBName)
{
    if (aSourceDBName.isEmpty() || aTargetDBName.isEmpty()) {
        Tell(QStringLiteral(
            "\"Source\" or \"Target\" database names have not been completed, cannot continue"));
        return;
    }
    DebugLog(Format(QStringLiteral("in \"CreateCompareAlterSQL\" ALTER SQL Creation compar %s DB to %s DB"),
                    {aTargetDBName, aSourceDBName}));
    QStringList statements;
    try {
        statements = SchemaDifference(*DBObject()->Connection(), aSourceDBName, aTargetDBName);
    } catch (const std::exception &e) {
        Report(this, e);
        return;
    }
    if (statements.isEmpty()) {
        Tell(Format(
            QStringLiteral("Compare process between \"%s\" and \"%s\" databases has not generated a change "
                           "script."),
            {aSourceDBName, aTargetDBName}));
        return;
    }
    // The banner is one SQL block comment, opened in its first line and closed in its last. The
    // target is named first: with source "Dev" and target "Live" it reads FROM DATABASE "Live" TO
    // DATABASE "Dev".
    const QString banner = Format(
        QStringList{
            QStringLiteral("/*") + QString(71, u'-'),
            QStringLiteral("    BREVAN AUTOMATED \"ALTER SQL\" FROM DATABASE \"%s\" TO DATABASE \"%s\" "),
            QStringLiteral("    Please Review: "),
            QStringLiteral("        Note that the automated script cannot RENAME schema elements"),
            QStringLiteral("        So if a TABLE or FIELD has been renamed, this script will first DROP "),
            QStringLiteral("        and then CREATE it. "), QString(),
            QStringLiteral("        This would result in loss of data, so review your changes "),
            QStringLiteral("        and carefully check all DROP TABLE and DROP COLUMN statements. "),
            QStringLiteral("        to see whether they should be rewritten as RENAME statements. "),
            QString(73, u'-') + QStringLiteral("*/   ")}
            .join(u'\r'),
        {aTargetDBName, aSourceDBName});
    // Each statement ends with "!". The join puts it between the statements and the added tail
    // puts it after the last one, so A and B become "A!", a blank line, "B!" and another blank
    // line.
    SQLEdit->AddTextToEditor(banner + QStringLiteral("\r\r") + statements.join(QStringLiteral("!\r\r")) +
                             QStringLiteral("!\r\r"));
    PageControl->ShowPage(QStringLiteral("SQL Editor"), true);
}

void TfrmDBManagementUtility::ReverseEngineerDatabaseClick()
{
    if (!Ask(QStringLiteral(
            "Create SQL Generation script for the whole of the existing system?\r\nResulting SQL "
            "will be added to the SQL window.")))
        return;
    if (!ReverseEngineerForm)
        ReverseEngineerForm = new TfrmReverseEngineer(this);
    // The form is kept between clicks, so the mark of an earlier run must be cleared; otherwise
    // closing the form without executing would still count as a run.
    ReverseEngineerForm->ExecuteClicked = false;
    ReverseEngineerForm->ShowModal();
    // The form is tested again because a modal dialog lets other events run, and the form may have
    // been destroyed in the meantime.
    if (!ReverseEngineerForm || !ReverseEngineerForm->ExecuteClicked) {
        ShowTimedMessage(QStringLiteral("Cancelled ..."));
        return;
    }
    const QString script = ReverseEngineerForm->CreationScript();
    if (script.isEmpty()) {
        ShowTimedMessage(QStringLiteral("No items selected from reverse engineer form, no script to add."));
        return;
    }
    AddToSQLEdit(script);
}
