# Compiler settings shared by every target of the tree.

add_compile_options(-Wall -Wextra)
add_compile_definitions(QT_DISABLE_DEPRECATED_BEFORE=0x050F00 QT_NO_CAST_FROM_BYTEARRAY)

# Product code (the libraries and programs of the tree, not tests, benchmarks, fuzz targets or
# the code moc, uic and rcc generate) is held to -Wshadow as well, and CI's build makes any
# warning there an error, so that a new one is mended where it is written.
option(TARVIK_WARNINGS_AS_ERRORS "Make a compiler warning in product code an error" OFF)
set(TARVIK_PRODUCT_WARNINGS -Wshadow)
if(TARVIK_WARNINGS_AS_ERRORS)
    list(APPEND TARVIK_PRODUCT_WARNINGS -Werror)
endif()

# tarvik_product_warnings(<targets...>)
# Puts the product warnings on the hand-written sources the targets list. They go on each source
# rather than on the target because the generated sources join the target only when the build
# system is generated, and so stay out of it.
function(tarvik_product_warnings)
    foreach(target IN LISTS ARGN)
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.(c|cpp)$")
        list(TRANSFORM sources PREPEND "${dir}/" REGEX "^[^/]")
        set_source_files_properties(${sources} DIRECTORY "${dir}"
            PROPERTIES COMPILE_OPTIONS "${TARVIK_PRODUCT_WARNINGS}")
    endforeach()
endfunction()

if(TARVIK_SANITIZE)
    # -O1 keeps the sanitized test run fast enough for image-sized work. Every test links the
    # whole program statically, so uncompressed debug sections made this build several gigabytes;
    # -gz keeps them compressed, and the sanitizer's symbolizer still reads them.
    set(_tarvik_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_tarvik_san} -O1 -g -gz)
    add_link_options(${_tarvik_san} -gz)
endif()

if(TARVIK_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TARVIK_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
    endif()
    if(TARVIK_SANITIZE)
        message(FATAL_ERROR "TARVIK_BUILD_FUZZ brings its own sanitizers; leave TARVIK_SANITIZE off")
    endif()
    # Every library is instrumented for coverage, so the fuzzers see into the readers they call.
    set(_tarvik_fuzz_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(-fsanitize=fuzzer-no-link ${_tarvik_fuzz_san} -O1 -g)
    add_link_options(${_tarvik_fuzz_san})
endif()

# Include paths start at the top of the tree, so every header names its subsystem.
include_directories(${PROJECT_SOURCE_DIR})
