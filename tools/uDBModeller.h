// The database modeller: the business-object tables of the connected database as a diagram, with
// the functions and procedures, a line per foreign key, and a script pane where generated change
// scripts collect and are run statement by statement.
#pragma once

#include "platform/engine/Engine.h"
#include "views/uWorkSurfaces.h"

#include <QHash>
#include <QPointer>

#include <optional>

class QComboBox;
class QSplitter;
class QToolButton;
class TCreateBusinessObjectForm;
class TvqBaseDatabaseBlock;
class TvqFunctionsBlock;
class TvqListGridForm;
class TvqPopupMenu;
class TvqProceduresBlock;
class TvqQuery;
class TvqSyntaxEdit;
class TvqTableBlock;
class QToolBar;

// Where blocks without a stored place go: in rows to the right of the functions block.
struct TvqRowPlacement
{
    double NewItemLeft = 10, NewItemTop = 10, NextRowStart = 10;
    double RowStartLeft = 10;
    void Start(double aRowStartLeft);
    // The block's top-left; the cursor moves on, to a new row when the next block would cross aWidth.
    QPointF Place(QSizeF aBlock, double aWidth);
};

// A statement of the script pane that returns rows (shown in the grid), not one that changes.
bool StatementReturnsRows(const QString &aStatement);

enum TDiagramMouseState { dmsSelect, dmsDrag, dmsZoom };

class TvqDBModeller : public TvqDiagram
{
    Q_OBJECT
  public:
    // aPage holds the toolbar, the script pane and the diagram.
    explicit TvqDBModeller(QWidget *aPage);
    ~TvqDBModeller() override;

    // Binds both queries to the database and loads the model.
    void SetDatabase(const QString &aDatabaseName, const QString &aSessionName);
    QString DatabaseName() const { return FDatabaseName; }
    bool ConstraintsVisible() const { return FConstraintsVisible; }
    void SetConstraintsVisible(bool aVisible);
    TvqSyntaxEdit *ExecScriptMemo();
    bool ExecScriptVisible() const;

    void AddExecSQL(const QString &aScript, bool aClearExisting = false);
    void AddExecSQLFmt(const QString &aFormat, const QVariantList &Args);
    void ShowHideExecScript();
    void ShowExecScript();
    void SaveDiagramLayout();
    QString SelectedBlocksNames() const;
    QList<TvqTableBlock *> TableBlocks() const;
    QList<TvqTableBlock *> SelectedTableBlocks() const;
    TvqTableBlock *TableBlock(const QString &aName) const;

    void LoadModel();
    // Places the tables that stand where the model put them (not those the user moved) in rows
    // as wide as the page shows, right of the functions and procedures blocks.
    void LayOutTables();
    // The width the rows take: the page's, at the zoom in use.
    double LayoutWidth() const;
    void RunScript();
    void PrepareScript();
    void UnPrepareScript();
    void GenerateCreationScript();
    void GenerateDefaultSearches();
    void DrawLink(TvqTableBlock *aOrigin, TvqTableBlock *aTarget);
    void AlignSelected(TAlign aAlign);
    void PickColorOfSelected();
    void SetTypeOfSelected();
    void OpenTesting(bool aSelectedOnly);
    void CreateNewBusinessObject();
    void SaveAsJPG();
    void LoadScript();
    void SaveScript();
    void ClearScript();
    void JumpTo(const QString &aTable);
    void SetNavigation(int aTag);
    void LogOutForChangeScripts();
    void PrintDiagram();

    // While the model loads: each table's views (name, creation text), read once for all blocks.
    std::optional<QHash<QString, QList<QPair<QString, QString>>>> ViewsOfTables;
    // While the model loads: the catalog rows the blocks read, by kind and table, read once for all.
    std::optional<QHash<QString, QHash<QString, TEngineResult>>> CatalogOfTables;
    // One of the blocks' queries for every business-object table at once: aTable is the text that
    // stands for the table in aSQL, aKey the column added that names it.
    void ReadForAllTables(const QString &aKind, QString aSQL, const QString &aTableCondition);

    TvqBaseDatabaseBlock *ConstraintOriginBlock = nullptr;
    QPointer<TCreateBusinessObjectForm> CreateBusObjForm;
    QPointer<TvqListGridForm> DataGrid;
    TvqFunctionsBlock *FunctionsBlock = nullptr;
    TvqProceduresBlock *ProceduresBlock = nullptr;
    QComboBox *DgrColorSelector = nullptr, *DgrZoomSelector = nullptr;
    TDiagramMouseState DiagramMouseState = dmsSelect;
    bool DrawingConstraints = false;
    QString ExecScriptFileName;
    TvqQuery *qryLocal = nullptr, *qryTables = nullptr;
    TvqRowPlacement Placement;
    TvqPopupMenu *pMenu = nullptr, *pmScripts = nullptr, *pmExecution = nullptr, *pAlignMenu = nullptr,
                 *pmJump = nullptr, *pmMouseState = nullptr, *pmTesting = nullptr;
    QSplitter *spltExecScripts = nullptr;
    QToolBar *MainToolbar = nullptr;
    QToolButton *JumpButton = nullptr;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void MakeMenus();
    void ControlDown(TvqDiagramControl *aControl, Qt::MouseButton aButton, QPoint aGlobal);
    void ControlDoubleClick(TvqDiagramControl *aControl);
    void ZoomBy(int aStep);
    void UpdateZoomSelector();

    QWidget *FPage;
    // The tables the model placed, each where it put it: moved by the user, a block stays.
    QList<QPair<QPointer<TvqTableBlock>, QPointF>> FPlaced;
    double FLaidOutWidth = 0;
    QString FDatabaseName, FSessionName;
    bool FConstraintsVisible = false;
    bool FMenusMade = false;
    QPointer<TvqSyntaxEdit> FExecScriptMemo;
};

// The modeller on a page of aParent, bound to the connected data database.
QWidget *MakeDBModeller(QWidget *aParent);
