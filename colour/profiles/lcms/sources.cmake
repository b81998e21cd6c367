list(APPEND TARVIK_PROFILES_SOURCES
    lcms/Qv_LcmsLog.h lcms/Qv_LcmsLog.cpp
    lcms/IccTagParse.h lcms/IccTagParse.cpp
    lcms/Qv_ColorProfile_LCMS.h lcms/Qv_ColorProfile_LCMS.cpp
    lcms/LcmsSharedBytes.h lcms/LcmsSharedBytes.cpp
    lcms/Qv_LcmsTabulatedExact.h lcms/Qv_LcmsTabulatedExact.cpp
    lcms/Qv_LcmsTetrahedral16.h lcms/Qv_LcmsTetrahedral16.cpp
    lcms/LcmsIntentRecords.h lcms/LcmsIntentRecords.cpp
    lcms/LcmsTetrahedralTable.h lcms/LcmsTetrahedralTable.cpp
    lcms/LcmsOptimizePipeline.h
    lcms/LcmsParallelGrid.h lcms/LcmsParallelGrid.cpp
    lcms/LcmsOneInputTable.h lcms/LcmsOneInputTable.cpp
    lcms/Qv_LcmsPlainFormats.h
    lcms/LcmsMatrixShaperEncoder.h lcms/LcmsMatrixShaperEncoder.cpp
    lcms/LcmsXyzWordLab.h lcms/LcmsXyzWordLab.cpp
    lcms/DeclaredProfiles.h lcms/DeclaredProfiles.cpp
)

# The encoder's per-pixel loops choose between values without branching; the compiler runs such
# a loop on several colours at once only where a conversion to an integer after such a choice
# need not keep the processor's floating-point exception flags, which nothing here reads.
set_source_files_properties(lcms/LcmsMatrixShaperEncoder.cpp PROPERTIES COMPILE_FLAGS "-fno-trapping-math")
