// The resources tree window's description panel against the real server: the names and texts of
// a resource are shown as text, whatever markup they hold.
#include "forms/uTreeForms.h"
#include "forms/uTrees.h"
#include "forms_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Fills the Resources and Types tables through a side connection, then checks what the tree window
// and its description panel make of those rows. Data goes from the inserted row through the
// panel's Execute, which takes a record ID, to the viewer's document, where the tests read plain
// text or measure the height. Rows use fixed IDs and are deleted before they are inserted, so a
// test can run again on the same database. The last test uses the panel alone, with its own table
// and query.
class TreeForms : public TFormsDBTest
{
};

TEST_F(TreeForms, ResourceDescriptionShowsItsTextsAsText)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9301"));
    Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" IN (9401, 9402)"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Types\" (\"ID\", \"Name\", \"LinkTable\", \"LinkField\") VALUES "
                       "(9401, 'Office <i>', 'Resources', 'LocationID'), "
                       "(9402, 'Grid & Co', 'Resources', 'ComponentID')"));
    Side().Exec(QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"LinkTable\", \"LocationID\", "
                               "\"ComponentID\", \"Description\") VALUES (9301, '<b>Sales</b>', "
                               "'People<br>', 9401, 9402, 'Totals < 5 & \"more\" <script>x</script>')"));
    TvqResourcesTreeForm form(nullptr);
    form.show();
    ASSERT_TRUE(form.PhotoDescriptionPanel);
    form.PhotoDescriptionPanel->Execute(9301);
    // Plain text is the proof here: a name inserted as markup would lose its <b> tags, and the
    // search for the literal <b>Sales</b> would fail.
    const QString shown = form.PhotoDescriptionPanel->Viewer->toPlainText();
    // The brackets hold the names of the two linked types, location 9401 first and then component
    // 9402.
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>Sales</b> (Office <i>, Grid & Co)")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Linked to Entity: People<br>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Totals < 5 & \"more\" <script>x</script>")));
    form.close();
}

// The Activate menu follows the focused resource: one whose text holds no SELECT cannot be shown,
// one without a name cannot be activated at all; a description already shown is not read again.
TEST_F(TreeForms, ActivateMenuFollowsTheFocusedResource)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" IN (9311, 9312, 9313)"));
    Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" IN (9411, 9412)"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Types\" (\"ID\", \"Name\", \"LinkTable\", \"LinkField\") VALUES "
                       "(9411, 'Head Office', 'Resources', 'LocationID'), "
                       "(9412, 'Grid', 'Resources', 'ComponentID')"));
    // The three rows differ in one point each: 9311 has a name and a SELECT, 9312 has a name but a
    // CALL, and 9313 has a SELECT but an empty name.
    Side().Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"LocationID\", \"ComponentID\", "
                       "\"SQLStr\") VALUES (9311, 'Runs', 9411, 9412, 'SELECT 1'), "
                       "(9312, 'Stored only', 9411, 9412, 'CALL \"Nothing\"()'), "
                       "(9313, '', 9411, 9412, 'SELECT 1')"));
    TvqResourcesTreeForm form(nullptr);
    form.show();
    ASSERT_TRUE(form.Tree && form.pmOutput && form.PhotoDescriptionPanel);
    struct TCase
    {
        // Caption is built from the component type's name, so Grid gives "Show Grid"; the nameless
        // row gets the general "Show Item".
        int ID;
        const char *Caption;
        bool Shows;
    };
    for (const TCase &c :
         {TCase{9311, "Show Grid", true}, TCase{9312, "Show Grid", false}, TCase{9313, "Show Item", false}}) {
        // Resource nodes are found by a key made of the prefix xxxx and the record ID, such as
        // xxxx9311.
        const QModelIndex node = form.Tree->Model()->FindNode(QStringLiteral("xxxx%1").arg(c.ID));
        ASSERT_TRUE(node.isValid()) << c.ID;
        form.Tree->SelectNode(node);
        ASSERT_EQ(form.NodeID(), c.ID);
        EXPECT_TRUE(form.tbOutput->isEnabled()) << c.ID;
        // Emitting the signal by hand stands in for opening the menu, so no popup has to appear
        // before the items are checked.
        emit form.pmOutput->aboutToShow();
        EXPECT_EQ(form.miShowReport->text(), QString::fromLatin1(c.Caption)) << c.ID;
        EXPECT_EQ(form.miShowReport->isEnabled(), c.Shows) << c.ID;
        EXPECT_EQ(form.miShowGrid->isEnabled(), c.Shows) << c.ID;
    }
    // The loop ended on 9313, so its description is the one on show: asking for it again must
    // leave the counter alone, while 9311 must add one.
    const int executions = form.PhotoDescriptionPanel->Executions;
    form.PhotoDescriptionPanel->Execute(9313);
    EXPECT_EQ(form.PhotoDescriptionPanel->Executions, executions);
    form.PhotoDescriptionPanel->Execute(9311);
    EXPECT_EQ(form.PhotoDescriptionPanel->Executions, executions + 1);
    form.close();
}

// A memo is stored HTML: a picture it names on the local disk is not read (a path may name a file
// the user must not see, or a pipe that never ends), while one it carries itself is shown.
TEST_F(TreeForms, TheMemoViewerReadsNoLocalFileItsHtmlNames)
{
    QTemporaryDir dir;
    // The height of 300 is the measure used below: a document that shows the picture is at least
    // that high, and one line of text stays under it.
    QImage big(300, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(big.save(path));
    QByteArray png;
    QBuffer buffer(&png);
    // The format has to be named because a buffer has no file suffix to take it from.
    ASSERT_TRUE(big.save(&buffer, "PNG"));
    Side().Exec(
        QStringLiteral("CREATE OR REPLACE TABLE \"TstMemos\" (\"ID\" INT PRIMARY KEY, \"Memo\" TEXT)"));
    // Row 1 names the file by bare path, row 2 by a file URL, and row 3 holds the image bytes.
    // Binding the values keeps the quotes of the HTML out of the SQL.
    Side().Exec(QStringLiteral("INSERT INTO \"TstMemos\" VALUES (1, :A), (2, :B), (3, :C)"),
                {{QStringLiteral("A"), QStringLiteral("<p>on disk</p><img src=\"%1\">").arg(path)},
                 {QStringLiteral("B"), QStringLiteral("<p>on disk</p><img src=\"file://%1\">").arg(path)},
                 {QStringLiteral("C"), QStringLiteral("<p>carried</p><img src=\"data:image/png;base64,%1\">")
                                           .arg(QString::fromLatin1(png.toBase64()))}});
    TvqPhotoDescriptionPanel panel(nullptr, 400, Qt::BottomEdge, QStringLiteral("Memo"),
                                   QStringLiteral("Image"));
    // The ID given to Execute takes the place of %d, so Execute(2) reads the memo with the file
    // URL.
    panel.SetSQLStr(QStringLiteral("SELECT \"Memo\" FROM \"TstMemos\" WHERE \"ID\" = %d"));
    panel.resize(800, 600);
    panel.show();
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        panel.Execute(id);
        EXPECT_TRUE(panel.Viewer->toPlainText().contains(QStringLiteral("on disk")));
        EXPECT_LT(panel.Viewer->document()->size().height(), 300) << "the picture on disk was shown";
    }
    panel.Execute(3);
    // This also shows that the limit means something: a picture that is loaded does raise the
    // document to 300 or more.
    EXPECT_GE(panel.Viewer->document()->size().height(), 300) << "a picture the memo carries is shown";
    Side().Exec(QStringLiteral("DROP TABLE \"TstMemos\""));
}

} // namespace
