// SPDX-License-Identifier: Apache-2.0
// The NetCDF module lies beside the program in the build tree and in its own folder
// under the library folder once installed.
#include "sites/netcdf/netcdf_loader.h"

#include <filesystem>
#include <system_error>

#include "io/system.h"

namespace ozone {
namespace {

struct LoadedModule {
    const NetcdfModule* module = nullptr;
    std::string problem;
};

LoadedModule load() {
    std::error_code error;
    const std::filesystem::path program_folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error) return {nullptr, "the program's own folder cannot be found: " + error.message()};
    std::string problem;
    for (const std::filesystem::path& folder : {program_folder, program_folder / OZONE_NETCDF_MODULE_FROM_PROGRAM}) {
        const std::filesystem::path path = folder / netcdf_module_file;
        if (!std::filesystem::exists(path)) continue;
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
    if (loader_.joinable()) loader_.join();
}

}  // namespace ozone
