/*
 * A test plug-in "tp_child" registered for api 11 with a same-named module.
 */
#include "TestModule.h"

TEST_PLUGIN("tp_child", 11);
