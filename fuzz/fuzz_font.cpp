// The font reader over arbitrary bytes, of either kind (the first four bytes choose): the input is
// "fuzz.fff", read through Font::Read with a video device that makes pages, then measured, split
// and drawn over every code of every bucket.
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "fuzz/FuzzDisc.h"
#include "game/views/Font.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static NullVideo* video = new (false) NullVideo;
    static KedoCamera* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5f, 1.0f);
    if (!fuzzdisc::PutOnDisc("fuzz.fff", data, size)) return 0;
    Font font;
    if (!font.Read("fuzz.fff", video, nullptr)) return 0;
    std::vector<char16_t> text;
    for (int b = 0; b < 256; ++b) {
        const Font::Bucket& bucket = font.GetBucket(b);
        for (unsigned i = 0; i < bucket.count; ++i) {
            const Font::CharData& g = bucket.chars[i];
            if (g.page >= Font::kMaxPages || (g.right > g.left && !font.pages[g.page])) __builtin_trap();
            text.push_back(char16_t(g.code));
        }
    }
    text.push_back(u' ');
    text.push_back(0);
    font.DrawDB(camera, 10, 10, text.data(), unsigned(text.size()), KedoColor(255, 255, 255, 255), 1.5f);
    (void)font.WidthDB(text.data(), int(text.size()));
    for (char16_t* line = text.data(); line;) line = font.SplitStringDB(line, 40);
    return 0;
}
