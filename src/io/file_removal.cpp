// SPDX-License-Identifier: Apache-2.0
// Files removed by a few threads together.
#include "io/file_removal.h"

#include <array>
#include <optional>
#include <thread>

#include "io/system.h"

namespace ozone {
namespace {

constexpr std::size_t removers = 8;  // the caller and seven helpers

void remove_share(const std::vector<std::string>& paths, std::size_t share) noexcept {
    for (std::size_t i = share; i < paths.size(); i += removers) sys::unlink(paths[i].c_str());
}

}  // namespace

void remove_files(const std::vector<std::string>& paths) noexcept {
    std::array<std::optional<std::thread>, removers> helpers;
    if (paths.size() >= 2 * removers) {
        for (std::size_t share = 1; share < removers; ++share) {
            try {
                helpers[share].emplace(sys::start_thread([&paths, share] { remove_share(paths, share); }));
            } catch (...) {
                break;  // the shares of helpers that could not start are removed below
            }
        }
    }
    remove_share(paths, 0);
    for (std::size_t share = 1; share < removers; ++share) {
        if (helpers[share]) {
            helpers[share]->join();
        } else {
            remove_share(paths, share);
        }
    }
}

}  // namespace ozone
