// The application window: its rules (version, reminder, command line), its menus by the user's
// level, the procedure menu, logging off, and the resources tree's order.
#include "forms_fixture.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uFileStores.h"
#include "forms/uApplicationForm.h"
#include "forms/uTreeForms.h"
#include "forms/uTrees.h"
#include "foundation/uToolbars.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QVersionNumber>
#include <utility>

namespace {

struct TVersionCase
{
    const char *Name;
    const char *Running;
    const char *Stored;
    bool Newer;
};

const TVersionCase VersionCases[] = {
    {"ten_beats_two", "10.0.0.1", "2.0.0.5", true},
    {"two_does_not_beat_ten", "2.0.0.5", "10.0.0.1", false},
    {"same_is_not_newer", "0.1.0.0", "0.1.0.0", false},
    {"anything_beats_the_default", "0.1.0.0", "0", true},
    {"unreadable_running_never_written", "not yet assigned", "0", false},
};

class VersionRule : public ::testing::TestWithParam<TVersionCase>
{
};

struct TReminderCase
{
    const char *Name;
    const char *Address;
    bool Remote;
    bool Uploads;
    bool Wanted;
};

const TReminderCase ReminderCases[] = {
    {"local_session_never", "127.0.0.1", false, true, false},
    {"other_address_never", "192.168.1.20", true, true, false},
    {"loopback_without_uploads_store", "127.0.0.1", true, false, false},
    {"loopback_with_uploads_store", "127.0.0.1", true, true, true},
};

class ReminderRule : public ::testing::TestWithParam<TReminderCase>
{
};

struct TCommandCase
{
    const char *Name;
    QStringList Arguments;
    int ID;
};

const TCommandCase CommandCases[] = {
    {"show_opens_twelve", {"SHOW", "People", "12"}, 12},
    {"lower_case_show", {"show", "People", "12"}, 12},
    {"twelve_a_ignored", {"SHOW", "People", "12a"}, -1},
    {"no_id_ignored", {"SHOW", "People"}, -1},
    {"zero_ignored", {"SHOW", "People", "0"}, -1},
    {"other_verb_ignored", {"OPEN", "People", "12"}, -1},
    {"too_large_ignored", {"SHOW", "People", "99999999999"}, -1},
    {"signed_ignored", {"SHOW", "People", "+12"}, -1},
    {"other_digits_ignored", {"SHOW", "People", "\u0661\u0662"}, -1},
};

class CommandLine : public ::testing::TestWithParam<TCommandCase>
{
};

} // namespace

TEST_P(VersionRule, NumbersCompared)
{
    const TVersionCase &c = GetParam();
    EXPECT_EQ(ProgramVersionIsNewer(QString::fromLatin1(c.Running), QString::fromLatin1(c.Stored)), c.Newer);
}
INSTANTIATE_TEST_SUITE_P(ApplicationForm, VersionRule, ::testing::ValuesIn(VersionCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_P(ReminderRule, OnlyLoopbackServerWithUploads)
{
    const TReminderCase &c = GetParam();
    EXPECT_EQ(UpdateReminderWanted(c.Remote, QString::fromLatin1(c.Address), c.Uploads), c.Wanted);
}
INSTANTIATE_TEST_SUITE_P(ApplicationForm, ReminderRule, ::testing::ValuesIn(ReminderCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_P(CommandLine, RecordID)
{
    const TCommandCase &c = GetParam();
    QString name;
    EXPECT_EQ(CommandLineRecordID(c.Arguments, name), c.ID);
}
INSTANTIATE_TEST_SUITE_P(ApplicationForm, CommandLine, ::testing::ValuesIn(CommandCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(ApplicationForm, SettingsPlaceStaysOnTheScreen)
{
    const QSize screen(1280, 1024);
    EXPECT_EQ(TvqForm::OnScreen({50, 2000}, screen), QPoint(50, 100));
    EXPECT_EQ(TvqForm::OnScreen({50, -5}, screen), QPoint(50, 100));
    EXPECT_EQ(TvqForm::OnScreen({-40, 10}, screen), QPoint(0, 10));
    EXPECT_EQ(TvqForm::OnScreen({1400, 10}, screen), QPoint(100, 10));
    EXPECT_EQ(TvqForm::OnScreen({200, 300}, screen), QPoint(200, 300));
}

TEST(ApplicationForm, SystemClassListHasOneNameTwice)
{
    const QStringList &names = TvqApplicationForm::SystemClassNames();
    EXPECT_EQ(names.size(), 23);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 22);
}

// ---------------------------------------------------------------------------------------------

class ApplicationFormDB : public TFormsDBTest
{
  protected:
    std::unique_ptr<TvqApplicationForm> NewForm(int aLevel)
    {
        DBObject()->FSecurityLevel = aLevel;
        return std::make_unique<TvqApplicationForm>(nullptr, QStringLiteral("BrevanMainForm"));
    }
    static QStringList Captions(QMenu *aMenu)
    {
        QStringList out;
        for (QAction *a : aMenu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    }
};

TEST_F(ApplicationFormDB, SystemMenuByLevel)
{
    {
        auto form = NewForm(98);
        form->AddSystemMenu();
        EXPECT_EQ(form->pmSystem, nullptr);
        EXPECT_FALSE(
            Captions(form->pmHelp).contains(QStringLiteral("Show System Testing Form (Admin use only)")));
    }
    {
        auto form = NewForm(99);
        form->AddSystemMenu();
        ASSERT_NE(form->pmSystem, nullptr);
        EXPECT_TRUE(form->MainToolbar->ButtonByCaptionExists(QStringLiteral("&System")));
        EXPECT_FALSE(form->miShowDatabaseStructureListing->isEnabled());
        EXPECT_FALSE(form->miLogging->isEnabled());
    }
    {
        auto form = NewForm(100);
        form->AddSystemMenu();
        EXPECT_TRUE(form->miShowDatabaseStructureListing->isEnabled());
        EXPECT_TRUE(
            Captions(form->pmHelp).contains(QStringLiteral("Show System Testing Form (Admin use only)")));
        EXPECT_TRUE(Captions(form->pmSystem).contains(QStringLiteral("View / Edit System BusinessObjects")));
    }
}

TEST_F(ApplicationFormDB, SystemTableItemsOpenTheirTablesGrid)
{
    // The view grid as the business object reaches it: what it was asked to load.
    struct TGrid : QWidget, IvqBOViewGrid
    {
        void LoadSearch(const QString &aTitle, const QString &aWhereSQLStr, const QString &, int) override
        {
            Loaded << Table + QStringLiteral(": ") + aTitle + QStringLiteral(" |") + aWhereSQLStr;
        }
        bool QueryActive() const override { return true; }
        QString Table;
        QStringList Loaded;
    } grid;
    DataHooks->BusinessObjectWindows.Grid = [&grid](TvqBusinessObject &aBO, QWidget *) -> QWidget * {
        grid.Table = aBO.TableName();
        return &grid;
    };
    auto form = NewForm(100);
    form->AddSystemMenu();
    for (const char *caption : {"View / Edit System Types", "View / Edit System EditHistory"}) {
        QAction *item = form->pmSystem->ItemByCaption(QString::fromLatin1(caption));
        ASSERT_TRUE(item) << caption;
        item->trigger();
    }
    EXPECT_EQ(grid.Loaded,
              (QStringList{QStringLiteral("Types: All Records |"),
                           QStringLiteral("EditHistory: Recently Added | WHERE DateCreated BETWEEN DATE "
                                          "[MinDate] AND DATE [MaxDate] ")}));
    QAction unknown(QStringLiteral("View / Edit System Nowhere"));
    form->SystemTableItemClick(&unknown);
    EXPECT_TRUE(
        Told(TvqDialogKind::Message)
            .contains(QStringLiteral("Sorry, the \"Nowhere\" System-Business-Object has not been created.")));
}

TEST_F(ApplicationFormDB, ActionsMenuFromSystemProcedures)
{
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"CloseTheMonth\""));
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"LevelHigh\""));
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"Has Blank\""));
    Side().Exec(
        QStringLiteral("CREATE PROCEDURE \"CloseTheMonth\"() COMMENT '[Properties]\r\nType=System\r\n"
                       "Title=Close the Month\r\nUserMessage=Closes it\r\nSecurityLevel=10' SELECT 1"));
    Side().Exec(QStringLiteral("CREATE PROCEDURE \"LevelHigh\"() COMMENT '[Properties]\r\nType=System\r\n"
                               "Title=Only Seniors\r\nSecurityLevel=50' SELECT 1"));
    Side().Exec(
        QStringLiteral("CREATE PROCEDURE \"Has Blank\"() COMMENT '[Properties]\r\nType=System' SELECT 1"));
    auto form = NewForm(50);
    ASSERT_NE(form->pmActions, nullptr);
    QAction *close = nullptr, *high = nullptr;
    for (QAction *a : form->pmActions->actions()) {
        EXPECT_NE(a->objectName(), QStringLiteral("Has Blank"));
        if (a->objectName() == QLatin1String("CloseTheMonth"))
            close = a;
        if (a->objectName() == QLatin1String("LevelHigh"))
            high = a;
    }
    ASSERT_NE(close, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close the Month"));
    EXPECT_TRUE(close->isEnabled());
    EXPECT_FALSE(high->isEnabled()); // a level equal to the user's is not below it
}

TEST_F(ApplicationFormDB, LogOffAnsweredNoChangesNothing)
{
    auto form = NewForm(100);
    Responder.Answer(false);
    form->LogOffOnClick();
    EXPECT_TRUE(DBObject()->Connected());
    EXPECT_EQ(AuthorID(), 1);
    Responder.Answer(true);
    form->LogOffOnClick();
    EXPECT_EQ(AuthorID(), 0);
}

// Logged off, the window logs on again on the same database objects, which then work as before.
TEST_F(ApplicationFormDB, LogOffThenOnAgainKeepsTheWindowWorking)
{
    Side().Exec(QStringLiteral("DELETE FROM \"People\" WHERE \"ID\" IN (12, 13)"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\", \"Password\", "
                       "\"Current\") VALUES (12, 'Ann', 'Lee', NULL, 1), (13, 'Kay', 'Smith', 'x-set', 1)"));
    int shown = 0;
    DataHooks->LogOnForm = [&shown](TvqDBObject &) {
        ++shown;
        return TvqLogOnResult{true, 13, 60};
    };
    auto form = NewForm(100);
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    Responder.Answer(true);
    form->LogOffOnClick();
    EXPECT_EQ(AuthorID(), 0);
    EXPECT_FALSE(DBObject()->Connected());
    EXPECT_EQ(shown, 0);

    form->LogOffOnClick();
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(DBObject()->Connected());
    EXPECT_EQ(AuthorID(), 13);
    EXPECT_EQ(SecurityLevel(), 60);
    form->HandleCommandLine({"SHOW", "People", "12"});
    EXPECT_EQ(people->ID(), 12);

    // Logged on again, the button asks about logging off and never shows the log-on window.
    Responder.Answer(false);
    form->LogOffOnClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(AuthorID(), 13);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 2);
}

// What the window's close writes as the program version: only a newer running version replaces
// the stored one.
TEST_F(ApplicationFormDB, SavingKeepsTheNewerProgramVersion)
{
    auto form = NewForm(100);
    const QString running = form->ProgramVersion();
    ASSERT_FALSE(QVersionNumber::fromString(running).isNull()) << running.toStdString();
    const QString older = QVersionNumber(0).toString();
    const QString newer = QVersionNumber(QVersionNumber::fromString(running).majorVersion() + 10).toString();
    for (const auto &[stored, kept] :
         {std::pair{older, running}, std::pair{running, running}, std::pair{newer, newer}}) {
        form->SettingsLoaded = true;
        form->Ini()->WriteString(QStringLiteral("System Settings"), QStringLiteral("Program Version"),
                                 stored);
        form->SaveSettings();
        EXPECT_EQ(form->Ini()->ReadString(QStringLiteral("System Settings"),
                                          QStringLiteral("Program Version"), QString()),
                  kept)
            << stored.toStdString();
    }
}

// The update reminder on this loopback server: set up only when the "ServerUploads" store exists,
// it asks about the ".EDB" files waiting in "ServerDownloads" and about nothing else. The stores
// are rows of SystemDB.Stores, which the data update tests use too, so this program takes turns
// with them.
TEST_F(ApplicationFormDB, UpdateReminderAsksAboutTheWaitingUpdates)
{
    if (!TestServer().Shared() || TestServer().Host != QLatin1String("127.0.0.1"))
        GTEST_SKIP() << "No shared test server on 127.0.0.1";
    TvqFileStores stores(Side(), SystemDBName);
    const QString uploads = QStringLiteral("ServerUploads"), downloads = QStringLiteral("ServerDownloads");
    struct TDropped
    {
        TvqFileStores &Stores;
        QStringList Names;
        ~TDropped()
        {
            for (const QString &name : Names)
                Stores.DropStore(name);
        }
    } dropped{stores, {uploads, downloads}};
    stores.DropStore(uploads);
    stores.DropStore(downloads);
    EXPECT_EQ(NewForm(100)->ReminderTimer, nullptr);

    stores.CreateStore(uploads);
    stores.CreateStore(downloads);
    auto form = NewForm(100);
    ASSERT_NE(form->ReminderTimer, nullptr);
    EXPECT_TRUE(form->ReminderTimer->isActive());
    EXPECT_EQ(form->ReminderTimer->interval(), 3600000);
    stores.PutData(downloads, QStringLiteral("readme.txt"), "not an update");
    form->ReminderTimerTimer();
    EXPECT_FALSE(form->ReminderTimer->isActive());
    EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty());

    stores.PutData(downloads, QStringLiteral("001-table.EDBUPD"), "update");
    stores.PutData(downloads, QStringLiteral("002-rows.edbupd"), "update");
    Responder.Answer(true);
    form->ReminderTimerTimer();
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral(
                  "You have 2 updates waiting on the server ... do you want to update data now?")});
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("The data update window is not in this version of Halden.")));
}

// "Open Vintrel" only with a GoogleDetails table; a running updater is not started twice, and one
// that is not running is started with the program's title.
TEST_F(ApplicationFormDB, CalendarUpdaterItem)
{
    Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"GoogleDetails\""));
    // The database object reads the table list when it connects: here it is read again.
    ASSERT_FALSE(DBObject()->TableExists(QStringLiteral("GoogleDetails"), true));
    const auto vintrel = [](TvqApplicationForm &aForm) -> QAction * {
        return aForm.pmActions ? aForm.pmActions->ItemByCaption(QStringLiteral("Open Vintrel")) : nullptr;
    };
    EXPECT_EQ(vintrel(*NewForm(100)), nullptr);

    Side().Exec(QStringLiteral("CREATE TABLE \"GoogleDetails\" (\"ID\" INT PRIMARY KEY)"));
    ASSERT_TRUE(DBObject()->TableExists(QStringLiteral("GoogleDetails"), true));
    struct TDropped
    {
        TEngineConnection &Side;
        ~TDropped()
        {
            Side.Exec(QStringLiteral("DROP TABLE IF EXISTS \"GoogleDetails\""));
            DBObject()->TableExists(QStringLiteral("GoogleDetails"), true);
        }
    } dropped{Side()};
    auto form = NewForm(100);
    QAction *item = vintrel(*form);
    ASSERT_NE(item, nullptr);

    QSettings().setValue(QStringLiteral("CalendarUpdater/Program"), QCoreApplication::applicationFilePath());
    item->trigger();
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        QStringList{QStringLiteral("The calendar updater is already running, please open it from its "
                                   "icon in the tray at the bottom right-hand corner of the task bar.")});

    const QString updater = Dir.path() + QStringLiteral("/calendar-updater");
    const QString told = Dir.path() + QStringLiteral("/told.txt");
    QFile script(updater);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nd=$(dirname \"$0\")\necho \"$@\" > \"$d/told.txt.part\" && mv "
                 "\"$d/told.txt.part\" \"$d/told.txt\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSettings().setValue(QStringLiteral("CalendarUpdater/Program"), updater);
    item->trigger();
    // Generous: only a start that never happens waits this long.
    EXPECT_TRUE(QTest::qWaitFor([&told] { return QFileInfo::exists(told); }, 60000));
    QFile args(told);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), QCoreApplication::applicationName().toUtf8());
    EXPECT_EQ(Told(TvqDialogKind::Message).size(), 1);
}

TEST_F(ApplicationFormDB, CommandLineOpensTheRecord)
{
    Side().Exec(QStringLiteral("DELETE FROM \"People\" WHERE \"ID\" = 12"));
    Side().Exec(QStringLiteral(
        "INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") VALUES (12, 'Ann', 'Lee')"));
    auto form = NewForm(100);
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    form->HandleCommandLine({"SHOW", "People", "12a"});
    EXPECT_NE(people->ID(), 12);
    form->HandleCommandLine({"SHOW", "People", "12"});
    EXPECT_EQ(people->ID(), 12);
}

TEST_F(ApplicationFormDB, ResourcesTreeKeepsParentsBeforeChildren)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" IN (9101, 9102)"));
    Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" IN (9201, 9202)"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Types\" (\"ID\", \"Name\", \"LinkTable\", \"LinkField\") VALUES "
                       "(9201, 'Zeta Office', 'Resources', 'LocationID'), "
                       "(9202, 'Grid', 'Resources', 'ComponentID')"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"LinkTable\", \"LocationID\", "
                       "\"ComponentID\", \"Description\") VALUES "
                       "(9101, 'Linked grid', 'People', 9201, 9202, 'A grid of everyone who works here'), "
                       "(9102, 'Plain grid', NULL, 9201, 9202, NULL)"));
    QWidget holder;
    auto *tree = new TvqVirtualTree(&holder, nullptr, QStringLiteral("Order Tree"));
    tree->AddSQLStr(QStringLiteral("Resources Treeview"), ResourcesTreeSQL(100, false, {}));
    tree->Refresh();
    TvqTreeModel *m = tree->Model();
    const QModelIndex linked = m->FindNode(QStringLiteral("xxxx9101"));
    const QModelIndex plain = m->FindNode(QStringLiteral("xxxx9102"));
    ASSERT_TRUE(linked.isValid());
    ASSERT_TRUE(plain.isValid());
    EXPECT_EQ(m->Level(linked), 3);
    EXPECT_EQ(m->Level(plain), 2);
    EXPECT_EQ(m->Node(linked)->Title, QStringLiteral("Linked grid: A grid of everyone who works h..."));
    EXPECT_EQ(m->Node(linked.parent().parent().parent())->Title, QStringLiteral("Zeta Office"));
    EXPECT_EQ(m->Node(linked)->TableName, QStringLiteral("Resources"));
    EXPECT_FALSE(m->Node(linked)->ReadOnly);
    EXPECT_TRUE(m->Node(linked.parent())->ReadOnly);
}

TEST_F(ApplicationFormDB, FirstActivationAddsItsItemsOnce)
{
    auto form = NewForm(100);
    form->AddItemsToExtrasMenu();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    QCoreApplication::sendEvent(form.get(), &activate);
    EXPECT_EQ(Captions(form->pmExtras).count(QStringLiteral("Show Application Message Log")), 1);
    EXPECT_TRUE(form->ActivationItemsAdded);
    ASSERT_NE(form->pmSystem, nullptr);
}
