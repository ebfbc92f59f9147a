/*
 * Keeps a tree of groups, items and splitters inside a scroll area and turns it into nested Qt
 * layouts. An element pairs a QObject, parented to the control, with a QFrame that displays it;
 * FChildren and FParent hold the tree, and FByName finds elements by case-folded name. Changed
 * marks the tree dirty and queues one Arrange on the event loop, or leaves that to EndUpdate while
 * an update is open. Until that pass runs, frames may still sit under their former parent. Arrange
 * walks down from the root and rebuilds the layouts of the visible groups. SaveArrangement and
 * LoadArrangement carry the tree to and from INI sections, matching elements by name.
 */
#include "controls/uLayoutControl.h"

#include "data/uMemIni.h"
#include "data/uSystemSettings.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

const QString LayoutSection = QStringLiteral("Layout");
const QString RootName = QStringLiteral("Root");

// Blank entries are dropped, so LoadArrangement never looks up or creates an element without a
// name.
QStringList FromCommaText(const QString &aText)
{
    TStringList list;
    list.SetCommaText(aText);
    QStringList result;
    for (int i = 0; i < list.Count(); ++i)
        if (!list[i].isEmpty())
            result << list[i];
    return result;
}

QString ToCommaText(const QStringList &aNames)
{
    TStringList list;
    for (const QString &name : aNames)
        list.Add(name);
    return list.CommaText();
}

QString DirectionText(TvqLayoutDirection aDirection)
{
    return aDirection == TvqLayoutDirection::Horizontal ? QStringLiteral("Horizontal")
                                                        : QStringLiteral("Vertical");
}

} // namespace

// ---------------------------------------------------------------------------------------------

TvqLayoutElement::TvqLayoutElement(TvqLayoutControl *aLayout, TvqLayoutElementKind aKind,
                                   const QString &aName)
    : QObject(aLayout), FLayout(aLayout), FKind(aKind)
{
    setObjectName(aName);
    // While the control builds its root group, Root() has nothing to return yet, so that one frame
    // starts without a parent and setWidget adopts it. Later frames start hidden under the root
    // frame until ArrangeGroup moves them to their group.
    FFrame = new QFrame(aLayout->Root() ? aLayout->Root()->Frame() : nullptr);
    FFrame->setObjectName(aName + QStringLiteral("Frame"));
    FFrame->hide();
}

// The setters below all end here. They only store a value and mark the layout dirty, so several
// calls in a row cost one Arrange.
void TvqLayoutElement::Changed()
{
    if (FLayout)
        FLayout->Changed();
}

void TvqLayoutElement::SetCaption(const QString &aCaption)
{
    FCaption = aCaption;
    Changed();
}

void TvqLayoutElement::SetShowCaption(bool aShow)
{
    FShowCaption = aShow;
    Changed();
}

void TvqLayoutElement::SetUserVisible(bool aVisible)
{
    FUserVisible = aVisible;
    Changed();
}

void TvqLayoutElement::SetCodeHidden(bool aHidden)
{
    FCodeHidden = aHidden;
    Changed();
}

// ---------------------------------------------------------------------------------------------

TvqLayoutItem::TvqLayoutItem(TvqLayoutControl *aLayout, const QString &aName)
    : TvqLayoutElement(aLayout, TvqLayoutElementKind::Item, aName)
{
    auto *row = new QHBoxLayout(FFrame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    FCaptionLabel = new QLabel(FFrame);
    FCaptionLabel->setObjectName(aName + QStringLiteral("Caption"));
    FCaptionLabel->setTextFormat(Qt::PlainText);
    row->addWidget(FCaptionLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

// Swaps the control and returns the previous one hidden and without a parent, so from then on it
// belongs to the caller. Passing null just takes the control out, which is the way to keep it
// before RemoveElement or Clear deletes the frame with everything inside.
QWidget *TvqLayoutItem::SetItemControl(QWidget *aControl)
{
    QWidget *old = FItemControl;
    auto *row = static_cast<QHBoxLayout *>(FFrame->layout());
    if (old) {
        row->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
    }
    // Whatever followed the control (a stretch) goes with it.
    while (row->count() > 1)
        delete row->takeAt(1);
    FItemControl = aControl;
    if (aControl) {
        aControl->setParent(FFrame);
        row->addWidget(aControl, 1);
        aControl->show();
    }
    Changed();
    return old;
}

// ---------------------------------------------------------------------------------------------

TvqLayoutSplitter::TvqLayoutSplitter(TvqLayoutControl *aLayout, const QString &aName, bool aHorizontal)
    : TvqLayoutElement(aLayout, TvqLayoutElementKind::Splitter, aName), FHorizontal(aHorizontal)
{
    FShowCaption = false;
    FFrame->setFrameShape(QFrame::StyledPanel);
    if (aHorizontal) {
        FFrame->setFixedHeight(6);
        FFrame->setCursor(Qt::SizeVerCursor);
        FillWidth = true;
    } else {
        FFrame->setFixedWidth(6);
        FFrame->setCursor(Qt::SizeHorCursor);
        // In a left-to-right group Expands reads FillWidth, so false keeps the bar from claiming
        // stretch.
        FillWidth = false;
        FillHeight = true;
    }
    // The splitter is a plain QObject, so it sees the mouse events of its frame only through this
    // filter.
    FFrame->installEventFilter(this);
}

bool TvqLayoutSplitter::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched != FFrame)
        return false;
    if (aEvent->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(aEvent);
        // Each press picks its target afresh, because elements may have been moved or hidden since
        // the last drag. With children A, hidden B and this splitter, A is chosen; with nothing
        // visible before the bar the target stays null and moves are ignored.
        FTarget = nullptr;
        if (FParent) {
            // The element before the splitter is the one it resizes.
            const int index = FParent->IndexOf(this);
            for (int i = index - 1; i >= 0; --i)
                if (FParent->Children()[i]->IsVisible()) {
                    FTarget = FParent->Children()[i]->Frame();
                    break;
                }
        }
        // Global coordinates are needed because the bar itself shifts as the target changes size,
        // which would distort positions relative to the frame.
        FStart = e->globalPosition().toPoint();
        if (FTarget)
            FStartExtent = FHorizontal ? FTarget->height() : FTarget->width();
        return true;
    }
    if (aEvent->type() == QEvent::MouseMove && FTarget) {
        auto *e = static_cast<QMouseEvent *>(aEvent);
        const QPoint delta = e->globalPosition().toPoint() - FStart;
        // The extent is counted from the press, not from the last move, so rounding cannot build
        // up. From 200, a drag of 30 gives 230, while a drag of -195 would give 5 and is held at
        // 10. SaveArrangement does not write this size.
        const int extent = qMax(10, FStartExtent + (FHorizontal ? delta.y() : delta.x()));
        if (FHorizontal)
            FTarget->setFixedHeight(extent);
        else
            FTarget->setFixedWidth(extent);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

TvqLayoutGroup::TvqLayoutGroup(TvqLayoutControl *aLayout, const QString &aName)
    : TvqLayoutElement(aLayout, TvqLayoutElementKind::Group, aName)
{
    // The outer layout stacks caption, underline, button bar, body and tabs. Body and tabs both
    // have stretch 1, and ArrangeGroup shows just one of them, depending on Tabbed().
    auto *outer = new QVBoxLayout(FFrame);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    FCaptionLabel = new QLabel(FFrame);
    FCaptionLabel->setObjectName(aName + QStringLiteral("Caption"));
    FCaptionLabel->setTextFormat(Qt::PlainText);
    outer->addWidget(FCaptionLabel);
    FCaptionLine = new QFrame(FFrame);
    FCaptionLine->setFrameShape(QFrame::NoFrame);
    FCaptionLine->setFixedHeight(2);
    FCaptionLine->setAutoFillBackground(true);
    FCaptionLine->hide();
    outer->addWidget(FCaptionLine);
    FButtonBar = new QWidget(FFrame);
    auto *bar = new QHBoxLayout(FButtonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    // This stretch stays last in the bar; AddButton inserts in front of it, which keeps the
    // buttons at the left in the order they were added.
    bar->addStretch(1);
    FButtonBar->hide();
    outer->addWidget(FButtonBar);
    FBody = new QWidget(FFrame);
    FBodyLayout = new QBoxLayout(QBoxLayout::TopToBottom, FBody);
    FBodyLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FBody, 1);
    FTabs = new QTabWidget(FFrame);
    FTabs->hide();
    outer->addWidget(FTabs, 1);
}

void TvqLayoutGroup::SetDirection(TvqLayoutDirection aDirection)
{
    FDirection = aDirection;
    Changed();
}

void TvqLayoutGroup::SetShowBorder(bool aShow)
{
    FShowBorder = aShow;
    Changed();
}

void TvqLayoutGroup::SetTabbed(bool aTabbed)
{
    FTabbed = aTabbed;
    Changed();
}

QToolButton *TvqLayoutGroup::AddButton(const QIcon &aIcon, const QString &aHint,
                                       std::function<void()> aOnClick)
{
    auto *button = new QToolButton(FButtonBar);
    button->setIcon(aIcon);
    button->setFixedSize(ButtonSize, ButtonSize);
    button->setIconSize(QSize(ButtonSize - 6, ButtonSize - 6));
    button->setToolTip(aHint);
    button->setAutoRaise(true);
    // An empty callback is never connected, since calling an empty std::function would throw. The
    // button is also the context object, so the connection ends with it.
    if (aOnClick)
        QObject::connect(button, &QToolButton::clicked, button,
                         [onClick = std::move(aOnClick)] { onClick(); });
    auto *bar = static_cast<QHBoxLayout *>(FButtonBar->layout());
    // With only the stretch present count() is 1 and the button goes to index 0; the next one goes
    // to index 1.
    bar->insertWidget(bar->count() - 1, button);
    FButtons << button;
    Changed();
    return button;
}

// Links the element into the tree only: it neither detaches it from a former parent nor moves its
// frame nor calls Changed. Callers must Take it from its old group first, or two groups would list
// it. An index out of range, such as -1, appends.
void TvqLayoutGroup::Insert(TvqLayoutElement *aElement, int aIndex)
{
    if (aIndex < 0 || aIndex > FChildren.size())
        aIndex = int(FChildren.size());
    FChildren.insert(aIndex, aElement);
    aElement->FParent = this;
}

// Undoes Insert by clearing both sides of the link. The frame stays where it is, so a caller about
// to delete the old group's frame has to move this one out first.
void TvqLayoutGroup::Take(TvqLayoutElement *aElement)
{
    FChildren.removeOne(aElement);
    aElement->FParent = nullptr;
}

// ---------------------------------------------------------------------------------------------

TvqLookAndFeelNotifier *LookAndFeelNotifier()
{
    // The application object owns the notifier and deletes it on its way out. The QPointer then
    // turns null, so a later call makes a new one instead of using a dangling pointer.
    static QPointer<TvqLookAndFeelNotifier> notifier;
    if (!notifier)
        notifier = new TvqLookAndFeelNotifier(QCoreApplication::instance());
    return notifier;
}

// To be called after the contents of a look have been altered. Each control compares the pointer
// with its own look and reapplies it on a match; a null look matches none.
void LayoutLookAndFeelChanged(TvqLayoutLookAndFeel *aLook)
{
    emit LookAndFeelNotifier()->Changed(aLook);
}

// ---------------------------------------------------------------------------------------------

TvqLayoutControl::TvqLayoutControl(QWidget *aParent) : QScrollArea(aParent)
{
    setFrameShape(QFrame::NoFrame);
    // The root frame follows the viewport's size but not below its layout's minimum, and from
    // there on the area scrolls.
    setWidgetResizable(true);
    FRoot = new TvqLayoutGroup(this, RootName);
    // The root's fields are set directly, without the setters, so no arranging is queued for them.
    FRoot->FShowCaption = false;
    FRoot->FShowBorder = false;
    setWidget(FRoot->Frame());
    FRoot->Frame()->show();
    connect(LookAndFeelNotifier(), &TvqLookAndFeelNotifier::Changed, this,
            [this](TvqLayoutLookAndFeel *aLook) {
                if (aLook && aLook == FLookAndFeel)
                    ApplyLookToAll();
            });
}

TvqLayoutControl::~TvqLayoutControl() = default;

// Names are compared without regard to case. When "Total" is taken the result is "Total2", then
// "Total3". The root is not in FByName, so its name is checked separately, and "root" becomes
// "root2". An empty name starts from "Element".
QString TvqLayoutControl::UniqueName(const QString &aName) const
{
    QString base = aName.isEmpty() ? QStringLiteral("Element") : aName;
    if (base.compare(RootName, Qt::CaseInsensitive) != 0 && !FByName.contains(base.toCaseFolded()))
        return base;
    for (int n = 2;; ++n) {
        QString candidate = base + QString::number(n);
        if (!FByName.contains(candidate.toCaseFolded()))
            return candidate;
    }
}

// The name must already be unique, as insert would replace an existing entry. A null group means
// the root. ApplyLook comes before any arranging because ArrangeGroup measures captions with the
// label's font.
void TvqLayoutControl::Register(TvqLayoutElement *aElement, TvqLayoutGroup *aGroup)
{
    FByName.insert(aElement->Name().toCaseFolded(), aElement);
    (aGroup ? aGroup : FRoot)->Insert(aElement, -1);
    ApplyLook(aElement);
    Changed();
}

TvqLayoutItem *TvqLayoutControl::AddItem(TvqLayoutGroup *aGroup, const QString &aName, QWidget *aItemControl,
                                         const QString &aCaption, bool aShowCaption)
{
    auto *item = new TvqLayoutItem(this, UniqueName(aName));
    // Written straight to the fields, as Register reports the change once for all of them.
    item->FCaption = aCaption;
    item->FShowCaption = aShowCaption;
    Register(item, aGroup);
    if (aItemControl)
        item->SetItemControl(aItemControl);
    return item;
}

TvqLayoutGroup *TvqLayoutControl::AddGroup(TvqLayoutGroup *aParent, const QString &aName,
                                           const QString &aCaption)
{
    auto *group = new TvqLayoutGroup(this, UniqueName(aName));
    group->FCaption = aCaption;
    Register(group, aParent);
    return group;
}

TvqLayoutSplitter *TvqLayoutControl::AddSplitter(TvqLayoutGroup *aGroup, const QString &aName,
                                                 bool aHorizontal)
{
    auto *splitter = new TvqLayoutSplitter(this, UniqueName(aName), aHorizontal);
    Register(splitter, aGroup);
    return splitter;
}

bool TvqLayoutControl::MoveElement(TvqLayoutElement *aElement, TvqLayoutGroup *aGroup, int aIndex)
{
    if (!aElement || aElement == FRoot || !aGroup)
        return false;
    // Walks from the target group up to the root. Meeting the element on the way means it would
    // end up inside itself, and the recursive walks over the tree would never end.
    for (TvqLayoutElement *up = aGroup; up; up = up->Parent())
        if (up == aElement)
            return false;
    if (aElement->FParent) {
        // Taking the element out shifts its later siblings down by one. With A, B, C, moving A to
        // index 2 becomes index 1 and gives B, A, C, so A still lands before C. An index of -1 is
        // never greater than the current one and still appends.
        if (aElement->FParent == aGroup && aIndex > aGroup->IndexOf(aElement))
            --aIndex;
        aElement->FParent->Take(aElement);
    }
    aGroup->Insert(aElement, aIndex);
    Changed();
    return true;
}

// The entry is erased only if it points to this very element, so another one registered under the
// same name stays findable.
void TvqLayoutControl::DropName(TvqLayoutElement *aElement)
{
    auto it = FByName.find(aElement->Name().toCaseFolded());
    if (it != FByName.end() && it.value() == aElement)
        FByName.erase(it);
}

// Removing a group keeps its children, which move up into its place; removing an item also deletes
// the control in its frame. The root and null are ignored.
void TvqLayoutControl::RemoveElement(TvqLayoutElement *aElement)
{
    if (!aElement || aElement == FRoot)
        return;
    TvqLayoutGroup *parent = aElement->FParent ? aElement->FParent : FRoot;
    if (auto *group = qobject_cast<TvqLayoutGroup *>(aElement)) {
        int index = parent->IndexOf(group);
        // Works on a copy because Take changes FChildren during the loop.
        const QList<TvqLayoutElement *> children = group->FChildren;
        for (TvqLayoutElement *child : children) {
            group->Take(child);
            child->Frame()->setParent(FRoot->Frame());
            child->Frame()->hide();
            // Children line up right behind the group. X, G, Y with a and b in G becomes X, G, a,
            // b, Y, and once G is taken out X, a, b, Y.
            parent->Insert(child, ++index);
        }
    }
    if (aElement->FParent)
        aElement->FParent->Take(aElement);
    DropName(aElement);
    FreeFrame(aElement);
    delete aElement;
    Changed();
}

void TvqLayoutControl::FreeFrame(TvqLayoutElement *aElement)
{
    QFrame *doomed = aElement->FFrame;
    if (!doomed)
        return;
    // The tree may have changed since the last Arrange, so a frame can still sit in this one
    // although its element now belongs elsewhere. Such frames are moved out first, or Qt would
    // delete them along with their former parent.
    for (TvqLayoutElement *e : AbsoluteElements())
        if (e != aElement && e->FFrame && doomed->isAncestorOf(e->FFrame)) {
            e->FFrame->hide();
            e->FFrame->setParent(FRoot->Frame());
        }
    delete doomed;
}

void TvqLayoutControl::Clear()
{
    BeginUpdate();
    const QList<TvqLayoutElement *> all = AbsoluteElements();
    // The list names a parent before its descendants, so going backwards deletes children before
    // their groups. Stopping at 1 spares the root at index 0.
    for (int i = int(all.size()) - 1; i >= 1; --i) {
        TvqLayoutElement *e = all[i];
        if (e->FParent)
            e->FParent->Take(e);
        DropName(e);
        delete e->Frame(); // a frame freed with an outer one is gone already
        delete e;
    }
    EndUpdate();
}

// Depth first, each group before its children and siblings in layout order. Clear relies on the
// root being first, and TabStops on the order matching what the user sees.
QList<TvqLayoutElement *> TvqLayoutControl::AbsoluteElements() const
{
    QList<TvqLayoutElement *> result;
    std::function<void(TvqLayoutElement *)> walk = [&](TvqLayoutElement *e) {
        result << e;
        if (auto *g = qobject_cast<TvqLayoutGroup *>(e))
            for (TvqLayoutElement *c : g->Children())
                walk(c);
    };
    walk(FRoot);
    return result;
}

QList<TvqLayoutItem *> TvqLayoutControl::AbsoluteItems() const
{
    QList<TvqLayoutItem *> result;
    for (TvqLayoutElement *e : AbsoluteElements())
        if (auto *item = qobject_cast<TvqLayoutItem *>(e))
            result << item;
    return result;
}

// Ignores case and returns null for an unknown name. The root is answered here because it is never
// put into FByName. FindItem and FindGroup also return null when the name belongs to another kind
// of element.
TvqLayoutElement *TvqLayoutControl::FindElement(const QString &aName) const
{
    if (aName.compare(RootName, Qt::CaseInsensitive) == 0)
        return FRoot;
    return FByName.value(aName.toCaseFolded());
}

TvqLayoutItem *TvqLayoutControl::FindItem(const QString &aName) const
{
    return qobject_cast<TvqLayoutItem *>(FindElement(aName));
}

TvqLayoutGroup *TvqLayoutControl::FindGroup(const QString &aName) const
{
    return qobject_cast<TvqLayoutGroup *>(FindElement(aName));
}

// ---------------------------------------------------------------------------------------------

void TvqLayoutControl::EndUpdate()
{
    // Updates may nest, and only the outermost end schedules. A surplus EndUpdate leaves the count
    // at zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FDirty)
        ScheduleArrange();
}

void TvqLayoutControl::Changed()
{
    FDirty = true;
    if (!FUpdateCount)
        ScheduleArrange();
}

void TvqLayoutControl::ScheduleArrange()
{
    if (FScheduled)
        return;
    FScheduled = true;
    // The zero timer fires once control is back in the event loop, so a group and three items
    // added in one go are arranged once. Passing this as context drops the call if the control is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        FScheduled = false;
        // Both are checked again at this late point: showEvent may have arranged already, or an
        // update may have been opened, in which case EndUpdate schedules anew.
        if (FDirty && !FUpdateCount)
            Arrange();
    });
}

void TvqLayoutControl::showEvent(QShowEvent *aEvent)
{
    // Arranges at once instead of waiting for the timer, so the control does not first appear with
    // outdated contents.
    if (FDirty && !FUpdateCount)
        Arrange();
    QScrollArea::showEvent(aEvent);
}

// Tells whether an element should take spare space in the given direction. Items and splitters
// answer with their own fill flags. A group always expands in width, but in height only if it is
// set to or if some visible descendant does, so one tall item makes the groups around it stretch
// too.
bool TvqLayoutControl::Expands(const TvqLayoutElement *aElement, bool aVertically) const
{
    if (const auto *g = qobject_cast<const TvqLayoutGroup *>(aElement)) {
        if (!aVertically)
            return true;
        if (g->FillHeight || g->Tabbed())
            return g->FillHeight ||
                   std::any_of(g->Children().begin(), g->Children().end(),
                               [&](const TvqLayoutElement *c) { return c->IsVisible() && Expands(c, true); });
        return std::any_of(g->Children().begin(), g->Children().end(),
                           [&](const TvqLayoutElement *c) { return c->IsVisible() && Expands(c, true); });
    }
    return aVertically ? aElement->FillHeight : aElement->FillWidth;
}

void TvqLayoutControl::Arrange()
{
    // Cleared before the work, so a Changed call made during the pass counts as new and schedules
    // another.
    FDirty = false;
    ++FArrangeCount;
    // Painting is off while frames change parents, so the half-built states do not flicker.
    FRoot->Frame()->setUpdatesEnabled(false);
    ArrangeGroup(FRoot, false);
    FRoot->Frame()->setUpdatesEnabled(true);
    FRoot->Frame()->show();
}

namespace {

// The widget Tab stops at inside an item's control: the one its focus proxies end at when Tab may
// focus it, else what its children offer; none for a control that is no tab stop.
void AppendTabStops(QWidget *aWidget, QList<QWidget *> &aStops)
{
    if (aWidget->isWindow() || aWidget->isHidden())
        return;
    QWidget *target = aWidget;
    while (target->focusProxy())
        target = target->focusProxy();
    // A widget with a focus policy or a proxy counts as one unit, and its children are not
    // searched for further stops.
    if (aWidget->focusPolicy() != Qt::NoFocus || target != aWidget) {
        // The final target must accept Tab. If the proxy leads out of the widget, it counts only
        // when the widget itself accepts Tab too.
        if ((target->focusPolicy() & Qt::TabFocus) &&
            (aWidget == target || aWidget->isAncestorOf(target) || (aWidget->focusPolicy() & Qt::TabFocus)))
            aStops << target;
        return;
    }
    for (QObject *child : aWidget->children())
        if (auto *w = qobject_cast<QWidget *>(child))
            AppendTabStops(w, aStops);
}

} // namespace

QList<QWidget *> TvqLayoutControl::TabStops() const
{
    QList<QWidget *> stops;
    // Follows the tree and not the order in which widgets were created, so Tab keeps matching the
    // layout after elements are moved or an arrangement is loaded.
    for (TvqLayoutItem *item : AbsoluteItems())
        if (item->ItemControl() && item->ItemControl()->isVisibleTo(this))
            AppendTabStops(item->ItemControl(), stops);
    return stops;
}

bool TvqLayoutControl::focusNextPrevChild(bool aNext)
{
    QWidget *focus = QApplication::focusWidget();
    const QList<QWidget *> stops = TabStops();
    qsizetype at = -1;
    // Focus may be on an inner part of a stop, so the stop that contains it counts as the current
    // one.
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
        if (focus && (stops[i] == focus || stops[i]->isAncestorOf(focus)))
            at = i;
    if (at < 0)
        return QScrollArea::focusNextPrevChild(aNext);
    for (qsizetype step = 1; step < stops.size(); ++step) {
        // Going back adds size minus step, which keeps the operand of % from being negative. With
        // 4 stops and at = 0, forward gives 1 and backward (0 + 3) % 4 = 3, so both directions
        // wrap around.
        QWidget *w = stops[(at + (aNext ? step : stops.size() - step)) % stops.size()];
        if (w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(aNext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            ensureWidgetVisible(w);
            return true;
        }
    }
    // Reports the key as handled even when no other stop could take the focus, so Tab stays inside
    // this control.
    return true;
}

void TvqLayoutControl::ArrangeGroup(TvqLayoutGroup *aGroup, bool aInTab)
{
    const bool root = aGroup == FRoot;
    const bool vertical = aGroup->Direction() == TvqLayoutDirection::Vertical;
    // On a tab page the tab already carries the caption, so the group shows neither its own
    // caption nor a border. The root never shows them.
    const bool showCaption = !root && !aInTab && aGroup->ShowCaption() && !aGroup->Caption().isEmpty();
    aGroup->FCaptionLabel->setText(aGroup->Caption());
    aGroup->FCaptionLabel->setVisible(showCaption);
    // The web look underlines a group's caption instead of framing the group.
    const bool web = FLookAndFeel && FLookAndFeel->Kind == lfkWeb;
    aGroup->FCaptionLine->setVisible(showCaption && web);
    aGroup->FFrame->setFrameShape(!root && !aInTab && !web && aGroup->ShowBorder() ? QFrame::StyledPanel
                                                                                   : QFrame::NoFrame);
    aGroup->FButtonBar->setVisible(!aGroup->FButtons.isEmpty());
    if (root || (!aGroup->ShowBorder() && !showCaption))
        aGroup->FFrame->layout()->setContentsMargins(0, 0, 0, 0);
    else
        aGroup->FFrame->layout()->setContentsMargins(4, 4, 4, 4);
    if (root && FLookAndFeel)
        aGroup->FFrame->layout()->setContentsMargins(
            FLookAndFeel->RootItemsAreaOffsetHorz, FLookAndFeel->RootItemsAreaOffsetVert,
            FLookAndFeel->RootItemsAreaOffsetHorz, FLookAndFeel->RootItemsAreaOffsetVert);

    // Only the layout items are deleted and removeTab leaves the pages alive, so the frames
    // survive to be placed again below.
    while (QLayoutItem *li = aGroup->FBodyLayout->takeAt(0))
        delete li;
    while (aGroup->FTabs->count())
        aGroup->FTabs->removeTab(0);
    const bool tabbed = aGroup->Tabbed();
    aGroup->FBody->setVisible(!tabbed);
    aGroup->FTabs->setVisible(tabbed);
    aGroup->FBodyLayout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    aGroup->FBodyLayout->setSpacing(FLookAndFeel && FLookAndFeel->ItemOffset > 0 ? FLookAndFeel->ItemOffset
                                                                                 : 4);

    // Captions of the items one above the other line up.
    int captionWidth = 0;
    if (vertical && !tabbed)
        for (TvqLayoutElement *c : aGroup->Children())
            if (auto *item = qobject_cast<TvqLayoutItem *>(c);
                item && item->IsVisible() && item->ShowCaption())
                captionWidth =
                    qMax(captionWidth, item->FCaptionLabel->fontMetrics().horizontalAdvance(item->Caption()));
    // Four pixels of room are added and the column is capped. Captions of 60 and 95 pixels give
    // 99, while one of 300 gives min(304, 220) = 220 and is elided below.
    captionWidth = qMin(captionWidth + 4, 220);

    bool anyStretch = false;
    for (TvqLayoutElement *c : aGroup->Children()) {
        QWidget *frame = c->Frame();
        if (!c->IsVisible()) {
            frame->hide();
            // A hidden element's frame is moved into this body as well, so it does not remain in a
            // group the element has left.
            if (frame->parentWidget() != aGroup->FBody)
                frame->setParent(aGroup->FBody);
            continue;
        }
        // Nested groups are arranged in the same pass; the flag tells them that they are a tab
        // page.
        if (auto *g = qobject_cast<TvqLayoutGroup *>(c))
            ArrangeGroup(g, tabbed);
        else if (auto *item = qobject_cast<TvqLayoutItem *>(c)) {
            const bool caption = item->ShowCaption() && !item->Caption().isEmpty();
            item->FCaptionLabel->setText(item->Caption());
            item->FCaptionLabel->setVisible(caption);
            item->FCaptionLabel->setToolTip(item->Caption());
            if (caption && vertical && !tabbed) {
                item->FCaptionLabel->setFixedWidth(captionWidth);
                item->FCaptionLabel->setText(item->FCaptionLabel->fontMetrics().elidedText(
                    item->Caption(), Qt::ElideRight, captionWidth));
            } else {
                // setFixedWidth sets both limits, so both are released here. Otherwise an item
                // that came from a vertical group would keep that group's caption width.
                item->FCaptionLabel->setMinimumWidth(0);
                item->FCaptionLabel->setMaximumWidth(QWIDGETSIZE_MAX);
            }
            auto *row = static_cast<QHBoxLayout *>(frame->layout());
            row->setAlignment(item->FCaptionLabel, item->FillHeight ? Qt::AlignLeft | Qt::AlignTop
                                                                    : Qt::AlignLeft | Qt::AlignVCenter);
            const QMargins padding = FLookAndFeel ? FLookAndFeel->ItemPadding : QMargins();
            row->setContentsMargins(padding);
            if (item->FItemControl) {
                const bool fill = item->FillWidth;
                row->setStretchFactor(item->FItemControl, fill ? 1 : 0);
                // A control that cannot grow keeps to the caption's side.
                const bool grows =
                    item->FItemControl->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
                row->setAlignment(item->FItemControl,
                                  fill && !grows ? Qt::AlignLeft | Qt::AlignVCenter : Qt::Alignment());
                // With this minimum the area scrolls when space runs short, instead of squeezing
                // the filling control to nothing.
                if (item->FillHeight && item->FItemControl->minimumHeight() < 80)
                    item->FItemControl->setMinimumHeight(80);
                // The row holds the caption and the control, plus a third entry only when a
                // control that does not fill needs a stretch behind it. Checking the count lets
                // repeated passes neither pile up stretches nor leave one behind after FillWidth
                // is turned on.
                if (!fill && row->count() == 2)
                    row->addStretch(1);
                else if (fill && row->count() == 3)
                    delete row->takeAt(2);
            }
        }
        if (tabbed) {
            // A group or item without a caption shows its name on the tab, so no tab is left
            // blank.
            aGroup->FTabs->addTab(frame, c->Caption().isEmpty() ? c->Name() : c->Caption());
        } else {
            // Stretch is asked for along the group's own direction: height in a vertical group,
            // width in a horizontal one.
            const bool stretch = Expands(c, vertical);
            anyStretch = anyStretch || stretch;
            Qt::Alignment align;
            if (auto *item = qobject_cast<TvqLayoutItem *>(c); item && item->AlignTop && !vertical)
                align = Qt::AlignTop;
            if (frame->parentWidget() != aGroup->FBody)
                frame->setParent(aGroup->FBody);
            aGroup->FBodyLayout->addWidget(frame, stretch ? 1 : 0, align);
        }
        frame->show();
    }
    // When no child takes the spare room, a final stretch does, which packs the children at the
    // top or left instead of spreading them out.
    if (!tabbed && !anyStretch)
        aGroup->FBodyLayout->addStretch(1);
}

// ---------------------------------------------------------------------------------------------

void TvqLayoutControl::SetLookAndFeel(TvqLayoutLookAndFeel *aLook)
{
    FLookAndFeel = aLook;
    ApplyLookToAll();
}

void TvqLayoutControl::ApplyLookToAll()
{
    for (TvqLayoutElement *e : AbsoluteElements())
        ApplyLook(e);
    // Fonts and offsets of the look feed into the measurements in ArrangeGroup, so a new look
    // needs a new pass.
    Changed();
}

QColor TvqLayoutControl::GroupColour() const
{
    if (FLookAndFeel && FLookAndFeel->GroupColor.isValid())
        return FLookAndFeel->GroupColor;
    return palette().color(QPalette::Window);
}

// Sets fonts and colours only, while margins and spacing are read from the look in ArrangeGroup.
// Without a look, or where it has no valid colour, the application's palette is written
// explicitly, so nothing of an earlier look lingers. Splitters are left as they are.
void TvqLayoutControl::ApplyLook(TvqLayoutElement *aElement) const
{
    const TvqLayoutLookAndFeel *look = FLookAndFeel;
    // The text colour takes precedence, and the font's colour is used only when that is not valid.
    auto colourOf = [](const QColor &aText, const QColor &aFont) { return aText.isValid() ? aText : aFont; };
    if (auto *item = qobject_cast<TvqLayoutItem *>(aElement)) {
        QLabel *label = item->FCaptionLabel;
        label->setFont(look && !look->ItemCaptionUseDefaultFont ? look->ItemCaptionFont : QFont());
        if (!look || !look->ItemCaptionUseDefaultFont)
            label->setFont(look ? look->ItemCaptionFont : label->parentWidget()->font());
        QPalette pal = label->palette();
        const QColor colour =
            look ? colourOf(look->ItemCaptionTextColor, look->ItemCaptionFontColor) : QColor();
        pal.setColor(QPalette::WindowText,
                     colour.isValid() ? colour : QApplication::palette().color(QPalette::WindowText));
        label->setPalette(pal);
        return;
    }
    auto *group = qobject_cast<TvqLayoutGroup *>(aElement);
    if (!group)
        return;
    QLabel *label = group->FCaptionLabel;
    QFont font = look && !look->GroupCaptionUseDefaultFont ? look->GroupCaptionFont : QFont();
    // Group captions are bold by default; a look that brings its own caption font decides the
    // weight itself.
    if (!look || look->GroupCaptionUseDefaultFont)
        font.setBold(true);
    label->setFont(font);
    const QColor text = look ? colourOf(look->GroupCaptionTextColor, look->GroupCaptionFontColor) : QColor();
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText,
                 text.isValid() ? text : QApplication::palette().color(QPalette::WindowText));
    label->setPalette(pal);
    QPalette linePal = group->FCaptionLine->palette();
    // The line is an empty frame that fills its own background, so its visible colour is the
    // Window role.
    linePal.setColor(QPalette::Window, text.isValid() ? text : QColor(0x4F, 0x37, 0x17));
    group->FCaptionLine->setPalette(linePal);
    QPalette framePal = group->FFrame->palette();
    if (look && look->GroupColor.isValid()) {
        framePal.setColor(QPalette::Window, look->GroupColor);
        group->FFrame->setAutoFillBackground(true);
    } else {
        framePal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        group->FFrame->setAutoFillBackground(false);
    }
    group->FFrame->setPalette(framePal);
    group->FTabs->setPalette(QApplication::palette());
}

// ---------------------------------------------------------------------------------------------

void TvqLayoutControl::contextMenuEvent(QContextMenuEvent *aEvent)
{
    if (OnContextMenu) {
        OnContextMenu(aEvent->globalPos());
        // Accepting keeps the event from travelling on to the parent widget, which might open a
        // second menu.
        aEvent->accept();
        return;
    }
    QScrollArea::contextMenuEvent(aEvent);
}

void TvqLayoutControl::mousePressEvent(QMouseEvent *aEvent)
{
    if (OnClick)
        OnClick();
    QScrollArea::mousePressEvent(aEvent);
}

// ---------------------------------------------------------------------------------------------
// The arrangement as INI text

QString TvqLayoutControl::SectionOf(const QString &aGroupName)
{
    // Names may hold anything a column name may; the section header keeps to plain characters.
    return LayoutSection + u'.' + QString::fromLatin1(QUrl::toPercentEncoding(aGroupName));
}

void TvqLayoutControl::SaveArrangement(TMemIniFile &aIni) const
{
    const QString prefix = LayoutSection + u'.';
    // Old sections go first, since LoadArrangement takes the mere existence of a group's section
    // as a sign that the group can be made. The "Layout" section and all names starting with
    // "Layout." are cleared, and other sections are untouched.
    for (const QString &section : aIni.ReadSections())
        if (section.compare(LayoutSection, Qt::CaseInsensitive) == 0 ||
            section.startsWith(prefix, Qt::CaseInsensitive))
            aIni.EraseSection(section);
    QStringList hidden;
    for (TvqLayoutElement *e : AbsoluteElements()) {
        if (e != FRoot && !e->UserVisible())
            hidden << e->Name();
        auto *g = qobject_cast<TvqLayoutGroup *>(e);
        if (!g)
            continue;
        // A group named "Net Sales" is stored under "Layout.Net%20Sales", while its name in the
        // Items list of its parent is not percent-encoded.
        const QString section = SectionOf(g->Name());
        QStringList names;
        for (TvqLayoutElement *c : g->Children())
            names << c->Name();
        aIni.WriteString(section, QStringLiteral("Items"), TvqMemIni::EncodeValue(ToCommaText(names)));
        aIni.WriteString(section, QStringLiteral("Direction"), DirectionText(g->Direction()));
        // The root has no caption, border or tabs to remember, only its children and direction.
        if (g == FRoot)
            continue;
        aIni.WriteString(section, QStringLiteral("Caption"), TvqMemIni::EncodeValue(g->Caption()));
        aIni.WriteBool(section, QStringLiteral("ShowCaption"), g->ShowCaption());
        aIni.WriteBool(section, QStringLiteral("ShowBorder"), g->ShowBorder());
        aIni.WriteBool(section, QStringLiteral("Tabbed"), g->Tabbed());
    }
    aIni.WriteString(LayoutSection, QStringLiteral("Hidden"), TvqMemIni::EncodeValue(ToCommaText(hidden)));
    aIni.WriteString(LayoutSection, QStringLiteral("Removed"),
                     TvqMemIni::EncodeValue(ToCommaText(RemovedGroups)));
}

namespace {

// The default passes through DecodeValue too, so a raw text must not be given as one. That is why
// applyGroup checks ValueExists before it reads a caption.
QString ReadText(const TMemIniFile &aIni, const QString &aSection, const QString &aKey,
                 const QString &aDefault)
{
    return TvqMemIni::DecodeValue(aIni.ReadString(aSection, aKey, aDefault));
}

} // namespace

bool TvqLayoutControl::LoadArrangement(const TMemIniFile &aIni)
{
    const QString rootSection = SectionOf(RootName);
    // Without a section for the root there is no arrangement to read; the tree is left untouched
    // and the caller gets false.
    if (!aIni.SectionExists(rootSection))
        return false;
    BeginUpdate();
    // Where code put each element, for the ones the text does not place.
    struct TPlace
    {
        TvqLayoutElement *Element;
        QPointer<TvqLayoutGroup> Parent;
        int Index;
    };
    // Taken before anything moves, because the indexes are meaningless once readGroup starts to
    // take elements out.
    QList<TPlace> original;
    for (TvqLayoutElement *e : AbsoluteElements())
        if (e != FRoot)
            original.append({e, e->Parent(), e->Parent()->IndexOf(e)});

    QSet<TvqLayoutElement *> placed;
    QSet<TvqLayoutGroup *> read;
    // Applies a group's own settings. A missing key or an unknown direction keeps the present
    // value, and the fields are written directly because the Changed call at the end covers them
    // all.
    auto applyGroup = [&](TvqLayoutGroup *aGroup, const QString &aSection) {
        const QString direction = aIni.ReadString(aSection, QStringLiteral("Direction"), QString());
        if (direction.compare(QStringLiteral("Horizontal"), Qt::CaseInsensitive) == 0)
            aGroup->FDirection = TvqLayoutDirection::Horizontal;
        else if (direction.compare(QStringLiteral("Vertical"), Qt::CaseInsensitive) == 0)
            aGroup->FDirection = TvqLayoutDirection::Vertical;
        if (aGroup == FRoot)
            return;
        if (aIni.ValueExists(aSection, QStringLiteral("Caption")))
            aGroup->FCaption = ReadText(aIni, aSection, QStringLiteral("Caption"), aGroup->FCaption);
        aGroup->FShowCaption = aIni.ReadBool(aSection, QStringLiteral("ShowCaption"), aGroup->FShowCaption);
        aGroup->FShowBorder = aIni.ReadBool(aSection, QStringLiteral("ShowBorder"), aGroup->FShowBorder);
        aGroup->FTabbed = aIni.ReadBool(aSection, QStringLiteral("Tabbed"), aGroup->FTabbed);
    };
    // From the root down: each group takes the elements its list names, in that order; a name
    // nothing answers to is passed over, and a group only the text knows is made.
    std::function<void(TvqLayoutGroup *, int)> readGroup = [&](TvqLayoutGroup *aGroup, int aDepth) {
        read.insert(aGroup);
        const QString section = SectionOf(aGroup->Name());
        applyGroup(aGroup, section);
        QList<TvqLayoutGroup *> subGroups;
        int index = 0;
        for (const QString &name :
             FromCommaText(ReadText(aIni, section, QStringLiteral("Items"), QString()))) {
            TvqLayoutElement *e = FindElement(name);
            // The depth limit applies only to making new groups. FindElement has just failed for
            // this name, so UniqueName returns it unchanged and the new group matches its section.
            if (!e && aDepth < 32 && aIni.SectionExists(SectionOf(name))) {
                auto *made = new TvqLayoutGroup(this, UniqueName(name));
                made->UserMade = true;
                FByName.insert(made->Name().toCaseFolded(), made);
                ApplyLook(made);
                e = made;
            }
            // The first mention of an element wins. This also stops groups that list themselves or
            // each other from recursing without end.
            if (!e || e == FRoot || placed.contains(e))
                continue;
            placed.insert(e);
            if (e->FParent)
                e->FParent->Take(e);
            aGroup->Insert(e, index++);
            if (auto *g = qobject_cast<TvqLayoutGroup *>(e))
                subGroups << g;
        }
        // Subgroups are read only after this whole list is placed, so the outer group wins a
        // conflict. If the root lists A and B and A lists B as well, B stays in the root.
        for (TvqLayoutGroup *g : subGroups)
            readGroup(g, aDepth + 1);
    };
    readGroup(FRoot, 0);

    // The rest stay where code put them.
    for (const TPlace &p : original) {
        if (placed.contains(p.Element))
            continue;
        TvqLayoutGroup *parent = p.Parent ? p.Parent.data() : FRoot;
        if (p.Element->FParent)
            p.Element->FParent->Take(p.Element);
        // Go by index, not by neighbours: if code made A, B, C and the text lists C, A, reading
        // leaves C, A, B, and B then returns to its index 1, giving C, B, A. The index is capped
        // when the group has become shorter.
        parent->Insert(p.Element, qMin(p.Index, int(parent->Children().size())));
        if (auto *g = qobject_cast<TvqLayoutGroup *>(p.Element);
            g && !read.contains(g) && aIni.SectionExists(SectionOf(g->Name())))
            applyGroup(g, SectionOf(g->Name()));
    }

    const QStringList hidden =
        FromCommaText(ReadText(aIni, LayoutSection, QStringLiteral("Hidden"), QString()));
    QSet<QString> hiddenSet;
    for (const QString &name : hidden)
        hiddenSet.insert(name.toCaseFolded());
    // Sets the flag on each element, not just the listed ones, so whatever the text does not name
    // becomes visible again.
    for (TvqLayoutElement *e : AbsoluteElements())
        if (e != FRoot)
            e->FUserVisible = !hiddenSet.contains(e->Name().toCaseFolded());

    RemovedGroups = FromCommaText(ReadText(aIni, LayoutSection, QStringLiteral("Removed"), QString()));
    // Code may have created these groups again, so they are removed once more and their children
    // move up. A group that an Items list has placed is kept, even if it is named here.
    for (const QString &name : std::as_const(RemovedGroups))
        if (TvqLayoutGroup *g = FindGroup(name); g && g != FRoot && !placed.contains(g))
            RemoveElement(g);
    // Most values above were written past the setters, so the tree is marked dirty here, before
    // EndUpdate decides whether to schedule.
    Changed();
    EndUpdate();
    return true;
}
