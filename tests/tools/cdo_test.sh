#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Debian's CDO opens the NetCDF output of ozone_sites without a warning, and its
# monthly means of one station are those of that station's text series.
set -euo pipefail
program=$1
examples=$2
python=/usr/bin/python3
command -v cdo > /dev/null || { echo "cdo is missing (Debian package cdo)"; exit 77; }
[ -x "$python" ] && "$python" -c "import pandas" 2> /dev/null || { echo "python3-pandas is missing"; exit 77; }
if "$program" --help | grep -q -- "--netcdf is not available"; then echo "ozone_sites was built without NetCDF"; exit 77; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -n 3 "$examples/sites.csv" > "$work/sites.csv"
"$program" --quiet -C "$examples" "$work/sites.csv" --netcdf "$work/sites.nc" --text "$work/series"

# Opening, and the operators a user reaches for first, with no warning at all.
for operators in "sinfon" "monmean" "yearmean" "selyear,2004" "-outputtab,date,value -selgridcell,2 -selname,o3_inter"; do
  case $operators in
    sinfon) cdo sinfon "$work/sites.nc" > "$work/out.txt" 2> "$work/err.txt" ;;
    -outputtab*) cdo -s $operators "$work/sites.nc" > "$work/uccle.txt" 2> "$work/err.txt" ;;
    *) cdo -s "$operators" "$work/sites.nc" "$work/result.nc" > /dev/null 2> "$work/err.txt" ;;
  esac
  if [ -s "$work/err.txt" ]; then
    echo "cdo $operators wrote:"; cat "$work/err.txt"; exit 1
  fi
done
grep -q "o3_inter" "$work/out.txt" && grep -q "o3_inter_method" "$work/out.txt"

# One station's monthly means, by CDO and from its text series (the last line of a
# date standing, as in the NetCDF file; below 100 missing).
cdo -s -outputtab,date,value -monmean -selgridcell,1 -selname,o3_inter "$work/sites.nc" > "$work/means.txt"
"$python" - "$work/means.txt" "$work/series/De Bilt.txt" "$work/uccle.txt" <<'PYTHON'
import sys
import pandas as pd

by_date = {}
with open(sys.argv[2]) as series:
    for line in series.read().splitlines()[9:]:
        fields = line.split()
        value = float(fields[4])
        by_date[f"{int(fields[0]):04d}-{int(fields[1]):02d}-{int(fields[2]):02d}"] = value if value >= 100 else float("nan")
days = pd.Series(by_date)
days.index = pd.to_datetime(days.index)
expected = days.groupby(days.index.to_period("M")).mean().dropna()

got = {}
with open(sys.argv[1]) as means:
    for line in means:
        if line.startswith("#"):
            continue
        date, value = line.split()
        got[pd.Period(date[:7], "M")] = float(value)
compared = 0
for month, mean in expected.items():
    assert month in got, f"CDO has no mean for {month}"
    # The series prints one decimal: its mean is within half a unit of the last digit.
    assert abs(got[month] - mean) <= 0.05, (month, got[month], mean)
    compared += 1
assert compared >= 2, compared
with open(sys.argv[3]) as uccle:
    assert sum(1 for line in uccle if not line.startswith("#")) > 1000, "one station's values taken out"
PYTHON
echo "CDO opens the NetCDF output, and its monthly means are the text series' means"
