// The windows of one grid: a statement's rows (the list grid), rows edited in memory and written by
// the window's own "&Post" (the client-dataset grid form), a business object's forecast batch entry
// and the rapid-entry grid of a resource, whose post runs the resource's script over the rows.
#pragma once

#include "controls/uSyntaxEdit.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "forms/uBOGrids.h"
#include "forms/uForms.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QFrame;
class TDM;
class TvqComboBox;
class TvqScriptEditorForm;
class TvqToolButton;

// The reports list of the views layer as the grid windows use it; unset members mean no reports
// list (every report is unknown).
struct TvqGridFormReports
{
    // The name of the report of that Resources ID; none when the list holds no such report.
    std::function<std::optional<QString>(int aID)> ReportName;
    // Runs the report over the rows to the preview, for the record aVariableID (-1: none).
    std::function<void(int aID, TDataSet &aRows, int aVariableID)> Preview;
};
TvqGridFormReports &GridFormReports();

class TvqGridForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqGridForm(QWidget *aOwner, const QString &aIniName);

    // An item of the print menu for that report; raises when the reports list lacks it.
    void AddReport(int aID);

    TvqDataGrid *Grid = nullptr;
};

// The one window used to show a statement's rows.
class TvqListGridForm : public TvqGridForm
{
    Q_OBJECT
  public:
    TvqListGridForm(QWidget *aOwner, const QString &aIniName);

    QString SQLStr() const { return FSQLStr; }
    // Shows the statement's rows, with columns built afresh.
    void SetSQLStr(const QString &aSQLStr);
    // The grid is emptied before each new statement.
    bool RefreshOnOpen = false;

  private:
    QString FSQLStr;
};

// Rows held in memory, edited in the grid and written by the descendant's "&Post".
class TvqCDSGridForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqCDSGridForm(QWidget *aOwner, const QString &aCaption, const QString &aIniName);

    void AddReport(int aID);
    virtual void CDSAfterEdit(TDataSet &aDataset);
    virtual void RefreshData(QObject *Sender);
    virtual void tbPostClick(QObject *Sender);
    void tbCloseClick(QObject *Sender) override;
    // Unposted edits: "&Post" enabled while the client dataset is open.
    bool EditsPending() const;

    TvqCDSGrid *Grid = nullptr;
    TvqToolButton *tbPost = nullptr;

  protected:
    void showEvent(QShowEvent *aEvent) override;
    // Closing by any other way than "&Close" asks as "&Close" does.
    void DoCloseQuery(bool &aCanClose) override;
    // Asks before unposted edits are lost; false keeps the window open.
    bool MayClose();

  private:
    bool FCloseAnswered = false;
};

enum TDateIncrementPeriod { dipUnKnown, dipWeekly, dipMonthly, dipAnnual, dipCustom };

// One generated forecast row.
struct TvqForecastRow
{
    QDate DateStart;
    double Value = 0;
    double Quantity = 0;
};

// The period a list text names: Weekly, Monthly, Annual, else custom.
TDateIncrementPeriod ForecastPeriodOfText(const QString &aPeriodText);
// One period on; a day the target month lacks becomes its last day.
QDate NextForecastDate(const QDate &aDate, TDateIncrementPeriod aPeriod, int aDaysIncrement);
// The complaints about the inputs, CR-separated as the message shows them; '' when none.
QString ForecastComplaints(const QString &aName, const QString &aQtyStart, const QString &aQtyEnd,
                           const QString &aValueStart, const QString &aValueEnd, const QString &aCount,
                           const QString &aPeriodText);
// The series: aCount rows from the start values to the end values; one row holds the start values.
QList<TvqForecastRow> ForecastSeries(const QDate &aStart, TDateIncrementPeriod aPeriod, int aDaysIncrement,
                                     int aCount, double aValueStart, double aValueEnd, double aQtyStart,
                                     double aQtyEnd);

class TvqForecastsEntryGrid : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    TvqForecastsEntryGrid(QWidget *aOwner, const QString &aTableName);

    int LinkID() const { return FLinkID; }
    void SetLinkID(int aValue);
    void ActivateAndInsertIntoGridClick(QObject *Sender);
    void tbPostClick(QObject *Sender) override;
    void UndoClick(QObject *Sender);

    TDateIncrementPeriod DateIncrementPeriod = dipUnKnown;
    int DaysIncrement = 0;
    QString InsertedIDs;
    QString TableName;
    bool DatasetCreated = false;

    QFrame *pnlInfo = nullptr;
    QLabel *lblTitle = nullptr;
    QLineEdit *edtName = nullptr;
    QDateEdit *dtStart = nullptr;
    TvqComboBox *PeriodLookup = nullptr;
    QLineEdit *edtCountEntries = nullptr;
    QLineEdit *edtQtyStart = nullptr, *edtQtyEnd = nullptr, *edtValueStart = nullptr, *edtValueEnd = nullptr;
    TvqToolButton *tbActivate = nullptr;
    TvqToolButton *tbUndo = nullptr;

    void CreateGUI() override;

  private:
    // Worked out from the period list on first need, then kept.
    void SettleIncrementPeriod();
    QString FPendingTitle;
    // The period the rows in the grid were made for: "Post" stores that one, whatever the list
    // shows by then.
    int FSeriesPeriodID = -1;
    int FLinkID = 0;
    bool FGUIBuilt = false;
};

// The forecasts window of a business object (kept by it, or by the application window), shown
// modally for the record (0: the table). Fills BusinessObjectWindows().ForecastsEntryGrid.
void ShowForecastsEntryGrid(TvqBusinessObject &aBO, int aLinkID, bool aOwnedByObject);

class TvqRapidEntryGridForm : public TvqCDSGridForm
{
    Q_OBJECT
  public:
    TvqRapidEntryGridForm(QWidget *aOwner, int aResourceID);
    ~TvqRapidEntryGridForm() override;

    int ResourceID() const { return FResourceID; }
    void SetResourceID(int aValue);
    void FetchClick(QObject *Sender);
    void EditScriptClick(QObject *Sender);
    void tbPostClick(QObject *Sender) override;
    void tbCloseClick(QObject *Sender) override;
    // The current row's "LinkTable", else its "TableName", else the resource's target table.
    QString FormTableName() const;
    void ShowRecordClick(QObject *Sender);

    TvqScriptEditorForm *ScriptEditorForm = nullptr;
    std::unique_ptr<TDM> DM;
    TvqToolButton *tbFetch = nullptr;
    TvqToolButton *tbEditScript = nullptr;
    TvqToolButton *tbShowRecord = nullptr;

  private:
    TvqResource *Resource() const;
    QString Script() const;
    void UpdatePostVisible();
    void AfterScroll();
    int FResourceID = 0;
    bool FScrollUpdates = true;
};

// The rapid-entry window of a resource ("Rapid Entry Grid"); made once, kept by the resource.
QWidget *ShowRapidEntryGridResource(TvqResource &aResource, TvqResourceRun &aRun);
// The list grid of a resource ("Grid"); made once, kept by the resource.
QWidget *ShowGridResource(TvqResource &aResource, TvqResourceRun &aRun);
// The list grid window of the SQL button: made when aExisting is none, then given the statement.
QWidget *ShowRawDataGrid(QWidget *aExisting, const QString &aName, const QString &aCaption,
                         const QString &aSQLStr);

// The syntax editors' grid window: a list grid over the editor's query.
class TvqListGridWindow : public TvqRawDataGridWindow
{
    Q_OBJECT
  public:
    TvqListGridWindow(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery);
    void SetSQLStr(const QString &aSQLStr) override;
    TvqListGridForm *Form = nullptr;
};
TvqRawDataGridWindow *MakeListGridWindow(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery);
