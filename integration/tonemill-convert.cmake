# Converts one palette for tonemill_add_palettes (tonemillConfig.cmake). The
# build runs it as
#   cmake -DTONEMILL=<tool> -DPALETTE=<palette> -DARRAY=<array file> -P tonemill-convert.cmake
# The tool writes its array file beside the palette it is given, so this
# converts a copy of the palette made beside ARRAY, under the palette's own
# file name, which names the array; the source tree is never written to.
# tonemill always exits with status 0: its closing line, the last line it
# prints, tells whether the palette was converted. On any other closing line
# the array file is removed, so that the next build tries again, and the build
# stops with "<palette>: <closing line>".
cmake_policy(VERSION 3.16...3.25)

get_filename_component(dir "${ARRAY}" DIRECTORY)
get_filename_component(name "${PALETTE}" NAME)
file(MAKE_DIRECTORY "${dir}")
configure_file("${PALETTE}" "${dir}/${name}" COPYONLY)
execute_process(COMMAND "${TONEMILL}" "${name}" WORKING_DIRECTORY "${dir}"
                OUTPUT_VARIABLE out RESULT_VARIABLE status)
file(REMOVE "${dir}/${name}")

# Lines end in CR LF; the closing line is the last one.
string(REPLACE "\r" "" out "${out}")
string(REGEX REPLACE "\n+$" "" out "${out}")
string(REGEX MATCH "[^\n]*$" closing "${out}")
if(NOT status EQUAL 0)
  set(closing "${TONEMILL} failed: ${status}")
endif()
if(NOT closing STREQUAL "TONEMILL conversion was successful")
  file(REMOVE "${ARRAY}")
  # message(FATAL_ERROR) wraps long lines; the palette path must stay whole
  # for editors to find it.
  message(NOTICE "${PALETTE}: ${closing}")
  message(FATAL_ERROR "tonemill did not convert the palette")
endif()
