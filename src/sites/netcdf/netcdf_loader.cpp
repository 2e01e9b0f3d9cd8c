// SPDX-License-Identifier: Apache-2.0
// The NetCDF module lies beside the program in the build tree and in its own folder
// under the library folder once installed.
#include "sites/netcdf/netcdf_loader.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "io/system.h"

namespace ozone {
namespace {

// The module, or the reason it is missing: a non-null module comes only with an empty problem.
struct LoadedModule {
    const NetcdfModule* module = nullptr;
    std::string problem;
};

LoadedModule load() {
    std::string program(4096, '\0');
    const ssize_t length = sys::readlink("/proc/self/exe", program.data(), program.size());
    // A length that fills the whole 4096-byte buffer may be a cut path, since readlink adds no
    // terminator, so it fails as too long.
    if (length < 0 || static_cast<std::size_t>(length) >= program.size()) {
        return {nullptr, "the program's own folder cannot be found: " + std::generic_category().message(length < 0 ? errno : ENAMETOOLONG)};
    }
    program.resize(static_cast<std::size_t>(length));
    const std::filesystem::path program_folder = std::filesystem::path(program).parent_path();
    std::string problem;
    // The program's own folder first (the build tree), then the installed subfolder; a folder
    // whose file stat cannot find is skipped, but a found file that fails to load ends the search
    // with its error.
    for (const std::filesystem::path& folder : {program_folder, program_folder / OZONE_NETCDF_MODULE_FROM_PROGRAM}) {
        const std::filesystem::path path = folder / netcdf_module_file;
        if (struct stat info; sys::stat(path.c_str(), &info) != 0) continue;
        void* library = sys::load_library(path.c_str(), problem);
        if (library == nullptr) return {nullptr, problem};
        using Entry = const NetcdfModule* (*)();
        const auto entry = reinterpret_cast<Entry>(sys::library_symbol(library, netcdf_module_entry));
        if (entry == nullptr) return {nullptr, path.string() + " has no entry point"};
        return {entry(), ""};
    }
    return {nullptr, std::string("this build has no NetCDF library (") + netcdf_module_file + " is missing)"};
}

const LoadedModule& loaded() {
    // A function-local static is initialised once and thread-safely, so the preload thread and a
    // first netcdf_module() call share one load.
    static const LoadedModule module = load();
    return module;
}

}  // namespace

const NetcdfModule* netcdf_module() { return loaded().module; }
const std::string& netcdf_module_problem() { return loaded().problem; }

NetcdfModulePreload::NetcdfModulePreload(bool wanted) {
    if (!wanted) return;
    try {
        loader_ = sys::start_thread([] { loaded(); });
    } catch (const std::system_error&) {
        // Loaded at first use instead.
    }
}

NetcdfModulePreload::~NetcdfModulePreload() {
    // A joinable std::thread must be joined before destruction, or std::terminate runs.
    if (loader_.joinable()) loader_.join();
}

}  // namespace ozone
