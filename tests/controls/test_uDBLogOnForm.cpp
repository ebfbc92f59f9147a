/*
 * Works the log-on and change-password dialogs through LogOn() against a real People table and
 * checks what remains: author and level, stored hash, history row and the dialogs told. A test
 * adds people on the side connection, scripts the answers, queues drivers in the order the windows
 * open, then calls LogOn(), which runs them. The change-password window opens after the log-on
 * window, so its driver is queued second. A test that logs on again calls LogOffButKeepDB() first,
 * because LogOn() answers false for someone already logged on.
 */
#include "logon_fixture.h"

#include "controls/uChangePasswordForm.h"
#include "controls/uComboBoxes.h"
#include "controls/uDBLogOnForm.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uPasswordHash.h"
#include "platform/engine/Engine.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString Secret = QStringLiteral("Secret#1");

// Types any text key by key, as a keyboard of its script would (QTest types ASCII only).
void TypeText(QWidget *aWidget, const QString &aText)
{
    // Steps by code point, not by UTF-16 unit, so a character such as 😀, which takes two units,
    // arrives whole in one key event.
    for (const char32_t c : aText.toUcs4()) {
        const QString text = QString::fromUcs4(&c, 1);
        // With an unknown key code, the event's text is all the field can take the character from.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(aWidget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(aWidget, &release);
    }
}

// Works the change-password dialog: confirms the current password, enters the two new ones
// key by key and clicks Change, then closes it.
TDriver ChangeTo(const QString &aCurrent, const QString &aNew, const QString &aAgain,
                 const std::function<void(TvqChangePasswordForm &)> &aBeforeOK = nullptr)
{
    // Everything is captured by value, because the driver runs after this function has returned.
    return [=](QDialog &aDialog) {
        auto *form = qobject_cast<TvqChangePasswordForm *>(&aDialog);
        if (!form) {
            ADD_FAILURE() << "Expected the change-password dialog";
            return int(QDialog::Rejected);
        }
        // The modal runner hands the window over without running it, so its activation step is
        // called by hand.
        form->FormActivate();
        form->lbCurrPassWord->setText(aCurrent);
        // setText moves no focus, so the check made on leaving the field is called directly; it
        // must accept the current password.
        EXPECT_TRUE(form->lbCurrPassWordExit());
        form->lbNewPassWord1->setText(aNew);
        TypeText(form->lbNewPassWord2, aAgain);
        // The button is enabled even when the two entries differ; a mismatch is reported only
        // after the click.
        EXPECT_TRUE(form->btnChangePword->isEnabled());
        form->btnChangePword->click();
        // Runs between Change and OK, where a test can still alter the fields.
        if (aBeforeOK)
            aBeforeOK(*form);
        form->btnOK->click();
        return form->result();
    };
}

} // namespace

TEST_F(TLogOnTest, RightPasswordLogsOnWithLevelAndHistoryRow)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), Secret);
    ASSERT_TRUE(LogOn());
    EXPECT_EQ(AuthorID(), id);
    EXPECT_TRUE(SecurityValid());
    EXPECT_EQ(SecurityLevel(), 90);
    EXPECT_EQ(AuthorName(), QStringLiteral("Anna Smith"));
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty())
        << Told(TvqDialogKind::Message).join(u'\n').toStdString();

    const TEngineResult h = Side().Query(
        QStringLiteral("SELECT LinkTable, LinkID, StatusID, AuthorID, ChangeType FROM EditHistory"));
    // SetUp emptied EditHistory, so the one row comes from this log-on. Both LinkID and AuthorID
    // are her own ID, and StatusID carries her security level, 90.
    ASSERT_EQ(h.Rows.size(), 1);
    EXPECT_EQ(h.Rows[0][0].toString(), QStringLiteral("People"));
    EXPECT_EQ(h.Rows[0][1].toInt(), id);
    EXPECT_EQ(h.Rows[0][2].toInt(), 90);
    EXPECT_EQ(h.Rows[0][3].toInt(), id);
    EXPECT_EQ(h.Rows[0][4].toString(), QStringLiteral("Log On ") + ProgramFileVersion());

    // Logged on already: nothing is shown and nothing written.
    EXPECT_FALSE(LogOn());
    EXPECT_EQ(Side().Query(QStringLiteral("SELECT COUNT(*) FROM EditHistory")).Rows[0][0].toInt(), 1);
}

TEST_F(TLogOnTest, OnlyCurrentPeopleWithAPasswordAreOffered)
{
    AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    AddPerson(QStringLiteral("Old"), QStringLiteral("Hand"), HashPassword(Secret), 90, false);
    AddPerson(QStringLiteral("No"), QStringLiteral("Password"), QVariant(), 90);
    QStringList offered;
    // Capturing by reference is fine here because LogOn() runs the driver before this function
    // returns.
    Drivers << [&](QDialog &aDialog) {
        auto &form = static_cast<TvqDBLogOnForm &>(aDialog);
        for (int i = 0; i < form.AuthorCombo->count(); ++i)
            offered << form.AuthorCombo->itemText(i).trimmed();
        // Closing with an empty password field asks whether to retry, and no answer is scripted;
        // any text avoids the question.
        form.edtPassword->setText(QStringLiteral("x"));
        form.close();
        return form.result();
    };
    EXPECT_FALSE(LogOn());
    // Blank entries of the list are not people. The seeded row is missing from the result as well,
    // since SetUp removed its password.
    offered.removeAll(QString());
    EXPECT_EQ(offered, QStringList{QStringLiteral("Anna Smith")});
}

TEST_F(TLogOnTest, WrongPasswordRetriesUntilRightOrRefused)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    // The form sets no limit on attempts: each wrong one asks whether to retry.
    Responder.Answer(true).Answer(true).Answer(true);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), QStringLiteral("wrong"), [](TvqDBLogOnForm &aForm) {
        // LogOnAs has typed the wrong password but leaves OK to this callback, so the three clicks
        // use up the three scripted answers.
        for (int i = 0; i < 3; ++i)
            aForm.btnOKClick();
        aForm.ClearPassword();
        QTest::keyClicks(aForm.edtPassword, Secret);
        aForm.btnOKClick();
    });
    ASSERT_TRUE(LogOn());
    EXPECT_EQ(AuthorID(), id);
    // One question for each wrong password, no message before it.
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList());
    EXPECT_EQ(Told(TvqDialogKind::Check).count(QStringLiteral("Incorrect Password, retry?")), 3);
    EXPECT_FALSE(TerminateRequested);
}

// Refusing the retry after a wrong password ends the program. The fixture's replacement hook only
// sets TerminateRequested, so the test program itself goes on.
TEST_F(TLogOnTest, RefusingTheRetryEndsTheProgram)
{
    AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    Responder.Answer(false);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), QStringLiteral("wrong"));
    EXPECT_FALSE(LogOn());
    EXPECT_TRUE(TerminateRequested);
    EXPECT_EQ(AuthorID(), 0);
    EXPECT_TRUE(Told(TvqDialogKind::Message).contains(QStringLiteral("Could not log on, terminating.")));
    // The database is disconnected on this path, which is why TearDown looks before it
    // disconnects.
    EXPECT_FALSE(DBConnected);
}

TEST_F(TLogOnTest, EmptyPasswordAsksOnceAndChecksNothing)
{
    AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    Responder.Answer(false);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), QString());
    EXPECT_FALSE(LogOn());
    EXPECT_EQ(Told(TvqDialogKind::Check), QStringList{QStringLiteral("Incorrect Password, retry?")});
    EXPECT_FALSE(Told(TvqDialogKind::Message).contains(QStringLiteral("Password Incorrect")));
    // Unlike after a wrong password, refusing the retry here ends only the log-on, not the
    // program.
    EXPECT_FALSE(TerminateRequested);
}

TEST_F(TLogOnTest, ClosingWithAnEmptyPasswordAsksWhetherToRetry)
{
    AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    Responder.Answer(true).Answer(false);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), QString(), [](TvqDBLogOnForm &aForm) {
        QDialog &dialog = aForm;
        // A fresh dialog's result is 0, the same as Rejected. Setting -1 first makes a close that
        // was held back distinguishable from one that went through.
        aForm.setResult(-1);
        dialog.reject(); // yes: the window stays
        EXPECT_EQ(aForm.result(), -1);
        dialog.reject(); // no: it closes
        EXPECT_EQ(aForm.result(), int(QDialog::Rejected));
    });
    EXPECT_FALSE(LogOn());
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 2);
    EXPECT_FALSE(TerminateRequested);
}

TEST_F(TLogOnTest, OlderStoredFormsAreAcceptedAndHashedAgain)
{
    // Each row gives the stored form, the password typed at log-on, and the one valid afterwards.
    // The weaker hash is made at cost 1000, below the 2000 that tests use.
    const struct
    {
        const char *name;
        QString stored, typed;
        QString after; // what opens her account afterwards
    } rows[] = {
        {"scrambled", ScramblePassword(Secret, QStringLiteral("An")), Secret, Secret},
        {"weaker hash", HashPassword(Secret, 1000), Secret, Secret},
        {"plain default", DefaultPassword, DefaultPassword, QStringLiteral("Fresh#22")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), row.stored, 90);
        // A new responder for each round, so that the message check below sees only this round's
        // dialogs.
        Responder = TvqScriptedResponder();
        // Only the default-password row ends with a password other than the one typed, so this
        // picks out the round that needs a second driver.
        const bool isDefault = row.after != row.typed;
        Drivers << LogOnAs(QStringLiteral("Anna Smith"), row.typed);
        // The default password is replaced before she gets in.
        if (isDefault)
            Drivers << ChangeTo(row.typed, row.after, row.after);
        ASSERT_TRUE(LogOn());
        EXPECT_EQ(AuthorID(), id);
        const QString now = StoredPassword(id);
        // The prefix carries the cost, so this shows the password was hashed again at the current
        // one; for a cost of 2000 it reads pbkdf2-sha256$2000$.
        EXPECT_TRUE(now.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(PasswordHashCost())))
            << now.toStdString();
        EXPECT_TRUE(VerifyPasswordHash(row.after, now));
        EXPECT_EQ(Told(TvqDialogKind::Message)
                      .contains(QStringLiteral("Your password is still the default one, which others know. "
                                               "Please choose a password of your own before you go on.")),
                  isDefault);
        LogOffButKeepDB();
        // The next round adds Anna Smith again; with the old row still there, a search by name
        // could pick the wrong one.
        Side().Exec(QStringLiteral("DELETE FROM People WHERE ID = :ID"), {{QStringLiteral("ID"), id}});
    }
}

TEST_F(TLogOnTest, ChangingThePasswordStoresANewHashAndLogsOn)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    const QString fresh = QStringLiteral("Fresh#22");
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), Secret, [](TvqDBLogOnForm &aForm) {
        EXPECT_TRUE(aForm.btnChangePassword->isEnabled());
        // Opens the change window from inside this driver; the ChangeTo driver queued below runs
        // and finishes before this call returns.
        aForm.btnChangePasswordClick();
        // The log-on form takes over the new password, so the OK below logs on with it.
        EXPECT_EQ(aForm.edtPassword->text(), QStringLiteral("Fresh#22"));
        aForm.btnOKClick();
    });
    Drivers << ChangeTo(Secret, fresh, fresh);
    ASSERT_TRUE(LogOn());
    EXPECT_EQ(AuthorID(), id);
    EXPECT_TRUE(VerifyPasswordHash(fresh, StoredPassword(id)));
    EXPECT_FALSE(VerifyPasswordHash(Secret, StoredPassword(id)));

    // And the new one is the one that works next time.
    LogOffButKeepDB();
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), fresh);
    EXPECT_TRUE(LogOn());
}

TEST_F(TLogOnTest, RefusedChangesKeepTheOldPassword)
{
    // Each row sits just past a limit: five characters where more than five are needed, and 257
    // where 256 are allowed. The long one uses ü, which takes two bytes in UTF-8, while the limit
    // in the message is in characters.
    const struct
    {
        const char *name;
        QString first, again, message;
    } rows[] = {
        {"mismatch", QStringLiteral("Fresh#22"), QStringLiteral("Fresh#2x"),
         QStringLiteral("The two new passwords you have entered do not match, please retry")},
        {"five characters", QStringLiteral("abcde"), QStringLiteral("abcde"),
         QStringLiteral("Password must be more than 5 characters long")},
        {"longer than 256 characters", QString(257, u'ü'), QString(257, u'ü'),
         QStringLiteral("Password must not be longer than 256 characters")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
        const QString before = StoredPassword(id);
        Responder = TvqScriptedResponder();
        Drivers << LogOnAs(QStringLiteral("Anna Smith"), Secret, [](TvqDBLogOnForm &aForm) {
            aForm.btnChangePasswordClick();
            // After a refused change the field keeps the old password, so the log-on still
            // succeeds.
            EXPECT_EQ(aForm.edtPassword->text(), Secret);
            aForm.btnOKClick();
        });
        Drivers << ChangeTo(Secret, row.first, row.again);
        ASSERT_TRUE(LogOn());
        // The stored text must be identical, not merely still valid: the hash is already at the
        // current cost, so logging on has no reason to write it again.
        EXPECT_EQ(StoredPassword(id), before);
        EXPECT_TRUE(Told(TvqDialogKind::Message).contains(row.message));
        LogOffButKeepDB();
        Side().Exec(QStringLiteral("DELETE FROM People WHERE ID = :ID"), {{QStringLiteral("ID"), id}});
    }
}

// Accepting the change sets PasswordChanged, but typing in a new-password field afterwards clears
// it, and closing with OK then leaves the stored password alone.
TEST_F(TLogOnTest, ANewPasswordEditedAfterChangeIsNotTaken)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    const QString before = StoredPassword(id);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), Secret, [](TvqDBLogOnForm &aForm) {
        aForm.btnChangePasswordClick();
        EXPECT_EQ(aForm.edtPassword->text(), Secret);
        aForm.btnOKClick();
    });
    Drivers << ChangeTo(Secret, QStringLiteral("Fresh#22"), QStringLiteral("Fresh#22"),
                        [](TvqChangePasswordForm &aForm) {
                            ASSERT_TRUE(aForm.PasswordChanged);
                            QTest::keyClicks(aForm.lbNewPassWord1, QStringLiteral("typo"));
                            EXPECT_FALSE(aForm.PasswordChanged);
                        });
    ASSERT_TRUE(LogOn());
    EXPECT_EQ(StoredPassword(id), before);
}

TEST_F(TLogOnTest, AFailedChangeIsReportedAndTheOldPasswordStays)
{
    const int id = AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    const QString before = StoredPassword(id);
    // Makes the server refuse each update of People, so the dialog accepts the new password but
    // saving it fails.
    Side().Exec(QStringLiteral(
        "CREATE OR REPLACE TRIGGER People_NoPasswordChange BEFORE UPDATE ON People FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"));
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), Secret, [](TvqDBLogOnForm &aForm) {
        aForm.btnChangePasswordClick();
        EXPECT_EQ(aForm.edtPassword->text(), Secret);
        aForm.btnOKClick();
    });
    Drivers << ChangeTo(Secret, QStringLiteral("Fresh#22"), QStringLiteral("Fresh#22"));
    // The result is kept and the trigger dropped before anything is checked. An ASSERT on LogOn()
    // itself could leave the test early, and the trigger would then break later tests on the same
    // database.
    const bool loggedOn = LogOn();
    Side().Exec(QStringLiteral("DROP TRIGGER People_NoPasswordChange"));
    EXPECT_TRUE(loggedOn);
    EXPECT_EQ(StoredPassword(id), before);
    EXPECT_TRUE(
        Told(TvqDialogKind::Message)
            .contains(QStringLiteral("Your new password could not be saved, so your old password is still "
                                     "in force.")));
}

// No driver is queued for the change window, so the test would also fail if that window opened
// despite the wrong password.
TEST_F(TLogOnTest, ChangeNeedsTheRightPasswordFirst)
{
    AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), QStringLiteral("wrong"), [](TvqDBLogOnForm &aForm) {
        aForm.btnChangePasswordClick();
        EXPECT_FALSE(aForm.PasswordOK);
        aForm.close();
    });
    EXPECT_FALSE(LogOn());
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("You must enter a valid password in the password field before "
                                             "proceeding to change the password")));
}

// The check passes for Anna, then the selection moves to a person of level 200. Closing without OK
// must carry neither the passed check nor the higher level into a log-on.
TEST_F(TLogOnTest, APasswordCheckedForOnePersonIsNoLogOnForAnother)
{
    AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(Secret), 90);
    AddPerson(QStringLiteral("Boss"), QStringLiteral("Man"), HashPassword(QStringLiteral("Other#99")), 200);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), Secret, [](TvqDBLogOnForm &aForm) {
        ASSERT_TRUE(aForm.CheckPassword());
        aForm.AuthorCombo->setCurrentIndex(aForm.AuthorCombo->findText(QStringLiteral("Boss Man")));
        aForm.close();
    });
    EXPECT_FALSE(LogOn());
    EXPECT_EQ(AuthorID(), 0);
}

TEST_F(TLogOnTest, EveryPrintableCharacterCanBeTypedTabMovesOnAndEnterLogsOn)
{
    // Mixes umlauts, spaces, Japanese and a character outside the basic plane, so that typing,
    // hashing and checking must all keep the text intact.
    const QString password = QStringLiteral("Grüße-2026 日本 😀");
    AddPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), HashPassword(password), 90);
    Drivers << LogOnAs(QStringLiteral("Anna Smith"), QStringLiteral("Gr"), [&](TvqDBLogOnForm &aForm) {
        // Control characters sent as text must be refused with a beep each and leave the "Gr"
        // already typed unchanged.
        for (const QString &text : {QStringLiteral("\u0001"), QStringLiteral("\u001b")}) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QCoreApplication::sendEvent(aForm.edtPassword, &key);
        }
        TypeText(aForm.edtPassword, QStringLiteral("üße-2026 日本 😀"));
        EXPECT_EQ(aForm.edtPassword->text(), password);
        aForm.edtPassword->setFocus();
        QTest::keyClick(aForm.edtPassword, Qt::Key_Tab);
        // The form's focusWidget() answers the child last given focus within it, so the check does
        // not need the window to be active.
        QWidget *next = aForm.focusWidget();
        EXPECT_EQ(next, aForm.btnChangePassword) << (next ? next->metaObject()->className() : "none") << " "
                                                 << (next ? next->objectName().toStdString() : std::string());
        // Moving back must return to the password field, and the text check below shows that
        // neither tab key was entered as a character.
        QTest::keyClick(next, Qt::Key_Backtab);
        EXPECT_EQ(aForm.focusWidget(), aForm.edtPassword);
        EXPECT_EQ(aForm.edtPassword->text(), password);
        QTest::keyClick(aForm.edtPassword, Qt::Key_Return);
    });
    EXPECT_TRUE(LogOn());
    EXPECT_EQ(Told(TvqDialogKind::Beep).size(), 3); // two refused control characters, then Enter
}
