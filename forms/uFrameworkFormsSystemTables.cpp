// The edit forms of the framework's own tables: each adjusts the generated layout, the caption, the
// size or the record commands of the framework form for its table.
#include "forms/uFrameworkForms.h"

#include "controls/uBaseInputForm.h"
#include "controls/uLayoutControllers.h"
#include "controls/uSQLToolButton.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uResources.h"
#include "data/uSystemTablesQ.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QShowEvent>

namespace {

// Reads only a dataset that the business object has already created, so a caption or menu can ask
// for a field without causing a fetch. The answer is null for a null object, for a dataset not
// created or not open, and for an unknown field name, so callers test it before use.
const TField *FieldOf(const TvqBusinessObject *aBO, const QString &aName)
{
    const TvqLiveQuery *ds = aBO ? aBO->DatasetIfCreated() : nullptr;
    return ds && ds->Active() ? ds->FindField(aName) : nullptr;
}

// An absent field and a blank one both give empty text. Where the difference matters, FieldOf is
// asked first, as TLinksFF::LoadItems does.
QString TextOf(const TvqBusinessObject *aBO, const QString &aName)
{
    const TField *f = FieldOf(aBO, aName);
    return f ? f->AsString() : QString();
}

// The link-field combo of a type: its list is read again for the record's link table each time it
// opens.
class TTypesLinkFieldCombo : public TvqDBSearchableTextCombo
{
  public:
    TTypesLinkFieldCombo(QWidget *aOwner, TvqBusinessObject *aBO)
        : TvqDBSearchableTextCombo(aOwner,
                                   QStringLiteral(" SELECT Name  FROM Information.Constraints  WHERE "
                                                  "TargetTable = 'Types'  "),
                                   true),
          FBO(aBO)
    {
    }

  protected:
    // The query passed to the constructor is not narrowed to one table. Here the list is replaced
    // by the names for the LinkTable now in the record, which may have been edited since the last
    // opening.
    void Popup() override
    {
        SearchableList->SetCommaText(
            TStringList(TTypesFF::LinkFieldList(TextOf(FBO, QStringLiteral("LinkTable")))).CommaText());
        // Set before the base opens the list, because the names are already in place.
        SearchableList->Filled = true;
        TvqDBSearchableTextCombo::Popup();
    }

  private:
    // Becomes null when the business object is deleted. TextOf then answers empty text and the
    // popup still works.
    QPointer<TvqBusinessObject> FBO;
};

} // namespace

// Fills in only the sizes that are still zero or less, so a stored size wins. It must therefore
// run after the base LoadSettings. With a stored width of 500 and no stored height, a call with
// 280, 280 keeps 500 and records 280 as the height.
void TvqFrameworkForm::DefaultFloatingSize(int aWidth, int aHeight)
{
    if (UnparentedHeight <= 0)
        UnparentedHeight = aHeight;
    // The window itself is resized only for a missing width, and at its present height. A default
    // height is just recorded before KeepUnparentedBounds runs.
    if (UnparentedWidth <= 0) {
        UnparentedWidth = aWidth;
        resize(aWidth, height());
    }
    KeepUnparentedBounds();
}

// ---------------------------------------------------------------------------------------------

void TEditHistoryFF::showEvent(QShowEvent *event)
{
    TvqLinkTableForm::showEvent(event);
    // The loop takes the addresses of the members so that it can set them to null after deleting
    // the buttons. A form can be shown more than once, and the next show must find nothing left to
    // delete.
    for (TvqToolButton **button : {&tbNew, &tbDelete})
        if (*button) {
            delete *button;
            *button = nullptr;
        }
}

void TEditHistoryFF::LoadCustomControlsAndRTTIMethods()
{
    // The flag is read before the base call and tested again after it, so the steps below run only
    // in the call that turns FLUsLoaded from false to true. Later calls would substitute the
    // controls a second time. The other forms here use the same pattern.
    const bool first = !FLUsLoaded;
    TvqLinkTableForm::LoadCustomControlsAndRTTIMethods();
    if (!first || !FLUsLoaded || !DataLayout)
        return;
    DataLayout->ChangeFontBold(QStringLiteral("ChangeType"));
    // A layout without StatusID keeps just the bold ChangeType.
    if (!DataLayout->FindItemByFieldName(QStringLiteral("StatusID")))
        return;
    // The combo goes in first, because the read-only setting and the colour below look the control
    // up by field name and have to reach the combo, not the editor it replaces.
    DataLayout->SubstituteBusObjCombo(QStringLiteral("StatusID"), QStringLiteral("Status"), QString());
    DataLayout->ChangeControlReadOnly(QStringLiteral("StatusID"));
    if (QWidget *status = DataLayout->FindControlByFieldName(QStringLiteral("StatusID"))) {
        // A TColor keeps its bytes in the order blue, green, red, so 0xDFDBB5 is red B5, green DB
        // and blue DF, a pale blue.
        SetWidgetColour(status, ColorFromTColor(0xDFDBB5));
        // The lookup has no read-only state of its own.
        status->setEnabled(false);
    }
}

void TFileNotesFF::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqLinkTableForm::LoadCustomControlsAndRTTIMethods();
    if (first && FLUsLoaded && DataLayout && DataLayout->FindItemByFieldName(QStringLiteral("FileName")))
        DataLayout->SubstituteFileNameCombo(QStringLiteral("FileName"));
}

void TImagesFF::LoadItems()
{
    TvqLinkTableForm::LoadItems();
    // The caption is built again after each load. Without an open dataset it stays as the base
    // left it.
    const TvqLiveQuery *ds = BusinessObject ? BusinessObject->DatasetIfCreated() : nullptr;
    if (!ds || !ds->Active())
        return;
    QString table;
    int id = 0;
    if (const auto *link = qobject_cast<const TvqLinkTableQ *>(ds)) {
        table = link->LinkTable();
        id = link->LinkID;
    }
    // A dataset opened for one record rather than for an owner reads them from the row.
    if (table.isEmpty())
        table = TextOf(BusinessObject, QStringLiteral("LinkTable"));
    // The ID falls back on its own, apart from the table name, since a dataset can know its table
    // and still have a LinkID of 0. If the row has no LinkID either, the caption shows 0.
    if (id == 0)
        if (const TField *f = FieldOf(BusinessObject, QStringLiteral("LinkID")))
            id = f->AsInteger();
    setWindowTitle(Format(QStringLiteral("Image data for the %s table. Record ID: %d. Table includes large "
                                         "images, not shown here."),
                          {table, id}));
}

// ---------------------------------------------------------------------------------------------

TRegionsFF::TRegionsFF(TvqBusinessObject *aBusinessObject) : TvqFrameworkForm(aBusinessObject)
{
    resize(350, 450);
}

void TRegionsFF::LoadSettings()
{
    TvqFrameworkForm::LoadSettings();
    // Comes after the base call, which may have read a stored size. The size set in the
    // constructor holds until then.
    DefaultFloatingSize(350, 450);
}

void TRegionsFF::AfterCreate()
{
    TvqLiveQuery *ds = BusinessObject ? BusinessObject->DatasetIfCreated() : nullptr;
    if (!ds || !ds->FindField(QStringLiteral("ParentID")))
        return;
    // The handler already on the dataset is kept and runs after the check. When the check throws,
    // that handler is not reached and the post is abandoned. The lambda holds a copy of the
    // handler and no pointer to the form, so it does not depend on the form's lifetime.
    TDataSet::TDataSetNotifyEvent before = ds->BeforePost;
    ds->BeforePost = [before](TDataSet &aDataSet) {
        CheckParent(aDataSet);
        if (before)
            before(aDataSet);
    };
}

// Refuses a region that names itself as its parent. Row 1 is exempt: ID 1 with ParentID 1 passes,
// ID 5 with ParentID 5 throws, and ID 5 with ParentID 1 or null passes. Throwing from BeforePost
// is what stops the row from being posted.
void TRegionsFF::CheckParent(TDataSet &aDataSet)
{
    const TField *id = aDataSet.FindField(QStringLiteral("ID"));
    const TField *parent = aDataSet.FindField(QStringLiteral("ParentID"));
    if (id && parent && id->AsInteger() > 1 && !parent->IsNull() && parent->AsInteger() == id->AsInteger())
        throw Exception(QStringLiteral("ParentID field and ID field must not be the same, change cancelled"));
}

// ---------------------------------------------------------------------------------------------

TStatusFF::TStatusFF(TvqBusinessObject *aBusinessObject) : TvqFrameworkForm(aBusinessObject)
{
    resize(280, 280);
}

void TStatusFF::LoadSettings()
{
    TvqFrameworkForm::LoadSettings();
    DefaultFloatingSize(280, 280);
}

void TStatusFF::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    if (!first || !FLUsLoaded)
        return;
    setWindowTitle(Format(QStringLiteral("Editing StatusID in the %s table."), {LinkTable}));
    // Hidden and not deleted, so tbDelete remains a valid pointer for other code that uses the
    // button.
    if (tbDelete)
        tbDelete->setVisible(false);
}

// ---------------------------------------------------------------------------------------------

TTypesFF::TTypesFF(TvqBusinessObject *aBusinessObject) : TvqFrameworkForm(aBusinessObject)
{
    resize(280, 280);
}

void TTypesFF::LoadSettings()
{
    TvqFrameworkForm::LoadSettings();
    DefaultFloatingSize(280, 280);
}

void TTypesFF::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    if (!first || !FLUsLoaded || !DataLayout || !DataLayout->FindItemByFieldName(QStringLiteral("LinkField")))
        return;
    // The layout is the combo's parent and frees it. The combo gets its data source and field
    // before SubstituteControl puts it in the place of the generated LinkField editor.
    LinkFieldCombo = new TTypesLinkFieldCombo(DataLayout, BusinessObject);
    LinkFieldCombo->setObjectName(QStringLiteral("LinkFieldCombo"));
    LinkFieldCombo->SetDataSource(DataLayout->Datasource);
    LinkFieldCombo->SetDataField(QStringLiteral("LinkField"));
    // In blue, green, red order this is red FD, green EB and blue DB, a pale orange.
    SetWidgetColour(LinkFieldCombo, ColorFromTColor(0xDBEBFD));
    DataLayout->SubstituteControl(LinkFieldCombo, QStringLiteral("LinkField"));
}

// Joins the constraint names of the table with the link fields that its Types rows already use.
// UNION drops duplicates: a constraint StatusID and rows with StatusID and TypeID give StatusID,
// TypeID. Table names are compared without regard to case, and the result is sorted.
QStringList TTypesFF::LinkFieldList(const QString &aLinkTable)
{
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT Name FROM Information.Constraints WHERE UPPER(TargetTable) = 'TYPES' "
                       " AND UPPER(TableName) = UPPER(:LinkTable) "
                       " UNION "
                       " SELECT DISTINCT LinkField FROM Types WHERE UPPER(LinkTable) = UPPER(:LinkTable) "
                       " AND LinkField IS NOT NULL "
                       " ORDER BY 1 "),
        {{QStringLiteral("LinkTable"), aLinkTable}});
    QStringList names;
    // A query that returned nothing readable gives an empty list, so the combo opens empty.
    if (!rows || !rows->Active() || rows->FieldCount() == 0)
        return names;
    for (rows->First(); !rows->Eof(); rows->Next())
        names << rows->Fields()[0]->AsString();
    return names;
}

// ---------------------------------------------------------------------------------------------

void TLinksFF::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    if (!first || !FLUsLoaded || !DataLayout)
        return;
    // The four raw editors are hidden, and each pair of table name and ID is handed to one
    // link-table combo instead.
    for (const char *field : {"StartTable", "StartID", "EndTable", "EndID"})
        DataLayout->HideItemByFieldName(QString::fromLatin1(field));
    DataLayout->AddLinkTableCombo(true, QStringLiteral("StartTable"), QStringLiteral("StartID"));
    DataLayout->AddLinkTableCombo(true, QStringLiteral("EndTable"), QStringLiteral("EndID"));
}

void TLinksFF::LoadItems()
{
    TvqFrameworkForm::LoadItems();
    // Tests for the field itself, since empty text could also mean a blank StartTable. Without the
    // field the caption stays as the base set it.
    if (FieldOf(BusinessObject, QStringLiteral("StartTable")))
        setWindowTitle(Format(QStringLiteral("Data linking %s and %s tables."),
                              {TextOf(BusinessObject, QStringLiteral("StartTable")),
                               TextOf(BusinessObject, QStringLiteral("EndTable"))}));
}

// ---------------------------------------------------------------------------------------------

void TBusinessObjectsFF::AfterCreate()
{
    TvqFrameworkForm::AfterCreate();
    const std::pair<const char *, const char *> grids[] = {
        {"Searches linked to this BusinessObject", "Searches"},
        {"Resources linked to this BusinessObject", "Resources"},
        {"Status Records linked to this BusinessObject", "Status"},
        {"Types Records linked to this BusinessObject", "Types"},
    };
    for (const auto &[caption, table] : grids) {
        const QString linked = QString::fromLatin1(table);
        // Null when no business object has this name. The action is still added, with image index
        // -1.
        const TvqBusinessObject *bo = BusinessObjectByName(linked);
        // The action is added to the business object and may outlive the form, so it holds a
        // guarded pointer and its own copy of the table name. The record ID is read at the click,
        // not here, so the grid shows the rows of the record current at that moment.
        TvqAction *a = BusinessObject->AddAction(
            QString::fromLatin1(caption),
            [form = QPointer<TBusinessObjectsFF>(this), linked](TvqAction *) {
                if (form && form->BusinessObject)
                    form->ShowChildGrid(QStringLiteral("BusinessObjects"), linked,
                                        LinkedRowsSQL(linked, form->BusinessObject->ID()));
            },
            atChildGrid, atRecord, 0, bo ? bo->ImageIndex : -1);
        a->LinkTable = linked;
    }
}

// Uses the view script of the linked table's business object as a Format template and puts the
// condition into its placeholder. An unknown table gives empty text.
QString TBusinessObjectsFF::LinkedRowsSQL(const QString &aTable, int aID)
{
    TvqBusinessObject *bo = BusinessObjectByName(aTable);
    if (!bo)
        return QString();
    // The linked rows hold the name of their table, not an ID, so a subselect turns the
    // BusinessObjects ID into that name. For ID 7 the inner part ends in WHERE ID = 7.
    const QString condition = Format(QStringLiteral(" WHERE LinkTable = ( SELECT Name \r                     "
                                                    "FROM BusinessObjects \r                     WHERE ID = "
                                                    "%d ) "),
                                     {aID});
    return Format(bo->ViewScript(), {condition});
}

void TBusinessObjectsFF::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    // The scripts keep their plain editors: the database is always Unicode here.
    if (first && FLUsLoaded && DataLayout)
        DataLayout->AddIconCombo(QStringLiteral("Icon"));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Compared exactly, including case, both when the menu text is chosen and when the item is
// clicked.
const QString PascalScriptAction = QStringLiteral("Pascal Script Action");

// The component of the record: from the loaded resource, else from its type (a row added since
// the resources were read).
QString ComponentOf(const TvqBusinessObject *aBO)
{
    const int id = aBO->ID();
    // The resource counts only if it carries the very ID asked for. Otherwise the type row is read
    // from the database.
    if (const TvqResource *res = ResourceByID(id); res && res->ID == id)
        return res->Component;
    const TField *type = FieldOf(aBO, QStringLiteral("ComponentID"));
    if (!type || type->IsNull())
        return QString();
    const std::unique_ptr<TMemDataSet> row = ExecQRows(
        QStringLiteral("SELECT Name FROM Types WHERE ID = :ID"), {{QStringLiteral("ID"), type->AsInteger()}});
    return row && row->Active() && !row->IsEmpty() ? row->Fields()[0]->AsString() : QString();
}

} // namespace

void TResourcesFF::AfterCreate()
{
    TvqFrameworkForm::AfterCreate();
    TvqLiveQuery *ds = BusinessObject ? BusinessObject->DatasetIfCreated() : nullptr;
    // A second call finds the button in place and leaves, so the menu items and the popup handler
    // are not added twice.
    if (SQLToolbutton || !MainToolbar || !ds)
        return;
    SQLToolbutton = new TSQLToolButton(ds, MainToolbar, QStringLiteral("SQLStr"));
    auto *menu = qobject_cast<TvqPopupMenu *>(SQLToolbutton->menu());
    if (!menu)
        return;
    // The dataset is looked up again at each click. If it is gone or is not a TResourcesQ, the
    // menu items do nothing.
    const auto resources = [this] {
        return BusinessObject ? qobject_cast<TResourcesQ *>(BusinessObject->DatasetIfCreated()) : nullptr;
    };
    menu->addSeparator();
    // This text is only a start value: SQLMenuPopup rewrites it before the menu appears.
    miExecuteReportDashboard = menu->AddItem(
        QStringLiteral("Show"), [this](QObject *) { ExecuteReportDashboardClick(); }, QString(), 30);
    menu->AddItem(
        QStringLiteral("Refresh Database Resources"),
        [resources](QObject *) {
            if (TResourcesQ *q = resources())
                q->RefreshResourcesClick();
        },
        QStringLiteral(
            "When you have updated Resources, click here to synchronize the App with your changes"),
        48);
    if (CurrentSecurityLevel() >= 100) {
        menu->addSeparator();
        menu->AddItem(
            QStringLiteral("Reverse Engineer this record to SQL"),
            [resources](QObject *) {
                if (TResourcesQ *q = resources())
                    q->ReverseEngineerResourceClick();
            },
            QString(), 32);
    }
    // Qt sends aboutToShow before the menu is drawn, so text and image match the record current at
    // each opening.
    connect(menu, &QMenu::aboutToShow, this, [this] { SQLMenuPopup(); });
}

void TResourcesFF::SQLMenuPopup()
{
    if (!miExecuteReportDashboard || !BusinessObject)
        return;
    const QString component = ComponentOf(BusinessObject);
    const bool script = component == PascalScriptAction;
    // A script record gives "Test Pascal Script Action" with image 195. A component called Grid
    // would give "Show Grid" with image 30.
    miExecuteReportDashboard->setText((script ? QStringLiteral("Test ") : QStringLiteral("Show ")) +
                                      component);
    if (auto *menu = qobject_cast<TvqPopupMenu *>(miExecuteReportDashboard->parent()))
        menu->SetImageIndex(miExecuteReportDashboard, script ? 195 : 30);
}

void TResourcesFF::ExecuteReportDashboardClick()
{
    if (!BusinessObject)
        return;
    TvqResource *res = ResourceByID(BusinessObject->ID());
    // A loaded script resource is run by its own test method. In the other cases the dataset
    // executes the resource of its current record.
    if (res && res->ID == BusinessObject->ID() && res->Component == PascalScriptAction)
        res->TestScriptClick();
    else if (auto *q = qobject_cast<TResourcesQ *>(BusinessObject->DatasetIfCreated()))
        q->ExecuteResourceClick();
}

void TResourcesFF::LoadCustomControlsAndRTTIMethods()
{
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    // The lookup of tables replaces the generated editor only if the layout has a TargetTable
    // item.
    if (first && FLUsLoaded && DataLayout && DataLayout->FindItemByFieldName(QStringLiteral("TargetTable")))
        DataLayout->SubstituteBusObjLinkTableCombo(QStringLiteral("TargetTable"));
}

// ---------------------------------------------------------------------------------------------

void RegisterSystemEditFormClasses()
{
    // The record actions of these forms are looked up in this unit's group.
    const QString unit = QStringLiteral("uFrameworkForms");
    // A form class added to this unit needs a line here with the same group name.
    RegisteredClasses().RegisterEditFormClass<TEditHistoryFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TFileNotesFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TImagesFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TConfigurationSettingsFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TSearchesFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TRegionsFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TStatusFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TTypesFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TLinksFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TBusinessObjectsFF>(unit);
    RegisteredClasses().RegisterEditFormClass<TResourcesFF>(unit);
}
