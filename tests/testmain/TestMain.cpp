// Shared test entry: every test program runs headless inside one QApplication.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {
// Also in cmake/Halden.cmake (SKIP_RETURN_CODE).
constexpr int HaldenSkipReturnCode = 77;
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Settings and per-user files of each test program live in its own temporary home, so test
    // programs running side by side never share a settings file. (Qt's test mode would send them
    // all to one shared ~/.qttest folder.)
    // The system zone named once, so date-time conversions do not look up /etc/localtime per value.
    if (qgetenv("TZ").isEmpty())
        qputenv("TZ", ":/etc/localtime");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halden"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // A program whose tests passed but some skipped says so by its own code, which ctest reports as
    // "Not Run" (SKIP_RETURN_CODE): a skipped test is never taken for a passed one.
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        result = HaldenSkipReturnCode;
#ifdef __SANITIZE_ADDRESS__
    // Leaks are looked for while the application still stands: its teardown unloads plugins whose
    // thread-local storage then crashes the checker's own tracer at exit, on a loaded machine.
    __lsan_do_leak_check();
#endif
    return result;
}
