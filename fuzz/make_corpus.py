#!/usr/bin/env python3
"""Writes the seed corpora of the two fuzz targets from real sessions.

    fuzz/make_corpus.py path/to/engineers

Each session is typed (GBK) into the real program in a scratch directory;
the "engineer.txt" it leaves becomes a data-file seed and the data file of
later sessions.  A dialogue seed is a 16-bit little-endian word (the data
file's length, or 0x8000 for no file), the data file, then the typed bytes.
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
NO_FILE = 0x8000


def run(program, typed, data=None):
    """Runs one session; returns the data file it leaves (or None)."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, 'engineer.txt')
        if data is not None:
            with open(path, 'wb') as f:
                f.write(data)
        subprocess.run([program], input=typed, cwd=d, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False, timeout=30)
        if not os.path.exists(path):
            return None
        with open(path, 'rb') as f:
            return f.read()


def typed(text):
    return text.encode('gbk')


def record_lines(rid, name, place, addr, phone, date, wage, days, years):
    return f'1\n{rid}\n{name}\n{place}\n{addr}\n{phone}\n{date}\n{wage}\n{days}\n{years}\n'


def write(kind, name, data):
    d = os.path.join(HERE, 'corpus', kind)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


def dialogue_seed(name, text_typed, data=None):
    word = NO_FILE if data is None else len(data)
    assert data is None or len(data) < 0x800
    write('dialogue', name, struct.pack('<H', word) + (data or b'') + text_typed)


def main():
    program = os.path.abspath(sys.argv[1])
    sessions = {}

    # One valid record, a salary, a save and a report.
    s = typed(record_lines(7, '张三', '北京', '海淀区中关村', '13800000000',
                           '1990 5 3', '300', '22', '5') +
              '5\n1\n1000\n50.5\n6\n10\n0\n')
    sessions['add_salary_save_report'] = (s, None)

    # Ids out of range, a bad year, month and day, words where numbers go.
    s = typed('1\n0\n2000\nabc\n12\n李四\n上海\n浦东\n021-1234\n'
              '1900 13 32\n1990\n2\n30\n29\n28\nwage 800.5\nx 20\n3\n'
              '6\n0\n')
    sessions['bad_id_and_date'] = (s, None)

    # Everything typed ahead on one line, a leap day included.
    s = typed('1 12 王五 广州 天河 020-8888 1988 2 29 2.5e2 20 2 6 8 3 2 王五 3 1 12 0\n')
    sessions['type_ahead_one_line'] = (s, None)

    # Two records, sorted three ways, queried, one modified, one deleted.
    s = typed(record_lines(30, 'zhao', '河北', 'road1', '111', '1970 1 31', '.5', '26', '10') +
              record_lines(20, 'qian', '河南', 'road2', '222', '1980-5-3\n5\n3', '7.', '13', '20') +
              '7\n1\n7\n2\n7\n3\n3\n1\n20\n3\n1\n99\n3\n2\nqian\n3\n2\nnobody\n'
              '4\n2\nsun\n山东\nroad3\n333\n2000 2 29\n+007\n-0\n99999999999 4\n'
              '8\n6\n2\n1\n0\n6\n0\n')
    sessions['sort_query_modify_delete'] = (s, None)

    # Ten records, an eleventh refused, saved; then cleared.
    s = ''.join(record_lines(1990 - k, f'n{k:02d}', 'p', 'a', str(k), f'{1960 + k} {k + 1} {k + 10}',
                             str(1000 + k), str(20 + k), str(k)) for k in range(10))
    s = typed(s + '1\n6\n8\n9\n0\n')
    sessions['full_roster'] = (s, None)

    # Words longer than their fields, a GBK character across the edge.
    s = typed(record_lines(5, '欧阳' * 6, 'abcdefghijklmnopqrstuvwxyz', 'x' * 60, '1' * 30,
                           '2006 12 31', '1e+ 99', '5', '6') +
              '8\n3\n2\n' + 'a' * 19 + '\n6\n0\n')
    sessions['long_words'] = (s, None)

    # Choices out of range, and an exit refused while unsaved.
    s = typed('12\n-1\n' + record_lines(3, 'w', 'v', 'u', 't', '1999 9 9', '1e99 1', '1', '1') +
              '0\n0\n2\n1\n0\n')
    sessions['out_of_range_and_exit'] = (s, None)

    # The input ends with unsaved records.
    s = typed(record_lines(4, 'end', 'of', 'input', '44', '2001 1 1', '1', '1', '1'))
    sessions['input_ends_unsaved'] = (s, None)

    files = {}
    for name, (text_typed, data) in sessions.items():
        out = run(program, text_typed, data)
        if out:
            files[name] = out
        dialogue_seed(name, text_typed)

    # Sessions that load a file the program wrote.
    load = typed('11\n8\n7\n2\n10\n5\n1\n100\n10\n3\n2\nn03\n0\n6\n0\n')
    dialogue_seed('load_full_roster', load, files['full_roster'])
    dialogue_seed('load_sorted_pair', typed('11\n8\n4\n1\nm\nn\no\np\n1950 6 6\n1\n1\n1\n2\n1\n6\n0\n'),
                  files['sort_query_modify_delete'])
    dialogue_seed('load_missing_file', typed('11\n8\n10\n0\n'))
    dialogue_seed('load_empty_file', typed('11\n0\n'), b'')

    for name, data in files.items():
        write('data_file', name, data)
    full = files['full_roster']
    pair = files['bad_id_and_date'] + files['add_salary_save_report']
    write('data_file', 'empty', b'')
    write('data_file', 'two_and_a_piece', pair + b'\x01' * 10)
    write('data_file', 'twelve_records', full + pair)
    # A name and a native place with no NUL within their width.
    no_nul = bytearray(files['add_salary_save_report'])
    no_nul[32:72] = b'N' * 20 + b'\xc4\xe3' * 10
    write('data_file', 'fields_without_nul', bytes(no_nul))


if __name__ == '__main__':
    main()
