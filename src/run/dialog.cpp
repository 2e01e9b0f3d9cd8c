// SPDX-License-Identifier: Apache-2.0
// The console dialog of a run.
#include "run/dialog.h"

#include <array>

#include "grid/grid.h"
#include "io/record_file.h"
#include "text/free_form.h"

namespace ozone {

Site hold_dialog(Console& console, ConsoleInput& console_input, OutputFile& site_record) {
    write_text_line(console, " Time series for the site within area: 31-80N, 25W-35E");
    write_text_line(console, " Output in file timeseries.txt");
    write_text_line(console, " Daily O3 for the period Jan,1, 1950 - March, 20, 2009");
    write_text_line(console, "READ latitude and longitude for the site, e.g. 52.10,   5.18");

    std::array<float, 2> coordinates = {0.0f, 0.0f};
    // Another program reading the same standard input after this one, whether the
    // reading succeeds or fails, starts on the next line.
    struct GiveBack {
        ConsoleInput& input;
        ~GiveBack() { input.give_back_unread(); }
    } give_back{console_input};
    const std::string unread = read_free_form(console_input, coordinates);
    const Site site{coordinates[0], coordinates[1]};

    const std::array<FieldValue, 2> record = {site.lat, site.lon};
    write_record(site_record, layouts::site_record, record);
    site_record.flush();

    // The series is written for any site; what looks like a slip is said beside it.
    if (!unread.empty()) {
        console.report(warning_line("the typed line holds more than two numbers: the site is read as " + coordinates_text(site.lat, site.lon) +
                                    ", and '" + unread + "' was not read (decimal commas? Write decimals with a point, as in 52.10, 5.18)"));
    }
    // A site with no grid point at all is refused later, with its own message.
    if (!inside_grid(site.lat, site.lon) && find_nearest(site.lat, site.lon))
        console.report(warning_line(outside_grid_problem("the site", site.lat, site.lon)));

    write_text_line(console, " Wait - program is running, expected time of calculation 2-3 minute on standard PC");
    return site;
}

}  // namespace ozone
