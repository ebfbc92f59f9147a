/*
 * Shows a modal form for one application's database settings and hands edited values back through
 * a struct. ShowSysRegSettingsDialog() loads the struct through the setters, runs the dialog and
 * copies the values back only if accept() found a difference. Each setter for a compared value
 * also stores it as a baseline, so the setters have to run before exec(). The password takes its
 * own path: the stored one never appears in its box, and a blank box stands for keeping it.
 */
#include "controls/uSysRegSettingsDialog.h"

#include "data/uSysRegSettings.h"
#include "foundation/uFrameworkDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TvqSysRegSettingsDialog::TvqSysRegSettingsDialog(QWidget *aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("SysRegSettingsDialog"));
    setModal(true);

    auto make = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        return edit;
    };
    edtDatabasePath = make(QStringLiteral("edtDatabasePath"));
    edtDatabaseName = make(QStringLiteral("edtDatabaseName"));
    edtRemoteIP = make(QStringLiteral("edtRemoteIP"));
    edtRemoteIP->setPlaceholderText(tr("blank: the local database on this computer"));
    edtPort = make(QStringLiteral("edtPort"));
    edtPort->setValidator(new QIntValidator(0, 65535, edtPort));
    edtPassword = make(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    lbPasswordState = new QLabel(this);
    btnBrowse = new QPushButton(tr("Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    connect(btnBrowse, &QPushButton::clicked, this, &TvqSysRegSettingsDialog::BrowseFolder);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(edtDatabasePath, 1);
    folderRow->addWidget(btnBrowse);
    auto *form = new QFormLayout;
    form->addRow(tr("Database folder:"), folderRow);
    form->addRow(tr("Database name:"), edtDatabaseName);
    form->addRow(tr("Server address:"), edtRemoteIP);
    form->addRow(tr("Port:"), edtPort);
    form->addRow(tr("Password:"), edtPassword);
    form->addRow(QString(), lbPasswordState);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TvqSysRegSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TvqSysRegSettingsDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    // Gives the state label its text even when the caller never sets a password.
    SetDatabasePassword(QString());
}

void TvqSysRegSettingsDialog::SetAppName(const QString &aAppName)
{
    FAppName = aAppName;
    setWindowTitle(tr("Database settings for \"%1\"").arg(aAppName));
}

QString TvqSysRegSettingsDialog::DatabasePassword() const
{
    // Unlike the other text getters this one does not trim, so blanks at either end of a typed
    // password count.
    return edtPassword->text().isEmpty() ? FPassword : edtPassword->text();
}

void TvqSysRegSettingsDialog::SetDatabasePassword(const QString &aPassword)
{
    FPassword = aPassword;
    // Emptying the box makes DatabasePassword() return the value just set instead of something
    // typed earlier.
    edtPassword->clear();
    lbPasswordState->setText(aPassword.isEmpty() ? tr("No password is saved.")
                                                 : tr("A password is saved; type a new one to replace it."));
}

QString TvqSysRegSettingsDialog::DatabasePath() const
{
    return edtDatabasePath->text().trimmed();
}

void TvqSysRegSettingsDialog::SetDatabasePath(const QString &aPath)
{
    // The baseline for accept(). It is kept as given while DatabasePath() trims, so " D:/Data"
    // compares as changed against "D:/Data" even if the user edits nothing.
    FGivenPath = aPath;
    edtDatabasePath->setText(aPath);
}

QString TvqSysRegSettingsDialog::DatabaseName() const
{
    return edtDatabaseName->text().trimmed();
}

void TvqSysRegSettingsDialog::SetDatabaseName(const QString &aName)
{
    FGivenName = aName;
    edtDatabaseName->setText(aName);
}

QString TvqSysRegSettingsDialog::RemoteIP() const
{
    return edtRemoteIP->text().trimmed();
}

void TvqSysRegSettingsDialog::SetRemoteIP(const QString &aAddress)
{
    FGivenAddress = aAddress;
    edtRemoteIP->setText(aAddress);
}

int TvqSysRegSettingsDialog::Port() const
{
    return edtPort->text().trimmed().toInt();
}

void TvqSysRegSettingsDialog::SetPort(int aPort)
{
    FGivenPort = aPort;
    edtPort->setText(QString::number(aPort));
}

void TvqSysRegSettingsDialog::accept()
{
    // A blank name would make the next start take these settings for a first use and
    // overwrite them with the defaults.
    if (DatabaseName().isEmpty()) {
        // Without a dialog service the message is left out, but the dialog still stays open with
        // the focus in the name box.
        if (auto *dialogs = GlobalDialogs())
            dialogs->ShowMessage(tr("Please enter the name of the database."));
        edtDatabaseName->setFocus();
        return;
    }
    // Worked out before the base accept() closes the dialog, so the answer is ready when exec()
    // returns. With a blank password box DatabasePassword() returns FPassword itself, so that part
    // compares equal; retyping the saved password is no change either.
    FChangesMade = DatabasePath() != FGivenPath || DatabaseName() != FGivenName ||
                   RemoteIP() != FGivenAddress || Port() != FGivenPort || DatabasePassword() != FPassword;
    QDialog::accept();
}

void TvqSysRegSettingsDialog::BrowseFolder()
{
    auto *dialogs = GlobalDialogs();
    if (!dialogs)
        return;
    const QString folder = dialogs->GetDirectory(tr("Database folder"), DatabasePath());
    // An empty result leaves the path in the box as it was.
    if (!folder.isEmpty())
        edtDatabasePath->setText(folder);
}

void ShowSysRegSettingsDialog(TvqSysRegSettingsFormValues &aValues)
{
    // exec() runs an event loop in which the owner window, and this child with it, can be
    // destroyed. QPointer then turns null, and the test after exec() keeps the deleted dialog from
    // being read.
    QPointer<TvqSysRegSettingsDialog> dialog = new TvqSysRegSettingsDialog(QApplication::activeWindow());
    dialog->SetAppName(aValues.AppName);
    dialog->SetDatabasePassword(aValues.DatabasePassword);
    dialog->SetDatabasePath(aValues.DatabasePath);
    dialog->SetDatabaseName(aValues.DatabaseName);
    dialog->SetRemoteIP(aValues.RemoteIP);
    dialog->SetPort(aValues.Port);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) {
        aValues.ChangesMade = false;
        return;
    }
    // After Cancel, or OK with nothing altered, the struct keeps its old values and only this flag
    // is written.
    aValues.ChangesMade = accepted && dialog->ChangesMade();
    if (aValues.ChangesMade) {
        aValues.DatabasePath = dialog->DatabasePath();
        aValues.DatabaseName = dialog->DatabaseName();
        aValues.Port = dialog->Port();
        aValues.RemoteIP = dialog->RemoteIP();
        aValues.DatabasePassword = dialog->DatabasePassword();
    }
    // The active window, if there was one, owns the dialog and would otherwise keep it until that
    // window itself is destroyed.
    delete dialog;
}
