// The firm's client-dataset grid windows: invoices and purchases to be entered in the accounting
// package (with the accounting file), orders sent to the distributor (with its file), and the
// quantities received of a goods-in note.
#pragma once

#include "forms/uGridForms.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TvqToolButton;
class TField;

// Writes a header (none when empty) and rows as CSV; '' on success, else what failed.
QString WriteExportFile(const QString &aFileName, const QStringList &aHeader,
                        const QList<QStringList> &aRows);
// The name with ".csv" added when it does not end so already.
QString WithCsvExtension(const QString &aFileName);
// The path of a file the distributor export names, under the configuration folder's exports store;
// '' for a name that is empty or could leave that folder.
QString DrennickExportPath(const QString &aConfigFolder, const QString &aFileName);
// The IDs of the rows whose tick column is set, in grid order, as "1, 2"; the grid returns to its
// first row.
QString TickedIDsOf(TvqCDSGrid &aGrid, const QString &aTickField);

class TInvoiceNotInSageGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    explicit TInvoiceNotInSageGrid(QWidget *aOwner);

    QString TickedIDs();
    void tbRefreshClick(QObject *Sender = nullptr);
    void tbPrintClick(QObject *Sender = nullptr);
    void tbExportCSVClick(QObject *Sender = nullptr);

    TvqToolButton *tbRefresh = nullptr;
    TvqToolButton *tbPrint = nullptr;
    TvqToolButton *tbExportCSV = nullptr;
};

class TStockPurchasesNotInSageGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    explicit TStockPurchasesNotInSageGrid(QWidget *aOwner);

    void tbPostClick(QObject *Sender) override;
};

class TOrdersForDrennickGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    explicit TOrdersForDrennickGrid(QWidget *aOwner);

    QString TickedIDs();
    void tbRefreshClick(QObject *Sender = nullptr);
    void tbExportCSVClick(QObject *Sender = nullptr);

    TvqToolButton *tbRefresh = nullptr;
    TvqToolButton *tbExportCSV = nullptr;
    // Over the grid while it lists no order: says what puts an order in it.
    QLabel *EmptyHint = nullptr;

  protected:
    void resizeEvent(QResizeEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;

  private:
    void UpdateEmptyHint();
};

class TStockPurchaseQtySentGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    explicit TStockPurchaseQtySentGrid(QWidget *aOwner);

    void tbPostClick(QObject *Sender) override;
};

// Lines of an order ready to be dispatched: the quantity sent is written as it is typed and a
// best-before date finds its lot in the source warehouse.
class TInvoiceReadyForDispatchGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    explicit TInvoiceReadyForDispatchGrid(QWidget *aOwner);

    void DoShow();
    void CDSAfterEdit(TDataSet &aDataset) override;
    void QtySentChange(TField &aField);
    void BBDateChange(TField &aField);

    int SourceWarehouseID = 0;

  protected:
    void showEvent(QShowEvent *aEvent) override;
};

class TStockProductionItemsGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    explicit TStockProductionItemsGrid(QWidget *aOwner);

    void tbPostClick(QObject *Sender) override;
};

class TvqLiveQuery;
class TfrmTraceCodesDataEntry;
class TvqSearchableCheckList;
class QLabel;
class QDoubleSpinBox;

class TAddStockUsedGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    explicit TAddStockUsedGrid(QWidget *aOwner);

    void tbCloseClick(QObject *Sender) override;
    void tbPostClick(QObject *Sender) override;

    QPointer<QWidget> FindSPIIDForm;
    QPointer<TvqLiveQuery> LocalQ;
    QPointer<TfrmTraceCodesDataEntry> TraceCodesDataEntryForm;
};

// Picks the ingredient lot used and the quantity picked from it.
class TfrmTraceCodesDataEntry : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmTraceCodesDataEntry(QWidget *aOwner);

    void FormCreate();
    void btnAddClick();
    void btnCancelClick();

    int StockPurchaseItemsID() const;
    int FMID() const;
    int IngID() const;
    double QtyPicked() const;
    void SetQtyPicked(double aValue);
    int ReplacementIngID() const { return FReplacementIngID; }
    void SetReplacementIngID(int aValue) { FReplacementIngID = aValue; }
    void SetReplacementIngredient(const QString &aValue);

    TvqSearchableCheckList *SPILookupList = nullptr;
    int FReplacementIngID = 0;
    int mResult = 0;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QDoubleSpinBox *edtQtyPicked = nullptr;

  private:
    QVariantList LotRow() const;
};

// Shows a report over a list of record IDs (its one "%s").
void PreviewReportForIDs(const QString &aReportName, const QString &aIDs);
