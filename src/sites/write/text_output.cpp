// SPDX-License-Identifier: Apache-2.0
// Writing each site's series file in the temporary folder.
#include "sites/write/text_output.h"

namespace ozone {

namespace {

std::vector<std::string> file_names(const std::vector<ListedSite>& sites) {
    std::vector<std::string> names;
    names.reserve(sites.size());
    for (const ListedSite& site : sites) names.push_back(site.name + ".txt");
    return names;
}

}  // namespace

TextOutput::TextOutput(PendingOutputs& outputs, const std::string& folder, const std::vector<ListedSite>& sites)
    : folder_(folder), temporary_folder_(outputs.add_folder(folder, file_names(sites), [&](std::size_t first, std::size_t again) {
          return same_file_name(sites[first], sites[again]);
      })) {}

void TextOutput::take(std::size_t, const ListedSite& site, std::span<const SeriesRow> rows, SitePiece&) const {
    // The file was made at the reservation; once the outputs are discarded it is gone
    // and stays gone.
    OutputFile file(temporary_folder_ + "/" + site.name + ".txt", folder_ + "/" + site.name + ".txt");
    write_series_header(file);
    for (const SeriesRow& row : rows) write_series_row(file, row);
    file.close();
}

}  // namespace ozone
