// A higher unit; reaching down is fine.
#pragma once

#include "../foundation/uLow.h"
