// SPDX-License-Identifier: Apache-2.0
// The ground archive's per-station files ("extended CSV"): tables introduced by a
// line #NAME, a line of field names, then records; fields separated by commas, a
// '*' starting a comment anywhere. #PLATFORM gives the station's id, each #DAILY
// table its daily values; other tables are passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sites/ground/ground_record.h"

namespace ozone {

class ExtendedCsvReader {
public:
    ExtendedCsvReader(std::string file_name, TakeGroundRecord take) : file_name_(std::move(file_name)), take_(std::move(take)) {}

    // One line's content, without its line end. Throws RunFailure (status 4, 8 for
    // a number beyond single precision) at the line and column of a fault.
    void take_line(std::string_view line, long line_number);

private:
    enum class Table { platform, instrument, daily, other };

    std::string file_name_;
    TakeGroundRecord take_;
    Table table_ = Table::other;
    bool expecting_fields_ = false;
    // Where each field the tables need stands in their records, or -1.
    int id_field_ = -1;
    int gaw_field_ = -1;
    int instrument_field_ = -1;
    int date_field_ = -1;
    int ozone_field_ = -1;
    int observation_field_ = -1;
    bool have_station_ = false;
    std::uint32_t station_ = 0;
    std::string station_code_;                     // the ID when it is no number
    std::string gaw_code_;                         // GAW_ID, empty where the table has none
    Instrument instrument_ = Instrument::unknown;  // the #INSTRUMENT table's Name
};

}  // namespace ozone
