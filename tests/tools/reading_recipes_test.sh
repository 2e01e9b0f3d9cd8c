#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The README's recipes for reading a text series (awk, pandas, plain Python) run as
# written on a series of the example data and find its satellite days.
set -euo pipefail
program=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/*_new.txt "$work/"
(cd "$work" && "$program" < "$root/examples/site.txt" > /dev/null)

# The code blocks of the README's section on reading the series, in order.
"$python" - "$root/README.md" "$work" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
section = text.split("### Reading the series", 1)[1].split("\n## ", 1)[0]
blocks = re.findall(r"```(sh|python)\n(.*?)```", section, re.S)
assert [kind for kind, _ in blocks] == ["sh", "python", "python"], blocks
for number, (kind, code) in enumerate(blocks):
    with open(f"{sys.argv[2]}/recipe{number}.{'sh' if kind == 'sh' else 'py'}", "w") as out:
        out.write(code)
PYTHON

cd "$work"
expected=$(awk 'NR > 9 && $7 + 0 == 1' timeseries.txt | wc -l)
[ "$expected" -gt 10 ] || { echo "the example series has only $expected satellite days"; exit 1; }
[ "$(bash recipe0.sh | wc -l)" = "$expected" ] || { echo "the awk recipe finds $(bash recipe0.sh | wc -l) satellite days, not $expected"; exit 1; }
bash recipe0.sh | head -n 1 | grep -qE '^[0-9]{4} [0-9]+ [0-9]+ [0-9]+\.[0-9]$' || { echo "the awk recipe prints: $(bash recipe0.sh | head -n 1)"; exit 1; }
if "$python" -c "import pandas" 2> /dev/null; then
  "$python" -c "
exec(open('recipe1.py').read())
assert len(series) == $(($(wc -l < timeseries.txt) - 9)), len(series)
assert (series['index'] == 1).sum() == $expected, (series['index'] == 1).sum()
assert str(series.date.dtype).startswith('datetime64'), series.date.dtype
assert series.o3_inter.isna().any() and series.o3_inter.max() < 1000, series.o3_inter.describe()
"
fi
"$python" -c "
exec(open('recipe2.py').read())
assert len(satellite_days) == $expected, len(satellite_days)
"
echo "the README's reading recipes find the $expected satellite days"
