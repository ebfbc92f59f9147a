// What the actions of a business object do when chosen: saved searches and views in the object's
// grid, reports, dashboards and work surfaces for the table or the record, child and link-table
// rows on the edit form, related new records, database procedures with their parameters, the
// forecasts and data-export windows, file notes, and actions run by their caption.
#include "data/uEntities.h"
#include "data/uEntities_p.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Format.h"

#include <QDateTime>

#include <optional>

using namespace EntitiesDetail;

namespace {

// Detail records need a business-object form to hold them; without one the user is told.
bool HasDetailsForm(const IvqBusObjEditForm *aForm, const QString &aTableName)
{
    // ExecuteLinkTableItem and ExecuteCommentsFileNotes pass the result of BusObjEditForm here, so
    // null stands for no form at all as well as for a form of another kind. On false they return
    // before they build a title.
    if (aForm)
        return true;
    Tell(Format(QStringLiteral("Holder form for \"%s\" is not correctly type-cast, cannot show these detail "
                               "records sorry. [Err uEntities 1232]"),
                {aTableName}));
    return false;
}

} // namespace

// ---- grids ---------------------------------------------------------------------------------

bool TvqBusinessObject::LoadGrid(const QString &aTitle, const QString &aWhereSQLStr, const QString &aSettings,
                                 int aSaveID)
{
    // No grid, or a grid of another class, makes the cast null and gives false, the same answer as
    // a search that does not open.
    auto *grid = dynamic_cast<IvqBOViewGrid *>(Grid());
    if (!grid)
        return false;
    // Whether the search worked is not asked of LoadSearch but read afterwards from QueryActive,
    // so the query has to be left open for the callers to see success.
    grid->LoadSearch(aTitle, aWhereSQLStr, aSettings, aSaveID);
    grid->FocusGrid();
    return grid->QueryActive();
}

namespace {

// A menu's caption without its accelerator marks ("&&" is an ampersand of the name).
QString WithoutAccelerators(const QString &aCaption)
{
    QString plain;
    plain.reserve(aCaption.size());
    for (qsizetype i = 0; i < aCaption.size(); ++i) {
        // "&Sales && Stock" becomes "Sales & Stock": the first mark stands before S and is
        // dropped, while the double mark adds one ampersand and moves i past the pair. A single
        // mark at the very end is dropped too; the length test keeps the look-ahead inside the
        // string.
        if (aCaption[i] == u'&') {
            if (i + 1 < aCaption.size() && aCaption[i + 1] == u'&')
                plain += aCaption[++i];
            continue;
        }
        plain += aCaption[i];
    }
    return plain;
}

} // namespace

void TvqBusinessObject::ExecuteSearches(TvqAction *aAction)
{
    if (!aAction)
        return;
    // The search's name, not the menu item's text with the key the menu gave it.
    const QString name = WithoutAccelerators(aAction->Caption());
    // The action carries the whole search: SQLStr, ObjectProperties and ResourceID are the same
    // three values that ShowGrid by name reads from the Searches table, so no query is needed
    // here.
    if (!LoadGrid(name, aAction->SQLStr, aAction->ObjectProperties, aAction->ResourceID))
        ShowTimedMessage(Format(QStringLiteral("SQLStr for View \"%s\" badly formated ERR682"), {name}));
}

// Looks up a saved search of this table by name and hands its columns to LoadGrid. Both sides are
// compared in upper case, so "open orders" finds "Open Orders". The names are bound as parameters,
// so a quote in one needs no escaping.
bool TvqBusinessObject::ShowGrid(const QString &aViewName)
{
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT ID, SQLStr, ObjectProperties FROM Searches  WHERE UPPER(LinkTable) = "
                       "UPPER(:LinkTable)  AND UPPER(Name) = UPPER(:Name) "),
        {{QStringLiteral("LinkTable"), FTableName}, {QStringLiteral("Name"), aViewName}});
    // Active is tested first, so a query that did not open ends the same way as one that found no
    // row.
    if (!rows->Active() || rows->IsEmpty()) {
        ShowTimedMessage(Format(QStringLiteral("No search found for \"%s\" "), {aViewName}));
        return false;
    }
    return LoadGrid(aViewName, rows->FieldByName(QStringLiteral("SQLStr"))->AsString(),
                    rows->FieldByName(QStringLiteral("ObjectProperties"))->AsString(),
                    rows->FieldByName(QStringLiteral("ID"))->AsInteger());
}

// Loads a search whose where text and settings the caller already holds, without reading Searches.
// A failure is shown to the user and also logged, with the row to look at in the last text: a save
// ID of 12 gives "Searches,12".
bool TvqBusinessObject::ShowGrid(const QString &aViewName, const QString &aWhereSQLStr,
                                 const QString &aSettingsString, int aSaveID)
{
    if (LoadGrid(aViewName, aWhereSQLStr, aSettingsString, aSaveID))
        return true;
    ShowTimedMessage(
        Format(QStringLiteral("SQLStr for View \"%s\" badly formated. ERR uEntities 1618"), {aViewName}),
        1000);
    MessageLogEntry(
        QStringLiteral("Error"),
        Format(QStringLiteral("SQLStr for View \"%s\" badly formatted. SaveID: %d"), {aViewName, aSaveID}),
        Format(QStringLiteral("Searches,%d"), {aSaveID}));
    return false;
}

// ---- reports, dashboards, work surfaces ------------------------------------------------------

int TvqBusinessObject::VariableRecordID()
{
    // The framework self-test runs them for the table's newest record.
    TvqDBObject *db = DBObject();
    return db && db->TestingUnderway ? db->MaxID(FTableName) : ID();
}

// Gives the edit form only if it is a layout form, since the page control and the child,
// link-table and file-note views are reached through it. Callers must expect null and either do
// without the form or tell the user.
IvqBusObjEditForm *TvqBusinessObject::BusObjEditForm()
{
    IvqBusObjEditForm *form = EditForm();
    return form && form->IsBusObjDBLayoutForm() ? form : nullptr;
}

void TvqBusinessObject::ExecuteReport(TvqAction *aAction)
{
    TvqResource *res = aAction ? ResourceByID(aAction->ResourceID) : nullptr;
    if (!res)
        return;
    res->LinkTable = FTableName;
    // The target is read from the resource, not from the action. Zero means the report is for the
    // table as a whole; only a record report gets a record ID, and it is set before Execute.
    res->SetVariableID(res->ActionTarget != atRecord ? 0 : VariableRecordID());
    res->Execute(nullptr);
}

// Common path of the record and entity dashboards. A window registered in the data seam takes over
// completely and receives the ID as an argument; otherwise the ID is stored in the resource before
// it executes. The parent may be null.
void TvqBusinessObject::RunDashboard(TvqAction *aAction, QWidget *aParent, int aVariableID)
{
    TvqResource *res = aAction ? ResourceByID(aAction->ResourceID) : nullptr;
    if (!res)
        return;
    res->LinkTable = FTableName;
    if (DataSeam().BusinessObjectWindows.Dashboard) {
        DataSeam().BusinessObjectWindows.Dashboard(*this, *res, aParent, aVariableID);
        return;
    }
    // Without the dashboards of the views layer the resource shows on its own.
    res->SetVariableID(aVariableID);
    res->Execute(aParent);
}

void TvqBusinessObject::ExecuteRecordDashboard(TvqAction *aAction)
{
    IvqBusObjEditForm *form = BusObjEditForm();
    // With a layout form the dashboard gets the form's page control as parent, without one it gets
    // none; the record ID is passed in both cases.
    RunDashboard(aAction, form ? form->PageControl() : nullptr, VariableRecordID());
}

void TvqBusinessObject::ExecuteEntityDashboard(TvqAction *aAction)
{
    // No parent and record ID 0, because this dashboard is about the table and not about the
    // record shown.
    RunDashboard(aAction, nullptr, 0);
}

void TvqBusinessObject::ExecuteRecordWorkSurface(TvqAction *aAction)
{
    TvqResource *res = aAction ? ResourceByID(aAction->ResourceID) : nullptr;
    if (!res)
        return;
    res->LinkTable = FTableName;
    IvqBusObjEditForm *form = BusObjEditForm();
    TvqPageControl *pages = form ? form->PageControl() : nullptr;
    // Three cases: without a page control the surface runs on its own; with one, it gets a new tab
    // that is then made active; if a page of that name exists, nothing is executed again. ResName
    // is the key, so a second choice of the same surface does not open a second tab.
    if (!pages) {
        res->Execute(nullptr);
    } else if (!pages->PageExists(res->ResName)) {
        TvqTabSheet *tab = pages->NewTab(res->ResName, res->ImageIndex(), true);
        res->Execute(tab);
        pages->SetActivePage(tab);
    }
    // Also moves a work surface already open to the record.
    res->SetVariableID(VariableRecordID());
}

// ---- rows beside the record --------------------------------------------------------------

void TvqBusinessObject::ExecuteChildGrid(TvqAction *aAction)
{
    if (!aAction)
        return;
    // The parent table is this object's; the child table and its SQL come from the action, so one
    // handler serves all child grids.
    if (IvqBusObjEditForm *form = BusObjEditForm())
        form->ShowChildGrid(FTableName, aAction->LinkTable, aAction->SQLStr);
    else
        Tell(Format(
            QStringLiteral("Holder form for \"%s\" is not correctly type-cast, cannot show child grid sorry. "
                           "[Err uEntities 2536]"),
            {FTableName}));
}

void TvqBusinessObject::ExecuteLinkTableItem(TvqAction *aAction)
{
    if (!aAction)
        return;
    IvqBusObjEditForm *form = BusObjEditForm();
    if (!HasDetailsForm(form, FTableName))
        return;
    // The title names the link table, or the action's caption when the table name is blank:
    // "Invoices" on a record called "Project 7" gives "Invoices data for Project 7".
    const QString title = (aAction->LinkTable.trimmed().isEmpty() ? aAction->Caption() : aAction->LinkTable) +
                          QStringLiteral(" data for ") + FullName();
    form->ShowLinkTableDetails(aAction->LinkTable, title, aAction->SQLStr);
}

void TvqBusinessObject::ExecuteCommentsFileNotes(TvqAction *)
{
    IvqBusObjEditForm *form = BusObjEditForm();
    if (!HasDetailsForm(form, FTableName))
        return;
    form->ShowCommentsFileNotes(QStringLiteral("Comments and FileNotes for: ") + FullName());
}

// ---- new related records -------------------------------------------------------------------

namespace {

// An extension's records are inserted on its master's form.
TvqBusinessObject *InsertTarget(TvqBusinessObject *aBO)
{
    // The cast of a null object is null, so null goes in and comes out, and callers test the
    // result once. An extension whose master cannot be found is returned itself. Only one step up
    // is taken: the master is not checked for being an extension too.
    if (auto *ext = qobject_cast<TvqExtensionBO *>(aBO))
        if (TvqBusinessObject *master = BusinessObjectByName(ext->MasterTableName()))
            return master;
    return aBO;
}

} // namespace

// True means that an insert was already under way and has now been shown, so the caller must stop
// instead of starting another. A missing or closed dataset counts as no insert.
bool TvqBusinessObject::ShowRecordBeingMade()
{
    if (!FDataset || !FDataset->Active() || FDataset->State() != dsInsert)
        return false;
    Show();
    return true;
}

void TvqBusinessObject::ExecuteNewItem(TvqAction *aAction)
{
    if (!aAction)
        return;
    // Before this record's post, which would post its children's records too.
    TvqBusinessObject *target = InsertTarget(BusinessObjectByName(aAction->LinkTable));
    if (!target || target->ShowRecordBeingMade())
        return;
    // This record is posted before the new one is started. The tests above come first, so a
    // missing target or an unfinished insert leaves this record's edits as they are.
    Post();
    target->InsertUnparent();
    TvqDBLog::LogActivity(aatInsertRecord, aAction->Caption(), FTableName, 0, 1);
}

void TvqBusinessObject::ExecuteNewLinkedItem(TvqAction *aAction)
{
    if (!aAction)
        return;
    TvqBusinessObject *link = BusinessObjectByName(aAction->LinkTable);
    // The check is made on the form that will take the insert, which for an extension is its
    // master's, while the link fields below are set on the extension's own dataset.
    if (!link || InsertTarget(link)->ShowRecordBeingMade())
        return;
    Post();
    // The new row points to this record.
    if (auto *q = qobject_cast<TvqLinkTableQ *>(link->Dataset())) {
        // Both halves of the link are set before the insert, and ID is read after Post. An order
        // the other way round would start the row without knowing its owner. Datasets of another
        // class are left alone and the insert still goes ahead.
        q->SetLinkTable(FTableName);
        q->LinkID = ID();
    }
    InsertTarget(link)->InsertUnparent();
}

// ---- procedures ----------------------------------------------------------------------------

void TvqBusinessObject::ExecuteProcedure(TvqAction *aAction)
{
    if (!aAction)
        return;
    // The object name is the procedure's name in the database; the caption is only what the user
    // reads in the questions and the closing message.
    const QString name = aAction->objectName();
    const QString caption = aAction->Caption();
    Post();
    TvqStoredProc &proc = *DBObject()->StoredProc();
    // The procedure component belongs to the database object and is used again on each call, so
    // the previous statement is closed and its parameters cleared before the new name is prepared.
    // For the same reason each way out below closes it or leaves that to the result window.
    proc.CloseUnprepare();
    proc.StoredProcName = name;
    proc.Params.clear();
    // Held in an optional so that the busy cursor can be taken away before a message box opens.
    // The early returns rely on its destructor instead.
    std::optional<TvqBusyCursor> cursor(std::in_place);
    try {
        ShowTimedMessage(Format(QStringLiteral("Preparing the \"%s\" database-procedure"), {name}));
        // Preparing comes before the question and the parameters: ParamDefs is read only after it,
        // and an exception here reaches the catch before the user has been asked anything.
        proc.Prepare();
        if (aAction->CheckFirst &&
            !GlobalDialogs()->SimpleCheck(caption + u'\r' + QStringLiteral("Are you Sure?"))) {
            ShowTimedMessage(QStringLiteral("cancelled ..."));
            proc.CloseUnprepare();
            return;
        }
        if (!proc.ParamDefs().isEmpty()) {
            // A null value marks a parameter as not yet known. With inputs CurrentUser and Amount
            // and an output Result, the map holds the first two; CurrentUser is filled in, and
            // Amount, if no field has that name, stays null and is not copied to the procedure.
            // The dialog is then given the procedure with what is known so far.
            QVariantMap params;
            for (const TEngineProcParam &p : proc.ParamDefs())
                if (p.Mode != TEngineParamMode::Out)
                    params.insert(p.Name, QVariant());
            FillProcedureParams(params);
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                if (!it.value().isNull())
                    proc.Params.insert(it.key(), it.value());
            if (!AskProcedureParams(proc, caption, aAction->Hint())) {
                ShowTimedMessage(QStringLiteral("Procedure cancelled"));
                proc.CloseUnprepare();
                return;
            }
        }
        // The clock starts after the questions, so the time reported is that of the execution and
        // not of the user's typing.
        const QDateTime started = QDateTime::currentDateTime();
        proc.ExecProc();
        const QDateTime ended = QDateTime::currentDateTime();
        QString report;
        // Outputs are read back by exact name. A Result of 5 and a UserMessage of "Done" give
        // "RESULT", "5", "USERMESSAGE" and "Done", each followed by a carriage return. A NewID
        // that is not null moves this object to that record; a null one leaves it where it is.
        for (const TEngineProcParam &p : proc.ParamDefs()) {
            const QVariant value = proc.Params.value(p.Name);
            if (p.Name == QLatin1String("Result") || p.Name == QLatin1String("UserMessage"))
                report += p.Name.toUpper() + u'\r' + value.toString() + u'\r';
            else if (p.Name == QLatin1String("NewID") && !value.isNull())
                SetID(value.toInt());
        }
        cursor.reset();
        Tell(Format(
            QStringLiteral("Procedure \"%s\" Completed: %s.\r%s"),
            {caption, TvqFrameworkFunctions::SQLDurationIntervalMessage(started, ended, false), report}));
        // Only the first result set decides. If it has rows, the procedure must stay open for the
        // window that shows them; closing it here would take the rows away.
        if (!proc.Results.isEmpty() && !proc.Results.first().Rows.isEmpty())
            DBObject()->ShowProcDataGrid(caption); // closes the procedure when its window closes
        else
            proc.CloseUnprepare();
    } catch (const std::exception &e) {
        cursor.reset();
        Tell(Format(QStringLiteral("Unable to execute procedure \"%s\"\r"), {name}) + ExceptionMessage(e));
        proc.CloseUnprepare();
    }
}

// Fills the values this object can supply and leaves the others null, which ExecuteProcedure takes
// as unknown.
void TvqBusinessObject::FillProcedureParams(QVariantMap &aParams)
{
    for (auto it = aParams.begin(); it != aParams.end(); ++it) {
        if (it.key() == QLatin1String("CurrentUser"))
            it.value() = CurrentAuthorID();
        else if (const TField *f = FindField(it.key()); f && f->FieldName() == it.key() && DataPresent())
            it.value() = f->Value();
    }
}

// ---- forecasts, export, file notes ---------------------------------------------------------

void TvqBusinessObject::RecordForecastsClick(TvqAction *)
{
    if (DataSeam().BusinessObjectWindows.ForecastsEntryGrid)
        DataSeam().BusinessObjectWindows.ForecastsEntryGrid(*this, ID(), true);
    else
        ShowTimedMessage(QStringLiteral("The forecasts entry grid is not available"));
}

void TvqBusinessObject::EntityForecastsClick(TvqAction *)
{
    if (DataSeam().BusinessObjectWindows.ForecastsEntryGrid)
        DataSeam().BusinessObjectWindows.ForecastsEntryGrid(*this, 0, false);
    else
        ShowTimedMessage(QStringLiteral("The forecasts entry grid is not available"));
}

void TvqBusinessObject::ExportDataClick(TvqAction *)
{
    if (DataSeam().BusinessObjectWindows.DataExportView)
        DataSeam().BusinessObjectWindows.DataExportView(FTableName);
    else
        ShowTimedMessage(QStringLiteral("The data-export view is not available"));
}

void TvqBusinessObject::AddMultipleFileNotes(TvqAction *)
{
    const QStringList files = GlobalDialogs()->GetFileNames();
    if (files.isEmpty())
        return;
    TEngineConnection *c = Connection();
    if (!c)
        return;
    int added = 0;
    for (const QString &file : files) {
        // The try is inside the loop, so one file that cannot be inserted is logged and the
        // remaining files are still added. Only the path is stored in the row, not the file's
        // contents.
        try {
            c->Exec(QStringLiteral(
                        " INSERT INTO FileNotes (LinkTable, LinkID, FileName) VALUES (:LinkTable, :LinkID, "
                        ":FileName) "),
                    {{QStringLiteral("LinkTable"), FTableName},
                     {QStringLiteral("LinkID"), ID()},
                     {QStringLiteral("FileName"), file}});
            ++added;
        } catch (const std::exception &e) {
            MessageLogSQLError(QStringLiteral("INSERT INTO FileNotes"), ExceptionMessage(e));
        }
    }
    ShowTimedMessage(Format(QStringLiteral("%d file-note records added \r"), {added}) +
                     files.join(QStringLiteral(", ")));
}

// ---- by caption, and the data viewer ---------------------------------------------------------

bool TvqBusinessObject::RunActionByName(const QString &aCaption)
{
    // The matches are collected before any of them runs, since a handler may change the list. The
    // guarded pointers turn null if an earlier handler frees a later action.
    QList<QPointer<TvqAction>> matching;
    // Exists also finds a caption that is merely part of another, so it serves as a first test and
    // the exact comparison in the loop decides. Several actions may share a caption, and all of
    // them are taken.
    if (ActionsList->Exists(aCaption))
        for (int i = 0; i < ActionsList->Count(); ++i)
            if (TvqAction *a = ActionsList->Actions(i); a && a->Caption() == aCaption)
                matching << a;
    // The object itself may be above the user logged on now, whoever loaded it.
    if (!matching.isEmpty() && CurrentSecurityLevel() < SecurityLevel) {
        TvqDBLog::LogEditHistory(FTableName, QStringLiteral("Action refused: ") + aCaption, 0, ID());
        ShowTimedMessage(
            QStringLiteral("Sorry you do not have adequate security to use this part of the database"));
        // True tells the caller that the caption was known and dealt with, even by a refusal.
        // False is left for captions with no match, or whose matches have no handler.
        return true;
    }
    int ran = 0, refused = 0;
    for (const QPointer<TvqAction> &a : std::as_const(matching)) {
        // A refused action is counted and still sent to Execute, which tells the user the level
        // needed and does not run it. With one refused and one run, ran is 1 and refused is 1, so
        // the history gets "Action triggered".
        if (a && !a->Allowed())
            ++refused;
        if (a && a->Execute())
            ++ran;
    }
    if (ran == 0 && refused > 0) {
        TvqDBLog::LogEditHistory(FTableName, QStringLiteral("Action refused: ") + aCaption, 0, ID());
        return true;
    }
    if (ran > 0) {
        TvqDBLog::LogEditHistory(FTableName, QStringLiteral("Action triggered: ") + aCaption, 0, ID());
        return true;
    }
    TvqDBLog::LogEditHistory(FTableName, QStringLiteral("Action not found: ") + aCaption, 0, ID());
    ShowTimedMessage(Format(QStringLiteral("Action not found: \"%s\""), {aCaption}));
    return false;
}

void TvqBusinessObject::AddSystemDataViewer()
{
    if (!GlobalDialogs()->SimpleCheck(QStringLiteral(
            "Add a \"Resources\" data record to create a DataViewer linked to this business-object?\rNOTE: "
            "This SQL "
            "will only be a rough outline, you will have to correct it to make it work properly")))
        return;
    TEngineConnection *c = Connection();
    if (!c)
        return;
    // The table name becomes part of the SQL text, where a parameter cannot stand, so it is quoted
    // as an identifier; it goes into both halves of the union.
    const QString table = QuotedTableIdentifier(FTableName);
    // This text is stored, not executed. The angle-bracket parts have to be replaced by hand
    // before it can run, and the "1. " and "2. " prefixes keep the two groups in order when sorted
    // by heading.
    const QString outline =
        QStringLiteral(" SELECT \r  ID, \r '1. ' + <add fields> as Heading, \r  COALESCE(Name, "
                       "'-no title-') as Content \r FROM ") +
        table +
        QStringLiteral(" \r WHERE <add specific where clause here>\r UNION ALL SELECT \r ID, \r '2. ' "
                       "+ <add fields>  as Heading, \r  COALESCE(Name, '-no title-')+ '</a> ' as "
                       "Content \r FROM ") +
        table + QStringLiteral(" \r WHERE <add specific where clause here>\r ORDER BY Heading, Content ");
    int id = 0;
    try {
        const TEngineResult r = c->Query(
            QStringLiteral(
                " INSERT INTO Resources  (LinkTable, SQLStr, LocationID, ComponentID)   VALUES  (:LinkTable, "
                ":SQLStr, TypeID('System'), TypeID('Dataviewer') ) RETURNING ID "),
            {{QStringLiteral("LinkTable"), FTableName}, {QStringLiteral("SQLStr"), outline}});
        // The value lookups return defaults when there is no row, so an empty answer leaves id at
        // 0 and the move to the new record below is skipped.
        id = r.Rows.value(0).value(0).toInt();
    } catch (const std::exception &e) {
        MessageLogSQLError(QStringLiteral("INSERT INTO Resources"), ExceptionMessage(e));
        Tell(ExceptionMessage(e));
        return;
    }
    if (TvqBusinessObject *resources = BusinessObjectByName(QStringLiteral("Resources")); resources && id > 0)
        resources->SetID(id);
}
