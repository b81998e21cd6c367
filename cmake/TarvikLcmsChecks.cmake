# The tetrahedral plug-in calls Little CMS's pipeline optimiser, which the library exports for
# plug-ins but its headers (2.14) do not declare; the plug-in declares it itself. A C function's
# name carries no signature, so a wrong declaration would link and then pass its arguments
# wrongly. This compiles the plug-in's very declaration beside Little CMS's headers (a header
# that declares it otherwise fails to compile) and runs it on a pipeline of three curves, which
# the optimiser joins into one stage of three inputs and three outputs with the same values.

include(CheckCXXSourceRuns)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_INCLUDES "${PROJECT_SOURCE_DIR}")
set(CMAKE_REQUIRED_LIBRARIES PkgConfig::LCMS2)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_runs([=[
#include "colour/profiles/lcms/LcmsOptimizePipeline.h"

#include <lcms2.h>

#include <cstdlib>

int main()
{
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsToneCurve* gamma = cmsBuildGamma(context, 2.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsPipeline* lut = cmsPipelineAlloc(context, 3, 3);
    cmsStage* stage = cmsStageAllocToneCurves(context, 3, curves);
    bool ok = gamma && lut && stage && cmsPipelineInsertStage(lut, cmsAT_END, stage);
    cmsUInt16Number in[3] = {0x8000, 0x4000, 0xffff}, before[3] = {}, after[3] = {};
    if (ok)
        cmsPipelineEval16(in, before, lut);
    cmsUInt32Number inFormat = TYPE_RGB_16, outFormat = TYPE_RGB_16, flags = 0;
    ok = ok && _cmsOptimizePipeline(context, &lut, INTENT_PERCEPTUAL, &inFormat, &outFormat, &flags) && lut &&
         cmsPipelineInputChannels(lut) == 3 && cmsPipelineOutputChannels(lut) == 3 &&
         inFormat == TYPE_RGB_16 && outFormat == TYPE_RGB_16 && (flags & cmsFLAGS_NOOPTIMIZE) == 0;
    if (ok)
        cmsPipelineEval16(in, after, lut);
    for (int c = 0; c < 3; ++c)
        ok = ok && std::abs(int(before[c]) - int(after[c])) <= 2 && (c == 2 ? after[c] == 0xffff : after[c] < in[c]);
    if (lut)
        cmsPipelineFree(lut);
    if (gamma)
        cmsFreeToneCurve(gamma);
    cmsDeleteContext(context);
    return ok ? 0 : 1;
}
]=] TARVIK_LCMS_OPTIMIZE_PIPELINE)
cmake_pop_check_state()

if(NOT TARVIK_LCMS_OPTIMIZE_PIPELINE)
    message(FATAL_ERROR
        "Little CMS does not export _cmsOptimizePipeline as colour/profiles/lcms/LcmsOptimizePipeline.h "
        "declares it (or it does not optimise a pipeline of curves); the tetrahedral plug-in depends on it. "
        "See CMakeFiles/CMakeError.log.")
endif()
