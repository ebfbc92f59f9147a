// The grids built on the data grid: a business object's own grid (its tab, its saved searches, the
// docked edit form), the grid of a master record's child rows inside an edit form, and the grid
// whose rows are edited in memory (a client dataset) until its owner writes them.
#pragma once

#include "data/uEntities.h"
#include "forms/uGrids.h"
#include "platform/dataset/MemDataSet.h"

#include <QPointer>
#include <chrono>
#include <functional>

class QPushButton;
class QSplitter;
class TvqGridSearchPopupEdit;

class QLabel;

class TvqBOViewGrid : public TvqDataGrid, public IvqBOViewGrid
{
    Q_OBJECT
  public:
    explicit TvqBOViewGrid(QWidget *aOwner);
    ~TvqBOViewGrid() override;

    // The table's name as set, not read from the rows.
    QString GetTableName() override;
    // Names the layout after the table, takes the object's view statement and lists its searches.
    void SetTableName(const QString &aTableName) override;
    // Stores the statement (SQLChanged when it differs); runs nothing.
    void SetSQLStr(const QString &aSQLStr) override;
    // Docks the object's edit form beside the grid and opens the current row's record.
    void ShowLinkedObject() override;

    // Runs the object's view with the WHERE text; the search's layout and Searches row.
    virtual void LoadGrid(const QString &aSearchName, const QString &aFilterStr, const QString &aSettingsStr,
                          int aSaveID);
    // The search drop-down, the add-record button and its menu item, once.
    void AddBusObjGUI();
    // "Add data record to ...?" and, on yes, a new record through the business object.
    void AddDataClick();

    // IvqBOViewGrid
    void LoadSearch(const QString &aTitle, const QString &aWhereSQLStr, const QString &aSettings,
                    int aSaveID) override
    {
        LoadGrid(aTitle, aWhereSQLStr, aSettings, aSaveID);
    }
    bool QueryActive() const override;
    void FocusGrid() override;
    // The edit form beside the grid stored or deleted a record: the rows are read again and the
    // record (when still listed) becomes the current row.
    void FollowRecord(int aID);

    QPushButton *AddDataButton = nullptr;
    TvqGridSearchPopupEdit *SearchPopup = nullptr;
    // Says how to fill the grid while no search has run.
    QLabel *EmptyHint = nullptr;
    // Between the docked edit form and the grid; made on the first docking.
    QPointer<QSplitter> Splitter;
    // How long an empty result's message stays before the grid goes on (tests set it to zero).
    static std::chrono::milliseconds &EmptyResultWait();

  protected:
    void resizeEvent(QResizeEvent *aEvent) override;
    void RowsChanged() override;

  private:
    void PlaceAddDataButton();
    void FinishLoad(const QString &aSearchName, const QString &aParamsDescription);

    QString FViewTableName;
    // The search shown, for the title that counts its rows.
    QString FSearchName, FParamsDescription;
    bool FSearchShown = false;
    bool FBusObjGUIAdded = false;
    QAction *FAddDataItem = nullptr;
    // Each search counts up, so the end of an earlier one waiting on its message is dropped.
    int FLoadCount = 0;
};

// The view grid of a business object on its tab of the application window: made on first request
// (captioned with the table name, in the object's colour and image, with "&Close"), found and
// brought forward after that. Fills BusinessObjectWindows().Grid.
QWidget *BusinessObjectViewGrid(TvqBusinessObject &aBO, QWidget *aExisting);

class TvqChildDataGrid : public TvqDataGrid
{
    Q_OBJECT
  public:
    // aResSQLStr names the Resources row whose SQL the grid takes (none when blank).
    explicit TvqChildDataGrid(QWidget *aOwner, const QString &aResSQLStr = QString());

    void SetSQLStr(const QString &aSQLStr) override;
    // The rows of that master record (the statement's one integer argument).
    void SetID(int aValue) override;
    // SetID, and the grid is shown.
    void Execute(int aMasterID);
    int MasterID() const { return FMasterID; }
    // The shared layout kept in the settings store under the grid's IniName.
    void LoadSettings() override;
    void SaveSettings() override;
    // Floats the table's edit form on the current row's record.
    void ShowLinkedObject() override;

  private:
    int FMasterID = 0;
};

// Hands a query's rows to client datasets and writes their cached changes back to a table
// through a live query, under the table's rules.
class TvqDataSetProvider : public TDataSetProvider
{
    Q_OBJECT
  public:
    explicit TvqDataSetProvider(QObject *aOwner = nullptr);
    // The table changed rows are written to; blank: the provider's rows are not written back.
    QString TableName;

  protected:
    void ApplyChange(const TMemChange &aChange) override;

  private:
    QPointer<TvqLiveQuery> FLive;
};

class TvqCDSGrid : public TvqDataGrid
{
    Q_OBJECT
  public:
    explicit TvqCDSGrid(QWidget *aOwner);
    ~TvqCDSGrid() override;

    void SetSQLStr(const QString &aSQLStr) override;
    // With unposted changes on the current row: asks before dropping every cached change.
    void Refresh() override;
    // Runs the statement again into the client dataset (with ParamID when set).
    void RefreshData();
    int ParamID() const { return FParamID; }
    void SetParamID(int aValue);
    QString ResourceName() const { return FResourceName; }
    void SetResourceName(const QString &aValue);
    bool SimpleOpen = false;

    TClientDataSet *CDS = nullptr;
    TvqDataSetProvider *DSP = nullptr;

  protected:
    // Builds the columns when there are none yet.
    virtual void CDSAfterOpen();

  private:
    void ReloadCDS(const std::function<void()> &aRun);

    int FParamID = 0;
    QString FResourceName;
};
