// The popup edit the searchable combos stand on: a text (read-only for the ID combos) with a
// drop-down button, and a popup window holding one control, usually a searchable list's holder
// panel, with a size grip below it. Every way of closing the popup runs CloseUp; an Escape in
// the popup (with no search text left) or a close by the program marks the close as cancelled.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QLineEdit;
class QMenu;
class QToolButton;
class QSizeGrip;

class TvqPopupEdit : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqPopupEdit(QWidget *aOwner = nullptr);
    ~TvqPopupEdit() override;

    QLineEdit *Edit() const { return FEdit; }
    QToolButton *Button() const { return FButton; }
    QString Text() const;
    // Shows a text without telling Change.
    void SetText(const QString &aText);
    bool TextReadOnly() const;
    void SetTextReadOnly(bool aReadOnly);

    // The control the popup holds; the popup takes its size (plus the size grip's row).
    QWidget *PopupControl() const { return FPopupControl; }
    void SetPopupControl(QWidget *aControl);
    QFrame *PopupWindow() const { return FPopup; }
    // The size the popup's control is shown at: the control's own when it was given, the size the
    // user last dragged it to afterwards.
    QSize PopupSize() const { return FPopupSize; }
    void SetPopupWidth(int aWidth);
    QSizeGrip *SizeGrip() const { return FGrip; }

    bool DroppedDown() const;
    // InitPopup, then Popup, then the popup window is shown under the edit (above it when the
    // screen has no room below).
    void DropDown();
    // Called from InitPopup or Popup: the popup does not open this time.
    void CancelDropDown() { FDropCancelled = true; }
    // Closes an open popup; CloseUp runs (with CloseCancelled() set when aCancel).
    void CloseUpPopup(bool aCancel = false);
    // The last close was a cancel: the choice in the popup is not taken.
    bool CloseCancelled() const { return FCancelled; }

    // The framework popup menu of the edit; none until a subclass gives one.
    QMenu *PopupMenu = nullptr;

  protected:
    // Before the popup is sized and shown.
    virtual void InitPopup() {}
    // The popup is about to show: fill and position its list.
    virtual void Popup() {}
    // The popup closed.
    virtual void CloseUp() {}
    // A key typed into the text; true when handled.
    virtual bool EditKeyDown(QKeyEvent *event);
    // The focus left the edit for another control (not for its own popup).
    virtual void EditExit() {}
    // The edit received the focus.
    virtual void EditEnter() {}
    // The user changed the text (editable edits only).
    virtual void Change() {}
    virtual void DblClick() {}

    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void PopupHidden();
    void PlacePopup();

    QLineEdit *FEdit = nullptr;
    QToolButton *FButton = nullptr;
    QFrame *FPopup = nullptr;
    QSizeGrip *FGrip = nullptr;
    QPointer<QWidget> FPopupControl;
    QSize FPopupSize;
    bool FCancelled = false;
    bool FOpen = false;
    bool FDropCancelled = false;
};
