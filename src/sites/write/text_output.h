// SPDX-License-Identifier: Apache-2.0
// --text: one series file per site, byte for byte what the series program writes,
// and stations.csv, which names each file's station and its coordinates.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/sync_behind.h"
#include "series/day_placement.h"
#include "sites/write/site_output.h"

namespace ozone {

class TextOutput final : public SiteOutput {
public:
    // The sites' files FOLDER/NAME.txt; with a `period`, only its days' lines.
    TextOutput(std::string folder, const std::vector<ListedSite>& sites, std::optional<DayPeriod> period);

    std::vector<RunFile> planned_files() const override;
    // Reserves the folder (created when missing), a temporary folder in it and there
    // every site's file; throws RunFailure (status 4) naming both lines when two names
    // are one file to the file system.
    void reserve(PendingOutputs& pending) override;
    void begin(const SeriesSpan&, std::size_t) override {}
    // Writes the site's file on the worker, and hands it over to be made durable
    // while the worker goes on: nothing waits for the calling thread.
    void add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) override;
    void write_part(std::size_t, std::size_t) override {}
    // Waits until every site's file is durable, and writes stations.csv.
    void finish() override;
    bool dated() const override { return false; }
    std::string written() const override { return "the text series in " + folder_; }

private:
    static constexpr const char* stations_file = "stations.csv";
    static std::string file_name(const ListedSite& site) { return site.name + ".txt"; }
    // The series files that the folder's station list of an earlier run names and
    // `names` does not: the earlier outputs this run replaces by none.
    std::vector<std::string> earlier_outputs(const std::vector<std::string>& names) const;
    static std::string path_in(const std::string& folder, const ListedSite& site) { return folder + "/" + file_name(site); }

    std::string folder_;  // as given, for diagnostics
    const std::vector<ListedSite>& sites_;
    std::string temporary_folder_;  // where the files are written
    // Every merged row's line, its values blank, one after another: every site's
    // lines have their dates.
    std::string merged_lines_;
    std::optional<DayPeriod> period_;
    SyncBehind syncs_;
};

}  // namespace ozone
