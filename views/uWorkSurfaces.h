// Work surfaces: a drawing editor on a graphics scene (blocks with text, looks, restrictions and
// link points; lines joined to them; undo, clipboard, alignment, zoom, print and pictures), the
// drawing kept as our own XML text; business-object surfaces that show records of the database as
// blocks in each item kind's area with their comments, file notes and pictures on collapsible
// links; the design mode that lays out those areas; and the calendar variant over one day.
#pragma once

#include "data/uMemIni.h"
#include "forms/uForms.h"

#include <QDate>
#include <QGraphicsObject>
#include <QGraphicsView>
#include <QPen>
#include <QPointer>
#include <QUndoStack>
#include <functional>
#include <memory>

class QAction;
class QCalendarWidget;
class QGraphicsScene;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolBar;
class QXmlStreamReader;
class QXmlStreamWriter;
class TvqDiagram;
class TvqDiagramLine;
class TvqPopupMenu;
class TvqQuery;
class TvqResource;
class TvqBOWorkSurfaceForm;

// What a control of the drawing may not do.
enum TvqControlRestriction {
    crNoMove = 0x01,
    crNoSelect = 0x02,
    crNoRotation = 0x04,
    crNoDelete = 0x08,
    crKeepRatio = 0x10,
    crNoResize = 0x20
};

// A point of a block where lines join, in the block's 100 x 100 square. A collapsible point that
// is collapsed hides what its lines lead to.
struct TvqLinkPoint
{
    QPointF Pos;
    bool Collapsible = false;
    bool Collapsed = false;
};

// The common part of blocks and lines: class name as registered, pens, transparency, restrictions.
class TvqDiagramControl : public QGraphicsObject
{
    Q_OBJECT
  public:
    explicit TvqDiagramControl(QGraphicsItem *aParent = nullptr);

    virtual QString ClassName() const = 0;
    TvqDiagram *Diagram() const;

    int Restrictions = 0;
    bool HasRestriction(TvqControlRestriction r) const { return (Restrictions & r) != 0; }
    void SetRestriction(TvqControlRestriction r, bool aOn);
    int Transparency() const { return FTransparency; }
    void SetTransparency(int aValue);

    QPen Pen{Qt::black, 1};
    QString Hint;
    // Made by a surface from its records (or its design areas): never part of the stored drawing.
    bool Transient = false;
    void ApplyRestrictions();

  protected:
    int FTransparency = 0;
};

class TvqDiagramBlock : public TvqDiagramControl
{
    Q_OBJECT
  public:
    enum TShape { shRectangle, shEllipse, shRoundRect, shPath };
    explicit TvqDiagramBlock(QGraphicsItem *aParent = nullptr);

    QString ClassName() const override { return QStringLiteral("TvqDiagramBlock"); }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *aPainter, const QStyleOptionGraphicsItem *aOption, QWidget *aWidget) override;

    // Left, top, width and height on the drawing.
    QRectF BoundsRect() const { return QRectF(pos(), FSize); }
    void SetBoundsRect(const QRectF &aRect);
    double Width() const { return FSize.width(); }
    double Height() const { return FSize.height(); }
    void SetSize(QSizeF aSize);

    QString Text() const { return FText; }
    void SetText(const QString &aText);
    // The outline in the 100 x 100 square, for shPath blocks.
    virtual QPainterPath UnitPath() const { return QPainterPath(); }
    // A block with an inner length: its handle's place in the square, and what dragging it by a
    // movement (in square units) does; none by default.
    virtual bool HasExtraHandle() const { return false; }
    virtual QPointF ExtraHandlePos() const { return QPointF(); }
    virtual void DragExtraHandle(QPointF /*aDelta*/, bool /*aApply*/) {}
    // Values of the block's own kept with the drawing.
    virtual void WriteValues(QXmlStreamWriter &) const {}
    virtual void ReadValue(const QString & /*aName*/, double /*aValue*/) {}
    virtual void SetColor(const QColor &aColor);

    QPointF LinkPointScenePos(int aIndex) const;
    int AddLinkPoint(QPointF aPos, bool aCollapsible = false);
    void SetCollapsed(int aIndex, bool aCollapsed);
    // Collapses every collapsible point.
    void CollapseAll();

    TShape Shape = shRectangle;
    QColor Color{Qt::white};
    QColor SelColor{Qt::white};
    Qt::BrushStyle BrushStyle = Qt::SolidPattern;
    QFont Font;
    QColor TextColor{Qt::black};
    bool WordWrap = true;
    bool ClipText = false;
    double TextWidth = 0; // 0: the block's width
    Qt::Alignment TextAlign = Qt::AlignCenter;
    double TextAbove = 0; // the text stands this far above the block (0: inside it)
    QSizeF MinSize{0, 0};
    QPixmap Picture;
    double Angle = 0;
    bool Shadow = false;
    QList<TvqLinkPoint> LinkPoints;
    QList<QPointer<TvqDiagramLine>> Lines;

  protected:
    QVariant itemChange(GraphicsItemChange aChange, const QVariant &aValue) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    // The box of each collapsible link point: a minus, or a plus when collapsed.
    void PaintCollapseBoxes(QPainter *aPainter) const;

    QSizeF FSize{100, 100};
    QString FText;

  private:
    enum TDrag { dgNone, dgResize, dgExtra };
    TDrag FDrag = dgNone;
    QPointF FDragStart;
    QSizeF FSizeStart;
};

class TvqDiagramLine : public TvqDiagramControl
{
    Q_OBJECT
  public:
    enum TKind { lkStraight, lkBezier, lkArc, lkRightAngle };
    explicit TvqDiagramLine(QGraphicsItem *aParent = nullptr);

    QString ClassName() const override { return QStringLiteral("TvqDiagramLine"); }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *aPainter, const QStyleOptionGraphicsItem *aOption, QWidget *aWidget) override;

    // Joins the ends to link points of blocks (or leaves them free at the given points).
    void Connect(TvqDiagramBlock *aSource, int aSourcePoint, TvqDiagramBlock *aTarget, int aTargetPoint);
    void SetEnds(QPointF aStart, QPointF aEnd);
    void UpdatePosition();
    QPainterPath LinePath() const;

    TKind Kind = lkStraight;
    QPen SelectedPen{Qt::black, 1};
    QPointer<TvqDiagramBlock> Source, Target;
    int SourcePoint = -1, TargetPoint = -1;
    QPointF Start, End;
};

// A shaft bar: a bar along the right edge and a shaft to the left of a length and width of its own.
class TvqFlexibleTBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    TvqFlexibleTBlock();
    QString ClassName() const override { return QStringLiteral("TvqFlexibleTBlock"); }
    QPainterPath UnitPath() const override;
    bool HasExtraHandle() const override { return true; }
    QPointF ExtraHandlePos() const override;
    void DragExtraHandle(QPointF aDelta, bool aApply) override;
    void WriteValues(QXmlStreamWriter &w) const override;
    void ReadValue(const QString &aName, double aValue) override;

    // Each value is kept between its limits; a limit set past the value moves the value.
    void SetShaftLength(double aValue);
    void SetShaftWidth(double aValue);
    void SetMinShaftLength(double aValue);
    void SetMaxShaftLength(double aValue);
    void SetMinShaftWidth(double aValue);
    void SetMaxShaftWidth(double aValue);
    double ShaftLength = 60, ShaftWidth = 40;
    double MinShaftLength = 0, MaxShaftLength = 95, MinShaftWidth = 5, MaxShaftWidth = 100;

  private:
    void RebuildLinkPoints();
    bool FDragging = false;
    double FTempLength = 0, FTempWidth = 0;
};

// A hopper of an inset of its own.
class TvqFlexiblePolygonBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    TvqFlexiblePolygonBlock();
    QString ClassName() const override { return QStringLiteral("TvqFlexiblePolygonBlock"); }
    QPainterPath UnitPath() const override;
    bool HasExtraHandle() const override { return true; }
    QPointF ExtraHandlePos() const override;
    void DragExtraHandle(QPointF aDelta, bool aApply) override;
    void WriteValues(QXmlStreamWriter &w) const override;
    void ReadValue(const QString &aName, double aValue) override;
    void SetPolyLen(double aValue);
    double PolyLen = 20;

  private:
    bool FDragging = false;
    double FTempLen = 0;
};

class TvqNamedAreaBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    TvqNamedAreaBlock();
    QString ClassName() const override { return QStringLiteral("TvqNamedAreaBlock"); }
    void SetColor(const QColor &aColor) override;
};

// Holds a record block with its icon so both move as one (older drawings may store one).
class TvqGroupBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    TvqGroupBlock()
    {
        Pen = QPen(Qt::NoPen);
        BrushStyle = Qt::NoBrush;
    }
    QString ClassName() const override { return QStringLiteral("TvqGroupBlock"); }
};

// The registered classes: name, caption and palette category, and how to make one.
struct TvqDiagramClass
{
    QString Name, Caption, Category;
    std::function<TvqDiagramControl *()> Make;
};
void RegisterDiagramClass(const QString &aName, const QString &aCaption, const QString &aCategory,
                          std::function<TvqDiagramControl *()> aMake);
// The class of that name, or none.
const TvqDiagramClass *DiagramClass(const QString &aName);
QList<TvqDiagramClass> DiagramClasses(const QString &aCategory);

// The drawing control: a view on its own scene.
class TvqDiagram : public QGraphicsView
{
    Q_OBJECT
  public:
    explicit TvqDiagram(QWidget *aParent = nullptr);

    QGraphicsScene *Scene() const { return FScene; }
    int Zoom() const { return FZoom; }
    void SetZoom(int aZoom);
    void ZoomToFit(int aBorder);
    QColor Color() const;
    void SetColor(const QColor &aColor);
    bool GridVisible() const { return FGrid; }
    void SetGridVisible(bool aOn);

    void AddControl(TvqDiagramControl *aControl);
    // Removes and frees the control (a block takes its lines with it).
    void RemoveControl(TvqDiagramControl *aControl);
    // The same for many, freed together later.
    void RemoveControls(const QList<TvqDiagramControl *> &aControls);
    QList<TvqDiagramControl *> Controls() const;
    QList<TvqDiagramBlock *> Blocks() const;
    QList<TvqDiagramLine *> Lines() const;
    QList<TvqDiagramControl *> Selected() const;
    QList<TvqDiagramBlock *> SelectedBlocks() const;
    QList<TvqDiagramLine *> SelectedLines() const;
    void Clear();
    void BringToFront(TvqDiagramControl *aControl);
    void SendToBack(TvqDiagramControl *aControl);

    // The drawing as our XML text; reading raises on a text it cannot read and keeps the drawing.
    QString SaveToText() const;
    void LoadFromText(const QString &aText);
    // Transient controls are left out.
    static QString WriteControls(const QList<TvqDiagramControl *> &aControls, const QColor &aColor);
    // Reads the controls of a text into the list; raises on a text it cannot read.
    static QList<TvqDiagramControl *> ReadControls(const QString &aText, QColor *aColor);
    // Files: raises (drawing kept) when unreadable or larger than MaxFileSize.
    void SaveToFile(const QString &aFileName) const;
    void LoadFromFile(const QString &aFileName);
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // Undo: a change made by the function is one step (the drawing before and after).
    void Change(const QString &aText, const std::function<void()> &aChange);
    void PushChange(const QString &aText, const QString &aBefore);
    QUndoStack *UndoStack() const { return FUndo; }

    // Selection commands; those that need a selection do nothing without one.
    enum TAlign { alLeft, alRight, alTop, alBottom, alCentreHoriz, alCentreVert };
    void Align(TAlign aAlign);
    enum TSameSize { ssHeight, ssWidth, ssBoth };
    void SameSize(TSameSize aKind);
    void SameSpace(bool aHorizontally);
    void SelectionToFront();
    void SelectionToBack();
    void Copy();
    void Cut();
    void Paste();
    void SelectAll();
    void DeleteSelection();

    // The class the next click on the background inserts (empty: none).
    QString InsertClass;
    // The picture of the whole drawing.
    QImage Picture() const;

  signals:
    void ControlDblClick(TvqDiagramControl *aControl);
    void ControlMouseDown(TvqDiagramControl *aControl, Qt::MouseButton aButton, QPoint aGlobal);
    void BackgroundMouseDown(Qt::MouseButton aButton, QPoint aGlobal);
    void ControlEnter(TvqDiagramControl *aControl);
    void ControlLeave(TvqDiagramControl *aControl);
    void BlockResized(TvqDiagramBlock *aBlock);
    void Modified();
    void ZoomChanged();
    void InsertDone(const QString &aClassName);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void drawBackground(QPainter *aPainter, const QRectF &aRect) override;

  private:
    friend class TvqDiagramBlock;
    void TakeOut(TvqDiagramControl *aControl, QObject *aOwner);
    QGraphicsScene *FScene;
    QUndoStack *FUndo;
    int FZoom = 100;
    bool FGrid = false;
    QString FPressText;
    double FTopZ = 0, FBottomZ = 0;
};

// The line-style dialog.
class TfrmLineStyle : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmLineStyle(QWidget *aParent = nullptr);
    Qt::PenStyle LineStyle() const;
    QList<QRadioButton *> rgLineStyle;
};

// The drawing editor.
class TvqWorkSurfaceForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqWorkSurfaceForm(QWidget *aOwner, const QString &aIniName = QStringLiteral("WorkSurfaceForm"));
    ~TvqWorkSurfaceForm() override;

    static void SetBlockDefaults(TvqDiagramBlock *aBlock);
    static void SetLineDefaults(TvqDiagramLine *aLine);
    static void RegisterItemBlocks();
    static void RegisterBasicBlockObjects();
    static void RegisterLineObjects();
    static void RegisterArrowObjects();
    static void RegisterMachineObjects();
    static void RegisterWarehouseObjects();

    virtual void StartEditing();
    virtual void StopEditing();
    bool DiagramModified() const { return FDiagramModified; }
    void SetDiagramModified(bool aValue);
    bool Frozen() const { return FFrozen; }
    void SetFrozen(bool aValue);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool aValue);
    bool Editing() const { return FEditing; }

    void PickZoom();
    void SetLineWidth();
    void SetLineStyle();
    void SetTransparency();
    void SetBackgroundColour();
    void SaveDiagram();
    void LoadDiagram();
    void SaveImage();
    void PrintDiagram();
    void ShowNavigator();
    void ShowFilter();
    void EditText();
    void SetSelectionFont();
    void SetShapeColor();
    void SetLineColor();
    void ToggleShadow();
    // The design menu's commands by name ("dGrid", "dUndo", ...).
    QHash<QString, QAction *> FDiagramActions;
    // Fills the menus' enabled states and captions as before they open.
    void PrepareBaseMenu();
    void PrepareDesigningMenu();

    TvqDiagram *Diagram = nullptr;
    QToolBar *DiagramToolBar = nullptr;
    TvqPopupMenu *pmBaseDiagram = nullptr;
    TvqPopupMenu *pmDesigningDiagram = nullptr;
    QPointer<TfrmLineStyle> LineStyleSelector;
    QPointer<QWidget> WorksurfaceFilterForm;
    QString Filter;
    QAction *miStartEditing = nullptr, *miSaveDiagram = nullptr, *miLoadDiagram = nullptr,
            *miPickZoom = nullptr, *miPickZoomD = nullptr, *miLineWidth = nullptr, *miTransparency = nullptr,
            *miLineColor = nullptr, *miAlign = nullptr, *miSize = nullptr, *miSpace = nullptr;

  protected:
    void DoCloseQuery(bool &aCanClose) override;
    // Fills the palette with the classes of "Workflow" registered so far.
    void FillPalette();
    QWidget *FCentre = nullptr; // the diagram and the panel beside it

    bool FFrozen = true;
    bool FFiltered = false;
    bool FDiagramModified = false;
    bool FEditing = false;

  private:
    void CreateDiagramActions();
    void CreateMenus();
};

// ---------------------------------------------------------------------------------------------
// Business-object surfaces

class TvqItemBlockProperties : public QObject
{
    Q_OBJECT
  public:
    explicit TvqItemBlockProperties(QObject *aOwner = nullptr);

    // Reads the [Properties] text (defaults for missing keys) and resets the cursor.
    void SetObjectProperties(const QString &aText);
    // The [Properties] text as stored: eight keys, CR line ends.
    QString PropertiesText() const;
    void ResetCursor();
    double Left() const { return FLeft; }
    // Wraps to the next row when a block would pass the area's right edge.
    void SetLeft(double aX);

    std::unique_ptr<TvqMemIni> Ini;
    double FLeft = 100, Top = 100;
    double BoundsHeight = 1000, BoundsLeft = 100, BoundsWidth = 1000, BoundsTop = 100;
    QColor Color;
    double Height = 120, Width = 80;
    int Index = 0;
    bool IsStacked = false;
    int ResourceID = 0;
    QString SQLStr;
    double StackXShift = 30, StackYShift = 0;
    QString ItemName;
};

class TvqResourceNameBlock;

class TvqItemBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    explicit TvqItemBlock(QGraphicsItem *aParent = nullptr);
    QString ClassName() const override { return QStringLiteral("TvqItemBlock"); }

    QString Title() const { return FTitle; }
    void SetTitle(const QString &aTitle);
    QString Memo() const { return FMemo; }
    void SetMemo(const QString &aMemo);
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &aTableName);
    QString ResourceName() const { return FResourceName; }
    void SetResourceName(const QString &aName);
    // The popup of a record: built when it opens.
    void ShowPopup(QPoint aGlobal, TvqBOWorkSurfaceForm *aForm);

    int ID = 0;
    bool IsStackBlock = false;
    bool ReadOnly = false;
    TvqResourceNameBlock *ResourceNameBlock = nullptr;

  private:
    QString FTitle, FMemo, FResourceName, FTableName;
};

class TvqCommentBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    explicit TvqCommentBlock(QGraphicsItem *aParent = nullptr);
    QString ClassName() const override { return QStringLiteral("TvqCommentBlock"); }
    QPainterPath UnitPath() const override;
    QString FileName;
    int ID = 0;
    QString TableName;
};

class TvqImageBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    explicit TvqImageBlock(QGraphicsItem *aParent = nullptr);
    QString ClassName() const override { return QStringLiteral("TvqImageBlock"); }
    QString FileName;
    int ID = 0;
    QString ResourceName;
    QString TableName = QStringLiteral("Images");
};

class TvqResourceNameBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    explicit TvqResourceNameBlock(QGraphicsItem *aParent = nullptr);
    QString ClassName() const override { return QStringLiteral("TvqResourceNameBlock"); }
    int IconID() const { return FIconID; }
    void SetIconID(int aIconID);
    int ID = 0;
    QString ResourceName;

  private:
    int FIconID = -1;
};

class TvqLinkLine : public TvqDiagramLine
{
    Q_OBJECT
  public:
    explicit TvqLinkLine(QGraphicsItem *aParent = nullptr);
    QString ClassName() const override { return QStringLiteral("TvqLinkLine"); }
};

// An item kind's area in design mode, with its sample record block and stack sample.
class TvqDesigningItemBlock : public TvqDiagramBlock
{
    Q_OBJECT
  public:
    explicit TvqDesigningItemBlock(QGraphicsItem *aParent = nullptr);
    ~TvqDesigningItemBlock() override;
    QString ClassName() const override { return QStringLiteral("TvqDesigningItemBlock"); }

    void SetProperties(TvqItemBlockProperties *aKind);
    void SaveSettings();
    void EditProperties();
    void SetItemsVisible(bool aVisible);

    QPointer<TvqItemBlockProperties> FProperties;
    QPointer<TvqDiagramBlock> StackBlock;
    QPointer<TvqItemBlock> ItemBlock;
    TvqPopupMenu *PopupMenu = nullptr;

  private:
    // A menu cannot take a drawing item as its parent: the block owns it.
    std::unique_ptr<TvqPopupMenu> FMenu;
};

class TvqWorksurfaceFilterForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TvqWorksurfaceFilterForm(TvqWorkSurfaceForm *aWorkSurface);
    void RunSearch();
    void ClearSearch();

    QLineEdit *SearchEdit = nullptr;
    QPushButton *SearchBtn = nullptr;
    QPushButton *ClearBtn = nullptr;
    TvqWorkSurfaceForm *WorkSurface = nullptr;

  protected:
    bool eventFilter(QObject *aObject, QEvent *aEvent) override;

  private:
    void ShowPrompt();
};

class TvqBOWorkSurfaceForm : public TvqWorkSurfaceForm
{
    Q_OBJECT
  public:
    explicit TvqBOWorkSurfaceForm(QWidget *aOwner,
                                  const QString &aIniName = QStringLiteral("BOWorkSurfaceForm"));
    ~TvqBOWorkSurfaceForm() override;

    static void AddAllObjects();
    virtual void AddItemRecord(const QString &aCaption);
    virtual void LoadItemKinds();
    virtual void ItemDblClick(TvqDiagramControl *aControl);
    virtual void ExecuteItemResource(const QString &aName, int aID);
    // False when the query could not run.
    virtual bool OpenItemQuery(const QString &aSQLStr);
    virtual void SetResourceID(int aID);
    virtual void LoadDiagramItems();
    void StartEditing() override;
    void StopEditing() override;

    int ResourceID() const { return FResourceID; }
    int SelectedID() const { return FSelectedID; }
    void SetSelectedID(int aID);
    // Raises when the text cannot be read.
    void SetObjectProperties(const QString &aText);
    TvqItemBlock *AddItemBlock(TvqItemBlockProperties *aProps);
    void AddCommentBlock(int aUserClickedID, const QString &aTitle, const QString &aMemo,
                         const QColor &aColor, TvqItemBlock *aBlock);
    void AddFileNoteBlock(int aUserClickedID, const QString &aTitle, const QString &aMemo,
                          const QColor &aColor, TvqItemBlock *aBlock);
    void AddImageBlock(int aUserClickedID, const QByteArray &aThumbImage, TvqItemBlock *aBlock);
    void ClearItems();
    void AddLinkedBlocks();
    void OrderLayers();
    void CollapseComments();
    void ShowHideItems();
    void ShowHideExtraControls();
    void WhatToShowChange();
    // The record blocks and the date command of a calendar surface.
    virtual bool IsCalendar() const { return false; }
    virtual void ChangeDate() {}
    QList<TvqItemBlock *> ItemBlocks() const;
    QList<TvqDesigningItemBlock *> DesigningBlocks() const;
    QList<TvqItemBlockProperties *> Kinds() const { return FKinds; }
    // The kind of an item name, or none.
    TvqItemBlockProperties *KindByName(const QString &aName) const;

    QString FObjectProperties;
    int FResourceID = 0;
    bool SettingWhatToShow = false;
    int FSelectedID = 0;
    bool ItemsVisible = true;
    bool EditingDiagram = false;
    int LinkOffset = 8;
    double CommentXOffSet = 50, CommentYOffSet = 50;
    int CommentHeight = 350, CommentWidth = 250;
    TvqQuery *LocalQ = nullptr;
    QAction *miItemShowHideExtraControls = nullptr, *miShowHideItems = nullptr;
    int UserClickedID = 0;
    QListWidget *cgWhatToShow = nullptr;
    QWidget *pnlExtraControls = nullptr;
    QString WorksurfaceName;

  protected:
    void AddItemKind(int aID, const QString &aTargetTable, const QString &aObjectProperties,
                     const QString &aSQLStr);
    void PlaceLinkedBlock(TvqDiagramBlock *aBlock, TvqItemBlock *aRecord);
    void ControlMouseDown(TvqDiagramControl *aControl, Qt::MouseButton aButton, QPoint aGlobal);
    QList<TvqItemBlockProperties *> FKinds;
    QList<QAction *> FAddActions;
};

class TvqBOCalendarWorkSurfaceForm : public TvqBOWorkSurfaceForm
{
    Q_OBJECT
  public:
    explicit TvqBOCalendarWorkSurfaceForm(QWidget *aOwner);

    QDate SelectedDate() const { return FSelectedDate; }
    void SetSelectedDate(const QDate &aDate);
    void AddItemRecord(const QString &aCaption) override;
    void ExecuteItemResource(const QString &aName, int aID) override;
    bool OpenItemQuery(const QString &aSQLStr) override;
    bool IsCalendar() const override { return true; }
    void ChangeDate() override;
    // Writes the selected date into the date columns of the record the edit form shows.
    void FillRecordDates(const QString &aTableName);
    // The day as an SQL date literal.
    static QString DateLiteral(const QDate &aDate);

    QCalendarWidget *DateNavigator = nullptr;

  private:
    QDate FSelectedDate;
};

// The date column a record of the table moves by: "DateDone", else "DateStart" (with "DateEnd"
// when the table has it), else "DatePlanned", else "DateWanted"; empty for none.
QString WorkSurfaceDateColumn(const QString &aTableName, bool *aWithDateEnd = nullptr);

// The views' resource entries: "WorkSurface" and "Calendar WorkSurface".
QWidget *ShowWorkSurfaceResource(TvqResource &aResource, QWidget *aParent, bool aCalendar);
void WorkSurfaceRecord(TvqResource &aResource, int aID);
