// The firm's day in the running program, as the road test does it (tests/app/road_fixture.h), timed:
// each step, a record opened from a grid cold and warm, the invoice's twenty lines entered and
// posted, its PDF, and the whole day (the figures named in TRoadDayTest::Times). Printed as
// "RATIO road_<figure>_ms" lines with their goals beside them, only for a day that passed. Needs the tests'
// server: run it as the road test runs, with the HALDEN_TEST_REMOTE_* (and mail peers')
// variables ./test.sh sets.
#include "tests/app/road_fixture.h"

#include <cstdio>

namespace {

void Figure(const QString &aName, qint64 aValue, qint64 aGoal = -1)
{
    std::printf("RATIO road_%s_ms %lld\n", qPrintable(aName), static_cast<long long>(aValue));
    if (aGoal >= 0)
        std::printf("RATIO road_%s_ms_goal %lld\n", qPrintable(aName), static_cast<long long>(aGoal));
    std::fflush(stdout);
}

} // namespace

using RoadBench = TRoadDayTest;

TEST_F(RoadBench, TheFirmsDay)
{
    RunDay();
    // A figure of a day that failed or was cut short measures something else.
    if (HasFailure() || IsSkipped())
        return;
    const QHash<QString, qint64> goals{{QStringLiteral("record_from_grid_cold"), 150},
                                       {QStringLiteral("record_from_grid_warm"), 30},
                                       {QStringLiteral("invoice_lines"), 1500},
                                       {QStringLiteral("invoice_pdf"), 300},
                                       {QStringLiteral("day"), 8000}};
    for (const auto &[name, ms] : std::as_const(Times))
        Figure(name, ms, goals.value(name, -1));
}
