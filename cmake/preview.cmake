# tonemill-preview: the second program, over the same core library. It needs
# Little CMS 2, libspng with zlib, and CLI11 (header only). Found either as the
# system's shared libraries or as static archives in a prefix given with
# CMAKE_PREFIX_PATH (or CMAKE_FIND_ROOT_PATH when cross-building), as
# scripts/build-deps.sh makes them.

find_path(TONEMILL_SPNG_INCLUDE_DIR spng.h)
find_library(TONEMILL_SPNG_LIBRARY NAMES spng_static spng)
find_path(TONEMILL_LCMS2_INCLUDE_DIR lcms2.h)
find_library(TONEMILL_LCMS2_LIBRARY NAMES lcms2)
find_path(TONEMILL_ZLIB_INCLUDE_DIR zlib.h)
find_library(TONEMILL_ZLIB_LIBRARY NAMES z zlib)
find_path(TONEMILL_CLI11_INCLUDE_DIR CLI/CLI.hpp)
foreach(found TONEMILL_SPNG_INCLUDE_DIR TONEMILL_SPNG_LIBRARY TONEMILL_LCMS2_INCLUDE_DIR TONEMILL_LCMS2_LIBRARY
        TONEMILL_ZLIB_INCLUDE_DIR TONEMILL_ZLIB_LIBRARY TONEMILL_CLI11_INCLUDE_DIR)
  if(NOT ${found})
    message(FATAL_ERROR "tonemill-preview: ${found} not found. Debian: scripts/install-deps.sh installs "
                        "liblcms2-dev libspng-dev zlib1g-dev libcli11-dev; for a cross build give the prefix of "
                        "scripts/build-deps.sh in CMAKE_PREFIX_PATH; or configure with -DTONEMILL_PREVIEW=OFF.")
  endif()
endforeach()

# Static like tonemill only when every library is an archive; a Windows import
# library (.dll.a) is not one.
set(TONEMILL_PREVIEW_STATIC ${tonemill_static})
foreach(library ${TONEMILL_SPNG_LIBRARY} ${TONEMILL_LCMS2_LIBRARY} ${TONEMILL_ZLIB_LIBRARY})
  if(NOT library MATCHES "\\.a$" OR library MATCHES "\\.dll\\.a$")
    set(TONEMILL_PREVIEW_STATIC OFF)
  endif()
endforeach()

if(TONEMILL_PREVIEW_STATIC)
  message(STATUS "tonemill-preview: static, with ${TONEMILL_SPNG_LIBRARY} ${TONEMILL_LCMS2_LIBRARY} ${TONEMILL_ZLIB_LIBRARY}")
else()
  message(STATUS "tonemill-preview: dynamic, with ${TONEMILL_SPNG_LIBRARY} ${TONEMILL_LCMS2_LIBRARY} ${TONEMILL_ZLIB_LIBRARY}")
endif()

# Fitting a palette to the entries: core code beside packing and decoding,
# for the preview and the web page alike.
add_library(tonemill_fit STATIC
  src/fit/colour_difference.cpp
  src/fit/reachable_entries.cpp
  src/fit/entry_search.cpp
  src/fit/crowded_search.cpp
  src/fit/search_step.cpp
  src/fit/assignment.cpp
  src/fit/palette_fit.cpp
)
target_include_directories(tonemill_fit SYSTEM PUBLIC ${TONEMILL_LCMS2_INCLUDE_DIR})
target_link_libraries(tonemill_fit PUBLIC tonemill_core ${TONEMILL_LCMS2_LIBRARY})
if(NOT WIN32)
  target_link_libraries(tonemill_fit PUBLIC m)
endif()

# Palettes made from the art, chosen among the reachable entries: core code
# over the fit's tables and assignment.
add_library(tonemill_quantise STATIC
  src/quantise/weighted_colours.cpp
  src/quantise/palette_error.cpp
  src/quantise/variance_split.cpp
  src/quantise/lattice_refit.cpp
  src/quantise/palette_swap.cpp
  src/quantise/quantiser.cpp
  src/quantise/pixel_mapping.cpp
  src/quantise/quantise_options.cpp
  src/quantise/palette_packing.cpp
  src/quantise/tile_sets.cpp
  src/quantise/tiled_quantiser.cpp
)
target_link_libraries(tonemill_quantise PUBLIC tonemill_fit)

add_library(tonemill_preview_lib STATIC
  src/preview/array_file.cpp
  src/preview/png_image.cpp
  src/preview/palette_preview.cpp
  src/preview/swatch_sheet.cpp
  src/preview/image_preview.cpp
  src/preview/report.cpp
  src/preview/fit_report.cpp
  src/preview/keep_list.cpp
  src/preview/preview_run.cpp
  src/preview/output_files.cpp
  src/quantise/indexed_png.cpp
  src/quantise/quantise_run.cpp
  src/quantise/tiled_run.cpp
)
target_include_directories(tonemill_preview_lib SYSTEM PUBLIC
  ${TONEMILL_SPNG_INCLUDE_DIR} ${TONEMILL_LCMS2_INCLUDE_DIR} ${TONEMILL_ZLIB_INCLUDE_DIR})
# libspng only from its own archive: the header otherwise declares its
# functions as imported from a DLL on Windows.
if(TONEMILL_SPNG_LIBRARY MATCHES "\\.a$" AND NOT TONEMILL_SPNG_LIBRARY MATCHES "\\.dll\\.a$")
  target_compile_definitions(tonemill_preview_lib PUBLIC SPNG_STATIC)
endif()
# libspng calls zlib, so zlib comes after it. tonemill_formats reads the
# palette formats besides JASC-PAL (defined in the top CMakeLists.txt).
target_link_libraries(tonemill_preview_lib PUBLIC tonemill_formats tonemill_quantise tonemill_fit tonemill_core ${TONEMILL_SPNG_LIBRARY}
                      ${TONEMILL_LCMS2_LIBRARY} ${TONEMILL_ZLIB_LIBRARY})
if(NOT WIN32)
  target_link_libraries(tonemill_preview_lib PUBLIC m)
endif()

add_executable(tonemill-preview src/preview/main.cpp src/preview/version_text.cpp)
target_include_directories(tonemill-preview SYSTEM PRIVATE ${TONEMILL_CLI11_INCLUDE_DIR})
target_compile_definitions(tonemill-preview PRIVATE TONEMILL_VERSION="${PROJECT_VERSION}")
target_link_libraries(tonemill-preview PRIVATE tonemill_preview_lib)
if(TONEMILL_PREVIEW_STATIC)
  target_link_options(tonemill-preview PRIVATE -static)
endif()

install(TARGETS tonemill-preview RUNTIME DESTINATION bin)
