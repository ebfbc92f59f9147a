// What the "System Entities" page costs for 120 business objects (30 masters with an extension and
// a child each, 30 normal objects): the page with its tile bars built, laid out and painted, against
// a bare scroll area holding as many tool buttons with pictures. The first paint of each in the
// process gives "RATIO entities_first_paint" (goal at most 1.5); the best of five page builds gives
// "RATIO entities_page_ms" (goal 150).
#include "bench/bench_fixture.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "tests/support/ServerFixture.h"
#include "views/uTileBars.h"
#include "views/uViewsHooks.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QScrollArea>
#include <QToolButton>
#include <cstdio>

namespace {

constexpr int Masters = 30;
constexpr int Normals = 30;

void MakeSchema(TEngineConnection &c)
{
    for (int i = 0; i < Masters; ++i) {
        const QString m = QStringLiteral("BnMaster%1").arg(i);
        c.Exec(QStringLiteral(
                   "CREATE TABLE \"%1\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, PRIMARY KEY "
                   "(\"ID\"))")
                   .arg(m));
        c.Exec(QStringLiteral("CREATE TABLE \"%1Ext\" (\"ID\" INT NOT NULL, PRIMARY KEY (\"ID\"), CONSTRAINT "
                              "\"FK_%1Ext_ID\" FOREIGN KEY (\"ID\") REFERENCES \"%1\" (\"ID\"))")
                   .arg(m));
        c.Exec(QStringLiteral(
                   "CREATE TABLE \"%1Line\" (\"ID\" INT NOT NULL, \"%1ID\" INT NULL, PRIMARY KEY "
                   "(\"ID\"), KEY \"%1ID\" (\"%1ID\") COMMENT 'Parent', CONSTRAINT \"FK_%1Line_%1ID\" "
                   "FOREIGN KEY (\"%1ID\") REFERENCES \"%1\" (\"ID\"))")
                   .arg(m));
        for (const auto &[name, kind] :
             {std::pair{m, QStringLiteral("M")}, std::pair{m + QStringLiteral("Ext"), QStringLiteral("E")},
              std::pair{m + QStringLiteral("Line"), QStringLiteral("C")}})
            c.Exec(QStringLiteral(
                       "INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"SecurityLevel\", "
                       "\"Icon\", \"ListScript\", \"ViewScript\") VALUES (:N, :K, 0, :I, :S, :V)"),
                   {{QStringLiteral("N"), name},
                    {QStringLiteral("K"), kind},
                    {QStringLiteral("I"), 10 + i},
                    {QStringLiteral("S"),
                     QStringLiteral("SELECT \"ID\" AS \"Name\", \"ID\" FROM \"%1\"").arg(name)},
                    {QStringLiteral("V"), QStringLiteral(" SELECT T.* FROM \"%1\" T %s ").arg(name)}});
    }
    for (int i = 0; i < Normals; ++i) {
        const QString n = QStringLiteral("BnNormal%1").arg(i);
        c.Exec(QStringLiteral(
                   "CREATE TABLE \"%1\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100) NULL, PRIMARY KEY "
                   "(\"ID\"))")
                   .arg(n));
        c.Exec(QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"SecurityLevel\", "
                              "\"Icon\") VALUES (:N, 'N', 0, :I)"),
               {{QStringLiteral("N"), n}, {QStringLiteral("I"), 40 + i}});
    }
}

int TileCount(const TvqViewEntitiesDashboard &aPage)
{
    int n = 0;
    for (TvqBOTileBar *bar : {aPage.LargeEntitiesTB.data(), aPage.SmallEntitiesTB.data()})
        if (bar)
            for (TvqTileGroup *g : bar->Groups())
                n += int(g->Tiles.size());
    return n;
}

double PagePaint(int &aTiles)
{
    QWidget holder;
    holder.resize(1500, 950);
    QElapsedTimer t;
    t.start();
    auto *page = new TvqViewEntitiesDashboard(&holder, QStringLiteral("ViewEntities"));
    page->resize(holder.size());
    page->AddBOTileBars();
    holder.show();
    page->Arrange();
    QCoreApplication::processEvents();
    (void)holder.grab();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    aTiles = TileCount(*page);
    return ms;
}

double ReferencePaint(int aTiles)
{
    QWidget holder;
    holder.resize(1500, 950);
    TvqImageList *images = ImageResources()->FrameworkImageList;
    QElapsedTimer t;
    t.start();
    auto *scroll = new QScrollArea(&holder);
    scroll->resize(holder.size());
    scroll->setWidgetResizable(true);
    auto *content = new QWidget();
    auto *grid = new QGridLayout(content);
    for (int i = 0; i < aTiles; ++i) {
        auto *button = new QToolButton(content);
        button->setFixedSize(84, 60);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(26, 26));
        button->setIcon(QIcon(images->Icon(i % images->Count()).pixmap(QSize(26, 26))));
        button->setText(QStringLiteral("Tile %1").arg(i));
        grid->addWidget(button, i / 15, i % 15);
    }
    scroll->setWidget(content);
    holder.show();
    QCoreApplication::processEvents();
    (void)holder.grab();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing waits on a window: what would have been asked is told on stderr.
    const TBenchProcess process(argc, argv);
    const QString database = StartBench(QStringLiteral("benchentities"), {StartViews});
    if (database.isEmpty())
        return 1;
    MakeSchema(*TestConnection(database));
    ReconnectBench(database);
    BusinessObjectList()->CreateBOsFromDB();

    // Fonts, style and the picture lists are the process's, not the page's: both sides find them ready
    // (a button that draws its text, as an icon-only one loads no font), and what the start left for
    // the event loop has run, as it does while the log-on window is up.
    {
        QToolButton warm;
        warm.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        warm.setIcon(ImageResources()->FrameworkImageList->Icon(1));
        warm.setText(QStringLiteral("warm"));
        warm.show();
        QCoreApplication::processEvents();
        (void)warm.grab();
    }
    int tiles = 0;
    const double firstPage = PagePaint(tiles);
    const double firstReference = ReferencePaint(tiles);
    double bestPage = firstPage, bestReference = firstReference;
    for (int run = 0; run < 4; ++run) {
        int n = 0;
        bestPage = std::min(bestPage, PagePaint(n));
        bestReference = std::min(bestReference, ReferencePaint(tiles));
    }
    for (const TvqDialogRequest &r : process.Responder.Asked)
        std::fprintf(stderr, "asked: %s\n", qPrintable(r.Text));
    if (tiles < 3 * Masters + 2 * Normals) {
        std::fprintf(stderr, "too few tiles: %d\n", tiles);
        return 1;
    }
    std::printf("RATIO entities_first_paint %.2f\n", firstPage / firstReference);
    std::printf("RATIO entities_first_paint_goal 1.5\n");
    std::printf("RATIO entities_page_ms %.1f\n", bestPage);
    std::printf("RATIO entities_page_ms_goal 150\n");
    std::printf("RATIO entities_reference_ms %.1f\n", bestReference);
    EndBench();
    return 0;
}
