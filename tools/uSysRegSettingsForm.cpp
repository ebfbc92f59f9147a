/*
 * Edits one application's database location, server address and login password in a modal dialog.
 * ShowSysRegSettingsForm copies the caller's values into the boxes, blocks until the dialog closes
 * and copies them back. The two kinds of value are kept differently: the save button only checks
 * the port and sets ChangesMade, leaving the storing to the caller, while a password reset writes
 * to the registry on the spot. The application name and the current password must therefore be set
 * before the dialog is shown, because a reset needs the first for its key and compares what is
 * typed with the second.
 */
#include "tools/uSysRegSettingsForm.h"

#include "data/uSecrets.h"
#include "data/uSysRegSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Format.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The size the fixed positions in Arrange were drawn for. Arrange works out its stretch from this
// width, so changing it moves every control that follows the right edge.
constexpr int DesignWidth = 550;
constexpr int DesignHeight = 310;

const QString GeneralHint = QStringLiteral(
    "Use this screen to set the network and local computer locations \rfor the Database system. \rNote "
    "that if a password has been stored it will NOT be shown here, \ryou can type a new password into the "
    "\"System Password\" field \rif you need to update or change the password.");

// A password typed with its characters hidden; none when cancelled. A test's responder answers
// it as it answers any text input.
std::optional<QString> MaskedInput(QWidget *aOwner, const QString &aCaption, const QString &aPrompt)
{
    // With a responder installed no window opens, and only the caption is passed on; aPrompt is
    // used by the real input box alone.
    TvqGlobalDialogs *d = GlobalDialogs();
    if (d && d->Responder())
        return d->GetStringInputOrCancel(QString(), aCaption);
    bool ok = false;
    const QString text =
        QInputDialog::getText(aOwner, aCaption, aPrompt, QLineEdit::Password, QString(), &ok);
    // The flag is needed because an accepted entry may itself be empty: ok tells that apart from a
    // cancel, and callers treat the two differently.
    if (!ok)
        return std::nullopt;
    return text;
}

// Without a dialogs object the text is dropped, so callers must not count on the user having seen
// it.
void Message(const QString &aText)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(aText);
}

} // namespace

// Builds the controls as children of the form or of its hint panel, so Qt deletes them with it. No
// layout is used; every position comes from Arrange.
TvqSysRegSettingsForm::TvqSysRegSettingsForm(QWidget *aOwner)
    : TvqForm(aOwner, QStringLiteral("SysRegSettingsForm"))
{
    DebugLog(QStringLiteral("TvqSysRegSettingsForm Create"));
    MainToolbar->hide();
    setMinimumSize(450, 300);
    // The form is still hidden, so Qt holds the resize event back until the first show. Were it
    // delivered here, resizeEvent would call Arrange while the control pointers are still null.
    resize(DesignWidth, DesignHeight);

    auto label = [this](const QString &aName, const QString &aText) {
        auto *l = new QLabel(aText, this);
        l->setObjectName(aName);
        return l;
    };
    auto edit = [this](const QString &aName) {
        auto *e = new QLineEdit(this);
        e->setObjectName(aName);
        return e;
    };
    // Takes its parent as an argument, unlike the two helpers above, because the save and close
    // buttons sit on the hint panel and are placed in that panel's coordinates.
    auto button = [](QWidget *aParent, const QString &aName, const QString &aText) {
        auto *b = new QPushButton(aText, aParent);
        b->setObjectName(aName);
        return b;
    };
    lblApplication = label(QStringLiteral("lblApplication"), QStringLiteral("Application:"));
    edtApplication = edit(QStringLiteral("edtApplication"));
    // The name selects the registry key a password reset writes to, so it can be read here but not
    // edited, and Tab and mouse clicks pass it by.
    edtApplication->setReadOnly(true);
    edtApplication->setFocusPolicy(Qt::NoFocus);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    lblDBName = label(QStringLiteral("lblDBName"), QStringLiteral("Database Name:"));
    edtDatabaseName = edit(QStringLiteral("edtDatabaseName"));
    lblDatabasePath = label(QStringLiteral("lblDatabasePath"), QStringLiteral("DB Path / Folder:"));
    edtDatabasePath = edit(QStringLiteral("edtDatabasePath"));
    btnPickDBFolder = button(this, QStringLiteral("btnPickDBFolder"), QStringLiteral("&Pick"));
    lblRemoteIP = label(QStringLiteral("lblRemoteIP"), QStringLiteral("Server IP Address:"));
    edtRemoteIP = edit(QStringLiteral("edtRemoteIP"));
    lblPort = label(QStringLiteral("lblPort"), QStringLiteral("Port:"));
    edtPort = edit(QStringLiteral("edtPort"));
    // The validator restricts typing only. Text set by code goes past it, and so can an unfinished
    // entry, which is why SaveSettingsClick checks the range again. The edit owns the validator.
    edtPort->setValidator(new QIntValidator(0, 65535, edtPort));
    lblSystemPassword = label(QStringLiteral("lblSystemPassword"), QStringLiteral("System Password:"));
    lblPasswordPresent = label(QStringLiteral("lblPasswordPresent"), QString());
    lblPasswordPresent->setStyleSheet(QStringLiteral("color: maroon;"));
    QFont small = lblPasswordPresent->font();
    small.setPixelSize(11);
    lblPasswordPresent->setFont(small);
    btnResetPassword = button(this, QStringLiteral("btnResetPassword"), QStringLiteral("&Reset"));

    pnlHintInfo = new QFrame(this);
    pnlHintInfo->setObjectName(QStringLiteral("pnlHintInfo"));
    pnlHintInfo->setAutoFillBackground(true);
    QPalette hintColours = pnlHintInfo->palette();
    // The value in the trailing note has its bytes in blue, green, red order, while QColor takes
    // red first: DC E1 BA becomes red BA, green E1, blue DC.
    hintColours.setColor(QPalette::Window, QColor(0xBA, 0xE1, 0xDC)); // $DCE1BA
    pnlHintInfo->setPalette(hintColours);
    QFont hintFont = pnlHintInfo->font();
    hintFont.setPointSize(10);
    pnlHintInfo->setFont(hintFont);
    lblHintInfo = new QLabel(pnlHintInfo);
    lblHintInfo->setObjectName(QStringLiteral("lblHintInfo"));
    lblHintInfo->setWordWrap(true);
    lblHintInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnSaveSettings = button(pnlHintInfo, QStringLiteral("btnSaveSettings"), QStringLiteral("Save Settings"));
    btnClose = button(pnlHintInfo, QStringLiteral("btnClose"), QStringLiteral("Close"));

    // Each call puts its second widget directly after its first, so the pairs must stay chained in
    // this order; moving one line breaks the sequence for those after it.
    setTabOrder(edtDatabaseName, edtDatabasePath);
    setTabOrder(edtDatabasePath, btnPickDBFolder);
    setTabOrder(btnPickDBFolder, edtRemoteIP);
    setTabOrder(edtRemoteIP, edtPort);
    setTabOrder(edtPort, btnResetPassword);
    setTabOrder(btnResetPassword, btnSaveSettings);
    setTabOrder(btnSaveSettings, btnClose);

    // The manager is given lblHintInfo, so the label has to exist by now, as do the controls
    // linked below.
    HintManager = new TvqHintManager(this, lblHintInfo, GeneralHint);
    HintManager->AddHintLink({lblApplication, edtApplication}, GeneralHint);
    HintManager->AddHintLink(
        {lblDBName, edtDatabaseName},
        QStringLiteral("\"Database Name\" the default value for this is \"Data\" \rOnly change this in very "
                       "specialized situations"));
    HintManager->AddHintLink(
        {lblDatabasePath, edtDatabasePath},
        QStringLiteral("\"App DB Folder\" shows the location for the database catalog files for your App "
                       "database.\rThis is also used as the root-folder for saved reports, PDFs and other "
                       "Application files."));
    HintManager->AddHintLink(
        btnPickDBFolder,
        QStringLiteral("Open a window to allow selection of the \"App DB Folder\".\rThis folder contains the "
                       "database catelog files for your App database\rThis is also used as the root-folder "
                       "for saved reports, PDFs and other Application files."));
    HintManager->AddHintLink(
        {lblRemoteIP, edtRemoteIP},
        QStringLiteral(
            "Enter the IP address for the BrvServer.exe running your database.\rThis is usually set "
            "to 127.0.0.1 if BrvServer is local, or a server IP Address such as 192.168.0.1 for an "
            "Office Server.\rLeave blank if running in \"file-server\" mode, without BrvServer."));
    HintManager->AddHintLink(
        {lblPort, edtPort},
        QStringLiteral(
            "Enter the Port number for the BrvServer.exe running your database.\rThis is usually "
            "set to 12010, 12011 or a similar number. \rYou can find the number in the "
            "\"BrvServer.ini\" file in the Utils folder, if the BrvServer is local.\rLeave blank if "
            "running in \"file-server\" mode, without BrvServer."));
    HintManager->AddHintLink(
        btnResetPassword,
        QStringLiteral("Click here to reset the database password stored in the registry.\rNote that this "
                       "does NOT change the database password, it only changes the password used by the App "
                       "to log-on.\rIf you need to change the database password do this from BrvServer."));
    HintManager->AddHintLink(
        btnSaveSettings,
        QStringLiteral("\"Save Settings\" Click here to save the above details to the computer's registry at "
                       "the location: \"\\HKEY_CURRENT_USER\\SOFTWARE\\Brevan\\<App-Name>\""));
    HintManager->AddHintLink(btnClose, QStringLiteral("Close this window"));

    connect(btnPickDBFolder, &QPushButton::clicked, this, &TvqSysRegSettingsForm::PickFolderClick);
    connect(btnSaveSettings, &QPushButton::clicked, this, &TvqSysRegSettingsForm::SaveSettingsClick);
    connect(btnResetPassword, &QPushButton::clicked, this, &TvqSysRegSettingsForm::ResetPasswordClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // Places the controls once now, as the first resize event comes only when the form is shown.
    Arrange();
}

TvqSysRegSettingsForm::~TvqSysRegSettingsForm() = default;

// dx is the width beyond the design and may be negative. At 650 pixels dx is 100: the path edit
// grows from 333 to 433 and ends at 566, and its button moves from 478 to 578, keeping the 12
// pixel gap. At the minimum width of 450 dx is -100, and the same edit shrinks to 233.
void TvqSysRegSettingsForm::Arrange()
{
    // The design's places; the edits stretch and the buttons beside them keep to the right edge.
    const int dx = width() - DesignWidth;
    lblApplication->move(6, 22);
    edtApplication->setGeometry(133, 19, 183 + dx, 21);
    Bevel1->setGeometry(7, 52, 528 + dx, 4);
    lblDBName->move(6, 68);
    edtDatabaseName->setGeometry(133, 65, 333 + dx, 21);
    lblDatabasePath->move(6, 97);
    edtDatabasePath->setGeometry(133, 94, 333 + dx, 21);
    btnPickDBFolder->setGeometry(478 + dx, 94, 57, 23);
    lblRemoteIP->move(6, 125);
    edtRemoteIP->setGeometry(133, 122, 180 + dx, 21);
    lblPort->move(333 + dx, 125);
    edtPort->setGeometry(397 + dx, 122, 68, 21);
    lblSystemPassword->move(6, 150);
    lblPasswordPresent->setGeometry(133, 150, 330 + dx, 14);
    btnResetPassword->setGeometry(478 + dx, 146, 57, 23);
    // The panel sticks to the bottom edge, so extra height opens up above it. At the design height
    // of 310 it starts at 183; at the minimum of 300 it starts at 173, still below the reset
    // button, which ends at 169.
    pnlHintInfo->setGeometry(0, height() - 127, width(), 127);
    // From here on the coordinates are relative to the panel. The label ends at 388 + dx, which
    // leaves 28 pixels before the buttons at 416 + dx.
    lblHintInfo->setGeometry(6 + 10, 5 + 10, 382 + dx - 10, 127 - 22);
    btnSaveSettings->setGeometry(416 + dx, 10, 119, 40);
    btnClose->setGeometry(416 + dx, 70, 119, 40);
}

void TvqSysRegSettingsForm::resizeEvent(QResizeEvent *event)
{
    TvqForm::resizeEvent(event);
    Arrange();
}

void TvqSysRegSettingsForm::showEvent(QShowEvent *event)
{
    TvqForm::showEvent(event);
    HintManager->SetActive(true);
    // The hint texts mark their line breaks with a carriage return, which is turned into a line
    // feed for the label. The replacement works on a copy, so the shared constant keeps its form.
    lblHintInfo->setText(QString(GeneralHint).replace(u'\r', u'\n'));
    // ChangesMade therefore speaks only of saves made since the form was last shown.
    ChangesMade = false;
}

void TvqSysRegSettingsForm::closeEvent(QCloseEvent *event)
{
    HintManager->SetActive(false);
    TvqForm::closeEvent(event);
}

// Supplies the last part of the registry key in SetRegistryPassword. The box comes first, and the
// stored name covers the case of an empty box.
QString TvqSysRegSettingsForm::AppName() const
{
    const QString shown = edtApplication->text();
    return shown.isEmpty() ? FAppName : shown;
}

void TvqSysRegSettingsForm::SetAppName(const QString &aAppName)
{
    setWindowTitle(QStringLiteral("Edit and Confirm System Registry Settings for ") + aAppName);
    edtApplication->setText(aAppName);
    FAppName = aAppName;
}

QString TvqSysRegSettingsForm::DatabaseName() const
{
    return edtDatabaseName->text();
}

void TvqSysRegSettingsForm::SetDatabaseName(const QString &aValue)
{
    edtDatabaseName->setText(aValue);
}

QString TvqSysRegSettingsForm::DatabasePath() const
{
    return edtDatabasePath->text();
}

void TvqSysRegSettingsForm::SetDatabasePath(const QString &aValue)
{
    edtDatabasePath->setText(aValue);
}

QString TvqSysRegSettingsForm::RemoteIP() const
{
    return edtRemoteIP->text();
}

void TvqSysRegSettingsForm::SetRemoteIP(const QString &aValue)
{
    edtRemoteIP->setText(aValue);
}

// toInt gives 0 for text that is not a number, so this result alone cannot tell a blank box from a
// bad one; SaveSettingsClick makes that distinction.
int TvqSysRegSettingsForm::Port() const
{
    const QString text = edtPort->text().trimmed();
    return text.isEmpty() ? 0 : text.toInt();
}

// A port of 0 appears as "0" and not as a blank box; Port reads both back as 0.
void TvqSysRegSettingsForm::SetPort(int aPort)
{
    edtPort->setText(QString::number(aPort));
}

// Keeps the password in memory for two uses: ResetPasswordClick compares the typed one with it,
// and ShowSysRegSettingsForm hands it back to the caller. The form itself shows only that one
// exists.
void TvqSysRegSettingsForm::SetDatabasePassword(const QString &aPassword)
{
    FDatabasePassword = aPassword;
    if (!aPassword.isEmpty())
        lblPasswordPresent->setText(QStringLiteral("a password is saved for this application"));
}

void TvqSysRegSettingsForm::PickFolderClick()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    const QString folder =
        d ? d->GetDirectory(QStringLiteral("Please pick a folder"), DatabasePath())
          : QFileDialog::getExistingDirectory(this, QStringLiteral("Please pick a folder"));
    // An empty result, which the Qt dialog gives on cancel, leaves the path as it was.
    if (!folder.isEmpty())
        edtDatabasePath->setText(folder);
}

// Writes nothing itself. It sets the flag that makes ShowSysRegSettingsForm read the boxes after
// the dialog has closed.
void TvqSysRegSettingsForm::SaveSettingsClick()
{
    // A port the caller could not read as a number is refused here, before anything is kept.
    const QString port = edtPort->text().trimmed();
    // ok starts as true because a blank box skips toInt, which would report failure for empty
    // text. So "" passes as 0 and " 12010 " as 12010, "12x" fails to parse, and 70000 parses but
    // fails the range test.
    bool ok = true;
    const int number = port.isEmpty() ? 0 : port.toInt(&ok);
    if (!ok || number < 0 || number > 65535) {
        Message(QStringLiteral("The port must be a whole number from 0 to 65535, or left blank."));
        edtPort->setFocus();
        return;
    }
    ChangesMade = true;
    ShowTimedMessage(QStringLiteral("Changes will be saved when you close"));
}

// Asks for the saved password first and goes on to a new one only when the two agree. A cancel at
// any prompt ends the reset with nothing written.
void TvqSysRegSettingsForm::ResetPasswordClick()
{
    const std::optional<QString> existing = MaskedInput(
        this, QStringLiteral("Please enter the existing, saved password"), QStringLiteral("Password: "));
    if (!existing)
        return;
    // An accepted empty entry gets as far as this comparison, and it matches when no password is
    // held.
    if (*existing != FDatabasePassword) {
        Message(
            QStringLiteral("The password typed does not match the saved password, no new password has been "
                           "set."));
        return;
    }
    std::optional<QString> fresh =
        MaskedInput(this, QStringLiteral("Enter NEW password"), QStringLiteral("Password: "));
    // Testing fresh first keeps a cancelled prompt from being dereferenced. Eight characters bring
    // the warning and another prompt; nine go straight on.
    if (fresh && fresh->size() <= 8) {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->Beep();
        Message(QStringLiteral("Password should be more than 8 characters long please."));
        fresh = MaskedInput(this, QStringLiteral("Enter NEW password"), QStringLiteral("Password: "));
    }
    if (fresh)
        SetRegistryPassword(*fresh);
}

// The steps run from open to protect to write, and the copy in memory changes last. Each failure
// shows a message and returns early, so FDatabasePassword still holds the old password.
void TvqSysRegSettingsForm::SetRegistryPassword(const QString &aPWD)
{
    TvqRegistry reg;
    if (!reg.OpenKey(QStringLiteral("\\SOFTWARE\\Brevan\\") + AppName(), false)) {
        Message(Format(
            QStringLiteral("Unable to open registry key: \"\\HKEY_CURRENT_USER\\SOFTWARE\\Brevan\\%s\", "
                           "cannot save changed password"),
            {AppName()}));
        return;
    }
    // Kept protected as the settings keep it; the older scrambled form is only ever read.
    const QString stored = ProtectSecret(aPWD);
    // An empty result for a password that is not empty counts as a failure; writing it would
    // replace the stored password with nothing. An empty password may give an empty value.
    if (!aPWD.isEmpty() && stored.isEmpty()) {
        Message(QStringLiteral("The password could not be protected, so it has not been saved."));
        return;
    }
    try {
        reg.WriteString(QStringLiteral("DBP"), stored);
        // Flushed inside the try block, so an exception raised here is also reported before
        // success is announced.
        reg.Flush();
    } catch (const std::exception &e) {
        Message(QString::fromUtf8(e.what()));
        return;
    }
    // Comes after the write, because the next reset compares against this copy and the caller
    // receives it.
    SetDatabasePassword(aPWD);
    ShowTimedMessage(
        Format(QStringLiteral(
                   "Done, password saved to Registry location \"\\HKEY_CURRENT_USER\\SOFTWARE\\Brevan\\%s\""),
               {AppName()}));
}

// The form lives on the stack, so everything wanted from it must be read before this function
// returns.
void ShowSysRegSettingsForm(TvqSysRegSettingsFormValues &aValues)
{
    TvqSysRegSettingsForm form(ApplicationMainForm());
    form.SetAppName(aValues.AppName);
    form.SetDatabasePassword(aValues.DatabasePassword);
    form.SetDatabasePath(aValues.DatabasePath);
    form.SetDatabaseName(aValues.DatabaseName);
    form.SetRemoteIP(aValues.RemoteIP);
    form.SetPort(aValues.Port);
    form.ShowModal();
    aValues.ChangesMade = form.ChangesMade;
    // A reset is already stored; the caller keeps the new password with the other values.
    aValues.DatabasePassword = form.DatabasePassword();
    // Without a save the caller's path, name, address and port stay untouched, whatever was typed
    // into the boxes.
    if (!form.ChangesMade)
        return;
    aValues.DatabasePath = form.DatabasePath();
    aValues.DatabaseName = form.DatabaseName();
    aValues.RemoteIP = form.RemoteIP();
    aValues.Port = form.Port();
}
