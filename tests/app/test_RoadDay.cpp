// The road: the firm's whole day done in the running program through its own windows, over a new
// database the program made (tests/app/road_fixture.h). Screenshots of every step are left in
// screenshots/RoadDay.TheFirmsDay/ beside the test programs.
#include "tests/app/road_fixture.h"

#include <QTest>

using RoadDay = TRoadDayTest;

TEST_F(RoadDay, TheFirmsDay)
{
    RunDay();
}
