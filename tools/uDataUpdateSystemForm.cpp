/*
 * Builds and fills a window that reports the connection, the state of the update stores and the
 * UID counters of the current database, and starts the update run from it. The constructor builds
 * the controls through FormCreate; showing the window calls FormShow, which has RefreshPage read
 * the figures anew. LocalServer decides whether the lower grid of waiting updates exists, so code
 * that touches this grid tests its pointer first. Queries on the Configuration tables depend on
 * the store last chosen with UseStore, which is therefore called before them. A store that cannot
 * be opened costs only its own part of the page.
 */
#include "tools/uDataUpdateSystemForm.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uFileStores.h"
#include "data/uQuery.h"
#include "data/uSystemSettings.h"
#include "forms/uBOGrids.h"
#include "forms/uGridForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "views/uDataviewers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Gives null both when there is no database object and when it is not connected, so callers have
// one case to test.
TEngineConnection *Connection()
{
    TvqDBObject *db = DBObject();
    return db && db->Connected() ? db->Connection() : nullptr;
}

// Raises when the store does not exist.
void UseStore(const QString &aStore, bool aUpdates)
{
    // The check comes first because the store object below takes the connection by reference.
    // Callers can rely on it: once UseStore has returned, a connection was there. In this unit the
    // flag is true before Configuration.Updates is read and false before Configuration.Files is
    // read.
    TEngineConnection *c = Connection();
    if (!c)
        throw Exception(QStringLiteral("Database is not connected"));
    TvqFileStores(*c, SystemDBName).RunStoreStatement({aStore, aUpdates});
}

QString Kilobytes(double aBytes)
{
    // Divides by 1000, not 1024, and keeps two decimals: 1536 bytes are shown as 1.54kb.
    return QString::number(aBytes / 1000.0, 'f', 2) + QStringLiteral("kb");
}

int RowCount(const QString &aSQL)
{
    // A query that yields no open dataset counts as 0 rows, so a caller cannot tell it from an
    // empty table.
    std::unique_ptr<TMemDataSet> rows = ExecQRows(aSQL);
    return rows->Active() ? rows->RecordCount() : 0;
}

} // namespace

TDataUpdateSystemForm::TDataUpdateSystemForm(QWidget *aOwner)
    : TvqForm(aOwner, QStringLiteral("TDataUpdateSystemForm"))
{
    setObjectName(QStringLiteral("DataUpdateSystemForm"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::Window);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    resize(587, 761);
    FormCreate();
}

// Tells whether the session works on this machine: either the engine runs in local mode or the
// remote address is the loopback one. The comparison is textual, so a server reached by its own
// LAN address or machine name counts as remote. Without a session the answer is false.
bool TDataUpdateSystemForm::LocalServer()
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Sess)
        return false;
    if (db->Sess->SessionType == stLocal)
        return true;
    const QString address = db->Sess->RemoteAddress.trimmed();
    return address == QLatin1String("127.0.0.1") ||
           address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// Runs once, from the constructor. The upper pane with the page and the buttons is made in any
// case, the grid below only for a local server; the choice is made here and not repeated when the
// window is shown again.
void TDataUpdateSystemForm::FormCreate()
{
    Splitter1 = new QSplitter(Qt::Vertical, this);
    layout()->addWidget(Splitter1);
    auto *top = new QWidget(Splitter1);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(4, 4, 4, 4);
    AboutViewer = new TvqBaseHtPanel(top, QStringLiteral("AboutViewer"), Qt::Alignment(), ditIcon);
    AboutViewer->setObjectName(QStringLiteral("AboutViewer"));
    AboutViewer->setMinimumWidth(450);
    AboutViewer->LoadSettings();
    AboutViewer->SetStyleSheet(SystemSettings()->HTMLStyleSheet());
    row->addWidget(AboutViewer, 1);
    auto *buttons = new QVBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Close"), top);
    btnUpdateNow = new QPushButton(QStringLiteral("Update Now"), top);
    btnViewPending = new QPushButton(QStringLiteral("View Pending Updates"), top);
    for (QPushButton *b : {btnClose, btnUpdateNow, btnViewPending}) {
        b->setFixedSize(126, 33);
        buttons->addWidget(b);
    }
    // Both buttons start disabled: FormShow enables the update and RefreshPage the pending list,
    // once the facts they depend on have been read.
    btnUpdateNow->setEnabled(false);
    btnViewPending->setEnabled(false);
    setTabOrder(btnUpdateNow, btnClose);
    setTabOrder(btnClose, btnViewPending);
    BrevanLogo = new QLabel(top);
    BrevanLogo->setFixedSize(64, 64);
    BrevanLogo->setAlignment(Qt::AlignCenter);
    if (TImageResourcesForm *images = ImageResources())
        if (images->ImageCollection)
            BrevanLogo->setPixmap(images->ImageCollection->Icon(0).pixmap(64, 64));
    buttons->addWidget(BrevanLogo, 0, Qt::AlignRight);
    buttons->addStretch();
    row->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &TDataUpdateSystemForm::btnCloseClick);
    connect(btnUpdateNow, &QPushButton::clicked, this, &TDataUpdateSystemForm::btnUpdateNowClick);
    connect(btnViewPending, &QPushButton::clicked, this, &TDataUpdateSystemForm::btnViewPendingClick);

    // Returning here leaves PublishedUpdatesGrid unset, which is how RefreshPage and btnCloseClick
    // know that there is no list to load or close.
    if (!LocalServer())
        return;
    PublishedUpdatesGrid = new TvqCDSGrid(Splitter1);
    PublishedUpdatesGrid->setObjectName(QStringLiteral("PublishedUpdatesGrid"));
    PublishedUpdatesGrid->setMinimumHeight(300);
    PublishedUpdatesGrid->AutoWidthClick();
    if (PublishedUpdatesGrid->Toolbar())
        PublishedUpdatesGrid->Toolbar()->SetTitle(
            QStringLiteral("Published updates waiting to be processed ..."));
    PublishedUpdatesGrid->OnDblClick = [this](TvqDataGrid &aGrid) { PublishedUpdatesGridDblClick(aGrid); };
    // The two panes share the height given to the window in the constructor: 451 for the page and
    // 310 for the grid make 761.
    Splitter1->setSizes({761 - 310, 310});
}

void TDataUpdateSystemForm::showEvent(QShowEvent *aEvent)
{
    // The base class handles the event first. Qt also sends show events when a minimised window is
    // restored, so the page can be refreshed more than once in the life of the window.
    TvqForm::showEvent(aEvent);
    FormShow();
}

void TDataUpdateSystemForm::FormShow()
{
    RefreshPage();
    btnUpdateNow->setEnabled(LocalServer());
}

QString TDataUpdateSystemForm::RemoteIP()
{
    // The result is kept in FRemoteIP, and later calls skip the query. An empty address is not
    // remembered in effect: the next call asks the database again.
    if (!FRemoteIP.isEmpty())
        return FRemoteIP;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT DISTINCT Address FROM Configuration.Stores  WHERE Name IN "
                       "('ServerDownloads', 'CloudDownloads',  'ServerUploads', 'ServerExeFiles') "));
    if (!rows->Active())
        FRemoteIP = QStringLiteral("Cloud/Server Downloads Stores not found, cannot find IP Address");
    else if (!rows->IsEmpty()) {
        // The stores may have different addresses, giving several rows; the first one is shown,
        // and without an ORDER BY which one that is depends on the engine.
        rows->First();
        FRemoteIP = rows->Fields()[0]->AsString();
    }
    return FRemoteIP;
}

// Builds the HTML about update files and UID counters. It selects the Uploads store itself, so it
// does not depend on what the caller chose before, but it leaves that store selected for later
// queries.
QString TDataUpdateSystemForm::ReplicationDetails()
{
    QString html = QStringLiteral(" - local / LAN database found - <br>");
    try {
        UseStore(QStringLiteral("Uploads"), false);
        // Not null here, because UseStore has already thrown if there was no connection.
        TEngineConnection *c = Connection();
        // Both sizes in bytes; the page shows them in kilobytes.
        const TEngineResult r = c->Query(QStringLiteral(
            " SELECT 'Old' AS Type, COALESCE(MAX(CreatedOn), CURRENT_DATE) AS CreatedOn, COALESCE(SUM(Size), "
            "0) AS "
            "Size, COUNT(*) AS Count FROM Configuration.Files WHERE UPPER(Name) LIKE UPPER('%.OLD%') "
            " UNION ALL SELECT 'New', MAX(CreatedOn), COALESCE(SUM(Size), 0), COUNT(*) FROM "
            "Configuration.Files "
            " WHERE UPPER(Name) LIKE UPPER('%.EDBUpd') "));
        // Aggregates without GROUP BY give one row even when no file matches, so normally there
        // are two rows, Old and New. A file called a.EDBUpd.old counts as Old only, since the New
        // pattern must match at the end of the name.
        if (!r.Rows.isEmpty()) {
            html = QStringLiteral("<hr><b>Replication / Update Process</b> <br> ");
            for (const auto &row : r.Rows) {
                // For the New row the date is null when no file matches, and this text is then
                // empty; that does no harm, as the count is 0 and the branch without a date is
                // taken.
                const QString when =
                    row.value(1).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
                const double bytes = row.value(2).toDouble();
                const int count = row.value(3).toInt();
                const bool old = row.value(0).toString() == QLatin1String("Old");
                // Whether there are files is their count: a file of a few bytes is one.
                if (old)
                    html +=
                        count == 0
                            ? QStringLiteral("No Old updates found in store<br>")
                            : Format(QStringLiteral("Last Update completed: <b>%s.</b> <br>Size of completed "
                                                    "updates: <b>%s.</b> <br>Count of completed updates: "
                                                    "<b>%d.</b><br> "),
                                     {when, Kilobytes(bytes), count});
                else
                    html += count == 0
                                ? QStringLiteral("No stalled updates waiting.<hr>")
                                : Format(QStringLiteral(
                                             "Updates waiting from: <b>%s.</b> Size of waiting updates: "
                                             "<b>%s.</b> Count of waiting updates: <b>%d.</b><hr> "),
                                         {when, Kilobytes(bytes), count});
            }
        }
        // Sorted by ID downwards, so the first row is the latest generator entry and the only one
        // used.
        const TEngineResult uid = c->Query(
            QStringLiteral("SELECT UID, NextMaxUID FROM \"SystemDB\".\"UIDGenerator\" ORDER BY ID DESC"));
        if (uid.Rows.isEmpty())
            throw Exception(QStringLiteral("No UID generator"));
        html += Format(QStringLiteral("Current UID: <b>%d.</b> Max UID: <b>%d</b><br>"),
                       {uid.Rows.first().value(0).toInt(), uid.Rows.first().value(1).toInt()});
    } catch (const std::exception &) {
        // Assigns rather than appends: a failure at any step, a missing UID generator included,
        // discards the figures gathered so far and leaves this one line.
        html = QStringLiteral(" ** no update stores created ** <br>");
    }
    return html;
}

// Rebuilds the title, the page, the state of the pending button and the grid, in this order. It is
// called on showing the window and after an update run, and can be repeated at any time.
void TDataUpdateSystemForm::RefreshPage()
{
    TvqDBObject *db = DBObject();
    DBName = db ? db->DatabaseName() : QString();
    const QString title = QCoreApplication::applicationName();
    setWindowTitle(
        Format(QStringLiteral("\"%s\" Cloud Updates, and \"%s\" database status details"), {title, DBName}));
    const QString address = db && db->Sess ? db->Sess->RemoteAddress : QString();
    const int port = db && db->Sess ? db->Sess->RemotePort : 0;
    const QString folder = db && db->Sess ? db->Sess->LocalConfigPath : QString();

    QString files;
    try {
        QStringList parts;
        // Each store has its own try block, so a missing one merely leaves its SELECT out of the
        // union. With neither store there is no query, and the file list stays empty.
        try {
            UseStore(QStringLiteral("Uploads"), false);
            // GROUP_CONCAT over no rows gives null, which COALESCE turns into the notice that
            // nothing is left. So each part supplies one line, whether there are files or not.
            parts << QStringLiteral(
                "SELECT CONCAT('<b>Uploads: </b><br>', COALESCE(GROUP_CONCAT(Name SEPARATOR ', '), "
                "'- all uploads sent on to cloud/server -')) AS FileList FROM Configuration.Files "
                "WHERE UPPER(Name) LIKE UPPER('%.EDBUpd')");
        } catch (const std::exception &) {
        }
        try {
            UseStore(QStringLiteral("Downloads"), true);
            parts << QStringLiteral(
                " SELECT CONCAT('<b>Downloads: </b><br>', COALESCE(GROUP_CONCAT(Name SEPARATOR "
                "', '), '- all downloads loaded to local db -')) AS FileList FROM "
                "Configuration.Updates ");
        } catch (const std::exception &) {
        }
        if (!parts.isEmpty()) {
            std::unique_ptr<TMemDataSet> rows = ExecQRows(parts.join(QStringLiteral(" UNION ALL ")));
            if (rows->Active())
                for (rows->First(); !rows->Eof(); rows->Next())
                    files += HtmlEscape(rows->Fields()[0]->AsString())
                                 .replace(QStringLiteral("&lt;b&gt;"), QStringLiteral("<b>"))
                                 .replace(QStringLiteral("&lt;/b&gt;"), QStringLiteral("</b>"))
                                 .replace(QStringLiteral("&lt;br&gt;"), QStringLiteral("<br>")) +
                             QStringLiteral("<br>");
        }
    } catch (const std::exception &) {
    }
    const QString replication = ReplicationDetails();
    const QString version = GlobalDialogs() ? GlobalDialogs()->ApplicationVersion() : QString();
    AboutViewer->SetContent(
        Format(QStringLiteral("<h1>%s Database System</h1><hr> "), {HtmlEscape(DBName)}) +
        Format(QStringLiteral(
                   "<p>IPAddress: <b>%s</b></p><p>Port: <b>%d</b></p><p>Main Folder: <b>%s</b></p><p>Remote "
                   "Server IP: <b>%s</b></p><p>%s </p><p>%s </p>"),
               {HtmlEscape(address), port, HtmlEscape(folder), HtmlEscape(RemoteIP()), replication, files}) +
        Format(QStringLiteral("<p>%s</p>"), {HtmlEscape(version)}));

    // Adds up both directions: 2 downloads and 3 uploads make 5, and the button is enabled from 1
    // upwards. A store that fails adds 0 and does not stop the other from being counted.
    int pending = 0;
    try {
        UseStore(QStringLiteral("Downloads"), true);
        pending += RowCount(QStringLiteral(" SELECT Name FROM Configuration.Updates "));
    } catch (const std::exception &) {
    }
    try {
        UseStore(QStringLiteral("Uploads"), false);
        pending +=
            RowCount(QStringLiteral(" SELECT Name FROM Configuration.Files WHERE Name LIKE '%.EDBUpd' "));
    } catch (const std::exception &) {
    }
    btnViewPending->setEnabled(pending > 0);

    if (!PublishedUpdatesGrid || !db || !db->Connected())
        return;
    ShowTimedMessage(QStringLiteral("Compiling list of updated records on this machine ..."));
    // The procedure must run before the grid gets its query on UpdatesWaitingSummary. If it fails,
    // the error goes to the message log and the grid is loaded all the same.
    try {
        TvqStoredProc *proc = db->StoredProc();
        // The name is set on a closed and unprepared procedure object, which btnViewPendingClick
        // also obtains from the database object and uses under another procedure name.
        proc->CloseUnprepare();
        proc->StoredProcName = QStringLiteral("Updates_LogUpdatesWaiting");
        proc->ExecProc();
        proc->CloseUnprepare();
    } catch (const std::exception &e) {
        MessageLogSQLError(QStringLiteral("Updates_LogUpdatesWaiting"), ExceptionMessage(e));
    }
    PublishedUpdatesGrid->SetSQLStr(QStringLiteral(" SELECT * FROM UpdatesWaitingSummary "));
}

void TDataUpdateSystemForm::btnCloseClick()
{
    if (PublishedUpdatesGrid && PublishedUpdatesGrid->CDS)
        PublishedUpdatesGrid->CDS->Close();
    close();
}

// Runs the update with both buttons disabled, so that it cannot be started twice or the window
// closed with the Close button meanwhile. Afterwards only Close is enabled here; the update button
// waits for the next FormShow.
void TDataUpdateSystemForm::btnUpdateNowClick()
{
    btnUpdateNow->setEnabled(false);
    btnClose->setEnabled(false);
    // The page is refreshed and the window can close again whatever the update did.
    const auto after = [this] {
        RefreshPage();
        btnClose->setEnabled(true);
    };
    try {
        DBObject()->UpdatesExecute();
    } catch (...) {
        // The clean-up is done before the exception is passed on, so the error still reaches the
        // caller but the window does not stay locked.
        after();
        throw;
    }
    after();
}

void TDataUpdateSystemForm::btnViewPendingClick()
{
    // The list form is made on first use and kept for later clicks, with this window as owner; its
    // query is set anew each time, after the procedure has run.
    if (!SavedUpdatesGridForm)
        SavedUpdatesGridForm = new TvqListGridForm(this, QStringLiteral("SavedUpdatesGridForm"));
    TvqDBObject *db = DBObject();
    try {
        TvqStoredProc *proc = db->StoredProc();
        proc->CloseUnprepare();
        proc->StoredProcName = QStringLiteral("Updates_LogUpdatesSaved");
        proc->ExecProc();
        proc->CloseUnprepare();
    } catch (const std::exception &e) {
        MessageLogSQLError(QStringLiteral("Updates_LogUpdatesSaved"), ExceptionMessage(e));
    }
    SavedUpdatesGridForm->SetSQLStr(QStringLiteral(" SELECT * FROM UpdatesSavedSummary "));
    SavedUpdatesGridForm->ShowModal();
    if (SavedUpdatesGridForm && SavedUpdatesGridForm->Grid && SavedUpdatesGridForm->Grid->Q())
        SavedUpdatesGridForm->Grid->Q()->Close();
}

// Opens the records behind the summary row that was double-clicked. The row supplies a table name
// and a comma-separated ID list; the business object of that table supplies the view script, and
// both are joined into the query of the detail window.
void TDataUpdateSystemForm::PublishedUpdatesGridDblClick(TvqDataGrid &)
{
    if (!PublishedUpdatesGrid || !PublishedUpdatesGrid->CDS || PublishedUpdatesGrid->CDS->IsEmpty())
        return;
    if (!UpdatesDetailGridForm) {
        UpdatesDetailGridForm = new TvqListGridForm(this, QStringLiteral("UpdatesDetailGridForm"));
        UpdatesDetailGridForm->resize(1200, 800);
        UpdatesDetailGridForm->RefreshOnOpen = true;
    }
    const TDataSet &row = *PublishedUpdatesGrid->CDS;
    const TField *tableField = row.FindField(QStringLiteral("TableName"));
    const QString table = tableField ? tableField->AsString() : QString();
    TvqBusinessObject *bo = BusinessObjectByName(table);
    if (!bo) {
        GlobalDialogs()->ShowMessage(Format(QStringLiteral("Unable to find BusinessObject: %s"), {table}));
        return;
    }
    // The IDs come from the view as digits and commas only; anything else is not put into SQL.
    const TField *idsField = row.FindField(QStringLiteral("IDs"));
    QStringList ids;
    // Numbers are parsed and written out again, which also normalises them: "12, 007,x" gives 12
    // and 7, and x is dropped. The clause then reads WHERE ID IN (12, 7).
    for (const QString &id : (idsField ? idsField->AsString() : QString()).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong n = id.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(n);
    }
    // An empty list would give IN (), which is not valid SQL, so the ID 0 stands in.
    if (ids.isEmpty())
        ids << QStringLiteral("0");
    const QString where = Format(QStringLiteral(" WHERE ID IN (%s) "), {ids.join(QStringLiteral(", "))});
    // The view script is a format text; the WHERE clause fills its placeholder.
    UpdatesDetailGridForm->SetSQLStr(FormatSQL(bo->ViewScript(), {where}));
    if (UpdatesDetailGridForm->Grid)
        UpdatesDetailGridForm->Grid->SetTableName(table);
    UpdatesDetailGridForm->show();
    UpdatesDetailGridForm->raise();
}

QWidget *MakeDataUpdateSystemForm(QWidget *aOwner)
{
    return new TDataUpdateSystemForm(aOwner);
}
