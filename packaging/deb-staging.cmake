# CPack runs this script on the staged Debian package before packing it, so
# that what only a Debian package needs stays out of a plain install:
# - the man pages gzipped, and changelog.Debian.gz from packaging/changelog,
#   with the greatest compression and no time stamp (gzip -9n), as Debian's
#   policy asks;
# - lintian's one override: a package made outside Debian's archive closes no
#   bug of Debian's with its first upload.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(source "${CPACK_TONEMILL_SOURCE_DIR}")
file(GLOB pages "${root}/share/man/man[1-9]/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(MAKE_DIRECTORY "${root}/share/doc/tonemill" "${root}/share/lintian/overrides")
execute_process(COMMAND gzip -9nc "${source}/packaging/changelog"
                OUTPUT_FILE "${root}/share/doc/tonemill/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE "${source}/packaging/lintian-overrides" "${root}/share/lintian/overrides/tonemill")
