// The guard of user-interface entry points: errors shown through the seam, the silent abort,
// engine errors offered to the triage first.
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Guard.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Seam.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Action runs inside GuardedCall and TriageHandles is fed to the triage hook; the remaining fields
// are what must be seen afterwards.
struct TGuardCase
{
    const char *Name;
    std::function<void()> Action;
    QString Shown; // '' when nothing is shown
    bool TriageHandles;
    bool Finished;
    bool Triaged;
};

class Guard : public ::testing::TestWithParam<TGuardCase>
{
  protected:
    // The hooks set through it capture locals of the test body by reference, so nothing may call
    // them once that body has returned.
    TScopedSeam<TPlatformSeam> Seam{PlatformSeam()};
};

TEST_P(Guard, ReportsAsExpected)
{
    const TGuardCase &c = GetParam();
    QStringList shown;
    bool triaged = false;
    Seam->ShowError = [&](const QString &message) { shown << message; };
    // The hook takes an EEngineError only, so a plain EDatabaseError must reach ShowError without
    // passing here.
    Seam->EngineErrorTriage = [&](const EEngineError &) {
        triaged = true;
        return c.TriageHandles;
    };
    EXPECT_EQ(GuardedCall(c.Action), c.Finished);
    // The whole list is compared, so a message shown twice fails just as a missing one does.
    EXPECT_EQ(shown, c.Shown.isEmpty() ? QStringList() : QStringList{c.Shown});
    EXPECT_EQ(triaged, c.Triaged);
}

// An engine error handled by the triage shows nothing, yet Finished is still false: the action was
// cut short either way.
const TGuardCase GuardCases[] = {
    {"Success", [] {}, "", false, true, false},
    {"SilentAbort", [] { Abort(); }, "", false, false, false},
    {"DataLayerError", [] { throw EDatabaseError(QStringLiteral("Field 'X' not found")); },
     "Field 'X' not found", false, false, false},
    {"EngineErrorHandledByTriage",
     [] { throw EEngineError(TEngineErrorClass::LostConnection, QStringLiteral("gone")); }, "", true, false,
     true},
    {"EngineErrorLeftByTriage",
     [] { throw EEngineError(TEngineErrorClass::RowLocked, QStringLiteral("locked")); }, "locked", false,
     false, true},
    {"StandardException", [] { throw std::runtime_error("bad"); }, "bad", false, false, false},
    {"AnythingElse", [] { throw 42; }, "An unknown error occurred.", false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Errors, Guard, ::testing::ValuesIn(GuardCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(GuardDefaults, WithAnEmptySeamTheErrorGoesToTheLog)
{
    TScopedSeam<TPlatformSeam> seam(PlatformSeam());
    *seam = {};
    // With the hooks cleared the exception must still be held back and reported as false.
    EXPECT_FALSE(GuardedCall([] { throw EEngineError(TEngineErrorClass::Other, QStringLiteral("logged")); }));
}

} // namespace
