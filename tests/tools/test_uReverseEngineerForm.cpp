// The creation script: its parts and fixed texts as ticked, and, run into fresh databases, a schema
// and framework rows equal to the source's.
#include "tools_fixture.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uFileStores.h"
#include "data/uPasswordHash.h"
#include "platform/catalog/Catalog.h"
#include "tests/support/ServerFixture.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uReverseEngineerForm.h"
#include "tools/uSchemaCompare.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Fixture for the creation script. A test ticks the parts it wants on Form, takes the text from
// CreationScript, and either searches it or runs it into a fresh database with RunInto. Rows and
// Behaviour then read source and copy in the same way, each over a connection of its own, so the
// two results can be compared directly.
class TReverseEngineerTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        Form = std::make_unique<TfrmReverseEngineer>(nullptr);
    }
    void TearDown() override
    {
        // The form goes before the base teardown, while what it was built on is still there.
        Form.reset();
        TToolsDBTest::TearDown();
    }
    // Clears all ten part boxes first, so the defaults do not leak into the script. setChecked()
    // sends no clicked signal, so handlers that wait for a click do not run here.
    void TickOnly(std::initializer_list<QCheckBox *> aBoxes)
    {
        for (QCheckBox *box : {Form->cbSystemDBCreate, Form->cbUID, Form->cbIF, Form->cbIFT, Form->cbMBO,
                               Form->cbBOT, Form->cbV, Form->cbSJ, Form->chSRS, Form->cbFTR})
            box->setChecked(false);
        for (QCheckBox *box : aBoxes)
            box->setChecked(true);
    }
    // The script pointed at another database and run by the program's script runner; the lines of
    // its result that tell of errors.
    QStringList RunInto(const QString &aScript, const QString &aDatabase)
    {
        QString script = aScript;
        // The script names its database in a USE statement. Without this replacement it would run
        // against the source itself.
        script.replace(QStringLiteral("USE \"%1\"!").arg(TestDatabase()),
                       QStringLiteral("USE \"%1\"!").arg(aDatabase));
        // The runner gives back one text whose lines end in a carriage return, so it is split
        // there and not at line feeds.
        const QString result = DBObject()->ExecuteMultipartSQLStatementOrScript(script);
        // The script's USE moves the session to the other database; if it stayed there, later
        // steps would work on the wrong one.
        EXPECT_EQ(DBObject()->Connection()->Database(), TestDatabase())
            << "the session is back in its database";
        QStringList errors;
        for (const QString &line : result.split(u'\r'))
            if (line.contains(QLatin1String("error"), Qt::CaseInsensitive))
                errors << line;
        return errors;
    }
    // The rows of a table without the columns a copy gives new values.
    QList<QVector<QVariant>> Rows(const QString &aDatabase, const QString &aTable, bool aWithID)
    {
        const auto c = TestConnection(aDatabase);
        // The list serves both as selection and as sort order, so two tables with equal rows give
        // equal lists however they are stored. Pass aWithID as false for tables whose rows get new
        // IDs in the copy.
        QStringList columns;
        for (const TCatalogColumn &column : TCatalog(*c).Columns(aTable))
            if ((aWithID || column.Name != QLatin1String("ID")) &&
                column.Name != QLatin1String("DateCreated"))
                columns << TEngineConnection::QuoteIdentifier(column.Name);
        return c
            ->Query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                        .arg(columns.join(QStringLiteral(", ")), TEngineConnection::QuoteIdentifier(aTable)))
            .Rows.toList();
    }
    // Every trigger and routine of a database by what it does: name, table, time, parameters, body.
    static std::string Behaviour(const QString &aDatabase)
    {
        const auto c = TestConnection(aDatabase);
        TCatalog catalog(*c);
        QStringList lines;
        // simplified() reduces each run of white space to one blank, so a different layout of the
        // same body is no difference.
        for (const TCatalogTrigger &t : catalog.Triggers())
            lines << QStringList{t.EngineName, t.TableName, t.ActionTime, t.ActionType,
                                 t.Definition.simplified()}
                         .join(u'|');
        QList<TCatalogRoutine> routines = catalog.Functions();
        routines += catalog.Procedures();
        for (const TCatalogRoutine &r : routines) {
            QStringList params;
            // The mode goes in as its number, so a parameter that changes direction shows up as a
            // difference.
            for (const TCatalogParam &p : r.Params)
                params << p.Name + u' ' + QString::number(int(p.Mode)) + u' ' + p.DataType;
            lines << QStringList{r.Name, params.join(u','), r.ReturnType, r.Description,
                                 r.Definition.simplified()}
                         .join(u'|');
        }
        // Sorted, so the order in which a catalog lists its objects does not matter.
        lines.sort();
        return lines.join(u'\n').toStdString();
    }
    std::unique_ptr<TfrmReverseEngineer> Form;
};

TEST_F(TReverseEngineerTest, DefaultsGiveTheirPartsInOrderAndNothingElse)
{
    EXPECT_FALSE(Form->IncludeSystemDBCreate());
    EXPECT_TRUE(Form->IncludeUIDStartValue());
    EXPECT_EQ(Form->edtUIDValue->text(), QStringLiteral("10000"));
    EXPECT_TRUE(Form->IncludeFuncProcs() && Form->IncludeFrameworkTables() && Form->IncludeMinimalTables() &&
                Form->IncludeFTRows());
    EXPECT_FALSE(Form->IncludeAllOtherTables() || Form->IncludeViews() || Form->IncludeStoresJobs() ||
                 Form->IncludeServerReplicationStores());
    const QString script = Form->CreationScript();
    // Cuts off everything up to the line with "-- GENERATED": the search finds the carriage return
    // that ends it, and + 2 steps over that and one more character.
    const QString header =
        script.mid(script.indexOf(u'\r', script.indexOf(QStringLiteral("-- GENERATED"))) + 2);
    EXPECT_TRUE(header.startsWith(QStringLiteral(
        "-- THIS SCRIPT INCLUDES STATEMENTS TO ADD THE FOLLOWING ELEMENTS TO AN BREVAN DATABASE: --\r"
        "--  * UID Start Value  --\r"
        "--    The \"UIDGenerator\" system table sets the unique ID values for every row in every "
        "data-table.\r"
        "--  For this system these values will start from: 10000. \r"
        "--    NOTE: IF THIS IS A MULTI-SITE SYSTEM, EVERY SERVER INSTANCE MUST HAVE A UNIQUE UID-RANGE.\r"
        "--  * Database Functions and Procedures  --\r"
        "--    These are used in all computation and generation of values in the system, as well as "
        "providing \r"
        "--    many basic features of the system.\r"
        "--  * Framework Data-tables --\r"
        "--    These are the data-tables that hold details of the BusinessObjects structural aspects of the "
        "\r"
        "--    system. \r"
        "--  * Framework table data  --\r"
        "--    This is the actual data to define your system. \r"
        "--    Note that data for Addresses, Comments, EditHistory, EmailAddresses, FilesNotes, HelpItems, \r"
        "--    Images, Links, Phones and Regions are not added.\r\r\r"
        "--  DEFAULT UID VALUES ADDED --\r")))
        << header.left(400).toStdString();
    // One mark for each part, in the order a script must have them: routines before tables, a
    // table before its trigger, and the tables before the rows put into them.
    const QStringList inOrder{QStringLiteral(" VALUES(10000, 1000000)! "),
                              QStringLiteral("FUNCTIONS AND PROCEDURES"),
                              QStringLiteral("CREATE FUNCTION \"UID\""),
                              QStringLiteral("FRAMEWORK TABLES"),
                              QStringLiteral("CREATE TABLE \"Types\""),
                              QStringLiteral("CREATE TRIGGER \"Types_UID\""),
                              QStringLiteral("-- MINIMAL TABLES: Organisations and People --"),
                              QStringLiteral("INSERT INTO \"BusinessObjects\""),
                              QStringLiteral("INSERT INTO \"Resources\""),
                              QStringLiteral(" DELETE FROM BusinessObjects ")};
    // Each search starts where the last mark was found, so a mark that occurs only earlier fails.
    // A missing mark gives -1, and qMax then keeps the old position, so the marks after it are
    // still checked from the right place.
    qsizetype at = 0;
    for (const QString &part : inOrder) {
        const qsizetype found = script.indexOf(part, at);
        EXPECT_GE(found, 0) << part.toStdString() << " after position " << at;
        at = qMax(at, found);
    }
    // Texts of the parts that are not ticked, and "$$", which must have become the statement
    // separator.
    for (const char *absent : {"USE SystemDB!", "ALL OTHER TABLES", "DATABASE VIEWS", "DATABASE STORES",
                               "CREATE STORE \"ExeFiles\"", "$$", "CREATE TABLE \"CIS\""})
        EXPECT_FALSE(script.contains(QString::fromLatin1(absent))) << absent;
}

TEST_F(TReverseEngineerTest, NumbersOfTheUIDRangeAndTheReplicationStores)
{
    // Only the two parts with a number to type in, so that a refusal can come from nothing else.
    TickOnly({Form->cbUID, Form->chSRS});
    struct Case
    {
        QString UID, Stores;
        QString Contains; // '' when refused
        QStringList Absent;
    };
    // The range ends at the next full million above the start: 10000 gives 1000000 and 1999999
    // gives 2000000. A start on the border belongs to the next range, so 2000000 gives 3000000. A
    // value that is no number in either field refuses the whole script.
    const Case cases[] = {
        {"10000", "3", " VALUES(10000, 1000000)! ", {"\"Downloads-4\""}},
        {"1999999", "0", " VALUES(1999999, 2000000)! ", {"\"Downloads-1\""}},
        {"2000000", "1", " VALUES(2000000, 3000000)! ", {"\"Downloads-2\""}},
        {"ten", "1", "", {}},
        {"10000", "three", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.UID + u'/' + c.Stores).toStdString());
        Form->edtUIDValue->setText(c.UID);
        Form->edtReplicationStores->setText(c.Stores);
        // Forgets the messages of earlier cases, so that the count of one below belongs to this
        // case.
        Responder.Asked.clear();
        const QString script = Form->CreationScript();
        if (c.Contains.isEmpty()) {
            // A refusal gives an empty script and exactly one message, not a script with the part
            // left out.
            EXPECT_EQ(script, QString());
            EXPECT_EQ(Told(TvqDialogKind::Message).size(), 1);
            continue;
        }
        EXPECT_TRUE(script.contains(c.Contains));
        EXPECT_TRUE(script.contains(
            QStringLiteral(" CREATE STORE \"ExeFiles\" AS LOCAL PATH 'Stores\\ExeFiles'! \r")));
        // Stores are numbered from 1 to the number typed in: "3" gives Downloads-1 to Downloads-3
        // and no Downloads-4, while "0" gives none and the loop does not run.
        for (int i = 1; i <= c.Stores.toInt(); ++i)
            EXPECT_TRUE(script.contains(QStringLiteral(" CREATE STORE \"Downloads-%1\" AS \r LOCAL PATH "
                                                       "'Stores\\Downloads-%1'!")
                                            .arg(i)));
        for (const QString &absent : c.Absent)
            EXPECT_FALSE(script.contains(absent));
    }
    // The statement is broken over two lines by a carriage return and comes without its closing
    // separator; the parser must still read the path.
    EXPECT_EQ(
        TvqFileStores::ParseCreateStoreStatement(QStringLiteral(" CREATE STORE \"Uploads\" AS \r LOCAL PATH "
                                                                "'Stores\\Uploads' "))
            ->LocalPath,
        QStringLiteral("Stores\\Uploads"))
        << "the store lines run in the script runner";
}

TEST_F(TReverseEngineerTest, TheTwoTableChoicesAreExclusive)
{
    // Uses click() so that the form's handlers run as for a user. Minimal tables start ticked, and
    // ticking the other choice clears them.
    Form->cbBOT->click();
    EXPECT_TRUE(Form->IncludeAllOtherTables());
    EXPECT_FALSE(Form->IncludeMinimalTables());
    // Unticking a choice brings the other back, so there is no state with neither.
    Form->cbBOT->click();
    EXPECT_TRUE(Form->IncludeMinimalTables());
    // The minimal box is ticked at this point, so the click clears it and turns the full tables
    // on.
    Form->cbMBO->click();
    EXPECT_TRUE(Form->IncludeAllOtherTables());
    EXPECT_FALSE(Form->IncludeMinimalTables());
}

TEST_F(TReverseEngineerTest, ACatalogStatementsOwnMarkerBecomesTheSeparatorToo)
{
    // The body holds "$$" inside a string, the same marker the script text uses between statements
    // before it is put into its final form.
    Side().Exec(
        QStringLiteral("CREATE OR REPLACE FUNCTION \"RevMarker\"() RETURNS VARCHAR(10) RETURN 'a$$b'"));
    TickOnly({Form->cbIF});
    const QString script = Form->CreationScript();
    // Dropped as soon as the script is in hand, so it does not stay in the source's schema.
    Side().Exec(QStringLiteral("DROP FUNCTION \"RevMarker\""));
    EXPECT_FALSE(script.contains(QStringLiteral("$$")));
    // The replacement does not spare string constants: 'a$$b' comes out as 'a!b'.
    EXPECT_TRUE(script.contains(QStringLiteral("'a!b'")));
}

TEST_F(TReverseEngineerTest, EveryPartRunIntoAFreshDatabaseGivesTheSourcesSchemaAndRows)
{
    const QString job = QStringLiteral("RevJob");
    // A job that can do no harm: it is disabled, and its condition 1 = 0 matches no row.
    Side().Exec(
        QStringLiteral("CREATE OR REPLACE EVENT \"RevJob\" ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM "
                       "\"EditHistory\" WHERE 1 = 0"));
    // Everything a copy needs from its source. Minimal tables are left out because the full tables
    // include them, and the ID range and replication stores because they are not part of the
    // schema compared.
    TickOnly({Form->cbIF, Form->cbIFT, Form->cbBOT, Form->cbV, Form->cbSJ, Form->cbFTR});
    const QString script = Form->CreationScript();
    const QString fresh = CreateTestDatabase(QStringLiteral("revall"));
    QStringList errors = RunInto(script, fresh);
    // The stores of the server are there already (and remote ones are not made by a statement).
    errors.removeIf([](const QString &e) {
        return e.contains(QLatin1String("already exists")) || e.contains(QLatin1String("STORE"));
    });
    EXPECT_EQ(errors.join(u'\n').toStdString(), "");
    // Tables, keys, indexes and views as the comparison sees them; triggers and routines by what they
    // do (the comparison reads the texts they were first written in).
    QStringList tablesAndViews = SchemaDifference(Side(), TestDatabase(), fresh);
    // Triggers and routines are compared by Behaviour below, and the job is checked by name, so
    // their statements are taken out; what is left must be nothing.
    tablesAndViews.removeIf([](const QString &aStatement) {
        return aStatement.contains(QLatin1String(" TRIGGER ")) ||
               aStatement.contains(QLatin1String(" FUNCTION ")) ||
               aStatement.contains(QLatin1String(" PROCEDURE ")) ||
               aStatement.startsWith(QLatin1String("DROP EVENT"));
    });
    EXPECT_EQ(tablesAndViews.join(QStringLiteral("\n--\n")).toStdString(), "");
    EXPECT_EQ(Behaviour(fresh), Behaviour(TestDatabase()));
    // The event belongs to the source database, so it is removed there; the copy is read
    // afterwards to show that it has one of its own.
    Side().Exec(QStringLiteral("DROP EVENT \"RevJob\""));
    const auto c = TestConnection(fresh);
    EXPECT_EQ(
        c->Query(QStringLiteral("SELECT Name FROM Configuration.Jobs")).Rows.value(0).value(0).toString(),
        job);
    // These rows keep their IDs in the copy, so the IDs are compared too.
    for (const char *table : {"Types", "Status", "Countries"})
        EXPECT_EQ(Rows(fresh, QString::fromLatin1(table), true),
                  Rows(TestDatabase(), QString::fromLatin1(table), true))
            << table;
    // These get new IDs when inserted, so only the other columns have to agree.
    for (const char *table : {"BusinessObjects", "Searches", "Resources"})
        EXPECT_EQ(Rows(fresh, QString::fromLatin1(table), false),
                  Rows(TestDatabase(), QString::fromLatin1(table), false))
            << table;
    // The triggers came with their tables: a new row gets its ID from the generator.
    c->Exec(QStringLiteral("INSERT INTO \"Regions\" (\"Name\") VALUES ('New')"));
    EXPECT_GT(c->Query(QStringLiteral("SELECT \"ID\" FROM \"Regions\" WHERE \"Name\" = 'New'"))
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              0);
}

TEST_F(TReverseEngineerTest, TheMinimalTablesAreThoseOfANewDatabaseAndTheDeveloperHasNoClearPassword)
{
    TickOnly({Form->cbIF, Form->cbIFT, Form->cbMBO});
    const QString script = Form->CreationScript();
    const QString fresh = CreateTestDatabase(QStringLiteral("revmin"));
    // No error is filtered out here, since without the stores and jobs part nothing in the script
    // can already exist on the server.
    EXPECT_EQ(RunInto(script, fresh).join(u'\n').toStdString(), "");
    const auto source = TestConnection(TestDatabase());
    const auto copy = TestConnection(fresh);
    for (const char *table : {"Organisations", "People"}) {
        SCOPED_TRACE(table);
        // Compares the statements that create the tables, since these two come from a fixed text
        // in the script and could drift from the real ones.
        EXPECT_EQ(TCatalog(*copy).CreateSQL(TCatalogObjectType::Table, QString::fromLatin1(table)),
                  TCatalog(*source).CreateSQL(TCatalogObjectType::Table, QString::fromLatin1(table)));
        QStringList copied, original;
        for (const TCatalogTrigger &t : TCatalog(*copy).Triggers(QString::fromLatin1(table)))
            copied << t.EngineName + u' ' + t.Definition.simplified();
        for (const TCatalogTrigger &t : TCatalog(*source).Triggers(QString::fromLatin1(table)))
            original << t.EngineName + u' ' + t.Definition.simplified();
        EXPECT_EQ(copied, original);
    }
    const TEngineResult developer = copy->Query(
        QStringLiteral("SELECT \"ID\", \"Password\", \"SecurityLevelID\", \"FullName\" FROM \"People\""));
    // The script puts in one person only, the developer.
    ASSERT_EQ(developer.Rows.size(), 1);
    EXPECT_GT(developer.Rows[0][0].toInt(), 0);
    const QString stored = developer.Rows[0][1].toString();
    // The expected password depends on the installation: with none set the column must be null,
    // otherwise it must hold a hash that this password verifies against.
    const QString installation = DefaultLogOnPassword();
    if (installation.isEmpty())
        EXPECT_TRUE(developer.Rows[0][1].isNull()) << "no password: the first log-on makes the administrator";
    else
        EXPECT_TRUE(VerifyPasswordHash(installation, stored)) << "its hash, never the clear text";
    EXPECT_EQ(developer.Rows[0][2].toInt(), 100);
    EXPECT_EQ(developer.Rows[0][3].toString(), QStringLiteral("Default Developer"));
    // The text is built from the hash, so the password itself must not occur in it.
    EXPECT_FALSE(TfrmReverseEngineer::MinimalTablesText(HashPassword(QStringLiteral("clear-secret")))
                     .contains(QStringLiteral("clear-secret")));
}

TEST_F(TReverseEngineerTest, TheUtilityPutsTheScriptInItsEditor)
{
    TfrmDBManagementUtility utility(nullptr);
    // A driver acts in place of the user once the dialog opens, and its return value is the
    // dialog's result. The cast holds only because the dialog opened by this command is the
    // creation script form.
    Drivers << [](QDialog &aDialog) {
        auto &form = static_cast<TfrmReverseEngineer &>(aDialog);
        form.SetIncludeFTRows(false);
        form.btnExecute->click();
        return int(QDialog::Accepted);
    };
    // Set before the command, which opens its dialogs and returns only when they are done.
    Responder.Answer(true);
    utility.ReverseEngineerDatabaseClick();
    EXPECT_TRUE(
        utility.SQLEdit->text().startsWith(QStringLiteral("-- MULTI PART DATABASE CREATION SQL SCRIPT --")));
    // The second round presses Cancel instead, and the command must report that and not deliver a
    // script.
    Drivers << [](QDialog &aDialog) {
        static_cast<TfrmReverseEngineer &>(aDialog).btnCancel->click();
        return int(QDialog::Rejected);
    };
    Responder.Answer(true);
    utility.ReverseEngineerDatabaseClick();
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::TimedMessage).last().Text, QStringLiteral("Cancelled ..."));
}

} // namespace
