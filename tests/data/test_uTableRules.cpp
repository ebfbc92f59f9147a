// The table rules against the real server: registration order per event, and each rule
// refusing and allowing on the fixture schema's "[Properties]" texts.
#include "livequery_fixture.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uLiveQuery.h"
#include "data/uTableRules.h"

#include <QDate>
#include <QScopeGuard>
#include <map>

namespace {

// Builds a dataset of its own for the table. The table's rules load inside the constructor, so
// Constraints() can be read as soon as this returns, and an error in the table's texts is thrown
// from this call before a dataset exists.
std::unique_ptr<TvqLiveQuery> Live(const QString &aTable)
{
    return std::make_unique<TvqLiveQuery>(nullptr, aTable);
}

// Collects the names in the order of the collection and keeps duplicates, so comparing the list as
// a whole proves both the running order and that no rule was registered twice for the event.
QStringList RuleNames(const TvqConstraintCollection &aRules, TvqConstraintType aType)
{
    QStringList names;
    for (int i = 0; i < aRules.ItemsCount(); ++i)
        if (aRules.Items(i)->ConstraintType == aType)
            names << aRules.Items(i)->Name;
    return names;
}

// Executes one rule directly, outside its event, so the rules registered before it cannot stop it
// first. The name is matched without the event: for a name registered under several events, such
// as "Edit-level fields", the first one registered runs. FAIL() leaves only this helper, not the
// test that called it.
void RunRule(TvqLiveQuery &aQuery, const QString &aName)
{
    TvqConstraintCollection &rules = *aQuery.Constraints();
    for (int i = 0; i < rules.ItemsCount(); ++i)
        if (rules.Items(i)->Name == aName)
            return rules.Items(i)->Execute(aQuery);
    FAIL() << "no rule " << aName.toStdString();
}

} // namespace

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class TTableRulesTest : public TLiveQueryTest
{
};

// Pins the complete rule list of each event named below. Order matters because an earlier rule
// that refuses keeps the later ones from running: "Completion lock" stands before "Lock check" in
// ctBeforeEdit, and "Edit level" before "Insert level" in ctBeforeInsert.
TEST_F(TTableRulesTest, RulesOfATableWithAllFeaturesRunInTheOrderOfTheirEvents)
{
    auto q = Live(QStringLiteral("Orders"));
    // The business object adds its level rules after construction.
    q->CreateSecurityConstraints(1, 1, 0);
    // The insert level is added after the other levels, which is why "Insert level" closes the
    // ctBeforeInsert list. A level of 0 still registers its rule.
    q->Constraints()->AddSecurityLevelInsert(0);
    // The map sorts by event, so the order of these entries has no meaning; only the order inside
    // each name list is tested. The lists are exact: an additional rule fails the comparison, and
    // the empty list for ctAfterEdit states that no rule runs there.
    const std::map<TvqConstraintType, QStringList> expected = {
        {ctBeforeOpen, {"Open level"}},
        {ctAfterOpen, {"Edit-level fields", "Soft-unique hooks"}},
        {ctBeforeInsert, {"Edit-level fields", "Edit level", "Insert level"}},
        {ctAfterInsert, {"Ins history", "Author fill", "Reuse last", "Parent IDs"}},
        {ctBeforeEdit, {"Completion lock", "Lock check", "Edit-level fields", "Edit level"}},
        {ctBeforePost,
         {"Author stamp", "Date-edited stamp", "Lock warning", "Complete condition", "Edit-level fields"}},
        {ctAfterPost, {"Edt history", "Complete sync", "Current sync"}},
        {ctBeforeDelete, {"Del history", "Completion lock", "Delete level"}},
        {ctAfterEdit, {}},
    };
    for (const auto &[type, names] : expected)
        EXPECT_EQ(RuleNames(*q->Constraints(), type), names) << "event " << int(type);
    // These values come from the table's own texts, and other tests build on them: the completion
    // lock tests use users on both sides of level 90, and the complete condition test stores
    // quantities on both sides of 100.
    EXPECT_EQ(q->Constraints()->AuthorFieldsList.ToStringList(), QStringList({"AuthorID", "OwnerID"}));
    EXPECT_EQ(q->Constraints()->LockIfCompleteSecurityLevel(), 90);
    EXPECT_EQ(q->Constraints()->CompleteCondition(), QStringLiteral("Qty > 100"));
}

// A text that does not have the expected form raises no error; the property falls back to its
// default, false. Only the first table has both the word and a whole number.
TEST_F(TTableRulesTest, TableTextsAreReadOnlyWhenMeantAsProperties)
{
    const struct
    {
        const char *Table;
        bool OnlyAuthorEdits;
    } cases[] = {
        {"Private", true},   // "[Properties]" with 1
        {"NoWord", false},   // "=" but not the word "Properties"
        {"TrueText", false}, // True is not a whole number: the default
    };
    // The texts are read at construction, so every case needs a dataset of its own.
    for (const auto &c : cases) {
        auto q = Live(QString::fromLatin1(c.Table));
        EXPECT_EQ(q->OnlyAuthorEdits(), c.OnlyAuthorEdits) << c.Table;
    }
}

// The error must come from constructing the dataset, before anything is opened, and must name the
// table and the sync fields so that the faulty text can be found.
TEST_F(TTableRulesTest, SyncListsOfDifferentLengthsAreRefusedWhenTheRulesLoad)
{
    // EXPECT_THROW would not show the message, so the exception is caught by hand. The EvqDBError
    // handler stands first because handlers are tried in order: a database error has to fail the
    // test instead of being taken as the plain exception.
    try {
        Live(QStringLiteral("BadSync"));
        FAIL() << "no error";
    } catch (const EvqDBError &) {
        FAIL() << "a plain exception is expected";
    } catch (const Exception &e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("System is attempting to add \"Sync Current\" constraints "
                                                  "to the database in error for the table \"BadSync\".")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Sync Field(s): \"OrdersID\"")));
    }
}

// A collection built from just a table name holds only what is added to it: ctBeforeEdit has one
// rule here, against four for an Orders dataset. A repeated call extends the list or sets the
// level again, but the rules that use them are registered the first time only.
TEST_F(TTableRulesTest, ListRegistrationsRegisterTheirItemOnce)
{
    TvqConstraintCollection rules(QStringLiteral("Orders"));
    rules.AddReadOnlyField(QStringLiteral("Name"));
    rules.AddReadOnlyField(QStringLiteral("Qty"));
    rules.SetLockIfCompleteSecurityLevel(90);
    rules.SetLockIfCompleteSecurityLevel(95);
    EXPECT_EQ(rules.ReadOnlyFieldNames.Count(), 2);
    EXPECT_EQ(RuleNames(rules, ctAfterOpen), QStringList({"Read-only fields"}));
    EXPECT_EQ(RuleNames(rules, ctBeforePost), QStringList({"Lock warning"}));
    EXPECT_EQ(RuleNames(rules, ctBeforeEdit), QStringList({"Lock check"}));
}

// Every level is tried one below and exactly at its value, so a change from "at least" to "above"
// fails here. Inserting passes two rules in turn: with edit 70 and insert 75, a user at 69 gets
// the edit refusal, one at 74 gets the insert refusal, and one at 75 passes.
TEST_F(TTableRulesTest, SecurityLevelsRefuseBelowAndAllowAtTheLevel)
{
    const int id = InsertRow(QStringLiteral("Customers"), {{"Name", "Levels"}});
    auto q = Live(QStringLiteral("Customers"));
    q->CreateSecurityConstraints(60, 70, 80);
    q->Constraints()->AddSecurityLevelInsert(75);
    enum Op { Open, Edit, Insert, Delete };
    const struct
    {
        const char *Name;
        Op Operation;
        int Level;
        const char *Refusal; // empty: allowed
    } cases[] = {
        {"open below", Open, 59, "You do not have adequate security to open this database"},
        {"open at level", Open, 60, ""},
        {"edit below", Edit, 69, "You do not have adequate security to edit this database"},
        {"edit at level", Edit, 70, ""},
        {"insert below edit level", Insert, 69, "You do not have adequate security to edit this database"},
        {"insert below insert level", Insert, 74,
         "You do not have adequate security to add records to this database"},
        {"insert at level", Insert, 75, ""},
        {"delete below", Delete, 79,
         "You do not have adequate security to delete records in this table.\rYour SecurityLevel: "
         "79\rRequired Level: 80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The record is opened at level 100 so that the open rule cannot interfere. The level of
        // the case is set only afterwards, which also shows that the rules compare with the user
        // of the moment and not with the one who opened the record.
        SetUser(TestAuthor, 100);
        q->SetID(id);
        ASSERT_TRUE(q->Active());
        SetUser(TestAuthor, c.Level);
        QString refusal;
        try {
            switch (c.Operation) {
            // SetID has already opened the dataset, so it is closed first; otherwise the
            // before-open rules would not run again.
            case Open:
                q->Close();
                q->Open();
                break;
            case Edit:
                q->Edit();
                break;
            case Insert:
                q->Insert();
                break;
            case Delete:
                q->Delete();
                break;
            }
        } catch (const EvqDBError &e) {
            refusal = e.Message();
        }
        // The whole text is compared, so an empty expected text also proves that nothing was
        // refused. An exception of another type is not caught above and fails the test.
        EXPECT_EQ(refusal, QString::fromLatin1(c.Refusal));
        // A refused open leaves the dataset closed, with nothing to cancel. In the other cases the
        // cancel drops a started edit or insert, so that the next case begins in browse state.
        if (q->Active())
            q->Cancel();
    }
    // The delete at exactly the level goes ahead and its history says so.
    SetUser(TestAuthor, 80);
    q->SetID(id);
    q->Delete();
    EXPECT_FALSE(Value(QStringLiteral("Customers"), id, QStringLiteral("ID")).isValid());
    // "Del-BLOCKED" was written by the refused delete at level 79 in the loop, "Del" by this one.
    // The row therefore has to survive the loop.
    EXPECT_EQ(History(QStringLiteral("Customers"), id), QStringList({"Del-BLOCKED", "Del"}));
}

// SetID reports a refused open differently from Open(): no exception reaches the caller, the
// dataset just stays closed and the user gets a timed message, whose wording also differs from the
// text that Open() throws.
TEST_F(TTableRulesTest, OpenLevelRefusalLeavesTheRecordClosedWithItsMessage)
{
    const int id = InsertRow(QStringLiteral("Customers"), {{"Name", "Closed"}});
    auto q = Live(QStringLiteral("Customers"));
    q->Constraints()->AddSecurityLevelOpen(60);
    SetUser(TestAuthor, 10);
    q->SetID(id);
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(TimedMessages().contains(
        QStringLiteral("You do not have adequate security rights to open this database")));
}

// Runs as the fixture's default user, whose level has to lie below the table's lock level of 90.
// EAbort only ends the operation; the reason has already been shown as a message.
TEST_F(TTableRulesTest, CompletionLockRefusesBelowTheLockLevel)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Done below"}, {"Complete", 1}});
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(id);
    EXPECT_THROW(q->Edit(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(
        Messages(),
        QStringList({"Record already marked as complete and LOCKED, cannot edit without Security of: 90."}));
    // Below the lock level the user is not offered a reset of the flag; that question is for users
    // at or above it, as the next test shows.
    EXPECT_TRUE(Questions().isEmpty());
    // A delete is refused the same way, and its history says it was blocked.
    EXPECT_THROW(q->Delete(), EAbort);
    EXPECT_TRUE(Value(QStringLiteral("Orders"), id, QStringLiteral("ID")).isValid());
    EXPECT_EQ(History(QStringLiteral("Orders"), id), QStringList({"Del-BLOCKED"}));
}

// Level 95 is above the lock level of 90, so the rule asks instead of refusing outright. Both
// answers abort the running Edit(); they differ in what happens to the stored flag.
TEST_F(TTableRulesTest, CompletionLockAsksToResetTheFlag)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Done"}, {"Complete", 1}});
    auto q = Live(QStringLiteral("Orders"));
    SetUser(TestAuthor, 95);
    q->SetID(id);

    // Answers are queued before the call, since the question is asked from inside Edit().
    Responder.Answer(false);
    EXPECT_THROW(q->Edit(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_TRUE(
        TimedMessages().contains(QStringLiteral("Record already marked as complete, no further editing")));
    EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("Complete")).toBool(), true);

    Responder.Answer(true);
    // Even after a yes this Edit() aborts: the rule resets the flag in the table and refreshes the
    // record, and the caller has to start the edit again.
    EXPECT_THROW(q->Edit(), EAbort);
    EXPECT_EQ(Questions().last(),
              QStringLiteral(" Record already marked as complete, cannot edit data.\r Reset Complete = "
                             "\"false\" to allow further editing?"));
    EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("Complete")).toBool(), false);
    // A single entry, although the question was asked twice: the declined reset wrote no history.
    EXPECT_EQ(History(QStringLiteral("Orders"), id), QStringList({"ResetComplete"}));
    // The refreshed record is open again.
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
}

// The server computes this Complete column from the row, so no update can reset it and the user
// gets a flat refusal instead of the reset question. Quantity 20 counts as complete and 5 does
// not.
TEST_F(TTableRulesTest, GeneratedCompleteColumnLocksWhenTrue)
{
    const int done = InsertRow(QStringLiteral("GenDone"), {{"Qty", 20}});
    const int open = InsertRow(QStringLiteral("GenDone"), {{"Qty", 5}});
    auto q = Live(QStringLiteral("GenDone"));
    EXPECT_TRUE(q->Constraints()->CompleteFieldIsGenerated);
    q->SetID(done);
    EXPECT_THROW(q->Edit(), EAbort);
    EXPECT_TRUE(TimedMessages().contains(
        QStringLiteral("Record is \"Complete\", due to settings in the system.\rCANNOT EDIT.")));
    q->SetID(open);
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
}

// The rule is run by name because in a real edit "Completion lock" comes first and aborts on a
// complete record, so Edit() would not reach this one. Level 89 is refused with EvqDBError, and
// 90, the lock level itself, passes.
TEST_F(TTableRulesTest, LockCheckRefusesACompleteRecordBelowTheLevel)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Check"}, {"Complete", 1}});
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(id);
    SetUser(TestAuthor, 89);
    EXPECT_THROW(RunRule(*q, QStringLiteral("Lock check")), EvqDBError);
    EXPECT_TRUE(TimedMessages().contains(
        QStringLiteral("You do not have adequate security rights to edit this data record.")));
    SetUser(TestAuthor, 90);
    EXPECT_NO_THROW(RunRule(*q, QStringLiteral("Lock check")));
}

// Answering no does not stop the post: the record is stored, but without the complete flag. That
// is why the stored value is expected to equal the answer in both passes.
TEST_F(TTableRulesTest, LockWarningAsksBeforeARecordBecomesComplete)
{
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "yes" : "no");
        // Quantity 1 does not meet the table's condition "Qty > 100", so the flag can only come
        // from the assignment below and not from the "Complete condition" rule.
        const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Warn"}, {"Qty", 1}});
        auto q = Live(QStringLiteral("Orders"));
        SetUser(TestAuthor, 95);
        q->SetID(id);
        q->Edit();
        q->FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
        Responder.Answer(answer);
        q->Post();
        EXPECT_TRUE(Questions().last().startsWith(QStringLiteral(
            "WARNING: This data-record will be \"Locked\" once a record is set complete.\rEditing will no "
            "longer be possible for users with SecurityLevel below 90.")));
        EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("Complete")).toBool(), answer);
    }
}

// Only the name is edited, so the flag has to come from the quantity already in the row: 150 meets
// "Qty > 100" and 50 does not.
TEST_F(TTableRulesTest, CompleteConditionSetsCompleteFromTheStoredRow)
{
    const int big = InsertRow(QStringLiteral("Orders"), {{"Name", "Big"}, {"Qty", 150}});
    const int small = InsertRow(QStringLiteral("Orders"), {{"Name", "Small"}, {"Qty", 50}});
    auto q = Live(QStringLiteral("Orders"));
    SetUser(TestAuthor, 95);
    for (const int id : {big, small}) {
        q->SetID(id);
        q->Edit();
        q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Edited %1").arg(id));
        q->Post();
    }
    EXPECT_EQ(Value(QStringLiteral("Orders"), big, QStringLiteral("Complete")).toBool(), true);
    EXPECT_EQ(Value(QStringLiteral("Orders"), small, QStringLiteral("Complete")).toBool(), false);
    // Exactly one message for two posts: the record that does not meet the condition is posted
    // silently.
    EXPECT_EQ(TimedMessages().count(QStringLiteral("This record is now set \"Complete\" by the system.")), 1);

    // A condition the server cannot evaluate is told, and the post goes on.
    q->Constraints()->SetCompleteCondition(QStringLiteral("NoSuchColumn > 1"));
    // The small record is used again because it is still open. The big one is complete by now, and
    // its Edit() would be stopped by the completion lock before the condition is evaluated.
    q->SetID(small);
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Still posted"));
    q->Post();
    EXPECT_EQ(Value(QStringLiteral("Orders"), small, QStringLiteral("Name")).toString(),
              QStringLiteral("Still posted"));
    // Asserted, not expected, because last() must not be called on an empty list.
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().last().startsWith(
        QStringLiteral("Call to \"Complete Condition Constraint\" raised an error. The \"CompleteCondition\" "
                       "provided for the table\"Orders\"")));
}

// Three rules fill the new record: the author columns get the current user, and the values of the
// record that was open before the insert are reused. LastID remembers which record that was.
TEST_F(TTableRulesTest, InsertFillsAuthorCurrentUserAndReusesTheLastRecord)
{
    const int last = InsertRow(QStringLiteral("Orders"), {{"Name", "Template"}, {"Qty", 7.5}});
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(last);
    q->Insert();
    EXPECT_EQ(q->LastID, last);
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("Qty"))->AsFloat(), 7.5);
    EXPECT_EQ(q->FieldByName(QStringLiteral("AuthorID"))->AsInteger(), TestAuthor);
    EXPECT_EQ(q->FieldByName(QStringLiteral("OwnerID"))->AsInteger(), TestAuthor);
    // Not every column is carried over: the quantity is copied, but the name stays empty although
    // the template has one.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("Name"))->IsNull());
    q->Cancel();

    // From an empty result nothing is copied and LastID stays.
    auto fresh = Live(QStringLiteral("Orders"));
    fresh->SetID(0); // the question is not answered: no insert yet
    fresh->Insert();
    // -1 is the value of a dataset that has not yet inserted from an existing record.
    EXPECT_EQ(fresh->LastID, -1);
    EXPECT_TRUE(fresh->FieldByName(QStringLiteral("Qty"))->IsNull());
    fresh->Cancel();
}

// The default user is below the edit level of "Note", and level 80 is enough for it. "Name" stays
// writable for the same user, so the restriction belongs to the column and not to the record.
TEST_F(TTableRulesTest, ColumnAboveTheUsersEditLevelIsReadOnly)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "RO"}});
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(id);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("Note"))->ReadOnly());
    EXPECT_FALSE(q->FieldByName(QStringLiteral("Name"))->ReadOnly());
    SetUser(TestAuthor, 80);
    auto high = Live(QStringLiteral("Orders"));
    high->SetID(id);
    EXPECT_FALSE(high->FieldByName(QStringLiteral("Note"))->ReadOnly());
}

// The rules are read once per dataset, and a log-off keeps the datasets: a column's edit level is
// judged for whoever is logged on when the record is edited, and a post that changes the column
// below that level is refused, whatever window changed it.
TEST_F(TTableRulesTest, ColumnEditLevelIsJudgedForTheUserOfTheMoment)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Levels"}, {"Note", "kept"}});
    SetUser(TestAuthor, 80);
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(id);
    ASSERT_TRUE(q->Active());
    EXPECT_FALSE(q->FieldByName(QStringLiteral("Note"))->ReadOnly());

    SetUser(TestAuthor, 20);
    // The edit judges the columns anew through the "Edit-level fields" rule of ctBeforeEdit. The
    // dataset was opened at level 80 with "Note" writable, and without this step that state would
    // remain for the user at level 20.
    q->Edit();
    EXPECT_TRUE(q->FieldByName(QStringLiteral("Note"))->ReadOnly());
    bool refused = false;
    // The refusal may come from the assignment or from the post. Both stand in one block and any
    // standard exception counts, because only the result matters: the change does not reach the
    // table.
    try {
        q->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("changed"));
        q->Post();
    } catch (const std::exception &) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    // If the refusal left the record in edit state, the changed note must be dropped here;
    // otherwise it would go along with the next post, which is meant to change only the name.
    if (q->State() == dsEdit)
        q->Cancel();
    EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("Note")).toString(), QStringLiteral("kept"));

    // Other columns are hers to change.
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Hers"));
    q->Post();
    EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("Name")).toString(), QStringLiteral("Hers"));

    // The next user at the level may change it.
    SetUser(TestAuthor, 80);
    // The same dataset is used, so this shows that the read-only state is also lifted again and
    // not only set.
    q->Edit();
    EXPECT_FALSE(q->FieldByName(QStringLiteral("Note"))->ReadOnly());
    q->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("changed"));
    q->Post();
    EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("Note")).toString(),
              QStringLiteral("changed"));
}

// The check runs when the value is assigned, not when the record is posted, and it is only a
// warning: no exception is thrown and the field keeps the new value.
TEST_F(TTableRulesTest, SoftUniqueCheckWarnsAndKeepsTheValue)
{
    const int first = InsertRow(QStringLiteral("Orders"), {{"Name", "Acme Unique"}});
    const int second = InsertRow(QStringLiteral("Orders"), {{"Name", "Other"}});
    // A repeated run must find its own similar record only.
    const auto cleanup = qScopeGuard([first, second] {
        // A connection of its own deletes the rows, whatever state the dataset is in. The guard
        // also runs when an ASSERT leaves the test early.
        SideConnection()->Exec(
            QStringLiteral("DELETE FROM \"Orders\" WHERE ID IN (%1, %2)").arg(first).arg(second));
    });
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(second);
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("a different name"));
    EXPECT_TRUE(Messages().isEmpty());
    // The comparison ignores case: "ACME UNIQUE" finds the stored "Acme Unique". The different
    // name assigned before it gave no message, so the single message comes from this line.
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ACME UNIQUE"));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().startsWith(
        QStringLiteral("Other records similar to this one exist in the table: \rOrders\rID%1\r").arg(first)));
    EXPECT_EQ(q->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("ACME UNIQUE"));
    q->Cancel();
}

// The link is filled only if the parent table has a business object with an open record. Both
// facts are supplied by the two callbacks, which stand in for the real business objects.
TEST_F(TTableRulesTest, ParentLinkTakesTheRecordOpenInTheParentsBusinessObject)
{
    const int customer = InsertRow(QStringLiteral("Customers"), {{"Name", "Parent"}});
    BusinessObjects->Exists = [](const QString &aTable) { return aTable == QLatin1String("Customers"); };
    int open = customer;
    // Captured by reference, so that assigning the variable later changes the answer. The callback
    // is therefore valid only while this test body runs.
    BusinessObjects->CurrentID = [&open](const QString &) { return open; };
    auto q = Live(QStringLiteral("Orders"));
    // Starts from an empty result, so there is no earlier record to reuse and the customer can
    // only come from the parent rule.
    q->SetID(0);
    q->Insert();
    EXPECT_EQ(q->FieldByName(QStringLiteral("CustomerID"))->AsInteger(), customer);
    q->Cancel();
    // An ID of 0 means that no parent record is open. The column must then stay NULL and not
    // receive 0 as a link.
    open = 0;
    q->Insert();
    EXPECT_TRUE(q->FieldByName(QStringLiteral("CustomerID"))->IsNull());
    q->Cancel();
}

// The guard is not among the rules the table registers by itself, so the test adds it. It corrects
// the value without refusing the post: the record's own ID is cleared, and any other parent is
// stored as entered.
TEST_F(TTableRulesTest, SelfParentGuardClearsAParentThatIsTheRecordItself)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Self"}});
    const int other = InsertRow(QStringLiteral("Orders"), {{"Name", "Someone"}});
    auto q = Live(QStringLiteral("Orders"));
    q->Constraints()->AddParentIDConstraint();
    SetUser(TestAuthor, 95);
    q->SetID(id);
    // Pairs of the parent entered and the value expected in the table. toInt() returns 0 for NULL,
    // so the first pair accepts a cleared column in either form.
    for (const auto &[parent, stored] : {std::pair{id, 0}, std::pair{other, other}}) {
        q->Edit();
        q->FieldByName(QStringLiteral("ParentID"))->SetAsInteger(parent);
        q->Post();
        EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("ParentID")).toInt(), stored);
    }
}

// The flags reach the child rows when the order is posted, through the two sync rules of
// ctAfterPost. Level 95 lets the same user go on working with the order after it has been set
// complete.
TEST_F(TTableRulesTest, FlagsAreCopiedToChildRowsAndAnEmptyFlagIsSkipped)
{
    const int order = InsertRow(QStringLiteral("Orders"), {{"Name", "Synced"}});
    const int line = InsertRow(QStringLiteral("OrderLines"), {{"OrdersID", order}});
    // Belongs to another order number and must keep its flag, which proves that the update is
    // limited to the children of the posted record.
    const int foreign = InsertRow(QStringLiteral("OrderLines"), {{"OrdersID", order + 1}});
    auto q = Live(QStringLiteral("Orders"));
    SetUser(TestAuthor, 95);
    q->SetID(order);
    q->Edit();
    q->FieldByName(QStringLiteral("Current"))->SetAsBoolean(false);
    q->Post();
    EXPECT_EQ(Value(QStringLiteral("OrderLines"), line, QStringLiteral("Current")).toBool(), false);
    EXPECT_EQ(Value(QStringLiteral("OrderLines"), foreign, QStringLiteral("Current")).toBool(), true);

    q->Edit();
    q->FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
    Responder.Answer(true); // the lock warning
    q->Post();
    EXPECT_EQ(Value(QStringLiteral("OrderLines"), line, QStringLiteral("Complete")).toBool(), true);

    // Empty flags: the children keep theirs and no statement fails.
    std::unique_ptr<TEngineConnection> side = SideConnection();
    side->Exec(
        QStringLiteral("UPDATE \"Orders\" SET \"Complete\" = NULL, \"Current\" = NULL WHERE \"ID\" = %1")
            .arg(order));
    // Reads the record again after the change made past the dataset. With Complete now NULL the
    // completion lock does not stop the edit, and the sync rules meet empty flags at the post.
    q->SetID(order);
    q->Edit();
    q->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Nulls"));
    q->Post();
    // The lines still carry the values from the two posts above: complete true, current false.
    EXPECT_EQ(Value(QStringLiteral("OrderLines"), line, QStringLiteral("Complete")).toBool(), true);
    EXPECT_EQ(Value(QStringLiteral("OrderLines"), line, QStringLiteral("Current")).toBool(), false);
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

// All cases run inside one edit that is cancelled at the end, so nothing is stored. The dates are
// chosen around the limits: midnight today is not after today, yet it passes vLessThanToday, while
// ten o'clock today does not.
TEST_F(TTableRulesTest, ValidatorsRefuseValuesOutsideTheirRule)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Valid"}});
    auto q = Live(QStringLiteral("Orders"));
    SetUser(TestAuthor, 95);
    q->SetID(id);
    q->Edit();
    // The dates are relative to the day of the run. Six months span 181 to 184 days, so 200 days
    // lie outside and 100 days inside the range on whatever date the test runs.
    const QDate today = QDate::currentDate();
    const struct
    {
        const char *Case;
        const char *Field;
        QVariant Value;
        TValidationType Type;
        bool Refused;
    } cases[] = {
        {"zero", "Qty", 0, vGreaterThanZero, true},
        {"negative", "Qty", -1, vGreaterThanZero, true},
        {"a half", "Qty", 0.5, vGreaterThanZero, false},
        {"blanks", "Name", QStringLiteral("   "), vNotEmptyStr, true},
        {"text", "Name", QStringLiteral("x"), vNotEmptyStr, false},
        {"today is not after today", "DateEdited", QDateTime(today, QTime(0, 0)), vGreaterThanToday, true},
        {"tomorrow", "DateEdited", QDateTime(today.addDays(1), QTime(0, 0)), vGreaterThanToday, false},
        {"today at ten", "DateEdited", QDateTime(today, QTime(10, 0)), vLessThanToday, true},
        {"today's date", "DateEdited", QDateTime(today, QTime(0, 0)), vLessThanToday, false},
        {"200 days on", "DateEdited", QDateTime(today.addDays(200), QTime(0, 0)), vWithinSixMonths, true},
        {"200 days ago", "DateEdited", QDateTime(today.addDays(-200), QTime(0, 0)), vWithinSixMonths, true},
        {"100 days on", "DateEdited", QDateTime(today.addDays(100), QTime(0, 0)), vWithinSixMonths, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TField *f = q->FieldByName(QString::fromLatin1(c.Field));
        // A new validation takes the place of the field's earlier one. Otherwise "today's date"
        // would still be refused by vGreaterThanToday, which turned down the same value a few
        // cases before.
        q->Constraints()->AddValidation(f, c.Type);
        // This is the last accepted value, not the stored one, because accepted values stay in the
        // field from case to case.
        const QVariant before = f->Value();
        bool refused = false;
        try {
            f->SetValue(c.Value);
        } catch (const EvqDBError &e) {
            refused = true;
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.Field))) << e.Message().toStdString();
        }
        EXPECT_EQ(refused, c.Refused);
        if (refused) {
            EXPECT_EQ(f->Value(), before); // the refused value does not stay
        }
    }
    q->Cancel();
}

// Marking works from the table name and the record's ID alone; no dataset has to be open. Without
// a table name there is nothing to update, and EvqDBError is thrown.
TEST_F(TTableRulesTest, MarkCompleteSetsTheFlagAndWritesHistory)
{
    const int id = InsertRow(QStringLiteral("Orders"), {{"Name", "Mark"}});
    TvqConstraintCollection rules(QStringLiteral("Orders"));
    rules.MarkComplete(id);
    EXPECT_EQ(Value(QStringLiteral("Orders"), id, QStringLiteral("Complete")).toBool(), true);
    EXPECT_EQ(History(QStringLiteral("Orders"), id), QStringList({"Complete"}));
    // The braces are needed: with parentheses this line would declare a function instead of
    // creating an object.
    TvqConstraintCollection none{QString()};
    EXPECT_THROW(none.MarkComplete(id), EvqDBError);
}

namespace {

// Triggers that make the server refuse changes: of an order named "Refused", and of any order line.
class TServerRefusals
{
  public:
    // Inserts are left alone, so tests can still create their rows while the triggers are in
    // place.
    explicit TServerRefusals(TEngineConnection &aSide) : FSide(aSide)
    {
        // An error signalled in a BEFORE trigger makes the server abandon the statement, and its
        // text comes back to the program as the database error. OR REPLACE takes over a trigger
        // left behind by an interrupted run.
        const QString refuse = QStringLiteral(
            "CREATE OR REPLACE TRIGGER \"%1\" BEFORE %2 ON \"%3\" FOR EACH ROW IF %4 THEN SIGNAL SQLSTATE "
            "'45000' SET MESSAGE_TEXT = 'refused by the server'; END IF");
        // Judged by the name before the change, so renaming the order in the same update does not
        // get past the trigger.
        FSide.Exec(refuse.arg(QStringLiteral("Orders_RefuseUpdate"), QStringLiteral("UPDATE"),
                              QStringLiteral("Orders"), QStringLiteral("OLD.\"Name\" = 'Refused'")));
        FSide.Exec(refuse.arg(QStringLiteral("Orders_RefuseDelete"), QStringLiteral("DELETE"),
                              QStringLiteral("Orders"), QStringLiteral("OLD.\"Name\" = 'Refused'")));
        FSide.Exec(refuse.arg(QStringLiteral("OrderLines_RefuseUpdate"), QStringLiteral("UPDATE"),
                              QStringLiteral("OrderLines"), QStringLiteral("TRUE")));
        FSide.Exec(refuse.arg(QStringLiteral("OrderLines_RefuseDelete"), QStringLiteral("DELETE"),
                              QStringLiteral("OrderLines"), QStringLiteral("TRUE")));
    }
    // Other tests change the same tables, so the triggers must not outlive the test. IF EXISTS
    // allows for a trigger that the test itself has dropped in between.
    ~TServerRefusals()
    {
        for (const char *name : {"Orders_RefuseUpdate", "Orders_RefuseDelete", "OrderLines_RefuseUpdate",
                                 "OrderLines_RefuseDelete"})
            FSide.Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(QString::fromLatin1(name)));
    }

  private:
    // Not owned. The connection must outlive this object, since the destructor still uses it; the
    // tests declare the connection first for that reason.
    TEngineConnection &FSide;
};

} // namespace

// Goes through the operations that write with statements of their own. In each one the server's
// text must reach both the user and the error log, and no history entry may claim a change that
// did not happen.
TEST_F(TTableRulesTest, ChangesTheServerRefusesAreToldAndWriteNoHistoryOfSuccess)
{
    std::unique_ptr<TEngineConnection> side = SideConnection();
    const TServerRefusals refusals(*side);
    const int order = InsertRow(QStringLiteral("Orders"), {{"Name", "Refused"}});
    const int line = InsertRow(QStringLiteral("OrderLines"), {{"OrdersID", order}});
    SetUser(TestAuthor, 95);
    // Clears the messages and the log after looking at them, so that the next step cannot pass on
    // the text of the previous one. The new responder also loses its queued answers, so Answer()
    // has to be called after this and not before.
    const auto toldRefusal = [&](const char *aCase) {
        EXPECT_TRUE(Messages().join(u'\n').contains(QLatin1String("refused by the server"))) << aCase;
        EXPECT_TRUE(LoggedErrors.join(u'\n').contains(QLatin1String("refused by the server"))) << aCase;
        Responder = TvqScriptedResponder();
        LoggedErrors.clear();
    };

    TvqConstraintCollection rules(QStringLiteral("Orders"));
    // The refusal is reported and not thrown, so execution continues and the flag and history can
    // be inspected.
    rules.MarkComplete(order);
    EXPECT_EQ(Value(QStringLiteral("Orders"), order, QStringLiteral("Complete")).toBool(), false);
    EXPECT_TRUE(History(QStringLiteral("Orders"), order).isEmpty());
    toldRefusal("mark complete");

    auto q = Live(QStringLiteral("Orders"));
    q->SetID(order);
    q->SyncComplete(QStringLiteral("OrderLines"), QStringLiteral("OrdersID"));
    toldRefusal("sync complete");
    Responder.Answer(true);
    q->DeleteLinkedRecords(QStringLiteral("OrderLines"), QStringLiteral("OrdersID"));
    EXPECT_TRUE(Value(QStringLiteral("OrderLines"), line, QStringLiteral("ID")).isValid());
    toldRefusal("delete linked rows");

    // The sync rule after a post: the lines refuse their new flag.
    const int open = InsertRow(QStringLiteral("Orders"), {{"Name", "Open"}});
    // The order of this line is not named "Refused", so its own post succeeds and only the update
    // of the line is turned down.
    InsertRow(QStringLiteral("OrderLines"), {{"OrdersID", open}});
    q->SetID(open);
    q->Edit();
    q->FieldByName(QStringLiteral("Current"))->SetAsBoolean(false);
    // The post returns normally: the order is already stored when the sync rule runs, and the
    // failure in the child rows is only reported.
    q->Post();
    toldRefusal("sync rule");

    // Resetting the completion of a record whose update the server refuses.
    side->Exec(QStringLiteral("DROP TRIGGER \"Orders_RefuseUpdate\""));
    // The row has to be complete before Edit() offers the reset, and the trigger would refuse this
    // update too. It is dropped for this one statement and created again afterwards.
    side->Exec(QStringLiteral("UPDATE \"Orders\" SET \"Complete\" = 1 WHERE \"ID\" = %1").arg(order));
    side->Exec(QStringLiteral(
        "CREATE TRIGGER \"Orders_RefuseUpdate\" BEFORE UPDATE ON \"Orders\" FOR EACH ROW IF OLD.\"Name\" = "
        "'Refused' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the server'; END IF"));
    q->SetID(order);
    // A yes makes the rule try the update, which is where the server refuses. Answering no would
    // end the edit without touching the table.
    Responder.Answer(true);
    EXPECT_THROW(q->Edit(), EAbort);
    EXPECT_TRUE(History(QStringLiteral("Orders"), order).isEmpty()) << "no ResetComplete";
    toldRefusal("reset complete");
}

// One dataset is used for both records on purpose: an entry remembered from the first refused
// delete must not be written again, or against the wrong record, when a later delete is refused or
// succeeds.
TEST_F(TTableRulesTest, ADeleteTheServerRefusesIsRecordedAsRefusedAgainstItsOwnRecord)
{
    std::unique_ptr<TEngineConnection> side = SideConnection();
    const TServerRefusals refusals(*side);
    const int refused = InsertRow(QStringLiteral("Orders"), {{"Name", "Refused"}});
    const int other = InsertRow(QStringLiteral("Orders"), {{"Name", "Other"}});
    SetUser(TestAuthor, 95);
    auto q = Live(QStringLiteral("Orders"));
    q->SetID(refused);
    EXPECT_ANY_THROW(q->Delete());
    EXPECT_TRUE(Value(QStringLiteral("Orders"), refused, QStringLiteral("ID")).isValid());
    // The rules let this delete through and the server turned it down, yet the history reads the
    // same as for a refusal by a rule.
    EXPECT_EQ(History(QStringLiteral("Orders"), refused), QStringList({"Del-BLOCKED"}));

    // The next refusal, by the rules this time, writes nothing against the first record.
    q->Constraints()->AddSecurityLevelDelete(60);
    // This record is not named "Refused", so the trigger lets it go. At level 10 the delete rule
    // with its level of 60 refuses, and at 95 the same delete succeeds.
    q->SetID(other);
    SetUser(TestAuthor, 10);
    EXPECT_THROW(q->Delete(), EvqDBError);
    EXPECT_EQ(History(QStringLiteral("Orders"), refused), QStringList({"Del-BLOCKED"}));
    SetUser(TestAuthor, 95);
    q->Delete();
    EXPECT_EQ(History(QStringLiteral("Orders"), other), QStringList({"Del-BLOCKED", "Del"}));
    EXPECT_EQ(History(QStringLiteral("Orders"), refused), QStringList({"Del-BLOCKED"}));
}
