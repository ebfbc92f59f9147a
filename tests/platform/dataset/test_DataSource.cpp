// Data sources and data links: what a bound control is told, the write-back before a post,
// and the silence while controls are disabled.
#include "platform/dataset/MemDataSet.h"

#include "dataset_fixture.h"

#include <gtest/gtest.h>

namespace {

using TStep = std::function<void(TMemDataSet &)>;

// A memory dataset with the rows (1, n1), (2, n2), (3, n3), wired through a source to a link that
// logs what it is told. Each test starts browsing on row 1 with an empty log. Members are
// destroyed in reverse order, so the link goes first and the dataset last.
class Links : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        Ds.AddFieldDef(QStringLiteral("Name"), ftString);
        Ds.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            Ds.Append();
            Ds.Fields()[0]->SetAsInteger(i);
            Ds.Fields()[1]->SetAsString(QStringLiteral("n%1").arg(i));
            Ds.Post();
        }
        // The scroll distances in NotifyCases count from row 1, not from the row appended last.
        Ds.First();
        Source.SetDataSet(&Ds);
        Link.SetDataSource(&Source);
        Link.Log.clear();
    }
    TMemDataSet Ds;
    TDataSource Source;
    TRecordingLink Link;
};

// Prepare may be null, and what it logs is thrown away. Expected is the whole log of Action in
// order, so an extra, missing or swapped entry fails the case.
struct TNotifyCase
{
    const char *Name;
    TStep Prepare;
    TStep Action;
    QStringList Expected;
};

class Notifications : public Links, public ::testing::WithParamInterface<TNotifyCase>
{
};

TEST_P(Notifications, TellTheControl)
{
    const TNotifyCase &c = GetParam();
    // Calling an empty std::function would throw.
    if (c.Prepare)
        c.Prepare(Ds);
    Link.Log.clear();
    c.Action(Ds);
    EXPECT_EQ(Link.Log, c.Expected);
}

void SetName(TMemDataSet &ds)
{
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x"));
}

// DataSetScrolled carries the distance really moved: MoveBy(5) from row 1 of 3 stops at row 3 and
// reports 2. Last covers the same distance but is told as DataSetChanged.
const TNotifyCase NotifyCases[] = {
    {"Close", nullptr, [](TMemDataSet &ds) { ds.Close(); }, {"ActiveChanged"}},
    {"Open", [](TMemDataSet &ds) { ds.Close(); }, [](TMemDataSet &ds) { ds.Open(); }, {"ActiveChanged"}},
    {"Next", nullptr, [](TMemDataSet &ds) { ds.Next(); }, {"DataSetScrolled(1)"}},
    {"MoveBy", nullptr, [](TMemDataSet &ds) { ds.MoveBy(5); }, {"DataSetScrolled(2)"}},
    {"Last", nullptr, [](TMemDataSet &ds) { ds.Last(); }, {"DataSetChanged"}},
    {"Refresh", nullptr, [](TMemDataSet &ds) { ds.Refresh(); }, {"DataSetChanged"}},
    {"Edit", nullptr, [](TMemDataSet &ds) { ds.Edit(); }, {"EditingChanged", "RecordChanged(*)"}},
    {"FieldChange", [](TMemDataSet &ds) { ds.Edit(); }, SetName, {"RecordChanged(Name)"}},
    {"Post",
     [](TMemDataSet &ds) {
         ds.Edit();
         SetName(ds);
     },
     [](TMemDataSet &ds) { ds.Post(); },
     {"UpdateData", "EditingChanged", "DataSetChanged"}},
    {"Cancel",
     [](TMemDataSet &ds) { ds.Edit(); },
     [](TMemDataSet &ds) { ds.Cancel(); },
     {"EditingChanged", "DataSetChanged"}},
    {"Insert", nullptr, [](TMemDataSet &ds) { ds.Insert(); }, {"EditingChanged", "DataSetChanged"}},
    {"Delete", nullptr, [](TMemDataSet &ds) { ds.Delete(); }, {"DataSetChanged"}},
    {"FieldHidden", nullptr, [](TMemDataSet &ds) { ds.Fields()[1]->SetVisible(false); }, {"LayoutChanged"}},
    {"LabelChanged",
     nullptr,
     [](TMemDataSet &ds) { ds.Fields()[1]->SetDisplayLabel(QStringLiteral("N")); },
     {"LayoutChanged"}},
    {"FilterChanged",
     nullptr,
     [](TMemDataSet &ds) {
         // Two setters but one entry: a filter text set while filtering is off changes no visible
         // row.
         ds.SetFilter(QStringLiteral("ID > 1"));
         ds.SetFiltered(true);
     },
     {"DataSetChanged"}},
    {"DisabledScrollingIsToldOnceAtTheEnd",
     nullptr,
     [](TMemDataSet &ds) {
         // The edit begins and ends while disabled, so no EditingChanged follows; the moves and
         // the field change collapse into the one DataSetChanged sent by EnableControls.
         ds.DisableControls();
         ds.Next();
         ds.Edit();
         SetName(ds);
         ds.Post(); // editors still write back
         ds.Last();
         ds.EnableControls();
     },
     {"UpdateData", "DataSetChanged"}},
    {"DisablingNests",
     nullptr,
     [](TMemDataSet &ds) {
         // The first EnableControls takes the depth from 2 to 1, so the second Next is still
         // silent. The link hears once, when the depth reaches 0.
         ds.DisableControls();
         ds.DisableControls();
         ds.Next();
         ds.EnableControls();
         EXPECT_TRUE(ds.ControlsDisabled());
         ds.Next();
         ds.EnableControls();
         EXPECT_FALSE(ds.ControlsDisabled());
     },
     {"DataSetChanged"}},
    {"ReopenedWhileDisabled",
     nullptr,
     [](TMemDataSet &ds) {
         // The dataset is active both before and after, so ActiveChanged is not sent.
         ds.DisableControls();
         ds.Close();
         ds.Open();
         ds.EnableControls();
     },
     {"LayoutChanged"}}, // the columns may be new
    {"ClosedWhileDisabled",
     nullptr,
     [](TMemDataSet &ds) {
         ds.DisableControls();
         ds.Close();
         ds.EnableControls();
     },
     {"ActiveChanged"}},
    {"EditLeftOpenWhileDisabled",
     nullptr,
     [](TMemDataSet &ds) {
         // Unlike the case that posts before enabling, the state now differs from the one at
         // DisableControls, so EditingChanged comes first.
         ds.DisableControls();
         ds.Edit();
         ds.EnableControls();
     },
     {"EditingChanged", "DataSetChanged"}},
};

INSTANTIATE_TEST_SUITE_P(Operations, Notifications, ::testing::ValuesIn(NotifyCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Post has the links write back before it calls BeforePost, so the handler already sees the typed
// value and could check it.
TEST_F(Links, EditorsWriteBackBeforeThePost)
{
    QString seenInBeforePost;
    Link.WriteBack = [&] { Ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("typed")); };
    Ds.BeforePost = [&](TDataSet &ds) {
        seenInBeforePost = ds.FieldByName(QStringLiteral("Name"))->AsString();
    };
    // A second link on the same source shows that the write-back is announced, and that just the
    // link doing the writing is passed over.
    TRecordingLink other;
    other.SetDataSource(&Source);
    Ds.Edit();
    Link.Log.clear();
    other.Log.clear();
    Ds.Post();
    EXPECT_EQ(seenInBeforePost, QStringLiteral("typed"));
    EXPECT_EQ(Ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("typed"));
    EXPECT_FALSE(Link.Log.contains(QStringLiteral("RecordChanged(Name)")))
        << "not told of its own write-back";
    EXPECT_TRUE(other.Log.contains(QStringLiteral("RecordChanged(Name)")));
}

TEST_F(Links, AutoEditAndDisabledSource)
{
    EXPECT_TRUE(Link.Edit());
    EXPECT_EQ(Ds.State(), dsEdit);
    // Back to browsing, so that the refused Edit below can be told from the state.
    Ds.Cancel();
    Source.SetAutoEdit(false);
    EXPECT_FALSE(Link.Edit());
    EXPECT_EQ(Ds.State(), dsBrowse);
    Source.SetEnabled(false);
    EXPECT_FALSE(Link.Active());
    Link.Log.clear();
    Ds.Next();
    EXPECT_TRUE(Link.Log.isEmpty());
    Source.SetEnabled(true);
    EXPECT_TRUE(Link.Active());
}

// The inner scope destroys the dataset while source and link live on. The source must drop its
// pointer, or the link would reach a dead object, and the link must still hear ActiveChanged.
TEST(DataSourceLifetime, ADestroyedDatasetLeavesTheLinksInactive)
{
    TDataSource source;
    TRecordingLink link;
    link.SetDataSource(&source);
    {
        TMemDataSet ds;
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.CreateDataSet();
        source.SetDataSet(&ds);
        EXPECT_TRUE(link.Active());
    }
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(link.Log.last(), QStringLiteral("ActiveChanged"));
}

} // namespace
