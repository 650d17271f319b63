# GoogleTest, built from source so that it cross-compiles, and the one way to declare a test program.

enable_testing()
include(GoogleTest)

set(GOOGLETEST_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
add_library(gtest STATIC EXCLUDE_FROM_ALL ${GOOGLETEST_DIR}/src/gtest-all.cc)
target_include_directories(gtest SYSTEM PUBLIC ${GOOGLETEST_DIR}/include PRIVATE ${GOOGLETEST_DIR})
target_compile_options(gtest PRIVATE -w -O0)
add_library(gtest_main STATIC EXCLUDE_FROM_ALL ${GOOGLETEST_DIR}/src/gtest_main.cc)
target_link_libraries(gtest_main PUBLIC gtest)

# The script that runs a Windows program of this build.
string(REPLACE win ${PROJECT_SOURCE_DIR}/scripts/wine QUOV_WINE ${QUOV_PLATFORM})

# quov_add_test(NAME  PLATFORMS native|win64|win32...  SOURCES ...  LIBRARIES ...)
#
# "native" includes the sanitizer build. There each case is a CTest test; under Wine, where a start is slow, the
# whole program is one.
function(quov_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PLATFORMS;SOURCES;LIBRARIES")
  if(NOT QUOV_PLATFORM IN_LIST arg_PLATFORMS)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gtest_main)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O1>)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${QUOV_WINE} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
  endif()
endfunction()
