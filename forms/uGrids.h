// The framework's one grid panel: any query result in a table view with typed columns, footer and
// group summaries, grouping, sorting, a quick text filter, menus, print and export, and a layout
// kept as text in a Resources or Searches row. Also its looks (TvqGridStyles) and its quick filter
// (TvqGridFilterPanel).
#pragma once

#include "data/uMemIni.h"
#include "data/uQuery.h"
#include "forms/uGridModel.h"

#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QToolButton;
class QHBoxLayout;
class QPainter;
class TvqHelpContext;
class TvqPopupMenu;
class TvqToolbar;
class TvqDataGrid;

// A look: background, text colour and font.
struct TvqGridStyle
{
    QColor Background;
    QColor Text;
    QFont Font;
};

class TvqGridStyles : public QObject
{
    Q_OBJECT
  public:
    explicit TvqGridStyles(QObject *aOwner = nullptr);

    QFont Font() const { return FFont; }
    // Applies the font to the body, group and number looks.
    void SetFont(const QFont &aFont);
    QString FontName;
    int FontSize = 9;

    TvqGridStyle Header, Footer, GridBody, GridOdd, GridEven, GroupHeader, GroupFooter, Selection, IDColumn,
        ColorColumn, MemoColumn, SQLColumn, MoneyColumn, FloatColumn, FloatColumn4Dec;

    // The look of a column of that kind (none: the body's).
    TvqCellLook LookFor(TvqColumnKind aKind) const;

  private:
    void Build();
    QFont FFont;
};

// The quick text filter on the grid's toolbar.
class TvqGridFilterPanel : public QFrame
{
    Q_OBJECT
  public:
    TvqGridFilterPanel(QWidget *aOwner, TDataSet *aDataset);

    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *aDataset);
    // The filter template over the columns present when first asked (the typed text goes in as
    // TvqDBObject::QuickSearchPattern); '' while the dataset is closed.
    QString FilterStr();
    // Runs the typed text (Enter, the run button) and clears it (Escape, the clear button).
    void RunFilter();
    void ClearFilter();

    QLineEdit *SearchEdit = nullptr;
    QToolButton *SearchBtn = nullptr;
    QToolButton *ClearBtn = nullptr;

  protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    QPointer<TDataSet> FDataset;
    QString FFilterStr;
};

// The table view of the grid: group rows painted across, keyboard on rows.
class TvqGridTableView : public QTableView
{
    Q_OBJECT
  public:
    explicit TvqGridTableView(TvqDataGrid *aGrid);

  protected:
    void keyPressEvent(QKeyEvent *aEvent) override;
    void keyReleaseEvent(QKeyEvent *aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *aEvent) override;
    void mouseMoveEvent(QMouseEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void focusOutEvent(QFocusEvent *aEvent) override;

  private:
    TvqDataGrid *FGrid;
    // Enter went down here: its release opens the record. A release whose press went elsewhere
    // (the Enter that answered a question) opens nothing.
    bool FEnterPressed = false;
};

class TvqDataGrid : public QFrame, public ISaveable, public IvqHelpContext
{
    Q_OBJECT
    Q_INTERFACES(ISaveable IvqHelpContext)
  public:
    explicit TvqDataGrid(QWidget *aOwner);
    ~TvqDataGrid() override;

    // ---- what is shown
    TvqQuery *Q() const { return FQ; }
    void SetQ(TvqQuery *aQuery);
    TDataSource *DS() { return FModel->DataSource(); }
    QString SQLStr() const { return FSQLStr; }
    virtual void SetSQLStr(const QString &aSQLStr);
    // Runs SQLStr again, formatted with the ID when it is not 0.
    void Execute(int aID = 0);
    virtual void Refresh();
    // Drops the rows on screen; the statement stays, so the next run reads them again.
    void ClearRows();

    virtual QString GetTableName();
    virtual void SetTableName(const QString &aTableName);
    QString TableName() { return GetTableName(); }
    // The current row's "ID", -1 without one.
    virtual int GetID() const;
    virtual void SetID(int aID);
    int ID() const { return GetID(); }
    QString IDs() const;
    QString Selected() const;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &aCaption);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &aColor);
    QString IniName() const { return FIniName; }
    void SetIniName(const QString &aIniName);
    int SaveID() const { return FSaveID; }
    void SetSaveID(int aSaveID);
    QString IniTableName = QStringLiteral("Resources");
    QString SettingsString;
    QString ColorColumnName;
    bool ColumnsCreated = false;
    bool SQLChanged = true;
    bool Expanded = false;
    QStringList FieldList;

    // ---- columns and layout
    virtual void CreateColumns();
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;
    void SaveViewClick() { SaveSettings(); }
    // The layout as text (view section, CR, font section) and its application. Applying skips
    // whatever names a column the result no longer has and keeps the rest.
    QString LayoutText() const;
    void ApplyLayout(const QString &aText);
    TvqHelpContext *GetHelpContext() override;

    // ---- columns by field name (for owners and tests)
    int ColumnIndex(const QString &aFieldName) const;
    void SetColumnVisible(const QString &aFieldName, bool aVisible);
    bool ColumnVisible(const QString &aFieldName) const;
    void SortBy(const QString &aFieldName, Qt::SortOrder aOrder);
    void GroupBy(const QStringList &aFieldNames);
    QStringList GroupedBy() const;

    // ---- menus and commands
    void AddReport(const QString &aReportName, int aID);
    void Print();
    void ExportToExcel();
    void ExportToHTML();
    void ExportToPDF();
    // The exports to a named file (no dialogs); false with the reason in aError.
    bool WriteExcel(const QString &aFileName, bool aSumFormulas, QString *aError = nullptr);
    bool WriteHTML(const QString &aFileName, QString *aError = nullptr);
    bool WritePDF(const QString &aFileName, QString *aError = nullptr);
    QString HTMLText() const;
    void ExpandCollapseClick();
    void ShowHideFootersClick();
    void ShowHideGroupPanelClick();
    void ShowHideNavigatorClick();
    void WordWrapClick();
    void AutoWidthClick();
    virtual void ShowLinkedObject();
    virtual void DblClick();
    void PickFont();
    void ApplyFont(const QFont &aFont);
    void CopySelected();

    // ---- parts
    TvqGridTableView *GridView() const { return FView; }
    TvqGridModel *Model() const { return FModel; }
    TvqGridViewModel *ViewModel() const { return FViewModel; }
    TvqToolbar *Toolbar() const { return FToolbar; }
    TvqGridStyles *GridStyles() const { return FStyles; }
    TvqGridFilterPanel *FilterEditPanel() const { return FFilterPanel; }
    TvqPopupMenu *OptionsMenu() const { return FOptions; }
    QMenu *pmView = nullptr;
    QMenu *pmPrint = nullptr;
    QMenu *miVisibleColumns = nullptr;
    QWidget *FooterStrip() const { return FFooter; }
    QWidget *GroupPanel() const { return FGroupPanel; }
    QWidget *Navigator() const { return FNavigator; }
    QModelIndex MostRecentCellHitTest;

    // Replaces the default double click when set.
    std::function<void(TvqDataGrid &)> OnDblClick;
    // After the columns are built, before the stored layout is applied.
    std::function<void(TvqDataGrid &)> OnCustomiseColumns;
    // Runs a report of the Resources ID for the table and record (the views layer). Unset: a message.
    static std::function<void(int aReportID, const QString &aLinkTable, int aVariableID)> &ReportRunner();
    // The memo window on a field of the grid's dataset, read-only. Unset: the text in a message.
    static std::function<void(TDataSet *aDataset, const QString &aFieldName)> &MemoViewer();

    // Paints the rows with groups and footers onto pages (print preview and PDF); aNewPage starts
    // the next page.
    void PaintReport(QPainter &aPainter, const QRect &aPage, const std::function<void()> &aNewPage) const;
    // The rows of the exports: every group expanded, with its header and footer.
    struct TExportRow
    {
        TvqGridViewModel::TRowKind Kind;
        int Index; // dataset row, or group
    };
    QList<TExportRow> ExportRows() const;
    // The visible columns in their order on screen.
    QList<int> ExportColumns() const;

  protected:
    // Keeps the statement without running it (grids that run it themselves).
    void StoreSQLStr(const QString &aSQLStr) { FSQLStr = aSQLStr; }
    virtual void CreateView();
    virtual void CreateMenus();
    virtual void QueryAfterOpen();
    // The rows shown or the current row changed (an open, a refresh, a filter).
    virtual void RowsChanged() {}
    void contextMenuEvent(QContextMenuEvent *aEvent) override;

  private:
    friend class TvqGridTableView;
    void RebuildVisibleColumnsMenu(QMenu *aMenu);
    void AddColumnItems(QMenu *aMenu);
    void RebuildViewMenu();
    void ToggleColumnByCaption(const QString &aCaption, bool aWasChecked);
    void SyncCurrentFromDataSet(int aSourceRow);
    void SyncDataSetFromCurrent(const QModelIndex &aCurrent);
    void UpdateNavigator();
    void UpdateGroupPanel();
    void ApplyColumnLooks();
    void FitColumnWidths();
    // Columns fitted while the grid had few rows grow for the rows that came since.
    void GrowFittedColumns();
    void HeaderMenu(const QPoint &aPos);
    void HeaderClicked(int aSection);
    void ToggleGroupRow(int aRow);
    QList<int> DataRowsInOrder(bool aSelectedOnly) const;

    QPointer<TvqQuery> FQ;
    int FFittedRows = 0;
    QVector<int> FFittedWidths; // as the last fit left them; a width the user changed is the user's
    QString FSQLStr, FTableName, FCaption, FIniName;
    QColor FColor;
    int FSaveID = 0;
    std::unique_ptr<TvqMemIni> FIni;
    TvqHelpContext *FHelpContext = nullptr;
    TvqToolbar *FToolbar = nullptr;
    TvqPopupMenu *FOptions = nullptr;
    TvqGridStyles *FStyles = nullptr;
    TvqGridFilterPanel *FFilterPanel = nullptr;
    TvqGridModel *FModel = nullptr;
    TvqGridViewModel *FViewModel = nullptr;
    TvqGridTableView *FView = nullptr;
    QWidget *FFooter = nullptr;
    QWidget *FGroupPanel = nullptr;
    QHBoxLayout *FGroupPanelLayout = nullptr;
    QWidget *FNavigator = nullptr;
    QLabel *FNavigatorInfo = nullptr;
    QAction *FSaveSettingsItem = nullptr;
    QAction *FFootersItem = nullptr, *FGroupPanelItem = nullptr, *FNavigatorItem = nullptr,
            *FWordWrapItem = nullptr, *FAutoWidthItem = nullptr;
    bool FFootersVisible = true;
    bool FSyncing = false;
    bool FAutoWidth = false;
    bool FWordWrap = false;
};
