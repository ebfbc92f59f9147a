// The framework's small pick-and-edit windows: a searchable list that opens the picked record of
// a business object, a searchable check list that gives back picked texts or IDs, the editors of
// one table's Status and Types values, the pickers of template texts (Comments) and of Types names
// with add, edit and delete, and the check list of e-mail addresses. Each keeps its place and
// colour per settings name.
#pragma once

#include "data/uMemIni.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class IvqBOSearchForm;
class QListWidget;
class QSplitter;
class TvqLinkTableLinkFieldList;
class TvqPopupMenu;
class TvqSearchableCheckList;
class TvqSearchableList;
class TvqBusinessObject;
class TvqToolbar;
struct TvqCheckListPick;
struct TvqListPickRequest;
struct TvqListPickResult;

class TvqBaseListForm : public QDialog, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqBaseListForm(QWidget *aOwner, const QString &aIniName);
    ~TvqBaseListForm() override;

    virtual void DoCloseQuery();
    void LoadSettings() override;
    void SaveSettings() override;
    virtual void tbCloseClick(QObject *Sender);
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override { FIni = std::move(aIni); }
    TvqMemIni *GetIni() override { return FIni.get(); }
    void AddDeActivation();
    void SetPosition(int aTop, int aLeft, int aHeight, int aWidth);
    void MainToolBarClick(QObject *Sender);
    // Modal show (a test's runner takes it over); true when the user picked (not cancelled).
    bool ShowModal();

    bool SettingsLoaded = false;
    QString IniName;
    TvqToolbar *MainToolbar = nullptr;
    TvqPopupMenu *PopupMenu = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

    std::unique_ptr<TvqMemIni> FIni;

  private:
    bool FCloseOnDeactivate = false;
};

class TvqSearchableCheckListForm : public TvqBaseListForm
{
    Q_OBJECT
  public:
    TvqSearchableCheckListForm(QWidget *aOwner, const QString &aIniName, bool aMultiSelect = false);

    QString SQLStr() const { return FSQLStr; }
    void SetSQLStr(const QString &aSQLStr);
    QString ResourceName() const { return FResourceName; }
    virtual void SetResourceName(const QString &aResourceName);
    bool MultiSelect() const;
    int SelectedID() const;
    void SetSelectedID(int aID);
    // Ticked IDs joined by ", " in multi-select mode, else ''.
    QString SelectedIDs() const;
    void SetSelectedIDs(const QString &aIDs);
    QString SelectedItems() const;
    void SetSelectedItems(const QString &aItems);
    QString CommaText() const;
    void SetCommaText(const QString &aText);
    QStringList SearchListItems() const;
    int ItemsCount() const;
    void CheckAnItem(const QString &aValue);
    void CheckItems(const QStringList &aItems);
    void RefreshClick();
    void UncheckAllClick();
    static int PickStatusIDForTable(const QString &aTableName);

    TvqSearchableCheckList *SearchableCheckList = nullptr;

  protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Rows deleted: nothing ticked, the rows read again, and "done".
    void RefreshAfterDelete();
    bool FDoubleClickCloses = true;

  private:
    QString FResourceName;
    QString FSQLStr;
};

class TvqSearchableListForm : public TvqBaseListForm
{
    Q_OBJECT
  public:
    TvqSearchableListForm(QWidget *aOwner, const QString &aIniName);

    QString SQLStr() const { return FSQLStr; }
    void SetSQLStr(const QString &aSQLStr);
    // A statement with parameters, bound by name; run by the form itself (Refresh runs it again).
    void SetSQLStr(const QString &aSQLStr, const QVariantMap &aParams);
    QString SearchText() const;
    void SetSearchText(const QString &aText);
    QString BOTableName() const { return FBOTableName; }
    void SetBOTableName(const QString &aTableName);
    int ID() const;
    int Count() const;
    void AssignIcon(const QPixmap &aBMP);
    void OpenSelected();
    void RefreshClick();

    TvqSearchableList *SearchableList = nullptr;

  protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    void FetchWithParams();
    QString FSQLStr;
    QVariantMap FParams;
    QString FBOTableName;
};

class TvqLinkTableListForm : public TvqBaseListForm
{
    Q_OBJECT
  public:
    TvqLinkTableListForm(QWidget *aOwner, const QString &aTableName, const QString &aLinkTable,
                         const QString &aLinkField);
    void Fetch();
    void InsertClick();
    void EditClick();
    void DeleteClick();
    void SaveClick();
    void CloseWithSave();
    void UpdateSaveButton();
    void tbCloseClick(QObject *Sender) override;

    TvqLinkTableLinkFieldList *ListBox = nullptr;
};

class TvqStatusEditForm : public TvqLinkTableListForm
{
    Q_OBJECT
  public:
    explicit TvqStatusEditForm(QWidget *aOwner);
    QString LinkTableName() const { return FLinkTableName; }
    void SetLinkTableName(const QString &aName);

  private:
    QString FLinkTableName;
};

class TvqTypesEditForm : public TvqLinkTableListForm
{
    Q_OBJECT
  public:
    explicit TvqTypesEditForm(QWidget *aOwner);
    QString LinkTableName() const { return FLinkTableName; }
    void SetLinkTableName(const QString &aName);
    void LinkFieldSelected();

    QListWidget *TypeList = nullptr;
    QSplitter *Splitter = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QString FLinkTableName;
};

class TvqAddTextFromCommentsForm : public TvqSearchableCheckListForm
{
    Q_OBJECT
  public:
    explicit TvqAddTextFromCommentsForm(QWidget *aOwner = nullptr);
    QString Execute(const QString &aLinkTable);
    QString Execute(const QString &aLinkTable, int aLinkID);
    void AddComment();
    void EditComment();
    void DeleteComments();

    QString LinkTable;
    int LinkID = 0;
};

class TvqAddTextFromTypesForm : public TvqSearchableCheckListForm
{
    Q_OBJECT
  public:
    explicit TvqAddTextFromTypesForm(QWidget *aOwner = nullptr);
    static TvqAddTextFromTypesForm *Global();
    QString Execute(const QString &aLinkTable, const QString &aLinkField);
    void AddType();
    void EditType();
    void DeleteType();

    QString LinkTable;
    QString LinkField;
};

class TvqEmailAddressesListForm : public TvqSearchableCheckListForm
{
    Q_OBJECT
  public:
    explicit TvqEmailAddressesListForm(QWidget *aOwner = nullptr);
    void LoadAllEmails();
    void LoadLinkedEmails(const QString &aEmailAddress);
    QStringList SelectedEmails() const;
};

// The dialog service's pick lists, answered by the list forms.
TvqListPickResult ListFormsPicker(const TvqListPickRequest &aRequest);
// The searchable list form a business object searches and picks with (owned by the caller).
std::unique_ptr<IvqBOSearchForm> MakeBOSearchForm(TvqBusinessObject &aBO);
// The controls' check-list picks (IDs ticked at the start), answered by the check-list form.
TvqListPickResult ListFormsCheckListPicker(const TvqCheckListPick &aPick);
