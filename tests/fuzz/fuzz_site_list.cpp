// SPDX-License-Identifier: Apache-2.0
// Fuzzes the site list reader: any bytes give sites, or status 4 or 8 with a
// diagnostic that names the line and the column.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sites/list/site_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the rules, --separator and --columns; the rest is the list.
    const ozone::ListRules rules{.file_names = (data[0] & 1) != 0, .strict = (data[0] & 2) != 0};
    ozone::ListShape shape;
    constexpr char separators[] = {',', ';', '\t'};
    if (const int chosen = (data[0] >> 2) & 3; chosen != 0) shape.separator = separators[chosen - 1];
    if ((data[0] & 16) != 0) shape.columns = std::array<std::string, 3>{"Station", "Breite", "L\xC3\xA4nge"};
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const auto sites = ozone::read_site_list(text, "sites.csv", rules, nullptr, shape);
        if (sites.empty()) std::abort();
        ozone::site_list_warnings(sites);
    } catch (const ozone::RunFailure& failure) {
        if (failure.status != 4 && failure.status != 8) std::abort();
        if (failure.diagnostic.find("sites.csv, line ") == std::string::npos) std::abort();
        if (failure.diagnostic.find(", column ") == std::string::npos) std::abort();
        // A diagnostic shows a part of a line, never a whole long list.
        if (failure.diagnostic.size() > 2048) std::abort();
    }
    return 0;
}
