#pragma once

// Routes Little CMS's error messages to Qt's debug output (category "tarvik.lcms").
// Installed once per process; every code that opens profiles or builds transforms calls it.
class Qv_LcmsLog
{
public:
    static void install();
};
