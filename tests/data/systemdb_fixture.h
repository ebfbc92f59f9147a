// The database object of the test program, connected once to a data database and its system
// database on the tests' server; each test starts with the layers started, an empty settings
// store, a dialog responder in place of the windows and the trace collected, and the data layer's
// seam is put back as it was afterwards.
#pragma once

#include "data/uDataHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Seam.h"
#include "settings_fixture.h"
#include "tests/support/ScriptedResponder.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class TSystemDBTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The session of the database object.
    static TEngineConnection &Connection();
    // Rows of ConfigurationSettings for (section, key) as "StaffID=Value", ordered by owner.
    static QStringList SettingRows(const QString &aSection, const QString &aKey);
    static int SettingRowCount();
    // The logged-on user the per-user rows belong to.
    static constexpr int TestUserID = 7;

    TScopedSeam<TvqDataSeam> DataHooks{DataSeam()};
    TvqScriptedResponder Responder;
    QStringList Trace;
    QStringList MessageLog; // "Class: text"

  private:
    std::unique_ptr<TvqScopedResponder> FScope;
    TTraceCollector FTraceCollector;
};

// Turns the database flag off for its lifetime, as after a lost connection.
class TOffline
{
  public:
    TOffline();
    ~TOffline();
    TOffline(const TOffline &) = delete;
    TOffline &operator=(const TOffline &) = delete;

  private:
    bool FWas;
};
