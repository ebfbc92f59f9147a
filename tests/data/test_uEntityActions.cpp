// Action lists without a database: default images, tags, the positional getters, the caption
// test, which actions a menu and a container of buttons get for a level, and that a chosen
// action hands itself to its handler even when another action has the same tag.
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uFrameworkDialogs.h"

#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The list is a member and so starts empty for each test, while the user's level and the object
// registry are shared and have to be reset.
class TActionListTest : public ::testing::Test
{
  protected:
    // Level 50 leaves room on both sides, so actions at 40, 50 and 60 fall below, at and above the
    // user.
    void SetUp() override { DBObject()->FSecurityLevel = 50; }
    void TearDown() override
    {
        BusinessObjectList()->FreeBOs();
        DBObject()->FSecurityLevel = 0;
    }

    TvqActionList List;
};

} // namespace

TEST_F(TActionListTest, DefaultImagesAndTags)
{
    // Each action is added with image -1, which asks for the default of its type. Where -1 is
    // expected back, the type has no default.
    const struct
    {
        TvqActionType Type;
        int Image;
    } cases[] = {{atAction, 50}, {atChildGrid, 31}, {atNew, 150},    {atDashboard, 40},
                 {atReport, 29}, {atSearch, -1},    {atNewChild, -1}};
    for (const auto &c : cases) {
        TvqAction *a = List.AddAction(QStringLiteral("A"), 0, {}, c.Type, atEntity, 0, -1);
        EXPECT_EQ(a->ImageIndex, c.Image) << int(c.Type);
    }
    // An image that is given wins over the default, which would be 29 for a report.
    EXPECT_EQ(List.AddAction(QStringLiteral("Own image"), 0, {}, atReport, atEntity, 0, 7)->ImageIndex, 7);

    QList<int> tags;
    for (int i = 0; i < List.Count(); ++i)
        tags << List.Actions(i)->Tag;
    // A set drops duplicates, so equal sizes mean that the eight actions so far have eight
    // different tags.
    EXPECT_EQ(QSet<int>(tags.begin(), tags.end()).size(), tags.size());
    // A resource action's tag is its resource ID, which may equal another's.
    EXPECT_EQ(List.AddAction(QStringLiteral("Resource"), 3, atDashboard)->Tag, 3);
    // The seven actions from the table and "Own image" reach tag 8. The resource action is the
    // ninth entry but brings its own tag 3, so the highest tag does not rise.
    EXPECT_EQ(List.MaxTag(), 8);
}

TEST_F(TActionListTest, GettersOutOfRangeAndTheCaptionTest)
{
    TvqAction *a = List.AddAction(QStringLiteral("View Phones"), 0, {}, atLinkTableGrid, atRecord, 0, 34);
    a->SQLStr = QStringLiteral("SELECT 1");
    // The resource ID is set after the action is added. Exists and Delete are later called with
    // 77, which is this ID and not a position in the list.
    List.AddAction(QStringLiteral("Add new Phones"), 0, {}, atNewLinkTableItem, atRecord, 0, 34)->ResourceID =
        77;
    EXPECT_EQ(List.GetCaption(0), QStringLiteral("View Phones"));
    EXPECT_EQ(List.GetSQLStr(0), QStringLiteral("SELECT 1"));
    // With two actions, index 2 is the first one past the end. The getters do not fail there:
    // texts return a fixed message, numbers -1 and the handler comes back empty. GetCaption's
    // message differs from the others in its leading space and small letter.
    EXPECT_EQ(List.GetCaption(2), QStringLiteral(" item requested out of index range"));
    EXPECT_EQ(List.GetSQLStr(2), QStringLiteral("Item requested out of index range"));
    EXPECT_EQ(List.GetLinkTable(-1), QStringLiteral("Item requested out of index range"));
    EXPECT_EQ(List.GetID(2), -1);
    EXPECT_EQ(List.GetSecurityLevel(9), -1);
    EXPECT_FALSE(List.GetActionExecute(2));
    EXPECT_EQ(List.ActionCaptions(), QStringLiteral("View Phones, \r\nAdd new Phones"));
    // Part of a caption is enough here, unlike running an action by name, which needs the whole
    // caption.
    EXPECT_TRUE(List.Exists(QStringLiteral("new Pho")));
    EXPECT_FALSE(List.Exists(QStringLiteral("Delete")));
    EXPECT_TRUE(List.Exists(77));
    // Removes the action whose resource ID is 77, the second one. The first stays in the list, so
    // the pointer to it can still be used below.
    List.Delete(77);
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(a->Details(), QStringLiteral("View Phones \"Record  LinkTable Item\" "));
}

// The user's level is 50. A menu takes levels 40 and 50, buttons take only 40, and 60 appears in
// neither. The report has level 0 and is left out purely because of its type.
TEST_F(TActionListTest, MenusTakeLevelsUpToTheUsersButtonsOnlyThoseBelow)
{
    List.AddAction(QStringLiteral("Below"), 0, {}, atAction, atEntity, 40, -1);
    List.AddAction(QStringLiteral("Equal"), 0, {}, atAction, atEntity, 50, -1);
    List.AddAction(QStringLiteral("Above"), 0, {}, atAction, atEntity, 60, -1);
    List.AddAction(QStringLiteral("Other type"), 0, {}, atReport, atEntity, 0, -1);
    QMenu menu;
    List.AssignActions(&menu, atEntity, atAction);
    QStringList items;
    for (QAction *a : menu.actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Below"), QStringLiteral("Equal")}));

    QWidget box;
    List.AssignButtons(&box, atEntity, atAction);
    const QList<QPushButton *> buttons = box.findChildren<QPushButton *>();
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Below"));
    EXPECT_EQ(buttons.first()->geometry().topLeft(), QPoint(20, 20));
}

TEST_F(TActionListTest, AChosenActionIsHandedToItsHandlerWhateverItsTag)
{
    QList<TvqAction *> ran;
    const TvqActionEvent record = [&ran](TvqAction *a) { ran << a; };
    TvqAction *first = List.AddAction(QStringLiteral("First"), 0, record, atAction, atRecord, 0, -1);
    // The first action's tag is passed as the resource ID, which becomes the tag of the new
    // action, so the two collide.
    TvqAction *resource = List.AddAction(QStringLiteral("Resource"), first->Tag, atReport);
    // This way of adding takes no handler, so it is set afterwards.
    resource->OnExecute = record;
    // Without equal tags the rest of the test would prove nothing, so it stops here if they
    // differ.
    ASSERT_EQ(resource->Tag, first->Tag);
    QMenu menu;
    List.AssignActions(&menu, atRecord, atAction);
    // One action is chosen through the menu and the other triggered directly. Comparing the
    // pointers shows that each reached the handler as itself, which a lookup by tag could not
    // ensure.
    menu.actions().first()->trigger();
    resource->trigger();
    EXPECT_EQ(ran, (QList<TvqAction *>{first, resource}));
}

TEST_F(TActionListTest, AnObjectsMenuHasAHeadingOnlyWhenItHasActionsOfTheKind)
{
    // The object lives on the stack, so it is destroyed before TearDown calls FreeBOs on the
    // registry.
    TvqBusinessObject bo(QStringLiteral("SalesInvoices"));
    QMenu menu;
    // The object takes the type before the target, while the list's own AssignActions takes the
    // target first.
    bo.AssignActions(&menu, atSearch, atEntity);
    EXPECT_TRUE(menu.actions().isEmpty());
    bo.AddSearchAction(5, QStringLiteral("All Records"), QString(), QString());
    bo.AssignActions(&menu, atSearch, atEntity);
    ASSERT_EQ(menu.actions().size(), 2);
    // The name is split at its capitals and put in upper case, then two spaces and the kind
    // follow. The heading is disabled, so it cannot be chosen, and it does not count as an action.
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("SALES INVOICES  SEARCHES"));
    EXPECT_FALSE(menu.actions().first()->isEnabled());
    EXPECT_EQ(bo.ActionsCountAll(), 1);
    // The object was registered by its constructor; it leaves the registry when it goes.
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("SalesInvoices")), &bo);
}

TEST_F(TActionListTest, HeadingsByKindOfObjectTargetAndType)
{
    TvqBusinessObject plain(QStringLiteral("SalesInvoices"));
    TvqMasterBO master(QStringLiteral("StockItems"));
    // A null heading means that nothing may be added. Neither object is given actions here, as
    // AddDisabledMenuItem decides by the kind of object, the type and the target alone.
    const struct
    {
        const char *Name;
        TvqBusinessObject *BO;
        TvqActionType Type;
        TvqActionTarget Target;
        const char *Heading;
    } cases[] = {
        {"plain entity actions", &plain, atAction, atEntity, "SALES INVOICES  ACTIONS"},
        {"plain entity dashboards", &plain, atDashboard, atEntity, "SALES INVOICES  DASHBOARDS"},
        {"plain entity new child: none", &plain, atNewChild, atEntity, nullptr},
        {"plain record reports: none", &plain, atReport, atRecord, nullptr},
        {"master record new child", &master, atNewChild, atRecord, "STOCK ITEMS  NEW CHILD"},
        {"master record searches", &master, atSearch, atRecord, "STOCK ITEMS  SEARCHES"},
        {"master entity reports, once", &master, atReport, atEntity, "STOCK ITEMS  REPORTS"},
        {"master entity children: none", &master, atChildGrid, atEntity, nullptr},
        {"master record link grid: none", &master, atLinkTableGrid, atRecord, nullptr},
        {"master system target: none", &master, atAction, atSystem, nullptr},
    };
    for (const auto &c : cases) {
        // Each case gets a new menu, so the texts hold only what that one call added.
        QMenu menu;
        c.BO->AddDisabledMenuItem(&menu, c.Type, c.Target);
        QStringList texts;
        for (const QAction *a : menu.actions()) {
            texts << a->text();
            EXPECT_FALSE(a->isEnabled()) << c.Name;
        }
        // Comparing whole lists also catches a heading added twice, which would give two entries
        // instead of one.
        EXPECT_EQ(texts, c.Heading ? QStringList{QString::fromLatin1(c.Heading)} : QStringList()) << c.Name;
    }
}
