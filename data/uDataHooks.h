// The data layer's seam: what the data core needs from the layers above it (the controls' dialogs,
// the forms layer's windows, the application window), and the data layer's start-up function.
// See ARCHITECTURE.md for who fills each member and when. Units of this layer call each other
// directly; only calls into higher layers go through here.
#pragma once

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uHelpContext.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSysRegSettings.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "data/uSystemTables.h"

#include <QHash>
#include <functional>

// The message log's window, beside its writers (TvqMessageLogHooks).
struct TvqMessageLogWindow
{
    // Shows the log (the application window's Extras menu). Unset: nothing is shown.
    std::function<void()> Show;
    // Stores the log's newest aMaxLength characters for the next run (the application window's
    // close). Unset: nothing is stored.
    std::function<void(int aMaxLength)> Save;
    // Adds an item to the log's popup menu. Unset: no item.
    std::function<void(const QString &aCaption, int aImageIndex, const std::function<void()> &aRun)>
        AddMenuItem;
};

struct TvqDataSeam
{
    // ---- the controls layer

    // The log-on dialog. Unset: nobody can log on by a window (the dialog service asks nothing).
    TvqLogOnFormHook LogOnForm;
    // The first administrator's window. Unset, or while a responder answers the dialogs: the
    // dialog service's text inputs ask.
    TvqFirstAdministratorFormHook FirstAdministratorForm;
    // The database-settings dialog. Unset: the settings cannot be edited.
    TvqDBSettingsFormHook DBSettingsForm;
    // The registry settings dialog. Unset: nothing is shown and nothing changes.
    TvqSysRegSettingsFormHook SysRegSettingsForm;
    // The window of a procedure's result rows: shown (not modally) with the title; created on the
    // first call (aExisting none) and answered, so the caller owns it; aOnClose runs when the user
    // closes it. Unset: the rows are not shown.
    TvqProcedureResultWindow ProcedureResultWindow;

    // ---- the application window

    // After a log-off: the application window takes the last person's rows off the screen (its
    // grids). Unset: nothing changes on screen.
    std::function<void()> LoggedOff;
    // After a log-on: the application window makes what depends on the user again (menus, tiles,
    // tools). Unset: nothing changes on screen.
    std::function<void()> LoggedOn;
    // After a business object's diary script was posted and changed: the application window's diary
    // takes it at once (made when there was none). Unset: it shows at the next start.
    std::function<void()> DiaryScriptsChanged;
    // The message log of the main window. Unset: the trace.
    TvqMessageLogHooks MessageLog;
    // The message log's window. Filled by StartViews().
    TvqMessageLogWindow MessageLogWindow;

    // ---- the forms and views layers

    // The search form. Unset: texts run with their brackets as written.
    TvqSearchFormHook SearchForm;
    // Services the live query calls (issue records, the Types picker, record reports).
    TvqLiveQueryHooks LiveQuery;
    // The help window, opened at a page (0: none chosen). Unset: the trace.
    TvqHelpWindowHook HelpWindow;
    // The popup menu that takes a form's help item. Unset: no menu.
    TvqHelpMenuOfForm HelpMenuOfForm;
    // Component name -> its view: "Grid", "Cube", "Chart", "Report", "Save PDF", "Save Excel",
    // "Kanban Board", "Dataviewer", "WorkSurface", "Calendar WorkSurface", "Rapid Entry Grid". A
    // kind without a view runs as a resource of unknown kind.
    QHash<QString, TvqResourceView> ResourceViews;
    // What a script action works on: StartData() (the edit form and dataset of the business object
    // of the resource's table). Unset: nothing (the script runs without form and dataset).
    std::function<TvqScriptTarget(TvqResource &aResource)> ScriptTarget;
    // The open work surface of a resource follows the resource's record. Unset: nothing.
    std::function<void(TvqResource &aResource, int aID)> WorkSurfaceRecord;
    // The database object's procedure result window. Unset: the rows are shown as text.
    TvqProcDataGridHook ProcDataGrid;
    // The dialogs and readers of the database object's small services (filter, query builder,
    // pickers, calendar files, test selection).
    TvqDBServiceHooks DBServices;
    // The procedure-parameters window. Unset: each IN value is asked with the dialog service.
    TvqProcedureParamsForm ProcedureParamsForm;
    // The INI editor window. Unset: the dialog service's multi-line text input.
    TvqIniSettingsEditor IniSettingsEditor;
    // The export choice window and the SQL editor of the generated scripts.
    TvqScriptHooks Scripts;
    // The windows business objects create.
    TvqBusinessObjectWindows BusinessObjectWindows;
    // The windows and services the system tables' datasets open (script viewer, Status and Types
    // editors, tester, image processor, ...); each unset member has the stand-in its comment names.
    TvqSystemTablesWindows SystemTables;

    // ---- the application

    // The application's creation files (resources of the creation script), run after the
    // framework's in this order. Unset: a new database gets the framework's objects only.
    QStringList ApplicationCreationFiles;
};
TvqDataSeam &DataSeam();

// Fills the platform's and the foundation's seams with the data layer's services (engine-error
// triage, rows, database facts, resource SQL, interface settings). The program entry calls it
// after StartFoundation().
void StartData();
