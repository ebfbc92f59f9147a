// What a business object tells about its tables against the real server: the exporter's SELECT
// over a master and its extensions, the attached-records and links statements and their rows, the
// cascade-delete trigger created through the multi-part runner, the field listing, and the
// self-tests' lines in the message log.
#include "entities_fixture.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "tests/support/ServerFixture.h"

// Tests that set the texts a business object generates against what the real server makes of them.
// Each test finds its objects by name, puts rows in with InsertRow, lets an object build its
// statement and sends that through Run on the side connection, then compares columns or whole log
// lines. The log and the recorded questions are emptied before each test, so the exact comparisons
// of LoggedMessages hold only if the test itself caused the lines.
class TEntityTextsTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        TEntitiesTest::SetUp();
        LoadAll();
        // Emptied after LoadAll and not before, so that whatever the loading asked or logged is
        // not counted among a test's own lines.
        Responder.Asked.clear();
        LoggedMessages.clear();
    }

    static TEngineResult Run(const QString &aSQL) { return SideConnection()->Query(aSQL); }

    // Gives one string per row, in the order the server returned them, so tests can check the
    // sorting and the number of rows together. A NULL becomes an empty string here, and so does an
    // index outside the row, because value() then returns an empty QVariant instead of failing.
    static QStringList Column(const TEngineResult &aResult, const QString &aName)
    {
        QStringList values;
        const int c = aResult.ColumnIndex(aName);
        for (const auto &row : aResult.Rows)
            values << row.value(c).toString();
        return values;
    }
};

// Follows the exporter from the assigned object to rows: the table list and its fields, the choice
// of fields, the exact text, and the one row that text fetches.
TEST_F(TEntityTextsTest, ExporterJoinsTheExtensionsWhoseNamesShareTheFirstLetter)
{
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObjectByName(QStringLiteral("TstMaster")));
    ASSERT_TRUE(master);
    const int id = InsertRow(QStringLiteral("TstMaster"), {{"Name", "Exported"}});
    // The extension rows take the master's ID, since the generated joins match "T1"."ID" with the
    // extension's "ID". A row with an ID of its own would come back as NULL columns.
    InsertRow(QStringLiteral("TstMasterExt"), {{"ID", id}, {"Note", "it's noted"}});
    // Order is a reserved word in SQL, so the statement runs only because the exporter quotes its
    // column names.
    InsertRow(QStringLiteral("TstMasterExt2"), {{"ID", id}, {"Value", "v"}, {"Current", 1}, {"Order", 3}});

    TvqBusObjDataExporter exporter;
    exporter.SetBusinessObject(master);
    ASSERT_EQ(exporter.TableNameCount(), 3);
    EXPECT_EQ(exporter.TableName(2), QStringLiteral("TstMasterExt2"));
    // A selected field is marked with a star. No star is expected in the list, which shows that
    // assigning an object selects nothing by itself.
    QStringList names;
    for (const TBusObjField &f : *exporter.GetFieldList(2))
        names << f.FieldName + (f.Selected ? QStringLiteral("*") : QString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("ID"), QStringLiteral("Value"), QStringLiteral("Current"),
                                  QStringLiteral("Order")}));
    // With three tables the valid indexes are 0 to 2. Index 3, one past the end, must give a null
    // pointer, so a caller has to check before it dereferences the list.
    EXPECT_EQ(exporter.GetFieldList(3), nullptr);

    exporter.SelectField(QStringLiteral("TstMaster"), QStringLiteral("Name"), true);
    exporter.SelectField(QStringLiteral("TstMasterExt"), QStringLiteral("Note"), true);
    for (const char *f : {"Value", "Current", "Order"})
        exporter.SelectField(QStringLiteral("TstMasterExt2"), QString::fromLatin1(f), true);
    // An unknown field and an unknown table are passed over without a trace: the text below holds
    // just the five columns chosen before.
    exporter.SelectField(QStringLiteral("TstMasterExt2"), QStringLiteral("NoSuchField"), true);
    exporter.SelectField(QStringLiteral("NoSuchTable"), QStringLiteral("Name"), true);
    // Aliases are the table index plus one, so index 0 is "T1" and index 2 is "T3". The LEFT JOINs
    // keep a master row that has no extension row. The text is compared to the letter, with \r as
    // its line break, so any change of spacing in the exporter shows here.
    EXPECT_EQ(
        exporter.SQLStr(),
        QStringLiteral(
            "SELECT\r  \"T1\".\"Name\",\r  \"T2\".\"Note\",\r  \"T3\".\"Value\",\r  \"T3\".\"Current\",\r  "
            "\"T3\".\"Order\"\r\rFROM \"TstMaster\" \"T1\"\r  LEFT JOIN \"TstMasterExt\" \"T2\" ON "
            "\"T1\".\"ID\" = \"T2\".\"ID\"\r  LEFT JOIN \"TstMasterExt2\" \"T3\" ON \"T1\".\"ID\" = "
            "\"T3\".\"ID\"\r\r"));
    // The clause brings its own WHERE keyword and has to use the alias "T1" from the FROM part.
    // SQLStr is built again on the next call, with the fields chosen earlier still selected.
    exporter.WHEREClause = QStringLiteral("WHERE \"T1\".\"ID\" = %1").arg(id);
    const TEngineResult rows = Run(exporter.SQLStr());
    ASSERT_EQ(rows.Rows.size(), 1);
    EXPECT_EQ(rows.Rows[0], (QVector<QVariant>{QStringLiteral("Exported"), QStringLiteral("it's noted"),
                                               QStringLiteral("v"), true, 3}));

    // Assigned again: nothing chosen; a plain object joins nothing.
    exporter.SetBusinessObject(master);
    // "SELECT" is six characters and the two line breaks make eight, so left(8) shows that no
    // column name follows the keyword.
    EXPECT_EQ(exporter.SQLStr().left(8), QStringLiteral("SELECT\r\r"));
    exporter.SetBusinessObject(BusinessObjectByName(QStringLiteral("TstNormal")));
    EXPECT_EQ(exporter.TableNameCount(), 1);
    EXPECT_EQ(exporter.FROMClause, QStringLiteral("FROM \"TstNormal\" \"T1\"\r"));
}

TEST_F(TEntityTextsTest, AttachedRecordsStatementAndItsRows)
{
    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    TvqBusinessObject *master = BusinessObjectByName(QStringLiteral("TstMaster"));
    TvqBusinessObject *normal = BusinessObjectByName(QStringLiteral("TstNormal"));
    ASSERT_TRUE(linked && master && normal);
    // An object with nothing to list answers with an empty text, which is not a statement that
    // could be run.
    EXPECT_EQ(normal->AllLinksSQL(), QString());

    const int id = InsertRow(QStringLiteral("TstLinked"), {{"Name", "Has attachments"}});
    // Attached rows point to their owner by the pair of LinkTable and LinkID. The ID alone would
    // not do, as rows of different tables can have the same number.
    const int comment = InsertRow(QStringLiteral("Comments"), {{"LinkTable", "TstLinked"}, {"LinkID", id}});
    const int note = InsertRow(QStringLiteral("FileNotes"),
                               {{"LinkTable", "TstLinked"}, {"LinkID", id}, {"FileName", "/tmp/a b.txt"}});
    const int image = InsertRow(QStringLiteral("Images"), {{"LinkTable", "TstLinked"}, {"LinkID", id}});
    const QString sql = linked->AllLinksSQL();
    // Every row carries a constant for its source table, 0 for Comments and 2 for Images, and the
    // final ORDER BY sorts on it. That makes the order of the tables checked below dependable,
    // whatever order the parts are read in.
    EXPECT_TRUE(sql.contains(QLatin1String("0 as \"Order\" \r FROM \"Comments\"")));
    EXPECT_TRUE(sql.contains(QLatin1String("2 as \"Order\" \r FROM \"Images\"")));
    EXPECT_TRUE(sql.endsWith(QLatin1String(" ORDER BY \"Order\" ")));
    // The statement is a template: FormatSQL puts the record's ID into it, so one text serves any
    // record of the table.
    const TEngineResult rows = Run(FormatSQL(sql, {id}));
    EXPECT_EQ(Column(rows, QStringLiteral("ID")),
              (QStringList{QString::number(comment), QString::number(note), QString::number(image)}));
    EXPECT_EQ(
        Column(rows, QStringLiteral("TableName")),
        (QStringList{QStringLiteral("Comments"), QStringLiteral("FileNotes"), QStringLiteral("Images")}));

    // Children come first, by their key to the parent, at most 21 rows each.
    const int order = InsertRow(QStringLiteral("TstMaster"), {{"Name", "Many lines"}});
    // 25 lines are four more than the limit, so the 21 rows read back prove that the list was cut
    // and not merely short.
    for (int i = 0; i < 25; ++i)
        InsertRow(QStringLiteral("TstLine"),
                  {{"Name", QStringLiteral("Line %1").arg(i)}, {"TstMasterID", order}});
    const TEngineResult lines = Run(FormatSQL(master->AllLinksSQL(), {order}));
    EXPECT_EQ(lines.Rows.size(), 21);
    EXPECT_EQ(Column(lines, QStringLiteral("TableName")).first(), QStringLiteral("TstLine"));
    // The numbering starts anew for each object: 0 stands for Comments in the statement of
    // TstLinked, and for TstLine here.
    EXPECT_EQ(Column(lines, QStringLiteral("Order")).first(), QStringLiteral("0"));
}

TEST_F(TEntityTextsTest, LinksStatementFindsBothEndsOfALink)
{
    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    const int a = InsertRow(QStringLiteral("TstLinked"), {{"Name", "Start of the link"}});
    const int b = InsertRow(QStringLiteral("TstLinked"), {{"Name", "End of the link"}});
    // The strength of a link is a row in Types. The link stores its ID in StrengthID, and the
    // statement must turn that into the name "Strong".
    const int strength = InsertRow(QStringLiteral("Types"), {{"Name", "Strong"}, {"LinkTable", "Links"}});
    const int link = InsertRow(QStringLiteral("Links"), {{"StartTable", "TstLinked"},
                                                         {"StartID", a},
                                                         {"EndTable", "TstLinked"},
                                                         {"EndID", b},
                                                         {"StrengthID", strength}});
    const QString sql = linked->LinksListSQL();
    ASSERT_FALSE(sql.isEmpty());
    // The statement is made of parts joined by UNION ALL, because a record may stand at either end
    // of a link. The row always describes the far end: asked for a it names "End of the link",
    // asked for b "Start of the link".
    EXPECT_TRUE(sql.contains(QLatin1String("\r UNION ALL \r")));
    // Declared apart from the call because the assignment is made inside the macro's argument
    // while the result is needed in the checks after it.
    TEngineResult fromStart;
    ASSERT_ENGINE(fromStart = Run(FormatSQL(sql, {a}))) << FormatSQL(sql, {a}).toStdString();
    // Exactly one row: a link from a to b must not be listed twice, even though both of its ends
    // are in the same table.
    ASSERT_EQ(fromStart.Rows.size(), 1) << FormatSQL(sql, {a}).toStdString();
    EXPECT_EQ(Column(fromStart, QStringLiteral("Name")), QStringList{QStringLiteral("End of the link")});
    EXPECT_EQ(Column(fromStart, QStringLiteral("LinkTable")), QStringList{QStringLiteral("TstLinked")});
    EXPECT_EQ(Column(fromStart, QStringLiteral("Strength")), QStringList{QStringLiteral("Strong")});
    EXPECT_EQ(Column(fromStart, QStringLiteral("Icon")), QStringList{QStringLiteral("77")});
    // LinkID is the ID of the row in Links, not that of the record at the far end.
    EXPECT_EQ(Column(fromStart, QStringLiteral("LinkID")), QStringList{QString::number(link)});
    const TEngineResult fromEnd = Run(FormatSQL(sql, {b}));
    EXPECT_EQ(Column(fromEnd, QStringLiteral("Name")), QStringList{QStringLiteral("Start of the link")});
    // Neither end of a link: no text.
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("TstNormal"))->LinksListSQL(), QString());
}

TEST_F(TEntityTextsTest, CascadeTriggerDeletesWhatHangsOnTheRecordAndNothingElse)
{
    TvqBusinessObject *normal = BusinessObjectByName(QStringLiteral("TstNormal"));
    EXPECT_EQ(normal->GenerateCascadeDeletesTrigger(), QString());
    // TstNormal has nothing to cascade, so its text was empty. With this flag alone the trigger
    // gets a single DELETE, for the links that start at the record.
    normal->CreatesLinks = true;
    // Each DELETE compares the table name as well as OLD."ID", which keeps links of other tables
    // with the same number. Statements in the body end with a semicolon and the whole text with an
    // exclamation mark.
    EXPECT_EQ(
        normal->GenerateCascadeDeletesTrigger(),
        QStringLiteral(" CREATE OR REPLACE TRIGGER \"TstNormal_CascadeLinkTableDeletes\" BEFORE DELETE ON "
                       "\"TstNormal\" FOR EACH ROW \r BEGIN \r  DELETE FROM \"Links\" WHERE \"StartID\" = "
                       "OLD.\"ID\" AND \"StartTable\" = 'TstNormal'; \r \r END!\r"));
    // The object was looked up and not made here, so the flag is put back. The check above is an
    // EXPECT, which lets this line run even when the texts differ.
    normal->CreatesLinks = false;

    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    const QString trigger = linked->GenerateCascadeDeletesTrigger();
    // Twice: the second replaces the first.
    for (int i = 0; i < 2; ++i) {
        // The runner reports in a text, so success is looked for in it. Upper-casing the text
        // first makes the check independent of its letter case.
        const QString result = DBObject()->ExecuteMultipartSQLStatementOrScript(trigger);
        EXPECT_TRUE(result.toUpper().contains(QLatin1String("SQL EXECUTED OK"))) << result.toStdString();
    }
    // Trigger names are kept per database, so the condition on DATABASE() leaves out one of the
    // same name elsewhere on the server. After two runs the count must still be 1.
    EXPECT_EQ(
        CountOf(QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                               "DATABASE() AND TRIGGER_NAME = 'TstLinked_CascadeLinkTableDeletes'")),
        1);

    const int gone = InsertRow(QStringLiteral("TstLinked"), {{"Name", "To be deleted"}});
    const int kept = InsertRow(QStringLiteral("TstLinked"), {{"Name", "Kept"}});
    // The last two rows are links in opposite directions, from the deleted record to the kept one
    // and back. A trigger that looked only at "StartID" would leave the second behind.
    const QList<std::pair<QString, QVariantMap>> attached = {
        {QStringLiteral("Comments"), {{"LinkTable", "TstLinked"}, {"LinkID", gone}}},
        {QStringLiteral("FileNotes"), {{"LinkTable", "TstLinked"}, {"LinkID", gone}, {"FileName", "x"}}},
        {QStringLiteral("Images"), {{"LinkTable", "TstLinked"}, {"LinkID", gone}}},
        {QStringLiteral("Links"),
         {{"StartTable", "TstLinked"}, {"StartID", gone}, {"EndTable", "TstLinked"}, {"EndID", kept}}},
        {QStringLiteral("Links"),
         {{"StartTable", "TstLinked"}, {"StartID", kept}, {"EndTable", "TstLinked"}, {"EndID", gone}}},
    };
    for (const auto &[table, values] : attached)
        InsertRow(table, values);
    // The same IDs under another table, and the kept record's own comment, stay.
    InsertRow(QStringLiteral("Comments"), {{"LinkTable", "TstNormal"}, {"LinkID", gone}});
    InsertRow(QStringLiteral("Images"), {{"LinkTable", "TstNormal"}, {"LinkID", gone}});
    InsertRow(QStringLiteral("Comments"), {{"LinkTable", "TstLinked"}, {"LinkID", kept}});
    // Deleted over the side connection, without the business object, so that only the trigger on
    // the server can have removed the attached rows.
    SideConnection()->Exec(QStringLiteral("DELETE FROM \"TstLinked\" WHERE ID = :ID"),
                           {{QStringLiteral("ID"), gone}});

    // The condition has to contain :ID, which is bound to aID. Both texts go into one arg() call,
    // which replaces %1 and %2 in a single pass, so a percent sign inside an argument is not taken
    // for a place marker.
    const auto count = [](const QString &aTable, const QString &aCondition, int aID) {
        return CountOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                           .arg(TEngineConnection::QuoteIdentifier(aTable), aCondition),
                       {{QStringLiteral("ID"), aID}});
    };
    for (const char *table : {"Comments", "FileNotes", "Images"})
        EXPECT_EQ(count(QString::fromLatin1(table),
                        QStringLiteral("\"LinkTable\" = 'TstLinked' AND \"LinkID\" = :ID"), gone),
                  0)
            << table;
    // One condition covers both directions, so a single link left at either end would make the
    // count differ from 0.
    EXPECT_EQ(count(QStringLiteral("Links"), QStringLiteral("\"StartID\" = :ID OR \"EndID\" = :ID"), gone),
              0);
    // The ID is that of the deleted record but the table is another: a trigger that compared
    // "LinkID" alone would have deleted this row too.
    EXPECT_EQ(count(QStringLiteral("Comments"),
                    QStringLiteral("\"LinkTable\" = 'TstNormal' AND \"LinkID\" = :ID"), gone),
              1);
    EXPECT_EQ(count(QStringLiteral("Images"),
                    QStringLiteral("\"LinkTable\" = 'TstNormal' AND \"LinkID\" = :ID"), gone),
              1);
    EXPECT_EQ(count(QStringLiteral("Comments"), QStringLiteral("\"LinkID\" = :ID"), kept), 1);
}

TEST_F(TEntityTextsTest, FieldListingAndTheObjectsListing)
{
    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    // Fields are numbered from 1 in the order shown, each with a readable name for its kind in
    // place of the SQL type.
    EXPECT_EQ(linked->TableFieldsDescription(),
              QStringLiteral(
                  "<h4> <br> FIELDS IN THIS DATABASE TABLE:</h4><hr>1. <b>ID:</b> (Look-up Reference)<br>2. "
                  "<b>Name:</b> (Character / String)<br>3. <b>Current:</b> (True / False)<br>4. "
                  "<b>DateCreated:</b> (Date + Time)<br><hr>"));
    const QString listing = linked->ListContents();
    // Only the beginning, the display script and the end of the listing are fixed, so the parts
    // between them can change without failing this test.
    EXPECT_TRUE(listing.startsWith(QStringLiteral("\r\nACTIONS:\r\nAdd new Comments")));
    EXPECT_TRUE(listing.contains(QStringLiteral(
        "\r\nDISPLAY SCRIPT: \r\n SELECT \"Name\", ID FROM \"TstLinked\" WHERE ID = %d \r\n")));
    // A heading followed by an empty line is how a script that is not set appears: the heading is
    // not left out.
    EXPECT_TRUE(listing.endsWith(QStringLiteral("\r\nSETTINGS SCRIPT: \r\n\r\n")));
}

TEST_F(TEntityTextsTest, SelfTestsWriteTheirLinesToTheMessageLog)
{
    TvqBusinessObject *hidden = BusinessObjectByName(QStringLiteral("TstHidden"));
    // Without a row there is nothing to open or edit, so each self-test returns false and logs its
    // own line, which is why the same line is expected twice.
    EXPECT_FALSE(hidden->TestOpen());
    EXPECT_FALSE(hidden->TestEdit());
    EXPECT_EQ(LoggedMessages,
              (QStringList{QStringLiteral(": No data yet present for <b>TstHidden</b> BusinessObject."),
                           QStringLiteral(": No data yet present for <b>TstHidden</b> BusinessObject.")}));

    LoggedMessages.clear();
    // A fixed date and time, so that the value can be compared exactly after the edit test has
    // changed it and put it back.
    const int id =
        InsertRow(QStringLiteral("TstLinked"),
                  {{"Name", "Tested"}, {"DateCreated", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))}});
    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    EXPECT_TRUE(linked->TestOpen());
    EXPECT_TRUE(linked->TestEdit());
    // The self-tests move the object to a record themselves. Here that is the row just inserted,
    // and further down the newer one without a flag.
    EXPECT_EQ(linked->ID(), id);
    // value() gives an empty string for an index that does not exist, so a log that is too short
    // fails the comparison and does not stop the program.
    EXPECT_EQ(LoggedMessages.value(0), QStringLiteral(": TstLinked BusinessObject Form <b>opened</b> OK.\r"));
    EXPECT_EQ(
        LoggedMessages.value(2),
        QStringLiteral(
            "Success: TstLinked BusinessObject Form Edited: Value of the \"Current\" field changed. Value of "
            "the \"DateCreated\" field changed. <br> And successfully posted ALL OK.</p>"));
    // Changed and changed back: the row is as it was.
    EXPECT_EQ(
        Value(QStringLiteral("SELECT \"Current\" FROM \"TstLinked\" WHERE ID = :ID"), {{"ID", id}}).toInt(),
        1);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"DateCreated\" FROM \"TstLinked\" WHERE ID = :ID"), {{"ID", id}})
                  .toDateTime(),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // An empty flag stays empty.
    const int empty = InsertRow(QStringLiteral("TstLinked"), {{"Name", "No flag"}, {"Current", QVariant()}});
    // The edit test has to put back NULL and not false. The two would look alike when read as a
    // number, hence the isNull check.
    EXPECT_TRUE(linked->TestEdit());
    EXPECT_EQ(linked->ID(), empty);
    EXPECT_TRUE(Value(QStringLiteral("SELECT \"Current\" FROM \"TstLinked\" WHERE ID = :ID"), {{"ID", empty}})
                    .isNull());

    // Actions: one runs, one has no handler, one fails.
    LoggedMessages.clear();
    int ran = 0;
    // The list is emptied so that the totals below come from the four actions added here and from
    // no others.
    linked->ActionsList->Clear();
    linked->AddAction(
        QStringLiteral("Runs"), [&](TvqAction *) { ++ran; }, atDashboard, atEntity, 0, -1);
    linked->AddAction(QStringLiteral("No handler"), {}, atDashboard, atEntity, 0, -1);
    // The exception must be caught for this one action and logged with its text, so that the run
    // still reaches its closing line.
    linked->AddAction(
        QStringLiteral("Fails"), [](TvqAction *) { throw Exception(QStringLiteral("it broke")); },
        atDashboard, atEntity, 0, -1);
    // This action has another type and must not run. It adds 100, so a wrong choice would leave
    // ran at 101 and not at 1.
    linked->AddAction(
        QStringLiteral("Another type"), [&](TvqAction *) { ran += 100; }, atReport, atEntity, 0, -1);
    // The result is the number of errors, not of actions: three are tested, and the one without a
    // handler and the one that throws make 2. Four log lines follow, one for each action and the
    // closing one.
    EXPECT_EQ(linked->TestActions(atDashboard), 2);
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(LoggedMessages.size(), 4);
    EXPECT_TRUE(LoggedMessages[0].startsWith(QStringLiteral(": TSTLINKED \"Runs")));
    EXPECT_TRUE(LoggedMessages[1].startsWith(QStringLiteral("Error: TSTLINKED ERROR: No handler")));
    EXPECT_EQ(LoggedMessages[2], QStringLiteral("Error: ERROR: Fails Generated an error:<br> it broke\r"));
    EXPECT_EQ(LoggedMessages[3],
              QStringLiteral("EndSection: TstLinked Dashboard 3 Dashboards tested 2 errors\r"));
    LoggedMessages.clear();
    // No action of this type is a valid case: the result is 0 and the closing line is still
    // written.
    EXPECT_EQ(linked->TestActions(atSearch), 0);
    EXPECT_EQ(LoggedMessages,
              QStringList{QStringLiteral("EndSection: TstLinked Dashboard 0 Dashboards tested 0 errors\r")});

    // A master's insert goes on to its extensions.
    LoggedMessages.clear();
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObjectByName(QStringLiteral("TstMaster")));
    EXPECT_TRUE(master->TestInsert()) << LoggedMessages.join(u'\n').toStdString();
    EXPECT_TRUE(
        LoggedMessages.contains(QStringLiteral(": TstMaster BusinessObject Edit-Form INSERT AND POST OK.")));
    EXPECT_TRUE(LoggedMessages.contains(
        QStringLiteral(": TstMasterExt2 Extension BusinessObject INSERT AND POST OK.")))
        << LoggedMessages.join(u'\n').toStdString();
    // The extension's row must have been posted under the ID of the new master row, as that is
    // what ties the two together.
    const int inserted = master->ID();
    EXPECT_EQ(
        CountOf(QStringLiteral("SELECT COUNT(*) FROM \"TstMasterExt2\" WHERE ID = :ID"), {{"ID", inserted}}),
        1);
}
