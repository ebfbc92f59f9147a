// The firm's day in the running program, step by step, as a person does it through the program's
// own windows (the road test runs it, the road benchmark times it). A step that is still blocked by
// a fault of another open issue says which (Blocked) and the day goes on; the day ends skipped,
// naming them, so a blocked step is never taken for a passed one.
#pragma once

#include "tests/app/program_fixture.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TvqBOViewGrid;
class TvqDataGrid;

class TRoadDayTest : public TProgramTest
{
  protected:
    void SetUp() override;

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

    // How long each step (and the timed moments inside them) took, in the day's order.
    QList<QPair<QString, qint64>> Times;
    // The steps left blocked, each with the fault that blocks it.
    QStringList BlockedSteps;

    // A step's end: its screenshot, and no fault text said since the day began.
    void EndStep(const QString &aShot);
    // A new record as a person starts one: the tile's "All Records" grid, then its "Add data-record
    // to this grid"; the edit form it showed.
    TvqBusObjForm *NewRecord(const QString &aTableName, const QString &aTileCaption);
    // The same in a grid already shown.
    TvqBusObjForm *NewRecordIn(TvqBOViewGrid *aGrid);
    // The form's editor of a field; a failure naming it when the layouts made none.
    QWidget *Field(TvqBusObjForm *aForm, const QString &aFieldName);
    void Blocked(const QString &aStep, const QString &aFault);
    // Logs off (the question answered yes) and on again as aName through the log-on window.
    void LogOnAs(const QString &aName, const QString &aPassword);

    // Steps 9 and 10: a record of a table opened from its "All Records" grid by a double click on
    // its row (timed); a grid row's tick set through its cell as a person sets it.
    TvqBusObjForm *OpenFromGrid(const QString &aTableName, const QString &aTileCaption, int aID);
    // The same in a grid already shown; the last shown grid of a table.
    TvqBusObjForm *OpenInGrid(TvqBOViewGrid *aGrid, int aID);
    TvqBOViewGrid *ShownGrid(const QString &aTableName) const;
    static bool TickRow(TvqDataGrid *aGrid, int aID, const QString &aTickField);
    // A new order of the customer from the distributor's warehouse, with two lines.
    int DistributorOrder();

    // What the day made, for the later steps.
    int CustomerID = 0, PersonID = 0, SupplierID = 0, InvoiceID = 0, PurchaseID = 0, StaffID = 0;
    QList<int> ProductIDs;
    QString InvoicePDFFile;
    double InvoiceNet = 0, InvoiceVAT = 0;
};
