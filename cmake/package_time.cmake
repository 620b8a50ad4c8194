# Read by cpack before it makes each package.  Every time stamp in the
# packages is SOURCE_DATE_EPOCH: from the environment when set, else the
# time of the last commit, so that the same source gives the same bytes
# whenever it is packaged.  CPack stamps the members and the .deb's ar
# header with it and leaves the gzip headers' time out; the strip of a
# Windows program stamps it into the image.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "")
  if(CPACK_ENGINEERS_GIT)
    execute_process(COMMAND ${CPACK_ENGINEERS_GIT} -C ${CPACK_ENGINEERS_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    message(WARNING "Neither SOURCE_DATE_EPOCH nor the last commit's time is known: "
      "the packages carry the time they are made.")
  endif()
endif()
