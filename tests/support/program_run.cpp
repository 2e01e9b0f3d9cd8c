// Starting the program as a child process, on files or on a pseudo-terminal.
#include "support/program_run.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/temp_dir.h"

namespace ozone::testing {
namespace {

// Retries waitpid only when a signal interrupted it; any other failure, or an end by a signal,
// gives -1.
int exit_status_of(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::vector<std::string> series_command = {OZONE_SERIES_PROGRAM};

// The folder is entered before the exec so that relative paths the program uses resolve inside it;
// a failed chdir or execv ends the child with 127, which looks the same as the program's own exit
// status 127.
[[noreturn]] void exec_program(const std::filesystem::path& folder, const std::vector<std::string>& command) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// The many-sites program path first, then the arguments as given.
std::vector<std::string> sites_command(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {OZONE_SITES_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Runs a program with standard output and error captured; `prepare` runs in the
// child before the program starts, to set up standard input and limits.
template <typename Prepare>
ProgramResult run_captured(const std::filesystem::path& folder, const std::vector<std::string>& command, Prepare prepare) {
    // The child's standard output and error go to files in this TempDir, and the parent reads them
    // only after reaping the child, when they are complete.
    TempDir streams;
    const auto out_path = streams / "stdout";
    const auto err_path = streams / "stderr";
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0) ::_exit(127);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // prepare runs after the output redirection and before the chdir, so any failure it ends
        // with 127 still goes through redirected streams, and paths it opens are resolved from the
        // test's folder, not `folder`.
        prepare();
        exec_program(folder, command);
    }
    ProgramResult result;
    result.status = exit_status_of(child);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace

ProgramResult run_program(const std::filesystem::path& folder, std::optional<std::string> input,
                          std::optional<long> file_size_limit) {
    // The input file is written before the fork, and stdin_dir lives until run_captured returns,
    // which is after the child has been reaped.
    TempDir stdin_dir;
    const auto in_path = stdin_dir / "stdin";
    if (input) write_file(in_path, *input);
    return run_captured(folder, series_command, [&] {
        // The lambda captures by reference; after the fork the child holds its own copy of this
        // memory, so in_path and input still hold their values there.
        const int in = ::open(input ? in_path.c_str() : "/dev/null", O_RDONLY);
        if (in < 0) ::_exit(127);
        ::dup2(in, 0);
        // The limit is set in the child before the exec, so it binds the program and not the test.
        if (file_size_limit) {
            const struct rlimit limit = {static_cast<rlim_t>(*file_size_limit), static_cast<rlim_t>(*file_size_limit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
    });
}

ProgramResult run_program_with_stdin_closed(const std::filesystem::path& folder) {
    // Descriptor 0 is closed rather than pointed at /dev/null, so the program finds no standard
    // input at all.
    return run_captured(folder, series_command, [] { ::close(0); });
}

ProgramResult run_command(const std::filesystem::path& folder, const std::string& program, const std::vector<std::string>& arguments,
                          std::optional<std::string> input) {
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    TempDir stdin_dir;
    const auto in_path = stdin_dir / "stdin";
    if (input) write_file(in_path, *input);
    // Standard input is the written file, or /dev/null without input; no limits are set here.
    return run_captured(folder, command, [&] {
        const int in = ::open(input ? in_path.c_str() : "/dev/null", O_RDONLY);
        if (in < 0) ::_exit(127);
        ::dup2(in, 0);
    });
}

ProgramResult run_sites(const std::filesystem::path& folder, const std::vector<std::string>& arguments, std::optional<std::string> input) {
    return run_command(folder, OZONE_SITES_PROGRAM, arguments, std::move(input));
}

namespace {

// Output is read until the terminal reports the program's end, and only then is the child reaped.
ProgramResult run_on_terminal(const std::filesystem::path& folder, const std::vector<std::string>& command, const std::string& typed) {
    // Raw bytes as the program wrote them: no echo, no newline translation.
    struct termios modes {};
    ::cfmakeraw(&modes);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, &modes, nullptr);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) exec_program(folder, command);
    // The typed text goes out in one write before any output is read; a short write is not
    // retried.
    if (::write(terminal, typed.data(), typed.size()) < 0) throw std::runtime_error("write to terminal failed");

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
    result.status = exit_status_of(child);
    return result;
}

}  // namespace

ProgramResult run_program_on_terminal(const std::filesystem::path& folder, const std::string& typed) {
    return run_on_terminal(folder, series_command, typed);
}

ProgramResult run_sites_on_terminal(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    return run_on_terminal(folder, sites_command(arguments), "");
}

}  // namespace ozone::testing
