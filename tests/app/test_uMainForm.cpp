// The main window: the firm's class list, and the password action storing only a hash that the
// log-on still recognises as the default password.
#include "tests/forms/forms_fixture.h"

#include "app/uMainForm.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uPasswordHash.h"
#include "platform/dataset/Field.h"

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
