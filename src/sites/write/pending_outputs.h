// Outputs written under temporary names beside their final ones, renamed into place
// together when the run has succeeded and removed when it fails.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace ozone {

class PendingOutputs {
public:
    PendingOutputs();

    // Creates an empty temporary file in the folder of `final_path` and returns its
    // path. Throws RunFailure when the folder cannot take it or a directory stands
    // under the final name.
    std::string add_file(const std::string& final_path);

    // Creates (when missing) the folder `final_folder` and a temporary folder in it,
    // whose path is returned; files put there move into `final_folder` at commit.
    std::string add_folder(const std::string& final_folder);

    // Held while a file is created or written in a temporary folder, so that nothing
    // is created there once the outputs are discarded. False: stop, write nothing.
    [[nodiscard]] std::shared_lock<std::shared_mutex> writing() { return std::shared_lock(guard_); }
    bool discarded() const { return discarded_; }

    // Renames every output into place; throws RunFailure when a rename fails.
    void commit();
    // Removes every temporary file and folder (and a folder the run created). Safe
    // from any thread; afterwards nothing more is written.
    void discard() noexcept;

private:
    struct Folder {
        std::string final_path;
        std::string temporary_path;
        bool created;  // the run made the final folder
    };
    struct File {
        std::string final_path;
        std::string temporary_path;
    };

    std::shared_mutex guard_;
    bool discarded_ = false;
    bool committed_ = false;
    std::vector<Folder> folders_;
    std::vector<File> files_;
    unsigned new_file_mode_;
};

}  // namespace ozone
