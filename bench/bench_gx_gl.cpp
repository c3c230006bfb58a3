// The OpenGL back end on an offscreen context: 100,000 lit, textured triangles a frame through
// direct vertex writes and through a replayed display list, 4,000 small draws a frame each with
// its own matrices and material colour, the shader cache's hit cost, and frames of the
// demonstration scene at 640 x 480.
#include "GxDemoScene.h"

#include "host/gx/GLBackend.h"
#include "host/gx/GX.h"
#include "host/gx/GXState.h"
#include "host/gx/ShaderCache.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

constexpr int kTriangles = 100000;
constexpr int kPerBegin = 1000; // triangles per Begin (3000 vertices)

alignas(32) uint8_t g_fifo[64 * 1024];
alignas(32) uint8_t g_xfb[640 * 480 * 2];

bool Start(benchmark::State& state) {
    static bool started = false, tried = false;
    if (!tried) {
        tried = true;
        host::os::Init();
        host::vi::Init();
        host::os::SetDeterministic(true);
        std::string error;
        started = gx::StartDisplay(gx::Display::Headless, error);
    }
    if (!started) state.SkipWithError("no offscreen OpenGL context");
    return started;
}

std::vector<uint8_t> g_texture(32 * 32 * 2, 0x5A);

// Perspective camera, one lit channel with a directional light, one texture modulated.
void SetupLitTextured() {
    gx::Init(g_fifo, sizeof g_fifo);
    mtx::Mtx44 p;
    mtx::Perspective(p, 60, 4.0f / 3.0f, 1, 100);
    gx::SetProjection(p, gx::PERSPECTIVE);
    mtx::Mtx m;
    mtx::Identity(m);
    m[2][3] = -10.0f;
    gx::LoadPosMtxImm(m, gx::PNMTX0);
    gx::LoadNrmMtxImm(m, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    gx::LightObj light;
    gx::InitLightPos(&light, 1000, 1000, 1000);
    gx::InitLightColor(&light, gx::Color{255, 255, 255, 255});
    gx::LoadLightObjImm(&light, gx::LIGHT0);
    gx::SetNumChans(1);
    gx::SetChanCtrl(gx::COLOR0A0, true, gx::SRC_REG, gx::SRC_VTX, gx::LIGHT0, gx::DF_CLAMP, gx::AF_NONE);
    gx::SetNumTexGens(1);
    gx::SetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    gx::TexObj obj;
    gx::InitTexObj(&obj, g_texture.data(), 32, 32, gx::TexFormat::RGB565, gx::REPEAT, gx::REPEAT, false);
    gx::LoadTexObj(&obj, gx::TEXMAP0);
    gx::SetNumTevStages(1);
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR0A0);
    gx::SetTevOp(gx::TEVSTAGE0, gx::MODULATE);
    gx::SetZMode(true, gx::LEQUAL, true);
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_NRM, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_CLR0, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_TEX0, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_NRM, gx::NRM_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::F32, 0);
}

// 100,000 small triangles spread over the screen.
void SubmitTriangles() {
    int t = 0;
    while (t < kTriangles) {
        gx::Begin(gx::TRIANGLES, gx::VTXFMT0, uint16_t(kPerBegin * 3));
        for (int i = 0; i < kPerBegin; ++i, ++t) {
            float x = float(t % 400) / 400.0f * 10.0f - 5.0f, y = float(t / 400) / 250.0f * 7.0f - 3.5f;
            const float xs[3] = {x, x + 0.05f, x}, ys[3] = {y, y, y + 0.05f};
            for (int k = 0; k < 3; ++k) {
                gx::Position3f32(xs[k], ys[k], 0.0f);
                gx::Normal3f32(0.0f, 0.0f, 1.0f);
                gx::Color4u8(255, 255, 255, 255);
                gx::TexCoord2f32(xs[k], ys[k]);
            }
        }
        gx::End();
    }
}

// Waits until the picture is finished: a read-back cannot complete before the drawing.
void Finish() {
    uint32_t c = 0;
    gx::PeekARGB(0, 0, &c);
    benchmark::DoNotOptimize(c);
}

void BM_DirectTriangles(benchmark::State& state) {
    if (!Start(state)) return;
    SetupLitTextured();
    for (auto _ : state) {
        SubmitTriangles();
        gx::CopyDisp(g_xfb, true);
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_DirectTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DisplayListTriangles(benchmark::State& state) {
    if (!Start(state)) return;
    SetupLitTextured();
    // Positions, normals and texture coordinates as f32, colours as 4 bytes: 40 bytes a vertex.
    std::vector<uint8_t> list(std::size_t(kTriangles) * 3 * 40 + 4096);
    gx::BeginDisplayList(list.data(), uint32_t(list.size()));
    SubmitTriangles();
    uint32_t size = gx::EndDisplayList();
    if (size == 0) {
        state.SkipWithError("display list overflowed");
        return;
    }
    for (auto _ : state) {
        gx::CallDisplayList(list.data(), size);
        gx::CopyDisp(g_xfb, true);
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_DisplayListTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// 4,000 boxes of 12 triangles in a grid, each loading its own position and normal matrices and
// material colour before it is drawn, as a scene of many small models does.
void BM_SmallDrawsWithOwnMatrices(benchmark::State& state) {
    constexpr int kBoxes = 4000;
    if (!Start(state)) return;
    SetupLitTextured();
    gx::SetChanCtrl(gx::COLOR0A0, true, gx::SRC_REG, gx::SRC_REG, gx::LIGHT0, gx::DF_CLAMP, gx::AF_NONE);
    // The twelve triangles of a unit cube as strips of two per face.
    static const float kFaces[6][4][3] = {
        {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}, {{1, 0, 1}, {1, 0, 0}, {1, 1, 1}, {1, 1, 0}},
        {{0, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}};
    static const float kNormals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (auto _ : state) {
        for (int b = 0; b < kBoxes; ++b) {
            mtx::Mtx m;
            mtx::Identity(m);
            m[0][0] = m[1][1] = m[2][2] = 0.1f;
            m[0][3] = float(b % 80) * 0.125f - 5.0f;
            m[1][3] = float(b / 80) * 0.14f - 3.5f;
            m[2][3] = -10.0f;
            gx::LoadPosMtxImm(m, gx::PNMTX0);
            gx::LoadNrmMtxImm(m, gx::PNMTX0);
            gx::SetChanMatColor(gx::COLOR0A0, gx::Color{uint8_t(b * 7), uint8_t(b * 13), 200, 255});
            for (int f = 0; f < 6; ++f) {
                gx::Begin(gx::TRIANGLESTRIP, gx::VTXFMT0, 4);
                for (const auto& v : kFaces[f]) {
                    gx::Position3f32(v[0], v[1], v[2]);
                    gx::Normal3f32(kNormals[f][0], kNormals[f][1], kNormals[f][2]);
                    gx::Color4u8(255, 255, 255, 255);
                    gx::TexCoord2f32(v[0], v[1]);
                }
                gx::End();
            }
        }
        gx::CopyDisp(g_xfb, true);
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_SmallDrawsWithOwnMatrices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShaderCacheHit(benchmark::State& state) {
    if (!Start(state)) return;
    SetupLitTextured();
    gx::ShaderCache cache;
    gx::ShaderKey key = gx::BuildShaderKey(gx::GetState());
    cache.Get(key);
    for (auto _ : state) benchmark::DoNotOptimize(cache.Get(key).program);
    cache.Clear();
}
BENCHMARK(BM_ShaderCacheHit);

void BM_DemoSceneFrame(benchmark::State& state) {
    if (!Start(state)) return;
    gx::Init(g_fifo, sizeof g_fifo);
    GxDemoScene scene;
    int frame = 0;
    for (auto _ : state) {
        scene.Draw(frame++);
        gx::CopyDisp(g_xfb, true);
        Finish();
    }
    // Frames per second of wall-clock time (the rasteriser runs on its own threads).
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
