#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# validation-report on the bundled example and on the generated full data: the page
# opens in headless Chromium, which loads every figure and takes a screenshot; the
# page needs no network and no script; inputs that do not belong together and
# folders that are not the report's are refused before any work; an interrupted or
# repeated report never leaves a mix.
# Usage: validation_report_test.sh REPORT OZONE_SITES EXAMPLES GENERATE_GRIDS GENERATE_GROUND
set -euo pipefail
report=$1
sites_program=$2
examples=$3
generate_grids=$4
generate_ground=$5
python=/usr/bin/python3
"$python" -c "import matplotlib, netCDF4" 2> /dev/null || { echo "python3-matplotlib or python3-netcdf4 is missing"; exit 77; }
if "$sites_program" --help | grep -q -- "--netcdf is not available"; then echo "ozone_sites was built without NetCDF"; exit 77; fi
browser=$(command -v chromium || true)
[ -n "$browser" ] || { echo "chromium is not installed (Debian package chromium)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The page in a real browser: every <img> loaded with a size, counted by a script
# added to a copy of the page (the page itself has none); then a screenshot.
check_in_browser() {
  local folder=$1 shot=$2
  sed 's#</body>#<script>window.addEventListener("load",()=>{const a=[...document.images];const ok=a.filter(i=>i.complete\&\&i.naturalWidth>0).length;const p=document.createElement("p");p.textContent="IMAGES-LOADED "+ok+" OF "+a.length;document.body.appendChild(p);});</script></body>#' \
    "$folder/index.html" > "$folder/check.html"
  local said expected
  said=$("$browser" --headless --no-sandbox --disable-gpu --dump-dom --virtual-time-budget=20000 "file://$folder/check.html" 2> /dev/null |
         grep -o "IMAGES-LOADED [0-9]* OF [0-9]*")
  rm "$folder/check.html"
  expected=$(grep -o '<img src="[^"]*"' "$folder/index.html" | wc -l)
  [ "$said" = "IMAGES-LOADED $expected OF $expected" ] && [ "$expected" -gt 2 ] || { echo "$folder: Chromium says $said of $expected images"; exit 1; }
  "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,1800 --screenshot="$shot" \
    "file://$folder/index.html" > /dev/null 2>&1
  "$python" - "$shot" <<'PYTHON'
import sys
import matplotlib.image
image = matplotlib.image.imread(sys.argv[1])
assert image.shape[:2] == (1800, 1280), image.shape
colours = {tuple(pixel) for row in image[::7, ::7] for pixel in row}
assert len(colours) > 50, ("a blank page", len(colours))
PYTHON
}

# The page against its inputs: no script, nothing from the network, every figure
# it names in the folder, a section per station and a row per summary line.
check_page() {
  local folder=$1 compare=$2 summary=$3
  "$python" - "$folder" "$compare" "$summary" <<'PYTHON'
import csv, html, os, re, sys
folder, compare, summary = sys.argv[1:]
page = open(os.path.join(folder, "index.html"), encoding="utf-8").read()
assert "<script" not in page.lower() and "http://" not in page and "https://" not in page, "a script or the network"
sources = re.findall(r'<img src="([^"]*)"', page)
assert all(os.path.getsize(os.path.join(folder, source)) > 1000 for source in sources), sources
assert sorted(sources) == sorted("figures/" + name for name in os.listdir(os.path.join(folder, "figures"))), "a figure not shown"
stations = {(r["name"], r["instrument"]) for r in csv.DictReader(open(compare, encoding="utf-8"))}
assert page.count('<section id="station-') == len(stations), (page.count("<section"), len(stations))
for name, _ in stations:
    assert f"<h3>{html.escape(name)}" in page, name
rows = list(csv.DictReader(open(summary)))
assert page.count("<tr><td>merged</td>") == len(rows), "summary rows"
PYTHON
}

# The bundled example, with its ground data.
cd "$work"
"$sites_program" -q -C "$examples" "$examples/sites.csv" --netcdf example.nc --ground "$examples/ground.csv" \
                 --compare example-compare.csv --summary example-summary.csv
"$report" -j 2 example.nc example-compare.csv example-summary.csv "$work/example-report" > /dev/null
check_page "$work/example-report" example-compare.csv example-summary.csv
check_in_browser "$work/example-report" "$work/example-shot.png"

# Refusals, before any work, with their status: the folder as it was, nothing left beside it.
mkdir "$work/papers" && echo "a draft" > "$work/papers/draft.txt"
"$sites_program" -q -C "$examples" "$examples/sites.csv" --netcdf no-ground.nc
printf 'name,lat\nx,1\n' > not-compare.csv
expect_failure() {
  local status=$1 said=$2 got=0; shift 2
  "$report" "$@" > /dev/null 2> err.txt || got=$?
  [ "$got" -eq "$status" ] && grep -qF -- "$said" err.txt && ! grep -q Traceback err.txt || { echo "validation-report $*: status $got:"; cat err.txt; exit 1; }
}
expect_failure 2 "holds files and no earlier report" example.nc example-compare.csv example-summary.csv "$work/papers"
expect_failure 2 "is not a folder" example.nc example-compare.csv example-summary.csv "$work/no-ground.nc"
expect_failure 2 "is an input" example.nc example-compare.csv example-summary.csv example-summary.csv
expect_failure 1 "is not a comparison of ozone_sites --compare: it has no column" example.nc not-compare.csv example-summary.csv "$work/r"
expect_failure 1 "is not a summary of ozone_sites --summary" example.nc example-compare.csv example-compare.csv "$work/r"
expect_failure 1 "holds no ground data of" no-ground.nc example-compare.csv example-summary.csv "$work/r"
expect_failure 1 "cannot read" missing.nc example-compare.csv example-summary.csv "$work/r"
expect_failure 2 "-j wants a number" -j 0 example.nc example-compare.csv example-summary.csv "$work/r"
expect_failure 2 "Usage:" example.nc example-compare.csv
[ "$(cat "$work/papers/draft.txt")" = "a draft" ] && [ ! -e "$work/r" ] || { echo "a refused run touched a folder"; exit 1; }
[ -z "$(find "$work" -maxdepth 1 -name '.*making*')" ] || { echo "left beside the folder:"; ls -a "$work"; exit 1; }

# The generated full data, 1950-2009: sixteen stations over the grid's latitudes
# with ground data of their own (a bias, a seasonal cycle, a drift and noise).
mkdir -p "$work/grids"
"$generate_grids" "$work/grids" full
"$python" - > stations.csv <<'PYTHON'
print("name,lat,lon,woudc_id")
for i in range(16):
    print(f"Station {i + 1:02d},{31.5 + i * 3.1:.2f},{-20 + (i * 37) % 50:.2f},{i + 1}")
PYTHON
"$sites_program" -q -C "$work/grids" stations.csv --csv series.csv
"$generate_ground" series.csv stations.csv "$work/ground" > /dev/null
rm series.csv
"$sites_program" -q -C "$work/grids" stations.csv --netcdf full.nc --ground "$work/ground/extended" --compare full-compare.csv \
                 --summary full-summary.csv
rm -rf "$work/grids"
"$report" -j 2 full.nc full-compare.csv full-summary.csv "$work/full-report" > /dev/null
check_page "$work/full-report" full-compare.csv full-summary.csv
check_in_browser "$work/full-report" "$work/full-shot.png"
# Each station's drift is drawn: 59 years of months.
"$python" - full-compare.csv <<'PYTHON'
import csv, sys
alls = [r for r in csv.DictReader(open(sys.argv[1])) if r["subset"] == "all"]
assert len(alls) == 16 and all(int(r["drift_months"]) > 600 for r in alls), [r["drift_months"] for r in alls]
PYTHON

# A second report replaces the first whole; one interrupted while drawing leaves the
# earlier report as it was and nothing beside it.
before=$(cd "$work/example-report" && find . -type f -exec md5sum {} + | sort)
"$report" -j 2 full.nc full-compare.csv full-summary.csv "$work/example-report" > /dev/null &
drawing=$!
for _ in $(seq 600); do
  compgen -G "$work/.example-report.making-*/figures/station-001-seasonal.png" > /dev/null && break
  sleep 0.05
done
kill -TERM "$drawing"
status=0; wait "$drawing" || status=$?
[ "$status" -eq 143 ] || { echo "the interrupted report ended with status $status"; exit 1; }
[ "$before" = "$(cd "$work/example-report" && find . -type f -exec md5sum {} + | sort)" ] || { echo "the earlier report changed"; exit 1; }
sleep 1
[ -z "$(find "$work" -maxdepth 1 -name '.*making*')" ] || { echo "left beside the folder:"; ls -a "$work"; exit 1; }
"$report" -j 2 full.nc full-compare.csv full-summary.csv "$work/example-report" > /dev/null
cmp -s "$work/example-report/index.html" "$work/full-report/index.html" || { echo "the replaced report differs from the same report made anew"; exit 1; }
[ "$(ls "$work/example-report/figures" | wc -l)" -eq "$(ls "$work/full-report/figures" | wc -l)" ] || { echo "old figures left over"; exit 1; }
echo "validation-report: the example's and the full data's pages load every figure in Chromium"
