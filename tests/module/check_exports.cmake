# Holds a DLL's export and import tables, as the linker's own dump shows them, against what a COM server for
# Windows may have: exactly the four server exports, undecorated, and only Windows' own libraries as imports.
#   cmake -DOBJDUMP=... -DDLL=... -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${DLL}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exports "${table}")
list(TRANSFORM exports REPLACE "^\\[ *[0-9]+\\] " "")
set(expected DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports are '${exports}', not '${expected}'")
endif()

set(windows advapi32 comctl32 comdlg32 gdi32 kernel32 msvcrt ole32 oleaut32 quartz shell32 shlwapi user32 uuid
            version msxml3 msxml6 uxtheme)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" name)
  string(REGEX REPLACE "dll name: ([^.]+)\\.dll" "\\1" name "${name}")
  if(NOT name IN_LIST windows)
    message(FATAL_ERROR "imports ${import}, which is not a library of Windows")
  endif()
endforeach()
