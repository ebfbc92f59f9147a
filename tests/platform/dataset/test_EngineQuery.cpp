// The engine-backed dataset on the private test server: typed fields, single-table editing,
// row locks, the optimistic check, refresh, bookmarks, Locate, parameters and Prepare.
#include "dataset_fixture.h"

namespace {

// Ordered by the key, so in a freshly opened result record number and ID agree: row 3 is ID 3.
// Many expected numbers below rest on this.
const QString PeopleSql = QStringLiteral("SELECT * FROM \"People\" ORDER BY \"ID\"");

// Finds a field whatever the case of the name. An unknown name throws EDatabaseError, so the
// result can be used without a null check.
TField *F(TDataSet &ds, const char *name)
{
    return ds.FieldByName(QLatin1String(name));
}

class EngineQuery : public DataSetDb
{
  protected:
    // The statements this session sent while body ran, from the server's general log.
    QStringList StatementsOf(const std::function<void()> &body)
    {
        // Emptied before logging starts, so statements from an earlier call are not counted again.
        Conn->Exec(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
        // Both settings are global: the server now logs every session, which is why the query
        // below picks out this connection by its thread.
        Conn->Exec(QStringLiteral("SET GLOBAL log_output = 'TABLE', GLOBAL general_log = 1"));
        body();
        Conn->Exec(QStringLiteral("SET GLOBAL general_log = 0"));
        // The statement that switches the log off was sent by this session while the log was still
        // on, so the result can hold more than body sent. Callers therefore look for UPDATE
        // instead of counting the whole list.
        const TEngineResult r =
            Conn->Query(QStringLiteral("SELECT argument FROM mysql.general_log WHERE thread_id = "
                                       "%1 AND command_type = 'Query' ORDER BY event_time")
                            .arg(Conn->ConnectionID()));
        QStringList statements;
        for (const auto &row : r.Rows)
            statements << QString::fromUtf8(row.first().toByteArray());
        return statements;
    }
};

TEST_F(EngineQuery, FieldsDescribeTheColumns)
{
    // The column is asked for as name although the table spells it Name, and UPPER(City) has no
    // column behind it; the checks on FieldName, Origin and ReadOnly depend on these two.
    auto q =
        Open(QStringLiteral("SELECT \"ID\", name, \"Amount\", \"Active\", \"Born\", \"Twice\", \"Created\", "
                            "UPPER(\"City\") AS \"Up\" FROM \"People\" ORDER BY \"ID\""));
    EXPECT_EQ(q->FieldCount(), 8);
    EXPECT_EQ(F(*q, "ID")->DataType(), ftAutoInc);
    EXPECT_TRUE(F(*q, "ID")->IsPrimaryKey());
    TField *name = F(*q, "NAME");
    EXPECT_EQ(name->FieldName(), QStringLiteral("name")); // the case of the result
    EXPECT_EQ(name->DataType(), ftString);
    EXPECT_EQ(name->Size(), 50);
    EXPECT_EQ(name->Origin(), QStringLiteral("People.Name"));
    EXPECT_EQ(name->OriginDatabase(), Db);
    EXPECT_EQ(F(*q, "Amount")->DataType(), ftBCD);
    EXPECT_EQ(F(*q, "Amount")->Precision(), 10);
    EXPECT_EQ(F(*q, "Amount")->Scale(), 2);
    EXPECT_EQ(F(*q, "Active")->DataType(), ftBoolean);
    EXPECT_EQ(F(*q, "Born")->DataType(), ftDate);
    EXPECT_EQ(F(*q, "Created")->DataType(), ftDateTime);
    TField *twice = F(*q, "Twice");
    // Tries to lift the protection: for a generated column the setter must have no effect.
    twice->SetReadOnly(false);
    EXPECT_TRUE(twice->ReadOnly()) << "a generated column stays read-only";
    EXPECT_TRUE(F(*q, "Up")->ReadOnly()) << "an expression cannot be written back";
    EXPECT_FALSE(name->ReadOnly());
    EXPECT_EQ(q->FindField(QStringLiteral("Missing")), nullptr);
    EXPECT_THROW(q->FieldByName(QStringLiteral("Missing")), EDatabaseError);

    // The text keeps the scale of the column, 10.50 and not 10.5.
    EXPECT_EQ(F(*q, "Amount")->AsString(), QStringLiteral("10.50"));
    EXPECT_DOUBLE_EQ(F(*q, "Amount")->AsCurrency(), 10.5);
    EXPECT_EQ(F(*q, "Active")->AsString(), QStringLiteral("True"));
    EXPECT_EQ(F(*q, "Born")->AsString(), QStringLiteral("1980-01-02"));
    // A date without a time reads as midnight of that day.
    EXPECT_EQ(F(*q, "Born")->AsDateTime(), QDateTime(QDate(1980, 1, 2), QTime(0, 0)));
    // The second row has a null Amount, which reads as empty text and raises no conversion error.
    q->Next();
    EXPECT_TRUE(F(*q, "Amount")->IsNull());
    EXPECT_EQ(F(*q, "Amount")->AsString(), QString());
    EXPECT_EQ(F(*q, "Active")->AsString(), QStringLiteral("False"));
    EXPECT_FALSE(F(*q, "Active")->AsBoolean());
}

// What goes into the UPDATE is decided by comparing new values with old ones, not by which fields
// were assigned. The server log is the evidence, since the stored row would look the same if
// unchanged columns were written too.
TEST_F(EngineQuery, UpdateWritesOnlyTheChangedFields)
{
    auto q = Open(PeopleSql);
    const QStringList statements = StatementsOf([&] {
        q->Edit();
        F(*q, "Name")->SetAsString(QStringLiteral("Anne"));
        F(*q, "City")->SetAsString(QStringLiteral("Oslo")); // assigned, but the same value
        q->Post();
    });
    QStringList updates;
    for (const QString &s : statements)
        if (s.startsWith(QLatin1String("UPDATE")))
            updates << s;
    ASSERT_EQ(updates.size(), 1) << statements.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(updates.first().contains(QStringLiteral("\"Name\" = 'Anne'")));
    EXPECT_FALSE(updates.first().contains(QStringLiteral("\"City\"")));
    EXPECT_FALSE(updates.first().contains(QStringLiteral("\"Amount\"")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT \"Name\" FROM \"People\" WHERE \"ID\" = 1")).toString(),
              QStringLiteral("Anne"));

    // The first post already stored Anne, so this edit assigns the value the row has and the post
    // must send no UPDATE.
    const QStringList none = StatementsOf([&] {
        q->Edit();
        F(*q, "Name")->SetAsString(QStringLiteral("Anne"));
        q->Post();
    });
    EXPECT_TRUE(none.filter(QStringLiteral("UPDATE ")).isEmpty()) << "nothing changed, nothing written";
}

// An insert goes by assignment: just Name and Qty are sent, because naming City with a null would
// override its default. Post then reads the stored row back, which brings Halden for City and 2 *
// 6 = 12 for Twice.
TEST_F(EngineQuery, InsertSendsOnlyAssignedFieldsSoDefaultsApply)
{
    auto q = Open(PeopleSql);
    q->Append();
    F(*q, "Name")->SetAsString(QStringLiteral("Frida"));
    F(*q, "Qty")->SetAsInteger(6);
    ASSERT_ENGINE(q->Post());
    // The row as stored, defaults, the new ID and the generated column included.
    EXPECT_EQ(F(*q, "Name")->AsString(), QStringLiteral("Frida"));
    EXPECT_EQ(F(*q, "City")->AsString(), QStringLiteral("Halden"));
    EXPECT_TRUE(F(*q, "Active")->AsBoolean());
    EXPECT_EQ(F(*q, "Twice")->AsInteger(), 12);
    EXPECT_FALSE(F(*q, "Created")->IsNull());
    // The table starts with the IDs 1 to 5, so the new row gets 6 and is also the sixth record.
    EXPECT_EQ(F(*q, "ID")->AsInteger(), 6);
    EXPECT_EQ(q->LastInsertID(), 6);
    EXPECT_EQ(q->RecordCount(), 6);
    EXPECT_EQ(q->RecNo(), 6);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT \"City\" FROM \"People\" WHERE \"ID\" = 6")).toString(),
              QStringLiteral("Halden"));
}

// The key is no AUTO_INCREMENT column, so the server reports no insert ID for it; the dataset has
// to learn the key the trigger chose in another way before it can read the row back. The trigger
// adds the row count to 1000: the first insert finds 0 rows and gets 1000, the second finds 1 and
// gets 1001.
TEST_F(EngineQuery, KeyAssignedByATriggerIsReadBack)
{
    Conn->ExecuteScript(QStringLiteral(R"(
        CREATE TABLE "Notes" ("ID" INT NOT NULL DEFAULT 0 PRIMARY KEY, "Name" VARCHAR(40), "Upper" VARCHAR(40));
        CREATE TRIGGER "Notes_UID" BEFORE INSERT ON "Notes" FOR EACH ROW
        BEGIN
          IF NEW."ID" IS NULL OR NEW."ID" = 0 THEN SET NEW."ID" = 1000 + (SELECT COUNT(*) FROM "Notes"); END IF;
          SET NEW."Upper" = UPPER(NEW."Name");
        END)"));
    auto q = Open(QStringLiteral("SELECT * FROM \"Notes\""));
    for (const char *name : {"first", "second"}) {
        q->Append();
        F(*q, "Name")->SetAsString(QLatin1String(name));
        ASSERT_ENGINE(q->Post());
    }
    EXPECT_EQ(F(*q, "ID")->AsInteger(), 1001);
    EXPECT_EQ(q->LastInsertID(), 1001);
    EXPECT_EQ(F(*q, "Upper")->AsString(), QStringLiteral("SECOND"));
    q->Edit(); // the row as read back is the row as stored: no false conflict
    F(*q, "Name")->SetAsString(QStringLiteral("third"));
    ASSERT_ENGINE(q->Post());
    // The trigger runs on insert alone, so the new name leaves Upper as it was.
    EXPECT_EQ(F(*q, "Upper")->AsString(), QStringLiteral("SECOND"));
}

TEST_F(EngineQuery, PostReadsGeneratedValuesBack)
{
    auto q = Open(PeopleSql);
    q->Edit();
    F(*q, "Qty")->SetAsInteger(7);
    ASSERT_ENGINE(q->Post());
    EXPECT_EQ(F(*q, "Twice")->AsInteger(), 14);
    // The old value moves along with the new one: the row read back after a post is the base for
    // the next edit, and a stale 'old' value there would look like another user's change.
    EXPECT_EQ(F(*q, "Twice")->OldValue().toInt(), 14);
}

TEST_F(EngineQuery, DeleteRemovesTheRowByItsKey)
{
    auto q = Open(PeopleSql);
    q->Next();
    // The cursor is on ID 2. Once that row is gone it stands on the one that followed, ID 3, and
    // the counts on the server show that no other row went with it.
    ASSERT_ENGINE(q->Delete());
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(F(*q, "ID")->AsInteger(), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"People\" WHERE \"ID\" = 2")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"People\"")).toInt(), 4);
}

TEST_F(EngineQuery, ResultOfTwoTablesIsNotEditable)
{
    Conn->ExecuteScript(QStringLiteral(R"(CREATE TABLE "Towns" ("ID" INT PRIMARY KEY, "Name" VARCHAR(40));
                                    INSERT INTO "Towns" VALUES (1, 'Oslo'))"));
    // The join returns columns of both tables, so there is no single table to write to and
    // UpdateTableName stays empty.
    auto q = Open(QStringLiteral("SELECT P.\"ID\", P.\"Name\", T.\"ID\" AS \"TownID\" FROM \"People\" P "
                                 "JOIN \"Towns\" T ON T.\"Name\" = P.\"City\""));
    EXPECT_FALSE(q->CanModify());
    EXPECT_THROW(q->Edit(), EDatabaseError);
    // A refused Edit must not leave the dataset half way into editing.
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->UpdateTableName(), QString());

    // One table twice: which copy a column belongs to cannot be told.
    auto self = Open(QStringLiteral("SELECT P.\"ID\", Q.\"Name\", P.\"Name\" AS \"Own\" FROM \"People\" P "
                                    "JOIN \"People\" Q ON Q.\"ID\" = P.\"ID\" + 1"));
    EXPECT_FALSE(self->CanModify());
}

// ---- row locks ----------------------------------------------------------------------------

struct TReleaseCase
{
    const char *Name;
    std::function<void(TEngineQuery &)> Release;
};

class RowLock : public EngineQuery, public ::testing::WithParamInterface<TReleaseCase>
{
};

// The first session holds the lock on row 1 from Edit on. The second can still open and read the
// rows, is refused when it edits row 1, and gets in once the case's Release has run. The lock
// covers one row, as the edit of row 2 shows.
TEST_P(RowLock, RefusedToASecondSessionUntilReleased)
{
    auto first = Open(PeopleSql);
    ASSERT_ENGINE(first->Edit());
    F(*first, "Name")->SetAsString(QStringLiteral("Edited"));

    // Declared before the query that uses it, so the query is destroyed while its connection still
    // exists.
    auto otherConn = Other();
    TEngineQuery second;
    second.SetConnection(otherConn.get());
    second.SetSQL(PeopleSql);
    ASSERT_ENGINE(second.Open());
    EXPECT_ENGINE_ERROR(TEngineErrorClass::RowLocked, second.Edit());
    EXPECT_EQ(second.State(), dsBrowse);
    second.Next();
    EXPECT_ENGINE(second.Edit()) << "another row is free";
    // Ends the edit of row 2 and its lock before going back to the contested row.
    second.Cancel();
    second.First();

    ASSERT_ENGINE(GetParam().Release(*first));
    EXPECT_TRUE(first->HeldRowLock().isEmpty());
    // Holds for the Delete case too: the second dataset still has the row as it fetched it, and
    // Edit takes the lock although the row is gone from the server.
    EXPECT_ENGINE(second.Edit());
}

const TReleaseCase ReleaseCases[] = {
    {"Cancel", [](TEngineQuery &q) { q.Cancel(); }},
    {"Post", [](TEngineQuery &q) { q.Post(); }},
    {"Close", [](TEngineQuery &q) { q.Close(); }},
    {"Delete", [](TEngineQuery &q) { q.Delete(); }},
};

INSTANTIATE_TEST_SUITE_P(Release, RowLock, ::testing::ValuesIn(ReleaseCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Delete respects the same row lock as Edit. When refused it must leave both sides alone: five
// records in the dataset and five rows in the table.
TEST_F(EngineQuery, RowEditedByAnotherSessionIsNotDeleted)
{
    auto otherConn = Other();
    TEngineQuery editor;
    editor.SetConnection(otherConn.get());
    editor.SetSQL(PeopleSql);
    ASSERT_ENGINE(editor.Open());
    ASSERT_ENGINE(editor.Edit());
    auto q = Open(PeopleSql);
    EXPECT_ENGINE_ERROR(TEngineErrorClass::RowLocked, q->Delete());
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"People\"")).toInt(), 5);
}

// ---- optimistic check ---------------------------------------------------------------------

struct TConflictCase
{
    const char *Name;
    const char *OtherWriter; // run by a session that takes no row lock
    const char *Message;     // expected in the error; empty: the post goes through
};

class Optimistic : public EngineQuery, public ::testing::WithParamInterface<TConflictCase>
{
};

// The row lock binds those who ask for it; a plain UPDATE or DELETE from another session passes it
// by. The write here falls between Edit and Post, so Post has to notice it by comparing the stored
// row with the values the edit started from.
TEST_P(Optimistic, PostSeesWhatAWriterWithoutLockDid)
{
    const TConflictCase &c = GetParam();
    auto q = Open(PeopleSql);
    ASSERT_ENGINE(q->Edit());
    F(*q, "Name")->SetAsString(QStringLiteral("Mine"));
    auto otherConn = Other();
    ASSERT_ENGINE(otherConn->Exec(QString::fromUtf8(c.OtherWriter)));
    // An empty message marks the case in which the post must succeed.
    if (*c.Message) {
        try {
            q->Post();
            ADD_FAILURE() << "the post went through";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << e.Message().toStdString();
        }
        // After a conflict the edit stays open, so the typed values are not lost.
        EXPECT_EQ(q->State(), dsEdit);
        // MAX gives one row even when ID 1 was deleted, and COALESCE turns its null into empty
        // text, so the same check serves the deleting case.
        EXPECT_NE(
            Scalar(QStringLiteral("SELECT COALESCE(MAX(\"Name\"), '') FROM \"People\" WHERE \"ID\" = 1"))
                .toString(),
            QStringLiteral("Mine"));
    } else {
        ASSERT_ENGINE(q->Post());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT \"Name\" FROM \"People\" WHERE \"ID\" = 1")).toString(),
                  QStringLiteral("Mine"));
    }
}

// The test edits Name, yet a foreign change to City is a conflict as well: the whole row is
// checked, not just the edited columns. A change to ID 2 does not disturb the post to ID 1.
const TConflictCase ConflictCases[] = {
    {"ChangedColumnNotEdited", R"(UPDATE "People" SET "City" = 'Elsewhere' WHERE "ID" = 1)",
     "changed by another user"},
    {"ChangedTheEditedColumn", R"(UPDATE "People" SET "Name" = 'Theirs' WHERE "ID" = 1)",
     "changed by another user"},
    {"DeletedTheRow", R"(DELETE FROM "People" WHERE "ID" = 1)", "deleted by another user"},
    {"ChangedAnotherRow", R"(UPDATE "People" SET "City" = 'Elsewhere' WHERE "ID" = 2)", ""},
};

INSTANTIATE_TEST_SUITE_P(OtherWriters, Optimistic, ::testing::ValuesIn(ConflictCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- refresh, bookmarks, Locate -----------------------------------------------------------

TEST_F(EngineQuery, RefreshKeepsTheRowByItsID)
{
    // Sorted by name, so that rows added by the other session can land before the current one and
    // shift its number.
    auto q = Open(QStringLiteral("SELECT * FROM \"People\" ORDER BY \"Name\""));
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), 3));
    ASSERT_EQ(q->RecNo(), 3);
    auto otherConn = Other();
    otherConn->ExecuteScript(QStringLiteral(R"(INSERT INTO "People" ("Name") VALUES ('Aaron'), ('Abel');
                                         DELETE FROM "People" WHERE "ID" = 1;
                                         UPDATE "People" SET "City" = 'Moved' WHERE "ID" = 3)"));
    ASSERT_ENGINE(q->Refresh());
    EXPECT_EQ(F(*q, "ID")->AsInteger(), 3);
    // Two names sort in before ID 3 and one earlier row is gone, so it moves from 3 to 3 + 2 - 1 =
    // 4. Going back by record number would have ended on another row.
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(F(*q, "City")->AsString(), QStringLiteral("Moved"));
    EXPECT_EQ(q->RecordCount(), 6);

    // The row itself is gone: the same position, as near as there is one.
    otherConn->Exec(QStringLiteral(R"(DELETE FROM "People" WHERE "ID" = 3)"));
    ASSERT_ENGINE(q->Refresh());
    EXPECT_EQ(q->RecNo(), 4);
    // With ID 3 deleted, the next name moves up into position 4.
    EXPECT_EQ(F(*q, "Name")->AsString(), QStringLiteral("Dag"));
}

// A bookmark follows its row, not a position: taken on record 3, it leads to the same ID at record
// 2 once an earlier row is deleted. Refresh fetches the rows anew and ends it; going to it then
// throws instead of landing on some other row.
TEST_F(EngineQuery, BookmarksSurviveOtherRowsAndNotARefresh)
{
    auto q = Open(PeopleSql);
    q->MoveBy(2);
    const TBookmark mark = q->GetBookmark();
    q->First();
    q->Next();
    q->Delete(); // ID 2
    EXPECT_TRUE(q->BookmarkValid(mark));
    q->Last();
    q->GotoBookmark(mark);
    EXPECT_EQ(F(*q, "ID")->AsInteger(), 3);
    EXPECT_EQ(q->RecNo(), 2);
    q->Refresh();
    EXPECT_FALSE(q->BookmarkValid(mark));
    EXPECT_THROW(q->GotoBookmark(mark), EDatabaseError);
}

// Fields may name several columns separated by semicolons; Values is then a list with one entry
// for each, in the same order.
struct TLocateCase
{
    const char *Name;
    const char *Fields;
    QVariant Values;
    TLocateOptions Options;
    int ExpectedID; // 0: not found, the dataset stays on row 2
};

class Locate : public EngineQuery, public ::testing::WithParamInterface<TLocateCase>
{
};

// Starting on row 2 shows two things: a failed search leaves the cursor there, and a search begins
// at the first row, since TwoFields finds ID 1, which lies behind the start.
TEST_P(Locate, FindsTheFirstMatchingRow)
{
    const TLocateCase &c = GetParam();
    auto q = Open(PeopleSql);
    q->Next();
    const bool found = q->Locate(QLatin1String(c.Fields), c.Values, c.Options);
    EXPECT_EQ(found, c.ExpectedID != 0);
    EXPECT_EQ(F(*q, "ID")->AsInteger(), c.ExpectedID ? c.ExpectedID : 2);
}

// A key is matched in the field's own type, so the text 4 finds the integer 4 and a date can be
// given as text. A key that cannot be converted, as x for ID, means not found and raises no error.
const TLocateCase LocateCases[] = {
    {"ByID", "ID", 4, 0, 4},
    {"ByIDAsText", "ID", QStringLiteral("4"), 0, 4},
    {"TextIsCaseSensitiveByDefault", "Name", QStringLiteral("dag"), 0, 0},
    {"CaseInsensitive", "Name", QStringLiteral("dag"), loCaseInsensitive, 4},
    {"PartialKey", "Name", QStringLiteral("Ce"), loPartialKey, 3},
    {"TwoFields", "City;Active", QVariantList{QStringLiteral("Oslo"), true}, 0, 1},
    {"TwoFieldsSecondDecides", "City;Amount", QVariantList{QStringLiteral("Oslo"), QStringLiteral("99.99")},
     0, 3},
    {"Null", "Amount", QVariant(), 0, 2},
    {"DateAsText", "Born", QStringLiteral("2001-12-31"), 0, 4},
    {"Missing", "Name", QStringLiteral("Nobody"), 0, 0},
    {"NotConvertible", "ID", QStringLiteral("x"), 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, Locate, ::testing::ValuesIn(LocateCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- statements ---------------------------------------------------------------------------

TEST_F(EngineQuery, ParametersHaveOneValuePerName)
{
    TEngineQuery q;
    q.SetConnection(Conn.get());
    q.SetSQL(QStringLiteral(
        "SELECT * FROM \"People\" WHERE \"City\" = :City OR \"Name\" = :City OR \"Name\" = :Name"));
    // City occurs twice in the statement but is listed once, so one assignment fills both places.
    ASSERT_EQ(q.Params().Names(), (QStringList{"City", "Name"}));
    q.ParamByName(QStringLiteral("city"))->SetAsString(QStringLiteral("Oslo"));
    // Both kinds of quote and a letter outside ASCII: the value must reach the server as data and
    // not end the literal early.
    q.ParamByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("O'Brien \"x\" ü"));
    ASSERT_ENGINE(q.Open());
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_THROW(q.ParamByName(QStringLiteral("Nope")), EDatabaseError);

    // A new text keeps the values of the names that stay.
    q.SetSQL(QStringLiteral("SELECT * FROM \"People\" WHERE \"City\" = :City"));
    // A new statement closes the open result, which belonged to the old text.
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.ParamByName(QStringLiteral("City"))->AsString(), QStringLiteral("Oslo"));
}

TEST_F(EngineQuery, ExecSQLCountsRows)
{
    TEngineQuery q;
    q.SetConnection(Conn.get());
    q.SetSQL(QStringLiteral("UPDATE \"People\" SET \"Qty\" = \"Qty\" + 1 WHERE \"City\" = :City"));
    q.ParamByName(QStringLiteral("City"))->SetAsString(QStringLiteral("Oslo"));
    ASSERT_ENGINE(q.ExecSQL());
    // Two rows have the city Oslo, and each one changes because its Qty goes up by 1.
    EXPECT_EQ(q.RowsAffected(), 2);
    EXPECT_THROW(q.Open(), EDatabaseError) << "an UPDATE has no rows to open";
}

// Prepare has the server check the statement without running it: the DELETE has no value for Low
// yet, and the five rows are still there afterwards. Bad syntax and unknown tables show up at this
// point, each with its own error class.
TEST_F(EngineQuery, PrepareChecksWithoutRunning)
{
    TEngineQuery q;
    q.SetConnection(Conn.get());
    q.SetSQL(QStringLiteral("DELETE FROM \"People\" WHERE \"ID\" > :Low"));
    ASSERT_ENGINE(q.Prepare());
    EXPECT_TRUE(q.Prepared());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"People\"")).toInt(), 5);

    q.SetSQL(QStringLiteral("SELEC * FROM \"People\""));
    // Setting a new text drops the prepared state, so a later check cannot rest on the old
    // statement.
    EXPECT_FALSE(q.Prepared());
    EXPECT_ENGINE_ERROR(TEngineErrorClass::Syntax, q.Prepare());
    q.SetSQL(QStringLiteral("SELECT * FROM \"Nowhere\""));
    EXPECT_ENGINE_ERROR(TEngineErrorClass::UnknownObject, q.Prepare());
}

} // namespace
