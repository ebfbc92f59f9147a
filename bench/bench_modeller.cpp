// What loading the database modeller costs: a model of 200 business-object tables of 20 columns with
// 400 foreign keys, loaded and painted once, against reading the same catalog rows in one pass.
// Goals: the load under 1 s, at most 3x the catalog read. Printed as "RATIO <name> <value>" lines.
#include "bench/bench_fixture.h"
#include "comms/uCommsHooks.h"
#include "data/uDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"
#include "tools/uDBModeller.h"
#include "tools/uToolsHooks.h"
#include "views/uViewsHooks.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <cstdio>

// Builds a schema on a new database through a side connection, then times two things in turn:
// plain queries for the catalog rows, and the modeller filling itself from the same database and
// painting its scene. The business-object list ties the two together, since the catalog queries
// pick their tables from it. The schema must be complete before either timer starts. An
// unconnected session ends the run with exit code 1.
int main(int argc, char **argv)
{
    const TBenchProcess process(argc, argv);
    const QString db = StartBench(QStringLiteral("benchmodeller"), {StartViews, StartComms, StartTools}, 0);
    if (db.isEmpty())
        return 1;
    const auto side = TestConnection(db);
    // Empties the list first, so the catalog queries select only the tables registered below.
    side->Exec(QStringLiteral("DELETE FROM \"BusinessObjects\""));
    for (int t = 0; t < 200; ++t) {
        QString sql = QStringLiteral("CREATE TABLE \"BenchT%1\" (\"ID\" INT NOT NULL PRIMARY KEY").arg(t);
        for (int c = 0; c < 17; ++c)
            sql += QStringLiteral(", \"Col%1\" VARCHAR(40)").arg(c);
        // Each table points at the two before it, so its targets already exist when its keys are
        // made: BenchT2 refers to BenchT1 and BenchT0. The first two tables lack such a pair and
        // get the same columns without keys, which keeps every table at 20 columns.
        if (t >= 2)
            sql +=
                QStringLiteral(
                    ", \"AID\" INT, \"BID\" INT, KEY \"AID\" (\"AID\"), KEY \"BID\" (\"BID\"), CONSTRAINT "
                    "\"FK_BenchT%1_AID\" FOREIGN KEY (\"AID\") REFERENCES \"BenchT%2\" (\"ID\"), CONSTRAINT "
                    "\"FK_BenchT%1_BID\" FOREIGN KEY (\"BID\") REFERENCES \"BenchT%3\" (\"ID\")")
                    .arg(t)
                    .arg(t - 1)
                    .arg(t - 2);
        else
            sql += QStringLiteral(", \"AID\" INT, \"BID\" INT");
        side->Exec(sql + u')');
        side->Exec(QStringLiteral(
                       "INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\") VALUES ('BenchT%1', 'N')")
                       .arg(t));
    }

    QElapsedTimer t;
    t.start();
    for (const char *sql :
         {"SELECT \"Name\" FROM \"BusinessObjects\" ORDER BY \"Name\"",
          "SELECT * FROM Information.TableColumns WHERE \"TableName\" IN (SELECT \"Name\" FROM "
          "\"BusinessObjects\")",
          "SELECT * FROM Information.Constraints WHERE \"TableName\" IN (SELECT \"Name\" FROM "
          "\"BusinessObjects\")"})
        ExecQRows(QString::fromUtf8(sql));
    const qint64 catalog = t.elapsed();

    QWidget page;
    page.resize(1600, 1000);
    auto *modeller = new TvqDBModeller(&page);
    // Restarted after construction, so building the empty widget is not counted in the load.
    t.restart();
    modeller->SetDatabase(DBObject()->DatabaseName(), DBObject()->SessionName());
    QImage picture(1600, 1000, QImage::Format_RGB32);
    QPainter p(&picture);
    // Renders the whole scene scaled into the image, so painting is timed without showing the
    // page.
    modeller->Scene()->render(&p);
    p.end();
    const qint64 load = t.elapsed();
    std::printf("RATIO modeller_tables %lld\n", static_cast<long long>(modeller->TableBlocks().size()));
    std::printf("modeller_load_ms %lld\n", static_cast<long long>(load));
    std::printf("modeller_load_goal 1000\n");
    // A catalog read under a millisecond counts as 1, which avoids dividing by zero; 600 ms
    // against 250 prints 2.40.
    std::printf("RATIO modeller_load_vs_catalog %.2f\n", double(load) / double(std::max<qint64>(1, catalog)));
    std::printf("RATIO modeller_load_vs_catalog_goal 3\n");
    EndBench();
    return 0;
}
