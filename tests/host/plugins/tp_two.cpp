// Two plug-ins in one library; the host must create them in this order.
#include "TestModule.h"

TEST_PLUGIN("tp_second", 11);
TEST_PLUGIN("tp_first", 12);
