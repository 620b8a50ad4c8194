# A thin wrapper around CMake.  One build folder for both commands:
#   make run      builds the program alone and starts it (no GoogleTest)
#   make test     builds everything, tests included, and runs every test
#   make install  installs the program and its README (PREFIX, DESTDIR)
#   make package  makes the packages (.tar.gz and .deb on Linux)
# `make run` leaves the tests as the folder has them: after a `make test`
# it still builds only the program, and nothing is built twice.

BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all program run test install package clean

all: program

program:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target engineers --parallel

run: program
	./$(BUILD)/engineers

test:
	cmake -S . -B $(BUILD) -DENGINEERS_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --parallel
	cd $(BUILD) && ctest --output-on-failure --parallel 2

install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: program
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
