// Running the actions of business objects against the real server: procedures with their
// parameters from the record, outputs, result rows, a new record opened and a failure; actions by
// their exact caption; related new records pointing to the record; file notes; the data viewer
// outline; and the windows of the forms layer each handler goes through, or its message without.
#include "entities_fixture.h"

#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "tests/support/ServerFixture.h"

#include <QWidget>

namespace {

// Being a QWidget as well as an IvqBOViewGrid lets the Grid hook hand it over as a plain widget,
// while calls still reach it through the interface.
class TTstGrid : public QWidget, public IvqBOViewGrid
{
  public:
    void LoadSearch(const QString &aTitle, const QString &aWhereSQLStr, const QString &aSettings,
                    int aSaveID) override
    {
        // The save ID is turned into text so that one call fits in a single QStringList and a test
        // can compare the four arguments at once.
        Loaded << QStringList{aTitle, aWhereSQLStr, aSettings, QString::number(aSaveID)};
    }
    bool QueryActive() const override { return Opens; }
    QList<QStringList> Loaded;
    // This is the answer QueryActive gives. Set to false, it plays a grid whose SQL did not open,
    // which makes ShowGrid report failure.
    bool Opens = true;
};

// The three calls write to one list, each entry starting with a word for the method called, so a
// test checks the order of the calls together with their arguments.
class TTstEditForm : public QWidget, public IvqBusObjEditForm
{
  public:
    void ShowChildGrid(const QString &aSendingTable, const QString &aLinkTable,
                       const QString &aSQLStr) override
    {
        Shown << QStringList{QStringLiteral("child"), aSendingTable, aLinkTable, aSQLStr};
    }
    void ShowLinkTableDetails(const QString &aLinkTable, const QString &aTitle,
                              const QString &aSQLStr) override
    {
        Shown << QStringList{QStringLiteral("details"), aLinkTable, aTitle, aSQLStr};
    }
    void ShowCommentsFileNotes(const QString &aTitle) override
    {
        Shown << QStringList{QStringLiteral("comments"), aTitle};
    }
    QList<QStringList> Shown;
};

} // namespace

// Each test starts with a loaded TstNormal object. The stored procedures are made on the server by
// the first test that runs and are used by those after it.
class TRunActionsTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        TEntitiesTest::SetUp();
        // A second CREATE PROCEDURE of the same name would fail, so the flag lasts for the whole
        // process. It is set before the statements run, so a failed creation is not tried again by
        // the next test.
        static bool made = false;
        if (!made) {
            made = true;
            std::unique_ptr<TEngineConnection> c = SideConnection();
            // One procedure covers the whole path: two IN parameters to be filled, two OUT values
            // to be handled and a result set of one row, the one just inserted. The row's text is
            // built from both inputs, so a wrong or missing value shows up in the table.
            c->Exec(QStringLiteral(
                "CREATE PROCEDURE \"TstMakeNormal\"(IN \"Name\" VARCHAR(100), IN \"CurrentUser\" INT, OUT "
                "\"NewID\" INT, "
                "OUT \"UserMessage\" VARCHAR(200)) BEGIN SET \"NewID\" = UID(); INSERT INTO \"TstNormal\" "
                "(\"ID\", "
                "\"Name\") VALUES (\"NewID\", CONCAT('Made from ', \"Name\", ' by ', \"CurrentUser\")); SET "
                "\"UserMessage\" = 'All done'; SELECT \"ID\", \"Name\" FROM \"TstNormal\" WHERE \"ID\" = "
                "\"NewID\"; END"));
            // SQLSTATE 45000 is the general state for errors raised by a procedure itself, so the
            // call fails on the server with exactly this text.
            c->Exec(QStringLiteral(
                "CREATE PROCEDURE \"TstFails\"() BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                "'Nothing to do today'; END"));
            c->Exec(QStringLiteral("CREATE PROCEDURE \"TstQuiet\"() BEGIN END"));
        }
        Normal = Load(QStringLiteral("TstNormal"));
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use Normal without checking it.
        ASSERT_TRUE(Normal);
    }

    // The action carries the procedure's name in its objectName, while the caption is what the
    // user sees in titles and messages. The lambda keeps its own copy of the object pointer, so an
    // action stays with the object it was added to even if Normal is pointed elsewhere later.
    TvqAction *ProcedureAction(const QString &aCaption, const QString &aProcedure, bool aCheckFirst = false)
    {
        TvqBusinessObject *bo = Normal;
        TvqAction *a = bo->AddAction(
            aCaption, [bo](TvqAction *x) { bo->ExecuteProcedure(x); }, atAction, atRecord, 0, -1);
        a->setObjectName(aProcedure);
        a->CheckFirst = aCheckFirst;
        return a;
    }

    // After FreeBOs this pointer must not be used until the object has been loaded again, as the
    // windows test does.
    TvqBusinessObject *Normal = nullptr;
};

TEST_F(TRunActionsTest, ProcedureTakesTheRecordsValuesReportsItsOutputsAndOpensTheNewRecord)
{
    const int id = InsertRow(QStringLiteral("TstNormal"), {{"Name", "O'Hara"}});
    Normal->SetID(id);
    QString gridTitle;
    int gridRows = 0;
    // Calling aOnClose at once plays a user who closes the result grid straight away. The title
    // and row count are copied out because they are compared only after the action has finished.
    DataSeam().ProcDataGrid = [&](const QString &aTitle, const TEngineResult &aResult,
                                  const std::function<void()> &aOnClose) {
        gridTitle = aTitle;
        gridRows = int(aResult.Rows.size());
        aOnClose();
    };
    TvqAction *make = ProcedureAction(QStringLiteral("Make a copy"), QStringLiteral("TstMakeNormal"));
    // The counts of messages and questions below are for one part of the test, so the record of
    // dialogs is emptied before each trigger.
    Responder.Asked.clear();
    // Answers are used in the order of the prompts: the first replaces the proposed O'Hara for
    // Name, the second goes to CurrentUser. The quote and the ampersand must both reach the server
    // unchanged.
    Responder.Answer(QStringLiteral("O'Hara & Co")).Answer(QStringLiteral("12"));
    make->trigger();

    const QList<TvqDialogRequest> inputs = Responder.AskedOf(TvqDialogKind::StringInput);
    // Four parameters give two prompts, as the OUT ones are not asked for. The check is fatal
    // because both entries are indexed next.
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].Text, QStringLiteral("O'Hara")); // filled from the record's field
    EXPECT_EQ(inputs[0].Caption, QStringLiteral("Make a copy: Name"));
    EXPECT_EQ(inputs[1].Text, QStringLiteral("12")); // the logged-on user
    EXPECT_EQ(Timed().first(), QStringLiteral("Preparing the \"TstMakeNormal\" database-procedure"));
    ASSERT_EQ(Messages().size(), 1) << Messages().join(u'\n').toStdString();
    EXPECT_TRUE(Messages().first().startsWith(QStringLiteral("Procedure \"Make a copy\" Completed: ")));
    // The UserMessage output is listed with its name in capitals, then its value, each ended by a
    // carriage return. The NewID output shows its effect through the object's current ID instead.
    EXPECT_TRUE(Messages().first().endsWith(QStringLiteral(".\rUSERMESSAGE\rAll done\r")));
    // The procedure's NewID has moved the object from the inserted row to the one the procedure
    // made. The query then reads that row by the new ID, which proves that the edited answers were
    // passed and not the proposed values.
    const int made = Normal->ID();
    EXPECT_NE(made, id);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT \"Name\" FROM \"TstNormal\" WHERE ID = :ID"), {{"ID", made}}).toString(),
        QStringLiteral("Made from O'Hara & Co by 12"));
    EXPECT_EQ(gridTitle, QStringLiteral("Make a copy"));
    EXPECT_EQ(gridRows, 1);
    // The stored procedure component belongs to DBObject and is used again by the next action, so
    // it must be left unprepared after a run.
    EXPECT_FALSE(DBObject()->StoredProc()->Prepared());

    // Asked first and refused: nothing runs.
    Responder.Asked.clear();
    Responder.Answer(false);
    // The failing procedure is chosen on purpose: if the refusal were ignored, its error would
    // appear as a message and the empty list expected below would not hold.
    ProcedureAction(QStringLiteral("Careful"), QStringLiteral("TstFails"), true)->trigger();
    EXPECT_EQ(Checks(), QStringList{QStringLiteral("Careful\rAre you Sure?")});
    EXPECT_EQ(Timed().last(), QStringLiteral("cancelled ..."));
    EXPECT_TRUE(Messages().isEmpty());

    // A failure is shown with the procedure's name; the component is closed again.
    Responder.Asked.clear();
    // The same procedure is now run without the question, so the server's error reaches the user.
    // Only the start and the server's own text are compared, not the whole message.
    ProcedureAction(QStringLiteral("Fails"), QStringLiteral("TstFails"))->trigger();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().startsWith(QStringLiteral("Unable to execute procedure \"TstFails\"\r")));
    EXPECT_TRUE(Messages().first().contains(QLatin1String("Nothing to do today")));
    EXPECT_FALSE(DBObject()->StoredProc()->Prepared());

    // Without parameters and without the question it runs at once after the "Preparing" message.
    Responder.Asked.clear();
    ProcedureAction(QStringLiteral("Quiet"), QStringLiteral("TstQuiet"))->trigger();
    EXPECT_TRUE(Checks().isEmpty());
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::StringInput).isEmpty());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().startsWith(QStringLiteral("Procedure \"Quiet\" Completed: ")));
}

// By its name an action runs only for a user who reaches its level and its object's, whoever
// listed it; a refused one is still found, so a favourite of it is not dropped.
TEST_F(TRunActionsTest, ActionsRunByNameOnlyForAUserOfTheirLevel)
{
    struct TCase
    {
        int ActionLevel;
        int ObjectLevel;
        int UserLevel;
        bool Runs;
    };
    // The fields are action level, object level, user level and whether it runs. The user must
    // reach both levels and an equal level is enough: 50, 50, 50 runs, while 100, 0, 99 is one
    // short and 0, 50, 20 is stopped by the object alone.
    const QList<TCase> cases = {{0, 0, 20, true},   {20, 0, 20, true},  {50, 0, 20, false},
                                {0, 50, 20, false}, {50, 50, 50, true}, {100, 0, 99, false}};
    // These levels outlive the loop, and the user's belongs to the shared DBObject, so both are
    // put back at the end. The loop uses only non-fatal checks, so the restoring lines are reached
    // even when a case fails.
    const int objectLevel = Normal->SecurityLevel;
    const int userLevel = DBObject()->FSecurityLevel;
    for (const TCase &c : cases) {
        // Each case needs its own caption, such as "Level 50 0", because earlier actions stay in
        // the object's list. A repeated caption could find one of those, whose handler refers to
        // the counter of a finished round.
        const QString caption = QStringLiteral("Level %1 %2").arg(c.ActionLevel).arg(c.ObjectLevel);
        int ran = 0;
        Normal->AddAction(
            caption, [&ran](TvqAction *) { ++ran; }, atAction, atRecord, c.ActionLevel, -1);
        Normal->SecurityLevel = c.ObjectLevel;
        DBObject()->FSecurityLevel = c.UserLevel;
        // The result says that the action was found, not that it ran, so it is true for refused
        // cases too. The counter tells the two apart.
        EXPECT_TRUE(Normal->RunActionByName(caption)) << caption.toStdString();
        EXPECT_EQ(ran, c.Runs ? 1 : 0) << caption.toStdString() << " for " << c.UserLevel;
    }
    Normal->SecurityLevel = objectLevel;
    DBObject()->FSecurityLevel = userLevel;
}

TEST_F(TRunActionsTest, ActionsRunByTheirExactCaptionOnly)
{
    const int id = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Captions"}});
    Normal->SetID(id);
    QStringList ran;
    // One caption is the beginning of the other, so a search by prefix or by part of the text
    // could run the wrong action or both.
    Normal->AddAction(
        QStringLiteral("Print label"), [&](TvqAction *) { ran << QStringLiteral("label"); }, atAction,
        atRecord, 0, -1);
    Normal->AddAction(
        QStringLiteral("Print label now"), [&](TvqAction *) { ran << QStringLiteral("now"); }, atAction,
        atRecord, 0, -1);
    EXPECT_TRUE(Normal->RunActionByName(QStringLiteral("Print label")));
    EXPECT_EQ(ran, QStringList{QStringLiteral("label")});
    // "Print" begins both captions yet must match neither, and the list of what ran stays as it
    // was.
    EXPECT_FALSE(Normal->RunActionByName(QStringLiteral("Print")));
    EXPECT_EQ(ran, QStringList{QStringLiteral("label")});
    EXPECT_EQ(Timed().last(), QStringLiteral("Action not found: \"Print\""));
    // Counts the history rows of this one record with exactly the given text. A run by name leaves
    // a row whether or not the action was found.
    const auto history = [&](const QString &aChange) {
        return CountOf(
            QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' AND "
                           "\"LinkID\" = :ID AND \"ChangeType\" = :C"),
            {{QStringLiteral("ID"), id}, {QStringLiteral("C"), aChange}});
    };
    EXPECT_EQ(history(QStringLiteral("Action triggered: Print label")), 1);
    EXPECT_EQ(history(QStringLiteral("Action not found: Print")), 1);
}

TEST_F(TRunActionsTest, NewLinkedRowPointsToTheRecordAndFileNotesAreAdded)
{
    LoadAll();
    TvqBusinessObject *people = BusinessObjectByName(QStringLiteral("People"));
    ASSERT_TRUE(people);
    const int person = InsertRow(QStringLiteral("People"), {{"FirstName", "Ada"}, {"LastName", "Linked"}});
    people->SetID(person);
    people->StartEditing();
    // The change is left unposted on purpose. The new phone needs a saved person to point to, so
    // the action has to post the edit before it moves on.
    people->FieldByName(QStringLiteral("FirstName"))->SetAsString(QStringLiteral("Ada M."));
    TvqAction *addPhone = people->ActionsList->ActionByCaption(QStringLiteral("Add new Phones"));
    ASSERT_TRUE(addPhone);
    addPhone->trigger();
    // The person was posted first.
    EXPECT_EQ(Value(QStringLiteral("SELECT \"FirstName\" FROM \"People\" WHERE ID = :ID"), {{"ID", person}})
                  .toString(),
              QStringLiteral("Ada M."));
    TvqBusinessObject *phones = BusinessObjectByName(QStringLiteral("Phones"));
    // The action leaves the Phones object in an open insert and does not post it; the number is
    // filled in and posted by the test, as a user would do.
    ASSERT_EQ(phones->State(), dsInsert);
    phones->FieldByName(QStringLiteral("PhoneNumber"))->SetAsString(QStringLiteral("+44 1632 960000"));
    ASSERT_ENGINE(phones->Post());
    // The test never sets LinkTable or LinkID, so finding the row by them proves that the action
    // filled them in from the person.
    EXPECT_EQ(CountOf(QStringLiteral(
                          "SELECT COUNT(*) FROM \"Phones\" WHERE \"LinkTable\" = 'People' AND \"LinkID\" = "
                          ":ID AND \"PhoneNumber\" = '+44 1632 960000'"),
                      {{"ID", person}}),
              1);

    // Three files, one with a quote in its name.
    Responder.Asked.clear();
    // The test creates none of these files; only the rows made from their names matter. An
    // unescaped quote would end an SQL string early, and the last name has a letter outside ASCII.
    const QStringList files = {QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/O'Neil's notes.pdf"),
                               QStringLiteral("/tmp/Zoë.odt")};
    // The whole list is one answer, as from a dialog where several files are chosen at once.
    Responder.Answer(files);
    TvqAction *notes =
        people->ActionsList->ActionByCaption(QStringLiteral("Add links to multiple FileNotes"));
    ASSERT_TRUE(notes);
    notes->trigger();
    EXPECT_EQ(CountOf(QStringLiteral(
                          "SELECT COUNT(*) FROM \"FileNotes\" WHERE \"LinkTable\" = 'People' AND \"LinkID\" "
                          "= :ID"),
                      {{"ID", person}}),
              3);
    EXPECT_EQ(Timed().last(),
              QStringLiteral("3 file-note records added \r") + files.join(QStringLiteral(", ")));
}

TEST_F(TRunActionsTest, HandlersGoThroughTheFormsWindowsOrSayTheyCannot)
{
    const int id = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Windows"}});
    Normal->SetID(id);
    // The action is built by hand and is not in the object's list. That is enough, because the
    // handlers are called directly and get the action as their argument.
    TvqAction child(nullptr);
    child.SetCaption(QStringLiteral("TstLine linked to this record"));
    child.LinkTable = QStringLiteral("TstLine");
    child.SQLStr = QStringLiteral(" SELECT * FROM \"TstLine\" WHERE \"TstNormalID\" = %d ");
    Normal->ExecuteChildGrid(&child);
    // No edit form hook has been set in this test yet, so there is no window to show the child
    // grid and the user gets a message instead.
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Holder form for \"TstNormal\" is not correctly type-cast, cannot "
                                         "show child grid sorry. [Err uEntities 2536]")});
    Responder.Asked.clear();
    Normal->ExecuteCommentsFileNotes(&child);
    EXPECT_TRUE(Messages().value(0).endsWith(QStringLiteral("[Err uEntities 1232]")));

    // Searches without a grid: the view is reported.
    TvqAction search(nullptr);
    // In a menu caption a single ampersand marks the shortcut key and a double one stands for a
    // real ampersand, so the view's name in the message must come out as "Open ones & more".
    search.SetCaption(QStringLiteral("&Open ones && more")); // as its menu leaves it
    Normal->ExecuteSearches(&search);
    EXPECT_EQ(Timed().last(), QStringLiteral("SQLStr for View \"Open ones & more\" badly formated ERR682"));
    // An unknown name gives false and a message of its own, different from the one for a view that
    // was found but could not be shown.
    EXPECT_FALSE(Normal->ShowGrid(QStringLiteral("No such view")));
    EXPECT_EQ(Timed().last(), QStringLiteral("No search found for \"No such view\" "));

    // With the forms layer's windows.
    BusinessObjectList()->FreeBOs();
    TTstGrid grid;
    TTstEditForm *form = nullptr;
    // The hooks are set before the object is loaded again, so that the new object gets its windows
    // from them. The grid lives on the stack and the hook hands out its address.
    DataSeam().BusinessObjectWindows.Grid = [&](TvqBusinessObject &, QWidget *) -> QWidget * {
        return &grid;
    };
    DataSeam().BusinessObjectWindows.CreateEditForm = [&](TvqBusinessObject &, bool) -> QWidget * {
        form = new TTstEditForm;
        return form;
    };
    Normal = Load(QStringLiteral("TstNormal"));
    Normal->SetID(id);
    // Proves that loading the object and setting its ID went through the edit form hook. Without a
    // form the checks on Shown below would read a null pointer.
    ASSERT_TRUE(form);
    Normal->ExecuteChildGrid(&child);
    TvqAction comments(nullptr);
    Normal->ExecuteCommentsFileNotes(&comments);
    TvqAction details(nullptr);
    details.SetCaption(QStringLiteral("View Phones"));
    details.SQLStr = QStringLiteral("SELECT 1");
    Normal->ExecuteLinkTableItem(&details);
    ASSERT_EQ(form->Shown.size(), 3);
    // The SQL arrives with its %d still in place, so putting in the record's ID is left to the
    // form.
    EXPECT_EQ(form->Shown[0], (QStringList{QStringLiteral("child"), QStringLiteral("TstNormal"),
                                           QStringLiteral("TstLine"), child.SQLStr}));
    // The action has no caption, so this title comes from the record alone, whose name is Windows.
    EXPECT_EQ(form->Shown[1], (QStringList{QStringLiteral("comments"),
                                           QStringLiteral("Comments and FileNotes for: Windows")}));
    // LinkTable is empty because the action was never given one. The title joins the action's
    // caption, " data for " and the record's name.
    EXPECT_EQ(form->Shown[2],
              (QStringList{QStringLiteral("details"), QString(),
                           QStringLiteral("View Phones data for Windows"), QStringLiteral("SELECT 1")}));

    const int searchID = InsertRow(QStringLiteral("Searches"), {{"Name", "Open ones"},
                                                                {"LinkTable", "TstNormal"},
                                                                {"SQLStr", " WHERE \"Complete\" = 0 "},
                                                                {"ObjectProperties", "[Grid]"}});
    Cleanup << QStringLiteral("DELETE FROM \"Searches\" WHERE \"ID\" = %1").arg(searchID);
    Responder.Asked.clear();
    // The stored name is "Open ones", so the search is found regardless of case, and the title
    // passed on is the text asked for. The SQL, the settings and the ID come from the stored row.
    EXPECT_TRUE(Normal->ShowGrid(QStringLiteral("OPEN ONES")));
    ASSERT_EQ(grid.Loaded.size(), 1);
    EXPECT_EQ(grid.Loaded[0],
              (QStringList{QStringLiteral("OPEN ONES"), QStringLiteral(" WHERE \"Complete\" = 0 "),
                           QStringLiteral("[Grid]"), QString::number(searchID)}));
    grid.Opens = false;
    // This form gets its SQL directly instead of looking the view up by name. With Opens false the
    // grid reports that its query is not active, so the result is false.
    EXPECT_FALSE(Normal->ShowGrid(QStringLiteral("Broken"), QStringLiteral(" WHERE ("), QString(), searchID));
    EXPECT_EQ(Timed().last(),
              QStringLiteral("SQLStr for View \"Broken\" badly formated. ERR uEntities 1618"));
    // The log entry adds the save ID, which the message on screen leaves out. The two texts are
    // also spelled differently, and each is compared as it stands.
    EXPECT_TRUE(LoggedMessages.contains(
        QStringLiteral("Error: SQLStr for View \"Broken\" badly formatted. SaveID: %1").arg(searchID)));
}

TEST_F(TRunActionsTest, DataViewerOutlineIsARowOfItsOwn)
{
    LoadAll();
    Normal = BusinessObjectByName(QStringLiteral("TstNormal"));
    // Registered before the row is added, so the clean-up is already in place if a later check
    // ends the test early.
    Cleanup << QStringLiteral("DELETE FROM \"Resources\" WHERE \"LinkTable\" = 'TstNormal'");
    Responder.Answer(true);
    Normal->AddSystemDataViewer();
    // A separate connection reads the row with the highest ID, so the outline must really be
    // stored on the server and not just held by the object.
    const TEngineResult row = SideConnection()->Query(
        QStringLiteral("SELECT \"ID\", \"SQLStr\", \"ComponentID\" FROM \"Resources\" WHERE \"LinkTable\" = "
                       "'TstNormal' ORDER BY \"ID\" "
                       "DESC LIMIT 1"));
    ASSERT_EQ(row.Rows.size(), 1);
    EXPECT_TRUE(row.Rows[0][1].toString().contains(QLatin1String(" FROM \"TstNormal\" \r")));
    TvqBusinessObject *resources = BusinessObjectByName(QStringLiteral("Resources"));
    ASSERT_TRUE(resources);
    // The Resources object is left standing on the new row.
    EXPECT_EQ(resources->ID(), row.Rows[0][0].toInt());
    // A no adds nothing.
    Responder.Answer(false);
    Normal->AddSystemDataViewer();
    // The count is still 1 after the second call, which also shows that the first call added a
    // single row.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"Resources\" WHERE \"LinkTable\" = 'TstNormal'")),
              1);
}
