// Help items in popup menus: by class name, by object and its ancestors, for a form, the one item
// per menu, the click, and the ID store's refill after a log-off.
#include "systemdb_fixture.h"

#include "data/uDB.h"
#include "data/uHelpContext.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkFunctions.h"

#include <QAction>
#include <QMenu>

// Checks which help item ends up in a popup menu and which ContextID the lookup leaves behind. Of
// these four classes Base, Child and GrandChild form one chain and One stands alone; Q_OBJECT
// gives each its own metaobject, so class name and ancestors can be read at run time. SetUp stores
// help rows for Base, GrandChild and One but none for Child, which makes Child the case that has
// to fall back to an ancestor.
class TvqHelpTestBase : public QObject
{
    Q_OBJECT
};

class TvqHelpTestChild : public TvqHelpTestBase
{
    Q_OBJECT
};

class TvqHelpTestGrandChild : public TvqHelpTestChild
{
    Q_OBJECT
};

class TvqHelpTestOne : public QObject
{
    Q_OBJECT
};

namespace {

class HelpContext : public TSystemDBTest
{
  protected:
    void SetUp() override
    {
        TSystemDBTest::SetUp();
        // Clears leftovers of a broken-off run and any row already holding ID 1, as the insert
        // below uses fixed IDs and would collide with them.
        Connection().Exec("DELETE FROM \"HelpItems\" WHERE \"CodeClassName\" LIKE 'TvqHelpTest%' OR ID = 1");
        Connection().Exec("INSERT INTO \"HelpItems\" (ID, \"Title\", \"CodeClassName\") VALUES "
                          "(1, 'One', 'TvqHelpTestOne'), (4101, 'Base', 'TvqHelpTestBase'), "
                          "(4102, 'Grand child', 'TvqHelpTestGrandChild')");
        // Looked up after the insert because the ID store is filled once: a first lookup before it
        // would leave the new rows out.
        FrameworkFormID = HelpItemID("TvqFrameworkForm");
    }
    void TearDown() override
    {
        // The LIKE pattern also takes away row 4103, which one of the tests adds.
        Connection().Exec("DELETE FROM \"HelpItems\" WHERE \"CodeClassName\" LIKE 'TvqHelpTest%' OR ID = 1");
        TSystemDBTest::TearDown();
    }
    static QList<QAction *> HelpItems(const QMenu &aMenu)
    {
        QList<QAction *> items;
        for (QAction *a : aMenu.actions())
            if (a->property(ImageIndexProperty).toInt() == HelpImageIndex)
                items << a;
        return items;
    }

    int FrameworkFormID = 0;
};

TEST_F(HelpContext, ByClassName)
{
    QMenu menu;
    TvqHelpContext help;
    help.AddHelp(QStringLiteral("TvqHelpTestBase"), &menu);
    EXPECT_TRUE(help.SetUpDone);
    EXPECT_EQ(help.ContextID, 4101);
    ASSERT_EQ(HelpItems(menu).size(), 1);
    // The text is made from the class name, not from the row's Title "Base": the prefix goes and
    // the rest is split at its capitals.
    EXPECT_EQ(HelpItems(menu)[0]->text(), "Show Help for \"Help Test Base\"");
    EXPECT_TRUE(SystemSettings()->HelpContextClassNames.endsWith(",TvqHelpTestBase"));

    QMenu none;
    help.AddHelp(QStringLiteral("tvqhelptestnothing"), &none);
    EXPECT_TRUE(HelpItems(none).isEmpty());
}

TEST_F(HelpContext, ByObjectItsOwnClassOrTheNearestAncestor)
{
    TvqHelpContext help;
    QMenu own;
    TvqHelpTestGrandChild grandChild;
    // Both its own row 4102 and the ancestor's 4101 would fit; the nearer one wins.
    help.AddHelp(&grandChild, &own);
    EXPECT_EQ(help.ContextID, 4102);
    ASSERT_EQ(HelpItems(own).size(), 1);
    EXPECT_EQ(HelpItems(own)[0]->text(), "Show Help for: \"Help Test Grand Child\"");

    QMenu inherited;
    TvqHelpTestChild child;
    // Child has no row, so the search climbs to Base, and the text names the class that was found,
    // not the one asked for.
    help.AddHelp(&child, &inherited);
    EXPECT_EQ(help.ContextID, 4101);
    ASSERT_EQ(HelpItems(inherited).size(), 1);
    EXPECT_EQ(HelpItems(inherited)[0]->text(), "Show General Help information for: \"Help Test Base\"");
}

TEST_F(HelpContext, AnIDOfOneAddsByNameButNotByObject)
{
    TvqHelpContext help;
    QMenu byName, byObject;
    help.AddHelp(QStringLiteral("TvqHelpTestOne"), &byName);
    EXPECT_EQ(HelpItems(byName).size(), 1);
    TvqHelpTestOne one;
    help.AddHelp(&one, &byObject);
    // The lookup by object does find the row, yet ID 1 gets no item; the call by name above adds
    // one for the same ID.
    EXPECT_EQ(help.ContextID, 1);
    EXPECT_TRUE(HelpItems(byObject).isEmpty());
}

TEST_F(HelpContext, OneHelpItemPerMenuAndItsClickOpensThePage)
{
    TvqHelpContext help;
    QMenu menu;
    TvqHelpTestChild child;
    TvqHelpTestGrandChild grandChild;
    help.AddHelp(&child, &menu);
    // The second call on the same menu leaves one item, now for 4102 instead of 4101.
    help.AddHelp(&grandChild, &menu);
    ASSERT_EQ(HelpItems(menu).size(), 1);
    EXPECT_EQ(HelpItems(menu)[0]->text(), "Show Help for: \"Help Test Grand Child\"");
    int opened = -1;
    DataHooks->HelpWindow = [&opened](int id) { opened = id; };
    HelpItems(menu)[0]->trigger();
    EXPECT_EQ(opened, 4102);
}

TEST_F(HelpContext, ForAFormByBusinessObjectName)
{
    QMenu menu;
    QObject form;
    DataHooks->HelpMenuOfForm = [&](QObject *f) { return f == &form ? &menu : nullptr; };
    TvqHelpContext help;
    help.AddHelp(&form, QStringLiteral("TvqHelpTestBase"));
    ASSERT_EQ(HelpItems(menu).size(), 1);
    EXPECT_EQ(HelpItems(menu)[0]->text(), "Show Help for the \"TvqHelpTestBase\" database object");
    // The form's menu was empty, so the separator put before the help item comes first.
    EXPECT_TRUE(menu.actions().first()->isSeparator());

    QMenu general;
    DataHooks->HelpMenuOfForm = [&](QObject *) { return &general; };
    help.AddHelp(&form, QStringLiteral("People"));
    // With no help found for "People", the ID of the general form help, read in SetUp, is used
    // instead.
    EXPECT_EQ(help.ContextID, FrameworkFormID);
    ASSERT_EQ(HelpItems(general).size(), 1);
    EXPECT_EQ(HelpItems(general)[0]->text(),
              "Show general Help about how to use the system data-edit window ... ");
}

TEST_F(HelpContext, WithoutTheDatabaseNothingIsAdded)
{
    TvqHelpContext help;
    help.ContextID = 77;
    QMenu menu;
    {
        TOffline offline;
        help.AddHelp(QStringLiteral("TvqHelpTestBase"), &menu);
    }
    EXPECT_TRUE(help.SetUpDone);
    // 77 is a marker: a call without the database must leave the earlier ContextID alone, although
    // SetUpDone is set.
    EXPECT_EQ(help.ContextID, 77);
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST_F(HelpContext, TheIDStoreIsRefilledAfterALogOff)
{
    EXPECT_EQ(HelpItemID("TvqHelpTestChild"), -1);
    Connection().Exec("INSERT INTO \"HelpItems\" (ID, \"Title\", \"CodeClassName\") VALUES (4103, 'Child', "
                      "'TvqHelpTestChild')");
    EXPECT_EQ(HelpItemID("TvqHelpTestChild"), -1); // filled once
    SettingsTeardown();                            // as at a log-off
    // The refilled store finds the new row, and finds it whatever the case of the name.
    EXPECT_EQ(HelpItemID("tvqhelptestchild"), 4103);
    EXPECT_EQ(HelpItemsIDStore()->Strings(0), "     ");
}

} // namespace

#include "test_uHelpContext.moc"
