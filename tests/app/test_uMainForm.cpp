// The main window: the firm's class list, and the password action storing only a hash that the
// log-on still recognises as the default password.
#include "tests/forms/forms_fixture.h"

#include "app/uMainForm.h"
#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uLiveQuery.h"
#include "data/uPasswordHash.h"
#include "data/uSecrets.h"
#include "data/uTableRules.h"
#include "forms/uApplicationForm.h"
#include "forms/uFormsHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Seam.h"
#include "tools/uToolsHooks.h"
#include "views/uTileBars.h"
#include "views/uViewsHooks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <algorithm>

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

// An installation made without a default log-on password: the password action asks the
// administrator for one (twice, by the log-on dialog's rules, again until acceptable), keeps it
// protected, gives it to the person as a hash and tells nobody; the next person gets it unasked.
TEST_F(MainFormDB, WithoutADefaultPasswordTheAdministratorGivesOneThatIsKeptProtected)
{
    const QString installation = Dir.path() + QStringLiteral("/Installation.ini");
    QFile f(installation);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Installation]\nSignature=test-signature\n");
    f.close();
    ASSERT_TRUE(DefaultLogOnPassword().isEmpty());
    Side().Exec(QStringLiteral("DELETE FROM \"People\" WHERE \"ID\" = 13"));
    Side().Exec(QStringLiteral(
        "INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") VALUES (13, 'Kay', 'Smith')"));
    TMainForm form;
    TvqAction *give = form.AddGivePasswordAction();
    ASSERT_NE(give, nullptr);
    const QString secret = QStringLiteral("Welcome#2026");
    Responder.Answer(true)
        .Answer(QStringLiteral("short"))
        .Answer(QStringLiteral("short"))
        .Answer(secret)
        .Answer(secret + QStringLiteral("x"))
        .Answer(secret)
        .Answer(secret)
        .Answer(20);
    give->trigger();
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        (QStringList{QStringLiteral("Password must be more than 5 characters long"),
                     QStringLiteral("The two new passwords you have entered do not match, please retry")}));
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::StringInput).size(), 6);
    EXPECT_TRUE(VerifyPasswordHash(secret, Stored("Password")));
    EXPECT_EQ(Stored("SecurityLevelID"), QStringLiteral("20"));
    EXPECT_EQ(DefaultLogOnPassword(), secret);
    const TvqPasswordCheck check =
        CheckStoredPassword(Stored("Password"), secret, QStringLiteral("Ann Lee"), DefaultLogOnPassword());
    EXPECT_TRUE(check.Right);
    EXPECT_TRUE(check.IsDefault);
    // Kept in the protected form only, and said to nobody.
    QSettings maker(QStringLiteral("Brevan"));
    const QString kept = maker.value(QStringLiteral("Installation/DefaultLogOnPassword")).toString();
    EXPECT_TRUE(IsProtectedSecret(kept)) << kept.toStdString();
    EXPECT_FALSE(kept.contains(secret));
    for (const auto &asked : Responder.Asked) {
        EXPECT_FALSE(asked.Caption.contains(secret));
        EXPECT_FALSE(asked.Text.contains(secret));
    }

    // The next person is given the same one without a question about it.
    People->SetID(13);
    Responder.Answer(true).Answer(30);
    give->trigger();
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::StringInput).size(), 6);
    const TEngineResult r =
        Side().Query(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = 13"));
    ASSERT_FALSE(r.Rows.isEmpty());
    EXPECT_TRUE(VerifyPasswordHash(secret, r.Rows.first().first().toString()));
}

// Cancelling the question for the default password gives nobody anything.
TEST_F(MainFormDB, CancellingTheDefaultPasswordQuestionChangesNothing)
{
    const QString installation = Dir.path() + QStringLiteral("/Installation.ini");
    QFile f(installation);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Installation]\nSignature=test-signature\n");
    f.close();
    TMainForm form;
    Responder.Answer(true).Cancel();
    form.AddGivePasswordAction()->trigger();
    EXPECT_TRUE(Stored("Password").isEmpty());
    EXPECT_TRUE(DefaultLogOnPassword().isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Cancelled ...")));
}

namespace {

TvqTileGroup *TileGroupOf(QWidget *aPage, const QString &aTable)
{
    auto *page = qobject_cast<TvqViewEntitiesDashboard *>(aPage);
    if (!page)
        return nullptr;
    for (TvqBOTileBar *bar : {page->LargeEntitiesTB.data(), page->SmallEntitiesTB.data()})
        if (TvqTileGroup *g = bar ? bar->GroupOf(aTable) : nullptr)
            return g;
    return nullptr;
}

} // namespace

// Each log-on builds what depends on its user: a person of level 20 who logs on after the
// administrator has no System menu, no administrator's Help item, no page of the System menu's
// tools and no tile of an object above her level; the data layer refuses her that object and a
// change of her own level, whatever window asks. The administrator, logged on again, has it all back.
TEST_F(MainFormDB, EachLogOnBuildsTheMenusTilesAndToolsOfItsUser)
{
    TScopedSeam<TvqFoundationSeam> foundation(FoundationSeam());
    TScopedSeam<TvqControlsSeam> controls(ControlsSeam());
    TScopedSeam<TvqViewsSeam> views(ViewsSeam());
    TScopedSeam<TvqFormsSeam> forms(FormsSeam());
    TScopedSeam<TvqReportsHooks> reports(ReportsHooks());
    StartViews();
    StartTools();
    // People who log on have a password: where nobody has one, the log-on makes the first
    // administrator instead of asking who it is.
    Side().Exec(
        QStringLiteral("UPDATE \"People\" SET \"SecurityLevelID\" = 20, \"Password\" = :P WHERE \"ID\" = 12"),
        {{QStringLiteral("P"), HashPassword(QStringLiteral("Her#Own1"))}});
    int next = 0;
    DataHooks->LogOnForm = [this, &next](TvqDBObject &) {
        const TEngineResult r = Side().Query(
            QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = :ID"), {{"ID", next}});
        return TvqLogOnResult{true, next, r.Rows.value(0).value(0).toInt()};
    };
    TMainForm form;
    form.FormCreate();
    form.show();
    TvqApplicationForm *app = form.MainApp;
    ASSERT_NE(app, nullptr);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(app, &activate);
    const auto systemMenu = [app] {
        return app->MainToolbar->ButtonByCaptionExists(QStringLiteral("&System"));
    };
    const auto adminHelp = [app] {
        return app->pmHelp->ItemByCaption(QStringLiteral("Show System Testing Form (Admin use only)")) !=
               nullptr;
    };
    ASSERT_TRUE(systemMenu());
    ASSERT_TRUE(adminHelp());
    // The actions the main window adds after the page was built have their tile.
    QCoreApplication::processEvents();
    const auto hasActionsTile = [app](const QString &aTable) {
        const TvqTileGroup *g = TileGroupOf(app->ViewEntities, aTable);
        return g && std::any_of(g->Tiles.begin(), g->Tiles.end(), [](const TvqTile *t) {
                   return t->text().simplified() == QLatin1String("Actions");
               });
    };
    EXPECT_TRUE(hasActionsTile(QStringLiteral("Communications")));
    TvqBusinessObject *organisations =
        BusinessObjectList()->BusinessObjectByName(QStringLiteral("Organisations"));
    TvqBusinessObject *person = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(person, nullptr);
    ASSERT_NE(organisations, nullptr);
    organisations->SecurityLevel = 50;
    ASSERT_NE(TileGroupOf(app->ViewEntities, QStringLiteral("Organisations")), nullptr);
    // A tool of the System menu left open by the administrator.
    QAction *csv = app->pmSystem->ItemByCaption(QStringLiteral("Show CSV Data-Import Utility"));
    ASSERT_NE(csv, nullptr);
    Responder.Answer(true);
    csv->trigger();
    ASSERT_NE(app->PageControl->PageByCaption(QStringLiteral("CSV Import Utility")), nullptr);

    QAction *logOffOn = app->pmExtras->ItemByCaption(QStringLiteral("Log Off / On Status"));
    ASSERT_NE(logOffOn, nullptr);
    const auto logOnAs = [&](int aPersonID) {
        Responder.Answer(true);
        logOffOn->trigger();
        ASSERT_EQ(AuthorID(), 0);
        next = aPersonID;
        logOffOn->trigger();
        ASSERT_EQ(AuthorID(), aPersonID);
        QCoreApplication::processEvents();
    };

    logOnAs(12);
    EXPECT_EQ(SecurityLevel(), 20);
    EXPECT_FALSE(systemMenu());
    EXPECT_EQ(app->pmSystem, nullptr);
    EXPECT_FALSE(adminHelp());
    EXPECT_EQ(app->PageControl->PageByCaption(QStringLiteral("CSV Import Utility")), nullptr);
    EXPECT_EQ(TileGroupOf(app->ViewEntities, QStringLiteral("Organisations")), nullptr);
    EXPECT_NE(TileGroupOf(app->ViewEntities, QStringLiteral("People")), nullptr);
    EXPECT_TRUE(hasActionsTile(QStringLiteral("Communications")));
    organisations->SetID(1);
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("sorry you do not have adequate security to view this item")));
    // Her own level: the edit form's field or any other window changes it on the dataset.
    person->SetID(12);
    TvqLiveQuery *people = person->Dataset();
    ASSERT_NE(people, nullptr);
    people->Edit();
    EXPECT_TRUE(people->FieldByName(QStringLiteral("SecurityLevelID"))->ReadOnly());
    bool refused = false;
    try {
        people->FieldByName(QStringLiteral("SecurityLevelID"))->SetAsInteger(200);
        people->Post();
    } catch (const std::exception &) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    if (people->State() == dsEdit)
        people->Cancel();
    EXPECT_EQ(Stored("SecurityLevelID"), QStringLiteral("20"));

    logOnAs(1);
    EXPECT_TRUE(systemMenu());
    ASSERT_NE(app->pmSystem, nullptr);
    EXPECT_NE(app->pmSystem->ItemByCaption(QStringLiteral("View / Edit System BusinessObjects")), nullptr);
    EXPECT_TRUE(adminHelp());
    EXPECT_NE(TileGroupOf(app->ViewEntities, QStringLiteral("Organisations")), nullptr);
    person->SetID(12);
    people->Edit();
    EXPECT_FALSE(people->FieldByName(QStringLiteral("SecurityLevelID"))->ReadOnly());
    people->FieldByName(QStringLiteral("SecurityLevelID"))->SetAsInteger(30);
    people->Post();
    EXPECT_EQ(Stored("SecurityLevelID"), QStringLiteral("30"));
    Responder.Answer(true);
    form.close();
}
