// The business-object edit forms: one window per business object with the record commands (New,
// Post, Cancel, Delete), the drop menus of its actions, a quick search box and a page control whose
// first page holds the layout generated for the table; docked beside the object's grid or floating
// on its own. The framework form adds the record actions its table's classes declare by name, the
// link-table form the combo of a row's owner.
#pragma once

#include "controls/uComboBoxes.h"
#include "data/uClassRegistry.h"
#include "data/uLiveQuery.h"
#include "forms/uForms.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class TvqAction;
class TvqBusinessObject;
class TvqBusObjDBLayout;
class TvqHelpContext;
class TvqPageControl;
class TvqPopupMenu;
class TvqTabSheet;
class TvqToolButton;

// The quick search box on the edit form's toolbar: shows the current record's display text and
// opens the record picked from the table's list. It never writes to the record.
class TvqEditFormSearchPanel : public TvqDBSearchableIDCombo
{
    Q_OBJECT
  public:
    TvqEditFormSearchPanel(QWidget *aOwner, TvqBusinessObject *aBusinessObject);

    int DropDownWidth = 300;

  protected:
    void UpdateData() override {}
    void InitPopup() override;
    void CloseUp() override;
    // Black while it has the focus, grey otherwise.
    void EditEnter() override;
    void EditExit() override;

  private:
    QPointer<TvqBusinessObject> FBusinessObject;
};

class TvqBusObjForm : public TvqForm, public IvqBusObjEditForm, public IvqStateForm, public IvqHelpContext
{
    Q_OBJECT
    Q_INTERFACES(IvqStateForm IvqHelpContext)
  public:
    explicit TvqBusObjForm(TvqBusinessObject *aBusinessObject);
    ~TvqBusObjForm() override;

    // Editing enables Cancel and Post and disables New and Delete; not editing the reverse.
    void SetDataButtons(bool aEditing) override;
    // The buttons as the dataset's present state asks.
    void UpdateDataButtons();
    TvqHelpContext *GetHelpContext() override;
    TvqPageControl *PageControl() override { return FPageControl; }
    bool IsBusObjDBLayoutForm() const override { return false; }

    void LoadItems() override;
    void FocusOnFirstPage();

    // The record commands; a failed post propagates with the buttons following the record.
    virtual void tbNewClick(QObject *Sender);
    virtual void tbPostClick(QObject *Sender);
    virtual void tbCancelClick(QObject *Sender);
    virtual void tbDeleteClick(QObject *Sender);
    // Posts a record being edited; false (after the message) when the post fails.
    virtual bool CanCloseAfterPost();
    // A page named after a registered business object opens only to a user of its level.
    virtual void PageChanging(int aNewIndex, bool &aAllowChange);
    virtual void ShowMapClick(QObject *Sender);
    void AuditTrailClick(QObject *Sender);

    // The drop menus, filled each time they open.
    virtual void pmActionsPopup();
    virtual void pmDashboardsPopup();
    virtual void pmGridItemsPopup();
    virtual void pmLinkTableItemsPopup();
    virtual void pmNewItemsPopup();
    virtual void pmRecentPopup();
    virtual void pmPrintReportsPopup();

    // The child grid of a table on its own page, run for the current record.
    void ShowChildGrid(const QString &aSendingTable, const QString &aLinkTable,
                       const QString &aSQLStr) override;

    std::function<void(QObject *Sender)> OnLoadItems;
    TvqBusinessObject *BusinessObject = nullptr;
    QWidget *Dataviewer = nullptr;
    QWidget *ToolbarSpacer1 = nullptr, *ToolbarSpacer2 = nullptr, *ToolbarSpacer3 = nullptr;
    TvqToolButton *tbCancel = nullptr, *tbDelete = nullptr, *tbNew = nullptr, *tbPost = nullptr,
                  *tbAuditTrail = nullptr;
    TvqPopupMenu *pmImages = nullptr;
    TvqEditFormSearchPanel *SearchPanel = nullptr;

  protected:
    void CreateGUI() override;
    void DoCloseQuery(bool &aCanClose) override;
    void showEvent(QShowEvent *event) override;
    // The "<Table> data" page, the layout's.
    TvqTabSheet *FirstPage() const;
    bool Editing() const;

    TvqPageControl *FPageControl = nullptr;
    TvqHelpContext *FHelpContext = nullptr;

  private:
    void AddDetailsPage();
    bool FHelpAdded = false;
};

class TvqBusObjDBLayoutForm : public TvqBusObjForm
{
    Q_OBJECT
  public:
    explicit TvqBusObjDBLayoutForm(TvqBusinessObject *aBusinessObject);
    ~TvqBusObjDBLayoutForm() override;

    bool IsBusObjDBLayoutForm() const override { return true; }
    bool LUsLoaded() const override { return FLUsLoaded; }
    bool ShowsShortcutLinksBar() const override { return ShowShortcutLinksBar; }
    void BindDataSet(TvqLiveQuery *aDataSet) override;
    void Dock(QWidget *aParent) override;
    void Float(bool aBringToFront) override;

    void LoadSettings() override;
    void SaveSettings() override;
    void LoadItems() override;
    void tbNewClick(QObject *Sender) override;
    void tbDeleteClick(QObject *Sender) override;
    void tbCloseClick(QObject *Sender) override;

    virtual void AddLinksMenu() {}
    void AfterCreate() override {}
    void LoadCustomControlsAndRTTIMethods() override;

    // The layout of the aIndex-th extension; none out of range.
    TvqBusObjDBLayout *GetDetailsLayout(int aIndex) const;
    void SetColor(int aColour);
    // A new-item action for the child table on the business object.
    void AddNewMenuItem(const QString &aChildTable, const std::function<void(TvqAction *)> &aHandler);
    // Whether the form is a window of its own.
    bool Floating() const { return isWindow(); }

    // Extension table names with their layouts, in the extensions' order.
    QStringList DetailsLayoutList;
    QList<QPointer<TvqBusObjDBLayout>> DetailsLayouts;
    std::function<void(QObject *Sender)> OnLoadCustomControlsAndRTTIMethods;
    TvqBusObjDBLayout *DataLayout = nullptr;
    bool SizeSetUp = false;
    bool ShowShortcutLinksBar = true;
    int UnparentedHeight = 0, UnparentedLeft = 0, UnparentedTop = 0, UnparentedWidth = 0;

  protected:
    void CreateGUI() override;
    void showEvent(QShowEvent *event) override;
    // The first floating show: the remembered size and place, kept on the screen.
    void SetUpFloatingSize();
    // The layouts take the datasets once these are open.
    void BindLayouts();
    // The floating bounds as the business-object layer reads them.
    void KeepUnparentedBounds();

    bool FLUsLoaded = false;

  private:
    void AddExtensionPages();
    void JustBeforeShow(QObject *Sender) { Q_UNUSED(Sender); }
};

class TvqFrameworkForm : public TvqBusObjDBLayoutForm
{
    Q_OBJECT
  public:
    explicit TvqFrameworkForm(TvqBusinessObject *aBusinessObject);

    void LoadCustomControlsAndRTTIMethods() override;
    // The record actions of one table's classes (aIndex 0: the form's own business object, n: its
    // n-th extension); answers how many were added.
    int AddRecordActions(const QString &aTableName, int aIndex);
    // Calls the action's method by name on the dataset or the edit form of its table.
    void RecordActionClick(TvqAction *aAction);
    // The "Add CI" button and the "CIS" child grid, once.
    void AddContinuousImprovement();

    bool ContinuousImprovementAdded = false;
};

class TvqLinkTableForm : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    explicit TvqLinkTableForm(TvqBusinessObject *aBusinessObject);

    void LoadItems() override;
    void LoadCustomControlsAndRTTIMethods() override;
};

// The class a record action looks in: "<unit>.<class>" where the unit is "uDB" or "uObjects" for
// dataset classes and "uFrameworkForms" or "uEditForms" for edit-form classes; none when no class
// of that group has the name.
const TvqRegisteredClass *RecordActionClass(const QString &aQualifiedName);
// The edit form the business-object layer creates when no "T<Table>FF" class is registered (the
// data layer's seam).
QWidget *CreateBusinessObjectEditForm(TvqBusinessObject &aBO, bool aLinkTableForm);
