// SPDX-License-Identifier: Apache-2.0
// The variables of the dated outputs, in one table: the NetCDF file defines and fills
// them in this order, the CSV gives them as its columns after name and date, and a
// column of the site list may not take any of their names.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sites/ground/ground_record.h"

namespace ozone {

// The NetCDF defaults of each type, which readers take as missing without being told.
inline constexpr float fill_o3_inter = 9.96921e36f;   // float
inline constexpr std::int16_t fill_o3_grid = -32767;  // short
inline constexpr std::int8_t fill_byte = -127;        // byte

// The codes of the flag variables, their meanings listed in code order.
inline constexpr const char* source_meanings = "model satellite";              // 0 model, 1 satellite
inline constexpr const char* method_meanings = "bilinear nearest_grid_point";  // the estimate's method

enum class ValueType { float32, int16, int8 };

// One data variable over (time, station); absent attributes are null.
struct DataVariable {
    const char* name;
    ValueType type;
    const char* long_name;
    const char* standard_name;
    const char* units;
    const char* flag_meanings;
    const char* ancillary_variables;
    bool ground = false;  // written only with ground data (--ground)
};

namespace data_variable {
inline constexpr std::size_t o3_inter = 0;
inline constexpr std::size_t o3_grid = 1;
inline constexpr std::size_t source = 2;
inline constexpr std::size_t method = 3;
inline constexpr std::size_t ground_o3 = 4;
inline constexpr std::size_t ground_count = 5;
}  // namespace data_variable

inline constexpr std::array<DataVariable, 6> data_variables = {{
    {"o3_inter", ValueType::float32, "total ozone at the site from bilinear interpolation", "atmosphere_mole_content_of_ozone", "DU", nullptr,
     "o3_inter_method"},
    {"o3_grid", ValueType::int16, "total ozone at the grid point nearest the site", "atmosphere_mole_content_of_ozone", "DU", nullptr, nullptr},
    {"source", ValueType::int8, "source of the day's values", nullptr, nullptr, source_meanings, nullptr},
    {"o3_inter_method", ValueType::int8, "how o3_inter was made", nullptr, nullptr, method_meanings, nullptr},
    {"ground_o3", ValueType::float32, "total ozone measured at the station: the mean of the day's ground measurements",
     "atmosphere_mole_content_of_ozone", "DU", nullptr, "ground_count", true},
    {"ground_count", ValueType::int16, "number of the day's ground measurements", nullptr, "1", nullptr, nullptr, true},
}};

// The name of a ground variable or column for values of a kind of instrument:
// `base` for values whose kind no file says, as before kinds were told apart, else
// with the kind's name ("ground_o3_dobson").
inline std::string ground_name(std::string_view base, Instrument instrument) {
    const std::string_view kind = instrument_name(instrument);
    return kind.empty() ? std::string(base) : std::string(base) + "_" + std::string(kind);
}

// A data variable as a file holds it: the estimates' as they are, the ground
// data's once for each kind of instrument, named for it.
struct FileVariable {
    DataVariable form;
    std::string name;
    std::string long_name;
    std::string ancillary_variables;  // empty for none
    std::string instrument;           // the kind's name; empty for the estimates' and values of no known kind
};

// A file's data variables, in the order of their chunks in GroupChunks: the
// estimates', then each kind's ground mean and count.
inline std::vector<FileVariable> file_variables(std::span<const Instrument> ground_kinds) {
    std::vector<FileVariable> variables;
    for (const DataVariable& variable : data_variables) {
        if (variable.ground) continue;
        variables.push_back({variable, variable.name, variable.long_name, variable.ancillary_variables ? variable.ancillary_variables : "", ""});
    }
    for (const Instrument kind : ground_kinds) {
        const std::string_view name = instrument_name(kind);
        const std::string by = name.empty() ? "" : " by " + std::string(name) + " instruments";
        const DataVariable& mean = data_variables[data_variable::ground_o3];
        const DataVariable& count = data_variables[data_variable::ground_count];
        variables.push_back({mean, ground_name(mean.name, kind), mean.long_name + by, ground_name(count.name, kind), std::string(name)});
        variables.push_back({count, ground_name(count.name, kind), count.long_name + by, "", std::string(name)});
    }
    return variables;
}

// The variables over time or station that every file has besides the data.
inline constexpr std::array<const char*, 5> axis_variables = {"time", "station_name", "lat", "lon", "outside_grid"};

// The CSV's header line: the name, the date, then the data variables of the series.
inline std::string csv_header() {
    std::string header = "name,date";
    for (const DataVariable& variable : data_variables) {
        if (!variable.ground) header.append(",").append(variable.name);
    }
    return header + "\n";
}

}  // namespace ozone
