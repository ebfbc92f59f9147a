// The live query against the real server: record selection, the history each operation writes,
// the author-only rules, row locks between two sessions, and the record services.
#include "livequery_fixture.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uLiveQuery.h"
#include "tests/support/ServerFixture.h"

#include <QDate>

namespace {

// Drives live queries through the calls a data form makes, such as SetID, Edit, Post, Cancel and
// Delete, and compares the dataset's state with what Value and History read back from the server.
// Live makes the query under test, CountingRule hooks a counted rule into it, TFakeForm records
// button states, and TOtherUser edits a row over a second connection. Questions are answered
// through Responder, so an answer has to be set before the call that asks; the texts shown are
// read back afterwards.
std::unique_ptr<TvqLiveQuery> Live(const QString &aTable)
{
    return std::make_unique<TvqLiveQuery>(nullptr, aTable);
}

// A rule that only counts how often its event ran.
int *CountingRule(TvqLiveQuery &aQuery, TvqConstraintType aType)
{
    // The rule's lambda shares ownership of the counter, so the plain pointer returned stays valid
    // only as long as that rule, and with it the query, exists. Don't read it after the query is
    // gone.
    auto counter = std::make_shared<int>(0);
    TvqConstraintCollectionItem *item = aQuery.Constraints()->Add();
    item->ConstraintType = aType;
    item->Name = QStringLiteral("Counter");
    item->Execute = [counter](TvqLiveQuery &) { ++*counter; };
    return counter.get();
}

// Stands in for a data form. Q_INTERFACES makes IvqStateForm reachable by qobject_cast from a
// plain QObject pointer, and Q_OBJECT in a .cpp file is why the .moc is included at the end. The
// calls are kept as a list, so that "never called" (empty) can be told from "last switched off"
// (false at the end).
class TFakeForm : public QObject, public IvqStateForm
{
    Q_OBJECT
    Q_INTERFACES(IvqStateForm)
  public:
    void SetDataButtons(bool aOn) override { States.append(aOn); }
    QList<bool> States;
};

// A second session editing one row of a table, as another user's program would.
struct TOtherUser
{
    // Declared before Query on purpose: members are destroyed in reverse order, so the query goes
    // while its connection still exists.
    std::unique_ptr<TEngineConnection> Connection;
    std::unique_ptr<TEngineQuery> Query;

    TOtherUser(std::unique_ptr<TEngineConnection> aConnection, const QString &aTable, int aID)
        : Connection(std::move(aConnection)), Query(std::make_unique<TEngineQuery>())
    {
        // Uses the member, as the parameter is empty after the move.
        Query->SetConnection(Connection.get());
        // Selects a single row, so that a later Edit on this query asks for the lock of just that
        // row.
        Query->SetSQL(QStringLiteral("SELECT * FROM %1 WHERE \"ID\" = %2")
                          .arg(TEngineConnection::QuoteIdentifier(aTable))
                          .arg(aID));
        Query->Open();
    }
};

} // namespace

class TLiveQueryOpsTest : public TLiveQueryTest
{
};

TEST_F(TLiveQueryOpsTest, SetIDOpensTheRecordOrNoRecordAndThenAsks)
{
    // Record 1 is made on purpose: if an ID of 0 or below were to open some existing record, this
    // one would be there to be found. The delete first frees the ID, whoever used it.
    SideConnection()->Exec(QStringLiteral("DELETE FROM \"Customers\" WHERE \"ID\" = 1"));
    InsertRow(QStringLiteral("Customers"), {{"ID", 1}, {"Name", "Record one"}});
    const int id = InsertRow(QStringLiteral("Customers"), {{"Name", "Chosen"}});
    auto q = Live(QStringLiteral("Customers"));
    q->SetID(id);
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->ID(), id);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Chosen"));

    for (const int none : {0, -5}) {
        SCOPED_TRACE(none);
        // With "no" as the answer the query is still open, but empty and in browse, so a form
        // bound to it has a valid dataset without a record.
        Responder.Answer(false);
        q->SetID(none);
        EXPECT_TRUE(q->Active());
        EXPECT_EQ(q->RecordCount(), 0); // record 1 exists, and is not opened
        EXPECT_EQ(q->State(), dsBrowse);
        EXPECT_EQ(Questions().last(), QStringLiteral("No record selected, insert new record?"));
    }
    Responder.Answer(true);
    q->SetID(0);
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_GT(q->ID(), 0); // the new record has its ID at once
    // Cancelling the new record leads back to the empty set, not to the record that was open
    // earlier.
    q->Cancel();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), 0);
}

TEST_F(TLiveQueryOpsTest, EachOperationWritesItsHistory)
{
    auto q = Live(QStringLiteral("Customers"));
    Responder.Answer(true);
    // The question that SetID(0) asks is answered with yes, so this line already starts the
    // insert.
    q->SetID(0);
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("History"));
    q->Post();
    const int id = q->ID();
    ASSERT_GT(id, 0);
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("History edited"));
    q->Post();
    q->Insert();
    // Read before Cancel, since the dataset no longer stands on that record afterwards, while its
    // history stays under this ID.
    const int cancelled = q->ID();
    q->Cancel();
    q->SetID(id);
    q->Delete();
    // Ins is written when the new record gets its ID, and each Post adds one Edt, the first Post
    // of a new row included. Edit itself writes nothing, so one insert, two posts and a delete
    // give four entries.
    EXPECT_EQ(History(QStringLiteral("Customers"), id), QStringList({"Ins", "Edt", "Edt", "Del"}));
    EXPECT_EQ(History(QStringLiteral("Customers"), cancelled), QStringList({"Ins", "InsCancel"}));
    EXPECT_FALSE(Value(QStringLiteral("Customers"), id, QStringLiteral("ID")).isValid());
}

// A new record's ID with its insert history, and a posted row with its post history, are each
// stored in one transaction of the dataset's own: none is left open, after a refused post either,
// and what a failing rule leaves behind the row is still stored.
TEST_F(TLiveQueryOpsTest, ARowAndItsHistoryAreStoredTogether)
{
    TEngineConnection *c = DBObject()->Connection();
    // Reads over another session than c, so a name that was written but not committed would not
    // show up here as stored.
    const auto stored = [](int aID) {
        return Value(QStringLiteral("SELECT \"Name\" FROM \"Customers\" WHERE \"ID\" = :ID"),
                     {{QStringLiteral("ID"), aID}});
    };
    auto q = Live(QStringLiteral("Customers"));
    Responder.Answer(true);
    q->SetID(0);
    EXPECT_FALSE(c->InTransaction());
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Together"));
    q->Post();
    EXPECT_FALSE(c->InTransaction());
    const int id = q->ID();
    EXPECT_EQ(stored(id).toString(), QStringLiteral("Together")); // seen by another session
    EXPECT_EQ(History(QStringLiteral("Customers"), id), QStringList({"Ins", "Edt"}));

    // The server refuses a second row of the same ID: nothing is kept and no transaction stays open.
    q->Insert();
    const int refused = q->ID();
    // Takes the ID of the row posted above, so that the refusal comes from the server at Post and
    // not from a check in the dataset.
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Twice"));
    EXPECT_ANY_THROW(q->Post());
    EXPECT_FALSE(c->InTransaction());
    // The record's own ID has to be put back before Cancel: the cancel entry is expected under the
    // refused ID, and the first record's history must stay at Ins, Edt.
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(refused);
    q->Cancel();
    EXPECT_EQ(stored(id).toString(), QStringLiteral("Together"));
    EXPECT_EQ(History(QStringLiteral("Customers"), id), QStringList({"Ins", "Edt"}));
    EXPECT_EQ(History(QStringLiteral("Customers"), refused), QStringList({"Ins", "InsCancel"}));

    // A post rule that fails after the history was written: the post fails whole, neither the
    // row's change nor its history is stored, and the record stays in edit with the change.
    TvqConstraintCollectionItem *failing = q->Constraints()->Add();
    // Added only now, so the posts above ran without it. It runs after the row and its history
    // were written, which is the latest point at which a post can still be undone as a whole.
    failing->ConstraintType = ctAfterPost;
    failing->Name = QStringLiteral("Failing");
    failing->Execute = [](TvqLiveQuery &) { throw Exception(QStringLiteral("rule failed")); };
    q->SetID(id);
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Not kept"));
    EXPECT_ANY_THROW(q->Post());
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(q->State(), dsEdit);
    // The dataset keeps the user's text while the server still has "Together", so the user can
    // correct and post again or cancel.
    EXPECT_EQ(q->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Not kept"));
    EXPECT_EQ(stored(id).toString(), QStringLiteral("Together"));
    EXPECT_EQ(History(QStringLiteral("Customers"), id), QStringList({"Ins", "Edt"}));
    q->Cancel();
}

TEST_F(TLiveQueryOpsTest, OnlyTheAuthorEditsAndDeletes)
{
    const int theirs = InsertRow(QStringLiteral("Private"), {{"Name", "Theirs"}, {"AuthorID", OtherAuthor}});
    const int mine = InsertRow(QStringLiteral("Private"), {{"Name", "Mine"}, {"AuthorID", TestAuthor}});
    auto q = Live(QStringLiteral("Private"));
    ASSERT_TRUE(q->OnlyAuthorEdits());
    ASSERT_TRUE(q->OnlyAuthorDeletes());
    // The counters show the order of the checks: a record refused for its author must not reach
    // the rules, as a rule may have effects of its own.
    int *editRules = CountingRule(*q, ctBeforeEdit);
    int *deleteRules = CountingRule(*q, ctBeforeDelete);

    q->SetID(theirs);
    EXPECT_THROW(q->Edit(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    // Unlike Edit, which raises EAbort after its message, a refused Delete shows its message and
    // returns normally. A caller can't rely on an exception to learn that the record is still
    // there.
    q->Delete();
    EXPECT_EQ(Messages(), QStringList({"Cannot edit, record can only be edited by its original author",
                                       "Cannot delete, record can only be deleted by its original author"}));
    EXPECT_EQ(*editRules, 0);
    EXPECT_EQ(*deleteRules, 0);
    EXPECT_TRUE(Value(QStringLiteral("Private"), theirs, QStringLiteral("ID")).isValid());
    EXPECT_TRUE(History(QStringLiteral("Private"), theirs).isEmpty());

    // A post by someone else is refused too: the changes are dropped.
    q->SetID(mine);
    q->Edit();
    EXPECT_EQ(*editRules, 1);
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Changed"));
    // Changes the user between Edit and Post, so the author is checked once more at Post. That
    // refusal raises nothing: the query goes back to browse and shows the stored name again.
    SetUser(OtherAuthor, 50);
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Mine"));
    EXPECT_EQ(Value(QStringLiteral("Private"), mine, QStringLiteral("Name")).toString(),
              QStringLiteral("Mine"));

    SetUser(TestAuthor, 50);
    // Possible straight away because the refused Post left the record in browse, not in edit.
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Changed"));
    q->Post();
    EXPECT_EQ(Value(QStringLiteral("Private"), mine, QStringLiteral("Name")).toString(),
              QStringLiteral("Changed"));
    q->Delete();
    EXPECT_FALSE(Value(QStringLiteral("Private"), mine, QStringLiteral("ID")).isValid());
}

TEST_F(TLiveQueryOpsTest, TableWithoutAuthorColumnIgnoresTheAuthorFlags)
{
    const int id = InsertRow(QStringLiteral("NoAuthor"), {{"Name", "Anyone"}});
    auto q = Live(QStringLiteral("NoAuthor"));
    // The flag is on although the table has no author column, so the edit and delete below succeed
    // because the missing column switches the check off, not because the flag is unset.
    ASSERT_TRUE(q->OnlyAuthorEdits());
    q->SetID(id);
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Anyone edited"));
    q->Post();
    q->Delete();
    EXPECT_FALSE(Value(QStringLiteral("NoAuthor"), id, QStringLiteral("ID")).isValid());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TLiveQueryOpsTest, SecondSessionIsRefusedWhileARowIsInEdit)
{
    const int id = InsertRow(QStringLiteral("Customers"), {{"Name", "Locked"}});
    auto q = Live(QStringLiteral("Customers"));
    TOtherUser other(SideConnection(), QStringLiteral("Customers"), id);
    // Both ways out of an edit must free the row, so the same steps run once with Post and once
    // with Cancel.
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "post" : "cancel");
        q->SetID(id);
        q->Edit();
        // The row is locked from Edit on, not only while Post writes; the other session is refused
        // before anything was changed.
        EXPECT_ENGINE_ERROR(TEngineErrorClass::RowLocked, other.Query->Edit());
        if (post) {
            q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Posted"));
            q->Post();
        } else {
            q->Cancel();
        }
        // The other session read the row before it was changed, so it fetches it again before its
        // own edit.
        other.Query->Refresh();
        EXPECT_ENGINE(other.Query->Edit());
        // Frees the row again; otherwise the second round's q->Edit() would be the one refused.
        other.Query->Cancel();
    }
}

TEST_F(TLiveQueryOpsTest, RowLockedByAnotherSessionListsItsHolder)
{
    const int id = InsertRow(QStringLiteral("Customers"), {{"Name", "Held"}});
    TOtherUser other(SideConnection(), QStringLiteral("Customers"), id);
    // The other session has a person logged on through it, as a log-on leaves it.
    const int person =
        InsertRow(QStringLiteral("People"), {{"FirstName", "Bo"}, {"LastName", "Berg"}, {"Password", "x"}});
    // The name of this lock carries the person's ID after a prefix for the database. It is how a
    // holder's connection is tied to a person, and so how "Bo Berg" gets into the message below.
    ASSERT_TRUE(
        other.Connection->GetLock(PersonLockPrefix(other.Connection->Database()) + QString::number(person)));
    // Has to come before StartEditing, as it takes the row lock that call is meant to run into.
    other.Query->Edit();
    auto q = Live(QStringLiteral("Customers"));
    TFakeForm form;
    q->StateForm = &form;
    q->SetID(id);
    EXPECT_THROW(q->StartEditing(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    // Stops the test on an empty list, as first() below needs at least one entry.
    ASSERT_EQ(Messages().size(), 1);
    const QString message = Messages().first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("CANNOT EDIT RECORD, OTHER USERS ARE ACCESSING IT: \r")))
        << message.toStdString();
    // One entry per holder: connection, table, kind of lock, record and person. With connection 12
    // and record 7 it reads "#12,Customers,Row,7,Bo Berg,".
    EXPECT_TRUE(message.contains(
        QStringLiteral("#%1,Customers,Row,%2,Bo Berg,").arg(other.Connection->ConnectionID()).arg(id)))
        << message.toStdString();
    ASSERT_FALSE(form.States.isEmpty());
    // After a refused start the form must end with its data buttons off, or it would offer to save
    // a record that isn't in edit.
    EXPECT_FALSE(form.States.last());
    other.Query->Cancel();
    // The same query can try again once the lock is gone, without a new SetID.
    q->StartEditing();
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
}

TEST_F(TLiveQueryOpsTest, StartAndStopEditingFollowTheFormsDataButtons)
{
    const int id = InsertRow(QStringLiteral("Customers"), {{"Name", "Buttons"}});
    auto q = Live(QStringLiteral("Customers"));
    TFakeForm form;
    q->StateForm = &form;
    q->SetID(id);
    q->StartEditing();
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_TRUE(form.States.last());
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Buttons stopped"));
    // Stopping posts the pending change instead of dropping it, and stays on the same record.
    q->StopEditing();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_FALSE(form.States.last());
    EXPECT_EQ(q->ID(), id);
    EXPECT_EQ(Value(QStringLiteral("Customers"), id, QStringLiteral("Name")).toString(),
              QStringLiteral("Buttons stopped"));
}

TEST_F(TLiveQueryOpsTest, LinkTableDatasetFillsTheLinkColumnsItHas)
{
    TvqLinkTableQ q(nullptr, QStringLiteral("Links"));
    q.SetLinkTable(QStringLiteral("People"));
    q.LinkID = 42;
    // A link field the table lacks must be passed over: the insert below goes through and still
    // fills the two link columns that exist.
    q.LinkField = QStringLiteral("PersonID"); // the table has no such column
    q.SetID(0);
    q.Insert();
    EXPECT_EQ(q.FieldByName(QStringLiteral("LinkTable"))->AsString(), QStringLiteral("People"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("LinkID"))->AsInteger(), 42);
    q.Post();
    EXPECT_EQ(Value(QStringLiteral("Links"), q.ID(), QStringLiteral("LinkID")).toInt(), 42);
}

TEST_F(TLiveQueryOpsTest, InsertOfABusinessObjectsRecordIsCountedAndRemembered)
{
    // Names Customers as the one table with a business object, which makes an insert into it worth
    // counting and remembering.
    BusinessObjects->Exists = [](const QString &aTable) { return aTable == QLatin1String("Customers"); };
    QStringList recent;
    BusinessObjects->AddToRecentList = [&recent](const QString &aTable, const QString &aCaption, int aID) {
        recent << QStringLiteral("%1|%2|%3").arg(aTable, aCaption).arg(aID);
    };
    // The system database outlives this program's own database on the shared server.
    SideConnection()->Exec(QStringLiteral("DELETE FROM \"SystemDB\".\"ApplicationActivities\" "
                                          "WHERE \"AuthorID\" = 4711 AND \"LinkTable\" = 'Customers'"));
    // Switched on just for this insert and off again below, as DBObject() is shared and later
    // operations would be logged too.
    DBObject()->LogApplicationActivities = true;
    SetUser(4711, 50);
    auto q = Live(QStringLiteral("Customers"));
    q->SetID(0);
    q->Insert();
    // Read before Cancel, while the new record is still the current one.
    const int id = q->ID();
    q->Cancel();
    DBObject()->LogApplicationActivities = false;
    // Both the recent entry and the counted activity belong to the insert itself: cancelling the
    // record doesn't take them back.
    EXPECT_EQ(recent, QStringList({QStringLiteral("Customers|NEW RECORD: Customers|%1").arg(id)}));
    std::unique_ptr<TEngineConnection> side = SideConnection();
    const TEngineResult r = side->Query(
        QStringLiteral("SELECT \"Name\", \"RecordID\", \"EditCount\", \"ApplicationActivitiesTypeID\" FROM "
                       "\"SystemDB\".\"ApplicationActivities\" "
                       "WHERE \"AuthorID\" = 4711 AND \"LinkTable\" = 'Customers'"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toString(), QStringLiteral("Insert"));
    EXPECT_EQ(r.Rows[0][1].toInt(), id);
    EXPECT_EQ(r.Rows[0][2].toInt(), 1);
    EXPECT_EQ(r.Rows[0][3].toInt(), int(aatInsertRecord));
}

TEST_F(TLiveQueryOpsTest, CommentsLinkedRowsAndSync)
{
    const int order = InsertRow(QStringLiteral("Orders"), {{"Name", "With lines"}});
    const int line = InsertRow(QStringLiteral("OrderLines"), {{"OrdersID", order}});
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(order);
    // The apostrophe and the line break are there to prove that both texts reach the table
    // unchanged and don't break the statement.
    q->AddComment(QStringLiteral("It's a title"), QStringLiteral("Memo\r\ntext"));
    std::unique_ptr<TEngineConnection> side = SideConnection();
    const TEngineResult comment =
        side->Query(QStringLiteral("SELECT \"Name\", \"Memo\", \"AuthorID\" FROM \"Comments\" WHERE "
                                   "\"LinkTable\" = 'Orders' AND \"LinkID\" = %1")
                        .arg(order));
    ASSERT_EQ(comment.Rows.size(), 1);
    EXPECT_EQ(comment.Rows[0][0].toString(), QStringLiteral("It's a title"));
    EXPECT_EQ(comment.Rows[0][1].toString(), QStringLiteral("Memo\r\ntext"));
    EXPECT_EQ(comment.Rows[0][2].toInt(), TestAuthor);

    // Works on the rows whose OrdersID is the open order's ID, so the order has to be selected
    // with SetID first.
    q->SyncComplete(QStringLiteral("OrderLines"), QStringLiteral("OrdersID"));
    EXPECT_EQ(Value(QStringLiteral("OrderLines"), line, QStringLiteral("Complete")).toBool(), true);

    // Answering no must leave the linked row in place; only the second call, answered with yes,
    // deletes it. The question names the linked table, not the one that is open.
    Responder.Answer(false);
    q->DeleteLinkedRecords(QStringLiteral("OrderLines"), QStringLiteral("OrdersID"));
    EXPECT_TRUE(Value(QStringLiteral("OrderLines"), line, QStringLiteral("ID")).isValid());
    Responder.Answer(true);
    q->DeleteLinkedRecords(QStringLiteral("OrderLines"), QStringLiteral("OrdersID"));
    EXPECT_EQ(
        Questions().last(),
        QStringLiteral("Records linked to this one in the \"OrderLines\" table will be deleted, continue?"));
    EXPECT_FALSE(Value(QStringLiteral("OrderLines"), line, QStringLiteral("ID")).isValid());
}

TEST_F(TLiveQueryOpsTest, AddTestDataFillsTheRequiredColumnsAndPosts)
{
    // Gives the required CustomerID a record to point to. The check below accepts this ID or a
    // higher one, so it doesn't depend on which customer is picked.
    const int customer = InsertRow(QStringLiteral("Customers"), {{"Name", "For test data"}});
    auto q = Live(QStringLiteral("Required"));
    q->SetID(0);
    ASSERT_TRUE(q->AddTestData());
    const int id = q->ID();
    ASSERT_GT(id, 0);
    // Reads each column back from the server, so the checks see what was stored after Post and not
    // what the dataset holds.
    const auto value = [id](const char *aColumn) {
        return Value(QStringLiteral("Required"), id, QString::fromLatin1(aColumn));
    };
    EXPECT_EQ(value("Name").toString(), QStringLiteral("Test D")); // cut to the column's width
    EXPECT_DOUBLE_EQ(value("Amount").toDouble(), 1.23);
    EXPECT_GE(value("CustomerID").toInt(), customer);
    EXPECT_TRUE(value("Memo").toString().startsWith(QStringLiteral("Test data")));
    EXPECT_EQ(value("Day").toDate(), QDate::currentDate());
    EXPECT_EQ(value("LinkTable").toString(), QStringLiteral("People"));
    // Spare is left empty, which shows that columns that aren't required are not filled.
    EXPECT_TRUE(value("Spare").isNull());
}

TEST_F(TLiveQueryOpsTest, RecordServicesGoThroughTheirHooks)
{
    const int id = InsertRow(QStringLiteral("Customers"), {{"Name", "Hooked"}});
    auto q = Live(QStringLiteral("Customers"));
    q->SetID(id);
    QString ci, printed;
    // Each hook joins its arguments into one text, so a swapped or missing argument shows up in a
    // single comparison.
    DataHooks->LiveQuery.AddCI = [&ci](const QString &aTable, int aID, const QString &aName,
                                       const QString &aMemo, int aOID) {
        ci = QStringLiteral("%1|%2|%3|%4|%5").arg(aTable).arg(aID).arg(aName, aMemo).arg(aOID);
    };
    DataHooks->LiveQuery.PrintRecordReport = [&printed](const QString &aReport, const QString &aTable,
                                                        int aID) {
        printed = QStringLiteral("%1|%2|%3").arg(aReport, aTable).arg(aID);
    };
    DataHooks->LiveQuery.AddTextFromTypes = [](const QString &, const QString &) {
        return std::optional<QString>("Urgent");
    };
    // Differs from the record's Name "Hooked" on purpose: the CI must get the business object's
    // full name, not the field.
    BusinessObjects->FullNameFromID = [](const QString &, int) { return QStringLiteral("Hooked Ltd"); };
    q->AddCIClick(nullptr);
    q->Print(QStringLiteral("Card"), id);
    q->AddTextFromTypesTable(QStringLiteral("Name"));
    // Both %1 markers take the same ID. For record 7 the text is "Customers|7|Hooked Ltd|Issue
    // with Customers 7|0".
    EXPECT_EQ(ci, QStringLiteral("Customers|%1|Hooked Ltd|Issue with Customers %1|0").arg(id));
    EXPECT_EQ(printed, QStringLiteral("Card|Customers|%1").arg(id));
    // Adding the stored text puts the record into edit by itself and appends to what is there,
    // "Hooked" and "Urgent" joined by a comma and a blank. Posting is left to the caller.
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Hooked, Urgent"));
    q->Cancel();
    // An unknown field ends in a message to the user and not in an exception.
    q->AddTextFromTypesTable(QStringLiteral("NoSuchField"));
    EXPECT_EQ(Messages().last(),
              QStringLiteral(
                  "Database does not contain field NoSuchField in table Customers. Cannot add stored text."));
}

TEST_F(TLiveQueryOpsTest, RowsAsCommaTextAndHistoryWithoutATable)
{
    const int a = InsertRow(QStringLiteral("Customers"), {{"Name", "Alpha"}});
    const int b = InsertRow(QStringLiteral("Customers"), {{"Name", "Beta"}});
    auto q = Live(QStringLiteral("Customers"));
    // Replaces the query's own statement. ORDER BY fixes the order of the rows, on which the
    // expected text depends.
    q->RefreshData(
        QStringLiteral("SELECT ID, Name FROM Customers WHERE ID IN (%1, %2) ORDER BY ID").arg(a).arg(b));
    // Moves off the first row, so the next checks show that the text still starts at the first row
    // and that the current record is the same afterwards.
    q->Last();
    // Fields are joined by a comma and a blank, and every row ends with \r, the last one too: IDs
    // 7 and 8 give "7, Alpha\r8, Beta\r".
    EXPECT_EQ(q->ToCommaString(), QStringLiteral("%1, Alpha\r%2, Beta\r").arg(a).arg(b));
    EXPECT_EQ(q->ID(), b);

    auto none = Live(QString());
    // Without a table there is nowhere to write history, which counts as an error, while asking
    // for the current ID just gives -1.
    EXPECT_THROW(none->LogEditHistory(QStringLiteral("Edt"), 0), EvqDBError);
    EXPECT_EQ(none->CurrentUID(), -1);
}

#include "test_uLiveQuery.moc"
