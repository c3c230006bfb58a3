// A picture of the game compared with its committed golden one; with KEDO_UPDATE_GOLDEN=1 the golden
// picture is rewritten from the shot instead (look at it before committing). The golden pictures of
// the game follow the demo disc's meshes and effects, so they are re-made when those change.
#pragma once

#include "host/gx/PictureCompare_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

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

} // namespace picturetest
