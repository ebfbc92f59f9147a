// The database utility against the test server: the tree and its lists, the list popup, table and
// editor pages, maintenance by the node's caption, the change-script runner and its sessions check.
#include "tools_fixture.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uGrids.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "tests/support/ServerFixture.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uDisconnSyntaxEditForm.h"

#include <QAction>
#include <QListWidget>
#include <QMap>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Builds a new window for each test but leaves its tree empty. The tests call FillTree themselves,
// after setting up the tables, sessions and answers that the fill will meet.
class TUtilityTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        Utility = std::make_unique<TfrmDBManagementUtility>(nullptr);
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture takes down what the window works on.
        Utility.reset();
        TToolsDBTest::TearDown();
    }
    // Chooses a node and, when given, a list item.
    void Choose(int aNode, const QString &aItem = QString())
    {
        // Making the node current fills the item list, so this must come before the item is looked
        // up. The fixed nodes exist only once FillTree has run; their numbers are the positions in
        // the captions of the first test.
        Utility->DBTree->setCurrentItem(Utility->FixedNode(aNode));
        if (aItem.isEmpty())
            return;
        const QList<QListWidgetItem *> found = Utility->lbDBItems->findItems(aItem, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << aItem.toStdString();
        Utility->lbDBItems->setCurrentItem(found.first());
    }
    QStringList Items() const
    {
        QStringList out;
        for (int i = 0; i < Utility->lbDBItems->count(); ++i)
            out << Utility->lbDBItems->item(i)->text();
        return out;
    }
    std::unique_ptr<TfrmDBManagementUtility> Utility;
};

} // namespace

TEST_F(TUtilityTest, TreeHasItsFixedNodesAndListsOtherDatabasesButNeverDataOrSystemDB)
{
    const QString other = CreateTestDatabase(QStringLiteral("utilother"));
    {
        // Made before the tree is filled so that the fill finds it. The doubled quote in the SQL
        // stands for one quote in the name, and the list must show the name itself, with one.
        const auto c = TestConnection(other);
        c->Exec(QStringLiteral("CREATE TABLE \"Odd \"\"Name\" (\"ID\" INT PRIMARY KEY)"));
    }
    Utility->FillTree();
    // Captions repeat, so nodes are known by number, in the order of the tree: 0 is the root, 1 is
    // Data with 2 to 6 below it, 7 is SystemDB with 8 to 11, and 12 holds the other databases.
    const char *captions[] = {"Brevan Database Treeview",
                              "Data",
                              "Business Objects",
                              "Framework Tables",
                              "Other Tables",
                              "Functions/Procedures",
                              "Views",
                              "SystemDB",
                              "Tables",
                              "Functions/Procedures",
                              "Views",
                              "Configuration-Tables",
                              "Other Databases"};
    // The state goes by a node's kind, not its place: functions have 6 and views 7 under both
    // databases, and the three nodes that stand for databases, 1, 7 and 12, share state 1.
    const int states[] = {0, 1, 2, 4, 3, 6, 7, 1, 5, 6, 7, 5, 1};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Utility->FixedNode(i), nullptr);
        EXPECT_EQ(Utility->FixedNode(i)->text(0), QString::fromLatin1(captions[i]));
        EXPECT_EQ(Utility->StateIndexOf(Utility->FixedNode(i)), states[i]);
    }
    // Two nodes whose element does not follow from their place: Other Databases shares the element
    // of Data, and Configuration-Tables hangs under SystemDB but names a database of its own.
    EXPECT_EQ(Utility->ElementOf(Utility->FixedNode(12)), Utility->ElementOf(Utility->FixedNode(1)));
    EXPECT_EQ(Utility->ElementOf(Utility->FixedNode(11))->DatabaseName, QStringLiteral("Configuration"));

    QTreeWidgetItem *others = Utility->FixedNode(12);
    QStringList listed;
    for (int i = 0; i < others->childCount(); ++i)
        listed << others->child(i)->text(0);
    for (const char *never : {"Data", "SystemDB"})
        EXPECT_FALSE(listed.contains(QLatin1String(never)));
    EXPECT_FALSE(listed.contains(TestDatabase())) << "the application's database stands under \"Data\"";
    // Looked up by name, since a shared server may hold databases of other programs at the same
    // time. The position is -1 when the name is missing, so it is checked before it is used as an
    // index.
    const int at = int(listed.indexOf(other));
    ASSERT_GE(at, 0);
    QTreeWidgetItem *node = others->child(at);
    // Each other database gets three nodes, with its tables first and its views, state 7, last.
    ASSERT_EQ(node->childCount(), 3);
    EXPECT_EQ(Utility->StateIndexOf(node->child(2)), 7);
    Utility->DBTree->setCurrentItem(node->child(0));
    EXPECT_EQ(Items(), QStringList{QStringLiteral("Odd \"Name")});

    Choose(3);
    EXPECT_TRUE(Items().contains(QStringLiteral("EditHistory")));
    EXPECT_FALSE(Items().contains(QStringLiteral("People")));
    Choose(11);
    // The number of configuration tables, which only happens to equal the number of fixed nodes.
    EXPECT_EQ(Items().size(), 13);
    // A refill leaves the 13 fixed nodes and lists each database once.
    Utility->FillTree();
    // A second fill must replace the database nodes; adding to them would leave more children than
    // the count that the fill keeps.
    EXPECT_EQ(int(Utility->FixedNode(12)->childCount()), Utility->OtherDatabaseCount);
}

TEST_F(TUtilityTest, WithoutFrameworkTablesTheChangesEditorOpensAtOnce)
{
    {
        // The block ends this session before the fill. A second session would make the change
        // runner stop with a message instead of opening its editor.
        const auto side = TestConnection(TestDatabase());
        side->Exec(QStringLiteral("RENAME TABLE \"EditHistory\" TO \"EditHistoryAway\""));
    }
    OnlySession();
    // A driver takes the user's place at a dialog: it gets the dialog and returns its result. It
    // is queued beforehand because FillTree opens the editor itself and does not return until the
    // editor is closed.
    Drivers << [](QDialog &aDialog) {
        EXPECT_NE(qobject_cast<TvqDisconnSyntaxEditForm *>(&aDialog), nullptr);
        return int(QDialog::Rejected);
    };
    Utility->FillTree();
    // The table gets its name back before anything is asserted, because a failed ASSERT leaves the
    // test at once and would strand the later tests without it. The list of tables is then read
    // anew.
    const auto restore = TestConnection(TestDatabase());
    restore->Exec(QStringLiteral("RENAME TABLE \"EditHistoryAway\" TO \"EditHistory\""));
    DBObject()->RefreshTablesList();
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .first()
                    .startsWith(QStringLiteral("Framework tables have not yet been set up")));
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty()) << "no question from the tree fill";
    // The root has 3 children, Data 5 and SystemDB 4, which with the root itself make the 13 fixed
    // nodes. Nothing is listed under Other Databases.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(Utility->FixedNode(i)->childCount(), i == 0 ? 3 : i == 1 ? 5 : i == 7 ? 4 : 0) << i;
}

TEST_F(TUtilityTest, TwoSessionsStopTheChangeRunner)
{
    // The query makes Side() a live second session beside the application's own, which is enough
    // to stop the runner.
    Side().Query(QStringLiteral("SELECT 1"));
    Utility->FillTree();
    EXPECT_FALSE(Utility->RunChangeScript(true));
    const QStringList told = Told(TvqDialogKind::Message);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(
        QStringLiteral("There are currently: 2 sessions connected to the database:\r")))
        << told.first().toStdString();
    // One return ends the heading and one goes with each session, so two sessions give 1 + 2 = 3.
    EXPECT_EQ(told.first().count(u'\r'), 3) << "a line for each session";
    // The runner checks the sessions before it opens an editor, so no form is left behind by the
    // refusal.
    EXPECT_TRUE(Utility->SQLChangeForm.isNull());
}

TEST_F(TUtilityTest, ChangesEditorClosesAndReconnectsOnRequest)
{
    // With any session besides the application's own, the runner would refuse and the driver below
    // would never be called.
    OnlySession();
    Utility->FillTree();
    Responder.Answer(true); // RUN DATABASE CHANGES
    // Runs while RunChangeScript waits on the editor. The cast takes the dialog's type for
    // granted; the test without framework tables checks it.
    Drivers << [this](QDialog &aDialog) {
        auto &form = static_cast<TvqDisconnSyntaxEditForm &>(aDialog);
        form.SyntaxMemo->setText(QStringLiteral("SELECT 1!"));
        // Set by hand so that closing finds a change to ask about.
        form.SyntaxMemo->Modified = true;
        // The click on Close asks both questions before it returns, so the two answers must
        // already be queued, in the order they are asked.
        Responder.Answer(false); // do not save
        Responder.Answer(true);  // load the tree
        form.MainToolbar->tbClose->click();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(Utility->RunChangeScript(true));
    QStringList asked;
    // Only the first line of each question is compared; what follows the first return is cut off.
    for (const auto &r : Responder.AskedOf(TvqDialogKind::Check))
        asked << r.Text.section(u'\r', 0, 0);
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("RUN DATABASE CHANGES: "),
                           QStringLiteral("SQL Statements in the window have been changed, save changes?"),
                           QStringLiteral("Load Treeview with database contents now?")}));
    // The application's session must be back once the editor has closed.
    EXPECT_TRUE(DBObject()->Connected());
    EXPECT_GT(Utility->DBObjectDetails.size(), 13);
}

TEST_F(TUtilityTest, ListPopupIsEnabledByTheNodesKindAndTheBusinessObjects)
{
    Utility->FillTree();
    // The flags stand in the order of the menu's actions. Node 3 comes twice because Reverse and
    // BusinessObjects turn on there once business objects are loaded; for node 4 they stay off
    // even then.
    const struct
    {
        int Node;
        bool WithBOs;
        // Open, Drop, Repair, Optimize, Reverse, Insert, BusinessObjects
        std::array<bool, 7> Enabled;
    } cases[] = {
        {2, false, {true, true, true, true, false, true, false}},  // business objects
        {3, false, {true, false, true, true, false, true, false}}, // framework tables: never dropped
        {3, true, {true, false, true, true, true, true, true}},
        {4, true, {true, true, true, true, false, true, false}},    // other tables
        {6, true, {true, true, false, false, false, false, false}}, // views
        {8, true, {true, true, true, true, false, true, false}},    // SystemDB tables
    };
    int checked = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Node << (c.WithBOs ? " with" : " without"));
        // The list of business objects outlasts a case, so each case brings it to the state it
        // needs before the popup is asked: one object is added if there is none, or all are freed.
        if (c.WithBOs && BusinessObjectList()->Count() == 0)
            BusinessObjectList()->CreateNormalBO(QStringLiteral("People"));
        if (!c.WithBOs)
            BusinessObjectList()->FreeBOs();
        Choose(c.Node);
        if (Utility->lbDBItems->count() == 0)
            continue; // a node the schema leaves empty has nothing to act on
        ++checked;
        Utility->lbDBItems->setCurrentRow(0);
        Utility->ListPopup();
        const QList<QAction *> items = Utility->pMenuList->actions();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(items.at(i)->isEnabled(), c.Enabled[size_t(i)]) << items.at(i)->text().toStdString();
        EXPECT_TRUE(items.at(0)->text().contains(u'"' + Utility->SelectedTableName() + u'"'));
    }
    // At most one of the six cases may be passed over for an empty list; without this check the
    // test could pass having compared nothing.
    EXPECT_GE(checked, 5);
}

TEST_F(TUtilityTest, TablePageOpensOnceAndViewPagesAreReadOnly)
{
    Side().Exec(QStringLiteral(
        "CREATE OR REPLACE TABLE \"UtilRows\" (\"ID\" INT PRIMARY KEY, \"Note\" VARCHAR(20))"));
    Side().Exec(QStringLiteral("INSERT INTO \"UtilRows\" VALUES (1, 'a')"));
    Side().Exec(QStringLiteral("CREATE OR REPLACE VIEW \"UtilRowsView\" AS SELECT * FROM \"UtilRows\""));
    Utility->FillTree();
    Choose(4, QStringLiteral("UtilRows"));
    Utility->OpenTableClick();
    // A page is found again by its caption, which names the database, the kind and the object, so
    // a view and a table never share one.
    const QString caption = QStringLiteral("\"%1\" Table: \"UtilRows\"").arg(TestDatabase());
    TvqTabSheet *page = Utility->PageControl->PageByCaption(caption);
    ASSERT_NE(page, nullptr);
    TvqDataGrid *grid = page->findChild<TvqDataGrid *>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Q()->RecordCount(), 1);
    EXPECT_FALSE(grid->Q()->ReadOnly());
    const int pages = Utility->PageControl->count();
    // Added without the page's knowledge: the grid can go from 1 row to 2 only if the second open
    // runs its SELECT again.
    Side().Exec(QStringLiteral("INSERT INTO \"UtilRows\" VALUES (2, 'b')"));
    Utility->OpenTableClick();
    EXPECT_EQ(Utility->PageControl->count(), pages) << "no second page";
    EXPECT_EQ(Utility->PageControl->ActivePage(), page);
    EXPECT_EQ(grid->Q()->RecordCount(), 2) << "its SELECT ran again";

    Choose(6, QStringLiteral("UtilRowsView"));
    Utility->OpenTableClick();
    TvqTabSheet *view = Utility->PageControl->PageByCaption(
        QStringLiteral("\"%1\" View: \"UtilRowsView\"").arg(TestDatabase()));
    ASSERT_NE(view, nullptr);
    TvqDataGrid *viewGrid = view->findChild<TvqDataGrid *>();
    EXPECT_TRUE(viewGrid->Q()->ReadOnly());
    // Asks whether the navigator itself is hidden, whether or not the window is on the screen;
    // isVisible would be false for any widget of an unshown window.
    EXPECT_FALSE(viewGrid->Navigator()->isVisibleTo(viewGrid));
    Side().Exec(QStringLiteral("DROP VIEW \"UtilRowsView\""));
    Side().Exec(QStringLiteral("DROP TABLE \"UtilRows\""));
}

TEST_F(TUtilityTest, AddToSQLEditReplacesOrAppends)
{
    Utility->FillTree();
    Utility->AddToSQLEdit(QStringLiteral("SELECT 1!"));
    EXPECT_EQ(Utility->SQLEdit->text(), QStringLiteral("SELECT 1!")) << "an empty editor asks nothing";
    // An editor that already holds text asks first: yes puts the new text in its place, no adds it
    // behind the old.
    Responder.Answer(true);
    Utility->AddToSQLEdit(QStringLiteral("SELECT 2!"));
    EXPECT_EQ(Utility->SQLEdit->text(), QStringLiteral("SELECT 2!"));
    Responder.Answer(false);
    Utility->AddToSQLEdit(QStringLiteral("SELECT 3!"));
    // The separator follows the old text directly, and a return, not a line feed, parts it from
    // the new statement.
    EXPECT_EQ(Utility->SQLEdit->text(), QStringLiteral("SELECT 2!--SQL ADDED: ---------\rSELECT 3!"));
    EXPECT_EQ(Utility->PageControl->ActivePage()->Caption(), QStringLiteral("SQL Editor"));
}

TEST_F(TUtilityTest, DropChoosesViewOrTableByTheNodesCaptionAndQuotesTheName)
{
    // The table's name holds a single quote and a double quote, the latter doubled in the SQL. The
    // drop works only if the utility quotes the name as an identifier in the same way.
    Side().Exec(QStringLiteral("CREATE OR REPLACE TABLE \"Drop 'me\"\"\" (\"ID\" INT PRIMARY KEY)"));
    Side().Exec(QStringLiteral("CREATE OR REPLACE VIEW \"Drop view\" AS SELECT 1 AS \"X\""));
    Utility->FillTree();
    // The same click must send a view's drop for node 6 and a table's for node 4; the server
    // refuses DROP TABLE for a view.
    for (const auto &[node, name] :
         {std::pair{6, QStringLiteral("Drop view")}, std::pair{4, QStringLiteral("Drop 'me\"")}}) {
        SCOPED_TRACE(name.toStdString());
        Choose(node, name);
        Responder.Answer(true);
        Utility->DropClick();
        EXPECT_FALSE(Items().contains(name));
        // information_schema.TABLES lists views as well as tables, so one query serves both. The
        // name is bound as a parameter and needs no quoting here.
        EXPECT_TRUE(Side()
                        .Query(QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                              "DATABASE() AND TABLE_NAME = :N"),
                               {{QStringLiteral("N"), name}})
                        .Rows.isEmpty());
    }
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage).count(QStringLiteral("Done")), 2);
}

// A table page of the utility edits its rows with its own buttons, reached from the list's popup.
TEST_F(TUtilityTest, TablePagesInsertEditPostAndDeleteRows)
{
    Side().Exec(QStringLiteral(
        "CREATE OR REPLACE TABLE \"UtilEdit\" (\"ID\" INT PRIMARY KEY, \"Note\" VARCHAR(20))"));
    Side().Exec(QStringLiteral("INSERT INTO \"UtilEdit\" VALUES (1, 'a')"));
    // Reads the rows over the side session, so the checks see what reached the database and not
    // what the grid holds.
    const auto notes = [this] {
        QStringList rows;
        for (const auto &row :
             Side().Query(QStringLiteral("SELECT \"ID\", \"Note\" FROM \"UtilEdit\" ORDER BY \"ID\"")).Rows)
            rows << row.value(0).toString() + u'=' + row.value(1).toString();
        return rows;
    };
    Utility->FillTree();
    Choose(4, QStringLiteral("UtilEdit"));
    QAction *open = nullptr;
    // Found by the start of its text, because the rest names the table selected at the moment.
    for (QAction *a : Utility->pMenuList->actions())
        if (a->text().startsWith(QLatin1String("Open \"")))
            open = a;
    ASSERT_NE(open, nullptr);
    open->trigger();
    // Triggered twice on purpose: a second open that set up the page again would leave two buttons
    // of each name, which the count below would catch.
    open->trigger();
    TvqTabSheet *page =
        Utility->PageControl->PageByCaption(QStringLiteral("\"%1\" Table: \"UtilEdit\"").arg(TestDatabase()));
    ASSERT_NE(page, nullptr);
    TvqDataGrid *grid = page->findChild<TvqDataGrid *>();
    ASSERT_NE(grid, nullptr);
    QMap<QString, QToolButton *> buttons;
    for (const char *caption : {"Insert", "Delete", "Edit", "Post"}) {
        const QList<QToolButton *> found = grid->Navigator()->findChildren<QToolButton *>(
            QStringLiteral("Navigator") + QLatin1String(caption));
        ASSERT_EQ(found.size(), 1) << caption << ": once, though the page was opened twice";
        EXPECT_TRUE(found.first()->isVisibleTo(grid)) << caption;
        buttons.insert(QLatin1String(caption), found.first());
    }
    TvqQuery &q = *grid->Q();
    // Column 1 is Note. The cell must be editable in place, as well as through the buttons.
    EXPECT_TRUE(grid->Model()->flags(grid->Model()->index(0, 1)) & Qt::ItemIsEditable);

    buttons[QStringLiteral("Insert")]->click();
    ASSERT_EQ(q.State(), dsInsert);
    // The fields are set on the grid's own query, as typing in the new row would do; the row
    // reaches the table only with Post.
    q.FieldByName(QStringLiteral("ID"))->SetAsInteger(2);
    q.FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("b"));
    buttons[QStringLiteral("Post")]->click();
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("1=a"), QStringLiteral("2=b")}));

    // Edit works on the current record, which after the Post is the new row 2; row 1 must keep its
    // note.
    buttons[QStringLiteral("Edit")]->click();
    ASSERT_EQ(q.State(), dsEdit);
    q.FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("c"));
    buttons[QStringLiteral("Post")]->click();
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("1=a"), QStringLiteral("2=c")}));

    // The yes has to be queued before the click, which asks for it while it runs. Row 2 is still
    // the current one, so it is the row that goes.
    Responder.Answer(true);
    buttons[QStringLiteral("Delete")]->click();
    EXPECT_EQ(notes(), QStringList{QStringLiteral("1=a")});
    Side().Exec(QStringLiteral("DROP TABLE \"UtilEdit\""));
}
