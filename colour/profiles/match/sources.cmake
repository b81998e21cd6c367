list(APPEND TARVIK_PROFILES_SOURCES
    match/Qv_ColorWorldIF.h
    match/Qv_ColorWorld.h
    match/Qv_ColorWorld.cpp
    match/Qv_ColorMatchIF.h
    match/Qv_ColorMatchIF.cpp
    match/Qv_ColorMatch.h
    match/Qv_ColorMatch.cpp
    match/Qv_ColorMatchColors.cpp
    match/Qv_ColorMatchImage.cpp
    match/Qv_ColorMatchCamera.cpp
    match/Qv_ColorMatchSelfCheck.cpp
    match/Qv_ColorImageMatched.cpp
    match/Qv_TransformCache.h
    match/Qv_TransformCache.cpp
)
include("${CMAKE_CURRENT_LIST_DIR}/../lcms/world_sources.cmake")
