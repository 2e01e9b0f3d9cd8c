// SPDX-License-Identifier: Apache-2.0
// The site list read whole from its file, or from standard input for "-".
#pragma once

#include <string>
#include <vector>

#include "sites/list/site_list.h"

namespace ozone {

// Reads and checks the list; throws RunFailure as read_site_list does, and status 12
// (8 for a directory) when it cannot be read.
std::vector<ListedSite> read_site_list_file(const std::string& path, ListRules rules, std::vector<ListColumn>* other_columns = nullptr,
                                            const ListShape& shape = {});

}  // namespace ozone
