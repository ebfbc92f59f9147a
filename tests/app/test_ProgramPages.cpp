// Pages of the main window as a person uses them in the running program.
#include "tests/app/program_fixture.h"

#include "app/uMainForm.h"
#include "data/uResources.h"
#include "forms/uApplicationForm.h"
#include "forms/uTreeForms.h"
#include "forms/uTrees.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "views/uActivityViewer.h"
#include "views/uKanbanBoards.h"
#include "views/uTileBars.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using ProgramPages = TProgramTest;

namespace {

// The first search a grid tile's popup offers (the items after its first separator).
QAction *FirstSearch(QMenu *aPopup)
{
    // Once set, this flag stays set, so later separators change nothing. A popup of "Open",
    // separator, a disabled item, a submenu, then "Find" gives "Find".
    bool pastSeparator = false;
    for (QAction *a : aPopup->actions()) {
        // Separators are tested first, so a separator itself can't be returned as a search.
        if (a->isSeparator())
            pastSeparator = true;
        else if (pastSeparator && a->isEnabled() && !a->menu())
            return a;
    }
    // Null means there is no separator, or nothing enabled and directly clickable after the first
    // one; the caller has to check for it.
    return nullptr;
}

} // namespace

// What the user just used shows in the activity viewer of the first page without a restart.
TEST_F(ProgramPages, ActivityViewerShowsTheSearchJustUsed)
{
    auto *viewer = Main->findChild<TvqAppActivityViewer *>(QStringLiteral("ApplicationActivityViewer"));
    ASSERT_TRUE(viewer);
    // The viewer has to start blank, otherwise the search found in it below could be left over
    // from earlier use.
    EXPECT_TRUE(viewer->Content().contains(QStringLiteral("Currently blank")));
    for (int use = 0; use < 2; ++use) {
        QMenu *popup = ClickTile(QStringLiteral("People"), QStringLiteral("People"));
        ASSERT_TRUE(popup);
        QAction *search = FirstSearch(popup);
        ASSERT_TRUE(search) << "The People tile offers no search";
        // The menu text can carry accelerator marks that the viewer's text would not, so they are
        // stripped. The name is read before the search runs, so the later check doesn't depend on
        // the popup's action.
        const QString name = StripAccelerators(search->text());
        popup->hide();
        search->trigger();
        Settle(100);
        // Back to the first page, as a person goes back to it.
        App()->PageControl->setCurrentIndex(0);
        // This wait is much longer than the others because the viewer must have caught up by the
        // time its content is read.
        Settle(1300);
        EXPECT_TRUE(viewer->Content().contains(QStringLiteral("Favourite Searches")))
            << "use " << use << ": " << viewer->Content().left(400).toStdString();
        // The content is HTML, so the name is escaped before the lookup: a search called "A & B"
        // is looked for as "A &amp; B".
        EXPECT_TRUE(viewer->Content().contains(name.toHtmlEscaped())) << name.toStdString();
    }
    Screenshot(QStringLiteral("activity-viewer"));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// The resources tree of the Resources menu: its count follows its filter, and its Refresh reads the
// resources again, so one added since the start can be run without a restart.
TEST_F(ProgramPages, ResourcesTreeCountsWhatItShowsAndRefreshFindsNewResources)
{
    // The second pass shows the tree again after it was closed, now with the resource added by the
    // first pass, so both counts are read afresh each time.
    for (int use = 0; use < 2; ++use) {
        Trigger({QStringLiteral("Resources"), QStringLiteral("Show Resources Tree")});
        auto *form = App()->ResourcesTreeForm.data();
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->isVisible());
        TvqVirtualTree *tree = form->Tree;
        ASSERT_TRUE(tree->lblTreeRecordCount && tree->edtFilterTree);
        const int all = tree->lblTreeRecordCount->text().trimmed().toInt();
        EXPECT_EQ(all, tree->RecordCount());
        // Real key events go to the filter box, so the filter runs as it does for typing; the wait
        // after it lets the tree and its label follow.
        QTest::keyClicks(tree->edtFilterTree, QStringLiteral("Sales Invoice"));
        Settle(700);
        const int filtered = tree->lblTreeRecordCount->text().trimmed().toInt();
        // Both bounds matter: above zero shows the filter found something, below the full count
        // shows it hid something. A label that is not a number reads as 0 and fails here.
        EXPECT_GT(filtered, 0);
        EXPECT_LT(filtered, all);
        tree->actClearFilter->trigger();
        Settle(100);
        EXPECT_EQ(tree->lblTreeRecordCount->text().trimmed().toInt(), all);
        if (use == 0)
            Screenshot(QStringLiteral("resources-tree"), form);

        // The pass number makes each name unique, so the second pass can't succeed by finding the
        // first pass's row. The double quotes check that such a name survives the lookup.
        const QString name = QStringLiteral("Added \"since\" the start %1").arg(use);
        // The row is copied from an existing resource and written by SQL, behind the tree's back,
        // so only the refresh can bring it in. If "Sales Invoice" did not exist, nothing would be
        // inserted and the node lookup below would fail.
        Side().Exec(
            QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LocationID\", "
                           "\"ComponentID\", \"SecurityLevel\", \"LinkTable\", \"ObjectProperties\") "
                           "SELECT :N, \"SQLStr\", \"LocationID\", \"ComponentID\", \"SecurityLevel\", "
                           "\"LinkTable\", \"ObjectProperties\" FROM \"Resources\" WHERE \"Name\" = "
                           "'Sales Invoice'"),
            {{QStringLiteral("N"), name}});
        tree->ToolBar->tbRefreshTree->click();
        Settle(100);
        const QModelIndex node = tree->FindNodeByName(name);
        ASSERT_TRUE(node.isValid()) << name.toStdString();
        tree->SelectNode(node);
        Settle(50);
        EXPECT_GT(form->NodeID(), 0);
        // Looking the ID up outside the tree shows that the refresh reloaded the resources
        // themselves and not just the nodes on screen.
        EXPECT_EQ(ResourceByID(form->NodeID())->ResName, name);
        EXPECT_TRUE(form->tbOutput->isEnabled());
        // The signal is emitted by hand because the menu is never really opened here; its items
        // are checked in the state they have just before it shows.
        emit form->pmOutput->aboutToShow();
        EXPECT_TRUE(form->miShowReport->isEnabled());
        form->close();
        Settle(50);
    }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// A kanban board, whose text is only an optional summary, is shown from the tree without one.
TEST_F(ProgramPages, AKanbanBoardWithoutATextIsShownFromTheResourcesTree)
{
    const QString name = QStringLiteral("Invoices \"by\" status");
    // "SQLStr" is left out of the column list, which is what makes this a board without a text.
    // TypeID turns the type's name into the ID stored in "ComponentID".
    Side().Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"LocationID\", \"ComponentID\", "
                       "\"SecurityLevel\", \"LinkTable\", \"TargetTable\") SELECT :N, \"LocationID\", "
                       "TypeID('Kanban Board'), 0, 'SalesInvoices', 'SalesInvoices' FROM \"Resources\" "
                       "WHERE \"Name\" = 'Sales Invoice'"),
        {{QStringLiteral("N"), name}});
    Trigger({QStringLiteral("Resources"), QStringLiteral("Show Resources Tree")});
    auto *form = App()->ResourcesTreeForm.data();
    ASSERT_TRUE(form);
    TvqVirtualTree *tree = form->Tree;
    // The row was inserted while the program was running, so the tree has to be refreshed before
    // the node can be found.
    tree->ToolBar->tbRefreshTree->click();
    Settle(100);
    const QModelIndex node = tree->FindNodeByName(name);
    ASSERT_TRUE(node.isValid());
    tree->SelectNode(node);
    Settle(50);
    emit form->pmOutput->aboutToShow();
    // The caption depends on the type of the selected resource, so this also shows that the
    // selection was taken up. The accelerator mark is removed before comparing.
    EXPECT_EQ(form->miShowReport->text().remove(u'&'), QStringLiteral("Show Kanban Board"));
    // Triggering a disabled action does nothing, so the test stops here if the item is disabled
    // and the missing board would otherwise be blamed on the display.
    ASSERT_TRUE(form->miShowReport->isEnabled());
    EXPECT_FALSE(form->miShowGrid->isEnabled()) << "a grid of no text";
    form->miShowReport->trigger();
    Settle(100);
    // The test holds no pointer to the board's window, so it looks for a kanban panel inside each
    // visible top-level window.
    bool shown = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<TvqKanbanPanel *>())
            shown = true;
    EXPECT_TRUE(shown) << "No kanban board was shown";
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// A help item whose web address is not set says which setting to set and where, never that it is
// missing from the program.
TEST_F(ProgramPages, HelpItemsWithoutTheirAddressSayWhatToSet)
{
    const struct
    {
        const char *Item, *Key;
    } items[] = {{"Jump to the Brevan Website Help System", "WebHelpURL"},
                 {"Jump to Reporting Help PDF File", "ReportingManualURL"}};
    for (const auto &item : items)
        for (int use = 0; use < 2; ++use) {
            // The count taken beforehand proves that the last message came from this click and not
            // from an earlier item or pass; it also keeps last() off an empty list.
            const qsizetype before = Responder.Asked.size();
            Trigger({QStringLiteral("Help"), QString::fromLatin1(item.Item)});
            ASSERT_GT(Responder.Asked.size(), before) << item.Item;
            const QString said = Responder.Asked.last().Text;
            EXPECT_TRUE(said.contains(QLatin1String(item.Key))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("Halden.conf"))) << said.toStdString();
        }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// A group's caption clicked moves the group first and opens the search bar; the second half of a
// double-click whose first click closed another page (the report preview's Close) lands on the
// caption as a double-click and a release, and changes nothing.
TEST_F(ProgramPages, OnlyAWholeClickOnAGroupCaptionMovesItsGroup)
{
    // A bar with at least two groups is needed, since moving the only group first would change
    // nothing. If several qualify, the last one is used.
    TvqBOTileBar *bar = nullptr;
    for (TvqBOTileBar *b : TileBars())
        if (b->Groups().size() > 1)
            bar = b;
    ASSERT_TRUE(bar);
    const auto order = [bar] {
        QStringList out;
        for (TvqTileGroup *g : bar->Groups())
            out << g->Caption();
        return out;
    };
    const QStringList before = order();
    // The last group is chosen because its move to the front is certain to change the order.
    TvqTileGroup *last = bar->Groups().last();
    QLabel *caption = last->CaptionLabel;
    const QPointF at = caption->rect().center();
    const QPointF global = caption->mapToGlobal(at);
    // The two events are built by hand with no press before them, as the caption receives them
    // when the first click went to another window. The release lists no held buttons, because Qt
    // reports the state after the event.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &dbl);
    QApplication::sendEvent(caption, &release);
    Settle(50);
    EXPECT_EQ(order(), before);
    // The search bar may not exist yet, so a null pointer counts as not shown.
    EXPECT_FALSE(bar->SearchBar && bar->SearchBar->isVisible());

    // Unlike the pair above, this sends a press and a release, which is a whole click.
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    Settle(50);
    EXPECT_EQ(bar->Groups().first(), last) << "a click on the caption moves its group first";
    EXPECT_TRUE(bar->SearchBar && bar->SearchBar->isVisible());
    Screenshot(QStringLiteral("group-caption-clicked"));
}

// The first page as the program shows it: every group's caption whole, its tiles under it and
// inside the group, no group over another.
TEST_F(ProgramPages, TileGroupsShowTheirWholeCaptionAboveTheirTiles)
{
    Settle(50);
    Screenshot(QStringLiteral("system-entities"));
    int groups = 0;
    for (TvqBOTileBar *bar : TileBars()) {
        // The list starts empty for each bar because the rectangles are in that bar's own
        // coordinates and can't be compared across bars.
        QList<QRect> taken;
        for (TvqTileGroup *g : bar->Groups()) {
            if (!g->isVisible())
                continue;
            ++groups;
            SCOPED_TRACE(g->Caption().toStdString());
            const QLabel *caption = g->CaptionLabel;
            // A wrapped caption needs more height the narrower it is, so the height is checked
            // against what its text needs at its present width.
            EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << "every line shown";
            for (const TvqTile *t : g->Tiles) {
                // QRect's bottom is its last row of pixels: a caption at 0 with height 20 has
                // bottom 19, so a tile starting at 20 passes and one at 19 fails.
                EXPECT_GT(t->geometry().top(), caption->geometry().bottom()) << t->toolTip().toStdString();
                EXPECT_LE(t->geometry().bottom(), g->height()) << t->toolTip().toStdString();
            }
            // The position is mapped to the bar so that all its groups share one origin, whatever
            // widgets lie between.
            const QRect at(g->mapTo(bar, QPoint(0, 0)), g->size());
            // Each group is compared with those before it, which covers every pair once. Groups
            // that merely touch, such as rows 0 to 49 and 50 to 99, do not intersect.
            for (const QRect &other : std::as_const(taken))
                EXPECT_FALSE(at.intersects(other)) << "groups never overlap";
            taken << at;
        }
    }
    // Without this the test would pass if no group were visible, as the loops would check nothing.
    EXPECT_GT(groups, 10);
}

// A "Save Excel" resource run from the resources tree's Activate menu writes its workbook where
// the user said, each row of the report a row of the sheet, and leaves no file beside it.
TEST_F(ProgramPages, SaveExcelFromTheResourcesTreeWritesEveryRowOfTheReport)
{
    const QString name = QStringLiteral("Price list \"export\" 'ünï'");
    // The bracketed fields must match the query's column aliases, "Name" and "Amount". Header and
    // footer bands are included so that the count below also shows they add no numeric cells.
    const QString report = QStringLiteral(
        "<report><page><band type=\"pageheader\" height=\"6\"><text width=\"80\" height=\"6\" bold=\"1\">"
        "Name</text><text left=\"80\" width=\"30\" height=\"6\" bold=\"1\" align=\"right\">Amount</text>"
        "</band><band type=\"data\" height=\"6\"><text width=\"80\" height=\"6\">[frDB.\"Name\"]</text>"
        "<text left=\"80\" width=\"30\" height=\"6\" align=\"right\" format=\"#,##0.00\">[frDB.\"Amount\"]"
        "</text></band><band type=\"pagefooter\" height=\"6\"><text width=\"190\" height=\"5\">Page [Page]"
        "</text></band></page></report>");
    // The query yields 300 rows, with i from 1 to 300 and amounts from 1.25 to 375. Row 300 is
    // named O'Brien "300" <&>, which mixes quotes with characters that XML must escape.
    Side().Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LocationID\", \"ComponentID\", "
                       "\"SecurityLevel\", \"ObjectProperties\") SELECT :N, :S, \"LocationID\", "
                       "TypeID('Save Excel'), 0, :O FROM \"Resources\" WHERE \"Name\" = 'Sales Invoice'"),
        {{QStringLiteral("N"), name},
         {QStringLiteral("S"),
          QStringLiteral("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                         "SELECT CONCAT('O''Brien \"', i, '\" <&>') AS \"Name\", i * 1.25 AS \"Amount\" "
                         "FROM n")},
         {QStringLiteral("O"), report}});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prices.xlsx"));
    // The second pass saves over the workbook of the first, so replacing an existing file is
    // covered too.
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        Trigger({QStringLiteral("Resources"), QStringLiteral("Show Resources Tree")});
        auto *form = App()->ResourcesTreeForm.data();
        ASSERT_TRUE(form);
        TvqVirtualTree *tree = form->Tree;
        tree->ToolBar->tbRefreshTree->click();
        Settle(100);
        const QModelIndex node = tree->FindNodeByName(name);
        ASSERT_TRUE(node.isValid());
        tree->SelectNode(node);
        Settle(50);
        emit form->pmOutput->aboutToShow();
        ASSERT_TRUE(form->miShowReport->isEnabled());
        // The answers are queued before the trigger because the dialogs are asked while it runs.
        // The file dialog gets the path and the check question gets no.
        Responder.AnswerFor(TvqDialogKind::SaveFile, file).AnswerFor(TvqDialogKind::Check, false);
        form->miShowReport->trigger();
        Settle(100);
        // Nothing pending means both queued answers were used, so both questions were really
        // asked.
        EXPECT_EQ(Responder.Pending(), 0);
        // An xlsx file is a zip archive; -p prints the sheet's XML to standard output, so nothing
        // is unpacked into the directory listed below.
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
        ASSERT_TRUE(unzip.waitForFinished(60000));
        const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
        EXPECT_TRUE(sheet.contains(QStringLiteral("O'Brien \"300\" &lt;&amp;&gt;")))
            << sheet.right(2000).toStdString();
        // The count is exact: one numeric value per row for 300 rows, with none from the names,
        // the headings or the page footer.
        EXPECT_EQ(sheet.count(QStringLiteral("<v>")), 300) << "each amount a number";
        // Hidden entries are listed as well, so a leftover temporary or lock file would fail the
        // comparison.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("prices.xlsx")});
        form->close();
        Settle(50);
    }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// A script action run from the resources tree keeps all its rows or none: one whose script commits
// half way writes nothing, and the user is told; the mended one writes each row once.
TEST_F(ProgramPages, AScriptActionFromTheResourcesTreeKeepsAllItsRowsOrNone)
{
    // InnoDB is named because the rows must be able to roll back; in a table without transactions
    // the half-run script's rows would stay.
    Side().Exec(QStringLiteral("CREATE TABLE \"TstActionRows\" (\"N\" INT) ENGINE=InnoDB"));
    // The placeholder is filled per resource and runs once, right after row 250 is inserted. For i
    // = 7 the statement ends in VALUES (7).
    const QString script = QStringLiteral("for (var i = 1; i <= 500; ++i) {\n"
                                          "  RunSQL('INSERT INTO \"TstActionRows\" VALUES (' + i + ')');\n"
                                          "  if (i == 250) { %1 }\n}\n");
    const auto add = [&](const QString &aName, const QString &aAtLine250) {
        Side().Exec(QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"LocationID\", "
                                   "\"ComponentID\", \"SecurityLevel\", \"ObjectProperties\") SELECT :N, "
                                   "'SELECT 1', \"LocationID\", TypeID('Pascal Script Action'), 0, :O FROM "
                                   "\"Resources\" WHERE \"Name\" = 'Sales Invoice'"),
                    {{QStringLiteral("N"), aName}, {QStringLiteral("O"), script.arg(aAtLine250)}});
    };
    // If this COMMIT reached the database, rows 1 to 250 would be permanent and no later rollback
    // could remove them.
    add(QStringLiteral("Rows that commit half way"), QStringLiteral("RunSQL('COMMIT');"));
    add(QStringLiteral("Rows in one go"), QString());
    const auto rows = [this] {
        return Value(QStringLiteral("SELECT COUNT(*) FROM \"TstActionRows\"")).toInt();
    };
    // The order matters because the whole table is counted: the committing script must leave it
    // empty for the 500 of the second to be its own.
    for (const QString &name :
         {QStringLiteral("Rows that commit half way"), QStringLiteral("Rows in one go")}) {
        SCOPED_TRACE(name.toStdString());
        Trigger({QStringLiteral("Resources"), QStringLiteral("Show Resources Tree")});
        auto *form = App()->ResourcesTreeForm.data();
        ASSERT_TRUE(form);
        TvqVirtualTree *tree = form->Tree;
        tree->ToolBar->tbRefreshTree->click();
        Settle(100);
        const QModelIndex node = tree->FindNodeByName(name);
        ASSERT_TRUE(node.isValid());
        tree->SelectNode(node);
        Settle(50);
        // Taken before the run, so that only messages caused by this action count as telling the
        // user.
        const qsizetype said = Said().size();
        TriggerOpened({QStringLiteral("Activate"), QStringLiteral("Show Pascal Script Action")}, form);
        Settle(100);
        if (name.startsWith(QLatin1String("Rows that"))) {
            EXPECT_EQ(rows(), 0) << "nothing of the half-run action is kept";
            EXPECT_GT(Said().size(), said) << "the user is told";
        } else {
            // Exactly 500 rules out both a partial run, such as 250, and a script run twice, which
            // would give 1000.
            EXPECT_EQ(rows(), 500);
        }
        form->close();
        Settle(50);
    }
}
