#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# Every option a program's --help lists is in its manual page's OPTIONS and in the
# README's option table for it, and every option those list is in --help.
# Usage: options_test.py README.md SERIES_PROGRAM SERIES_PAGE SITES_PROGRAM SITES_PAGE
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def from_help(program):
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    options = set()
    for line in text.splitlines():
        # An option line starts with its options: "  -C, --input DIR", "      --text DIR".
        match = re.match(r"^\s+((?:-\w, )?--?[A-Za-z][\w-]*)", line)
        if match:
            options.update(OPTION.findall(match.group(1)))
    return options


def from_page(page):
    text = open(page, encoding="utf-8").read()
    section = text.split(".SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0]
    lines = section.splitlines()
    options = set()
    for before, line in zip(lines, lines[1:]):
        if before in (".TP", ".TQ"):
            options.update(OPTION.findall(line.replace("\\-", "-")))
    return options


def from_readme_table(text):
    options = set()
    for line in text.splitlines():
        if line.startswith("| `-"):
            first_cell = line.split(" | ")[0]
            options.update(OPTION.findall(" ".join(re.findall(r"`([^`]*)`", first_cell))))
    return options


def main(readme, series, series_page, sites, sites_page):
    text = open(readme, encoding="utf-8").read()
    series_part, sites_part = text.split("## Many sites at once", 1)
    sites_table = sites_part.split("### Options", 1)[1].split("\n### ", 1)[0]
    failed = False
    for name, program, page, table in (("ozone_series", series, series_page, series_part), ("ozone_sites", sites, sites_page, sites_table)):
        listed = from_help(program)
        for where, found in (("its manual page", from_page(page)), ("the README's table", from_readme_table(table))):
            for option in sorted(listed - found):
                print(f"{name} --help lists {option}, {where} does not")
                failed = True
            for option in sorted(found - listed):
                print(f"{where} of {name} lists {option}, --help does not")
                failed = True
    if failed:
        return 1
    print("every option of both programs is in --help, the manual pages and the README")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
