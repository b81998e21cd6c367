// A fuzz target taking a test helper by a path relative to itself.
#include "FuzzSupport.h"
#include "../tests/support/WorkDeadline.h"
