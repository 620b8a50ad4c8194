#!/usr/bin/env bash
# A whole session of the program in a real terminal (tmux, 120x50, C.UTF-8):
# add an engineer with a Chinese name typed in UTF-8, list, save, quit.
# Checks what a person would see: the Chinese menu and the name readable,
# the screen cleared between choices, light green on black while running,
# the terminal's attributes back to normal once the program has ended; and
# the name saved as GBK in engineer.txt.
#
# Usage: tmux_session.sh PATH/TO/engineers
# Exits 77 (skipped) where tmux or the C.UTF-8 locale is missing, 1 on any
# mismatch, printing the screen as captured.
set -u

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 PATH/TO/engineers" >&2
    exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

. "$(dirname "$0")/tmux_helpers.sh"

# remain-on-exit keeps the pane, and what the shell printed after the
# program, once the program has ended.
tm start-server \; set-option -g remain-on-exit on \; \
    new-session -d -s "$session" -x 120 -y 50 -c "$work/run" \
    env LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c '"$1"; echo "AFTER $?"' sh "$program" ||
    { echo "FAIL: tmux could not start a session"; exit 1; }

# The menu, readable, in light green on black, its frame closed: a UTF-8
# terminal shows the box pieces, squares and arrows in one column each, and
# the program fills the second column the GBK console would give them.
expect_menu "40"

add_zhang

# Listing: the add dialogue is gone from the screen and from the history.
type_line 8
wait_for "出生年月:1990年5月6日"
expect_top_line "您的选择是：8"
expect_on_screen "姓名：张三"
expect_on_screen "籍贯：北京"
expect_not_on_screen "您的选择是：1"
expect_not_on_screen "请输入第1位软件测试工程师资料信息："
tm capture-pane -p -S - -t "$session" | grep -qF "请输入第1位软件测试工程师资料信息：" &&
    fail "the add dialogue is still in the scroll-back history"
expect_colours "姓名：张三" "92 40"

# Saving: the name reaches the data file as GBK.
type_line 6
wait_for "信息保存成功！"
expect_top_line "您的选择是：6"
expect_zhang_saved

# Quitting: the shell's next line is in the terminal's own colours.
expect_clean_end

echo "PASS: tmux session (menu, name, clears, colours, reset, GBK data file)"
