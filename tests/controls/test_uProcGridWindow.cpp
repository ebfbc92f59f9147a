// The window of a procedure's result rows: made once and reused, every cell shown as text, kept on
// the screen, and closing it runs what the caller asked for.
#include "controls/uControlsHooks.h"
#include "controls/uProcGridWindow.h"
#include "data/uDataHooks.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Seam.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks the result window twice, once by calling ShowProcGridWindow directly and once through the
// hook that the data layer calls. Both tests take their rows from this helper, which builds a
// two-column result by hand, so each row passed in should hold two values. Both also count how
// often the close callback runs.
TEngineResult Rows(const QVector<QVector<QVariant>> &aRows)
{
    TEngineResult r;
    TEngineColumn a;
    a.Name = QStringLiteral("A");
    TEngineColumn b;
    b.Name = QStringLiteral("B");
    r.Columns = {a, b};
    r.Rows = aRows;
    return r;
}

} // namespace

TEST(ProcGridWindow, ShowsTheRowsOnTheScreenAndClosingLetsTheProcedureGo)
{
    int closed = 0;
    // The null first argument means there is no window to reuse. The byte array is given its
    // length because it starts with a zero byte, at which a plain C string would end.
    std::unique_ptr<QWidget> window(
        ShowProcGridWindow(nullptr, QStringLiteral("Summary"),
                           Rows({{1, QStringLiteral("O'Brien \"x\"")}, {2, QByteArray("\x00\x01", 2)}}),
                           [&closed] { ++closed; }));
    auto *grid = qobject_cast<TvqProcGridWindow *>(window.get());
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("Summary"));
    EXPECT_EQ(grid->objectName(), QStringLiteral("DBProcGrid"));
    ASSERT_EQ(grid->Grid->rowCount(), 2);
    EXPECT_EQ(grid->Grid->horizontalHeaderItem(1)->text(), QStringLiteral("B"));
    EXPECT_EQ(grid->Grid->item(0, 1)->text(), QStringLiteral("O'Brien \"x\""));
    // Binary values are shown as a fixed mark, not as their bytes.
    EXPECT_EQ(grid->Grid->item(1, 1)->text(), QStringLiteral("(BLOB)"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(grid->frameGeometry().height(), screen.height());
    EXPECT_LE(grid->width(), screen.width());

    // A second run reuses the window with the new title and rows.
    EXPECT_EQ(ShowProcGridWindow(window.get(), QStringLiteral("Again"), Rows({{3, QStringLiteral("z")}}), {}),
              window.get());
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("Again"));
    EXPECT_EQ(grid->Grid->rowCount(), 1);
    // The second run passed no callback, yet the count is 1: the first run's callback is neither
    // lost by the reuse nor run twice.
    grid->close();
    EXPECT_EQ(closed, 1);
}

TEST(ProcGridWindow, TheDatabaseObjectsProcedureRowsOpenInTheWindowNotAMessage)
{
    TScopedSeam<TvqDataSeam> seam{DataSeam()};
    // Installs the hook that the next line requires.
    StartControls();
    ASSERT_TRUE(DataSeam().ProcDataGrid);
    int closed = 0;
    DataSeam().ProcDataGrid(QStringLiteral("Running Procedure: Totals"), Rows({{1, QStringLiteral("a")}}),
                            [&closed] { ++closed; });
    // A QPointer turns null when its object is deleted, so it can still be tested after the window
    // is gone.
    QPointer<TvqProcGridWindow> shown;
    // The hook's caller keeps no window from it, so the window is found among the visible
    // top-level ones by type and title.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *g = qobject_cast<TvqProcGridWindow *>(w);
            g && g->isVisible() && g->windowTitle() == QStringLiteral("Running Procedure: Totals"))
            shown = g;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Grid->rowCount(), 1);
    shown->close();
    EXPECT_EQ(closed, 1);
    // No event loop runs in the test, so the pending deletion is carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the window goes with its close";
}
