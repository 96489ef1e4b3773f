# Compiler settings shared by every target of the project.
set(CORVANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(corvane_options INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Only the fuzzing build (scripts/fuzz) uses clang; its warnings differ from GCC's, so they
    # are shown, not made errors.
    target_compile_options(corvane_options INTERFACE
        -Wall -Wextra -Wshadow -Wno-missing-field-initializers -ffp-contract=off)
else()
    target_compile_options(corvane_options INTERFACE
        -Wall -Wextra -Wshadow=local -Wno-missing-field-initializers
        -ffp-contract=off)
    if(CORVANE_WERROR)
        target_compile_options(corvane_options INTERFACE -Werror)
    endif()
endif()

if(CORVANE_SANITIZE STREQUAL "address")
    set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(CORVANE_SANITIZE STREQUAL "fuzzer")
    # clang only: coverage for libFuzzer everywhere; the fuzzer programs link its driver.
    set(_san -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
             -fno-omit-frame-pointer)
elseif(CORVANE_SANITIZE STREQUAL "thread")
    set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT CORVANE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "CORVANE_SANITIZE must be empty, address, fuzzer or thread")
endif()
if(_san)
    # Applied globally so that GoogleTest, built from source below, carries the same instrumentation.
    add_compile_options(${_san})
    add_link_options(${_san})
endif()

# Coverage (scripts/coverage, preset coverage): every object counts its arcs, updated atomically
# since the firmware runs on threads; platform flushes the counts before it ends a process with
# _exit (plat::ExitProcess), which skips the writer that runs at exit.
option(CORVANE_COVERAGE "Build with gcc coverage instrumentation (scripts/coverage)" OFF)
if(CORVANE_COVERAGE)
    if(_san OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        message(FATAL_ERROR "CORVANE_COVERAGE needs gcc and no sanitizer")
    endif()
    add_compile_options(--coverage -fprofile-update=atomic)
    add_link_options(--coverage)
endif()

# Debug information: the sanitizers' reports and a failed test need line tables only (-g1: lines
# and functions, no variable locations). Tracking variable locations through -O2 costs a third of
# an optimised compile, so the ThreadSanitizer build keeps line tables only, and so do the test
# programs of the optimised builds (corvane_add_test_program); the firmware's libraries and
# programs of the release build keep full information for the debugger, and the unoptimised
# build keeps -g everywhere (-g1 saves nothing there).
set(CORVANE_TEST_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-g1>)
if(CORVANE_SANITIZE STREQUAL "thread")
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# The sensor board's factory product number (ten digits): the sensor board writes it into an
# identity without one, and the main board's first start stores it as the accepted one, so both
# sides must agree.
set(CORVANE_FACTORY_BOARD_NUMBER "5000000001" CACHE STRING
    "Factory product number of the sensor board (ten digits)")
if(NOT CORVANE_FACTORY_BOARD_NUMBER MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "CORVANE_FACTORY_BOARD_NUMBER must be ten digits")
endif()

find_package(Threads REQUIRED)
target_link_libraries(corvane_options INTERFACE Threads::Threads)

# Adds a GoogleTest program from the given sources (none: no program); every test becomes its own
# ctest entry, so tests that start the kernel or end the process never share a process.
function(corvane_add_test_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    if(NOT ARG_SOURCES)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # Compiled in batches (cmake/CorvaneUnity.cmake) on the shared precompiled header of the tests
    # (tests/CMakeLists.txt). The window's test programs (one source each) go without it: Qt
    # makes them position-independent, and GCC uses a precompiled header only under the code
    # model it was built with.
    set_target_properties(${name} PROPERTIES CORVANE_UNITY ON)
    target_compile_options(${name} PRIVATE ${CORVANE_TEST_DEBUG_INFO})
    if(TARGET corvane_test_pch AND NOT ARG_LIBRARIES MATCHES "corvane_simview|Qt6::")
        target_precompile_headers(${name} REUSE_FROM corvane_test_pch)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main
                                          corvane_options)
    # The time-out only stops a hung test; the process-level tests (kill loops, firmware programs)
    # take minutes under the sanitizers on a loaded two-processor machine.
    set(properties ENVIRONMENT "TZ=UTC" TIMEOUT 300)
    # Test folders go to a memory file system where there is one: the store's tests flush after
    # every write, which costs seconds per test on a disk shared with other builds. (A property
    # of its own: a list value would split the property pairs.)
    if(IS_DIRECTORY /dev/shm)
        list(APPEND properties ENVIRONMENT_MODIFICATION "TMPDIR=set:/dev/shm")
    endif()
    # One label per program: a list value would be split into further property pairs on its way
    # into the discovered tests. A folder that wants a label on all its tests sets the directory
    # property LABELS (as tests/e2e does).
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
        message(FATAL_ERROR "${name}: one label per test program (given: ${ARG_LABELS})")
    endif()
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    # The "threaded" programs (the only ones run under ThreadSanitizer) and what they start are
    # gathered in one target, so that build need not compile every other test program.
    if("threaded" IN_LIST ARG_LABELS)
        if(NOT TARGET threaded_tests)
            add_custom_target(threaded_tests)
        endif()
        add_dependencies(threaded_tests ${name})
    endif()
endfunction()

# Puts the names of a dynamic list file ({ name; ... };) into a program's dynamic symbol table, so
# that libraries it loads find them with plat::FindProgramSymbol.
function(corvane_export_program_symbols target list_file)
    target_link_options(${target} PRIVATE -Wl,--dynamic-list=${list_file})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list_file})
endfunction()

# A program that carries the sensor texts exports Corvane_FindTextResource for libSondrix.so.
function(corvane_export_text_resources target)
    corvane_export_program_symbols(${target} ${CORVANE_CMAKE_DIR}/text_resources.dynlist)
endfunction()
