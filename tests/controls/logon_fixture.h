// Log-on tests: each runs with the layers started, on settings of its own, with a scripted
// responder answering every question, the modal windows worked by the test's drivers in the order they open,
// and the database object connected to this program's test database with a People table of the test's own.
#pragma once

#include "controls/uBaseInputForm.h"
#include "controls/uControlsHooks.h"
#include "data/uDataHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class TvqDBLogOnForm;

// Settings, key and installation files in a folder of the test's own; no database.
// Each modal window that opens takes the next driver; it answers the window's result.
using TDriver = std::function<int(QDialog &)>;

class TDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    QStringList Told(TvqDialogKind aKind) const;

    QList<TDriver> Drivers;
    QStringList Opened; // class names of the modal windows shown

    TScopedSeam<TvqDataSeam> DataHooks{DataSeam()};
    TScopedSeam<TvqControlsSeam> ControlsHooks{ControlsSeam()};
    TScopedSeam<TvqModalRunner> ModalRunner{InputFormModalRunner()};
    TScopedSeam<std::function<void()>> Terminate{TerminateApplicationRunner()};
    TvqScriptedResponder Responder;
    std::unique_ptr<TvqScopedResponder> Scope;
    bool TerminateRequested = false;
    QTemporaryDir Dir;

    // The cost of the hashes made while a test runs.
    static constexpr int TestPasswordHashCost = 2000;
    // The default log-on password of the test's installation file.
    static inline const QString DefaultPassword = QStringLiteral("Start#123");
};

class TLogOnTest : public TDialogTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    static QString TestDatabase();
    void Connect();
    // A People row; a null aStored leaves the password NULL.
    int AddPerson(const QString &aFirst, const QString &aLast, const QVariant &aStored, int aLevel,
                  bool aCurrent = true);
    QString StoredPassword(int aID);
    TEngineConnection &Side();

    // A driver of the log-on dialog: picks the name, types the password (key by key), then runs aThen.
    static TDriver LogOnAs(const QString &aName, const QString &aPassword,
                           std::function<void(TvqDBLogOnForm &)> aThen = nullptr);

  private:
    std::unique_ptr<TEngineConnection> FSide;
};
