// uWorkSurfaces: the block family and the drawing editor window.
#include "views/uWorkSurfaces.h"

#include "controls/uBaseInputForm.h"
#include "forms/uToolWindows.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Exception.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QLabel>
#include <QPainterPath>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

// Takes corner points in a unit box that runs from 0 to 100 both ways, y pointing down, as the
// other outlines here do. The block's size does not enter into it.
QPainterPath Polygon(std::initializer_list<QPointF> aPoints)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(aPoints)));
    // addPolygon leaves the subpath open, so without this the edge from the last point back to the
    // first would be missing.
    p.closeSubpath();
    return p;
}

// Writes one number as an empty Value element with a name and a value attribute; the blocks'
// WriteValues methods build their stored state from these.
void WriteValue(QXmlStreamWriter &w, const QString &aName, double aValue)
{
    w.writeEmptyElement(QStringLiteral("Value"));
    w.writeAttribute(QStringLiteral("name"), aName);
    // Twelve significant digits, and a point as decimal sign whatever the user's locale, so a
    // drawing saved on one machine reads the same on another. One third of 100 is stored as
    // 33.3333333333.
    w.writeAttribute(QStringLiteral("value"), QString::number(aValue, 'g', 12));
}

// A block of the family: its class name, the outline of its own (none: the shape set) and the
// constructor's look.
class TvqFamilyBlock : public TvqDiagramBlock
{
  public:
    // The defaults are set first, so what a factory changes on the finished block, such as its
    // pen, size or restrictions, wins over them. Without an outline function Shape keeps its
    // initial value until the factory sets another one.
    TvqFamilyBlock(QString aName, std::function<QPainterPath()> aPath = {})
        : FName(std::move(aName)), FPath(std::move(aPath))
    {
        TvqWorkSurfaceForm::SetBlockDefaults(this);
        if (FPath)
            Shape = shPath;
    }
    // One C++ class stands for many registered kinds, so the name is held per object and must be
    // the one the factory is registered under.
    QString ClassName() const override { return FName; }
    // The outline is built anew on each call; an empty path is returned for blocks that have no
    // function of their own.
    QPainterPath UnitPath() const override { return FPath ? FPath() : QPainterPath(); }

  private:
    QString FName;
    std::function<QPainterPath()> FPath;
};

// The line counterpart of TvqFamilyBlock: the registered kinds differ just in their name and in
// Kind, which decides how the line runs.
class TvqFamilyLine : public TvqDiagramLine
{
  public:
    TvqFamilyLine(QString aName, TKind aKind) : FName(std::move(aName))
    {
        Kind = aKind;
        TvqWorkSurfaceForm::SetLineDefaults(this);
    }
    QString ClassName() const override { return FName; }

  private:
    QString FName;
};

// Builds one S-shaped stroke per entry {y, c1, c2}. It starts at (0, y), ends at (100, y) and has
// its control points at x 25 and 75 with heights c1 and c2.
QPainterPath Curves(const QList<std::array<double, 3>> &aCurves)
{
    QPainterPath p;
    for (const auto &[y, c1, c2] : aCurves) {
        p.moveTo(0, y);
        // The control points may lie outside the box while the curve stays inside. For {40, -50,
        // 140} the curve rises to about y 16 a quarter of the way along and sinks to about 70 at
        // three quarters.
        p.cubicTo(QPointF(25, c1), QPointF(75, c2), QPointF(100, y));
    }
    return p;
}

// Gives the outline for a position in the list of RegisterArrowObjects, so the case numbers and
// that list must keep the same order. Numbers not named here, 5 among them, get the double block
// arrow.
QPainterPath ArrowPath(int aKind)
{
    switch (aKind) {
    case 0: // standard
        return Polygon({{0, 30}, {60, 30}, {60, 0}, {100, 50}, {60, 100}, {60, 70}, {0, 70}});
    case 1: // double
        return Polygon({{0, 50},
                        {30, 0},
                        {30, 30},
                        {70, 30},
                        {70, 0},
                        {100, 50},
                        {70, 100},
                        {70, 70},
                        {30, 70},
                        {30, 100}});
    case 2: // corner single
        return Polygon(
            {{0, 100}, {0, 30}, {70, 30}, {70, 0}, {100, 45}, {70, 90}, {70, 60}, {30, 60}, {30, 100}});
    case 3: // corner double
        return Polygon({{0, 70},
                        {30, 40},
                        {30, 55},
                        {55, 55},
                        {55, 30},
                        {40, 30},
                        {70, 0},
                        {100, 30},
                        {85, 30},
                        {85, 85},
                        {30, 85},
                        {30, 100}});
    case 4: // block single
        return Polygon({{0, 0}, {70, 0}, {100, 50}, {70, 100}, {0, 100}});
    default: // block double
        return Polygon({{0, 50}, {25, 0}, {75, 0}, {100, 50}, {75, 100}, {25, 100}});
    }
}

// For block classes with a C++ type of their own; T must have a constructor without arguments,
// since the factory makes a plain new T.
template <class T> void Register(const QString &aName, const QString &aCaption, const QString &aCategory)
{
    RegisterDiagramClass(aName, aCaption, aCategory, [] { return new T; });
}

// Files a kind under Workflow, the category FillPalette asks for. The factory returns the common
// base type, so lines and blocks can both be registered here.
void RegisterFamily(const QString &aName, const QString &aCaption, std::function<TvqDiagramControl *()> aMake)
{
    RegisterDiagramClass(aName, aCaption, QStringLiteral("Workflow"), std::move(aMake));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The blocks with a look or a shape of their own

TvqFlexibleTBlock::TvqFlexibleTBlock()
{
    TvqWorkSurfaceForm::SetBlockDefaults(this);
    Shape = shPath;
    // Needed once here, because otherwise the link points would not be set until a shaft setter is
    // called.
    RebuildLinkPoints();
}

// Draws a T lying on its side: the shaft runs from x 0 to L, centred on y 50, and the bar fills
// the full height from L to 100. With W 40 the shaft's edges are at y 30 and 70.
QPainterPath TvqFlexibleTBlock::UnitPath() const
{
    // During a drag the preview values are drawn while the stored ones stay untouched, so the next
    // mouse move still starts from the original shape.
    const double L = FDragging ? FTempLength : ShaftLength;
    const double W = FDragging ? FTempWidth : ShaftWidth;
    return Polygon({{0, 50 - W / 2},
                    {L, 50 - W / 2},
                    {L, 0},
                    {100, 0},
                    {100, 100},
                    {L, 100},
                    {L, 50 + W / 2},
                    {0, 50 + W / 2}});
}

void TvqFlexibleTBlock::SetShaftLength(double aValue)
{
    // std::clamp needs a lower limit no higher than the upper one, hence the max(). If the limits
    // cross, the minimum wins: with minimum 60 and maximum 50 the length becomes 60.
    ShaftLength = std::clamp(aValue, MinShaftLength, std::max(MinShaftLength, MaxShaftLength));
    RebuildLinkPoints();
}

void TvqFlexibleTBlock::SetShaftWidth(double aValue)
{
    // Same rule as for the length: crossed limits end at the minimum.
    ShaftWidth = std::clamp(aValue, MinShaftWidth, std::max(MinShaftWidth, MaxShaftWidth));
    RebuildLinkPoints();
}

void TvqFlexibleTBlock::SetMinShaftLength(double aValue)
{
    MinShaftLength = aValue;
    // Storing the present length again pulls it inside the new limit, and also rebuilds the link
    // points and repaints.
    SetShaftLength(ShaftLength);
}

void TvqFlexibleTBlock::SetMaxShaftLength(double aValue)
{
    MaxShaftLength = aValue;
    // A lowered maximum shortens the shaft at once: a length of 70 becomes 50 when the maximum
    // drops to 50, provided the minimum is not above that.
    SetShaftLength(ShaftLength);
}

void TvqFlexibleTBlock::SetMinShaftWidth(double aValue)
{
    MinShaftWidth = aValue;
    // The width is passed through its setter again, so a raised minimum widens a shaft that is now
    // too narrow.
    SetShaftWidth(ShaftWidth);
}

void TvqFlexibleTBlock::SetMaxShaftWidth(double aValue)
{
    MaxShaftWidth = aValue;
    // As with the length, the stored width never waits for the next edit to meet the new limit.
    SetShaftWidth(ShaftWidth);
}

void TvqFlexibleTBlock::RebuildLinkPoints()
{
    // The middles of the left and right edges. They do not depend on the shaft's measures, because
    // the shaft is centred on y 50 and the bar ends at x 100 whatever L and W are.
    LinkPoints = {{QPointF(0, 50)}, {QPointF(100, 50)}};
    update();
}

// The handle sits in the corner where the shaft's upper edge meets the bar, so a single point can
// change both length and width. It follows the preview values during a drag.
QPointF TvqFlexibleTBlock::ExtraHandlePos() const
{
    const double L = FDragging ? FTempLength : ShaftLength;
    const double W = FDragging ? FTempWidth : ShaftWidth;
    return QPointF(L, 50 - W / 2);
}

// Turns a movement of the handle into a new length and width, as a preview or, with aApply, for
// good. The sums start from the stored values, so aDelta must be the whole movement since the drag
// began, not the step since the last call.
void TvqFlexibleTBlock::DragExtraHandle(QPointF aDelta, bool aApply)
{
    const double length = std::clamp(ShaftLength + aDelta.x(), MinShaftLength, MaxShaftLength);
    // The handle is on the upper edge and the shaft is symmetric, so the width changes by twice
    // the movement. Dragging up by 5 gives a y of -5 and makes the shaft 10 wider, 5 on either
    // side.
    const double width = std::clamp(ShaftWidth - 2 * aDelta.y(), MinShaftWidth, MaxShaftWidth);
    // Cleared on the applying call, so that UnitPath and ExtraHandlePos go back to reading the
    // stored values set below.
    FDragging = !aApply;
    FTempLength = length;
    FTempWidth = width;
    if (aApply) {
        SetShaftLength(length);
        SetShaftWidth(width);
    }
    update();
}

void TvqFlexibleTBlock::WriteValues(QXmlStreamWriter &w) const
{
    // The four limits have to stay ahead of the two measures: ReadValue clamps a measure as it
    // arrives, and would otherwise do so with the limits the block was built with.
    WriteValue(w, QStringLiteral("MinShaftLength"), MinShaftLength);
    WriteValue(w, QStringLiteral("MaxShaftLength"), MaxShaftLength);
    WriteValue(w, QStringLiteral("MinShaftWidth"), MinShaftWidth);
    WriteValue(w, QStringLiteral("MaxShaftWidth"), MaxShaftWidth);
    WriteValue(w, QStringLiteral("ShaftLength"), ShaftLength);
    WriteValue(w, QStringLiteral("ShaftWidth"), ShaftWidth);
}

// Handles one stored pair at a time. Limits are assigned directly rather than through their
// setters, so the present length and width are not clamped against a half-read set of limits;
// names not known here are ignored.
void TvqFlexibleTBlock::ReadValue(const QString &aName, double aValue)
{
    // The limits come first in the text, so the values are clamped by the stored limits.
    if (aName == QLatin1String("MinShaftLength"))
        MinShaftLength = aValue;
    else if (aName == QLatin1String("MaxShaftLength"))
        MaxShaftLength = aValue;
    else if (aName == QLatin1String("MinShaftWidth"))
        MinShaftWidth = aValue;
    else if (aName == QLatin1String("MaxShaftWidth"))
        MaxShaftWidth = aValue;
    else if (aName == QLatin1String("ShaftLength"))
        SetShaftLength(aValue);
    else if (aName == QLatin1String("ShaftWidth"))
        SetShaftWidth(aValue);
}

TvqFlexiblePolygonBlock::TvqFlexiblePolygonBlock()
{
    TvqWorkSurfaceForm::SetBlockDefaults(this);
    Shape = shPath;
}

// A hopper: full width at the top, and at y 90 drawn in by L from both sides. With L 20 the lower
// edge runs from x 20 to 80; 0 gives a rectangle and 50 a triangle.
QPainterPath TvqFlexiblePolygonBlock::UnitPath() const
{
    const double L = FDragging ? FTempLen : PolyLen;
    return Polygon({{0, 0}, {100, 0}, {100 - L, 90}, {L, 90}});
}

void TvqFlexiblePolygonBlock::SetPolyLen(double aValue)
{
    // At 50 the two lower corners meet in the middle; beyond that the sides would cross.
    PolyLen = std::clamp(aValue, 0.0, 50.0);
    update();
}

// The movement is added to the stored PolyLen, so aDelta counts from the start of the drag. Only x
// matters, since the handle can slide along the lower edge but not change its height.
void TvqFlexiblePolygonBlock::DragExtraHandle(QPointF aDelta, bool aApply)
{
    // Computed for the preview and the final call alike, so the value applied is the one last
    // reachable by the handle.
    FTempLen = std::clamp(PolyLen + aDelta.x(), 0.0, 50.0);
    FDragging = !aApply;
    if (aApply)
        SetPolyLen(FTempLen);
    update();
}

QPointF TvqFlexiblePolygonBlock::ExtraHandlePos() const
{
    // The lower left corner of the outline, which is why moving the handle to the right makes
    // PolyLen larger.
    return QPointF(FDragging ? FTempLen : PolyLen, 90);
}

void TvqFlexiblePolygonBlock::WriteValues(QXmlStreamWriter &w) const
{
    // Kept with the drawing, so a saved hopper comes back in the shape it was saved in.
    WriteValue(w, QStringLiteral("PolyLen"), PolyLen);
}

// Goes through the setter, so a stored number outside 0 to 50 is brought into range; other names
// are ignored.
void TvqFlexiblePolygonBlock::ReadValue(const QString &aName, double aValue)
{
    if (aName == QLatin1String("PolyLen"))
        SetPolyLen(aValue);
}

void TvqNamedAreaBlock::SetColor(const QColor &aColor)
{
    // Both brushes follow the colour.
    Color = aColor;
    // Setting Color alone would leave a selected area in its former colour.
    SelColor = aColor;
    update();
}

// ---------------------------------------------------------------------------------------------
// Registration

void TvqWorkSurfaceForm::RegisterItemBlocks()
{
    // FillPalette asks for the Workflow category, so kinds filed here are registered without being
    // offered on the toolbar. They have no caption for the same reason.
    const QString unused = QStringLiteral("Unused");
    Register<TvqCommentBlock>(QStringLiteral("TvqCommentBlock"), QString(), unused);
    Register<TvqItemBlock>(QStringLiteral("TvqItemBlock"), QString(), unused);
    Register<TvqLinkLine>(QStringLiteral("TvqLinkLine"), QString(), unused);
    Register<TvqGroupBlock>(QStringLiteral("TvqGroupBlock"), QString(), unused);
    Register<TvqImageBlock>(QStringLiteral("TvqImageBlock"), QString(), unused);
}

// Each factory repeats the name it is registered under, because the block reports that text as its
// ClassName. A new kind must use the same spelling in both places.
void TvqWorkSurfaceForm::RegisterBasicBlockObjects()
{
    RegisterFamily(QStringLiteral("TvqRectangleBlock"), QStringLiteral("Block"),
                   [] { return new TvqFamilyBlock(QStringLiteral("TvqRectangleBlock")); });
    RegisterFamily(QStringLiteral("TvqEllipseBlock"), QStringLiteral("Elipse"), [] {
        auto *b = new TvqFamilyBlock(QStringLiteral("TvqEllipseBlock"));
        // No outline function is given, so the constructor leaves Shape alone and the ellipse is
        // chosen here.
        b->Shape = TvqDiagramBlock::shEllipse;
        return b;
    });
    RegisterFamily(QStringLiteral("TvqTextBlock"), QStringLiteral("Text"), [] {
        auto *b = new TvqFamilyBlock(QStringLiteral("TvqTextBlock"));
        // Replaces the width of 3 from SetBlockDefaults; together with the empty brush it takes
        // the frame and the filling away from the text.
        b->Pen.setWidth(0);
        b->BrushStyle = Qt::NoBrush;
        b->MinSize = QSizeF(40, 40);
        b->SetText(QStringLiteral("Text"));
        return b;
    });
    RegisterFamily(QStringLiteral("TvqNoteBlock"), QStringLiteral("Note"), [] {
        return new TvqFamilyBlock(QStringLiteral("TvqNoteBlock"), [] {
            // A sheet with its upper right corner cut off between (80, 0) and (100, 20).
            return Polygon({{0, 0}, {80, 0}, {100, 20}, {100, 100}, {0, 100}});
        });
    });
    RegisterFamily(QStringLiteral("TvqCircleEndsBlock"), QStringLiteral("Circle Ends"), [] {
        return new TvqFamilyBlock(QStringLiteral("TvqCircleEndsBlock"), [] {
            QPainterPath p;
            // With RelativeSize the radii are percentages of half the side, so 50 gives corners of
            // radius 25 in this box of 100. A value of 100 would turn the outline into a full
            // ellipse.
            p.addRoundedRect(QRectF(0, 0, 100, 100), 50, 50, Qt::RelativeSize);
            return p;
        });
    });
    RegisterFamily(QStringLiteral("TvqFlowDataBlock"), QStringLiteral("Data"), [] {
        return new TvqFamilyBlock(QStringLiteral("TvqFlowDataBlock"), [] {
            // A parallelogram leaning to the right: the lower edge is shifted 20 to the left of
            // the upper one.
            return Polygon({{20, 0}, {100, 0}, {80, 100}, {0, 100}});
        });
    });
    RegisterFamily(QStringLiteral("TvqFlowDocumentBlock"), QStringLiteral("Document"), [] {
        return new TvqFamilyBlock(QStringLiteral("TvqFlowDocumentBlock"), [] {
            QPainterPath p(QPointF(0, 0));
            p.lineTo(100, 0);
            p.lineTo(100, 85);
            // The lower edge is a wave drawn from right to left. It starts at y 85, rises to about
            // 82 near the right side, sinks to about 93 on the left and ends at 85 again.
            p.cubicTo(QPointF(75, 70), QPointF(25, 110), QPointF(0, 85));
            p.closeSubpath();
            return p;
        });
    });
    RegisterFamily(QStringLiteral("TvqCubeBlock"), QStringLiteral("Cube"), [] {
        return new TvqFamilyBlock(QStringLiteral("TvqCubeBlock"), [] {
            // The closed outline covers the front, top and right faces together; the strokes that
            // follow add the inner edges.
            QPainterPath p = Polygon({{0, 20}, {20, 0}, {100, 0}, {100, 80}, {80, 100}, {0, 100}});
            p.moveTo(0, 20);
            p.lineTo(80, 20);
            p.lineTo(100, 0);
            // The three inner edges meet at (80, 20), the front face's upper right corner. The pen
            // is lifted back to it so that the last edge starts there and not at (100, 0).
            p.moveTo(80, 20);
            p.lineTo(80, 100);
            return p;
        });
    });
    RegisterFamily(QStringLiteral("TvqCylinderBlock"), QStringLiteral("Cylinder"), [] {
        return new TvqFamilyBlock(QStringLiteral("TvqCylinderBlock"), [] {
            QPainterPath p;
            p.moveTo(0, 10);
            p.lineTo(0, 90);
            // Qt counts angles counter-clockwise from three o'clock, so 180 plus a sweep of 180
            // runs from the left side through the bottom to (100, 90), where the right wall
            // begins.
            p.arcTo(QRectF(0, 80, 100, 20), 180, 180);
            p.lineTo(100, 10);
            // Runs from the right over the top back to (0, 10), the starting point, which closes
            // the body without a closeSubpath.
            p.arcTo(QRectF(0, 0, 100, 20), 0, 180);
            // The full ellipse adds the front rim of the lid; the arc above has drawn just its
            // rear half.
            p.addEllipse(QRectF(0, 0, 100, 20));
            return p;
        });
    });
}

// Lines are filed under Workflow like the blocks, so both appear on the same palette. A kind of
// line is fixed when it is made, through the value handed to TvqFamilyLine.
void TvqWorkSurfaceForm::RegisterLineObjects()
{
    RegisterFamily(QStringLiteral("TvqSimpleLine"), QStringLiteral("Line"), [] {
        return new TvqFamilyLine(QStringLiteral("TvqSimpleLine"), TvqDiagramLine::lkStraight);
    });
    RegisterFamily(QStringLiteral("TvqBezierLine"), QStringLiteral("Bezier-Arc"), [] {
        return new TvqFamilyLine(QStringLiteral("TvqBezierLine"), TvqDiagramLine::lkBezier);
    });
    RegisterFamily(QStringLiteral("TvqArcLine"), QStringLiteral("Arc"),
                   [] { return new TvqFamilyLine(QStringLiteral("TvqArcLine"), TvqDiagramLine::lkArc); });
    RegisterFamily(QStringLiteral("TvqRightAngleLine"), QStringLiteral("Right-Angle-Line"), [] {
        return new TvqFamilyLine(QStringLiteral("TvqRightAngleLine"), TvqDiagramLine::lkRightAngle);
    });
    RegisterFamily(QStringLiteral("TvqPersonBlock"), QStringLiteral("Person"), [] {
        auto *b = new TvqFamilyBlock(QStringLiteral("TvqPersonBlock"), [] {
            QPainterPath p;
            // Only the head is a closed shape. Trunk, arms and legs are open strokes, each begun
            // with moveTo so that no line joins them to the part before.
            p.addEllipse(QRectF(35, 0, 30, 25));
            p.moveTo(50, 25);
            p.lineTo(50, 65);
            p.moveTo(15, 40);
            p.lineTo(85, 40);
            p.moveTo(50, 65);
            p.lineTo(20, 100);
            p.moveTo(50, 65);
            p.lineTo(80, 100);
            return p;
        });
        // Added with |= so that restrictions already on the block are kept.
        b->Restrictions |= crNoRotation | crKeepRatio;
        return b;
    });
}

void TvqWorkSurfaceForm::RegisterArrowObjects()
{
    // The position in this list is the number handed to ArrowPath. A new arrow goes at the end,
    // with a case of its own there; changing the order would give names the wrong shapes.
    const QList<std::pair<QString, QString>> arrows = {
        {QStringLiteral("TvqStandardArrowBlock"), QStringLiteral("StandardArrow")},
        {QStringLiteral("TvqDoubleArrowBlock"), QStringLiteral("DoubleArrow")},
        {QStringLiteral("TvqCornerSingleArrowBlock"), QStringLiteral("CornerArrow")},
        {QStringLiteral("TvqCornerDoubleArrowBlock"), QStringLiteral("CornerDoubleArrow")},
        {QStringLiteral("TvqBlockSingleArrowBlock"), QStringLiteral("BlockSingleArrow")},
        {QStringLiteral("TvqBlockDoubleArrowBlock"), QStringLiteral("BlockDoubleArrow")}};
    for (int i = 0; i < arrows.size(); ++i) {
        const QString name = arrows[i].first;
        RegisterFamily(name, arrows[i].second,
                       [name, i] { return new TvqFamilyBlock(name, [i] { return ArrowPath(i); }); });
    }
}

void TvqWorkSurfaceForm::RegisterMachineObjects()
{
    // These two have classes of their own because their outline has measures the user can drag and
    // which are written with the drawing; a family block has a fixed outline.
    Register<TvqFlexibleTBlock>(QStringLiteral("TvqFlexibleTBlock"), QStringLiteral("Flexible \"T\""),
                                QStringLiteral("Workflow"));
    Register<TvqFlexiblePolygonBlock>(QStringLiteral("TvqFlexiblePolygonBlock"),
                                      QStringLiteral("Flexible Polygon"), QStringLiteral("Workflow"));
    RegisterFamily(QStringLiteral("TvqProcessingBlock"), QStringLiteral("Processing"), [] {
        auto *b = new TvqFamilyBlock(QStringLiteral("TvqProcessingBlock"), [] {
            // A cross in the unit box, its upright from x 25 to 75 and its beam from y 30 to 70.
            return Polygon({{0, 30},
                            {25, 30},
                            {25, 0},
                            {75, 0},
                            {75, 30},
                            {100, 30},
                            {100, 70},
                            {75, 70},
                            {75, 100},
                            {25, 100},
                            {25, 70},
                            {0, 70}});
        });
        // Twice as wide as high, so the unit outline is stretched sideways.
        b->SetSize(QSizeF(200, 100));
        return b;
    });
}

void TvqWorkSurfaceForm::RegisterWarehouseObjects()
{
    RegisterFamily(QStringLiteral("TvqControlPointBlock"), QStringLiteral("Control Point"), [] {
        auto *b = new TvqFamilyBlock(QStringLiteral("TvqControlPointBlock"), [] {
            QPainterPath p;
            // A circle with two full diameters; the moveTo calls keep the cross lines apart from
            // the ring and from each other.
            p.addEllipse(QRectF(0, 0, 100, 100));
            p.moveTo(0, 50);
            p.lineTo(100, 50);
            p.moveTo(50, 0);
            p.lineTo(50, 100);
            return p;
        });
        b->SetSize(QSizeF(24, 24));
        b->Pen = QPen(Qt::red, 1);
        // Both colours are set so that the point looks the same whether or not it is selected.
        b->Color = b->SelColor = Qt::red;
        b->TextColor = QColor(0x80, 0, 0);
        b->Font.setBold(true);
        b->SetText(QStringLiteral("CCP"));
        b->TextAbove = 70;
        b->Restrictions |= crNoRotation | crKeepRatio;
        return b;
    });
    // Services: a coloured outline with its label above, drawn see-through.
    auto service = [](const QString &aName, const QColor &aColor, Qt::PenStyle aStyle, int aWidth,
                      const QString &aText, std::function<QPainterPath()> aPath, bool aBrush) {
        // The outline function is moved into the block, which keeps it for as long as it lives.
        auto *b = new TvqFamilyBlock(aName, std::move(aPath));
        b->SetSize(QSizeF(50, 30));
        b->Color = b->SelColor = aColor;
        b->Pen = QPen(aColor, aWidth, aStyle);
        b->TextColor = aColor;
        b->SetText(aText);
        b->TextAbove = 20;
        // The three callers below pass false, so the services are bare strokes; a filling would
        // close their open curves into areas.
        b->BrushStyle = aBrush ? Qt::SolidPattern : Qt::NoBrush;
        b->SetTransparency(20);
        b->Restrictions |= crNoRotation | crKeepRatio;
        return b;
    };
    // The helper is captured by value, since it is a local of this method and the factory is used
    // after the method has returned.
    RegisterFamily(QStringLiteral("TvqAirBlock"), QStringLiteral("Air"), [service] {
        return service(
            QStringLiteral("TvqAirBlock"), QColor(0, 0x80, 0), Qt::DotLine, 3, QStringLiteral("AIR"),
            [] {
                return Curves({{40, -50, 140}, {60, -30, 170}});
            },
            false);
    });
    RegisterFamily(QStringLiteral("TvqWaterBlock"), QStringLiteral("Water"), [service] {
        return service(
            QStringLiteral("TvqWaterBlock"), QColor(0, 0, 0xFF), Qt::DashLine, 4, QStringLiteral("WATER"),
            [] {
                return Curves({{30, -20, 140}, {50, -40, 160}, {70, -70, 180}});
            },
            false);
    });
    RegisterFamily(QStringLiteral("TvqElectricityBlock"), QStringLiteral("Electricity"), [service] {
        return service(
            QStringLiteral("TvqElectricityBlock"), Qt::red, Qt::SolidLine, 5, QStringLiteral("LX"),
            [] {
                // A zigzag with two peaks at y 10, starting and ending at y 70.
                QPainterPath p(QPointF(0, 70));
                for (const QPointF &pt :
                     {QPointF(25, 10), QPointF(50, 70), QPointF(75, 10), QPointF(100, 70)})
                    p.lineTo(pt);
                return p;
            },
            false);
    });
    Register<TvqNamedAreaBlock>(QStringLiteral("TvqNamedAreaBlock"), QStringLiteral("Named Area"),
                                QStringLiteral("Workflow"));
}

TvqNamedAreaBlock::TvqNamedAreaBlock()
{
    // Must come first: the lines below replace the pen width it sets and add to the rest.
    TvqWorkSurfaceForm::SetBlockDefaults(this);
    Pen.setWidth(0);
    Restrictions |= crNoRotation;
    // Through SetColor rather than Color, so that the selected colour starts out the same.
    SetColor(QColor(0xA6, 0xCA, 0xF0));
    BrushStyle = Qt::DiagCrossPattern;
    MinSize = QSizeF(40, 40);
    SetTransparency(20);
}

// ---------------------------------------------------------------------------------------------
// The line-style dialog

TfrmLineStyle::TfrmLineStyle(QWidget *aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmLineStyle"));
    setWindowTitle(QStringLiteral("Line Style"));
    resize(416, 240);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *layout = new QHBoxLayout(this);
    auto *sample = new QLabel(this);
    QPixmap pm(150, 160);
    pm.fill(Qt::white);
    {
        // The painter has a scope of its own so that it has finished with the pixmap before the
        // label is given it.
        QPainter p(&pm);
        // The order matches the captions of the radio buttons below, so the samples read from top
        // to bottom like the choices.
        const Qt::PenStyle styles[] = {Qt::DashLine, Qt::DashDotLine, Qt::DashDotDotLine, Qt::DotLine,
                                       Qt::SolidLine};
        for (int i = 0; i < 5; ++i) {
            p.setPen(QPen(Qt::black, 2, styles[i]));
            p.drawLine(10, 20 + i * 30, 140, 20 + i * 30);
        }
    }
    sample->setPixmap(pm);
    layout->addWidget(sample);
    auto *group = new QGroupBox(QStringLiteral("Line Style"), this);
    group->setFont(QFont(QStringLiteral("Calibri")));
    auto *gl = new QVBoxLayout(group);
    // These captions are also the keys that LineStyle compares with; a changed or translated
    // caption must be changed there too, or that choice gives a solid line.
    for (const char *caption : {"Dash", "Dash Dot", "Dash Dot Dot", "Dot", "Solid"}) {
        auto *b = new QRadioButton(QString::fromLatin1(caption), group);
        gl->addWidget(b);
        rgLineStyle << b;
    }
    // Solid is the last button, and it is checked so that the dialog opens with a valid choice.
    rgLineStyle.last()->setChecked(true);
    auto *right = new QVBoxLayout;
    right->addWidget(group);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setFont(QFont(QStringLiteral("Calibri"), 12));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    right->addWidget(ok);
    layout->addLayout(right);
}

// Finds the checked button and maps its caption to a pen style. Whole captions are compared, so
// Dash does not catch Dash Dot. Solid has no test of its own: it is the result for whatever is
// left, including no checked button.
Qt::PenStyle TfrmLineStyle::LineStyle() const
{
    for (QRadioButton *b : rgLineStyle) {
        if (!b->isChecked())
            continue;
        const QString t = b->text();
        if (t == QLatin1String("Dash"))
            return Qt::DashLine;
        if (t == QLatin1String("Dash Dot"))
            return Qt::DashDotLine;
        if (t == QLatin1String("Dash Dot Dot"))
            return Qt::DashDotDotLine;
        if (t == QLatin1String("Dot"))
            return Qt::DotLine;
    }
    return Qt::SolidLine;
}

// ---------------------------------------------------------------------------------------------
// The editor window

TvqWorkSurfaceForm::TvqWorkSurfaceForm(QWidget *aOwner, const QString &aIniName) : TvqForm(aOwner, aIniName)
{
    // Without an owner the form is a window of its own; with one it stays a child that can be
    // placed inside another form.
    setWindowFlag(Qt::Window, aOwner == nullptr);
    resize(1000, 700);
    // The drawing fills the window; the framework's toolbar has no place on it.
    auto *layout = qobject_cast<QBoxLayout *>(this->layout());
    if (MainToolbar)
        MainToolbar->hide();
    DiagramToolBar = new QToolBar(this);
    DiagramToolBar->setObjectName(QStringLiteral("DiagramToolBar"));
    DiagramToolBar->setIconSize(QSize(29, 29));
    DiagramToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    DiagramToolBar->hide();
    // Relies on TvqForm having given the form a box layout, to which the palette and the drawing
    // are added below whatever it holds.
    layout->addWidget(DiagramToolBar);
    FCentre = new QWidget(this);
    auto *centre = new QHBoxLayout(FCentre);
    centre->setContentsMargins(0, 0, 0, 0);
    Diagram = new TvqDiagram(FCentre);
    Diagram->setObjectName(QStringLiteral("Diagram"));
    centre->addWidget(Diagram, 1);
    layout->addWidget(FCentre, 1);
    // Edits reported by the diagram end up here, and through SetDiagramModified they enable Save
    // Diagram and the questions asked before loading or closing.
    connect(Diagram, &TvqDiagram::Modified, this, [this] { SetDiagramModified(true); });
    // setChecked does not emit triggered, so the palette's handler is not run: this resets the
    // buttons and leaves Diagram->InsertClass as it is.
    connect(Diagram, &TvqDiagram::InsertDone, this, [this] {
        // The palette never keeps inserting.
        for (QAction *a : DiagramToolBar->actions())
            a->setChecked(false);
    });
    connect(Diagram, &TvqDiagram::BackgroundMouseDown, this, [this](Qt::MouseButton aButton, QPoint aGlobal) {
        // The mode is read at the click, so one connection serves both viewing and editing.
        if (aButton == Qt::RightButton)
            (FEditing ? pmDesigningDiagram : pmBaseDiagram)->popup(aGlobal);
    });
    connect(Diagram, &TvqDiagram::ControlMouseDown, this,
            [this](TvqDiagramControl *, Qt::MouseButton aButton, QPoint aGlobal) {
                // The cast is made at click time, when the object is complete. Tested directly in
                // this constructor it would fail for any form, because the derived part does not
                // exist yet.
                if (aButton == Qt::RightButton && !qobject_cast<TvqBOWorkSurfaceForm *>(this))
                    (FEditing ? pmDesigningDiagram : pmBaseDiagram)->popup(aGlobal);
            });
    // Must run before CreateMenus, which looks these actions up by name, and after Diagram is
    // made, because the actions keep its pointer.
    CreateDiagramActions();
    // SetDiagramModified uses the Save Diagram item made here, so the diagram must not report a
    // change before this line.
    CreateMenus();
    RegisterItemBlocks();
    // The window opens for viewing; StartEditing lifts the freeze.
    SetFrozen(true);
}

TvqWorkSurfaceForm::~TvqWorkSurfaceForm() = default;

// The common look of the blocks. Block constructors call it before their own settings, so a value
// put here can be replaced by a single kind but reaches the others unchanged.
void TvqWorkSurfaceForm::SetBlockDefaults(TvqDiagramBlock *aBlock)
{
    aBlock->WordWrap = true;
    aBlock->ClipText = false;
    aBlock->TextAlign = Qt::AlignCenter;
    aBlock->Angle = 0;
    aBlock->Pen.setWidth(3);
    aBlock->SetTransparency(20);
}

void TvqWorkSurfaceForm::SetLineDefaults(TvqDiagramLine *aLine)
{
    // The selected pen is 2 wider than the normal one; SetLineWidth keeps that gap when the user
    // picks another width.
    aLine->SelectedPen.setWidth(4);
    aLine->Pen.setWidth(2);
    aLine->SetTransparency(20);
}

void TvqWorkSurfaceForm::CreateDiagramActions()
{
    // The design menu's commands; the menu items show their captions, images and short cuts.
    auto add = [this](const QString &aName, const QString &aCaption, int aImage, const QKeySequence &aKey,
                      std::function<void()> aRun) {
        auto *a = new QAction(aCaption, this);
        a->setObjectName(aName);
        a->setProperty("Category", QStringLiteral("Diagram"));
        // A negative image number means no icon. The image form and the picture itself may both be
        // absent, in which case the action shows its caption alone.
        if (aImage >= 0)
            if (TImageResourcesForm *images = ImageResources())
                if (const QPixmap *pm = images->ToolbarImagesBMP(aImage))
                    a->setIcon(QIcon(*pm));
        if (!aKey.isEmpty()) {
            a->setShortcut(aKey);
            // Limits the short cut to this window and its children, so two open drawings do not
            // compete for the same keys.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // A short cut works only while its action belongs to a widget; being listed in the
            // menu is not relied on for this.
            addAction(a);
        }
        connect(a, &QAction::triggered, this, std::move(aRun));
        // CreateMenus finds the action under this name, so the names are keys and must match the
        // ones used there.
        FDiagramActions.insert(aName, a);
        return a;
    };
    // A local copy of the pointer that the lambdas capture by value; it must stay valid for as
    // long as the actions can be triggered.
    TvqDiagram *d = Diagram;
    add(QStringLiteral("dGrid"), QStringLiteral("Show / Hide Grid"), 345, {},
        [d] { d->SetGridVisible(!d->GridVisible()); });
    add(QStringLiteral("dSelectAll"), QStringLiteral("Select All"), -1,
        QKeySequence(QStringLiteral("Ctrl+A")), [d] { d->SelectAll(); });
    add(QStringLiteral("dCut"), QStringLiteral("Cut"), 350, {}, [d] { d->Cut(); });
    add(QStringLiteral("dCopy"), QStringLiteral("Copy"), 84, {}, [d] { d->Copy(); });
    add(QStringLiteral("dPaste"), QStringLiteral("Paste"), 12, {}, [d] { d->Paste(); });
    add(QStringLiteral("dAlignLeft"), QStringLiteral("Left"), 145, {}, [d] { d->Align(TvqDiagram::alLeft); });
    add(QStringLiteral("dAlignRight"), QStringLiteral("Right"), 146, {},
        [d] { d->Align(TvqDiagram::alRight); });
    add(QStringLiteral("dAlignTop"), QStringLiteral("Top"), 147, {}, [d] { d->Align(TvqDiagram::alTop); });
    add(QStringLiteral("dAlignBottom"), QStringLiteral("Bottom"), 144, {},
        [d] { d->Align(TvqDiagram::alBottom); });
    add(QStringLiteral("dCentreHoriz"), QStringLiteral("Centre Horizontally"), 339, {},
        [d] { d->Align(TvqDiagram::alCentreHoriz); });
    add(QStringLiteral("dCentreVert"), QStringLiteral("Centre Vertically"), 338, {},
        [d] { d->Align(TvqDiagram::alCentreVert); });
    add(QStringLiteral("dSameHeight"), QStringLiteral("Same Height"), -1, {},
        [d] { d->SameSize(TvqDiagram::ssHeight); });
    add(QStringLiteral("dSameWidth"), QStringLiteral("Same Width"), -1, {},
        [d] { d->SameSize(TvqDiagram::ssWidth); });
    add(QStringLiteral("dSameSize"), QStringLiteral("Same Size"), -1, {},
        [d] { d->SameSize(TvqDiagram::ssBoth); });
    // The flag picks the direction: true spreads the selection horizontally, false vertically.
    add(QStringLiteral("dSameSpaceHoriz"), QStringLiteral("Same Space Horizontally"), -1, {},
        [d] { d->SameSpace(true); });
    add(QStringLiteral("dSameSpaceVert"), QStringLiteral("Same Space Vertically"), -1, {},
        [d] { d->SameSpace(false); });
    add(QStringLiteral("dBringToFront"), QStringLiteral("Bring To Front"), 340, {},
        [d] { d->SelectionToFront(); });
    add(QStringLiteral("dSendToBack"), QStringLiteral("Send To Back"), 341, {},
        [d] { d->SelectionToBack(); });
    add(QStringLiteral("dRedo"), QStringLiteral("Redo"), 343, QKeySequence(QStringLiteral("Ctrl+R")),
        [d] { d->UndoStack()->redo(); });
    add(QStringLiteral("dUndo"), QStringLiteral("Undo"), 344, QKeySequence(QStringLiteral("Ctrl+Z")),
        [d] { d->UndoStack()->undo(); });
    // From here on the commands go to methods of the form, because they ask the user for something
    // or change fields of the selected controls.
    add(QStringLiteral("dEditText"), QStringLiteral("Edit Text"), 72, {}, [this] { EditText(); });
    add(QStringLiteral("dSetFont"), QStringLiteral("Font"), 82, {}, [this] { SetSelectionFont(); });
    add(QStringLiteral("dShapeColor"), QStringLiteral("Shape Color"), 243, {}, [this] { SetShapeColor(); });
    add(QStringLiteral("dLineColor"), QStringLiteral("Line Color"), 243, {}, [this] { SetLineColor(); });
    add(QStringLiteral("dShadow"), QStringLiteral("Shadow"), 349, {}, [this] { ToggleShadow(); });
}

void TvqWorkSurfaceForm::CreateMenus()
{
    pmBaseDiagram = new TvqPopupMenu(this);
    pmBaseDiagram->setObjectName(QStringLiteral("pmBaseDiagram"));
    pmDesigningDiagram = new TvqPopupMenu(this);
    pmDesigningDiagram->setObjectName(QStringLiteral("pmDesigningDiagram"));
    // The captions with the zoom and the enabled states are refreshed just before a menu opens, so
    // the rest of the code need not keep them up to date.
    connect(pmBaseDiagram, &QMenu::aboutToShow, this, &TvqWorkSurfaceForm::PrepareBaseMenu);
    connect(pmDesigningDiagram, &QMenu::aboutToShow, this, &TvqWorkSurfaceForm::PrepareDesigningMenu);

    // Builds a Zoom submenu for either menu. The step differs, 10 when viewing and 20 when
    // designing, and aPick hands back the item whose caption the Prepare methods rewrite.
    auto zoomMenu = [this](TvqPopupMenu *aMenu, int aStep, QAction **aPick) {
        auto *zoom = new TvqPopupMenu(aMenu);
        zoom->setTitle(QStringLiteral("Zoom"));
        zoom->AddItem(QStringLiteral("100%"), [this](QObject *) { Diagram->SetZoom(100); });
        zoom->AddItem(QStringLiteral("Zoom To Fit"), [this](QObject *) { Diagram->ZoomToFit(5); });
        zoom->addSeparator();
        zoom->AddItem(QStringLiteral("Zoom In"),
                      [this, aStep](QObject *) { Diagram->SetZoom(Diagram->Zoom() + aStep); });
        zoom->AddItem(QStringLiteral("Zoom Out"),
                      [this, aStep](QObject *) { Diagram->SetZoom(Diagram->Zoom() - aStep); });
        *aPick = zoom->AddItem(QStringLiteral("Pick Zoom Percentage"), [this](QObject *) { PickZoom(); });
        aMenu->addMenu(zoom);
    };

    TvqPopupMenu *m = pmBaseDiagram;
    miStartEditing =
        m->AddItem(QStringLiteral("Start Editing Diagram"), [this](QObject *) { StartEditing(); });
    m->addSeparator();
    zoomMenu(m, 10, &miPickZoom);
    m->addSeparator();
    miSaveDiagram = m->AddItem(QStringLiteral("Save Diagram"), [this](QObject *) { SaveDiagram(); });
    // Nothing to save yet; SetDiagramModified switches the item from now on.
    miSaveDiagram->setEnabled(false);
    miLoadDiagram = m->AddItem(QStringLiteral("Load Diagram"), [this](QObject *) { LoadDiagram(); });
    m->addSeparator();
    auto *exportMenu = new TvqPopupMenu(m);
    exportMenu->setTitle(QStringLiteral("Export"));
    exportMenu->AddItem(QStringLiteral("Save Image of Diagram"), [this](QObject *) { SaveImage(); });
    exportMenu->AddItem(QStringLiteral("Print Diagram"), [this](QObject *) { PrintDiagram(); });
    m->addMenu(exportMenu);
    m->AddItem(QStringLiteral("Show Diagram Navigator"), [this](QObject *) { ShowNavigator(); });
    m->AddItem(QStringLiteral("Search/Filter"), [this](QObject *) { ShowFilter(); });

    // The same variable now stands for the designing menu, so the items below land there.
    m = pmDesigningDiagram;
    m->AddItem(QStringLiteral("Stop Editing Diagram"), [this](QObject *) { StopEditing(); });
    zoomMenu(m, 20, &miPickZoomD);
    m->AddItem(QStringLiteral("Background Colour"), [this](QObject *) { SetBackgroundColour(); });
    m->addSeparator();
    // An unknown name gives a null pointer. In the lists handed to sub a null stands for a
    // separator, so a misspelt name would show up as a line in the menu and not as an error.
    auto act = [this](const char *aName) { return FDiagramActions.value(QString::fromLatin1(aName)); };
    m->addAction(act("dGrid"));
    m->addAction(act("dSelectAll"));
    m->addSeparator();
    m->addAction(act("dCut"));
    m->addAction(act("dCopy"));
    m->addAction(act("dPaste"));
    m->addSeparator();
    // Captures m by value after it was moved on to the designing menu; defined any earlier, it
    // would add its submenus to the base menu.
    auto sub = [m](const QString &aTitle, std::initializer_list<QAction *> aItems) {
        auto *s = new TvqPopupMenu(m);
        s->setTitle(aTitle);
        for (QAction *a : aItems) {
            if (a)
                s->addAction(a);
            else
                s->addSeparator();
        }
        // The submenu's own action is returned, so that PrepareDesigningMenu can enable or disable
        // the whole submenu at once.
        return m->addMenu(s);
    };
    miAlign =
        sub(QStringLiteral("Align"), {act("dAlignLeft"), act("dAlignRight"), act("dAlignTop"),
                                      act("dAlignBottom"), nullptr, act("dCentreHoriz"), act("dCentreVert")});
    miSize = sub(QStringLiteral("Size"), {act("dSameHeight"), act("dSameWidth"), act("dSameSize")});
    miSpace = sub(QStringLiteral("Space"), {act("dSameSpaceHoriz"), act("dSameSpaceVert")});
    m->addSeparator();
    m->addAction(act("dBringToFront"));
    m->addAction(act("dSendToBack"));
    m->addAction(act("dRedo"));
    m->addAction(act("dUndo"));
    m->addSeparator();
    m->addAction(act("dEditText"));
    m->addAction(act("dSetFont"));
    m->addAction(act("dShapeColor"));
    auto *line = new TvqPopupMenu(m);
    line->setTitle(QStringLiteral("Line"));
    // Kept in a member because its enabled state depends on the selection. It is the same object
    // as in FDiagramActions, not a copy.
    miLineColor = act("dLineColor");
    line->addAction(miLineColor);
    line->AddItem(QStringLiteral("Line Style"), [this](QObject *) { SetLineStyle(); });
    miLineWidth = line->AddItem(QStringLiteral("Line Width"), [this](QObject *) { SetLineWidth(); });
    m->addMenu(line);
    m->addAction(act("dShadow"));
    miTransparency = m->AddItem(QStringLiteral("Transparency"), [this](QObject *) { SetTransparency(); });
}

void TvqWorkSurfaceForm::PrepareBaseMenu()
{
    miPickZoom->setText(QStringLiteral("Pick Zoom Percentage (%1%)").arg(Diagram->Zoom()));
}

void TvqWorkSurfaceForm::PrepareDesigningMenu()
{
    // Line and transparency commands need one selected control. Aligning, sizing and spacing
    // compare controls with each other and so need two.
    const int selected = int(Diagram->Selected().size());
    miLineWidth->setEnabled(selected >= 1);
    miTransparency->setEnabled(selected >= 1);
    miLineColor->setEnabled(selected >= 1);
    miAlign->setEnabled(selected >= 2);
    miSize->setEnabled(selected >= 2);
    miSpace->setEnabled(selected >= 2);
    miPickZoomD->setText(QStringLiteral("Pick Zoom Percentage (%1%)").arg(Diagram->Zoom()));
}

void TvqWorkSurfaceForm::FillPalette()
{
    // The palette is rebuilt at each StartEditing, so it shows the classes registered by then and
    // no button appears twice.
    DiagramToolBar->clear();
    for (const TvqDiagramClass &c : DiagramClasses(QStringLiteral("Workflow"))) {
        QAction *a = DiagramToolBar->addAction(c.Caption);
        a->setCheckable(true);
        a->setToolTip(c.Caption);
        // A copy, because the handler below outlives the loop's reference to the class entry.
        const QString name = c.Name;
        // Keeps at most one button down. Pressing a button picks its class for the next insertion;
        // pressing it again releases it and clears InsertClass, which ends inserting.
        connect(a, &QAction::triggered, this, [this, a, name](bool aOn) {
            for (QAction *other : DiagramToolBar->actions())
                if (other != a)
                    other->setChecked(false);
            Diagram->InsertClass = aOn ? name : QString();
        });
    }
}

void TvqWorkSurfaceForm::StartEditing()
{
    FillPalette();
    DiagramToolBar->show();
    FEditing = true;
    // Applies to the controls now in the drawing and lets them be moved and selected.
    SetFrozen(false);
}

void TvqWorkSurfaceForm::StopEditing()
{
    DiagramToolBar->hide();
    // A class picked but not yet placed is dropped, so a click in the viewing mode inserts
    // nothing.
    Diagram->InsertClass.clear();
    FEditing = false;
    // Leaving the editing mode counts as a change even if nothing was touched, so Save Diagram is
    // enabled afterwards.
    SetDiagramModified(true);
    SetFrozen(true);
}

// The flag and the menu item are kept in step here; setting FDiagramModified directly would leave
// Save Diagram in the wrong state.
void TvqWorkSurfaceForm::SetDiagramModified(bool aValue)
{
    FDiagramModified = aValue;
    miSaveDiagram->setEnabled(aValue);
}

// Works on the controls present at the time of the call. Whoever replaces them, as LoadDiagram
// does, has to call it again.
void TvqWorkSurfaceForm::SetFrozen(bool aValue)
{
    FFrozen = aValue;
    for (TvqDiagramControl *c : Diagram->Controls()) {
        if (aValue) {
            c->Restrictions |= crNoMove;
        } else {
            // The two directions are not mirror images: freezing adds crNoMove alone, while
            // lifting the freeze also clears crNoSelect, which a later freeze does not put back.
            c->Restrictions &= ~(crNoMove | crNoSelect);
        }
        // Changing the flags is not enough; this call passes them on to the control.
        c->ApplyRestrictions();
    }
}

void TvqWorkSurfaceForm::PickZoom()
{
    // The present zoom is the proposal, with 800 as upper and 10 as lower limit. Without the
    // dialogs the zoom stays as it is.
    if (TvqGlobalDialogs *d = GlobalDialogs())
        Diagram->SetZoom(d->GetIntegerFromUser(QStringLiteral("Zoom Percentage"), Diagram->Zoom(), 800, 10));
}

void TvqWorkSurfaceForm::SetBackgroundColour()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    const QColor c = d->GetColour(Diagram->Color());
    // An invalid colour means no choice was made. Picking the present colour again is dropped too,
    // so it does not enter the drawing's changes.
    if (c.isValid() && c != Diagram->Color())
        Diagram->Change(QStringLiteral("Background Colour"), [&] { Diagram->SetColor(c); });
}

void TvqWorkSurfaceForm::SetLineStyle()
{
    // Made on first use and then kept, so the dialog opens again with the style chosen last time.
    if (!LineStyleSelector)
        LineStyleSelector = new TfrmLineStyle(this);
    // If a runner is set it shows the dialog in place of exec(); the choice is read from the
    // dialog in the same way afterwards.
    const TvqModalRunner &runner = InputFormModalRunner();
    if (runner)
        runner(*LineStyleSelector);
    else
        LineStyleSelector->exec();
    const Qt::PenStyle style = LineStyleSelector->LineStyle();
    Diagram->Change(QStringLiteral("Line Style"), [&] {
        for (TvqDiagramBlock *b : Diagram->SelectedBlocks()) {
            b->Pen.setStyle(style);
            b->update();
        }
        // Lines have a second pen for the selected state, which needs the same style or the line
        // would change its look when selected.
        for (TvqDiagramLine *l : Diagram->SelectedLines()) {
            l->Pen.setStyle(style);
            l->SelectedPen.setStyle(style);
            l->update();
        }
    });
}

void TvqWorkSurfaceForm::SetLineWidth()
{
    const QList<TvqDiagramBlock *> blocks = Diagram->SelectedBlocks();
    const QList<TvqDiagramLine *> lines = Diagram->SelectedLines();
    if (blocks.isEmpty() && lines.isEmpty())
        return;
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    // The proposal comes from the first block, or from the first line when no block is selected.
    // The check above guarantees that one of the lists has an entry.
    const int start = !blocks.isEmpty() ? blocks.first()->Pen.width() : lines.first()->Pen.width();
    // Blocks may have a pen of width 0, such as the text block, while the range here starts at 1;
    // max() lifts the proposal to 1 for them.
    const int width = d->GetIntegerFromUser(QStringLiteral("New Line Width"), std::max(1, start), 100, 1);
    Diagram->Change(QStringLiteral("Line Width"), [&] {
        for (TvqDiagramBlock *b : blocks) {
            b->Pen.setWidth(width);
            b->update();
        }
        for (TvqDiagramLine *l : lines) {
            // The selected pen keeps its distance to the pen.
            const int old = l->Pen.width();
            l->Pen.setWidth(width == 0 ? 1 : width);
            // With a pen of 2 and a selected pen of 4, a new width of 5 gives 5 + 4 - 2 = 7, so
            // the gap of 2 remains. The old width has to be read before the pen is changed.
            l->SelectedPen.setWidth(width + l->SelectedPen.width() - old);
            l->update();
        }
    });
}

void TvqWorkSurfaceForm::SetTransparency()
{
    const QList<TvqDiagramControl *> selected = Diagram->Selected();
    if (selected.isEmpty())
        return;
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    // Proposes the first control's value, within 0 to 100, and then gives the answer to the whole
    // selection, blocks and lines alike.
    const int value =
        d->GetIntegerFromUser(QStringLiteral("Transparency (Higher number is more transparent)"),
                              selected.first()->Transparency(), 100, 0);
    Diagram->Change(QStringLiteral("Transparency"), [&] {
        for (TvqDiagramControl *c : selected)
            c->SetTransparency(value);
    });
}

void TvqWorkSurfaceForm::EditText()
{
    const QList<TvqDiagramBlock *> blocks = Diagram->SelectedBlocks();
    TvqGlobalDialogs *d = GlobalDialogs();
    if (blocks.isEmpty() || !d)
        return;
    // The optional tells a cancelled dialog from an emptied text: no value leaves the block alone,
    // while an empty string clears its text.
    const std::optional<QString> text =
        d->GetStringInputOrCancel(blocks.first()->Text(), QStringLiteral("Edit Text"), true);
    if (!text)
        return;
    // With several blocks selected, the first one gets the text and the others keep theirs.
    Diagram->Change(QStringLiteral("Edit Text"), [&] { blocks.first()->SetText(*text); });
}

void TvqWorkSurfaceForm::SetSelectionFont()
{
    const QList<TvqDiagramBlock *> blocks = Diagram->SelectedBlocks();
    TvqGlobalDialogs *d = GlobalDialogs();
    if (blocks.isEmpty() || !d)
        return;
    const QFont f = d->GetFont(blocks.first()->Font);
    // The function captures locals by reference, here and in the other commands, so it has to run
    // before Change returns.
    Diagram->Change(QStringLiteral("Font"), [&] {
        for (TvqDiagramBlock *b : blocks) {
            b->Font = f;
            b->update();
        }
    });
}

// For blocks only; a selection made up of lines ends here without a question. Lines get their
// colour from SetLineColor.
void TvqWorkSurfaceForm::SetShapeColor()
{
    const QList<TvqDiagramBlock *> blocks = Diagram->SelectedBlocks();
    TvqGlobalDialogs *d = GlobalDialogs();
    if (blocks.isEmpty() || !d)
        return;
    const QColor c = d->GetColour(blocks.first()->Color);
    if (!c.isValid())
        return;
    Diagram->Change(QStringLiteral("Shape Color"), [&] {
        for (TvqDiagramBlock *b : blocks)
            b->SetColor(c);
    });
}

// Covers the pens of both kinds: the outline of blocks and the stroke of lines.
void TvqWorkSurfaceForm::SetLineColor()
{
    const QList<TvqDiagramControl *> selected = Diagram->Selected();
    TvqGlobalDialogs *d = GlobalDialogs();
    if (selected.isEmpty() || !d)
        return;
    const QColor c = d->GetColour(selected.first()->Pen.color());
    if (!c.isValid())
        return;
    Diagram->Change(QStringLiteral("Line Color"), [&] {
        for (TvqDiagramControl *ctl : selected) {
            ctl->Pen.setColor(c);
            // Null for blocks, which have no second pen to recolour.
            if (auto *l = qobject_cast<TvqDiagramLine *>(ctl))
                l->SelectedPen.setColor(c);
            ctl->update();
        }
    });
}

void TvqWorkSurfaceForm::ToggleShadow()
{
    const QList<TvqDiagramBlock *> blocks = Diagram->SelectedBlocks();
    if (blocks.isEmpty())
        return;
    Diagram->Change(QStringLiteral("Shadow"), [&] {
        for (TvqDiagramBlock *b : blocks) {
            // Each block is switched on its own, so a mixed selection stays mixed with the roles
            // exchanged.
            b->Shadow = !b->Shadow;
            b->update();
        }
    });
}

void TvqWorkSurfaceForm::SaveDiagram()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    const QString name =
        d->GetSaveFileName(QStringLiteral("xml"), QString(), QStringLiteral("Drawing|*.xml"));
    // An empty name means the dialog was left without a choice, so the drawing stays marked as
    // modified.
    if (name.trimmed().isEmpty())
        return;
    try {
        Diagram->SaveToFile(name);
        // Reached only if SaveToFile did not throw. After a failed save the flag stays set, and
        // the user is still asked before the changes are dropped.
        SetDiagramModified(false);
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QString::fromUtf8(e.what()));
    }
}

void TvqWorkSurfaceForm::LoadDiagram()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    // The question is put before the file dialog and only when there are changes to lose.
    if (FDiagramModified &&
        !d->SimpleCheck(
            QStringLiteral("Are you sure?\rDiagram has been modified, if you load changes will be lost.")))
        return;
    const QString name = d->GetFileName(QStringLiteral("xml"));
    if (name.trimmed().isEmpty())
        return;
    try {
        Diagram->LoadFromFile(name);
        // The earlier steps belong to the drawing that was just replaced, so undo must not reach
        // back past the load.
        Diagram->UndoStack()->clear();
        // Comes after the load, so a Modified signal sent while the controls are read in does not
        // leave the fresh drawing marked as changed.
        SetDiagramModified(false);
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QStringLiteral("Unable to load the drawing \"") + name + QStringLiteral("\":\r") +
                           QString::fromUtf8(e.what()));
    }
    // Newly loaded controls do not carry the window's mode yet. This also runs after a failed
    // load, so whatever controls are there match the viewing or editing state.
    SetFrozen(!FEditing);
}

void TvqWorkSurfaceForm::SaveImage()
{
    // The picture is taken before the file dialog opens, so it shows the drawing as it was when
    // the command was chosen.
    const QImage image = Diagram->Picture();
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d)
        return;
    QString name = d->GetSaveFileName(QStringLiteral("jpg"), QStringLiteral("Brevan WorkSurface"),
                                      QStringLiteral("JPG Image|*.jpg"));
    if (name.trimmed().isEmpty())
        return;
    // Adds the extension when it was left out: plan becomes plan.jpg, while plan.JPG is kept as
    // typed.
    if (!name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        name += QStringLiteral(".jpg");
    if (!image.save(name, "JPG"))
        ShowMessageOrTrace(QStringLiteral("Unable to save \"") + name + u'"');
}

void TvqWorkSurfaceForm::PrintDiagram()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // One inch on all sides, which leaves 159.2 by 246.2 mm of an A4 page for the drawing.
    printer.setPageMargins(QMarginsF(25.4, 25.4, 25.4, 25.4), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, this);
    // Runs whenever the preview needs its page, and again for the real print, so the picture is
    // fetched inside the handler.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *aPrinter) {
        QPainter p(aPrinter);
        const QImage image = Diagram->Picture();
        const QRect page = p.viewport();
        // The largest size that fits the page without distortion: a picture of 2000 by 1000 on a
        // page of 1600 by 2500 becomes 1600 by 800. Small pictures are enlarged in the same way.
        const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
        p.setViewport(page.x(), page.y(), size.width(), size.height());
        // With the window set to the picture's own pixels, drawing it unscaled at 0, 0 fills the
        // viewport set above; the painter does the scaling. The drawing sits at the upper left of
        // the page.
        p.setWindow(image.rect());
        p.drawImage(0, 0, image);
    });
    preview.exec();
}

void TvqWorkSurfaceForm::ShowNavigator()
{
    TvqDiagramNavigatorForm::Execute(Diagram);
}

void TvqWorkSurfaceForm::ShowFilter()
{
    // Made once and owned by this form, so the filter window keeps its state between calls and
    // goes away with the form.
    if (!WorksurfaceFilterForm)
        WorksurfaceFilterForm = new TvqWorksurfaceFilterForm(this);
    WorksurfaceFilterForm->show();
    // show() does nothing for a window that is already visible, so raise() is needed to bring it
    // out from behind others.
    WorksurfaceFilterForm->raise();
}

// Asks only when there are unsaved changes. A refusal ends the query here without asking the base
// class; in the other cases the base class has the last word.
void TvqWorkSurfaceForm::DoCloseQuery(bool &aCanClose)
{
    if (FDiagramModified) {
        TvqGlobalDialogs *d = GlobalDialogs();
        // Without the dialogs no question can be put, and the changes do not hold up the closing.
        if (d && !d->SimpleCheck(QStringLiteral(
                     "Exit: Are you sure?\rDiagram has been modified, if you exit changes will be lost."))) {
            aCanClose = false;
            return;
        }
    }
    TvqForm::DoCloseQuery(aCanClose);
}
