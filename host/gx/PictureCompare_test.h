// Comparing a rendered picture with a committed golden one within a tolerance: drivers may round a
// few pixels differently, so the pictures must agree on average and in all but a few pixels.
#pragma once

#include <gtest/gtest.h>

#include "host/gx/GLPng.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace picturetest {

// The picture in `shotPath` matches the one in `goldenPath`: the same size, the mean absolute
// difference over the red, green and blue channels of all pixels below `maxMean`, and the share of
// pixels with a channel off by more than 24 below `maxOutliers`.
inline testing::AssertionResult MatchesGolden(const std::string& shotPath, const std::string& goldenPath,
                                              double maxMean = 1.5, double maxOutliers = 0.005) {
    std::vector<uint32_t> shot, golden;
    int w = 0, h = 0, gw = 0, gh = 0;
    std::string error;
    if (!host::gx::ReadPng(shotPath, shot, w, h, error)) return testing::AssertionFailure() << error;
    if (!host::gx::ReadPng(goldenPath, golden, gw, gh, error)) return testing::AssertionFailure() << error;
    if (w != gw || h != gh)
        return testing::AssertionFailure() << "size " << w << " x " << h << ", golden " << gw << " x " << gh;
    double sum = 0;
    std::size_t outliers = 0;
    for (std::size_t i = 0; i < shot.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int((shot[i] >> (8 * c)) & 0xFF) - int((golden[i] >> (8 * c)) & 0xFF));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > 24) ++outliers;
    }
    const double mean = sum / (3.0 * double(shot.size()));
    const double share = double(outliers) / double(shot.size());
    if (mean < maxMean && share < maxOutliers) return testing::AssertionSuccess();
    return testing::AssertionFailure() << goldenPath << ": mean difference " << mean << " (limit " << maxMean
                                       << "), outlier share " << share << " (limit " << maxOutliers << ")";
}

} // namespace picturetest
