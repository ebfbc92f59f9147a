// The export choice and the self-test selection: what the user ticks is what the caller reads,
// the warnings of the tests that alter data, and the data layer reaching the export choice.
#include "controls/uBaseSyntaxEdit.h"
#include "controls/uControlsHooks.h"
#include "controls/uInputForms.h"
#include "logon_fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uResources.h"
#include "data/uScriptModule.h"
#include "data/uSecrets.h"
#include "data/uSystemDB.h"
#include "platform/rtl/Exception.h"

namespace {

using InputForms = TDialogTest;

TEST_F(InputForms, ExportChoiceReadsTheBoxesAndCancelOrTheFrameGeneratesNothing)
{
    // The data layer reaches the dialog through a hook that StartControls fills in. It is checked
    // before use, since calling an empty function object would throw.
    StartControls();
    ASSERT_TRUE(bool(DataSeam().Scripts.BusObjExportForm));
    // The cast to a reference throws if a different dialog comes up, so the wrong form cannot pass
    // unnoticed.
    Drivers << [](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqBusObjExportForm &>(aDialog);
        EXPECT_TRUE(form.cbFunctions->isChecked() && form.cbResources->isChecked()) << "all start checked";
        EXPECT_GE(form.lbTitle->width(), form.lbTitle->sizeHint().width()) << "the title is not cut off";
        EXPECT_LE(form.lbTitle->geometry().right(), form.width());
        // One box is unticked, so the returned choice has to follow the boxes: Types false and the
        // other six still true.
        form.cbTypes->setChecked(false);
        form.btnOK->click();
        return aDialog.result();
    };
    // The call blocks until the queued driver is through, so the choice already holds what the
    // driver ticked.
    TvqBusObjExportChoice choice = DataSeam().Scripts.BusObjExportForm(QStringLiteral("People"));
    EXPECT_TRUE(choice.Confirmed);
    EXPECT_FALSE(choice.Types);
    EXPECT_TRUE(choice.Functions && choice.CreateScript && choice.BusinessObjectRow && choice.Searches &&
                choice.Status && choice.Resources);

    // The same dialog again: the last choice is kept; Cancel, then the frame, confirm nothing.
    Drivers << [](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqBusObjExportForm &>(aDialog);
        EXPECT_FALSE(form.cbTypes->isChecked());
        form.btnCancel->click();
        return aDialog.result();
    };
    EXPECT_FALSE(DataSeam().Scripts.BusObjExportForm(QStringLiteral("People")).Confirmed);
    // Touches no button and just returns Rejected, which stands for closing the dialog by its
    // frame.
    Drivers << [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_FALSE(DataSeam().Scripts.BusObjExportForm(QStringLiteral("People")).Confirmed);
}

TEST_F(InputForms, TestSelectionListsTheCheckedObjectsAndSelectUnselectTogglesAll)
{
    TvqFrameworkTestSelectionForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brevan Application Framework Testing Form"));
    // The quotes keep "Sales Orders" together as one name. The list sorts what it is given, so row
    // 1 below is People and not the second name passed in.
    form.SetBOList(QStringLiteral("People,\"Sales Orders\",Items"));
    EXPECT_EQ(form.BOList(), QStringLiteral("Items,People,Sales Orders")) << "sorted, every item checked";
    form.BOListBox->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(form.BOList(), QStringLiteral("Items,Sales Orders"));
    // The button ticks everything as long as at least one item is unticked, and clears the list
    // only when all are ticked. From two of three checked, the first click therefore gives three
    // and the second none.
    form.SelectUnSelectButton->click();
    EXPECT_EQ(form.BOList(), QStringLiteral("Items,People,Sales Orders")) << "some checked: all checked";
    form.SelectUnSelectButton->click();
    EXPECT_EQ(form.BOList(), QString()) << "all checked: none";

    // The boxes a new form starts with; filling and toggling the object list above has no effect
    // on them.
    EXPECT_TRUE(form.TestDiaryScripts());
    EXPECT_TRUE(form.TestResources());
    EXPECT_FALSE(form.TestSearches());
    EXPECT_TRUE(form.TestAppGrids());
    EXPECT_FALSE(form.TestEditFormsEdit());
    form.UnselectAllButton->click();
    // The boxes are looked up in the panel instead of being named, so one added there later is
    // covered without a change here.
    for (QCheckBox *b : form.MainPanel->findChildren<QCheckBox *>())
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    form.SetBOList(QStringLiteral("People"));
    EXPECT_EQ(form.BOList(), QStringLiteral("People")) << "Uncheck All leaves the list alone";
}

TEST_F(InputForms, TestsThatAlterDataWarnWhenCheckedOnly)
{
    TvqFrameworkTestSelectionForm form;
    form.show();
    // These three tests write to the database, so ticking their box has to warn. The open test,
    // clicked at the end, must stay silent.
    for (QCheckBox *b : {form.TestEditformsEditCheckBox, form.TestEditformsInsertCheckBox,
                         form.TestEditformsActionsCheckBox}) {
        // Cleared in each round, so that a count of 1 refers to this box and not to the ones
        // before it.
        Responder.Asked.clear();
        b->click();
        ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
        // The warning quotes the box's own caption, so the expected text is built from the button
        // instead of being spelled out three times.
        EXPECT_TRUE(
            Told(TvqDialogKind::Message)
                .first()
                .startsWith(QStringLiteral("Take care, running the \"%1\" test will permanently alter data")
                                .arg(b->text())));
        // The second click takes the tick away again; the count staying at 1 shows that the
        // warning hangs on the new state and not on the click.
        b->click();
        EXPECT_EQ(Told(TvqDialogKind::Message).size(), 1) << "unchecking says nothing";
    }
    Responder.Asked.clear();
    form.TestEditformsOpenCheckBox->click();
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty());
}

// Execute switches itself off when clicked, with or without a handler, and Close switches it on
// again. A run can thus be started once for each showing.
TEST_F(InputForms, ExecuteRunsTheHandlerOnceUntilClose)
{
    TvqFrameworkTestSelectionForm form;
    form.show();
    form.ExecuteButton->click();
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{"No code associated with this button click, sorry"});
    EXPECT_FALSE(form.ExecuteEnabled());
    form.CloseButton->click();
    EXPECT_TRUE(form.ExecuteEnabled());
    EXPECT_FALSE(form.isVisible());

    QObject *sender = nullptr;
    form.OnExecute = [&](QObject *aSender) { sender = aSender; };
    form.show();
    form.ExecuteButton->click();
    // The handler is given the button as its sender, not the form, so a handler that needs the
    // form cannot get it by casting the sender.
    EXPECT_EQ(sender, form.ExecuteButton);
    EXPECT_FALSE(form.ExecuteEnabled());
}

} // namespace

namespace {

using ScriptEditor = TDialogTest;

TEST_F(ScriptEditor, OpensWithTheDefaultTextAndAsksBeforeClosingOnlyAfterTyping)
{
    // The form fills in a default script by itself. That must not count as a change, or Save would
    // be enabled and closing an untouched editor would ask.
    TvqScriptEditorForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brevan Fast Script Editor"));
    EXPECT_TRUE(form.ScriptEdit->text().startsWith(QStringLiteral("//")));
    EXPECT_FALSE(form.btnSave->isEnabled());
    form.show();
    form.btnClose->click();
    EXPECT_TRUE(Responder.Asked.isEmpty());
    EXPECT_FALSE(form.isVisible());

    form.show();
    form.ScriptEdit->setFocus();
    // A real key press is used because typing marks the script as changed; focus is set first, as
    // it would be for a user.
    QTest::keyClick(form.ScriptEdit, Qt::Key_A);
    EXPECT_TRUE(form.btnSave->isEnabled());
    // The first click is answered with No and must leave the form open. The answer is then
    // replaced with Yes, so the second click closes it.
    Responder.Answer(false);
    form.btnClose->click();
    EXPECT_EQ(Responder.Asked.size(), 1);
    EXPECT_TRUE(form.isVisible()) << "No keeps the editor open";
    Responder.Answer(true);
    form.btnClose->click();
    EXPECT_FALSE(form.isVisible());
}

// Tests the Test button without a database: a script that does not compile and one that compiles
// but would throw if it ran.
TEST_F(ScriptEditor, TestPutsTheCaretOnTheErrorLineAndSaysWhenItCompiles)
{
    TvqScriptEditorForm form;
    form.SetScriptContent(QStringLiteral("var a = 1;\nvar b = 2;\nvar c = ;\n"));
    form.btnTestClick();
    // Starts at -1, a line that does not exist, so a call that left the variables alone could not
    // pass.
    int line = -1, index = -1;
    form.ScriptEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message).first().contains(QStringLiteral("line 3")));

    Responder.Asked.clear();
    // If the script were run, its throw would show up. The single message about compiling,
    // together with the unchanged text, shows that it was compiled and nothing more.
    form.SetScriptContent(QStringLiteral("var a = 1;\nthrow new Error('ran');\n"));
    form.btnTestClick();
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{TDM::CompiledOK}) << "compiled, never run";
    EXPECT_EQ(form.ScriptContent(), QStringLiteral("var a = 1;\nthrow new Error('ran');\n"));
}

using ScriptEditorDB = TLogOnTest;

// Follows a script from the editor to its row in Resources and back through the resource cache,
// including who may save and what the caller gets when nothing was saved.
TEST_F(ScriptEditorDB, SaveWritesTheRowAndTheCacheAndNeedsAnID)
{
    TvqScriptEditorForm form;
    // No resource is set yet, so there is no row to write to; saving throws instead of passing
    // silently.
    EXPECT_THROW(form.btnSaveClick(), Exception);
    // Removes a row that an interrupted run may have left, so the insert starts from a known
    // state.
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9801"));
    ASSERT_NO_THROW(
        Side().Exec(QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"ObjectProperties\") "
                                   "VALUES (9801, 'Script probe', 'var old = 1;')")));
    form.SetResourceID(9801);
    EXPECT_EQ(form.ResourceID(), 9801);
    // Holds a single quote, backslashes, double quotes, a line break and letters beyond ASCII. A
    // statement that put the text in without proper escaping would fail or change it, and the
    // comparison further down is exact.
    const QString hostile = QStringLiteral("var s = 'O\\'Brien \\\\ \"x\"'; // \u00e9\u4e2d\n");
    form.SetScriptContent(hostile);
    // Below the developer's level the stored script stays as it was.
    DBObject()->FSecurityLevel = 20;
    // Setting the content is not typing, so Save is enabled by hand; without this the click would
    // be ignored and the unchanged row would prove nothing about the level.
    form.btnSave->setEnabled(true);
    form.btnSave->click();
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = 9801"))
                  .Rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("var old = 1;"));
    DBObject()->FSecurityLevel = DeveloperSecurityLevel;
    Responder.Asked.clear();
    // The refused save left the button enabled, which is why it can be clicked again here without
    // further steps; a save that succeeds switches it off.
    form.btnSave->click();
    EXPECT_FALSE(form.btnSave->isEnabled());
    // Read from the table through Side(), so the result does not depend on what the form or the
    // cache holds.
    const TEngineResult r =
        Side().Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = 9801"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows.first().value(0).toString(), hostile);
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage), QStringList{"Script saved"});

    // Opened from the Resources dataset: what was saved comes back; Escape with changes asks first.
    TvqResource *resource = ResourceByID(9801);
    ASSERT_TRUE(resource);
    // Saves and closes within one showing. The hook must then hand the caller the saved text,
    // which has replaced the one saved above.
    Drivers << [](QDialog &aDialog) {
        auto &editor = dynamic_cast<TvqScriptEditorForm &>(aDialog);
        editor.ScriptEdit->setText(QStringLiteral("var saved = 2;"));
        editor.btnSave->setEnabled(true);
        editor.btnSave->click();
        editor.btnClose->click();
        return aDialog.result();
    };
    EXPECT_EQ(DataSeam().SystemTables.ScriptEditor(*resource), QStringLiteral("var saved = 2;"));
    Drivers << [this](QDialog &aDialog) {
        auto &editor = dynamic_cast<TvqScriptEditorForm &>(aDialog);
        // Shown inside the driver because the checks below depend on whether the editor is
        // visible, and the key needs a focused editor.
        editor.show();
        editor.ScriptEdit->setFocus();
        QTest::keyClick(editor.ScriptEdit, Qt::Key_B);
        Responder.Answer(false);
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_TRUE(editor.isVisible()) << "No keeps the changes";
        Responder.Answer(true);
        // Leaving by reject() asks the same question as Escape; with Yes as the answer the editor
        // goes and the typed letter is dropped.
        editor.reject();
        EXPECT_FALSE(editor.isVisible());
        return aDialog.result();
    };
    // No value means that nothing was saved. A caller can tell this apart from a script that was
    // saved as empty text.
    EXPECT_EQ(DataSeam().SystemTables.ScriptEditor(*resource), std::nullopt);
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9801"));
}

} // namespace

namespace {

using EmailSettings = TLogOnTest;

QString Stored(const QString &aSection, const QString &aIdent)
{
    return SysIni()->ReadString(aSection, aIdent, QStringLiteral("<none>"), true);
}

// Erases the mail sections and the one named after the application, so a form loaded next shows
// its defaults. It acts on the settings store of the current user, so it has to be called after a
// change of user and not before.
void ClearEmailSettings()
{
    for (const QString &section : {QStringLiteral("Pop3"), QStringLiteral("Smtp"),
                                   QStringLiteral("UserDetails"), QCoreApplication::applicationName()})
        SysIni()->EraseSection(section, true);
}

TEST_F(EmailSettings, ANewUserSeesTheDefaultsAndSavingStoresNoPassword)
{
    ClearEmailSettings();
    TvqEmailSettingsForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Set your email settings"));
    form.LoadSettings();
    EXPECT_EQ(form.POPServerPort(), 110);
    EXPECT_EQ(form.SMTPServerPort(), 587);
    EXPECT_EQ(form.SMTPAuthType(), QStringLiteral("Simple Login"));
    // The download folder ends in a slash and the upload folder does not. Code that joins a file
    // name to either one has to allow for this.
    EXPECT_EQ(form.DownloadDir(), QDir::homePath() + QStringLiteral("/EmailDownloads/"));
    EXPECT_EQ(form.UploadDir(), QDir::homePath() + QStringLiteral("/EmailUploads"));
    EXPECT_FALSE(form.MakeEmergencyBackups());
    EXPECT_EQ(form.PWD(), QString());
    // Saved without any input, so the defaults themselves are written: port 587 is then found in
    // the store, while the password key is not created at all.
    ASSERT_TRUE(form.SaveSettings());
    EXPECT_EQ(Stored(QStringLiteral("Smtp"), QStringLiteral("ServerPort")), QStringLiteral("587"));
    EXPECT_EQ(Stored(QStringLiteral("Smtp"), QStringLiteral("SMTPAuthenticationType")),
              QStringLiteral("Simple Login"));
    EXPECT_EQ(Stored(QStringLiteral("UserDetails"), QStringLiteral("EmailPassword")),
              QStringLiteral("<none>"))
        << "no placeholder is stored as the password";
}

TEST_F(EmailSettings, ThePasswordIsStoredProtectedAndAnOlderPlainOneIsRewrittenProtected)
{
    ClearEmailSettings();
    // A quote, a backslash, a blank and an accented letter show that protecting and reading back
    // keep such characters.
    const QString secret = QStringLiteral("p'w\\d \u00e9");
    {
        // This form is gone before the value is read, so the password can only come from the
        // store.
        TvqEmailSettingsForm form;
        form.LoadSettings();
        form.edtPWD->setText(secret);
        ASSERT_TRUE(form.SaveSettings());
    }
    const QString raw = Stored(QStringLiteral("UserDetails"), QStringLiteral("EmailPassword"));
    EXPECT_TRUE(IsProtectedSecret(raw));
    EXPECT_FALSE(raw.contains(secret));
    TvqEmailSettingsForm again;
    again.LoadSettings();
    EXPECT_EQ(again.PWD(), secret);
    // PWD() gives the loaded password while the box stays empty, so an empty box does not mean
    // that there is no password.
    EXPECT_TRUE(again.edtPWD->text().isEmpty()) << "the stored password is never put into the edit";

    // Puts an unprotected value in place of the protected one, as an earlier entry would look. It
    // has to be readable as it stands.
    SysIni()->WriteString(QStringLiteral("UserDetails"), QStringLiteral("EmailPassword"),
                          QStringLiteral("older-plain"), true);
    TvqEmailSettingsForm older;
    older.LoadSettings();
    EXPECT_EQ(older.PWD(), QStringLiteral("older-plain"));
    // The password was not touched, yet saving writes it again in protected form; loading and
    // saving once is enough to convert an old entry.
    ASSERT_TRUE(older.SaveSettings());
    EXPECT_TRUE(IsProtectedSecret(Stored(QStringLiteral("UserDetails"), QStringLiteral("EmailPassword"))));
}

TEST_F(EmailSettings, ABadPortSavesNothingAndCancelLeavesEverythingAsItWas)
{
    ClearEmailSettings();
    struct TCase
    {
        const char *Pop;
        const char *Smtp;
    };
    // Each case spoils exactly one port: letters, an empty box, a number above 65535 and a decimal
    // fraction. The other port stays valid, so either one alone has to stop the save.
    for (const TCase &c :
         {TCase{"abc", "587"}, TCase{"110", ""}, TCase{"70000", "25"}, TCase{"110", "2.5"}}) {
        // Adds the two ports to a failure message, since the checks in the loop look the same for
        // each case.
        SCOPED_TRACE(std::string(c.Pop) + "/" + c.Smtp);
        Responder.Asked.clear();
        TvqEmailSettingsForm form;
        form.LoadSettings();
        // A valid change next to the bad port. If the form wrote its fields one after another
        // before checking the ports, this name would be found in the store.
        form.edtPOPServerName->setText(QStringLiteral("mail.changed"));
        form.edtPOPServerPort->setText(QString::fromLatin1(c.Pop));
        form.edtSMTPServerPort->setText(QString::fromLatin1(c.Smtp));
        EXPECT_FALSE(form.SaveSettings());
        ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
        EXPECT_TRUE(Told(TvqDialogKind::Message).first().contains(QStringLiteral("nothing has been saved")));
        EXPECT_EQ(Stored(QStringLiteral("Pop3"), QStringLiteral("ServerName")), QStringLiteral("<none>"));
    }
    // The getter throws on a bad port, whereas SaveSettings returns false with a message. A caller
    // that reads the port directly has to handle the exception.
    TvqEmailSettingsForm bad;
    bad.edtPOPServerPort->setText(QStringLiteral("x"));
    EXPECT_THROW(bad.POPServerPort(), EConvertError);

    // Execute makes its own form, so the driver is the one way to reach its boxes. The same change
    // is made twice, once with Cancel and once with OK, and only the second may reach the store.
    Drivers << [](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqEmailSettingsForm &>(aDialog);
        form.edtPOPServerName->setText(QStringLiteral("mail.cancelled"));
        form.btnCancel->click();
        return aDialog.result();
    };
    TvqEmailSettingsForm::Execute();
    EXPECT_EQ(Stored(QStringLiteral("Pop3"), QStringLiteral("ServerName")), QStringLiteral("<none>"));
    Drivers << [](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqEmailSettingsForm &>(aDialog);
        form.edtPOPServerName->setText(QStringLiteral("mail.saved"));
        form.btnOK->click();
        return aDialog.result();
    };
    TvqEmailSettingsForm::Execute();
    EXPECT_EQ(Stored(QStringLiteral("Pop3"), QStringLiteral("ServerName")), QStringLiteral("mail.saved"));
}

TEST_F(EmailSettings, EachUserHasTheirOwnValuesAndACancelledPickerKeepsTheFolder)
{
    // Staff 0 is the firm-wide owner of settings: both users here are real staff.
    const int before = DBObject()->FAuthorID;
    const int first = 4100;
    DBObject()->FAuthorID = first;
    // The store belongs to the user who was current when it was made. It is dropped after the ID
    // changes, so that the next use makes one for the new user; in the other order a store for the
    // old ID could come back.
    SettingsTeardown();
    ClearEmailSettings();
    {
        TvqEmailSettingsForm form;
        form.LoadSettings();
        form.edtEmailAddress->setText(QStringLiteral("first@example.org"));
        ASSERT_TRUE(form.SaveSettings());
    }
    DBObject()->FAuthorID = first + 1000;
    SettingsTeardown(); // the settings store is made again for the other user
    // Clears the second user's values only. That the first user's address survives this is checked
    // below.
    ClearEmailSettings();
    TvqEmailSettingsForm other;
    other.LoadSettings();
    EXPECT_NE(other.EmailAddress(), QStringLiteral("first@example.org"));
    // Back to the first user, this time without clearing, so the address saved at the start has to
    // be read again.
    DBObject()->FAuthorID = first;
    SettingsTeardown();
    TvqEmailSettingsForm mine;
    mine.LoadSettings();
    EXPECT_EQ(mine.EmailAddress(), QStringLiteral("first@example.org"));

    // A cancelled folder picker returns no folder; the box has to keep its text instead of being
    // emptied.
    Responder.Cancel();
    const QString shown = mine.DownloadDir();
    mine.btnPickDownLoadClick();
    EXPECT_EQ(mine.DownloadDir(), shown);
    // The first user's values are erased while that user is still current. Only then are the old
    // ID and a fresh store put back for the tests that follow.
    ClearEmailSettings();
    DBObject()->FAuthorID = before;
    SettingsTeardown();
}

} // namespace
