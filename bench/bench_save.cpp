// The profiles' save image: building it with its CRC when a save is written, and checking one read
// back when a save loads (targets: 100 us each).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/shell/SaveImage.h"

namespace {

void FillProfiles(PlayerProfile::tProfile (&profiles)[PlayerProfile::kSlots]) {
    for (int s = 0; s < PlayerProfile::kSlots; ++s) {
        PlayerProfile::tProfile& p = profiles[s];
        p = {};
        p.name[0] = uint16_t('A' + s);
        p.gameOpt = {1, 1, 1, 0, 2, 0};
        p.soundOpt = {12, 12, 12, 1};
        for (int m = 0; m < PlayerProfile::kMissions; ++m) p.missions[m] = {1, 7, 7, 0, 20, 10};
        p.StoreCRC();
    }
}

} // namespace

static void BM_SaveImageBuild(benchmark::State& state) {
    PlayerProfile::tProfile profiles[PlayerProfile::kSlots];
    FillProfiles(profiles);
    std::vector<uint8_t> banner(SaveImage::kBannerBytes, 0x5A);
    SaveImage::Art art;
    art.banner = banner.data();
    std::vector<uint8_t> image(SaveImage::kImageBytes);
    for (auto _ : state) {
        SaveImage::Build(image.data(), u"Title", u"Save data", art, profiles);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_SaveImageBuild)->Unit(benchmark::kMicrosecond);

static void BM_SaveImageCheckLoaded(benchmark::State& state) {
    PlayerProfile::tProfile profiles[PlayerProfile::kSlots];
    FillProfiles(profiles);
    std::vector<uint8_t> image(SaveImage::kImageBytes);
    SaveImage::Build(image.data(), u"Title", u"Save data", {}, profiles);
    for (auto _ : state) {
        // What a load does with a copy read back: judge it, read the records, bring them into range.
        if (SaveImage::Check(image.data(), image.size()) != SaveImage::Verdict::Loads)
            state.SkipWithError("no load");
        PlayerProfile::tProfile loaded[PlayerProfile::kSlots];
        SaveImage::ReadProfiles(image.data(), loaded);
        for (int s = 0; s < PlayerProfile::kSlots; ++s) SaveImage::MendProfile(loaded[s], s, 16, 30, nullptr);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_SaveImageCheckLoaded)->Unit(benchmark::kMicrosecond);
