#!/usr/bin/env bash
# xlsx against a reader and writer of its own: openpyxl (Debian's
# python3-openpyxl) reads the workbook quorle exports, and writes the
# workbooks quorle imports.   xlsx_openpyxl_test.sh PROGRAM PYTHON
set -euo pipefail
program=$1
python=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A set whose texts a spreadsheet would make something else of, with
# Japanese, commas, quotes, colons and a text of the longest (255 bytes in
# CP932: 127 double-byte characters and one more byte).
long=$(printf 'な%.0s' $(seq 127))x
{
  echo 'number,question,choice1,choice2,choice3,choice4,choice5,answer'
  echo '1,"なぞなぞ、""一"": 上は大水",100%,１,007, a ,"=1+1",3'
  echo "2,$long,$long,1.50,x:y,TRUE,2024-01-01,５"
} > in.csv
"$program" import quiz in.csv || fail "the CSV was not imported"
"$program" export quiz -o quiz.xlsx || fail "no workbook was exported"

"$python" - "$long" <<'EOF' || fail "openpyxl does not read the workbook as written"
import sys
import openpyxl
long = sys.argv[1]
sheet = openpyxl.load_workbook("quiz.xlsx").worksheets[0]
want = [
    ["number", "question", "choice1", "choice2", "choice3", "choice4", "choice5", "answer"],
    ["1", 'なぞなぞ、"一": 上は大水', "100%", "１", "007", " a ", "=1+1", "3"],
    ["2", long, long, "1.50", "x:y", "TRUE", "2024-01-01", "５"],
]
got = [[c.value for c in row] for row in sheet.iter_rows()]
assert got == want, got
for row in sheet.iter_rows():
    for c in row:
        assert c.data_type == "s" and c.number_format == "@", (c.coordinate, c.data_type, c.number_format)
# Wide enough to read: the longest texts' columns the widest, every column
# at least its header.
widths = [sheet.column_dimensions[l].width for l in "ABCDEFGH"]
assert all(w >= len(h) for w, h in zip(widths, want[0])), widths
assert widths[1] >= 60 and widths[2] >= 60, widths
EOF

# Workbooks openpyxl writes: a Japanese header in another order, numbers,
# an empty row, a row of empty cells, blanks kept.
"$python" <<'EOF' || fail "openpyxl could not write the workbooks"
import openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "問題"
sheet.append(["解答", "問題", "選択1", "選択2", "選択3", "選択4", "選択5", "番号"])
sheet.append([1, "数の問題", 1, 2.5, 3, 0.1, 100, 1])
sheet.append([None] * 8)
sheet.append(["", "", "", "", "", "", "", ""])
sheet.append(["２", " 空白 ", "a,b", '"q"', "c:d", "ソ表能", "e", 2])
sheet.append([3, "書式", 1.5, 0.25, 1234, 7, 8, 3])
sheet["C6"].number_format = "0.00"
sheet["D6"].number_format = "0%"
sheet["E6"].number_format = "#,##0"
book.create_sheet("other").append(["not", "read"])
book.save("theirs.xlsx")
EOF
"$program" import theirs theirs.xlsx || fail "openpyxl's workbook was not imported"
printf '%s\r\n' 'number,question,choice1,choice2,choice3,choice4,choice5,answer' \
  '1,数の問題,1,2.5,3,0.1,100,1' '2," 空白 ","a,b","""q""",c:d,ソ表能,e,２' \
  '3,書式,1.50,25%,"1,234",7,8,3' > want.csv
"$program" export theirs > got.csv || fail "the imported set does not export"
cmp -s got.csv want.csv || { fail "openpyxl's workbook imported as:"; cat got.csv >&2; }

# Exported, imported again, exported: the same bytes.
"$program" import again quiz.xlsx || fail "quorle's own workbook was not imported"
"$program" export quiz > a.csv
"$program" export again > b.csv
cmp -s a.csv b.csv || fail "the workbook did not come back as the set was"

# A workbook is bytes of its own: no encoding to choose.
if "$program" export quiz -o x.xlsx -e cp932 2>err.txt; then fail "--encoding with xlsx was taken"; fi
grep -q "no encoding to choose" err.txt || fail "--encoding with xlsx: $(cat err.txt)"

# A workbook's bytes never go to a terminal.
if command -v script >/dev/null; then
  script -qec "$program export quiz -f xlsx" /dev/null > tty.txt 2>&1 && fail "a workbook went to a terminal"
  grep -q "not for a terminal" tty.txt || fail "a workbook for a terminal: $(cat tty.txt)"
  grep -q "PK" tty.txt && fail "a workbook's bytes reached the terminal"
fi
# Standard output that is no terminal takes it.
"$program" export quiz -f xlsx > piped.xlsx || fail "no workbook on standard output"
"$program" import piped piped.xlsx || fail "the workbook of standard output does not import"

[[ $failures -eq 0 ]]
