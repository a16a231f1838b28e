# Loads vortel-table's output into a database the way a data tool's user
# does, and compares counts, sums, minimums and maximums per column with the
# same SQL over the SIMDB file's rows, made into the values the definition
# (--schema) promises.
#
#   python3 table_load.py ENGINE FORM DATA SCHEMA SIMDB TABLE ENCODING [LOST...]
#
# ENGINE: sqlite (Python's sqlite3 and csv modules), sqlite3-cli (docs/vortel-table.md's
# sqlite3 < schema and .import --csv --skip 1) or duckdb (node with
# @duckdb/node-api, table_load_duckdb.js beside this file, COPY ... FROM).
# FORM: csv (with its header line) or jsonl. ENCODING: the CSV's character
# set. LOST: COLUMN:ROW (from 1, in key order) for each value that R/3 could
# not write, which the output holds as null; COLUMN~N for a raw field whose
# text column holds only N hexadecimal digits (R/3 cuts the rest).
# Prints "same N rows" and "sum COLUMN VALUE" for each DECIMAL column.
import csv, decimal, json, os, re, sqlite3, subprocess, sys

engine, form, data, schema_path, simdb, table, encoding = sys.argv[1:8]
lost = [(c, int(r)) for c, r in (a.split(':') for a in sys.argv[8:] if ':' in a)]
cut = dict((c, int(n)) for c, n in (a.split('~') for a in sys.argv[8:] if '~' in a))
schema = open(schema_path, encoding='utf-8').read()

# The columns and their declared types, as sqlite3 reads the definition.
probe = sqlite3.connect(':memory:')
probe.executescript(schema)
columns = [(row[1], row[2].upper()) for row in probe.execute('PRAGMA table_info("%s")' % table)]
names = [n for n, _ in columns]

def kind(declared):
    for prefix, k in (('DECIMAL', 'decimal'), ('INTEGER', 'int'), ('SMALLINT', 'int'), ('BIGINT', 'int'),
                      ('DOUBLE', 'float'), ('DATE', 'date'), ('TIME', 'time'), ('VARCHAR', 'text')):
        if declared.startswith(prefix):
            return k
    sys.exit('unknown column type ' + declared)

kinds = [kind(t) for _, t in columns]
scales = [int(re.search(r',(\d+)\)', t).group(1)) if k == 'decimal' else 0 for (_, t), k in zip(columns, kinds)]

def held(value, k, scale, stored, name):
    """A SIMDB value (stored as the SIMDB file's column type says) as the
    definition's type says it is written."""
    if k == 'decimal':
        return str(decimal.Decimal(value).scaleb(-scale))
    if k in ('int', 'float'):
        return value
    if stored == 'BLOB':
        return value.hex().upper()[:cut.get(name)]
    text = value.decode('latin-1').strip(' ')
    if k == 'date' or k == 'time':
        if text.strip('0') == '':
            return None
        return '-'.join((text[:4], text[4:6], text[6:])) if k == 'date' else ':'.join((text[:2], text[2:4], text[4:]))
    return text

source = sqlite3.connect(simdb)
source.text_factory = bytes
stored = dict((row[1].decode(), row[2].decode().upper()) for row in source.execute('PRAGMA table_info("%s")' % table))
quoted = ', '.join('"%s"' % n for n in names)
raw = source.execute('SELECT %s FROM "%s" WHERE "MANDT" = \'800\'' % (quoted, table)).fetchall()
expected = [[held(v, k, s, stored[n], n) for v, k, s, n in zip(row, kinds, scales, names)] for row in raw]
for column, row in lost:
    expected[row - 1][names.index(column)] = None
if engine == 'duckdb' and form == 'csv':
    # DuckDB reads an empty CSV field as NULL, a text's too.
    expected = [[None if v == '' else v for v in row] for row in expected]

# The same SQL for both sides: per column its count, minimum and maximum,
# and the sum of a number.
parts = ['count(*)']
for n, k in zip(names, kinds):
    parts += ['count("%s")' % n, 'min("%s")' % n, 'max("%s")' % n]
    if k in ('decimal', 'int', 'float'):
        parts.append('sum("%s")' % n)
aggregate = 'SELECT %s FROM "%s"' % (', '.join(parts), table)

def csv_rows():
    with open(data, newline='', encoding=encoding) as f:
        rows = list(csv.reader(f, strict=True))
    if rows[0] != names:
        sys.exit('header %r' % rows[0])
    # CSV cannot tell an empty text from no value; only texts are empty.
    return [[None if v == '' and k != 'text' else v for v, k in zip(row, kinds)] for row in rows[1:]]

def jsonl_rows():
    rows = []
    number = lambda s: ('number', s)
    with open(data, encoding='utf-8', newline='') as f:
        for line in f:
            obj = json.loads(line, parse_float=number, parse_int=number)
            if list(obj) != names:
                sys.exit('keys %r' % list(obj))
            row = []
            for n, k in zip(names, kinds):
                v = obj[n]
                numeric = k in ('decimal', 'int', 'float')
                if v is not None and numeric != isinstance(v, tuple):
                    sys.exit('%s: %r is not written as a %s' % (n, v, 'number' if numeric else 'string'))
                row.append(v[1] if isinstance(v, tuple) else v)
            rows.append(row)
    return rows

def insert(db, rows):
    marks = ', '.join('?' * len(names))
    db.executemany('INSERT INTO "%s" VALUES (%s)' % (table, marks), rows)

def check_types(db):
    """Every stored value has the storage class its declared type gives."""
    want = {'decimal': ('integer', 'real'), 'int': ('integer',), 'float': ('real', 'integer'),
            'date': ('text',), 'time': ('text',), 'text': ('text',)}
    for n, k in zip(names, kinds):
        for (t,) in db.execute('SELECT DISTINCT typeof("%s") FROM "%s"' % (n, table)):
            if t != 'null' and t not in want[k]:
                sys.exit('%s holds %s values' % (n, t))

def sqlite_side(rows):
    db = sqlite3.connect(':memory:')
    db.executescript(schema)
    insert(db, rows)
    return db

want_db = sqlite_side([[str(v) if k == 'float' and v is not None else v for v, k in zip(r, kinds)] for r in expected])
if engine == 'sqlite':
    got_db = sqlite_side(csv_rows() if form == 'csv' else jsonl_rows())
elif engine == 'sqlite3-cli':
    path = data + '.db'
    if os.path.exists(path):
        os.remove(path)
    for step in (['sqlite3', '-bail', path, '.read ' + schema_path],
                 ['sqlite3', '-bail', path, '.import --csv --skip 1 %s %s' % (data, table)]):
        done = subprocess.run(step, capture_output=True, text=True)
        if done.returncode != 0 or done.stderr:
            sys.exit('%s: %s' % (' '.join(step), done.stderr))
    got_db = sqlite3.connect(path)
    # .import stores an empty field as an empty text.
    for n, k in zip(names, kinds):
        if k != 'text':
            got_db.execute('UPDATE "%s" SET "%s" = NULL WHERE "%s" = \'\'' % (table, n, n))
elif engine != 'duckdb':
    sys.exit('unknown engine ' + engine)

if engine == 'duckdb':
    def literal(v, k):
        if v is None:
            return 'NULL'
        if k in ('decimal', 'int', 'float'):
            return repr(v) if k == 'float' else str(v)
        return "'" + str(v).replace("'", "''") + "'"
    inserts = ''.join('INSERT INTO "%s" VALUES (%s);\n' % (table, ', '.join(literal(v, k) for v, k in zip(r, kinds)))
                      for r in expected)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'table_load_duckdb.js')
    done = subprocess.run(['node', script, schema_path, data, form, aggregate],
                          input=inserts, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('duckdb: ' + done.stderr)
    got, want = json.loads(done.stdout)
else:
    check_types(got_db)
    got = list(got_db.execute(aggregate).fetchone())
    want = list(want_db.execute(aggregate).fetchone())

if got != want:
    labels = [p for p in parts]
    diffs = ['%s: loaded %r, SIMDB %r' % (l, g, w) for l, g, w in zip(labels, got, want) if g != w]
    sys.exit('\n'.join(diffs))
print('same %s rows' % got[0])
for n, k, s in zip(names, kinds, scales):
    if k == 'decimal':
        total = got[parts.index('sum("%s")' % n)]
        print('sum %s %s' % (n, total if isinstance(total, str) else '%.*f' % (s, total)))
