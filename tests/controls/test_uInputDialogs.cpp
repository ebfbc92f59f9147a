/*
 * Drives the list, table, password, database and mailbox dialogs without a user. Many tests set
 * widgets and click buttons on a form directly; where a dialog runs modally, a function queued in
 * Drivers beforehand works it and returns its result. The messages that the forms put up are
 * gathered and read back with Told. The tests on TLogOnTest go on to the settings store and the
 * database connection, and look at the stored text itself to see that a password is protected or
 * left out.
 */
#include "logon_fixture.h"

#include "controls/uChangePasswordForm.h"
#include "controls/uDBSettingsForm.h"
#include "controls/uInputDialogs.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uSecrets.h"
#include "data/uSystemDB.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "tests/support/ServerFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

QStringList Texts(const TvqOrderableListForm &aForm)
{
    return aForm.Items();
}

} // namespace

TEST_F(TDialogTest, OrderableListMovesOnlyWhereItCan)
{
    TvqOrderableListForm form;
    // Each item carries its text in upper case as its object, so a later check can tell whether
    // the object travels with the text.
    for (const char *t : {"a", "b", "c"})
        form.Add(QString::fromLatin1(t), QString::fromLatin1(t).toUpper());
    int saves = 0;
    form.OnNeedToSaveChanges = [&](QObject *aSender) {
        EXPECT_EQ(aSender, &form);
        ++saves;
    };

    form.MoveUp(); // nothing selected
    // The first row cannot go up and the last cannot go down. Neither try may set Changed, since
    // closing would then save an order that is the same as before.
    form.MainList->setCurrentRow(0);
    form.MoveUp();
    form.MainList->setCurrentRow(2);
    form.MoveDown();
    EXPECT_FALSE(form.Changed);
    EXPECT_EQ(Texts(form), (QStringList{"a", "b", "c"}));

    form.MainList->setCurrentRow(0);
    form.MoveDown();
    EXPECT_TRUE(form.Changed);
    EXPECT_EQ(Texts(form), (QStringList{"b", "a", "c"}));
    // The selection moves along with the item, so pressing the button again goes on moving the
    // same one.
    EXPECT_EQ(form.MainList->currentRow(), 1);

    // A drag from "c" onto "b" puts it there; a drop beside the items does nothing.
    form.MainList->setCurrentRow(2);
    // StartDrag takes the current row as its source, so row 2 is selected first. Dropping on row 0
    // inserts "c" there and shifts the others down: b, a, c becomes c, b, a, where a plain swap
    // would give c, a, b.
    form.StartDrag();
    form.DropOn(0);
    EXPECT_EQ(Texts(form), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(form.ItemObject(0).toString(), QStringLiteral("C"));
    form.StartDrag();
    // A row of -1 stands for a place with no item under it.
    form.DropOn(-1);
    EXPECT_EQ(Texts(form), (QStringList{"c", "b", "a"}));

    // The handler runs on closing, once for the moves together, and the message about no changes
    // stays away.
    form.show();
    form.close();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).isEmpty());
}

TEST_F(TDialogTest, OrderableListClosedUnchangedSaysSo)
{
    TvqOrderableListForm form;
    form.Add(QStringLiteral("a"));
    int saves = 0;
    form.OnNeedToSaveChanges = [&](QObject *) { ++saves; };
    form.show();
    form.close();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage), QStringList{QStringLiteral("no changes made")});
}

TEST_F(TDialogTest, OrderableListEscapeLeavesAsTheCloseBoxDoes)
{
    TvqOrderableListForm form;
    for (const char *t : {"a", "b"})
        form.Add(QString::fromLatin1(t));
    int saves = 0;
    form.OnNeedToSaveChanges = [&](QObject *) { ++saves; };
    form.show();
    // The key goes to the list and not to the form, so this also shows that Escape gets past the
    // list and still takes the way of the close box.
    QTest::keyClick(form.MainList, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage), QStringList{QStringLiteral("no changes made")});

    // The same form is shown again, this time with a move made, so Escape must now run the save
    // handler.
    form.show();
    form.MainList->setCurrentRow(0);
    form.MoveDown();
    QTest::keyClick(form.MainList, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(saves, 1);
}

TEST_F(TDialogTest, CheckBoxListByTag)
{
    TvqCheckBoxListForm form;
    form.AddItems(QStringList{QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")});
    EXPECT_EQ(form.Count, 3);
    // The form grows by 30 for each box on top of a fixed 106, here 90 + 106 = 196.
    EXPECT_EQ(form.height(), 3 * 30 + 106);
    form.SetSelected(1, true);
    EXPECT_TRUE(form.GetSelected(1));
    EXPECT_FALSE(form.GetSelected(0));
    // An index past the last box answers false instead of failing; the same holds for index 1
    // after Clear.
    EXPECT_FALSE(form.GetSelected(7));
    // Execute does not return until the dialog is finished, so the function that clicks OK is
    // queued before the call.
    Drivers << [](QDialog &aDialog) {
        static_cast<TvqCheckBoxListForm &>(aDialog).btnOK->click();
        return aDialog.result();
    };
    EXPECT_TRUE(form.Execute());
    // Escape at the next showing is no OK.
    Drivers << [](QDialog &aDialog) {
        QTest::keyClick(&aDialog, Qt::Key_Escape);
        return aDialog.result();
    };
    // The OK of the first showing must not linger as the answer of the second.
    EXPECT_FALSE(form.Execute());
    form.Clear();
    EXPECT_EQ(form.Count, 0);
    EXPECT_FALSE(form.GetSelected(1));
}

// The names of the two counts are swapped against the spin boxes: spnRowCount comes back from
// TableColCount and spnColCount from TableRowCount. Code that builds the table relies on this, so
// both sides have to change together.
TEST_F(TDialogTest, HtmlTableCountsAsTheEditorReadsThem)
{
    TvqHTMLTableDialog form;
    form.spnRowCount->setValue(3);
    form.spnColCount->setValue(5);
    form.cbIncludeHeader->setChecked(true);
    // The editor builds TableColCount rows of TableRowCount columns: 3 rows, 5 columns.
    EXPECT_EQ(form.TableColCount(), 3);
    EXPECT_EQ(form.TableRowCount(), 5);
    EXPECT_EQ(form.TableHeaderCount(), 1);
    EXPECT_EQ(form.TableWidth(), 90);
    // A width above 100 is held at 100; the 90 before it is what an untouched form gives.
    form.spnTableWidth->setValue(250);
    EXPECT_EQ(form.TableWidth(), 100);

    form.show();
    form.btnCancel->click();
    EXPECT_TRUE(form.UserCancelled);
    form.show(); // each showing starts afresh
    EXPECT_FALSE(form.UserCancelled);
    form.btnOK->click();
    EXPECT_FALSE(form.UserCancelled);
}

TEST_F(TDialogTest, ChangePasswordWithoutACurrentPasswordClosesAtOnce)
{
    TvqChangePasswordForm form;
    // Rejected is 0, which is also the result of a fresh dialog. Starting from -1 makes sure that
    // the value was set by FormActivate.
    form.setResult(-1);
    form.FormActivate();
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{QStringLiteral(
                  "Unable to validate user or password, unable to open Change-Password Window")});
}

TEST_F(TDialogTest, ChangeBecomesUsableOneKeyEarlyAndReportsAMismatch)
{
    TvqChangePasswordForm form;
    form.CurrentPassword = QStringLiteral("Secret#1");
    // setText does not move the focus, so the check that belongs to leaving the box is called by
    // hand. It returns false and puts up the first of the two messages compared below.
    form.lbCurrPassWord->setText(QStringLiteral("Secret#9"));
    EXPECT_FALSE(form.lbCurrPassWordExit());
    form.lbNewPassWord1->setText(QStringLiteral("abcdefg"));
    // Typed key by key, because the button is switched by keystrokes in this box. It comes on at
    // the sixth key although "abcdex" differs from "abcdefg": the two texts are not compared until
    // the click.
    QTest::keyClicks(form.lbNewPassWord2, QStringLiteral("abcde"));
    EXPECT_FALSE(form.btnChangePword->isEnabled());
    QTest::keyClicks(form.lbNewPassWord2, QStringLiteral("x"));
    EXPECT_TRUE(form.btnChangePword->isEnabled());
    EXPECT_FALSE(form.btnOK->isEnabled());
    // A mismatch empties both boxes and leaves PasswordChanged false, yet OK becomes usable, so OK
    // alone does not mean that there is a new password.
    form.btnChangePword->click();
    EXPECT_FALSE(form.PasswordChanged);
    EXPECT_TRUE(form.lbNewPassWord1->text().isEmpty());
    EXPECT_TRUE(form.lbNewPassWord2->text().isEmpty());
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_EQ(Told(TvqDialogKind::Message),
              (QStringList{
                  QStringLiteral("The password you have entered does not match the saved one, please retry"),
                  QStringLiteral("The two new passwords you have entered do not match, please retry")}));

    // Six characters are enough.
    form.lbNewPassWord1->setText(QStringLiteral("abcdef"));
    QTest::keyClicks(form.lbNewPassWord2, QStringLiteral("abcdef"));
    form.btnChangePword->click();
    EXPECT_TRUE(form.PasswordChanged);
    EXPECT_EQ(form.NewPassword(), QStringLiteral("abcdef"));
    EXPECT_EQ(form.btnOK->text(), QStringLiteral("&OK ... Log on"));
}

TEST_F(TDialogTest, DBSettingsPortAndApply)
{
    TvqDBSettingsForm form;
    EXPECT_FALSE(form.Apply);
    EXPECT_FALSE(form.CloseButton->isEnabled());
    EXPECT_EQ(form.Port(), 12010);
    // An empty box reads as 0, while "12a" throws instead of being read as 12.
    form.edtPort->clear();
    EXPECT_EQ(form.Port(), 0);
    form.edtPort->setText(QStringLiteral("12a"));
    EXPECT_THROW(form.Port(), EConvertError);
    // A keystroke in a field is what enables CloseButton. The click sets Apply and switches the
    // button off again until the next change.
    QTest::keyClick(form.edtMainFolder, Qt::Key_A);
    EXPECT_TRUE(form.CloseButton->isEnabled());
    form.CloseButton->click();
    EXPECT_TRUE(form.Apply);
    EXPECT_FALSE(form.CloseButton->isEnabled());
}

// Text that EmailPasswordForStore did not protect is handed back unchanged, so a plain value
// already in the store still works as the password.
TEST_F(TDialogTest, StoredMailPasswordsOfEarlierVersionsAreRead)
{
    const QString stored = EmailPasswordForStore(QStringLiteral("mail-pw"));
    EXPECT_TRUE(IsProtectedSecret(stored));
    EXPECT_EQ(EmailPasswordFromStore(stored), QStringLiteral("mail-pw"));
    EXPECT_EQ(EmailPasswordFromStore(QStringLiteral("plain-old")), QStringLiteral("plain-old"));
}

TEST_F(TLogOnTest, MailboxDetailsAreSavedWithTheirPasswordProtected)
{
    TvqUserEmailDetailsForm form;
    form.SetEmailAddress(QStringLiteral("anna@example.com"));
    form.SetPassword(QStringLiteral("mail-pw"));
    form.btnOK->click();
    const QString section = QString::fromLatin1(UserDetailsSection);
    // Read straight from the settings store and not through the form, so the check sees the text
    // as it was written.
    const QString stored =
        SysIni()->ReadString(section, QString::fromLatin1(EmailPasswordKey), QString(), true);
    EXPECT_TRUE(IsProtectedSecret(stored)) << stored.toStdString();
    EXPECT_EQ(EmailPasswordFromStore(stored), QStringLiteral("mail-pw"));
    EXPECT_EQ(SysIni()->ReadString(section, QString::fromLatin1(EmailAddressKey), QString(), true),
              QStringLiteral("anna@example.com"));
}

TEST_F(TLogOnTest, PickDatabaseConnectsAndRemembersAllButThePassword)
{
    // Disconnected first, so that the connection found at the end can only come from PickDatabase.
    DBObject()->Disconnect();
    const QString previous = QDir::currentPath();
    // DatabaseSettings.ini is looked up in the current folder. Moving into the test's own folder
    // keeps other copies untouched; the old folder is set again once the file has been read.
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    {
        // The inner block closes the file before the dialog reads it. The plain password in it has
        // to be gone after the new settings are written.
        QFile old(QStringLiteral("DatabaseSettings.ini"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[]\nLoginPassword=plain-from-before\n");
    }
    const TLocalServerOptions server = TestServerOptions();
    // The dialog is made once per database object: the first showing takes the file's values, a
    // repeated run shows those the first one chose.
    static bool shownBefore = false;
    Drivers << [&](QDialog &aDialog) {
        auto &form = static_cast<TvqDBSettingsForm &>(aDialog);
        EXPECT_EQ(form.Port(), 12010);
        EXPECT_EQ(form.DatabaseName(), shownBefore ? TestDatabase() : QString());
        EXPECT_TRUE(form.RemoteIP().isEmpty());
        EXPECT_EQ(form.CloseButton->isEnabled(), shownBefore);
        shownBefore = true;
        form.SetDatabaseName(TestDatabase());
        form.SetDBPassword(server.Password);
        form.SetConfigFolder(server.DatabaseFolder);
        // End changes no text, but it is the keystroke that enables CloseButton; clicking a
        // disabled button would do nothing and the dialog would stay unapplied.
        QTest::keyClick(form.edtDatabaseName, Qt::Key_End);
        form.CloseButton->click();
        return form.result();
    };
    PickDatabase();
    EXPECT_TRUE(DBObject()->Connected());
    EXPECT_EQ(DBObject()->DatabaseName(), TestDatabase());
    QFile f(QStringLiteral("DatabaseSettings.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TMemIniFile ini;
    ini.SetText(QString::fromUtf8(f.readAll()));
    QDir::setCurrent(previous);
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("DatabaseName"), QString()), TestDatabase());
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("ConfigFolder"), QString()), server.DatabaseFolder);
    EXPECT_EQ(ini.ReadInteger(QString(), QStringLiteral("RemotePort"), 0), 12010);
    // Two checks: the old key has been removed, and the password just used does not stand anywhere
    // else in the file either.
    EXPECT_FALSE(ini.ValueExists(QString(), QStringLiteral("LoginPassword")));
    EXPECT_FALSE(ini.Text().contains(server.Password));
}
