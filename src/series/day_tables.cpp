// SPDX-License-Identifier: Apache-2.0
// Loading a grid file into a source's day tables.
#include "series/day_tables.h"

#include <array>
#include <memory>
#include <system_error>
#include <thread>

#include "io/system.h"
#include "series/site_days.h"

namespace ozone {

void init_tables(DayTables& tables) {
    for (SourceTables* source : {&tables.model, &tables.sat}) {
        source->inter.fill(missing_inter);
        source->grid.fill(missing_grid);
        source->method.fill(EstimateMethod::nearest_grid_point);
    }
}

void load_source(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn) {
    for_each_site_day(file, FileRole::day_tables, site, buffer, warn,
                      [&](const SiteDay& day) { store_day(tables, day.date.index, day.estimate, day.nearest_raw); });
}

bool load_source_in_halves(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn,
                           std::uint64_t split_size) {
    const auto store = [&](const SiteDay& day) { store_day(tables, day.date.index, day.estimate, day.nearest_raw); };
    const std::optional<std::uint64_t> size = file.size_at_opening();
    const off_t start = size && *size >= split_size ? second_half_start(file.descriptor(), static_cast<off_t>(*size)) : 0;
    if (start <= 0) {
        for_each_site_day(file, FileRole::day_tables, site, buffer, warn, store);
        return false;
    }
    // The second half's days in tables of their own, each date's last: memory stays
    // the same whatever the file's size.
    struct SecondHalf {
        SourceTables tables;
        std::array<bool, day_capacity> stored{};
    };
    const auto second_half = std::make_unique<SecondHalf>();
    bool second_clean = false;
    std::thread second_reader;
    try {
        second_reader = sys::start_thread([&] {
            try {
                InputFile second(file, start);
                const auto second_buffer = std::make_unique<GridDay>();
                bool warned = false;
                for_each_site_day(
                    second, FileRole::day_tables, site, *second_buffer, [&](const std::string&) { warned = true; },
                    [&](const SiteDay& day) {
                        store_day(second_half->tables, day.date.index, day.estimate, day.nearest_raw);
                        second_half->stored[static_cast<std::size_t>(day.date.index - 1)] = true;
                    });
                second_clean = !warned;
            } catch (...) {
                // The first half's reader meets the same fault and reports it in order.
            }
        });
    } catch (const std::system_error&) {
        for_each_site_day(file, FileRole::day_tables, site, buffer, warn, store);
        return false;
    }
    bool stopped = false;
    try {
        stopped = for_each_site_day(file, FileRole::day_tables, site, buffer, warn, store, static_cast<std::uint64_t>(start));
    } catch (...) {
        second_reader.join();
        throw;
    }
    second_reader.join();
    if (!stopped) return false;
    if (second_clean) {
        // Every day of the second half comes after the first half's: a later day of a
        // date overwrites an earlier one.
        for (std::size_t slot = 0; slot < second_half->stored.size(); ++slot) {
            if (!second_half->stored[slot]) continue;
            tables.inter[slot] = second_half->tables.inter[slot];
            tables.grid[slot] = second_half->tables.grid[slot];
            tables.method[slot] = second_half->tables.method[slot];
        }
        return true;
    }
    for_each_site_day(file, FileRole::day_tables, site, buffer, warn, store, std::numeric_limits<std::uint64_t>::max(), true);
    return false;
}

}  // namespace ozone
