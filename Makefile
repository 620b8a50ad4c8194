# A thin wrapper around CMake: `make run` builds and starts the program,
# `make test` builds and runs every test.

BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all build run test clean

all: build

build:
	cmake -S . -B $(BUILD) -DENGINEERS_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --parallel

run: build
	./$(BUILD)/engineers

test: build
	ctest --test-dir $(BUILD) --output-on-failure --parallel 2

clean:
	rm -rf $(BUILD)
