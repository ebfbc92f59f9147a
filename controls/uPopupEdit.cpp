/*
 * Joins a line edit and a drop-down button with a popup window that holds one exchangeable
 * control. DropDown runs the InitPopup and Popup hooks, either of which may call the opening off,
 * then sizes, places and shows the window. Closing is noticed through the popup's Hide event, so a
 * click outside, an Escape and CloseUpPopup all end in PopupHidden and then CloseUp. The event
 * filter also turns the edit's keys, focus changes and mouse events into the virtual hooks, with
 * focus reasons separating a real enter or exit from the popup's own traffic.
 */
#include "controls/uPopupEdit.h"

#include "foundation/uGUISubClasses.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Used both for the grip's fixed height and in DropDown's size sum; the two must agree or the held
// control gets the wrong height.
constexpr int GripRowHeight = 14;
}

TvqPopupEdit::TvqPopupEdit(QWidget *aOwner) : QFrame(aOwner)
{
    setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    FEdit = new QLineEdit(this);
    FEdit->setFrame(false);
    FEdit->setObjectName(QStringLiteral("Edit"));
    row->addWidget(FEdit, 1);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("DropDownButton"));
    FButton->setArrowType(Qt::DownArrow);
    // A click on the button leaves the focus in the edit, so it does not run EditExit.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setAutoRaise(true);
    row->addWidget(FButton);
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    connect(FButton, &QToolButton::clicked, this, [this] {
        if (DroppedDown())
            CloseUpPopup();
        else
            DropDown();
    });
    // textEdited is sent for the user's typing only, so SetText does not reach Change.
    connect(FEdit, &QLineEdit::textEdited, this, [this] { Change(); });
    FEdit->installEventFilter(this);

    FPopup = new QFrame(this, Qt::Popup);
    FPopup->setObjectName(QStringLiteral("PopupWindow"));
    FPopup->setFrameShape(QFrame::Box);
    auto *column = new QVBoxLayout(FPopup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *gripRow = new QHBoxLayout;
    gripRow->setContentsMargins(0, 0, 0, 0);
    gripRow->addStretch(1);
    FGrip = new QSizeGrip(FPopup);
    FGrip->setFixedHeight(GripRowHeight);
    gripRow->addWidget(FGrip, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addLayout(gripRow);
    FPopup->installEventFilter(this);
}

TvqPopupEdit::~TvqPopupEdit()
{
    // Both children are deleted later, by the QWidget base; with the filters gone their last
    // events no longer come to this object.
    FPopup->removeEventFilter(this);
    FEdit->removeEventFilter(this);
}

QString TvqPopupEdit::Text() const
{
    return FEdit->text();
}

void TvqPopupEdit::SetText(const QString &aText)
{
    if (FEdit->text() == aText)
        return;
    FEdit->setText(aText);
    // Shows the start of a text too long for the edit, since setText leaves the cursor at the end.
    FEdit->setCursorPosition(0);
}

bool TvqPopupEdit::TextReadOnly() const
{
    return FEdit->isReadOnly();
}

void TvqPopupEdit::SetTextReadOnly(bool aReadOnly)
{
    FEdit->setReadOnly(aReadOnly);
}

void TvqPopupEdit::SetPopupControl(QWidget *aControl)
{
    if (FPopupControl == aControl)
        return;
    auto *column = static_cast<QVBoxLayout *>(FPopup->layout());
    if (FPopupControl) {
        column->removeWidget(FPopupControl);
        FPopupControl->hide();
    }
    FPopupControl = aControl;
    if (!aControl)
        return;
    // The size is read before the control enters the popup's layout, which may resize it.
    FPopupSize = aControl->size();
    // setParent hides the control; DropDown shows it again.
    aControl->setParent(FPopup);
    // Goes above the grip row, and the stretch gives it the extra height when the user drags the
    // grip.
    column->insertWidget(0, aControl, 1);
    // Keys typed in the popup go to the first control that takes the focus.
    if (aControl->focusPolicy() == Qt::NoFocus && !aControl->focusProxy())
        for (QWidget *child : aControl->findChildren<QWidget *>())
            if (child->focusPolicy() != Qt::NoFocus) {
                aControl->setFocusProxy(child);
                break;
            }
    // Escape is caught through these filters, so the control's children must exist before it is
    // handed over; later ones are not watched.
    for (QWidget *child : aControl->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void TvqPopupEdit::SetPopupWidth(int aWidth)
{
    FPopupSize.setWidth(aWidth);
    if (FPopupControl)
        FPopupControl->resize(aWidth, FPopupSize.height());
}

bool TvqPopupEdit::DroppedDown() const
{
    return FPopup->isVisible();
}

void TvqPopupEdit::DropDown()
{
    if (DroppedDown() || !isEnabled())
        return;
    FCancelled = false;
    FDropCancelled = false;
    InitPopup();
    Popup();
    // Leaves before FOpen is set, so CloseUp does not run for a popup that never opened.
    if (FDropCancelled)
        return;
    if (FPopupControl) {
        FPopupControl->show();
        const int frame = 2 * FPopup->frameWidth();
        // For a control of 200 by 300 and a frame width of 1, the popup becomes 202 by 316: 300
        // plus 14 for the grip row plus 2 for the frame.
        FPopup->resize(FPopupSize.width() + frame, FPopupSize.height() + GripRowHeight + frame);
    }
    // Placing needs the final size, so it follows the resize.
    PlacePopup();
    FOpen = true;
    FPopup->show();
    FPopup->raise();
    FPopup->activateWindow();
    if (FPopupControl)
        FPopupControl->setFocus(Qt::PopupFocusReason);
}

void TvqPopupEdit::PlacePopup()
{
    const QPoint below = mapToGlobal(QPoint(0, height()));
    QPoint at = below;
    if (const QScreen *screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        // The popup moves above only if it overflows below and fits above. With a free area from 0
        // to 1039, an edit 26 high ending at 900 and a popup 316 high, 1216 exceeds 1039 and 900 -
        // 26 - 316 = 558 fits, so it opens at 558. If neither side has room it stays below.
        if (at.y() + FPopup->height() > free.bottom() &&
            below.y() - height() - FPopup->height() >= free.top())
            at.setY(below.y() - height() - FPopup->height());
        if (at.x() + FPopup->width() > free.right())
            at.setX(qMax(free.left(), free.right() - FPopup->width()));
    }
    FPopup->move(at);
}

void TvqPopupEdit::CloseUpPopup(bool aCancel)
{
    if (!DroppedDown())
        return;
    // Must be set before hide(), which sends the Hide event at once; CloseUp may then already ask
    // CloseCancelled().
    FCancelled = aCancel;
    FPopup->hide();
}

void TvqPopupEdit::PopupHidden()
{
    // Lets one opening lead to one CloseUp; FOpen is cleared first, so a further Hide event during
    // CloseUp is ignored.
    if (!FOpen)
        return;
    FOpen = false;
    if (FPopupControl)
        FPopupSize = FPopupControl->size();
    CloseUp();
    // The popup reason keeps EditEnter from running, as the user never really left the edit.
    if (isVisible() && FEdit->isEnabled())
        FEdit->setFocus(Qt::PopupFocusReason);
}

bool TvqPopupEdit::EditKeyDown(QKeyEvent *event)
{
    // A subclass that overrides this has to call it to keep Alt+Down and F4 opening the popup.
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) ||
        event->key() == Qt::Key_F4) {
        DropDown();
        return true;
    }
    return false;
}

bool TvqPopupEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPopup) {
        if (event->type() == QEvent::Hide)
            PopupHidden();
        // The Hide event is only observed and goes on to the popup itself.
        return QFrame::eventFilter(watched, event);
    }
    if (watched == FEdit) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (EditKeyDown(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::FocusIn:
            // Focus coming back from a closing popup is not a new entry into the edit.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                EditEnter();
            break;
        case QEvent::FocusOut: {
            // Opening the popup, or another window, takes the focus for a while; that is no exit.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !DroppedDown())
                EditExit();
            break;
        }
        case QEvent::MouseButtonDblClick:
            DblClick();
            // The event is consumed, so the line edit does not select the word under the mouse.
            return true;
        case QEvent::ContextMenu:
            // Without a menu, or with an empty one, the event goes on to the line edit's own
            // handling.
            if (PopupMenu && !PopupMenu->isEmpty()) {
                PopupMenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
                return true;
            }
            break;
        default:
            break;
        }
        return QFrame::eventFilter(watched, event);
    }
    // Escape in the popup: a search text is cleared first, then the popup closes untaken.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        const auto *list = qobject_cast<TvqSearchableListBase *>(watched);
        // With search text left, the key passes on to the list; for a watched child that is not
        // such a list, the popup closes at the first Escape.
        if (!list || list->SearchText.isEmpty()) {
            CloseUpPopup(true);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
