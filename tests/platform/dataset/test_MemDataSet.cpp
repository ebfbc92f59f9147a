// The in-memory dataset: defined by field definitions, loaded from an engine result or another
// dataset, edited in memory only.
#include "dataset_fixture.h"

#include "platform/dataset/MemDataSet.h"

namespace {

QStringList Names(TDataSet &ds)
{
    QStringList names;
    const TBookmark mark = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds.FieldByName(QStringLiteral("Name"))->AsString();
    if (ds.BookmarkValid(mark))
        ds.GotoBookmark(mark);
    return names;
}

TEST(MemDataSet, EditsStayInMemoryWithTheUsualStates)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds.AddFieldDef(QStringLiteral("Name"), ftString, 20, true);
    ds.CreateDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof() && ds.Bof());
    for (const char *name : {"b", "d"}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Name"))->SetAsString(QLatin1String(name));
        ds.Post();
    }
    ds.First();
    ds.Next();
    ds.Insert(); // before "d"
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_THROW(ds.Post(), EDatabaseError) << "Name is required";
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("c"));
    ds.Post();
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
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("c"));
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
    ASSERT_TRUE(ds.Bof());
    ds.Append();
    EXPECT_FALSE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    ds.Cancel();
    EXPECT_FALSE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    ds.First();
    ds.Edit();
    ds.Cancel();
    EXPECT_FALSE(ds.Bof()) << "a First before the edit no longer counts";
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("a"));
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
    EXPECT_FALSE(ds.BookmarkValid(c));
    ds.Close();
    ds.Open();
    EXPECT_FALSE(ds.BookmarkValid(c));
}

class MemDataSetLoad : public DataSetDb
{
};

TEST_F(MemDataSetLoad, TakesTheRowsOfAResult)
{
    TEngineResult r = Conn->Query(
        QStringLiteral("SELECT \"ID\", \"Name\", \"Amount\", \"Active\" FROM \"People\" ORDER BY \"ID\""));
    TMemDataSet ds;
    ds.LoadFromResult(std::move(r));
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Amount"))->DataType(), ftBCD);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Active"))->AsString(), QStringLiteral("True"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->Origin(), QStringLiteral("People.Name"));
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
    q->SetFilter(QStringLiteral("City = 'Oslo'"));
    q->SetFiltered(true);
    TMemDataSet ds;
    ds.LoadFromDataSet(*q);
    EXPECT_EQ(ds.FieldCount(), q->FieldCount());
    EXPECT_EQ(Names(ds), (QStringList{"Anna", "Cecilie"}));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->DisplayLabel(), QStringLiteral("Full name"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Born"))->DataType(), ftDate);
    ds.Last();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Born"))->IsNull());
}

} // namespace
