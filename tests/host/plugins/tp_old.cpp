// A plug-in written for an api the host no longer supports.
#include "TestModule.h"

TEST_PLUGIN("tp_old", 10);
