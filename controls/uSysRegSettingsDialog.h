// The small registry settings dialog: database folder, database name, server address, port
// and password of one application (the data layer's registry settings window). The tools layer
// may put its full dialog in its place.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
struct TvqSysRegSettingsFormValues;

class TvqSysRegSettingsDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit TvqSysRegSettingsDialog(QWidget *aOwner = nullptr);

    QString AppName() const { return FAppName; }
    void SetAppName(const QString &aAppName);
    // Kept as given; the dialog only tells that one is saved. A typed password replaces it.
    QString DatabasePassword() const;
    void SetDatabasePassword(const QString &aPassword);
    QString DatabasePath() const;
    void SetDatabasePath(const QString &aPath);
    QString DatabaseName() const;
    void SetDatabaseName(const QString &aName);
    QString RemoteIP() const;
    void SetRemoteIP(const QString &aAddress);
    // 0 when the box is blank.
    int Port() const;
    void SetPort(int aPort);
    // True once the dialog was accepted with a value other than the one it was given.
    bool ChangesMade() const { return FChangesMade; }

    void accept() override;

    QLineEdit *edtDatabasePath = nullptr;
    QLineEdit *edtDatabaseName = nullptr;
    QLineEdit *edtRemoteIP = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLabel *lbPasswordState = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

  private:
    void BrowseFolder();

    QString FAppName;
    QString FPassword;
    QString FGivenPath;
    QString FGivenName;
    QString FGivenAddress;
    int FGivenPort = 0;
    bool FChangesMade = false;
};

// Shows the dialog modally over the values and gives back what the user changed.
void ShowSysRegSettingsDialog(TvqSysRegSettingsFormValues &aValues);
