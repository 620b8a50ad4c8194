# Run by cpack once it has installed into its staging folder, before it
# makes each package.  The .deb alone gets the files a Debian package
# carries of its own, its changelog and lintian's notes, under the
# package's prefix: `make install` and the .tar.gz leave them out.
# CPACK_ENGINEERS_DEB_FILES lists them as SOURCE=PATH under the prefix.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

foreach(entry IN LISTS CPACK_ENGINEERS_DEB_FILES)
  if(NOT entry MATCHES "^(.+)=(.+)$")
    message(FATAL_ERROR "deb_files.cmake: not SOURCE=PATH: ${entry}")
  endif()
  set(target "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_MATCH_2}")
  configure_file("${CMAKE_MATCH_1}" "${target}" COPYONLY)
  # As every other document of the package, whatever the source's mode.
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
