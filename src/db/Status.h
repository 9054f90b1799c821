// The status codes the statement functions return (0, 1403 for no row, a
// negative Oracle error number) and the test for a row fault, for their
// callers. The codes are the engine layer's; the layers above the database
// units take them from here.
#pragma once

#include "db/engine/DbStatus.h"
