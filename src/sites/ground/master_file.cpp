// SPDX-License-Identifier: Apache-2.0
// Master file records, column by column.
#include "sites/ground/master_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "series/calendar.h"
#include "simd/processor.h"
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
constexpr Columns unread_columns[] = {{12, 2, true, "start hour"},
                                      {14, 2, true, "end hour"},
                                      {16, 1, true, "wavelength code"},
                                      {21, 3, true, "reserved"},
                                      {26, 4, true, "instrument number"}};
constexpr Columns instrument_columns = {24, 2, true, "instrument type"};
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
        throw located_failure(exit_status::bad_input, where, static_cast<std::int64_t>(columns.first), std::string("no ") + columns.what);
    }
    return digits ? value : -1;
}

// Total ozone: blanks in front, a minus sign, digits. All blank is no measurement
// (0); a negative value, as some stations write for one, is counted with them.
float ozone_in(std::string_view line, const TextPosition& where) {
    const std::string_view text = line.substr(ozone_columns.first - 1, ozone_columns.width);
    std::int32_t value = 0;
    bool digits = false;
    bool negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!digits && !negative && (text[i] == ' ' || text[i] == '-')) {
            negative = text[i] == '-';
            continue;
        }
        if (!is_digit(text[i])) throw field_failure(where, static_cast<std::int64_t>(ozone_columns.first + i), FieldError::invalid_character);
        value = value * 10 + (text[i] - '0');
        digits = true;
    }
    if (negative && !digits) {
        throw field_failure(where, static_cast<std::int64_t>(ozone_columns.first + text.find('-')), FieldError::invalid_character);
    }
    return static_cast<float>(negative ? -value : value);
}

// One bit per column of a record, column 1 the lowest.
constexpr std::uint32_t columns_mask(std::size_t first, std::size_t width) { return ((std::uint32_t{1} << width) - 1) << (first - 1); }

// Columns 1-11 (station and date) hold digits; the others digits or blanks.
constexpr std::uint32_t digit_columns = columns_mask(1, 11);
constexpr std::uint32_t record_columns = columns_mask(1, record_length);
// Columns whose column before is in the same number field: a blank there may not
// follow a digit.
constexpr std::uint32_t continued_columns = [] {
    std::uint32_t mask = columns_mask(ozone_columns.first + 1, ozone_columns.width - 1);
    mask |= columns_mask(instrument_columns.first + 1, instrument_columns.width - 1);
    for (const Columns& columns : unread_columns) mask |= columns_mask(columns.first + 1, columns.width - 1);
    return mask;
}();

// The columns of a record that hold a digit, and those that hold a blank: one bit
// each, column 1 the lowest.
struct ColumnClasses {
    std::uint32_t digits = 0;
    std::uint32_t blanks = 0;
};

// Eight characters as the bytes of a number, the first the lowest.
std::uint64_t eight_at(const char* at) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    return bytes;
}

constexpr std::uint64_t each_byte(std::uint8_t value) { return 0x0101010101010101ull * value; }

// One bit per byte of `bytes`, set where the byte is not zero.
std::uint32_t nonzero_bytes(std::uint64_t bytes) {
    const std::uint64_t high = (((bytes & each_byte(0x7f)) + each_byte(0x7f)) | bytes) & each_byte(0x80);
    return static_cast<std::uint32_t>(((high >> 7) * 0x0102040810204080ull) >> 56);
}

// One bit per byte of `bytes`, set where the byte is not a digit: its difference
// from '0' (in the low seven bits) is 10 or more, or has the high bit.
std::uint32_t non_digit_bytes(std::uint64_t bytes) {
    const std::uint64_t offset = bytes ^ each_byte('0');
    const std::uint64_t high = (((offset & each_byte(0x7f)) + each_byte(0x76)) | offset) & each_byte(0x80);
    return static_cast<std::uint32_t>(((high >> 7) * 0x0102040810204080ull) >> 56);
}

// Sixteen columns at a time where the processor has SSE2 (columns 1-16 and 14-29),
// else eight (columns 1-8, 9-16, 17-24 and 22-29).
ColumnClasses column_classes(const char* record) {
    ColumnClasses classes;
#if defined(__SSE2__)
    if (simd_allows(SimdLevel::sse2)) {
        for (const int first : {0, 13}) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + first));
            const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
            const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
            classes.digits |= static_cast<std::uint32_t>(_mm_movemask_epi8(digit)) << first;
            classes.blanks |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))) << first;
        }
        classes.digits &= record_columns;
        classes.blanks &= record_columns;
        return classes;
    }
#endif
    for (const std::size_t first : {0u, 8u, 16u, 21u}) {
        const std::uint64_t bytes = eight_at(record + first);
        classes.digits |= (~non_digit_bytes(bytes) & 0xffu) << first;
        classes.blanks |= (~nonzero_bytes(bytes ^ each_byte(' ')) & 0xffu) << first;
    }
    classes.digits &= record_columns;
    classes.blanks &= record_columns;
    return classes;
}

// A record as the archive writes nearly all of them: 29 characters, every field
// digits or blank where blanks may stand, no blank after a digit in a number. Read
// here at once, its columns checked together as bits; any other line goes the
// careful way, which names its fault.
bool read_plain_record(std::string_view line, GroundRecord& record) {
    if (line.size() != record_length) return false;
    const auto [digits, blanks] = column_classes(line.data());
    if ((digits & digit_columns) != digit_columns || (digits | blanks) != record_columns || (blanks & digits << 1 & continued_columns) != 0) {
        return false;
    }
    // A blank's low four bits are zero, as a digit's are its value.
    const auto number = [&](std::size_t first, std::size_t width) {
        std::int32_t value = 0;
        for (std::size_t i = first - 1; i < first - 1 + width; ++i) value = value * 10 + (line[i] & 0x0f);
        return value;
    };
    record.station_number = static_cast<std::uint32_t>(number(1, 3));
    record.year = number(4, 4);
    record.month = number(8, 2);
    record.day = number(10, 2);
    if (!is_real_date(record.year, record.month, record.day)) return false;
    record.o3 = static_cast<float>(number(ozone_columns.first, ozone_columns.width));
    record.observation = line[16] == ' ' ? Observation::unknown : line[16] == '0' ? Observation::direct_sun : Observation::other;
    record.instrument = instrument_coded(number(instrument_columns.first, instrument_columns.width));
    return true;
}

}  // namespace

bool looks_like_master_record(std::string_view line) {
    const std::string_view start = line.substr(0, day_columns.first + day_columns.width - 1);
    return start.size() == 11 && std::all_of(start.begin(), start.end(), is_digit);
}

bool MasterFileReader::take_plain_record(std::string_view line) const {
    GroundRecord record;
    if (!read_plain_record(line, record)) return false;
    take_(record);
    return true;
}

void MasterFileReader::take_line(std::string_view given, long line_number) const {
    if (take_plain_record(given)) return;
    if (trimmed(given).empty()) return;
    // A record whose trailing blanks an editor stripped reads as padded with them, as
    // a grid file's short line does.
    std::string padded;
    if (given.size() < record_length) padded = std::string(given) + std::string(record_length - given.size(), ' ');
    const std::string_view line = padded.empty() ? given : std::string_view(padded);
    const TextPosition where{file_name_, line_number, line, reading_ground_data};
    if (const std::size_t extra = line.find_first_not_of(' ', record_length); extra != std::string_view::npos) {
        // Shown with the part of the line around it: blanks may run on for a megabyte.
        const std::size_t first = extra > 40 ? extra - 40 : 0;
        const TextPosition around{file_name_, line_number, line.substr(first, 80), reading_ground_data, static_cast<std::int64_t>(first) + 1};
        throw located_failure(exit_status::bad_input, around, static_cast<std::int64_t>(extra) + 1, "text after column 29");
    }
    GroundRecord record;
    record.station_number = static_cast<std::uint32_t>(number_in(line, where, station_columns));
    record.year = number_in(line, where, year_columns);
    record.month = number_in(line, where, month_columns);
    record.day = number_in(line, where, day_columns);
    if (const std::string problem = date_problem(record.year, record.month, record.day); !problem.empty()) {
        const std::size_t column = is_valid_month(record.month) ? day_columns.first : month_columns.first;
        throw located_failure(exit_status::bad_input, where, static_cast<std::int64_t>(column), problem);
    }
    for (const Columns& columns : unread_columns) number_in(line, where, columns);
    record.instrument = instrument_coded(number_in(line, where, instrument_columns));
    const std::int32_t observation = number_in(line, where, observation_columns);
    record.observation = observation < 0 ? Observation::unknown : observation == 0 ? Observation::direct_sun : Observation::other;
    record.o3 = ozone_in(line, where);
    take_(record);
}

}  // namespace ozone
