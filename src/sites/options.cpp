// SPDX-License-Identifier: Apache-2.0
// Parsing the many-sites command line.
#include "sites/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <thread>

#include "grid/grid.h"
#include "text/characters.h"

namespace ozone {

// Builds the text once, on first call, in a function-local static, so the initialisation is
// thread-safe and the returned reference stays valid for the rest of the run; grid_domain_text is
// spliced into the --outside-grid line, so the help shows the same domain the grid code uses.
const std::string& sites_usage() {
    static const std::string usage = std::string(
                                         "Usage: ozone_sites [OPTIONS] SITES\n"
                                         "Builds the daily total-ozone series of every site of the CSV list SITES (or - for\n"
                                         "standard input; columns name, lat, lon) in one pass over the grid files.\n"
                                         "\n"
                                         "  -C, --input DIR   folder of kavrin4_new.txt, niwa_new.txt, omi_new.txt (default .)\n"
                                         "      --text DIR    one series file DIR/NAME.txt per site, as ozone_series writes it\n"
                                         "      --netcdf FILE all sites in one NetCDF-4 file (CF-1.8, featureType timeSeries)\n"
                                         "      --csv FILE    all sites in one CSV file, one line per day of each site\n"
                                         "                    (- for standard output)\n"
                                         "      --ground FILE ground measurements: the archive's master file or extended\n"
                                         "                    CSV, or a CSV id,date,o3 (repeatable); with --csv a last\n"
                                         "                    column ground_o3\n"
                                         "      --ground-obs direct-sun  only direct-sun ground observations\n"
                                         "      --ground-instrument TYPE  only ground values of dobson, brewer, filter or\n"
                                         "                    other instruments (each type is kept apart anyway)\n"
                                         "      --ground-range MIN,MAX  plausible ground values in DU (default 100,700);\n"
                                         "                    others are left out and counted\n"
                                         "      --link COLUMN the list's column of station ids (default: each headed\n"
                                         "                    woudc_id, platform_id, gaw_id, station_id or id)\n"
                                         "      --compare FILE statistics of o3_inter against the ground data, per station\n"
                                         "      --summary FILE the network's bias, dispersion and stations within the\n"
                                         "                    requirements, per instrument and latitude band\n"
                                         "      --compare-min-days N  the fewest paired days of a month whose mean\n"
                                         "                    the drift takes (default 10)\n"
                                         "      --from DATE   only the days from DATE (YYYY-MM-DD) on, in every output\n"
                                         "      --to DATE     only the days up to DATE, in every output\n"
                                         "  -j, --jobs N      threads to use (default: the number of cores)\n"
                                         "  -q, --quiet       no progress line\n"
                                         "      --separator C the list's separator: , ; or tab (default: its header's)\n"
                                         "      --columns N,A,O  the headers of the name, latitude and longitude columns\n"
                                         "      --outside-grid edge|missing|error  what a site outside the grid (") +
                                     grid_domain_text +
                                     ") gets:\n"
                                     "                    the edge's values (default), no values, or the run refuses it\n"
                                     "      --strict      the same as --outside-grid error\n"
                                     "  -h, --help        show this text and exit\n"
                                     "      --version     show the version and exit\n"
                                     "\n"
                                     "At least one of --text, --netcdf, --csv, --compare and --summary is needed.\n"
                                     "Outputs appear only when the run succeeds. OZONE_SIMD=portable|sse2|avx2|avx512\n"
                                     "caps the vector instructions used. Exit status: 0 done; 2 usage or a bad OZONE_SIMD;\n"
                                     "4 a bad site list or ground file, or a character that cannot belong to a number;\n"
                                     "8 a number too large, or a directory under a file name; 12 a file that cannot be\n"
                                     "read or written, or no grid file. See ozone_sites(1).\n";
    return usage;
}

namespace {

// Reads the whole text as an unsigned number with from_chars, which accepts no sign and no spaces,
// so "-2", "+4" and " 4" all fail; "4x" fails because `end` stops short of the text's end. "0" and
// "2000" parse but fall outside 1 to 1024, and a value too large for unsigned sets `error` to
// result_out_of_range.
unsigned parse_jobs(const std::string& text) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc{} || end != text.data() + text.size() || jobs == 0 || jobs > 1024) {
        throw UsageError{"--jobs wants a whole number from 1 to 1024, not '" + text + "'"};
    }
    return jobs;
}

// Tab can be given as the word "tab", as a real tab character, or as the two characters backslash
// and t, which is what a shell passes when a user types \t without quotes.
char parse_separator(const std::string& text) {
    if (text == "," || text == ";") return text.front();
    if (text == "tab" || text == "\t" || text == "\\t") return '\t';
    throw UsageError{"--separator wants ',', ';' or tab, not '" + text + "'"};
}

// Splits on every comma, with no quoting and no trimming, so a header that contains a comma cannot
// be named, and spaces around names are kept.
std::array<std::string, 3> parse_columns(const std::string& text) {
    // Starts with one empty name so that the first characters have somewhere to go; each comma
    // opens the next name.
    std::vector<std::string> names(1);
    for (const char c : text) {
        if (c == ',') {
            names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    // Worked cases: "name,lat" gives two names, "a,,b" gives an empty middle name, and "a,b,c,d"
    // gives four; each of these is refused.
    if (names.size() != 3 || std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.empty(); })) {
        throw UsageError{"--columns wants the three headers NAME,LAT,LON, not '" + text + "'"};
    }
    return {names[0], names[1], names[2]};
}

// Used only to suggest the nearest option after an unknown one, so the parser's branches, not this
// list, decide what is accepted. The array size must equal the count of entries. Short options are
// absent, so a mistyped short option is compared only against long names and "--".
constexpr std::array<std::string_view, 23> long_options = {"--input",
                                                           "--text",
                                                           "--netcdf",
                                                           "--csv",
                                                           "--ground",
                                                           "--ground-obs",
                                                           "--ground-range",
                                                           "--link",
                                                           "--compare",
                                                           "--compare-min-days",
                                                           "--summary",
                                                           "--from",
                                                           "--to",
                                                           "--jobs",
                                                           "--quiet",
                                                           "--strict",
                                                           "--outside-grid",
                                                           "--ground-instrument",
                                                           "--separator",
                                                           "--columns",
                                                           "--help",
                                                           "--version",
                                                           "--"};

// How many single-character edits turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Levenshtein distance kept in a single row: `row[j]` holds the previous row's value until it
    // is overwritten, and `diagonal` carries the previous row's value at j-1. Example: "--jbos"
    // against "--jobs" costs two substitutions, so a swapped pair of letters counts as 2.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three candidates are deleting from `a`, inserting into `a`, and substituting,
            // where a substitution of equal characters costs nothing.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean --netcdf?)" for an option a slip or two away from a real one.
std::string nearest_option(std::string_view given) {
    // Starting `best` at 3 means only options within two edits are suggested. Because the
    // comparison is a strict `<`, a tie keeps the option that comes first in long_options. `given`
    // is the name before any '=', so "--jbos=4" is compared as "--jbos".
    std::string_view nearest;
    std::size_t best = 3;
    for (const std::string_view option : long_options) {
        if (const std::size_t distance = edit_distance(given, option); distance < best) {
            best = distance;
            nearest = option;
        }
    }
    return nearest.empty() ? std::string() : " (did you mean " + std::string(nearest) + "?)";
}

// Parses two doubles with from_chars. The first must be followed directly by a comma. When it is
// not, the second result is set to a failure so that one check covers every bad shape.
GroundRange parse_ground_range(const std::string& text) {
    GroundRange range;
    const char* end = text.data() + text.size();
    const auto [comma, first_error] = std::from_chars(text.data(), end, range.min);
    const bool separated = first_error == std::errc{} && comma != end && *comma == ',';
    const auto [last, second_error] =
        separated ? std::from_chars(comma + 1, end, range.max) : std::from_chars_result{end, std::errc::invalid_argument};
    // `!(min >= 0.0)` is written this way so that a NaN minimum also fails. max > min rules out
    // equal bounds and a NaN maximum, and the isfinite check refuses "inf". Worked cases:
    // "100,700" passes; "100", "700,100" and "100,700 " fail.
    if (!separated || second_error != std::errc{} || last != end || !(range.min >= 0.0) || !(range.max > range.min) || !std::isfinite(range.max)) {
        throw UsageError{"--ground-range wants MIN,MAX in DU, 0 <= MIN < MAX (as 100,700), not '" + text + "'"};
    }
    return range;
}

// A month's fewest paired days for the drift: 1 to 31.
std::size_t parse_month_days(const std::string& text) {
    // Follows the same pattern as parse_jobs. The upper bound of 31 is the longest month, so every
    // accepted value can be reached by some month.
    unsigned days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (error != std::errc{} || end != text.data() + text.size() || days == 0 || days > 31) {
        throw UsageError{"--compare-min-days wants a whole number of days from 1 to 31, not '" + text + "'"};
    }
    return days;
}

// The day index of a date YYYY-MM-DD of 1950-2099, for --from and --to.
std::int32_t parse_period_date(const std::string& option, const std::string& text) {
    // Checks the shape first: exactly ten characters, with dashes at positions 4 and 7 and digits
    // everywhere else. That guarantees std::stoi only ever sees digits and cannot throw.
    // "2020-2-03" has nine characters and fails here.
    bool shaped = text.size() == 10;
    for (std::size_t i = 0; shaped && i < text.size(); ++i) shaped = (i == 4 || i == 7) ? text[i] == '-' : is_digit(text[i]);
    if (!shaped) throw UsageError{option + " wants a date YYYY-MM-DD, not '" + text + "'"};
    const auto number = [&](std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); };
    const std::int32_t year = number(0, 4);
    const std::int32_t month = number(5, 2);
    const std::int32_t day = number(8, 2);
    // Calendar validity, such as "2021-02-30", is decided by date_problem. Any non-empty answer
    // from it becomes the message.
    if (const std::string problem = date_problem(year, month, day); !problem.empty()) throw UsageError{option + " " + text + ": " + problem};
    // The year range is checked after validity, so a real date outside the supported years gets a
    // message that names the allowed span.
    if (year < epoch_year || year > 2099) throw UsageError{option + " wants a date from " + epoch_iso_date + " to 2099-12-31, not " + text};
    return day_index(year, julianday(year, month, day));
}

}  // namespace

// Handles one argument per iteration. An option that takes a separate value advances `i` inside
// take_value. All cross-option checks wait until the loop ends, so options may come in any order.
SitesOptions parse_sites_options(const std::vector<std::string>& arguments) {
    SitesOptions options;
    std::vector<std::string> positional;
    bool options_ended = false;
    bool ground_range_given = false;
    bool compare_min_days_given = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" counts as a site list (standard input), not as an option. After "--", every
        // argument is positional, even one that starts with '-'.
        if (options_ended || argument == "-" || !argument.starts_with("-")) {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // "--name=value" or "--name value"; short options take the next argument.
        std::string name = argument;
        std::optional<std::string> value;
        // Only long options split at '=', and -j and -C are the only short options that take a
        // glued value ("-j4", "-Cdata"). Any other short option with extra characters, such as
        // "-q4", stays whole and falls through to the unknown-option branch.
        if (const std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if ((argument.starts_with("-j") || argument.starts_with("-C")) && argument.size() > 2) {
            name = argument.substr(0, 2);  // -j4, -Cdata
            value = argument.substr(2);
        }
        // Takes the next argument whatever it looks like, so "--text --csv out" makes "--csv" the
        // text folder and leaves "out" as a positional argument.
        auto take_value = [&]() -> std::string {
            if (value) return *value;
            if (i + 1 >= arguments.size()) throw UsageError{name + " needs a value"};
            return arguments[++i];
        };
        // Refuses "--quiet=yes" and similar forms; repeating a flag is harmless.
        auto flag = [&](bool& target) {
            if (value) throw UsageError{name + " takes no value"};
            target = true;
        };
        if (name == "-C" || name == "--input") {
            options.input = take_value();
        } else if (name == "--text") {
            options.text = take_value();
        } else if (name == "--netcdf") {
            options.netcdf = take_value();
        } else if (name == "--csv") {
            options.csv = take_value();
        } else if (name == "--ground") {
            options.ground.push_back(take_value());
        } else if (name == "--ground-obs") {
            if (const std::string kind = take_value(); kind != "direct-sun") throw UsageError{"--ground-obs wants direct-sun, not '" + kind + "'"};
            options.direct_sun_only = true;
        } else if (name == "--ground-instrument") {
            const std::string kind = take_value();
            const Instrument instrument = instrument_named(kind);
            // The name must round-trip: instrument_named's result, named again, must equal the
            // given text in lower case. Anything instrument_named maps to an instrument under
            // another name is therefore refused, while case differences are accepted.
            if (instrument == Instrument::unknown || instrument_name(instrument) != lower_case(kind)) {
                throw UsageError{"--ground-instrument wants dobson, brewer, filter or other, not '" + kind + "'"};
            }
            options.ground_instrument = instrument;
        } else if (name == "--ground-range") {
            options.ground_range = parse_ground_range(take_value());
            ground_range_given = true;
        } else if (name == "--link") {
            options.link_column = take_value();
        } else if (name == "--compare") {
            options.compare = take_value();
        } else if (name == "--summary") {
            options.summary = take_value();
        } else if (name == "--compare-min-days") {
            options.compare_min_days = parse_month_days(take_value());
            compare_min_days_given = true;
        } else if (name == "--from" || name == "--to") {
            const std::int32_t index = parse_period_date(name, take_value());
            if (!options.period) options.period.emplace();
            (name == "--from" ? options.period->first : options.period->last) = index;
        } else if (name == "-j" || name == "--jobs") {
            options.jobs = parse_jobs(take_value());
        } else if (name == "-q" || name == "--quiet") {
            flag(options.quiet);
        } else if (name == "--strict") {
            // Passes a throwaway target through `flag` only to refuse a value. --strict and
            // --outside-grid write the same field, so whichever comes later on the line wins.
            bool strict = false;
            flag(strict);
            options.outside_grid = OutsideGrid::error;
        } else if (name == "--outside-grid") {
            const std::string policy = take_value();
            if (policy == "edge") {
                options.outside_grid = OutsideGrid::edge;
            } else if (policy == "missing") {
                options.outside_grid = OutsideGrid::missing;
            } else if (policy == "error") {
                options.outside_grid = OutsideGrid::error;
            } else {
                throw UsageError{"--outside-grid wants edge, missing or error, not '" + policy + "'"};
            }
        } else if (name == "--separator") {
            options.list_shape.separator = parse_separator(take_value());
        } else if (name == "--columns") {
            options.list_shape.columns = parse_columns(take_value());
        } else if (name == "-h" || name == "--help") {
            flag(options.help);
        } else if (name == "--version") {
            flag(options.version);
        } else {
            // Passing false means the full help text is not shown; only the one-line hint in the
            // message is.
            throw UsageError{"unknown option '" + argument + "'" + nearest_option(name) + "; 'ozone_sites --help' lists the options", false};
        }
    }
    // --help and --version return before any other requirement is checked, so "ozone_sites --help"
    // needs no site list and no output.
    if (options.help || options.version) return options;
    if (positional.empty()) throw UsageError{"no site list given"};
    if (positional.size() > 1) throw UsageError{"one site list only, not also '" + positional[1] + "'"};
    options.sites = positional.front();
    if (!options.text && !options.netcdf && !options.csv && !options.compare && !options.summary)
        throw UsageError{"no output: give --text, --netcdf, --csv, --compare or --summary"};
    // Every option in this list only affects ground data, so each is refused when no --ground file
    // is given; the first one found in list order is named.
    if (options.ground.empty()) {
        for (const auto& [given, option] :
             {std::pair{options.compare.has_value(), "--compare"}, std::pair{options.summary.has_value(), "--summary"},
              std::pair{compare_min_days_given, "--compare-min-days"}, std::pair{options.direct_sun_only, "--ground-obs"},
              std::pair{options.link_column.has_value(), "--link"}, std::pair{ground_range_given, "--ground-range"},
              std::pair{options.ground_instrument.has_value(), "--ground-instrument"}}) {
            if (given) throw UsageError{std::string(option) + " needs ground data: give --ground"};
        }
    }
    // Catches an empty value such as "--csv=" or "--text ''", which take_value accepts.
    for (const std::optional<std::string>* path : {&options.text, &options.netcdf, &options.csv, &options.compare, &options.summary}) {
        if (*path && (*path)->empty()) throw UsageError{"an output needs a name"};
    }
    // Compares day indices, so the message can print both dates back in ISO form.
    if (options.period && options.period->first > options.period->last) {
        throw UsageError{"--from " + iso_date_of_index(options.period->first) + " lies after --to " + iso_date_of_index(options.period->last)};
    }
    // Compares the two names exactly as given.
    if (options.netcdf && options.csv && *options.netcdf == *options.csv) throw UsageError{"--netcdf and --csv name the same file"};
    // Two outputs on one stream would interleave.
    if ((options.csv == "-") + (options.compare == "-") + (options.summary == "-") > 1) {
        throw UsageError{"only one of --csv, --compare and --summary can write to standard output (-)"};
    }
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is kept.
    // An explicit --jobs is never 0, so it is left as given.
    if (options.jobs == 0) options.jobs = std::max(1u, std::thread::hardware_concurrency());
    return options;
}

}  // namespace ozone
