// The program's start as a person meets it on a new database: the first administrator is made,
// the main window shows its toolbar menus and the "System Entities" page with the firm's tiles, and
// nothing the start said is a fault.
#include "tests/app/program_fixture.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "views/uTileBars.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

using ProgramWindow = TProgramTest;

TEST_F(ProgramWindow, NewDatabaseReachesTheMainWindowWithItsMenusAndTiles)
{
    // The first log-on made the administrator, at the highest level, and logged her on.
    const TEngineResult who = Side().Query(
        QStringLiteral("SELECT \"ID\", \"SecurityLevelID\" FROM \"People\" WHERE \"Password\" IS NOT NULL"));
    ASSERT_EQ(who.Rows.size(), 1);
    EXPECT_EQ(who.Rows[0][1].toInt(), HighestSecurityLevel);
    EXPECT_EQ(DBObject()->FAuthorID, who.Rows[0][0].toInt());
    // The firm's seed is there: its reports among the resources.
    EXPECT_TRUE(
        Value(QStringLiteral("SELECT 1 FROM \"Resources\" WHERE \"Name\" = 'Sales Invoice'")).isValid());

    ASSERT_TRUE(MenuAction({QStringLiteral("Extras")}));
    ASSERT_TRUE(MenuAction({QStringLiteral("Resources")}));
    EXPECT_GT(ToolbarActions().size(), 20);
    ASSERT_FALSE(TileBars().isEmpty());
    QMenu *popup = ClickTile(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"));
    ASSERT_TRUE(popup) << "The sales invoices' first tile opened no popup";
    EXPECT_FALSE(popup->actions().isEmpty());
    popup->hide();
    EXPECT_TRUE(QFileInfo::exists(Screenshot(QStringLiteral("main-window"))));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}
