// What a generated edit layout costs: a business-object edit layout for a table of 40 columns of
// mixed types with 6 foreign keys, made over its loaded record and shown, against the same for 160
// columns with 24 foreign keys, best of five on the tests' server. Goals: 40 columns under 150 ms,
// and the cost linear in the columns (160 columns about 4 times 40). Printed as
// "RATIO layout_40_ms", "RATIO layout_160_ms" and "RATIO layout_160_over_40" with their goals.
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
#include <cstdio>

namespace {

qint64 Time(const QString &aTable)
{
    TvqLiveQuery q(nullptr, aTable);
    qint64 best = -1;
    for (int run = 0; run < 5; ++run) {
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
        const qint64 ms = t.elapsed();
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
    for (int k = 1; k <= 24; ++k)
        side->Exec(
            QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"SecurityLevel\") VALUES "
                           "('Ref%1LU', 'SELECT \"Name\", \"ID\" FROM \"Ref%2\" WHERE \"ID\" = %d', 0), "
                           "('Ref%1LUList', 'SELECT \"Name\", \"ID\" FROM \"Ref%2\" ORDER BY \"Name\"', 0)")
                .arg(k)
                .arg((k - 1) % 6 + 1));
    side->Exec(CreateWideTableSQL(QStringLiteral("Wide40"), 40, 6));
    side->Exec(CreateWideTableSQL(QStringLiteral("Wide160"), 160, 24));
    for (const char *table : {"Wide40", "Wide160"})
        side->Exec(
            QStringLiteral(
                "INSERT INTO \"%1\" (\"ID\", \"Name\", \"Ref1ID\", \"Ref2ID\") VALUES (1, 'First', 5, 7)")
                .arg(QLatin1String(table)));
    Time(QStringLiteral("Wide40")); // the first layout pays for the catalog and the caches
    const qint64 ms40 = Time(QStringLiteral("Wide40"));
    const qint64 ms160 = Time(QStringLiteral("Wide160"));
    std::printf("RATIO layout_40_ms %lld\n", static_cast<long long>(ms40));
    std::printf("RATIO layout_40_ms_goal 150\n");
    std::printf("RATIO layout_160_ms %lld\n", static_cast<long long>(ms160));
    std::printf("RATIO layout_160_over_40 %.2f\n", ms40 > 0 ? double(ms160) / double(ms40) : 0.0);
    std::printf("RATIO layout_160_over_40_goal 4\n");
    AppExiting = true;
    DBObject()->Disconnect();
    return 0;
}
