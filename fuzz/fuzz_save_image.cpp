// The profiles' save image as the card gives it back: the load check, the records and their mends.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "game/shell/SaveImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (SaveImage::Check(data, size) != SaveImage::Verdict::Loads) {
        // Whatever the verdict, a copy of the right length still reads as records (savedump shows
        // a damaged copy's slots).
        if (size != SaveImage::kImageBytes) return 0;
    }
    PlayerProfile::tProfile profiles[PlayerProfile::kSlots];
    SaveImage::ReadProfiles(data, profiles);
    for (int s = 0; s < PlayerProfile::kSlots; ++s) {
        PlayerProfile::tProfile& p = profiles[s];
        const int mended = SaveImage::MendProfile(p, s, int(data[0] % 20), int(data[1] % 40), nullptr);
        // A mended record holds: a second look finds nothing, and the name is ended.
        if (SaveImage::MendProfile(p, s, int(data[0] % 20), int(data[1] % 40), nullptr) != 0)
            __builtin_trap();
        if (std::find(p.name, p.name + PlayerProfile::kNameChars, uint16_t(0)) ==
            p.name + PlayerProfile::kNameChars)
            __builtin_trap();
        if (mended && p.InUse() && !p.CRCHolds()) __builtin_trap();
    }
    return 0;
}
