// The "System Entities" page against the real server: which bar each business object's group goes
// in, the Show / Hide captions, a caption click and the order kept per user, the tiles' menus and
// pictures.
#include "views_fixture.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "forms/uFormsHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "views/uTileBars.h"
#include "views/uViewsHooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One row of the caption test: Length is how many characters the group caption has, and Cut says
// whether the dots are expected after it.
struct TCaptionCase
{
    // Becomes part of the test's name, so each row needs its own, made only of letters, digits and
    // underscores.
    const char *Name;
    int Length;
    bool Cut;
};

class ShowHide : public ::testing::TestWithParam<TCaptionCase>
{
};

TEST_P(ShowHide, CaptionIsCutAfterThirty)
{
    const TCaptionCase &c = GetParam();
    const QString caption = QString(c.Length, u'x');
    // left(30) gives back the whole string when it is shorter, so a caption of 30 is expected in
    // full, one of 31 as thirty letters and the dots, and an empty one as the bare prefix.
    const QString expected =
        QStringLiteral("Show / Hide: ") + caption.left(30) + (c.Cut ? QStringLiteral("...") : QString());
    EXPECT_EQ(ShowHideCaption(caption), expected);
}

// 30 and 31 stand on either side of the limit, so a cut that comes one character early or late
// fails one of them.
INSTANTIATE_TEST_SUITE_P(Lengths, ShowHide,
                         ::testing::Values(TCaptionCase{"thirty_shows_whole", 30, false},
                                           TCaptionCase{"thirty_one_is_cut", 31, true},
                                           TCaptionCase{"empty", 0, false}),
                         [](const ::testing::TestParamInfo<TCaptionCase> &i) {
                             return std::string(i.param.Name);
                         });

class TileBars : public TViewsTest
{
  protected:
    // The base fixture comes first, then the views, then the entities: the tests look business
    // objects up by name and build pages from them, so both must be ready before a test body runs.
    void SetUp() override
    {
        TViewsTest::SetUp();
        StartViews();
        LoadEntities();
    }
    // The bars are made here, from the state of that moment. Whatever a test wants them to
    // reflect, such as an object's security level, the user's level or the font size, has to be
    // set before this call. The caller owns the page, and the bars and groups taken from it are
    // good only while it lives.
    std::unique_ptr<TvqViewEntitiesDashboard> NewPage()
    {
        auto page =
            std::make_unique<TvqViewEntitiesDashboard>(Window.get(), QStringLiteral("ViewEntitiesVw"));
        page->AddBOTileBars();
        return page;
    }
    // Separators are written as "-", so that a comparison with an expected list also checks where
    // the menu is divided.
    static QStringList Captions(QMenu *aMenu)
    {
        QStringList out;
        for (QAction *a : aMenu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    // Compares the whole text and returns the first match, or null when there is none. A test that
    // isn't sure the item exists should assert on the result before using it.
    static QAction *Item(QMenu *aMenu, const QString &aCaption)
    {
        for (QAction *a : aMenu->actions())
            if (a->text() == aCaption)
                return a;
        return nullptr;
    }
    // A missing bar, group or tile all give null. A tile's text may be broken over lines to fit,
    // and simplified() turns each break into a single space, so callers pass the caption as one
    // line: "Vw\nMaster" is found as "Vw Master".
    static TvqTile *TileOf(TvqBOTileBar *aBar, const QString &aTable, const QString &aCaption)
    {
        TvqTileGroup *g = aBar ? aBar->GroupOf(aTable) : nullptr;
        if (!g)
            return nullptr;
        for (TvqTile *t : g->Tiles)
            if (t->text().simplified() == aCaption)
                return t;
        return nullptr;
    }
};

// One object and the bar its group should land in. Level is written to the object before the page
// is built, and Kind is None when neither bar may hold a group for it.
struct TKindCase
{
    const char *Name;
    const char *Table;
    int Level;
    TvqTileBarKind Kind;
};

class TileBarKinds : public TileBars, public ::testing::WithParamInterface<TKindCase>
{
};

TEST_P(TileBarKinds, GroupGoesInItsBar)
{
    const TKindCase &c = GetParam();
    TvqBusinessObject *bo = BusinessObjectByName(QString::fromLatin1(c.Table));
    ASSERT_NE(bo, nullptr) << c.Table;
    // Set on the loaded object itself, ahead of both the direct question to TileBarKindOf and the
    // building of the page, so the two answers are judged on the same level.
    bo->SecurityLevel = c.Level;
    EXPECT_EQ(int(TileBarKindOf(*bo, UserLevel)), int(c.Kind));
    auto page = NewPage();
    const QString table = QString::fromLatin1(c.Table);
    // A bar is tested for null before it is asked for the group, so a page without that bar counts
    // as not holding it. For None both flags must come out false.
    const bool large = page->LargeEntitiesTB && page->LargeEntitiesTB->GroupOf(table);
    const bool small = page->SmallEntitiesTB && page->SmallEntitiesTB->GroupOf(table);
    EXPECT_EQ(large, c.Kind == TvqTileBarKind::Large);
    EXPECT_EQ(small, c.Kind == TvqTileBarKind::Small);
}

// A master goes in the large bar even with no children, while a normal object needs more than one:
// VwBig with two is large, VwSmall with one is small. A level of 60 is above the test user and
// removes the group whatever its type. Extensions and children get no group of their own.
INSTANTIATE_TEST_SUITE_P(
    Objects, TileBarKinds,
    ::testing::Values(TKindCase{"master_without_children", "VwSolo", 0, TvqTileBarKind::Large},
                      TKindCase{"master_with_extension_and_children", "VwMaster", 0, TvqTileBarKind::Large},
                      TKindCase{"normal_with_two_children", "VwBig", 0, TvqTileBarKind::Large},
                      TKindCase{"normal_with_one_child", "VwSmall", 0, TvqTileBarKind::Small},
                      TKindCase{"normal_without_children", "VwLone", 0, TvqTileBarKind::Small},
                      TKindCase{"master_above_the_user", "VwSolo", 60, TvqTileBarKind::None},
                      TKindCase{"normal_above_the_user", "VwBig", 60, TvqTileBarKind::None},
                      TKindCase{"extension", "VwMasterExt", 0, TvqTileBarKind::None},
                      TKindCase{"child", "VwBigA", 0, TvqTileBarKind::None}),
    [](const ::testing::TestParamInfo<TKindCase> &i) { return std::string(i.param.Name); });

TEST_F(TileBars, MasterGroupHoldsItsExtensionsAndChildrenAndItsMenus)
{
    TvqBusinessObject *ext = BusinessObjectByName(QStringLiteral("VwMasterExt"));
    ASSERT_NE(ext, nullptr);
    ASSERT_EQ(ext->BusinessObjectType, botExtension);
    auto page = NewPage();
    TvqBOTileBar *bar = page->LargeEntitiesTB;
    ASSERT_NE(bar, nullptr);
    TvqTileGroup *g = bar->GroupOf(QStringLiteral("VwMaster"));
    ASSERT_NE(g, nullptr);
    // The caption names the master, its child and its extension, but not the extension's child,
    // which still has a tile below. The extension is the reverse: named in the caption, without a
    // tile, and reached through the menus.
    EXPECT_EQ(g->Caption(), QStringLiteral("Vw Master, Vw Master Line, Vw Master Ext"));
    QStringList tiles;
    for (TvqTile *t : g->Tiles)
        tiles << t->text().simplified();
    EXPECT_EQ(tiles, (QStringList{"Vw Master", "Search / Recent", "Vw Master Line", "Vw Master Ext Line"}));
    for (TvqTile *t : g->Tiles)
        EXPECT_EQ(t->size(), QSize(84, 60));

    QStringList open;
    // The hook reads the list each time it is asked, so adding a caption to it and filling the
    // menu again is enough to make that grid count as open.
    DataHooks->BusinessObjectWindows.GridVisible = [&open](const QString &aCaption) {
        return open.contains(aCaption);
    };
    // Each fill replaces the contents of the bar's one PopupMenu, so captions and items have to be
    // read again after every call.
    bar->FillTileMenu(TileOf(bar, QStringLiteral("VwMaster"), QStringLiteral("Vw Master")));
    const QStringList grid = Captions(bar->PopupMenu);
    ASSERT_GE(grid.size(), 4);
    EXPECT_EQ(grid.mid(0, 3), (QStringList{"Re-Open Vw Master Grid", "Re-Open Vw Master Ext Grid", "-"}));
    EXPECT_TRUE(grid.contains(QStringLiteral("All Masters")));
    // With no grid open the item is present but disabled. Once "Vw Master" is in the list only
    // that item becomes enabled, and the extension's stays disabled.
    EXPECT_FALSE(Item(bar->PopupMenu, QStringLiteral("Re-Open Vw Master Grid"))->isEnabled());
    open << QStringLiteral("Vw Master");
    bar->FillTileMenu(TileOf(bar, QStringLiteral("VwMaster"), QStringLiteral("Vw Master")));
    EXPECT_TRUE(Item(bar->PopupMenu, QStringLiteral("Re-Open Vw Master Grid"))->isEnabled());
    EXPECT_FALSE(Item(bar->PopupMenu, QStringLiteral("Re-Open Vw Master Ext Grid"))->isEnabled());
    EXPECT_EQ(Item(bar->PopupMenu, QStringLiteral("Re-Open Vw Master Grid"))->data().toInt(), -2);

    // A child's tile opens the child's own grid menu.
    bar->FillTileMenu(TileOf(bar, QStringLiteral("VwMaster"), QStringLiteral("Vw Master Line")));
    EXPECT_EQ(Captions(bar->PopupMenu).first(), QStringLiteral("Re-Open Vw Master Line Grid"));

    bar->FillTileMenu(TileOf(bar, QStringLiteral("VwMaster"), QStringLiteral("Search / Recent")));
    // The master and its extension come first, then the master's child, then the extension's
    // child. The two separators in a row are part of the expected list, so dropping one of them
    // fails the comparison.
    EXPECT_EQ(Captions(bar->PopupMenu),
              (QStringList{"Record Search: Vw Master", "Record Search: Vw Master Ext", "-",
                           "Record Search: Vw Master Line", "-", "-", "Record Search: Vw Master Ext Line"}));
}

// An object that cannot be searched keeps its menu item, disabled, instead of losing it. That is
// why the item is first asserted to exist and only then checked for being off.
TEST_F(TileBars, RecordSearchNeedsAListScript)
{
    auto page = NewPage();
    TvqBOTileBar *bar = page->SmallEntitiesTB;
    ASSERT_NE(bar, nullptr);
    bar->FillTileMenu(TileOf(bar, QStringLiteral("VwLone"), QStringLiteral("Search / Recent")));
    ASSERT_NE(Item(bar->PopupMenu, QStringLiteral("Record Search: Vw Lone")), nullptr);
    EXPECT_FALSE(Item(bar->PopupMenu, QStringLiteral("Record Search: Vw Lone"))->isEnabled());
    bar->FillTileMenu(TileOf(bar, QStringLiteral("VwSmall"), QStringLiteral("Search / Recent")));
    EXPECT_TRUE(Item(bar->PopupMenu, QStringLiteral("Record Search: Vw Small"))->isEnabled());
    EXPECT_TRUE(Item(bar->PopupMenu, QStringLiteral("Record Search: Vw Small Line"))->isEnabled());
}

TEST_F(TileBars, CaptionClickPutsTheGroupFirstAndTheOrderIsKeptForThisUserOnly)
{
    auto page = NewPage();
    TvqBOTileBar *bar = page->LargeEntitiesTB;
    ASSERT_NE(bar, nullptr);
    TvqTileGroup *big = bar->GroupOf(QStringLiteral("VwBig"));
    ASSERT_NE(big, nullptr);
    // If the group already stood first, the click below would prove nothing.
    ASSERT_NE(bar->Groups().first(), big);
    // One click does two things checked here: it moves the group to the front and opens the search
    // bar for that group's object.
    bar->GroupCaptionClick(big);
    EXPECT_EQ(bar->Groups().first(), big);
    EXPECT_FALSE(bar->SearchBar->isHidden());
    EXPECT_EQ(bar->SearchBar->BOTableName(), QStringLiteral("VwBig"));
    EXPECT_EQ(bar->SearchBar->BusObjBtn->toolTip(), QStringLiteral("Search: VwBig"));
    bar->SetGroupVisible(bar->GroupOf(QStringLiteral("VwSolo")), false);
    // Nothing is stored for the pages below until this call, so both the click and the hidden
    // VwSolo group must come before it.
    page->ControlsSaveSettings();
    EXPECT_EQ(StoredSetting(QStringLiteral("MainTileBar"), QStringLiteral("GroupVwBig"), true),
              QStringLiteral("0"));

    // Another user keeps the order as built.
    DBObject()->FAuthorID = User + 1;
    // The author is switched first and the settings torn down next, before a new page loads its
    // own, so that what it loads is for the new author.
    SettingsTeardown();
    auto other = NewPage();
    other->ControlsLoadSettings();
    // Every page has its own group objects, so groups of two pages are compared by caption and not
    // by pointer. The first page stays alive to the end because big belongs to it.
    EXPECT_NE(other->LargeEntitiesTB->Groups().first()->Caption(), big->Caption());
    EXPECT_FALSE(other->LargeEntitiesTB->GroupOf(QStringLiteral("VwSolo"))->isHidden());

    // Back to the first user with a third, fresh page: the order and the hidden group can now come
    // only from what was stored.
    DBObject()->FAuthorID = User;
    SettingsTeardown();
    auto again = NewPage();
    again->ControlsLoadSettings();
    EXPECT_EQ(again->LargeEntitiesTB->Groups().first()->Caption(), big->Caption());
    EXPECT_TRUE(again->LargeEntitiesTB->GroupOf(QStringLiteral("VwSolo"))->isHidden());
}

TEST_F(TileBars, PageMenuOffersShowHideForEveryGroup)
{
    auto page = NewPage();
    QAction *large = page->PopupMenu->ItemByCaption(QStringLiteral("Large Entities"));
    ASSERT_NE(large, nullptr);
    ASSERT_NE(large->menu(), nullptr);
    EXPECT_EQ(page->PopupMenu->actions().at(1), page->miShowMessageLog);
    // Emitted by hand to bring the items up to date without opening the menu on screen. The Show /
    // Hide item is looked up only after it.
    Q_EMIT page->PopupMenu->aboutToShow();
    // Built with the same function as the menu's captions, so the lookup also matches when the
    // group's caption is longer than thirty characters and gets cut.
    const QString caption =
        ShowHideCaption(page->LargeEntitiesTB->GroupOf(QStringLiteral("VwBig"))->Caption());
    QAction *toggle = Item(large->menu(), caption);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(TvqPopupMenu::ImageIndex(toggle), 78);
    toggle->trigger();
    EXPECT_TRUE(page->LargeEntitiesTB->GroupOf(QStringLiteral("VwBig"))->isHidden());
    Q_EMIT page->PopupMenu->aboutToShow();
    // The item is looked up anew after the second signal instead of reusing toggle, which a refill
    // may have replaced. Its picture follows the group: 78 before the group is hidden, 67 after.
    EXPECT_EQ(TvqPopupMenu::ImageIndex(Item(large->menu(), caption)), 67);
}

TEST_F(TileBars, EveryMainTileShowsItsBusinessObjectsOwnPicture)
{
    auto page = NewPage();
    for (TvqBOTileBar *bar : {page->LargeEntitiesTB.data(), page->SmallEntitiesTB.data()}) {
        ASSERT_NE(bar, nullptr);
        for (TvqTileGroup *g : bar->Groups()) {
            TvqBusinessObject *bo = bar->BOOfTag(g->Tag);
            ASSERT_NE(bo, nullptr);
            ASSERT_FALSE(g->Tiles.isEmpty());
            // An icon may hand back a smaller pixmap than the size asked for, so the width is
            // accepted from 24 up.
            const QPixmap picture = g->Tiles.first()->Picture().pixmap(QSize(26, 26));
            EXPECT_FALSE(picture.isNull()) << bo->TableName().toStdString();
            EXPECT_GE(picture.width(), 24) << bo->TableName().toStdString();
            // And it is drawn: the tile painted with it differs from the tile painted without one.
            TvqTile *tile = g->Tiles.first();
            // Taken before the picture is removed, as the same tile is then painted a second time
            // for comparison. The tile stays without its picture, which matters to no other test
            // since the page is this test's own.
            const QImage drawn = tile->grab().toImage();
            tile->SetPicture(false, -1);
            EXPECT_NE(drawn, tile->grab().toImage()) << bo->TableName().toStdString() << ": no picture drawn";
        }
    }
}

TEST_F(TileBars, EveryTileCaptionFitsItsTileWhole)
{
    // At the standard font size: the settings come from the shared system database, where another
    // program may have stored a larger one for its own test.
    TvqSystemSettings *settings = SystemSettings();
    ASSERT_NE(settings, nullptr);
    // The settings object outlives this test. The guard copies the size before the next line
    // changes it and puts it back on every way out, including a failed ASSERT, which returns
    // early.
    const auto restore =
        qScopeGuard([settings, kept = settings->GUIFontSize] { settings->GUIFontSize = kept; });
    settings->GUIFontSize = 10;
    auto page = NewPage();
    for (TvqBOTileBar *bar : {page->LargeEntitiesTB.data(), page->SmallEntitiesTB.data()}) {
        ASSERT_NE(bar, nullptr);
        for (TvqTileGroup *g : bar->Groups())
            for (TvqTile *t : g->Tiles) {
                const QStringList lines = t->text().split(u'\n');
                // The tooltip holds the caption on one line. Joining the tile's lines with spaces
                // must give it back exactly, so a caption may be broken only where a space was,
                // with nothing shortened.
                EXPECT_EQ(lines.join(u' '), t->toolTip()) << "no word is lost";
                EXPECT_LE(lines.size(), 3) << t->toolTip().toStdString();
                // Measured with the tile's own font, the one its text is drawn in. A tile 84 wide
                // leaves 76 pixels for each line.
                const QFontMetrics metrics(t->font());
                for (const QString &line : lines)
                    EXPECT_LE(metrics.horizontalAdvance(line), t->width() - 8) << line.toStdString();
            }
    }
}

// The search form as the quick search drives it: what it was given.
class TSearchFormProbe : public IvqBOSearchForm
{
  public:
    // Keeps a reference to the caller's list, so the list must outlive the form. In return, the
    // record survives after the form is destroyed.
    explicit TSearchFormProbe(QStringList &aLog) : FLog(aLog) {}
    void SetCaption(const QString &) override {}
    // Logs the script only and ignores the parameters. Script and search text share one list,
    // which therefore also shows the order of the calls.
    void SetSQLStr(const QString &aSQLStr, const TEngineParams &) override { FLog << aSQLStr; }
    void SetSearchText(const QString &aSearchText) override { FLog << aSearchText; }
    int Count() const override { return 2; }
    int ID() const override { return -1; }
    void Show() override {}
    void Close() override {}
    int PickID() override { return -1; }

  private:
    QStringList &FLog;
};

TEST_F(TileBars, SearchBarRunsTheQuickSearchOfItsObject)
{
    QStringList searched;
    // The factory hands ownership of the form to the code that asked for it, so the test never
    // holds the form and sees its work only through the list.
    DataHooks->BusinessObjectWindows.CreateSearchForm = [&searched](TvqBusinessObject &) {
        return std::unique_ptr<IvqBOSearchForm>(std::make_unique<TSearchFormProbe>(searched));
    };
    auto page = NewPage();
    TvqBOTileBar *bar = page->SmallEntitiesTB;
    ASSERT_NE(bar, nullptr);
    bar->GroupCaptionClick(bar->GroupOf(QStringLiteral("VwSmall")));
    // A quote, a backslash and angle brackets: the text has to reach the form exactly as typed,
    // neither escaped nor stripped.
    const QString text = QStringLiteral("O'Neill \\ <b>");
    bar->SearchBar->SearchEdit->setText(text);
    QTest::keyClick(bar->SearchBar->SearchEdit, Qt::Key_Return);
    // Exactly two entries, the script and then the text, so a search run twice or a text given
    // before its script fails too.
    EXPECT_EQ(searched, (QStringList{QStringLiteral("SELECT \"Name\", \"ID\" FROM \"VwSmall\""), text}));
    bar->SearchBar->CloseBtn->click();
    EXPECT_TRUE(bar->SearchBar->isHidden());
}

// Actions a business object gets after its tiles were built (as the main window adds "Send Emails"
// and the like) bring its "Actions" tile then, after "Search / Recent"; the tile's menu, opened and
// chosen from as a person does, twice, runs the action and keys each item with a letter of its own;
// once the actions go, so does the tile.
TEST_F(TileBars, ActionsTileFollowsActionsAddedAfterThePageWasBuilt)
{
    auto page = NewPage();
    TvqBOTileBar *bar = page->SmallEntitiesTB;
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(TileOf(bar, QStringLiteral("VwLone"), QStringLiteral("Actions")), nullptr);
    TvqBusinessObject *lone = BusinessObjectByName(QStringLiteral("VwLone"));
    ASSERT_NE(lone, nullptr);
    int sent = 0;
    TvqAction *send = lone->AddAction(
        QStringLiteral("Send Emails"), [&sent](TvqAction *) { ++sent; }, atAction, atEntity, 0, 35);
    TvqAction *settings =
        lone->AddAction(QStringLiteral("Show Email Settings"), {}, atAction, atEntity, 0, 44);
    // The tile is looked for only after pending events have run, because the bar need not change
    // inside AddAction itself. The same holds after the actions are removed below.
    QCoreApplication::processEvents();
    TvqTile *tile = TileOf(bar, QStringLiteral("VwLone"), QStringLiteral("Actions"));
    ASSERT_NE(tile, nullptr);
    // Position 2 comes after the object's main tile at 0 and "Search / Recent" at 1.
    EXPECT_EQ(bar->GroupOf(QStringLiteral("VwLone"))->Tiles.indexOf(tile), 2);
    EXPECT_EQ(bar->BOOfTag(tile->Tag), lone);
    // The page has to be on screen for what follows, which opens a real popup and clicks at an
    // item's place in it.
    page->show();
    // The second round catches anything the first leaves behind, such as a key letter marked in an
    // action's text and then marked again.
    for (int use = 1; use <= 2; ++use) {
        tile->click();
        TvqPopupMenu *menu = bar->PopupMenu;
        ASSERT_TRUE(menu->isVisible()) << use;
        QStringList keys;
        // mnemonic() gives an empty sequence for a text without a marked letter, so an empty
        // string in the list means an item without a key, and a set smaller than the list means
        // two items share one.
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                keys << QKeySequence::mnemonic(a->text()).toString();
        EXPECT_FALSE(keys.contains(QString())) << keys.join(u' ').toStdString();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size())
            << keys.join(u' ').toStdString();
        QAction *item = menu->ItemByCaption(QStringLiteral("Send Emails"));
        // The menu holds the very action that was added, not a copy, so a letter marked for the
        // menu is marked on the action itself. The text check after the click makes sure the mark
        // is gone again.
        ASSERT_EQ(item, send);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_EQ(sent, use);
        EXPECT_EQ(send->text(), QStringLiteral("Send Emails"));
    }
    lone->ActionsList->Remove(send);
    lone->ActionsList->Remove(settings);
    QCoreApplication::processEvents();
    EXPECT_EQ(TileOf(bar, QStringLiteral("VwLone"), QStringLiteral("Actions")), nullptr);
}

// A log-on rebuilds the bars for the one logged on: an object above her level has no group, and
// the next user of a higher level has it back.
TEST_F(TileBars, BarsAreMadeAgainForTheUserWhoLogsOn)
{
    TvqBusinessObject *big = BusinessObjectByName(QStringLiteral("VwBig"));
    ASSERT_NE(big, nullptr);
    big->SecurityLevel = 60;
    // The user starts above the object's 60, so the group is there at first and its absence after
    // the rebuild is a real change.
    DBObject()->FSecurityLevel = 100;
    auto page = NewPage();
    ASSERT_NE(page->LargeEntitiesTB, nullptr);
    ASSERT_NE(page->LargeEntitiesTB->GroupOf(QStringLiteral("VwBig")), nullptr);
    ASSERT_TRUE(FormsSeam().RebuildViewEntities);
    // The lower level comes first: the group must go and then come back on the same page. The
    // other order would never show a group being restored.
    for (const auto &[level, shown] : {std::pair{UserLevel, false}, std::pair{100, true}}) {
        DBObject()->FSecurityLevel = level;
        // The page stays but its bars are made again, so bars, groups and tiles are fetched from
        // the page after each call and never kept from before it.
        FormsSeam().RebuildViewEntities(page.get());
        EXPECT_EQ(page->LargeEntitiesTB->GroupOf(QStringLiteral("VwBig")) != nullptr, shown) << level;
        ASSERT_NE(page->LargeEntitiesTB->GroupOf(QStringLiteral("VwSolo")), nullptr) << level;
        TvqTile *tile = TileOf(page->LargeEntitiesTB, QStringLiteral("VwSolo"), QStringLiteral("Vw Solo"));
        ASSERT_NE(tile, nullptr) << level;
        // Tiles find their object through Tag, so this checks that the tags of the rebuilt bar
        // still lead to the right one.
        EXPECT_EQ(page->LargeEntitiesTB->BOOfTag(tile->Tag), BusinessObjectByName(QStringLiteral("VwSolo")));
    }
}

} // namespace
