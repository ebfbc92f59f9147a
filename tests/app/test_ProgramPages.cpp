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
#include "views/uReports.h"
#include "views/uTileBars.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using ProgramPages = TProgramTest;

namespace {

QString Plain(const QString &aCaption)
{
    return StripAccelerators(aCaption).simplified();
}

// The first search a grid tile's popup offers (the items after its first separator).
QAction *FirstSearch(QMenu *aPopup)
{
    bool pastSeparator = false;
    for (QAction *a : aPopup->actions()) {
        if (a->isSeparator())
            pastSeparator = true;
        else if (pastSeparator && a->isEnabled() && !a->menu())
            return a;
    }
    return nullptr;
}

} // namespace

// What the user just used shows in the activity viewer of the first page without a restart.
TEST_F(ProgramPages, ActivityViewerShowsTheSearchJustUsed)
{
    auto *viewer = Main->findChild<TvqAppActivityViewer *>(QStringLiteral("ApplicationActivityViewer"));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->Content().contains(QStringLiteral("Currently blank")));
    for (int use = 0; use < 2; ++use) {
        QMenu *popup = ClickTile(QStringLiteral("People"), QStringLiteral("People"));
        ASSERT_TRUE(popup);
        QAction *search = FirstSearch(popup);
        ASSERT_TRUE(search) << "The People tile offers no search";
        const QString name = StripAccelerators(search->text());
        popup->hide();
        search->trigger();
        Settle(100);
        // Back to the first page, as a person goes back to it.
        App()->PageControl->setCurrentIndex(0);
        Settle(1300);
        EXPECT_TRUE(viewer->Content().contains(QStringLiteral("Favourite Searches")))
            << "use " << use << ": " << viewer->Content().left(400).toStdString();
        EXPECT_TRUE(viewer->Content().contains(name.toHtmlEscaped())) << name.toStdString();
    }
    Screenshot(QStringLiteral("activity-viewer"));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// The resources tree of the Resources menu: its count follows its filter, and its Refresh reads the
// resources again, so one added since the start can be run without a restart.
TEST_F(ProgramPages, ResourcesTreeCountsWhatItShowsAndRefreshFindsNewResources)
{
    for (int use = 0; use < 2; ++use) {
        Trigger({QStringLiteral("Resources"), QStringLiteral("Show Resources Tree")});
        auto *form = App()->ResourcesTreeForm.data();
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->isVisible());
        TvqVirtualTree *tree = form->Tree;
        ASSERT_TRUE(tree->lblTreeRecordCount && tree->edtFilterTree);
        const int all = tree->lblTreeRecordCount->text().trimmed().toInt();
        EXPECT_EQ(all, tree->RecordCount());
        QTest::keyClicks(tree->edtFilterTree, QStringLiteral("Sales Invoice"));
        Settle(700);
        const int filtered = tree->lblTreeRecordCount->text().trimmed().toInt();
        EXPECT_GT(filtered, 0);
        EXPECT_LT(filtered, all);
        tree->actClearFilter->trigger();
        Settle(100);
        EXPECT_EQ(tree->lblTreeRecordCount->text().trimmed().toInt(), all);
        if (use == 0)
            Screenshot(QStringLiteral("resources-tree"), form);

        const QString name = QStringLiteral("Added \"since\" the start %1").arg(use);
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
        EXPECT_EQ(ResourceByID(form->NodeID())->ResName, name);
        EXPECT_TRUE(form->tbOutput->isEnabled());
        emit form->pmOutput->aboutToShow();
        EXPECT_TRUE(form->miShowReport->isEnabled());
        form->close();
        Settle(50);
    }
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
            const qsizetype before = Responder.Asked.size();
            Trigger({QStringLiteral("Help"), QString::fromLatin1(item.Item)});
            ASSERT_GT(Responder.Asked.size(), before) << item.Item;
            const QString said = Responder.Asked.last().Text;
            EXPECT_TRUE(said.contains(QLatin1String(item.Key))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("Halden.conf"))) << said.toStdString();
        }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// A report run from a tile opens its preview on a page; the preview's Close, clicked as a person
// clicks it, brings the first page back as it was: its tile groups in their order, no search bar.
TEST_F(ProgramPages, ClosingAReportPreviewLeavesTheFirstPageAsItWas)
{
    const auto order = [this] {
        QStringList out;
        for (TvqBOTileBar *bar : TileBars())
            for (TvqTileGroup *g : bar->Groups())
                if (!g->isHidden())
                    out << g->Caption();
        return out;
    };
    const auto searchBars = [this] {
        int shown = 0;
        for (TvqBOTileBar *bar : TileBars())
            shown += bar->SearchBar && bar->SearchBar->isVisible();
        return shown;
    };
    // The first report a "Reports / Dashboards" tile offers that opens a preview.
    TvqReportPreview *preview = nullptr;
    QString used;
    for (TvqBOTileBar *bar : TileBars())
        for (TvqTileGroup *g : bar->Groups())
            for (TvqTile *tile : g->Tiles) {
                if (preview || Plain(tile->toolTip()) != QLatin1String("Reports / Dashboards"))
                    continue;
                const QString table = g->objectName().mid(5);
                QMenu *popup = ClickTile(table, QStringLiteral("Reports / Dashboards"));
                if (!popup)
                    continue;
                QList<QAction *> items;
                for (QAction *a : popup->actions())
                    if (!a->isSeparator() && a->isEnabled() && !a->menu())
                        items << a;
                popup->hide();
                for (QAction *a : std::as_const(items)) {
                    const QStringList before = order();
                    Responder.ClearAnswers();
                    a->trigger();
                    Settle(200);
                    for (TvqReportPreview *p : Main->findChildren<TvqReportPreview *>())
                        if (p->HolderPanel && p->HolderPanel->isVisible())
                            preview = p;
                    if (preview) {
                        used = table + QStringLiteral(" > ") + Plain(a->text());
                        EXPECT_EQ(order(), before) << "running the report moved the tiles";
                        break;
                    }
                    App()->PageControl->SendFocusToPage(QStringLiteral("System Entities"));
                }
            }
    ASSERT_TRUE(preview) << "no tile's report opened a preview";
    App()->PageControl->SendFocusToPage(QStringLiteral("System Entities"));
    Settle(50);
    const QStringList before = order();
    const int barsBefore = searchBars();
    for (int use = 0; use < 2; ++use) {
        for (TvqTabSheet *sheet : App()->PageControl->Pages())
            if (sheet->isAncestorOf(preview))
                App()->PageControl->SendFocusToPage(sheet->Caption());
        Settle(50);
        ASSERT_TRUE(preview->isVisible()) << used.toStdString();
        if (use == 0)
            Screenshot(QStringLiteral("report-preview"));
        QToolButton *close = ToolButton(QStringLiteral("Close"), preview->HolderPanel);
        ASSERT_TRUE(close);
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        Settle(200);
        EXPECT_EQ(App()->PageControl->ActivePage()->Caption(), QStringLiteral("System Entities"));
        EXPECT_EQ(order(), before) << used.toStdString();
        EXPECT_EQ(searchBars(), barsBefore) << used.toStdString();
        if (use == 0)
            Screenshot(QStringLiteral("after-preview-closed"));
    }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}
