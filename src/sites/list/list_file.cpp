// SPDX-License-Identifier: Apache-2.0
// Reading the site list's bytes.
#include "sites/list/list_file.h"

#include <unistd.h>

#include <cerrno>

#include "io/file_descriptor.h"
#include "io/system.h"
#include "io/whole_file.h"
#include "text/failure.h"

namespace ozone {
namespace {

// "-" reads standard input whole; a path is opened read-only, and errno is read right after a
// failed open, before anything else can change it.
std::string read_list_text(const std::string& path, const std::string& name) {
    if (path == "-") return read_whole(STDIN_FILENO, name);
    const FileDescriptor list(sys::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!list.is_open()) throw file_failure(name, "read", errno);
    return read_whole(list.get(), name);
}

// The name diagnostics give the list at `path`.
std::string list_name(const std::string& path) { return path == "-" ? "standard input" : path; }

}  // namespace

// The name is worked out once, so that read failures and the list's own faults both call the file
// the same, "standard input" for "-".
std::vector<ListedSite> read_site_list_file(const std::string& path, ListRules rules, std::vector<ListColumn>* other_columns,
                                            const ListShape& shape) {
    const std::string name = list_name(path);
    return read_site_list(read_list_text(path, name), name, rules, other_columns, shape);
}

}  // namespace ozone
