// SPDX-License-Identifier: Apache-2.0
// The network summary from stations whose figures are set here: each kind of
// instrument and latitude band, the spread of the biases, and who meets what.
#include "sites/ground/network_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ozone {
namespace {

StationComparison station(Instrument instrument, double latitude, double bias, double dispersion, double drift, double drift_stderr,
                          bool computed = true) {
    SubsetStatistics all;
    all.subset = "all";
    all.computed = computed;
    all.mean_rel_diff_percent = bias;
    all.sd_rel_diff_percent = dispersion;
    all.drift_percent_per_decade = drift;
    all.drift_stderr = drift_stderr;
    return {instrument, latitude, all};
}

TEST(NetworkSummary, KindsBandsAndRequirements) {
    const double no_drift = std::nan("");
    const std::vector<StationComparison> stations = {
        station(Instrument::dobson, 52.1, 1.0, 2.0, 0.5, 0.4),                                                                    // meets all three
        station(Instrument::brewer, 50.8, 0.5, 1.0, no_drift, no_drift), station(Instrument::dobson, 45.0, -6.0, 3.0, 4.0, 1.0),  // meets none
        station(Instrument::dobson, -70.0, 2.0, 2.4, 1.0, 2.0),        // a drift too uncertain to tell
        station(Instrument::dobson, 10.0, 0.0, 0.0, 0.0, 0.0, false),  // fewer than ten pairs
    };
    EXPECT_EQ(network_summary("merged", stations),
              "merged,dobson,all,3,-1,4.358898943540674,2.4,2,2,1\n"
              "merged,dobson,90S-60S,1,2,,2.4,1,1,0\n"
              "merged,dobson,30N-60N,2,-2.5,4.949747468305833,2.5,1,1,1\n"
              "merged,brewer,all,1,0.5,,1,1,1,0\n"
              "merged,brewer,30N-60N,1,0.5,,1,1,1,0\n");
    EXPECT_EQ(network_summary("merged", {}), "");
}

// Each band holds its southern bound; the last holds the pole too.
TEST(NetworkSummary, BandBounds) {
    struct Case {
        double latitude;
        const char* band;
    };
    for (const Case& c : {Case{-90.0, "90S-60S"}, Case{-60.0, "60S-30S"}, Case{-0.0, "0-30N"}, Case{30.0, "30N-60N"}, Case{60.0, "60N-90N"},
                          Case{90.0, "60N-90N"}, Case{-30.0, "30S-0"}}) {
        const std::string lines = network_summary("p", {station(Instrument::unknown, c.latitude, 1.0, 1.0, 0.0, 0.1)});
        EXPECT_NE(lines.find(std::string("\np,,") + c.band + ",1,"), std::string::npos) << c.latitude << ": " << lines;
    }
}

}  // namespace
}  // namespace ozone
