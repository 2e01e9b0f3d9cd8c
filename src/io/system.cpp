// SPDX-License-Identifier: Apache-2.0
// The system calls, each retried after an interruption, and the failures tests ask for.
#include "io/system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>

namespace ozone::sys {
namespace {

// One Failure slot per Call kind; count_ stays last in the enum so that it equals the number of
// kinds.
constexpr std::size_t call_kinds = static_cast<std::size_t>(Call::count_);

// Each field is atomic because calls are counted across threads: fail_call writes them and
// injected_failure reads them without a lock.
struct Failure {
    std::atomic<int> calls_left{-1};  // calls to let through before the failing one; -1: none armed
    std::atomic<int> error{0};
    std::atomic<bool> every_later{false};
};

// Indexed by the Call value; every slot starts disarmed, calls_left at -1.
std::array<Failure, call_kinds> failures;
// Whether any failure is armed: the one load an ordinary run pays per call.
std::atomic<bool> armed{false};

// Runs `call` again while a signal interrupts it.
template <typename Action>
auto retried(Action action) {
    for (;;) {
        const auto result = action();
        // Only -1 with EINTR repeats the call; any other result, other failures included, returns
        // with errno as the call left it.
        if (!(result == -1 && errno == EINTR)) return result;
    }
}

// -1 with errno set when a test has this call fail.
bool failed(Call call) {
    // errno is set only for an injected failure, so the caller sees it exactly as a failure of the
    // call itself.
    if (const int error = detail::injected_failure(call); error != 0) {
        errno = error;
        return true;
    }
    return false;
}

// The call made, retried after interruptions, unless a test has it fail: -1 then.
template <typename Action>
auto through_seam(Call call, Action action) -> decltype(action()) {
    // An injected failure returns before the real call is made, so the system is not touched at
    // all.
    if (failed(call)) return -1;
    return retried(action);
}

}  // namespace

namespace detail {

int injected_failure(Call call) noexcept {
    if (!armed.load(std::memory_order_relaxed)) return 0;
    Failure& failure = failures[static_cast<std::size_t>(call)];
    // fetch_sub returns the count before the decrement: after fail_call(Call::write, 3, EIO) it
    // holds 2, so the first write sees 2, the second 1, and the third 0 and fails with EIO.
    const int left = failure.calls_left.fetch_sub(1);
    if (left == 0) return failure.error.load();
    // Past the failing call, and in slots not armed, the count drops below zero; it is reset to -1
    // so it stops counting down, and from then on a call fails only when every_later was set.
    if (left < 0) {
        failure.calls_left.store(-1);
        return failure.every_later.load() ? failure.error.load() : 0;
    }
    return 0;
}

}  // namespace detail

void fail_call(Call call, int nth, int error, bool every_later) {
    Failure& failure = failures[static_cast<std::size_t>(call)];
    failure.error = error;
    failure.every_later = every_later;
    // nth counts from 1: nth 1 stores 0, so the very next call fails.
    failure.calls_left = nth - 1;
    // Arming is global: from here calls of every kind go on to the slot's fetch_sub, not just the
    // load of armed.
    armed = true;
}

void clear_failures() {
    // Disarmed first, so calls made while the slots are being reset take the fast path.
    armed = false;
    for (Failure& failure : failures) {
        failure.calls_left = -1;
        failure.error = 0;
        failure.every_later = false;
    }
}

int open(const char* path, int flags, mode_t mode) {
    return through_seam(Call::open, [&] { return ::open(path, flags, mode); });
}

int close(int fd) {
    // The descriptor is closed even on an injected failure, so a test's failing close leaks
    // nothing; neither path is retried.
    if (failed(Call::close)) {
        ::close(fd);
        return -1;
    }
    return ::close(fd);
}

ssize_t read(int fd, void* into, std::size_t size) {
    return through_seam(Call::read, [&] { return ::read(fd, into, size); });
}

ssize_t pread(int fd, void* into, std::size_t size, off_t offset) {
    // pread counts as a read and pwrite below as a write, so one armed count covers both forms.
    return through_seam(Call::read, [&] { return ::pread(fd, into, size, offset); });
}

ssize_t write(int fd, const void* from, std::size_t size) {
    return through_seam(Call::write, [&] { return ::write(fd, from, size); });
}

ssize_t pwrite(int fd, const void* from, std::size_t size, off_t offset) {
    return through_seam(Call::write, [&] { return ::pwrite(fd, from, size, offset); });
}

int fstat(int fd, struct stat* info) {
    return through_seam(Call::stat, [&] { return ::fstat(fd, info); });
}

int stat(const char* path, struct stat* info) {
    return through_seam(Call::stat, [&] { return ::stat(path, info); });
}

int lstat(const char* path, struct stat* info) {
    return through_seam(Call::stat, [&] { return ::lstat(path, info); });
}

ssize_t readlink(const char* path, char* into, std::size_t size) {
    // readlink is counted under the stat kind.
    return through_seam(Call::stat, [&] { return ::readlink(path, into, size); });
}

int ftruncate(int fd, off_t length) {
    return through_seam(Call::truncate, [&] { return ::ftruncate(fd, length); });
}

int fsync(int fd) {
    return through_seam(Call::sync, [&] { return ::fsync(fd); });
}

int start_writeback(int fd, off_t offset, off_t length) {
    // SYNC_FILE_RANGE_WRITE only starts writing the range's dirty pages; it neither waits for them
    // nor writes the file's metadata.
    return through_seam(Call::writeback, [&] { return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE); });
}

int rename(const char* from, const char* to) {
    return through_seam(Call::rename, [&] { return ::rename(from, to); });
}

int link(const char* from, const char* to) {
    return through_seam(Call::link, [&] { return ::link(from, to); });
}

int unlink(const char* path) {
    return through_seam(Call::unlink, [&] { return ::unlink(path); });
}

int mkdir(const char* path, mode_t mode) {
    return through_seam(Call::make_folder, [&] { return ::mkdir(path, mode); });
}

int rmdir(const char* path) {
    return through_seam(Call::remove_folder, [&] { return ::rmdir(path); });
}

int mkostemp(char* pattern, int flags) {
    return through_seam(Call::make_temporary, [&] { return ::mkostemp(pattern, flags); });
}

char* mkdtemp(char* pattern) {
    // An injected failure returns nullptr with errno set, as mkdtemp itself does, and counts under
    // make_folder like mkdir.
    if (failed(Call::make_folder)) return nullptr;
    // A failed try may have spent the pattern's X's: each try starts from the pattern.
    const std::string given = pattern;
    for (;;) {
        if (char* made = ::mkdtemp(pattern); made != nullptr || errno != EINTR) return made;
        // Puts the X's back before the next try; copy writes no terminator, and the pattern keeps
        // its own, since mkdtemp does not change its length.
        given.copy(pattern, given.size());
    }
}

int chmod(const char* path, mode_t mode) {
    return through_seam(Call::set_mode, [&] { return ::chmod(path, mode); });
}

int fchmod(int fd, mode_t mode) {
    return through_seam(Call::set_mode, [&] { return ::fchmod(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
    return through_seam(Call::set_mode, [&] { return ::fchown(fd, owner, group); });
}

int flock(int fd, int operation) {
    return through_seam(Call::lock, [&] { return ::flock(fd, operation); });
}

int lock_records(int fd, short type) {
    if (failed(Call::lock)) return -1;
    // Zero-initialised, so l_start 0 and l_len 0 cover the whole file however far it grows, and
    // l_pid is 0 as OFD locks require.
    struct flock whole_file {};
    whole_file.l_type = type;
    whole_file.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait: a conflicting lock makes the call fail at once instead of
    // blocking.
    return retried([&] { return ::fcntl(fd, F_OFD_SETLK, &whole_file); });
}

int fd_flags(int fd) {
    return through_seam(Call::inquire, [&] { return ::fcntl(fd, F_GETFD); });
}

off_t lseek(int fd, off_t offset, int whence) {
    return through_seam(Call::seek, [&] { return ::lseek(fd, offset, whence); });
}

int poll(struct pollfd* fds, nfds_t count) {
    // The timeout of -1 is what makes poll wait without limit.
    return through_seam(Call::poll, [&] { return ::poll(fds, count, -1); });
}

long pathconf(const char* path, int name) {
    return through_seam(Call::inquire, [&] { return ::pathconf(path, name); });
}

std::vector<std::string> regular_files_below(const std::string& folder, std::error_code& error) {
    // An injected failure is reported through `error`, not a -1, since the walk returns a list.
    if (failed(Call::open)) {
        error = std::error_code(errno, std::generic_category());
        return {};
    }
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    // An error ends the walk with `error` set; the files found before it are still returned.
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::follow_directory_symlink, error), end; !error && entry != end;
         entry.increment(error)) {
        // A file whose kind cannot be read is skipped rather than ending the walk.
        std::error_code kind_error;
        if (entry->is_regular_file(kind_error)) found.push_back(entry->path().string());
    }
    return found;
}

std::string canonical_path(const std::string& path, std::error_code& error) {
    if (failed(Call::stat)) {
        error = std::error_code(errno, std::generic_category());
        return {};
    }
    // Made absolute first, so a relative path is anchored to the current folder before
    // weakly_canonical resolves the part that exists.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return {};
    return std::filesystem::weakly_canonical(absolute, error).string();
}

void mask_signals(int how, const sigset_t& signals, sigset_t* previous) { ::pthread_sigmask(how, &signals, previous); }

int wait_for_signal(const sigset_t& signals) {
    int signal = 0;
    // sigwait returns an error number instead of setting errno; the loop tries again until it
    // yields a signal.
    while (::sigwait(&signals, &signal) != 0) {
    }
    return signal;
}

void send_signal(std::thread& thread, int signal) { ::pthread_kill(thread.native_handle(), signal); }

void ignore_signal(int signal) { ::signal(signal, SIG_IGN); }

void end_by_signal(int signal) {
    ::signal(signal, SIG_DFL);
    // The default action is restored first, then the signal is unblocked in this thread only, so
    // raise delivers it with that action; if the process outlives it, _exit ends with 128 plus the
    // signal number, the status a shell reports for it.
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void* load_library(const char* path, std::string& problem) {
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at first
    // use; RTLD_LOCAL keeps its symbols from libraries loaded later.
    void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // dlerror is read right after the failure, since it reports only the latest error of the dl
    // calls.
    if (library == nullptr) problem = ::dlerror();
    return library;
}

void* library_symbol(void* library, const char* name) { return ::dlsym(library, name); }

bool isatty(int fd) { return ::isatty(fd) == 1; }

void pause() { ::pause(); }

// Returns the previous mask, so a caller can put it back.
mode_t umask(mode_t mask) { return ::umask(mask); }

}  // namespace ozone::sys
