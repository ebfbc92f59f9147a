#include "tools_fixture.h"

#include "comms/uCommsHooks.h"
#include "tools/uToolsHooks.h"
#include "views/uViewsHooks.h"

void TToolsTest::SetUp()
{
    TFormsTest::SetUp();
    StartViews();
    StartComms();
    StartTools();
}

void TToolsDBTest::SetUp()
{
    TFormsDBTest::SetUp();
    StartViews();
    StartComms();
    StartTools();
}
