# Shared build settings and helpers of the suite.

add_compile_options(-Wall -Wextra)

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

# qv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest binary run as one CTest test; the tests inside it run in one process.
function(qv_add_test name)
    if(NOT QV_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QV_BUILD_DIR=${CMAKE_BINARY_DIR}"
        LABELS "${ARG_LABELS}")
endfunction()

find_package(Threads REQUIRED)
