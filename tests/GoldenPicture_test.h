// A picture of the game compared with its committed golden one; with KEDO_UPDATE_GOLDEN=1 the golden
// picture is rewritten from the shot instead (look at it before committing). The golden pictures of
// the game follow the demo disc's meshes and effects, so they are re-made when those change.
#pragma once

#include "host/gx/PictureCompare_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace picturetest {

// The game's option for a run whose pictures are only its screenshots: frames far from them play
// undrawn, as they would drawn, and the few before each screenshot are drawn, so that what one
// frame leaves to the next (the frame buffer, the copies of it that effects sample) is in place.
inline const std::string kDrawnNearShots = "--draw-before-shots 10";

inline bool UpdatingGolden() {
    const char* update = std::getenv("KEDO_UPDATE_GOLDEN");
    return update && std::strcmp(update, "1") == 0;
}

// The shot matches the golden picture, or (when updating) has been copied over it.
inline testing::AssertionResult MatchesOrUpdatesGolden(const std::string& shotPath,
                                                       const std::string& goldenPath) {
    if (!UpdatingGolden()) return MatchesGolden(shotPath, goldenPath);
    std::error_code error;
    std::filesystem::copy_file(shotPath, goldenPath, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) return testing::AssertionFailure() << goldenPath << ": " << error.message();
    return testing::AssertionSuccess();
}

// A rectangle of a picture in pixels from its top left corner: columns [left, right), rows [top,
// bottom).
struct Region {
    int left, top, right, bottom;
};

// Two pictures of the same frame that differ where one thing was drawn and nowhere else: in the
// region more than `minInside` of the pixels have a channel off by more than 24, outside it at most
// `maxOutside` of them. A thin thing covers too few pixels of the whole picture for MatchesGolden
// to miss it; measured over its own region it cannot hide.
inline testing::AssertionResult DifferOnlyWithin(const std::string& aPath, const std::string& bPath,
                                                 Region region, double minInside, double maxOutside) {
    std::vector<uint32_t> a, b;
    int w = 0, h = 0, bw = 0, bh = 0;
    std::string error;
    if (!host::gx::ReadPng(aPath, a, w, h, error)) return testing::AssertionFailure() << error;
    if (!host::gx::ReadPng(bPath, b, bw, bh, error)) return testing::AssertionFailure() << error;
    if (w != bw || h != bh) return testing::AssertionFailure() << "sizes differ: " << aPath << ", " << bPath;
    std::size_t in = 0, inOff = 0, out = 0, outOff = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst =
                    std::max(worst, std::abs(int((a[i] >> (8 * c)) & 0xFF) - int((b[i] >> (8 * c)) & 0xFF)));
            const bool inside = x >= region.left && x < region.right && y >= region.top && y < region.bottom;
            (inside ? in : out) += 1;
            if (worst > 24) (inside ? inOff : outOff) += 1;
        }
    }
    const double shareIn = in ? double(inOff) / double(in) : 0.0;
    const double shareOut = out ? double(outOff) / double(out) : 0.0;
    if (shareIn > minInside && shareOut <= maxOutside) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << aPath << " against " << bPath << ": " << shareIn << " of the region differs (more than "
           << minInside << " wanted), " << shareOut << " of the rest (at most " << maxOutside << ")";
}

} // namespace picturetest
