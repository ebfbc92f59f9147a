// The registry settings dialog: what it shows, what "Save Settings" hands back, the port it refuses,
// and the password reset that writes the protected password at once.
#include "tools_fixture.h"

#include "data/uDataHooks.h"
#include "data/uSecrets.h"
#include "data/uSysRegSettings.h"
#include "tools/uSysRegSettingsForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds the values the dialog is opened with. Only the password varies, so the tests can compare
// what comes back with the fixed name Data and port 12010.
TvqSysRegSettingsFormValues Given(const QString &aPassword)
{
    TvqSysRegSettingsFormValues v;
    v.AppName = QStringLiteral("HaldenRegTest");
    v.DatabasePassword = aPassword;
    v.DatabasePath = QStringLiteral("/srv/db");
    v.DatabaseName = QStringLiteral("Data");
    v.Port = 12010;
    return v;
}

TvqSysRegSettingsForm &Form(QDialog &aDialog)
{
    auto *form = qobject_cast<TvqSysRegSettingsForm *>(&aDialog);
    EXPECT_NE(form, nullptr);
    return *form;
}

// Reads the raw DBP value from the registry without going through the form, so a protected
// password comes back still protected. An application whose key cannot be opened gives "<no key>",
// which keeps that case apart from a key with an empty DBP.
QString StoredDBP(const QString &aApp)
{
    TvqRegistry reg;
    if (!reg.OpenKey(QStringLiteral("\\SOFTWARE\\Brevan\\") + aApp, false))
        return QStringLiteral("<no key>");
    return reg.ReadString(QStringLiteral("DBP"));
}

} // namespace

TEST_F(TToolsTest, RegistryFormIsTheDataLayersWindowAndHandsBackWhatSaveSettingsKept)
{
    TvqSysRegSettingsFormValues values = Given(QStringLiteral("stored-password"));
    // Queued before the call below because the dialog runs modally: the driver plays the user
    // while it is open, and its return value stands for the dialog's result.
    Drivers << [](QDialog &aDialog) {
        TvqSysRegSettingsForm &f = Form(aDialog);
        EXPECT_EQ(f.windowTitle(),
                  QStringLiteral("Edit and Confirm System Registry Settings for HaldenRegTest"));
        EXPECT_EQ(f.lblPasswordPresent->text(), QStringLiteral("a password is saved for this application"));
        EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("edtPassword")), nullptr)
            << "the password is changed only through the reset";
        EXPECT_TRUE(f.edtApplication->isReadOnly());
        // The apostrophe and the double quotes must come back unchanged in DatabaseName.
        f.edtDatabaseName->setText(QStringLiteral("Stock's \"db\""));
        f.edtRemoteIP->setText(QStringLiteral("127.0.0.1"));
        f.edtPort->setText(QString());
        f.btnSaveSettings->click();
        return int(QDialog::Accepted);
    };
    // The dialog is reached through the data layer's hook, not constructed here. The struct goes
    // in with the stored settings and carries the kept edits back out.
    DataSeam().SysRegSettingsForm(values);
    EXPECT_TRUE(values.ChangesMade);
    EXPECT_EQ(values.DatabaseName, QStringLiteral("Stock's \"db\""));
    EXPECT_EQ(values.RemoteIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(values.Port, 0) << "a blank port is read back as 0";
    EXPECT_EQ(values.DatabasePassword, QStringLiteral("stored-password"));
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage),
              QStringList{QStringLiteral("Changes will be saved when you close")});
}

TEST_F(TToolsTest, RegistryFormClosedWithoutSaveOrWithABadPortChangesNothing)
{
    // The empty text stands for closing without a save. "12x10" is not a number and 70000 is above
    // 65535, the highest port, so both must be refused when saving.
    for (const char *port : {"", "12x10", "70000"}) {
        SCOPED_TRACE(port);
        TvqSysRegSettingsFormValues values = Given(QString());
        Drivers << [port](QDialog &aDialog) {
            TvqSysRegSettingsForm &f = Form(aDialog);
            EXPECT_TRUE(f.lblPasswordPresent->text().isEmpty());
            f.edtDatabaseName->setText(QStringLiteral("Other"));
            // Only a non-empty port is typed and saved. For "" the edited database name is
            // abandoned with the dialog, and must not reach values.
            if (*port) {
                f.edtPort->setText(QString::fromLatin1(port));
                f.btnSaveSettings->click();
            }
            return int(QDialog::Rejected);
        };
        // Messages pile up over the rounds of this loop, so the check is on the difference: one
        // more for a refused port, none for a plain close.
        const int messagesBefore = int(Told(TvqDialogKind::Message).size());
        DataSeam().SysRegSettingsForm(values);
        EXPECT_FALSE(values.ChangesMade);
        EXPECT_EQ(values.DatabaseName, QStringLiteral("Data"));
        EXPECT_EQ(int(Told(TvqDialogKind::Message).size()), messagesBefore + (*port ? 1 : 0));
    }
}

TEST_F(TToolsTest, PasswordResetChecksTheOldOneAndStoresTheNewOneProtected)
{
    const QString app = QStringLiteral("HaldenRegTest");
    TvqRegistry reg;
    // Creates the application's key if it is absent. The reset needs an existing key, as the last
    // test here shows.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Brevan\\") + app, true));
    reg.WriteString(QStringLiteral("DBP"), ProtectSecret(QStringLiteral("old-password")));
    reg.Flush();

    const struct
    {
        const char *Name;
        // The replies to the successive prompts: the old password, the new one, and another new
        // one if the first is refused. An empty list cancels the first prompt.
        QStringList Answers;
        QString Stored; // the password the settings hold afterwards
        // How often the length message is expected. "12345678" has exactly eight characters and is
        // refused, "123456789" has nine and passes, so that case expects one.
        int LengthMessages;
    } cases[] = {
        {"wrong old password", {QStringLiteral("not-it")}, QStringLiteral("old-password"), 0},
        {"cancelled", {}, QStringLiteral("old-password"), 0},
        {"eight then nine characters",
         {QStringLiteral("old-password"), QStringLiteral("12345678"), QStringLiteral("123456789")},
         QStringLiteral("123456789"),
         1},
        {"a quote and Unicode",
         {QStringLiteral("old-password"), QStringLiteral("p'w\"\\ünï-long")},
         QStringLiteral("p'w\"\\ünï-long"),
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts the old password back for each case, since a case that succeeds leaves its new one
        // in the registry.
        reg.WriteString(QStringLiteral("DBP"), ProtectSecret(QStringLiteral("old-password")));
        reg.Flush();
        TvqSysRegSettingsForm form(nullptr);
        form.SetAppName(app);
        form.SetDatabasePassword(QStringLiteral("old-password"));
        // Drops what earlier cases left behind, because the count of length messages below is
        // exact for one case.
        Responder.Asked.clear();
        for (const QString &a : c.Answers)
            Responder.Answer(a);
        if (c.Answers.isEmpty())
            Responder.Cancel();
        // The prompts run inside this click, so the answers had to be queued first. Nothing
        // pending afterwards shows that each queued answer was asked for.
        form.btnResetPassword->click();
        EXPECT_EQ(Responder.Pending(), 0);
        const QString stored = StoredDBP(app);
        EXPECT_TRUE(IsProtectedSecret(stored)) << "never kept under the old scrambler";
        EXPECT_EQ(UnprotectSecret(stored), c.Stored);
        // The form must hold the same password as the registry, whether the reset went through or
        // was given up.
        EXPECT_EQ(form.DatabasePassword(), c.Stored);
        EXPECT_EQ(int(Told(TvqDialogKind::Message)
                          .count(QStringLiteral("Password should be more than 8 characters long please."))),
                  c.LengthMessages);
        for (const QString &told : Told(TvqDialogKind::Message))
            EXPECT_FALSE(told.contains(QStringLiteral("not-it"))) << "the typed text is never repeated";
        // The settings component reads what the reset wrote.
        TvqSysRegSettings settings(nullptr, app);
        EXPECT_EQ(settings.DatabasePassword, c.Stored);
    }
}

TEST_F(TToolsTest, PasswordResetWithoutTheApplicationsKeyStoresNothing)
{
    TvqSysRegSettingsForm form(nullptr);
    form.SetAppName(QStringLiteral("NoSuchHaldenApp"));
    // Calls the storing step directly, without prompts. As the key cannot be opened, the message
    // must name it in full, no key may be created, and the form must not take over a password that
    // was not stored.
    form.SetRegistryPassword(QStringLiteral("123456789"));
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        QStringList{QStringLiteral("Unable to open registry key: "
                                   "\"\\HKEY_CURRENT_USER\\SOFTWARE\\Brevan\\NoSuchHaldenApp\", cannot save "
                                   "changed password")});
    EXPECT_EQ(StoredDBP(QStringLiteral("NoSuchHaldenApp")), QStringLiteral("<no key>"));
    EXPECT_TRUE(form.DatabasePassword().isEmpty());
}
