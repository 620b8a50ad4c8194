#!/usr/bin/env bash
# What a distribution checks of a build, run by .ci/run once it has made the
# Linux packages (build/) and the Windows zip (build-windows/):
#  1. the Linux program is hardened: PIE, full RELRO (GNU_RELRO and
#     BIND_NOW), a stack that never executes, a stack protector and a
#     checked (fortified) call; the Windows one relocatable anywhere (ASLR,
#     high entropy) and DEP-compatible;
#  2. a second clean build of the same commit, in another folder, later,
#     under another umask and time zone, gives the same bytes: the program,
#     the .deb, the .tar.gz, engineers.exe and the zip.  Only the program
#     and the packages are built again, not the tests.
#
#   bash .ci/packager.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fail() { echo "$*" >&2; exit 1; }

linux=build/engineers
windows=build-windows/engineers.exe
for f in "$linux" build/engineers_*.deb build/engineers-*-Linux.tar.gz "$windows" build-windows/engineers-*-win64.zip; do
  [ -f "$f" ] || fail "not built: $f"
done

echo "--- hardening of $linux"
header=$(readelf -hW "$linux")
segments=$(readelf -lW "$linux")
dynamic=$(readelf -dW "$linux")
imports=$(nm -D --undefined-only "$linux")
grep -Eq 'Type: +DYN' <<<"$header" && grep -Eq 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$linux is not PIE"
grep -q GNU_RELRO <<<"$segments" || fail "$linux has no GNU_RELRO segment"
grep -Eq '\(FLAGS\).*BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$linux is not linked with BIND_NOW"
grep -E 'GNU_STACK' <<<"$segments" | grep -Eq ' RW +0x' || fail "$linux has an executable stack"
# libm's pieces linked in call the stack protector whatever the program's
# own code does: GCC's record of each of the program's compilations (the
# debug information of .ci/run's build) says what that was built with.
grep -q ' __stack_chk_fail' <<<"$imports" || fail "$linux has no stack protector"
producers=$(readelf --debug-dump=info "$linux" | grep -E 'DW_AT_producer.*GNU C\+\+' || true)
[ -n "$producers" ] || fail "$linux has no GCC compilation records (debug information)"
flags=(-fstack-protector-strong -fstack-clash-protection)
[ "$(uname -m)" != x86_64 ] || flags+=(-fcf-protection=full)
for flag in "${flags[@]}"; do
  unguarded=$(grep -cv -e " $flag" <<<"$producers" || true)
  [ "$unguarded" -eq 0 ] || fail "$unguarded of the compilations in $linux are without $flag"
done
checked=$(grep -Eo ' __[a-z0-9_]+_chk(@|$)' <<<"$imports" | tr -d ' @' | tr '\n' ' ' || true)
[ -n "$checked" ] || fail "$linux calls no checked (_FORTIFY_SOURCE) function"
echo "PIE, GNU_RELRO, BIND_NOW, no executable stack;" \
  "$(wc -l <<<"$producers") compilations with the stack protector, stack-clash and CET protection;" \
  "checked calls: $checked"

echo "--- hardening of $windows"
characteristics=$(x86_64-w64-mingw32-objdump -p "$windows" | grep -A8 '^DllCharacteristics')
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  grep -q "$flag" <<<"$characteristics" || fail "$windows is not $flag"
done
echo "HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT"

echo "--- a second build elsewhere, under umask 0007 and TZ=CST-8"
# A clone holds what is committed: the first build must have had no more.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  git status --short --untracked-files=no >&2
  fail "the second build is a clone of the last commit: commit the changes above first"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
again="$scratch/elsewhere/engineers"
(
  umask 0007
  export TZ=CST-8
  git clone -q "$root" "$again"
  cd "$again"
  # As .ci/run and .ci/windows.sh configure theirs.
  make package CMAKE_FLAGS=-DENGINEERS_WERROR=ON
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$again/cmake/mingw-w64.cmake" \
    -DENGINEERS_TESTS=OFF -DENGINEERS_WERROR=ON
  cmake --build build-windows --parallel "$(nproc)"
  cd build-windows && cpack -G ZIP
) > "$scratch/again.log" 2>&1 || { cat "$scratch/again.log"; fail "the second build failed"; }

status=0
for f in "$linux" build/engineers_*.deb build/engineers-*-Linux.tar.gz "$windows" build-windows/engineers-*-win64.zip; do
  if cmp "$f" "$again/$f"; then
    echo "same bytes: $f ($(sha256sum < "$f" | cut -c1-16))"
  else
    status=1
  fi
done
[ $status -eq 0 ] || fail "the second build differs (above)"
