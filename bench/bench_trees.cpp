// What a framework tree of 50,000 nodes costs to build from its node SQL: the query, the nodes and
// the view's first layout, timed over the best of five refreshes on the tests' server. Goal: well
// under a second, for the build and for a filter over it. Printed as "RATIO tree_50k_ms" and
// "RATIO tree_50k_filter_ms", each with its goal.
#include "data/uDB.h"
#include "forms/uTrees.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ConnectDBObjectToTestServer(CreateTestDatabase(QStringLiteral("benchtree")),
                                QStringLiteral("Administrator"), QStringLiteral("bench-signature"));
    if (!DBObject()->Connected()) {
        std::fprintf(stderr, "not connected\n");
        return 1;
    }
    QWidget holder;
    holder.resize(600, 800);
    auto *tree = new TvqVirtualTree(&holder, nullptr, QStringLiteral("BenchTree"));
    tree->AddFiltering();
    // Each node under the node of a tenth of its number: a deep, wide hierarchy.
    tree->AddSQLStr(
        QStringLiteral("Nodes"),
        QStringLiteral("SELECT CAST(seq AS CHAR) AS PositionID, CAST(seq DIV 10 AS CHAR) AS ParentID, "
                       "CONCAT('Node number ', seq) AS Title, seq AS ID, seq MOD 50 AS StateID, "
                       "'People' AS TableName FROM seq_1_to_50000 ORDER BY seq"));
    holder.show();
    qint64 best = -1;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        tree->Refresh();
        tree->doItemsLayout();
        QCoreApplication::processEvents();
        const qint64 ms = t.elapsed();
        if (tree->Model()->NodeCount() != 50000) {
            std::fprintf(stderr, "wrong node count %d\n", tree->Model()->NodeCount());
            return 1;
        }
        best = best < 0 ? ms : std::min(best, ms);
    }
    QElapsedTimer f;
    f.start();
    tree->FilterTree(QStringLiteral("number 4999"));
    std::printf("RATIO tree_50k_ms %lld\n", static_cast<long long>(best));
    std::printf("RATIO tree_50k_ms_goal 1000\n");
    std::printf("RATIO tree_50k_filter_ms %lld\n", static_cast<long long>(f.elapsed()));
    std::printf("RATIO tree_50k_filter_ms_goal 1000\n");
    AppExiting = true;
    DBObject()->Disconnect();
    return 0;
}
