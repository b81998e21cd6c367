# tarvik_add_test(<name> SOURCES <files...> [LIBS <targets...>] [COMMA_LOCALE] [XVFB [X_PLATFORM]] [TIMEOUT <s>])
#
# Builds one QtTest executable and registers it with CTest. TIMEOUT (600 s where none is given) is
# the limit in the optimised build, scaled below for the build. Every test runs with its own
# HOME and XDG folders (the system's data folders too), so no test touches a real user's settings
# or profiles, nor lists the profiles the machine has installed.
# COMMA_LOCALE registers a second run under de_DE.UTF-8, for code that reads or writes numbers.
# XVFB runs the test under a virtual X server of its own (OpenGL widgets); other widget tests use the offscreen platform.
# The leak check at exit can crash now and then ("Tracer caught signal 11") in a process with
# dynamic TLS: this sanitizer runtime takes a TLS block that happens to start 16 bytes into a page
# for one with an old glibc header and records a range read from before it, which the leak check
# then scans. intercept_tls_get_addr=0 skips that recording; dynamic TLS is then not searched for
# pointers, which no test here needs.
# X_PLATFORM marks an XVFB test that starts Qt's X11 platform: its keyboard set-up (libxkbcommon-x11)
# hands strndup a buffer bounded by its length but not terminated, which strict string checks
# would stop at; the checks stay on for every other test.

# Time limits. A test's TIMEOUT is what it needs, with room to spare, in the optimised build on a
# machine busy with two to three times as many jobs as it has cores. The sanitizer build does the same
# work several times slower: every limit is multiplied by the build's time scale, and so is every
# deadline the tests wait by for work in worker threads (tests/support/WorkDeadline.h reads it from
# TARVIK_TEST_TIME_SCALE). QtTest ends a test function after QTEST_FUNCTION_TIMEOUT (five minutes
# by default); it is set to the program's own limit, so that only CTest's limit ends a slow program.
set(TARVIK_TEST_TIME_SCALE "" CACHE STRING
    "Factor for the tests' time limits and wait deadlines (a whole number); empty: 3 with the sanitizers, else 1")
if(TARVIK_TEST_TIME_SCALE STREQUAL "")
    if(TARVIK_SANITIZE)
        set(TARVIK_TIME_SCALE 3)
    else()
        set(TARVIK_TIME_SCALE 1)
    endif()
elseif(TARVIK_TEST_TIME_SCALE MATCHES "^[1-9][0-9]?$")
    set(TARVIK_TIME_SCALE ${TARVIK_TEST_TIME_SCALE})
else()
    message(FATAL_ERROR "TARVIK_TEST_TIME_SCALE must be a whole number from 1 to 99, not '${TARVIK_TEST_TIME_SCALE}'")
endif()

set(TARVIK_TEST_DATA "${PROJECT_SOURCE_DIR}/tests/data")
set(TARVIK_LSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/lsan.supp")

function(tarvik_add_test name)
    cmake_parse_arguments(T "COMMA_LOCALE;XVFB;X_PLATFORM" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE TARVIK_TEST_DATA="${TARVIK_TEST_DATA}")

    if(T_XVFB)
        set(command "${PROJECT_SOURCE_DIR}/tests/support/with-own-xserver.sh" $<TARGET_FILE:${name}>)
    else()
        set(command $<TARGET_FILE:${name}>)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${TARVIK_TIME_SCALE}")

    _tarvik_register_test(${name} "LC_ALL=C.UTF-8;LANG=C.UTF-8")
    if(T_COMMA_LOCALE)
        # The twin runs at the same time as the first run: it gets a home of its own, so that
        # neither sees the other filling or emptying its folders.
        _tarvik_register_test(${name}_de_DE "LC_ALL=de_DE.UTF-8;LANG=de_DE.UTF-8")
    endif()
endfunction()

# Registers one CTest run of the caller's ${command}, with a HOME and XDG folders of its own.
macro(_tarvik_register_test test locale)
    set(home "${CMAKE_BINARY_DIR}/test-home/${test}")
    set(env
        "HOME=${home}"
        "XDG_CONFIG_HOME=${home}/.config"
        "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache"
        "XDG_DATA_DIRS=${home}/.data-dirs"
        "XDG_RUNTIME_DIR=${home}/.runtime"
        "TARVIK_RESOURCES=${PROJECT_SOURCE_DIR}/resources"
        "QT_QPA_PLATFORM=offscreen"
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
        "LSAN_OPTIONS=suppressions=${TARVIK_LSAN_SUPPRESSIONS}:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "TARVIK_TEST_TIME_SCALE=${TARVIK_TIME_SCALE}"
        "QTEST_FUNCTION_TIMEOUT=${T_TIMEOUT}000")
    if(T_X_PLATFORM)
        string(REPLACE "strict_string_checks=1" "strict_string_checks=0" env "${env}")
    endif()
    file(MAKE_DIRECTORY "${home}/.config" "${home}/.local/share" "${home}/.cache" "${home}/.runtime" "${home}/.data-dirs")
    file(CHMOD "${home}/.runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

    if(T_XVFB)
        list(REMOVE_ITEM env "QT_QPA_PLATFORM=offscreen")
    endif()
    add_test(NAME ${test} COMMAND ${command})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env};${locale}" TIMEOUT ${T_TIMEOUT})
endmacro()
