// Resources: the rows a user's level shows, lookups by name and ID, running each component kind
// through its view (or as an unknown kind), the SQL with its placeholders filled safely, "Save
// CSV" with awkward values, a script action on its target form, and the row written back.
#include "data/uResources.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uScriptModule.h"
#include "db_fixture.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/MemDataSet.h"
#include "testmain/TestPaths.h"
#include "tests/support/ServerFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// The expected files are in a "data" folder beside this source file, so the path does not depend
// on the folder the tests are started from.
QString Golden(const QString &aName)
{
    return TestSourceFolder(__FILE__) + QStringLiteral("/data/") + aName;
}

// Gives raw bytes, so that line ends and encoding take part in a comparison. A file that cannot be
// opened gives an empty array.
QByteArray FileBytes(const QString &aFileName)
{
    QFile f(aFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture for resources, either read from the table or built in memory. A test that needs the
// server calls Connect() first; the others run without a connection, and one of them requires
// that. Names of rows begin with "ResTest", which is how the clean-up finds them.
class ResourceTest : public TDBTest
{
  protected:
    void TearDown() override
    {
        // Side is set by Connect(), so it is null in tests that did without a connection. The rows
        // are deleted before the base class tears down its part.
        if (Side) {
            Side->Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'ResTest%'"));
            Side->Exec(QStringLiteral("DELETE FROM \"BusinessObjects\" WHERE \"Name\" LIKE 'ResTest%'"));
        }
        TDBTest::TearDown();
    }
    void Connect(int aLevel)
    {
        ConnectToTestDatabase();
        // Sets the level of the current user directly; the resources compare their own level with
        // it.
        DBObject()->FSecurityLevel = aLevel;
        Side = SideConnection();
        // Removes rows that an interrupted run may have left, since a second row of the same name
        // would change what a lookup by name finds.
        Side->Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'ResTest%'"));
        Side->Exec(QStringLiteral("DELETE FROM \"BusinessObjects\" WHERE \"Name\" LIKE 'ResTest%'"));
    }
    // Inserts a row and returns the ID the server gave it. The location and the component are
    // passed by name and turned into their IDs by the server's TypeID function. Without a link
    // table the column is NULL, which the tests set apart from an empty text.
    int AddResource(const QString &aName, const QString &aComponent, int aLevel = 0,
                    const QVariant &aLinkTable = QVariant(), const QString &aSQL = QString(),
                    const QString &aObjectProperties = QString(),
                    const QString &aLocation = QStringLiteral("Record"))
    {
        return Side
            ->Query(
                QStringLiteral(
                    "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"ObjectProperties\", \"LinkTable\", "
                    "\"SecurityLevel\", \"LocationID\", \"ComponentID\") VALUES (:N, :S, :O, :L, :Lev, "
                    "TypeID(:Loc), TypeID(:C)) RETURNING \"ID\""),
                {{"N", aName},
                 {"S", aSQL},
                 {"O", aObjectProperties},
                 {"L", aLinkTable},
                 {"Lev", aLevel},
                 {"Loc", aLocation},
                 {"C", aComponent}})
            .Rows.value(0)
            .value(0)
            .toInt();
    }
    // Adds a business object with a level of its own. A resource whose link table names it is
    // hidden from users below that level, even if the resource itself is open to them.
    void AddBusinessObject(const QString &aName, int aLevel)
    {
        ASSERT_ENGINE(Side->Exec(
            QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"SecurityLevel\") VALUES (:N, :L)"),
            {{"N", aName}, {"L", aLevel}}));
    }
    // A resource built in memory, not read from the table.
    static std::unique_ptr<TvqResource> Made(const QString &aComponent, int aID = 5,
                                             const QString &aSQL = QStringLiteral("SELECT 1"))
    {
        // The caller owns this object, and it is not in the cached list. Its level is left at the
        // default, so tests that are not about levels can run it.
        auto r = std::make_unique<TvqResource>();
        r->ID = aID;
        r->ResName = QStringLiteral("ResTest made");
        r->Component = aComponent;
        r->SQLStr = aSQL;
        return r;
    }

    std::unique_ptr<TEngineConnection> Side;
};

} // namespace

TEST_F(ResourceTest, ResourcesAreListedByTheUsersLevelAndTheirBusinessObjects)
{
    // The user's 50 lies between the levels used below: 10 and 0 are visible, 60 and 90 are not.
    Connect(50);
    AddBusinessObject(QStringLiteral("ResTestHighBO"), 90);
    AddBusinessObject(QStringLiteral("ResTestOpenBO"), 0);
    const int low = AddResource(QStringLiteral("ResTest low"), QStringLiteral("Grid"), 10, QVariant(),
                                QStringLiteral("SELECT 'low'"));
    AddResource(QStringLiteral("ResTest high"), QStringLiteral("Grid"), 60, QVariant(),
                QStringLiteral("SELECT 'high'"));
    AddResource(QStringLiteral("ResTest on a high object"), QStringLiteral("Grid"), 0,
                QStringLiteral("ResTestHighBO"));
    AddResource(QStringLiteral("ResTest on an open object"), QStringLiteral("Chart"), 0,
                QStringLiteral("ResTestOpenBO"));
    // An empty link text names no object and must hide the resource no more than NULL does.
    AddResource(QStringLiteral("ResTest empty link"), QStringLiteral("Grid"), 0, QStringLiteral(""));
    // Three rows share one name; their IDs tell which of them a lookup picks.
    const int firstOfThree = AddResource(QStringLiteral("ResTest dashboard"), QStringLiteral("Chart"));
    AddResource(QStringLiteral("ResTest dashboard"), QStringLiteral("Grid"));
    AddResource(QStringLiteral("ResTest dashboard"), QStringLiteral("Cube"));

    // "ResTest LOW" is expected to be absent because names are compared with regard to case.
    const struct
    {
        const char *Name;
        bool Visible;
    } rows[] = {{"ResTest low", true},
                {"ResTest high", false},
                {"ResTest on a high object", false},
                {"ResTest on an open object", true},
                {"ResTest empty link", true},
                {"ResTest LOW", false},
                {"ResTest absent", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Name);
        // A name that is hidden or does not exist gives a resource with the ID -1 and not a null
        // pointer, so callers test the ID.
        TvqResource *r = ResourceByName(QString::fromLatin1(row.Name));
        EXPECT_EQ(r->ID > 0, row.Visible);
        EXPECT_EQ(ResourcesQ()->ResExists(QString::fromLatin1(row.Name)), row.Visible);
        if (!row.Visible) {
            EXPECT_EQ(r->ID, -1);
        }
    }
    EXPECT_EQ(ResourceByName(QStringLiteral("ResTest dashboard"))->ID, firstOfThree)
        << "the first of a shared name";

    TvqResource *r = ResourceByID(low);
    // The pointers are compared, not the contents: both lookups must lead to the same cached
    // object, or a change made through one would be missed through the other.
    EXPECT_EQ(r, ResourceByName(QStringLiteral("ResTest low"))) << "one cached object per ID";
    EXPECT_EQ(r->ResName, QStringLiteral("ResTest low"));
    EXPECT_EQ(r->Component, QStringLiteral("Grid"));
    EXPECT_EQ(r->Location, QStringLiteral("Record"));
    EXPECT_EQ(r->ActionTarget, atRecord);
    EXPECT_EQ(r->SecurityLevel, 10);
    EXPECT_TRUE(r->Populated);
    EXPECT_EQ(r->ImageIndex(), 31);
    EXPECT_EQ(ResourceByID(987654321)->ID, -1);
    // The list is keyed by the ID as text. Asking for a missing ID must not leave an entry behind.
    EXPECT_FALSE(ResourcesQ()->ResourceList.contains(QStringLiteral("987654321")));
    // Missing IDs share one empty resource rather than each making a new one.
    const qsizetype resources = ResourcesQ()->findChildren<TvqResource *>().size();
    // Two missing IDs and a missing name lead to one and the same object. Comparing the number of
    // child objects before and after shows that asking created none.
    EXPECT_EQ(ResourceByID(987654321), ResourceByID(987654322));
    EXPECT_EQ(ResourceByID(987654321), ResourceByName(QStringLiteral("No such resource")));
    EXPECT_EQ(ResourcesQ()->findChildren<TvqResource *>().size(), resources);

    // Resource SQL looked up elsewhere by name honours the level too.
    ASSERT_TRUE(FoundationSeam().ResourceSQL);
    EXPECT_EQ(FoundationSeam().ResourceSQL(QStringLiteral("ResTest low")), QStringLiteral("SELECT 'low'"));
    // A level that is too low looks the same as a missing resource: the text is empty and nothing
    // is raised.
    EXPECT_EQ(FoundationSeam().ResourceSQL(QStringLiteral("ResTest high")), QString());
    // A log-on at a higher level: the rows follow it.
    DBObject()->FSecurityLevel = 70;
    // The level is now 70 and the resource needs 60. It is found without any call to reload, so
    // the rows must follow the user's level by themselves.
    EXPECT_EQ(FoundationSeam().ResourceSQL(QStringLiteral("ResTest high")), QStringLiteral("SELECT 'high'"));
    EXPECT_EQ(ExecResourceSQL(QStringLiteral("ResTest high")),
              QStringLiteral("SQL Executed OK, 1 rows affected."));
}

// Two reports with one name cannot be told apart by a lookup by name, so a user of level 90 is
// warned when the resources are read.
TEST_F(ResourceTest, DuplicateReportNamesWarnPrivilegedUsers)
{
    Connect(90);
    AddResource(QStringLiteral("ResTest twin report"), QStringLiteral("Report"));
    AddResource(QStringLiteral("ResTest twin report"), QStringLiteral("Report"));
    // The call is made for its side effect: the first access reads the list and gives the warning.
    ResourcesQ();
    const QStringList told = Told(TvqDialogKind::Message);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(
        QStringLiteral("WARNING: Report-Records found with duplicate Names the in \"Resources\" framework "
                       "table.\rPlease ask your "
                       "administrator to rename these resources to remove duplications:\r\r")));
    // The list in the message gives the name and then how often it occurs, here 2.
    EXPECT_TRUE(told.first().contains(QLatin1String("ResTest twin report,2,"))) << told.first().toStdString();
}

// Execute() picks the view registered for the resource's component and gives it the filled SQL and
// the parent widget. The same kinds are tried without views, with recording views, and then a few
// special cases: a kind without preview, the loading notes and a resource without an ID.
TEST_F(ResourceTest, EachKindRunsThroughItsViewOrAsAnUnknownKind)
{
    QStringList ran;
    QWidget host;
    // Makes a view that notes its kind, the SQL it was given and whether the parent arrived. The
    // kind is captured by value, because the view is called after this function's argument has
    // gone.
    const auto view = [&](const QString &aKind) {
        return [&ran, &host, aKind](TvqResource &aResource, TvqResourceRun &aRun) -> QWidget * {
            ran << aKind + u':' + aRun.SQL.SQLStr +
                       (aRun.Parent == &host ? QStringLiteral(" in host") : QString());
            // The host owns the widget, so it is freed at the end of the test.
            return new QWidget(&host);
        };
    };
    const QStringList viewKinds = {"Grid",
                                   "Cube",
                                   "Chart",
                                   "Report",
                                   "Kanban Board",
                                   "Dataviewer",
                                   "WorkSurface",
                                   "Calendar WorkSurface",
                                   "Rapid Entry Grid",
                                   "Email PDF",
                                   "Custom Resource"};
    // For these kinds the view gets the resource's SQL; for the others that run, the text is
    // expected to be empty.
    const QSet<QString> withSQL = {"Grid", "Cube", "Chart", "Report", "Dataviewer"};

    // Before any view exists, every one of them runs as an unknown kind.
    for (const QString &kind : viewKinds) {
        SCOPED_TRACE(kind.toStdString());
        Responder.Asked.clear();
        // Without a view the result is a label with the apology, and the same text is also shown
        // as a message.
        QWidget *shown = Made(kind, 5)->Execute(&host);
        ASSERT_TRUE(qobject_cast<QLabel *>(shown));
        const QString text =
            QStringLiteral("Sorry, unable to process: \"ResTest made\" Resource, ID: 5, it does not have a "
                           "correctly set \"ComponentID\"\rPlease ask your Developer to fix this.");
        EXPECT_EQ(qobject_cast<QLabel *>(shown)->text(), text);
        EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{text});
    }
    // Views are registered for the whole list, including the two kinds that must not use them, so
    // that their absence from "ran" means something.
    for (const QString &kind : viewKinds)
        DataHooks->ResourceViews.insert(kind, view(kind));
    for (const QString &kind : viewKinds) {
        SCOPED_TRACE(kind.toStdString());
        ran.clear();
        Responder.Asked.clear();
        QWidget *shown = Made(kind)->Execute(&host);
        // These two are turned away although a view exists: they return the label, and "ran" stays
        // empty.
        const bool runs = kind != QLatin1String("Email PDF") && kind != QLatin1String("Custom Resource");
        EXPECT_EQ(ran, runs ? QStringList{kind + u':' +
                                          (withSQL.contains(kind) ? QStringLiteral("SELECT 1") : QString()) +
                                          QStringLiteral(" in host")}
                            : QStringList{});
        EXPECT_EQ(qobject_cast<QLabel *>(shown) != nullptr, !runs)
            << "the e-mailing and custom kinds are not run here";
    }
    // This kind gives a message and no widget, unlike an unknown kind, which gives a label.
    EXPECT_EQ(Made(QStringLiteral("Tree"))->Execute(), nullptr);
    EXPECT_EQ(Told(TvqDialogKind::Message).last(),
              QStringLiteral("\"Tree\" resources cannot be previewed, sorry"));
    // Run without a parent here: what counts is the timed note that tells the user something is
    // loading.
    Made(QStringLiteral("Grid"))->Execute();
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Loading grid ...")));
    Made(QStringLiteral("Rapid Entry Grid"))->Execute();
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Loading rapid entry grid ...")));
    // An ID of 0 chooses another message: the resource is taken to be newly added, and the user is
    // told to restart the program.
    std::unique_ptr<TvqResource> fresh = Made(QStringLiteral("No such kind"), 0);
    fresh->Execute();
    EXPECT_EQ(
        Told(TvqDialogKind::Message).last(),
        QStringLiteral(
            "Sorry, unable to process resource, it has probably just been added to the system. \rPlease "
            "try exiting your App and restarting, this should reload the resources."));

    // Chart and cube panels have names of their own, even from a view that names them all alike.
    for (const QString &kind : {QStringLiteral("Chart"), QStringLiteral("Cube")}) {
        const QString prefix = kind + QStringLiteral("Panel");
        // Replaces the view registered above for this kind with one that gives its panels the same
        // name every time.
        DataHooks->ResourceViews.insert(kind, [&host, prefix](TvqResource &, TvqResourceRun &) {
            auto *panel = new QWidget(&host);
            panel->setObjectName(prefix);
            return panel;
        });
        // Two resources of the same kind, ID and name, so nothing but Execute() can make their
        // panel names differ.
        std::unique_ptr<TvqResource> one = Made(kind), two = Made(kind);
        QWidget *a = one->Execute(&host);
        QWidget *b = two->Execute(&host);
        EXPECT_NE(a->objectName(), b->objectName());
        // The view's name is kept as the beginning, followed by "_" and an addition, as in
        // "ChartPanel_...".
        EXPECT_TRUE(a->objectName().startsWith(prefix + u'_')) << a->objectName().toStdString();
        // The resource remembers its panel in the member for its kind, and that must be the very
        // widget that was returned.
        EXPECT_EQ(kind == QLatin1String("Chart") ? one->ChartPanel.data() : one->CubePanel.data(), a);
    }
}

// A resource kept from a list read for another user runs only for a user of its level, from
// whatever list or name it is run.
TEST_F(ResourceTest, AResourceRunsOnlyForAUserOfItsLevel)
{
    Connect(20);
    QStringList ran;
    // The view returns no widget, so the null result of Execute() would prove nothing; whether it
    // ran is read from "ran".
    DataHooks->ResourceViews.insert(QStringLiteral("Grid"), [&ran](TvqResource &, TvqResourceRun &) {
        ran << QStringLiteral("grid");
        return static_cast<QWidget *>(nullptr);
    });
    std::unique_ptr<TvqResource> r = Made(QStringLiteral("Grid"));
    // The level is set on an object already in hand, as with a resource from a list that was read
    // for another user. The check has to take place in Execute() and not just when the list is
    // read.
    r->SecurityLevel = 50;
    EXPECT_EQ(r->Execute(), nullptr);
    EXPECT_TRUE(ran.isEmpty());
    // The user is told both levels, the needed 50 and his own 20.
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage)
                    .contains(QStringLiteral("Sorry, \"ResTest made\" needs SecurityLevel 50, yours is 20")));
    // The level is read anew at each run, and an equal level is enough: the same object now runs.
    DBObject()->FSecurityLevel = 50;
    r->Execute();
    EXPECT_EQ(ran, QStringList{QStringLiteral("grid")});
}

// SQLStrWithIDOrDates() fills a resource's SQL from three sources: the record's ID, the given
// dates and the user's answers. Values within quotes leave the text and become parameters; the ID
// and values outside quotes go into the text and so have to be of a strict form.
TEST_F(ResourceTest, PlaceholdersAreFilledWithTheRecordAndSafeValues)
{
    struct Row
    {
        const char *Name;
        QString SQL;
        // -1 stands for no record of its own; the ID is then sought through the target table.
        int VariableID;
        QString Target;
        QString MinDate, MaxDate;
        // The answers are given in the order of the prompts. An entry without a value cancels its
        // prompt.
        QList<std::optional<QString>> Typed; // answers to the prompts, none: cancelled
        QString Expected;
        TEngineParams Params;
        // Tells that the statement must not be run, whether the user cancelled or a value was
        // refused.
        bool Cancelled;
    };
    // Holds a quote, a backslash and a comment mark, which would end the literal early if the
    // value were pasted into the text.
    const QString o = QStringLiteral("O'Brien \\' OR 1=1 --");
    // A record ID of 5 wins over the target's 12. '%s' becomes ":ResourceValue0" together with its
    // quotes, and 'x%s%' becomes CONCAT('x', :ResourceValue0, '%'), so the fixed parts of the
    // pattern survive. Outside quotes a number stays as typed and 31/01/2024 turns into
    // '2024-01-31', but "0 OR 1=1" is refused. Dates are taken without asking if both are given;
    // with just "2024" for the first, both values are asked for.
    const QList<Row> rows = {
        {"record ID", "WHERE ID = %d", 7, "", "", "", {}, "WHERE ID = 7", {}, false},
        {"no record and no target: unchanged",
         "WHERE ID = %0:d",
         -1,
         "",
         "",
         "",
         {},
         "WHERE ID = %0:d",
         {},
         false},
        {"record of the target object",
         "WHERE ID = %d",
         -1,
         "People",
         "",
         "",
         {},
         "WHERE ID = 12",
         {},
         false},
        {"no business objects loaded: unchanged",
         "WHERE ID = %d",
         -1,
         "Nobody",
         "",
         "",
         {},
         "WHERE ID = %d",
         {},
         false},
        {"pick cancelled", "WHERE ID = %d", -1, "Cancel", "", "", {}, "WHERE ID = %d", {}, true},
        {"[BO ] placeholders",
         "X = [BO People] OR Y = [BO People]",
         5,
         "People",
         "",
         "",
         {},
         "X = 5 OR Y = 5",
         {},
         false},
        {"both dates given",
         "D BETWEEN '%0:s' AND '%1:s'",
         -1,
         "",
         "2024-01-01",
         "2024-12-31",
         {},
         "D BETWEEN :ResourceValue0 AND :ResourceValue1",
         {{"ResourceValue0", "2024-01-01"}, {"ResourceValue1", "2024-12-31"}},
         false},
        {"typed text in a literal is a parameter",
         "Name = '%s'",
         -1,
         "",
         "",
         "",
         {o},
         "Name = :ResourceValue0",
         {{"ResourceValue0", o}},
         false},
        {"typed text within a pattern",
         "Name LIKE 'x%s%'",
         -1,
         "",
         "",
         "",
         {QStringLiteral("b")},
         "Name LIKE CONCAT('x', :ResourceValue0, '%')",
         {{"ResourceValue0", "b"}},
         false},
        {"a pattern that is no placeholder stays",
         "Name LIKE '%smith%'",
         -1,
         "",
         "x",
         "",
         {},
         "Name LIKE '%smith%'",
         {},
         false},
        {"bare number", "ID > %s", -1, "", "", "", {QStringLiteral("42")}, "ID > 42", {}, false},
        {"bare date",
         "D > %s",
         -1,
         "",
         "",
         "",
         {QStringLiteral("31/01/2024")},
         "D > '2024-01-31'",
         {},
         false},
        {"bare text is refused",
         "ID > %s",
         -1,
         "",
         "",
         "",
         {QStringLiteral("0 OR 1=1")},
         "ID > %s",
         {},
         true},
        {"prompt cancelled", "Name = '%s'", -1, "", "", "", {std::nullopt}, "Name = '%s'", {}, true},
        {"two typed values",
         "'%0:s' < '%1:s'",
         -1,
         "",
         "2024",
         "",
         {QStringLiteral("a"), QStringLiteral("b")},
         ":ResourceValue0 < :ResourceValue1",
         {{"ResourceValue0", "a"}, {"ResourceValue1", "b"}},
         false},
    };
    // Stands in for the business objects: "People" has record 12, "Nobody" means that no objects
    // are loaded, and "Cancel" is a user who leaves the choice of a record. With no objects loaded
    // the text stays unchanged, which is not a cancellation.
    BusinessObjects->TargetRecord = [](const QString &aTable) {
        TvqTargetRecord r;
        r.ObjectsLoaded = aTable != QLatin1String("Nobody");
        r.Found = aTable == QLatin1String("People") || aTable == QLatin1String("Cancel");
        r.Cancelled = aTable == QLatin1String("Cancel");
        r.ID = 12;
        return r;
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // Cleared in each pass, so after the loop the list holds just the prompts of the last row.
        Responder.Asked.clear();
        // The answers are queued before the SQL is asked for, because the prompts open during that
        // call.
        for (const std::optional<QString> &answer : row.Typed) {
            if (answer)
                Responder.AnswerFor(TvqDialogKind::StringInput, *answer);
            else
                Responder.Cancel();
        }
        std::unique_ptr<TvqResource> r = Made(QStringLiteral("Grid"), 5, row.SQL);
        r->SetVariableID(row.VariableID);
        r->TargetTable = row.Target;
        r->MinDate = row.MinDate;
        r->MaxDate = row.MaxDate;
        const TvqResourceSQL sql = r->SQLStrWithIDOrDates();
        EXPECT_EQ(sql.Cancelled, row.Cancelled);
        // The text of a cancelled run is not meant for the server, so for those rows the flag
        // alone is compared.
        if (!row.Cancelled) {
            EXPECT_EQ(sql.SQLStr, row.Expected);
            EXPECT_EQ(sql.Params, row.Params);
        }
        // An answer left over would mean that a prompt did not appear, and it would then be given
        // to the next row.
        EXPECT_EQ(Responder.Pending(), 0);
    }
    // The last row has two placeholders and so gave two prompts; their captions have to tell the
    // first value from the second.
    EXPECT_EQ(Told(TvqDialogKind::StringInput).size(), 2);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::StringInput).value(0).Caption,
              QStringLiteral("Please enter first value, probably a date."));
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::StringInput).value(1).Caption,
              QStringLiteral("Please enter second value, probably a date."));
}

// A "Save CSV" resource asks for a file name and the missing values, writes the rows and then asks
// whether to open the file. The result is compared byte for byte with a stored file.
TEST_F(ResourceTest, SaveCSVWritesAwkwardValuesAndEndsTheNameWithTheExtension)
{
    Connect(0);
    // The columns hold what is awkward in CSV: a comma, double quotes, a CR LF within a value,
    // NULL beside an empty text, a leading blank, letters outside ASCII, texts that begin like a
    // formula, and a real negative number. "%0:s" occurs twice with one index, so a single answer
    // has to serve both places.
    const QString sql = QStringLiteral(
        "SELECT 1 AS \"ID\", 'plain' AS \"Text\", 'comma, inside' AS \"Comma\", 'say \"hi\"' AS \"Quote\", "
        "CONCAT('two', CHAR(13), CHAR(10), 'lines') AS \"Lines\", NULL AS \"Nothing\", '%0:s' AS \"Typed\", "
        "'=HYPERLINK(\"x\")' AS \"Formula\", -19.49 AS \"Amount\" "
        "UNION ALL SELECT 2, 'ünï €', '', '''', ' lead', NULL, UPPER('%0:s'), '@SUM(A1)', 5");
    const int id = AddResource(QStringLiteral("ResTest csv"), QStringLiteral("Save CSV"), 0, QVariant(), sql);
    // Contains a single quote, double quotes, a comma and a backslash, so it tests the way into
    // the SQL as well as the way out into the file.
    const QString typed = QStringLiteral("O'Brien, \"Bob\" \\ done");
    TvqResource *r = ResourceByID(id);
    ASSERT_EQ(r->Component, QStringLiteral("Save CSV"));
    // The answers are queued by kind of dialog. The file name has no extension, so ".csv" must be
    // added. The last answer is no, which keeps the test from opening the file in another program.
    Responder.AnswerFor(TvqDialogKind::SaveFile, Dir.path() + QStringLiteral("/export"))
        .AnswerFor(TvqDialogKind::StringInput, typed)
        .AnswerFor(TvqDialogKind::Check, false);
    // There is no widget to show; the result is the file.
    EXPECT_EQ(r->Execute(), nullptr);
    EXPECT_EQ(FileBytes(Dir.path() + QStringLiteral("/export.csv")),
              FileBytes(Golden(QStringLiteral("SaveCSV.csv"))));
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral("Open \"%1/export.csv\" Now?").arg(Dir.path())});
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();

    // A name that only holds the extension somewhere gets it at its end.
    Responder.AnswerFor(TvqDialogKind::SaveFile, Dir.path() + QStringLiteral("/export.csv.old"))
        .AnswerFor(TvqDialogKind::StringInput, QStringLiteral("x"))
        .AnswerFor(TvqDialogKind::Check, false);
    r->Execute();
    // What counts is the end of the name: "export.csv.old" contains ".csv" but does not end with
    // it, so the extension is added once more.
    EXPECT_TRUE(QFile::exists(Dir.path() + QStringLiteral("/export.csv.old.csv")));
    // An empty name is what a dismissed file dialog returns. The run ends with a short note, not
    // with an error.
    Responder.AnswerFor(TvqDialogKind::SaveFile, QString());
    r->Execute();
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage).last(), QStringLiteral("No file-name returned, cancelling"));
}

// PDF and Excel files are produced by views, which get the file name in the run's data. The test
// covers what happens before and after them: completing the name and asking whether to open the
// file.
TEST_F(ResourceTest, ReportFilesGoThroughTheReportsAndEndWithTheirExtension)
{
    QStringList written;
    // Both kinds get the same view. It writes no file; it notes the name it was given and reports
    // it back in Result.
    for (const QString &kind : {QStringLiteral("Save PDF"), QStringLiteral("Save Excel")})
        DataHooks->ResourceViews.insert(kind, [&written](TvqResource &, TvqResourceRun &aRun) -> QWidget * {
            written << aRun.FileName;
            aRun.Result = aRun.FileName;
            return nullptr;
        });
    std::unique_ptr<TvqResource> pdf = Made(QStringLiteral("Save PDF")),
                                 excel = Made(QStringLiteral("Save Excel"));
    pdf->ObjectProperties = excel->ObjectProperties = QStringLiteral("<?xml version=\"1.0\"?><report/>");
    Responder.AnswerFor(TvqDialogKind::SaveFile, QStringLiteral("/tmp/out.pdf.txt"))
        .AnswerFor(TvqDialogKind::Check, false);
    pdf->Execute();
    Responder.AnswerFor(TvqDialogKind::SaveFile, QStringLiteral("/tmp/Sheet.XLSX"))
        .AnswerFor(TvqDialogKind::Check, false);
    excel->Execute();
    // "out.pdf.txt" does not end with ".pdf" and gets it added. "Sheet.XLSX" stays, since the
    // extension is compared without regard to case.
    EXPECT_EQ(written, (QStringList{"/tmp/out.pdf.txt.pdf", "/tmp/Sheet.XLSX"}));
    EXPECT_EQ(Told(TvqDialogKind::Check),
              (QStringList{"Open \"/tmp/out.pdf.txt.pdf\" Now?", "Open \"/tmp/Sheet.XLSX\" Now?"}));
}

// A script action runs against a form and a dataset supplied by a hook. It must reach the form's
// controls by name, change the dataset's record, and leave an entry in the edit history.
TEST_F(ResourceTest, ScriptActionRunsOnTheTargetFormAndDataset)
{
    Connect(0);
    // The script is kept in the object properties. It first shows the name and the record count in
    // the edit box and then changes the name, so the box keeps the old value and the dataset the
    // new one.
    const int id = AddResource(
        QStringLiteral("ResTest script"), QStringLiteral("Pascal Script Action"), 0, QVariant(), QString(),
        QStringLiteral("NameEdit.text = Q.FieldByName('Name').AsString + ' of ' + DM.RecordCount;\n"
                       "Q.Edit(); Q.FieldByName('Name').AsString = 'seen'; Q.Post();\n"));
    // One record in memory is enough: its name and the count of 1 give the text "Ann of 1".
    TMemDataSet people;
    people.AddFieldDef(QStringLiteral("ID"), ftInteger);
    people.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    people.CreateDataSet();
    people.Append();
    people.FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
    people.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Ann"));
    people.Post();
    QWidget form;
    form.setObjectName(QStringLiteral("PeopleEditForm"));
    auto *edit = new QLineEdit(&form);
    // The object name is what ties the script's "NameEdit" to this control.
    edit->setObjectName(QStringLiteral("NameEdit"));
    DataHooks->ScriptTarget = [&](TvqResource &) { return TvqScriptTarget{&form, &people}; };

    TvqResource *r = ResourceByID(id);
    // This compiles the script without running it. Had it run, the name would already be "seen",
    // and the later run would give "seen of 1" and not "Ann of 1".
    EXPECT_EQ(r->TestScriptClick(), TDM::CompiledOK);
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{TDM::CompiledOK});
    EXPECT_EQ(r->Execute(), nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Ann of 1"));
    EXPECT_EQ(people.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("seen"));
    // Looked up by the resource's table and ID over the side connection, so the entry is seen from
    // outside the program's session.
    EXPECT_EQ(
        Side->Query(QStringLiteral(
                        "SELECT \"ChangeType\" FROM \"EditHistory\" WHERE \"LinkTable\" = 'Resources' AND "
                        "\"LinkID\" = :ID"),
                    {{"ID", id}})
            .Rows.value(0)
            .value(0),
        QStringLiteral("Pascal Script Action ResTest script"))
        << "the run is in the edit history";
}

// A script action's statements are kept all together or not at all: a run that fails half way,
// or whose script tries to keep what it wrote so far, leaves nothing, so running it again once
// mended moves each line once.
TEST_F(ResourceTest, AScriptActionKeepsAllItsStatementsOrNone)
{
    Connect(0);
    // The engine is named because the test needs a table that can roll back.
    ASSERT_ENGINE(Side->Exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"TstActionMoves\" (\"LineID\" INT) ENGINE=InnoDB")));
    // The table may be left from a run that broke off before dropping it, so it is emptied.
    ASSERT_ENGINE(Side->Exec(QStringLiteral("DELETE FROM \"TstActionMoves\"")));
    const QString moves = QStringLiteral("for (var i = 1; i <= 500; ++i) {\n"
                                         "  RunSQL('INSERT INTO \"TstActionMoves\" VALUES (' + i + ')');\n"
                                         "  if (i == 250) { %1 }\n}\n");
    // Stored without a script; the passes below set the text on the cached object that
    // ResourceByID returns.
    const int id = AddResource(QStringLiteral("ResTest moves"), QStringLiteral("Pascal Script Action"));
    // Counts over another connection, which does not see lines that the action has not committed.
    const auto count = [this] {
        return Side->Query(QStringLiteral("SELECT COUNT(*) FROM \"TstActionMoves\""))
            .Rows.value(0)
            .value(0)
            .toInt();
    };
    // Three ways to break the transaction: an explicit COMMIT, an ALTER TABLE, which commits
    // implicitly on this server, and a failed statement whose error the script swallows.
    for (const char *atLine250 :
         {"RunSQL('COMMIT');", "RunSQL('ALTER TABLE \"TstActionMoves\" ENGINE = InnoDB');",
          "try { RunSQL('INSERT INTO \"TstNoSuchTable\" VALUES (1)'); } catch (e) {}"}) {
        SCOPED_TRACE(atLine250);
        TvqResource *r = ResourceByID(id);
        r->ObjectProperties = moves.arg(QString::fromUtf8(atLine250));
        // The run has to raise in the third case too: catching the error inside the script must
        // not let the rest be kept.
        EXPECT_ANY_THROW(r->Execute());
        EXPECT_EQ(count(), 0);
    }
    // With nothing in the gap the same script runs to its end, and its 500 lines are kept. This
    // also shows that the failed runs left no transaction open.
    TvqResource *r = ResourceByID(id);
    r->ObjectProperties = moves.arg(QString());
    EXPECT_EQ(r->Execute(), nullptr);
    EXPECT_EQ(count(), 500);
    ASSERT_ENGINE(Side->Exec(QStringLiteral("DROP TABLE \"TstActionMoves\"")));
}

// Texts are written back to the resource's row just by a user of the developer's level. The test
// then turns the resource into an INSERT statement and runs that, to prove that the texts survive
// the trip.
TEST_F(ResourceTest, RowWrittenBackAndAsATransferStatement)
{
    Connect(0);
    const int id = AddResource(QStringLiteral("ResTest write"), QStringLiteral("Grid"), 3);
    // Level 3 is enough to see the resource, so what stops the write below is the rule for writing
    // and not a failed lookup.
    DBObject()->FSecurityLevel = 3;
    TvqResource *r = ResourceByID(id);
    // Has backslashes, both kinds of quotes and CR LF, which a wrongly escaped statement would
    // lose or change.
    const QString awkward = QStringLiteral("[Chart]\r\nPath=C:\\temp\\new 'x'\r\nText=\"q\"");
    // Below the developer's level the row stays as it is; from it, it takes the new texts.
    r->UpdateObjectProperties(awkward);
    // COALESCE treats NULL and an empty text alike; one row found means that the column still
    // holds nothing.
    EXPECT_TRUE(Side->Query(QStringLiteral("SELECT 1 FROM \"Resources\" WHERE \"ID\" = :ID AND "
                                           "COALESCE(\"ObjectProperties\", '') = ''"),
                            {{"ID", id}})
                    .Rows.size() == 1)
        << "A level-3 user rewrote a resource";
    DBObject()->FSecurityLevel = DeveloperSecurityLevel;
    r->UpdateObjectProperties(awkward);
    r->UpdateSQLStr(QStringLiteral("SELECT 'it''s' AS A"));
    // Reads one column of a row over the side connection. A column name cannot be bound as a
    // parameter, so it is put into the text; the callers pass fixed names.
    const auto stored = [this](int aID, const char *aColumn) {
        return Side
            ->Query(QStringLiteral("SELECT \"%1\" FROM \"Resources\" WHERE \"ID\" = :ID")
                        .arg(QLatin1String(aColumn)),
                    {{"ID", aID}})
            .Rows.value(0)
            .value(0)
            .toString();
    };
    EXPECT_EQ(stored(id, "ObjectProperties"), awkward);
    EXPECT_EQ(stored(id, "SQLStr"), QStringLiteral("SELECT 'it''s' AS A"));

    r->Description = QStringLiteral("hint");
    EXPECT_EQ(r->Details(), QStringLiteral("Record Grid (/) \"ResTest write\""));
    const QString script = r->ReverseEngineerSQL();
    // Location and component are written as TypeID calls with their names, so the statement does
    // not depend on the type IDs of the database it came from.
    EXPECT_TRUE(script.startsWith(
        QStringLiteral("INSERT INTO Resources (ID, \"Name\", LocationID, ComponentID, SQLStr, "
                       "\"Description\", ObjectProperties, SecurityLevel, LinkTable, TargetTable) "
                       "VALUES (%1, 'ResTest write', TypeID('Record'), TypeID('Grid'), ")
            .arg(id)));
    EXPECT_TRUE(script.endsWith(QStringLiteral(", 3, '', '')!\r")));
    // Takes off the closing "!" and "\r", which are not part of the SQL.
    QString copy = script.chopped(2);
    // The ID of 0 lets the server assign a new one, as the original row still holds the old ID,
    // and the new name makes the copy findable.
    copy.replace(QStringLiteral("(%1, 'ResTest write'").arg(id), QStringLiteral("(0, 'ResTest copy'"));
    ASSERT_ENGINE(Side->Exec(copy));
    const int copied =
        Side->Query(QStringLiteral("SELECT \"ID\" FROM \"Resources\" WHERE \"Name\" = 'ResTest copy'"))
            .Rows.value(0)
            .value(0)
            .toInt();
    // The copy holds the same text as the original, so the escaping in the generated statement is
    // exact.
    EXPECT_EQ(stored(copied, "ObjectProperties"), awkward);
    // Equal IDs show that the component's name was resolved back to the same type.
    EXPECT_EQ(stored(copied, "ComponentID"), stored(id, "ComponentID"));

    // Clearing puts the IDs to -1, the value that stands for "not found" in the lookups, and
    // empties the texts.
    r->Clear();
    EXPECT_EQ(r->ID, -1);
    EXPECT_EQ(r->ComponentID, -1);
    EXPECT_EQ(r->VariableID(), -1);
    EXPECT_TRUE(r->ResName.isEmpty() && r->SQLStr.isEmpty() && !r->Populated);
}

TEST_F(ResourceTest, ResourcesRaiseBeforeAConnection)
{
    // Connect() is deliberately not called. The rest of the test has no meaning with a connection,
    // hence the assertion.
    ASSERT_FALSE(DBConnected);
    // Caught by hand and not with EXPECT_THROW, because the message is compared too.
    try {
        ResourcesQ();
        ADD_FAILURE() << "no query without a database";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Attempt to access ResourcesQ prior to database connection"));
    }
    // The lookup by name for other code does not raise in the same situation; it gives an empty
    // text.
    EXPECT_EQ(FoundationSeam().ResourceSQL(QStringLiteral("anything")), QString());
}
