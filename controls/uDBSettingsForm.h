// The database-settings dialog: database name and password, server address and port and the
// program folder, for connecting to another database.
#pragma once

#include "controls/uBaseInputForm.h"
#include "data/uDBLogOn.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TvqDBSettingsForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqDBSettingsForm(QWidget *aOwner = nullptr);

    QString DatabaseName() const;
    void SetDatabaseName(const QString &aValue);
    QString DBPassword() const;
    void SetDBPassword(const QString &aValue);
    QString RemoteIP() const;
    void SetRemoteIP(const QString &aValue);
    QString ConfigFolder() const;
    void SetConfigFolder(const QString &aValue);
    // 0 for an empty box; a box that is not a whole number raises EConvertError.
    int Port() const;
    void SetPort(int aValue);

    QLabel *lblDBName = nullptr;
    QLineEdit *edtDatabaseName = nullptr;
    QLabel *lbDatabaseDir = nullptr;
    QLineEdit *edtMainFolder = nullptr;
    QLabel *lbReportsDir = nullptr;
    QLineEdit *edtRemoteIP = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *CancelButton = nullptr;
    bool Apply = false;
    QPushButton *CloseButton = nullptr;

  protected:
    void CreateGUI() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The database object's settings window (PickDatabase; filled in by StartControls()): shows the
// dialog modally over the values and sets Apply when the user applied.
void ShowDBSettingsForm(TvqDBSettingsValues &aValues);
