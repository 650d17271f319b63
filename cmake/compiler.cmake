# Language level, warnings and code generation for every target.

option(QUOV_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)

if(NOT WIN32)
  set(QUOV_PLATFORM native)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QUOV_PLATFORM win32)
else()
  set(QUOV_PLATFORM win64)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

# Includes are written from the root; generated headers lie at the same place in the build tree.
include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wshadow;-Wno-missing-field-initializers;-Werror>")

if(WIN32)
  add_compile_definitions(NOMINMAX)
endif()

if(QUOV_PLATFORM STREQUAL win32)
  # Windows hosts promise only 4-byte stack alignment.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-mincoming-stack-boundary=2>)
endif()

if(QUOV_SANITIZE)
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
else()
  set(CMAKE_CXX_FLAGS_RELEASE "-O2")
endif()

# Linked by the encoder libraries: procedural code whose plain kernels are left to the vectoriser.
add_library(encoder_options INTERFACE)
target_compile_options(encoder_options INTERFACE -fno-exceptions -fno-rtti $<$<NOT:$<BOOL:${QUOV_SANITIZE}>>:-O3>)

# Linked by the module's own code: x87 excess precision would change the bitrate calculator's results.
add_library(module_options INTERFACE)
target_compile_options(module_options INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:-msse2;-mfpmath=sse>")
