// The about page against the test server: the replication fragment, the page of a remote session,
// "Update Now" and a waiting update of a table that is not a business object.
#include "tools_fixture.h"

#include "data/uDB.h"
#include "data/uFileStores.h"
#include "forms/uBOGrids.h"
#include "platform/dataset/DataSet.h"
#include "tests/support/ServerFixture.h"
#include "tools/uDataUpdateSystemForm.h"
#include "views/uDataviewers.h"

#include <QPushButton>

namespace {

// Fixture for the about page. Both update stores are dropped before and after each test, whether
// or not they exist, so every test starts without them and creates the ones it needs.
class TAboutTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        Stores = std::make_unique<TvqFileStores>(Side(), SystemDBName);
        for (const QString &store : {QStringLiteral("Uploads"), QStringLiteral("ServerDownloads")})
            Stores->DropStore(store);
    }
    void TearDown() override
    {
        for (const QString &store : {QStringLiteral("Uploads"), QStringLiteral("ServerDownloads")})
            Stores->DropStore(store);
        // Emptied as well, so that no test starts with updates noted as applied by another.
        Side().Exec(QStringLiteral("DELETE FROM \"SystemDB\".\"UpdatesApplied\""));
        // Stores was built over Side(), so it goes before the base teardown.
        Stores.reset();
        TToolsDBTest::TearDown();
    }
    std::unique_ptr<TvqFileStores> Stores;
};

TEST_F(TAboutTest, ReplicationFragmentReadsTheUploadStore)
{
    // Files are sorted by extension: .OLD and .OLD2 count as completed, .EDBUpd as waiting. Sizes
    // are in thousands of bytes with two decimals, so 2500 + 10 bytes give 2.51kb and 1234 give
    // 1.23kb. Whether anything waits is decided by the count and not the size: an empty file shows
    // 0.00kb but still counts as 1.
    const struct
    {
        const char *Name;
        bool Store;
        QList<std::pair<QString, int>> Files;
        QStringList Expected;
    } cases[] = {
        {"a store missing", false, {}, {QStringLiteral(" ** no update stores created ** <br>")}},
        {"no files",
         true,
         {},
         {QStringLiteral("No Old updates found in store<br>"),
          QStringLiteral("No stalled updates waiting.<hr>"), QStringLiteral("Current UID: <b>")}},
        {"files under a kilobyte are files",
         true,
         {{QStringLiteral("a.OLD"), 400}, {QStringLiteral("b.EDBUpd"), 900}},
         {QStringLiteral(
              "Size of completed updates: <b>0.40kb.</b> <br>Count of completed updates: <b>1.</b>"),
          QStringLiteral("Size of waiting updates: <b>0.90kb.</b> Count of waiting updates: <b>1.</b><hr>")}},
        {"an empty file waits too",
         true,
         {{QStringLiteral("b.EDBUpd"), 0}},
         {QStringLiteral("No Old updates found in store<br>"),
          QStringLiteral("Size of waiting updates: <b>0.00kb.</b> Count of waiting updates: <b>1.</b><hr>")}},
        {"sizes above 1",
         true,
         {{QStringLiteral("a.OLD"), 2500},
          {QStringLiteral("c.OLD2"), 10},
          {QStringLiteral("b.EDBUpd"), 1234}},
         {QStringLiteral(
              "Size of completed updates: <b>2.51kb.</b> <br>Count of completed updates: <b>2.</b>"),
          QStringLiteral("Size of waiting updates: <b>1.23kb.</b> Count of waiting updates: <b>1.</b><hr>")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Dropping the store removes the files of the case before; the case without a store simply
        // leaves it dropped.
        Stores->DropStore(QStringLiteral("Uploads"));
        if (c.Store)
            Stores->CreateStore(QStringLiteral("Uploads"));
        for (const auto &[name, size] : c.Files)
            Stores->PutData(QStringLiteral("Uploads"), name, QByteArray(size, 'x'));
        // A new form for each case, so that no state is carried over from the one before.
        TDataUpdateSystemForm form(nullptr);
        const QString html = form.ReplicationDetails();
        for (const QString &part : c.Expected)
            EXPECT_TRUE(html.contains(part)) << html.toStdString();
    }
}

TEST_F(TAboutTest, RemoteSessionHasNoGridAndNoUpdate)
{
    // The session object is shared with the rest of the program, so the two fields changed here
    // are kept and put back at the end.
    TvqSession *s = DBObject()->Sess;
    const TvqSessionType type = s->SessionType;
    const QString address = s->RemoteAddress;
    s->SessionType = stRemote;
    s->RemoteAddress = QStringLiteral("192.0.2.7");
    {
        // The form lives in an inner block and is gone before the session becomes local again, so
        // it never sees the two states mixed.
        TDataUpdateSystemForm form(nullptr);
        form.show();
        // A remote session gets no grid at all, not an empty one, so code that uses the grid has
        // to check the pointer.
        EXPECT_EQ(form.PublishedUpdatesGrid, nullptr);
        EXPECT_FALSE(form.btnUpdateNow->isEnabled());
        EXPECT_TRUE(form.AboutViewer->HTML().contains(QStringLiteral("IPAddress: <b>192.0.2.7</b>")));
        form.btnCloseClick();
        EXPECT_FALSE(form.isVisible());
    }
    s->SessionType = type;
    s->RemoteAddress = address;
}

TEST_F(TAboutTest, UpdateNowAppliesWaitingFilesOnceAndRefreshes)
{
    // The update needs a server that shares this machine, so any other setup skips the test.
    if (!TestServer().Shared() || TestServer().Host != QLatin1String("127.0.0.1"))
        GTEST_SKIP() << "No shared test server on 127.0.0.1";
    Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"AboutProbe\""));
    Side().Exec(QStringLiteral("CREATE TABLE \"AboutProbe\" (\"ID\" INT PRIMARY KEY)"));
    Stores->CreateStore(QStringLiteral("ServerDownloads"));
    Stores->CreateStore(QStringLiteral("Uploads"));
    // The exclamation mark ends a statement in an update file.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("001.EDBUpd"),
                    QByteArray("INSERT INTO \"AboutProbe\" VALUES (1)!"));
    // This one changes nothing, but it is a second waiting file beside the insertion.
    Stores->PutData(QStringLiteral("ServerDownloads"), QStringLiteral("002.EDBUpd"),
                    QByteArray("UPDATE \"AboutProbe\" SET \"ID\" = \"ID\" WHERE \"ID\" = 1!"));
    TDataUpdateSystemForm form(nullptr);
    form.show();
    ASSERT_TRUE(form.btnUpdateNow->isEnabled());
    // Calling the handler directly goes past the button's disabled state, so the second call tests
    // the handler itself. The table must still hold the one row.
    form.btnUpdateNowClick();
    form.btnUpdateNowClick();
    EXPECT_EQ(Side().Query(QStringLiteral("SELECT COUNT(*) FROM \"AboutProbe\"")).Rows[0][0].toInt(), 1);
    // After the update the page can only be closed: Close is usable and Update Now is not.
    EXPECT_TRUE(form.btnClose->isEnabled());
    EXPECT_FALSE(form.btnUpdateNow->isEnabled());
    EXPECT_NE(form.AboutViewer->HTML(), QString());
    Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"AboutProbe\""));
}

TEST_F(TAboutTest, WaitingUpdateOfATableThatIsNoBusinessObjectIsNamed)
{
    // Asks the form's own test for a local server, the one that decides whether there is a grid.
    if (!TDataUpdateSystemForm::LocalServer())
        GTEST_SKIP() << "the grid is only made for a server on this machine";
    // A history row is all it takes for the table to show up as a waiting update.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"EditHistory\" (\"LinkID\", \"LinkTable\", \"AuthorID\", \"ChangeType\") "
        "VALUES (5, 'NotABusinessObject', 1, 'Ins')"));
    TDataUpdateSystemForm form(nullptr);
    form.show();
    ASSERT_NE(form.PublishedUpdatesGrid, nullptr);
    // A reference to the grid's own data set, not a copy: moving through it moves the grid's
    // current row.
    TDataSet &rows = *form.PublishedUpdatesGrid->CDS;
    ASSERT_TRUE(rows.Active());
    bool found = false;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName(QStringLiteral("TableName"))->AsString() ==
            QLatin1String("NotABusinessObject")) {
            // Leaving the loop here keeps the found row current, and that is the row the double
            // click below acts on. Running on to the end would leave no row to act on.
            found = true;
            break;
        }
    ASSERT_TRUE(found);
    form.PublishedUpdatesGridDblClick(*form.PublishedUpdatesGrid);
    // The unknown table ends in a message that names it; value(0) is empty if none was shown, so
    // the check fails cleanly.
    EXPECT_EQ(Told(TvqDialogKind::Message).value(0),
              QStringLiteral("Unable to find BusinessObject: NotABusinessObject"));
    Side().Exec(QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkTable\" = 'NotABusinessObject'"));
}

} // namespace
