// Kanban boards: the records of one business object's table in one column per record state, moved
// between states by dragging ticked records from one column to another.
#pragma once

#include "foundation/uGUISubClasses.h"

#include <QFrame>
#include <QHash>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class TvqKanbanPanel;
class TvqMemIni;
class TvqPopupMenu;
class TvqQuery;
class TvqReadOnlyDBLayout;

// A column's check list: ticked items are what a drag carries.
class TvqKanbanList : public QListWidget
{
    Q_OBJECT
  public:
    explicit TvqKanbanList(QWidget *aParent);
    // The record ID an item stands for.
    static int ItemID(const QListWidgetItem *aItem);
    QListWidgetItem *AddRecord(const QString &aCaption, int aID);
    QList<int> TickedIDs() const;

    // Set by the board when dragging is allowed.
    std::function<bool(TvqKanbanList *aSource)> OnStartDrag;
    std::function<bool(TvqKanbanList *aTarget)> OnDragOver;
    std::function<void(TvqKanbanList *aTarget)> OnDrop;

  protected:
    void startDrag(Qt::DropActions aSupportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class TvqKanbanStatusBoard : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqKanbanStatusBoard(QWidget *aOwner, const QString &aTableName = QString());

    QString Title() const { return FTitle; }
    void SetTitle(const QString &aTitle);
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &aTableName);
    QString SummaryPanelSQLStr() const { return FSummaryPanelSQLStr; }
    void SetSummaryPanelSQLStr(const QString &aSQL);
    int SummaryPanelHeight() const;
    void SetSummaryPanelHeight(int aHeight) { FSummaryHeight = aHeight; }

    // The column's SQL, built on the first run.
    QString BuildSQL();
    void Execute();
    void Refresh() { Execute(); }
    void Clear();
    void ShowSelectedSummary();
    void AddRecordClick();
    void ShowRecordClick();

    int StatusID = 0;
    int MasterID = 0;
    QString SQLStr;
    QString MasterWhereSQL;
    bool ExcludeCompleteRecords = false;
    QString FilterCurrentUserFieldName;
    QLabel *TitlePanel = nullptr;
    TvqKanbanList *KanbanStatusList = nullptr;
    TvqPopupMenu *KanbanStatusBoardMenu = nullptr;
    TvqReadOnlyDBLayout *SummaryLayout = nullptr;
    QWidget *Splitter = nullptr;

  signals:
    void OnAlignSplitters(TvqKanbanStatusBoard *aSender);

  private:
    QString FTitle;
    QString FTableName;
    QString FSummaryPanelSQLStr;
    int FSummaryHeight = 150;
};

class TvqKanbanPanel : public TvqSaveablePanel
{
    Q_OBJECT
  public:
    TvqKanbanPanel(QWidget *aOwner, int aResourceID);
    ~TvqKanbanPanel() override;

    int ResourceID() const { return FResourceID; }
    void SetResourceID(int aResourceID);
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &aTableName);
    int ID() const { return FID; }
    // Builds the columns on first use, then fills every column for the master record.
    void SetID(int aID);
    void SaveSettings() override;
    void Refresh();

    // Dragging: the ticked records of the source, then the drop on a target column.
    bool StartDrag(TvqKanbanList *aSource);
    bool DragOver(TvqKanbanList *aTarget) const;
    void DropOn(TvqKanbanList *aTarget);
    TvqKanbanStatusBoard *ColumnOf(const TvqKanbanList *aList) const;

    int HorizontalCount = 0;
    int VerticalCount = 0;
    int CreatingBoardsCounter = 0;
    bool ExcludeCompleteRecords = false;
    bool AllowDrag = true;
    QString FilterCurrentUserFieldName;
    int SummaryPanelHeight = 150;
    QString SummaryPanelSQLStr;
    QString MasterWhereSQL;
    QHash<QString, TvqKanbanStatusBoard *> KanbanBoardList;
    QList<TvqKanbanStatusBoard *> Columns; // in status order
    QStringList PanelList;
    QList<QWidget *> RowPanels;
    QList<int> slIDs;
    QPointer<TvqKanbanList> SendingList;
    TvqQuery *Q = nullptr;

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void BuildColumns();
    TvqMemIni *MemIni() const;

    // The board's settings text, kept in its resource row.
    std::unique_ptr<TvqMemIni> FIni;
    int FResourceID = 0;
    QString FTableName;
    int FID = 0;
    bool FBuilt = false;
};

// Writes the new status of the records under the table's rules in one transaction, with their
// edit history; answers the IDs written (those the rules refuse are left out) and, when nothing may
// be written, why.
QList<int> WriteKanbanStatus(const QString &aTableName, const QList<int> &aIDs, int aStatusID,
                             QString *aRefusal);

// The master filter of a board whose table is restricted by a master table's record: the foreign
// key column of aTable that points at aMasterTable, as " WHERE "<column>" = %d "; '' without one.
QString KanbanMasterWhereSQL(const QString &aTable, const QString &aMasterTable);

class TvqResource;
struct TvqResourceRun;
// A "Kanban Board" resource: one board per resource, in a window of its own without a parent.
QWidget *ShowKanbanResource(TvqResource &aResource, TvqResourceRun &aRun);
