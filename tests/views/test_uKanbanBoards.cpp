// Kanban boards: columns per status laid out in rows, the column SQL, dragging ticked records written
// through the table's rules with their history, and the master filter.
#include "data/uEntities.h"
#include "data/uResources.h"
#include "platform/rtl/Exception.h"
#include "tests/controls/editors_fixture.h"
#include "views/uDashboards.h"
#include "views/uKanbanBoards.h"
#include "views/uViewsHooks.h"

#include <QLayout>
#include <gtest/gtest.h>

namespace {

// The record's own script. A column reuses its SELECT and FROM and puts a status condition in
// place of the WHERE, as the expected texts in ColumnSQLForms show.
const QString Display = QStringLiteral("SELECT \"Name\", \"ID\" FROM \"KanbanTasks\" WHERE ID = %d");

// Gives each test seven statuses and four tasks in a known state, with helpers to store a board's
// settings, read a column's captions and ask the server for a task's status.
class Kanban : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartViews();
        // The tables are created once per process, while the rows below are renewed for each test.
        // The parameterised tests derive from this class and share the same flag.
        static bool made = false;
        if (!made) {
            made = true;
            Side().Exec(QStringLiteral(
                "CREATE TABLE \"KanbanProjects\" (\"ID\" INT NOT NULL, PRIMARY KEY (\"ID\"))"));
            // The foreign key matters to the tests: the master filter learns from it that
            // ProjectID leads to KanbanProjects. It also means the projects must be inserted
            // before any task refers to them.
            Side().Exec(QStringLiteral(
                "CREATE TABLE \"KanbanTasks\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(60), \"StatusID\" INT, "
                "\"Complete\" TINYINT(1) DEFAULT 0, \"ProjectID\" INT, \"AuthorID\" INT, PRIMARY KEY "
                "(\"ID\"), "
                "CONSTRAINT \"TaskProject\" FOREIGN KEY (\"ProjectID\") REFERENCES \"KanbanProjects\" "
                "(\"ID\"))"));
            Side().Exec(QStringLiteral("INSERT INTO \"KanbanProjects\" VALUES (1), (2)"));
        }
        Side().Exec(QStringLiteral("DELETE FROM \"KanbanTasks\""));
        Side().Exec(QStringLiteral("DELETE FROM \"Status\" WHERE \"LinkTable\" = 'KanbanTasks'"));
        // Makes S1 to S7 with the IDs 9101 to 9107; the boards look their columns up by these
        // names.
        for (int i = 1; i <= 7; ++i)
            Side().Exec(
                QStringLiteral("INSERT INTO \"Status\" (\"ID\", \"Name\", \"LinkTable\") VALUES (%1, 'S%2', "
                               "'KanbanTasks')")
                    .arg(9100 + i)
                    .arg(i));
        // S1 holds tasks 1 to 3 and S2 holds task 4. Tasks 1 and 2 belong to project 1, tasks 3
        // and 4 to project 2, and only task 3, "Ship", is complete. The expected lists in the
        // tests follow from this.
        Side().Exec(QStringLiteral(
            "INSERT INTO \"KanbanTasks\" VALUES (1, 'Write ''it''', 9101, 0, 1, 7), "
            "(2, 'Test', 9101, 0, 1, 7), (3, 'Ship', 9101, 1, 2, 7), (4, 'Plan', 9102, 0, 2, 7)"));
        AddBusinessObject(QStringLiteral("KanbanTasks"), Display);
    }
    // Replaces the one "Task Board" resource and returns its new ID. An empty link table is stored
    // as NULL, and the settings are text in ini form. A second call in the same test removes the
    // row of the first board.
    int AddBoard(const QString &aTarget, const QString &aLink, const QString &aSettings)
    {
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" = 'Task Board'"));
        // The three texts go into a single arg call, which fills them in one pass, so a percent
        // sign inside a value cannot be taken for a placeholder.
        Side().Exec(
            QStringLiteral(
                "INSERT INTO \"Resources\" (\"Name\", \"SecurityLevel\", \"TargetTable\", \"LinkTable\", "
                "\"ObjectProperties\") VALUES ('Task Board', 0, %1, %2, %3)")
                .arg(Side().QuoteLiteral(aTarget),
                     aLink.isEmpty() ? QStringLiteral("NULL") : Side().QuoteLiteral(aLink),
                     Side().QuoteLiteral(aSettings)));
        // The resource list is read again first, because the lookup by name must find the row just
        // inserted.
        ResourcesQ()->Reopen();
        return ResourceByName(QStringLiteral("Task Board"))->ID;
    }
    // Keeps the order of the list, so the comparisons also check where a dropped record lands.
    static QStringList Captions(const TvqKanbanStatusBoard *aColumn)
    {
        QStringList out;
        for (int i = 0; i < aColumn->KanbanStatusList->count(); ++i)
            out << aColumn->KanbanStatusList->item(i)->text();
        return out;
    }
    // Asks the server and not the board, to tell a stored change from one that is only displayed.
    // The record must exist, since the first row is read without a check.
    QVariant StatusOf(int aID)
    {
        return Side()
            .Query(QStringLiteral("SELECT \"StatusID\" FROM \"KanbanTasks\" WHERE \"ID\" = %1").arg(aID))
            .Rows[0][0];
    }
};

TEST_F(Kanban, SevenStatusesThreeAcrossMakeThreeRows)
{
    TvqKanbanPanel board(Window.get(), AddBoard(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanTasks"),
                                                QStringLiteral("[KanbanPanel]\r\nHorizontalCount=3")));
    // A board linked to its own table has no master filter, so record 0 still fills the columns.
    EXPECT_TRUE(board.MasterWhereSQL.isEmpty());
    board.SetID(0);
    ASSERT_EQ(board.RowPanels.size(), 3);
    QList<int> perRow;
    // Looks at direct children only, so each row counts its own columns: 7 statuses, three across,
    // give 3, 3 and 1.
    for (QWidget *row : board.RowPanels)
        perRow << int(row->findChildren<TvqKanbanStatusBoard *>(Qt::FindDirectChildrenOnly).size());
    EXPECT_EQ(perRow, (QList<int>{3, 3, 1}));
    EXPECT_EQ(board.CreatingBoardsCounter, 7);
    EXPECT_EQ(Captions(board.KanbanBoardList.value(QStringLiteral("S1"))),
              (QStringList{"Write 'it'", "Test", "Ship"}));

    // Asked once when the setting is 0; the answer stays in memory until saved.
    Responder.Answer(QVariant(2));
    TvqKanbanPanel asked(Window.get(),
                         AddBoard(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanTasks"), QString()));
    asked.SetID(0);
    EXPECT_EQ(asked.HorizontalCount, 2);
    // Seven columns, two across, need four rows, the last one holding a single column.
    EXPECT_EQ(asked.RowPanels.size(), 4);
    asked.SaveSettings();
    const TEngineResult r =
        Side().Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = %1")
                         .arg(asked.ResourceID()));
    EXPECT_TRUE(r.Rows[0][0].toString().contains(QStringLiteral("HorizontalCount=2")));
}

// One form of the column SQL. Name becomes part of the test's name, so it must be unique and made
// of letters, digits and underscores.
struct TSQLCase
{
    const char *Name;
    bool Master;
    bool ExcludeComplete;
    QString UserField;
    QString Expected;
};

class KanbanSQL : public Kanban, public ::testing::WithParamInterface<TSQLCase>
{
};

// Builds the text without running it, so the %d marks are still in place: the master's comes first
// and the status's second. Any code that fills them depends on that order.
TEST_P(KanbanSQL, ColumnSQLForms)
{
    const TSQLCase &c = GetParam();
    TvqKanbanStatusBoard column(Window.get(), QStringLiteral("KanbanTasks"));
    column.MasterWhereSQL = c.Master ? QStringLiteral(" WHERE \"ProjectID\" = %d ") : QString();
    column.ExcludeCompleteRecords = c.ExcludeComplete;
    column.FilterCurrentUserFieldName = c.UserField;
    EXPECT_EQ(column.BuildSQL(),
              QStringLiteral("SELECT \"Name\", \"ID\" FROM \"KanbanTasks\" ") + c.Expected);
}

// The whole text is compared, so line breaks and doubled blanks count too. The user field adds a
// condition only when there is a master filter; the last case names a field without one and gets
// the plain form.
INSTANTIATE_TEST_SUITE_P(
    Forms, KanbanSQL,
    ::testing::Values(
        TSQLCase{"plain", false, false, "", "\rWHERE StatusID = %d"},
        TSQLCase{"exclude_complete", false, true, "", "\rWHERE StatusID = %d AND Complete = false "},
        TSQLCase{"master", true, false, "", " WHERE \"ProjectID\" = %d \r AND StatusID = %d"},
        TSQLCase{"master_exclude_complete", true, true, "",
                 " WHERE \"ProjectID\" = %d  AND StatusID = %d AND Complete = false "},
        TSQLCase{"master_current_user", true, false, "AuthorID",
                 " WHERE \"ProjectID\" = %d \r AND StatusID = %d\r AND \"AuthorID\" = [CurrentUser] "},
        TSQLCase{"user_field_needs_master", false, false, "AuthorID", "\rWHERE StatusID = %d"}),
    [](const ::testing::TestParamInfo<TSQLCase> &i) { return std::string(i.param.Name); });

// A display script that names its table by an alias (as the seed's do): the columns' conditions
// name the alias too.
TEST_F(Kanban, ColumnOfAnAliasedDisplayScript)
{
    // Registers the table's name again with a different script, which must take the place of the
    // one from SetUp.
    AddBusinessObject(
        QStringLiteral("KanbanTasks"),
        QStringLiteral("SELECT X.\"Name\", X.\"ID\" FROM \"KanbanTasks\" X WHERE X.\"ID\" = %d"));
    TvqKanbanStatusBoard column(Window.get(), QStringLiteral("KanbanTasks"));
    EXPECT_EQ(column.BuildSQL(),
              QStringLiteral("SELECT X.\"Name\", X.\"ID\" FROM \"KanbanTasks\" X \rWHERE X.StatusID = %d"));
    // The query is also run, to show that the server accepts the alias. Status 9101 has three
    // tasks.
    column.StatusID = 9101;
    column.Execute();
    EXPECT_EQ(Captions(&column).size(), 3);
}

TEST_F(Kanban, DroppingTickedRecordsWritesThemWithHistory)
{
    TvqKanbanPanel board(Window.get(), AddBoard(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanTasks"),
                                                QStringLiteral("[KanbanPanel]\r\nHorizontalCount=4")));
    board.SetID(0);
    // The columns exist only after SetID. The lookup gives null for an unknown status, so both are
    // checked before use.
    TvqKanbanStatusBoard *from = board.KanbanBoardList.value(QStringLiteral("S1"));
    TvqKanbanStatusBoard *to = board.KanbanBoardList.value(QStringLiteral("S2"));
    ASSERT_TRUE(from && to);
    // Nothing ticked: no drag.
    EXPECT_FALSE(board.StartDrag(from->KanbanStatusList));
    // With no drag under way, even a column that could take the records must refuse them.
    EXPECT_FALSE(board.DragOver(to->KanbanStatusList));

    // Clears older history, so the rows counted later come from this drop alone.
    Side().Exec(QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkTable\" = 'KanbanTasks'"));
    // Three ticked: the completed one is locked by the table's rules and stays.
    for (int i = 0; i < 3; ++i)
        from->KanbanStatusList->item(i)->setCheckState(Qt::Checked);
    ASSERT_TRUE(board.StartDrag(from->KanbanStatusList));
    EXPECT_TRUE(board.DragOver(to->KanbanStatusList));
    // The list the records come from is not a target for them.
    EXPECT_FALSE(board.DragOver(from->KanbanStatusList));
    board.DropOn(to->KanbanStatusList);
    EXPECT_EQ(Captions(from), QStringList{QStringLiteral("Ship")});
    // The moved records are added after "Plan", in the order they had in the source list.
    EXPECT_EQ(Captions(to), (QStringList{"Plan", "Write 'it'", "Test"}));
    EXPECT_EQ(StatusOf(1).toInt(), 9102);
    EXPECT_EQ(StatusOf(2).toInt(), 9102);
    EXPECT_EQ(StatusOf(3).toInt(), 9101);
    const TEngineResult h =
        Side().Query(QStringLiteral("SELECT \"LinkID\", \"StatusID\", \"AuthorID\" FROM \"EditHistory\" "
                                    "WHERE \"LinkTable\" = 'KanbanTasks' ORDER BY 1"));
    // One history row for each record written and none for the locked one. Sorting by the first
    // column puts the row of task 1 ahead of that of task 2.
    ASSERT_EQ(h.Rows.size(), 2);
    EXPECT_EQ(h.Rows[0][0].toInt(), 1);
    EXPECT_EQ(h.Rows[1][0].toInt(), 2);
    EXPECT_EQ(h.Rows[1][1].toInt(), 9102);
    EXPECT_EQ(h.Rows[1][2].toInt(), Author);
}

TEST_F(Kanban, RefusedWriteLeavesBothLists)
{
    TvqKanbanPanel board(Window.get(), AddBoard(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanTasks"),
                                                QStringLiteral("[KanbanPanel]\r\nHorizontalCount=4")));
    board.SetID(0);
    TvqKanbanStatusBoard *from = board.KanbanBoardList.value(QStringLiteral("S1"));
    TvqKanbanStatusBoard *to = board.KanbanBoardList.value(QStringLiteral("S2"));
    // Raises the level needed for editing once the board is loaded. The drag can still start; the
    // refusal comes when the drop tries to write.
    BusinessObjectByName(QStringLiteral("KanbanTasks"))->SecurityLevelEdit = 500;
    from->KanbanStatusList->item(0)->setCheckState(Qt::Checked);
    ASSERT_TRUE(board.StartDrag(from->KanbanStatusList));
    board.DropOn(to->KanbanStatusList);
    EXPECT_EQ(Messages().value(0),
              QStringLiteral("You do not have adequate security rights to edit this database"));
    // Nothing may move before the write succeeds: both lists and the stored status must be as they
    // were.
    EXPECT_EQ(Captions(from).size(), 3);
    EXPECT_EQ(Captions(to), QStringList{QStringLiteral("Plan")});
    EXPECT_EQ(StatusOf(1).toInt(), 9101);
}

TEST_F(Kanban, CompleteRecordsLeftOutWhenAsked)
{
    TvqKanbanPanel board(
        Window.get(),
        AddBoard(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanTasks"),
                 QStringLiteral("[KanbanPanel]\r\nHorizontalCount=4\r\nExcludeCompleteRecords=1")));
    board.SetID(0);
    // "Ship" also has status S1 but is complete, so the setting leaves it out.
    EXPECT_EQ(Captions(board.KanbanBoardList.value(QStringLiteral("S1"))),
              (QStringList{"Write 'it'", "Test"}));
}

TEST_F(Kanban, MasterFilterFromTheForeignKey)
{
    // The column name comes from the foreign key between the two tables. The text keeps a blank at
    // both ends, and its %d stands for the master record's ID.
    EXPECT_EQ(KanbanMasterWhereSQL(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanProjects")),
              QStringLiteral(" WHERE \"ProjectID\" = %d "));
    AddBusinessObject(QStringLiteral("KanbanProjects"), QString());
    // A link table that does not exist gives an empty filter, even when its name contains quotes.
    EXPECT_EQ(KanbanMasterWhereSQL(QStringLiteral("KanbanTasks"), QStringLiteral("O'Brien\"; --")),
              QString());
    TvqKanbanPanel board(Window.get(),
                         AddBoard(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanProjects"),
                                  QStringLiteral("[KanbanPanel]\r\nHorizontalCount=4")));
    // No master record: the columns stay empty.
    board.SetID(0);
    EXPECT_TRUE(Captions(board.KanbanBoardList.value(QStringLiteral("S1"))).isEmpty());
    // Project 2 has one task in each of the first two statuses, so both columns must be filtered
    // by the master.
    board.SetID(2);
    EXPECT_EQ(Captions(board.KanbanBoardList.value(QStringLiteral("S1"))),
              QStringList{QStringLiteral("Ship")});
    EXPECT_EQ(Captions(board.KanbanBoardList.value(QStringLiteral("S2"))),
              QStringList{QStringLiteral("Plan")});
}

TEST_F(Kanban, UnknownTableRefusedAndFillingRaises)
{
    // Building a board for an unknown table only reports the problem and leaves the table name
    // empty. The exception comes later, when SetID tries to fill it.
    TvqKanbanPanel board(Window.get(), AddBoard(QStringLiteral("NoSuchTable"), QString(), QString()));
    EXPECT_EQ(Messages().value(0), QStringLiteral("Attempt to assign Kanban Board for BusinessObject: "
                                                  "\"NoSuchTable\" which does not exist\rExiting"));
    EXPECT_TRUE(board.TableName().isEmpty());
    try {
        board.SetID(1);
        // FAIL leaves the test at once if SetID returns normally. Of the message, only the closing
        // error number is compared.
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("ERR 3154")));
    }
}

TEST_F(Kanban, TheDashboardsMakerGivesTheRealBoardThatFollowsTheRecord)
{
    AddBusinessObject(QStringLiteral("KanbanProjects"), QString());
    const int id = AddBoard(QStringLiteral("KanbanTasks"), QStringLiteral("KanbanProjects"),
                            QStringLiteral("[KanbanPanel]\r\nHorizontalCount=4"));
    const TvqDashboardChildMaker maker = DashboardChildMakers().Makers.value(QStringLiteral("Kanban Board"));
    ASSERT_TRUE(maker) << "StartViews registers the kanban board's maker";
    // The window owns it, as a page control owns a dashboard.
    auto *d = new TvqDashboard(Window.get());
    // The size and the record are set before the maker runs, because the board takes the
    // dashboard's rectangle and is filled for project 2 while it is being made.
    d->resize(640, 480);
    d->VariableID = 2;
    TvqDashboardChildRequest request;
    request.Dashboard = d;
    request.ID = id;
    const TvqDashboardChild child = maker(request);
    auto *board = qobject_cast<TvqKanbanPanel *>(child.Control);
    ASSERT_NE(board, nullptr) << "the real board, not an empty page";
    EXPECT_TRUE(child.Placed) << "the board fills the dashboard itself";
    EXPECT_EQ(board->parentWidget(), d);
    // The resource ID is part of the object name, which tells the boards of different resources
    // apart.
    EXPECT_EQ(board->objectName(), QStringLiteral("KanbanLayout") + QString::number(id));
    EXPECT_EQ(board->geometry(), d->rect());
    ASSERT_TRUE(board->KanbanBoardList.value(QStringLiteral("S1"))) << "the columns are built for the record";
    EXPECT_EQ(Captions(board->KanbanBoardList.value(QStringLiteral("S1"))),
              QStringList{QStringLiteral("Ship")});
    // The dashboard's refresh for another record.
    ASSERT_TRUE(child.SetID);
    // The same board must be filled again for project 1, whose two tasks are both in S1.
    child.SetID(1);
    EXPECT_EQ(Captions(board->KanbanBoardList.value(QStringLiteral("S1"))),
              (QStringList{"Write 'it'", "Test"}));
    // No message may have been shown along the way; if one was, its text appears in the failure.
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty())
        << Told(TvqDialogKind::Message).join(u'|').toStdString();
}

} // namespace
