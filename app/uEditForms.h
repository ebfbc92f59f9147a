// The firm's edit forms, found by class name in place of the framework's generic edit form.
#pragma once

#include "comms/uCommunicationsForms.h"
#include "forms/uFrameworkForms.h"

#include <QPointer>

class TvqDBDependentTypesLookup;

class TProductsFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;

    void AfterCreate() override;
    void LoadCustomControlsAndRTTIMethods() override;

    QPointer<TvqPopupMenu> pmSpecifications;
};

class TSalesInvoicesFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;

    void AfterCreate() override;
    void pmActionsPopup() override;
};

class TCommunicationsFF : public TBaseCommunicationsFF
{
    Q_OBJECT
  public:
    using TBaseCommunicationsFF::TBaseCommunicationsFF;

    void LoadCustomControlsAndRTTIMethods() override;
};

class TCISFF : public TvqLinkTableForm
{
    Q_OBJECT
  public:
    using TvqLinkTableForm::TvqLinkTableForm;

    void LoadCustomControlsAndRTTIMethods() override;

    QPointer<TvqDBDependentTypesLookup> CategoryLookup;
    // The people a CI names are picked by name, once per form.
    bool StaffLookupsAdded = false;
};

class TStockPurchasesFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;

    void AfterCreate() override;
    void pmActionsPopup() override;
};

class TStockPurchaseItemsFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;

    void AfterCreate() override;
};

// Registers the classes above by name.
void RegisterEditFormsClasses();
