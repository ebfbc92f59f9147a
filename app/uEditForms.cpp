/*
 * Adds menus, lookups and child grids to the framework's edit forms. Each override runs the
 * inherited step first and then works on what that step built, such as the toolbar, the layout and
 * the list of actions. Additions that must not be made twice are guarded by a pointer, a flag or a
 * search for the existing entry. Registration by class name at the end is what lets these classes
 * be found.
 */
#include "app/uEditForms.h"

#include "app/uProductSpecification.h"
#include "comms/uCommunicationsDatasetBase.h"
#include "controls/uLayoutControllers.h"
#include "controls/uLookups.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"

#include <QAction>
#include <QMenu>

void TProductsFF::AfterCreate()
{
    TvqFrameworkForm::AfterCreate();
    // An existing menu makes a repeated call do nothing. The level has to be above 50: a user at
    // 50 gets no menu, one at 51 does.
    if (pmSpecifications || !MainToolbar || !BusinessObject || DBObject()->FSecurityLevel <= 50)
        return;
    TvqLiveQuery *products = BusinessObject->Dataset();
    pmSpecifications = new TvqPopupMenu(this);
    pmSpecifications->setObjectName(QStringLiteral("pmSpecifications"));
    // Takes the command as a member pointer, so one helper serves all the entries. The menu keeps
    // a bare pointer to the dataset, which therefore has to exist whenever an entry is clicked.
    const auto add = [this, products](const QString &aCaption, void (TProductSpecification::*aCommand)(),
                                      int aImage = -1) {
        pmSpecifications->AddItem(
            aCaption,
            [products, aCommand](QObject *) {
                // Looked up at the click, not while the menu is built; when there is none, the
                // click does nothing.
                if (TProductSpecification *spec = TProductSpecification::Of(products))
                    (spec->*aCommand)();
            },
            QString(), aImage);
    };
    add(QStringLiteral("Generate Product Specification PDF"), &TProductSpecification::GenerateSpecification,
        159);
    add(QStringLiteral("Email Product Specification PDF"), &TProductSpecification::EmailSpecification, 95);
    pmSpecifications->addSeparator();
    add(QStringLiteral("Show Allergens Rapid Entry Form"), &TProductSpecification::ShowAllergensRapidEntry);
    add(QStringLiteral("Copy Nutritional, Allergen, Phys Param Settings from a Product You Pick"),
        &TProductSpecification::CopyAllFromProduct);
    add(QStringLiteral("Copy Nutritionals and Allergens from a Product"),
        &TProductSpecification::CopyNutritionalsAndAllergens);
    add(QStringLiteral("Copy Physical Parameters from a Product"),
        &TProductSpecification::CopyPhysicalParameters);
    add(QStringLiteral("Set Micros to default values"), &TProductSpecification::SetMicrosToDefaults);
    pmSpecifications->addSeparator();
    add(QStringLiteral("Check Product Completion"), &TProductSpecification::CheckCompletion, 189);
    if (TvqToolButton *button =
            MainToolbar->AddDropButton(QStringLiteral("&Specifications"), 166, pmSpecifications,
                                       QStringLiteral("Control of product spec"))) {
        // Not one of the standard buttons: its caption is drawn whatever the toolbar's text option.
        button->setProperty("ShowCaption", true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

void TProductsFF::LoadCustomControlsAndRTTIMethods()
{
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    AddContinuousImprovement();
}

void TCommunicationsFF::LoadCustomControlsAndRTTIMethods()
{
    // Read before the inherited call, which may set it. Only the call that turns it from false to
    // true goes on to add the report; a call that finds it already true, or leaves it false,
    // returns.
    const bool first = !FLUsLoaded;
    TBaseCommunicationsFF::LoadCustomControlsAndRTTIMethods();
    // The business object keeps its actions when a later form is made for it.
    if (!first || !FLUsLoaded || !BusinessObject ||
        (BusinessObject->ActionsList &&
         BusinessObject->ActionsList->ActionByCaption(QStringLiteral("Print Letter"))))
        return;
    TvqBusinessObject *bo = BusinessObject;
    // The action can outlive this form, so it captures the business object and not the form.
    bo->AddReport(
        QStringLiteral("Print Letter"),
        [bo](TvqAction *) {
            // A dataset of another class gives null here, and the click then prints nothing.
            if (auto *mail = qobject_cast<TBaseCommunicationsQ *>(bo->Dataset()))
                mail->PrintLetter();
        },
        true);
}

void TCISFF::LoadCustomControlsAndRTTIMethods()
{
    TvqLinkTableForm::LoadCustomControlsAndRTTIMethods();
    // The flag is set only once the lookups are loaded and a layout exists, so a call that comes
    // too early leaves the work to a later one.
    if (!StaffLookupsAdded && FLUsLoaded && DataLayout) {
        // The staff columns carry no foreign key the layout could find its lookup by.
        StaffLookupsAdded = true;
        // A field the layout does not show is passed over.
        for (const QString &field :
             {QStringLiteral("StaffNotifyingID"), QStringLiteral("StaffResponsibleID")})
            if (DataLayout->FindItemByFieldName(field))
                DataLayout->SubstituteBusObjCombo(field, QStringLiteral("People"), QString());
    }
    // The pointer clears itself when the control is destroyed, so the lookup is made once for as
    // long as it lives.
    if (CategoryLookup || !FLUsLoaded || !DataLayout ||
        !DataLayout->FindItemByFieldName(QStringLiteral("CategoryID")))
        return;
    // The categories of the table the CI was raised on.
    CategoryLookup = new TvqDBDependentTypesLookup(
        DataLayout, QStringLiteral("Types"), QStringLiteral("CISCategoryList"), QStringLiteral("LinkTable"));
    // The lookup gets its field, source and table before it takes the place of the layout's own
    // control for CategoryID.
    CategoryLookup->setObjectName(QStringLiteral("CISCategoryIDDependentLU"));
    CategoryLookup->SetDataField(QStringLiteral("CategoryID"));
    CategoryLookup->SetDataSource(DataLayout->Datasource);
    CategoryLookup->SetTableName(QStringLiteral("CIS"));
    CategoryLookup->SetColour(0xB6DCC5);
    DataLayout->SubstituteControl(CategoryLookup, QStringLiteral("CategoryID"));
}

void TSalesInvoicesFF::AfterCreate()
{
    TvqFrameworkForm::AfterCreate();
    AddContinuousImprovement();
    if (BusinessObject)
        BusinessObject->AddChildGridItem(QStringLiteral("Communications"), QStringLiteral("LinkID"));
}

void TSalesInvoicesFF::pmActionsPopup()
{
    TvqFrameworkForm::pmActionsPopup();
    QMenu *menu = MainToolbar->pmActions;
    // Without a business object or the field, the order counts as not being an internet order.
    const TField *customer =
        BusinessObject ? BusinessObject->FindField(QStringLiteral("CustomersID")) : nullptr;
    // The confirmation goes to the address of an internet order only.
    const bool internetOrder = customer && customer->AsInteger() == 540444;
    // Everything is enabled first, which undoes any disabling by the inherited step; the
    // confirmation is then set by the customer. Reversing the two would leave it enabled for all
    // orders.
    for (QAction *a : menu->actions()) {
        a->setEnabled(true);
        if (a->objectName() == QLatin1String("Email_Internet_Order_Confirmation"))
            a->setEnabled(internetOrder);
    }
}

void TStockPurchasesFF::AfterCreate()
{
    TvqFrameworkForm::AfterCreate();
    AddContinuousImprovement();
    if (BusinessObject)
        BusinessObject->AddChildGridItem(QStringLiteral("Communications"), QStringLiteral("LinkID"));
}

void TStockPurchasesFF::pmActionsPopup()
{
    TvqFrameworkForm::pmActionsPopup();
    // A missing field counts as not sent. The comparison is strict: status 10908 keeps the entry
    // disabled, 10909 enables it.
    const TField *status = BusinessObject ? BusinessObject->FindField(QStringLiteral("StatusID")) : nullptr;
    // Only an order already sent to the supplier can be received.
    const bool sent = status && status->AsInteger() > 10908;
    // Only this entry is touched; the others keep the state the inherited step gave them.
    for (QAction *a : MainToolbar->pmActions->actions())
        if (a->objectName() == QLatin1String("Mark_Received"))
            a->setEnabled(sent);
}

void TStockPurchaseItemsFF::AfterCreate()
{
    TvqFrameworkForm::AfterCreate();
    AddContinuousImprovement();
    if (!BusinessObject)
        return;
    // These grids are added with an empty link field, unlike the Communications grids above, which
    // name LinkID.
    for (const char *child : {"SalesInvoiceItems", "StockAdjustments", "IngredientsUsed"})
        BusinessObject->AddChildGridItem(QString::fromLatin1(child), QString());
}

void RegisterEditFormsClasses()
{
    const QString unit = QStringLiteral("uEditForms");
    RegisteredClasses().RegisterEditFormClass<TCISFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TCommunicationsFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TProductsFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TSalesInvoicesFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TStockPurchasesFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TStockPurchaseItemsFF>(unit);
}
