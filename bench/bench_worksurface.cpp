// What a work surface costs over a bare scene: one item kind of 2,000 records with a comment each,
// loaded (rows read, blocks placed, comments linked) and painted, against the same rows read into a
// bare scene of as many rounded rectangles with text and painted. Best of five. Goal: at most 2x.
// Printed as "RATIO <name> <value>" lines.
#include "bench/bench_fixture.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"
#include "tests/support/ServerFixture.h"
#include "views/uViewsHooks.h"
#include "views/uWorkSurfaces.h"

#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>

namespace {

// Both sides read their rows with this text: Bare runs it directly and the surface gets it from
// its resource row. Bare fills %d with 0, which leaves no job out because the IDs start at 11.
const QString ItemSQL =
    QStringLiteral("SELECT \"ID\", \"Name\", 'BenchJobs' AS \"TableName\", \"StateID\" FROM "
                   "\"BenchJobs\" WHERE \"ID\" <> %d ORDER BY \"ID\"");

// Scales the whole scene into a picture of fixed size, so both sides paint every item over the
// same canvas however far their layouts spread.
void Paint(QGraphicsScene &aScene)
{
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    aScene.render(&p, QRectF(picture.rect()), aScene.itemsBoundingRect());
}

// The rows read and laid out as plain items, then painted.
qint64 Bare()
{
    // The clock starts before the query, so reading the rows is part of the cost, as it is in
    // Surface.
    QElapsedTimer t;
    t.start();
    QGraphicsScene scene;
    TvqQuery q;
    q.RefreshData(ItemSQL, {0});
    // The fields are looked up once, before the loop, and follow the current row from then on.
    TField *id = q.FieldByName(QStringLiteral("ID"));
    TField *name = q.FieldByName(QStringLiteral("Name"));
    double x = 100, y = 100;
    for (q.First(); !q.Eof(); q.Next()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, 80, 120), 10, 10);
        auto *rect = scene.addPath(path, QPen(Qt::black), QBrush(Qt::white));
        rect->setPos(x, y);
        // A child of the rectangle, so its position is relative to the block and it is deleted
        // along with it. The scene owns the rectangle.
        auto *text = new QGraphicsSimpleTextItem(name->AsString() + QString::number(id->AsInteger()), rect);
        text->setPos(5, 50);
        x += 90;
        // Blocks stand 90 apart from x = 100. The eleventh, at 1000, ends at 1080 and fits; the
        // next would start at 1090 and end at 1170, so it wraps. That makes 11 to a row and 182
        // rows for 2,000 jobs.
        if (x + 80 > 1100) {
            x = 100;
            y += 130;
        }
    }
    Paint(scene);
    return t.elapsed();
}

// Works on the caller's form, so making the form is not timed, and later runs load it again.
qint64 Surface(TvqBOWorkSurfaceForm &aForm)
{
    QElapsedTimer t;
    t.start();
    aForm.LoadDiagramItems();
    Paint(*aForm.Diagram->Scene());
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchProcess process(argc, argv);
    const QString db = StartBench(QStringLiteral("benchworksurface"), {StartViews});
    if (db.isEmpty())
        return 1;
    const auto side = TestConnection(db);
    side->Exec(
        QStringLiteral("CREATE TABLE \"BenchJobs\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100), \"StateID\" "
                       "INT, PRIMARY KEY (\"ID\"))"));
    // The IDs run from 11 to 2010 and the states cycle through 0 to 6.
    side->Exec(QStringLiteral("INSERT INTO \"BenchJobs\" SELECT seq + 10, CONCAT('Job ', seq), seq % 7 FROM "
                              "seq_1_to_2000"));
    // A comment finds its job by table name and ID, so the offset of 10 must match the one used
    // for the jobs.
    side->Exec(QStringLiteral(
        "INSERT INTO \"Comments\" (\"LinkTable\", \"LinkID\", \"Name\", \"Memo\") SELECT "
        "'BenchJobs', seq + 10, CONCAT('Note ', seq), 'Checked and passed' FROM seq_1_to_2000"));
    side->Exec(
        QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"SecurityLevel\") VALUES "
                       "('BenchJobs', 'N', 0)"));
    BusinessObjectList()->CreateNormalBO(QStringLiteral("BenchJobs"));
    side->Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"ComponentID\", \"SecurityLevel\") VALUES "
                       "('Bench floor', TypeID('WorkSurface'), 0)"));
    // The item kind carries the same name as its surface. The SQL is bound as a parameter because
    // it contains quotes of its own.
    side->Exec(QStringLiteral(
                   "INSERT INTO \"Resources\" (\"Name\", \"ComponentID\", \"TargetTable\", \"SQLStr\", "
                   "\"SecurityLevel\") VALUES ('Bench floor', TypeID('WorkSurface Item'), 'BenchJobs', :s, "
                   "0)"),
               {{QStringLiteral("s"), ItemSQL}});
    // The rows above came in over another connection, so the resource dataset has to read again
    // before the form looks for them.
    ResourcesQ()->Reopen();
    // Two resources share this name; the surface was inserted first and so has the lower ID.
    const int id =
        side->Query(QStringLiteral("SELECT MIN(\"ID\") FROM \"Resources\" WHERE \"Name\" = 'Bench floor'"))
            .Rows[0][0]
            .toInt();

    TvqBOWorkSurfaceForm form(nullptr);
    form.resize(1400, 900);
    form.SetResourceID(id);
    qint64 bare = -1, surface = -1;
    // The two sides take turns, so a slow spell on the machine is likely to touch both. The -1
    // start marks that no run has been kept yet.
    for (int run = 0; run < 5; ++run) {
        const qint64 b = Bare();
        const qint64 s = Surface(form);
        bare = bare < 0 ? b : std::min(bare, b);
        surface = surface < 0 ? s : std::min(surface, s);
    }
    // Printed to be checked against the 2,000 jobs inserted: a time for fewer blocks would mean
    // little.
    std::printf("RATIO worksurface_blocks %lld\n", static_cast<long long>(form.ItemBlocks().size()));
    std::printf("RATIO worksurface_bare_ms %lld\n", static_cast<long long>(bare));
    std::printf("RATIO worksurface_load_ms %lld\n", static_cast<long long>(surface));
    std::printf("RATIO worksurface_load %.2f\n", double(surface) / double(std::max<qint64>(1, bare)));
    std::printf("RATIO worksurface_load_goal 2\n");
    EndBench();
    return 0;
}
