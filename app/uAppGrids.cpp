/*
 * Grid windows that let staff tick or fill in rows and then push them to the database, plus a
 * dialog for picking a lot. The typical path is the same: a button handler walks the grid's client
 * dataset, collects IDs and values, and hands them to MarkInOneTransaction, which writes the rows
 * together with their edit history and returns an error text, where an empty text means success.
 * Reports and CSV files are built from the same ID list through PreviewReportForIDs and
 * WriteExportFile. The Sage export marks its invoices before it writes the file, whereas the
 * distributor export writes and queues the file before it changes any status. The connection, the
 * query and the stored procedure come from DBObject and are shared, so handlers close the latter
 * two when they leave.
 */
#include "app/uAppGrids.h"

#include "app/uHDDataFunctions.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uResources.h"
#include "forms/uBOGrids.h"
#include "forms/uGridModel.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Csv.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// stPicking is stored in SalesInvoices.StatusID and in the history row of an exported order, and
// orDistributor goes to the e-mail call as its first argument. Both must agree with the IDs held
// in the database.
enum : int { stPicking = 10780, orDistributor = 13207 };

const QString ExportOnlyTicked = QStringLiteral("Export only occurs if some items have been ticked, none are "
                                                "ticked so the CSV File is not being generated.");

// Without global dialogs the message is dropped silently, so callers must not rely on the user
// having seen it.
void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(aMessage);
}

// Without global dialogs the answer is no, so an action that needs consent is not run. A yes
// therefore also proves that GlobalDialogs() was not null at that moment.
bool Ask(const QString &aQuestion)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d && d->SimpleCheck(aQuestion);
}

// Turns the text made by TickedIDsOf back into numbers: "12, 15" splits into "12" and " 15", and
// trimming gives 12 and 15. An empty text gives an empty list, and a part that is not a number
// would become 0.
QList<int> IDList(const QString &aIDs)
{
    QList<int> ids;
    for (const QString &part : aIDs.split(u',', Qt::SkipEmptyParts))
        ids << part.trimmed().toInt();
    return ids;
}

// The count covers the whole table and change type, not single records, so it is useful only as a
// difference between two moments. A missing result row or cell reads as 0.
int EditHistoryCount(TEngineConnection &aC, const QString &aTable, const QString &aChangeType)
{
    return aC
        .Query(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = :T AND "
                              "\"ChangeType\" = :C"),
               {{QStringLiteral("T"), aTable}, {QStringLiteral("C"), aChangeType}})
        .Rows.value(0)
        .value(0)
        .toInt();
}

// Every open view of the records just written shows them as they now are: the record's window
// (unless the user is editing it) and the table's grid.
void ShowChangedRecords(const QString &aTable, const QList<int> &aIDs)
{
    TvqBusinessObject *bo = BusinessObjectByName(aTable);
    if (!bo)
        return;
    // Setting the ID the dataset already has makes it load the record again. DatasetIfCreated
    // avoids building a dataset just for this, and the browse state is required so that a record
    // being edited is not replaced under the user.
    if (TvqLiveQuery *ds = bo->DatasetIfCreated();
        ds && ds->Active() && ds->State() == dsBrowse && aIDs.contains(ds->ID()))
        ds->SetID(ds->ID());
    // The grid is touched only if it already exists and its query is open; a window that was never
    // shown has nothing to bring up to date.
    if (auto *grid = qobject_cast<TvqBOViewGrid *>(bo->GridIfCreated()); grid && grid->QueryActive())
        grid->FollowRecord(bo->ID());
}

// Runs aWrite for every ID with its EditHistory row, all in one transaction: a failure leaves
// nothing written and answers what failed; '' when all went in. The open views of the records
// follow what was written.
QString MarkInOneTransaction(const QList<int> &aIDs, const QString &aTable, const QString &aChangeType,
                             int aStatusID, const std::function<void(TEngineConnection &, int)> &aWrite)
{
    TEngineConnection *c = DBObject()->Connection();
    if (!c)
        return QStringLiteral("not connected to the database");
    // If the caller already has a transaction open, this call joins it and leaves both commit and
    // rollback to that caller. Otherwise it begins and ends its own.
    const bool own = !c->InTransaction();
    try {
        if (own)
            c->Begin();
        // Taken before the first write so that the rows logged below can be counted afterwards.
        // LogEditHistory's outcome is not looked at in the loop, which makes this comparison the
        // check that the history was stored.
        const int before = EditHistoryCount(*c, aTable, aChangeType);
        for (int id : aIDs) {
            aWrite(*c, id);
            TvqDBLog::LogEditHistory(aTable, aChangeType, aStatusID, id);
        }
        // With 40 rows before and three IDs, at least 43 must be there now; 42 would throw and
        // undo the updates as well. An ID that occurs twice in the list is logged twice and
        // counted twice.
        if (EditHistoryCount(*c, aTable, aChangeType) - before < aIDs.size())
            throw Exception(QStringLiteral("the edit history could not be written"));
        // The commit comes before the views are refreshed, so what they load is the stored state.
        if (own)
            c->Commit();
        ShowChangedRecords(aTable, aIDs);
        return QString();
    } catch (const std::exception &e) {
        // Begin itself may have thrown, in which case there is no transaction to undo. An error
        // during the rollback is swallowed so that the first error, the one that explains the
        // failure, is what the caller gets.
        if (own && c->InTransaction()) {
            try {
                c->Rollback();
            } catch (const std::exception &) {
            }
        }
        return ExceptionMessage(e);
    }
}

// Says where a file went and opens its folder when the user asks.
void OfferFolder(const QString &aWhere, const QString &aPath)
{
    // Only the folder part of the path is opened, made absolute first, so a relative file name
    // works too.
    if (Ask(aWhere + QStringLiteral("\rOpen its folder?")))
        TvqFrameworkFunctions::OpenFolder(QFileInfo(aPath).absolutePath());
}

// A null value becomes an empty cell; other values are written in QVariant's own text form.
QString CellText(const QVariant &aValue)
{
    if (aValue.isNull())
        return QString();
    return aValue.toString();
}

} // namespace

// Returns an empty text on success, otherwise the writer's error, and stops at the first line that
// fails. An empty header means no header line at all, which is how the Sage file is written; the
// distributor file passes its column names.
QString WriteExportFile(const QString &aFileName, const QStringList &aHeader, const QList<QStringList> &aRows)
{
    // Both files are read by other programs (the accounts, the distributor), which store each text
    // as it stands: a spreadsheet's apostrophe would become part of an account code or a street.
    TCsvWriter writer(u',', TCsvFor::Program);
    if (!writer.Open(aFileName))
        return writer.ErrorText();
    if (!aHeader.isEmpty() && !writer.WriteLine(aHeader))
        return writer.ErrorText();
    for (const QStringList &row : aRows)
        if (!writer.WriteLine(row))
            return writer.ErrorText();
    // Closing is checked like a write, because buffered data may reach the disk only now and a
    // full disk would show up here.
    if (!writer.Close())
        return writer.ErrorText();
    return QString();
}

// The test ignores case: "May" becomes "May.csv", "May.CSV" stays as it is, and "May.txt" becomes
// "May.txt.csv" because another extension is not replaced.
QString WithCsvExtension(const QString &aFileName)
{
    return aFileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
               ? aFileName
               : aFileName + QStringLiteral(".csv");
}

// Answers the full path below the configuration folder, or an empty text when the name is refused.
// With the folder "/cfg", the name " orders.csv " gives "/cfg/Stores/Exports/orders.csv". Callers
// must test for the empty result before using the path.
QString DrennickExportPath(const QString &aConfigFolder, const QString &aFileName)
{
    // The name comes from the database: it must stay a plain name inside the exports folder.
    const QString name = aFileName.trimmed();
    // Separators and ".." could lead out of the folder, and a colon could name a drive. The test
    // for ".." is a plain search, so a harmless name such as "a..b.csv" is refused as well.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")) ||
        name.contains(u':') || name.contains(QChar(0)))
        return QString();
    return QDir(aConfigFolder).filePath(QStringLiteral("Stores/Exports/") + name);
}

// Collects the IDs of the rows whose tick field is true, as a text like "12, 15" that fits both
// IDList and the IN list of a report. It returns an empty text when the dataset is closed or
// nothing is ticked. The dataset is left on its first row, not where the user was.
QString TickedIDsOf(TvqCDSGrid &aGrid, const QString &aTickField)
{
    TClientDataSet *cds = aGrid.CDS;
    if (!cds->Active())
        return QString();
    // A tick just clicked may still sit in the edit buffer of the current row. Posting puts it
    // into the dataset before the scan moves on.
    if (cds->State() == dsEdit || cds->State() == dsInsert)
        cds->Post();
    QStringList ids;
    // Keeps the attached controls from following the cursor through each row; the matching
    // EnableControls below must be reached for the grid to come alive again.
    cds->DisableControls();
    for (cds->First(); !cds->Eof(); cds->Next())
        if (cds->FieldByName(aTickField)->AsBoolean())
            ids << QString::number(cds->FieldByName(QStringLiteral("ID"))->AsInteger());
    cds->First();
    cds->EnableControls();
    return ids.join(QStringLiteral(", "));
}

// Runs a report limited to the given IDs by filling them into its SQL text for the length of the
// call. The text must hold a placeholder that Format can replace. An unknown report name does
// nothing and says nothing.
void PreviewReportForIDs(const QString &aReportName, const QString &aIDs)
{
    TvqResource *res = ResourceByName(aReportName);
    if (!res)
        return;
    // The list is made of integers only; the report's own text is put back afterwards.
    const QString sql = res->SQLStr;
    // The guard is set before the text is changed, so the original comes back even if Format or
    // Execute throws. Without it the next run would find the IDs of this one in place of the
    // placeholder.
    const auto restore = qScopeGuard([res, sql] { res->SQLStr = sql; });
    res->SQLStr = Format(sql, {aIDs});
    res->SetVariableID(-1);
    res->Execute();
}

// ---------------------------------------------------------------------------------------------
// TInvoiceNotInSageGrid

TInvoiceNotInSageGrid::TInvoiceNotInSageGrid(QWidget *aOwner)
    : TvqCDSGridForm(aOwner, QStringLiteral("Invoices not yet entered in SAGE"),
                     QStringLiteral("InvoiceNotInSageGrid"))
{
    resize(1200, height());
    Grid->SetResourceName(QStringLiteral("InvoiceNotInSageGrid"));
    Grid->SetTableName(QStringLiteral("SalesInvoices"));
    // The dataset provider gets the table name separately from the grid; both name SalesInvoices,
    // the table that the marking below updates.
    Grid->DSP->TableName = QStringLiteral("SalesInvoices");
    tbRefresh = MainToolbar->AddButton(
        QStringLiteral("&Refresh"), 48, [this](QObject *s) { tbRefreshClick(s); },
        QStringLiteral("Refresh the data from the database ... "));
    tbPrint = MainToolbar->AddButton(
        QStringLiteral("&Print"), 26, [this](QObject *s) { tbPrintClick(s); },
        QStringLiteral("Reprint the report here if needed ... "));
    tbExportCSV = MainToolbar->AddButton(
        QStringLiteral("&Export CSV"), 210, [this](QObject *s) { tbExportCSVClick(s); },
        QStringLiteral("export data to CSV File ... "));
    // The ticks are written by Export CSV in this window, so the Post button inherited from the
    // base form is hidden and also disabled.
    tbPost->setVisible(false);
    tbPost->setEnabled(false);
}

QString TInvoiceNotInSageGrid::TickedIDs()
{
    return TickedIDsOf(*Grid, QStringLiteral("EnteredInSage"));
}

void TInvoiceNotInSageGrid::tbRefreshClick(QObject *)
{
    Grid->Refresh();
    tbPost->setEnabled(false);
}

void TInvoiceNotInSageGrid::tbPrintClick(QObject *)
{
    // Printing only previews the ticked invoices. It neither marks them nor writes history, so it
    // can be repeated before the export.
    const QString ids = TickedIDs();
    if (ids.isEmpty()) {
        Tell(QStringLiteral("No invoices ticked \"Entered In Sage\", nothing to print."));
        return;
    }
    PreviewReportForIDs(QStringLiteral("Entered In Sage"), ids);
}

void TInvoiceNotInSageGrid::tbExportCSVClick(QObject *)
{
    const QString ids = TickedIDs();
    if (ids.isEmpty()) {
        Tell(ExportOnlyTicked);
        return;
    }
    // The IDs "12, 15" lead to two updates and two history rows of type "NIS", all or none of
    // them. The status -1 goes into the history only; this update leaves StatusID alone.
    const QString failed = MarkInOneTransaction(
        IDList(ids), QStringLiteral("SalesInvoices"), QStringLiteral("NIS"), -1,
        [](TEngineConnection &c, int id) {
            c.Exec(
                QStringLiteral("UPDATE \"SalesInvoices\" SET \"EnteredInSage\" = true, \"Complete\" = true "
                               "WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), id}});
        });
    if (!failed.isEmpty()) {
        Tell(QStringLiteral("The invoices were not marked as entered in Sage, nothing was changed: ") +
             failed);
        return;
    }
    // The marked invoices are no longer waiting for the accounts; their ticks were taken.
    Grid->RefreshData();
    tbPost->setEnabled(false);
    // Uses the ID text taken before the refresh. The reloaded grid no longer lists these invoices,
    // so asking TickedIDs again would not find them.
    PreviewReportForIDs(QStringLiteral("Entered In Sage"), ids);
    QString problem;
    // The marking is already committed at this point. Declining, cancelling the file dialog or a
    // failing file changes nothing about the invoices' state.
    if (Ask(QStringLiteral("Export to CSV, please pick a folder and name for the CSV file"))) {
        TvqQuery *q = DBObject()->ExecQ();
        // The query object is shared, so it is released on each way out, including the early
        // return when no file name is chosen.
        const auto release = qScopeGuard([q] { q->CloseUnprepare(); });
        QList<QStringList> rows;
        try {
            q->CloseUnprepare();
            q->RefreshFromResource(QStringLiteral("Sage CSV Export"), {ids});
            for (q->First(); q->Active() && !q->Eof(); q->Next()) {
                QStringList cells;
                // Cells follow the column order of the "Sage CSV Export" resource, so changing the
                // order of columns there changes the file's layout.
                for (int i = 0; i < q->Fields().Count(); ++i)
                    cells << CellText(q->Fields()[i]->Value());
                rows << cells;
            }
        } catch (const std::exception &e) {
            // A read error is kept as text instead of being reported at once; it skips the file
            // dialog, and the message is shown at the end in place of "Action complete".
            problem = QStringLiteral("The rows of the Sage file could not be read: ") + ExceptionMessage(e);
        }
        QString written;
        if (problem.isEmpty()) {
            // A name of its own is offered, never the one the dialog last saved (a report's PDF).
            const QString name = GlobalDialogs()->GetSaveFileName(
                QStringLiteral("csv"),
                QStringLiteral("Sage invoices %1.csv").arg(QDate::currentDate().toString(Qt::ISODate)),
                QStringLiteral("CSV|*.csv"));
            if (name.trimmed().isEmpty()) {
                ShowTimedMessage(QStringLiteral("No File Selected"));
                return;
            }
            written = WithCsvExtension(name);
            // The empty braces stand for no header line: the file starts directly with the first
            // invoice row.
            const QString error = WriteExportFile(written, {}, rows);
            if (!error.isEmpty())
                problem =
                    Format(QStringLiteral("The Sage file \"%s\" was not written: %s"), {written, error});
        }
        if (problem.isEmpty())
            OfferFolder(Format(QStringLiteral("The Sage file was written to \"%s\"."), {written}), written);
    }
    tbPost->setEnabled(false);
    if (!problem.isEmpty()) {
        Tell(problem);
        return;
    }
    ShowTimedMessage(QStringLiteral("Action complete ..."));
}

// ---------------------------------------------------------------------------------------------
// TStockPurchasesNotInSageGrid

TStockPurchasesNotInSageGrid::TStockPurchasesNotInSageGrid(QWidget *aOwner)
    : TvqCDSGridForm(aOwner, QStringLiteral("Purchases not yet entered in SAGE"),
                     QStringLiteral("StockPurchasesNotInSageGrid"))
{
    Grid->SetResourceName(QStringLiteral("StockPurchasesNotInSageGrid"));
}

// Marks the ticked purchases as entered and complete, stores their payment date and previews a
// report of them. The values are first copied out of the grid, then written in one transaction.
// Answering no skips all that but still runs the base form's Post.
void TStockPurchasesNotInSageGrid::tbPostClick(QObject *Sender)
{
    if (Ask(QStringLiteral("Post data to database and print report listing those selected?"))) {
        TClientDataSet *cds = Grid->CDS;
        QList<int> ids;
        // MarkInOneTransaction hands its callback only an ID, so the payment dates wait here under
        // the purchase's ID until their row is written.
        QHash<int, QVariant> paid;
        if (cds->Active()) {
            if (cds->State() == dsEdit || cds->State() == dsInsert)
                cds->Post();
            cds->DisableControls();
            for (cds->First(); !cds->Eof(); cds->Next()) {
                if (!cds->FieldByName(QStringLiteral("EnteredInSage"))->AsBoolean())
                    continue;
                const int id = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
                // The time of day is cut off, since only the date is stored.
                const TField *date = cds->FieldByName(QStringLiteral("DatePaid"));
                // An empty date is stored as no date, not as a text the engine cannot read.
                paid.insert(id, date->IsNull() || date->AsString().trimmed().isEmpty()
                                    ? QVariant()
                                    : QVariant(date->AsDateTime().date()));
                ids << id;
            }
            cds->First();
            cds->EnableControls();
        }
        // An empty list is allowed: nothing is updated, the result is success, and the branch
        // below tells the user there was no data.
        const QString failed = MarkInOneTransaction(
            ids, QStringLiteral("StockPurchases"), QStringLiteral("RAP"), -1,
            [&paid](TEngineConnection &c, int id) {
                c.Exec(
                    QStringLiteral("UPDATE \"StockPurchases\" SET \"EnteredInSage\" = true, \"Complete\" = "
                                   "true, \"DatePaid\" = :DatePaid WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), id}, {QStringLiteral("DatePaid"), paid.value(id)}});
            });
        if (!failed.isEmpty()) {
            Tell(QStringLiteral("The purchases were not marked as entered in Sage, nothing was changed: ") +
                 failed);
            return;
        }
        if (!ids.isEmpty()) {
            QStringList texts;
            for (int id : ids)
                texts << QString::number(id);
            PreviewReportForIDs(QStringLiteral("Purchases Entered In Sage"),
                                texts.join(QStringLiteral(", ")));
        } else {
            ShowTimedMessage(QStringLiteral("Unable to run reporter, no data present"));
        }
    }
    // Reached after a successful marking and after a declined question. A failed write returns
    // earlier, so the base Post does not follow it.
    TvqCDSGridForm::tbPostClick(Sender);
}

// ---------------------------------------------------------------------------------------------
// TOrdersForDrennickGrid

TOrdersForDrennickGrid::TOrdersForDrennickGrid(QWidget *aOwner)
    : TvqCDSGridForm(aOwner, QStringLiteral("Orders For Drennick"), QStringLiteral("OrdersForDrennickGrid"))
{
    // Made with the main window as its parent it starts at a child's height: room for its rows.
    resize(1200, std::max(height(), 480));
    Grid->SetResourceName(QStringLiteral("OrdersForDrennickGrid"));
    Grid->SetTableName(QStringLiteral("SalesInvoices"));
    tbRefresh = MainToolbar->AddButton(
        QStringLiteral("&Refresh"), 48, [this](QObject *s) { tbRefreshClick(s); },
        QStringLiteral("Refresh the data from the database ... "));
    tbExportCSV = MainToolbar->AddButton(
        QStringLiteral("&Export CSV"), 265, [this](QObject *s) { tbExportCSVClick(s); },
        QStringLiteral("export data to CSV File ... "));
    tbPost->setVisible(false);
    tbPost->setEnabled(false);
    // The label is a child of the grid, so it is drawn over it and deleted with it. It explains an
    // empty list, which would otherwise look like a fault.
    EmptyHint = new QLabel(QStringLiteral("No order to send. An order is listed here while it is a new order "
                                          "(status \"New Order\") whose source warehouse (\"SourceID\") is "
                                          "the distributor; an exported order moves on to \"Picking\"."),
                           Grid);
    EmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    EmptyHint->setAlignment(Qt::AlignCenter);
    EmptyHint->setWordWrap(true);
    UpdateEmptyHint();
}

// Shows the hint when the dataset is closed or has no rows and places it over the grid. For a grid
// of 1200 by 480 the label starts at x 200, y 160 and is 800 wide and 80 high. It must be called
// again after each change of size or data, as nothing else moves or hides the label.
void TOrdersForDrennickGrid::UpdateEmptyHint()
{
    const TClientDataSet *cds = Grid->CDS;
    EmptyHint->setVisible(!cds->Active() || cds->IsEmpty());
    const QRect area = Grid->rect();
    EmptyHint->setGeometry(area.x() + area.width() / 6, area.y() + area.height() / 3, area.width() * 2 / 3,
                           80);
    EmptyHint->raise();
}

void TOrdersForDrennickGrid::resizeEvent(QResizeEvent *aEvent)
{
    TvqCDSGridForm::resizeEvent(aEvent);
    UpdateEmptyHint();
}

void TOrdersForDrennickGrid::showEvent(QShowEvent *aEvent)
{
    TvqCDSGridForm::showEvent(aEvent);
    // The data may have been opened between construction and showing, so the hint is worked out
    // again here.
    UpdateEmptyHint();
}

QString TOrdersForDrennickGrid::TickedIDs()
{
    return TickedIDsOf(*Grid, QStringLiteral("SendCSVToDrennickNow"));
}

void TOrdersForDrennickGrid::tbRefreshClick(QObject *)
{
    Grid->Refresh();
    tbPost->setEnabled(false);
    UpdateEmptyHint();
}

// Lets a stored procedure choose the rows and the file name, writes the file, queues its e-mail,
// and only then moves the ticked orders to the picking status. Any exception on the way is turned
// into a message, and the status step is not reached.
void TOrdersForDrennickGrid::tbExportCSVClick(QObject *)
{
    const QString ids = TickedIDs();
    if (ids.isEmpty()) {
        Tell(ExportOnlyTicked);
        return;
    }
    const QList<int> list = IDList(ids);
    // The file and its mail first: an order goes to "Picking" only once its mail to the distributor
    // is queued (or there was nothing to send for it).
    TvqStoredProc *proc = DBObject()->StoredProc();
    const auto release = qScopeGuard([proc] { proc->CloseUnprepare(); });
    QString problem, path;
    bool nothing = false;
    try {
        // The procedure object is shared, so leftovers of an earlier call are closed and its
        // parameters cleared before a new name is set.
        proc->CloseUnprepare();
        proc->Params.clear();
        proc->StoredProcName = QStringLiteral("DrennickExport");
        proc->Prepare();
        proc->Params.insert(QStringLiteral("aUserIDs"), ids);
        proc->ExecProc();
        const QString fileName = proc->Params.value(QStringLiteral("aFileName")).toString();
        // An empty file name is the procedure's way of saying there was nothing to export. No file
        // or mail is made then, yet the ticked orders still change status.
        nothing = fileName.trimmed().isEmpty();
        if (!nothing) {
            path = DrennickExportPath(DBObject()->ConfigFolder(), fileName);
            // An empty path means the name was refused by DrennickExportPath. Throwing here comes
            // before any folder, file or mail is made.
            if (path.isEmpty())
                throw Exception(
                    Format(QStringLiteral("the procedure named the file \"%s\", which is not a plain "
                                          "file name; nothing was written or sent"),
                           {fileName}));
            // Never over an earlier file of that name: a mail still queued may be waiting to send it.
            const QFileInfo named(path);
            // The name is passed in two parts so a distinguishing mark can go before the
            // extension: "a.b.csv" is split into "a.b" and ".csv". A name without an extension
            // passes an empty second part instead of a lone dot.
            path = TvqFrameworkFunctions::EnsureFileNameUnique(
                named.path() + u'/' + named.completeBaseName(),
                named.suffix().isEmpty() ? QString() : u'.' + named.suffix());
            QStringList header;
            QList<QStringList> rows;
            // The first result set supplies both the column names for the header and the rows.
            // Without any result set the file is still written, but empty.
            if (!proc->Results.isEmpty()) {
                const TEngineResult &r = proc->Results.first();
                for (const TEngineColumn &col : r.Columns)
                    header << col.Name;
                for (const QVector<QVariant> &row : r.Rows) {
                    QStringList cells;
                    for (const QVariant &v : row)
                        cells << CellText(v);
                    rows << cells;
                }
            }
            // The exports folder may not exist yet on this machine. Whether it could be made is
            // not tested here; if not, opening the file fails and reports it.
            QDir().mkpath(QFileInfo(path).absolutePath());
            const QString error = WriteExportFile(path, header, rows);
            if (!error.isEmpty())
                throw Exception(Format(QStringLiteral("the file \"%s\" was not written: %s"), {path, error}));
            // The mail text is kept in the Resources table under a fixed name. A missing row gives
            // an empty body and does not stop the mail.
            const QString body =
                DBObject()
                    ->Connection()
                    ->Query(QStringLiteral("SELECT \"SQLStr\" FROM \"Resources\" WHERE \"Name\" = :N"),
                            {{QStringLiteral("N"), QStringLiteral("DrennickOrderEmailStatement")}})
                    .Rows.value(0)
                    .value(0)
                    .toString();
            const QString title =
                SystemCompanyName() + QStringLiteral(" Orders ") + DateToStr(QDate::currentDate());
            // A result of 0 or less counts as not queued. The exception stops the status change,
            // and its text gives the path because the finished file stays on disk.
            if (HDDataFunctions()->CreateAutomatedEmailWithFileName(
                    orDistributor, title, path, QStringLiteral("SalesInvoices"), 0, body) <= 0)
                throw Exception(
                    Format(QStringLiteral("its e-mail was not queued (the file is kept at \"%s\")"), {path}));
        }
    } catch (const std::exception &e) {
        problem = ExceptionMessage(e);
    }
    if (!problem.isEmpty()) {
        Tell(QStringLiteral("The distributor file was not sent and the orders' status was not changed: ") +
             problem);
        return;
    }
    // The same history type "NIS" is used as for the Sage marking; here the row carries the new
    // status ID, which tells the two apart.
    const QString failed = MarkInOneTransaction(
        list, QStringLiteral("SalesInvoices"), QStringLiteral("NIS"), stPicking,
        [](TEngineConnection &c, int id) {
            c.Exec(QStringLiteral("UPDATE \"SalesInvoices\" SET \"StatusID\" = :S WHERE \"ID\" = :ID"),
                   {{QStringLiteral("ID"), id}, {QStringLiteral("S"), int(stPicking)}});
        });
    if (!failed.isEmpty()) {
        Tell(QStringLiteral("The orders' status was not changed: ") + failed);
        return;
    }
    ShowTimedMessage(
        list.size() == 1
            ? QStringLiteral("Status updated to \"Picking\" for 1 invoice.")
            : Format(QStringLiteral("Status updated to \"Picking\" for %d invoices."), {int(list.size())}));
    tbPost->setEnabled(false);
    // The exported orders leave the list with their ticks, so a second click cannot send them again.
    Grid->CDS->CancelUpdates();
    Grid->RefreshData();
    UpdateEmptyHint();
    if (nothing)
        ShowTimedMessage(
            QStringLiteral("\"Drennick Export\" database procedure did not generate any records"));
    else
        OfferFolder(
            Format(QStringLiteral("The distributor file was written to \"%s\" and queued to be e-mailed."),
                   {path}),
            path);
    ShowTimedMessage(QStringLiteral("Action complete ..."));
}

// ---------------------------------------------------------------------------------------------
// TStockPurchaseQtySentGrid

TStockPurchaseQtySentGrid::TStockPurchaseQtySentGrid(QWidget *aOwner)
    : TvqCDSGridForm(aOwner, QStringLiteral("Quantity Sent Grid"), QStringLiteral("StockPurchaseQtySentGrid"))
{
    setWindowTitle(QStringLiteral(
        "Stock Purchases QtyReceived Grid: Please enter the \"Qty Received\", then click \"Post\" "));
    Grid->SetResourceName(QStringLiteral("StockPurchaseQtySentGrid"));
    resize(1200, height());
    Grid->SetTableName(QStringLiteral("StockPurchaseItems"));
}

// Writes the received quantity and best-before date of each row in the grid, not just of changed
// ones, and takes over the current supply price. All rows succeed or none do. The base Post
// follows unless the write failed.
void TStockPurchaseQtySentGrid::tbPostClick(QObject *Sender)
{
    if (Ask(QStringLiteral("Add values entered to database?"))) {
        TClientDataSet *cds = Grid->CDS;
        // Holds one grid row's values as plain copies, so the database work does not depend on
        // where the dataset's cursor stands.
        struct TRow
        {
            int ID;
            QVariant Qty, BBDate;
        };
        QList<TRow> rows;
        if (cds->Active()) {
            if (cds->State() == dsEdit || cds->State() == dsInsert)
                cds->Post();
            cds->DisableControls();
            for (cds->First(); !cds->Eof(); cds->Next()) {
                const TField *date = cds->FieldByName(QStringLiteral("BBDateReceived"));
                rows << TRow{cds->FieldByName(QStringLiteral("ID"))->AsInteger(),
                             cds->FieldByName(QStringLiteral("QtyReceived"))->Value(),
                             date->IsNull() || date->AsString().trimmed().isEmpty()
                                 ? QVariant()
                                 : QVariant(date->AsDateTime().date())};
            }
            cds->First();
            cds->EnableControls();
        }
        QHash<int, TRow> byID;
        QList<int> ids;
        for (const TRow &r : rows) {
            // The callback finds its row by ID. Should an ID occur twice, the later row replaces
            // the earlier one here and its values are written for both.
            byID.insert(r.ID, r);
            ids << r.ID;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A product without supply details keeps the line's own price.
        const QString failed = MarkInOneTransaction(
            ids, QStringLiteral("StockPurchaseItems"), QStringLiteral("RAP"), -1,
            [&byID](TEngineConnection &c, int id) {
                const TRow &r = byID[id];
                // If the product's supply price is 2.50 and the line has 2.10, the line gets 2.50.
                // The LEFT JOIN keeps lines without supply details in the update, whereas an inner
                // join would leave their quantity unwritten. A blank quantity is stored as 0, a
                // blank date as null.
                c.Exec(QStringLiteral("UPDATE \"StockPurchaseItems\" I LEFT JOIN \"SupplyDetails\" D ON "
                                      "D.\"ID\" = I.\"ProductsID\" SET I.\"QtyReceived\" = :Qty, "
                                      "I.\"BBDateReceived\" = :BB, I.\"PurchasePrice\" = "
                                      "COALESCE(D.\"PurchasePrice\", I.\"PurchasePrice\") WHERE I.\"ID\" = "
                                      ":ID"),
                       {{QStringLiteral("ID"), id},
                        {QStringLiteral("Qty"), r.Qty.isNull() ? QVariant(0) : r.Qty},
                        {QStringLiteral("BB"), r.BBDate}});
            });
        // MarkInOneTransaction returns failures as text instead of throwing them, so the wait
        // cursor is taken off before any message appears.
        QApplication::restoreOverrideCursor();
        cds->First();
        if (!failed.isEmpty()) {
            Tell(QStringLiteral("The quantities received were not written, nothing was changed: ") + failed);
            return;
        }
    }
    TvqCDSGridForm::tbPostClick(Sender);
}

// ---------------------------------------------------------------------------------------------
// TInvoiceReadyForDispatchGrid

TInvoiceReadyForDispatchGrid::TInvoiceReadyForDispatchGrid(QWidget *aOwner)
    : TvqCDSGridForm(aOwner, QStringLiteral("Invoice Ready For Dispatch Grid"),
                     QStringLiteral("InvoiceReadyForDispatchGrid"))
{
}

void TInvoiceReadyForDispatchGrid::showEvent(QShowEvent *aEvent)
{
    TvqCDSGridForm::showEvent(aEvent);
    DoShow();
}

// Attaches the field handlers once the dataset is open, because the fields can be looked up only
// then. It runs on each show; assigning the handlers again merely replaces them. Fields absent
// from the query are skipped.
void TInvoiceReadyForDispatchGrid::DoShow()
{
    TClientDataSet *cds = Grid->CDS;
    if (!cds->Active())
        return;
    if (TField *f = cds->FindField(QStringLiteral("QtySent")))
        f->OnChange = [this](TField &aField) { QtySentChange(aField); };
    if (TField *f = cds->FindField(QStringLiteral("BBDate")))
        f->OnChange = [this](TField &aField) { BBDateChange(aField); };
    // Gives the two link columns the same look as an ID column; names are compared without regard
    // to case.
    for (TvqGridColumn &col : Grid->Model()->Columns())
        if (col.FieldName.compare(QLatin1String("SPIID"), Qt::CaseInsensitive) == 0 ||
            col.FieldName.compare(QLatin1String("ProductsID"), Qt::CaseInsensitive) == 0)
            col.Look = Grid->GridStyles()->LookFor(TvqColumnKind::ID);
}

void TInvoiceReadyForDispatchGrid::CDSAfterEdit(TDataSet &) {}

// Stores the sent quantity as soon as the field changes, without waiting for Post. Cancelling the
// edit in the grid afterwards does not take the database value back.
void TInvoiceReadyForDispatchGrid::QtySentChange(TField &aField)
{
    DBObject()->Connection()->Exec(
        QStringLiteral("UPDATE \"SalesInvoiceItems\" SET \"QtySent\" = :Q WHERE \"ID\" = :ID"),
        {{QStringLiteral("Q"), aField.AsFloat()},
         {QStringLiteral("ID"), Grid->CDS->FieldByName(QStringLiteral("ID"))->AsInteger()}});
}

// Links the invoice line to the purchased lot that has the entered best-before date. The match
// needs the same product, the same received date and a purchase delivered to SourceWarehouseID.
// The link is written straight to the database and then shown in SPIID.
void TInvoiceReadyForDispatchGrid::BBDateChange(TField &aField)
{
    TClientDataSet *cds = Grid->CDS;
    const int line = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
    const int product = cds->FieldByName(QStringLiteral("ProductsID"))->AsInteger();
    TvqDBLog::LogEditHistory(QStringLiteral("SalesInvoiceItems"), QStringLiteral("SIIBBDate"), -1, line);
    TEngineConnection *c = DBObject()->Connection();
    // Tells a product that was never purchased from one whose date merely does not match. In the
    // first case the line's existing link is left untouched.
    const bool anyLots =
        !c->Query(QStringLiteral("SELECT 1 FROM \"StockPurchaseItems\" WHERE \"ProductsID\" = :P LIMIT 1"),
                  {{QStringLiteral("P"), product}})
             .Rows.isEmpty();
    if (!anyLots) {
        ShowTimedMessage(
            QStringLiteral("No Stock Purchase  records exist for this product, cannot verify BBDate"));
        return;
    }
    const QVariant date = aField.IsNull() ? QVariant() : QVariant(aField.AsDateTime().date());
    // When several lots share the date, the one with the lowest ID is taken, so the choice is
    // repeatable. A cleared date is passed as null, which equals nothing in SQL, so no lot is
    // found.
    const QVariant lot =
        c->Query(QStringLiteral(
                     "SELECT I.\"ID\" FROM \"StockPurchaseItems\" I JOIN \"StockPurchases\" S ON S.\"ID\" = "
                     "I.\"StockPurchasesID\" WHERE I.\"ProductsID\" = :P AND I.\"BBDateReceived\" = :D AND "
                     "S.\"DestinationID\" = :W ORDER BY I.\"ID\" LIMIT 1"),
                 {{QStringLiteral("P"), product},
                  {QStringLiteral("D"), date},
                  {QStringLiteral("W"), SourceWarehouseID}})
            .Rows.value(0)
            .value(0);
    // Also runs without a match: the null then removes an earlier link that belonged to the
    // previous date.
    c->Exec(
        QStringLiteral("UPDATE \"SalesInvoiceItems\" SET \"StockPurchaseItemsID\" = :L WHERE \"ID\" = :ID"),
        {{QStringLiteral("L"), lot}, {QStringLiteral("ID"), line}});
    if (TField *spiid = cds->FindField(QStringLiteral("SPIID"))) {
        if (lot.isNull())
            spiid->Clear();
        else
            spiid->SetAsInteger(lot.toInt());
    }
    if (lot.isNull())
        ShowTimedMessage(QStringLiteral("No Stock Purchase Item found for this BBDate, cannot fetch SPIID."));
}

// ---------------------------------------------------------------------------------------------
// TStockProductionItemsGrid

TStockProductionItemsGrid::TStockProductionItemsGrid(QWidget *aOwner)
    : TvqCDSGridForm(aOwner, QStringLiteral("Stock Production Items Grid"),
                     QStringLiteral("StockProductionItemsGrid"))
{
}

// Adds one StockProductionItems record for each grid row with a sent quantity above zero, all in
// one transaction, and then runs the dispatch note. Each insert is logged under the production's
// ID, not under that of the new item.
void TStockProductionItemsGrid::tbPostClick(QObject *Sender)
{
    if (Ask(QStringLiteral("Post data to database?"))) {
        TClientDataSet *cds = Grid->CDS;
        QList<TEngineParams> rows;
        QList<int> ids;
        if (cds->Active()) {
            if (cds->State() == dsEdit || cds->State() == dsInsert)
                cds->Post();
            // Turns an empty or non-positive ID into null, so that a missing link is stored as no
            // link instead of pointing to record 0.
            const auto link = [cds](const char *aName) {
                const TField *f = cds->FieldByName(QString::fromLatin1(aName));
                return f->IsNull() || f->AsInteger() < 1 ? QVariant() : QVariant(f->AsInteger());
            };
            for (cds->First(); !cds->Eof(); cds->Next()) {
                // Rows without a sent quantity are left out of both lists. With quantities 5, 0
                // and 2 the lists hold two entries each, for the first and third row.
                if (cds->FieldByName(QStringLiteral("QtySent"))->AsFloat() <= 0)
                    continue;
                const int production = cds->FieldByName(QStringLiteral("ID"))->AsInteger();
                ids << production;
                rows << TEngineParams{
                    {QStringLiteral("P"), production},
                    {QStringLiteral("L"), link("StockPurchaseItemsID")},
                    {QStringLiteral("I"), link("IngredientsID")},
                    {QStringLiteral("IP"), link("IngredientPurchaseID")},
                    {QStringLiteral("R"), cds->FieldByName(QStringLiteral("QtyRqd"))->AsFloat()},
                    {QStringLiteral("S"), cds->FieldByName(QStringLiteral("QtySent"))->AsFloat()}};
            }
            cds->First();
        }
        // One production can own several rows, so its ID cannot find the right one. The counter
        // works because MarkInOneTransaction calls back once per ID in list order, and ids and
        // rows are filled in step.
        int i = 0;
        const QString failed = MarkInOneTransaction(
            ids, QStringLiteral("StockProduction"), QStringLiteral("RAP-Insert"), -1,
            [&rows, &i](TEngineConnection &c, int) {
                c.Exec(
                    QStringLiteral(
                        "INSERT INTO \"StockProductionItems\" (\"StockProductionID\", "
                        "\"StockPurchaseItemsID\", \"IngredientsID\", \"IngredientPurchaseID\", \"QtyRqd\", "
                        "\"QtySent\") VALUES (:P, :L, :I, :IP, :R, :S)"),
                    rows[i++]);
            });
        if (!failed.isEmpty()) {
            Tell(QStringLiteral("The production items were not written, nothing was changed: ") + failed);
            return;
        }
        // Run after the commit so that the report can read the items just inserted.
        if (TvqResource *res = ResourceByName(QStringLiteral("Ingredient Dispatch Note")))
            res->Execute();
    }
    TvqCDSGridForm::tbPostClick(Sender);
}

// ---------------------------------------------------------------------------------------------
// TAddStockUsedGrid

TAddStockUsedGrid::TAddStockUsedGrid(QWidget *aOwner)
    : TvqCDSGridForm(aOwner, QStringLiteral("Add Stock Used Grid"), QStringLiteral("AddStockUsedGrid"))
{
}

// An enabled Post button is taken as the sign of unposted changes, and the question is asked only
// then. Answering no leaves the window open and the button enabled.
void TAddStockUsedGrid::tbCloseClick(QObject *Sender)
{
    if (!tbPost->isEnabled() || Ask(QStringLiteral("Some data does not appear to have been posted to the "
                                                   "database, are you sure you want to Exit?"))) {
        tbPost->setEnabled(false);
        TvqCDSGridForm::tbCloseClick(Sender);
    }
}

// Runs the base Post first, then asks before writing the rows to StockUsed. It manages its own
// transaction instead of using MarkInOneTransaction, as one pass mixes updates and inserts and
// logs no edit history.
void TAddStockUsedGrid::tbPostClick(QObject *Sender)
{
    TvqCDSGridForm::tbPostClick(Sender);
    if (!Ask(QStringLiteral("Post Data into the Stock-Used Table?")))
        return;
    if (!LocalQ)
        LocalQ = new TvqLiveQuery(this, QStringLiteral("StockUsed"));
    TClientDataSet *cds = Grid->CDS;
    if (!cds->Active())
        return;
    if (cds->State() == dsEdit || cds->State() == dsInsert)
        cds->Post();
    TEngineConnection *c = DBObject()->Connection();
    const auto link = [cds](const char *aName) {
        const TField *f = cds->FieldByName(QString::fromLatin1(aName));
        return f->IsNull() || f->AsInteger() < 1 ? QVariant() : QVariant(f->AsInteger());
    };
    try {
        c->Begin();
        for (cds->First(); !cds->Eof(); cds->Next()) {
            TEngineParams p{{QStringLiteral("P"), link("ProductsID")},
                            {QStringLiteral("Q"), cds->FieldByName(QStringLiteral("QtyUsed"))->AsFloat()},
                            {QStringLiteral("S"), link("SourceStockPurchaseItemsID")},
                            {QStringLiteral("R"), link("ReplacesIngredientID")}};
            // InDB decides between changing a stored row and adding a new one. The ID parameter is
            // added only for the update, since the insert names no ID and leaves it to the
            // database.
            if (cds->FieldByName(QStringLiteral("InDB"))->AsBoolean()) {
                p.insert(QStringLiteral("ID"), cds->FieldByName(QStringLiteral("ID"))->AsInteger());
                c->Exec(
                    QStringLiteral("UPDATE \"StockUsed\" SET \"ProductsID\" = :P, \"QtyUsed\" = :Q, "
                                   "\"SourceStockPurchaseItemsID\" = :S, \"ReplacesIngredientID\" = :R WHERE "
                                   "\"ID\" = :ID"),
                    p);
            } else {
                c->Exec(
                    QStringLiteral(
                        "INSERT INTO \"StockUsed\" (\"ProductsID\", \"QtyUsed\", "
                        "\"SourceStockPurchaseItemsID\", \"ReplacesIngredientID\") VALUES (:P, :Q, :S, :R)"),
                    p);
            }
        }
        c->Commit();
    } catch (const std::exception &e) {
        // One failing row undoes the ones before it. If Begin was what failed, no transaction is
        // open and the rollback is skipped.
        if (c->InTransaction())
            c->Rollback();
        cds->First();
        Tell(QStringLiteral("The stock used was not written, nothing was changed: ") + ExceptionMessage(e));
        return;
    }
    cds->First();
    ShowTimedMessage(QStringLiteral("Done, data added / updated ... "));
}

// ---------------------------------------------------------------------------------------------
// TfrmTraceCodesDataEntry

TfrmTraceCodesDataEntry::TfrmTraceCodesDataEntry(QWidget *aOwner) : QDialog(aOwner)
{
    setWindowTitle(QStringLiteral("Trace Codes"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Pick the lot used:"), this);
    Label2 = new QLabel(QStringLiteral("Quantity picked:"), this);
    Label3 = new QLabel(this);
    edtQtyPicked = new QDoubleSpinBox(this);
    // The range keeps the quantity from being negative, so comparing it with 0 is enough to detect
    // a missing entry. With four decimals, an entry below 0.00005 rounds to 0.
    edtQtyPicked->setRange(0, 1e9);
    edtQtyPicked->setDecimals(4);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("&Add"), this);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(add, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(edtQtyPicked);
    layout->addWidget(Label3);
    layout->addLayout(buttons);
    // Comes last because FormCreate puts the lot list into the layout built above.
    FormCreate();
}

// Builds the lot list from the SQL of a named resource; if that resource is missing, the list gets
// an empty query text. Position 1 places it directly below the "Pick the lot used" label.
void TfrmTraceCodesDataEntry::FormCreate()
{
    QString sql;
    if (TvqResource *res = ResourceByName(QStringLiteral("ProductionTraceCodesLookupList")))
        sql = res->SQLStr;
    SPILookupList = new TvqSearchableCheckList(this, sql, false);
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, SPILookupList);
    SPILookupList->Refresh(true);
    // A double click picks the lot and closes the dialog at once, but only when a quantity is
    // present. Otherwise it does nothing, and the user can enter one or use Add.
    connect(SPILookupList, &QListWidget::itemDoubleClicked, this, [this] {
        if (QtyPicked() > 0) {
            mResult = 1;
            accept();
        }
    });
}

// Unlike the double click, Add accepts a zero quantity after a confirmation. mResult is set before
// accept() so that it is in place when the dialog closes.
void TfrmTraceCodesDataEntry::btnAddClick()
{
    if (QtyPicked() == 0 &&
        !Ask(QStringLiteral("You have not added a \"QtyPicked\", are you sure you want to continue")))
        return;
    mResult = 1;
    accept();
}

void TfrmTraceCodesDataEntry::btnCancelClick()
{
    mResult = 0;
    reject();
}

// Gives -1 as long as there is no list to ask.
int TfrmTraceCodesDataEntry::StockPurchaseItemsID() const
{
    return SPILookupList ? SPILookupList->ID() : -1;
}

// Reads two values of the chosen lot, FMID first and ProductsID second; FMID() and IngID() depend
// on that order. The query runs on each call, so the answer follows the current selection. Without
// a matching lot the list is empty.
QVariantList TfrmTraceCodesDataEntry::LotRow() const
{
    const QVector<QVariant> r =
        DBObject()
            ->Connection()
            ->Query(QStringLiteral(
                        "SELECT S.\"FMID\", I.\"ProductsID\" FROM \"StockPurchaseItems\" I JOIN "
                        "\"StockPurchases\" S ON S.\"ID\" = I.\"StockPurchasesID\" WHERE I.\"ID\" = :ID"),
                    {{QStringLiteral("ID"), StockPurchaseItemsID()}})
            .Rows.value(0);
    return QVariantList(r.begin(), r.end());
}

int TfrmTraceCodesDataEntry::FMID() const
{
    return LotRow().value(0).toInt();
}

// The ingredient is the lot's product, the second column of LotRow. An empty row gives 0, so 0
// means no lot was found.
int TfrmTraceCodesDataEntry::IngID() const
{
    return LotRow().value(1).toInt();
}

double TfrmTraceCodesDataEntry::QtyPicked() const
{
    return edtQtyPicked->value();
}

// The spin box limits the value to its range and rounds it to four decimals, so reading it back
// may give a slightly different number.
void TfrmTraceCodesDataEntry::SetQtyPicked(double aValue)
{
    edtQtyPicked->setValue(aValue);
}

void TfrmTraceCodesDataEntry::SetReplacementIngredient(const QString &aValue)
{
    Label3->setText(QStringLiteral("Replaces: ") + aValue);
}
