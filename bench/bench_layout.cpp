// What a generated edit layout costs: a business-object edit layout for a table of 40 columns of
// mixed types with 6 foreign keys, made over its loaded record and shown, against the same for 160
// columns (24 keys) and 640 columns (60 keys: a table has at most 64 indexes), best of five on the tests'
// server; and the first layout in the process (40 columns, every cache cold). Goals: 40 columns under 150 ms,
// cold as well, and the cost linear in the columns: the growth fitted over the three sizes (the exponent of
// the columns, 1 for linear) at most 1.15. Printed as "RATIO layout_cold_40_ms", "RATIO layout_<n>_ms",
// "RATIO layout_160_over_40" and "RATIO layout_growth" with their goals.
#include "bench/widetable_fixture.h"
#include "controls/uLayoutControllers.h"
#include "data/uDB.h"
#include "data/uLiveQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>

namespace {

// Milliseconds, best of aRuns.
double Time(const QString &aTable, int aRuns = 5)
{
    TvqLiveQuery q(nullptr, aTable);
    double best = -1;
    for (int run = 0; run < aRuns; ++run) {
        QWidget holder;
        holder.resize(600, 900);
        QElapsedTimer t;
        t.start();
        q.SetID(1);
        auto *layout = new TvqBusObjDBLayout(&holder, QString());
        layout->SetDataset(&q);
        layout->LoadSettings();
        holder.show();
        layout->Arrange();
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
        delete layout;
        q.Close();
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString db = CreateTestDatabase(QStringLiteral("benchlayout"));
    ConnectDBObjectToTestServer(db, QStringLiteral("Administrator"), QStringLiteral("bench-signature"));
    if (!DBObject()->Connected()) {
        std::fprintf(stderr, "not connected\n");
        return 1;
    }
    DBObject()->FSecurityLevel = 100;
    // Nothing may wait on a window here.
    TvqScriptedResponder responder;
    TvqScopedResponder scope(responder);
    const auto side = TestConnection(db);
    CreateReferenceTables(*side);
    // Each key's lookup over its own resource pair, as a configured database has them.
    for (int k = 1; k <= 60; ++k)
        side->Exec(
            QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"SecurityLevel\") VALUES "
                           "('Ref%1LU', 'SELECT \"Name\", \"ID\" FROM \"Ref%2\" WHERE \"ID\" = %d', 0), "
                           "('Ref%1LUList', 'SELECT \"Name\", \"ID\" FROM \"Ref%2\" ORDER BY \"Name\"', 0)")
                .arg(k)
                .arg((k - 1) % 6 + 1));
    side->Exec(CreateWideTableSQL(QStringLiteral("Wide40"), 40, 6));
    side->Exec(CreateWideTableSQL(QStringLiteral("Wide160"), 160, 24));
    // Its worst-case row is past the page's limit; the rows it holds here are small.
    side->Exec(QStringLiteral("SET SESSION innodb_strict_mode = 0"));
    side->Exec(CreateWideTableSQL(QStringLiteral("Wide640"), 640, 60));
    for (const char *table : {"Wide40", "Wide160", "Wide640"})
        side->Exec(
            QStringLiteral(
                "INSERT INTO \"%1\" (\"ID\", \"Name\", \"Ref1ID\", \"Ref2ID\") VALUES (1, 'First', 5, 7)")
                .arg(QLatin1String(table)));
    const double cold = Time(QStringLiteral("Wide40"), 1);
    Time(QStringLiteral("Wide40")); // the warm figures come after every cache has been filled
    const int sizes[] = {40, 160, 640};
    double ms[3] = {};
    for (int i = 0; i < 3; ++i)
        ms[i] = Time(QStringLiteral("Wide%1").arg(sizes[i]));
    // The exponent k of ms = a * columns^k, fitted by least squares on the logarithms.
    double mx = 0, my = 0;
    for (int i = 0; i < 3; ++i) {
        mx += std::log(double(sizes[i])) / 3;
        my += std::log(std::max(ms[i], 0.001)) / 3;
    }
    double sxy = 0, sxx = 0;
    for (int i = 0; i < 3; ++i) {
        const double dx = std::log(double(sizes[i])) - mx;
        sxy += dx * (std::log(std::max(ms[i], 0.001)) - my);
        sxx += dx * dx;
    }
    std::printf("RATIO layout_cold_40_ms %.1f\n", cold);
    std::printf("RATIO layout_cold_40_ms_goal 150\n");
    std::printf("RATIO layout_40_ms %.1f\n", ms[0]);
    std::printf("RATIO layout_40_ms_goal 150\n");
    std::printf("RATIO layout_160_ms %.1f\n", ms[1]);
    std::printf("RATIO layout_160_ms_goal 600\n");
    std::printf("RATIO layout_640_ms %.1f\n", ms[2]);
    std::printf("RATIO layout_640_ms_goal 2400\n");
    std::printf("RATIO layout_160_over_40 %.2f\n", ms[0] > 0 ? ms[1] / ms[0] : 0.0);
    std::printf("RATIO layout_160_over_40_goal 4\n");
    std::printf("RATIO layout_growth %.2f\n", sxx > 0 ? sxy / sxx : 0.0);
    std::printf("RATIO layout_growth_goal 1.15\n");
    AppExiting = true;
    DBObject()->Disconnect();
    return 0;
}
