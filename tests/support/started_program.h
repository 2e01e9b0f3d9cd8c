// The series program started in the background, for tests that act while it runs:
// write its standard input, wait for a console line, signal it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace ozone::testing {

struct Ending {
    bool exited = false;
    int status = -1;  // exit status when it exited
    int signal = 0;   // the signal that ended it otherwise
    std::string err;  // what it wrote to standard error
};

class StartedProgram {
public:
    // Starts the program in `folder`. Standard input is `input_fd` when given
    // (shared, not owned), else a pipe that write_input() feeds. No core dumps.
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
    TempDir streams_;
};

}  // namespace ozone::testing
