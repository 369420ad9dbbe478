# Installation extras and the packages: a Debian package on Linux, a zip for
# Windows. scripts/package.sh builds both; by hand:
#   cmake -S . -B build-package -G Ninja -DTONEMILL_TESTS=OFF
#   cmake --build build-package && cpack --config build-package/CPackConfig.cmake -B build-package
#   (the zip: the same with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)

# The shipped programs are linked through scripts/link-inputs.sh, which keeps
# the linker's list of what went into each (<program>.link-map or .link-trace
# beside it): scripts/notices.py checks it against the third-party notices.
foreach(program tonemill tonemill-preview tonemill_web)
  if(TARGET ${program})
    set_property(TARGET ${program} PROPERTY CXX_LINKER_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/link-inputs.sh)
  endif()
endforeach()

# Installed uncompressed: man finds either form, and the page stays readable
# with man -l straight from an installed tree. The Debian package gzips them
# (packaging/deb-staging.cmake).
install(FILES docs/tonemill.1 DESTINATION share/man/man1)
if(TARGET tonemill-preview)
  install(FILES docs/tonemill-preview.1 DESTINATION share/man/man1)
endif()

# Build integration (integration/): the CMake package that find_package(tonemill)
# loads and the Make rule. The version file accepts any 1.x for find_package(tonemill 1.1);
# ARCH_INDEPENDENT because the package holds a tool and no library, so a project
# built for another processor (a console's, say) may use it.
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tonemillConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
# install_tonemill_package(<config dir> <tool> [install() options]): installs the
# package into <config dir>, its config file finding the tool at <tool>; both
# paths are relative to the install prefix, so the installed tree can move.
function(install_tonemill_package config_dir tool)
  file(RELATIVE_PATH TONEMILL_CONFIG_TO_TOOL /prefix/${config_dir} /prefix/${tool}${CMAKE_EXECUTABLE_SUFFIX})
  set(config ${PROJECT_BINARY_DIR}/package-config/${config_dir}/tonemillConfig.cmake)
  configure_file(integration/tonemillConfig.cmake.in ${config} @ONLY)
  install(FILES ${config} ${PROJECT_BINARY_DIR}/tonemillConfigVersion.cmake integration/tonemill-convert.cmake
          DESTINATION ${config_dir} ${ARGN})
endfunction()
install_tonemill_package(lib/cmake/tonemill bin/tonemill)
install(FILES integration/tonemill.mk DESTINATION share/tonemill)

# The browser page, one self-contained HTML file that scripts/build-web.sh
# builds (scripts/package.sh builds it first); a build without it leaves it out.
set(TONEMILL_PAGE ${PROJECT_SOURCE_DIR}/build-web/tonemill.html CACHE FILEPATH "tonemill.html, the browser page")
if(EXISTS ${TONEMILL_PAGE})
  install(FILES ${TONEMILL_PAGE} DESTINATION share/tonemill)
endif()

# The licence and the notices of the libraries inside the programs and the
# page (THIRD-PARTY-NOTICES.txt and packaging/copyright, which
# scripts/notices.py writes): share/doc/tonemill/copyright, in Debian's
# format; the zip holds LICENSE.txt and THIRD-PARTY-NOTICES.txt with Windows'
# line ends. packaging/deb-staging.cmake adds the Debian package's changelog.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt)
if(WIN32)
  foreach(text LICENSE THIRD-PARTY-NOTICES)
    set(source ${PROJECT_SOURCE_DIR}/${text})
    if(text STREQUAL "THIRD-PARTY-NOTICES")
      set(source ${source}.txt)
    endif()
    file(READ ${source} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/zip-docs/${text}.txt "${content}")
  endforeach()
else()
  install(FILES packaging/copyright DESTINATION share/doc/tonemill)
endif()

set(CPACK_PACKAGE_NAME tonemill)
set(CPACK_PACKAGE_VENDOR "tonemill developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert 16- and 256-colour JASC-PAL palettes to C arrays of packed YUV entries")
set(CPACK_PACKAGE_DESCRIPTION
    "tonemill reads a JASC-PAL palette file of 16 or 256 colours and writes a C
source file holding one array of packed 16-bit YUV entries (8-bit luma, two
4-bit chroma values), ready to be compiled into a game for a retro console.
It is meant to be called from a Makefile or a CMake build.
tonemill-preview shows the colours that the entries encode: an encoded
palette, a swatch sheet and the colours that become one entry, or a PNG image
in the encoded colours.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The zip holds the tool and the README side by side at its top, with the
  # example palettes: unpack it anywhere and call tonemill.exe. These rules
  # belong to a component of their own that a plain install leaves out, so
  # cmake --install still gives bin/tonemill.exe.
  install(TARGETS tonemill RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES README.md DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_BINARY_DIR}/zip-docs/LICENSE.txt ${PROJECT_BINARY_DIR}/zip-docs/THIRD-PARTY-NOTICES.txt
          DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(DIRECTORY examples/ DESTINATION examples COMPONENT windows_zip EXCLUDE_FROM_ALL)
  if(TARGET tonemill-preview)
    install(TARGETS tonemill-preview RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
    # The README shows this swatch sheet.
    install(FILES docs/dusk.preview.png DESTINATION docs COMPONENT windows_zip EXCLUDE_FROM_ALL)
  endif()
  # The CMake package goes into cmake/, where find_package looks under a
  # prefix given as the unpacked folder; the Make rule sits beside the tool.
  install_tonemill_package(cmake tonemill COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES integration/tonemill.mk DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  if(EXISTS ${TONEMILL_PAGE})
    install(FILES ${TONEMILL_PAGE} DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
    # The README shows the page in this screenshot.
    install(FILES docs/tonemill-page.png DESTINATION docs COMPONENT windows_zip EXCLUDE_FROM_ALL)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows_zip)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGE_FILE_NAME tonemill-${PROJECT_VERSION}-win64)
else()
  set(TONEMILL_MAINTAINER "tonemill developers <tonemill@example.org>"
      CACHE STRING "Maintainer field of the Debian package")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The first Debian packaging of each version: packaging/changelog names it.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  # CPack asks dpkg for the architecture, which is the build machine's; a
  # cross-build names its target's instead.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TONEMILL_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  # dpkg-shlibdeps (package dpkg-dev) works out the libraries the binary
  # needs and their versions; a statically linked binary needs none.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Gzipped man pages, the changelog and lintian's overrides (Debian's only).
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb-staging.cmake)
  set(CPACK_TONEMILL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
endif()

include(CPack)
