// SPDX-License-Identifier: Apache-2.0
// --text: one series file per site, byte for byte what the series program writes.
#pragma once

#include <string>

#include "sites/write/pending_outputs.h"
#include "sites/write/site_output.h"

namespace ozone {

class TextOutput final : public SiteOutput {
public:
    // Reserves `folder` (created when missing), a temporary folder in it and there
    // every site's file NAME.txt; throws RunFailure (status 4) naming both lines when
    // two names are one file to the file system.
    TextOutput(PendingOutputs& outputs, const std::string& folder, const std::vector<ListedSite>& sites);

    void begin(const SeriesSpan&) override {}
    std::unique_ptr<SitePiece> make_piece() const override { return std::make_unique<SitePiece>(); }
    // Writes the site's file on the worker: nothing waits for delivery.
    void take(std::size_t index, const ListedSite& site, std::span<const SeriesRow> rows, SitePiece& piece) const override;
    void deliver(std::size_t, SitePiece&) override {}
    void finish() override {}

private:
    std::string folder_;            // as given, for diagnostics
    std::string temporary_folder_;  // where the files are written
};

}  // namespace ozone
