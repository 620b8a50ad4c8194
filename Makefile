# A thin wrapper around CMake.  One build folder for both commands:
#   make run      builds the program alone and starts it (no GoogleTest)
#   make test     builds everything, tests included, and runs every test
#   make install  installs the program and its documents (PREFIX, DESTDIR)
#   make uninstall  removes what the last `make install` put in place
#   make package  makes the packages (.tar.gz and .deb on Linux), the same
#                 bytes from the same source (see doc/DEVELOPING.md, For packagers)
# `make run` leaves the tests as the folder has them: after a `make test`
# it still builds only the program, and nothing is built twice.  A `make
# test` that stops for want of GoogleTest leaves the folder as it was.

BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
# As many compilers at once as there are processors: a bare --parallel is
# make -j without a limit.
JOBS ?= $(shell nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

.PHONY: all program run test install uninstall package clean

all: program

program:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target engineers --parallel $(JOBS)

run: program
	./$(BUILD)/engineers

test:
	sh tools/gtest.sh $(BUILD) $(CMAKE_FLAGS)
	cmake -S . -B $(BUILD) -DENGINEERS_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --parallel $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The files the last install from this build folder wrote, as CMake listed
# them under PREFIX (give the same DESTDIR as to the install), and the
# program's own documents folder once it is empty; folders shared with
# other programs stay.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "$(BUILD)/install_manifest.txt: nothing installed from $(BUILD)" >&2; exit 1; }
	while IFS= read -r f || [ -n "$$f" ]; do \
	  rm -f -- "$(DESTDIR)$$f"; \
	  case "$$f" in */doc/engineers/*) rmdir -- "$(DESTDIR)$${f%/*}" 2>/dev/null || true;; esac; \
	done < $(BUILD)/install_manifest.txt

# With the umask a package's folders are made with, whatever the user's.
package: program
	cd $(BUILD) && umask 022 && cpack

clean:
	rm -rf $(BUILD)
