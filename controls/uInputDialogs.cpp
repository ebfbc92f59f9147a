/*
 * Builds the program's small dialogs entirely in code: constructors create and place the widgets,
 * and callers fill and read them through plain setters and getters. Typed values stay in the
 * widgets themselves, so a getter returns whatever the box holds at that moment. The orderable
 * list also records in Changed that the user has moved an item, and calls OnNeedToSaveChanges with
 * that record when it closes. The mailbox dialog goes further and writes its values to the user's
 * settings itself, passing the password through EmailPasswordForStore first.
 */
#include "controls/uInputDialogs.h"

#include "data/uSecrets.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Qt makes push buttons in a dialog auto-default, so Enter could press whichever of them has the
// focus. Switching that off leaves Enter to the button that a dialog marks with setDefault.
QPushButton *MakeButton(QWidget *aParent, const QString &aCaption)
{
    auto *b = new QPushButton(aCaption, aParent);
    b->setAutoDefault(false);
    return b;
}

// Works on a copy of the widget's present font, so the family and style stay and only the size
// changes.
QFont SizedFont(const QWidget *aWidget, int aPointSize)
{
    QFont f = aWidget->font();
    f.setPointSize(aPointSize);
    return f;
}

} // namespace

// An empty result for a password that is not empty means it could not be protected. Callers must
// test for that before they write, or they would replace a stored password with nothing.
QString EmailPasswordForStore(const QString &aPlain)
{
    return ProtectSecret(aPlain);
}

QString EmailPasswordFromStore(const QString &aStored)
{
    // Both forms can be in the store, and the value itself is the only sign of which one it is, so
    // the test has to come before the conversion.
    return IsProtectedSecret(aStored) ? UnprotectSecret(aStored) : aStored;
}

// ---------------------------------------------------------------------------------------------
// TvqWebLinkForm

TvqWebLinkForm::TvqWebLinkForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    // Called here and not left to the base constructor, because a virtual call made while the base
    // is being constructed would run the base's version and not this class's override.
    CreateGUI();
}

void TvqWebLinkForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    SetClientSize(560, 240);
    lbText = new QLabel(QStringLiteral("Text to display:"), this);
    Place(lbText, 12, 26, 88, 16);
    edtText = new QLineEdit(this);
    Place(edtText, 116, 24, 304, 24);
    lbURL = new QLabel(QStringLiteral("WebLink / URL:"), this);
    Place(lbURL, 12, 66, 88, 16);
    edtURL = new QLineEdit(this);
    Place(edtURL, 116, 64, 304, 24);
    btnOK = MakeButton(this, QStringLiteral("OK"));
    Place(btnOK, 456, 8, 75, 25);
    btnOK->setDefault(true);
    btnCancel = MakeButton(this, QStringLiteral("Cancel"));
    Place(btnCancel, 456, 39, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(edtText, edtURL);
    setTabOrder(edtURL, btnOK);
    setTabOrder(btnOK, btnCancel);
}

QString TvqWebLinkForm::URLLinkDescription() const
{
    return edtText->text();
}

void TvqWebLinkForm::SetURLLinkDescription(const QString &aText)
{
    edtText->setText(aText);
}

QString TvqWebLinkForm::URL() const
{
    return edtURL->text();
}

void TvqWebLinkForm::SetURL(const QString &aURL)
{
    edtURL->setText(aURL);
}

// ---------------------------------------------------------------------------------------------
// TvqOrderableListForm

TvqOrderableListForm::TvqOrderableListForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

void TvqOrderableListForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    SetClientSize(375, 450);
    imgBrevanLogo->hide();
    SetFormFont(QStringLiteral("Calibri"), 12);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    MainList = new QListWidget(this);
    MainList->setObjectName(QStringLiteral("MainList"));
    // height() is the height set by SetClientSize above, so the list must be placed after that
    // call to fill the window from top to bottom.
    Place(MainList, 0, 0, 250, height());
    Anchor(MainList, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // The drag is handled here, so a drop beside the items leaves the order alone.
    MainList->setDragEnabled(true);
    MainList->setAcceptDrops(true);
    MainList->setDragDropMode(QAbstractItemView::DragDrop);
    MainList->setDefaultDropAction(Qt::MoveAction);
    // Qt delivers the drag, drop and mouse events of an item view to its viewport, not to the view
    // itself. The branch in eventFilter that handles dragging therefore tests for the viewport and
    // depends on this filter.
    MainList->viewport()->installEventFilter(this);
    MainList->installEventFilter(this);

    btnMoveUp = MakeButton(this, QStringLiteral("Move &Up"));
    Place(btnMoveUp, 260, 32, 90, 40);
    Anchor(btnMoveUp, Qt::TopEdge | Qt::RightEdge);
    btnMoveDown = MakeButton(this, QStringLiteral("Move &Down"));
    Place(btnMoveDown, 260, 79, 90, 40);
    Anchor(btnMoveDown, Qt::TopEdge | Qt::RightEdge);
    btnClose = MakeButton(this, QStringLiteral("&Close"));
    // Measured from the bottom: with a height of 450 the button starts at 389 and ends at 429,
    // which leaves 21 pixels below it.
    Place(btnClose, 260, height() - 61, 90, 40);
    Anchor(btnClose, Qt::RightEdge | Qt::BottomEdge);
    setTabOrder(MainList, btnMoveUp);
    setTabOrder(btnMoveUp, btnMoveDown);
    setTabOrder(btnMoveDown, btnClose);

    connect(btnMoveUp, &QPushButton::clicked, this, &TvqOrderableListForm::MoveUp);
    connect(btnMoveDown, &QPushButton::clicked, this, &TvqOrderableListForm::MoveDown);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Passing MainList to the item's constructor appends the item and gives the list ownership of it.
// The object travels with the item under Qt::UserRole, so it follows the text through every move.
// Filling the list does not set Changed, which stands for moves by the user.
void TvqOrderableListForm::Add(const QString &aText, const QVariant &aObject)
{
    auto *item = new QListWidgetItem(aText, MainList);
    item->setData(Qt::UserRole, aObject);
}

void TvqOrderableListForm::Clear()
{
    MainList->clear();
}

int TvqOrderableListForm::ItemCount() const
{
    return MainList->count();
}

QStringList TvqOrderableListForm::Items() const
{
    QStringList items;
    for (int i = 0; i < MainList->count(); ++i)
        items << MainList->item(i)->text();
    return items;
}

// QListWidget gives null for an index outside the list, so such an index yields an invalid
// QVariant instead of a crash.
QVariant TvqOrderableListForm::ItemObject(int aIndex) const
{
    const QListWidgetItem *item = MainList->item(aIndex);
    return item ? item->data(Qt::UserRole) : QVariant();
}

// Row 0 has nothing above it and -1 means no current row, so both stop here. A current item that
// is not selected is left alone too, since the user sees no highlighted item to move.
void TvqOrderableListForm::MoveUp()
{
    const int row = MainList->currentRow();
    if (row < 1 || !MainList->currentItem() || !MainList->currentItem()->isSelected())
        return;
    // takeItem hands the item over without deleting it and insertItem gives it back to the list,
    // so its object survives. With A, B, C and row 2, taking C leaves A, B, and inserting at 1
    // gives A, C, B.
    MainList->insertItem(row - 1, MainList->takeItem(row));
    // Keeps the moved item current, so pressing the button again moves the same item one place
    // further.
    MainList->setCurrentRow(row - 1);
    Changed = true;
}

void TvqOrderableListForm::MoveDown()
{
    const int row = MainList->currentRow();
    // The row test comes first: with no current row currentItem() would be null, and the last row
    // has nothing below it.
    if (row < 0 || row >= MainList->count() - 1 || !MainList->currentItem()->isSelected())
        return;
    MainList->insertItem(row + 1, MainList->takeItem(row));
    MainList->setCurrentRow(row + 1);
    Changed = true;
}

void TvqOrderableListForm::StartDrag()
{
    ChosenItemIndex = MainList->currentRow();
}

void TvqOrderableListForm::DropOn(int aTargetIndex)
{
    // Both indexes are checked against the present count, because the list may have changed since
    // StartDrag remembered the row. A drop beside the items arrives as -1 and ends here.
    if (aTargetIndex < 0 || aTargetIndex >= MainList->count() || ChosenItemIndex < 0 ||
        ChosenItemIndex >= MainList->count())
        return;
    // The target index is used as it was before the item is taken out, so the dragged item ends in
    // the row it was dropped on. With A, B, C, D, dragging row 0 to row 2 leaves B, C, D and then
    // gives B, C, A, D; dragging row 3 to row 1 gives A, D, B, C.
    MainList->insertItem(aTargetIndex, MainList->takeItem(ChosenItemIndex));
    MainList->setCurrentRow(aTargetIndex);
    Changed = true;
}

bool TvqOrderableListForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MainList->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The cast holds for both cases, since Qt derives the drag-enter and drag-move events
            // from QDropEvent. Only drags that began in this list are accepted; text or files from
            // elsewhere are refused. Returning true keeps the list's own handling from deciding
            // otherwise.
            auto *e = static_cast<QDropEvent *>(event);
            if (e->source() == MainList)
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (e->source() == MainList) {
                // An invalid model index means that the pointer was not over an item, and -1 tells
                // DropOn to leave the order as it is.
                const QModelIndex at = MainList->indexAt(e->position().toPoint());
                DropOn(at.isValid() ? at.row() : -1);
            }
            // The list must not move the item a second time.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
            return true;
        }
        case QEvent::MouseButtonPress:
            // The list selects the pressed item first; the drag starts from that selection.
            QMetaObject::invokeMethod(this, &TvqOrderableListForm::StartDrag, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return TvqBaseInputForm::eventFilter(watched, event);
}

// The close box, Close and Escape all end here (a dialog's close event rejects it).
void TvqOrderableListForm::reject()
{
    // The handler runs before the base class closes the dialog, so it can still read the final
    // order through Items and ItemObject.
    if (Changed && OnNeedToSaveChanges)
        OnNeedToSaveChanges(this);
    if (!Changed)
        ShowTimedMessage(QStringLiteral("no changes made"));
    TvqBaseInputForm::reject();
}

void TvqOrderableListForm::showEvent(QShowEvent *event)
{
    TvqBaseInputForm::showEvent(event);
    MainList->setFocus();
}

// ---------------------------------------------------------------------------------------------
// TvqCheckBoxListForm

TvqCheckBoxListForm::TvqCheckBoxListForm(QWidget *aOwner) : TvqBaseInputForm(aOwner)
{
    setWindowTitle(QStringLiteral("Please click on items below to select the ones you want"));
    btnOK = MakeButton(this, QStringLiteral("&OK"));
    Place(btnOK, 350, 13, 120, 40);
    btnCancel = MakeButton(this, QStringLiteral("&Cancel"));
    Place(btnCancel, 350, 59, 120, 40);
    setTabOrder(btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        OKClicked = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        OKClicked = false;
        reject();
    });
    // Widens the dialog past the buttons, which end at 350 + 120 = 470. AddItems derives the width
    // of its boxes from this width, so it has to be set before items are added.
    resize(490, height());
}

void TvqCheckBoxListForm::AddItems(const QStringList &aItems)
{
    for (int k = 0; k < aItems.size(); ++k) {
        auto *box = new QCheckBox(aItems[k], this);
        // The tag ties a box to its position in the list passed in; GetSelected and SetSelected
        // find the box by this number.
        box->setProperty("tag", k);
        // At a width of 490 a box is 330 wide and ends at 340, just left of the buttons at 350.
        // Boxes stand 30 pixels apart: the first at 20, the second at 50, the third at 80.
        Place(box, 10, k * 30 + 20, width() - 160, 24);
        // Qt does not show a child that is added to a window already on screen, so each box is
        // shown explicitly.
        box->show();
        m_boxes.append(box);
    }
    Count += int(aItems.size());
    // Three items give a height of 3 * 30 + 106 = 196.
    resize(width(), Count * 30 + 106);
}

void TvqCheckBoxListForm::AddItems(const TStringList &aItems)
{
    QStringList items;
    for (int i = 0; i < aItems.Count(); ++i)
        items << aItems.Strings(i);
    AddItems(items);
}

// Deleting a box also takes it out of the dialog's children. The pointer list must be emptied in
// the same step, or later look-ups would use deleted boxes.
void TvqCheckBoxListForm::Clear()
{
    qDeleteAll(m_boxes);
    m_boxes.clear();
    Count = 0;
}

bool TvqCheckBoxListForm::Execute()
{
    // Escape and the close box answer no, whatever an earlier showing answered.
    OKClicked = false;
    ShowModal();
    return OKClicked;
}

// An index that no box carries answers false, the same as an unchecked box.
bool TvqCheckBoxListForm::GetSelected(int aIndex) const
{
    for (const QCheckBox *box : m_boxes)
        if (box->property("tag").toInt() == aIndex)
            return box->isChecked();
    return false;
}

void TvqCheckBoxListForm::SetSelected(int aIndex, bool aValue)
{
    for (QCheckBox *box : std::as_const(m_boxes))
        if (box->property("tag").toInt() == aIndex)
            box->setChecked(aValue);
}

// ---------------------------------------------------------------------------------------------
// TvqHTMLTableDialog

TvqHTMLTableDialog::TvqHTMLTableDialog(QWidget *aOwner) : TvqBaseInputForm(aOwner)
{
    SetClientSize(400, 180);
    QFont f = font();
    f.setPointSize(11);
    setFont(f);
    imgBrevanLogo->hide();
    setWindowTitle(QStringLiteral("HTML Table Settings Form"));
    // One maker for the three number boxes, which share their left edge, size and range of 0 to
    // 100; only the top and the starting value differ.
    const auto spin = [this](int top, int value) {
        auto *s = new QSpinBox(this);
        s->setRange(0, 100);
        s->setValue(value);
        Place(s, 169, top, 54, 26);
        return s;
    };
    spnRowCount = spin(18, 2);
    spnColCount = spin(55, 2);
    spnTableWidth = spin(93, 90);
    lblRowCount = new QLabel(QStringLiteral("Row Count:"), this);
    Place(lblRowCount, 14, 22, 150, 20);
    lblColCount = new QLabel(QStringLiteral("Column Count:"), this);
    Place(lblColCount, 14, 60, 150, 20);
    lblTableWidthPercent = new QLabel(QStringLiteral("Table Width Percent:"), this);
    Place(lblTableWidthPercent, 14, 95, 150, 20);
    cbIncludeHeader = new QCheckBox(QStringLiteral("Show Table Header Row"), this);
    Place(cbIncludeHeader, 16, 132, 188, 17);
    btnOK = MakeButton(this, QStringLiteral("OK"));
    Place(btnOK, 262, 16, 120, 40);
    btnCancel = MakeButton(this, QStringLiteral("Cancel"));
    Place(btnCancel, 262, 64, 120, 40);
    setTabOrder(spnRowCount, spnColCount);
    setTabOrder(spnColCount, spnTableWidth);
    setTabOrder(spnTableWidth, cbIncludeHeader);
    setTabOrder(cbIncludeHeader, btnOK);
    setTabOrder(btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { ButtonClick(btnOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ButtonClick(btnCancel); });
}

// The button is recognised by its caption, so the text set in the constructor and the one compared
// here must stay identical. Even an added "&" for a shortcut would make Cancel count as OK.
void TvqHTMLTableDialog::ButtonClick(QPushButton *aButton)
{
    if (aButton->text() == QStringLiteral("Cancel"))
        UserCancelled = true;
    close();
}

void TvqHTMLTableDialog::showEvent(QShowEvent *event)
{
    // Cleared at each showing, so a dialog that is used again does not carry over an earlier
    // Cancel.
    UserCancelled = false;
    TvqBaseInputForm::showEvent(event);
}

int TvqHTMLTableDialog::TableHeaderCount() const
{
    return cbIncludeHeader->isChecked() ? 1 : 0;
}

int TvqHTMLTableDialog::TableRowCount() const
{
    return spnColCount->value();
}

int TvqHTMLTableDialog::TableColCount() const
{
    return spnRowCount->value();
}

int TvqHTMLTableDialog::TableWidth() const
{
    return spnTableWidth->value();
}

// ---------------------------------------------------------------------------------------------
// TvqUserEmailDetailsForm

TvqUserEmailDetailsForm::TvqUserEmailDetailsForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
    // Connected after CreateGUI, because btnOK does not exist before it. OK runs Save, which
    // accepts the dialog itself, so there is no separate connection to accept.
    connect(btnOK, &QPushButton::clicked, this, &TvqUserEmailDetailsForm::Save);
}

void TvqUserEmailDetailsForm::CreateGUI()
{
    // Builds everything itself and keeps the resource colour.
    setObjectName(QStringLiteral("fmUserDetails"));
    setWindowTitle(QStringLiteral("Making Connection to Email Provider using Email Details Below"));
    SetClientSize(550, 150);
    lblEmailAddress = new QLabel(QStringLiteral("Email Address:"), this);
    lblEmailAddress->setFont(SizedFont(this, 11));
    Place(lblEmailAddress, 16, 17, 105, 20);
    lblPassword = new QLabel(QStringLiteral("Password:"), this);
    lblPassword->setFont(SizedFont(this, 11));
    Place(lblPassword, 16, 54, 105, 20);
    lblPassword->installEventFilter(this);
    btnOK = MakeButton(this, QStringLiteral("&OK"));
    btnOK->setFont(SizedFont(this, 12));
    Place(btnOK, 452, 12, 87, 38);
    Anchor(btnOK, Qt::TopEdge | Qt::RightEdge);
    // Enter in either box presses OK, as in the program's other small windows.
    btnOK->setDefault(true);
    btnCancel = MakeButton(this, QStringLiteral("&Cancel"));
    btnCancel->setFont(SizedFont(this, 12));
    Place(btnCancel, 452, 56, 87, 38);
    Anchor(btnCancel, Qt::TopEdge | Qt::RightEdge);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtEmailAddress = new QLineEdit(this);
    edtEmailAddress->setFont(SizedFont(this, 12));
    Place(edtEmailAddress, 125, 14, 310, 26);
    Anchor(edtEmailAddress, Qt::LeftEdge | Qt::RightEdge);
    edtPassword = new QLineEdit(this);
    edtPassword->setFont(SizedFont(this, 12));
    edtPassword->setEchoMode(QLineEdit::Password);
    Place(edtPassword, 125, 51, 310, 26);
    setTabOrder(edtEmailAddress, edtPassword);
    setTabOrder(edtPassword, btnOK);
    setTabOrder(btnOK, btnCancel);
}

bool TvqUserEmailDetailsForm::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the word "Password" switches the box between hidden and readable text. It
    // works through the filter installed on the label, since QLabel has no signal for it.
    if (watched == lblPassword && event->type() == QEvent::MouseButtonDblClick) {
        edtPassword->setEchoMode(edtPassword->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                                : QLineEdit::Password);
        return true;
    }
    return TvqBaseInputForm::eventFilter(watched, event);
}

QString TvqUserEmailDetailsForm::EmailAddress() const
{
    return edtEmailAddress->text();
}

void TvqUserEmailDetailsForm::SetEmailAddress(const QString &aValue)
{
    edtEmailAddress->setText(aValue);
}

QString TvqUserEmailDetailsForm::Password() const
{
    return edtPassword->text();
}

void TvqUserEmailDetailsForm::SetPassword(const QString &aValue)
{
    edtPassword->setText(aValue);
}

void TvqUserEmailDetailsForm::Save()
{
    const QString section = QString::fromLatin1(UserDetailsSection);
    try {
        TvqSysIni *ini = SysIni();
        const QString protectedPassword = EmailPasswordForStore(Password());
        // An empty result for a typed password means that protecting it failed. The stored
        // password then stays as it was and the user is told; the address below is written all the
        // same.
        if (Password().isEmpty() || !protectedPassword.isEmpty())
            ini->WriteString(section, QString::fromLatin1(EmailPasswordKey), protectedPassword, true);
        else if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(
                QStringLiteral("The password could not be stored protected, so it has not been saved."));
        ini->WriteString(section, QString::fromLatin1(EmailAddressKey), EmailAddress(), true);
    } catch (const Exception &e) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(e.Message());
    }
    accept();
}
