// The forecast window's "Activate": a series of 100,000 rows made and shown in its grid, against
// the same series of 16,000 (how it grows). Goal: 100,000 rows under 1 s. Figures are printed as
// "RATIO <name> <value>" lines (_ms for milliseconds), each goal beside its figure as
// "RATIO <name>_goal".
#include "controls/uComboBoxes.h"
#include "forms/uGridForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 3;

void Print(const char *aName, double aValue, double aGoal = -1)
{
    std::printf("RATIO %s %.3f\n", aName, aValue);
    if (aGoal >= 0)
        std::printf("RATIO %s_goal %.3f\n", aName, aGoal);
    std::fflush(stdout);
}

// The median time of an "Activate" of aCount rows, in milliseconds.
double ActivateMs(int aCount)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        TvqForecastsEntryGrid form(nullptr, QStringLiteral("BenchForecast"));
        form.resize(1000, 700);
        form.show();
        form.edtName->setText(QStringLiteral("Sales plan"));
        form.dtStart->setDate(QDate(2026, 1, 31));
        form.PeriodLookup->addItem(QStringLiteral("Daily"));
        form.PeriodLookup->setCurrentIndex(0);
        form.edtCountEntries->setText(QString::number(aCount));
        form.edtValueStart->setText(QStringLiteral("100"));
        form.edtValueEnd->setText(QStringLiteral("50"));
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        form.ActivateAndInsertIntoGridClick(nullptr);
        QApplication::processEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No database here: nothing may wait on a window.
    TvqScriptedResponder responder;
    TvqScopedResponder scope(responder);
    const double small = ActivateMs(16000);
    const double large = ActivateMs(100000);
    Print("forecast_activate_16000_ms", small);
    Print("forecast_activate_100000_ms", large, 1000);
    return 0;
}
