// SPDX-License-Identifier: Apache-2.0
// A ground file's form told by its first line, and its records read by that form's
// reader; a large master file by two readers at once.
#include "sites/ground/ground_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "io/file_descriptor.h"
#include "io/file_snapshot.h"
#include "io/halves_reading.h"
#include "io/line_reader.h"
#include "io/system.h"
#include "sites/ground/extended_csv.h"
#include "sites/ground/ground_fields.h"
#include "sites/ground/master_file.h"
#include "sites/ground/plain_ground_csv.h"
#include "text/characters.h"
#include "text/failure.h"
#include "text/utf8.h"

namespace ozone {
namespace {

// The longest line kept whole: longer ones are faults in every form.
constexpr std::size_t kept_line_length = 1 << 20;
// Master files of at least this size are read in two halves at once.
constexpr std::uint64_t halves_size = 8 << 20;

// The next line into `line`; false at the end of the file. A line is never cut and
// never ends at a lone CR: either would hand on part of a line as if it were all of
// it (the rest of a CR-only file, the digits after a CR in a value).
bool next_line(LineReader& lines, const std::string& path, std::string_view& line) {
    const LineReader::Result result = lines.next_whole(line);
    if (result == LineReader::Result::error) throw file_failure(path, "read", lines.error_number());
    if (result == LineReader::Result::end) return false;
    // The fault is shown with the part of the line around it.
    const auto fault_at = [&](std::size_t index, std::string_view problem) {
        const std::size_t first = index > 40 ? index - 40 : 0;
        const TextPosition where{path, lines.line_number(), line.substr(first, 80), reading_ground_data, static_cast<std::int64_t>(first) + 1};
        return located_failure(exit_status::bad_input, where, static_cast<std::int64_t>(index) + 1, problem);
    };
    if (lines.line_cut()) throw fault_at(line.size(), "a line longer than " + std::to_string(kept_line_length) + " characters");
    if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos) {
        throw fault_at(cr, "a carriage return inside a line (lines end with LF or CR LF)");
    }
    return true;
}

// Each line to `reader`.
template <typename Reader>
void read_lines(LineReader& lines, const std::string& path, Reader& reader) {
    for (std::string_view line; next_line(lines, path, line);) reader.take_line(line, lines.line_number());
}

// The master file's lines up to the end, or until `stop` bytes are passed: records of
// 29 characters and a line feed, as the archive writes nearly all of them, taken
// straight from the reader's buffer; any other line the general way.
void read_master_lines(LineReader& lines, const std::string& path, const MasterFileReader& reader,
                       std::uint64_t stop = std::numeric_limits<std::uint64_t>::max()) {
    constexpr std::size_t record_line = 30;
    while (lines.bytes_passed() < stop) {
        std::string_view window;
        const LineReader::Result result = lines.window(window, record_line);
        if (result == LineReader::Result::error) throw file_failure(path, "read", lines.error_number());
        if (result == LineReader::Result::end) return;
        std::size_t at = 0;
        while (at + record_line <= window.size() && window[at + record_line - 1] == '\n' && lines.bytes_passed() < stop &&
               reader.take_plain_record(window.substr(at, record_line - 1))) {
            lines.consume_line(record_line);
            at += record_line;
        }
        if (at > 0 || lines.bytes_passed() >= stop) continue;
        std::string_view line;
        if (!next_line(lines, path, line)) return;
        reader.take_line(line, lines.line_number());
    }
}

// Where the second half of a file begins: the first line start after its middle, or
// 0 when there is none.
std::uint64_t second_half_start(int fd, std::uint64_t size) {
    std::array<char, 4096> bytes;
    for (std::uint64_t at = size / 2; at < size; at += bytes.size()) {
        const ssize_t got = sys::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (got <= 0) return 0;
        if (const void* end = std::memchr(bytes.data(), '\n', static_cast<std::size_t>(got))) {
            return at + static_cast<std::uint64_t>(static_cast<const char*>(end) - bytes.data()) + 1;
        }
    }
    return 0;
}

// The master file from `first`, its first record, on; `size` is that of a regular
// file, which a second reader may share, else 0.
bool read_master_file(LineReader& first, std::string_view first_record, int fd, std::uint64_t size, const std::string& path,
                      const TakeGroundRecord& take, const TakeGroundRecord* take_second) {
    const MasterFileReader first_reader(path, take);
    first_reader.take_line(first_record, first.line_number());
    const std::uint64_t start = take_second != nullptr && size >= halves_size ? second_half_start(fd, size) : 0;
    if (start == 0) {
        read_master_lines(first, path, first_reader);
        return false;
    }
    return read_in_halves(
        [&] {
            const MasterFileReader reader(path, *take_second);
            LineReader lines(fd, kept_line_length, static_cast<std::int64_t>(start));
            read_master_lines(lines, path, reader);
            return true;
        },
        [&] {
            read_master_lines(first, path, first_reader, start);
            return first.bytes_passed() == start;
        },
        [] {}, [&] { read_master_lines(first, path, first_reader); },
        // Without a second thread, one reader reads it all.
        [&] { read_master_lines(first, path, first_reader); });
}

// Each line from `first` on to a reader of lines.
template <typename Reader>
void read_lines_from(LineReader& lines, std::string_view first, const std::string& path, Reader& reader) {
    reader.take_line(first, lines.line_number());
    read_lines(lines, path, reader);
}

// The file's records by the reader of its form, told by its first line that holds
// more than blanks, a byte order mark or comments (* as the extended CSV writes
// them): read once, from one descriptor, so that a pipe is read too.
bool read_in_its_form(int fd, const struct stat& info, const std::string& path, const TakeGroundRecord& take, const TakeGroundRecord* take_second) {
    const bool regular = S_ISREG(info.st_mode);
    // A regular file is read at offsets, which a second reader can share.
    LineReader lines(fd, kept_line_length, regular ? 0 : -1);
    std::string_view first;
    long first_comment = 0;
    for (;;) {
        if (!next_line(lines, path, first)) return false;
        if (lines.line_number() == 1 && first.starts_with(byte_order_mark)) first.remove_prefix(byte_order_mark.size());
        const std::string_view content = trimmed(first);
        if (content.starts_with('*') && first_comment == 0) first_comment = lines.line_number();
        if (!content.empty() && !content.starts_with('*')) break;
    }
    if (trimmed(first).starts_with('#')) {
        ExtendedCsvReader reader(path, take);
        read_lines_from(lines, first, path, reader);
        return false;
    }
    if (first_comment > 0) {
        throw run_failure(exit_status::bad_input, "a comment line (*) in " + path + ", line " + std::to_string(first_comment) + ", while " +
                                                      std::string(reading_ground_data) +
                                                      ": only an extended CSV, whose first table is #CONTENT or #PLATFORM, has comments");
    }
    if (looks_like_plain_ground_csv(first)) {
        PlainGroundCsvReader reader(path, take);
        read_lines_from(lines, first, path, reader);
        reader.finish();
        return false;
    }
    if (!looks_like_master_record(first)) {
        const TextPosition where{path, lines.line_number(), first.substr(0, 80), reading_ground_data};
        throw located_failure(exit_status::bad_input, where, 1,
                              "a file of no known form of ground data: no extended CSV (its first line is no #TABLE, such as #CONTENT), no plain "
                              "CSV (no header naming id or name, date and o3), no master file (no station and date in columns 1-11)");
    }
    return read_master_file(lines, first, fd, regular ? static_cast<std::uint64_t>(info.st_size) : 0, path, take, take_second);
}

}  // namespace

bool read_ground_file(const std::string& path, const TakeGroundRecord& take, const TakeGroundRecord* take_second) {
    const FileDescriptor file(sys::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) throw file_failure(path, "read", errno);
    struct stat info {};
    if (sys::fstat(file.get(), &info) != 0) throw file_failure(path, "read", errno);
    if (S_ISDIR(info.st_mode)) throw file_failure(path, "read", EISDIR);
    // A file shortened or rewritten by another program while it is read would lose
    // values without a word: it fails the run, as a grid file does.
    // A cut through a record shows as a fault in it: the change is the one to report.
    const std::optional<FileSnapshot> snapshot = snapshot_of(file.get());
    bool second_stands = false;
    try {
        second_stands = read_in_its_form(file.get(), info, path, take, take_second);
    } catch (const RunFailure&) {
        check_unchanged(file.get(), snapshot, path);
        throw;
    }
    check_unchanged(file.get(), snapshot, path);
    return second_stands;
}

}  // namespace ozone
