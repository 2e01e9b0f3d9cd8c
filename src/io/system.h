// SPDX-License-Identifier: Apache-2.0
// The one seam between the programs and the operating system. Every system call the
// programs make goes through here: a call interrupted by a signal is retried here and
// nowhere else, and tests can make any call fail on purpose.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ozone::sys {

// The kinds of call that tests can make fail.
enum class Call {
    open,
    close,
    read,
    write,
    stat,  // stat, lstat and fstat
    truncate,
    sync,
    writeback,  // starting the disk writes of a range
    rename,
    link,
    unlink,
    make_folder,  // mkdir and mkdtemp
    remove_folder,
    make_temporary,  // mkostemp
    set_mode,        // chmod, fchmod and fchown
    lock,            // flock and record locks
    seek,
    poll,
    thread,
    inquire,  // descriptor flags and the file system's limits (fcntl F_GETFD, pathconf)
    count_
};

// Each returns what the system call returns and leaves errno as it does, after
// retrying any interruption by a signal.
int open(const char* path, int flags, mode_t mode = 0);
// Not retried: the descriptor is gone after an interrupted close.
int close(int fd);
ssize_t read(int fd, void* into, std::size_t size);
ssize_t pread(int fd, void* into, std::size_t size, off_t offset);
ssize_t write(int fd, const void* from, std::size_t size);
ssize_t pwrite(int fd, const void* from, std::size_t size, off_t offset);
int fstat(int fd, struct stat* info);
int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
ssize_t readlink(const char* path, char* into, std::size_t size);
int ftruncate(int fd, off_t length);
int fsync(int fd);
// Starts writing the file's bytes from `offset` on to the disk, without waiting.
int start_writeback(int fd, off_t offset, off_t length);
int rename(const char* from, const char* to);
int link(const char* from, const char* to);
int unlink(const char* path);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);
int mkostemp(char* pattern, int flags);
char* mkdtemp(char* pattern);
int chmod(const char* path, mode_t mode);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
int flock(int fd, int operation);
// A record lock on the whole file through the open file description (F_OFD_SETLK).
int lock_records(int fd, short type);
int fd_flags(int fd);  // fcntl F_GETFD
off_t lseek(int fd, off_t offset, int whence);
int poll(struct pollfd* fds, nfds_t count);  // waits without a time limit
long pathconf(const char* path, int name);
// The absolute path with every link and dot-dot resolved, as far as the path exists
// (std::filesystem's weakly_canonical); the one call made through the library, which
// makes its own system calls. Fails as a stat does, setting `error`.
std::string canonical_path(const std::string& path, std::error_code& error);
// The regular files in `folder` and in every folder below it, links to folders
// followed, in no set order: a walk through the library too. Fails as an open does,
// setting `error`.
std::vector<std::string> regular_files_below(const std::string& folder, std::error_code& error);
// The calling thread's signal mask (pthread_sigmask).
void mask_signals(int how, const sigset_t& signals, sigset_t* previous = nullptr);
// Waits for one of `signals`, blocked in every thread, and returns it.
int wait_for_signal(const sigset_t& signals);
void send_signal(std::thread& thread, int signal);
void ignore_signal(int signal);
// Ends the process as `signal` does by default, whatever it was set to.
[[noreturn]] void end_by_signal(int signal);
// The library at `path`, or nothing with `problem` set (dlopen).
void* load_library(const char* path, std::string& problem);
void* library_symbol(void* library, const char* name);
bool isatty(int fd);
// Waits until a signal's handler or its end of the process (pause).
void pause();
mode_t umask(mode_t mask);

// For tests: the `nth` call of `call` from now on (1 for the next) fails with
// `error`, and with `every_later` each call after it as well. Calls are counted and
// failed across all threads.
void fail_call(Call call, int nth, int error, bool every_later = false);
// Every call succeeds again as far as the seam goes, and the counts start anew.
void clear_failures();

namespace detail {
// The error to fail this call of `call` with, or 0.
int injected_failure(Call call) noexcept;
}  // namespace detail

// What a thread that cannot start is: the system says only "Resource temporarily
// unavailable", for a limit on memory and on tasks alike.
inline constexpr const char* thread_refused = "cannot start a thread (out of memory, or at the limit of tasks)";

// Starts a thread; throws std::system_error when the system cannot start one.
template <typename Function>
std::thread start_thread(Function&& function) {
    if (const int error = detail::injected_failure(Call::thread); error != 0) {
        throw std::system_error(error, std::generic_category(), thread_refused);
    }
    try {
        return std::thread(std::forward<Function>(function));
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), thread_refused);
    }
}

}  // namespace ozone::sys
