// Each test runs on settings, key and installation files in a folder of its own, so the
// tests of this folder never meet each other's (or a person's) files.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Collects the trace lines written between Start and Stop; the handler before it still sees them.
class TTraceCollector
{
  public:
    void Start(QStringList &aTrace);
    void Stop();
};

class TSettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    QString ConfigFolder() const { return Dir.path() + QStringLiteral("/config"); }
    // The text of a file, to prove what is (not) stored in it.
    static QString FileText(const QString &aFileName);
    // The trace lines written while the test ran.
    QStringList Trace;

    QTemporaryDir Dir;

  private:
    TTraceCollector FTraceCollector;
};
