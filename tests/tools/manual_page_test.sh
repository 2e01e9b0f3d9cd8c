#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A manual page renders without a single warning and has the usual sections.
set -euo pipefail
page=$1
shift
sections=("$@")
command -v groff > /dev/null || { echo "groff is not installed"; exit 77; }
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
rendered=$(groff -man -Tutf8 -P-bou "$page")
for section in "${sections[@]}"; do
  grep -q "^$section" <<< "$rendered" || { echo "no section $section"; exit 1; }
done
