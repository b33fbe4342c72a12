# Shared build settings and helpers of the suite.

include(GoogleTest)

# The warnings every target of the suite is built with; QV_WERROR makes them errors (CI turns
# it on). qv_apply_warnings() gives the target to every target of the suite's folders.
option(QV_WERROR "Treat compiler warnings as errors" OFF)
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
                       $<$<BOOL:${QV_WERROR}>:-Werror>)

# ThreadSanitizer build of the threaded code (.ci/tsan); not together with QV_SANITIZE.
option(QV_TSAN "Build with ThreadSanitizer" OFF)
if(QV_TSAN)
    if(QV_SANITIZE)
        message(FATAL_ERROR "QV_TSAN and QV_SANITIZE cannot be used together")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(QV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# qv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#             [RESOURCE_LOCK <names...>] [OWN_NETWORK])
# One GoogleTest binary; each of its tests is a CTest test of its own, named
# <name>.<Suite>.<Test>, so `ctest -R` selects a binary or a single test. Tests run in
# parallel; those that hold something of the whole machine (a fixed port) name it in
# RESOURCE_LOCK, and CTest runs no two tests holding the same name at once. OWN_NETWORK moves
# the binary and everything it starts into a network namespace of its own where one can be made
# (platform/testing/src/own_network_main.cpp), so a program of the host serving on the same
# fixed port is not in the way.
function(qv_add_test name)
    if(NOT QV_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "OWN_NETWORK" "" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_OWN_NETWORK)
        set(main platform_testing_own_network)
    else()
        set(main GTest::gtest_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest ${main} Threads::Threads)
    set(properties ENVIRONMENT "QV_BUILD_DIR=${CMAKE_BINARY_DIR}")
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
                         PROPERTIES ${properties})
endfunction()

# An in-process server: built as <name>.dll, exporting only its entry points and sharing the
# platform layer of the process that loads it. Every symbol it needs must be found at link time,
# except the sanitizers' own under clang, whose runtime only the loading program carries.
function(qv_inprocess_server target)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${target}
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
    if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (QV_SANITIZE OR QV_TSAN)))
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()

# Gives qv_warnings to every compiled target defined in `folder` and the folders below it.
function(qv_apply_warnings folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
            target_link_libraries(${target} PRIVATE qv_warnings)
        endif()
    endforeach()
    get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS folders)
        qv_apply_warnings(${sub})
    endforeach()
endfunction()

find_package(Threads REQUIRED)
