// SPDX-License-Identifier: Apache-2.0
// The fast grid-day reader against the general record reader, over random records.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "grid/grid_day.h"
#include "grid/grid_record_scan.h"
#include "io/record_file.h"
#include "support/grid_text.h"
#include "support/temp_dir.h"
#include "text/record.h"

namespace ozone {
namespace {

// The days read before any failure, with that failure's status and diagnostic. Unlike the fuzzer,
// any status is kept here.
struct Outcome {
    std::vector<GridDay> days;
    int status = 0;
    std::string diagnostic;
};

// Opens the file at path and reads days until read_day returns false or a RunFailure is thrown.
// Days read before the failure are kept, and the failure is recorded rather than rethrown, so the
// two readers' results can be compared field by field.
template <typename ReadDay>
Outcome read_file(const std::string& path, ReadDay read_day) {
    InputFile file(path, "loading the model file");
    Outcome outcome;
    auto day = std::make_unique<GridDay>();
    try {
        while (read_day(file, *day)) outcome.days.push_back(*day);
    } catch (const RunFailure& failure) {
        outcome.status = failure.status;
        outcome.diagnostic = failure.diagnostic;
    }
    return outcome;
}

// Damage of the kinds real and broken files show, at random places.
std::string damaged(std::string line, std::mt19937& random) {
    // The pool of characters written into a line: blanks (listed twice, so drawn more often),
    // digits, signs, exponent letters, a tab, stray characters, a carriage return and two
    // non-printing bytes.
    static const std::string replacements = "  0123456789+-.eEdDqQ\tx/*\r\x01\xff";
    std::uniform_int_distribution<int> choice(0, 99);
    // A draw of 0 to 99 picks the damage: below 40 overwrites 1 to 3 characters, 40 to 49
    // truncates, 50 to 54 empties, 55 to 64 appends text, and 65 to 74 puts a sign into a value.
    // 75 and above leave the line unchanged.
    const int kind = choice(random);
    if (kind < 40) {
        const int changes = 1 + choice(random) % 3;
        for (int i = 0; i < changes; ++i) {
            // Scaling by 263 / 100 maps a draw of 0 to 99 onto offsets 0 to 260; for example, 50
            // gives 131 and 99 gives 260.
            line[static_cast<std::size_t>(choice(random) * 263 / 100)] = replacements[static_cast<std::size_t>(choice(random)) % replacements.size()];
        }
    } else if (kind < 50) {
        line.resize(static_cast<std::size_t>(choice(random) * 263 / 100));
    } else if (kind < 55) {
        line.clear();
    } else if (kind < 65) {
        // Adds 0 to 19 blanks and a word after the end of the record.
        line += std::string(static_cast<std::size_t>(choice(random) % 20), ' ') + "trailing";
    } else if (kind < 75) {
        // A sign or an exponent inside a value, which stays valid.
        const std::size_t at = value_offset(1 + choice(random) % 61);
        // An odd kind writes " -5", an even one "+12", over the three characters of the chosen
        // value, 1 to 61.
        line.replace(at, 3, kind % 2 ? " -5" : "+12");
    }
    return line;
}

// Builds 50 lines for each d, dated 1987-03-(1 + d), with latitudes from 80 for row 1 down to 31
// for row 50. About 3% of values are 0, and the rest are drawn from 0 to 480.
std::string random_file(std::mt19937& random, int days) {
    std::uniform_int_distribution<int> value(0, 480);
    std::uniform_int_distribution<int> percent(0, 99);
    // damage_percent is 0 to 3, so a file drawn with 0 has no damaged lines, and the others have
    // up to about 3% of lines damaged.
    const int damage_percent = percent(random) % 4;  // most files are clean, some slightly damaged
    std::string text;
    for (int d = 0; d < days; ++d) {
        for (int row = 1; row <= 50; ++row) {
            std::array<int, 61> values{};
            for (int& v : values) v = percent(random) < 3 ? 0 : value(random);
            std::string line = testing::grid_line(1987, 3, 1 + d, 81.0f - static_cast<float>(row), values);
            if (percent(random) < damage_percent) line = damaged(line, random);
            // About 5% of lines end in LF alone and the rest in CRLF, so both framings mix within
            // one file.
            text += line + (percent(random) < 5 ? "\n" : "\r\n");
        }
    }
    // In about a fifth of the files, 0 to 99 bytes are cut from the end, which can leave the last
    // record partial.
    if (percent(random) < 20) text.resize(text.size() - static_cast<std::size_t>(percent(random)));  // cut short
    return text;
}

TEST(GridDayReader, AgreesWithTheGeneralReader) {
    std::mt19937 random(5);
    std::vector<GridPoint> all_points;
    for (int row = 1; row <= grid_rows; ++row) {
        for (int col = 1; col <= grid_cols; ++col) all_points.push_back({row, col});
    }
    int failures = 0;
    for (int n = 0; n < 300; ++n) {
        testing::TempDir dir;
        // Some files longer than the reader's buffer, so that records are read across its refills.
        dir.write("grid.txt", random_file(random, n % 25 == 24 ? 12 : 1 + n % 4));
        const std::string path = (dir / "grid.txt").string();
        const Outcome general = read_file(path, [](InputFile& file, GridDay& day) { return read_grid_day(file, day); });
        // Declared inside the loop, so each file gets a fresh reader, made on the first call and
        // bound to the InputFile that read_file opened.
        std::optional<GridDayReader> reader;
        const Outcome fast = read_file(path, [&](InputFile& file, GridDay& day) {
            if (!reader) reader.emplace(file, all_points);
            return reader->read(day);
        });
        ASSERT_EQ(fast.status, general.status) << n;
        ASSERT_EQ(fast.diagnostic, general.diagnostic) << n;
        ASSERT_EQ(fast.days.size(), general.days.size()) << n;
        for (std::size_t d = 0; d < fast.days.size(); ++d) {
            ASSERT_EQ(fast.days[d].date.year, general.days[d].date.year);
            ASSERT_EQ(fast.days[d].date.month, general.days[d].date.month);
            ASSERT_EQ(fast.days[d].date.day, general.days[d].date.day);
            ASSERT_EQ(fast.days[d].raw, general.days[d].raw) << n;
            ASSERT_EQ(fast.days[d].o3, general.days[d].o3) << n;
        }
        // Counts the files the general reader rejected, which the two bounds below use to check
        // that the damage rate lands in range.
        failures += general.status != 0;
    }
    EXPECT_GT(failures, 10) << "the damage should reach the failure paths too";
    EXPECT_LT(failures, 250) << "and leave most files readable";
}

// What the fast test accepts must be a record the general reader reads to the same values.
TEST(PlainGridRecord, AcceptsOnlyWhatTheGeneralReaderReadsAlike) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(0, 999);
    testing::TempDir dir;
    InputFile file((dir / "unused.txt").string(), "checking");  // names the records in diagnostics only
    int accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        std::array<int, 61> values{};
        for (int& v : values) v = value(random);
        std::string line = testing::grid_line(1950 + n % 60, 1 + n % 12, 1 + n % 28, 80.0f - static_cast<float>(n % 50), values);
        // Odd n gives damaged lines and even n clean ones.
        if (n % 2) line = damaged(line, random);
        // Pads or cuts the line to grid_record_scan_width with newline bytes, the buffer width
        // every scan function is given.
        line.resize(grid_record_scan_width, '\n');
        // The bytewise test is the reference: every entry of plain_record_scans and
        // is_plain_grid_record must give the same answer.
        const bool plain = is_plain_grid_record_bytewise(line.data());
        for (const PlainRecordScan& scan : plain_record_scans()) ASSERT_EQ(scan.function(line.data()), plain) << scan.name << ": " << line;
        ASSERT_EQ(is_plain_grid_record(line.data()), plain) << line;
        if (!plain) continue;
        ++accepted;
        std::array<FieldValue, field_count(layouts::grid_record)> fields;
        // The general parser sees only the first grid_record_width characters. Fields 0 to 2 are
        // the year, month and day, and field 3 + col holds value col; field 3 is not compared.
        parse_record(file.position(std::string_view(line).substr(0, grid_record_width)), layouts::grid_record, fields);
        ASSERT_EQ(std::get<std::int32_t>(fields[0]), plain_integer(line.data() + year_offset, 4));
        ASSERT_EQ(std::get<std::int32_t>(fields[1]), plain_integer(line.data() + month_offset, 2));
        ASSERT_EQ(std::get<std::int32_t>(fields[2]), plain_integer(line.data() + day_offset, 2));
        for (int col = 1; col <= 61; ++col) {
            ASSERT_EQ(std::get<std::int32_t>(fields[3 + static_cast<std::size_t>(col)]), plain_integer(line.data() + value_offset(col), 3));
        }
        // Every vector width takes the row whole alike, and reads what the general reader reads.
        std::array<std::int32_t, 61> unused{};
        // The first reading in plain_values_readings sets the expected answer. Every other reading
        // must accept or refuse the row alike and, when it accepts, yield the parser's 61 values.
        const bool whole_row = plain_values_readings().front().function(line.data(), unused);
        for (const PlainValuesReading& reading : plain_values_readings()) {
            std::array<std::int32_t, 61> row{};
            ASSERT_EQ(reading.function(line.data(), row), whole_row) << reading.name << ": " << line;
            if (!whole_row) continue;
            for (int col = 1; col <= 61; ++col) {
                ASSERT_EQ(std::get<std::int32_t>(fields[3 + static_cast<std::size_t>(col)]), row[static_cast<std::size_t>(col - 1)])
                    << reading.name << ", column " << col << ": " << line;
            }
        }
    }
    // Only odd n is damaged, and not every damage is refused, so well over half of the lines
    // should pass.
    EXPECT_GT(accepted, 10000);
}

// A whole row is read four fields at a time only where blanks lead; a blank after a
// digit, in any field and at either place, leaves the row to the field-by-field reading.
TEST(PlainGridRecord, WholeRowReadingTakesOnlyLeadingBlanks) {
    // A field's three characters, whether whole-row reading must take the row, and the value then
    // expected for that field.
    struct Case {
        const char* field;
        bool whole;
        std::int32_t value;
    };
    const Case cases[] = {{"380", true, 380}, {" 99", true, 99}, {"  5", true, 5},  {"   ", true, 0},  {"000", true, 0},
                          {"909", true, 909}, {"5  ", false, 0}, {" 5 ", false, 0}, {"3 5", false, 0}, {"35 ", false, 0}};
    std::array<int, 61> values{};
    // 123 in every other column makes any value read from the wrong place stand out.
    values.fill(123);
    for (const Case& c : cases) {
        for (int col = 1; col <= 61; ++col) {
            std::string line = testing::grid_line(1990, 6, 15, 55.0f, values);
            // The row must still pass is_plain_grid_record, so any refusal comes from the
            // whole-row reading alone; each field is tried in every one of the 61 columns.
            line.replace(value_offset(col), 3, c.field);
            line.resize(grid_record_scan_width, '\n');
            ASSERT_TRUE(is_plain_grid_record(line.data())) << line;
            for (const PlainValuesReading& reading : plain_values_readings()) {
                std::array<std::int32_t, 61> row{};
                ASSERT_EQ(reading.function(line.data(), row), c.whole) << reading.name << ": \"" << c.field << "\" in column " << col;
                if (!c.whole) continue;
                for (int other = 1; other <= 61; ++other) {
                    ASSERT_EQ(row[static_cast<std::size_t>(other - 1)], other == col ? c.value : 123)
                        << reading.name << ": \"" << c.field << "\" in column " << col;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ozone
