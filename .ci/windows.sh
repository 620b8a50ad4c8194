#!/usr/bin/env bash
# Cross-compiles engineers.exe with MinGW-w64, packages it in the Windows
# zip and runs the dialogue tests under Wine, in a Wine prefix of its own,
# against the engineers.exe unpacked from that zip.
#
#   bash .ci/windows.sh <path to the Linux dialogue_tests binary>
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: bash .ci/windows.sh <dialogue_tests>" >&2
  exit 2
fi
tests=$(realpath "$1")
[ -x "$tests" ] || { echo "not a program: $1" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
start=$(date +%s)
say() { echo "--- $* ($(( $(date +%s) - start )) s)"; }

exec </dev/null
export DEBIAN_FRONTEND=noninteractive

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
# Debian's wine64 puts its loader outside PATH; `wine` alone may be 32-bit.
if ! command -v wine >/dev/null || ! { command -v wine64 || [ -x /usr/lib/wine/wine64 ]; } >/dev/null; then
  need+=(wine64 wine)
fi
command -v cmake >/dev/null || need+=(cmake)
if [ ${#need[@]} -gt 0 ]; then
  say "installing ${need[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends g++-mingw-w64-x86-64-posix wine64 wine
  command -v cmake >/dev/null || "${sudo[@]}" apt-get install -y --no-install-recommends cmake
fi

say "cross-compiling into $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DENGINEERS_TESTS=OFF -DENGINEERS_WERROR=ON
cmake --build "$build" --parallel "$(nproc)"

# What a Windows user gets is the zip: everything below runs the copy
# unpacked from it, not the one in the build folder.
say "packaging the zip"
rm -f "$build"/engineers-*-win64.zip
(cd "$build" && cpack -G ZIP)
zips=("$build"/engineers-*-win64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "expected one zip, found: ${zips[*]}" >&2; exit 1; }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "${zips[0]}")
program=$(echo "$unpacked"/engineers-*-win64/engineers.exe)
for f in "$program" "$(dirname "$program")"/{README.md,GUIDE.txt,LICENSE.txt}; do
  [ -f "$f" ] || { echo "not in the zip: ${f#"$unpacked"/}" >&2; exit 1; }
done
# The guide as Notepad shows it on any Windows: UTF-8 with a byte-order
# mark, every line ended by CR LF.
guide="$(dirname "$program")/GUIDE.txt"
[ "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  { echo "GUIDE.txt has no byte-order mark" >&2; exit 1; }
lines=$(tr -cd '\n' < "$guide" | wc -c)
[ "$lines" -gt 0 ] && [ "$lines" -eq "$(grep -c $'\r$' "$guide")" ] ||
  { echo "GUIDE.txt has line ends other than CR LF" >&2; exit 1; }
say "unpacked $(basename "${zips[0]}") into $unpacked"

# A prefix of our own: nothing of the user's Wine set-up is read or changed.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko installer dialogues; the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$unpacked"
}
trap cleanup EXIT

say "creating the Wine prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
# Kept running between the test runs, each of which would otherwise start
# it again; stopped by the clean-up.
wineserver -p
# One run outside the suite, so a broken Wine shows as such.
if ! printf '0\n' | (cd "$WINEPREFIX" && wine "$program") >/dev/null; then
  echo "engineers.exe does not run under Wine" >&2
  exit 1
fi

say "dialogue tests against $program"
status=0
ENGINEERS_PROGRAM="$program" ENGINEERS_LAUNCHER=wine ENGINEERS_CRLF=1 "$tests" || status=$?
say "the program at a Wine console in tmux"
bash "$root/tests/terminal/wine_session.sh" "$program" || status=1
say "finished with status $status"
exit $status
