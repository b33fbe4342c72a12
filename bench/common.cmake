# What every benchmark project includes after its project(): C++20, the suite's build
# settings and helpers, no tests; QV_TOP is the repository's top folder.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(QV_TESTS OFF)
get_filename_component(QV_TOP ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
include(${QV_TOP}/cmake/Quorvane.cmake)
