// What slicing a cube costs: 100,000 rows of an open dataset pivoted by three dimensions (region and
// product on the rows, the sale date's year on the columns) into two measures with every subtotal,
// against the server's own GROUP BY ... WITH ROLLUP of the same rows, run and fetched, in one run.
// The grand totals of both are checked equal. Goal: the pivot under 1,000 ms. Figures are printed
// as "RATIO <name> <value>" lines.
#include "bench/bench_fixture.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/support/ServerFixture.h"
#include "views/uCubes.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int Rows = 100000;
constexpr int Runs = 5;

void Fill(TEngineConnection &aSide)
{
    aSide.Exec(QStringLiteral(
        "CREATE TABLE \"BenchSales\" (\"ID\" INT NOT NULL, \"Region\" VARCHAR(20), \"Product\" "
        "VARCHAR(20), \"Sold\" DATE, \"Qty\" INT, \"Amount\" DOUBLE, PRIMARY KEY (\"ID\"))"));
    const QDate start(2020, 1, 1);
    for (int from = 1; from <= Rows; from += 5000) {
        QStringList values;
        for (int i = from; i < from + 5000 && i <= Rows; ++i)
            values << QStringLiteral("(%1,'Region %2','Product %3','%4',%5,%6)")
                          .arg(i)
                          .arg(i % 12)
                          .arg(i % 40)
                          .arg(start.addDays(i % 2000).toString(Qt::ISODate))
                          .arg(i % 17)
                          .arg((i % 1000) / 4.0);
        aSide.Exec(QStringLiteral("INSERT INTO \"BenchSales\" VALUES ") + values.join(u','));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchProcess process(argc, argv);
    const QString db = StartBench(QStringLiteral("benchcube"));
    if (db.isEmpty())
        return 1;
    const auto side = TestConnection(db);
    Fill(*side);

    TvqQuery q;
    q.RefreshData(QStringLiteral("SELECT * FROM \"BenchSales\""));
    if (!q.Active() || q.RecordCount() != Rows) {
        std::fprintf(stderr, "rows not read\n");
        return 1;
    }
    TvqCubeLayout layout;
    layout.Rows = {QStringLiteral("Region"), QStringLiteral("Product")};
    layout.Columns = {QStringLiteral("Sold") + TvqPivot::YearSuffix()};
    layout.Measures = {{QStringLiteral("Amount"), caSum}, {QStringLiteral("Qty"), caCount}};

    const QString rollup = QStringLiteral(
        "SELECT \"Region\", \"Product\", YEAR(\"Sold\"), SUM(\"Amount\"), COUNT(\"Qty\") FROM \"BenchSales\" "
        "GROUP BY \"Region\", \"Product\", YEAR(\"Sold\") WITH ROLLUP");
    qint64 pivotBest = -1, rollupBest = -1;
    double pivotTotal = 0, rollupTotal = 0;
    qint64 pivotCount = 0, rollupCount = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        TvqPivot pivot;
        pivot.Build(q, layout);
        const qint64 ms = t.elapsed();
        pivotBest = pivotBest < 0 ? ms : std::min(pivotBest, ms);
        pivotTotal = pivot.GrandTotal(0).value_or(-1);
        pivotCount = qint64(pivot.GrandTotal(1).value_or(-1));

        t.restart();
        const TEngineResult r = DBObject()->Connection()->Query(rollup);
        const qint64 rms = t.elapsed();
        rollupBest = rollupBest < 0 ? rms : std::min(rollupBest, rms);
        // The last row of the rollup is the grand total.
        rollupTotal = r.Rows.last().value(3).toDouble();
        rollupCount = r.Rows.last().value(4).toLongLong();
    }
    if (std::fabs(pivotTotal - rollupTotal) > 1e-6 * std::max(1.0, std::fabs(rollupTotal)) ||
        pivotCount != rollupCount) {
        std::fprintf(stderr, "totals differ: pivot %f/%lld, server %f/%lld\n", pivotTotal,
                     static_cast<long long>(pivotCount), rollupTotal, static_cast<long long>(rollupCount));
        return 1;
    }
    std::printf("RATIO cube_pivot_ms %lld\n", static_cast<long long>(pivotBest));
    std::printf("RATIO cube_pivot_ms_goal 1000\n");
    std::printf("RATIO cube_rollup_ms %lld\n", static_cast<long long>(rollupBest));
    std::printf("RATIO cube_vs_rollup %.2f\n", double(pivotBest) / double(std::max<qint64>(1, rollupBest)));
    EndBench();
    return 0;
}
