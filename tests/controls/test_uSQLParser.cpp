// The script browser: statement classification, comment removal and splitting outside literals,
// and the tree in its three orderings.
#include "controls/uSQLParser.h"
#include "controls/uSyntaxEdit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Checks the script browser from its text functions up to its tree. Two tables of cases cover
// classification and comment removal, and plain tests cover the splitter and the position counter.
// The tree tests then use these together: SetSQLScript cuts the text at each "!" outside literals,
// names and comments, classifies the parts that are long enough, and groups them under the current
// ordering. A part too short to classify is kept and appears under an empty label. Line breaks in
// the scripts are a bare "\r".
struct TClassifyCase
{
    const char *Name;
    QString Text;
    QString Kind, Object, Target;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. A failing case is then reported by its name.
void PrintTo(const TClassifyCase &c, std::ostream *os)
{
    *os << c.Name;
}

class Classify : public ::testing::TestWithParam<TClassifyCase>
{
};

TEST_P(Classify, KindObjectTarget)
{
    const TClassifyCase &c = GetParam();
    TvqSQLStatementData s;
    s.SetSQLStatement(c.Text);
    EXPECT_EQ(s.SQLKind(), c.Kind);
    EXPECT_EQ(s.SQLObject(), c.Object);
    EXPECT_EQ(s.SQLTarget(), c.Target);
}

// INSERT, UPDATE and DELETE name no object type, so TABLE is supplied for them. Quotes around a
// target are removed, and marks inside literals or quoted names are not comments. Keywords count
// in capitals only: "select * from People" is unknown, and its target is simply the third word,
// "from". The case names become test names, so they must be unique and hold just letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Statements, Classify,
    ::testing::Values(
        TClassifyCase{"CreateTable", QStringLiteral("CREATE TABLE Customers (ID INT)"), "CREATE", "TABLE",
                      "Customers"},
        TClassifyCase{"InsertInto", QStringLiteral("INSERT INTO Orders VALUES (1)"), "INSERT", "TABLE",
                      "Orders"},
        TClassifyCase{"UpdateSet", QStringLiteral("UPDATE Orders SET Done = 1"), "UPDATE", "TABLE", "Orders"},
        TClassifyCase{"DeleteFrom", QStringLiteral("DELETE FROM \"Order Lines\" WHERE ID = 1"), "DELETE",
                      "TABLE", "Order Lines"},
        TClassifyCase{"AfterComments",
                      QStringLiteral("/* header */\r-- a note\rCREATE VIEW Totals AS SELECT 1"), "CREATE",
                      "VIEW", "Totals"},
        TClassifyCase{"BraceComment", QStringLiteral("{ old style } DROP PROCEDURE Tidy"), "DROP",
                      "PROCEDURE", "Tidy"},
        TClassifyCase{"LowerCaseIsUnknown", QStringLiteral("select * from People"), "UNKNOWN", "UNKNOWN",
                      "from"},
        TClassifyCase{"OnlyComments", QStringLiteral("/* nothing here at all */"), "- EMPTY STATEMENT", "",
                      ""},
        TClassifyCase{"CommentMarkInLiteral", QStringLiteral("INSERT INTO Notes VALUES ('-- /* kept */')"),
                      "INSERT", "TABLE", "Notes"},
        TClassifyCase{"QuotedNameWithDashes", QStringLiteral("CREATE TABLE \"A--B\" (ID INT)"), "CREATE",
                      "TABLE", "A--B"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(SQLScriptDef, CommentMarksInsideLiteralsStayInTheProcessedText)
{
    TvqSQLScriptDef d;
    // The leading comment goes together with its line break, so the result starts at INSERT, while
    // the blank before the trailing comment stays. The editor's own StripSQLComments differs here:
    // it keeps the break.
    d.Analyse(QStringLiteral("-- lead\rINSERT INTO Notes VALUES ('a -- b', 'c /* d */ e') -- tail"));
    EXPECT_EQ(d.ProcessedStatement, QStringLiteral("INSERT INTO Notes VALUES ('a -- b', 'c /* d */ e') "));
}

struct TCommentCase
{
    const char *Name;
    QString Text;
    QString Expected;
};

class StripComments : public ::testing::TestWithParam<TCommentCase>
{
};

TEST_P(StripComments, EditorRules)
{
    EXPECT_EQ(TvqBaseSyntaxEdit::StripSQLComments(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StripComments,
    ::testing::Values(
        TCommentCase{"BlockAtVeryEnd", QStringLiteral("SELECT 1 /* end */"), QStringLiteral("SELECT 1 ")},
        TCommentCase{"LineCommentLastLine", QStringLiteral("SELECT 1 -- end"), QStringLiteral("SELECT 1 ")},
        TCommentCase{"LineCommentKeepsBreakAndNextLine", QStringLiteral("SELECT 1 -- x\rFROM T"),
                     QStringLiteral("SELECT 1 \rFROM T")},
        TCommentCase{"DashesInLiteral", QStringLiteral("SELECT '--x' FROM T"),
                     QStringLiteral("SELECT '--x' FROM T")},
        TCommentCase{"BlockMarkInLiteral", QStringLiteral("SELECT '/*' || a || '*/' FROM T"),
                     QStringLiteral("SELECT '/*' || a || '*/' FROM T")},
        TCommentCase{"DoubledQuoteStaysInside", QStringLiteral("SELECT 'It''s -- fine' -- gone"),
                     QStringLiteral("SELECT 'It''s -- fine' ")},
        TCommentCase{"QuotedIdentifier", QStringLiteral("SELECT \"a--b\" FROM T"),
                     QStringLiteral("SELECT \"a--b\" FROM T")},
        TCommentCase{"UnterminatedBlockStays", QStringLiteral("SELECT 1 /* open"),
                     QStringLiteral("SELECT 1 /* open")},
        TCommentCase{"DoubleDashBeforeADigitIsArithmetic",
                     QStringLiteral("UPDATE \"T\" SET \"Qty\" = 5--1 WHERE \"ID\" = 71 !"),
                     QStringLiteral("UPDATE \"T\" SET \"Qty\" = 5--1 WHERE \"ID\" = 71 !")},
        TCommentCase{"HashComment", QStringLiteral("SELECT 1 # it's\rFROM T"),
                     QStringLiteral("SELECT 1 \rFROM T")},
        TCommentCase{"ExecutableCommentIsCode", QStringLiteral("SELECT 1 /*!50100 + 1 */"),
                     QStringLiteral("SELECT 1 /*!50100 + 1 */")},
        TCommentCase{"UnicodeAroundComment", QStringLiteral("SELECT 'Ünïcødé' /* ∑ */ FROM T"),
                     QStringLiteral("SELECT 'Ünïcødé'  FROM T")}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(SplitSQLScript, SeparatorsCountOutsideLiteralsAndNamesOnly)
{
    // Of the four marks two are separators; the ones in 'Hi!' and "Bang!" belong to a literal and
    // a name.
    EXPECT_EQ(
        SplitSQLScript(QStringLiteral("SELECT 'Hi!' FROM T!UPDATE \"Bang!\" SET a = 1!")),
        QStringList({QStringLiteral("SELECT 'Hi!' FROM T"), QStringLiteral("UPDATE \"Bang!\" SET a = 1")}));
    // No part after a final separator; a line break after it is a part of its own.
    EXPECT_EQ(SplitSQLScript(QStringLiteral("A!B!")).size(), 2);
    EXPECT_EQ(SplitSQLScript(QStringLiteral("A!B!\r")).size(), 3);
    EXPECT_TRUE(SplitSQLScript(QString()).isEmpty());
    // One mark is in a literal and the other in a comment, so neither separates.
    EXPECT_FALSE(ContainsSQLSeparator(QStringLiteral("SELECT 'wow!' -- yes!")));
    // A quote in a "#" comment opens no literal.
    EXPECT_EQ(SplitSQLScript(QStringLiteral("SELECT 1 # it's\r!SELECT 2!")),
              QStringList({QStringLiteral("SELECT 1 # it's\r"), QStringLiteral("SELECT 2")}));
}

TEST(PositionCounter, OverlappingHitsAndMissingEntries)
{
    TPositionCounter c;
    // The search moves on by one character after a hit, not by the length of the hit, so "aa" is
    // found in "aaa" at 1 and again at 2. Positions count from 1.
    c.CountPositions(QStringLiteral("aa"), QStringLiteral("aaa"));
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetPosition(0), 1);
    EXPECT_EQ(c.GetPosition(1), 2);
    EXPECT_EQ(c.GetPosition(2), -1);
    // An entry added without a position answers -1, the same as the index past the end did a
    // moment ago.
    c.Add(QStringLiteral("bare"));
    EXPECT_EQ(c.GetPosition(2), -1);
}

// ---------------------------------------------------------------------------------------------

class SQLTree : public ::testing::Test
{
  protected:
    // Must stay declared before Tree, whose initialiser takes its address: members are built in
    // the order of declaration.
    QWidget Owner;
    TvqVirtualSQLTree *Tree = new TvqVirtualSQLTree(&Owner, paClient);

    QStandardItemModel *Model() const { return qobject_cast<QStandardItemModel *>(Tree->model()); }
    QStringList TopLabels() const
    {
        QStringList labels;
        for (int r = 0; r < Model()->rowCount(); ++r)
            labels << Model()->item(r)->text();
        return labels;
    }
};

TEST_F(SQLTree, KindOrderGroupsByKindThenObject)
{
    Tree->SetSQLScript(QStringLiteral("CREATE TABLE Customers (ID INT)!\rCREATE TABLE Orders (ID INT)!\r"
                                      "INSERT INTO Orders VALUES (1)!"));
    EXPECT_EQ(Tree->SQLStatementCount(), 3);
    // The last part ("\r" plus the INSERT) is long enough to classify.
    EXPECT_EQ(TopLabels(), QStringList({QStringLiteral("CREATE"), QStringLiteral("INSERT")}));
    QStandardItem *create = Model()->item(0);
    ASSERT_EQ(create->rowCount(), 1);
    QStandardItem *table = create->child(0);
    EXPECT_EQ(table->text(), QStringLiteral("TABLE"));
    ASSERT_EQ(table->rowCount(), 2);
    // The number in brackets is the statement's place in the script, not a count of statements for
    // that name.
    EXPECT_EQ(table->child(0)->text(), QStringLiteral("Customers (1)"));
    EXPECT_EQ(table->child(1)->text(), QStringLiteral("Orders (2)"));
    // The split removes just the "!", so the line break that followed the first statement starts
    // the text of the second.
    EXPECT_EQ(Tree->NodeData(table->child(1)->index()).SQLText,
              QStringLiteral("\rCREATE TABLE Orders (ID INT)"));

    // Clicking a target shows its text; a group node has none.
    Tree->setCurrentIndex(table->child(0)->index());
    Tree->ShowFocusedStatement();
    EXPECT_EQ(Tree->SynEdit->text(), QStringLiteral("CREATE TABLE Customers (ID INT)"));
    EXPECT_TRUE(Tree->SynEdit->isReadOnly());
    Tree->setCurrentIndex(create->index());
    Tree->ShowFocusedStatement();
    EXPECT_TRUE(Tree->SynEdit->text().isEmpty());
}

TEST_F(SQLTree, ObjectAndPositionOrders)
{
    Tree->SetSQLScript(QStringLiteral("CREATE VIEW V1 AS SELECT 1!DROP TABLE Old!x!"));
    Tree->SQLTreeOrdering = stoSQLObject;
    // Rebuilds the nodes under the ordering just set, from the script already loaded. The groups
    // come out sorted by label, TABLE before VIEW although the view comes first in the script.
    Tree->AddTreeNodes();
    // The short part stays unclassified: its group has an empty label.
    EXPECT_EQ(TopLabels(), QStringList({QString(), QStringLiteral("TABLE"), QStringLiteral("VIEW")}));
    // Object and kind change places in this ordering: the kind is now the inner level.
    EXPECT_EQ(Model()->item(1)->child(0)->text(), QStringLiteral("DROP"));

    Tree->SQLTreeOrdering = stoPosition;
    Tree->AddTreeNodes();
    // A label joins kind, object and target with blanks. For the unclassified "x" all three are
    // empty, which leaves "3:" and three blanks.
    EXPECT_EQ(TopLabels(), QStringList({QStringLiteral("1: CREATE VIEW V1"),
                                        QStringLiteral("2: DROP TABLE Old"), QStringLiteral("3:   ")}));
    EXPECT_EQ(Tree->SQLScript(), QStringLiteral("CREATE VIEW V1 AS SELECT 1!DROP TABLE Old!x!"));
}

TEST_F(SQLTree, SecondScriptReplacesTheGroups)
{
    Tree->SetSQLScript(QStringLiteral("CREATE TABLE A (ID INT)!"));
    Tree->SetSQLScript(QStringLiteral("UPDATE B SET x = 1!"));
    EXPECT_EQ(TopLabels(), QStringList({QStringLiteral("UPDATE")}));
    EXPECT_EQ(Tree->Statements().size(), 1u);
}

TEST_F(SQLTree, MenuChoosesTheOrdering)
{
    Tree->SetSQLScript(QStringLiteral("CREATE TABLE A (ID INT)!"));
    const QList<QAction *> items = Tree->pMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2]->text(), QStringLiteral("Order by SQL \"Object\""));
    // The menu item sets the ordering and rebuilds the tree in one step, with no separate call of
    // AddTreeNodes.
    items[0]->trigger();
    EXPECT_EQ(Tree->SQLTreeOrdering, stoPosition);
    EXPECT_EQ(TopLabels(), QStringList({QStringLiteral("1: CREATE TABLE A")}));
}

TEST_F(SQLTree, HostileScriptOfManyStatements)
{
    // Quotes, backslashes, Unicode and separators inside literals, over 100k characters.
    QString script;
    // The literal holds a backslash followed by a doubled quote. The doubled quote has to keep the
    // literal open; if the backslash escaped the first quote, the second would close the literal
    // and the "!" after it would split the statement. Each one is about 47 characters long, some
    // 188,000 in all.
    for (int i = 0; i < 4000; ++i)
        script += QStringLiteral("INSERT INTO \"Tä\\b\" VALUES ('%1 \\'' ! -- ∑')!\r").arg(i);
    ASSERT_GT(script.size(), 100000);
    Tree->SetSQLScript(script);
    EXPECT_EQ(Tree->SQLStatementCount(), 4001); // the last part is the line break
    EXPECT_EQ(TopLabels(), QStringList({QString(), QStringLiteral("INSERT")}));
    // Index 1, because the trailing line break forms the group with the empty label at index 0.
    QStandardItem *table = Model()->item(1)->child(0);
    ASSERT_EQ(table->rowCount(), 4000);
    EXPECT_EQ(table->child(3999)->text(), QStringLiteral("Tä\\b (4000)"));
}

TEST_F(SQLTree, ZoomKeysStopAtTheirLimits)
{
    QFont f = Tree->font();
    f.setPointSize(14);
    Tree->setFont(f);
    // Five presses from 14 would pass 16 even in steps of one point, and the twelve below would
    // pass 8 from there, so both results are limits and not just sums.
    for (int i = 0; i < 5; ++i) {
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCoreApplication::sendEvent(Tree, &plus);
    }
    EXPECT_EQ(Tree->font().pointSize(), 16);
    for (int i = 0; i < 12; ++i) {
        QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus,
                        Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QCoreApplication::sendEvent(Tree, &minus);
    }
    EXPECT_EQ(Tree->font().pointSize(), 8);
}

} // namespace
