// The new business object window's script: golden texts for the window's cases, each script run on
// the test server, where the table, its business-object row, searches and holder rows must appear
// and the registered view script must run; and the window's own rules.
#include "tools_fixture.h"

#include "controls/uBaseSyntaxEdit.h"
#include "controls/uSQLParser.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "tests/support/ServerFixture.h"
#include "tests/testmain/TestPaths.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uCreateBusinessObjectForm.h"
#include "tools/uDBModeller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// One row of the script test: the file with the expected text, a function that changes the default
// options, and what the server must hold once the script has run. The three counts are rows whose
// LinkTable is the new table, and Letter is the expected BusObjType.
struct TWizardCase
{
    const char *Golden;
    std::function<void(TBusinessObjectScriptOptions &)> Set;
    int Searches, TypesRows, StatusRows;
    const char *Letter;
};

// Reads from the data folder beside this source file. A file that can't be opened gives a null
// string, so the comparison fails and prints the script that was made.
QString Golden(const QString &aName)
{
    QFile f(TestSourceFolder(__FILE__) + QStringLiteral("/data/") + aName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces the whole file. The test calls this before it reads the file back, so in a writing run
// the script is compared with the text just written.
void WriteGolden(const QString &aName, const QString &aText)
{
    QFile f(TestSourceFolder(__FILE__) + QStringLiteral("/data/") + aName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(aText.toUtf8());
}

// Unescaped this reads Wo'r"k\s Ünï. The single quote would end a string literal, the double quote
// a quoted identifier, and the backslash can start an escape inside a literal; the blank and the
// accented letters need quoting and UTF-8 to come through.
const QString Hostile = QStringLiteral("Wo'r\"k\\s Ünï");

// The list is built on the first call and shared by the test bodies and the generator of their
// names. A case is known by its position here, so a new entry also needs a higher end in the Range
// of the instantiation.
const QList<TWizardCase> &Cases()
{
    static const QList<TWizardCase> cases = {
        {"wizard_name_alone.sql",
         [](TBusinessObjectScriptOptions &o) { o.Name = QStringLiteral("WizGadgets"); }, 2, 0, 0, "N"},
        {"wizard_no_datecreated.sql",
         [](TBusinessObjectScriptOptions &o) {
             // Without DateCreated one search fewer is expected: 1, against 2 for the case that
             // sets the name alone.
             o.Name = QStringLiteral("WizPlain");
             o.DateCreated = false;
         },
         1, 0, 0, "N"},
        {"wizard_types_and_status.sql",
         [](TBusinessObjectScriptOptions &o) {
             o.Name = QStringLiteral("WizContracts");
             o.FieldName = true;
             o.Status = true;
             o.Types = true;
             // The empty entry and the blank one at the end are dropped, which leaves two names
             // and so two rows in Types.
             o.TypeIDs = QStringLiteral("ContractsTypeID,,PriorityTypeID, ");
         },
         3, 2, 1, "N"},
        {"wizard_people_child.sql",
         [](TBusinessObjectScriptOptions &o) {
             o.Name = QStringLiteral("WizPlans");
             o.Child = true;
             o.ParentTable = QStringLiteral("People");
             o.ParentField = QStringLiteral("PeopleID");
             o.AuthorID = true;
             o.StaffID = true;
             // The window opens this tick once StaffID is ticked, so the case sets both.
             o.StaffIDCurrentUser = true;
             o.StaffResponsibleID = true;
             o.OtherLinkedTables = QStringLiteral("Organisations");
         },
         2, 0, 0, "C"},
        {"wizard_hostile_names.sql",
         [](TBusinessObjectScriptOptions &o) {
             o.Name = Hostile;
             o.FieldName = true;
             o.OID = true;
             o.Description = true;
             o.Memo = true;
             o.Comment = true;
             // With LinkID set, the test's own insert must name LinkTable and LinkID instead of
             // giving an empty row.
             o.LinkID = true;
             o.DateDone = true;
             o.DateStart = true;
             o.DateEnd = true;
             o.DiaryScript = true;
             o.Current = true;
             o.Complete = true;
             o.Value = true;
             o.Quantity = true;
             // Gives two fields, not three: the quotes keep the comma inside "Due, Date", and the
             // second field is Ä'Day.
             o.Dates = QStringLiteral("\"Due, Date\",Ä'Day");
             o.TickBoxes = QStringLiteral("Is\\Done");
             o.Float = QStringLiteral("We\"ight");
             o.Decimal = QStringLiteral("Pri'ce");
             o.Distinct = QStringLiteral("Colour");
             o.IDList = QStringLiteral("Tags");
             o.Types = true;
             o.TypeIDs = QStringLiteral("Ünï'TypeID");
         },
         3, 1, 0, "N"},
        {"wizard_extension.sql",
         [](TBusinessObjectScriptOptions &o) {
             o.Name = QStringLiteral("WizDetails");
             // An extension row does not get an ID of its own but shares that of its master row,
             // so UID is off.
             o.UID = false;
             o.Extension = true;
             // SetUp makes this table and registers it with the type given here.
             o.MasterTable = QStringLiteral("WizMaster");
             o.MasterType = QStringLiteral("N");
         },
         2, 0, 0, "E"},
    };
    return cases;
}

// The parameter is an index into Cases(). Side() runs the statements on the server, and SetUp
// provides the tables that a script may expect to find already there.
class TWizardScriptTest : public TToolsDBTest, public ::testing::WithParamInterface<int>
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        Side().Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Staff\" (\"ID\" INT NOT NULL PRIMARY KEY)"));
        Side().Exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"WizMaster\" (\"ID\" INT NOT NULL PRIMARY KEY)"));
        // Deleting before inserting leaves one row of type N, even when an earlier extension case
        // has turned it into M.
        Side().Exec(QStringLiteral("DELETE FROM \"BusinessObjects\" WHERE \"Name\" = 'WizMaster'"));
        Side().Exec(QStringLiteral(
            "INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\") VALUES ('WizMaster', 'N')"));
    }
    // Removes the table and its rows in the four catalog tables. BusinessObjects keeps the table's
    // name in "Name" and the others in "LinkTable"; qstrcmp gives 0 for equal strings, so the
    // first branch means any table but BusinessObjects. The name is bound as a value where it can
    // be, but a table name in DROP can't be bound and is quoted as an identifier instead.
    void Forget(const QString &aName)
    {
        Side().Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(TEngineConnection::QuoteIdentifier(aName)));
        for (const char *t : {"BusinessObjects", "Searches", "Types", "Status"})
            Side().Exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = :N")
                            .arg(QLatin1String(t),
                                 QLatin1String(qstrcmp(t, "BusinessObjects") ? "LinkTable" : "Name")),
                        {{QStringLiteral("N"), aName}});
    }
    // Puts aTable into the text as it stands, so pass plain table names; aName is bound and may
    // hold quotes. A missing result counts as 0.
    int Count(const QString &aTable, const QString &aName)
    {
        return Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"LinkTable\" = :N").arg(aTable),
                   {{QStringLiteral("N"), aName}})
            .Rows.value(0)
            .value(0)
            .toInt();
    }
};

} // namespace

TEST_P(TWizardScriptTest, GoldenScriptRunsAndRegistersTheTable)
{
    const TWizardCase &c = Cases()[GetParam()];
    TBusinessObjectScriptOptions o;
    // The database name and the date are fixed so that the text is the same on every run. The
    // case's own settings come after them and may override them.
    o.DatabaseName = QStringLiteral("Data");
    o.Date = QStringLiteral("16/12/2026");
    c.Set(o);
    const QString script = BusinessObjectScript(o);
    if (qEnvironmentVariableIsSet("HALDEN_WRITE_GOLDEN"))
        WriteGolden(QString::fromUtf8(c.Golden), script);
    // An expectation and not an assertion, so a script whose text differs is still run and shows
    // whether the server takes it.
    EXPECT_EQ(script, Golden(QString::fromUtf8(c.Golden)));

    // Clears what a run that stopped early may have left, since CREATE TABLE would fail on an
    // existing table.
    Forget(o.Name);
    // Comments are stripped before the text is split, and blank pieces are passed over, because
    // the server rejects an empty query.
    for (const QString &statement : SplitSQLScript(TvqBaseSyntaxEdit::StripSQLComments(script)))
        if (!statement.trimmed().isEmpty()) {
            ASSERT_NO_THROW(Side().Exec(statement)) << statement.toStdString();
        }

    const TEngineResult bo = Side().Query(
        QStringLiteral(
            "SELECT \"BusObjType\", \"ViewScript\", \"Color\", \"AddNewButton\" FROM \"BusinessObjects\" "
            "WHERE \"Name\" = :N"),
        {{QStringLiteral("N"), o.Name}});
    // The first row is indexed directly below, so the test has to stop here unless there is
    // exactly one.
    ASSERT_EQ(bo.Rows.size(), 1);
    EXPECT_EQ(bo.Rows[0][0].toString(), QLatin1String(c.Letter));
    EXPECT_EQ(bo.Rows[0][2].toInt(), 16777215);
    EXPECT_EQ(Count(QStringLiteral("Searches"), o.Name), c.Searches);
    EXPECT_EQ(Count(QStringLiteral("Types"), o.Name), c.TypesRows);
    EXPECT_EQ(Count(QStringLiteral("Status"), o.Name), c.StatusRows);
    // The view needs one row to show. An extension takes the ID of a master row, so 7 goes into
    // the master first and then into the extension, and the script must have changed the master's
    // type from N to M. Any other table gets a row of defaults, or the two link columns when
    // LinkID is on.
    if (o.Extension) {
        Side().Exec(QStringLiteral("INSERT INTO \"WizMaster\" VALUES (7)"));
        Side().Exec(QStringLiteral("INSERT INTO \"WizDetails\" (\"ID\") VALUES (7)"));
        EXPECT_EQ(Side()
                      .Query(QStringLiteral(
                          "SELECT \"BusObjType\" FROM \"BusinessObjects\" WHERE \"Name\" = 'WizMaster'"))
                      .Rows.value(0)
                      .value(0)
                      .toString(),
                  QStringLiteral("M"));
    } else {
        // The trigger gives the row its ID.
        Side().Exec(QStringLiteral("INSERT INTO %1 %2")
                        .arg(TEngineConnection::QuoteIdentifier(o.Name),
                             o.LinkID ? QStringLiteral("(\"LinkTable\", \"LinkID\") VALUES ('x', 1)")
                                      : QStringLiteral("() VALUES ()")));
    }
    // The stored view script carries a %s placeholder between blanks, which is not SQL; a single
    // blank in its place makes it a statement that can run.
    const QString view = bo.Rows[0][1].toString().replace(QStringLiteral(" %s "), QStringLiteral(" "));
    TEngineResult rows;
    ASSERT_NO_THROW(rows = Side().Query(view)) << view.toStdString();
    ASSERT_EQ(rows.Rows.size(), 1);
    // The first column is the ID: 7 for the extension, otherwise the value the trigger gave. A
    // null would read as 0 and fail.
    EXPECT_NE(rows.Rows[0][0].toInt(), 0);
    // An assertion that stops the test skips this clean-up, which is why the same call is also
    // made before the script runs.
    Forget(o.Name);
    Side().Exec(QStringLiteral("DELETE FROM \"WizMaster\""));
}

// Range leaves out its end, so this gives 0 to 5, one for each entry of Cases(). A larger end
// would index past the list.
INSTANTIATE_TEST_SUITE_P(Cases, TWizardScriptTest, ::testing::Range(0, 6), [](const auto &info) {
    // The part before the first dot names the test, as wizard_extension.sql gives
    // wizard_extension; GoogleTest accepts letters, digits and underscores in such a name.
    QString name = QString::fromUtf8(Cases()[info.param].Golden).section(u'.', 0, 0);
    return name.toStdString();
});

// Three blanks count as no name at all.
TEST(TWizardScript, BlankNameGivesNothing)
{
    TBusinessObjectScriptOptions o;
    o.Name = QStringLiteral("   ");
    EXPECT_TRUE(BusinessObjectScript(o).isEmpty());
}

// Traced: A is kept, the empty entry dropped, the quoted B, C kept whole, D loses its blanks, and
// the empty entry after the last comma is dropped.
TEST(TWizardScript, CommaEntriesKeepQuotedCommasAndDropBlanks)
{
    EXPECT_EQ(CommaEntries(QStringLiteral("A,,\"B, C\", D ,")), (QStringList{"A", "B, C", "D"}));
}

// Adds nothing to the base fixture; it gives the window's tests a suite name of their own.
class TWizardFormTest : public TToolsDBTest
{
};

// Name becomes part of the test's name and so must be letters, digits or underscores; Set spoils
// the options in one place.
struct TNameCase
{
    const char *Name;
    std::function<void(TBusinessObjectScriptOptions &)> Set;
};

class TWizardNames : public ::testing::TestWithParam<TNameCase>
{
};

// Checks the two functions together: the fault must be described, and the script must come out
// empty instead of holding the bad name.
TEST_P(TWizardNames, ANameTheDatabaseCannotHoldGivesNoScript)
{
    TBusinessObjectScriptOptions o;
    // The starting options hold a plain name, so a fault can come from nothing but the case's own
    // change.
    o.Name = QStringLiteral("WizM");
    o.DatabaseName = QStringLiteral("Data");
    GetParam().Set(o);
    EXPECT_FALSE(ScriptNameFault(o).isEmpty());
    EXPECT_TRUE(BusinessObjectScript(o).isEmpty());
}

// The line feed matters because it ends a "--" comment, and what follows would then run as a
// statement. The other cases are characters a name can't hold, such as NUL or the emoji outside
// the basic plane, and a name of 65 characters, one more than the server allows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TWizardNames,
    ::testing::Values(
        TNameCase{
            "LineFeedEndsThePublishComment",
            [](TBusinessObjectScriptOptions &o) { o.Name = QStringLiteral("WizM\nDROP TABLE `HP`!\n--"); }},
        TNameCase{"NulInTheName", [](TBusinessObjectScriptOptions &o) { o.Name += QChar(0); }},
        TNameCase{"TabInADateField",
                  [](TBusinessObjectScriptOptions &o) { o.Dates = QStringLiteral("Due\tDate"); }},
        TNameCase{"EmojiInATickBox",
                  [](TBusinessObjectScriptOptions &o) { o.TickBoxes = QStringLiteral("Done\U0001F600"); }},
        TNameCase{"LongerThan64", [](TBusinessObjectScriptOptions &o) { o.Float = QString(65, u'w'); }},
        TNameCase{"CarriageReturnInTheParentField",
                  [](TBusinessObjectScriptOptions &o) {
                      // The child tick and the parent table are set too, so that the parent field
                      // is in use when its carriage return is looked for.
                      o.Child = true;
                      o.ParentTable = QStringLiteral("People");
                      o.ParentField = QStringLiteral("PeopleID\r");
                  }},
        TNameCase{"LineFeedInALinkedTable",
                  [](TBusinessObjectScriptOptions &o) { o.OtherLinkedTables = QStringLiteral("Org\nx"); }}),
    [](const ::testing::TestParamInfo<TNameCase> &aInfo) { return std::string(aInfo.param.Name); });

// Blanks inside an entry belong to the name: "Due Date" stays one field and must appear quoted in
// the script, and "Hp Items TypeID" gives a single reference to Types, not three.
TEST(TWizardScript, FieldListsSplitAtCommasOnlyAndNamesWithBlanksAreQuoted)
{
    EXPECT_EQ(CommaEntries(QStringLiteral("Due Date, Next Visit ,\"A, B\", \"C\"")),
              (QStringList{"Due Date", "Next Visit", "A, B", "C"}));
    TBusinessObjectScriptOptions o;
    o.Name = QStringLiteral("Hp Items");
    o.Dates = QStringLiteral("Due Date");
    o.Types = true;
    o.TypeIDs = QStringLiteral("Hp Items TypeID");
    const QString script = BusinessObjectScript(o);
    EXPECT_TRUE(script.contains(QStringLiteral("  \"Due Date\" DATE, "))) << script.toStdString();
    // This text would appear if the list were split at blanks.
    EXPECT_FALSE(script.contains(QStringLiteral("\"Due\" DATE")));
    EXPECT_EQ(script.count(QStringLiteral("REFERENCES \"Types\"")), 1);
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE TABLE \"Hp Items\"")));
}

// Walks one window through its rules in order, each step resting on the state left by the step
// before, so steps can't be moved freely.
TEST_F(TWizardFormTest, NameEnablesTheGroupsAndTheTicksFollowTheirRules)
{
    TCreateBusinessObjectForm form;
    EXPECT_FALSE(form.gbParenting->isEnabled());
    EXPECT_TRUE(form.cxGroupBox2->isEnabled());
    form.edtName->setText(QStringLiteral("Jobs"));
    EXPECT_TRUE(form.gbOther->isEnabled());
    // The first click on UID ticks Extension and opens the master table; the second takes the tick
    // back and leaves the master table empty.
    form.cbUID->click();
    EXPECT_TRUE(form.cbExtension->isChecked());
    EXPECT_TRUE(form.cmMasterTable->isEnabled());
    form.cbUID->click();
    EXPECT_FALSE(form.cbExtension->isChecked());
    EXPECT_TRUE(form.cmMasterTable->currentText().isEmpty());
    // Ticking Types proposes the name with TypeID behind it, here Jobs and so JobsTypeID.
    form.cbTypes->click();
    EXPECT_EQ(form.edtTypeID->text(), QStringLiteral("JobsTypeID"));
    EXPECT_TRUE(form.edtTypeID->isEnabled());
    // The parent table is entered before the tick, because the tick derives the parent field from
    // it: People gives PeopleID.
    form.cmParentTable->setEditText(QStringLiteral("People"));
    form.cbChild->click();
    EXPECT_EQ(form.edtParentField->text(), QStringLiteral("PeopleID"));
    form.cbStaffID->click();
    EXPECT_TRUE(form.cbStaffIDCurrentUser->isEnabled());
    // An emptied name differs from one not yet typed: cxGroupBox2 was enabled when the window
    // opened and is disabled now.
    form.edtName->clear();
    EXPECT_FALSE(form.cxGroupBox2->isEnabled());
}

TEST_F(TWizardFormTest, ControlCharactersAreRefusedWhereTheyAreTyped)
{
    TCreateBusinessObjectForm form;
    form.edtName->setFocus();
    // insert() goes through the edit's input check, as typing does. A refused insert is dropped
    // whole, not just its bad character: Wiz stays, the next two add nothing, not even the M, and
    // Jobs gives WizJobs.
    form.edtName->insert(QStringLiteral("Wiz"));
    form.edtName->insert(QStringLiteral("M\nDROP TABLE `HP`!\n--"));
    form.edtName->insert(QString(QChar(0)));
    form.edtName->insert(QStringLiteral("Jobs"));
    EXPECT_EQ(form.edtName->text(), QStringLiteral("WizJobs"));
    form.edtDates->insert(QStringLiteral("Due Date, Next\tVisit"));
    form.edtDates->insert(QStringLiteral("Due Date, Next Visit"));
    EXPECT_EQ(form.edtDates->text(), QStringLiteral("Due Date, Next Visit"));
    form.edtFloat->insert(QStringLiteral("Weight\U0001F600"));
    EXPECT_TRUE(form.edtFloat->text().isEmpty());

    // Text put there by other means is refused when the script is made, by the window's button.
    for (int press = 1; press <= 2; ++press) {
        // setText() is not held back by a validator, so the bad name does reach the edit and the
        // button has to refuse it. Each of the two presses must tell its own message.
        form.edtName->setText(QStringLiteral("WizM\nDROP TABLE `HP`!\n--"));
        form.btnShowScript->click();
        EXPECT_TRUE(form.SyntaxMemo->text().isEmpty());
    }
    const QStringList told = Told(TvqDialogKind::Message);
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains(QStringLiteral("holds a control character: no script created")))
        << told[0].toStdString();
}

TEST_F(TWizardFormTest, AnEditedScriptIsKeptWhenTheUserSaysNo)
{
    TCreateBusinessObjectForm form;
    form.edtName->setText(QStringLiteral("Jobs"));
    form.ShowScriptClick();
    EXPECT_TRUE(form.SyntaxMemo->text().contains(QStringLiteral("CREATE TABLE \"Jobs\"")));
    EXPECT_EQ(form.Pages->currentIndex(), 1);
    form.SyntaxMemo->setText(QStringLiteral("-- mine"));
    // Set by hand to stand for an edit by the user, which makes the window ask before it replaces
    // the text; the answer no keeps it.
    form.SyntaxMemoModified = true;
    Responder.Answer(false);
    EXPECT_EQ(form.GeneratedScript(), QStringLiteral("-- mine"));
    EXPECT_EQ(form.ResultScript(), QStringLiteral("-- mine"));
    form.edtName->setText(QStringLiteral("  "));
    form.SyntaxMemo->clear();
    EXPECT_TRUE(form.GeneratedScript().isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("User has not added anything ... no script created")));
}

TEST_F(TWizardFormTest, TheUtilityAndTheModellerTakeTheWindowsScript)
{
    // Makes a driver that types the name and accepts without pressing a button. The name is
    // captured by value because the driver runs later, when the dialog opens. The cast is
    // unchecked, so the next dialog has to be this window.
    auto name = [](const QString &aName) {
        return [aName](QDialog &aDialog) {
            static_cast<TCreateBusinessObjectForm &>(aDialog).edtName->setText(aName);
            return int(QDialog::Accepted);
        };
    };
    TfrmDBManagementUtility utility(nullptr);
    // Text already in the editor must stay, with the new script added behind it after an empty
    // line.
    utility.SQLEdit->setText(QStringLiteral("KEEP"));
    Drivers << name(QStringLiteral("WizJobs"));
    utility.CreateBusinessObjectClick();
    EXPECT_TRUE(utility.SQLEdit->text().startsWith(
        QStringLiteral("KEEP\r\r--NEW BUSINESS OBJECT SCRIPT--\r--  Brevan Create Business Object")));
    EXPECT_TRUE(utility.SQLEdit->text().contains(QStringLiteral("CREATE TABLE \"WizJobs\"")));

    QWidget page;
    // The page is the modeller's parent and deletes it.
    auto *modeller = new TvqDBModeller(&page);
    Drivers << name(QStringLiteral("WizTasks"));
    // The modeller asks before it takes the script, and its question must name the new table.
    Responder.Answer(true);
    modeller->CreateNewBusinessObject();
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).last().Text.contains(QStringLiteral("\"WizTasks\"")));
    EXPECT_TRUE(
        modeller->ExecScriptMemo()->text().startsWith(QStringLiteral("--  Brevan Create Business Object")));
    EXPECT_TRUE(modeller->ExecScriptMemo()->text().contains(QStringLiteral("CREATE TABLE \"WizTasks\"")));
}
