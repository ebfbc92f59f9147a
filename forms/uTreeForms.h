// Windows that hold a framework tree: the plain tree window, and the resources tree from which
// reports, charts, grids and the other resources are run and edited, with its description panel.
#pragma once

#include "forms/uForms.h"

#include <QFrame>
#include <QString>

class QTextBrowser;
class QLabel;
class QSplitter;
class TvqBusinessObject;
class TvqPopupMenu;
class TvqSplitter;
class TvqToolButton;
class TvqVirtualTree;

class TvqTreeForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqTreeForm(QWidget *aOwner, const QString &aIniName);
    TvqToolButton *tbCancel = nullptr;
    TvqVirtualTree *Tree = nullptr;

  protected:
    void CreateGUI() override;
};

// A record's picture beside the HTML text that a SQL text of one "%d" gives for it.
class TvqPhotoDescriptionPanel : public QFrame
{
    Q_OBJECT
  public:
    TvqPhotoDescriptionPanel(QWidget *aOwner, int aSize, Qt::Edge aAlign, const QString &aMemoField,
                             const QString &aImageField);
    QString SQLStr() const { return FSQLStr; }
    void SetSQLStr(const QString &aSQLStr);
    void Execute(int aID);
    void Clear();
    void ShowHide();
    int ShownID() const { return FID; }
    QSize sizeHint() const override;
    // The queries run so far (a second Execute of one ID runs none).
    int Executions = 0;

    QString MemoFieldName;
    QLabel *DBImage = nullptr; // the picture of the first Images row linked to the ID
    QString ImageFieldName;
    QTextBrowser *Viewer = nullptr;

  private:
    QString FSQLStr;
    int FID = -1;
    QSize FStartSize;
};

// The resources tree text: every resource the user's level allows, under its location and
// component (and its table, when it has one), parents always before their children.
QString ResourcesTreeSQL(int aSecurityLevel, bool aStaffBranch, const QList<int> &aStaffTypeIDs);
// The staff types of the "Staff Reports" branch, from the setting (the firm's default when unset).
QList<int> StaffReportTypeIDs();

class TvqResourcesTreeForm : public TvqTreeForm
{
    Q_OBJECT
  public:
    explicit TvqResourcesTreeForm(QWidget *aOwner);
    void LoadSettings() override;
    void SaveSettings() override;
    int NodeID() const;

    TvqToolButton *tbOutput = nullptr;
    TvqPopupMenu *pmOutput = nullptr;
    QAction *miEditRecord = nullptr, *miShowReport = nullptr, *miShowGrid = nullptr;
    TvqPhotoDescriptionPanel *PhotoDescriptionPanel = nullptr;
    QSplitter *Splitter = nullptr;
    // The resource that "Show" runs: the open "Resources" edit form's record, else the node's.
    int ResourceToRun();

  protected:
    void CreateGUI() override;
    // Saves the settings, then closes the "Resources" edit form when it is open.
    void DoCloseQuery(bool &aCanClose) override;

  private:
    void SetPanelHeight(int aHeight);
    static TvqBusinessObject *VisibleResourcesEditForm();
    void FocusedNodeChanged();
    void OutputPopup();
    void ShowReport(bool aGrid);
};
