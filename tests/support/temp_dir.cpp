// SPDX-License-Identifier: Apache-2.0
// Temporary folders for tests.
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ozone::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ozone_test_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer and creates the folder, so pattern
    // then holds its path; on failure nothing is made and this throws.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when the removal fails.
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(std::string_view name, std::string_view content) const { write_file(path_ / name, content); }
void TempDir::fill(const std::vector<std::pair<std::string, std::string>>& files) const {
    for (const auto& [name, content] : files) {
        // A folder is made with all its parents; a file is written only if its folder already
        // exists, so a folder must come before its files in the list.
        if (name.ends_with('/')) {
            std::filesystem::create_directories(path_ / name);
        } else {
            write(name, content);
        }
    }
}

std::string TempDir::read(std::string_view name) const { return read_file(path_ / name); }

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened yields no characters, so it reads as an empty string.
    content << in.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace ozone::testing
