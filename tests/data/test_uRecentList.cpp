// Recent lists: the per-table list of twenty, its stored text per user in the settings store, the
// damaged-text question, the start-up load of every table's list, the menus, and the registry's
// global list of thirty.
#include "entities_fixture.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uRecentList.h"
#include "data/uSystemDB.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QMenu>

namespace {

// The settings rows are shared by every test program on the server: users of our own.
int StaffID(int aOffset = 0)
{
    // For process 123456 this gives 800000 + 23456 * 2 = 846912, and 846913 with an offset of 1.
    // Doubling leaves room for the two users of one process, so that programs with neighbouring
    // process numbers do not share one.
    return 800000 + int(QCoreApplication::applicationPid() % 100000) * 2 + aOffset;
}

} // namespace

// Fixture for lists that are saved in the settings store. It works as a user of its own, reads and
// writes the settings rows directly through Stored() and Store(), and removes them afterwards.
class TRecentListTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        TEntitiesTest::SetUp();
        // Comes after the base class's set-up, so that the user set here is the one the test runs
        // as.
        SwitchUser(StaffID());
    }

    // The settings store takes the user when it is made.
    static void SwitchUser(int aStaffID)
    {
        // The order matters: the user is set, then the old store is dropped, and the next access
        // makes a store for the new user. The level of 50 is what the menu test later exceeds with
        // a table at 60.
        SetUser(aStaffID, 50);
        SettingsTeardown();
    }

    void TearDown() override
    {
        // These rows are in "SystemDB" and not in the test's own database, so nothing else clears
        // them. Both users of this process are covered, whether or not the test used the second
        // one.
        SideConnection()->Exec(
            QStringLiteral(
                "DELETE FROM \"SystemDB\".\"ConfigurationSettings\" WHERE \"StaffID\" IN (:A, :B)"),
            {{QStringLiteral("A"), StaffID()}, {QStringLiteral("B"), StaffID(1)}});
        TEntitiesTest::TearDown();
    }

    // Reads the saved text past the settings store, so a test sees what is really in the table.
    // Where there is no row the result is a null string, which differs from an empty saved text.
    static QString Stored(const QString &aTable, int aStaffID)
    {
        return Value(QStringLiteral("SELECT \"Value\" FROM \"SystemDB\".\"ConfigurationSettings\" WHERE "
                                    "\"SectionName\" = :S AND \"ElementName\" = 'EntityRecentList' AND "
                                    "\"StaffID\" = :U"),
                     {{QStringLiteral("S"), aTable}, {QStringLiteral("U"), aStaffID}})
            .toString();
    }

    // Inserts a row and does not replace one, so a test that stores the same table's list again
    // has to delete the first row before.
    static void Store(const QString &aTable, int aStaffID, const QString &aText)
    {
        SideConnection()->Exec(
            QStringLiteral(
                "INSERT INTO \"SystemDB\".\"ConfigurationSettings\" (\"SectionName\", "
                "\"ElementName\", \"Value\", \"StaffID\") VALUES (:S, 'EntityRecentList', :V, :U)"),
            {{QStringLiteral("S"), aTable}, {QStringLiteral("V"), aText}, {QStringLiteral("U"), aStaffID}});
    }
};

// Needs no user and no database: it covers the list in memory and the text made from it. Entries
// are ordered from oldest to newest, so index 0 is the next to be pushed out.
TEST(TRecentListEntries, TwentyAtMostMovedNotDuplicatedAndTheStoredForm)
{
    TvqRecentList list(nullptr, QStringLiteral("TstNormal"));
    EXPECT_EQ(list.AsString(), QString());
    // Adds 21 records, 101 to 121, one more than the list holds.
    for (int id = 101; id <= 121; ++id)
        list.Add(QStringLiteral("Record %1").arg(id), id, true);
    ASSERT_EQ(list.Count(), TvqRecentList::MaxEntries);
    EXPECT_FALSE(list.Exists(101)); // the 21st pushed the oldest out
    // With 101 gone, 102 is the oldest entry and moves to index 0.
    EXPECT_EQ(list.GetID(0), 102);

    // An ID that is already listed is moved to the end and takes its new name; the count stays at
    // 20 and nothing is pushed out.
    list.Add(QStringLiteral("Record 105 again"), 105, true);
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.GetID(19), 105);
    EXPECT_EQ(list.GetName(19), QStringLiteral("Record 105 again"));
    // The old name must be gone too, as a search by name would otherwise find a second entry for
    // the same record.
    EXPECT_FALSE(list.Exists(QStringLiteral("Record 105")));

    // StoredName makes a name fit for a line of the form "ID=name": an equals sign or a line break
    // within it would upset reading it back. A CR LF pair becomes one blank, not two. In the
    // length row, 30 letters, the blank and 18 of the 29 other letters make 49 characters.
    const struct
    {
        const char *Name;
        QString In;
        QString Stored;
    } cases[] = {
        {"equals and semicolons become blanks", QStringLiteral("a=b;c"), QStringLiteral("a b c")},
        {"line breaks of every kind", QStringLiteral("one\r\ntwo\nthree\rfour\ffive"),
         QStringLiteral("one two three four five")},
        {"cut to 49", QString(30, u'x') + u'=' + QString(29, u'y'),
         QString(30, u'x') + u' ' + QString(18, u'y')},
        {"no blanks at the ends", QStringLiteral("\r\nLeading and trailing\n"),
         QStringLiteral("Leading and trailing")},
        {"unicode kept", QStringLiteral("Zoë & Ünal"), QStringLiteral("Zoë & Ünal")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvqRecentList::StoredName(c.In), c.Stored) << c.Name;

    TvqRecentList two(nullptr, QStringLiteral("TstNormal"));
    two.Add(QStringLiteral("First"), 7, true);
    // The name is cleaned for the stored text just when that is built: AsString() gives "x y",
    // while Captions() below still shows "x=y".
    two.Add(QStringLiteral("x=y"), 8, true);
    // The stored form is a heading line and then one line per entry, oldest first, with CR LF
    // after the last one as well.
    EXPECT_EQ(two.AsString(), QStringLiteral("[RecentList]\r\n7=First\r\n8=x y\r\n"));
    // Marking does not remove the entry; it stays in its place and its caption gets the prefix.
    two.MarkDeleted(7);
    EXPECT_EQ(two.Captions(), QStringLiteral("[DELETED] First, x=y, "));
}

// Follows a list to its row and back: saved under the current user, not written again while
// unchanged, kept apart from another user's, and read back with its names as they were cleaned.
TEST_F(TRecentListTest, StoredPerUserAndReadBackAsCleaned)
{
    // This name has 60 characters. Its first 49 end in "=tail of ", so the cut leaves a blank at
    // the end, and trimming that gives 48.
    const QString longName = QString(40, u'n') + QStringLiteral("=tail of sixty chars");
    TvqRecentList mine(nullptr, QStringLiteral("TstNormal"));
    mine.Add(longName, 5001, true);
    mine.Add(QStringLiteral("Second"), 5002, true);
    // Saving writes the row and clears the Changed flag, on which the next save depends.
    mine.SaveSettings();
    EXPECT_FALSE(mine.Changed);
    const QString expected = QStringLiteral("[RecentList]\r\n5001=") + TvqRecentList::StoredName(longName) +
                             QStringLiteral("\r\n5002=Second\r\n");
    EXPECT_EQ(Stored(QStringLiteral("TstNormal"), StaffID()), expected);
    EXPECT_EQ(TvqRecentList::StoredName(longName).size(), 48); // its 49th character was a blank

    // Unchanged since the save: nothing is written again.
    SideConnection()->Exec(QStringLiteral("UPDATE \"SystemDB\".\"ConfigurationSettings\" SET \"Value\" = "
                                          "'[RecentList]' WHERE \"StaffID\" = :U"),
                           {{QStringLiteral("U"), StaffID()}});
    // The row was altered behind the list's back. If this save wrote anything, the full text would
    // return and the next check would fail.
    mine.SaveSettings();
    EXPECT_EQ(Stored(QStringLiteral("TstNormal"), StaffID()), QStringLiteral("[RecentList]"));

    // Another user's list stays apart.
    SwitchUser(StaffID(1));
    TvqRecentList theirs(nullptr, QStringLiteral("TstNormal"));
    // The list is made after the switch, so it is saved through the store of the second user.
    theirs.Add(QStringLiteral("Theirs"), 6001, true);
    theirs.SaveSettings();
    EXPECT_EQ(Stored(QStringLiteral("TstNormal"), StaffID(1)),
              QStringLiteral("[RecentList]\r\n6001=Theirs\r\n"));

    TvqRecentList read(nullptr, QStringLiteral("TstNormal"));
    // Puts the text straight into the list's own settings, so the reading is tested without a row
    // in the table.
    read.Ini()->SetAsString(expected);
    read.LoadSettings();
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.GetName(0), TvqRecentList::StoredName(longName));
    EXPECT_EQ(read.GetID(1), 5002);
    // Entries added by loading do not count as a change; otherwise a list that was merely read
    // would be written back at the next save.
    EXPECT_FALSE(read.Changed);
}

// Three kinds of imperfect text: lines that are passed over silently, a text with nothing but its
// heading, and one whose ID is no number, which stops the reading and asks the user.
TEST_F(TRecentListTest, BadLinesAreSkippedAndADamagedTextMayBeReset)
{
    TvqRecentList list(nullptr, QStringLiteral("TstNormal"));
    // Of the five lines one is kept. The IDs 1 and 0, the entry with an empty name and the line
    // without an equals sign are skipped, and no message is shown.
    list.Ini()->SetAsString(
        QStringLiteral("[RecentList]\r\n1=Record one\r\n0=Zero\r\n9001=\r\nno equals sign\r\n9002=Kept\r\n"));
    list.LoadSettings();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetID(0), 9002);
    EXPECT_TRUE(Messages().isEmpty());

    // Only the heading: empty, and not written back.
    TvqRecentList empty(nullptr, QStringLiteral("TstNormal"));
    empty.Ini()->SetAsString(QStringLiteral("[RecentList]"));
    empty.LoadSettings();
    EXPECT_EQ(empty.Count(), 0);
    // Nothing was added, so the list is unchanged and the save makes no row: the stored text is
    // null, not empty.
    empty.SaveSettings();
    EXPECT_TRUE(Stored(QStringLiteral("TstNormal"), StaffID()).isNull());

    // "abc" stands where an ID belongs. Reading ends there, so 9003 before it is kept and 9004
    // after it is not reached.
    const QString damaged = QStringLiteral("[RecentList]\r\n9003=Before\r\nabc=Bad\r\n9004=After\r\n");
    // The two passes give the two answers to the question whether to remove the damaged settings.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "kept");
        // Questions and messages pile up over the passes, so they are cleared to let the counts
        // below apply to one pass.
        Responder.Asked.clear();
        // The text goes into the table as well as into the list, because the answer decides what
        // happens to the stored row.
        Store(QStringLiteral("TstLinks"), StaffID(), damaged);
        TvqRecentList bad(nullptr, QStringLiteral("TstLinks"));
        bad.Ini()->SetAsString(damaged);
        // The answer has to be ready before loading, since LoadSettings asks while it runs.
        Responder.Answer(reset);
        bad.LoadSettings();
        ASSERT_EQ(Messages().size(), 1);
        EXPECT_TRUE(Messages().first().startsWith(
            QStringLiteral("\"LoadSettings\" for \"TstLinks\" created error. \r'abc'")));
        EXPECT_EQ(Checks(),
                  QStringList{QStringLiteral("Remove problematic configuration settings for TstLinks?")});
        // What was read before the fault stays.
        ASSERT_EQ(bad.Count(), 1);
        EXPECT_EQ(bad.GetID(0), 9003);
        // Yes reduces the stored text to its heading; no leaves the damaged text as it was. The
        // entries already in memory are the same in both cases.
        EXPECT_EQ(Stored(QStringLiteral("TstLinks"), StaffID()),
                  reset ? QStringLiteral("[RecentList]") : damaged);
        // Clears the row so that the second pass can store it again.
        SideConnection()->Exec(
            QStringLiteral("DELETE FROM \"SystemDB\".\"ConfigurationSettings\" WHERE \"StaffID\" = :U"),
            {{QStringLiteral("U"), StaffID()}});
    }
}

// The start-up load takes the current user's rows and gives them to the lists of the tables they
// name. A damaged row, a row for an unknown table and another user's row must not disturb that,
// and none of them may be lost.
TEST_F(TRecentListTest, StartUpLoadsTheUsersListsAndKeepsThemWhatever)
{
    Store(QStringLiteral("TstNormal"), StaffID(),
          QStringLiteral("[RecentList]\r\n7101=Mine\r\n7102=Also mine\r\n"));
    Store(QStringLiteral("TstLinks"), StaffID(), QStringLiteral("[RecentList]\r\nx=broken\r\n"));
    Store(QStringLiteral("TstNormal"), StaffID(1), QStringLiteral("[RecentList]\r\n7201=Not mine\r\n"));
    // No business object has this name, so the row has nowhere to go.
    Store(QStringLiteral("NoSuchTable"), StaffID(), QStringLiteral("[RecentList]\r\n7301=Orphan\r\n"));
    // Has to be set before LoadAll(), which meets the damaged list and asks about it.
    Responder.Answer(false); // keep the damaged list
    LoadAll();

    TvqBusinessObject *normal = BusinessObjectByName(QStringLiteral("TstNormal"));
    ASSERT_TRUE(normal);
    // Two entries and not three: the other user's 7201 is left out.
    ASSERT_EQ(normal->RecentList->Count(), 2);
    EXPECT_EQ(normal->RecentList->GetName(1), QStringLiteral("Also mine"));
    EXPECT_FALSE(normal->RecentList->Changed);
    // The first line of this text is the faulty one, so nothing was read before it.
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("TstLinks"))->RecentList->Count(), 0);
    // The traced total is 2 although the user has three rows: the damaged list counts, the row for
    // the unknown table does not.
    EXPECT_TRUE(std::any_of(Trace.begin(), Trace.end(), [](const QString &t) {
        return t.contains(QLatin1String("Loading list of recently viewed records, total of 2 BOs"));
    }));
    // No row is deleted by the load.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"SystemDB\".\"ConfigurationSettings\" WHERE "
                                     "\"ElementName\" = 'EntityRecentList' AND \"StaffID\" = :U"),
                      {{QStringLiteral("U"), StaffID()}}),
              3);
}

// Builds the menu from a list with a deleted and a live record, then chooses the live one with and
// without a handler set.
TEST_F(TRecentListTest, MenuNewestFirstEscapedAndDeletedDisabled)
{
    // A real row is needed, because choosing its item further down loads the record.
    const int id = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Smith & Sons"}});
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    bo->ImageIndex = 12;
    // Added before the live record and therefore older, so it comes second in the menu.
    bo->RecentList->Add(QStringLiteral("Gone"), 424242, true);
    bo->RecentList->MarkDeleted(424242);
    bo->RecentList->Add(QStringLiteral("Smith & Sons"), id, true);
    QMenu menu;
    // AssignList() must clear the menu first; the check for two items shows that this one is gone.
    menu.addAction(QStringLiteral("old item"));
    bo->RecentList->AssignList(&menu, true);
    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 2);
    // Qt takes a single "&" in a menu text as the mark of a shortcut key, so it has to be doubled
    // to be shown.
    EXPECT_EQ(items[0]->text(), QStringLiteral("Smith && Sons"));
    // The item carries the record's ID as its data, which is how a choice finds the record
    // whatever its text says.
    EXPECT_EQ(items[0]->data().toInt(), id);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[0]->statusTip(), QStringLiteral("Show the edit-window for the record listed here"));
    EXPECT_FALSE(items[1]->isEnabled());

    // Too high a table for the user: shown but disabled.
    bo->SecurityLevel = 60;
    // The level is looked at while the menu is built, so the menu is filled again after the
    // change. 60 is above the user's 50.
    bo->RecentList->AssignList(&menu, true);
    EXPECT_FALSE(menu.actions().first()->isEnabled());
    // Back to an open table, or the item would stay disabled and could not be triggered.
    bo->SecurityLevel = 0;

    bo->RecentList->AssignList(&menu, true);
    // With no OnExecute set, a choice makes the record the current one of the business object.
    menu.actions().first()->trigger();
    EXPECT_EQ(bo->ID(), id);

    int chosen = 0;
    // With a handler set, the chosen action is passed to it, and the ID is taken from the action's
    // data.
    bo->RecentList->OnExecute = [&](QAction *a) { chosen = a->data().toInt(); };
    bo->RecentList->AssignList(&menu, true);
    menu.actions().first()->trigger();
    EXPECT_EQ(chosen, id);
}

// Opening records fills two lists at once: the table's own, which holds 20, and the one shared by
// the tables, which holds 30.
TEST_F(TRecentListTest, GlobalListKeepsThirtyAndAChoiceMovesToTheEnd)
{
    QList<int> ids;
    // 32 records are two more than the shared list holds, so ids[0] and ids[1] drop out and ids[2]
    // becomes its first entry.
    for (int i = 0; i < 32; ++i)
        ids << InsertRow(QStringLiteral("TstNormal"), {{"Name", QStringLiteral("Global %1").arg(i)}});
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    // Setting the ID is what enters a record in both lists. std::as_const keeps the loop from
    // detaching the Qt list.
    for (int id : std::as_const(ids))
        bo->SetID(id);
    TvqActionList *global = BusinessObjectList()->RecentlyOpenedRecordsList;
    ASSERT_EQ(global->Count(), 30);
    EXPECT_EQ(global->Actions(0)->ResourceID, ids[2]);
    EXPECT_EQ(bo->RecentList->Count(), 20);

    // Index 2 holds ids[4], as the first two records have dropped out. An entry from the middle
    // shows a move that the last one could not.
    TvqAction *third = global->Actions(2);
    ASSERT_EQ(third->ResourceID, ids[4]);
    third->trigger();
    // Lets events posted by the choice be handled before the list is looked at.
    QCoreApplication::processEvents();
    // Still 30 with the chosen record last: it was moved, not entered a second time.
    EXPECT_EQ(global->Count(), 30);
    EXPECT_EQ(global->Actions(29)->ResourceID, ids[4]);
    EXPECT_EQ(global->Actions(29)->LinkTable, QStringLiteral("TstNormal"));
    EXPECT_EQ(bo->ID(), ids[4]);
}
