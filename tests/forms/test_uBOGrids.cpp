// The business object's view grid (security, empty results, searches with placeholders, the
// docked edit form), the child grid of an edit form and the grid over a client dataset, against
// the business-object test tables.
#include "controls/uBaseInputForm.h"
#include "controls/uControlsHooks.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uBOGrids.h"
#include "forms/uFormsHooks.h"
#include "forms/uGridsSearches.h"
#include "forms/uWHERESQLParsingForm.h"
#include "foundation/uToolbars.h"
#include "tests/data/entities_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// An edit form that only remembers what the grid did with it.
class TStubEditForm : public QWidget, public IvqBusObjEditForm
{
  public:
    // The floating width of 300 set here is what the docking test later expects as the first size
    // of the splitter.
    TStubEditForm() { UnparentedBounds = QRect(100, 100, 300, 400); }
};

// Fixture for the grid tests. It starts each test with empty TstNormal and TstLine tables and a
// host window that is laid out but not yet shown, so a test that asks for real visibility has to
// show the host itself.
class BOGridsTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        TEntitiesTest::SetUp();
        StartControls();
        StartForms();
        // EmptyResultWait() hands out a reference shared by the grids, not a setting of one grid.
        // With zero, the add button can be checked as soon as LoadGrid returns; TearDown puts the
        // two seconds back for whatever runs next in the process.
        TvqBOViewGrid::EmptyResultWait() = 0ms;
        auto c = SideConnection();
        // Titles and row counts are compared exactly, for example "1 records.", so rows left by an
        // earlier test would break them.
        c->Exec(QStringLiteral("DELETE FROM \"TstNormal\""));
        c->Exec(QStringLiteral("DELETE FROM \"TstLine\""));
        // The host has to exist before ViewGrid is called, and it needs its layout, because
        // ViewGrid adds the grid through Host->layout().
        Host = std::make_unique<QWidget>();
        Host->resize(900, 600);
        new QVBoxLayout(Host.get());
    }
    void TearDown() override
    {
        TvqBOViewGrid::EmptyResultWait() = 2000ms;
        // The host takes the grids still parented to it along, so they are gone before the base
        // fixture takes down what they work with.
        Host.reset();
        TEntitiesTest::TearDown();
    }
    // A view grid of the table inside the host window.
    TvqBOViewGrid *ViewGrid(const QString &aTable)
    {
        // The host owns the grid as its Qt parent. A test may still delete the grid earlier, since
        // a deleted child leaves its parent.
        auto *grid = new TvqBOViewGrid(Host.get());
        Host->layout()->addWidget(grid);
        grid->SetTableName(aTable);
        return grid;
    }
    // Reads the name from the table itself and not from a grid's dataset, so a test can tell an
    // edit that is only held in the client from one that was written.
    static QString NameOf(int aID)
    {
        return Value(QStringLiteral("SELECT \"Name\" FROM \"TstNormal\" WHERE ID = :ID"), {{"ID", aID}})
            .toString();
    }

    std::unique_ptr<QWidget> Host;
    // A test that expects the search form puts its own function here. The function gets the dialog
    // in place of a user, fills and clicks it, and returns the dialog's result.
    TScopedSeam<TvqModalRunner> ModalRunner{InputFormModalRunner()};
};

} // namespace

// The comparison is strict. Level 49 is shown while 50 and 51 are refused, so a user whose level
// equals the object's is turned away as well.
TEST_F(BOGridsTest, TheGridIsRefusedUnlessTheUserIsAboveTheObjectsLevel)
{
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}});
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    ASSERT_NE(bo, nullptr);
    struct TCase
    {
        const char *Name;
        int ObjectLevel;
        bool Shown;
    };
    // The two refused cases come first and the shown one last, so the last case also proves that
    // an earlier refusal does not stick to the business object.
    for (const TCase &c :
         {TCase{"equal level", 50, false}, TCase{"object above", 51, false}, TCase{"user above", 49, true}}) {
        SCOPED_TRACE(c.Name);
        // Without this the refusal recorded in the first two cases would still be found in the
        // third, which expects none.
        Responder.Asked.clear();
        bo->SecurityLevel = c.ObjectLevel;
        TvqBOViewGrid *grid = ViewGrid(QStringLiteral("TstNormal"));
        grid->LoadGrid(QStringLiteral("All Records"), QString(), QString(), 0);
        EXPECT_EQ(grid->QueryActive(), c.Shown);
        EXPECT_EQ(Messages().contains(
                      QStringLiteral("You do not have adequate security to view this part of the database")),
                  !c.Shown);
        // Each case gets a fresh grid; otherwise the refused ones would pile up in the host's
        // layout.
        delete grid;
    }
}

// The whole message list is compared, so a second message, such as a database error from running
// an empty statement, would fail the test too.
TEST_F(BOGridsTest, WithoutAViewStatementTheGridSaysSo)
{
    TvqBOViewGrid *grid = ViewGrid(QStringLiteral("NoSuchObject"));
    grid->LoadGrid(QStringLiteral("All Records"), QString(), QString(), 0);
    EXPECT_FALSE(grid->QueryActive());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No SQL provided for Grid \"NoSuchObject\"")});
}

TEST_F(BOGridsTest, AnEmptyResultShowsTheAddRecordButtonAndALaterResultHidesIt)
{
    Load(QStringLiteral("TstNormal"));
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}});
    TvqBOViewGrid *grid = ViewGrid(QStringLiteral("TstNormal"));
    // isVisible() is true only when the ancestors are shown as well, so the checks on the hint and
    // the button need the host on screen.
    Host->show();
    // Before any search the grid says how to fill it, under the drop-down's own name.
    EXPECT_EQ(grid->SearchPopup->text(), QStringLiteral("Basic Search"));
    ASSERT_TRUE(grid->EmptyHint);
    EXPECT_TRUE(grid->EmptyHint->isVisible());
    EXPECT_TRUE(grid->EmptyHint->text().contains(QLatin1String("\"Basic Search\"")));
    // The table does hold one row. The condition 1 = 0 makes the search empty, not the table, and
    // the query still counts as active afterwards.
    grid->LoadGrid(QStringLiteral("Nothing"), QStringLiteral(" WHERE 1 = 0 "), QString(), 0);
    EXPECT_FALSE(grid->EmptyHint->isVisible());
    ASSERT_TRUE(grid->QueryActive());
    EXPECT_TRUE(grid->AddDataButton->isVisible());
    EXPECT_TRUE(grid->rect().contains(grid->AddDataButton->geometry())) << "placed inside the grid";
    EXPECT_TRUE(Timed().contains(QStringLiteral("No Records Returned ... ")));
    EXPECT_TRUE(Timed().contains(QStringLiteral("-TstNormal- \n\rNothing grid-view loaded")));
    EXPECT_EQ(grid->Toolbar()->Title(), QStringLiteral("TstNormal - Nothing. 0 records. "));

    // The same grid is loaded again, so this shows that the button of the previous empty result is
    // taken away and not merely absent from a new grid.
    grid->LoadGrid(QStringLiteral("All Records"), QString(), QString(), 0);
    EXPECT_FALSE(grid->AddDataButton->isVisible());
    EXPECT_EQ(grid->Toolbar()->Title(), QStringLiteral("TstNormal - All Records. 1 records. "));
    EXPECT_EQ(grid->SearchPopup->text(), QStringLiteral("All Records"));

    // The button asks first and on yes starts a new record of the object.
    Responder.Answer(false).Answer(true);
    // The answers are used up in order: this click gets the no and must leave the object out of
    // insert mode, the next one gets the yes.
    grid->AddDataButton->click();
    EXPECT_NE(BusinessObjectByName(QStringLiteral("TstNormal"))->State(), dsInsert);
    grid->AddDataButton->click();
    EXPECT_EQ(Checks().value(0), QStringLiteral("Add data record to \"TstNormal\"?"));
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("TstNormal"))->State(), dsInsert);
}

// With a wait of 30 ms the button has to be hidden right after LoadGrid and appear only while
// events are processed. A blocking wait would have it visible on return.
TEST_F(BOGridsTest, TheWaitAfterAnEmptyResultIsATimerNotASleep)
{
    Load(QStringLiteral("TstNormal"));
    TvqBOViewGrid::EmptyResultWait() = 30ms;
    TvqBOViewGrid *grid = ViewGrid(QStringLiteral("TstNormal"));
    Host->show();
    grid->LoadGrid(QStringLiteral("Nothing"), QStringLiteral(" WHERE 1 = 0 "), QString(), 0);
    EXPECT_FALSE(grid->AddDataButton->isVisible()) << "the search returns before the wait is over";
    // Ten seconds is only the upper limit for a slow machine; the loop ends as soon as the button
    // shows.
    QDeadlineTimer deadline(10s);
    while (!grid->AddDataButton->isVisible() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(grid->AddDataButton->isVisible());

    // A search that follows before the wait is over is not overtaken by the earlier one's end.
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}});
    // This empty search starts a new wait of 30 ms, and the load below follows before events are
    // processed, so the wait is still pending then.
    grid->LoadGrid(QStringLiteral("Nothing"), QStringLiteral(" WHERE 1 = 0 "), QString(), 0);
    TvqBOViewGrid::EmptyResultWait() = 0ms;
    grid->LoadGrid(QStringLiteral("All Records"), QString(), QString(), 0);
    // Events are pumped for 200 ms, well beyond the 30 ms of the superseded wait, so a late timer
    // would have had time to bring the button back. A shorter time could pass without proving
    // anything.
    deadline.setRemainingTime(200ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(grid->AddDataButton->isVisible());
    EXPECT_EQ(grid->Toolbar()->Title(), QStringLiteral("TstNormal - All Records. 1 records. "));
}

// Follows a placeholder all the way: the grid hands the statement to the search form, the typed
// text goes into the query, and the parameter's description ends up in the title.
TEST_F(BOGridsTest, ASearchWithBracketParametersIsFilledInTheSearchForm)
{
    Load(QStringLiteral("TstNormal"));
    // Single and double quotes, a backslash, a non-ASCII letter and a percent sign in one value.
    // The row is found only if all of them reach the server as plain data.
    const QString hostile = QStringLiteral("O'Brien \\ \"Zoë\" %");
    InsertRow(QStringLiteral("TstNormal"), {{"Name", hostile}});
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Other"}});
    int shown = 0;
    *ModalRunner = [&](QDialog &aDialog) {
        ++shown;
        // The key is the word after STR in the placeholder of the search below, so [STR Name] is
        // found under "Name".
        auto *edit =
            qobject_cast<QLineEdit *>(TvqWHERESQLParsingForm::Global()->InputByKey(QStringLiteral("Name")));
        EXPECT_NE(edit, nullptr);
        // EXPECT_NE does not stop the function, and the ASSERT macros cannot be used in a lambda
        // that returns a value, so the null case needs this test.
        if (edit)
            edit->setText(hostile);
        TvqWHERESQLParsingForm::Global()->SearchButton->click();
        return aDialog.result();
    };
    TvqBOViewGrid *grid = ViewGrid(QStringLiteral("TstNormal"));
    grid->LoadGrid(QStringLiteral("By name"), QStringLiteral(" WHERE T.\"Name\" = [STR Name] "), QString(),
                   0);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(grid->QueryActive()) << LoggedErrors.join(u'\n').toStdString();
    EXPECT_EQ(grid->Q()->RecordCount(), 1);
    EXPECT_EQ(grid->Q()->FieldByName(QStringLiteral("Name"))->AsString(), hostile);
    const QString title = grid->Toolbar()->Title();
    // The parameter's description stands between the search name and the record count. Only the
    // two ends are checked, which leaves the exact wording in between open.
    EXPECT_TRUE(title.startsWith(QStringLiteral("TstNormal - By name. Text Search"))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral(". 1 records. "))) << title.toStdString();
}

// Opening a row loads it into the business object and docks its form to the left of the grid. The
// first docking takes the form's floating width; later openings must leave the user's width alone.
TEST_F(BOGridsTest, ARowOpensInTheEditFormDockedAtItsFloatingWidth)
{
    TStubEditForm *form = nullptr;
    // The hook keeps the form it makes in the test's local variable, which is how the test gets
    // hold of a form that the grid asked for.
    DataHooks->BusinessObjectWindows.CreateEditForm = [&form](TvqBusinessObject &, bool) -> QWidget * {
        form = new TStubEditForm;
        return form;
    };
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}});
    const int beta = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Beta"}});
    TvqBOViewGrid *grid = ViewGrid(QStringLiteral("TstNormal"));
    Host->show();
    // Sorted by name, Alpha is the first row and Beta the second. Locating Beta therefore really
    // moves the cursor, and First() further down leads to a different record.
    grid->LoadGrid(QStringLiteral("All Records"), QStringLiteral(" ORDER BY T.\"Name\" "), QString(), 0);
    ASSERT_TRUE(grid->Q()->Locate(QStringLiteral("ID"), beta));
    grid->ShowLinkedObject();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(grid->Splitter, nullptr);
    EXPECT_EQ(grid->Splitter->parentWidget(), Host.get());
    EXPECT_EQ(grid->Splitter->indexOf(form), 0);
    EXPECT_EQ(grid->Splitter->indexOf(grid), 1);
    EXPECT_EQ(grid->Splitter->sizes().value(0), 300);
    EXPECT_EQ(bo->ID(), beta);

    // Docked already: the width the user gave it stays, and the same splitter serves.
    QSplitter *splitter = grid->Splitter;
    // Stands for the user dragging the handle: 200 differs from the form's 300, so a second
    // docking that set the width again would be noticed.
    grid->Splitter->setSizes({200, 690});
    grid->Q()->First();
    grid->ShowLinkedObject();
    EXPECT_EQ(grid->Splitter, splitter);
    EXPECT_EQ(grid->Splitter->sizes().value(0), 200);
    EXPECT_EQ(bo->ID(), grid->ID());
    // The form now sits in the splitter. Deleting it takes it out of its parent, so the host does
    // not delete it a second time.
    delete form;
}

// Execute fills the master's ID into the statement and shows the rows found. The column layout is
// stored under the ini name, so two grids with the same name share it.
TEST_F(BOGridsTest, TheChildGridShowsTheRowsOfItsMasterAndKeepsItsLayout)
{
    const int m1 = InsertRow(QStringLiteral("TstMaster"), {{"Name", "M1"}});
    const int m2 = InsertRow(QStringLiteral("TstMaster"), {{"Name", "M2"}});
    // M1 gets the lines a and b and M2 gets c, so the row count changes from 2 to 1 when the
    // master changes.
    for (const auto &[master, name] : {std::pair{m1, "a"}, std::pair{m1, "b"}, std::pair{m2, "c"}})
        InsertRow(QStringLiteral("TstLine"), {{"TstMasterID", master}, {"Name", name}});
    const QString sql =
        QStringLiteral(" SELECT ID, \"Name\" FROM \"TstLine\" WHERE \"TstMasterID\" = %d ORDER BY \"Name\" ");

    auto *grid = new TvqChildDataGrid(Host.get());
    // Without a statement Execute throws instead of showing an empty grid.
    EXPECT_THROW(grid->Execute(m1), Exception);
    grid->SetIniName(QStringLiteral("TstLineChildGrid"));
    grid->SetSQLStr(sql);
    // Hidden on purpose, so that the visibility check below proves that Execute shows the grid.
    grid->setVisible(false);
    grid->Execute(m1);
    // The tester listens to the model from here on and reports broken signals or indexes while the
    // grid switches to the other master.
    QAbstractItemModelTester tester(grid->ViewModel());
    // The host is never shown in this test, so isVisible() would be false whatever the grid did.
    // isVisibleTo() asks whether it would show along with the host.
    EXPECT_TRUE(grid->isVisibleTo(Host.get()));
    EXPECT_EQ(grid->MasterID(), m1);
    EXPECT_EQ(grid->Model()->rowCount(), 2);
    grid->Execute(m2);
    EXPECT_EQ(grid->Model()->rowCount(), 1);
    EXPECT_EQ(grid->Model()->DisplayText(0, 1), QStringLiteral("c"));

    // The layout goes to the shared settings and the next grid of that name takes it.
    grid->SetColumnVisible(QStringLiteral("ID"), false);
    grid->SaveSettings();
    EXPECT_TRUE(Timed().contains(QStringLiteral("Done")));
    // Created on the stack although it has a parent: it goes at the end of the test, before
    // TearDown deletes the host, and leaves the host's children by itself.
    TvqChildDataGrid next(Host.get());
    next.SetIniName(QStringLiteral("TstLineChildGrid"));
    next.SetSQLStr(sql);
    next.Execute(m1);
    EXPECT_FALSE(next.ColumnVisible(QStringLiteral("ID")));
    EXPECT_TRUE(next.ColumnVisible(QStringLiteral("Name")));
}

// Unlike the view grid, the child grid opens the form as a window of its own. Without a table name
// it does nothing, and without a row it says so.
TEST_F(BOGridsTest, TheChildGridFloatsTheEditFormOfItsRow)
{
    TStubEditForm *form = nullptr;
    DataHooks->BusinessObjectWindows.CreateEditForm = [&form](TvqBusinessObject &, bool) -> QWidget * {
        form = new TStubEditForm;
        return form;
    };
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}});
    TvqChildDataGrid grid(Host.get());
    grid.SetSQLStr(QStringLiteral(" SELECT ID, \"Name\" FROM \"TstNormal\" WHERE ID = %d "));
    grid.Execute(id);
    grid.ShowLinkedObject(); // no table: nothing happens
    EXPECT_TRUE(Timed().isEmpty());
    grid.SetTableName(QStringLiteral("TstNormal"));
    grid.ShowLinkedObject();
    EXPECT_EQ(bo->ID(), id);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isWindow());
    // No row has the ID -5, so the grid is left without a record to open. The message is expected
    // as the first timed one, which also shows that the successful opening before gave none.
    grid.Execute(-5); // no row
    grid.ShowLinkedObject();
    EXPECT_EQ(Timed().value(0), QStringLiteral("Unable to locate a Record-ID"));
    delete form;
}

// Edits are held in the client dataset, a refresh drops them only after a yes, and ApplyUpdates
// writes them to the table. NameOf and CountOf look at the table, the model and CDS at the client
// side.
TEST_F(BOGridsTest, ClientDatasetEditsStayInTheGridUntilWrittenAndRefreshAsksFirst)
{
    const int alpha = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}, {"Code", "A"}});
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Beta"}, {"Code", "B"}});
    TvqCDSGrid grid(Host.get());
    QAbstractItemModelTester tester(grid.ViewModel());
    grid.SetSQLStr(QStringLiteral(" SELECT ID, \"Name\", \"Code\" FROM \"TstNormal\" ORDER BY \"Name\" "));
    ASSERT_TRUE(grid.CDS->Active());
    EXPECT_EQ(grid.Model()->rowCount(), 2);

    // An edit in a cell goes into the client dataset only.
    const QModelIndex cell = grid.ViewModel()->index(0, grid.ColumnIndex(QStringLiteral("Name")));
    ASSERT_TRUE(grid.ViewModel()->flags(cell) & Qt::ItemIsEditable);
    ASSERT_TRUE(grid.ViewModel()->setData(cell, QStringLiteral("Alpha 'two'")));
    EXPECT_EQ(grid.CDS->UpdateStatus(), usModified);
    EXPECT_EQ(grid.ViewModel()->data(cell).toString(), QStringLiteral("Alpha 'two'"));
    EXPECT_EQ(NameOf(alpha), QStringLiteral("Alpha"));

    // On a no the refresh must not happen, so the one change is still counted afterwards.
    Responder.Answer(false);
    grid.Refresh();
    EXPECT_EQ(Checks(),
              QStringList{QStringLiteral("Dataset is modified, ignore these changes, and refresh?")});
    EXPECT_EQ(grid.CDS->ChangeCount(), 1);
    // Only another row is current now: its changes are asked about all the same.
    grid.CDS->Last();
    Responder.Answer(true);
    grid.Refresh();
    EXPECT_EQ(grid.CDS->ChangeCount(), 0);
    EXPECT_EQ(grid.ViewModel()->data(cell).toString(), QStringLiteral("Alpha"));

    // Written back through the table's rules: the edit and an insert, each noted in the history.
    ASSERT_TRUE(grid.ViewModel()->setData(cell, QStringLiteral("Alpha 'two'")));
    grid.CDS->Append();
    grid.CDS->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Gamma"));
    grid.CDS->Post();
    // Set before ApplyUpdates, because the changes are written back by the rules of the table
    // named here.
    grid.DSP->TableName = QStringLiteral("TstNormal");
    // The history is not emptied for the test, so only its growth can be checked, not an absolute
    // number.
    const int history =
        CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal'"));
    QStringList errors;
    EXPECT_EQ(grid.CDS->ApplyUpdates(&errors), 0) << errors.join(u'\n').toStdString();
    EXPECT_EQ(grid.CDS->ChangeCount(), 0);
    EXPECT_EQ(NameOf(alpha), QStringLiteral("Alpha 'two'"));
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"TstNormal\" WHERE \"Name\" = 'Gamma'")), 1);
    EXPECT_GT(
        CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal'")),
        history);
}

// Sends real key presses through the cell editor, so the locale's date format, the opening of the
// editor and the commit on Enter are all covered.
TEST_F(BOGridsTest, ADateCellTakesTheDateTypedInTheUsersFormat)
{
    auto c = SideConnection();
    c->Exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"TstGridDates\" (\"ID\" INT NOT NULL, \"Due\" DATE NULL, "
                       "PRIMARY KEY (\"ID\"))"));
    // The process ID keeps runs that share a server apart. Process 12345 gets row 9112345, and the
    // remainder keeps the IDs from 9100000 to 9189999.
    const int id = 9100000 + int(QCoreApplication::applicationPid() % 90000);
    // REPLACE also overwrites a row that an aborted run with the same ID left behind, and puts the
    // date back to NULL.
    c->Exec(QStringLiteral("REPLACE INTO \"TstGridDates\" (\"ID\", \"Due\") VALUES (:ID, NULL)"),
            {{"ID", id}});
    TvqCDSGrid grid(Host.get());
    Host->layout()->addWidget(&grid);
    Host->show();
    // The ID is put into the text right away, so no argument is open and the dataset can load at
    // once.
    grid.SetSQLStr(QStringLiteral(" SELECT ID, \"Due\" FROM \"TstGridDates\" WHERE ID = %1 ").arg(id));
    ASSERT_EQ(grid.Model()->rowCount(), 1);
    QTableView *view = grid.GridView();
    const QModelIndex cell = grid.ViewModel()->index(0, grid.ColumnIndex(QStringLiteral("Due")));
    ASSERT_TRUE(grid.ViewModel()->flags(cell) & Qt::ItemIsEditable);
    const QDate due(2027, 6, 17);
    // The text depends on the locale. In US English it is 6/17/27, and the cell still has to end
    // up with the year 2027.
    const QString typed = QLocale().toString(due, QLocale::ShortFormat);
    view->setCurrentIndex(cell);
    view->setFocus();
    // Typed into the empty cell as a person types: each key where the focus is, then Enter.
    for (const QChar ch : typed) {
        // The first key goes to the view and opens the editor, which then takes the focus. The
        // receiver is therefore looked up again for each key, with the view as the fallback when
        // nothing has the focus.
        QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(keys, char(ch.unicode()));
        // Lets the editor open and take the focus before the next key is sent.
        QCoreApplication::processEvents();
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.CDS->FieldByName(QStringLiteral("Due"))->AsDateTime().date(), due) << typed.toStdString();
    c->Exec(QStringLiteral("DELETE FROM \"TstGridDates\" WHERE \"ID\" = :ID"), {{"ID", id}});
}

// A statement with %d cannot run until its argument is known, so setting it leaves the dataset
// closed and SetParamID opens it.
TEST_F(BOGridsTest, AClientDatasetStatementWithAnArgumentWaitsForItsParamID)
{
    const int alpha = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}});
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Beta"}});
    TvqCDSGrid grid(Host.get());
    grid.SetSQLStr(QStringLiteral(" SELECT ID, \"Name\" FROM \"TstNormal\" WHERE ID = %d "));
    EXPECT_FALSE(grid.CDS->Active());
    grid.SetParamID(alpha);
    ASSERT_TRUE(grid.CDS->Active());
    EXPECT_EQ(grid.Model()->rowCount(), 1);
    EXPECT_EQ(grid.ID(), alpha);
    // The refresh has to keep the argument: the table holds two rows, and one is still expected.
    grid.RefreshData();
    EXPECT_EQ(grid.Model()->rowCount(), 1);

    TvqCDSGrid blank(Host.get());
    EXPECT_THROW(blank.SetParamID(alpha), Exception);
    // Text that is not a statement is not taken over. The property stays empty and nothing is
    // thrown, unlike SetParamID on a grid without a statement.
    blank.SetSQLStr(QStringLiteral("not a statement"));
    EXPECT_TRUE(blank.SQLStr().isEmpty());
}

// Here the business object makes the grid itself. ShowGrid looks the saved search up by name, runs
// it and keeps its ID in the grid.
TEST_F(BOGridsTest, TheObjectsGridComesThroughTheSeamAndRunsASavedSearch)
{
    // The codes are unique and the search is found by name: an earlier run's go first.
    SideConnection()->Exec(QStringLiteral("DELETE FROM \"Searches\" WHERE \"Name\" = 'Coded X'"));
    SideConnection()->Exec(
        QStringLiteral("UPDATE \"TstNormal\" SET \"Code\" = NULL WHERE \"Code\" IN ('X', 'Y')"));
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Alpha"}, {"Code", "X"}});
    InsertRow(QStringLiteral("TstNormal"), {{"Name", "Beta"}, {"Code", "Y"}});
    const int search =
        InsertRow(QStringLiteral("Searches"),
                  {{"Name", "Coded X"}, {"LinkTable", "TstNormal"}, {"SQLStr", " WHERE T.\"Code\" = 'X' "}});
    EXPECT_TRUE(bo->ShowGrid(QStringLiteral("Coded X")));
    // A QPointer turns null when its object is destroyed, which the last check relies on; a plain
    // pointer would be left dangling.
    QPointer<TvqBOViewGrid> grid = qobject_cast<TvqBOViewGrid *>(bo->Grid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(bo->Grid(), grid.data()) << "made once";
    EXPECT_EQ(grid->Q()->RecordCount(), 1);
    EXPECT_EQ(grid->SaveID(), search);
    EXPECT_EQ(grid->IniName(), QStringLiteral("TstNormalViewGrid"));
    EXPECT_EQ(grid->Toolbar()->Title(), QStringLiteral("TstNormal - Coded X. 1 records. "));
    // Without an application window the grid is a window of its own that goes with its object.
    BusinessObjectList()->FreeBOs();
    EXPECT_TRUE(grid.isNull());
}
