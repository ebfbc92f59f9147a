/*
 * Plugs the views into the data, forms, controls and foundation layers, which reach them through
 * function slots and tables keyed by name. StartViews() fills these, so it has to run before
 * another layer uses them. Resource views take a resource and its run and return the widget they
 * made or reused, or null when there is none to embed; dashboard makers return a child together
 * with its query and, for a board, a function that follows the record. Reports come from one
 * shared list, so the code here sets a report's link table and record anew before a run.
 */
#include "views/uViewsHooks.h"

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "forms/uApplicationForm.h"
#include "forms/uForms.h"
#include "forms/uFormsHooks.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Exception.h"
#include "views/uActivityViewer.h"
#include "views/uCharts.h"
#include "views/uCubes.h"
#include "views/uDashboards.h"
#include "views/uDataviewers.h"
#include "views/uImagesViewGrid.h"
#include "views/uKanbanBoards.h"
#include "views/uMessageLog.h"
#include "views/uReports.h"
#include "views/uTileBars.h"
#include "views/uUIDDashboard.h"
#include "views/uWorkSurfaces.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// A data-viewer resource: one viewer per resource, in a window of its own when no parent is given.
QWidget *ShowDataviewerResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    // A viewer from an earlier run is reused while it exists; the cast gives null when there is
    // none, and a new one is made below.
    auto *viewer = qobject_cast<TvqDataviewer *>(aResource.Dataviewer.data());
    TvqForm *window = nullptr;
    if (!viewer) {
        QWidget *parent = aRun.Parent;
        // With a parent given, the viewer is placed there, window stays null and nothing is raised
        // at the end.
        if (!parent) {
            window =
                new TvqForm(nullptr, QStringLiteral("Dataviewer") + TvqFrameworkFunctions::GetUniqueName());
            window->setWindowTitle(aResource.Caption());
            // Two thirds of the available screen area: 1920 by 1080 gives 1280 by 720. Without a
            // primary screen the form keeps its own size.
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                window->resize(screen->availableGeometry().size() * 2 / 3);
            // The window has no parent widget to delete it, so it is handed to the resource.
            aResource.Own(window);
            parent = window;
        }
        viewer = new TvqDataviewer(parent, aResource.ResName, Qt::Alignment(), ditIcon);
        if (window)
            window->layout()->addWidget(viewer);
        viewer->SetTableName(aResource.TargetTable);
        aResource.Dataviewer = viewer;
    } else {
        // For a viewer embedded in something other than a TvqForm the cast gives null, and the
        // viewer is refreshed without raising a window.
        window = qobject_cast<TvqForm *>(viewer->window());
    }
    viewer->SaveID = aResource.ID;
    // Set on each run, for a reused viewer too, which would otherwise still hold the SQL of its
    // previous run. Refresh() has to come after.
    viewer->SQLStr = aRun.SQL.Text();
    // ObjectProperties is used as a style sheet only if it holds both an opening and a closing
    // style tag. The opening is searched without its ">", so a tag with attributes is found as
    // well.
    if (aResource.ObjectProperties.contains(QLatin1String("<style")) &&
        aResource.ObjectProperties.contains(QLatin1String("</style")))
        viewer->SetStyleSheet(aResource.ObjectProperties);
    viewer->Refresh();
    if (window) {
        window->show();
        window->raise();
    }
    return viewer;
}

// The edit form's "Details" page: a data viewer in the standard theme, and what it shows.
QWidget *MakeDetailsViewer(QWidget *aOwner)
{
    auto *viewer = new TvqDataviewer(aOwner, QStringLiteral("Dataviewer"), Qt::Alignment(), ditIcon);
    viewer->SetStyleSheet(TvqSystemSettings::BuiltInHTMLStyleSheet());
    return viewer;
}

// Fills a viewer made by MakeDetailsViewer() for one record; a widget of another class is ignored.
void ShowDetails(QWidget *aViewer, const TvqDetailsContent &aContent)
{
    auto *viewer = qobject_cast<TvqDataviewer *>(aViewer);
    if (!viewer)
        return;
    viewer->Title = aContent.Title;
    // The table is set only when it changes, so moving between records of one table skips this. An
    // empty name leaves the present table in place.
    if (!aContent.TableName.isEmpty() && viewer->TableName() != aContent.TableName)
        viewer->SetTableName(aContent.TableName);
    viewer->LinkTableName = aContent.LinkTableName;
    viewer->LinkID = aContent.LinkID;
    // SQLStr goes before LinksSQL, and LinksSQL before HTML. If LinksSQL is given but no
    // LinksSQLToHTML function is plugged in, the page is emptied instead of still showing the
    // previous record.
    if (!aContent.SQLStr.isEmpty())
        viewer->Execute(aContent.SQLStr);
    else if (!aContent.LinksSQL.isEmpty())
        viewer->SetContent(ViewsSeam().HTMLPages.LinksSQLToHTML
                               ? ViewsSeam().HTMLPages.LinksSQLToHTML(aContent.LinksSQL, aContent.Title)
                               : QString());
    else
        viewer->SetContent(aContent.HTML);
}

// A report run whose failure is told, not thrown into the caller's event.
template <typename F> void Guarded(F aRun)
{
    // aRun is called before this returns, so callers may pass lambdas that capture locals by
    // reference. Only exceptions derived from std::exception are caught.
    try {
        aRun();
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QString::fromUtf8(e.what()));
    }
}

// The resource's report, given aSQL and the resource's table, run by aWork; the report's own SQL
// is put back after.
template <typename F> void RunResourceReport(TvqResource &aResource, const QString &aSQL, F aWork)
{
    Guarded([&] {
        // Looked up inside Guarded(), so a failure to load the report is handled like a failure to
        // run it.
        TvqReport *report = ReportsList()->ReportByID(aResource.ID);
        // The report object is shared through the list; without the copy, a later run for a single
        // record would use this resource's SQL.
        const QString stored = report->SQLStr;
        report->SQLStr = aSQL;
        report->LinkTable = aResource.TargetTable;
        // Replaces the record ID that RunRecordReport() may have left on the shared report.
        report->VariableID = -1;
        // The destructor puts the SQL back on a normal return and on an exception alike, before
        // Guarded() shows the error. LinkTable and VariableID are not put back; the next run sets
        // its own.
        struct TRestore
        {
            TvqReport *Report;
            QString SQL;
            ~TRestore() { Report->SQLStr = SQL; }
        } restore{report, stored};
        aWork(*report);
    });
}

// A "Report" resource: previewed with the resource's SQL as its run filled it.
QWidget *ShowReportResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    // Uses the SQL already filled in for this run, whereas SaveReportResource() asks the resource
    // for it again. The preview is no widget to embed, hence the null result.
    RunResourceReport(aResource, aRun.SQL.Text(), [](TvqReport &aReport) {
        aReport.ReportType = rtReport;
        aReport.Execute(rotPreview);
    });
    return nullptr;
}

// "Save PDF" and "Save Excel": the file the resource asked for; the failure text when none was written.
void SaveReportResource(TvqResource &aResource, TvqResourceRun &aRun, bool aExcel)
{
    // The failure text is set first and replaced only when the export returns. A cancelled prompt
    // or an exception therefore leaves it as the result.
    aRun.Result = aExcel ? QStringLiteral("-some failure in Excel File generation-")
                         : QStringLiteral("-some failure in PDF generation-");
    const TvqResourceSQL sql = aResource.SQLStrWithIDOrDates();
    if (sql.Cancelled)
        return;
    // The lambda refers to aRun, which is fine because the report runs to its end before
    // RunResourceReport() returns.
    RunResourceReport(aResource, sql.Text(), [&aRun, aExcel](TvqReport &aReport) {
        aRun.Result = aExcel ? aReport.ExecuteExcel(aRun.FileName) : aReport.ExecutePDF(aRun.FileName, false);
    });
}

// A report for one record of a table, previewed.
void RunRecordReport(TvqReport *aReport, const QString &aLinkTable, int aID)
{
    // The report keeps its own SQL here; only the table and record change. Exceptions pass
    // through, so callers wrap the call in Guarded().
    aReport->LinkTable = aLinkTable;
    aReport->VariableID = aID;
    aReport->ReportType = rtReport;
    aReport->Execute(rotPreview);
}

IvqHtmlPanel *MakeHtmlPanel(QWidget *aOwner, const QString &aSettingsName,
                            const std::function<void(const QString &aTarget)> &aOnLink)
{
    auto *panel = new TvqBaseHtPanel(aOwner, aSettingsName, Qt::Alignment(), ditIcon);
    // An empty function is not connected, since calling it on a click would throw. The panel is
    // also the connection's context, so the link handler goes away with it.
    if (aOnLink)
        QObject::connect(panel, &TvqBaseHtPanel::LinkClicked, panel, aOnLink);
    return panel;
}

// A dashboard's grid: its query keeps the raw text for refreshes and runs the record's.
TvqDashboardChild MakeDashboardGrid(const TvqDashboardChildRequest &aRequest)
{
    auto *grid = new TvqDataGrid(aRequest.Dashboard);
    grid->setObjectName(QStringLiteral("Grid") + QString::number(aRequest.ID));
    // An ID of 0 or less is not passed on as a save ID.
    if (aRequest.ID > 0)
        grid->SetSaveID(aRequest.ID);
    grid->setToolTip(aRequest.Description);
    // The title takes the first 34 characters of the description; the tooltip above has all of it.
    if (grid->Toolbar())
        grid->Toolbar()->SetTitle(aRequest.Description.left(34));
    if (grid->GroupPanel())
        grid->GroupPanel()->hide();
    // ReplacedSQL is the text for the present record and is what runs now. The raw SQLStr is
    // stored after it, so that it is the text left for later refreshes.
    grid->SetSQLStr(aRequest.ReplacedSQL);
    grid->Q()->StoredSQLStr = aRequest.SQLStr;
    return {grid, grid->Q(), false, {}};
}

TvqDashboardChild MakeDashboardDataviewer(const TvqDashboardChildRequest &aRequest)
{
    // The table comes from the dashboard's link table, not from the resource, and also gives the
    // viewer its name.
    const QString table = aRequest.Dashboard->LinkTable();
    auto *viewer =
        new TvqDataviewer(aRequest.Dashboard, table + QStringLiteral("Dataviewer"), Qt::Alignment(), ditIcon);
    viewer->setObjectName(QStringLiteral("Dataviewer") + QString::number(aRequest.ID));
    viewer->SetTableName(table);
    viewer->SQLStr = aRequest.SQLStr;
    viewer->SaveID = aRequest.ID;
    viewer->Execute(aRequest.ReplacedSQL);
    // The viewer has no query to hand over, so the second member is null.
    return {viewer, nullptr, false, {}};
}

// A dashboard's chart: its saved definition, the raw text kept for refreshes, the record's run.
TvqDashboardChild MakeDashboardChart(const TvqDashboardChildRequest &aRequest)
{
    auto *panel = new TvqChartPanel(aRequest.Dashboard);
    panel->setObjectName(QStringLiteral("Chart") + QString::number(aRequest.ID));
    // The save ID has to be set before LoadSettings(). The SQL is set further down, so the chart
    // ends up with the request's text.
    if (aRequest.UseSaveID) {
        panel->Chart->SetSaveID(aRequest.ID);
        panel->LoadSettings();
    }
    // A request may come without a resource; the chart's target table is then left alone.
    if (aRequest.Resource)
        panel->Chart->TargetTableName = aRequest.Resource->TargetTable;
    // The chart and its query each hold a stored text, so both get the raw one before the record's
    // text is run.
    panel->Chart->StoredSQLStr = aRequest.SQLStr;
    panel->Chart->Q->StoredSQLStr = aRequest.SQLStr;
    panel->Chart->SetSQLStr(aRequest.ReplacedSQL);
    return {panel, panel->Chart->Q, false, {}};
}

TvqDashboardChild MakeDashboardCube(const TvqDashboardChildRequest &aRequest)
{
    auto *panel = new TvqCubePanel(aRequest.Dashboard, QStringLiteral("Cube") + QString::number(aRequest.ID));
    panel->setToolTip(aRequest.Description);
    if (aRequest.ID > 0)
        panel->SetSaveID(aRequest.ID);
    // The raw text is stored first, then the record's text is run, as for the chart.
    panel->Q()->StoredSQLStr = aRequest.SQLStr;
    panel->SetSQLStr(aRequest.ReplacedSQL);
    return {panel, panel->Q(), false, {}};
}

// A dashboard's kanban board fills the dashboard and follows its record; it runs no text of the
// dashboard's own.
TvqDashboardChild MakeDashboardKanbanBoard(const TvqDashboardChildRequest &aRequest)
{
    auto *board = new TvqKanbanPanel(aRequest.Dashboard, aRequest.ID);
    board->setObjectName(QStringLiteral("KanbanLayout") + QString::number(aRequest.ID));
    // The board starts at the dashboard's full size, and the true in the result marks it as
    // filling the dashboard.
    board->setGeometry(aRequest.Dashboard->rect());
    // The function below is handed to the dashboard and may be called after the board is gone; the
    // QPointer is then null and the call does nothing.
    QPointer<TvqKanbanPanel> kept(board);
    const auto take = [kept](int aID) {
        if (!kept)
            return;
        // Caught here because the function is also called later, outside this maker. A record that
        // fails to load is reported and the board stays.
        try {
            kept->SetID(aID);
        } catch (const std::exception &e) {
            ShowMessageOrTrace(QString::fromUtf8(e.what()));
        }
    };
    // The present record is loaded through the same function, so an error at this point does not
    // stop the board from being returned.
    take(aRequest.Dashboard->VariableID);
    return {board, nullptr, true, take};
}

// A read-only page of HTML, modal.
void ShowHtmlViewer(const QString &aCaption, const QString &aHtml)
{
    // The form is a local object, so it is destroyed as soon as Execute() returns.
    TvqDataviewerForm form(ApplicationMainForm());
    form.Execute(aCaption, aHtml);
}

} // namespace

// Built on the first call, so it can be used from start-up code whatever the order in which files
// are initialised.
TvqViewsSeam &ViewsSeam()
{
    static TvqViewsSeam seam;
    return seam;
}

// The lambdas stored in the slots capture nothing. They fetch the main form, the log viewer and
// the reports list at each call, so the slots can be filled before those exist.
void StartViews()
{
    DataSeam().MessageLog.LogMessage = [](const QString &aClass, const QString &aText, const QString &aLink,
                                          const QString &aHidden, bool aAppend, bool aAutoClose) {
        LogMessage(aClass, aText, aLink, aHidden, aAppend, aAutoClose);
    };
    DataSeam().MessageLog.LogSQLError = [](const QString &aSQL, const QString &aError, bool aAppend,
                                           bool aAutoClose) {
        LogSQLError(aSQL, aError, aAppend, aAutoClose);
    };
    // Does nothing without a main form, so the viewer is not created too early from here.
    DataSeam().MessageLogWindow.Show = [] {
        if (!ApplicationMainForm())
            return;
        TvqMessageLogViewer *viewer = MessageLogViewer();
        // The text kept from the last run shows too, before any new message.
        if (!MessageLogText().isEmpty())
            viewer->ShowLogText();
        viewer->Show();
    };
    DataSeam().MessageLogWindow.Save = [](int aMaxLength) {
        // A log never made this run has nothing new: the stored copy stays as it is.
        if (TvqMessageLogViewer *viewer = MessageLogViewerIfCreated())
            viewer->SaveMessageLog(aMaxLength);
    };
    // aRun is copied into the menu item, because the reference ends with this call while the item
    // lives on. Without a main form the item is dropped.
    DataSeam().MessageLogWindow.AddMenuItem = [](const QString &aCaption, int aImageIndex,
                                                 const std::function<void()> &aRun) {
        if (ApplicationMainForm())
            MessageLogViewer()->PopupMenu->AddItem(
                aCaption, [aRun](QObject *) { aRun(); }, QString(), aImageIndex);
    };
    DataSeam().ResourceViews.insert(QStringLiteral("Dataviewer"), ShowDataviewerResource);
    // The grid windows' print menus run reports of the reports list; an ID the list cannot load is
    // unknown, so the grid window refuses it.
    GridFormReports().ReportName = [](int aID) -> std::optional<QString> {
        try {
            return ReportsList()->ReportByID(aID)->ReportName();
        } catch (const Exception &) {
            return std::nullopt;
        }
    };
    // The report runs on the rows the grid window passes in. Exceptions are not caught here and
    // reach the caller.
    GridFormReports().Preview = [](int aID, TDataSet &aRows, int aVariableID) {
        TvqReport *report = ReportsList()->ReportByID(aID);
        report->VariableID = aVariableID;
        report->Execute(&aRows, rotPreview);
    };
    DataSeam().ResourceViews.insert(QStringLiteral("Chart"), ShowChartResource);
    DataSeam().ResourceViews.insert(QStringLiteral("Cube"), ShowCubeResource);
    DataSeam().ResourceViews.insert(QStringLiteral("Kanban Board"), ShowKanbanResource);
    // Both work surface entries share one function; the last argument, false here and true below,
    // selects the calendar form.
    DataSeam().ResourceViews.insert(QStringLiteral("WorkSurface"),
                                    [](TvqResource &aResource, TvqResourceRun &aRun) {
                                        return ShowWorkSurfaceResource(aResource, aRun.Parent, false);
                                    });
    DataSeam().ResourceViews.insert(QStringLiteral("Calendar WorkSurface"),
                                    [](TvqResource &aResource, TvqResourceRun &aRun) {
                                        return ShowWorkSurfaceResource(aResource, aRun.Parent, true);
                                    });
    DataSeam().WorkSurfaceRecord = WorkSurfaceRecord;
    FoundationSeam().ChartDefinitionLookup = ChartDefinitionOf;
    ControlsSeam().MakeHtmlPanel = MakeHtmlPanel;

    DataSeam().ResourceViews.insert(QStringLiteral("Report"), ShowReportResource);
    // Nothing is shown for the two save entries: the outcome is in aRun.Result and the view
    // returned is null.
    DataSeam().ResourceViews.insert(QStringLiteral("Save PDF"),
                                    [](TvqResource &aResource, TvqResourceRun &aRun) {
                                        SaveReportResource(aResource, aRun, false);
                                        return static_cast<QWidget *>(nullptr);
                                    });
    DataSeam().ResourceViews.insert(QStringLiteral("Save Excel"),
                                    [](TvqResource &aResource, TvqResourceRun &aRun) {
                                        SaveReportResource(aResource, aRun, true);
                                        return static_cast<QWidget *>(nullptr);
                                    });
    // The report is looked up inside Guarded(), so an ID that cannot be loaded is reported like a
    // failed run.
    TvqDataGrid::ReportRunner() = [](int aReportID, const QString &aLinkTable, int aVariableID) {
        Guarded([&] { RunRecordReport(ReportsList()->ReportByID(aReportID), aLinkTable, aVariableID); });
    };
    DataSeam().LiveQuery.PrintRecordReport = [](const QString &aReportName, const QString &aLinkTable,
                                                int aID) {
        Guarded([&] { RunRecordReport(ReportsList()->ReportByName(aReportName), aLinkTable, aID); });
    };
    DataSeam().SystemTables.ReportSQLChanged = [](int aID, const QString &aSQLStr) {
        // Only a report already loaded keeps a copy of the text.
        if (TvqReportsList *list = ReportsListIfCreated(); list && list->IsReportPresent(aID))
            list->ReportByID(aID)->SQLStr = aSQLStr;
    };
    ReportsHooks().SelectPrinter = [] {
        if (TvqReportsList *list = ReportsList())
            list->SelectPrinter();
    };
    ReportsHooks().AttachPageControl = [](TvqPageControl *aPageControl) {
        if (TvqReportsList *list = ReportsList())
            Guarded([&] { list->SetPageControl(aPageControl); });
    };
    TvqDashboardChildMakers &children = DashboardChildMakers();
    children.Makers.insert(QStringLiteral("Grid"), MakeDashboardGrid);
    children.Makers.insert(QStringLiteral("Dataviewer"), MakeDashboardDataviewer);
    children.Makers.insert(QStringLiteral("Chart"), MakeDashboardChart);
    children.Makers.insert(QStringLiteral("Cube"), MakeDashboardCube);
    children.Makers.insert(QStringLiteral("Kanban Board"), MakeDashboardKanbanBoard);
    DataSeam().SystemTables.DataViewer = ShowHtmlViewer;
    // Runs a dashboard with no parent widget; the business object slot below passes the parent it
    // was given.
    ViewsSeam().RunDashboard = [](const QString &aName, const QString &aLinkTable, int aVariableID) {
        RunDashboardByName(aName, aLinkTable, aVariableID, nullptr);
    };
    DataSeam().BusinessObjectWindows.Dashboard = [](TvqBusinessObject &aBO, TvqResource &aResource,
                                                    QWidget *aParent, int aVariableID) {
        RunDashboardByName(aResource.ResName, aBO.TableName(), aVariableID, aParent);
    };
    TvqFormsSeam &forms = FormsSeam();
    // The page is returned as a plain QWidget, so the forms layer need not know its class. The
    // slots below cast it back and ignore a widget of another class.
    forms.MakeViewEntitiesPage = [](QWidget *aParent) -> QWidget * {
        auto *page = new TvqViewEntitiesDashboard(aParent, QStringLiteral("ViewEntities"));
        page->AddBOTileBars();
        return page;
    };
    forms.AddToViewEntities = [](QWidget *aPage, QWidget *aControl) {
        if (auto *page = qobject_cast<TvqViewEntitiesDashboard *>(aPage))
            page->Add(aControl);
    };
    forms.AddActivityViewer = [](QWidget *aPage) -> QWidget * {
        auto *page = qobject_cast<TvqViewEntitiesDashboard *>(aPage);
        if (!page)
            return nullptr;
        // The viewer is sized and added to the page before its content is loaded.
        auto *viewer = new TvqAppActivityViewer(page);
        viewer->setObjectName(QStringLiteral("ApplicationActivityViewer"));
        viewer->setFixedWidth(310);
        page->Add(viewer);
        viewer->LoadContent();
        return viewer;
    };
    // MakeViewEntitiesPage does not restore the settings itself; that is left to this separate
    // call.
    forms.LoadViewEntitiesSettings = [](QWidget *aPage) {
        if (auto *page = qobject_cast<TvqViewEntitiesDashboard *>(aPage))
            page->LoadSettings();
    };
    forms.RebuildViewEntities = [](QWidget *aPage) {
        if (auto *page = qobject_cast<TvqViewEntitiesDashboard *>(aPage))
            page->RebuildForUser();
    };
    forms.MakeDetailsViewer = MakeDetailsViewer;
    forms.ShowDetails = ShowDetails;
    // The dashboard is returned even when its procedures are missing, so a non-null result does
    // not mean that it has any parts; Built() tells.
    forms.MakeUIDDashboard = [](QWidget *aParent) -> QWidget * { return new TvqUIDDashboard(aParent); };
    forms.MakeMessagesForm = [](QWidget *aOwner) -> QWidget * { return new TvqDataviewerForm(aOwner); };
    forms.ShowInMessagesForm = [](QWidget *aForm, const QString &aTitle, const QString &aHTML) {
        if (auto *form = qobject_cast<TvqDataviewerForm *>(aForm)) {
            // The log's text holds statements: shown, never run.
            form->SetTitle(aTitle);
            form->Dataviewer->SetContent(aHTML);
            form->show();
            form->raise();
        }
    };
    FillImageSeams();
}
