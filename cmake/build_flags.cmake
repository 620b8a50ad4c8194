# The compiler and linker flags of every build beyond the warnings: the
# packager's CPPFLAGS, the house hardening, and the paths and ids that let
# two builds of the same source give the same bytes.
#
#   -DENGINEERS_HARDENING=OFF  leaves the hardening to the packager's flags

include(CheckCXXSourceCompiles)

option(ENGINEERS_HARDENING
  "Harden the program: PIE, stack protector, _FORTIFY_SOURCE, full RELRO (MinGW: ASLR, DEP)" ON)

# CMake takes CXXFLAGS and LDFLAGS from the environment when a build folder
# is first configured, but not CPPFLAGS, which packagers export beside them
# (dpkg-buildflags).  Kept in the cache like the other two.
set(ENGINEERS_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
  "Preprocessor flags of every compilation (CPPFLAGS when the folder was first configured)")
separate_arguments(engineers_cppflags UNIX_COMMAND "${ENGINEERS_CPPFLAGS}")

# engineers_works(VAR COMPILE_FLAGS LINK_FLAGS): whether a program builds
# with both, cached in VAR.
function(engineers_works var compile link)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS "${compile}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${link})
  check_cxx_source_compiles("int main() { return 0; }" ${var})
endfunction()

# Compile flags that the compiler takes; LINK adds each to the links too.
function(engineers_compile_flags)
  cmake_parse_arguments(PARSE_ARGV 0 arg "LINK" "" "")
  foreach(flag IN LISTS arg_UNPARSED_ARGUMENTS)
    string(MAKE_C_IDENTIFIER "ENGINEERS_CXX${flag}" var)
    set(link "")
    if(arg_LINK)
      set(link ${flag})
    endif()
    engineers_works(${var} ${flag} "${link}")
    if(${var})
      add_compile_options(${flag})
      if(arg_LINK)
        add_link_options(${flag})
      endif()
    endif()
  endforeach()
endfunction()

# Linker flags that the linker takes, for the programs (and any library
# the tests preload).
function(engineers_link_flags)
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "ENGINEERS_LD${flag}" var)
    engineers_works(${var} "" ${flag})
    if(${var})
      add_link_options(${flag})
    endif()
  endforeach()
endfunction()

# Whether the flags of this build type optimise: _FORTIFY_SOURCE checks
# nothing without, and glibc warns.  The last -O decides, as it does for
# the compiler; Debian builds with CMAKE_BUILD_TYPE=None and -O2 in CXXFLAGS.
function(engineers_optimised var)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  set(level 0)
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-O(.*)$")
      set(level "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(level STREQUAL "0")
    set(${var} OFF PARENT_SCOPE)
  else()
    set(${var} ON PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
  # Reproducible: the source and build folders' names leave the debug
  # information and __FILE__; the build id is a hash of the contents; a
  # PE image gets no link time.  Where the build folder lies inside the
  # source folder, the later, longer map wins.
  engineers_works(ENGINEERS_FILE_PREFIX_MAP -ffile-prefix-map=/nowhere=. "")
  if(ENGINEERS_FILE_PREFIX_MAP)
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  endif()
  if(WIN32)
    engineers_link_flags(-Wl,--no-insert-timestamp)
  else()
    engineers_link_flags(-Wl,--build-id=sha1)
  endif()
endif()

if(ENGINEERS_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT MSVC)
  # MinGW's stack protector and checked calls live in libssp, which the
  # link takes when it sees the flag.
  engineers_compile_flags(LINK -fstack-protector-strong)

  # The checked string, memory and read calls, at the highest level the
  # compiler has (3 also checks buffers sized at run time), unless the
  # packager's flags choose one.  Off under the sanitizers: their own checks
  # see every access, and the checked calls would hide some from them.  For
  # the program's own targets, those made in this folder: the tests' set-up
  # leaves some calls' results unread, which the checked headers warn of.
  engineers_optimised(optimised)
  if(optimised AND NOT ENGINEERS_SANITIZE AND NOT ENGINEERS_FUZZERS
     AND NOT "${CMAKE_CXX_FLAGS} ${ENGINEERS_CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
#ifdef __has_builtin
#if __has_builtin(__builtin_dynamic_object_size)
int main() { return 0; }
#endif
#endif
]] ENGINEERS_FORTIFY_3)
    set(level 2)
    if(ENGINEERS_FORTIFY_3)
      set(level 3)
    endif()
    set(program $<STREQUAL:$<TARGET_PROPERTY:SOURCE_DIR>,${PROJECT_SOURCE_DIR}>)
    add_compile_options($<${program}:-U_FORTIFY_SOURCE> $<${program}:-D_FORTIFY_SOURCE=${level}>)
  endif()

  if(WIN32)
    # Windows probes each new stack page itself; the image is relocated
    # anywhere in the 64-bit space, and no data is executable.
    engineers_link_flags(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  else()
    # A position-independent program, placed anew at each start: compiled
    # so wherever it may be linked into one, linked so.  Shared libraries
    # (the tests' preloaded one) are position-independent anyway.
    engineers_works(ENGINEERS_PIE "-fPIE" "-pie")
    if(ENGINEERS_PIE)
      add_compile_options($<$<NOT:$<IN_LIST:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY$<SEMICOLON>MODULE_LIBRARY>>:-fPIE>)
      add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
    endif()
    engineers_compile_flags(-fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
      engineers_compile_flags(-fcf-protection)
    endif()
    # Full RELRO: every symbol bound at the start, then the tables that
    # hold them made read-only; and a stack that never executes.
    engineers_link_flags(-Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  endif()
endif()

# The packager's CPPFLAGS come after the house flags, so that theirs win
# where both set one (CXXFLAGS, in CMAKE_CXX_FLAGS, come before them all).
add_compile_options(${engineers_cppflags})
