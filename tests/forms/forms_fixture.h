// Forms tests: settings in a folder of the test's own, a scripted responder answering every
// question, modal windows worked by the test's drivers, and (for the database tests) the database
// object connected to this program's own test database.
#pragma once

#include "controls/uBaseInputForm.h"
#include "data/uDataHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using TFormDriver = std::function<int(QDialog &)>;

class TFormsTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    QStringList Told(TvqDialogKind aKind) const;

    QList<TFormDriver> Drivers;
    TScopedSeam<TvqDataSeam> DataHooks{DataSeam()};
    TScopedSeam<TvqModalRunner> ModalRunner{InputFormModalRunner()};
    TvqScriptedResponder Responder;
    std::unique_ptr<TvqScopedResponder> Scope;
    QTemporaryDir Dir;
};

class TFormsDBTest : public TFormsTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
    static QString TestDatabase();
    TEngineConnection &Side();

  private:
    std::unique_ptr<TEngineConnection> FSide;
};
