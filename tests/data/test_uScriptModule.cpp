// The script module: scripts that read and write through Q (in memory and on the server), a
// syntax error (its line reported, nothing run), RunSQL failing without stopping the script,
// RunScript, Confirm through the responder, errors reaching the caller, and the global unit.
#include "data/uScriptModule.h"

#include "data/uDB.h"
#include "data/uQuery.h"
#include "db_fixture.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"

#include <QWidget>

namespace {

// The fixture object is rebuilt for each test, so Mem and Side start fresh every time. Rows in the
// test database can outlive a test, which is why MakeItems replaces its table instead of assuming
// it is absent.
class ScriptTest : public TDBTest
{
  protected:
    // Alpha 1.5, Beta 2, Gamma 3 with IDs 1 to 3.
    void FillMemory()
    {
        // The field definitions come before CreateDataSet, which builds the dataset from them. A
        // test that fills Mem a second time has to call Close and ClearFieldDefs first, as the
        // Confirm test does.
        Mem.AddFieldDef(QStringLiteral("ID"), ftInteger);
        Mem.AddFieldDef(QStringLiteral("Name"), ftString, 40);
        Mem.AddFieldDef(QStringLiteral("Amount"), ftFloat);
        Mem.AddFieldDef(QStringLiteral("Active"), ftBoolean);
        Mem.AddFieldDef(QStringLiteral("Due"), ftDateTime);
        Mem.AddFieldDef(QStringLiteral("Note"), ftString, 80);
        Mem.CreateDataSet();
        const QList<QPair<QString, double>> rows = {{"Alpha", 1.5}, {"Beta", 2}, {"Gamma", 3}};
        for (int i = 0; i < rows.size(); ++i) {
            Mem.Append();
            // IDs are i + 1, so Alpha is 1 and Gamma is 3. Active, Due and Note are left unset;
            // several tests rely on Note being null until a script writes to it.
            Mem.FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
            Mem.FieldByName(QStringLiteral("Name"))->SetAsString(rows[i].first);
            Mem.FieldByName(QStringLiteral("Amount"))->SetAsFloat(rows[i].second);
            Mem.Post();
        }
        // Leaves the cursor on Alpha. Tests that read a field or the module's ID without moving
        // first depend on this position.
        Mem.First();
    }
    // A table of the test database with rows 1 (a, 1), 2 (b, 2), read through a live query.
    void MakeItems()
    {
        ConnectToTestDatabase();
        // The name is created in quotes, while the scripts write ScriptItems without them, so
        // those tests also need the engine to match an unquoted name to this table.
        ASSERT_ENGINE(Side->Exec(QStringLiteral("CREATE OR REPLACE TABLE \"ScriptItems\" (\"ID\" INT PRIMARY "
                                                "KEY, \"Name\" VARCHAR(40), \"Qty\" INT)")));
        ASSERT_ENGINE(
            Side->Exec(QStringLiteral("INSERT INTO \"ScriptItems\" VALUES (1, 'a', 1), (2, 'b', 2)")));
    }
    // Reads the table over Side instead of through the query or module under test, so the result
    // shows what reached the server. ORDER BY keeps the list comparable: row (1, a, 10) becomes "1
    // a 10".
    QStringList Items()
    {
        QStringList rows;
        for (const auto &r :
             Side->Query(
                     QStringLiteral("SELECT \"ID\", \"Name\", \"Qty\" FROM \"ScriptItems\" ORDER BY \"ID\""))
                 .Rows)
            rows << QStringLiteral("%1 %2 %3").arg(r[0].toInt()).arg(r[1].toString()).arg(r[2].toInt());
        return rows;
    }
    // Exceptions from Execute pass straight through, which lets callers wrap Run in
    // EXPECT_NO_THROW or a try block.
    void Run(TDM &aModule, const QString &aScript)
    {
        aModule.SetScriptContent(aScript);
        aModule.Execute();
    }

    // Modules get a pointer to this dataset through SetQ. As a fixture member it outlives the TDM
    // objects, which are locals of the test bodies.
    TMemDataSet Mem;
    std::unique_ptr<TEngineConnection> Side = SideConnection();
};

} // namespace

TEST_F(ScriptTest, ScriptReadsAndWritesAnInMemoryDatasetThroughQ)
{
    FillMemory();
    TDM dm;
    dm.SetQ(&Mem);
    // One script covers reading, locating, editing, appending and deleting. The loop adds 1.5 + 2
    // + 3 = 6.5 and looks the field up as 'name', so field lookup must ignore case. The sum and
    // the joined names are then written to Beta's Note.
    Run(dm,
        QStringLiteral(
            "var total = 0, names = [];\n"
            "Q.First();\n"
            "while (!Q.Eof) { total += Q.FieldByName('Amount').AsFloat; "
            "names.push(Q.FieldByName('name').AsString); Q.Next(); }\n"
            "Q.Locate('Name', 'Beta');\n"
            "Q.Edit(); Q.FieldByName('Note').AsString = 'seen ' + names.join('/') + ' ' + total; Q.Post();\n"
            "Q.Append(); Q.FieldByName('ID').AsInteger = 4; Q.FieldByName('Name').Value = 'Delta';\n"
            "Q.FieldByName('Active').AsBoolean = true; Q.FieldByName('Due').AsDateTime = new Date(2024, 0, "
            "31, 12, 0, 0);\n"
            "Q.Post();\n"
            "if (Q.Locate('Name', 'gam', [loCaseInsensitive, loPartialKey])) Q.Delete();\n"
            "Dialogs.ShowMessage('ID ' + DM.ID + ' of ' + DM.RecordCount + ', state ' + Q.State + ', browse "
            "' + dsBrowse +\n"
            "  ', active ' + Q.Active + ', null ' + Q.FieldByName('Note').IsNull + ', ' + "
            "(Q.FindField('Nope') === null));\n"));
    // Three rows plus Delta minus Gamma leaves 3. After the delete the current row has to be
    // Delta, hence ID 4 and a null Note, and state 1 equals dsBrowse because each edit was posted.
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{"ID 4 of 3, state 1, browse 1, active true, null true, true"});
    ASSERT_TRUE(Mem.Locate(QStringLiteral("Name"), QStringLiteral("Beta")));
    EXPECT_EQ(Mem.FieldByName(QStringLiteral("Note"))->AsString(),
              QStringLiteral("seen Alpha/Beta/Gamma 6.5"));
    ASSERT_TRUE(Mem.Locate(QStringLiteral("ID"), 4));
    EXPECT_EQ(Mem.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Delta"));
    EXPECT_TRUE(Mem.FieldByName(QStringLiteral("Active"))->AsBoolean());
    // JavaScript counts months from 0, so new Date(2024, 0, 31, 12, 0, 0) is noon on 31 January,
    // in local time on both sides.
    EXPECT_EQ(Mem.FieldByName(QStringLiteral("Due"))->AsDateTime(),
              QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
    // The partial, case-insensitive key 'gam' must have found Gamma for the script to delete it.
    EXPECT_FALSE(Mem.Locate(QStringLiteral("Name"), QStringLiteral("Gamma")));
    EXPECT_FALSE(dm.Running());
}

TEST_F(ScriptTest, ScriptEditsRowsOfTheServerAndTheRoutinesMoveItsDataset)
{
    MakeItems();
    TvqQuery q;
    // The script edits through this query, so an updatable result is requested before the query
    // opens.
    q.SetRequestSensitive(true);
    q.RefreshData(QStringLiteral("SELECT \"ID\", \"Name\", \"Qty\" FROM \"ScriptItems\" ORDER BY \"ID\""));
    ASSERT_TRUE(q.Active());
    TDM dm;
    dm.SetQ(&q);
    // The bare First, Next and Refresh act on Q. The loop turns quantities 1 and 2 into 10 and 20.
    // RunSQL then renames row 2 without going through the dataset, so Refresh is needed before
    // First and Next can show 'changed' with ID 2.
    Run(dm, QStringLiteral("First();\n"
                           "while (!Q.Eof) { Q.Edit(); Q.FieldByName('Qty').AsInteger = "
                           "Q.FieldByName('Qty').AsInteger * 10; Q.Post(); Next(); }\n"
                           "RunSQL(\"UPDATE ScriptItems SET Name = 'changed' WHERE ID = 2\");\n"
                           "Refresh(); First(); Next();\n"
                           "Dialogs.ShowMessage(Q.FieldByName('Name').AsString + ' ' + DM.ID);\n"));
    EXPECT_EQ(Items(), (QStringList{"1 a 10", "2 changed 20"}));
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{"changed 2"});
    // By default a failing RunSQL does not throw, so an empty error log is what shows that the
    // update succeeded.
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

TEST_F(ScriptTest, SyntaxErrorIsReportedWithItsLineAndNothingRuns)
{
    FillMemory();
    TDM dm;
    dm.SetQ(&Mem);
    QWidget editor;
    dm.SynEdit = &editor;
    QList<int> caret;
    dm.OnErrorPosition = [&](int aLine, int aColumn) { caret = {aLine, aColumn}; };
    dm.SetScriptContent(QStringLiteral("Q.Edit(); Q.FieldByName('Note').AsString = 'ran'; Q.Post();\n"
                                       "\n"
                                       "Q.First(;\n"));
    const QString error = dm.TestScript();
    EXPECT_TRUE(error.startsWith(QStringLiteral("SyntaxError"))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(", line 3"))) << error.toStdString();
    EXPECT_EQ(dm.ErrorLine(), 3);
    EXPECT_EQ(caret, (QList<int>{3, 1}));

    // Drops the dialogs recorded so far, so that Told below shows just what Execute asks.
    Responder.Asked.clear();
    dm.Execute();
    // A script that does not compile is reported in a dialog and Execute returns normally. Errors
    // raised while a script runs are thrown to the caller instead.
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{QStringLiteral("SCRIPT DID NOT COMPILE\r") + error});
    EXPECT_TRUE(Mem.FieldByName(QStringLiteral("Note"))->IsNull()) << "nothing of the script ran";
    EXPECT_FALSE(dm.Running());

    dm.SetScriptContent(QStringLiteral("var ok = 1;"));
    EXPECT_EQ(dm.TestScript(), TDM::CompiledOK);

    // A text that closes a function wrapper and opens another must not run while it is checked.
    dm.SetScriptContent(QStringLiteral("});\nQ.Edit(); Q.FieldByName('Note').AsString = 'ran'; Q.Post();\n"
                                       "(function () {"));
    // Taken as it stands, the leading "});" is a syntax error. Pasted between "(function () {" and
    // "})" it would close the wrapper, leave the middle line as top-level code and open a second
    // function, so the whole would parse and the edit would run.
    EXPECT_NE(dm.TestScript(), TDM::CompiledOK);
    EXPECT_TRUE(Mem.FieldByName(QStringLiteral("Note"))->IsNull()) << "nothing of the script ran";
}

TEST_F(ScriptTest, FailingRunSQLGoesToTheMessageLogAndTheScriptGoesOn)
{
    MakeItems();
    TDM dm;
    EXPECT_NO_THROW(Run(
        dm,
        QStringLiteral("RunSQL('INSERT INTO NoSuchScriptTable VALUES (1)');\n"
                       "RunSQL(\"INSERT INTO ScriptItems (ID, Name, Qty) VALUES (10, 'after', 1)\");\n")));
    // ID 10 sorts after the two starting rows, so it is at index 2. value() gives an empty string
    // if the insert is missing, which fails the comparison without an out-of-range access.
    EXPECT_EQ(Items().value(2), QStringLiteral("10 after 1"));
    // Asserted, because first() below needs a non-empty list.
    ASSERT_EQ(LoggedErrors.size(), 1);
    EXPECT_TRUE(LoggedErrors.first().contains(QLatin1String("NoSuchScriptTable")))
        << LoggedErrors.first().toStdString();
    EXPECT_TRUE(LoggedErrors.first().contains(QLatin1String("raised an error")))
        << LoggedErrors.first().toStdString();
}

TEST_F(ScriptTest, AModuleThatStopsAtAFailureEndsTheRunWithTheServersError)
{
    MakeItems();
    TDM dm;
    // With this set, the same failing statement as in the previous test throws out of Execute
    // instead of being logged and passed over.
    dm.SetStopAtFailure(true);
    try {
        Run(dm,
            QStringLiteral("RunSQL('INSERT INTO NoSuchScriptTable VALUES (1)');\n"
                           "RunSQL(\"INSERT INTO ScriptItems (ID, Name, Qty) VALUES (10, 'after', 1)\");\n"));
        // Reached only when Run returns normally. ADD_FAILURE records the failure without
        // throwing, so the handler below does not catch it.
        ADD_FAILURE() << "the run went on";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("NoSuchScriptTable"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Items().size(), 2) << "nothing after the failed statement ran";
}

TEST_F(ScriptTest, RunScriptSendsOneEngineScriptAndSaysSo)
{
    MakeItems();
    TDM dm;
    // The doubled backslash leaves \r for the script to interpret, which puts a carriage return
    // between the two statements. A real line break inside the quotes would be a JavaScript syntax
    // error.
    Run(dm, QStringLiteral("RunScript(\"INSERT INTO ScriptItems VALUES (20, 'x', 1);\\r"
                           "UPDATE ScriptItems SET Qty = 5 WHERE ID = 1;\");\n"));
    EXPECT_EQ(Items(), (QStringList{"1 a 5", "2 b 2", "20 x 1"}));
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Script run")));
}

TEST_F(ScriptTest, ConfirmAsksThroughTheDialogService)
{
    for (const bool yes : {true, false}) {
        // The second pass needs an empty dataset again, without the notes written by the first. On
        // the first pass this closes a dataset that was not yet opened, so Close has to accept
        // that.
        Mem.Close();
        Mem.ClearFieldDefs();
        FillMemory();
        Responder.Asked.clear();
        Responder.AnswerFor(TvqDialogKind::Check, yes);
        TDM dm;
        dm.SetQ(&Mem);
        Run(dm, QStringLiteral("if (Confirm('Mark every row?')) { First(); while (!Q.Eof) { Q.Edit();\n"
                               "  Q.FieldByName('Note').AsString = 'marked'; Q.Post(); Next(); } }\n"));
        EXPECT_EQ(Told(TvqDialogKind::Check), QStringList{"Mark every row?"});
        // The last row is checked because it is marked only if the loop got all the way through.
        // When the answer is no, the unset Note reads as an empty string.
        Mem.Last();
        EXPECT_EQ(Mem.FieldByName(QStringLiteral("Note"))->AsString(),
                  yes ? QStringLiteral("marked") : QString());
    }
}

TEST_F(ScriptTest, ErrorsReachTheCallerOfExecute)
{
    FillMemory();
    TDM dm;
    dm.SetQ(&Mem);
    dm.SetScriptContent(QStringLiteral("   \n  "));
    try {
        dm.Execute();
        ADD_FAILURE() << "a blank script runs nothing and says so";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No Script Content set for the Scripting Module, cannot continue."));
    }
    // The dataset's own error comes back as it was raised.
    dm.SetScriptContent(QStringLiteral("var x = 1;\nQ.FieldByName('Nope').AsString;\n"));
    // The dataset's exception must cross the script engine with its C++ type intact; a general
    // script error with the same text would fail here.
    EXPECT_THROW(dm.Execute(), EDatabaseError);
    // Running has to be reset when the run ends in an exception too.
    EXPECT_FALSE(dm.Running());
    try {
        Run(dm, QStringLiteral("var x = 1;\nnoSuchRoutine();\n"));
        ADD_FAILURE() << "a failing script reaches the caller";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ReferenceError"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(", line 2"))) << e.Message().toStdString();
    }
    // A script that handles the error itself goes on.
    EXPECT_NO_THROW(Run(
        dm, QStringLiteral(
                "try { Q.FieldByName('Nope').AsString; } catch (e) { Dialogs.ShowMessage(e.message); }")));
    // The script's catch block sees the plain dataset message, with no type or line number added
    // to it.
    EXPECT_EQ(Told(TvqDialogKind::Message).value(0), QStringLiteral("Field 'Nope' not found"));
}

TEST_F(ScriptTest, ModuleIDAndTheGlobalUnitOfTheLatestModule)
{
    FillMemory();
    TMemDataSet noID;
    noID.AddFieldDef(QStringLiteral("Name"), ftString, 10);
    noID.CreateDataSet();
    TDM first;
    EXPECT_EQ(first.ID(), -1) << "no dataset";
    first.SetQ(&noID);
    EXPECT_EQ(first.ID(), -1) << "no ID column";
    first.SetQ(&Mem);
    // The ID comes from the current row of the dataset, here Alpha.
    EXPECT_EQ(first.ID(), 1);

    QObject extra;
    extra.setObjectName(QStringLiteral("Extra"));
    ScriptGlobalUnit().AddObject(extra.objectName(), &extra);
    // typeof gives "undefined" for an unknown name instead of throwing, so the same probe can run
    // with and without Extra.
    const QString probe =
        QStringLiteral("Dialogs.ShowMessage(typeof Extra + ' ' + Q.RecordCount + ' ' + typeof RunSQL);");
    Run(first, probe);
    // Constructing this module is enough to clear the shared global unit; it is not used further.
    // The repeated probe through first loses Extra but still counts 3 rows and finds RunSQL.
    TDM second;
    Run(first, probe);
    // The later module cleared what was registered for the first; the first keeps its own dataset.
    EXPECT_EQ(Told(TvqDialogKind::Message), (QStringList{"object 3 function", "undefined 3 function"}));
}
