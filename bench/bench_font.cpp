// Fonts: reading a 256-glyph font with its page packing into console textures, and DrawTextUtil
// drawing 1,000 glyphs (each over its shadow) through the console camera on the null back end.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcSurface.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/Font.h"
#include "host/gx/GX.h"

namespace {

// Pages and their materials as the console device makes them.
class PageVideo : public NullVideo {
public:
    KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) override {
        return new (false) gcSurface(width, height, &context);
    }
    KedoMaterial* CreateMaterial(const KedoMaterialDesc& desc) override {
        return gcMaterials::CreateMaterial(desc);
    }
};

// 256 glyphs with codes 0 to 255, 10 x 14 pixels each (three pages' worth: 88 to a page), in the 16-bit kind.
std::vector<uint8_t> FontBytes() {
    std::vector<uint8_t> out = {'B', 'O', 'R', 'K', 0, 1, 18, 0, 0};
    for (int code = 0; code < 256; ++code) {
        const uint8_t record[7] = {uint8_t(code), 0, 11, 0, 2, 10, 16};
        out.insert(out.end(), record, record + 7);
    }
    for (int code = 0; code < 256; ++code) {
        out.push_back(10);
        out.push_back(14);
        for (int p = 0; p < 140; ++p) out.push_back(uint8_t((p * 37 + code) & 0xFF));
    }
    return out;
}

struct World {
    World() {
        KedoStartup::InitEngine();
        host::gx::Init(fifo, sizeof fifo);
        camera = new (false) gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
        camera->UpdatePosition(0.0f);
        bytes = FontBytes();
        font.ReadBytes("bench.fff", bytes.data(), int(bytes.size()), &video);
    }
    alignas(32) uint8_t fifo[256];
    PageVideo video;
    gcCamera* camera = nullptr;
    std::vector<uint8_t> bytes;
    Font font;
};

World& GetWorld() {
    static World w;
    return w;
}

void BM_ReadFontWithPagePacking(benchmark::State& state) {
    World& w = GetWorld();
    for (auto _ : state) {
        Font font;
        const bool read = font.ReadBytes("bench.fff", w.bytes.data(), int(w.bytes.size()), &w.video);
        benchmark::DoNotOptimize(read);
        if (font.GetPageCount() != 3) state.SkipWithError("the font should fill three pages");
    }
}
BENCHMARK(BM_ReadFontWithPagePacking)->Unit(benchmark::kMillisecond);

// Ten lines of 100 letters, centred; with the shadow on (the text drawer's default) every letter is
// two quads.
void BM_DrawText1000Glyphs(benchmark::State& state) {
    World& w = GetWorld();
    std::string line;
    for (int i = 0; i < 100; ++i) line += char('A' + i % 26);
    DrawTextUtil::SetFont(&w.font);
    DrawTextUtil::EnabledShadow(state.range(0) != 0);
    for (auto _ : state) {
        gcBuffer::StartFrame();
        for (int l = 0; l < 10; ++l)
            DrawTextUtil::Draw(w.camera, line.c_str(), 320, float(20 + 20 * l), 0, 1.0f, 1.0f);
    }
    state.counters["glyphs"] = 1000;
    state.counters["quads"] = state.range(0) ? 2000 : 1000;
}
BENCHMARK(BM_DrawText1000Glyphs)->ArgName("shadow")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
