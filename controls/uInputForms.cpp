/*
 * Runs the larger input dialogs: the mail server settings, a script editor, the choice of what to
 * export for a business object and the selection of framework self-tests. The mail settings travel
 * from SysIni into the edit boxes in LoadSettings and back in SaveSettings, which runs when the
 * window closes. The script editor works on a resource's database row and its cached copy, and
 * brings both up to date at a save. The other two collect ticks: one returns them as a choice, the
 * other starts its owner's OnExecute and offers the ticks through the accessors at the end.
 */
#include "controls/uInputForms.h"

#include "controls/uBaseSyntaxEdit.h"
#include "controls/uInputDialogs.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uScriptModule.h"
#include "data/uSystemDB.h"
#include "data/uTableRules.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/Param.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <optional>

namespace {

// Messages go through the shared dialogs object; while there is none the text is dropped, so
// callers need no check of their own.
void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->ShowMessage(aMessage);
}

// A size of 0 or less keeps the base font's size. That matters for a font set in pixels, whose
// pointSize() is -1 and must not be handed to setPointSize.
QFont Bold(const QFont &aBase, int aPointSize = 0)
{
    QFont f = aBase;
    f.setBold(true);
    if (aPointSize > 0)
        f.setPointSize(aPointSize);
    return f;
}

// A port as typed: a whole number from 1 to 65535, else none.
std::optional<int> PortOf(const QString &aText)
{
    // toInt fails on empty text, on letters and on numbers too large for an int, so these end as
    // "none" like a port out of range. " 587 " gives 587; "0", "70000" and "abc" give none.
    bool ok = false;
    const int port = aText.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Checks only that the text is a whole number, not that it lies in the range of ports: "70000" is
// returned as it is. The port getters use it; SaveSettings goes through PortOf instead, which
// tests the range.
int PortOrRaise(const QString &aText)
{
    bool ok = false;
    const int port = aText.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(aText));
    return port;
}

// A long value shows its beginning, not its end.
void ShowFromStart(QLineEdit *aEdit, const QString &aText)
{
    aEdit->setText(aText);
    // setText leaves the cursor at the end, and the box scrolls to keep the cursor in view. Moving
    // it to 0 brings the start of a long path or server name back into sight.
    aEdit->setCursorPosition(0);
}

// The label on the line of its control, its text level with the control's.
void AlignLabel(QLabel *aLabel, const QWidget *aControl)
{
    aLabel->setGeometry(aLabel->x(), aControl->y(), aLabel->width(), aControl->height());
    aLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

const char *const kPop3 = "Pop3";
const char *const kSmtp = "Smtp";

// The firm's own default of a setting (the workstation-wide row), else the example value.
QString FirmDefault(TvqSysIni *aIni, const char *aSection, const char *aIdent, const QString &aExample)
{
    return aIni->ReadString(QString::fromLatin1(aSection), QString::fromLatin1(aIdent), aExample, false);
}

QString ApplicationSection()
{
    // The section carries the application's name, so a program that runs under another name reads
    // and writes its own directories and backup setting.
    return QCoreApplication::applicationName();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The e-mail settings

TvqEmailSettingsForm::TvqEmailSettingsForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    // The call is made here because a virtual call during the base constructor would not reach
    // this class's CreateGUI.
    CreateGUI();
    setWindowTitle(QStringLiteral("Set your email settings"));
}

TvqEmailSettingsForm::~TvqEmailSettingsForm()
{
    DebugLog(QStringLiteral("TvqEmailSettingsForm Destroy"));
}

// Unlike the script editor and the self-test form, this one does not run the base class's
// CreateGUI and sets flags, size and font itself. The values given to the boxes here are only a
// start: LoadSettings replaces the server, port and address texts, but they remain when there is
// no settings store.
void TvqEmailSettingsForm::CreateGUI()
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetClientSize(500, 430);
    SetFormFont(QStringLiteral("Tahoma"), 9);

    btnOK = new QPushButton(QStringLiteral("&Save"), this);
    btnOK->setDefault(true);
    Place(btnOK, 380, 2, 90, 35);
    Anchor(btnOK, Qt::RightEdge | Qt::BottomEdge);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setAutoDefault(false);
    Place(btnCancel, 380, 385, 90, 35);
    Anchor(btnCancel, Qt::RightEdge | Qt::BottomEdge);

    pcSetup = new TvqPageControl(this);
    Place(pcSetup, 10, 40, 480, 200);
    tsPOP = pcSetup->NewTab(QStringLiteral("POP3 settings"), -1, false);
    tsSMTP = pcSetup->NewTab(QStringLiteral("SMTP settings"), 1, false);
    pcSetup->setCurrentIndex(0);

    // The two makers below take the parent as an argument, because the same kinds of widgets go
    // both on the form itself and on the tab pages. The coordinates are relative to that parent.
    const auto label = [](QWidget *aParent, const QString &aCaption, int aLeft, int aTop) {
        auto *l = new QLabel(aCaption, aParent);
        l->move(aLeft, aTop);
        l->adjustSize();
        return l;
    };
    const auto edit = [](QWidget *aParent, int aLeft, int aTop, int aWidth, int aHeight,
                         const QString &aText) {
        auto *e = new QLineEdit(aText, aParent);
        e->setGeometry(aLeft, aTop, aWidth, aHeight);
        return e;
    };
    lbDownloadDir = label(this, QStringLiteral("Download Directory"), 12, 260);
    edtDownloadDir = edit(this, 12, 280, 400, 24, QString());
    edtDownloadDir->setToolTip(QStringLiteral("Download Directory where attachments are saved."));
    btnPickDownLoad = new QPushButton(QStringLiteral("&Pick"), this);
    Place(btnPickDownLoad, 420, 280, 60, 24);
    lbUploadDir = label(this, QStringLiteral("Upload Directory"), 12, 310);
    edtUploadDir = edit(this, 12, 330, 400, 22, QString());
    edtUploadDir->setToolTip(QStringLiteral("Upload Directory where attachments are saved"));
    btnPickUpload = new QPushButton(QStringLiteral("Pi&ck"), this);
    Place(btnPickUpload, 420, 330, 60, 24);

    lbPOPServer = label(tsPOP, QStringLiteral("Incoming Mail Server (POP)"), 12, 24);
    lbPOPPort = label(tsPOP, QStringLiteral("Port"), 12, 48);
    edtPOPServerName = edit(tsPOP, 210, 20, 212, 24, QStringLiteral("pop.example.com"));
    edtPOPServerPort = edit(tsPOP, 210, 50, 60, 24, QStringLiteral("110"));
    cbDeleteByDefault = new QCheckBox(QStringLiteral("Delete By Default"), tsPOP);
    cbDeleteByDefault->setGeometry(210, 100, 200, 17);
    cbDeleteByDefault->setChecked(true);
    cbMakeEmergencyBackups = new QCheckBox(QStringLiteral("Make Emergency Backups"), tsPOP);
    cbMakeEmergencyBackups->setGeometry(210, 126, 200, 17);
    cbMakeEmergencyBackups->setChecked(true);

    lbSMTPServer = label(tsSMTP, QStringLiteral("Outgoing Mail Server (SMTP)"), 8, 20);
    lbSMTPPort = label(tsSMTP, QStringLiteral("Port"), 8, 48);
    lblAuthenticationType = label(tsSMTP, QStringLiteral("Authentication Type"), 8, 76);
    lbEmailAddress = label(tsSMTP, QStringLiteral("Email Address"), 8, 104);
    lbPWD = label(tsSMTP, QStringLiteral("Password"), 8, 132);
    edtSMTPServerName = edit(tsSMTP, 210, 20, 212, 22, QStringLiteral("smtp.example.com"));
    edtSMTPServerPort = edit(tsSMTP, 210, 48, 60, 22, QStringLiteral("587"));
    cboSMTPAuthType = new QComboBox(tsSMTP);
    cboSMTPAuthType->addItems(
        {QStringLiteral("None"), QStringLiteral("Simple Login"), QStringLiteral("SASL")});
    cboSMTPAuthType->setGeometry(210, 76, 212, 22);
    // Selects "Simple Login", the same text that LoadSettings uses as its default.
    cboSMTPAuthType->setCurrentIndex(1);
    edtEmailAddress = edit(tsSMTP, 210, 104, 212, 22, QStringLiteral("name@example.com"));
    edtPWD = edit(tsSMTP, 210, 132, 212, 22, QString());
    edtPWD->setEchoMode(QLineEdit::Password);
    // The filter is what lets a click in the box reach eventFilter, where the echo mode is
    // switched.
    edtPWD->installEventFilter(this);
    // Done after both widgets of each pair are placed, since the label takes its top and height
    // from the control. The POP server label was put at 24 and moves to 20 with a height of 24,
    // like its box.
    AlignLabel(lbPOPServer, edtPOPServerName);
    AlignLabel(lbPOPPort, edtPOPServerPort);
    AlignLabel(lbSMTPServer, edtSMTPServerName);
    AlignLabel(lbSMTPPort, edtSMTPServerPort);
    AlignLabel(lblAuthenticationType, cboSMTPAuthType);
    AlignLabel(lbEmailAddress, edtEmailAddress);
    AlignLabel(lbPWD, edtPWD);

    setTabOrder(btnOK, pcSetup);
    setTabOrder(pcSetup, edtDownloadDir);
    setTabOrder(edtDownloadDir, btnPickDownLoad);
    setTabOrder(btnPickDownLoad, edtUploadDir);
    setTabOrder(edtUploadDir, btnPickUpload);
    setTabOrder(btnPickUpload, btnCancel);

    // Save only closes the window; the saving itself happens in closeEvent. Save, Enter and the
    // close box therefore share one path with the same checks.
    connect(btnOK, &QPushButton::clicked, this, [this] { close(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Set before reject(), so that a close event on the way out finds the matter settled and
        // does not save what the user has just cancelled.
        FDone = true;
        reject();
    });
    connect(btnPickDownLoad, &QPushButton::clicked, this, &TvqEmailSettingsForm::btnPickDownLoadClick);
    connect(btnPickUpload, &QPushButton::clicked, this, &TvqEmailSettingsForm::btnPickUploadClick);
}

bool TvqEmailSettingsForm::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // A click in the password box shows or hides what has been typed (the stored one is never shown).
    if (aWatched == edtPWD && aEvent->type() == QEvent::MouseButtonPress)
        edtPWD->setEchoMode(edtPWD->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                      : QLineEdit::Password);
    return TvqBaseInputForm::eventFilter(aWatched, aEvent);
}

void TvqEmailSettingsForm::closeEvent(QCloseEvent *aEvent)
{
    // The close box saves as Save does; a value that cannot be stored keeps the dialog open.
    if (FDone || SaveSettings()) {
        // Set before accept(), so that a further close event passes straight through instead of
        // saving a second time.
        FDone = true;
        accept();
        aEvent->accept();
    } else {
        // Ignoring the event keeps the window open with everything typed still in it. SaveSettings
        // has already told the user why.
        aEvent->ignore();
    }
}

// Uses a fresh form for each call, so nothing typed and then cancelled can show up the next time.
// The settings are loaded before the form is shown.
void TvqEmailSettingsForm::Execute()
{
    TvqEmailSettingsForm form;
    form.LoadSettings();
    form.ShowModal();
}

void TvqEmailSettingsForm::LoadSettings()
{
    TvqSysIni *ini = SysIni();
    // Without a settings store the form still opens with the values from CreateGUI; SaveSettings
    // then refuses to save.
    if (!ini)
        return;
    const QString pop = QString::fromLatin1(kPop3);
    const QString smtp = QString::fromLatin1(kSmtp);
    const QString app = ApplicationSection();
    const QString user = QString::fromLatin1(UserDetailsSection);
    // The user's value wins. The firm's value serves only as the default and the example address
    // only when neither is there.
    SetPOPServerName(ini->ReadString(pop, QStringLiteral("ServerName"),
                                     FirmDefault(ini, kPop3, "ServerName", QStringLiteral("pop.example.com")),
                                     true));
    // The user's own port is read with a fixed default; unlike the server names, it has no step
    // through FirmDefault.
    SetPOPServerPort(ini->ReadInteger(pop, QStringLiteral("ServerPort"), 110, true));
    SetSMTPServerName(
        ini->ReadString(smtp, QStringLiteral("ServerName"),
                        FirmDefault(ini, kSmtp, "ServerName", QStringLiteral("smtp.example.com")), true));
    SetSMTPServerPort(ini->ReadInteger(smtp, QStringLiteral("ServerPort"), 587, true));
    SetSMTPAuthType(ini->ReadString(smtp, QStringLiteral("SMTPAuthenticationType"),
                                    QStringLiteral("Simple Login"), true));
    SetDownloadDir(ini->ReadString(app, QStringLiteral("EmailDownloadDir"),
                                   QDir::homePath() + QStringLiteral("/EmailDownloads/"), true));
    SetUploadDir(ini->ReadString(app, QStringLiteral("EmailUploadDir"),
                                 QDir::homePath() + QStringLiteral("/EmailUploads"), true));
    SetMakeEmergencyBackups(ini->ReadBool(app, QStringLiteral("MakeEmergencyBackups"), false, true));
    SetEmailAddress(ini->ReadString(
        user, QString::fromLatin1(EmailAddressKey),
        FirmDefault(ini, UserDetailsSection, EmailAddressKey, QStringLiteral("name@example.com")), true));
    // The password is turned back into plain text here and handed to SetPWD, which keeps it in
    // memory and leaves the box empty.
    SetPWD(EmailPasswordFromStore(
        ini->ReadString(user, QString::fromLatin1(EmailPasswordKey), QString(), true)));
}

// Makes all its checks before the first write: both ports, the store and the protection of a typed
// password. A value that fails one of them therefore leaves the stored settings untouched. Returns
// true only when every write has gone through, which is what lets closeEvent close the window.
bool TvqEmailSettingsForm::SaveSettings()
{
    const std::optional<int> popPort = PortOf(edtPOPServerPort->text());
    const std::optional<int> smtpPort = PortOf(edtSMTPServerPort->text());
    if (!popPort || !smtpPort) {
        // The POP3 port is reported first when both are wrong: with "0" and "abc" the message
        // names POP3 and its tab opens. The SMTP port is named only when the POP3 one is good.
        Tell(QStringLiteral("The %1 port must be a whole number from 1 to 65535; nothing has been saved.")
                 .arg(popPort ? QStringLiteral("SMTP") : QStringLiteral("POP3")));
        // Brings the tab with the wrong port to the front, since the user may be looking at the
        // other one.
        pcSetup->setCurrentWidget(popPort ? tsSMTP : tsPOP);
        return false;
    }
    TvqSysIni *ini = SysIni();
    if (!ini) {
        Tell(QStringLiteral("The database is not connected; nothing has been saved."));
        return false;
    }
    // An empty box does not mean an empty password but "keep the stored one", so protection is
    // tried only for text that was really typed.
    const QString typed = edtPWD->text();
    const QString protectedPassword = typed.isEmpty() ? QString() : EmailPasswordForStore(typed);
    // An empty result for typed text is the sign that protecting failed. Stopping here keeps the
    // plain password out of the store and the old one in place.
    if (!typed.isEmpty() && protectedPassword.isEmpty()) {
        Tell(QStringLiteral("The password could not be stored protected; nothing has been saved."));
        return false;
    }
    const QString pop = QString::fromLatin1(kPop3);
    const QString smtp = QString::fromLatin1(kSmtp);
    const QString app = ApplicationSection();
    const QString user = QString::fromLatin1(UserDetailsSection);
    try {
        ini->WriteString(pop, QStringLiteral("ServerName"), POPServerName(), true);
        // Writes the numbers checked above rather than calling POPServerPort(), which would parse
        // the text again and accept any whole number.
        ini->WriteInteger(pop, QStringLiteral("ServerPort"), *popPort, true);
        ini->WriteString(smtp, QStringLiteral("ServerName"), SMTPServerName(), true);
        ini->WriteInteger(smtp, QStringLiteral("ServerPort"), *smtpPort, true);
        ini->WriteString(smtp, QStringLiteral("SMTPAuthenticationType"), SMTPAuthType(), true);
        ini->WriteString(app, QStringLiteral("EmailDownloadDir"), DownloadDir(), true);
        ini->WriteString(app, QStringLiteral("EmailUploadDir"), UploadDir(), true);
        ini->WriteBool(app, QStringLiteral("MakeEmergencyBackups"), MakeEmergencyBackups(), true);
        ini->WriteString(user, QString::fromLatin1(EmailAddressKey), EmailAddress(), true);
        // No password is stored until one is typed; a stored one is written again protected.
        const QString password = typed.isEmpty() ? FStoredPassword : typed;
        if (!password.isEmpty())
            ini->WriteString(user, QString::fromLatin1(EmailPasswordKey),
                             typed.isEmpty() ? EmailPasswordForStore(password) : protectedPassword, true);
    } catch (const std::exception &e) {
        Tell(ExceptionMessage(e));
        return false;
    }
    // The typed password becomes the stored one and the box is emptied. Another save would then
    // see no new password, and PWD() still returns the right one.
    if (!typed.isEmpty()) {
        FStoredPassword = typed;
        edtPWD->clear();
    }
    return true;
}

void TvqEmailSettingsForm::btnPickDownLoadClick()
{
    Tell(QStringLiteral(
        "Please pick an email directory, note that this directory must be accessible from all parts "
        "of the network, do not choose the sub-directory for month and year, \n\rthe programme "
        "will add the month and year subdirectories automatically"));
    if (TvqGlobalDialogs *dialogs = GlobalDialogs()) {
        const QString chosen = dialogs->GetDirectory(
            QStringLiteral("Pick directory / folder for Attachment-File down-loads"), edtDownloadDir->text());
        // An empty answer means that no directory was chosen, so the present text stays. That same
        // text was passed to the picker as its starting point.
        if (!chosen.isEmpty())
            edtDownloadDir->setText(chosen);
    }
}

void TvqEmailSettingsForm::btnPickUploadClick()
{
    Tell(QStringLiteral(
        "Please pick an email directory for attachments that will be sent by the server, note that "
        "this directory must be accessible from all parts of the network, do not choose the "
        "sub-directory for month and year, \n\rthe programme will add the month and year "
        "subdirectories automatically"));
    if (TvqGlobalDialogs *dialogs = GlobalDialogs()) {
        const QString chosen = dialogs->GetDirectory(
            QStringLiteral("Pick directory / folder for Attachment-File down-loads"), edtUploadDir->text());
        // As with the download directory, an empty answer leaves the box as it is.
        if (!chosen.isEmpty())
            edtUploadDir->setText(chosen);
    }
}

bool TvqEmailSettingsForm::DeleteByDefault() const
{
    return cbDeleteByDefault->isChecked();
}
void TvqEmailSettingsForm::SetDeleteByDefault(bool aValue)
{
    cbDeleteByDefault->setChecked(aValue);
}
bool TvqEmailSettingsForm::MakeEmergencyBackups() const
{
    return cbMakeEmergencyBackups->isChecked();
}
void TvqEmailSettingsForm::SetMakeEmergencyBackups(bool aValue)
{
    cbMakeEmergencyBackups->setChecked(aValue);
}
QString TvqEmailSettingsForm::POPServerName() const
{
    return edtPOPServerName->text();
}
void TvqEmailSettingsForm::SetPOPServerName(const QString &aValue)
{
    ShowFromStart(edtPOPServerName, aValue);
}
int TvqEmailSettingsForm::POPServerPort() const
{
    return PortOrRaise(edtPOPServerPort->text());
}
void TvqEmailSettingsForm::SetPOPServerPort(int aValue)
{
    edtPOPServerPort->setText(QString::number(aValue));
}
QString TvqEmailSettingsForm::SMTPServerName() const
{
    return edtSMTPServerName->text();
}
void TvqEmailSettingsForm::SetSMTPServerName(const QString &aValue)
{
    ShowFromStart(edtSMTPServerName, aValue);
}
int TvqEmailSettingsForm::SMTPServerPort() const
{
    return PortOrRaise(edtSMTPServerPort->text());
}
void TvqEmailSettingsForm::SetSMTPServerPort(int aValue)
{
    edtSMTPServerPort->setText(QString::number(aValue));
}
QString TvqEmailSettingsForm::SMTPAuthType() const
{
    return cboSMTPAuthType->currentText();
}
// The text must match an entry exactly, upper and lower case included. An unknown value gives
// index -1, which leaves nothing selected, and SMTPAuthType() then returns an empty text.
void TvqEmailSettingsForm::SetSMTPAuthType(const QString &aValue)
{
    cboSMTPAuthType->setCurrentIndex(cboSMTPAuthType->findText(aValue));
}
QString TvqEmailSettingsForm::DownloadDir() const
{
    return edtDownloadDir->text();
}
void TvqEmailSettingsForm::SetDownloadDir(const QString &aValue)
{
    ShowFromStart(edtDownloadDir, aValue);
}
QString TvqEmailSettingsForm::UploadDir() const
{
    return edtUploadDir->text();
}
void TvqEmailSettingsForm::SetUploadDir(const QString &aValue)
{
    ShowFromStart(edtUploadDir, aValue);
}
QString TvqEmailSettingsForm::EmailAddress() const
{
    return edtEmailAddress->text();
}
void TvqEmailSettingsForm::SetEmailAddress(const QString &aValue)
{
    ShowFromStart(edtEmailAddress, aValue);
}
// Gives the password in force: the typed one if there is any, else the stored one. Reading the box
// alone would look empty whenever a password is saved but not retyped.
QString TvqEmailSettingsForm::PWD() const
{
    return edtPWD->text().isEmpty() ? FStoredPassword : edtPWD->text();
}

// The value never goes into the box, so a click that makes the text readable cannot reveal it. The
// grey placeholder is the only sign that a password is stored.
void TvqEmailSettingsForm::SetPWD(const QString &aValue)
{
    FStoredPassword = aValue;
    edtPWD->clear();
    edtPWD->setPlaceholderText(aValue.isEmpty() ? QString() : QStringLiteral("(saved; type to replace)"));
}

// ---------------------------------------------------------------------------------------------
// The script editor

TvqScriptEditorForm::TvqScriptEditorForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

TvqScriptEditorForm::~TvqScriptEditorForm() = default;

void TvqScriptEditorForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    // The flags leave out the close button, so the Close button and Escape are the ways out, and
    // both pass through reject().
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);
    setWindowTitle(QStringLiteral("Brevan Fast Script Editor"));
    imgBrevanLogo->hide();
    SetFormFont(font().family(), 11);
    SetClientSize(1000, 500);
    ScriptEdit = new TvqBaseSyntaxEdit(this, stPascal);
    ScriptEdit->setObjectName(QStringLiteral("ScriptEdit"));
    ScriptEdit->setCursor(Qt::IBeamCursor);
    ScriptEdit->setReadOnly(false);
    // Scripts are JavaScript: a body of statements run with the record's dataset as Q.
    ScriptEdit->setText(QStringLiteral("// Q is the record's dataset\n\n"));
    Place(ScriptEdit, 0, 0, 880, 471);
    Anchor(ScriptEdit, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // Needed for eventFilter to see the keys typed in the editor; without it Save would never
    // become available.
    ScriptEdit->installEventFilter(this);
    const auto button = [this](const QString &aCaption, int aTop) {
        auto *b = new QPushButton(aCaption, this);
        b->setAutoDefault(false);
        Place(b, 885, aTop, 90, 50);
        Anchor(b, Qt::TopEdge | Qt::RightEdge);
        return b;
    };
    btnTest = button(QStringLiteral("&Test"), 7);
    btnSave = button(QStringLiteral("&Save"), 65);
    // The enabled state of Save doubles as the mark for unsaved changes: a key press sets it, a
    // successful save clears it and reject() reads it. Switching the button for some other reason
    // would also change whether the user is asked on closing.
    btnSave->setEnabled(false);
    btnClose = button(QStringLiteral("&Close"), 122);
    setTabOrder(ScriptEdit, btnTest);
    setTabOrder(btnTest, btnSave);
    setTabOrder(btnSave, btnClose);
    connect(btnTest, &QPushButton::clicked, this, &TvqScriptEditorForm::btnTestClick);
    connect(btnSave, &QPushButton::clicked, this, &TvqScriptEditorForm::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TvqScriptEditorForm::btnCloseClick);
}

bool TvqScriptEditorForm::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // Any key typed in the editor counts as a change to save.
    if (aWatched == ScriptEdit && aEvent->type() == QEvent::KeyPress)
        btnSave->setEnabled(true);
    return TvqBaseInputForm::eventFilter(aWatched, aEvent);
}

// A number that finds no resource gives an empty editor but is still remembered as the target of a
// save. The text comes from the cached resource, not from a fresh read of the database.
void TvqScriptEditorForm::SetResourceID(int aValue)
{
    FResourceID = aValue;
    TvqResource *resource = ResourceByID(aValue);
    SetScriptContent(resource ? resource->ObjectProperties : QString());
}

// Setting the text from code makes no key press, so loading a script leaves Save disabled.
void TvqScriptEditorForm::SetScriptContent(const QString &aValue)
{
    FScriptContent = aValue;
    ScriptEdit->setText(aValue);
}

void TvqScriptEditorForm::btnTestClick()
{
    // Prefers the program's shared script module. Only when there is none does the form make one
    // of its own, at the first test, and keep it for the later ones.
    TDM *dm = DM;
    if (!dm) {
        if (!FOwnDM)
            FOwnDM = std::make_unique<TDM>();
        dm = FOwnDM.get();
    }
    dm->SynEdit = ScriptEdit;
    // The module can be the shared one and outlive this form, so the callback holds the editor by
    // QPointer and does nothing once the editor is gone.
    dm->OnErrorPosition = [editor = QPointer<TvqBaseSyntaxEdit>(ScriptEdit)](int aLine, int aColumn) {
        if (editor)
            editor->setCursorPosition(qMax(0, aLine - 1), qMax(0, aColumn - 1));
    };
    // The editor's present text is tested, saved or not, so a script can be tried before it is
    // written.
    dm->SetScriptContent(ScriptEdit->text());
    const QString result = dm->TestScript();
    // A compile error the module has told already, with its line.
    if (result == TDM::CompiledOK)
        Tell(result);
}

void TvqScriptEditorForm::btnSaveClick()
{
    // Numbers below 1 stand for "no resource". Without this test the UPDATE would run for a row
    // that SetResourceID never named.
    if (FResourceID < 1)
        throw Exception(QStringLiteral("Unable to save Script, no ResourceID provided"));
    // When writing is refused nothing has changed yet: Save stays enabled, so closing will still
    // ask about the unsaved script.
    if (!MetadataWriteAllowed(QStringLiteral("Resources")))
        return;
    const QString text = ScriptEdit->text();
    TvqQuery *q = ExecQ();
    // Its destructor closes the query on every way out of the method, including an exception from
    // ExecSQL, so the query object from ExecQ is not left open with this statement.
    struct TCloseAfter
    {
        TvqQuery *Q;
        ~TCloseAfter() { Q->CloseUnprepare(); }
    } closeAfter{q};
    q->CloseUnprepare();
    q->SetSQL(
        QStringLiteral(" UPDATE \"Resources\" SET \"ObjectProperties\" = :Script  WHERE \"ID\" = :ID "));
    // The script goes in as a parameter and not as part of the SQL text, because scripts contain
    // quotes and colons that would break the statement.
    q->ParamByName(QStringLiteral("Script"))->SetAsMemo(text);
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(FResourceID);
    q->ExecSQL();
    // The cached copy follows only after the UPDATE has succeeded. If ExecSQL raises, the cache
    // still matches the database and Save stays enabled. ShowScriptEditorForm relies on this step
    // to notice that something was saved.
    if (TvqResource *resource = ResourceByID(FResourceID))
        resource->ObjectProperties = text;
    ShowTimedMessage(QStringLiteral("Script saved"));
    btnSave->setEnabled(false);
}

void TvqScriptEditorForm::btnCloseClick()
{
    close();
}

void TvqScriptEditorForm::reject()
{
    // Close and Escape alike: unsaved changes are not dropped without a question.
    if (btnSave->isEnabled()) {
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        // Without a dialogs object the question cannot be asked, and the editor then stays open
        // rather than lose the text.
        if (!dialogs ||
            !dialogs->SimpleCheck(QStringLiteral("Script has been changed, are you sure you want to exit?")))
            return;
    }
    TvqBaseInputForm::reject();
}

// Returns the text last saved, or nothing when the stored script is the same as before. Text typed
// but not saved does not count, nor does a save that ends with the original text.
std::optional<QString> ShowScriptEditorForm(TvqResource &aResource)
{
    // A copy is needed, because aResource may be the very object that a save changes; a reference
    // would then compare the new text with itself.
    const QString before = aResource.ObjectProperties;
    TvqScriptEditorForm form;
    form.SetResourceID(aResource.ID);
    form.ShowModal();
    // Each save writes the cached resource: its text now is what was saved last.
    const TvqResource *cached = ResourceByID(aResource.ID);
    // If the resource is no longer in the cache, the old text stands in for it and the result is
    // "unchanged".
    const QString after = cached ? cached->ObjectProperties : before;
    if (after == before)
        return std::nullopt;
    return after;
}

// ---------------------------------------------------------------------------------------------
// The export choice

TvqBusObjExportForm::TvqBusObjExportForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

void TvqBusObjExportForm::CreateGUI()
{
    SetFormFont(font().family(), 10);
    setWindowTitle(QStringLiteral("Pick What to Export"));
    SetClientSize(314, 350);
    lbTitle = new QLabel(QStringLiteral("Business Objects SQL Export"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setFont(Bold(font(), 16));
    Place(lbTitle, 8, 16, 276, 23);
    // Every box starts ticked, so confirming at once exports all the parts. The width of 314 - 16
    // leaves 8 pixels free on either side.
    const auto box = [this](const QString &aName, const QString &aCaption, int aTop) {
        auto *b = new QCheckBox(aCaption, this);
        b->setObjectName(aName);
        b->setChecked(true);
        Place(b, 8, aTop, 314 - 16, 17);
        return b;
    };
    cbFunctions = box(QStringLiteral("cbFunctions"), QStringLiteral("Functions Called by Table"), 56);
    cbCreate = box(QStringLiteral("cbCreate"), QStringLiteral("Table CREATE SQL"), 87);
    cbBO = box(QStringLiteral("cbBO"), QStringLiteral("Business Objects Insert SQL"), 118);
    cbSearches = box(QStringLiteral("cbSearches"), QStringLiteral("Insert Searches"), 149);
    cbTypes = box(QStringLiteral("cbTypes"), QStringLiteral("Insert Types"), 180);
    cbStatus = box(QStringLiteral("cbStatus"), QStringLiteral("Insert Status"), 211);
    cbResources = box(QStringLiteral("cbResources"), QStringLiteral("INSERT Resources"), 242);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    Place(btnOK, 191, 271, 105, 27);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    Place(btnCancel, 191, 304, 105, 27);
    for (QPushButton *b : {btnOK, btnCancel})
        Anchor(b, Qt::RightEdge | Qt::BottomEdge);
    setTabOrder(cbFunctions, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, cbCreate);
    setTabOrder(cbCreate, cbBO);
    setTabOrder(cbBO, cbTypes);
    setTabOrder(cbTypes, cbSearches);
    setTabOrder(cbSearches, cbStatus);
    setTabOrder(cbStatus, cbResources);
    // The title in its large bold font needs more room than the design gave it: the dialog widens
    // (the buttons keep to its right edge) rather than cut the title off.
    const QSize title = lbTitle->sizeHint();
    Place(lbTitle, 8, 16, title.width(), qMax(23, title.height()));
    // The 16 stands for 8 pixels on either side. A title 330 wide gives a window 346 wide; one of
    // 298 or less leaves it at 314. This comes after the buttons are anchored, or they would not
    // move along with the right edge.
    if (title.width() + 16 > 314)
        SetClientSize(title.width() + 16, 350);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Set before accept() ends the modal showing, because ShowBusObjExportForm reads it
        // through Choice() as soon as ShowModal returns.
        ActionConfirmed = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        ActionConfirmed = false;
        reject();
    });
}

// The boxes are copied whatever button was pressed, so a caller has to look at Confirmed before it
// acts on the rest.
TvqBusObjExportChoice TvqBusObjExportForm::Choice() const
{
    TvqBusObjExportChoice choice;
    choice.Confirmed = ActionConfirmed;
    choice.Functions = cbFunctions->isChecked();
    choice.CreateScript = cbCreate->isChecked();
    choice.BusinessObjectRow = cbBO->isChecked();
    choice.Searches = cbSearches->isChecked();
    choice.Types = cbTypes->isChecked();
    choice.Status = cbStatus->isChecked();
    choice.Resources = cbResources->isChecked();
    return choice;
}

TvqBusObjExportChoice ShowBusObjExportForm(const QString &aName)
{
    Q_UNUSED(aName)
    // Made once and kept until the program quits, so its boxes keep the last choice.
    static QPointer<TvqBusObjExportForm> form;
    if (!form) {
        form = new TvqBusObjExportForm();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    // Closed by its frame it counts as Cancel: nothing is generated the user did not confirm.
    form->ActionConfirmed = false;
    form->ShowModal();
    return form->Choice();
}

// ---------------------------------------------------------------------------------------------
// The self-test selection

TvqFrameworkTestSelectionForm::TvqFrameworkTestSelectionForm(QWidget *aOwner)
    : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

void TvqFrameworkTestSelectionForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    imgBrevanLogo->hide();
    setWindowTitle(QStringLiteral("Brevan Application Framework Testing Form"));
    setSizeGripEnabled(true);
    // This comes before the panels exist, which works because Qt holds back the resize event of a
    // window that is not yet shown. resizeEvent uses the panels and buttons without testing them,
    // so it must not run before the rest of this method has.
    resize(720, 730);

    MainPanel = new QWidget(this);
    BusObjPanel = new QWidget(this);

    // The business objects below.
    BusObjLabel =
        new QLabel(QStringLiteral("Shift-Click to select the Business Objects to test"), BusObjPanel);
    BusObjLabel->setFont(Bold(font(), 12));
    BusObjLabel->move(10, 12);
    BusObjLabel->adjustSize();
    SelectUnSelectButton = new QPushButton(QStringLiteral("&Select/UnSelect"), BusObjPanel);
    BOListBox = new QListWidget(BusObjPanel);
    BOListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The names stand in alphabetical order whatever order they were given in, and BOList()
    // returns them in that order too.
    BOListBox->setSortingEnabled(true);
    // Items run down and then into the next column. Adjust lays them out again when the width
    // changes, which works together with the grid size set in resizeEvent.
    BOListBox->setFlow(QListView::TopToBottom);
    BOListBox->setWrapping(true);
    BOListBox->setResizeMode(QListView::Adjust);
    BOListBox->setToolTip(
        QStringLiteral("Edit this list to remove Business Objects you do not want to test"));

    // The commands at the top right.
    const auto button = [this](const QString &aCaption) {
        auto *b = new QPushButton(aCaption, MainPanel);
        b->setAutoDefault(false);
        return b;
    };
    ExecuteButton = button(QStringLiteral("&Execute"));
    UnselectAllButton = button(QStringLiteral("&Uncheck All"));
    CloseButton = button(QStringLiteral("&Close"));

    const auto heading = [this](const QString &aCaption, int aLeft, int aTop, int aPointSize) {
        auto *l = new QLabel(aCaption, MainPanel);
        l->setFont(Bold(font(), aPointSize));
        l->move(aLeft, aTop);
        l->adjustSize();
        return l;
    };
    // Group headings use the form's own size and the main ones 12 points. Should the font have no
    // point size, Bold leaves the size alone.
    const int group = font().pointSize();
    WhatToTest = heading(QStringLiteral("Framework SQL Tests:"), 10, 9, 12);
    heading(QStringLiteral("Application Tests"), 260, 9, 12);
    TableAttributesLabel = heading(QStringLiteral("Business Object SQL Scripts"), 10, 35, group);
    OtherTestsLabel = heading(QStringLiteral("Other System SQL Scripts"), 10, 159, group);
    DatabaseSchemaLabel = heading(QStringLiteral("Database Schema Elements"), 10, 250, group);
    AppUILabel = heading(QStringLiteral("Application User Elements"), 260, 35, group);
    EditFormsLabel = heading(QStringLiteral("Edit Form Tests"), 260, 231, group);

    const auto box = [this](const QString &aCaption, int aLeft, int aTop, int aWidth, bool aChecked) {
        auto *b = new QCheckBox(aCaption, MainPanel);
        // The given width is only a minimum: where the font makes the caption wider, the box grows
        // to fit. A caption that needs 130 pixels gets 130, not the 97 asked for.
        b->setGeometry(aLeft, aTop, qMax(aWidth, b->sizeHint().width()), 17);
        b->setChecked(aChecked);
        return b;
    };
    TestDiaryScriptsCheckBox = box(QStringLiteral("Diary Scripts"), 10, 53, 97, true);
    TestViewScriptsCheckBox = box(QStringLiteral("View Scripts"), 10, 72, 97, true);
    TestListScriptsCheckBox = box(QStringLiteral("List Scripts"), 10, 91, 97, true);
    TestDisplayScriptsCheckBox = box(QStringLiteral("Display Scripts"), 10, 110, 97, true);
    TestSummaryScriptsCheckBox = box(QStringLiteral("Summary Scripts"), 10, 129, 97, true);
    TestSearchesCheckBox = box(QStringLiteral("Test Selected Bus Obj \"Searches\" SQL"), 10, 177, 217, false);
    TestResourcesCheckBox = box(QStringLiteral("Test the \"Resources\" Table SQL"), 10, 196, 249, true);
    ShowResourcesCheckBox = box(QStringLiteral("Open all \"Resources\" (caution)"), 10, 215, 249, false);
    TestDatabaseViewsCheckBox = box(QStringLiteral("Views"), 10, 274, 217, true);
    TestDatabaseFunctionsCheckBox =
        box(QStringLiteral("Database Functions (\"prepare\" only)"), 10, 293, 217, false);
    TestDatabaseProceduresCheckBox =
        box(QStringLiteral("Database Procedures (\"prepare\" only)"), 10, 312, 217, false);
    TestInternalSQLCheckBox = box(QStringLiteral("Internal Framework SQL"), 10, 331, 217, false);
    TestAppGridsCheckBox = box(QStringLiteral("Open 10 View-Grids with minimal SQL"), 260, 53, 217, true);
    TestRelationshipsCheckBox =
        box(QStringLiteral("Test Parent/Detail/Child Relationships"), 260, 72, 217, true);
    TestImagesGridCheckBox = box(QStringLiteral("Open the \"Images Grid\""), 260, 91, 217, false);
    TestUIDDashboardCheckBox = box(QStringLiteral("Open the \"UID Dashboard\""), 260, 110, 217, false);
    TestCSVImportUtilCheckBox =
        box(QStringLiteral("Open the \"CSV Data-Import utility\""), 260, 129, 217, false);
    TestDBMgtUtilCheckBox = box(QStringLiteral("Open the \"DB Management Utility\""), 260, 148, 217, false);
    TestDBModellerCheckBox = box(QStringLiteral("Open the \"DB Modeller\""), 260, 167, 217, false);
    TestResourcesTreeCheckBox = box(QStringLiteral("Open the \"Resources Treeview\""), 260, 186, 217, false);
    TestDataUpdateFormCheckBox = box(QStringLiteral("Open the \"Data Update Form\""), 260, 205, 217, false);
    TestEditformsOpenCheckBox = box(QStringLiteral("Open Selected Edit-Forms"), 260, 255, 217, false);
    TestEditformsDashboardsCheckBox =
        box(QStringLiteral("Open Selected Edit-Form Data-Dashboards"), 260, 274, 297, false);
    TestEditformsReportsCheckBox =
        box(QStringLiteral("Open Selected Edit-Form Reports"), 260, 293, 297, false);
    TestEditformsEditCheckBox = box(QStringLiteral("Edit data in Selected Edit-Forms"), 260, 311, 217, false);
    TestEditformsInsertCheckBox =
        box(QStringLiteral("Insert Data in Selected Edit-Form Windows"), 260, 330, 217, false);
    TestEditformsActionsCheckBox =
        box(QStringLiteral("Call \"Actions\" in Selected Edit-Forms"), 260, 349, 217, false);
    // Connected to clicked and not to toggled, so only the user's own click brings the warning.
    // Unticking the boxes from code, as Uncheck All does, stays silent.
    for (QCheckBox *b :
         {TestEditformsEditCheckBox, TestEditformsInsertCheckBox, TestEditformsActionsCheckBox})
        connect(b, &QCheckBox::clicked, this, [this, b] { WarnOfDataChange(b); });

    connect(ExecuteButton, &QPushButton::clicked, this, &TvqFrameworkTestSelectionForm::ExecuteButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TvqFrameworkTestSelectionForm::CloseButtonClick);
    connect(UnselectAllButton, &QPushButton::clicked, this,
            &TvqFrameworkTestSelectionForm::UnselectAllButtonClick);
    connect(SelectUnSelectButton, &QPushButton::clicked, this,
            &TvqFrameworkTestSelectionForm::SelectUnSelectButtonClick);
}

// Places by hand everything that depends on the window size, with no layout objects. Since the
// first resize event comes when the window is shown, this also gives these widgets their first
// positions.
void TvqFrameworkTestSelectionForm::resizeEvent(QResizeEvent *event)
{
    TvqBaseInputForm::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The business-object panel takes the bottom 310 pixels, the main panel the rest.
    MainPanel->setGeometry(0, 0, w, qMax(0, h - 310));
    BusObjPanel->setGeometry(0, qMax(0, h - 310), w, 310);
    // The 144 is the button's width of 120 plus a margin of 24 at the right. In a window 720 wide
    // the button runs from 576 to 696.
    SelectUnSelectButton->setGeometry(w - 144, 8, 120, 32);
    // The list fills the lower 260 of the panel's 310 pixels; the 50 above it hold the label and
    // the button.
    BOListBox->setGeometry(0, 310 - 260, w, 260);
    // Five columns.
    BOListBox->setGridSize(QSize(qMax(40, (w - 24) / 5), BOListBox->fontMetrics().height() + 6));
    ExecuteButton->setGeometry(w - 144, 8, 120, 32);
    UnselectAllButton->setGeometry(w - 144, 48, 120, 32);
    CloseButton->setGeometry(w - 144, 88, 120, 32);
}

// Goes by the tick and not by the highlighted selection: with A and C ticked and B not, the result
// is "A,C". With no tick at all it is empty.
QString TvqFrameworkTestSelectionForm::BOList() const
{
    QStringList names;
    for (int i = 0; i < BOListBox->count(); ++i)
        if (BOListBox->item(i)->checkState() == Qt::Checked)
            names << BOListBox->item(i)->text();
    return names.join(QLatin1Char(','));
}

// Replaces the whole list, and every name starts ticked. BOList() therefore returns all of them
// until the user removes some ticks.
void TvqFrameworkTestSelectionForm::SetBOList(const QString &aValue)
{
    TStringList list;
    list.SetCommaText(aValue);
    BOListBox->clear();
    for (int i = 0; i < list.Count(); ++i) {
        auto *item = new QListWidgetItem(list.Strings(i), BOListBox);
        // The flag lets the user change the tick; the check state set after it is what makes the
        // box appear.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

bool TvqFrameworkTestSelectionForm::ExecuteEnabled() const
{
    return ExecuteButton->isEnabled();
}

void TvqFrameworkTestSelectionForm::SetExecuteEnabled(bool aValue)
{
    ExecuteButton->setEnabled(aValue);
}

void TvqFrameworkTestSelectionForm::ExecuteButtonClick()
{
    // Switched off before the handler runs, so that a second click cannot start the tests again in
    // the middle of a run. This method does not switch it on again: CloseButtonClick does, and the
    // owner can through SetExecuteEnabled.
    SetExecuteEnabled(false);
    if (OnExecute)
        OnExecute(ExecuteButton);
    else
        Tell(QStringLiteral("No code associated with this button click, sorry"));
}

void TvqFrameworkTestSelectionForm::CloseButtonClick()
{
    // Makes the button usable again for the next showing of the same form.
    SetExecuteEnabled(true);
    close();
}

void TvqFrameworkTestSelectionForm::UnselectAllButtonClick()
{
    // Searches only the main panel, so the ticks in the list of business objects below stay as
    // they are.
    for (QCheckBox *b : MainPanel->findChildren<QCheckBox *>())
        b->setChecked(false);
}

// Unticks everything only when every name is ticked; otherwise it ticks them all. With three of
// five ticked, the first click gives five and the second none. An empty list is left alone.
void TvqFrameworkTestSelectionForm::SelectUnSelectButtonClick()
{
    bool all = true;
    for (int i = 0; i < BOListBox->count() && all; ++i)
        all = BOListBox->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < BOListBox->count(); ++i)
        BOListBox->item(i)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
}

// Warns only when the box is being ticked, and leaves it ticked: this is advice and not a
// question. The caption goes into the message, so one method serves all three boxes.
void TvqFrameworkTestSelectionForm::WarnOfDataChange(QCheckBox *aBox)
{
    if (!aBox->isChecked())
        return;
    Tell(QStringLiteral(
             "Take care, running the \"%1\" test will permanently alter data, only run this test on a "
             "trial NOT production database. \rNOTE\rSome of these processes may require user "
             "interaction, so these tests CANNOT be run unattended")
             .arg(aBox->text()));
}

// clang-format off
bool TvqFrameworkTestSelectionForm::TestDatabaseFunctions() const { return TestDatabaseFunctionsCheckBox->isChecked(); }
// Like the other readers in this block, it asks the box at the moment of the call. A run that
// calls them one after another sees the ticks as they are then, not a copy taken when Execute was
// pressed.
bool TvqFrameworkTestSelectionForm::TestDatabaseProcedures() const { return TestDatabaseProceduresCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestDatabaseViews() const { return TestDatabaseViewsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestDiaryScripts() const { return TestDiaryScriptsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestSummaryScripts() const { return TestSummaryScriptsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestDisplayScripts() const { return TestDisplayScriptsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestListScripts() const { return TestListScriptsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestResources() const { return TestResourcesCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestSearches() const { return TestSearchesCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestViewScripts() const { return TestViewScriptsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestAppGrids() const { return TestAppGridsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestRelationships() const { return TestRelationshipsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestEditFormsOpen() const { return TestEditformsOpenCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestEditformsDashboards() const { return TestEditformsDashboardsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestEditformsReports() const { return TestEditformsReportsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestEditFormsEdit() const { return TestEditformsEditCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestEditFormsInsert() const { return TestEditformsInsertCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestEditFormsActions() const { return TestEditformsActionsCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestImagesGrid() const { return TestImagesGridCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestUIDDashboard() const { return TestUIDDashboardCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestCSVImportUtil() const { return TestCSVImportUtilCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestDBModeller() const { return TestDBModellerCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestDBMgtUtil() const { return TestDBMgtUtilCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestResourcesTree() const { return TestResourcesTreeCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestDataUpdateForm() const { return TestDataUpdateFormCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::ShowResources() const { return ShowResourcesCheckBox->isChecked(); }
bool TvqFrameworkTestSelectionForm::TestInternalSQL() const { return TestInternalSQLCheckBox->isChecked(); }
// clang-format on
