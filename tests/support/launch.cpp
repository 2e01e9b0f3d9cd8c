// SPDX-License-Identifier: Apache-2.0
// Starting a program as a child process: standard streams, limits and folder set in
// the child, then the program executed.
#include "support/launch.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace ozone::testing {
namespace {

// In the child: the limits, the folder, then the program. Never returns.
[[noreturn]] void exec_launch(const Launch& launch) {
    // Core dumps are turned off and a failure there is ignored; a failure to set a requested
    // limit, or to enter the folder, ends the child with 127 before the program runs, the same
    // status a failed execv gives.
    const struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    for (const auto& [resource, value] : launch.limits) {
        const struct rlimit limit = {value, value};
        if (::setrlimit(resource, &limit) != 0) ::_exit(127);
    }
    if (::chdir(launch.folder.c_str()) != 0) ::_exit(127);
    // argv points into the strings of launch.command in the child's own copy of memory, which
    // stays valid up to execv; command[0] is passed as a path, so it is not looked up in PATH.
    std::vector<char*> argv;
    for (const std::string& word : launch.command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// In the child: standard input as the launch says; a pipe's reading end is `piped`.
void set_up_input(const Launch& launch, const std::filesystem::path& text_path, int piped) {
    // Input::closed closes descriptor 0 and returns before dup2; every other kind must yield a
    // descriptor, so a pipe with `piped` at -1, or a descriptor launch with input_fd at -1, ends
    // the child with 127.
    int in = -1;
    switch (launch.input) {
        case Launch::Input::null_device: in = ::open("/dev/null", O_RDONLY); break;
        case Launch::Input::text: in = ::open(text_path.c_str(), O_RDONLY); break;
        case Launch::Input::closed: ::close(0); return;
        case Launch::Input::pipe: in = piped; break;
        case Launch::Input::descriptor: in = launch.input_fd; break;
    }
    if (in < 0 || ::dup2(in, 0) < 0) ::_exit(127);
}

// Retries waitpid only when a signal interrupted it; any other failure, or a child ended by a
// signal, gives -1, the value ProgramResult::status uses for an abnormal end.
int exit_status_of(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// forkpty makes the pseudo-terminal the child's standard input, output and error, and the raw
// modes let the master side read back exactly the bytes the program wrote.
ProgramResult run_on_terminal(const Launch& launch) {
    // Raw bytes as the program wrote them: no echo, no newline translation.
    struct termios modes {};
    ::cfmakeraw(&modes);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, &modes, nullptr);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) exec_launch(launch);
    // The typed text goes out in a single write before any output is read, and a short write is
    // not retried.
    if (::write(terminal, launch.input_text.data(), launch.input_text.size()) < 0) throw std::runtime_error("write to terminal failed");

    ProgramResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            result.out.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program has ended
        }
    }
    ::close(terminal);
    // The child is reaped only after the terminal has reported its end and been closed.
    result.status = exit_status_of(child);
    return result;
}

}  // namespace

namespace {

// The program path comes first and the arguments after it, in the order execv passes them on;
// input stays /dev/null until with_input changes it.
Launch launch_of(const std::filesystem::path& folder, const std::string& program, const std::vector<std::string>& arguments) {
    Launch launch;
    launch.folder = folder;
    launch.command = {program};
    launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
    return launch;
}

}  // namespace

Launch Launch::series(const std::filesystem::path& folder) { return launch_of(folder, OZONE_SERIES_PROGRAM, {}); }

Launch Launch::sites(const std::filesystem::path& folder, std::vector<std::string> arguments) {
    return launch_of(folder, OZONE_SITES_PROGRAM, arguments);
}

// Without text the input is /dev/null; any text, even an empty one, selects Input::text, so an
// empty string becomes an empty file rather than /dev/null.
Launch& Launch::with_input(std::optional<std::string> text) {
    input = text ? Input::text : Input::null_device;
    input_text = text.value_or("");
    return *this;
}

// Limits are applied in the order added, so a resource added twice ends with the later value.
Launch& Launch::with_limit(int resource, rlim_t value) {
    limits.emplace_back(resource, value);
    return *this;
}

// On a terminal, input_text is typed and the input kind is not used; otherwise the input file is
// written before the fork so the child can open it, and the output and error files are read only
// after the child has been reaped, when they are complete.
ProgramResult run(const Launch& launch) {
    if (launch.terminal) return run_on_terminal(launch);
    TempDir streams;
    const auto in_path = streams / "stdin";
    const auto out_path = streams / "stdout";
    const auto err_path = streams / "stderr";
    if (launch.input == Launch::Input::text) write_file(in_path, launch.input_text);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Any failure to open or redirect the output files ends the child with 127 before the
        // program starts.
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        // No pipe exists on this path, so Input::pipe ends the child with 127 here.
        set_up_input(launch, in_path, -1);
        exec_launch(launch);
    }
    ProgramResult result;
    result.status = exit_status_of(child);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

StartedProgram::StartedProgram(const Launch& launch) {
    // On a terminal input_ stays -1, so write_input throws at its first write; output_ is the
    // pseudo-terminal's master side.
    if (launch.terminal) {
        // Standard output and error both on the terminal: the transcript is read as
        // the output, and wait() gives all of it as the error text.
        struct termios modes {};
        ::cfmakeraw(&modes);
        pid_ = ::forkpty(&output_, nullptr, &modes, nullptr);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) exec_launch(launch);
        on_terminal_ = true;
        return;
    }
    // Standard error goes to a file in streams_ that wait() reads at the end; standard output goes
    // through a pipe so wait_for_output can watch it while the program runs.
    const std::filesystem::path in_path = streams_ / "stdin";
    const std::filesystem::path err_path = streams_ / "stderr";
    if (launch.input == Launch::Input::text) write_file(in_path, launch.input_text);
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends from reaching the executed program; the copies dup2 makes on
    // descriptors 0 and 1 do not carry the flag, so only those survive the exec.
    if ((launch.input == Launch::Input::pipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        set_up_input(launch, in_path, in_pipe[0]);
        exec_launch(launch);
    }
    // The parent closes the ends it does not use; closing the write end of the output pipe is what
    // lets a read see end of file once the program has exited.
    if (launch.input == Launch::Input::pipe) {
        ::close(in_pipe[0]);
        input_ = in_pipe[1];
    }
    ::close(out_pipe[1]);
    output_ = out_pipe[0];
}

// A non-negative input_fd is read as Input::descriptor and is neither owned nor closed here;
// otherwise the program reads a pipe fed by write_input.
StartedProgram::StartedProgram(const std::filesystem::path& folder, int input_fd)
    : StartedProgram([&] {
          Launch launch = Launch::series(folder);
          launch.input = input_fd >= 0 ? Launch::Input::descriptor : Launch::Input::pipe;
          launch.input_fd = input_fd;
          return launch;
      }()) {}

// A program not yet waited for is killed and reaped; wait() sets pid_ to -1, so a program that has
// already ended is not signalled again.
StartedProgram::~StartedProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    close_input();
    if (output_ >= 0) ::close(output_);
}

// write may take fewer bytes than offered, so the rest is written again until nothing is left; a
// write of 0 or an error throws.
void StartedProgram::write_input(std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(input_, text.data(), text.size());
        if (wrote <= 0) throw std::runtime_error("cannot write to the program");
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

// Resetting input_ to -1 makes a second call, and the destructor's call, do nothing; closing the
// pipe gives the program end of file.
void StartedProgram::close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

// seen_ keeps everything read so far and each search covers all of it, so text split over two
// reads is found, and a later call for text that already arrived returns true at once; end of file
// or an error returns false.
bool StartedProgram::wait_for_output(std::string_view text) {
    char buffer[4096];
    while (seen_.find(text) == std::string::npos) {
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        seen_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

void StartedProgram::signal(int number) { ::kill(pid_, number); }

Ending StartedProgram::wait() {
    // On a terminal the rest of the transcript is drained into seen_ before the program is reaped.
    if (on_terminal_) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;  // EIO once the program has ended
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    int status = 0;
    // waitpid is retried only when a signal interrupted it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    Ending ending;
    ending.exited = WIFEXITED(status);
    // status is set only for a normal exit and signal only for a signal's end; otherwise they keep
    // -1 and 0.
    if (ending.exited) ending.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    // On a terminal the error text is the whole transcript, including what wait_for_output had
    // already read.
    ending.err = on_terminal_ ? seen_ : streams_.read("stderr");
    return ending;
}

// The limit is in bytes and is set as both the soft and the hard RLIMIT_FSIZE.
ProgramResult run_program(const std::filesystem::path& folder, std::optional<std::string> input, std::optional<long> file_size_limit) {
    Launch launch = Launch::series(folder);
    launch.with_input(std::move(input));
    if (file_size_limit) launch.with_limit(RLIMIT_FSIZE, static_cast<rlim_t>(*file_size_limit));
    return run(launch);
}

// With descriptor 0 closed, the first descriptor the program opens takes the number 0.
ProgramResult run_program_with_stdin_closed(const std::filesystem::path& folder) {
    Launch launch = Launch::series(folder);
    launch.input = Launch::Input::closed;
    return run(launch);
}

// The typed text goes straight to the terminal; the input kind stays null_device and is not used
// on that path.
ProgramResult run_program_on_terminal(const std::filesystem::path& folder, const std::string& typed) {
    Launch launch = Launch::series(folder);
    launch.terminal = true;
    launch.input_text = typed;
    return run(launch);
}

ProgramResult run_command(const std::filesystem::path& folder, const std::string& program, const std::vector<std::string>& arguments,
                          std::optional<std::string> input) {
    return run(launch_of(folder, program, arguments).with_input(std::move(input)));
}

ProgramResult run_sites(const std::filesystem::path& folder, const std::vector<std::string>& arguments, std::optional<std::string> input) {
    return run(Launch::sites(folder, arguments).with_input(std::move(input)));
}

// Nothing is typed: input_text stays empty, so the write to the terminal has zero bytes.
ProgramResult run_sites_on_terminal(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    Launch launch = Launch::sites(folder, arguments);
    launch.terminal = true;
    return run(launch);
}

}  // namespace ozone::testing
