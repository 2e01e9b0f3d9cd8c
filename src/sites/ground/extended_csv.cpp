// SPDX-License-Identifier: Apache-2.0
// Extended CSV tables, line by line.
#include "sites/ground/extended_csv.h"

#include "sites/ground/ground_fields.h"
#include "text/characters.h"

namespace ozone {
namespace {

// A field's text with its offset in the line, so failures can name the column.
struct Piece {
    std::string_view text;
    std::size_t offset;
};

// The line's fields at its commas, with their places.
std::vector<Piece> split_fields(std::string_view line) {
    std::vector<Piece> fields;
    std::size_t start = 0;
    for (;;) {
        // Once no comma remains, comma is npos and substr takes the rest, so "a,b," gives three
        // fields, the last empty, and an empty line gives one empty field.
        const std::size_t comma = line.find(',', start);
        fields.push_back({line.substr(start, comma - start), start});
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// The first field whose trimmed text equals the name ignoring case wins; -1 when none does.
int field_named(const std::vector<Piece>& fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (lower_case(trimmed(fields[i].text)) == lower_case(name)) return static_cast<int>(i);
    }
    return -1;
}

// DS (direct sun) or 0 is a direct-sun observation, ZS a zenith-sky one; blank says
// nothing.
Observation observation_of(std::string_view code) {
    const std::string text = lower_case(trimmed(code));
    if (text.empty()) return Observation::unknown;
    if (text == "ds" || text == "0") return Observation::direct_sun;
    // Any other non-blank code counts as Observation::other.
    return text == "zs" ? Observation::zenith_sky : Observation::other;
}

}  // namespace

// A #NAME line selects the table, the next non-blank line gives its field positions, and later
// lines are its records.
void ExtendedCsvReader::take_line(std::string_view whole_line, long line_number) {
    const TextPosition where{file_name_, line_number, whole_line, reading_ground_data};
    // Text from the first '*' on is dropped before anything else, so a '#' or comma inside a
    // comment counts for nothing; blank and comment-only lines return here.
    const std::string_view line = whole_line.substr(0, whole_line.find('*'));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return;
    if (line[first] == '#') {
        const std::string name = lower_case(trimmed(line.substr(first + 1)));
        // Any other name selects Table::other, whose records are passed over, but its next line is
        // still consumed as field names.
        table_ = name == "platform" ? Table::platform : name == "instrument" ? Table::instrument : name == "daily" ? Table::daily : Table::other;
        expecting_fields_ = true;
        return;
    }
    const std::vector<Piece> fields = split_fields(line);
    if (expecting_fields_) {
        expecting_fields_ = false;
        const auto need = [&](std::string_view name) {
            const int at = field_named(fields, name);
            if (at < 0) {
                throw located_failure(exit_status::bad_input, where, static_cast<std::int64_t>(first) + 1,
                                      "the table's fields hold no '" + std::string(name) + "'");
            }
            return at;
        };
        if (table_ == Table::platform) {
            id_field_ = need("ID");
            // GAW_ID, Name and ObsCode are optional: -1 when absent, and a record too short for
            // them leaves their value unset instead of failing.
            gaw_field_ = field_named(fields, "GAW_ID");
        }
        if (table_ == Table::instrument) instrument_field_ = field_named(fields, "Name");
        if (table_ == Table::daily) {
            date_field_ = need("Date");
            ozone_field_ = need("ColumnO3");
            observation_field_ = field_named(fields, "ObsCode");
        }
        return;
    }
    const auto field = [&](int index) {
        // A -1 index, cast to size_t, also fails this check and throws.
        if (static_cast<std::size_t>(index) >= fields.size()) {
            throw located_failure(exit_status::bad_input, where, static_cast<std::int64_t>(line.size()) + 1,
                                  "the record has " + std::to_string(fields.size()) + " fields, too few for the table's fields");
        }
        const Piece& piece = fields[static_cast<std::size_t>(index)];
        return GroundField{where, piece.text, piece.offset};
    };
    if (table_ == Table::platform) {
        std::string_view code;
        station_ = station_id(field(id_field_), code);
        station_code_ = code;
        // Cleared first so one station's GAW id never carries over to a later station without one.
        gaw_code_.clear();
        if (gaw_field_ >= 0 && static_cast<std::size_t>(gaw_field_) < fields.size())
            gaw_code_ = trimmed(fields[static_cast<std::size_t>(gaw_field_)].text);
        have_station_ = true;
    } else if (table_ == Table::instrument) {
        if (instrument_field_ >= 0 && static_cast<std::size_t>(instrument_field_) < fields.size()) {
            // The instrument holds for every later #DAILY record until another #INSTRUMENT record
            // replaces it.
            instrument_ = instrument_named(fields[static_cast<std::size_t>(instrument_field_)].text);
        }
    } else if (table_ == Table::daily) {
        // have_station_ is never reset, so a #PLATFORM anywhere earlier in the file serves every
        // later #DAILY table.
        if (!have_station_)
            throw located_failure(exit_status::bad_input, where, static_cast<std::int64_t>(first) + 1, "a #DAILY record before any #PLATFORM");
        GroundRecord record;
        record.station_number = station_;
        record.station_code = station_code_;
        record.gaw_code = gaw_code_;
        record.instrument = instrument_;
        // The date and ozone fields are parsed by iso_date and ozone_amount, which may throw at
        // the field's place; only then is the record handed to take_.
        iso_date(field(date_field_), record);
        record.o3 = ozone_amount(field(ozone_field_));
        if (observation_field_ >= 0 && static_cast<std::size_t>(observation_field_) < fields.size()) {
            record.observation = observation_of(fields[static_cast<std::size_t>(observation_field_)].text);
        }
        take_(record);
    }
}

}  // namespace ozone
