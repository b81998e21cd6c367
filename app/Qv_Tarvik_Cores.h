#pragma once

// The processor cores the program's conversions may share out their work over.
class Qv_Tarvik_Cores
{
public:
    // The cores this process may run on (its CPU affinity, so that a process limited to some
    // cores uses those), at least 1.
    static int usable();
};
