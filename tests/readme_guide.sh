#!/usr/bin/env bash
# The guides against the program: a table of the rules the guides state.
# Each rule quotes the sentence that states it in each guide that does (the
# README in Chinese and in English, both manual pages, --help, the Windows
# guide, the developer notes), then gives the input that shows the rule and
# the program's answer to it.  A sentence changed in a guide and not here
# fails, as does a program that stops keeping the rule.  The README's way
# back from an emergency copy runs as written, in both languages, from a
# source folder; so does the developer notes' pipe session.
#
#   bash tests/readme_guide.sh <program> <source folder>
set -euo pipefail

program=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export LC_ALL=C.UTF-8
unset NO_COLOR

rule="(none)"
fail() {
  echo "guide rule «$rule»: $*" >&2
  exit 1
}
gbk() { iconv -f UTF-8 -t GBK; }
utf8() { iconv -f GBK -t UTF-8; }

# ---------------------------------------------------------------------------
# The guides as flat text: markup out and every blank out, so that a
# sentence is found however its lines are broken.
flat() { tr -d ' \t\n\r'; }
flat_markdown() { sed -e 's/`//g' -e 's/\*\*//g' | flat; }
flat_roff() {
  sed -e '/^\.\\"/d' -e "/^'\\\\\"/d" -e 's/^\.[A-Za-z]*//' -e 's/"//g' \
    -e 's/\\-/-/g' -e 's/\\c//g' -e 's/\\e/\\/g' -e 's/\\(mu/×/g' -e 's/\\(mi/−/g' \
    -e 's/\\(lq/“/g' -e 's/\\(rq/”/g' -e 's/\\(<-/←/g' -e 's/\\(->/→/g' -e 's/\\(ua/↑/g' \
    -e 's/\\(da/↓/g' -e 's/\\&//g' -e 's/\\%//g' -e 's/\\f[BIR]//g' | flat
}
readme=$source/README.md
first_screen=$(sed '/^## 使用说明/,$d' "$readme")
declare -A guide
guide[readme_zh]=$(sed -n '/^## 使用说明/,/^## engineers: the user guide/p' "$readme" | flat_markdown)
guide[readme_en]=$(sed -n '/^## engineers: the user guide/,/^## Licence/p' "$readme" | flat_markdown)
guide[man_en]=$(flat_roff < "$source/doc/engineers.1")
guide[man_zh]=$(flat_roff < "$source/doc/engineers.zh_CN.1")
guide[help]=$("$program" --help | flat)
guide[windows]=$(flat < "$source/doc/windows-guide.txt")
guide[developing]=$(flat_markdown < "$source/doc/DEVELOPING.md")

# states GUIDE SENTENCE: the guide says it, word for word.
states() {
  [ -n "${guide[$1]+set}" ] || fail "no guide $1"
  grep -qF -- "$(flat_markdown <<<"$2")" <<<"${guide[$1]}" || fail "$1 no longer says: $2"
}
# never_says TEXT: no guide says it.
never_says() {
  local g
  for g in "${!guide[@]}"; do
    ! grep -qF -- "$(flat <<<"$1")" <<<"${guide[$g]}" || fail "$g says: $1"
  done
}

# ---------------------------------------------------------------------------
# The program's answers.  A run is in a folder of its own, holding
# engineer.txt as the row sets it up: "none", "one" (one record, 张三),
# "one+10" (that record and 10 bytes more).
example="1 7 张三 北京 海淀区 13800000000 1990 5 3 300 22 5"
runs=0
one_record=$scratch/one_record
printf '%s\n6\n0\n' "$example" | gbk | (mkdir -p "$scratch/make" && cd "$scratch/make" && "$program" >/dev/null)
cp "$scratch/make/engineer.txt" "$one_record"
[ "$(stat -c %s "$one_record")" -eq 160 ] || { rule="a record is 160 bytes"; fail "the example saved $(stat -c %s "$one_record") bytes"; }

# answer SETUP INPUT [ARGS...]: runs the program in a new folder with INPUT
# (UTF-8, given as GBK) on a pipe; sets $shown (standard output and error,
# in UTF-8), $status and $folder.
answer() {
  local setup=$1 input=$2
  shift 2
  runs=$((runs + 1))
  folder=$scratch/run$runs
  mkdir "$folder"
  case $setup in
    none) ;;
    one) cp "$one_record" "$folder/engineer.txt" ;;
    one+10) { cat "$one_record"; head -c 10 "$one_record"; } > "$folder/engineer.txt" ;;
    *) fail "no set-up $setup" ;;
  esac
  status=0
  printf '%s' "$input" | gbk > "$scratch/input$runs"
  shown=$(cd "$folder" && "$program" "$@" < "$scratch/input$runs" 2>&1 | utf8) || status=$?
}
# options ARGS...: the program's answer to its arguments, which it writes
# in the locale's charset (UTF-8 here), with "0" on its input.
options() {
  status=0
  shown=$(cd "$scratch" && "$program" "$@" 2>&1 <<<0) || status=$?
}
# count TEXT: how often the last answer shows it.
count() { { grep -oF -- "$1" <<<"$shown" || true; } | wc -l; }
# expect KIND ARG: what the last answer must show.
expect() {
  case $1 in
    has) grep -qF -- "$2" <<<"$shown" || fail "the program does not say: $2" ;;
    lacks) ! grep -qF -- "$2" <<<"$shown" || fail "the program says: $2" ;;
    times) # times N TEXT
      local n
      n=$(count "$3")
      [ "$n" -eq "$2" ] || fail "the program says $n times, not $2: $3" ;;
    status) [ "$status" -eq "$2" ] || fail "the program ended with status $status, not $2" ;;
    *) fail "no expectation $1" ;;
  esac
}
# ---------------------------------------------------------------------------
# At a terminal: a tmux server of our own.  Without tmux or the C.UTF-8
# locale the terminal rows are skipped (the terminal tests say so too).
terminal=yes
if ! command -v tmux >/dev/null || ! locale -a 2>/dev/null | grep -qiE '^c\.utf-?8$'; then
  terminal=no
  echo "guide rules at a terminal: skipped (no tmux or no C.UTF-8 locale)"
fi
export TMUX_TMPDIR=$scratch
unset TMUX
tm() { tmux -L "guide-$$" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
screen() { tm capture-pane -p -t guide "$@"; }
# at_terminal SETUP [ENV...]: the program at a 100x40 terminal in a new folder.
at_terminal() {
  local setup=$1
  shift
  answer "$setup" ""  # the folder, set up as for a pipe
  tm kill-server >/dev/null 2>&1 || true
  tm set-option -g remain-on-exit on \; new-session -d -s guide -x 100 -y 40 -c "$folder" \
    env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color "$@" sh -c '"$1"; echo "ENDED $?"' sh "$program" 2>/dev/null ||
    tm new-session -d -s guide -x 100 -y 40 -c "$folder" \
      env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color "$@" sh -c '"$1"; echo "ENDED $?"' sh "$program"
  tm set-option -t guide remain-on-exit on >/dev/null
  wait_for "请输入您的选择："
}
wait_for() {
  local deadline=$((SECONDS + 20))
  until screen | grep -qF -- "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || { screen >&2; fail "the screen never showed: $1"; }
    sleep 0.1
  done
}
keys() { tm send-keys -t guide "$@"; }
typed() {
  tm send-keys -t guide -l -- "$1"
  tm send-keys -t guide Enter
}
on_screen() { screen | grep -qF -- "$1" || { screen >&2; fail "not on the screen: $1"; }; }

# ===========================================================================
# The table.
# ===========================================================================

rule="the two commands on the README's first screen"
grep -qE '^ +make run +# 编译并启动程序 builds and starts the program' <<<"$first_screen" || fail "no make run"
grep -qE '^ +make test +# 编译并通过全部测试 builds and passes every test' <<<"$first_screen" || fail "no make test"
[ "$(wc -l <<<"$first_screen")" -le 24 ] || fail "the first screen is longer than 24 lines"
for g in "make run 需要 C++17 编译器（GCC 11 或更新）、CMake 3.16 或更新和 make" \
  "make test 另外需要 CMake 3.20 或更新和 GoogleTest" \
  "make run needs a C++17 compiler (GCC 11 or later), CMake 3.16 or later and make" \
  "make test needs CMake 3.20 or later and GoogleTest as well"; do
  grep -qF -- "$(flat_markdown <<<"$g")" <<<"$(flat_markdown <<<"$first_screen")" || fail "the first screen no longer says: $g"
done
for target in run test install uninstall; do
  make -n -C "$source" "$target" >/dev/null 2>&1 || fail "make $target is no target"
done
grep -qE '^cmake_minimum_required\(VERSION 3\.16' "$source/CMakeLists.txt" || fail "CMake 3.16 is not what make run needs"

rule="make install needs root for /usr/local"
states readme_zh "make install 安装到 /usr/local，需要 root（sudo make install，删除用 sudo make uninstall）"
states readme_en "make install installs into /usr/local, which needs root"
states developing "/usr/local is root's: sudo make install and sudo make uninstall there"
grep -qF -- '--prefix "/usr/local"' <<<"$(make -n -C "$source" install 2>/dev/null)" || fail "make install does not install into /usr/local"

rule="not installed, engineers is ./build/engineers"
states readme_zh "没有安装时 engineers 是“未找到命令”，这时请用 ./build/engineers"
states readme_en "not installed, engineers is \"command not found\": use ./build/engineers"
grep -qxF './build/engineers' <<<"$(make -n -C "$source" run 2>/dev/null)" || fail "make run does not start ./build/engineers"

rule="unsaved at the start, and a load leaves it so"
states readme_zh "程序刚启动时，以及输入（1）、删除（2）、修改（4）和全部删除（9）之后，资料算作未保存；只有保存（6）成功后才算已保存。"
states readme_zh "导入（11）不改变这一点：启动后选择 11 导入再选择 0，程序提示“工程师信息未保存，请选择6保存，否则数据丢失！”，不会结束，要先选择 6 保存。"
states readme_en "Unsaved are the records at the start and after an add (1), a delete (2), a modify (4) or deleting all (9); only a save (6) that succeeds makes them saved."
states readme_en "A load (11) leaves that as it was: start the program, load with 11 and choose 0, and it says \"工程师信息未保存，请选择6保存，否则数据丢失！\" and shows the menu again; save with 6 first."
states man_en "Records are unsaved at the start and after an add, a delete, a modify or deleting all; only a save that succeeds makes them saved."
states man_en "A load leaves that as it was: started, loaded with 11 and ended with 0, the program warns; save with 6 first."
states man_zh "程序刚启动时，以及输入、删除、修改和全部删除之后，资料算作未保存；只有保存成功后才算已保存。"
states man_zh "导入不改变这一点：启动后选择 11 导入再选择 0，程序提示未保存，要先选择 6 保存。"
states windows "导入（11）不改变这一点：启动后选择 11 导入再选择 0，程序提示未保存，要先选择 6 保存。"
answer one $'11\n0\n'
expect has "工程师信息未保存，请选择6保存，否则数据丢失！"
expect lacks "正常结束"
expect status 1
answer one $'11\n6\n0\n'
expect has "工程师信息已保存，正常结束！"
expect status 0

rule="with no records 0 ends at once, also after 9"
states readme_zh "没有资料时选择 0 总是立即结束：全部删除（9）之后选择 0，程序不提示保存就结束，engineer.txt 中仍是原来的资料。"
states readme_en "With no records, 0 always ends at once: after deleting all (9), 0 ends without asking for a save, and engineer.txt still holds what it held."
states man_en "With no records, 0 always ends at once: after deleting all (9), 0 ends without asking for a save, and engineer.txt still holds what it held."
states man_zh "没有资料时选择 0 总是立即结束：全部删除（9）之后选择 0，程序不提示保存就结束，engineer.txt 中仍是原来的资料。"
states windows "没有资料时选择 0 总是立即结束：全部删除（9）之后选择 0，程序不提示保存就结束，engineer.txt 中仍是原来的资料。"
answer one $'11\n9\n0\n'
expect has "正常结束！"
expect lacks "工程师信息未保存，请选择6保存"
expect status 0
cmp -s "$folder/engineer.txt" "$one_record" || fail "deleting all changed engineer.txt"

rule="a salary and a sort after a save end at once, and reach the file only with a save"
states readme_zh "计算月薪水（5）和排序（7）也不改变这一点：保存之后再计算月薪水或排序，程序仍可直接结束，但新的月薪水和顺序只有再选择 6 才写入 engineer.txt。"
states readme_en "A salary (5) and a sort (7) change nothing of that either: after a save the program still ends at once, but the new salary or order reaches engineer.txt only with another save."
states windows "计算月薪水（5）和排序（7）也不改变这一点：保存之后再计算月薪水或排序，程序仍可直接结束，但新的月薪水和顺序只有再选择 6 才写入 engineer.txt。"
answer one $'11\n6\n5\n1\n200\n30\n7\n1\n0\n'
expect has "工程师信息已保存，正常结束！"
cmp -s "$folder/engineer.txt" "$one_record" || fail "the salary reached engineer.txt without a save"

rule="the number is asked until it is in range"
states readme_zh "编号 | 1 到 1999；超出时程序提示“你输入的编号不合要求！请重新输入编号：”并再问，直到回答在范围内（通过管道和在终端上都一样）"
states readme_en "the number 1 to 1999 (out of range the program says \"你输入的编号不合要求！请重新输入编号：\" and asks again until the answer is in range, through a pipe as at a terminal)"
states man_en "Each record holds a number from 1 to 1999 (out of that range the program says “你输入的编号不合要求！请重新输入编号：” and asks again until the answer is in range, through a pipe as at a terminal)"
states man_zh "每条资料包括编号（1 到 1999；超出时程序提示“你输入的编号不合要求！请重新输入编号：”并再问，直到回答在范围内，通过管道和在终端上都一样）"
states windows "编号为 1 到 1999（超出时程序提示“你输入的编号不合要求！请重新输入编号：”并再问，直到回答在范围内）。"
never_says "第二次的回答照原样保存"
never_says "that second answer is kept as typed"
answer none $'1 2500 3000 4000 0 -3 42 张三 北京 海淀区 13800000000 1990 5 3 300 22 5\n8\n6\n0\n'
expect times 5 "你输入的编号不合要求！请重新输入编号："
expect has "编号:42"
answer none $'1 1999 张三 北京 海淀区 13800000000 1990 5 3 300 22 5\n8\n6\n0\n'
expect times 0 "你输入的编号不合要求！"
expect has "编号:1999"
if [ $terminal = yes ]; then
  at_terminal none
  typed 1
  wait_for "编号:"
  for id in 2500 0 -3; do typed "$id"; sleep 0.2; done
  typed 42
  wait_for "姓名："
  refusals=$({ screen | grep -o "你输入的编号不合要求！请重新输入编号：" || true; } | wc -l)
  [ "$refusals" -eq 3 ] || { screen >&2; fail "at a terminal 2500 0 -3 42 gave $refusals refusals, not 3"; }
  tm kill-server >/dev/null 2>&1 || true
fi

rule="the date of birth"
states readme_zh "出生年月 | 年 1901 到 2006，月 1 到 12，日须为该月有的日子（闰年才有 2 月 29 日），三个数用空格分开"
states readme_en "date of birth as three numbers, the year 1901 to 2006, the month 1 to 12, a day the month has (29 February in leap years only)"
states man_en "the year 1901 to 2006, the month 1 to 12, and the day one that the month has (29 February in leap years only)."
states man_zh "出生年份为 1901 到 2006，月份为 1 到 12，日期须为该月有的日子（闰年才有 2 月 29 日）。"
states windows "出生年月输入三个数，用空格分开：年 1901 到 2006，月 1 到 12，日须为该月有的日子（闰年才有 2 月 29 日）。"
states readme_zh "通过管道时年份不合要求就依次重问年、月、日，月份不合要求只重问月和不合的日，日不合要求只重问日"
states readme_en "through a pipe a wrong year asks the year, the month and the day in turn, a wrong month the month (and the day if it does not fit), a wrong day the day"
states man_en "Through a pipe a wrong year asks the year, the month and the day in turn, a wrong month the month (and the day if it does not fit), a wrong day the day"
states man_zh "通过管道时年份不合要求就依次重问年、月、日，月份不合要求只重问月和不合的日，日不合要求只重问日"
states readme_zh "在终端上也可以写成 1990年5月3日、1990-5-3、1990/5/3 或 1990.5.3"
states readme_en "at a terminal also as 1990年5月3日, 1990-5-3, 1990/5/3 or 1990.5.3"
states man_en "at a terminal also written 1990年5月3日, 1990-5-3, 1990/5/3 or 1990.5.3"
states man_zh "在终端上也可以写成 1990年5月3日、1990-5-3、1990/5/3 或 1990.5.3"
states readme_zh "在终端上整行重问，并说明怎样写（“请输入年 月 日三个数字，如 1990 5 3：”），这一行余下的部分不用，只有年份也整行重问；日期合要求时，同一行中它后面的回答留给后面的问题。"
states readme_en "at a terminal the whole line is asked again with a hint of the forms (\"请输入年 月 日三个数字，如 1990 5 3：\"), the rest of that line dropped, a year alone too; after a date that is right, the answers that follow it on its line stay for the next questions."
for date in "1901 1 1/0" "2006 12 31/0" "2004 2 29/0" "2000 2 29/0" "1900 2 28 1990 6 3/3" "1990 13 3 6/1" \
  "2005 2 29 28/1" "1990 4 31 30/1"; do
  answer none "1 7 张三 北京 海淀区 13800000000 ${date%/*} 300 22 5"$'\n8\n6\n0\n'
  n=$(( $(count "年份输入无效") + $(count "月份输入无效") + $(count "日期输入无效") ))
  [ "$n" -eq "${date#*/}" ] || fail "the date ${date%/*} gives $n messages, not ${date#*/}"
  expect has "姓名：张三"
done

rule="the date's other forms at a terminal, and the answers after it on its line"
states windows "也可以写成 1990年5月3日、1990-5-3、1990/5/3 或 1990.5.3。日期不合要求时整行重问，并说明怎样写（“请输入年 月 日三个数字，如 1990 5 3：”）；日期合要求时，同一行中它后面的回答留给后面的问题。一个数字不合要求时，这一行余下的部分不用。"
states man_en "At a terminal the hint is “请输入年 月 日三个数字，如 1990 5 3：”, the rest of that line is dropped, a year alone too; after a date that is right, the answers that follow it on its line stay for the next questions. At a terminal a number refused drops the rest of its line."
states man_zh "在终端上整行重问，并说明怎样写（“请输入年 月 日三个数字，如 1990 5 3：”），这一行余下的部分不用，只有年份也整行重问；日期合要求时，同一行中它后面的回答留给后面的问题。在终端上，一个数字不合要求时，这一行余下的部分不用。"
states readme_zh "在终端上，一个数字不合要求时，这一行余下的部分不用。"
states readme_en "At a terminal a number refused drops the rest of its line."
if [ $terminal = yes ]; then
  for form in "1990年5月3日" "1990-5-3" "1990/5/3" "1990.5.3"; do
    at_terminal none
    typed "1 7 张三 北京 海淀区 13800000000"
    wait_for "出生年月:"
    typed "$form 300 22 5"
    wait_for "工作年限:"
    sleep 0.3
    keys Enter
    typed 8
    wait_for "出生年月:1990年5月3日"
    on_screen "工作年限:5"
    tm kill-server >/dev/null 2>&1 || true
  done
  # A refused date is asked again whole, with the hint of the forms.
  at_terminal none
  typed "1 7 张三 北京 海淀区 13800000000"
  wait_for "出生年月:"
  typed "1900-5-3 300"
  wait_for "请输入年 月 日三个数字，如 1990 5 3："
  typed "1990-5-3"
  wait_for "基本工资:"
  tm kill-server >/dev/null 2>&1 || true
fi

rule="the widths of the texts"
states readme_en "name and native place at most 9 Chinese characters or 19 letters and digits; address 24 or 49; telephone 10 or 21"
states man_en "19 bytes for the name and the native place (9 Chinese characters), 49 for the address (24) and 21 for the telephone (10)"
states man_zh "19 个字节（姓名、籍贯：9 个汉字）、49 个字节（地址：24 个汉字）、21 个字节（电话：10 个汉字）"
states windows "姓名、籍贯最多 9 个汉字或 19 个字母、数字；地址最多 24 个汉字或 49 个；电话最多 10 个汉字或 21 个。"
width() {
  local n
  n=$(grep -E "^\| $1 \| 最多 [0-9]+ 个汉字" "$readme" | grep -oE '[0-9]+' | head -1)
  [ -n "$n" ] || fail "no width for $1"
  echo "$n"
}
chars() { printf "%$1s" '' | sed 's/ /张/g'; }
name=$(width "姓名、籍贯") address=$(width "地址") phone=$(width "电话")
[ "$name $address $phone" = "9 24 10" ] || fail "the README's table gives $name $address $phone"
answer none "1 7 $(chars $((name + 1))) $(chars $((name + 1))) $(chars $((address + 1))) $(chars $((phone + 1))) 1990 5 3 300 22 5"$'\n8\n'
for field in "姓名：$(chars "$name")" "籍贯：$(chars "$name")" "地址：$(chars "$address")" "电话：$(chars "$phone")"; do
  grep -qxF "$field" <<<"$shown" || fail "the program does not keep the guide's width: ${field%%：*}"
done

rule="the typed-ahead example and the salary"
[ "$(grep -c -F -- "$example" "$readme")" -ge 2 ] || fail "the two languages' examples differ"
states readme_zh "月薪水 = (月有效工作日天数 × 10 + 基本工资 + 工作年限 × 月效益 ÷ 100) × 0.9 − 月保险金"
states readme_zh "例如 22 天、基本工资 300、工作年限 5、月效益 200、月保险金 30：(22 × 10 + 300 + 5 × 200 ÷ 100) × 0.9 − 30 = 447.00。"
states readme_en "salary = (working days × 10 + basic wage + years of work × benefit / 100) × 0.9 − insurance"
states readme_en "For example (22 × 10 + 300 + 5 × 200 / 100) × 0.9 − 30 = 447.00."
states man_en "for example (22 × 10 + 300 + 5 × 200 / 100) × 0.9 − 30 = 447.00."
states man_zh "例如 (22 × 10 + 300 + 5 × 200 / 100) × 0.9 − 30 = 447.00。"
states windows "例如 22 天、基本工资 300、工作年限 5、月效益 200、月保险金 30，月薪水为 447.00。"
[ "$(awk 'BEGIN { printf "%.2f", (22 * 10 + 300 + 5 * 200 / 100) * 0.9 - 30 }')" = 447.00 ] || fail "the arithmetic"
answer none "$example"$'\n5 1 200 30\n6\n10\n8\n0\n'
expect has "编号是7的软件测试工程师的薪水是:447.00"
expect has "姓名：张三"
states readme_zh "iconv -f GBK -t UTF-8 report.txt"
(cd "$folder" && iconv -f GBK -t UTF-8 report.txt) | grep -qxF "工程师姓名：张三" || fail "the report does not read back"

rule="the emergency copy: its endings, its names, its mode"
states readme_zh "资料未保存时，按 Ctrl-C 或 Ctrl-\\、关闭终端窗口、断开连接、kill，或在终端上按 Ctrl-D 结束输入，程序把资料另存为 engineer.txt.save（该名称已被占用时为 engineer.txt.save.1、.2 …… .99），从不覆盖已有的文件，并说明另存的文件名"
states readme_zh "副本的权限为 0600（只有自己能读写）。"
states readme_en "with records unsaved, Ctrl-C, Ctrl-\\, a closed terminal window or connection, kill, or Ctrl-D typed at the terminal make the program write them to engineer.txt.save (or engineer.txt.save.1, .2, ... .99 where that name is taken; nothing is ever replaced) and say so"
states readme_en "The copy has mode 0600 (only you may read it)."
states man_en "When a signal (SIGHUP, SIGTERM, SIGINT or SIGQUIT: a closed window, a hang-up, kill, Ctrl-C, Ctrl-\\) ends the program while records are unsaved, or End of file (Ctrl-D) is typed at the terminal, it writes them to"
states man_en "End of file (Ctrl-D) on an empty line with records unsaved writes them to engineer.txt.save first, as Ctrl-C does."
states man_zh "资料未保存时，如果程序被信号（SIGHUP、SIGTERM、SIGINT 或 SIGQUIT：关闭窗口、断开连接、kill、Ctrl-C、Ctrl-\\）结束，或在终端上按 Ctrl-D 结束输入，它把资料写入当前文件夹的"
states help "engineer.txt.save 未保存的资料：程序被信号结束（Ctrl-C、关闭窗口、kill） 或在终端上按 Ctrl-D 结束输入时另存"
states windows "资料未保存时，如果关闭控制台窗口、按 Ctrl+C 或 Ctrl+Break、注销或关机，程序会把资料另存为同一文件夹中的 engineer.txt.save（该名称已被占用时为 engineer.txt.save.1、engineer.txt.save.2 等），从不覆盖已有的文件"
never_says "程序被信号结束时另存的未保存资料"
states readme_zh "未保存的资料与 engineer.txt 完全相同时不另存。"
states readme_en "none is written when the unsaved records are exactly what engineer.txt holds."
states man_en "No copy is written when the unsaved records are exactly what engineer.txt holds."
states man_zh "未保存的资料与 engineer.txt 完全相同时不另存。"
states windows "未保存的资料与 engineer.txt 完全相同时不另存。"
states developing "No copy is made when the unsaved records are exactly the bytes of engineer.txt."
states readme_zh "副本写完之后才得到这个名称"
states readme_zh "另存失败时程序说明原因。"
states readme_en "It gets its name only once it is whole"
states readme_en "A copy that fails is told with its reason."
states man_en "it gets its name only once it is whole."
states man_en "One line on standard error gives its name, or tells why it could not be written"
states man_zh "副本写完之后才得到这个名称。"
states man_zh "或说明副本没能写成的原因"
states developing "so a copy under its final name is never partial."
# ends SIGNAL: the program, with one record typed and unsaved, ended by it
# in a folder that holds engineer.txt.save already.
ends() {
  answer none ""
  mkdir "$folder/in" && cd "$folder/in"
  printf 'taken' > engineer.txt.save
  mkfifo input
  "$program" < input > shown 2>/dev/null &
  local running=$!
  exec 3> input
  printf '%s\n' "$example" | gbk >&3
  for _ in $(seq 100); do
    [ "$(utf8 < shown | grep -o '请输入您的选择' | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
  kill "-$1" "$running"
  { wait "$running"; } 2>/dev/null || true
  exec 3>&-
  [ "$(cat engineer.txt.save)" = taken ] || fail "SIG$1 replaced engineer.txt.save"
  [ -f engineer.txt.save.1 ] || fail "no emergency copy engineer.txt.save.1 after SIG$1"
  [ "$(stat -c %a engineer.txt.save.1)" = 600 ] || fail "the copy's mode is $(stat -c %a engineer.txt.save.1)"
  [ "$(stat -c %s engineer.txt.save.1)" -eq 160 ] || fail "the copy is not the one record"
  cd "$scratch"
}
# (INT and QUIT: a job started in the background by a script ignores them.)
for signal in TERM HUP; do ends "$signal"; done
if [ $terminal = yes ]; then
  at_terminal none
  typed "$example"
  wait_for "工作年限:"
  sleep 0.3
  keys C-d
  wait_for "ENDED"
  [ -f "$folder/engineer.txt.save" ] || { screen >&2; fail "Ctrl-D at the terminal wrote no engineer.txt.save"; }
  [ "$(stat -c %a "$folder/engineer.txt.save")" = 600 ] || fail "the copy's mode after Ctrl-D"
fi

rule="no emergency copy when the unsaved records are engineer.txt's bytes"
states help "或在终端上按 Ctrl-D 结束输入时另存；与 engineer.txt 相同时不另存"
# Loaded and not saved (unsaved since the start), then SIGTERM: nothing to keep.
answer one ""
(
  cd "$folder"
  mkfifo input
  "$program" < input > shown 2> said &
  running=$!
  exec 3> input
  printf '11\n' >&3
  for _ in $(seq 100); do
    [ "$(utf8 < shown | grep -o '请输入您的选择' | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
  kill -TERM "$running"
  { wait "$running"; } 2>/dev/null || true
  exec 3>&-
)
! ls "$folder"/engineer.txt.save* >/dev/null 2>&1 || fail "a copy of the records engineer.txt holds already"
[ ! -s "$folder/said" ] || fail "the ending says something: $(utf8 < "$folder/said")"
cmp -s "$folder/engineer.txt" "$one_record" || fail "engineer.txt changed"


rule="the arrows move, at a terminal"
states readme_zh "在终端上输入时可以像在 bash 中一样编辑这一行：← → 移动光标"
states readme_en "Typing at a terminal edits the line as bash does: ← → move"
states man_en "the arrows ← and → move the cursor"
states man_zh "程序像 bash 一样自己编辑输入的每一行，按整个字符起作用（一个字母和它的组合符号一起移动、一起删除）：← → 移动光标"
states developing "| ← → , Ctrl-B Ctrl-F | 光标左移、右移一个字符 | cursor one character left, right | ← → |"
never_says "方向键、功能键等发送的序列一律忽略"
never_says "that send sequences (arrows, function keys) are ignored"
states readme_zh "Ctrl-W 和 Alt-Backspace 删除前一个词"
states readme_zh "Ctrl-L 清除这一行以下的部分并重新显示"
states readme_zh "程序不用的 Alt 键和 Ctrl-S 不起作用。"
states readme_en "Ctrl-W and Alt-Backspace the word before"
states readme_en "Ctrl-L clears from the line down and draws it again"
states readme_en "Alt keys the program does not use and Ctrl-S do nothing."
states man_en "Ctrl-W and Alt-Backspace the word before"
states man_en "Alt keys the program does not use, Ctrl-S and other control keys do nothing."
states man_zh "Ctrl-W 和 Alt-Backspace 删除前一个词"
states man_zh "程序不用的 Alt 键、Ctrl-S 和其他控制键不起作用。"
states developing "| Ctrl-L | 从提示所在的第一行往下清除，重新显示提示和当前行，上面的内容不变 | clears from the prompt's first row down and draws the prompt and the line again; the text above stays | — |"
states developing "| Ctrl-S Ctrl-Q | 不起作用：程序编辑输入时关闭流控制，不会冻结输出；Ctrl-Z 暂停和程序结束时恢复 | nothing: flow control is off while the program edits a line, so the output never freezes; it is back on at Ctrl-Z and at the end | — |"
states developing "| Alt 加程序不用的键（Alt-x、Alt-.、Alt-Space …） | 整个不起作用：不输入任何字符，也不丢掉后面的键 | ignored whole: nothing is typed and no later key is lost | — |"
states developing "| Esc | 半秒内后面没有别的键时清空这一行；半秒内按的键当作 Alt 加这个键 | clears the line once nothing follows it within half a second; a key pressed within that time is taken as Alt with that key | Esc |"
if [ $terminal = yes ]; then
  # "0", ←, "1": the choice is 10, the report.
  at_terminal one
  tm send-keys -t guide -l 0
  keys Left
  tm send-keys -t guide -l 1
  keys Enter
  wait_for "您的选择是：10"
  typed 0
  wait_for "ENDED"
  [ -f "$folder/report.txt" ] || fail "0 ← 1 Enter wrote no report"
fi

rule="Alt-Backspace, Ctrl-L, Ctrl-S and unused Alt keys at a terminal"
states windows "输出、查询等之后程序提示“按回车键返回菜单”：这时输入的文字随回车一起丢掉，不作为菜单的回答。"
states man_en "An Alt key the program does not use is ignored whole: nothing is typed and no later key is lost. Esc acts once nothing follows it within half a second; a key pressed within that time is taken as Alt with that key. Ctrl-S and Ctrl-Q never freeze the output: flow control is off while the program edits a line, and back on at Ctrl-Z and when the program ends. Ctrl-L clears from the prompt's first row down and draws the prompt and the line again; the text above stays. Editing keys changed with stty(1) while the program is stopped (Ctrl-Z) take effect when it continues. After a listing, a find and the like, the program asks “按回车键返回菜单” at a terminal: what is typed there goes with its Enter and is not the menu's answer; answers typed ahead before it appears still skip it."
states man_zh "程序不用的 Alt 键整个不起作用：不输入任何字符，也不丢掉后面的键。Esc 在半秒内后面没有别的键时才清空这一行，半秒内按的键当作 Alt 加这个键。Ctrl-S 和 Ctrl-Q 不会冻结输出：程序编辑输入时关闭流控制，按 Ctrl-Z 暂停和程序结束时恢复。Ctrl-L 从提示所在的第一行往下清除，重新显示提示和这一行，上面的内容不变。程序暂停（Ctrl-Z）时用 stty 改过的编辑键，程序继续后就按新的起作用。输出、查询等之后，程序在终端上提示“按回车键返回菜单”：这时输入的文字随回车一起丢掉，不作为菜单的回答；提示出现之前预先输入的回答仍然跳过这个提示。"
states readme_zh "程序不用的 Alt 键整个不起作用：不输入任何字符，也不丢掉后面的键。Esc 在半秒内后面没有别的键时才清空这一行，半秒内按的键当作 Alt 加这个键。Ctrl-S 和 Ctrl-Q 不会冻结输出：程序编辑输入时关闭流控制，按 Ctrl-Z 暂停和程序结束时恢复。Ctrl-L 从提示所在的第一行往下清除，重新显示提示和这一行，上面的内容不变。程序暂停（Ctrl-Z）时用 stty 改过的编辑键，程序继续后就按新的起作用。"
states readme_en "An Alt key the program does not use is ignored whole: nothing is typed and no later key is lost. Esc acts once nothing follows it within half a second; a key pressed within that time is taken as Alt with that key. Ctrl-S and Ctrl-Q never freeze the output: flow control is off while the program edits a line, and back on at Ctrl-Z and when the program ends. Ctrl-L clears from the prompt's first row down and draws the prompt and the line again; the text above stays. Editing keys changed with stty while the program is stopped (Ctrl-Z) take effect when it continues."
states readme_zh "输出、查询等之后，程序在终端上提示“按回车键返回菜单”：这时输入的文字随回车一起丢掉，不作为菜单的回答；提示出现之前预先输入的回答仍然跳过这个提示。"
states readme_en "After a listing, a find and the like, the program asks \"按回车键返回菜单\" at a terminal: what is typed there goes with its Enter and is not the menu's answer; answers typed ahead before it appears still skip it."
if [ $terminal = yes ]; then
  # "12", Alt-Backspace, "0": the choice is 0 and the program ends.
  at_terminal none
  tm send-keys -t guide -l 12
  keys M-BSpace
  tm send-keys -t guide -l 0
  keys Enter
  wait_for "ENDED 0"
  [ ! -f "$folder/report.txt" ] || fail "Alt-Backspace left a choice 10"
  # "1", Ctrl-S, Alt-Z, "0": both do nothing, the choice is 10, the report.
  at_terminal one
  tm send-keys -t guide -l 1
  keys C-s M-z
  tm send-keys -t guide -l 0
  keys Enter
  wait_for "您的选择是：10"
  [ -f "$folder/report.txt" ] || fail "Ctrl-S or Alt-Z changed the line"
  # The pause after a listing taller than the window: a line typed there
  # goes with its Enter and is not the menu's answer.
  for _ in $(seq 9); do cat "$one_record"; done >> "$folder/engineer.txt"
  typed 11
  wait_for "请输入您的选择："
  typed 8
  wait_for "按回车键返回菜单"
  typed 8
  sleep 0.5
  on_screen "请输入您的选择："
  ! screen | grep -qF "按回车键返回菜单" || { screen >&2; fail "the line typed at the pause was taken as the menu's answer"; }
  # Ctrl-L: the prompt and the line typed are drawn again.
  tm send-keys -t guide -l 8
  keys C-l
  sleep 0.3
  on_screen "请输入您的选择：8"
  tm kill-server >/dev/null 2>&1 || true
fi

rule="NO_COLOR"
states readme_zh "设置环境变量 NO_COLOR（不为空）时程序不设颜色。"
states readme_en "NO_COLOR set (and not empty) keeps the program from setting colours."
states man_en "When set and not empty, the program sets no colours; it still clears the screen for each choice."
states man_zh "设置且不为空时，程序不设颜色；每次选择后仍然清屏。"
states help "环境变量 NO_COLOR 设置且不为空时，程序不设颜色。"
states windows "设置环境变量 NO_COLOR（例如 set NO_COLOR=1）时程序不设颜色。"
if [ $terminal = yes ]; then
  sgr_colours() { screen -e | grep -cE $'\e\\[([0-9;]*;)?(3[0-9]|4[0-9]|9[0-7])(;[0-9;]*)?m' || true; }
  at_terminal none
  [ "$(sgr_colours)" -gt 0 ] || fail "without NO_COLOR the program sets no colours either"
  for no_color in "NO_COLOR=1/0" "NO_COLOR=/1"; do
    at_terminal none "${no_color%/*}"
    coloured=$(sgr_colours)
    if [ "${no_color#*/}" -eq 0 ]; then
      [ "$coloured" -eq 0 ] || fail "with ${no_color%/*} the screen has colours"
    else
      [ "$coloured" -gt 0 ] || fail "with an empty NO_COLOR the screen has no colours"
    fi
  done
  tm kill-server >/dev/null 2>&1 || true
fi

rule="at a terminal: the records engineer.txt holds, and the backups and copies newest first"
states windows "在控制台中，程序在第一个菜单下说明 engineer.txt 中有几条资料、选择 11 导入；启动时和导入后还为文件夹中的每个备份和副本显示一行：其中完整的记录数和时间，最新的在前，如“发现 engineer.txt~1（2 个记录，2026-01-02 04:05），可按 README 的步骤取回”；最多四行，其余的用“另有 N 个备份或另存的文件”说明。"
states windows "看菜单下的提示和文件的大小：完整的副本是 160 的倍数，不是 0，提示中没有多余字节；选最新的完整的那个；"
states man_en "an empty or partial one said so, like “发现 engineer.txt~1（2 个记录，2026-01-02 04:05），可按 README 的步骤取回”; at most four lines and then “另有 N 个备份或另存的文件”. Through a pipe none of this is shown."
states man_zh "空的和不完整的会注明，如“发现 engineer.txt~1（2 个记录，2026-01-02 04:05），可按 README 的步骤取回”；最多四行，其余的用“另有 N 个备份或另存的文件”说明。通过管道时不显示这些。"
states readme_zh "选择 11 导入（“engineer.txt 中有 1 个工程师记录，选择 11 导入”，导入之后不再说明）"
if [ $terminal = yes ]; then
  answer one ""
  (
    cd "$folder"
    cp "$one_record" engineer.txt~
    touch -d '2026-01-02 03:04' engineer.txt~
    cat "$one_record" "$one_record" > engineer.txt~1
    touch -d '2026-01-02 04:05' engineer.txt~1
    { cat "$one_record"; printf 'xxxxxxxxxx'; } > engineer.txt.save
    touch -d '2026-01-02 05:06' engineer.txt.save
    : > engineer.txt.save.1
    touch -d '2026-01-02 02:03' engineer.txt.save.1
    printf 'x' > engineer.txt~2
    touch -d '2026-01-01 01:02' engineer.txt~2
  )
  tm kill-server >/dev/null 2>&1 || true
  tm new-session -d -s guide -x 100 -y 40 -c "$folder" \
    env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color sh -c '"$1"; echo "ENDED $?"' sh "$program"
  wait_for "请输入您的选择："
  on_screen "engineer.txt 中有 1 个工程师记录，选择 11 导入"
  notices=$(screen | grep -E '^ *(发现|另有)' | sed 's/^ *//')
  [ "$notices" = "发现 engineer.txt.save（1 个记录和 10 个多余字节，2026-01-02 05:06），可按 README 的步骤取回
发现 engineer.txt~1（2 个记录，2026-01-02 04:05），可按 README 的步骤取回
发现 engineer.txt~（1 个记录，2026-01-02 03:04），可按 README 的步骤取回
发现 engineer.txt.save.1（空文件，2026-01-02 02:03），可按 README 的步骤取回
另有 1 个备份或另存的文件" ] || { screen >&2; fail "the notices are not these: $notices"; }
  tm kill-server >/dev/null 2>&1 || true
fi

rule="-- and shortened options"
states readme_zh "命令行上 -- 结束选项；长选项在不与其他选项混淆时可以缩写（--ver）。"
states readme_en "On the command line -- ends the options, and a long option may be shortened where no other begins the same (--ver)."
states man_en "A long option may be shortened as long as no other begins the same (--ver)."
states man_zh "长选项在不与其他选项混淆时可以缩写（--ver）。"
states help "-- 结束选项，其后不能再有参数"
states help "长选项在不与其他选项混淆时可以缩写，例如 --ver。"
options --
expect status 0
shown=$(utf8 <<<"$shown")
expect has "请输入您的选择："
options -- extra
expect status 2
expect has "不认识的参数“extra”"
for shortened in --ver --vers --version; do
  options "$shortened"
  expect status 0
  expect has "engineers 1"
done
options --he
expect status 0
expect has "用法：engineers [选项]"

rule="the backups: newest by time"
states readme_zh "哪个备份最新看时间，不看编号：ls -lt engineer.txt~* 把最新的列在最前（删除过 engineer.txt~ 之后，新的备份又用这个名称）。"
states readme_en "Which backup is newest is told by its time, not its number: ls -lt engineer.txt~* lists the newest first (once engineer.txt~ is deleted, the next backup takes that name again)."
states man_en "The newest backup is told by its time, not its number: ls -lt engineer.txt~* lists it first."
states man_zh "哪个备份最新看时间，不看编号：ls -lt engineer.txt~* 把最新的列在最前。"
states help "engineer.txt~ 保存前留下的旧资料；有几个时 ls -t 把最新的列在最前"
states windows "哪个备份最新看修改时间，不看编号（dir /o-d engineer.txt* 把最新的列在最前）。"
states developing "With several backups, the newest is told by its time, not its number (ls -lt engineer.txt~* lists it first"
never_says "编号最大的最新"
never_says "the highest number is the newest"
never_says "the one with the highest number is the newest"
states readme_zh "保存时如果 engineer.txt 中有本次运行没有读过也没有写过的资料（没有导入过、只导入了一部分、被其他程序改过、导入被拒绝），程序先把原来的内容完整地留在下一个空闲的备份名称下（engineer.txt~，已被占用时 engineer.txt~1、~2 ……），从不替换已有的文件，并用一行说明文件、其中完整的记录数和备份的名称"
states readme_en "a save that finds in engineer.txt bytes this run has not read or written (never loaded, loaded in part, changed by another program, a refused load) first keeps them whole under the next free backup name"
states man_en "An empty old file, one equal to what is written, or one equal to a backup already there needs none."
states man_zh "原来的文件是空的、与要写的内容相同或与已有的备份相同时不做备份。"
states windows "保存时如果 engineer.txt 中有本次运行没有读过的资料，程序先把它完整地留在备份 engineer.txt~（已被占用时 engineer.txt~1、~2 等）中，并用一行说明。"
states readme_zh "在终端上，程序在第一个菜单下说明 engineer.txt 中有几条资料、选择 11 导入"
states readme_zh "先在终端上启动程序看菜单下的提示：每个副本和备份都给出完整的记录数和时间，选最新的、不是空文件也没有多余字节的那个。"
states readme_en "First start the program at a terminal and read the notices under its menu: each copy and backup with its whole records and its time; pick the newest one that is neither empty nor has extra bytes."
states readme_en "At a terminal the program says under its first menu how many records engineer.txt holds and that 11 loads them"
states man_en "At a terminal the program says under its first menu how many records engineer.txt holds"
states man_zh "在终端上，程序在第一个菜单下说明 engineer.txt 中有几条资料"
states readme_zh "其中完整的记录数和时间，最新的在前，空的和不完整的会注明，如“发现 engineer.txt~1（2 个记录，2026-01-02 04:05），可按 README 的步骤取回”“发现 engineer.txt.save（1 个记录和 10 个多余字节，2026-01-02 05:06），可按 README 的步骤取回”；最多四行，其余的用“另有 N 个备份或另存的文件”说明。通过管道时不显示这些。"
states readme_en "with its whole records and its time, newest first, an empty or partial one said so (\"发现 engineer.txt~1（2 个记录，2026-01-02 04:05），可按 README 的步骤取回\"), at most four lines and then \"另有 N 个备份或另存的文件\". Through a pipe none of this is shown."

rule="a save over bytes never read keeps them in the next free backup, newest by time"
states help "（保存前先把本次没有读入的记录完整地备份在这里）"
states windows "例如“保存前已把 engineer.txt 原有的 1 个记录备份为 engineer.txt~（这些记录本次没有读入）”。备份总在 engineer.txt 旁边。"
states man_en "the whole records it held and the backup's name, like “保存前已把 engineer.txt 原有的 1 个记录备份为 engineer.txt~（这些记录本次没有读入）”. The backup is always beside engineer.txt under your own name, also where engineer.txt is a link."
states man_zh "并用一行说明文件、其中完整的记录数和备份的名称，如“保存前已把 engineer.txt 原有的 1 个记录备份为 engineer.txt~（这些记录本次没有读入）”。备份总在 engineer.txt 旁边，用你自己的名称，engineer.txt 是链接时也一样。"
# A save over a never-loaded engineer.txt keeps its bytes in engineer.txt~
# and says so in one line.
answer one "1 8 李四 上海 浦东 13900000000 1991 6 4 400 20 3"$'\n6\n0\n'
[ -f "$folder/engineer.txt~" ] || fail "the save over unread records made no backup"
cmp -s "$folder/engineer.txt~" "$one_record" || fail "the backup is not the old records whole"
states readme_zh "（如“保存前已把 engineer.txt 原有的 1 个记录备份为 engineer.txt~（这些记录本次没有读入）”）"
states readme_en "(like \"保存前已把 engineer.txt 原有的 1 个记录备份为 engineer.txt~（这些记录本次没有读入）\")"
states readme_zh "备份总在 engineer.txt 旁边，用你自己的名称，engineer.txt 是链接时也一样。"
states readme_en "backup is always beside engineer.txt under your own name, also where engineer.txt is a link."
expect times 1 "保存前已把 engineer.txt 原有的 1 个记录备份为 engineer.txt~（这些记录本次没有读入）"
expect has "工程师信息已保存，正常结束！"
# engineer.txt~1 and ~2 there already, ~ deleted by the person: the next
# save over other unread records takes engineer.txt~ again, newest by time.
(
  cd "$folder"
  mv engineer.txt~ engineer.txt~1
  printf 'other' > engineer.txt~2
  touch -d '1 hour ago' engineer.txt~1 engineer.txt~2
  cat "$one_record" "$one_record" > engineer.txt
)
shown=$(cd "$folder" && printf '1 9 王五 广州 天河 13700000000 1992 7 5 500 21 2\n6\n0\n' | gbk | "$program" 2>&1 | utf8) || true
expect times 1 "保存前已把 engineer.txt 原有的 2 个记录备份为 engineer.txt~（这些记录本次没有读入）"
[ "$(cd "$folder" && ls -t engineer.txt~* | head -1)" = "engineer.txt~" ] || fail "ls -t does not list the new backup first"
[ "$(stat -c %s "$folder/engineer.txt~")" -eq 320 ] || fail "the new backup is not the two old records"
# The same old records as a backup there: not made again, and said so.
shown=$(cd "$folder" && cp "$one_record" engineer.txt && printf '6\n0\n' | "$program" 2>&1 | utf8) || true
expect times 1 "engineer.txt 原有的 1 个记录已在备份 engineer.txt~1 中（这些记录本次没有读入）"
[ "$(cd "$folder" && ls engineer.txt~* | wc -l)" -eq 3 ] || fail "a backup equal to one there was made again"

# engineer.txt a link to a file in another folder: the backup is beside
# the link, under the person's own name.
answer none ""
mkdir "$folder/elsewhere"
cp "$one_record" "$folder/elsewhere/data"
ln -s elsewhere/data "$folder/engineer.txt"
shown=$(cd "$folder" && printf '1 8 李四 上海 浦东 13900000000 1991 6 4 400 20 3\n6\n0\n' | gbk | "$program" 2>&1 | utf8) || true
expect has "保存前已把 engineer.txt 原有的 1 个记录备份为 engineer.txt~（这些记录本次没有读入）"
cmp -s "$folder/engineer.txt~" "$one_record" || fail "no backup beside the link"
! ls "$folder"/elsewhere/data~* >/dev/null 2>&1 || fail "the backup went beside the link's target"
[ -L "$folder/engineer.txt" ] || fail "the link was replaced"

rule="a data file over 64 KiB is never written over"
states help "engineer.txt 工程师资料（选择 6 保存，选择 11 导入）；超过 64 KiB 时程序不改写它"
states windows "engineer.txt 超过 64 KiB 时程序从不改写它：导入时说明“文件太大，保存时不会改写它”，只取前 10 条；保存时显示“不能打开文件，请按任意键结束！”和“engineer.txt：文件超出了允许的大小”。"
states man_en "A file over 64 KiB is never written over: a load says “文件太大，保存时不会改写它” and takes its first ten records; a save shows “不能打开文件，请按任意键结束！” and “engineer.txt：文件超出了允许的大小”."
states man_zh "文件超过 64 KiB 时程序从不改写它：导入时说明“文件太大，保存时不会改写它”，只取前 10 条；保存时显示“不能打开文件，请按任意键结束！”和“engineer.txt：文件超出了允许的大小”。"
states readme_zh "engineer.txt 超过 64 KiB 时程序从不改写它：导入时说明“文件太大，保存时不会改写它”，只取前 10 条；保存时显示“不能打开文件，请按任意键结束！”和“engineer.txt：文件超出了允许的大小”。"
states readme_en "An engineer.txt over 64 KiB is never written over: a load says \"文件太大，保存时不会改写它\" and takes its first ten records; a save shows \"不能打开文件，请按任意键结束！\" and \"engineer.txt：文件超出了允许的大小\"."
answer none ""
{ for _ in $(seq 410); do cat "$one_record"; done; } > "$folder/engineer.txt"
cp "$folder/engineer.txt" "$scratch/large"
shown=$(cd "$folder" && printf '11\n6\n\n0\n' | "$program" 2>&1 | utf8) || true
expect times 1 "engineer.txt 中有 400 个记录和 0 个字节未读入；文件太大，保存时不会改写它"
expect has "不能打开文件，请按任意键结束！"
expect has "engineer.txt：文件超出了允许的大小"
cmp -s "$folder/engineer.txt" "$scratch/large" || fail "the large file was written over"
! ls "$folder"/engineer.txt~* >/dev/null 2>&1 || fail "the large file was backed up"

rule="a lock another program holds for good stops a save"
states developing "an exclusive lock another program holds for good stops the save (\"文件正被其他程序使用\"): it cannot read the old file to keep it;"
states man_en "A lock another program holds on the file for good stops a save too, with the reason “文件正被其他程序使用”: the program waits 3 seconds and does not write over a file it cannot read."
states man_zh "其他程序一直锁着文件时保存也停下，原因是“文件正被其他程序使用”：程序等 3 秒，读不到原来的内容就不改写它。"
states readme_zh "其他程序一直锁着 engineer.txt 时保存也停下，原因是“文件正被其他程序使用”：程序等 3 秒，读不到原来的内容就不改写它。"
states readme_en "A lock another program holds on engineer.txt for good stops a save too, with the reason \"文件正被其他程序使用\": the program waits 3 seconds and does not write over a file it cannot read."
if command -v flock >/dev/null; then
  answer one ""
  (cd "$folder" && exec flock -x engineer.txt sleep 10) &
  holder=$!
  sleep 0.3
  shown=$(cd "$folder" && printf '%s\n6\n0\n' "$example" | gbk | "$program" 2>&1 | utf8) || true
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  expect has "不能打开文件，请按任意键结束！"
  expect has "engineer.txt：文件正被其他程序使用"
  cmp -s "$folder/engineer.txt" "$one_record" || fail "the locked file was written"
fi

rule="a whole copy is a multiple of 160 bytes; a partial one loads its whole records"
states readme_zh "完整的副本大小是 160 的倍数，不是 0"
states readme_zh "大小不是 160 的倍数的文件不完整：导入时程序只取其中完整的记录，并说明没有取的部分。"
states readme_en "a whole copy's size is a multiple of 160, not 0"
states readme_en "A file whose size is not a multiple of 160 is partial: a load takes its whole records and says what it left out."
states man_en "a whole copy's size is a multiple of 160 and not 0; a partial one is loaded as far as its whole records go, and the load says what it left out."
states man_zh "完整的副本大小是 160 的倍数，不是 0；不完整的文件导入时只取其中完整的记录，程序说明没有取的部分。"
answer one+10 $'11\n8\n0\n'
expect times 1 "姓名：张三"
expect lacks "第2位软件测试工程师资料信息"

rule="a load says what it left out"
states windows "导入时只取前 10 条完整的记录，并说明没有读入的部分，如“engineer.txt 中有 0 个记录和 10 个字节未读入；保存时会先备份原文件”。"
states man_en "A load takes the first ten whole records and says what it left out, like “engineer.txt 中有 0 个记录和 10 个字节未读入；保存时会先备份原文件”."
states man_zh "导入时只取前 10 条完整的记录，并说明没有读入的部分，如“engineer.txt 中有 0 个记录和 10 个字节未读入；保存时会先备份原文件”。"
states readme_zh "导入时只取前 10 条完整的记录，并说明没有读入的部分（如“engineer.txt 中有 0 个记录和 10 个字节未读入；保存时会先备份原文件”）。"
states readme_en "A load takes the first ten whole records and says what it left out (like \"engineer.txt 中有 0 个记录和 10 个字节未读入；保存时会先备份原文件\")."
answer one+10 $'11\n8\n0\n'
expect times 1 "姓名：张三"
expect times 1 "engineer.txt 中有 0 个记录和 10 个字节未读入；保存时会先备份原文件"
answer one $'11\n8\n0\n'
expect lacks "未读入"

rule="a failed file's reason on standard error, through pipes too"
states man_en "Through pipes none of these hints appears. When a file fails, a line on standard error names it and the reason, through pipes too."
states man_zh "通过管道时，这些提示都不出现。文件出错时，标准错误上的一行说明文件名和原因，通过管道时也一样。"
answer none $'11\n0\n'
errors=$(cd "$folder" && printf '11\n0\n' | "$program" 2>&1 >/dev/null | utf8)
[ "$errors" = "engineer.txt：文件不存在" ] || fail "standard error through a pipe: $errors"

rule="no guide calls a file that may hold the only copy safe to delete"
never_says "safe to delete"
never_says "放心删除"
states readme_zh "没有提示说明的临时名称的文件可能不完整，也可能是唯一完整的一份：检查之前不要删除。"
states readme_en "A file under such a temporary name that no message named may be partial, or the only whole copy: look at it before you delete it."
states man_en "A file under such a temporary name that no message named may be partial, or the only whole copy: look at it before deleting it."
states man_zh "没有提示说明的临时名称的文件可能不完整，也可能是唯一完整的一份：检查之前不要删除。"
states windows "没有提示说明的临时名称的文件可能不完整，也可能是唯一完整的一份：检查之前不要删除。"

rule="a failed copy says why; temporary names; hard links and ? in shared folders and at a terminal"
states developing "it is written whole under a temporary name and renamed only once the final name is seen free), so a copy under its final name is never partial."
states man_en "Where a file there has other hard links, a save writes a new file, the other links keep the old content, and a line says so: “engineer.txt 另有硬链接：在他人可写的文件夹里写成了新文件，其他链接仍是旧内容”. At a terminal, bytes in the records, file names and reasons that are not whole characters of the terminal's charset show as ?; a pipe gets them unchanged. On a file system without hard links (FAT, exFAT) copies and backups are written whole under a temporary name (like engineer.txt.save-Ab3xYz, engineer.txt~-Ab3xYz) and renamed once the final name is seen free: a file under a final name is always whole."
states man_zh "那里的文件另有硬链接时，保存写成新文件，其他链接仍是旧内容，程序用一行说明：“engineer.txt 另有硬链接：在他人可写的文件夹里写成了新文件，其他链接仍是旧内容”。在终端上，资料、文件名和原因中不是终端字符集完整字符的字节显示为 ?；通过管道时原样输出。在没有硬链接的文件系统（FAT、exFAT）上，副本和备份先完整地写在临时名称下（如 engineer.txt.save-Ab3xYz、engineer.txt~-Ab3xYz），确认最终名称空闲后才改名：最终名称下的文件总是完整的。"
states readme_zh "在没有硬链接的文件系统（FAT、exFAT）上，副本和备份先完整地写在临时名称下（如 engineer.txt.save-Ab3xYz、engineer.txt~-Ab3xYz），确认最终名称空闲后才改名：最终名称下的文件总是完整的。"
states readme_en "On a file system without hard links (FAT, exFAT) copies and backups are written whole under a temporary name (like engineer.txt.save-Ab3xYz, engineer.txt~-Ab3xYz) and renamed once the final name is seen free: a file under a final name is always whole."
states readme_zh "engineer.txt 或 report.txt 另有硬链接时，保存写成新文件，其他链接仍是旧内容，程序用一行说明（“engineer.txt 另有硬链接：在他人可写的文件夹里写成了新文件，其他链接仍是旧内容”）。"
states readme_en "a save writes a new file, the other links keep the old content, and a line says so (\"engineer.txt 另有硬链接：在他人可写的文件夹里写成了新文件，其他链接仍是旧内容\")."
states readme_zh "在终端上，资料、文件名和原因中不是终端字符集完整字符的字节显示为 ?；通过管道时原样输出。"
states readme_en "At a terminal, bytes in the records, file names and reasons that are not whole characters of the terminal's charset show as ?; a pipe gets them unchanged."
grep -qF "另有硬链接：在他人可写的文件夹里写成了新文件，其他链接仍是旧内容" "$source/app/texts.def" || fail "the program says another line for hard links"
# A name whose last byte is no whole GBK character: ? at a terminal, the
# bytes unchanged through a pipe.
answer none ""
{ head -c 34 "$one_record"; printf '\377'; tail -c +36 "$one_record"; } > "$folder/engineer.txt"
cp "$folder/engineer.txt" "$scratch/broken_name"
shown=$(cd "$folder" && printf '11\n8\n6\n0\n' | "$program" 2>&1 | iconv -f GBK -t UTF-8 -c) || true
expect has "姓名：张"
expect lacks "姓名：张?"
cmp -s "$folder/engineer.txt" "$scratch/broken_name" || fail "the bytes of the name changed through a pipe"
if [ $terminal = yes ]; then
  at_terminal none
  cp "$scratch/broken_name" "$folder/engineer.txt"
  typed 11
  typed 8
  wait_for "姓名：张?"
  tm kill-server >/dev/null 2>&1 || true
fi
# A copy that cannot be written says why on standard error: a folder that
# takes no new file.  Not as root, who may write any folder.
if [ "$(id -u)" -ne 0 ]; then
  answer none ""
  mkdir "$folder/locked"
  (
    cd "$folder/locked"
    chmod 555 .
    mkfifo "$scratch/locked-input"
    "$program" < "$scratch/locked-input" > "$scratch/locked-shown" 2> "$scratch/locked-err" &
    running=$!
    exec 3> "$scratch/locked-input"
    printf '%s\n' "$example" | gbk >&3
    sleep 1
    kill -TERM "$running"
    { wait "$running"; } 2>/dev/null || true
    exec 3>&-
    chmod 755 .
  )
  shown=$(utf8 < "$scratch/locked-err")
  expect has "工程师信息未保存，另存失败！"
  expect has "engineer.txt.save：没有权限"
fi

# ---------------------------------------------------------------------------
rule="the way back, run as written from a source folder"
# steps PART [FILE]: the lines of the way back in that part of the README
# (or FILE), from `ls -lt` to the program, the comments out.
steps() {
  sed -n "$1" "${2:-$readme}" | sed -n '/^ *ls -lt engineer\.txt\*/,/^ *\.\/build\/engineers/p' | sed 's/ *#.*//; s/^ *//'
}
zh_steps=$(steps '/^## 使用说明/,/^## engineers: the user guide/p')
en_steps=$(steps '/^## engineers: the user guide/,/^## Licence/p')
[ "$(wc -l <<<"$zh_steps")" -eq 4 ] || fail "the Chinese way back is not four lines: $zh_steps"
[ "$zh_steps" = "$en_steps" ] || fail "the two languages' ways back differ"
# The manual pages and the developer notes give the same lines.
for g in man_en man_zh; do
  grep -qF -- "$(flat <<<"$zh_steps")" <<<"${guide[$g]}" || fail "$g gives another way back"
done
[ "$(steps p "$source/doc/DEVELOPING.md")" = "$zh_steps" ] || fail "the developer notes give another way back"
states readme_zh "cp engineer.txt.save engineer.txt # 写在原来的文件上，保留它的权限"
states readme_en "cp engineer.txt.save engineer.txt # written over the old file: its mode is kept"
# A fixed date, so that the dated name can be taken beforehand.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho 20260102030405\n' > "$scratch/bin/date"
chmod +x "$scratch/bin/date"
for language in zh en; do
  steps_of=${language}_steps
  # A source folder: the program as make run builds it, the records of
  # a killed run in engineer.txt.save, an older engineer.txt of mode 0644,
  # and an aside copy of the same date there already.
  answer none ""
  src=$folder/source
  mkdir -p "$src/build"
  ln -s "$program" "$src/build/engineers"
  cp "$one_record" "$src/engineer.txt.save"
  chmod 600 "$src/engineer.txt.save"
  printf 'old' > "$src/engineer.txt"
  chmod 644 "$src/engineer.txt"
  printf 'older' > "$src/engineer.txt.20260102030405"
  listed=$(cd "$src" && while IFS= read -r step; do
    case $step in
      ./build/engineers) printf '11\n8\n6\n0\n' | PATH="$scratch/bin:$PATH" bash -euc "$step" | utf8 ;;
      *) PATH="$scratch/bin:$PATH" bash -euc "$step" ;;
    esac
  done <<<"${!steps_of}") || fail "$language: a step failed"
  grep -qF "engineer.txt.save" <<<"$listed" || fail "$language: ls -lt does not list the copy"
  grep -qF "姓名：张三" <<<"$listed" || fail "$language: the records do not come back"
  cmp -s "$src/engineer.txt" "$one_record" || fail "$language: engineer.txt is not the copy's records"
  [ "$(stat -c %a "$src/engineer.txt")" = 644 ] || fail "$language: engineer.txt lost its mode"
  [ "$(cat "$src/engineer.txt.20260102030405")" = older ] || fail "$language: the aside copy was replaced"
  cmp -s "$src/engineer.txt.save" "$one_record" || fail "$language: the emergency copy changed"
  # Once more where the dated name is free: the old file is kept aside.
  printf 'old' > "$src/engineer.txt"
  rm "$src/engineer.txt.20260102030405"
  (cd "$src" && PATH="$scratch/bin:$PATH" bash -euc "$(sed -n 2p <<<"${!steps_of}")")
  [ "$(cat "$src/engineer.txt.20260102030405")" = old ] || fail "$language: the old file was not kept aside"
done

# ---------------------------------------------------------------------------
rule="the developer notes' pipe session is what a pipe shows"
states developing "A pipe echoes nothing: what you typed does not appear"
session=$(sed -n '/^## A short session/,/^## Options/p' "$source/doc/DEVELOPING.md")
made_with=$(sed -n '/^Made with/,/^At a terminal/p' <<<"$session" | grep -E '^    ' | sed 's/^    //')
[ -n "$made_with" ] || fail "no command for the session"
shown_session=$(sed -n '/^`0` (one line each) shows:/,/^Made with/p' <<<"$session" | sed '1d;$d' | sed 's/^    //' |
  sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
answer none ""
mkdir -p "$folder/build" && ln -s "$program" "$folder/build/engineers"
real=$(cd "$folder" && bash -euc "$made_with" | sed '1{/^$/d}')
[ "$(sed '/^$/d' <<<"$real")" = "$(sed '/^$/d' <<<"$shown_session")" ] ||
  fail "the session shown is not what the pipe gives: $(diff <(sed '/^$/d' <<<"$shown_session") <(sed '/^$/d' <<<"$real") || true)"

rule="the plain-CMake block builds and runs the tests"
# The notes' ctest -R lines name a test program's prefix and a table in it.
tables=0
while IFS=. read -r prefix suite; do
  tables=$((tables + 1))
  grep -rqE "engineers_test_cases\\([a-z_]+ $prefix( |\\))" "$source/tests" || fail "no ctest prefix $prefix.: the notes' ctest -R matches nothing"
  grep -rqE "TEST(_P|_F)?\\($suite," "$source/tests/$prefix" || fail "no table $suite among the $prefix cases"
done < <(grep -oE "ctest -R '\\^[a-z_]+\\\\.[A-Za-z]+" "$source/doc/DEVELOPING.md" | sed 's/.*\^//; s/\\//')
[ "$tables" -gt 0 ] || fail "the notes give no ctest -R line"
grep -qE '^    cmake -S \. -B build -DENGINEERS_TESTS=ON ' "$source/doc/DEVELOPING.md" || fail "the plain configure builds no tests"
grep -qE '^    cd build && ctest --output-on-failure' "$source/doc/DEVELOPING.md" || fail "no ctest"
grep -qE 'option\(ENGINEERS_TESTS ' "$source/CMakeLists.txt" || fail "no ENGINEERS_TESTS option"

rule="tools/gbk_texts.py --help answers"
if command -v python3 >/dev/null; then
  states developing "tools/gbk_texts.py --help"
  "$source/tools/gbk_texts.py" --help | grep -qF "usage: gbk_texts.py" || fail "no usage"
fi

rule="where a Windows user gets the zip"
version=$(sed -nE 's/^project\(engineers VERSION ([0-9.]+).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
states readme_zh "Windows 上用压缩包 engineers-$version-win64.zip"
states readme_zh "生成在源代码文件夹的 build-windows/ 中"
states readme_en "On Windows use the zip engineers-$version-win64.zip"
states windows "压缩包 engineers-$version-win64.zip 由本项目在 Linux 上用 MinGW-w64 交叉编译生成"
states windows "生成在源代码文件夹的 build-windows 文件夹中"
states developing "(Debian's package g++-mingw-w64-x86-64-posix: apt-get install g++-mingw-w64-x86-64-posix)"
grep -qF 'build="$root/build-windows"' "$source/.ci/windows.sh" || fail ".ci/windows.sh builds elsewhere"
grep -qF 'g++-mingw-w64-x86-64-posix' "$source/.ci/windows.sh" || fail ".ci/windows.sh installs another MinGW package"
grep -qF 'set(CPACK_GENERATOR ZIP)' "$source/cmake/install.cmake" || fail "no zip for Windows"

echo "guide: every rule in the table is stated by its guides and kept by the program ($runs runs)"
