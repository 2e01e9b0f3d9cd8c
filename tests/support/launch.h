// SPDX-License-Identifier: Apache-2.0
// The one way tests start a program: run it to its end with its output captured, or
// start it and hold it (write its standard input, wait for a console line, signal it).
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace ozone::testing {

// How a program is started. Core dumps are always off.
struct Launch {
    enum class Input {
        null_device,  // /dev/null
        text,         // a file holding `input_text`
        closed,       // no standard input at all
        pipe,         // fed by StartedProgram::write_input
        descriptor,   // `input_fd`, shared and not owned
    };

    std::filesystem::path folder;      // the working folder
    std::vector<std::string> command;  // the program's path, then its arguments
    Input input = Input::null_device;
    std::string input_text;
    int input_fd = -1;
    std::vector<std::pair<int, rlim_t>> limits;  // setrlimit resources, soft and hard alike
    bool terminal = false;                       // standard output and error on a pseudo-terminal

    // The series program, or the many-sites command with `arguments`, in `folder`.
    static Launch series(const std::filesystem::path& folder);
    static Launch sites(const std::filesystem::path& folder, std::vector<std::string> arguments);

    Launch& with_input(std::optional<std::string> text);
    Launch& with_limit(int resource, rlim_t value);
};

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // on a terminal: everything the terminal showed
    std::string err;
};

// Runs the program to its end. With `terminal`, what it typed on the terminal is
// `input_text`.
ProgramResult run(const Launch& launch);

struct Ending {
    bool exited = false;
    int status = -1;  // exit status when it exited
    int signal = 0;   // the signal that ended it otherwise
    std::string err;  // what it wrote to standard error
};

// A program started in the background, its standard output on a pipe.
class StartedProgram {
public:
    explicit StartedProgram(const Launch& launch);
    // The series program in `folder`, reading `input_fd` when given, else a pipe.
    explicit StartedProgram(const std::filesystem::path& folder, int input_fd = -1);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Writes to the program's standard input; close_input() ends it.
    void write_input(std::string_view text);
    void close_input();
    // Reads standard output until `text` has appeared; false if it ended first.
    bool wait_for_output(std::string_view text);
    void signal(int number);
    Ending wait();

private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string seen_;
    bool on_terminal_ = false;
    TempDir streams_;
};

// Shorthands for the common runs.
ProgramResult run_program(const std::filesystem::path& folder, std::optional<std::string> input, std::optional<long> file_size_limit = std::nullopt);
ProgramResult run_program_with_stdin_closed(const std::filesystem::path& folder);
ProgramResult run_program_on_terminal(const std::filesystem::path& folder, const std::string& typed);
ProgramResult run_command(const std::filesystem::path& folder, const std::string& program, const std::vector<std::string>& arguments,
                          std::optional<std::string> input = std::nullopt);
ProgramResult run_sites(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                        std::optional<std::string> input = std::nullopt);
ProgramResult run_sites_on_terminal(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

}  // namespace ozone::testing
