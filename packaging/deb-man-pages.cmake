# CPack runs this script on the staged Debian package before packing it:
# Debian's policy wants man pages gzipped with the greatest compression and
# no time stamp. A plain install keeps them as they are.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
