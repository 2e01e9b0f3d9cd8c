// SPDX-License-Identifier: Apache-2.0
// Following links and finding the folder a file is, or would be, in.
#include "sites/commit/output_places.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "io/system.h"
#include "text/characters.h"
#include "text/failure.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path.
constexpr int longest_link_chain = 40;

struct FilePlaceHash {
    std::size_t operator()(const FilePlace& place) const {
        return std::hash<unsigned long long>()(place.folder.inode * 31 + place.folder.device) ^ std::hash<std::string>()(place.below);
    }
};

}  // namespace

std::string followed_path(const std::string& path) {
    fs::path current = path;
    for (int links = 0; links <= longest_link_chain; ++links) {
        struct stat info;
        if (sys::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, 4096), '\0');
        const ssize_t length = sys::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current.string();
        target.resize(static_cast<std::size_t>(length));
        current = fs::path(target).is_absolute() ? fs::path(target) : current.parent_path() / target;
    }
    throw file_failure(path, "write", ELOOP);
}

RunFile run_file(std::string shown, const std::string& path, bool output) {
    RunFile file{std::move(shown), std::nullopt, identity_at(path), output, {}};
    std::error_code error;
    // The folders resolved as the system resolves them: `link/..` is the folder above
    // the one the link names, not the folder holding the link.
    fs::path folder = sys::canonical_path(followed_path(path), error);
    if (error) return file;
    fs::path below = folder.filename();
    folder = folder.parent_path();
    // Up to the nearest folder that exists: a folder the run creates has no identity yet.
    for (;;) {
        if (const std::optional<FileIdentity> identity = identity_at(folder.string())) {
            file.place = FilePlace{*identity, below.string()};
            file.folder_path = folder.string();
            return file;
        }
        if (!folder.has_relative_path()) return file;
        below = folder.filename() / below;
        folder = folder.parent_path();
    }
}

std::vector<RunFile> planned_output(const std::string& what, const std::string& path) {
    if (path != "-") return {run_file(what + " " + path, path, true)};
    struct stat info;
    if (sys::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return {{what + " on standard output", std::nullopt, identity_of(STDOUT_FILENO), true, {}}};
}

void check_no_clash(const std::vector<RunFile>& files, const std::function<bool(const std::string&)>& folds_case) {
    std::unordered_map<FilePlace, const RunFile*, FilePlaceHash> by_place;
    std::unordered_map<FileIdentity, const RunFile*, FileIdentityHash> by_identity;
    // The places again with their letter case folded, for folders that fold it.
    std::unordered_map<FilePlace, const RunFile*, FilePlaceHash> by_folded_place;
    std::unordered_map<FileIdentity, bool, FileIdentityHash> folder_folds;
    auto clash = [](const RunFile& output, const RunFile& other) { return same_file_failure(output.shown, other.shown, "nothing written"); };
    // Inputs first, so that a clash names the output as the one that cannot be written.
    for (const bool outputs : {false, true}) {
        for (const RunFile& file : files) {
            if (file.output != outputs) continue;
            if (file.place) {
                const auto [at, added] = by_place.emplace(*file.place, &file);
                if (!added && outputs) throw clash(file, *at->second);
                const auto [folded, first] = by_folded_place.emplace(FilePlace{file.place->folder, lower_case(file.place->below)}, &file);
                if (!first && outputs && !(file.named_in_own_folder && folded->second->named_in_own_folder)) {
                    const auto [folds, unknown] = folder_folds.emplace(file.place->folder, false);
                    if (unknown) folds->second = folds_case(file.folder_path);
                    if (folds->second) throw clash(file, *folded->second);
                }
            }
            if (file.identity) {
                const auto [at, added] = by_identity.emplace(*file.identity, &file);
                if (!added && outputs) throw clash(file, *at->second);
            }
        }
    }
}

}  // namespace ozone
