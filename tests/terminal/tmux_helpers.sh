# The parts of a tmux session test that every such test shares: a tmux
# server of its own in a scratch directory ($work, the program running in
# $work/run), and what reads and checks the screen.  Sourced by
# tmux_session.sh and wine_session.sh after they have set $program.
# Exits 77 (skipped) where tmux or the C.UTF-8 locale is missing.

if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed (.ci/terminal.sh installs it)"
    exit 77
fi
if ! locale -a 2>/dev/null | grep -qiE '^c\.utf-?8$'; then
    echo "SKIP: the C.UTF-8 locale is missing (.ci/terminal.sh makes it)"
    exit 77
fi

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d "${TMPDIR:-/tmp}/engineers-tmux.XXXXXX") || exit 1
mkdir "$work/run"
# A server of our own: its socket in our scratch directory under a name no
# one else uses, no configuration file read.
export TMUX_TMPDIR=$work
socket=engineers-test-$$
session=engineers

tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

screen() { tm capture-pane -p -t "$session" "$@"; }

fail() {
    echo "FAIL: $*"
    echo "---------------- screen ----------------"
    screen
    echo "------------- with attributes ----------"
    screen -e | cat -v
    echo "----------------------------------------"
    exit 1
}

# Polls the screen until it shows the fixed text $1.
wait_for() {
    local deadline=$((SECONDS + ${patience:-30}))
    until screen | grep -qF -- "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "waited in vain for: $1"
        sleep 0.1
    done
}

type_line() {
    tm send-keys -t "$session" -l -- "$1"
    tm send-keys -t "$session" Enter
}

expect_on_screen() {
    screen | grep -qF -- "$1" || fail "not on the screen: $1"
}

expect_not_on_screen() {
    ! screen | grep -qF -- "$1" || fail "still on the screen: $1"
}

expect_top_line() {
    local top
    top=$(screen | head -n 1)
    [ "$top" = "$1" ] || fail "top line is '$top', not '$1'"
}

# Prints "FG BG", the colours in force where the text $1 first appears on
# the screen ("default" for the terminal's own).  A one-line capture with
# -e starts from the default attributes, so its SGR sequences alone tell.
colours_at() {
    local line
    line=$(screen | grep -nF -m 1 -- "$1" | cut -d: -f1)
    [ -n "$line" ] || fail "not on the screen: $1"
    screen -e -S $((line - 1)) -E $((line - 1)) | LC_ALL=C awk -v mark="$1" '
        BEGIN { fg = "default"; bg = "default"; sgr = sprintf("%c", 27) "\\[[0-9;]*m" }
        {
            stop = index($0, mark)
            if (stop == 0) next
            before = substr($0, 1, stop - 1)
            while (match(before, sgr)) {
                n = split(substr(before, RSTART + 2, RLENGTH - 3), p, ";")
                if (n == 0) { fg = "default"; bg = "default" }
                for (i = 1; i <= n; i++) {
                    c = p[i] + 0
                    if (c == 0) { fg = "default"; bg = "default" }
                    else if (c == 39) fg = "default"
                    else if (c == 49) bg = "default"
                    else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) fg = c
                    else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) bg = c
                    else if (c == 38 || c == 48) {
                        skip = p[i + 1] == 5 ? 2 : 4
                        v = "x"
                        for (k = 1; k <= skip; k++) v = v ":" p[i + k]
                        if (c == 38) fg = v; else bg = v
                        i += skip
                    }
                }
                before = substr(before, RSTART + RLENGTH)
            }
            print fg, bg
            exit
        }'
}

expect_colours() {
    local got
    got=$(colours_at "$1")
    [ "$got" = "$2" ] || fail "colours at '$1' are '$got', not '$2'"
}


# Waits for the first menu and checks it readable, with its frame closed
# (exact lines), in light green on the background $1 ("40" for black, or
# "default" where black shows as the terminal's own).
expect_menu() {
    wait_for "请输入您的选择："
    local hline
    hline=$(printf '━%.0s' $(seq 49))
    expect_on_screen "        ┏${hline}┓"
    expect_on_screen "        ┃$(printf '%49s' '')┃"
    expect_on_screen "        ┃         § §  软件测试工程师管理系统 § §         ┃"
    expect_on_screen "          ┃        ↗ 1.输入软件测试工程师资料           ┃"
    expect_on_screen "          ┃        ↗ 0.结束(编辑工程师信息后提示保存)   ┃"
    expect_colours "请输入您的选择：" "92 $1"
    expect_colours "软件测试工程师管理系统" "92 $1"
}

# Adds the engineer 张三 (number 7, born 1990-5-6) from the menu: the
# choice's echo starts the cleared screen, each answer is typed at its
# prompt, and the menu comes back with the dialogue still shown above it.
add_zhang() {
    type_line 1
    wait_for "编号:"
    expect_top_line "您的选择是：1"
    expect_not_on_screen "软件测试工程师管理系统"
    type_line 7
    local answer
    for answer in "姓名：/张三" "籍贯：/北京" "地址：/长安街" "电话：/13800000000" \
                  "出生年月:/1990 5 6" "基本工资:/5000" "月有效工作日天数:/22" "工作年限:/3"; do
        wait_for "${answer%%/*}"
        type_line "${answer#*/}"
    done
    wait_for "请输入您的选择："
    expect_on_screen "姓名：张三"
}

# After a save of the one record added as 张三: one 160-byte record whose
# name is that name in GBK.
expect_zhang_saved() {
    local data=$work/run/engineer.txt size name
    [ -f "$data" ] || fail "no engineer.txt after saving"
    size=$(wc -c <"$data")
    [ "$size" -eq 160 ] || fail "engineer.txt holds $size bytes, not one 160-byte record"
    name=$(od -An -tx1 -j 32 -N 5 "$data" | tr -s ' ' | sed 's/^ //; s/ $//')
    [ "$name" = "d5 c5 c8 fd 00" ] || fail "the name in engineer.txt is '$name', not 张三 in GBK (d5 c5 c8 fd 00)"
}

# Quitting after a save: the closing line, the exit status 0 that the
# session's shell prints after "AFTER", and the shell's next line in the
# terminal's own colours.
expect_clean_end() {
    type_line 0
    wait_for "AFTER"
    expect_on_screen "工程师信息已保存，正常结束！"
    expect_on_screen "AFTER 0"
    expect_colours "AFTER" "default default"
}
