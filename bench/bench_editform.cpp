// What opening a record from the grid costs: the business object of a 40-column table (mixed types,
// 6 foreign keys) docks its edit form beside the grid and opens a record (the form and its layout
// made, the record loaded and shown), then opens a second record in the same form, on the tests'
// server. The first open in the process (catalog, caches and the form's code all cold) is
// "editform_cold_open_ms"; then, after a warm-up, best of five fresh business objects:
// "editform_first_open_ms" and "editform_second_open_ms". Goals: cold and warm first open under
// 150 ms, the second under 30 ms; each printed beside its figure.
#include "bench/bench_fixture.h"
#include "bench/widetable_fixture.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/support/ServerFixture.h"

#include <QElapsedTimer>
#include <QSplitter>
#include <cstdio>

namespace {

const QString Table = QStringLiteral("Wide40");

struct TTimes
{
    qint64 First = -1;
    qint64 Second = -1;
};

TTimes Time(int aRuns)
{
    TTimes best;
    for (int run = 0; run < aRuns; ++run) {
        BusinessObjectList()->FreeBOs();
        BusinessObjectList()->CreateNormalBO(Table);
        TvqBusinessObject *bo = BusinessObjectByName(Table);
        QSplitter holder;
        auto *grid = new QWidget(&holder);
        holder.addWidget(grid);
        holder.resize(1200, 900);
        holder.show();
        // The grid's window is on screen before a record is opened from it.
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        bo->SetParent(&holder);
        bo->SetID(2);
        QCoreApplication::processEvents();
        const qint64 first = t.elapsed();
        t.restart();
        bo->SetID(3);
        QCoreApplication::processEvents();
        const qint64 second = t.elapsed();
        best.First = best.First < 0 ? first : std::min(best.First, first);
        best.Second = best.Second < 0 ? second : std::min(best.Second, second);
        // The form goes with its business object, before the window it is docked in.
        BusinessObjectList()->FreeBOs();
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchProcess process(argc, argv);
    const QString db = StartBench(QStringLiteral("bencheditform"));
    if (db.isEmpty())
        return 1;
    const auto side = TestConnection(db);
    CreateReferenceTables(*side);
    side->Exec(CreateWideTableSQL(Table, 40, 6));
    side->Exec(
        QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"Name\", \"Ref1ID\", \"Ref2ID\") VALUES (2, 'First', 5, "
                       "7), (3, 'Second', 6, 8)")
            .arg(Table));
    side->Exec(QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"DisplayScript\", "
                              "\"ListScript\", \"ViewScript\") VALUES ('%1', 'N', ' SELECT \"Name\", ID FROM "
                              "\"%1\" WHERE ID = %d ', ' SELECT \"Name\", ID FROM \"%1\" ORDER BY Name ', "
                              "' SELECT T.* FROM \"%1\" T %s ')")
                   .arg(Table));
    ReconnectBench(db);
    const TTimes cold = Time(1);
    Time(5); // the warm figures come after every cache has been filled
    const TTimes times = Time(5);
    std::printf("RATIO editform_cold_open_ms %lld\n", static_cast<long long>(cold.First));
    std::printf("RATIO editform_cold_open_ms_goal 150\n");
    std::printf("RATIO editform_first_open_ms %lld\n", static_cast<long long>(times.First));
    std::printf("RATIO editform_first_open_ms_goal 150\n");
    std::printf("RATIO editform_second_open_ms %lld\n", static_cast<long long>(times.Second));
    std::printf("RATIO editform_second_open_ms_goal 30\n");
    EndBench();
    return 0;
}
