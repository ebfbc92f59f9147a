// What the database modeller draws: a block per business-object table with its columns and its notes
// (triggers, views, indexes, computed columns, description), the functions and procedures blocks
// with a note per routine, and a line per foreign key. Most block tools write SQL into the
// modeller's script pane rather than change the database at once.
#pragma once

#include "views/uWorkSurfaces.h"

#include <QPointer>

#include <memory>

class TMemDataSet;
class TvqDBModeller;
class TvqListGridForm;
class TvqPopupMenu;
class TvqSQLCommentBlock;
class TvqStatusEditForm;
class TvqTypesEditForm;

// Reads give 4, 8, ... 100, then 1, 5, ...: where the next line meets a block's edge (percent).
int NextLinkPoint(int &aCounter);
// Where the note of the generated or computed column in row i hangs on the block's right edge.
double ColumnNoteLinkY(int aRow);
// The colour a type letter gives a block (invalid: no change) and the text the menu shows.
QColor BusObjTypeColor(const QString &aLetter);
QString BusObjTypeText(const QString &aLetter);
// A column's type as the block lists it.
QString ColumnTypeText(const QString &aType, const QString &aLength, int aPrecision, int aScale,
                       bool aNullable, bool aGenerated, bool aComputed, const QString &aDefault,
                       const QString &aDescription);
// "<<V.D.L.Di.Su>> N": which scripts a business-object row has, and its add-new button.
QString ScriptCompletionText(bool aView, bool aDisplay, bool aList, bool aDiary, bool aSummary, bool aAddNew);

// The queries of a table block's load; each names the table as ":T" in one "<column> = :T".
extern const QString ModelBusinessObjectSQL, ModelColumnsSQL, ModelDescriptionSQL, ModelTriggersSQL,
    ModelIndexesSQL;

// The first of the names that the check-list picker's answer ("a, b") holds; empty for none.
QString PickedName(const QString &aAnswer, const QStringList &aNames);

// One row of a block: a column or a routine.
struct TvqBlockAttribute
{
    QString Name, Type;
    bool Public = false; // a key column, shown in bold
};

class TvqBaseDatabaseBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    TvqBaseDatabaseBlock(TvqDBModeller *aModeller, const QString &aDatabaseName);

    QString ClassName() const override { return FClassName; }
    void SetClassName(const QString &aName);
    void paint(QPainter *aPainter, const QStyleOptionGraphicsItem *aOption, QWidget *aWidget) override;

    int LinkStartPoint() { return NextLinkPoint(FLinkStartPoint); }
    int LinkEndPoint() { return NextLinkPoint(FLinkEndPoint); }
    bool Modified() const { return FModified; }
    void SetModified(bool aModified);

    virtual void AddMenuItems();
    virtual void MenuPopup();
    void SaveChangesClick();
    virtual void Load() {}
    virtual void Save();
    void Clear();
    void AddAttribute(const QString &aName, const QString &aType);
    // The row's place in percent of the block's height.
    double AttributeY(int aRow) const;
    // A note hung on the block by a collapsible point, closed at first.
    TvqSQLCommentBlock *AddNote(const QString &aText, QPointF aPos, QPointF aBlockPoint, QPointF aNotePoint,
                                const QColor &aColor, const QColor &aLineColor, int aLineWidth, double aWidth,
                                int aLineHeight);

    QString FDatabaseBlockType;
    TvqPopupMenu *PopupMenu = nullptr;
    QString SavingMessage;
    QList<TvqBlockAttribute> Attributes;
    QList<QPointer<TvqSQLCommentBlock>> Notes;
    TvqDBModeller *Modeller() const { return FModeller; }

  protected:
    QVariant itemChange(GraphicsItemChange aChange, const QVariant &aValue) override;
    void FitSize();
    QString FDatabaseName;
    QString FClassName;
    QPointer<TvqDBModeller> FModeller;
    int FLinkStartPoint = 0, FLinkEndPoint = 0;
    bool FModified = false;
    QAction *FSaveItem = nullptr;
};

class TvqTableBlock : public TvqBaseDatabaseBlock
{
    Q_OBJECT
  public:
    TvqTableBlock(TvqDBModeller *aModeller, const QString &aDatabaseName);

    QString TableName() const { return ClassName(); }
    void AddMenuItems() override;
    void MenuPopup() override;
    void Load() override;
    void Save() override;
    QString CreateScript() const;
    void Edit();
    void SetBusObjType(const QString &aLetter);
    QString BusObjType() const { return FBusObjType; }
    QString Description() const;
    void SetDescription(const QString &aText);
    // The description note's text (the table's creation text) is read when first wanted: making it
    // for every table is most of a model's load.
    void EnsureDescription();
    void UpdateTitle();

    void PickBusinessObjectTypeClick();
    void ParentLink();
    void MasterLink();
    void PickColorClick();
    void ViewDependenciesClick();
    void DisplayRawDataClick();
    void AddResourceClick();
    void ReverseEngineerBusinessObjectToSQLClick();

    bool DataInBO = false;
    bool PropertiesLoaded = false;
    bool FAddNewButton = false;
    int FBOID = 0;
    QString ScriptCompletionDetails;
    QString DiaryScript, DisplayScript, ListScript, SummaryScript, ViewScript;
    bool HasTypeConstraints = false, HasStatusConstraints = false;
    int TriggerDiagramPosition = 10, ViewDiagramPosition = 10;
    QPointer<TvqSQLCommentBlock> DescriptionBlock;
    int DescriptionLinkStartPoint = -1;
    QPointer<TvqListGridForm> DependenciesGrid, SystemResourcesGrid, RawDataGrid;
    QPointer<TvqTypesEditForm> fmTypesTableEdit;
    QPointer<TvqStatusEditForm> fmStatusTableEdit;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    bool FDescriptionPending = false;
    // The rows of one of the block's queries: from the model's one read when it is loading.
    std::unique_ptr<TMemDataSet> Rows(const QString &aKind, const QString &aSQL);
    QString FBusObjType;
    QAction *FTypeItem = nullptr;
};

// The functions (or procedures) of the database, one note each with its creation text.
class TvqRoutinesBlock : public TvqBaseDatabaseBlock
{
    Q_OBJECT
  public:
    TvqRoutinesBlock(TvqDBModeller *aModeller, const QString &aDatabaseName, bool aFunctions);
    void Load() override;
    void Save() override;
    double LinkIncrement = 0;
    double FDefLinkPosition = 0;
    double DefLinkPosition()
    {
        const double v = FDefLinkPosition;
        FDefLinkPosition += LinkIncrement;
        return v;
    }

  private:
    bool FFunctions;
};

class TvqFunctionsBlock : public TvqRoutinesBlock
{
    Q_OBJECT
  public:
    TvqFunctionsBlock(TvqDBModeller *aModeller, const QString &aDatabaseName)
        : TvqRoutinesBlock(aModeller, aDatabaseName, true)
    {
    }
};

class TvqProceduresBlock : public TvqRoutinesBlock
{
    Q_OBJECT
  public:
    TvqProceduresBlock(TvqDBModeller *aModeller, const QString &aDatabaseName)
        : TvqRoutinesBlock(aModeller, aDatabaseName, false)
    {
    }
};

class TvqSQLCommentBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    explicit TvqSQLCommentBlock(TvqBaseDatabaseBlock *aParentBlock);
    QString ClassName() const override { return QStringLiteral("TvqSQLCommentBlock"); }
    QString SQLStr() const { return Text(); }
    void SetSQLStr(const QString &aText);
    void SetOriginLinkPoint(int aPoint);
    void AppendSQLClick();

    QString BlockName;
    TvqPopupMenu *PopupMenu = nullptr;
    QPointer<TvqBaseDatabaseBlock> ParentBlock;
    int OriginLinkPoint = -1;
};

class TvqConstraintLine : public TvqDiagramLine
{
    Q_OBJECT
  public:
    TvqConstraintLine();
    QString ClassName() const override { return QStringLiteral("TvqConstraintLine"); }
    QString ToString() const;
    // The line's pens by its target, name and width.
    void SetPens(int aLineWidth);

    QString ConstraintName, Description, TableName, TargetTable;
};
