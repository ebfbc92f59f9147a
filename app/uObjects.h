// The firm's dataset classes, found by class name: the sales order with its status flow, printed
// and e-mailed documents; its lines with prices and customer discounts; the customers' product
// discounts; and the firm's own e-mail and CI classes over the framework's.
#pragma once

#include "comms/uCommunicationsDatasetBase.h"
#include "comms/uContinuousImprovementDatasetBase.h"
#include "data/uLiveQuery.h"

#include <QPointer>
#include <QString>

// Forward declarations are enough here, since TField is passed by reference and the grid classes
// are held through QPointer. A source file that dereferences one of those pointers must include
// the full class.
class TField;
class TInvoiceNotInSageGrid;
class TStockPurchasesNotInSageGrid;
class TStockPurchaseQtySentGrid;
class TvqCDSGridForm;

// The firm's e-mail record: the sender's address action is its own.
class TCommunicationsQ : public TBaseCommunicationsQ
{
    Q_OBJECT
  public:
    using TBaseCommunicationsQ::TBaseCommunicationsQ;
    // Replaces the framework's action of the same name. The override keyword makes the compiler
    // reject this line if the base signature ever changes, instead of leaving two unrelated
    // methods.
    Q_INVOKABLE void Add_Sender_Email_Address_to_this_Organisation() override;
};

// The firm's CI record: saving it as a PDF is its own action.
class TCISQ : public TBaseCISQ
{
    Q_OBJECT
  public:
    using TBaseCISQ::TBaseCISQ;
    Q_INVOKABLE void Save_As_PDF() override;
};

class TSalesInvoicesQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TSalesInvoicesQ(QObject *aOwner, const QString &aTableName);
    ~TSalesInvoicesQ() override;

    void AfterCreate() override;
    void OnAfterInsert() override;
    void OnAfterOpen() override;

    // Q_INVOKABLE enters these actions in the meta-object, so they can be called at run time by
    // their names as text. Renaming one compiles without complaint, yet a call that still holds
    // the old text no longer finds it.
    Q_INVOKABLE void Email_Invoice();
    Q_INVOKABLE void Email_Dispatch_Note_To_Source_Warehouse();
    Q_INVOKABLE void Email_Dispatch_Note_To_Customer();
    Q_INVOKABLE void Email_Credit_Note();
    Q_INVOKABLE void Email_Internet_Order_Confirmation();
    Q_INVOKABLE void Save_As_PDF();
    Q_INVOKABLE void Show_Invoices_Not_In_Sage();

    // The sender defaults to null so that code with no control to name can call these too. An
    // implementation must therefore not count on a sender being there.
    void PrintPickingList(QObject *Sender = nullptr);
    void PrintDispatchNote(QObject *Sender = nullptr);
    void PrintInvoice(QObject *Sender = nullptr);
    void PrintCreditNote(QObject *Sender = nullptr);
    void DateNotToFarInFuture(TField &aField);
    void AddCI(QObject *Sender = nullptr);

    // The wanted date of an order entered on that day.
    static QDate WantedDate(const QDate &aToday);

    void CustomersIDChange(TField &aField);
    void StatusIDChange(TField &aField);
    void FreeIssueOrSampleChange(TField &aField);
    QString PickInvoiceReportName();
    QString DispatchNoteReportName();
    bool IntrastatCodesPresent();
    bool CustomerOnHold();
    void CheckCertificateOfAnalysis();
    void CheckCreditTerms();

    // Does not own the grid: the pointer turns null by itself when the grid is destroyed, so test
    // it before each use instead of keeping a raw copy.
    QPointer<TInvoiceNotInSageGrid> InvoiceNotInSageGrid;

  private:
    // Reading and setting the status are private, so code outside the class reaches these two only
    // through the public methods.
    int Status() const;
    void SetStatus(int aStatusID);
    bool IsExportOrder();
    // Posts the record with its EditHistory row in one transaction; false (and the record read
    // again) when either failed.
    bool PostStatusMove();
    void PrintReport(const QString &aReportName);
};

class TSalesInvoiceItemsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TSalesInvoiceItemsQ(QObject *aOwner, const QString &aTableName);

    void OnAfterOpen() override;
    void OnAfterPost() override;

    Q_INVOKABLE void Add_New_Products_And_Discounts_For_This_Customer();
    Q_INVOKABLE void Force_Sale_Price_Update();
    Q_INVOKABLE void View_Products_And_Discounts_For_This_Customer();

    int InvoiceCustomerID();
    // Puts the held customer number back to 0, the value a new object starts with, so a reset
    // object and a fresh one look the same to InvoiceCustomerID.
    void ResetCustomer() { FCustomersID = 0; }
    bool ProductActive();
    void ProductsIDChange(TField &aField);
    void DiscountsIDChange(TField &aField);
    void QtyOrderedChange(TField &aField);

  private:
    int FCustomersID = 0;
};

class TCustomerProductsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TCustomerProductsQ(QObject *aOwner, const QString &aTableName);

    void OnAfterOpen() override;
    void CustomersIDChange(TField &aField);
};

class TStockPurchasesQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TStockPurchasesQ(QObject *aOwner, const QString &aTableName);
    ~TStockPurchasesQ() override;

    void OnAfterInsert() override;
    void OnAfterOpen() override;

    Q_INVOKABLE void Duplicate_This_Order();
    Q_INVOKABLE void Mark_Received();
    Q_INVOKABLE void Print_Stock_Purchase();
    Q_INVOKABLE void Email_Stock_Purchase();
    Q_INVOKABLE void Save_As_PDF();
    Q_INVOKABLE void Show_Not_In_Sage_Grid();
    Q_INVOKABLE void View_Source_Suppliers_Stock_Grid();
    Q_INVOKABLE void View_Destination_Suppliers_Stock_Grid();

    // The wanted date of a purchase ordered on that day.
    static QDate WantedDate(const QDate &aToday);
    bool InactiveItemsPresent();
    QString PickPurchaseOrderReportName();

    QPointer<TStockPurchaseQtySentGrid> StockPurchaseQtySentGrid;
    QPointer<TStockPurchasesNotInSageGrid> StockPurchaseNotInSageGrid;
    // One pointer for the suppliers' stock grid means one grid is tracked at a time. Storing
    // another here does not delete the earlier one, because QPointer only watches its object.
    QPointer<TvqCDSGridForm> SuppliersStockGrid;
    QPointer<TvqCDSGridForm> StockProductionItemsGrid;

  private:
    void ShowSuppliersStockGrid(int aOrganisationID);
    void SetStatusPosted(int aStatusID);
};

class TStockPurchaseItemsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TStockPurchaseItemsQ(QObject *aOwner, const QString &aTableName);

    void OnAfterOpen() override;
    void OnAfterPost() override;

    Q_INVOKABLE void Create_Stock_Adjustment_From_This_Item();
    Q_INVOKABLE void Force_Purchase_Price_Update();

    void BBDateReceivedChange(TField &aField);
    void TransferItemIDChange(TField &aField);
    void ProductsIDChange(TField &aField);
    void ReceivedIDChange(TField &aField);

    QPointer<TvqCDSGridForm> AddStockUsedGrid;
};

class TStockAdjustmentsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TStockAdjustmentsQ(QObject *aOwner, const QString &aTableName);

    // Overrides the base class's click handler, as TQualityTestsQ and TMaintenanceQ do.
    // TSalesInvoicesQ differs: its AddCI is a separate method with an optional sender, not an
    // override of this one.
    void AddCIClick(QObject *Sender) override;
    void OnAfterOpen() override;
    void ReturnToSupplierChange(TField &aField);
};

class TStockCountsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TStockCountsQ(QObject *aOwner, const QString &aTableName);

    Q_INVOKABLE void Set_Stock_Count_To_Full_Or_Cycle();

  protected:
    // Protected here, while TSalesInvoiceItemsQ and TStockPurchaseItemsQ make the same override
    // public. It cannot be called from outside through a TStockCountsQ, but a virtual call from
    // the base class still reaches it.
    void OnAfterPost() override;
};

class TStockUsedQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TStockUsedQ(QObject *aOwner, const QString &aTableName);

    void OnAfterOpen() override;
    void ProductsIDChange(TField &aField);
};

class TProductInputsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TProductInputsQ(QObject *aOwner, const QString &aTableName);

    void OnAfterOpen() override;
    void PercentIngredientChange(TField &aField);
};

class TEventsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TEventsQ(QObject *aOwner, const QString &aTableName);

    void OnAfterInsert() override;
    void OnAfterOpen() override;
    // The only override in this header that runs before the record is written. The OnAfterPost
    // overrides of other classes come when the row is already stored, so a value that must go into
    // the row belongs here.
    void OnBeforePost() override;

    Q_INVOKABLE void Add_Repeated_Events();
    void DateStartChange(TField &aField);
    void DateEndChange(TField &aField);
};

class TQualityTestsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TQualityTestsQ(QObject *aOwner, const QString &aTableName);

    void AddCIClick(QObject *Sender) override;
};

class TMaintenanceQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TMaintenanceQ(QObject *aOwner, const QString &aTableName);

    void AddCIClick(QObject *Sender) override;
};

// Dataset classes of their tables with nothing of their own.
class TExportDetailsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TvqLiveQuery::TvqLiveQuery;
};

// Q_OBJECT matters even in an empty class: it gives the class its own name in the meta-object.
// Without it the object would report the base class's name.
class TProductionQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TvqLiveQuery::TvqLiveQuery;
};

class TOrganisationsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TvqLiveQuery::TvqLiveQuery;
};

// Registers the classes above by name.
void RegisterObjectsClasses();
