// The firm's day in the running program, step by step, as a person does it through the program's
// own windows (the road test runs it, the road benchmark times it). A step that fails fails the day,
// and the day goes on to the next. Only outside CI may a step that needs the mail peers be left out
// when they are missing: the day then ends skipped, naming it.
#pragma once

#include "tests/app/program_fixture.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TvqBOViewGrid;
class TvqDataGrid;
class QElapsedTimer;

class TRoadDayTest : public TProgramTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // The tables whose records an edit form has shown since the program started.
    const QSet<QString> &ShownTables() const;

    // The twelve steps in order; each asserts on the database's rows and on what the window shows,
    // saves a screenshot and fails on a fault text.
    void RunDay();

    void FirstAdministrator();
    void CustomerAndPerson();
    void Products();
    void SalesInvoice();
    void InvoicePDF();
    void EmailInvoice();
    void StockPurchase();
    void StockCount();
    void AccountingAndDistributorFiles();
    void DiaryAndDashboard();
    void SecondUser();
    void AdministratorAgain();

    // What the day measured, in its order, each in milliseconds and named for what it is:
    // "step_<name>" (a step's wall time), "record_from_grid_cold"/"_warm" (a double click on a grid's
    // row until its record's form is shown, no record of the table shown before or one shown),
    // "invoice_lines" (the invoice's lines opened, picked, typed and posted, and the invoice posted:
    // the program's time), "invoice_pdf" (the click on "Save As PDF" until the file is noted), "day"
    // (the day: the program's time, the test's waiting and own work left out) and "day_wall".
    QList<QPair<QString, qint64>> Times;
    // Processes the program's events until aDone holds (true) or aTimeoutMs passed (false): a state
    // awaited by polling, never a fixed wait.
    static bool Until(const std::function<bool()> &aDone, int aTimeoutMs = 5000);
    // The program's own milliseconds since aSince started: the test's idle waiting since then
    // (IdleNs() was aIdleAtStart) left out.
    static qint64 ProgramMs(const QElapsedTimer &aSince, qint64 aIdleAtStart);
    // The steps left out (outside CI, without the mail peers), each with its reason.
    QStringList SkippedSteps;

    // A step's end: its screenshot, and no fault text said since the day began.
    void EndStep(const QString &aShot);
    // A new record as a person starts one: the tile's "All Records" grid, then its "Add data-record
    // to this grid"; the edit form it showed.
    TvqBusObjForm *NewRecord(const QString &aTableName, const QString &aTileCaption);
    // The same in a grid already shown.
    TvqBusObjForm *NewRecordIn(TvqBOViewGrid *aGrid);
    // The form's editor of a field; a failure naming it when the layouts made none.
    QWidget *Field(TvqBusObjForm *aForm, const QString &aFieldName);
    void SkipStep(const QString &aStep, const QString &aWhy);
    static bool UnderCI();
    // Logs off (the question answered yes) and on again as aName through the log-on window.
    void LogOnAs(const QString &aName, const QString &aPassword, const QString &aOwnPassword = QString());

    // A record of a table opened from its "All Records" grid by a double click on its row, timed
    // cold or warm; a grid row's tick set through its cell as a person sets it.
    TvqBusObjForm *OpenFromGrid(const QString &aTableName, const QString &aTileCaption, int aID);
    // The same in a grid already shown; the last shown grid of a table.
    TvqBusObjForm *OpenInGrid(TvqBOViewGrid *aGrid, int aID);
    TvqBOViewGrid *ShownGrid(const QString &aTableName) const;
    static bool TickRow(TvqDataGrid *aGrid, int aID, const QString &aTickField);
    // A new order of the customer from the distributor's warehouse, with two lines.
    int DistributorOrder();

    // The rows of every table of the day's database now.
    QMap<QString, qint64> RowCounts();
    // The text of a PDF file as laid out on its pages.
    QString PdfText(const QString &aFile);
    // The program fixture's screenshot, its time counted as the test's own.
    QString Screenshot(const QString &aName, QWidget *aWidget = nullptr);
    // The nanoseconds of the test's own work in the day (row counts, screenshots, reading PDFs),
    // which the day's program time leaves out.
    qint64 TestWorkNs = 0;
    // The rows each step of the day adds to a table (taken away: below zero); every table not
    // named keeps the rows it had.
    static const QHash<QString, QMap<QString, qint64>> &StepRows();

    // What the day made, for the later steps.
    int CustomerID = 0, PersonID = 0, SupplierID = 0, InvoiceID = 0, PurchaseID = 0, StaffID = 0;
    QList<int> ProductIDs;
    QString InvoicePDFFile;
    // Step 6 typed the sender into the queued e-mail (no sales address was kept to send from).
    bool SenderTyped = false;
    double InvoiceNet = 0, InvoiceVAT = 0;

  private:
    QSet<QString> FShownTables;
    std::unique_ptr<QObject> FShownForms;
};
