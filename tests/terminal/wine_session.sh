#!/usr/bin/env bash
# engineers.exe at a Windows console: run under Wine inside tmux, Wine's
# console host draws the program's console on the terminal, so that
# WriteConsoleW, ReadConsoleW, the console's colours and its clearing run
# for real.  Adds an engineer with a Chinese name typed in UTF-8, saves,
# quits; checks the Chinese menu with its frame closed, the colours, the
# clears, the name saved as GBK, the attributes put back and the exit status.
# Then adds the engineer again in a second run and ends it with Ctrl+C:
# checks the copy of the unsaved record.  Last, a run in a small window
# checks that a result stays in sight until Enter.
#
# Usage: wine_session.sh PATH/TO/engineers.exe
# Runs in the caller's WINEPREFIX (.ci/windows.sh makes one).  Exits 77
# (skipped) where Wine, tmux or the C.UTF-8 locale is missing, 1 on any
# mismatch, printing the screen as captured.
set -u

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 PATH/TO/engineers.exe" >&2
    exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

# The 64-bit loader itself: `wine` may first complain about a missing
# 32-bit Wine, on the very terminal the program draws on.
wine=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || command -v wine)
if [ -z "$wine" ]; then
    echo "SKIP: Wine is not installed (.ci/windows.sh installs it)"
    exit 77
fi

. "$(dirname "$0")/tmux_helpers.sh"
patience=90  # Wine starts slowly on a busy machine

tm start-server \; set-option -g remain-on-exit on \; \
    new-session -d -s "$session" -x 120 -y 50 -c "$work/run" \
    env LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDEBUG=-all sh -c '"$1" "$2"; echo "AFTER $?"' sh "$wine" "$program" ||
    { echo "FAIL: tmux could not start a session"; exit 1; }

# The menu, readable, its frame closed: the console's code page is not 936,
# so the program gives the pieces Wine draws in one column a second one.
# Wine's console draws a black background as the terminal's own.
expect_menu "default"

add_zhang
expect_colours "姓名：张三" "92 default"

# Saving: the name reaches the data file as GBK, and the screen was
# cleared for the choice.
type_line 6
wait_for "信息保存成功！"
expect_top_line "您的选择是：6"
expect_not_on_screen "请输入第1位软件测试工程师资料信息："
expect_zhang_saved

# Quitting: the shell's next line is in the terminal's own colours.
expect_clean_end

# Ctrl+C with the same engineer added again and not saved: the program
# leaves a copy that holds the record typed, under the first free name
# beside the data file, says so, and puts the colours back.  The shell
# outlives the Ctrl+C that reaches it too.
earlier="an earlier copy"
echo "$earlier" >"$work/run/engineer.txt.save"
# A byte more in the data file than the record typed again, which then is
# not what the file holds and so needs its copy (a record the file holds
# byte for byte gets none).
cp "$work/run/engineer.txt" "$work/zhang.bin"
printf x >>"$work/run/engineer.txt"
tm new-session -d -s ended -x 120 -y 50 -c "$work/run" \
    env LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDEBUG=-all \
    sh -c 'trap : INT; "$1" "$2"; echo "AFTER $?"' sh "$wine" "$program" ||
    { echo "FAIL: tmux could not start a second session"; exit 1; }
tm kill-session -t "$session"
session=ended
expect_menu "default"
add_zhang
tm send-keys -t "$session" C-c
wait_for "AFTER"
expect_on_screen "工程师信息未保存，已另存为 engineer.txt.save.1"
cmp -s "$work/run/engineer.txt.save.1" "$work/zhang.bin" ||
    fail "engineer.txt.save.1 is not the record typed again"
cp "$work/zhang.bin" "$work/run/engineer.txt"
[ "$(cat "$work/run/engineer.txt.save")" = "$earlier" ] || fail "the copy already there was changed"
expect_colours "已另存为" "default default"
expect_colours "AFTER" "default default"

# A window of 80x24, which Wine's console takes as its visible window: the
# listing of the record saved above and the menu do not both fit, so the
# listing stays whole on the screen with the pause line below it until
# Enter, which brings the menu on a cleared screen.  Keys typed ahead on
# one line get no pause: none after the load, none after the save.
tm new-session -d -s small -x 80 -y 24 -c "$work/run" \
    env LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDEBUG=-all sh -c '"$1" "$2"; echo "AFTER $?"' sh "$wine" "$program" ||
    { echo "FAIL: tmux could not start a session at 80x24"; exit 1; }
tm kill-session -t "$session"
session=small
pause_line="按回车键返回菜单"
wait_for "请输入您的选择："
type_line "11 8"
wait_for "$pause_line"
expect_top_line "您的选择是：8"
expect_on_screen "姓名：张三"
expect_on_screen "工作年限:3"
expect_not_on_screen "软件测试工程师管理系统"
[ "$(screen | grep -v '^$' | tail -n 1)" = "$pause_line" ] || fail "the pause line is not the last one shown"
tm send-keys -t "$session" Enter
wait_for "请输入您的选择："
expect_on_screen "软件测试工程师管理系统"
expect_not_on_screen "$pause_line"
type_line "6 0"
wait_for "AFTER"
expect_on_screen "工程师信息已保存，正常结束！"
expect_on_screen "AFTER 0"

echo "PASS: Wine console session (menu, name, clears, colours, reset, GBK data file, copy on Ctrl+C, pause at 80x24)"
