/*
 * Gives each test its own settings and data folders and copies Qt log messages into its Trace
 * list. A Qt message handler is a plain function without an object, so the list and the earlier
 * handler are held in file-level pointers, which allows one active collector at a time.
 */
#include "settings_fixture.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

namespace {
QStringList *CurrentTrace = nullptr;
QtMessageHandler PreviousHandler = nullptr;

void Collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (CurrentTrace)
        CurrentTrace->append(message);
    if (PreviousHandler)
        PreviousHandler(type, context, message);
}
} // namespace

void TTraceCollector::Start(QStringList &aTrace)
{
    CurrentTrace = &aTrace;
    // Start and Stop must alternate: a second Start would get Collect back as PreviousHandler, and
    // Collect would then call itself without end.
    PreviousHandler = qInstallMessageHandler(Collect);
    QLoggingCategory::setFilterRules(QStringLiteral("halden.trace.info=true"));
}

void TTraceCollector::Stop()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(PreviousHandler);
    CurrentTrace = nullptr;
}

void TSettingsTest::SetUp()
{
    ASSERT_TRUE(Dir.isValid());
    // Test mode would send every test program to one shared folder; use this test's own.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_CONFIG_HOME", ConfigFolder().toUtf8());
    qputenv("XDG_DATA_HOME", (Dir.path() + QStringLiteral("/data")).toUtf8());
    qunsetenv("HALDEN_INSTALLATION_FILE");
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, ConfigFolder());
        QSettings::setPath(format, QSettings::SystemScope, Dir.path() + QStringLiteral("/system"));
    }
    FTraceCollector.Start(Trace);
}

void TSettingsTest::TearDown()
{
    FTraceCollector.Stop();
}

QString TSettingsTest::FileText(const QString &aFileName)
{
    QFile f(aFileName);
    // A file that cannot be opened reads like an empty one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
