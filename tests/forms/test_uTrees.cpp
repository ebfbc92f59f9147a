// Framework trees: static-node texts, node SQL texts on the server, the filter's level rule, keys,
// the model's contract, opening nodes and the order of selected IDs.
#include "forms_fixture.h"

#include "data/uDB.h"
#include "forms/uTrees.h"
#include "foundation/uFrameworkFunctions.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Checks the framework tree from its text parser up to the widget, first without a server and then
// with one. Node texts come as bracketed sections or as SELECT statements; both become nodes with
// a position key and a parent key, held in a source model that the view shows through a filtering
// proxy. Tests therefore use Model() for what is stored and the view's own model for what is
// visible. A widget holder owns the tree in both fixtures. The server tests also build a second
// tree under the same settings name, to read back what the first one saved.
struct TStaticCase
{
    const char *Name;
    const char *Text;
    QString Title;
    QString ParentID;
    // Which parsed node the case looks at; it is above 0 only where two sections share a title and
    // the second one matters.
    int Index;
    // Expected from the ID key alone: BOID=12 or RecordID=13 in the text still gives 0.
    int BOID;
    int StateID;
    bool ReadOnly;
};

// Numbers may be decimal or hexadecimal: $1F gives 31, 0x10 gives 16, and $0 leaves the node
// writable. Words are not numbers, so ID=twelve gives 0 and ReadOnly=True stays false, where
// ReadOnly=1 is true. A missing ParentID reads as "0", the top.
const TStaticCase StaticCases[] = {
    {"defaults_when_keys_missing", "[Plain]\r\nTableName=People\r\n", "Plain", "0", 0, 0, 0, false},
    {"readonly_one_is_readonly", "[A]\r\nReadOnly=1\r\nParentID=0\r\n", "A", "0", 0, 0, 0, true},
    {"readonly_word_true_is_default", "[A]\r\nReadOnly=True\r\nParentID=0\r\n", "A", "0", 0, 0, 0, false},
    {"hex_dollar_and_0x", "[H]\r\nID=$1F\r\nStateID=0x10\r\nReadOnly=$0\r\nParentID=0\r\n", "H", "0", 0, 31,
     16, false},
    {"record_id_under_other_key_is_zero", "[R]\r\nBOID=12\r\nRecordID=13\r\nParentID=0\r\n", "R", "0", 0, 0,
     0, false},
    {"word_values_give_defaults", "[W]\r\nID=twelve\r\nStateID=False\r\nParentID=0\r\n", "W", "0", 0, 0, 0,
     false},
    {"duplicate_titles_stay_two_nodes",
     "[Same]\r\nID=1\r\nPositionID=1\r\nParentID=0\r\n\r\n[Same]\r\nID=2\r\nPositionID=2\r\nParentID=1\r\n",
     "Same", "1", 1, 2, 0, false},
};

class StaticText : public ::testing::TestWithParam<TStaticCase>
{
};

} // namespace

TEST_P(StaticText, ReadsEachSection)
{
    const TStaticCase &c = GetParam();
    const QList<TvqTreeNodeData> nodes = ParseStaticNodes(QString::fromUtf8(c.Text));
    // Stops the test before the index below could run past the list, as when duplicate titles were
    // merged into one node.
    ASSERT_GT(nodes.size(), c.Index);
    const TvqTreeNodeData &n = nodes[c.Index];
    EXPECT_EQ(n.Title, c.Title);
    // None of the sections gives a search text, so the title has to serve as one.
    EXPECT_EQ(n.SearchText, c.Title);
    EXPECT_EQ(n.BOID, c.BOID);
    EXPECT_EQ(n.StateID, c.StateID);
    EXPECT_EQ(n.ReadOnly, c.ReadOnly);
    EXPECT_EQ(n.ParentID, c.ParentID);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, StaticText, ::testing::ValuesIn(StaticCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// A static text needs both signs, a bracketed section and a ParentID= entry. The quoted
// 'ParentID=' inside a SELECT has no section, and [A] with only an ID has no parent entry, so both
// are refused.
TEST(Trees, TextKinds)
{
    EXPECT_TRUE(IsNodeSQLText(QStringLiteral("SELECT 1")));
    EXPECT_TRUE(IsStaticNodeText(QStringLiteral("[A]\r\nParentID=0")));
    EXPECT_FALSE(IsStaticNodeText(QStringLiteral("SELECT 'ParentID=' AS x")));
    EXPECT_FALSE(IsStaticNodeText(QStringLiteral("[A]\r\nID=1")));
}

class TreesTest : public TFormsTest
{
  protected:
    void SetUp() override
    {
        TFormsTest::SetUp();
        Holder = std::make_unique<QWidget>();
        Holder->resize(400, 500);
        Tree = new TvqVirtualTree(Holder.get(), nullptr, QStringLiteral("Test Tree"));
    }
    void TearDown() override
    {
        // The holder deletes the tree as its child, and does so before the base fixture takes down
        // what the tree may still use.
        Holder.reset();
        TFormsTest::TearDown();
    }
    // Lists titles depth first, a parent before its children, from the model the view shows. Rows
    // the filter drops are missing, but children of a collapsed node are included, since the model
    // is asked and not the screen.
    QStringList Visible() const
    {
        QStringList out;
        // A std::function is used because the lambda has to call itself by name.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < Tree->model()->rowCount(parent); ++r) {
                const QModelIndex i = Tree->model()->index(r, 0, parent);
                out << i.data().toString();
                walk(i);
            }
        };
        walk(QModelIndex());
        return out;
    }
    std::unique_ptr<QWidget> Holder;
    TvqVirtualTree *Tree = nullptr;
};

TEST_F(TreesTest, UnknownParentAndZeroParentGoToTheTop)
{
    // Parent 99 does not exist, so Orphan joins Root at the top and is not lost.
    Tree->LoadStaticNodes(QStringLiteral("[Root]\r\nPositionID=1\r\nParentID=0\r\n"
                                         "[Child]\r\nPositionID=2\r\nParentID=1\r\n"
                                         "[Orphan]\r\nPositionID=3\r\nParentID=99\r\n"));
    TvqTreeModel *m = Tree->Model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Root"));
    EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("Orphan"));
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 1);
    // Levels count from 0 at the top, so a child of Root is at level 1.
    EXPECT_EQ(m->Level(m->FindNode(QStringLiteral("2"))), 1);
}

TEST_F(TreesTest, ModelKeepsItsContractThroughAddsAndRemovals)
{
    // The testers are attached while the model is empty, so they watch the inserts, the removal
    // and the filtering that follow. In Fatal mode the first broken rule ends the run.
    QAbstractItemModelTester tester(Tree->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(Tree->Proxy(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The parent key is i / 3 in whole numbers: 1 and 2 get "0" and go to the top, 3 to 5 go under
    // 1, and 9 to 11 under 3. A parent is always added before its children.
    for (int i = 1; i <= 20; ++i)
        Tree->AddNode(QString::number(i / 3), QString::number(i), QString(), QString(), false, -1, i,
                      QStringLiteral("Node %1").arg(i));
    TvqTreeModel *m = Tree->Model();
    EXPECT_EQ(m->NodeCount(), 20);
    // Node 3's subtree (3 -> 9,10,11 -> ...) goes as a whole; the key index follows.
    const QModelIndex three = m->FindNode(QStringLiteral("3"));
    ASSERT_TRUE(three.isValid());
    // Takes four nodes away, 3 with 9, 10 and 11, because children of 9 would start at 27.
    m->RemoveNode(three);
    EXPECT_FALSE(m->FindNode(QStringLiteral("3")).isValid());
    EXPECT_FALSE(m->FindNode(QStringLiteral("9")).isValid());
    for (const QModelIndex &i : m->AllNodes()) {
        const TvqTreeNodeData *n = m->Node(i);
        // Rows behind the removed one have moved up, so a key index that kept old places would
        // return a wrong node here.
        EXPECT_EQ(m->FindNode(n->PositionID), i) << n->Title.toStdString();
        EXPECT_EQ(n->BOID, n->PositionID.toInt());
    }
    // Filtering and then clearing makes the proxy remove rows and put them back under its tester.
    Tree->FilterTree(QStringLiteral("1"));
    Tree->FilterTree(QString());
    Tree->Clear();
    EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(TreesTest, DuplicateKeysAnswerWithTheFirstNode)
{
    Tree->AddNode(QStringLiteral("0"), QStringLiteral("7"), {}, {}, false, -1, 1, QStringLiteral("First"));
    Tree->AddNode(QStringLiteral("0"), QStringLiteral("7"), {}, {}, false, -1, 2, QStringLiteral("Second"));
    // Key 7 is ambiguous at this point; the child must hang under First, the same node that a
    // search for the key returns.
    Tree->AddNode(QStringLiteral("7"), QStringLiteral("8"), {}, {}, false, -1, 3, QStringLiteral("Child"));
    TvqTreeModel *m = Tree->Model();
    EXPECT_EQ(m->Node(m->FindNode(QStringLiteral("7")))->Title, QStringLiteral("First"));
    EXPECT_EQ(m->Node(m->FindNode(QStringLiteral("8")).parent())->Title, QStringLiteral("First"));
    // Removing First also removes its child, and the key must then lead to Second instead of being
    // forgotten.
    m->RemoveNode(m->FindNode(QStringLiteral("7")));
    EXPECT_EQ(m->Node(m->FindNode(QStringLiteral("7")))->Title, QStringLiteral("Second"));
}

TEST_F(TreesTest, FilterKeepsAncestorsAndNeverHidesTheTopLevels)
{
    Tree->LoadStaticNodes(QStringLiteral("[Customers]\r\nPositionID=1\r\nParentID=0\r\n"
                                         "[Suppliers]\r\nPositionID=2\r\nParentID=0\r\n"
                                         "[North]\r\nPositionID=3\r\nParentID=1\r\n"
                                         "[Xabcy Ltd]\r\nPositionID=4\r\nParentID=3\r\n"
                                         "[Other Ltd]\r\nPositionID=5\r\nParentID=3\r\n"
                                         "[South]\r\nPositionID=6\r\nParentID=1\r\n"));
    // Case is ignored, so ABC finds Xabcy Ltd, and its ancestors stay to keep it reachable.
    // Suppliers matches nothing but is at level 0, which the filter leaves alone at the starting
    // setting.
    Tree->FilterTree(QStringLiteral("ABC"));
    EXPECT_EQ(Visible(), (QStringList{"Customers", "North", "Xabcy Ltd", "Suppliers"}));
    // With 1, levels 0 and 1 are both kept, which brings South back; Other Ltd at level 2 is still
    // hidden.
    Tree->MinimumFilterNodeLevel = 1;
    Tree->FilterTree(QStringLiteral("abc"));
    EXPECT_EQ(Visible(), (QStringList{"Customers", "North", "Xabcy Ltd", "South", "Suppliers"}));
    // With -1 no level is protected, so Suppliers goes as well and only the match and its
    // ancestors remain.
    Tree->MinimumFilterNodeLevel = -1;
    Tree->FilterTree(QStringLiteral("abc"));
    EXPECT_EQ(Visible(), (QStringList{"Customers", "North", "Xabcy Ltd"}));
    // A blank before the search text: a word's start matches too.
    Tree->FilterTree(QStringLiteral(" oth"));
    EXPECT_EQ(Visible(), (QStringList{"Customers", "North", "Other Ltd"}));
    Tree->FilterTree(QString());
    EXPECT_EQ(Visible().size(), 6);
}

TEST_F(TreesTest, TypingOnTheTreeFillsTheFilterBox)
{
    Tree->AddFiltering();
    Tree->LoadStaticNodes(QStringLiteral("[Top]\r\nPositionID=1\r\nParentID=0\r\n"
                                         "[Alpha]\r\nPositionID=2\r\nParentID=1\r\n"
                                         "[Beta]\r\nPositionID=3\r\nParentID=1\r\n"));
    Holder->show();
    // The box keeps the letters as typed, while the match ignores case: bE finds Beta, and Top
    // stays as its parent.
    QTest::keyClicks(Tree, QStringLiteral("bE"));
    EXPECT_EQ(Tree->edtFilterTree->text(), QStringLiteral("bE"));
    EXPECT_EQ(Visible(), (QStringList{"Top", "Beta"}));
    EXPECT_TRUE(Tree->actClearFilter->isEnabled());
    // Function keys and the keypad's digits add nothing.
    QTest::keyClick(Tree, Qt::Key_F1);
    EXPECT_EQ(Tree->edtFilterTree->text(), QStringLiteral("bE"));
    // Escape has to undo all three effects of typing: the text in the box, the hidden rows and the
    // enabled clear action.
    QTest::keyClick(Tree, Qt::Key_Escape);
    EXPECT_TRUE(Tree->edtFilterTree->text().isEmpty());
    EXPECT_EQ(Visible().size(), 3);
    EXPECT_FALSE(Tree->actClearFilter->isEnabled());
}

TEST_F(TreesTest, KeypadChangesFontWithinItsLimits)
{
    QFont f = Tree->font();
    // One point below the upper limit of 16, so the first key press raises the size and the second
    // must change nothing.
    f.setPointSize(15);
    Tree->setFont(f);
    const int height = Tree->NodeHeight();
    QTest::keyClick(Tree, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Tree->font().pointSize(), 16);
    EXPECT_EQ(Tree->NodeHeight(), height + 1);
    QTest::keyClick(Tree, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Tree->font().pointSize(), 16);
    // Eight presses bring 16 down to 8; the other four test that the size stops at the lower
    // limit.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(Tree, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Tree->font().pointSize(), 8);
    // Node height follows the font by one pixel a point: one up from the start, then eight down.
    // Ignored presses must not change it either.
    EXPECT_EQ(Tree->NodeHeight(), height + 1 - 8);
    // The plus key of the main keyboard is no font key.
    QTest::keyClick(Tree, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Tree->font().pointSize(), 8);
}

TEST_F(TreesTest, SelectedIDsFromTheLastSelectedToTheFirst)
{
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Keys run from 1 to 4 and record IDs from 10 to 40, so the result shows whether IDs or keys
    // were collected.
    for (int i = 1; i <= 4; ++i)
        Tree->AddNode(QStringLiteral("0"), QString::number(i), {}, {}, false, -1, i * 10,
                      QStringLiteral("N%1").arg(i));
    auto pick = [&](int aPosition) {
        // The selection model belongs to the view's proxy, so the source index from FindNode has
        // to be turned into a view index first.
        Tree->selectionModel()->select(Tree->ViewIndex(Tree->FindNode(QString::number(aPosition))),
                                       QItemSelectionModel::Select);
    };
    pick(3);
    pick(1);
    pick(4);
    // Picked as 30, 10, 40 and returned in reverse: neither the order in the tree nor the order of
    // the numbers decides.
    EXPECT_EQ(Tree->IDs(), QStringLiteral("40, 10, 30"));
}

TEST_F(TreesTest, ReadOnlyNodeOpensNothingAndAnUnknownTableSaysSo)
{
    Tree->LoadStaticNodes(
        QStringLiteral("[Locked]\r\nPositionID=1\r\nParentID=0\r\nReadOnly=1\r\nTableName=Nowhere\r\n"
                       "[Open]\r\nPositionID=2\r\nParentID=0\r\nTableName=Nowhere\r\n"));
    Tree->SelectNode(Tree->FindNode(QStringLiteral("1")));
    // The table is unknown for this node too, so the absence of a message shows that ReadOnly is
    // checked before the table is looked up.
    Tree->ExecuteNode(Tree);
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty());
    Tree->SelectNode(Tree->FindNode(QStringLiteral("2")));
    EXPECT_EQ(Tree->NodeBOID(), 0);
    Tree->ExecuteNode(Tree);
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        QStringList{
            "\"BusinessObject Object\" \"Nowhere\" is not correctly assigned, closing. ERR uTrees 496"});
}

TEST_F(TreesTest, NoStoredTextsSaysSoAndLeavesTheTreeEmpty)
{
    Tree->Refresh();
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{"No SQL Statement resources to load data into the tree, cannot continue"});
    EXPECT_EQ(Tree->Model()->rowCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// On the server

class TreesDBTest : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        Holder = std::make_unique<QWidget>();
        // The name DB Tree is the key for stored settings; the tests below give it to a second
        // tree to find what this one saved.
        Tree = new TvqVirtualTree(Holder.get(), nullptr, QStringLiteral("DB Tree"));
        Tree->AddFiltering();
    }
    void TearDown() override
    {
        Holder.reset();
        TFormsDBTest::TearDown();
    }
    std::unique_ptr<QWidget> Holder;
    TvqVirtualTree *Tree = nullptr;
};

TEST_F(TreesDBTest, SQLTextAndStaticTextCountOnlyTheRows)
{
    // Twelve rows: a root, then eleven children; a column of its own name decides each value.
    Tree->AddSQLStr(
        QStringLiteral("B Rows"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
                       "SELECT CAST(i AS CHAR) AS PositionID, CASE WHEN i = 1 THEN '0' ELSE '1' END AS "
                       "ParentID, CONCAT('Row ', i) AS Title, i * 100 AS ID, i % 2 = 0 AS ExecData, "
                       "'People' AS LinkTable FROM n ORDER BY i"));
    // Added after the rows but loaded before them, because the order follows the names.
    Tree->AddSQLStr(QStringLiteral("A Static"),
                    QStringLiteral("[Static]\r\nPositionID=S1\r\nParentID=0\r\n"));
    // The name A Static is already taken, so this second text is dropped and S2 must not appear.
    Tree->AddSQLStr(QStringLiteral("A Static"), QStringLiteral("[Never]\r\nPositionID=S2\r\nParentID=0\r\n"));
    Tree->Refresh();
    // The twelve rows of the query count and the static node does not, whereas the model holds all
    // 13.
    EXPECT_EQ(Tree->RecordCount(), 12);
    EXPECT_EQ(Tree->lblTreeRecordCount->text(), QStringLiteral("  12"));
    TvqTreeModel *m = Tree->Model();
    EXPECT_EQ(m->NodeCount(), 13);
    EXPECT_FALSE(m->FindNode(QStringLiteral("S2")).isValid());
    // The top holds Static and Row 1; the other eleven rows have ParentID 1.
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Static")); // names in alphabetical order
    const TvqTreeNodeData *row3 = m->Node(m->FindNode(QStringLiteral("3")));
    ASSERT_NE(row3, nullptr);
    EXPECT_EQ(row3->BOID, 300);
    // ExecData is i % 2 = 0, so it is 0 for row 3, which makes the node read-only, and 1 for row
    // 4, which does not.
    EXPECT_TRUE(row3->ReadOnly);
    EXPECT_EQ(row3->TableName, QStringLiteral("People"));
    EXPECT_EQ(row3->SearchText, QStringLiteral("Row 3"));
    // The query has no StateID column, which gives -1, unlike the 0 of a static text without that
    // key.
    EXPECT_EQ(row3->StateID, -1);
    // This is Row 2, the first child of Row 1; without a state it has no icon.
    EXPECT_FALSE(m->index(0, 0, m->index(1, 0)).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(m->Node(m->FindNode(QStringLiteral("4")))->ReadOnly);
}

TEST_F(TreesDBTest, SettingsComeBackUnderTheSettingsName)
{
    QFont f = Tree->font();
    f.setPointSize(13);
    Tree->setFont(f);
    Tree->ToolBar->hide();
    Tree->SaveSettings();
    auto other = std::make_unique<QWidget>();
    auto *again = new TvqVirtualTree(other.get(), nullptr, QStringLiteral("DB Tree"));
    again->LoadSettings();
    EXPECT_EQ(again->font().pointSize(), 13);
    // isHidden reports the explicit hide. isVisible would be false in any case, since the second
    // holder is never shown.
    EXPECT_TRUE(again->ToolBar->isHidden());
}

TEST_F(TreesDBTest, RecentListSurvivesTheNextTree)
{
    Tree->AddRecentList();
    Tree->LoadStaticNodes(QStringLiteral("[Alpha & Co]\r\nPositionID=1\r\nParentID=0\r\nID=42\r\n"
                                         "[Beta]\r\nPositionID=2\r\nParentID=0\r\nID=43\r\n"));
    Tree->SelectNode(Tree->FindNode(QStringLiteral("1")));
    Tree->SelectNode(Tree->FindNode(QStringLiteral("2")));
    // Closing comes after both selections so that the list the next tree reads holds both nodes.
    Tree->CloseClick();
    auto other = std::make_unique<QWidget>();
    auto *again = new TvqVirtualTree(other.get(), nullptr, QStringLiteral("DB Tree"));
    again->AddRecentList();
    // The same nodes are loaded again, so that a recent entry has a node to lead to.
    again->LoadStaticNodes(QStringLiteral("[Alpha & Co]\r\nPositionID=1\r\nParentID=0\r\nID=42\r\n"
                                          "[Beta]\r\nPositionID=2\r\nParentID=0\r\nID=43\r\n"));
    // The menu is asked for its entries only after this signal, as when a user opens it.
    emit again->ToolBar->pmRecent->aboutToShow();
    const QList<QAction *> items = again->ToolBar->pmRecent->actions();
    ASSERT_EQ(items.size(), 2);
    // The node selected last comes first.
    EXPECT_EQ(items[0]->text(), QStringLiteral("Beta"));
    // In a menu text a single & marks the shortcut letter, so it is doubled to be shown.
    // Triggering the entry must still find the title with one &.
    EXPECT_EQ(items[1]->text(), QStringLiteral("Alpha && Co"));
    items[1]->trigger();
    EXPECT_EQ(again->FocusedNodeTitle(), QStringLiteral("Alpha & Co"));
}
