// Log-on and log-off as the firm's people meet them in the running program: a user given the
// installation's default password cannot work until she has chosen her own, the administrator can
// back out of giving a level, the log-on window does not say where the database lies, and a log-off
// leaves nothing of the last user's pages or menus on screen.
#include "tests/app/program_fixture.h"

#include "controls/uChangePasswordForm.h"
#include "controls/uComboBoxes.h"
#include "controls/uDBLogOnForm.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uPasswordHash.h"
#include "forms/uApplicationForm.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

using ProgramLogOn = TProgramTest;

const QString DefaultSecret = QStringLiteral("Welcome#2026");

// The log-on window worked as a person works it: her name picked, her password typed, Log On.
// aThen runs while the window is still up.
TFormDriver LogOnAs(const QString &aName, const QString &aPassword,
                    const std::function<void(TvqDBLogOnForm &)> &aThen = nullptr)
{
    return [=](QDialog &aDialog) {
        auto *form = qobject_cast<TvqDBLogOnForm *>(&aDialog);
        if (!form) {
            ADD_FAILURE() << "Expected the log-on window, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        const int index = form->AuthorCombo->findText(aName);
        EXPECT_GE(index, 0) << aName.toStdString() << " is not offered";
        form->AuthorCombo->setCurrentIndex(index);
        form->edtPassword->insert(aPassword);
        form->btnOK->click();
        if (aThen)
            aThen(*form);
        return form->result();
    };
}

// The change-password window: the current password confirmed, the new one typed twice, Change,
// then OK. Each new password in turn; one refused leaves the window up for the next.
TFormDriver ChangeTo(const QString &aCurrent, const QStringList &aTries)
{
    return [=](QDialog &aDialog) {
        auto *form = qobject_cast<TvqChangePasswordForm *>(&aDialog);
        if (!form) {
            ADD_FAILURE() << "Expected the change-password window, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        form->lbCurrPassWord->setText(aCurrent);
        EXPECT_TRUE(form->lbCurrPassWordExit());
        for (const QString &fresh : aTries) {
            form->lbNewPassWord1->setText(fresh);
            form->lbNewPassWord2->clear();
            QTest::keyClicks(form->lbNewPassWord2, fresh);
            form->btnChangePword->click();
        }
        form->btnOK->click();
        return form->result();
    };
}

// The change-password window closed without a change.
TFormDriver Refuse()
{
    return [](QDialog &aDialog) {
        aDialog.reject();
        return int(QDialog::Rejected);
    };
}

QString Plain(const QString &aCaption)
{
    return StripAccelerators(aCaption).simplified();
}

// Opens the menu where a person sees it and clicks the item of that caption.
void Choose(QMenu *aMenu, const QString &aCaption)
{
    ASSERT_NE(aMenu, nullptr);
    aMenu->popup(QPoint(40, 40));
    QAction *item = nullptr;
    for (QAction *a : aMenu->actions())
        if (!a->isSeparator() && Plain(a->text()) == aCaption)
            item = a;
    ASSERT_NE(item, nullptr) << aCaption.toStdString();
    QTest::mouseClick(aMenu, Qt::LeftButton, {}, aMenu->actionGeometry(item).center());
}

const QString GiveLogOn = QStringLiteral(
    "Give this staff member a \"Password\" and \"SecurityLevel\" so they can log-on to the system");

} // namespace

// Beth is given the default password; at her log-on she is sent to choose her own. Closing that
// window keeps her out, the default itself is refused as her new one, and only once a password of
// her own is stored does she get in; the default no longer opens her account.
TEST_F(ProgramLogOn, ADefaultPasswordIsReplacedBeforeTheUserGetsIn)
{
    Side().Exec(QStringLiteral(
        "INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"Current\") VALUES ('Beth', 'Jones', 1)"));
    const int beth =
        Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"LastName\" = 'Jones'")).toInt();
    Side().Exec(QStringLiteral("INSERT INTO \"Staff\" (\"ID\") VALUES (%1)").arg(beth));
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    people->SetID(beth);
    QWidget *record = qobject_cast<QWidget *>(people->HolderForm());
    ASSERT_NE(record, nullptr);
    QToolButton *actions = ToolButton(QStringLiteral("Actions"), record);
    ASSERT_NE(actions, nullptr);
    Responder.Answer(true).Answer(DefaultSecret).Answer(DefaultSecret).Answer(20);
    Choose(actions->menu(), GiveLogOn);
    Settle();
    ASSERT_TRUE(VerifyPasswordHash(
        DefaultSecret,
        Value(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = %1").arg(beth)).toString()));

    Responder.Answer(true);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    ASSERT_EQ(DBObject()->FAuthorID, 0);
    const QString own = QStringLiteral("Beth#Own42");
    bool keptOut = false;
    Drivers << LogOnAs(QStringLiteral("Beth Jones"), DefaultSecret, [&](TvqDBLogOnForm &aForm) {
        // The change window was closed: she is not in, the log-on window waits for her again.
        keptOut = !aForm.PasswordOK && aForm.edtPassword->text().isEmpty() && DBObject()->FAuthorID == 0;
        aForm.edtPassword->insert(DefaultSecret);
        aForm.btnOK->click();
    });
    Drivers << Refuse() << ChangeTo(DefaultSecret, {DefaultSecret, own});
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    EXPECT_TRUE(keptOut) << "closing the change window let her in";
    EXPECT_EQ(Drivers.size(), 0) << "the change window did not open at both attempts";
    ASSERT_EQ(DBObject()->FAuthorID, beth);
    const QStringList said = Said();
    EXPECT_TRUE(said.contains(QStringLiteral("Your password is still the default one, which others know. "
                                             "Please choose a password of your own before you go on.")))
        << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.contains(
        QStringLiteral("That is the default password, which others know: please choose one of your own")))
        << said.join(u'\n').toStdString();
    const QString stored =
        Value(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = %1").arg(beth)).toString();
    EXPECT_TRUE(VerifyPasswordHash(own, stored));
    EXPECT_FALSE(VerifyPasswordHash(DefaultSecret, stored));
    for (const QString &text : said)
        EXPECT_FALSE(text.contains(DefaultSecret) || text.contains(own));
}

// The level question offers the person's present level, and its Cancel leaves her as she was: no
// password reset, no level changed.
TEST_F(ProgramLogOn, TheLevelQuestionOffersHerLevelAndItsCancelChangesNothing)
{
    ASSERT_TRUE(SetDefaultLogOnPassword(DefaultSecret));
    const QString ownHash = HashPassword(QStringLiteral("Beth#Own42"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"Current\", \"Password\", "
                       "\"SecurityLevelID\") VALUES ('Beth', 'Jones', 1, :P, 30)"),
        {{QStringLiteral("P"), ownHash}});
    const int beth =
        Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"LastName\" = 'Jones'")).toInt();
    Side().Exec(QStringLiteral("INSERT INTO \"Staff\" (\"ID\") VALUES (%1)").arg(beth));
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    people->SetID(beth);
    QWidget *record = qobject_cast<QWidget *>(people->HolderForm());
    ASSERT_NE(record, nullptr);
    QToolButton *actions = ToolButton(QStringLiteral("Actions"), record);
    ASSERT_NE(actions, nullptr);

    QStringList questions;
    int offered = -1;
    QString caption;
    bool hadCancel = false;
    WithWindowsShown([&] { Choose(actions->menu(), GiveLogOn); },
                     [&](QWidget *aModal) {
                         if (auto *box = qobject_cast<QMessageBox *>(aModal)) {
                             questions << box->text();
                             box->button(QMessageBox::Yes)->click();
                             return;
                         }
                         auto *spin = aModal->findChild<QSpinBox *>();
                         ASSERT_NE(spin, nullptr) << aModal->metaObject()->className();
                         offered = spin->value();
                         for (QLabel *l : aModal->findChildren<QLabel *>())
                             caption += l->text();
                         for (QPushButton *b : aModal->findChildren<QPushButton *>())
                             if (Plain(b->text()) == QLatin1String("Cancel")) {
                                 hadCancel = true;
                                 b->click();
                             }
                     });
    Settle();
    EXPECT_EQ(questions.size(), 2) << questions.join(u'\n').toStdString();
    EXPECT_EQ(caption, QStringLiteral("SET Security Level for this person"));
    EXPECT_EQ(offered, 30);
    EXPECT_TRUE(hadCancel) << "the level question had no Cancel";
    EXPECT_EQ(
        Value(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = %1").arg(beth)).toString(),
        ownHash);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = %1").arg(beth))
                  .toInt(),
              30);
    // The blue message says so.
    QString told;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *message = qobject_cast<TvqTimedMessage *>(w))
            told = message->MessageMemo->toPlainText().trimmed();
    EXPECT_EQ(told, QStringLiteral("Cancelled, user will be left unchanged."));
}

// After the administrator's Log Off the System menu and every page but "System Entities" are gone
// from the screen, and the log-on window names the database but not where it lies; her log-on
// gives the System menu back.
TEST_F(ProgramLogOn, ALogOffLeavesNothingOfTheLastUsersPagesAndMenus)
{
    TvqPageControl *pages = App()->PageControl;
    ASSERT_NE(pages, nullptr);
    const auto visiblePages = [pages] {
        QStringList out;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->isTabVisible(i))
                out << pages->tabText(i);
        return out;
    };
    ASSERT_NE(ToolButton(QStringLiteral("System")), nullptr);
    Trigger({QStringLiteral("System"), QStringLiteral("Show DB Management Utility")});
    Trigger({QStringLiteral("Extras"), QStringLiteral("View Database Images Grid")});
    Screenshot(QStringLiteral("before-log-off"));
    ASSERT_GT(visiblePages().size(), 1) << visiblePages().join(u'|').toStdString();

    Responder.Answer(true);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    ASSERT_EQ(DBObject()->FAuthorID, 0);
    Screenshot(QStringLiteral("logged-off"));
    EXPECT_EQ(ToolButton(QStringLiteral("System")), nullptr);
    EXPECT_EQ(visiblePages(), QStringList{QStringLiteral("System Entities")});

    QStringList texts;
    // What the log-on window shows, looked at before the log-on goes through.
    Drivers << [logOn = LogOnAs(AdminName, AdminPassword), &texts](QDialog &aDialog) {
        for (QLabel *l : aDialog.findChildren<QLabel *>())
            texts << l->text();
        return logOn(aDialog);
    };
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    ASSERT_GT(DBObject()->FAuthorID, 0);
    const QString shown = texts.join(u'\n');
    EXPECT_TRUE(shown.contains(Database)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(Dir.path())) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Port")) || shown.contains(QStringLiteral("IP:")))
        << shown.toStdString();
    EXPECT_NE(ToolButton(QStringLiteral("System")), nullptr);
}
