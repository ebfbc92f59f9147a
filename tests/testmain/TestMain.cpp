// Shared test entry: every test program runs headless inside one QApplication.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
