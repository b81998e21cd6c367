# Third-party libraries, all from Debian packages (scripts/debian-packages.txt).

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets OpenGL Network Xml DBus Concurrent LinguistTools)
if(TARVIK_BUILD_TESTS)
    find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
# The re-entrant build of LibRaw: decoders may run in worker threads.
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)

find_package(Threads REQUIRED)
