// The change-password dialog opened from the log-on: the current password confirmed, the new
// one entered twice; the caller reads PasswordChanged and NewPassword afterwards.
#pragma once

#include "controls/uBaseInputForm.h"

#include <QLineEdit>

class QLabel;
class QPushButton;

// An edit with its caption label above it.
class TvqLabeledEdit : public QLineEdit
{
    Q_OBJECT

  public:
    TvqLabeledEdit(QWidget *aParent, const QString &aCaption);
    // Places the edit and its label (aLabelWidth wide, 18 high, just above the edit).
    void PlaceWithLabel(int aLeft, int aTop, int aWidth, int aHeight, int aLabelWidth);
    QLabel *EditLabel = nullptr;
};

class TvqChangePasswordForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqChangePasswordForm(QWidget *aOwner = nullptr);

    QString NewPassword() const;

    // The checks of the dialog, also reachable without a person at the keys.
    void FormActivate();
    // Leaving the current-password box: a text other than CurrentPassword is refused.
    bool lbCurrPassWordExit();
    void lbNewPassWord2KeyUp();
    void btnChangePwordClick();

    QPushButton *btnChangePword = nullptr;
    QPushButton *btnOK = nullptr;
    TvqLabeledEdit *lbCurrPassWord = nullptr;
    TvqLabeledEdit *lbNewPassWord1 = nullptr;
    TvqLabeledEdit *lbNewPassWord2 = nullptr;
    QString CurrentPassword;
    bool PasswordChanged = false;

  protected:
    void CreateGUI() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
