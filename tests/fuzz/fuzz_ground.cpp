// SPDX-License-Identifier: Apache-2.0
// Fuzzes the three ground readers: any bytes give records, or status 4 or 8 with a
// diagnostic that names the file, the line and the column.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "series/calendar.h"
#include "sites/ground/extended_csv.h"
#include "sites/ground/master_file.h"
#include "sites/ground/plain_ground_csv.h"
#include "text/failure.h"

namespace {

// The text's lines, as the file reader hands them.
template <typename Reader>
void feed(Reader& reader, std::string_view text) {
    long number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        reader.take_line(line, ++number);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the form, the rest is the file.
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const ozone::TakeGroundRecord take = [](const ozone::GroundRecord& record) {
        if (!ozone::is_real_date(record.year, record.month, record.day)) std::abort();
    };
    try {
        switch (data[0] % 3) {
            case 0: {
                const ozone::MasterFileReader reader("ground.txt", take);
                feed(reader, text);
                break;
            }
            case 1: {
                ozone::ExtendedCsvReader reader("ground.txt", take);
                feed(reader, text);
                break;
            }
            default: {
                ozone::PlainGroundCsvReader reader("ground.txt", take);
                feed(reader, text);
                reader.finish();
            }
        }
    } catch (const ozone::RunFailure& failure) {
        if (failure.status != 4 && failure.status != 8) std::abort();
        if (failure.diagnostic.find("ground.txt, line ") == std::string::npos) std::abort();
        if (failure.diagnostic.find(", column ") == std::string::npos) std::abort();
        if (failure.diagnostic.size() > 2048) std::abort();
    }
    return 0;
}
