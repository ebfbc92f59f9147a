// The log-on dialog: the user picks their name from the current people who have a password,
// types the password and logs on, or changes the password first. Also the window in which the
// first administrator of a new database is named, and the installation of both into the data core.
#pragma once

#include "controls/uBaseInputForm.h"
#include "data/uDBLogOn.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TEngineQuery;
class TvqChangePasswordForm;
class TvqComboBox;
class TvqDBObject;
struct TvqFirstAdministrator;

class TvqDBLogOnForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    // Runs its own queries on the database object's connection.
    explicit TvqDBLogOnForm(QWidget *aOwner = nullptr, TvqDBObject *aDB = nullptr);
    ~TvqDBLogOnForm() override;

    // The ID of the person chosen in AuthorCombo.
    int AuthorID();
    void ClearPassword();
    // The older scrambled form of the typed password, keyed on the chosen name.
    QString ScrambledPassword() const;
    bool CheckPassword();

    void btnOKClick();
    void btnChangePasswordClick();
    // Every attempt to close the window; true when it may close.
    bool FormCloseQuery();

    QLabel *lblPassword = nullptr;
    QLineEdit *edtPassword = nullptr;
    TvqChangePasswordForm *ChangePasswordForm = nullptr;
    TvqComboBox *AuthorCombo = nullptr;
    QPushButton *btnChangePassword = nullptr;
    QPushButton *btnOK = nullptr;
    QLabel *lblDetails = nullptr;
    QLabel *lblUser = nullptr;
    std::unique_ptr<TEngineQuery> LocalQ;
    bool PasswordOK = false;
    int SecurityLevel = 0;

    // The stored SQL of the names offered.
    static QString AuthorsSQL();

  protected:
    void CreateGUI() override;
    void showEvent(QShowEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Closes without asking again.
    void Finish(int aResult);
    // The first field of a one-row query on LocalQ; an invalid value when there is no row.
    QVariant LocalValue(const QString &aSQL);
    // The change-password window for the typed password; true once a new one is stored.
    bool ChangeTypedPassword();

    TvqDBObject *FDB = nullptr;
    // The password last checked is the installation's default one.
    bool FDefaultTyped = false;
};

// The first administrator's name and password (twice), masked.
class TvqFirstAdministratorForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqFirstAdministratorForm(QWidget *aOwner = nullptr);
    // Shows modally over the values; false when cancelled.
    bool Execute(TvqFirstAdministrator &aAdmin);

    QLabel *lblExplain = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtPasswordAgain = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

  protected:
    void CreateGUI() override;
};

// A new password typed twice, masked, with a line that says what it is for.
class TvqNewPasswordForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqNewPasswordForm(QWidget *aOwner = nullptr);
    // Shows modally; false when cancelled.
    bool Execute(const QString &aExplain, QString &aPassword, QString &aAgain);

    QLabel *lblExplain = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLineEdit *edtPasswordAgain = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

  protected:
    void CreateGUI() override;
};

// Where the installation has no default log-on password: asks the administrator for one (twice,
// masked, by the log-on dialog's rules, again until acceptable) and keeps it protected. The
// password, or '' when cancelled or it could not be kept (said so).
QString AskDefaultLogOnPassword();

// The data layer's log-on and first-administrator windows (filled in by StartControls()).
TvqLogOnResult ShowLogOnForm(TvqDBObject &aDB);
bool ShowFirstAdministratorForm(TvqFirstAdministrator &aAdmin);
