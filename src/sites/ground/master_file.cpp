// SPDX-License-Identifier: Apache-2.0
// Master file records, column by column.
#include "sites/ground/master_file.h"

#include <algorithm>
#include <string>

#include "sites/ground/ground_fields.h"
#include "text/characters.h"

namespace ozone {
namespace {

constexpr std::size_t record_length = 29;

// A field by its 1-based columns, as the archive describes them.
struct Columns {
    std::size_t first;
    std::size_t width;
    bool may_be_blank;
    const char* what;
};

constexpr Columns station_columns = {1, 3, false, "station"};
constexpr Columns year_columns = {4, 4, false, "year"};
constexpr Columns month_columns = {8, 2, false, "month"};
constexpr Columns day_columns = {10, 2, false, "day"};
// Hours, codes, the reserved columns and the instrument: digits or blanks, not read.
constexpr Columns unread_columns[] = {{12, 2, true, "start hour"}, {14, 2, true, "end hour"},        {16, 1, true, "wavelength code"},
                                      {21, 3, true, "reserved"},   {24, 2, true, "instrument type"}, {26, 4, true, "instrument number"}};
constexpr Columns observation_columns = {17, 1, true, "observation code"};
constexpr Columns ozone_columns = {18, 3, true, "total ozone"};

// The field's number: blanks in front, then digits; -1 when it is all blank.
std::int32_t number_in(std::string_view line, const TextPosition& where, Columns columns) {
    const std::string_view text = line.substr(columns.first - 1, columns.width);
    std::int32_t value = 0;
    bool digits = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && !digits) continue;
        if (!is_digit(text[i])) throw field_failure(where, static_cast<std::int64_t>(columns.first + i), FieldError::invalid_character);
        value = value * 10 + (text[i] - '0');
        digits = true;
    }
    if (!digits && !columns.may_be_blank) {
        throw located_failure(exit_status::bad_site_list, where, static_cast<std::int64_t>(columns.first), std::string("no ") + columns.what);
    }
    return digits ? value : -1;
}

// A record as the archive writes nearly all of them: 29 characters, every field
// digits or blank where blanks may stand, no blank after a digit in a number. Read
// here at once; any other line goes the careful way, which names its fault.
bool read_plain_record(std::string_view line, GroundRecord& record) {
    if (line.size() != record_length) return false;
    // d: a digit; b: a digit or a blank.
    constexpr std::string_view kinds = "dddddddddddbbbbbbbbbbbbbbbbbb";
    for (std::size_t i = 0; i < record_length; ++i) {
        if (!is_digit(line[i]) && (kinds[i] == 'd' || line[i] != ' ')) return false;
    }
    const auto number = [&](std::size_t first, std::size_t width) {
        std::int32_t value = 0;
        for (std::size_t i = first - 1; i < first - 1 + width; ++i) value = value * 10 + (line[i] - '0');
        return value;
    };
    record.station_number = static_cast<std::uint32_t>(number(1, 3));
    record.year = number(4, 4);
    record.month = number(8, 2);
    record.day = number(10, 2);
    if (record.month < 1 || record.month > 12 || record.day < 1 || record.day > 31) return false;
    // Every other field: blanks in front, then digits only.
    for (const Columns& columns : unread_columns) {
        bool digits = false;
        for (std::size_t i = columns.first - 1; i < columns.first - 1 + columns.width; ++i) {
            if (line[i] == ' ' && digits) return false;
            digits = digits || line[i] != ' ';
        }
    }
    std::int32_t ozone = 0;
    bool digits = false;
    for (std::size_t i = ozone_columns.first - 1; i < ozone_columns.first - 1 + ozone_columns.width; ++i) {
        if (line[i] == ' ' && digits) return false;
        if (line[i] != ' ') ozone = ozone * 10 + (line[i] - '0');
        digits = digits || line[i] != ' ';
    }
    record.o3 = static_cast<float>(ozone);
    record.observation = line[16] == ' ' ? Observation::unknown : line[16] == '0' ? Observation::direct_sun : Observation::other;
    return true;
}

}  // namespace

bool looks_like_master_record(std::string_view line) {
    if (line.size() < record_length || trimmed(line.substr(record_length)).size() != 0) return false;
    for (std::size_t i = 0; i < 11; ++i) {
        if (!is_digit(line[i])) return false;
    }
    return true;
}

void MasterFileReader::take_line(std::string_view line, long line_number) const {
    if (GroundRecord record; read_plain_record(line, record)) {
        take_(record);
        return;
    }
    if (trimmed(line).empty()) return;
    const TextPosition where{file_name_, line_number, line, reading_ground_data};
    if (line.size() < record_length) {
        throw located_failure(exit_status::bad_site_list, where, static_cast<std::int64_t>(line.size()) + 1,
                              "a record of " + std::to_string(line.size()) + " characters; the master file's records have 29");
    }
    if (const std::size_t extra = line.find_first_not_of(' ', record_length); extra != std::string_view::npos) {
        throw located_failure(exit_status::bad_site_list, where, static_cast<std::int64_t>(extra) + 1, "text after column 29");
    }
    GroundRecord record;
    record.station_number = static_cast<std::uint32_t>(number_in(line, where, station_columns));
    record.year = number_in(line, where, year_columns);
    record.month = number_in(line, where, month_columns);
    record.day = number_in(line, where, day_columns);
    if (record.month < 1 || record.month > 12)
        throw located_failure(exit_status::bad_site_list, where, 8, "no month " + std::to_string(record.month));
    if (record.day < 1 || record.day > 31) throw located_failure(exit_status::bad_site_list, where, 10, "no day " + std::to_string(record.day));
    for (const Columns& columns : unread_columns) number_in(line, where, columns);
    const std::int32_t observation = number_in(line, where, observation_columns);
    record.observation = observation < 0 ? Observation::unknown : observation == 0 ? Observation::direct_sun : Observation::other;
    record.o3 = static_cast<float>(std::max(number_in(line, where, ozone_columns), 0));
    take_(record);
}

}  // namespace ozone
