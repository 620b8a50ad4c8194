# The documents installed beside the program, made when CMake configures
# (so that `make install` and CPack find them after building the program
# alone): compressed manual pages and changelogs, the licence as a Debian
# copyright file, and texts for Notepad.  Each is made again when its
# source changes.

# `gzip -9n`: the most compression, and no name or time in the header, so
# that the same source gives the same bytes.  Without gzip the file is
# copied as it is; manual pages are read either way.
function(engineers_gzip source target)
  find_program(ENGINEERS_GZIP gzip)
  mark_as_advanced(ENGINEERS_GZIP)
  if(ENGINEERS_GZIP)
    execute_process(COMMAND ${ENGINEERS_GZIP} -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
  else()
    configure_file(${source} ${target} COPYONLY)
  endif()
endfunction()

# A text as Notepad shows it on any Windows: CR LF line ends, and UTF-8
# with a byte-order mark.
function(engineers_notepad_text source target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} content)
  string(REPLACE "\n" "\r\n" content "${content}")
  string(ASCII 239 187 191 byte_order_mark)
  file(WRITE ${target} "${byte_order_mark}${content}")
endfunction()

# The copyright the licence states, "YEAR HOLDER" of its "Copyright (c)
# YEAR HOLDER" line: what the Debian copyright file and --version give.
set(ENGINEERS_COPYRIGHT_LINE "^Copyright \\(c\\) (.+)$")
function(engineers_copyright_of license out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  file(STRINGS ${license} found REGEX "${ENGINEERS_COPYRIGHT_LINE}" LIMIT_COUNT 1)
  if(NOT found MATCHES "${ENGINEERS_COPYRIGHT_LINE}")
    message(FATAL_ERROR "${license} has no \"Copyright (c) YEAR HOLDER\" line")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The LICENSE file in Debian's machine-readable copyright format.  Its
# copyright line gives the copyright; the text after it is the licence,
# which Debian calls Expat.
function(engineers_debian_copyright license target contact)
  engineers_copyright_of(${license} holder)
  file(STRINGS ${license} lines)
  set(after_copyright FALSE)
  set(body "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${ENGINEERS_COPYRIGHT_LINE}")
      set(after_copyright TRUE)
    elseif(after_copyright AND NOT (body STREQUAL "" AND line STREQUAL ""))
      if(line STREQUAL "")
        string(APPEND body " .\n")
      else()
        string(APPEND body " ${line}\n")
      endif()
    endif()
  endforeach()
  if(body STREQUAL "")
    message(FATAL_ERROR "${license} has no licence after its copyright line")
  endif()
  file(WRITE ${target}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "Upstream-Contact: ${contact}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "${body}")
endfunction()

# The Debian changelog of the package `version`, one entry released on
# `date` (RFC 2822), compressed.
function(engineers_debian_changelog target version date contact)
  set(text "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
  string(APPEND text "  * Package of ${PROJECT_NAME} ${PROJECT_VERSION}; its changes are in changelog.gz.\n\n")
  string(APPEND text " -- ${contact}  ${date}\n")
  get_filename_component(plain ${target} NAME_WLE)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${plain} "${text}")
  engineers_gzip(${CMAKE_CURRENT_BINARY_DIR}/${plain} ${target})
endfunction()
