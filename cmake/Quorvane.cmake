# Shared build settings and helpers of the suite.

add_compile_options(-Wall -Wextra)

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
