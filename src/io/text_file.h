// SPDX-License-Identifier: Apache-2.0
// The program's files: input read line by line, output written line by line and
// cut to this run's lines when closed. Failures to open show at first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/file_descriptor.h"
#include "io/file_identity.h"
#include "io/file_snapshot.h"
#include "io/line_reader.h"
#include "text/failure.h"

namespace ozone {

// Lines of input files are kept whole up to this length, the rest of a longer line
// passed over: memory stays bounded, and every grid record fits many times over.
inline constexpr std::size_t kept_line_length = 64 * 1024;

class InputFile {
public:
    // Opens `name` for reading, creating it empty when missing. A file that cannot
    // be created throws at once; any other failure to open shows at the first read.
    // `activity` says, in diagnostics, what the run is doing when it reads the file.
    InputFile(std::string name, std::string activity);
    // Reads an already open descriptor (not owned), such as standard input; from
    // `offset` on, and counting into `progress`, as a LineReader does.
    InputFile(int fd, std::string name, std::string activity, std::size_t kept_length, std::int64_t offset = -1,
              std::atomic<std::uint64_t>* progress = nullptr);
    // The same open file read from `offset` on, by positioned reads beside `file`'s
    // own reader: another part of it read at the same time.
    InputFile(const InputFile& file, std::int64_t offset);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The next line's content, or nothing at end of file. Throws RunFailure when
    // the file cannot be read.
    std::optional<std::string_view> next_line();

    // Direct access to the unread bytes for fixed-length records (see LineReader):
    // empty at end of file; throws RunFailure as next_line does.
    std::string_view window(std::size_t wanted);
    void consume_line(std::size_t length) { reader_->consume_line(length); }
    void consume_lines(std::size_t length, long lines) { reader_->consume_lines(length, lines); }
    // Bytes read past so far, and whether that is at the start of a line.
    std::uint64_t bytes_passed() const { return reader_ ? reader_->bytes_passed() : 0; }
    bool at_line_start() const { return !reader_ || reader_->at_line_start(); }

    // Takes the file's locks now, as start_writing would, so that no other program
    // replaces the file while the run holds it open. When the name no longer leads to
    // the file opened (replaced meanwhile), or another program holds a lock, the
    // first write fails instead, with status 12.
    void lock_now();

    const std::string& name() const { return name_; }
    std::optional<FileIdentity> identity() const;
    // Whether opening it created it, empty.
    bool created() const { return created_; }
    // Its size when it was opened; nothing for a pipe or a device, or a file that
    // could not be opened.
    std::optional<std::uint64_t> size_at_opening() const;
    int descriptor() const { return fd_; }
    // Throws RunFailure (status 12) when another program shortened or rewrote the
    // file since it was opened.
    void check_unchanged() const;
    // Where the line last returned stands, for diagnostics.
    TextPosition position(std::string_view line) const;

private:
    [[noreturn]] void fail_to_read() const;

    std::string name_;
    std::string activity_;
    FileDescriptor owned_;  // what the constructor by name opened
    int fd_ = -1;
    bool created_ = false;
    std::optional<RunFailure> open_failure_;
    std::optional<FileSnapshot> snapshot_;  // as opened
    std::optional<LineReader> reader_;
};

class OutputFile {
public:
    // Opens `name` for writing, creating it when missing; the old content stays until
    // the first lines are written. Then the file is locked (flock and a record lock)
    // and emptied before the first byte goes in, so that it holds either its old
    // content or a start of this run's lines, never a mix. Failure as for InputFile.
    explicit OutputFile(std::string name);
    // The same for the existing file at `path`, named `shown_name` in diagnostics; a
    // missing file is not created but fails at the first write.
    OutputFile(const std::string& path, std::string shown_name);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Adds `content` and CR LF. Throws RunFailure on a write failure, after cutting
    // the file back to its last complete line, and when the file is locked by
    // another program or was shortened by one during the run.
    void write_line(std::string_view content);
    // Adds `lines`, whole lines each ending in CR LF, as write_line adds one; a long
    // run of them goes to the system as it is, not through the buffer.
    void write_lines(std::string_view lines);
    // Writes out every buffered line, with termination signals held back meanwhile
    // (for a regular file), so that a signal ends the run at a line boundary; throws
    // as write_line does.
    void flush();
    // Flushes and cuts the file to exactly the lines written by this run (when it got
    // any). Called once at the end of the run, also after a failure; throws as flush.
    void close();
    // Flushes and starts writing the file's data to the disk, without waiting for it;
    // throws as flush. A failure of the disk's writes shows at sync().
    void start_writeback();
    // Flushes and makes the file's data durable; throws as flush.
    void sync();

    // Takes the file's locks now, as start_writing would, so that no other program
    // replaces the file while the run holds it open. When the name no longer leads to
    // the file opened (replaced meanwhile), or another program holds a lock, the
    // first write fails instead, with status 12.
    void lock_now();

    const std::string& name() const { return name_; }
    std::optional<FileIdentity> identity() const;
    // The first write fails with `failure` instead (another of the run's names for
    // the same file, say); the file stays as it is.
    void refuse_writing(RunFailure failure);

private:
    void start_writing();
    // Hands `lines` to the system, after what it took before; throws as flush.
    void hand_over(std::string_view lines);
    // Shortens the file to `length`; never lengthens it.
    void cut_to(long long length);

    std::string name_;
    std::string path_;  // where it was opened
    FileDescriptor fd_;
    std::optional<RunFailure> open_failure_;
    std::string pending_;      // complete lines not yet handed to the system
    long long committed_ = 0;  // bytes the system has taken
    bool received_lines_ = false;
    bool started_ = false;  // locked and emptied
    bool locked_ = false;
    bool regular_ = false;
};

}  // namespace ozone
