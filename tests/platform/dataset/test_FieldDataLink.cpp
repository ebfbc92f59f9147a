// The link of a one-field control: what it is told, the write-back of every pending edit before
// the post, and whether the field can be changed.
#include "platform/dataset/FieldDataLink.h"
#include "platform/dataset/MemDataSet.h"

#include "dataset_fixture.h"

#include <gtest/gtest.h>

namespace {

// A stand-in for an editor: shows the field into Text, writes Text back when asked.
struct TFakeEditor
{
    // The handlers are set before the field name and the source, so that attaching already fills
    // Text; the tests read it right after construction. They capture this, so an editor must not
    // be copied or moved.
    explicit TFakeEditor(TDataSource &source, const QString &field)
    {
        Link.OnDataChange = [this] {
            Log << QStringLiteral("data");
            // Null while the dataset is closed or when the name matches no field; the dash makes
            // that state visible in Text.
            TField *f = Link.Field();
            Text = f ? f->AsString() : QStringLiteral("-");
        };
        Link.OnEditingChange = [this] {
            Log << QString::fromLatin1(Link.Editing() ? "editing" : "browsing");
        };
        Link.OnActiveChange = [this] { Log << QString::fromLatin1(Link.Active() ? "open" : "closed"); };
        Link.OnUpdateData = [this] {
            Log << QStringLiteral("write");
            Link.Field()->SetAsString(Text);
        };
        Link.SetFieldName(field);
        Link.SetDataSource(&source);
    }
    // Imitates a user typing. Edit comes first because entering edit state also triggers
    // OnDataChange, which would overwrite Text with the field's value. Modified then marks the
    // edit as pending; the field itself gets the text later, through OnUpdateData.
    void Type(const QString &text)
    {
        Link.Edit();
        Text = text;
        Link.Modified();
    }
    TFieldDataLink Link;
    QString Text;
    // Events in the order they arrived, one word for each call; tests clear it to look at a single
    // step.
    QStringList Log;
};

class FieldLink : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        Ds.AddFieldDef(QStringLiteral("Name"), ftString);
        Ds.AddFieldDef(QStringLiteral("City"), ftString);
        Ds.CreateDataSet();
        for (int i = 1; i <= 2; ++i) {
            Ds.Append();
            Ds.Fields()[0]->SetAsInteger(i);
            Ds.Fields()[1]->SetAsString(QStringLiteral("n%1").arg(i));
            Ds.Fields()[2]->SetAsString(QStringLiteral("c%1").arg(i));
            Ds.Post();
        }
        // Puts row 1 under the cursor before the source is attached, so a new editor starts with
        // n1 or c1.
        Ds.First();
        Source.SetDataSet(&Ds);
    }
    // Declared before Source, so the dataset outlives the source that points to it. The editors
    // are locals of the tests and go before both.
    TMemDataSet Ds;
    TDataSource Source;
};

TEST_F(FieldLink, ShowsItsFieldAndOnlyItsChanges)
{
    TFakeEditor name(Source, QStringLiteral("name")); // found without regard to case
    EXPECT_EQ(name.Text, QStringLiteral("n1"));
    name.Log.clear();
    Ds.Edit();
    Ds.FieldByName(QStringLiteral("City"))->SetAsString(QStringLiteral("x"));
    // Both entries come from Edit; the write to City adds nothing.
    EXPECT_EQ(name.Log, QStringList({"editing", "data"})) << "another field's change is not shown";
    Ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("y"));
    EXPECT_EQ(name.Text, QStringLiteral("y"));
    Ds.Cancel();
    Ds.Next();
    EXPECT_EQ(name.Text, QStringLiteral("n2"));
    // Changing the name on an open dataset reloads at once: the cursor is on row 2, so Text turns
    // from n2 to c2.
    name.Link.SetFieldName(QStringLiteral("City"));
    EXPECT_EQ(name.Text, QStringLiteral("c2"));
    name.Log.clear();
    Ds.Close();
    // The link reports the closing first and then the data change, at which point Field is already
    // null and Text becomes a dash.
    EXPECT_EQ(name.Log, QStringList({"closed", "data"}));
    EXPECT_EQ(name.Text, QStringLiteral("-"));
    EXPECT_EQ(name.Link.Field(), nullptr);
    Ds.Open();
    EXPECT_EQ(name.Link.Field(), Ds.FieldByName(QStringLiteral("City"))) << "the reopened field";
}

TEST_F(FieldLink, EveryPendingEditIsWrittenBeforeThePost)
{
    TFakeEditor name(Source, QStringLiteral("Name"));
    TFakeEditor city(Source, QStringLiteral("City"));
    TFakeEditor untouched(Source, QStringLiteral("ID"));
    QStringList seen;
    // Reads the fields inside BeforePost to prove that both editors have been written back by the
    // time the handler runs, not just by the end of Post.
    Ds.BeforePost = [&](TDataSet &ds) {
        seen << ds.FieldByName(QStringLiteral("Name"))->AsString()
             << ds.FieldByName(QStringLiteral("City"))->AsString();
    };
    name.Type(QStringLiteral("Ærø \"quoted\""));
    city.Type(QStringLiteral("Oslo"));
    untouched.Log.clear();
    Ds.Post();
    EXPECT_EQ(seen, QStringList({"Ærø \"quoted\"", "Oslo"}));
    EXPECT_FALSE(untouched.Log.contains(QStringLiteral("write"))) << "nothing pending, nothing written";
    EXPECT_FALSE(name.Link.IsModified());
    EXPECT_EQ(Ds.FieldByName(QStringLiteral("City"))->AsString(), QStringLiteral("Oslo"));

    // Moving away posts through the same write-back.
    name.Type(QStringLiteral("moved"));
    // Next leaves the record and so posts it. Text shows row 2 in between, so "moved" can only
    // come back from the stored record after First.
    Ds.Next();
    Ds.First();
    EXPECT_EQ(name.Text, QStringLiteral("moved"));
}

TEST_F(FieldLink, ARefusedWriteBackKeepsThePendingEditAndTheRecord)
{
    TFakeEditor name(Source, QStringLiteral("Name"));
    // Replaces the editor's own write-back with one that fails, as a field refusing the text
    // would.
    name.Link.OnUpdateData = [] { throw EDatabaseError(QStringLiteral("no")); };
    name.Type(QStringLiteral("bad"));
    // The exception passes out of Post and stops it: the record stays in edit state, and the link
    // keeps both its pending mark and the typed text, so the user can correct it.
    EXPECT_THROW(Ds.Post(), EDatabaseError);
    EXPECT_EQ(Ds.State(), dsEdit);
    EXPECT_TRUE(name.Link.IsModified());
    EXPECT_EQ(name.Text, QStringLiteral("bad"));
    // Gives up the typed text: the pending mark is dropped and Text is loaded again from the
    // field, which still holds n1.
    name.Link.Reset();
    EXPECT_EQ(name.Text, QStringLiteral("n1"));
    EXPECT_FALSE(name.Link.IsModified());
}

TEST_F(FieldLink, CanModify)
{
    TFakeEditor name(Source, QStringLiteral("Name"));
    TFakeEditor missing(Source, QStringLiteral("Nope"));
    // The dataset is in browse state here, so CanModify tells whether an edit could start, not
    // whether one is running.
    EXPECT_TRUE(name.Link.CanModify());
    EXPECT_FALSE(missing.Link.CanModify());
    EXPECT_FALSE(missing.Link.Edit());
    EXPECT_EQ(Ds.State(), dsBrowse) << "a link that cannot write starts no edit";

    // Three locks are tried in turn: on the link, on the field and on the dataset. Each is lifted
    // before the next is set, so every false result has a single cause.
    name.Link.SetReadOnly(true);
    EXPECT_FALSE(name.Link.CanModify());
    name.Link.SetReadOnly(false);
    Ds.FieldByName(QStringLiteral("Name"))->SetReadOnly(true);
    EXPECT_FALSE(name.Link.CanModify());
    Ds.FieldByName(QStringLiteral("Name"))->SetReadOnly(false);
    Ds.SetReadOnly(true);
    EXPECT_FALSE(name.Link.CanModify());
    Ds.SetReadOnly(false);

    EXPECT_TRUE(name.Link.Edit());
    EXPECT_TRUE(name.Link.Editing());
    EXPECT_FALSE(missing.Link.Editing()) << "editing only where the field can be written";
    // Locking the link in the middle of an edit ends its editing at once and reports it through
    // OnEditingChange, so the control can follow.
    name.Link.SetReadOnly(true);
    EXPECT_FALSE(name.Link.Editing());
    EXPECT_EQ(name.Log.last(), QStringLiteral("browsing"));
}

} // namespace
