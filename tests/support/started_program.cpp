// Forking the series program with pipes for its console.
#include "support/started_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>


namespace ozone::testing {

StartedProgram::StartedProgram(const std::filesystem::path& folder, int input_fd) {
    // Built in the parent before the fork, so the child only takes c_str() of a path that already
    // exists.
    const std::filesystem::path err_path = streams_ / "stderr";
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    // With O_CLOEXEC every pipe end closes at exec except the copies dup2 makes on 0 and 1, which
    // lose the flag. No input pipe is made when input_fd is given.
    if ((input_fd < 0 && ::pipe2(in_pipe, O_CLOEXEC) != 0) || ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A core size limit of zero, so a crashing program leaves no core file in `folder`.
        const struct rlimit no_core = {0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // An open of the stderr file that failed makes its dup2 fail; this and every other setup
        // failure in the child, like a failed exec, end it with status 127.
        if (::dup2(input_fd >= 0 ? input_fd : in_pipe[0], 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execl(OZONE_SERIES_PROGRAM, "ozone_series", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The parent closes the child's pipe ends: closing input_ then gives the program end of input,
    // and output_ reads end of file once the program exits.
    if (input_fd < 0) {
        ::close(in_pipe[0]);
        input_ = in_pipe[1];
    }
    ::close(out_pipe[1]);
    output_ = out_pipe[0];
}

StartedProgram::~StartedProgram() {
    // pid_ is -1 after wait(), so a reaped process is not killed again here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    close_input();
    if (output_ >= 0) ::close(output_);
}

void StartedProgram::write_input(std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(input_, text.data(), text.size());
        if (wrote <= 0) throw std::runtime_error("cannot write to the program");
        // Partial writes go on from where they stopped; after close_input() input_ is -1, write
        // fails and this throws.
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

void StartedProgram::close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

bool StartedProgram::wait_for_output(std::string_view text) {
    char buffer[4096];
    // seen_ keeps all output so far, so text that came during an earlier call is found at once;
    // each read blocks until the program writes or ends.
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
    int status = 0;
    // Retried only when a signal interrupts the wait.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    Ending ending;
    ending.exited = WIFEXITED(status);
    if (ending.exited) ending.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    // Standard error went to a file in streams_, read whole once the program has ended.
    ending.err = streams_.read("stderr");
    return ending;
}

}  // namespace ozone::testing
