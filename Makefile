# A thin wrapper around CMake.  One build folder for both commands:
#   make run      builds the program alone and starts it (no GoogleTest)
#   make test     builds everything, tests included, and runs every test
#   make install  installs the program and its documents (PREFIX, DESTDIR)
#   make uninstall  removes what the last `make install` put in place: its
#                 files and the folders it made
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

# What `make install` put in place, under PREFIX (without DESTDIR): the
# files, as CMake listed them (kept apart from CMake's own list, which cpack
# writes again with the paths of its staging install), and the folders the
# install made, found by a trial install into a scratch folder before the
# real one.  Folders that were there before stay.
installed_files = $(BUILD)/installed_files.txt
installed_folders = $(BUILD)/installed_folders.txt
trial = $(abspath $(BUILD))/install-trial

install: program
	rm -rf "$(trial)"
	DESTDIR="$(trial)" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null
	find "$(trial)" -mindepth 1 -type d | cut -c$$(( $$(printf '%s' "$(trial)" | wc -c) + 1 ))- | while IFS= read -r d; do \
	  [ -d "$(DESTDIR)$$d" ] || printf '%s\n' "$$d"; \
	done >> $(installed_folders)
	rm -rf "$(trial)"
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	cp $(BUILD)/install_manifest.txt $(installed_files)

# Give the same DESTDIR as to the install.  A folder goes only when the
# install made it and it is empty: deepest first, so that a folder the
# install made inside another goes before it.
uninstall:
	@test -f $(installed_files) || { echo "$(installed_files): nothing installed from $(BUILD)" >&2; exit 1; }
	while IFS= read -r f || [ -n "$$f" ]; do rm -f -- "$(DESTDIR)$$f"; done < $(installed_files)
	if [ -f $(installed_folders) ]; then LC_ALL=C sort -ru $(installed_folders) | while IFS= read -r d; do \
	  rmdir -- "$(DESTDIR)$$d" 2>/dev/null || true; \
	done; fi
	rm -f $(installed_files) $(installed_folders)

# With the umask a package's folders are made with, whatever the user's.
package: program
	cd $(BUILD) && umask 022 && cpack

clean:
	rm -rf $(BUILD)
