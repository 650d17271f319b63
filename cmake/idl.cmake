# quov_add_type_library(TARGET IDL): compiles an IDL file into a C++ header <name>.h, a type library <name>.tlb and
# the interface identifiers, which make up the static library TARGET. The outputs lie in the current binary folder.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QUOV_WIDL ${MINGW_TRIPLE}-widl REQUIRED)
find_path(QUOV_IDL_INCLUDE oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows REQUIRED
          NO_CMAKE_FIND_ROOT_PATH)
if(QUOV_PLATFORM STREQUAL win32)
  set(stdole_folders /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows)
else()
  set(stdole_folders /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows)
endif()
find_path(QUOV_STDOLE_FOLDER stdole2.tlb PATHS ${stdole_folders} REQUIRED NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)

function(quov_add_type_library target idl)
  get_filename_component(name ${idl} NAME_WE)
  get_filename_component(source ${idl} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(widl ${QUOV_WIDL} -I${QUOV_IDL_INCLUDE} -L${QUOV_STDOLE_FOLDER})
  # Each output takes a run of its own: the compiler fails on some files when asked for several at once.
  add_custom_command(
    OUTPUT ${out}.h ${out}_i.c ${out}.tlb
    COMMAND ${widl} -h -o ${out}.h ${source}
    COMMAND ${widl} -u -o ${out}_i.c ${source}
    COMMAND ${widl} -t -o ${out}.tlb ${source}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/mend_library_id.py ${source} ${out}.tlb
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/mend_library_id.py
    COMMENT "Compiling the type library ${name}"
    VERBATIM)
  add_library(${target} STATIC ${out}_i.c ${out}.h)
  set_source_files_properties(${out}_i.c PROPERTIES LANGUAGE C)
  add_custom_target(${target}_tlb DEPENDS ${out}.tlb)
  add_dependencies(${target} ${target}_tlb)
  set_target_properties(${target} PROPERTIES TYPE_LIBRARY ${out}.tlb)
endfunction()
