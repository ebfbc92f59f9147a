// The details panels of the database utility's first page: a table's or view's columns, indexes,
// constraints, triggers, dependencies and definition; the functions and procedures with a
// parameter panel built from the catalog and Execute; and the server's jobs, stores and store
// files with their maintenance. Scripts that create objects go to the utility's SQL editor, never
// straight to the server.
#pragma once

#include "controls/uLayoutControllers.h"
#include "platform/engine/Engine.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TvqDataGrid;
class TvqPopupMenu;
class TvqSyntaxEdit;

// The dependency grids are filled while this is on; the first failure to fill one turns it off for
// the rest of the run. On when a utility is made.
bool &DBUtilDependenciesSwitch();

class TDBDetailsLayout : public TvqBaseLayout
{
    Q_OBJECT
  public:
    TDBDetailsLayout(QWidget *aOwner, const QString &aIniName);

    QString DatabaseName() const { return FDatabaseName; }
    virtual void SetDatabaseName(const QString &aName);
    QString DBObjectName() const { return FDBObjectName; }
    virtual void SetDBObjectName(const QString &aName);
    QString Title() const { return FTitle; }
    void SetTitle(const QString &aTitle);
    QString SQLDefinition() const { return FSQLDefinition; }
    void SetSQLDefinition(const QString &aText);

    QLabel *TitlePanel = nullptr;
    QLineEdit *DBObjectNameEdit = nullptr;
    TvqSyntaxEdit *SQLDefMemo = nullptr;
    TvqLayoutGroup *SQLDefGroup = nullptr;

  protected:
    // The first value of a catalog query run in the layout's database ('' without a row).
    QString FirstValue(const QString &aSQL, const TEngineParams &aParams = {}) const;
    QStringList FirstColumn(const QString &aSQL) const;
    // A grid of the layout's catalog reads, captioned for its group.
    TvqDataGrid *MakeGrid(const QString &aName);
    // Runs the grid's text in the layout's database.
    void RunGrid(TvqDataGrid *aGrid, const QString &aSQL) const;
    // The definition group after the rest was built.
    void AddDefinitionGroup(TvqLayoutGroup *aParent);
    // A group of no caption and no border that fills the height, its children side by side or one
    // under another.
    TvqLayoutGroup *AddPlainGroup(TvqLayoutGroup *aParent, const QString &aName, bool aHorizontal);
    // A tabbed group of no caption that fills the height.
    TvqLayoutGroup *AddTabs(TvqLayoutGroup *aParent, const QString &aName);
    // A page of aTabs that aControl fills, its group and item named after the caption without blanks.
    void AddTab(TvqLayoutGroup *aTabs, QWidget *aControl, const QString &aCaption);

    QString FDatabaseName;
    QString FDBObjectName;
    QString FTitle;
    QString FSQLDefinition;
};

class TTableDetailsLayout : public TDBDetailsLayout
{
    Q_OBJECT
  public:
    explicit TTableDetailsLayout(QWidget *aOwner);
    void SetDBObjectName(const QString &aName) override;

    TvqDataGrid *ColumnsGrid = nullptr, *IndexesGrid = nullptr, *ConstraintsGrid = nullptr,
                *TriggersGrid = nullptr, *DependenciesGrid = nullptr;
    bool IsView = false;
};

class TFunctionsLayout : public TDBDetailsLayout
{
    Q_OBJECT
  public:
    explicit TFunctionsLayout(QWidget *aOwner);
    void SetDatabaseName(const QString &aName) override;

    void FillLists();
    void ItemChosen(QListWidget *aList);
    void RebuildParameters();
    void ExecuteClick();
    void CreateFunctionClick();
    void CreateProcedureClick();
    void AlterClick(bool aFunction);
    void DropClick(bool aFunction);

    // The parameter types the panel has an editor for, by the catalog's type name; the editor's
    // kind and width (-1: the panel's width less 260), and the row's extra height.
    struct TParamEditor
    {
        QString Kind; // "Text", "Spin", "Check", "Calc", "Date", "Memo", or '' for none
        int Width = 0;
        int ExtraHeight = 0;
        int TopOffset = 0;
    };
    static TParamEditor EditorFor(const QString &aCatalogType);

    QString SelectedList; // "Functions" or "Procedures"
    QString SelectedProcedure;
    QPushButton *btnExecute = nullptr;
    TvqDataGrid *FuncDependenciesGrid = nullptr;
    QListWidget *lbProcedures = nullptr, *lbFunctions = nullptr;
    TvqPopupMenu *pmFunctions = nullptr, *pmProcedures = nullptr;
    QWidget *pnlParameters = nullptr;
    // The result grid of the last Execute, on the utility's page control.
    QPointer<TvqDataGrid> ProcGrid;

  private:
    struct TParamRow
    {
        QString Name, Type, Mode; // Mode "IN", "OUT", "INOUT", "RESULT"
    };
    QList<TParamRow> CatalogParams() const;
    QList<TParamRow> FParams;
};

class TDatabaseLayout : public TDBDetailsLayout
{
    Q_OBJECT
  public:
    explicit TDatabaseLayout(QWidget *aOwner);
    void SetDatabaseName(const QString &aName) override;

    void FillStoreLists();
    void LoadJobsGrid();
    void StoreChosen(QListWidget *aList);
    void JobChosen();
    QString SelectedFileName() const;
    QString SelectedJobName() const;

    void EmptyStoreClick();
    void DeleteOldFilesClick();
    void CreateStoreClick();
    void DropStoreClick();
    void DeleteFileClick();
    void CopyFileClick();
    void CopyFileNameClick();
    void RenameFileClick();
    void CreateJobClick();
    void DropJobClick();

    TvqDataGrid *FilesGrid = nullptr, *JobsGrid = nullptr;
    TvqPopupMenu *pmFiles = nullptr, *pmJobs = nullptr, *pmStoreList = nullptr;
    QListWidget *lbLocalStores = nullptr, *lbRemoteStores = nullptr;
    QListWidget *SelectedList = nullptr;
    QString SelectedStore;

  private:
    void RefreshFiles();
    bool ValidStoreName(const QString &aStore) const;
};
