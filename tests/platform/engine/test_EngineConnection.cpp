// Sessions on the shared private test server: parameters, typed results, errors, procedures, locks.
#include "tests/support/ServerFixture.h"

#include <QDateTime>

TEST(EngineConnection, Smoke)
{
    std::unique_ptr<TEngineConnection> c;
    ASSERT_ENGINE(c = TestConnection());
    TEngineResult r;
    ASSERT_ENGINE(r = c->Query("SELECT 1 AS One, 'x' || 'y' AS Two, @@sql_mode AS M"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toInt(), 1);
    EXPECT_EQ(r.Rows[0][1].toString(), "xy");
    qDebug() << r.Rows[0][2];
}
