// The Types and Status caches against the real server: lists per table (and column), names,
// IDs and colours from the cache, refreshing on request, the duplicate warning and the texts of
// missing types.
#include "data/uStatus.h"
#include "data/uTypes.h"

#include "data/uDB.h"
#include "db_fixture.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/support/ServerFixture.h"

namespace {

// Flattens a list into "name=ID" strings in list order, so one comparison checks names, IDs, order
// and length together. The arg calls are chained, so a name containing a marker such as %1 would
// be altered by the second one; the names compared here hold none.
QStringList Entries(const TvqIDStore &aStore)
{
    QStringList entries;
    for (int i = 0; i < aStore.Count(); ++i)
        entries << QStringLiteral("%1=%2").arg(aStore.Strings(i)).arg(aStore.GetID(i));
    return entries;
}

// The tests write through Side and read through the caches on the main connection, so a row added
// after a cache has loaded stays unseen until that cache reads again. Every LinkTable used for a
// stored row must start with "CacheTest", because the cleanup finds rows by that prefix alone.
class CacheTest : public TDBTest
{
  protected:
    // The rows are deleted here as well as in TearDown, so leftovers of a run that broke off
    // cannot change the counts and lists expected below.
    void SetUp() override
    {
        TDBTest::SetUp();
        ConnectToTestDatabase();
        // Rows of this test's own tables; removed again in TearDown.
        Side->Exec(QStringLiteral("DELETE FROM \"Status\" WHERE \"LinkTable\" LIKE 'CacheTest%'"));
        Side->Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"LinkTable\" LIKE 'CacheTest%'"));
    }
    void TearDown() override
    {
        Side->Exec(QStringLiteral("DELETE FROM \"Status\" WHERE \"LinkTable\" LIKE 'CacheTest%'"));
        Side->Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"LinkTable\" LIKE 'CacheTest%'"));
        TDBTest::TearDown();
    }
    // Gives back the ID the server assigned, taken from the first column of the only returned row.
    // Tests compare with this ID because the number differs from run to run.
    int AddStatus(const QString &aName, int aOrder, int aColor, bool aCurrent = true,
                  const QString &aTable = QStringLiteral("CacheTestOrders"))
    {
        return Side
            ->Query(QStringLiteral("INSERT INTO \"Status\" (\"Name\", \"LogicalOrder\", \"LinkTable\", "
                                   "\"Color\", \"Current\") "
                                   "VALUES (:N, :O, :T, :C, :Cur) RETURNING \"ID\""),
                    {{"N", aName}, {"O", aOrder}, {"T", aTable}, {"C", aColor}, {"Cur", aCurrent}})
            .Rows.value(0)
            .value(0)
            .toInt();
    }
    // Works like AddStatus, but a type belongs to a table and a column, so both must be given.
    int AddType(const QString &aName, const QString &aTable, const QString &aField, int aColor,
                bool aCurrent = true)
    {
        return Side
            ->Query(
                QStringLiteral(
                    "INSERT INTO \"Types\" (\"Name\", \"LinkTable\", \"LinkField\", \"Color\", \"Current\") "
                    "VALUES (:N, :T, :F, :C, :Cur) RETURNING \"ID\""),
                {{"N", aName}, {"T", aTable}, {"F", aField}, {"C", aColor}, {"Cur", aCurrent}})
            .Rows.value(0)
            .value(0)
            .toInt();
    }

    // Owned by the fixture and opened when the fixture object is built, which is before SetUp
    // needs it for its deletes. GoogleTest builds a new fixture for each test, so each has its own
    // side connection.
    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

} // namespace

TEST_F(CacheTest, AStateStoredWithoutAColourShowsAsOneWithoutColours)
{
    // As the seed stores its states: no colour at all, which read as black hid the state's name.
    const int plain =
        Side->Query(QStringLiteral("INSERT INTO \"Status\" (\"Name\", \"LinkTable\", \"Current\") "
                                   "VALUES ('Plain', 'CacheTestOrders', true) RETURNING \"ID\""))
            .Rows.value(0)
            .value(0)
            .toInt();
    const int black = AddStatus(QStringLiteral("Black"), 2, 0);
    TvqStatusQ q;
    ASSERT_TRUE(q.IncludeColor);
    q.SetLinkTable(QStringLiteral("CacheTestOrders"));
    EXPECT_EQ(q.ColorByID(plain), TvqStatusQ::NoStateColor);
    EXPECT_EQ(q.ColorByID(black), 0) << "a colour chosen as black stays black";
}

TEST_F(CacheTest, StatesOfATableWithNamesIDsAndColours)
{
    // The logical orders run against the alphabet: "New order" has 1 and "Done" has 2. The list
    // expected below starts with "Done", which shows that LogicalOrder does not decide the
    // position.
    const int done = AddStatus(QStringLiteral("Done"), 2, 0x00ff00);
    const int fresh = AddStatus(QStringLiteral("New order"), 1, 0x0000ff);
    AddStatus(QStringLiteral("Retired"), 3, 0, false);
    TvqStatusQ q;
    ASSERT_TRUE(q.IncludeColor);

    q.SetLinkTable(QStringLiteral("CacheTestOrders"));
    EXPECT_EQ(Entries(*q.StatusList), (QStringList{"     =-1", QStringLiteral("Done=%1").arg(done),
                                                   QStringLiteral("New order=%1").arg(fresh)}))
        << "only current states, in name order, after the no-choice entry";
    EXPECT_EQ(q.NameByID(fresh), QStringLiteral("New order"));
    EXPECT_EQ(q.IDByName(QStringLiteral("New order")), fresh);
    EXPECT_EQ(q.IDByName(QStringLiteral("new order")), -1) << "names compare exactly";
    EXPECT_EQ(q.ColorByID(fresh), 0x0000ff);
    EXPECT_EQ(q.ColorByID(0), TvqStatusQ::NoStateColor);
    // IDs without a state get different colours: 0 gives NoStateColor, the negative -5 gives
    // 0xf0caa6, and a positive ID that is not found gives 0xdfdbb5, the colour a cleared item also
    // has.
    EXPECT_EQ(q.ColorByID(-5), 0xf0caa6);
    EXPECT_EQ(q.ColorByID(987654321), 0xdfdbb5);

    // Unlike IDByName, LocateName accepts the beginning of a name and ignores case: "ne" finds
    // "New order". "Done" also contains "ne" but is not chosen.
    TvqStatusItem *item = q.LocateName(QStringLiteral("ne"));
    EXPECT_EQ(item->ID, fresh);
    EXPECT_EQ(item->LogicalOrder, 1);
    EXPECT_EQ(item->LinkTable, QStringLiteral("CacheTestOrders"));
    EXPECT_TRUE(item->Populated);
    // A miss still returns an item, with ID -1, so callers test the ID and not the pointer.
    EXPECT_EQ(q.LocateName(QStringLiteral("nothing like it"))->ID, -1);

    // A table without states lists only the no-choice entry; an ID still fills the item.
    q.SetLinkTable(QStringLiteral("CacheTestNoStates"));
    EXPECT_EQ(Entries(*q.StatusList), QStringList{"     =-1"});
    // "Done" belongs to CacheTestOrders while the cache is set to CacheTestNoStates: looking up by
    // ID is not limited to the chosen table.
    EXPECT_EQ(q.LocateID(done)->StatusName, QStringLiteral("Done"));
    EXPECT_EQ(q.LocateID(done)->Color, 0x00ff00);
    // A blank table keeps the remembered one and its list.
    q.SetLinkTable(QStringLiteral("  "));
    EXPECT_EQ(q.LinkTable(), QStringLiteral("CacheTestNoStates"));
    EXPECT_EQ(Entries(*q.StatusList), QStringList{"     =-1"});
    // Filtered reports false after the blank table although the list is still the one of the
    // remembered table, so it does not tell whether StatusList is narrowed.
    EXPECT_FALSE(q.Filtered());
}

TEST_F(CacheTest, StatusRefreshReadsNewStatesButFullListKeepsItsNames)
{
    AddStatus(QStringLiteral("Open"), 1, 1);
    TvqStatusQ q;
    q.SetLinkTable(QStringLiteral("CacheTestOrders"));
    // Two entries: the no-choice entry and "Open".
    EXPECT_EQ(q.StatusList->Count(), 2);
    const int later = AddStatus(QStringLiteral("Closed"), 2, 2);
    EXPECT_EQ(q.StatusList->Count(), 2) << "edits elsewhere are not seen until asked";
    q.Refresh();
    // "Closed" sorts before "Open", so it takes index 1, directly after the no-choice entry at
    // index 0.
    EXPECT_EQ(q.StatusList->Strings(1), QStringLiteral("Closed"));
    EXPECT_EQ(q.StatusList->GetID(1), later);
    EXPECT_EQ(q.LocateID(later)->Color, 2);
    // The name is empty although LocateID has just found the same state: NameByID answers from
    // names that Refresh does not read again.
    EXPECT_EQ(q.NameByID(later), QString());
}

TEST_F(CacheTest, DuplicateStateNamesWarnPrivilegedUsersOnce)
{
    AddStatus(QStringLiteral("CacheTest twin"), 1, 0);
    // The twin sits under another table, so the warning shows that names are compared across
    // tables and not within one.
    AddStatus(QStringLiteral("CacheTest twin"), 2, 0, true, QStringLiteral("CacheTestOther"));
    // Counts the messages told so far, so each call gives a running total. It looks for the
    // heading and the twin's own entry instead of the whole text, since other duplicates in the
    // table would add entries of their own.
    const auto warnings = [this] {
        int n = 0;
        for (const QString &text : Told(TvqDialogKind::Message))
            if (text.startsWith(
                    QStringLiteral("WARNING: StatusItem-Records found with duplicate Names the in \"Status\" "
                                   "framework table.\rPlease ask your administrator to rename these "
                                   "resources to remove duplications:\r\r")) &&
                text.contains(QLatin1String("CacheTest twin,2,")))
                ++n;
        return n;
    };
    // The level has to be set before the cache is built. At 50 no warning comes, at 90 it does;
    // the inner scope ends the first cache before the level is raised.
    DBObject()->FSecurityLevel = 50;
    {
        TvqStatusQ q;
    }
    EXPECT_EQ(warnings(), 0);
    DBObject()->FSecurityLevel = 90;
    TvqStatusQ q;
    q.SetLinkTable(QStringLiteral("CacheTestOrders"));
    q.Refresh();
    // Still one after building the cache, choosing a table and refreshing, so reading again does
    // not repeat the warning.
    EXPECT_EQ(warnings(), 1);
}

TEST_F(CacheTest, TypesOfATableAndColumn)
{
    const int alpha =
        AddType(QStringLiteral("Alpha"), QStringLiteral("CacheTestPeople"), QStringLiteral("KindID"), 7);
    const int beta =
        AddType(QStringLiteral("Beta"), QStringLiteral("CacheTestPeople"), QStringLiteral("KindID"), 0);
    const int gamma = AddType(QStringLiteral("Gamma"), QStringLiteral("CacheTestPeople"),
                              QStringLiteral("KindID"), 0, false);
    // Same name and table as the first type but another column, so a lookup that ignored LinkField
    // could return the wrong ID.
    const int other =
        AddType(QStringLiteral("Alpha"), QStringLiteral("CacheTestPeople"), QStringLiteral("GenderID"), 0);
    TvqTypesQ q;
    ASSERT_TRUE(q.IncludeColor);
    q.LinkTable = QStringLiteral("CacheTestPeople");
    q.LinkField = QStringLiteral("KindID");
    // LinkTable and LinkField are plain fields; TypesList follows them only once ActivateFilter is
    // called.
    q.ActivateFilter();
    EXPECT_EQ(Entries(*q.TypesList),
              (QStringList{"     =-1", QStringLiteral("Alpha=%1").arg(alpha),
                           QStringLiteral("Beta=%1").arg(beta), QStringLiteral("zzz/Gamma=%1").arg(gamma)}))
        << "a type no longer current is listed with its prefix, last";
    EXPECT_EQ(q.IDByName(QStringLiteral("Alpha")), alpha);
    EXPECT_EQ(q.IDByName(QStringLiteral("alpha")), -1);
    EXPECT_EQ(q.NameByID(alpha), QStringLiteral("Alpha"));
    EXPECT_EQ(q.NameByID(other), QStringLiteral("Alpha-GenderID-CacheTestPeople")) << "another column's type";
    EXPECT_EQ(q.NameByID(987654321), QString());
    TvqTypesItem *item = q.LocateName(QStringLiteral("al"));
    EXPECT_EQ(item->ID, alpha);
    EXPECT_EQ(item->Color, 7);
    EXPECT_EQ(item->LinkField, QStringLiteral("KindID"));

    q.LinkField = QStringLiteral("MoodID");
    // IDByName already goes by the new LinkField here, before ActivateFilter has rebuilt the list.
    EXPECT_EQ(q.IDByName(QStringLiteral("Beta")), -1) << "the name exists only for another column";
    q.ActivateFilter();
    EXPECT_EQ(Entries(*q.TypesList), QStringList{"     =-1"});
    q.LinkField.clear();
    q.ActivateFilter();
    EXPECT_FALSE(q.Filtered()) << "without a column every type shows";

    // Confirms that the failed IDByName and NameByID calls above stayed silent. The two messages
    // expected below therefore come from LocateName and LocateID, which do report a miss.
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Message).isEmpty());
    EXPECT_EQ(q.LocateName(QStringLiteral("Nonesuch"))->ID, -1);
    EXPECT_EQ(q.LocateID(987654321)->ID, -1);
    // The texts are compared exactly, including the three spaces after "added" in the first one,
    // which the second does not have.
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        (QStringList{
            "Unable to find TypesID \"Nonesuch\", please ensure this record is added   to the \"Types\" "
            "data-table, as it is needed in this system.",
            "Unable to find TypesID \"987654321\", please ensure this record is added to the \"Types\" "
            "data-table, as it is needed in this system."}));
}

TEST_F(CacheTest, TypesRefreshAndTheSharedCache)
{
    AddType(QStringLiteral("One"), QStringLiteral("CacheTestBooks"), QStringLiteral("GenreID"), 0);
    TvqIDStore *list = TypesListForField(QStringLiteral("CacheTestBooks"), QStringLiteral("GenreID"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 2);
    const int two =
        AddType(QStringLiteral("Two"), QStringLiteral("CacheTestBooks"), QStringLiteral("GenreID"), 0);
    // The list is not fetched again: Refresh refills the store behind the pointer obtained
    // earlier, so the pointer stays usable.
    TypesQ()->Refresh();
    EXPECT_EQ(list->Strings(2), QStringLiteral("Two"));
    EXPECT_EQ(list->GetID(2), two);
    EXPECT_EQ(TypeIDByName(QStringLiteral("Two")), -1) << "FullList keeps the names read at creation";
    // The shared cache lives as long as the program, so it may have been made by an earlier run,
    // before this run's "One": the names it holds for certain are the seed's, here the resources'
    // component names.
    TvqIDStore *components = TypesListForField(QStringLiteral("Resources"), QStringLiteral("ComponentID"));
    const int script = components->IndexOf(QStringLiteral("Pascal Script Action"));
    // Index 0 is the no-choice entry, so a real type must lie after it. The assertion stops the
    // test before the index is used to fetch an ID.
    ASSERT_GT(script, 0);
    EXPECT_GT(components->GetID(script), 0);
    EXPECT_EQ(TypeIDByName(QStringLiteral("Pascal Script Action")), components->GetID(script));
    EXPECT_EQ(TypeNameByID(components->GetID(script)), QStringLiteral("Pascal Script Action"));
}

TEST_F(CacheTest, CachesOutliveALogOff)
{
    const int state = AddStatus(QStringLiteral("Kept"), 1, 77);
    const int type =
        AddType(QStringLiteral("Kept"), QStringLiteral("CacheTestKeep"), QStringLiteral("KindID"), 5);
    TvqStatusQ states;
    TvqTypesQ types;
    // Both caches were built on the first connection and are used again after the second log-on
    // without being rebuilt.
    DBObject()->Disconnect();
    ConnectToTestDatabase();
    EXPECT_EQ(states.ColorByID(state), 77);
    states.SetLinkTable(QStringLiteral("CacheTestOrders"));
    EXPECT_EQ(Entries(*states.StatusList), (QStringList{"     =-1", QStringLiteral("Kept=%1").arg(state)}));
    EXPECT_EQ(types.LocateID(type)->Color, 5);
}

TEST_F(CacheTest, ItemsAsTransferStatementsAndDetails)
{
    TvqStatusItem state;
    state.ID = 12;
    state.LogicalOrder = 3;
    // The quote and the backslash are the point of this name: in the statement the quote is
    // doubled and the backslash stays single, while Details shows both unchanged.
    state.StatusName = QStringLiteral("O'Neil \\ path");
    state.LinkTable = QStringLiteral("Orders");
    state.Color = 255;
    EXPECT_EQ(state.ReverseEngineerSQL(),
              QStringLiteral("INSERT INTO Status (ID, LogicalOrder, \"Name\", LinkTable, Color) "
                             "VALUES (12, 3, 'O''Neil \\ path', 'Orders', 255)!"));
    EXPECT_EQ(state.Details(), QStringLiteral("12 O'Neil \\ path (links to \"Orders\") (color=\"255\")"));
    // The statement stores the text as it was.
    const QString sql = state.ReverseEngineerSQL()
                            .chopped(1)
                            .replace(QStringLiteral("(12,"), QStringLiteral("(0,"))
                            .replace(QStringLiteral("'Orders'"), QStringLiteral("'CacheTestCopy'"));
    ASSERT_ENGINE(Side->Exec(sql)) << sql.toStdString();
    EXPECT_EQ(
        Side->Query(QStringLiteral("SELECT \"Name\" FROM \"Status\" WHERE \"LinkTable\" = 'CacheTestCopy'"))
            .Rows.value(0)
            .value(0),
        QStringLiteral("O'Neil \\ path"));
    state.FullName = QStringLiteral("kept");
    // Clear resets only part of the item: ID goes from 12 to -1 and Color from 255 to 0xdfdbb5,
    // but FullName and LogicalOrder keep their values. Code that reuses an item must set those
    // itself.
    state.Clear();
    EXPECT_EQ(state.ID, -1);
    EXPECT_EQ(state.Color, 0xdfdbb5);
    EXPECT_EQ(state.FullName, QStringLiteral("kept"));
    EXPECT_EQ(state.LogicalOrder, 3);

    TvqTypesItem type;
    type.ID = 5;
    type.TypesName = QStringLiteral("Cash");
    type.LinkTable = QStringLiteral("Payments");
    type.LinkField = QStringLiteral("KindID");
    type.Color = 9;
    EXPECT_EQ(type.ReverseEngineerSQL(),
              QStringLiteral("INSERT INTO Types (ID, \"Name\", LinkTable, LinkField, Color) "
                             "VALUES (5, 'Cash', 'Payments', 'KindID', 9)!"));
    EXPECT_EQ(type.Details(), QStringLiteral("5 Cash (links to \"Payments\", \"KindID\") (color=\"9\")"));
}

// A plain TEST without the fixture, because SetUp would connect. It needs earlier tests in the
// same process to have left no connection open, which the first assertion checks.
TEST(CacheAccess, CachesRaiseBeforeAConnection)
{
    ASSERT_FALSE(DBConnected);
    // Each expected message is paired with a function that builds the cache, so construction
    // happens inside the try block and not while the table is set up.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"Attempt to access StatusQ prior to database connection", [] { TvqStatusQ q; }},
        {"Attempt to access TypesQ prior to database connection", [] { TvqTypesQ q; }},
    };
    for (const auto &[text, make] : cases) {
        try {
            make();
            // Reached only if the constructor did not throw. The failure is not fatal, so the
            // remaining case still runs.
            ADD_FAILURE() << text;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(text));
        }
    }
}
