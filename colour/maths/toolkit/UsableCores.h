#pragma once

// The cores this process may run on (an affinity set by taskset included), at least 1.
int usableCores();
