# DNG camera profiles: the tone curve, the file format (reading, writing, editing in place),
# the profile made from a camera's colour matrix, the profile object and its camera-to-XYZ conversion.
list(APPEND TARVIK_PROFILES_SOURCES
    dcp/Qv_GradationCurve.h dcp/Qv_GradationCurve.cpp
    dcp/DcpContent.h dcp/DcpContent.cpp
    dcp/DcpDirectory.h dcp/DcpDirectory.cpp
    dcp/DcpReader.h dcp/DcpReader.cpp
    dcp/DcpWriter.h dcp/DcpWriter.cpp
    dcp/DcpByteEditor.h dcp/DcpByteEditor.cpp
    dcp/DcpFileCache.h dcp/DcpFileCache.cpp
    dcp/DcpCameraMatrix.h dcp/DcpCameraMatrix.cpp
)
list(APPEND TARVIK_PROFILES_SOURCES
    dcp/Qv_ColorProfileDCPIF.h dcp/Qv_ColorProfileDCPIF.cpp
    dcp/DcpProfileFolder.h dcp/DcpProfileFolder.cpp
    dcp/Qv_ColorProfileDCP.h dcp/Qv_ColorProfileDCP.cpp
    dcp/DcpLookupTables.h dcp/DcpLookupTables.cpp
    dcp/DcpProPhoto.h dcp/DcpProPhoto.cpp
    dcp/DcpColourSteps.h
    dcp/DcpViewTable.h dcp/DcpViewTable.cpp
    dcp/Qv_ColorProfileDCPConversion.cpp
    dcp/Qv_ColorProfileDCPDump.cpp
)

# The camera view's per-pixel loops choose between values without branching. The compiler runs
# such a loop on several pixels at once only where a division or a conversion to an integer
# after such a choice need not keep the processor's floating-point exception flags, which
# nothing here reads.
set_source_files_properties(dcp/DcpViewTable.cpp PROPERTIES COMPILE_FLAGS "-fno-trapping-math")
