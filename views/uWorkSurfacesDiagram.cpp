// uWorkSurfaces: the drawing control, its blocks and lines, the class registry and the XML text.
#include "views/uWorkSurfaces.h"

#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QUndoCommand>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace {

QList<TvqDiagramClass> &Registry()
{
    // The list is made on the first call, so classes may be registered from static initialisers in
    // whatever order those run.
    static QList<TvqDiagramClass> classes;
    return classes;
}

// This is both the side of the drawn handles and the distance from a handle's centre within which
// a press still takes hold of it.
constexpr double HandleSize = 8;
// Copy stores the drawing text under this format, and Paste ignores a clipboard that lacks it.
const QString ClipboardFormat = QStringLiteral("application/x-halden-drawing");

// Writes up to 12 significant digits with a point as the decimal sign, whatever the locale, so the
// text reads back the same on another machine. One third becomes 0.333333333333.
QString Num(double aValue)
{
    return QString::number(aValue, 'g', 12);
}

// A missing attribute gives the default, but one that is present and unreadable throws.
// ReadControls relies on this to refuse damaged text instead of loading half of it.
double Real(const QXmlStreamAttributes &a, const QString &aName, double aDefault = 0)
{
    if (!a.hasAttribute(aName))
        return aDefault;
    bool ok = false;
    const double v = a.value(aName).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw Exception(QStringLiteral("Bad number in attribute ") + aName);
    return v;
}

QColor ColorAttr(const QXmlStreamAttributes &a, const QString &aName, const QColor &aDefault)
{
    if (!a.hasAttribute(aName))
        return aDefault;
    const QColor c = QColor::fromString(a.value(aName));
    if (!c.isValid())
        throw Exception(QStringLiteral("Bad colour in attribute ") + aName);
    return c;
}

// The prefix lets one element hold several pens: "pen" gives penColor, penWidth and penStyle, and
// a line adds selPen beside it. ReadPen must use the same names.
void WritePen(QXmlStreamWriter &w, const QString &aPrefix, const QPen &aPen)
{
    w.writeAttribute(aPrefix + QStringLiteral("Color"), aPen.color().name(QColor::HexArgb));
    w.writeAttribute(aPrefix + QStringLiteral("Width"), Num(aPen.widthF()));
    w.writeAttribute(aPrefix + QStringLiteral("Style"), QString::number(int(aPen.style())));
}

QPen ReadPen(const QXmlStreamAttributes &a, const QString &aPrefix, const QPen &aDefault)
{
    QPen pen = aDefault;
    pen.setColor(ColorAttr(a, aPrefix + QStringLiteral("Color"), aDefault.color()));
    pen.setWidthF(Real(a, aPrefix + QStringLiteral("Width"), aDefault.widthF()));
    const int style = int(Real(a, aPrefix + QStringLiteral("Style"), int(aDefault.style())));
    // Styles 0 to 5 are accepted, from no pen to dash-dot-dot.
    if (style < Qt::NoPen || style > Qt::DashDotDotLine)
        throw Exception(QStringLiteral("Bad pen style"));
    pen.setStyle(Qt::PenStyle(style));
    return pen;
}

// Turns a transparency percentage into an alpha value: 0 gives 255, 25 gives 191, 50 gives 127 and
// 100 gives 0.
int Alpha(int aTransparency)
{
    return 255 * (100 - std::clamp(aTransparency, 0, 100)) / 100;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Registry

void RegisterDiagramClass(const QString &aName, const QString &aCaption, const QString &aCategory,
                          std::function<TvqDiagramControl *()> aMake)
{
    for (TvqDiagramClass &c : Registry())
        if (c.Name == aName) {
            // A class registered again takes its latest caption and category.
            c.Caption = aCaption;
            c.Category = aCategory;
            // The entry is replaced in place, so a class registered again keeps its position in
            // the list.
            c.Make = std::move(aMake);
            return;
        }
    Registry().append({aName, aCaption, aCategory, std::move(aMake)});
}

// The pointer leads into the registry's own list. Registering another class may move the entries,
// so use it at once and do not keep it.
const TvqDiagramClass *DiagramClass(const QString &aName)
{
    for (const TvqDiagramClass &c : Registry())
        if (c.Name == aName)
            return &c;
    return nullptr;
}

QList<TvqDiagramClass> DiagramClasses(const QString &aCategory)
{
    QList<TvqDiagramClass> out;
    for (const TvqDiagramClass &c : Registry())
        if (c.Category == aCategory)
            out << c;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Controls

TvqDiagramControl::TvqDiagramControl(QGraphicsItem *aParent) : QGraphicsObject(aParent)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    setAcceptHoverEvents(true);
}

// Gives the first view on the scene, or null while the control is in no scene or the scene has no
// view. Callers test for null before they emit.
TvqDiagram *TvqDiagramControl::Diagram() const
{
    if (!scene() || scene()->views().isEmpty())
        return nullptr;
    return qobject_cast<TvqDiagram *>(scene()->views().first());
}

void TvqDiagramControl::SetRestriction(TvqControlRestriction r, bool aOn)
{
    Restrictions = aOn ? (Restrictions | r) : (Restrictions & ~r);
    ApplyRestrictions();
}

// Carries the move and select bits over to Qt's item flags. Other bits, such as crNoResize and
// crNoDelete, are tested where they matter. Code that writes Restrictions directly must call this
// afterwards, or the flags stay as they were.
void TvqDiagramControl::ApplyRestrictions()
{
    setFlag(ItemIsMovable, !HasRestriction(crNoMove));
    setFlag(ItemIsSelectable, !HasRestriction(crNoSelect));
    update();
}

void TvqDiagramControl::SetTransparency(int aValue)
{
    FTransparency = std::clamp(aValue, 0, 100);
    update();
}

TvqDiagramBlock::TvqDiagramBlock(QGraphicsItem *aParent) : TvqDiagramControl(aParent)
{
    // Without this flag Qt does not report position changes to itemChange, and connected lines
    // would stay behind when a block is moved.
    setFlag(ItemSendsGeometryChanges);
}

void TvqDiagramBlock::SetBoundsRect(const QRectF &aRect)
{
    setPos(aRect.topLeft());
    SetSize(aRect.size());
}

void TvqDiagramBlock::SetSize(QSizeF aSize)
{
    // The size is raised to the class's minimum and then to at least 1 by 1, which keeps the mouse
    // code from dividing by zero when it turns a drag into percentages.
    aSize = aSize.expandedTo(MinSize).expandedTo(QSizeF(1, 1));
    // The scene must hear of the change while boundingRect still gives the old size, or traces of
    // the old outline can remain.
    prepareGeometryChange();
    FSize = aSize;
    // Link points are percentages of the size, so a new size moves the ends of connected lines.
    for (const auto &line : std::as_const(Lines))
        if (line)
            line->UpdatePosition();
    update();
}

void TvqDiagramBlock::SetText(const QString &aText)
{
    FText = aText;
    update();
}

void TvqDiagramBlock::SetColor(const QColor &aColor)
{
    Color = aColor;
    update();
}

QRectF TvqDiagramBlock::boundingRect() const
{
    // The margin leaves room for half the pen and the handles: a pen 2 wide gives 9. The shadow,
    // offset by 4, fits inside it too.
    const double m = Pen.widthF() / 2 + HandleSize;
    QRectF r = QRectF(QPointF(0, 0), FSize).adjusted(-m, -m, m, m);
    // Text above the block needs a strip 20 high on top of the gap: TextAbove 10 moves the top
    // edge to -30.
    if (TextAbove > 0)
        r.setTop(-TextAbove - 20);
    return r;
}

// Hit testing uses the plain rectangle whatever Shape is drawn, so a click in the empty corner of
// an ellipse still finds the block.
QPainterPath TvqDiagramBlock::shape() const
{
    QPainterPath p;
    p.addRect(QRectF(QPointF(0, 0), FSize));
    return p;
}

void TvqDiagramBlock::paint(QPainter *aPainter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r(QPointF(0, 0), FSize);
    const int alpha = Alpha(FTransparency);
    QColor fill = isSelected() ? SelColor : Color;
    if (fill.isValid())
        fill.setAlpha(alpha);
    aPainter->setBrush(fill.isValid() && BrushStyle != Qt::NoBrush ? QBrush(fill, BrushStyle) : QBrush());
    QPen pen = Pen;
    // Qt draws a pen of width 0 as a one-pixel line, so a width of 0 has to become no pen for the
    // outline to vanish.
    if (pen.widthF() <= 0)
        pen = QPen(Qt::NoPen);
    // The shadow is painted first so that the body covers it, and the body's brush is put back
    // afterwards.
    if (Shadow) {
        aPainter->setPen(Qt::NoPen);
        const QBrush brush = aPainter->brush();
        aPainter->setBrush(QColor(0, 0, 0, 60));
        aPainter->drawRect(r.translated(4, 4));
        aPainter->setBrush(brush);
    }
    aPainter->setPen(pen);
    switch (Shape) {
    case shRectangle:
        aPainter->drawRect(r);
        break;
    case shEllipse:
        aPainter->drawEllipse(r);
        break;
    case shRoundRect:
        aPainter->drawRoundedRect(r, 10, 10);
        break;
    case shPath: {
        // UnitPath is drawn in a 100 by 100 box, so on a block 200 wide its x of 50 lands at 100.
        // Mapping the path, not scaling the painter, keeps the outline's width unchanged.
        QTransform t;
        t.scale(FSize.width() / 100.0, FSize.height() / 100.0);
        aPainter->drawPath(t.map(UnitPath()));
        break;
    }
    }
    if (!Picture.isNull()) {
        // The picture keeps its proportions and is centred: a square one in a 200 by 100 block is
        // drawn 100 by 100, starting at x 50.
        const QPixmap pm = Picture.scaled(FSize.toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        aPainter->drawPixmap(QPointF((r.width() - pm.width()) / 2, (r.height() - pm.height()) / 2), pm);
    }
    if (!FText.isEmpty()) {
        aPainter->setPen(TextColor);
        aPainter->setFont(Font);
        QRectF tr = r;
        // A narrower text column is centred in the block: TextWidth 120 in a width of 200 starts
        // at x 40. Text above the block takes its own strip instead, reaching 50 past each side.
        if (TextWidth > 0 && TextWidth < r.width())
            tr = QRectF((r.width() - TextWidth) / 2, 0, TextWidth, r.height());
        if (TextAbove > 0)
            tr = QRectF(-50, -TextAbove - 20, r.width() + 100, 20);
        // Save and restore confine the clipping to the text; otherwise the collapse boxes and
        // handles drawn next would be cut off.
        aPainter->save();
        if (ClipText)
            aPainter->setClipRect(tr);
        aPainter->drawText(tr, int(TextAlign) | (WordWrap ? Qt::TextWordWrap : 0), FText);
        aPainter->restore();
    }
    PaintCollapseBoxes(aPainter);
    if (isSelected()) {
        aPainter->setBrush(Qt::NoBrush);
        aPainter->setPen(QPen(Qt::blue, 1, Qt::DashLine));
        aPainter->drawRect(r);
        // Handles are drawn under the same conditions mousePressEvent tests, so a visible handle
        // is one that can be dragged. Keep the two in step.
        if (flags() & ItemIsMovable) {
            aPainter->setBrush(Qt::blue);
            if (!HasRestriction(crNoResize))
                aPainter->drawRect(
                    QRectF(r.right() - HandleSize / 2, r.bottom() - HandleSize / 2, HandleSize, HandleSize));
            if (HasExtraHandle()) {
                aPainter->setBrush(Qt::yellow);
                const QPointF h = ExtraHandlePos();
                aPainter->drawEllipse(QPointF(h.x() * FSize.width() / 100, h.y() * FSize.height() / 100),
                                      HandleSize / 2, HandleSize / 2);
            }
        }
    }
}

void TvqDiagramBlock::PaintCollapseBoxes(QPainter *aPainter) const
{
    for (const TvqLinkPoint &lp : std::as_const(LinkPoints)) {
        if (!lp.Collapsible)
            continue;
        const QPointF c(lp.Pos.x() * FSize.width() / 100, lp.Pos.y() * FSize.height() / 100);
        // The box is 10 wide, centred on the link point. It shows a minus while open, and the
        // upright stroke added below makes it a plus when collapsed.
        const QRectF box(c.x() - 5, c.y() - 5, 10, 10);
        aPainter->setPen(QPen(Qt::black, 1));
        aPainter->setBrush(Qt::white);
        aPainter->drawRect(box);
        aPainter->drawLine(QPointF(box.left() + 2, c.y()), QPointF(box.right() - 2, c.y()));
        if (lp.Collapsed)
            aPainter->drawLine(QPointF(c.x(), box.top() + 2), QPointF(c.x(), box.bottom() - 2));
    }
}

// Link points are stored as percentages: 100, 50 on a 200 by 80 block is 200, 40 in the block's
// coordinates. An index out of range, such as the -1 a line has without a point, gives the block's
// centre.
QPointF TvqDiagramBlock::LinkPointScenePos(int aIndex) const
{
    if (aIndex < 0 || aIndex >= LinkPoints.size())
        return mapToScene(QPointF(FSize.width() / 2, FSize.height() / 2));
    const QPointF p = LinkPoints[aIndex].Pos;
    return mapToScene(QPointF(p.x() * FSize.width() / 100, p.y() * FSize.height() / 100));
}

// The returned index is what a line keeps as its SourcePoint or TargetPoint, so link points must
// not be reordered while lines refer to them.
int TvqDiagramBlock::AddLinkPoint(QPointF aPos, bool aCollapsible)
{
    LinkPoints.append({aPos, aCollapsible, false});
    update();
    return int(LinkPoints.size()) - 1;
}

// Shows or hides the lines that start at this link point, together with the blocks at their far
// ends. Lines that arrive here as their target are left alone. An index out of range or a point
// that is not collapsible is ignored.
void TvqDiagramBlock::SetCollapsed(int aIndex, bool aCollapsed)
{
    if (aIndex < 0 || aIndex >= LinkPoints.size() || !LinkPoints[aIndex].Collapsible)
        return;
    LinkPoints[aIndex].Collapsed = aCollapsed;
    for (const auto &line : std::as_const(Lines)) {
        if (!line || line->Source != this || line->SourcePoint != aIndex)
            continue;
        line->setVisible(!aCollapsed);
        if (line->Target)
            line->Target->setVisible(!aCollapsed);
    }
    update();
}

void TvqDiagramBlock::CollapseAll()
{
    // Points that are not collapsible need no test here, since SetCollapsed returns for them.
    for (int i = 0; i < LinkPoints.size(); ++i)
        SetCollapsed(i, true);
}

// These notices come after the position has changed, so link points already map to the new place
// when the lines ask for them.
QVariant TvqDiagramBlock::itemChange(GraphicsItemChange aChange, const QVariant &aValue)
{
    if (aChange == ItemPositionHasChanged || aChange == ItemScenePositionHasChanged)
        for (const auto &line : std::as_const(Lines))
            if (line)
                line->UpdatePosition();
    return TvqDiagramControl::itemChange(aChange, aValue);
}

void TvqDiagramBlock::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    if (TvqDiagram *d = Diagram())
        emit d->ControlEnter(this);
    TvqDiagramControl::hoverEnterEvent(event);
}

void TvqDiagramBlock::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    if (TvqDiagram *d = Diagram())
        emit d->ControlLeave(this);
    TvqDiagramControl::hoverLeaveEvent(event);
}

void TvqDiagramBlock::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF p = event->pos();
    if (event->button() == Qt::LeftButton) {
        // A collapsible link point opens and closes what hangs on it, in either mode.
        for (int i = 0; i < LinkPoints.size(); ++i) {
            const TvqLinkPoint &lp = LinkPoints[i];
            const QPointF c(lp.Pos.x() * FSize.width() / 100, lp.Pos.y() * FSize.height() / 100);
            // The tolerance of 6 is one more than half the box, so a press just outside its edge
            // still counts.
            if (lp.Collapsible && std::abs(p.x() - c.x()) <= 6 && std::abs(p.y() - c.y()) <= 6) {
                SetCollapsed(i, !lp.Collapsed);
                // Returning here keeps the press from Qt's own handling, so toggling a box neither
                // selects the block nor starts a move.
                event->accept();
                return;
            }
        }
        // Handles react on a block that is already selected and movable; the first press on an
        // unselected block selects or moves it instead. The corner is tested before the extra
        // handle and wins if both are within reach.
        if (isSelected() && (flags() & ItemIsMovable)) {
            const QPointF corner(FSize.width(), FSize.height());
            if (!HasRestriction(crNoResize) && std::abs(p.x() - corner.x()) <= HandleSize &&
                std::abs(p.y() - corner.y()) <= HandleSize) {
                FDrag = dgResize;
            } else if (HasExtraHandle()) {
                const QPointF h = ExtraHandlePos();
                const QPointF hc(h.x() * FSize.width() / 100, h.y() * FSize.height() / 100);
                if (std::abs(p.x() - hc.x()) <= HandleSize && std::abs(p.y() - hc.y()) <= HandleSize)
                    FDrag = dgExtra;
            }
            if (FDrag != dgNone) {
                // The start point and size are kept so that each move is worked out from the
                // beginning of the drag, and errors do not add up.
                FDragStart = p;
                FSizeStart = FSize;
                event->accept();
                return;
            }
        }
    }
    TvqDiagramControl::mousePressEvent(event);
}

void TvqDiagramBlock::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF d = event->pos() - FDragStart;
    if (FDrag == dgResize) {
        // The top left corner stays put. From 100 by 50, a drag of 40, 0 gives 140 by 50, or 140
        // by 70 with crKeepRatio, where the height follows the width and the vertical movement is
        // ignored.
        QSizeF s(FSizeStart.width() + d.x(), FSizeStart.height() + d.y());
        if (HasRestriction(crKeepRatio) && FSizeStart.width() > 0)
            s.setHeight(s.width() * FSizeStart.height() / FSizeStart.width());
        SetSize(s);
        return;
    }
    if (FDrag == dgExtra) {
        // The handle receives the whole distance since the press, in percent of the block's size.
        // False marks a drag still under way; the release sends true.
        DragExtraHandle(QPointF(d.x() * 100 / FSize.width(), d.y() * 100 / FSize.height()), false);
        update();
        return;
    }
    TvqDiagramControl::mouseMoveEvent(event);
}

void TvqDiagramBlock::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // A resize ends with a signal alone. The undo step is made by the diagram's own
    // mouseReleaseEvent, which compares the text from before the press.
    if (FDrag == dgResize) {
        FDrag = dgNone;
        if (TvqDiagram *dg = Diagram())
            emit dg->BlockResized(this);
        return;
    }
    if (FDrag == dgExtra) {
        FDrag = dgNone;
        const QPointF d = event->pos() - FDragStart;
        DragExtraHandle(QPointF(d.x() * 100 / FSize.width(), d.y() * 100 / FSize.height()), true);
        update();
        return;
    }
    TvqDiagramControl::mouseReleaseEvent(event);
}

TvqDiagramLine::TvqDiagramLine(QGraphicsItem *aParent) : TvqDiagramControl(aParent)
{
    setFlag(ItemIsMovable, false);
    // Below zero, so lines run beneath blocks that have the default z of 0.
    setZValue(-0.5);
}

// Enters the line in both blocks' lists, which is how a moved or resized block finds it. Earlier
// entries are not taken out, so call this on a line that is not connected yet. Either block may be
// null.
void TvqDiagramLine::Connect(TvqDiagramBlock *aSource, int aSourcePoint, TvqDiagramBlock *aTarget,
                             int aTargetPoint)
{
    Source = aSource;
    Target = aTarget;
    SourcePoint = aSourcePoint;
    TargetPoint = aTargetPoint;
    if (aSource)
        aSource->Lines.append(this);
    if (aTarget)
        aTarget->Lines.append(this);
    UpdatePosition();
}

void TvqDiagramLine::SetEnds(QPointF aStart, QPointF aEnd)
{
    prepareGeometryChange();
    Start = aStart;
    End = aEnd;
    update();
}

// A connected end follows its block's link point; an end without a block keeps the point it has.
void TvqDiagramLine::UpdatePosition()
{
    SetEnds(Source ? Source->LinkPointScenePos(SourcePoint) : Start,
            Target ? Target->LinkPointScenePos(TargetPoint) : End);
}

QPainterPath TvqDiagramLine::LinePath() const
{
    QPainterPath p(Start);
    switch (Kind) {
    case lkStraight:
        p.lineTo(End);
        break;
    case lkBezier: {
        // Both control points lie halfway across, each level with its own end, so the curve leaves
        // and arrives horizontally. From 0, 0 to 100, 40 they are 50, 0 and 50, 40.
        const double dx = (End.x() - Start.x()) / 2;
        p.cubicTo(QPointF(Start.x() + dx, Start.y()), QPointF(End.x() - dx, End.y()), End);
        break;
    }
    case lkArc: {
        const QPointF mid = (Start + End) / 2;
        // The control point is the middle pushed sideways by a quarter of the line's length. From
        // 0, 0 to 100, 40 the middle is 50, 20, the push is -10, 25 and the control point is 40,
        // 45.
        const QPointF n(-(End.y() - Start.y()) / 4, (End.x() - Start.x()) / 4);
        p.quadTo(mid + n, End);
        break;
    }
    case lkRightAngle:
        // The bend lies level with the start and below or above the end, so the line goes sideways
        // first.
        p.lineTo(QPointF(End.x(), Start.y()));
        p.lineTo(End);
        break;
    }
    return p;
}

QRectF TvqDiagramLine::boundingRect() const
{
    // Uses the wider of the two pens, so selecting a line does not change its bounds.
    const double m = std::max(Pen.widthF(), SelectedPen.widthF()) + 4;
    return LinePath().boundingRect().adjusted(-m, -m, m, m);
}

QPainterPath TvqDiagramLine::shape() const
{
    QPainterPathStroker s;
    // The strip that reacts to the mouse is at least 6 wide, so a thin line can still be hit; a
    // pen 4 wide gets 8.
    s.setWidth(std::max(6.0, Pen.widthF() + 4));
    return s.createStroke(LinePath());
}

void TvqDiagramLine::paint(QPainter *aPainter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = isSelected() ? SelectedPen : Pen;
    QColor c = pen.color();
    c.setAlpha(Alpha(FTransparency));
    pen.setColor(c);
    aPainter->setPen(pen);
    aPainter->setBrush(Qt::NoBrush);
    aPainter->drawPath(LinePath());
}

// ---------------------------------------------------------------------------------------------
// The drawing control

namespace {

// One undo step, kept as the whole drawing's text before and after. Undo and redo reload that
// text, so the stored blocks become new objects and pointers to earlier ones must not be kept
// across them.
class TvqDrawingChange : public QUndoCommand
{
  public:
    TvqDrawingChange(TvqDiagram *aDiagram, const QString &aText, QString aBefore, QString aAfter)
        : QUndoCommand(aText), FDiagram(aDiagram), FBefore(std::move(aBefore)), FAfter(std::move(aAfter))
    {
    }
    void undo() override { FDiagram->LoadFromText(FBefore); }
    void redo() override
    {
        // QUndoStack calls redo as soon as a command is pushed. The change has been made by then,
        // so the first call does nothing and the drawing is not reloaded for no reason.
        if (FFirst) {
            FFirst = false;
            return;
        }
        FDiagram->LoadFromText(FAfter);
    }

  private:
    TvqDiagram *FDiagram;
    QString FBefore, FAfter;
    bool FFirst = true;
};

} // namespace

// The scene and the undo stack are children of the view, so the commands cannot outlive the
// diagram they point to.
TvqDiagram::TvqDiagram(QWidget *aParent)
    : QGraphicsView(aParent), FScene(new QGraphicsScene(this)), FUndo(new QUndoStack(this))
{
    setScene(FScene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(RubberBandDrag);
    setBackgroundBrush(Qt::white);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TvqDiagram::SetZoom(int aZoom)
{
    // Zoom is a percentage held between 10 and 800.
    FZoom = std::clamp(aZoom, 10, 800);
    setTransform(QTransform::fromScale(FZoom / 100.0, FZoom / 100.0));
    emit ZoomChanged();
}

void TvqDiagram::ZoomToFit(int aBorder)
{
    QRectF r;
    for (QGraphicsItem *i : FScene->items())
        if (!i->parentItem() && i->isVisible())
            r |= i->sceneBoundingRect();
    if (r.isEmpty())
        return;
    r.adjust(-aBorder, -aBorder, aBorder, aBorder);
    const QSize v = viewport()->size();
    const double scale = std::min(v.width() / r.width(), v.height() / r.height());
    // The fraction is dropped, not rounded, so the drawing does not come out slightly too large. A
    // view of 800 by 600 and a drawing of 1000 by 500 give scales of 0.8 and 1.2; the smaller one
    // becomes 80.
    SetZoom(int(scale * 100));
    centerOn(r.center());
}

QColor TvqDiagram::Color() const
{
    return backgroundBrush().color();
}

void TvqDiagram::SetColor(const QColor &aColor)
{
    // The brush is set on the scene as well because Picture renders the scene without going
    // through the view.
    setBackgroundBrush(aColor);
    FScene->setBackgroundBrush(aColor);
}

void TvqDiagram::SetGridVisible(bool aOn)
{
    FGrid = aOn;
    FScene->update();
    viewport()->update();
}

void TvqDiagram::drawBackground(QPainter *aPainter, const QRectF &aRect)
{
    QGraphicsView::drawBackground(aPainter, aRect);
    if (!FGrid)
        return;
    // A pen of width 0 stays one pixel wide at every zoom.
    aPainter->setPen(QPen(QColor(200, 200, 200), 0));
    const int step = 20;
    // Whole grid steps count the lines, so no rounding error piles up along a wide view.
    const auto firstX = static_cast<qint64>(std::floor(aRect.left() / step));
    // Rounding down also works left of and above zero: an edge at -30 gives step -2, so the first
    // line is at -40.
    const auto firstY = static_cast<qint64>(std::floor(aRect.top() / step));
    for (qint64 i = firstX; static_cast<double>(i * step) < aRect.right(); ++i) {
        const auto x = static_cast<double>(i * step);
        aPainter->drawLine(QPointF(x, aRect.top()), QPointF(x, aRect.bottom()));
    }
    for (qint64 i = firstY; static_cast<double>(i * step) < aRect.bottom(); ++i) {
        const auto y = static_cast<double>(i * step);
        aPainter->drawLine(QPointF(aRect.left(), y), QPointF(aRect.right(), y));
    }
}

void TvqDiagram::AddControl(TvqDiagramControl *aControl)
{
    if (!aControl->scene())
        FScene->addItem(aControl);
    // Front and back are kept as counters, so ordering many blocks stays cheap.
    FTopZ = std::max(FTopZ, aControl->zValue());
    FBottomZ = std::min(FBottomZ, aControl->zValue());
    // A line may have been connected or its block moved before it came into the scene, so its ends
    // are worked out afresh.
    if (auto *line = qobject_cast<TvqDiagramLine *>(aControl))
        line->UpdatePosition();
}

void TvqDiagram::RemoveControl(TvqDiagramControl *aControl)
{
    RemoveControls({aControl});
}

void TvqDiagram::RemoveControls(const QList<TvqDiagramControl *> &aControls)
{
    if (aControls.isEmpty())
        return;
    // One owner holds all that leave and goes later: a reload of thousands posts one deferred delete.
    auto *gone = new QObject(this);
    for (TvqDiagramControl *c : aControls)
        TakeOut(c, gone);
    gone->deleteLater();
}

void TvqDiagram::TakeOut(TvqDiagramControl *aControl, QObject *aOwner)
{
    // A line goes with its block, so a list of controls may name it after it went.
    if (!aControl || aControl->scene() != FScene)
        return;
    if (auto *block = qobject_cast<TvqDiagramBlock *>(aControl)) {
        // The list is copied because each nested TakeOut removes a line from block->Lines, which
        // would upset a loop over the original.
        const auto lines = block->Lines;
        for (const auto &line : lines)
            if (line)
                TakeOut(line, aOwner);
    }
    if (auto *line = qobject_cast<TvqDiagramLine *>(aControl)) {
        // The block at the other end may stay in the drawing, so the line is struck from both
        // lists. removeAll also covers a line that joins a block to itself and is listed twice.
        if (line->Source)
            line->Source->Lines.removeAll(line);
        if (line->Target)
            line->Target->Lines.removeAll(line);
    }
    // After removeItem the scene no longer owns the control, so it is handed to aOwner, whose
    // deferred delete destroys it. Pointers to it stay valid until control returns to the event
    // loop.
    FScene->removeItem(aControl);
    aControl->setParent(aOwner);
    // Items gone from the scene must not be drawn or found again before the deferred delete.
    aControl->setParentItem(nullptr);
}

// Lists controls from the lowest to the topmost. Child controls, such as the blocks inside another
// block, are included, so callers that want whole objects must test parentItem.
QList<TvqDiagramControl *> TvqDiagram::Controls() const
{
    QList<TvqDiagramControl *> out;
    const auto items = FScene->items(Qt::AscendingOrder);
    for (QGraphicsItem *i : items)
        if (auto *c = qobject_cast<TvqDiagramControl *>(i->toGraphicsObject()))
            out << c;
    return out;
}

QList<TvqDiagramBlock *> TvqDiagram::Blocks() const
{
    QList<TvqDiagramBlock *> out;
    for (TvqDiagramControl *c : Controls())
        if (auto *b = qobject_cast<TvqDiagramBlock *>(c))
            out << b;
    return out;
}

QList<TvqDiagramLine *> TvqDiagram::Lines() const
{
    QList<TvqDiagramLine *> out;
    for (TvqDiagramControl *c : Controls())
        if (auto *l = qobject_cast<TvqDiagramLine *>(c))
            out << l;
    return out;
}

QList<TvqDiagramControl *> TvqDiagram::Selected() const
{
    QList<TvqDiagramControl *> out;
    for (TvqDiagramControl *c : Controls())
        if (c->isSelected())
            out << c;
    return out;
}

QList<TvqDiagramBlock *> TvqDiagram::SelectedBlocks() const
{
    QList<TvqDiagramBlock *> out;
    for (TvqDiagramBlock *b : Blocks())
        if (b->isSelected())
            out << b;
    return out;
}

QList<TvqDiagramLine *> TvqDiagram::SelectedLines() const
{
    QList<TvqDiagramLine *> out;
    for (TvqDiagramLine *l : Lines())
        if (l->isSelected())
            out << l;
    return out;
}

// Removes transient controls too, unlike LoadFromText. Child controls are not listed, as they go
// with their parent.
void TvqDiagram::Clear()
{
    QList<TvqDiagramControl *> gone;
    for (TvqDiagramControl *c : Controls())
        if (!c->parentItem())
            gone << c;
    RemoveControls(gone);
}

void TvqDiagram::BringToFront(TvqDiagramControl *aControl)
{
    // FTopZ is at least the z of each control passed to AddControl, so the next number up lies
    // above them all.
    aControl->setZValue(++FTopZ);
}

void TvqDiagram::SendToBack(TvqDiagramControl *aControl)
{
    aControl->setZValue(--FBottomZ);
}

// Writes blocks first and lines second, since a line names its blocks by the ids given here.
// Transient controls and child blocks are left out, so changes to them do not show in the text
// that undo compares.
QString TvqDiagram::WriteControls(const QList<TvqDiagramControl *> &aControls, const QColor &aColor)
{
    QString text;
    QXmlStreamWriter w(&text);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Drawing"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("color"), aColor.name(QColor::HexArgb));
    // Ids are running numbers from 1, valid within this text alone; 0 stands for no block.
    QHash<const TvqDiagramBlock *, int> ids;
    QList<TvqDiagramControl *> ordered = aControls;
    // The stable sort keeps the given order among controls with equal z, so an unchanged drawing
    // gives the same text again.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TvqDiagramControl *a, TvqDiagramControl *b) { return a->zValue() < b->zValue(); });
    for (TvqDiagramControl *c : std::as_const(ordered)) {
        auto *b = qobject_cast<TvqDiagramBlock *>(c);
        if (!b || b->Transient || b->parentItem())
            continue;
        const int id = int(ids.size()) + 1;
        ids.insert(b, id);
        w.writeStartElement(QStringLiteral("Block"));
        w.writeAttribute(QStringLiteral("class"), b->ClassName());
        w.writeAttribute(QStringLiteral("id"), QString::number(id));
        w.writeAttribute(QStringLiteral("x"), Num(b->x()));
        w.writeAttribute(QStringLiteral("y"), Num(b->y()));
        w.writeAttribute(QStringLiteral("w"), Num(b->Width()));
        w.writeAttribute(QStringLiteral("h"), Num(b->Height()));
        w.writeAttribute(QStringLiteral("z"), Num(b->zValue()));
        WritePen(w, QStringLiteral("pen"), b->Pen);
        w.writeAttribute(QStringLiteral("color"), b->Color.name(QColor::HexArgb));
        w.writeAttribute(QStringLiteral("selColor"), b->SelColor.name(QColor::HexArgb));
        w.writeAttribute(QStringLiteral("brushStyle"), QString::number(int(b->BrushStyle)));
        w.writeAttribute(QStringLiteral("transparency"), QString::number(b->Transparency()));
        w.writeAttribute(QStringLiteral("restrictions"), QString::number(b->Restrictions));
        w.writeAttribute(QStringLiteral("font"), b->Font.toString());
        w.writeAttribute(QStringLiteral("textColor"), b->TextColor.name(QColor::HexArgb));
        w.writeAttribute(QStringLiteral("textAlign"), QString::number(int(b->TextAlign)));
        w.writeAttribute(QStringLiteral("wordWrap"), QString::number(int(b->WordWrap)));
        w.writeAttribute(QStringLiteral("hint"), b->Hint);
        w.writeTextElement(QStringLiteral("Text"), b->Text());
        for (const TvqLinkPoint &lp : std::as_const(b->LinkPoints)) {
            w.writeEmptyElement(QStringLiteral("LinkPoint"));
            w.writeAttribute(QStringLiteral("x"), Num(lp.Pos.x()));
            w.writeAttribute(QStringLiteral("y"), Num(lp.Pos.y()));
            w.writeAttribute(QStringLiteral("collapsible"), QString::number(int(lp.Collapsible)));
            w.writeAttribute(QStringLiteral("collapsed"), QString::number(int(lp.Collapsed)));
        }
        // Has to come before the element is closed: ReadControls looks for a class's own values
        // inside the Block and hands them to ReadValue.
        b->WriteValues(w);
        w.writeEndElement();
    }
    for (TvqDiagramControl *c : std::as_const(ordered)) {
        auto *l = qobject_cast<TvqDiagramLine *>(c);
        if (!l || l->Transient)
            continue;
        w.writeStartElement(QStringLiteral("Line"));
        w.writeAttribute(QStringLiteral("class"), l->ClassName());
        w.writeAttribute(QStringLiteral("kind"), QString::number(int(l->Kind)));
        w.writeAttribute(QStringLiteral("z"), Num(l->zValue()));
        WritePen(w, QStringLiteral("pen"), l->Pen);
        WritePen(w, QStringLiteral("selPen"), l->SelectedPen);
        w.writeAttribute(QStringLiteral("transparency"), QString::number(l->Transparency()));
        w.writeAttribute(QStringLiteral("restrictions"), QString::number(l->Restrictions));
        // A block that was not written, for instance when a line is copied without it, gives 0.
        // The end points stored below then keep the line in place.
        w.writeAttribute(QStringLiteral("source"), QString::number(ids.value(l->Source.data(), 0)));
        w.writeAttribute(QStringLiteral("sourcePoint"), QString::number(l->SourcePoint));
        w.writeAttribute(QStringLiteral("target"), QString::number(ids.value(l->Target.data(), 0)));
        w.writeAttribute(QStringLiteral("targetPoint"), QString::number(l->TargetPoint));
        w.writeAttribute(QStringLiteral("x1"), Num(l->Start.x()));
        w.writeAttribute(QStringLiteral("y1"), Num(l->Start.y()));
        w.writeAttribute(QStringLiteral("x2"), Num(l->End.x()));
        w.writeAttribute(QStringLiteral("y2"), Num(l->End.y()));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}

// Builds the controls without adding them to a scene. On success the caller owns them; on damaged
// text it throws and frees what it had made. aColor may be null, as Paste passes it.
QList<TvqDiagramControl *> TvqDiagram::ReadControls(const QString &aText, QColor *aColor)
{
    QList<TvqDiagramControl *> out;
    // Many of the reads below can throw. This guard then deletes the controls collected so far,
    // unless Keep was set at the end.
    struct TFree
    {
        QList<TvqDiagramControl *> *List;
        bool Keep = false;
        ~TFree()
        {
            if (!Keep)
                qDeleteAll(*List);
        }
    } guard{&out};
    QXmlStreamReader r(aText);
    if (!r.readNextStartElement() || r.name() != QLatin1String("Drawing"))
        throw Exception(QStringLiteral("Not a drawing of this program"));
    if (aColor)
        *aColor = ColorAttr(r.attributes(), QStringLiteral("color"), Qt::white);
    QHash<int, TvqDiagramBlock *> ids;
    auto make = [](const QXmlStreamAttributes &a) {
        const QString name = a.value(QStringLiteral("class")).toString();
        const TvqDiagramClass *c = DiagramClass(name);
        if (!c)
            throw Exception(QStringLiteral("Unknown class \"") + name + u'"');
        return c->Make();
    };
    while (r.readNextStartElement()) {
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == QLatin1String("Block")) {
            TvqDiagramControl *made = make(a);
            auto *b = qobject_cast<TvqDiagramBlock *>(made);
            if (!b) {
                // This control has not been put in the list yet, so the guard would miss it and it
                // is deleted here.
                delete made;
                throw Exception(QStringLiteral("A line class stored as a block"));
            }
            // Listed before its attributes are read, so the guard frees it if one of them is bad.
            out << b;
            b->Pen = ReadPen(a, QStringLiteral("pen"), b->Pen);
            b->Color = ColorAttr(a, QStringLiteral("color"), b->Color);
            b->SelColor = ColorAttr(a, QStringLiteral("selColor"), b->SelColor);
            b->BrushStyle = Qt::BrushStyle(std::clamp(
                int(Real(a, QStringLiteral("brushStyle"), b->BrushStyle)), 0, int(Qt::DiagCrossPattern)));
            b->SetTransparency(int(Real(a, QStringLiteral("transparency"), b->Transparency())));
            b->Restrictions = int(Real(a, QStringLiteral("restrictions"), b->Restrictions));
            if (a.hasAttribute(QStringLiteral("font")))
                b->Font.fromString(a.value(QStringLiteral("font")).toString());
            b->TextColor = ColorAttr(a, QStringLiteral("textColor"), b->TextColor);
            b->TextAlign = Qt::Alignment(int(Real(a, QStringLiteral("textAlign"), int(b->TextAlign))));
            b->WordWrap = Real(a, QStringLiteral("wordWrap"), b->WordWrap) != 0;
            b->Hint = a.value(QStringLiteral("hint")).toString();
            b->setZValue(Real(a, QStringLiteral("z")));
            // The class may have made link points of its own. The stored ones replace them; added
            // behind them, they would shift the indexes that lines refer to.
            b->LinkPoints.clear();
            while (r.readNextStartElement()) {
                const QXmlStreamAttributes e = r.attributes();
                if (r.name() == QLatin1String("Text")) {
                    b->SetText(r.readElementText());
                } else if (r.name() == QLatin1String("LinkPoint")) {
                    b->LinkPoints.append({QPointF(Real(e, QStringLiteral("x")), Real(e, QStringLiteral("y"))),
                                          Real(e, QStringLiteral("collapsible")) != 0,
                                          Real(e, QStringLiteral("collapsed")) != 0});
                    r.skipCurrentElement();
                } else if (r.name() == QLatin1String("Value")) {
                    b->ReadValue(e.value(QStringLiteral("name")).toString(),
                                 Real(e, QStringLiteral("value")));
                    r.skipCurrentElement();
                } else {
                    // Elements with other names are passed over, so unknown additions do not make
                    // a drawing unreadable.
                    r.skipCurrentElement();
                }
            }
            // The stored size stands, whatever the class's minimum.
            b->setPos(Real(a, QStringLiteral("x")), Real(a, QStringLiteral("y")));
            const QSizeF min = b->MinSize;
            b->MinSize = QSizeF(0, 0);
            b->SetSize(QSizeF(Real(a, QStringLiteral("w"), 100), Real(a, QStringLiteral("h"), 100)));
            // The minimum is put back so that it applies again when the user resizes the block.
            b->MinSize = min;
            b->ApplyRestrictions();
            // Lines look their blocks up by this id as they are read, so a block must come before
            // the lines that name it.
            ids.insert(int(Real(a, QStringLiteral("id"))), b);
        } else if (r.name() == QLatin1String("Line")) {
            TvqDiagramControl *made = make(a);
            auto *l = qobject_cast<TvqDiagramLine *>(made);
            if (!l) {
                delete made;
                throw Exception(QStringLiteral("A block class stored as a line"));
            }
            out << l;
            l->Kind = TvqDiagramLine::TKind(std::clamp(int(Real(a, QStringLiteral("kind"))), 0, 3));
            l->Pen = ReadPen(a, QStringLiteral("pen"), l->Pen);
            l->SelectedPen = ReadPen(a, QStringLiteral("selPen"), l->SelectedPen);
            l->SetTransparency(int(Real(a, QStringLiteral("transparency"), l->Transparency())));
            l->Restrictions = int(Real(a, QStringLiteral("restrictions"), l->Restrictions));
            l->setZValue(Real(a, QStringLiteral("z"), -0.5));
            // The ends are read before Connect, because UpdatePosition keeps them for an end that
            // has no block.
            l->Start = QPointF(Real(a, QStringLiteral("x1")), Real(a, QStringLiteral("y1")));
            l->End = QPointF(Real(a, QStringLiteral("x2")), Real(a, QStringLiteral("y2")));
            // An id that is not in the table gives null, which leaves that end free.
            l->Connect(ids.value(int(Real(a, QStringLiteral("source")))),
                       int(Real(a, QStringLiteral("sourcePoint"), -1)),
                       ids.value(int(Real(a, QStringLiteral("target")))),
                       int(Real(a, QStringLiteral("targetPoint"), -1)));
            l->ApplyRestrictions();
            r.skipCurrentElement();
        } else {
            r.skipCurrentElement();
        }
    }
    // The loop stops on broken XML just as it does at the end of the drawing, so this test is what
    // tells the two apart.
    if (r.hasError())
        throw Exception(QStringLiteral("The drawing text is damaged: ") + r.errorString());
    guard.Keep = true;
    return out;
}

QString TvqDiagram::SaveToText() const
{
    return WriteControls(Controls(), Color());
}

void TvqDiagram::LoadFromText(const QString &aText)
{
    QColor color;
    // Parsing comes first: damaged text throws here, before the present drawing has been touched.
    const QList<TvqDiagramControl *> controls = ReadControls(aText, &color);
    // Only the stored drawing is replaced; what a surface made from its records stays.
    for (TvqDiagramControl *c : Controls())
        if (!c->Transient && !c->parentItem())
            RemoveControl(c);
    SetColor(color);
    // AddControl hands the controls to the scene and raises the front and back counters to cover
    // their stored z values.
    for (TvqDiagramControl *c : controls)
        AddControl(c);
}

void TvqDiagram::SaveToFile(const QString &aFileName) const
{
    QFile f(aFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Unable to write \"") + aFileName + QStringLiteral("\": ") +
                        f.errorString());
    const QByteArray data = SaveToText().toUtf8();
    if (f.write(data) != data.size())
        throw Exception(QStringLiteral("Unable to write \"") + aFileName + QStringLiteral("\": ") +
                        f.errorString());
}

void TvqDiagram::LoadFromFile(const QString &aFileName)
{
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to read \"") + aFileName + QStringLiteral("\": ") +
                        f.errorString());
    // Tested before reading, so an oversized file is not loaded into memory first.
    if (f.size() > MaxFileSize)
        throw Exception(QStringLiteral("\"") + aFileName + QStringLiteral("\" is too large to be a drawing"));
    LoadFromText(QString::fromUtf8(f.readAll()));
}

// Makes one undo step of whatever aChange does by comparing the drawing's text before and after.
// aChange must finish its work before it returns; if it throws, no step is recorded.
void TvqDiagram::Change(const QString &aText, const std::function<void()> &aChange)
{
    const QString before = SaveToText();
    aChange();
    PushChange(aText, before);
}

void TvqDiagram::PushChange(const QString &aText, const QString &aBefore)
{
    const QString after = SaveToText();
    // Equal texts mean nothing stored has changed, so there is neither an undo step nor a Modified
    // signal. A plain click on a block ends here.
    if (after == aBefore)
        return;
    FUndo->push(new TvqDrawingChange(this, aText, aBefore, after));
    emit Modified();
}

void TvqDiagram::Align(TAlign aAlign)
{
    const QList<TvqDiagramBlock *> blocks = SelectedBlocks();
    if (blocks.size() < 2)
        return;
    // The reference is the selected block lowest in the stacking order, because SelectedBlocks
    // lists them that way, and not the one selected first.
    const QRectF first = blocks.first()->BoundsRect();
    Change(QStringLiteral("Align"), [&] {
        for (TvqDiagramBlock *b : blocks) {
            QRectF r = b->BoundsRect();
            switch (aAlign) {
            case alLeft:
                r.moveLeft(first.left());
                break;
            case alRight:
                r.moveRight(first.right());
                break;
            case alTop:
                r.moveTop(first.top());
                break;
            case alBottom:
                r.moveBottom(first.bottom());
                break;
            case alCentreHoriz:
                r.moveCenter(QPointF(first.center().x(), r.center().y()));
                break;
            case alCentreVert:
                r.moveCenter(QPointF(r.center().x(), first.center().y()));
                break;
            }
            b->setPos(r.topLeft());
        }
    });
}

void TvqDiagram::SameSize(TSameSize aKind)
{
    const QList<TvqDiagramBlock *> blocks = SelectedBlocks();
    if (blocks.size() < 2)
        return;
    const QSizeF first(blocks.first()->Width(), blocks.first()->Height());
    Change(QStringLiteral("Size"), [&] {
        // ssWidth keeps each block's own height and ssHeight its own width; otherwise both are
        // taken from the first block.
        for (TvqDiagramBlock *b : blocks)
            b->SetSize(QSizeF(aKind == ssHeight ? b->Width() : first.width(),
                              aKind == ssWidth ? b->Height() : first.height()));
    });
}

void TvqDiagram::SameSpace(bool aHorizontally)
{
    QList<TvqDiagramBlock *> blocks = SelectedBlocks();
    if (blocks.size() < 3)
        return;
    // Sorted by position, so the blocks keep their order along the axis and the first and last
    // stay where they are.
    std::sort(blocks.begin(), blocks.end(), [aHorizontally](TvqDiagramBlock *a, TvqDiagramBlock *b) {
        return aHorizontally ? a->x() < b->x() : a->y() < b->y();
    });
    double total = 0;
    for (TvqDiagramBlock *b : blocks)
        total += aHorizontally ? b->Width() : b->Height();
    const TvqDiagramBlock *f = blocks.first(), *l = blocks.last();
    const double span = aHorizontally ? l->x() + l->Width() - f->x() : l->y() + l->Height() - f->y();
    // Widths of 50, 30 and 20 across a span of 200 leave 100 for two gaps of 50, which puts the
    // blocks at 0, 100 and 180. Where the blocks need more than the span, the gap is negative and
    // they overlap evenly.
    const double gap = (span - total) / (blocks.size() - 1);
    Change(QStringLiteral("Space"), [&] {
        double at = aHorizontally ? f->x() : f->y();
        for (TvqDiagramBlock *b : blocks) {
            b->setPos(aHorizontally ? QPointF(at, b->y()) : QPointF(b->x(), at));
            at += (aHorizontally ? b->Width() : b->Height()) + gap;
        }
    });
}

void TvqDiagram::SelectionToFront()
{
    // The list runs from lowest to topmost, so raising the controls in turn keeps their order
    // among themselves.
    const auto selected = Selected();
    if (selected.isEmpty())
        return;
    Change(QStringLiteral("Bring To Front"), [&] {
        for (TvqDiagramControl *c : selected)
            BringToFront(c);
    });
}

void TvqDiagram::SelectionToBack()
{
    const auto selected = Selected();
    if (selected.isEmpty())
        return;
    Change(QStringLiteral("Send To Back"), [&] {
        for (TvqDiagramControl *c : selected)
            SendToBack(c);
    });
}

void TvqDiagram::Copy()
{
    const auto selected = Selected();
    if (selected.isEmpty())
        return;
    auto *mime = new QMimeData;
    // The selection is written like a small drawing of its own; a line keeps its connection to a
    // block just when that block is selected too.
    mime->setData(ClipboardFormat, WriteControls(selected, Color()).toUtf8());
    QApplication::clipboard()->setMimeData(mime);
}

void TvqDiagram::Cut()
{
    Copy();
    // Controls with crNoDelete are copied but stay in the drawing.
    DeleteSelection();
}

void TvqDiagram::Paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(ClipboardFormat))
        return;
    QList<TvqDiagramControl *> controls;
    try {
        // Read before Change starts, so unreadable clipboard data leaves the drawing and the undo
        // stack untouched.
        controls = ReadControls(QString::fromUtf8(mime->data(ClipboardFormat)), nullptr);
    } catch (const std::exception &) {
        return; // not ours after all
    }
    Change(QStringLiteral("Paste"), [&] {
        // Clearing first makes the pasted controls the whole selection, ready to be dragged.
        FScene->clearSelection();
        for (TvqDiagramControl *c : std::as_const(controls)) {
            // Blocks are shifted by 20 so they do not cover the originals. Connected line ends
            // follow through itemChange, while a line with no blocks keeps its place.
            if (auto *b = qobject_cast<TvqDiagramBlock *>(c))
                b->moveBy(20, 20);
            AddControl(c);
            BringToFront(c);
            c->setSelected(true);
        }
    });
}

void TvqDiagram::SelectAll()
{
    for (TvqDiagramControl *c : Controls())
        if (c->isVisible() && !c->parentItem())
            c->setSelected(true);
}

void TvqDiagram::DeleteSelection()
{
    QList<TvqDiagramControl *> gone;
    // Protected controls and child blocks are filtered out beforehand, so a selection of nothing
    // else ends without an undo step.
    for (TvqDiagramControl *c : Selected())
        if (!c->HasRestriction(crNoDelete) && !c->parentItem())
            gone << c;
    if (gone.isEmpty())
        return;
    Change(QStringLiteral("Delete"), [&] {
        // A block takes its lines with it, so a selected line may already be gone when its turn
        // comes; TakeOut notices this by the scene and skips it.
        for (TvqDiagramControl *c : std::as_const(gone))
            RemoveControl(c);
    });
}

QImage TvqDiagram::Picture() const
{
    QRectF r;
    for (QGraphicsItem *i : FScene->items())
        if (!i->parentItem() && i->isVisible())
            r |= i->sceneBoundingRect();
    // An empty drawing still gives a picture: 100 by 100, and 120 by 120 with the border of 10 on
    // each side.
    if (r.isEmpty())
        r = QRectF(0, 0, 100, 100);
    r.adjust(-10, -10, 10, 10);
    QImage image(r.size().toSize(), QImage::Format_RGB32);
    image.fill(Color());
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Source and target have the same size, so the picture is drawn at 100 percent whatever the
    // view's zoom.
    FScene->render(&p, QRectF(QPointF(0, 0), r.size()), r);
    return image;
}

void TvqDiagram::mousePressEvent(QMouseEvent *event)
{
    QGraphicsItem *item = itemAt(event->pos());
    TvqDiagramControl *control = nullptr;
    // The item under the mouse may be part of a control, so the search climbs the parents to the
    // nearest control.
    for (QGraphicsItem *i = item; i && !control; i = i->parentItem())
        control = qobject_cast<TvqDiagramControl *>(i->toGraphicsObject());
    // A waiting class is inserted by a left click on empty background; a click on a control is
    // handled as usual and the class goes on waiting.
    if (event->button() == Qt::LeftButton && !control && !InsertClass.isEmpty()) {
        if (const TvqDiagramClass *c = DiagramClass(InsertClass)) {
            const QPointF at = mapToScene(event->pos());
            const QString name = InsertClass;
            // Cleared before the insertion, so one choice places one control; the name was copied
            // for the signal.
            InsertClass.clear();
            Change(QStringLiteral("Insert"), [&] {
                TvqDiagramControl *made = c->Make();
                // A block gets its top left corner at the click, and a line starts there and runs
                // 150 to the right.
                if (auto *b = qobject_cast<TvqDiagramBlock *>(made))
                    b->setPos(at);
                else if (auto *l = qobject_cast<TvqDiagramLine *>(made))
                    l->SetEnds(at, at + QPointF(150, 0));
                AddControl(made);
                BringToFront(made);
            });
            emit InsertDone(name);
            return;
        }
    }
    FPressText.clear();
    // The text must be taken before the base class handles the press, as that is where moves,
    // resizes and collapse boxes begin. The release compares against it.
    if (control && (control->flags() & QGraphicsItem::ItemIsMovable) && !control->Transient)
        FPressText = SaveToText();
    QGraphicsView::mousePressEvent(event);
    // The signals follow the base class's handling, so a receiver already sees the new selection.
    if (control)
        emit ControlMouseDown(control, event->button(), event->globalPosition().toPoint());
    else
        emit BackgroundMouseDown(event->button(), event->globalPosition().toPoint());
}

void TvqDiagram::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first so that the block has finished its resize or handle drag before
    // the new text is taken.
    QGraphicsView::mouseReleaseEvent(event);
    if (!FPressText.isEmpty()) {
        const QString before = FPressText;
        // Cleared before PushChange, whose Modified signal may run other code, so the old text is
        // not used for a second step.
        FPressText.clear();
        PushChange(QStringLiteral("Move"), before);
    }
}

void TvqDiagram::mouseDoubleClickEvent(QMouseEvent *event)
{
    TvqDiagramControl *control = nullptr;
    for (QGraphicsItem *i = itemAt(event->pos()); i && !control; i = i->parentItem())
        control = qobject_cast<TvqDiagramControl *>(i->toGraphicsObject());
    // A double click on a control is reported and goes no further; on the background Qt handles
    // it.
    if (control)
        emit ControlDblClick(control);
    else
        QGraphicsView::mouseDoubleClickEvent(event);
}

void TvqDiagram::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls; it never zooms.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - event->angleDelta().y());
    event->accept();
}

void TvqDiagram::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        // Delete works when at least one selected control is movable; otherwise the key is
        // swallowed without effect.
        bool movable = false;
        for (TvqDiagramControl *c : Selected())
            movable = movable || (c->flags() & QGraphicsItem::ItemIsMovable);
        if (movable)
            DeleteSelection();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape also drops a class waiting to be inserted, so the next click on the background is
        // an ordinary one.
        FScene->clearSelection();
        InsertClass.clear();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}
