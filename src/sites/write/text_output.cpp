// SPDX-License-Identifier: Apache-2.0
// Writing each site's series file in the temporary folder.
#include "sites/write/text_output.h"

namespace ozone {

TextOutput::TextOutput(std::string folder, const std::vector<ListedSite>& sites) : folder_(std::move(folder)), sites_(sites) {}

std::vector<RunFile> TextOutput::planned_files() const {
    std::vector<RunFile> files;
    files.reserve(sites_.size());
    for (const ListedSite& site : sites_) {
        const std::string path = path_in(folder_, site);
        files.push_back(run_file("the text series " + path, path, true));
    }
    return files;
}

void TextOutput::reserve(PendingOutputs& pending) {
    std::vector<std::string> names;
    names.reserve(sites_.size());
    for (const ListedSite& site : sites_) names.push_back(file_name(site));
    temporary_folder_ =
        pending.add_folder(folder_, names, [&](std::size_t first, std::size_t again) { return same_file_name(sites_[first], sites_[again]); });
}

void TextOutput::add_site(std::size_t, std::size_t, const ListedSite& site, std::span<const SeriesRow> rows) {
    // The file was made at the reservation; once the outputs are discarded it is gone
    // and stays gone.
    OutputFile file(path_in(temporary_folder_, site), path_in(folder_, site));
    write_series_header(file);
    for (const SeriesRow& row : rows) write_series_row(file, row);
    file.close();
}

}  // namespace ozone
