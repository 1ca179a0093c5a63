// What the tests of the desktop backends share: cases that hold for every
// backend (backend_contract_test.cpp), run by each backend's own test program,
// which gives them its backend and a clock true to the millisecond.
#pragma once

#include "toolkit/toolkit.h"

toolkit::Platform& BackendUnderTest();
// Seconds from any fixed start.
double SecondsNow();
