// SPDX-License-Identifier: Apache-2.0
// Which file a name or a descriptor reaches: its device and inode.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ozone {

struct FileIdentity {
    unsigned long long device;
    unsigned long long inode;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const { return std::hash<unsigned long long>()(identity.inode * 31 + identity.device); }
};

// Nothing when the descriptor is closed or cannot be asked.
std::optional<FileIdentity> identity_of(int fd);
// The file `path` names, links followed; nothing when there is none.
std::optional<FileIdentity> identity_at(const std::string& path);

}  // namespace ozone
