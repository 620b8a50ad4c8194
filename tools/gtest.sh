#!/bin/sh
# What `make test` runs first: makes sure CMake finds GoogleTest.  Where it
# is missing on a Debian-family system, installs libgtest-dev with apt-get,
# as root or through `sudo -n`; where it cannot, stops with the command
# that installs it.
#
#   sh tools/gtest.sh BUILD_DIR [CMAKE_FLAGS...]
set -u
build=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
probe=$build/gtest-probe
mkdir -p "$probe"

# True when found; a probe that fails for another reason shows why and stops.
found() {
    cmake -S "$root/cmake/gtest_probe" -B "$probe" --no-warn-unused-cli "$@" >"$probe.log" 2>&1 && return 0
    if [ ! -f "$probe/missing" ]; then
        cat "$probe.log" >&2
        echo "make test: could not look for GoogleTest (above)" >&2
        exit 1
    fi
    return 1
}

stop() {
    echo "make test needs GoogleTest, and CMake does not find it.  Run:" >&2
    echo "    $1" >&2
    exit 1
}

found "$@" && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
    for manager in "dnf install gtest-devel" "zypper install gtest" "pacman -S gtest"; do
        command -v "${manager%% *}" >/dev/null 2>&1 && stop "sudo $manager"
    done
    command -v brew >/dev/null 2>&1 && stop "brew install googletest"
    stop "make test CMAKE_FLAGS=-DCMAKE_PREFIX_PATH=<where GoogleTest is installed>"
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root="sudo -n"
else
    stop "sudo apt-get install libgtest-dev"
fi
echo "make test: installing GoogleTest (libgtest-dev)"
# The package lists may be missing or old on a fresh machine.
$as_root apt-get install -y libgtest-dev ||
    { $as_root apt-get update && $as_root apt-get install -y libgtest-dev; } ||
    stop "sudo apt-get install libgtest-dev"
found "$@" && exit 0
echo "make test: libgtest-dev is installed, yet CMake does not find GoogleTest ($probe.log)" >&2
exit 1
