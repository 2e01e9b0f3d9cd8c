// SPDX-License-Identifier: Apache-2.0
// Opening, reading, writing and cutting the program's files.
#include "io/text_file.h"

#include <cerrno>

#include "io/file_lock.h"
#include "io/signal_block.h"
#include "io/system.h"
#include "io/write_all.h"

namespace ozone {
namespace {

constexpr std::size_t output_buffer_size = 64 * 1024;
constexpr mode_t new_file_mode = 0666;

// Opens, creating the file when missing (`created` says so). Returns the descriptor,
// or -1 with `failure` set: thrown at once when the file does not exist and cannot be
// created, kept for the first use otherwise (a directory, a symbolic link loop, a
// file that cannot be opened).
int open_or_create(const std::string& path, const std::string& name, int flags, std::optional<RunFailure>& failure, const char* action,
                   bool& created) {
    int fd = sys::open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0) return fd;
    const bool missing = errno == ENOENT;
    fd = sys::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, new_file_mode);
    if (fd >= 0) {
        created = missing;
        return fd;
    }
    const int error = errno;
    struct stat info;
    if (sys::stat(path.c_str(), &info) != 0 && errno == ENOENT) throw file_failure(name, "create", error);
    failure = file_failure(name, action, error);
    return -1;
}

std::optional<struct stat> status_of(int fd) {
    struct stat info;
    if (fd < 0 || sys::fstat(fd, &info) != 0) return std::nullopt;
    return info;
}

bool is_regular_file(int fd) {
    const std::optional<struct stat> info = status_of(fd);
    return info && S_ISREG(info->st_mode);
}

}  // namespace

InputFile::InputFile(std::string name, std::string activity) : name_(std::move(name)), activity_(std::move(activity)) {
    owned_ = FileDescriptor(open_or_create(name_, name_, O_RDONLY, open_failure_, "read", created_));
    fd_ = owned_.get();
    snapshot_ = snapshot_of(fd_);
    if (fd_ >= 0) reader_.emplace(fd_, kept_line_length);
}

InputFile::InputFile(int fd, std::string name, std::string activity, std::size_t kept_length, std::int64_t offset,
                     std::atomic<std::uint64_t>* progress)
    : name_(std::move(name)), activity_(std::move(activity)), fd_(fd) {
    reader_.emplace(fd_, kept_length, offset, progress);
}

InputFile::InputFile(const InputFile& file, std::int64_t offset) : name_(file.name_), activity_(file.activity_), fd_(file.fd_) {
    reader_.emplace(fd_, kept_line_length, offset);
}

std::optional<FileIdentity> InputFile::identity() const { return identity_of(fd_); }

std::optional<std::uint64_t> InputFile::size_at_opening() const {
    if (open_failure_ || !snapshot_) return std::nullopt;
    return static_cast<std::uint64_t>(snapshot_->size);
}

void InputFile::check_unchanged() const { ozone::check_unchanged(fd_, snapshot_, name_); }

InputFile::~InputFile() = default;

std::optional<std::string_view> InputFile::next_line() {
    if (open_failure_) throw *open_failure_;
    std::string_view content;
    switch (reader_->next(content)) {
        case LineReader::Result::line: return content;
        case LineReader::Result::end: return std::nullopt;
        case LineReader::Result::error: break;
    }
    fail_to_read();
}

std::string_view InputFile::window(std::size_t wanted) {
    if (open_failure_) throw *open_failure_;
    std::string_view bytes;
    if (reader_->window(bytes, wanted) == LineReader::Result::error) fail_to_read();
    return bytes;
}

void InputFile::fail_to_read() const { throw file_failure(name_, "read", reader_->error_number()); }

TextPosition InputFile::position(std::string_view line) const { return {name_, reader_ ? reader_->line_number() : 0, line, activity_}; }

OutputFile::OutputFile(std::string name) : name_(std::move(name)), path_(name_) {
    bool created = false;
    fd_ = FileDescriptor(open_or_create(name_, name_, O_WRONLY, open_failure_, "write", created));
    regular_ = is_regular_file(fd_.get());
}

OutputFile::OutputFile(const std::string& path, std::string shown_name) : name_(std::move(shown_name)), path_(path) {
    // Never created: a file removed meanwhile stays removed.
    fd_ = FileDescriptor(sys::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd_.is_open()) open_failure_ = file_failure(name_, "write", errno);
    regular_ = is_regular_file(fd_.get());
}

std::optional<FileIdentity> OutputFile::identity() const { return identity_of(fd_.get()); }

void OutputFile::refuse_writing(RunFailure failure) {
    if (!open_failure_) open_failure_ = std::move(failure);
}

OutputFile::~OutputFile() = default;

void OutputFile::write_line(std::string_view content) {
    if (open_failure_) throw *open_failure_;
    received_lines_ = true;
    pending_.append(content).append("\r\n");
    if (pending_.size() >= output_buffer_size) flush();
}

void OutputFile::lock_now() {
    if (open_failure_ || !regular_ || locked_) return;
    try {
        lock_for_writing(fd_.get(), name_);
    } catch (const RunFailure& failure) {
        open_failure_ = failure;
        return;
    }
    locked_ = true;
    // Replaced between the opening and the lock: the lines would go to a file that no
    // name leads to any more.
    if (identity_at(path_) != identity_of(fd_.get())) {
        open_failure_ = write_failure(name_, "another program removed or replaced it after it was opened; nothing written to it");
    }
}

void OutputFile::start_writing() {
    if (regular_) {
        // Another run of this program, or any other program, may be writing the file.
        if (!locked_) lock_for_writing(fd_.get(), name_);
        // The old content goes before the first new byte: the file never holds a mix.
        if (sys::ftruncate(fd_.get(), 0) != 0) throw file_failure(name_, "write", errno);
    }
    started_ = true;
}

void OutputFile::write_lines(std::string_view lines) {
    if (open_failure_) throw *open_failure_;
    received_lines_ = true;
    if (pending_.size() + lines.size() < output_buffer_size) {
        pending_.append(lines);
        return;
    }
    flush();
    hand_over(lines);
}

void OutputFile::flush() {
    if (pending_.empty()) return;
    try {
        hand_over(pending_);
    } catch (const RunFailure&) {
        // Nothing of this run goes in after a failed write.
        pending_.clear();
        throw;
    }
    pending_.clear();
}

void OutputFile::hand_over(std::string_view lines) {
    // A termination signal takes effect between writes only, when the file ends
    // with a whole line.
    const TerminationSignalsHeld held(regular_);
    if (!started_) start_writing();
    if (regular_) {
        const std::optional<struct stat> info = status_of(fd_.get());
        if (info && info->st_size < committed_) throw write_failure(name_, "another program shortened it during the run");
    }
    std::size_t done = 0;
    if (const int error = write_all(fd_.get(), lines, &done); error != 0) {
        // A reader would take a torn last line for a whole one: keep complete lines only.
        const std::size_t last_line_end = lines.rfind('\n', done == 0 ? 0 : done - 1);
        const std::size_t complete = (done == 0 || last_line_end == std::string::npos) ? 0 : last_line_end + 1;
        committed_ += static_cast<long long>(complete);
        // The write's failure is the one to report, whatever the cut gives.
        try {
            cut_to(committed_);
        } catch (const RunFailure&) {
        }
        throw file_failure(name_, "write", error);
    }
    committed_ += static_cast<long long>(done);
}

void OutputFile::close() {
    if (!fd_.is_open() || !received_lines_) return;
    flush();
    if (!started_) return;
    const TerminationSignalsHeld held(regular_);
    cut_to(committed_);
}

void OutputFile::start_writeback() {
    flush();
    if (fd_.is_open()) sys::start_writeback(fd_.get(), 0, 0);
}

void OutputFile::sync() {
    flush();
    if (fd_.is_open() && sys::fsync(fd_.get()) != 0 && errno != EINVAL) throw file_failure(name_, "write", errno);
}

void OutputFile::cut_to(long long length) {
    // Devices and pipes have no length to cut, and a cut never makes a file longer.
    const std::optional<struct stat> info = status_of(fd_.get());
    if (!info || !S_ISREG(info->st_mode) || info->st_size <= length) return;
    if (sys::ftruncate(fd_.get(), length) != 0) throw file_failure(name_, "write", errno);
}

}  // namespace ozone
