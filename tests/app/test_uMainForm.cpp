// The main window: the firm's class list, and the password action storing only a hash that the
// log-on still recognises as the default password.
#include "tests/forms/forms_fixture.h"

#include "app/uMainForm.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uPasswordHash.h"
#include "forms/uApplicationForm.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/Field.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSet>

TEST(MainForm, ApplicationClassListHasOneNameTwice)
{
    const QStringList &names = TMainForm::ApplicationClassNames();
    EXPECT_EQ(names.size(), 24);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 23);
    EXPECT_EQ(names.count(QStringLiteral("TStockPurchasesFF")), 2);
    // The edit forms first, then the datasets.
    EXPECT_EQ(names.indexOf(QStringLiteral("TCISQ")), 7);
}

class MainFormDB : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        const QString installation = Dir.path() + QStringLiteral("/Installation.ini");
        QFile f(installation);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Installation]\nDefaultLogOnPassword=Start#123\n");
        f.close();
        qputenv("HALDEN_INSTALLATION_FILE", installation.toUtf8());
        SetPasswordHashCostForTests(2000);
        Side().Exec(QStringLiteral("DELETE FROM \"People\" WHERE \"ID\" = 12"));
        Side().Exec(QStringLiteral(
            "INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") VALUES (12, 'Ann', 'Lee')"));
        BusinessObjectList()->CreateBOsFromDB();
        People = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
        ASSERT_NE(People, nullptr);
        People->SetID(12);
    }
    QString Stored(const char *aColumn)
    {
        const TEngineResult r = Side().Query(
            QStringLiteral("SELECT \"%1\" FROM \"People\" WHERE \"ID\" = 12").arg(QLatin1String(aColumn)));
        return r.Rows.isEmpty() ? QString() : r.Rows.first().first().toString();
    }
    TvqBusinessObject *People = nullptr;
};

TEST_F(MainFormDB, PasswordActionStoresOnlyAHash)
{
    TMainForm form;
    Responder.Answer(true).Answer(7);
    form.GivePasswordClick();
    const QString stored = Stored("Password");
    EXPECT_NE(stored, QStringLiteral("Start#123"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPasswordHash(QStringLiteral("Start#123"), stored));
    EXPECT_EQ(Stored("SecurityLevelID"), QStringLiteral("7"));
    const TvqPasswordCheck check = CheckStoredPassword(
        stored, QStringLiteral("Start#123"), QStringLiteral("Ann Lee"), QStringLiteral("Start#123"));
    EXPECT_TRUE(check.Right);
    EXPECT_TRUE(check.IsDefault);
}

TEST_F(MainFormDB, PasswordResetRefusedLeavesThePerson)
{
    Side().Exec(QStringLiteral("UPDATE \"People\" SET \"Password\" = 'x-old' WHERE \"ID\" = 12"));
    TMainForm form;
    Responder.Answer(true).Answer(false);
    form.GivePasswordClick();
    EXPECT_EQ(Stored("Password"), QStringLiteral("x-old"));
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage)
                    .contains(QStringLiteral("Cancelled, user will be left unchanged.")));
}

TEST_F(MainFormDB, DecliningTheFirstQuestionChangesNothing)
{
    TMainForm form;
    Responder.Answer(false);
    form.GivePasswordClick();
    EXPECT_TRUE(Stored("Password").isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Cancelled ...")));
}

// Declining "Exit Halden?" keeps the window with its pages; a later activation leaves the page the
// user went to; the password action stands on "People" (no "Staff" here) with that caption.
TEST_F(MainFormDB, MainWindowKeepsItsPagesUntilTheUserLeaves)
{
    ASSERT_EQ(BusinessObjectList()->BusinessObjectByName(QStringLiteral("Staff")), nullptr);
    TMainForm form;
    form.FormCreate();
    ASSERT_NE(form.MainApp, nullptr);
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    const TvqAction *password = people->ActionsList->ActionByCaption(
        QStringLiteral("Give this person a Password and \"SecurityLevel\" so they can log-on to the system"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->SecurityLevel, 100);
    EXPECT_EQ(password->ActionTarget, atRecord);
    TvqPageControl *pages = form.MainApp->PageControl;
    form.show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&form, &activate);
    ASSERT_NE(pages->PageByCaption(QStringLiteral("System Entities")), nullptr);
    EXPECT_EQ(pages->ActivePage(), pages->PageByCaption(QStringLiteral("System Entities")));
    TvqTabSheet *other = pages->NewTab(QStringLiteral("Other"), 0, true);
    pages->SetActivePage(other);
    QCoreApplication::sendEvent(&form, &activate);
    EXPECT_EQ(pages->ActivePage(), other);

    Responder.Answer(false);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(pages->ActivePage(), other);
    EXPECT_TRUE(Told(TvqDialogKind::Check).contains(QStringLiteral("Exit Halden?")));
    Responder.Answer(true);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
}
