#!/usr/bin/env python3
"""Refresh the GBK bytes of app/texts.def from the readable text of each entry.

Each entry is two lines:
    TEXT(name, "readable UTF-8 text",
         "GBK bytes as escapes")
Edit the first line, run this script, and the second line is rewritten with
the GBK bytes that iconv gives for it.  Only the escapes \\t, \\n and \\\\ and
\\" may appear in the readable text.
"""
import argparse
import re
import subprocess

ENTRY = re.compile(r'^TEXT\((\w+), "((?:[^"\\]|\\.)*)",$')
UNESCAPE = {'t': '\t', 'n': '\n', '\\': '\\', '"': '"'}


def unescape(s):
    return re.sub(r'\\(.)', lambda m: UNESCAPE[m.group(1)], s)


def gbk_literal(text):
    data = subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'GBK'],
                          input=text.encode('utf-8'), capture_output=True,
                          check=True).stdout
    parts, prev_hex = [], False
    for b in data:
        c = chr(b)
        if b >= 0x80:
            parts.append('\\x%02X' % b)
            prev_hex = True
            continue
        esc = {'\t': '\\t', '\n': '\\n', '\\': '\\\\', '"': '\\"'}.get(c, c)
        # A hex escape swallows any hex digit after it: close the literal.
        if prev_hex and c in '0123456789abcdefABCDEF':
            parts.append('" "')
        parts.append(esc)
        prev_hex = False
    return '"' + ''.join(parts) + '"'


def main(path):
    lines = open(path, encoding='utf-8').read().split('\n')
    out, i = [], 0
    while i < len(lines):
        m = ENTRY.match(lines[i])
        out.append(lines[i])
        if m:
            out.append('     ' + gbk_literal(unescape(m.group(2))) + ')')
            i += 2
        else:
            i += 1
    open(path, 'w', encoding='utf-8').write('\n'.join(out))


if __name__ == '__main__':
    parser = argparse.ArgumentParser(
        description=__doc__.split('\n\n')[0],
        epilog='Run from the source folder; iconv must be installed.')
    parser.add_argument('texts', nargs='?', default='app/texts.def',
                        help='the table of texts to refresh (default: %(default)s)')
    main(parser.parse_args().texts)
