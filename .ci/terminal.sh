#!/usr/bin/env bash
# What the real-terminal tests need: tmux and the C.UTF-8 locale.  Without
# them the tmux session test skips itself; CI must never skip it, so this
# installs whatever is missing (as root, which CI is).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

has_c_utf8() { locale -a 2>/dev/null | grep -qiE '^c\.utf-?8$'; }

if ! command -v tmux >/dev/null 2>&1 || ! command -v localedef >/dev/null 2>&1 ||
   ! dpkg -s locales >/dev/null 2>&1; then
    echo "installing tmux and locales"
    apt-get update
    apt-get install -y --no-install-recommends tmux locales
fi

if ! has_c_utf8; then
    echo "making the C.UTF-8 locale"
    if ! localedef -i C -f UTF-8 C.UTF-8; then
        # Debian's locale-gen builds what /etc/locale.gen lists.
        grep -qxF 'C.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'C.UTF-8 UTF-8' >>/etc/locale.gen
        locale-gen --keep-existing
    fi
fi

if ! has_c_utf8; then
    echo "the C.UTF-8 locale is still missing" >&2
    exit 1
fi

# The option tests write the usage for a GBK user too; the terminal tests
# type at GBK and GB18030 terminals, and show loaded fields at BIG5 ones.
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.gbk$'; then
    echo "making the zh_CN.GBK locale"
    localedef -i zh_CN -f GBK zh_CN.GBK
fi
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.gb18030$'; then
    echo "making the zh_CN.GB18030 locale"
    localedef -i zh_CN -f GB18030 zh_CN.GB18030
fi
if ! locale -a 2>/dev/null | grep -qiE '^zh_TW\.big5$'; then
    echo "making the zh_TW.BIG5 locale"
    localedef -i zh_TW -f BIG5 zh_TW.BIG5
fi
echo "tmux: $(tmux -V); locale: $(locale -a | grep -iE '^c\.utf-?8$')"

# The width table's test reads the Unicode data it was made from.
if [ ! -f /usr/share/unicode/EastAsianWidth.txt ]; then
    echo "installing unicode-data"
    apt-get update
    apt-get install -y --no-install-recommends unicode-data
fi
