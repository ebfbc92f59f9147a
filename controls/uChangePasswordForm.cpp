/*
 * Builds the dialog in which a user confirms the current password and types a new one twice, and
 * runs its checks; storing the new password is left to the caller. CurrentPassword has to be
 * filled before the window shows, because the queued FormActivate rejects the dialog when it is
 * blank. Key releases in the re-entry box enable Change and disable OK; a click on Change checks
 * the new password, sets or drops PasswordChanged, and once the checks have run through hands
 * control back to OK. Editing either new box afterwards takes the flag back.
 */
#include "controls/uChangePasswordForm.h"

#include "data/uDBLogOn.h"
#include "data/uPasswordHash.h"
#include "foundation/uFrameworkDialogs.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Without a dialogs object the message is dropped silently, so the checks can also run where
// nobody is looking.
void Tell(const QString &aMessage)
{
    if (GlobalDialogs())
        GlobalDialogs()->ShowMessage(aMessage);
}

} // namespace

TvqLabeledEdit::TvqLabeledEdit(QWidget *aParent, const QString &aCaption) : QLineEdit(aParent)
{
    // The label is a sibling of the edit, not its child, because it lies above the edit's
    // rectangle and a child would be clipped there. Hiding or moving the edit alone therefore
    // leaves the label where it was.
    EditLabel = new QLabel(aCaption, aParent);
    EditLabel->setBuddy(this);
}

// The label keeps a gap of 3 pixels: for an edit at top 50 it runs from 29 to 47.
void TvqLabeledEdit::PlaceWithLabel(int aLeft, int aTop, int aWidth, int aHeight, int aLabelWidth)
{
    setGeometry(aLeft, aTop, aWidth, aHeight);
    // A wider fallback face gets the width its text needs.
    EditLabel->setGeometry(aLeft, aTop - 21, qMax(aLabelWidth, EditLabel->sizeHint().width()), 18);
}

// The base is told to defer its GUI because a virtual call from a base constructor would not reach
// the CreateGUI of this class; it is called here instead.
TvqChangePasswordForm::TvqChangePasswordForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

void TvqChangePasswordForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    imgBrevanLogo->hide();
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setWindowTitle(QStringLiteral("Change Your Password"));
    SetClientSize(555, 243);
    SetFormFont(QStringLiteral("Tahoma"), font().pointSize());

    QFont editFont(QStringLiteral("Tahoma"));
    editFont.setPointSize(12);
    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setPointSize(9);
    labelFont.setBold(true);
    const auto edit = [&](const QString &caption, int top, int labelWidth) {
        auto *e = new TvqLabeledEdit(this, caption);
        e->setEchoMode(QLineEdit::Password);
        e->setFont(editFont);
        e->EditLabel->setFont(labelFont);
        // Each box ends before the label of the next begins: the first covers 50 to 85, and the
        // second label starts at 113 - 21 = 92.
        e->PlaceWithLabel(10, top, 320, 35, labelWidth);
        return e;
    };
    lbCurrPassWord = edit(QStringLiteral("Confirm Your Current Password"), 50, 205);
    lbNewPassWord1 = edit(QStringLiteral("Enter Your NEW Password"), 113, 173);
    lbNewPassWord2 = edit(QStringLiteral("Re-enter Your NEW Password"), 181, 195);
    // The filter needs the current-password box for its FocusOut and the re-entry box for its
    // KeyRelease; see eventFilter.
    lbCurrPassWord->installEventFilter(this);
    lbNewPassWord2->installEventFilter(this);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    Place(btnOK, 378, 35, 161, 50);
    btnChangePword = new QPushButton(QStringLiteral("&Change"), this);
    btnChangePword->setAutoDefault(false);
    // Only lbNewPassWord2KeyUp enables this button, and btnChangePwordClick disables it again.
    btnChangePword->setEnabled(false);
    Place(btnChangePword, 378, 107, 161, 51);
    setTabOrder(lbCurrPassWord, lbNewPassWord1);
    setTabOrder(lbNewPassWord1, lbNewPassWord2);
    setTabOrder(lbNewPassWord2, btnOK);
    setTabOrder(btnOK, btnChangePword);

    connect(btnOK, &QPushButton::clicked, this, [this] {
        // A confirmation holds only for the two boxes as they were when Change was clicked.
        if (PasswordChanged && (lbNewPassWord1->text() != lbNewPassWord2->text() ||
                                !NewPasswordProblem(lbNewPassWord1->text()).isEmpty()))
            PasswordChanged = false;
        // OK accepts the dialog even when nothing was changed, so a caller must test
        // PasswordChanged and not just the dialog's result.
        accept();
    });
    connect(btnChangePword, &QPushButton::clicked, this, &TvqChangePasswordForm::btnChangePwordClick);
    // Editing a new password after Change takes the confirmation back; Change must be clicked again.
    for (QLineEdit *box :
         {static_cast<QLineEdit *>(lbNewPassWord1), static_cast<QLineEdit *>(lbNewPassWord2)})
        connect(box, &QLineEdit::textEdited, this, [this] {
            // textEdited comes from the user's edits only, so the clear() calls in
            // btnChangePwordClick do not lead here.
            if (!PasswordChanged)
                return;
            PasswordChanged = false;
            btnOK->setText(QStringLiteral("OK"));
        });
}

QString TvqChangePasswordForm::NewPassword() const
{
    return lbNewPassWord1->text();
}

void TvqChangePasswordForm::showEvent(QShowEvent *event)
{
    TvqBaseInputForm::showEvent(event);
    // After the window is up, so that closing it ends the modal run cleanly.
    QMetaObject::invokeMethod(this, &TvqChangePasswordForm::FormActivate, Qt::QueuedConnection);
}

void TvqChangePasswordForm::FormActivate()
{
    // Trimming serves this test alone: a password of blanks counts as missing, but
    // lbCurrPassWordExit compares the text exactly as it stands.
    if (!CurrentPassword.trimmed().isEmpty())
        return;
    Tell(QStringLiteral("Unable to validate user or password, unable to open Change-Password Window"));
    reject();
}

// Moves the focus in both cases: back to this box on a mismatch, on to the first new box on a
// match, even if the user had clicked somewhere else.
bool TvqChangePasswordForm::lbCurrPassWordExit()
{
    if (lbCurrPassWord->text() != CurrentPassword) {
        Tell(QStringLiteral("The password you have entered does not match the saved one, please retry"));
        lbCurrPassWord->setFocus();
        return false;
    }
    lbNewPassWord1->setFocus();
    return true;
}

void TvqChangePasswordForm::lbNewPassWord2KeyUp()
{
    // Only lengths are compared here; the texts are compared in btnChangePwordClick. With a new
    // password of 8 characters, Change becomes available once the re-entry has 7 or 8. Two empty
    // boxes enable nothing.
    const qsizetype first = lbNewPassWord1->text().size();
    const qsizetype second = lbNewPassWord2->text().size();
    // One key before the re-entry is complete, or a re-entry pasted whole.
    if (first == second + 1 || (second > 0 && first == second)) {
        btnChangePword->setEnabled(true);
        btnOK->setEnabled(false);
    }
}

void TvqChangePasswordForm::btnChangePwordClick()
{
    // The rules are tested on the re-entry alone; the comparison further down makes the result
    // hold for both boxes. This return and the next leave Change enabled and OK disabled, so
    // another attempt can follow directly.
    if (const QString problem = NewPasswordProblem(lbNewPassWord2->text()); !problem.isEmpty()) {
        PasswordChanged = false;
        Tell(problem);
        return;
    }
    if (const QString known = DefaultLogOnPassword(); !known.isEmpty() && lbNewPassWord2->text() == known) {
        PasswordChanged = false;
        Tell(
            QStringLiteral("That is the default password, which others know: please choose one of your own"));
        return;
    }
    if (lbNewPassWord1->text() != lbNewPassWord2->text()) {
        Tell(QStringLiteral("The two new passwords you have entered do not match, please retry"));
        // With both boxes empty, OK is available again below and Change waits until a new re-entry
        // reaches the length that lbNewPassWord2KeyUp looks for.
        lbNewPassWord1->clear();
        lbNewPassWord2->clear();
        PasswordChanged = false;
    } else {
        btnOK->setText(QStringLiteral("&OK ... Log on"));
        PasswordChanged = true;
    }
    btnChangePword->setEnabled(false);
    btnOK->setEnabled(true);
}

bool TvqChangePasswordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbCurrPassWord && event->type() == QEvent::FocusOut) {
        // Only a move within the window counts as leaving the box, not the window losing focus
        // (to the message box among others).
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::MouseFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The call is queued so that the focus change is finished before the focus is
                    // moved again; by then the dialog may have closed, and no message should
                    // follow.
                    if (isVisible())
                        lbCurrPassWordExit();
                },
                Qt::QueuedConnection);
    } else if (watched == lbNewPassWord2 && event->type() == QEvent::KeyRelease) {
        lbNewPassWord2KeyUp();
    }
    return TvqBaseInputForm::eventFilter(watched, event);
}
