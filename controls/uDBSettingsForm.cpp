/*
 * Lets the user edit the settings for connecting to a database and tells whether they are to be
 * applied. ShowDBSettingsForm copies the values into the boxes, shows the window modally and
 * copies the texts back; the Apply flag, not the dialog's result, tells its caller what the user
 * decided. The Apply button becomes available through the event filter, which watches the keys
 * pressed in the boxes. The port is the one value that has to be converted, so it is read last and
 * a bad one withdraws Apply.
 */
#include "controls/uDBSettingsForm.h"

#include "data/uDBLogOn.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/rtl/Exception.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TvqDBSettingsForm::TvqDBSettingsForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    // Called from this constructor because a virtual call from the base constructor would not
    // reach this class.
    CreateGUI();
    Apply = false;
}

void TvqDBSettingsForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    setWindowTitle(QStringLiteral("Select Database"));
    SetClientSize(430, 160);
    setSizeGripEnabled(true);

    const auto label = [this](const QString &name, const QString &caption, int top, int width) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        Place(l, 6, top, width, 15);
        return l;
    };
    lblDBName = label(QStringLiteral("lblDBName"), QStringLiteral("Database / Password:"), 12, 126);
    lbReportsDir = label(QStringLiteral("lbReportsDir"), QStringLiteral("Local IP / Port:"), 39, 86);
    lbDatabaseDir = label(QStringLiteral("lbDatabaseDir"), QStringLiteral("Main Program Folder"), 67, 118);

    // Builds one box. The event filter is installed on each of them, so a key in whichever box the
    // user edits enables the Apply button.
    const auto edit = [this](const QString &name, const QString &text, int left, int top, int width) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(name);
        Place(e, left, top, width, 21);
        e->installEventFilter(this);
        return e;
    };
    edtDatabaseName = edit(QStringLiteral("edtDatabaseName"), QString(), 130, 10, 140);
    edtPassword = edit(QStringLiteral("edtPassword"), QString(), 280, 10, 120);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtRemoteIP = edit(QStringLiteral("edtRemoteIP"), QStringLiteral("127.0.0.1"), 130, 37, 110);
    edtPort = edit(QStringLiteral("edtPort"), QStringLiteral("12010"), 250, 37, 70);
    edtMainFolder = edit(QStringLiteral("edtMainFolder"), QString(), 130, 65, 270);
    const QString hint =
        QStringLiteral("Enter the IP address for the local EDBSRVR.exe running on this computer."
                       "Leave blank if not required.");
    for (QLineEdit *e : {edtPassword, edtRemoteIP, edtPort})
        e->setToolTip(hint);
    for (QLineEdit *e : {edtPassword, edtRemoteIP, edtPort, edtMainFolder})
        Anchor(e, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    Place(CancelButton, 286, 93, 58, 23);
    CloseButton = new QPushButton(QStringLiteral("Apply"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // With auto-default off for both buttons, Enter in a box presses neither, so settings are not
    // applied by accident while typing.
    CloseButton->setAutoDefault(false);
    CloseButton->setEnabled(false);
    Place(CloseButton, 349, 93, 58, 23);
    for (QPushButton *b : {CancelButton, CloseButton}) {
        b->setFlat(false);
        b->setAttribute(Qt::WA_Hover);
        Anchor(b, Qt::RightEdge | Qt::BottomEdge);
    }
    setTabOrder(edtDatabaseName, edtPassword);
    setTabOrder(edtPassword, edtRemoteIP);
    setTabOrder(edtRemoteIP, edtPort);
    setTabOrder(edtPort, edtMainFolder);
    setTabOrder(edtMainFolder, CancelButton);
    setTabOrder(CancelButton, CloseButton);

    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(CloseButton, &QPushButton::clicked, this, [this] {
        // Set before accept() ends the modal loop, because ShowDBSettingsForm reads the flag right
        // after it. Cancel and the close box leave it false.
        Apply = true;
        CloseButton->setEnabled(false);
        accept();
    });
}

bool TvqDBSettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    // The key is just noticed, not swallowed: the box still receives it through the base class.
    // Any key counts, also one that changes no text.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched))
        CloseButton->setEnabled(true);
    return TvqBaseInputForm::eventFilter(watched, event);
}

QString TvqDBSettingsForm::DatabaseName() const
{
    return edtDatabaseName->text();
}

void TvqDBSettingsForm::SetDatabaseName(const QString &aValue)
{
    edtDatabaseName->setText(aValue);
}

QString TvqDBSettingsForm::DBPassword() const
{
    return edtPassword->text();
}

void TvqDBSettingsForm::SetDBPassword(const QString &aValue)
{
    edtPassword->setText(aValue);
}

QString TvqDBSettingsForm::RemoteIP() const
{
    return edtRemoteIP->text();
}

void TvqDBSettingsForm::SetRemoteIP(const QString &aValue)
{
    edtRemoteIP->setText(aValue);
}

QString TvqDBSettingsForm::ConfigFolder() const
{
    return edtMainFolder->text();
}

void TvqDBSettingsForm::SetConfigFolder(const QString &aValue)
{
    edtMainFolder->setText(aValue);
}

int TvqDBSettingsForm::Port() const
{
    // Spaces around the number are ignored: " 12010 " gives 12010. A box that holds nothing but
    // spaces is not empty and raises the error, and the message quotes the text as typed.
    const QString text = edtPort->text();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return port;
}

void TvqDBSettingsForm::SetPort(int aValue)
{
    // Written without group separators, so Port() can read the text back; a port of 0 is shown as
    // "0", not as an empty box.
    edtPort->setText(QString::number(aValue));
}

void ShowDBSettingsForm(TvqDBSettingsValues &aValues)
{
    TvqDBSettingsForm form;
    form.SetDatabaseName(aValues.DatabaseName);
    form.SetDBPassword(aValues.DBPassword);
    form.SetRemoteIP(aValues.RemoteIP);
    form.SetConfigFolder(aValues.ConfigFolder);
    form.SetPort(aValues.Port);
    // Settings that already name a database can be applied unchanged; without a name the user has
    // to press a key in a box first.
    form.CloseButton->setEnabled(!aValues.DatabaseName.isEmpty());
    form.ShowModal();
    // The texts are copied back after a cancel as well, so the caller must look at Apply before
    // using them.
    aValues.DatabaseName = form.DatabaseName();
    aValues.DBPassword = form.DBPassword();
    aValues.RemoteIP = form.RemoteIP();
    aValues.ConfigFolder = form.ConfigFolder();
    aValues.Apply = form.Apply;
    try {
        // Read last because it can throw: by then the other values are in place, and aValues.Port
        // keeps its old number. The message is shown just when the user applied; after a cancel a
        // bad port is dropped silently.
        aValues.Port = form.Port();
    } catch (const EConvertError &e) {
        // Nothing is connected with a port that is not a number.
        if (aValues.Apply && GlobalDialogs())
            GlobalDialogs()->ShowMessage(e.Message());
        aValues.Apply = false;
    }
}
