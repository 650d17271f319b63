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

# quov_wine_test_properties(NAME [PREFIX suffix] [TIMEOUT seconds])
#
# Runs the test NAME in the tree's prefix, or in the prefix named after the tree and the suffix, with the Wine
# script's time-out (seconds, default QUOV_WINE_TIMEOUT) a little below CTest's.
function(quov_wine_test_properties name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;TIMEOUT" "")
  set(prefix ${QUOV_TEST_PREFIX})
  if(arg_PREFIX)
    set(prefix ${QUOV_TEST_PREFIX}-${arg_PREFIX})
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${QUOV_WINE_TIMEOUT})
  endif()
  math(EXPR ctest_timeout "${arg_TIMEOUT} + 60")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ctest_timeout}
    ENVIRONMENT "QUOV_PREFIX=${prefix};QUOV_TIMEOUT=${arg_TIMEOUT}")
endfunction()

# quov_register_in_prefix(SUFFIX)
#
# Registers QuovGui.dll in the prefix named after the tree and the suffix, as the set-up of the fixture
# SUFFIX_registered.
function(quov_register_in_prefix suffix)
  add_test(NAME QuovGui.RegistersIn.${suffix} COMMAND ${QUOV_WINE} regsvr32 /s $<TARGET_FILE:QuovGui>)
  quov_wine_test_properties(QuovGui.RegistersIn.${suffix} PREFIX ${suffix})
  set_tests_properties(QuovGui.RegistersIn.${suffix} PROPERTIES FIXTURES_SETUP ${suffix}_registered)
endfunction()

# quov_add_test(NAME  PLATFORMS native|win64|win32...  SOURCES ...  LIBRARIES ...  [DEPENDS target...]  [REGISTERED]
#               [SETTINGS]  [TIMEOUT seconds]  [PARTS part filter...])
#
# "native" includes the sanitizer build. There each case is a CTest test; under Wine, where a start is slow, the
# whole program is one. DEPENDS names what the program loads at run time, such as a DLL beside it. REGISTERED runs
# it after QuovGui.dll has been registered in the tree's prefix. SETTINGS marks a program that reads or writes the
# module's ini file, which a prefix holds once and every editor writes its expert switch into when it closes: such a
# program runs in a prefix of its own, named after it, with QuovGui.dll registered there first, so that it runs
# beside the others. TIMEOUT replaces the Wine script's time-out. PARTS runs a long program under Wine as several
# tests side by side, NAME.part each, with the GoogleTest filter that follows the part's name; each SETTINGS part
# has a prefix of its own.
function(quov_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "REGISTERED;SETTINGS" "TIMEOUT" "PLATFORMS;SOURCES;LIBRARIES;DEPENDS;PARTS")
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
    set(runs ${name})
    set(filters "")
    if(arg_PARTS)
      set(runs "")
      list(LENGTH arg_PARTS count)
      math(EXPR last "${count} - 1")
      foreach(index RANGE 0 ${last} 2)
        math(EXPR next "${index} + 1")
        list(GET arg_PARTS ${index} part)
        list(GET arg_PARTS ${next} filter)
        list(APPEND runs ${name}.${part})
        list(APPEND filters --gtest_filter=${filter})
      endforeach()
    endif()
    foreach(run ${runs})
      set(arguments "")
      if(filters)
        list(POP_FRONT filters arguments)
      endif()
      add_test(NAME ${run} COMMAND ${QUOV_WINE} $<TARGET_FILE:${name}> ${arguments})
      if(arg_SETTINGS)
        quov_register_in_prefix(${run})
        quov_wine_test_properties(${run} PREFIX ${run} TIMEOUT ${arg_TIMEOUT})
        # Programs that open pages take up to a minute or two: started early, they end with the quick ones.
        set_tests_properties(${run} PROPERTIES FIXTURES_REQUIRED ${run}_registered COST 100)
      else()
        quov_wine_test_properties(${run} TIMEOUT ${arg_TIMEOUT})
        if(arg_REGISTERED)
          set_tests_properties(${run} PROPERTIES FIXTURES_REQUIRED quov_registered)
        endif()
      endif()
    endforeach()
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
