// The in-memory dataset: defined by field definitions, loaded from an engine result or another
// dataset, edited in memory only.
#include "dataset_fixture.h"

#include "platform/dataset/MemDataSet.h"

namespace {

// Collects the Name of each visible row in the dataset's current order. The walk moves the cursor,
// so the position is marked before and restored after, and a test can call this between two steps
// that depend on the current record.
QStringList Names(TDataSet &ds)
{
    QStringList names;
    const TBookmark mark = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds.FieldByName(QStringLiteral("Name"))->AsString();
    // A mark without a record behind it is not jumped to; the cursor then stays where the walk
    // ended.
    if (ds.BookmarkValid(mark))
        ds.GotoBookmark(mark);
    return names;
}

TEST(MemDataSet, EditsStayInMemoryWithTheUsualStates)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
    // The last argument makes the field required, which the refused Post further down relies on.
    ds.AddFieldDef(QStringLiteral("Name"), ftString, 20, true);
    ds.CreateDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof() && ds.Bof());
    for (const char *name : {"b", "d"}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Name"))->SetAsString(QLatin1String(name));
        ds.Post();
    }
    // First and Next put the cursor on "d", the second of two rows, because Insert places the new
    // record before the current one.
    ds.First();
    ds.Next();
    ds.Insert(); // before "d"
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_THROW(ds.Post(), EDatabaseError) << "Name is required";
    // The refused Post leaves the record in the insert state, so the same record can be completed
    // and posted without a second Insert.
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("c"));
    ds.Post();
    // The rows are now b, c, d and record numbers start at 1, so the new "c" is record 2.
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    ds.Insert();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("a"));
    ds.Post();
    EXPECT_EQ(Names(ds), (QStringList{"a", "b", "c", "d"}));

    ds.Last();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("e"));
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("d"));
    // "d" is the last row, so no later record can take its place and the cursor falls back to "c".
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("c"));
    // Emptying removes the rows only: the dataset stays open and keeps both field definitions.
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.FieldCount(), 2);
}

TEST(MemDataSet, AppendStandsAfterTheLastRecordAndCancelReadsTheRecordAgain)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    ds.CreateDataSet();
    ds.Append();
    // The new record counts as standing after the last one even when there are no others, so Eof
    // holds and Bof does not until Cancel takes it away.
    EXPECT_FALSE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    ds.Cancel();
    EXPECT_TRUE(ds.Bof() && ds.Eof()) << "still empty";
    for (const char *name : {"a", "b"}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Name"))->SetAsString(QLatin1String(name));
        ds.Post();
    }
    ds.First();
    // The precondition for the next check: Bof is set by First, so the Append that follows has
    // something to clear.
    ASSERT_TRUE(ds.Bof());
    ds.Append();
    EXPECT_FALSE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    ds.Cancel();
    EXPECT_FALSE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("b"))
        << "an append goes to the last record first";
    ds.First();
    // Cancel reads the current record again, and doing so clears the Bof flag although the cursor
    // still stands on the first row.
    ds.Edit();
    ds.Cancel();
    EXPECT_FALSE(ds.Bof()) << "a First before the edit no longer counts";
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("a"));

    // A posted append that the filter hides leaves the last visible record current.
    ds.SetFilter(QStringLiteral("Name <> 'z'"));
    ds.SetFiltered(true);
    ds.First();
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("z"));
    ds.Post();
    // The filter shows a and b but not the posted z, so the current record is number 2 of the
    // visible rows.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("b"));
}

TEST(AsInteger, RoundsAFloatsHalvesToTheEvenNeighbour)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("F"), ftFloat);
    ds.CreateDataSet();
    const struct
    {
        double Stored;
        int Expected;
    } cases[] = {{2.5, 2},  {3.5, 4},    {-2.5, -2},  {-3.5, -4}, {0.5, 0},
                 {-0.5, 0}, {2.4999, 2}, {2.5001, 3}, {-1.6, -2}, {1e9 + 0.5, 1000000000}};
    for (const auto &c : cases) {
        ds.Append();
        ds.Fields()[0]->SetAsFloat(c.Stored);
        ds.Post();
        EXPECT_EQ(ds.Fields()[0]->AsInteger(), c.Expected) << c.Stored;
        // Both integer readings must round alike, or the same field would differ by one between
        // them.
        EXPECT_EQ(ds.Fields()[0]->AsLargeInt(), c.Expected) << c.Stored;
    }
}

TEST(MemDataSet, BookmarksHoldAcrossInsertsAndDeletes)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("Name"), ftString);
    ds.CreateDataSet();
    for (const char *name : {"a", "b", "c", "d"}) {
        ds.Append();
        ds.Fields()[0]->SetAsString(QLatin1String(name));
        ds.Post();
    }
    ds.SetRecNo(3);
    // The mark is taken on "c", then "a" is deleted and "x" inserted in front of "b". The rows
    // become x, b, c, d, and the mark must still lead to "c".
    const TBookmark c = ds.GetBookmark();
    ds.First();
    ds.Delete();
    ds.Insert();
    ds.Fields()[0]->SetAsString(QStringLiteral("x"));
    ds.Post();
    ds.Last();
    ds.GotoBookmark(c);
    EXPECT_EQ(ds.Fields()[0]->AsString(), QStringLiteral("c"));
    ds.Delete();
    // A mark dies with its record, and closing and opening the dataset does not revive it.
    EXPECT_FALSE(ds.BookmarkValid(c));
    ds.Close();
    ds.Open();
    EXPECT_FALSE(ds.BookmarkValid(c));
}

// Adds nothing to DataSetDb; it gives the tests that need the database a suite name apart from the
// purely in-memory ones.
class MemDataSetLoad : public DataSetDb
{
};

TEST_F(MemDataSetLoad, TakesTheRowsOfAResult)
{
    TEngineResult r = Conn->Query(
        QStringLiteral("SELECT \"ID\", \"Name\", \"Amount\", \"Active\" FROM \"People\" ORDER BY \"ID\""));
    TMemDataSet ds;
    // The result is moved in, so r must not be read after this line.
    ds.LoadFromResult(std::move(r));
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Amount"))->DataType(), ftBCD);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Active"))->AsString(), QStringLiteral("True"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->Origin(), QStringLiteral("People.Name"));
    // Loading leaves the first row current, which is ID 1 because of the ORDER BY. It is changed
    // and then deleted in memory, and the two queries at the end prove that the table still has
    // Anna and all five rows.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Changed"));
    ds.Post();
    ds.Delete();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT \"Name\" FROM \"People\" WHERE \"ID\" = 1")).toString(),
              QStringLiteral("Anna"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"People\"")).toInt(), 5);
}

TEST_F(MemDataSetLoad, CopiesTheVisibleRowsOfAnotherDataset)
{
    auto q = Open(QStringLiteral("SELECT * FROM \"People\" ORDER BY \"ID\""));
    q->FieldByName(QStringLiteral("Name"))->SetDisplayLabel(QStringLiteral("Full name"));
    // The copy takes what the source shows, so the filter must be active before LoadFromDataSet;
    // rows outside Oslo are then left out.
    q->SetFilter(QStringLiteral("City = 'Oslo'"));
    q->SetFiltered(true);
    TMemDataSet ds;
    ds.LoadFromDataSet(*q);
    EXPECT_EQ(ds.FieldCount(), q->FieldCount());
    EXPECT_EQ(Names(ds), (QStringList{"Anna", "Cecilie"}));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->DisplayLabel(), QStringLiteral("Full name"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Born"))->DataType(), ftDate);
    // The last copied row is Cecilie, whose Born is null: a null has to arrive as a null, not as
    // some default date.
    ds.Last();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Born"))->IsNull());
}

} // namespace

namespace {

// Three rows as loaded: IDs 1 to 3, names a to c.
void LoadThree(TMemDataSet &aDs)
{
    // The rows go through a second dataset because loaded rows count as unmodified, whereas rows
    // appended to aDs itself would enter its change log as inserts. The source dies on return, so
    // aDs has to hold rows of its own.
    TMemDataSet source;
    source.AddFieldDef(QStringLiteral("ID"), ftInteger);
    source.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    source.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        source.Append();
        source.FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        // The index picks the letter: 1 gives 'a' + 1 - 1 = "a" and 3 gives "c".
        source.FieldByName(QStringLiteral("Name"))->SetAsString(QString(QChar(u'a' + i - 1)));
        source.Post();
    }
    aDs.LoadFromDataSet(source);
}

// Edits and posts the row with the given ID, leaving it current so the caller can ask for its
// UpdateStatus. A failed Locate ends this helper only; the calling test goes on without the
// rename.
void Rename(TMemDataSet &aDs, int aID, const QString &aName)
{
    ASSERT_TRUE(aDs.Locate(QStringLiteral("ID"), aID));
    aDs.Edit();
    aDs.FieldByName(QStringLiteral("Name"))->SetAsString(aName);
    aDs.Post();
}

} // namespace

TEST(MemDataSet, ChangesAreLoggedAndCancelAllGivesBackTheRowsAsLoaded)
{
    TMemDataSet ds;
    LoadThree(ds);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);

    Rename(ds, 2, QStringLiteral("b2"));
    Rename(ds, 2, QStringLiteral("b3")); // one change per row
    EXPECT_EQ(ds.UpdateStatus(), usModified);
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("d"));
    EXPECT_EQ(ds.UpdateStatus(), usInserted) << "while inserting";
    ds.Post();
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
    Rename(ds, 4, QStringLiteral("d2")); // an inserted row edited stays inserted
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 1));
    ds.Delete();

    // Three rows were touched in five posts and one delete, and the log holds one entry for each
    // row: 2 modified, 4 inserted, 1 deleted.
    const QList<TMemChange> changes = ds.Changes();
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].Status, usModified);
    EXPECT_EQ(changes[0].Value(QStringLiteral("Name")).toString(), QStringLiteral("b3"));
    // The old value is the one loaded, "b", not the "b2" between the two edits. The lower-case
    // name shows that the field look-up ignores case.
    EXPECT_EQ(changes[0].OldValue(QStringLiteral("name")).toString(), QStringLiteral("b"));
    EXPECT_EQ(changes[0].ChangedFields(), QStringList{QStringLiteral("Name")});
    EXPECT_EQ(changes[1].Status, usInserted);
    EXPECT_EQ(changes[1].Value(QStringLiteral("Name")).toString(), QStringLiteral("d2"));
    // An inserted row had no earlier state, so there is nothing old to compare it with.
    EXPECT_TRUE(changes[1].OldValues.isEmpty());
    EXPECT_EQ(changes[2].Status, usDeleted);
    // A deleted row is known by its old values, which a writer needs in order to find it in the
    // table.
    EXPECT_EQ(changes[2].OldValue(QStringLiteral("ID")).toInt(), 1);

    // An inserted row that is deleted again leaves nothing to write.
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 4));
    ds.Delete();
    // The insert of row 4 drops out of the log; the change of row 2 and the delete of row 1
    // remain.
    EXPECT_EQ(ds.ChangeCount(), 2);

    // An edit is left open on purpose: CancelUpdates must end it as well, not only undo what was
    // posted.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("unposted"));
    ds.CancelUpdates();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.ChangeCount(), 0);
    // The deleted "a" comes back in its old place at the front, not at the end.
    EXPECT_EQ(Names(ds), (QStringList{"a", "b", "c"}));
}

TEST(MemDataSet, MergedChangesAreTheNewStartingPoint)
{
    TMemDataSet ds;
    LoadThree(ds);
    Rename(ds, 3, QStringLiteral("c2"));
    ds.Append();
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("d"));
    ds.Post();
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 1));
    ds.Delete();
    // Merging accepts the rename, the insert and the delete, so the rows b, c2, d become what a
    // later CancelUpdates returns to.
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);

    Rename(ds, 2, QStringLiteral("b2"));
    ds.CancelUpdates();
    // Only the rename made after the merge is undone; "a" stays deleted and "c2" and "d" stay.
    EXPECT_EQ(Names(ds), (QStringList{"b", "c2", "d"}));
    // Reopening starts a fresh log.
    Rename(ds, 2, QStringLiteral("b3"));
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST(MemDataSet, AClientDatasetTakesItsProvidersRowsAndWritesBackChangeByChange)
{
    // Stands in for a provider that writes to a table: it notes each name it accepts and throws
    // for one chosen name, so that a single refusal among several changes can be tested.
    class TCountingProvider : public TDataSetProvider
    {
      public:
        QStringList Written;

      protected:
        void ApplyChange(const TMemChange &aChange) override
        {
            if (aChange.Value(QStringLiteral("Name")).toString() == QStringLiteral("refused"))
                throw EDatabaseError(QStringLiteral("refused by the table"));
            Written << aChange.Value(QStringLiteral("Name")).toString();
        }
    };
    // The client is given the addresses of the provider and its source, so both are declared
    // before it and outlive it.
    TMemDataSet source;
    LoadThree(source);
    TCountingProvider provider;
    TClientDataSet cds;
    cds.SetProvider(&provider);
    EXPECT_THROW(cds.Open(), EDatabaseError) << "no dataset behind the provider";
    provider.SetDataSet(&source);
    cds.Open();
    EXPECT_EQ(Names(cds), (QStringList{"a", "b", "c"}));

    Rename(cds, 1, QStringLiteral("a2"));
    Rename(cds, 2, QStringLiteral("refused"));
    QStringList errors;
    // The return value counts the changes that failed. Of two changes one is refused, and its
    // exception ends up as text in errors instead of leaving ApplyUpdates.
    EXPECT_EQ(cds.ApplyUpdates(&errors), 1);
    EXPECT_EQ(provider.Written, QStringList{QStringLiteral("a2")});
    EXPECT_EQ(errors, QStringList{QStringLiteral("refused by the table")});
    // What failed stays to be written or cancelled; what was written stays.
    ASSERT_EQ(cds.ChangeCount(), 1);
    // The written change has left the log, so cancelling touches only the refused row: "refused"
    // goes back to "b" while "a2" stays.
    cds.CancelUpdates();
    EXPECT_EQ(Names(cds), (QStringList{"a2", "b", "c"}));
    EXPECT_EQ(Names(source), (QStringList{"a", "b", "c"})) << "the provider's rows are untouched";
}
