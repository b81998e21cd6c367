// A benchmark builds its input with the tests' fixture writer, as it may.
#include "tests/support/TiffFixture.h"
