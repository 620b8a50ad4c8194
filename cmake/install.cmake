# What `cmake --install` (and `make install`) puts where, and the packages
# CPack makes of it: a .tar.gz and a .deb on Linux, a .zip for Windows.

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/package_files.cmake)

# Who answers for the packages: the .deb's Maintainer, and the contact in
# its changelog and copyright file.  A packager sets their own, e.g.
#   cmake -S . -B build -DENGINEERS_CONTACT_ADDRESS=me@example.net
set(ENGINEERS_CONTACT_NAME "engineers maintainers" CACHE STRING "Name of the packages' contact")
set(ENGINEERS_CONTACT_ADDRESS "engineers@example.org" CACHE STRING "Mail address of the packages' contact")
set(ENGINEERS_CONTACT "${ENGINEERS_CONTACT_NAME} <${ENGINEERS_CONTACT_ADDRESS}>")
# The day this version was released, for the Debian changelog: it changes
# with the version in CMakeLists.txt, as do the manual pages' headers and
# CHANGELOG.md, which configuring checks.
set(ENGINEERS_RELEASE_DATE "Wed, 16 Dec 2026 00:00:00 +0000")
# The first .deb of this version: engineers_1.0.0-1, as its changelog says.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

if(WIN32)
  # A Windows user unpacks the zip and starts engineers.exe from that
  # folder: the program and its guides side by side.
  set(ENGINEERS_INSTALL_BINDIR .)
  set(ENGINEERS_INSTALL_DOCDIR .)
else()
  set(ENGINEERS_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(ENGINEERS_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS engineers RUNTIME DESTINATION ${ENGINEERS_INSTALL_BINDIR})
if(WIN32)
  install(FILES README.md DESTINATION ${ENGINEERS_INSTALL_DOCDIR})
endif()

foreach(versioned doc/engineers.1 doc/engineers.zh_CN.1 CHANGELOG.md)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${versioned} found
    REGEX "^(\\.TH .*\"engineers ${PROJECT_VERSION}\"|## ${PROJECT_VERSION} )")
  if(NOT found)
    message(FATAL_ERROR "${versioned} does not name version ${PROJECT_VERSION}")
  endif()
endforeach()

set(package_files ${PROJECT_BINARY_DIR}/package)
if(WIN32)
  # Beside them, what a Windows user reads: the guide and the licence.
  engineers_notepad_text(${PROJECT_SOURCE_DIR}/doc/windows-guide.txt ${package_files}/GUIDE.txt)
  engineers_notepad_text(${PROJECT_SOURCE_DIR}/LICENSE ${package_files}/LICENSE.txt)
  install(FILES ${package_files}/GUIDE.txt ${package_files}/LICENSE.txt DESTINATION .)
else()
  # The manual pages, and the documents every installed copy carries: the
  # licence as a Debian copyright file and the upstream changelog.  The
  # .deb's own changelog and lintian's notes are the package's alone
  # (deb_files.cmake puts them in it), not a system's that installs it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/engineers.1
    ${PROJECT_SOURCE_DIR}/doc/engineers.zh_CN.1 ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  file(MAKE_DIRECTORY ${package_files}/man1 ${package_files}/zh_CN/man1)
  engineers_gzip(${PROJECT_SOURCE_DIR}/doc/engineers.1 ${package_files}/man1/engineers.1.gz)
  engineers_gzip(${PROJECT_SOURCE_DIR}/doc/engineers.zh_CN.1 ${package_files}/zh_CN/man1/engineers.1.gz)
  engineers_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${package_files}/changelog.gz)
  # The user's guide, compressed as Debian's policy asks of a document
  # over 4 kB.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  engineers_gzip(${PROJECT_SOURCE_DIR}/README.md ${package_files}/README.md.gz)
  engineers_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${package_files}/copyright "${ENGINEERS_CONTACT}")
  engineers_debian_changelog(${package_files}/changelog.Debian.gz "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}"
    "${ENGINEERS_RELEASE_DATE}" "${ENGINEERS_CONTACT}")
  install(FILES ${package_files}/man1/engineers.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${package_files}/zh_CN/man1/engineers.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
  install(FILES ${package_files}/README.md.gz ${package_files}/copyright ${package_files}/changelog.gz
    DESTINATION ${ENGINEERS_INSTALL_DOCDIR})
  set(CPACK_ENGINEERS_DEB_FILES
    "${package_files}/changelog.Debian.gz=share/doc/${PROJECT_NAME}/changelog.Debian.gz"
    "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides=share/lintian/overrides/${PROJECT_NAME}")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_files.cmake)
endif()

set(CPACK_PACKAGE_NAME engineers)
set(CPACK_PACKAGE_VENDOR "engineers")
set(CPACK_PACKAGE_CONTACT "${ENGINEERS_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Console program keeping the personnel records of software test engineers (GBK)")
set(CPACK_PACKAGE_DESCRIPTION
  "A console program with a numbered menu in Chinese that keeps the personnel
records of up to ten software test engineers: add, delete, find, modify,
list and sort them, compute an engineer's monthly salary, save them to a
data file and load them back, and write a text report.  Its texts, the data
file and the report are GBK; at a terminal with another charset, such as
UTF-8, the texts are converted for display.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR TGZ DEB)
else()
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The package's dependencies are read from the program itself where
# dpkg-shlibdeps is at hand (dpkg-dev); without it, the C library is all
# the program needs with the C++ runtime linked in, though lintian wants
# its version.
find_program(ENGINEERS_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ENGINEERS_DPKG_SHLIBDEPS)
if(ENGINEERS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(ENGINEERS_STATIC_RUNTIME AND NOT ENGINEERS_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# The same source gives the same packages, byte for byte: every time stamp
# is SOURCE_DATE_EPOCH (or the last commit's time), and the archives are
# written again in a fixed order (CPack 3.19 or later runs the script).
# The .deb takes the modes of the folders and files CPack makes for it
# from the umask, which `make package` sets to 022, as dpkg-buildpackage
# does.
find_program(ENGINEERS_GIT git)
mark_as_advanced(ENGINEERS_GIT)
set(CPACK_ENGINEERS_GIT "${ENGINEERS_GIT}")
set(CPACK_ENGINEERS_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack.cmake)

include(CPack)
