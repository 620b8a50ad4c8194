#!/usr/bin/env bash
# Prints how much longer engineers.exe takes under Wine when its output is
# redirected to the NUL device than when it goes to a file: a session of
# 100 operations (one engineer added, 97 listings, a save, a sort), each
# run through Wine's cmd with the redirection, the two started alternately
# (A B A B ...), the median of the per-pair ratios.  Goal: at most 1.2.
# Usage: bench/nul_vs_file.sh [path/to/engineers.exe] [pairs]   (needs wine)
# Runs in $WINEPREFIX when set, in a prefix of its own otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build-windows/engineers.exe}")
pairs=${2:-7}
work=$(mktemp -d)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$work/prefix
  own_prefix=1
  wineboot -i >/dev/null 2>&1 || true
fi
cleanup() {
  [ -z "$own_prefix" ] || wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineserver -p 2>/dev/null || true
cd "$work"
cp "$program" engineers.exe

{
  printf '1\n7 zhang bj ca 123 1990 5 6 5000 22 3\n'
  for _ in $(seq 97); do printf '8\n'; done
  printf '6\n7\n1\n0\n'
} > session.txt

# Microseconds for one session with standard output redirected to $1.
run() {
  local start end
  start=$(date +%s%N)
  wine cmd /c "engineers.exe < session.txt > $1" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

run NUL >/dev/null  # warm-up
run out.txt >/dev/null
[ "$(wc -c < out.txt)" -gt 100000 ] || { echo "the session wrote only $(wc -c < out.txt) bytes" >&2; exit 1; }

ratios=()
for _ in $(seq "$pairs"); do
  nul=$(run NUL)
  file=$(run out.txt)
  ratios+=("$(awk -v a="$nul" -v b="$file" 'BEGIN { printf "%.3f", a / b }')")
  echo "NUL $((nul / 1000)) ms, file $((file / 1000)) ms"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "NUL against file, median of $pairs paired ratios: $median (goal: at most 1.2)"
awk -v m="$median" 'BEGIN { exit !(m <= 1.2) }'
