// Writing each site's series file in the temporary folder.
#include "sites/write/text_output.h"

#include <optional>

namespace ozone {

TextOutput::TextOutput(PendingOutputs& outputs, const std::string& folder)
    : outputs_(outputs), folder_(folder), temporary_folder_(outputs.add_folder(folder)) {}

void TextOutput::take(std::size_t, const ListedSite& site, std::span<const SeriesRow> rows, SitePiece&) const {
    // Nothing is created in the temporary folder once the outputs are discarded.
    const std::shared_lock<std::shared_mutex> writing = outputs_.writing();
    if (outputs_.discarded()) return;
    OutputFile file(temporary_folder_ + "/" + site.name + ".txt", folder_ + "/" + site.name + ".txt");
    write_series_header(file);
    for (const SeriesRow& row : rows) write_series_row(file, row);
    file.close();
}

}  // namespace ozone
