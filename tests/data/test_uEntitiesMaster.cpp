// A master with two extensions and a child against the real server: the record operations spread
// to the extension that holds a row, the delete asks first and deletes all or nothing, a detail
// row waits for its master's post, an extension that cannot follow the master is closed, and the
// kinds' names, menus and listings.
#include "entities_fixture.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uRecentList.h"
#include "tests/support/ServerFixture.h"

#include <QMenu>

// Tests that drive a master object and watch what happens to its two extensions. Each test makes
// records with NewRecord, which leaves the second extension without a row, so that every operation
// meets both an extension with data and one without. What the objects show is compared with what
// Rows and Value read from the server itself, and the questions and messages put to the user are
// taken from Responder.
class TMasterTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        TEntitiesTest::SetUp();
        // SetUp runs before every test, but a plain CREATE TRIGGER fails if the trigger exists.
        // The static flag therefore limits the creation to once per run of the program.
        static bool refusing = false;
        if (!refusing) {
            refusing = true;
            // Refuses the deletion of a row named 'Locked' and lets all other rows pass. SIGNAL
            // with SQLSTATE '45000' raises an error, so the DELETE fails with the given text,
            // which the delete test looks for in the message to the user.
            SideConnection()->Exec(QStringLiteral(
                "CREATE TRIGGER \"TstMaster_Refuse\" BEFORE DELETE ON \"TstMaster\" FOR EACH ROW BEGIN IF "
                "OLD.\"Name\" = 'Locked' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Refused by the "
                "table'; END IF; END"));
        }
        LoadAll();
        Responder.Asked.clear();
        Master = qobject_cast<TvqMasterBO *>(BusinessObjectByName(QStringLiteral("TstMaster")));
        Ext = BusinessObjectByName(QStringLiteral("TstMasterExt"));
        Ext2 = BusinessObjectByName(QStringLiteral("TstMasterExt2"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // three pointers without checking them again.
        ASSERT_TRUE(Master && Ext && Ext2);
    }

    // A master row with a row in the first extension only.
    int NewRecord(const QString &aName)
    {
        const int id = InsertRow(QStringLiteral("TstMaster"), {{"Name", aName}});
        // The same ID ties the two rows together. The note is derived from the name, so "Spread"
        // gets "Spread note", which tests use to recognise an unchanged row.
        InsertRow(QStringLiteral("TstMasterExt"), {{"ID", id}, {"Note", aName + QStringLiteral(" note")}});
        return id;
    }

    // Counts on the server and not in the object's dataset, so a row that is only pending in an
    // edit or insert is not counted.
    static int Rows(const QString &aTable, int aID)
    {
        return CountOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = :ID")
                           .arg(TEngineConnection::QuoteIdentifier(aTable)),
                       {{QStringLiteral("ID"), aID}});
    }

    // Found by name in SetUp for each test; the fixture does not delete them.
    TvqMasterBO *Master = nullptr;
    TvqBusinessObject *Ext = nullptr;
    TvqBusinessObject *Ext2 = nullptr;
};

TEST_F(TMasterTest, OperationsSpreadToTheExtensionThatHoldsARow)
{
    const int id = NewRecord(QStringLiteral("Spread"));
    Master->SetID(id);
    ASSERT_EQ(Master->ID(), id);
    EXPECT_TRUE(Ext->DataPresent());
    // Open and holding a row are two different things: the second extension's dataset is active,
    // but it found no row for this ID.
    EXPECT_TRUE(Ext2->Active());
    EXPECT_FALSE(Ext2->DataPresent());
    EXPECT_EQ(Ext->State(), dsBrowse);

    // Fields of the extensions are found through the master; an unknown name gives none.
    ASSERT_TRUE(Master->FieldByName(QStringLiteral("Note")));
    // The dataset a field belongs to shows which object supplied it, which a comparison of names
    // could not.
    EXPECT_EQ(Master->FieldByName(QStringLiteral("Note"))->DataSet(), Ext->Dataset());
    EXPECT_EQ(Master->FieldByName(QStringLiteral("Value"))->DataSet(), Ext2->Dataset());
    EXPECT_EQ(Master->FieldByName(QStringLiteral("Name"))->DataSet(), Master->Dataset());
    EXPECT_EQ(Master->FieldByName(QStringLiteral("NoSuchField")), nullptr);
    // The lookup distinguishes upper and lower case: "Note" is found, "note" is not.
    EXPECT_EQ(Master->FieldByName(QStringLiteral("note")), nullptr);

    Master->StartEditing();
    EXPECT_EQ(Master->State(), dsEdit);
    EXPECT_EQ(Ext->State(), dsEdit);
    // The extension without a row stays in browse state, as there is nothing in it to edit.
    EXPECT_EQ(Ext2->State(), dsBrowse);
    // Written through the master, but the field belongs to the extension's dataset, so the
    // master's Cancel has to reach that dataset too for the old note to come back.
    Master->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("cancelled note"));
    Master->Cancel();
    EXPECT_EQ(Ext->State(), dsBrowse);
    EXPECT_EQ(Ext->FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("Spread note"));

    Master->StartEditing();
    Master->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("posted note"));
    Master->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Spread, posted"));
    // One Post has to write to two tables, the name to the master's and the note to the
    // extension's.
    ASSERT_ENGINE(Master->Post());
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Note\" FROM \"TstMasterExt\" WHERE ID = :ID"), {{"ID", id}}),
              QStringLiteral("posted note"));
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Name\" FROM \"TstMaster\" WHERE ID = :ID"), {{"ID", id}}),
              QStringLiteral("Spread, posted"));
    // Posting must not create a row in an extension that had none.
    EXPECT_EQ(Rows(QStringLiteral("TstMasterExt2"), id), 0);

    // Refresh reads the extension's row again.
    SideConnection()->Exec(QStringLiteral("UPDATE \"TstMasterExt\" SET \"Note\" = 'behind' WHERE ID = :ID"),
                           {{QStringLiteral("ID"), id}});
    Master->Refresh();
    EXPECT_EQ(Ext->FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("behind"));

    // Opening through the extension opens the master.
    const int other = NewRecord(QStringLiteral("Other"));
    Ext->SetID(other);
    EXPECT_EQ(Master->ID(), other);
    EXPECT_EQ(Ext->ID(), other);
}

TEST_F(TMasterTest, DeleteAsksFirstAndDeletesAllOrNothing)
{
    // Answers are used in the order of the questions, first for the extension and then for the
    // master. A no ends the questions: {false} gives one question, {true, false} gives two.
    const struct
    {
        const char *Name;
        QString Record;
        QList<bool> Answers;
        int QuestionsAsked;
        bool Deleted;
    } cases[] = {
        {"no for the extension", QStringLiteral("Kept by a no"), {false}, 1, false},
        {"no for the master", QStringLiteral("Kept by the last no"), {true, false}, 2, false},
        {"a master the table refuses", QStringLiteral("Locked"), {true, true}, 2, false},
        {"yes and yes", QStringLiteral("Deleted"), {true, true}, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int id = NewRecord(c.Record);
        Master->SetID(id);
        Responder.Asked.clear();
        // The answers are queued before Delete is called, because the questions come up while it
        // runs.
        for (bool a : c.Answers)
            Responder.Answer(a);
        EXPECT_EQ(Master->Delete(), c.Deleted);
        const QStringList asked = Checks();
        ASSERT_EQ(asked.size(), c.QuestionsAsked);
        EXPECT_EQ(asked.first(), QStringLiteral("Delete linked-record from table: TstMasterExt "));
        // When the first answer was no there is no second question, and asked[1] would be out of
        // range.
        if (c.QuestionsAsked > 1) {
            EXPECT_EQ(asked[1], QStringLiteral("Delete TstMaster Record, are you sure?"));
        }
        EXPECT_EQ(Rows(QStringLiteral("TstMaster"), id), c.Deleted ? 0 : 1);
        // This matters most for "Locked": the deletion of the extension's row was agreed to, yet
        // it must still be there after the server refused the master's.
        EXPECT_EQ(Rows(QStringLiteral("TstMasterExt"), id), c.Deleted ? 0 : 1);
        // The record must be in the recent list exactly when it was not deleted, so the two values
        // have to differ: with Deleted true, Exists must be false.
        EXPECT_FALSE(c.Deleted == Master->RecentList->Exists(c.Record));
        if (c.Record == QLatin1String("Locked")) {
            const QStringList told = Messages();
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.first().startsWith(
                QStringLiteral("Unable to delete TstMaster record %1, nothing was deleted.\r").arg(id)));
            // The server's own words have to reach the user, so the trigger's text is expected
            // inside the message.
            EXPECT_TRUE(told.first().contains(QLatin1String("Refused by the table")))
                << told.first().toStdString();
        }
        if (!c.Deleted) {
            // Still open on the record, its extension row with it.
            EXPECT_EQ(Master->ID(), id);
            EXPECT_TRUE(Ext->DataPresent());
        }
    }
}

TEST_F(TMasterTest, DetailRowWaitsForTheMastersPost)
{
    const int id = NewRecord(QStringLiteral("With details"));
    Master->SetID(id);
    // The index counts the extensions from 0, so 1 is TstMasterExt2. The row is on the server at
    // once, and the extension is left in edit state for the user to fill in.
    EXPECT_TRUE(Master->InsertDetailRecord(1, id));
    EXPECT_EQ(Rows(QStringLiteral("TstMasterExt2"), id), 1);
    EXPECT_TRUE(Ext2->DataPresent());
    EXPECT_EQ(Ext2->State(), dsEdit);
    // Ends that edit before the master goes on to a new record.
    Ext2->Cancel();

    Master->Insert();
    ASSERT_EQ(Master->State(), dsInsert);
    const int newID = Master->ID();
    Responder.Asked.clear();
    // The new master exists only in its dataset so far, and an extension row written now would
    // refer to an ID the server does not have. The call therefore returns false, tells the user
    // and adds nothing.
    EXPECT_FALSE(Master->InsertDetailRecord(0, newID));
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral(
                  "Please Post master record in TstMaster table before adding record to TstMasterExt.")});
    EXPECT_EQ(Rows(QStringLiteral("TstMasterExt"), newID), 0);
    Master->Cancel();

    // A row that exists already, with the extension closed as a new record leaves it: it is read
    // again and shown, not added a second time.
    Responder.Asked.clear();
    Master->SetID(id);
    // Only the extension's dataset is closed; the master stays on the record.
    Ext->Dataset()->Close();
    // The result is true although no row is added: it means that the detail is there to work with,
    // and the count of 1 below shows that it was not doubled.
    EXPECT_TRUE(Master->InsertDetailRecord(0, id));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_TRUE(Ext->DataPresent());
    EXPECT_EQ(Rows(QStringLiteral("TstMasterExt"), id), 1);
}

TEST_F(TMasterTest, AnExtensionThatCannotFollowIsClosedAndTheUserTold)
{
    const int first = NewRecord(QStringLiteral("First"));
    const int second = NewRecord(QStringLiteral("Second"));
    Master->SetID(first);
    Master->StartEditing();
    // Too long for its column: the extension's pending post fails when the master moves on.
    Ext->FieldByName(QStringLiteral("Note"))->SetAsString(QString(80, u'x'));
    Responder.Asked.clear();
    // Moving on makes the extension post its pending edit first. The master must reach the second
    // record even though that post fails.
    Master->SetID(second);
    EXPECT_EQ(Master->ID(), second);
    // Left open, the extension would still show the first record's row beside the second master.
    EXPECT_FALSE(Ext->Active());
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().first().startsWith(
        QStringLiteral("The \"TstMasterExt\" details of record %1 could not be opened and are closed.")
            .arg(second)))
        << Messages().first().toStdString();
    // The failed post must have written nothing, not even a shortened text.
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Note\" FROM \"TstMasterExt\" WHERE ID = :ID"), {{"ID", first}}),
              QStringLiteral("First note"));

    // The next record opens it again.
    Master->SetID(first);
    EXPECT_TRUE(Ext->DataPresent());
    EXPECT_EQ(Ext->ID(), first);
}

TEST_F(TMasterTest, NamesMenusAndListings)
{
    // The two lists differ in more than the quotes: this one names the master and its extensions,
    // while the comma list also has the child table, right after the master.
    EXPECT_EQ(Master->TableNamesSQLStr(), QStringLiteral("'TstMaster', 'TstMasterExt', 'TstMasterExt2'"));
    EXPECT_EQ(Master->TableNamesCommaString(),
              QStringLiteral("TstMaster, TstLine, TstMasterExt, TstMasterExt2"));
    EXPECT_TRUE(Master->ListContents().startsWith(
        QStringLiteral("MASTER BusinessObject\r\nTstMaster, TstMasterExt, TstMasterExt2\r\n")));
    EXPECT_TRUE(
        Ext->ListContents().startsWith(QStringLiteral("EXTENSION BusinessObject\rMaster: TstMaster\r")));
    TvqBusinessObject *child = BusinessObjectByName(QStringLiteral("TstLine"));
    EXPECT_TRUE(
        child->ListContents().startsWith(QStringLiteral("CHILD BusinessObject\r\nParent: TstMaster\r\n")));

    // The extensions' entity actions follow a separator even without a current row.
    Ext2->AddAction(QStringLiteral("Extension report"), {}, atReport, atEntity, 0, -1);
    Ext->AddAction(QStringLiteral("Extension record action"), {}, atAction, atRecord, 0, -1);
    // Asked of the master, but the action belongs to an extension: the counts include what the
    // extensions offer.
    EXPECT_EQ(Master->ActionsCount(atEntity, atReport), 1);
    EXPECT_TRUE(Master->ActionsPresent(atRecord, atAction));
    // The master and the extensions add their own lists, while the child adds its ActionsCountAll,
    // so whatever that counts below the child is included.
    EXPECT_EQ(Master->ActionsCountAll(), Master->ActionsList->Count() + Ext->ActionsList->Count() +
                                             Ext2->ActionsList->Count() + child->ActionsCountAll());
    QMenu entity;
    Master->AssignActions(&entity, atReport, atEntity);
    QStringList texts;
    for (QAction *a : entity.actions())
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    // The first extension has no report for the entity, so it gets neither a separator nor a
    // heading; only the second one appears.
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("TST MASTER  REPORTS"), QStringLiteral("--"),
                           QStringLiteral("TST MASTER EXT2  REPORTS"), QStringLiteral("Extension report")}));

    // Record actions of an extension only while it holds a row.
    QMenu record;
    Master->AssignActions(&record, atAction, atRecord);
    EXPECT_EQ(record.actions().size(), 1); // the master's heading alone
    const int id = NewRecord(QStringLiteral("Menus"));
    Master->SetID(id);
    // Emptied so that the texts read below come from one call alone.
    record.clear();
    Master->AssignActions(&record, atAction, atRecord);
    texts.clear();
    for (QAction *a : record.actions())
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    // The first extension now holds a row, so its heading and action appear. The second has
    // neither a row nor a record action and stays out.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("TST MASTER  ACTIONS"), QStringLiteral("--"),
                                  QStringLiteral("TST MASTER EXT  ACTIONS"),
                                  QStringLiteral("Extension record action")}));
    QMenu children;
    // Adds the heading for the children as a single item that cannot be chosen.
    Master->AddDisabledMenuItem(&children, atChildGrid, atRecord);
    ASSERT_EQ(children.actions().size(), 1);
    EXPECT_EQ(children.actions().first()->text(), QStringLiteral("TST MASTER  CHILDREN"));
    EXPECT_FALSE(children.actions().first()->isEnabled());
}
