// Generated into a build tree.
#include "tests/support/WorkDeadline.h"
