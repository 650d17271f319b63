# Encodes one small clip twice into the same output file, at two quantisers: the second run must succeed and leave
# its own stream, not the first one's.
#   cmake "-DENCODE=[launcher;]orbu_encode" -DWORK=folder -P replaces_output.cmake
cmake_minimum_required(VERSION 3.25)

# Two 16x16 pictures of 4:2:0 samples; printable bytes keep the file writable from here.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPEAT "d" 256 luma)
string(REPEAT "x" 64 chroma)
set(picture "FRAME\n${luma}${chroma}${chroma}")
file(WRITE ${WORK}/clip.y4m "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420\n${picture}${picture}")

function(encode quantiser)
  # Relative names, so that a Windows program sees them under its own current folder.
  execute_process(COMMAND ${ENCODE} clip.y4m clip.264 RateMode=1 nQuantizer=${quantiser}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "the run at QP ${quantiser} failed (${failed}): ${said}")
  endif()
  file(READ ${WORK}/clip.264 stream HEX)
  set(stream ${stream} PARENT_SCOPE)
endfunction()

encode(20)
set(first ${stream})
encode(40)
if(stream STREQUAL first)
  message(FATAL_ERROR "the second run left the first run's stream in place")
endif()
if(EXISTS ${WORK}/clip.264.partial)
  message(FATAL_ERROR "the second run left its partial file behind")
endif()
