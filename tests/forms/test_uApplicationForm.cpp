// The application window: its rules (version, reminder, command line), its menus by the user's
// level, the procedure menu, logging off, and the resources tree's order.
#include "forms_fixture.h"
#include "tests/data/settings_fixture.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uFileStores.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "forms/uFormsHooks.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "forms/uTreeForms.h"
#include "forms/uTrees.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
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

// Each of the first three rows spoils one condition and leaves the other two met, so a rule that
// dropped a condition would fail exactly one row.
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

// The verb matches in either letter case, but the ID must be plain ASCII digits that make a
// positive int; anything else gives -1. 99999999999 does not fit in 32 bits, "+12" carries a sign,
// and the last row spells 12 in Arabic-Indic digits, which a general digit test would accept.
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
    // The two axes are corrected apart. A y off the screen becomes 100, whether it is 2000 on a
    // height of 1024 or -5 above the top. An x left of the screen becomes 0, but one past the
    // right edge, 1400 on a width of 1280, becomes 100. A place already inside comes back
    // unchanged.
    const QSize screen(1280, 1024);
    EXPECT_EQ(TvqForm::OnScreen({50, 2000}, screen), QPoint(50, 100));
    EXPECT_EQ(TvqForm::OnScreen({50, -5}, screen), QPoint(50, 100));
    EXPECT_EQ(TvqForm::OnScreen({-40, 10}, screen), QPoint(0, 10));
    EXPECT_EQ(TvqForm::OnScreen({1400, 10}, screen), QPoint(100, 10));
    EXPECT_EQ(TvqForm::OnScreen({200, 300}, screen), QPoint(200, 300));
}

TEST(ApplicationForm, SystemClassListHasOneNameTwice)
{
    // Putting the names in a set drops repeats, so 23 entries and 22 distinct ones mean that
    // exactly one name stands twice. Adding a new name raises both numbers.
    const QStringList &names = TvqApplicationForm::SystemClassNames();
    EXPECT_EQ(names.size(), 23);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 22);
}

// ---------------------------------------------------------------------------------------------

class ApplicationFormDB : public TFormsDBTest
{
  protected:
    // The level has to be set before the window is built, because the constructor already fills
    // menus by it: straight after NewForm(100) the Help menu holds its admin item. The level is
    // kept in DBObject, so a later call also changes it for windows made earlier.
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

// Walks the levels where the menu changes. At 98 there is no System menu; at 99 it exists, with
// its toolbar button, but the structure listing is disabled; at 100 the listing is enabled and the
// Help menu holds the testing item that is absent at 98. Each block ends its window's life before
// the shared level is changed again.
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

TEST_F(ApplicationFormDB, SystemTestingItemAsksThenShowsTheTestSelection)
{
    int shown = 0;
    DataHooks->DBServices.ShowTestSelection = [&shown] { ++shown; };
    auto form = NewForm(100);
    QAction *item = form->pmHelp->ItemByCaption(QStringLiteral("Show System Testing Form (Admin use only)"));
    ASSERT_NE(item, nullptr);
    // The answer is queued first because the question is asked inside trigger(), which returns
    // only once the click has been handled.
    Responder.Answer(false);
    item->trigger();
    EXPECT_EQ(shown, 0);
    Responder.Answer(true);
    item->trigger();
    EXPECT_EQ(shown, 1);
    // Lowering the level after the menu was built leaves the item in place, so the handler is
    // called directly: it must test the level again itself, refuse with a message and leave the
    // count at 1.
    DBObject()->FSecurityLevel = 99;
    form->ShowSystemTestingClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Told(TvqDialogKind::Message).value(0),
              QStringLiteral("You do not have adequate security to access this, sorry"));
}

TEST_F(ApplicationFormDB, SystemTableItemsOpenTheirTablesGrid)
{
    // The view grid as the business object reaches it: what it was asked to load.
    struct TGrid : QWidget, IvqBOViewGrid
    {
        // Writes each load as one string of table, title and WHERE text, so a sequence of clicks
        // can be compared as a list. An empty condition leaves nothing after the bar, as in
        // "Types: All Records |".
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
    // Types is loaded without a condition, while EditHistory is limited by date. The [MinDate] and
    // [MaxDate] markers reach the grid as they stand, not yet replaced by dates.
    EXPECT_EQ(grid.Loaded,
              (QStringList{QStringLiteral("Types: All Records |"),
                           QStringLiteral("EditHistory: Recently Added | WHERE DateCreated >= DATE "
                                          "[MinDate] AND DATE(DateCreated) <= DATE [MaxDate] ")}));
    // The System menu's tests item is the self-test's own question.
    QAction *tests = form->pmSystem->ItemByCaption(QStringLiteral("Run system tests ..."));
    ASSERT_TRUE(tests);
    Responder.Answer(false);
    tests->trigger();
    EXPECT_TRUE(
        Told(TvqDialogKind::Check).contains(QStringLiteral("Show System Testing Window\rAre you sure?")));
    QAction unknown(QStringLiteral("View / Edit System Nowhere"));
    unknown.setData(QStringLiteral("Nowhere"));
    form->SystemTableItemClick(&unknown);
    EXPECT_TRUE(
        Told(TvqDialogKind::Message)
            .contains(QStringLiteral("Sorry, the \"Nowhere\" System-Business-Object has not been created.")));
}

TEST_F(ApplicationFormDB, ActionsMenuFromSystemProcedures)
{
    // The test database is made once per program run, so procedures from an earlier test may still
    // be there; dropping them first keeps CREATE from failing.
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"CloseTheMonth\""));
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"LevelHigh\""));
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"Has Blank\""));
    // The menu entry is described in the procedure's own COMMENT, as a [Properties] section with
    // one key on each line. Title becomes the caption, and SecurityLevel decides whether the user
    // may choose the entry.
    Side().Exec(
        QStringLiteral("CREATE PROCEDURE \"CloseTheMonth\"() COMMENT '[Properties]\r\nType=System\r\n"
                       "Title=Close the Month\r\nUserMessage=Closes it\r\nSecurityLevel=10' SELECT 1"));
    Side().Exec(QStringLiteral("CREATE PROCEDURE \"LevelHigh\"() COMMENT '[Properties]\r\nType=System\r\n"
                               "Title=Only Seniors\r\nSecurityLevel=50' SELECT 1"));
    Side().Exec(
        QStringLiteral("CREATE PROCEDURE \"Has Blank\"() COMMENT '[Properties]\r\nType=System' SELECT 1"));
    // Built after the procedures exist, because the window reads them as it is constructed; no
    // later call here fills pmActions. Level 50 lies above CloseTheMonth's 10 and exactly on
    // LevelHigh's 50.
    auto form = NewForm(50);
    ASSERT_NE(form->pmActions, nullptr);
    QAction *close = nullptr, *high = nullptr;
    for (QAction *a : form->pmActions->actions()) {
        // Entries are recognised by objectName, which holds the procedure's name, while the text
        // is its Title. "Has Blank" must not be offered at all, unlike LevelHigh, which is listed
        // but disabled.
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
    // A log-off forgets the person and keeps the session, so open windows keep a live connection.
    EXPECT_TRUE(DBObject()->Connected());
    EXPECT_EQ(shown, 0);

    // With nobody logged on, the same click logs on instead: it calls LogOnForm once and takes
    // author 13 and level 60 from its result. No answer is queued, because this path asks no
    // question.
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
    // The newer version is the running major number plus 10 and nothing else: a running 1.2.3
    // would give "11". Deriving it keeps the test valid whatever version the program has.
    const QString newer = QVersionNumber(QVersionNumber::fromString(running).majorVersion() + 10).toString();
    // Each pair is the stored version and the one expected after saving. "0" gives way to the
    // running version, an equal one stays the same, and the higher one survives being saved over
    // by an older program.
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
    // Drops both stores from its destructor, so they go even when an ASSERT leaves the test early.
    // Rows left in the shared SystemDB would change what later windows and tests find. It is
    // declared after stores, and so runs while that object is still alive.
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
    // 3600000 milliseconds is one hour between ticks.
    EXPECT_EQ(form->ReminderTimer->interval(), 3600000);
    stores.PutData(downloads, QStringLiteral("readme.txt"), "not an update");
    // The handler is called directly instead of waiting an hour. With only a text file in the
    // store it asks nothing, and it leaves the timer stopped.
    form->ReminderTimerTimer();
    EXPECT_FALSE(form->ReminderTimer->isActive());
    EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty());

    // The two names differ in letter case, ".EDBUPD" and ".edbupd", and both must count: the
    // question below says 2 updates, with readme.txt left out.
    stores.PutData(downloads, QStringLiteral("001-table.EDBUPD"), "update");
    stores.PutData(downloads, QStringLiteral("002-rows.edbupd"), "update");
    TScopedSeam<TvqFormsSeam> forms{FormsSeam()};
    QPointer<QWidget> window;
    forms->MakeDataUpdateForm = [&window](QWidget *aOwner) {
        window = new QWidget(aOwner);
        return window.data();
    };
    Responder.Answer(true);
    form->ReminderTimerTimer();
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral(
                  "You have 2 updates waiting on the server ... do you want to update data now?")});
    ASSERT_TRUE(window) << "Yes opens the data update window";
    EXPECT_FALSE(window->isHidden());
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
    // Removes the table at the end, on an early exit too. Passing true to TableExists makes the
    // database object read its table list again; without that call it would go on listing the
    // table after the drop.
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

    // Names this test program itself as the updater. As that is certainly running, the click has
    // to answer with the message and start nothing.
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
    // The script writes its arguments to a .part file and then renames it. told.txt therefore
    // appears complete in one step, and the wait below, which tests only that it exists, cannot
    // lead to reading half a line.
    script.write("#!/bin/sh\nd=$(dirname \"$0\")\necho \"$@\" > \"$d/told.txt.part\" && mv "
                 "\"$d/told.txt.part\" \"$d/told.txt\"\n");
    // Closed before it is run: the text has to reach the disk, and Linux refuses to execute a file
    // that is still open for writing.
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
    // The refused "12a" comes first, while the People object is not yet on 12. After the valid
    // command this check could no longer tell a refusal from a wrongly accepted 12.
    form->HandleCommandLine({"SHOW", "People", "12a"});
    EXPECT_NE(people->ID(), 12);
    form->HandleCommandLine({"SHOW", "People", "12"});
    EXPECT_EQ(people->ID(), 12);
}

TEST_F(ApplicationFormDB, ResourcesTreeKeepsParentsBeforeChildren)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" IN (9101, 9102)"));
    Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" IN (9201, 9202)"));
    // Two Types rows serve as branches of the tree: by their LinkField, 9201 is a location and
    // 9202 a component. The two Resources share both and differ in LinkTable and Description,
    // which sets their depth and title apart.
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
    // Levels count from 0 at the location's branch. The plain resource is at 2; the linked one,
    // whose LinkTable is People, has one more branch above it and stands at 3, so three steps up
    // from it reach "Zeta Office".
    EXPECT_EQ(m->Level(linked), 3);
    EXPECT_EQ(m->Level(plain), 2);
    // The title joins name and description, with the description cut to its first 30 characters
    // and followed by three dots; the full text has 33.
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
    // sendEvent delivers at once, without an event loop, so both activations are complete before
    // the menu is examined. The second must add nothing, or the log item would stand twice in the
    // Extras menu.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
    QCoreApplication::sendEvent(form.get(), &activate);
    EXPECT_EQ(Captions(form->pmExtras).count(QStringLiteral("Show Application Message Log")), 1);
    EXPECT_TRUE(form->ActivationItemsAdded);
    ASSERT_NE(form->pmSystem, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The tools

class ApplicationFormTools : public ApplicationFormDB
{
  protected:
    // A failed ASSERT can leave a test with these flags still on, and they belong to the database
    // object, not to the window. They are cleared before the base TearDown, which disconnects that
    // object.
    void TearDown() override
    {
        DBObject()->TestingUnderway = false;
        if (DBObject()->StatementLogging)
            DBObject()->StatementLogging = false;
        ApplicationFormDB::TearDown();
    }
    // Adds 1 for each matching page, the bool counting as 0 or 1. Looking a page up by caption
    // yields one page even if there are two, so the tests that forbid duplicates count instead.
    static int PagesCaptioned(TvqApplicationForm &aForm, const QString &aCaption)
    {
        int n = 0;
        for (TvqTabSheet *sheet : aForm.PageControl->Pages())
            n += sheet->Caption() == aCaption;
        return n;
    }
    TScopedSeam<TvqFormsSeam> FormsHooks{FormsSeam()};
};

TEST_F(ApplicationFormTools, ToolPageMadeOnceBroughtForwardAndShownAgain)
{
    auto form = NewForm(100);
    int made = 0;
    const auto make = [&made](QWidget *aParent) -> QWidget * {
        ++made;
        return new QWidget(aParent);
    };
    TvqTabSheet *first = form->ShowToolPage(QStringLiteral("Tool A"), 1, make);
    ASSERT_NE(first, nullptr);
    form->ShowToolPage(QStringLiteral("Tool B"), 1, make);
    EXPECT_EQ(form->PageControl->ActivePage()->Caption(), QStringLiteral("Tool B"));
    EXPECT_EQ(form->ShowToolPage(QStringLiteral("Tool A"), 1, make), first);
    EXPECT_EQ(form->PageControl->ActivePage(), first);
    // A hidden page is kept, not lost: the next request makes its tab visible again instead of
    // calling make for it a second time.
    form->PageControl->SetTabVisibleOf(first, false);
    EXPECT_EQ(form->ShowToolPage(QStringLiteral("Tool A"), 1, make), first);
    EXPECT_TRUE(first->TabVisible);
    EXPECT_EQ(form->PageControl->ActivePage(), first);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(PagesCaptioned(*form, QStringLiteral("Tool A")), 1);
    // A maker that makes nothing (a question answered No) leaves no page.
    EXPECT_EQ(form->ShowToolPage(QStringLiteral("Tool C"), 1, [](QWidget *) { return nullptr; }), nullptr);
    EXPECT_FALSE(form->PageControl->PageExists(QStringLiteral("Tool C")));
}

TEST_F(ApplicationFormTools, SystemViewGridsAndSchemaListingOpenOncePerCaption)
{
    auto form = NewForm(100);
    form->AddSystemMenu();
    QMenu *views = nullptr;
    for (QAction *a : form->pmSystem->actions())
        if (a->menu() && a->text() == QLatin1String("SYSTEM VIEWS"))
            views = a->menu();
    ASSERT_NE(views, nullptr);
    const QStringList captions = Captions(views);
    ASSERT_EQ(captions.size(), 6);
    for (QAction *a : views->actions()) {
        // The second click must find the page that the first one made. The page's caption is the
        // menu text, which is what the count and the look-up below go by.
        a->trigger();
        a->trigger();
        ASSERT_EQ(PagesCaptioned(*form, a->text()), 1) << a->text().toStdString();
        auto *grid = form->PageControl->PageByCaption(a->text())->findChild<TvqDataGrid *>();
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->Q()->Active()) << a->text().toStdString();
    }
    auto rowsOf = [&](const QString &aCaption) {
        return form->PageControl->PageByCaption(aCaption)->findChild<TvqDataGrid *>()->Q()->RecordCount();
    };
    EXPECT_GT(rowsOf(QStringLiteral("View Tables Grid")), 10);
    EXPECT_GT(rowsOf(QStringLiteral("View Triggers Grid")), 0);

    const QString listing = QStringLiteral("Full System Database Schema Listing");
    Responder.Answer(false);
    form->miShowDatabaseStructureListing->trigger();
    EXPECT_FALSE(form->PageControl->PageExists(listing));
    Responder.Answer(true);
    // The first click asks, is answered Yes and makes the page; the second finds it and asks
    // nothing. With the declined click before them that makes two questions in all.
    form->miShowDatabaseStructureListing->trigger();
    form->miShowDatabaseStructureListing->trigger();
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 2);
    ASSERT_EQ(PagesCaptioned(*form, listing), 1);
    TvqDataGrid *grid = form->PageControl->PageByCaption(listing)->findChild<TvqDataGrid *>();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->Q()->Active());
    // "Comments" is named by its business object's scripts, "ResetConstraintsRemovingParent" by no text.
    bool commentsUsed = false, unusedAlone = false;
    TDataSet *q = grid->Q();
    for (q->First(); !q->Eof(); q->Next()) {
        const QString name = q->FieldByName(QStringLiteral("Name"))->AsString();
        const QString resource = q->FieldByName(QStringLiteral("Resource"))->AsString();
        if (name == QLatin1String("Comments") && !resource.isEmpty())
            commentsUsed = true;
        if (name == QLatin1String("ResetConstraintsRemovingParent") && resource.isEmpty())
            unusedAlone = true;
    }
    EXPECT_TRUE(commentsUsed);
    EXPECT_TRUE(unusedAlone);
}

TEST_F(ApplicationFormTools, StatementLogItemFollowsLoggingAndAsksApart)
{
    QString shownTitle, shownText;
    FormsHooks->MakeMessagesForm = [](QWidget *aOwner) -> QWidget * { return new QWidget(aOwner); };
    FormsHooks->ShowInMessagesForm = [&](QWidget *, const QString &aTitle, const QString &aHTML) {
        shownTitle = aTitle;
        shownText = aHTML;
    };
    auto form = NewForm(100);
    form->AddSystemMenu();
    QAction *startStop =
        form->pmSystem->ItemByCaption(QStringLiteral("Start/Stop Logging Database-calls made by the system"));
    ASSERT_NE(startStop, nullptr);
    EXPECT_FALSE(form->miLogging->isEnabled());
    Responder.Answer(false);
    startStop->trigger();
    EXPECT_FALSE(form->miLogging->isEnabled());
    Responder.Answer(true);
    startStop->trigger();
    ASSERT_TRUE(form->miLogging->isEnabled());
    EXPECT_TRUE(DBObject()->StatementLogging);
    TvqDBLog::SaveToStatementLog(QStringLiteral("SELECT 1"));

    // Showing declined, saving declined; then shown, still not saved.
    Responder.Answer(false).Answer(false);
    form->miLogging->trigger();
    EXPECT_TRUE(shownTitle.isEmpty());
    Responder.Answer(true).Answer(false);
    form->miLogging->trigger();
    EXPECT_EQ(shownTitle, QStringLiteral("DB Statement Log"));
    EXPECT_TRUE(shownText.contains(QLatin1String("SELECT 1")));
    // mid(2) skips the two questions about starting, one declined and one accepted. The other four
    // prove that showing and saving are asked apart: No to showing does not suppress the question
    // about saving.
    EXPECT_EQ(Told(TvqDialogKind::Check).mid(2),
              (QStringList{QStringLiteral("Show Database SQL Statements that have been logged?"),
                           QStringLiteral("Save Result to File?"),
                           QStringLiteral("Show Database SQL Statements that have been logged?"),
                           QStringLiteral("Save Result to File?")}));

    // Stopping asks; declined, logging goes on.
    Responder.Answer(false);
    startStop->trigger();
    EXPECT_TRUE(form->miLogging->isEnabled());
    Responder.Answer(true).Answer(false); // stop, and do not save first
    startStop->trigger();
    EXPECT_FALSE(form->miLogging->isEnabled());
    EXPECT_FALSE(DBObject()->StatementLogging);
    // Counted from 0, entry 6 comes after two questions about starting and four about showing and
    // saving, so it is the stop that was declined.
    EXPECT_EQ(Told(TvqDialogKind::Check).value(6), QStringLiteral("Stop Logging?"));
}

TEST_F(ApplicationFormTools, SelfTestOpensTheToolsWithoutQuestions)
{
    QStringList made;
    QString searched;
    // Builds a hook that notes its name and returns an empty widget. The name is captured as a
    // pointer, which stays valid because the callers pass string literals; made is captured by
    // reference and has to outlive the use of the hooks.
    const auto maker = [&made](const char *aName) {
        return [&made, aName](QWidget *aParent) -> QWidget * {
            made << QString::fromLatin1(aName);
            return new QWidget(aParent);
        };
    };
    FormsHooks->MakeDBModeller = maker("modeller");
    FormsHooks->MakeCSVImportUtility = maker("csv");
    FormsHooks->MakeUIDDashboard = maker("uid");
    FormsHooks->MakeAllImagesGrid = [&](QWidget *aParent, const QString &aSearch,
                                        const std::function<void()> &) -> QWidget * {
        searched = aSearch;
        return new QWidget(aParent);
    };
    auto form = NewForm(100);
    // While the self-test is under way the tools must open with no answer queued at all. The
    // images grid needs a search text and in this mode gets "s" without asking for one.
    DBObject()->TestingUnderway = true;
    form->ShowDBModeller();
    form->ShowCSVImportUtility();
    form->ShowUIDManagementDashboard();
    form->ShowImagesGrid();
    EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::StringInput).isEmpty());
    EXPECT_EQ(made, (QStringList{"modeller", "csv", "uid"}));
    EXPECT_EQ(searched, QStringLiteral("s"));
    for (const char *caption : {"DB Modeller", "CSV Import Utility", "UID Management", "Images Grid"})
        EXPECT_EQ(PagesCaptioned(*form, QString::fromLatin1(caption)), 1) << caption;

    // Outside the self-test each asks, and No opens nothing.
    DBObject()->TestingUnderway = false;
    // A new window is needed: in the first one the four pages already exist, and a repeated call
    // could bring them forward without asking.
    auto other = NewForm(100);
    Responder.Answer(false).Answer(false).Answer(false).Answer(false);
    other->ShowDBModeller();
    other->ShowCSVImportUtility();
    other->ShowUIDManagementDashboard();
    other->ShowImagesGrid();
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 4);
    EXPECT_EQ(made.size(), 3);
}

// A layer that is not started opens no page and asks nothing (the program starts every layer).
TEST_F(ApplicationFormTools, ToolsWithoutTheirLayerOpenNoPage)
{
    // A null hook is a layer that is not there. The tool has to notice this before it asks the
    // user, so neither a question nor a message appears and the page count stays as it was.
    FormsHooks->MakeDBModeller = nullptr;
    FormsHooks->MakeCSVImportUtility = nullptr;
    FormsHooks->MakeCommunicationsTree = nullptr;
    auto form = NewForm(100);
    const qsizetype pages = form->PageControl->Pages().size();
    form->ShowDBModeller();
    form->ShowCSVImportUtility();
    form->AddCommunicationsTreeview();
    EXPECT_EQ(form->PageControl->Pages().size(), pages);
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty());
}

TEST_F(ApplicationFormTools, CommunicationsTreePageMadeOnceAndNotCloseable)
{
    int made = 0;
    FormsHooks->MakeCommunicationsTree = [&made](QWidget *aParent) -> QWidget * {
        ++made;
        return new QWidget(aParent);
    };
    auto form = NewForm(100);
    form->AddCommunicationsTreeview();
    form->AddCommunicationsTreeview();
    EXPECT_EQ(made, 1);
    const QString caption = QStringLiteral("Communications TreeView");
    ASSERT_EQ(PagesCaptioned(*form, caption), 1);
    EXPECT_FALSE(form->PageControl->PageByCaption(caption)->Closeable);
    EXPECT_EQ(form->PageControl->ActivePage()->Caption(), caption);
}

TEST_F(ApplicationFormTools, ImagesGridOnceAndShownAgainAfterItsCloseButton)
{
    int made = 0;
    std::function<void()> closeButton;
    QStringList searches;
    FormsHooks->MakeAllImagesGrid = [&](QWidget *aParent, const QString &aSearch,
                                        const std::function<void()> &aOnClose) -> QWidget * {
        ++made;
        searches << aSearch;
        closeButton = aOnClose;
        return new QWidget(aParent);
    };
    auto form = NewForm(100);
    const QString caption = QStringLiteral("Images Grid");
    // Yes to the question, then two blanks as the search text. A blank search means all images, so
    // the user is told that it may take time, yet the text is passed on untrimmed.
    Responder.Answer(true).Answer(QStringLiteral("  "));
    form->ShowImagesGrid();
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{QStringLiteral(
                  "A blank search will return all the images in the database, this may take some time")});
    form->ShowImagesGrid();
    EXPECT_EQ(PagesCaptioned(*form, caption), 1);
    ASSERT_TRUE(closeButton);
    // Closing only hides the tab and moves to "System Entities". The page itself stays, which is
    // why the next ShowImagesGrid shows it again without a new question or a second grid.
    closeButton();
    TvqTabSheet *page = form->PageControl->PageByCaption(caption);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->TabVisible);
    EXPECT_EQ(form->PageControl->ActivePage()->Caption(), QStringLiteral("System Entities"));
    form->ShowImagesGrid();
    EXPECT_TRUE(page->TabVisible);
    EXPECT_EQ(form->PageControl->ActivePage(), page);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(searches, QStringList{QStringLiteral("  ")});
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 1);
    // A cancelled search opens nothing.
    auto other = NewForm(100);
    Responder.Answer(true).Cancel();
    other->ShowImagesGrid();
    EXPECT_FALSE(other->PageControl->PageExists(caption));
}

TEST_F(ApplicationFormTools, AddSQLToEditorPutsTextIntoTheUtilitysEditor)
{
    QString text;
    int shown = 0;
    FormsHooks->MakeDBManagementUtility = [](QWidget *aParent) -> QWidget * { return new QWidget(aParent); };
    // The two hooks share text as the editor's content: one reads it, the other replaces it.
    // AddSQLToEditor has to read before it writes, or the second statement would wipe out the
    // first.
    FormsHooks->UtilitySQLText = [&text](QWidget *) { return text; };
    FormsHooks->ShowUtilitySQL = [&](QWidget *, const QString &aText) {
        text = aText;
        ++shown;
    };
    auto form = NewForm(100);
    form->AddSQLToEditor(QStringLiteral("SELECT 1"));
    EXPECT_EQ(text, QStringLiteral("SELECT 1"));
    // Another page is put in front first, so the second call has to bring "DB Utility" forward
    // again. The new text is joined to the old with a carriage return.
    form->PageControl->SendFocusToPage(QStringLiteral("System Entities"));
    form->AddSQLToEditor(QStringLiteral("SELECT 2"));
    EXPECT_EQ(text, QStringLiteral("SELECT 1\rSELECT 2"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(form->PageControl->ActivePage()->Caption(), QStringLiteral("DB Utility"));
    EXPECT_EQ(PagesCaptioned(*form, QStringLiteral("DB Utility")), 1);
}

TEST_F(ApplicationFormTools, RecentCommentsAreTheNewestTwentyFiveNewestFirst)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Comments\""));
    QStringList values;
    // Row i is named c followed by i and is i hours old, as both %1 marks take the same number; c1
    // is thus the newest of the thirty. The row added after them is three months old and must not
    // be shown.
    for (int i = 1; i <= 30; ++i)
        values << QStringLiteral("('People', 1, 'c%1', 'memo', 1, NOW() - INTERVAL %1 HOUR)").arg(i);
    values << QStringLiteral("('People', 1, 'old', 'memo', 1, NOW() - INTERVAL 3 MONTH)");
    Side().Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"LinkID\", \"Name\", \"Memo\", "
                               "\"AuthorID\", \"DateCreated\") VALUES ") +
                values.join(u','));
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Comments\" (\"LinkTable\", \"LinkID\", \"Name\", \"Memo\", \"AuthorID\", "
        "\"DateCreated\") VALUES ('People', 1, 'Say <b>\"hi\"</b>', 'memo', 1, NOW() - INTERVAL 1 MINUTE)"));
    QStringList logged; // in the order they stand, the last appended on top
    // Prepending copies a log that puts the latest line on top, so the first entry is the one
    // logged last. The newest comment, and after it the heading, therefore have to be logged at
    // the end.
    DataHooks->MessageLog.LogMessage = [&logged](const QString &aClass, const QString &aText, const QString &,
                                                 const QString &, bool,
                                                 bool) { logged.prepend(aClass + u'|' + aText); };
    auto form = NewForm(100);
    form->ShowRecentCommentsClick();
    // The 26 lines are the heading and 25 comments: the one a minute old, then c1 to c24. c25 to
    // c30 fall outside the limit.
    ASSERT_EQ(logged.size(), 26);
    EXPECT_EQ(logged.first(), QStringLiteral("SectionHeading|25 most recently added Comments"));
    EXPECT_TRUE(logged.value(1).startsWith(QStringLiteral("|Say &lt;b&gt;&quot;hi&quot;&lt;/b&gt;")))
        << logged.value(1).toStdString();
    EXPECT_TRUE(logged.value(2).startsWith(QStringLiteral("|c1"))) << logged.value(2).toStdString();
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("|c24"))) << logged.last().toStdString();
    EXPECT_FALSE(logged.join(u'\n').contains(QLatin1String("old")));
}

TEST_F(ApplicationFormTools, WorkSurfacesMenuAndDailyActivity)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" IN (9301, 9302, 9303)"));
    // The rows get their LocationID and ComponentID by joining Types on the names, so the test
    // does not depend on the IDs those types have. Location "System" brings 9301 and 9302 into the
    // menu; 9303 has "Record" and must be left out.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Resources\" (\"ID\", \"Name\", \"TargetTable\", \"LocationID\", \"ComponentID\") "
        "SELECT v.ID, v.Name, 'People', L.ID, C.ID FROM (SELECT 9301 AS ID, 'Team Board' AS Name, 'System' "
        "AS "
        "Location, 'WorkSurface' AS Component UNION ALL SELECT 9302, 'Team Diary', 'System', 'Calendar "
        "WorkSurface' UNION ALL SELECT 9303, 'Elsewhere Board', 'Record', 'WorkSurface') v JOIN \"Types\" L "
        "ON L.\"Name\" = v.Location AND L.\"LinkField\" = 'LocationID' JOIN \"Types\" C ON C.\"Name\" = "
        "v.Component AND C.\"LinkField\" = 'ComponentID'"));
    struct TDeleted
    {
        TEngineConnection &Side;
        ~TDeleted()
        {
            Side.Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" IN (9301, 9302, 9303)"));
        }
    } deleted{Side()};
    auto form = NewForm(100);
    form->AddWorkSurfacesMenu();
    ASSERT_NE(form->pmWorkSurfaces, nullptr);
    EXPECT_TRUE(form->MainToolbar->ButtonByCaptionExists(QStringLiteral("Work Surfaces")));
    const QStringList items = Captions(form->pmWorkSurfaces);
    EXPECT_TRUE(items.contains(QStringLiteral("Team Board")));
    EXPECT_TRUE(items.contains(QStringLiteral("Team Diary")));
    EXPECT_FALSE(items.contains(QStringLiteral("Elsewhere Board")));
    EXPECT_EQ(form->pmWorkSurfaces->ItemByCaption(QStringLiteral("Team Board"))->property("Tag").toInt(),
              9301);

    form->AddDailyActivityWorkSurface();
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        QStringList{QStringLiteral(
            "App includes a call to add a \"Daily Activity Calendar WorkSurface\" \r but no records have "
            "been added to the Resources data-table to enable this feature.\r\rPlease ask your Developer "
            "to add the necessary Resources")});
    EXPECT_FALSE(form->PageControl->PageExists(QStringLiteral("Daily Activity")));
}

TEST_F(ApplicationFormTools, CloseAllEditWindowsGoesOnPastAFailedClose)
{
    Side().Exec(QStringLiteral("DELETE FROM \"People\" WHERE \"ID\" = 12"));
    Side().Exec(QStringLiteral(
        "INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") VALUES (12, 'Ann', 'Lee')"));
    // Takes the existing organisation with the highest ID. Each value() falls back to an empty
    // default, so an empty table gives 0 and stops at the assertion.
    const int organisation = Side()
                                 .Query(QStringLiteral("SELECT MAX(\"ID\") FROM \"Organisations\""))
                                 .Rows.value(0)
                                 .value(0)
                                 .toInt();
    ASSERT_GT(organisation, 1);
    auto form = NewForm(100);
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    TvqBusinessObject *organisations =
        BusinessObjectList()->BusinessObjectByName(QStringLiteral("Organisations"));
    ASSERT_TRUE(people && organisations);
    people->SetID(12);
    organisations->SetID(organisation);
    QWidget peopleForm, organisationsForm;
    people->SetHolderForm(&peopleForm);
    organisations->SetHolderForm(&organisationsForm);
    peopleForm.show();
    organisationsForm.show();
    // An edit the server refuses: the People form cannot close.
    people->Dataset()->Edit();
    people->Dataset()->FieldByName(QStringLiteral("OrganisationsID"))->SetAsInteger(999999999);
    QStringList trace;
    TTraceCollector collector;
    collector.Start(trace);
    form->CloseAllEditWindows();
    collector.Stop();
    people->Dataset()->Cancel();
    // Both holders are detached because the two widgets end with this function, while the business
    // objects are freed later, in TearDown.
    people->SetHolderForm(nullptr);
    organisations->SetHolderForm(nullptr);
    EXPECT_TRUE(peopleForm.isVisible());
    EXPECT_FALSE(organisationsForm.isVisible());
    EXPECT_TRUE(
        trace.join(u'\n').contains(QLatin1String("Close all BOs method \"People\" failed with message : ")))
        << trace.join(u'\n').right(2000).toStdString();
}

// A log-off leaves none of the last person's rows on screen: the pages that are a grid go (hidden
// ones too), a grid window closes, the other pages' grids are emptied but keep edits not yet
// posted; the next person's menu makes the page again.
TEST_F(ApplicationFormTools, LogOffTakesTheGridsRowsOffTheScreen)
{
    auto form = NewForm(100);
    form->AddSystemMenu();
    QAction *types = form->pmSystem->ItemByCaption(QStringLiteral("View / Edit System Types"));
    ASSERT_NE(types, nullptr);
    types->trigger();
    ASSERT_TRUE(form->PageControl->PageExists(QStringLiteral("Types")));
    Responder.Answer(true);
    form->miShowDatabaseStructureListing->trigger();
    const QString listing = QStringLiteral("Full System Database Schema Listing");
    ASSERT_TRUE(form->PageControl->PageExists(listing));
    form->PageControl->HidePage(listing);

    const QString sql = QStringLiteral(" SELECT ID, FullName FROM People ORDER BY ID ");
    TvqDataGrid *inner = nullptr;
    TvqCDSGrid *edited = nullptr;
    // Both grids sit inside a plain holder widget, so this page is not itself a grid: it has to
    // survive the log-off, with only the grids in it dealt with. The captures hand out the grids,
    // since ShowToolPage returns just the sheet.
    form->ShowToolPage(QStringLiteral("Two Grids"), 1, [&](QWidget *aParent) -> QWidget * {
        auto *holder = new QWidget(aParent);
        inner = new TvqDataGrid(holder);
        edited = new TvqCDSGrid(holder);
        return holder;
    });
    ASSERT_TRUE(inner && edited);
    inner->SetSQLStr(sql);
    edited->SetSQLStr(sql);
    ASSERT_GT(inner->Model()->rowCount(), 0);
    // Post ends the edit in the grid's own data set, where it counts as one change not yet sent to
    // the server. That pending change is what must keep this grid from being emptied.
    edited->CDS->Edit();
    edited->CDS->FieldByName(QStringLiteral("FullName"))->SetAsString(QStringLiteral("Not yet posted"));
    edited->CDS->Post();
    ASSERT_EQ(edited->CDS->ChangeCount(), 1);

    TvqListGridForm window(nullptr, QStringLiteral("LogOffGridWindow"));
    window.SetSQLStr(sql);
    window.show();

    Responder.Answer(true);
    form->LogOffOnClick();
    // Widgets released with deleteLater go only when their DeferredDelete events are handled. No
    // event loop runs here, so the events are delivered by hand before the pages are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(AuthorID(), 0);
    EXPECT_FALSE(form->PageControl->PageExists(QStringLiteral("Types")));
    EXPECT_FALSE(form->PageControl->PageExists(listing));
    EXPECT_TRUE(form->PageControl->PageExists(QStringLiteral("Two Grids")));
    // The rows are gone but the SQL is kept, so the grid still knows what to load.
    EXPECT_EQ(inner->Model()->rowCount(), 0);
    EXPECT_EQ(inner->SQLStr(), sql);
    EXPECT_EQ(edited->CDS->ChangeCount(), 1);
    EXPECT_GT(edited->Model()->rowCount(), 0);
    EXPECT_FALSE(window.isVisible());

    // Nobody's System menu stays on screen; the next person's log-on makes it again.
    EXPECT_EQ(form->pmSystem, nullptr);
    // The person is set directly on the database object, and before UserChanged, which has the
    // window act on the new author and level. AddSystemMenu follows only if that call has left the
    // menu null.
    DBObject()->FAuthorID = 1;
    DBObject()->FSecurityLevel = 100;
    form->UserChanged();
    if (!form->pmSystem)
        form->AddSystemMenu();
    ASSERT_NE(form->pmSystem, nullptr);
    types = form->pmSystem->ItemByCaption(QStringLiteral("View / Edit System Types"));
    ASSERT_NE(types, nullptr);
    types->trigger();
    TvqTabSheet *again = form->PageControl->PageByCaption(QStringLiteral("Types"));
    ASSERT_NE(again, nullptr);
    auto *grid = again->findChild<TvqDataGrid *>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->Q()->Active());
}
