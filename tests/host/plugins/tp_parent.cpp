// Its module is named after the library, so a "submodule" list of this library lands below it.
#include "TestModule.h"

TEST_PLUGIN("tp_parent", 11);
