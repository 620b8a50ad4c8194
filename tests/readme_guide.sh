#!/usr/bin/env bash
# The README's guide against the program: the make targets and commands it
# names exist and run, its typed-ahead example adds the record it shows, its
# worked salary is what the program computes, its way of reading the report
# reads it, and its recovery of an emergency copy brings the records back.
#
#   bash tests/readme_guide.sh <program> <source folder>
set -euo pipefail

program=$(realpath "$1")
source=$(realpath "$2")
readme="$source/README.md"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() {
  echo "README guide: $*" >&2
  exit 1
}
# The lines of the guide (the part before the licence).
guide=$(sed '/^## Licence/,$d' "$readme")
names() { grep -qF -- "$1" <<<"$guide" || fail "the guide no longer names: $1"; }
gbk() { iconv -f UTF-8 -t GBK; }
utf8() { iconv -f GBK -t UTF-8; }

# The make targets it names are the Makefile's.
for target in run install uninstall; do
  names "make $target"
  make -n -C "$source" "$target" >/dev/null || fail "make $target is no target"
done
for command in "engineers --help" "man engineers" "iconv -f GBK -t UTF-8 report.txt"; do
  names "$command"
done
"$program" --help >/dev/null || fail "engineers --help failed"
for page in "$source/doc/engineers.1" "$source/doc/engineers.zh_CN.1"; do
  [ -f "$page" ] || fail "no manual page $page"
done

# The typed-ahead example, in each language, adds a record; its salary is
# computed from the worked example's figures.
example=$(grep -o '`1 7 [^`]*`' <<<"$guide" | head -1 | tr -d '`')
[ -n "$example" ] || fail "no typed-ahead example"
[ "$(grep -c -F -- "$example" <<<"$guide")" -ge 2 ] || fail "the two languages' examples differ"

# The worked example: (days × 10 + wage + years × benefit ÷ 100) × 0.9 − insurance = result.
worked='\(([0-9]+) × 10 \+ ([0-9.]+) \+ ([0-9]+) × ([0-9.]+) / 100\) × 0\.9 − ([0-9.]+) = (-?[0-9]+\.[0-9]{2})'
lines=$(sed 's|÷|/|g' <<<"$guide" | grep -oE "$worked" | sort -u)
[ "$(wc -l <<<"$lines")" -eq 1 ] || fail "the worked examples differ or are missing: $lines"
[[ $lines =~ $worked ]] || fail "no worked example"
days=${BASH_REMATCH[1]} wage=${BASH_REMATCH[2]} years=${BASH_REMATCH[3]}
benefit=${BASH_REMATCH[4]} insurance=${BASH_REMATCH[5]} result=${BASH_REMATCH[6]}
# The example's figures are those of the typed-ahead record.
read -r -a typed <<<"$example"
[ "${typed[9]} ${typed[10]} ${typed[11]}" = "$wage $days $years" ] ||
  fail "the typed-ahead record is not the worked example's: ${typed[*]}"
arithmetic=$(awk -v d="$days" -v w="$wage" -v y="$years" -v b="$benefit" -v i="$insurance" \
  'BEGIN { printf "%.2f", (d * 10 + w + y * b / 100) * 0.9 - i }')
[ "$arithmetic" = "$result" ] || fail "the worked example gives $arithmetic, not $result"

out=$(printf '%s\n5 1 %s %s\n6\n10\n8\n0\n' "$example" "$benefit" "$insurance" | gbk | "$program" | utf8)
grep -qF "的软件测试工程师的薪水是:$result" <<<"$out" || fail "the program does not compute $result"
grep -qF "姓名：${typed[2]}" <<<"$out" || fail "the example added no record named ${typed[2]}"
# The report, read as the guide says.
iconv -f GBK -t UTF-8 report.txt | grep -qxF "工程师姓名：${typed[2]}" || fail "the report does not read back"
[ "$(stat -c %s engineer.txt)" -eq 160 ] || fail "engineer.txt is not one record of 160 bytes"

# The formula in both languages, and the widths of the texts: one
# character more than the guide allows is cut off.
names "月薪水 = (月有效工作日天数 × 10 + 基本工资 + 工作年限 × 月效益 ÷ 100) × 0.9 − 月保险金"
names "salary = (working days × 10 + basic wage + years of work × benefit / 100) × 0.9 − insurance"
width() {
  local n
  n=$(grep -E "^\| $1 \| 最多 [0-9]+ 个汉字" <<<"$guide" | grep -oE '[0-9]+' | head -1)
  [ -n "$n" ] || fail "no width for $1"
  echo "$n"
}
chars() { printf "%$1s" '' | sed 's/ /张/g'; }
name=$(width "姓名、籍贯") address=$(width "地址") phone=$(width "电话")
out=$(printf '1 7 %s %s %s %s 1990 5 3 300 22 5\n8\n' "$(chars $((name + 1)))" "$(chars $((name + 1)))" \
  "$(chars $((address + 1)))" "$(chars $((phone + 1)))" | gbk | "$program" 2>/dev/null | utf8 || true)
for field in "姓名：$(chars "$name")" "籍贯：$(chars "$name")" "地址：$(chars "$address")" "电话：$(chars "$phone")"; do
  grep -qxF "$field" <<<"$out" || fail "the program does not keep the guide's width: ${field%%：*}"
done

# The emergency copy of a program ended with unsaved records, recovered
# with the guide's commands.
mkdir copy && cd copy
mkfifo input
"$program" < input > shown 2>/dev/null &
ended=$!
exec 3> input
printf '%s\n' "$example" | gbk >&3
for _ in $(seq 100); do
  [ "$(utf8 < shown | grep -o '请输入您的选择' | wc -l)" -ge 2 ] && break
  sleep 0.1
done
kill -TERM "$ended"
wait "$ended" || true
exec 3>&-
[ -f engineer.txt.save ] || fail "no emergency copy after SIGTERM"
printf 'old' > engineer.txt
steps=$(grep -E '^ +mv engineer\.txt' <<<"$guide" | sed 's/#.*//')
[ "$(wc -l <<<"$steps")" -eq 2 ] || fail "the recovery is not two mv commands: $steps"
while read -r -a step; do
  names "${step[*]}"
  "${step[@]}" || fail "failed: ${step[*]}"
done <<<"$steps"
[ "$(cat engineer.txt.old)" = old ] || fail "the old engineer.txt was not kept aside"
out=$(printf '11\n8\n6\n0\n' | "$program" | utf8)
grep -qF "姓名：${typed[2]}" <<<"$out" || fail "the recovered copy does not load"
echo "README guide: commands, example, salary $result, report and recovery agree with the program"
