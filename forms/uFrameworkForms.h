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
#include "forms/uFormsHooks.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class TvqAction;
class TvqBusinessObject;
class TvqBusObjDBLayout;
class TvqDBSearchableTextCombo;
class TvqHelpContext;
class TvqPageControl;
class TvqPopupMenu;
class TvqReadOnlyDBLayout;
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
    // A record being made is not stored yet: its new ID names nothing.
    bool Nameable(int aValue) const override;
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
    // The record is being edited with something typed (a new record nobody typed into is none).
    bool HasUnsavedChanges();
    // The record's edits given up.
    void DiscardChanges();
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
    // The "Details" page: rows of a link table for the record, its comments and file notes, its
    // links (aSQLStr's "%0:d" takes the record ID).
    void ShowLinkTableChildRecordsDetails(const QString &aTable, const QString &aTitle,
                                          const QString &aSQLStr);
    void ShowLinkTableDetails(const QString &aLinkTable, const QString &aTitle,
                              const QString &aSQLStr) override
    {
        ShowLinkTableChildRecordsDetails(aLinkTable, aTitle, aSQLStr);
    }
    void ShowCommentsFileNotes(const QString &aTitle) override;
    void ShowLinks(const QString &aTitle, const QString &aSQLStr);
    // The "Images" drop button, once.
    void AddImagesViewerButton();
    // The record's image grid on the "Images" page, made on first use.
    void ShowImagesGrid();
    void AddImagesFromDisk();
    void PasteImageIntoNewRecord();
    // The HTML of the audit trail and of the comments and file notes (every stored text escaped).
    QString AuditTrailHTML(const QString &aTitle) const;
    QString CommentsFileNotesHTML(const QString &aTitle) const;

    std::function<void(QObject *Sender)> OnLoadItems;
    TvqBusinessObject *BusinessObject = nullptr;
    QWidget *Dataviewer = nullptr;
    QWidget *ToolbarSpacer1 = nullptr, *ToolbarSpacer2 = nullptr, *ToolbarSpacer3 = nullptr;
    TvqToolButton *tbCancel = nullptr, *tbDelete = nullptr, *tbNew = nullptr, *tbPost = nullptr,
                  *tbAuditTrail = nullptr;
    TvqPopupMenu *pmImages = nullptr;
    TvqEditFormSearchPanel *SearchPanel = nullptr;
    // The "Images" page's grid (the views layer's), once made.
    QPointer<QWidget> ImagesViewGrid;

  protected:
    void CreateGUI() override;
    void DoCloseQuery(bool &aCanClose) override;
    void showEvent(QShowEvent *event) override;
    // The "<Table> data" page, the layout's.
    TvqTabSheet *FirstPage() const;
    bool Editing() const;

    TvqPageControl *FPageControl = nullptr;
    TvqHelpContext *FHelpContext = nullptr;

    // The table names whose rows belong to the record (the master and its extensions).
    QStringList RecordTableNames() const;
    // Focuses "Details" (made again when closed), shows the content, and leaves the first tab
    // visible.
    void ShowInDetails(const TvqDetailsContent &aContent);

  private:
    void AddDetailsPage();
    bool FHelpAdded = false;
    TvqImagesPage FImagesPage;
};

class TvqBusObjDBLayoutForm : public TvqBusObjForm
{
    Q_OBJECT
  public:
    explicit TvqBusObjDBLayoutForm(TvqBusinessObject *aBusinessObject);
    ~TvqBusObjDBLayoutForm() override;

    bool IsBusObjDBLayoutForm() const override { return true; }
    bool LUsLoaded() const override { return FLUsLoaded; }
    void FocusFirstEditor() override;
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

    // The "Links" drop button of a table that creates links.
    virtual void AddLinksMenu();
    void AfterCreate() override {}
    void LoadCustomControlsAndRTTIMethods() override;

    // The layout of the aIndex-th extension; none out of range.
    TvqBusObjDBLayout *GetDetailsLayout(int aIndex) const;
    void SetColor(int aColour);
    // The read-only summary of a table's record under the editors of its page; none for a blank
    // script. The script's "[BO <table>]" (any case) takes the record's ID.
    TvqReadOnlyDBLayout *AddSummaryLayout(const QString &aTableName, const QString &aScript, QWidget *aPage);
    // The link commands, by the target named between the caption's double quotes.
    void AddNewLinkedRecordClick(const QString &aCaption);
    void AddLinkToOpenRecordClick(const QString &aCaption);
    void ViewLinkedRecordsClick();
    // The menus' items are enabled by the record's state when they open.
    void pmDetailLayoutsPopup();
    void pmDeletePopup();
    void pmLinksPopup();
    // A new-item action for the child table on the business object.
    void AddNewMenuItem(const QString &aChildTable, const std::function<void(TvqAction *)> &aHandler);
    // Whether the form is a window of its own.
    bool Floating() const { return isWindow(); }

    // Extension table names with their layouts, in the extensions' order.
    QStringList DetailsLayoutList;
    QList<QPointer<TvqBusObjDBLayout>> DetailsLayouts;
    QList<QPointer<TvqReadOnlyDBLayout>> SummaryLayouts;
    TvqPopupMenu *pmDelete = nullptr, *pmDetailLayouts = nullptr, *pmLinks = nullptr;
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
    void AddExtensionMenus();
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

  protected:
    // The size a form of a small table floats at until the user's own is kept.
    void DefaultFloatingSize(int aWidth, int aHeight);
};

class TvqLinkTableForm : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    explicit TvqLinkTableForm(TvqBusinessObject *aBusinessObject);

    void LoadItems() override;
    void LoadCustomControlsAndRTTIMethods() override;
};

// The framework's own tables' edit forms, registered by class name so the business objects pick
// them for their tables.
class TEditHistoryFF : public TvqLinkTableForm
{
    Q_OBJECT
  public:
    using TvqLinkTableForm::TvqLinkTableForm;
    void LoadCustomControlsAndRTTIMethods() override;

  protected:
    // The history is written by the server: no record is added or removed here.
    void showEvent(QShowEvent *event) override;
};

class TFileNotesFF : public TvqLinkTableForm
{
    Q_OBJECT
  public:
    using TvqLinkTableForm::TvqLinkTableForm;
    void LoadCustomControlsAndRTTIMethods() override;
};

class TImagesFF : public TvqLinkTableForm
{
    Q_OBJECT
  public:
    using TvqLinkTableForm::TvqLinkTableForm;
    void LoadItems() override;
};

class TConfigurationSettingsFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
};

class TSearchesFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
};

class TRegionsFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    explicit TRegionsFF(TvqBusinessObject *aBusinessObject);
    void AfterCreate() override;
    void LoadSettings() override;
    // A region may not be its own parent.
    static void CheckParent(TDataSet &aDataSet);
};

class TStatusFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    explicit TStatusFF(TvqBusinessObject *aBusinessObject);
    void LoadSettings() override;
    void LoadCustomControlsAndRTTIMethods() override;

    QString LinkTable;
};

class TTypesFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    explicit TTypesFF(TvqBusinessObject *aBusinessObject);
    void LoadSettings() override;
    void LoadCustomControlsAndRTTIMethods() override;
    // The link fields a type of aLinkTable may name: the constraints of that table that target
    // Types and the link fields its types already use, sorted.
    static QStringList LinkFieldList(const QString &aLinkTable);

    TvqDBSearchableTextCombo *LinkFieldCombo = nullptr;
};

class TLinksFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
    void LoadItems() override;
    void LoadCustomControlsAndRTTIMethods() override;
};

class TBusinessObjectsFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
    void AfterCreate() override;
    void LoadCustomControlsAndRTTIMethods() override;
    // The rows of aTable that belong to the business object of that ID, from its view script.
    static QString LinkedRowsSQL(const QString &aTable, int aID);
};

class TSQLToolButton;

class TResourcesFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
    void AfterCreate() override;
    void LoadCustomControlsAndRTTIMethods() override;
    // The run item shows or tests the current resource, by its component.
    void SQLMenuPopup();

    QAction *miExecuteReportDashboard = nullptr;
    TSQLToolButton *SQLToolbutton = nullptr;

  private:
    void ExecuteReportDashboardClick();
};

// The system tables' edit forms into the class registry, under their own names.
void RegisterSystemEditFormClasses();

// The class a record action looks in: "<unit>.<class>" where the unit is "uDB" or "uObjects" for
// dataset classes and "uFrameworkForms" or "uEditForms" for edit-form classes; none when no class
// of that group has the name.
const TvqRegisteredClass *RecordActionClass(const QString &aQualifiedName);
// The edit form the business-object layer creates when no "T<Table>FF" class is registered (the
// data layer's seam).
QWidget *CreateBusinessObjectEditForm(TvqBusinessObject &aBO, bool aLinkTableForm);
// Draws the pictures of an edit form's data buttons, so the first form a user opens does not read
// and draw them.
void WarmEditFormPictures();
