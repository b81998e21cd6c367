list(APPEND TARVIK_PROFILES_SOURCES
    lcms/Qv_LcmsLog.h lcms/Qv_LcmsLog.cpp
    lcms/IccTagParse.h lcms/IccTagParse.cpp
    lcms/Qv_ColorProfile_LCMS.h lcms/Qv_ColorProfile_LCMS.cpp
    lcms/Qv_LcmsTabulatedExact.h lcms/Qv_LcmsTabulatedExact.cpp
    lcms/LcmsMatrixShaperEncoder.h lcms/LcmsMatrixShaperEncoder.cpp
)
