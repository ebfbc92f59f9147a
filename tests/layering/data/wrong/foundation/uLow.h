// A lower unit that wrongly reaches up.
#pragma once

#include "data/uHigh.h"
#include "platform/rtl/Format.h"
