#pragma once

#include <lcms2_plugin.h>

// Little CMS's pipeline optimiser, which it exports for plug-ins though its 2.14 headers do not
// declare it. A C function carries no signature in its name, so a declaration that disagreed
// with the library's would still link and then pass its arguments wrongly: the build checks
// this very declaration against the library it links (cmake/TarvikLcmsChecks.cmake), by
// compiling it beside the library's headers and running it on a small pipeline.
extern "C" cmsBool _cmsOptimizePipeline(cmsContext ContextID, cmsPipeline** PtrLut, cmsUInt32Number Intent,
                                        cmsUInt32Number* InputFormat, cmsUInt32Number* OutputFormat,
                                        cmsUInt32Number* dwFlags);
