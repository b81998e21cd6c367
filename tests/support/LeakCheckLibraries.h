#pragma once

// In a build with AddressSanitizer, keeps every shared library that is loaded now in memory
// until the process ends. The leak check runs at exit; a library unloaded before it (Mesa
// unloads its OpenGL driver when the X display closes) leaves allocations the check can no
// longer name, so the suppressions of system libraries cannot match them and the program is
// blamed. Elsewhere it does nothing.
void keepLibrariesForLeakCheck();
