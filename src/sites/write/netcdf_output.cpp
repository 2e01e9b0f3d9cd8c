// SPDX-License-Identifier: Apache-2.0
// Each station's values placed on the time axis and compressed on the workers, and
// written into the file in list order.
#include "sites/write/netcdf_output.h"

#include <stdexcept>

#include "io/byte_file.h"
#include "text/failure.h"

namespace ozone {
namespace {

// Per-station working state: take refills dated and recompresses chunks on a worker, then deliver
// hands chunks to the file. take and deliver cast the SitePiece back to this type, so every piece
// passed to them must come from make_piece.
struct NetcdfPiece final : SitePiece {
    DatedValues dated;
    StationChunks chunks;
};

}  // namespace

NetcdfOutput::NetcdfOutput(const PendingFile& target, const NetcdfModule& module, const std::vector<ListedSite>& sites, NetcdfDescription description)
    : target_(target), module_(module), sites_(sites), description_(std::move(description)) {}

template <typename Step>
void NetcdfOutput::step(Step action) const {
    // Any runtime_error from the module becomes a RunFailure with the file-failure status, naming
    // the target as the user gave it.
    try {
        action();
    } catch (const std::runtime_error& error) {
        throw RunFailure{exit_status::file_failure, program_name() + ": cannot write " + target_.shown_name + ": " + error.what() + "\n"};
    }
}

void NetcdfOutput::begin(const SeriesSpan& span) {
    // Stored so that take can size each station's series to the span's length.
    description_.time_count = span.time_count;
    description_.time_coverage_start = iso_date(1950, 1, 1);
    description_.time_coverage_end = IsoDates(span.time_count).of(span.time_count);
    std::vector<NetcdfStation> stations;
    for (const ListedSite& site : sites_) stations.push_back({site.name, site.lat, site.lon, site.outside_grid});
    // Stations go to the module in the order of sites_, which is the order the index given to
    // deliver refers to.
    step([&] { file_ = module_.create(stations, description_); });
}

std::unique_ptr<SitePiece> NetcdfOutput::make_piece() const { return std::make_unique<NetcdfPiece>(); }

void NetcdfOutput::take(std::size_t, const ListedSite&, std::span<const SeriesRow> rows, SitePiece& piece) const {
    NetcdfPiece& station = static_cast<NetcdfPiece&>(piece);
    // Reset to the full time axis before placing rows, so the piece holds only this station's
    // values.
    station.dated.reset(description_.time_count);
    for (const SeriesRow& row : rows) station.dated.place(row);
    // take is const and touches only the piece, which lets workers run it for different stations
    // at once.
    module_.compress_station(station.dated, station.chunks);
}

void NetcdfOutput::deliver(std::size_t index, SitePiece& piece) {
    step([&] { file_->put_station(index, static_cast<NetcdfPiece&>(piece).chunks); });
}

void NetcdfOutput::finish() {
    std::span<const unsigned char> bytes;
    // The module's bytes are fetched inside step, but the write below runs outside it and keeps
    // ByteFile's own failure.
    step([&] { bytes = file_->finish(); });
    ByteFile(target_.fd, target_.shown_name).write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    // Released only after the write, since bytes is a non-owning view of what finish returned.
    file_.reset();
}

}  // namespace ozone
