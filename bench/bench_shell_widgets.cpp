// The front end's widgets on the processor's side, without a graphics device: a text of 320
// characters set and broken at a width of 200, FindObject through 200 nested objects, the effects
// of 100 objects with two records each, and one frame (update and drawing) of the shell harness's
// widget scene.
#include "bench/BenchDisc.h"
#include "bench/BenchWorlds.h"
#include "engine/config/LocalizedText_test.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/RenderFakes_test.h"
#include "engine/render/gc/gcBuffer.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/widgets/IFEffect.h"
#include "game/shell/widgets/IFGroup.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/IFText.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/Font.h"
#include "game/views/FontFile_test.h"
#include "game/views/FontSys.h"
#include "tests/ShellWidgetsScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The fonts the widgets ask for: letters and digits 8 pixels wide, a space of 4, 16 high.
void PutFonts(KedoVideo* video) {
    std::vector<fontfile_test::Glyph> glyphs;
    for (char c = 'a'; c <= 'z'; ++c) glyphs.push_back({uint16_t(c), 8, 7, 12});
    for (char c = 'A'; c <= 'Z'; ++c) glyphs.push_back({uint16_t(c), 8, 7, 12});
    for (char c = '0'; c <= '9'; ++c) glyphs.push_back({uint16_t(c), 8, 7, 12});
    glyphs.push_back({uint16_t(' '), 4});
    const std::string bytes = fontfile_test::Bytes(glyphs, false, 16);
    if (!FontSys::FontList) FontSys::FontList = new FontSys::FontTree(KedoAllocator::GetGenericAllocator());
    for (const char* name : {"LARGE", "TITLE_B", "DEFAULT"}) {
        auto* font = new Font;
        font->ReadBytes(name, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), video);
        FontSys::FontList->Insert(FontSys::FontItem{0, font}, CalcLowerCRC(name, 0));
    }
}

// The demo's skinned figure, which the widget scene shows walking, copied from the demo disc.
bool PutFigure(const BenchDisc& disc) {
    const std::string folder = std::filesystem::path(disc.Put("placeholder", "", 0)).parent_path().string();
    std::filesystem::create_directories(folder + "/Meshes");
    for (const char* file : {"Meshes/figure.gcm", "Meshes/figure.anm"}) {
        const std::string bytes = DemoFile(file);
        disc.Put(file, bytes.data(), bytes.size());
    }
    return true;
}

KedoCamera* sCamera = nullptr;

// The worlds, a camera drawing nowhere, the 2D layer and the fonts.
struct WidgetWorld {
    explicit WidgetWorld(const char* name) : disc(name), figure(PutFigure(disc)), worlds(disc) {
        KedoCamera::SetVideo(&video);
        sCamera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
        Draw2DUtil::SetCameraSource([]() { return sCamera; });
        Draw2DUtil::Init();
        IFObject::sRenderCamera = sCamera;
        PutFonts(&video);
    }
    ~WidgetWorld() {
        IFObject::sRenderCamera = nullptr;
        FontSys::Done();
        Draw2DUtil::Done();
        Draw2DUtil::SetCameraSource(nullptr);
        sCamera->Release();
        KedoCamera::SetVideo(nullptr);
    }
    BenchDisc disc;
    bool figure;
    BenchWorlds worlds;
    // Every texture asked for is a 64 x 64 surface.
    SizedSurfaceVideo video;
};

void TextSetText320(benchmark::State& state) {
    WidgetWorld world("widgets-text");
    IFText text;
    text.IFObject::Init("TEXT", true, 320, 100, 200, -1);
    text.Init("LARGE", KedoColorValue{1, 1, 1, 1}, 1, 0, "");
    // Words of five letters (44 pixels with the space): four to a line of 200.
    std::u16string words;
    while (words.size() < 320) words += u"abcde ";
    words.resize(320);
    for (auto _ : state) {
        text.SetText(words.c_str(), 1.0f);
        benchmark::DoNotOptimize(text.mLines);
    }
    state.counters["lines"] = double(text.GetLineCount());
}
BENCHMARK(TextSetText320)->Unit(benchmark::kMicrosecond);

// Nothing to draw: an object FindObject can find.
class Plain : public IFImage {};

void FindObjectNested200(benchmark::State& state) {
    // 199 groups, each inside the one before, and the object sought in the innermost; the search
    // goes into every group on the way.
    IFGroup root;
    IFGroup* at = &root;
    char name[16];
    for (int i = 0; i < 199; ++i) {
        auto* group = new IFGroup;
        std::snprintf(name, sizeof name, "GROUP%d", i);
        group->IFObject::Init(name, true, 0, 0, 0, 0);
        at->Add(group);
        at = group;
    }
    auto* target = new Plain;
    target->IFObject::Init("TARGET", true, 0, 0, 0, 0);
    at->Add(target);
    for (auto _ : state) benchmark::DoNotOptimize(root.FindObject("TARGET", IFObject::kImage, true));
}
BENCHMARK(FindObjectNested200)->Unit(benchmark::kMicrosecond);

void Effects100Objects(benchmark::State& state) {
    std::vector<IFText*> objects;
    for (int i = 0; i < 100; ++i) {
        auto* text = new IFText;
        text->IFObject::Init("TEXT", true, 100, 100, 50, 20);
        text->AddEffect(&EFFECT_Blink, nullptr);
        text->AddEffect(&EFFECT_ArrowPulseU, nullptr);
        objects.push_back(text);
    }
    float time = 0.0f;
    for (auto _ : state) {
        time += 1.0f / 60.0f;
        for (IFText* text : objects) text->Update(1.0f / 60.0f, time);
    }
    for (IFText* text : objects) delete text;
}
BENCHMARK(Effects100Objects)->Unit(benchmark::kMicrosecond);

void WidgetsFrame(benchmark::State& state) {
    WidgetWorld world("widgets-frame");
    JIFScreen* screen = WidgetsScene();
    screen->Init();
    screen->Enter();
    for (auto _ : state) {
        screen->Update(1.0f / 60.0f);
        screen->Render();
        // The frame is presented: the drawing's per-frame memory starts again.
        gcBuffer::StartFrame();
    }
    screen->Exit();
    screen->Done();
}
BENCHMARK(WidgetsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
