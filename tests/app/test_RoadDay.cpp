// The road: the firm's whole day done in the running program through its own windows, over a new
// database the program made (tests/app/road_fixture.h). Screenshots of every step are left in
// screenshots/RoadDay.TheFirmsDay/ beside the test programs.
#include "tests/app/road_fixture.h"

#include "data/uEntities.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uToolbars.h"
#include "views/uTileBars.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTest>
#include <cstdio>

using RoadDay = TRoadDayTest;

TEST_F(RoadDay, TheFirmsDay)
{
    RunDay();
}

TEST_F(RoadDay, Explore)
{
    for (QAction *a : ToolbarActions())
        std::printf("TB %s | %s\n", qPrintable(a->text()), a->menu() ? "menu" : "");
    for (TvqBOTileBar *bar : TileBars())
        for (TvqTileGroup *g : bar->findChildren<TvqTileGroup *>()) {
            std::printf("GROUP %s %s\n", qPrintable(g->objectName()), qPrintable(g->Caption()));
            for (TvqTile *t : g->Tiles)
                std::printf("  TILE %s / %s\n", qPrintable(t->text()), qPrintable(t->toolTip()));
        }
    for (const char *table : {"Organisations", "People", "Products", "SalesInvoices", "StockPurchases",
                              "StockCounts", "Communications", "Staff", "Dashboards", "Diary"}) {
        TvqBOTileBar *owner = nullptr;
        for (TvqBOTileBar *bar : TileBars())
            if (bar->GroupOf(QString::fromLatin1(table)))
                owner = bar;
        if (!owner) {
            std::printf("NO GROUP %s\n", table);
            continue;
        }
        for (TvqTile *t : owner->GroupOf(QString::fromLatin1(table))->Tiles) {
            t->click();
            Settle(20);
            if (owner->PopupMenu && owner->PopupMenu->isVisible()) {
                for (QAction *a : owner->PopupMenu->actions())
                    std::printf("%s > %s > %s%s\n", table, qPrintable(t->text()), qPrintable(a->text()),
                                a->menu() ? " [menu]" : "");
                owner->PopupMenu->hide();
            }
        }
    }
    TriggerTileItem(QStringLiteral("Organisations"), QStringLiteral("Actions"),
                    {QStringLiteral("Add new Organisations")});
    for (TvqBusObjForm *f : EditForms()) {
        std::printf("FORM %s visible=%d window=%d title=%s\n", qPrintable(f->BusinessObject ? f->BusinessObject->TableName() : QString()),
                    f->isVisible(), f->isWindow(), qPrintable(f->window()->windowTitle()));
        for (QToolButton *b : f->findChildren<QToolButton *>()) {
            std::printf("  BUTTON %s\n", qPrintable(b->defaultAction() ? b->defaultAction()->text() : b->text()));
            QMenu *m = b->menu() ? b->menu() : (b->defaultAction() ? b->defaultAction()->menu() : nullptr);
            if (m) {
                m->popup(b->mapToGlobal(QPoint(0, 0)));
                Settle(20);
                for (QAction *a : m->actions())
                    std::printf("    ITEM %s\n", qPrintable(a->text()));
                m->hide();
            }
        }
        for (const char *field : {"Name", "OrgCode", "SalesDiscount", "OrganisationsTypeID"})
            if (QWidget *w = Editor(f, QString::fromLatin1(field)))
                std::printf("  EDITOR %s %s\n", field, w->metaObject()->className());
    }
    for (const QString &s : Said())
        std::printf("SAID %s\n", qPrintable(s));
}
