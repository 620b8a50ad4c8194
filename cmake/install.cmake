# What `cmake --install` (and `make install`) puts where, and the packages
# CPack makes of it: a .tar.gz and a .deb on Linux, a .zip for Windows.

include(GNUInstallDirs)

if(WIN32)
  # A Windows user unpacks the zip and starts engineers.exe from that
  # folder: the program and its README side by side.
  set(ENGINEERS_INSTALL_BINDIR .)
  set(ENGINEERS_INSTALL_DOCDIR .)
else()
  set(ENGINEERS_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(ENGINEERS_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS engineers RUNTIME DESTINATION ${ENGINEERS_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${ENGINEERS_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME engineers)
set(CPACK_PACKAGE_VENDOR "engineers")
set(CPACK_PACKAGE_CONTACT "engineers maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Console program keeping the personnel records of software test engineers (GBK)")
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
# dpkg-shlibdeps is at hand; without it, the C library is all the program
# needs with the C++ runtime linked in.
find_program(ENGINEERS_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ENGINEERS_DPKG_SHLIBDEPS)
if(ENGINEERS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(ENGINEERS_STATIC_RUNTIME AND NOT ENGINEERS_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
