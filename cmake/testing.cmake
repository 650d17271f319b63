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

# Each build tree runs its Windows programs in a Wine prefix of its own, named after the tree's folder, so that two
# trees can test at once without sharing a registry.
get_filename_component(QUOV_TEST_PREFIX ${PROJECT_BINARY_DIR} NAME)

# Every Wine run has a time-out: the script's own, a little below CTest's.
set(QUOV_WINE_TIMEOUT 240)

function(quov_wine_test_properties name)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "QUOV_PREFIX=${QUOV_TEST_PREFIX};QUOV_TIMEOUT=${QUOV_WINE_TIMEOUT}")
endfunction()

# quov_add_test(NAME  PLATFORMS native|win64|win32...  SOURCES ...  LIBRARIES ...  [DEPENDS target...]  [REGISTERED]
#               [SETTINGS])
#
# "native" includes the sanitizer build. There each case is a CTest test; under Wine, where a start is slow, the
# whole program is one. DEPENDS names what the program loads at run time, such as a DLL beside it. REGISTERED runs
# it after QuovGui.dll has been registered in the tree's prefix. SETTINGS marks a program that reads or writes the
# module's ini file, which the prefix holds once: such programs run one at a time, since every editor writes its
# expert switch there when it closes.
function(quov_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "REGISTERED;SETTINGS" "" "PLATFORMS;SOURCES;LIBRARIES;DEPENDS")
  if(NOT QUOV_PLATFORM IN_LIST arg_PLATFORMS)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gtest_main)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-O1>)
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  if(WIN32)
    add_test(NAME ${name} COMMAND ${QUOV_WINE} $<TARGET_FILE:${name}>)
    quov_wine_test_properties(${name})
    if(arg_REGISTERED)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED quov_registered)
    endif()
    if(arg_SETTINGS)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK quov_settings_file)
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# quov_add_script_test(NAME  SCRIPT file.vbs  [ARGUMENTS ...])
#
# Runs a VBScript client of the registered module with Wine's script host; the test passes when the script ends
# with WScript.Quit 0. The script host takes no time-out of its own here; the Wine script ends it after
# QUOV_WINE_TIMEOUT seconds.
function(quov_add_script_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT" "ARGUMENTS")
  if(NOT WIN32)
    return()
  endif()
  # The script host would take a path that starts with a slash for one of its options.
  get_filename_component(script ${arg_SCRIPT} ABSOLUTE)
  add_test(NAME ${name} COMMAND ${QUOV_WINE} cscript //nologo Z:${script} ${arg_ARGUMENTS})
  quov_wine_test_properties(${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED quov_registered)
endfunction()
