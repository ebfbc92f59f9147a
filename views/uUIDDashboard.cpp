/*
 * Builds a dashboard about EditHistory identifiers, and the two windows its toolbar opens for
 * pending updates and server sessions. The constructor first checks that the procedures the build
 * calls exist; if one is missing it reports that and leaves the widget without parts. Otherwise
 * Build() reads the highest ID, calls each procedure ahead of the grid that goes with it, adds the
 * parts and restores the saved settings last. The two windows are made on the first click and kept
 * in QPointers, so one that was destroyed is simply made again.
 */
#include "views/uUIDDashboard.h"

#include "controls/uLayoutControllers.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "forms/uBOGrids.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Format.h"
#include "views/uCharts.h"

#include <QLocale>
#include <QVBoxLayout>

namespace {

// Null while the program is exiting or the database is not connected, so callers must test the
// result. AppExiting is tested first, which keeps DBObject() from being called during shutdown.
TEngineConnection *Connection()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected() ? db->Connection() : nullptr;
}

bool ProcedureExists(const QString &aName)
{
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral(" SELECT Name FROM Information.Procedures WHERE Name = :N "),
                  {{QStringLiteral("N"), aName}});
    // A lookup that gives no dataset or an inactive one counts as "not there", the same as an
    // empty result.
    return rows && rows->Active() && !rows->IsEmpty();
}

// Runs a procedure of the database; its failure is shown and the building goes on.
void CallProcedure(const QString &aName)
{
    TEngineConnection *c = Connection();
    if (!c)
        return;
    try {
        // A procedure's name cannot be bound as a parameter the way a value can, so it goes into
        // the text as a quoted identifier.
        c->Query(QStringLiteral("CALL ") + TEngineConnection::QuoteIdentifier(aName) + QStringLiteral("()"));
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QString::fromUtf8(e.what()));
    }
}

// The window comes back hidden, with its grid already in the layout; the caller sets the SQL and
// shows it. aGrid is written without a test and must not be null.
TvqForm *GridWindow(QWidget *aOwner, const QString &aName, const QString &aCaption, TvqCDSGrid **aGrid)
{
    auto *form = new TvqForm(aOwner, aName);
    // With a parent the form would be drawn inside aOwner; the flag makes it a separate window
    // that is still destroyed with aOwner.
    form->setWindowFlag(Qt::Window);
    form->setWindowTitle(aCaption);
    auto *grid = new TvqCDSGrid(form);
    grid->SetCaption(aCaption);
    form->layout()->addWidget(grid);
    *aGrid = grid;
    return form;
}

} // namespace

TvqUIDDashboard::TvqUIDDashboard(QWidget *aOwner) : TvqBaseDashboard(aOwner)
{
    const QStringList reasons = MissingProcedures();
    if (!reasons.isEmpty()) {
        // The same reasons are joined twice: with \r for the timed message and with <br> for the
        // log entry.
        ShowTimedMessage(QStringLiteral("Unable to show UID Dashboard: \r") + reasons.join(u'\r'), 1000);
        MessageLogEntry(QStringLiteral("Error"), QStringLiteral("Unable to show UID Dashboard: <br>") +
                                                     reasons.join(QStringLiteral("<br>")));
        // The part pointers stay null and Built() stays false on this path.
        return;
    }
    Build();
}

TvqUIDDashboard::~TvqUIDDashboard() = default;

QStringList TvqUIDDashboard::MissingProcedures()
{
    // Both names are checked before returning, so one message can list two missing procedures.
    QStringList reasons;
    for (const char *name : {"Updates_LogUpdatesWaiting", "Updates_LatestTiming"})
        if (!ProcedureExists(QString::fromLatin1(name)))
            reasons << Format(QStringLiteral("Procedure \"%s\" does not exist ... exiting"),
                              {QString::fromLatin1(name)});
    return reasons;
}

// One row per author with the lowest and highest ID of the year. An author with edits 1200, 1350
// and 1900 gets 1200 to 1900, even if others made IDs in between. The LEFT JOIN keeps authors who
// have no People row; their FullName is null.
QString TvqUIDDashboard::UserRangesSQL()
{
    return QStringLiteral(
        " SELECT \r   AuthorID as ID, \r   P.FullName, \r   MIN(EH.ID) as MinID, \r   MAX(EH.ID) as "
        "MaxUID \r FROM EditHistory EH \r LEFT JOIN People P ON P.ID = EH.AuthorID \r WHERE "
        "EH.DateCreated > CURRENT_DATE - INTERVAL 1 YEAR \r AND AuthorID > 0 \r GROUP BY AuthorID, "
        "P.FullName \r ORDER BY MinID, MaxUID \r");
}

// IDs 5000 to 5999 fall into Range 5. Value is 1 only above 100 rows, so a block with exactly 100
// gives 0, and a block without rows gives no row at all.
QString TvqUIDDashboard::IDBlocksSQL()
{
    return QStringLiteral(
        " SELECT \r   ID DIV 1000 as \"Range\",  \r   IF(COUNT(*) > 100, 1, 0) as \"Value\"  \r FROM "
        "EditHistory  \r GROUP BY \"Range\"  \r ORDER BY \"Range\"  ");
}

// Year and week are grouped together because two years are covered: the same week of both years
// would otherwise be counted as one. Weeks without edits give no row.
QString TvqUIDDashboard::WeeklyEditsSQL()
{
    return QStringLiteral(
        " SELECT \r   YEARWEEK(CAST(DateCreated as DATE)) as YYWW, \r   COUNT(*) as \"Count\" \r FROM "
        "EditHistory \r WHERE DateCreated > CURRENT_TIMESTAMP - INTERVAL 2 YEAR \r GROUP BY YYWW \r "
        "ORDER BY YYWW ");
}

// The row whose ID equals CONNECTION_ID() gets " CURRENT SESSION" after its name;
// RemoveServerSession() refuses that same ID.
QString TvqUIDDashboard::ServerSessionsSQL()
{
    return QStringLiteral(
        " SELECT ID, Name || IF(ID = CONNECTION_ID(), ' CURRENT SESSION', '') as Name,  Process, "
        "CAST(Created as DATE) as DateCreated, CAST(Created as Time) as TimeCreated, IPAddress, "
        "\"User\", Connected  FROM Configuration.ServerSessions ");
}

void TvqUIDDashboard::Build()
{
    // Set before the work starts, so Built() means the procedures were found, not that each query
    // succeeded.
    FBuilt = true;
    setObjectName(QStringLiteral("UIDManagementDashboard"));
    {
        // Read first because the toolbar title and the usage chart below both need MaxUID. Without
        // a result it keeps its initial 0.
        const std::unique_ptr<TMemDataSet> max =
            ExecQRows(QStringLiteral(" SELECT MAX(ID) FROM EditHistory "));
        if (max && max->Active() && !max->IsEmpty()) {
            max->First();
            MaxUID = max->Fields().Fields(0)->AsInteger();
        }
    }
    // User ranges: the timings first, then the ranges of the last year.
    CallProcedure(QStringLiteral("Updates_LatestTiming"));
    UserRangesGrid = new TvqCDSGrid(this);
    UserRangesGrid->setObjectName(QStringLiteral("UserRangesGrid"));
    UserRangesGrid->SetCaption(QStringLiteral("ID ranges used by each user in the last year"));
    UserRangesGrid->SetSQLStr(UserRangesSQL());
    // The query returns AuthorID as ID and joins it to People.ID, so the rows' IDs are those of
    // People.
    UserRangesGrid->SetTableName(QStringLiteral("People"));

    // The next call returns only when the procedure is done, so the message has to go up before
    // it.
    ShowTimedMessage(QStringLiteral("Compiling list of updated records on this machine ..."));
    CallProcedure(QStringLiteral("Updates_LogUpdatesWaiting"));
    PublishedUpdatesGrid = new TvqCDSGrid(this);
    PublishedUpdatesGrid->setObjectName(QStringLiteral("PublishedUpdatesGrid"));
    PublishedUpdatesGrid->SetCaption(QStringLiteral("Published updates waiting to be processed ..."));
    PublishedUpdatesGrid->SetSQLStr(QStringLiteral(" SELECT * \r FROM UpdatesWaitingSummary \r"));

    // The generator's row, editable.
    auto *generator = new QWidget(this);
    generator->setObjectName(QStringLiteral("UIDGeneratorPanel"));
    auto *gl = new QVBoxLayout(generator);
    gl->setContentsMargins(0, 0, 0, 0);
    Toolbar = new TvqToolbar(generator);
    Q = new TvqSensitiveQuery(this);
    Toolbar->AddButton(QStringLiteral("Back"), 117, [this](QObject *) { Q->Prior(); });
    Toolbar->AddButton(QStringLiteral("Forward"), 119, [this](QObject *) { Q->Next(); });
    Toolbar->AddButton(QStringLiteral("Insert"), 4, [this](QObject *) {
        Q->Edit();
        Q->Insert();
    });
    // The message is reached only if Post() returns without throwing.
    Toolbar->AddButton(QStringLiteral("Post"), 6, [this](QObject *) {
        Q->Post();
        ShowTimedMessage(QStringLiteral("Done, record posted"));
    });
    Toolbar->AddButton(
        QStringLiteral("Show Pending Updates"), 265, [this](QObject *) { ShowPendingUpdatesClick(); },
        QStringLiteral("Show Pending Updates"));
    Toolbar->AddButton(
        QStringLiteral("Show Server Sessions Grid"), 204, [this](QObject *) { ShowServerSessionsClick(); },
        QStringLiteral("Show Server Sessions Grid"));
    // The English locale groups the digits the same way on each machine: 1234567 is shown as
    // 1,234,567.
    Toolbar->SetTitle(QStringLiteral("UID Generator Data, MaxUID: ") +
                      QLocale(QLocale::English).toString(MaxUID));
    gl->addWidget(Toolbar);
    Q->RefreshData(QStringLiteral(" SELECT \r   ID, UID, NextMaxUID, \r   FewRecordsRemain, DateCreated \r "
                                  "FROM SystemDB.UIDGenerator"));
    UIDGeneratorDataLayout = new TvqDBLayout(generator, Q, QStringLiteral("UIDGeneratorLayout"));
    gl->addWidget(UIDGeneratorDataLayout, 1);

    // The thousand-blocks of identifiers in use.
    IDUsageChart = new TvqIDUsageChart(this);
    IDUsageChart->setObjectName(QStringLiteral("IDUsageChart"));
    // The integer division matches the query's DIV 1000: a MaxUID of 123456 lies in block 123.
    // Without a result the chart is still added, but gets no blocks.
    if (const std::unique_ptr<TMemDataSet> blocks = ExecQRows(IDBlocksSQL()))
        IDUsageChart->Execute(*blocks, MaxUID / 1000);

    EHUsageChart = new TvqChartPanel(this, QStringLiteral("EHUsageChart"));
    EHUsageChart->setObjectName(QStringLiteral("EHUsageChart"));
    EHUsageChart->Chart->setObjectName(QStringLiteral("EHUsageChart"));
    EHUsageChart->SetTitle(QStringLiteral("Edits per week"));
    EHUsageChart->Chart->SetSQLStr(WeeklyEditsSQL());
    for (QWidget *part : std::initializer_list<QWidget *>{UserRangesGrid, PublishedUpdatesGrid, generator,
                                                          IDUsageChart, EHUsageChart}) {
        part->setMinimumHeight(120);
        AddControl(part);
    }
    // The generator's editors as its layout keeps them, then the dashboard's own arrangement.
    UIDGeneratorDataLayout->LoadSettings();
    LoadSettings();
}

// Procedure and query run again on each confirmed click, while the window itself is reused.
void TvqUIDDashboard::ShowPendingUpdatesClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    // Asked before anything is made or called, so "no" leaves neither a window nor a database
    // change.
    if (!d->SimpleCheck(
            QStringLiteral("Open grid showing \"Pending updates\" in the Uploads and Downloads folders?"))) {
        ShowTimedMessage(QStringLiteral("Cancelled"));
        return;
    }
    TvqCDSGrid *grid = nullptr;
    // No member holds this grid, so for an existing window it is looked up among the form's
    // children.
    if (!SavedUpdatesGridForm)
        SavedUpdatesGridForm = GridWindow(this, QStringLiteral("SavedUpdatesGridForm"),
                                          QStringLiteral("Pending updates"), &grid);
    else
        grid = SavedUpdatesGridForm->findChild<TvqCDSGrid *>();
    CallProcedure(QStringLiteral("Updates_LogUpdatesSaved"));
    grid->SetSQLStr(QStringLiteral(" SELECT * FROM UpdatesSavedSummary "));
    // With no rows a new window stays hidden and only the message appears; the window is kept for
    // the next click.
    if (grid->Q() && grid->Q()->Active() && !grid->Q()->IsEmpty())
        SavedUpdatesGridForm->show();
    else
        d->ShowMessage(QStringLiteral("No Records to display ... all files are up to date!"));
}

// The query is set only when the window is made. Later clicks bring the same window forward
// without setting it again.
void TvqUIDDashboard::ShowServerSessionsClick()
{
    if (!ServerSessionGrid) {
        ServerSessionGrid = GridWindow(this, QStringLiteral("ServerSessionsGrid"),
                                       QStringLiteral("View and manage Server Sessions"), &ServerSessions);
        ServerSessionGrid->resize(800, 400);
        auto *bar = new TvqToolbar(ServerSessionGrid);
        bar->AddButton(QStringLiteral("Stop/Remove Selected Server-Session"), 220,
                       [this](QObject *) { RemoveSelectedSessionClick(); });
        // Index 0 puts the toolbar above the grid that GridWindow() has already added. The cast
        // relies on the form's layout being a QVBoxLayout.
        static_cast<QVBoxLayout *>(ServerSessionGrid->layout())->insertWidget(0, bar);
        ServerSessions->SetSQLStr(ServerSessionsSQL());
    }
    ServerSessionGrid->show();
    ServerSessionGrid->raise();
}

void TvqUIDDashboard::RemoveSelectedSessionClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d || !ServerSessions)
        return;
    // Read once, before the question, so the session removed is the one named in it even if the
    // selection changes meanwhile.
    const int id = ServerSessions->ID();
    if (id <= 0) {
        d->ShowMessage(QStringLiteral(
            "No Session seems to be selected, please click on a row in the grid to select one to remove"));
        return;
    }
    if (!d->SimpleCheck(Format(
            QStringLiteral(
                "REMOVE SERVER SESSION %d. Are you sure? \rRemoving sessions can result in serious data "
                "issues! \rOnly remove if you are sure the session is \"dead\"."),
            {id})))
        return;
    // The refusal of the own session and database errors are told inside RemoveServerSession(), so
    // nothing is added here for false.
    if (RemoveServerSession(id)) {
        d->ShowMessage(Format(QStringLiteral("Done. Serever Session %d removed."), {id}));
        ServerSessions->RefreshData();
    }
}

bool TvqUIDDashboard::RemoveServerSession(int aID)
{
    TEngineConnection *c = Connection();
    if (!c || aID <= 0)
        return false;
    try {
        // Asked on the connection the program itself uses, so the answer is the ID that must not
        // be killed.
        const TEngineResult own = c->Query(QStringLiteral("SELECT CONNECTION_ID()"));
        if (own.Rows.value(0).value(0).toLongLong() == aID) {
            ShowMessageOrTrace(Format(
                QStringLiteral("Session %d is this program's own session, it cannot be removed"), {aID}));
            return false;
        }
        // The ID is an int above 0, so only digits are appended to the statement.
        c->Exec(QStringLiteral("KILL CONNECTION ") + QString::number(aID));
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
