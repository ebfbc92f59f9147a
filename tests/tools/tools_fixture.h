// Tools tests: the forms tests' settings, responder and modal drivers, with every layer started up
// to the tools; the database tests have the database object connected to this program's own
// test database.
#pragma once

#include "tests/forms/forms_fixture.h"

class TToolsTest : public TFormsTest
{
  protected:
    void SetUp() override;
};

class TToolsDBTest : public TFormsDBTest
{
  protected:
    void SetUp() override;
    // Waits until only the database object works in the test database (a closed side session
    // leaves the server's list a moment later).
    void OnlySession();
};
