# Run by cpack after it makes each package, before it copies it into the
# build folder.  CPack writes the members of a .tar.gz or a .zip in the
# order the folder lists them, with the modes of the files as unpacked and
# the owner of the one who packs, and a .zip's times in the local time
# zone.  Each is written again: members in name order, folders and programs
# 755, other files 644, every time SOURCE_DATE_EPOCH, the .tar.gz owned by
# root, so that the same source gives the same bytes in any folder, under
# any umask and time zone.  (The .deb comes out of CPack so already.)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()  # package_time.cmake has said why
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  set(tree ${package}.members)
  set(made ${package}.made)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${tree})
  execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} RESULT_VARIABLE results)
  if(results STREQUAL "0" AND CMAKE_MATCH_1 STREQUAL "zip")
    # CMake stamps every time of a member with SOURCE_DATE_EPOCH, and a
    # zip holds it as a local time too, hence the fixed zone.  The files
    # alone, as CPack lists them.
    file(GLOB_RECURSE members RELATIVE ${tree} ${tree}/*)
    list(SORT members)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
      ${CMAKE_COMMAND} -E tar cf ${made} --format=zip -- ${members}
      WORKING_DIRECTORY ${tree} RESULTS_VARIABLE results)
  elseif(results STREQUAL "0")
    # GNU tar (1.28 or later) sorts, and names the owner.
    file(GLOB tops RELATIVE ${tree} ${tree}/*)
    list(SORT tops)
    execute_process(
      COMMAND tar --sort=name --format=gnu --owner=root:0 --group=root:0 --mtime=@$ENV{SOURCE_DATE_EPOCH}
        -C ${tree} -cf - -- ${tops}
      COMMAND gzip -9n
      OUTPUT_FILE ${made} RESULTS_VARIABLE results)
  endif()
  file(REMOVE_RECURSE ${tree})
  if(results MATCHES "^0(;0)*$")
    file(RENAME ${made} ${package})
  else()
    file(REMOVE ${made})
    message(WARNING "${package} is left as CPack made it, not reproducible (exit statuses ${results})")
  endif()
endforeach()
