// The program's own start reaching into the tests for a helper.
#include "app/Qv_Tarvik_Application.h"
#include "tests/support/LeakCheckLibraries.h"
