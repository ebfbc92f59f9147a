// The ID-list viewers, the HTML memo and the list view against the real server: only whole
// numbers reach the IN list, thousands of IDs still show, the picker writes the stored form, and
// links open nothing but records.
#include "controls/uIDListViewers.h"

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "editors_fixture.h"
#include "platform/rtl/Exception.h"

#include <QTest>

namespace {

// Pins down both directions of the ID text: what ParseIDList accepts and the exact form that
// IDListText writes.
TEST(IDListTexts, OnlyWholeNumbersAreIDs)
{
    struct Case
    {
        const char *Name;
        QString Text;
        QList<int> IDs;
    };
    // The text is cut at commas and a piece counts only if the whole of it is a number. In the
    // junk case "40; DROP TABLE x" is one piece, so its 40 is dropped too and 12 alone is left.
    for (const Case &c :
         {Case{"stored form", QStringLiteral(" 12, 15, 40 "), {12, 15, 40}},
          Case{"trailing comma", QStringLiteral("12, 15,"), {12, 15}},
          Case{"only a comma", QStringLiteral(" , "), {}}, Case{"blank", QStringLiteral(" "), {}},
          Case{"junk left out", QStringLiteral("12, abc, 15x, 0x1F, 40; DROP TABLE x"), {12}},
          Case{"negative and signs", QStringLiteral("-3, +4"), {-3, 4}}}) {
        EXPECT_EQ(ParseIDList(c.Text), c.IDs) << c.Name;
    }
    // The stored form has a blank at both ends, and ParseIDList reads exactly this text back in
    // the first case above.
    EXPECT_EQ(IDListText({12, 15, 40}), QStringLiteral(" 12, 15, 40 "));
}

TEST(IDListTexts, TheINListGoesBeforeOrderByOrAtTheEnd)
{
    // The two blanks before WHERE are expected: one is left over from the text before ORDER BY,
    // the other comes with the inserted clause. The %s stays in place for the IDs to be filled in
    // later.
    EXPECT_EQ(IDListDisplaySQL(QStringLiteral("SELECT Name, ID FROM T ORDER BY Name")),
              QStringLiteral("SELECT Name, ID FROM T  WHERE ID IN (%s) ORDER BY Name"));
    EXPECT_EQ(IDListDisplaySQL(QStringLiteral("SELECT Name, ID FROM T")),
              QStringLiteral("SELECT Name, ID FROM T WHERE ID IN (%s) "));
    EXPECT_EQ(IDListSearchSQL(QStringLiteral("SELECT Name, ID FROM T ORDER BY Name"),
                              QStringLiteral("WHERE A = 1")),
              QStringLiteral("SELECT Name, ID FROM T  WHERE A = 1 ORDER BY Name"));
}

// Gives the tests a Products table of 6000 rows, made once for the whole run, and registers its
// list script again for each test.
class IDListViewers : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        // Static, so the table is made by whichever test runs first and shared by the later ones;
        // a second CREATE TABLE of the same name would fail.
        static bool rows = false;
        if (!rows) {
            rows = true;
            Side().Exec(
                QStringLiteral("CREATE TABLE \"Products\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100), "
                               "PRIMARY KEY (\"ID\"))"));
            // The insert below recurses about 6000 times, so the session's limit is raised above
            // that first; a lower limit would leave the table short of rows.
            Side().Exec(QStringLiteral("SET SESSION max_recursive_iterations = 10000"));
            Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") WITH RECURSIVE n (i) AS "
                                       "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) SELECT i, "
                                       "CONCAT('Product ', i) FROM n"));
            // Product 15 gets a name with markup and an ampersand, which shows whether names are
            // escaped on their way into the HTML.
            Side().Exec(
                QStringLiteral("UPDATE \"Products\" SET \"Name\" = '<b>Bold</b> & Co' WHERE \"ID\" = 15"));
        }
        AddBusinessObject(QStringLiteral("Products"),
                          QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Products\" WHERE \"ID\" = %d"));
    }
    TvqIDListViewer *Viewer()
    {
        return new TvqIDListViewer(Window.get(), Source.get(), QStringLiteral("Products"),
                                   QStringLiteral("Memo"), QString());
    }
    // Collects the link targets in page order. Adding 6 steps over the characters of href=" so
    // that the copy starts at the target and the next search starts behind this match: a match at
    // 3 with target 12 copies from 9 up to the quote at 11.
    static QStringList Links(const TvqHtViewer *aViewer)
    {
        QStringList links;
        const QString html = aViewer->Html();
        qsizetype at = 0;
        while ((at = html.indexOf(QStringLiteral("href=\""), at)) >= 0) {
            at += 6;
            links << html.mid(at, html.indexOf(u'"', at) - at);
        }
        return links;
    }
};

TEST_F(IDListViewers, AnEmptyListOffersToAddAndThePickerWritesTheStoredForm)
{
    // A lone comma between blanks holds no number, so this text must count as an empty list and
    // not as one bad ID.
    const int id = AddSample({{QStringLiteral("Memo"), QStringLiteral(" , ")}});
    OpenSample(id);
    TvqIDListViewer *viewer = Viewer();
    EXPECT_EQ(Links(viewer), QStringList({QStringLiteral("No Records")}));
    EXPECT_TRUE(viewer->Html().contains(QStringLiteral("No records ... click to add")));
    // The picker answers with names, yet the field must receive the IDs 12 and 40, so the viewer
    // has to map each chosen name back to its row.
    Responder.Answer(QStringList({QStringLiteral("Product 12"), QStringLiteral("Product 40")}));
    viewer->URLClick(QStringLiteral("No Records"));
    ASSERT_EQ(Responder.AskedOf(TvqDialogKind::PickItems).size(), 1);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::PickItems).first().Caption,
              QStringLiteral("Add Linked Records"));
    // Checked before Post: the picker changes the field of the open record and the page follows at
    // once, while the stored row is checked after Post.
    EXPECT_EQ(Q->FieldByName(QStringLiteral("Memo"))->AsString(), QStringLiteral(" 12, 40 "));
    EXPECT_EQ(Links(viewer), QStringList({QStringLiteral("12"), QStringLiteral("40")}));
    ASSERT_NO_THROW(Q->Post());
    EXPECT_EQ(Stored(id, QStringLiteral("Memo")).toString(), QStringLiteral(" 12, 40 "));
}

TEST_F(IDListViewers, JunkIsLeftOutOfTheQueryAndNamesAreShownAsText)
{
    // Had "16) OR (1=1" reached the statement, the condition would match each product; as it is no
    // whole number it is dropped, like abc and the empty piece after the last comma.
    OpenSample(AddSample({{QStringLiteral("Memo"), QStringLiteral("12, 15,abc, 16) OR (1=1, 40,")}}));
    TvqIDListViewer *viewer = Viewer();
    EXPECT_EQ(Links(viewer), QStringList({QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("40")}));
    EXPECT_TRUE(viewer->Html().contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; &amp; Co")));
    // A failing query may end up in the log instead of as an exception, so the log is checked as
    // well as the page.
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

TEST_F(IDListViewers, FiveThousandIDsStillShow)
{
    // The IDs stay below the 6000 rows of the table, so each one has a product and the number of
    // links must equal the number of IDs.
    QList<int> ids;
    for (int i = 1; i <= 5000; ++i)
        ids << i;
    OpenSample(AddSample({{QStringLiteral("Memo"), IDListText(ids)}}));
    TvqIDListViewer *viewer = Viewer();
    EXPECT_EQ(Links(viewer).size(), 5000);
    // Cut to 300 characters, since a logged statement could carry thousands of IDs.
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').left(300).toStdString();
}

TEST_F(IDListViewers, ANameWithoutListScriptIsRefusedWhenConfigured)
{
    // The constructor itself throws, so new releases the memory and no half-made viewer stays
    // behind in Window.
    EXPECT_THROW(new TvqIDListViewer(Window.get(), Source.get(), QStringLiteral("NoSuchTable"),
                                     QStringLiteral("Memo"), QString()),
                 Exception);
    // This viewer is given its IDs by SetIDs instead of a data field. The refused name leaves it
    // usable: the same object then accepts Products.
    TvqIDListViewerNODB free(Window.get());
    EXPECT_THROW(free.SetTableName(QStringLiteral("NoSuchTable")), Exception);
    free.SetTableName(QStringLiteral("Products"));
    free.SetIDs(QStringLiteral(" 3, 4 "));
    EXPECT_EQ(Links(&free), QStringList({QStringLiteral("3"), QStringLiteral("4")}));
}

TEST_F(IDListViewers, TheMemoAndTheListViewSayWhenThereIsNothing)
{
    OpenSample(AddSample({{QStringLiteral("Memo"), QStringLiteral("<p>Hello <b>there</b></p>")}}));
    TvqDBHtMemo memo(Window.get());
    memo.SetDataField(QStringLiteral("Memo"));
    memo.SetDataSource(Source.get());
    EXPECT_EQ(memo.Html(), QStringLiteral("<p>Hello <b>there</b></p>"));
    // The sample was added without a Url, so switching the field has to replace the page with the
    // placeholder text.
    memo.SetDataField(QStringLiteral("Url"));
    EXPECT_EQ(memo.Html(), QStringLiteral("<body><h3>- no data link provided -</h3></body>"));

    TvqHtListView view(Window.get(), QString());
    // The bound field's value takes the place of %d: OwnerID 7 gives IN (7, 15) and therefore two
    // links. The record open at this point was added without an OwnerID, which leads to the "no
    // data" page first.
    view.SQLStr = QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Products\" WHERE \"ID\" IN (%d, 15)");
    view.SetDataField(QStringLiteral("OwnerID"));
    view.SetDataSource(Source.get());
    view.SetTableName(QStringLiteral("Samples"));
    EXPECT_EQ(view.Html(), QStringLiteral("<HTML><h3>- no data present for Samples -</h3></HTML>"));
    // Opening another record is enough; the view follows Source without being bound again.
    OpenSample(AddSample({{QStringLiteral("OwnerID"), 7}}));
    EXPECT_EQ(Links(&view), QStringList({QStringLiteral("7"), QStringLiteral("15")}));
    AddBusinessObject(QStringLiteral("Samples"), QString());
    // The target is no number, so it must end in the message and not be followed as a link.
    view.OnLink(QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(Messages(), QStringList({QStringLiteral(
                              "Unable to open BusinessObject, code is not formatted to allow editing. ")}));
}

} // namespace
