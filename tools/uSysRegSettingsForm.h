// The registry settings dialog: one application's database folder, database name, server address
// and port, and whether an engine password is stored; the password is changed only through its
// reset, which writes it to the settings at once in protected form.
#pragma once

#include "forms/uForms.h"

#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TvqHintManager;
struct TvqSysRegSettingsFormValues;

class TvqSysRegSettingsForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqSysRegSettingsForm(QWidget *aOwner);
    ~TvqSysRegSettingsForm() override;

    QString AppName() const;
    void SetAppName(const QString &aAppName);
    QString DatabaseName() const;
    void SetDatabaseName(const QString &aValue);
    QString DatabasePath() const;
    void SetDatabasePath(const QString &aValue);
    QString RemoteIP() const;
    void SetRemoteIP(const QString &aValue);
    // 0 for a blank box; a box that is not a port number is refused by "Save Settings".
    int Port() const;
    void SetPort(int aPort);
    QString DatabasePassword() const { return FDatabasePassword; }
    void SetDatabasePassword(const QString &aPassword);
    // Writes the new password, protected, to the application's settings at once.
    void SetRegistryPassword(const QString &aPWD);

    void PickFolderClick();
    void SaveSettingsClick();
    void ResetPasswordClick();

    QFrame *Bevel1 = nullptr;
    QPushButton *btnClose = nullptr, *btnPickDBFolder = nullptr, *btnSaveSettings = nullptr,
                *btnResetPassword = nullptr;
    QLineEdit *edtApplication = nullptr, *edtDatabaseName = nullptr, *edtDatabasePath = nullptr,
              *edtPort = nullptr, *edtRemoteIP = nullptr;
    TvqHintManager *HintManager = nullptr;
    QLabel *lblDatabasePath = nullptr, *lblApplication = nullptr, *lblDBName = nullptr,
           *lblHintInfo = nullptr, *lblPasswordPresent = nullptr, *lblSystemPassword = nullptr,
           *lblPort = nullptr, *lblRemoteIP = nullptr;
    QFrame *pnlHintInfo = nullptr;
    bool ChangesMade = false;

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void Arrange();

    QString FAppName;
    QString FDatabasePassword;
};

// Shows the dialog modally over the values (the data layer's registry settings window) and gives
// back what it holds when "Save Settings" was pressed.
void ShowSysRegSettingsForm(TvqSysRegSettingsFormValues &aValues);
