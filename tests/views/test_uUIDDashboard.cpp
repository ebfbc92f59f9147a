// The identifier dashboard: the procedures it needs, the blocks of identifiers in use, and removing
// server sessions on the real server (never the program's own).
#include "controls/uLayoutControllers.h"
#include "forms/uBOGrids.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uCharts.h"
#include "views/uUIDDashboard.h"
#include "views/uViewsHooks.h"

#include <gtest/gtest.h>

namespace {

// Both dashboard procedures are absent when a test body begins, so a test chooses through
// AddProcedures which of them exist.
class UIDDashboard : public TEditorsTest
{
  protected:
    // The base set-up runs first because the hook and the Side() statements below rely on what it
    // prepares. The drops use IF EXISTS, so they also work where an earlier test created neither
    // procedure.
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartViews();
        // Keeps the first two arguments of a log call, joined by a bar, and ignores the rest. An
        // error with text "x" is stored as "Error|x".
        DataHooks->MessageLog.LogMessage = [this](const QString &aClass, const QString &aText,
                                                  const QString &, const QString &, bool,
                                                  bool) { Logged << aClass + u'|' + aText; };
        Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"Updates_LogUpdatesWaiting\""));
        Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"Updates_LatestTiming\""));
    }
    // The procedures get empty bodies, since these tests need them to exist and not to do
    // anything. The view is made whatever the flags say, and CREATE OR REPLACE lets that happen
    // again in the next test.
    void AddProcedures(bool aWaiting, bool aTiming)
    {
        if (aWaiting)
            Side().Exec(QStringLiteral("CREATE PROCEDURE \"Updates_LogUpdatesWaiting\"() BEGIN END"));
        if (aTiming)
            Side().Exec(QStringLiteral("CREATE PROCEDURE \"Updates_LatestTiming\"() BEGIN END"));
        Side().Exec(QStringLiteral(
            "CREATE OR REPLACE VIEW \"UpdatesWaitingSummary\" AS SELECT 1 AS \"ID\", 'none' AS \"Name\""));
    }
    QStringList Logged;
};

// With neither procedure there are two lines; once one is added, the line of the other remains.
// Building a dashboard in that state must stop early and report the same line.
TEST_F(UIDDashboard, MissingProceduresGiveOneLineEach)
{
    EXPECT_EQ(TvqUIDDashboard::MissingProcedures().size(), 2);
    AddProcedures(true, false);
    EXPECT_EQ(TvqUIDDashboard::MissingProcedures(),
              QStringList{QStringLiteral("Procedure \"Updates_LatestTiming\" does not exist ... exiting")});
    TvqUIDDashboard empty(Window.get());
    EXPECT_FALSE(empty.Built());
    // The message on screen and the one in the log differ in their line break: \r here, <br> in
    // the log below.
    EXPECT_EQ(
        TimedMessages().value(0),
        QStringLiteral(
            "Unable to show UID Dashboard: \rProcedure \"Updates_LatestTiming\" does not exist ... exiting"));
    EXPECT_EQ(Logged.value(0),
              QStringLiteral("Error|Unable to show UID Dashboard: <br>Procedure \"Updates_LatestTiming\" "
                             "does not exist ... exiting"));
}

// The identifiers 1 to 101 and 2500 fall into three blocks of a thousand: block 0 holds 101 of
// them, block 1 none and block 2 one.
TEST_F(UIDDashboard, BlocksOfIdentifiersUpToMaxUID)
{
    AddProcedures(true, true);
    // Emptied first so that the inserted rows are the table's whole content; any other row could
    // change the counts or the highest ID.
    Side().Exec(QStringLiteral("DELETE FROM \"EditHistory\""));
    QStringList rows;
    for (int i = 1; i <= 101; ++i)
        rows << QStringLiteral("(%1, 1, 'People', 7, 'Edt')").arg(i);
    rows << QStringLiteral("(2500, 1, 'People', 7, 'Edt')");
    Side().Exec(
        QStringLiteral("INSERT INTO \"EditHistory\" (\"ID\", \"LinkID\", \"LinkTable\", \"AuthorID\", "
                       "\"ChangeType\") VALUES ") +
        rows.join(u','));
    TvqUIDDashboard dashboard(Window.get());
    ASSERT_TRUE(dashboard.Built());
    EXPECT_EQ(dashboard.MaxUID, 2500);
    // The last block is 2500 / 1000 = 2, so the captions run from 0 to 2 and the empty block 1
    // keeps its place. With 101 identifiers block 0 takes the full colour, block 1 is white, and
    // the single identifier in block 2 gives the part-full colour.
    EXPECT_EQ(dashboard.IDUsageChart->Captions(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(dashboard.IDUsageChart->BarColors(), (QList<qint32>{dashboard.IDUsageChart->FullColor, 0xFFFFFF,
                                                                  dashboard.IDUsageChart->PartFullColor}));
    EXPECT_EQ(dashboard.Toolbar->Title(), QStringLiteral("UID Generator Data, MaxUID: 2,500"));
    EXPECT_TRUE(dashboard.EHUsageChart->Chart->Q->Active());
    EXPECT_TRUE(dashboard.UserRangesGrid->CDS->Active());
    EXPECT_TRUE(dashboard.PublishedUpdatesGrid->CDS->Active());
    // The generator's row is shown in editors a person can fill before "Post".
    for (const char *field : {"UID", "NextMaxUID", "FewRecordsRemain"})
        EXPECT_TRUE(dashboard.UIDGeneratorDataLayout->FindItemByFieldName(QString::fromLatin1(field)))
            << field;
    // A dashboard like the others: its layout popup, its arrangement kept under its own name.
    EXPECT_EQ(dashboard.objectName(), QStringLiteral("UIDManagementDashboard"));
    EXPECT_TRUE(dashboard.PopupMenu->ItemByCaption(QStringLiteral("Customize and arrange fields")));
    for (QWidget *part :
         {static_cast<QWidget *>(dashboard.UserRangesGrid), static_cast<QWidget *>(dashboard.IDUsageChart)})
        EXPECT_TRUE(dashboard.isAncestorOf(part));
    // The table is emptied again so that the made-up identifiers do not reach later tests.
    Side().Exec(QStringLiteral("DELETE FROM \"EditHistory\""));
}

// Two sessions are tried: a spare one opened just for this test, which may be removed, and the
// program's own, which must be refused.
TEST_F(UIDDashboard, RemovesAnotherSessionNeverItsOwn)
{
    AddProcedures(true, true);
    std::unique_ptr<TEngineConnection> other = TestConnection(TestDatabase());
    TvqUIDDashboard dashboard(Window.get());
    dashboard.ShowServerSessionsClick();
    ASSERT_TRUE(dashboard.ServerSessions->CDS->Active());
    // The server gives the connection's ID itself, so it can be compared with the process list and
    // with the grid's selection.
    const int otherID = other->Query(QStringLiteral("SELECT CONNECTION_ID()")).Rows[0][0].toInt();
    const int ownID =
        DBObject()->Connection()->Query(QStringLiteral("SELECT CONNECTION_ID()")).Rows[0][0].toInt();
    // Looks the session up in the server's process list through Side(), not through the connection
    // being removed, which could no longer answer.
    const auto alive = [this](int aID) {
        return !Side()
                    .Query(
                        QStringLiteral("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = %1").arg(aID))
                    .Rows.isEmpty();
    };

    // The selection decides: a "No" removes nothing.
    dashboard.ServerSessions->SetID(otherID);
    // Stops here if the row was not selected; otherwise the "No" below would seem to work merely
    // because nothing was chosen.
    ASSERT_EQ(dashboard.ServerSessions->ID(), otherID);
    Responder.Answer(false);
    dashboard.RemoveSelectedSessionClick();
    EXPECT_TRUE(alive(otherID));

    Responder.Answer(true);
    dashboard.RemoveSelectedSessionClick();
    EXPECT_FALSE(alive(otherID));
    EXPECT_EQ(Messages().value(0), QStringLiteral("Done. Serever Session %1 removed.").arg(otherID));

    // Called directly with the ID, past the grid and its selection, so the refusal has to come
    // from RemoveServerSession itself. Its message is the second one, after the "Done" of the
    // removal above.
    EXPECT_FALSE(dashboard.RemoveServerSession(ownID));
    EXPECT_TRUE(alive(ownID));
    EXPECT_TRUE(Messages().value(1).contains(QStringLiteral("own session")));
}

} // namespace
